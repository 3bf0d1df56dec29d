// The preview of the deletion of the volumes a condition selects.
#include "DeleteArchivesFormUnit.h"
#include "FindFormDialogUnit.h"
#include "PickArchiveTypeConditionUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "SelectArchivesTypeFormUnit.h"
#include "SelectArchivesTypeRootFormUnit.h"
#include "SysRoutinesUnit.h"
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QToolBar>
#include <cmath>

namespace {

const QString VolumeTable = QStringLiteral("QX_ARCHIVE_MASTER_TABLE");
const QString TypeNameColumn = TypeNameColumnOf(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
const QString CaptionTail = QStringLiteral("档案删除窗口");
const QString ChooseType = QStringLiteral("必须选择一个档案类别");
const QString FindLabelHead = QStringLiteral("查找条件：");


// The program group and name are the same ones TDeleteDataForm uses, so both windows stand under
// one entry for the rights.
TTypeTreeWorkspaceSetup previewSetup()
{
    TTypeTreeWorkspaceSetup s;
    s.FormName = QStringLiteral("DeleteArchivesForm");
    s.Caption = CaptionTail;
    s.ProgramGroupName = QStringLiteral("系统管理");
    s.ProgramName = QStringLiteral("过时数据删除");
    s.Table = VolumeTable;
    s.KeyColumn = QStringLiteral("ARCHIVE_RECORD_ID");
    s.FieldTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
    s.LayoutTable = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");
    s.FindCaption = QStringLiteral("档案");
    s.FindAllDataSql = QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE ");
    s.FieldsDataLength = 40;
    s.PrintFieldsLength = 40;
    return s;
}

} // namespace

// Turns the general type tree workspace into a list that can only be searched, confirmed or
// closed. The handlers of find and close are replaced here, so the base's own click actions for
// these two buttons no longer run.
TDeleteArchivesForm::TDeleteArchivesForm(QWidget* owner) : TTypeTreeWorkspace(previewSetup(), owner)
{
    setObjectName(QStringLiteral("DeleteArchivesForm"));
    setFixedSize(830, 500);
    // The type is chosen with the root picker; the tree only carries the choice.
    QXTreeView->hide();
    for (TQXToolButton* b : {button_add, button_edit, button_delete, button_save, button_cancel, button_print,
                             button_First, button_Prior, button_next, button_Last, Button_Other, button_check})
        b->setVisible(false);
    button_Ok = new TQXToolButton(QStringLiteral("button_Ok"), QStringLiteral("删除"), this);
    ToolBar1->insertAction(button_close, button_Ok);
    button_Ok->OnClick = [this](QObject*) { button_OkClick(); };
    button_find->OnClick = [this](QObject*) { FindClick(); };
    button_find->setText(QStringLiteral("查找[F10]"));
    button_close->setText(QStringLiteral("关闭[F12]"));
    button_close->OnClick = [this](QObject*) { close(); };
    QPalette p = DBGrid1->palette();
    p.setColor(QPalette::Button, BgrColor(0x93FFFF));
    DBGrid1->setPalette(p);
    // Lookups asked for inside the find dialog come to popup(), which confines the choice of a
    // type to the chosen top-level type.
    FindFormDialog->PopupWindow = [this](QString& value, QString& id, QString& fieldName, TPickedCondition& picked) {
        popup(value, id, fieldName, picked);
    };
}

// The picker is created without a parent widget, so no other object deletes it. It is still null
// when no type lookup was ever made, which delete accepts.
TDeleteArchivesForm::~TDeleteArchivesForm() { delete m_subtypePicker; }

void TDeleteArchivesForm::FormShow()
{
    TTypeTreeWorkspace::FormShow();
    // The base enables the record buttons by the rights; this list changes nothing.
    for (TQXToolButton* b : {button_add, button_edit, button_delete, button_save, button_cancel, button_print,
                             button_First, button_Prior, button_next, button_Last, Button_Other, button_check})
        b->setVisible(false);
    // The member RootTypeId hides the global of the same name. While both are equal no top-level
    // type has been chosen, and the title stays as the setup gave it.
    if (RootTypeId != ::RootTypeId)
        setWindowTitle(RootTypeName + CaptionTail);
}

void TDeleteArchivesForm::FormActivate()
{
    TTypeTreeWorkspace::FormActivate();
    HelpContextNumber = 13;
}

// F3 stands for the delete button here and returns at once, so whatever the base does with F3 does
// not run in this window.
void TDeleteArchivesForm::FormKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F3) {
        PressButton(button_Ok, this);
        return;
    }
    TTypeTreeWorkspace::FormKeyDown(event);
}

// Supplies the condition the list opens with. Without a chosen type it must not leave the
// condition empty, because an empty condition stands for all volumes, as the question in
// button_OkClick shows.
void TDeleteArchivesForm::StartCondition()
{
    if (RootTypeId == ::RootTypeId) {
        ShowWarning(ChooseType);
        // The bound value is the column's name as plain text, not the column itself. The key is
        // compared with that literal string, so no volume is listed unless its key is exactly this
        // text.
        FindCondition = TSqlFragment(QStringLiteral("ARCHIVE_RECORD_ID = ?"), {QStringLiteral("ARCHIVE_RECORD_ID")});
        FindConditionText = FindLabelHead;
        return;
    }
    RunFindDialog(true);
}

// ---- Columns -----------------------------------------------------------------------------------

QList<TFieldRow> TDeleteArchivesForm::DefaultFieldRows() const { return DefaultVolumeFieldRows(); }

// Puts the type name in front of the volume's own columns. The trailing space matters, since
// further clauses are appended to this text.
QString TDeleteArchivesForm::BuildBaseSelect() const
{
    return QStringLiteral("SELECT ") + TypeNameColumn + QStringLiteral(", ") + VolumeTable + QStringLiteral(".* FROM ")
        + VolumeTable + QLatin1Char(' ');
}

void TDeleteArchivesForm::BuildColumnDefinitions()
{
    SetColumn(0, QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), 20, QStringLiteral("C"),
              QStringLiteral("BS"), true);
    FieldsData[0].Footer = QStringLiteral("合计");
    const QList<TFieldRow> rows = FieldRows.isEmpty() ? DefaultFieldRows() : FieldRows;
    // The captions met while the columns are set also go to MasterFieldCaptions. A negative index
    // means that the field has no place there, and it is passed over.
    const int n = SetFieldRowColumns(rows, false, false, [this](const QString& field, const QString& caption) {
        const int index = GenericCaptionIndex(field);
        if (index >= 0)
            MasterFieldCaptions[size_t(index)] = caption;
    });
    // The column positions depend on each other: 0 is the type name, the audit columns start at n,
    // and the two id columns follow at n + 5 and n + 6. With n = 12 they are 17 and 18, which
    // leaves 12 to 16 for the audit columns. Adding an audit column means moving both offsets.
    SetAuditColumns(n, false, false, false);
    SetColumn(n + 5, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), 0, QStringLiteral("C"), QString(),
              false, true);
    SetColumn(n + 6, QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), 0, QStringLiteral("C"),
              QString(), false, true);
}

// ---- Find --------------------------------------------------------------------------------------

bool TDeleteArchivesForm::pickRootType()
{
    TSelectArchivesTypeRootForm picker(this);
    picker.ShowAllTypes = FormRights.Edit;
    ForceFocusWindow(&picker);
    if (picker.exec() != 1)
        return false;
    // A type that is not in the tree is refused before anything is changed, so the earlier type,
    // title and columns stay in force.
    QTreeWidgetItem* node = QXTreeView->FindNodeById(picker.SelectedTypeId);
    if (!node)
        return false;
    {
        // The change is carried out here, with the find condition kept as it is.
        const QSignalBlocker block(QXTreeView);
        QXTreeView->setCurrentItem(node);
    }
    // The selected type and the root type are set together, since the type picked here is both the
    // top of the listing and the current selection.
    SelectedTypeId = RootTypeId = picker.SelectedTypeId;
    SelectedTypeName = RootTypeName = picker.SelectedTypeName;
    setWindowTitle(RootTypeName + CaptionTail);
    // An order set for the former type may name columns the new one does not show, so it is
    // dropped first. The definitions are then loaded before the query fields and the grid columns
    // that are built from them.
    OrderClause.clear();
    LoadFieldDefinitions();
    ArrangeQueryFields();
    ApplyColumnDefinitions();
    return true;
}

// Asks for the top-level type, then for the condition, and lists the result. The answer of
// pickRootType is not needed: after a cancel the search goes on with the type chosen earlier, and
// only when there is none does the warning appear. An EAbort from any step ends the click
// silently, before the steps that follow it.
void TDeleteArchivesForm::FindClick()
{
    try {
        pickRootType();
        if (RootTypeId == ::RootTypeId) {
            ShowWarning(ChooseType);
            FindCondition = TSqlFragment(QStringLiteral("ARCHIVE_RECORD_ID = ?"), {QStringLiteral("ARCHIVE_RECORD_ID")});
            FindConditionText = FindLabelHead;
        } else {
            RunFindDialog(false);
        }
        // The condition may have changed while the type is the same, so the rows already loaded
        // are marked as out of date before the refresh.
        QueriedTypeId.clear();
        QueryIsCurrent = false;
        ShowFindText();
        RefreshQuery();
    } catch (const EAbort&) {
    }
}

// Answers a lookup of the find dialog. Only the type name is handled here; every other field goes
// to the base's lookup.
void TDeleteArchivesForm::popup(QString& value, QString& id, QString& fieldName, TPickedCondition& picked)
{
    if (fieldName.compare(QLatin1String("ARCHIVE_TYPE_NAME"), Qt::CaseInsensitive) != 0) {
        FindFormDialogPopupWindow(value, id, fieldName);
        return;
    }
    if (!m_subtypePicker)
        m_subtypePicker = new TSelectArchivesTypeForm(nullptr);
    // The picker is kept between lookups while the top-level type may change, so its root is set
    // again each time.
    m_subtypePicker->RootedMode = true;
    m_subtypePicker->SetRootType(RootTypeId, RootTypeName);
    QString name = value;
    TSqlFragment condition;
    // The picker works on a copy of the value. When it returns true, value and picked stay exactly
    // as the dialog passed them in; otherwise both take the result.
    if (!PickArchiveTypeCondition(*m_subtypePicker, name, condition)) {
        value = name;
        picked.Condition = condition;
    }
}

// ---- Confirm -----------------------------------------------------------------------------------

void TDeleteArchivesForm::button_OkClick()
{
    // A query that was never opened is treated like one without rows, so nothing can be confirmed
    // before something is listed.
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(QStringLiteral("没有要被删除的档案记录"));
        return;
    }
    const QString question = FindCondition.IsEmpty()
        ? QStringLiteral("是否要删除全部档案资料(包括档案电子文档资料、档案借阅资料,建议删除前先做个数据备份,"
                         "在删除了不该删除的资料有用刚做的数据备份恢复)")
        : QStringLiteral("是否要删除这些档案资料(包括档案电子文档资料、档案借阅资料,建议删除前先做个数据备份,"
                         "在删除了不该删除的资料有用刚做的数据备份恢复)");
    if (!AskYesNo(question))
        return;
    // Exactly what is listed: every row read, their keys taken.
    Query->FetchAll();
    // Keys of an earlier confirmation must not remain, as the caller deletes whatever this list
    // holds.
    m_listedKeys.clear();
    const int key = Query->FieldIndex(QStringLiteral("ARCHIVE_RECORD_ID"));
    if (key < 0)
        return;
    for (int r = 0; r < Query->RecordCount(); ++r)
        m_listedKeys << Query->RowValue(r, key).toString();
    // Nothing is deleted in this window. The result only tells runPreview that the collected keys
    // may be used; the early returns above leave the window open.
    SetModalResult(mrOk);
}
