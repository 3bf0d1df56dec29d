#pragma once
// What the archive type window writes beside the type rows: the five report
// templates every top-level type owns, the refusals of a delete and the
// clean-up after it. No widgets here; the type window and its tests call these
// on the program's connection, inside the window's transaction scope.
#include <QString>
#include <QVector>

// One of the five template indexes of a top-level type T: T + Suffix.
struct TTypeTemplate {
    QString Suffix;      // "", "Q", "D", "L", "N"
    QString PrintName;   // the catalogue row's PRINT_NAME
    QString PrintType;   // "M" or "MD"
    QString DefaultId;   // the default template's PRINT_ID in SYS_PRINT_ARCHIVE_TABLE
    QString TargetTable; // where the type's own template row lives
};

// The five, in the order they are created.
const QVector<TTypeTemplate>& TypeTemplates();

// Gives a new top-level type its catalogue rows and template rows. An index
// the catalogue already holds is left alone, and so is one whose default
// template is missing. Writes in the caller's transaction; a failure raises
// EDBEngineError. Answers how many indexes were created.
int CopyTypeTemplates(const QString& connection, const QString& typeId);

enum class TTypeDeleteRefusal { None, NoNode, Root, HasChildren, HasVolumes, HasIntakeVolumes };

// Why the type may not be deleted, checked in this order; None when it may.
TTypeDeleteRefusal CheckTypeDelete(const QString& connection, const QString& typeId);
// The warning of a refusal; "" for None.
QString TypeDeleteRefusalText(TTypeDeleteRefusal refusal);

// After the type row is gone: the templates and catalogue rows of its five
// indexes, then the field rows, templates and value lists that no type owns
// any longer. Each statement runs in a savepoint of its own; one that fails is
// passed over (the next deletion removes what it left).
void CleanUpDeletedType(const QString& connection, const QString& typeId);
