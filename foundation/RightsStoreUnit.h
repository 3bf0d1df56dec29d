#pragma once
// The users' rights per program, as SYS_RIGHT_TABLE keeps them: one row per
// user, program group and program, a column per right holding "是" or "否".
// The forms read their rights here when they open, the users window reads and
// writes single rights, and enrolment grants the first administrator every
// right. No widgets: a group or program that is not found is said through the
// message sink.
#include "QXFileUnit.h"
#include <QString>
#include <QStringList>

// The rights of one user for one program; a right is granted when its column holds "是".
struct TProgramRights {
    bool Add = false;      // ADD_RIGHT ("编辑": adding, editing and deleting)
    bool Edit = false;     // EDIT_RIGHT ("管理")
    bool Delete = false;   // DELETE_RIGHT
    bool Browse = false;   // BROWSE_RIGHT
    bool Print = false;    // PRINT_RIGHT
    bool Verify = false;   // VERIFY_RIGHT
    bool Currency = false; // CURRENCY_RIGHT ("资料")
    bool Found = false;    // a rights row was read
};

// The right columns by index 0..6 (the database compares column names without case).
extern const QStringList RightColumnNames;

// The one rights reading: group id, program id, then the user's row. A group or
// program that is not found gets its warning and all rights false.
TProgramRights ReadProgramRights(const QString& databaseName, const QString& groupName, const QString& programName,
                                 const QString& userId);
// One right column's text, "否" when there is no row or no value.
QString ReadRightColumn(const QString& databaseName, const QString& userId, int groupId, int index, int programId);
// Writes one right column, inserting the row (the other rights take their default) when there is none.
// A failure raises EDBEngineError.
void WriteRightColumn(const QString& databaseName, const QString& userId, int groupId, const QString& value, int index,
                      int programId);

// Replaces the user's rights rows by every right of the programs an
// administrator starts with (group 1, programs 1 to 7; group 2, programs 1 to
// 3); other users keep theirs. A failure raises EDBEngineError; the caller's
// transaction scope keeps the rows whole.
void GrantAllRights(const QString& databaseName, const QString& userId);
