// The transaction scope: all or nothing, nesting through savepoints, and the
// write lock that keeps two workstations' read-then-write apart.
#include "BackgroundQueryUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "TestDatabase.h"
#include "TransactionScopeUnit.h"
#include <QSemaphore>
#include <QTest>

namespace {

void createTable()
{
    QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE T_SCOPE (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))"));
}

void insert(int id, const QString& connection = QXDatabaseName)
{
    ExecSqlOnDatabase(connection, "INSERT INTO T_SCOPE (ID, NAME) VALUES (?, ?)", {id, QStringLiteral("n")});
}

int rows(const QString& connection = QXDatabaseName)
{
    return int(QueryNumberValue(connection, "SELECT COUNT(*) FROM T_SCOPE"));
}

// Three writes; the one numbered failAt is a duplicate key and fails.
void threeWrites(int failAt)
{
    TTransactionScope scope;
    for (int i = 1; i <= 3; ++i) {
        if (i == failAt) {
            if (!ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_SCOPE (ID, NAME) VALUES (1, 'dup')"))
                throw EDatabaseError(QStringLiteral("write failed"));
        } else {
            insert(i);
        }
    }
    scope.Commit();
}

} // namespace

class TestTransactionScope : public QObject {
    Q_OBJECT

private slots:
    void failedWriteStoresNothing_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<int>("failAt");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("second write") << 2;
            row("last write") << 3;
        });
    }
    void failedWriteStoresNothing()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, failAt);
        createTable();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, threeWrites(failAt));
        QCOMPARE(rows(), 0);
        QVERIFY(!TTransactionScope::Active(QXDatabaseName));
        // The connection is usable again afterwards.
        threeWrites(0);
        QCOMPARE(rows(), 3);
    }

    void innerRollbackKeepsOuterWrites_data() { QxTest::AddBackendRows(); }
    void innerRollbackKeepsOuterWrites()
    {
        QX_OPEN_TEST_DB(db);
        createTable();
        {
            TTransactionScope outer;
            insert(1);
            {
                TTransactionScope inner;
                QVERIFY(!inner.IsOutermost());
                insert(2);
                // A failed statement inside the savepoint must not poison the outer transaction.
                QVERIFY(!ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_SCOPE (ID, NAME) VALUES (2, 'dup')"));
            } // rolled back
            insert(3);
            outer.Commit();
        }
        QCOMPARE(rows(), 2);
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT SUM(ID) FROM T_SCOPE"), 4.0);
    }

    void innerCommitIsUndoneByOuterRollback_data() { QxTest::AddBackendRows(); }
    void innerCommitIsUndoneByOuterRollback()
    {
        QX_OPEN_TEST_DB(db);
        createTable();
        {
            TTransactionScope outer;
            insert(1);
            TTransactionScope inner;
            insert(2);
            inner.Commit();
        }
        QCOMPARE(rows(), 0);
    }

    // A commit the database refuses (a deferred key check) is reported, stores
    // nothing and leaves no transaction open.
    void failedCommitIsReported_data() { QxTest::AddBackendRows(); }
    void failedCommitIsReported()
    {
        QX_OPEN_TEST_DB(db);
        createTable();
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE T_CHILD (ID INTEGER NOT NULL PRIMARY KEY, "
                                                  "SCOPE_ID INTEGER REFERENCES T_SCOPE (ID) DEFERRABLE INITIALLY DEFERRED)"));
        {
            TTransactionScope scope;
            insert(1);
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_CHILD (ID, SCOPE_ID) VALUES (1, 99)"));
            QVERIFY_THROWS_EXCEPTION(EDBEngineError, scope.Commit());
            QVERIFY(!scope.IsOpen());
        }
        QVERIFY(!TTransactionScope::Active(QXDatabaseName));
        QCOMPARE(rows(), 0);
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM T_CHILD"), 0.0);
        threeWrites(0);
        QCOMPARE(rows(), 3);
    }

    // While one connection's scope is open, another's writes are held back
    // until it ends (SQLite: the write lock; PostgreSQL: the table lock).
    void secondWriterWaitsForFirst_data() { QxTest::AddBackendRows(); }
    void secondWriterWaitsForFirst()
    {
        QX_OPEN_TEST_DB(db);
        createTable();
        QVERIFY(db.OpenSecondConnection(QStringLiteral("second")));
        {
            TTransactionScope first;
            first.LockTable(QStringLiteral("T_SCOPE"));
            insert(1);
            if (db.IsPostgres()) {
                // A second session cannot take the same table lock meanwhile.
                QCOMPARE(QueryTextValue(QStringLiteral("second"),
                                        "SELECT CASE WHEN pg_try_advisory_xact_lock(hashtext(?)) THEN 'free' "
                                        "ELSE 'held' END",
                                        {QStringLiteral("T_SCOPE")}),
                         QStringLiteral("held"));
            } else {
                QSqlDatabase second = QSqlDatabase::database(QStringLiteral("second"));
                QSqlQuery q(second);
                QVERIFY(q.exec("PRAGMA busy_timeout = 0"));
                QVERIFY(!q.exec("BEGIN IMMEDIATE"));
            }
            first.Commit();
        }
        QCOMPARE(rows(QStringLiteral("second")), 1);
    }

    // On SQLite a read of the background thread would hold a commit off: it
    // waits for the write transaction that began before it started, and so it
    // counts the rows the transaction committed. The read is held at its start
    // until the transaction has begun.
    void backgroundReadWaitsForTheWriter()
    {
        QxTest::TestDatabase db("sqlite");
        QVERIFY2(db.IsOpen(), qPrintable(db.ErrorText()));
        createTable();
        insert(1);
        QSemaphore started, go;
        QAtomicInt first = 1;
        SetBackgroundStatementHook([&](const QString&) {
            if (!first.fetchAndStoreRelaxed(0))
                return;
            started.release();
            go.acquire();
        });
        const TBackgroundTicket ticket = RunInBackground(QXDatabaseName, "SELECT COUNT(*) FROM T_SCOPE", {}, this, {});
        QVERIFY(started.tryAcquire(1, 10000));
        {
            TTransactionScope scope;
            insert(2);
            go.release();
            QTest::qWait(200);
            QVERIFY(!BackgroundAnswered(ticket));
            scope.Commit();
        }
        const TBackgroundAnswer answer = WaitForBackground(ticket);
        SetBackgroundStatementHook({});
        QVERIFY2(answer.Ok, qPrintable(answer.Error));
        QCOMPARE(answer.Row.value(0).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestTransactionScope)
#include "test_transactionscope.moc"
