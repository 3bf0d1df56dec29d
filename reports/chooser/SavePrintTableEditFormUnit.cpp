/*
 * Lists the templates of one index and type, and lets the user rename, delete or pick one.
 * PrintIndex, PrintType and TemplateTable must be set before ShowSteps, which prepares Query and
 * loads the list through reopen. State changes of the data source arrive in stateChange, which
 * switches between picking and editing. Renaming goes through Query, but deleting goes through the
 * catalogue functions, because the content row has to go as well. The pick is read from the
 * current row by the two Chosen methods.
 */
#include "SavePrintTableEditFormUnit.h"
#include "PrintCatalogueUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSavePrintTableEditForm::TSavePrintTableEditForm(QWidget* parent) : TRecordListDialog(parent)
{
    setObjectName(QStringLiteral("SavePrintTableEditForm"));
    setWindowTitle(QStringLiteral("报表模板资料录入编辑窗口"));
    resize(404, 293);
    Label1->setText(QStringLiteral("报表模板标题"));
    QXDBEdit1->setObjectName(QStringLiteral("QXDBEdit1"));
    DBGrid->setObjectName(QStringLiteral("DBGrid"));

    auto* buttons = new QGridLayout;
    // Creates a button, places it in the grid and returns it, so that each member pointer is set
    // before the connecting below.
    const auto make = [&](const char* name, const QString& text, int row, int column) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b, row, column);
        return b;
    };
    button_edit = make("button_edit", QStringLiteral("编辑[F6]"), 0, 0);
    button_delete = make("button_delete", QStringLiteral("删除[F7]"), 0, 1);
    button_save = make("button_save", QStringLiteral("保存[F8]"), 0, 2);
    button_cancel = make("button_cancel", QStringLiteral("取消[F9]"), 1, 0);
    button_Ok = make("button_Ok", QStringLiteral("确定[F3]"), 1, 1);
    button_close = make("button_close", QStringLiteral("关闭[F12]"), 1, 2);
    // Relies on the base dialog having a QVBoxLayout, since static_cast does not check it.
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    ConnectListButtons();
    ConnectButton(button_edit, [this] { button_editClick(); });
    ConnectButton(button_delete, [this] { button_deleteClick(); });
    ConnectButton(button_save, [this] { button_saveClick(); });

    // The catalogue has no editor or date columns; the title is what is shown.
    const QString text = QStringLiteral("C");
    // All four columns are needed, although the title is what matters to the user: deleting reads
    // every one of them, and ChosenPrintId needs PRINT_ID.
    m_fields.SetLength(4);
    m_fields[0] = Definition(QStringLiteral("PRINT_NAME"), QStringLiteral("报表名称"), text, true, true);
    m_fields[1] = Definition(QStringLiteral("PRINT_INDEX"), QStringLiteral("PRINT_INDEX"), text, true, false);
    m_fields[2] = Definition(QStringLiteral("PRINT_ID"), QStringLiteral("序号"), text, true, false);
    m_fields[3] = Definition(QStringLiteral("PRINT_TYPE"), QStringLiteral("PRINT_TYPE"), text, true, false);
    // Query and the grid get the same definitions and have to stay in step.
    Query->SetFieldsData(m_fields);
    DBGrid->SetFieldsData(m_fields);
    QXDBEdit1->SetDataSource(DS);
    QXDBEdit1->SetDataField(QStringLiteral("PRINT_NAME"));
    DS->OnStateChange = [this](QObject*) { stateChange(); };
}

void TSavePrintTableEditForm::ShowSteps()
{
    QXDBEdit1->SetColor(BrowseColor);
    QXDBEdit1->SetFocusSavedColor(BrowseColor);
    QXDBEdit1->SetColorOnFocus(FocusColor);
    SetInputColor(DBGrid, BrowseColor);
    // An empty DatabaseName falls back to the session's database. Deleting later takes the name
    // from Query, so both work on the same one.
    Query->SetDatabaseName(DatabaseName.isEmpty() ? QXDatabaseName : DatabaseName);
    Query->SqlType = SessionSqlType;
    Query->ApplyBySql = true;
    Query->SetTableName(QStringLiteral("SYS_PRINT_NAME_TABLE"));
    QXDBEdit1->SetImeName(ImeName);
    SetSessionValues(UserName, WorkDate, FocusColor);
    ApplyListRights(BrowseColor, FocusColor, EditColor);
    // Comes last, as the query needs the database and table set above.
    reopen();
}

// Also serves to refresh after a deletion. The buttons are set directly at the end, so they are
// right even if opening raises no state change.
void TSavePrintTableEditForm::reopen()
{
    Query->CloseQuery();
    Query->SetSql(QStringLiteral("SELECT * FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ? AND PRINT_TYPE = ? "
                                 "ORDER BY PRINT_NAME"),
                  {PrintIndex, PrintType});
    Query->OpenQuery();
    stateChange();
}

// OK is off during editing, so a title not yet saved cannot be picked, and the edit field accepts
// typing only then.
void TSavePrintTableEditForm::stateChange()
{
    button_Ok->setEnabled(!Query->InEditOrInsert());
    QXDBEdit1->SetReadOnly(!Query->InEditOrInsert());
}

// An empty result means that there is no row to pick, as with a closed or empty list.
QString TSavePrintTableEditForm::ChosenPrintId() const
{
    return Query->Active() && !Query->IsEmpty() ? Query->Text(QStringLiteral("PRINT_ID")) : QString();
}

QString TSavePrintTableEditForm::ChosenPrintName() const
{
    return Query->Active() && !Query->IsEmpty() ? Query->Text(QStringLiteral("PRINT_NAME")) : QString();
}

void TSavePrintTableEditForm::button_editClick()
{
    if (!Query->Active() || Query->IsEmpty())
        return;
    Query->EditRecord();
    // Writes the type the list was opened with, so the saved row still meets the filter in reopen.
    Query->SetText(QStringLiteral("PRINT_TYPE"), PrintType);
    QXDBEdit1->setFocus();
}

void TSavePrintTableEditForm::button_saveClick()
{
    // Outside editing there is nothing to store, and the button just moves the focus to the list.
    if (Query->InEditOrInsert()) {
        // The text is taken from the control and trimmed before saving, so "  A " is stored as
        // "A".
        Query->SetText(QStringLiteral("PRINT_NAME"), QXDBEdit1->text().trimmed());
        Query->SaveRecord();
    }
    DBGrid->setFocus();
}

void TSavePrintTableEditForm::button_deleteClick()
{
    // A row in editing cannot be deleted: its title in Query might differ from the stored one, by
    // which the catalogue row is found.
    if (!Query->Active() || Query->IsEmpty() || Query->InEditOrInsert())
        return;
    if (!AskYesNoFor(this, QStringLiteral("请确认是否删除")))
        return;
    // Copies the values out of the current row before anything is deleted.
    const TCatalogueEntry entry{Query->Text(QStringLiteral("PRINT_INDEX")), Query->Text(QStringLiteral("PRINT_NAME")),
                                Query->Text(QStringLiteral("PRINT_TYPE")), Query->Text(QStringLiteral("PRINT_ID"))};
    // Both rows in one transaction: a failure keeps the template whole.
    if (!DeleteCatalogueTemplate(Query->DatabaseName(), TemplateTable, entry)) {
        ShowWarningFor(this, QStringLiteral("报表模板删除过程发生错误"));
        return;
    }
    // The rows were removed past Query, which would go on showing the template without a reload.
    reopen();
}

QPushButton* TSavePrintTableEditForm::ButtonForKey(int key) const
{
    switch (key) {
    case Qt::Key_F3: return button_Ok;
    case Qt::Key_Return:
    // During editing Enter maps to no button, so it cannot close the dialog with a half-typed
    // title; otherwise it picks the current row like F3.
    case Qt::Key_Enter: return Query->InEditOrInsert() ? nullptr : button_Ok;
    default: return TRecordListDialog::ButtonForKey(key);
    }
}
