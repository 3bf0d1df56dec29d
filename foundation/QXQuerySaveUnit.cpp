// TQXQuery: saving, deleting and verifying a record, the steps around the
// rules and the write path of TQXRecordRules (QXRecordRulesUnit.h).
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "QXRecordRulesUnit.h"
#include <QDate>
#include <QRegularExpression>

namespace {

const QString NoTableOrKeyText = QStringLiteral("没有TableName或LSQLEND");

// Dates typed with a one- or two-digit year fall in the hundred years that
// start this many years back.
constexpr int TwoDigitYearWindow = 70;

// Clears a query's one-shot switches when a save or delete ends, however it ends.
struct TClearSwitches {
    explicit TClearSwitches(TQXQuery* query, bool deleting = false) : q(query), deleting(deleting) {}
    // Runs on return and on a throw alike. The query must outlive this object, which holds a plain
    // pointer to it.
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

} // namespace

// ---- Dates -------------------------------------------------------------------------

bool TQXQuery::TextToDateValue(const QString& text, QDate* date, int referenceYear)
{
    const QString separator = DateSeparator.isEmpty() ? QStringLiteral("-") : DateSeparator;
    const QStringList parts = text.trimmed().split(separator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    QList<int> numbers;
    QList<int> digits;
    for (const QString& raw : parts) {
        const QString part = raw.trimmed();
        // One to four plain digits per part: a sign, a letter or an empty part is refused, and
        // toInt below cannot fail or overflow.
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
        if (digits[0] <= 2) {
            // The window's first year supplies the century. With a reference year of 2024 the base
            // is 1954 and the century 1900: 54 becomes 1954, while 53 gives 1953, lies before the
            // base and moves to 2053. Years typed with three or four digits are kept as they are.
            const int base = thisYear - TwoDigitYearWindow;
            year += base / 100 * 100;
            if (year < base)
                year += 100;
        }
    } else {
        // Two parts are month and day in the reference year, so 2-29 is refused below when that
        // year is not a leap year.
        month = numbers[0];
        day = numbers[1];
    }
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    // The result is written only on success, and a null pointer makes this a plain test of the
    // text.
    if (date)
        *date = d;
    return true;
}


// ---- Status locks -------------------------------------------------------------------

// ---- Status ------------------------------------------------------------------------

QString TQXQuery::RecordStatus() const
{
    return Text(QStringLiteral("STATUS"));
}

bool TQXQuery::StatusAllowed(const QString& status) const
{
    // The list of closed statuses wins: once it exists, the list of allowed ones is not looked at.
    // With neither list set, each status passes.
    if (m_statusEditEnd)
        return !m_statusEditEnd->contains(status);
    if (m_statusEdit)
        return m_statusEdit->contains(status);
    return true;
}

// ---- The rules, through TQXRecordRules ---------------------------------------------

void TQXQuery::CheckDeleteLocks()
{
    m_rules->CheckDeleteLocks();
}

QString TQXQuery::HoldMasterRow(bool adding) const
{
    return m_rules->HoldMasterRow(adding);
}

void TQXQuery::RequireRowOnce(const QString& table, const QString& keyColumn, const QVariant& key, const QString& refusal)
{
    m_rules->RequireRowOnce(table, keyColumn, key, refusal);
}

bool TQXQuery::CheckRecord()
{
    return m_rules->CheckRecord();
}

TSqlFragment TQXQuery::BuildCheckStatement(int index, bool* changed)
{
    return m_rules->BuildCheckStatement(index, changed);
}

TSqlFragment TQXQuery::BuildKeyCondition() const
{
    return m_rules->BuildKeyCondition();
}

QStringList TQXQuery::KeyFields() const
{
    return m_rules->KeyFields();
}

bool TQXQuery::SaveBySql(const TSqlFragment& condition, bool editing)
{
    return m_rules->SaveBySql(condition, editing);
}

bool TQXQuery::DeleteBySql(const TSqlFragment& condition)
{
    return m_rules->DeleteBySql(condition);
}

void TQXQuery::ApplyUpdates()
{
    m_rules->ApplyUpdates();
}

void TQXQuery::CancelUpdates()
{
    m_rules->CancelUpdates();
}

int TQXQuery::PendingUpdateCount() const
{
    return m_rules->PendingCount();
}

bool TQXQuery::ApplyInsertRules()
{
    return m_rules->ApplyInsertRules();
}

bool TQXQuery::ApplyInsertRule(int index, bool regenerate)
{
    return m_rules->ApplyInsertRule(index, regenerate);
}

bool TQXQuery::RegenerateField(const QString& fieldName)
{
    return m_rules->RegenerateField(fieldName);
}

// ---- Saving --------------------------------------------------------------------------

void TQXQuery::SaveRecord()
{
    // The one-shot switches end with the save, also when it fails: a batch that
    // stopped half way must not hand them on to the user's next edit.
    const TClearSwitches clearSwitches(this);
    // Declared after clearSwitches, so it is destroyed first. The required rows are cleared also
    // when the save aborts.
    struct TClearRequired {
        TQXRecordRules& rules;
        ~TClearRequired() { rules.ClearRequiredRows(); }
    } clearRequired{*m_rules};
    if (!InEditOrInsert())
        Abort();
    LastSaveOk = false;
    // RunBeforePost calls its handler once until this mark is cleared, so each save must clear it
    // before posting.
    ClearBeforePostMark();
    m_rules->ClearAcceptedChecks();
    if (SystemChange)
        SetDataSourceActiveColor(false);
    if (!SystemChange && !CheckRecord())
        Abort();
    // Read before Post, which puts the state back to browse and so loses whether this was an
    // insert.
    const bool inserting = Inserting();
    const TSqlFragment condition = BuildKeyCondition();
    // The handler runs here so that the width check sees the values it changes; Post then finds
    // the mark set and does not call it again. HoldBackSave comes before Post because Post empties
    // the edit buffer.
    if (PostOnly) {
        RunBeforePost();
        if (!m_rules->FieldWidthsFit())
            Abort();
        m_rules->HoldBackSave(inserting);
        Post();
        LastSaveOk = true;
    } else {
        if (m_tableName.trimmed().isEmpty() || condition.IsEmpty())
            TQXRecordRules::Refuse(NoTableOrKeyText);
        // A failed write leaves without an exception and without Post, so callers have to look at
        // LastSaveOk or at the edit state.
        if (!SaveBySql(condition, !inserting))
            return;
        LastSaveOk = true;
        Post();
    }
    m_rules->ClearGeneratedValues();
    // These steps follow Post because the grids are enabled, and the sums worked out, only when
    // the record is no longer being edited.
    SetGridsEnabled();
    SetDataSourceActiveColor(true);
    LastAskedCheck.clear();
    RecalcGridSums();
}

// ---- Deleting -------------------------------------------------------------------------------

void TQXQuery::endDeleteRecord()
{
    SetGridsEnabled();
    SetDataSourceActiveColor(true);
    LastSaveOk = true;
    RecalcGridSums();
}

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
    // Tested after the cancel above: dropping an insert from an otherwise empty list leaves
    // nothing to delete.
    if (!GetActive() || IsEmpty())
        Abort();
    // The locks come before the question, so the user is not asked to confirm a delete that is
    // then refused.
    m_rules->CheckDeleteLocks();
    if (!SkipDeleteConfirm && !AskYesNo(QStringLiteral("请确认是否删除")))
        Abort();
    SkipDeleteConfirm = false;
    if (BeforeDelete)
        BeforeDelete(this);
    // No edit came before this delete to take the starting values, so they are read from the
    // current row here, after BeforeDelete has run.
    TakeStartingValues();
    const TSqlFragment condition = BuildKeyCondition();
    if (m_tableName.trimmed().isEmpty() || condition.IsEmpty())
        TQXRecordRules::Refuse(NoTableOrKeyText);
    if (!DetailTable.isEmpty()) {
        if (m_detail)
            m_detail->CloseQuery();
        if (KeyValue.isEmpty())
            TQXRecordRules::Refuse(QStringLiteral("没有KeyValue 属性"));
    }
    if (PostOnly) {
        // Must come before Delete, which erases the row and moves the cursor to another one.
        m_rules->HoldBackDelete();
        Delete();
    } else {
        DeleteBySql(condition);
        Delete();
    }
    endDeleteRecord();
}

void TQXQuery::cancelUpdatesOnCancel()
{
    // With urStandard and ApplyBySql off, neither half holds and the held changes stay.
    // CancelRecord calls this before it resets PostOnly, which the second half reads.
    if ((SqlType != urStandard && !ApplyBySql) || (PostOnly && ApplyBySql))
        CancelUpdates();
}

// ---- Verification ------------------------------------------------------------------------------

void TQXQuery::VerifyRecord(const QString& status)
{
    if (!GetActive() || IsEmpty())
        return;
    // Makes EditRecord skip the edit locks and the preset edit values, and makes SaveRecord skip
    // CheckRecord.
    SystemChange = true;
    DisableControls();
    try {
        EditRecord();
        // An empty property falls back to the fixed column name, here and in the two lines below.
        m_rules->SetFieldText(StatusFieldName.isEmpty() ? QStringLiteral("STATUS") : StatusFieldName, status);
        m_rules->SetFieldText(VerifierFieldName.isEmpty() ? QStringLiteral("VERIFY_NAME") : VerifierFieldName, UserNameValue);
        m_rules->SetFieldText(VerifyDateFieldName.isEmpty() ? QStringLiteral("VERIFY_DATE") : VerifyDateFieldName, WorkDateValue);
        SaveRecord();
        SystemChange = false;
    } catch (...) {
        // A refused verification must not leave the next save without its checks.
        SystemChange = false;
        // CancelRecord restores the stored row and the grids, so the status set above does not
        // stay behind in an open edit.
        if (InEditOrInsert())
            CancelRecord();
        EnableControls();
        throw;
    }
    // Reached while still editing when SaveRecord returned without posting; the unsaved status is
    // then dropped without an exception.
    if (InEditOrInsert())
        CancelRecord();
    EnableControls();
}
