#pragma once
// The one transaction scope of the program. Every operation that writes more
// than once opens a scope, writes, and commits; a scope that ends without
// Commit() rolls back, so a failure half way leaves nothing stored.
//
// Scopes nest per connection: the outermost one begins the transaction, an
// inner one is a savepoint, so an inner failure rolled back keeps the outer
// scope's writes. On SQLite the outermost scope begins IMMEDIATE, taking the
// write lock before its first read, so a read-then-write (a counter, a
// duplicate check) cannot interleave with another workstation's. On
// PostgreSQL, LockTable() takes a transaction-scoped advisory lock that
// serialises the writers of one table until the outermost scope ends.
#include <QString>

class TTransactionScope {
public:
    explicit TTransactionScope(const QString& connection);
    TTransactionScope();  // the program's connection
    ~TTransactionScope(); // rolls back unless committed

    TTransactionScope(const TTransactionScope&) = delete;
    TTransactionScope& operator=(const TTransactionScope&) = delete;

    // Makes the writes permanent (the outermost scope) or keeps them in the
    // enclosing transaction (an inner one). A failure raises EDBEngineError
    // and leaves the scope rolled back.
    void Commit();
    // Undoes this scope's writes now; the enclosing scope goes on.
    void Rollback();

    // Serialises writers of the table for the rest of the outermost
    // transaction (SQLite already holds its write lock).
    void LockTable(const QString& table);

    bool IsOpen() const { return m_open; }
    bool IsOutermost() const { return m_level == 1; }
    const QString& Connection() const { return m_connection; }

    // Whether a scope is open on the connection in this thread.
    static bool Active(const QString& connection);

private:
    void exec(const QString& sql);
    void ended(); // the scope's level is given back; the outermost lets go of failed statements

    QString m_connection;
    QString m_savepoint; // empty for the outermost scope
    int m_level = 0;
    bool m_open = false;
    bool m_holdsReads = false; // the background's reads of the database wait until the end
    void endOutermost();
};
