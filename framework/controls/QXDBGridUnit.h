#pragma once
// TQXDBGrid: the control library's plain grid. Captions, widths and
// visibility from the column definitions, memo and picture cells with their
// pop-up window, money columns as ledger boxes, a focus colour and a per-cell
// attribute event.
#include "DBGrids.h"
#include "QXFunRecords.h"

class TQXDBGrid : public TDBGrid, public TQXGridLink {
    Q_OBJECT

public:
    explicit TQXDBGrid(QWidget* parent = nullptr);

    QColor ColorOnFocus;
    bool FocusColorChange = false;
    TApplyCellAttrEvent OnApplyCellAttr;
    bool MemoEditable = true;

    void SetDataSource(TQXQuery* query) override;
    void SetFieldsData(const TFieldsDataArray& fields) { m_fieldsData = fields; }
    const TFieldsDataArray& FieldsData() const { return m_fieldsData; }
    // Applies the column definitions once after each opening.
    void ApplyFieldsData();
    bool Applied() const { return m_applied; }

    // The ledger of a money cell: exactly MoneyBoxes boxes.
    static TLedgerCell LedgerOf(const QString& amountText, const QRect& cell, const QFontMetrics& metrics,
                                int moneyBoxes);
    // A memo's text as its cell shows it: shortened from its end one byte at a
    // time (at least one) until it fits, then "...".
    static QString ShortenMemoText(const QString& text, const QFontMetrics& metrics, int cellWidth);

    // A click on a data cell (the memo and picture window).
    void CellClicked(const QModelIndex& index);

    // ---- What the query asks of its grid ----
    void ClearSettingsApplied() override { m_applied = false; }
    void ApplyColumnSettings() override { ApplyFieldsData(); }

    void PaintDataCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) override;

protected:
    virtual bool IsMemoColumn(int column) const;
    virtual bool IsPictureColumn(int column) const;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TFieldsDataArray m_fieldsData;
    bool m_applied = false;
    QColor m_savedColor;
};
