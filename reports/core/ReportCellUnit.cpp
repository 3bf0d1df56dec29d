// The cell: measuring, rectangles, merging and painting.
#include "ReportCellUnit.h"
#include "ReportTextUnit.h"
#include <QPainter>
#include <algorithm>
#include <climits>

namespace {

// Measures the text of a report cell, derives its cell and text rectangles, ties cells of several
// lines into one merge and paints the result. CalcMinHeight finds the height a cell needs, its
// line takes the largest through UpdateLineHeight, and CalcCellRect reads that line height back,
// so the rectangles are final only after the lines have been updated. In a merge the owner holds
// the joined text and the height it needs, while the lowest owned cell makes up what the lines
// lack. PaintCell draws from the finished rectangles and changes nothing in the cell.
constexpr TColorRef GridGrey = ColorRefOf(192, 192, 192);
// Bottom edge used while measuring, when the height is still the unknown.
constexpr int MeasureBottom = 65535;

// Sums over many lines stay in range whatever a loaded table holds.
int clampInt(qint64 v) { return int(std::clamp<qint64>(v, INT_MIN / 2, INT_MAX / 2)); }

} // namespace

TReportCell::TReportCell() = default;

// Nothing is measured again here: a merge that lives on keeps its heights until its next
// CalcMinHeight.
TReportCell::~TReportCell()
{
    if (m_ownerCell)
        m_ownerCell->m_ownedCells.removeAll(this);
    for (TReportCell* owned : std::as_const(m_ownedCells)) {
        // SetOwnerCell may have pointed the cell at another owner, so only a link to this cell is
        // cut.
        if (owned->m_ownerCell == this)
            owned->m_ownerCell = nullptr;
    }
}

void TReportCell::SetOwnerLine(TReportLine* line)
{
    if (line)
        m_ownerLine = line;
}

void TReportCell::SetCellLeft(int left)
{
    if (left == m_cellLeft)
        return;
    // A move leaves the text width alone, and with it the height, so only the rectangles follow.
    m_cellLeft = left;
    CalcCellRect();
}

void TReportCell::SetCellWidth(int width)
{
    const int clamped = width > 10 ? width : 10;
    if (clamped == m_cellWidth)
        return; // a width of 7 set twice recomputes once
    m_cellWidth = clamped;
    remeasure();
}

namespace {
// Tells whether the value changed, so the border setters below measure the text again only when it
// did.
template <typename T> bool assignChanged(T& member, T value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}
} // namespace

// Height first, because CalcCellRect places the text by the height just stored. For a plain cell
// the height of the line is not refreshed here; that takes an UpdateLineHeight.
void TReportCell::remeasure()
{
    CalcMinHeight();
    CalcCellRect();
}

void TReportCell::SetLeftLine(bool on) { if (assignChanged(m_leftLine, on)) remeasure(); }
void TReportCell::SetLeftLineWidth(int width) { if (assignChanged(m_leftLineWidth, width)) remeasure(); }
void TReportCell::SetTopLine(bool on) { if (assignChanged(m_topLine, on)) remeasure(); }
void TReportCell::SetTopLineWidth(int width) { if (assignChanged(m_topLineWidth, width)) remeasure(); }
void TReportCell::SetRightLine(bool on) { if (assignChanged(m_rightLine, on)) remeasure(); }
void TReportCell::SetRightLineWidth(int width) { if (assignChanged(m_rightLineWidth, width)) remeasure(); }
void TReportCell::SetBottomLine(bool on) { if (assignChanged(m_bottomLine, on)) remeasure(); }
void TReportCell::SetBottomLineWidth(int width) { if (assignChanged(m_bottomLineWidth, width)) remeasure(); }

void TReportCell::SetCellText(const QString& text)
{
    if (text == m_cellText)
        return;
    m_cellText = text;
    // The rectangles stay as they were until the line is laid out again.
    CalcMinHeight();
}

void TReportCell::SetLogFont(const TLogFont& font)
{
    m_logFont = font;
    CalcMinHeight();
}

int TReportCell::GetCellHeight() const { return m_ownerLine ? std::max(m_dragCellHeight, m_minCellHeight) : 0; }
int TReportCell::GetCellTop() const { return m_ownerLine ? m_ownerLine->LineTop() : 0; }
int TReportCell::OwnerLineHeight() const { return m_ownerLine ? m_ownerLine->GetLineHeight() : 0; }

TReportRect TReportCell::textArea() const
{
    // The text rectangle's width: one pixel less on each side than the inset for a
    // plain cell, one on the left only for an owner.
    const int rightGap = m_leftMarginInCell + (m_ownedCells.isEmpty() ? 1 : 0);
    return {m_cellLeft + m_leftMarginInCell + 1, GetCellTop() + 2, m_cellLeft + m_cellWidth - rightGap, MeasureBottom};
}

// Works in one of three ways: an owned cell shares out the height of its merge, a plain cell
// stores what its text needs, and an owner stores that need in m_requiredCellHeight, takes the
// default height itself and lets its owned cells find the missing rest. The line of a plain cell
// or of a grown owned cell picks up the new height at its next UpdateLineHeight.
void TReportCell::CalcMinHeight()
{
    // The inset on both sides leaves no width for text: with an inset of 5 and a width of 10 the
    // cell gets 18 + 1 + 1 = 20.
    if (2 * qint64(m_leftMarginInCell) >= m_cellWidth) {
        m_minCellHeight = defaultHeight();
        return;
    }

    if (m_ownerCell) {
        // Every line of the merge keeps its own height; the lowest grows by what the
        // merged text needs beyond all of them.
        TReportCell* owner = m_ownerCell;
        m_minCellHeight = defaultHeight();
        // Growth from an earlier run is dropped first, otherwise it would count as height the
        // lines already have.
        for (TReportCell* sibling : std::as_const(owner->m_ownedCells)) {
            sibling->m_minCellHeight = sibling->defaultHeight();
            if (sibling->m_ownerLine)
                sibling->m_ownerLine->UpdateLineHeight();
        }
        qint64 sum = 0;
        const TReportCell* lowest = nullptr;
        for (const TReportCell* sibling : std::as_const(owner->m_ownedCells)) {
            sum += sibling->OwnerLineHeight();
            if (!lowest || sibling->GetCellTop() >= lowest->GetCellTop())
                lowest = sibling;
        }
        const qint64 have = owner->OwnerLineHeight() + sum;
        // With two lines of 20 and a required height of 50, the owned cell gets 20 + (50 - 40) =
        // 30.
        if (lowest == this && have < owner->m_requiredCellHeight)
            m_minCellHeight = clampInt(OwnerLineHeight() + (owner->m_requiredCellHeight - have));
        return;
    }

    // An empty cell is measured with one character, so it keeps the height of a line in its own
    // font.
    const QString text = m_cellText.isEmpty() ? QStringLiteral("汉") : m_cellText;
    int h = ReportDrawText(nullptr, textArea(), text, m_logFont, m_horzAlign, m_textColor);
    // 16 leads to 16 + 2 + 1 + 1 = 20 with borders of width 1, the same as the default height.
    if (h <= 0)
        h = 16;
    const int needed = clampInt(qint64(h) + 2 + m_topLineWidth + m_bottomLineWidth);
    if (m_ownedCells.isEmpty()) {
        m_minCellHeight = needed;
        return;
    }
    // The need is kept apart from the minimum height, so the merged text does not stretch the
    // owner's own line. That line is updated before the loop, because the owned cells read its
    // height to find out what is missing.
    m_requiredCellHeight = needed;
    m_minCellHeight = defaultHeight();
    if (m_ownerLine)
        m_ownerLine->UpdateLineHeight();
    for (TReportCell* owned : std::as_const(m_ownedCells))
        owned->CalcMinHeight();
}

// An owner's rectangle spans its own line and the lines of its owned cells, a plain cell's only
// its line. It reads the line heights as they stand, so for a merge the lower lines have to be
// updated as well.
void TReportCell::CalcCellRect()
{
    const int left = m_cellLeft;
    const int top = GetCellTop();
    const int right = clampInt(qint64(m_cellLeft) + m_cellWidth);
    const int textTop = clampInt(qint64(top) + m_topLineWidth + 1);
    int height, needed, rightGap;
    if (m_ownedCells.isEmpty()) {
        height = OwnerLineHeight();
        needed = m_minCellHeight;
        rightGap = m_leftMarginInCell + 1;
    } else {
        qint64 total = OwnerLineHeight();
        for (const TReportCell* owned : std::as_const(m_ownedCells))
            total += owned->OwnerLineHeight();
        height = clampInt(total);
        needed = m_requiredCellHeight;
        rightGap = m_leftMarginInCell;
    }
    m_cellRect = {left, top, right, clampInt(qint64(top) + height)};
    m_textRect = {clampInt(qint64(left) + m_leftMarginInCell + 1), textTop, clampInt(qint64(right) - rightGap),
                  clampInt(qint64(textTop) + needed - 2 - m_topLineWidth - m_bottomLineWidth)};
    // The spare height moves the text down. With a height of 41 and a need of 20, d is 21: centred
    // text moves by 11, bottom text by 21, top text not at all. Text higher than the cell gives a
    // negative d and moves up.
    const qint64 d = qint64(height) - needed;
    const int shift = m_vertAlign == 1 ? clampInt(qint64(d / 2.0 + 0.5)) : m_vertAlign == 2 ? clampInt(d) : 0;
    m_textRect.Top = clampInt(qint64(m_textRect.Top) + shift);
    m_textRect.Bottom = clampInt(qint64(m_textRect.Bottom) + shift);
}

// Merges stay one level deep: a cell that is itself owned takes no cells, and a new cell hands
// over the ones it owned. The finished merge is not measured here; that needs CalcMinHeight on the
// owner, as UpdatePageLines does.
void TReportCell::AddOwnedCell(TReportCell* cell)
{
    if (!cell || cell == this || cell == m_ownerCell || m_ownerCell || m_ownedCells.contains(cell))
        return;
    if (cell->m_ownerCell)
        cell->m_ownerCell->RemoveOwnedCell(cell);
    cell->m_ownerCell = this;
    SetCellText(m_cellText + cell->m_cellText);
    cell->SetCellText(QString());
    m_ownedCells.append(cell);
    // Copied first, because RemoveAllOwnedCells empties the list and clears the owner of each cell
    // in it.
    const QList<TReportCell*> carried = cell->m_ownedCells;
    cell->RemoveAllOwnedCells();
    for (TReportCell* c : carried) {
        if (c == this)
            continue;
        m_ownedCells.append(c);
        c->m_ownerCell = this;
    }
}

void TReportCell::RemoveOwnedCell(TReportCell* cell)
{
    if (!cell || !m_ownedCells.removeOne(cell))
        return;
    if (cell->m_ownerCell == this)
        cell->m_ownerCell = nullptr;
}

void TReportCell::RemoveAllOwnedCells()
{
    // The list is emptied before the loop, so the cells are already on their own when they
    // measure.
    const QList<TReportCell*> owned = std::exchange(m_ownedCells, {});
    for (TReportCell* cell : owned) {
        if (cell->m_ownerCell == this)
            cell->m_ownerCell = nullptr;
        cell->CalcMinHeight();
    }
}

void TReportCell::CopyCell(const TReportCell& source, bool insertBeside)
{
    m_leftMarginInCell = source.m_leftMarginInCell;
    m_cellIndex = source.m_cellIndex;
    m_cellLeft = source.m_cellLeft;
    m_cellWidth = source.m_cellWidth;
    m_dragCellHeight = source.m_dragCellHeight;
    m_minCellHeight = source.m_minCellHeight;
    m_leftLine = source.m_leftLine;
    m_leftLineWidth = source.m_leftLineWidth;
    m_topLine = source.m_topLine;
    m_topLineWidth = source.m_topLineWidth;
    m_rightLine = source.m_rightLine;
    m_rightLineWidth = source.m_rightLineWidth;
    m_bottomLine = source.m_bottomLine;
    m_bottomLineWidth = source.m_bottomLineWidth;
    m_diagonal = source.m_diagonal;
    m_textColor = source.m_textColor;
    m_backColor = source.m_backColor;
    m_horzAlign = source.m_horzAlign;
    m_vertAlign = source.m_vertAlign;
    m_logFont = source.m_logFont;
    // The rectangles depend on the line this cell stands in, so they wait for the next
    // CalcCellRect.
    m_cellRect = {};
    m_textRect = {};

    TReportCell* owner = source.m_ownerCell;
    if (!owner || owner == this)
        return;
    // The direct insert leaves the owner's text untouched and keeps the copy next to its source.
    // AddOwnedCell puts the copy at the end and moves any text it has to the owner.
    if (insertBeside) {
        if (m_ownerCell)
            m_ownerCell->RemoveOwnedCell(this);
        const qsizetype at = owner->m_ownedCells.indexOf(const_cast<TReportCell*>(&source));
        owner->m_ownedCells.insert(at < 0 ? owner->m_ownedCells.size() : at, this);
        m_ownerCell = owner;
    } else {
        owner->AddOwnedCell(this);
    }
}

void TReportCell::PaintCell(QPainter& painter, bool printing) const
{
    // The owner's rectangle already covers this cell.
    if (m_ownerCell)
        return;
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int l = m_cellRect.Left, t = m_cellRect.Top, r = m_cellRect.Right, b = m_cellRect.Bottom;

    // White is left out, so a picture drawn before the cell stays visible. The fill starts one row
    // below the top edge: from 0 to 20 it covers rows 1 to 19.
    if (m_backColor != ClWhite)
        painter.fillRect(QRect(l, t + 1, r + 1 - l, b - t - 1), ColorFromRef(m_backColor));

    // Lines end one pixel short of their end point, as on Windows.
    const auto stroke = [&painter](const QColor& color, int width, QPoint from, QPoint to) {
        QPen pen(color, std::clamp(width, 1, 1000), Qt::SolidLine, width > 1 ? Qt::RoundCap : Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(from, to);
    };
    const QColor black = ColorFromRef(ClBlack);
    const QColor grey = ColorFromRef(GridGrey);
    const int lineIndex = m_ownerLine ? m_ownerLine->LineIndex() : 0;
    // Neighbours share an edge, so the grey grid line on the left is drawn only by the first cell
    // and the one on top only by the first line. Otherwise a cell without a left border would
    // paint grey over the black right border of the cell before it.
    struct TBorder {
        bool on;
        int width;
        bool gridShown;
        QPoint from, to;
    };
    const TBorder borders[] = {
        {m_leftLine, m_leftLineWidth, m_cellIndex == 0, {l, t}, {l, b}},
        {m_topLine, m_topLineWidth, lineIndex == 0, {l, t}, {r, t}},
        {m_rightLine, m_rightLineWidth, true, {r, t}, {r, b}},
        {m_bottomLine, m_bottomLineWidth, true, {l, b}, {r, b}},
    };
    for (const TBorder& border : borders) {
        if (border.on)
            stroke(black, border.width, border.from, border.to);
        else if (!printing && border.gridShown)
            stroke(grey, 1, border.from, border.to);
    }

    const int midX = TruncHalfUp((l + r) / 2.0);
    const int midY = TruncHalfUp((t + b) / 2.0);
    // The bits combine: 257 is 1 + 256 and draws a full cross. The ends lie one pixel inside the
    // rectangle, clear of the border lines.
    const struct {
        int bit;
        QPoint from, to;
    } diagonals[] = {
        {1, {l + 1, t + 1}, {r - 1, b - 1}},   {2, {l + 1, t + 1}, {r - 1, midY}},   {4, {l + 1, t + 1}, {midX, b - 1}},
        {256, {r - 1, t + 1}, {l + 1, b - 1}}, {512, {r - 1, t + 1}, {l + 1, midY}}, {1024, {r - 1, t + 1}, {midX, b - 1}},
    };
    for (const auto& diagonal : diagonals) {
        if (m_diagonal & diagonal.bit)
            stroke(black, 1, diagonal.from, diagonal.to);
    }

    // Text comes last, so that fill, borders and diagonals cannot cover it.
    if (!m_cellText.isEmpty())
        ReportDrawText(&painter, m_textRect, m_cellText, m_logFont, m_horzAlign, m_textColor);
    painter.restore();
}
