#pragma once
// The column layouts the grids store per user, window and grid: one row per
// column with its width in pixels and, for grids that keep the column order,
// its position. Several tables of one shape hold them (SYS_ARCHIVE_DBGRID_TABLE
// and the other per-window layout tables); a table name is used only when the
// schema knows it as such a table. The grid control reads and writes its rows
// here and holds no SQL.
#include "QXFileUnit.h"
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

// One stored column: its texts as read (width and order in pixels and places).
struct TStoredGridColumn {
    QString FieldName;
    QString Width;
    QString Order;
};

class TGridLayoutStore {
public:
    // keepOrder: the rows carry FIELD_ORDER.
    TGridLayoutStore(QString connection, QString table, QString userId, QString formName, QString gridName,
                     bool keepOrder);

    // The stored columns of the grid, by position (byOrder) or by field name. A
    // table that is no layout table raises EDatabaseError, a failed read EDBEngineError.
    QList<TStoredGridColumn> Columns(bool byOrder) const;
    std::optional<TStoredGridColumn> Column(const QString& fieldName) const;

    // Stores the column's width and order (texts in pixels) when its row is
    // missing or holds others. A failed write is let go: the layout is a
    // convenience, never a reason to keep a window open.
    void StoreColumn(const QString& fieldName, const QString& width, const QString& order) const;

    // Each false when the statement failed or the table is no layout table.
    bool DeleteColumn(const QString& fieldName) const;
    bool DeleteGrid() const;
    // The grid's rows of every user.
    bool DeleteGridOfAllUsers() const;

    // Drops the rows of users that are no longer in SYS_USER_TABLE from every
    // per-user layout table; failures are let go.
    static void DropRowsOfVanishedUsers(const QString& connection = QXDatabaseName);

private:
    QString table() const;
    bool deleteRows(const QString& where, const QVariantList& values) const;

    QString m_connection;
    QString m_table;
    QString m_userId;
    QString m_formName;
    QString m_gridName;
    bool m_keepOrder;
};
