/*
 * Opens a BEGIN or, inside an open scope, a savepoint in the constructor, and closes it through
 * Commit() or Rollback(); the destructor rolls back what is still open. A per-thread count of open
 * scopes for each connection decides which of the two is used. Both ways of closing end in
 * ended(), which lowers that count and lets held background reads go on. Scopes on one connection
 * must close in the reverse order of their opening.
 */
#include "TransactionScopeUnit.h"
#include "BackgroundQueryUnit.h"

#include "DialectUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// Open scopes per connection. A connection is used by one thread at a time,
// and a test may drive two connections from two threads.
QHash<QString, int>& levels()
{
    thread_local QHash<QString, int> map;
    return map;
}

} // namespace

TTransactionScope::TTransactionScope() : TTransactionScope(QXDatabaseName) {}

TTransactionScope::TTransactionScope(const QString& connection) : m_connection(connection)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        throw EDBEngineError(db.lastError());
    const int level = levels().value(connection) + 1;
    if (level == 1) {
        const bool sqlite = TDialect::ForConnection(connection).IsSQLite();
        // On SQLite a reader holds a commit off: the background's reads wait for the end.
        if (sqlite) {
            HoldBackgroundReads(connection);
            m_holdsReads = true;
        }
        try {
            exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        } catch (...) {
            // A constructor that throws gets no destructor call, so the held background reads are
            // let go here.
            endOutermost();
            throw;
        }
    } else {
        m_savepoint = QStringLiteral("QX_SCOPE_%1").arg(level);
        exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    // The count rises after the statement has succeeded, so a failed BEGIN or SAVEPOINT leaves it
    // as it was.
    m_level = level;
    levels()[connection] = level;
    m_open = true;
}

TTransactionScope::~TTransactionScope()
{
    if (m_open) {
        try {
            Rollback();
        } catch (...) {
            // A lost connection has already ended the transaction.
        }
    }
}

bool TTransactionScope::Active(const QString& connection)
{
    return levels().value(connection) > 0;
}

void TTransactionScope::exec(const QString& sql) { ExecStatement(m_connection, sql); }

void TTransactionScope::ended()
{
    // The count is set from this scope's own level: closing level 2 leaves 1, closing level 1
    // leaves 0.
    levels()[m_connection] = m_level - 1;
    if (m_level == 1)
        ReleaseFailedStatements(m_connection);
    endOutermost();
}

void TTransactionScope::Commit()
{
    if (!m_open)
        return;
    try {
        exec(m_savepoint.isEmpty() ? QStringLiteral("COMMIT")
                                   : QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } catch (...) {
        Rollback();
        throw;
    }
    m_open = false;
    ended();
}

void TTransactionScope::endOutermost()
{
    if (m_holdsReads)
        ReleaseBackgroundReads(m_connection);
    m_holdsReads = false;
}

void TTransactionScope::Rollback()
{
    if (!m_open)
        return;
    // Cleared first, so that a second Rollback() or the destructor returns at once.
    m_open = false;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.isOpen()) {
        // Never raises: a rollback that fails has nothing left to undo.
        QSqlQuery query(db);
        if (m_savepoint.isEmpty()) {
            query.exec(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the writes but keeps the savepoint itself; RELEASE then removes
            // it.
            query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
            query.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        }
    }
    ended();
}

void TTransactionScope::LockTable(const QString& table)
{
    if (!m_open || TDialect::ForConnection(m_connection).IsSQLite())
        return;
    // Upper-cased, so that different spellings of a table's name in upper and lower case take the
    // same lock.
    ExecStatement(m_connection, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {table.toUpper()});
}
