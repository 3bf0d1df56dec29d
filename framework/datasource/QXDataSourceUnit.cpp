/*
 * Turns the data set's state into the look and usability of a form's controls and buttons. A state
 * change reaches the public handler, which after hooking is the control's own and calls the form's
 * handler last. In between, the children of the owning form are walked and treated by class name
 * and Tag, then the buttons are switched and the user's rights applied. The kind of change,
 * master, detail or neither, selects which range of tags takes part.
 */
#include "QXDataSourceUnit.h"
#include <QVariant>
#include <QWidget>

namespace {

enum class TKind { Other, Grid, Edit, ComboEdit, LightComboEdit, Lookup, LookupList, List };

bool isA(const QObject* o, const char* name)
{
    // Compares class names along the meta-object chain, so this unit needs none of the controls'
    // headers.
    return o->inherits(name);
}

// The most specific kind first: a data-aware member may derive from a plain one.
TKind kindOf(const QObject* o)
{
    if (isA(o, "TQXDBGrid") || isA(o, "TQXNDBGrid"))
        return TKind::Grid;
    if (isA(o, "TQXDBLookupListBox"))
        return TKind::LookupList;
    if (isA(o, "TQXDBLookupComboBox"))
        return TKind::Lookup;
    if (isA(o, "TQXLComboEdit") || isA(o, "TQXLDBComboEdit"))
        return TKind::LightComboEdit;
    if (isA(o, "TQXComboEdit") || isA(o, "TQXDBComboEdit"))
        return TKind::ComboEdit;
    // The data-aware combo box is treated as an edit field and made read-only, whereas the plain
    // one below counts as a list and is disabled instead.
    if (isA(o, "TQXEdit") || isA(o, "TQXDBEdit") || isA(o, "TQXDBComboBox"))
        return TKind::Edit;
    if (isA(o, "TQXListBox") || isA(o, "TQXComboBox"))
        return TKind::List;
    return TKind::Other;
}

int tagOf(const QObject* o)
{
    // Without a Tag property this gives 0, so such an object gets the ordinary treatment of its
    // kind.
    return o->property("Tag").toInt();
}

void setEnabled(QObject* o, bool on)
{
    if (auto* w = qobject_cast<QWidget*>(o))
        w->setEnabled(on);
    else
        o->setProperty("enabled", on);
}

void setReadOnly(QObject* o, bool on)
{
    o->setProperty("ReadOnly", on);
}

void enableButton(const QPointer<QObject>& button, bool on)
{
    if (button)
        setEnabled(button.data(), on);
}

void limitButton(const QPointer<QObject>& button, bool right)
{
    // Can only take away, never give back, so it has to run after the buttons were enabled for the
    // state.
    if (button && !right)
        setEnabled(button.data(), false);
}

enum class TMode { Normal, Master, Detail };

} // namespace

TQXDataSource::TQXDataSource(QObject* owner) : QObject(owner) {}

void TQXDataSource::SetDataSet(TQXQuery* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // Cut before the new data set is taken over, so the former one can no longer trigger this
    // source's handler. With no data set nothing is connected again.
    QObject::disconnect(m_connection);
    m_dataSet = dataSet;
    if (dataSet)
        m_connection = connect(dataSet, &TQXQuery::StateChanged, this, [this] { dataSetStateChanged(); });
    emit DataSetChanged();
}

bool TQXDataSource::Browsing() const
{
    const TDataSetState s = State();
    // Every state other than these two counts as browsing.
    return s != dsInsert && s != dsEdit;
}

void TQXDataSource::dataSetStateChanged()
{
    if (OnStateChange)
        OnStateChange(this);
}

void TQXDataSource::HookStateChange()
{
    // A second run would store the control's own handler as the form's, and each state change
    // would then call itself without end.
    if (m_hooked)
        return;
    m_hooked = true;
    // The form's handler has to be assigned before this point; a later assignment would replace
    // the control's own and stop the colouring and button handling.
    m_formHandler = OnStateChange;
    OnStateChange = [this](QObject* sender) { StateChanged(sender); };
    // Brings the controls into line with the current state at once, without waiting for the first
    // change.
    StateChanged(this);
}

void TQXDataSource::StateChanged(QObject* sender)
{
    if (ActiveColor) {
        ApplyStateColors();
        const bool b = Browsing();
        for (const auto* button : {&Button_Add, &Button_New, &Button_Edit, &Button_Delete, &Button_Prior, &Button_Next,
                                   &Button_First, &Button_Last, &Button_Print, &Button_Find, &Button_Check,
                                   &Button_Close})
            enableButton(*button, b);
        enableButton(Button_Save, !b);
        enableButton(Button_Cancel, !b);
        for (const auto* button : {&ButtonNew, &ButtonAdd, &ButtonEdit, &ButtonPrint, &ButtonCheck, &ButtonFind,
                                   &ButtonOther, &ButtonDelete, &ButtonPrior, &ButtonNext, &ButtonFirst, &ButtonLast})
            enableButton(*button, b);
        enableButton(ButtonCancel, !b);
        enableButton(ButtonSave, !b);
        for (const auto* button : {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4, &SpeedButton5})
            enableButton(*button, b);
        // Comes after all enabling above, which would otherwise hand back buttons the user has no
        // right to.
        ApplyRights();
    }
    if (m_formHandler)
        m_formHandler(sender);
}

// A right that is granted later shows only at the next state change, since nothing here enables a
// button.
void TQXDataSource::ApplyRights()
{
    for (const auto* button : {&ButtonNew, &ButtonAdd, &Button_Add, &Button_New})
        limitButton(*button, RightAdd);
    limitButton(ButtonEdit, RightEdit);
    limitButton(Button_Edit, RightEdit);
    limitButton(ButtonPrint, RightPrint);
    limitButton(Button_Print, RightPrint);
    limitButton(ButtonCheck, RightCheck);
    limitButton(Button_Check, RightCheck);
    limitButton(ButtonDelete, RightDelete);
    limitButton(Button_Delete, RightDelete);
}

void TQXDataSource::ApplyStateColors()
{
    QObject* form = parent();
    if (!form)
        return;
    const bool browsing = Browsing();
    const bool R = browsing;
    const QColor C = browsing ? m_browseColor : m_editColor;
    // While browsing both colours are the same, so the focused field does not stand out; the focus
    // colour appears only in insert or edit.
    const QColor F = browsing ? m_browseColor : m_colorOnFocus;
    // The master flag wins when both are set.
    const TMode mode = IS_MASTER_CHANGE ? TMode::Master : IS_DETAIL_CHANGE ? TMode::Detail : TMode::Normal;
    const int offset = mode == TMode::Detail ? 500 : 0;

    const auto colours = [&](QObject* o) {
        o->setProperty("Color", C);
        o->setProperty("FocusSavedColor", C);
        o->setProperty("ColorOnFocus", F);
    };

    const QList<QObject*> components = form->findChildren<QObject*>();
    for (QObject* o : components) {
        const TKind kind = kindOf(o);
        const int tag = tagOf(o);
        // Stands before the tag range checks, so grids of both halves are locked during an edit in
        // every mode; Tag 1 exempts a grid.
        if (kind == TKind::Grid && tag != 1)
            setEnabled(o, browsing);
        // Tags up to 499 belong to the master half and those from 500 to the detail half. In
        // detail mode 502 becomes 2 below and so gets the same special meaning as 2 in the master
        // half.
        if (mode == TMode::Master && tag > 499)
            continue;
        if (mode == TMode::Detail && tag < 500)
            continue;
        const int t = tag - offset; // the special tags of the detail half are raised by 500
        const bool dbEdit = isA(o, "TQXDBEdit");

        if (mode == TMode::Normal) {
            if (t == 30) {
                setEnabled(o, browsing);
                continue;
            }
            if (t == 100)
                continue;
        }
        if (t == 3 || t == 4) {
            // Only data-aware edits are locked for good and taken out of the focus chain; anything
            // else with Tag 3 or 4 keeps the state it has.
            if (dbEdit) {
                setReadOnly(o, true);
                if (auto* w = qobject_cast<QWidget*>(o))
                    w->setFocusPolicy(Qt::NoFocus);
            }
            continue;
        }
        if (t == 2 && dbEdit)
            setReadOnly(o, true);
        if (mode == TMode::Normal && t == 5) {
            setEnabled(o, browsing);
            continue;
        }

        switch (kind) {
        case TKind::Edit:
            // Writable only in insert or edit, and with Tag 2 not even then.
            setReadOnly(o, R || t == 2);
            colours(o);
            break;
        case TKind::ComboEdit:
            if (mode == TMode::Master && t == 5)
                break;
            setReadOnly(o, R || t == 2);
            colours(o);
            // The button normally works while editing. Tag 6 reverses that, and Tag 7 does too but
            // also keeps the text read-only in every state.
            o->setProperty("ButtonEnabled", t == 6 ? R : !R);
            if (t == 7) {
                o->setProperty("ButtonEnabled", R);
                setReadOnly(o, true);
            }
            break;
        case TKind::LightComboEdit:
            if (mode == TMode::Master && t == 5)
                break;
            setReadOnly(o, R || t == 2);
            colours(o);
            if (t == 7)
                setReadOnly(o, true);
            break;
        case TKind::LookupList:
        case TKind::Lookup:
            // Tag 2 has opposite effects here: a lookup list in detail mode stays read-only, while
            // in the other cases the control stays changeable even when browsing.
            if (mode == TMode::Detail && kind == TKind::LookupList)
                setReadOnly(o, R || t == 2);
            else
                setReadOnly(o, R && t != 2);
            if (mode != TMode::Detail && t == 200)
                setReadOnly(o, false);
            colours(o);
            break;
        case TKind::List:
            // Lists work the other way round from entry fields: usable while browsing and locked
            // during an edit, unless Tag 2 keeps them enabled.
            setEnabled(o, t == 2 ? true : browsing);
            colours(o);
            break;
        case TKind::Grid:
        case TKind::Other:
            break;
        }
    }
}
