/*
 * Lists the loans recorded for the opener's current volume and lets them be added, edited and
 * printed. OpenLendingList checks the browse right before the window is shown. FormShow then
 * refreshes the rights, fills the insert and edit rules and opens the query, which the grid, the
 * loan editor and the print request share. One column table yields the query's and grid's field
 * definitions as well as the print fields. Row colours are worked out at paint time from the
 * return date, the due date and the server date.
 */
#include "SelectArchivesLendFormUnit.h"
#include "EditArchivesLendFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "SysRoutinesUnit.h"
#include <QDate>
#include <QLabel>

namespace {

const QString LendTable = QStringLiteral("QX_ARCHIVE_LEND_TABLE");
// The columns in the order of the list's column definitions, which the grid shows them in.
const QString LendSelect = QStringLiteral(
    "SELECT LEND_ID, LEND_DATE, LEND_NAME, RETURN_LIMIT_DATE, RETURN_DATE, NOTE, CREATE_NAME, CREATE_DATE, "
    "EDIT_NAME, EDIT_DATE, ARCHIVE_RECORD_ID FROM QX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = ?");
// Wide enough for "YYYY-MM-DD", in characters.
constexpr int DateColumnWidth = 13;
// Ends in an open WHERE, so it cannot run until a condition is appended. It names no volume, so
// the head itself does not confine the duplicate check to one volume's loans.
const QString LendIdCheckHead = QStringLiteral("SELECT LEND_ID FROM QX_ARCHIVE_LEND_TABLE WHERE ");
constexpr unsigned OverdueColor = 0xCACAFF;
constexpr unsigned NoDueDateColor = 0xFFD2FF;
constexpr unsigned NoDueDateTextColor = 0xFFACFF;
// Entries 41..46 of the volume print fields carry the loan's first six fields.
constexpr int LendEntriesStart = 40;
constexpr int LendEntries = 6;

// Drops a time part before parsing: "2024-05-10 08:30:00" becomes 2024-05-10. Text in another
// format gives an invalid date, which callers have to test for.
QDate dateOf(const QString& text) { return QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd")); }

// A selected cell changes only its font colour and keeps the brush it came with, so the selection
// stays visible; an unselected cell gets the background and black text.
void markCell(TGridCanvas& canvas, unsigned colour, unsigned selectedText, bool selected)
{
    if (selected) {
        canvas.FontColor = BgrColor(selectedText);
    } else {
        canvas.BrushColor = BgrColor(colour);
        canvas.FontColor = Qt::black;
    }
}

} // namespace

// Cells of a returned loan are left as they are, whatever the due date. An open loan is marked
// either for having no due date or for having reached it.
void ColourLendCell(const QString& returnDate, const QString& dueDate, const QString& workDate, bool selected,
                    TGridCanvas& canvas)
{
    if (!returnDate.trimmed().isEmpty())
        return;
    if (dueDate.trimmed().isEmpty()) {
        markCell(canvas, NoDueDateColor, NoDueDateTextColor, selected);
        return;
    }
    const QDate due = dateOf(dueDate);
    const QDate today = dateOf(workDate);
    // The due day itself already counts: due 2024-05-10 is marked when the work date is
    // 2024-05-10, but not on 2024-05-09. If either date fails to parse, the cell stays unmarked.
    if (due.isValid() && today.isValid() && today >= due)
        markCell(canvas, OverdueColor, OverdueColor, selected);
}

TSelectArchivesLendForm::TSelectArchivesLendForm(const TLendListSetup& setup, QWidget* owner)
    : TOwnerStepListForm(owner), Setup(setup)
{
    // PrintRequest repeats this name in its detail data set spec, so the two have to change
    // together.
    setObjectName(QStringLiteral("SelectArchivesLendForm"));
    setWindowTitle(QStringLiteral("档案借阅录入编辑窗口"));
    setFixedSize(830, 500);

    Label240 = AddHeadingLabel();
    AddStepRow();

    button_find->setVisible(false);
    button_find->setEnabled(false);
    DS->Button_Find = nullptr;
    button_Ok->setVisible(false);
    // Printing goes through the template chooser only; without one the button stays off.
    DS->Button_Print = nullptr;
    // Off until FormShow has read the print right.
    Button_Print->setEnabled(false);

    Button_Print->OnClick = [this](QObject* s) { Button_PrintClick(s); };

    Query->SetDatabaseName(QXDatabaseName);
    Query->SetTableName(LendTable);
    buildDefinitions();

    DBGrid->FormName = QStringLiteral("SelectArchivesLendForm");
    DBGrid->LayoutTableName = QStringLiteral("SYS_ARCHIVE_LEND_TABLE");
    DBGrid->DatabaseName = QXDatabaseName;
    DBGrid->UserId = CurrentUserID;
    DBGrid->KeepColumnOrder = true;
    DBGrid->HundredRows = true;
    // A right click brings no menu; it restores the default column layout at once.
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid, &QWidget::customContextMenuRequested, this, [this] { DBGrid->RestoreDefaultLayout(); });
    DBGrid->OnApplyCellAttr = [this](QObject*, const TGridField& f, TGridCanvas& c, TGridDrawState s) {
        DBGridApplyCellAttr(f, c, s);
    };

    // Read once per window; FormShow uses it to decide whether new loans get a number rule.
    AutoLendNumbering = IsAutoNumberOn(SwitchLendNumber);
}

TSelectArchivesLendForm::~TSelectArchivesLendForm()
{
    // The handler captures this window, so it is dropped before the base part is torn down and a
    // late repaint cannot call into a half-destroyed object.
    DBGrid->OnApplyCellAttr = nullptr;
    DS->ClearHandlers();
}

void TSelectArchivesLendForm::buildDefinitions()
{
    struct Column {
        const char* field;
        const char* caption;
        const char* kind;
        const char* find;
        bool required;
        bool shown;
    };
    // The order matters beyond the grid: PrintRequest copies the first six shown columns, LEND_ID
    // to NOTE, into fixed print entries. Moving or inserting a column among them changes what the
    // templates receive.
    static const Column columns[] = {
        {"LEND_ID", "借阅编号", "C", "", true, true},
        {"LEND_DATE", "借阅日期", "D", "D", true, true},
        {"LEND_NAME", "借阅人员", "C", "DT", true, true},
        {"RETURN_LIMIT_DATE", "归还期限", "D", "D", false, true},
        {"RETURN_DATE", "归还日期", "D", "D", false, true},
        {"NOTE", "备注", "C", "T", false, true},
        {"CREATE_NAME", "建档人员", "C", "T", false, true},
        {"CREATE_DATE", "建档日期", "D", "D", false, true},
        {"EDIT_NAME", "修改人员", "C", "T", false, true},
        {"EDIT_DATE", "修改日期", "D", "D", false, true},
        {"ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", "C", "", true, false},
    };
    LendFields.SetLength(0);
    LendPrintFields.SetLength(0);
    for (const Column& c : columns) {
        TFieldsData d;
        d.FieldName = QString::fromLatin1(c.field);
        d.Caption = QString::fromUtf8(c.caption);
        d.Kind = QString::fromLatin1(c.kind);
        d.FindCaption = d.Caption;
        d.FindType = QString::fromLatin1(c.find);
        d.Required = c.required;
        d.Visible = c.shown;
        // Hidden columns get -2, shown dates the fixed date width and the others 0. So
        // ARCHIVE_RECORD_ID gets -2, LEND_DATE 13 and NOTE 0.
        d.Width = !c.shown ? -2 : d.Kind == QLatin1String("D") ? DateColumnWidth : 0;
        LendFields.Append(d);
        if (!c.shown)
            continue;
        TPrintFields p;
        p.FieldName = d.FieldName;
        p.Caption = d.FieldName == QLatin1String("NOTE") ? QStringLiteral("借阅备注") : d.Caption;
        // Matches the "D," prefix of the detail data set spec in PrintRequest.
        p.DataSetLetter = QStringLiteral("D");
        // Offered to the template editor among both the single-value and the row fields.
        p.InBraces = true;
        p.InBrackets = true;
        LendPrintFields.Append(p);
    }
    Query->SetFieldsData(LendFields);
    DBGrid->SetFieldsData(LendFields);

    TCheckData check;
    check.Fields[0] = {QStringLiteral("LEND_ID"), QStringLiteral("LEND_ID"), QString(), QString(), QStringLiteral("C")};
    check.KeyField = QStringLiteral("LEND_ID");
    check.SelectHead = LendIdCheckHead;
    check.Message = QStringLiteral("借阅编号重复");
    check.IsDuplicateCheck = true;
    CheckData.SetLength(0);
    CheckData.Append(check);
    Query->SetCheckData(CheckData);
}

void TSelectArchivesLendForm::ReadRights()
{
    QXChild->GetProgramRights(ProgramGroupName, ProgramName, FormRights, CurrentUserID);
}

void TSelectArchivesLendForm::FormShow()
{
    ReadRights();
    TQXAppPopForm::FormShow();
    // Set after the base FormShow so that this condition has the last word: printing needs both
    // the right and a chooser from the opener.
    Button_Print->setEnabled(FormRights.Print && bool(Setup.OpenTemplateChooser));

    // Emptied first, because showing the window again would otherwise append every rule a second
    // time.
    InsertData.SetLength(0);
    auto rule = [this](const QString& field, const QString& caption, const QString& kind, const QString& value,
                       int digits = 0) {
        TInsertData r;
        r.FieldName = field;
        r.Caption = caption;
        r.Kind = kind;
        r.Value = value;
        r.Digits = digits;
        InsertData.Append(r);
    };
    rule(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("A"), CurrentUserName);
    rule(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("A"), ServerDateText);
    rule(QStringLiteral("LEND_DATE"), QStringLiteral("借阅日期"), QStringLiteral("A"), ServerDateText);
    // Without automatic numbering no rule supplies LEND_ID, although the column stays required.
    if (AutoLendNumbering)
        rule(QStringLiteral("LEND_ID"), QStringLiteral("借阅编号"), QStringLiteral("Y"), QString(), 12);
    Query->SetInsertData(InsertData);
    EditData.SetLength(0);
    EditData.Append({QStringLiteral("EDIT_NAME"), QString(), CurrentUserName});
    EditData.Append({QStringLiteral("EDIT_DATE"), QString(), ServerDateText});
    Query->SetEditData(EditData);
    OpenLendings();
}

// Follows the opener's current row at the time of the call, and is empty when there is no owner
// row to read.
QString TSelectArchivesLendForm::VolumeRecordId() const
{
    return HaveOwners() ? Setup.VolumeDataSet->Text(QStringLiteral("ARCHIVE_RECORD_ID")) : QString();
}

// Heading and loans are both taken from the opener's current row, so this has to run again
// whenever that row changes.
void TSelectArchivesLendForm::OpenLendings()
{
    const auto volumeText = [this](const QString& field) {
        TQXQuery* v = Setup.VolumeDataSet;
        return HaveOwners() && v->HasField(field) ? v->Text(field) : QString();
    };
    Label240->setText(OwnerHeading(Setup.VolumeIdCaption, volumeText(QStringLiteral("ARCHIVE_ID")),
                                   Setup.VolumeTitleCaption, volumeText(QStringLiteral("ARCHIVE_NAME"))));
    Query->CloseQuery();
    // The volume id is bound to the statement's single placeholder, not joined into the text; the
    // sort clause is appended as it stands, so it must bring its own leading space.
    Query->SetSql(LendSelect + SortClause, {VolumeRecordId()});
    Query->OpenQuery();
}

// The editor works on this list's own Query and receives the volume id separately, so a new loan
// can be tied to its volume even when the list is empty.
void TSelectArchivesLendForm::openEditor(bool adding)
{
    ShowAndFree(new TEditArchivesLendForm(Query, FormRights, VolumeRecordId(), adding, this),
                [](TEditArchivesLendForm& editor) { editor.ShowModal(); });
}

void TSelectArchivesLendForm::button_addClick(QObject*)
{
    // An empty list is fine here, unlike in button_editClick, which needs a row to work on.
    if (!Query->Active())
        return;
    openEditor(true);
}

void TSelectArchivesLendForm::button_editClick(QObject*)
{
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(QStringLiteral("没有档案资料"));
        return;
    }
    openEditor(false);
}

// Builds the combined print list inside Setup.VolumePrintFields itself. Calling it again is
// harmless, since the same six entries are overwritten.
TLendPrintRequest TSelectArchivesLendForm::PrintRequest()
{
    TPrintFieldsArray& volume = Setup.VolumePrintFields;
    // Only ever grows the list: 30 entries become 46, while 60 stay 60 and keep those from index
    // 46 on.
    if (volume.Length() < LendEntriesStart + LendEntries)
        volume.SetLength(LendEntriesStart + LendEntries);
    // Index 40 takes LEND_ID and index 45 takes NOTE; the later print fields, from CREATE_NAME on,
    // are not copied.
    for (int i = 0; i < LendEntries && i < LendPrintFields.Length(); ++i)
        volume[LendEntriesStart + i] = LendPrintFields[i];
    TLendPrintRequest r;
    r.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
    r.DetailDataSetSpec = QStringLiteral("D,SelectArchivesLendForm.Query");
    r.PrintFieldsMD = volume;
    r.TemplateTable = QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE");
    // The top type id with "N" added, so type "3" gives "3N".
    r.PrintIndex = Setup.TopTypeId + QStringLiteral("N");
    r.TemplateKind = 2;
    r.ExcelReportName = QStringLiteral("档案借阅");
    r.ExcelRowNumberCaption = QStringLiteral("序号");
    return r;
}

void TSelectArchivesLendForm::Button_PrintClick(QObject*)
{
    if (!Setup.OpenTemplateChooser)
        return;
    const TLendPrintRequest request = PrintRequest();
    // The window is disabled while the chooser runs. The catch block enables it again before
    // passing the exception on, since otherwise a failed print would leave the window unusable.
    setEnabled(false);
    try {
        Setup.OpenTemplateChooser(request, this);
    } catch (...) {
        setEnabled(true);
        throw;
    }
    setEnabled(true);
}

// Reads the dates of the row being painted, not of the query's current record. The column plays no
// part, so all cells of a row get the same marking.
void TSelectArchivesLendForm::DBGridApplyCellAttr(const TGridField& field, TGridCanvas& canvas,
                                                  TGridDrawState state) const
{
    // The grid may paint rows that have no record behind them, and those must not be looked up.
    if (field.Row < 0 || field.Row >= Query->RecordCount())
        return;
    const int returned = Query->FieldIndex(QStringLiteral("RETURN_DATE"));
    const int due = Query->FieldIndex(QStringLiteral("RETURN_LIMIT_DATE"));
    if (returned < 0 || due < 0)
        return;
    const auto text = [this, &field](int index) {
        return TQXQuery::FieldText(Query->RowValue(field.Row, index), Query->FieldInfo(index).Type);
    };
    ColourLendCell(text(returned), text(due), ServerDateText, state & gdSelected, canvas);
}

// Returns false only when the browse right is missing, after a warning; true comes once the modal
// window has closed.
bool OpenLendingList(const TLendListSetup& setup, QWidget* owner)
{
    auto* form = new TSelectArchivesLendForm(setup, owner);
    form->ReadRights();
    if (!form->FormRights.Browse) {
        // Copied out because the form is deleted before the warning is shown.
        const QString program = form->ProgramName;
        delete form;
        ShowWarning(QStringLiteral("您没有在程序\"") + program + QStringLiteral("\"中的权限"));
        return false;
    }
    ShowAndFree(form, [](TSelectArchivesLendForm& f) {
        f.raise();
        f.exec();
    });
    return true;
}
