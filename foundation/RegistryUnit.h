#pragma once
// The workstation's own settings under SOFTWARE\QXSOFTWARE: the native registry
// on Windows, an INI file elsewhere. QX_SETTINGS_FILE names another INI file
// (tests use it so that they never touch the user's own settings).
#include <QSettings>
#include <QString>
#include <functional>
#include <memory>

// Value names of the store.
inline const QString RegServerKind = QStringLiteral("QXBArchivesServerKind");
inline const QString RegServerName = QStringLiteral("QXBArchivesServerName");
inline const QString RegUserNameKey = QStringLiteral("QXBArchivesUserName");
inline const QString RegUserNameData = QStringLiteral("QXBArchivesFlag");
inline const QString RegPasswordKey = QStringLiteral("QXBArchivesPassword");
inline const QString RegPasswordData = QStringLiteral("QXBArchivesUser");
inline const QString RegFallbackCredential = QStringLiteral("QXBArchivesFallbackCredential");
inline const QString RegBackupFolder = QStringLiteral("WQXBArchivesData");
inline const QString RegImeName = QStringLiteral("QXArchivesImes");
inline const QString RegMainColor = QStringLiteral("QXArchivesColor");
inline const QString RegBackgroundImage = QStringLiteral("QXBArchive");

// The place of the INI file (empty on Windows unless QX_SETTINGS_FILE is set).
QString SettingsFilePath();
// Opens the key, creating it when missing; nullptr when it can be neither read nor written.
std::unique_ptr<QSettings> OpenRegistryKey();

// Each opens and closes the key; when it cannot be opened they warn
// "注册表打开错误" and change nothing (readers then answer empty).
void WriteRegistryString(const QString& name, const QString& text);
void SaveRegistryString(const QString& name, const QString& text);
QString ReadRegistryString(const QString& name);
QString ReadRegistryRaw(const QString& name);
QString ReadRegistryInteger(const QString& name); // the text only when it is an integer
void DeleteRegistryValue(const QString& name);

// The credential answered for a scrambled setting that was never written.
QString FallbackCredential();
// A setting kept as a key string of digits 1..8 (first digit = shift) and the
// text shifted byte by byte.
QString ReadScrambledSetting(const QString& keyName, const QString& dataName);
void WriteScrambledSetting(const QString& text, const QString& keyName, const QString& dataName);

// ---- Backup folder ---------------------------------------------------------

// The directory chooser: true when the user confirmed; the folder is then
// trimmed and ends in one separator. The framework installs its folder dialog;
// tests replace it. Without one nothing is chosen.
using TDirectoryChooser = std::function<bool(QString& folder)>;
TDirectoryChooser SetDirectoryChooser(TDirectoryChooser chooser);
bool ChooseDirectory(QString& folder);

// The separator a stored folder ends in ("\" on Windows, "/" elsewhere).
QChar FolderSeparator();
// The folder with one trailing separator.
QString WithFolderSeparator(const QString& folder);

QString ReadBackupFolder(const QString& valueName, bool ask);
QString CheckBackupFolder(const QString& valueName, const QString& path, bool ask);
