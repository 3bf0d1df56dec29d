#pragma once
// The tag language of report templates as plain functions: the translation of the
// designer's tags ({caption}, [caption], <name>) into run-time tags, the parts of a
// field tag, ASCII upper-casing of names, the number formats of cells and the column
// expressions of the sum functions. No database or widget code.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Function and variable tags begin with the grave accent.
inline constexpr QChar TagMark = QChar(0x60);

// One field a designer's tag may name.
struct TReportPrintField {
    QString FieldName;   // the record set's field
    QString Caption;     // what the designer sees
    QString BandName;    // the name its record set is registered under ("M", "D")
    bool Master = false; // may stand between braces
    bool Detail = false; // may stand between square brackets
};
using TReportPrintFields = QList<TReportPrintField>;

// a-z become A-Z; every other character stays, so names match whatever script they are in.
QString AsciiUpper(const QString& text);

QString TranslateTags(const QString& text, const TReportPrintFields& printFields);

// For texts beginning with "@" or "#"; other texts have no parts.
QString DataSetNameOfTag(const QString& tag);
QString FieldNameOfTag(const QString& tag);

// The capital-amount format of cells.
inline const QString CapitalAmountFormat = QStringLiteral("大写金额");

// The number formats of cells: "0" a digit that always shows, "#" one shown when
// significant, "." the decimal point and the number of decimals, a "," anywhere
// thousands separators; characters before and after the digits are copied. Values
// are rounded half away from zero on their decimal digits. An empty format gives the
// shortest decimal form.
QString FormatReportNumber(const QString& format, double value);
// The shortest decimal form of a double, never with an exponent.
QString ReportDecimalText(double value);

// The column expression of a sum tag: column numbers joined by "+" and "-".
struct TSumExpression {
    bool Closed = false;    // the text has its ")"
    int BadOperands = 0;    // operands that are not numbers (each counts 0)
    int ZeroOperands = 0;   // operands equal to 0, one warning each
    double Value = 0;
};
// prefixLength characters (the grave and "SUM(" or "SUMPAGE(") are skipped; column n
// adds totals[n - 1]; columns outside the totals add nothing.
TSumExpression EvaluateSumExpression(const QString& text, int prefixLength, const double* totals, int totalCount);
