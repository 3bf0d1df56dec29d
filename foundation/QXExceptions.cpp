/*
 * Supplies the out-of-line parts of the exception classes and two helpers that throw them.
 */
#include "QXExceptions.h"
#include "SqlFragmentUnit.h"

const char* Exception::what() const noexcept
{
    // The bytes are kept in a member because the returned pointer must outlive this call; the next
    // what() on the same object replaces them.
    m_what = m_message.toUtf8();
    return m_what.constData();
}

EDBEngineError::EDBEngineError(const QSqlError& error, QString statement)
    : EDatabaseError(error.text()), m_error(error), m_statement(std::move(statement))
{
}

void RequireSingleStatement(const QString& sql)
{
    if (!IsSingleStatement(sql))
        throw EDBEngineError(QSqlError(QStringLiteral("The statement text holds more than one statement"), QString(),
                                       QSqlError::StatementError),
                             sql);
}

void Abort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}
