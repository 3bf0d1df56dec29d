#include "PrintCatalogueUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "TransactionScopeUnit.h"
#include <QSqlQuery>
#include <QVariant>

namespace {
const QStringList& templateTables()
{
    static const QStringList tables{
        QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE"), QStringLiteral("SYS_PRINT_ARCHIVE_DETAIL_TABLE"),
        QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE"), QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE"),
        QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE")};
    return tables;
}
} // namespace

bool IsTemplateTable(const QString& table) { return templateTables().contains(table); }

bool CatalogueHasRoom(const QString& connection, const QString& index)
{
    return QueryNumberValue(connection, QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ?"),
                            {index})
           < CatalogueLimit;
}

QList<TCatalogueEntry> CatalogueEntries(const QString& connection, const QString& index)
{
    QSqlQuery q = OpenSqlOnDatabase(connection,
                                    QStringLiteral("SELECT PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_ID FROM "
                                                   "SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ? ORDER BY PRINT_TYPE, "
                                                   "PRINT_NAME"),
                                    {index});
    QList<TCatalogueEntry> out;
    while (q.next())
        out << TCatalogueEntry{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString()};
    return out;
}

TTemplateLoad LoadCatalogueTemplate(const QString& connection, const QString& table, const TCatalogueEntry& entry)
{
    if (entry.Type != QLatin1String("M") && entry.Type != QLatin1String("MD"))
        return {{}, QStringLiteral("没有打印字段列表")};
    const QString missing = QStringLiteral("数据库里没有找到报表模版文件");
    if (!IsTemplateTable(table))
        return {{}, missing};
    // The table name comes from the fixed list above.
    QSqlQuery q = OpenSqlOnDatabase(
        connection, QStringLiteral("SELECT PRINT_TABLE FROM ") + table + QStringLiteral(" WHERE PRINT_ID = ?"),
        {entry.Id});
    if (!q.next())
        return {{}, missing};
    return {q.value(0).toByteArray(), {}};
}

bool DeleteCatalogueTemplate(const QString& connection, const QString& table, const TCatalogueEntry& entry)
{
    if (!IsTemplateTable(table))
        return false;
    try {
        TTransactionScope scope(connection);
        OpenSqlOnDatabase(connection, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE PRINT_ID = ?"),
                          {entry.Id});
        OpenSqlOnDatabase(connection,
                          QStringLiteral("DELETE FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ? AND PRINT_NAME = ?"),
                          {entry.Index, entry.Name});
        scope.Commit();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}
