/*
 * Finds, replaces, adds and removes entries in the libpq password file. Reading and writing share
 * one path lookup, one line reader and one splitter, so both see the same entries. A lookup lets
 * "*" in the file match any value, while a write compares the fields literally and leaves wildcard
 * entries alone. Writing rebuilds the whole file from the kept lines and swaps it in through
 * QSaveFile.
 */
#include "PasswordFileUnit.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

QString escapeField(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char(':') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The five fields of a line; fewer when the line is a comment or malformed.
QStringList splitLine(const QString& line)
{
    // "h:5432:d:u:a\:b" gives five fields, the last being "a:b". After four separators further
    // colons belong to the password even when unescaped, and a lone backslash at the end of the
    // line is kept as it stands.
    QStringList fields;
    QString current;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            current += line.at(++i);
        } else if (c == QLatin1Char(':') && fields.size() < 4) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    return fields;
}

bool fieldMatches(const QString& pattern, const QString& value)
{
    return pattern == QLatin1String("*") || pattern == value;
}

QStringList readLines()
{
    // A file that cannot be opened counts as empty, so a first write starts from no lines.
    QFile f(PasswordFilePath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

} // namespace

QString PasswordFilePath()
{
    const QString env = qEnvironmentVariable("PGPASSFILE");
    if (!env.isEmpty())
        return env;
#ifdef Q_OS_WIN
    return qEnvironmentVariable("APPDATA") + QStringLiteral("/postgresql/pgpass.conf");
#else
    return QDir::homePath() + QStringLiteral("/.pgpass");
#endif
}

QString PasswordFileLine(const QString& host, const QString& port, const QString& database, const QString& user,
                         const QString& password)
{
    return QStringList{escapeField(host), escapeField(port), escapeField(database), escapeField(user),
                       escapeField(password)}
        .join(QLatin1Char(':'));
}

QString ReadPasswordFileEntry(const QString& host, const QString& port, const QString& database, const QString& user)
{
    for (QString line : readLines()) {
        // Otherwise a carriage return left at the end of the line would become part of the
        // password.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = splitLine(line);
        // The first matching line wins, so the order of the lines in the file matters.
        if (f.size() == 5 && fieldMatches(f[0], host) && fieldMatches(f[1], port) && fieldMatches(f[2], database) &&
            fieldMatches(f[3], user))
            return f[4];
    }
    return {};
}

bool WritePasswordFileEntry(const QString& host, const QString& port, const QString& database, const QString& user,
                            const QString& password)
{
    QStringList kept;
    bool replaced = false;
    const QStringList lines = readLines();
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // The final line break leaves one empty piece after the split; keeping it would add a
        // blank line to the file with every write.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        QString bare = line;
        if (bare.endsWith(QLatin1Char('\r')))
            bare.chop(1);
        const QStringList f = splitLine(bare);
        const bool same = !bare.startsWith(QLatin1Char('#')) && f.size() == 5 && f[0] == host && f[1] == port &&
                          f[2] == database && f[3] == user;
        if (!same) {
            // Comments, malformed lines and other entries go back unchanged, with their own
            // carriage return if they had one. Further duplicates of the entry fall through both
            // branches and disappear, as does the entry itself when the password is empty.
            kept << line;
        } else if (!replaced && !password.isEmpty()) {
            // The new entry takes the place of the old one, so that it is found first.
            kept << PasswordFileLine(host, port, database, user, password);
            replaced = true;
        }
    }
    // A new entry goes to the top, ahead of any wildcard line that would otherwise match first.
    if (!replaced && !password.isEmpty())
        kept.prepend(PasswordFileLine(host, port, database, user, password));

    const QString path = PasswordFilePath();
    // The folder may not exist yet on a first write, and QSaveFile does not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // libpq ignores a password file that others can read.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // Until the commit succeeds the old file stays in place, so a failed write does not leave half
    // a file.
    if (!out.commit())
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
