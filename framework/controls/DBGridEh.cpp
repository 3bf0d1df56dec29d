/*
 * Shows a record set in a table view, with money columns drawn as ledger boxes, one digit to a
 * box, and an optional footer strip for sums and counts. SetQuery attaches the record set; each
 * model reset clears the footers and rebuilds the column widths, so footers are set up after it
 * and then worked out by RecalcFooters. Cells are painted through the delegate, which hands them
 * back to the grid, and the strip does the same for the footer. Data cells, empty rows and footers
 * share LayoutLedger, which computes the boxes, and PaintLedger, which draws them.
 */
#include "DBGridEh.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "QXWidgetBindingUnit.h"
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

// ---- Ledger ------------------------------------------------------------------------

QString LedgerDigits(const QString& amountText, bool* negative)
{
    // Cleared before the early return, so the caller's flag is defined for an empty text too.
    if (negative)
        *negative = false;
    if (amountText.trimmed().isEmpty())
        return QString();
    QString s = TDBSumListProducer::ParseSumDecimal(amountText).FixedText(2);
    // Without the point the text counts in hundredths: "-1234.5" becomes "-1234.50", then
    // "-123450", and ends as "123450" with negative set. LayoutLedger can then put one digit in
    // each box and leave the decimal point to a coloured line.
    s.remove(s.indexOf(QLatin1Char('.')), 1);
    if (s.startsWith(QLatin1Char('-'))) {
        if (negative)
            *negative = true;
        s = s.mid(1).trimmed();
    }
    return s;
}

// Footer texts may carry a leading ￥, which is taken off before the text is read as a number.
// Going through the number and back to its shortest decimal text gives LedgerDigits a plain
// amount, whatever form the footer had.
QString FooterLedgerDigits(const QString& footerText, bool* negative)
{
    QString t = footerText;
    if (t.startsWith(QStringLiteral("￥")))
        t.remove(0, 1);
    if (negative)
        *negative = false;
    if (t.isEmpty())
        return QString();
    return LedgerDigits(ShortestDecimal(MoneyTextToFloat(t)), negative);
}

// Box k counts from the right, starting at 1, and its line stands on its right edge. Boxes 1 and 2
// hold the decimals, so the line of box 3 is the decimal point, in red. From there each group of
// three digits ends at a green line: box 6 holds the thousands digit, and its line parts it from
// the hundreds.
QColor LedgerLineColor(int k)
{
    if (k == 3)
        return QColor(0xFF, 0, 0);
    if (k == 1 || k == 6 || k == 9 || k == 12 || k == 15 || k == 18)
        return QColor(0, 0x80, 0);
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
}

int LedgerBoxCount(int digitCount, int moneyBoxes, int availableWidth)
{
    // There are at least as many boxes as digits, unless the width, counted at 11 pixels a box,
    // allows fewer. With 6 digits, 12 money boxes and 100 pixels, 12 exceeds 9.09 and 9 boxes
    // remain.
    int n = qMax(digitCount, moneyBoxes);
    const double fit = double(availableWidth) / 11.0;
    if (n > fit)
        n = int(std::lround(fit));
    return qMax(0, n);
}

TLedgerCell LayoutLedger(const QRect& cell, const QFontMetrics& metrics, const QString& digits, bool negative,
                         int boxCount)
{
    TLedgerCell ledger;
    ledger.Digits = digits;
    ledger.Negative = negative;
    // With fewer boxes than digits the leading digits are the ones left out, since boxes are
    // filled from the right; PaintLedger marks such an amount.
    ledger.Cut = digits.size() > boxCount;
    // PaintLedger works out the same width from the painter's font, so that font must be the one
    // these metrics were taken from.
    const int boxWidth = metrics.horizontalAdvance(QLatin1Char('0')) + 4;
    const int right = cell.right();
    for (int k = 1; k <= boxCount; ++k) {
        TLedgerBox box;
        box.Index = k;
        box.LineX = right - (k - 1) * boxWidth;
        // The box ends on its line: its right edge equals LineX, and the next box to the left ends
        // one pixel before this one starts.
        box.Rect = QRect(box.LineX - boxWidth + 1, cell.top(), boxWidth, cell.height());
        // Digits are taken from the end of the text: for "12345", box 1 gets 5, box 3 gets 3, and
        // box 6 stays blank.
        box.Digit = k <= digits.size() ? digits.at(digits.size() - k) : QLatin1Char(' ');
        box.LineColor = LedgerLineColor(k);
        ledger.Boxes << box;
    }
    return ledger;
}

void PaintLedger(QPainter* painter, const QRect& cell, const TLedgerCell& ledger, const QColor& digitColor,
                 const QColor& brush)
{
    painter->save();
    painter->setClipRect(cell);
    // The whole cell is filled first, so the ledger covers text that was drawn there before.
    painter->fillRect(cell, brush);
    const QFontMetrics fm(painter->font());
    const int y = cell.top() + (cell.height() - fm.height()) / 2 + fm.ascent();
    const int boxWidth = fm.horizontalAdvance(QLatin1Char('0')) + 4;
    // Follows the left edge of the last box drawn, which is the leftmost one; without boxes it
    // stays at the right edge of the cell.
    int left = cell.right();
    for (const TLedgerBox& box : ledger.Boxes) {
        painter->setPen(ledger.Negative ? QColor(0xFF, 0, 0) : digitColor);
        painter->drawText(QPoint(box.LineX - boxWidth + 2, y), QString(box.Digit));
        painter->setPen(box.LineColor);
        painter->drawLine(box.LineX, cell.top(), box.LineX, cell.bottom());
        left = box.Rect.left();
    }
    if (ledger.Cut) {
        // The leading digits did not fit: a mark in the corner says the amount is cut.
        const int x = qMax(cell.left(), left);
        const QPoint mark[3] = {QPoint(x, cell.top()), QPoint(x + 5, cell.top()), QPoint(x, cell.top() + 5)};
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xFF, 0, 0));
        painter->drawPolygon(mark, 3);
    }
    painter->restore();
}

// ---- Current record ------------------------------------------------------------------------

void LinkCurrentRow(QTableView* grid, TQXQuery* query)
{
    if (!grid || !query || !grid->selectionModel())
        return;
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, query,
                     [query](const QModelIndex& current) {
                         // RecNo counts from 1 and model rows from 0. The comparison ends the
                         // round trip when the move came from the query itself, and outside browse
                         // state a move in the grid leaves the record where it is.
                         if (current.isValid() && query->State() == dsBrowse && query->RecNo() != current.row() + 1)
                             query->SetRecNo(current.row() + 1);
                     });
    QObject::connect(query, &TQXQuery::CurrentRowChanged, grid, [grid, query](int row) {
        if (row < 0)
            return;
        QItemSelectionModel* selection = grid->selectionModel();
        const QModelIndex current = grid->currentIndex();
        const QModelIndex target = query->index(row, current.isValid() ? current.column() : 0);
        // The current record stands out from the start, as after a click on it; rows the
        // user has marked besides it stay marked.
        const QItemSelection marked = selection->selection();
        // One range of one row, or nothing, is an ordinary selection that may follow the record.
        // Several ranges, or a range over several rows, are taken as the user's marks.
        const bool single = marked.isEmpty() || (marked.size() == 1 && marked.first().top() == marked.first().bottom());
        const bool rows = grid->selectionBehavior() == QAbstractItemView::SelectRows;
        const bool canSelect = grid->selectionMode() != QAbstractItemView::NoSelection
            && grid->selectionBehavior() != QAbstractItemView::SelectColumns;
        const bool shown = rows ? selection->isRowSelected(row, QModelIndex()) : selection->isSelected(target);
        // The selection is replaced when the grid allows it, no marks would be lost, and the
        // record is not shown as selected yet.
        const bool select = canSelect && single && !shown;
        // The early return applies when neither the position nor the selection has to change. A
        // current row that is not yet highlighted still goes on, so that it gets its selection.
        if (current.isValid() && current.row() == row && !select)
            return;
        // NoUpdate moves the current index and leaves the marked rows as they are.
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
        if (select)
            flags = rows ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                         : QItemSelectionModel::ClearAndSelect;
        selection->setCurrentIndex(target, flags);
    });
}

void SetupGridView(QTableView* grid)
{
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // RowHeight() reads this default size, and both the empty rows below the records and the
    // footer strip are measured by it.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Without this the style's minimum width would apply, and SetColumnWidth could not make a
    // column as narrow as it is asked to.
    grid->horizontalHeader()->setMinimumSectionSize(0);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setWordWrap(false);
    // The selected row in the dark blue the windows' own cell colours are chosen against
    // (their marked texts are light), in an active window and in an inactive one.
    QPalette p = grid->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, QColor(0, 0, 0x80));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    grid->setPalette(p);
}

// Draws rows that have no record behind them, starting at viewport position y. Columns are placed
// by the header, so the cells follow scrolling, moved sections and hidden ones.
void PaintRowsBelowRecords(QTableView* grid, QPainter& painter, int y, int rows, int rh, const QColor& gridColor,
                           const std::function<void(const QRect& cell, int column)>& paintCell)
{
    QHeaderView* header = grid->horizontalHeader();
    int lastRight = -1;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        const int x = header->sectionViewportPosition(column);
        const int w = header->sectionSize(column);
        lastRight = qMax(lastRight, x + w - 1);
        for (int r = 0; r < rows; ++r)
            paintCell(QRect(x, y + r * rh, w - 1, rh - 1), column);
        if (grid->showGrid()) {
            painter.setPen(gridColor);
            painter.drawLine(x + w - 1, y, x + w - 1, y + rows * rh - 1);
        }
    }
    // lastRight stays at -1 when no column is shown, and then there are no lines to draw.
    // Otherwise each line ends at the last column: with y 40 and rows of 20 they lie at 59 and 79.
    if (grid->showGrid() && lastRight >= 0) {
        painter.setPen(gridColor);
        for (int r = 0; r < rows; ++r)
            painter.drawLine(0, y + (r + 1) * rh - 1, lastRight, y + (r + 1) * rh - 1);
    }
}

// ---- Widths ----------------------------------------------------------------------------

int CharsFromPixels(int pixels)
{
    const bool negative = pixels < 0;
    const qint64 scaled = qint64(negative ? -pixels : pixels) * 16;
    qint64 chars = scaled / 100;
    const qint64 rest = scaled % 100;
    if (rest > 50 || (rest == 50 && (chars % 2) == 1))
        ++chars;
    return int(negative ? -chars : chars);
}

int PixelsFromChars(int chars)
{
    const bool negative = chars < 0;
    const qint64 c = negative ? -qint64(chars) : qint64(chars);
    // Multiplies by 6.25 as 25/4; the added 2 rounds to the nearest, halves upwards. One character
    // gives 27/4 = 6 pixels, two give 52/4 = 13. CharsFromPixels turns both back into 1 and 2.
    const qint64 pixels = (c * 25 + 2) / 4;
    return int(negative ? -pixels : pixels);
}

TGridWidths::TGridWidths(const QFont& font)
{
    const QFontMetricsF fm(font);
    double widest = fm.horizontalAdvance(QChar(0x6838)) / 2; // 核
    for (char16_t c : u"0123456789-:.")
        if (c)
            widest = qMax(widest, fm.horizontalAdvance(QChar(c)));
    // The lower bound of 6.25 is the stored pixels per character, so the scaling in
    // ShownFromStored can widen a column but not narrow it.
    m_charWidth = qMax(6.25, widest);
}

// Stored widths count 6.25 pixels to a character; the screen uses the measured character width
// plus Padding. With a width of 7.5, a stored 50 is shown as 60 + Padding, and StoredFromShown
// leads back to 50. Zero and negative widths give 0 without padding.
int TGridWidths::ShownFromStored(int pixels) const
{
    if (pixels <= 0)
        return 0;
    return int(std::lround(pixels * m_charWidth / 6.25)) + Padding;
}

int TGridWidths::StoredFromShown(int pixels) const
{
    // Nothing is left for characters once the padding is taken off, so such a width is stored as
    // 0.
    if (pixels <= Padding)
        return 0;
    return int(std::lround((pixels - Padding) * 6.25 / m_charWidth));
}

QString RoundFooterText(const TFieldsData& definition, const QString& footerText)
{
    // Texts pass unchanged unless the definition is of kind "N" and names its decimals. An empty
    // footer must stay empty, so it is kept from being read as a number.
    if (definition.Decimals.isEmpty() || definition.Kind != QLatin1String("N") || footerText.isEmpty())
        return footerText;
    const int decimals = int(std::lround(MoneyTextToFloat(definition.Decimals)));
    return TrimDecimalText(FormatRounded(decimals, definition.RoundRule, MoneyTextToFloat(footerText)));
}

// Replaces the first run of the characters 0 # , . by the count and keeps the text around it.
// "共#,##0条" with 1234 gives "共1,234条". The length of the run does not matter: "000" with 5 gives
// "5". A format without such characters is returned as it stands, without the count.
QString FormatCountText(const QString& format, qint64 count)
{
    if (format.isEmpty())
        return QString::number(count);
    auto placeholder = [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    int start = 0;
    while (start < format.size() && !placeholder(format[start]))
        ++start;
    if (start == format.size())
        return format;
    int end = start;
    while (end < format.size() && placeholder(format[end]))
        ++end;
    const QString run = format.mid(start, end - start);
    QString number = QString::number(count);
    if (run.contains(QLatin1Char(','))) {
        QLocale c = QLocale::c();
        // The C locale leaves group separators out by default; resetting its options brings the
        // commas in.
        c.setNumberOptions(QLocale::DefaultNumberOptions);
        number = c.toString(count);
    }
    return format.left(start) + number + format.mid(end);
}

// ---- Footer strip ----------------------------------------------------------------------------

class TFooterStrip : public QWidget {
public:
    explicit TFooterStrip(TCustomDBGridEh* grid) : QWidget(grid), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_grid->paintFooter(&p);
    }

private:
    TCustomDBGridEh* m_grid;
};

// ---- Delegate ------------------------------------------------------------------------------------

TDBGridEhDelegate::TDBGridEhDelegate(TCustomDBGridEh* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TDBGridEhDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_grid->PaintDataCell(painter, option, index);
}

// ---- Grid --------------------------------------------------------------------------------------------

TCustomDBGridEh::TCustomDBGridEh(QWidget* parent) : QTableView(parent)
{
    // The record set it shows enables and disables it through the binding.
    InstallWidgetBinding();
    setItemDelegate(new TDBGridEhDelegate(this));
    SetupGridView(this);
    horizontalHeader()->setSectionsMovable(true);
    m_strip = new TFooterStrip(this);
    m_strip->hide();
    // A long list's footers follow its first screen instead of holding it up.
    SumList.Background = true;
    // The strip is a widget of its own, so the view's repainting does not reach it. Resized, moved
    // or scrolled columns have to trigger its update, or the footers would stand under the wrong
    // columns.
    auto repaintStrip = [this] { m_strip->update(); };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, repaintStrip);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, repaintStrip);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintStrip);
}

// The callback set in RecalcFooters captures this grid, so sums still pending are given up before
// the grid goes.
TCustomDBGridEh::~TCustomDBGridEh() { SumList.Abandon(); }

void TCustomDBGridEh::SetQuery(TQXQuery* query)
{
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    // The model comes first: LinkCurrentRow needs the selection model that this call creates.
    setModel(query);
    if (query) {
        connect(query, &QAbstractItemModel::modelReset, this, [this] { ModelWasReset(); });
        connect(query, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int, int) {
            if (o == Qt::Horizontal)
                BuildDefaultColumns();
        });
        connect(query, &QAbstractItemModel::dataChanged, m_strip, [this] { m_strip->update(); });
        LinkCurrentRow(this, query);
    }
    // Also runs for a null query, so nothing of the former record set stays behind in the footers
    // or the widths kept for hidden columns.
    ModelWasReset();
}

void TCustomDBGridEh::ModelWasReset()
{
    SumList.Abandon();
    // Widths and footers are keyed by column number, which may mean another field after the reset.
    // BuildDefaultColumns fills the hidden widths anew; the footers stay empty until they are set
    // up through ColumnFooter.
    m_hiddenWidths.clear();
    m_footers.clear();
    m_footerResults.clear();
    m_footerColumns.clear();
    BuildDefaultColumns();
    m_strip->update();
}

void TCustomDBGridEh::BuildDefaultColumns()
{
    if (!m_query)
        return;
    // The former value is put back at the end, so a call made while the flag is already set does
    // not clear it for its caller.
    const bool was = m_programmatic;
    m_programmatic = true;
    const QFontMetrics fm(font());
    const TGridWidths widths(font());
    for (int c = 0; c < m_query->FieldCount() && c < ColumnCount(); ++c) {
        const TQXFieldInfo& info = m_query->FieldInfo(c);
        int width;
        if (info.DisplayWidth > 0) {
            width = widths.ShownFromChars(info.DisplayWidth);
        } else {
            // Without a display width the field length decides, up to 40 characters: a length of
            // 200 counts as 40, and an unknown length as 10. The width never falls below the
            // caption plus 8 pixels.
            const int chars = info.Length > 0 ? qMin(info.Length, 40) : 10;
            width = qMax(widths.ShownFromChars(chars), fm.horizontalAdvance(info.DisplayLabel) + 8);
        }
        // Visibility goes before width, so that SetColumnWidth finds the final state and sends the
        // width either to the header or to the store for hidden columns.
        SetColumnVisible(c, info.Visible);
        SetColumnWidth(c, width);
    }
    m_programmatic = was;
}

int TCustomDBGridEh::RowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

// One row is counted besides the record rows, and an empty set counts as one record: 0 records
// give 2, 5 give 6. With HundredRows the answer is 100, which is that one row and the 99 that
// paintEvent fills up to.
int TCustomDBGridEh::GridRowCount() const
{
    const int records = model() ? model()->rowCount() : 0;
    if (HundredRows)
        return 100;
    return qMax(records, 1) + 1;
}

int TCustomDBGridEh::ColumnCount() const
{
    return model() ? model()->columnCount() : 0;
}

bool TCustomDBGridEh::ColumnExists(int column) const
{
    // Goes by the field's own Visible flag, not by the header: a column hidden through
    // SetColumnVisible still exists, although ColumnVisible answers false for it.
    return m_query && column >= 0 && column < m_query->FieldCount() && m_query->FieldInfo(column).Visible;
}

int TCustomDBGridEh::ExistingColumnCount() const
{
    int n = 0;
    for (int c = 0; c < ColumnCount(); ++c)
        n += ColumnExists(c) ? 1 : 0;
    return n;
}

int TCustomDBGridEh::ColumnOfField(const QString& fieldName) const
{
    return m_query ? m_query->FieldIndex(fieldName.toUpper()) : -1;
}

QString TCustomDBGridEh::FieldNameOfColumn(int column) const
{
    if (!m_query || column < 0 || column >= m_query->FieldCount())
        return QString();
    return m_query->FieldInfo(column).Name;
}

int TCustomDBGridEh::ColumnWidth(int column) const
{
    // Qt reports a size of 0 for a hidden section, so the remembered width is returned in its
    // place.
    if (horizontalHeader()->isSectionHidden(column))
        return m_hiddenWidths.value(column, horizontalHeader()->defaultSectionSize());
    return horizontalHeader()->sectionSize(column);
}

void TCustomDBGridEh::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= ColumnCount())
        return;
    width = qMax(0, width);
    if (horizontalHeader()->isSectionHidden(column))
        m_hiddenWidths[column] = width;
    else
        horizontalHeader()->resizeSection(column, width);
}

bool TCustomDBGridEh::ColumnVisible(int column) const
{
    return column >= 0 && column < ColumnCount() && !horizontalHeader()->isSectionHidden(column);
}

void TCustomDBGridEh::SetColumnVisible(int column, bool visible)
{
    // Returning when nothing changes also protects the remembered width: hiding a hidden column
    // again would overwrite it with 0.
    if (column < 0 || column >= ColumnCount() || ColumnVisible(column) == visible)
        return;
    if (!visible) {
        m_hiddenWidths[column] = horizontalHeader()->sectionSize(column);
        horizontalHeader()->setSectionHidden(column, true);
    } else {
        // Asked before take(), which answers 0 for a missing entry as well as for a stored width
        // of 0.
        const bool known = m_hiddenWidths.contains(column);
        const int width = m_hiddenWidths.take(column);
        horizontalHeader()->setSectionHidden(column, false);
        if (known)
            horizontalHeader()->resizeSection(column, width);
    }
}

int TCustomDBGridEh::ColumnPosition(int column) const
{
    return horizontalHeader()->visualIndex(column);
}

TFieldsData* TCustomDBGridEh::DefinitionOf(const QString& fieldName) const
{
    const QList<TFieldsData*> all = DefinitionsOf(fieldName);
    return all.isEmpty() ? nullptr : all.first();
}

// A field may have several definitions, and the painting code applies them in list order. The
// pointers lead into FieldsData itself, so they must not be kept across a change to that list.
// Names are compared with case.
QList<TFieldsData*> TCustomDBGridEh::DefinitionsOf(const QString& fieldName) const
{
    QList<TFieldsData*> found;
    if (fieldName.isEmpty())
        return found;
    for (TFieldsData& def : FieldsData)
        if (def.FieldName == fieldName)
            found << &def;
    return found;
}

// ---- Cells ---------------------------------------------------------------------------------------

TGridField TCustomDBGridEh::FieldOfIndex(const QModelIndex& index) const
{
    // Value is the field's own value from the query, while Text is what the model displays; the
    // ledger is built from Text.
    TGridField field;
    field.Row = index.row();
    field.Column = index.column();
    if (m_query && index.column() < m_query->FieldCount()) {
        field.FieldName = m_query->FieldInfo(index.column()).Name;
        field.Value = m_query->RowValue(index.row(), index.column());
    }
    field.Text = index.data(Qt::DisplayRole).toString();
    return field;
}

TGridDrawState TCustomDBGridEh::StateOf(const QStyleOptionViewItem& option) const
{
    TGridDrawState state = 0;
    if (option.state & QStyle::State_Selected)
        state |= gdSelected;
    if (option.state & QStyle::State_HasFocus)
        state |= gdFocused;
    return state;
}

TGridCanvas TCustomDBGridEh::DefaultCanvas(const QStyleOptionViewItem& option) const
{
    TGridCanvas canvas;
    canvas.Font = font();
    const bool selected = option.state & QStyle::State_Selected;
    canvas.BrushColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
    canvas.FontColor = palette().color(selected ? QPalette::HighlightedText : QPalette::Text);
    return canvas;
}

void TCustomDBGridEh::PaintDataCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const TGridField field = FieldOfIndex(index);
    const TGridDrawState state = StateOf(option);
    TGridCanvas canvas = DefaultCanvas(option);
    // Comes before any drawing, so that the colours and font it sets in the canvas take effect in
    // the fill and text below and in DrawDataCellEh.
    ApplyCellAttr(field, canvas, state);
    const QRect rect = option.rect;
    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, canvas.BrushColor);
    painter->setFont(canvas.Font);
    painter->setPen(canvas.FontColor);
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    const QRect textRect = rect.adjusted(2, 2, -3, 0);
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    // The model decides the horizontal alignment, with left as the fallback; vertically the text
    // is kept at the top.
    flags |= (align & Qt::AlignRight) ? Qt::AlignRight : (align & Qt::AlignHCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    painter->drawText(textRect, flags, field.Text);
    painter->restore();
    // Called after restore(), so the clip, pen and font set above do not carry over into the
    // handler or the ledger.
    DrawDataCellEh(painter, rect, field, state, canvas);
}

void TCustomDBGridEh::DrawDataCellEh(QPainter* painter, const QRect& rect, const TGridField& field,
                                     TGridDrawState state, const TGridCanvas& canvas)
{
    // The handler draws over the plain text, and the ledger comes after it, so in a money column
    // the ledger covers both.
    if (OnDrawDataCell)
        OnDrawDataCell(this, painter, rect, field, state);
    for (const TFieldsData* def : DefinitionsOf(field.FieldName)) {
        if (!def->IsMoney)
            continue;
        bool negative = false;
        const QString digits = LedgerDigits(field.Text, &negative);
        painter->save();
        painter->setFont(canvas.Font);
        const TLedgerCell ledger = LayoutLedger(rect, QFontMetrics(canvas.Font), digits, negative,
                                                LedgerBoxCount(int(digits.size()), def->MoneyBoxes, rect.width()));
        PaintLedger(painter, rect, ledger, canvas.FontColor, canvas.BrushColor);
        painter->restore();
    }
}

// ---- Rows below the last record ------------------------------------------------------------------

void TCustomDBGridEh::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    m_paintedEmptyRows = 0;
    if (!HundredRows)
        return;
    const bool open = m_query && m_query->GetActive();
    const int records = open && model() ? model()->rowCount() : 0;
    // Records and empty rows together make 99, so 99 or more records leave nothing to fill. A
    // closed query counts as having no records.
    const int fill = 99 - records;
    if (fill <= 0)
        return;
    const int rh = RowHeight();
    int y = 0;
    if (records > 0)
        y = rowViewportPosition(records - 1) + rowHeight(records - 1);
    const int height = viewport()->height();
    if (y >= height)
        return;
    // Rounded up, so that a row cut off by the lower edge is drawn too: 50 free pixels with rows
    // of 20 give (50 + 19) / 20 = 3.
    const int rows = qMin(fill, (height - y + rh - 1) / rh);
    m_paintedEmptyRows = rows;

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor gridColor = QColor::fromRgb(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter p(viewport());
    p.setFont(font());
    PaintRowsBelowRecords(this, p, y, rows, rh, gridColor, [&](const QRect& cell, int column) {
        for (const TFieldsData* def : DefinitionsOf(FieldNameOfColumn(column))) {
            if (!def->IsMoney)
                continue;
            // Empty digits leave just the ruled boxes. The cell is one pixel narrower than its
            // section, so the pixel is added back when the boxes are counted.
            const TLedgerCell ledger = LayoutLedger(cell, p.fontMetrics(), QString(), false,
                                                    LedgerBoxCount(0, def->MoneyBoxes, cell.width() + 1));
            PaintLedger(&p, cell, ledger, palette().color(QPalette::Text), palette().color(QPalette::Base));
        }
    });
}

// ---- Footer strip -------------------------------------------------------------------------------

void TCustomDBGridEh::SetFooterRowCount(int rows)
{
    m_footerRows = qBound(0, rows, 1);
    m_strip->setVisible(m_footerRows > 0);
    // The viewport has to give up or take back the strip's height at once, not at the next resize.
    updateGeometries();
}

QWidget* TCustomDBGridEh::FooterStrip() const
{
    return m_strip;
}

void TCustomDBGridEh::placeFooterStrip()
{
    // The constructor changes header settings before it creates the strip, and a geometry update
    // may arrive in between.
    if (!m_strip)
        return;
    const QRect vp = viewport()->geometry();
    m_strip->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), m_footerRows * RowHeight());
    m_strip->update();
}

void TCustomDBGridEh::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeFooterStrip();
}

void TCustomDBGridEh::updateGeometries()
{
    QTableView::updateGeometries();
    // The table view sets the margins for its headers; the footer strip takes its row below.
    const QMargins m = viewportMargins();
    const int bottom = m_footerRows * RowHeight();
    // Setting margins lays the viewport out again, so it is done just when the bottom one differs.
    if (m.bottom() != bottom)
        setViewportMargins(m.left(), m.top(), m.right(), bottom);
    placeFooterStrip();
}

// Creates an empty footer for a column that has none. Changes to the type or field of a sum or
// count show after the next RecalcFooters().
TColumnFooterEh& TCustomDBGridEh::ColumnFooter(int column)
{
    return m_footers[column];
}

void TCustomDBGridEh::RecalcFooters()
{
    m_footerResults.clear();
    m_footerColumns.clear();
    SumList.SumCollection.clear();
    // SumCollection and m_footerColumns are filled side by side: entry k of one belongs to entry k
    // of the other, and takeFooterResults relies on it. Static and empty footers need no sum and
    // are left out of both.
    for (auto it = m_footers.cbegin(); it != m_footers.cend(); ++it) {
        if (it->ValueType != fvtSum && it->ValueType != fvtCount)
            continue;
        TSumItem item;
        if (it->ValueType == fvtSum) {
            item.GroupOperation = goSum;
            // A sum without a field name adds up its own column; a count passes its field name on
            // even when it is empty.
            item.FieldName = it->FieldName.isEmpty() ? FieldNameOfColumn(it.key()) : it->FieldName;
        } else {
            item.GroupOperation = goCount;
            item.FieldName = it->FieldName;
        }
        SumList.SumCollection << item;
        m_footerColumns << it.key();
    }
    if (SumList.Active) {
        // Set before the calculation starts, since background results are delivered through it.
        // Results that are ready on return are taken directly below.
        SumList.OnResultsReady = [this] { takeFooterResults(); };
        SumList.RecalcAll(m_query);
        if (!SumList.ResultsPending())
            takeFooterResults();
    }
    m_strip->update();
}

void TCustomDBGridEh::takeFooterResults()
{
    m_footerResults.clear();
    for (int k = 0; k < m_footerColumns.size() && k < SumList.SumCollection.size(); ++k) {
        const TSumItem& item = SumList.SumCollection[k];
        const TColumnFooterEh footer = m_footers.value(m_footerColumns[k]);
        m_footerResults[m_footerColumns[k]] =
            footer.ValueType == fvtCount ? FormatCountText(footer.DisplayFormat, item.Count) : item.ResultText;
    }
    m_strip->update();
}

bool TCustomDBGridEh::FooterPending() const { return SumList.ResultsPending(); }

// Differs from shownFooterText by waiting, so code that reads a footer can block here while
// painting does not.
QString TCustomDBGridEh::FooterText(int column) const
{
    // Whoever reads a footer gets its value: pending results are waited for.
    auto* self = const_cast<TCustomDBGridEh*>(this);
    if (self->SumList.ResultsPending())
        self->SumList.WaitForResults();
    return shownFooterText(column);
}

QString TCustomDBGridEh::shownFooterText(int column) const
{
    const TColumnFooterEh footer = m_footers.value(column);
    QString text;
    switch (footer.ValueType) {
    case fvtSum:
    case fvtCount:
        text = m_footerResults.value(column);
        break;
    case fvtStaticText:
        text = footer.Value;
        break;
    case fvtNon:
        break;
    }
    // With several definitions for the field, each rounds the result of the one before.
    for (const TFieldsData* def : DefinitionsOf(FieldNameOfColumn(column)))
        text = RoundFooterText(*def, text);
    return text;
}

void TCustomDBGridEh::paintFooter(QPainter* painter)
{
    const int h = m_strip->height();
    const QColor back = palette().color(QPalette::Button);
    painter->fillRect(m_strip->rect(), back);
    painter->setFont(font());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor gridColor = QColor::fromRgb(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        // The last pixel of the section is kept for the line drawn at cell.right() + 1.
        const QRect cell(header->sectionViewportPosition(column), 0, header->sectionSize(column) - 1, h - 1);
        if (cell.width() <= 0)
            continue;
        // Painting never waits: sums still being added up show once they are in.
        const QString text = shownFooterText(column);
        const TColumnFooterEh footer = m_footers.value(column);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(cell.adjusted(2, 0, -3, 0), int(footer.Alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                          text);
        // The text is already drawn at this point. A money definition covers it with the ledger,
        // and one that names a FooterField blanks the cell.
        for (const TFieldsData* def : DefinitionsOf(FieldNameOfColumn(column))) {
            if (def->IsMoney) {
                bool negative = false;
                const QString digits = FooterLedgerDigits(text, &negative);
                const TLedgerCell ledger =
                    LayoutLedger(cell, painter->fontMetrics(), digits, negative,
                                 LedgerBoxCount(int(digits.size()), def->MoneyBoxes, header->sectionSize(column)));
                PaintLedger(painter, cell, ledger, palette().color(QPalette::ButtonText), back);
            } else if (!def->FooterField.isEmpty()) {
                painter->fillRect(cell, back);
            }
        }
        painter->setPen(gridColor);
        painter->drawLine(cell.right() + 1, 0, cell.right() + 1, h - 1);
        // The handler comes last, so it can draw over the text, the ledger and the blanked cell.
        if (OnDrawFooterCell)
            OnDrawFooterCell(this, painter, cell, column, text);
    }
    painter->setPen(gridColor);
    painter->drawLine(0, 0, m_strip->width() - 1, 0);
}
