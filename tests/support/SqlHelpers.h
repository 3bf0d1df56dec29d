#pragma once
// The statements tests set up and look at their rows with, on the program's
// connection, so that no test file needs its own copies.
#include "QXFileUnit.h"
#include "QXFun.h"
#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace QxTest {

// False when the statement failed (wrap it in QVERIFY); the statement is logged then.
inline bool Exec(const QString& sql, const QVariantList& values = {})
{
    const bool ok = ExecSqlOnDatabase(QXDatabaseName, sql, values);
    if (!ok)
        qWarning("failed: %s", qPrintable(sql));
    return ok;
}

// A statement the driver cannot prepare (a trigger, a function).
inline bool ExecPlain(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName, false));
    const bool ok = q.exec(sql);
    if (!ok)
        qWarning("%s", qPrintable(q.lastError().text()));
    return ok;
}

inline int Count(const QString& sql, const QVariantList& values = {})
{
    return int(QueryNumberValue(QXDatabaseName, sql, values));
}

inline QString Text(const QString& sql, const QVariantList& values = {})
{
    return QueryTextValue(QXDatabaseName, sql, values);
}

inline QByteArray Blob(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, sql, values);
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

} // namespace QxTest
