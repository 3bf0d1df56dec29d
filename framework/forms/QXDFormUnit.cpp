/*
 * Drives a record window over one query. The constructor creates the panel, query and data source,
 * hands the buttons to the data source and routes their clicks to virtual handlers. When the
 * window is shown, the user's rights are applied before the query and data source are set up. The
 * editing handlers work through ActiveQuery and do nothing while it is null or closed; the
 * navigation handlers move ActiveDataSet and warn when it has no records. Both pointers start at
 * Query.
 */
#include "QXDFormUnit.h"
#include "DMUnit.h"
#include "QXDataSourceUnit.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include <QVBoxLayout>

TQXDForm::TQXDForm(QWidget* owner) : TQXAppForm(owner)
{
    Panel1 = new TQXPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    FormLayout()->addWidget(Panel1, 1);

    Query = new TQXQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    // The text stops after FROM, so the query cannot run until a table has been supplied.
    Query->SetSql(QStringLiteral("SELECT  *  FROM  "));
    Query->SetStatusEditValue(QStringLiteral("未审核"));
    Query->SqlType = SessionSqlType;
    Query->SetDatabaseName(QXDatabaseName);

    DS = new TQXDataSource(this);
    DS->setObjectName(QStringLiteral("DS"));
    DS->AutoEdit = false;
    DS->ActiveColor = true;
    DS->SetDataSet(Query);
    Query->SetQXDS(DS);
    DS->ButtonAdd = button_add;
    DS->ButtonEdit = button_edit;
    DS->ButtonDelete = button_delete;
    DS->ButtonSave = button_save;
    DS->ButtonCancel = button_cancel;
    DS->ButtonFind = button_find;
    DS->ButtonPrint = button_print;
    DS->ButtonCheck = button_check;
    DS->ButtonOther = Button_Other;
    DS->ButtonFirst = button_First;
    DS->ButtonPrior = button_Prior;
    DS->ButtonNext = button_next;
    DS->ButtonLast = button_Last;
    // Save and cancel start disabled because no record is being edited yet. FormShow only enables
    // or disables the check button; it does not make it visible.
    button_save->setEnabled(false);
    button_cancel->setEnabled(false);
    button_check->setVisible(false);

    // The handlers are virtual, so a derived window replaces one by overriding it and leaves this
    // wiring alone.
    button_add->OnClick = [this](QObject* s) { button_addClick(s); };
    button_edit->OnClick = [this](QObject* s) { button_editClick(s); };
    button_delete->OnClick = [this](QObject* s) { button_deleteClick(s); };
    button_save->OnClick = [this](QObject* s) { button_saveClick(s); };
    button_cancel->OnClick = [this](QObject* s) { button_cancelClick(s); };
    button_First->OnClick = [this](QObject* s) { button_FirstClick(s); };
    button_Prior->OnClick = [this](QObject* s) { Button_PriorClick(s); };
    button_next->OnClick = [this](QObject* s) { Button_NextClick(s); };
    button_Last->OnClick = [this](QObject* s) { button_LastClick(s); };

    ActiveQuery = Query;
    ActiveDataSet = Query;
}

// Rights are read only when both the program and its group are named. Otherwise adding, editing
// and deleting are open, and print and check keep the state they had.
void TQXDForm::FormShow()
{
    TQXAppForm::FormShow();
    if (!ProgramName.isEmpty() && !ProgramGroupName.isEmpty()) {
        QXChild->GetProgramRights(ProgramGroupName, ProgramName, FormRights, CurrentUserID);
        button_add->setEnabled(FormRights.Add);
        button_edit->setEnabled(FormRights.Add);
        button_delete->setEnabled(FormRights.Add);
        button_print->setEnabled(FormRights.Print);
        button_check->setEnabled(FormRights.Verify);
    } else {
        FormRights.Add = true;
        button_add->setEnabled(true);
        button_edit->setEnabled(true);
        button_delete->setEnabled(true);
    }
    SetupQuery(Query);
    SetupDataSource(DS);
    DS->ApplyStateColors();
}

void TQXDForm::FormClose(TCloseAction& action)
{
    TQXAppForm::FormClose(action);
    // Set after the base handler has run, so it replaces whatever action that handler chose.
    action = caFree;
}

void TQXDForm::button_addClick(QObject*)
{
    if (!ActiveQuery || !ActiveQuery->Active())
        return;
    LoadServerDate();
    ActiveQuery->AddRecord();
    // Changed only once AddRecord has returned; an exception there leaves the old value.
    IsAdding = true;
}

void TQXDForm::button_editClick(QObject*)
{
    // Unlike adding, editing needs a record to work on, so an empty query is refused too.
    if (!ActiveQuery || !ActiveQuery->Active() || ActiveQuery->IsEmpty())
        return;
    LoadServerDate();
    ActiveQuery->EditRecord();
    IsAdding = false;
}

void TQXDForm::button_deleteClick(QObject*)
{
    if (!ActiveQuery || !ActiveQuery->Active() || ActiveQuery->IsEmpty())
        return;
    ActiveQuery->DeleteRecord();
}

void TQXDForm::button_saveClick(QObject* sender)
{
    if (!ActiveQuery || !ActiveQuery->Active())
        return;
    TQXAppForm::button_saveClick(sender);
    // Asked after the base handler has run, so a query that is no longer in edit or insert by then
    // is not saved.
    if (ActiveQuery->InEditOrInsert())
        ActiveQuery->SaveRecord();
}

void TQXDForm::button_cancelClick(QObject*)
{
    if (!ActiveQuery || !ActiveQuery->Active())
        return;
    ActiveQuery->CancelRecord();
}

void TQXDForm::button_checkClick(QObject* sender)
{
    if (!ActiveQuery || !ActiveQuery->Active())
        return;
    TQXAppForm::button_checkClick(sender);
    if (Query->IsEmpty())
        return;
    IsAdding = false;
}

namespace {
// Null and empty give the same warning. The answer true tells the caller to stop, which also keeps
// it from using a null pointer.
bool noRecords(TQXQuery* q)
{
    if (!q || q->IsEmpty()) {
        ShowWarning(QStringLiteral("没有数据记录"));
        return true;
    }
    return false;
}
} // namespace

void TQXDForm::button_FirstClick(QObject*)
{
    if (!noRecords(ActiveDataSet))
        ActiveDataSet->First();
}

void TQXDForm::Button_PriorClick(QObject*)
{
    if (noRecords(ActiveDataSet))
        return;
    ActiveDataSet->Prior();
    if (ActiveDataSet->Bof())
        ShowWarning(QStringLiteral("已到第一个纪录"));
}

void TQXDForm::Button_NextClick(QObject*)
{
    if (noRecords(ActiveDataSet))
        return;
    ActiveDataSet->Next();
    if (ActiveDataSet->Eof())
        ShowWarning(QStringLiteral("已到最后一个纪录"));
}

void TQXDForm::button_LastClick(QObject*)
{
    if (!noRecords(ActiveDataSet))
        ActiveDataSet->Last();
}
