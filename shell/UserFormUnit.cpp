/*
 * Runs the window that manages users on three pages: the users, their rights per program, and the
 * users admitted to each archive type. The first page edits Query and the third QyRight, and a
 * page change points ActiveQuery at the right one, because all pages share one set of tool
 * buttons. The rights page has no save step: a user, a program group and a program are picked, the
 * boxes are loaded, and each toggle is written at once. Flags keep boxes and tree quiet while
 * code, not the user, changes them.
 */
#include "UserFormUnit.h"
#include "ArchiveDeletionUnit.h"
#include "DBGridEh.h"
#include "FindSimpleDialogUnit.h"
#include "GridLayoutStoreUnit.h"
#include "PasswordHashUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXPageControlUnit.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "RegistryUnit.h"
#include "SearchRunnerUnit.h"
#include "SelectFormUnit.h"
#include "UserStoreUnit.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

// These two words are the stored values of the rights and flags, for reading as well as for
// writing. Changing them would cut the window off from the rows already in the database.
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");
// The same id stands as a literal in the tree's level statement in QXTreeViewExpanding, so the two
// have to change together.
const QString RootTypeId = QStringLiteral("G001");

// Each box: the right it writes (index of the rights routines) and the program
// column that enables it.
struct TBoxRight {
    const char* caption;
    int index;
    const char* programColumn;
};
// Row i belongs to box CB(i+1), and BoxClick relies on that order. The index is not the position:
// row 1 is CB2 and writes right 3, row 5 is CB6 and writes right 1.
const TBoxRight BoxRights[6] = {
    {" 编辑", 0, "ADD_RIGHT"},   {" 浏览", 3, "BROWSE_RIGHT"}, {" 打印", 4, "PRINT_RIGHT"},
    {" 审核", 5, "VERIFY_RIGHT"}, {" 资料", 6, "CURRENCY_RIGHT"}, {" 管理", 1, "EDIT_RIGHT"},
};

// Describes one column for the query, the grid and the find dialog together. Without a findType
// the column's FindType stays empty.
TFieldsData column(const char* name, const char* caption, const char* kind, bool required, bool shown,
                   const char* findType = "")
{
    TFieldsData f;
    f.FieldName = QString::fromLatin1(name);
    f.Caption = QString::fromUtf8(caption);
    f.Kind = QString::fromLatin1(kind);
    f.Required = required;
    f.Visible = shown;
    f.Width = shown ? 0 : -2;
    f.FindCaption = f.Caption;
    f.FindType = QString::fromLatin1(findType);
    return f;
}

// A whole date: its ten digits and dashes plus the cell's text margins.
int dateColumnChars(const QWidget* grid)
{
    // Counts up from ten characters until the grid would show the column at least as wide as a
    // full date with its margins. If 10 characters showed as 70 pixels and the date needed 78, the
    // count would rise to the first one that shows 78 or more. The loop ends because a larger
    // count gives a wider column.
    const TGridWidths widths(grid->font());
    const int pixels = grid->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + TGridWidths::Padding;
    int chars = 10;
    while (widths.ShownFromChars(chars) < pixels)
        ++chars;
    return chars;
}

void widenDateColumns(TFieldsDataArray& fields, const QWidget* grid)
{
    // Hidden columns are passed over and keep the width that column() gave them.
    for (TFieldsData& f : fields)
        if (f.Kind == QLatin1String("D") && f.Visible)
            f.Width = dateColumnChars(grid);
}

// Describes one duplicate check over all the given fields taken together. The list must not be
// empty, as its first entry becomes the key field, nor longer than the Fields array, which is
// filled by index. The focus control is the input tied to the message.
TCheckData uniqueCheck(const QStringList& fields, const QString& message, const QString& head, QWidget* focus)
{
    TCheckData c;
    for (int i = 0; i < fields.size(); ++i) {
        c.Fields[size_t(i)].FieldName = fields[i];
        c.Fields[size_t(i)].ColumnName = fields[i];
        c.Fields[size_t(i)].Kind = QStringLiteral("C");
    }
    c.Message = message;
    c.KeyField = fields.first();
    c.SelectHead = head;
    c.IsDuplicateCheck = true;
    c.FocusControl = focus;
    return c;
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

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

TQXDBEdit* dbEdit(const char* name, const char* field, TQXDataSource* ds, QWidget* parent)
{
    auto* e = new TQXDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetDataSource(ds);
    e->SetDataField(QString::fromLatin1(field));
    return e;
}

} // namespace

QString InitialUserPassword()
{
    // A setting, so that no password is built into the program.
    auto key = OpenRegistryKey();
    const QString stored = key ? key->value(RegInitialPassword).toString() : QString();
    return stored.isEmpty() ? QStringLiteral("579") : stored;
}

TUserForm::TUserForm(QWidget* owner) : TQXDForm(owner)
{
    setObjectName(QStringLiteral("UserForm"));
    setWindowTitle(QStringLiteral("使用软件用户管理窗口"));
    resize(800, 580);

    Query->SetTableName(QStringLiteral("SYS_USER_TABLE"));
    Query->SetSql(QStringLiteral("SELECT  *  FROM  SYS_USER_TABLE"));
    // Adding or editing a user starts in the user number.
    Query->ActiveControl = QStringLiteral("QXDBEdit1");

    SYS_COMPOSE_TABLEQuery = new TQXQuery(this);
    SYS_COMPOSE_TABLEQuery->setObjectName(QStringLiteral("SYS_COMPOSE_TABLEQuery"));
    SYS_COMPOSE_TABLEQuery->setProperty("Tag", 1); // never an unsaved edit
    SYS_COMPOSE_TABLEQuery->SetDatabaseName(QXDatabaseName);
    SYS_COMPOSE_TABLEQuery->SetSql(QStringLiteral("SELECT  *  FROM  SYS_COMPOSE_TABLE ORDER BY COMPOSE_ID"));
    SYS_PROGRAM_TABLEQuery = new TQXQuery(this);
    SYS_PROGRAM_TABLEQuery->setObjectName(QStringLiteral("SYS_PROGRAM_TABLEQuery"));
    SYS_PROGRAM_TABLEQuery->setProperty("Tag", 1);
    SYS_PROGRAM_TABLEQuery->SetDatabaseName(QXDatabaseName);

    QyRight = new TQXQuery(this);
    QyRight->setObjectName(QStringLiteral("QyRight"));
    QyRight->SetDatabaseName(QXDatabaseName);
    QyRight->SqlType = SessionSqlType;
    QyRight->SetTableName(QStringLiteral("SYS_USER_REGION_RIGHT_TABLE"));
    QyRight->ActiveControl = QStringLiteral("QXComboEdit2");
    DSRight = new TQXDataSource(this);
    DSRight->setObjectName(QStringLiteral("DSRight"));
    DSRight->AutoEdit = false;
    DSRight->ActiveColor = true;
    DSRight->SetDataSet(QyRight);
    QyRight->SetQXDS(DSRight);
    // These are the form's only tool buttons and serve the users page too, which is why
    // PageControl1Change sets their states again at every page switch.
    DSRight->ButtonAdd = button_add;
    DSRight->ButtonEdit = button_edit;
    DSRight->ButtonDelete = button_delete;
    DSRight->ButtonSave = button_save;
    DSRight->ButtonCancel = button_cancel;
    DSRight->ButtonPrint = button_print;

    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    PageControl1 = new TQXPageControl(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    panelLayout->addWidget(PageControl1);
    SheetUser = new QWidget;
    SheetUser->setObjectName(QStringLiteral("SheetUser"));
    SheetUserRight = new QWidget;
    SheetUserRight->setObjectName(QStringLiteral("SheetUserRight"));
    SheetCompanyRight = new QWidget;
    SheetCompanyRight->setObjectName(QStringLiteral("SheetCompanyRight"));
    PageControl1->addTab(SheetUser, QStringLiteral("用户列表"));
    PageControl1->addTab(SheetUserRight, QStringLiteral("用户权限"));
    PageControl1->addTab(SheetCompanyRight, QStringLiteral("档案类别权限"));

    // The pages come after DS and DSRight, which their inputs are bound to, and before the column
    // definitions, which need the grids for their fonts and the inputs as focus targets.
    buildUserPage();
    buildRightPage();
    buildTypePage();
    defineUserColumns();
    defineRightColumns();

    button_find->OnClick = [this](QObject* s) { button_findClick(s); };
    button_print->OnClick = [this](QObject* s) { button_printClick(s); };

    // While a user record is being added or edited moUpDn is taken out of the options; it comes
    // back when the query returns to browsing.
    DS->OnStateChange = [this](QObject*) {
        QXChild->Options = Query->InEditOrInsert() ? int(moEnter) : int(moEnter | moUpDn);
    };
    // Choosing another node closes and reloads QyRight, which would lose a row being edited, so
    // the tree is locked until that row is saved or cancelled.
    DSRight->OnStateChange = [this](QObject*) { QXTreeView->setEnabled(!QyRight->InEditOrInsert()); };
    // The archive type is a required column that is not shown, so the user could not fill it in. A
    // new row takes it from the node chosen in the tree.
    QyRight->AfterInsert = [this](TQXQuery* q) { q->SetText(QStringLiteral("ARCHIVE_TYPE_ID"), CurrentTypeId); };

    FindDialog = new TFindSimpleFormDialog(this);
    FindDialog->SetFieldsData(FieldsData);
    FindDialog->AllDataSQL = QStringLiteral("SELECT * FROM SYS_USER_TABLE   ") + QStringLiteral(" ORDER BY USE_ID");
    FindDialog->SqlType = SessionSqlType;
    FindHead = QStringLiteral("SELECT * FROM SYS_USER_TABLE WHERE ");
    FindTail = QStringLiteral(" ORDER BY USE_ID");

    Query->OpenQuery();
    // The user list on the rights page copies Query row by row and is used by position, so every
    // change of the model fills it again. The query was opened before these connections, hence the
    // direct call after them.
    connect(Query, &QAbstractItemModel::modelReset, this, [this] { fillUserList(); });
    connect(Query, &QAbstractItemModel::rowsInserted, this, [this] { fillUserList(); });
    connect(Query, &QAbstractItemModel::rowsRemoved, this, [this] { fillUserList(); });
    connect(Query, &QAbstractItemModel::dataChanged, this, [this] { fillUserList(); });
    fillUserList();
    SYS_COMPOSE_TABLEQuery->Open();
    // The combo box keeps the order of the query, because QXDBComboBoxComposeClick turns its index
    // straight into a record number. No group is chosen at the start.
    QXDBComboBoxCompose->blockSignals(true);
    for (int r = 0; r < SYS_COMPOSE_TABLEQuery->RecordCount(); ++r)
        QXDBComboBoxCompose->addItem(
            VariantToText(SYS_COMPOSE_TABLEQuery->RowValue(r, SYS_COMPOSE_TABLEQuery->FieldIndex(QStringLiteral("COMPOSE_NAME")))));
    QXDBComboBoxCompose->setCurrentIndex(-1);
    QXDBComboBoxCompose->blockSignals(false);

    PageControl1->SetDataSource(1, DS);
    PageControl1->SetDataSource(2, DSRight);
    PageControl1->HookPageChanging();
    PageControl1->setCurrentIndex(UserPage);
    // Connected only after the first page is set, so the construction itself does not run the page
    // change.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    QXTreeView->DataBaseName = QXDatabaseName;
    QXTreeView->RootId = RootTypeId;
    QXTreeView->RootName = QStringLiteral("档案类别");
    QXTreeView->OnExpanding = [this](QTreeWidgetItem* n) { QXTreeViewExpanding(n); };
    QXTreeView->OnChange = [this](QTreeWidgetItem* n) { QXTreeViewChange(n); };
    QXTreeView->HookEvents();
    QXTreeViewExpanding(nullptr);
    // The rights page starts with empty boxes in a disabled panel, until a user and a program have
    // been picked.
    checked_cancel();
}

void TUserForm::buildUserPage()
{
    auto* layout = new QVBoxLayout(SheetUser);
    auto* fields = new QGridLayout;
    QXDBEdit1 = dbEdit("QXDBEdit1", "USE_ID", DS, SheetUser);
    QXDBEdit1->SetMaxLength(6);
    QXDBEdit2 = dbEdit("QXDBEdit2", "USE_NAME", DS, SheetUser);
    QXDBEdit2->SetMaxLength(20);
    QXDBComboBox1 = new TQXDBComboBox(SheetUser);
    QXDBComboBox1->setObjectName(QStringLiteral("QXDBComboBox1"));
    QXDBComboBox1->addItems({QStringLiteral("有效"), QStringLiteral("停用")});
    QXDBComboBox1->SetDataSource(DS);
    QXDBComboBox1->SetDataField(QStringLiteral("STOP_RIGHT"));
    QXDBEdit3 = dbEdit("QXDBEdit3", "NOTE", DS, SheetUser);
    QXDBEdit3->SetMaxLength(30);
    fields->addWidget(label(QStringLiteral("用户编号"), SheetUser), 0, 0);
    fields->addWidget(QXDBEdit1, 0, 1);
    fields->addWidget(label(QStringLiteral("用户姓名"), SheetUser), 0, 2);
    fields->addWidget(QXDBEdit2, 0, 3);
    fields->addWidget(label(QStringLiteral("用户状态"), SheetUser), 1, 0);
    fields->addWidget(QXDBComboBox1, 1, 1);
    fields->addWidget(label(QStringLiteral("备注"), SheetUser), 1, 2);
    fields->addWidget(QXDBEdit3, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 2);
    layout->addLayout(fields);
    DBGrid1 = new TQXNDBGrid(SheetUser);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->HundredRows = true;
    DBGrid1->OnApplyCellAttr = [this](QObject*, const TGridField& f, TGridCanvas& c, TGridDrawState s) {
        DBGrid1ApplyCellAttr(f, c, s);
    };
    layout->addWidget(DBGrid1, 1);
}

void TUserForm::buildRightPage()
{
    auto* layout = new QGridLayout(SheetUserRight);
    layout->addWidget(new QLabel(QStringLiteral("用户"), SheetUserRight), 0, 0);
    QXDBListBoxUser = new TQXListBox(SheetUserRight);
    QXDBListBoxUser->setObjectName(QStringLiteral("QXDBListBoxUser"));
    layout->addWidget(QXDBListBoxUser, 1, 0, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("程序组"), SheetUserRight), 0, 1);
    QXDBComboBoxCompose = new TQXComboBox(SheetUserRight);
    QXDBComboBoxCompose->setObjectName(QStringLiteral("QXDBComboBoxCompose"));
    layout->addWidget(QXDBComboBoxCompose, 1, 1);
    QXDBListBoxProgram = new TQXListBox(SheetUserRight);
    QXDBListBoxProgram->setObjectName(QStringLiteral("QXDBListBoxProgram"));
    layout->addWidget(QXDBListBoxProgram, 2, 1);

    Panel6 = new QGroupBox(QStringLiteral("操作权限"), SheetUserRight);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    auto* boxes = new QVBoxLayout(Panel6);
    const char* names[6] = {"CB1", "CB2", "CB3", "CB4", "CB5", "CB6"};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QCheckBox(QString::fromUtf8(BoxRights[i].caption), Panel6);
        b->setObjectName(QString::fromLatin1(names[i]));
        boxes->addWidget(b);
        m_boxes[size_t(i)] = b;
        // toggled also fires when code changes a box, not only on a mouse click. BoxClick
        // therefore checks m_loaded and m_updating before it writes anything.
        connect(b, &QCheckBox::toggled, this, [this, b] { BoxClick(b); });
    }
    CB1 = m_boxes[0];
    CB2 = m_boxes[1];
    CB3 = m_boxes[2];
    CB4 = m_boxes[3];
    CB5 = m_boxes[4];
    CB6 = m_boxes[5];
    auto* buttons = new QHBoxLayout;
    SpeedButton3 = new QPushButton(QStringLiteral("全选"), Panel6);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton4 = new QPushButton(QStringLiteral("反选"), Panel6);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    buttons->addWidget(SpeedButton3);
    buttons->addWidget(SpeedButton4);
    boxes->addLayout(buttons);
    boxes->addStretch(1);
    layout->addWidget(Panel6, 1, 2, 2, 1);

    auto* help = new QLabel(SheetUserRight);
    help->setWordWrap(true);
    help->setText(QStringLiteral("1. 有审核权限的可以修改档案的状态，有管理权限的可以打开全部档案类别的资料,状态是已审核的单据不能修改和删除。")
                  + QLatin1Char('\n')
                  + QStringLiteral("2 .有资料权限的操作人员可以提取和浏览电子文档和图片资料，有编辑和资料权限的可以保存和删除电子文档和图片资料。")
                  + QLatin1Char('\n')
                  + QStringLiteral("3. 授权方法： 先用鼠标点击一个用户(该用户名称上必须出现蓝道)，再在程序组下拉框中选择一个程序组，在程序列表中用鼠标点击")
                  + QLatin1Char('\n')
                  + QStringLiteral("一个程序名称(该程序名称上必须出现蓝道)，最后再用鼠标点击旁边的操作权限，"));
    layout->addWidget(help, 3, 0, 1, 3);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 2);
    layout->setRowStretch(2, 1);

    // itemClicked comes only from the user's click. When fillUserList puts the current row back,
    // this handler does not run.
    connect(QXDBListBoxUser, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { QXDBListBoxUserClick(QXDBListBoxUser->row(item)); });
    connect(QXDBListBoxProgram, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { QXDBListBoxProgramClick(QXDBListBoxProgram->row(item)); });
    // activated reports a choice made by the user, not a setCurrentIndex from code, so clearing
    // the choice in the constructor loads no programs.
    connect(QXDBComboBoxCompose, qOverload<int>(&QComboBox::activated), this, [this] { QXDBComboBoxComposeClick(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { SpeedButton4Click(); });
}

void TUserForm::buildTypePage()
{
    auto* layout = new QHBoxLayout(SheetCompanyRight);
    QXTreeView = new TQXTreeView(SheetCompanyRight);
    QXTreeView->setObjectName(QStringLiteral("QXTreeView"));
    QXTreeView->setHeaderHidden(true);
    QXTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QXTreeView->setMinimumWidth(200);
    layout->addWidget(QXTreeView);
    auto* right = new QVBoxLayout;
    auto* fields = new QGridLayout;
    QXEdit61 = new TQXEdit(SheetCompanyRight);
    QXEdit61->setObjectName(QStringLiteral("QXEdit61"));
    QXEdit61->SetReadOnly(true);
    QXEdit61->SetTag(2);
    QXComboEdit2 = new TQXDBComboEdit(SheetCompanyRight);
    QXComboEdit2->setObjectName(QStringLiteral("QXComboEdit2"));
    QXComboEdit2->SetDataSource(DSRight);
    QXComboEdit2->SetDataField(QStringLiteral("USE_NAME"));
    // The button always opens the pick list, even for a single match. The OnSelect handler below
    // takes a single match at once and sets stop when PickRegionUser has dealt with the input.
    QXComboEdit2->OnButtonClick = [this](QObject*) { PickRegionUser(true); };
    QXComboEdit2->OnSelect = [this](QObject*, bool& stop) { stop = PickRegionUser(false) == 1; };
    QXDBEdit8 = dbEdit("QXDBEdit8", "USE_ID", DSRight, SheetCompanyRight);
    QXDBEdit8->SetTag(2);
    QXDBEdit8->SetReadOnly(true);
    QXDBEdit9 = dbEdit("QXDBEdit9", "NOTE", DSRight, SheetCompanyRight);
    QXDBEdit9->SetMaxLength(40);
    fields->addWidget(label(QStringLiteral("档案类别"), SheetCompanyRight), 0, 0);
    fields->addWidget(QXEdit61, 0, 1, 1, 3);
    fields->addWidget(label(QStringLiteral("用户姓名"), SheetCompanyRight), 1, 0);
    fields->addWidget(QXComboEdit2, 1, 1);
    fields->addWidget(label(QStringLiteral("用户编号"), SheetCompanyRight), 1, 2);
    fields->addWidget(QXDBEdit8, 1, 3);
    fields->addWidget(label(QStringLiteral("备注"), SheetCompanyRight), 2, 0);
    fields->addWidget(QXDBEdit9, 2, 1, 1, 3);
    right->addLayout(fields);
    DBGrid2 = new TQXNDBGrid(SheetCompanyRight);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->HundredRows = true;
    right->addWidget(DBGrid2, 1);
    auto* note = new QLabel(QStringLiteral("如果员工没有某个档案类别权限,该档案类别就不显示,有管理权限的有全部档案类别权限。"),
                            SheetCompanyRight);
    note->setWordWrap(true);
    right->addWidget(note);
    layout->addLayout(right, 1);
}

void TUserForm::defineUserColumns()
{
    FieldsData = TFieldsDataArray{
        column("USE_ID", "用户编号", "C", true, true, "T"),
        column("USE_NAME", "用户姓名", "C", true, true, "T"),
        column("SYS_USER", "是否系统用户", "C", false, false),
        column("STOP_RIGHT", "用户状态", "C", true, true, "B"),
        column("NOTE", "备注", "C", false, true),
        column("CREATE_NAME", "建档人员", "C", false, true),
        column("CREATE_DATE", "建档日期", "D", false, true),
        column("EDIT_NAME", "修改人员", "C", false, true),
        column("EDIT_DATE", "修改日期", "D", false, true),
        column("USE_PASSWORD", "用户口令", "C", false, false),
    };
    // Reached by position: entry 3 is STOP_RIGHT, so a column inserted before it would shift the
    // list to another field. The two values repeat the items of QXDBComboBox1.
    FieldsData[3].SubTable = QStringLiteral("有效;停用");
    // The widths are settled before the array is handed to the query and the grid below.
    widenDateColumns(FieldsData, DBGrid1);
    CheckData = TCheckDataArray{
        uniqueCheck({QStringLiteral("USE_ID")}, QStringLiteral("用户编号重复"),
                    QStringLiteral("SELECT USE_ID FROM SYS_USER_TABLE WHERE "), QXDBEdit1),
        uniqueCheck({QStringLiteral("USE_NAME")}, QStringLiteral("用户名称重复"),
                    QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE "), QXDBEdit2),
    };
    CheckData[1].KeyField = QStringLiteral("USE_NAME");
    Query->SetFieldsData(FieldsData);
    Query->SetCheckData(CheckData);
    Query->SetDBNGride(DBGrid1);
    DBGrid1->SetFieldsData(FieldsData);
    DBGrid1->SetQuery(Query);
}

void TUserForm::defineRightColumns()
{
    RightFieldsData = TFieldsDataArray{
        column("USE_NAME", "用户姓名", "C", true, true),
        column("USE_ID", "用户编号", "C", true, true),
        column("NOTE", "备注", "C", false, true),
        column("CREATE_NAME", "建档人员", "C", false, true),
        column("CREATE_DATE", "建档日期", "D", false, true),
        column("EDIT_NAME", "修改人员", "C", false, true),
        column("EDIT_DATE", "修改日期", "D", false, true),
        column("ARCHIVE_TYPE_ID", "", "C", true, false),
    };
    // Entry 0 is USE_NAME, whose input is the combo edit with the pick list. This too goes by
    // position in the table above.
    RightFieldsData[0].Control = QXComboEdit2;
    widenDateColumns(RightFieldsData, DBGrid2);
    // User and type are checked as a pair. One user may appear under many types and one type may
    // hold many users, but the same user only once in the same type.
    RightCheckData = TCheckDataArray{
        uniqueCheck({QStringLiteral("USE_ID"), QStringLiteral("ARCHIVE_TYPE_ID")},
                    QStringLiteral("该档案类别已有该用户权限记录,记录重复"),
                    QStringLiteral("SELECT USE_ID FROM SYS_USER_REGION_RIGHT_TABLE WHERE "), QXComboEdit2),
    };
    QyRight->SetFieldsData(RightFieldsData);
    QyRight->SetCheckData(RightCheckData);
    QyRight->SetDBNGride(DBGrid2);
    DBGrid2->SetFieldsData(RightFieldsData);
    DBGrid2->SetQuery(QyRight);
}

void TUserForm::FormShow()
{
    TQXDForm::FormShow();
    FindDialog->Color = DefaultColor();
    FindDialog->ColorOnFocus = DefaultColorOnFocus();
    FindDialog->ColorNotOnFocus = DefaultEditColor();
    // No program rights are read: the window grants itself its record rights.
    FormRights.Add = FormRights.Edit = FormRights.Delete = FormRights.Browse = FormRights.Print = true;
    for (TQXToolButton* b : {button_add, button_edit, button_delete})
        b->setEnabled(true);
    DS->RightAdd = DS->RightEdit = DS->RightDelete = true;
    DS->RightPrint = true;

    // The user name and working date as they are when the window first shows.
    const QString user = CurrentUserName;
    const QString today = ServerDateText;
    // These values go into each new user record: who created it and when, and that it starts
    // active and is not a system user. The edit data below stamps the name and date of a change
    // instead. Both queries get their own sets, and only users have the two status fields.
    InsertData = TInsertDataArray{
        fixedValue(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), user),
        fixedValue(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), today),
        fixedValue(QStringLiteral("STOP_RIGHT"), QStringLiteral("用户状态"), QStringLiteral("有效")),
        fixedValue(QStringLiteral("SYS_USER"), QStringLiteral("是否系统用户"), No),
    };
    EditData = TEditDataArray{
        TEditData{QStringLiteral("EDIT_NAME"), {}, user},
        TEditData{QStringLiteral("EDIT_DATE"), {}, today},
    };
    Query->SetInsertData(InsertData);
    Query->SetEditData(EditData);
    RightInsertData = TInsertDataArray{
        fixedValue(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), user),
        fixedValue(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), today),
    };
    RightEditData = TEditDataArray{
        TEditData{QStringLiteral("EDIT_NAME"), {}, user},
        TEditData{QStringLiteral("EDIT_DATE"), {}, today},
    };
    QyRight->SetInsertData(RightInsertData);
    QyRight->SetEditData(RightEditData);

    SetupQuery(QyRight);
    QyRight->SetTableName(QStringLiteral("SYS_USER_REGION_RIGHT_TABLE"));
    SetupDataSource(DSRight);
    // The right to print is withdrawn before ApplyRights, so that the call works with it.
    // DSRight's print button is the shared one, so its state is set again at the end for the page
    // that is showing.
    DSRight->RightPrint = false;
    DSRight->ApplyRights();
    DSRight->ApplyStateColors();
    // The users list prints from the user page only.
    button_print->setEnabled(FormRights.Print && PageControl1->currentIndex() == UserPage);
}

void TUserForm::FormActivate() { HelpContextNumber = 27; }

void TUserForm::FormClose(TCloseAction& action)
{
    TQXDForm::FormClose(action);
    // Set after the base class has run, so that the form is freed on closing whatever action the
    // base chose.
    action = caFree;
    // The layouts of users deleted here go with them.
    TGridLayoutStore::DropRowsOfVanishedUsers();
}

// ---- Pages --------------------------------------------------------------------------------

void TUserForm::PageControl1Change()
{
    // ActiveQuery and ActiveDataSet decide which table the shared buttons work on, so a page with
    // records of its own has to set both. Save and cancel start disabled there, as nothing is
    // being edited on arrival.
    const int page = PageControl1->currentIndex();
    if (page == UserPage) {
        ActiveQuery = Query;
        ActiveDataSet = Query;
        for (TQXToolButton* b : {button_add, button_edit, button_delete})
            b->setEnabled(FormRights.Add);
        button_save->setEnabled(false);
        button_cancel->setEnabled(false);
        button_find->setEnabled(true);
        button_print->setEnabled(FormRights.Print);
    } else if (page == RightPage) {
        // This page has no record to edit, because its boxes write at once. ActiveQuery still
        // names the table of the page just left, and the disabled buttons keep the tool bar from
        // acting on it.
        for (TQXToolButton* b : {button_add, button_edit, button_delete, button_save, button_cancel, button_find,
                                 button_print})
            b->setEnabled(false);
    } else if (page == TypePage) {
        // The tree is built at the first visit only. buildTree does not load any rights itself, so
        // LoadRegionRights has to follow it.
        if (!m_treeBuilt)
            buildTree();
        LoadRegionRights();
        ActiveQuery = QyRight;
        ActiveDataSet = QyRight;
        for (TQXToolButton* b : {button_add, button_edit, button_delete})
            b->setEnabled(FormRights.Add);
        button_save->setEnabled(false);
        button_cancel->setEnabled(false);
        // The find dialog searches users only.
        button_find->setEnabled(false);
        button_print->setEnabled(false);
    }
}

// ---- Users page --------------------------------------------------------------------------------

void TUserForm::button_addClick(QObject* sender)
{
    // A right belongs to one archive type, and the root stands for none. Abort ends the command
    // here, before the base class opens a new row.
    if (PageControl1->currentIndex() == TypePage) {
        QTreeWidgetItem* node = QXTreeView->Selected();
        if (!node || node == QXTreeView->RootNode()) {
            ShowWarning(QStringLiteral("必须选择一个档案类别节点"));
            Abort();
        }
    }
    // The base class opens the new row first, as the password can be set only in a row that is
    // being inserted. If no insert came about, or the active table is the rights of a type, the
    // password step is skipped.
    TQXDForm::button_addClick(sender);
    // Every new user gets the initial password, stored with a salt of its own.
    if (ActiveQuery == Query && Query->Inserting())
        Query->SetValue(QStringLiteral("USE_PASSWORD"), HashPassword(InitialUserPassword()));
}

void TUserForm::button_editClick(QObject* sender)
{
    TQXDForm::button_editClick(sender);
    // The user number is what the rights rows refer to, so it is fixed once the user exists. The
    // input turns read-only and takes the form's colour to show it.
    if (ActiveQuery == Query && Query->Editing()) {
        QXDBEdit1->SetReadOnly(true);
        QXDBEdit1->SetColor(DefaultColor());
        // The number stays; the typing starts in the name.
        QXDBEdit2->setFocus();
    }
}

void TUserForm::button_saveClick(QObject* sender)
{
    // A system administrator cannot be set to "停用". After the warning both the combo box and the
    // field go back to "有效", and the save then goes on with the other changes.
    if (ActiveQuery == Query && Query->InEditOrInsert() && Query->Text(QStringLiteral("SYS_USER")) == Yes
        && QXDBComboBox1->currentText() == QStringLiteral("停用")) {
        ShowWarning(QStringLiteral("该用户是系统管理员,不能被停用"));
        QXDBComboBox1->setCurrentText(QStringLiteral("有效"));
        Query->SetText(QStringLiteral("STOP_RIGHT"), QStringLiteral("有效"));
    }
    // Noted before the save, because a saved row is no longer in the insert state. The message
    // appears only if the save succeeded and the row has really left editing, so a refused save
    // announces nothing.
    const bool newUser = ActiveQuery == Query && Query->Inserting() && PageControl1->currentIndex() == UserPage;
    TQXDForm::button_saveClick(sender);
    if (newUser && Query->LastSaveOk && !Query->InEditOrInsert())
        ShowWarning(QStringLiteral("新用户的口令是: ") + InitialUserPassword() + QLatin1Char(' '));
}

void TUserForm::button_deleteClick(QObject* sender)
{
    if (!ActiveQuery || !ActiveQuery->Active() || ActiveQuery->IsEmpty())
        return;
    // Users take their own path, since more than one table is involved. A row of the archive type
    // page is a single record and goes to the base class.
    if (ActiveQuery == Query && PageControl1->currentIndex() == UserPage) {
        deleteUser();
        return;
    }
    TQXDForm::button_deleteClick(sender);
}

// The user, its rights and its visible archive types go together, and only after the question.
void TUserForm::deleteUser()
{
    // An open edit is dropped first, so that the tests and the deletion below work on the stored
    // record and not on half-typed values.
    if (Query->InEditOrInsert())
        Query->CancelRecord();
    if (Query->Text(QStringLiteral("SYS_USER")) == Yes) {
        ShowWarning(QStringLiteral("该用户是系统管理员，不能被删除"));
        Abort();
    }
    // The id is copied before the deletion starts. The lambda refers to this local, which is
    // possible only as long as the lambda is called within DeleteListedRecord.
    const QString id = Query->Text(QStringLiteral("USE_ID"));
    DeleteListedRecord(*Query, [&id](const TQXQuery& q) {
        return TUserStore().DeleteUser(id, TArchiveDeletion::SeenRowOf(q, QStringLiteral("SYS_USER_TABLE")));
    });
}

void TUserForm::button_findClick(QObject*)
{
    if (!FindDialog->Execute())
        return;
    // The whole list has its own statement, because FindHead ends in WHERE and cannot stand
    // without a condition.
    if (FindDialog->IsAllData()) {
        RunSearchQuery(*Query, FindDialog->AllDataSQL);
        return;
    }
    // The condition comes as text and values apart, and the values travel as parameters. With the
    // text "USE_ID = ?" the statement becomes "SELECT * FROM SYS_USER_TABLE WHERE USE_ID = ? ORDER
    // BY USE_ID".
    TSqlFragment condition;
    FindDialog->GetCondition(condition);
    RunSearchQuery(*Query, FindHead + condition.Sql + FindTail, condition.Values);
}

void TUserForm::DBGrid1ApplyCellAttr(const TGridField& field, TGridCanvas& canvas, TGridDrawState state)
{
    // Marks the rows of system administrators by colour. The grid may ask for a row the query does
    // not hold, and such a row is left as it is, as is every row when the column is absent.
    const int sys = Query->FieldIndex(QStringLiteral("SYS_USER"));
    if (sys < 0 || field.Row < 0 || field.Row >= Query->RecordCount())
        return;
    if (VariantToText(Query->RowValue(field.Row, sys)) != Yes)
        return;
    // In a selected row only the text colour changes, so the selection's own background still
    // shows.
    if (state & gdSelected) {
        canvas.FontColor = BgrColor(0xE6FFE6);
    } else {
        canvas.BrushColor = BgrColor(0xD6FFC8);
        canvas.FontColor = Qt::black;
    }
}

// ---- Rights page -------------------------------------------------------------------------------

void TUserForm::fillUserList()
{
    const int name = Query->FieldIndex(QStringLiteral("USE_NAME"));
    // The current row is kept by position, not by user, because clear() loses it. It is put back
    // only if the new list is long enough: with row 5 current and three users left, nothing is
    // selected. Row r of the list has to stay record r of Query, as QXDBListBoxUserClick depends
    // on it.
    const int keep = QXDBListBoxUser->currentRow();
    QXDBListBoxUser->clear();
    if (name < 0)
        return;
    for (int r = 0; r < Query->RecordCount(); ++r)
        QXDBListBoxUser->addItem(VariantToText(Query->RowValue(r, name)));
    if (keep >= 0 && keep < QXDBListBoxUser->count())
        QXDBListBoxUser->setCurrentRow(keep);
}

void TUserForm::fillProgramList()
{
    QXDBListBoxProgram->clear();
    const int name = SYS_PROGRAM_TABLEQuery->FieldIndex(QStringLiteral("PROGRAM_NAME"));
    if (name < 0)
        return;
    for (int r = 0; r < SYS_PROGRAM_TABLEQuery->RecordCount(); ++r)
        QXDBListBoxProgram->addItem(VariantToText(SYS_PROGRAM_TABLEQuery->RowValue(r, name)));
    // No program is current until one is clicked, and CheckSelect takes -1 as no choice.
    QXDBListBoxProgram->setCurrentRow(-1);
}

void TUserForm::QXDBListBoxUserClick(int row)
{
    // List rows count from 0 and record numbers from 1, so row 0 is record 1. Query is not moved
    // while a record is being edited, as that would leave the record.
    if (row >= 0 && row < Query->RecordCount() && !Query->InEditOrInsert())
        Query->SetRecNo(row + 1);
    // Stays set from the first click on; CheckSelect finds out by the current row whether a user
    // is still selected.
    m_userChosen = true;
    CheckSelect();
}

void TUserForm::QXDBListBoxProgramClick(int row)
{
    if (row >= 0 && row < SYS_PROGRAM_TABLEQuery->RecordCount())
        SYS_PROGRAM_TABLEQuery->SetRecNo(row + 1);
    m_programChosen = true;
    CheckSelect();
}

void TUserForm::QXDBComboBoxComposeClick()
{
    const int group = QXDBComboBoxCompose->currentIndex();
    if (group < 0) {
        checked_cancel();
        return;
    }
    SYS_COMPOSE_TABLEQuery->SetRecNo(group + 1);
    // The program query is closed and given the statement for the chosen group. Its row order is
    // also the order of the program list, whose click handler again adds 1 to get the record
    // number.
    SYS_PROGRAM_TABLEQuery->Close();
    SYS_PROGRAM_TABLEQuery->SetSql(QStringLiteral("SELECT  *  FROM  SYS_PROGRAM_TABLE   WHERE COMPOSE_ID = ? ORDER BY PROGRAM_ID"),
                                   {SYS_COMPOSE_TABLEQuery->Value(QStringLiteral("COMPOSE_ID"))});
    SYS_PROGRAM_TABLEQuery->Open();
    // The refilled list has no current row. If a user and a program were clicked before, the
    // CheckSelect at the end therefore clears and disables the boxes until a program of the new
    // group is clicked.
    fillProgramList();
    if (!RightUserId.trimmed().isEmpty() && !RightGroupId.trimmed().isEmpty() && !RightProgramId.trimmed().isEmpty())
        checked_enabled();
    else
        checked_cancel();
    CheckSelect();
}

void TUserForm::CheckSelect()
{
    // Nothing happens until a user and a program have each been clicked once, in either order. The
    // click that completes the pair loads the boxes.
    if (!m_userChosen || !m_programChosen)
        return;
    if (QXDBListBoxUser->currentRow() < 0 || QXDBListBoxProgram->currentRow() < 0
        || QXDBComboBoxCompose->currentIndex() < 0) {
        checked_cancel();
        return;
    }
    const QString user = Query->Text(QStringLiteral("USE_ID"));
    const QString group = SYS_COMPOSE_TABLEQuery->Text(QStringLiteral("COMPOSE_ID"));
    const QString program = SYS_PROGRAM_TABLEQuery->Text(QStringLiteral("PROGRAM_ID"));
    // Clicking the same program again changes nothing, so the six rights are not read anew.
    // checked_cancel empties the three ids, which makes this test fail and forces a reload.
    if (user == RightUserId && group == RightGroupId && program == RightProgramId)
        return;
    // The ids are stored before checked_enabled, which reads the rights by them. BoxClick later
    // takes group and program from here when it writes.
    RightUserId = user;
    RightGroupId = group;
    RightProgramId = program;
    checked_enabled();
}

void TUserForm::checked_cancel()
{
    // Unticking a box fires toggled. Without this flag BoxClick could take the clearing for the
    // user's wish and write "否" over granted rights.
    m_updating = true;
    // Disabling the panel disables all its boxes at once, so each box can be set back to enabled
    // without becoming clickable.
    Panel6->setEnabled(false);
    for (QCheckBox* b : m_boxes) {
        b->setEnabled(true);
        b->setChecked(false);
    }
    // Boxes that show nothing remember nothing: picking the same program again reloads them.
    RightUserId.clear();
    RightGroupId.clear();
    RightProgramId.clear();
    m_loaded = false;
    m_updating = false;
}

void TUserForm::checked_enabled()
{
    // Both guards are set before any box changes. m_updating covers the filling itself, and
    // m_loaded stays false if an id turns out to be missing, so that later clicks write nothing.
    m_updating = true;
    m_loaded = false;
    for (QCheckBox* b : m_boxes)
        b->setChecked(false);
    Panel6->setEnabled(true);
    const bool programOpen = SYS_PROGRAM_TABLEQuery->Active() && !SYS_PROGRAM_TABLEQuery->IsEmpty();
    // The program's own columns tell which rights exist for it. If its PRINT_RIGHT is not "是", CB3
    // is disabled and stays unticked, and the loop below does not read that right. With no program
    // open all six boxes are disabled.
    for (int i = 0; i < 6; ++i) {
        const QString column = QString::fromLatin1(BoxRights[i].programColumn);
        box(i)->setEnabled(programOpen && SYS_PROGRAM_TABLEQuery->Text(column) == Yes);
    }
    if (!RightUserId.trimmed().isEmpty() && !RightGroupId.trimmed().isEmpty() && !RightProgramId.trimmed().isEmpty()) {
        RightUserId = Query->Text(QStringLiteral("USE_ID"));
        // The ids are texts in the tables but numbers for ReadRight and WriteRight. A text that is
        // not a number becomes 0.
        const int group = RightGroupId.trimmed().toInt();
        const int program = RightProgramId.trimmed().toInt();
        for (int i = 0; i < 6; ++i)
            if (box(i)->isEnabled() && QXChild->ReadRight(RightUserId, group, BoxRights[i].index, program) == Yes)
                box(i)->setChecked(true);
        // Set only when all boxes show the stored rights, since from here on a toggle is written
        // to the database.
        m_loaded = true;
    } else if (RightUserId.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("用户编号为空"));
    } else if (RightGroupId.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("程序组编号为空"));
    } else {
        ShowWarning(QStringLiteral("程序编号为空"));
    }
    m_updating = false;
}

// Turns a box into the index the rights routines use, which is not its position: CB2 gives 3 and
// CB6 gives 1. A box outside the table gives -1.
int TUserForm::rightIndexOf(QCheckBox* b) const
{
    for (int i = 0; i < 6; ++i)
        if (m_boxes[size_t(i)] == b)
            return BoxRights[i].index;
    return -1;
}

void TUserForm::setBox(QCheckBox* b, bool ticked)
{
    if (b->isChecked() != ticked)
        b->setChecked(ticked); // runs the box's click rule
}

void TUserForm::BoxClick(QCheckBox* b)
{
    // Toggles made while the boxes are being cleared or filled, or with no user and program
    // loaded, must not be written.
    if (!m_loaded || m_updating)
        return;
    // Unticking CB2 is undone as long as CB1, CB3 or CB4 is ticked. setChecked calls this method
    // again for CB2, now ticked, and that inner call writes "是" for browsing; the outer call ends
    // without writing "否".
    if (b == CB2 && !CB2->isChecked() && (CB1->isChecked() || CB3->isChecked() || CB4->isChecked())) {
        // Browsing stays while a right that needs it is granted.
        CB2->setChecked(true);
        return;
    }
    // Each toggle is stored at once; there is no save or cancel for rights.
    QXChild->WriteRight(Query->Text(QStringLiteral("USE_ID")), RightGroupId.toInt(), b->isChecked() ? Yes : No,
                        rightIndexOf(b), RightProgramId.toInt());
    // Ticking CB3 writes right 4 and then ticks CB2, whose own toggle comes back here and writes
    // right 3. If CB2 is ticked already, setBox does nothing and no second write follows.
    // Unticking one of the three leaves CB2 alone.
    if ((b == CB1 || b == CB3 || b == CB4) && b->isChecked())
        setBox(CB2, true);
}

void TUserForm::SpeedButton3Click()
{
    // Every box that changes is written through BoxClick. With all six enabled and empty, CB1
    // ticks CB2 along with it, CB2's own turn then finds nothing to change, and six rights are
    // written in all. For a disabled box the target is unticked.
    for (QCheckBox* b : {CB1, CB3, CB4, CB2, CB5, CB6})
        setBox(b, b->isEnabled());
}

void TUserForm::SpeedButton4Click()
{
    // CB2 comes after the three boxes that need it, so its turn is judged by their new state. With
    // CB1 and CB2 ticked, CB1 goes off, CB3 and CB4 go on, and unticking CB2 is then refused. With
    // CB1 to CB4 all ticked, the first three go off and CB2 can follow.
    for (QCheckBox* b : {CB1, CB3, CB4, CB2, CB5, CB6})
        if (b->isEnabled())
            b->setChecked(!b->isChecked());
}

// ---- Archive type page ---------------------------------------------------------------------------

void TUserForm::QXTreeViewExpanding(QTreeWidgetItem*)
{
    // Gives the tree its statement for the types directly below the root. The node passed in is
    // not used, which is why the constructor can call this with a null pointer.
    QXTreeView->SetLevelSQL(0,
                            QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE "
                                           "WHERE PRIOR_ID = 'G001'"),
                            QStringLiteral(" ORDER BY ORDER_ID"), QString());
    // Counts no child ever: the top-level types are leaves.
    QXTreeView->SetLevelSQL(1,
                            QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = "
                                           "'PRIOR_ID' AND PRIOR_ID = "),
                            QString(), QStringLiteral("C"));
}

void TUserForm::buildTree()
{
    // Loading the tree changes the current node, and the flag keeps QXTreeViewChange from querying
    // the rights at each such change. The caller loads them once when the tree is complete.
    m_buildingTree = true;
    CurrentTypeId = RootTypeId;
    // The root alone is marked as having children; opening it sets the level statements.
    QXTreeView->SetLevelSQL(1, QString(), QString(), QStringLiteral("A"));
    QXTreeView->LoadRoot();
    if (QTreeWidgetItem* root = QXTreeView->RootNode()) {
        // Expanding the root comes before loading its children, because the expansion sets the
        // statements that the load uses.
        root->setExpanded(true);
        QXTreeView->LoadChildren(root);
        QXTreeView->setCurrentItem(root);
        CurrentTypeId = QXTreeView->GetNodeId(root);
    }
    m_buildingTree = false;
    m_treeBuilt = true;
}

void TUserForm::QXTreeViewChange(QTreeWidgetItem* node)
{
    if (node) {
        CurrentTypeId = QXTreeView->GetNodeId(node);
        // The id is recorded even while the tree is being built; only the query is held back.
        if (!m_buildingTree)
            LoadRegionRights();
    } else {
        // Without a node there is no type to show rights for, so the rows go and the type falls
        // back to the root.
        QyRight->Close();
        CurrentTypeId = RootTypeId;
    }
}

void TUserForm::LoadRegionRights()
{
    // Off the archive type page nothing is loaded; the page change calls this method again on
    // arrival.
    if (PageControl1->currentIndex() != TypePage)
        return;
    QTreeWidgetItem* node = QXTreeView->Selected();
    QXEdit61->SetText(node && node != QXTreeView->RootNode() ? QXTreeView->GetNodeName(node) : QString());
    const QString id = node ? QXTreeView->GetNodeId(node) : RootTypeId;
    // The first row tells which type is loaded, and if it is the wanted one the query stays as it
    // is. An empty result has no row to tell by, so it is queried again each time.
    if (QyRight->Active() && !QyRight->IsEmpty() && QyRight->Text(QStringLiteral("ARCHIVE_TYPE_ID")) == id)
        return;
    QyRight->Close();
    // The rights table holds only the user's number, so the name is joined from the users table.
    // The left join keeps a right whose user is no longer found there, with an empty name.
    QyRight->SetSql(QStringLiteral("SELECT U.USE_NAME, R.* FROM SYS_USER_REGION_RIGHT_TABLE R "
                                   "LEFT JOIN SYS_USER_TABLE U ON U.USE_ID = R.USE_ID "
                                   "WHERE R.ARCHIVE_TYPE_ID = ? ORDER BY R.USE_ID"),
                    {id});
    QyRight->OpenQuery();
}

int TUserForm::PickRegionUser(bool alwaysShow)
{
    // The result tells the combo edit whether the input was dealt with: 0 outside editing, and 1
    // otherwise, even if nobody was found or the list was closed without a choice.
    if (!QyRight->InEditOrInsert())
        return 0;
    TSelectForm pick(this);
    pick.DataBaseName = QXDatabaseName;
    // The typed text may stand anywhere in the name: "王" becomes "%王%". An empty input becomes
    // "%%", which matches every user that has a name.
    pick.OpenQuery(QStringLiteral("SELECT USE_ID, USE_NAME FROM SYS_USER_TABLE WHERE USE_NAME LIKE ? ORDER BY USE_ID"),
                   {QStringLiteral("%") + QXComboEdit2->text().trimmed() + QStringLiteral("%")});
    pick.SetFieldCaption(0, QStringLiteral("用户编号"));
    pick.SetFieldCaption(1, QStringLiteral("用户姓名"));
    if (pick.RecordCount() == 0) {
        ShowWarning(QStringLiteral("用户资料数据库不能找不到符合条件的用户记录"));
        return 1;
    }
    // A single match is taken without showing the list, unless the button asked for it. In all
    // other cases the dialog decides, and closing it without a choice leaves the record unchanged.
    bool take = pick.RecordCount() == 1 && !alwaysShow;
    if (!take)
        take = pick.exec() == TPickDialog::mrOk;
    if (take) {
        // The columns follow the SELECT above: 0 is the number, 1 the name.
        const QSqlRecord row = pick.CurrentRecord();
        const QString name = VariantToText(row.value(1));
        // Name and number are written together, so the record never pairs the name of one user
        // with the number of another. The number's own input is read-only and filled only from
        // here. The focus then moves on to the note.
        QyRight->SetText(QStringLiteral("USE_NAME"), name);
        QyRight->SetText(QStringLiteral("USE_ID"), VariantToText(row.value(0)));
        QXComboEdit2->SetText(name);
        QXDBEdit9->setFocus();
    }
    return 1;
}

QWidget* CreateUserForm(QWidget* owner) { return new TUserForm(owner); }
