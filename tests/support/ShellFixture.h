#pragma once
// The shell's tests: the workstation settings in a temporary folder under a
// program title of this test run's own, and users with passwords and rights.
#include "PasswordHashUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "SettingsFixture.h"
#include "SqlHelpers.h"
#include "StartUpUnit.h"
#include "TestDatabase.h"
#include <QCoreApplication>
#include <QTest>

namespace ShellTest {

using QxTest::Count;
using QxTest::Exec;
using QxTest::Text;

// The settings store of the test, away from the user's own.
class TSettingsFixture : public QxTest::TSettingsFixture {
public:
    TSettingsFixture()
    {
        // A title of this test run's own, so that test programs running side by side
        // are not taken for a second copy of the program.
        ApplicationTitle = QStringLiteral("QXTest-%1").arg(QCoreApplication::applicationPid());
    }
};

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

} // namespace ShellTest
