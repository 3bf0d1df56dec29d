#pragma once
// The move of an intake volume (QX_TARCHIVE_MASTER_TABLE) into the archive
// (QX_ARCHIVE_MASTER_TABLE). The archive row is inserted from the intake row
// itself, so every value arrives as stored, and the intake row is deleted in
// the same transaction: a failure at either step leaves the volume where it was.
// The intake row is held for update before it is copied, so an edit saved at
// the same moment on another workstation is either moved with it or finds the
// row gone; it is never lost.
#include "QXFunRecords.h"
#include <QList>
#include <QString>
#include <QStringList>

// A text field whose repeated value the user is asked about before a move.
struct TIntakeRepeatCheck {
    QString Field;
    QString Message; // caption + "重复,是否保存"
};

// What the archive is searched for before a move.
struct TIntakeChecks {
    bool CheckArchiveId = true;   // numbering modes 0..2
    QString ScopeTypeId;          // mode 2: duplicates among volumes of this type
    QString ScopeTypePrefix;      // mode 1: duplicates among volumes whose type starts so
    QString ArchiveIdCaption = QStringLiteral("档案编号");
    QList<TIntakeRepeatCheck> Repeated; // compared within the same scope as the number
};

// The repeat-warned checks of the shared duplicate checks (the questions among them).
void AddRepeatChecks(TIntakeChecks& checks, const TCheckDataArray& checkData);

// A repeat-warned value of an intake volume that the archive already holds.
struct TIntakeRepeat {
    QString Field;
    QString Value;
    QString Message;
};
// The repeated values of the volume recordId, in the order of checks.Repeated; empty values never repeat.
QList<TIntakeRepeat> IntakeRepeatedValues(const QString& connection, const QString& recordId,
                                          const TIntakeChecks& checks);

// The checks of a numbering mode for the selected type; false (with the refusal
// text) when the mode needs a type that is not given.
bool IntakeChecksFor(int numberingMode, const QString& selectedTypeId, const QString& archiveIdCaption,
                     TIntakeChecks& checks, QString& refusal);

struct TIntakeMoveOutcome {
    bool Moved = false;
    QString Refusal; // a duplicate's message; empty for other failures
};

// The columns an intake volume carries over, key first.
const QStringList& IntakeColumns();

// The set move of a batch: the volumes of keys that nothing in the archive (or
// another of the keys) could refuse are moved by one INSERT ... SELECT and one
// DELETE in a savepoint; the others come back as suspects, in their order, for
// the move one by one. Keys no longer in the intake table count as missing.
struct TIntakeSetMove {
    int Moved = 0;
    int Missing = 0;
    QStringList Suspects;
};
TIntakeSetMove MoveIntakeVolumesAtOnce(const QString& connection, const QStringList& keys, const TIntakeChecks& checks);

// Verifying one intake record: its move into the archive, by its key, in one
// transaction on the connection (a savepoint when the caller holds a
// transaction scope open). The list's and the editor's "审核" both come here.
TIntakeMoveOutcome VerifyIntakeRecord(const QString& connection, const QString& recordId, const TIntakeChecks& checks);
