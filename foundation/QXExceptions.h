#pragma once
// The exception classes of the program. A refusal shows its box and then throws
// EAbort, which the application's handler swallows without a message.
#include <QSqlError>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message = {}) : m_message(std::move(message)) {}
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    QString Message() const { return m_message; }
    const char* what() const noexcept override;

protected:
    QString m_message;

private:
    mutable QByteArray m_what;
};

// The silent abort: ends an operation without a second message.
class EAbort : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EAbort"); }
};

// A plain database failure that carries no engine error (for example a missing field).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
};

// A failure reported by the database engine, with the driver's error.
class EDBEngineError : public EDatabaseError {
public:
    explicit EDBEngineError(const QSqlError& error, QString statement = {});
    QString ClassName() const override { return QStringLiteral("EDBEngineError"); }
    const QSqlError& Error() const { return m_error; }
    const QString& Statement() const { return m_statement; }

private:
    QSqlError m_error;
    QString m_statement;
};

// A value that does not convert (a date or number typed wrongly, a bad format pattern).
class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

class ERangeError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ERangeError"); }
};

// Shows nothing and ends the current operation.
[[noreturn]] void Abort();

// An operation the object does not allow in its state (a second manager on one form).
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInvalidOperation"); }
};

// Raises EDBEngineError when the program text holds more than one statement:
// a driver could run the rest as a statement of its own.
void RequireSingleStatement(const QString& sql);
