// The users with what hangs on them, as the logon, the password change,
// enrolment and the users window store them without any window: a user goes
// with its rights or not at all, and a hash is replaced only while it is the
// one that was read.
#include "EnrolmentStoreUnit.h"
#include "MessageRecorder.h"
#include "QXExceptions.h"
#include "RightsStoreUnit.h"
#include "SqlHelpers.h"
#include "TestDatabase.h"
#include "UserStoreUnit.h"
#include <QTest>

using QxTest::Count;
using QxTest::Exec;
using QxTest::Text;

namespace {

const QString Yes = QStringLiteral("是");

// Two users, B02 and C03, with two rights rows and a region right each.
void twoUsers()
{
    for (const char* id : {"B02", "C03"}) {
        const QString user = QString::fromLatin1(id);
        QVERIFY(Exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT, NOTE) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     {user, "name " + user, "hash-" + user, QStringLiteral("否"), QStringLiteral("有效"), "note"}));
        for (int program : {1, 2})
            QVERIFY(Exec("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, BROWSE_RIGHT) VALUES (?, 1, ?, ?)",
                         {user, program, Yes}));
        QVERIFY(Exec("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES (?, ?)", {user, "T01"}));
    }
}

QString rowsOf(const QString& user)
{
    QStringList out;
    for (const char* table : {"SYS_USER_TABLE", "SYS_RIGHT_TABLE", "SYS_USER_REGION_RIGHT_TABLE"})
        out << QString::number(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE USE_ID = ?").arg(QLatin1String(table)),
                                     {user}));
    return out.join(' ');
}

} // namespace

class TestUserStore : public QObject {
    Q_OBJECT

private slots:
    // What another workstation did between the listing and the delete decides the outcome.
    void deleteUser_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("rowsLeft");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("as listed") << QString() << int(TDeleteOutcome::Deleted) << "0 0 0";
            // Its rights go first, as the users window would have them go.
            row("deleted elsewhere")
                << "DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = 'B02';DELETE FROM SYS_USER_REGION_RIGHT_TABLE WHERE "
                   "USE_ID = 'B02';DELETE FROM SYS_USER_TABLE WHERE USE_ID = 'B02'"
                << int(TDeleteOutcome::RowGone) << "0 0 0";
            row("renamed elsewhere") << "UPDATE SYS_USER_TABLE SET USE_NAME = 'other' WHERE USE_ID = 'B02'"
                << int(TDeleteOutcome::ChangedElsewhere) << "1 2 1";
            row("note cleared elsewhere") << "UPDATE SYS_USER_TABLE SET NOTE = NULL WHERE USE_ID = 'B02'"
                << int(TDeleteOutcome::ChangedElsewhere) << "1 2 1";
        });
    }
    void deleteUser()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, meanwhile);
        QFETCH(int, outcome);
        QFETCH(QString, rowsLeft);
        QVERIFY(QxTest::CreateSchema());
        twoUsers();
        const TSeenRow seen{{"USE_ID", "B02"}, {"USE_NAME", "name B02"}, {"NOTE", "note"}, {"SYS_USER", "否"}};
        for (const QString& sql : meanwhile.split(';', Qt::SkipEmptyParts))
            QVERIFY(Exec(sql));
        const TDeleteResult result = TUserStore().DeleteUser("B02", seen);
        QCOMPARE(int(result.Outcome), outcome);
        QCOMPARE(result.Message.isEmpty(), result.Ok());
        QCOMPARE(rowsOf("B02"), rowsLeft);
        // The other user is never touched.
        QCOMPARE(rowsOf("C03"), QStringLiteral("1 2 1"));
    }

    // A statement that fails half way brings back the rights already deleted.
    void deleteUserFailureKeepsRights_data() { QxTest::AddBackendRows(); }
    void deleteUserFailureKeepsRights()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        twoUsers();
        QVERIFY(Exec("DROP TABLE SYS_USER_REGION_RIGHT_TABLE"));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, TUserStore().DeleteUser("B02"));
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'B02'"), 2);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE USE_ID = 'B02'"), 1);
    }

    // The logon's rehash replaces only the hash it read.
    void replacePasswordHash_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("readHash");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("stored");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("hash as read") << "hash-B02" << true << "new";
            row("changed since") << "older" << false << "hash-B02";
        });
    }
    void replacePasswordHash()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, readHash);
        QFETCH(bool, replaced);
        QFETCH(QString, stored);
        QVERIFY(QxTest::CreateSchema());
        twoUsers();
        const TUserStore users;
        QCOMPARE(users.ReplacePasswordHash("B02", readHash, "new"), replaced);
        QCOMPARE(users.PasswordHash("B02"), stored);
        QCOMPARE(users.PasswordHash("C03"), QStringLiteral("hash-C03"));
        QVERIFY(!users.SetPasswordHash("NONE", "x"));
    }

    void usersByIdOrName_data() { QxTest::AddBackendRows(); }
    void usersByIdOrName()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        twoUsers();
        QVERIFY(Exec("UPDATE SYS_USER_TABLE SET STOP_RIGHT = '停用' WHERE USE_ID = 'C03'"));
        const TUserStore users;
        const QString active = QStringLiteral("有效");
        QCOMPARE(users.UsersByIdOrName("B02", active).size(), 1);
        QCOMPARE(users.UsersByIdOrName("name B02", active).value(0).Id, QStringLiteral("B02"));
        QCOMPARE(users.UsersByIdOrName("name B02", active).value(0).PasswordHash, QStringLiteral("hash-B02"));
        // A stopped user does not log on.
        QVERIFY(users.UsersByIdOrName("C03", active).isEmpty());
        QCOMPARE(users.UserNames(active), QStringList{"name B02"});
    }

    // Enrolment: the administrator replaces a row left under its id and gets every right
    // of its programs; the organisation is renamed, never doubled.
    void recordAdministrator_data() { QxTest::AddBackendRows(); }
    void recordAdministrator()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        twoUsers();
        QVERIFY(Exec("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = 'B02'"));
        QVERIFY(Exec("DELETE FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = 'B02'"));
        TUserStore().RecordAdministrator("B02", "管理员", "hash", QDate(2024, 3, 1));
        QCOMPARE(Text("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = 'B02'"), QStringLiteral("管理员"));
        QCOMPARE(Text("SELECT SYS_USER FROM SYS_USER_TABLE WHERE USE_ID = 'B02'"), Yes);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'B02' AND ADD_RIGHT = ? AND "
                       "CURRENCY_RIGHT = ?",
                       {Yes, Yes}),
                 10);
        QCOMPARE(TUserStore().CountSystemAdministrators(), 1);
        // Other users keep their rights.
        QCOMPARE(rowsOf("C03"), QStringLiteral("1 2 1"));

        RecordCompany("甲");
        RecordCompany("乙");
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_COMPANY_TABLE"), 1);
        QCOMPARE(StoredCompanyName(), QStringLiteral("乙"));
    }

    // A user that other rows still refer to is kept, the insert fails, and nothing of it is stored.
    void recordAdministratorFailureStoresNothing_data() { QxTest::AddBackendRows(); }
    void recordAdministratorFailureStoresNothing()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        twoUsers();
        QVERIFY_THROWS_EXCEPTION(EDBEngineError,
                                 TUserStore().RecordAdministrator("B02", "管理员", "hash", QDate(2024, 3, 1)));
        QCOMPARE(Text("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = 'B02'"), QStringLiteral("name B02"));
        QCOMPARE(rowsOf("B02"), QStringLiteral("1 2 1"));
        QCOMPARE(TUserStore().CountSystemAdministrators(), 0);
    }

    // One right written twice: the first write makes the row, the second changes only its column.
    void writeRight_data() { QxTest::AddBackendRows(); }
    void writeRight()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        twoUsers();
        QCOMPARE(ReadRightColumn(QXDatabaseName, "B02", 2, 4, 1), QStringLiteral("否"));
        WriteRightColumn(QXDatabaseName, "B02", 2, Yes, 4, 1);
        WriteRightColumn(QXDatabaseName, "B02", 2, Yes, 0, 1);
        WriteRightColumn(QXDatabaseName, "B02", 2, QStringLiteral("否"), 4, 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'B02' AND COMPOSE_ID = 2"), 1);
        QCOMPARE(ReadRightColumn(QXDatabaseName, "B02", 2, 0, 1), Yes);
        QCOMPARE(ReadRightColumn(QXDatabaseName, "B02", 2, 4, 1), QStringLiteral("否"));
        QVERIFY_THROWS_EXCEPTION(ERangeError, WriteRightColumn(QXDatabaseName, "B02", 2, Yes, 7, 1));

        TMessageRecorder rec;
        const TProgramRights none = ReadProgramRights(QXDatabaseName, "没有", "程序", "B02");
        QVERIFY(!none.Found);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("没有程序组找不到")});
    }
};

QTEST_GUILESS_MAIN(TestUserStore)
#include "test_userstore.moc"
