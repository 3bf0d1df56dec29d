/*
 * Holds what differs between the two back ends: SQL fragments, the server's time and the meaning
 * of error codes. A dialect is chosen from a driver name, a connection or an error's code, and its
 * only state is that choice. The fragment methods just build text for callers to splice into their
 * statements, while ServerNow and PrepareOpenedConnection talk to the database themselves. The
 * replaceable clock is shared by the whole program, and ServerNow asks it before the database.
 * PrepareOpenedConnection needs a connection that is already open.
 */
#include "DialectUnit.h"
#include "SqliteFunctionsUnit.h"
#include "TextOrderUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXFileUnit.h"
#include <QSqlQuery>

namespace {
// A static inside a function is built on first use, so a clock can be set even while other units'
// globals are still being initialised. The reference lets the setter and ServerNow work on the
// same object.
TServerClock& serverClock()
{
    static TServerClock clock;
    return clock;
}
}

void SetServerClock(TServerClock clock) { serverClock() = std::move(clock); }

TDialect TDialect::ForDriver(const QString& driverName)
{
    // A prefix test, so a name such as "QPSQL7" counts as PostgreSQL too. Any other name, even an
    // empty one, gives SQLite.
    return TDialect(driverName.startsWith(QLatin1String("QPSQL")) ? TDbKind::PostgreSQL : TDbKind::SQLite);
}

TDialect TDialect::ForConnection(const QString& connectionName)
{
    // The false keeps the lookup from opening the connection. An unregistered name gives an
    // invalid database with an empty driver name, and so the SQLite dialect.
    return ForDriver(QSqlDatabase::database(connectionName, false).driverName());
}

TDialect TDialect::ForError(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    // The length must be tested before the number: "23505" would also parse as a number and be
    // taken for SQLite. "2067" has four characters and goes on to the numeric test.
    if (code.size() == 5)
        return TDialect(TDbKind::PostgreSQL);
    bool numeric = false;
    code.toInt(&numeric);
    if (numeric)
        return TDialect(TDbKind::SQLite);
    return ForConnection(QXDatabaseName);
}

QString TDialect::DriverName() const
{
    return m_kind == TDbKind::PostgreSQL ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString TDialect::Substring(const QString& expr, int start, int length) const
{
    // The later arg calls also search the text just inserted, so expr must not contain a place
    // marker such as %2.
    if (m_kind == TDbKind::PostgreSQL)
        return QStringLiteral("SUBSTRING(%1 FROM %2 FOR %3)").arg(expr).arg(start).arg(length);
    return QStringLiteral("SUBSTR(%1,%2,%3)").arg(expr).arg(start).arg(length);
}

QString TDialect::BinaryText(const QString& expr) const
{
    // The explicit collation overrides the column's own and compares by byte values. SQLite's
    // default collation, BINARY, does so already.
    if (m_kind == TDbKind::PostgreSQL)
        return expr + QStringLiteral(" COLLATE \"C\"");
    return expr;
}

QString TDialect::CurrentDateExpr() const
{
    if (m_kind == TDbKind::PostgreSQL)
        return QStringLiteral("CURRENT_DATE");
    // SQLite accepts a function call as a column default only inside parentheses. Without
    // 'localtime' the date would be that of UTC.
    return QStringLiteral("(date('now','localtime'))");
}

QString TDialect::CurrentTimestampSql() const
{
    // Both back ends must give the same layout with three fraction digits, because ServerNow
    // parses either answer with one format.
    if (m_kind == TDbKind::PostgreSQL)
        return QStringLiteral("SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS.MS')");
    return QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%f','now','localtime')");
}

QString TDialect::LikeSql(const QString& expr) const
{
    // PostgreSQL would take a backslash as escape character; ESCAPE '' makes it plain.
    if (m_kind == TDbKind::PostgreSQL)
        return expr + QStringLiteral(" ILIKE ? ESCAPE ''");
    // SQLite's LIKE has no escape character unless an ESCAPE clause names one, so none has to be
    // switched off.
    return expr + QStringLiteral(" LIKE ?");
}

QString TDialect::ForUpdate() const
{
    // The leading blank lets a caller append the result directly to its SELECT.
    return m_kind == TDbKind::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
}

QString TDialect::ForShare() const
{
    return m_kind == TDbKind::PostgreSQL ? QStringLiteral(" FOR SHARE") : QString();
}

QString TDialect::AsText(const QString& expr) const
{
    // PostgreSQL has no LIKE for numbers or dates, whereas SQLite converts the operand to text
    // itself.
    if (m_kind == TDbKind::PostgreSQL)
        return QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
    return expr;
}

QString TDialect::YearOf(const QString& expr) const
{
    if (m_kind == TDbKind::PostgreSQL)
        return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(expr);
    // arg() only replaces a percent sign followed by a digit, so %Y reaches strftime intact.
    return QStringLiteral("CAST(strftime('%Y',%1) AS INTEGER)").arg(expr);
}

QString TDialect::MonthOf(const QString& expr) const
{
    if (m_kind == TDbKind::PostgreSQL)
        return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(expr);
    // strftime gives two digits, and the cast turns "03" into 3, matching the PostgreSQL branch.
    return QStringLiteral("CAST(strftime('%m',%1) AS INTEGER)").arg(expr);
}

QDateTime TDialect::ServerNow(const QString& connectionName) const
{
    // An empty function tests as false. When a clock is set the database is not touched, so no
    // open connection is needed.
    if (serverClock())
        return serverClock()();
    QSqlQuery q = ExecStatement(connectionName, CurrentTimestampSql());
    if (!q.next())
        throw EDBEngineError(q.lastError(), CurrentTimestampSql());
    const QString text = q.value(0).toString();
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Text without the three fraction digits is tried again on its first 19 characters, the length
    // of "2024-05-01 08:30:00"; a fraction is then dropped.
    if (!dt.isValid())
        dt = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        throw EDatabaseError(QStringLiteral("Server time unreadable: %1").arg(text));
    return dt;
}

TDbErrorKind TDialect::Classify(const QSqlError& error) const
{
    if (error.type() == QSqlError::NoError)
        return TDbErrorKind::None;
    // The error type alone says little: Qt's SQLite driver reports a failing
    // statement as a connection error. The codes decide first.
    const bool connectionType = error.type() == QSqlError::ConnectionError;
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText();
    if (m_kind == TDbKind::PostgreSQL) {
        // SQLSTATE codes.
        if (code == QLatin1String("23505")) return TDbErrorKind::UniqueViolation;
        if (code == QLatin1String("23503")) return TDbErrorKind::ForeignKeyViolation;
        if (code == QLatin1String("23502")) return TDbErrorKind::NotNullViolation;
        if (code == QLatin1String("22001") || code == QLatin1String("22003")) return TDbErrorKind::ValueTooLong;
        // A missing table (42P01) or column (42703) counts as a syntax error, like the "no such"
        // texts of SQLite below.
        if (code == QLatin1String("42601") || code == QLatin1String("42P01") || code == QLatin1String("42703"))
            return TDbErrorKind::Syntax;
        if (code.startsWith(QLatin1String("08"))) return TDbErrorKind::Connection;
        if (code == QLatin1String("55006")) return TDbErrorKind::InUse;
        // Only when no code matched does the error type decide.
        return connectionType ? TDbErrorKind::Connection : TDbErrorKind::Other;
    }
    // SQLite extended result codes, as numbers or within the text.
    bool ok = false;
    const int n = code.toInt(&ok);
    if (ok) {
        // An extended code keeps the primary code in its low byte: 2067 is 8 * 256 + 19 and 1555
        // is 6 * 256 + 19, both constraint failures.
        if (n == 2067 || n == 1555) return TDbErrorKind::UniqueViolation;
        if (n == 787) return TDbErrorKind::ForeignKeyViolation;
        if (n == 1299) return TDbErrorKind::NotNullViolation;
        if (n == 18) return TDbErrorKind::ValueTooLong;
        if (n == 6 || n == 262) return TDbErrorKind::InUse;
        // The mask also catches the extended forms of 14, such as 526 = 2 * 256 + 14.
        if ((n & 0xFF) == 14 || n == 26) return TDbErrorKind::Connection; // cannot open, not a database
    }
    // The texts are needed when the driver gives only the primary code: 19 says that a constraint
    // failed, but not which one.
    if (text.contains(QLatin1String("UNIQUE constraint failed"))) return TDbErrorKind::UniqueViolation;
    if (text.contains(QLatin1String("FOREIGN KEY constraint failed"))) return TDbErrorKind::ForeignKeyViolation;
    if (text.contains(QLatin1String("NOT NULL constraint failed"))) return TDbErrorKind::NotNullViolation;
    if (text.contains(QLatin1String("too big")) || text.contains(QLatin1String("too long")))
        return TDbErrorKind::ValueTooLong;
    if (text.contains(QLatin1String("database table is locked"))) return TDbErrorKind::InUse;
    if (text.contains(QLatin1String("syntax error")) || text.contains(QLatin1String("no such")))
        return TDbErrorKind::Syntax;
    // An open that failed before SQLite gave a code.
    if (connectionType && (code.isEmpty() || error.driverText().contains(QLatin1String("Error opening database"))))
        return TDbErrorKind::Connection;
    return TDbErrorKind::Other;
}

bool PrepareOpenedConnection(const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen())
        return false;
    const auto run = [&](const char* sql) { return ExecSqlOnDatabase(connectionName, QString::fromLatin1(sql)); };
    // Each chain stops at its first failure and answers false. SQLite leaves foreign keys
    // unenforced by default and keeps the setting per connection, so every new connection needs
    // this call. The busy timeout is in milliseconds.
    if (TDialect::ForDriver(db.driverName()).IsSQLite())
        // The database file is read, not mapped: every page of a mapping a scan
        // touches stays resident in this process, in each connection's mapping
        // (a long list's sums and finds would hold a gigabyte), and the reads
        // it spared were at most a fifth of a full scan's time.
        return run("PRAGMA foreign_keys = ON") && run("PRAGMA busy_timeout = 5000") && run("PRAGMA mmap_size = 0")
            && RegisterSqliteFunctions(connectionName) && RegisterSqliteCollations(connectionName);
    // With this DateStyle the server writes dates as 2024-05-01 and reads ambiguous input year
    // first.
    return run("SET client_encoding TO 'UTF8'") && run("SET DateStyle TO ISO, YMD") && NoteServerTextOrder(connectionName);
}
