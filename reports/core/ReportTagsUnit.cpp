// The tag language: translation, tag parts, number formats and sum expressions.
#include "ReportTagsUnit.h"
#include <charconv>
#include <cmath>

QString AsciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        // Small Latin letters sit 32 code units above their capitals, so 'b' (98) becomes 'B'
        // (66).
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    }
    return out;
}

namespace {

// The text between open and close, taken as many characters after the opening mark
// as the closing mark's position (from 1) minus 2: exact when the text starts with
// the opening mark, too long otherwise, so that such a text matches nothing.
std::optional<QString> bracketed(const QString& text, QChar open, QChar close)
{
    const qsizetype at = text.indexOf(open);
    const qsizetype end = text.indexOf(close);
    // A closing mark before the opening one makes no pair: "}{a}" has end 0 and at 1.
    if (at < 0 || end <= at)
        return std::nullopt;
    // "{Name}" has its marks at 0 and 5 and takes 4 characters, "Name"; "x{Name}" has them at 1
    // and 6 and takes 5, "Name}". "{}" gives an empty text, not nullopt.
    return text.mid(at + 1, std::max<qsizetype>(0, end - 1)).trimmed();
}

QString fieldTag(const QString& text, QChar open, QChar close, bool master, const TReportPrintFields& fields)
{
    // The caller must have found the pair already, since the optional is read without a test.
    const QString caption = *bracketed(text, open, close);
    if (caption.isEmpty())
        return text;
    // The first field with both the caption (case matters) and the flag for this kind of mark
    // wins: {Price} with band M and field PRICE becomes "@M.PRICE".
    for (const TReportPrintField& f : fields) {
        if (f.Caption == caption && (master ? f.Master : f.Detail))
            return QString(master ? QLatin1Char('@') : QLatin1Char('#')) + f.BandName + QLatin1Char('.') + f.FieldName;
    }
    return text;
}

QString withoutBlanks(QString text, bool dotsToo)
{
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\t'));
    if (dotsToo)
        text.remove(QLatin1Char('.'));
    return text;
}

bool isFieldTag(const QString& tag)
{
    return tag.startsWith(QLatin1Char('@')) || tag.startsWith(QLatin1Char('#'));
}

} // namespace

QString TranslateTags(const QString& text, const TReportPrintFields& printFields)
{
    // The first kind of mark that forms a pair decides: a text in braces with an unknown caption
    // comes back unchanged and is not tried as another kind. A tag replaces the whole text,
    // including what stood after the closing mark.
    if (bracketed(text, QLatin1Char('{'), QLatin1Char('}')))
        return fieldTag(text, QLatin1Char('{'), QLatin1Char('}'), true, printFields);
    if (bracketed(text, QLatin1Char('['), QLatin1Char(']')))
        return fieldTag(text, QLatin1Char('['), QLatin1Char(']'), false, printFields);
    // Names between angle brackets are not looked up; "<>" stays as it is because its name is
    // empty.
    if (const auto name = bracketed(text, QLatin1Char('<'), QLatin1Char('>')); name && !name->isEmpty())
        return TagMark + *name;
    return text;
}

QString DataSetNameOfTag(const QString& tag)
{
    const qsizetype dot = tag.indexOf(QLatin1Char('.'));
    if (!isFieldTag(tag) || dot < 0)
        return QString();
    // A field tag starts with its mark, so dot is at least 1 here and the length cannot be
    // negative: "@m.Price" has dot 2 and gives "M".
    return AsciiUpper(withoutBlanks(tag.mid(1, dot - 1), false));
}

QString FieldNameOfTag(const QString& tag)
{
    const qsizetype dot = tag.indexOf(QLatin1Char('.'));
    if (!isFieldTag(tag) || dot < 0)
        return QString();
    // Splits at the first dot; later dots and blanks drop out and the case stays, so "#D.Unit.
    // Price" gives "UnitPrice".
    return withoutBlanks(tag.mid(dot + 1), true);
}

// ---- numbers ---------------------------------------------------------------------

QString ReportDecimalText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Negative zero ends here too; to_chars would write it as "-0".
    if (value == 0)
        return QStringLiteral("0");
    char buf[400];
    // Without a precision to_chars writes the fewest digits that read back as the same double. The
    // buffer holds the extremes: 5e-324 takes 326 characters, the largest double 309 digits.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString::number(value, 'f', 15);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

namespace {

// The magnitude's decimal digits rounded half away from zero to `decimals` places:
// the integer digits and exactly `decimals` fraction digits.
void roundDigits(double magnitude, int decimals, QString& whole, QString& fraction)
{
    // Needs a finite value that is not negative, as the carry below takes each character for a
    // digit. Rounding the shortest decimal text instead of the binary value makes 1.005 to 2
    // places 1.01: its fraction is "005" and the third digit rounds up.
    const QString text = ReportDecimalText(magnitude);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    whole = dot < 0 ? text : text.left(dot);
    fraction = dot < 0 ? QString() : text.mid(dot + 1);
    const bool up = fraction.size() > decimals && fraction.at(decimals).unicode() >= '5';
    fraction = fraction.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    if (!up)
        return;
    // The carry runs over whole and fraction as one number: 9.996 to 2 places gives "999", turns
    // to "000", gets a 1 in front and is split again into "10" and "00".
    QString digits = whole + fraction;
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            break;
        }
    }
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    whole = digits.left(digits.size() - decimals);
    fraction = digits.right(decimals);
}

bool isPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

} // namespace

QString FormatReportNumber(const QString& format, double value)
{
    if (format.isEmpty() || !std::isfinite(value))
        return ReportDecimalText(value);
    // The pattern reaches from the first to the last of "0", "#", "." and ","; other characters
    // inside that span are not copied. "#,##0.00" turns 1234.5 into "1,234.50".
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (isPlaceholder(format.at(i)) || format.at(i) == QLatin1Char('.') || format.at(i) == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return format; // no digits: the format's text alone
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last + 1);
    const QString body = format.mid(first, last - first + 1);
    const bool thousands = body.contains(QLatin1Char(','));
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? body : body.left(point);
    const QString fracPart = point < 0 ? QString() : body.mid(point + 1);
    const int minWhole = int(intPart.count(QLatin1Char('0')));
    const int minFraction = int(fracPart.count(QLatin1Char('0')));
    const int maxFraction = minFraction + int(fracPart.count(QLatin1Char('#')));

    QString whole, fraction;
    roundDigits(std::fabs(value), maxFraction, whole, fraction);
    // The fraction comes filled up to maxFraction; zeros beyond the "0" places go again, so
    // "0.0##" shows 1.5 as "1.5".
    while (fraction.size() > minFraction && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // Without a "0" before the point a lone zero disappears: "#.##" shows 0.5 as ".5" and 0 as no
    // digits at all.
    if (whole == QLatin1String("0") && minWhole == 0)
        whole.clear();
    if (whole.size() < minWhole)
        whole = whole.rightJustified(minWhole, QLatin1Char('0'));
    // Grouping comes after the padding so that filled-in zeros are grouped too: "0,000" shows 7 as
    // "0,007". Going from right to left keeps the remaining positions valid.
    if (thousands) {
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, QLatin1Char(','));
    }
    QString number = whole;
    if (!fraction.isEmpty())
        number += QLatin1Char('.') + fraction;
    // The sign is decided on the rounded digits, so -0.001 with "0.00" shows "0.00" without a
    // minus.
    const bool zero = !std::any_of(number.begin(), number.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    if (value < 0 && !zero)
        number.prepend(QLatin1Char('-'));
    return prefix + number + suffix;
}

// ---- sums ------------------------------------------------------------------------

TSumExpression EvaluateSumExpression(const QString& text, int prefixLength, const double* totals, int totalCount)
{
    TSumExpression result;
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (close < 0)
        return result;
    result.Closed = true;
    // The length is held at 0 for a ")" that stands inside the prefix.
    const QString expression = text.mid(prefixLength, std::max<qsizetype>(0, close - prefixLength));
    int sign = 1;
    qsizetype start = 0;
    // The loop runs one step past the end so that the last operand is closed as well. With prefix
    // length 5, "`SUM(1+3-2)" gives totals[0] + totals[2] - totals[1]. An empty expression is one
    // bad operand.
    for (qsizetype i = 0; i <= expression.size(); ++i) {
        if (i < expression.size() && expression.at(i) != QLatin1Char('+') && expression.at(i) != QLatin1Char('-'))
            continue;
        bool ok = false;
        const int column = expression.mid(start, i - start).toInt(&ok);
        if (!ok) {
            ++result.BadOperands;
        } else if (column == 0) {
            ++result.ZeroOperands;
        } else if (column >= 1 && column <= totalCount) {
            result.Value += sign * totals[column - 1];
        }
        // The operator just met belongs to the next operand, so the sign changes after the
        // addition. A leading minus, as in "-2", first closes an empty operand, which counts as
        // bad, and then subtracts column 2.
        if (i < expression.size())
            sign = expression.at(i) == QLatin1Char('+') ? 1 : -1;
        start = i + 1;
    }
    return result;
}
