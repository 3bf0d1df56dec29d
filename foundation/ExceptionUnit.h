#pragma once
// The application's one exception handler. Every exception that no window
// handles ends here: database errors with a known meaning become fixed
// messages, a date that does not convert gets the format hint, the silent
// abort shows nothing, anything else shows its class and message in the
// error box. There is no log file.
#include "DialectUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include <QObject>
#include <QList>
#include <exception>

// An update or delete keyed by the record's starting values that matched no
// row: another workstation changed or deleted the record meanwhile. The query
// component throws it after such a write (it counts as a database engine
// error, so a caller that catches EDBEngineError to cancel its changes catches
// this too); the handler shows
// "数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据".
class ERecordChanged : public EDBEngineError {
public:
    // The native error code the error carries, so that it is recognised even
    // when copied into a plain EDBEngineError.
    static inline const QString RecordChangedCode = QStringLiteral("QXRECCHG");
    explicit ERecordChanged(QString statement = {});
    QString ClassName() const override { return QStringLiteral("ERecordChanged"); }
};

// True once a fixed message was shown for the exception being handled; the
// error box with the technical text is then skipped.
extern bool FriendlyMessageShown;

// One box of the handler's answer.
struct TExceptionMessage {
    TMessageKind Kind; // Warning: the warning box; Error: the error box "错误信息"
    QString Text;
    bool operator==(const TExceptionMessage& o) const { return Kind == o.Kind && Text == o.Text; }
};

// The boxes the handler shows for an exception, in order, without showing
// them. The silent abort answers none.
QList<TExceptionMessage> ExceptionMessages(const std::exception& error);
// The same for an exception that is not a std::exception.
QList<TExceptionMessage> UnknownExceptionMessages();

// The recognised meaning of a database engine error, whichever back end raised it.
TDbErrorKind DbErrorKindOf(const EDBEngineError& error);
// The fixed message of a recognised database error; empty when there is none.
QString FixedDbErrorMessage(TDbErrorKind kind);

// The handler: shows the boxes of ExceptionMessages. Never raises.
void ShowExceptionMessage(QObject* sender, const std::exception& error);

// Its steps, as separate routines (each shows its boxes).
void DescribeDbEngineError(const EDBEngineError& error);
void TranslateDbEngineError(const EDBEngineError& error, int index);
// A date routine that refuses a text raises EConvertError with a message that
// contains "is not a valid date" ("'2021-02-30' is not a valid date"); the
// handler then shows the format hint with DateSeparator in both places.
void DescribeConvertError(const EConvertError& error);
void DescribePlainError(const std::exception& error);
void ShowExceptionText(const QString& text);

// The class name shown for an exception: the program's own name for its
// exception classes, the type name of any other.
QString ExceptionClassName(const std::exception& error);

// Shows the messages of an exception that is no std::exception.
void ShowUnknownException();
