#pragma once
// The worksheet as the import windows show it: a read-only table model over
// the spreadsheet reader, the column names as headers and the cells' display
// texts, read on in blocks as the grid scrolls.
#include "SheetReaderUnit.h"
#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

class QLabel;
class QTableView;

class TSheetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSheetTableModel(QObject* parent = nullptr);

    // The model shows the reader's rows from the first; null shows nothing.
    // The model does not own the reader.
    void SetReader(TSheetReader* reader);
    TSheetReader* Reader() const { return m_reader; }
    // Stops reading on (the reader is about to be used from its first row by an import).
    void StopReading();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int BlockSize = 200;

private:
    TSheetReader* m_reader = nullptr;
    QStringList m_columns;
    QVector<QStringList> m_rows;
    bool m_more = false;
};

// The look of the import windows' grids: read-only, whole rows selected,
// titles in $FFC246, cells in 隶书.
void StyleSheetGrid(QTableView* grid, bool titles);
// Columns as wide as their title and the rows shown need, up to a third of the grid each.
void FitSheetColumns(QTableView* grid);
// The blue labels above the import windows' edits.
QLabel* BlueLabel(const QString& text, QWidget* parent);
