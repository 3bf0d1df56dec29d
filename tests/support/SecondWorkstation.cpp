/*
 * Runs work on further connections to the test database and asks the server whether a session is
 * blocked. TWorkstationThread opens, uses and closes its connection on its own thread, because a
 * Qt database connection belongs to the thread that created it; a promise carries the session's
 * process id back to Start. To hold a race, call Start, then WaitUntilBlocked with Pid on another
 * connection, release the lock, and Join.
 */
#include "SecondWorkstation.h"
#include "DialectUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <exception>

namespace QxTest {

namespace {

void closeConnection(const QString& name)
{
    {
        // The handle must be gone before removeDatabase, which warns while a copy of the
        // connection is still in use; hence the inner block.
        QSqlDatabase d = QSqlDatabase::database(name, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool isPostgres(const QString& connection)
{
    return TDialect::ForConnection(connection).IsPostgres();
}

} // namespace

TSecondWorkstation::TSecondWorkstation(const TestDatabase& db, const QString& name)
    : ok(db.OpenSecondConnection(name)), m_name(name)
{
}

TSecondWorkstation::~TSecondWorkstation() { closeConnection(m_name); }

bool TSecondWorkstation::exec(const QString& sql, const QVariantList& values) const
{
    return ExecSqlOnDatabase(m_name, sql, values);
}

qint64 BackendPid(const QString& connection)
{
    if (!isPostgres(connection))
        return 0;
    QSqlQuery q(QSqlDatabase::database(connection, false));
    return q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next() ? q.value(0).toLongLong() : 0;
}

bool WaitsForLock(const QString& connection, qint64 pid)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.prepare(QStringLiteral("SELECT cardinality(pg_blocking_pids(?)) > 0"));
    q.addBindValue(pid);
    return q.exec() && q.next() && q.value(0).toBool();
}

bool WaitUntilBlocked(const QString& connection, qint64 pid, int timeoutMs)
{
    if (!isPostgres(connection)) {
        QThread::msleep(300);
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (WaitsForLock(connection, pid))
            return true;
        QThread::msleep(20);
    }
    return false;
}

TWorkstationThread::TWorkstationThread(const TestDatabase& db, QString connection)
    : m_backend(db.Backend()), m_database(db.DatabaseName()), m_connection(std::move(connection))
{
}

TWorkstationThread::~TWorkstationThread()
{
    // The thread uses this object's members, and destroying a joinable std::thread ends the
    // program.
    if (m_thread.joinable())
        m_thread.join();
}

bool TWorkstationThread::Start(std::function<void()> work)
{
    std::promise<qint64> opened;
    std::future<qint64> pid = opened.get_future();
    m_thread = std::thread([this, work = std::move(work), opened = std::move(opened)]() mutable {
        QString error;
        if (!OpenExistingDatabase(m_backend, m_database, m_connection, &error)) {
            m_error = error;
            closeConnection(m_connection);
            // -1 marks a failed opening, as 0 is the normal answer on SQLite; m_error is set first
            // so that Start's caller can read it.
            opened.set_value(-1);
            return;
        }
        // Released before the work begins, so Start returns while it may still run; after that,
        // read m_error only once Join is done.
        opened.set_value(BackendPid(m_connection));
        try {
            work();
        } catch (const Exception& e) {
            m_error = e.Message();
        } catch (const std::exception& e) {
            m_error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            m_error = QStringLiteral("an exception");
        }
        closeConnection(m_connection);
    });
    m_pid = pid.get();
    return m_pid >= 0;
}

bool TWorkstationThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_error.isEmpty();
}

} // namespace QxTest
