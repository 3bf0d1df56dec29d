/*
 * Provides the base window of the program's forms, together with the buttons and setup helpers
 * that the pop-up lists use too. A TQXChild made in the constructor calls back for show, keys,
 * close query and destruction, while the window's own events deal with close actions, state
 * changes and activation. ShowModal waits in a nested event loop that hideEvent ends, and
 * SetModalResult stores a result and closes the window to get there. On destruction the handlers
 * are detached before the data sets are closed.
 */
#include "QXBaseFormUnit.h"
#include "DMUnit.h"
#include "QXDataSourceUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXQueryUnit.h"
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDate>
#include <QEventLoop>
#include <QMessageBox>
#include <QWindowStateChangeEvent>

TQXToolButton::TQXToolButton(const QString& name, const QString& caption, QObject* parent) : QAction(caption, parent)
{
    setObjectName(name);
    // OnClick is looked up at each trigger, so it may be assigned or replaced after creation, and
    // an empty one is skipped.
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

TQXBitButton::TQXBitButton(const QString& name, const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setObjectName(name);
    // Otherwise a button inside a dialog could become the default by taking the focus and be
    // pressed by Enter.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

bool PressButton(TQXToolButton* button, QObject* sender)
{
    if (!button || !button->isEnabled() || !button->isVisible() || !button->OnClick)
        return false;
    // The copy keeps the running handler alive even if it replaces OnClick or destroys the button.
    TClickEvent handler = button->OnClick;
    handler(sender);
    return true;
}

bool PressButton(TQXBitButton* button, QObject* sender)
{
    // Tests isHidden rather than isVisible, so a button whose window is not on screen can still be
    // pressed unless it was hidden itself.
    if (!button || !button->isEnabled() || button->isHidden() || !button->OnClick)
        return false;
    TClickEvent handler = button->OnClick;
    handler(sender);
    return true;
}

void AddBitButtons(QWidget* panel, QBoxLayout* row, std::initializer_list<TBitButtonSpec> buttons)
{
    for (const TBitButtonSpec& b : buttons) {
        auto* button = new TQXBitButton(QString::fromLatin1(b.Name), QString::fromUtf8(b.Caption), panel);
        button->setEnabled(b.Enabled);
        row->addWidget(button);
        *b.Field = button;
    }
}

void FillChildDefaults(TQXChild* child)
{
    child->DataBaseName = QXDatabaseName;
    child->Language = LanguageCode;
    child->Color = DefaultColor();
    child->LabelColor = DefaultLabelColor();
    child->EditColor = DefaultEditColor();
    child->ColorOnFocus = DefaultColorOnFocus();
    child->SqlType = SessionSqlType;
}

void SetSessionValues(TQXQuery* query)
{
    // Takes the year and month and skips the separator at index 4: "2024-05-17" gives "202405".
    query->YearMonthValue = ServerDateText.mid(0, 4) + ServerDateText.mid(5, 2);
    query->UserNameValue = CurrentUserName;
    query->WorkDateValue = ServerDateText;
    query->ColorOnFocus = DefaultColorOnFocus();
    query->SqlType = SessionSqlType;
}

void ApplyProgramRights(TQXDataSource* ds, const TProgramRights& rights)
{
    ds->HookStateChange();
    // One Add right switches adding, editing and deleting together. The fields must be filled
    // before ApplyRights, which puts them into effect.
    ds->RightAdd = rights.Add;
    ds->RightEdit = rights.Add;
    ds->RightDelete = rights.Add;
    ds->RightPrint = rights.Print;
    ds->RightCheck = rights.Verify;
    ds->ApplyRights();
    ds->SetEditColor(DefaultEditColor());
    ds->SetBrowseColor(DefaultColor());
    ds->SetColorOnFocus(DefaultColorOnFocus());
}

// ---- TQXBaseForm ------------------------------------------------------------------

Qt::WindowType OwnedWindowType(QWidget* owner)
{
    // A plain window is not marked as its owner's on X11, so clicking the owner
    // would bury it; the dialog kind is, and stays non-modal and minimisable.
    return owner ? Qt::Dialog : Qt::Window;
}

TQXBaseForm::TQXBaseForm(QWidget* owner)
    : QWidget(owner, OwnedWindowType(owner) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    QXChild = new TQXChild(this);
    QXSetForm = new TQXSetForm(this);
    // Needs both components above. The derived constructor has not run yet, so FormCreate only
    // stores callbacks, and these reach the overrides later.
    FormCreate();
}

TQXBaseForm::~TQXBaseForm()
{
    // Deleted without the event loop: the data sets still close, but none of the
    // derived window's handlers may run any more.
    QXChild->OnDestroy = nullptr;
    DetachRecordSets();
    QXChild->FormDestroy();
}

// Queries and data sources lose their handlers, and signals from descendants to this form are cut.
// Connections between the descendants themselves remain.
void TQXBaseForm::DetachRecordSets()
{
    for (TQXQuery* q : findChildren<TQXQuery*>())
        q->ClearHandlers();
    for (TQXDataSource* ds : findChildren<TQXDataSource*>())
        ds->ClearHandlers();
    for (QObject* o : findChildren<QObject*>())
        QObject::disconnect(o, nullptr, this, nullptr);
}

void TQXBaseForm::FormCreate()
{
    QXSetForm->DataBaseName = QXDatabaseName;
    DateSeparator = QStringLiteral("-");
    FillChildDefaults(QXChild);
    QXChild->OnShow = [this] { FormShow(); };
    QXChild->OnKeyDown = [this](QKeyEvent* e) { FormKeyDown(e); };
    QXChild->OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    QXChild->OnDestroy = [this] { FormDestroy(); };
    // Inputs a derived form makes after this creation are named at the first show.
    QXChild->BeforeFirstShow = [this] { QXSetForm->SetImeName(SessionImeName); };
    QXChild->Setup();
    QXSetForm->SetImeName(SessionImeName);
    // Turned on only after Setup, so state changes before this point are not forwarded.
    m_forwarding = true;
    LoadServerDate();
}

void TQXBaseForm::FormShow()
{
    // Font and placement are done at the first show only; later shows keep the position the user
    // gave the window.
    if (m_fontSet)
        return;
    m_fontSet = true;
    QFont f = font();
    f.setFamily(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    // Centred on the owner unless the opener placed it.
    if (QWidget* owner = parentWidget(); owner && !testAttribute(Qt::WA_Moved)) {
        const QRect o = owner->window()->frameGeometry();
        // An owner centred at (500, 400) and a frame of 300 by 200 put the top left corner at
        // (350, 300).
        move(o.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
        // move() marks the window as explicitly placed; clearing the mark keeps this centring from
        // counting as the opener's choice.
        setAttribute(Qt::WA_Moved, false);
    }
}

void TQXBaseForm::FormClose(TCloseAction& action)
{
    action = caFree;
    m_forwarding = false;
}

void TQXBaseForm::closeEvent(QCloseEvent* event)
{
    // Stands when an override of FormClose sets nothing: the window is then hidden and stays
    // alive.
    TCloseAction action = caHide;
    FormClose(action);
    if (action == caNone) {
        // The base FormClose switched forwarding off, and a refused close leaves the window in
        // use, so it is switched on again.
        m_forwarding = true;
        event->ignore();
        return;
    }
    event->accept();
    // Qt looks at this attribute after the event has been accepted and deletes the window later,
    // not inside this handler.
    if (action == caFree)
        setAttribute(Qt::WA_DeleteOnClose, true);
    if (action == caMinimize) {
        event->ignore();
        showMinimized();
    }
}

void TQXBaseForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && m_forwarding) {
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const Qt::WindowStates now = windowState();
        const Qt::WindowStates raised = Qt::WindowMinimized | Qt::WindowMaximized;
        quint32 command = 0;
        // Only a change of state yields a command: normal to maximised sends ScMaximize, and
        // maximised back to normal sends ScRestore. Minimising is tested first, so it wins when
        // both flags are new.
        if ((now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized))
            command = ScMinimize;
        else if ((now & Qt::WindowMaximized) && !(old & Qt::WindowMaximized))
            command = ScMaximize;
        else if (!(now & raised) && (old & raised))
            command = ScRestore;
        if (command)
            QXChild->FormWndProc(command);
    }
    QWidget::changeEvent(event);
}

void TQXBaseForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Whatever hides the window ends the modal wait, not just a close.
    if (m_modalLoop)
        m_modalLoop->quit();
}

bool TQXBaseForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        // A message box takes the activation as a modal window of its own.
        m_otherWasMessageBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        break;
    case QEvent::WindowActivate: {
        // The flag is used once: returning from a message box skips FormActivate, and the next
        // activation from elsewhere runs it again.
        m_fromMessageBox = m_otherWasMessageBox;
        m_otherWasMessageBox = false;
        const bool result = QWidget::event(event);
        if (!m_fromMessageBox)
            FormActivate();
        return result;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

int TQXBaseForm::ShowModal()
{
    m_modalResult = mrNone;
    // Qt applies a changed modality only at the next show, so it is set while the window is
    // hidden. A window already on screen keeps its modality, but the call still waits.
    if (!isVisible())
        setWindowModality(Qt::ApplicationModal);
    show();
    QPointer<TQXBaseForm> self(this);
    // A show handler may already have closed the window; entering the loop then would wait for a
    // hide that has passed.
    if (isVisible()) {
        QEventLoop loop;
        m_modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        // The form may be deleted while the loop runs, and then no member may be touched.
        if (!self)
            return mrNone;
        m_modalLoop = nullptr;
    }
    if (!isVisible())
        setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TQXBaseForm::SetModalResult(int result)
{
    m_modalResult = result;
    // close() answers false when the closing is refused. The result is then taken back, so the
    // open window does not carry a stale one.
    if (result != mrNone && isVisible() && !close())
        m_modalResult = mrNone;
}

void TQXBaseForm::SetupQuery(TQXQuery* query)
{
    if (!query)
        return;
    SetSessionValues(query);
    // Comes from this computer's clock as eight digits, whereas the work date set above comes from
    // the server's date text.
    query->LocalDateValue = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    query->SetDatabaseName(QXDatabaseName);
}

void TQXBaseForm::SetupDataSource(TQXDataSource* ds)
{
    // A null data source is ignored, as SetupQuery does with a null query.
    if (ds)
        ApplyProgramRights(ds, FormRights);
}
