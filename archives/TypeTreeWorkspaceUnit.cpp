// The type-tree list workspace: tree, field rows, columns, conditions and the list's query.
#include "TypeTreeWorkspaceUnit.h"
#include "FindConditionUnit.h"
#include "FindFormDialogUnit.h"
#include "PrintHandOffUnit.h"
#include "QX3DLABELUnit.h"
#include "QXDataSourceUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "SchemaUnit.h"
#include "SelectArchivesTypeRootFormUnit.h"
#include "SelectItemFormUnit.h"
#include "SysRoutinesUnit.h"
#include "TransactionScopeUnit.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString TypeColumns = QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE ");
const QString TopLevelHead = TypeColumns + QStringLiteral("WHERE PRIOR_ID = 'G001'");
const QString UserTypesHead = TopLevelHead
    + QStringLiteral(" AND ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = ?)");
const QString ChildHead = TypeColumns + QStringLiteral("WHERE PRIOR_ID = ");
const QString CountHead = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString OrderTail = QStringLiteral(" ORDER BY ORDER_ID");
const QString FindLabelHead = QStringLiteral("查找条件：");
const QString NoRowsText = QStringLiteral("查找条件：不显示资料");
const QString ChooseNode = QStringLiteral("必须选择一个档案类别节点");

int roundedWidth(const QString& text) { return int(std::lround(MoneyTextToFloat(text))); }

} // namespace

QString ColumnKindOfFieldType(const QString& fieldType)
{
    if (fieldType == QLatin1String("Integer") || fieldType == QLatin1String("Float"))
        return QStringLiteral("N");
    if (fieldType == QLatin1String("Date"))
        return QStringLiteral("D");
    return QStringLiteral("C");
}

QString TypeNameColumnOf(const QString& table)
{
    return QStringLiteral("(SELECT T.ARCHIVE_TYPE_NAME FROM QX_ARCHIVE_TYPE_TABLE T WHERE T.ARCHIVE_TYPE_ID = ") + table
        + QStringLiteral(".ARCHIVE_TYPE_ID) AS ARCHIVE_TYPE_NAME");
}

int GenericCaptionIndex(const QString& fieldName)
{
    QString name = fieldName.toUpper();
    if (name.startsWith(QLatin1String("DETAIL_")))
        name = name.mid(7);
    static const QRegularExpression generic(QStringLiteral("^(DATE|NUMBER|TEXT)_FIELD(\\d+)$"));
    if (name == QLatin1String("TEXT_NOTE"))
        return 22;
    const QRegularExpressionMatch m = generic.match(name);
    if (!m.hasMatch())
        return -1;
    const int n = m.captured(2).toInt();
    if (m.captured(1) == QLatin1String("DATE"))
        return n >= 1 && n <= 4 ? n - 1 : -1;
    if (m.captured(1) == QLatin1String("NUMBER"))
        return n >= 1 && n <= 6 ? 3 + n : -1;
    return n >= 1 && n <= 12 ? 9 + n : -1;
}

int TextFieldNumber(const QString& fieldName)
{
    const int index = GenericCaptionIndex(fieldName);
    return index >= 10 && index <= 21 ? index - 9 : 0;
}

// ---- Construction ------------------------------------------------------------------------------

TTypeTreeWorkspace::TTypeTreeWorkspace(const TTypeTreeWorkspaceSetup& setup, QWidget* owner)
    : TQXDForm(owner), m_setup(setup)
{
    setWindowTitle(setup.Caption);
    ProgramGroupName = setup.ProgramGroupName;
    ProgramName = setup.ProgramName;
    FieldsData.SetLength(setup.FieldsDataLength);
    PrintFields.SetLength(setup.PrintFieldsLength);
    if (setup.MasterPrintFieldsLength > 0)
        MasterPrintFields.SetLength(setup.MasterPrintFieldsLength);

    Query->SetTableName(setup.Table);

    auto* body = new QHBoxLayout(Panel1);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    QXTreeView = new TQXTreeView(Panel1);
    QXTreeView->setObjectName(QStringLiteral("QXTreeView"));
    QXTreeView->setFixedWidth(220);
    QXTreeView->SetImages(TQXTreeView::DefaultImages());
    QXTreeView->ImageByLevel = true;
    QXTreeView->SetSelectColor(BgrColor(0x804000));
    QXTreeView->DataBaseName = QXDatabaseName;
    body->addWidget(QXTreeView);

    GridPanel = new QWidget(Panel1);
    auto* right = new QVBoxLayout(GridPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    QX3DLabel1 = new TQX3DLabel(GridPanel);
    QX3DLabel1->setObjectName(QStringLiteral("QX3DLabel1"));
    QX3DLabel1->SetAlignment(Qt::AlignCenter);
    QX3DLabel1->setMinimumHeight(22);
    right->addWidget(QX3DLabel1);

    m_gridStack = new QStackedWidget(GridPanel);
    DBGrid1 = new TQXNDBGrid(m_gridStack);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid2 = new TQXNDBGrid(m_gridStack);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    m_gridStack->addWidget(DBGrid1);
    m_gridStack->addWidget(DBGrid2);
    right->addWidget(m_gridStack, 1);
    body->addWidget(GridPanel, 1);

    // Creation: grids, placeholder, find dialog, tree.
    for (TQXNDBGrid* grid : {DBGrid1, DBGrid2}) {
        grid->HundredRows = true;
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QPalette p = grid->palette();
        p.setColor(QPalette::Base, BgrColor(0xFFACFF));
        p.setColor(QPalette::Button, Qt::yellow); // the footer row
        grid->setPalette(p);
        QPalette fixed = grid->horizontalHeader()->palette();
        fixed.setColor(QPalette::Button, BgrColor(0xFFC246));
        grid->horizontalHeader()->setPalette(fixed);
    }
    DBGrid1->SetFooterRowCount(1);
    DBGrid1->SumList.Active = true;
    DBGrid1->LayoutTableName = setup.LayoutTable;
    DBGrid1->DatabaseName = QXDatabaseName;
    DBGrid1->UserId = CurrentUserID;
    DBGrid1->FormName = setup.FormName;
    DBGrid1->KeepColumnOrder = true;
    DBGrid1->SetFieldsData(FieldsData);
    Query->SetDBNGride(DBGrid1);
    DBGrid1->SetQuery(Query);
    {
        QFont cells(QStringLiteral("隶书"));
        cells.setPointSize(font().pointSize() > 0 ? font().pointSize() : 9);
        DBGrid1->setFont(cells);
        QFont titles(QStringLiteral("宋体"));
        titles.setPointSize(cells.pointSize());
        DBGrid1->horizontalHeader()->setFont(titles);
        if (QWidget* strip = DBGrid1->FooterStrip())
            strip->setFont(titles);
    }
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this] { DBGrid1->RestoreDefaultLayout(); });

    QyShow = new TQXQuery(this);
    QyShow->setObjectName(QStringLiteral("QyShow"));
    QyShow->SetSql(
        QStringLiteral("SELECT  *  FROM  QX_ARCHIVE_MASTER_SHOW_TABLE  WHERE ARCHIVE_RECORD_ID = ?"),
        {QStringLiteral("ARCHIVE_RECORD_ID")});
    DSShow = new TQXDataSource(this);
    DSShow->setObjectName(QStringLiteral("DSShow"));
    DSShow->SetDataSet(QyShow);
    DBGrid2->horizontalHeader()->hide();
    DBGrid2->SetQuery(QyShow);
    QyShow->SetDBNGride(DBGrid2);
    try {
        QyShow->Open();
    } catch (const std::exception&) {
        // Only the placeholder stays empty.
    }
    ShowPlaceholder(true);

    QyFieldName = new TQXQuery(this);
    QyFieldName->setObjectName(QStringLiteral("QyFieldName"));
    QyFieldName->SetTableName(setup.FieldTable);

    FindFormDialog = new TFindFormDialog(this);
    FindFormDialog->setObjectName(QStringLiteral("FindFormDialog"));
    FindFormDialog->Caption = setup.FindCaption;
    FindFormDialog->ColorOnFocus = DefaultColorOnFocus();
    FindFormDialog->ColorNotOnFocus = DefaultEditColor();
    FindFormDialog->Color = DefaultEditColor();
    FindFormDialog->AllDataSQL = setup.FindAllDataSql;
    FindFormDialog->PopupWindow = [this](QString& value, QString& id, QString& fieldName, TPickedCondition&) {
        FindFormDialogPopupWindow(value, id, fieldName);
    };
    FindFormDialog->SetFieldsData(FieldsData);
    ShowFindText();

    button_find->OnClick = [this](QObject* s) { button_findClick(s); };
    setupTree();
}

TTypeTreeWorkspace::~TTypeTreeWorkspace() = default;

void TTypeTreeWorkspace::setupTree()
{
    QXTreeView->OnExpanding = [this](QTreeWidgetItem* node) { treeExpanding(node); };
    QXTreeView->OnChange = [this](QTreeWidgetItem* node) { treeChange(node); };
    QXTreeView->HookEvents();
    connect(QXTreeView, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* node) { QXTreeView->SetNodeImage(node, 0); });
}

bool TTypeTreeWorkspace::ShowsAllTypes() const { return IsSystemAdmin || FormRights.Edit; }

void TTypeTreeWorkspace::loadTopLevel()
{
    QXTreeView->ClearNodes();
    if (ShowsAllTypes())
        QXTreeView->SetLevelSQL(0, TopLevelHead, OrderTail, QString());
    else
        QXTreeView->SetLevelSQL(0, UserTypesHead, OrderTail, QString(), {CurrentUserID});
    QXTreeView->SetLevelSQL(1, CountHead, QString(), QStringLiteral("C"));
    QXTreeView->LoadChildren(nullptr);
}

void TTypeTreeWorkspace::treeExpanding(QTreeWidgetItem* node)
{
    QXTreeView->SetLevelSQL(0, QString(), QString(), QString());
    QXTreeView->SetLevelSQL(1, QString(), QString(), QString());
    if (TQXTreeView::NodeLevel(node) < MaxTypeLevels) {
        QXTreeView->SetLevelSQL(0, ChildHead, OrderTail, QStringLiteral("C"));
        QXTreeView->SetLevelSQL(1, CountHead, QString(), QStringLiteral("C"));
    }
}

void TTypeTreeWorkspace::treeChange(QTreeWidgetItem* node)
{
    try {
        if (!node) {
            Query->CloseQuery();
            SelectedTypeId = QStringLiteral("G001");
            SelectedTypeName.clear();
            return;
        }
        SelectedTypeId = QXTreeView->GetNodeId(node);
        SelectedTypeName = QXTreeView->GetNodeName(node);
        if (Initialising)
            return;
        const bool top = TQXTreeView::NodeLevel(node) == 0;
        const QString rootId = top ? SelectedTypeId : QXTreeView->GetRootId(node);
        const QString rootName = top ? SelectedTypeName : QXTreeView->GetRootName(node);
        if (rootId != RootTypeId) {
            FindCondition = {};
            OrderClause.clear();
            FindConditionText = FindLabelHead;
            ShowFindText();
            RootTypeId = rootId;
            RootTypeName = rootName;
            LoadFieldDefinitions();
            ArrangeQueryFields();
            ApplyColumnDefinitions();
        }
        RefreshQuery();
    } catch (const EAbort&) {
        // The failure was shown where it happened.
    }
}

// ---- Showing -----------------------------------------------------------------------------------

void TTypeTreeWorkspace::FormShow()
{
    TQXDForm::FormShow();
    try {
        PrepareShow();
        RootTypeId = SelectedTypeId;
        RootTypeName = SelectedTypeName;
        loadTopLevel();
        pickStartType();
        LoadFieldDefinitions();
        ArrangeQueryFields();
        ApplyColumnDefinitions();
        StartCondition();
        RefreshQuery();
    } catch (const EAbort&) {
        Initialising = false;
        return;
    } catch (...) {
        Initialising = false;
        throw;
    }
    Initialising = false;
}

void TTypeTreeWorkspace::pickStartType()
{
    if (QXTreeView->topLevelItemCount() == 0)
        return;
    TSelectArchivesTypeRootForm picker(this);
    picker.ShowAllTypes = FormRights.Edit;
    if (picker.exec() != 1)
        return;
    QTreeWidgetItem* node = QXTreeView->FindNodeById(picker.SelectedTypeId);
    if (!node)
        return;
    QXTreeView->setCurrentItem(node);
    SelectedTypeId = RootTypeId = picker.SelectedTypeId;
    SelectedTypeName = RootTypeName = picker.SelectedTypeName;
}

void TTypeTreeWorkspace::StartCondition() { RunFindDialog(true); }

bool TTypeTreeWorkspace::RunFindDialog(bool atStart)
{
    const TSqlFragment noRows(m_setup.KeyColumn + QStringLiteral(" = ?"), {m_setup.KeyColumn});
    if (atStart && QXTreeView->topLevelItemCount() == 0) {
        FindCondition = noRows;
        FindConditionText = NoRowsText;
        return false;
    }
    if (!FindFormDialog->Execute()) {
        if (atStart) {
            FindCondition = noRows;
            FindConditionText = NoRowsText;
        }
        return false;
    }
    if (FindFormDialog->IsAllData()) {
        FindCondition = {};
        FindConditionText = FindLabelHead;
    } else {
        FindCondition = JoinFindConditions(FindFormDialog->GetConditions());
        QString text;
        FindFormDialog->GetConditionText(text);
        FindConditionText = FindLabelHead + text;
    }
    return true;
}

void TTypeTreeWorkspace::button_findClick(QObject*)
{
    if (!RunFindDialog(false))
        return;
    QueriedTypeId.clear();
    OrderClause.clear();
    QueryIsCurrent = false;
    ShowFindText();
    try {
        RefreshQuery();
    } catch (const EAbort&) {
    }
}

void TTypeTreeWorkspace::FindFormDialogPopupWindow(QString& value, QString& id, QString& fieldName)
{
    const int n = TextFieldNumber(fieldName);
    if (n == 0)
        return;
    const bool detail = m_setup.DetailValueLists;
    const int index = GenericCaptionIndex(fieldName);
    const QString caption = detail ? DetailFieldCaptions[size_t(index)] : MasterFieldCaptions[size_t(index)];
    PickTextFieldValue(detail, n, value, id, caption, RootTypeId);
}

// ---- Field rows --------------------------------------------------------------------------------

void TTypeTreeWorkspace::openFieldRows()
{
    QyFieldName->CloseQuery();
    QyFieldName->SetSql(QStringLiteral("SELECT * FROM ") + m_setup.FieldTable
                            + QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER"),
                        {RootTypeId});
    QyFieldName->OpenQuery();
    QyFieldName->FetchAll();
}

void TTypeTreeWorkspace::ReadFieldRows()
{
    FieldRows.clear();
    if (!QyFieldName->Active())
        return;
    for (int r = 0; r < QyFieldName->RecordCount(); ++r) {
        auto text = [&](const char* name) {
            const int f = QyFieldName->FieldIndex(QString::fromLatin1(name));
            return f < 0 ? QString() : TQXQuery::FieldText(QyFieldName->RowValue(r, f), QyFieldName->FieldInfo(f).Type);
        };
        TFieldRow row;
        row.FieldName = text("FIELD_NAME").trimmed().toUpper();
        row.DisplayName = text("FIELD_DISPLAY_NAME");
        row.Type = text("FIELD_TYPE").trimmed();
        row.FindType = text("FIELD_FIND_TYPE").trimmed();
        row.OrderType = text("FIELD_ORDER_TYPE").trimmed();
        row.Width = roundedWidth(text("FIELD_WIDTH"));
        row.DisplayWidth = text("FIELD_DISPLAY_WIDTH");
        row.Order = roundedWidth(text("FIELD_ORDER"));
        row.Iteration = roundedWidth(text("FIELD_ITERATION"));
        // A field name read from the settings is used only when the listed table has it.
        if (IsListColumn(row.FieldName))
            FieldRows << row;
    }
}

void TTypeTreeWorkspace::writeDefaultRows()
{
    const QString sql = QStringLiteral("INSERT INTO ") + m_setup.FieldTable
        + QStringLiteral(" (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_FIND_TYPE, FIELD_WIDTH, "
                         "FIELD_DISPLAY_WIDTH, FIELD_ORDER, FIELD_ORDER_TYPE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    try {
        TTransactionScope scope;
        for (const TFieldRow& row : DefaultFieldRows()) {
            const QVariant orderType =
                row.OrderType.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(row.OrderType);
            ExecStatement(QXDatabaseName, sql,
                          {RootTypeId, row.FieldName, row.DisplayName, row.Type, row.FindType, row.Width,
                           roundedWidth(row.DisplayWidth), row.Order, orderType});
        }
        scope.Commit();
    } catch (const EDBEngineError&) {
        // All six or none; the workspace opens on the definitions it has.
    }
}

void TTypeTreeWorkspace::LoadFieldDefinitions()
{
    if (SelectedTypeId.isEmpty()) {
        ShowWarning(ChooseNode);
        SelectedTypeId = QStringLiteral("G001");
    }
    DBGrid1->SaveColumnLayout();
    DBGrid1->FormName = RootTypeId;
    openFieldRows();
    // Defaults are stored only for a real top-level type and by a window that may configure it.
    if (QyFieldName->IsEmpty() && RootTypeId != ::RootTypeId && MayWriteFieldRows()) {
        try {
            writeDefaultRows();
        } catch (const std::exception&) {
        }
        openFieldRows();
        if (QyFieldName->IsEmpty())
            ShowWarning(QStringLiteral("数据库操作过程发生错误"));
    }
    ReadFieldRows();
    if (FieldRows.isEmpty() && QyFieldName->IsEmpty())
        FieldRows = DefaultFieldRows();
}

// ---- Columns -----------------------------------------------------------------------------------

bool TTypeTreeWorkspace::IsListColumn(const QString& name) const
{
    return !name.isEmpty() && IsSchemaColumn(m_setup.Table, name);
}

QString TTypeTreeWorkspace::BuildBaseSelect() const
{
    return QStringLiteral("SELECT * FROM ") + m_setup.Table + QLatin1Char(' ');
}

void TTypeTreeWorkspace::ShowPlaceholder(bool inFront) { m_gridStack->setCurrentWidget(inFront ? DBGrid2 : DBGrid1); }

void TTypeTreeWorkspace::ArrangeQueryFields()
{
    ShowPlaceholder(true);
    Query->CloseQuery();
    BaseSelect = BuildBaseSelect();
}

void TTypeTreeWorkspace::ApplyColumnDefinitions()
{
    for (TFieldsData& entry : FieldsData)
        entry = TFieldsData{};
    for (TPrintFields& entry : PrintFields)
        entry = TPrintFields{};
    for (TPrintFields& entry : MasterPrintFields)
        entry = TPrintFields{};
    SortCaptions.clear();
    SortFields.clear();
    BuildColumnDefinitions();
    Query->SetFieldsData(FieldsData);
    DBGrid1->SetFieldsData(FieldsData);
    FindFormDialog->SetFieldsData(FieldsData);
}

void TTypeTreeWorkspace::SetColumn(int index, const QString& field, const QString& caption, int width,
                                  const QString& kind, const QString& findType, bool visible, bool required)
{
    if (index < 0 || index >= FieldsData.Length())
        return;
    TFieldsData& d = FieldsData[index];
    d.FieldName = field;
    d.Caption = caption;
    d.Width = width;
    d.Kind = kind;
    d.FindType = findType;
    d.Visible = visible;
    d.Required = required;
}

void TTypeTreeWorkspace::MakeBrowseOnly()
{
    for (TQXToolButton* b : {button_add, button_edit, button_delete, button_save, button_cancel, button_check})
        b->setVisible(false);
    for (TQXToolButton* b : {button_First, button_Prior, button_next, button_Last})
        b->setVisible(true);
    for (QPointer<QObject>* link : {&DS->ButtonAdd, &DS->ButtonEdit, &DS->ButtonDelete, &DS->ButtonSave,
                                    &DS->ButtonCancel, &DS->ButtonCheck, &DS->ButtonOther})
        *link = nullptr;
    DS->ButtonPrint = PrintChooser() ? button_print : nullptr;
}

int TTypeTreeWorkspace::SetFieldRowColumns(const QList<TFieldRow>& rows, bool print, bool masterPrint,
                                           const std::function<void(const QString&, const QString&)>& onCaption)
{
    int k = 0;
    for (const TFieldRow& row : rows) {
        ++k;
        const QString kind = ColumnKindOfFieldType(row.Type);
        SetColumn(k, row.FieldName, row.DisplayName, int(std::lround(MoneyTextToFloat(row.DisplayWidth))), kind,
                  row.FindType, true);
        if (k < FieldsData.Length()) {
            if (row.FieldName == QLatin1String("ARCHIVE_ID"))
                FieldsData[k].Footer = QStringLiteral("@Count");
            else if (kind == QLatin1String("N"))
                FieldsData[k].Footer = QStringLiteral("@Sum");
        }
        if (onCaption)
            onCaption(row.FieldName, row.DisplayName);
        if (row.OrderType == QStringLiteral("是")) {
            SortCaptions << row.DisplayName;
            SortFields << row.FieldName;
        }
        if (print)
            SetPrintField(PrintFields, k, row.FieldName, row.DisplayName, true, true);
        if (masterPrint)
            SetPrintField(MasterPrintFields, k, row.FieldName, row.DisplayName, true, false);
    }
    return k;
}

int TTypeTreeWorkspace::SetAuditColumns(int last, bool withVerify, bool print, bool masterPrint)
{
    struct TAudit {
        const char* field;
        const char* caption;
        bool date;
    };
    static const TAudit audit[] = {{"VERIFY_NAME", "审核人员", false}, {"VERIFY_DATE", "审核日期", true},
                                   {"CREATE_NAME", "建档人员", false}, {"CREATE_DATE", "建档日期", true},
                                   {"EDIT_NAME", "修改人员", false},   {"EDIT_DATE", "修改日期", true}};
    int i = last;
    for (const TAudit& a : audit) {
        if (!withVerify && QByteArray(a.field).startsWith("VERIFY_"))
            continue;
        ++i;
        const QString field = QString::fromLatin1(a.field);
        const QString caption = QString::fromUtf8(a.caption);
        SetColumn(i, field, caption, 0, a.date ? QStringLiteral("D") : QStringLiteral("C"),
                  a.date ? QStringLiteral("D") : QStringLiteral("T"), true);
        if (print)
            SetPrintField(PrintFields, i, field, caption, true, true);
        if (masterPrint)
            SetPrintField(MasterPrintFields, i, field, caption, true, false);
    }
    return i;
}

void TTypeTreeWorkspace::SetPrintField(const TPrintFieldsArray& list, int index, const QString& field,
                                       const QString& caption, bool single, bool row)
{
    if (index < 0 || index >= list.Length())
        return;
    TPrintFields& p = list[index];
    p.FieldName = field;
    p.Caption = caption;
    p.DataSetLetter = QStringLiteral("M");
    p.InBraces = single;
    p.InBrackets = row;
}

// ---- The list's query --------------------------------------------------------------------------

void TTypeTreeWorkspace::RefreshQuery()
{
    BeforeRefresh();
    if (!(Query->Active() && SelectedTypeId == QueriedTypeId && QueryIsCurrent)) {
        QTreeWidgetItem* node = QXTreeView->Selected();
        const QString typeColumn =
            (m_setup.TypeAlias.isEmpty() ? QString() : m_setup.TypeAlias + QLatin1Char('.')) + QStringLiteral("ARCHIVE_TYPE_ID");
        if (!node)
            SubtreeCondition = TSqlFragment(typeColumn + QStringLiteral(" = ?"), {QStringLiteral("A")});
        else if (SelectedTypeId != QueriedTypeId)
            // Qualified type ids are those of the volumes the listed rows belong to.
            SubtreeCondition = BuildSubtreeListCondition(
                m_setup.TypeAlias.isEmpty() ? m_setup.Table : QStringLiteral("QX_ARCHIVE_MASTER_TABLE"), SelectedTypeId,
                TQXTreeView::NodeLevel(node), m_setup.TypeAlias);
        QueriedTypeId = SelectedTypeId;

        TSqlFragment statement;
        if (SubtreeCondition.IsEmpty())
            statement = BaseSelect + TSqlFragment(QStringLiteral(" WHERE ") + m_setup.KeyColumn + QStringLiteral(" = ?"),
                                                  {m_setup.KeyColumn});
        else if (!FindCondition.IsEmpty())
            statement = BaseSelect + (QStringLiteral(" WHERE ") + FindCondition + QStringLiteral(" AND ") + SubtreeCondition);
        else
            statement = BaseSelect + (QStringLiteral(" WHERE ") + SubtreeCondition);

        // Without a node nothing is listed, so there is no order to ask for.
        if (node && OrderClause.isEmpty() && SortFields.size() > 1)
            ChooseSortOrder(SortCaptions, SortFields, m_setup.SortAlias, QStringLiteral("排序方式选择"), OrderClause);
        if (node && OrderClause.isEmpty())
            OrderClause = m_setup.DefaultOrder;

        DBGrid1->setUpdatesEnabled(false);
        try {
            Query->CloseQuery();
            m_statement = statement + (OrderClause.isEmpty() ? m_setup.DefaultOrder : OrderClause);
            // The key ends the order, so that it is total and the list can be
            // read in pieces: the first screen without sorting the whole subtree.
            QString keyField = m_setup.KeyColumn;
            QString sql = m_statement.Sql;
            if (!sql.contains(QLatin1String(" ORDER BY "), Qt::CaseInsensitive)) {
                keyField.clear();
            } else if (!keyField.isEmpty()) {
                const QString qualified = keyField.contains(QLatin1Char('.')) || m_setup.SortAlias.isEmpty()
                    ? keyField
                    : m_setup.SortAlias + QLatin1Char('.') + keyField;
                sql += QStringLiteral(", ") + qualified;
                keyField = keyField.section(QLatin1Char('.'), -1);
            }
            Query->SetFastFirstBlock(!keyField.isEmpty(), keyField);
            Query->SetSql(sql, m_statement.Values);
            Query->OpenQuery();
            QueryIsCurrent = true;
        } catch (...) {
            DBGrid1->setUpdatesEnabled(true);
            ShowPlaceholder(false);
            ShowFindText();
            throw;
        }
        DBGrid1->setUpdatesEnabled(true);
    }
    ShowPlaceholder(false);
    ShowFindText();
}

void TTypeTreeWorkspace::ShowFindText() { QX3DLabel1->SetCaption(FindConditionText); }

// ---- Keys, closing, activation -----------------------------------------------------------------

void TTypeTreeWorkspace::FormKeyDown(QKeyEvent* event) { TQXDForm::FormKeyDown(event); }

void TTypeTreeWorkspace::FormClose(TCloseAction& action)
{
    TQXDForm::FormClose(action);
    QyFieldName->CloseQuery();
    QyShow->CloseQuery();
}

void TTypeTreeWorkspace::FormActivate()
{
    TQXDForm::FormActivate();
    HelpContextNumber = 19;
}

namespace {

TFieldRow fieldRow(const char* name, const char* caption, const char* type, const char* find, int width,
                   int displayWidth, int order)
{
    TFieldRow r;
    r.FieldName = QString::fromLatin1(name);
    r.DisplayName = QString::fromUtf8(caption);
    r.Type = QString::fromLatin1(type);
    r.FindType = QString::fromLatin1(find);
    r.OrderType = QStringLiteral("是");
    r.Width = width;
    r.DisplayWidth = QString::number(displayWidth);
    r.Order = order;
    return r;
}

} // namespace

QList<TFieldRow> DefaultVolumeFieldRows()
{
    return {fieldRow("ARCHIVE_ID", "档案编号", "String", "T", 30, 20, 1),
            fieldRow("ARCHIVE_NAME", "档案名称", "String", "T", 180, 60, 2),
            fieldRow("DATE_FIELD1", "档案日期", "Date", "D", 0, 10, 5),
            fieldRow("TEXT_FIELD1", "保密等级", "String", "DT", 50, 20, 6),
            fieldRow("TEXT_FIELD2", "存放位置", "String", "DT", 50, 20, 7),
            fieldRow("TEXT_NOTE", "档案备注", "String", "T", 255, 120, 21)};
}

QString TTypeTreeWorkspace::SelectWithFieldRows(QStringList lead, QStringList placed, const QStringList& tableColumns,
                                                const QString& table) const
{
    for (const TFieldRow& row : FieldRows) {
        if (placed.contains(row.FieldName))
            continue;
        lead << row.FieldName;
        placed << row.FieldName;
    }
    for (const QString& column : tableColumns) {
        if (!placed.contains(column))
            lead << column;
    }
    return QStringLiteral("SELECT ") + lead.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table
        + QLatin1Char(' ');
}

void TTypeTreeWorkspace::RecordVolumeCaption(const QString& field, const QString& caption, QString& idCaption,
                                             QString& titleCaption)
{
    const int index = GenericCaptionIndex(field);
    if (index >= 0)
        MasterFieldCaptions[size_t(index)] = caption;
    else if (field == QLatin1String("ARCHIVE_ID"))
        idCaption = caption;
    else if (field == QLatin1String("ARCHIVE_NAME"))
        titleCaption = caption;
}
