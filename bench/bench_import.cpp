// Speed of the Excel import of volumes into the intake table, side by side
// with the databases' own bulk loads of the same rows: sqlite3's ".import" of
// a CSV file, and PostgreSQL's COPY through psql (run when QX_TEST_PG is set).
// A generated 100,000-row x 20-column .xlsx is imported whole. Its parts are
// also timed alone: reading the sheet, the cell checks, and the writes of the
// converted rows (rolled back); the import runs them side by side. The
// sqlite3 and psql programs are used as installed (apt-get install sqlite3
// postgresql-client); nothing is installed here.
//
//   bench_import [ROWS]
//   bench_import --files DIR ROWS; bench_import --import-only DIR/volumes.xlsx COPY_OF_DIR/empty.db
//     (the import alone as a whole process, to time beside
//      sqlite3 COPY_OF_DIR/empty.db ".import --csv --skip 1 DIR/volumes.csv QX_TARCHIVE_MASTER_TABLE")
#include "BulkInsertUnit.h"
#include "DialectUnit.h"
#include "ExcelImportUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include "TestDatabase.h"
#include "TransactionScopeUnit.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <xlsxwriter.h>

namespace {

constexpr int Columns = 20;

// The sheet's columns and the intake fields they fill.
QStringList fields()
{
    QStringList f{QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_NAME")};
    for (int i = 1; i <= 10; ++i)
        f << QStringLiteral("TEXT_FIELD%1").arg(i);
    for (int i = 1; i <= 4; ++i)
        f << QStringLiteral("DATE_FIELD%1").arg(i);
    for (int i = 1; i <= 4; ++i)
        f << QStringLiteral("NUMBER_FIELD%1").arg(i);
    return f;
}

bool makeXlsx(const QString& path, int rows)
{
    const QStringList names = fields();
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "卷");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < Columns; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), names[c].toUtf8().constData(), nullptr);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            if (c < 12)
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c),
                                       QStringLiteral("档案%1-%2").arg(r).arg(c).toUtf8().constData(), nullptr);
            else if (c < 16)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), 36526 + (r + c) % 9000, date);
            else
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * 1.25 + c, nullptr);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// The same rows as the import stores them, as CSV in the table's column order.
bool makeCsv(const QString& path, int rows, QStringList* header)
{
    const QStringList names = fields();
    QStringList columns = FindSchemaTable(IntakeVolumeTable)->ColumnNames();
    *header = columns;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&f);
    out << columns.join(',') << '\n';
    for (int r = 1; r <= rows; ++r) {
        QStringList line;
        for (const QString& column : columns) {
            const int c = int(names.indexOf(column));
            if (column == QLatin1String("ARCHIVE_RECORD_ID"))
                line << QStringLiteral("K%1").arg(r);
            else if (column == QLatin1String("ARCHIVE_TYPE_ID"))
                line << QStringLiteral("001");
            else if (c < 0)
                line << QString();
            else if (c < 12)
                line << QStringLiteral("档案%1-%2").arg(r).arg(c);
            else if (c < 16)
                line << QDate(1899, 12, 30).addDays(36526 + (r + c) % 9000).toString(Qt::ISODate);
            else
                line << ShortestDecimal(r * 1.25 + c);
        }
        out << line.join(',') << '\n';
    }
    return true;
}

QList<TExcelMappingPair> mapping()
{
    QList<TExcelMappingPair> m;
    for (const QString& f : fields())
        m << TExcelMappingPair{f, f};
    return m;
}

TVolumeImportSetup benchSetup()
{
    TVolumeImportSetup setup;
    setup.Connection = QXDatabaseName;
    setup.ImportTypeId = QStringLiteral("001");
    setup.UserName = QStringLiteral("bench");
    setup.WorkDate = QStringLiteral("2026-03-15");
    setup.WorkstationNumber = QStringLiteral("1");
    setup.Mapping = mapping();
    return setup;
}

double seconds(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

struct TSplit {
    double read = 0, checks = 0, writes = 0, total = 0;
    int imported = 0;
};

// The rows as the import writes them: the mapped columns after the fixed ones.
QStringList writeColumns()
{
    return QStringList{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_TYPE_ID"),
                       QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE")}
        + fields();
}

TSplit runImport(const QString& path)
{
    TSplit s;
    QElapsedTimer t;
    {
        t.start();
        TSheetOpenResult opened = OpenSheetReader(path);
        qint64 chars = 0;
        for (bool ok = opened.Reader->First(); ok; ok = opened.Reader->Next())
            for (const TSheetCell& c : opened.Reader->Cells())
                chars += c.Text().size();
        s.read = seconds(t);
        if (chars == 0)
            std::printf("nothing read\n");
    }
    // Every row converted and kept, for the writes alone below.
    std::vector<QVariantList> rows;
    {
        t.start();
        TSheetOpenResult opened = OpenSheetReader(path);
        const QStringList targets = MatchImportColumns(opened.Reader->ColumnNames(), mapping(), IntakeVolumeTable, {});
        QList<TImportFieldKind> kinds;
        QList<int> widths;
        for (const QString& target : targets) {
            int w = 0;
            kinds << ImportFieldKindOf(IntakeVolumeTable, target, &w);
            widths << w;
        }
        int failed = 0;
        RunImportRows(*opened.Reader, {}, [&](const QVector<TSheetCell>& cells) {
            QVariantList values{QStringLiteral("W%1").arg(rows.size()), QStringLiteral("001"), QStringLiteral("bench"),
                                QDate(2026, 3, 15)};
            for (int i = 0; i < targets.size(); ++i) {
                QVariant v;
                if (!targets[i].isEmpty() && !ConvertImportCell(cells[i], kinds[i], widths[i], &v))
                    ++failed;
                values << v;
            }
            rows.push_back(std::move(values));
        });
        s.checks = seconds(t) - s.read;
        if (failed)
            std::printf("%d cells failed\n", failed);
    }
    {
        // The writes alone, in blocks as the import writes them; rolled back.
        TBulkInsert insert(QXDatabaseName, IntakeVolumeTable, writeColumns());
        for (QVariantList& row : rows)
            insert.PrepareValues(row);
        TTransactionScope scope(QXDatabaseName);
        t.start();
        for (size_t start = 0; start < rows.size(); start += 256) {
            std::vector<const QVariantList*> block;
            for (size_t i = start; i < std::min(rows.size(), start + 256); ++i)
                block.push_back(&rows[i]);
            if (!insert.InsertRows(block)) {
                std::printf("writes failed: %s\n", qPrintable(insert.ErrorText()));
                break;
            }
        }
        s.writes = seconds(t);
        scope.Rollback();
        rows.clear();
    }
    t.start();
    TSheetOpenResult opened = OpenSheetReader(path);
    const TVolumeImportResult result = RunVolumeImport(*opened.Reader, benchSetup());
    s.total = seconds(t);
    s.imported = result.Imported;
    return s;
}

double runProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::printf("%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return seconds(t);
}

void report(const char* backend, const TSplit& s, double limit, const char* limitName)
{
    // Each part timed alone; the import overlaps the reading and the checks with the writes.
    std::printf("%-10s import %6.2f s, %d rows; alone: read %.2f, checks %.2f, writes %.2f; %s %.2f s; ratio %.2f\n",
                backend, s.total, s.imported, s.read, s.checks, s.writes, limitName, limit,
                limit > 0 ? s.total / limit : 0.0);
}

// For timing whole processes side by side: "--files DIR ROWS" writes
// DIR/volumes.xlsx, DIR/volumes.csv and DIR/empty.db (the schema, no rows);
// "--import-only XLSX DB" imports the workbook into the SQLite file DB.
int wholeProcessMode(const QStringList& args)
{
    if (args.size() == 4 && args[1] == QLatin1String("--files")) {
        const QDir dir(args[2]);
        QStringList header;
        if (!makeXlsx(dir.filePath(QStringLiteral("volumes.xlsx")), args[3].toInt())
            || !makeCsv(dir.filePath(QStringLiteral("volumes.csv")), args[3].toInt(), &header))
            return 1;
        QFile::remove(dir.filePath(QStringLiteral("empty.db")));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QXDatabaseName);
            db.setDatabaseName(dir.filePath(QStringLiteral("empty.db")));
            QString error;
            if (!db.open() || !PrepareOpenedConnection(QXDatabaseName) || !QxTest::CreateSchema(&error))
                return 1;
            db.close();
        }
        QSqlDatabase::removeDatabase(QXDatabaseName);
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("--import-only")) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QXDatabaseName);
        db.setDatabaseName(args[3]);
        if (!db.open() || !PrepareOpenedConnection(QXDatabaseName))
            return 1;
        TSheetOpenResult opened = OpenSheetReader(args[2]);
        if (!opened.Reader)
            return 1;
        return RunVolumeImport(*opened.Reader, benchSetup()).Imported > 0 ? 0 : 1;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ResetRuntimeDefaults();
    if (argc > 1 && QByteArray(argv[1]).startsWith("--"))
        return wholeProcessMode(app.arguments());
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("volumes.xlsx"));
    const QString csv = dir.filePath(QStringLiteral("volumes.csv"));
    QStringList header;
    if (!makeXlsx(xlsx, rows) || !makeCsv(csv, rows, &header)) {
        std::printf("could not write the files\n");
        return 1;
    }
    std::printf("%d rows x %d columns\n", rows, Columns);

    for (const QString& backend : QxTest::Backends()) {
        QxTest::TestDatabase db(backend);
        QString error;
        if (!db.IsOpen() || !QxTest::CreateSchema(&error)) {
            std::printf("%s: %s %s\n", qPrintable(backend), qPrintable(db.ErrorText()), qPrintable(error));
            return 1;
        }
        const TSplit split = runImport(xlsx);
        ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("DELETE FROM QX_TARCHIVE_MASTER_TABLE"));
        double limit = -1;
        if (!db.IsPostgres()) {
            QSqlDatabase::database(QXDatabaseName).close(); // sqlite3 gets the file to itself
            limit = runProcess(QStringLiteral("sqlite3"),
                               {db.DatabaseName(), QStringLiteral(".import --csv --skip 1 ") + csv
                                                       + QStringLiteral(" QX_TARCHIVE_MASTER_TABLE")});
            QSqlDatabase::database(QXDatabaseName).open();
            report("sqlite", split, limit, "sqlite3 .import");
        } else {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGPASSWORD"), QxTest::PgParameter(QStringLiteral("password")));
            QStringList args{QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
            for (const char* key : {"host", "port", "user"}) {
                const QString value = QxTest::PgParameter(QString::fromLatin1(key));
                if (!value.isEmpty())
                    args << QStringLiteral("--%1=%2").arg(QString::fromLatin1(key), value);
            }
            args << QStringLiteral("--dbname=") + db.DatabaseName();
            args << QStringLiteral("-c")
                 << QStringLiteral("\\copy QX_TARCHIVE_MASTER_TABLE (%1) FROM '%2' WITH (FORMAT csv, HEADER true)")
                        .arg(header.join(','), csv);
            limit = runProcess(QStringLiteral("psql"), args, env);
            report("postgres", split, limit, "COPY");
        }
    }
    return 0;
}
