#pragma once
// Points the program's link at a test database and keeps the settings store
// and the password file inside a temporary folder.
#include "DMUnit.h"
#include "QXFileUnit.h"
#include "TestDatabase.h"
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

class TLinkFixture {
public:
    TLinkFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("QX_SETTINGS_FILE", SettingsFile().toLocal8Bit());
        qputenv("PGPASSFILE", PasswordFile().toLocal8Bit());
        ResetRuntimeDefaults();
        LinkKind = TLinkKind::Embedded;
        LinkDatabaseName = QXServerDatabaseName;
        TerminationRequested = false;
    }
    ~TLinkFixture()
    {
        qunsetenv("QX_SETTINGS_FILE");
        qunsetenv("PGPASSFILE");
        LinkDatabaseName = QXServerDatabaseName;
    }

    QString SettingsFile() const { return m_dir.filePath(QStringLiteral("settings/QXSOFTWARE.ini")); }
    QString PasswordFile() const { return m_dir.filePath(QStringLiteral("pgpass")); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // The server text of the test PostgreSQL server: host, then ":port" when given.
    static QString PgServer()
    {
        const QString port = QxTest::PgParameter(QStringLiteral("port"));
        return QxTest::PgParameter(QStringLiteral("host")) + (port.isEmpty() ? QString() : QStringLiteral(":") + port);
    }

    // The link values that reach the given test database.
    static void UseDatabase(const QxTest::TestDatabase& db)
    {
        if (db.IsPostgres()) {
            LinkKind = TLinkKind::Server;
            LinkServerName = PgServer();
            LinkUserName = QxTest::PgParameter(QStringLiteral("user"));
            LinkPassword = QxTest::PgParameter(QStringLiteral("password"));
            LinkDatabaseName = db.DatabaseName();
        } else {
            LinkKind = TLinkKind::Embedded;
            LinkServerName = QDir::toNativeSeparators(db.Folder());
            LinkUserName.clear();
            LinkPassword.clear();
            LinkDatabaseName = QXServerDatabaseName;
        }
        ResolvedServerName = LinkServerName;
    }

private:
    QTemporaryDir m_dir;
};
