/*
 * Runs the SQL for user rows on one connection. Lookups read straight through, and the password
 * updates report success by the number of rows changed. The two operations that touch several
 * tables, RecordAdministrator and DeleteUser, wrap their statements in a TTransactionScope, so
 * leaving them before Commit() undoes what was written. Values are bound to placeholders; the
 * table names joined into the SQL text come from the fixed list DependentTables.
 */
#include "UserStoreUnit.h"
#include "DialectUnit.h"
#include "ExceptionUnit.h"
#include "QXFun.h"
#include "RightsStoreUnit.h"
#include "SchemaUnit.h"
#include "TransactionScopeUnit.h"
#include <QSqlQuery>

namespace {

const QString UserTable = QStringLiteral("SYS_USER_TABLE");
const QString Yes = QStringLiteral("是");

// The rows that go with a user, by its id.
const char* const DependentTables[] = {"SYS_RIGHT_TABLE", "SYS_USER_REGION_RIGHT_TABLE"};

} // namespace

TUserStore::TUserStore(QString connection) : m_connection(std::move(connection)) {}

QStringList TUserStore::UserNames(const QString& state) const
{
    QSqlQuery q = ExecStatement(m_connection, QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE STOP_RIGHT = ?"),
                                {state});
    QStringList names;
    while (q.next())
        names << VariantToText(q.value(0));
    return names;
}

QList<TUserRow> TUserStore::UsersByIdOrName(const QString& idOrName, const QString& state) const
{
    // The text is bound twice, against the id and against the name, so when one user's id equals
    // another user's name both rows come back.
    QSqlQuery q = ExecStatement(m_connection,
                                QStringLiteral("SELECT USE_ID, USE_NAME, SYS_USER, USE_PASSWORD FROM SYS_USER_TABLE "
                                               "WHERE (USE_ID = ? OR USE_NAME = ?) AND STOP_RIGHT = ?"),
                                {idOrName, idOrName, state});
    QList<TUserRow> rows;
    while (q.next())
        rows.append({VariantToText(q.value(0)), VariantToText(q.value(1)), VariantToText(q.value(2)) == Yes,
                     VariantToText(q.value(3))});
    return rows;
}

QString TUserStore::PasswordHash(const QString& userId) const
{
    return QueryTextValue(m_connection, QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ?"),
                          {userId});
}

bool TUserStore::SetPasswordHash(const QString& userId, const QString& hash) const
{
    try {
        // Exactly one changed row counts as success; an unknown id changes none and gives false.
        return ExecStatement(m_connection, QStringLiteral("UPDATE SYS_USER_TABLE SET USE_PASSWORD = ? WHERE USE_ID = ?"),
                             {hash, userId})
                   .numRowsAffected()
            == 1;
    } catch (const EDatabaseError&) {
        return false;
    }
}

bool TUserStore::ReplacePasswordHash(const QString& userId, const QString& oldHash, const QString& newHash) const
{
    try {
        // The old hash stands in the WHERE clause, so comparison and write are one statement: if
        // another session has changed the hash meanwhile, no row matches and the newer hash stays.
        return ExecStatement(m_connection,
                             QStringLiteral("UPDATE SYS_USER_TABLE SET USE_PASSWORD = ? WHERE USE_ID = ? AND "
                                            "USE_PASSWORD = ?"),
                             {newHash, userId, oldHash})
                   .numRowsAffected()
            == 1;
    } catch (const EDatabaseError&) {
        return false;
    }
}

int TUserStore::CountSystemAdministrators() const
{
    return int(QueryNumberValue(m_connection, QStringLiteral("SELECT COUNT(USE_ID) FROM SYS_USER_TABLE WHERE SYS_USER = ?"),
                                {Yes}));
}

void TUserStore::RecordAdministrator(const QString& userId, const QString& name, const QString& passwordHash,
                                     const QDate& createDate) const
{
    TTransactionScope scope(m_connection);
    {
        // A user that other rows still refer to stays; the insert below then fails.
        TTransactionScope replace(m_connection);
        // When the DELETE fails, the inner scope ends uncommitted and goes back to its savepoint.
        // PostgreSQL refuses further statements after an error until such a rollback, so the outer
        // scope could not go on without it.
        try {
            ExecStatement(m_connection, QStringLiteral("DELETE FROM SYS_USER_TABLE WHERE USE_ID = ?"), {userId});
            replace.Commit();
        } catch (const EDBEngineError&) {
        }
    }
    ExecStatement(m_connection,
                  QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_PASSWORD, USE_ID, USE_NAME, SYS_USER, STOP_RIGHT, "
                                 "CREATE_NAME, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {passwordHash, userId, name, Yes, QStringLiteral("有效"), name, createDate});
    GrantAllRights(m_connection, userId);
    scope.Commit();
}

TDeleteResult TUserStore::DeleteUser(const QString& userId, const TSeenRow& seen) const
{
    TTransactionScope scope(m_connection);
    // The dependent rows go first, so that they no longer refer to the user row when it is
    // deleted.
    for (const char* table : DependentTables)
        ExecStatement(m_connection, QStringLiteral("DELETE FROM ") + QLatin1String(table) + QStringLiteral(" WHERE USE_ID = ?"),
                      {userId});
    const TDialect dialect = TDialect::ForConnection(m_connection);
    QStringList where{QStringLiteral("USE_ID = ?")};
    QVariantList values{userId};
    // Each value seen adds a condition to the DELETE. Columns unknown to the schema and blobs are
    // passed over, and USE_ID is already the first condition. With an empty seen the id alone
    // decides.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        const TSchemaColumn* column = FindSchemaColumn(UserTable, it.key());
        if (!column || column->type == TColumnType::Blob || it.key().compare(QLatin1String("USE_ID"), Qt::CaseInsensitive) == 0)
            continue;
        where << HeldValueCondition(column->name.toUpper(), column, it.value(), dialect, values);
    }
    const int deleted =
        ExecStatement(m_connection, QStringLiteral("DELETE FROM SYS_USER_TABLE WHERE ") + where.join(QStringLiteral(" AND ")),
                      values)
            .numRowsAffected();
    TDeleteResult result;
    if (deleted != 1) {
        // Gone or changed by another workstation: the rights deleted above come back.
        const bool exists =
            QueryNumberValue(m_connection, QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE USE_ID = ?"), {userId}) > 0;
        // A second look by id alone tells the cases apart: a row that is still there no longer
        // matches a value seen, otherwise it is gone.
        result.Outcome = exists ? TDeleteOutcome::ChangedElsewhere : TDeleteOutcome::RowGone;
        result.Message = FixedDbErrorMessage(TDbErrorKind::RowNotFound);
        result.Step = 1;
        return result;
    }
    scope.Commit();
    return result;
}
