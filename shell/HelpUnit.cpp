/*
 * Finds the help file, turns a context number into an address with a section, and hands it to an
 * opener. ShowHelp checks that the file exists, then uses the opener set by SetHelpOpener or, if
 * none is set, OpenHelpOnDesktop, which goes through a small forwarding page. Folder and opener
 * are global to the process.
 */
#include "HelpUnit.h"
#include "DesktopOpenUnit.h"
#include "OtherFunUnit.h"
#include "QXFun.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString helpFolder;
THelpOpener helpOpener;

QString htmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

} // namespace

QString HelpFolder() { return helpFolder.isEmpty() ? QCoreApplication::applicationDirPath() : helpFolder; }

void SetHelpFolder(const QString& folder) { helpFolder = folder; }

QString HelpFilePath() { return QDir(HelpFolder()).filePath(HelpFileName); }

QUrl HelpUrl(int context)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(HelpFilePath()).absoluteFilePath());
    // Context 120 gives an address ending in #120.
    url.setFragment(QString::number(context));
    return url;
}

THelpOpener SetHelpOpener(THelpOpener opener)
{
    // The old opener is handed back so that a caller can restore it afterwards.
    THelpOpener previous = std::move(helpOpener);
    helpOpener = std::move(opener);
    return previous;
}

QString WriteHelpForwardPage(const QUrl& url)
{
    const QString folder = GetTempDirectory();
    if (folder.isEmpty())
        return QString();
    // One file per section, replaced on each use. The fragment becomes part of the file name, so
    // it must be valid there; HelpUrl supplies only numbers.
    const QString path = QDir(folder).filePath(QStringLiteral("QXBArchives-help-%1.html").arg(url.fragment()));
    // The encoded address is pure ASCII, so Latin-1 loses nothing. It is escaped because it lands
    // inside HTML attributes.
    const QString target = htmlEscaped(QString::fromLatin1(url.toEncoded()));
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                                        "<meta http-equiv=\"refresh\" content=\"0; url=%1\">"
                                        "<title>帮助</title></head>\n<body><a href=\"%1\">帮助</a></body></html>\n")
                             .arg(target);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The result needs no check here: after a failed write, commit() returns false.
    file.write(page.toUtf8());
    if (!file.commit())
        return QString();
    // Only this user reads it, as everything in the private folder.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

bool OpenHelpOnDesktop(const QUrl& url)
{
    // If the forwarding page cannot be written, the original address is opened instead.
    QUrl page = url;
    if (url.hasFragment()) {
        const QString forward = WriteHelpForwardPage(url);
        if (!forward.isEmpty())
            page = QUrl::fromLocalFile(forward);
    }
    // A desktop without a browser says so only after it looked for one.
    const QString path = url.toLocalFile();
    // The path is captured by value because the callback may run after url is gone.
    return OpenOnDesktop(page, [path] {
        ShowWarning(QStringLiteral("不能打开帮助文件：") + QDir::toNativeSeparators(path) + QLatin1Char('\n')
                    + NoProgramText(path));
    });
}

void ShowHelp(int context)
{
    const QString path = HelpFilePath();
    if (!QFileInfo(path).isFile()) {
        ShowWarning(QStringLiteral("没有安装帮助文件：") + QDir::toNativeSeparators(path));
        return;
    }
    const QUrl url = HelpUrl(context);
    const bool opened = helpOpener ? helpOpener(url) : OpenHelpOnDesktop(url);
    if (!opened)
        ShowWarning(QStringLiteral("不能打开帮助文件：") + QDir::toNativeSeparators(path));
}
