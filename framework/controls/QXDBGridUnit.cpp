/*
 * Extends the base grid with column definitions, special cell kinds, a memo and picture pop-up and
 * a focus colour. Painting a cell first applies the definitions, which m_applied holds to one pass
 * until the query turns inactive or the flag is cleared. The cell is then drawn as memo, picture
 * or plain text, and the draw event and the money ledger follow on top. A click on a memo or
 * picture cell binds the shared pop-up window to that field.
 */
#include "QXDBGridUnit.h"
#include "QXDBGridMemo.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include <QHeaderView>
#include <QPainter>

TQXDBGrid::TQXDBGrid(QWidget* parent) : TDBGrid(parent)
{
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { CellClicked(index); });
}

void TQXDBGrid::SetDataSource(TQXQuery* query)
{
    // This must run before the base call, while DataSet() still returns the old query; otherwise
    // the old query's closing would go on resetting m_applied.
    if (DataSet())
        disconnect(DataSet(), &TQXQuery::StateChanged, this, nullptr);
    TDBGrid::SetDataSource(query);
    if (query)
        connect(query, &TQXQuery::StateChanged, this, [this](TDataSetState state) {
            if (state == dsInactive)
                m_applied = false;
        });
}

void TQXDBGrid::ApplyFieldsData()
{
    if (m_applied || m_fieldsData.IsEmpty() || !DataSet())
        return;
    // Set before the loop, so a call that comes in while sections are being resized or hidden
    // returns at once.
    m_applied = true;
    QHeaderView* header = horizontalHeader();
    for (const TFieldsData& def : m_fieldsData) {
        if (header->count() <= 1)
            break;
        const int c = ColumnOfField(def.FieldName);
        if (c < 0 || FieldNameOfColumn(c) != def.FieldName)
            continue;
        DataSet()->FieldInfo(c).DisplayLabel = def.Caption;
        if (def.Visible) {
            // A width of 0 or below leaves the column as it is, except that -1 on a grid whose Tag
            // property is 100 gives 200 pixels.
            if (def.Width > 0)
                header->resizeSection(c, def.Width);
            else if (def.Width == -1 && property("Tag").toInt() == 100)
                header->resizeSection(c, 200);
        }
        header->setSectionHidden(c, !def.Visible);
    }
    header->viewport()->update();
}

TLedgerCell TQXDBGrid::LedgerOf(const QString& amountText, const QRect& cell, const QFontMetrics& metrics,
                                int moneyBoxes)
{
    bool negative = false;
    const QString digits = LedgerDigits(amountText, &negative);
    return LayoutLedger(cell, metrics, digits, negative, qMax(0, moneyBoxes));
}

// With a cell of 60 pixels and dots of 9, the text must come out narrower than 60 - 9 - 2 = 49.
// The loop body runs before the test, so "abcd" becomes at most "abc...", and an empty text yields
// just the dots.
QString TQXDBGrid::ShortenMemoText(const QString& text, const QFontMetrics& metrics, int cellWidth)
{
    const int limit = qMax(2, cellWidth - metrics.horizontalAdvance(QStringLiteral("...")) - 2);
    int bytes = GbkByteLength(text);
    QString shown = text;
    do {
        --bytes;
        shown = GbkLeft(text, qMax(0, bytes));
    } while (bytes > 0 && metrics.horizontalAdvance(shown) >= limit);
    return shown + QStringLiteral("...");
}

bool TQXDBGrid::IsMemoColumn(int column) const
{
    // A text column of the table wider than a plain string column.
    if (!DataSet() || column < 0 || column >= DataSet()->FieldCount())
        return false;
    const TQXFieldInfo& info = DataSet()->FieldInfo(column);
    return info.Type == QMetaType::QString && SchemaColumnWidth(DataSet()->TableName(), info.Name) > 255;
}

bool TQXDBGrid::IsPictureColumn(int column) const
{
    return DataSet() && column >= 0 && column < DataSet()->FieldCount()
        && DataSet()->FieldInfo(column).Type == QMetaType::QByteArray;
}

void TQXDBGrid::PaintDataCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    ApplyFieldsData();
    const TGridField field = FieldOfIndex(index);
    TGridDrawState state = 0;
    if (option.state & QStyle::State_Selected)
        state |= gdSelected;
    if (option.state & QStyle::State_HasFocus)
        state |= gdFocused;
    TGridCanvas canvas = DefaultCanvas(option);
    // The handler runs before any drawing, because the painting below takes its font and colours
    // from this canvas.
    if (OnApplyCellAttr)
        OnApplyCellAttr(this, field, canvas, state);
    const QRect rect = option.rect;
    const int column = index.column();
    if (IsMemoColumn(column)) {
        painter->save();
        painter->fillRect(rect, canvas.BrushColor);
        painter->setFont(canvas.Font);
        painter->setPen(canvas.FontColor);
        // The dots are added even when the cell is too narrow for them; clipping keeps them out of
        // the neighbouring cell.
        painter->setClipRect(rect);
        painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          ShortenMemoText(field.Text, QFontMetrics(canvas.Font), rect.width()));
        painter->restore();
    } else if (IsPictureColumn(column)) {
        painter->fillRect(rect, canvas.BrushColor);
        QPixmap picture;
        if (picture.loadFromData(field.Value.toByteArray()))
            painter->drawPixmap(rect, picture);
    } else {
        DefaultDrawDataCell(painter, rect, index, canvas);
    }
    if (OnDrawDataCell)
        OnDrawDataCell(this, painter, rect, field, state);
    for (const TFieldsData& def : m_fieldsData) {
        // The first money definition for the field draws its boxes over what was painted before,
        // the draw event's output included.
        if (!def.IsMoney || def.FieldName != field.FieldName)
            continue;
        painter->save();
        painter->setFont(canvas.Font);
        const TLedgerCell ledger = LedgerOf(field.Text, rect, QFontMetrics(canvas.Font), def.MoneyBoxes);
        PaintLedger(painter, rect, ledger, Qt::black, canvas.BrushColor);
        painter->restore();
        break;
    }
}

void TQXDBGrid::CellClicked(const QModelIndex& index)
{
    TQXQuery* query = DataSet();
    if (!query || !query->GetActive() || !index.isValid())
        return;
    const int column = index.column();
    const bool picture = IsPictureColumn(column);
    const bool memo = IsMemoColumn(column);
    if (!picture && !memo)
        return;
    // Rows count from 0 and record numbers from 1, so a click on row 4 goes to record 5. The
    // position is not changed here while a record is being edited or inserted.
    if (!query->InEditOrInsert())
        query->SetRecNo(index.row() + 1);
    TFormMemo* form = TFormMemo::Instance();
    form->setWindowTitle(model()->headerData(column, Qt::Horizontal).toString());
    if (picture)
        form->BindPicture(query, FieldNameOfColumn(column));
    else
        form->BindMemo(query, FieldNameOfColumn(column), font(), MemoEditable);
    form->show();
    form->raise();
}

void TQXDBGrid::focusInEvent(QFocusEvent* event)
{
    if (FocusColorChange) {
        m_savedColor = palette().color(QPalette::Base);
        QPalette p = palette();
        p.setColor(QPalette::Base, ColorOnFocus);
        setPalette(p);
    }
    TDBGrid::focusInEvent(event);
}

void TQXDBGrid::focusOutEvent(QFocusEvent* event)
{
    // An invalid saved colour means focus never came in with the option on, so there is nothing to
    // restore.
    if (FocusColorChange && m_savedColor.isValid()) {
        QPalette p = palette();
        p.setColor(QPalette::Base, m_savedColor);
        setPalette(p);
    }
    TDBGrid::focusOutEvent(event);
}
