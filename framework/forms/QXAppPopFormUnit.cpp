/*
 * Builds a list window in which a query feeds a grid above a row of buttons, and a data source is
 * linked to the same query and buttons. The constructor makes the widgets, then the data objects,
 * then the click handlers, and calls FormCreate last, because each step uses pointers set by the
 * one before. Showing applies the rights and session values. Clicks end in virtual methods that
 * act on the query, and leaving the window goes through a close query that protects a record still
 * being edited.
 */
#include "QXAppPopFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "QXColorUnit.h"
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

TQXAppPopForm::TQXAppPopForm(QWidget* owner) : QDialog(owner)
{
    setFont(QFont(QStringLiteral("宋体"), 9));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const auto panel = [](const char* name, QWidget* parent) {
        auto* p = new TQXPanel(parent);
        p->setObjectName(QString::fromLatin1(name));
        return p;
    };
    Panel1 = panel("Panel1", this);
    auto* client = new QVBoxLayout(Panel1);
    client->setContentsMargins(0, 0, 0, 0);
    Panel3 = panel("Panel3", Panel1);
    client->addWidget(Panel3);
    Panel1000 = panel("Panel1000", Panel1);
    client->addWidget(Panel1000, 1);
    auto* gridLayout = new QVBoxLayout(Panel1000);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    DBGrid = new TQXNDBGrid(Panel1000);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    gridLayout->addWidget(DBGrid);
    layout->addWidget(Panel1, 1);

    Panel400 = panel("Panel400", this);
    auto* bottom = new QHBoxLayout(Panel400);
    Panel2 = panel("Panel2", Panel400);
    Panel2->setFocusPolicy(Qt::ClickFocus);
    bottom->addWidget(Panel2);
    auto* buttons = new QHBoxLayout(Panel2);
    layout->addWidget(Panel400);

    // Each entry pairs the address of a member with its name, caption and starting state. The
    // members are unset until this call returns, so the links to the data source have to come
    // after it.
    AddBitButtons(Panel2, buttons,
                  {{&button_add, "button_add", "新增[F5]", true},
                   {&button_edit, "button_edit", "编辑[F6]", true},
                   {&button_delete, "button_delete", "删除[F7]", true},
                   {&button_save, "button_save", "保存[F8]", false},
                   {&button_cancel, "button_cancel", "取消[F9]", false},
                   {&button_find, "button_find", "查找[F10]", true},
                   {&Button_Print, "Button_Print", "打印[F11]", true},
                   {&button_Ok, "button_Ok", "确定[F3]", true},
                   {&button_close, "button_close", "关闭[F12]", true}});

    Query = new TQXQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    DBGrid->SetQuery(Query);
    Query->SetDBNGride(DBGrid);
    DS = new TQXDataSource(this);
    DS->setObjectName(QStringLiteral("DS"));
    DS->AutoEdit = false;
    DS->ActiveColor = true;
    DS->SetDataSet(Query);
    Query->SetQXDS(DS);
    DS->Button_Add = button_add;
    DS->Button_Edit = button_edit;
    DS->Button_Delete = button_delete;
    DS->Button_Save = button_save;
    DS->Button_Cancel = button_cancel;
    DS->Button_Find = button_find;
    DS->Button_Print = Button_Print;
    // button_Ok is not linked to the data source; the window handles it by itself.
    DS->Button_Close = button_close;

    QXChild = new TQXChild(this);

    // The lambdas call virtual methods, so a click reaches the override of a derived window
    // although the handler is set in this constructor.
    button_add->OnClick = [this](QObject* s) { button_addClick(s); };
    button_edit->OnClick = [this](QObject* s) { button_editClick(s); };
    button_delete->OnClick = [this](QObject* s) { button_deleteClick(s); };
    button_save->OnClick = [this](QObject* s) { button_saveClick(s); };
    button_cancel->OnClick = [this](QObject* s) { button_cancelClick(s); };
    button_Ok->OnClick = [this](QObject* s) { button_OkClick(s); };
    button_close->OnClick = [this](QObject* s) { button_closeClick(s); };
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { DBGridDblClick(); });
    FormCreate();
}

TQXAppPopForm::~TQXAppPopForm()
{
    // The derived part is already gone at this point, so a destroy handler set by it must not run
    // from FormDestroy.
    QXChild->OnDestroy = nullptr;
    QXChild->FormDestroy();
}

void TQXAppPopForm::FormCreate()
{
    // Set at creation and read only at showing, which gives the opener time to replace the rights
    // in between.
    FormRights.Add = true;
    DateSeparator = QStringLiteral("-");
    FillChildDefaults(QXChild);
    QXChild->OnShow = [this] { FormShow(); };
    QXChild->OnKeyDown = [this](QKeyEvent* e) { FormKeyDown(e); };
    QXChild->OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    QXChild->BeforeFirstShow = [this] { ApplyImeName(this, SessionImeName); };
    QXChild->Setup();
    // Covers the inputs that exist now; the pass before the first show reaches those a derived
    // constructor adds.
    ApplyImeName(this, SessionImeName);
}

void TQXAppPopForm::FormShow()
{
    button_add->setEnabled(FormRights.Add);
    button_edit->setEnabled(FormRights.Add);
    button_delete->setEnabled(FormRights.Add);
    Button_Print->setEnabled(FormRights.Print);
    SetupQuery(Query);
    SetupDataSource(DS);
    // Comes after SetupDataSource, which hands over the edit and browse colours used for the
    // state.
    DS->ApplyStateColors();
    if (button_Ok->isEnabled() && !button_Ok->isHidden())
        button_Ok->setFocus();
    // The last focus call wins, so the window opens on the grid even when OK was focused a moment
    // before.
    DBGrid->setFocus();
}

void TQXAppPopForm::SetupQuery(TQXQuery* query) { SetSessionValues(query); }

// The Add right also governs editing and deleting. With Add off and Print on, the three editing
// buttons are disabled while printing stays allowed.
void TQXAppPopForm::SetupDataSource(TQXDataSource* ds)
{
    button_add->setEnabled(FormRights.Add);
    button_edit->setEnabled(FormRights.Add);
    button_delete->setEnabled(FormRights.Add);
    ApplyProgramRights(ds, FormRights);
}

void TQXAppPopForm::FormKeyDown(QKeyEvent* event)
{
    TFunctionKeyButtons<TQXBitButton>{.Ok = button_Ok, .Add = button_add, .Edit = button_edit,
        .Delete = button_delete, .Save = button_save, .Cancel = button_cancel,
        .Find = button_find, .Print = Button_Print, .Close = button_close}
        .Press(event->key(), this);
}

void TQXAppPopForm::FormCloseQuery(bool& canClose)
{
    // canClose is written only to refuse; otherwise the value passed in stands.
    if (Query->InEditOrInsert()) {
        ShowWarning(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
        canClose = false;
    }
}

// OK and the close button both end here, so a refused close query keeps the window open and sets
// no result. A window that is not visible ends without being asked.
void TQXAppPopForm::done(int result)
{
    // A close through the window's close box has had its close query already.
    if (!m_inCloseEvent && isVisible() && !QXChild->FormCloseQuery())
        return;
    QDialog::done(result);
}

void TQXAppPopForm::closeEvent(QCloseEvent* event)
{
    // QDialog's close event calls reject, which comes back to done. The flag lets that inner call
    // pass without a second query and is lowered afterwards, so later calls ask again.
    m_inCloseEvent = true;
    QDialog::closeEvent(event);
    m_inCloseEvent = false;
}

void TQXAppPopForm::keyPressEvent(QKeyEvent* event)
{
    // Esc does not close the list; only its buttons do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TQXAppPopForm::button_addClick(QObject*)
{
    // An open but empty list is accepted here, so that its first record can be added; editing and
    // deleting need an existing one.
    if (!Query->Active())
        return;
    Query->AddRecord();
}

void TQXAppPopForm::button_editClick(QObject*)
{
    if (!Query->Active() || Query->IsEmpty())
        return;
    Query->EditRecord();
}

void TQXAppPopForm::button_deleteClick(QObject*)
{
    if (!Query->Active() || Query->IsEmpty())
        return;
    Query->DeleteRecord();
}

void TQXAppPopForm::button_saveClick(QObject*)
{
    // Taking the focus away from the input lets a value still being typed reach the record before
    // it is saved.
    Panel2->setFocus();
    if (Query->InEditOrInsert())
        Query->SaveRecord();
}

void TQXAppPopForm::button_cancelClick(QObject*)
{
    if (Query->Active())
        Query->CancelRecord();
}

void TQXAppPopForm::button_OkClick(QObject*)
{
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(QStringLiteral("必须选择一个记录"));
        return;
    }
    // This can still be refused: with a record in edit or insert, the close query warns and the
    // window stays.
    done(mrOk);
}

void TQXAppPopForm::button_closeClick(QObject*) { done(mrCancel); }
