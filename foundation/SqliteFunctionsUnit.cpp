#include "SqliteFunctionsUnit.h"
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <unicode/ucol.h>

namespace {

// The value as the shortest decimal that reads back as the same double (what
// the grid shows and adds up), rounded to eight places, half away from zero.
bool scaledShortest(double x, __int128& scaled)
{
    if (!std::isfinite(x))
        return false;
    // Below 1e7 a double is finer than the eighth place: when the nearest
    // eight-place decimal reads back as x it is the shortest form rounded.
    if (std::fabs(x) < 1e7) {
        const double r = std::nearbyint(x * 1e8);
        if (r / 1e8 == x) {
            scaled = __int128(r);
            return true;
        }
    }
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed);
    if (error != std::errc())
        return false;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    __int128 units = 0;
    int digits = 0;
    for (; p < end && *p != '.'; ++p) {
        if (++digits > 28)
            return false;
        units = units * 10 + (*p - '0');
    }
    __int128 fraction = 0;
    int places = 0;
    bool roundUp = false;
    if (p < end && *p == '.')
        for (++p; p < end; ++p, ++places) {
            if (places < 8)
                fraction = fraction * 10 + (*p - '0');
            else if (places == 8)
                roundUp = *p >= '5';
        }
    for (; places < 8; ++places)
        fraction *= 10;
    scaled = units * 100000000 + fraction + (roundUp ? 1 : 0);
    if (negative)
        scaled = -scaled;
    return true;
}

// SQLite gives an aggregate context only 8-byte alignment, so the 128-bit sum
// is kept as bytes and copied in and out of an aligned local.
struct TExactSum {
    unsigned char scaled[sizeof(__int128)];
    bool any;
    bool failed;

    __int128 Sum() const
    {
        __int128 value;
        std::memcpy(&value, scaled, sizeof value);
        return value;
    }
    void Add(__int128 term)
    {
        const __int128 value = Sum() + term;
        std::memcpy(scaled, &value, sizeof value);
    }
};

void exactSumStep(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* acc = static_cast<TExactSum*>(sqlite3_aggregate_context(context, sizeof(TExactSum)));
    if (!acc || acc->failed)
        return;
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        acc->Add(__int128(sqlite3_value_int64(v)) * 100000000);
        acc->any = true;
        return;
    case SQLITE_FLOAT: {
        __int128 scaled = 0;
        if (!scaledShortest(sqlite3_value_double(v), scaled)) {
            acc->failed = true;
            return;
        }
        acc->Add(scaled);
        acc->any = true;
        return;
    }
    default: // text or bytes that read as no number
        acc->failed = true;
        return;
    }
}

void exactSumFinal(sqlite3_context* context)
{
    auto* acc = static_cast<TExactSum*>(sqlite3_aggregate_context(context, 0));
    if (acc && acc->failed) {
        sqlite3_result_error(context, "QX_EXACT_SUM: a value is no finite number", -1);
        return;
    }
    if (!acc || !acc->any) {
        sqlite3_result_null(context);
        return;
    }
    const __int128 sum = acc->Sum();
    const bool negative = sum < 0;
    unsigned __int128 m = negative ? -(unsigned __int128)sum : (unsigned __int128)sum;
    char digits[48];
    int n = 0;
    do {
        digits[n++] = char('0' + int(m % 10));
        m /= 10;
    } while (m != 0 || n <= 8);
    QByteArray text;
    if (negative)
        text += '-';
    for (int i = n - 1; i >= 8; --i)
        text += digits[i];
    text += '.';
    for (int i = 7; i >= 0; --i)
        text += digits[i];
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

sqlite3* SqliteHandleOf(const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool RegisterSqliteFunctions(const QString& connectionName)
{
    sqlite3* connection = SqliteHandleOf(connectionName);
    if (!connection)
        return false;
    return sqlite3_create_function_v2(connection, "QX_EXACT_SUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      nullptr, exactSumStep, exactSumFinal, nullptr)
        == SQLITE_OK;
}

namespace {

// QX_PINYIN: ICU's Chinese collator, whose order is pinyin, over the UTF-8
// text SQLite holds. Texts it holds equal are ordered by their bytes.
int pinyinCompare(void* collator, int lengthA, const void* a, int lengthB, const void* b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a),
                                                lengthA, static_cast<const char*>(b), lengthB, &status);
    if (U_SUCCESS(status) && r != UCOL_EQUAL)
        return r == UCOL_LESS ? -1 : 1;
    const int shorter = std::min(lengthA, lengthB);
    const int bytes = shorter > 0 ? std::memcmp(a, b, size_t(shorter)) : 0;
    return bytes != 0 ? bytes : lengthA - lengthB;
}

void closeCollator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }

} // namespace

bool RegisterSqliteCollations(const QString& connectionName)
{
    sqlite3* connection = SqliteHandleOf(connectionName);
    if (!connection)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("zh", &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return false;
    }
    // One collator per connection: a connection is used by one thread at a time.
    if (sqlite3_create_collation_v2(connection, "QX_PINYIN", SQLITE_UTF8, collator, pinyinCompare, closeCollator)
        != SQLITE_OK) {
        ucol_close(collator); // not handed over when the call fails
        return false;
    }
    return true;
}
