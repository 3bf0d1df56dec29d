#pragma once
// What the archive type window writes beside the type rows: the five report
// templates every top-level type owns, the next id and order number under a
// parent, the refusals of a delete and the clean-up after it. No widgets here;
// the type window and its tests call these with the program's connection.
#include <QString>
#include <QVector>

// One of the five template indexes of a top-level type T: T + Suffix.
struct TTypeTemplate {
    QString Suffix;        // "", "Q", "D", "L", "N"
    QString PrintName;     // the catalogue row's PRINT_NAME
    QString PrintType;     // "M" or "MD"
    QString DefaultId;     // the default template's PRINT_ID in SYS_PRINT_ARCHIVE_TABLE
    QString TargetTable;   // where the type's own template row lives
};

// The five, in the order they are created.
const QVector<TTypeTemplate>& TypeTemplates();
