/*
 * Sorts an exception by class, words its message boxes and shows them. Every box goes through
 * box(), which appends to a list while a TCollect is alive and otherwise shows it.
 * ShowExceptionMessage first collects the complete answer, then shows it. The describing routines
 * share FriendlyMessageShown: it is set when a friendly text is enough, and ShowExceptionText
 * reads it to leave out the technical box and then clears it.
 */
#include "ExceptionUnit.h"
#include "QXFileUnit.h"
#include <typeinfo>
#if defined(__GNUG__)
#include <cxxabi.h>
#include <cstdlib>
#endif

bool FriendlyMessageShown = false;

// The arguments of QSqlError are driver text, database text, type and code. The code is neither
// five characters long nor a number, so it cannot be mistaken for a code of either back end.
ERecordChanged::ERecordChanged(QString statement)
    : EDBEngineError(QSqlError(QStringLiteral("Record changed by another user"),
                               QStringLiteral("The record was changed or deleted by another user"),
                               QSqlError::StatementError, ERecordChanged::RecordChangedCode),
                     std::move(statement))
{
}

namespace {

// While the boxes are only collected, they land here instead of on the screen.
QList<TExceptionMessage>* collector = nullptr;

// Redirects box() into its own list for as long as it lives. The previous target is restored on
// destruction, also when an exception leaves the scope, so collections can be nested. The object
// must not be copied or moved, since collector points into it.
class TCollect {
public:
    TCollect() : m_previous(collector) { collector = &Messages; }
    ~TCollect() { collector = m_previous; }
    QList<TExceptionMessage> Messages;

private:
    QList<TExceptionMessage>* m_previous;
};

void box(TMessageKind kind, const QString& text)
{
    if (collector) {
        collector->append({kind, text});
        return;
    }
    if (kind == TMessageKind::Error)
        ShowError(text);
    else
        ShowWarning(text);
}

QString messageOf(const std::exception& error)
{
    if (auto* own = dynamic_cast<const Exception*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

bool holdsError(const QSqlError& e)
{
    // One sign of an error is enough, because a driver may fill in only the type, the code or the
    // text.
    return e.type() != QSqlError::NoError || !e.nativeErrorCode().isEmpty() || !e.text().isEmpty();
}

QString engineMessage(const QSqlError& e)
{
    const QString text = e.databaseText().trimmed();
    // The database's own text is preferred; text() is the fallback that brings in the driver's
    // text.
    return text.isEmpty() ? e.text().trimmed() : text;
}

void dispatch(const std::exception& error)
{
    // DescribeConvertError leaves the flag set, as no technical box follows it. Without this reset
    // the error box of the next exception would be swallowed.
    FriendlyMessageShown = false;
    // The first matching class wins, so a derived class has to be tested before its base.
    if (auto* engine = dynamic_cast<const EDBEngineError*>(&error))
        DescribeDbEngineError(*engine);
    else if (dynamic_cast<const EDatabaseError*>(&error))
        DescribePlainError(error);
    else if (auto* convert = dynamic_cast<const EConvertError*>(&error))
        DescribeConvertError(*convert);
    else if (dynamic_cast<const ERangeError*>(&error))
        DescribePlainError(error);
    else if (dynamic_cast<const EAbort*>(&error))
        ; // the refusal has already shown its own box
    else
        DescribePlainError(error);
}

} // namespace

QString ExceptionClassName(const std::exception& error)
{
    if (auto* own = dynamic_cast<const Exception*>(&error))
        return own->ClassName();
    const char* raw = typeid(error).name();
#if defined(__GNUG__)
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free, which
    // accepts the null of a failed call. As an example, "St13runtime_error" becomes
    // "std::runtime_error".
    char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    if (status == 0 && readable) {
        QString name = QString::fromUtf8(readable);
        std::free(readable);
        return name;
    }
    std::free(readable);
#endif
    return QString::fromUtf8(raw);
}

TDbErrorKind DbErrorKindOf(const EDBEngineError& error)
{
    // The code is checked, not the class: the error stays recognisable when
    // a caller copies it into a plain EDBEngineError.
    if (dynamic_cast<const ERecordChanged*>(&error) || error.Error().nativeErrorCode() == ERecordChanged::RecordChangedCode)
        return TDbErrorKind::RowNotFound;
    const QSqlError& e = error.Error();
    // The error's own code picks the dialect, since the exception does not say which connection
    // raised it.
    const TDialect dialect = TDialect::ForError(e);
    TDbErrorKind kind = dialect.Classify(e);
    // The fixed message speaks of a deletion. A broken reference the other way
    // round (a row pointing at a missing one) gets the general message: an
    // insert can only break it that way, and PostgreSQL names the direction.
    if (kind == TDbErrorKind::ForeignKeyViolation
        && (error.Statement().trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive)
            || (dialect.IsPostgres() && e.databaseText().contains(QLatin1String("insert or update on table")))))
        kind = TDbErrorKind::MissingReference;
    // A failed INSERT with code 23503 thus leaves as MissingReference, and the warning about
    // deletion is not shown for it.
    return kind;
}

QString FixedDbErrorMessage(TDbErrorKind kind)
{
    // Kinds without a case, such as Syntax, NotNullViolation and MissingReference, give an empty
    // text, which TranslateDbEngineError takes as the sign to use its general message.
    switch (kind) {
    case TDbErrorKind::ForeignKeyViolation:
        return QStringLiteral("其它的数据库表中存在对该纪录的引用,纪录不能删除");
    case TDbErrorKind::Connection:
        return QStringLiteral("数据库打开过程发生错误");
    case TDbErrorKind::UniqueViolation:
        return QStringLiteral("数据库主键重复");
    case TDbErrorKind::RowNotFound:
        return QStringLiteral("数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据");
    case TDbErrorKind::ValueTooLong:
        return QStringLiteral("数据太大,不能保存数据");
    case TDbErrorKind::InUse:
        return QStringLiteral("有未关闭的数据表");
    default:
        return {};
    }
}

void DescribeDbEngineError(const EDBEngineError& error)
{
    QString code = QStringLiteral("ErrorCode:");
    QString detail;
    const QSqlError& e = error.Error();
    if (holdsError(e)) {
        detail = engineMessage(e) + QLatin1Char('\r');
        const QString native = e.nativeErrorCode().isEmpty() ? QStringLiteral("0") : e.nativeErrorCode();
        // For an ERecordChanged this gives "ErrorCode: (QXRECCHG,2)", 2 being the value of
        // StatementError.
        code += QStringLiteral(" (%1,%2)").arg(native).arg(int(e.type()));
        // Must run before ShowExceptionText, which depends on the flag set here. An error that
        // holds nothing skips it and gets the technical box alone.
        TranslateDbEngineError(error, 0);
    }
    ShowExceptionText(error.ClassName() + QLatin1Char(':') + code + QLatin1Char('\t') + detail);
}

void TranslateDbEngineError(const EDBEngineError& error, int index)
{
    // A driver error carries one entry; other indexes have nothing to translate.
    FriendlyMessageShown = true;
    const QString fixed = index == 0 ? FixedDbErrorMessage(DbErrorKindOf(error)) : QString();
    if (!fixed.isEmpty()) {
        box(TMessageKind::Warning, fixed);
        return;
    }
    // The general warning does not say what went wrong, so the flag is cleared again and the
    // technical box follows: two boxes in all.
    box(TMessageKind::Warning, QStringLiteral("数据库操作错误"));
    FriendlyMessageShown = false;
}

void DescribeConvertError(const EConvertError& error)
{
    const QString message = error.Message();
    QString text;
    if (message.contains(QLatin1String("is not a valid date")))
        text = QStringLiteral("请按格式YYYY%1MM%2DD 输入日期").arg(DateSeparator, DateSeparator);
    else if (message.contains(QLatin1String("Format '%d' invalid or incompatible with argument")))
        text = QStringLiteral("指定的格式与参数类型不匹配!");
    else
        text = message;
    // The warning replaces the technical box altogether, since ShowExceptionText is not called for
    // these errors.
    box(TMessageKind::Warning, text);
    FriendlyMessageShown = true;
}

void DescribePlainError(const std::exception& error)
{
    ShowExceptionText(ExceptionClassName(error) + QLatin1Char(':') + messageOf(error));
}

void ShowExceptionText(const QString& text)
{
    if (!FriendlyMessageShown)
        box(TMessageKind::Error, text);
    // Cleared on both paths, so a friendly message suppresses one technical box at most.
    FriendlyMessageShown = false;
}

QList<TExceptionMessage> ExceptionMessages(const std::exception& error)
{
    // Must be alive before dispatch runs, or the boxes would appear on the screen. The list is
    // copied out before the destructor restores the previous target.
    TCollect collect;
    dispatch(error);
    return collect.Messages;
}

QList<TExceptionMessage> UnknownExceptionMessages()
{
    return {{TMessageKind::Error, QStringLiteral("Exception:Unknown exception")}};
}

namespace {
void showAll(const QList<TExceptionMessage>& messages)
{
    for (const auto& m : messages)
        box(m.Kind, m.Text);
}
}

void ShowExceptionMessage(QObject*, const std::exception& error)
{
    try {
        // The answer is complete before the first box appears, so a failure while describing the
        // error shows nothing rather than half of it.
        showAll(ExceptionMessages(error));
    } catch (...) {
        // the handler never raises
    }
}

void ShowUnknownException()
{
    try {
        showAll(UnknownExceptionMessages());
    } catch (...) {
        // the handler never raises
    }
}
