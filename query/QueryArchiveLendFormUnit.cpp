/*
 * Shows loans joined to their volumes, for browsing, finding, sorting and printing. The
 * constructor looks up the volume captions before it has the columns built, because the column
 * definitions read them. Later a start or find condition goes into FindCondition and an order into
 * OrderClause, and the base workspace runs the list over BuildBaseSelect. Two sets of volume
 * captions exist: the column headings stay as found at creation, while ArchiveIdCaption and
 * ArchiveNameCaption follow the top-level type and serve the sort choices and the document list.
 * The volume, document and print actions all work on Query and RootTypeId.
 */
#include "QueryArchiveLendFormUnit.h"
#include "DBGridEh.h"
#include "FindFormDialogUnit.h"
#include "QXExceptions.h"
#include "QXDataSourceUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "SelectArchivesDetailFormUnit.h"
#include "SelectArchivesLendFormUnit.h"
#include "SelectItemFormUnit.h"
#include "ShowArchivesFormUnit.h"
#include "SysRoutinesUnit.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString FindLabelHead = QStringLiteral("查找条件：");
// The aliases A and B are used again in the setup, the column table, the status condition and the
// order clauses, so they must change together. The inner join leaves out a loan whose volume row
// does not exist. ARCHIVE_TYPE_ID and ARCHIVE_RECORD_ID are selected for SpeedButton1Click, which
// reads them from the current row, though their columns are hidden.
const QString SelectHead = QStringLiteral(
    "SELECT A.LEND_ID, A.LEND_DATE, B.ARCHIVE_ID, B.ARCHIVE_NAME, A.RETURN_LIMIT_DATE, A.RETURN_DATE, A.LEND_NAME, "
    "A.NOTE, A.EDIT_NAME, A.EDIT_DATE, A.CREATE_NAME, A.CREATE_DATE, B.ARCHIVE_TYPE_ID, A.ARCHIVE_RECORD_ID "
    "FROM QX_ARCHIVE_LEND_TABLE A INNER JOIN QX_ARCHIVE_MASTER_TABLE B ON A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID ");

TTypeTreeWorkspaceSetup lendQuerySetup()
{
    TTypeTreeWorkspaceSetup s;
    s.FormName = QStringLiteral("QueryArchiveLendForm");
    s.Caption = QStringLiteral("档案借阅记录查询管理窗口");
    s.ProgramGroupName = QStringLiteral("档案管理");
    s.ProgramName = QStringLiteral("档案借阅记录查询管理");
    s.Table = QStringLiteral("QX_ARCHIVE_LEND_TABLE");
    // The type belongs to the volume, not to the loan, so the subtree is matched on B.
    s.TypeAlias = QStringLiteral("B");
    s.KeyColumn = QStringLiteral("A.LEND_ID");
    s.FieldTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
    s.LayoutTable = QStringLiteral("SYS_QUERY_ARCHIVE_LEND_TABLE");
    s.FindCaption = QStringLiteral("档案借阅");
    s.FindAllDataSql = QStringLiteral("SELECT * FROM QX_ARCHIVE_LEND_TABLE ");
    s.DefaultOrder.clear(); // no order chosen: no ORDER BY
    // Must equal the number of rows in the table of BuildColumnDefinitions, which fills the slots
    // 0 to 14.
    s.FieldsDataLength = 15;
    s.PrintFieldsLength = 15;
    return s;
}

} // namespace

// Order matters here: the handlers and buttons come first, then the captions, then the columns
// that use them, and setButtons last because it touches both new buttons.
TQueryArchiveLendForm::TQueryArchiveLendForm(QWidget* owner) : TTypeTreeWorkspace(lendQuerySetup(), owner)
{
    setObjectName(QStringLiteral("QueryArchiveLendForm"));
    // The size follows the main window but never falls below 640 by 480: a client width of 1000
    // gives 990, while 600 gives 640 instead of 590.
    setFixedSize(qMax(MainClientWidth - 10, 640), qMax(MainClientHeight - 35, 480));

    // Browsing only: the record buttons are gone, so their keys do nothing.
    MakeBrowseOnly();
    DS->OnStateChange = [this](QObject*) { setButtons(); };
    button_print->OnClick = [this](QObject* s) { button_printClick(s); };
    button_find->OnClick = [this](QObject* s) { button_findClick(s); };
    // Lets the find dialog obtain a ready-made condition from statusPopup; the second argument is
    // not needed for that and is ignored.
    FindFormDialog->PopupWindow = [this](QString& value, QString&, QString& fieldName, TPickedCondition& condition) {
        statusPopup(value, fieldName, condition);
    };
    {
        QPalette p = DBGrid1->palette();
        p.setColor(QPalette::Base, BgrColor(0xFF93FF));
        // The loans carry no footer, so no footer colour either.
        p.setColor(QPalette::Button, palette().color(QPalette::Button));
        DBGrid1->setPalette(p);
    }
    DBGrid1->SetFooterRowCount(0);
    // The handler captures this window, which is why the destructor has to take it off the grid
    // again.
    DBGrid1->OnApplyCellAttr = [this](QObject*, const TGridField& f, TGridCanvas& c, TGridDrawState s) {
        DBGrid1ApplyCellAttr(f, c, s);
    };

    // The stretch on each side keeps the two buttons centred. The strip goes to the end of
    // GridPanel's layout, which has to be a QVBoxLayout for the cast to succeed.
    auto* strip = new QWidget(GridPanel);
    strip->setObjectName(QStringLiteral("Panel5"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 2, 0, 2);
    stripLayout->addStretch(1);
    SpeedButton1 = new QPushButton(QStringLiteral("档案资料"), strip);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(DetailRecordWord, strip);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    stripLayout->addWidget(SpeedButton1);
    stripLayout->addWidget(SpeedButton2);
    stripLayout->addStretch(1);
    qobject_cast<QVBoxLayout*>(GridPanel->layout())->addWidget(strip);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });

    // Each caption is stored twice: LoadFieldDefinitions may later replace the public one, while
    // the private one keeps the column heading. Both lookups must run before
    // ApplyColumnDefinitions.
    ArchiveIdCaption = m_idColumnCaption = FindFieldCaption(QStringLiteral("ARCHIVE_ID"));
    ArchiveNameCaption = m_nameColumnCaption = FindFieldCaption(QStringLiteral("ARCHIVE_NAME"));
    ApplyColumnDefinitions();
    setButtons();
}

// The grid comes from the base class and is still there when this destructor ends. Without the
// reset, a cell painted during the rest of the teardown would call into a part of the object that
// is already gone.
TQueryArchiveLendForm::~TQueryArchiveLendForm() { DBGrid1->OnApplyCellAttr = nullptr; }

// Reads DetailRecordWord again, so the button carries the word in force when the window is shown,
// not the one at creation.
void TQueryArchiveLendForm::PrepareShow()
{
    SpeedButton2->setText(DetailRecordWord);
    setButtons();
}

// The two volume buttons stay enabled even over an empty list, because their click methods test
// for a row and give a warning. The print button is only ever switched off here; with a chooser
// present its state is left as it is.
void TQueryArchiveLendForm::setButtons()
{
    SpeedButton1->setEnabled(true);
    SpeedButton2->setEnabled(true);
    if (!PrintChooser())
        button_print->setEnabled(false);
}

// ---- Captions and columns ----------------------------------------------------------------------

QString TQueryArchiveLendForm::FindFieldCaption(const QString& column)
{
    // The first call opens the rows of all types and the second one reuses them.
    // LoadFieldDefinitions leaves the same query open on a single type, so captions across all
    // types have to be looked up before it runs.
    if (!QyFieldName->Active()) {
        // The type id after the slot makes the first row the same on every database.
        QyFieldName->SetSql(QStringLiteral("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE ORDER BY FIELD_ORDER, ARCHIVE_TYPE_ID"));
        QyFieldName->OpenQuery();
        QyFieldName->FetchAll();
    }
    // With no field rows at all the built-in captions are used. When rows exist but none names the
    // column, the method ends with an empty caption instead.
    if (QyFieldName->IsEmpty())
        return column == QLatin1String("ARCHIVE_ID") ? QStringLiteral("档案编号") : QStringLiteral("档案名称");
    const int name = QyFieldName->FieldIndex(QStringLiteral("FIELD_NAME"));
    const int caption = QyFieldName->FieldIndex(QStringLiteral("FIELD_DISPLAY_NAME"));
    for (int r = 0; r < QyFieldName->RecordCount(); ++r) {
        // The stored name is trimmed and put in upper case before comparing, so the caller must
        // pass the column in upper case. The first match in slot order wins.
        if (QyFieldName->RowValue(r, name).toString().trimmed().toUpper() == column)
            return QyFieldName->RowValue(r, caption).toString();
    }
    return {};
}

// Reads the captions of RootTypeId only. A caption whose field has no row for this type keeps the
// value it had before.
void TQueryArchiveLendForm::LoadFieldDefinitions()
{
    // The fallback is written to the member itself, so printing and the document list use G001
    // from here on as well.
    if (RootTypeId.isEmpty()) {
        ShowWarning(QStringLiteral("必须选择一个档案类别节点"));
        RootTypeId = QStringLiteral("G001");
    }
    QyFieldName->CloseQuery();
    QyFieldName->SetSql(
        QStringLiteral("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER"),
        {RootTypeId});
    QyFieldName->OpenQuery();
    QyFieldName->FetchAll();
    const int name = QyFieldName->FieldIndex(QStringLiteral("FIELD_NAME"));
    const int caption = QyFieldName->FieldIndex(QStringLiteral("FIELD_DISPLAY_NAME"));
    for (int r = 0; r < QyFieldName->RecordCount(); ++r) {
        const QString field = QyFieldName->RowValue(r, name).toString().trimmed().toUpper();
        const QString text = QyFieldName->RowValue(r, caption).toString();
        const int index = GenericCaptionIndex(field);
        // A negative index means the field is not one of the generic columns. DETAIL_ fields are
        // kept out of the volume captions even if they have an index.
        if (index >= 0 && !field.startsWith(QLatin1String("DETAIL_")))
            MasterFieldCaptions[size_t(index)] = text;
        else if (field == QLatin1String("ARCHIVE_ID"))
            ArchiveIdCaption = text;
        else if (field == QLatin1String("ARCHIVE_NAME"))
            ArchiveNameCaption = text;
    }
}

QString TQueryArchiveLendForm::BuildBaseSelect() const { return SelectHead; }

// The position in the table is the column index, and the same index is used for the print field.
// Adding, removing or moving a row therefore also concerns the lengths in lendQuerySetup and the
// count given to ExcelFieldsFrom.
void TQueryArchiveLendForm::BuildColumnDefinitions()
{
    struct TColumn {
        const char* field;
        const char* caption; // nullptr: the volume caption found at creation
        const char* kind;
        const char* find;
        const char* alias;
        bool shown;
        bool required;
        const char* printSet; // "" not printed
    };
    // STATUS has no counterpart in SelectHead: it is hidden and serves only the find dialog, where
    // statusPopup turns it into a test on RETURN_DATE.
    const TColumn columns[] = {
        {"STATUS", "状态", "C", "BF", "", false, false, ""},
        {"LEND_ID", "借阅编号", "C", "T", "A", true, true, "M"},
        {"LEND_DATE", "借阅日期", "D", "D", "A", true, false, "M"},
        {"LEND_NAME", "借阅人员", "C", "DT", "A", true, false, "M"},
        {"ARCHIVE_ID", nullptr, "C", "T", "B", true, false, "M"},
        {"ARCHIVE_NAME", nullptr, "C", "T", "B", true, false, "M"},
        {"RETURN_LIMIT_DATE", "归还期限", "D", "D", "A", true, false, "D"},
        {"RETURN_DATE", "归还日期", "D", "D", "A", true, false, "M"},
        {"NOTE", "备注", "C", "T", "A", true, false, "M"},
        {"CREATE_NAME", "建档人员", "C", "T", "A", true, false, "D"},
        {"CREATE_DATE", "建档日期", "D", "D", "A", true, false, "D"},
        {"EDIT_NAME", "修改人员", "C", "T", "A", true, false, "D"},
        {"EDIT_DATE", "修改日期", "D", "D", "A", true, false, "D"},
        {"ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", "C", "", "", false, true, ""},
        {"ARCHIVE_TYPE_ID", "ARCHIVE_TYPE_ID", "C", "", "", false, true, ""},
    };
    int i = 0;
    for (const TColumn& c : columns) {
        const QString field = QString::fromLatin1(c.field);
        QString caption;
        // The captions hold Chinese text and need UTF-8 decoding; the field names and codes are
        // plain ASCII, so Latin-1 is enough for them.
        if (c.caption)
            caption = QString::fromUtf8(c.caption);
        else
            caption = field == QLatin1String("ARCHIVE_ID") ? m_idColumnCaption : m_nameColumnCaption;
        SetColumn(i, field, caption, 0, QString::fromLatin1(c.kind), QString::fromLatin1(c.find), c.shown, c.required);
        // Tells the find dialog which side of the join a condition on this column belongs to.
        FieldsData[i].FindAlias = QString::fromLatin1(c.alias);
        // STATUS must stay the first row, since the two choices are attached by index and not by
        // name.
        if (i == 0)
            FieldsData[i].FindCaption = QStringLiteral("已归还;未归还");
        // Print fields keep the column's index, so PrintFields has unused slots at 0, 13 and 14
        // instead of being packed together.
        if (*c.printSet) {
            SetPrintField(PrintFields, i, field, caption, true, true);
            PrintFields[i].DataSetLetter = QString::fromLatin1(c.printSet);
        }
        ++i;
    }
}

// ---- The start, the find and the order ---------------------------------------------------------

void TQueryArchiveLendForm::StartCondition()
{
    // The condition and its text are set together, so that what the window says matches what it
    // lists. The find dialog is skipped on this path.
    if (PresetOverdueBefore.isValid()) {
        FindCondition = OverdueLendCondition(PresetOverdueBefore);
        FindConditionText = FindLabelHead + QStringLiteral("归还期限 小于 ")
            + PresetOverdueBefore.toString(QStringLiteral("yyyy年MM月dd日"));
    } else {
        // The result is not looked at: cancelling the first find dialog still leads on to the sort
        // choice, unlike in button_findClick.
        RunFindDialog(true);
    }
    // With no type to list there is no order to ask for.
    if (QXTreeView->topLevelItemCount() > 0)
        ChooseSort();
}

// Each clause puts the chosen column first and breaks ties with further columns: choice 2 sorts by
// LEND_DATE, then loans of the same date by LEND_ID, then by ARCHIVE_ID. The leading blanks keep
// the clause apart from the text it is appended to. Choices 3 and 4 are worded with the captions
// of the current type, which may differ from the column headings.
void TQueryArchiveLendForm::ChooseSort()
{
    switch (ChooseOneOfFour(QString(), QStringLiteral("按借阅编号排序"), QStringLiteral("按借阅日期排序"),
                            QStringLiteral("按") + ArchiveIdCaption + QStringLiteral("排序"),
                            QStringLiteral("按") + ArchiveNameCaption + QStringLiteral("排序"),
                            QStringLiteral("排序选择窗口"))) {
    case 1: OrderClause = QStringLiteral("  ORDER BY A.LEND_ID,A.LEND_DATE,B.ARCHIVE_ID"); break;
    case 2: OrderClause = QStringLiteral("  ORDER BY A.LEND_DATE,A.LEND_ID,B.ARCHIVE_ID"); break;
    case 3: OrderClause = QStringLiteral("  ORDER BY B.ARCHIVE_ID,A.LEND_ID,A.LEND_DATE"); break;
    case 4: OrderClause = QStringLiteral("  ORDER BY B.ARCHIVE_NAME,A.LEND_ID,A.LEND_DATE"); break;
    default: break;
    }
}

void TQueryArchiveLendForm::button_findClick(QObject*)
{
    // Cancelling leaves the condition, the order and the rows untouched.
    if (!RunFindDialog(false))
        return;
    ChooseSort();
    // The tree node may be the same as before, so the list has to be marked as out of date, or the
    // new condition and order could go unnoticed.
    QueriedTypeId.clear();
    QueryIsCurrent = false;
    ShowFindText();
    // EAbort means a step was called off and ends quietly here; any other exception goes on to the
    // caller.
    try {
        RefreshQuery();
    } catch (const EAbort&) {
    }
}

// Loan status is not a stored column: it follows from whether RETURN_DATE is filled. Other fields
// are left to the dialog untouched.
void TQueryArchiveLendForm::statusPopup(QString& value, QString& fieldName, TPickedCondition& condition)
{
    if (fieldName.trimmed().toUpper() != QLatin1String("STATUS"))
        return;
    QString status = value;
    QString picked;
    PickLendStatusFilter(status, picked);
    // An empty pick counts as a cancel, so value and condition keep what they had.
    if (picked.isEmpty())
        return;
    // LendStatusOut asks for an empty RETURN_DATE; every other status is taken as returned.
    value = status;
    // The window's own condition with alias A; the picker's text is not used.
    condition.Condition = TSqlFragment(status == LendStatusOut ? QStringLiteral("(A.RETURN_DATE IS NULL)")
                                                               : QStringLiteral("(A.RETURN_DATE IS NOT NULL)"));
}

// ---- Rows --------------------------------------------------------------------------------------

void TQueryArchiveLendForm::DBGrid1ApplyCellAttr(const TGridField& field, TGridCanvas& canvas,
                                                 TGridDrawState state) const
{
    // The grid may ask about a row that Query does not hold, and reading its values would then
    // make no sense.
    if (field.Row < 0 || field.Row >= Query->RecordCount())
        return;
    const int returned = Query->FieldIndex(QStringLiteral("RETURN_DATE"));
    const int due = Query->FieldIndex(QStringLiteral("RETURN_LIMIT_DATE"));
    if (returned < 0 || due < 0)
        return;
    // Both dates are turned into text by their field type, because ColourLendCell is given the
    // server date as text too. The two values come from the row and not from the painted column,
    // so all cells of a loan are judged alike.
    const auto text = [this, &field](int index) {
        return TQXQuery::FieldText(Query->RowValue(field.Row, index), Query->FieldInfo(index).Type);
    };
    ColourLendCell(text(returned), text(due), ServerDateText, state & gdSelected, canvas);
}

void TQueryArchiveLendForm::SpeedButton1Click()
{
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(QStringLiteral("没有档案借阅记录,不能显示档案资料"));
        return;
    }
    // The button is off while the modal window is open and comes back on both ways out, including
    // an exception, which is passed on.
    SpeedButton1->setEnabled(false);
    try {
        TShowArchivesForm view;
        view.ArchiveRecordId = Query->Text(QStringLiteral("ARCHIVE_RECORD_ID"));
        view.ArchiveTypeId = Query->Text(QStringLiteral("ARCHIVE_TYPE_ID"));
        // The view gets the top-level type besides the volume's own type, which may lie deeper in
        // the tree. The currency right is passed on from this window.
        view.RootTypeId = RootTypeId;
        view.CurrencyRight = FormRights.Currency;
        ForceFocusWindow(&view);
        view.ShowModal();
    } catch (...) {
        SpeedButton1->setEnabled(true);
        throw;
    }
    SpeedButton1->setEnabled(true);
}

void TQueryArchiveLendForm::SpeedButton2Click()
{
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(QStringLiteral("没有档案记录不能有档案的") + DetailRecordWord);
        return;
    }
    // The volume's documents without adding, editing, deleting or printing.
    TDocumentListSetup setup;
    // The list gets this window's own record set, whose current row decides which volume is meant.
    // ReadOnly is set and only the browse and currency rights are filled in.
    setup.VolumeDataSet = Query;
    setup.TopTypeId = RootTypeId;
    setup.VolumePrintFields = MasterPrintFields;
    setup.VolumeIdCaption = ArchiveIdCaption;
    setup.VolumeTitleCaption = ArchiveNameCaption;
    setup.Rights.Browse = true;
    setup.Rights.Currency = FormRights.Currency;
    setup.ReadOnly = true;
    SpeedButton2->setEnabled(false);
    try {
        OpenDocumentList(setup, nullptr);
    } catch (...) {
        SpeedButton2->setEnabled(true);
        throw;
    }
    SpeedButton2->setEnabled(true);
}

// ---- Printing ----------------------------------------------------------------------------------

TPrintHandOff TQueryArchiveLendForm::PrintHandOff() const
{
    TPrintHandOff h;
    // Each top-level type has its own set of templates: type G001 gives the index "G001L".
    h.PrintIndex = RootTypeId + QStringLiteral("L");
    h.TemplateKind = 1;
    h.PrintFieldsM = PrintFields;
    // Has to be one of the names in templateTables, or the catalogue functions refuse it.
    h.TemplateTable = QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE");
    h.DefaultDataSet = Query;
    // Editing templates depends on the right to add, even though this window adds no loans.
    h.EditRight = FormRights.Add;
    h.ExcelEnabled = true;
    h.ExcelDataSet = Query;
    h.ExcelReportName = QStringLiteral("档案借阅资料");
    h.ExcelNumbered = true;
    // The count covers all slots of PrintFields, including the unused ones.
    h.ExcelFieldsFrom(PrintFields, 15);
    return h;
}

// The hand-off is built anew for each print, so it carries the type and rights of that moment.
void TQueryArchiveLendForm::button_printClick(QObject*)
{
    PrintListThroughChooser(Query, PrintHandOff());
}

QWidget* CreateQueryArchiveLendForm(QWidget* owner) { return new TQueryArchiveLendForm(owner); }
