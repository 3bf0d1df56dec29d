/*
 * Routes message boxes and wait signals to replaceable handlers, runs SQL on named connections,
 * and converts values, money amounts and GBK byte widths to and from text. The Show and Ask
 * functions pass through showBox to the sink in force. The query routines end in ExecStatement,
 * the pattern forms after statementOf has checked and filled in the names. Rounding and capital
 * numerals share one path: ShortestDecimal gives the digits, decimalOf splits them and
 * roundHalfAway cuts them. The sink, presenter and wait indicator are process-wide pointers, while
 * statements that failed in a transaction stay in a per-thread list until ReleaseFailedStatements
 * drops them.
 */
#include "QXFun.h"
#include "TextOrderUnit.h"
#include "TransactionScopeUnit.h"
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

// ---- Message boxes -------------------------------------------------------

namespace {

// Where there are no windows: the box's text goes to the error output.
class TTextSink : public TMessageSink {
public:
    bool Show(TMessageKind, QWidget*, const QString& caption, const QString& text) override
    {
        qWarning().noquote() << caption + QStringLiteral(": ") + text;
        return false;
    }
};

TTextSink textSink;
// Neither this pointer nor messagePresenter owns its object: nothing here deletes them, so whoever
// installs one must keep it alive until it is replaced.
TMessageSink* installedSink = nullptr;
TMessagePresenter* messagePresenter = nullptr;

TMessageSink& sinkInForce()
{
    // An installed sink wins over the presenter's real boxes, and textSink is the last resort, so
    // there is a sink to use even before anything has been set up.
    if (installedSink)
        return *installedSink;
    return messagePresenter ? messagePresenter->Boxes() : textSink;
}

bool showBox(TMessageKind kind, QWidget* owner, bool ownerIsActive, const QString& caption, const QString& text)
{
    // The presenter is handed whichever sink is in force, so its window handling also runs around
    // a sink set with SetMessageSink. Without a presenter, ownerIsActive has no effect.
    if (messagePresenter)
        return messagePresenter->Present(sinkInForce(), kind, owner, ownerIsActive, caption, text);
    return sinkInForce().Show(kind, owner, caption, text);
}

TWaitIndicator waitIndicator = nullptr;

} // namespace

// The returned pointer lets a caller put the earlier sink back. It is null when none was
// installed, and passing that null back restores the default choice in sinkInForce.
TMessageSink* SetMessageSink(TMessageSink* sink)
{
    TMessageSink* previous = installedSink;
    installedSink = sink;
    return previous;
}

void SetMessagePresenter(TMessagePresenter* presenter) { messagePresenter = presenter; }

void ShowWarning(const QString& text) { showBox(TMessageKind::Warning, nullptr, true, WarningCaption, text); }
void ShowError(const QString& text) { showBox(TMessageKind::Error, nullptr, true, ErrorCaption, text); }
bool AskYesNo(const QString& text)
{
    // The question mark is added here, so callers pass the question without one.
    return showBox(TMessageKind::Question, nullptr, true, WarningCaption, text + QStringLiteral(" ?"));
}
// The ...For forms pass ownerIsActive as false even for a null owner, so a presenter can tell "no
// owner named" from "the named owner is null".
void ShowWarningFor(QWidget* owner, const QString& text)
{
    showBox(TMessageKind::Warning, owner, false, WarningCaption, text);
}
void ShowWarningCaptionFor(QWidget* owner, const QString& caption, const QString& text)
{
    showBox(TMessageKind::Warning, owner, false, caption, text);
}
void ShowErrorFor(QWidget* owner, const QString& text) { showBox(TMessageKind::Error, owner, false, ErrorCaption, text); }
bool AskYesNoFor(QWidget* owner, const QString& text)
{
    return showBox(TMessageKind::Question, owner, false, WarningCaption, text + QStringLiteral(" ?"));
}

// ---- The wait for the database -------------------------------------------

void SetWaitIndicator(TWaitIndicator indicator) { waitIndicator = indicator; }

// The pointer is copied so that the destructor signals the same function the constructor did, even
// if SetWaitIndicator is called in between. Nested waits signal once per level (true, true, false,
// false), so an indicator has to cope with the nesting itself.
TDatabaseWait::TDatabaseWait() : m_indicator(waitIndicator)
{
    if (m_indicator)
        m_indicator(true);
}

TDatabaseWait::~TDatabaseWait()
{
    if (m_indicator)
        m_indicator(false);
}

// ---- Text of values ------------------------------------------------------

QString ShortestDecimal(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Negative zero compares equal to zero too, so it never comes out as "-0".
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    // Fixed notation that does not fit the 64 characters, such as the 101 digits of 1e100, makes
    // to_chars report an error. The text then comes in 'g' form and can carry an exponent, which
    // decimalOf and MoneyTextToFloat both read.
    if (res.ec != std::errc())
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    // to_chars writes no terminating null, so the length has to come from the end pointer.
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString TrimDecimalText(const QString& text)
{
    QString t = text.trimmed();
    // Zeros are dropped only behind a decimal point, so "100" keeps its own. Exponent forms are
    // left alone because the zero of "1.5e10" belongs to the exponent.
    if (t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1Char('E'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // "-0.00" has shrunk to "-0" by now and ".00" to nothing; both become "0". Blank input stays
    // empty, so a missing value does not turn into a zero.
    if (t == QLatin1String("-0") || (t.isEmpty() && !text.trimmed().isEmpty()))
        t = QStringLiteral("0");
    return t;
}

QString VariantToText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return ShortestDecimal(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time stamp at exactly midnight is written as a bare date, so the text no longer shows
        // whether the value had a time part.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

// Copies the pattern and replaces each conversion with the next argument in order. "%%" uses up no
// argument, and arguments left over at the end are ignored.
QString Format(const QString& pattern, const QVariantList& args)
{
    QString out;
    int argIndex = 0;
    // This always throws, so the code after each call may rely on the check having passed, for
    // instance that pattern.at(j) exists.
    auto fail = [&](QChar conv) -> void {
        throw EConvertError(QStringLiteral("Format '%") + conv + QStringLiteral("' invalid or incompatible with argument"));
    };
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        bool leftAlign = false;
        if (j < pattern.size() && pattern.at(j) == QLatin1Char('-')) {
            leftAlign = true;
            ++j;
        }
        // A long number is cut at the limit rather than overflowing.
        auto readNumber = [&]() {
            int n = 0;
            while (j < pattern.size() && pattern.at(j).isDigit())
                n = qMin(n * 10 + pattern.at(j++).digitValue(), MaxFormatWidth);
            return n;
        };
        const int width = readNumber();
        // -1 means that no precision was given, which differs from zero: 2.5 under "%f" gives
        // "2.50", while "%.0f" prints no decimals. A point without digits counts as zero.
        int precision = -1;
        if (j < pattern.size() && pattern.at(j) == QLatin1Char('.')) {
            ++j;
            precision = readNumber();
        }
        if (j >= pattern.size())
            fail(QLatin1Char(' '));
        const QChar conv = pattern.at(j).toLower();
        if (argIndex >= args.size())
            fail(conv);
        const QVariant& arg = args.at(argIndex++);
        QString chunk;
        const int t = arg.typeId();
        // Bool is not in the list, so a bool under "%d" or "%f" raises instead of printing 1 or 0.
        const bool isInt = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt
            || t == QMetaType::ULongLong || t == QMetaType::Short;
        const bool isFloat = t == QMetaType::Double || t == QMetaType::Float;
        if (conv == QLatin1Char('s')) {
            if (t != QMetaType::QString && t != QMetaType::QByteArray && t != QMetaType::QChar)
                fail(conv);
            chunk = arg.toString();
            if (precision >= 0)
                chunk = chunk.left(precision);
        } else if (conv == QLatin1Char('d')) {
            if (!isInt)
                fail(conv);
            chunk = QString::number(arg.toLongLong());
            // For integers the precision is a minimum number of digits, with the sign kept in
            // front: -42 under "%.5d" gives "-00042".
            if (precision > 0) {
                const bool neg = chunk.startsWith(QLatin1Char('-'));
                QString digits = neg ? chunk.mid(1) : chunk;
                digits = digits.rightJustified(precision, QLatin1Char('0'));
                chunk = neg ? QLatin1Char('-') + digits : digits;
            }
        } else if (conv == QLatin1Char('f')) {
            if (!isFloat && !isInt)
                fail(conv);
            chunk = QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision);
        } else {
            fail(conv);
        }
        // Width only pads and never cuts; a longer chunk goes out whole.
        if (chunk.size() < width)
            chunk = leftAlign ? chunk.leftJustified(width) : chunk.rightJustified(width);
        out += chunk;
        // j stands on the conversion letter, and the loop's own increment steps past it.
        i = j;
    }
    return out;
}

// ---- SQL routines --------------------------------------------------------

namespace {

// Statements that failed inside a transaction. PostgreSQL frees a prepared
// statement only outside a failed transaction, so they are kept until the
// outermost scope has ended.
std::vector<std::pair<QString, QSqlQuery>>& failedStatements()
{
    // Each thread has its own list, so a release reaches only the statements that failed on the
    // calling thread.
    thread_local std::vector<std::pair<QString, QSqlQuery>> list;
    return list;
}

[[noreturn]] void fail(QSqlQuery& q, const QString& connection, const QString& sql)
{
    // The error must be taken before the query is moved into the list, because lastError is read
    // from the query. Outside a transaction the query is not kept and dies with the caller's frame
    // as the exception passes.
    const EDBEngineError error(q.lastError(), sql);
    if (TTransactionScope::Active(connection))
        failedStatements().emplace_back(connection, std::move(q));
    throw error;
}

} // namespace

void ReleaseFailedStatements(const QString& connection)
{
    auto& list = failedStatements();
    // Erasing an entry destroys its query, which is what frees the prepared statement. Entries of
    // other connections stay, since their transactions may still be running.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& kept) { return kept.first == connection; }),
               list.end());
}

QSqlQuery ExecStatement(const QString& databaseName, const QString& sql, const QVariantList& values,
                        TNumberReading numbers)
{
    // The false stops Qt from opening a closed connection on its own; a closed or unknown one is
    // reported as an error just below.
    QSqlDatabase db = QSqlDatabase::database(databaseName, false);
    if (!db.isOpen())
        throw EDBEngineError(QSqlError(QStringLiteral("Database not open"), databaseName, QSqlError::ConnectionError),
                             sql);
    // The check sees the caller's text, while the database gets what InTextOrder returns for the
    // driver's dialect. Errors carry the caller's text, so a message can be matched to the source.
    RequireSingleStatement(sql);
    QSqlQuery q(db);
    // Has to be set before the statement is prepared or executed. Callers can then only step ahead
    // with next() and cannot return to an earlier row.
    q.setForwardOnly(true);
    if (numbers == TNumberReading::Exact)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    const QString text = InTextOrder(sql, TDialect::ForDriver(db.driverName()));
    // Without values the text is executed directly and no prepare step takes place, so
    // placeholders make sense only together with values.
    if (values.isEmpty()) {
        if (!q.exec(text))
            fail(q, databaseName, sql);
        return q;
    }
    if (!q.prepare(text))
        fail(q, databaseName, sql);
    // Binding is by position: the order of the list must match the order of the "?" marks.
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        fail(q, databaseName, sql);
    return q;
}

namespace {

// The statement of a pattern: only names may be pasted into its text (values are
// bound), so a text argument that is not a plain name is refused.
QString statementOf(const QString& pattern, const QVariantList& args)
{
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    // Numbers skip the name test because Format can only turn them into digits. The test runs
    // before Format, so a refused text never becomes part of a statement.
    for (const QVariant& a : args) {
        const int t = a.typeId();
        if ((t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar)
            && !name.match(a.toString()).hasMatch())
            throw EDatabaseError(QStringLiteral("'%1' is not a name and cannot be part of a statement").arg(a.toString()));
    }
    return Format(pattern, args);
}

} // namespace

bool ExecSqlOnDatabase(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    try {
        ExecStatement(databaseName, sql, values);
        return true;
    } catch (const EDatabaseError&) {
        // Catches EDatabaseError and what derives from it; other exceptions still reach the
        // caller. A statement that failed inside a transaction is kept in the list all the same.
        return false;
    }
}

bool ExecSqlFmtOnDatabase(const QString& databaseName, const QString& pattern, const QVariantList& args,
                          const QVariantList& values)
{
    QString sql;
    // A refused name ends here with false, before the database is touched.
    try {
        sql = statementOf(pattern, args);
    } catch (const EDatabaseError&) {
        return false;
    }
    return ExecSqlOnDatabase(databaseName, sql, values);
}

QSqlQuery OpenSqlOnDatabase(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    return ExecStatement(databaseName, sql, values);
}

QString QueryTextValue(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = ExecStatement(databaseName, sql, values);
    if (q.next())
        return VariantToText(q.value(0));
    return QString();
}

QString QueryTextValueFmt(const QString& databaseName, const QString& pattern, const QVariantList& args,
                          const QVariantList& values)
{
    const QString sql = statementOf(pattern, args);
    return QueryTextValue(databaseName, sql, values);
}

double QueryNumberValue(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = ExecStatement(databaseName, sql, values);
    // Going through text lets numeric and text columns share one reading, but a text that is not a
    // number also counts as 0.
    if (q.next())
        return MoneyTextToFloat(VariantToText(q.value(0)));
    return 0;
}

QVariant QueryValues(const QString& databaseName, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = ExecStatement(databaseName, sql, values);
    if (!q.next())
        return QVariant();
    // The result's shape follows the statement's column count, not the data: selecting one column
    // gives a bare value, selecting two gives a list even when both fields are null.
    const int n = q.record().count();
    if (n == 1)
        return q.value(0);
    QVariantList row;
    row.reserve(n);
    for (int i = 0; i < n; ++i)
        row << q.value(i);
    return row;
}

QVariant QueryValuesFmt(const QString& databaseName, const QString& pattern, const QVariantList& args,
                        const QVariantList& values)
{
    const QString sql = statementOf(pattern, args);
    return QueryValues(databaseName, sql, values);
}

// ---- Money, rounding and GBK widths -------------------------------------

double MoneyTextToFloat(const QString& text)
{
    QString t = text.trimmed();
    // Commas go wherever they stand, without a check of the grouping: "1,234.50" and "12,34.50"
    // both read as 1234.5.
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return 0.0;
    // A plain decimal number only: no currency signs, no "inf" or "nan", no hex.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(t).hasMatch())
        return 0.0;
    // The pattern lets only ASCII through, so Latin-1 loses nothing.
    QByteArray bytes = t.toLatin1();
    const char* first = bytes.constData();
    // from_chars accepts a leading minus but not a plus.
    if (*first == '+')
        ++first;
    double v = 0.0;
    // A number beyond the range of double, such as "1e999", matches the pattern but fails here and
    // gives 0.
    const auto res = std::from_chars(first, bytes.constData() + bytes.size(), v);
    if (res.ec != std::errc() || !std::isfinite(v))
        return 0.0;
    return v;
}

namespace {

// An exact decimal: the digits (no sign, possibly leading zeros) times 10^-scale.
struct TDecimal {
    bool negative = false;
    QByteArray digits = "0";
    // Counts the decimals from the right end of digits: "1005" with scale 3 is 1.005. Zeros added
    // on the left therefore never change the value.
    int scale = 0;

    bool IsZero() const
    {
        for (char c : digits)
            if (c != '0')
                return false;
        return true;
    }
    QByteArray IntegerPart() const
    {
        QByteArray d = digits;
        // Pads until at least one digit stands before the point: "5" with scale 2 becomes "005",
        // whose integer part is "0". The result is never empty.
        if (d.size() <= scale)
            d.prepend(QByteArray(scale - d.size() + 1, '0'));
        QByteArray head = d.left(d.size() - scale);
        int lead = 0;
        while (lead < head.size() - 1 && head.at(lead) == '0')
            ++lead;
        return head.mid(lead);
    }
    QByteArray FractionPart() const
    {
        // Yields exactly scale digits: "5" with scale 2 gives "05".
        QByteArray d = digits;
        if (d.size() < scale)
            d.prepend(QByteArray(scale - d.size(), '0'));
        return d.right(scale);
    }
};

// The exact decimal digits of the shortest text that reads back as the value.
TDecimal decimalOf(double value)
{
    // The value must be finite, since "inf" or "nan" would end up as digits. FormatRounded tests
    // for this first, and MoneyTextToFloat returns only finite values.
    TDecimal d;
    const QByteArray text = ShortestDecimal(value).toLatin1();
    int i = 0;
    if (text.startsWith('-')) {
        d.negative = true;
        i = 1;
    }
    QByteArray body = text.mid(i);
    // Very large and very small values come in exponent form: the exponent moves the scale.
    int exponent = 0;
    const int e = int(body.indexOf('e'));
    if (e >= 0) {
        exponent = body.mid(e + 1).toInt();
        body.truncate(e);
    }
    const int dot = body.indexOf('.');
    if (dot < 0) {
        d.digits = body;
    } else {
        d.digits = body.left(dot) + body.mid(dot + 1);
        d.scale = int(body.size() - dot - 1);
    }
    // For "1.5e+100" the digits are "15" and the scale is 1 - 100 = -99, so 99 zeros are appended
    // and the scale returns to 0.
    d.scale -= exponent;
    if (d.scale < 0) {
        d.digits.append(QByteArray(-d.scale, '0'));
        d.scale = 0;
    }
    if (d.digits.isEmpty())
        d.digits = "0";
    return d;
}

void incrementDigits(QByteArray& digits, int amount)
{
    // The carry runs leftwards and may lengthen the string: "999" plus 1 becomes "1000". The scale
    // still holds because it counts from the right.
    int carry = amount;
    for (int i = digits.size() - 1; i >= 0 && carry; --i) {
        const int v = digits.at(i) - '0' + carry;
        digits[i] = char('0' + v % 10);
        carry = v / 10;
    }
    if (carry)
        digits.prepend(QByteArray::number(carry));
}

// Subtracts one from a non-zero digit string.
void decrementDigits(QByteArray& digits)
{
    // Borrows across zeros, so "100" becomes "099"; IntegerPart drops the leading zero later. An
    // all-zero string would turn into nines, which is why FormatRounded tests IsZero first.
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != '0') {
            digits[i] = char(digits.at(i) - 1);
            return;
        }
        digits[i] = '9';
    }
}

// Rounds the magnitude to n decimals, a dropped part of one half or more away from zero.
TDecimal roundHalfAway(const TDecimal& d, int n)
{
    TDecimal r = d;
    // With too few decimals only zeros are added, so the result has exactly n decimals and the
    // same value.
    if (r.scale <= n) {
        r.digits.append(QByteArray(n - r.scale, '0'));
        r.scale = n;
        return r;
    }
    const int drop = r.scale - n;
    // Makes sure a digit is left after the cut. For 0.005 at n = 2, "5" becomes "05", the 5 is
    // dropped and "0" rises to "1", giving 0.01.
    if (r.digits.size() <= drop)
        r.digits.prepend(QByteArray(drop - r.digits.size() + 1, '0'));
    const char next = r.digits.at(r.digits.size() - drop);
    r.digits.chop(drop);
    r.scale = n;
    // The first dropped digit decides alone: from 5 upwards the dropped part is at least one half,
    // whatever follows.
    if (next >= '5')
        incrementDigits(r.digits, 1);
    return r;
}

QString decimalText(const TDecimal& d)
{
    QString out = QString::fromLatin1(d.IntegerPart());
    if (d.scale > 0)
        out += QLatin1Char('.') + QString::fromLatin1(d.FractionPart());
    // A value that rounds to zero is printed without its sign.
    if (d.negative && !d.IsZero())
        out.prepend(QLatin1Char('-'));
    return out;
}

int ruleAdjustment(const QString& rule, bool* known)
{
    *known = true;
    // The adjustment is 5 minus the lowest digit the rule rounds up. Six gives -1 and four gives
    // 1, so after the shift that digit lands on 5 and ordinary rounding does the rest.
    if (rule == QStringLiteral("五舍六入"))
        return -1;
    if (rule == QStringLiteral("三舍四入"))
        return 1;
    if (rule == QStringLiteral("二舍三入"))
        return 2;
    if (rule == QStringLiteral("一舍二入"))
        return 3;
    *known = false;
    return 0;
}

} // namespace

QString FormatRounded(int decimals, const QString& rule, double value)
{
    const int n = decimals >= 1 && decimals <= 9 ? decimals : 0;
    if (!std::isfinite(value))
        return QStringLiteral("0");
    bool hasRule = false;
    const int k = ruleAdjustment(rule, &hasRule);
    TDecimal d = decimalOf(value);
    if (hasRule) {
        // First to one decimal more, then shift by k units of that place and round again.
        d = roundHalfAway(d, n + 1);
        if (k > 0) {
            incrementDigits(d.digits, k);
        } else if (d.IsZero()) {
            // 0 - u rounds back to 0 at n decimals.
        } else {
            decrementDigits(d.digits);
        }
    }
    // Without a known rule this is the only rounding, made from the full digits, so 1.2346 gives
    // "1.23" with no step in between.
    return decimalText(roundHalfAway(d, n));
}

namespace {

const char16_t CapitalDigits[] = u"零壹贰叁肆伍陆柒捌玖";

QString capital(char digit) { return QString(QChar(CapitalDigits[digit - '0'])); }

// One group of one to four digits.
QString capitalGroup(const QByteArray& g)
{
    // The size tells the place of the first digit, so leading zeros matter: "45" reads 肆拾伍, but
    // "0045" after a higher group reads 零肆拾伍. Zeros inside a group shrink to one 零 ("1005" is
    // 壹仟零伍), and trailing zeros are not read.
    auto X = [&](int i) { return capital(g.at(i)); };
    auto set = [&](int i) { return g.at(i) != '0'; };
    const QString shi = QStringLiteral("拾"), bai = QStringLiteral("佰"), qian = QStringLiteral("仟"),
                  ling = QStringLiteral("零");
    switch (g.size()) {
    case 1:
        // A lone zero gives no words, so an amount below one yuan starts directly with 元, which
        // MoneyToCapitalText then takes off.
        return set(0) ? X(0) : QString();
    case 2:
        if (set(0))
            return set(1) ? X(0) + shi + X(1) : X(0) + shi;
        return set(1) ? ling + X(1) : ling;
    case 3: {
        QString tail; // tens and units after a set hundreds digit
        if (set(1))
            tail = set(2) ? X(1) + shi + X(2) : X(1) + shi;
        else
            tail = set(2) ? ling + X(2) : QString();
        if (set(0))
            return X(0) + bai + tail;
        if (set(1))
            return ling + tail;
        return set(2) ? ling + X(2) : ling;
    }
    case 4: {
        QString tail; // tens and units
        if (set(2))
            tail = set(3) ? X(2) + shi + X(3) : X(2) + shi;
        else
            tail = set(3) ? ling + X(3) : QString();
        QString rest; // hundreds, tens, units
        if (set(1))
            rest = X(1) + bai + tail;
        else if (set(2))
            rest = ling + tail;
        else
            rest = set(3) ? ling + X(3) : QString();
        if (set(0))
            return X(0) + qian + rest;
        // A group that follows a higher group and has no thousands always opens with 零.
        if (set(1))
            return ling + rest;
        return rest;
    }
    default:
        return QString();
    }
}

} // namespace

QString MoneyToCapitalText(const QString& amountText)
{
    const double value = MoneyTextToFloat(amountText);
    // Only the magnitude is converted; the sign is added at the very end. Unreadable text counts
    // as 0 and, like -0.004, leaves through the zero test below.
    const TDecimal amount = roundHalfAway(decimalOf(std::fabs(value)), 2);
    if (amount.IsZero())
        return QString();
    const QByteArray whole = amount.IntegerPart();
    const QByteArray fraction = amount.FractionPart();
    // Counted after rounding, so 999999999999.995 has grown to thirteen digits and is refused.
    const int n = int(whole.size());
    if (n > 12) {
        ShowWarning(QStringLiteral("所处理数据超出范围!"));
        return QString();
    }
    QString words;
    if (n <= 4) {
        words = capitalGroup(whole);
    } else if (n <= 8) {
        // For 20045 the groups are "2" and "0045", which gives 贰万零肆拾伍. The lower group must keep
        // its leading zeros for the 零 to appear.
        words = capitalGroup(whole.left(n - 4)) + QStringLiteral("万") + capitalGroup(whole.right(4));
    } else {
        const QByteArray middle = whole.mid(n - 8, 4), last = whole.right(4);
        words = capitalGroup(whole.left(n - 8)) + QStringLiteral("亿");
        if (middle != "0000") {
            words += capitalGroup(middle) + QStringLiteral("万") + capitalGroup(last);
        } else if (last != "0000") {
            // No 万 of nothing; the gap before the units is read as 零.
            const QString tail = capitalGroup(last);
            // 600001234 needs the 零 added (陆亿零壹仟贰佰叁拾肆), while in 600000005 the last group already
            // begins with it (陆亿零伍).
            words += tail.startsWith(QStringLiteral("零")) ? tail : QStringLiteral("零") + tail;
        }
    }
    QString result = words + QStringLiteral("元");
    const char j = fraction.at(0), f = fraction.at(1);
    if (j != '0')
        result += capital(j) + QStringLiteral("角");
    // Fen without jiao need a 零 between: 3.05 gives 叁元零伍分.
    if (f != '0')
        result += (j == '0' ? QStringLiteral("零") : QString()) + capital(f) + QStringLiteral("分");
    // 整 closes an amount that has no fen: 3.50 gives 叁元伍角整.
    if (!result.contains(QStringLiteral("分")))
        result += QStringLiteral("整");
    // Must come before the sign is added, because it looks at the first character: -0.5 goes from
    // 元伍角整 to 伍角整 and then to 负伍角整.
    if (result.startsWith(QStringLiteral("元")))
        result.remove(0, 1);
    if (value < 0)
        result.prepend(QStringLiteral("负"));
    return result;
}

namespace {

inline int gbkWidth(char32_t codePoint) { return codePoint < 0x80 ? 1 : 2; }

// Walks the text one character (code point) at a time: its offset in QChars,
// its length in QChars and its width in bytes.
template <typename F>
void forEachCharacter(QStringView text, F f)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        qsizetype len = 1;
        char32_t cp = c.unicode();
        // A surrogate pair is one character of two bytes, not two characters. An unpaired
        // surrogate passes as a single character and also counts two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text.at(i + 1));
            len = 2;
        }
        if (!f(i, len, gbkWidth(cp)))
            return;
        i += len;
    }
}

} // namespace

int GbkByteLength(QStringView text)
{
    int bytes = 0;
    forEachCharacter(text, [&](qsizetype, qsizetype, int w) {
        bytes += w;
        return true;
    });
    return bytes;
}

int GbkByteLengthOfUtf8(QByteArrayView utf8)
{
    // One byte for ASCII, two for any other character: every byte that starts one counts.
    int bytes = 0;
    for (const char c : utf8) {
        const uchar b = uchar(c);
        // Bytes of the form 10xxxxxx continue a character and add nothing. The three bytes E4 B8
        // AD of 中 thus count 2 + 0 + 0.
        bytes += b < 0x80 ? 1 : (b & 0xC0) == 0xC0 ? 2 : 0;
    }
    return bytes;
}

QString GbkLeft(const QString& text, int maxBytes)
{
    // A negative limit becomes 0 here because GbkMid takes a negative count to mean all the rest.
    return GbkMid(text, 0, maxBytes < 0 ? 0 : maxBytes);
}

QString GbkMid(const QString& text, int byteStart, int byteCount)
{
    if (byteStart < 0)
        byteStart = 0;
    qsizetype from = -1, to = text.size();
    int pos = 0;
    forEachCharacter(text, [&](qsizetype i, qsizetype, int w) {
        if (from < 0) {
            // A character that begins before byteStart is skipped whole, so the result may start
            // one byte later than asked.
            if (pos >= byteStart)
                from = i;
        }
        // The end is measured from byteStart, not from the first character kept: in "中文A", start 1
        // and count 3 end at byte 4, which gives "文".
        if (from >= 0 && byteCount >= 0 && pos + w > byteStart + byteCount) {
            to = i;
            return false;
        }
        pos += w;
        return true;
    });
    // The start lies at or behind the end of the text, so there is nothing to return.
    if (from < 0)
        return QString();
    return text.mid(from, to - from);
}

int GbkIndexOf(const QString& text, const QString& part)
{
    const qsizetype at = text.indexOf(part);
    if (at < 0)
        return -1;
    // The width of the text before the match is the offset, counted as GbkMid counts it, so the
    // result can be passed on as its byteStart.
    return GbkByteLength(text.left(at));
}
