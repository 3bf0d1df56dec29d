#pragma once
// The cells and lines of a report table: the one model of a template in the editor,
// of a template in the run time and of each generated page. A cell measures the height
// its text needs, derives its cell and text rectangles, merges with cells of the lines
// below (an owner and its owned cells) and paints itself. All geometry is in page
// pixels at 96 dots per inch. No database or widget code.
#include "ReportPictureUnit.h"
#include "ReportTypesUnit.h"
#include <QList>
#include <algorithm>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class TReportLine;
class TReportStreamReader;

// What a line asks of the table control that holds it.
class TReportLineHost {
public:
    virtual ~TReportLineHost() = default;
    virtual int PageLeftMargin() const = 0;
};

class TReportCell {
public:
    TReportCell();
    ~TReportCell(); // leaves no reference to it in its merge
    TReportCell(const TReportCell&) = delete;
    TReportCell& operator=(const TReportCell&) = delete;

    int LeftMarginInCell() const { return m_leftMarginInCell; }
    void SetLeftMarginInCell(int inset) { m_leftMarginInCell = inset; }

    TReportLine* OwnerLine() const { return m_ownerLine; }
    void SetOwnerLine(TReportLine* line); // a missing line is ignored
    TReportCell* OwnerCell() const { return m_ownerCell; }
    void SetOwnerCell(TReportCell* cell) { m_ownerCell = cell; }
    const QList<TReportCell*>& OwnedCells() const { return m_ownedCells; }
    int OwnedCellCount() const { return int(m_ownedCells.size()); }

    int CellIndex() const { return m_cellIndex; }
    void SetCellIndex(int index) { m_cellIndex = index; }
    int CellLeft() const { return m_cellLeft; }
    void SetCellLeft(int left);
    int CellWidth() const { return m_cellWidth; }
    void SetCellWidth(int width); // never below 10
    const TReportRect& CellRect() const { return m_cellRect; }
    const TReportRect& TextRect() const { return m_textRect; }
    int DragCellHeight() const { return m_dragCellHeight; }
    void SetDragCellHeight(int height) { m_dragCellHeight = height; }
    int MinCellHeight() const { return m_minCellHeight; }
    int RequiredCellHeight() const { return m_requiredCellHeight; }

    bool LeftLine() const { return m_leftLine; }
    int LeftLineWidth() const { return m_leftLineWidth; }
    bool TopLine() const { return m_topLine; }
    int TopLineWidth() const { return m_topLineWidth; }
    bool RightLine() const { return m_rightLine; }
    int RightLineWidth() const { return m_rightLineWidth; }
    bool BottomLine() const { return m_bottomLine; }
    int BottomLineWidth() const { return m_bottomLineWidth; }
    void SetLeftLine(bool on);
    void SetLeftLineWidth(int width);
    void SetTopLine(bool on);
    void SetTopLineWidth(int width);
    void SetRightLine(bool on);
    void SetRightLineWidth(int width);
    void SetBottomLine(bool on);
    void SetBottomLineWidth(int width);

    // Bits: 1, 2, 4 from the top left corner, 256, 512, 1024 from the top right.
    int Diagonal() const { return m_diagonal; }
    void SetDiagonal(int bits) { m_diagonal = bits; }
    TColorRef TextColor() const { return m_textColor; }
    void SetTextColor(TColorRef color) { m_textColor = color; }
    TColorRef BackColor() const { return m_backColor; } // white: no fill
    void SetBackColor(TColorRef color) { m_backColor = color; }
    int HorzAlign() const { return m_horzAlign; } // 0 left, 1 centre, 2 right
    void SetHorzAlign(int align) { m_horzAlign = align; }
    int VertAlign() const { return m_vertAlign; } // 0 top, 1 centre, 2 bottom
    void SetVertAlign(int align) { m_vertAlign = align; }

    const QString& CellText() const { return m_cellText; }
    void SetCellText(const QString& text);
    const QString& CellDispFormat() const { return m_cellDispFormat; }
    void SetCellDispFormat(const QString& format) { m_cellDispFormat = format; }
    TReportPicture& CellPicture() { return m_cellPicture; }
    const TReportPicture& CellPicture() const { return m_cellPicture; }
    bool HasPicture() const { return m_hasPicture; }
    void SetHasPicture(bool has) { m_hasPicture = has; }
    const TLogFont& LogFont() const { return m_logFont; }
    void SetLogFont(const TLogFont& font);

    int GetCellHeight() const;   // the larger of the dragged and the measured height
    int GetCellTop() const;      // the line's top
    int OwnerLineHeight() const; // the line's height

    // Merging: the added cell's text moves to the end of this cell's text, and the cells
    // it owned come along. A cell is never added twice, to itself, or to its own owner.
    void AddOwnedCell(TReportCell* cell);
    void RemoveOwnedCell(TReportCell* cell);
    void RemoveAllOwnedCells(); // the merged text stays here

    // The attributes of source without its text, format, picture and owned cells; a copy
    // of an owned cell joins the same merge (with insertBeside just before source).
    void CopyCell(const TReportCell& source, bool insertBeside);

    void CalcMinHeight();
    void CalcCellRect();
    // Owned cells paint nothing; pictures are drawn by the caller before the cell.
    void PaintCell(QPainter& painter, bool printing) const;

private:
    friend class TReportStreamReader;

    void remeasure();
    int defaultHeight() const { return 18 + m_topLineWidth + m_bottomLineWidth; }
    // The text is measured in the width it is painted in.
    TReportRect textArea() const;

    int m_leftMarginInCell = 5;
    TReportLine* m_ownerLine = nullptr;
    TReportCell* m_ownerCell = nullptr;
    QList<TReportCell*> m_ownedCells;
    int m_cellIndex = -1;
    int m_cellLeft = 0;
    int m_cellWidth = 0;
    TReportRect m_cellRect;
    TReportRect m_textRect;
    int m_dragCellHeight = 0;
    int m_minCellHeight = 0;
    int m_requiredCellHeight = 0;
    bool m_leftLine = true;
    int m_leftLineWidth = 1;
    bool m_topLine = true;
    int m_topLineWidth = 1;
    bool m_rightLine = true;
    int m_rightLineWidth = 1;
    bool m_bottomLine = true;
    int m_bottomLineWidth = 1;
    int m_diagonal = 0;
    TColorRef m_textColor = ClBlack;
    TColorRef m_backColor = ClWhite;
    int m_horzAlign = 0;
    int m_vertAlign = 1;
    QString m_cellText;
    QString m_cellDispFormat;
    TReportPicture m_cellPicture;
    bool m_hasPicture = false;
    TLogFont m_logFont;
};

class TReportLine {
public:
    TReportLine() = default;
    ~TReportLine();
    TReportLine(const TReportLine&) = delete;
    TReportLine& operator=(const TReportLine&) = delete;

    // The table control that supplies the left margin; none for lines of the run time.
    TReportLineHost* Control() const { return m_control; }
    void SetControl(TReportLineHost* control) { m_control = control; }

    int CellCount() const { return int(m_cells.size()); }
    TReportCell* Cell(int index) const { return m_cells[size_t(index)].get(); }
    int IndexOfCell(const TReportCell* cell) const;
    // The line owns its cells; a cell that joins a line gets it as its owner line.
    TReportCell* AppendCell(std::unique_ptr<TReportCell> cell);
    TReportCell* InsertCell(int index, std::unique_ptr<TReportCell> cell);
    std::unique_ptr<TReportCell> TakeCell(int index);

    int LineIndex() const { return m_lineIndex; }
    void SetLineIndex(int index) { m_lineIndex = index; }
    int MinHeight() const { return m_minHeight; }
    int DragHeight() const { return m_dragHeight; }
    void SetDragHeight(int height) { m_dragHeight = height; }
    int LineTop() const { return m_lineTop; }
    void SetLineTop(int top);
    const TReportRect& LineRect() const { return m_lineRect; }
    int GetLineHeight() const { return std::max(m_dragHeight, m_minHeight); }

    void UpdateLineHeight();
    void GetLineRect(TReportRect& rect);
    void CopyLine(const TReportLine& source, bool insertBeside);
    void CreateLine(int left, int count, int totalWidth);

private:
    friend class TReportStreamReader;

    TReportLineHost* m_control = nullptr;
    std::vector<std::unique_ptr<TReportCell>> m_cells;
    int m_lineIndex = 0;
    int m_minHeight = 0;
    int m_dragHeight = 0;
    int m_lineTop = 0;
    TReportRect m_lineRect;
};
