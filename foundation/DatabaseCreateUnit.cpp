/*
 * Creates the program's database and opens connections on it, with the SQLite or PostgreSQL path
 * chosen by the target's kind. ProbeDatabase chains the steps: check, question and build, then the
 * final open, and the first step that fails ends the chain with false. Checks and builds run on
 * private connections with unique names, so the caller's connection is first touched by that final
 * open. The tables themselves come from CreateSchemaOnConnection, which both kinds share.
 */
#include "DatabaseCreateUnit.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <filesystem>

TDatabaseTarget TDatabaseTarget::SQLiteFile(const QString& path)
{
    TDatabaseTarget t;
    t.kind = TDbKind::SQLite;
    t.filePath = path;
    return t;
}

// The maintenance database is not a parameter and keeps its default from the struct.
TDatabaseTarget TDatabaseTarget::Postgres(const QString& host, int port, const QString& user, const QString& password,
                                          const QString& databaseName)
{
    TDatabaseTarget t;
    t.kind = TDbKind::PostgreSQL;
    t.hostName = host;
    t.port = port;
    t.userName = user;
    t.password = password;
    t.databaseName = databaseName;
    return t;
}

namespace {

QString privateConnectionName(const char* purpose)
{
    // The UUID adds 32 hex digits, as in "qx_dbcreate_pg_" followed by the digits, so that nested
    // or repeated uses do not meet in Qt's global list of connections.
    return QStringLiteral("qx_dbcreate_%1_%2").arg(QLatin1String(purpose), QUuid::createUuid().toString(QUuid::Id128));
}

// A connection of our own, closed and removed when it goes out of scope.
class TPrivateConnection {
public:
    // Only the name is made here; the connection appears when someone adds one under Name(). If
    // that does not happen, Close finds nothing to do.
    explicit TPrivateConnection(const char* purpose) : m_name(privateConnectionName(purpose)) {}
    ~TPrivateConnection() { Close(); }
    // A copy would share the name, and the first destructor to run would remove the connection the
    // other still uses.
    TPrivateConnection(const TPrivateConnection&) = delete;
    TPrivateConnection& operator=(const TPrivateConnection&) = delete;
    const QString& Name() const { return m_name; }
    QSqlDatabase Db() const { return QSqlDatabase::database(m_name, false); }
    void Close()
    {
        if (!QSqlDatabase::contains(m_name))
            return;
        {
            // The inner block ends this handle before removeDatabase, which must not find one in
            // use. Handles from Db() and queries on them have to be gone by then too.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    QString m_name;
};

// Only plain names reach CREATE DATABASE and DROP DATABASE, quoted so that
// the mixed case of the name is kept.
bool isPlainPgName(const QString& name)
{
    // One leading character and up to 62 more make 63, PostgreSQL's usual limit for a name. All of
    // them are ASCII, so characters and bytes count alike.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

// Does no escaping: the result is valid only for a name that passed isPlainPgName, which admits no
// quote character.
QString quotedPgName(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The named connection with this driver, closed: an existing one is reused so
// that copies its owner keeps stay valid.
QSqlDatabase connectionFor(const QString& driver, const QString& connectionName)
{
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.driverName() == driver) {
            db.close();
            return db;
        }
        // Assigning an empty handle gives up this function's hold on the connection before it is
        // removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
    }
    return QSqlDatabase::addDatabase(driver, connectionName);
}

// Opens the set-up connection and prepares it; closed again when it cannot be prepared.
bool openAndPrepare(QSqlDatabase& db, const QString& connectionName, QString* error)
{
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (!PrepareOpenedConnection(connectionName)) {
        if (error)
            *error = QStringLiteral("the new connection could not be prepared");
        db.close();
        return false;
    }
    return true;
}

bool openPg(const TDatabaseTarget& target, const QString& database, const QString& connectionName, QString* error)
{
    QSqlDatabase db = connectionFor(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(target.hostName);
    // Port 5433 is passed on; 0 sets nothing, and a newly added connection then uses the client
    // library's default.
    if (target.port > 0)
        db.setPort(target.port);
    db.setUserName(target.userName);
    db.setPassword(target.password);
    db.setDatabaseName(database);
    return openAndPrepare(db, connectionName, error);
}

bool openSqlite(const QString& path, const QString& connectionName, QString* error)
{
    QSqlDatabase db = connectionFor(QStringLiteral("QSQLITE"), connectionName);
    // Opening creates a missing file. createSqlite builds on that, while OpenDatabaseConnection
    // has to test for the file first.
    db.setDatabaseName(path);
    return openAndPrepare(db, connectionName, error);
}

// ---- SQLite --------------------------------------------------------------

enum class TFileState { Missing, Empty, InUse };

// Missing: no file; Empty: a file of no bytes or a database without tables;
// InUse: anything else (a database with tables, another file, a folder).
TFileState sqliteFileState(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link to nothing looks missing. The second test lets it fall
    // through to InUse, and no database is created over it.
    if (!info.exists() && !info.isSymLink())
        return TFileState::Missing;
    if (!info.isFile())
        return TFileState::InUse;
    if (info.size() == 0)
        return TFileState::Empty;
    // The handle and the query live in the inner block, so both are gone when conn closes and
    // removes the connection.
    TPrivateConnection conn("inspect");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn.Name());
        db.setDatabaseName(path);
        // Read-only, so that looking at the file can neither create nor change it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return TFileState::InUse;
        QSqlQuery q(db);
        // SQLite reads the file only when it has to: open can succeed on a text file, and this
        // first query is what exposes it.
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !q.next())
            return TFileState::InUse; // not a database
        return q.value(0).toInt() == 0 ? TFileState::Empty : TFileState::InUse;
    }
}

// The folder that would hold the file, or the nearest folder above it that
// exists, is a folder this program can write into.
bool folderWritable(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    QFileInfo dir(QFileInfo(path).absolutePath());
    // Climbs to the nearest folder that exists: for /a/b/c/x.db with only /a present it tries
    // /a/b/c and /a/b, then stops at /a. The root is its own parent, which ends the loop when
    // nothing exists.
    while (!dir.exists()) {
        const QString parent = QFileInfo(dir.absoluteFilePath()).absolutePath();
        if (parent == dir.absoluteFilePath())
            return false;
        dir = QFileInfo(parent);
    }
    // What the climb found may be a file, and no folder could be made below that.
    return dir.isDir() && dir.isWritable();
}

void removeSqliteFiles(const QString& path)
{
    // The suffixes are those of SQLite's rollback journal, write-ahead log and shared memory file.
    // Those that do not exist are passed over, as the results are ignored.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

bool mayCreateSqlite(const TDatabaseTarget& target)
{
    return sqliteFileState(target.filePath) != TFileState::InUse && folderWritable(target.filePath);
}

bool createSqlite(const TDatabaseTarget& target)
{
    const QFileInfo info(target.filePath);
    // Asked before the disk is touched, so a refusal leaves not even a new folder.
    if (!AskYesNo(CreateDatabaseQuestion))
        return false;
    if (!QDir().mkpath(info.absolutePath())) {
        ShowError(DatabaseConnectFailedText);
        return false;
    }
    // Built in the target's own folder, so that the later rename stays on one file system. For
    // "Test.db" the name is ".Test.db.", 32 hex digits and ".creating". Both values go into one
    // arg call, so a "%2" inside the file name is not taken for a placeholder.
    const QString building = info.absoluteDir().filePath(QStringLiteral(".%1.%2.creating")
                                                             .arg(info.fileName(),
                                                                  QUuid::createUuid().toString(QUuid::Id128)));
    bool built = false;
    {
        TPrivateConnection conn("sqlite");
        if (!openSqlite(building, conn.Name(), nullptr)) {
            // Closed by hand because the destructor would run only after the removal, and Windows
            // does not delete a file that is still open.
            conn.Close();
            removeSqliteFiles(building);
            ShowError(DatabaseConnectFailedText);
            return false;
        }
        built = CreateTablesAndSeedRows(conn.Name());
    }
    // The private connection ended with the block above, so the file is closed before it is
    // removed or renamed.
    if (!built) {
        removeSqliteFiles(building);
        return false;
    }
    // Only a file that was there without content may be replaced.
    bool moved = false;
    // Looked at again because the question and the build took time, and another program may have
    // filled the file since the first check. InUse leaves moved false, and the build is discarded.
    const TFileState state = sqliteFileState(target.filePath);
    if (state == TFileState::Missing) {
        // QFile::rename does not overwrite, so a file that appears after the check is kept and the
        // move fails.
        moved = QFile::rename(building, target.filePath);
    } else if (state == TFileState::Empty) {
        std::error_code ec;
        // This rename does replace an existing file, which the empty one needs. With the error
        // code it reports failure without throwing.
        std::filesystem::rename(std::filesystem::path(building.toStdWString()),
                                std::filesystem::path(info.absoluteFilePath().toStdWString()), ec);
        moved = !ec;
    }
    if (!moved) {
        removeSqliteFiles(building);
        ShowError(DatabaseBuildFailedText);
        return false;
    }
    return true;
}

// ---- PostgreSQL ----------------------------------------------------------

// Whether the database exists: 1 yes, 0 no, -1 unknown.
int pgDatabaseExists(const QString& maintenanceConnection, const QString& name)
{
    // -1 keeps a failed query from passing for a missing database: createPg issues CREATE DATABASE
    // only on 0, and mayCreatePg refuses on -1.
    try {
        return ExecStatement(maintenanceConnection, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name})
                   .next()
            ? 1
            : 0;
    } catch (const EDBEngineError&) {
        return -1;
    }
}

bool pgRoleMayCreateDatabases(const QString& maintenanceConnection)
{
    // A superuser may create databases even without the CREATEDB right, hence the OR. A failed
    // query counts as no.
    QSqlQuery q(QSqlDatabase::database(maintenanceConnection, false));
    return q.exec(QStringLiteral("SELECT rolcreatedb OR rolsuper FROM pg_roles WHERE rolname = current_user")) &&
           q.next() && q.value(0).toBool();
}

// An existing database takes the schema only while its schema holds no
// table and the role may create tables in it.
bool pgDatabaseEmptyAndWritable(const TDatabaseTarget& target)
{
    TPrivateConnection conn("pgcheck");
    if (!openPg(target, target.databaseName, conn.Name(), nullptr))
        return false;
    QSqlQuery q(conn.Db());
    // current_schema() is null when no schema on the search path exists; the IS NOT NULL test
    // turns that into a plain false.
    const bool ok = q.exec(QStringLiteral(
                        "SELECT (SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema()), "
                        "current_schema() IS NOT NULL AND has_schema_privilege(current_schema(), 'CREATE')")) &&
                    q.next() && q.value(0).toInt() == 0 && q.value(1).toBool();
    q.finish();
    return ok;
}

bool mayCreatePg(const TDatabaseTarget& target)
{
    if (!isPlainPgName(target.databaseName))
        return false;
    // The block closes the maintenance connection before the target is opened for its own check.
    // The role's right to create is asked about only when the database is missing; an existing one
    // is judged by its content.
    int exists = -1;
    bool mayCreate = false;
    {
        TPrivateConnection admin("pgadmin");
        if (!openPg(target, target.maintenanceDatabase, admin.Name(), nullptr))
            return false;
        exists = pgDatabaseExists(admin.Name(), target.databaseName);
        mayCreate = exists == 0 && pgRoleMayCreateDatabases(admin.Name());
    }
    if (exists == 0)
        return mayCreate;
    return exists == 1 && pgDatabaseEmptyAndWritable(target);
}

void dropPgDatabase(const QString& maintenanceConnection, const QString& name)
{
    QSqlQuery q(QSqlDatabase::database(maintenanceConnection, false));
    // FORCE ends other sessions on the database. A server that does not know the option rejects
    // the statement, and the plain form is tried. Both need the maintenance connection, as
    // PostgreSQL does not drop the database a session is connected to.
    if (!q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedPgName(name))))
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quotedPgName(name)));
}

bool createPg(const TDatabaseTarget& target)
{
    // Tested here as well because CreateDatabase can be called without MayCreateDatabase, and the
    // quoting below relies on it.
    if (!isPlainPgName(target.databaseName))
        return false;
    TPrivateConnection admin("pgadmin");
    if (!openPg(target, target.maintenanceDatabase, admin.Name(), nullptr))
        return false;
    if (!AskYesNo(CreateDatabaseQuestion))
        return false;
    // Marks a database made by this call. Only such a one is dropped after a failure; one that was
    // there before is kept, and the rollback of the schema build clears it.
    bool createdNow = false;
    if (pgDatabaseExists(admin.Name(), target.databaseName) == 0) {
        // A failure here is left to the connection that follows.
        QSqlQuery q(admin.Db());
        // template0 accepts an encoding other than its own, which template1 may refuse.
        createdNow = q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                                .arg(quotedPgName(target.databaseName)));
    }
    bool built = false;
    {
        TPrivateConnection conn("pg");
        if (!openPg(target, target.databaseName, conn.Name(), nullptr)) {
            // The failed connection is let go before the drop, since a session on the database
            // would block the plain DROP.
            conn.Close();
            if (createdNow)
                dropPgDatabase(admin.Name(), target.databaseName);
            ShowError(DatabaseConnectFailedText);
            return false;
        }
        built = CreateTablesAndSeedRows(conn.Name());
    }
    // conn is gone with its block, so no session of this function remains on the database being
    // dropped.
    if (!built && createdNow)
        dropPgDatabase(admin.Name(), target.databaseName);
    return built;
}

} // namespace

// ---- The operations ------------------------------------------------------

bool CreateImportAndLayoutTables(const QString& connectionName)
{
    TDatabaseWait wait;
    QString error;
    // Runs group 1 alone and opens no transaction itself, so after a false result the caller has
    // to roll back.
    if (!RunSchemaGroup(connectionName, 1, &error)) {
        ShowError(DatabaseBuildFailedText);
        return false;
    }
    return true;
}

bool CreateTablesAndSeedRows(const QString& connectionName)
{
    TDatabaseWait wait;
    QString error;
    if (!CreateSchemaOnConnection(connectionName, &error)) {
        ShowError(DatabaseBuildFailedText);
        return false;
    }
    return true;
}

bool MayCreateDatabase(const TDatabaseTarget& target)
{
    return target.kind == TDbKind::PostgreSQL ? mayCreatePg(target) : mayCreateSqlite(target);
}

bool CreateDatabase(const TDatabaseTarget& target)
{
    return target.kind == TDbKind::PostgreSQL ? createPg(target) : createSqlite(target);
}

bool OpenDatabaseConnection(const TDatabaseTarget& target, const QString& connectionName, QString* error)
{
    if (target.kind == TDbKind::PostgreSQL)
        return openPg(target, target.databaseName, connectionName, error);
    // PostgreSQL needs no such test, as connecting there does not create a database.
    if (!QFileInfo(target.filePath).isFile()) {
        if (error)
            *error = QStringLiteral("%1 does not exist").arg(target.filePath);
        return false;
    }
    return openSqlite(target.filePath, connectionName, error);
}

bool ProbeDatabase(const TDatabaseTarget& target, const QString& connectionName)
{
    // An open connection already has a database, so there is nothing to create. The caller has to
    // close its own connection before asking.
    if (QSqlDatabase::contains(connectionName) && QSqlDatabase::database(connectionName, false).isOpen())
        return false;
    if (!MayCreateDatabase(target))
        return false;
    if (!CreateDatabase(target))
        return false;
    // A closed connection of that name with the same driver is reused, so handles the caller
    // already holds become usable again.
    if (!OpenDatabaseConnection(target, connectionName)) {
        ShowError(DatabaseConnectFailedText);
        return false;
    }
    return true;
}
