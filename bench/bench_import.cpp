// Speed of the Excel import of volumes into the intake table, side by side
// with the databases' own bulk loads of the same rows: sqlite3's ".import" of
// a CSV file, and PostgreSQL's COPY through psql's \copy (when QX_TEST_PG is
// set). A generated 100,000-row x 20-column .xlsx is imported whole, in this
// process and as a process of its own beside the peer's; wall and CPU time,
// ratios ours/peer (below 1: ours took less). Its parts are also timed alone,
// one after the other: reading the sheet, the conversions of the cells read,
// and the writes of the converted rows (rolled back); the import runs them
// side by side. sqlite3 and psql are used as installed (apt-get install
// sqlite3 postgresql-client); a peer that cannot run fails the benchmark
// unless --no-peers is given.
//
//   bench_import [--no-peers] [ROWS]
//   bench_import --files DIR ROWS [PGNAME]
//     writes DIR/volumes.xlsx, DIR/volumes.csv (the same rows as stored, in the
//     table's column order), DIR/empty.db (the schema, no rows) and DIR/empty-shell.db
//     (the same for the sqlite3 shell: its pinyin indexes in byte order); with PGNAME
//     also a PostgreSQL database of that name with the schema on the QX_TEST_PG server
//   bench_import --import-only DIR/volumes.xlsx DB
//     the import alone as a whole process, into the SQLite file DB (a copy of
//     empty.db) or, for DB pg:PGNAME, into that database; to time beside
//       sqlite3 COPY_OF_EMPTY_SHELL_DB ".import --csv --skip 1 DIR/volumes.csv QX_TARCHIVE_MASTER_TABLE"
//       psql "$QX_TEST_PG dbname=PGNAME" -c "\copy QX_TARCHIVE_MASTER_TABLE FROM 'DIR/volumes.csv' WITH (FORMAT csv, HEADER true)"
//     (empty the table before each run on PostgreSQL, for both)
#include "BenchClock.h"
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
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

// The parts alone, then the import.
struct TSplit {
    QxBench::TTimes open, read, convert, write, total;
    int imported = 0;
};

// The rows as the import writes them: the mapped columns after the fixed ones.
QStringList writeColumns()
{
    return QStringList{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_TYPE_ID"),
                       QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE")}
        + fields();
}

bool runImport(const QString& path, TSplit* s)
{
    // The sheet read alone; its rows kept for the conversions alone.
    std::vector<QVector<TSheetCell>> cells;
    QStringList columnNames;
    {
        QxBench::TClock clock;
        TSheetOpenResult opened = OpenSheetReader(path);
        if (!opened.Reader) {
            std::fprintf(stderr, "the workbook is refused: %s\n", qPrintable(opened.Reason));
            return false;
        }
        s->open = clock.Elapsed();
        columnNames = opened.Reader->ColumnNames();
        RunImportRows(*opened.Reader, {}, [&](const QVector<TSheetCell>& row) { cells.push_back(row); });
        s->read = clock.Elapsed();
    }
    TBulkInsert insert(QXDatabaseName, IntakeVolumeTable, writeColumns());
    std::vector<TBulkRow> rows(cells.size());
    {
        // The conversions of the kept cells alone, into the values as the writes take them.
        const QStringList targets = MatchImportColumns(columnNames, mapping(), IntakeVolumeTable, {});
        QList<TImportFieldKind> kinds;
        QList<int> widths;
        for (const QString& target : targets) {
            int w = 0;
            kinds << ImportFieldKindOf(IntakeVolumeTable, target, &w);
            widths << w;
        }
        int failed = 0;
        QxBench::TClock clock;
        for (size_t r = 0; r < cells.size(); ++r) {
            TBulkRow& values = rows[r];
            insert.StartRow(values);
            values.AddText(QStringLiteral("W%1").arg(r));
            values.AddText(QStringLiteral("001"));
            values.AddText(QStringLiteral("bench"));
            values.AddDate(QDate(2026, 3, 15));
            for (int i = 0; i < targets.size(); ++i) {
                if (targets[i].isEmpty())
                    values.AddNull();
                else if (!AddImportCell(cells[r][i], kinds[i], widths[i], values))
                    ++failed;
            }
        }
        s->convert = clock.Elapsed();
        if (failed) {
            std::fprintf(stderr, "%d cells failed their conversion\n", failed);
            return false;
        }
    }
    cells.clear();
    {
        // The writes alone, in blocks as the import writes them; rolled back.
        TTransactionScope scope(QXDatabaseName);
        QxBench::TClock clock;
        constexpr size_t BlockRows = 4096;
        for (size_t start = 0; start < rows.size(); start += BlockRows) {
            std::vector<const TBulkRow*> block;
            for (size_t i = start; i < std::min(rows.size(), start + BlockRows); ++i)
                block.push_back(&rows[i]);
            if (!insert.InsertBlock(block)) {
                std::fprintf(stderr, "the writes failed: %s\n", qPrintable(insert.ErrorText()));
                return false;
            }
        }
        s->write = clock.Elapsed();
        scope.Rollback();
        rows.clear();
    }
    QxBench::TClock clock;
    TSheetOpenResult opened = OpenSheetReader(path);
    const TVolumeImportResult result = RunVolumeImport(*opened.Reader, benchSetup());
    s->total = clock.Elapsed();
    s->imported = result.Imported;
    return true;
}

void report(const char* backend, const TSplit& s)
{
    std::printf("%-8s import in this process: %s, %d rows\n", backend, QxBench::TimesText(s.total).constData(),
                s.imported);
    std::printf("%-8s alone: open %s; read (open included) %s; conversions %s; writes %s\n", backend,
                QxBench::TimesText(s.open).constData(), QxBench::TimesText(s.read).constData(),
                QxBench::TimesText(s.convert).constData(), QxBench::TimesText(s.write).constData());
}

// forShell: the sqlite3 shell knows no collation of the program's own, so its
// copy keeps the pinyin-ordered indexes as the same indexes in byte order, the
// same amount of index upkeep for the load.
bool makeEmptySqlite(const QString& path, bool forShell = false)
{
    QFile::remove(path);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QXDatabaseName);
        db.setDatabaseName(path);
        QString error;
        ok = db.open() && PrepareOpenedConnection(QXDatabaseName) && QxTest::CreateSchema(&error);
        if (ok && forShell) {
            QSqlQuery q(db);
            QStringList indexes;
            ok = q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql LIKE "
                                       "'%COLLATE QX_PINYIN%'"));
            while (ok && q.next())
                indexes << q.value(0).toString() << q.value(1).toString();
            q.finish();
            for (int i = 0; ok && i + 1 < indexes.size(); i += 2) {
                QString binary = indexes[i + 1];
                binary.replace(QStringLiteral(" COLLATE QX_PINYIN"), QString());
                ok = q.exec(QStringLiteral("DROP INDEX \"%1\"").arg(indexes[i])) && q.exec(binary);
            }
            if (!ok)
                error = q.lastError().text();
        }
        if (!ok)
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        db.close();
    }
    QSqlDatabase::removeDatabase(QXDatabaseName);
    return ok;
}

// The psql command for \copy of the CSV into the database name.
QStringList psqlArguments(const QString& database, const QString& csv)
{
    QStringList args{QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
    for (const char* key : {"host", "port", "user"}) {
        const QString value = QxTest::PgParameter(QString::fromLatin1(key));
        if (!value.isEmpty())
            args << QStringLiteral("--%1=%2").arg(QString::fromLatin1(key), value);
    }
    args << QStringLiteral("--dbname=") + database << QStringLiteral("-c")
         << QStringLiteral("\\copy QX_TARCHIVE_MASTER_TABLE FROM '%1' WITH (FORMAT csv, HEADER true)").arg(csv);
    return args;
}

QStringList psqlEnvironment()
{
    const QString password = QxTest::PgParameter(QStringLiteral("password"));
    return password.isEmpty() ? QStringList() : QStringList{QStringLiteral("PGPASSWORD=") + password};
}

int countRows() { return int(QueryNumberValue(QXDatabaseName, QStringLiteral("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE"))); }

// "--files DIR ROWS [PGNAME]" and "--import-only XLSX DB", for timing whole processes side by side.
int wholeProcessMode(const QStringList& args)
{
    if ((args.size() == 4 || args.size() == 5) && args[1] == QLatin1String("--files")) {
        const QDir dir(args[2]);
        QStringList header;
        if (!makeXlsx(dir.filePath(QStringLiteral("volumes.xlsx")), args[3].toInt())
            || !makeCsv(dir.filePath(QStringLiteral("volumes.csv")), args[3].toInt(), &header)
            || !makeEmptySqlite(dir.filePath(QStringLiteral("empty.db")))
            || !makeEmptySqlite(dir.filePath(QStringLiteral("empty-shell.db")), true))
            return 1;
        if (args.size() == 5) {
            QString error;
            if (!QxTest::PgAdminExec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(args[4]),
                                     &error)
                || !QxTest::OpenExistingDatabase(QStringLiteral("postgres"), args[4], QXDatabaseName, &error)
                || !QxTest::CreateSchema(&error)) {
                std::fprintf(stderr, "PostgreSQL database %s: %s\n", qPrintable(args[4]), qPrintable(error));
                return 1;
            }
        }
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("--import-only")) {
        QString error;
        const bool pg = args[3].startsWith(QLatin1String("pg:"));
        if (!QxTest::OpenExistingDatabase(pg ? QStringLiteral("postgres") : QStringLiteral("sqlite"),
                                          pg ? args[3].mid(3) : args[3], QXDatabaseName, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(args[3]), qPrintable(error));
            return 1;
        }
        TSheetOpenResult opened = OpenSheetReader(args[2]);
        if (!opened.Reader) {
            std::fprintf(stderr, "the workbook is refused: %s\n", qPrintable(opened.Reason));
            return 1;
        }
        return RunVolumeImport(*opened.Reader, benchSetup()).Imported > 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: bench_import [--no-peers] [ROWS] | --files DIR ROWS [PGNAME] | --import-only XLSX DB\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ResetRuntimeDefaults();
    QStringList args = app.arguments();
    const bool peers = !args.contains(QStringLiteral("--no-peers"));
    args.removeAll(QStringLiteral("--no-peers"));
    if (args.size() > 1 && args[1].startsWith(QLatin1String("--")))
        return wholeProcessMode(args);
    const int rows = args.size() > 1 ? args[1].toInt() : 100000;
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("volumes.xlsx"));
    const QString csv = dir.filePath(QStringLiteral("volumes.csv"));
    QStringList header;
    if (!makeXlsx(xlsx, rows) || !makeCsv(csv, rows, &header)) {
        std::fprintf(stderr, "could not write the files\n");
        return 1;
    }
    std::printf("%d rows x %d columns\n", rows, Columns);
    const QString self = QCoreApplication::applicationFilePath();
    bool ok = true;

    // The whole processes' figures, or the failure that kept them from being taken.
    const auto compare = [&](const char* backend, const char* peerName, const QxBench::TRun& ours,
                             const QxBench::TRun& peer) {
        if (!ours.Failure.isEmpty()) {
            std::fprintf(stderr, "%s: our import as a process: %s\n", backend, qPrintable(ours.Failure));
            ok = false;
        } else if (!peer.Failure.isEmpty()) {
            QxBench::PeerFailed(peerName, peer.Failure);
            ok = false;
        } else {
            std::printf("%-8s whole processes: import %s; %s %s; %s\n", backend,
                        QxBench::TimesText(ours.Times).constData(), peerName,
                        QxBench::TimesText(peer.Times).constData(), QxBench::RatioText(ours.Times, peer.Times).constData());
        }
    };

    for (const QString& backend : QxTest::Backends()) {
        const QByteArray name = backend.toLatin1();
        const bool postgres = backend == QLatin1String("postgres");
        {
            QxTest::TestDatabase db(backend);
            QString error;
            if (!db.IsOpen() || !QxTest::CreateSchema(&error)) {
                std::fprintf(stderr, "%s: %s %s\n", name.constData(), qPrintable(db.ErrorText()), qPrintable(error));
                return 1;
            }
            TSplit split;
            if (!runImport(xlsx, &split))
                return 1;
            report(name.constData(), split);
            if (split.imported != rows) {
                std::fprintf(stderr, "%s: %d rows imported of %d\n", name.constData(), split.imported, rows);
                ok = false;
            }
            if (peers && postgres) {
                // Whole processes: ours, then psql, each into the emptied table.
                const auto empty = [] {
                    return ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("TRUNCATE QX_TARCHIVE_MASTER_TABLE"));
                };
                empty();
                QxBench::TRun ours = QxBench::RunProgram(
                    self, {QStringLiteral("--import-only"), xlsx, QStringLiteral("pg:") + db.DatabaseName()});
                const int imported = countRows();
                empty();
                QxBench::TRun peer = QxBench::RunProgram(QStringLiteral("psql"), psqlArguments(db.DatabaseName(), csv),
                                                         psqlEnvironment());
                const int copied = countRows();
                if (ours.Ok && imported != rows)
                    ours.Failure = QStringLiteral("%1 rows imported of %2").arg(imported).arg(rows);
                if (peer.Ok && copied != rows)
                    peer.Failure = QStringLiteral("%1 rows copied of %2").arg(copied).arg(rows);
                compare(name.constData(), "psql \\copy", ours, peer);
            }
        }
        if (peers && !postgres) {
            // Whole processes: ours, then sqlite3, each into a file of its own with the empty schema.
            const QString ourDb = dir.filePath(QStringLiteral("ours.db"));
            const QString peerDb = dir.filePath(QStringLiteral("peer.db"));
            if (!makeEmptySqlite(ourDb) || !makeEmptySqlite(peerDb, true))
                return 1;
            const QxBench::TRun ours = QxBench::RunProgram(self, {QStringLiteral("--import-only"), xlsx, ourDb});
            QxBench::TRun peer = QxBench::RunProgram(
                QStringLiteral("sqlite3"),
                {peerDb, QStringLiteral(".import --csv --skip 1 ") + csv + QStringLiteral(" QX_TARCHIVE_MASTER_TABLE")});
            if (peer.Ok && !peer.Errors.trimmed().isEmpty())
                peer.Failure = QString::fromLocal8Bit(peer.Errors.trimmed());
            compare(name.constData(), "sqlite3 .import", ours, peer);
        }
    }
    return ok ? 0 : 1;
}
