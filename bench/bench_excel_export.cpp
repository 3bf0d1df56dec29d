// Writing a list of 10,000 and 100,000 volumes (ten columns: texts, a number,
// a date) to a new workbook, on SQLite and, when QX_TEST_PG is set, on
// PostgreSQL: the time from the open data set to the closed file, and its size.
//
//   bench_excel_export [rows ...]      (default: 10000 100000)
#include "BenchCommon.h"
#include "DialectUnit.h"
#include "QXExcelUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SchemaUnit.h"
#include "TestDatabase.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Creates the archive table from the schema definition and fills it with one generated INSERT, so
// the database makes the rows itself and none are sent one by one.
bool fillVolumes(const TDialect& dialect, int rows)
{
    const TSchemaTable* table = FindSchemaTable(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
    if (!table || !ExecSqlOnDatabase(QXDatabaseName, SchemaCreateTableSql(*table, dialect)))
        return false;
    const QString columns = QStringLiteral(
        "ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, TEXT_FIELD1, TEXT_FIELD2, NUMBER_FIELD1, "
        "STATUS, CREATE_NAME, CREATE_DATE");
    // X is the row number: X = 4 gives 'R4', '0004' and 5. The '000' is a plain prefix, not
    // padding, so widths grow with X. The one ? is the date.
    const QString values = QStringLiteral(
        "'R' || X, 'G001001', '000' || X, '案卷题名第' || X || '号', '责任者', '保管期限永久', X * 1.25, '未审核', "
        "'管理员', ?");
    // Values bind by position. Here the date's ? in the SELECT list comes before the row count in
    // generate_series.
    if (dialect.IsPostgres())
        return ExecSqlOnDatabase(
            QXDatabaseName,
            QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (%1) SELECT %2 FROM generate_series(1, ?) AS S(X)")
                .arg(columns, values),
            {QDate(2024, 1, 2), rows});
    // The WITH clause comes first in this text, so the row count is bound before the date, which
    // goes in as ISO text. With rows = 3 the recursion starts at 1, adds 2 and 3, then stops.
    return ExecSqlOnDatabase(QXDatabaseName,
                             QStringLiteral("WITH RECURSIVE S(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM S WHERE X < ?) "
                                            "INSERT INTO QX_ARCHIVE_MASTER_TABLE (%1) SELECT %2 FROM S")
                                 .arg(columns, values),
                             {rows, QStringLiteral("2024-01-02")});
}

} // namespace

int main(int argc, char** argv)
{
    // Built before the sizes are read, because QApplication takes the options it knows out of argc
    // and argv.
    QApplication app(argc, argv);
    const QList<int> sizes = QxBench::SizesFromArguments(argc, argv, {10000, 100000});
    TExcelFieldArray columns;
    for (const char* name : {"ARCHIVE_RECORD_ID", "ARCHIVE_TYPE_ID", "ARCHIVE_ID", "ARCHIVE_NAME", "TEXT_FIELD1",
                             "TEXT_FIELD2", "NUMBER_FIELD1", "STATUS", "CREATE_NAME", "CREATE_DATE"})
        columns.Append(TExcelFieldName{QString::fromLatin1(name), {}, QString::fromLatin1(name)});
    for (const QString& backend : QxTest::Backends()) {
        for (int rows : sizes) {
            QxTest::TestDatabase db(backend);
            if (!db.IsOpen() || !fillVolumes(TDialect::ForConnection(QXDatabaseName), rows)) {
                std::fprintf(stderr, "%s: no database: %s\n", qPrintable(backend), qPrintable(db.ErrorText()));
                return 1;
            }
            TQXQuery query;
            query.SetTableName(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
            // Opened before the timer starts, so the cost of Open is not in the figure.
            query.Open();
            // Deleted with the workbook at the end of each pass, so the file size must be read
            // before then.
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("bench.xlsx"));
            TQXExcel excel;
            excel.SetDataSet(&query);
            excel.ReportName = QStringLiteral("档案资料");
            excel.ID = true;
            QElapsedTimer timer;
            timer.start();
            const bool ok = excel.WriteWorkbook(path, columns, {}, {});
            const double ms = timer.nsecsElapsed() / 1e6;
            // 500 ms for 10,000 rows prints as 50.0 us a row. A failed write shows only here; the
            // loop goes on.
            std::printf("%-9s %8d rows  %s in %9.1f ms  (%.1f us a row), file %lld KiB\n", qPrintable(backend), rows,
                        ok ? "written" : "FAILED ", ms, ms * 1000.0 / rows, QFileInfo(path).size() / 1024);
            std::fflush(stdout);
            TQXQuery::ReleaseReaderConnections(QXDatabaseName);
        }
    }
    return 0;
}
