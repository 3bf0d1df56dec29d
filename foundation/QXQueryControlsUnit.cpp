// TQXQuery: the window's controls and grids — focus, the focus colour, grids
// enabled while editing, their layouts and sums — found through the object
// tree and reached through the control binding (QXControlBindingUnit.h).
#include "QXControlBindingUnit.h"
#include "QXQueryUnit.h"
#include "QxComponentFunUnit.h"

namespace {

// A null grid and a grid without the link interface both give null, so callers need only one test.
TQXGridLink* linkOfGrid(QObject* grid)
{
    return dynamic_cast<TQXGridLink*>(grid);
}

} // namespace

// ---- Grids -------------------------------------------------------------------------------

void TQXQuery::ApplyLayoutToColumns()
{
    TQXGridLink* link = linkOfGrid(m_dataGrid);
    if (!link)
        return;
    link->LoadLayoutIntoColumns(m_fieldsData);
}

void TQXQuery::SetGridsEnabled()
{
    // Grids are switched off during an edit or insert because moveTo throws in those states. A
    // grid with tag 1 keeps the state it has.
    const bool browsing = !InEditOrInsert();
    for (QObject* grid : {m_plainGrid.data(), m_dataGrid.data()}) {
        if (grid && TagOf(grid) != 1)
            EnableControl(grid, browsing);
    }
}

void TQXQuery::RecalcGridSums()
{
    TQXGridLink* link = linkOfGrid(m_dataGrid);
    if (!link || m_state != dsBrowse || !link->SumListActive())
        return;
    const int recNo = RecNo();
    // During a system change the controls are left as they are. Otherwise both ways out, the throw
    // included, must pair this with EnableControls.
    const bool suspend = !SystemChange;
    if (suspend)
        DisableControls();
    const bool wasOpening = m_opening;
    // doAfterScroll does not call AfterScroll while this is set, so cursor moves made for the
    // sums, and the return to the old row, do not reach the handler. The old value is put back
    // because a caller may have set it already.
    m_opening = true;
    try {
        link->RecalcSums();
    } catch (...) {
        m_opening = wasOpening;
        if (suspend)
            EnableControls();
        throw;
    }
    if (recNo > 0 && recNo != RecNo())
        SetRecNo(recNo);
    m_opening = wasOpening;
    if (suspend)
        EnableControls();
}

// ---- Focus and colour ------------------------------------------------------------------

void TQXQuery::FocusActiveControl()
{
    if (ActiveControl.isEmpty() || !m_owner)
        return;
    for (QObject* w : m_owner->findChildren<QObject*>(ActiveControl)) {
        // Several objects may share the name; the first widget found whose tag is not 5 takes the
        // focus.
        if (w->isWidgetType() && TagOf(w) != 5) {
            FocusControl(w);
            return;
        }
    }
}

bool TQXQuery::FocusFieldControl(const QString& fieldName)
{
    if (!m_owner)
        return false;
    for (QObject* w : m_owner->findChildren<QObject*>()) {
        if (!w->isWidgetType())
            continue;
        const int tag = TagOf(w);
        // A control with another tag is passed over even when it shows the wanted field.
        if (tag != 0 && tag != 2 && tag != 500 && tag != 502)
            continue;
        const auto* link = dynamic_cast<const TQXFieldLink*>(w);
        if (link && link->LinkedDataSet() == this && link->LinkedField() == fieldName) {
            FocusControl(w);
            return true;
        }
    }
    return false;
}

void TQXQuery::ColourActiveControl()
{
    if (ActiveControl.isEmpty() || !m_owner)
        return;
    for (QObject* w : m_owner->findChildren<QObject*>(ActiveControl)) {
        // Classes are matched by name, so their headers are not needed here. Only the first match
        // is coloured.
        const bool editLike = w->inherits("QLineEdit") || w->inherits("QComboBox") || w->inherits("QListView")
            || w->inherits("TQXComboEdit") || w->inherits("TQXDBComboEdit") || w->inherits("TQXLComboEdit")
            || w->inherits("TQXLDBComboEdit");
        if (!editLike)
            continue;
        ColourControl(w, ColorOnFocus.Rgb);
        return;
    }
}

void TQXQuery::SetDataSourceActiveColor(bool on)
{
    if (auto* link = dynamic_cast<TQXDataSourceLink*>(m_dataSource.data()))
        link->SetActiveColor(on);
}
