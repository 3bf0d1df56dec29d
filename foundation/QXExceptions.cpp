#include "QXExceptions.h"

const char* Exception::what() const noexcept
{
    m_what = m_message.toUtf8();
    return m_what.constData();
}

EDBEngineError::EDBEngineError(const QSqlError& error, QString statement)
    : EDatabaseError(error.text()), m_error(error), m_statement(std::move(statement))
{
}

void Abort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}
