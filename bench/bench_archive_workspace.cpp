// The archive workspace over 10,000, 100,000 and 1,000,000 volumes (twenty
// defined fields, a four-level type tree) on SQLite and, when QX_TEST_PG is
// set, on PostgreSQL: the time to the first screen (rows painted, footers
// still being added up), to the footers shown, to a find with a LIKE
// condition and to a change of sort order on an indexed and an unindexed
// column, each beside the database's own time for the same statement run
// alone; the jump to the last row, to the first and into the middle, and
// 100,000 rows scrolled from there, with the heap and the resident size
// after them; a find that lands deep; the count of the list without footers
// arriving from the background; then scrolling to the end.
//
//   bench_archive_workspace [rows ...]      (default: 10000 100000 1000000)
#include "BenchCommon.h"
#include "ArchiveFormUnit.h"
#include "DBGridEh.h"
#include "QXFun.h"
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "TestDatabase.h"
#include "WorkspaceFixture.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>

using namespace QxTest;

namespace {

bool fill(bool postgres, int rows)
{
    // Four levels: every volume sits on one of them, all below 001.
    if (!CreateArchiveTypeTables() || !AddArchiveType("001", "文书档案", "G001", 1)
        || !AddArchiveType("001001", "永久", "001", 1) || !AddArchiveType("001001001", "2020年", "001001", 1)
        || !AddArchiveType("001001001001", "第一季度", "001001001", 1) || !AddArchiveType("002", "科技档案", "G001", 2))
        return false;
    QList<TFieldRowSpec> specs{{"ARCHIVE_ID", "档号", "String", "T", 1, true},
                               {"ARCHIVE_NAME", "题名", "String", "T", 2, true}};
    for (int i = 1; i <= 4; ++i)
        specs << TFieldRowSpec{QStringLiteral("DATE_FIELD%1").arg(i), QStringLiteral("日期%1").arg(i), "Date", "D", 2 + i};
    for (int i = 1; i <= 10; ++i)
        specs << TFieldRowSpec{QStringLiteral("TEXT_FIELD%1").arg(i), QStringLiteral("文本%1").arg(i), "String", "T", 6 + i};
    for (int i = 1; i <= 3; ++i)
        specs << TFieldRowSpec{QStringLiteral("NUMBER_FIELD%1").arg(i), QStringLiteral("数量%1").arg(i), "Float", "T",
                               16 + i};
    specs << TFieldRowSpec{"TEXT_NOTE", "备注", "String", "T", 21};
    for (const TFieldRowSpec& s : specs)
        if (!AddFieldRow("001", s))
            return false;
    QString texts;
    for (int i = 1; i <= 10; ++i)
        texts += QStringLiteral(", '文本%1-' || (X %% 97)").arg(i);
    QString dates = postgres ? QStringLiteral(", DATE '2020-01-01' + (X % 1000)") : QStringLiteral(", date('2020-01-01', '+' || (X % 1000) || ' days')");
    const QString type = QStringLiteral("CASE X % 4 WHEN 0 THEN '001' WHEN 1 THEN '001001' WHEN 2 THEN '001001001' "
                                        "ELSE '001001001001' END");
    QString select = QStringLiteral("SELECT 'R' || X, ") + type + QStringLiteral(
                         ", 'A' || X, '案卷题名第' || X || '号', '未审核', '管理员'")
        + dates + dates + dates + dates + texts.replace(QStringLiteral("%%"), QStringLiteral("%"))
        + QStringLiteral(", X * 1.25, X % 10, 3.5, '备注' || X");
    const QString columns = QStringLiteral(
        "ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, STATUS, CREATE_NAME, DATE_FIELD1, DATE_FIELD2, "
        "DATE_FIELD3, DATE_FIELD4, TEXT_FIELD1, TEXT_FIELD2, TEXT_FIELD3, TEXT_FIELD4, TEXT_FIELD5, TEXT_FIELD6, "
        "TEXT_FIELD7, TEXT_FIELD8, TEXT_FIELD9, TEXT_FIELD10, NUMBER_FIELD1, NUMBER_FIELD2, NUMBER_FIELD3, TEXT_NOTE");
    if (postgres)
        return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (%1) %2 FROM generate_series(1, ?) AS S(X)")
                        .arg(columns, select),
                    {rows})
            // Left as autovacuum leaves a working database: every row's commit
            // noted on its page and the pages marked all-visible. Without it the
            // first scan after the load (whichever is measured first, the
            // footers' as a rule) writes every page of the table as it notes them.
            && ExecPlain(QStringLiteral("VACUUM (ANALYZE) QX_ARCHIVE_MASTER_TABLE"));
    return Exec(QStringLiteral("WITH RECURSIVE S(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM S WHERE X < ?) "
                               "INSERT INTO QX_ARCHIVE_MASTER_TABLE (%1) %2 FROM S")
                    .arg(columns, select),
                {rows});
}

long statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name(key);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

long residentKiB() { return statusKiB("VmRSS:"); }
// Resident memory without the pages of files mapped in (the program's code and its libraries).
long anonymousKiB() { return statusKiB("RssAnon:"); }
// The most resident at any time so far (the fill included).
long peakKiB() { return statusKiB("VmHWM:"); }

// A fresh query of the list as the window runs it, painted: its first screen.
double refreshMs(TArchiveForm& form)
{
    QElapsedTimer t;
    t.start();
    form.QueriedTypeId.clear();
    form.QueryIsCurrent = false;
    form.RefreshQuery();
    form.DBGrid1->repaint();
    return t.nsecsElapsed() / 1e6;
}

// From the start of a refresh to its footers shown (the events that bring them processed).
double longestFooterStepMs = 0; // the longest the interface was busy at a time while the footers came

double footersMs(TArchiveForm& form, const QElapsedTimer& since)
{
    longestFooterStepMs = 0;
    QElapsedTimer step;
    while (form.DBGrid1->FooterPending()) {
        step.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        longestFooterStepMs = qMax(longestFooterStepMs, step.nsecsElapsed() / 1e6);
    }
    form.DBGrid1->repaint();
    return since.nsecsElapsed() / 1e6;
}

// The database's own time for a statement, every row read.
double databaseMs(const QString& sql, const QVariantList& values)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return -1;
    while (q.next()) {
    }
    return t.nsecsElapsed() / 1e6;
}

double firstBlockMs(TArchiveForm& form)
{
    return databaseMs(form.Query->SqlText() + QStringLiteral(" LIMIT %1").arg(form.Query->FetchBlockSize),
                      form.Query->SqlValues());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QList<int> sizes = QxBench::SizesFromArguments(argc, argv, {10000, 100000, 1000000});
    for (const QString& backend : Backends()) {
        for (int rows : sizes) {
            ResetRuntimeDefaults();
            TestDatabase db(backend);
            if (!db.IsOpen()) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(backend), qPrintable(db.ErrorText()));
                return 1;
            }
            QElapsedTimer t;
            t.start();
            if (!fill(db.IsPostgres(), rows)) {
                std::fprintf(stderr, "%s: filling failed\n", qPrintable(backend));
                return 1;
            }
            std::printf("%-9s %8d volumes filled in %.1f s\n", qPrintable(backend), rows, t.elapsed() / 1000.0);
            LogOn(QStringLiteral("U01"), true);
            TMessageRecorder rec;
            const long base = QxBench::HeapKiB();
            {
                TModalScript script;
                script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(0));
                TArchiveForm form;
                t.restart();
                form.show();
                while (form.Initialising)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                const double startMs = t.nsecsElapsed() / 1e6;
                QElapsedTimer since;
                since.start();
                const double firstMs = refreshMs(form);
                const double footMs = footersMs(form, since);
                const double footStepMs = longestFooterStepMs;
                const double firstDb = firstBlockMs(form);
                const double footDb = databaseMs(form.DBGrid1->SumList.LastStatementSql(),
                                                 form.DBGrid1->SumList.LastStatementValues());
                const int count = form.DBGrid1->ColumnOfField(QStringLiteral("ARCHIVE_ID"));
                const QString footer = form.DBGrid1->FooterText(count);
                const QString sum = form.DBGrid1->FooterText(form.DBGrid1->ColumnOfField(QStringLiteral("NUMBER_FIELD1")));
                const long afterFirst = QxBench::HeapKiB();
                const qint64 held = form.Query->RowSet().Window() ? form.Query->RowSet().Window()->ResidentRows()
                                                                   : qint64(form.Query->RecordCount());
                std::printf("%-9s %8d  start %7.1f ms; first screen %7.1f ms (database %7.1f ms; %lld rows held); "
                            "footers %7.1f ms (database %7.1f ms; count %s, sum %s; the interface busy at most %.1f ms "
                            "at a time)\n",
                            qPrintable(backend), rows, startMs, firstMs, firstDb, held, footMs, footDb,
                            qPrintable(footer), qPrintable(sum), footStepMs);

                form.FindCondition = TSqlFragment(QStringLiteral("(ARCHIVE_NAME Like ?)"), {QStringLiteral("%第1234%")});
                since.restart();
                const double likeMs = refreshMs(form);
                const double likeFootMs = footersMs(form, since);
                const double likeDb = firstBlockMs(form);
                const QString likeCount = form.DBGrid1->FooterText(count);

                form.FindCondition = {};
                form.OrderClause = QStringLiteral(" ORDER BY ARCHIVE_ID");
                const double sortIndexedMs = refreshMs(form);
                const double sortIndexedDb = firstBlockMs(form);
                form.OrderClause = QStringLiteral(" ORDER BY ARCHIVE_NAME");
                const double sortMs = refreshMs(form);
                const double sortDb = firstBlockMs(form);
                std::printf("%-9s %8d  LIKE %7.1f ms (database %7.1f ms), its footers %7.1f ms (%s); sort by the "
                            "indexed number %7.1f ms (database %7.1f ms), by the unindexed title %7.1f ms (database "
                            "%7.1f ms)\n",
                            qPrintable(backend), rows, likeMs, likeDb, likeFootMs, qPrintable(likeCount),
                            sortIndexedMs, sortIndexedDb, sortMs, sortDb);
                footersMs(form, since);

                // Jumps, on the indexed order: to the last row (the list's last
                // block read by the reversed order), back to the first, into the
                // middle (the count, then a read by position), then 100,000 rows
                // scrolled one by one from there.
                form.OrderClause = QStringLiteral(" ORDER BY ARCHIVE_ID");
                refreshMs(form);
                footersMs(form, since);
                TQXQuery& q = *form.Query;
                t.restart();
                q.Last();
                form.DBGrid1->repaint();
                QCoreApplication::processEvents();
                const double lastMs = t.nsecsElapsed() / 1e6;
                const QString lastKey = q.Text(QStringLiteral("ARCHIVE_RECORD_ID"));
                const int lastRecNo = q.RecNo();
                const int lastCount = q.RecordCount();
                double lastDb = -1;
                if (const TRowWindow* w = q.RowSet().Window()) {
                    const TSqlFragment end = w->Order().LastRows(q.FetchBlockSize);
                    lastDb = databaseMs(end.Sql, end.Values);
                }
                t.restart();
                q.First();
                form.DBGrid1->repaint();
                const double firstAgainMs = t.nsecsElapsed() / 1e6;
                t.restart();
                const qint64 total = q.TotalRecordCount();
                q.SetRecNo(int(total / 2));
                form.DBGrid1->repaint();
                QCoreApplication::processEvents();
                const double middleMs = t.nsecsElapsed() / 1e6;
                // The database's own time for what the jump walks: the order's
                // columns up to the row before (ours), and, for comparison, an
                // offset read of the whole rows there.
                double middleDb = -1, middleOffsetDb = -1;
                if (const TRowWindow* w = q.RowSet().Window()) {
                    const TSqlFragment narrow = w->Order().OrderValuesAt(total / 2 - 2, q.FetchBlockSize);
                    middleDb = databaseMs(narrow.Sql, narrow.Values);
                    const TSqlFragment offset = w->Order().RowsAt(total / 2 - 1 - q.FetchBlockSize / 2, q.FetchBlockSize);
                    middleOffsetDb = databaseMs(offset.Sql, offset.Values);
                }
                const QString middleKey = q.Text(QStringLiteral("ARCHIVE_RECORD_ID"));
                t.restart();
                // Each row read as a control showing the current record reads it.
                qint64 shown = 0;
                for (int i = 0; i < 100000 && !q.Eof(); ++i) {
                    q.Next();
                    shown += q.Text(QStringLiteral("ARCHIVE_ID")).size();
                }
                form.DBGrid1->repaint();
                QCoreApplication::processEvents();
                const double stepMs = t.nsecsElapsed() / 1e6;
                (void)shown;

                // A find that lands deep: the database's first match, placed by
                // a count of the rows before it; beside it the database's own
                // time for the same statements run alone.
                q.First();
                const QString wanted = QStringLiteral("R%1").arg(rows / 10 * 7 + 3);
                t.restart();
                const bool located = q.Locate(QStringLiteral("ARCHIVE_RECORD_ID"), {wanted});
                form.DBGrid1->repaint();
                QCoreApplication::processEvents();
                const double findMs = t.nsecsElapsed() / 1e6;
                const int foundRecNo = q.RecNo();
                double findDb = -1;
                if (const TRowWindow* w = q.RowSet().Window()) {
                    const TSqlFragment match =
                        w->Order().Matching(TSqlFragment(QStringLiteral("QX_FIND.ARCHIVE_RECORD_ID = ?"), {wanted}))
                        + QStringLiteral(" LIMIT 1");
                    findDb = databaseMs(match.Sql, match.Values);
                    QVariantList row;
                    for (int f = 0; f < q.FieldCount(); ++f)
                        row << q.RowValue(q.RecNo() - 1, f);
                    for (const TSqlFragment& part : w->Order().CountsBefore(row))
                        findDb += databaseMs(part.Sql, part.Values);
                }
                std::printf("%-9s %8d  to the middle: the order's columns walked by the database alone %7.1f ms, "
                            "an offset read of whole rows there %7.1f ms (%s); a find that lands deep %7.1f ms "
                            "(database %7.1f ms; %s %s at row %d)\n",
                            qPrintable(backend), rows, middleDb, middleOffsetDb, qPrintable(middleKey), findMs, findDb,
                            qPrintable(wanted), located ? "found" : "NOT FOUND", foundRecNo);
                const long afterJumps = QxBench::HeapKiB();
                std::printf("%-9s %8d  to the last row %7.1f ms (database %7.1f ms; %s, row %d of %d known so far); "
                            "back to the first %7.1f ms; to the middle %7.1f ms (row %d of %lld); 100,000 rows on "
                            "%7.1f ms; heap +%ld KiB, resident %ld KiB (%ld KiB not mapped from files, peak %ld KiB), %lld rows held\n",
                            qPrintable(backend), rows, lastMs, lastDb, qPrintable(lastKey), lastRecNo, lastCount, firstAgainMs, middleMs,
                            q.RecNo(), total, stepMs, afterJumps - base, residentKiB(), anonymousKiB(), peakKiB(),
                            q.RowSet().Window() ? q.RowSet().Window()->ResidentRows() : qint64(q.RecordCount()));
                std::fflush(stdout);

                // The same list without footers: its count comes from the
                // background, after the first screen; beside it the database's
                // own time for the count.
                {
                    TQXQuery plain;
                    plain.FetchBlockSize = form.Query->FetchBlockSize;
                    plain.SetFastFirstBlock(true, QStringLiteral("ARCHIVE_RECORD_ID"));
                    plain.SetSql(form.Query->SqlText(), form.Query->SqlValues());
                    QTableView view;
                    view.setModel(&plain);
                    view.resize(800, 600);
                    t.restart();
                    plain.Open();
                    view.show();
                    view.repaint();
                    const double openMs = t.nsecsElapsed() / 1e6;
                    // The longest the interface thread was busy at a time meanwhile (the arrival included).
                    double longestMs = 0;
                    QElapsedTimer step;
                    while (plain.RecordCount() < total && t.elapsed() < 120000) {
                        step.start();
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                        longestMs = qMax(longestMs, step.nsecsElapsed() / 1e6);
                    }
                    const double countMs = t.nsecsElapsed() / 1e6;
                    QCoreApplication::processEvents();
                    const double countDb = databaseMs(plain.RowSet().CountSql(), plain.SqlValues());
                    std::printf("%-9s %8d  without footers: first screen %7.1f ms, the count in (%d rows, scroll "
                                "range %d) %7.1f ms (database %7.1f ms); the interface busy at most %.1f ms at a time\n",
                                qPrintable(backend), rows, openMs, plain.RecordCount(),
                                view.verticalScrollBar()->maximum(), countMs, countDb, longestMs);
                    std::fflush(stdout);
                }

                // Opened again and read through to the end as a grid scrolled down does
                // (above 1,000,000 volumes left out: it is not a goal and takes minutes).
                refreshMs(form);
                t.restart();
                while (rows <= 1000000 && form.Query->canFetchMore(QModelIndex()))
                    form.Query->fetchMore(QModelIndex());
                const double scrollMs = t.nsecsElapsed() / 1e6;
                const long afterScroll = QxBench::HeapKiB();
                std::printf("%-9s %8d  heap +%ld KiB after the first screen; scrolled to the end (%d rows, %.1f s) "
                            "+%ld KiB; resident %ld KiB (%ld KiB not mapped from files)\n",
                            qPrintable(backend), rows, afterFirst - base, form.Query->RecordCount(), scrollMs / 1000.0,
                            afterScroll - base, residentKiB(), anonymousKiB());
                std::fflush(stdout);
                if (!rec.IsEmpty())
                    std::printf("  messages: %s\n", qPrintable(rec.Texts().join(QLatin1Char('|'))));
            }
            TQXQuery::ReleaseReaderConnections(QXDatabaseName);
        }
    }
    return 0;
}
