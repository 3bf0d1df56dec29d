#pragma once
// Creation of the program's database on the first run: the check that it is
// missing and may be created, the question, and the database with every table
// and seed row of the schema catalogue. Creation succeeds whole or leaves
// nothing behind: SQLite builds the file under a temporary name and moves it
// into place at the end; PostgreSQL builds the schema in one transaction and
// drops a database it created when anything fails.
#include "DialectUnit.h"
#include "QXFileUnit.h"
#include <QString>

// Where the program's database lives.
struct TDatabaseTarget {
    TDbKind kind = TDbKind::SQLite;
    QString filePath;     // SQLite: the database file
    QString hostName;     // PostgreSQL: host name, address or socket folder
    int port = 0;         // PostgreSQL: 0 for the default
    QString userName;     // PostgreSQL role
    QString password;     // kept in memory only
    QString databaseName = QXServerDatabaseName; // PostgreSQL database
    QString maintenanceDatabase = QStringLiteral("postgres");

    static TDatabaseTarget SQLiteFile(const QString& path);
    static TDatabaseTarget Postgres(const QString& host, int port, const QString& user, const QString& password,
                                    const QString& databaseName = QXServerDatabaseName);
};

inline const QString CreateDatabaseQuestion =
    QStringLiteral("不存在《卷汇管理系统》数据库，如果是安装后第一次运行，按[是]按钮就建立数据库，如果不是按[否]按钮");
inline const QString DatabaseConnectFailedText = QStringLiteral("数据库连接过程发生错误");
inline const QString DatabaseBuildFailedText = QStringLiteral("数据库建立过程发生错误");

// Called by the data module after its connection to the program's database
// failed. Answers true only when the database was created now and the
// connection `connectionName` is open on it (foreign keys on for SQLite).
// Answers false without any message when the connection is open already,
// when the database exists (with tables, or the connection failed for another
// reason), or when it may not be created (SQLite: no writable folder;
// PostgreSQL: the server cannot be reached, or the role has no CREATEDB and no
// empty database of that name is there for it). Messages otherwise as
// CreateDatabase; a failed final connection shows DatabaseConnectFailedText.
bool ProbeDatabase(const TDatabaseTarget& target, const QString& connectionName = QXDatabaseName);

// The check of ProbeDatabase alone: the database is missing (or empty) and
// this program may create it. Shows nothing and creates nothing.
bool MayCreateDatabase(const TDatabaseTarget& target);

// Asks CreateDatabaseQuestion; on "是" creates the database with the whole
// schema and its seed rows. True when all of it succeeded. Uses connections of
// its own and leaves none open. "否" creates nothing and answers false; a
// failed connection to the new database shows DatabaseConnectFailedText, a
// failed statement DatabaseBuildFailedText; either way nothing stays.
bool CreateDatabase(const TDatabaseTarget& target);

// Builds every table, index and seed row into the open connection in one
// transaction, with the hourglass cursor; a failed statement rolls all of it
// back and shows DatabaseBuildFailedText.
bool CreateTablesAndSeedRows(const QString& connectionName);
// The first group (import, intake and layout tables) within the caller's
// transaction; a failed statement shows DatabaseBuildFailedText.
bool CreateImportAndLayoutTables(const QString& connectionName);

// Opens `connectionName` on the target's database (replacing a closed
// connection of that name) and prepares it. Never creates a missing SQLite file.
bool OpenDatabaseConnection(const TDatabaseTarget& target, const QString& connectionName, QString* error = nullptr);
