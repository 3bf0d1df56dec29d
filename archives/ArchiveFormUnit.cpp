/*
 * Sets up the archive volume workspace on top of the general type tree workspace: its tables,
 * captions, tool bar roles, columns, insert and edit rules and row colours. The constructor builds
 * the widgets once, while PrepareShow renews what depends on the user and the date. The field rows
 * steer both the select and the column definitions; without them both fall back to one fixed set
 * of columns. The captions recorded along the way go on to the duplicate checks, the editor and
 * the lists.
 */
#include "ArchiveFormUnit.h"
#include "ArchiveFormEditorUnit.h"
#include "DBGridEh.h"
#include "QXDataSourceUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "SysRoutinesUnit.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString VolumeTable = QStringLiteral("QX_ARCHIVE_MASTER_TABLE");
const QString Unverified = QStringLiteral("未审核");

// The columns of a volume in the list's order before the field rows rearrange them.
const QStringList& volumeColumns()
{
    // Built once, at the first call: 3 + 4 + 12 + 6 + 7 = 32 names. STATUS and ARCHIVE_RECORD_ID
    // are left out because BuildBaseSelect places them itself.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_NAME")};
        for (int i = 1; i <= 4; ++i)
            c << QStringLiteral("DATE_FIELD%1").arg(i);
        for (int i = 1; i <= 12; ++i)
            c << QStringLiteral("TEXT_FIELD%1").arg(i);
        for (int i = 1; i <= 6; ++i)
            c << QStringLiteral("NUMBER_FIELD%1").arg(i);
        c << QStringLiteral("TEXT_NOTE") << QStringLiteral("VERIFY_NAME") << QStringLiteral("VERIFY_DATE")
          << QStringLiteral("EDIT_NAME") << QStringLiteral("EDIT_DATE") << QStringLiteral("CREATE_NAME")
          << QStringLiteral("CREATE_DATE");
        return c;
    }();
    return columns;
}

// The select expression for the type name; in the result the column is called ARCHIVE_TYPE_NAME.
const QString TypeNameColumn = TypeNameColumnOf(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));


TTypeTreeWorkspaceSetup archiveSetup()
{
    TTypeTreeWorkspaceSetup s;
    s.FormName = QStringLiteral("ArchiveForm");
    s.Caption = QStringLiteral("档案资料录入编辑窗口");
    s.ProgramGroupName = QStringLiteral("档案管理");
    s.ProgramName = QStringLiteral("档案资料录入编辑管理");
    s.Table = VolumeTable;
    s.KeyColumn = QStringLiteral("ARCHIVE_RECORD_ID");
    s.FieldTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
    s.LayoutTable = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");
    s.FindCaption = QStringLiteral("档案");
    s.FindAllDataSql = QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE ");
    // BuildColumnDefinitions writes up to index n + 9, so an array of 40 entries has room for n up
    // to 30.
    s.FieldsDataLength = 40;
    s.PrintFieldsLength = 40;
    s.MasterPrintFieldsLength = 86;
    return s;
}

} // namespace

TArchiveForm::TArchiveForm(QWidget* owner) : TTypeTreeWorkspace(archiveSetup(), owner)
{
    setObjectName(QStringLiteral("ArchiveForm"));
    // The window follows the client area less a margin but does not go below 640 by 480: a client
    // width of 600 would give 590 and is raised to 640.
    setFixedSize(qMax(MainClientWidth - 10, 640), qMax(MainClientHeight - 35, 480));

    // The tool bar's captions and roles in this window.
    button_save->setText(QStringLiteral("批处理F8"));
    button_cancel->setText(QStringLiteral("移动F9"));
    Button_Other->setText(QStringLiteral("设 置"));
    button_check->setText(QStringLiteral("审核"));
    button_check->setVisible(true);
    button_close->setText(QStringLiteral("移动"));
    button_close->setVisible(false);
    // Despite its name this button closes the window; FormKeyDown presses it for F12.
    Button_Move = new TQXToolButton(QStringLiteral("Button_Move"), QStringLiteral("关闭F12"), this);
    ToolBar1->addAction(Button_Move);
    Button_Move->OnClick = [this](QObject*) { close(); };

    // The strip of four buttons below the grid, kept centred.
    auto* strip = new QWidget(GridPanel);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 2, 0, 2);
    stripLayout->addStretch(1);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, strip);
        b->setObjectName(QString::fromLatin1(name));
        stripLayout->addWidget(b);
        return b;
    };
    SpeedButton1 = button("SpeedButton1", DetailRecordWord);
    SpeedButton2 = button("SpeedButton2", QStringLiteral("档案借阅记录"));
    SpeedButton3 = button("SpeedButton3", QStringLiteral("档案电子文档"));
    SpeedButton4 = button("SpeedButton4", QStringLiteral("档案图片资料"));
    stripLayout->addStretch(1);
    // Needs a vertical box layout on GridPanel from the base class; with another kind the cast
    // would give null.
    qobject_cast<QVBoxLayout*>(GridPanel->layout())->addWidget(strip);

    // Read once per window. PrepareShow adds the numbering rule by it, and the editor receives the
    // same value.
    AutoNumberVolumes = IsAutoNumberOn(SwitchArchiveNumber);
    DBGrid1->OnApplyCellAttr = [this](QObject*, const TGridField& field, TGridCanvas& canvas, TGridDrawState state) {
        colourRow(field, canvas, state);
    };
    ConnectVolumeEditor(this);
    // Has to follow the creation of the four buttons, because it connects them and sets their
    // state at once.
    setupOperations();
}

void TArchiveForm::PrepareShow()
{
    UpdateOperationButtons();
    // The rules are rebuilt from nothing, so showing the window again does not append them a
    // second time.
    InsertData.SetLength(0);
    // Digits and prefix have defaults because only the numbering rules use them; the kind A rules
    // carry a ready value instead.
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
    rule(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("T"), QString(), 12, WorkstationNumber);
    rule(QStringLiteral("CREATE_NAME"), QStringLiteral("A"), CurrentUserName);
    rule(QStringLiteral("CREATE_DATE"), QStringLiteral("A"), ServerDateText);
    // New volumes start unverified, the status that ConnectVolumeEditor asks for and that
    // colourRow tints.
    rule(QStringLiteral("STATUS"), QStringLiteral("A"), Unverified);
    if (AutoNumberVolumes)
        rule(QStringLiteral("ARCHIVE_ID"), QStringLiteral("Y"), QString(), 10);
    Query->SetInsertData(InsertData);
    EditData.SetLength(0);
    EditData.Append({QStringLiteral("EDIT_NAME"), QString(), CurrentUserName});
    EditData.Append({QStringLiteral("EDIT_DATE"), QString(), ServerDateText});
    Query->SetEditData(EditData);
    Button_Other->setVisible(IsSystemAdmin);
}

// ---- Field rows and columns --------------------------------------------------------------------

QList<TFieldRow> TArchiveForm::DefaultFieldRows() const
{
    return DefaultVolumeFieldRows();
}

bool TArchiveForm::MayWriteFieldRows() const { return IsSystemAdmin || FormRights.Add || FormRights.Edit; }

QString TArchiveForm::BuildBaseSelect() const
{
    // Two parallel lists: order holds what goes into the select, placed holds the plain names of
    // the same columns. They differ only for the type name, which is an expression in the first,
    // so an entry added to one belongs in the other at the same place.
    QStringList order{QStringLiteral("STATUS"), TypeNameColumn, QStringLiteral("ARCHIVE_RECORD_ID")};
    QStringList placed{QStringLiteral("STATUS"), QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("ARCHIVE_RECORD_ID")};
    if (FieldRows.isEmpty()) {
        order = QStringList{QStringLiteral("STATUS")};
        placed = order;
        // The same ten columns in the same order as in buildFixedColumns, so a change here has to
        // be made there too.
        for (const char* name : {"ARCHIVE_ID", "ARCHIVE_NAME", "DATE_FIELD1", "TEXT_FIELD1", "TEXT_FIELD2", "TEXT_NOTE",
                                 "CREATE_NAME", "CREATE_DATE", "EDIT_NAME", "EDIT_DATE"}) {
            order << QString::fromLatin1(name);
            placed << QString::fromLatin1(name);
        }
        order << TypeNameColumn << QStringLiteral("ARCHIVE_RECORD_ID");
        placed << QStringLiteral("ARCHIVE_TYPE_NAME") << QStringLiteral("ARCHIVE_RECORD_ID");
    }
    return SelectWithFieldRows(order, placed, volumeColumns(), VolumeTable);
}

void TArchiveForm::recordCaption(const QString& field, const QString& caption)
{
    // The two captions kept here later label the number and the name of a volume in the editor and
    // the lists.
    RecordVolumeCaption(field, caption, ArchiveIdCaption, ArchiveNameCaption);
}

void TArchiveForm::BuildColumnDefinitions()
{
    SetColumn(0, QStringLiteral("STATUS"), QStringLiteral("状态"), 6, QStringLiteral("C"), QStringLiteral("B"), true);
    FieldsData[0].Footer = QStringLiteral("合计");
    // A find by code "B" offers the choices kept in FindCaption.
    FieldsData[0].FindCaption = QStringLiteral("已审核;未审核");
    // Entry 0 of both print lists is the type name, so the volume's own fields start at entry 1.
    SetPrintField(PrintFields, 0, QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), true, true);
    SetPrintField(MasterPrintFields, 0, QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), true, false);

    if (FieldRows.isEmpty()) {
        buildFixedColumns();
        return;
    }
    // n marks where the fixed tail begins. With n = 12 the key goes to column 19, the type id to
    // 20 and the type name to 21; SetAuditColumns gets n for the part in front of them.
    const int n = SetFieldRowColumns(FieldRows, true, true,
                                     [this](const QString& field, const QString& caption) { recordCaption(field, caption); });
    SetAuditColumns(n, true, true, true);
    SetColumn(n + 7, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), 0, QStringLiteral("C"), QString(),
              false, true);
    SetColumn(n + 8, QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), 0, QStringLiteral("C"),
              QString(), false, true);
    SetColumn(n + 9, QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), 20, QStringLiteral("C"), QString(),
              true);
}

void TArchiveForm::buildFixedColumns()
{
    struct TFixed {
        const char* field;
        const char* caption;
        int width;
        const char* kind;
        const char* find;
    };
    const TFixed fixed[] = {{"ARCHIVE_ID", "档案编号", 20, "C", "T"},   {"ARCHIVE_NAME", "档案名称", 80, "C", "T"},
                            {"DATE_FIELD1", "档案日期", 0, "D", "D"},   {"TEXT_FIELD1", "保密等级", 20, "C", "DT"},
                            {"TEXT_FIELD2", "存放位置", 10, "C", "DT"}, {"TEXT_NOTE", "档案备注", 120, "C", "T"},
                            {"CREATE_NAME", "建档人员", 0, "C", "T"},   {"CREATE_DATE", "建档日期", 0, "D", "D"},
                            {"EDIT_NAME", "修改人员", 0, "C", "T"},     {"EDIT_DATE", "修改日期", 0, "D", "D"}};
    // Raised before use, so the ten fields take columns 3 to 12, and the key and the type name
    // follow at 13 and 14.
    int i = 2;
    for (const TFixed& f : fixed) {
        ++i;
        const QString field = QString::fromLatin1(f.field);
        // The captions hold Chinese text and must be read as UTF-8; the field names and codes are
        // plain ASCII, so Latin-1 is enough for them.
        const QString caption = QString::fromUtf8(f.caption);
        SetColumn(i, field, caption, f.width, QString::fromLatin1(f.kind), QString::fromLatin1(f.find), true);
        // Limits captions and printing to the first six fields. ARCHIVE_ID at i = 3 becomes print
        // entry 1 and TEXT_NOTE at i = 8 becomes entry 6; the four columns about creating and
        // editing are shown but not printed.
        if (i <= 8) {
            recordCaption(field, caption);
            SetPrintField(PrintFields, i - 2, field, caption, true, true);
            SetPrintField(MasterPrintFields, i - 2, field, caption, true, false);
        }
    }
    SetColumn(13, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), 0, QStringLiteral("C"), QString(),
              false, true);
    SetColumn(14, QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), 20, QStringLiteral("C"), QString(),
              true);
}

// ---- Duplicate checks --------------------------------------------------------------------------

void TArchiveForm::BuildDuplicateChecks()
{
    // The checks depend on the top-level type, so moving between nodes under the same root keeps
    // them. Button_OtherClick resets the stored type to force a rebuild.
    if (RootTypeId == ChecksTypeId)
        return;
    ChecksTypeId = RootTypeId;
    BuildVolumeDuplicateChecks(CheckData, RootTypeId, ArchiveIdCaption, NumberingMode,
                               [this](const QString& column) { return IsListColumn(column); }, QXDatabaseName);
    Query->SetCheckData(CheckData);
}

// ---- Rows, keys ---------------------------------------------------------------------------------

void TArchiveForm::colourRow(const TGridField& field, TGridCanvas& canvas, TGridDrawState state) const
{
    const int status = Query->FieldIndex(QStringLiteral("STATUS"));
    // A query without STATUS, or a grid row outside the loaded records, keeps the default colours.
    if (status < 0 || field.Row < 0 || field.Row >= Query->RecordCount())
        return;
    if (Query->RowValue(field.Row, status).toString() != Unverified)
        return;
    // A selected row keeps its background and changes only its text colour, so the selection stays
    // visible; other unverified rows get a tinted background with black text.
    if (state & gdSelected) {
        canvas.FontColor = BgrColor(0xFFACFF);
    } else {
        canvas.BrushColor = BgrColor(0xFFD2FF);
        canvas.FontColor = Qt::black;
    }
}

void TArchiveForm::FormKeyDown(QKeyEvent* event)
{
    // F12 closes through "关闭F12"; the hidden "移动" never answers a key.
    if (event->key() == Qt::Key_F12) {
        // Handled before the base class and ended with a return, so the base does not see F12 and
        // cannot press its own button for it.
        PressButton(Button_Move, this);
        return;
    }
    TTypeTreeWorkspace::FormKeyDown(event);
}

QWidget* CreateArchiveForm(QWidget* owner) { return new TArchiveForm(owner); }
