/*
 * Edits the single record of SYS_COMPANY_TABLE on top of the generic record form. The constructor
 * lays out the bound inputs and hands the column, duplicate-check and SQL descriptions to Query
 * before opening it. FormShow then supplies the values that depend on the session, namely user
 * name and server date. Adding is refused once a record exists, and a successful save carries the
 * new name into CurrentCompanyName and the main window's caption.
 */
#include "CompanyFormUnit.h"
#include "QXChildUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include <QGridLayout>
#include <QLabel>

namespace {

// Builds one column description. The search caption is the same as the display caption, and a
// hidden column such as COMPANY_ID gets width -2 where a shown one gets 0. Captions are decoded as
// UTF-8, while names and kinds must stay within Latin-1.
TFieldsData column(const char* name, const char* caption, const char* kind, bool required, bool shown,
                   const char* findType = "")
{
    TFieldsData f;
    f.FieldName = QString::fromLatin1(name);
    f.Caption = QString::fromUtf8(caption);
    f.FindCaption = f.Caption;
    f.Kind = QString::fromLatin1(kind);
    f.Required = required;
    f.Visible = shown;
    f.Width = shown ? 0 : -2;
    f.FindType = QString::fromLatin1(findType);
    return f;
}

TInsertData fixedValue(const QString& field, const QString& caption, const QString& value)
{
    TInsertData r;
    r.FieldName = field;
    r.Caption = caption;
    r.Kind = QStringLiteral("A");
    r.Value = value;
    return r;
}

} // namespace

QString MainCaptionFor(const QString& companyName) { return companyName + QStringLiteral("卷汇管理系统"); }

TCompanyForm::TCompanyForm(QWidget* owner) : TQXDForm(owner)
{
    setObjectName(QStringLiteral("CompanyForm"));
    setWindowTitle(QStringLiteral("单位资料编辑窗口"));
    setFixedSize(500, 300);
    button_delete->setVisible(false);
    button_find->setVisible(false);
    button_print->setVisible(false);

    auto* grid = new QGridLayout(Panel1);
    // Each entry holds the address of a member pointer, so one loop can create the input, bind it
    // and store it in the member. The table order is the row order on screen, which is why
    // QXDBEdit2 (the notes) comes last.
    const struct {
        TQXDBEdit** edit;
        const char* name;
        const char* field;
        const char* caption;
        int bytes;
    } inputs[] = {
        {&QXDBEdit1, "QXDBEdit1", "COMPANY_NAME", "单位名称", 40},
        {&QXDBEdit3, "QXDBEdit3", "COMPANY_ADDRESS", "单位地址", 50},
        {&QXDBEdit4, "QXDBEdit4", "COMPANY_POSTCODE", "邮编", 10},
        {&QXDBEdit5, "QXDBEdit5", "COMPANY_PHONE", "电话", 20},
        {&QXDBEdit2, "QXDBEdit2", "NOTES", "备注", 40},
    };
    int row = 0;
    for (const auto& in : inputs) {
        auto* e = new TQXDBEdit(Panel1);
        e->setObjectName(QString::fromLatin1(in.name));
        e->SetDataSource(DS);
        e->SetDataField(QString::fromLatin1(in.field));
        e->SetMaxLength(in.bytes);
        auto* l = new QLabel(QString::fromUtf8(in.caption), Panel1);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        *in.edit = e;
        ++row;
    }
    // After the loop row is 5, one past the last input; stretching that empty row keeps the five
    // inputs together at the top.
    grid->setRowStretch(row, 1);

    FieldsData = TFieldsDataArray{
        column("COMPANY_ID", "单位编号", "C", true, false),
        column("COMPANY_NAME", "单位名称", "C", true, true, "T"),
        column("COMPANY_ADDRESS", "单位地址", "C", false, true, "T"),
        column("COMPANY_POSTCODE", "邮编", "C", false, true, "T"),
        column("COMPANY_PHONE", "电话", "C", false, true, "T"),
        column("CREATE_NAME", "建档人员", "C", false, true),
        column("CREATE_DATE", "建档日期", "D", false, true),
        column("EDIT_NAME", "修改人员", "C", false, true),
        column("EDIT_DATE", "修改日期", "D", false, true),
    };
    TCheckData unique;
    unique.Fields[0] = TCheckFieldsData{QStringLiteral("COMPANY_ID"), QStringLiteral("COMPANY_ID"), {}, {},
                                        QStringLiteral("C")};
    unique.Message = QStringLiteral("单位重复");
    unique.KeyField = QStringLiteral("COMPANY_ID");
    // The text stops after WHERE, so it is no complete statement until a condition is added to it.
    unique.SelectHead = QStringLiteral("SELECT COMPANY_ID FROM SYS_COMPANY_TABLE WHERE ");
    unique.IsDuplicateCheck = true;
    CheckData = TCheckDataArray{unique};
    // The column and check descriptions, the table name and the SQL are all set before OpenQuery.
    Query->SetFieldsData(FieldsData);
    Query->SetCheckData(CheckData);
    ProgramGroupName = QStringLiteral("档案管理");
    ProgramName = QStringLiteral("单位名称录入编辑");
    Query->SetTableName(QStringLiteral("SYS_COMPANY_TABLE"));
    Query->ActiveControl = QStringLiteral("QXDBEdit1");
    Query->SetSql(QStringLiteral("SELECT  *  FROM  SYS_COMPANY_TABLE"));
    Query->OpenQuery();
}

// User name and server date are read here and not in the constructor, so each showing takes the
// values current at that moment. Both arrays are rebuilt whole, so showing the form again does not
// pile up entries.
void TCompanyForm::FormShow()
{
    TQXDForm::FormShow();
    TInsertData counter;
    counter.FieldName = QStringLiteral("COMPANY_ID");
    counter.Caption = QStringLiteral("单位编号");
    counter.Kind = QStringLiteral("C");
    counter.Digits = 6;
    InsertData = TInsertDataArray{
        counter,
        fixedValue(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), CurrentUserName),
        fixedValue(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), ServerDateText),
    };
    EditData = TEditDataArray{
        TEditData{QStringLiteral("EDIT_NAME"), {}, CurrentUserName},
        TEditData{QStringLiteral("EDIT_DATE"), {}, ServerDateText},
    };
    Query->SetInsertData(InsertData);
    Query->SetEditData(EditData);
}

// Only an open, non-empty query blocks the add; with an empty table the first record can still be
// entered.
void TCompanyForm::button_addClick(QObject* sender)
{
    if (Query->Active() && !Query->IsEmpty()) {
        ShowWarning(QStringLiteral("单位名称只能有一个"));
        return;
    }
    TQXDForm::button_addClick(sender);
}

void TCompanyForm::button_saveClick(QObject* sender)
{
    // Must be read before the base class saves, because a completed save leaves the edit state.
    // Without it, pressing save with nothing being edited could not be told from a real save.
    const bool writing = Query->Active() && Query->InEditOrInsert();
    TQXDForm::button_saveClick(sender);
    if (!writing || !Query->LastSaveOk || Query->InEditOrInsert())
        return;
    CurrentCompanyName = Query->Text(QStringLiteral("COMPANY_NAME"));
    // With no registered main window, the top-level window around the parent takes the caption;
    // with neither, only CurrentCompanyName changes.
    QWidget* main = TQXFormMessages::MainForm();
    if (!main && parentWidget())
        main = parentWidget()->window();
    if (main)
        main->setWindowTitle(MainCaptionFor(CurrentCompanyName));
}

QWidget* CreateCompanyForm(QWidget* owner) { return new TCompanyForm(owner); }
