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

namespace {

TFieldsData definition(const QString& field, const QString& caption, bool required, bool visible)
{
    TFieldsData d;
    d.FieldName = field;
    d.Caption = caption;
    d.Kind = QStringLiteral("C");
    d.Required = required;
    d.Visible = visible;
    return d;
}

template <class F>
void withoutAbort(F&& step)
{
    try {
        step();
    } catch (const EAbort&) {
    }
}

} // namespace

TSavePrintTableEditForm::TSavePrintTableEditForm(QWidget* parent) : TPickDialog(parent)
{
    setObjectName(QStringLiteral("SavePrintTableEditForm"));
    setWindowTitle(QStringLiteral("报表模板资料录入编辑窗口"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(404, 293);
    SetKeyPreview(true);

    auto* outer = new QVBoxLayout(this);
    auto* inputRow = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("报表模板标题"), this);
    inputRow->addWidget(Label1);
    QXDBEdit1 = new TQXDBEdit(this);
    QXDBEdit1->setObjectName(QStringLiteral("QXDBEdit1"));
    inputRow->addWidget(QXDBEdit1, 1);
    outer->addLayout(inputRow);

    Query = new TQXQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    DS = new TQXDataSource(this);
    DS->SetDataSet(Query);
    Query->SetQXDS(DS);
    DBGrid = new TQXNDBGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->SetQuery(Query);
    Query->SetDBNGride(DBGrid);
    outer->addWidget(DBGrid, 1);

    auto* buttons = new QGridLayout;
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
    outer->addLayout(buttons);
    NoAutoDefaults();
    DS->Button_Edit = button_edit;
    DS->Button_Delete = button_delete;
    DS->Button_Save = button_save;
    DS->Button_Cancel = button_cancel;

    // The catalogue has no editor or date columns; the title is what is shown.
    m_fields.SetLength(4);
    m_fields[0] = definition(QStringLiteral("PRINT_NAME"), QStringLiteral("报表名称"), true, true);
    m_fields[1] = definition(QStringLiteral("PRINT_INDEX"), QStringLiteral("PRINT_INDEX"), true, false);
    m_fields[2] = definition(QStringLiteral("PRINT_ID"), QStringLiteral("序号"), true, false);
    m_fields[3] = definition(QStringLiteral("PRINT_TYPE"), QStringLiteral("PRINT_TYPE"), true, false);
    Query->SetFieldsData(m_fields);
    DBGrid->SetFieldsData(m_fields);
    QXDBEdit1->SetDataSource(DS);
    QXDBEdit1->SetDataField(QStringLiteral("PRINT_NAME"));

    connect(button_edit, &QPushButton::clicked, this, [this] { withoutAbort([this] { button_editClick(); }); });
    connect(button_delete, &QPushButton::clicked, this, [this] { withoutAbort([this] { button_deleteClick(); }); });
    connect(button_save, &QPushButton::clicked, this, [this] { withoutAbort([this] { button_saveClick(); }); });
    connect(button_cancel, &QPushButton::clicked, this, [this] { withoutAbort([this] { button_cancelClick(); }); });
    connect(button_Ok, &QPushButton::clicked, this, [this] { withoutAbort([this] { button_OkClick(); }); });
    connect(button_close, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(DBGrid, &QTableView::doubleClicked, this, [this] {
        if (Query->Active() && !Query->IsEmpty())
            withoutAbort([this] { button_OkClick(); });
    });
    DS->OnStateChange = [this](QObject*) { stateChange(); };
}

TSavePrintTableEditForm::~TSavePrintTableEditForm() { Query->Close(); }

void TSavePrintTableEditForm::showEvent(QShowEvent* event)
{
    TPickDialog::showEvent(event);
    if (!m_shown)
        withoutAbort([this] { FormShow(); });
}

void TSavePrintTableEditForm::FormShow()
{
    m_shown = true;
    QXDBEdit1->SetColor(BrowseColor);
    QXDBEdit1->SetFocusSavedColor(BrowseColor);
    QXDBEdit1->SetColorOnFocus(FocusColor);
    SetInputColor(DBGrid, BrowseColor);
    Query->SetDatabaseName(DatabaseName.isEmpty() ? QXDatabaseName : DatabaseName);
    Query->SqlType = SessionSqlType;
    Query->ApplyBySql = true;
    Query->SetTableName(QStringLiteral("SYS_PRINT_NAME_TABLE"));
    QXDBEdit1->SetImeName(ImeName);
    Query->YearMonthValue = WorkDate.left(4) + WorkDate.mid(5, 2);
    Query->UserNameValue = UserName;
    Query->WorkDateValue = WorkDate;
    Query->ColorOnFocus = FocusColor;
    DS->ActiveColor = true;
    DS->HookStateChange();
    DS->RightAdd = true;
    DS->RightEdit = true;
    DS->RightDelete = true;
    DS->ApplyRights();
    DS->SetEditColor(EditColor);
    DS->SetBrowseColor(BrowseColor);
    DS->SetColorOnFocus(FocusColor);
    DS->ApplyStateColors();
    reopen();
}

void TSavePrintTableEditForm::reopen()
{
    Query->CloseQuery();
    Query->SetSql(QStringLiteral("SELECT * FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ? AND PRINT_TYPE = ? "
                                 "ORDER BY PRINT_NAME"),
                  {PrintIndex, PrintType});
    Query->OpenQuery();
    stateChange();
}

void TSavePrintTableEditForm::stateChange()
{
    button_Ok->setEnabled(!Query->InEditOrInsert());
    QXDBEdit1->SetReadOnly(!Query->InEditOrInsert());
}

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
    Query->SetText(QStringLiteral("PRINT_TYPE"), PrintType);
    QXDBEdit1->setFocus();
}

void TSavePrintTableEditForm::button_saveClick()
{
    if (Query->InEditOrInsert()) {
        Query->SetText(QStringLiteral("PRINT_NAME"), QXDBEdit1->text().trimmed());
        Query->SaveRecord();
    }
    DBGrid->setFocus();
}

void TSavePrintTableEditForm::button_cancelClick()
{
    Query->CancelRecord();
    DBGrid->setFocus();
}

void TSavePrintTableEditForm::button_deleteClick()
{
    if (!Query->Active() || Query->IsEmpty() || Query->InEditOrInsert())
        return;
    if (!AskYesNoFor(this, QStringLiteral("请确认是否删除")))
        return;
    const TCatalogueEntry entry{Query->Text(QStringLiteral("PRINT_INDEX")), Query->Text(QStringLiteral("PRINT_NAME")),
                                Query->Text(QStringLiteral("PRINT_TYPE")), Query->Text(QStringLiteral("PRINT_ID"))};
    // Both rows in one transaction: a failure keeps the template whole.
    if (!DeleteCatalogueTemplate(Query->DatabaseName(), TemplateTable, entry)) {
        ShowWarningFor(this, QStringLiteral("报表模板删除过程发生错误"));
        return;
    }
    reopen();
}

void TSavePrintTableEditForm::button_OkClick()
{
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarningFor(this, QStringLiteral("必须选择一个记录"));
        return;
    }
    done(mrOk);
}

void TSavePrintTableEditForm::done(int result)
{
    if (Query->InEditOrInsert()) {
        ShowWarningFor(this, QStringLiteral("必须保存或取消新增、修改的数据"));
        return;
    }
    TPickDialog::done(result);
}

bool TSavePrintTableEditForm::FormKeyDown(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    QPushButton* button = nullptr;
    switch (event->key()) {
    case Qt::Key_F6: button = button_edit; break;
    case Qt::Key_F7: button = button_delete; break;
    case Qt::Key_F8: button = button_save; break;
    case Qt::Key_F9: button = button_cancel; break;
    case Qt::Key_F3: button = button_Ok; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Query->InEditOrInsert())
            return false;
        button = button_Ok;
        break;
    case Qt::Key_F12: button = button_close; break;
    default: return false;
    }
    PressButton(button);
    return true;
}
