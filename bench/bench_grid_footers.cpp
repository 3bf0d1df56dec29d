// A list window's grid with footers over 10,000, 100,000 and 1,000,000 volumes:
// the time from opening the query to the first painted screen, with the count
// and sum footers filled, on SQLite and, when QX_TEST_PG is set, on PostgreSQL.
// The rows held after the first paint should stay at one block at every size:
// the footers come from the database, not from reading the result.
//
//   bench_grid_footers [rows ...]      (default: 10000 100000 1000000)
#include "DialectUnit.h"
#include "FontSetupUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "SchemaUnit.h"
#include "TestDatabase.h"
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// Creates the archive table from its schema description and fills it with one INSERT ... SELECT
// over the numbers 1 to rows, so the rows are made inside the database and not sent one by one.
// Gives false if the schema has no such table or if either statement fails.
bool fillVolumes(const TDialect& dialect, int rows)
{
    const TSchemaTable* table = FindSchemaTable(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
    if (!table || !ExecSqlOnDatabase(QXDatabaseName, SchemaCreateTableSql(*table, dialect)))
        return false;
    const QString columns = QStringLiteral("ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1");
    // Same order as the columns above. X = 4 gives R4, G001001, A4, the title with 4 in it, and 5
    // for NUMBER_FIELD1.
    const QString values = QStringLiteral("'R' || X, 'G001001', 'A' || X, '案卷题名第' || X || '号', X * 1.25");
    if (dialect.IsPostgres())
        return ExecSqlOnDatabase(QXDatabaseName,
                                 QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (%1) SELECT %2 FROM "
                                                "generate_series(1, ?) AS S(X)")
                                     .arg(columns, values),
                                 {rows});
    // The recursion starts at 1 and adds a row while X is below the bound count: for 3 it yields
    // 1, 2 and 3, then stops because 3 < 3 is false.
    return ExecSqlOnDatabase(QXDatabaseName,
                             QStringLiteral("WITH RECURSIVE S(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM S WHERE X < ?) "
                                            "INSERT INTO QX_ARCHIVE_MASTER_TABLE (%1) SELECT %2 FROM S")
                                 .arg(columns, values),
                             {rows});
}

TFieldsData column(const QString& name, const QString& caption, const QString& kind, const QString& footer)
{
    TFieldsData d;
    d.FieldName = name;
    d.Caption = caption;
    d.Kind = kind;
    d.Footer = footer;
    d.Visible = true;
    return d;
}

void measure(const QString& backend, int rows)
{
    TFieldsDataArray defs;
    defs.Append(column(QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), QStringLiteral("C"), QStringLiteral("@Count")));
    defs.Append(column(QStringLiteral("ARCHIVE_NAME"), QStringLiteral("题名"), QStringLiteral("C"), QStringLiteral("合计")));
    defs.Append(column(QStringLiteral("NUMBER_FIELD1"), QStringLiteral("数量"), QStringLiteral("N"), QStringLiteral("@Sum")));
    QElapsedTimer timer;
    // Started before the query and grid are built, so their construction and setup count towards
    // the first screen.
    timer.start();
    TQXQuery query;
    // Declared after the query and so destroyed before it, while the query it was given still
    // exists.
    TQXNDBGrid grid;
    grid.HundredRows = true;
    grid.SetFieldsData(defs);
    grid.SumList.Active = true;
    grid.SetFooterRowCount(1);
    grid.resize(900, 600);
    query.SetSql(QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 FROM "
                                "QX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID"));
    query.SetFieldsData(defs);
    query.SetDBNGride(&grid);
    grid.SetQuery(&query);
    query.OpenQuery();
    // Rendering into a pixmap forces layout and painting at once, with no shown window or event
    // loop; without it the clock would stop before anything was painted.
    grid.grab();
    const double ms = timer.nsecsElapsed() / 1e6;
    // Runs after the clock is read, so fetching the footer texts is not timed. For 10,000 rows the
    // count is 10,000 and the sum 1.25 * 50,005,000 = 62,506,250.
    std::printf("%-9s %9d  first screen %8.2f ms  held %6d rows  count %s  sum %s\n", qPrintable(backend), rows, ms,
                query.RecordCount(), qPrintable(grid.FooterText(grid.ColumnOfField(QStringLiteral("ARCHIVE_ID")))),
                qPrintable(grid.FooterText(grid.ColumnOfField(QStringLiteral("NUMBER_FIELD1")))));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which loads its platform plugin on construction; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyInterfaceFont();
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    for (const QString& backend : QxTest::Backends()) {
        for (int rows : sizes) {
            // One per size, as fillVolumes creates the table itself and numbers its rows from 1.
            QxTest::TestDatabase db(backend);
            if (!db.IsOpen() || !fillVolumes(TDialect::ForConnection(QXDatabaseName), rows)) {
                std::fprintf(stderr, "%s: cannot prepare %d rows: %s\n", qPrintable(backend), rows,
                             qPrintable(db.ErrorText()));
                return 1;
            }
            measure(backend, rows);
            // Called once measure has destroyed its query and grid, and before db goes at the end
            // of this pass.
            TQXQuery::ReleaseReaderConnections(QXDatabaseName);
        }
    }
    return 0;
}
