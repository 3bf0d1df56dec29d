/*
 * Runs queries one after another on a single worker thread, over a connection of its own, and
 * delivers the first row to a callback on the application's thread or to a caller that waits.
 * RunInBackground copies the connection's parameters into a job and queues it; the worker opens or
 * reuses a connection, executes, stores the answer and wakes whoever waits. Writers hold the reads
 * of a database back, which interrupts a running statement and repeats it after the release. Each
 * job has a mutex for its state and the worker has one for queue, holds and running job; where
 * both are needed, the worker's is taken first.
 */
#include "BackgroundQueryUnit.h"
#include "DialectUnit.h"
#include "SqliteFunctionsUnit.h"
#include <QCoreApplication>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <condition_variable>
#include <deque>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <thread>

// Outside the anonymous namespace: the job below, declared in the header, holds one.
struct TConnectionParams {
    // Plain values instead of a QSqlDatabase, because Qt allows a connection to be used only in
    // the thread that created it.
    QString Driver, Host, Database, User, Password, Options;
    int Port = -1;
    // The identity of a database for reusing the connection and for counting holds. Driver D, host
    // H, port -1, database B, user U and no options give D|H|-1|B|U|. The password is not part of
    // it.
    QString Signature() const
    {
        return Driver + QLatin1Char('|') + Host + QLatin1Char('|') + QString::number(Port) + QLatin1Char('|')
            + Database + QLatin1Char('|') + User + QLatin1Char('|') + Options;
    }
};

namespace {

TConnectionParams paramsOf(const QString& connection)
{
    TConnectionParams p;
    // The false asks for the connection without opening it.
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    p.Driver = db.driverName();
    p.Host = db.hostName();
    p.Port = db.port();
    p.Database = db.databaseName();
    p.User = db.userName();
    p.Password = db.password();
    p.Options = db.connectOptions();
    return p;
}

// Guards statementHook, which is set on one thread and read on the worker's.
std::mutex hookMutex;
std::function<void(const QString&)> statementHook;

} // namespace

// Shared by the asker's ticket, the queue, the worker and the posted delivery, so it lives as long
// as one of them needs it. Params, Sql, Values and Context are set before the job is queued and
// not written again; the other fields are guarded by Mutex.
class TBackgroundJob {
public:
    // A job can skip Running: when its connection fails to open, when it is given up before its
    // turn, or when the worker stops.
    enum TState { Queued, Running, Answered };
    std::mutex Mutex;
    std::condition_variable Finished;
    TConnectionParams Params;
    QString Sql;
    QVariantList Values;
    TState State = Queued;
    // Never reset; the answer is then neither returned nor delivered.
    bool Abandoned = false;
    // Set by whichever takes the answer first, WaitForBackground or the posted delivery, so the
    // callback does not run for an answer already fetched.
    bool Taken = false;
    bool StoppedForWriter = false; // run again once the writer is done
    TBackgroundAnswer Answer;
    // Becomes null when the asker is destroyed, which drops the delivery.
    QPointer<QObject> Context;
    std::function<void(const TBackgroundAnswer&)> Done;
    // While running: stops the statement in the database (thread-safe calls only).
    std::function<void()> Cancel;
};

namespace {

class TWorker {
public:
    static TWorker& Instance()
    {
        // Created on first use and never deleted, so calls that come after the stop still find an
        // object.
        static TWorker* worker = [] {
            auto* w = new TWorker;
            // Stopped before the application goes, while the drivers are still there.
            qAddPostRoutine([] { TWorker::Instance().stop(); });
            return w;
        }();
        return *worker;
    }

    void Submit(const TBackgroundTicket& job)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The thread starts with the first job and is not started again once stopping has begun.
        if (!m_thread.joinable() && !m_stopping)
            m_thread = std::thread([this] { run(); });
        m_queue.push_back(job);
        m_wake.notify_one();
    }

    void Hold(const QString& signature)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted, so overlapping write transactions on one database keep the reads back until the
        // last has ended.
        ++m_holds[signature];
        if (m_running && m_running->Params.Signature() == signature) {
            std::lock_guard<std::mutex> jl(m_running->Mutex);
            if (m_running->State == TBackgroundJob::Running && m_running->Cancel) {
                // Set under the job's mutex together with the cancel, so the worker can tell this
                // interruption from a real failure and repeats the statement.
                m_running->StoppedForWriter = true;
                m_running->Cancel();
            }
        }
    }

    void Release(const QString& signature)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_holds.find(signature);
        // The entry must go at zero, since held() tests only its presence. After two holds the
        // first release leaves 1 and the second erases it.
        if (it != m_holds.end() && --it->second <= 0)
            m_holds.erase(it);
        m_wake.notify_all();
    }

private:
    // The caller must hold m_mutex.
    bool held(const QString& signature) const { return m_holds.count(signature) > 0; }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            // Queued jobs will not run any more; marking them answered wakes threads that wait for
            // them.
            for (const TBackgroundTicket& job : m_queue) {
                std::lock_guard<std::mutex> jl(job->Mutex);
                job->Abandoned = true;
                job->State = TBackgroundJob::Answered;
                job->Finished.notify_all();
            }
            m_queue.clear();
            m_wake.notify_one();
        }
        // Outside the lock, because the worker needs m_mutex to see m_stopping; joining with it
        // held would block both. A running statement is waited for.
        if (m_thread.joinable())
            m_thread.join();
    }

    // The worker's connection with its handle for interrupting. PgCancel is owned and freed by
    // close(); Sqlite belongs to the driver.
    struct TOpen {
        QString Name;
        QString Signature;
        PGcancel* PgCancel = nullptr;
        sqlite3* Sqlite = nullptr;
    };

    bool open(const TConnectionParams& p, TOpen* out, QString* error)
    {
        // Consecutive jobs on the same database share the connection; another signature closes it
        // first.
        if (!out->Name.isEmpty() && out->Signature == p.Signature())
            return true;
        close(out);
        // Needs no lock, as only the worker's thread opens connections.
        static int counter = 0;
        out->Name = QStringLiteral("QXBackground#%1").arg(++counter);
        out->Signature = p.Signature();
        QSqlDatabase db = QSqlDatabase::addDatabase(p.Driver, out->Name);
        db.setHostName(p.Host);
        db.setPort(p.Port);
        db.setDatabaseName(p.Database);
        db.setUserName(p.User);
        db.setPassword(p.Password);
        db.setConnectOptions(p.Options);
        if (!db.open() || !PrepareOpenedConnection(out->Name)) {
            *error = db.lastError().text();
            // The local copy is given up before close() removes the connection, which Qt requires
            // to be no longer in use.
            db = QSqlDatabase();
            close(out);
            return false;
        }
        const QVariant handle = db.driver()->handle();
        // The type name of the handle tells the driver. For PostgreSQL a separate cancel object is
        // made, because PQcancel is called from a thread other than the one executing.
        if (qstrcmp(handle.typeName(), "PGconn*") == 0) {
            if (PGconn* conn = *static_cast<PGconn* const*>(handle.constData()))
                out->PgCancel = PQgetCancel(conn);
        } else {
            out->Sqlite = SqliteHandleOf(out->Name);
        }
        return true;
    }

    void close(TOpen* c)
    {
        if (c->PgCancel)
            PQfreeCancel(c->PgCancel);
        c->PgCancel = nullptr;
        c->Sqlite = nullptr;
        if (!c->Name.isEmpty()) {
            {
                // The inner block ends this copy's life before removeDatabase.
                QSqlDatabase db = QSqlDatabase::database(c->Name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(c->Name);
        }
        c->Name.clear();
        c->Signature.clear();
    }

    static TBackgroundAnswer exec(const QString& connection, const QString& sql, const QVariantList& values)
    {
        TBackgroundAnswer answer;
        QSqlQuery q(QSqlDatabase::database(connection, false));
        q.setForwardOnly(true);
        // Numeric values come back as text where a double would lose digits.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        bool ok = q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
        // Reads the first row only. No row without an error is a good answer with an empty Row; a
        // failed fetch is not.
        if (ok && q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                answer.Row << q.value(i);
            answer.Ok = true;
        } else if (ok) {
            answer.Ok = q.lastError().type() == QSqlError::NoError;
        }
        if (!answer.Ok)
            answer.Error = q.lastError().text();
        return answer;
    }

    void run()
    {
        TOpen connection;
        for (;;) {
            TBackgroundTicket job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Closing here happens on the worker's thread and under m_mutex, when no job is
                // running whose Cancel could use the handles.
                if (m_queue.empty())
                    // Nothing waits: the database is let go.
                    close(&connection);
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_stopping)
                    break;
                job = m_queue.front();
                m_queue.pop_front();
            }
            TBackgroundAnswer answer;
            QString error;
            if (!open(job->Params, &connection, &error)) {
                answer.Error = error;
            } else {
                PGcancel* pg = connection.PgCancel;
                sqlite3* lite = connection.Sqlite;
                const QString signature = job->Params.Signature();
                bool abandoned = false;
                // Allows one repeat of a failure that no writer caused: a statement with a real
                // error runs twice, and the second error is the answer.
                int otherTries = 0;
                for (;;) {
                    {
                        // A writer's transaction on the database goes first.
                        std::unique_lock<std::mutex> lock(m_mutex);
                        m_wake.wait(lock, [&] { return m_stopping || !held(signature); });
                        std::lock_guard<std::mutex> jl(job->Mutex);
                        abandoned = job->Abandoned || m_stopping;
                        if (abandoned)
                            break;
                        // Done under both mutexes right after the test for holds, so a writer
                        // either is seen by that test or finds this job running and can interrupt
                        // it.
                        m_running = job;
                        job->State = TBackgroundJob::Running;
                        job->StoppedForWriter = false;
                        job->Cancel = [pg, lite] {
                            if (pg) {
                                char buffer[256];
                                PQcancel(pg, buffer, sizeof buffer);
                            }
                            if (lite)
                                sqlite3_interrupt(lite);
                        };
                    }
                    // Copied and called without hookMutex, so a hook may take its time or replace
                    // itself.
                    std::function<void(const QString&)> hook;
                    {
                        std::lock_guard<std::mutex> lock(hookMutex);
                        hook = statementHook;
                    }
                    if (hook)
                        hook(job->Sql);
                    bool again = false;
                    bool writer = false;
                    {
                        std::lock_guard<std::mutex> lock(job->Mutex);
                        abandoned = job->Abandoned;
                        // A writer that came before the statement started: after it.
                        writer = job->StoppedForWriter;
                    }
                    // The interruption came while nothing was executing and so had no effect; the
                    // flag is what sends the job back to wait.
                    if (writer && !abandoned) {
                        again = true;
                    } else if (!abandoned) {
                        answer = exec(connection.Name, job->Sql, job->Values);
                        std::lock_guard<std::mutex> lock(job->Mutex);
                        abandoned = job->Abandoned;
                        // Stopped for a writer: after it. Reached by a cancel meant for a
                        // statement given up before: once more.
                        if (!answer.Ok && !abandoned)
                            again = job->StoppedForWriter || otherTries++ == 0;
                    }
                    {
                        // Cleared before the next round, so Hold does not interrupt a connection
                        // on behalf of a finished job.
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_running.reset();
                    }
                    if (!again)
                        break;
                }
                // No answer is stored, but the state still becomes Answered so that a waiting
                // thread is woken.
                if (abandoned) {
                    std::lock_guard<std::mutex> lock(job->Mutex);
                    job->Cancel = nullptr;
                    job->State = TBackgroundJob::Answered;
                    job->Finished.notify_all();
                    continue;
                }
            }
            {
                std::lock_guard<std::mutex> lock(job->Mutex);
                // Cancel captured the connection's handles, so it must be gone before a later
                // round can close that connection.
                job->Cancel = nullptr;
                job->State = TBackgroundJob::Answered;
                job->Answer = answer;
                job->Finished.notify_all();
                if (job->Abandoned || job->Taken)
                    continue;
            }
            // Handed over on the application's thread, where the asker lives; the
            // asker may be gone by then, which only its own thread can tell.
            QCoreApplication* app = QCoreApplication::instance();
            // The answer stays in the job, where WaitForBackground can still fetch it.
            if (!app)
                continue;
            QMetaObject::invokeMethod(
                app,
                [job] {
                    // The callback is moved out under the lock and called after it, so it may use
                    // the ticket without blocking on the job's mutex.
                    std::function<void(const TBackgroundAnswer&)> done;
                    TBackgroundAnswer answer;
                    {
                        std::lock_guard<std::mutex> lock(job->Mutex);
                        if (job->Abandoned || job->Taken || !job->Context)
                            return;
                        job->Taken = true;
                        done = std::move(job->Done);
                        answer = job->Answer;
                    }
                    if (done)
                        done(answer);
                },
                Qt::QueuedConnection);
        }
        close(&connection);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<TBackgroundTicket> m_queue;
    std::map<QString, int> m_holds; // signature -> write transactions open
    TBackgroundTicket m_running;
    std::thread m_thread;
    bool m_stopping = false;
};

} // namespace

TBackgroundTicket RunInBackground(const QString& connection, const QString& sql, const QVariantList& values,
                                  QObject* context, std::function<void(const TBackgroundAnswer&)> done)
{
    auto job = std::make_shared<TBackgroundJob>();
    // Read on the calling thread, to which the named connection belongs.
    job->Params = paramsOf(connection);
    job->Sql = sql;
    job->Values = values;
    // A null context means no delivery: the answer can then be had only by WaitForBackground.
    job->Context = context;
    job->Done = std::move(done);
    // Last, since the worker may read the job from here on.
    TWorker::Instance().Submit(job);
    return job;
}

void AbandonBackground(const TBackgroundTicket& ticket)
{
    if (!ticket)
        return;
    std::lock_guard<std::mutex> lock(ticket->Mutex);
    if (ticket->Abandoned)
        return;
    ticket->Abandoned = true;
    // Frees what the callback captured at once. A queued job stays in the queue and is skipped at
    // its turn; a running one is interrupted.
    ticket->Done = nullptr;
    if (ticket->State == TBackgroundJob::Running && ticket->Cancel)
        ticket->Cancel();
}

TBackgroundAnswer WaitForBackground(const TBackgroundTicket& ticket)
{
    if (!ticket)
        return {};
    std::unique_lock<std::mutex> lock(ticket->Mutex);
    // A held database delays the answer too, so a caller must not wait here while holding back the
    // reads of the same database itself.
    ticket->Finished.wait(lock, [&] { return ticket->State == TBackgroundJob::Answered || ticket->Abandoned; });
    if (ticket->Abandoned)
        return {};
    // A delivery already posted finds this flag and does nothing. The answer is copied, so a
    // second wait gets it again.
    ticket->Taken = true;
    ticket->Done = nullptr;
    return ticket->Answer;
}

bool BackgroundAnswered(const TBackgroundTicket& ticket)
{
    if (!ticket)
        return false;
    std::lock_guard<std::mutex> lock(ticket->Mutex);
    // Also true for a job that was given up and that the worker has finished with.
    return ticket->State == TBackgroundJob::Answered;
}

void SetBackgroundStatementHook(std::function<void(const QString& sql)> hook)
{
    // An empty function turns the hook off; a call already copied by the worker still runs.
    std::lock_guard<std::mutex> lock(hookMutex);
    statementHook = std::move(hook);
}

void HoldBackgroundReads(const QString& connection)
{
    // Needs one ReleaseBackgroundReads for each call, with the connection's parameters unchanged,
    // because the count is kept by signature.
    TWorker::Instance().Hold(paramsOf(connection).Signature());
}

void ReleaseBackgroundReads(const QString& connection)
{
    TWorker::Instance().Release(paramsOf(connection).Signature());
}
