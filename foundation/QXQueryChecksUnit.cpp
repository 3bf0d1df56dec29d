// TQXQuery: the status locks, the checks before a save, and the one write path
// for saving, deleting and verifying a record.
#include "DialectUnit.h"
#include "ExceptionUnit.h"
#include "QXControlBindingUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "QxComponentFunUnit.h"
#include "SchemaUnit.h"
#include "TransactionScopeUnit.h"
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Bound as a reference, the text is looked up when it is used, so it does not matter which of the
// two is initialised first.
const QString& RecordGoneText = TQXQuery::RowGoneText;
const QString NoTableOrKeyText = QStringLiteral("没有TableName或LSQLEND");
const QString CheckFailedText = QStringLiteral("数据库操作过程发生错误");
const QString& MasterEmptyText = TQXQuery::MasterMissingText;

// Dates typed with a one- or two-digit year fall in the hundred years that
// start this many years back.
constexpr int TwoDigitYearWindow = 70;

bool isTextValueType(QMetaType::Type type)
{
    return type == QMetaType::QString || type == QMetaType::QChar;
}

bool isBlobType(QMetaType::Type type)
{
    return type == QMetaType::QByteArray;
}

bool isDateType(QMetaType::Type type)
{
    return type == QMetaType::QDate;
}

// Two values of one field hold the same thing: the same text, or both null.
bool sameValue(const QVariant& a, const QVariant& b, QMetaType::Type type)
{
    // A null equals just another null. A field that goes from null to an empty text therefore
    // counts as changed, and writeChange() puts it in the update.
    const bool nullA = !a.isValid() || a.isNull();
    const bool nullB = !b.isValid() || b.isNull();
    if (nullA || nullB)
        return nullA == nullB;
    if (isBlobType(type))
        return a.toByteArray() == b.toByteArray();
    return TQXQuery::FieldText(a, type) == TQXQuery::FieldText(b, type);
}

// Control does not come back from here, so the lock checks below need no return after a refusal.
[[noreturn]] void refuse(const QString& text)
{
    ShowWarning(text);
    Abort();
}

// One write in the program's transaction scope (a savepoint inside a caller's
// scope). Statements that failed in it are let go by the statement helper
// once the outermost scope has ended.
class TWriteScope {
public:
    explicit TWriteScope(const QString& connection) : m_scope(connection) {}
    // Leaving the scope without Commit(), by an exception or by a refused check, undoes its
    // writes. The call is also made after a Commit(), when nothing is left to undo.
    ~TWriteScope() { m_scope.Rollback(); }
    TWriteScope(const TWriteScope&) = delete;
    TWriteScope& operator=(const TWriteScope&) = delete;
    void Commit() { m_scope.Commit(); }
    void LockTable(const QString& table) { m_scope.LockTable(table); }

private:
    TTransactionScope m_scope;
};

// The upper-cased names of the table's columns.
// PostgreSQL keeps unquoted names in lower case, and its driver looks them up as given.
QSqlRecord tableRecord(const QString& connection, const QString& table)
{
    // The false keeps Qt from opening a closed connection as a side effect of a lookup.
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlRecord record = db.record(table);
    if (record.isEmpty())
        record = db.record(table.toLower());
    return record;
}

QSqlIndex tablePrimaryIndex(const QString& connection, const QString& table)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlIndex index = db.primaryIndex(table);
    if (index.isEmpty())
        index = db.primaryIndex(table.toLower());
    return index;
}

// Upper case, because writeChange() compares these names with the query's field names. An unknown
// table gives an empty list, and then no field counts as a column.
QStringList tableColumns(const QString& connection, const QString& table)
{
    QStringList out;
    const QSqlRecord record = tableRecord(connection, table);
    for (int i = 0; i < record.count(); ++i)
        out << record.fieldName(i).toUpper();
    return out;
}

// An empty text has no place in a date or number column: it is written as null
// (SQLite reports its date columns as text, so the catalogue says which they are).
QVariant columnValue(const QString& table, const QString& column, const QVariant& value)
{
    // Just an empty QString is looked at further. For a date column it becomes null, for a VarChar
    // column it stays an empty text, and for a column the schema does not know it is passed on as
    // it is.
    if (!value.isValid() || value.typeId() != QMetaType::QString || !value.toString().isEmpty())
        return value;
    const TSchemaColumn* c = FindSchemaColumn(table, column);
    if (c && c->type != TColumnType::VarChar && c->type != TColumnType::Blob)
        return QVariant();
    return value;
}

// Clears a query's one-shot switches when a save or delete ends, however it ends.
struct TClearSwitches {
    explicit TClearSwitches(TQXQuery* query, bool deleting = false) : q(query), deleting(deleting) {}
    ~TClearSwitches()
    {
        q->SystemChange = false;
        q->PostOnly = false;
        // A delete refused before its question must not leave the next one unasked.
        if (deleting)
            q->SkipDeleteConfirm = false;
    }
    TQXQuery* q;
    bool deleting;
};

// One text for comparing two check statements.
QString signatureOf(const TSqlFragment& f)
{
    // The separator keeps the values {"1", "23"} and {"12", "3"} apart, and the null mark keeps a
    // null from looking like an empty text. acceptViolation() and recheckDuplicates() recognise an
    // answered question by this text.
    QString out = f.Sql;
    for (const QVariant& v : f.Values)
        out += QChar(0x1f) + (v.isNull() ? QStringLiteral("<null>") : VariantToText(v));
    return out;
}

} // namespace


// ---- Dates -------------------------------------------------------------------------

bool TQXQuery::TextToDateValue(const QString& text, QDate* date, int referenceYear)
{
    const QString separator = DateSeparator.isEmpty() ? QStringLiteral("-") : DateSeparator;
    const QStringList parts = text.trimmed().split(separator);
    // Two parts are month and day of the reference year, three are year, month and day.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    QList<int> numbers;
    QList<int> digits;
    for (const QString& raw : parts) {
        const QString part = raw.trimmed();
        // Digits alone, four at most, so signs, letters and times are refused, as is an empty part
        // such as the one in "2024--5".
        static const QRegularExpression number(QStringLiteral("^[0-9]{1,4}$"));
        if (!number.match(part).hasMatch())
            return false;
        numbers << part.toInt();
        digits << int(part.size());
    }
    const int thisYear = referenceYear > 0 ? referenceYear : QDate::currentDate().year();
    int year = thisYear;
    int month, day;
    if (numbers.size() == 3) {
        year = numbers[0];
        month = numbers[1];
        day = numbers[2];
        // With 2024 as the reference year the window starts at 1954. "54" gives 1900 + 54 = 1954
        // and stays; "53" gives 1953, which lies before the window, and becomes 2053. A year typed
        // with three or four digits is taken literally.
        if (digits[0] <= 2) {
            const int base = thisYear - TwoDigitYearWindow;
            year += base / 100 * 100;
            if (year < base)
                year += 100;
        }
    } else {
        month = numbers[0];
        day = numbers[1];
    }
    const QDate d(year, month, day);
    // Catches days that do not exist, such as 2-30, or 2-29 when the year is no leap year. The
    // caller's date is left untouched on each failure.
    if (!d.isValid())
        return false;
    if (date)
        *date = d;
    return true;
}

// A date field gets a real date, so that a typed "24-3-5" is not stored as that text. Other
// fields, unknown names and texts that are no date go to SetText() unchanged.
void TQXQuery::setFieldText(const QString& name, const QString& text)
{
    const int index = FieldIndex(name);
    QDate d;
    if (index >= 0 && isDateType(FieldInfo(index).Type) && TextToDateValue(text, &d))
        SetValue(index, d);
    else
        SetText(name, text);
}

// ---- Status locks -------------------------------------------------------------------

QString TQXQuery::RecordStatus() const
{
    return Text(QStringLiteral("STATUS"));
}

// The two lists have opposite senses: m_statusEditEnd names the statuses that lock a record,
// m_statusEdit those that leave it open. The first one wins if both are set, and with neither no
// status locks.
bool TQXQuery::StatusAllowed(const QString& status) const
{
    if (m_statusEditEnd)
        return !m_statusEditEnd->contains(status);
    if (m_statusEdit)
        return m_statusEdit->contains(status);
    return true;
}

// Judges the master's status by the same two lists as StatusAllowed(), but returns the message; an
// empty text means no objection. The status is passed in, so the same rule serves the value on
// screen and the one HoldMasterRow() reads from the database. StatusMsg is this query's own, not
// the master's.
QString TQXQuery::masterStatusRefusal(const QString& s, bool adding) const
{
    const TQXQuery* master = m_master;
    const QString tail = adding ? QStringLiteral("不能增加新的记录") : QStringLiteral("不能修改记录");
    const QString plain = adding ? QStringLiteral("的从档不能增加新记录") : QStringLiteral("的记录不能编辑");
    if (master->m_statusEditEnd) {
        if (master->m_statusEditEnd->contains(s)) {
            if (!StatusMsg.isEmpty())
                return StatusMsg + QStringLiteral("的状态是 “") + s + QStringLiteral(" ” , ") + tail;
            return QStringLiteral("主档纪录状态为：  “") + s + QStringLiteral(" ”  ") + plain;
        }
    } else if (master->m_statusEdit && !master->m_statusEdit->contains(s)) {
        if (!StatusMsg.isEmpty())
            return StatusMsg + QStringLiteral("的状态是 “ ") + s + QStringLiteral(" ” , ") + tail;
        return QStringLiteral("主档纪录状态为： “ ") + s + QStringLiteral(" ”") + plain;
    }
    return {};
}

void TQXQuery::checkInsertLocks()
{
    TQXQuery* master = m_master;
    if (!master)
        return;
    // A new detail record needs a master record to belong to, so a closed or empty master refuses
    // here, whereas checkEditLocks() and checkDeleteLocks() let it pass.
    if (!master->GetActive() || master->IsEmpty())
        refuse(MasterEmptyText);
    if (!master->ActiveStatus)
        return;
    const QString refusal = masterStatusRefusal(master->RecordStatus(), true);
    if (!refusal.isEmpty())
        refuse(refusal);
}

void TQXQuery::checkEditLocks()
{
    // The record's own status is judged first, then the master's; the first objection ends the
    // attempt.
    if (ActiveStatus) {
        const QString s = RecordStatus();
        if (!StatusAllowed(s))
            refuse(QStringLiteral("状态为： “ ") + s + QStringLiteral(" ”  ") + QStringLiteral("的记录不能编辑"));
    }
    TQXQuery* master = m_master;
    if (!master || !master->GetActive() || master->IsEmpty() || !master->ActiveStatus)
        return;
    const QString refusal = masterStatusRefusal(master->RecordStatus(), false);
    if (!refusal.isEmpty())
        refuse(refusal);
}

// Registers a row that must still exist when the next save writes. The list is emptied when
// SaveRecord() ends, even on failure, so it has to be filled anew for each save. For a repeated
// row the first refusal text stays.
void TQXQuery::RequireRowOnce(const QString& table, const QString& keyColumn, const QVariant& key,
                              const QString& refusal)
{
    for (const TRequiredRow& r : m_requiredRows)
        if (r.Table == table && r.KeyColumn == keyColumn && r.Key == key)
            return;
    m_requiredRows.push_back({table, keyColumn, key, refusal});
}

// Called in SaveBySql()'s transaction, ahead of the write. Returns the refusal of the first row
// not found, or an empty text. A null key matches nothing under "= ?", so it counts as a missing
// row.
QString TQXQuery::holdRequiredRows() const
{
    const QString share = TDialect::ForConnection(DatabaseName()).ForShare();
    for (const TRequiredRow& r : m_requiredRows) {
        QSqlQuery q = ExecStatement(DatabaseName(),
                                   QStringLiteral("SELECT ") + r.KeyColumn + QStringLiteral(" FROM ") + r.Table
                                       + QStringLiteral(" WHERE ") + r.KeyColumn + QStringLiteral(" = ?") + share,
                                   {r.Key}, TNumberReading::Exact);
        if (!q.next())
            return r.Refusal;
    }
    return {};
}

// Asks the database about the master again, because the status on screen may be older than a
// change made on another workstation. SaveBySql() calls it inside the write's transaction and
// treats a returned text as a refusal.
QString TQXQuery::HoldMasterRow(bool adding) const
{
    const TQXQuery* master = m_master;
    // A master still being inserted has no stored row to read, so there is nothing to hold.
    if (!master || !master->GetActive() || master->IsEmpty() || master->Inserting() || master->m_rowSet.Current() < 0)
        return {};
    const QString table = master->m_tableName.trimmed();
    const QStringList keys = master->KeyFields();
    if (table.isEmpty() || keys.isEmpty())
        return {};
    // The master query may show a STATUS that is no column of its own table; selecting it from
    // that table would fail.
    const bool withStatus = master->ActiveStatus && tableColumns(DatabaseName(), table).contains(QStringLiteral("STATUS"));
    QStringList parts;
    QVariantList values;
    for (const QString& k : keys) {
        // The key comes from the stored row of the record set, not from the edit buffer, since a
        // key being edited would not find the row.
        const QVariant v = master->m_rowSet.Value(master->m_rowSet.Current(), master->FieldIndex(k));
        if (v.isNull()) {
            parts << k + QStringLiteral(" IS NULL");
        } else {
            parts << k + QStringLiteral(" = ?");
            values << v;
        }
    }
    const QString sql = QStringLiteral("SELECT ") + (withStatus ? QStringLiteral("STATUS") : keys.first())
        + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "))
        + TDialect::ForConnection(DatabaseName()).ForShare();
    QSqlQuery q = ExecStatement(DatabaseName(), sql, values, TNumberReading::Exact);
    if (!q.next())
        // A change of a detail whose master went finds its own row gone.
        return adding ? MasterEmptyText : QString();
    if (!withStatus)
        return {};
    return masterStatusRefusal(VariantToText(q.value(0)).trimmed(), adding);
}

void TQXQuery::checkDeleteLocks()
{
    // SystemChange and PostOnly lift the lock of the record's own status here, but not the
    // master's lock further down.
    if (ActiveStatus && !SystemChange && !PostOnly) {
        const QString s = RecordStatus();
        if (m_statusEditEnd) {
            if (m_statusEditEnd->contains(s))
                refuse(QStringLiteral("状态为：  “ ") + s + QStringLiteral(" ”  ") + QStringLiteral(" 的记录不能删除"));
        } else if (m_statusEdit && !m_statusEdit->contains(s)) {
            refuse(QStringLiteral("状态为： “ ") + s + QStringLiteral(" ”  ") + QStringLiteral(" 的记录不能删除"));
        }
    }
    TQXQuery* master = m_master;
    if (!master || !master->GetActive() || master->IsEmpty() || !master->ActiveStatus)
        return;
    const QString s = master->RecordStatus();
    if (master->StatusAllowed(s))
        return;
    if (!StatusMsg.isEmpty())
        refuse(StatusMsg + QStringLiteral("的状态是 “ ") + s + QStringLiteral(" ” , 该记录不能删除"));
    refuse(QStringLiteral("主档纪录状态为： “ ") + s + QStringLiteral(" ”  ") + QStringLiteral(" 的记录不能删除"));
}

// ---- Checks -----------------------------------------------------------------------------

void TQXQuery::noteGeneratedValues()
{
    // Remembers what the insert rules generated, so that regenerateTaken() can tell such a value
    // from a typed one. Starting from an empty list keeps values of an earlier record from being
    // mistaken for this one's.
    m_generatedValues.clear();
    if (!Inserting())
        return;
    for (const TInsertData& rule : m_insertData) {
        const QString kind = rule.Kind.toUpper();
        const bool generated = kind == QLatin1String("T") || kind == QLatin1String("C") || kind == QLatin1String("Y")
            || kind == QLatin1String("M") || kind == QLatin1String("D");
        if (generated && HasField(rule.FieldName))
            m_generatedValues.insert(rule.FieldName, Text(rule.FieldName));
    }
}

// Turns one check into a statement with bound values. An empty result means that the check does
// not apply, because its key field is missing or a compared field is empty under SkipWhenEmpty. A
// head "SELECT CODE FROM T WHERE " and a text pair CODE holding "A1" give "SELECT CODE FROM T
// WHERE CODE = ?" with the value "A1".
TSqlFragment TQXQuery::BuildCheckStatement(int index, bool* changed)
{
    const TCheckData& check = m_checkData[index];
    bool anyChange = false;
    if (changed)
        *changed = false;
    // Without its key field the check does not apply to this query.
    if (!HasField(check.KeyField))
        return {};
    QStringList conditions;
    QVariantList values;
    for (const TCheckFieldsData& slot : check.Fields) {
        // Fields has a fixed size of 11 slots; those without a field or a column are unused, and
        // gaps between used ones do no harm.
        if (slot.FieldName.isEmpty() || slot.ColumnName.isEmpty())
            continue;
        // Change is judged by the field's own text, even where FixedValue replaces it in the
        // comparison. A new record with at least one used slot counts as changed.
        const QString text = Text(slot.FieldName);
        if (text != slot.OldValue || Inserting())
            anyChange = true;
        if (text.isEmpty() && check.SkipWhenEmpty)
            return {};
        const QString value = slot.FixedValue.isEmpty() ? text : slot.FixedValue;
        const QString kind = slot.Kind.toUpper();
        QVariant bound;
        if (kind == QLatin1String("D")) {
            QDate d;
            // A date that cannot be read raises EConvertError here; runCheck() does not turn it
            // into a failed check, as the statement is built before that call.
            if (!value.trimmed().isEmpty() && !TextToDateValue(value, &d))
                throw EConvertError(QStringLiteral("'") + value + QStringLiteral("' is not a valid date"));
            bound = value.trimmed().isEmpty() ? QVariant() : QVariant(d);
        } else if (kind == QLatin1String("N")) {
            bound = ValueForKind(kind, value);
        } else {
            bound = value;
        }
        // An empty date has to look for IS NULL, because "= ?" with a null matches no row.
        if (bound.isNull()) {
            conditions << slot.ColumnName + QStringLiteral(" IS NULL");
        } else {
            conditions << slot.ColumnName + QStringLiteral(" = ?");
            values << bound;
        }
    }
    if (changed)
        *changed = anyChange;
    TSqlFragment out;
    out.Sql = check.SelectHead + conditions.join(QStringLiteral(" and "));
    // The extra text is appended as it stands, so after compared pairs it must bring its own
    // "and". Its values go last, like its placeholders.
    if (!check.ExtraCondition.isEmpty()) {
        out.Sql += check.ExtraCondition;
        values += check.ExtraValues;
    }
    out.Values = values;
    return out;
}

// The result tells whether the statement ran, and *found whether it gave a row; after false,
// *found is not set. On success the query stands on its first row, from which CheckRecord() fills
// fields.
bool TQXQuery::runCheck(const TSqlFragment& statement, QSqlQuery& query, bool* found)
{
    try {
        query = ExecStatement(DatabaseName(), statement.Sql, statement.Values, TNumberReading::Exact);
    } catch (const EDBEngineError&) {
        return false;
    }
    *found = query.next();
    return true;
}

// Runs the field rules first and the database checks after them, and stops at the first one that
// fails with the focus on its control. It also changes the record: dates are rewritten in full,
// taken numbers are generated again, and fields are filled from the rows that existence checks
// find.
bool TQXQuery::CheckRecord()
{
    // Field checks, in definition order.
    for (const TFieldsData& def : m_fieldsData) {
        if (!HasField(def.FieldName))
            continue;
        const QString text = Text(def.FieldName);
        QString failure;
        // An empty field still passes if its control shows a text.
        if (def.Required && text.isEmpty() && ControlShownText(def.Control).isEmpty()) {
            failure = def.Caption + QStringLiteral("必须有一个值");
        } else if (def.Kind == QLatin1String("N") && !text.trimmed().isEmpty()) {
            bool ok = false;
            QLocale plain = QLocale::c();
            // Without this option "1,234" would be read as 1234. The finite test below turns down
            // "inf" and "nan", which the conversion accepts.
            plain.setNumberOptions(QLocale::RejectGroupSeparator);
            const double value = plain.toDouble(text.trimmed(), &ok);
            if (!ok || !qIsFinite(value))
                failure = def.Caption + QStringLiteral("是错误的数据");
        } else if (def.Kind == QLatin1String("D") && !text.trimmed().isEmpty()) {
            QDate d;
            // Writes the date back in full: with 2024 as the current year, "24-3-5" becomes
            // 2024-03-05, so the checks further down compare a complete date.
            if (TextToDateValue(text, &d))
                setFieldText(def.FieldName, d.toString(QStringLiteral("yyyy-MM-dd")));
            else
                failure = def.Caption + QStringLiteral("是错误的数据");
        }
        if (failure.isEmpty())
            continue;
        ShowWarning(failure);
        if (def.Control)
            FocusControl(def.Control);
        else
            FocusFieldControl(def.FieldName);
        return false;
    }
    if (m_checkData.IsEmpty())
        return true;

    QSqlQuery query;
    for (int i = 0; i < m_checkData.Length(); ++i) {
        TCheckData& check = m_checkData[i];
        if (check.SelectHead.trimmed().isEmpty())
            continue;
        bool changed = false;
        TSqlFragment statement = BuildCheckStatement(i, &changed);
        // An unchanged record would find itself in a duplicate check, so that check is skipped. An
        // existence check runs even then, as the row it refers to may be gone.
        if (statement.IsEmpty() || (check.IsDuplicateCheck && !changed))
            continue;
        bool found = false;
        if (!runCheck(statement, query, &found)) {
            ShowWarning(CheckFailedText);
            return false;
        }
        // A row found is bad for a duplicate check and needed for an existence check.
        bool violation = check.IsDuplicateCheck ? found : !found;
        if (violation && check.IsDuplicateCheck) {
            // Gives 0 when the value was not generated, so the violation stands; 1 when a new
            // value was tried, with found telling whether that one is taken too; -1 when the
            // statement failed.
            const int again = regenerateTaken(i, query, &statement, &found);
            if (again < 0) {
                ShowWarning(CheckFailedText);
                return false;
            }
            if (again > 0)
                violation = found;
        }
        if (violation) {
            if (!acceptViolation(i, statement))
                return false;
            continue;
        }
        // The names in FillFields match the columns of the SELECT by position: "NAME,UNIT" takes
        // columns 0 and 1. An empty name skips its column, and surplus names or columns are
        // ignored.
        if (!check.IsDuplicateCheck && !check.FillFields.isEmpty() && found) {
            const QStringList names = check.FillFields.split(QLatin1Char(','));
            const QSqlRecord record = query.record();
            for (int k = 0; k < names.size() && k < record.count(); ++k) {
                const QString name = names[k].trimmed();
                if (name.isEmpty())
                    continue;
                setFieldText(name, FieldText(query.value(k), QMetaType::Type(record.field(k).metaType().id())));
            }
        }
    }
    query.finish();
    return true;
}

int TQXQuery::regenerateTaken(int index, QSqlQuery& query, TSqlFragment* statement, bool* found)
{
    // A value an insert rule generated is generated once more; a typed value is not.
    const QString& field = m_checkData[index].KeyField;
    // The value has to be the one the rule gave: if the user typed over it, the texts differ and
    // the typed value is reported as a duplicate instead of being replaced.
    if (!Inserting() || !m_generatedValues.contains(field) || m_generatedValues.value(field) != Text(field)
        || !RegenerateField(field))
        return 0;
    // Records the new value as generated; otherwise a second clash, found later by
    // recheckDuplicates(), would be taken for a typed value.
    if (HasField(field) && InEditOrInsert())
        m_generatedValues.insert(field, Text(field));
    bool changed = false;
    *statement = BuildCheckStatement(index, &changed);
    *found = false;
    // The check no longer applies to the new value; *found is false, so the caller sees no
    // violation.
    if (statement->IsEmpty())
        return 1;
    return runCheck(*statement, query, found) ? 1 : -1;
}

// Decides what a violated check means for the save: true when the user lets it stand, false when
// the save must stop. A check without AskInstead cannot be accepted. It may show a window, so
// SaveBySql() calls it after its transaction has ended.
bool TQXQuery::acceptViolation(int index, const TSqlFragment& statement)
{
    const TCheckData& check = m_checkData[index];
    auto focusCheckControl = [&] {
        if (check.FocusControl)
            FocusControl(check.FocusControl);
        else
            FocusFieldControl(check.KeyField);
    };
    if (!check.AskInstead) {
        if (!check.Message.isEmpty()) {
            if (CollectCheckMessages) {
                // The same message from several checks is collected once.
                if (!CheckMessages.contains(check.Message)) {
                    if (!CheckMessages.isEmpty())
                        CheckMessages += QStringLiteral("\n\r");
                    CheckMessages += check.Message;
                }
            } else {
                ShowWarning(check.Message);
            }
        }
        focusCheckControl();
        return false;
    }
    const QString signature = signatureOf(statement);
    // The answer is tied to the statement and its values. If the save fails later and is tried
    // again with the same values, the question is not repeated; other values ask anew.
    if (signature != LastAskedCheck) {
        if (!AskYesNo(check.Message)) {
            // A no forgets the earlier answer as well, so the next attempt asks again.
            LastAskedCheck.clear();
            focusCheckControl();
            return false;
        }
        LastAskedCheck = signature;
    }
    // recheckDuplicates() looks here; without the entry SaveBySql() would meet the same duplicate
    // on each pass.
    m_acceptedChecks.insert(signature);
    return true;
}

// Returns -1 when nothing stands in the way, CheckStatementFailed when a statement failed, or the
// index of the violated check with its statement in *violated. It shows no message of its own,
// because it runs while SaveBySql() holds the table. A taken generated number is replaced in the
// buffer here, in time for makeChange() to pick it up.
int TQXQuery::recheckDuplicates(TSqlFragment* violated)
{
    QSqlQuery query;
    auto failed = [] { return CheckStatementFailed; };
    for (int i = 0; i < m_checkData.Length(); ++i) {
        const TCheckData& check = m_checkData[i];
        if (!check.IsDuplicateCheck || check.SelectHead.trimmed().isEmpty())
            continue;
        bool changed = false;
        TSqlFragment statement = BuildCheckStatement(i, &changed);
        if (statement.IsEmpty() || !changed)
            continue;
        bool found = false;
        if (!runCheck(statement, query, &found))
            return failed();
        if (found && regenerateTaken(i, query, &statement, &found) < 0)
            return failed();
        // A question the user has answered yes to stands.
        if (found && !(check.AskInstead && m_acceptedChecks.contains(signatureOf(statement)))) {
            *violated = statement;
            return i;
        }
    }
    return -1;
}

// ---- Keys ----------------------------------------------------------------------------------

QStringList TQXQuery::KeyFields() const
{
    // The program's schema names the key if it knows the table; otherwise the primary index in the
    // database does.
    const QString table = m_tableName.trimmed();
    if (table.isEmpty())
        return {};
    QStringList keys;
    if (const TSchemaTable* schema = FindSchemaTable(table)) {
        for (const QString& k : schema->primaryKey)
            keys << k.toUpper();
    } else {
        const QSqlIndex index = tablePrimaryIndex(DatabaseName(), table);
        for (int i = 0; i < index.count(); ++i)
            keys << index.fieldName(i).toUpper();
    }
    // All or nothing: part of a compound key could match several rows. The empty list makes
    // SaveRecord() and DeleteRecord() refuse.
    for (const QString& k : keys)
        if (!HasField(k))
            return {};
    return keys;
}

TSqlFragment TQXQuery::BuildKeyCondition() const
{
    const QStringList keys = KeyFields();
    if (keys.isEmpty() || !GetActive() || IsEmpty())
        return {};
    TSqlFragment out;
    QStringList parts;
    for (const QString& k : keys) {
        const int field = FieldIndex(k);
        // A new record has its key just in the buffer. For an existing one the stored row counts,
        // since the buffer may already hold an edited key.
        const QVariant v = Inserting() ? Value(field) : m_rowSet.Value(m_rowSet.Current(), field);
        if (v.isNull()) {
            parts << k + QStringLiteral(" IS NULL");
        } else {
            parts << k + QStringLiteral(" = ?");
            out.Values << v;
        }
    }
    out.Sql = parts.join(QStringLiteral(" AND "));
    return out;
}

// ---- The write path -------------------------------------------------------------------------

TQXQuery::TPendingChange TQXQuery::makeChange(TUpdateKind kind) const
{
    // Before is the row as stored in the record set, After the edit buffer; an insert has no
    // Before and a delete no After. It must be taken ahead of Post() or Delete(), while both are
    // still at hand. Table, fields and row position are kept too, so that a held-back change can
    // be written or undone later.
    TPendingChange change;
    change.Kind = kind;
    change.Table = m_tableName.trimmed();
    change.Fields = FieldNames();
    change.Keys = KeyFields();
    if (kind != ukInsert)
        change.Before = m_rowSet.Row(m_rowSet.Current());
    if (kind != ukDelete)
        change.After = m_buffer;
    change.Row = m_rowSet.Current();
    return change;
}

// Writes one change, either at once from SaveBySql() and DeleteBySql() or later from
// ApplyUpdates(). The caller owns the transaction and must commit. A row that is there but no
// longer holds its starting values raises ERecordChanged; an update whose row is gone returns
// RowMissing, and an insert that cannot be read back returns NotFoundAgain.
TQXQuery::TWriteResult TQXQuery::writeChange(const TPendingChange& change, QVariantList* reread, bool* detailsFailed)
{
    const QString& table = change.Table;
    const TDialect dialect = TDialect::ForConnection(DatabaseName());
    // A column found by the value held. The record set holds a number as typed
    // after an edit, and PostgreSQL stored it rounded to the column's decimals:
    // the held value goes through the same rounding (and an empty text in a
    // number or date column was stored as null). Columns the schema does not
    // know are compared as they are.
    auto matches = [&](const QString& name, const QVariant& held, QVariantList& values) {
        return HeldValueCondition(name, FindSchemaColumn(table, name), columnValue(table, name, held), dialect, values);
    };
    // Appends the key's values to the list in the order of its placeholders, so it has to be
    // called at the point where its text comes in the statement.
    auto keyCondition = [&](const QVariantList& row, QVariantList& values) {
        QStringList parts;
        for (const QString& k : change.Keys)
            parts << matches(k, row.value(int(change.Fields.indexOf(k))), values);
        return parts.join(QStringLiteral(" AND "));
    };
    auto rowExists = [&](const QVariantList& row) {
        QVariantList values;
        const QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + keyCondition(row, values);
        QSqlQuery q = ExecStatement(DatabaseName(), sql, values, TNumberReading::Exact);
        return q.next();
    };
    auto typeOf = [&](int i) {
        const int index = FieldIndex(change.Fields.value(i));
        return index >= 0 ? FieldInfo(index).Type : QMetaType::QString;
    };

    if (change.Kind == ukDelete) {
        // The detail rows go first, while the master they belong to still exists. A failure here
        // is flagged, so that DeleteBySql() can name the details in its message.
        if (!change.DetailTable.isEmpty()) {
            const QString sql = QStringLiteral("DELETE FROM ") + change.DetailTable + QStringLiteral(" WHERE ")
                + change.DetailKey + QStringLiteral(" = ?");
            try {
                ExecStatement(DatabaseName(), sql, {change.DetailKeyValue}, TNumberReading::Exact);
            } catch (const EDBEngineError&) {
                if (detailsFailed)
                    *detailsFailed = true;
                throw;
            }
        }
        // Like an update, the delete finds its row by the starting values as
        // well: a row another workstation changed meanwhile is not deleted.
        QVariantList values;
        QStringList same{keyCondition(change.Before, values)};
        const QStringList columns = tableColumns(DatabaseName(), table);
        for (int i = 0; i < change.Fields.size(); ++i) {
            const QString& name = change.Fields[i];
            // Fields that are not columns of this table, such as joined ones, cannot be compared,
            // and the keys are in the condition already.
            if (!columns.contains(name) || change.Keys.contains(name))
                continue;
            same << matches(name, change.Before.value(i), values);
        }
        const QString sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + same.join(QStringLiteral(" AND "));
        QSqlQuery q = ExecStatement(DatabaseName(), sql, values, TNumberReading::Exact);
        if (q.numRowsAffected() == 0)
            throw ERecordChanged(sql);
        return TWriteResult::Written;
    }

    const QStringList columns = tableColumns(DatabaseName(), table);
    if (change.Kind == ukInsert) {
        QStringList names, marks;
        QVariantList values;
        // Null values are left out of the statement, so a default of the column can take effect.
        for (int i = 0; i < change.Fields.size(); ++i) {
            const QVariant v = columnValue(table, change.Fields[i], change.After.value(i));
            if (!columns.contains(change.Fields[i]) || !v.isValid() || v.isNull())
                continue;
            names << change.Fields[i];
            marks << QStringLiteral("?");
            values << v;
        }
        const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(QStringLiteral(", "))
            + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
        ExecStatement(DatabaseName(), sql, values, TNumberReading::Exact);
        // Reads the new row back by its key: defaults, triggers and rounding may have stored
        // something other than what was sent.
        QVariantList keyValues;
        const QString again = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + keyCondition(change.After, keyValues);
        QSqlQuery q = ExecStatement(DatabaseName(), again, keyValues, TNumberReading::Exact);
        if (!q.next())
            return TWriteResult::NotFoundAgain;
        // Starts from the values sent, so fields that the table does not have keep theirs.
        if (reread) {
            *reread = change.After;
            const QSqlRecord record = q.record();
            for (int c = 0; c < record.count(); ++c) {
                const int i = int(change.Fields.indexOf(record.fieldName(c).toUpper()));
                if (i >= 0)
                    (*reread)[i] = q.value(c);
            }
        }
        return TWriteResult::Written;
    }

    // An update sets only what changed, and finds its row by the key and by the
    // starting values of those columns: a change made meanwhile by another
    // workstation to any of them makes it match nothing.
    QStringList sets, same;
    QVariantList setValues, sameValues;
    for (int i = 0; i < change.Fields.size(); ++i) {
        const QString& name = change.Fields[i];
        if (!columns.contains(name))
            continue;
        const QMetaType::Type type = typeOf(i);
        const QVariant& before = change.Before.value(i);
        const QVariant& after = change.After.value(i);
        if (sameValue(before, after, type))
            continue;
        sets << name + QStringLiteral(" = ?");
        setValues << columnValue(table, name, after.isValid() ? after : QVariant());
        // Pictures and files too: another workstation's new picture is not overwritten unseen.
        same << matches(name, before, sameValues);
    }
    // A record whose status decides whether it may be edited is written only
    // while its stored status is still the one it was edited under: a
    // verification saved meanwhile on another workstation makes it match nothing.
    if (ActiveStatus && !sets.isEmpty()) {
        const QString status = StatusFieldName.isEmpty() ? QStringLiteral("STATUS") : StatusFieldName.toUpper();
        const int i = int(change.Fields.indexOf(status));
        if (i >= 0 && columns.contains(status) && sameValue(change.Before.value(i), change.After.value(i), typeOf(i)))
            same << matches(status, change.Before.value(i), sameValues);
    }
    // An UPDATE without a SET list is not valid SQL, so an unchanged record is merely looked up.
    if (sets.isEmpty())
        return rowExists(change.Before) ? TWriteResult::Written : TWriteResult::RowMissing;
    // The values must follow the text: SET, then key, then starting values. In essence, QTY
    // changed from 5 to 7 in the row with ID 3 gives SET QTY = ? WHERE ID = ? AND QTY = ? with 7,
    // 3, 5.
    QVariantList values = setValues;
    QString where = keyCondition(change.Before, values);
    if (!same.isEmpty())
        where += QStringLiteral(" AND ") + same.join(QStringLiteral(" AND "));
    values += sameValues;
    const QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
        + QStringLiteral(" WHERE ") + where;
    QSqlQuery q = ExecStatement(DatabaseName(), sql, values, TNumberReading::Exact);
    if (q.numRowsAffected() > 0)
        return TWriteResult::Written;
    // No row matched, which has two causes: the key is gone, or the row is there with other
    // values. The second is a conflict with another change and is raised as an error.
    if (!rowExists(change.Before))
        return TWriteResult::RowMissing;
    throw ERecordChanged(sql);
}

// Checks the buffer's texts ahead of the write and stops at the first bad one. It must run after
// RunBeforePost(), whose handlers may still change values.
bool TQXQuery::fieldWidthsFit()
{
    const QString table = m_tableName.trimmed();
    const bool schemaTable = !table.isEmpty() && FindSchemaTable(table);
    for (int i = 0; i < FieldCount(); ++i) {
        const TQXFieldInfo& info = FieldInfo(i);
        const QVariant& v = m_buffer.value(i);
        if (v.isNull() || !isTextValueType(QMetaType::Type(v.typeId())))
            continue;
        // A NUL ends a text on one database and is an error on the other: it is no text to store.
        if (v.toString().contains(QChar(0))) {
            QString caption = info.DisplayLabel;
            for (const TFieldsData& def : m_fieldsData)
                if (def.FieldName.compare(info.Name, Qt::CaseInsensitive) == 0 && !def.Caption.isEmpty())
                    caption = def.Caption;
            ShowWarning(caption + QStringLiteral("是错误的数据"));
            if (!SystemChange)
                FocusFieldControl(info.Name);
            return false;
        }
        if (!schemaTable)
            continue;
        // Widths count bytes in GBK, where a Chinese character takes two: two such characters fit
        // a width of 4 but not of 3. A width of 0 or less means no check.
        const int width = SchemaColumnWidth(table, info.Name);
        if (width <= 0 || GbkByteLength(v.toString()) <= width)
            continue;
        ShowWarning(QStringLiteral("数据太大,不能保存数据"));
        if (!SystemChange)
            FocusFieldControl(info.Name);
        return false;
    }
    return true;
}

// Writes the record in one transaction and repeats the pass after a retried error or an accepted
// duplicate. True means written and committed. False means the row was missing or could not be
// read back, which has been reported already. The other refusals leave by an exception.
bool TQXQuery::SaveBySql(const TSqlFragment& condition, bool editing)
{
    if (condition.IsEmpty() || !InEditOrInsert())
        return false;
    RunBeforePost();
    if (!fieldWidthsFit())
        Abort();
    // The duplicate checks run once more with the table's writers held off, so
    // that a number another workstation took since the checks is seen here and
    // generated again (or refused) before the write.
    const bool recheck = !SystemChange && !m_checkData.IsEmpty();
    for (int attempt = 0;; ++attempt) {
        TWriteResult result = TWriteResult::Written;
        QString masterRefusal;
        QVariantList reread;
        int violated = -1;
        TSqlFragment violation;
        try {
            TWriteScope scope(DatabaseName());
            // The lock comes before the checks: a number found free before the lock could be taken
            // by another workstation before the write.
            scope.LockTable(m_tableName.trimmed());
            masterRefusal = HoldMasterRow(!editing);
            if (masterRefusal.isEmpty())
                masterRefusal = holdRequiredRows();
            if (masterRefusal.isEmpty() && recheck)
                violated = recheckDuplicates(&violation);
            // A refusal or a violation skips the write, and the scope rolls back as the block
            // ends.
            if (masterRefusal.isEmpty() && violated == -1) {
                result = writeChange(makeChange(editing ? ukModify : ukInsert), &reread, nullptr);
                if (result == TWriteResult::Written)
                    scope.Commit();
            }
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& error) {
            // The scope has been unwound by now, so the handler runs after the rollback. A retry
            // is granted in the first pass alone, or an error that persists could loop without
            // end.
            TUpdateAction action = uaFail;
            HandleUpdateError(error, editing ? ukModify : ukInsert, action);
            if (action == uaRetry && attempt == 0)
                continue;
            if (action == uaAbort || action == uaSkip)
                Abort();
            throw;
        }
        // The scope has ended: no message is shown while the table is held.
        if (!masterRefusal.isEmpty())
            refuse(masterRefusal);
        if (violated == CheckStatementFailed)
            refuse(CheckFailedText);
        if (violated >= 0) {
            // An accepted violation is remembered by its statement, so the next pass, with the
            // lock taken afresh, lets it through and writes.
            if (!acceptViolation(violated, violation))
                Abort();
            continue; // the user let the duplicate stand
        }
        if (result == TWriteResult::RowMissing) {
            if (SystemChange)
                CancelRecord();
            ShowWarning(RecordGoneText);
            return false;
        }
        if (result == TWriteResult::NotFoundAgain) {
            ShowWarning(QStringLiteral("数据保存过程发生错误,可能数据库索引已损坏，请先修复损坏的数据库索引"));
            return false;
        }
        // The buffer takes the stored values, so that the Post() in SaveRecord() puts into the
        // record set what the database holds.
        if (!editing && !reread.isEmpty())
            m_buffer = reread;
        return true;
    }
}

// Saves the record in edit: checks, then the write, then Post() into the record set. With PostOnly
// the change is queued for ApplyUpdates() instead and the database is not touched. LastSaveOk
// turns true once the write or the queueing has succeeded, so callers can tell a save that
// returned early from a finished one.
void TQXQuery::SaveRecord()
{
    // The one-shot switches end with the save, also when it fails: a batch that
    // stopped half way must not hand them on to the user's next edit.
    const TClearSwitches clearSwitches(this);
    struct TClearRequired {
        std::vector<TRequiredRow>& rows;
        ~TClearRequired() { rows.clear(); }
    } clearRequired{m_requiredRows};
    if (!InEditOrInsert())
        Abort();
    LastSaveOk = false;
    ClearBeforePostMark();
    m_acceptedChecks.clear();
    if (SystemChange)
        SetDataSourceActiveColor(false);
    // A change made by the program itself skips the checks and their questions; the locks and
    // comparisons of the write still apply.
    if (!SystemChange && !CheckRecord())
        Abort();
    // Read ahead of Post(), which ends the insert state.
    const bool inserting = Inserting();
    const TSqlFragment condition = BuildKeyCondition();
    if (PostOnly) {
        RunBeforePost();
        if (!fieldWidthsFit())
            Abort();
        // Queued before Post(), while the record set still holds the old row that an update
        // compares against and CancelUpdates() restores.
        m_pending.push_back(makeChange(inserting ? ukInsert : ukModify));
        Post();
        LastSaveOk = true;
    } else {
        if (m_tableName.trimmed().isEmpty() || condition.IsEmpty())
            refuse(NoTableOrKeyText);
        // The record stays as SaveBySql() left it, without Post(), and LastSaveOk remains false.
        if (!SaveBySql(condition, !inserting))
            return;
        LastSaveOk = true;
        Post();
    }
    m_generatedValues.clear();
    SetGridsEnabled();
    SetDataSourceActiveColor(true);
    // A yes holds for this one save; the next record with the same values asks again.
    LastAskedCheck.clear();
    RecalcGridSums();
}

// ---- Deleting -------------------------------------------------------------------------------

bool TQXQuery::DeleteBySql(const TSqlFragment& condition)
{
    // Deletes the stored row, and its detail rows if a detail table is named, in one transaction:
    // either both go or neither does. The condition is tested just for being empty, since
    // writeChange() builds its own from the starting values.
    if (condition.IsEmpty())
        return false;
    TPendingChange change = makeChange(ukDelete);
    if (!DetailTable.isEmpty()) {
        change.DetailTable = DetailTable;
        // One name serves both sides: KeyValue is the column in the detail table and the field
        // here that supplies its value.
        change.DetailKey = KeyValue;
        change.DetailKeyValue = Value(KeyValue);
        change.DetailName = DetailDError;
    }
    bool detailsFailed = false;
    try {
        TWriteScope scope(DatabaseName());
        writeChange(change, nullptr, &detailsFailed);
        scope.Commit();
    } catch (const ERecordChanged&) {
        // A row changed meanwhile reaches the caller as it is, while a database error becomes a
        // warning and an abort.
        throw;
    } catch (const EDBEngineError&) {
        refuse(detailsFailed ? DetailDError + QStringLiteral("删除过程发生错误") : QStringLiteral("数据删除过程发生错误"));
    }
    m_beforePostDone = true;
    return true;
}

void TQXQuery::endDeleteRecord()
{
    SetGridsEnabled();
    SetDataSourceActiveColor(true);
    LastSaveOk = true;
    RecalcGridSums();
}

// Runs through locks, question, BeforeDelete and the database, and takes the row out of the record
// set at the end. Each refusal leaves by an exception, so a row that could not be deleted stays
// visible.
void TQXQuery::DeleteRecord()
{
    const TClearSwitches clearSwitches(this, true);
    LastSaveOk = false;
    ClearBeforePostMark();
    // An unsaved insert or edit is dropped first; the delete is of the stored row.
    if (InEditOrInsert()) {
        Cancel();
        SetGridsEnabled();
    }
    if (!GetActive() || IsEmpty())
        Abort();
    checkDeleteLocks();
    if (!SkipDeleteConfirm && !AskYesNo(QStringLiteral("请确认是否删除")))
        Abort();
    SkipDeleteConfirm = false;
    if (BeforeDelete)
        BeforeDelete(this);
    // Taken after BeforeDelete, whose handler may have touched the record, and before makeChange()
    // reads the stored row.
    TakeStartingValues();
    const TSqlFragment condition = BuildKeyCondition();
    if (m_tableName.trimmed().isEmpty() || condition.IsEmpty())
        refuse(NoTableOrKeyText);
    if (!DetailTable.isEmpty()) {
        // The detail query is closed first, as the rows it shows are about to be deleted.
        if (m_detail)
            m_detail->CloseQuery();
        if (KeyValue.isEmpty())
            refuse(QStringLiteral("没有KeyValue 属性"));
    }
    if (PostOnly) {
        TPendingChange change = makeChange(ukDelete);
        if (!DetailTable.isEmpty()) {
            change.DetailTable = DetailTable;
            change.DetailKey = KeyValue;
            change.DetailKeyValue = Value(KeyValue);
            change.DetailName = DetailDError;
        }
        m_pending.push_back(change);
        Delete();
    } else {
        DeleteBySql(condition);
        // Reached just after the commit in DeleteBySql(), as its failures raise.
        Delete();
    }
    endDeleteRecord();
}

// ---- Held-back changes -------------------------------------------------------------------------

void TQXQuery::ApplyUpdates()
{
    // Writes the queued changes in the order they were made, in one transaction. An insert
    // followed by an edit of the same row depends on that order.
    if (m_pending.empty())
        return;
    try {
        TWriteScope scope(DatabaseName());
        for (const TPendingChange& change : m_pending) {
            const TWriteResult result = writeChange(change, nullptr, nullptr);
            // writeChange() reports these two outcomes without raising; they are raised here,
            // because one lost change must undo the whole batch.
            if (result == TWriteResult::RowMissing)
                throw ERecordChanged();
            if (result == TWriteResult::NotFoundAgain)
                throw EDatabaseError(QStringLiteral("数据保存过程发生错误,可能数据库索引已损坏，请先修复损坏的数据库索引"));
        }
        scope.Commit();
    } catch (...) {
        // The database has been rolled back by now, so the record set is taken back as well and
        // the two agree again. The error then goes on to the caller.
        CancelUpdates();
        throw;
    }
    m_pending.clear();
}

// Undoes the queued changes in the record set alone; the database has seen none of them. Each kind
// is reversed: a deleted row is put back, an edited one gets its old values, an inserted one is
// removed.
void TQXQuery::CancelUpdates()
{
    if (m_pending.empty())
        return;
    if (InEditOrInsert())
        Cancel();
    std::vector<TPendingChange> pending;
    // Emptied at once, so the queue is clear even if the query turns out to be closed.
    pending.swap(m_pending);
    if (!GetActive())
        return;
    const QStringList fields = FieldNames();
    const int keep = m_rowSet.Current();
    // Rows are found by their contents, since positions shift while changes are undone. The search
    // runs from the end, and a change whose row is not found is passed over.
    auto findRow = [&](const QVariantList& values) {
        for (int r = RecordCount() - 1; r >= 0; --r)
            if (m_rowSet.Row(r) == values)
                return r;
        return -1;
    };
    // Newest first: after an insert of A and an edit from A to B, the edit turns B back into A,
    // and only then does the insert find its A to remove.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        // A change recorded under another field list has its values at other positions and cannot
        // be put back.
        if (it->Fields != fields)
            continue;
        if (it->Kind == ukDelete) {
            // The old position may lie past the end by now: position 7 in a set of 4 rows becomes
            // 4, which appends the row.
            const int row = qBound(0, it->Row, RecordCount());
            // Attached views need the begin and end calls around the change, or their indexes go
            // stale.
            beginInsertRows(QModelIndex(), row, row);
            m_rowSet.InsertRow(row, it->Before);
            endInsertRows();
        } else if (it->Kind == ukModify) {
            const int row = findRow(it->After);
            if (row >= 0) {
                m_rowSet.SetRow(row, it->Before);
                emit dataChanged(index(row, 0), index(row, qMax(0, FieldCount() - 1)));
            }
        } else {
            const int row = findRow(it->After);
            if (row >= 0) {
                beginRemoveRows(QModelIndex(), row, row);
                m_rowSet.EraseRow(row);
                endRemoveRows();
            }
        }
    }
    m_rowSet.SetCurrent(-1);
    // Back to the former position as far as it exists: position 5 with 3 rows left becomes 2, and
    // an empty set gives -1.
    moveTo(qMin(qMax(keep, 0), RecordCount() - 1));
}

// Held-back changes go with a cancel in two cases: SqlType is not urStandard and ApplyBySql is
// off, or PostOnly and ApplyBySql are both on. Otherwise the queue is kept.
void TQXQuery::cancelUpdatesOnCancel()
{
    if ((SqlType != urStandard && !ApplyBySql) || (PostOnly && ApplyBySql))
        CancelUpdates();
}

// ---- Verification ------------------------------------------------------------------------------

void TQXQuery::VerifyRecord(const QString& status)
{
    if (!GetActive() || IsEmpty())
        return;
    // Set before the edit begins, so that the save skips CheckRecord() and the second duplicate
    // check. The status, the verifier and the date are written together by one SaveRecord().
    SystemChange = true;
    DisableControls();
    try {
        EditRecord();
        setFieldText(StatusFieldName.isEmpty() ? QStringLiteral("STATUS") : StatusFieldName, status);
        setFieldText(VerifierFieldName.isEmpty() ? QStringLiteral("VERIFY_NAME") : VerifierFieldName, UserNameValue);
        setFieldText(VerifyDateFieldName.isEmpty() ? QStringLiteral("VERIFY_DATE") : VerifyDateFieldName, WorkDateValue);
        SaveRecord();
        SystemChange = false;
    } catch (...) {
        // A refused verification must not leave the next save without its checks.
        SystemChange = false;
        // Drops the half-made edit, so that the new status does not stay on screen as if it were
        // stored. The error is passed on after the controls work again.
        if (InEditOrInsert())
            CancelRecord();
        EnableControls();
        throw;
    }
    // SaveRecord() can return without an exception and without saving; an edit still open then is
    // dropped here.
    if (InEditOrInsert())
        CancelRecord();
    EnableControls();
}
