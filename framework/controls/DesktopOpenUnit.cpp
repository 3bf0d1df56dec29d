#include "DesktopOpenUnit.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

namespace {

// xdg-open's own answers when it found no way to open the file, or the way it found failed.
constexpr int NoMethodAvailable = 3;
constexpr int ActionFailed = 4;

} // namespace

bool OpenOnDesktop(const QUrl& url, std::function<void()> onFailure)
{
    const QString opener = url.isLocalFile() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : QString();
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // No parent: a program that xdg-open still waits for outlives this one instead of
    // being ended with it.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.toLocalFile()});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto failed = std::make_shared<bool>(false);
    auto report = [failed, onFailure] {
        if (*failed)
            return;
        *failed = true;
        if (onFailure)
            onFailure();
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        report();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, report](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && (code == NoMethodAvailable || code == ActionFailed))
            report();
        process->deleteLater();
    });
    process->start();
    return true;
}

QString NoProgramText(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    QString type = suffix.toUpper();
    if (type.isEmpty())
        type = QMimeDatabase().mimeTypeForFile(fileName).name();
    return QStringLiteral("这台电脑上没有能打开\"%1\"类型文件的程序").arg(type);
}
