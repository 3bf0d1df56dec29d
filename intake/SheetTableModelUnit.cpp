/*
 * Feeds a worksheet to a table view without reading it whole. SetReader puts the reader on its
 * first row and fetches one block; later blocks come when the view asks through canFetchMore and
 * fetchMore. Rows once read stay in m_rows as texts, so scrolling back does not need the reader.
 * m_more decides whether the model may still move the reader, and clearing it leaves the reader
 * free for an import.
 */
#include "SheetTableModelUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include <QHeaderView>
#include <algorithm>
#include <QLabel>
#include <QTableView>

TSheetTableModel::TSheetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TSheetTableModel::SetReader(TSheetReader* reader)
{
    beginResetModel();
    m_reader = reader;
    m_rows.clear();
    m_columns = reader ? reader->ColumnNames() : QStringList();
    m_more = reader && reader->First();
    endResetModel();
    // The first rows show at once, before the grid asks.
    fetchMore({});
}

// Rows already read stay visible; only further fetching ends, until SetReader starts anew.
void TSheetTableModel::StopReading() { m_more = false; }

int TSheetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TSheetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TSheetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= m_rows.size())
        return {};
    // value gives an empty text when a row has fewer cells than there are columns.
    return m_rows[index.row()].value(index.column());
}

QVariant TSheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_columns.value(section);
    return section + 1;
}

Qt::ItemFlags TSheetTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TSheetTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_more;
}

// The block is collected first because beginInsertRows must be told the exact range. A sheet of
// 450 rows arrives as 0 to 199, 200 to 399 and 400 to 449, after which m_more is false.
void TSheetTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_more || !m_reader)
        return;
    QVector<QStringList> block;
    while (block.size() < BlockSize && !m_reader->AtEnd()) {
        QStringList texts;
        for (const TSheetCell& cell : m_reader->Cells())
            texts << cell.Text();
        block << texts;
        m_reader->Next();
    }
    // Set before the insert signals, so a view that asks again during them gets the current
    // answer.
    m_more = !m_reader->AtEnd();
    if (block.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + block.size() - 1));
    m_rows += block;
    endInsertRows();
}

void StyleSheetGrid(QTableView* grid, bool titles)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setVisible(titles);
    grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; }").arg(BgrColor(0xFFC246).name()));
    QFont cells(QStringLiteral("隶书"));
    cells.setPixelSize(14);
    grid->setFont(cells);
    QPalette p = grid->palette();
    p.setColor(QPalette::Base, DefaultEditColor());
    grid->setPalette(p);
}

void FitSheetColumns(QTableView* grid)
{
    grid->resizeColumnsToContents();
    // A grid 900 wide limits columns to 300, one 300 wide to 120, the lowest limit. Narrower
    // columns are left as they are.
    const int widest = std::max(120, grid->width() / 3);
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->columnWidth(c) > widest)
            grid->setColumnWidth(c, widest);
}

QLabel* BlueLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: blue;"));
    return label;
}

