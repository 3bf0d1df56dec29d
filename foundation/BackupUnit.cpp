/*
 * Backs up the program's database to a single file and restores it from one, as an SQLite file
 * copied with VACUUM INTO or as a PostgreSQL archive, depending on LinkKind. Both directions build
 * the new copy under a temporary name and swap it in at the end, so a failure while copying leaves
 * the old data in place. A restore has a fixed order: confirm, choose and check the file, connect
 * to the maintenance database, replace, reconnect. The PostgreSQL statements run on the
 * QXDatabaseName connection, which must not be on the database being renamed.
 */
#include "BackupUnit.h"
#include "DMUnit.h"
#include "DialectUnit.h"
#include "PasswordFileUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "RegistryUnit.h"
#include "SchemaUnit.h"
#include "SqliteFunctionsUnit.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUuid>
#include <filesystem>
#include <memory>

namespace {

const QString BackupFailed = QStringLiteral("数据库备份过程发生错误,发生错误的原因可能是：") + QStringLiteral("\r\n") +
                             QStringLiteral("1.有其他人员运行本软件。") + QStringLiteral("\r\n") +
                             QStringLiteral("2.磁盘空间不够。");
// Ends after point 1, so that the two restore messages can each add their own point 2.
const QString RestoreHead = QStringLiteral("数据库恢复过程发生错误,发生错误的原因可能是：") + QStringLiteral("\r\n") +
                            QStringLiteral("1.有其他人员运行本软件。") + QStringLiteral("\r\n");
const QString RestoreSystemError = RestoreHead + QStringLiteral("2.系统错误的。");
const QString RestoreFileError = RestoreHead + QStringLiteral("2.用于恢复数据库的文件是错误的。");

// Handed out by reference, so SetBackupFileChooser changes the same object that chooseBackupFile
// calls.
TBackupFileChooser& fileChooser()
{
    static TBackupFileChooser c;
    return c;
}

bool chooseBackupFile(QString& fileName)
{
    // An empty std::function throws when called, so it is tested first; without a chooser the
    // restore ends as if the user had cancelled.
    return fileChooser() && fileChooser()(fileName);
}

bool isServer() { return LinkKind == TLinkKind::Server; }

// Moves a finished file over the one it replaces, in one step.
bool replaceFile(const QString& from, const QString& to)
{
    // With an error_code the rename reports failure through the result instead of throwing. It is
    // one step only within a file system, which is why reserveSibling puts the temporary file in
    // the target's folder.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            ec);
    return !ec;
}

QString quotedName(const QString& name)
{
    // Database names cannot be bound as parameters, so they are quoted into the statement text;
    // quoting also keeps their upper and lower case.
    return QSqlDatabase::database(QXDatabaseName, false).driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

// The server's tables, names as the catalogue keeps them (upper case).
QStringList tableNames(const QString& connectionName)
{
    QStringList out;
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    for (const QString& t : db.tables(QSql::Tables))
        out << t.toUpper();
    return out;
}

QStringList tablesToHold()
{
    QStringList out;
    for (const TSchemaTable& t : SchemaTables())
        out << t.name;
    return out;
}

// Runs a client tool against the server; the password reaches it only through
// a private password file.
class TPgTool {
public:
    explicit TPgTool(const QString& tool) : m_program(PgToolPath(tool)) {}

    // Blocks until the tool has ended and is true only for a normal exit with code 0. connect =
    // false is for calls that only read an archive file and need neither server nor password.
    bool Run(QStringList args, QByteArray* output = nullptr, bool connect = true)
    {
        if (m_program.isEmpty())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // libpq prefers PGPASSWORD to a password file, so an inherited value would override the
        // one written below.
        env.remove(QStringLiteral("PGPASSWORD"));
        // Limits only the connecting, in seconds; the dump or restore itself may take as long as
        // it needs.
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
        // Declared outside the block below because it must outlive the process: its destructor
        // deletes the password file.
        QTemporaryDir dir;
        if (connect) {
            QString host, portPart;
            SplitServerName(ResolvedServerName, host, portPart);
            // With --no-password the tool fails instead of prompting for a password that nobody
            // could type.
            QStringList conn{QStringLiteral("--host=") + host, QStringLiteral("--username=") + LinkUserName,
                             QStringLiteral("--no-password")};
            // The first character is the separator: ":5433" becomes "--port=5433". Without a port
            // part the tool uses its default.
            if (!portPart.isEmpty())
                conn << QStringLiteral("--port=") + portPart.mid(1);
            // Connection options go in front, so a file name given as the last argument stays
            // last.
            args = conn + args;
            if (!LinkPassword.isEmpty()) {
                if (!dir.isValid())
                    return false;
                const QString passFile = dir.filePath(QStringLiteral("pgpass"));
                QFile f(passFile);
                if (!f.open(QIODevice::WriteOnly))
                    return false;
                // Set before the password is written; on Unix, libpq ignores a password file that
                // group or others can access.
                f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                // The four wildcards stand for host, port, database and user, so the line fits
                // whichever database the tool is given.
                f.write((PasswordFileLine(QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("*"),
                                          QStringLiteral("*"), LinkPassword) +
                         QLatin1Char('\n'))
                            .toUtf8());
                // Closing flushes the line to disk before the tool starts and reads it.
                f.close();
                env.insert(QStringLiteral("PGPASSFILE"), passFile);
            }
        }
        QProcess p;
        p.setProcessEnvironment(env);
        // Keeps warnings on stderr out of the listing that IsRestorableBackup parses.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(m_program, args);
        if (!p.waitForStarted())
            return false;
        p.closeWriteChannel();
        // The default limit of 30 seconds would give up on a large database; -1 waits without
        // limit.
        p.waitForFinished(-1);
        if (output)
            *output = p.readAllStandardOutput();
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    QString m_program;
};

// A connection of its own to a SQLite file, opened read-only.
class TSqliteFile {
public:
    // The random name keeps this connection apart from the program's own and from other objects of
    // this class.
    explicit TSqliteFile(const QString& file)
        : m_name(QStringLiteral("qx_backup_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // The check reads the indexes in the lists' text order too.
        m_open = QFileInfo(file).isFile() && db.open() && RegisterSqliteCollations(m_name);
    }
    ~TSqliteFile()
    {
        // The handle is a temporary that is gone at the end of this statement; removeDatabase must
        // not find one still in use.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool IsOpen() const { return m_open; }
    QString Name() const { return m_name; }

private:
    QString m_name;
    bool m_open = false;
};

// quick_check answers "ok" or describes the damage. A file that is no database raises an error,
// which counts as not intact.
bool sqliteIsIntact(const QString& connectionName)
{
    try {
        return QueryTextValue(connectionName, QStringLiteral("PRAGMA quick_check")) == QLatin1String("ok");
    } catch (const EDatabaseError&) {
        return false;
    }
}

// Only the needed names are raised to upper case here, so have must already be in upper case.
// Extra tables in the file do not matter.
bool holdsAll(const QStringList& have, const QStringList& need)
{
    for (const QString& t : need)
        if (!have.contains(t.toUpper()))
            return false;
    return true;
}

// A new file in the folder of the given file, reserved empty; its name.
QString reserveSibling(const QString& file, std::unique_ptr<QTemporaryFile>& holder)
{
    // The holder owns the file and deletes it when destroyed, until setAutoRemove(false) is
    // called. Closing keeps the file, so its name stays reserved for the tool or statement that
    // fills it.
    const QFileInfo info(file);
    holder = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.qxbackup-XXXXXX"));
    if (!holder->open())
        return {};
    holder->close();
    return holder->fileName();
}

bool vacuumInto(const QString& connectionName, const QString& target)
{
    // SQLite accepts a missing or empty target and refuses one with content. The path is bound as
    // a value, so quotes in it do no harm.
    return ExecSqlOnDatabase(connectionName, QStringLiteral("VACUUM INTO ?"), {target});
}

bool pgRestoreInto(const QString& fileName, const QString& databaseName)
{
    // One transaction with a stop at the first error makes the restore all or nothing. Without
    // owners and privileges it also works where the archive's roles do not exist.
    return TPgTool(QStringLiteral("pg_restore"))
        .Run({QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
              QStringLiteral("--no-privileges"), QStringLiteral("--dbname=") + databaseName, fileName});
}

bool databaseExists(const QString& name)
{
    return QueryNumberValue(QXDatabaseName, QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {name}) > 0;
}

void dropIfPresent(const QString& name)
{
    if (databaseExists(name))
        ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("DROP DATABASE ") + quotedName(name));
}

QString replacedName(const QString& target) { return target + QStringLiteral("_replaced"); }

// A restore stopped between its two renames leaves the data only under the
// replaced name: it takes the database's name again. True when the database is there.
bool putBackReplaced(const QString& target)
{
    // An existing database wins, and a replaced copy beside it is left alone. False means neither
    // name exists or the rename failed.
    if (databaseExists(target))
        return true;
    const QString old = replacedName(target);
    return databaseExists(old)
        && ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quotedName(old), quotedName(target)));
}

// Replaces the server's database by the archive: restored into a new database
// first, which then takes the old one's name.
bool pgReplaceDatabase(const QString& fileName)
{
    // For a database "shop": the archive goes into "shop_restore", "shop" becomes "shop_replaced",
    // "shop_restore" becomes "shop", and "shop_replaced" is dropped.
    const QString target = LinkDatabaseName;
    const QString fresh = target + QStringLiteral("_restore");
    const QString old = replacedName(target);
    // Counts client sessions only, so server processes such as autovacuum do not block the
    // restore. The program's own connection is on the maintenance database by now and is not
    // counted.
    const double others =
        QueryNumberValue(QXDatabaseName, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? "
                                        "AND backend_type = 'client backend'"),
                         {target});
    if (others > 0)
        return false;
    // A leftover of this name from an interrupted restore would make CREATE DATABASE fail.
    dropIfPresent(fresh);
    // Never while the database itself is missing: then it holds the only copy of the data.
    if (!putBackReplaced(target))
        return false;
    dropIfPresent(old); // left by an earlier restore that could not finish its clean-up
    // The new database gets the encoding of the one it replaces, or UTF8 if none is found.
    // template0 is used because it allows an encoding different from the template's.
    const QString encoding =
        QueryTextValue(QXDatabaseName, QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = ?"),
                       {target});
    if (!ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING '%2'")
                        .arg(quotedName(fresh), encoding == QLatin1String("UTF8") || encoding.isEmpty()
                                                    ? QStringLiteral("UTF8")
                                                    : encoding)))
        return false;
    // The current database still has its name here, so a failed restore only costs the new one.
    if (!pgRestoreInto(fileName, fresh)) {
        dropIfPresent(fresh);
        return false;
    }
    if (!ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quotedName(target), quotedName(old)))) {
        // Someone connected in the meantime.
        dropIfPresent(fresh);
        return false;
    }
    // Between the two renames no database has the target name. If the second fails, the first is
    // undone; should that fail too, RecoverInterruptedRestore tries again from RestoreDatabase.
    if (!ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quotedName(fresh), quotedName(target)))) {
        ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quotedName(old), quotedName(target)));
        dropIfPresent(fresh);
        return false;
    }
    // Dropped last, once the new data is in place under the target name.
    dropIfPresent(old);
    return true;
}

bool sqliteReplaceDatabase(const QString& fileName)
{
    // The backup is copied and not moved, so it remains available for another restore.
    const QString dbFile = EmbeddedDatabaseFile(ResolvedServerName);
    TSqliteFile source(fileName);
    if (!source.IsOpen())
        return false;
    std::unique_ptr<QTemporaryFile> holder;
    const QString temp = reserveSibling(dbFile, holder);
    if (temp.isEmpty() || !vacuumInto(source.Name(), temp))
        return false;
    // The holder gives up the file before the rename, so the failure branch has to remove it
    // itself.
    holder->setAutoRemove(false);
    if (!replaceFile(temp, dbFile)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

bool RecoverInterruptedRestore()
{
    // False also covers the cases with nothing to do, such as SQLite, so it does not by itself
    // mean an error.
    if (!isServer() || LinkDatabaseName.isEmpty() || !QSqlDatabase::database(QXDatabaseName, false).isOpen())
        return false;
    try {
        return putBackReplaced(LinkDatabaseName);
    } catch (const EDBEngineError&) {
        return false;
    }
}

QString CleanFileNamePart(const QString& text)
{
    // "A/B: C..D" becomes "AB C.D".
    QString out;
    for (QChar c : text) {
        // Separators, a drive or stream colon and control characters would lead the name out of its folder.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            continue;
        out += c;
    }
    // One pass is not enough: "..." first becomes ".." and only then ".". Each pass shortens the
    // text, so the loop ends.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QStringLiteral("."));
    return out;
}

QString BackupFileName(const QString& folder, const QString& companyName, const QDateTime& when)
{
    // The time is written with a dot, 14:07 as "14.07", since Windows allows no colon in file
    // names. Two backups within the same minute get the same name, and the later one replaces the
    // earlier.
    return WithFolderSeparator(folder) + CleanFileNamePart(companyName) + QStringLiteral("卷汇网络版") +
           when.toString(QStringLiteral("yyyy-MM-dd HH.mm")) + QStringLiteral("备份文件");
}

TBackupFileChooser SetBackupFileChooser(TBackupFileChooser chooser)
{
    // Returns the previous chooser, so that a caller can put it back afterwards.
    TBackupFileChooser previous = std::move(fileChooser());
    fileChooser() = std::move(chooser);
    return previous;
}

QString PgToolPath(const QString& tool)
{
    const QString onPath = QStandardPaths::findExecutable(tool);
    if (!onPath.isEmpty())
        return onPath;
    // Debian keeps the client tools per major version.
    QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, newest first: as text, "9" would come before "16". The newest is
    // preferred because pg_dump refuses servers newer than itself. Folder names that are not
    // numbers count as 0 and go last.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString found = QStandardPaths::findExecutable(tool, {base.filePath(v + QStringLiteral("/bin"))});
        if (!found.isEmpty())
            return found;
    }
    // An empty path makes TPgTool::Run return false without starting anything.
    return {};
}

bool BackupDatabaseToFile(const QString& fileName)
{
    std::unique_ptr<QTemporaryFile> holder;
    // A backup already stored under fileName stays untouched until the new one is complete.
    const QString temp = reserveSibling(fileName, holder);
    if (temp.isEmpty())
        return false;
    bool ok;
    if (isServer()) {
        // The custom format is needed for the way back: pg_restore does not read plain SQL dumps.
        ok = TPgTool(QStringLiteral("pg_dump"))
                 .Run({QStringLiteral("--format=custom"), QStringLiteral("--file=") + temp,
                       QStringLiteral("--dbname=") + LinkDatabaseName});
    } else {
        ok = vacuumInto(QXDatabaseName, temp); // into the reserved, still empty file

    }
    if (!ok) {
        QFile::remove(temp);
        return false;
    }
    holder->setAutoRemove(false);
    if (!replaceFile(temp, fileName)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool IsRestorableBackup(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    const QStringList need = tablesToHold();
    if (isServer()) {
        // --list reads only the archive's table of contents, so it needs no server. It proves
        // which tables are there, not that their rows can be read.
        QByteArray list;
        if (!TPgTool(QStringLiteral("pg_restore")).Run({QStringLiteral("--list"), fileName}, &list, false))
            return false;
        QStringList have;
        for (const QByteArray& line : list.split('\n')) {
            // "<id>; <oid> <oid> TABLE <schema> <name> <owner>"
            const QStringList parts = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // "215; 1259 16385 TABLE public users admin" has TABLE at index 3, so the name is at
            // index 5 and "USERS" is kept. Lines starting with ";" are the listing's header.
            const int at = parts.indexOf(QStringLiteral("TABLE"));
            if (at > 0 && at + 2 < parts.size() && !line.startsWith(';'))
                have << parts.at(at + 2).toUpper();
        }
        return holdsAll(have, need);
    }
    TSqliteFile file(fileName);
    // The order matters: only an open connection can be queried, and the table names are read only
    // from an intact file.
    return file.IsOpen() && sqliteIsIntact(file.Name()) && holdsAll(tableNames(file.Name()), need);
}

bool BackupDatabase()
{
    const QString question =
        isServer() ? QStringLiteral("数据备份必须在装数据库的服务器电脑上作,必须在没有其他人员运行本软件的情况下，才能进行数据库备份，是否继续")
                   : QStringLiteral("必须在没有其他人员运行本软件的情况下，才能进行数据库备份，是否继续");
    if (!AskYesNoFor(nullptr, question))
        return false;
    const QString folder = ReadBackupFolder(RegBackupFolder, true);
    if (folder.isEmpty()) {
        ShowWarningFor(nullptr, QStringLiteral("没有指定保存备份文件的位置,不能备份数据"));
        return false;
    }
    const QString target = CheckBackupFolder(RegBackupFolder, folder, false);
    // Ends without a message of its own, unlike the missing folder above.
    if (target.isEmpty())
        return false;
    const QString fileName = BackupFileName(target, CurrentCompanyName, ComputerNow());
    if (!BackupDatabaseToFile(fileName)) {
        ShowErrorFor(nullptr, BackupFailed);
        return false;
    }
    ShowWarningFor(nullptr, QStringLiteral("数据库成功备份到：") + fileName);
    return true;
}

bool RestoreDatabase()
{
    // contains comes first so that an unknown connection name is never looked up.
    if (!QSqlDatabase::contains(QXDatabaseName) || !QSqlDatabase::database(QXDatabaseName, false).isOpen())
        return false;
    if (!AskYesNoFor(nullptr, QStringLiteral("必须在没有其他人员运行本软件的情况下，才能进行数据库恢复，是否继续")))
        return false;
    QString fileName;
    if (!chooseBackupFile(fileName))
        return false;
    // Asked a second time, now with the file's name, because everything entered since that backup
    // will be lost.
    if (!AskYesNoFor(nullptr, QStringLiteral("如果进行恢复操作，备份文件以后进行的数据库操作的数据会丢失，是否用文件：") +
                                  QLatin1Char('"') + fileName + QLatin1Char('"') + QStringLiteral(" 恢复数据库")))
        return false;

    // Nothing is touched until the file is known to be a backup of this database.
    if (!IsRestorableBackup(fileName)) {
        ShowErrorFor(nullptr, RestoreFileError);
        // From here on each failure also ends the program, while a declined question above merely
        // returns.
        RequestTermination();
        return false;
    }
    // PostgreSQL does not rename a database that has sessions, so the program's own connection
    // must leave it first.
    if (!ConnectMaintenanceDatabase(ResolvedServerName)) {
        ShowErrorFor(nullptr, RestoreSystemError);
        RequestTermination();
        return false;
    }
    // Refused while other sessions use the database, as the server refused it before.
    const bool replaced = isServer() ? pgReplaceDatabase(fileName) : sqliteReplaceDatabase(fileName);
    if (!replaced) {
        // Comes before the reconnect, which needs the database under its usual name.
        if (isServer())
            RecoverInterruptedRestore();
        ConnectProgramDatabase(); // the old database, unchanged, until the program ends
        ShowErrorFor(nullptr, RestoreFileError);
        RequestTermination();
        return false;
    }
    ShowWarningFor(nullptr, QStringLiteral("数据库成功恢复,请关闭软件再打开软件"));
    // The logged-on user belongs to the replaced data and may not exist in the restored one. The
    // session therefore gets texts that name no user and loses its administrator rights before it
    // reconnects.
    CurrentUserID = RestoredUserID;
    CurrentUserName = RestoredUserName;
    IsSystemAdmin = false;
    if (!ConnectProgramDatabase()) {
        ShowErrorFor(nullptr, QStringLiteral("数据库重新连接过程发生错误"));
        RequestTermination();
        return false;
    }
    return true;
}
