#pragma once
// Backup and restore of the program's database: a copy of the SQLite file made
// with VACUUM INTO, or a pg_dump archive in its custom format.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// The logged-on user after a restore: texts that name no user.
inline const QString RestoredUserID = QStringLiteral("x0restored9user");    // 15 characters
inline const QString RestoredUserName = QStringLiteral("x0restored9uname"); // 16 characters

// The organisation name as a part of a file name: no separators, no "..".
QString CleanFileNamePart(const QString& text);
// folder + organisation + "卷汇网络版" + "yyyy-MM-dd hh.mm" + "备份文件".
QString BackupFileName(const QString& folder, const QString& companyName, const QDateTime& when);

// The file chooser of the restore: true when the user picked a file. The
// framework installs its file dialog; tests replace it. Without one nothing is chosen.
using TBackupFileChooser = std::function<bool(QString& fileName)>;
TBackupFileChooser SetBackupFileChooser(TBackupFileChooser chooser);

// A PostgreSQL client tool: on the PATH or in the server's installation folders.
QString PgToolPath(const QString& tool);

// Writes the backup file into the chosen folder; true when it was written.
bool BackupDatabaseToFile(const QString& fileName);
// True when the file is a backup that can replace the program's database: it
// opens (SQLite) or lists (pg_restore), and holds every table of the schema.
bool IsRestorableBackup(const QString& fileName);

// On PostgreSQL, with the main connection on the maintenance database: a
// restore stopped between its renames left the data only in "<db>_replaced";
// it is given the database's name again. True when the database is there.
bool RecoverInterruptedRestore();

bool BackupDatabase();
bool RestoreDatabase();
