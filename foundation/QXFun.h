#pragma once
// The general function module: how the program speaks to the user and how it
// runs SQL without a form-owned query. Every routine that takes values binds
// them as parameters ("?" placeholders); statement texts hold only fixed text
// and identifiers the program supplies itself.
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFunRecords.h"
#include "QXTypes.h"
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QWidget;

// ---- Message boxes -------------------------------------------------------

enum class TMessageKind { Warning, Error, Question };

// Every box goes through one sink; tests replace it with a recorder.
class TMessageSink {
public:
    virtual ~TMessageSink() = default;
    // Shows the box; the result matters for questions only (true = Yes).
    virtual bool Show(TMessageKind kind, QWidget* owner, const QString& caption, const QString& text) = 0;
};

// Installs a sink and returns the previous one; nullptr restores the real boxes.
TMessageSink* SetMessageSink(TMessageSink* sink);

// What a program with windows puts around every box: the real boxes, and the
// window handling around whichever sink is in force (the box's owner, the
// activation given back afterwards). The framework installs it; without one a
// box goes to the sink alone, and with no sink installed to the error output,
// a question answered No.
class TMessagePresenter {
public:
    virtual ~TMessagePresenter() = default;
    // The real boxes: the sink in force when no other is installed.
    virtual TMessageSink& Boxes() = 0;
    // Shows the box through the sink. ownerIsActive: the caller named no owner,
    // the box belongs to the active window.
    virtual bool Present(TMessageSink& sink, TMessageKind kind, QWidget* owner, bool ownerIsActive,
                         const QString& caption, const QString& text) = 0;
};
void SetMessagePresenter(TMessagePresenter* presenter);

inline const QString WarningCaption = QStringLiteral("提示信息");
inline const QString ErrorCaption = QStringLiteral("错误信息");

void ShowWarning(const QString& text);
void ShowError(const QString& text);
bool AskYesNo(const QString& text);
void ShowWarningFor(QWidget* owner, const QString& text);
void ShowErrorFor(QWidget* owner, const QString& text);
bool AskYesNoFor(QWidget* owner, const QString& text);
// A warning whose box carries a caption of its own.
void ShowWarningCaptionFor(QWidget* owner, const QString& caption, const QString& text);

// ---- The wait for the database -------------------------------------------

// Shows that the program waits (the framework's wait cursor); none by default.
using TWaitIndicator = void (*)(bool waiting);
void SetWaitIndicator(TWaitIndicator indicator);

// The wait shown for its lifetime.
class TDatabaseWait {
public:
    TDatabaseWait();
    ~TDatabaseWait();
    TDatabaseWait(const TDatabaseWait&) = delete;
    TDatabaseWait& operator=(const TDatabaseWait&) = delete;

private:
    TWaitIndicator m_indicator;
};

// ---- Text of values ------------------------------------------------------

// The one conversion of a field value to its text: numbers in their shortest
// decimal form, dates "YYYY-MM-DD", time stamps "YYYY-MM-DD hh:mm:ss", null "".
QString VariantToText(const QVariant& value);
// A double in its shortest round-trip decimal form, never with an exponent.
QString ShortestDecimal(double value);
// A decimal text ("2345.5000", "-0.10") reduced to its shortest form ("2345.5", "-0.1").
QString TrimDecimalText(const QString& text);

// The old run time's Format with "%s", "%d", "%f", "%.Nf", "%%" and width;
// a pattern that does not fit its arguments raises EConvertError. Widths and
// precisions above MaxFormatWidth count as MaxFormatWidth.
inline constexpr int MaxFormatWidth = 4096;
QString Format(const QString& pattern, const QVariantList& args);

// ---- SQL routines by database name ---------------------------------------

// How the numbers of NUMERIC columns come back: as doubles, or exactly, as their text.
enum class TNumberReading { Double, Exact };

// The one way the program runs a statement: on the named connection, with the
// values bound, read forward only. A failure raises EDBEngineError carrying
// the database's own message, which the program's handler shows translated;
// a statement that failed inside a transaction scope is kept until the
// outermost scope has ended (PostgreSQL cannot free it before). The routines
// below and the stores are built on it.
QSqlQuery ExecStatement(const QString& connection, const QString& sql, const QVariantList& values = {},
                        TNumberReading numbers = TNumberReading::Double);
// Lets go of the connection's statements kept above; the transaction scope
// calls it when the outermost scope has ended.
void ReleaseFailedStatements(const QString& connection);

// ExecStatement's success flag, for the writes whose failure is let go: false on
// any failure, silently. The ...Fmt forms paste
// their arguments into the pattern: numbers, and texts only when they are plain
// names (NAME or TABLE.NAME); any other text is refused as a database error.
bool ExecSqlOnDatabase(const QString& databaseName, const QString& sql, const QVariantList& values = {});
bool ExecSqlFmtOnDatabase(const QString& databaseName, const QString& pattern, const QVariantList& args,
                          const QVariantList& values = {});

// Opens a result set, positioned before its first row. A failure raises EDBEngineError.
QSqlQuery OpenSqlOnDatabase(const QString& databaseName, const QString& sql, const QVariantList& values = {});

// The first field of the first row as text; "" for null or no rows. Failures raise.
QString QueryTextValue(const QString& databaseName, const QString& sql, const QVariantList& values = {});
QString QueryTextValueFmt(const QString& databaseName, const QString& pattern, const QVariantList& args,
                          const QVariantList& values = {});

// The first field of the first row through MoneyTextToFloat; 0 for null or no rows.
double QueryNumberValue(const QString& databaseName, const QString& sql, const QVariantList& values = {});

// Null for no rows; one field: its value in the first row; several: a QVariantList
// of the first row's values in field order.
QVariant QueryValues(const QString& databaseName, const QString& sql, const QVariantList& values = {});
QVariant QueryValuesFmt(const QString& databaseName, const QString& pattern, const QVariantList& args,
                        const QVariantList& values = {});

// ---- Money, rounding and GBK widths -------------------------------------

// Money text to number: leading and trailing blanks and every thousands comma
// removed, then a plain decimal number ("-12.5", "3e2"); anything else, a
// currency sign included, gives 0.
double MoneyTextToFloat(const QString& text);

// The value rounded to n decimals (n outside 1..9 counts as 0) under one of the
// rules "五舍六入", "三舍四入", "二舍三入", "一舍二入"; any other rule text is
// ordinary rounding, halves away from zero. Works on the value's decimal digits,
// so 1.005 rounds to "1.01"; a negative value rounds as its magnitude.
QString FormatRounded(int decimals, const QString& rule, double value);

// An amount in Chinese capital numerals, "贰仟叁佰肆拾伍元陆角柒分"; "" for zero
// and for amounts of more than twelve integer digits (after a warning).
QString MoneyToCapitalText(const QString& amountText);

// Texts counted the way the database columns count them: an ASCII character
// takes one byte, any other character two.
int GbkByteLength(QStringView text);
// The same for a text in UTF-8.
int GbkByteLengthOfUtf8(QByteArrayView utf8);
// The longest head of the text within maxBytes; a character that would not fit
// whole is left out.
QString GbkLeft(const QString& text, int maxBytes);
// The characters from byte offset byteStart (0-based) within byteCount bytes
// (all the rest when byteCount < 0); a character cut by either end is left out.
QString GbkMid(const QString& text, int byteStart, int byteCount = -1);
// The byte offset (0-based) of the first occurrence of part in text, -1 if none.
int GbkIndexOf(const QString& text, const QString& part);
