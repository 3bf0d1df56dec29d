/*
 * Gives a test its own database and takes it away again, on SQLite or PostgreSQL. The constructor
 * registers a connection name in Qt's process-wide list, opens it and prepares it for the program;
 * a failed open leaves IsOpen false and the reason in ErrorText. PostgreSQL databases are created
 * and dropped over a separate short-lived connection, because a session cannot drop the database
 * it is connected to. Close, which the destructor also runs, removes the connection first and the
 * database after it.
 */
#include "TestDatabase.h"
#include "DialectUnit.h"
#include "PasswordHashUnit.h"
#include "QXFileUnit.h"
#include "SchemaUnit.h"
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace QxTest {

namespace {

// Splits at spaces, then at the first equals sign: "host=localhost port=5433" gives two entries.
// Later equals signs stay in the value, but a value cannot hold a space.
QMap<QString, QString> pgParameters()
{
    QMap<QString, QString> out;
    const QString conn = qEnvironmentVariable("QX_TEST_PG");
    for (const QString& part : conn.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(part.left(eq).trimmed(), part.mid(eq + 1).trimmed());
    }
    return out;
}

// On failure the connection name stays registered, so the caller has to remove it, as PgAdminExec
// and Close do.
bool openPg(const QString& connectionName, const QString& dbName, QString* error)
{
    const auto p = pgParameters();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(p.value(QStringLiteral("host")));
    if (p.contains(QStringLiteral("port")))
        db.setPort(p.value(QStringLiteral("port")).toInt());
    db.setUserName(p.value(QStringLiteral("user")));
    db.setPassword(p.value(QStringLiteral("password")));
    db.setDatabaseName(dbName);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    PrepareOpenedConnection(connectionName);
    return true;
}

// New password hashes in tests take few rounds: the full count costs about a
// second each. test_passwordhash checks the full count.
const bool fewHashRounds = [] {
    SetNewPasswordHashIterations(1000);
    return true;
}();

} // namespace

QString PgParameter(const QString& key) { return pgParameters().value(key); }

bool PostgresAvailable() { return !qEnvironmentVariable("QX_TEST_PG").isEmpty(); }

QStringList Backends()
{
    QStringList out{QStringLiteral("sqlite")};
    if (PostgresAvailable())
        out << QStringLiteral("postgres");
    return out;
}

void AddBackendColumn() { QTest::addColumn<QString>("backend"); }

void AddBackendRows()
{
    AddBackendColumn();
    for (const QString& b : Backends())
        QTest::newRow(qPrintable(b)) << b;
}

QTestData& TBackendRow::operator()(const QString& name) const
{
    return QTest::newRow(qPrintable(m_backend + QStringLiteral(": ") + name)) << m_backend;
}

// With both back ends available, two cases become four rows; the back end's name in front keeps
// the row names apart.
void ForEachBackend(const std::function<void(const TBackendRow& row)>& cases)
{
    for (const QString& b : Backends())
        cases(TBackendRow(b));
}

bool PgAdminExec(const QString& sql, QString* error)
{
    // A fresh UUID keeps this name from clashing with a connection already registered, the test's
    // own included.
    const QString name = QStringLiteral("qxtest_admin_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        if (!openPg(name, pgParameters().value(QStringLiteral("dbname"), QStringLiteral("postgres")), error)) {
            QSqlDatabase::removeDatabase(name);
            return false;
        }
        // The handle and the query must be gone before removeDatabase, hence the inner block;
        // false keeps the lookup from opening the connection again.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery q(db);
        ok = q.exec(sql);
        if (!ok && error)
            *error = q.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool CreateSchema(QString* error) { return CreateSchemaOnConnection(QXDatabaseName, error); }

TestDatabase::TestDatabase(const QString& backend, const QString& connectionName)
    : m_backend(backend), m_connection(connectionName.isEmpty() ? QXDatabaseName : connectionName)
{
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
    if (backend == QLatin1String("postgres")) {
        // 64 random bits in hex let several test programs share one server, and the name needs no
        // quoting in the SQL. It is set before the database exists, so Close also drops a database
        // that was created but could not be opened.
        m_name = QStringLiteral("qxtest_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        if (!PgAdminExec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(m_name), &m_error))
            return;
        m_open = openPg(m_connection, m_name, &m_error);
        return;
    }
    m_name = m_dir.filePath(QXServerDatabaseName + QStringLiteral(".db"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_name);
    m_open = db.open();
    if (!m_open) {
        m_error = db.lastError().text();
        return;
    }
    PrepareOpenedConnection(m_connection);
}

bool TestDatabase::OpenSecondConnection(const QString& name) const
{
    return OpenExistingDatabase(m_backend, m_name, name);
}

bool OpenExistingDatabase(const QString& backend, const QString& name, const QString& connectionName, QString* error)
{
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    if (backend == QLatin1String("postgres"))
        return openPg(connectionName, name, error);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(name);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return PrepareOpenedConnection(connectionName);
}

void TestDatabase::Close()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    if (IsPostgres() && !m_name.isEmpty()) {
        // FORCE ends sessions still connected, such as one from OpenSecondConnection, which would
        // otherwise block the drop.
        PgAdminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        // The empty name makes the destructor skip the drop after an explicit Close.
        m_name.clear();
    }
    m_open = false;
}

// Runs before m_dir is destroyed, so this object's connection to the SQLite file is closed by the
// time the folder is deleted.
TestDatabase::~TestDatabase() { Close(); }

} // namespace QxTest
