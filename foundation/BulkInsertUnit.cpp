#include "BulkInsertUnit.h"
#include "DialectUnit.h"
#include "SqliteFunctionsUnit.h"
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <QLocale>

namespace {

// A text already in UTF-8, as SQLite stores it.
struct TUtf8Text {
    QByteArray Bytes;
};

// A value already as a field of COPY's text format.
struct TCopyField {
    QByteArray Bytes;
};

QString insertSql(const QString& table, const QStringList& columns, int rows)
{
    QString one = QStringLiteral("(");
    for (int i = 0; i < columns.size(); ++i)
        one += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    one += QLatin1Char(')');
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES ");
    sql.reserve(sql.size() + rows * (one.size() + 2));
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            sql += QStringLiteral(", ");
        sql += one;
    }
    return sql;
}

// Null the way QtSql reads a value: no value, or a null string, date or time.
bool isNullValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(v.constData())->isNull();
    default:
        return false;
    }
}

PGconn* postgresHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// A value as a field of COPY's text format, in the text QtSql's driver would
// send for it; false for what that format is not used for here.
bool appendCopyField(QByteArray& line, const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<TCopyField>()) {
        line += static_cast<const TCopyField*>(v.constData())->Bytes;
        return true;
    }
    if (isNullValue(v)) {
        line += "\\N";
        return true;
    }
    QByteArray text;
    switch (v.typeId()) {
    case QMetaType::QString:
        text = static_cast<const QString*>(v.constData())->toUtf8();
        break;
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::Double:
        text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        text = QByteArray::number(v.toLongLong());
        break;
    case QMetaType::Bool:
        text = v.toBool() ? "true" : "false";
        break;
    default:
        return false;
    }
    // Most texts need no escape: appended whole.
    const auto special = [](char c) { return c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == '\0'; };
    if (std::none_of(text.cbegin(), text.cend(), special)) {
        line += text;
        return true;
    }
    for (const char c : std::as_const(text)) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\0':
            return false; // no text holds it
        default:
            line += c;
        }
    }
    return true;
}

} // namespace

struct TBulkInsert::TImpl {
    QString Connection;
    QString Table;
    QStringList Columns;
    bool Sqlite = false;
    sqlite3* Db = nullptr;
    sqlite3_stmt* Row = nullptr;
    // PostgreSQL: the single-row statement, and COPY for many rows.
    std::unique_ptr<QSqlQuery> One;
    PGconn* Pg = nullptr;

    ~TImpl()
    {
        if (Row)
            sqlite3_finalize(Row);
    }

    // Binds as QtSql's SQLite driver does, so the stored values are the same.
    int bind(int index, const QVariant& v)
    {
        if (v.metaType() == QMetaType::fromType<TUtf8Text>()) {
            const QByteArray& b = static_cast<const TUtf8Text*>(v.constData())->Bytes;
            return sqlite3_bind_text(Row, index, b.constData(), int(b.size()), SQLITE_STATIC);
        }
        if (isNullValue(v))
            return sqlite3_bind_null(Row, index);
        switch (v.typeId()) {
        case QMetaType::QString: {
            const QString* s = static_cast<const QString*>(v.constData());
            return sqlite3_bind_text16(Row, index, s->utf16(), int(s->size() * sizeof(QChar)), SQLITE_STATIC);
        }
        case QMetaType::Double:
            return sqlite3_bind_double(Row, index, v.toDouble());
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int(Row, index, v.toInt());
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(Row, index, v.toLongLong());
        case QMetaType::QByteArray: {
            const QByteArray* b = static_cast<const QByteArray*>(v.constData());
            return sqlite3_bind_blob(Row, index, b->constData(), int(b->size()), SQLITE_STATIC);
        }
        case QMetaType::QDateTime: {
            const QString s = v.toDateTime().toString(Qt::ISODateWithMs);
            return sqlite3_bind_text16(Row, index, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        }
        case QMetaType::QTime: {
            const QString s = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
            return sqlite3_bind_text16(Row, index, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        }
        default: {
            const QString s = v.toString();
            return sqlite3_bind_text16(Row, index, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        }
        }
    }

    bool insertOne(const QVariantList& values, QString* error)
    {
        if (!One) {
            One = std::make_unique<QSqlQuery>(QSqlDatabase::database(Connection, false));
            if (!One->prepare(insertSql(Table, Columns, 1))) {
                *error = One->lastError().text();
                One.reset();
                return false;
            }
        }
        for (int i = 0; i < values.size(); ++i)
            One->bindValue(i, values[i]);
        const bool ok = One->exec();
        if (!ok)
            *error = One->lastError().text();
        One->finish();
        return ok;
    }

    // 1 written, 0 refused by the database, -1 values COPY is not used for.
    int copyRows(const std::vector<const QVariantList*>& rows, QString* error)
    {
        QByteArray data;
        data.reserve(256 * 1024);
        for (const QVariantList* row : rows) {
            for (int i = 0; i < row->size(); ++i) {
                if (i > 0)
                    data += '\t';
                if (!appendCopyField(data, row->at(i)))
                    return -1;
            }
            data += '\n';
        }
        const QByteArray sql = (QStringLiteral("COPY ") + Table + QStringLiteral(" (") + Columns.join(QStringLiteral(", "))
                                + QStringLiteral(") FROM STDIN"))
                                   .toUtf8();
        PGresult* r = PQexec(Pg, sql.constData());
        const bool started = PQresultStatus(r) == PGRES_COPY_IN;
        if (!started)
            *error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        if (!started) {
            drain();
            return 0;
        }
        bool sent = PQputCopyData(Pg, data.constData(), int(data.size())) == 1;
        if (PQputCopyEnd(Pg, sent ? nullptr : "not sent") != 1)
            sent = false;
        bool ok = sent;
        while ((r = PQgetResult(Pg)) != nullptr) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                ok = false;
                *error = QString::fromUtf8(PQresultErrorMessage(r));
            }
            PQclear(r);
        }
        if (!sent && error->isEmpty())
            *error = QString::fromUtf8(PQerrorMessage(Pg));
        return ok ? 1 : 0;
    }

    // Reads every result left, so the connection is ready for the next statement.
    void drain()
    {
        while (PGresult* r = PQgetResult(Pg))
            PQclear(r);
    }
};

TBulkInsert::TBulkInsert(const QString& connection, const QString& table, const QStringList& columns)
    : m_impl(std::make_unique<TImpl>())
{
    m_impl->Connection = connection;
    m_impl->Table = table;
    m_impl->Columns = columns;
    m_impl->Sqlite = TDialect::ForConnection(connection).IsSQLite();
    if (!m_impl->Sqlite) {
        m_impl->Pg = postgresHandle(QSqlDatabase::database(connection, false));
    } else {
        m_impl->Db = SqliteHandleOf(connection);
        if (!m_impl->Db) {
            m_error = QStringLiteral("no open SQLite connection");
            return;
        }
        const QByteArray sql = insertSql(table, columns, 1).toUtf8();
        if (sqlite3_prepare_v2(m_impl->Db, sql.constData(), int(sql.size()), &m_impl->Row, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_impl->Db));
            m_impl->Row = nullptr;
        }
    }
}

TBulkInsert::~TBulkInsert() = default;

void TBulkInsert::PrepareValues(QVariantList& values) const
{
    if (!m_impl->Sqlite) {
        // Each value as its COPY field; a row with a value COPY is not used for stays as it is.
        QVariantList fields;
        fields.reserve(values.size());
        for (const QVariant& v : std::as_const(values)) {
            TCopyField field;
            if (!appendCopyField(field.Bytes, v))
                return;
            fields << QVariant::fromValue(std::move(field));
        }
        values = std::move(fields);
        return;
    }
    for (QVariant& v : values) {
        if (isNullValue(v))
            continue;
        // The texts QtSql's driver would bind for these types.
        switch (v.typeId()) {
        case QMetaType::QString:
            v = QVariant::fromValue(TUtf8Text{static_cast<const QString*>(v.constData())->toUtf8()});
            break;
        case QMetaType::QDate:
            v = QVariant::fromValue(TUtf8Text{v.toDate().toString(Qt::ISODate).toUtf8()});
            break;
        default:
            break;
        }
    }
}

bool TBulkInsert::Insert(const QVariantList& values)
{
    return InsertRows({&values});
}

bool TBulkInsert::InsertRows(const std::vector<const QVariantList*>& rows)
{
    const int width = int(m_impl->Columns.size());
    for (const QVariantList* row : rows) {
        if (row->size() != width) {
            m_error = QStringLiteral("a row does not match the columns");
            return false;
        }
    }
    if (m_impl->Sqlite) {
        sqlite3_stmt* stmt = m_impl->Row;
        if (!stmt)
            return false;
        for (const QVariantList* row : rows) {
            for (int i = 0; i < width; ++i) {
                if (m_impl->bind(i + 1, row->at(i)) != SQLITE_OK) {
                    m_error = QString::fromUtf8(sqlite3_errmsg(m_impl->Db));
                    sqlite3_reset(stmt);
                    return false;
                }
            }
            const int rc = sqlite3_step(stmt);
            if (rc != SQLITE_DONE)
                m_error = QString::fromUtf8(sqlite3_errmsg(m_impl->Db));
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            if (rc != SQLITE_DONE) {
                m_transactionLost = sqlite3_get_autocommit(m_impl->Db) != 0;
                return false;
            }
        }
        return true;
    }
    // Rows go in one COPY; values COPY is not used for, row by row through QtSql.
    if (m_impl->Pg) {
        const int copied = m_impl->copyRows(rows, &m_error);
        if (copied >= 0)
            return copied == 1;
    }
    for (const QVariantList* row : rows)
        if (!m_impl->insertOne(*row, &m_error))
            return false;
    return true;
}
