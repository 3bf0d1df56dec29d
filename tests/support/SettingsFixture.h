#pragma once
// The workstation's settings store and password file of a test, inside a
// temporary folder and away from the user's own, with the program's run-time
// values back at their defaults and today as the working date.
#include "QXFileUnit.h"
#include <QDate>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace QxTest {

class TSettingsFixture {
public:
    TSettingsFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("QX_SETTINGS_FILE", m_dir.filePath(QStringLiteral("QXSOFTWARE.ini")).toLocal8Bit());
        qputenv("PGPASSFILE", m_dir.filePath(QStringLiteral("pgpass")).toLocal8Bit());
        ResetRuntimeDefaults();
        ServerDateText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    }
    ~TSettingsFixture()
    {
        qunsetenv("QX_SETTINGS_FILE");
        qunsetenv("PGPASSFILE");
    }
    TSettingsFixture(const TSettingsFixture&) = delete;
    TSettingsFixture& operator=(const TSettingsFixture&) = delete;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace QxTest
