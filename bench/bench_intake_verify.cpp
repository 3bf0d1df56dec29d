// Batch verification of the intake list over 10,000 intake volumes (or the sizes
// given) on SQLite and, when QX_TEST_PG is set, on PostgreSQL, beside the limit:
// the same rows moved by one INSERT ... SELECT and one DELETE in a single
// transaction. The goal is a batch within 5 times the limit.
//
//   bench_intake_verify [rows ...]      (default: 10000)
#include "BenchCommon.h"
#include "IntakeMoveUnit.h"
#include "IntoArchiveFormUnit.h"
#include "QXQueryUnit.h"
#include "TestDatabase.h"
#include "TransactionScopeUnit.h"
#include "WorkspaceFixture.h"
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace QxTest;

namespace {

// Fills the intake table with rows numbered 1 to rows in one statement. It gives the same rows on
// each call, so main can use it once for the limit and again for the batch.
bool fillIntake(bool postgres, int rows)
{
    const QString columns = QStringLiteral(
        "ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, TEXT_FIELD1, TEXT_FIELD2, NUMBER_FIELD1, "
        "CREATE_NAME, DATE_FIELD1");
    // X = 7 gives type 001002 (odd), ARCHIVE_ID 2026000007, number 8.75 and date 2020-01-08; an
    // even X gives type 001001. The number is padded to six digits, so ARCHIVE_ID stays distinct
    // up to 999,999 rows. Dates repeat after 1000 rows.
    const QString values = postgres
        ? QStringLiteral("'R' || X, CASE X % 2 WHEN 0 THEN '001001' ELSE '001002' END, '2026' || LPAD(X::text, 6, '0'), "
                         "'案卷题名第' || X || '号', '永久', '秘密', X * 1.25, '录入员', DATE '2020-01-01' + (X % 1000)")
        : QStringLiteral("'R' || X, CASE X % 2 WHEN 0 THEN '001001' ELSE '001002' END, '2026' || substr('000000' || X, -6), "
                         "'案卷题名第' || X || '号', '永久', '秘密', X * 1.25, '录入员', "
                         "date('2020-01-01', '+' || (X % 1000) || ' days')");
    const QString sql = postgres
        ? QStringLiteral("INSERT INTO QX_TARCHIVE_MASTER_TABLE (%1) SELECT %2 FROM generate_series(1, ?) AS S(X)")
        : QStringLiteral("WITH RECURSIVE S(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM S WHERE X < ?) "
                         "INSERT INTO QX_TARCHIVE_MASTER_TABLE (%1) SELECT %2 FROM S");
    // Passing both strings to one arg call replaces the two markers in a single pass, so the %
    // operators inside the values are not scanned as markers.
    return ExecSqlOnDatabase(QXDatabaseName, sql.arg(columns, values), {rows});
}

// Gives the milliseconds for moving the whole intake table, or -1 if a statement fails. It leaves
// the intake table empty and the rows in the archive table.
double limitMs()
{
    const QString columns = IntakeColumns().join(QStringLiteral(", "));
    QElapsedTimer t;
    t.start();
    TTransactionScope scope(QXDatabaseName);
    // The same column list serves both sides, so each value lands in its own column. STATUS is put
    // in front and takes the bound text for every row.
    if (!ExecSqlOnDatabase(QXDatabaseName,
                           QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (STATUS, ") + columns
                               + QStringLiteral(") SELECT ?, ") + columns + QStringLiteral(" FROM QX_TARCHIVE_MASTER_TABLE"),
                           {QStringLiteral("未审核")})
        || !ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("DELETE FROM QX_TARCHIVE_MASTER_TABLE")))
        return -1;
    // Committed before the clock is read, so the limit includes the cost of the commit.
    scope.Commit();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QList<int> sizes = QxBench::SizesFromArguments(argc, argv, {10000});
    for (const QString& backend : Backends()) {
        for (int rows : sizes) {
            ResetRuntimeDefaults();
            TestDatabase db(backend);
            if (!db.IsOpen()) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(backend), qPrintable(db.ErrorText()));
                return 1;
            }
            // Evaluated left to right, stopping at the first failure; the user has to exist before
            // the LogOn below.
            if (!FillArchiveTypeTree() || !AddUserWithRights(QStringLiteral("U01"), true, 6, QStringLiteral("1111111"))
                || !fillIntake(db.IsPostgres(), rows)) {
                std::fprintf(stderr, "%s: filling failed\n", qPrintable(backend));
                return 1;
            }
            LogOn(QStringLiteral("U01"), true);
            const double limit = limitMs();
            // Puts the tables back as they were before the limit was taken: archive emptied,
            // intake refilled. Otherwise the batch would find no intake rows, and the moved count
            // would include those of the limit.
            if (limit < 0 || !ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("DELETE FROM QX_ARCHIVE_MASTER_TABLE"))
                || !fillIntake(db.IsPostgres(), rows)) {
                std::fprintf(stderr, "%s: the limit failed\n", qPrintable(backend));
                return 1;
            }
            TMessageRecorder rec;
            TModalScript script;
            // Queued before the form exists, so the answers are ready when it starts.
            script.Then(PickType(QStringLiteral("001"))).Then(FindAllData()).Then(ChooseSort(-1));
            TIntoArchiveForm form;
            form.show();
            // Handles events in slices of up to 5 ms until the form has finished starting, which
            // keeps the start-up out of the batch time.
            while (form.Initialising)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QElapsedTimer t;
            t.start();
            form.VerifyAll();
            const double batch = t.nsecsElapsed() / 1e6;
            // Counted after the clock is read. A complete batch of 10,000 shows moved 10000 and
            // left 0.
            const int moved = Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE"));
            const int left = Count(QStringLiteral("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE"));
            // A batch of 150 ms against a limit of 50 ms prints 3.00, within the goal of 5; a
            // limit of 0 prints 0.00 instead of dividing by it.
            std::printf("%-9s %6d rows  batch %8.1f ms  limit %8.1f ms  ratio %5.2f  moved %d  left %d  message %s\n",
                        qPrintable(backend), rows, batch, limit, limit > 0 ? batch / limit : 0.0, moved, left,
                        qPrintable(rec.LastText()));
            std::fflush(stdout);
        }
    }
    return 0;
}
