/*
 * Turns stored attachment bytes into a file that the desktop opens, and later clears such files
 * away. OpenStoredAttachment cleans and shortens the title, checks picture bytes, asks before
 * anything that looks like a program, and only then writes the file and hands its URL to the
 * opener. The files lie in one folder per process, kept in a shared static together with the lock
 * file that marks it as in use. RemoveOpenedAttachments deletes that folder, while
 * RemoveStaleAttachmentFolders deletes those whose lock it can take.
 */
#include "AttachmentOpenUnit.h"
#include "DesktopOpenUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include <QBuffer>
#include <QLockFile>
#include <QMimeDatabase>
#include <QDateTime>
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

// Empty until SetAttachmentUrlOpener fills it; openWithDesktop reads empty as the real desktop.
TAttachmentUrlOpener& urlOpener()
{
    static TAttachmentUrlOpener opener;
    return opener;
}

bool openWithDesktop(const QUrl& url)
{
    if (urlOpener())
        return urlOpener()(url);
    // The callback holds its own copy of the name, so it does not depend on the url still existing
    // when it runs.
    const QString name = url.fileName();
    return OpenOnDesktop(url, [name] { ShowWarning(NoProgramText(name)); });
}

// Types a desktop runs rather than shows, beyond what its type database says.
const QSet<QString>& programExtensions()
{
    // Entries are upper case with their dot because extensionOf answers in that form; an entry
    // written otherwise would not match.
    static const QSet<QString> set = {
        ".EXE",  ".BAT",  ".CMD",   ".COM",   ".SCR",      ".MSI",         ".MSP",    ".MST",    ".LNK",  ".PIF",
        ".CPL",  ".HTA",  ".PS1",   ".PSM1",  ".PSD1",     ".VB",          ".VBS",    ".VBE",    ".JS",   ".JSE",
        ".MJS",  ".WS",   ".WSF",   ".WSC",   ".WSH",      ".JAR",         ".JNLP",   ".CLASS",  ".SH",   ".BASH",
        ".CSH",  ".KSH",  ".ZSH",   ".FISH",  ".DESKTOP",  ".PY",          ".PYW",    ".PYC",    ".PYO",  ".PYZ",
        ".PL",   ".PM",   ".RB",    ".PHP",   ".PHAR",     ".LUA",         ".TCL",    ".AWK",    ".APPIMAGE",
        ".RUN",  ".BIN",  ".ELF",   ".SO",    ".KO",       ".DLL",         ".SYS",    ".DRV",    ".OCX",  ".REG",
        ".INF",  ".SCT",  ".APPLICATION", ".APPREF-MS",   ".GADGET", ".MSC",    ".URL",   ".WEBLOC",
        ".DEB",  ".UDEB", ".RPM",   ".APK",   ".MSIX",     ".APPX",        ".APPXBUNDLE", ".XBAP", ".COMMAND",
        ".SCPT", ".ACTION", ".WORKFLOW", ".CHM", ".SETTINGCONTENT-MS", ".LIBRARY-MS", ".SEARCH-MS",
    };
    return set;
}

// The desktop's own types of programs and scripts (its type database, read by name and by
// content): whatever it counts as an executable, shared library or launcher.
QString desktopProgramType(const QString& name, const QByteArray& bytes)
{
    static const QStringList programKinds = {
        QStringLiteral("application/x-executable"),   QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),  QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-msi"),          QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/x-mswinurl"),     QStringLiteral("application/x-python-bytecode"),
        QStringLiteral("application/x-php"),          QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/vnd.debian.binary-package"), QStringLiteral("application/x-rpm"),
        QStringLiteral("application/vnd.android.package-archive"), QStringLiteral("application/x-ms-ne-executable"),
    };
    const QMimeDatabase db;
    // A name can match several types, so all of them are tested together with the one found from
    // the content. inherits() also catches types derived from a listed one.
    QList<QMimeType> kinds = db.mimeTypesForFileName(name);
    kinds << db.mimeTypeForData(bytes);
    for (const QMimeType& kind : kinds) {
        // Structured data the type database files under scripts is no program.
        if (!kind.isValid() || kind.inherits(QStringLiteral("application/json")))
            continue;
        for (const QString& program : programKinds)
            if (kind.inherits(program))
                return kind.name();
    }
    return {};
}

// Takes the part from the last dot on: "a.tar.gz" gives ".GZ", and a name without a dot gives "".
QString extensionOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

QString questionText(const QString& name, const QString& type)
{
    // Both values go in with a single arg call, so a "%2" inside the file name is not taken for a
    // placeholder.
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
    // The later of the two separators wins, so "a/b\c.jpg" becomes "c.jpg". A title that ends in a
    // separator leaves nothing and gets the fallback name.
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
    // Blanks go first, so that dots standing behind them are found by the loop below: " ..x" ends
    // as "x".
    clean = clean.trimmed();
    // Leading dots would make a hidden file or a "." / ".." entry.
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    return clean.isEmpty() ? FallbackName : clean;
}

QString ProgramTypeOf(const QString& name, const QByteArray& bytes)
{
    const QString clean = CleanAttachmentName(name);
    const QString ext = extensionOf(clean);
    if (programExtensions().contains(ext))
        return ext;
    // The literal is split because E is a hex digit and would otherwise be read as part of the \x
    // escape.
    if (bytes.startsWith("\x7f" "ELF"))
        return QStringLiteral("ELF");
    if (bytes.startsWith("MZ"))
        return QStringLiteral("MZ");
    if (bytes.startsWith("#!"))
        return QStringLiteral("#!");
    // Asked last, after the fixed list and the first bytes. When it finds a program the extension
    // is still the preferred label, and the type's name serves only a file without one.
    const QString desktopType = desktopProgramType(clean, bytes);
    if (!desktopType.isEmpty())
        return ext.isEmpty() ? desktopType : ext;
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
    // The picture is really decoded, in the format its extension stands for; an extension other
    // than these three has already been answered with false.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // The limit is in megabytes and static in Qt, so it holds for other readers in the process
    // too. A picture of 10000 by 10000 pixels at four bytes each needs about 381 MB and counts as
    // not decodable.
    reader.setAllocationLimit(256);
    const QImage image = reader.read();
    return !image.isNull();
}

namespace {

const QString FolderPrefix = QStringLiteral("qxattachments-");
const QString OwnerLockName = QStringLiteral("owner.lock");

// This process's folder of opened copies, and the lock that tells other starts it is in use.
struct TOpenedFolder {
    std::unique_ptr<QTemporaryDir> Dir;
    // Declared after Dir and therefore destroyed before it; the lock file lies inside that folder.
    std::unique_ptr<QLockFile> Lock;
};

TOpenedFolder& openedFolder()
{
    static TOpenedFolder folder;
    return folder;
}

QString folderBase()
{
    // New folders and the search for stale ones both start here, so a search finds only folders
    // under the base in force at that time.
    return !TempFolder.isEmpty() && QDir(TempFolder).exists() ? TempFolder : QDir::tempPath();
}

// Names that fit a file system's 255 bytes with room to spare; a longer title is cut
// before its extension, which tells the desktop what opens it.
constexpr int MaxFileNameBytes = 200;
// A longer tail after the last dot is treated as part of the name and cut with it.
constexpr int MaxExtensionBytes = 40;

qsizetype utf8Size(const QString& text) { return text.toUtf8().size(); }

// Sizes are counted in UTF-8 bytes, not characters. A title of 100 Chinese characters plus ".pdf"
// takes 304 bytes; the extension leaves room for 196, so 65 characters (195 bytes) stay and the
// result has 199.
QString fileNameWithin(const QString& name)
{
    if (utf8Size(name) <= MaxFileNameBytes)
        return name;
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    QString ext = dot > 0 ? name.mid(dot) : QString();
    if (utf8Size(ext) > MaxExtensionBytes)
        ext.clear();
    QString base = name.left(name.size() - ext.size());
    const qsizetype room = MaxFileNameBytes - utf8Size(ext);
    while (!base.isEmpty() && utf8Size(base) > room) {
        base.chop(1);
        // Chopping one unit can split a surrogate pair; the half left over goes too.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    base = base.trimmed();
    return (base.isEmpty() ? FallbackName : base) + ext;
}

} // namespace

QString AttachmentFolder()
{
    TOpenedFolder& opened = openedFolder();
    if (!opened.Dir || !opened.Dir->isValid()) {
        opened.Lock.reset();
        opened.Dir = std::make_unique<QTemporaryDir>(QDir(folderBase()).filePath(FolderPrefix + QStringLiteral("XXXXXX")));
        // Opened files stay while the program runs, for the program that shows them.
        opened.Dir->setAutoRemove(false);
        // The invalid Dir stays in place, so the next call tries again with a new folder.
        if (!opened.Dir->isValid())
            return {};
        QFile::setPermissions(opened.Dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        opened.Lock = std::make_unique<QLockFile>(QDir(opened.Dir->path()).filePath(OwnerLockName));
        // With 0 the lock does not go stale by age, however long the program runs; Qt's default is
        // 30 seconds.
        opened.Lock->setStaleLockTime(0);
        opened.Lock->tryLock(0);
    }
    return opened.Dir->path();
}

void RemoveOpenedAttachments()
{
    TOpenedFolder& opened = openedFolder();
    if (!opened.Dir)
        return;
    // The path is read before Dir is reset, and the lock is released before the folder that
    // contains its file is deleted. A later AttachmentFolder call makes a new folder.
    const QString path = opened.Dir->path();
    opened.Lock.reset();
    opened.Dir.reset();
    if (!path.isEmpty())
        QDir(path).removeRecursively();
}

void RemoveStaleAttachmentFolders()
{
    // Canonical paths are compared, so this process's folder is recognised even when the base is
    // reached through a link.
    const QString own = openedFolder().Dir ? QFileInfo(openedFolder().Dir->path()).canonicalFilePath() : QString();
    const QDir base(folderBase());
    const QFileInfoList folders =
        base.entryInfoList({FolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        if (!own.isEmpty() && folder.canonicalFilePath() == own)
            continue;
        // A folder whose owner still runs holds its lock; a crashed owner's lock is stale. One
        // without a lock is taken as left behind once nothing has changed in it for an hour.
        const QString lockPath = QDir(folder.filePath()).filePath(OwnerLockName);
        // The hour also covers a program that has made its folder but not yet its lock.
        if (!QFileInfo::exists(lockPath) && folder.lastModified().secsTo(QDateTime::currentDateTime()) < 3600)
            continue;
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        QDir(folder.filePath()).removeRecursively();
    }
}

TOpenOutcome OpenStoredAttachment(TStoredKind kind, const QString& title, const QByteArray& bytes,
                                  const QString& failureText, QString* writtenPath)
{
    // Cleaned and cut before the checks, so the extension they judge is the one the file will
    // have.
    const QString name = fileNameWithin(CleanAttachmentName(title));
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
    // The file must outlive this function for the program that shows it.
    opening.setAutoRemove(false);
    const QString path = opening.isValid() ? QDir(opening.path()).filePath(name) : QString();
    bool written = false;
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            written = file.write(bytes) == bytes.size();
            // The call stands before the && so that it runs even after a short write; the same
            // holds for the permissions below.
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
    // Set before the desktop is asked, so the caller also learns the path when the outcome is
    // OpenFailed.
    if (writtenPath)
        *writtenPath = path;
    if (!openWithDesktop(QUrl::fromLocalFile(path))) {
        ShowWarning(failureText);
        return TOpenOutcome::OpenFailed;
    }
    return TOpenOutcome::Opened;
}
