/*
 * Runs a record set as a table model: it opens a statement, moves a cursor through rows read in
 * blocks, and edits one row at a time. Stored rows live in m_rowSet, while the row being edited
 * lives in m_buffer until Post writes it back or Cancel drops it. m_state decides which of the two
 * the getters read and whether the cursor may move. Row changes are wrapped in the model's begin
 * and end calls so that views keep step. AddRecord, EditRecord and CancelRecord wrap the plain
 * Append, Edit and Cancel with insert rules, starting values and grid switching.
 */
#include "QXQueryUnit.h"
#include "TextOrderUnit.h"
#include "QXFun.h"
#include "QXRecordRulesUnit.h"
#include "TransactionScopeUnit.h"
#include <QDate>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {

// Every record set, open or not; the obsolete-data deletion closes the open ones.
QList<TQXQuery*>& allQueries()
{
    // Built on first use, so a record set created during static initialisation still finds the
    // list ready.
    static QList<TQXQuery*> list;
    return list;
}

TQXGridLink* gridLink(QObject* grid)
{
    return dynamic_cast<TQXGridLink*>(grid);
}

} // namespace

// ---- Construction ----------------------------------------------------------

TQXQuery::TQXQuery(QObject* owner)
    : TQXTableModel(owner), ColorOnFocus(RgbFromBgr(DefaultColorOnFocusBgr)), m_owner(owner),
      m_rules(std::make_unique<TQXRecordRules>(*this))
{
    m_rowSet.SetDatabaseName(QXDatabaseName);
    setObjectName(QStringLiteral("Query"));
    allQueries().append(this);
}

TQXQuery::~TQXQuery()
{
    // The background count's callback holds this object, so the count is given up before the
    // members go.
    abandonRowCount();
    allQueries().removeAll(this);
}

void TQXQuery::SetDatabaseName(const QString& name)
{
    if (name == m_rowSet.DatabaseName())
        return;
    // The rows held so far came from the old database, so they are dropped before the name
    // changes.
    Close();
    m_rowSet.SetDatabaseName(name);
}

void TQXQuery::SetSql(const QString& sql, const QVariantList& values)
{
    // Closes even when the statement is the same, so an open edit and the rows read are lost.
    Close();
    m_rowSet.SetSql(sql, values);
}

void TQXQuery::SetTableName(const QString& name)
{
    // Setting the same name again keeps the open rows and a statement given through SetSql. A new
    // name replaces both.
    if (name == m_tableName)
        return;
    m_tableName = name;
    SetSql(QStringLiteral("SELECT  *  FROM  ") + name);
}

void TQXQuery::SetStatusEditValue(const QString& status)
{
    // The list is created with its first value because StatusAllowed treats a list that was never
    // set as no restriction.
    if (!m_statusEdit)
        m_statusEdit.emplace();
    m_statusEdit->append(status);
}

void TQXQuery::SetStatusEditEndValue(const QString& status)
{
    if (!m_statusEditEnd)
        m_statusEditEnd.emplace();
    m_statusEditEnd->append(status);
}

// ---- Opening ----------------------------------------------------------------

void TQXQuery::OpenQuery()
{
    // The detail is closed even when this record set is already open.
    if (m_detail)
        m_detail->CloseQuery();
    if (!GetActive()) {
        DisableControls();
        // Keeps doAfterScroll from calling AfterScroll during the open; the handler is called once
        // at the end, when the grids have their settings.
        m_opening = true;
        bool failed = false;
        bool aborted = false;
        try {
            ApplyLayoutToColumns();
            if (TQXGridLink* link = gridLink(m_dataGrid))
                link->SetColWidthChange(false);
            Open();
        } catch (const EAbort&) {
            // The failure is only noted here, so that the controls, the width tracking and
            // m_opening are restored before Abort leaves the method.
            aborted = true;
        } catch (const std::exception&) {
            failed = true;
            ShowWarning(QStringLiteral("数据库操作过程发生错误"));
        }
        ApplyColumnDefinitions();
        EnableControls();
        if (TQXGridLink* link = gridLink(m_dataGrid))
            link->SetColWidthChange(true);
        m_opening = false;
        if (failed || aborted)
            Abort();
        // The plain grid gets its settings here only when there is no data grid. The applied mark
        // is cleared first so that the settings are applied anew.
        if (TQXGridLink* link = gridLink(m_plainGrid); link && !m_dataGrid) {
            link->ClearSettingsApplied();
            link->ApplyColumnSettings();
        }
        if (TQXGridLink* link = gridLink(m_dataGrid)) {
            link->ClearSettingsApplied();
            link->ApplyColumnSettings();
        }
    }
    // Also reached when the record set was open before the call, so calling OpenQuery again still
    // tells the handler about the current row.
    if (AfterScroll)
        AfterScroll(this);
}

void TQXQuery::CloseQuery()
{
    Close();
    if (TQXGridLink* link = gridLink(m_plainGrid))
        link->ClearSettingsApplied();
    if (TQXGridLink* link = gridLink(m_dataGrid))
        link->ClearSettingsApplied();
}

void TQXQuery::Open()
{
    if (GetActive())
        return;
    if (m_rowSet.Sql().trimmed().isEmpty())
        throw EDatabaseError(objectName() + QStringLiteral(": No SQL statement available"));
    // Gives this opening its own number, which the delayed row count below compares before it
    // acts.
    abandonRowCount();
    beginResetModel();
    m_buffer.clear();
    try {
        // The state is still inactive here, so the row notices stay silent and do not nest inside
        // the model reset. A block size of zero or less still asks for one row.
        m_rowSet.Open(qMax(1, FetchBlockSize));
    } catch (...) {
        // The reset has to be ended on failure too, or the views would wait for it for good.
        endResetModel();
        throw;
    }
    endResetModel();
    // The cursor counts from 0, and -1 stands for no current row.
    m_rowSet.SetCurrent(m_rowSet.IsEmpty() ? -1 : 0);
    m_rowSet.SetBof(true);
    m_rowSet.SetEof(m_rowSet.IsEmpty());
    setState(dsBrowse);
    if (!ControlsDisabled())
        emit CurrentRowChanged(m_rowSet.Current());
    else
        m_scrollPending = true;
    if (AfterOpen)
        AfterOpen(this);
    // Runs after AfterOpen, so a child list is opened with whatever that handler has set up.
    doAfterScroll();
    // After the first screen, unless the footers count the list. The answer
    // comes on the interface thread: only a list of that thread asks.
    if (m_rowSet.CountWanted() && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        QTimer::singleShot(0, this, [this, opened = m_openings] { startRowCount(opened); });
}

void TQXQuery::abandonRowCount()
{
    if (m_countTicket)
        AbandonBackground(m_countTicket);
    m_countTicket.reset();
    m_countComing = false;
    // Marks earlier timers and answers as out of date. If an opening has number 4, closing makes
    // it 5, and a timer that still holds 4 does nothing.
    ++m_openings;
}

void TQXQuery::startRowCount(quint64 opened)
{
    // Rows written in a transaction still open are seen by this connection alone.
    if (opened != m_openings || m_countComing || m_countTicket || !GetActive() || !m_rowSet.CountWanted()
        || TTransactionScope::Active(DatabaseName()))
        return;
    // Remembered so that a count asked for before a local insert or delete is not taken for the
    // count after it.
    const quint64 changes = m_rowSet.LocalRowChanges();
    m_countTicket = RunInBackground(DatabaseName(), m_rowSet.CountSql(), SqlValues(), this,
                                    [this, opened, changes](const TBackgroundAnswer& answer) {
                                        // Reset before the tests, so that an answer thrown away
                                        // does not block a later count.
                                        m_countTicket.reset();
                                        // The answer is used only for the same opening, with no
                                        // edit in progress and no local row change since the
                                        // question. Otherwise the number could be out of step with
                                        // the list.
                                        if (opened != m_openings || !answer.Ok || answer.Row.isEmpty() || !GetActive()
                                            || InEditOrInsert() || changes != m_rowSet.LocalRowChanges()
                                            || !m_rowSet.CountWanted())
                                            return;
                                        m_rowSet.NoteRowCount(answer.Row[0].toLongLong());
                                    });
}

void TQXQuery::ClearHandlers()
{
    BeforeInsert = nullptr;
    AfterInsert = nullptr;
    OnNewRecord = nullptr;
    BeforeEdit = nullptr;
    BeforePost = nullptr;
    BeforeDelete = nullptr;
    AfterOpen = nullptr;
    AfterScroll = nullptr;
    OnUpdateError = nullptr;
}

void TQXQuery::SetFastFirstBlock(bool on, const QString& keyField)
{
    m_rowSet.SetFastFirstBlock(on, keyField);
}

// Rows read on while the record set is open are shown to the grids as they come.
void TQXQuery::RowsAboutToBeRead(int first, int last)
{
    // While inactive, the model is inside a reset or has no rows to show, so nothing is announced.
    // RowsRead repeats this test, so the state must not change between the two calls.
    if (m_state != dsInactive)
        beginInsertRows(QModelIndex(), first, last);
}

void TQXQuery::RowsRead()
{
    if (m_state != dsInactive)
        endInsertRows();
}

// A long list read in pieces finds rows gone and reads rows the grids were waiting for.
void TQXQuery::RowsAboutToBeRemoved(int first, int last)
{
    // Pairs with RowsRemoved under the same state test, as the two read notices do.
    if (m_state != dsInactive)
        beginRemoveRows(QModelIndex(), first, last);
}

void TQXQuery::RowsRemoved()
{
    if (m_state != dsInactive)
        endRemoveRows();
}

void TQXQuery::RowsChanged(int first, int last)
{
    // The lower limit keeps the last column from becoming -1 when there are no fields.
    if (m_state != dsInactive)
        emit dataChanged(index(first, 0), index(last, qMax(0, FieldCount() - 1)));
}

void TQXQuery::Close()
{
    // A reader may be left although the state never became active, for example after a failed
    // open, and is closed as well.
    if (m_state == dsInactive && !m_rowSet.HasReader())
        return;
    abandonRowCount();
    beginResetModel();
    m_rowSet.Close();
    m_buffer.clear();
    m_modified = false;
    // Changes still held back go with the rows, so ApplyUpdates has to run before a close, also
    // before the one inside SetSql.
    m_rules->DropPending();
    endResetModel();
    setState(dsInactive);
}

void TQXQuery::FetchAll()
{
    m_rowSet.FetchAll();
}

QStringList TQXQuery::ListedTexts(const QString& field)
{
    QStringList texts;
    const int column = FieldIndex(field);
    if (column < 0)
        return texts;
    // With no reading under way the rows in memory are the whole list, and an edit in progress is
    // included through RowValue. Otherwise the database is asked, which avoids reading the rest of
    // the rows.
    if (!m_rowSet.Reading()) {
        texts.reserve(RecordCount());
        for (int r = 0; r < RecordCount(); ++r)
            texts << RowValue(r, column).toString();
        return texts;
    }
    return m_rowSet.ListedTextsFromDatabase(column);
}

qint64 TQXQuery::TotalRecordCount()
{
    return m_rowSet.TotalRecordCount();
}

// ---- Column definitions -----------------------------------------------------

void TQXQuery::ApplyColumnDefinitions()
{
    // Without definitions, or with fewer than two fields, the columns keep their own labels and
    // widths.
    if (m_fieldsData.IsEmpty() || FieldCount() < 2)
        return;
    for (TQXFieldInfo& field : m_rowSet.Fields()) {
        bool named = false;
        for (const TFieldsData& def : m_fieldsData) {
            if (def.FieldName != field.Name)
                continue;
            named = true;
            // The kind gives a starting width that a positive Width replaces: an N field with
            // Width 0 stays at 13, with Width 20 it becomes 20. Width -1 shows the column with a
            // display width of 0, whatever Visible says.
            if (def.Kind == QLatin1String("N") && field.Tag == 0)
                field.DisplayWidth = 13;
            if (def.Kind == QLatin1String("D") && field.Tag == 0)
                field.DisplayWidth = 10;
            field.DisplayLabel = def.Caption;
            if (def.Width > 0)
                field.DisplayWidth = def.Width;
            field.Visible = def.Visible;
            if (def.Width == -1) {
                field.Visible = true;
                field.DisplayWidth = 0;
            }
        }
        // Once definitions exist, a field that none of them names is hidden.
        if (!named)
            field.Visible = false;
    }
    emit headerDataChanged(Qt::Horizontal, 0, FieldCount() - 1);
}

// ---- Navigation ---------------------------------------------------------------

void TQXQuery::setState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit StateChanged(state);
}

void TQXQuery::moveTo(int row, bool fireScroll)
{
    // The buffer belongs to the current row, so the cursor must not leave it. Cancel therefore
    // returns to browse before it calls this.
    if (InEditOrInsert())
        throw EDatabaseError(objectName() + QStringLiteral(": Dataset in edit or insert mode"));
    m_rowSet.PlaceCursor(row);
    // Several moves while the controls are off end in one signal, sent by EnableControls for the
    // row reached last.
    if (ControlsDisabled())
        m_scrollPending = true;
    else
        emit CurrentRowChanged(m_rowSet.Current());
    if (fireScroll)
        doAfterScroll();
}

void TQXQuery::doAfterScroll()
{
    // The child list follows the cursor even while opening; only the AfterScroll handler is held
    // back then.
    if (ChildOpen.Active)
        childReopen();
    if (!m_opening && AfterScroll)
        AfterScroll(this);
}

void TQXQuery::EnableControls()
{
    // Calls nest: two DisableControls need two EnableControls before the signal goes out. A
    // surplus call leaves the count at zero.
    if (m_disableCount > 0)
        --m_disableCount;
    if (m_disableCount == 0 && m_scrollPending) {
        m_scrollPending = false;
        emit CurrentRowChanged(m_rowSet.Current());
    }
}

void TQXQuery::SetRecNo(int recNo)
{
    if (!GetActive())
        return;
    // Reads on until the row is there or nothing more comes. With 200 rows held, a block size of
    // 100 and row 500 wanted, the first request is for 300 rows.
    while (recNo > RecordCount() && fetchBlock(qMax(FetchBlockSize, recNo - RecordCount()))) {
    }
    // Record numbers count from 1 and the cursor from 0. A number outside the list, or the current
    // one, changes nothing and fires no events.
    if (recNo < 1 || recNo > RecordCount() || recNo - 1 == m_rowSet.Current())
        return;
    moveTo(recNo - 1);
}

void TQXQuery::First()
{
    if (!GetActive())
        return;
    moveTo(0);
    m_rowSet.SetBof(true);
}

void TQXQuery::Last()
{
    if (!GetActive())
        return;
    // All remaining rows are read first, which can take long on a large list.
    m_rowSet.ReadToEnd();
    moveTo(RecordCount() - 1);
    m_rowSet.SetEof(true);
}

void TQXQuery::Next()
{
    if (!GetActive())
        return;
    m_rowSet.ReadBeside(m_rowSet.Current(), 1);
    // Taken after ReadBeside, because reading neighbouring rows can change the current row's
    // number.
    const int current = m_rowSet.Current();
    if (current + 1 >= RecordCount())
        fetchBlock(FetchBlockSize);
    if (current + 1 < RecordCount()) {
        moveTo(current + 1);
    } else {
        // The cursor stays on the last row and only the end flag is set, which lets a loop that
        // tests for the end stop.
        m_rowSet.SetEof(true);
    }
}

void TQXQuery::Prior()
{
    if (!GetActive())
        return;
    // Rows not yet read just before this one are read first: the current row moves down past them.
    m_rowSet.ReadBeside(m_rowSet.Current(), -1);
    if (m_rowSet.Current() > 0) {
        moveTo(m_rowSet.Current() - 1);
    } else {
        m_rowSet.SetBof(true);
    }
}

bool TQXQuery::Locate(const QString& fieldNames, const QVariantList& values, bool caseInsensitive)
{
    if (!GetActive())
        return false;
    QList<int> fields;
    // Names are separated by semicolons and pair with the values by position. An unknown name
    // throws, while a different number of names and values just returns false.
    for (const QString& name : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int index = FieldIndex(name.trimmed().toUpper());
        if (index < 0)
            throw EDatabaseError(objectName() + QStringLiteral(": Field '") + name.trimmed() + QStringLiteral("' not found"));
        fields << index;
    }
    if (fields.isEmpty() || fields.size() != values.size())
        return false;
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](int row) {
        bool match = true;
        for (int k = 0; k < fields.size() && match; ++k) {
            const TQXFieldInfo& f = FieldInfo(fields[k]);
            // Both sides are compared as text in the field's own format, so a value may be given
            // in another type when its text is the same.
            match = QString::compare(FieldText(RowValue(row, fields[k]), f.Type), VariantToText(values[k]), cs) == 0;
        }
        return match;
    };
    // Rows not read yet are looked for by the database where it can tell the same rows apart.
    if (m_rowSet.Reading()) {
        const int found = m_rowSet.FindFirst(locateCondition(fields, values, caseInsensitive), matches);
        // Here -2 means the database could not settle it, and the row-by-row search below takes
        // over. Another negative answer means no such row.
        if (found != -2) {
            if (found >= 0 && found != m_rowSet.Current())
                moveTo(found);
            return found >= 0;
        }
    }
    for (int row = 0;; ++row) {
        // Reads further blocks as the search goes on, so a value that is not found costs reading
        // the whole list. The cursor then stays where it was.
        if (row >= RecordCount() && !fetchBlock(FetchBlockSize))
            return false;
        if (matches(row)) {
            if (row != m_rowSet.Current())
                moveTo(row);
            return true;
        }
    }
}

// Each character compares equal only to itself whatever the case: no letter
// with a case, nothing that another character folds to (digits, Chinese, punctuation).
static bool withoutCase(const QString& text)
{
    // Works on whole code points, so characters stored as surrogate pairs are tested as one.
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Letter_Uppercase || category == QChar::Letter_Lowercase
            || category == QChar::Letter_Titlecase || QChar::toLower(c) != c || QChar::toUpper(c) != c
            || QChar::toTitleCase(c) != c || QChar::toCaseFolded(c) != c)
            return false;
    }
    return true;
}

TSqlFragment TQXQuery::locateCondition(const QList<int>& fields, const QVariantList& values, bool caseInsensitive) const
{
    // Only text columns, whose values both databases compare exactly as the
    // texts compare here (no numbers or dates in text form, no case folding).
    TSqlFragment condition;
    for (int k = 0; k < fields.size(); ++k) {
        const TQXFieldInfo& f = FieldInfo(fields[k]);
        const QString text = VariantToText(values[k]);
        // One unsuitable field empties the whole condition, since a partial one would match too
        // many rows. When case is ignored, the text 2024-1 passes and AB1 does not.
        if (f.Type != QMetaType::QString || !IsTextColumnName(f.Name) || (caseInsensitive && !withoutCase(text)))
            return TSqlFragment();
        const QString column = QStringLiteral("QX_FIND.") + f.Name;
        // A null shows as an empty text.
        condition = condition.And(text.isEmpty() ? TSqlFragment(QStringLiteral("(") + column + QStringLiteral(" = '' OR ")
                                                                + column + QStringLiteral(" IS NULL)"))
                                                 : TSqlFragment(column + QStringLiteral(" = ?"), {text}));
    }
    return condition;
}

// ---- Fields ---------------------------------------------------------------------

static EDatabaseError fieldNotFound(const QObject* query, const QString& name)
{
    return EDatabaseError(query->objectName() + QStringLiteral(": Field '") + name + QStringLiteral("' not found"));
}

QVariant TQXQuery::Value(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw ERangeError(QStringLiteral("Range check error"));
    // During an edit the unsaved values are returned, so handlers and rules see what has been
    // typed so far.
    if (InEditOrInsert())
        return m_buffer.value(index);
    if (m_rowSet.Current() < 0)
        return QVariant();
    return m_rowSet.Value(m_rowSet.Current(), index);
}

QVariant TQXQuery::Value(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw fieldNotFound(this, name);
    return Value(index);
}

QString TQXQuery::Text(int index) const
{
    return FieldText(Value(index), FieldInfo(index).Type);
}

QString TQXQuery::Text(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw fieldNotFound(this, name);
    return Text(index);
}

QVariant TQXQuery::RowValue(int row, int field) const
{
    // Unlike Value, a row or field out of range gives an empty value instead of an exception.
    if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount())
        return QVariant();
    if (InEditOrInsert() && row == m_rowSet.Current())
        return m_buffer.value(field);
    return m_rowSet.Value(row, field);
}

QVariant& TQXQuery::bufferValue(int index)
{
    // The check keeps writes out of the stored rows: values change only in the buffer, and Cancel
    // can drop them.
    if (!InEditOrInsert())
        throw EDatabaseError(objectName() + QStringLiteral(": Dataset not in edit or insert mode"));
    if (index < 0 || index >= FieldCount())
        throw ERangeError(QStringLiteral("Range check error"));
    return m_buffer[index];
}

void TQXQuery::SetValue(int index, const QVariant& value)
{
    bufferValue(index) = value;
    m_modified = true;
    const QModelIndex cell = this->index(m_rowSet.Current(), index);
    emit dataChanged(cell, cell);
}

void TQXQuery::SetValue(const QString& name, const QVariant& value)
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw fieldNotFound(this, name);
    SetValue(index, value);
}

void TQXQuery::SetText(const QString& name, const QString& text)
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw fieldNotFound(this, name);
    // A blank entry becomes null in number and date fields, where an empty text would not be a
    // value. Text fields keep the empty text.
    if (text.isEmpty() && !TQXRowSet::IsTextType(FieldInfo(index).Type))
        SetValue(index, QVariant());
    else
        SetValue(index, text);
}

QVariant TQXQuery::ValueForKind(const QString& kind, const QString& text)
{
    const QString k = kind.toUpper();
    if (k == QLatin1String("N")) {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        // Whole numbers are tried first because a double cannot hold all long integers exactly. So
        // 12 stays whole, 12.50 becomes the real number 12.5, and 12a is handed on as text.
        const qlonglong whole = t.toLongLong(&ok);
        if (ok)
            return whole;
        const double real = t.toDouble(&ok);
        if (ok)
            return real;
        return t;
    }
    if (k == QLatin1String("D")) {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QVariant();
        // A time after the date is cut off: 2024-1-5 10:30 is shortened to 2024-1-5 1, the part
        // before the space is 2024-1-5, and the third format reads it.
        const QString day = t.left(10);
        for (const char* format : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy-M-d", "yyyy/M/d"}) {
            const QDate d = QDate::fromString(day.section(QLatin1Char(' '), 0, 0), QLatin1String(format));
            if (d.isValid())
                return d;
        }
        throw EConvertError(QStringLiteral("'") + text + QStringLiteral("' is not a valid date"));
    }
    return text;
}

// ---- Record-set primitives --------------------------------------------------------

void TQXQuery::Append()
{
    if (!GetActive())
        throw EDatabaseError(objectName() + QStringLiteral(": Cannot perform this operation on a closed dataset"));
    if (InEditOrInsert())
        throw EDatabaseError(objectName() + QStringLiteral(": Dataset in edit or insert mode"));
    // Runs before the row exists, so a lock or handler that throws here leaves the list unchanged.
    hookBeforeInsert();
    // The new row goes after the rows read so far.
    const int row = RecordCount();
    const int n = FieldCount();
    beginInsertRows(QModelIndex(), row, row);
    QVariantList empty;
    empty.reserve(n);
    for (int i = 0; i < n; ++i)
        empty.append(QVariant());
    m_rowSet.AppendRow(empty);
    endInsertRows();
    m_buffer = empty;
    m_modified = false;
    m_rowSet.SetCurrent(row);
    m_rowSet.SetBof(false);
    m_rowSet.SetEof(false);
    // The state changes before OnNewRecord and AfterInsert run, since SetValue throws outside edit
    // and insert.
    setState(dsInsert);
    if (ControlsDisabled())
        m_scrollPending = true;
    else
        emit CurrentRowChanged(row);
    if (OnNewRecord)
        OnNewRecord(this);
    if (AfterInsert)
        AfterInsert(this);
    doAfterScroll();
}

void TQXQuery::Edit()
{
    if (!GetActive())
        throw EDatabaseError(objectName() + QStringLiteral(": Cannot perform this operation on a closed dataset"));
    if (InEditOrInsert())
        return;
    // With no current row there is nothing to copy into the buffer, so the edit stops without a
    // message.
    if (IsEmpty())
        Abort();
    // Called while still in browse, so a refused edit leaves the record set as it was.
    hookBeforeEdit();
    m_buffer = m_rowSet.Row(m_rowSet.Current());
    m_modified = false;
    setState(dsEdit);
}

void TQXQuery::RunBeforePost()
{
    if (m_beforePostDone)
        return;
    // Set before the call, so the handler is not entered a second time if it leads back here.
    m_beforePostDone = true;
    if (BeforePost)
        BeforePost(this);
}

void TQXQuery::Post()
{
    if (!InEditOrInsert())
        throw EDatabaseError(objectName() + QStringLiteral(": Dataset not in edit or insert mode"));
    // The handler runs while the buffer is still open, so values it sets are stored with the row
    // below.
    RunBeforePost();
    const int current = m_rowSet.Current();
    m_rowSet.SetRow(current, m_buffer);
    m_buffer.clear();
    m_modified = false;
    setState(dsBrowse);
    emit dataChanged(index(current, 0), index(current, qMax(0, FieldCount() - 1)));
}

void TQXQuery::Cancel()
{
    if (!InEditOrInsert())
        return;
    // Remembered now because the state is changed before the two cases are finished.
    const bool wasInsert = m_state == dsInsert;
    m_buffer.clear();
    m_modified = false;
    const int row = m_rowSet.Current();
    if (!wasInsert) {
        setState(dsBrowse);
        emit dataChanged(index(row, 0), index(row, qMax(0, FieldCount() - 1)));
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rowSet.EraseRow(row);
    endRemoveRows();
    // The row the cursor pointed at is gone. Browse must be set before moveTo, which throws during
    // an insert.
    m_rowSet.SetCurrent(-1);
    setState(dsBrowse);
    // Moves to the row that took the place, or to the new last one: erasing row 5 of rows 0 to 5
    // leaves five rows and gives 4. An empty list gives -1.
    moveTo(qMin(row, RecordCount() - 1));
}

void TQXQuery::Delete()
{
    if (!GetActive())
        throw EDatabaseError(objectName() + QStringLiteral(": Cannot perform this operation on a closed dataset"));
    // A row not yet posted is not a stored row, so deleting it is the same as cancelling the
    // insert.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (m_state == dsEdit)
        Cancel();
    if (IsEmpty())
        return;
    const int row = m_rowSet.Current();
    beginRemoveRows(QModelIndex(), row, row);
    m_rowSet.EraseRow(row);
    endRemoveRows();
    // The rows in memory may run out before the list does, so one more block is read before the
    // list counts as empty.
    if (m_rowSet.IsEmpty())
        fetchBlock(FetchBlockSize);
    m_rowSet.SetCurrent(-1);
    moveTo(qMin(row, RecordCount() - 1));
}

void TQXQuery::TakeStartingValues()
{
    // Both lists are kept in field order, one as text and one as raw values. HandleUpdateError
    // compares the length with FieldCount before reusing them.
    m_startingValues.clear();
    m_startingRaw.clear();
    for (int i = 0; i < FieldCount(); ++i) {
        m_startingValues << Text(i);
        m_startingRaw << Value(i);
    }
}

// ---- Hooks ---------------------------------------------------------------------------

void TQXQuery::hookBeforeInsert()
{
    m_rules->CheckInsertLocks();
    if (!SystemChange)
        FocusActiveControl();
    if (BeforeInsert)
        BeforeInsert(this);
}

void TQXQuery::hookBeforeEdit()
{
    // A change made by the program skips the edit locks and leaves the focus where it is.
    if (SystemChange) {
        SetDataSourceActiveColor(false);
    } else {
        m_rules->CheckEditLocks();
        FocusActiveControl();
    }
    // Taken before the BeforeEdit handler runs, after the locks have let the edit through.
    m_rules->SnapshotCheckValues();
    if (BeforeEdit)
        BeforeEdit(this);
}



void TQXQuery::childReopen()
{
    TQXQuery* child = ChildOpen.DataSet;
    if (!child)
        return;
    child->Close();
    QString conditions;
    QVariantList values = ChildOpen.BaseValues;
    // Adds one condition per usable pair and its value in the same order, after the base values.
    // Two pairs with columns A and B give A=? and B=?, so the base statement must end where a
    // condition can follow.
    for (const TFieldName& key : ChildOpen.Keys) {
        if (key.FieldName.trimmed().isEmpty() || key.ColumnName.trimmed().isEmpty())
            continue;
        if (!conditions.isEmpty())
            conditions += QStringLiteral(" and ");
        conditions += key.ColumnName + QStringLiteral("=?");
        values << ValueForKind(key.Kind, Text(key.FieldName));
    }
    child->SetSql(ChildOpen.BaseStatement + conditions, values);
    // Opening the child runs its own doAfterScroll, so a chain of child lists reopens level by
    // level.
    child->Open();
}

// ---- Adding and editing -------------------------------------------------------------------

void TQXQuery::AddRecord()
{
    if (SystemChange)
        SetDataSourceActiveColor(false);
    try {
        // The rules below write into the buffer, so the insert has to be open first. The generated
        // values are noted only after the rules have filled them in.
        Append();
        m_rules->ClearCheckValues();
        SetGridsEnabled();
        ApplyInsertRules();
        m_rules->NoteGeneratedValues();
    } catch (const EAbort&) {
        // A deliberate stop passes on without a message, after the half-filled row has been
        // removed.
        if (InEditOrInsert())
            CancelRecord();
        throw;
    } catch (const std::exception&) {
        // A rule that could not read the server's time or its counter: the
        // record is not left half filled, and the user is told.
        if (InEditOrInsert())
            CancelRecord();
        ShowError(QStringLiteral("数据插入错误"));
        // The user has seen the message, so the error goes on as a silent abort.
        Abort();
    }
}

void TQXQuery::EditRecord()
{
    if (SystemChange)
        SetDataSourceActiveColor(false);
    Edit();
    SetGridsEnabled();
    // Read after Edit has filled the buffer and before the preset values below change it, so the
    // starting values are those of the stored row.
    if (!m_keepStartingValues)
        TakeStartingValues();
    m_keepStartingValues = false;
    if (SystemChange)
        return;
    // Skips the preset values for one edit only; the next one fills them in again.
    if (NotEdit) {
        NotEdit = false;
    } else {
        for (const TEditData& value : m_editData)
            SetText(value.FieldName, value.Value);
    }
    ColourActiveControl();
}





void TQXQuery::CancelRecord()
{
    // Comes first because it reads PostOnly, which is reset below.
    cancelUpdatesOnCancel();
    if (InEditOrInsert())
        Cancel();
    SetGridsEnabled();
    SetDataSourceActiveColor(true);
    // Needs the browse state, which Cancel has restored by now.
    RecalcGridSums();
    SystemChange = false;
    PostOnly = false;
}

// ---- Write failures --------------------------------------------------------------------------

void TQXQuery::HandleUpdateError(const Exception& error, TUpdateKind kind, TUpdateAction& action)
{
    if (OnUpdateError)
        OnUpdateError(this, error, kind, action);
    // With no row, or with the edit still open, there is nothing to reopen.
    if (IsEmpty() || InEditOrInsert())
        return;
    // Back into editing without taking new starting values: the next save
    // compares with what the record held before this edit began.
    NotEdit = true;
    // The old values are kept only after a failed change of an existing row, and only if they
    // still match the field count. In the other cases EditRecord takes new ones.
    m_keepStartingValues = kind == ukModify && m_startingValues.size() == FieldCount();
    EditRecord();
}

// ---- Registry --------------------------------------------------------------------------------

QList<TQXQuery*> TQXQuery::OpenQueries(const QString& databaseName)
{
    QList<TQXQuery*> out;
    for (TQXQuery* q : allQueries()) {
        // An empty name selects the open record sets of all databases.
        if (q->GetActive() && (databaseName.isEmpty() || q->DatabaseName() == databaseName))
            out << q;
    }
    return out;
}

void TQXQuery::CloseAllQueries(const QString& databaseName)
{
    // Walks a separate list, so a handler that creates or closes a record set does not disturb the
    // loop. Unsaved edits are dropped, not saved.
    for (TQXQuery* q : OpenQueries(databaseName)) {
        if (q->InEditOrInsert())
            q->Cancel();
        q->CloseQuery();
    }
    // Comes last, when the record sets in the list no longer read through these connections.
    ReleaseReaderConnections(databaseName);
}

void TQXQuery::ReleaseReaderConnections(const QString& databaseName)
{
    TQXRowSet::ReleaseReaderConnections(databaseName);
}
