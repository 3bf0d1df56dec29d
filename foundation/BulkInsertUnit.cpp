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
#include <QStringEncoder>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <charconv>
#include <cstring>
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

QString insertSql(const QString& table, const QStringList& columns, int rows, const QString& verb = QStringLiteral("INSERT"))
{
    QString one = QStringLiteral("(");
    for (int i = 0; i < columns.size(); ++i)
        one += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    one += QLatin1Char(')');
    QString sql = verb + QStringLiteral(" INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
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
    // Rows of a block in one statement, made when first wanted.
    static constexpr int RowsPerStatement = 16;
    sqlite3_stmt* Rows = nullptr;
    // PostgreSQL: the single-row statement, and COPY for many rows.
    std::unique_ptr<QSqlQuery> One;
    PGconn* Pg = nullptr;
    bool CopyOpen = false; // a block's COPY sent and not yet ended
    bool CopySent = false;
    bool BlockWritten = false; // SQLite: the block sent was written

    ~TImpl()
    {
        if (Row)
            sqlite3_finalize(Row);
        if (Rows)
            sqlite3_finalize(Rows);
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
        return sendCopy(data, error) ? 1 : 0;
    }

    // The lines of COPY's text format in one COPY; false when the database refused them.
    bool sendCopy(const QByteArray& data, QString* error)
    {
        return startCopy(data, error) && endCopy(error);
    }

    // Starts a COPY and sends the lines, without waiting for the database to
    // take them; endCopy() ends it. False (and no COPY open) when it could not start.
    bool startCopy(const QByteArray& data, QString* error)
    {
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
            return false;
        }
        CopyOpen = true;
        CopySent = PQputCopyData(Pg, data.constData(), int(data.size())) == 1;
        return true;
    }

    // Ends the open COPY; false when anything of it was refused.
    bool endCopy(QString* error)
    {
        if (!CopyOpen)
            return false;
        CopyOpen = false;
        bool sent = CopySent;
        if (PQputCopyEnd(Pg, sent ? nullptr : "not sent") != 1)
            sent = false;
        bool ok = sent;
        while (PGresult* r = PQgetResult(Pg)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                ok = false;
                *error = QString::fromUtf8(PQresultErrorMessage(r));
            }
            PQclear(r);
        }
        if (!sent && error->isEmpty())
            *error = QString::fromUtf8(PQerrorMessage(Pg));
        return ok;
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

TBulkInsert::~TBulkInsert()
{
    if (m_impl->CopyOpen) {
        QString ignored;
        m_impl->endCopy(&ignored);
    }
}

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
    if (m_impl->CopyOpen)
        FinishBlock();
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

// ---- Typed rows ----------------------------------------------------------------------------------

namespace {

bool copySpecial(char c) { return c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == '\0'; }

// "YYYY-MM-DD", as QDate's ISO text (and so QtSql) gives it, for four-digit years.
qsizetype writeIsoDate(const QDate& date, char* out)
{
    // The Gregorian day from the Julian day by integer arithmetic (QDate's
    // own calendar conversion costs more than the rest of the row).
    int y = 0, m = 0, d = 0;
    const qint64 jd = date.toJulianDay();
    if (jd >= 2086303 && jd <= 5373484) { // 1000-01-01 to 9999-12-31
        const qint64 z = jd - 1721120; // days since 0000-03-01
        const qint64 era = z / 146097;
        const qint64 doe = z - era * 146097;
        const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const qint64 mp = (5 * doy + 2) / 153;
        d = int(doy - (153 * mp + 2) / 5 + 1);
        m = int(mp < 10 ? mp + 3 : mp - 9);
        y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
    } else {
        date.getDate(&y, &m, &d);
    }
    if (y < 1000 || y > 9999) {
        const QByteArray text = date.toString(Qt::ISODate).toLatin1();
        memcpy(out, text.constData(), size_t(std::min<qsizetype>(text.size(), 16)));
        return std::min<qsizetype>(text.size(), 16);
    }
    out[0] = char('0' + y / 1000);
    out[1] = char('0' + y / 100 % 10);
    out[2] = char('0' + y / 10 % 10);
    out[3] = char('0' + y % 10);
    out[4] = '-';
    out[5] = char('0' + m / 10);
    out[6] = char('0' + m % 10);
    out[7] = '-';
    out[8] = char('0' + d / 10);
    out[9] = char('0' + d % 10);
    return 10;
}

} // namespace

void TBulkRow::appendField(const char* bytes, qsizetype length, TValue* value)
{
    const qsizetype at = m_bytes.size();
    value->Text.Offset = int(at);
    if (!m_copyForm || std::none_of(bytes, bytes + length, copySpecial)) {
        // Copied straight in: QByteArray::append goes the long way of insert.
        if (m_bytes.capacity() < at + length)
            m_bytes.reserve(std::max(2 * m_bytes.capacity(), at + length));
        m_bytes.resize(at + length);
        if (length > 0)
            std::memcpy(m_bytes.data() + at, bytes, size_t(length));
    } else {
        for (qsizetype i = 0; i < length; ++i) {
            switch (bytes[i]) {
            case '\\':
                m_bytes += "\\\\";
                break;
            case '\n':
                m_bytes += "\\n";
                break;
            case '\r':
                m_bytes += "\\r";
                break;
            case '\t':
                m_bytes += "\\t";
                break;
            case '\0':
                m_copyable = false; // no text holds it
                break;
            default:
                m_bytes += bytes[i];
            }
        }
    }
    value->Text.Length = int(m_bytes.size() - value->Text.Offset);
}

void TBulkRow::AddNull() { m_values.push_back(TValue{}); }

void TBulkRow::AddText(QStringView text)
{
    // A null text is stored as null, as QtSql stores a null QString.
    if (text.isNull()) {
        AddNull();
        return;
    }
    m_values.push_back(textValue(text));
}

TBulkRow::TValue TBulkRow::textValue(QStringView text)
{
    TValue v;
    v.Kind = TKind::Text;
    // A short ASCII text (a key, a code) is its own UTF-8, written byte by byte.
    if (text.size() <= 32 && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        char bytes[32];
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes[i] = char(text[i].unicode());
        appendField(bytes, text.size(), &v);
        return v;
    }
    // Straight into the row's bytes; escaped afterwards where COPY needs it.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype start = m_bytes.size();
    const qsizetype room = utf8.requiredSpace(text.size());
    if (m_bytes.capacity() < start + room)
        m_bytes.reserve(std::max(2 * m_bytes.capacity(), start + room));
    m_bytes.resize(start + room);
    char* end = utf8.appendToBuffer(m_bytes.data() + start, text);
    const qsizetype length = end - (m_bytes.constData() + start);
    m_bytes.truncate(start + length);
    if (m_copyForm && std::any_of(m_bytes.constData() + start, m_bytes.constData() + start + length, copySpecial)) {
        const QByteArray raw = m_bytes.mid(start);
        m_bytes.truncate(start);
        appendField(raw.constData(), raw.size(), &v);
    } else {
        v.Text.Offset = int(start);
        v.Text.Length = int(length);
    }
    return v;
}

void TBulkRow::AddText(QLatin1StringView text)
{
    if (text.isNull()) {
        AddNull();
        return;
    }
    // Latin-1 above 0x7F takes two bytes in UTF-8.
    const QByteArray utf8 = std::any_of(text.begin(), text.end(), [](char c) { return uchar(c) >= 0x80; })
        ? QString(text).toUtf8()
        : QByteArray::fromRawData(text.data(), text.size());
    TValue v;
    v.Kind = TKind::Text;
    appendField(utf8.constData(), utf8.size(), &v);
    m_values.push_back(v);
}

void TBulkRow::AddUtf8(QByteArrayView utf8)
{
    TValue v;
    v.Kind = TKind::Text;
    appendField(utf8.data(), utf8.size(), &v);
    m_values.push_back(v);
}

void TBulkRow::AddDate(const QDate& date)
{
    if (!date.isValid()) {
        AddNull();
        return;
    }
    char text[16];
    TValue v;
    v.Kind = TKind::Text;
    appendField(text, writeIsoDate(date, text), &v);
    m_values.push_back(v);
}

void TBulkRow::AddNumber(double value)
{
    TValue v;
    v.Kind = TKind::Number;
    v.Number = value;
    if (m_copyForm) {
        // The shortest text that reads back as the same double.
        char text[32];
        const auto written = std::to_chars(text, text + sizeof text, value);
        appendField(text, written.ptr - text, &v);
    }
    m_values.push_back(v);
}

void TBulkRow::Append(const TBulkRow& other)
{
    const int base = int(m_bytes.size());
    m_bytes.append(other.m_bytes);
    m_copyable = m_copyable && other.m_copyable;
    for (TValue v : other.m_values) {
        if (v.Kind == TKind::Text || (v.Kind == TKind::Number && m_copyForm))
            v.Text.Offset += base;
        m_values.push_back(v);
    }
}

void TBulkRow::SetText(qsizetype index, QStringView text)
{
    if (index < 0 || index >= Size())
        return;
    // Put in its place: the values reserved when the row was started are not outgrown.
    m_values[size_t(index)] = text.isNull() ? TValue{} : textValue(text);
}

void TBulkInsert::StartRow(TBulkRow& row) const
{
    row.m_copyForm = !m_impl->Sqlite;
    row.m_copyable = true;
    // A row used before keeps its buffers.
    row.m_bytes.truncate(0);
    row.m_bytes.reserve(512);
    row.m_values.clear();
    row.m_values.reserve(size_t(m_impl->Columns.size()));
}

bool TBulkInsert::Insert(const TBulkRow& row)
{
    return InsertBlock({&row});
}

bool TBulkInsert::InsertBlock(const std::vector<const TBulkRow*>& rows)
{
    if (m_impl->CopyOpen)
        FinishBlock();
    if (!checkRows(rows))
        return false;
    const int width = int(m_impl->Columns.size());
    if (m_impl->Sqlite) {
        if (!m_impl->Row)
            return false;
        // Whole runs of rows in one statement, the rest one by one. The runs
        // are written OR FAIL: a plain one keeps a statement journal, a copy
        // of every page it changes, to undo its own earlier rows when a later
        // one fails; that doubled the file writes, and the caller's savepoint
        // drops those rows anyway. A single row is checked whole before any
        // of it is written, so a refused one still leaves nothing.
        size_t next = 0;
        if (rows.size() >= size_t(TImpl::RowsPerStatement) && !m_impl->Rows) {
            const QByteArray sql =
                insertSql(m_impl->Table, m_impl->Columns, TImpl::RowsPerStatement, QStringLiteral("INSERT OR FAIL"))
                    .toUtf8();
            if (sqlite3_prepare_v2(m_impl->Db, sql.constData(), int(sql.size()), &m_impl->Rows, nullptr) != SQLITE_OK)
                m_impl->Rows = nullptr;
        }
        while (next < rows.size()) {
            const bool many = m_impl->Rows && rows.size() - next >= size_t(TImpl::RowsPerStatement);
            sqlite3_stmt* stmt = many ? m_impl->Rows : m_impl->Row;
            const int count = many ? TImpl::RowsPerStatement : 1;
            for (int r = 0; r < count; ++r) {
                const TBulkRow* row = rows[next + size_t(r)];
                const char* bytes = row->m_bytes.constData();
                const int first = r * width + 1;
                for (int i = 0; i < width; ++i) {
                    const TBulkRow::TValue& v = row->m_values[size_t(i)];
                    int rc = SQLITE_OK;
                    switch (v.Kind) {
                    case TBulkRow::TKind::Null:
                        rc = sqlite3_bind_null(stmt, first + i);
                        break;
                    case TBulkRow::TKind::Text:
                        rc = sqlite3_bind_text(stmt, first + i, bytes + v.Text.Offset, int(v.Text.Length), SQLITE_STATIC);
                        break;
                    case TBulkRow::TKind::Number:
                        rc = sqlite3_bind_double(stmt, first + i, v.Number);
                        break;
                    }
                    if (rc != SQLITE_OK) {
                        m_error = QString::fromUtf8(sqlite3_errmsg(m_impl->Db));
                        sqlite3_reset(stmt);
                        return false;
                    }
                }
            }
            const int rc = sqlite3_step(stmt);
            if (rc != SQLITE_DONE)
                m_error = QString::fromUtf8(sqlite3_errmsg(m_impl->Db));
            sqlite3_reset(stmt);
            if (rc != SQLITE_DONE) {
                m_transactionLost = sqlite3_get_autocommit(m_impl->Db) != 0;
                return false;
            }
            next += size_t(count);
        }
        return true;
    }
    QByteArray data;
    if (!copyData(rows, &data))
        return false;
    return m_impl->sendCopy(data, &m_error);
}

bool TBulkInsert::copyData(const std::vector<const TBulkRow*>& rows, QByteArray* data)
{
    if (!m_impl->Pg) {
        m_error = QStringLiteral("no open PostgreSQL connection");
        return false;
    }
    const int width = int(m_impl->Columns.size());
    qsizetype bytes = 0;
    for (const TBulkRow* row : rows) {
        if (!row->m_copyable) {
            m_error = QStringLiteral("a text holds a character the database cannot store");
            return false;
        }
        bytes += row->m_bytes.size() + 3 * width;
    }
    data->reserve(bytes);
    for (const TBulkRow* row : rows) {
        const char* b = row->m_bytes.constData();
        for (int i = 0; i < width; ++i) {
            if (i > 0)
                *data += '\t';
            const TBulkRow::TValue& v = row->m_values[size_t(i)];
            if (v.Kind == TBulkRow::TKind::Null)
                *data += "\\N";
            else
                data->append(b + v.Text.Offset, v.Text.Length);
        }
        *data += '\n';
    }
    return true;
}

bool TBulkInsert::checkRows(const std::vector<const TBulkRow*>& rows)
{
    const int width = int(m_impl->Columns.size());
    for (const TBulkRow* row : rows) {
        if (row->Size() != width) {
            m_error = QStringLiteral("a row does not match the columns");
            return false;
        }
        if (row->m_copyForm == m_impl->Sqlite) {
            m_error = QStringLiteral("a row made for the other back end");
            return false;
        }
    }
    return true;
}

bool TBulkInsert::SendBlock(const std::vector<const TBulkRow*>& rows)
{
    if (m_impl->CopyOpen)
        FinishBlock();
    if (m_impl->Sqlite) {
        m_impl->BlockWritten = InsertBlock(rows);
        return m_impl->BlockWritten;
    }
    QByteArray data;
    if (!checkRows(rows) || !copyData(rows, &data))
        return false;
    return m_impl->startCopy(data, &m_error);
}

bool TBulkInsert::FinishBlock()
{
    if (m_impl->Sqlite) {
        const bool written = m_impl->BlockWritten;
        m_impl->BlockWritten = false;
        return written;
    }
    return m_impl->endCopy(&m_error);
}
