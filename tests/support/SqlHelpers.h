#pragma once
// The statements tests set up and look at their rows with, on the program's
// connection, so that no test file needs its own copies.
#include "QXFileUnit.h"
#include "QXFun.h"
#include <QString>
#include <QVariantList>

namespace QxTest {

// False when the statement failed (wrap it in QVERIFY).
inline bool Exec(const QString& sql, const QVariantList& values = {})
{
    return ExecSqlOnDatabase(QXDatabaseName, sql, values);
}

inline int Count(const QString& sql, const QVariantList& values = {})
{
    return int(QueryNumberValue(QXDatabaseName, sql, values));
}

inline QString Text(const QString& sql, const QVariantList& values = {})
{
    return QueryTextValue(QXDatabaseName, sql, values);
}

} // namespace QxTest
