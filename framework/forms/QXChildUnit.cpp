/*
 * Manages one form from inside it: an application-wide event filter turns the form's key, show,
 * close and deletion events into focus moves, first-show set-up, close checks and clean-up. Setup
 * gives the form its id and applies colours and fonts; the first show repeats that for controls
 * made since. ShowChildForm places the window, and showing, hiding and closing are announced under
 * the id through one shared message hub. An accepted close sets the id to -1, and from then on
 * nothing more is announced. Controls are styled by class and by their tag.
 */
#include "QXChildUnit.h"
#include "FindFormDialogUnit.h"
#include "FindSimpleDialogUnit.h"
#include "QXDBGridUnit.h"
#include "QXDataSourceUnit.h"
#include "QXNDBGridUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXLEditUnit.h"
#include "QXQueryUnit.h"
#include "QxComponentFunUnit.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTimer>
#include <QPointer>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <cmath>

namespace {

// The Up and Down keys have a use inside these widgets, so formKeyDown does not turn them into
// focus moves there. A null widget answers false.
bool isGridOrMemo(const QWidget* w)
{
    return w && (qobject_cast<const TQXNDBGrid*>(w) || qobject_cast<const TQXDBGrid*>(w)
                 || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w));
}

// Compares class names through the meta-object, so classes derived from these two match as well
// and their headers are not needed.
bool isDbMemo(const QWidget* w) { return w && (w->inherits("TDBMemo") || w->inherits("TQXDBMemo")); }

// Replaces only family and size, so bold or italic in the base font survives. A language other
// than "GB", the empty one included, gets the second set.
QFont fontSet(const QString& language, const QFont& base)
{
    QFont f = base;
    if (language == QLatin1String("GB")) {
        f.setFamily(QStringLiteral("宋体"));
        f.setPointSize(9);
    } else {
        f.setFamily(QStringLiteral("新細明體"));
        f.setPointSize(10);
    }
    return f;
}

// The font set, keeping the size when asked.
void applyFont(QWidget* w, const QString& language, bool keepSize)
{
    QFont f = fontSet(language, w->font());
    if (keepSize)
        f.setPointSizeF(w->font().pointSizeF());
    w->setFont(f);
}

// Writes by property name, so widget classes without a common base can be treated alike; a name
// that a class does not declare is kept as a dynamic property.
void colours(QObject* o, const QColor& onFocus, const QColor& saved, const QColor& color)
{
    o->setProperty("ColorOnFocus", onFocus);
    o->setProperty("FocusSavedColor", saved);
    o->setProperty("Color", color);
}

// Works on a copy of the widget's palette, so its other colour roles stay as they were.
void setBase(QWidget* w, const QColor& color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
}

// Marks an object that ApplyFormSettings has handled, so the pass at first show leaves alone what
// the form changed after Setup.
const char* const SettingsDone = "qxSettingsApplied";

} // namespace

// ---- TQXFormMessages ------------------------------------------------------------

TQXFormMessages* TQXFormMessages::Instance()
{
    // Held by pointer, so no static destructor takes the hub away while forms are still closing at
    // program end.
    static TQXFormMessages* hub = new TQXFormMessages;
    return hub;
}

void TQXFormMessages::Post(TFormMessage message, qint64 id)
{
    // Queued, so receivers run from the event loop and not in the middle of the caller's show or
    // close. The id is captured by value because FormCloseQuery resets m_id right after posting.
    QMetaObject::invokeMethod(
        this, [this, message, id] { emit FormMessage(int(message), id); }, Qt::QueuedConnection);
}

QWidget* TQXFormMessages::MainForm() { return Instance()->m_mainForm; }

void TQXFormMessages::SetMainForm(QWidget* form) { Instance()->m_mainForm = form; }

qint64 TQXFormMessages::NewFormId()
{
    // Raised before it is returned, so the first form gets 1001 and the next 1002. The value -1,
    // which means no id, is never reached by counting up.
    static qint64 next = 1000;
    return ++next;
}

// ---- TQXChild ---------------------------------------------------------------------

TQXChild::TQXChild(QWidget* form) : QObject(form), m_form(form)
{
    setObjectName(QStringLiteral("QXChild"));
    if (form) {
        // The QObject constructor has already put this object among the form's children, so it
        // must be skipped in the search for a second manager.
        for (QObject* o : form->children()) {
            if (o != this && qobject_cast<TQXChild*>(o))
                throw EInvalidOperation(QStringLiteral("TQXChild控件只能有一个"));
        }
    }
}

// The forms run FormDestroy from their own destructors while their components
// still stand; by the time the manager itself goes, some of them may be gone.
TQXChild::~TQXChild()
{
    // qApp is null when the application object went first, and then there is no filter to remove.
    if (qApp)
        qApp->removeEventFilter(this);
}

TQXChild* TQXChild::Of(const QWidget* form)
{
    if (!form)
        return nullptr;
    // Looks at direct children only; a manager belonging to a form nested deeper is not found.
    for (QObject* o : form->children())
        if (auto* c = qobject_cast<TQXChild*>(o))
            return c;
    return nullptr;
}

void TQXChild::Setup()
{
    // A second call would take a new id and restyle controls that the form may have changed since.
    if (!m_form || m_setUp)
        return;
    m_setUp = true;
    m_id = TQXFormMessages::NewFormId();
    // The form sees every key before its controls do.
    // The application's filter also sees the form's own events (show, close, deletion).
    qApp->installEventFilter(this);
    ApplyFormSettings(m_form);
}

void TQXChild::post(TFormMessage message)
{
    // Messages are dropped once the id is -1, that is, after an accepted close.
    if (m_id != -1)
        TQXFormMessages::Instance()->Post(message, m_id);
}

// Sees the events of the whole application, so each branch first makes sure that the event
// concerns this form. Returning true stops the event from reaching its target.
bool TQXChild::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_form)
        return false;
    // Qt hands a key to the native window object before the widget; that object is not a widget
    // and is passed over here, which also makes the cast below valid.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() != m_form)
            return false;
        // Only the first delivery: a key handed on to the parents comes by again.
        QWidget* focus = m_form->focusWidget();
        // Without a focused control the form itself receives the keys.
        QWidget* first = focus ? focus : m_form.data();
        if (w != first)
            return false;
        return formKeyDown(static_cast<QKeyEvent*>(event));
    }
    if (watched != m_form)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        formShow();
        break;
    case QEvent::Close:
        // The event is ignored as well as stopped: stopping it keeps it from the form's
        // closeEvent, and ignoring it tells QWidget::close() that the window stays.
        if (!FormCloseQuery()) {
            event->ignore();
            return true;
        }
        break;
    // Sent for deleteLater(). A form destroyed directly gets no such event and calls FormDestroy
    // itself; m_destroyed keeps the work from running twice.
    case QEvent::DeferredDelete:
        FormDestroy();
        break;
    default:
        break;
    }
    return false;
}

// Turns Enter, Down and Up into focus moves as Options allows, then lets the form's own handler
// see the key. True means the key was used up and the control must not get it.
bool TQXChild::formKeyDown(QKeyEvent* event)
{
    bool consumed = false;
    if (EnterMove && Options != 0) {
        QWidget* active = m_form->focusWidget();
        const int key = event->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if ((key == Qt::Key_Down && (Options & moUpDn)) || (enter && (Options & moEnter))) {
            bool move = true;
            // In a grid or memo Down stays unconsumed, so the widget moves its own cursor.
            if (key == Qt::Key_Down && isGridOrMemo(active))
                move = false;
            if (move && enter) {
                // On Enter the edit's OnSelect runs before the focus leaves; by setting stay it
                // keeps the focus, and the key then goes on to the edit.
                if (auto* edit = qobject_cast<TQXEditCore*>(active); edit && edit->OnSelect) {
                    bool stay = false;
                    edit->OnSelect(edit, stay);
                    if (stay)
                        move = false;
                }
            }
            // Enter in a database memo is left to the memo itself.
            if (move && isDbMemo(active))
                move = false;
            if (move) {
                moveFocus(true);
                consumed = true;
            }
        } else if (key == Qt::Key_Up && (Options & moUpDn) && !isGridOrMemo(active)) {
            moveFocus(false);
            consumed = true;
        }
    }
    // Called for consumed keys too, so the form's handler sees the key whether or not the focus
    // moved; when it did, that handler runs with the new control focused.
    if (OnKeyDown)
        OnKeyDown(event);
    return consumed;
}

// Walks the window's focus chain, which is a ring, until a control can take the focus. Coming back
// to the start means there is none, and the focus stays where it is.
void TQXChild::moveFocus(bool forward)
{
    QWidget* start = m_form->focusWidget();
    if (!start)
        start = m_form;
    QWidget* w = start;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            return;
        // Only controls with the Tab bit qualify: a click-only panel has policy 2, and 2 & 1 is 0,
        // while a strong-focus edit has 11, and 11 & 1 is 1. Visibility is asked relative to the
        // form, so controls on a hidden page are skipped. A widget with a focus proxy is passed
        // over, as setFocus would land on the proxy instead.
        if (w->window() == m_form && w != m_form && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
            && w->isVisibleTo(m_form) && !w->focusProxy()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TQXChild::formShow()
{
    // A form that is hidden and shown again sends another show event; the settings and both
    // handlers below run for the first one only.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Controls the derived form made after its creation get their settings now.
    ApplyFormSettings(m_form, true);
    // Runs after the settings, so colours and fonts set in these handlers are not overwritten by
    // that pass.
    if (BeforeFirstShow)
        BeforeFirstShow();
    if (OnShow)
        OnShow();
}

// A missing data set counts as not editing. The warning is shown here, so callers need only pass
// the refusal on.
bool TQXChild::CheckNotEditing(TQXQuery* dataSet)
{
    if (dataSet && dataSet->InEditOrInsert()) {
        ShowWarning(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
        return false;
    }
    return true;
}

bool TQXChild::FormCloseQuery()
{
    bool canClose = true;
    if (m_form) {
        for (TQXQuery* q : m_form->findChildren<TQXQuery*>()) {
            // A query with a tag other than 0 is exempt from the check. The first one still in
            // edit ends the loop, so at most one warning appears.
            canClose = TagOf(q) != 0 || CheckNotEditing(q);
            if (!canClose)
                return false;
        }
    }
    // Reached only when no query objects; the form's handler can still refuse by clearing
    // canClose.
    if (OnCloseQuery)
        OnCloseQuery(canClose);
    if (canClose && m_id != -1) {
        // Posted before the id is cleared, since post() drops messages at -1. A second close then
        // announces nothing.
        post(fmClose);
        m_id = -1;
    }
    return canClose;
}

void TQXChild::FormDestroy()
{
    if (m_destroyed || !m_form)
        return;
    m_destroyed = true;
    // Queries are closed and grid layouts stored in the order the objects are found, not in two
    // passes. The dynamic_cast reaches the grid interface from a plain QObject pointer.
    for (QObject* o : m_form->findChildren<QObject*>()) {
        if (auto* q = qobject_cast<TQXQuery*>(o))
            q->Close();
        else if (auto* g = dynamic_cast<TQXGridLink*>(o))
            g->StoreColumnLayout();
    }
    // Comes last, so the handler finds the form's queries already closed.
    if (OnDestroy)
        OnDestroy();
}

void TQXChild::GetProgramRights(const QString& groupName, const QString& programName, TProgramRights& rights,
                                const QString& userId)
{
    // The manager's own database name wins; the global one is used when it is empty. Reading and
    // writing single rights below follow the same rule.
    rights = ReadProgramRights(DataBaseName.isEmpty() ? QXDatabaseName : DataBaseName, groupName, programName, userId);
}

QString TQXChild::ReadRight(const QString& userId, int groupId, int index, int programId)
{
    return ReadRightColumn(DataBaseName.isEmpty() ? QXDatabaseName : DataBaseName, userId, groupId, index, programId);
}

void TQXChild::WriteRight(const QString& userId, int groupId, const QString& value, int index, int programId)
{
    WriteRightColumn(DataBaseName.isEmpty() ? QXDatabaseName : DataBaseName, userId, groupId, value, index, programId);
}

namespace {

// A window manager's frame is known only once the window is on the screen, and until then
// the placement is that of the client area: the caption bar would stand above the place,
// over the main window's tool bar. Once the frame is there, the frame goes to the place.
void keepFrameAt(QWidget* form, int left, int top)
{
    // The form is also the timer's context, so the call is dropped if the form is destroyed within
    // the 200 ms.
    QPointer<QWidget> guard(form);
    QTimer::singleShot(200, form, [guard, left, top] {
        if (!guard || !guard->isVisible())
            return;
        const QRect frame = guard->frameGeometry();
        // Equal rectangles mean there is no frame to correct for. With top 90 and a caption 30
        // high, the client area stands at 90 and the frame at 60; as 60 < 90, the move puts the
        // frame at 90 and the client area at 120.
        if (frame != guard->geometry() && frame.top() < top)
            guard->move(left, top);
    });
}

} // namespace

// Places and shows the form and returns its id, or 0 when there is no form or an exception came
// up.
qint64 TQXChild::ShowChildForm(int mode)
{
    m_showMode = mode;
    QWidget* f = m_form;
    if (!f)
        return 0;
    // Without a main form the owner's window is measured instead, and without an owner the form
    // itself.
    QWidget* m = TQXFormMessages::MainForm();
    if (!m && f->parentWidget())
        m = f->parentWidget()->window();
    // Round halves to the even neighbour, as the placement always has.
    const int mainHeight = m ? m->frameGeometry().height() : f->frameGeometry().height();
    // With heights 700 and 600 this is 50 + 5 = 55; with 699 it is 54.5, which rounds to 54; with
    // 800 it is 105, which the cap turns into 90.
    int top = int(std::nearbyint((mainHeight - f->frameGeometry().height()) / 2.0 + 5));
    if (top > 90)
        top = 90;
    // Never over the main window's menu and tool bar: no higher than its client area.
    if (auto* main = qobject_cast<QMainWindow*>(m); main && main->centralWidget())
        top = std::max(top, main->centralWidget()->mapToGlobal(QPoint(0, 0)).y());
    m_top = top;
    try {
        const int mainWidth = m ? m->width() : f->frameGeometry().width();
        // With widths 1000 and 700 this is 150 - 1 = 149. A form as wide as the main window would
        // get -1 and is put at 2.
        int left = int(std::nearbyint((mainWidth - f->frameGeometry().width()) / 2.0 - 1));
        if (left < 2)
            left = 2;
        m_left = left;
        if (MainMenuChange)
            HideMainBars();
        // Kept before the form is shown, because handlers run by show() may close it and reset
        // m_id.
        const qint64 result = m_id;
        post(fmShow);
        // Changing a window flag hides a visible window in Qt, so the flag is set only while the
        // form is still hidden.
        if (!f->isVisible()) {
            const bool onTop = f->windowFlags() & Qt::WindowStaysOnTopHint;
            if (mode != 1 && !NotTopShow && !onTop)
                f->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            f->show();
        }
        // Tag 10 gives a fixed place, without the later frame correction.
        if (TagOf(f) == 10) {
            f->move(-4, -4);
        } else {
            f->move(left, top);
            keepFrameAt(f, left, top);
        }
        return result;
    } catch (...) {
        // Takes back the fmShow that may already be queued.
        post(fmClose);
        return 0;
    }
}

// Maximising and restoring are both announced as a show and can hide the main bars; minimising
// brings the bars back before it announces the hide. With MainMenuChange off the bars are left
// alone.
void TQXChild::FormWndProc(quint32 command)
{
    if (m_id == -1)
        return;
    if (command == ScMaximize || command == ScRestore) {
        post(fmShow);
        if (MainMenuChange)
            HideMainBars();
    } else if (command == ScMinimize) {
        if (MainMenuChange)
            ShowMainBars();
        post(fmHide);
    }
}

void TQXChild::ShowMainBars()
{
    QWidget* m = TQXFormMessages::MainForm();
    if (!m)
        return;
    // Shows the bars regardless of their earlier state, as none is remembered here.
    for (QToolBar* bar : m->findChildren<QToolBar*>())
        bar->setVisible(true);
    for (QWidget* w : m->findChildren<QWidget*>(QStringLiteral("MainPanel")))
        w->setVisible(true);
}

// Goes through the form's objects at any depth and styles each by the first class that matches;
// the continue statements keep later branches from touching it again. With onlyNew, objects
// handled earlier are skipped.
void TQXChild::ApplyFormSettings(QWidget* form, bool onlyNew)
{
    if (!form)
        return;
    const QString lang = Language;
    for (QObject* o : form->findChildren<QObject*>()) {
        if (onlyNew && o->property(SettingsDone).toBool())
            continue;
        o->setProperty(SettingsDone, true);
        const int tag = TagOf(o);
        auto* w = qobject_cast<QWidget*>(o);
        if (auto* q = qobject_cast<TQXQuery*>(o)) {
            q->SqlType = SqlType;
            q->ColorOnFocus = Color;
            continue;
        }
        if (auto* find = qobject_cast<TFindFormDialog*>(o)) {
            find->SqlType = SqlType;
            continue;
        }
        if (auto* find = qobject_cast<TFindSimpleFormDialog*>(o)) {
            find->SqlType = SqlType;
            continue;
        }
        if (auto* ds = qobject_cast<TQXDataSource*>(o)) {
            ds->SetBrowseColor(Color);
            ds->SetEditColor(EditColor);
            continue;
        }
        if (!w)
            continue;
        if (auto* grid = qobject_cast<TQXDBGrid*>(w)) {
            grid->ColorOnFocus = Color;
            setBase(w, Color);
            w->setCursor(Qt::PointingHandCursor);
            // Tag 100 turns the grid into a bare list: whole rows are selected, and headers and
            // scroll bars are gone.
            if (tag == 100) {
                grid->setSelectionBehavior(QAbstractItemView::SelectRows);
                grid->horizontalHeader()->hide();
                grid->verticalHeader()->hide();
                grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            } else {
                grid->setSelectionBehavior(QAbstractItemView::SelectItems);
                grid->horizontalHeader()->show();
                grid->verticalHeader()->show();
                grid->setShowGrid(true);
            }
            applyFont(w, lang, false);
            grid->horizontalHeader()->setFont(w->font());
            continue;
        }
        if (auto* grid = qobject_cast<TQXNDBGrid*>(w)) {
            grid->ColorOnFocus = Color;
            setBase(w, Color);
            w->setCursor(Qt::PointingHandCursor);
            // Here tag 100 means that the grid and its header keep their own fonts.
            if (tag != 100) {
                applyFont(w, lang, false);
                grid->horizontalHeader()->setFont(w->font());
            }
            continue;
        }
        if (qobject_cast<QTreeView*>(w)) {
            setBase(w, Color);
            applyFont(w, lang, false);
            continue;
        }
        if (qobject_cast<QLabel*>(w)) {
            // A label with a tag other than 0 keeps its own font.
            if (tag == 0)
                applyFont(w, lang, false);
            continue;
        }
        if (qobject_cast<TQXEdit*>(w) || qobject_cast<TQXDBEdit*>(w)) {
            // Three equal colours mean that focus changes nothing. The tag checks then overwrite
            // them: 3 uses LabelColor throughout, and 100, for TQXEdit only, uses EditColor at
            // rest and ColorOnFocus with the focus.
            colours(o, Color, Color, Color);
            if (tag == 3)
                colours(o, LabelColor, LabelColor, LabelColor);
            if (tag == 100 && qobject_cast<TQXEdit*>(w))
                colours(o, ColorOnFocus, EditColor, EditColor);
            applyFont(w, lang, tag == 10);
            continue;
        }
        if (qobject_cast<TQXListBox*>(w) || qobject_cast<TQXComboBox*>(w) || qobject_cast<TQXComboEdit*>(w)) {
            colours(o, Color, Color, Color);
            if (tag == 100)
                colours(o, ColorOnFocus, EditColor, EditColor);
            // Tag 10 keeps the font size for TQXComboEdit only; the other two classes take the
            // standard size.
            applyFont(w, lang, tag == 10 && qobject_cast<TQXComboEdit*>(w));
            continue;
        }
        if (auto* light = qobject_cast<TQXLCustomComboEdit*>(w)) {
            // Only TQXLComboEdit heeds the tags; other classes of this family get the plain
            // colours and the standard size.
            const bool plain = qobject_cast<TQXLComboEdit*>(w) != nullptr;
            colours(o, Color, Color, Color);
            if (plain && tag == 100)
                colours(o, ColorOnFocus, EditColor, EditColor);
            const bool keepSize = plain && tag == 10;
            applyFont(w, lang, keepSize);
            // The button has its own font and is treated alike: with "GB" a 12-point button font
            // becomes 9 points, or stays at 12 under tag 10.
            QFont bf = fontSet(lang, light->ButtonFont());
            if (keepSize)
                bf.setPointSizeF(light->ButtonFont().pointSizeF());
            light->SetButtonFont(bf);
            continue;
        }
        if (qobject_cast<TQXDBComboEdit*>(w) || qobject_cast<TQXDBComboBox*>(w) || qobject_cast<TQXDBLookupListBox*>(w)
            || qobject_cast<TQXDBLookupComboBox*>(w)) {
            // Tags have no effect on these database controls.
            colours(o, Color, Color, Color);
            applyFont(w, lang, false);
            continue;
        }
    }
}
