// The table control: page and zoom, painting, the mouse, the in-place editor and storage.
#include "ReportControl.h"
#include "QXFun.h"
#include <QContextMenuEvent>
#include <QFile>
#include <QSaveFile>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QTextEdit>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace {

// Measured in page pixels, inwards from the cell's right or bottom edge.
constexpr int EdgeGrip = 3;      // how near an edge the sizing cursor shows
// Counted in GBK bytes, not characters: a Chinese character takes two, so 1500 of them fill a
// cell.
constexpr int MaxTextBytes = 3000;

// Page pixels to widget pixels; at zoom 50 a width of 758 becomes 379. Both directions round, so
// below 100 percent a value sent there and back may differ slightly. The zoom must not be 0, as
// unscaled divides by it.
int scaled(int value, int zoom) { return TruncHalfUp(double(value) * zoom / 100.0); }
int unscaled(int value, int zoom) { return TruncHalfUp(double(value) * 100.0 / zoom); }

// A cell's text is stored with CR LF breaks, the editor's with LF.
QString toEditorText(QString text)
{
    // Pairs are replaced before single CRs; the other way round each CR LF would turn into two
    // line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
// Expects text with bare LF breaks: a CR LF passed in would come out as CR CR LF.
QString fromEditorText(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }

} // namespace

bool IsPrinterInstalled() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

TReportControl::TReportControl(QWidget* parent) : QWidget(parent)
{
    // The page is white wherever the control sits: without a role of its own it would
    // take its parent's (the editor's scroll area paints with the dark one).
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Without tracking, move events arrive only while a button is held, and the sizing cursor
    // would not show when the pointer merely passes over an edge.
    setMouseTracking(true);
    ResetPageSize();
}

TReportControl::~TReportControl()
{
    // The selection holds plain pointers into the table's lines, so it is emptied before the cells
    // are deleted.
    m_selected.clear();
    m_table.ClearLines();
}

// ---- Page, zoom and margins ----

void TReportControl::ResetPageSize()
{
    TReportPageSetup& page = m_table.Page();
    const bool printer = IsPrinterInstalled();
    // A saved width of 0 means that no page size has been settled yet. Without a printer the saved
    // size is put back; with one, and a size already saved, the page keeps the size it has.
    if (!printer && SavedPageWidth != 0) {
        page.PageWidth = SavedPageWidth;
        page.PageHeight = SavedPageHeight;
    }
    if (SavedPageWidth == 0) {
        // Fallback size, which stands when there is no printer or the printer reports no usable
        // area.
        page.PageWidth = 758;
        page.PageHeight = 1037;
        if (printer) {
            QPrinter device(QPrinterInfo::defaultPrinter().isNull() ? QPrinterInfo::availablePrinters().first()
                                                                    : QPrinterInfo::defaultPrinter());
            const int dpi = device.resolution();
            const QRect area = device.pageLayout().paintRectPixels(dpi);
            if (dpi > 0 && area.width() > 0 && area.height() > 0) {
                // Printer dots become pixels at 96 to the inch: 4800 dots at 600 dpi are 8 inches,
                // so 768 pixels.
                page.PageWidth = TruncHalfUp(double(area.width()) / dpi * 96);
                page.PageHeight = TruncHalfUp(double(area.height()) / dpi * 96);
            }
        }
    }
    SavedPageWidth = page.PageWidth;
    SavedPageHeight = page.PageHeight;
    resizeToZoom();
}

void TReportControl::resizeToZoom()
{
    // The widget is as large as the zoomed page. An open editor is placed in widget pixels, so it
    // has to be moved along with the zoom.
    resize(scaled(PageWidth(), Zoom()), scaled(PageHeight(), Zoom()));
    if (m_editor)
        placeEditor();
    update();
}

void TReportControl::SetPageSize(int width, int height)
{
    m_table.Page().PageWidth = width;
    m_table.Page().PageHeight = height;
    // The saved copy follows, otherwise a later ResetPageSize without a printer would bring the
    // former size back.
    SavedPageWidth = width;
    SavedPageHeight = height;
    resizeToZoom();
}

void TReportControl::SetZoom(int percent)
{
    m_table.Page().Zoom = std::clamp(percent, MinZoom, MaxZoom);
    // Reads the zoom back instead of storing percent, so the remembered value is the clamped one.
    m_savedZoom = Zoom();
    ResetPageSize();
    update();
}

TReportControl::TMargins TReportControl::GetMargin() const
{
    const TReportPageSetup& page = m_table.Page();
    return {page.LeftMarginMm, page.TopMarginMm, page.RightMarginMm, page.BottomMarginMm};
}

void TReportControl::SetMargin(int left, int top, int right, int bottom)
{
    TReportPageSetup& page = m_table.Page();
    // Unchanged margins return early and spare the layout of all lines.
    if (left == page.LeftMarginMm && top == page.TopMarginMm && right == page.RightMarginMm &&
        bottom == page.BottomMarginMm)
        return;
    page.LeftMarginMm = left;
    page.TopMarginMm = top;
    page.RightMarginMm = right;
    page.BottomMarginMm = bottom;
    // Page pixels per millimetre of the A4 page, rounded half to even.
    const auto px = [](int mm, double perMm) { return int(std::nearbyint(mm * perMm)); };
    // The factors are 758 / 210 and 1037 / 297, the fallback page spread over A4 in millimetres. A
    // margin of 20 gives 72 pixels at the sides (72.19) and 70 at top and bottom (69.83). They do
    // not follow a changed page size.
    page.PageLeftMargin = px(left, 3.6095238);
    page.PageRightMargin = px(right, 3.6095238);
    page.PageTopMargin = px(top, 3.49158249158);
    page.PageBottomMargin = px(bottom, 3.49158249158);
    UpdateLines();
    update();
}

QPoint TReportControl::ToPage(QPoint p) const { return {unscaled(p.x(), Zoom()), unscaled(p.y(), Zoom())}; }

QRect TReportControl::ToWidget(const TReportRect& r) const
{
    // Width and height are differences of scaled edges, not scaled lengths, so two cells that
    // share an edge still share it after rounding, with no gap or overlap.
    const int l = scaled(r.Left, Zoom()), t = scaled(r.Top, Zoom());
    return QRect(l, t, scaled(r.Right, Zoom()) - l, scaled(r.Bottom, Zoom()) - t);
}

// ---- Painting ----

void TReportControl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const int zoom = Zoom();
    const QRect dirty = event->rect();
    // The area to repaint in page pixels. QRect's right and bottom are the last pixels inside,
    // hence the inner + 1; the outer one makes up for rounding, so that a cell at the border is
    // not missed.
    const TReportRect area{unscaled(dirty.left(), zoom), unscaled(dirty.top(), zoom),
                           unscaled(dirty.right() + 1, zoom) + 1, unscaled(dirty.bottom() + 1, zoom) + 1};
    // From here on drawing is in page pixels. A pen of width 0 is cosmetic and stays one device
    // pixel wide at each zoom.
    painter.scale(zoom / 100.0, zoom / 100.0);

    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(QRectF(0, 0, PageWidth() - 1, PageHeight() - 1));

    // The corners of the printable area, two 25-pixel strokes each pointing outwards.
    painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::SolidLine, Qt::FlatCap));
    const int l = PageLeftMargin(), r = PageWidth() - PageRightMargin();
    const int t = PageTopMargin(), b = PageHeight() - PageBottomMargin();
    painter.drawLine(l, t, l, t - 25);
    painter.drawLine(l, t, l - 25, t);
    painter.drawLine(r, t, r, t - 25);
    painter.drawLine(r, t, r + 25, t);
    painter.drawLine(l, b, l, b + 25);
    painter.drawLine(l, b, l - 25, b);
    painter.drawLine(r, b, r, b + 25);
    painter.drawLine(r, b, r + 25, b);

    const auto meets = [](const TReportRect& a, const TReportRect& b) {
        return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
    };
    for (int i = 0; i < LineCount(); ++i) {
        const TReportLine* line = Line(i);
        for (int k = 0; k < line->CellCount(); ++k) {
            const TReportCell* cell = line->Cell(k);
            const TReportRect& rect = cell->CellRect();
            // Leaves the rest of the line at the first cell beyond the area, which relies on the
            // cells of a line being stored from left to right.
            if (rect.Left >= area.Right || rect.Top >= area.Bottom)
                break;
            if (!meets(rect, area))
                continue;
            // ToWidget has already applied the zoom, so the painter's scale is taken off or the
            // picture would be scaled twice. The inset of 3 is therefore in widget pixels.
            // PaintCell comes afterwards and draws over the picture.
            if (cell->HasPicture() && !cell->CellPicture().IsEmpty()) {
                const QImage image = cell->CellPicture().ToImage();
                if (!image.isNull()) {
                    painter.save();
                    painter.resetTransform();
                    painter.drawImage(ToWidget(rect).adjusted(3, 3, -3, -3), image);
                    painter.restore();
                }
            }
            // A cell covered by a merge is not painted itself; its owner is painted in its place.
            if (!cell->OwnerCell())
                cell->PaintCell(painter, PrintLook);
        }
    }

    // XOR with white inverts the colours beneath. Inverting a cell twice would make it look
    // unselected, so this depends on AddSelectedCell refusing duplicates, and the fill is kept to
    // the dirty area.
    if (!PrintLook) {
        painter.save();
        painter.resetTransform();
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        for (const TReportCell* cell : std::as_const(m_selected))
            painter.fillRect(ToWidget(cell->CellRect()).intersected(dirty), Qt::white);
        painter.restore();
    }

    if (m_drag == TDrag::ResizeHeight || m_drag == TDrag::ResizeWidth) {
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        if (m_drag == TDrag::ResizeHeight)
            painter.drawLine(0, m_dragPos, PageWidth(), m_dragPos);
        else
            painter.drawLine(m_dragPos, 0, m_dragPos, PageHeight());
    }
}

// ---- Hit test and selection ----

TReportCell* TReportControl::CellFromPoint(QPoint p) const
{
    TReportCell* found = nullptr;
    for (int i = 0; i < LineCount(); ++i) {
        const TReportLine* line = Line(i);
        const int top = line->LineTop();
        // The lower border is included, so a point there passes this test for two lines and the
        // cell rectangles decide. The break below leaves just the cell loop, so a hit in a later
        // line replaces an earlier one. A covered cell answers with its owner.
        if (p.y() < top || p.y() > top + line->GetLineHeight())
            continue;
        for (int k = 0; k < line->CellCount(); ++k) {
            TReportCell* cell = line->Cell(k);
            const TReportRect& r = cell->CellRect();
            if (p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom) {
                found = cell->OwnerCell() ? cell->OwnerCell() : cell;
                break;
            }
        }
    }
    return found;
}

bool TReportControl::IsCellSelected(const TReportCell* cell) const
{
    return cell && m_selected.contains(const_cast<TReportCell*>(cell));
}

void TReportControl::AddSelectedCell(TReportCell* cell)
{
    // Null is accepted, so the mouse handlers can pass on the result of CellFromPoint unchecked.
    // Refusing duplicates also matters to the inverted painting of the selection.
    if (!cell || m_selected.contains(cell))
        return;
    m_selected.append(cell);
    m_lastSelected = cell;
    m_selectionFont = cell->LogFont();
    update(ToWidget(cell->CellRect()));
}

void TReportControl::RemoveSelectedCell(TReportCell* cell)
{
    if (m_selected.removeAll(cell) > 0)
        update(ToWidget(cell->CellRect()));
}

void TReportControl::ClearSelection()
{
    if (m_selected.isEmpty())
        return;
    // m_lastSelected and m_selectionFont are left alone, so they outlast the selection they came
    // from.
    m_selected.clear();
    update();
}

void TReportControl::selectInRect(QPoint p, bool shift)
{
    // The corners are sorted, so the drag may run in either direction. The overlap test is strict,
    // and a band without extent could miss what it touches: a drag from x 40 to 40 is therefore
    // widened to 40 to 41.
    TReportRect band{std::min(DragPosition.x(), p.x()), std::min(DragPosition.y(), p.y()),
                     std::max(DragPosition.x(), p.x()), std::max(DragPosition.y(), p.y())};
    if (band.Right == band.Left)
        band.Right += 1;
    if (band.Bottom == band.Top)
        band.Bottom += 1;
    const auto meets = [&band](const TReportRect& r) {
        return r.Left < band.Right && band.Left < r.Right && r.Top < band.Bottom && band.Top < r.Bottom;
    };
    if (!shift) {
        // Runs backwards because each removal shifts the entries behind it. With Shift this is
        // skipped, and cells the band has left stay selected.
        for (int i = int(m_selected.size()) - 1; i >= 0; --i) {
            if (!meets(m_selected[i]->CellRect()))
                RemoveSelectedCell(m_selected[i]);
        }
    }
    for (int i = 0; i < LineCount(); ++i) {
        const TReportLine* line = Line(i);
        if (!meets(line->LineRect()))
            continue;
        for (int k = 0; k < line->CellCount(); ++k) {
            TReportCell* cell = line->Cell(k);
            if (!meets(cell->CellRect()))
                continue;
            AddSelectedCell(cell->OwnerCell() ? cell->OwnerCell() : cell);
        }
    }
}

// ---- The mouse ----

bool TReportControl::nearRight(const TReportCell* cell, QPoint p) const
{
    // With Right at 100, columns 97 to 99 count; column 100 belongs to the next cell.
    return cell && p.x() >= cell->CellRect().Right - EdgeGrip && p.x() < cell->CellRect().Right;
}

bool TReportControl::nearBottom(const TReportCell* cell, QPoint p) const
{
    return cell && p.y() >= cell->CellRect().Bottom - EdgeGrip && p.y() <= cell->CellRect().Bottom;
}

void TReportControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (Zoom() != 100) {
        // A click on a zoomed page only brings it back to full size.
        m_table.Page().Zoom = 100;
        ResetPageSize();
        repaint();
        return;
    }
    // Committing lays the lines out again and may shift cells, so it has to come before the hit
    // test.
    commitEditor();
    const QPoint p = ToPage(event->position().toPoint());
    TReportCell* cell = CellFromPoint(p);
    // A grabbed edge returns before the selection is touched, because beginResize reads the
    // selection to decide which cells move.
    if (cell && (nearRight(cell, p) || nearBottom(cell, p))) {
        beginResize(cell, p);
        return;
    }
    // An exact comparison: Ctrl with Shift does not count as Shift and starts a new selection.
    m_dragShift = event->modifiers() == Qt::ShiftModifier;
    if (!m_dragShift)
        ClearSelection();
    AddSelectedCell(cell);
    DragPosition = p;
    m_drag = TDrag::Select;
}

void TReportControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = ToPage(event->position().toPoint());
    switch (m_drag) {
    case TDrag::Select:
        selectInRect(p, m_dragShift);
        return;
    case TDrag::ResizeHeight:
    case TDrag::ResizeWidth: {
        // The guide line stops at the limits set by beginResize, and a repaint is asked for only
        // when it has really moved. The table itself stays unchanged until the button is released.
        const int pos = std::clamp(m_drag == TDrag::ResizeHeight ? p.y() : p.x(), m_dragLow, m_dragHigh);
        if (pos != m_dragPos) {
            m_dragPos = pos;
            update();
        }
        return;
    }
    case TDrag::None:
        break;
    }
    const TReportCell* cell = CellFromPoint(p);
    if (nearRight(cell, p))
        setCursor(Qt::SizeHorCursor);
    else if (nearBottom(cell, p))
        setCursor(Qt::SizeVerCursor);
    else if (cell)
        setCursor(Qt::IBeamCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void TReportControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_drag == TDrag::ResizeHeight || m_drag == TDrag::ResizeWidth) {
        // The drop is where the pointer was last seen inside the bounds.
        const QPoint p = ToPage(event->position().toPoint());
        m_dragPos = std::clamp(m_drag == TDrag::ResizeHeight ? p.y() : p.x(), m_dragLow, m_dragHigh);
        finishResize();
    }
    m_drag = TDrag::None;
    m_dragCell = nullptr;
    m_moving.clear();
}

void TReportControl::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_drag != TDrag::None)
        return;
    TReportCell* cell = CellFromPoint(ToPage(event->pos()));
    // A right click inside the selection keeps it, so that a menu can act on the whole of it.
    // Elsewhere the cell under the pointer becomes the selection, or nothing does on empty paper.
    if (cell && IsCellSelected(cell))
        return;
    ClearSelection();
    AddSelectedCell(cell);
}

void TReportControl::beginResize(TReportCell* cell, QPoint p)
{
    m_dragCell = cell;
    DragPosition = p;
    m_moving.clear();
    if (nearBottom(cell, p)) {
        m_drag = TDrag::ResizeHeight;
        // The line may be dropped no higher than 5 pixels below the cell's top and no lower than
        // 10 above the end of the page.
        m_dragLow = cell->GetCellTop() + 5;
        m_dragHigh = PageHeight() - 10;
        m_dragPos = std::clamp(p.y(), m_dragLow, m_dragHigh);
        setCursor(Qt::SizeVerCursor);
        update();
        return;
    }
    m_drag = TDrag::ResizeWidth;
    const int edge = cell->CellLeft() + cell->CellWidth();
    const auto neighbourOf = [](const TReportCell* c) -> TReportCell* {
        const TReportLine* line = c->OwnerLine();
        const int index = line->IndexOfCell(c);
        return index + 1 < line->CellCount() ? line->Cell(index + 1) : nullptr;
    };
    // Highest position of the edge that leaves the right-hand neighbour 10 pixels: with the
    // neighbour at 100 and 80 wide the limit is 170. The last cell of a line may go up to 10
    // pixels before the page's right side.
    const auto upperFor = [&](const TReportCell* c) {
        const TReportCell* next = neighbourOf(c);
        return next ? next->CellLeft() + next->CellWidth() - 10 : PageWidth() - 10;
    };
    m_dragLow = cell->CellLeft() + 10;
    m_dragHigh = upperFor(cell);

    const TReportCell* next = neighbourOf(cell);
    // Decides how much moves. If the selection touches the dragged edge, the move is confined to
    // selected cells and cells left of selected ones; otherwise each line with a cell ending
    // exactly at that edge takes part.
    const bool touchesSelection = IsCellSelected(cell) ||
                                  (next && (IsCellSelected(next) || IsCellSelected(next->OwnerCell())));
    for (int i = 0; i < LineCount(); ++i) {
        const TReportLine* line = Line(i);
        for (int k = 0; k < line->CellCount(); ++k) {
            TReportCell* c = line->Cell(k);
            if (c->CellLeft() + c->CellWidth() != edge)
                continue;
            if (touchesSelection) {
                const TReportCell* n = neighbourOf(c);
                if (IsCellSelected(c) || (n && IsCellSelected(n)))
                    m_moving.append(c);
                break; // only the first cell at that edge in each line
            }
            m_moving.append(c);
        }
    }
    // The tightest limits among the moving cells apply to the whole drag, so that neither these
    // cells nor their neighbours fall below 10 pixels.
    for (const TReportCell* c : std::as_const(m_moving)) {
        m_dragLow = std::max(m_dragLow, c->CellLeft() + 10);
        m_dragHigh = std::min(m_dragHigh, upperFor(c));
    }
    m_dragPos = std::clamp(p.x(), m_dragLow, m_dragHigh);
    setCursor(Qt::SizeHorCursor);
    update();
}

void TReportControl::finishResize()
{
    if (m_drag == TDrag::ResizeHeight) {
        // For a merged cell the drag changes the lowest line it covers, and the lines above keep
        // their heights. If that line starts at 60 and the drop is at 100, it gets a drag height
        // of 40.
        TReportCell* target = m_dragCell;
        for (TReportCell* owned : m_dragCell->OwnedCells()) {
            if (owned->GetCellTop() >= target->GetCellTop() && owned != target)
                target = owned;
        }
        target->CalcMinHeight();
        TReportLine* line = target->OwnerLine();
        line->SetDragHeight(m_dragPos - line->LineTop());
        UpdateLines();
    } else {
        finishWidthResize();
    }
    update();
}

void TReportControl::finishWidthResize()
{
    // The list can be empty when the selection touches the edge but no cell qualified in the
    // gathering loop; moving.first() below needs at least one.
    if (m_moving.isEmpty())
        return;
    // Cells covered by a moving merge are added, so that its right edge moves in each line it
    // spans.
    QList<TReportCell*> moving = m_moving;
    for (const TReportCell* c : std::as_const(m_moving)) {
        for (TReportCell* owned : c->OwnedCells()) {
            if (!moving.contains(owned))
                moving.append(owned);
        }
    }
    const auto neighbourOf = [](const TReportCell* c) -> TReportCell* {
        const TReportLine* line = c->OwnerLine();
        const int index = line->IndexOfCell(c);
        return index + 1 < line->CellCount() ? line->Cell(index + 1) : nullptr;
    };
    // How far down a cell reaches: the bottom of its merge.
    const auto reach = [](const TReportCell* c) {
        int bottom = c->GetCellTop() + c->OwnerLineHeight();
        for (const TReportCell* owned : c->OwnedCells())
            bottom = std::max(bottom, owned->GetCellTop() + owned->OwnerLineHeight());
        return bottom;
    };
    // The bottom of the lowest moving line. A neighbour merged further down, say to 80 when this
    // is 60, would be resized in some of its lines and not in others, so the drag is then dropped.
    int lowest = 0;
    for (const TReportCell* c : std::as_const(moving))
        lowest = std::max(lowest, c->GetCellTop() + c->OwnerLineHeight());
    // A covered neighbour of the first moving cell also cancels the drag. These checks finish
    // before the first width is changed, so a refused drag leaves the table as it was.
    const TReportCell* firstNext = neighbourOf(moving.first());
    if (firstNext && firstNext->OwnerCell())
        return;
    for (const TReportCell* c : std::as_const(moving)) {
        const TReportCell* next = neighbourOf(c);
        if (next && reach(next) > lowest)
            return;
    }
    for (TReportCell* c : std::as_const(moving)) {
        // The neighbour gives up what the cell gains and its right edge stays put. With cells at 0
        // to 100 and 100 to 180 and a drop at 130, the first becomes 130 wide and the second
        // starts at 130 with a width of 50. The shift is taken from the width actually set.
        const int oldRight = c->CellLeft() + c->CellWidth();
        c->SetCellWidth(std::max(10, m_dragPos - c->CellLeft()));
        if (TReportCell* next = neighbourOf(c)) {
            const int nextRight = next->CellLeft() + next->CellWidth();
            const int moved = c->CellLeft() + c->CellWidth() - oldRight;
            next->SetCellLeft(next->CellLeft() + moved);
            next->SetCellWidth(nextRight - next->CellLeft());
        }
    }
    UpdateLines();
}

// ---- The in-place editor ----

void TReportControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_drag = TDrag::None;
    ClearSelection();
    TReportCell* cell = CellFromPoint(ToPage(event->position().toPoint()));
    // Cells of 10 pixels or less, the least width a drag leaves, get no editor.
    if (cell && cell->CellWidth() > 10)
        openEditor(cell);
}

void TReportControl::openEditor(TReportCell* cell)
{
    // Drops an editor still open without reading it; editorChanged has been passing its text to
    // the cell while the user typed.
    FreeEdit();
    m_editingCell = cell;
    m_editor = new QTextEdit(this);
    m_editor->setAcceptRichText(false);
    m_editor->setFrameStyle(QFrame::NoFrame);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->document()->setDocumentMargin(0);
    QFont font = cell->LogFont().ToQFont();
    font.setPixelSize(std::max(1, scaled(font.pixelSize(), Zoom())));
    m_editor->setFont(font);
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, ColorFromRef(cell->BackColor()));
    pal.setColor(QPalette::Text, ColorFromRef(cell->TextColor()));
    m_editor->setPalette(pal);
    m_editor->setPlainText(toEditorText(cell->CellText()));
    const Qt::Alignment align = cell->HorzAlign() == 1 ? Qt::AlignHCenter
                                : cell->HorzAlign() == 2 ? Qt::AlignRight
                                                         : Qt::AlignLeft;
    // The alignment and line height are merged into the blocks that exist at this moment, so the
    // text has to be in the editor first.
    QTextCursor all(m_editor->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(align);
    // Lines as high as the cell measures them, so the text fits the cell's text area.
    format.setLineHeight(QFontMetrics(font).height(), QTextBlockFormat::FixedHeight);
    all.mergeBlockFormat(format);
    m_editor->moveCursor(QTextCursor::End);
    placeEditor();
    // Connected after the text is in place, otherwise opening a cell would already report it as
    // edited.
    connect(m_editor, &QTextEdit::textChanged, this, &TReportControl::editorChanged);
    m_editor->show();
    m_editor->setFocus();
}

void TReportControl::placeEditor()
{
    if (!m_editor || !m_editingCell)
        return;
    // Remembered so that editorChanged can tell whether typing has changed the cell's text area.
    m_editorRect = m_editingCell->TextRect();
    m_editor->setGeometry(ToWidget(m_editorRect));
    // The editor scrolled while it was still the old size; once it holds the text, show its top.
    QMetaObject::invokeMethod(
        m_editor,
        [editor = m_editor] {
            // Runs later from the event loop with the editor as its context, so the call is
            // discarded if the editor has been deleted by then. Text taller than the view keeps
            // its scroll position.
            if (editor->document()->size().height() <= editor->viewport()->height())
                editor->verticalScrollBar()->setValue(0);
        },
        Qt::QueuedConnection);
}

void TReportControl::editorChanged()
{
    if (!m_editor || !m_editingCell)
        return;
    QString text = fromEditorText(m_editor->toPlainText());
    if (GbkLength(text) > MaxTextBytes) {
        // The editor holds no more than the cell can store.
        text = FromGbk(ToGbkCapped(text, MaxTextBytes));
        // Signals are blocked because setPlainText would otherwise call this method again from
        // inside itself.
        const QSignalBlocker block(m_editor);
        // Taken before the text is replaced, which sends the cursor to the start. It is put back
        // afterwards, but no further than the end of the shortened text.
        const int position = m_editor->textCursor().position();
        m_editor->setPlainText(toEditorText(text));
        QTextCursor cursor = m_editor->textCursor();
        cursor.setPosition(std::min(position, int(toEditorText(text).size())));
        m_editor->setTextCursor(cursor);
    }
    m_editingCell->SetCellText(text);
    emit CellTextEdited();
    UpdateLines();
    // The layout may have made the line higher for the new text; the editor is moved only when its
    // area really differs.
    if (!(m_editingCell->TextRect() == m_editorRect))
        placeEditor();
    update();
}

// Stores the text once more under the same byte limit, then closes the editor. Without an open
// editor it does nothing, so callers need not check.
void TReportControl::commitEditor()
{
    if (!m_editor)
        return;
    if (m_editingCell) {
        const QString text = fromEditorText(m_editor->toPlainText());
        m_editingCell->SetCellText(FromGbk(ToGbkCapped(text, MaxTextBytes)));
    }
    FreeEdit();
    UpdateLines();
}

void TReportControl::FreeEdit()
{
    if (m_editor) {
        // Disconnected first, so the dying editor can no longer write to a cell. Deletion is
        // deferred because this may run while one of the editor's own events is being handled, and
        // the pointer is cleared at once so that other methods see no editor.
        m_editor->disconnect(this);
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    m_editingCell = nullptr;
}

// ---- Storage ----

void TReportControl::adoptLines()
{
    // Lines that came in with a loaded table do not yet point to this control, so each is attached
    // to it before the layout runs.
    for (int i = 0; i < LineCount(); ++i)
        Line(i)->SetControl(this);
}

bool TReportControl::SaveToStream(QIODevice& device, qint64 position)
{
    // Text still being typed goes into the table before it is written. The zoom is set to 100 for
    // the write and stays there afterwards, so saving also brings the view to full size.
    commitEditor();
    m_table.Page().Zoom = 100;
    m_savedZoom = 100;
    resizeToZoom();
    return WriteTableStream(device, position, m_table);
}

bool TReportControl::LoadFromStream(QIODevice& device, qint64 position)
{
    // Read into a local table first, so a bad stream leaves the open report, its selection and its
    // editor as they were.
    TReportTable table;
    const TReportLoad load = ReadControlTable(device, position, table);
    if (!load.Ok()) {
        ShowWarningFor(this, load.Message);
        return false;
    }
    // The selection, the editor and the last selected cell refer to cells of the old table, so
    // they are let go before the move assignment replaces it.
    m_selected.clear();
    FreeEdit();
    m_lastSelected = nullptr;
    // A drag in progress must not outlive the cells it points at.
    m_drag = TDrag::None;
    m_dragCell = nullptr;
    m_moving.clear();
    m_table = std::move(table);
    adoptLines();
    m_savedZoom = 100;
    // The loaded size becomes the saved one, so ResetPageSize without a printer does not force the
    // previous report's size on this one.
    SavedPageWidth = PageWidth();
    SavedPageHeight = PageHeight();
    resizeToZoom();
    UpdateLines();
    update();
    return true;
}

bool TReportControl::SaveToFile(const QString& fileName)
{
    // Written beside the file and renamed over it: a full disk leaves the
    // earlier template as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!SaveToStream(file, 0)) {
        file.cancelWriting();
        return false;
    }
    // The rename happens here; commit() also returns false if an earlier write to the file failed.
    return file.commit();
}

bool TReportControl::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    // A file that cannot be opened gives false without a message, while unreadable content is
    // reported by LoadFromStream.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LoadFromStream(file, 0);
}
