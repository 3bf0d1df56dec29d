/*
 * Holds the link values in globals and turns them into the one named Qt connection,
 * QXDatabaseName, on either an SQLite file in a folder or a PostgreSQL database. Constructing a
 * TDM runs the whole sequence at once, so the link values have to be filled first, as
 * LoadServerLinkSettings does. LinkServerName is the server as stored; ResolvedServerName is the
 * form that answered, and the steps after the first connection use that one. When the program's
 * database does not open, its creation is offered before the sequence gives up and sets
 * ConnectFailed.
 */
#include "DMUnit.h"
#include "BackupUnit.h"
#include "DatabaseCreateUnit.h"
#include "DialectUnit.h"
#include "OtherFunUnit.h"
#include "PasswordFileUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "RegistryUnit.h"
#include "TextOrderUnit.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

TLinkKind LinkKind = TLinkKind::Embedded;
QString LinkDatabaseName = QXServerDatabaseName;
bool TerminationRequested = false;
TDM* DM = nullptr;

namespace {

const QString LinkReadError = QStringLiteral("服务器名称、数据库口令等读取错误");

// This function and the next three keep a replaceable function in a local static, so it exists
// from its first use whatever the order of static initialisation. An empty one selects the
// built-in behaviour.
THostResolver& hostResolver()
{
    static THostResolver r;
    return r;
}
TDriverCheck& driverCheck()
{
    static TDriverCheck c;
    return c;
}
TComputerClock& computerClock()
{
    static TComputerClock c;
    return c;
}
TDatabaseProbe& databaseProbe()
{
    static TDatabaseProbe p;
    return p;
}

void processEvents() { QCoreApplication::processEvents(); }

// The port part still carries its colon: ":5433" gives "5433", and an empty part gives
// PostgreSQL's default port, since the password lookup is handed a definite port.
QString passwordPort(const QString& portPart) { return portPart.isEmpty() ? QStringLiteral("5432") : portPart.mid(1); }

// The connection, with the driver of the current kind.
QSqlDatabase mainConnection()
{
    const QString driver = LinkDriverName();
    // A Qt connection keeps the driver it was added with, so it is reused only while the link kind
    // is unchanged. Passing false fetches it without opening it.
    if (QSqlDatabase::contains(QXDatabaseName)) {
        QSqlDatabase db = QSqlDatabase::database(QXDatabaseName, false);
        if (db.driverName() == driver)
            return db;
    }
    // The handle fetched above is out of scope by now, and the one closed here is a temporary. Qt
    // expects no live handle when removeDatabase runs.
    if (QSqlDatabase::contains(QXDatabaseName)) {
        QSqlDatabase::database(QXDatabaseName, false).close();
        QSqlDatabase::removeDatabase(QXDatabaseName);
    }
    return QSqlDatabase::addDatabase(driver, QXDatabaseName);
}

bool openMain(const QString& server, const QString& databaseName)
{
    TDatabaseWait wait;
    QSqlDatabase db = mainConnection();
    // Connection parameters take effect only at the next open, so an open connection is closed
    // before they are set.
    db.close();
    ApplyServerParameters(db, server, databaseName);
    if (!db.open())
        return false;
    // A false result does not mean a closed connection: the open may have succeeded and only the
    // preparation failed. DataModuleCreate therefore disconnects after a failure.
    return PrepareOpenedConnection(QXDatabaseName);
}

QString readPassword(const QString& server, const QString& user)
{
    QString host, portPart;
    SplitServerName(server, host, portPart);
    return ReadPasswordFileEntry(host, passwordPort(portPart), LinkDatabaseName, user);
}

TServerLinkDialog& linkDialog()
{
    static TServerLinkDialog dialog;
    return dialog;
}

// Asks for the link, the kind preset to the stored one (the embedded database
// when nothing is stored); a confirmed entry becomes the link.
bool askLink(TServerLinkEntry entry)
{
    // The preset comes from LinkKind, whatever the caller put in Server. Without a dialog, or when
    // it is cancelled, the link values stay as they were.
    entry.Server = LinkKind == TLinkKind::Server;
    if (!linkDialog() || !linkDialog()(entry))
        return false;
    LinkKind = entry.Server ? TLinkKind::Server : TLinkKind::Embedded;
    LinkServerName = entry.ServerName;
    LinkUserName = entry.UserName;
    LinkPassword = entry.Password;
    return true;
}

} // namespace

QString DefaultDataFolder()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                    QStringLiteral("/QXBArchives"));
}

QString EmbeddedDatabaseFile(const QString& folder)
{
    // With LinkDatabaseName "Test", the folder " D:\Data " gives "D:/Data/Test.db" on Windows. An
    // empty folder means the working directory.
    return QDir(QDir::fromNativeSeparators(folder.trimmed())).filePath(LinkDatabaseName + QStringLiteral(".db"));
}

namespace {

// ":5433" for a text of digits after the colon, else empty.
QString portPartOf(const QString& afterColon)
{
    const QString digits = afterColon.trimmed();
    bool ok = false;
    // The conversion only tests the text; the digits are returned as typed. "abc" fails, and so
    // does a number too large for an unsigned int.
    digits.toUInt(&ok);
    return ok && !digits.isEmpty() ? QLatin1Char(':') + digits : QString();
}

} // namespace

// "db1:5433" gives "db1" and ":5433", and "[::1]:5433" gives "::1" and ":5433". Text that does not
// fit stays whole as the host with no port: "db1:abc", "::1", or a bracket that is not closed.
void SplitServerName(const QString& server, QString& host, QString& portPart)
{
    const QString s = server.trimmed();
    host = s;
    portPart.clear();
    // An IPv6 address has colons of its own: a port can follow it only after brackets.
    if (s.startsWith(QLatin1Char('['))) {
        const int close = int(s.indexOf(QLatin1Char(']')));
        if (close < 0)
            return;
        host = s.mid(1, close - 1).trimmed();
        const QString rest = s.mid(close + 1).trimmed();
        if (rest.startsWith(QLatin1Char(':')))
            portPart = portPartOf(rest.mid(1));
        return;
    }
    if (s.count(QLatin1Char(':')) > 1)
        return;
    const int colon = int(s.lastIndexOf(QLatin1Char(':')));
    if (colon < 0)
        return;
    portPart = portPartOf(s.mid(colon + 1));
    if (!portPart.isEmpty())
        host = s.left(colon).trimmed();
}

// The replaced function goes back to the caller, who can install it again later. The slot is
// assigned straight after the move because a moved-from std::function has no specified content.
THostResolver SetHostResolver(THostResolver resolver)
{
    THostResolver previous = std::move(hostResolver());
    hostResolver() = std::move(resolver);
    return previous;
}

QString ResolveHostAddress(const QString& host)
{
    return (hostResolver() ? hostResolver()(host) : GetHostAddress(host)).trimmed();
}

TDriverCheck SetDriverCheck(TDriverCheck check)
{
    TDriverCheck previous = std::move(driverCheck());
    driverCheck() = std::move(check);
    return previous;
}

// Unlike the other setters, this one does not return the previous clock; an empty function brings
// back the system clock.
void SetComputerClock(TComputerClock clock) { computerClock() = std::move(clock); }

QDateTime ComputerNow() { return computerClock() ? computerClock()() : QDateTime::currentDateTime(); }

TDatabaseProbe SetDatabaseProbe(TDatabaseProbe probe)
{
    TDatabaseProbe previous = std::move(databaseProbe());
    databaseProbe() = std::move(probe);
    return previous;
}

void RequestTermination()
{
    TerminationRequested = true;
    // Queued, so quit runs from the event loop and not inside the caller. Without an application
    // object only the flag is set.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

// Depends on ResolvedServerName, so it is meaningful only after DataModuleCreate has settled that
// value. Port 0 stands for the default here, whereas ApplyServerParameters hands Qt -1.
TDatabaseTarget LinkTarget()
{
    if (LinkKind == TLinkKind::Embedded)
        return TDatabaseTarget::SQLiteFile(EmbeddedDatabaseFile(ResolvedServerName));
    QString host, portPart;
    SplitServerName(ResolvedServerName, host, portPart);
    return TDatabaseTarget::Postgres(host, portPart.isEmpty() ? 0 : portPart.mid(1).toInt(), LinkUserName,
                                     LinkPassword, LinkDatabaseName);
}

QString LinkDriverName()
{
    return LinkKind == TLinkKind::Server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

void ApplyServerParameters(QSqlDatabase& db, const QString& server, const QString& databaseName)
{
    if (LinkKind == TLinkKind::Embedded) {
        db.setDatabaseName(EmbeddedDatabaseFile(server));
        return;
    }
    QString host, portPart;
    SplitServerName(server, host, portPart);
    db.setHostName(host);
    // -1 is Qt's value for a port that is not set, which leaves the choice to the PostgreSQL
    // client library.
    db.setPort(portPart.isEmpty() ? -1 : portPart.mid(1).toInt());
    db.setUserName(LinkUserName);
    db.setPassword(LinkPassword);
    db.setDatabaseName(databaseName);
    // Limits the wait for an unreachable server to 10 seconds, so that the retry by address in
    // DataModuleCreate is reached soon.
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
}

bool ConnectMaintenanceDatabase(const QString& server)
{
    if (LinkKind == TLinkKind::Embedded) {
        DisconnectMainDatabase();
        const QFileInfo folder(QDir::fromNativeSeparators(server.trimmed()));
        // A missing folder is accepted because createSqlite makes the path later; only something
        // other than a folder in its place fails.
        return !folder.exists() || folder.isDir();
    }
    return openMain(server, MaintenanceDatabaseName);
}

bool ConnectProgramDatabase()
{
    if (LinkKind == TLinkKind::Embedded && !QFileInfo(EmbeddedDatabaseFile(ResolvedServerName)).isFile()) {
        // Left closed but set to the program's database, for the creation that may follow.
        QSqlDatabase db = mainConnection();
        db.close();
        ApplyServerParameters(db, ResolvedServerName, LinkDatabaseName);
        return false;
    }
    return openMain(ResolvedServerName, LinkDatabaseName);
}

void DisconnectMainDatabase()
{
    if (QSqlDatabase::contains(QXDatabaseName))
        QSqlDatabase::database(QXDatabaseName, false).close();
}

// ---- Settings ----------------------------------------------------------------

void SetServerLinkDialog(TServerLinkDialog dialog) { linkDialog() = std::move(dialog); }

bool LoadServerLinkSettings()
{
    // The key is opened only to find out whether the settings can be reached and is released
    // before the values are read.
    auto key = OpenRegistryKey();
    if (!key) {
        ShowWarningFor(nullptr, LinkReadError);
        return false;
    }
    key.reset();
    // Any text other than ServerKindText, including none, selects the embedded kind.
    LinkKind = ReadRegistryString(RegServerKind) == ServerKindText ? TLinkKind::Server : TLinkKind::Embedded;
    LinkServerName = ReadRegistryString(RegServerName);
    LinkUserName = ReadScrambledSetting(RegUserNameKey, RegUserNameData);
    LinkPassword.clear();
    if (LinkKind == TLinkKind::Server) {
        LinkPassword = readPassword(LinkServerName, LinkUserName);
        if (LinkPassword.isEmpty())
            LinkPassword = FallbackCredential();
    }
    // An empty server name is the sign that no link has been stored yet, and leads to the question
    // below.
    if (!LinkServerName.isEmpty())
        return true;

    ShowWarningFor(nullptr, QStringLiteral("必须设置数据库联结参数"));
    // The confirmed values are already in the link globals, so the start can go on with them; a
    // later change through EditServerLinkSettings asks for a restart instead.
    if (askLink({})) {
        StoreServerLinkSettings();
        return true;
    }
    ShowWarningFor(nullptr, QStringLiteral("不能打开数据库，程序不能运行"));
    return false;
}

void EditServerLinkSettings()
{
    auto key = OpenRegistryKey();
    if (!key) {
        ShowWarningFor(nullptr, LinkReadError);
        RequestTermination();
        return;
    }
    key.reset();
    TServerLinkEntry entry;
    entry.ServerName = LinkServerName;
    entry.UserName = LinkUserName;
    // An empty password goes out as the placeholder. If it comes back unchanged it is made empty
    // again below, so that the placeholder is not stored as a real password.
    entry.Password = LinkPassword.isEmpty() ? PasswordPlaceholder : LinkPassword;
    entry.Prefilled = true;
    if (!askLink(entry))
        return;
    if (LinkPassword == PasswordPlaceholder)
        LinkPassword.clear();
    StoreServerLinkSettings();
    ShowWarningFor(nullptr, QStringLiteral("必须重新运行程序，数据库联结参数才能改变"));
}

void StoreServerLinkSettings()
{
    WriteRegistryString(RegServerKind, LinkKind == TLinkKind::Server ? ServerKindText : EmbeddedKindText);
    WriteRegistryString(RegServerName, LinkServerName);
    WriteScrambledSetting(LinkUserName, RegUserNameKey, RegUserNameData);
    // A password stored by an older version does not stay in the settings.
    if (!ReadRegistryRaw(RegPasswordData).isEmpty() || !ReadRegistryRaw(RegPasswordKey).isEmpty()) {
        DeleteRegistryValue(RegPasswordKey);
        DeleteRegistryValue(RegPasswordData);
    }
    if (LinkKind == TLinkKind::Server) {
        QString host, portPart;
        SplitServerName(LinkServerName, host, portPart);
        // The stars are the wildcards of a PostgreSQL password file. One entry then serves the
        // maintenance database and the program's database, and a server without a port also
        // matches the default port that readPassword asks for.
        WritePasswordFileEntry(host, portPart.isEmpty() ? QStringLiteral("*") : portPart.mid(1), QStringLiteral("*"),
                               LinkUserName, LinkPassword);
    }
}

void LoadServerDate()
{
    // Needs QXDatabaseName to be open. The date format is the one DataModuleCreate uses for the
    // computer's date, which lets it compare the two as text.
    const QDateTime now = TDialect::ForConnection(QXDatabaseName).ServerNow(QXDatabaseName);
    ServerDateText = now.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// ---- TDM ---------------------------------------------------------------------

TDM::TDM(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    // Set before the sequence starts, so that code reached from its dialogs and event processing
    // already finds the module.
    DM = this;
    DataModuleCreate();
}

TDM::~TDM()
{
    DataModuleDestroy();
    // A TDM constructed later takes over DM, and destroying the earlier one must not clear that
    // pointer.
    if (DM == this)
        DM = nullptr;
}

// Returns the handle without opening it; the handle is invalid while no connection of that name
// has been added.
QSqlDatabase TDM::MainDatabase() const { return QSqlDatabase::database(QXDatabaseName, false); }

void TDM::DataModuleDestroy() { DisconnectMainDatabase(); }

void TDM::DataModuleCreate()
{
    // The driver of the chosen kind stands where the old engine's alias stood.
    const QString driver = LinkDriverName();
    const bool available = driverCheck() ? driverCheck()(driver) : QSqlDatabase::isDriverAvailable(driver);
    if (!available) {
        ShowWarning(QStringLiteral("没有找到软件设置的数据库连接参数，要重新安装软件，直接卸载软件后重新安装,SQL数据库不要卸载重新安装"));
        ConnectFailed = true;
        return;
    }
    DisconnectMainDatabase();

    if (ConnectMaintenanceDatabase(LinkServerName)) {
        ResolvedServerName = LinkServerName;
    } else {
        // The server may be known by its address only.
        QString host, portPart;
        SplitServerName(LinkServerName, host, portPart);
        ResolvedServerName = ResolveHostAddress(host).trimmed();
        // A folder has no address to try instead, so the embedded kind gives up here, as does a
        // server whose name did not resolve.
        if (LinkKind == TLinkKind::Embedded || ResolvedServerName.isEmpty()) {
            ConnectionFailure();
            return;
        }
        // Only the host was resolved; the port split off above is put back, or the retry would go
        // to the default port.
        ResolvedServerName += portPart;
        processEvents();
        if (!ConnectMaintenanceDatabase(ResolvedServerName)) {
            ConnectionFailure();
            return;
        }
    }

    processEvents();
    // Runs while the connection is still on the maintenance database, before the program's
    // database is opened.
    if (LinkKind == TLinkKind::Server)
        RecoverInterruptedRestore();
    if (!ConnectProgramDatabase()) {
        // ProbeDatabase refuses to work on an open connection, and a failed preparation can leave
        // this one open.
        DisconnectMainDatabase();
        const bool created = databaseProbe() ? databaseProbe()() : ProbeDatabase(LinkTarget(), QXDatabaseName);
        if (created) {
            // The connection is already open on the new database. This path skips the index step
            // and the comparison of dates.
            LoadServerDate();
            return;
        }
        ConnectionFailure();
        return;
    }
    {
        // A database made by an older version lacks the indexes in the lists'
        // text order; built once here (the lists sort right without them, only slower).
        TDatabaseWait wait;
        EnsureTextOrderIndexes(QXDatabaseName);
    }

    LoadServerDate();
    const QString computerDate = ComputerNow().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (computerDate != ServerDateText)
        ShowWarning(QStringLiteral("服务器系统日期是：") + ServerDateText + QStringLiteral("\r\n") +
                    QStringLiteral("本机系统日期是：") + computerDate + QStringLiteral("\r\n") +
                    QStringLiteral("服务器系统日期与本机系统日期不同，本软件中保存数据的日期以服务器系统日期为依据"));
}

void TDM::ConnectionFailure()
{
    ShowWarningFor(nullptr, QStringLiteral("不能连接数据库，程序不能运行，请检查数据库连接参数设置是否正确"));
    // The user may correct the link here, but new values count only from the next start, so
    // ConnectFailed is set whatever the dialog returns.
    EditServerLinkSettings();
    ConnectFailed = true;
}
