/*
 * Runs the window in which the tree of archive types is browsed and changed. Choosing a tree node
 * stores its id in SelectedTypeId, and LoadSelectedType reopens Query on that one row, which the
 * edits show through DS. Adding takes the chosen node as parent, so the tree stays locked while a
 * row is being typed. FormShow must have filled the insert rules before button_addClick can steer
 * them. Saving and deleting change the database first and let the tree follow only after success;
 * the template copies, delete checks and clean-up are functions of the archive type store.
 */
#include "ArchiveTypeFormUnit.h"
#include "ArchiveTypeStoreUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "SysRoutinesUnit.h"
#include "TransactionScopeUnit.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString RootName = QStringLiteral("档案类别");
const QString OrderTail = QStringLiteral(" ORDER BY ORDER_ID");
// The root's id is written out in this statement and has to stay equal to RootTypeId. The two
// heads below end at the equals sign and need a node's id put behind them.
const QString TopTypes = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001'");
const QString ChildHead =
    QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString CountHead = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString NoNodeText = QStringLiteral("必须选择一个节点");
const QString Explanation =
    QStringLiteral("一级档案分类可以定义档案的字段名称和数量，不同类别的档案可以有不同的字段。");

// Captions hold Chinese text and must be decoded as UTF-8, while names and kinds are plain ASCII.
// The find caption repeats the caption.
TFieldsData column(const char* name, const char* caption, const char* kind, bool required, const char* findType = "")
{
    TFieldsData f;
    f.FieldName = QString::fromLatin1(name);
    f.Caption = QString::fromUtf8(caption);
    f.FindCaption = f.Caption;
    f.Kind = QString::fromLatin1(kind);
    f.Required = required;
    f.Visible = true;
    f.FindType = QString::fromLatin1(findType);
    return f;
}

// A value is passed only for a ready text such as the user name. The two numbering rules leave it
// empty and get their condition in button_addClick.
TInsertData rule(const char* field, const char* caption, const char* kind, const QString& value = {})
{
    TInsertData r;
    r.FieldName = QString::fromLatin1(field);
    r.Caption = QString::fromUtf8(caption);
    r.Kind = QString::fromLatin1(kind);
    r.Value = value;
    return r;
}

// The save's check refusals are kept, not shown, while the scope holds the table.
struct TCollectedChecks {
    explicit TCollectedChecks(TQXQuery* query) : q(query), was(query->CollectCheckMessages)
    {
        // Old messages are dropped here, so a text found afterwards comes from the save that runs
        // under this object.
        q->CollectCheckMessages = true;
        q->CheckMessages.clear();
    }
    ~TCollectedChecks()
    {
        q->CollectCheckMessages = was;
        // The collected text goes with the object, so the caller has to copy it out before the end
        // of the block.
        q->CheckMessages.clear();
    }
    TQXQuery* q;
    bool was;
};

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A maxBytes of 0 sets no length limit, as for the four read-only edits.
TQXDBEdit* dbEdit(const char* name, const char* field, TQXDataSource* ds, QWidget* parent, int maxBytes,
                  bool readOnly = false)
{
    auto* e = new TQXDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetDataSource(ds);
    e->SetDataField(QString::fromLatin1(field));
    if (maxBytes > 0)
        e->SetMaxLength(maxBytes);
    if (readOnly) {
        e->SetReadOnly(true);
        e->SetTag(2);
    }
    return e;
}

} // namespace

// The order counts: buildFields creates the edits that defineColumns ties to columns and to the
// duplicate check, and the tree has its root id and handlers before LoadRoot, so that the first
// selection already reaches them.
TArchiveTypeForm::TArchiveTypeForm(QWidget* owner) : TQXDForm(owner)
{
    setObjectName(QStringLiteral("ArchiveTypeForm"));
    setWindowTitle(QStringLiteral("档案类别录入编辑窗口"));
    resize(800, 580);

    Query->SetTableName(QStringLiteral("QX_ARCHIVE_TYPE_TABLE"));
    // Adding or editing a type starts in its name.
    Query->ActiveControl = QStringLiteral("QXDBEdit1");

    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(4, 4, 4, 4);
    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* treeLayout = new QVBoxLayout(Panel2);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    QXTreeView = new TQXTreeView(Panel2);
    QXTreeView->setObjectName(QStringLiteral("QXTreeView"));
    QXTreeView->setMinimumWidth(260);
    treeLayout->addWidget(QXTreeView);
    layout->addWidget(Panel2, 2);
    auto* right = new QWidget(Panel1);
    buildFields(right);
    layout->addWidget(right, 3);

    // The find dialog has nothing to search here.
    button_find->setVisible(false);
    button_print->OnClick = [this](QObject* s) { button_printClick(s); };
    QyPrint = new TQXQuery(this);
    QyPrint->setObjectName(QStringLiteral("QyPrint"));
    QyPrint->SetDatabaseName(QXDatabaseName);
    clearPrintList();

    defineColumns();
    ProgramGroupName = QStringLiteral("档案管理");
    ProgramName = QStringLiteral("档案类别资料录入编辑");

    // A new row takes its parent and its place in the tree from the current selection, so the
    // selection must not move until the row is saved or cancelled.
    DS->OnStateChange = [this](QObject*) { Panel2->setEnabled(!Query->InEditOrInsert()); };
    // button_saveClick reads PRIOR_ID back to tell a new top-level type, which needs templates,
    // from a deeper one.
    Query->AfterInsert = [this](TQXQuery* q) { q->SetText(QStringLiteral("PRIOR_ID"), SelectedTypeId); };

    OrderClause = OrderTail;
    SelectedTypeId = RootTypeId;
    QXTreeView->DataBaseName = QXDatabaseName;
    QXTreeView->RootId = RootTypeId;
    QXTreeView->RootName = RootName;
    QXTreeView->OnExpanding = [this](QTreeWidgetItem* n) { QXTreeViewExpanding(n); };
    QXTreeView->OnChange = [this](QTreeWidgetItem* n) { QXTreeViewChange(n); };
    QXTreeView->HookEvents();
    connect(QXTreeView, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* node) { QXTreeView->SetNodeImage(node, 0); });
    // The root always offers its children; opening it sets the statements.
    QXTreeView->SetLevelSQL(1, QString(), QString(), QStringLiteral("A"));
    QXTreeView->LoadRoot();
    if (QTreeWidgetItem* root = QXTreeView->RootNode()) {
        QXTreeView->LoadChildren(root);
        QXTreeView->setCurrentItem(root);
    }
    // Stands outside the block above, so the query is opened on RootTypeId even if LoadRoot gave
    // no root node.
    LoadSelectedType();
}

void TArchiveTypeForm::buildFields(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    auto* top = new QLabel(Explanation, parent);
    top->setWordWrap(true);
    layout->addWidget(top);

    auto* fields = new QGridLayout;
    QXDBEdit1 = dbEdit("QXDBEdit1", "ARCHIVE_TYPE_NAME", DS, parent, 20);
    QXDBEdit2 = dbEdit("QXDBEdit2", "NOTE", DS, parent, 40);
    QXDBEdit3 = dbEdit("QXDBEdit3", "ORDER_ID", DS, parent, 9);
    // These four are not typed: the insert and edit rules set in FormShow supply the names and
    // dates.
    QXDBEdit4 = dbEdit("QXDBEdit4", "EDIT_NAME", DS, parent, 0, true);
    QXDBEdit5 = dbEdit("QXDBEdit5", "EDIT_DATE", DS, parent, 0, true);
    QXDBEdit6 = dbEdit("QXDBEdit6", "CREATE_NAME", DS, parent, 0, true);
    QXDBEdit7 = dbEdit("QXDBEdit7", "CREATE_DATE", DS, parent, 0, true);
    fields->addWidget(label(QStringLiteral("档案类别"), parent), 0, 0);
    fields->addWidget(QXDBEdit1, 0, 1, 1, 3);
    fields->addWidget(label(QStringLiteral("备注"), parent), 1, 0);
    fields->addWidget(QXDBEdit2, 1, 1, 1, 3);
    fields->addWidget(label(QStringLiteral("序号"), parent), 2, 0);
    fields->addWidget(QXDBEdit3, 2, 1);
    fields->addWidget(label(QStringLiteral("修改人员"), parent), 3, 0);
    fields->addWidget(QXDBEdit4, 3, 1);
    fields->addWidget(label(QStringLiteral("修改日期"), parent), 3, 2);
    fields->addWidget(QXDBEdit5, 3, 3);
    fields->addWidget(label(QStringLiteral("建档人员"), parent), 4, 0);
    fields->addWidget(QXDBEdit6, 4, 1);
    fields->addWidget(label(QStringLiteral("建档日期"), parent), 4, 2);
    fields->addWidget(QXDBEdit7, 4, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    layout->addLayout(fields);

    auto* note = new QGroupBox(QStringLiteral("档案分类说明"), parent);
    auto* noteLayout = new QVBoxLayout(note);
    // The examples are one sentence; the label breaks it to its width.
    for (const QString& text :
         {Explanation, QStringLiteral("比如产品档案可以有：产品图号、产品名称、设计日期，文件档案可以有：文号、题")
                           + QStringLiteral("名、发文单位、发文日期、保密等级、保存期限，对于人事档案可以有：员工编号、")
                           + QStringLiteral("员工姓名、性别、职务、任职日期等。")}) {
        auto* l = new QLabel(text, note);
        l->setWordWrap(true);
        noteLayout->addWidget(l);
    }
    layout->addWidget(note);
    layout->addStretch(1);
}

void TArchiveTypeForm::defineColumns()
{
    FieldsData = TFieldsDataArray{
        column("ORDER_ID", "序号", "C", true),
        column("ARCHIVE_TYPE_ID", "记录编号", "C", false),
        column("ARCHIVE_TYPE_NAME", "档案类别", "C", true, "T"),
        column("NOTE", "备注", "C", false),
        column("CREATE_NAME", "建档人员", "C", false),
        column("CREATE_DATE", "建档日期", "D", false),
        column("EDIT_NAME", "修改人员", "C", false),
        column("EDIT_DATE", "修改日期", "D", false),
    };
    // The indexes are positions in the list above, 0 for ORDER_ID and 2 for ARCHIVE_TYPE_NAME. A
    // column inserted before them shifts both.
    FieldsData[0].Control = QXDBEdit3;
    FieldsData[2].Control = QXDBEdit1;

    // With the parent as first field, an order number has to be unique among siblings only: 2 may
    // stand once under type 001 and once under 002, but not twice under 001.
    TCheckData order;
    order.Fields[0] = {QStringLiteral("PRIOR_ID"), QStringLiteral("PRIOR_ID"), {}, {}, QStringLiteral("C")};
    order.Fields[1] = {QStringLiteral("ORDER_ID"), QStringLiteral("ORDER_ID"), {}, {}, QStringLiteral("C")};
    order.Message = QStringLiteral("序号重复");
    order.KeyField = QStringLiteral("ORDER_ID");
    order.SelectHead = QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE ");
    order.IsDuplicateCheck = true;
    order.FocusControl = QXDBEdit3;
    CheckData = TCheckDataArray{order};

    Query->SetFieldsData(FieldsData);
    Query->SetCheckData(CheckData);
}

void TArchiveTypeForm::FormShow()
{
    TQXDForm::FormShow();

    // The user and working date as they are when the window shows.
    InsertData = TInsertDataArray{
        rule("ARCHIVE_TYPE_ID", "记录编号", "C"),
        rule("CREATE_NAME", "建档人员", "A", CurrentUserName),
        rule("CREATE_DATE", "建档日期", "A", ServerDateText),
        rule("ORDER_ID", "序号", "C"),
    };
    // Positions of the ARCHIVE_TYPE_ID and ORDER_ID rules in the array above, to be changed along
    // with its order. Before the first show both are -1, and button_addClick then skips them.
    m_idRule = 0;
    m_orderRule = 3;
    InsertData[m_idRule].Digits = 3;
    EditData = TEditDataArray{
        TEditData{QStringLiteral("EDIT_NAME"), {}, CurrentUserName},
        TEditData{QStringLiteral("EDIT_DATE"), {}, ServerDateText},
    };
    Query->SetInsertData(InsertData);
    Query->SetEditData(EditData);
    QXTreeView->setFocus();
}

void TArchiveTypeForm::FormActivate() { HelpContextNumber = 7; }

// ---- Tree -----------------------------------------------------------------------------------

void TArchiveTypeForm::QXTreeViewExpanding(QTreeWidgetItem* node)
{
    // The statements are set anew for the depth of the node being opened: number 0 reads its
    // children, number 1 counts the types below a child. The root's statement already names its
    // parent id; the others need the id of the opened node.
    const int depth = TQXTreeView::NodeLevel(node);
    if (depth == 0) {
        QXTreeView->SetLevelSQL(0, TopTypes, OrderTail, QString());
        QXTreeView->SetLevelSQL(1, CountHead, QString(), QStringLiteral("C"));
    } else if (depth < MaxTypeLevels) {
        QXTreeView->SetLevelSQL(0, ChildHead, OrderTail, QStringLiteral("C"));
        QXTreeView->SetLevelSQL(1, CountHead, QString(), QStringLiteral("C"));
    } else {
        QXTreeView->SetLevelSQL(0, ChildHead, OrderTail, QStringLiteral("C"));
        // No count is asked for from this depth on, because button_addClick refuses a type below
        // it.
        QXTreeView->SetLevelSQL(1, QString(), QString(), QString());
    }
}

void TArchiveTypeForm::QXTreeViewChange(QTreeWidgetItem* node)
{
    // Without a node the id falls back to the root, but SelectedNode stays null. That null is what
    // adding, editing, deleting and printing test for.
    if (!node) {
        SelectedNode = nullptr;
        SelectedTypeId = RootTypeId;
        Query->Close();
        return;
    }
    SelectedNode = node;
    SelectedTypeId = QXTreeView->GetNodeId(node);
    LoadSelectedType();
}

void TArchiveTypeForm::LoadSelectedType()
{
    // Reopening now would throw away what is being typed.
    if (Query->InEditOrInsert())
        return;
    // After an edit the row shown is still the chosen type and stays. After an insert the query
    // holds the new type while its parent is chosen, so it is reopened on the parent.
    if (Query->Active() && Query->Text(QStringLiteral("ARCHIVE_TYPE_ID")) == SelectedTypeId)
        return;
    Query->Close();
    Query->SetSql(QStringLiteral("SELECT  *  FROM  QX_ARCHIVE_TYPE_TABLE WHERE  ARCHIVE_TYPE_ID = ?") + OrderTail,
                  {SelectedTypeId});
    Query->OpenQuery();
}

// ---- Record buttons -------------------------------------------------------------------------

void TArchiveTypeForm::button_addClick(QObject* sender)
{
    if (!SelectedNode) {
        ShowWarning(NoNodeText);
        Abort();
    }
    // The root is level 0 and a new type lands one level below the chosen node, so refusing at
    // MaxTypeLevels makes that the deepest level.
    if (TQXTreeView::NodeLevel(SelectedNode) >= MaxTypeLevels) {
        ShowWarning(QStringLiteral("挡案类别只能有四级"));
        Abort();
    }
    // An id below the top level begins with its parent's id: a child of 001 starts with 001 and
    // adds its own three digits. The root's id is not carried into the ids of top-level types.
    const QString prefix = SelectedTypeId == RootTypeId ? QString() : SelectedTypeId;
    // Both rules are narrowed to the children of the chosen node, so ids and order numbers run
    // separately under each parent and must be set again for each add.
    for (int index : {m_idRule, m_orderRule}) {
        if (index < 0 || index >= InsertData.Length())
            continue;
        InsertData[index].Condition = QStringLiteral("PRIOR_ID = ?");
        InsertData[index].ConditionValues = {SelectedTypeId};
    }
    if (m_idRule >= 0 && m_idRule < InsertData.Length())
        InsertData[m_idRule].Prefix = prefix;
    TQXDForm::button_addClick(sender);
}

void TArchiveTypeForm::button_editClick(QObject* sender)
{
    if (!SelectedNode) {
        ShowWarning(NoNodeText);
        Abort();
    }
    // The root stands for the whole tree and is not edited; unlike the missing node, it ends
    // without a message.
    if (SelectedTypeId == RootTypeId)
        return;
    TQXDForm::button_editClick(sender);
}

// An edit or a deeper type is one plain save. A new top-level type goes through check, save,
// template copy and commit in that order, and a failure after the row was stored has to turn it
// back into an unsaved insert.
void TArchiveTypeForm::button_saveClick(QObject* sender)
{
    if (!Query->Active() || !Query->InEditOrInsert())
        return;
    TQXAppForm::button_saveClick(sender);
    // Read before the save, because a successful save ends the insert state.
    const bool inserting = Query->Inserting();
    const bool newTopLevel = inserting && Query->Text(QStringLiteral("PRIOR_ID")) == RootTypeId;
    if (!newTopLevel) {
        Query->SaveRecord();
    } else {
        // The checks refuse before anything is held: other workstations do not wait on a box.
        if (!Query->CheckRecord())
            Abort();
        // Kept so that putBackUnsavedInsert can refill the row if the template copy or the commit
        // fails.
        QVariantList typed;
        for (int i = 0; i < Query->FieldCount(); ++i)
            typed << Query->Value(i);
        QString refusal;
        {
            // The type row and its templates are stored together or not at all. A number
            // taken meanwhile is refused by the save's own check again, shown once the scope ended.
            TTransactionScope scope;
            const TCollectedChecks collected(Query);
            try {
                Query->SaveRecord();
                if (Query->LastSaveOk) {
                    CopyTypeTemplates(QXDatabaseName, Query->Text(QStringLiteral("ARCHIVE_TYPE_ID")));
                    scope.Commit();
                }
            } catch (const EAbort&) {
                // LastSaveOk tells the cases apart: true means the row was stored and a later step
                // aborted, so the database is rolled back and the row put back for typing; false
                // means there is no stored row to put back.
                if (Query->LastSaveOk) {
                    scope.Rollback();
                    putBackUnsavedInsert(typed);
                    throw;
                }
                // An abort without collected text leaves nothing to show, so it is passed on as it
                // came.
                if (Query->CheckMessages.isEmpty())
                    throw;
                // Copied here because collected clears the messages when the block ends, before
                // the scope itself goes.
                refusal = Query->CheckMessages;
            } catch (...) {
                if (Query->LastSaveOk) {
                    scope.Rollback();
                    putBackUnsavedInsert(typed);
                }
                throw;
            }
        }
        if (!refusal.isEmpty()) {
            ShowWarning(refusal);
            Abort();
        }
    }
    // Without a completed save the tree and the selection stay as they are.
    if (!Query->LastSaveOk || Query->InEditOrInsert())
        return;
    // Both are read before LoadSelectedType, which after an insert reopens the query on the parent
    // and so loses the new row's values.
    const QString id = Query->Text(QStringLiteral("ARCHIVE_TYPE_ID"));
    const QString name = Query->Text(QStringLiteral("ARCHIVE_TYPE_NAME"));
    LoadSelectedType();
    treeFollowsSave(inserting, id, name);
}

// The row the query took for saved is not in the database: it is added again as typed.
void TArchiveTypeForm::putBackUnsavedInsert(const QVariantList& values)
{
    // The flag was set before the rollback and would otherwise still report the lost row as saved.
    Query->LastSaveOk = false;
    // Without this the row that looks saved would remain beside the appended one.
    if (!Query->InEditOrInsert() && !Query->IsEmpty())
        Query->Delete();
    Query->Append();
    // Runs after Append, so the typed values replace whatever the new row was given at its start.
    for (int i = 0; i < values.size() && i < Query->FieldCount(); ++i)
        Query->SetValue(i, values[i]);
    Query->SetGridsEnabled();
}

void TArchiveTypeForm::treeFollowsSave(bool inserted, const QString& id, const QString& name)
{
    if (inserted) {
        // The tree was locked during the insert, so the chosen node is still the parent the new
        // row was given.
        QTreeWidgetItem* parent = SelectedNode;
        if (!parent)
            return;
        // A node that has not read its children yet shows the new one when it is opened.
        const bool unread = parent->childCount() == 1 && TQXTreeView::IsPlaceholder(parent->child(0));
        if (!unread)
            QXTreeView->AddNode(parent, name, id);
        return;
    }
    if (QTreeWidgetItem* node = QXTreeView->FindNodeById(id)) {
        QXTreeView->SetNodeTextById(id, name);
        QXTreeView->SetNodeName(node, name);
    }
}

void TArchiveTypeForm::button_deleteClick(QObject*)
{
    if (Query->InEditOrInsert())
        return;
    // An empty id stands for no chosen node and is refused as NoNode; SelectedTypeId alone would
    // name the root in that case.
    const QString id = SelectedNode ? SelectedTypeId : QString();
    const TTypeDeleteRefusal refusal = CheckTypeDelete(QXDatabaseName, id);
    if (refusal != TTypeDeleteRefusal::None) {
        ShowWarning(TypeDeleteRefusalText(refusal));
        Abort();
    }
    if (!Query->Active() || Query->IsEmpty())
        return;
    if (!AskYesNo(QStringLiteral("请确认是否删除")))
        Abort();
    // Held separately because selecting the parent further down changes SelectedNode.
    QTreeWidgetItem* node = SelectedNode;
    try {
        TTransactionScope scope;
        // Another workstation may have added below the type since the question;
        // holding the tables its writers hold keeps it from doing so until the commit.
        scope.LockTable(QStringLiteral("QX_ARCHIVE_TYPE_TABLE"));
        scope.LockTable(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
        scope.LockTable(QStringLiteral("QX_TARCHIVE_MASTER_TABLE"));
        // The same check as before the question, repeated now that the locks are held; only this
        // answer still holds at the commit.
        const TTypeDeleteRefusal late = CheckTypeDelete(QXDatabaseName, id);
        if (late != TTypeDeleteRefusal::None) {
            // Rolled back before the box opens, so the three tables are not held while the user
            // reads it.
            scope.Rollback();
            ShowWarning(TypeDeleteRefusalText(late));
            Abort();
        }
        Query->SkipDeleteConfirm = true;
        Query->DeleteRecord();
        // Follows the deletion of the type row, because the sweeps look for rows whose type no
        // longer exists, and precedes the commit, so that both take effect together.
        CleanUpDeletedType(QXDatabaseName, id);
        scope.Commit();
    } catch (...) {
        // The late refusal ends here too, since Abort leaves by exception.
        Query->SkipDeleteConfirm = false;
        // The row may have left the query while the database kept it.
        Query->Close();
        LoadSelectedType();
        throw;
    }
    QTreeWidgetItem* parent = node->parent();
    // The selection leaves the node before it is removed, so SelectedNode is not left pointing at
    // it. The change handler also loads the parent's row.
    QXTreeView->setCurrentItem(parent ? parent : QXTreeView->RootNode());
    QXTreeView->DeleteNode(node, true);
}

QWidget* CreateArchiveTypeForm(QWidget* owner) { return new TArchiveTypeForm(owner); }
