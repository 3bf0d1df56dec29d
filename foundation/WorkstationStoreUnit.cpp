#include "WorkstationStoreUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "TransactionScopeUnit.h"
#include <QSqlQuery>
#include <cmath>
#include <optional>

namespace {

// The first field of the first row; nullopt for no row or a failed read.
std::optional<QString> firstText(const QString& connection, const QString& sql, const QVariantList& values = {})
{
    try {
        QSqlQuery q = ExecStatement(connection, sql, values);
        if (q.next())
            return VariantToText(q.value(0));
    } catch (const EDBEngineError&) {
    }
    return std::nullopt;
}

} // namespace

QString AssignWorkstationNumber(const QString& computerName, const QString& connection)
{
    const QString name = GbkLeft(computerName, 40);
    // The lock is taken before the table is read, so that a second computer waits
    // for the first one's row instead of computing the same next number.
    std::optional<TTransactionScope> scope;
    try {
        scope.emplace(connection);
        scope->LockTable(QStringLiteral("QX_COMPUTER_ID_TABLE"));
    } catch (const EDBEngineError&) {
        scope.reset();
    }
    auto finish = [&](bool commit) {
        if (!scope)
            return;
        try {
            if (commit)
                scope->Commit();
        } catch (const EDBEngineError&) {
        }
        scope.reset();
    };

    if (const auto own = firstText(connection,
                                   QStringLiteral("SELECT COMPUTER_ID FROM QX_COMPUTER_ID_TABLE WHERE COMPUTER_NAME = ?"),
                                   {name})) {
        finish(true);
        return *own;
    }
    const auto highest = firstText(connection, QStringLiteral("SELECT MAX(COMPUTER_ID) FROM QX_COMPUTER_ID_TABLE"));
    QString number = QString::number(std::lround(highest ? MoneyTextToFloat(*highest) : 0.0) + 1);
    const bool wrap = number.size() > 2;
    if (wrap)
        number = QStringLiteral("1");
    bool ok = scope.has_value();
    if (ok && wrap)
        ok = ExecSqlOnDatabase(connection, QStringLiteral("DELETE FROM QX_COMPUTER_ID_TABLE"));
    if (ok)
        ok = ExecSqlOnDatabase(connection, QStringLiteral("INSERT INTO QX_COMPUTER_ID_TABLE (COMPUTER_NAME, COMPUTER_ID) VALUES (?, ?)"),
                      {name, number.toInt()});
    finish(ok);
    return number;
}
