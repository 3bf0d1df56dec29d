/*
 * Keeps a table's lines in order and owns them through unique pointers, so a line's address holds
 * while others are inserted or removed. Replacing or destroying a table goes through ClearLines,
 * which fixes the order in which lines die.
 */
#include "ReportTableUnit.h"
#include <algorithm>

TReportTable& TReportTable::operator=(TReportTable&& other) noexcept
{
    // Without this test, self-assignment would clear the lines before moving them.
    if (this != &other) {
        ClearLines();
        m_page = other.m_page;
        m_lines = std::move(other.m_lines);
    }
    return *this;
}

// The vector's own destruction does not promise an order, so the lines are removed explicitly
// first.
TReportTable::~TReportTable() { ClearLines(); }

int TReportTable::IndexOfLine(const TReportLine* line) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].get() == line)
            return int(i);
    }
    return -1;
}

TReportLine* TReportTable::AppendLine(std::unique_ptr<TReportLine> line) { return InsertLine(LineCount(), std::move(line)); }

TReportLine* TReportTable::InsertLine(int index, std::unique_ptr<TReportLine> line)
{
    // Taken before the move, which leaves line null. An index outside the table is clamped to its
    // start or end.
    TReportLine* raw = line.get();
    m_lines.insert(m_lines.begin() + std::clamp(index, 0, LineCount()), std::move(line));
    return raw;
}

std::unique_ptr<TReportLine> TReportTable::TakeLine(int index)
{
    // The index must be valid, as it is not clamped here. The caller becomes the line's owner.
    std::unique_ptr<TReportLine> line = std::move(m_lines[size_t(index)]);
    m_lines.erase(m_lines.begin() + index);
    return line;
}

void TReportTable::ClearLines()
{
    // From the bottom up; each cell leaves its merge as it goes.
    while (!m_lines.empty())
        m_lines.pop_back();
}
