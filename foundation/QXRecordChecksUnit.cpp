// TQXRecordRules: the status locks, the insert rules and the checks before a save.
#include "DialectUnit.h"
#include "OtherFunUnit.h"
#include "QXControlBindingUnit.h"
#include "QXFun.h"
#include "QXRecordRulesUnit.h"
#include "QxComponentFunUnit.h"
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// CheckInsertLocks and HoldMasterRow share this text, so a missing master reads the same before
// the record opens and inside the write.
const QString& MasterEmptyText = TQXQuery::MasterMissingText;

// A date-time column does not count here; SetFieldText passes its text on to SetText unchanged.
bool isDateType(QMetaType::Type type)
{
    return type == QMetaType::QDate;
}

// Zero padding to exactly n digits, also past the nine that PadWithZeros covers.
QString padDigits(const QString& digits, int n)
{
    return n <= 9 ? PadWithZeros(digits, n) : digits.rightJustified(n, QLatin1Char('0'), true);
}

// One text for comparing two check statements.
QString signatureOf(const TSqlFragment& f)
{
    // The 0x1f separator keeps neighbouring values apart, so "1","23" and "12","3" give different
    // signatures. The null mark keeps a null distinct from an empty text.
    QString out = f.Sql;
    for (const QVariant& v : f.Values)
        out += QChar(0x1f) + (v.isNull() ? QStringLiteral("<null>") : VariantToText(v));
    return out;
}

} // namespace

// Callers rely on Abort not returning: CheckInsertLocks goes straight on to the next test, and
// CheckDeleteLocks would show a second box.
void TQXRecordRules::Refuse(const QString& text)
{
    ShowWarning(text);
    Abort();
}

// ---- Status locks -------------------------------------------------------------------

void TQXRecordRules::CheckInsertLocks()
{
    TQXQuery* master = m_query.m_master;
    if (!master)
        return;
    // A detail needs a master row even when the master has no status locking, so this test comes
    // before the ActiveStatus one.
    if (!master->GetActive() || master->IsEmpty())
        Refuse(MasterEmptyText);
    if (!master->ActiveStatus)
        return;
    // The status comes from the record set as it was read. HoldMasterRow asks the same question of
    // the stored row once the write has begun.
    const QString refusal = masterStatusRefusal(master->RecordStatus(), true);
    if (!refusal.isEmpty())
        Refuse(refusal);
}

void TQXRecordRules::CheckEditLocks()
{
    // The record's own status is judged before the master's, so when both forbid editing the user
    // sees the message about the record itself.
    if (m_query.ActiveStatus) {
        const QString s = m_query.RecordStatus();
        if (!m_query.StatusAllowed(s))
            Refuse(QStringLiteral("状态为： “ ") + s + QStringLiteral(" ”  ") + QStringLiteral("的记录不能编辑"));
    }
    TQXQuery* master = m_query.m_master;
    // Unlike adding, editing goes on when the master is closed or empty; there is no status to
    // judge it by.
    if (!master || !master->GetActive() || master->IsEmpty() || !master->ActiveStatus)
        return;
    const QString refusal = masterStatusRefusal(master->RecordStatus(), false);
    if (!refusal.isEmpty())
        Refuse(refusal);
}

void TQXRecordRules::RequireRowOnce(const QString& table, const QString& keyColumn, const QVariant& key,
                              const QString& refusal)
{
    // The same row asked for twice is held once, and the refusal text of the first request stays
    // in force.
    for (const TRequiredRow& r : m_requiredRows)
        if (r.Table == table && r.KeyColumn == keyColumn && r.Key == key)
            return;
    m_requiredRows.push_back({table, keyColumn, key, refusal});
}

// Returns the refusal of the first required row that is gone, in the order of the requests, or an
// empty text when all are there. It has to run inside the write's transaction, because a share
// lock lasts no longer than the transaction that took it.
QString TQXRecordRules::HoldRequiredRows() const
{
    const QString share = TDialect::ForConnection(m_query.DatabaseName()).ForShare();
    for (const TRequiredRow& r : m_requiredRows) {
        QSqlQuery q = ExecStatement(m_query.DatabaseName(),
                                   QStringLiteral("SELECT ") + r.KeyColumn + QStringLiteral(" FROM ") + r.Table
                                       + QStringLiteral(" WHERE ") + r.KeyColumn + QStringLiteral(" = ?") + share,
                                   {r.Key}, TNumberReading::Exact);
        if (!q.next())
            return r.Refusal;
    }
    return {};
}

QString TQXRecordRules::HoldMasterRow(bool adding) const
{
    const TQXQuery* master = m_query.m_master;
    // A master still being inserted has no stored row to hold, so it is passed over like a missing
    // one.
    if (!master || !master->GetActive() || master->IsEmpty() || master->Inserting() || master->m_rowSet.Current() < 0)
        return {};
    const QString table = master->m_tableName.trimmed();
    const QStringList keys = master->KeyFields();
    if (table.isEmpty() || keys.isEmpty())
        return {};
    // STATUS is asked for only when the master locks by status and its table has that column.
    // Otherwise a key column is selected and the query proves no more than that the row exists.
    const bool withStatus = master->ActiveStatus && TableColumns(m_query.DatabaseName(), table).contains(QStringLiteral("STATUS"));
    QStringList parts;
    QVariantList values;
    for (const QString& k : keys) {
        // The key is taken from the row set and not from the master's edit buffer, so a master
        // whose key is being changed is still looked up under the key it was read with.
        const QVariant v = master->m_rowSet.Value(master->m_rowSet.Current(), master->FieldIndex(k));
        if (v.isNull()) {
            // "= NULL" matches no row in SQL, so a null key column needs its own form and binds no
            // value.
            parts << k + QStringLiteral(" IS NULL");
        } else {
            parts << k + QStringLiteral(" = ?");
            values << v;
        }
    }
    const QString sql = QStringLiteral("SELECT ") + (withStatus ? QStringLiteral("STATUS") : keys.first())
        + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "))
        + TDialect::ForConnection(m_query.DatabaseName()).ForShare();
    QSqlQuery q = ExecStatement(m_query.DatabaseName(), sql, values, TNumberReading::Exact);
    if (!q.next())
        // A change of a detail whose master went finds its own row gone.
        return adding ? MasterEmptyText : QString();
    if (!withStatus)
        return {};
    // This status has just been read from the database, so a change made elsewhere since the
    // master was listed counts here although CheckInsertLocks or CheckEditLocks let the record
    // through.
    return masterStatusRefusal(VariantToText(q.value(0)).trimmed(), adding);
}

// Gives the message that forbids the change under master status s, or an empty text. The master
// must not be null. Its end list, once it exists, decides alone and names the forbidden statuses;
// without it the edit list names the permitted ones. With an end list holding "A", status "B"
// passes even when the edit list lacks "B". With neither list nothing is refused.
QString TQXRecordRules::masterStatusRefusal(const QString& s, bool adding) const
{
    const TQXQuery* master = m_query.m_master;
    const QString tail = adding ? QStringLiteral("不能增加新的记录") : QStringLiteral("不能修改记录");
    const QString plain = adding ? QStringLiteral("的从档不能增加新记录") : QStringLiteral("的记录不能编辑");
    if (master->m_statusEditEnd) {
        if (master->m_statusEditEnd->contains(s)) {
            // StatusMsg belongs to the detail query and replaces the general wording about the
            // master record.
            if (!m_query.StatusMsg.isEmpty())
                return m_query.StatusMsg + QStringLiteral("的状态是 “") + s + QStringLiteral(" ” , ") + tail;
            return QStringLiteral("主档纪录状态为：  “") + s + QStringLiteral(" ”  ") + plain;
        }
    } else if (master->m_statusEdit && !master->m_statusEdit->contains(s)) {
        if (!m_query.StatusMsg.isEmpty())
            return m_query.StatusMsg + QStringLiteral("的状态是 “ ") + s + QStringLiteral(" ” , ") + tail;
        return QStringLiteral("主档纪录状态为： “ ") + s + QStringLiteral(" ”") + plain;
    }
    return {};
}

void TQXRecordRules::CheckDeleteLocks()
{
    // The program's own changes and held-back deletions skip the record's own status lock, but the
    // master's lock further down still applies to them.
    if (m_query.ActiveStatus && !m_query.SystemChange && !m_query.PostOnly) {
        const QString s = m_query.RecordStatus();
        // The same precedence as in masterStatusRefusal: an existing end list is decisive and the
        // edit list is then not consulted.
        if (m_query.m_statusEditEnd) {
            if (m_query.m_statusEditEnd->contains(s))
                Refuse(QStringLiteral("状态为：  “ ") + s + QStringLiteral(" ”  ") + QStringLiteral(" 的记录不能删除"));
        } else if (m_query.m_statusEdit && !m_query.m_statusEdit->contains(s)) {
            Refuse(QStringLiteral("状态为： “ ") + s + QStringLiteral(" ”  ") + QStringLiteral(" 的记录不能删除"));
        }
    }
    TQXQuery* master = m_query.m_master;
    if (!master || !master->GetActive() || master->IsEmpty() || !master->ActiveStatus)
        return;
    const QString s = master->RecordStatus();
    if (master->StatusAllowed(s))
        return;
    if (!m_query.StatusMsg.isEmpty())
        Refuse(m_query.StatusMsg + QStringLiteral("的状态是 “ ") + s + QStringLiteral(" ” , 该记录不能删除"));
    Refuse(QStringLiteral("主档纪录状态为： “ ") + s + QStringLiteral(" ”  ") + QStringLiteral(" 的记录不能删除"));
}

// Remembers the texts the insert rules have just produced, so that regenerateTaken can later tell
// a generated value from one the user typed over it. It must run after the rules and before the
// user can type. Outside an insert the map is left empty, and nothing is then regenerated.
void TQXRecordRules::NoteGeneratedValues()
{
    m_generatedValues.clear();
    if (!m_query.Inserting())
        return;
    for (const TInsertData& rule : m_query.m_insertData) {
        const QString kind = rule.Kind.toUpper();
        // Kinds "A", "L" and "B" are left out because their values are fixed or copied;
        // ApplyInsertRule refuses to produce them again.
        const bool generated = kind == QLatin1String("T") || kind == QLatin1String("C") || kind == QLatin1String("Y")
            || kind == QLatin1String("M") || kind == QLatin1String("D");
        if (generated && m_query.HasField(rule.FieldName))
            m_generatedValues.insert(rule.FieldName, m_query.Text(rule.FieldName));
    }
}

TSqlFragment TQXRecordRules::BuildCheckStatement(int index, bool* changed)
{
    const TCheckData& check = m_query.m_checkData[index];
    bool anyChange = false;
    // Set before the early returns, so a skipped check reports no change.
    if (changed)
        *changed = false;
    // Without its key field the check does not apply to this query.
    if (!m_query.HasField(check.KeyField))
        return {};
    QStringList conditions;
    QVariantList values;
    for (const TCheckFieldsData& slot : check.Fields) {
        if (slot.FieldName.isEmpty() || slot.ColumnName.isEmpty())
            continue;
        const QString text = m_query.Text(slot.FieldName);
        // The comparison uses the field's own text, even where a fixed value is bound in its
        // place. While inserting, every usable slot counts as changed, so duplicate checks run for
        // a new record.
        if (text != slot.OldValue || m_query.Inserting())
            anyChange = true;
        if (text.isEmpty() && check.SkipWhenEmpty)
            return {};
        const QString value = slot.FixedValue.isEmpty() ? text : slot.FixedValue;
        const QString kind = slot.Kind.toUpper();
        QVariant bound;
        if (kind == QLatin1String("D")) {
            QDate d;
            // An unreadable date raises instead of being bound. CheckRecord tests the fields
            // defined as dates first, so the user normally meets its message before this
            // exception.
            if (!value.trimmed().isEmpty() && !m_query.TextToDateValue(value, &d))
                throw EConvertError(QStringLiteral("'") + value + QStringLiteral("' is not a valid date"));
            bound = value.trimmed().isEmpty() ? QVariant() : QVariant(d);
        } else if (kind == QLatin1String("N")) {
            bound = m_query.ValueForKind(kind, value);
        } else {
            bound = value;
        }
        // An empty date is turned into a null and looked for with IS NULL, since "= ?" would find
        // no row for it.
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
    // SelectHead must end where a condition can follow, and ExtraCondition is appended as it
    // stands, so it brings its own " and ". Placeholders are matched by position, so ExtraValues
    // have to come after the slots' values.
    out.Sql = check.SelectHead + conditions.join(QStringLiteral(" and "));
    if (!check.ExtraCondition.isEmpty()) {
        out.Sql += check.ExtraCondition;
        values += check.ExtraValues;
    }
    out.Values = values;
    return out;
}

// The return value says whether the statement ran and *found whether it gave a row; *found is
// untouched on failure. The query stays on its first row, from which CheckRecord fills fields.
// Exceptions other than EDBEngineError pass through.
bool TQXRecordRules::runCheck(const TSqlFragment& statement, QSqlQuery& query, bool* found)
{
    try {
        query = ExecStatement(m_query.DatabaseName(), statement.Sql, statement.Values, TNumberReading::Exact);
    } catch (const EDBEngineError&) {
        return false;
    }
    *found = query.next();
    return true;
}

// The field checks come first, so that the check statements are built from numbers and dates
// already found readable. The first failure ends the run with its message and the focus on the
// control concerned.
bool TQXRecordRules::CheckRecord()
{
    // Field checks, in definition order.
    for (const TFieldsData& def : m_query.m_fieldsData) {
        if (!m_query.HasField(def.FieldName))
            continue;
        const QString text = m_query.Text(def.FieldName);
        QString failure;
        // A required field that is empty still passes when its control shows a text.
        if (def.Required && text.isEmpty() && ControlShownText(def.Control).isEmpty()) {
            failure = def.Caption + QStringLiteral("必须有一个值");
        } else if (def.Kind == QLatin1String("N") && !text.trimmed().isEmpty()) {
            bool ok = false;
            QLocale plain = QLocale::c();
            // Numbers are read in the C locale without group separators: "1234.5" passes and
            // "1,234" is refused, whatever the workstation's regional settings.
            plain.setNumberOptions(QLocale::RejectGroupSeparator);
            const double value = plain.toDouble(text.trimmed(), &ok);
            // The finite test keeps out "inf" and "nan", which the conversion itself accepts.
            if (!ok || !qIsFinite(value))
                failure = def.Caption + QStringLiteral("是错误的数据");
        } else if (def.Kind == QLatin1String("D") && !text.trimmed().isEmpty()) {
            QDate d;
            // An accepted date is written back in one form, so a text field holds 5 March 2024 as
            // "2024-03-05" however it was typed. The duplicate checks then compare equal texts.
            if (m_query.TextToDateValue(text, &d))
                SetFieldText(def.FieldName, d.toString(QStringLiteral("yyyy-MM-dd")));
            else
                failure = def.Caption + QStringLiteral("是错误的数据");
        }
        if (failure.isEmpty())
            continue;
        ShowWarning(failure);
        if (def.Control)
            FocusControl(def.Control);
        else
            m_query.FocusFieldControl(def.FieldName);
        return false;
    }
    if (m_query.m_checkData.IsEmpty())
        return true;

    QSqlQuery query;
    for (int i = 0; i < m_query.m_checkData.Length(); ++i) {
        TCheckData& check = m_query.m_checkData[i];
        if (check.SelectHead.trimmed().isEmpty())
            continue;
        bool changed = false;
        TSqlFragment statement = BuildCheckStatement(i, &changed);
        // An edited record whose checked fields are unchanged would find its own stored row and be
        // refused as its own duplicate. Checks that a row exists run even when nothing changed.
        if (statement.IsEmpty() || (check.IsDuplicateCheck && !changed))
            continue;
        bool found = false;
        if (!runCheck(statement, query, &found)) {
            ShowWarning(CheckFailedText);
            return false;
        }
        // A duplicate check is violated by a row that is found, the other kind by a row that is
        // missing.
        bool violation = check.IsDuplicateCheck ? found : !found;
        if (violation && check.IsDuplicateCheck) {
            const int again = regenerateTaken(i, query, &statement, &found);
            if (again < 0) {
                ShowWarning(CheckFailedText);
                return false;
            }
            // The number was generated anew and the check run again, so its second result replaces
            // the first. With 0 nothing was regenerated and the violation stands.
            if (again > 0)
                violation = found;
        }
        if (violation) {
            if (!AcceptViolation(i, statement))
                return false;
            // An accepted violation skips the filling of fields; a check for existence has no row
            // to fill from here.
            continue;
        }
        // Names in FillFields pair with the selected columns by position, and an empty name skips
        // its column: "A,,B" fills A from the first and B from the third. Values filled here are
        // seen by the checks that follow, so the order of the check records matters.
        if (!check.IsDuplicateCheck && !check.FillFields.isEmpty() && found) {
            const QStringList names = check.FillFields.split(QLatin1Char(','));
            const QSqlRecord record = query.record();
            for (int k = 0; k < names.size() && k < record.count(); ++k) {
                const QString name = names[k].trimmed();
                if (name.isEmpty())
                    continue;
                SetFieldText(name, m_query.FieldText(query.value(k), QMetaType::Type(record.field(k).metaType().id())));
            }
        }
    }
    query.finish();
    return true;
}

// Returns 0 when nothing was regenerated, 1 when *statement and *found describe the check for the
// new value, and -1 when the database failed. Only the check's key field is renewed, and once per
// call; if the new value is taken as well, *found stays true and the caller treats it as a
// violation.
int TQXRecordRules::regenerateTaken(int index, QSqlQuery& query, TSqlFragment* statement, bool* found)
{
    // A value an insert rule generated is generated once more; a typed value is not.
    const QString& field = m_query.m_checkData[index].KeyField;
    // RegenerateField stands last because it changes the record; the tests before it make sure
    // that the field still holds exactly the generated text.
    if (!m_query.Inserting() || !m_generatedValues.contains(field) || m_generatedValues.value(field) != m_query.Text(field)
        || !RegenerateField(field))
        return 0;
    // The new text is noted as generated too, so another check, or RecheckDuplicates during the
    // write, can renew it again.
    if (m_query.HasField(field) && m_query.InEditOrInsert())
        m_generatedValues.insert(field, m_query.Text(field));
    bool changed = false;
    *statement = BuildCheckStatement(index, &changed);
    *found = false;
    // With the new value the check no longer applies, which counts as no violation.
    if (statement->IsEmpty())
        return 1;
    return runCheck(*statement, query, found) ? 1 : -1;
}

// Decides what a violation means: false stops the save, true lets it go on because the user said
// yes to this very statement with these values.
bool TQXRecordRules::AcceptViolation(int index, const TSqlFragment& statement)
{
    const TCheckData& check = m_query.m_checkData[index];
    auto focusCheckControl = [&] {
        if (check.FocusControl)
            FocusControl(check.FocusControl);
        else
            m_query.FocusFieldControl(check.KeyField);
    };
    if (!check.AskInstead) {
        if (!check.Message.isEmpty()) {
            if (m_query.CollectCheckMessages) {
                // Collected messages are shown by nobody here; the save is still refused, and a
                // message already contained in the text is not added again.
                if (!m_query.CheckMessages.contains(check.Message)) {
                    if (!m_query.CheckMessages.isEmpty())
                        m_query.CheckMessages += QStringLiteral("\n\r");
                    m_query.CheckMessages += check.Message;
                }
            } else {
                ShowWarning(check.Message);
            }
        }
        focusCheckControl();
        return false;
    }
    const QString signature = signatureOf(statement);
    // The same question with the same values is not put twice in a row. Changing a checked value
    // changes the signature, so the question returns; a no clears the memory.
    if (signature != m_query.LastAskedCheck) {
        if (!AskYesNo(check.Message)) {
            m_query.LastAskedCheck.clear();
            focusCheckControl();
            return false;
        }
        m_query.LastAskedCheck = signature;
    }
    // Noted even when the question was skipped this time, because RecheckDuplicates looks here and
    // cannot ask while the write is under way.
    m_acceptedChecks.insert(signature);
    return true;
}

// Runs the duplicate checks again during the write, to catch a row stored since CheckRecord
// looked. Returns the index of the violated check with its statement in *violated, -1 when there
// is none, or CheckStatementFailed. Reporting the violation is left to the caller.
int TQXRecordRules::RecheckDuplicates(TSqlFragment* violated)
{
    QSqlQuery query;
    auto failed = [] { return CheckStatementFailed; };
    for (int i = 0; i < m_query.m_checkData.Length(); ++i) {
        const TCheckData& check = m_query.m_checkData[i];
        if (!check.IsDuplicateCheck || check.SelectHead.trimmed().isEmpty())
            continue;
        bool changed = false;
        TSqlFragment statement = BuildCheckStatement(i, &changed);
        if (statement.IsEmpty() || !changed)
            continue;
        bool found = false;
        if (!runCheck(statement, query, &found))
            return failed();
        // A generated number taken in the meantime is replaced here, so the record's text can
        // change during this call; statements built from its values must be made afterwards.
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

void TQXRecordRules::SetFieldText(const QString& name, const QString& text)
{
    const int index = m_query.FieldIndex(name);
    QDate d;
    // A date field receives a real date value. An unreadable date, another type or an unknown name
    // goes to SetText.
    if (index >= 0 && isDateType(m_query.FieldInfo(index).Type) && m_query.TextToDateValue(text, &d))
        m_query.SetValue(index, d);
    else
        m_query.SetText(name, text);
}

// ---- Insert rules ---------------------------------------------------------------------------

void TQXRecordRules::SnapshotCheckValues()
{
    // Stores the texts that BuildCheckStatement later compares with to see whether a checked field
    // has changed.
    for (TCheckData& check : m_query.m_checkData) {
        if (!m_query.HasField(check.KeyField) || check.SelectHead.trimmed().isEmpty())
            continue;
        for (TCheckFieldsData& slot : check.Fields) {
            if (slot.FieldName.isEmpty() || slot.ColumnName.isEmpty())
                continue;
            const int index = m_query.FieldIndex(slot.FieldName);
            if (index < 0)
                slot.OldValue.clear();
            else if (m_query.m_keepStartingValues && index < m_query.m_startingValues.size())
                slot.OldValue = m_query.m_startingValues.at(index);
            else
                slot.OldValue = m_query.Text(index);
        }
    }
}

// After this, while editing, any non-empty text in a checked field counts as changed.
void TQXRecordRules::ClearCheckValues()
{
    for (TCheckData& check : m_query.m_checkData)
        for (TCheckFieldsData& slot : check.Fields)
            slot.OldValue.clear();
}

// Applies the rules in their order and stops at the first that fails; a rule of an unknown kind
// fails too, and with it the whole insert.
bool TQXRecordRules::ApplyInsertRules()
{
    for (int i = 0; i < m_query.m_insertData.Length(); ++i) {
        if (!ApplyInsertRule(i, false)) {
            ShowError(QStringLiteral("数据插入错误"));
            return false;
        }
    }
    return true;
}

// Takes the first rule for the field that can produce a new value; fixed and copied kinds return
// false and the search goes on.
bool TQXRecordRules::RegenerateField(const QString& fieldName)
{
    for (int i = 0; i < m_query.m_insertData.Length(); ++i) {
        if (m_query.m_insertData[i].FieldName == fieldName && ApplyInsertRule(i, true))
            return true;
    }
    return false;
}

bool TQXRecordRules::ApplyInsertRule(int index, bool regenerate)
{
    const TInsertData rule = m_query.m_insertData[index];
    const QString kind = rule.Kind.toUpper();
    const QString emptyValue = rule.Caption + QStringLiteral("字段需插入的值是空的");
    if (kind == QLatin1String("A")) {
        if (regenerate)
            return false;
        if (rule.Value.isEmpty()) {
            ShowWarning(emptyValue);
            m_query.CancelRecord();
            return false;
        }
        m_query.SetText(rule.FieldName, rule.Value);
        return true;
    }
    if (kind == QLatin1String("T")) {
        // For urSql_Server the time is the database server's, so workstations with differing
        // clocks share one sequence; otherwise the local clock is used.
        const QDateTime now = m_query.SqlType == urSql_Server ? TDialect::ForConnection(m_query.DatabaseName()).ServerNow(m_query.DatabaseName())
                                                      : QDateTime::currentDateTime();
        // With prefix "P", 5 March 2024 at 14:07:09 gives "P240305140709". Two records in the same
        // second get the same text, which a duplicate check on the field can detect and renew.
        m_query.SetText(rule.FieldName, rule.Prefix + now.toString(QStringLiteral("yyMMddHHmmss")));
        return true;
    }
    if (kind == QLatin1String("L")) {
        if (regenerate)
            return false;
        if (rule.Value.isEmpty()) {
            ShowWarning(emptyValue);
            m_query.CancelRecord();
            return false;
        }
        const bool yes = rule.Value == QStringLiteral("是");
        const int field = m_query.FieldIndex(rule.FieldName);
        if (field < 0)
            throw EDatabaseError(m_query.objectName() + QStringLiteral(": Field '") + rule.FieldName + QStringLiteral("' not found"));
        // Yes/no columns hold the words themselves.
        if (TQXRowSet::IsTextType(m_query.FieldInfo(field).Type))
            m_query.SetValue(field, yes ? QStringLiteral("是") : QStringLiteral("否"));
        else
            m_query.SetValue(field, yes);
        return true;
    }
    if (kind == QLatin1String("B")) {
        if (regenerate || !rule.SourceDataSet)
            return false;
        // For this kind, Value names the field of the source data set to copy from.
        m_query.SetText(rule.FieldName, rule.SourceDataSet->Text(rule.Value));
        return true;
    }
    if (kind == QLatin1String("C") || kind == QLatin1String("Y") || kind == QLatin1String("M")
        || kind == QLatin1String("D")) {
        bool ok = false;
        const QString value = counterValue(rule, &ok);
        // A null text with ok set means that the query lacks the field; the rule then succeeds and
        // changes nothing.
        if (ok && !value.isNull())
            m_query.SetText(rule.FieldName, value);
        return ok;
    }
    return false;
}

// The next number of a counter rule; *ok false when the rule failed (after its message).
// A null result with *ok true: the query has no such field, nothing to do.
QString TQXRecordRules::counterValue(const TInsertData& rule, bool* ok)
{
    *ok = false;
    const QString kind = rule.Kind.toUpper();
    if (!m_query.HasField(rule.FieldName)) {
        *ok = true;
        return QString();
    }
    if (m_query.m_tableName.trimmed().isEmpty()) {
        ShowWarning(m_query.objectName() + QStringLiteral("必须有一个表名"));
        return QString();
    }
    if (kind == QLatin1String("D") && m_query.LocalDateValue.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("没有Day值"));
        return QString();
    }
    // The length of the date part that stands between prefix and number: none, year, year and
    // month, or the full date.
    const int d = kind == QLatin1String("C") ? 0 : kind == QLatin1String("Y") ? 4 : kind == QLatin1String("M") ? 6 : 8;
    QString datePart;
    if (kind == QLatin1String("Y"))
        datePart = m_query.YearMonthValue.left(4);
    else if (kind == QLatin1String("M"))
        datePart = m_query.YearMonthValue;
    else if (kind == QLatin1String("D"))
        datePart = m_query.LocalDateValue;
    const QString& p = rule.Prefix;
    const int n = rule.Digits;
    const int L = int(p.size());
    const QString& f = rule.FieldName;
    const TDialect dialect = TDialect::ForConnection(m_query.DatabaseName());
    const QString from = QStringLiteral(" FROM ") + m_query.m_tableName;
    QString sql;
    QVariantList values;
    // The five shapes look for the highest number after prefix and date part, each counting its
    // own sequence. Without Digits and date part the whole column is taken as the number.
    if (d == 0 && n == 0) {
        sql = QStringLiteral("SELECT MAX(") + f + QStringLiteral(")") + from;
    } else if (d == 0 && p.isEmpty()) {
        sql = QStringLiteral("SELECT MAX(") + dialect.Substring(f, 1, n) + QStringLiteral(")") + from;
    } else if (d == 0) {
        // SQL positions start at 1: prefix "AB" with four digits reads four characters from
        // position 3, among rows beginning with "AB".
        sql = QStringLiteral("SELECT MAX(") + dialect.Substring(f, L + 1, n) + QStringLiteral(")") + from
            + QStringLiteral(" WHERE ") + dialect.Substring(f, 1, L) + QStringLiteral(" = ?");
        values << p;
    } else if (p.isEmpty()) {
        sql = QStringLiteral("SELECT MAX(") + dialect.Substring(f, d + 1, n) + QStringLiteral(")") + from
            + QStringLiteral(" WHERE ") + dialect.Substring(f, 1, d) + QStringLiteral(" = ?");
        values << datePart;
    } else {
        // The date condition comes before the prefix condition, so the values must be bound in
        // that order.
        sql = QStringLiteral("SELECT MAX(") + dialect.Substring(f, L + d + 1, n) + QStringLiteral(")") + from
            + QStringLiteral(" WHERE ") + dialect.Substring(f, L + 1, d) + QStringLiteral(" = ? AND ")
            + dialect.Substring(f, 1, L) + QStringLiteral(" = ?");
        values << datePart << p;
    }
    if (!rule.Condition.isEmpty()) {
        // The shapes without prefix and date part have no WHERE yet, so the rule's condition has
        // to open one there. Its values go last, as its placeholders do.
        sql += (sql.contains(QLatin1String("WHERE")) ? QStringLiteral(" AND ") : QStringLiteral(" WHERE "))
            + rule.Condition;
        values += rule.ConditionValues;
    }
    QString text = QueryTextValue(m_query.DatabaseName(), sql, values);
    // The same statement runs on a second table, which must have the same columns, and the higher
    // number wins: 0007 here and 0012 there lead to 0013.
    if (!rule.CountAlsoIn.trimmed().isEmpty()) {
        QString other = sql;
        other.replace(other.indexOf(from), from.size(), QStringLiteral(" FROM ") + rule.CountAlsoIn.trimmed());
        const QString more = QueryTextValue(m_query.DatabaseName(), other, values);
        if (TextToMoneyValue(more) > TextToMoneyValue(text))
            text = more;
    }

    QString number;
    if (n == 0 && d == 0) {
        number = QString::number(qlonglong(TextToMoneyValue(text)) + 1);
    } else {
        // With a date part, Digits counts the date as well. Prefix "P", kind "M", month 202403 and
        // Digits 10 leave four places: after "P2024030007" comes "P2024030008".
        const int w = d == 0 ? n : n - d;
        if (w > 0) {
            // With no row yet the text is empty, the zeros alone are read as 0, and the sequence
            // starts at 1.
            const QString digits = (text + QStringLiteral("000000000")).leftJustified(w, QLatin1Char('0'), true);
            const qlonglong next = qlonglong(TextToMoneyValue(digits)) + 1;
            number = QString::number(next);
            // With four places, 9999 + 1 gives 10000, five characters, and the insert is
            // cancelled.
            if (number.size() > w) {
                // Wrapping round to zeros would hand out numbers already taken.
                ShowWarning(rule.Caption + QStringLiteral("字段的编号已达到最大值，不能再增加新的编号"));
                m_query.CancelRecord();
                return QString();
            }
            // The fixed width matters to the next MAX as well, which compares these texts
            // character by character: "0010" sorts after "0009", while "10" would sort before "9".
            number = padDigits(number, w);
        }
    }
    // Reached when the date part uses up all of Digits, as with kind "D" and Digits 8, so that no
    // place is left for a number.
    if (number.isEmpty()) {
        ShowWarning(rule.Caption + QStringLiteral("字段需插入的值是空的"));
        m_query.CancelRecord();
        return QString();
    }
    *ok = true;
    return p + datePart + number;
}
