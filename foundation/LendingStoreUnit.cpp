/*
 * Counts the overdue loans and deletes the returned loans of one year, both with dates bound as
 * values.
 */
#include "LendingStoreUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "TransactionScopeUnit.h"

TSqlFragment OverdueLendCondition(const QDate& before)
{
    // The comparison is strict: with 2024-05-10 a loan due on 2024-05-09 matches, one due on the
    // 10th does not.
    return TSqlFragment(QStringLiteral("(A.RETURN_DATE IS NULL) AND (A.RETURN_LIMIT_DATE < ?)"), {before});
}

int CountOverdueLoans(const QDate& workingDate, const QString& connection)
{
    const TSqlFragment condition = OverdueLendCondition(workingDate);
    // The loan table must keep the alias A, because the appended condition names its columns
    // through it.
    return int(QueryNumberValue(connection,
                                QStringLiteral("SELECT COUNT(A.ARCHIVE_RECORD_ID) FROM QX_ARCHIVE_LEND_TABLE A, "
                                               "QX_ARCHIVE_MASTER_TABLE B WHERE (A.ARCHIVE_RECORD_ID = "
                                               "B.ARCHIVE_RECORD_ID) AND ")
                                    + condition.Sql,
                                condition.Values));
}

bool DeleteReturnedLoansOfYear(int year, const QString& connection)
{
    try {
        TTransactionScope scope(connection);
        // The range is half-open: 2023 runs from 2023-01-01 up to, not including, 2024-01-01, so a
        // time on 31 December still falls inside.
        ExecStatement(connection,
                      QStringLiteral("DELETE FROM QX_ARCHIVE_LEND_TABLE WHERE RETURN_DATE IS NOT NULL "
                                     "AND LEND_DATE >= ? AND LEND_DATE < ?"),
                      {QDate(year, 1, 1), QDate(year + 1, 1, 1)});
        scope.Commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
