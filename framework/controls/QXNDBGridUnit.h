#pragma once
// TQXNDBGrid: the data grid of every list window. Captions, hidden columns and
// footers come from the window's column definitions; the width, order and
// visibility of the columns are kept per user, window and grid in a layout
// table and brought back when the window's query opens.
#include "DBGridEh.h"
#include "GridLayoutStoreUnit.h"
#include "QXFileUnit.h"
#include "QXQueryUnit.h"
#include <QStringList>
#include <optional>

// Six lists in step: entry i of each describes the same column.
struct TLayoutLists {
    QStringList LayoutWidths;     // current width in pixels
    QStringList LayoutFieldNames;
    QStringList LayoutOrders;     // current 0-based position (with KeepColumnOrder)
    QStringList StoredWidths;     // as read; "1" for a column that had no stored row
    QStringList StoredFieldNames;
    QStringList StoredOrders;
    void Clear();
};

class TQXNDBGrid : public TDBGridEh, public TQXGridLink {
    Q_OBJECT

public:
    explicit TQXNDBGrid(QWidget* parent = nullptr);

    // ---- Published ----
    QColor ColorOnFocus;
    bool FocusColorChange = false;
    TApplyCellAttrEvent OnApplyCellAttr;
    // The user's width changes are recorded only while this is on.
    bool ColWidthChangeOn() const { return m_colWidthChange; }

    // ---- Set by the window's creation handler ----
    void SetFieldsData(const TFieldsDataArray& fields) { FieldsData = fields; }
    QString FormName;       // empty: no stored layout
    QString UserId;
    QString DatabaseName = QXDatabaseName;
    QString LayoutTableName;
    bool KeepColumnOrder = false;
    QString ImeName;        // the grid's input-method name

    // ---- Layout ----
    void LoadColumnLayout();
    void ApplyColumnSettings() override;
    void StoreColumnLayout();
    void SaveColumnLayout();
    void DeleteFieldLayout(const QString& fieldName);
    void RestoreDefaultLayout();
    void ResetLayoutForAllUsers();

    const TLayoutLists* LayoutLists() const { return m_lists ? &*m_lists : nullptr; }
    bool LayoutDeleted() const { return m_layoutDeleted; }
    bool SettingsApplied() const { return m_settingsApplied; }

    // ---- What the query asks of its grid ----
    void LoadLayoutIntoColumns(const TFieldsDataArray& fields) override;
    void SetColWidthChange(bool on) override { m_colWidthChange = on; }
    void ClearSettingsApplied() override { m_settingsApplied = false; }
    bool SumListActive() const override { return SumList.Active; }
    void RecalcSums() override { RecalcFooters(); }

protected:
    void ApplyCellAttr(const TGridField& field, TGridCanvas& canvas, TGridDrawState state) override;
    void ModelWasReset() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TGridLayoutStore layoutStore() const;
    void readLayoutRows(bool byFieldOrder);
    void applyApply();
    void columnWidthsChanged();
    void columnMoved();
    QList<int> columnsInPosition() const;

    std::optional<TLayoutLists> m_lists;
    bool m_layoutDeleted = false;
    bool m_keepLists = false;
    bool m_settingsApplied = false;
    bool m_colWidthChange = true;
    QStringList m_pendingOrder;
    QColor m_savedColor;
};
