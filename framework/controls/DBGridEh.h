#pragma once
// The grid pack the system's data grids stand on: a table view over the
// record set's model with default columns from its fields, a footer strip
// below the rows, the fill of empty ruled rows up to 100 rows, the ledger
// painting of money columns and the re-rounding of numeric footers.
#include "DBSumLst.h"
#include "QXFunRecords.h"
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class QPainter;
#include "QXQueryUnit.h"

// ---- Ledger painting --------------------------------------------------------

// The digits of an amount text as the ledger shows them: the amount with two
// decimals (rounded halves away from zero), its "." removed and its sign taken
// off ("-4567.8" -> "456780", negative). An empty or unreadable text gives "".
QString LedgerDigits(const QString& amountText, bool* negative = nullptr);

// The digits of a money footer: one leading "￥" removed, the rest read as a
// money text (empty when the footer is empty).
QString FooterLedgerDigits(const QString& footerText, bool* negative = nullptr);

struct TLedgerBox {
    int Index = 0;    // 1 at the right
    QRect Rect;       // the box, its right edge on the line
    int LineX = 0;    // the vertical line at the box's right edge
    QChar Digit;      // a blank when there is none
    QColor LineColor;
};

struct TLedgerCell {
    QString Digits;
    bool Negative = false;
    bool Cut = false; // more digits than boxes: the leading ones are not painted
    QList<TLedgerBox> Boxes;
};

// The colour of the line of box k.
QColor LedgerLineColor(int k);
// The grid pack's box count: the larger of the digit count and moneyBoxes,
// limited by the available width divided by 11 (rounded).
int LedgerBoxCount(int digitCount, int moneyBoxes, int availableWidth);
// The boxes of a cell; blank boxes when digits is empty.
TLedgerCell LayoutLedger(const QRect& cell, const QFontMetrics& metrics, const QString& digits, bool negative,
                         int boxCount);
// Clears the cell with the brush and paints the boxes; a cut amount gets a red
// mark in the cell's top-left corner.
void PaintLedger(QPainter* painter, const QRect& cell, const TLedgerCell& ledger, const QColor& digitColor,
                 const QColor& brush);

// ---- Current record ------------------------------------------------------------

// Keeps a grid's current row and its query's current record together: a click
// on a row moves the record, a move of the record moves the grid's row.
void LinkCurrentRow(QTableView* grid, TQXQuery* query);

// The view settings both grids share: no row header, fixed row height from the font,
// left-aligned titles, columns that may shrink to nothing, pixel scrolling, no wrapping.
void SetupGridView(QTableView* grid);

// Paints `rows` empty rows of height rh from y down in the grid's viewport: each shown
// column in its visual order through paintCell, then the grid lines when the grid shows them.
void PaintRowsBelowRecords(QTableView* grid, QPainter& painter, int y, int rows, int rh, const QColor& gridColor,
                           const std::function<void(const QRect& cell, int column)>& paintCell);

// ---- Column widths --------------------------------------------------------------

// Column definitions count widths in characters, the grid and the layout
// tables in pixels: c = round(w * 0.16) (halves to even) and back w = round(c / 0.16).
// Converting a character width to pixels and back gives the same characters.
int CharsFromPixels(int pixels);
int PixelsFromChars(int chars);

// Stored widths (definitions, layout tables) count PixelsFromChars pixels, 6.25 a character.
// On the screen a character takes what the grid's font draws: its widest digit or half a CJK
// glyph (a CJK glyph counts two characters, as in the field widths), never less than 6.25;
// a shown width adds the cell's text margins and its grid line. Stored -> shown -> stored gives
// the stored width back, so a layout does not move from one opening to the next.
class TGridWidths {
public:
    explicit TGridWidths(const QFont& font);
    static constexpr int Padding = 6; // 2 pixels left of the text, 3 right, 1 grid line
    double CharWidth() const { return m_charWidth; }
    int ShownFromStored(int pixels) const;
    int StoredFromShown(int pixels) const;
    int ShownFromChars(int chars) const { return ShownFromStored(PixelsFromChars(chars)); }

private:
    double m_charWidth = 6.25;
};

// ---- Grid events ------------------------------------------------------------------

enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;

// The font and colours a cell is painted with; the window may change them.
struct TGridCanvas {
    QFont Font;
    QColor FontColor;
    QColor BrushColor;
};

// The field of the cell being painted, with the painted row's value.
struct TGridField {
    QString FieldName;
    QVariant Value;
    QString Text;
    int Row = -1;
    int Column = -1;
};

using TApplyCellAttrEvent =
    std::function<void(QObject* sender, const TGridField& field, TGridCanvas& canvas, TGridDrawState state)>;
using TDrawDataCellEvent = std::function<void(QObject* sender, QPainter* painter, const QRect& rect,
                                              const TGridField& field, TGridDrawState state)>;
using TDrawFooterCellEvent =
    std::function<void(QObject* sender, QPainter* painter, const QRect& rect, int column, const QString& text)>;

// ---- Footers ----------------------------------------------------------------------

enum TFooterValueType { fvtNon, fvtSum, fvtCount, fvtStaticText };

struct TColumnFooterEh {
    TFooterValueType ValueType = fvtNon;
    QString FieldName; // the summed field; empty: the column's own
    QString Value;     // fvtStaticText
    QString DisplayFormat;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

// A numeric footer re-rounded by its column's decimals and rounding rule and
// written in its shortest form; other footers and empty texts are kept.
QString RoundFooterText(const TFieldsData& definition, const QString& footerText);

// A count in a display format: the first run of "0", "#", "," and "." is
// replaced by the number (with thousands separators when the run holds ","),
// the text around it kept; an empty format gives the bare number.
QString FormatCountText(const QString& format, qint64 count);

// ---- The grid ---------------------------------------------------------------------

class TCustomDBGridEh;

class TDBGridEhDelegate : public QStyledItemDelegate {
public:
    explicit TDBGridEhDelegate(TCustomDBGridEh* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TCustomDBGridEh* m_grid;
};

class TFooterStrip;

class TCustomDBGridEh : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    explicit TCustomDBGridEh(QWidget* parent = nullptr);
    ~TCustomDBGridEh() override;

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // The window's column definitions, shared with its query.
    TFieldsDataArray FieldsData;
    // Every row-count update ends with 100 rows: empty ruled rows below the last record.
    bool HundredRows = false;

    // Shows the query; the grid's columns are the default ones of its fields.
    void SetQuery(TQXQuery* query);
    TQXQuery* Query() const { return m_query; }

    // ---- Footers ----
    void SetFooterRowCount(int rows); // 0 or 1
    int FooterRowCount() const { return m_footerRows; }
    TDBGridEhSumList SumList;
    TColumnFooterEh& ColumnFooter(int column);
    const TColumnFooterEh ColumnFooterOf(int column) const { return m_footers.value(column); }
    // The text of a column's footer as painted: the sum, count or fixed text,
    // numbers re-rounded by the column's decimals and rounding rule.
    QString FooterText(int column) const;
    // The footers' sums are still being added up off the interface thread.
    bool FooterPending() const;
    // Recomputes every footer over the query's whole result.
    void RecalcFooters();
    QWidget* FooterStrip() const;

    // ---- Rows ----
    // The rows of the grid, the title row included.
    int GridRowCount() const;
    // How many empty rows the last paint drew below the last record.
    int PaintedEmptyRows() const { return m_paintedEmptyRows; }
    int RowHeight() const;

    // ---- Columns ----
    int ColumnCount() const;
    // A field the query hides has no column of the grid's own: it is never shown,
    // counted or stored.
    bool ColumnExists(int column) const;
    int ExistingColumnCount() const;
    // The column showing a field; -1 when none.
    int ColumnOfField(const QString& fieldName) const;
    QString FieldNameOfColumn(int column) const;
    // The width of a column, also while it is hidden.
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    bool ColumnVisible(int column) const;
    void SetColumnVisible(int column, bool visible);
    // 0-based position of a column on screen.
    int ColumnPosition(int column) const;
    // The first definition of a field (nullptr when none); all of them in array order.
    TFieldsData* DefinitionOf(const QString& fieldName) const;
    QList<TFieldsData*> DefinitionsOf(const QString& fieldName) const;

    // ---- Events ----
    TDrawDataCellEvent OnDrawDataCell;
    TDrawFooterCellEvent OnDrawFooterCell;

    // The data-cell paint of one cell (the delegate calls it).
    virtual void PaintDataCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

protected:
    // The window's chance to choose the font and colours of one cell; nothing here.
    virtual void ApplyCellAttr(const TGridField& field, TGridCanvas& canvas, TGridDrawState state) {}
    // Builds the default columns from the query's fields (widths from the
    // fields' display widths, hidden fields hidden).
    virtual void BuildDefaultColumns();
    // The grid pack's own part of a data cell: the event and the ledger.
    void DrawDataCellEh(QPainter* painter, const QRect& rect, const TGridField& field, TGridDrawState state,
                        const TGridCanvas& canvas);
    TGridField FieldOfIndex(const QModelIndex& index) const;
    TGridDrawState StateOf(const QStyleOptionViewItem& option) const;
    TGridCanvas DefaultCanvas(const QStyleOptionViewItem& option) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    virtual void ModelWasReset();

    bool m_programmatic = false; // column changes made by the grid itself

private:
    friend class TFooterStrip;
    void paintFooter(QPainter* painter);
    void placeFooterStrip();

    QPointer<TQXQuery> m_query;
    int m_footerRows = 0;
    TFooterStrip* m_strip = nullptr;
    QHash<int, TColumnFooterEh> m_footers;
    QHash<int, int> m_hiddenWidths;
    QHash<int, QString> m_footerResults; // column -> value text of the sum list
    QList<int> m_footerColumns;          // the column of each sum item
    void takeFooterResults();
    QString shownFooterText(int column) const;
    int m_paintedEmptyRows = 0;
    int m_tag = 0;
};

class TDBGridEh : public TCustomDBGridEh {
    Q_OBJECT
public:
    using TCustomDBGridEh::TCustomDBGridEh;
};
