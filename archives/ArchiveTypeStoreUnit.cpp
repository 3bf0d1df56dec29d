/*
 * Looks after the rows that depend on an archive type: report templates, field rows and value
 * lists. Copying creates a new type's templates from the defaults, the check decides whether a
 * type may go, and the clean-up removes what a deleted type leaves behind. Copying and clean-up
 * walk the same template list, whose suffixes are joined to the type id to form the print index.
 * The caller holds the transaction around these steps, and the clean-up belongs after the deletion
 * of the type row.
 */
#include "ArchiveTypeStoreUnit.h"
#include "DialectUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "SysRoutinesUnit.h"
#include "TransactionScopeUnit.h"
#include <QSqlQuery>
#include <QVariant>

namespace {

// Selects by the missing type, not by one id, so leftovers of types deleted earlier are swept as
// well.
const QString OrphanFieldRows = QStringLiteral(
    " WHERE NOT (ARCHIVE_TYPE_ID IN(SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE))");
const QString OrphanTemplates = QStringLiteral(" WHERE NOT (PRINT_ID IN(SELECT PRINT_ID FROM SYS_PRINT_NAME_TABLE))");

bool exists(const QString& connection, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = OpenSqlOnDatabase(connection, sql, values);
    return q.next();
}

double count(const QString& connection, const QString& sql, const QString& id)
{
    return QueryNumberValue(connection, sql, {id});
}

// One clean-up statement in a savepoint of its own: a failure undoes only it.
void runIgnoringFailure(const QString& connection, const QString& sql, const QVariantList& values = {})
{
    // Only database errors are swallowed; other exceptions still reach the caller. Without its own
    // scope, a failed statement could spoil the caller's transaction, in which the type itself is
    // deleted.
    try {
        TTransactionScope scope(connection);
        OpenSqlOnDatabase(connection, sql, values);
        scope.Commit();
    } catch (const EDatabaseError&) {
    }
}

} // namespace

const QVector<TTypeTemplate>& TypeTemplates()
{
    // Type 001 gets the indexes 001, 001Q, 001D, 001L and 001N from these suffixes. They must
    // differ, since an index that already exists is skipped when copying.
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

// Returns how many templates were created; existing ones are neither changed nor counted. Errors
// are not caught here, so that the caller can roll back the type row together with a partial set
// of templates.
int CopyTypeTemplates(const QString& connection, const QString& typeId)
{
    int created = 0;
    for (const TTypeTemplate& t : TypeTemplates()) {
        const QString index = typeId + t.Suffix;
        if (exists(connection, QStringLiteral("SELECT PRINT_INDEX FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ?"),
                   {index}))
            continue;
        QSqlQuery source = OpenSqlOnDatabase(
            connection, QStringLiteral("SELECT PRINT_TABLE FROM SYS_PRINT_ARCHIVE_TABLE WHERE PRINT_ID = ?"),
            {t.DefaultId});
        // Without its default the index is left for the template catalogue to fill.
        if (!source.next())
            continue;
        // The value is taken out before finish, after which the statement no longer offers it.
        const QVariant blob = source.value(0);
        source.finish();

        OpenSqlOnDatabase(connection,
                          QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_ID, PRINT_INDEX, PRINT_NAME, "
                                         "PRINT_TYPE) VALUES (?, ?, ?, ?)"),
                          {index, index, t.PrintName, t.PrintType});
        // The table names come from the list above, never from outside.
        const bool present = exists(
            connection, QStringLiteral("SELECT PRINT_ID FROM ") + t.TargetTable + QStringLiteral(" WHERE PRINT_ID = ?"),
            {index});
        // A template row left under the same id is overwritten, because a plain insert would put a
        // second row beside it or fail on the key.
        if (present)
            OpenSqlOnDatabase(connection,
                              QStringLiteral("UPDATE ") + t.TargetTable
                                  + QStringLiteral(" SET PRINT_TABLE = ? WHERE PRINT_ID = ?"),
                              {blob, index});
        else
            OpenSqlOnDatabase(connection,
                              QStringLiteral("INSERT INTO ") + t.TargetTable
                                  + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (?, ?)"),
                              {index, blob});
        ++created;
    }
    return created;
}

// The first reason found is returned: the two tests that need no database come first, then child
// types, then volumes. None holds only for the moment of the check unless the caller has locked
// the three counted tables, as the deletion does for its second call.
TTypeDeleteRefusal CheckTypeDelete(const QString& connection, const QString& typeId)
{
    if (typeId.isEmpty())
        return TTypeDeleteRefusal::NoNode;
    if (typeId == RootTypeId)
        return TTypeDeleteRefusal::Root;
    // Compared as the volume tables' type index holds the ids, so the index serves the count.
    const QString byType = TDialect::ForConnection(connection).BinaryText(QStringLiteral("ARCHIVE_TYPE_ID"))
        + QStringLiteral(" = ?");
    if (count(connection, QStringLiteral("SELECT COUNT(ARCHIVE_TYPE_ID) FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ?"),
              typeId)
        > 0)
        return TTypeDeleteRefusal::HasChildren;
    if (count(connection,
              QStringLiteral("SELECT COUNT(ARCHIVE_TYPE_ID) FROM QX_ARCHIVE_MASTER_TABLE WHERE ") + byType,
              typeId)
        > 0)
        return TTypeDeleteRefusal::HasVolumes;
    // Verification would later move these into the archive under a type that is gone.
    if (count(connection,
              QStringLiteral("SELECT COUNT(ARCHIVE_TYPE_ID) FROM QX_TARCHIVE_MASTER_TABLE WHERE ") + byType,
              typeId)
        > 0)
        return TTypeDeleteRefusal::HasIntakeVolumes;
    return TTypeDeleteRefusal::None;
}

QString TypeDeleteRefusalText(TTypeDeleteRefusal refusal)
{
    // None gives an empty text, so callers test the refusal before showing a message.
    switch (refusal) {
    case TTypeDeleteRefusal::None:
        return QString();
    case TTypeDeleteRefusal::NoNode:
        return QStringLiteral("必须选择一个节点");
    case TTypeDeleteRefusal::Root:
        return QStringLiteral("根节点不能删除");
    case TTypeDeleteRefusal::HasChildren:
        return QStringLiteral("请先删除该挡案类别的下级档案类别");
    case TTypeDeleteRefusal::HasVolumes:
        return QStringLiteral("档案数据库中有对该档案类别的档案记录，该档案类别不能删除");
    case TTypeDeleteRefusal::HasIntakeVolumes:
        return QStringLiteral("EXCEL资料导入管理的临时档案数据库中有对该档案类别的档案记录，该档案类别不能删除");
    }
    // Reached only by a value that matches none of the cases.
    return QString();
}

void CleanUpDeletedType(const QString& connection, const QString& typeId)
{
    for (const TTypeTemplate& t : TypeTemplates()) {
        const QString index = typeId + t.Suffix;
        // The template row goes before its name row: it is found through the PRINT_ID stored
        // there, and in the opposite order the inner SELECT would come up empty.
        runIgnoringFailure(connection,
                           QStringLiteral("DELETE FROM ") + t.TargetTable
                               + QStringLiteral(" WHERE PRINT_ID IN (SELECT PRINT_ID FROM SYS_PRINT_NAME_TABLE WHERE "
                                                "PRINT_INDEX = ?)"),
                           {index});
        runIgnoringFailure(connection, QStringLiteral("DELETE FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ?"),
                           {index});
    }
    // From here on the statements no longer use typeId but look for missing parents. They would
    // spare the deleted type's rows if its own row were still there.
    runIgnoringFailure(connection, QStringLiteral("DELETE FROM SYS_ARCHIVE_FIELD_TABLE") + OrphanFieldRows);
    runIgnoringFailure(connection, QStringLiteral("DELETE FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE") + OrphanFieldRows);
    // These two sweeps depend on the name rows, so they come after the loop that deletes them.
    runIgnoringFailure(connection, QStringLiteral("DELETE FROM SYS_PRINT_ARCHIVE_MASTER_TABLE") + OrphanTemplates);
    runIgnoringFailure(connection, QStringLiteral("DELETE FROM SYS_PRINT_ARCHIVE_DETAIL_TABLE") + OrphanTemplates);
    // Covers 24 tables, numbers 1 to 12 for each prefix, from QX_TEXT_FIELD1_TABLE to
    // QX_DETAIL_TEXT_FIELD12_TABLE. Each has its own savepoint, so a failure in one does not stop
    // the rest.
    for (const char* prefix : {"QX_TEXT_FIELD", "QX_DETAIL_TEXT_FIELD"})
        for (int n = 1; n <= 12; ++n)
            runIgnoringFailure(connection, QStringLiteral("DELETE FROM ") + QString::fromLatin1(prefix) + QString::number(n)
                                               + QStringLiteral("_TABLE") + OrphanFieldRows);
}
