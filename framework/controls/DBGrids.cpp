/*
 * Shows a query's records in a table view and paints the cells itself. SetDataSource attaches the
 * query as the model, and its reset and header signals rebuild the default columns. The delegate
 * hands each cell to PaintDataCell, which draws it and then lets OnDrawDataCell paint over the
 * result. GridRowCount counts the title row and drives paintEvent, which fills the space below the
 * last record with empty rows.
 */
#include "DBGrids.h"
#include "QXWidgetBindingUnit.h"
#include "QXFun.h"
#include <QHeaderView>
#include <QPainter>

// The grid is also the QObject parent, so it deletes the delegate; setItemDelegate takes no
// ownership.
TDBGridDelegate::TDBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TDBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_grid->PaintDataCell(painter, option, index);
}

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    // The record set it shows enables and disables it through the binding.
    InstallWidgetBinding();
    setItemDelegate(new TDBGridDelegate(this));
    SetupGridView(this);
}

void TDBGrid::SetDataSource(TQXQuery* query)
{
    // Without this, a reset of the previous query would still rebuild the columns of the new one.
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    setModel(query);
    if (query) {
        connect(query, &QAbstractItemModel::modelReset, this, [this] { BuildDefaultColumns(); });
        connect(query, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int, int) {
            if (o == Qt::Horizontal)
                BuildDefaultColumns();
        });
        LinkCurrentRow(this, query);
    }
    // Attaching a query that is already open emits no reset, so the first build has to be made
    // here.
    BuildDefaultColumns();
}

void TDBGrid::BuildDefaultColumns()
{
    if (!m_query)
        return;
    const QFontMetrics fm(font());
    const TGridWidths widths(font());
    for (int c = 0; c < m_query->FieldCount() && c < horizontalHeader()->count(); ++c) {
        const TQXFieldInfo& info = m_query->FieldInfo(c);
        // Characters come from the display width, else the field length capped at 40, else 10: a
        // length of 200 without a display width gives 40.
        const int chars = info.DisplayWidth > 0 ? info.DisplayWidth : info.Length > 0 ? qMin(info.Length, 40) : 10;
        int width = widths.ShownFromChars(chars);
        // Only a field without its own display width is widened to fit its title; a set width is
        // kept even if it cuts the title.
        if (info.DisplayWidth <= 0)
            width = qMax(width, fm.horizontalAdvance(info.DisplayLabel) + 8);
        horizontalHeader()->setSectionHidden(c, !info.Visible);
        // A hidden section keeps this size and takes it when it is shown later.
        horizontalHeader()->resizeSection(c, width);
    }
}

QString TDBGrid::CellText(const QString& fieldText)
{
    // The database's empty date.
    return fieldText == QLatin1String("1900-01-01") ? QString() : fieldText;
}

int TDBGrid::RowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

int TDBGrid::GridRowCount() const
{
    const int records = m_query && m_query->GetActive() ? m_query->RecordCount() : 0;
    // With a summary the grid counts 100 rows whatever the number of records; otherwise 5 records
    // give 6 rows and an empty query gives 1, the title.
    if (records > 0 && (SummaryOn || SummaryRowNumber != -1))
        return 100;
    return records > 0 ? records + 1 : 1;
}

int TDBGrid::ColumnOfField(const QString& fieldName) const
{
    return m_query ? m_query->FieldIndex(fieldName.toUpper()) : -1;
}

QString TDBGrid::FieldNameOfColumn(int column) const
{
    if (!m_query || column < 0 || column >= m_query->FieldCount())
        return QString();
    return m_query->FieldInfo(column).Name;
}

QString TDBGrid::DisplayText(const QModelIndex& index) const
{
    return CellText(index.data(Qt::DisplayRole).toString());
}

TGridField TDBGrid::FieldOfIndex(const QModelIndex& index) const
{
    TGridField field;
    field.Row = index.row();
    field.Column = index.column();
    if (m_query && index.column() < m_query->FieldCount()) {
        field.FieldName = m_query->FieldInfo(index.column()).Name;
        field.Value = m_query->RowValue(index.row(), index.column());
    }
    // This is the model's raw text: an empty date still reads 1900-01-01 here, while DisplayText
    // blanks it.
    field.Text = index.data(Qt::DisplayRole).toString();
    return field;
}

TGridCanvas TDBGrid::DefaultCanvas(const QStyleOptionViewItem& option) const
{
    TGridCanvas canvas;
    canvas.Font = font();
    const bool selected = option.state & QStyle::State_Selected;
    canvas.BrushColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
    canvas.FontColor = palette().color(selected ? QPalette::HighlightedText : QPalette::Text);
    return canvas;
}

void TDBGrid::PaintDataCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const TGridCanvas canvas = DefaultCanvas(option);
    DefaultDrawDataCell(painter, option.rect, index, canvas);
    if (OnDrawDataCell)
        OnDrawDataCell(this, painter, option.rect, FieldOfIndex(index), 0);
}

void TDBGrid::DefaultDrawDataCell(QPainter* painter, const QRect& rect, const QModelIndex& index,
                                  const TGridCanvas& canvas)
{
    painter->save();
    painter->setClipRect(rect);
    painter->setFont(canvas.Font);
    // Nothing is painted, not even the background, but PaintDataCell still calls the event
    // afterwards.
    if (NoText) {
        painter->restore();
        return;
    }
    const int rh = RowHeight();
    const int top = horizontalHeader()->height() + rect.top();
    const QString field = FieldNameOfColumn(index.column());
    // The summary row is a position on screen, with the title as row 0: with title and rows 20
    // pixels high, number 3 is the cell at viewport y 40.
    if (top == SummaryRowNumber * rh) {
        painter->fillRect(rect, SummaryColor);
        // The first entry naming this column's field wins. Entry 0 is left-aligned and later ones
        // right-aligned; the painted rectangle is stored back in the entry.
        for (int i = 0; i < int(SummaryEntries.size()); ++i) {
            TSummaryEntry& entry = SummaryEntries[size_t(i)];
            if (entry.FieldName.isEmpty() || entry.FieldName != field)
                continue;
            painter->setPen(entry.FontColor.isValid() ? entry.FontColor : canvas.FontColor);
            painter->drawText(rect.adjusted(2, 0, -3, 0), (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                              entry.Text);
            entry.CellRect = rect;
            break;
        }
        painter->restore();
        return;
    }
    painter->fillRect(rect, canvas.BrushColor);
    painter->setPen(canvas.FontColor);
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    flags |= (align & Qt::AlignRight) ? Qt::AlignRight : (align & Qt::AlignHCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    painter->drawText(rect.adjusted(2, 2, -3, 0), flags, DisplayText(index));
    painter->restore();
}

void TDBGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    m_paintedEmptyRows = 0;
    const int records = m_query && m_query->GetActive() ? m_query->RecordCount() : 0;
    const int fill = GridRowCount() - 1 - records;
    if (records == 0 || fill <= 0)
        return;
    const int rh = RowHeight();
    // Viewport coordinates, so scrolling is already included.
    const int y = rowViewportPosition(records - 1) + rowHeight(records - 1);
    const int height = viewport()->height();
    if (y >= height)
        return;
    // Rounded up so a partly visible last row is drawn too: 105 free pixels at row height 20 give
    // 6 rows, unless fewer are left to fill.
    const int rows = qMin(fill, (height - y + rh - 1) / rh);
    m_paintedEmptyRows = rows;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor gridColor = QColor::fromRgb(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter p(viewport());
    p.setFont(font());
    PaintRowsBelowRecords(this, p, y, rows, rh, gridColor,
                          [&](const QRect& cell, int column) { PaintEmptyRow(&p, cell, column); });
}
