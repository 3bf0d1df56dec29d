#pragma once
// The users of the system as SYS_USER_TABLE keeps them, with what hangs on a
// user: its rights rows and its archive-type region rights. The logon, the
// password change, the start-up and the users window read and write users
// here; none of them holds SQL of its own. Passwords are stored as hashes
// (PasswordHashUnit); this store only reads and writes the hash text.
#include "ArchiveDeletionUnit.h"
#include "QXFileUnit.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// One user row as the logon reads it.
struct TUserRow {
    QString Id;
    QString Name;
    bool SystemAdmin = false; // SYS_USER holds "是"
    QString PasswordHash;
};

class TUserStore {
public:
    explicit TUserStore(QString connection = QXDatabaseName);

    // The names of the users in the given state ("有效"), in the order the database returns them.
    QStringList UserNames(const QString& state) const;
    // The users in the given state ("有效") whose id or name is the text.
    QList<TUserRow> UsersByIdOrName(const QString& idOrName, const QString& state) const;
    // The stored hash of the user; empty when there is no such user.
    QString PasswordHash(const QString& userId) const;
    // Stores a new hash; false when no row took it or the statement failed.
    bool SetPasswordHash(const QString& userId, const QString& hash) const;
    // Stores a new hash only while the row still holds the old one; false otherwise.
    bool ReplacePasswordHash(const QString& userId, const QString& oldHash, const QString& newHash) const;
    // The users marked as system administrators.
    int CountSystemAdministrators() const;

    // The first administrator of an enrolment: a row left under the id goes
    // first (kept when other rows still refer to it, and the insert then
    // fails), then the row and every right of the administrator's programs.
    // All or nothing in one transaction scope; a failure raises EDBEngineError.
    void RecordAdministrator(const QString& userId, const QString& name, const QString& passwordHash,
                             const QDate& createDate) const;

    // The user with its rights rows and region rights, in one transaction
    // scope; the user row only while it still holds the values seen. A
    // failed statement raises EDBEngineError and leaves every row.
    TDeleteResult DeleteUser(const QString& userId, const TSeenRow& seen = {}) const;

private:
    QString m_connection;
};
