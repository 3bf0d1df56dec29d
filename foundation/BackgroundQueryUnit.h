#pragma once
// Statements of one row (the footers' counts and sums) run off the interface
// thread: one worker thread with its own connections to the databases the
// program's connections name, so the first screen of a large list does not
// wait for a scan of the whole list. An answer is handed back on the thread
// that asked, unless it was given up first; giving up a statement that is
// running stops it in the database.
//
// The worker's connection sees only what is committed: a caller inside a
// transaction of its own runs its statement itself. The worker holds its
// connections only while statements are waiting, so it never keeps a
// database in use.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

struct TBackgroundAnswer {
    bool Ok = false;
    QVariantList Row; // the statement's first row
    QString Error;
};

class TBackgroundJob;
using TBackgroundTicket = std::shared_ptr<TBackgroundJob>;

// Queues the statement for the worker. done is called on the application's
// (the interface) thread, while context lives, once the answer is there,
// unless the ticket was given up or waited for first.
TBackgroundTicket RunInBackground(const QString& connection, const QString& sql, const QVariantList& values,
                                  QObject* context, std::function<void(const TBackgroundAnswer&)> done);
// Gives the statement up: its answer is never delivered; a running statement is cancelled.
void AbandonBackground(const TBackgroundTicket& ticket);
// Waits for the answer (and takes it: done is then not called).
TBackgroundAnswer WaitForBackground(const TBackgroundTicket& ticket);
bool BackgroundAnswered(const TBackgroundTicket& ticket);

// A reader of an SQLite database holds its writers' commits off. While the
// interface thread holds a write transaction there, the worker starts no
// statement on that database, and one running is stopped and run again once
// the transaction has ended. Holds nest.
void HoldBackgroundReads(const QString& connection);
void ReleaseBackgroundReads(const QString& connection);

// Tests: called on the worker thread just before each statement runs (one
// that blocks holds the statement there); an empty function removes it.
void SetBackgroundStatementHook(std::function<void(const QString& sql)> hook);
