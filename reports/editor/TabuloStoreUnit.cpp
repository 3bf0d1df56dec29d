/*
 * Reads and writes report templates as two kinds of rows, the stream in a content table and the
 * title in SYS_PRINT_NAME_TABLE, tied by PRINT_ID. The two read functions let database errors
 * through, while the two writers catch EDatabaseError and turn it into false or a message. Each
 * writer opens its own transaction, passes the stream to writeContent and commits last, so an
 * error or a refusal leaves before the commit.
 */
#include "TabuloStoreUnit.h"
#include "PrintCatalogueUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "TransactionScopeUnit.h"
#include <QSqlQuery>
#include <QVariant>

namespace {
// The width of PRINT_NAME in GBK bytes.
constexpr int TitleBytes = 80;

// The table is checked against the five content tables before it is pasted.
QString contentSql(const QString& head, const QString& table, const QString& tail)
{
    // A table name cannot be bound as a parameter, hence the joining. The error is an
    // EDatabaseError so that the writers' catch blocks treat it like a failed statement.
    if (!IsTemplateTable(table))
        throw EDatabaseError(QStringLiteral("not a template table: ") + table);
    return head + table + tail;
}

bool contentRowExists(const QString& connection, const QString& table, const QString& id)
{
    return QueryNumberValue(connection, contentSql(QStringLiteral("SELECT COUNT(*) FROM "), table,
                                                   QStringLiteral(" WHERE PRINT_ID = ?")),
                            {id})
           > 0;
}

// Opens no transaction of its own: the count and the write that depends on it rely on the
// caller's. The bound values follow the question marks, so the stream comes first for UPDATE and
// the id first for INSERT.
void writeContent(const QString& connection, const QString& table, const QString& id, const QByteArray& stream)
{
    if (contentRowExists(connection, table, id))
        OpenSqlOnDatabase(connection,
                          contentSql(QStringLiteral("UPDATE "), table, QStringLiteral(" SET PRINT_TABLE = ? WHERE PRINT_ID = ?")),
                          {stream, id});
    else
        OpenSqlOnDatabase(connection,
                          contentSql(QStringLiteral("INSERT INTO "), table,
                                     QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (?, ?)")),
                          {id, stream});
}
} // namespace

std::optional<QByteArray> ReadTemplateContent(const QString& connection, const QString& table, const QString& id)
{
    if (!IsTemplateTable(table))
        return std::nullopt;
    QSqlQuery q = OpenSqlOnDatabase(
        connection, contentSql(QStringLiteral("SELECT PRINT_TABLE FROM "), table, QStringLiteral(" WHERE PRINT_ID = ?")),
        {id});
    if (!q.next())
        return std::nullopt;
    // A row whose PRINT_TABLE is NULL gives an empty array, which differs from the nullopt of a
    // missing row.
    return q.value(0).toByteArray();
}

QString ReadTemplateTitle(const QString& connection, const QString& id)
{
    QSqlQuery q = OpenSqlOnDatabase(
        connection, QStringLiteral("SELECT PRINT_NAME FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = ?"), {id});
    return q.next() ? q.value(0).toString() : QString();
}

bool WriteTemplateContent(const QString& connection, const QString& table, const QString& id,
                          const QByteArray& stream)
{
    if (id.isEmpty() || !IsTemplateTable(table))
        return false;
    try {
        TTransactionScope scope(connection);
        writeContent(connection, table, id, stream);
        scope.Commit();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

TCatalogueSaveResult SaveTemplateToCatalogue(const QString& connection, const TCatalogueSaveRequest& r)
{
    if (!IsTemplateTable(r.Table))
        return {{}, ContentSaveFailedText};
    QString id = r.Id;
    try {
        TTransactionScope scope(connection);
        // Title check, count and insert under the catalogue's one lock (the
        // catalogue's own store takes the same).
        scope.LockTable(QStringLiteral("SYS_PRINT_NAME_TABLE"));
        QString index = r.Index;
        if (!id.isEmpty()) {
            // The row saved before may have gone meanwhile; then a new one is made.
            const QString known = QueryTextValue(
                connection, QStringLiteral("SELECT PRINT_INDEX FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = ?"), {id});
            // A row that is found keeps its own index; r.Index counts only for a new one.
            if (known.isEmpty())
                id.clear();
            else
                index = known;
        }
        // The inner try decides the message: a database error in the title steps blames the title,
        // while one in the lock, the lookup above or writeContent blames the content.
        try {
            // The row being saved is left out, so keeping its own title counts 0 others.
            const double others = QueryNumberValue(
                connection,
                QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ? AND PRINT_NAME = ? "
                               "AND PRINT_ID <> ?"),
                {index, r.Title, id});
            // The limit counts GBK bytes: 40 Chinese characters make 80 and pass, 41 make 82 and
            // are refused.
            if (r.Title.trimmed().isEmpty() || GbkByteLength(r.Title) > TitleBytes || others > 0)
                return {{}, TitleSaveFailedText};
            if (id.isEmpty()) {
                // Only a new row needs room, so a rename still works in a full index.
                if (!CatalogueHasRoom(connection, index))
                    return {{}, CatalogueFullText};
                id = NewCatalogueTemplateId(connection, r.Table);
                OpenSqlOnDatabase(connection,
                                  QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, "
                                                 "PRINT_ID) VALUES (?, ?, ?, ?)"),
                                  {index, r.Title, r.Type, id});
            } else {
                OpenSqlOnDatabase(connection,
                                  QStringLiteral("UPDATE SYS_PRINT_NAME_TABLE SET PRINT_NAME = ? WHERE PRINT_ID = ?"),
                                  {r.Title, id});
            }
        } catch (const EDatabaseError&) {
            return {{}, TitleSaveFailedText};
        }
        writeContent(connection, r.Table, id, r.Stream);
        scope.Commit();
        return {id, {}};
    } catch (const EDatabaseError&) {
        return {{}, ContentSaveFailedText};
    }
}
