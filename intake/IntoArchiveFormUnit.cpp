/*
 * Sets up the intake list window on top of the shared type-tree workspace and supplies what the
 * workspace asks for: the base select, the columns and the insert and edit rules. The constructor
 * gives inherited buttons new captions and handlers, so a button's name does not always tell its
 * action. Button states depend on the user's rights and on whether the query is being edited, and
 * are recomputed on each state change and in PrepareShow. Duplicate checks follow the top-level
 * type and are built when a move or the editor needs them. The pickers are likewise created on
 * demand and then kept.
 */
#include "IntoArchiveFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "SelectItemFormUnit.h"
#include "SysRoutinesUnit.h"
#include "QXThreadUnit.h"
#include "QXTreeViewUnit.h"
#include "SelectArchivesTypeEditFormUnit.h"
#include "SelectArchivesTypeFormUnit.h"
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString IntakeTable = QStringLiteral("QX_TARCHIVE_MASTER_TABLE");

const QString TypeNameColumn = TypeNameColumnOf(QStringLiteral("QX_TARCHIVE_MASTER_TABLE"));


// Passed to the base constructor, so it is a free function that reads no member of the form, which
// does not exist yet at that point.
TTypeTreeWorkspaceSetup intakeSetup()
{
    TTypeTreeWorkspaceSetup s;
    s.FormName = QStringLiteral("IntoArchiveForm");
    s.Caption = QStringLiteral("EXCEL资料导入管理窗口");
    s.ProgramGroupName = QStringLiteral("档案管理");
    s.ProgramName = QStringLiteral("EXCEL资料导入管理");
    s.Table = IntakeTable;
    s.KeyColumn = QStringLiteral("ARCHIVE_RECORD_ID");
    s.FieldTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
    s.LayoutTable = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");
    s.FindCaption = QStringLiteral("临时档案");
    s.FindAllDataSql = QStringLiteral("SELECT * FROM QX_TARCHIVE_MASTER_TABLE ");
    return s;
}

} // namespace

TIntoArchiveForm::TIntoArchiveForm(QWidget* owner) : TTypeTreeWorkspace(intakeSetup(), owner)
{
    setObjectName(QStringLiteral("IntoArchiveForm"));
    // The size is fixed with a lower bound: a client width of 1280 gives 1270, while 600 would
    // give 590 and is raised to 640.
    setFixedSize(qMax(MainClientWidth - 10, 640), qMax(MainClientHeight - 35, 480));

    button_add->setText(QStringLiteral("导入F5"));
    button_edit->setText(QStringLiteral("编辑F6"));
    button_delete->setText(QStringLiteral("删除F7"));
    button_check->setText(QStringLiteral("审核"));
    button_check->setVisible(true);
    Button_Other->setText(QStringLiteral("批处理"));
    Button_Other->setVisible(true);
    // In this window the inherited button_close moves a volume to another type, and the added
    // Button_Move closes the window. Captions, handlers and the F12 key all follow this swap, so
    // change them together.
    button_close->setText(QStringLiteral("移动"));
    button_save->setVisible(false);
    button_cancel->setVisible(false);
    button_print->setVisible(false);
    Button_Move = new TQXToolButton(QStringLiteral("Button_Move"), QStringLiteral("关闭F12"), this);
    ToolBar1->addAction(Button_Move);
    Button_Move->OnClick = [this](QObject*) { close(); };
    button_check->OnClick = [this](QObject* s) { button_checkClick(s); };
    Button_Other->OnClick = [this](QObject* s) { Button_OtherClick(s); };
    button_close->OnClick = [this](QObject*) { MoveRecord(); };
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    QXThread = new TQXThread(this);
    QXThread->setObjectName(QStringLiteral("QXThread"));
    QXThread->SetCaption(QStringLiteral("正在处理......"));

    Label1 = new QLabel(QStringLiteral("审核后的临时档案数据库中档案将移动到正式的档案数据库中"), GridPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    Label1->setFont(font);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    // The window's panel draws its bevel and shadow along the lower edge: the note stands above them.
    Label1->setContentsMargins(0, 2, 0, Panel1->ShadowWidth() + 3);
    // Appended last, which places the note below what the panel already holds. The layout has to
    // be a QVBoxLayout, because the cast gives null for another class.
    qobject_cast<QVBoxLayout*>(GridPanel->layout())->addWidget(Label1);

    // Read once per window. PrepareShow uses it to decide on the numbering rule and EditorSetup
    // passes it on, so a switch changed later takes effect in a new window.
    AutoNumberVolumes = IsAutoNumberOn(SwitchArchiveNumber);
    // The rights decide these buttons, not the data source: the list itself is never edited.
    for (QPointer<QObject>* link : {&DS->ButtonAdd, &DS->ButtonEdit, &DS->ButtonDelete, &DS->ButtonSave,
                                    &DS->ButtonCancel, &DS->ButtonCheck, &DS->ButtonPrint, &DS->ButtonOther})
        *link = nullptr;
    // With the links above cleared, this handler is what keeps the buttons in step when the query
    // enters or leaves edit state.
    DS->OnStateChange = [this](QObject*) { UpdateButtons(); };
    UpdateButtons();
}

void TIntoArchiveForm::UpdateButtons()
{
    // All buttons set here except the one that closes the window are off while a row is being
    // edited or inserted.
    const bool browsing = !Query->InEditOrInsert();
    const bool edit = browsing && FormRights.Add; // the "编辑" right
    button_add->setEnabled(edit && bool(IntakeImportOpener()));
    button_edit->setEnabled(edit);
    button_delete->setEnabled(edit);
    button_close->setEnabled(edit);
    for (TQXToolButton* b : {button_save, button_cancel, button_print})
        b->setEnabled(false);
    // Verification has a right of its own, independent of the edit right. A user may therefore
    // verify without being able to import, edit or delete.
    button_check->setEnabled(browsing && FormRights.Verify);
    // The batch button follows the verify right although it also offers deletion, which is why
    // DeleteAll tests the edit right itself.
    Button_Other->setEnabled(button_check->isEnabled());
}

// The window is the picker's parent, so Qt deletes it with the window. ShowAllFlag is set only at
// creation, and a later change of rights does not reach an existing picker.
TSelectArchivesTypeForm* TIntoArchiveForm::MovePicker()
{
    if (!m_movePicker) {
        m_movePicker = new TSelectArchivesTypeForm(this);
        m_movePicker->setObjectName(QStringLiteral("MoveTypePicker"));
        m_movePicker->ShowAllFlag = FormRights.Edit;
    }
    return m_movePicker;
}

TSelectArchivesTypeEditForm* TIntoArchiveForm::EditPicker()
{
    if (!m_editPicker) {
        m_editPicker = new TSelectArchivesTypeEditForm(this);
        m_editPicker->setObjectName(QStringLiteral("EditTypePicker"));
    }
    return m_editPicker;
}

// ChecksTypeId remembers which top-level type the checks belong to, so repeated calls from moves
// and the editor cost nothing until the user goes to another one. Only columns present in the list
// are accepted, through the IsListColumn callback. The query is given the same checks that the
// moves and the editor use.
void TIntoArchiveForm::BuildDuplicateChecks()
{
    if (RootTypeId == ChecksTypeId)
        return;
    ChecksTypeId = RootTypeId;
    BuildVolumeDuplicateChecks(CheckData, RootTypeId, ArchiveIdCaption, NumberingMode,
                               [this](const QString& column) { return IsListColumn(column); }, QXDatabaseName);
    Query->SetCheckData(CheckData);
}

void TIntoArchiveForm::PrepareShow()
{
    // Emptied first, so that another call replaces the rules instead of adding them a second time.
    InsertData.SetLength(0);
    auto rule = [this](const QString& field, const QString& kind, const QString& value, int digits = 0,
                       const QString& prefix = {}) {
        TInsertData r;
        r.FieldName = field;
        r.Kind = kind;
        r.Value = value;
        r.Digits = digits;
        r.Prefix = prefix;
        InsertData.Append(r);
    };
    // The workstation number is part of the prefix, so record keys made on different workstations
    // start differently. For workstation "07" the prefix is "A07".
    rule(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("T"), QString(), 12,
         QStringLiteral("A") + WorkstationNumber);
    rule(QStringLiteral("CREATE_NAME"), QStringLiteral("A"), CurrentUserName);
    rule(QStringLiteral("CREATE_DATE"), QStringLiteral("A"), ServerDateText);
    // Without automatic numbering no rule is added for ARCHIVE_ID.
    if (AutoNumberVolumes) {
        rule(QStringLiteral("ARCHIVE_ID"), QStringLiteral("Y"), QString(), 10);
        // A number handed out here must not be one the archive already holds.
        InsertData[InsertData.Length() - 1].CountAlsoIn = QStringLiteral("QX_ARCHIVE_MASTER_TABLE");
    }
    Query->SetInsertData(InsertData);
    // The user name and server date are taken now and stay in the rules until PrepareShow runs
    // again.
    EditData.SetLength(0);
    EditData.Append({QStringLiteral("EDIT_NAME"), QString(), CurrentUserName});
    EditData.Append({QStringLiteral("EDIT_DATE"), QString(), ServerDateText});
    Query->SetEditData(EditData);
    UpdateButtons();
}

// ---- Field rows and columns --------------------------------------------------------------------

QList<TFieldRow> TIntoArchiveForm::DefaultFieldRows() const
{
    return DefaultVolumeFieldRows();
}

// One of the three is enough: administrator, the Add right or the Edit right.
bool TIntoArchiveForm::MayWriteFieldRows() const { return IsSystemAdmin || FormRights.Add || FormRights.Edit; }

QString TIntoArchiveForm::BuildBaseSelect() const
{
    QStringList order{TypeNameColumn, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_TYPE_ID")};
    // Names the same three columns as the list above, position by position. The first differs
    // because the select uses the expression for the type name while the result column is called
    // ARCHIVE_TYPE_NAME. Change both lists together.
    QStringList placed{QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("ARCHIVE_RECORD_ID"),
                       QStringLiteral("ARCHIVE_TYPE_ID")};
    return SelectWithFieldRows(order, placed, IntakeColumns(), IntakeTable);
}

// Called for each field row while the columns are built. The two captions it passes along later
// appear in the duplicate checks and in the editor, so these speak of the fields by the user's own
// names.
void TIntoArchiveForm::recordCaption(const QString& field, const QString& caption)
{
    RecordVolumeCaption(field, caption, ArchiveIdCaption, ArchiveNameCaption);
}

void TIntoArchiveForm::BuildColumnDefinitions()
{
    SetColumn(0, QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), 20, QStringLiteral("C"), QString(),
              true);
    FieldsData[0].Footer = QStringLiteral("合计");
    SetPrintField(PrintFields, 0, QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), true, true);

    // Falls back to the default rows when none are loaded, so the list still has its columns.
    const QList<TFieldRow> rows = FieldRows.isEmpty() ? DefaultFieldRows() : FieldRows;
    // Returns the index after the last field column. The audit columns start there, and the two
    // keys follow at fixed distances: with n = 12 they stand at 17 and 18, leaving 12 to 16 for
    // the audit columns. Changing the number of audit columns means changing both offsets.
    const int n = SetFieldRowColumns(rows, true, false,
                                     [this](const QString& field, const QString& caption) { recordCaption(field, caption); });
    SetAuditColumns(n, false, true, false);
    SetColumn(n + 5, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), 0, QStringLiteral("C"), QString(),
              false, true);
    SetColumn(n + 6, QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), 0, QStringLiteral("C"),
              QString(), false, true);
}

void TIntoArchiveForm::FormKeyDown(QKeyEvent* event)
{
    // Handled here and not passed to the base class, because closing belongs to Button_Move in
    // this window while button_close moves a volume.
    if (event->key() == Qt::Key_F12) {
        PressButton(Button_Move, this);
        return;
    }
    // Saving, cancelling and printing are not offered here.
    if (event->key() == Qt::Key_F8 || event->key() == Qt::Key_F9 || event->key() == Qt::Key_F11)
        return;
    TTypeTreeWorkspace::FormKeyDown(event);
}

QWidget* CreateIntoArchiveForm(QWidget* owner) { return new TIntoArchiveForm(owner); }
