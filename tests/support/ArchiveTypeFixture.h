#pragma once
// Archive types for the tests of the type window, the trees, the pickers and
// the workspaces: the program's schema, type rows and rights, a small tree four
// levels deep, an attachment owner, the default templates enrolment stores, and
// a logged-on administrator with the workstation settings in a temporary folder.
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
#include "SettingsFixture.h"
#include "SilentAbort.h"
#include "SqlHelpers.h"
#include "TestDatabase.h"
#include <QStringList>
#include <QTest>

namespace QxTest {

// The settings store of the test, and the administrator A01 logged on.
class TAdminSettingsFixture : public TSettingsFixture {
public:
    TAdminSettingsFixture()
    {
        CurrentUserID = QStringLiteral("A01");
        CurrentUserName = QStringLiteral("管理员");
        IsSystemAdmin = true;
    }
};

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
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, "
                               "ORDER_ID) VALUES (?, ?, ?, ?)"),
                {id, name, prior, order});
}

// The type's parent as its id says: the id less its last three digits, "G001" at the top.
inline bool AddTypeById(const QString& id, const QString& name, int order)
{
    return AddArchiveType(id, name, id.size() <= 3 ? QStringLiteral("G001") : id.left(id.size() - 3), order);
}

inline bool GrantArchiveType(const QString& userId, const QString& typeId)
{
    return Exec(QStringLiteral("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES (?, ?)"),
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

// A volume and a document, both under the key: an owner for every attachment table set.
inline bool AddAttachmentOwner(const QString& key)
{
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                               "ARCHIVE_NAME, STATUS) VALUES (?, 'G00101', ?, '案卷', '未审核')"),
                {key, key})
        && Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                               "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME) VALUES (?, ?, '0001', '文件')"),
                {key, key});
}

// The default template bytes of one PRINT_ID: not text, so that a copy that
// passes through a text conversion shows.
inline QByteArray DefaultTemplateBytes(const QString& printId)
{
    QByteArray bytes("QXRP");
    bytes.append('\0');
    bytes.append(char(0xFF));
    bytes.append(char(0x80));
    bytes.append(printId.toLatin1());
    for (int i = 0; i < 300; ++i)
        bytes.append(char((i * 37 + printId.right(1).toInt()) & 0xFF));
    return bytes;
}

// The five default templates enrolment stores.
inline bool SeedDefaultTemplates()
{
    const struct {
        const char* id;
        const char* name;
        const char* type;
    } rows[] = {{"200700000007", "档案资料", "M"},
                {"200700000008", "档案明细资料查询报表", "M"},
                {"200700000009", "档案明细资料报表", "M"},
                {"200700000010", "档案借阅单", "MD"},
                {"200700000011", "档案借阅资料查询报表", "M"}};
    for (const auto& r : rows) {
        const QString id = QString::fromLatin1(r.id);
        if (!Exec(QStringLiteral("INSERT INTO SYS_PRINT_ARCHIVE_TABLE (PRINT_ID, PRINT_TABLE, PRINT_INDEX, PRINT_NAME, "
                                 "PRINT_TYPE) VALUES (?, ?, ?, ?, ?)"),
                  {id, DefaultTemplateBytes(id), id, QString::fromUtf8(r.name), QString::fromLatin1(r.type)}))
            return false;
    }
    return true;
}

} // namespace QxTest
