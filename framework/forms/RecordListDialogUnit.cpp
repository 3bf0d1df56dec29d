/*
 * Builds the common part of a dialog that picks a row from a list: input line, query, data source
 * and grid, wired to each other. Button clicks run through ConnectButton and Quietly, which ends
 * an EAbort there. Function keys go through FormKeyDown and ButtonForKey to the same buttons. Both
 * OK and close end in done, which refuses while Query is adding or editing. A subclass must create
 * its buttons before it calls ConnectListButtons.
 */
#include "RecordListDialogUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TRecordListDialog::TRecordListDialog(QWidget* parent) : TPickDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetKeyPreview(true);

    auto* outer = new QVBoxLayout(this);
    auto* inputRow = new QHBoxLayout;
    Label1 = new QLabel(this);
    inputRow->addWidget(Label1);
    m_inputArea = new QWidget(this);
    auto* stack = new QHBoxLayout(m_inputArea);
    stack->setContentsMargins(0, 0, 0, 0);
    QXDBEdit1 = new TQXDBEdit(m_inputArea);
    stack->addWidget(QXDBEdit1);
    inputRow->addWidget(m_inputArea, 1);
    outer->addLayout(inputRow);

    Query = new TQXQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    DS = new TQXDataSource(this);
    DS->SetDataSet(Query);
    Query->SetQXDS(DS);

    DBGrid = new TQXNDBGrid(this);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->SetQuery(Query);
    Query->SetDBNGride(DBGrid);
    outer->addWidget(DBGrid, 1);
}

TRecordListDialog::~TRecordListDialog()
{
    // The subclass that answered state changes is gone by now.
    DS->OnStateChange = nullptr;
    // Query and DS are children of the dialog and are deleted after this body by the base classes,
    // so both can still be used here.
    Query->Close();
}

// Swallows EAbort alone; other exceptions pass on to the caller.
void TRecordListDialog::Quietly(const std::function<void()>& step)
{
    try {
        step();
    } catch (const EAbort&) {
    }
}

TFieldsData TRecordListDialog::Definition(const QString& field, const QString& caption, const QString& kind,
                                          bool required, bool visible)
{
    TFieldsData d;
    d.FieldName = field;
    d.Caption = caption;
    d.Kind = kind;
    d.Required = required;
    d.Visible = visible;
    return d;
}

void TRecordListDialog::ConnectButton(QPushButton* button, std::function<void()> step)
{
    // The step is moved into the lambda, so it lives as long as the connection does.
    connect(button, &QPushButton::clicked, this, [step = std::move(step)] { Quietly(step); });
}

// Needs the button pointers to be set already. The clicks of edit, delete and save are left to the
// subclass; here these buttons are just handed to DS.
void TRecordListDialog::ConnectListButtons()
{
    NoAutoDefaults();
    DS->Button_Edit = button_edit;
    DS->Button_Delete = button_delete;
    DS->Button_Save = button_save;
    DS->Button_Cancel = button_cancel;
    ConnectButton(button_cancel, [this] { button_cancelClick(); });
    ConnectButton(button_Ok, [this] { button_OkClick(); });
    connect(button_close, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(DBGrid, &QTableView::doubleClicked, this, [this] {
        // A double click on an empty list does nothing, where the OK button would warn.
        if (Query->Active() && !Query->IsEmpty())
            Quietly([this] { button_OkClick(); });
    });
}

void TRecordListDialog::ApplyListRights(const QColor& browse, const QColor& focus, const QColor& edit)
{
    DS->ActiveColor = true;
    DS->HookStateChange();
    DS->RightAdd = true;
    DS->RightEdit = true;
    DS->RightDelete = true;
    DS->ApplyRights();
    DS->SetEditColor(edit);
    DS->SetBrowseColor(browse);
    DS->SetColorOnFocus(focus);
    DS->ApplyStateColors();
}

void TRecordListDialog::SetSessionValues(const QString& userName, const QString& workDate, const QColor& focus)
{
    // Takes the year and month by position, so workDate must have a separator after the year:
    // "2024-03-15" gives "2024" + "03" = "202403".
    Query->YearMonthValue = workDate.left(4) + workDate.mid(5, 2);
    Query->UserNameValue = userName;
    Query->WorkDateValue = workDate;
    Query->ColorOnFocus = focus;
}

void TRecordListDialog::FormShow()
{
    // Set before the steps run, so steps that throw are not repeated at the next show, and a
    // caller's own FormShow keeps showEvent from running them again.
    m_shown = true;
    ShowSteps();
}

void TRecordListDialog::showEvent(QShowEvent* event)
{
    TPickDialog::showEvent(event);
    if (!m_shown)
        Quietly([this] { FormShow(); });
}

void TRecordListDialog::button_cancelClick()
{
    Query->CancelRecord();
    DBGrid->setFocus();
}

void TRecordListDialog::button_OkClick()
{
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarningFor(this, QStringLiteral("必须选择一个记录"));
        return;
    }
    done(mrOk);
}

void TRecordListDialog::done(int result)
{
    // Returning without the base call is what keeps the dialog open.
    if (Query->InEditOrInsert()) {
        ShowWarningFor(this, QStringLiteral("必须保存或取消新增、修改的数据"));
        return;
    }
    TPickDialog::done(result);
}

QPushButton* TRecordListDialog::ButtonForKey(int key) const
{
    switch (key) {
    case Qt::Key_F6: return button_edit;
    case Qt::Key_F7: return button_delete;
    case Qt::Key_F8: return button_save;
    case Qt::Key_F9: return button_cancel;
    case Qt::Key_F12: return button_close;
    default: return nullptr;
    }
}

bool TRecordListDialog::FormKeyDown(QKeyEvent* event)
{
    // Shift is not tested, so Shift+F6 acts like F6, while Ctrl+F6 and Alt+F6 are not handled
    // here.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    QPushButton* button = ButtonForKey(event->key());
    // Also covers a known key whose button the subclass never created.
    if (!button)
        return false;
    PressButton(button);
    return true;
}
