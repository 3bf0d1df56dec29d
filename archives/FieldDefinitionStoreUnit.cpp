/*
 * Reads and writes the rows that say which generic column of an archive type fills which slot. One
 * static list of entries supplies the choice texts, the column names and their defaults; its names
 * carry no prefix, and the kind adds it, so volumes and documents share the list. The store keeps
 * a kind and a type id and limits its statements on the definition table to that type. Single rows
 * are read through readOne, while Save and InsertRows each work inside a transaction scope that
 * must reach Commit for the changes to stay.
 */
#include "FieldDefinitionStoreUnit.h"
#include "DialectUnit.h"
#include "QXFun.h"
#include "TransactionScopeUnit.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// One generic column: its entry in the list and what it fixes.
struct TColumnEntry {
    QString Item;
    QString Base; // the column name without the record's prefix
    // Filled by position: field type, field width, display width, input kind.
    TColumnDefaults Defaults;
};

// Built on the first call and not changed afterwards. entryOfColumn hands out pointers into it, so
// it has to stay static and constant. Its order is the order the user sees in the column list.
const QList<TColumnEntry>& columnEntries()
{
    static const QList<TColumnEntry> entries = [] {
        // For i = 3 the loop below yields the entry 3字符字段 for TEXT_FIELD3, a String 50 wide and
        // shown 20 wide.
        QList<TColumnEntry> list;
        // Text columns 11 and 12 hold 160 characters, yet their rows keep the width of the others.
        for (int i = 1; i <= 12; ++i)
            list << TColumnEntry{QStringLiteral("%1字符字段").arg(i), QStringLiteral("TEXT_FIELD%1").arg(i),
                                 {QStringLiteral("String"), 50, 20, QStringLiteral("T")}};
        // Dates carry no field width and are the only entries whose default input kind is D.
        for (int i = 1; i <= 4; ++i)
            list << TColumnEntry{QStringLiteral("%1日期字段").arg(i), QStringLiteral("DATE_FIELD%1").arg(i),
                                 {QStringLiteral("Date"), 0, 10, QStringLiteral("D")}};
        for (int i = 1; i <= 6; ++i)
            list << TColumnEntry{QStringLiteral("%1数据字段").arg(i), QStringLiteral("NUMBER_FIELD%1").arg(i),
                                 {QStringLiteral("Float"), 0, 10, QStringLiteral("T")}};
        // These three are the columns FixedColumnOfSlot ties to a slot.
        list << TColumnEntry{KeyColumnItem, QStringLiteral("ARCHIVE_ID"), {QStringLiteral("String"), 30, 10, QStringLiteral("T")}};
        list << TColumnEntry{TitleColumnItem, QStringLiteral("ARCHIVE_NAME"),
                             {QStringLiteral("String"), 180, 60, QStringLiteral("T")}};
        list << TColumnEntry{NoteColumnItem, QStringLiteral("TEXT_NOTE"), {QStringLiteral("String"), 255, 80, QStringLiteral("T")}};
        return list;
    }();
    return entries;
}

// Compares the full name, prefix included: DETAIL_TEXT_FIELD1 is found for the documents, while a
// plain TEXT_FIELD1 is not. The result is nullptr for an unknown name.
const TColumnEntry* entryOfColumn(const TFieldDefinitionKind& kind, const QString& column)
{
    for (const TColumnEntry& e : columnEntries())
        if (kind.Column(e.Base) == column)
            return &e;
    return nullptr;
}

// The columns read and written, in this order everywhere.
const QString selectColumns = QStringLiteral("FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, "
                                             "FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, FIELD_ORDER_TYPE, FIELD_ORDER, "
                                             "FIELD_ITERATION");

// Reads by position, so it depends on the order of selectColumns and of the members of
// TFieldDefinition: value 0 is FIELD_NAME, value 7 FIELD_ORDER. A new column must take the same
// place in all three.
TFieldDefinition rowOf(const QSqlQuery& q)
{
    const auto text = [&q](int i) { return VariantToText(q.value(i)); };
    return TFieldDefinition{text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7), text(8)};
}

} // namespace

// An empty result tells ReadForSlot to look the row up by slot number instead.
QString TFieldDefinitionKind::FixedColumnOfSlot(int slot) const
{
    switch (slot) {
    case 1:
        return KeyColumn();
    case 2:
        return TitleColumn();
    case SlotGrid::NoteSlot:
        return NoteColumn();
    default:
        return {};
    }
}

// A store keeps only a reference to its kind, so the kind must outlive it; the static objects here
// and in Documents do.
const TFieldDefinitionKind& TFieldDefinitionKind::Volumes()
{
    static const TFieldDefinitionKind kind{TSlotRecord::Master, QStringLiteral("SYS_ARCHIVE_FIELD_TABLE"), QString()};
    return kind;
}

const TFieldDefinitionKind& TFieldDefinitionKind::Documents()
{
    static const TFieldDefinitionKind kind{TSlotRecord::Detail, QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE"),
                                           SlotColumnPrefix(TSlotRecord::Detail)};
    // Taken from the slot layout, so the column names here and there share one prefix.
    return kind;
}

// Derived from columnEntries, so a column added there shows up in the list without a change here.
const QStringList& ColumnListItems()
{
    static const QStringList items = [] {
        QStringList list;
        for (const TColumnEntry& e : columnEntries())
            list << e.Item;
        return list;
    }();
    return items;
}

// Needs the exact text of an entry. For the documents, 2日期字段 gives DETAIL_DATE_FIELD2.
QString ColumnForItem(const TFieldDefinitionKind& kind, const QString& item)
{
    for (const TColumnEntry& e : columnEntries())
        if (e.Item == item)
            return kind.Column(e.Base);
    return {};
}

QString ItemForColumn(const TFieldDefinitionKind& kind, const QString& column)
{
    const TColumnEntry* e = entryOfColumn(kind, column);
    return e ? e->Item : QString();
}

// On false, defaults keeps what the caller had in it.
bool ColumnDefaults(const TFieldDefinitionKind& kind, const QString& column, TColumnDefaults& defaults)
{
    const TColumnEntry* e = entryOfColumn(kind, column);
    if (!e)
        return false;
    defaults = e->Defaults;
    return true;
}

// ---- The store ---------------------------------------------------------------------

TFieldDefinitionStore::TFieldDefinitionStore(const TFieldDefinitionKind& kind, const QString& archiveTypeId)
    : m_kind(kind), m_typeId(archiveTypeId)
{
}

// The condition becomes part of the SQL text as a column name, so it must be a name fixed in code,
// as in both callers; the type and the value are bound. If several rows match, the first one
// returned is taken, in no set order.
std::optional<TFieldDefinition> TFieldDefinitionStore::readOne(const QString& condition, const QVariant& value) const
{
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName,
                                    "SELECT " + selectColumns + " FROM " + m_kind.Table +
                                        " WHERE ARCHIVE_TYPE_ID = ? AND " + condition + " = ?",
                                    {m_typeId, value});
    if (!q.next())
        return std::nullopt;
    return rowOf(q);
}

std::optional<TFieldDefinition> TFieldDefinitionStore::ReadColumn(const QString& column) const
{
    return readOne(QStringLiteral("FIELD_NAME"), column);
}

std::optional<TFieldDefinition> TFieldDefinitionStore::ReadSlot(int slot) const
{
    return readOne(QStringLiteral("FIELD_ORDER"), slot);
}

// For the volumes, slot 1 reads the row of ARCHIVE_ID whatever its FIELD_ORDER says, while slot 5
// reads the row whose FIELD_ORDER is 5.
std::optional<TFieldDefinition> TFieldDefinitionStore::ReadForSlot(int slot) const
{
    const QString fixed = m_kind.FixedColumnOfSlot(slot);
    return fixed.isEmpty() ? ReadSlot(slot) : ReadColumn(fixed);
}

// The column's own row is left out, so a definition saved again under its old caption does not
// count against itself.
int TFieldDefinitionStore::CountCaptionElsewhere(const QString& caption, const QString& column) const
{
    return int(QueryNumberValue(QXDatabaseName,
                                "SELECT COUNT(*) FROM " + m_kind.Table +
                                    " WHERE ARCHIVE_TYPE_ID = ? AND FIELD_DISPLAY_NAME = ? AND FIELD_NAME <> ?",
                                {m_typeId, caption, column}));
}

// Opens no transaction of its own. Inside Save it therefore belongs to that scope and is undone if
// a later write fails.
bool TFieldDefinitionStore::Remove(const QString& column) const
{
    return ExecSqlOnDatabase(QXDatabaseName,
                             "DELETE FROM " + m_kind.Table + " WHERE ARCHIVE_TYPE_ID = ? AND FIELD_NAME = ?",
                             {m_typeId, column});
}

TFieldDefinitionStore::TSaveResult TFieldDefinitionStore::Save(const QString& presetColumn,
                                                               const TFieldDefinition& row) const
{
    // Every return before Commit leaves the scope uncommitted, which is what takes back a deletion
    // already made.
    TTransactionScope scope;
    // Two administrators saving one slot must not both insert its row.
    scope.LockTable(m_kind.Table);
    // Before any row of it is touched, as the type's deletion takes the type first.
    if (!OpenSqlOnDatabase(QXDatabaseName,
                           "SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?"
                               + TDialect::ForConnection(QXDatabaseName).ForShare(),
                           {m_typeId})
             .next())
        return TSaveResult::TypeGone;
    // With preset TEXT_FIELD1 and chosen TEXT_FIELD3, the row of TEXT_FIELD1 goes first and
    // TEXT_FIELD3 is then written. An empty preset, or one equal to the chosen column, deletes
    // nothing.
    if (!presetColumn.isEmpty() && presetColumn != row.FieldName && !Remove(presetColumn))
        return TSaveResult::RemoveFailed;

    // The conversion to int cuts a fraction off and does not round it.
    const auto number = [](const QString& text) { return QVariant(int(MoneyTextToFloat(text))); };
    // One list serves both statements: the update puts type and column after it for its WHERE, the
    // insert puts them before it. Its order must match the column order in both SQL texts.
    const QVariantList values = {row.DisplayName,     row.FieldType, number(row.FieldWidth),
                                 number(row.DisplayWidth), row.FindType, row.OrderType,
                                 number(row.Order),   number(row.Iteration)};
    QSqlQuery update = OpenSqlOnDatabase(
        QXDatabaseName,
        "UPDATE " + m_kind.Table +
            " SET FIELD_DISPLAY_NAME = ?, FIELD_TYPE = ?, FIELD_WIDTH = ?, FIELD_DISPLAY_WIDTH = ?, "
            "FIELD_FIND_TYPE = ?, FIELD_ORDER_TYPE = ?, FIELD_ORDER = ?, FIELD_ITERATION = ? "
            "WHERE ARCHIVE_TYPE_ID = ? AND FIELD_NAME = ?",
        values + QVariantList{m_typeId, row.FieldName});
    // No row updated means the column has none yet. The table lock taken above keeps another save
    // from inserting it between the two statements.
    if (update.numRowsAffected() < 1) {
        OpenSqlOnDatabase(QXDatabaseName,
                          "INSERT INTO " + m_kind.Table +
                              " (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, "
                              "FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          QVariantList{m_typeId, row.FieldName} + values);
    }
    scope.Commit();
    return TSaveResult::Saved;
}

// Only inserts, and leaves rows already there alone. OrderType and Iteration are not written, so
// those two columns get whatever the table gives by default.
bool TFieldDefinitionStore::InsertRows(const QList<TFieldDefinition>& rows) const
{
    const auto number = [](const QString& text) { return QVariant(int(MoneyTextToFloat(text))); };
    try {
        // Declared inside the try, so on an error the scope has ended before the catch returns
        // false.
        TTransactionScope scope;
        for (const TFieldDefinition& row : rows)
            ExecStatement(QXDatabaseName,
                          "INSERT INTO " + m_kind.Table
                              + " (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_FIND_TYPE, "
                                "FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_ORDER) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                          {m_typeId, row.FieldName, row.DisplayName, row.FieldType, row.FindType, number(row.FieldWidth),
                           number(row.DisplayWidth), number(row.Order)});
        // An empty list also gets here and counts as success.
        scope.Commit();
        return true;
    } catch (const EDBEngineError&) {
        // Only a database error turns into false; other exceptions pass on to the caller.
        return false;
    }
}
