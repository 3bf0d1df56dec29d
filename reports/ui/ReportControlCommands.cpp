// The table control: the table commands, the attribute setters, pictures and the layout.
#include "ReportControl.h"
#include "QXFun.h"
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <climits>

namespace {

// The first x past the cell, so two cells that touch share this value: left 100 and width 50 give
// 150.
int rightOf(const TReportCell* cell) { return cell->CellLeft() + cell->CellWidth(); }

} // namespace

// Lays the table out in three passes whose order matters. Merge owners are measured first because
// line heights depend on them, then tops are stacked from the finished heights, and last the
// owners' rectangles are worked out. Commands that change the lines or cells end here.
void TReportControl::UpdateLines()
{
    for (int i = 0; i < LineCount(); ++i) {
        TReportLine* line = Line(i);
        for (int k = 0; k < line->CellCount(); ++k) {
            if (line->Cell(k)->OwnedCellCount() > 0)
                line->Cell(k)->CalcMinHeight();
        }
        line->UpdateLineHeight();
    }
    for (int i = 0; i < LineCount(); ++i) {
        TReportLine* line = Line(i);
        line->SetLineIndex(i);
        // Each top builds on the line above, so this pass must run downwards. With a top margin of
        // 40 and heights of 20 and 30, the first three tops are 40, 60 and 90.
        const int top = i == 0 ? PageTopMargin() : Line(i - 1)->LineTop() + Line(i - 1)->GetLineHeight();
        line->SetLineTop(top);
        TReportRect rect;
        line->GetLineRect(rect);
    }
    // An owner's rectangle spans the lines below, which are laid out after it.
    for (int i = 0; i < LineCount(); ++i) {
        TReportLine* line = Line(i);
        for (int k = 0; k < line->CellCount(); ++k) {
            if (line->Cell(k)->OwnedCellCount() > 0)
                line->Cell(k)->CalcCellRect();
        }
    }
    update();
}

void TReportControl::MeasureCells()
{
    // Merged cells are measured through their owners in UpdateLines.
    for (int i = 0; i < LineCount(); ++i) {
        TReportLine* line = Line(i);
        for (int k = 0; k < line->CellCount(); ++k) {
            TReportCell* cell = line->Cell(k);
            if (!cell->OwnerCell() && cell->OwnedCellCount() == 0)
                cell->CalcMinHeight();
        }
    }
    // Has to come last, since the line heights are taken from the cell heights measured above.
    UpdateLines();
}

// Drops the control's own pointers to a cell that is about to be destroyed. The delete and combine
// commands call it before they take the cell out of its line; afterwards the selection, the editor
// or a drag would hold a dangling pointer.
void TReportControl::forgetCell(const TReportCell* cell)
{
    m_selected.removeAll(const_cast<TReportCell*>(cell));
    if (m_lastSelected == cell)
        m_lastSelected = nullptr;
    if (m_editingCell == cell)
        FreeEdit();
    m_moving.removeAll(const_cast<TReportCell*>(cell));
    // Losing the dragged cell cancels the whole drag. Losing one of the other moving cells only
    // shortens the list, and the drag goes on.
    if (m_dragCell == cell) {
        m_drag = TDrag::None;
        m_dragCell = nullptr;
        m_moving.clear();
    }
}

void TReportControl::ResetContent()
{
    // The editor and the cell pointers are let go before ClearLines, because they refer to cells
    // that the table is about to drop.
    FreeEdit();
    m_selected.clear();
    m_lastSelected = nullptr;
    m_drag = TDrag::None;
    m_dragCell = nullptr;
    m_moving.clear();
    m_table.ClearLines();
    update();
}

// ---- Table commands ----

void TReportControl::NewTable(int columns, int rows)
{
    if (LineCount() > 0) {
        ShowWarningCaptionFor(this, QStringLiteral("警告"), QStringLiteral("关闭正在编辑的报表后，才能建立新表格。"));
        return;
    }
    if (columns < 1 || rows < 1)
        return;
    auto line = std::make_unique<TReportLine>();
    line->SetControl(this);
    line->SetLineTop(PageTopMargin());
    // The page's width, whatever the zoom.
    line->CreateLine(PageLeftMargin(), columns, PageWidth() - PageLeftMargin() - PageRightMargin());
    line->SetLineIndex(0);
    m_table.AppendLine(std::move(line));
    // The first line needs its top and height settled here, since AddLine reads both from the last
    // line to place the next one.
    UpdateLines();
    for (int i = 1; i < rows; ++i)
        AddLine();
    UpdateLines();
}

// Appends a line modelled on the last one. Does nothing on an empty table, which has no line to
// copy, or while more than one cell is selected.
void TReportControl::AddLine()
{
    if (m_selected.size() > 1 || LineCount() == 0)
        return;
    const TReportLine* last = Line(LineCount() - 1);
    auto line = std::make_unique<TReportLine>();
    line->CopyLine(*last, false);
    line->SetControl(this);
    line->SetLineTop(last->LineTop() + last->GetLineHeight());
    line->SetLineIndex(LineCount());
    m_table.AppendLine(std::move(line));
    UpdateLines();
}

void TReportControl::InsertLine()
{
    if (m_selected.isEmpty())
        return;
    // The cell selected first decides the place, not the topmost one. The new line takes that
    // line's index and top, and UpdateLines then moves the lines below it down.
    const TReportLine* at = m_selected.first()->OwnerLine();
    const int index = m_table.IndexOfLine(at);
    if (index < 0)
        return;
    auto line = std::make_unique<TReportLine>();
    line->CopyLine(*at, true);
    line->SetControl(this);
    line->SetLineTop(at->LineTop());
    line->SetLineIndex(index);
    m_table.InsertLine(index, std::move(line));
    UpdateLines();
}

void TReportControl::DeleteLine()
{
    if (m_selected.isEmpty())
        return;
    QList<int> doomed;
    for (const TReportCell* cell : std::as_const(m_selected)) {
        const int index = m_table.IndexOfLine(cell->OwnerLine());
        if (index >= 0 && !doomed.contains(index))
            doomed.append(index);
    }
    ClearSelection();
    std::sort(doomed.begin(), doomed.end());
    for (int i = int(doomed.size()) - 1; i >= 0; --i) {
        TReportLine* line = Line(doomed[i]);
        for (int k = 0; k < line->CellCount(); ++k) {
            TReportCell* cell = line->Cell(k);
            forgetCell(cell);
            // Merges may reach into lines that stay, so the links are undone from both sides: an
            // owned cell leaves its owner, and an owner releases its cells.
            if (TReportCell* owner = cell->OwnerCell())
                owner->RemoveOwnedCell(cell);
            if (cell->OwnedCellCount() > 0)
                cell->RemoveAllOwnedCells();
        }
        m_table.TakeLine(doomed[i]);
    }
    UpdateLines();
}

void TReportControl::AddCell()
{
    if (m_selected.size() != 1)
        return;
    TReportLine* line = m_selected.first()->OwnerLine();
    const TReportCell* last = line->Cell(line->CellCount() - 1);
    auto cell = std::make_unique<TReportCell>();
    cell->CopyCell(*last, false);
    // The copy carries the last cell's position, so it is moved to start at that cell's right
    // edge.
    cell->SetCellLeft(rightOf(last));
    line->AppendCell(std::move(cell));
    UpdateLines();
}

void TReportControl::InsertCell()
{
    if (m_selected.size() != 1)
        return;
    TReportCell* selected = m_selected.first();
    TReportLine* line = selected->OwnerLine();
    auto cell = std::make_unique<TReportCell>();
    cell->CopyCell(*selected, true);
    // Inserting at the selected cell's own index puts the copy before it and moves the selected
    // cell one place on.
    line->InsertCell(line->IndexOfCell(selected), std::move(cell));
    UpdateLines();
}

void TReportControl::DeleteCell()
{
    // Ends because forgetCell takes the cell out of the selection on each pass. The last entry is
    // read afresh every time, as the previous pass may also have removed owned cells from the
    // list.
    while (!m_selected.isEmpty()) {
        TReportCell* cell = m_selected.last();
        // Owned cells go with their owner; they may have been selected too.
        const QList<TReportCell*> owned = cell->OwnedCells();
        for (TReportCell* o : owned) {
            forgetCell(o);
            TReportLine* line = o->OwnerLine();
            line->TakeCell(line->IndexOfCell(o));
        }
        forgetCell(cell);
        TReportLine* line = cell->OwnerLine();
        line->TakeCell(line->IndexOfCell(cell));
    }
    UpdateLines();
    // Lines left without cells are dropped from the bottom up, so that a removal does not shift
    // the indexes still to be checked.
    for (int i = LineCount() - 1; i >= 0; --i) {
        if (Line(i)->CellCount() == 0)
            m_table.TakeLine(i);
    }
    UpdateLines();
}

// Merges in two steps: within each line the selected cells are folded into the first of them, then
// the topmost of these becomes the owner of the others. It needs the selection to have the same
// left and right edge in every line it touches.
void TReportControl::CombineCells()
{
    if (m_selected.size() < 2)
        return;
    // A copy is walked because the loop appends to m_selected. Cells owned by a selected cell have
    // to take part in the merge too.
    const QList<TReportCell*> chosen = m_selected;
    for (const TReportCell* cell : chosen) {
        for (TReportCell* owned : cell->OwnedCells()) {
            if (!m_selected.contains(owned))
                m_selected.append(owned);
        }
    }
    // The extent of the selection in each line that holds part of it.
    struct TExtent {
        int Left = 65535;
        int Right = INT_MIN;
    };
    // The two lists run in parallel: extents[i] belongs to the line whose index is lines[i].
    QList<int> lines;
    QList<TExtent> extents;
    for (const TReportCell* cell : std::as_const(m_selected)) {
        const int index = m_table.IndexOfLine(cell->OwnerLine());
        int at = int(lines.indexOf(index));
        if (at < 0) {
            lines.append(index);
            extents.append(TExtent{});
            at = int(lines.size()) - 1;
        }
        extents[at].Left = std::min(extents[at].Left, cell->CellLeft());
        extents[at].Right = std::max(extents[at].Right, rightOf(cell));
    }
    // Unequal extents refuse the merge before any cell is altered. For example, 100 to 300 in one
    // line and 100 to 250 in the next do not combine.
    for (const TExtent& e : std::as_const(extents)) {
        if (e.Left != extents.first().Left || e.Right != extents.first().Right)
            return;
    }
    // Sorting makes the first absorber the topmost one, which becomes the owner. It ends the
    // pairing with extents, which are not used after this point.
    std::sort(lines.begin(), lines.end());
    QList<TReportCell*> absorbers;
    for (int index : std::as_const(lines)) {
        TReportLine* line = Line(index);
        TReportCell* first = nullptr;
        for (int k = 0; k < line->CellCount();) {
            TReportCell* cell = line->Cell(k);
            if (!m_selected.contains(cell)) {
                ++k;
                continue;
            }
            if (!first) {
                first = cell;
                ++k;
                continue;
            }
            // The first cell grows by the width of each cell it replaces, so 80 and 60 become 140.
            // k stays put after the removal, because the next cell slides into that index.
            first->SetCellWidth(first->CellWidth() + cell->CellWidth());
            forgetCell(cell);
            line->TakeCell(k); // freed here, leaving its merge
        }
        absorbers.append(first);
    }
    TReportCell* owner = absorbers.first();
    for (int i = 1; i < absorbers.size(); ++i)
        owner->AddOwnedCell(absorbers[i]);
    m_selected.clear();
    AddSelectedCell(owner);
    UpdateLines();
}

void TReportControl::SplitCell()
{
    if (m_selected.size() != 1 || m_selected.first()->OwnedCellCount() == 0)
        return;
    // Undoes only the merge across lines. Cells that CombineCells folded together within one line
    // are gone, so the released cells keep their widened width.
    m_selected.first()->RemoveAllOwnedCells();
    UpdateLines();
}

void TReportControl::VSplitCell(int count)
{
    if (m_selected.size() != 1 || count < 1)
        return;
    TReportCell* cell = m_selected.first();
    const int width = cell->CellWidth();
    // Limits the count so that pieces do not become narrower than about 12 pixels, with at least
    // one piece. A width of 96 allows 8 pieces, even if 10 are asked for.
    const int pieces = std::max(1, std::min(count, TruncHalfUp(width / 12.0)));
    const int w = width / pieces;
    const int rest = width % pieces;
    // Taken as a snapshot, because copying an owned cell below also joins the copy to the same
    // merge for a moment.
    const QList<TReportCell*> owned = cell->OwnedCells();
    cell->SetCellWidth(w);
    for (TReportCell* o : owned)
        o->SetCellWidth(w);
    // Each piece goes in directly after the original cell, so the one made last, which takes the
    // remainder, ends up next to it. A width of 100 split in 3 reads 33, 34, 33 from left to
    // right.
    for (int n = 1; n < pieces; ++n) {
        const int pieceWidth = n == pieces - 1 ? w + rest : w;
        TReportLine* line = cell->OwnerLine();
        auto made = std::make_unique<TReportCell>();
        made->CopyCell(*cell, false);
        made->SetCellWidth(pieceWidth);
        TReportCell* piece = line->InsertCell(line->IndexOfCell(cell) + 1, std::move(made));
        // The owned cells in the lines below are cut at the same widths, and each new piece
        // becomes the owner of the parts under it, so the split merge stays aligned in columns.
        for (TReportCell* o : owned) {
            TReportLine* ownedLine = o->OwnerLine();
            auto copy = std::make_unique<TReportCell>();
            copy->CopyCell(*o, false);
            copy->SetCellWidth(pieceWidth);
            TReportCell* part = ownedLine->InsertCell(ownedLine->IndexOfCell(o) + 1, std::move(copy));
            piece->AddOwnedCell(part); // leaves the merge it was copied into
        }
    }
    UpdateLines();
}

// ---- Attributes of the selected cells ----

void TReportControl::SetCellLines(bool leftOn, bool topOn, bool rightOn, bool bottomOn, int leftWidth, int topWidth,
                                  int rightWidth, int bottomWidth)
{
    for (TReportCell* cell : std::as_const(m_selected)) {
        cell->SetLeftLine(leftOn);
        cell->SetLeftLineWidth(leftWidth);
        cell->SetTopLine(topOn);
        cell->SetTopLineWidth(topWidth);
        cell->SetRightLine(rightOn);
        cell->SetRightLineWidth(rightWidth);
        cell->SetBottomLine(bottomOn);
        cell->SetBottomLineWidth(bottomWidth);
    }
    UpdateLines();
}

void TReportControl::SetCellDiagonal(int bits)
{
    for (TReportCell* cell : std::as_const(m_selected))
        cell->SetDiagonal(bits);
    // A repaint is enough here, while the setters for borders, font and alignment run the layout
    // again.
    update();
}

void TReportControl::SetCellColor(TColorRef textColor, TColorRef backColor)
{
    for (TReportCell* cell : std::as_const(m_selected))
        cell->SetBackColor(backColor);
    // Also requests the repaint that shows the new background.
    SetTextColor(textColor);
}

void TReportControl::SetTextColor(TColorRef color)
{
    for (TReportCell* cell : std::as_const(m_selected))
        cell->SetTextColor(color);
    update();
}

void TReportControl::SetCellFont(const TLogFont& font)
{
    for (TReportCell* cell : std::as_const(m_selected))
        cell->SetLogFont(font);
    UpdateLines();
}

void TReportControl::SetCellAlign(int horizontal, int vertical)
{
    for (TReportCell* cell : std::as_const(m_selected)) {
        cell->SetHorzAlign(horizontal);
        cell->SetVertAlign(vertical);
    }
    UpdateLines();
}

void TReportControl::SetCellDispFormat(const QString& format)
{
    for (TReportCell* cell : std::as_const(m_selected))
        cell->SetCellDispFormat(format);
}

void TReportControl::SetCellText(const QString& text)
{
    for (TReportCell* cell : std::as_const(m_selected))
        cell->SetCellText(text);
}

// ---- Pictures ----

bool TReportControl::LoadCellPicture(TReportCell* cell, const QString& fileName)
{
    if (!cell)
        return false;
    QImageReader reader(fileName);
    // Asked before read(), while the reader still stands at the start of the file.
    const QByteArray kind = reader.format().toLower();
    QImage image = reader.read();
    if (image.isNull())
        return false;
    // Images with an alpha channel are flattened in the same way, so their transparent parts come
    // out white.
    if (kind == "ico" || image.hasAlphaChannel()) {
        // An icon is drawn onto a white bitmap of its own size.
        QImage bitmap(image.size(), QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        QPainter painter(&bitmap);
        painter.drawImage(0, 0, image);
        painter.end();
        image = bitmap;
    }
    // The picture flag is set only after the cell has accepted the image.
    if (!cell->CellPicture().SetImage(image))
        return false;
    cell->SetHasPicture(true);
    update();
    return true;
}

void TReportControl::ClearCellPicture(TReportCell* cell)
{
    if (!cell)
        return;
    cell->CellPicture().Clear();
    cell->SetHasPicture(false);
    update();
}

// Null comes back only for a null cell. A cell without a picture still returns its picture object,
// so a non-null result does not mean that one is loaded.
TReportPicture* TReportControl::GetCellPicture(TReportCell* cell) { return cell ? &cell->CellPicture() : nullptr; }
