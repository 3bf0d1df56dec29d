/*
 * Keeps a user's column widths and, with KeepColumnOrder, positions per form, and applies them to
 * the grid together with the FieldsData definitions. TLayoutLists holds parallel lists: the Layout
 * ones carry the current values, the Stored ones those last read, so that storing can skip what
 * did not change. Loading adjusts the definitions first, ModelWasReset moves the columns once
 * fields exist, and ApplyColumnSettings sets captions, visibility and footers. Header signals
 * record the user's changes until StoreColumnLayout writes them. Without a FormName no layout is
 * read or stored.
 */
#include "QXNDBGridUnit.h"
#include "QXFun.h"
#include <QHeaderView>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Columns with these footers stay visible at zero width where others are hidden.
bool sumOrCountFooter(const TFieldsData& def)
{
    return def.Footer == QLatin1String("@Count") || def.Footer == QLatin1String("@Sum");
}

int pixelsOf(const QString& widthText)
{
    return int(std::lround(MoneyTextToFloat(widthText)));
}

// A stored width read as characters.
int charsOf(const QString& widthText)
{
    return CharsFromPixels(pixelsOf(widthText));
}

} // namespace

void TLayoutLists::Clear()
{
    for (QStringList* list :
         {&LayoutWidths, &LayoutFieldNames, &LayoutOrders, &StoredWidths, &StoredFieldNames, &StoredOrders})
        list->clear();
}

TQXNDBGrid::TQXNDBGrid(QWidget* parent) : TDBGridEh(parent)
{
    m_lists.emplace();
    // m_programmatic keeps the grid's own changes to the header from being recorded as the user's.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!m_programmatic)
            columnWidthsChanged();
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!m_programmatic)
            columnMoved();
    });
}

TGridLayoutStore TQXNDBGrid::layoutStore() const
{
    return TGridLayoutStore(DatabaseName, LayoutTableName, UserId, FormName, objectName(), KeepColumnOrder);
}

// ---- Loading ---------------------------------------------------------------------------

void TQXNDBGrid::readLayoutRows(bool byFieldOrder)
{
    // Rows are appended, so callers clear the lists first. Each value goes into both the Layout
    // and the Stored list, which makes a freshly read layout count as unchanged.
    for (const TStoredGridColumn& column : layoutStore().Columns(byFieldOrder)) {
        if (column.FieldName.isEmpty())
            continue;
        m_lists->LayoutWidths << column.Width;
        m_lists->StoredWidths << column.Width;
        m_lists->LayoutFieldNames << column.FieldName;
        m_lists->StoredFieldNames << column.FieldName;
        if (KeepColumnOrder) {
            // Brought into one number format, because StoreColumnLayout compares positions as
            // text.
            const QString order = ShortestDecimal(MoneyTextToFloat(column.Order));
            m_lists->LayoutOrders << order;
            m_lists->StoredOrders << order;
        }
    }
}

void TQXNDBGrid::LoadColumnLayout()
{
    // Lists that already hold widths are kept; reading again would lose changes not yet stored.
    if (FormName.isEmpty() || (m_lists && !m_lists->LayoutWidths.isEmpty()))
        return;
    if (!m_lists)
        m_lists.emplace();
    m_lists->Clear();
    readLayoutRows(false);
}

void TQXNDBGrid::LoadLayoutIntoColumns(const TFieldsDataArray& fields)
{
    LoadColumnLayout();
    if (!m_lists || fields.IsEmpty())
        return;
    TLayoutLists& l = *m_lists;
    if (KeepColumnOrder && l.LayoutOrders.size() == l.LayoutFieldNames.size()) {
        // The six lists together, stably by position; the fields follow once the record set is open.
        QList<int> order(l.LayoutFieldNames.size());
        // Indices are sorted, not values: positions 3, 1, 2 give the order 1, 2, 0, and each list
        // is then rebuilt in that order.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return MoneyTextToFloat(l.LayoutOrders[a]) < MoneyTextToFloat(l.LayoutOrders[b]);
        });
        auto permute = [&](QStringList& list) {
            // A list of another length cannot follow these indices and stays as it is.
            if (list.size() != order.size())
                return;
            QStringList sorted;
            for (int i : order)
                sorted << list[i];
            list = sorted;
        };
        for (QStringList* list : {&l.LayoutWidths, &l.LayoutFieldNames, &l.LayoutOrders, &l.StoredWidths,
                                  &l.StoredFieldNames, &l.StoredOrders})
            permute(*list);
        m_pendingOrder = l.LayoutFieldNames;
    }
    for (int j = 0; j < l.LayoutFieldNames.size(); ++j) {
        const QString& name = l.LayoutFieldNames[j];
        for (TFieldsData& def : fields) {
            // A width of -1 is left alone, so that ApplyColumnSettings still finds it and hides
            // the column.
            if (def.FieldName.isEmpty() || def.FieldName != name || def.Width == -1)
                continue;
            const int c = charsOf(l.LayoutWidths.value(j));
            // Less than two characters counts as hidden. A sum or count column then stays visible
            // at width 0; another is hidden and its stored row is deleted.
            if (c >= 2) {
                def.Width = c;
            } else {
                def.Width = 0;
                if (sumOrCountFooter(def)) {
                    def.Visible = true;
                } else {
                    def.Visible = false;
                    DeleteFieldLayout(name);
                }
            }
        }
    }
    // With nothing stored the definitions stay untouched; without this check every column would be
    // hidden.
    if (!l.LayoutFieldNames.isEmpty()) {
        // Columns defined after the user's layout was stored stay hidden for that user.
        for (TFieldsData& def : fields)
            if (!l.LayoutFieldNames.contains(def.FieldName))
                def.Visible = false;
    }
}

void TQXNDBGrid::ModelWasReset()
{
    TDBGridEh::ModelWasReset();
    // The order waits until a reset finds a query with fields, and is then applied once and
    // cleared.
    if (m_pendingOrder.isEmpty() || !Query() || Query()->FieldCount() == 0)
        return;
    const bool was = m_programmatic;
    m_programmatic = true;
    QHeaderView* header = horizontalHeader();
    for (int r = 0; r < m_pendingOrder.size(); ++r) {
        const int column = ColumnOfField(m_pendingOrder[r]);
        // Places are filled from the left. A name without a column is skipped, and qMin keeps the
        // target inside the header.
        if (column >= 0)
            header->moveSection(header->visualIndex(column), qMin(r, header->count() - 1));
    }
    m_pendingOrder.clear();
    m_programmatic = was;
}

// ---- Applying ----------------------------------------------------------------------------------

void TQXNDBGrid::ApplyColumnSettings()
{
    ImeName.clear();
    // The flag left by a finished call makes the next one only clear it, so two calls in a row
    // apply the settings once. SaveColumnLayout and a successful ResetLayoutForAllUsers clear it
    // to make the next call work in full.
    if (m_settingsApplied) {
        m_settingsApplied = false;
        return;
    }
    const bool sumsWereActive = SumList.Active;
    SumList.Active = false;
    m_colWidthChange = false;
    const bool was = m_programmatic;
    m_programmatic = true;
    // Runs after success and failure alike; otherwise an exception would leave the sums off and
    // the header signals ignored. Setting m_colWidthChange allows columnWidthsChanged to record
    // from here on.
    auto finish = [&] {
        m_programmatic = was;
        SumList.Active = sumsWereActive;
        m_settingsApplied = true;
        m_colWidthChange = true;
        horizontalHeader()->viewport()->update();
    };
    try {
        applyApply();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    RecalcFooters();
}

// Works in three passes whose order decides who wins: the definitions set captions, visibility and
// footers, the stored layout then changes the visibility, and the last pass puts the special
// widths back in force. The first pass touches only the first column of a field name, the later
// two each column with that name.
void TQXNDBGrid::applyApply()
{
    if (!Query() || ExistingColumnCount() < 2)
        return;
    auto firstColumnOf = [&](const QString& name) {
        for (int c = 0; c < ColumnCount(); ++c)
            if (FieldNameOfColumn(c) == name)
                return c;
        return -1;
    };
    for (const TFieldsData& def : FieldsData) {
        const int c = firstColumnOf(def.FieldName);
        if (c < 0)
            continue;
        Query()->FieldInfo(c).DisplayLabel = def.Caption;
        if (def.Width == -1) {
            SetColumnWidth(c, 0);
            SetColumnVisible(c, false);
        } else if (def.Width == -2) {
            SetColumnVisible(c, false);
        } else {
            SetColumnVisible(c, def.Visible);
        }
        if (def.Footer == QLatin1String("@Sum")) {
            TColumnFooterEh& f = ColumnFooter(c);
            // With no FooterField the column sums its own field.
            f.FieldName = def.FooterField.isEmpty() ? FieldNameOfColumn(c) : def.FooterField;
            f.ValueType = fvtSum;
            f.Alignment = Qt::AlignRight;
        } else if (def.Footer == QLatin1String("@Count")) {
            TColumnFooterEh& f = ColumnFooter(c);
            f.ValueType = fvtCount;
            f.DisplayFormat = def.FooterFormat;
            f.Alignment = Qt::AlignRight;
        } else if (!def.Footer.isEmpty()) {
            TColumnFooterEh& f = ColumnFooter(c);
            f.ValueType = fvtStaticText;
            f.Value = def.Footer;
            f.Alignment = def.Kind == QLatin1String("N") ? Qt::AlignRight : Qt::AlignLeft;
        }
    }
    if (!FormName.isEmpty()) {
        // The lists are missing or empty after a save, so the layout is read again.
        if (!m_lists || m_lists->LayoutWidths.isEmpty()) {
            if (!m_lists)
                m_lists.emplace();
            m_lists->Clear();
            readLayoutRows(KeepColumnOrder);
        }
        for (const TFieldsData& def : FieldsData) {
            // A hidden definition is skipped, so a stored width cannot bring its column back.
            if (!def.Visible)
                continue;
            const int j = m_lists->LayoutFieldNames.indexOf(def.FieldName);
            if (j < 0)
                continue;
            for (int c = 0; c < ColumnCount(); ++c) {
                if (FieldNameOfColumn(c) != def.FieldName)
                    continue;
                // Above 10 pixels the column is only made visible; this pass does not set its
                // width. At 10 or less it is closed to zero, and hidden too unless it carries a
                // sum or count.
                if (pixelsOf(m_lists->LayoutWidths.value(j)) > 10) {
                    SetColumnVisible(c, true);
                } else if (sumOrCountFooter(def)) {
                    SetColumnVisible(c, true);
                    SetColumnWidth(c, 0);
                } else {
                    SetColumnWidth(c, 0);
                    SetColumnVisible(c, false);
                }
            }
        }
    }
    // -1 and -2 win over a stored layout.
    for (const TFieldsData& def : FieldsData) {
        for (int c = 0; c < ColumnCount(); ++c) {
            if (FieldNameOfColumn(c) != def.FieldName)
                continue;
            Query()->FieldInfo(c).DisplayLabel = def.Caption;
            if (def.Width == -1) {
                SetColumnWidth(c, 0);
                SetColumnVisible(c, false);
            } else if (def.Width == -2) {
                SetColumnVisible(c, false);
            }
        }
    }
}

// ---- The user's changes --------------------------------------------------------------------------

QList<int> TQXNDBGrid::columnsInPosition() const
{
    // Gives logical column numbers in the order shown, so new columns enter the lists from left to
    // right.
    QList<int> columns;
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
        const int column = horizontalHeader()->logicalIndex(visual);
        if (ColumnExists(column))
            columns << column;
    }
    return columns;
}

void TQXNDBGrid::columnWidthsChanged()
{
    // Width changes count only with an active query and after ApplyColumnSettings has allowed
    // recording.
    if (!m_lists || !Query() || !Query()->GetActive() || !m_colWidthChange)
        return;
    TLayoutLists& l = *m_lists;
    const TGridWidths widths(font());
    for (int c : columnsInPosition()) {
        const QString name = FieldNameOfColumn(c);
        const int width = widths.StoredFromShown(ColumnWidth(c));
        const int i = l.LayoutFieldNames.indexOf(name);
        if (i >= 0) {
            const int b = CharsFromPixels(width);
            // Compared in characters: a listed 20 against a new 21 is skipped, against 23 it is
            // recorded. A new width of 10 or less is recorded even when equal.
            const int d = charsOf(l.LayoutWidths[i]) - b;
            // Converting to characters and back moves a pixel width a little; that is no change.
            if (d >= -1 && d <= 1 && b > 10)
                continue;
            l.LayoutWidths[i] = QString::number(width);
        } else {
            l.LayoutWidths << QString::number(width);
            l.LayoutFieldNames << name;
            // The placeholder is not the field's name, so StoreColumnLayout finds no stored entry
            // for the column and writes it.
            l.StoredWidths << QStringLiteral("1");
            l.StoredFieldNames << QStringLiteral("1");
            if (KeepColumnOrder) {
                l.LayoutOrders << QString::number(ColumnPosition(c));
                l.StoredOrders << QStringLiteral("1");
            }
        }
    }
}

void TQXNDBGrid::columnMoved()
{
    if (!KeepColumnOrder || !m_lists)
        return;
    TLayoutLists& l = *m_lists;
    const TGridWidths widths(font());
    // All columns are gone through because moving one shifts others: taking the first to third
    // place changes three positions.
    for (int c : columnsInPosition()) {
        const QString name = FieldNameOfColumn(c);
        const int i = l.LayoutFieldNames.indexOf(name);
        if (i >= 0) {
            // There may be fewer positions than names; the padding makes index i valid.
            while (l.LayoutOrders.size() <= i)
                l.LayoutOrders << QStringLiteral("0");
            l.LayoutOrders[i] = QString::number(ColumnPosition(c));
        } else {
            l.LayoutWidths << QString::number(widths.StoredFromShown(ColumnWidth(c)));
            l.LayoutFieldNames << name;
            l.LayoutOrders << QString::number(ColumnPosition(c));
            l.StoredWidths << QStringLiteral("1");
            l.StoredFieldNames << QStringLiteral("1");
            l.StoredOrders << QStringLiteral("1");
        }
    }
}

// ---- Storing --------------------------------------------------------------------------------------

void TQXNDBGrid::StoreColumnLayout()
{
    // After a delete nothing is stored, or the old layout would be written back.
    if (FormName.isEmpty() || m_layoutDeleted || !m_lists)
        return;
    // The lists are dropped after storing unless the caller set m_keepLists, and that wish holds
    // for one run only.
    auto finish = [this] {
        if (!m_keepLists)
            m_lists.reset();
        m_keepLists = false;
    };
    try {
        const TLayoutLists& l = *m_lists;
        const TGridLayoutStore store = layoutStore();
        // A layout with a single name is not stored.
        if (l.LayoutFieldNames.size() > 1) {
            for (int s = 0; s < l.LayoutFieldNames.size(); ++s) {
                const QString n = l.LayoutFieldNames[s];
                if (n.isEmpty())
                    continue;
                const QString width = l.LayoutWidths.value(s);
                const QString order = l.LayoutOrders.value(s, QStringLiteral("0"));
                if (l.StoredFieldNames.size() > 1) {
                    const int i = l.StoredFieldNames.indexOf(n);
                    if (i >= 0) {
                        const int c = charsOf(width);
                        const int d = charsOf(l.StoredWidths.value(i)) - c;
                        // A column is skipped when its width moved by at most one character and
                        // its position, if kept, is the same: stored 20 against 21 is skipped,
                        // against 22 it is written. At 10 characters or less it is written each
                        // time.
                        if (d >= -1 && d <= 1 && c > 10 && (!KeepColumnOrder || order == l.StoredOrders.value(i)))
                            continue;
                    }
                }
                store.StoreColumn(n, width, order);
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TQXNDBGrid::SaveColumnLayout()
{
    // Makes the next ApplyColumnSettings do its work instead of only clearing the flag.
    m_settingsApplied = false;
    if (!m_lists)
        return;
    // The lists must outlive the storing, since header changes are not recorded without them. They
    // are emptied afterwards, which makes the next apply read the store again.
    m_keepLists = true;
    try {
        StoreColumnLayout();
    } catch (...) {
        if (m_lists)
            m_lists->Clear();
        throw;
    }
    if (m_lists)
        m_lists->Clear();
}

// ---- Deleting ----------------------------------------------------------------------------------------

void TQXNDBGrid::DeleteFieldLayout(const QString& fieldName)
{
    if (FormName.isEmpty())
        return;
    // Only the stored row goes; m_lists keeps its entry, so LoadLayoutIntoColumns can call this
    // while walking the lists.
    const bool ok = layoutStore().DeleteColumn(fieldName);
    if (!ok)
        ShowWarning(QStringLiteral("隐藏字段删除过程发生错误"));
}

void TQXNDBGrid::RestoreDefaultLayout()
{
    if (FormName.isEmpty() || !AskYesNo(QStringLiteral("是否恢复默认显示设置")))
        return;
    const bool ok = layoutStore().DeleteGrid();
    if (ok) {
        ShowWarning(QStringLiteral("请关闭窗口后再重新打开"));
        // The lists still hold the old layout; this flag keeps StoreColumnLayout from writing it
        // back.
        m_layoutDeleted = true;
    } else {
        ShowWarning(QStringLiteral("恢复默认显示设置过程发生错误"));
    }
}

void TQXNDBGrid::ResetLayoutForAllUsers()
{
    if (FormName.isEmpty())
        return;
    const bool ok = layoutStore().DeleteGridOfAllUsers();
    if (ok) {
        m_layoutDeleted = true;
        m_settingsApplied = false;
    } else {
        ShowWarning(QStringLiteral("恢复默认显示设置过程发生错误"));
    }
    // Dropped even when the delete failed. Header changes are then not recorded until a load or an
    // apply creates the lists again.
    m_lists.reset();
}

// ---- Cells and focus ----------------------------------------------------------------------------------

void TQXNDBGrid::ApplyCellAttr(const TGridField& field, TGridCanvas& canvas, TGridDrawState state)
{
    if (OnApplyCellAttr)
        OnApplyCellAttr(this, field, canvas, state);
}

void TQXNDBGrid::focusInEvent(QFocusEvent* event)
{
    ImeName.clear();
    if (FocusColorChange) {
        // Read at each entry, so leaving brings back the colour in use just before.
        m_savedColor = palette().color(QPalette::Base);
        QPalette p = palette();
        p.setColor(QPalette::Base, ColorOnFocus);
        setPalette(p);
    }
    TDBGridEh::focusInEvent(event);
}

void TQXNDBGrid::focusOutEvent(QFocusEvent* event)
{
    // The colour is invalid until focus has come in with the option on, so switching the option on
    // while focused does not set an empty colour on leaving.
    if (FocusColorChange && m_savedColor.isValid()) {
        QPalette p = palette();
        p.setColor(QPalette::Base, m_savedColor);
        setPalette(p);
    }
    TDBGridEh::focusOutEvent(event);
}
