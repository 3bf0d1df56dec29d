// The line: its cells, its height and how it lays its cells out side by side.
#include "ReportCellUnit.h"
#include <algorithm>
#include <climits>

// Owns the cells of one table line, derives its height from the highest of them and sets them side
// by side. InsertCell only ties a cell to the line; UpdateLineHeight then numbers the cells,
// chains their left edges and finds the height, and GetLineRect, called once the top is set,
// settles the rectangles. CopyLine and CreateLine fill a line through the same AppendCell.
TReportLine::~TReportLine()
{
    // From the last cell back, so that each leaves its merge while the others still stand.
    while (!m_cells.empty())
        m_cells.pop_back();
}

int TReportLine::IndexOfCell(const TReportCell* cell) const
{
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].get() == cell)
            return int(i);
    }
    return -1;
}

TReportCell* TReportLine::AppendCell(std::unique_ptr<TReportCell> cell)
{
    return InsertCell(CellCount(), std::move(cell));
}

// The cell must not be null, while an index out of range is moved to the nearest end. Indexes and
// left edges of the cells behind it are stale until UpdateLineHeight.
TReportCell* TReportLine::InsertCell(int index, std::unique_ptr<TReportCell> cell)
{
    TReportCell* raw = cell.get();
    raw->SetOwnerLine(this);
    m_cells.insert(m_cells.begin() + std::clamp(index, 0, CellCount()), std::move(cell));
    return raw;
}

// The index must be valid. The cell keeps its merge and its pointer to this line until another
// line takes it in.
std::unique_ptr<TReportCell> TReportLine::TakeCell(int index)
{
    std::unique_ptr<TReportCell> cell = std::move(m_cells[size_t(index)]);
    m_cells.erase(m_cells.begin() + index);
    return cell;
}

void TReportLine::SetLineTop(int top)
{
    if (top == m_lineTop)
        return;
    m_lineTop = top;
    for (const auto& cell : m_cells)
        cell->CalcCellRect();
}

void TReportLine::UpdateLineHeight()
{
    // Starts from 0, so a line can also shrink.
    m_minHeight = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        TReportCell* cell = m_cells[i].get();
        m_minHeight = std::max(m_minHeight, cell->GetCellHeight());
        cell->SetCellIndex(int(i));
        // Goes from left to right, as each left edge builds on the one before: a margin of 20 and
        // widths of 100 and 50 give 20, 120 and 170. Without a control the first cell keeps its
        // left. SetCellLeft may compute rectangles while the height is still partial, which
        // GetLineRect puts right afterwards.
        if (i == 0) {
            if (m_control)
                cell->SetCellLeft(m_control->PageLeftMargin());
        } else {
            const TReportCell* previous = m_cells[i - 1].get();
            cell->SetCellLeft(int(std::clamp<qint64>(qint64(previous->CellLeft()) + previous->CellWidth(), INT_MIN / 2, INT_MAX / 2)));
        }
    }
}

void TReportLine::GetLineRect(TReportRect& rect)
{
    qint64 width = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->SetCellIndex(int(i));
        m_cells[i]->CalcCellRect();
        width += m_cells[i]->CellWidth();
    }
    const auto clamp = [](qint64 v) { return int(std::clamp<qint64>(v, INT_MIN / 2, INT_MAX / 2)); };
    rect.Left = m_cells.empty() ? 0 : m_cells.front()->CellLeft();
    rect.Top = m_lineTop;
    rect.Bottom = clamp(qint64(m_lineTop) + GetLineHeight());
    rect.Right = clamp(rect.Left + width);
    m_lineRect = rect;
}

void TReportLine::CopyLine(const TReportLine& source, bool insertBeside)
{
    m_dragHeight = 0;
    // A starting height until UpdateLineHeight measures the cells.
    m_minHeight = 20;
    m_control = source.m_control;
    for (const auto& sourceCell : source.m_cells) {
        // The cell joins the line before the copy, so it already has a line when CopyCell adds it
        // to a merge.
        TReportCell* cell = AppendCell(std::make_unique<TReportCell>());
        cell->CopyCell(*sourceCell, insertBeside);
    }
}

void TReportLine::CreateLine(int left, int count, int totalWidth)
{
    if (count < 1)
        return;
    // One width serves all cells: 600 over 4 cells gives 150, and from a left of 20 the cells
    // start at 20, 170, 320 and 470.
    const int width = TruncHalfUp(double(totalWidth) / count);
    for (int k = 0; k < count; ++k) {
        TReportCell* cell = AppendCell(std::make_unique<TReportCell>());
        cell->SetCellIndex(k);
        cell->SetCellLeft(left + k * width);
        cell->SetCellWidth(width);
    }
}
