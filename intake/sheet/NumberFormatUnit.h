#pragma once
// Number formats and cell texts shared by both workbook formats: whether a
// format shows a date or a time, how a serial becomes "YYYY-MM-DD[ HH:MM:SS]"
// in the 1900 and 1904 date systems, and the shortest decimal text of a number.
#include "SheetReaderUnit.h"
#include <QDate>
#include <QString>
#include <string_view>

// The Elapsed classes are durations ([h]:mm:ss, [mm]:ss, [ss]): numbers whose
// text counts the leading unit past its day, month or hour, never a date.
enum class TDateClass { None, Date, Time, ElapsedHours, ElapsedMinutes, ElapsedSeconds };

// A built-in format id without a stored code: 14-22, 45-47 and the Chinese
// built-in ids 27-36 and 50-58 show dates or times.
TDateClass ClassifyBuiltInFormat(int formatId);
// A format code: a date when y, m or d (a time when only h, m, s) stands
// outside quotes, brackets and escapes in its first section; a duration when
// that section has an elapsed-time bracket, whatever else it holds.
TDateClass ClassifyFormatCode(const QString& code);

// The cell for a number shown in a format of the given class; a serial that is
// no date (negative, past 9999-12-31, not finite) stays a number. A date's
// serial is moved to the 1900 date system. A duration is a number whose text
// is the elapsed time: 10.63206 in hours is "255:10:10", in minutes
// "15310:10", in seconds "918610".
TSheetCell NumberCell(double value, TDateClass cls, bool date1904);

// The cell for an ISO 8601 value ("2024-01-15", "2024-01-15T10:10:10.5Z",
// "10:10:10"): a Date, or a Time for a time alone; an Error cell for anything
// else. A zone offset is left out: the clock time is taken as written.
TSheetCell IsoDateCell(std::string_view text);

// A serial split into whole days and the seconds of the last day, rounded to
// the second (a time that rounds up to midnight moves to the next day).
void SplitSerial(double serial, qint64* days, int* seconds);
// The day a whole serial of the 1900 date system names (1 = 1900-01-01, 0 =
// 1899-12-31, on back before that); invalid for 60, the 29 February 1900 the
// system counts though it never was.
QDate SerialDay(qint64 days);

// Shortest decimal text, fixed notation: 0.1 + 0.2 -> "0.30000000000000004", 1e20 -> "100000000000000000000".
QString ShortestNumberText(double value);
