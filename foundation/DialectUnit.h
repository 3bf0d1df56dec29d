#pragma once
// What differs between the embedded SQLite database and a PostgreSQL server.
// Everything else in the program speaks one SQL.
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>

enum class TDbKind { SQLite, PostgreSQL };

// How a database error is recognised, whatever the driver's own codes are.
enum class TDbErrorKind {
    None,
    UniqueViolation,     // duplicate primary or unique key
    ForeignKeyViolation, // a referenced row deleted, or a reference to a missing row
    NotNullViolation,
    ValueTooLong,        // a text or number that does not fit its column
    RowNotFound,         // an update or delete that matched no row
    Syntax,
    Connection,
    Other,
    InUse,               // a table or the database still in use by an open statement or another user
    MissingReference     // a reference to a missing row, where the direction is known (Classify answers
                         // ForeignKeyViolation for both directions)
};

class TDialect {
public:
    explicit TDialect(TDbKind kind) : m_kind(kind) {}

    // The dialect of an open connection, chosen from its driver.
    static TDialect ForConnection(const QString& connectionName);
    static TDialect ForDriver(const QString& driverName);
    // The dialect that raised an error: PostgreSQL's SQLSTATE codes have five
    // characters, SQLite's result codes at most four digits; an error without
    // a code is taken as one of the program's connection.
    static TDialect ForError(const QSqlError& error);

    TDbKind Kind() const { return m_kind; }
    bool IsSQLite() const { return m_kind == TDbKind::SQLite; }
    bool IsPostgres() const { return m_kind == TDbKind::PostgreSQL; }
    QString DriverName() const;

    // SQL expressions.
    QString Substring(const QString& expr, int start, int length) const;
    QString CurrentDateExpr() const;     // the local date, as a column default
    QString CurrentTimestampSql() const; // a SELECT giving the server's local time

    // Find conditions. A LIKE with one "?" for the pattern, in which "%" and
    // "_" are the only wildcards and case does not count, as on SQLite.
    QString LikeSql(const QString& expr) const;
    // A number or date column as text, for LIKE.
    QString AsText(const QString& expr) const;
    // The year and the month of a date column as whole numbers.
    QString YearOf(const QString& expr) const;
    QString MonthOf(const QString& expr) const;

    // Appended to a SELECT inside a write transaction: the rows read are held
    // against other writers until it ends, for update (the row is about to be
    // copied, changed or deleted) or for share (a parent that must stay). On
    // SQLite the write transaction already holds every writer off: nothing.
    QString ForUpdate() const;
    QString ForShare() const;

    // The server's local date and time: through the injectable clock when one is set.
    QDateTime ServerNow(const QString& connectionName) const;

    TDbErrorKind Classify(const QSqlError& error) const;

private:
    TDbKind m_kind;
};

// Settings every connection gets right after it opens (foreign keys on SQLite,
// a wait on locks instead of an immediate failure, the client encoding).
bool PrepareOpenedConnection(const QString& connectionName);

// Tests set a clock so that time stamps and new-year rules can be driven.
using TServerClock = std::function<QDateTime()>;
void SetServerClock(TServerClock clock); // an empty function restores the server's own
