// Opening a record set over 10,000, 100,000 and 1,000,000 volumes: the time to
// the first row and the memory held, on SQLite and, when QX_TEST_PG is set, on
// PostgreSQL. The first row should come in about the same time at every size,
// and the memory should grow with the rows read, not with the table. On
// PostgreSQL the first open of a size makes the reading connection; the
// others reuse it.
//
//   bench_query_open [rows ...]      (default: 10000 100000 1000000)
#include "BenchCommon.h"
#include "DialectUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SchemaUnit.h"
#include "TestDatabase.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Heap memory in use, in KiB: what the record set holds, unlike the resident
// size, which keeps memory that earlier rounds freed. Resident size elsewhere.
long residentKiB()
{
#ifdef __GLIBC__
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
#else
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
#endif
}

bool fillVolumes(const TDialect& dialect, int rows, QString* error)
{
    const TSchemaTable* table = FindSchemaTable(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
    if (!table) {
        *error = QStringLiteral("no volume table in the schema");
        return false;
    }
    if (!ExecSqlOnDatabase(QXDatabaseName, SchemaCreateTableSql(*table, dialect))) {
        *error = QStringLiteral("create table failed");
        return false;
    }
    const QString columns = QStringLiteral(
        "ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, TEXT_FIELD1, TEXT_FIELD2, NUMBER_FIELD1, "
        "STATUS, CREATE_NAME, CREATE_DATE");
    const QString values = QStringLiteral(
        "'R' || X, 'G001001', 'A' || X, '案卷题名第' || X || '号', '责任者', '保管期限永久', X * 1.25, '未审核', "
        "'管理员', ?");
    QString sql;
    if (dialect.IsPostgres()) {
        sql = QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (%1) SELECT %2 FROM generate_series(1, ?) AS S(X)")
                  .arg(columns, values);
        return ExecSqlOnDatabase(QXDatabaseName, sql, {QDate(2024, 1, 2), rows})
            && ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("ANALYZE QX_ARCHIVE_MASTER_TABLE"));
    }
    sql = QStringLiteral("WITH RECURSIVE S(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM S WHERE X < ?) "
                         "INSERT INTO QX_ARCHIVE_MASTER_TABLE (%1) SELECT %2 FROM S")
              .arg(columns, values);
    return ExecSqlOnDatabase(QXDatabaseName, sql, {rows, QStringLiteral("2024-01-02")});
}

void measure(const QString& backend, int rows, const QString& label, const QString& sql)
{
    const long before = residentKiB();
    QElapsedTimer timer;
    timer.start();
    TQXQuery query;
    query.SetSql(sql);
    query.OpenQuery();
    const double firstRowMs = timer.nsecsElapsed() / 1e6;
    const QString first = query.Text(QStringLiteral("ARCHIVE_RECORD_ID"));
    const long atOpen = residentKiB();
    const int heldAtOpen = query.RecordCount();
    // Scroll on by 10,000 rows, as a user paging through the grid would.
    for (int i = 0; i < 10000 / qMax(1, query.FetchBlockSize) && query.canFetchMore(QModelIndex()); ++i)
        query.fetchMore(QModelIndex());
    const long afterScroll = residentKiB();
    const int heldAfterScroll = query.RecordCount();
    timer.restart();
    query.Close();
    const double closeMs = timer.nsecsElapsed() / 1e6;
    std::printf("%-9s %9d  %-8s first row %8.2f ms (%s)  held %6d rows +%6ld KiB, after scrolling %6d rows +%6ld KiB;"
                " close %7.2f ms\n",
                qPrintable(backend), rows, qPrintable(label), firstRowMs, qPrintable(first), heldAtOpen,
                atOpen - before, heldAfterScroll, afterScroll - before, closeMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QList<int> sizes = QxBench::SizesFromArguments(argc, argv, {10000, 100000, 1000000});
    for (const QString& backend : QxTest::Backends()) {
        for (int rows : sizes) {
            QxTest::TestDatabase db(backend);
            if (!db.IsOpen()) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(backend), qPrintable(db.ErrorText()));
                return 1;
            }
            QElapsedTimer fill;
            fill.start();
            QString error;
            if (!fillVolumes(TDialect::ForConnection(QXDatabaseName), rows, &error)) {
                std::fprintf(stderr, "%s: filling failed: %s\n", qPrintable(backend), qPrintable(error));
                return 1;
            }
            std::printf("%-9s %9d  filled in %.1f s\n", qPrintable(backend), rows, fill.elapsed() / 1000.0);
            measure(backend, rows, QStringLiteral("plain"), QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE"));
            measure(backend, rows, QStringLiteral("by key"),
                    QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID"));
            // The reading connection of the first open is kept: the later opens only run their statement.
            measure(backend, rows, QStringLiteral("again"), QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE"));
            TQXQuery::ReleaseReaderConnections(QXDatabaseName);
        }
    }
    return 0;
}
