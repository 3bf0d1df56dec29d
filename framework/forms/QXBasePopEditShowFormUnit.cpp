/*
 * Builds an editor window over a data set it does not own: a panel for the record's controls, a
 * row of buttons, and a data source that ties the buttons to the data. The opener assigns
 * EditDataSet and the rights after construction and before showing, and FormShow then applies
 * them. Clicks and function keys end up in the same virtual click handlers, which check the data
 * set before they act on it. OK and Close leave through a modal result, and an unfinished edit
 * blocks that exit until it is saved or cancelled.
 */
#include "QXBasePopEditShowFormUnit.h"
#include "DMUnit.h"
#include "QXDataSourceUnit.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

TQXBasePopEditShowForm::TQXBasePopEditShowForm(QWidget* owner) : TQXBaseForm(owner)
{
    // Replaces whatever window flags were set before; the hints given leave out the minimise and
    // maximise buttons.
    setWindowFlags(OwnedWindowType(owner) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new TQXPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Stretch 1 gives Panel1 the spare height, while Panel2 keeps the height its buttons need.
    layout->addWidget(Panel1, 1);
    Panel2 = new TQXPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Click focus keeps the panel out of the Tab order.
    Panel2->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(Panel2);
    auto* buttons = new QHBoxLayout(Panel2);

    // Fills the button members through their addresses, so the data source and OnClick wiring
    // below must stay after it. Save and Cancel start disabled, as no edit has begun.
    AddBitButtons(Panel2, buttons,
                  {{&Button_add, "Button_add", "增加[F5]", true},
                   {&button_edit, "button_edit", "编辑[F6]", true},
                   {&button_delete, "button_delete", "删除[F7]", true},
                   {&button_save, "button_save", "保存[F8]", false},
                   {&button_cancel, "button_cancel", "取消[F9]", false},
                   {&Button_Print, "Button_Print", "打印[F11]", true},
                   {&button_Ok, "button_Ok", "确定[F3]", true},
                   {&button_close, "button_close", "关闭[F12]", true},
                   {&button1_first, "button1_first", "首条", true},
                   {&button1_prior, "button1_prior", "前条", true},
                   {&button1_next, "button1_next", "下条", true},
                   {&button1_last, "button1_last", "末条", true}});

    DS = new TQXDataSource(this);
    DS->setObjectName(QStringLiteral("DS"));
    DS->AutoEdit = false;
    DS->ActiveColor = true;
    DS->Button_Add = Button_add;
    DS->Button_Edit = button_edit;
    DS->Button_Delete = button_delete;
    DS->Button_Save = button_save;
    DS->Button_Cancel = button_cancel;
    DS->Button_Print = Button_Print;
    DS->Button_Close = button_close;
    DS->Button_First = button1_first;
    DS->Button_Prior = button1_prior;
    DS->Button_Next = button1_next;
    DS->Button_Last = button1_last;
    DS->Button_Find = Button_add;

    // The lambdas call virtual handlers, so a derived form's override runs without wiring the
    // button again.
    Button_add->OnClick = [this](QObject* s) { Button_addClick(s); };
    button_edit->OnClick = [this](QObject* s) { button_editClick(s); };
    button_delete->OnClick = [this](QObject* s) { button_deleteClick(s); };
    button_save->OnClick = [this](QObject* s) { button_saveClick(s); };
    button_cancel->OnClick = [this](QObject* s) { button_cancelClick(s); };
    button_Ok->OnClick = [this](QObject* s) { button_OkClick(s); };
    button_close->OnClick = [this](QObject* s) { button_closeClick(s); };
    button1_first->OnClick = [this](QObject* s) { button1_firstClick(s); };
    button1_prior->OnClick = [this](QObject* s) { button1_priorClick(s); };
    button1_next->OnClick = [this](QObject* s) { button1_nextClick(s); };
    button1_last->OnClick = [this](QObject* s) { button1_lastClick(s); };
}

// A null data set and an inactive one count alike as not open; the add, edit, delete, save and
// cancel handlers then do nothing.
bool TQXBasePopEditShowForm::open() const { return EditDataSet && EditDataSet->Active(); }

void TQXBasePopEditShowForm::FormShow()
{
    TQXBaseForm::FormShow();
    // Read here and not in the constructor, because the opener hands over FormRights later. Add,
    // edit and delete share the one Add right.
    Button_add->setEnabled(FormRights.Add);
    button_edit->setEnabled(FormRights.Add);
    button_delete->setEnabled(FormRights.Add);
    Button_Print->setEnabled(FormRights.Print);
    DS->SetDataSet(EditDataSet);
    SetupDataSource(DS);
    DS->ApplyStateColors();
}

void TQXBasePopEditShowForm::FormKeyDown(QKeyEvent* event)
{
    TQXBaseForm::FormKeyDown(event);
    // Find stays empty, so F10 runs nothing here. A disabled button ignores its key as well, so F8
    // has no effect while Save is disabled.
    TFunctionKeyButtons<TQXBitButton>{.Ok = button_Ok, .Add = Button_add, .Edit = button_edit,
        .Delete = button_delete, .Save = button_save, .Cancel = button_cancel,
        .Print = Button_Print, .Close = button_close}
        .Press(event->key(), this);
}

// canClose is only ever lowered here, so a refusal made before this call stands.
void TQXBasePopEditShowForm::FormCloseQuery(bool& canClose)
{
    // The data set is the opener's, so the manager's own check does not see it.
    if (EditDataSet && EditDataSet->InEditOrInsert()) {
        ShowWarning(QStringLiteral("必须先按“保存”或“取消”按钮后才能关闭窗口"));
        canClose = false;
    }
}

void TQXBasePopEditShowForm::FormClose(TCloseAction& action)
{
    TQXBaseForm::FormClose(action);
    // Set after the inherited handler so that its choice is overridden: the window is hidden, not
    // freed, and the opener can still use the object afterwards.
    action = caHide;
}

void TQXBasePopEditShowForm::FormActivate()
{
    // An edit with Save disabled cannot be finished from the buttons, so activation drops it; with
    // Save enabled the edit is kept.
    if (EditDataSet && EditDataSet->InEditOrInsert() && !button_save->isEnabled())
        EditDataSet->CancelRecord();
}

void TQXBasePopEditShowForm::Button_addClick(QObject*)
{
    if (!open())
        return;
    // Refreshed before the record is added, so that anything using the working date from here on
    // gets the new one.
    LoadServerDate();
    EditDataSet->AddRecord();
    IsAdding = true;
}

void TQXBasePopEditShowForm::button_editClick(QObject*)
{
    // Editing needs an existing record, whereas adding also works on an empty data set.
    if (!open() || EditDataSet->IsEmpty())
        return;
    LoadServerDate();
    EditDataSet->EditRecord();
}

void TQXBasePopEditShowForm::button_deleteClick(QObject*)
{
    if (!open() || EditDataSet->IsEmpty())
        return;
    EditDataSet->DeleteRecord();
}

void TQXBasePopEditShowForm::button_saveClick(QObject*)
{
    if (!open())
        return;
    // The edit being typed in hands its value to the record first.
    Panel2->setFocus();
    // The state is asked after the focus move, since handlers run by that move may have changed
    // it.
    if (EditDataSet->InEditOrInsert())
        EditDataSet->SaveRecord();
}

void TQXBasePopEditShowForm::button_cancelClick(QObject*)
{
    if (open())
        EditDataSet->CancelRecord();
}

void TQXBasePopEditShowForm::button_OkClick(QObject*)
{
    // A missing data set gets the same message as one without records.
    if (!EditDataSet || EditDataSet->RecordCount() == 0) {
        ShowWarning(QStringLiteral("必须选择一个记录"));
        return;
    }
    SetModalResult(mrOk);
}

void TQXBasePopEditShowForm::button_closeClick(QObject*) { SetModalResult(mrCancel); }

void TQXBasePopEditShowForm::button1_firstClick(QObject*)
{
    if (EditDataSet && !EditDataSet->IsEmpty())
        EditDataSet->First();
}

void TQXBasePopEditShowForm::button1_priorClick(QObject*)
{
    if (!EditDataSet || EditDataSet->IsEmpty())
        return;
    // The test follows the move, so the message depends on where the cursor ended up. An empty
    // data set returns above without a message.
    EditDataSet->Prior();
    if (EditDataSet->Bof())
        ShowWarning(QStringLiteral("已到第一个纪录"));
}

void TQXBasePopEditShowForm::button1_nextClick(QObject*)
{
    if (!EditDataSet || EditDataSet->IsEmpty())
        return;
    EditDataSet->Next();
    if (EditDataSet->Eof())
        ShowWarning(QStringLiteral("已到最后一个纪录"));
}

void TQXBasePopEditShowForm::button1_lastClick(QObject*)
{
    if (EditDataSet && !EditDataSet->IsEmpty())
        EditDataSet->Last();
}
