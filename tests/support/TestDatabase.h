#pragma once
// A fresh database for a test: an SQLite file in a temporary folder, or, when
// QX_TEST_PG holds a libpq connection string, a new PostgreSQL database with a
// random name that is dropped afterwards. Either is opened as the program's
// one connection "QXArchivesBookSQLDataBase".
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QTestData;

namespace QxTest {

// The back ends available in this run: "sqlite" always, "postgres" when QX_TEST_PG is set.
QStringList Backends();
bool PostgresAvailable();

// Adds one data row per back end; the test's data column is "backend".
void AddBackendColumn();
void AddBackendRows();

// One data row of a table of cases on one back end: row("name") starts the row
// "<backend>: name" with its backend column filled, and the case's own values
// follow with <<.
class TBackendRow {
public:
    explicit TBackendRow(QString backend) : m_backend(std::move(backend)) {}
    QTestData& operator()(const QString& name) const;
    QString Backend() const { return m_backend; }

private:
    QString m_backend;
};

// Crosses a table of cases with the back ends: the cases are added once per
// back end. Declare the columns first, "backend" the first of them.
//
//   QxTest::AddBackendColumn();
//   QTest::addColumn<int>("mode");
//   QxTest::ForEachBackend([](const QxTest::TBackendRow& row) {
//       row("mode 0") << 0;
//       row("mode 1") << 1;
//   });
void ForEachBackend(const std::function<void(const TBackendRow& row)>& cases);

// The parts of QX_TEST_PG: host, port, user, password, dbname.
QString PgParameter(const QString& key);

class TestDatabase {
public:
    explicit TestDatabase(const QString& backend, const QString& connectionName = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool IsOpen() const { return m_open; }
    bool IsPostgres() const { return m_backend == QLatin1String("postgres"); }
    QString Backend() const { return m_backend; }
    QString ConnectionName() const { return m_connection; }
    // The SQLite file, or the PostgreSQL database name.
    QString DatabaseName() const { return m_name; }
    QString Folder() const { return m_dir.path(); }
    QString ErrorText() const { return m_error; }

    // Opens a second connection to the same database (another workstation).
    bool OpenSecondConnection(const QString& name) const;
    void Close();

private:
    QString m_backend;
    QString m_connection;
    QString m_name;
    QString m_error;
    QTemporaryDir m_dir;
    bool m_open = false;
};

// Opens an existing test database (an SQLite file, or a PostgreSQL database
// on the QX_TEST_PG server) under the given connection name; for a program
// that a test starts as another workstation.
bool OpenExistingDatabase(const QString& backend, const QString& name, const QString& connectionName,
                          QString* error = nullptr);

// Builds the program's whole schema with its seed rows into the test
// connection (the one QX_OPEN_TEST_DB opened); *error says why it failed.
bool CreateSchema(QString* error = nullptr);

// Runs a statement on the PostgreSQL maintenance database (for creating roles or databases in tests).
bool PgAdminExec(const QString& sql, QString* error = nullptr);

} // namespace QxTest

// Opens the test database for the current data row or fails the test.
#define QX_OPEN_TEST_DB(var)                                                              \
    QFETCH(QString, backend);                                                             \
    QxTest::TestDatabase var(backend);                                                    \
    QVERIFY2(var.IsOpen(), qPrintable(var.ErrorText()))

// The same, with the program's whole schema built in it.
#define QX_OPEN_TEST_SCHEMA(var)                                                          \
    QX_OPEN_TEST_DB(var);                                                                 \
    {                                                                                     \
        QString schemaError;                                                              \
        QVERIFY2(QxTest::CreateSchema(&schemaError), qPrintable(schemaError));            \
    }
