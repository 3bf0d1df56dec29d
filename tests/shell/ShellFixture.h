#pragma once
// A database with the whole schema as the program's connection, and the
// workstation settings kept inside a temporary folder.
#include "MainFormUnit.h"
#include "PasswordHashUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "TestDatabase.h"
#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace ShellTest {

// The settings store of the test, away from the user's own.
class TSettingsFixture {
public:
    TSettingsFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("QX_SETTINGS_FILE", m_dir.filePath(QStringLiteral("QXSOFTWARE.ini")).toLocal8Bit());
        qputenv("PGPASSFILE", m_dir.filePath(QStringLiteral("pgpass")).toLocal8Bit());
        ResetRuntimeDefaults();
        // A title of this test run's own, so that test programs running side by side
        // are not taken for a second copy of the program.
        ApplicationTitle = QStringLiteral("QXTest-%1").arg(QCoreApplication::applicationPid());
        ServerDateText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    }
    ~TSettingsFixture()
    {
        qunsetenv("QX_SETTINGS_FILE");
        qunsetenv("PGPASSFILE");
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

inline bool Exec(const QString& sql, const QVariantList& values = {})
{
    return ExecSqlOnDatabase(QXDatabaseName, sql, values);
}

// A user with a hashed password (few iterations: the check reads them from the row).
inline void AddUser(const QString& id, const QString& name, const QString& password, bool admin = false,
                    bool stopped = false)
{
    QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {id, name, HashPassword(password, 1000), admin ? QStringLiteral("是") : QStringLiteral("否"),
                  stopped ? QStringLiteral("停用") : QStringLiteral("有效")}));
}

// The user's browse right on a program of the seed rows.
inline void GrantBrowse(const QString& userId, int groupId, int programId)
{
    QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, BROWSE_RIGHT) "
                                "VALUES (?, ?, ?, ?)"),
                 {userId, groupId, programId, QStringLiteral("是")}));
}

inline QString Text(const QString& sql, const QVariantList& values = {})
{
    return QueryTextValue(QXDatabaseName, sql, values);
}

inline int Count(const QString& sql, const QVariantList& values = {})
{
    return int(QueryNumberValue(QXDatabaseName, sql, values));
}

} // namespace ShellTest

// Opens the test database of the data row and builds the schema in it.
#define SHELL_OPEN_DB(var)                                                                 \
    QX_OPEN_TEST_DB(var);                                                                  \
    {                                                                                      \
        QString schemaError;                                                               \
        QVERIFY2(QxTest::CreateSchema(&schemaError), qPrintable(schemaError));             \
    }
