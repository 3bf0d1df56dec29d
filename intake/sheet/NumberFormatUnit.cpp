/*
 * Decides whether a number format shows a date, a time or a duration, and turns numbers and ISO
 * texts into cells and cells into display text. A format id or code is classified into a
 * TDateClass, which NumberCell combines with the value; IsoDateCell builds its cell straight from
 * text. TSheetCell::Text makes the string later, through SplitSerial and SerialDay, but a duration
 * gets its text at once because the cell does not keep the elapsed class. SerialDay, Text and
 * IsoDateCell must agree on day 60, the leap day the 1900 system counts by mistake.
 */
#include "NumberFormatUnit.h"

#include <QDate>
#include <charconv>
#include <cmath>

TDateClass ClassifyBuiltInFormat(int id)
{
    if ((id >= 14 && id <= 17) || id == 22)
        return TDateClass::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return TDateClass::Time;
    // Chinese built-ins: 32-35, 55 and 56 are times of day ("h"时"mm"分"...), the rest dates.
    if ((id >= 32 && id <= 35) || id == 55 || id == 56)
        return TDateClass::Time;
    // The test above must come first, as its ids lie inside these ranges: 34 is a time, 36 a date.
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return TDateClass::Date;
    return TDateClass::None;
}

// Walks the code once, skipping literals and noting which letters occur. An m is held back until
// the next letter tells month from minutes: in "yyyy-mm" it ends as a month, in "mm:ss" as
// minutes, in "h:mm" the h before it decides at once. A date outranks a time, so "yyyy-mm-dd
// hh:mm" is a Date.
TDateClass ClassifyFormatCode(const QString& code)
{
    bool date = false, time = false;
    TDateClass elapsed = TDateClass::None; // the first elapsed-time bracket
    bool pendingM = false; // an m that is a month unless seconds come next
    QChar previous;        // last of y/d/h/m/s met
    // A held m turns into a month when y, d, h, another m token or the end of the section follows.
    auto settleM = [&] {
        if (pendingM)
            date = true;
        pendingM = false;
    };
    const int n = int(code.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        const QChar lower = c.toLower();
        if (c == u';')
            break; // the first section decides
        if (c == u'"') {
            // An unclosed quote or bracket ends the scan, and what was found before it decides.
            const int close = int(code.indexOf(u'"', i + 1));
            if (close < 0)
                break;
            i = close;
            continue;
        }
        if (c == u'[') {
            const int close = int(code.indexOf(u']', i + 1));
            if (close < 0)
                break;
            // Elapsed time [h], [mm], [ss] is a duration; colours, locales and conditions are not.
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            // The bracket must hold one letter only, repeated or not: "[hh]" counts, "[Red]" does
            // not. Without the empty test "[]" would pass as hours, since 0 equals 0.
            if (elapsed == TDateClass::None && !inside.isEmpty()) {
                if (inside.count(u'h') == inside.size())
                    elapsed = TDateClass::ElapsedHours;
                else if (inside.count(u'm') == inside.size())
                    elapsed = TDateClass::ElapsedMinutes;
                else if (inside.count(u's') == inside.size())
                    elapsed = TDateClass::ElapsedSeconds;
            }
            i = close;
            continue;
        }
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is literal
            continue;
        }
        // Must come before the letter tests, which would take the m of "AM/PM" for a month or
        // minutes. The loop's own step passes the last of the five characters.
        if (lower == u'a' && code.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            time = true;
            i += 4;
            continue;
        }
        if (lower == u'a' && code.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0) {
            time = true;
            i += 2;
            continue;
        }
        if (lower == u'y' || lower == u'd') {
            settleM();
            date = true;
            previous = lower;
        } else if (lower == u'h') {
            settleM();
            time = true;
            previous = lower;
        } else if (lower == u's') {
            if (pendingM)
                time = true; // "mm:ss": minutes
            pendingM = false;
            time = true;
            previous = lower;
        } else if (lower == u'm') {
            if (i > 0 && code.at(i - 1).toLower() == u'm')
                continue; // "mm" is one token
            settleM();
            // Separators leave previous alone, so the h in "h:mm" is still seen here.
            if (previous == u'h')
                time = true; // minutes after hours
            else
                pendingM = true;
            previous = lower;
        }
    }
    settleM();
    // Has to come before the date test: in "[h]:mm" the bracket does not set previous, so the m
    // settles as a month and date is true.
    if (elapsed != TDateClass::None)
        return elapsed;
    if (date)
        return TDateClass::Date;
    if (time)
        return TDateClass::Time;
    return TDateClass::None;
}

QString ShortestNumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Catches negative zero too, which to_chars would write as "-0".
    if (value == 0)
        return QStringLiteral("0");
    // Fixed notation can run long: 1e308 takes 309 characters and 5e-324 takes 326.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

namespace {

constexpr double LastSerial1900 = 2958465.0; // 9999-12-31
constexpr int SecondsPerDay = 86400;
constexpr double Days1904 = 1462; // 1904-01-01 in the 1900 date system

// "YYYY-MM-DD" without QDate::toString's locale machinery.
QString dateText(const QDate& date)
{
    char buf[16];
    const int y = date.year(), m = date.month(), d = date.day();
    buf[0] = char('0' + y / 1000 % 10);
    buf[1] = char('0' + y / 100 % 10);
    buf[2] = char('0' + y / 10 % 10);
    buf[3] = char('0' + y % 10);
    buf[4] = '-';
    buf[5] = char('0' + m / 10);
    buf[6] = char('0' + m % 10);
    buf[7] = '-';
    buf[8] = char('0' + d / 10);
    buf[9] = char('0' + d % 10);
    return QString::fromLatin1(buf, 10);
}

// Expects the seconds of one day, 0 to 86399, as SplitSerial gives them: 3661 becomes "01:01:01".
QString timeText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Whole seconds counted in the leading unit, the smaller units after it:
// "H:MM:SS", "M:SS" or "S"; a negative duration keeps its sign.
QString durationText(double value, TDateClass cls)
{
    // Works on the absolute value, so that quotients and remainders are never negative. 1.5 days
    // are 129600 seconds: "36:00:00" in hours, "2160:00" in minutes, "129600" in seconds.
    const double seconds = std::fabs(value) * SecondsPerDay;
    // Below 9e15 a double still holds whole seconds exactly and llround fits in 64 bits; anything
    // larger is shown as the plain number.
    if (!std::isfinite(seconds) || seconds >= 9e15)
        return ShortestNumberText(value);
    const qint64 total = qint64(std::llround(seconds));
    const QLatin1Char zero('0');
    QString text;
    switch (cls) {
    case TDateClass::ElapsedHours:
        text = QStringLiteral("%1:%2:%3")
                   .arg(total / 3600)
                   .arg(total / 60 % 60, 2, 10, zero)
                   .arg(total % 60, 2, 10, zero);
        break;
    case TDateClass::ElapsedMinutes:
        text = QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, zero);
        break;
    default:
        text = QString::number(total);
        break;
    }
    // The sign depends on the rounded total, so -0.000001 days, under a tenth of a second, gives
    // "0:00:00" without a minus.
    return value < 0 && total > 0 ? QLatin1Char('-') + text : text;
}

} // namespace

// Durations are settled before the range test, because a negative or very large one is still
// valid, while as a date it would be refused.
TSheetCell NumberCell(double value, TDateClass cls, bool date1904)
{
    TSheetCell cell;
    cell.Number = value;
    if (cls == TDateClass::ElapsedHours || cls == TDateClass::ElapsedMinutes || cls == TDateClass::ElapsedSeconds) {
        cell.Kind = TSheetCellKind::Number;
        cell.String = durationText(value, cls);
        return cell;
    }
    // The last day in the workbook's own system: 2958465 - 1462 = 2957003 for 1904. Comparing with
    // last + 1 lets in the times of that day.
    const double last = date1904 ? LastSerial1900 - Days1904 : LastSerial1900;
    if (cls == TDateClass::None || !std::isfinite(value) || value < 0 || value >= last + 1) {
        cell.Kind = TSheetCellKind::Number;
        return cell;
    }
    qint64 days = 0;
    int seconds = 0;
    SplitSerial(value, &days, &seconds);
    // A time format yields a Time only within day 0. 1.5 becomes a Date, and so does 0.999999,
    // whose 86399.9 seconds round up to day 1.
    if (cls == TDateClass::Time && days == 0) {
        cell.Kind = TSheetCellKind::Time;
        return cell;
    }
    cell.Kind = TSheetCellKind::Date;
    // Only dates are shifted, so a time alone stays a fraction of its day. In a 1904 workbook 0.5
    // in a date format becomes 1462.5.
    if (date1904)
        cell.Number = value + Days1904;
    return cell;
}

// The serial must be finite, and its seconds must fit in 64 bits; the callers here test for finite
// values first.
void SplitSerial(double serial, qint64* days, int* seconds)
{
    // Whole seconds, rounded; a time that rounds up to midnight moves to the next day.
    const qint64 total = qint64(std::llround(serial * SecondsPerDay));
    qint64 d = total / SecondsPerDay;
    qint64 s = total % SecondsPerDay;
    // Division truncates toward zero, so a negative serial needs a borrow: -0.25 is -21600
    // seconds, which becomes day -1 and 64800, or 18:00 the day before.
    if (s < 0) {
        s += SecondsPerDay;
        --d;
    }
    *days = d;
    *seconds = int(s);
}

// The two bases differ by one day to close the gap at 60: 59 is 1900-02-28 and 61 is 1900-03-01.
QDate SerialDay(qint64 days)
{
    if (days == 60)
        return QDate();
    // Serial 1 is 1900-01-01; from 61 on the phantom leap day is skipped.
    return (days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30)).addDays(days);
}

// The first source that is set wins: Utf8, then String, then a text made from Number.
QString TSheetCell::Text() const
{
    if (Utf8)
        return QString::fromUtf8(Utf8, Utf8Size);
    // Tests for null, not empty: an empty but set String is a finished display text, and Number is
    // not consulted.
    if (!String.isNull() || Kind == TSheetCellKind::Text)
        return String;
    switch (Kind) {
    case TSheetCellKind::Number:
        return ShortestNumberText(Number);
    case TSheetCellKind::Boolean:
        return Number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TSheetCellKind::Date:
    case TSheetCellKind::Time: {
        if (!std::isfinite(Number))
            return QString();
        qint64 days = 0;
        int seconds = 0;
        SplitSerial(Number, &days, &seconds);
        if (Kind == TSheetCellKind::Time)
            return timeText(seconds);
        const QDate day = SerialDay(days);
        // No QDate exists for day 60, so its text is written out: 60.5 gives "1900-02-29
        // 12:00:00".
        const QString text = days == 60 ? QStringLiteral("1900-02-29") : day.isValid() ? dateText(day) : QString();
        return seconds ? text + QLatin1Char(' ') + timeText(seconds) : text;
    }
    default:
        return QString();
    }
}

bool TSheetCell::Blank() const
{
    if (Utf8) {
        // Character by character, as QChar sees blanks; most texts end the walk at their first.
        const QByteArrayView bytes(Utf8, Utf8Size);
        for (qsizetype i = 0; i < bytes.size();) {
            const uchar lead = uchar(bytes[i]);
            if (lead < 0x80) {
                if (!QChar::isSpace(char32_t(lead)))
                    return false;
                ++i;
                continue;
            }
            // The lead byte gives the number of continuation bytes and the mask for its own bits.
            // The ideographic space E3 80 80 has two, and 0xE3 & 0x0F = 3 shifted twice by 6 gives
            // 0x3000, a blank. The loop's bound keeps a sequence cut short from reading past the
            // end.
            const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
            char32_t code = lead & (0x3F >> extra);
            for (int k = 1; k <= extra && i + k < bytes.size(); ++k)
                code = (code << 6) | (uchar(bytes[i + k]) & 0x3F);
            if (!QChar::isSpace(code))
                return false;
            i += extra + 1;
        }
        return true;
    }
    if (!String.isNull() || Kind == TSheetCellKind::Text || Kind == TSheetCellKind::Empty
        || Kind == TSheetCellKind::Error) {
        for (const QChar c : String)
            if (!c.isSpace())
                return false;
        return true;
    }
    return false;
}

namespace {

// count digits at text[*i...]; false when they are not all there.
bool digits(std::string_view text, size_t* i, int count, int* value)
{
    // Advances *i past each digit accepted, but sets *value only when all of them are there.
    int v = 0;
    for (int k = 0; k < count; ++k, ++*i) {
        if (*i >= text.size() || text[*i] < '0' || text[*i] > '9')
            return false;
        v = v * 10 + (text[*i] - '0');
    }
    *value = v;
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// The cell begins as an Error, so every early return refuses the whole text; Kind and Number are
// set only at the end. "2024-01-15T12:00" gives 45306 days and 43200 seconds, hence 45306.5.
TSheetCell IsoDateCell(std::string_view text)
{
    TSheetCell cell;
    cell.Kind = TSheetCellKind::Error;
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    size_t i = 0;
    bool haveDate = false, haveTime = false;
    double days = 0, seconds = 0;
    // The length is tested first, so text[4] exists; "10:10:10" fails here and is read as a time
    // below.
    if (text.size() >= 10 && text[4] == '-') {
        int y = 0, m = 0, d = 0;
        if (!digits(text, &i, 4, &y) || text[i++] != '-' || !digits(text, &i, 2, &m) || i >= text.size()
            || text[i++] != '-' || !digits(text, &i, 2, &d))
            return cell;
        const QDate date(y, m, d);
        if (y < 1 || !date.isValid())
            return cell;
        // The same bases as in SerialDay, so the day comes back unchanged: 1900-02-28 is 59,
        // 1900-03-01 is 61, and no real date gives 60.
        const QDate base = date < QDate(1900, 3, 1) ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
        days = double(base.daysTo(date));
        haveDate = true;
        if (i < text.size() && (text[i] == 'T' || text[i] == 't' || text[i] == ' '))
            ++i;
        else if (i < text.size())
            return cell;
    }
    if (i < text.size()) {
        int h = 0, m = 0, sec = 0;
        if (!digits(text, &i, 2, &h) || i >= text.size() || text[i++] != ':' || !digits(text, &i, 2, &m))
            return cell;
        double fraction = 0;
        if (i < text.size() && text[i] == ':') {
            ++i;
            if (!digits(text, &i, 2, &sec))
                return cell;
            if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
                ++i;
                double scale = 0.1;
                const size_t first = i;
                // Each digit adds a tenth of the weight before it: ".25" is 2 * 0.1 + 5 * 0.01. A
                // point with no digit after it is refused.
                for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
                    fraction += (text[i] - '0') * scale;
                if (i == first)
                    return cell;
            }
        }
        if (h > 23 || m > 59 || sec > 59)
            return cell;
        // A zone: the clock time stands as written.
        if (i < text.size() && (text[i] == 'Z' || text[i] == 'z')) {
            ++i;
        } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
            int zh = 0, zm = 0;
            if (!digits(text, &i, 2, &zh))
                return cell;
            if (i < text.size() && text[i] == ':')
                ++i;
            // Zone minutes may be missing or follow without a colon: "+08", "+0800" and "+08:00"
            // all pass.
            if (i < text.size() && !digits(text, &i, 2, &zm))
                return cell;
            if (zh > 23 || zm > 59)
                return cell;
        }
        if (i != text.size())
            return cell;
        seconds = h * 3600.0 + m * 60.0 + sec + fraction;
        haveTime = true;
    }
    if (!haveDate && !haveTime)
        return cell;
    cell.Kind = haveDate ? TSheetCellKind::Date : TSheetCellKind::Time;
    cell.Number = days + seconds / SecondsPerDay;
    return cell;
}
