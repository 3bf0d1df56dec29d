#pragma once
// A small archive type tree, four levels deep, for the tree and picker tests.
//
//   002 科技档案 (order 1)
//     002001 temp                (the only child, a real type)
//       002001001 图纸
//   001 文书档案 (order 2)
//     001001 永久
//       001001001 2020年
//         001001001001 第一季度
//     001002 长期
//   003 会计档案 (order 3)
#include "QXFileUnit.h"
#include "QXFun.h"
#include "TestDatabase.h"
#include <QStringList>
#include <QTest>

namespace QxTest {

// The program's own schema; the tree reads QX_ARCHIVE_TYPE_TABLE and SYS_USER_REGION_RIGHT_TABLE.
inline bool CreateArchiveTypeTables()
{
    QString error;
    const bool ok = CreateSchema(&error);
    if (!ok)
        qWarning("schema: %s", qPrintable(error));
    return ok;
}

inline bool AddArchiveType(const QString& id, const QString& name, const QString& prior, int order)
{
    return ExecSqlOnDatabase(QXDatabaseName,
                             "INSERT INTO QX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                             "VALUES (?, ?, ?, ?)",
                             {id, name, prior, order});
}

inline bool GrantArchiveType(const QString& userId, const QString& typeId)
{
    return ExecSqlOnDatabase(QXDatabaseName,
                             "INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES (?, ?)",
                             {userId, typeId});
}

inline bool FillArchiveTypeTree()
{
    return CreateArchiveTypeTables()
        && AddArchiveType("002", "科技档案", "G001", 1)
        && AddArchiveType("002001", "temp", "002", 1)
        && AddArchiveType("002001001", "图纸", "002001", 1)
        && AddArchiveType("001", "文书档案", "G001", 2)
        && AddArchiveType("001001", "永久", "001", 1)
        && AddArchiveType("001001001", "2020年", "001001", 1)
        && AddArchiveType("001001001001", "第一季度", "001001001", 1)
        && AddArchiveType("001002", "长期", "001", 2)
        && AddArchiveType("003", "会计档案", "G001", 3);
}

} // namespace QxTest
