/*
 * Keeps the workstation's settings as named texts in a QSettings store, with scrambled pairs and
 * the choice of the backup folder built on top. Every access goes through OpenRegistryKey, which
 * hands its caller a fresh store object or null; on null the callers warn or fall back to a
 * default. The backup routines also use one process-wide chooser, which must be installed before a
 * folder can be picked.
 */
#include "RegistryUnit.h"
#include "OtherFunUnit.h"
#include "QXFun.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

const QString KeyOpenError = QStringLiteral("注册表打开错误");
const QString BackupKeyError = QStringLiteral("数据备份保存位置读取错误");

TDirectoryChooser& directoryChooser()
{
    static TDirectoryChooser chooser;
    return chooser;
}

bool endsWithSeparator(const QString& s)
{
    return s.endsWith(QLatin1Char('/')) || s.endsWith(FolderSeparator());
}

int lastSeparator(const QString& s)
{
    return qMax(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(FolderSeparator()));
}

bool folderExists(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.exists() && info.isDir();
}

} // namespace

QString SettingsFilePath()
{
    const QString overridden = qEnvironmentVariable("QX_SETTINGS_FILE");
    if (!overridden.isEmpty())
        return overridden;
#ifdef Q_OS_WIN
    return {};
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/QXSOFTWARE/QXSOFTWARE.ini");
#endif
}

std::unique_ptr<QSettings> OpenRegistryKey()
{
    const QString file = SettingsFilePath();
    std::unique_ptr<QSettings> settings;
    if (file.isEmpty()) {
        settings = std::make_unique<QSettings>(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\QXSOFTWARE"),
                                               QSettings::NativeFormat);
    } else {
        const QFileInfo info(file);
        // The folder is made first, and a directory standing at the file's own place is refused,
        // before QSettings sees the path.
        if (!QDir().mkpath(info.absolutePath()))
            return nullptr;
        if (info.exists() && !info.isFile())
            return nullptr;
        settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    // A store that can be read but not written is refused too, so the readers get null for it as
    // well.
    if (settings->status() != QSettings::NoError || !settings->isWritable())
        return nullptr;
    return settings;
}

void WriteRegistryString(const QString& name, const QString& text)
{
    auto key = OpenRegistryKey();
    if (!key) {
        ShowWarningFor(nullptr, KeyOpenError);
        return;
    }
    key->setValue(name, text);
    // setValue may hold the value in memory; sync forces it out, so the status checked next tells
    // whether the store took it.
    key->sync();
    if (key->status() != QSettings::NoError)
        ShowWarningFor(nullptr, KeyOpenError);
}

void SaveRegistryString(const QString& name, const QString& text) { WriteRegistryString(name, text); }

QString ReadRegistryString(const QString& name)
{
    auto key = OpenRegistryKey();
    if (!key) {
        ShowWarningFor(nullptr, KeyOpenError);
        return {};
    }
    return key->value(name).toString();
}

QString ReadRegistryRaw(const QString& name) { return ReadRegistryString(name); }

QString ReadRegistryInteger(const QString& name)
{
    const QString text = ReadRegistryString(name);
    bool ok = false;
    // Only the success of the parse counts; the text is returned as stored, so " 12 " keeps its
    // blanks, while "12a" and "2147483648", past the int range, give an empty text.
    text.trimmed().toInt(&ok);
    return ok ? text : QString();
}

void DeleteRegistryValue(const QString& name)
{
    auto key = OpenRegistryKey();
    if (!key) {
        ShowWarningFor(nullptr, KeyOpenError);
        return;
    }
    // QSettings takes an empty name as the whole group, so the name must not be empty or all the
    // settings go.
    key->remove(name);
    key->sync();
}

QString FallbackCredential()
{
    // A setting, so that no credential is built into the program; "6475" when unset.
    auto key = OpenRegistryKey();
    const QString stored = key ? key->value(RegFallbackCredential).toString() : QString();
    return stored.isEmpty() ? QStringLiteral("6475") : stored;
}

QString ReadScrambledSetting(const QString& keyName, const QString& dataName)
{
    QString result = FallbackCredential();
    const QString keyText = ReadRegistryRaw(keyName);
    const QString data = ReadRegistryRaw(dataName);
    // Only the first digit is the shift: key "4821" unscrambles by 4. A key that is missing or
    // starts with something else leaves the fallback. isDigit also accepts digits of other
    // scripts, hence the limit to ASCII.
    if (keyText.size() >= 2 && keyText.at(0).isDigit() && keyText.at(0).unicode() < 128)
        result = UnscrambleText(keyText.at(0).digitValue(), data);
    return result;
}

void WriteScrambledSetting(const QString& text, const QString& keyName, const QString& dataName)
{
    QString keyText;
    // Each draw is 0 to 8 and zeros are dropped: draws 0, 3, 0, 7 add "37", which makes the shift
    // 3.
    for (int i = 0; i < 11; ++i) {
        const int draw = int(QRandomGenerator::global()->bounded(9));
        if (draw != 0)
            keyText += QChar(u'0' + draw);
    }
    // Thrown before either value is stored, so the old key and data still match.
    if (keyText.isEmpty())
        throw EConvertError(QStringLiteral("No shift could be drawn for a scrambled setting"));
    const int shift = keyText.at(0).digitValue();
    SaveRegistryString(keyName, keyText);
    SaveRegistryString(dataName, ScrambleText(shift, text));
}

// ---- Backup folder ---------------------------------------------------------

TDirectoryChooser SetDirectoryChooser(TDirectoryChooser chooser)
{
    TDirectoryChooser previous = std::move(directoryChooser());
    directoryChooser() = std::move(chooser);
    return previous;
}

bool ChooseDirectory(QString& folder)
{
    // Calling an empty std::function would throw, so it is tested first. The chooser works on the
    // caller's own string, so after a refusal that string holds whatever the chooser left in it.
    bool ok = directoryChooser() && directoryChooser()(folder);
    if (ok)
        folder = WithFolderSeparator(folder.trimmed());
    return ok;
}

QChar FolderSeparator()
{
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

QString WithFolderSeparator(const QString& folder)
{
    return endsWithSeparator(folder) ? folder : folder + FolderSeparator();
}

QString ReadBackupFolder(const QString& valueName, bool ask)
{
    auto key = OpenRegistryKey();
    if (!key) {
        ShowWarningFor(nullptr, BackupKeyError);
        return {};
    }
    const QString stored = key->value(valueName).toString();
    if (!stored.isEmpty()) {
        if (!ask)
            return stored;
        if (AskYesNo(QStringLiteral("是否备份文件保存到:") + QLatin1Char('\r') + stored))
            return stored;
    } else if (!ask) {
        // Without ask no question is put, but an empty setting still leads on to the chooser after
        // this warning.
        ShowWarningFor(nullptr, QStringLiteral("必须选择数据备份保存位置"));
    }
    QString chosen;
    if (!ChooseDirectory(chosen))
        return {};
    key->setValue(valueName, chosen);
    key->sync();
    return chosen;
}

QString CheckBackupFolder(const QString& valueName, const QString& path, bool ask)
{
    // What follows the last separator is dropped: "/data/backup/" and "/data/backup/x.bak" both
    // check "/data/backup", while a path without a separator is checked whole.
    const int sep = lastSeparator(path);
    const QString folderPart = sep >= 0 ? path.left(sep) : path;
    // A root folder ("/") has an empty folder part; it is checked as itself.
    const QString probe = folderPart.isEmpty() && sep == 0 ? path.left(1) : folderPart;
    if (folderExists(probe))
        return WithFolderSeparator(probe);

    const QString head = QStringLiteral("指定保存数据备份文件的路径是:") + folderPart + QStringLiteral("\n\r");
    if (!ask) {
        ShowWarning(head + QStringLiteral("此路径不存在,不能保存数据备份文件"));
        return {};
    }
    QString chosen;
    if (!AskYesNo(head + QStringLiteral("此路径不存在,是否选择新的保存数据备份文件的路径")) || !ChooseDirectory(chosen)) {
        ShowWarning(QStringLiteral("没有指定新的保存数据备份文件的路径") + QStringLiteral("\n\r") + QStringLiteral("不能备份数据"));
        return {};
    }
    auto key = OpenRegistryKey();
    if (!key) {
        ShowWarningFor(nullptr, BackupKeyError);
        return {};
    }
    key->setValue(valueName, chosen);
    key->sync();
    if (folderExists(chosen))
        return WithFolderSeparator(chosen);
    ShowWarning(QStringLiteral("选择的保存数据备份文件的路径是:") + chosen + QStringLiteral("\n\r") +
                QStringLiteral("此路径不存在,不能保存数据备份文件"));
    return {};
}
