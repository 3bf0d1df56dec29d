#pragma once
// The data module: the program's one database connection and the link
// settings it is made from.
#include "DatabaseCreateUnit.h"
#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// ---- The link ----------------------------------------------------------------

enum class TLinkKind { Embedded, Server };

inline const QString EmbeddedKindText = QStringLiteral("SQLite");
inline const QString ServerKindText = QStringLiteral("PostgreSQL");
// The PostgreSQL database the program connects to first (the old "master").
inline const QString MaintenanceDatabaseName = QStringLiteral("postgres");

extern TLinkKind LinkKind;
// The program's database: the PostgreSQL database, or the SQLite file's base name.
// Tests point it at a database of their own.
extern QString LinkDatabaseName;

// The folder of the embedded database when the settings name none.
QString DefaultDataFolder();
// The embedded database file in a folder.
QString EmbeddedDatabaseFile(const QString& folder);

// "host[:port]" or "[IPv6 address][:port]": the host, and the port part with its ":" (empty when none).
void SplitServerName(const QString& server, QString& host, QString& portPart);

// The fixed text shown in place of a stored empty password.
inline const QString PasswordPlaceholder = QStringLiteral("75319864");

// ---- Seams for tests ---------------------------------------------------------

// Host name to its address text; empty when it does not resolve.
using THostResolver = std::function<QString(const QString& host)>;
THostResolver SetHostResolver(THostResolver resolver); // empty restores name resolution
QString ResolveHostAddress(const QString& host);

// Whether the Qt driver of a kind can be loaded.
using TDriverCheck = std::function<bool(const QString& driverName)>;
TDriverCheck SetDriverCheck(TDriverCheck check);

// The computer's own clock.
using TComputerClock = std::function<QDateTime()>;
void SetComputerClock(TComputerClock clock);
QDateTime ComputerNow();

// The creation offered when the program's database cannot be opened: true when
// the database was created now and the connection is open on it. Without a
// replacement it is ProbeDatabase on LinkTarget().
using TDatabaseProbe = std::function<bool()>;
TDatabaseProbe SetDatabaseProbe(TDatabaseProbe probe);

// Asks the application to end once the current message box is closed.
extern bool TerminationRequested;
void RequestTermination();

// ---- The connection ----------------------------------------------------------

QString LinkDriverName();
// Where the program's database is, by the link values and ResolvedServerName.
TDatabaseTarget LinkTarget();
// Closes the connection and opens it on the maintenance database of a server
// (the embedded kind: true when nothing keeps the folder from being used).
bool ConnectMaintenanceDatabase(const QString& server);
// Closes the connection and opens it on the program's database at ResolvedServerName.
// On the embedded kind a missing file counts as a failure (opening would create it).
bool ConnectProgramDatabase();
// The parameters of a connection to another database on the same server, for
// tools that open their own.
void ApplyServerParameters(QSqlDatabase& db, const QString& server, const QString& databaseName);
void DisconnectMainDatabase();

// ---- Settings ----------------------------------------------------------------

// What the link dialog shows and gives back.
struct TServerLinkEntry {
    bool Server = false;
    // Shown only when Prefilled (editing the stored link); given back always.
    QString ServerName;
    QString UserName;
    QString Password;
    bool Prefilled = false;
};
// The link dialog, which the framework installs: true with the user's entry
// when confirmed. Without one every link question counts as cancelled.
using TServerLinkDialog = std::function<bool(TServerLinkEntry& entry)>;
void SetServerLinkDialog(TServerLinkDialog dialog);

bool LoadServerLinkSettings();
void EditServerLinkSettings();
// Stores a confirmed link: kind and server in the settings, the user name
// scrambled, the password in the password file (never in the settings).
void StoreServerLinkSettings();
// Refreshes ServerDateText from the server's clock.
void LoadServerDate();

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr); // runs the connection sequence
    ~TDM() override;

    QSqlDatabase MainDatabase() const;
    void DataModuleCreate();
    void DataModuleDestroy();

private:
    void ConnectionFailure();
};

extern TDM* DM;
