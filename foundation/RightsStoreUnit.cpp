/*
 * Reads and writes a user's rights for a program, held as one text per right column. A full
 * reading turns the group name and then the program name into numbers, which with the user id pick
 * one row. Single rights are reached by an index that becomes a column name. No transaction is
 * opened here, so several writes are kept together only by the caller.
 */
#include "RightsStoreUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include <QSqlQuery>

// The positions 0 to 6 are the indexes callers pass, so reordering the names would redirect every
// stored index.
const QStringList RightColumnNames{QStringLiteral("ADD_RIGHT"),    QStringLiteral("EDIT_RIGHT"),
                                   QStringLiteral("DElETE_RIGHT"), QStringLiteral("BROWSE_RIGHT"),
                                   QStringLiteral("PRINT_RIGHT"),  QStringLiteral("VERIFY_RIGHT"),
                                   QStringLiteral("CURRENCY_RIGHT")};

namespace {

const QString Granted = QStringLiteral("是");
const QString Refused = QStringLiteral("否");
const QString RowOfProgram = QStringLiteral(" WHERE USE_ID = ? AND COMPOSE_ID = ? AND PROGRAM_ID = ?");

// The first field of the first row as a number; false when there is no row.
bool firstNumber(const QString& db, const QString& sql, const QVariantList& values, int* number)
{
    QSqlQuery q = ExecStatement(db, sql, values);
    if (!q.next())
        return false;
    *number = int(MoneyTextToFloat(VariantToText(q.value(0))));
    return true;
}

// A column name cannot be bound as a value, so it is joined into the SQL text. The range check
// lets only the listed names through; -1 or 7 raises ERangeError.
QString rightColumn(int index)
{
    if (index < 0 || index >= RightColumnNames.size())
        throw ERangeError(QStringLiteral("right index %1").arg(index));
    return RightColumnNames.at(index);
}

} // namespace

TProgramRights ReadProgramRights(const QString& db, const QString& groupName, const QString& programName,
                                 const QString& userId)
{
    TProgramRights rights;
    int groupId = 0;
    if (!firstNumber(db, QStringLiteral("SELECT COMPOSE_ID FROM SYS_COMPOSE_TABLE WHERE COMPOSE_NAME = ?"),
                     {groupName}, &groupId)) {
        ShowWarning(groupName + QStringLiteral("程序组找不到"));
        return rights;
    }
    int programId = 0;
    // Program numbers start again in each group, so the name is sought within the group found
    // above.
    if (!firstNumber(db,
                     QStringLiteral("SELECT PROGRAM_ID FROM SYS_PROGRAM_TABLE WHERE PROGRAM_NAME = ? AND COMPOSE_ID = ?"),
                     {programName, groupId}, &programId)) {
        ShowWarning(programName + QStringLiteral("程序找不到"));
        return rights;
    }
    QSqlQuery q = ExecStatement(
        db,
        QStringLiteral("SELECT ADD_RIGHT, EDIT_RIGHT, DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, "
                       "CURRENCY_RIGHT FROM SYS_RIGHT_TABLE WHERE COMPOSE_ID = ? AND PROGRAM_ID = ? AND USE_ID = ?"),
        {groupId, programId, userId});
    // A user without a rights row gets no warning: all rights stay false, and so does Found.
    if (!q.next())
        return rights;
    // The index follows the SELECT list above. A text other than "是" counts as refused.
    const auto granted = [&](int i) { return VariantToText(q.value(i)) == Granted; };
    rights.Add = granted(0);
    rights.Edit = granted(1);
    rights.Delete = granted(2);
    rights.Browse = granted(3);
    rights.Print = granted(4);
    rights.Verify = granted(5);
    rights.Currency = granted(6);
    rights.Found = true;
    return rights;
}

QString ReadRightColumn(const QString& db, const QString& userId, int groupId, int index, int programId)
{
    const QString text = QueryTextValue(
        db, QStringLiteral("SELECT ") + rightColumn(index) + QStringLiteral(" FROM SYS_RIGHT_TABLE") + RowOfProgram,
        {userId, groupId, programId});
    return text.isEmpty() ? Refused : text;
}

void WriteRightColumn(const QString& db, const QString& userId, int groupId, const QString& value, int index,
                      int programId)
{
    const QString column = rightColumn(index);
    const QString found = QueryTextValue(db, QStringLiteral("SELECT USE_ID FROM SYS_RIGHT_TABLE") + RowOfProgram,
                                         {userId, groupId, programId});
    // USE_ID belongs to the primary key, so an existing row answers with the user's id and is
    // updated. The new value is bound first there, since the mark in SET stands before those of
    // the WHERE.
    if (!found.isEmpty())
        ExecStatement(db, QStringLiteral("UPDATE SYS_RIGHT_TABLE SET ") + column + QStringLiteral(" = ?") + RowOfProgram,
                      {value, userId, groupId, programId});
    else
        ExecStatement(db,
                      QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ") + column
                          + QStringLiteral(") VALUES (?, ?, ?, ?)"),
                      {userId, groupId, programId, value});
}

void GrantAllRights(const QString& db, const QString& userId)
{
    // The old rows go first, as the inserts would otherwise meet the same primary keys.
    ExecStatement(db, QStringLiteral("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = ?"), {userId});
    static const int programs[][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 1}, {2, 2}, {2, 3}};
    // Ten values for ten marks: user, group and program, then "是" for each right column. Slots 1
    // and 2 are filled anew for each program.
    QVariantList row{userId, 0, 0};
    for (int i = 0; i < RightColumnNames.size(); ++i)
        row << Granted;
    for (const auto& p : programs) {
        row[1] = p[0];
        row[2] = p[1];
        ExecStatement(db,
                      QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ")
                          + RightColumnNames.join(QStringLiteral(", "))
                          + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      row);
    }
}
