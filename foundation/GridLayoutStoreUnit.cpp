/*
 * Stores the column widths, and optionally the column order, of one user's grid in a layout table
 * named by the caller. An object holds only the key and the connection; each call runs its own
 * statements and caches nothing. Reads and writes of the grid pass the table name through table(),
 * which throws for an unsuitable one, while the deletes turn that into false. StoreColumn looks
 * the column up first and then inserts, updates or leaves it alone. DropRowsOfVanishedUsers works
 * apart from this, over a fixed list of tables.
 */
#include "GridLayoutStoreUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include <QSqlQuery>
#include <cmath>

namespace {

// Values are bound by position: user, form, grid, and then the field name where a statement adds
// that condition.
const QString WhereOfGrid = QStringLiteral(" WHERE USE_ID = ? AND FORM_NAME = ? AND DBGRID_NAME = ?");

// The per-user layout tables.
const char* const UserLayoutTables[] = {
    "SYS_SELECT_ARCHIVE_PICTURE_TABLE",     "SYS_ARCHIVE_DBGRID_TABLE",
    "SYS_SELECT_ARCHIVE_FILE_TABLE",        "SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE",
    "SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE", "SYS_ARCHIVE_DETAIL_TABLE",
    "SYS_ARCHIVE_LEND_TABLE",               "SYS_QUERY_ARCHIVE_LEND_TABLE",
    "SYS_QUERY_ARCHIVE_DETAIL_TABLE",
};

// Rounds to the nearest whole number, halves away from zero: 120.5 becomes 121.
int pixelsOf(const QString& text) { return int(std::lround(MoneyTextToFloat(text))); }

} // namespace

TGridLayoutStore::TGridLayoutStore(QString connection, QString table, QString userId, QString formName,
                                   QString gridName, bool keepOrder)
    : m_connection(std::move(connection)), m_table(std::move(table)), m_userId(std::move(userId)),
      m_formName(std::move(formName)), m_gridName(std::move(gridName)), m_keepOrder(keepOrder)
{
}

// The table by the schema's spelling; a name that is not one of its layout tables is refused.
QString TGridLayoutStore::table() const
{
    // A table name cannot be bound as a value and has to be spliced into the SQL, so only the
    // schema's own spelling is used, never the caller's text.
    const QString table = SchemaTableName(m_table);
    // FIELD_ORDER is not tested here, so m_keepOrder must be set only for a table that has that
    // column.
    if (table.isEmpty() || !IsSchemaColumn(table, QStringLiteral("FIELD_WIDTH"))
        || !IsSchemaColumn(table, QStringLiteral("DBGRID_NAME")))
        throw EDatabaseError(QStringLiteral("Table '%1' is not a layout table").arg(m_table));
    return table;
}

QList<TStoredGridColumn> TGridLayoutStore::Columns(bool byOrder) const
{
    const QString columns = m_keepOrder ? QStringLiteral("FIELD_WIDTH,FIELD_NAME,FIELD_ORDER")
                                        : QStringLiteral("FIELD_WIDTH,FIELD_NAME");
    // Sorting by FIELD_ORDER needs that column in the table even when m_keepOrder is false and it
    // is not selected.
    QSqlQuery q = ExecStatement(m_connection,
                                QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table() + WhereOfGrid
                                    + (byOrder ? QStringLiteral(" ORDER BY FIELD_ORDER") : QStringLiteral(" ORDER BY FIELD_NAME")),
                                {m_userId, m_formName, m_gridName});
    // The query gives the width first and the name second, while a row is built from name, width
    // and order; hence index 1 before index 0.
    QList<TStoredGridColumn> rows;
    while (q.next())
        rows.append({VariantToText(q.value(1)), VariantToText(q.value(0)),
                     m_keepOrder ? VariantToText(q.value(2)) : QString()});
    return rows;
}

std::optional<TStoredGridColumn> TGridLayoutStore::Column(const QString& fieldName) const
{
    QSqlQuery q = ExecStatement(
        m_connection,
        QStringLiteral("SELECT ") + (m_keepOrder ? QStringLiteral("FIELD_WIDTH,FIELD_ORDER") : QStringLiteral("FIELD_WIDTH"))
            + QStringLiteral(" FROM ") + table() + WhereOfGrid + QStringLiteral(" AND FIELD_NAME = ?"),
        {m_userId, m_formName, m_gridName, fieldName});
    // No value at all means there is no row, which lets StoreColumn tell a missing column from one
    // whose width is empty.
    if (!q.next())
        return std::nullopt;
    return TStoredGridColumn{fieldName, VariantToText(q.value(0)), m_keepOrder ? VariantToText(q.value(1)) : QString()};
}

void TGridLayoutStore::StoreColumn(const QString& fieldName, const QString& width, const QString& order) const
{
    // The new values are compared with the stored ones as text, and equal ones cause no write.
    // Another spelling of the same number, "080" for "80", only leads to an UPDATE with the same
    // value. The order counts only when m_keepOrder is set.
    const std::optional<TStoredGridColumn> stored = Column(fieldName);
    const QString t = table();
    // Follows the placeholder order of the WHERE clause. An INSERT lists these columns first, so
    // the new values come after the key; an UPDATE has its SET values in front, so they come
    // before it.
    const QVariantList key{m_userId, m_formName, m_gridName, fieldName};
    if (!stored) {
        if (m_keepOrder)
            ExecSqlOnDatabase(m_connection,
                         QStringLiteral("INSERT INTO ") + t
                             + QStringLiteral("(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME,FIELD_WIDTH,FIELD_ORDER) "
                                              "VALUES (?,?,?,?,?,?)"),
                         key + QVariantList{pixelsOf(width), pixelsOf(order)});
        else
            ExecSqlOnDatabase(m_connection,
                         QStringLiteral("INSERT INTO ") + t
                             + QStringLiteral("(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME,FIELD_WIDTH) VALUES (?,?,?,?,?)"),
                         key + QVariantList{pixelsOf(width)});
    } else if (stored->Width != width || (m_keepOrder && stored->Order != order)) {
        if (m_keepOrder)
            ExecSqlOnDatabase(m_connection,
                         QStringLiteral("UPDATE ") + t + QStringLiteral(" SET FIELD_WIDTH = ?,FIELD_ORDER = ?") + WhereOfGrid
                             + QStringLiteral(" AND FIELD_NAME = ?"),
                         QVariantList{pixelsOf(width), pixelsOf(order)} + key);
        else
            ExecSqlOnDatabase(m_connection,
                         QStringLiteral("UPDATE ") + t + QStringLiteral(" SET FIELD_WIDTH = ?") + WhereOfGrid
                             + QStringLiteral(" AND FIELD_NAME = ?"),
                         QVariantList{pixelsOf(width)} + key);
    }
}

bool TGridLayoutStore::deleteRows(const QString& where, const QVariantList& values) const
{
    try {
        // table() is called inside the try block because it throws for a name that is no layout
        // table.
        return ExecSqlOnDatabase(m_connection, QStringLiteral("DELETE FROM ") + table() + where, values);
    } catch (const EDatabaseError&) {
        return false; // no layout table
    }
}

bool TGridLayoutStore::DeleteColumn(const QString& fieldName) const
{
    return deleteRows(WhereOfGrid + QStringLiteral(" AND FIELD_NAME = ?"), {m_userId, m_formName, m_gridName, fieldName});
}

bool TGridLayoutStore::DeleteGrid() const { return deleteRows(WhereOfGrid, {m_userId, m_formName, m_gridName}); }

bool TGridLayoutStore::DeleteGridOfAllUsers() const
{
    // Leaves out USE_ID, so the grid's rows go for every user and m_userId plays no part.
    return deleteRows(QStringLiteral(" WHERE FORM_NAME = ? AND DBGRID_NAME = ?"), {m_formName, m_gridName});
}

void TGridLayoutStore::DropRowsOfVanishedUsers(const QString& connection)
{
    // The names are constants of this unit and can be spliced in directly. If SYS_USER_TABLE is
    // empty, IN is false for every row and all layouts are deleted. While there are users, a row
    // with a null USE_ID stays, because the condition is then null rather than true.
    for (const char* t : UserLayoutTables)
        ExecSqlOnDatabase(connection,
                     QStringLiteral("DELETE FROM ") + QLatin1String(t)
                         + QStringLiteral(" WHERE NOT (USE_ID IN(SELECT  USE_ID FROM SYS_USER_TABLE))"));
}
