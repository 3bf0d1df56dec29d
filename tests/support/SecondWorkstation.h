#pragma once
// Another workstation on the test database: a second connection, on this
// thread or on a thread of its own, and the means to hold a race at a known
// point (a session seen waiting for a lock) so that it is hit on every run.
#include "TestDatabase.h"
#include <QString>
#include <QVariantList>
#include <functional>
#include <future>
#include <thread>

namespace QxTest {

// A second connection on this thread, closed when it goes.
struct TSecondWorkstation {
    static inline const QString Name = QStringLiteral("qx_second_workstation");
    bool ok;
    explicit TSecondWorkstation(const TestDatabase& db, const QString& name = Name);
    ~TSecondWorkstation();
    TSecondWorkstation(const TSecondWorkstation&) = delete;
    TSecondWorkstation& operator=(const TSecondWorkstation&) = delete;
    bool exec(const QString& sql, const QVariantList& values = {}) const;

private:
    QString m_name;
};

// The server process of a PostgreSQL connection; 0 on SQLite.
qint64 BackendPid(const QString& connection);

// Whether the PostgreSQL session pid now waits for a lock held by another.
bool WaitsForLock(const QString& connection, qint64 pid);

// Waits until the session pid waits for a lock (true) or the time is up
// (false). On SQLite, where a writer waits inside its busy timeout and no
// other session can see it, it waits a fixed short while and answers true.
bool WaitUntilBlocked(const QString& connection, qint64 pid, int timeoutMs = 15000);

// A workstation on a thread of its own with its own connection to the test
// database. Start() runs the work there; Join() waits for its end.
class TWorkstationThread {
public:
    TWorkstationThread(const TestDatabase& db, QString connection);
    ~TWorkstationThread();
    TWorkstationThread(const TWorkstationThread&) = delete;
    TWorkstationThread& operator=(const TWorkstationThread&) = delete;

    // Opens the connection on the thread, then runs work; false when the
    // connection could not be opened. Pid() is known once it returns true.
    bool Start(std::function<void()> work);
    qint64 Pid() const { return m_pid; }
    const QString& Connection() const { return m_connection; }
    // Waits for the work to end; false when it raised (Error() says what).
    bool Join();
    const QString& Error() const { return m_error; }

private:
    QString m_backend;
    QString m_database;
    QString m_connection;
    qint64 m_pid = 0;
    QString m_error;
    std::thread m_thread;
};

// A one-shot signal between two threads.
class TSignal {
public:
    void Raise() { m_promise.set_value(); }
    // False when not raised within the time.
    bool Wait(int timeoutMs = 15000)
    {
        return m_future.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
    }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_future = m_promise.get_future().share();
};

} // namespace QxTest
