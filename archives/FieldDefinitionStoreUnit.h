#pragma once
// The field definition rows of a top-level archive type, as the field
// settings window and its slot dialog read and write them: which generic
// column stands in which of the 21 slots, under what caption and input kind.
// The volume and the document records keep their rows in two tables of one
// shape; TFieldDefinitionKind names the table and the column prefix. No
// widgets here: the dialog asks, this unit reads and writes with bound values.
#include "SlotLayoutUnit.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The table and the column names of one record kind.
struct TFieldDefinitionKind {
    TSlotRecord Record;
    QString Table;  // SYS_ARCHIVE_FIELD_TABLE, SYS_ARCHIVE_DETAIL_FIELD_TABLE
    QString Prefix; // "" or "DETAIL_"

    QString Column(const QString& base) const { return Prefix + base; }
    QString KeyColumn() const { return Column(QStringLiteral("ARCHIVE_ID")); }
    QString TitleColumn() const { return Column(QStringLiteral("ARCHIVE_NAME")); }
    QString NoteColumn() const { return Column(QStringLiteral("TEXT_NOTE")); }
    // The column fixed to slot 1, 2 or 21; empty for the other slots.
    QString FixedColumnOfSlot(int slot) const;

    static const TFieldDefinitionKind& Volumes();
    static const TFieldDefinitionKind& Documents();
};

// The input kinds of a slot.
inline const QString DirectInput = QStringLiteral("直接输入");
inline const QString ChoiceInput = QStringLiteral("选择输入");
// The column list's entries of the key, title and note columns.
inline const QString KeyColumnItem = QStringLiteral("编号字段");
inline const QString TitleColumnItem = QStringLiteral("名称字段");
inline const QString NoteColumnItem = QStringLiteral("备注字段");

// The entries of the column list, in their order: the twelve text, four date and
// six number columns, then the key, title and note columns.
const QStringList& ColumnListItems();
// The column of an entry of the list; empty for any other text.
QString ColumnForItem(const TFieldDefinitionKind& kind, const QString& item);
// The entry of a column; empty for a name that is no generic column of the kind.
QString ItemForColumn(const TFieldDefinitionKind& kind, const QString& column);

// What a column fixes in its definition row.
struct TColumnDefaults {
    QString FieldType; // "String", "Date" or "Float"
    int FieldWidth = 0;
    int DisplayWidth = 0;
    QString FindType; // the default input kind: "T" or "D"
};
// False for a name that is no generic column of the kind.
bool ColumnDefaults(const TFieldDefinitionKind& kind, const QString& column, TColumnDefaults& defaults);

// One definition row, every column as its text.
struct TFieldDefinition {
    QString FieldName;
    QString DisplayName;
    QString FieldType;
    QString FieldWidth;
    QString DisplayWidth;
    QString FindType;
    QString OrderType; // "是" when offered for sorting
    QString Order;     // the slot number
    QString Iteration; // "1" when a repeated value is to be warned about
};

// The rows of one top-level type in one definition table.
class TFieldDefinitionStore {
public:
    TFieldDefinitionStore(const TFieldDefinitionKind& kind, const QString& archiveTypeId);

    // A failure to read raises EDBEngineError.
    std::optional<TFieldDefinition> ReadColumn(const QString& column) const;
    std::optional<TFieldDefinition> ReadSlot(int slot) const;
    // The row a slot button opens on: slots 1, 2 and 21 by their fixed column, the others by slot.
    std::optional<TFieldDefinition> ReadForSlot(int slot) const;
    // Rows of the type that carry the caption under another column.
    int CountCaptionElsewhere(const QString& caption, const QString& column) const;

    // Deletes the column's row; false when the statement failed.
    bool Remove(const QString& column) const;

    enum class TSaveResult { Saved, RemoveFailed, TypeGone };
    // Stores the row (its FieldName is the chosen column) in one transaction: first the row of
    // presetColumn is deleted when that is another column, then the row is updated or inserted.
    // RemoveFailed when the delete failed (nothing is stored); a failed write raises EDBEngineError
    // and leaves every row as it was. The type's row is held for share first; TypeGone (nothing
    // stored) when another workstation deleted the type.
    TSaveResult Save(const QString& presetColumn, const TFieldDefinition& row) const;

    // Inserts the rows (name, caption, type, input kind, widths and slot) in one
    // transaction; false when one failed, and then none is stored.
    bool InsertRows(const QList<TFieldDefinition>& rows) const;

    const TFieldDefinitionKind& Kind() const { return m_kind; }
    const QString& ArchiveTypeId() const { return m_typeId; }

private:
    std::optional<TFieldDefinition> readOne(const QString& condition, const QVariant& value) const;

    const TFieldDefinitionKind& m_kind;
    QString m_typeId;
};
