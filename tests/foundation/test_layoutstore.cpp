// The grid layouts and the loans as their stores keep them, without any grid
// or window: a column's row is written only when it differs, deletes keep to
// their grid and user, and the year's returned loans go by their lending date.
#include "GridLayoutStoreUnit.h"
#include "LendingStoreUnit.h"
#include "QXExceptions.h"
#include "SqlHelpers.h"
#include "TestDatabase.h"
#include "WorkstationStoreUnit.h"
#include <QDate>
#include <QTest>

using QxTest::Count;
using QxTest::Exec;
using QxTest::Text;

namespace {

// Each test builds the schema in a fresh connection, drives a store and reads the result back,
// through the store's own Columns or by plain SQL with Count and Text. The layout tests get their
// TGridLayoutStore from store(), which fixes table and form and varies user, grid and keepOrder.
// Stores made for the same user and grid see the same rows, because what they share is the
// database table. The loan and workstation functions are given no connection, so the database must
// be open before they are called.
const QString Table = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");

TGridLayoutStore store(const QString& user, const QString& grid = QStringLiteral("DBGrid1"), bool keepOrder = true)
{
    return TGridLayoutStore(QXDatabaseName, Table, user, QStringLiteral("ArchiveForm"), grid, keepOrder);
}

// Writes each column as field=width@order, such as ARCHIVE_ID=80@1, and drops the @ part when no
// order is stored, so one comparison covers fields, widths, orders and their sequence.
QString columnsOf(const TGridLayoutStore& s, bool byOrder)
{
    QStringList out;
    for (const TStoredGridColumn& c : s.Columns(byOrder))
        out << c.FieldName + '=' + c.Width + (c.Order.isEmpty() ? QString() : '@' + c.Order);
    return out.join(' ');
}

// Counts over all users and grids, so a row added where one should have been rewritten shows up
// here.
int layoutRows() { return Count("SELECT COUNT(*) FROM SYS_ARCHIVE_DBGRID_TABLE"); }

// Makes a user known to SYS_USER_TABLE, with the id doubling as the name; the password text only
// fills its column.
void user(const QString& id)
{
    QVERIFY(Exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD) VALUES (?, ?, 'h')", {id, id}));
}

} // namespace

class TestLayoutStore : public QObject {
    Q_OBJECT

private slots:
    void storeColumn_data() { QxTest::AddBackendRows(); }
    void storeColumn()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        const TGridLayoutStore a = store("U1");
        a.StoreColumn("ARCHIVE_NAME", "120", "2");
        // The width arrives with a fraction and is stored as the whole number 80.
        a.StoreColumn("ARCHIVE_ID", "80.4", "1");
        // ARCHIVE_NAME was stored first, yet it comes second: the order values decide, 1 before 2.
        QCOMPARE(columnsOf(a, true), QStringLiteral("ARCHIVE_ID=80@1 ARCHIVE_NAME=120@2"));
        QCOMPARE(columnsOf(a, false), QStringLiteral("ARCHIVE_ID=80@1 ARCHIVE_NAME=120@2"));
        // A changed order alone rewrites the row; an unchanged one leaves it.
        a.StoreColumn("ARCHIVE_NAME", "120", "0");
        a.StoreColumn("ARCHIVE_ID", "80", "1");
        // With order 0, ARCHIVE_NAME now comes ahead of ARCHIVE_ID, which has 1.
        QCOMPARE(columnsOf(a, true), QStringLiteral("ARCHIVE_NAME=120@0 ARCHIVE_ID=80@1"));
        QCOMPARE(layoutRows(), 2);
        // A grid without order keeps the stored order as it is.
        const TGridLayoutStore plain = store("U1", "DBGrid1", false);
        // The store was made with keepOrder false, so the width 95 is written while the 7 is
        // ignored and the row stays at order 1.
        plain.StoreColumn("ARCHIVE_ID", "95", "7");
        QCOMPARE(columnsOf(a, true), QStringLiteral("ARCHIVE_NAME=120@0 ARCHIVE_ID=95@1"));
        QCOMPARE(plain.Column("ARCHIVE_ID")->Width, QStringLiteral("95"));
        // A field without a row gives a result that tests false, so callers must check it before
        // using the arrow.
        QVERIFY(!plain.Column("NONE"));
    }

    // Each delete reaches exactly its rows: one column, one user's grid, or the grid of every user.
    void deletes_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("left");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The starting rows are U1:A, U1:B, U1/DBGrid2:A, U2:A and U2:B, where an entry
            // without a grid name means DBGrid1. Deleting one column leaves four of them, one
            // user's grid three, and the grid of all users only the DBGrid2 row.
            row("one column") << 0 << "U1:B U1/DBGrid2:A U2:A U2:B";
            row("the user's grid") << 1 << "U1/DBGrid2:A U2:A U2:B";
            row("the grid of all users") << 2 << "U1/DBGrid2:A";
        });
    }
    void deletes()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, which);
        QFETCH(QString, left);
        QVERIFY(QxTest::CreateSchema());
        for (const char* u : {"U1", "U2"})
            for (const char* f : {"A", "B"})
                store(u).StoreColumn(f, "50", "1");
        // This row is outside the reach of all three deletes and must survive each of them; a
        // delete that forgot the grid name would take it along.
        store("U1", "DBGrid2").StoreColumn("A", "50", "1");
        const TGridLayoutStore s = store("U1");
        const bool ok = which == 0 ? s.DeleteColumn("A") : which == 1 ? s.DeleteGrid() : s.DeleteGridOfAllUsers();
        QVERIFY(ok);
        // The rows are gathered by user, then by grid, and the expected texts are written in that
        // same sequence.
        QStringList rows;
        for (const char* u : {"U1", "U2"})
            for (const char* g : {"DBGrid1", "DBGrid2"})
                for (const TStoredGridColumn& c : store(u, g).Columns(false))
                    rows << QString::fromLatin1(u) + (QLatin1String(g) == "DBGrid1" ? QString() : "/" + QString::fromLatin1(g))
                                + ':' + c.FieldName;
        QCOMPARE(rows.join(' '), left);
    }

    // Only the schema's layout tables are written; the name never reaches a statement otherwise.
    void refusesOtherTables_data() { QxTest::AddBackendRows(); }
    void refusesOtherTables()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // The table exists in the schema but holds no layouts. Reading it throws, while the two
        // deletes report the refusal by returning false.
        const TGridLayoutStore users(QXDatabaseName, "SYS_USER_TABLE", "U1", "F", "G", false);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, users.Columns(false));
        QVERIFY(!users.DeleteGrid());
        QVERIFY(!users.DeleteGridOfAllUsers());
        // The name begins with that of a real layout table, so a check of the beginning alone
        // would let it through; the whole name has to match.
        const TGridLayoutStore odd(QXDatabaseName, "SYS_ARCHIVE_DBGRID_TABLE; DROP TABLE X", "U1", "F", "G", false);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, odd.StoreColumn("A", "1", "1"));
    }

    void dropRowsOfVanishedUsers_data() { QxTest::AddBackendRows(); }
    void dropRowsOfVanishedUsers()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        user("U1");
        store("U1").StoreColumn("A", "50", "1");
        // GONE never gets a row in SYS_USER_TABLE, so its layouts count as left behind, while
        // those of U1 must stay.
        store("GONE").StoreColumn("A", "50", "1");
        // A second layout table, filled by plain SQL because store() is tied to the first, shows
        // that the clean-up goes beyond one table.
        QVERIFY(Exec("INSERT INTO SYS_QUERY_ARCHIVE_LEND_TABLE (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, FIELD_WIDTH) "
                     "VALUES ('GONE', 'F', 'G', 'A', 5)"));
        TGridLayoutStore::DropRowsOfVanishedUsers();
        QCOMPARE(Text("SELECT USE_ID FROM SYS_ARCHIVE_DBGRID_TABLE"), QStringLiteral("U1"));
        QCOMPARE(layoutRows(), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_QUERY_ARCHIVE_LEND_TABLE"), 0);
    }

    // The year's returned loans by their lending date, the first and last day included.
    void deleteReturnedLoans_data() { QxTest::AddBackendRows(); }
    void deleteReturnedLoans()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // L1 and L4 lie one day outside 2023, L2 and L3 on its first and last day, and L5 inside
        // the year but not returned.
        const struct {
            const char* id;
            QDate lent;
            bool returned;
            bool stays;
        } loans[] = {
            {"L1", QDate(2022, 12, 31), true, true},  {"L2", QDate(2023, 1, 1), true, false},
            {"L3", QDate(2023, 12, 31), true, false}, {"L4", QDate(2024, 1, 1), true, true},
            {"L5", QDate(2023, 6, 1), false, true},
        };
        // The return comes three days after the lending, which parts the two dates at the turn of
        // the year. L1 is returned on 2023-01-03 and still stays; L3 is returned on 2024-01-03 and
        // still goes. An open loan gets a null RETURN_DATE.
        for (const auto& l : loans)
            QVERIFY(Exec("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_DATE, RETURN_DATE) "
                         "VALUES (?, 'V1', ?, ?)",
                         {QString::fromLatin1(l.id), l.lent, l.returned ? QVariant(l.lent.addDays(3)) : QVariant()}));
        QVERIFY(DeleteReturnedLoansOfYear(2023));
        QStringList left;
        for (const auto& l : loans)
            if (l.stays)
                left << QString::fromLatin1(l.id);
        // Both lists are built by walking loans in order, so the comparison does not depend on how
        // the database sorts its rows. L1, L4 and L5 are expected.
        QStringList stored;
        for (const auto& l : loans)
            if (Count("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE WHERE LEND_ID = ?", {QString::fromLatin1(l.id)}))
                stored << QString::fromLatin1(l.id);
        QCOMPARE(stored, left);
    }

    // A computer keeps its number; a new one gets the next, and the table starts over after 99.
    void workstationNumber_data() { QxTest::AddBackendRows(); }
    void workstationNumber()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QCOMPARE(AssignWorkstationNumber("PC-A"), QStringLiteral("1"));
        QCOMPARE(AssignWorkstationNumber("PC-B"), QStringLiteral("2"));
        QCOMPARE(AssignWorkstationNumber("PC-A"), QStringLiteral("1"));
        // Moves PC-B to the highest number, so that the next computer would need 100. The table is
        // emptied instead and PC-C gets 1, which also drops the entries of PC-A and PC-B and
        // leaves one row.
        QVERIFY(Exec("UPDATE QX_COMPUTER_ID_TABLE SET COMPUTER_ID = 99 WHERE COMPUTER_NAME = 'PC-B'"));
        QCOMPARE(AssignWorkstationNumber("PC-C"), QStringLiteral("1"));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_COMPUTER_ID_TABLE"), 1);
    }
};

QTEST_GUILESS_MAIN(TestLayoutStore)
#include "test_layoutstore.moc"
