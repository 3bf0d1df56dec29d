#include "ArchiveTypeStoreUnit.h"

const QVector<TTypeTemplate>& TypeTemplates()
{
    static const QVector<TTypeTemplate> templates{
        {QString(), QStringLiteral("档案资料"), QStringLiteral("M"), QStringLiteral("200700000007"),
         QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE")},
        {QStringLiteral("Q"), QStringLiteral("档案明细资料查询报表"), QStringLiteral("M"), QStringLiteral("200700000008"),
         QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE")},
        {QStringLiteral("D"), QStringLiteral("档案明细资料报表"), QStringLiteral("MD"), QStringLiteral("200700000009"),
         QStringLiteral("SYS_PRINT_ARCHIVE_DETAIL_TABLE")},
        {QStringLiteral("L"), QStringLiteral("档案借阅资料"), QStringLiteral("M"), QStringLiteral("200700000011"),
         QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE")},
        {QStringLiteral("N"), QStringLiteral("档案借阅单"), QStringLiteral("MD"), QStringLiteral("200700000010"),
         QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE")},
    };
    return templates;
}
