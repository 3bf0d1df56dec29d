/*
 * Keeps report templates as pairs of rows: the title in SYS_PRINT_NAME_TABLE and the stream in one
 * of five content tables, tied together by PRINT_ID. A table name cannot be bound as an SQL
 * parameter, so each function that puts one into a statement first checks it with IsTemplateTable.
 * Storing and deleting change both rows in one transaction and report a database error through
 * their result, while the reading functions and NewCatalogueTemplateId let it through to the
 * caller.
 */
#include "PrintCatalogueUnit.h"
#include "QXExceptions.h"
#include "DialectUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "TransactionScopeUnit.h"
#include <QSqlQuery>
#include <QVariant>

namespace {
// Seconds tried after the first when an id is taken.
constexpr int IdAttempts = 120;

// A new list window with templates of its own needs its content table added here.
const QStringList& templateTables()
{
    static const QStringList tables{
        QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE"), QStringLiteral("SYS_PRINT_ARCHIVE_DETAIL_TABLE"),
        QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE"), QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE"),
        QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE")};
    return tables;
}
} // namespace

// The comparison is exact, so a listed name written in lower case is refused.
bool IsTemplateTable(const QString& table) { return templateTables().contains(table); }

// Counts both template types of the index together: with nine there is room for one more, with ten
// there is none. The answer holds only for the moment unless the caller has locked the table, as
// StoreNewCatalogueTemplate does.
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
    // The positions 0 to 3 follow the select list, which has the same order as the members of
    // TCatalogueEntry.
    while (q.next())
        out << TCatalogueEntry{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString()};
    return out;
}

TTemplateLoad LoadCatalogueTemplate(const QString& connection, const QString& table, const TCatalogueEntry& entry)
{
    // The type is tested before the database is asked, so a wrong type gives its own message even
    // when the content row is missing too.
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
    // Ok() only tells that a row was found; a row without content gives an empty Stream and no
    // message.
    return {q.value(0).toByteArray(), {}};
}

// The content row is found by id, the catalogue row by index and title, so the entry must carry
// the title as stored. A DELETE that matches nothing is no error in SQL, so true means that
// nothing failed, not that two rows were removed.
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

QString NewCatalogueTemplateId(const QString& connection, const QString& table)
{
    if (!IsTemplateTable(table))
        throw EDatabaseError(QStringLiteral("not a template table: ") + table);
    // The server clock is read once, so workstations with differing clocks still count from the
    // same time, and the loop moves on from a fixed start.
    const QDateTime now = TDialect::ForConnection(connection).ServerNow(connection);
    // An id counts as taken if either table has it, which also covers a content row left without a
    // title, or a title whose content lies in another of the five tables.
    const auto taken = [&](const QString& id) {
        return QueryNumberValue(connection, QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = ?"),
                                {id})
                   > 0
               || QueryNumberValue(connection,
                                   QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE PRINT_ID = ?"),
                                   {id})
                   > 0;
    };
    for (int attempt = 0; attempt < IdAttempts; ++attempt) {
        // Adding seconds carries over properly: after an id ending in 235959 comes one of the next
        // day ending in 000000. The loop tries offsets 0 to 119.
        const QString id = QStringLiteral("BX") + WorkstationNumber.left(2)
                           + now.addSecs(attempt).toString(QStringLiteral("yyMMddHHmmss"));
        if (!taken(id))
            return id;
    }
    // StoreNewCatalogueTemplate catches this and returns its general failure message.
    throw EDatabaseError(QStringLiteral("no free template id"));
}

TCatalogueSave StoreNewCatalogueTemplate(const QString& connection, const QString& table, const QString& index,
                                         const QString& type, const QString& name, const QByteArray& stream)
{
    const QString failed = QStringLiteral("报表模板保存过程发生错误");
    if (!IsTemplateTable(table))
        return {{}, failed};
    try {
        TTransactionScope scope(connection);
        // The count and the insert under one lock: two workstations adding the
        // last template an index has room for get one refusal between them.
        scope.LockTable(QStringLiteral("SYS_PRINT_NAME_TABLE"));
        // The early returns below leave the scope without Commit, so nothing is stored.
        if (!CatalogueHasRoom(connection, index))
            return {{}, QStringLiteral("不能超过10个报表")};
        // DeleteCatalogueTemplate finds the catalogue row by index and title, so a title must
        // occur once per index. The name is compared as given, without trimming.
        if (QueryNumberValue(connection,
                             QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ? AND "
                                            "PRINT_NAME = ?"),
                             {index, name})
            > 0)
            return {{}, QStringLiteral("报表模板标题重复")};
        // Chosen while the catalogue is still locked, so that another save through this function
        // cannot take the same id before the inserts.
        const QString id = NewCatalogueTemplateId(connection, table);
        OpenSqlOnDatabase(connection,
                          QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_ID) "
                                         "VALUES (?, ?, ?, ?)"),
                          {index, name, type, id});
        OpenSqlOnDatabase(connection,
                          QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (?, ?)"),
                          {id, stream});
        scope.Commit();
        return {id, {}};
    } catch (const EDatabaseError&) {
        return {{}, failed};
    }
}
