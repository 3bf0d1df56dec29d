// The data-aware members of the input controls: the field link, the bound edits and
// combo boxes, and the lookup controls.
#include "QXEditUnit.h"
#include "QXEditCharsUnit.h"
#include "ExceptionUnit.h"
#include "QXDataSourceUnit.h"
#include "QXQueryUnit.h"
#include "QXWidgetBindingUnit.h"
#include "QxComponentFileUnit.h"
#include "SchemaUnit.h"
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

// ---- Data links -------------------------------------------------------------------

TQXQuery* DataSetOf(QObject* dataSource)
{
    // Callers may pass a query itself or a data source that refers to one. Null or an object of
    // another kind gives null, which leaves the link without a data set.
    if (!dataSource)
        return nullptr;
    if (auto* query = qobject_cast<TQXQuery*>(dataSource))
        return query;
    if (auto* source = qobject_cast<TQXDataSource*>(dataSource))
        return source->DataSet();
    return nullptr;
}

TFieldDataLink::TFieldDataLink(QObject* parent) : QObject(parent)
{
    // The record set focuses and colours its controls through the binding.
    InstallWidgetBinding();
}

void TFieldDataLink::SetDataSource(QObject* source)
{
    // The former source is disconnected first, or a later change of its data set would attach this
    // link to the wrong source.
    disconnect(m_sourceConnection);
    m_source = source;
    // A data source can be given another data set later; the set is then looked up again through
    // m_source. A query given directly needs no such connection.
    if (auto* dataSource = qobject_cast<TQXDataSource*>(source))
        m_sourceConnection = connect(dataSource, &TQXDataSource::DataSetChanged, this,
                                     [this] { attach(DataSetOf(m_source)); });
    attach(DataSetOf(source));
}

void TFieldDataLink::SetFieldName(const QString& name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    dataChange();
}

void TFieldDataLink::attach(TQXQuery* dataSet)
{
    // Connections to the former data set are dropped, so its signals no longer refresh this
    // control.
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &TQXQuery::CurrentRowChanged, this, [this] { dataChange(); });
        m_connections << connect(dataSet, &TQXQuery::StateChanged, this, [this] { stateChange(); });
        m_connections << connect(dataSet, &QAbstractItemModel::modelReset, this, [this] { dataChange(); });
        m_connections << connect(dataSet, &QAbstractItemModel::rowsRemoved, this, [this] { dataChange(); });
        m_connections << connect(dataSet, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                                     // RecNo counts from 1 and model rows from 0. At RecNo 3 the
                                     // row is 2, so a change of rows 0 to 5 in the field's column
                                     // reloads the control, while a change limited to row 4 or to
                                     // other columns does not. The link's own writes are skipped
                                     // through m_writing.
                                     const int field = FieldIndex();
                                     const int row = m_dataSet ? m_dataSet->RecNo() - 1 : -1;
                                     if (m_writing || field < 0 || row < topLeft.row() || row > bottomRight.row()
                                         || field < topLeft.column() || field > bottomRight.column())
                                         return;
                                     dataChange();
                                 });
        m_connections << connect(dataSet, &QObject::destroyed, this, [this] {
            m_source = nullptr;
            // The data set is forgotten before stateChange runs, so that Editing and FieldIndex no
            // longer reach into the destroyed object.
            m_dataSet = nullptr;
            m_connections.clear();
            stateChange();
        });
    }
    // Tells the control about a changed edit state and reloads its text, also when the link now
    // has no data set.
    stateChange();
}

int TFieldDataLink::FieldIndex() const
{
    // -1 stands for no usable field: no data set, a closed one, or no field name. The other field
    // queries build on this, so they too can be called on an unlinked control.
    if (!m_dataSet || !m_dataSet->Active() || m_fieldName.isEmpty())
        return -1;
    return m_dataSet->FieldIndex(m_fieldName.toUpper());
}

QMetaType::Type TFieldDataLink::FieldType() const
{
    const int index = FieldIndex();
    return index < 0 ? QMetaType::UnknownType : m_dataSet->FieldInfo(index).Type;
}

bool TFieldDataLink::IsTextField() const
{
    const QMetaType::Type type = FieldType();
    return type == QMetaType::QString || type == QMetaType::QChar;
}

int TFieldDataLink::FieldSize() const
{
    const int index = FieldIndex();
    if (index < 0 || !IsTextField())
        return 0;
    // The table's declared width in GBK bytes, which is what saving checks; SQLite reports
    // no width of its own.
    const int declared = SchemaColumnWidth(m_dataSet->TableName(), m_dataSet->FieldInfo(index).Name);
    // The declared width wins over the length the query reports.
    if (declared > 0)
        return declared;
    // 0 means that no limit is known; a negative length is reported as 0 too.
    return std::max(0, m_dataSet->FieldInfo(index).Length);
}

bool TFieldDataLink::Editing() const { return m_dataSet && m_dataSet->InEditOrInsert(); }

// Does not put the record into edit state; it only tells whether the record is already being
// edited or inserted.
bool TFieldDataLink::Edit() { return Editing(); }

QString TFieldDataLink::FieldText() const
{
    const int index = FieldIndex();
    return index < 0 ? QString() : m_dataSet->Text(index);
}

void TFieldDataLink::Reset() { dataChange(); }

void TFieldDataLink::WriteText(const QString& text)
{
    // Without a modifiable field the text is dropped silently.
    if (!CanModify())
        return;
    // While the flag is set, the dataChanged signal raised by this write does not reload the
    // control, which would replace the text under the user's cursor and the value kept for Revert.
    m_writing = true;
    try {
        m_dataSet->SetText(m_fieldName.toUpper(), text);
    } catch (...) {
        // The flag must also fall when the write throws; left set, it would block later refreshes
        // from dataChanged.
        m_writing = false;
        throw;
    }
    m_writing = false;
}

namespace {

bool IsWholeNumberType(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool IsRealType(QMetaType::Type type) { return type == QMetaType::Double || type == QMetaType::Float; }

bool IsDateType(QMetaType::Type type) { return type == QMetaType::QDate || type == QMetaType::QDateTime; }

} // namespace

bool TFieldDataLink::IsValidChar(char16_t key) const
{
    // Judges single characters without their position: "1-2" passes here for a whole number and is
    // caught by IsValidText. Types other than numbers, and an unlinked control, accept every
    // character.
    const QMetaType::Type type = FieldType();
    const bool sign = key == u'+' || key == u'-';
    if (IsWholeNumberType(type))
        return IsDigit(key) || sign;
    if (IsRealType(type))
        return IsDigit(key) || sign || key == u'.' || key == DecimalSeparator() || key == u'E' || key == u'e';
    return true;
}

bool TFieldDataLink::IsValidText(const QString& text, QString* problem) const
{
    const QMetaType::Type type = FieldType();
    const QString t = text.trimmed();
    // Blank text is valid for every type. This return leaves the caller's problem string
    // untouched, so it should start out empty.
    if (t.isEmpty())
        return true;
    QString message;
    if (IsDateType(type)) {
        try {
            // The converted value is not used; the call serves only to raise the conversion error
            // for a bad date.
            TQXQuery::ValueForKind(QStringLiteral("D"), t);
        } catch (const EConvertError& e) {
            message = e.Message();
        }
    } else if (IsWholeNumberType(type)) {
        bool ok = false;
        t.toLongLong(&ok);
        if (!ok)
            message = QStringLiteral("'%1' is not a valid integer value").arg(t);
    } else if (IsRealType(type)) {
        bool ok = false;
        QString plain = t;
        plain.replace(QChar(DecimalSeparator()), QLatin1Char('.'));
        plain.toDouble(&ok);
        if (!ok)
            message = QStringLiteral("'%1' is not a valid floating point value").arg(t);
    }
    if (problem)
        *problem = message;
    return message.isEmpty();
}

void TFieldDataLink::dataChange()
{
    // The control is about to show the record's value again, so nothing typed is pending.
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::stateChange()
{
    const bool editing = Editing();
    // OnEditingChange is raised only when the edit state really flips, and before the reload, so
    // the control has its read-only state right when the text arrives.
    if (editing != m_editing) {
        m_editing = editing;
        if (OnEditingChange)
            OnEditingChange();
    }
    // Runs even when the edit state is the same, because a state change can also bring other data.
    dataChange();
}

TDataEditBinding::TDataEditBinding(TQXEditCore* edit, TFieldDataLink* link) : m_edit(edit), m_link(link) {}

void TDataEditBinding::Load()
{
    // SetText raises textChanged; the flag keeps TextChanged from writing the loaded value back
    // into the record.
    m_loading = true;
    // Numbers stand at the right, as their fields align them.
    const QMetaType::Type type = m_link->FieldType();
    const Qt::Alignment alignment =
        (IsWholeNumberType(type) || IsRealType(type) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    // The flag is already set here, so emptying the text does not empty the field.
    if (m_edit->alignment() != alignment) {
        m_edit->SetText(QString());
        m_edit->setAlignment(alignment);
    }
    if (m_link->HasField()) {
        // The field's width is taken only while the edit has no limit of its own, so a limit set
        // beforehand stays in force.
        if (m_link->IsTextField() && m_edit->MaxLength() == 0 && m_link->FieldSize() > 0)
            m_edit->SetMaxLength(m_link->FieldSize());
        // Kept for Revert. The link ignores the dataChanged signal of its own writes, so this
        // remains the value from before the typing.
        m_original = m_link->FieldText();
    } else {
        m_original.clear();
    }
    m_edit->SetText(m_original);
    m_loading = false;
}

void TDataEditBinding::ForgetFieldWidth()
{
    // A limit equal to the field's width is taken to come from Load and is removed; any other
    // limit stays. This works only while the link still points to the old field, so it has to run
    // before the field or source is changed.
    if (m_link->HasField() && m_link->IsTextField() && m_edit->MaxLength() == m_link->FieldSize())
        m_edit->SetMaxLength(0);
}

void TDataEditBinding::TextChanged(const QString& text)
{
    // Text put in by Load, or arriving while the field cannot be modified, does not reach the
    // record.
    if (m_loading || !m_link->CanModify())
        return;
    // Each change of the text goes to the record at once; the modified mark lets Revert know that
    // there is something to take back.
    m_link->Modified();
    m_link->WriteText(text);
}

void TDataEditBinding::Revert()
{
    // The original text is written back only after a change. Reset then reloads the control from
    // the record and clears the modified mark in either case.
    if (m_link->IsModified())
        m_link->WriteText(m_original);
    m_link->Reset();
}

void TDataEditBinding::ComboKeyPress(char16_t& key, bool directInput)
{
    // Codes below 32 are control characters and skip the field's character test. Setting the key
    // to 0 marks it as used up.
    if (key >= 32 && !m_link->IsValidChar(key)) {
        QApplication::beep();
        key = 0;
        return;
    }
    if (key == 8 || key == 22 || key == 24 || key >= 32) {
        m_link->Edit();
    } else if (key == 27) {
        // Esc takes back the typed value. The text is selected only where direct typing is
        // allowed, and the key is then used up.
        Revert();
        if (directInput)
            m_edit->selectAll();
        key = 0;
    }
}

void TDataEditBinding::ResetOnEntry(const QFocusEvent* event)
{
    // Coming back from a popup or from another window is not a new entry, so the text typed so far
    // stays. Any other entry shows the record's current value.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_link->Reset();
}

bool TDataEditBinding::RefuseExit(const QFocusEvent* event, bool directInput)
{
    // Opening a popup or switching windows does not count as leaving, so an unfinished value is
    // not refused then.
    const bool leaving = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (!leaving || ExitProblem().isEmpty())
        return false;
    TQXEditCore* edit = m_edit;
    // The focus is still moving while this event runs, so taking it back waits for the event loop.
    // With the edit as context object, the call is dropped if the edit is destroyed first.
    QTimer::singleShot(0, edit, [edit, directInput] {
        edit->setFocus(Qt::OtherFocusReason);
        if (directInput)
            edit->selectAll();
    });
    // True tells the caller to skip its usual exit handling.
    return true;
}

QString TDataEditBinding::ExitProblem() const
{
    // A field that cannot be modified never holds the user back.
    if (!m_link->CanModify())
        return {};
    QString problem;
    // A text field accepts any text by its type, so an edit set up for dates makes its own date
    // test here. In the other cases the type of the field decides.
    if (m_edit->EditType() == etDate && m_link->IsTextField()) {
        const QString t = m_edit->text().trimmed();
        if (!t.isEmpty()) {
            try {
                TQXQuery::ValueForKind(QStringLiteral("D"), t);
            } catch (const EConvertError& e) {
                problem = e.Message();
            }
        }
        return problem;
    }
    m_link->IsValidText(m_edit->text(), &problem);
    return problem;
}

// ---- TQXDBEdit ------------------------------------------------------------------------

TQXDBEdit::TQXDBEdit(QWidget* parent)
    : TQXEditCore(parent, true, TImeRule::Text), TFieldBound(new TFieldDataLink(this)), m_binding(this, m_link)
{
    // The link reports to the control through these two callbacks, and textChanged carries typing
    // the other way. The edit starts read-only, since no record is being edited yet.
    m_link->OnDataChange = [this] { m_binding.Load(); };
    m_link->OnEditingChange = [this] { applyEditable(); };
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_binding.TextChanged(text); });
    applyEditable();
}

void TQXDBEdit::SetReadOnly(bool on)
{
    m_link->ReadOnly = on;
    applyEditable();
}

// Typing is possible only while the record is being edited or inserted and the control itself is
// not read-only.
void TQXDBEdit::applyEditable() { setReadOnly(m_link->ReadOnly || !m_link->Editing()); }

void TQXDBEdit::KeyPress(char16_t& key)
{
    // The base class goes first and may change the key; the tests below judge its result.
    TQXEditCore::KeyPress(key);
    if (key >= 32 && !m_link->IsValidChar(key)) {
        QApplication::beep();
        key = 0;
        return;
    }
    // Characters and the listed control codes are dropped when the record is not in edit state.
    if ((key == 8 || key == 22 || key == 24 || key >= 32) && !m_link->Edit())
        key = 0;
}

void TQXDBEdit::keyPressEvent(QKeyEvent* event)
{
    // Esc gives the field its value back while the record is being changed.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_link->IsModified()
        && m_link->Editing()) {
        m_binding.Revert();
        selectAll();
        // Accepting the key keeps it from travelling on to the parent, where a dialog would close
        // on Esc.
        event->accept();
        return;
    }
    TQXEditCore::keyPressEvent(event);
}

void TQXDBEdit::focusInEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_link->Reset();
    TQXEditCore::focusInEvent(event);
}

void TQXDBEdit::focusOutEvent(QFocusEvent* event)
{
    // The value is tested only on a real exit, not when a popup opens or another window becomes
    // active.
    const QString problem = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason
                                ? QString()
                                : m_binding.ExitProblem();
    if (problem.isEmpty()) {
        TQXEditCore::focusOutEvent(event);
        return;
    }
    // The value is refused: the focus comes back and the problem is told.
    QLineEdit::focusOutEvent(event);
    // Delayed until the present focus change is over. The focus returns before the message is
    // shown, and the problem text is captured by value because the local is gone by then.
    QTimer::singleShot(0, this, [this, problem] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
        ShowExceptionMessage(this, EConvertError(problem));
    });
}

// ---- TQXDBComboEdit -------------------------------------------------------------------

TQXDBComboEdit::TQXDBComboEdit(QWidget* parent)
    : TQXCustomComboEdit(parent), TFieldBound(new TFieldDataLink(this)), m_binding(this, m_link)
{
    // Holds true until the link reports an edit state, so the control cannot be typed into before
    // that.
    m_readOnly = true;
    ApplyEditReadOnly();
    m_link->OnDataChange = [this] { m_binding.Load(); };
    m_link->OnEditingChange = [this] {
        m_readOnly = !m_link->Editing();
        ApplyEditReadOnly();
    };
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_binding.TextChanged(text); });
}

void TQXDBComboEdit::SetReadOnly(bool on)
{
    m_link->ReadOnly = on;
    ApplyEditReadOnly();
}

// Any one of three reasons locks the text: the record is not being edited, direct typing is
// switched off, or the control was set read-only.
void TQXDBComboEdit::ApplyEditReadOnly() { setReadOnly(m_readOnly || !m_directInput || m_link->ReadOnly); }

void TQXDBComboEdit::KeyPress(char16_t& key)
{
    TQXCustomComboEdit::KeyPress(key);
    m_binding.ComboKeyPress(key, m_directInput);
}

bool TQXDBComboEdit::KeyDown(QKeyEvent* event)
{
    if (TQXCustomComboEdit::KeyDown(event))
        return true;
    if (event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier))
        m_link->Edit();
    // False lets the key go on to its normal effect.
    return false;
}

void TQXDBComboEdit::focusInEvent(QFocusEvent* event)
{
    // The record's value is loaded before the base class handles the entry, so that it works on
    // the current text.
    m_binding.ResetOnEntry(event);
    TQXCustomComboEdit::focusInEvent(event);
}

void TQXDBComboEdit::focusOutEvent(QFocusEvent* event)
{
    if (m_binding.RefuseExit(event, m_directInput)) {
        // A refused exit gets only the plain line edit's handling, so the combo edit's own exit
        // handling does not run.
        QLineEdit::focusOutEvent(event);
        return;
    }
    TQXCustomComboEdit::focusOutEvent(event);
}

// ---- TQXDBComboBox ----------------------------------------------------------------

TQXDBComboBox::TQXDBComboBox(QWidget* parent) : TQXComboCore(parent), TFieldBound(new TFieldDataLink(this))
{
    m_link->OnDataChange = [this] { load(); };
    m_link->OnEditingChange = [this] { applyEditable(); };
    // Picks and typed text both end in userChanged; an editable box can raise both signals for one
    // change, which then writes the same text twice.
    connect(this, &QComboBox::currentTextChanged, this, &TQXDBComboBox::userChanged);
    connect(this, &QComboBox::editTextChanged, this, &TQXDBComboBox::userChanged);
    applyEditable();
}

void TQXDBComboBox::SetReadOnly(bool on)
{
    m_link->ReadOnly = on;
    applyEditable();
}

void TQXDBComboBox::applyEditable()
{
    // Without an edit line there is nothing to lock; userChanged then undoes a pick that is not
    // allowed.
    if (lineEdit())
        lineEdit()->setReadOnly(m_link->ReadOnly || !m_link->Editing());
}

void TQXDBComboBox::load()
{
    m_loading = true;
    const QString text = m_link->FieldText();
    // In a box that is not editable, a value missing from the list gives index -1, so nothing is
    // selected.
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(findText(text));
    m_loading = false;
}

void TQXDBComboBox::userChanged(const QString& text)
{
    // load sets the text itself, and that must not be taken for a change by the user.
    if (m_loading)
        return;
    if (!m_link->CanModify()) {
        load(); // a pick while the record is not being changed is undone
        return;
    }
    m_link->Modified();
    m_link->WriteText(text);
}

void TQXDBComboBox::KeyPress(char16_t& key)
{
    TQXComboCore::KeyPress(key);
    // Only the character is tested here; whether the record may change is decided in userChanged
    // and by the read-only edit line.
    if (key >= 32 && !m_link->IsValidChar(key)) {
        QApplication::beep();
        key = 0;
    }
}

// ---- Lookup controls ----------------------------------------------------------------

TLookupList::TLookupList(QObject* parent) : QObject(parent) {}

void TLookupList::SetListSource(QObject* source)
{
    // The connection to the data source is replaced only for a different source. The signal itself
    // calls this method with the same source, merely to look up its new data set, and must keep
    // its connection.
    if (source != m_source) {
        disconnect(m_sourceConnection);
        if (auto* dataSource = qobject_cast<TQXDataSource*>(source))
            m_sourceConnection = connect(dataSource, &TQXDataSource::DataSetChanged, this,
                                         [this] { SetListSource(m_source); });
    }
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    m_dataSet = DataSetOf(source);
    if (TQXQuery* dataSet = m_dataSet) {
        // Opening, closing and changes in the number of rows rebuild the whole list. A changed
        // value inside a row raises none of these signals.
        const auto reload = [this] { Reload(); };
        m_connections << connect(dataSet, &QAbstractItemModel::modelReset, this, reload);
        m_connections << connect(dataSet, &QAbstractItemModel::rowsInserted, this, reload);
        m_connections << connect(dataSet, &QAbstractItemModel::rowsRemoved, this, reload);
        m_connections << connect(dataSet, &TQXQuery::StateChanged, this, reload);
        m_connections << connect(dataSet, &QObject::destroyed, this, [this] {
            // Forgotten before Reload, which then produces an empty list instead of reading the
            // destroyed data set.
            m_dataSet = nullptr;
            m_connections.clear();
            Reload();
        });
    }
    Reload();
}

void TLookupList::SetKeyField(const QString& name)
{
    m_keyField = name;
    Reload();
}

void TLookupList::SetListField(const QString& name)
{
    m_listField = name;
    Reload();
}

void TLookupList::Reload()
{
    // Keys and texts are parallel lists: position i in both belongs to the same row. Emptied
    // first, they stay empty when the set is closed or a field is not found.
    m_keys.clear();
    m_texts.clear();
    TQXQuery* dataSet = m_dataSet;
    if (dataSet && dataSet->Active()) {
        const int key = dataSet->FieldIndex(m_keyField.toUpper());
        // The list field may hold several names separated by semicolons; only the first is shown.
        // "name;code" leads to the field NAME.
        const int shown = dataSet->FieldIndex(m_listField.section(QLatin1Char(';'), 0, 0).trimmed().toUpper());
        if (key >= 0 && shown >= 0) {
            // All rows are fetched before counting, so that the list does not end at the rows
            // loaded so far.
            dataSet->FetchAll();
            const QMetaType::Type keyType = dataSet->FieldInfo(key).Type;
            const QMetaType::Type shownType = dataSet->FieldInfo(shown).Type;
            for (int row = 0; row < dataSet->RecordCount(); ++row) {
                // Keys are stored as text because the controls look them up by the link's field
                // text.
                m_keys << TQXQuery::FieldText(dataSet->RowValue(row, key), keyType);
                m_texts << TQXQuery::FieldText(dataSet->RowValue(row, shown), shownType);
            }
        }
    }
    // Raised for an empty result too, so that the control drops its old entries.
    if (OnListChange)
        OnListChange();
}

TQXDBLookupComboBox::TQXDBLookupComboBox(QWidget* parent)
    : QComboBox(parent), TFocusStyle(this), TLookupBound(new TFieldDataLink(this), new TLookupList(this))
{
    setEditable(false);
    // A changed list refills the box, a changed record selects the matching entry, and a pick by
    // the user writes the key.
    m_list->OnListChange = [this] { fill(); };
    m_link->OnDataChange = [this] { showKey(); };
    connect(this, &QComboBox::currentIndexChanged, this, &TQXDBLookupComboBox::picked);
}

void TQXDBLookupComboBox::fill()
{
    // Clearing and adding items moves the current index; without the flag, picked would take that
    // for a choice by the user.
    m_loading = true;
    clear();
    addItems(m_list->Texts());
    m_loading = false;
    // Comes last because clear has lost the selection, and because showKey lowers the flag itself
    // when it ends.
    showKey();
}

void TQXDBLookupComboBox::showKey()
{
    m_loading = true;
    // fill adds the texts in the order of the list, so a position in the list is also the index in
    // the box.
    setCurrentIndex(m_list->IndexOfKey(m_link->FieldText()));
    m_loading = false;
}

void TQXDBLookupComboBox::picked(int index)
{
    if (m_loading)
        return;
    // When the field cannot be modified or nothing is chosen, the box goes back to the record's
    // key.
    if (!m_link->CanModify() || index < 0) {
        showKey();
        return;
    }
    m_link->Modified();
    // The record receives the key, not the text shown. With keys 10 and 20 beside the texts A and
    // B, picking B at index 1 writes "20".
    m_link->WriteText(m_list->KeyAt(index));
}

void TQXDBLookupComboBox::showPopup()
{
    // The list does not even open while the field cannot be modified.
    if (!m_link->CanModify())
        return;
    QComboBox::showPopup();
}

void TQXDBLookupComboBox::focusInEvent(QFocusEvent* event)
{
    // Focus colour, OnEnter and input method are handled only when EnterOnce accepts the event;
    // the base class gets it in any case.
    if (EnterOnce(event)) {
        ShowFocus();
        if (OnEnter)
            OnEnter(this);
        SetImeName(ComponentImeName);
    }
    QComboBox::focusInEvent(event);
}

void TQXDBLookupComboBox::focusOutEvent(QFocusEvent* event)
{
    // The counterpart of the entry: LeaveOnce decides whether the colour is taken back and OnExit
    // called.
    if (LeaveOnce(event)) {
        HideFocus();
        if (OnExit)
            OnExit(this);
    }
    QComboBox::focusOutEvent(event);
}

TQXDBLookupListBox::TQXDBLookupListBox(QWidget* parent)
    : QListWidget(parent), TFocusStyle(this), TLookupBound(new TFieldDataLink(this), new TLookupList(this))
{
    // The same cycle as in the lookup combo box, with the current row in place of the current
    // index.
    m_list->OnListChange = [this] { fill(); };
    m_link->OnDataChange = [this] { showKey(); };
    connect(this, &QListWidget::currentRowChanged, this, &TQXDBLookupListBox::picked);
}

void TQXDBLookupListBox::fill()
{
    // Keeps the row changes made by clearing and filling from being written to the record.
    m_loading = true;
    clear();
    addItems(m_list->Texts());
    m_loading = false;
    showKey();
}

void TQXDBLookupListBox::showKey()
{
    m_loading = true;
    setCurrentRow(m_list->IndexOfKey(m_link->FieldText()));
    m_loading = false;
}

void TQXDBLookupListBox::picked(int row)
{
    if (m_loading)
        return;
    // The rows are always in view, so a click can come while the record is not being edited; the
    // selection then jumps back to the record's key.
    if (!m_link->CanModify() || row < 0) {
        showKey();
        return;
    }
    m_link->Modified();
    // The row number is also the position of the key, since fill adds the texts in list order.
    m_link->WriteText(m_list->KeyAt(row));
}

void TQXDBLookupListBox::focusInEvent(QFocusEvent* event)
{
    // The entry steps depend on EnterOnce, while the list widget's own handling always follows.
    if (EnterOnce(event)) {
        ShowFocus();
        if (OnEnter)
            OnEnter(this);
        SetImeName(ComponentImeName);
    }
    QListWidget::focusInEvent(event);
}

void TQXDBLookupListBox::focusOutEvent(QFocusEvent* event)
{
    // The colour is taken back before OnExit runs, so the handler finds the control already in its
    // unfocused look.
    if (LeaveOnce(event)) {
        HideFocus();
        if (OnExit)
            OnExit(this);
    }
    QListWidget::focusOutEvent(event);
}
