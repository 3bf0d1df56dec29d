#pragma once
// Wall and CPU time for the benchmarks: of a stretch of this process (every
// thread's CPU, from getrusage), or of another program run whole (its own
// and its children's CPU, from wait4). Ratios are printed ours/peer, so a
// figure below 1 means ours took less.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace QxBench {

struct TTimes {
    double Wall = 0; // seconds
    double Cpu = 0;  // user + system seconds
};

inline double cpuSeconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times a stretch of this process, all of its threads.
class TClock {
public:
    TClock() { Restart(); }
    void Restart()
    {
        m_start = std::chrono::steady_clock::now();
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        m_cpu = cpuSeconds(u);
    }
    TTimes Elapsed() const
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(), cpuSeconds(u) - m_cpu};
    }

private:
    std::chrono::steady_clock::time_point m_start;
    double m_cpu = 0;
};

struct TRun {
    bool Ok = false;      // started, and ended by itself with status 0
    QString Failure;      // why not, for the message
    TTimes Times;
    // The largest resident set of it or a child it waited for. The kernel
    // starts the figure from this process's own (the child begins as a copy
    // of it), so it only tells when this process is the smaller.
    long PeakKb = 0;
    QByteArray Output;    // what it wrote to stdout
    QByteArray Errors;    // and to stderr
};

// Runs a program whole (found on the PATH) with extra environment entries
// ("NAME=value"), waits for it and times it from outside.
inline TRun RunProgram(const QString& program, const QStringList& args, const QStringList& environment = {})
{
    TRun run;
    QTemporaryFile out, err;
    if (!out.open() || !err.open()) {
        run.Failure = QStringLiteral("no temporary file");
        return run;
    }
    std::vector<QByteArray> store;
    store.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore;
    for (const QString& e : environment)
        envStore.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.handle(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.handle(), 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.Failure = QStringLiteral("%1 cannot be started (not installed?)").arg(program);
        return run;
    }
    int status = 0;
    rusage u{};
    while (wait4(pid, &status, 0, &u) < 0) {
    }
    run.Times = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpuSeconds(u)};
    run.PeakKb = u.ru_maxrss;
    QFile readOut(out.fileName()), readErr(err.fileName());
    if (readOut.open(QIODevice::ReadOnly))
        run.Output = readOut.readAll();
    if (readErr.open(QIODevice::ReadOnly))
        run.Errors = readErr.readAll();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && run.Output.isEmpty())
        run.Failure = QStringLiteral("%1 cannot be started (not installed?)").arg(program);
    else if (!WIFEXITED(status))
        run.Failure = QStringLiteral("%1 ended by signal %2").arg(program).arg(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        run.Failure = QStringLiteral("%1 failed with status %2: %3")
                          .arg(program)
                          .arg(WEXITSTATUS(status))
                          .arg(QString::fromLocal8Bit(run.Errors.trimmed()));
    run.Ok = run.Failure.isEmpty();
    return run;
}

// "wall 1.23 s, cpu 2.34 s"
inline QByteArray TimesText(const TTimes& t)
{
    return QStringLiteral("wall %1 s, cpu %2 s").arg(t.Wall, 0, 'f', 2).arg(t.Cpu, 0, 'f', 2).toLatin1();
}

// "ours/peer: wall 0.91, cpu 2.10" (below 1: ours took less)
inline QByteArray RatioText(const TTimes& ours, const TTimes& peer)
{
    const auto ratio = [](double a, double b) { return b > 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("n/a"); };
    return (QStringLiteral("ours/peer: wall ") + ratio(ours.Wall, peer.Wall) + QStringLiteral(", cpu ")
            + ratio(ours.Cpu, peer.Cpu))
        .toLatin1();
}

// A peer that was asked for and could not run: said on stderr; the caller
// then ends with a failure status.
inline void PeerFailed(const char* peer, const QString& why)
{
    std::fprintf(stderr, "PEER FAILED: %s: %s\n", peer, qPrintable(why));
}

} // namespace QxBench
