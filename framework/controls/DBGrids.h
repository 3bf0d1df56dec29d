#pragma once
// The plain data grid of the platform layer: a table view over the record
// set's model with default columns from its fields, carrying three changes of
// the old grid: the empty date "1900-01-01" shows as an empty cell, a summary
// row, and a fixed count of 100 rows filled with empty ruled rows.
#include "DBGridEh.h"
#include "QXQueryUnit.h"
#include <QPointer>
#include <QTableView>
#include <array>

struct TSummaryEntry {
    QString FieldName;
    QString Text;
    QColor FontColor;
    QRect CellRect; // remembered when the entry is painted
};

class TDBGrid;

class TDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TDBGridDelegate(TDBGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TDBGrid* m_grid;
};

class TDBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    explicit TDBGrid(QWidget* parent = nullptr);

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // The data source's data set.
    virtual void SetDataSource(TQXQuery* query);
    TQXQuery* DataSet() const { return m_query; }

    // ---- The added state; nothing in the program writes it ----
    bool NoText = false;
    int SummaryRowNumber = 0;
    QColor SummaryColor = QColor(255, 255, 225);
    bool SummaryOn = false;
    std::array<TSummaryEntry, 51> SummaryEntries;

    // The text a cell shows for a field text.
    static QString CellText(const QString& fieldText);
    // The rows of the grid, the title row included.
    int GridRowCount() const;
    int PaintedEmptyRows() const { return m_paintedEmptyRows; }
    int RowHeight() const;

    int ColumnOfField(const QString& fieldName) const;
    QString FieldNameOfColumn(int column) const;
    // The text a data cell shows (after the changes above).
    QString DisplayText(const QModelIndex& index) const;

    TDrawDataCellEvent OnDrawDataCell;

    virtual void PaintDataCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

protected:
    // The platform's default drawing of a data cell, with the summary row.
    void DefaultDrawDataCell(QPainter* painter, const QRect& rect, const QModelIndex& index, const TGridCanvas& canvas);
    TGridField FieldOfIndex(const QModelIndex& index) const;
    TGridCanvas DefaultCanvas(const QStyleOptionViewItem& option) const;
    virtual void BuildDefaultColumns();
    void paintEvent(QPaintEvent* event) override;
    // Rows below the last record, as the grid paints them.
    virtual void PaintEmptyRow(QPainter* painter, const QRect& cell, int column) {}

private:
    QPointer<TQXQuery> m_query;
    int m_tag = 0;
    int m_paintedEmptyRows = 0;
};
