/*
 * Lets the user browse, sort and print documents joined to the master records they belong to. The
 * setup gives the base workspace its tables, aliases and lengths, and the overrides turn the field
 * rows into a SELECT and into grid and print columns. The captions collected on the way are passed
 * on to the attachment lists. The buttons under the grid act on the current row of Query, so the
 * SELECT must deliver the record and type ids they read. Rights and registered openers decide
 * which of those buttons are enabled.
 */
#include "QueryArchiveDetailFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "SelectArchivesDetailFormUnit.h"
#include "ShowArchivesFormUnit.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// JoinTail and the find-all statement in the setup spell this name out again, so all of them must
// change together.
const QString DocumentTable = QStringLiteral("QX_ARCHIVE_DETAIL_TABLE");
// The join names every column by its table, since the audit columns are in both.
const QString JoinTail = QStringLiteral(" FROM QX_ARCHIVE_DETAIL_TABLE A INNER JOIN QX_ARCHIVE_MASTER_TABLE B "
                                        "ON A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID ");

// The document's columns in the list's order before the field rows rearrange them.
const QStringList& documentColumns()
{
    // Built on the first call and shared afterwards: 4 leading columns, 4 dates, 12 texts, the
    // note, 6 numbers and 4 audit columns make 31.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("DETAIL_RECORD_ID"),
                      QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("DETAIL_ARCHIVE_NAME")};
        for (int i = 1; i <= 4; ++i)
            c << QStringLiteral("DETAIL_DATE_FIELD%1").arg(i);
        for (int i = 1; i <= 12; ++i)
            c << QStringLiteral("DETAIL_TEXT_FIELD%1").arg(i);
        c << QStringLiteral("DETAIL_TEXT_NOTE");
        for (int i = 1; i <= 6; ++i)
            c << QStringLiteral("DETAIL_NUMBER_FIELD%1").arg(i);
        c << QStringLiteral("EDIT_NAME") << QStringLiteral("EDIT_DATE") << QStringLiteral("CREATE_NAME")
          << QStringLiteral("CREATE_DATE");
        return c;
    }();
    return columns;
}


TTypeTreeWorkspaceSetup detailQuerySetup()
{
    TTypeTreeWorkspaceSetup s;
    s.FormName = QStringLiteral("QueryArchiveDetailForm");
    s.Caption = DetailRecordWord + QStringLiteral("查询窗口");
    s.ProgramGroupName = QStringLiteral("档案管理");
    s.ProgramName = DetailQueryProgramName;
    s.Table = DocumentTable;
    // The aliases in this setup must match JoinTail: A is the document table, B the master table,
    // and the type id is selected from B.
    s.TypeAlias = QStringLiteral("B");
    s.KeyColumn = QStringLiteral("A.DETAIL_RECORD_ID");
    s.FieldTable = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
    s.LayoutTable = QStringLiteral("SYS_QUERY_ARCHIVE_DETAIL_TABLE");
    s.FindCaption = DetailRecordWord;
    s.FindAllDataSql = QStringLiteral("SELECT  *  FROM  QX_ARCHIVE_DETAIL_TABLE ");
    s.DefaultOrder = QStringLiteral(" ORDER BY A.DETAIL_ARCHIVE_ID");
    // SortFields holds bare column names, which need this alias because some of them exist in both
    // tables.
    s.SortAlias = QStringLiteral("A");
    s.DetailValueLists = true;
    // BuildColumnDefinitions keeps 7 entries back for its fixed columns, so a length of 50 leaves
    // room for 43 field rows.
    s.FieldsDataLength = 50;
    s.PrintFieldsLength = 50;
    return s;
}

// Makes a text row with find type T. The display width is stored as text because
// BuildColumnDefinitions parses it from text for every row.
TFieldRow defaultRow(const char* name, const char* caption, int width, int displayWidth, int order)
{
    TFieldRow r;
    r.FieldName = QString::fromLatin1(name);
    r.DisplayName = QString::fromUtf8(caption);
    r.Type = QStringLiteral("String");
    r.FindType = QStringLiteral("T");
    r.Width = width;
    r.DisplayWidth = QString::number(displayWidth);
    r.Order = order;
    return r;
}

} // namespace

TQueryArchiveDetailForm::TQueryArchiveDetailForm(QWidget* owner) : TTypeTreeWorkspace(detailQuerySetup(), owner)
{
    setObjectName(QStringLiteral("QueryArchiveDetailForm"));
    // Takes its size from the main window's client area but never goes below 640 by 480.
    setFixedSize(qMax(MainClientWidth - 10, 640), qMax(MainClientHeight - 36, 480));

    // Browsing only: the record buttons are gone, so their keys do nothing.
    MakeBrowseOnly();
    // The handler works on the three strip buttons, so DS should not change state until they have
    // been created below.
    DS->OnStateChange = [this](QObject*) { setButtons(); };
    button_print->OnClick = [this](QObject* s) { button_printClick(s); };
    {
        QPalette p = DBGrid1->palette();
        p.setColor(QPalette::Base, BgrColor(0xFF97CB));
        DBGrid1->setPalette(p);
    }

    auto* strip = new QWidget(GridPanel);
    strip->setObjectName(QStringLiteral("Panel5"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 2, 0, 2);
    // This stretch and the one added after the buttons keep them centred in the strip.
    stripLayout->addStretch(1);
    // Captures the strip and its layout by reference, so it can only be used inside this
    // constructor.
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, strip);
        b->setObjectName(QString::fromLatin1(name));
        stripLayout->addWidget(b);
        return b;
    };
    SpeedButton1 = button("SpeedButton1", QStringLiteral("档案资料"));
    SpeedButton2 = button("SpeedButton2", QStringLiteral("电子文档资料"));
    SpeedButton3 = button("SpeedButton3", QStringLiteral("图片资料"));
    stripLayout->addStretch(1);
    // Relies on GridPanel having a vertical box layout; the cast gives null for any other kind.
    qobject_cast<QVBoxLayout*>(GridPanel->layout())->addWidget(strip);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    setButtons();
}

// Works the button states out again before showing, so rights or openers set after construction
// take effect.
void TQueryArchiveDetailForm::PrepareShow() { setButtons(); }

void TQueryArchiveDetailForm::setButtons()
{
    // The documents' attachment lists are set once each is part of the program.
    const TDocumentAttachmentOpeners& open = DocumentAttachmentOpeners();
    // Stays enabled even without rows, since its click handler checks for an empty query and
    // warns.
    SpeedButton1->setEnabled(true);
    // Needs both the currency right and a registered opener; an empty function object counts as
    // false.
    SpeedButton2->setEnabled(FormRights.Currency && bool(open.Files));
    SpeedButton3->setEnabled(FormRights.Currency && bool(open.Pictures));
    // Only ever switches printing off. With a chooser present the button keeps the state it had.
    if (!PrintChooser())
        button_print->setEnabled(false);
}

// ---- Field rows and columns --------------------------------------------------------------------

QList<TFieldRow> TQueryArchiveDetailForm::DefaultFieldRows() const
{
    // Used for the columns when the type has no field rows: number, title and note.
    return {defaultRow("DETAIL_ARCHIVE_ID", "资料编号", 30, 20, 1),
            defaultRow("DETAIL_ARCHIVE_NAME", "资料名称", 180, 80, 2),
            defaultRow("DETAIL_TEXT_NOTE", "备注", 255, 120, 21)};
}

// Selects each document column once, with those named in the field rows first and in their order.
// Rows for the title and then the number give A.ARCHIVE_RECORD_ID, A.DETAIL_ARCHIVE_NAME,
// A.DETAIL_ARCHIVE_ID, then the remaining columns. Without rows the order of documentColumns
// stands. The text ends after the join, with no WHERE or ORDER BY.
QString TQueryArchiveDetailForm::BuildBaseSelect() const
{
    QStringList placed{QStringLiteral("ARCHIVE_RECORD_ID")};
    // A name found here is selected from A without a check against documentColumns, so it must be
    // a column of the document table.
    for (const TFieldRow& row : FieldRows) {
        if (!placed.contains(row.FieldName))
            placed << row.FieldName;
    }
    for (const QString& column : documentColumns()) {
        if (!placed.contains(column))
            placed << column;
    }
    QStringList select;
    for (const QString& column : placed)
        select << QStringLiteral("A.") + column;
    // The type id comes from the master record; SpeedButton1Click and the last hidden column read
    // it.
    select << QStringLiteral("B.ARCHIVE_TYPE_ID");
    return QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + JoinTail;
}

void TQueryArchiveDetailForm::storeFieldCaption(const QString& field, const QString& caption)
{
    // The prefix test keeps generic captions to document fields. A field that fits no branch is
    // ignored.
    const int index = GenericCaptionIndex(field);
    if (index >= 0 && field.startsWith(QLatin1String("DETAIL_")))
        DetailFieldCaptions[size_t(index)] = caption;
    else if (field == QLatin1String("DETAIL_ARCHIVE_ID"))
        DocumentIdCaption = caption;
    else if (field == QLatin1String("DETAIL_ARCHIVE_NAME"))
        DocumentTitleCaption = caption;
}

// Fills FieldsData in three runs: the field rows from 0 to n - 1, four audit columns from n, and
// three key columns from n + 4. PrintFields gets the field rows only, at the same indexes.
void TQueryArchiveDetailForm::BuildColumnDefinitions()
{
    const QList<TFieldRow> rows = FieldRows.isEmpty() ? DefaultFieldRows() : FieldRows;
    const QString alias = QStringLiteral("A");
    int k = 0;
    for (const TFieldRow& row : rows) {
        // Leaves room for the 4 audit and 3 key columns. With length 50 the last row goes to 42, n
        // is 43 and the final key column lands on 49. Further rows are dropped.
        if (k >= FieldsData.Length() - 7)
            break;
        const QString kind = ColumnKindOfFieldType(row.Type);
        // The width is rounded to the nearest whole number, so 79.6 becomes 80.
        SetColumn(k, row.FieldName, row.DisplayName, int(std::lround(MoneyTextToFloat(row.DisplayWidth))), kind,
                  row.FindType, true);
        FieldsData[k].FindAlias = alias;
        // The number column carries the total label, the title counts the rows, and numeric
        // columns are summed. The two names are tested first, so their footers win over the kind.
        if (row.FieldName == QLatin1String("DETAIL_ARCHIVE_ID"))
            FieldsData[k].Footer = QStringLiteral("合计");
        else if (row.FieldName == QLatin1String("DETAIL_ARCHIVE_NAME"))
            FieldsData[k].Footer = QStringLiteral("@Count");
        else if (kind == QLatin1String("N"))
            FieldsData[k].Footer = QStringLiteral("@Sum");
        storeFieldCaption(row.FieldName, row.DisplayName);
        // The two lists run in parallel: a caption and its field share an index. They are only
        // appended to here, so they must be empty on entry.
        if (row.OrderType == QStringLiteral("是")) {
            SortCaptions << row.DisplayName;
            SortFields << row.FieldName;
        }
        SetPrintField(PrintFields, k, row.FieldName, row.DisplayName, false, true);
        PrintFields[k].DataSetLetter = QStringLiteral("D");
        ++k;
    }
    const int n = k;
    struct TAudit {
        const char* field;
        const char* caption;
        bool date;
    };
    // The document's own audit columns: a find on them names alias A, never the volume's.
    const TAudit audit[] = {{"CREATE_NAME", "建档人员", false}, {"CREATE_DATE", "建档日期", true},
                            {"EDIT_NAME", "修改人员", false},   {"EDIT_DATE", "修改日期", true}};
    int i = n;
    for (const TAudit& a : audit) {
        // Audit columns start with width 0. Dates use D for both kind and find type, while names
        // use C and T.
        SetColumn(i, QString::fromLatin1(a.field), QString::fromUtf8(a.caption), 0,
                  a.date ? QStringLiteral("D") : QStringLiteral("C"), a.date ? QStringLiteral("D") : QStringLiteral("T"),
                  true);
        FieldsData[i].FindAlias = alias;
        ++i;
    }
    // The three key columns fill the rest of the reserve and have an empty find type.
    // BuildBaseSelect selects all of them.
    SetColumn(n + 4, QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("记录编号"), 0, QStringLiteral("C"), QString(),
              false, true);
    SetColumn(n + 5, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_RECORD_ID"), 0, QStringLiteral("C"),
              QString(), false, true);
    SetColumn(n + 6, QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), 0, QStringLiteral("C"),
              QString(), false, true);
}

// ---- The buttons below the grid ----------------------------------------------------------------

void TQueryArchiveDetailForm::SpeedButton1Click()
{
    // An inactive query is caught first, so IsEmpty is asked only of an open one.
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(QStringLiteral("没有") + DetailRecordWord + QStringLiteral(",不能显示档案资料"));
        return;
    }
    // The view lives on the stack and ShowModal blocks until it closes, so its fields must be set
    // before that call.
    TShowArchivesForm view;
    view.ArchiveRecordId = Query->Text(QStringLiteral("ARCHIVE_RECORD_ID"));
    view.ArchiveTypeId = Query->Text(QStringLiteral("ARCHIVE_TYPE_ID"));
    view.RootTypeId = RootTypeId;
    view.CurrencyRight = FormRights.Currency;
    ForceFocusWindow(&view);
    view.ShowModal();
}

// Shared by the document and picture buttons: checks for a current row, picks the opener and keeps
// the button disabled while the list is open.
void TQueryArchiveDetailForm::openList(QPushButton* button, bool pictures, const QString& emptyMessage)
{
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(emptyMessage);
        return;
    }
    const TDocumentAttachmentOpener opener =
        pictures ? DocumentAttachmentOpeners().Pictures : DocumentAttachmentOpeners().Files;
    // Returns without a message, since setButtons already disables a button that has no opener.
    if (!opener)
        return;
    // Read-only: the list may show and export, never add.
    TDocumentAttachmentRequest request;
    // Hands over the window's own query, not a copy of its rows.
    request.Documents = Query;
    request.MayAdd = false;
    // These captions were gathered by storeFieldCaption while the columns were built, so the list
    // uses the same wording as the grid.
    request.DocumentIdCaption = DocumentIdCaption;
    request.DocumentTitleCaption = DocumentTitleCaption;
    // Stops a second click from opening the list again while the opener runs. The catch block
    // enables the button on failure too and passes the exception on.
    button->setEnabled(false);
    try {
        opener(request, nullptr);
    } catch (...) {
        button->setEnabled(true);
        throw;
    }
    button->setEnabled(true);
}

void TQueryArchiveDetailForm::SpeedButton2Click()
{
    openList(SpeedButton2, false,
             QStringLiteral("没有") + DetailRecordWord + QStringLiteral(",不能有") + DetailRecordWord
                 + QStringLiteral("电子文档"));
}

void TQueryArchiveDetailForm::SpeedButton3Click()
{
    openList(SpeedButton3, true,
             QStringLiteral("没有") + DetailRecordWord + QStringLiteral(",不能有") + DetailRecordWord
                 + QStringLiteral("图片资料"));
}

// ---- Printing ----------------------------------------------------------------------------------

TPrintHandOff TQueryArchiveDetailForm::PrintHandOff() const
{
    TPrintHandOff h;
    // The suffix gives this window its own print index for the same root type: a root id of 12
    // becomes 12Q.
    h.PrintIndex = RootTypeId + QStringLiteral("Q");
    h.TemplateKind = 1;
    h.PrintFieldsM = PrintFields;
    h.TemplateTable = QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE");
    h.DefaultDataSet = Query;
    // The add right decides here whether templates may be edited.
    h.EditRight = FormRights.Add;
    h.ExcelEnabled = true;
    h.ExcelDataSet = Query;
    h.ExcelReportName = DetailRecordWord + QStringLiteral("查询");
    h.ExcelNumbered = true;
    // The count equals PrintFieldsLength in the setup; change both together.
    h.ExcelFieldsFrom(PrintFields, 50);
    return h;
}

void TQueryArchiveDetailForm::button_printClick(QObject*)
{
    // The hand-off is built at each click, so it carries the current root type, print fields and
    // rights.
    PrintListThroughChooser(Query, PrintHandOff());
}

// Returns the form as a plain QWidget, so a caller needs no knowledge of its class.
QWidget* CreateQueryArchiveDetailForm(QWidget* owner) { return new TQueryArchiveDetailForm(owner); }
