#pragma once
// The report table control: one page of a report table on a white sheet with its
// margin marks. It zooms, selects cells with the mouse, resizes line heights and
// column borders by dragging, edits a cell's text in place and carries out the table
// commands of the template editor. The same control shows generated pages in the
// preview. Geometry is in page pixels (96 dpi); the zoom only scales the view, and
// mouse positions are mapped back through it.
#include "ReportStreamUnit.h"
#include "ReportTableUnit.h"
#include <QList>
#include <QPoint>
#include <QWidget>

class QIODevice;
class QTextEdit;

class TReportControl : public QWidget, public TReportLineHost {
    Q_OBJECT
public:
    explicit TReportControl(QWidget* parent = nullptr);
    ~TReportControl() override;

    // ---- State ----
    bool TabuloEdit = false;
    bool PrintLook = false;
    int CustomPageWidth = 0;
    int CustomPageHeight = 0;

    TReportTable& Table() { return m_table; }
    const TReportTable& Table() const { return m_table; }
    TReportPageSetup& Page() { return m_table.Page(); }
    int LineCount() const { return m_table.LineCount(); }
    TReportLine* Line(int index) const { return m_table.Line(index); }
    TReportCell* Cell(int line, int cell) const { return m_table.Line(line)->Cell(cell); }

    const QList<TReportCell*>& SelectedCells() const { return m_selected; }
    TReportCell* EditingCell() const { return m_editingCell; }
    TReportCell* LastSelectedCell() const { return m_lastSelected; }
    void SetLastSelectedCell(TReportCell* cell) { m_lastSelected = cell; }
    const TLogFont& SelectionFont() const { return m_selectionFont; }
    QTextEdit* Editor() const { return m_editor; }

    int Zoom() const { return m_table.Page().Zoom; }
    int SavedZoom() const { return m_savedZoom; }
    int PageWidth() const { return m_table.Page().PageWidth; }
    int PageHeight() const { return m_table.Page().PageHeight; }
    int PageLeftMargin() const override { return m_table.Page().PageLeftMargin; }
    int PageTopMargin() const { return m_table.Page().PageTopMargin; }
    int PageRightMargin() const { return m_table.Page().PageRightMargin; }
    int PageBottomMargin() const { return m_table.Page().PageBottomMargin; }
    int SavedPageWidth = 0;
    int SavedPageHeight = 0;
    QPoint DragPosition;

    // ---- Page, zoom and margins ----
    void ResetPageSize();
    void SetPageSize(int width, int height);
    void SetZoom(int percent); // kept within MinZoom..MaxZoom
    static constexpr int MinZoom = 10;
    static constexpr int MaxZoom = 400;
    struct TMargins {
        int Left, Top, Right, Bottom;
    };
    TMargins GetMargin() const; // millimetres
    void SetMargin(int left, int top, int right, int bottom);

    // ---- Table commands ----
    void NewTable(int columns, int rows);
    void AddLine();
    void InsertLine();
    void DeleteLine();
    void AddCell();
    void InsertCell();
    void DeleteCell();
    void CombineCells();
    void SplitCell();
    void VSplitCell(int count);

    // ---- Attributes of the selected cells ----
    void SetCellLines(bool leftOn, bool topOn, bool rightOn, bool bottomOn, int leftWidth, int topWidth,
                      int rightWidth, int bottomWidth);
    void SetCellDiagonal(int bits);
    void SetCellColor(TColorRef textColor, TColorRef backColor);
    void SetTextColor(TColorRef color);
    void SetCellFont(const TLogFont& font);
    void SetCellAlign(int horizontal, int vertical);
    void SetCellDispFormat(const QString& format);
    void SetCellText(const QString& text);

    // ---- Pictures of one cell ----
    // BMP, JPEG, ICO and the other raster kinds Qt reads; metafiles cannot be read here
    // and are refused like an unreadable file (false, nothing changes).
    bool LoadCellPicture(TReportCell* cell, const QString& fileName);
    void ClearCellPicture(TReportCell* cell);
    TReportPicture* GetCellPicture(TReportCell* cell);

    // ---- Selection and editing ----
    bool IsCellSelected(const TReportCell* cell) const;
    void AddSelectedCell(TReportCell* cell);
    void RemoveSelectedCell(TReportCell* cell);
    void ClearSelection();
    TReportCell* CellFromPoint(QPoint pagePoint) const; // in page pixels
    void FreeEdit();
    void ResetContent();
    void UpdateLines();
    // Measures every cell again with this machine's fonts and lays the lines out, as
    // the run time does; a stream keeps the heights measured where it was written.
    void MeasureCells();

    // ---- Storage ----
    bool SaveToStream(QIODevice& device, qint64 position);
    // A stream that does not read shows "格式不正确" and keeps the content.
    bool LoadFromStream(QIODevice& device, qint64 position);
    bool SaveToFile(const QString& fileName);
    bool LoadFromFile(const QString& fileName);

    // Page pixels of a point on the control, and back.
    QPoint ToPage(QPoint widgetPoint) const;
    QRect ToWidget(const TReportRect& pageRect) const;

signals:
    // The user typed into a cell (the in-place editor changed its text).
    void CellTextEdited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class TDrag { None, Select, ResizeHeight, ResizeWidth };

    void resizeToZoom();
    void adoptLines();
    void selectInRect(QPoint pagePoint, bool shift);
    void beginResize(TReportCell* cell, QPoint pagePoint);
    void finishResize();
    void finishWidthResize();
    bool nearRight(const TReportCell* cell, QPoint p) const;
    bool nearBottom(const TReportCell* cell, QPoint p) const;
    void openEditor(TReportCell* cell);
    void placeEditor();
    void editorChanged();
    void commitEditor();
    void forgetCell(const TReportCell* cell);

    TReportTable m_table;
    QList<TReportCell*> m_selected;
    TReportCell* m_editingCell = nullptr;
    TReportCell* m_lastSelected = nullptr;
    TLogFont m_selectionFont;
    int m_savedZoom = 100;
    QTextEdit* m_editor = nullptr;
    TReportRect m_editorRect;

    TDrag m_drag = TDrag::None;
    bool m_dragShift = false;
    TReportCell* m_dragCell = nullptr;
    int m_dragPos = 0; // the guide line, page pixels
    int m_dragLow = 0;
    int m_dragHigh = 0;
    QList<TReportCell*> m_moving;
};

// True when at least one printer is installed.
bool IsPrinterInstalled();
