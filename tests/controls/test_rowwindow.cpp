// The windowed rows of a long list: jumping to the end, into the middle and
// back gives every row once and in the list's order whatever the order (ties,
// nulls, descending, pinyin, a find condition with OR, no key at all), the
// rows held stay within the window, and rows that another workstation adds
// or deletes meanwhile are listed as the database holds them when they are read.
#include "HeldStatements.h"
#include "BackgroundQueryUnit.h"
#include "DBSumLst.h"
#include "MessageRecorder.h"
#include "QXFun.h"
#include "QXListOrderUnit.h"
#include "QXQueryUnit.h"
#include "QXRowWindowUnit.h"
#include "SqlHelpers.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include "TextOrderUnit.h"
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace QxTest;

namespace {

constexpr int ListRows = 20000;
constexpr int Block = 200;
constexpr int Window = 800;

const QStringList Fields{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_ID"),
                         QStringLiteral("ARCHIVE_NAME"), QStringLiteral("NUMBER_FIELD1")};

// Twenty thousand rows: ids with ties and nulls, Chinese titles, numbers with nulls.
bool makeList(bool postgres)
{
    if (!Exec(QStringLiteral("CREATE TABLE WLIST (ARCHIVE_RECORD_ID VARCHAR(20) NOT NULL PRIMARY KEY, "
                             "ARCHIVE_ID VARCHAR(40), ARCHIVE_NAME VARCHAR(100), NUMBER_FIELD1 INTEGER)")))
        return false;
    const QString series = postgres ? QStringLiteral("SELECT X FROM generate_series(1, %1) AS S(X)").arg(ListRows)
                                    : QStringLiteral("WITH RECURSIVE S(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM S "
                                                     "WHERE X < %1) SELECT X FROM S")
                                          .arg(ListRows);
    const QString pad = postgres ? QStringLiteral("LPAD(CAST(X AS VARCHAR), 6, '0')")
                                 : QStringLiteral("SUBSTR('000000' || X, -6, 6)");
    return Exec(QStringLiteral("INSERT INTO WLIST SELECT 'R' || %1, CASE WHEN X % 7 = 0 THEN NULL ELSE 'A' || (X % 900) END, "
                               "CASE X % 4 WHEN 0 THEN '人事' WHEN 1 THEN '财务' WHEN 2 THEN '档案' ELSE 'Zeta' END || (X % 300), "
                               "CASE WHEN X % 11 = 0 THEN NULL ELSE X * 10 END FROM (%2) Q")
                    .arg(pad, series));
}

QString ordered(const QString& sql) { return InTextOrder(sql, TDialect::ForConnection(QXDatabaseName)); }

QStringList keysOf(const QString& sql, const QVariantList& values)
{
    QStringList keys;
    QSqlQuery q = ExecStatement(QXDatabaseName, sql, values);
    while (q.next())
        keys << q.value(0).toString();
    return keys;
}

std::vector<QVariantList> firstRows(const QString& sql, const QVariantList& values)
{
    std::vector<QVariantList> rows;
    QSqlQuery q = ExecStatement(QXDatabaseName, sql + QStringLiteral(" LIMIT %1").arg(Block), values,
                                TNumberReading::Exact);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < Fields.size(); ++i)
            row << q.value(i);
        rows.push_back(row);
    }
    return rows;
}

// Follows the positions as they change, as the record set follows its current row.
class TCursor : public TRowWindowListener {
public:
    qint64 Pos = 0;
    bool Backward = false;
    qint64 Changes = 0;
    void RowsInserting(qint64 at, qint64 count) override
    {
        ++Changes;
        if (Pos >= at)
            Pos += count;
    }
    void RowsInserted() override {}
    void RowsRemoving(qint64 at, qint64 count) override
    {
        ++Changes;
        if (Pos >= at + count)
            Pos -= count;
        else if (Pos >= at)
            Pos = Backward ? at - 1 : at;
    }
    void RowsRemoved() override {}
    void RowsRead(qint64, qint64) override {}
};

struct TWalk {
    QStringList Keys;   // in list order
    qint64 MostHeld = 0;
};

// Visits every position from the end to the start (or the start to the end),
// as a user scrolling: the cursor stays on the row last visited while the next
// one is read, as the record set's current row does.
TWalk walk(TRowWindow& w, TCursor& cursor, bool backward, qint64 from = -1)
{
    TWalk out;
    cursor.Backward = backward;
    w.SetListener(&cursor);
    const int step = backward ? -1 : 1;
    cursor.Pos = (from >= 0 ? from : (backward ? w.Size() - 1 : 0)) - step;
    for (;;) {
        if (cursor.Pos >= 0 && cursor.Pos < w.Size())
            w.ReadBeside(cursor.Pos, step);
        for (int tries = 0; tries < 8; ++tries) {
            const qint64 target = cursor.Pos + step;
            if (target < 0 || target >= w.Size() || w.Resident(target))
                break;
            w.Ensure(target);
        }
        // The read may find rows beside an open gap: the cursor has followed them.
        const qint64 target = cursor.Pos + step;
        if (target < 0 || target >= w.Size())
            break;
        w.Ensure(target);
        const qint64 now = cursor.Pos + step;
        if (now < 0 || now >= w.Size())
            break;
        if (!w.Resident(now)) {
            out.Keys << QStringLiteral("<missing at %1>").arg(now);
            break;
        }
        cursor.Pos = now;
        w.SetPinned(now);
        out.Keys << w.Value(now, 0).toString();
        out.MostHeld = qMax(out.MostHeld, w.ResidentRows());
    }
    if (backward)
        std::reverse(out.Keys.begin(), out.Keys.end());
    return out;
}

} // namespace

class TestRowWindow : public QObject {
    Q_OBJECT

private slots:
    void statementsOfAnOrder_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("keyset");
        QTest::addColumn<bool>("reversible");
        // The order's values alone can be read to a position (a list of plain columns).
        QTest::addColumn<bool>("narrow");
        QTest::newRow("key order") << "SELECT A, K FROM T ORDER BY K" << true << true << true;
        QTest::newRow("aliases, collation, directions") << "SELECT T.A, T.K FROM T WHERE T.A > ? ORDER BY T.A COLLATE \"C\" DESC, T.K ASC"
                                                        << true << true << true;
        QTest::newRow("every column") << "SELECT * FROM T ORDER BY A, K" << true << true << true;
        QTest::newRow("a workspace's list") << "SELECT * FROM T WHERE +T_ID >= ? AND +T_ID < ? ORDER BY A COLLATE QX_PINYIN, "
                                               "K COLLATE QX_PINYIN"
                                            << true << true << true;
        QTest::newRow("a name given to an expression") << "SELECT UPPER(B) AS A, K FROM T ORDER BY A, K" << true << true
                                                       << false;
        QTest::newRow("a value in the list") << "SELECT A, K, ? FROM T ORDER BY A, K" << true << true << false;
        QTest::newRow("an expression named without AS") << "SELECT UPPER(B) A, K FROM T ORDER BY A, K" << true << true
                                                        << false;
        QTest::newRow("a named sub-select beside the columns")
            << "SELECT (SELECT N FROM U WHERE U.K = T.K, 1) AS N, T.A, K FROM T ORDER BY T.A, K" << true << true << true;
        QTest::newRow("not ended by the key") << "SELECT A, K FROM T ORDER BY K, A" << false << true << false;
        QTest::newRow("expression") << "SELECT A, K FROM T ORDER BY UPPER(A), K" << false << false << false;
        QTest::newRow("grouped") << "SELECT A, K FROM T GROUP BY A, K ORDER BY A, K" << false << true << false;
        QTest::newRow("value in the order") << "SELECT A, K FROM T ORDER BY CASE WHEN A = ? THEN 0 END, K" << false
                                            << false << false;
        QTest::newRow("ORDER BY inside a sub-select only") << "SELECT A, K FROM (SELECT A, K FROM T ORDER BY K) Q" << false
                                                           << false << false;
        QTest::newRow("column not listed") << "SELECT A, K FROM T ORDER BY B, K" << false << true << false;
    }
    // What the list's statement allows, and that a condition with OR keeps its brackets.
    void statementsOfAnOrder()
    {
        QFETCH(QString, sql);
        QFETCH(bool, keyset);
        QFETCH(bool, reversible);
        QFETCH(bool, narrow);
        const TListOrder order(sql, {7}, {QStringLiteral("A"), QStringLiteral("K")}, QStringLiteral("K"), TDbKind::SQLite);
        QCOMPARE(order.Keyset(), keyset);
        QCOMPARE(order.Reversible(), reversible);
        const TSqlFragment values = order.OrderValuesAt(41);
        QCOMPARE(!values.IsEmpty(), narrow);
        if (narrow) {
            QVERIFY2(values.Sql.endsWith(QLatin1String(" LIMIT 1 OFFSET 41")), qPrintable(values.Sql));
            QCOMPARE(values.Values, QVariantList{7});
        }
        const TListOrder orCondition(QStringLiteral("SELECT A, K FROM T WHERE A = ? OR A IS NULL ORDER BY A, K"), {7},
                                     {QStringLiteral("A"), QStringLiteral("K")}, QStringLiteral("K"), TDbKind::SQLite);
        const QList<TSqlFragment> parts = orCondition.Beyond({QStringLiteral("x"), QStringLiteral("k")}, true);
        QVERIFY(!parts.isEmpty());
        for (const TSqlFragment& part : parts) {
            QVERIFY2(part.Sql.contains(QLatin1String("WHERE ( A = ? OR A IS NULL ) AND (")), qPrintable(part.Sql));
            QCOMPARE(part.Values.value(0), QVariant(7));
        }
    }

    void jumpToTheEndAndBack_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("key");
        const QString head = QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 FROM WLIST");
        const QString aliased =
            QStringLiteral("SELECT W.ARCHIVE_RECORD_ID, W.ARCHIVE_ID, W.ARCHIVE_NAME, W.NUMBER_FIELD1 FROM WLIST W");
        const struct {
            const char* name;
            QString sql;
            QVariantList values;
            QString key;
        } cases[] = {
            {"by the key", head + " ORDER BY ARCHIVE_RECORD_ID", {}, "ARCHIVE_RECORD_ID"},
            {"ties and nulls", head + " ORDER BY ARCHIVE_ID, ARCHIVE_RECORD_ID", {}, "ARCHIVE_RECORD_ID"},
            {"descending with nulls", head + " ORDER BY ARCHIVE_ID DESC, ARCHIVE_RECORD_ID", {}, "ARCHIVE_RECORD_ID"},
            {"numbers with nulls, all descending", aliased + " ORDER BY W.NUMBER_FIELD1 DESC, W.ARCHIVE_RECORD_ID DESC", {},
             "ARCHIVE_RECORD_ID"},
            {"pinyin titles", head + " ORDER BY ARCHIVE_NAME, ARCHIVE_RECORD_ID", {}, "ARCHIVE_RECORD_ID"},
            {"find condition with OR", aliased + " WHERE W.NUMBER_FIELD1 > ? OR W.ARCHIVE_ID IS NULL ORDER BY W.ARCHIVE_ID, W.ARCHIVE_RECORD_ID",
             {60000}, "ARCHIVE_RECORD_ID"},
            {"no key: by position", head + " ORDER BY NUMBER_FIELD1, ARCHIVE_RECORD_ID", {}, ""},
        };
        for (const QString& backend : Backends())
            for (const auto& c : cases)
                QTest::newRow(qPrintable(backend + ": " + c.name)) << backend << c.sql << c.values << c.key;
    }
    void jumpToTheEndAndBack()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(QString, key);
        QVERIFY(makeList(db.IsPostgres()));
        const QString text = ordered(sql);
        const QStringList expected = keysOf(text, values);
        QVERIFY(expected.size() > 10 * Window);

        TRowWindow w;
        w.BlockRows = Block;
        w.MaxResidentRows = Window;
        w.Begin({QXDatabaseName, text, values, Fields, key}, firstRows(text, values), true);
        QCOMPARE(w.Order().Keyset(), !key.isEmpty());
        TCursor cursor;
        w.SetListener(&cursor);

        // The end, before the number of rows is known.
        QCOMPARE(w.Value(0, 0).toString(), expected.first());
        const qint64 last = w.ReadEnd();
        QVERIFY(w.Resident(last));
        QCOMPARE(w.Value(last, 0).toString(), expected.last());
        QCOMPARE(w.Value(last - Block + 1, 0).toString(), expected[expected.size() - Block]);
        QCOMPARE(w.Value(0, 0).toString(), expected.first());
        QVERIFY(!w.SizeKnown());

        // The count arrives: every row has its position.
        w.SetTotal(expected.size());
        QCOMPARE(w.Size(), qint64(expected.size()));
        cursor.Changes = 0;
        QCOMPARE(w.Value(w.Size() - 1, 0).toString(), expected.last());

        const TWalk back = walk(w, cursor, true);
        QCOMPARE(back.Keys, expected);
        QVERIFY2(back.MostHeld <= Window + Block, qPrintable(QString::number(back.MostHeld)));

        // Into the middle from afar, on to the end, then all of it from the start.
        const qint64 middle = w.Size() / 2;
        QVERIFY(w.Ensure(middle));
        QCOMPARE(w.Value(middle, 0).toString(), expected[middle]);
        const TWalk rest = walk(w, cursor, false, middle);
        QCOMPARE(rest.Keys, expected.mid(middle));
        const TWalk all = walk(w, cursor, false);
        QCOMPARE(all.Keys, expected);
        QVERIFY2(all.MostHeld <= Window + Block, qPrintable(QString::number(all.MostHeld)));
        QCOMPARE(cursor.Changes, 0);
    }

    // Scrolling on from the first block, as the grid reads more at its end.
    void readingOnFromTheFirstBlock_data() { AddBackendRows(); }
    void readingOnFromTheFirstBlock()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(makeList(db.IsPostgres()));
        const QString text = ordered(QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 "
                                                    "FROM WLIST ORDER BY ARCHIVE_ID DESC, ARCHIVE_RECORD_ID"));
        const QStringList expected = keysOf(text, {});
        TRowWindow w;
        w.BlockRows = Block;
        w.MaxResidentRows = Window;
        w.Begin({QXDatabaseName, text, {}, Fields, QStringLiteral("ARCHIVE_RECORD_ID")}, firstRows(text, {}), true);
        qint64 mostHeld = 0;
        while (w.CanReadMore()) {
            w.ReadMore();
            mostHeld = qMax(mostHeld, w.ResidentRows());
        }
        QCOMPARE(w.Size(), qint64(expected.size()));
        QVERIFY(mostHeld <= Window + Block);
        TCursor cursor;
        QCOMPARE(walk(w, cursor, true).Keys, expected);
    }

    // Another workstation adds and deletes rows while the list is jumped
    // through: rows held stay as read until they are dropped, every row is
    // listed once and in order, and what is read later is what the database
    // then holds. The order is by number so that the test can check it.
    void otherWorkstationChangesRows_data() { AddBackendRows(); }
    void otherWorkstationChangesRows()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(makeList(db.IsPostgres()));
        QVERIFY(Exec(QStringLiteral("UPDATE WLIST SET NUMBER_FIELD1 = 10 * CAST(SUBSTR(ARCHIVE_RECORD_ID, 2) AS INTEGER)")));
        const QString sql = ordered(QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 FROM WLIST "
                                                   "WHERE NUMBER_FIELD1 >= ? ORDER BY NUMBER_FIELD1, ARCHIVE_RECORD_ID"));
        const QVariantList values{0};
        const QStringList before = keysOf(sql, values);
        TRowWindow w;
        w.BlockRows = Block;
        w.MaxResidentRows = Window;
        w.Begin({QXDatabaseName, sql, values, Fields, QStringLiteral("ARCHIVE_RECORD_ID")}, firstRows(sql, values), true);
        TCursor cursor;
        w.SetListener(&cursor);
        const qint64 last = w.ReadEnd();
        QCOMPARE(w.Value(last, 0).toString(), before.last());
        w.SetTotal(before.size());

        QVERIFY(db.OpenSecondConnection(QStringLiteral("other")));
        auto other = [](const QString& s) { return ExecSqlOnDatabase(QStringLiteral("other"), s); };
        // Deleted: a held row at each end, and 300 rows in the middle that were never read.
        QVERIFY(other(QStringLiteral("DELETE FROM WLIST WHERE ARCHIVE_RECORD_ID IN ('R000003', 'R0%1')").arg(ListRows)));
        QVERIFY(other(QStringLiteral("DELETE FROM WLIST WHERE NUMBER_FIELD1 BETWEEN 50000 AND 52990")));
        // Added: 500 rows in the middle, one before the first and one after the last.
        for (int i = 0; i < 500; ++i)
            QVERIFY(other(QStringLiteral("INSERT INTO WLIST VALUES ('N%1', NULL, '新', %2)").arg(i).arg(120005 + i * 10)));
        QVERIFY(other(QStringLiteral("INSERT INTO WLIST VALUES ('NFIRST', NULL, '新', 1)")));
        QVERIFY(other(QStringLiteral("INSERT INTO WLIST VALUES ('NLAST', NULL, '新', 999999)")));
        const QStringList after = keysOf(sql, values);

        // The rows held are shown as they were read.
        QCOMPARE(w.Value(w.Size() - 1, 0).toString(), before.last());
        QCOMPARE(w.Value(2, 0).toString(), QStringLiteral("R000003"));

        auto numberOf = [](const QString& key) {
            if (key == QLatin1String("NFIRST"))
                return 1LL;
            if (key == QLatin1String("NLAST"))
                return 999999LL;
            if (key.startsWith(QLatin1Char('N')))
                return 120005LL + key.mid(1).toLongLong() * 10;
            return key.mid(1).toLongLong() * 10;
        };
        const TWalk back = walk(w, cursor, true);
        QCOMPARE(QSet<QString>(back.Keys.begin(), back.Keys.end()).size(), back.Keys.size());
        for (int i = 1; i < back.Keys.size(); ++i)
            QVERIFY2(numberOf(back.Keys[i - 1]) < numberOf(back.Keys[i]), qPrintable(back.Keys[i - 1] + " " + back.Keys[i]));
        // The middle was read after the changes: its new rows are there, its deleted ones are not.
        QVERIFY(back.Keys.contains(QStringLiteral("N250")));
        QVERIFY(!back.Keys.contains(QStringLiteral("R005100")));
        // The end was held from before: its deleted row is still shown, the row added after it is not yet.
        QCOMPARE(back.Keys.last(), before.last());
        QVERIFY(!back.Keys.contains(QStringLiteral("NLAST")));
        QVERIFY(back.MostHeld <= Window + Block);

        // Everything read again since: exactly what the database holds now.
        const TWalk again = walk(w, cursor, false);
        for (int i = 0; i < qMin(again.Keys.size(), after.size()); ++i)
            QVERIFY2(again.Keys[i] == after[i], qPrintable(QStringLiteral("%1: %2 %3").arg(i).arg(again.Keys[i], after[i])));
        QCOMPARE(again.Keys, after);
        QCOMPARE(w.Size(), qint64(after.size()));
        QSqlDatabase::database(QStringLiteral("other")).close();
    }

    // The record set over a windowed list, as the workspace opens it: to the
    // end at once, a row edited there saved, back to the start and on to the
    // end row by row, every row once and in order; the grid paints rows far
    // away once they are read.
    void recordSetJumpsAndSaves_data() { AddBackendRows(); }
    void recordSetJumpsAndSaves()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(makeList(db.IsPostgres()));
        const QString sql = QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 FROM WLIST "
                                           "ORDER BY ARCHIVE_ID, ARCHIVE_RECORD_ID");
        const QStringList expected = keysOf(ordered(sql), {});
        TMessageRecorder rec;
        TQXQuery q;
        q.FetchBlockSize = Block;
        q.SetWindowRows(Window);
        q.SetTableName(QStringLiteral("WLIST"));
        q.SetFastFirstBlock(true, QStringLiteral("ARCHIVE_RECORD_ID"));
        q.SetSql(sql);
        q.Open();
        QCOMPARE(q.RecordCount(), Block);
        QVERIFY(!q.RowSet().Windowed());
        auto held = [&q] { return q.RowSet().Window()->ResidentRows(); };

        q.Last();
        QVERIFY(q.RowSet().Windowed());
        QCOMPARE(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")), expected.last());
        QCOMPARE(q.RecNo(), q.RecordCount());
        q.Edit();
        q.SetValue(QStringLiteral("ARCHIVE_NAME"), QStringLiteral("末尾改过"));
        q.SaveRecord();
        QVERIFY(q.LastSaveOk);
        QCOMPARE(Text(QStringLiteral("SELECT ARCHIVE_NAME FROM WLIST WHERE ARCHIVE_RECORD_ID = ?"), {expected.last()}),
                 QStringLiteral("末尾改过"));

        QStringList back{q.Text(QStringLiteral("ARCHIVE_RECORD_ID"))};
        qint64 mostHeld = 0;
        for (;;) {
            q.Prior();
            if (q.Bof())
                break;
            back.prepend(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")));
            mostHeld = qMax(mostHeld, held());
        }
        QCOMPARE(back, expected);
        QCOMPARE(q.RecNo(), 1);
        QCOMPARE(q.RecordCount(), expected.size());
        QVERIFY2(mostHeld <= Window + 2 * Block, qPrintable(QString::number(mostHeld)));

        QStringList on;
        for (q.First(); !q.Eof(); q.Next()) {
            on << q.Text(QStringLiteral("ARCHIVE_RECORD_ID"));
            mostHeld = qMax(mostHeld, held());
        }
        QCOMPARE(on, expected);
        QVERIFY2(mostHeld <= Window + 2 * Block, qPrintable(QString::number(mostHeld)));
        QCOMPARE(q.Text(QStringLiteral("ARCHIVE_NAME")), QStringLiteral("末尾改过"));

        // A grid scrolled deep paints what it is shown once the rows are read.
        QTableView view;
        view.setModel(&q);
        view.resize(600, 300);
        view.show();
        const int deep = expected.size() / 3;
        view.scrollTo(q.index(deep, 0), QAbstractItemView::PositionAtCenter);
        view.grab();
        QTRY_COMPARE(q.data(q.index(deep, 0)).toString(), expected[deep]);
        QVERIFY(held() <= Window + 2 * Block);

        // Opened again and read on to the end as a grid scrolled down does:
        // past the window's size it goes windowed.
        view.setModel(nullptr);
        q.Close();
        q.Open();
        QVERIFY(!q.RowSet().Windowed());
        while (q.canFetchMore(QModelIndex()))
            q.fetchMore(QModelIndex());
        QVERIFY(q.RowSet().Windowed());
        QCOMPARE(q.RecordCount(), expected.size());
        QVERIFY(held() <= Window + 2 * Block);
        QCOMPARE(q.RowValue(expected.size() - 1, 0).toString(), expected.last());
        QCOMPARE(q.RowValue(0, 0).toString(), expected.first());
        QVERIFY(rec.IsEmpty());
    }

    // The footers count the list by its own statement: a list read from its end,
    // before or after their answer, knows every row's position (the last row is
    // the last record, not the rows read so far), and walking back meets each row once.
    void footerCountPlacesTheEnd_data()
    {
        AddBackendColumn();
        QTest::addColumn<bool>("countFirst");
        ForEachBackend([](const TBackendRow& row) {
            row(QStringLiteral("footers first")) << true;
            row(QStringLiteral("end first")) << false;
        });
    }
    void footerCountPlacesTheEnd()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, countFirst);
        QVERIFY(makeList(db.IsPostgres()));
        const QString sql = QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 FROM WLIST "
                                           "ORDER BY ARCHIVE_ID, ARCHIVE_RECORD_ID");
        const QStringList expected = keysOf(ordered(sql), {});
        TQXQuery q;
        q.FetchBlockSize = Block;
        q.SetWindowRows(Window);
        q.SetTableName(QStringLiteral("WLIST"));
        q.SetFastFirstBlock(true, QStringLiteral("ARCHIVE_RECORD_ID"));
        q.SetSql(sql);
        q.Open();
        TDBSumListProducer footers;
        footers.Active = true;
        footers.Background = true;
        TSumItem count;
        count.GroupOperation = goCount;
        footers.SumCollection << count;
        auto countByFooters = [&] {
            footers.RecalcAll(&q);
            if (footers.ResultsPending())
                QVERIFY(footers.WaitForResults());
            QVERIFY(footers.AnsweredByDatabase());
            QCOMPARE(footers.SumCollection[0].Count, qint64(expected.size()));
        };
        if (countFirst)
            countByFooters();
        q.Last();
        if (!countFirst)
            countByFooters();
        QVERIFY(q.RowSet().Windowed());
        QCOMPARE(q.RecordCount(), expected.size());
        QCOMPARE(q.RecNo(), expected.size());
        QCOMPARE(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")), expected.last());
        QCOMPARE(q.TotalRecordCount(), qint64(expected.size()));
        QStringList back{q.Text(QStringLiteral("ARCHIVE_RECORD_ID"))};
        for (;;) {
            q.Prior();
            if (q.Bof())
                break;
            back.prepend(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")));
        }
        QCOMPARE(back, expected);
        QCOMPARE(q.RecordCount(), expected.size());
    }

    // A jump deep into the list (SetRecNo) lands on the row an offset read
    // gives there, whatever the order, and reading on and back from it goes
    // on in the list's order.
    void jumpIntoTheMiddle_data()
    {
        AddBackendColumn();
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        const QString head = QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 FROM WLIST");
        const QString aliased =
            QStringLiteral("SELECT W.ARCHIVE_RECORD_ID, W.ARCHIVE_ID, W.ARCHIVE_NAME, W.NUMBER_FIELD1 FROM WLIST W");
        ForEachBackend([&](const TBackendRow& row) {
            row(QStringLiteral("ties and nulls")) << head + " ORDER BY ARCHIVE_ID, ARCHIVE_RECORD_ID" << QVariantList{};
            row(QStringLiteral("descending with nulls"))
                << head + " ORDER BY ARCHIVE_ID DESC, ARCHIVE_RECORD_ID" << QVariantList{};
            row(QStringLiteral("numbers with nulls, all descending"))
                << aliased + " ORDER BY W.NUMBER_FIELD1 DESC, W.ARCHIVE_RECORD_ID DESC" << QVariantList{};
            row(QStringLiteral("pinyin titles")) << head + " ORDER BY ARCHIVE_NAME, ARCHIVE_RECORD_ID" << QVariantList{};
            row(QStringLiteral("find condition with OR"))
                << aliased + " WHERE W.NUMBER_FIELD1 > ? OR W.ARCHIVE_ID IS NULL ORDER BY W.ARCHIVE_ID, W.ARCHIVE_RECORD_ID"
                << QVariantList{60000};
        });
    }
    void jumpIntoTheMiddle()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QVERIFY(makeList(db.IsPostgres()));
        const QStringList expected = keysOf(ordered(sql), values);
        TQXQuery q;
        q.FetchBlockSize = Block;
        q.SetWindowRows(Window);
        q.SetFastFirstBlock(true, QStringLiteral("ARCHIVE_RECORD_ID"));
        q.SetSql(sql, values);
        q.Open();
        QCOMPARE(q.TotalRecordCount(), qint64(expected.size()));
        const int size = int(expected.size());
        // Past the first block's neighbourhood, the middle, the last block, and back near the start.
        for (const int recNo : {5 * Block + 3, size / 2, size - Block / 2, 6 * Block - 1, size / 2 + 3 * Block}) {
            q.SetRecNo(recNo);
            QCOMPARE(q.RecNo(), recNo);
            QCOMPARE(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")), expected[recNo - 1]);
            QStringList on;
            for (int i = 0; i < Block + 10 && !q.Eof(); ++i) {
                on << q.Text(QStringLiteral("ARCHIVE_RECORD_ID"));
                q.Next();
            }
            QCOMPARE(on, expected.mid(recNo - 1, on.size()));
            q.SetRecNo(recNo);
            q.Prior();
            QCOMPARE(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")), expected[recNo - 2]);
            QVERIFY(q.RowSet().Window()->ResidentRows() <= Window + 2 * Block);
        }
        QCOMPARE(q.RecordCount(), size);
    }

    // Locate on a long list asks the database for its first match where the
    // comparison can be put as a condition, and lands where the client's own
    // comparison of every row would: on a list just opened and on one already
    // jumped through (its end and middle held), with ties and nulls in the order.
    void locateFindsWhatTheRowsShow_data()
    {
        AddBackendColumn();
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("byDatabase");
        const QString byId = QStringLiteral("ARCHIVE_ID, ARCHIVE_RECORD_ID");
        const QString byTitle = QStringLiteral("ARCHIVE_NAME, ARCHIVE_RECORD_ID");
        ForEachBackend([&](const TBackendRow& row) {
            row("a key deep in the list") << byId << "ARCHIVE_RECORD_ID" << QVariantList{"R015000"} << false << true;
            row("the first of rows tied in the order") << byId << "ARCHIVE_ID" << QVariantList{"A450"} << false << true;
            row("empty: the nulls, first or last by database") << byId << "ARCHIVE_ID" << QVariantList{""} << false << true;
            row("nulls in a descending order") << "ARCHIVE_ID DESC, ARCHIVE_RECORD_ID" << "ARCHIVE_ID"
                                               << QVariantList{""} << false << true;
            row("two fields") << byId << "ARCHIVE_ID;ARCHIVE_RECORD_ID" << QVariantList{"A450", "R010350"} << false
                              << true;
            row("in the pinyin order") << byTitle << "ARCHIVE_NAME" << QVariantList{"人事200"} << false << true;
            row("case ignored, no letters with case") << byId << "ARCHIVE_NAME" << QVariantList{"档案150"} << true
                                                      << true;
            row("case ignored, letters: compared here") << byId << "ARCHIVE_NAME" << QVariantList{"zeta151"} << true
                                                        << false;
            row("case kept: no such row") << byId << "ARCHIVE_NAME" << QVariantList{"zeta151"} << false << true;
            row("a trailing blank: no such row") << byId << "ARCHIVE_ID" << QVariantList{"A450 "} << false << true;
            row("a number: compared here") << byId << "NUMBER_FIELD1" << QVariantList{150000} << false << false;
            row("no such row") << byTitle << "ARCHIVE_NAME" << QVariantList{"没有"} << false << true;
        });
    }
    void locateFindsWhatTheRowsShow()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, order);
        QFETCH(QString, fields);
        QFETCH(QVariantList, values);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, byDatabase);
        QVERIFY(makeList(db.IsPostgres()));
        const QString sql =
            QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 FROM WLIST ORDER BY ") + order;
        const QStringList expected = keysOf(ordered(sql), {});

        // Every row compared here, as a list without a key reads them.
        TQXQuery plain;
        plain.FetchBlockSize = Block;
        plain.SetSql(sql);
        plain.Open();
        const bool exists = plain.Locate(fields, values, caseInsensitive);
        const int recNo = exists ? plain.RecNo() : 0;
        QVERIFY(!plain.RowSet().Windowed());

        TQXQuery q;
        q.FetchBlockSize = Block;
        q.SetWindowRows(Window);
        q.SetFastFirstBlock(true, QStringLiteral("ARCHIVE_RECORD_ID"));
        q.SetSql(sql);
        for (const bool jumped : {false, true}) {
            q.Close();
            q.Open();
            if (jumped) {
                q.Last();
                q.SetRecNo(int(expected.size() / 2));
            }
            auto statements = [&q] { return q.RowSet().Window() ? q.RowSet().Window()->StatementsRun() : 0; };
            const int before = statements();
            QCOMPARE(q.Locate(fields, values, caseInsensitive), exists);
            if (byDatabase)
                QVERIFY2(statements() - before <= 10, qPrintable(QString::number(statements() - before)));
            if (!exists)
                continue;
            QCOMPARE(q.RecNo(), recNo);
            QCOMPARE(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")), expected[recNo - 1]);
            // Read on and back from there in the list's order.
            q.Next();
            if (recNo < expected.size())
                QCOMPARE(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")), expected[recNo]);
            q.SetRecNo(recNo);
            q.Prior();
            QCOMPARE(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")), expected[qMax(0, recNo - 2)]);
        }
    }

    // A long list without footers counts itself in the background once it
    // has opened: the interface goes on meanwhile, the count gives every row
    // its position (the whole scroll range, the end where it belongs), and a
    // count asked for a list that has since changed (a new find) is given up.
    void countComesInTheBackground_data() { AddBackendRows(); }
    void countComesInTheBackground()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(makeList(db.IsPostgres()));
        const QString sql = QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 FROM WLIST "
                                           "WHERE NUMBER_FIELD1 > ? ORDER BY ARCHIVE_ID, ARCHIVE_RECORD_ID");
        const QStringList all = keysOf(ordered(sql), {0});
        const QStringList found = keysOf(ordered(sql), {100000});
        QVERIFY(found.size() > 4 * Window && found.size() < all.size());
        THeldBackgroundStatements held;

        TQXQuery q;
        q.FetchBlockSize = Block;
        q.SetWindowRows(Window);
        q.SetFastFirstBlock(true, QStringLiteral("ARCHIVE_RECORD_ID"));
        q.SetSql(sql, {0});
        q.Open();
        QTRY_COMPARE(held.Arrived(), 1);
        QVERIFY(q.RowCountPending());
        QCOMPARE(q.rowCount(QModelIndex()), Block);
        q.SetRecNo(Block + 5);
        QCOMPARE(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")), all[Block + 4]);

        // A new find while the first list's count is held.
        q.Close();
        q.SetSql(sql, {100000});
        q.Open();
        // The worker lets the given-up count go on, then takes the new one.
        held.Release(1);
        QTRY_COMPARE(held.Arrived(), 2);
        QCOMPARE(q.rowCount(QModelIndex()), Block);
        held.Release(1);
        QTRY_VERIFY(!q.RowCountPending());
        QCOMPARE(q.rowCount(QModelIndex()), found.size());
        QTest::qWait(50);
        QCOMPARE(q.RecordCount(), found.size());
        QCOMPARE(held.Arrived(), 2);

        q.Last();
        QCOMPARE(q.RecNo(), found.size());
        QCOMPARE(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")), found.last());
        q.SetRecNo(int(found.size() / 2));
        QCOMPARE(q.Text(QStringLiteral("ARCHIVE_RECORD_ID")), found[found.size() / 2 - 1]);
        QCOMPARE(q.RecordCount(), found.size());
    }

    // An edited row and one added at the end stay while the window moves on,
    // and a row added locally is not listed twice once the database has it.
    void localChangesStay_data() { AddBackendRows(); }
    void localChangesStay()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(makeList(db.IsPostgres()));
        const QString sql = ordered(QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 FROM "
                                                   "WLIST ORDER BY ARCHIVE_RECORD_ID"));
        TRowWindow w;
        w.BlockRows = Block;
        w.MaxResidentRows = Window;
        w.Begin({QXDatabaseName, sql, {}, Fields, QStringLiteral("ARCHIVE_RECORD_ID")}, firstRows(sql, {}), true);
        const qint64 last = w.ReadEnd();
        QVariantList edited = w.Row(last);
        edited[2] = QStringLiteral("改过的题名");
        w.SetRow(last, edited);
        w.SetTotal(ListRows);
        const QVariantList added{QStringLiteral("R999999"), QVariant(), QStringLiteral("新增"), 1};
        w.InsertRow(w.Size(), added);
        QCOMPARE(w.Size(), qint64(ListRows) + 1);
        QVERIFY(Exec(QStringLiteral("INSERT INTO WLIST VALUES ('R999999', NULL, '新增', 1)")));
        TCursor cursor;
        const TWalk back = walk(w, cursor, true);
        QCOMPARE(back.Keys.size(), ListRows + 1);
        QCOMPARE(back.Keys.count(QStringLiteral("R999999")), 1);
        QCOMPARE(w.Value(ListRows - 1, 2).toString(), QStringLiteral("改过的题名"));
        QCOMPARE(w.Row(ListRows), added);
        // Erasing a held row takes its position away.
        w.EraseRow(0);
        QCOMPARE(w.Size(), qint64(ListRows));
        QCOMPARE(w.Value(0, 0).toString(), QStringLiteral("R000002"));
    }
};

QX_TEST_MAIN(TestRowWindow)
#include "test_rowwindow.moc"
