#include "AttachmentOpenUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

namespace {

const QString FallbackName = QStringLiteral("attachment");

TAttachmentUrlOpener& urlOpener()
{
    static TAttachmentUrlOpener opener;
    return opener;
}

bool openWithDesktop(const QUrl& url)
{
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

// Types a desktop runs rather than shows.
const QSet<QString>& programExtensions()
{
    static const QSet<QString> set = {
        ".EXE", ".BAT", ".CMD", ".COM", ".SCR", ".MSI", ".MSP", ".LNK", ".PIF", ".CPL", ".HTA",
        ".PS1", ".PSM1", ".VBS", ".VBE", ".JS", ".JSE", ".WSF", ".WSH", ".JAR", ".SH", ".BASH",
        ".CSH", ".KSH", ".ZSH", ".DESKTOP", ".PY", ".PYW", ".PL", ".RB", ".APPIMAGE", ".RUN",
        ".BIN", ".DLL", ".REG", ".INF", ".SCT", ".APPLICATION", ".GADGET", ".MSC",
    };
    return set;
}

QString extensionOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

QString questionText(const QString& name, const QString& type)
{
    return QStringLiteral("\u201C%1\u201D是程序或脚本文件（%2），打开它会运行其中的内容。是否仍要打开？").arg(name, type);
}

} // namespace

TAttachmentUrlOpener SetAttachmentUrlOpener(TAttachmentUrlOpener opener)
{
    TAttachmentUrlOpener previous = std::move(urlOpener());
    urlOpener() = std::move(opener);
    return previous;
}

QString CleanAttachmentName(const QString& title)
{
    // Only the last part of a path counts, whichever separator it uses.
    QString name = title;
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char(':') || c.category() == QChar::Other_Control || c.unicode() == 0x7f)
            continue;
        clean += c;
    }
    clean = clean.trimmed();
    // Leading dots would make a hidden file or a "." / ".." entry.
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    return clean.isEmpty() ? FallbackName : clean;
}

QString ProgramTypeOf(const QString& name, const QByteArray& bytes)
{
    const QString ext = extensionOf(CleanAttachmentName(name));
    if (programExtensions().contains(ext))
        return ext;
    if (bytes.startsWith("\x7f" "ELF"))
        return QStringLiteral("ELF");
    if (bytes.startsWith("MZ"))
        return QStringLiteral("MZ");
    if (bytes.startsWith("#!"))
        return QStringLiteral("#!");
    return {};
}

bool DecodesAsPicture(const QString& name, const QByteArray& bytes)
{
    const QString ext = extensionOf(CleanAttachmentName(name));
    QByteArray format;
    if (ext == QLatin1String(".BMP"))
        format = "bmp";
    else if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG"))
        format = "jpeg";
    else
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(256);
    const QImage image = reader.read();
    return !image.isNull();
}

QString AttachmentFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid()) {
        const QString base = !TempFolder.isEmpty() && QDir(TempFolder).exists() ? TempFolder : QDir::tempPath();
        folder = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("qxattachments-XXXXXX")));
        // Opened files stay for the program that shows them.
        folder->setAutoRemove(false);
        if (!folder->isValid())
            return {};
        QFile::setPermissions(folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder->path();
}

TOpenOutcome OpenStoredAttachment(TStoredKind kind, const QString& title, const QByteArray& bytes,
                                  const QString& failureText, QString* writtenPath)
{
    const QString name = CleanAttachmentName(title);
    if (kind == TStoredKind::Picture && !DecodesAsPicture(name, bytes)) {
        ShowWarning(failureText);
        return TOpenOutcome::NotAPicture;
    }
    const QString program = ProgramTypeOf(name, bytes);
    if (!program.isEmpty() && !AskYesNo(questionText(name, program)))
        return TOpenOutcome::Declined;

    const QString root = AttachmentFolder();
    if (root.isEmpty()) {
        ShowWarning(failureText);
        return TOpenOutcome::WriteFailed;
    }
    QTemporaryDir opening(QDir(root).filePath(QStringLiteral("XXXXXX")));
    opening.setAutoRemove(false);
    const QString path = opening.isValid() ? QDir(opening.path()).filePath(name) : QString();
    bool written = false;
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            written = file.write(bytes) == bytes.size();
            written = file.flush() && written;
            file.close();
            written = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && written;
        }
    }
    if (!written) {
        if (!path.isEmpty())
            QFile::remove(path);
        ShowWarning(failureText);
        return TOpenOutcome::WriteFailed;
    }
    if (writtenPath)
        *writtenPath = path;
    if (!openWithDesktop(QUrl::fromLocalFile(path))) {
        ShowWarning(failureText);
        return TOpenOutcome::OpenFailed;
    }
    return TOpenOutcome::Opened;
}
