/*
 * Cuts and pads texts, looks up facts about the workstation, keeps a scratch folder for the
 * program and shifts the bytes of texts. The clean-up of old table files asks GetTempDirectory for
 * its folder, so both work on the same place. That folder is checked on each call, and a
 * replacement folder is remembered for the rest of the run. The two scrambling routines share one
 * byte shift and one code page, which makes them inverses when given the same shift.
 */
#include "OtherFunUnit.h"
#include "QXFun.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cmath>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

QString PadWithZeros(const QString& text, int n)
{
    if (n <= 0)
        return QString();
    // "42" with n = 5 gives "00042" and "12345" with n = 3 gives "345"; "42" with n = 20 stays at
    // eleven characters.
    return (QStringLiteral("000000000") + text).right(n);
}

QString GetDelimitedField(const QString& text, const QString& separator, int n)
{
    if (separator.isEmpty())
        return n == -1 ? text : QString();
    if (n == -1) {
        const qsizetype last = text.lastIndexOf(separator);
        return last < 0 ? text : text.mid(last + separator.size());
    }
    if (n < 1)
        return QString();
    // In "a;b;c" field 1 is "b" and field 2 is "c"; the "a" before the first separator has no
    // number. Each search resumes behind the whole separator, so a separator of several characters
    // is not matched twice.
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(separator, at < 0 ? 0 : at + separator.size());
        if (at < 0)
            return QString();
    }
    const qsizetype start = at + separator.size();
    const qsizetype end = text.indexOf(separator, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

int IntMax(int a, int b) { return a > b ? a : b; }
int IntMin(int a, int b) { return a < b ? a : b; }

namespace {

// True only for a real folder, not a link, that ends up closed to group and others. On Unix it
// must also belong to this user.
bool isPrivateFolder(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || fi.isSymLink() || !fi.isDir())
        return false;
#ifdef Q_OS_UNIX
    if (fi.ownerId() != uint(::getuid()))
        return false;
#endif
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (fi.permissions() & others)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // The permissions are read again through a new QFileInfo, since the first one may hold cached
    // values and setPermissions can fail.
    return !(QFileInfo(path).permissions() & others);
}

QString withSeparator(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

QString GetTempDirectory()
{
    QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    // Dropping all other characters, the slash among them, keeps the name a single folder level
    // below the base: "li/ming" becomes "liming".
    user.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")));
    if (user.isEmpty())
        user = QStringLiteral("user");
    const QString base = QDir::tempPath();
    const QString folder = base + QStringLiteral("/QXBArchives-") + user;
    // The result of mkdir is not needed: the check that follows fails for a folder that could not
    // be made.
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder);
    if (isPrivateFolder(folder))
        return withSeparator(folder);
    // The usual name is taken by someone else: a folder of our own for this run.
    static QString fallback;
    // The remembered folder is tested again on every use, as it may have been deleted or the
    // temporary path may have changed since.
    if (fallback.isEmpty() || !fallback.startsWith(base + QLatin1Char('/')) || !isPrivateFolder(fallback)) {
        QTemporaryDir dir(base + QStringLiteral("/QXBArchives-XXXXXX"));
        if (!dir.isValid())
            return QString();
        // Without this the folder would vanish with the local object at the end of the block.
        dir.setAutoRemove(false);
        fallback = dir.path();
    }
    return withSeparator(fallback);
}

QString GetWorkingDirectory() { return QDir::currentPath(); }

bool IsDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString GetLocalComputerName() { return QSysInfo::machineHostName(); }

QString GetHostAddress(const QString& hostName)
{
    const QString name = hostName.trimmed();
    if (name.isEmpty())
        return QString();
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    // The address is already copied into text as characters, so the list can be released before
    // the result is built.
    freeaddrinfo(found);
    return ok ? QString::fromLatin1(text) + QLatin1Char(' ') : QString();
}

void DeleteBackupTableFiles()
{
    const QString folder = GetTempDirectory();
    if (folder.isEmpty() || !IsDirectory(folder))
        return;
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& fi : files) {
        // Upper case makes the test of the ending and of the exempt name independent of how the
        // file name is written.
        const QString name = fi.fileName().toUpper();
        if (!(name.endsWith(QStringLiteral(".DB")) || name.endsWith(QStringLiteral(".MB"))))
            continue;
        if (name == QStringLiteral("SYS_BACK_TABLE.DB"))
            continue;
        QFile::remove(fi.filePath());
    }
}

namespace {

QByteArray gbkBytes(const QString& text)
{
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        return text.toUtf8();
    return encoder.encode(text);
}

QString gbkText(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030");
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

QByteArray shifted(QByteArray bytes, int shift)
{
    // Brings any shift into 0..255, negative ones too, because % keeps the sign in C++: -3 becomes
    // 253. A byte 250 raised by 10 then wraps to 4.
    const int s = ((shift % 256) + 256) % 256;
    for (char& c : bytes)
        c = char((static_cast<unsigned char>(c) + s) & 0xFF);
    return bytes;
}

} // namespace

QString ScrambleText(int shift, const QString& text)
{
    // Latin-1 maps each byte to the character of the same number, so no byte value is lost in the
    // QString.
    return QString::fromLatin1(shifted(gbkBytes(text), shift));
}

QString UnscrambleText(int shift, const QString& text)
{
    // Characters above 255 cannot come from ScrambleText; they are taken modulo 256.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF));
    return gbkText(shifted(bytes, -shift));
}
