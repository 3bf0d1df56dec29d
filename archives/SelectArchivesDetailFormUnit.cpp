/*
 * Lists the documents of one volume and runs the work on them: editing, deletion, printing, import
 * and attachments. FormShow prepares the rules, reads the field rows of the top type, derives the
 * select list and column definitions from them, and then calls OpenDocuments, which fetches the
 * rows. Changing the field settings repeats that chain in the same order. Larger tasks go to other
 * windows through registered openers or set-up records, and most of them share Query. Button
 * states depend on the rights, the registered openers and the query's state, so DSStateChange
 * applies them again after state changes.
 */
#include "SelectArchivesDetailFormUnit.h"
#include "ArchiveLookupsUnit.h"
#include "FieldDefinitionStoreUnit.h"
#include "ArchiveDeletionUnit.h"
#include "QX3DLABELUnit.h"
#include "QXDataSourceUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "SchemaUnit.h"
#include "SelectItemFormUnit.h"
#include "SetArchiveFieldFormUnit.h"
#include "SysRoutinesUnit.h"
#include "TypeTreeWorkspaceUnit.h"
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString DocumentTable = QStringLiteral("QX_ARCHIVE_DETAIL_TABLE");
const QString FieldTable = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
const QString VolumeKey = QStringLiteral("ARCHIVE_RECORD_ID");
const QString DocumentKey = QStringLiteral("DETAIL_RECORD_ID");
const QString DocumentNumber = QStringLiteral("DETAIL_ARCHIVE_ID");
const QString DocumentTitle = QStringLiteral("DETAIL_ARCHIVE_NAME");
const QString DocumentNote = QStringLiteral("DETAIL_TEXT_NOTE");
const QString Verified = QStringLiteral("已审核");
const QString DefaultSort = QStringLiteral(" ORDER BY DETAIL_ARCHIVE_ID");
const QString VolumeCondition = QStringLiteral(" AND ARCHIVE_RECORD_ID = ?");
// Size of both ColumnDefs and PrintFields; entries past it are dropped by BuildColumnDefs.
constexpr int ColumnEntries = 40;
// Entries 41..80 of the combined print list are the documents'.
constexpr int DocumentPrintStart = 40;
constexpr int CombinedPrintEntries = 80;
// Index of the document number's check in CheckDefs. The constructor must append that check first,
// because the message, the volume condition and the focus control are set through this index.
constexpr int NumberCheck = 0;
// Wide enough for "YYYY-MM-DD" in the grid's font, in characters.
constexpr int AuditDateWidth = 12;

// One column of the built-in set. The rows serve twice: writeDefaultRows stores them for a type
// that has none, and BuildColumnDefs falls back on them when no field rows are available.
struct TDefaultRow {
    const char* field;
    const char* caption;
    int width;
    int displayWidth;
    int order;
};
const TDefaultRow DefaultRows[] = {
    {"DETAIL_ARCHIVE_ID", "资料编号", 30, 20, 1},
    {"DETAIL_ARCHIVE_NAME", "资料名称", 180, 80, 2},
    {"DETAIL_TEXT_NOTE", "备注", 255, 120, 21},
};

QString rowText(TQXQuery* q, int row, const char* name)
{
    // The row is addressed by index, not through the current row. A column the query does not have
    // gives an empty string.
    const int f = q->FieldIndex(QString::fromLatin1(name));
    return f < 0 ? QString() : TQXQuery::FieldText(q->RowValue(row, f), q->FieldInfo(f).Type);
}

TFieldsData column(const QString& field, const QString& caption, const QString& kind, const QString& find,
                   int width, bool visible)
{
    TFieldsData d;
    d.FieldName = field;
    d.Caption = caption;
    d.FindCaption = caption;
    d.Kind = kind;
    d.FindType = find;
    // A hidden column gets width -2 whatever width is passed.
    d.Width = visible ? width : -2;
    d.Visible = visible;
    return d;
}

} // namespace

TDocumentImportOpener& DocumentImportOpener()
{
    // The slot starts empty and stays so until an opener is assigned, so its users test it before
    // enabling a button or calling it.
    static TDocumentImportOpener opener;
    return opener;
}

TDocumentAttachmentOpeners& DocumentAttachmentOpeners()
{
    static TDocumentAttachmentOpeners openers;
    return openers;
}

// ---- Creation -------------------------------------------------------------------------------------

TSelectArchivesDetailForm::TSelectArchivesDetailForm(const TDocumentListSetup& setup, QWidget* owner)
    : TOwnerStepListForm(owner), Setup(setup)
{
    setObjectName(QStringLiteral("SelectArchivesDetailForm"));
    setWindowTitle(DetailRecordWord + QStringLiteral("显示窗口"));
    setFixedSize(957, 550);
    FormRights = Setup.Rights;
    // The other methods consult FormRights, so cutting it down here is enough to take adding and
    // printing out of a read-only list.
    if (Setup.ReadOnly) {
        FormRights.Add = false;
        FormRights.Print = false;
    }

    auto* top = new QVBoxLayout(Panel3);
    top->setContentsMargins(0, 4, 0, 4);
    Label240 = new TQX3DLabel(Panel3);
    Label240->setObjectName(QStringLiteral("Label240"));
    Label240->SetCaption(QStringLiteral("查找条件："));
    // As wide as the top panel, the text centred.
    Label240->SetAutoSize(false);
    Label240->SetAlignment(Qt::AlignCenter);
    Label240->setMinimumHeight(20);
    top->addWidget(Label240);

    PanelShow = new QLabel(QStringLiteral("正在处理数据......"), Panel1000);
    PanelShow->setObjectName(QStringLiteral("PanelShow"));
    PanelShow->setAlignment(Qt::AlignCenter);
    QFont showFont(QStringLiteral("隶书"));
    showFont.setPixelSize(35);
    showFont.setBold(true);
    PanelShow->setFont(showFont);
    PanelShow->setAutoFillBackground(true);
    QPalette showColours = PanelShow->palette();
    showColours.setColor(QPalette::Window, BgrColor(0xF1E16D));
    PanelShow->setPalette(showColours);
    PanelShow->hide();

    // First row: the record buttons with the import, bulk delete and the two attachment lists.
    auto* buttons = qobject_cast<QHBoxLayout*>(Panel2->layout());
    // The inherited find button serves as the import button here, with its text and its handler
    // both replaced.
    button_find->setText(QStringLiteral("导入Excel"));
    Button_AllDelete = new TQXBitButton(QStringLiteral("Button_AllDelete"), QStringLiteral("批量删除"), Panel2);
    button_File = new TQXBitButton(QStringLiteral("button_File"), QStringLiteral("电子文档"), Panel2);
    button_Picture = new TQXBitButton(QStringLiteral("button_Picture"), QStringLiteral("图片资料"), Panel2);
    // Each position is looked up again because the insertion before it shifts the indexes. The
    // resulting order is bulk delete, print, electronic documents, pictures.
    buttons->insertWidget(buttons->indexOf(Button_Print), Button_AllDelete);
    buttons->insertWidget(buttons->indexOf(Button_Print) + 1, button_File);
    buttons->insertWidget(buttons->indexOf(button_File) + 1, button_Picture);
    button_save->setVisible(false);
    button_cancel->setVisible(false);
    // Both stay off until FormShow knows whether adding is possible.
    button_find->setEnabled(false);
    Button_AllDelete->setEnabled(false);

    // Second row: the field settings and the volume steps.
    buttons->removeWidget(button_Ok);
    button_Ok->setText(QStringLiteral("设置"));
    AddStepRow({button_Ok});

    // The data source enables these three in browse state only.
    DS->Button_Prior = button_File;
    DS->Button_Next = button_Picture;
    DS->Button_First = button_Ok;
    // Printing goes through the template chooser only.
    if (!PrintChooser())
        DS->Button_Print = nullptr;
    DS->OnStateChange = [this](QObject* s) { DSStateChange(s); };

    button_find->OnClick = [this](QObject* s) { button_findClick(s); };
    Button_AllDelete->OnClick = [this](QObject* s) { Button_AllDeleteClick(s); };
    Button_Print->OnClick = [this](QObject* s) { Button_PrintClick(s); };
    button_File->OnClick = [this](QObject* s) { button_FileClick(s); };
    button_Picture->OnClick = [this](QObject* s) { button_PictureClick(s); };

    // The lengths are fixed here once; later rebuilds blank and refill the entries and do not
    // resize the arrays.
    ColumnDefs.SetLength(ColumnEntries);
    PrintFields.SetLength(ColumnEntries);

    DBGrid->FormName = QStringLiteral("SelectArchivesDetailForm");
    DBGrid->LayoutTableName = QStringLiteral("SYS_ARCHIVE_DETAIL_TABLE");
    DBGrid->DatabaseName = QXDatabaseName;
    DBGrid->UserId = CurrentUserID;
    DBGrid->KeepColumnOrder = true;
    DBGrid->HundredRows = true;
    DBGrid->SetFooterRowCount(1);
    DBGrid->SumList.Active = true;
    {
        QPalette p = DBGrid->palette();
        p.setColor(QPalette::Button, BgrColor(0x93FFFF)); // the footer row
        DBGrid->setPalette(p);
        QPalette fixed = DBGrid->horizontalHeader()->palette();
        fixed.setColor(QPalette::Button, BgrColor(0xFFC246));
        DBGrid->horizontalHeader()->setPalette(fixed);
    }
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click on the grid restores the default layout at once, without a menu.
    connect(DBGrid, &QWidget::customContextMenuRequested, this, [this] { DBGrid->RestoreDefaultLayout(); });

    Query->SetDatabaseName(QXDatabaseName);
    Query->SetTableName(DocumentTable);
    Query->SetQyMaster(Setup.Master);
    Query->SetFieldsData(ColumnDefs);
    DBGrid->SetFieldsData(ColumnDefs);

    QyFieldName = new TQXQuery(this);
    QyFieldName->setObjectName(QStringLiteral("QyFieldName"));
    QyFieldName->SetDatabaseName(QXDatabaseName);
    QyFieldName->SetTableName(FieldTable);

    // Builds a duplicate check on one column of the document table. The statement head ends in
    // WHERE so that the condition can follow it. The document number's check is later narrowed to
    // the volume by OpenDocuments, while the record key's check gets no such limit.
    const auto check = [](const QString& field, const QString& message) {
        TCheckData c;
        c.Fields[0] = {field, field, QString(), QString(), QStringLiteral("C")};
        c.KeyField = field;
        c.SelectHead = QStringLiteral("SELECT ") + field + QStringLiteral(" FROM QX_ARCHIVE_DETAIL_TABLE WHERE ");
        c.Message = message;
        c.IsDuplicateCheck = true;
        return c;
    };
    CheckDefs.SetLength(0);
    CheckDefs.Append(check(DocumentNumber, QStringLiteral("资料编号重复")));
    CheckDefs.Append(check(DocumentKey, QStringLiteral("纪录编号重复")));
    Query->SetCheckData(CheckDefs);

    // Read once for the life of the list; the insert rules and the editor set-up both use this
    // value, so they agree.
    AutoNumbering = IsAutoNumberOn(SwitchDetailNumber);
}

TSelectArchivesDetailForm::~TSelectArchivesDetailForm()
{
    // The state handler captures this form, so it is detached before the form's parts go; a late
    // state change would otherwise call into an object being destroyed.
    DS->ClearHandlers();
    Query->ClearHandlers();
}

// ---- Showing --------------------------------------------------------------------------------------

void TSelectArchivesDetailForm::FormShow()
{
    // The base goes first because the lines below build on its result, such as the enabled state
    // of button_add.
    TQXAppPopForm::FormShow();
    Button_Print->setEnabled(FormRights.Print && bool(PrintChooser()));

    // The rules are built from an empty list, so showing the form again does not double them.
    InsertRules.SetLength(0);
    const auto rule = [this](const QString& field, const QString& caption, const QString& kind, const QString& value,
                             int digits, const QString& prefix) {
        TInsertData r;
        r.FieldName = field;
        r.Caption = caption;
        r.Kind = kind;
        r.Value = value;
        r.Digits = digits;
        r.Prefix = prefix;
        InsertRules.Append(r);
    };
    rule(DocumentKey, QStringLiteral("纪录编号"), QStringLiteral("T"), QString(), 12, WorkstationNumber);
    rule(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("A"), CurrentUserName, 0, QString());
    rule(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("A"), ServerDateText, 0, QString());
    // This rule exists only with automatic numbering. Its condition is still open here and is
    // filled in by OpenDocuments for each volume.
    if (AutoNumbering)
        rule(DocumentNumber, QStringLiteral("资料编号"), QStringLiteral("C"), QString(), 4, QString());
    Query->SetInsertData(InsertRules);
    EditRules.SetLength(0);
    EditRules.Append({QStringLiteral("EDIT_NAME"), QString(), CurrentUserName});
    EditRules.Append({QStringLiteral("EDIT_DATE"), QString(), ServerDateText});
    Query->SetEditData(EditRules);
    Query->SetCheckData(CheckDefs);

    openFieldRows();
    // A type without field rows gets the three defaults stored and read back. A read-only list
    // writes nothing; BuildColumnDefs then shows the same three columns from the built-in set.
    if (QyFieldName->IsEmpty() && !Setup.ReadOnly) {
        writeDefaultRows();
        openFieldRows();
    }
    // The select list and the column definitions must be ready before OpenDocuments, which
    // composes its statement from SelectColumns and the sort fields.
    ArrangeQueryFields();
    ApplyColumnDefs();

    if (IsSystemAdmin && !Setup.ReadOnly) {
        button_Ok->setVisible(true);
    } else {
        button_Ok->setVisible(false);
        // Hiding is not enough, because the data source also holds this button and can enable it.
        // DSStateChange disables it again while it is hidden.
        button_Ok->setEnabled(false);
    }
    button_File->setEnabled(FormRights.Currency && bool(DocumentAttachmentOpeners().Files));
    button_Picture->setEnabled(FormRights.Currency && bool(DocumentAttachmentOpeners().Pictures));
    // Import and bulk delete follow the add button, so they are open just when a document could be
    // added; import also needs a registered opener.
    button_find->setEnabled(button_add->isEnabled() && bool(DocumentImportOpener()));
    Button_AllDelete->setEnabled(button_add->isEnabled());
    OpenDocuments();
}

void TSelectArchivesDetailForm::openFieldRows()
{
    QyFieldName->CloseQuery();
    QyFieldName->SetSql(QStringLiteral("SELECT * FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? "
                                       "ORDER BY FIELD_ORDER"),
                        {Setup.TopTypeId});
    QyFieldName->OpenQuery();
    // The column builders walk the rows by index up to RecordCount, so all of them have to be
    // loaded first.
    QyFieldName->FetchAll();
}

void TSelectArchivesDetailForm::writeDefaultRows()
{
    // Never under the root of the tree.
    if (Setup.TopTypeId.trimmed().isEmpty() || Setup.TopTypeId == QLatin1String("G001"))
        return;
    QList<TFieldDefinition> rows;
    for (const TDefaultRow& row : DefaultRows)
        rows.append({QString::fromLatin1(row.field), QString::fromUtf8(row.caption), QStringLiteral("String"),
                     QString::number(row.width), QString::number(row.displayWidth), QStringLiteral("T"), QString(),
                     QString::number(row.order), QString()});
    // All three or none.
    TFieldDefinitionStore(TFieldDefinitionKind::Documents(), Setup.TopTypeId).InsertRows(rows);
}

// ---- Columns --------------------------------------------------------------------------------------

QString TSelectArchivesDetailForm::NoteFieldKind(const QString& fieldType)
{
    // Kind "N" is what later gives a column a sum in the footer. A type that is not recognised, or
    // is empty, is treated as text.
    if (fieldType == QLatin1String("Integer") || fieldType == QLatin1String("Float"))
        return QStringLiteral("N");
    if (fieldType == QLatin1String("Date"))
        return QStringLiteral("D");
    return QStringLiteral("C");
}

void TSelectArchivesDetailForm::NoteFieldCaption(const QString& fieldName, const QString& caption)
{
    // These two captions follow the field settings and reappear in the duplicate message, the
    // editor and the attachment windows.
    if (fieldName == DocumentNumber)
        DocumentIdCaption = caption;
    else if (fieldName == DocumentTitle)
        DocumentTitleCaption = caption;
    const int index = GenericCaptionIndex(fieldName);
    // The index is tested at both ends, so a column without a generic caption leaves the array
    // untouched.
    if (index >= 0 && index < int(DetailFieldCaptions.size()))
        DetailFieldCaptions[size_t(index)] = caption;
}

void TSelectArchivesDetailForm::ArrangeQueryFields()
{
    // The listed columns in the order of the field rows; the other columns of a document follow, hidden.
    QStringList order;
    const auto place = [&order](const QString& column) {
        // A column keeps the place of its first mention, and later mentions are ignored. The
        // schema test matters because these names are joined into the statement text in
        // OpenDocuments and cannot be bound as values.
        if (!order.contains(column) && IsSchemaColumn(DocumentTable, column))
            order << column;
    };
    if (QyFieldName->Active() && !QyFieldName->IsEmpty()) {
        for (int r = 0; r < QyFieldName->RecordCount(); ++r)
            place(rowText(QyFieldName, r, "FIELD_NAME").trimmed().toUpper());
    } else {
        for (const QString& c : {DocumentNumber, DocumentTitle, DocumentNote})
            place(c);
    }
    // If the field rows list the title and then the number, that order stands and this pass adds
    // just the audit columns. A number or title missing from the rows is added here.
    for (const char* c : {"DETAIL_ARCHIVE_ID", "DETAIL_ARCHIVE_NAME", "CREATE_NAME", "CREATE_DATE", "EDIT_NAME",
                          "EDIT_DATE"})
        place(QString::fromLatin1(c));
    // The last pass brings in the table's remaining columns, such as the record keys, which
    // deletion needs even though the grid hides them.
    if (const TSchemaTable* table = FindSchemaTable(DocumentTable))
        for (const QString& c : table->ColumnNames())
            place(c.toUpper());
    SelectColumns = order;
}

void TSelectArchivesDetailForm::BuildColumnDefs()
{
    // Grid columns and print fields are counted separately, because the audit and key columns go
    // to the grid alone. With the three default rows, 9 of the 40 column entries and 3 of the 40
    // print entries are filled; the rest stay blank as ApplyColumnDefs left them.
    int n = 0;
    const auto add = [this, &n](const TFieldsData& d) {
        if (n < ColumnDefs.Length())
            ColumnDefs[n++] = d;
    };
    int p = 0;
    const auto print = [this, &p](const QString& field, const QString& caption) {
        if (p >= PrintFields.Length())
            return;
        TPrintFields f;
        f.FieldName = field;
        f.Caption = caption;
        f.DataSetLetter = QStringLiteral("D");
        // Offered to the template editor among the row fields only.
        f.InBraces = false;
        f.InBrackets = true;
        PrintFields[p++] = f;
    };
    // Both loops below must set the captions and print fields, since the headings, messages and
    // print list depend on them whichever source is used.
    const bool defined = QyFieldName->Active() && !QyFieldName->IsEmpty();
    if (defined) {
        for (int r = 0; r < QyFieldName->RecordCount(); ++r) {
            const QString field = rowText(QyFieldName, r, "FIELD_NAME").trimmed().toUpper();
            // A field name read from the settings is used only when the table has it.
            if (!IsSchemaColumn(DocumentTable, field))
                continue;
            const QString caption = rowText(QyFieldName, r, "FIELD_DISPLAY_NAME");
            const QString kind = NoteFieldKind(rowText(QyFieldName, r, "FIELD_TYPE").trimmed());
            // The stored width is text and is rounded to whole characters: a value of 12.5 becomes
            // 13.
            TFieldsData d = column(field, caption, kind, rowText(QyFieldName, r, "FIELD_FIND_TYPE").trimmed(),
                                   int(std::lround(MoneyTextToFloat(rowText(QyFieldName, r, "FIELD_DISPLAY_WIDTH")))),
                                   true);
            // The number column carries the word for the total, the title column the count of
            // documents, and the remaining numeric columns their sums.
            if (field == DocumentNumber)
                d.Footer = QStringLiteral("合计");
            else if (field == DocumentTitle)
                d.Footer = QStringLiteral("@Count");
            else if (kind == QLatin1String("N"))
                d.Footer = QStringLiteral("@Sum");
            add(d);
            NoteFieldCaption(field, caption);
            // The two lists run in parallel, so a caption and its field must be added together.
            // Their size decides in OpenDocuments whether the user is asked for an order.
            if (rowText(QyFieldName, r, "FIELD_ORDER_TYPE").trimmed() == QStringLiteral("是")) {
                SortCaptions << caption;
                SortFields << field;
            }
            print(field, caption);
        }
    } else {
        // Nothing is offered for sorting in this branch, so the list falls back on the order by
        // document number.
        for (const TDefaultRow& row : DefaultRows) {
            const QString field = QString::fromLatin1(row.field);
            const QString caption = QString::fromUtf8(row.caption);
            add(column(field, caption, QStringLiteral("C"), QStringLiteral("T"), row.displayWidth, true));
            NoteFieldCaption(field, caption);
            print(field, caption);
        }
    }
    // The audit columns are not passed to print, so they appear in the grid but not in the
    // templates or the Excel export.
    add(column(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), QStringLiteral("T"), 0, true));
    add(column(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D"), QStringLiteral("D"), AuditDateWidth, true));
    add(column(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C"), QStringLiteral("T"), 0, true));
    add(column(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"), QStringLiteral("D"), AuditDateWidth, true));
    // The keys take their field names as captions and stay hidden.
    add(column(VolumeKey, VolumeKey, QStringLiteral("C"), QString(), 0, false));
    add(column(DocumentKey, DocumentKey, QStringLiteral("C"), QString(), 0, false));
}

void TSelectArchivesDetailForm::ApplyColumnDefs()
{
    // Blanking comes first, because a new set with fewer columns would otherwise leave the tail of
    // the old one in place.
    for (TFieldsData& d : ColumnDefs)
        d = TFieldsData();
    for (TPrintFields& p : PrintFields)
        p = TPrintFields();
    // BuildColumnDefs appends to these lists, so without clearing them each rebuild would repeat
    // the entries.
    SortCaptions.clear();
    SortFields.clear();
    BuildColumnDefs();
    Query->SetFieldsData(ColumnDefs);
    DBGrid->SetFieldsData(ColumnDefs);
    // This has to follow BuildColumnDefs, which sets the caption. The caption "资料编号" gives the
    // message "资料编号重复".
    CheckDefs[NumberCheck].Message = DocumentIdCaption + QStringLiteral("重复");
}

// ---- The volume's documents -----------------------------------------------------------------------

QString TSelectArchivesDetailForm::VolumeRecordId() const { return m_volumeId; }

void TSelectArchivesDetailForm::OpenDocuments()
{
    TQXQuery* v = Setup.VolumeDataSet;
    // The id is kept at the time of reading, so VolumeRecordId keeps naming the volume whose
    // documents are listed even if the opener's record set moves later. Without a current volume
    // it is empty.
    m_volumeId = HaveOwners() ? v->Text(VolumeKey) : QString();
    const QString volume = m_volumeId;
    // Document numbers have to be unique within a volume, not across the table: number 1 may exist
    // in two volumes. The bound value must change with each volume stepped to.
    CheckDefs[NumberCheck].ExtraCondition = VolumeCondition;
    CheckDefs[NumberCheck].ExtraValues = {volume};
    for (TInsertData& rule : InsertRules) {
        if (rule.FieldName != DocumentNumber)
            continue;
        // Automatic numbering is limited to the same volume as the duplicate check; with different
        // limits a generated number could be refused as a duplicate.
        rule.Condition = QStringLiteral("ARCHIVE_RECORD_ID = ?");
        rule.ConditionValues = {volume};
    }

    const bool haveVolume = !volume.isEmpty();
    const auto volumeText = [&](const char* field) {
        const QString name = QString::fromLatin1(field);
        // haveVolume is tested first, because the volume record set may be null or closed when
        // there is no volume.
        return haveVolume && v->HasField(name) ? v->Text(name) : QString();
    };
    Label240->SetCaption(OwnerHeading(Setup.VolumeIdCaption, volumeText("ARCHIVE_ID"), Setup.VolumeTitleCaption,
                                      volumeText("ARCHIVE_NAME")));

    // The order is asked for once, while no clause is set and at least two columns can be sorted
    // by. The answer then holds for the volumes stepped to later. With one sortable column, or no
    // answer, the default order is used and the question does not return.
    if (SortClause.isEmpty() && SortFields.size() >= 2)
        ChooseSortOrder(SortCaptions, SortFields, QString(), QStringLiteral("排序方式选择"), SortClause);
    if (SortClause.isEmpty())
        SortClause = DefaultSort;

    Query->CloseQuery();
    // The clause is added directly after the condition, so it must begin with a blank, as
    // DefaultSort does. The volume id travels as a bound value.
    Query->SetSql(QStringLiteral("SELECT ") + SelectColumns.join(QStringLiteral(", "))
                      + QStringLiteral(" FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = ?") + SortClause,
                  {volume});
    Query->DisableControls();
    try {
        Query->OpenQuery();
    } catch (...) {
        // Controls go back on before the error is passed on, so a failed statement does not leave
        // the grid frozen.
        Query->EnableControls();
        throw;
    }
    Query->EnableControls();
    // The column settings are applied after each successful opening, so stepping to another volume
    // keeps the grid's layout.
    if (Query->Active())
        DBGrid->ApplyColumnSettings();
}

bool TSelectArchivesDetailForm::volumeVerified() const
{
    // The status is looked up by record id instead of being taken from the opener's loaded row,
    // which may be older than another user's change.
    return StoredVolumeStatus(VolumeRecordId()) == Verified;
}

// ---- Record operations ----------------------------------------------------------------------------

TDocumentEditorSetup TSelectArchivesDetailForm::EditorSetup(TDocumentEditorOpenMode mode) const
{
    TDocumentEditorSetup s;
    // The editor works on the list's own query, so what it changes shows up in the grid. The field
    // rows and checks go with it so that both windows apply the same rules.
    s.Query = Query;
    s.FieldRows = QyFieldName;
    s.Rights = FormRights;
    s.ArchiveRecordId = VolumeRecordId();
    s.CheckData = CheckDefs;
    s.TopTypeId = Setup.TopTypeId;
    s.DocumentIdCaption = DocumentIdCaption;
    s.DocumentTitleCaption = DocumentTitleCaption;
    s.AutoNumbering = AutoNumbering;
    s.OpenMode = mode;
    return s;
}

void TSelectArchivesDetailForm::openEditor(TDocumentEditorOpenMode mode)
{
    // Add needs an open query but no row: the first document of an empty volume is entered this
    // way.
    if (!Query->Active())
        return;
    OpenDocumentEditor(EditorSetup(mode), this);
}

void TSelectArchivesDetailForm::button_addClick(QObject*) { openEditor(TDocumentEditorOpenMode::Add); }

void TSelectArchivesDetailForm::button_editClick(QObject*)
{
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(QStringLiteral("没有") + DetailRecordWord);
        return;
    }
    openEditor(TDocumentEditorOpenMode::Edit);
}

void TSelectArchivesDetailForm::DBGridDblClick() { openEditor(TDocumentEditorOpenMode::Browse); }

void TSelectArchivesDetailForm::button_deleteClick(QObject*)
{
    if (!Query->Active() || Query->IsEmpty())
        return;
    // The volume id is copied into the callback, so the deletion refers to the volume listed when
    // the button was pressed.
    const QString volume = VolumeRecordId();
    DeleteListedRecord(*Query, [volume](const TQXQuery& q) {
        return TArchiveDeletion(q.DatabaseName())
            .DeleteDocument(volume, q.Text(DocumentKey), TArchiveDeletion::SeenRowOf(q, DocumentTable));
    });
}

int TSelectArchivesDetailForm::DeleteAllDocuments(bool* failed)
{
    // Deletes the listed documents one by one, stops at the first that is refused, and returns how
    // many went. With five documents and the third refused, the result is 2, failed is true and
    // three rows remain. An empty list returns 0 and is no failure. The caller may pass null for
    // the flag.
    if (failed)
        *failed = false;
    if (!Query->Active() || Query->IsEmpty())
        return 0;
    // A pending edit is dropped, since its row is about to be deleted anyway.
    if (Query->InEditOrInsert())
        Query->CancelRecord();
    // The rows not yet loaded are brought in, so that the loop covers the whole volume and not
    // just the part scrolled through.
    Query->FetchAll();
    Query->First();
    try {
        // The master's status lock holds for every document alike.
        Query->CheckDeleteLocks();
    } catch (const EAbort&) {
        // A lock stops the run before anything is deleted. The abort ends here and reaches the
        // caller as the flag and a count of 0.
        if (failed)
            *failed = true;
        return 0;
    }
    const QString volume = VolumeRecordId();
    TArchiveDeletion deletion(Query->DatabaseName());
    int deleted = 0;
    TDeleteResult result;
    Query->DisableControls();
    try {
        // The stored document goes first and its row leaves the query only after success, so a
        // refused document stays visible. The loop has no step of its own: it relies on Delete
        // removing the current row and making another one current.
        while (!Query->IsEmpty()) {
            result = deletion.DeleteDocument(volume, Query->Text(DocumentKey),
                                             TArchiveDeletion::SeenRowOf(*Query, DocumentTable));
            if (!result.Ok())
                break;
            Query->Delete();
            ++deleted;
        }
    } catch (...) {
        Query->EnableControls();
        throw;
    }
    Query->EnableControls();
    // The footer sums are worked out once for the whole run, after success and after a refusal
    // alike.
    Query->RecalcGridSums();
    if (!result.Ok()) {
        ShowWarning(result.Message);
        if (failed)
            *failed = true;
    }
    return deleted;
}

void TSelectArchivesDetailForm::Button_AllDeleteClick(QObject*)
{
    if (!AskYesNo(QStringLiteral("该档案的明细删除时，档案明细的电子文件也同时被删除，是否开始删除该档案的全部档案明细")))
        return;
    bool failed = false;
    DeleteAllDocuments(&failed);
    ShowWarning(failed ? QStringLiteral("数据删除过程发生错误") : QStringLiteral("数据删除完成"));
}

void TSelectArchivesDetailForm::button_saveClick(QObject* sender)
{
    // The status is checked right before saving, because another user may have verified the volume
    // while the record was open. Abort leaves by an exception, so the inherited save does not run.
    if (Query->Editing() && volumeVerified()) {
        ShowWarning(QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能保存您修改后的数据"));
        Abort();
    }
    TQXAppPopForm::button_saveClick(sender);
}

// ---- Printing, settings, import, attachments --------------------------------------------------------

TPrintHandOff TSelectArchivesDetailForm::PrintHandOff() const
{
    // Built afresh each time: the volume's own entries, then this list's 40, nothing left of an earlier list.
    TPrintFieldsArray combined;
    // Volume fields take indexes 0 to 39 and document fields 40 to 79, so the document field at
    // index 2 lands at 42. With 25 volume fields, indexes 25 to 39 stay blank; a longer volume
    // list is cut at 40.
    combined.SetLength(CombinedPrintEntries);
    for (int i = 0; i < DocumentPrintStart && i < Setup.VolumePrintFields.Length(); ++i)
        combined[i] = Setup.VolumePrintFields[i];
    for (int i = 0; i < PrintFields.Length() && DocumentPrintStart + i < CombinedPrintEntries; ++i)
        combined[DocumentPrintStart + i] = PrintFields[i];

    TPrintHandOff h;
    // The suffix sets the document templates of a type apart from templates filed under the bare
    // id: type "G002" gives "G002D".
    h.PrintIndex = Setup.TopTypeId + QStringLiteral("D");
    h.TemplateKind = 2;
    h.PrintFieldsMD = combined;
    h.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
    // The name after the comma contains this form's object name, and the letter equals the
    // DataSetLetter that BuildColumnDefs gives the print fields. Changing one means changing the
    // other.
    h.DetailDataSetSpec = QStringLiteral("D,SelectArchivesDetailForm.Query");
    h.TemplateTable = QStringLiteral("SYS_PRINT_ARCHIVE_DETAIL_TABLE");
    h.EditRight = FormRights.Add;
    h.ExcelEnabled = true;
    h.ExcelDataSet = Query;
    h.ExcelReportName = DetailRecordWord;
    h.ExcelNumbered = true;
    TQXQuery* v = Setup.VolumeDataSet;
    // The volume is tested again because the titles are read from its current row at this moment,
    // not from what OpenDocuments kept.
    const bool haveVolume = v && v->Active() && !v->IsEmpty();
    h.ExcelTitles.SetLength(2);
    h.ExcelTitles[0].Caption = Setup.VolumeIdCaption;
    // In a title entry, FieldName carries the value to print and not the name of a column.
    h.ExcelTitles[0].FieldName = haveVolume && v->HasField(QStringLiteral("ARCHIVE_ID")) ? v->Text(QStringLiteral("ARCHIVE_ID")) : QString();
    h.ExcelTitles[1].Caption = Setup.VolumeTitleCaption;
    h.ExcelTitles[1].FieldName =
        haveVolume && v->HasField(QStringLiteral("ARCHIVE_NAME")) ? v->Text(QStringLiteral("ARCHIVE_NAME")) : QString();
    h.ExcelFields.SetLength(0);
    for (const TPrintFields& p : PrintFields) {
        // The blank tail of PrintFields is skipped, so the export has as many columns as there are
        // defined fields.
        if (p.FieldName.isEmpty())
            continue;
        TExcelFieldName f;
        f.FieldName = p.FieldName;
        f.Caption = p.Caption;
        h.ExcelFields.Append(f);
    }
    return h;
}

void TSelectArchivesDetailForm::withControlsOff(const std::function<void()>& run)
{
    Panel1->setEnabled(false);
    Panel400->setEnabled(false);
    try {
        run();
    } catch (...) {
        Panel1->setEnabled(true);
        Panel400->setEnabled(true);
        throw;
    }
    // The panels are set to enabled on both ways out, not back to an earlier state, so this must
    // be called while they are enabled.
    Panel1->setEnabled(true);
    Panel400->setEnabled(true);
}

void TSelectArchivesDetailForm::Button_PrintClick(QObject*)
{
    if (!FormRights.Print || !PrintChooser())
        return;
    // The hand-off is complete before the chooser opens, so the volume titles in the export are
    // those of the moment the button was pressed.
    const TPrintHandOff handOff = PrintHandOff();
    withControlsOff([&] { PrintChooser()(handOff, this); });
}

void TSelectArchivesDetailForm::button_OkClick(QObject*)
{
    if (!IsSystemAdmin) {
        ShowWarning(QStringLiteral("只有系统管理员才能设置"));
        return;
    }
    if (Setup.ReadOnly)
        return;
    const bool changed = EditArchiveFields(TSlotRecord::Detail, QyFieldName, Setup.TopTypeId, this);
    // The title and the caller's button are refreshed before the early return, so a new record
    // word shows even if no field change was reported.
    setWindowTitle(DetailRecordWord + QStringLiteral("显示窗口"));
    if (Setup.CallerButton)
        Setup.CallerButton->setText(DetailRecordWord);
    if (!changed)
        return;
    Query->SetCheckData(CheckDefs);
    // The notice covers the grid while the columns are rebuilt, and it must be hidden again on
    // both ways out.
    PanelShow->setGeometry(DBGrid->geometry());
    PanelShow->show();
    PanelShow->raise();
    try {
        openFieldRows();
        // The order matters: the new field rows are read first, the query is closed before its
        // columns change, the saved layouts are reset because they describe the old columns, and
        // the documents are opened last with the new select list.
        Query->CloseQuery();
        DBGrid->ResetLayoutForAllUsers();
        ArrangeQueryFields();
        ApplyColumnDefs();
        OpenDocuments();
    } catch (...) {
        PanelShow->hide();
        throw;
    }
    PanelShow->hide();
}

void TSelectArchivesDetailForm::button_findClick(QObject*)
{
    const TDocumentImportOpener opener = DocumentImportOpener();
    if (!opener || !button_add->isEnabled())
        return;
    // The editor that named the focus control is gone.
    CheckDefs[NumberCheck].FocusControl = nullptr;
    TDocumentImportRequest request;
    request.ArchiveRecordId = VolumeRecordId();
    request.TopTypeId = Setup.TopTypeId;
    request.Documents = Query;
    // The import works on the list's own query, so the panels are off meanwhile to keep the user
    // from starting another operation on it.
    withControlsOff([&] { opener(request, this); });
}

void TSelectArchivesDetailForm::openAttachments(const TDocumentAttachmentOpener& opener, TQXBitButton* button,
                                                const QString& what)
{
    // An attachment belongs to a document, so an empty list is refused with a message; a missing
    // opener just ends the call.
    if (!Query->Active() || Query->IsEmpty()) {
        ShowWarning(QStringLiteral("没有") + DetailRecordWord + QStringLiteral(",不能有") + DetailRecordWord + what);
        return;
    }
    if (!opener)
        return;
    TDocumentAttachmentRequest request;
    request.Documents = Query;
    request.Master = Query->QyMaster();
    request.MayAdd = FormRights.Add;
    request.DocumentIdCaption = DocumentIdCaption;
    request.DocumentTitleCaption = DocumentTitleCaption;
    // The button is off while the opener runs, which prevents a second start from the same button.
    // It comes back on after an exception as well.
    button->setEnabled(false);
    try {
        opener(request, this);
    } catch (...) {
        button->setEnabled(true);
        throw;
    }
    button->setEnabled(true);
}

void TSelectArchivesDetailForm::button_FileClick(QObject*)
{
    openAttachments(DocumentAttachmentOpeners().Files, button_File, QStringLiteral("电子文档"));
}

void TSelectArchivesDetailForm::button_PictureClick(QObject*)
{
    openAttachments(DocumentAttachmentOpeners().Pictures, button_Picture, QStringLiteral("图片资料"));
}

void TSelectArchivesDetailForm::DSStateChange(QObject*)
{
    // The data source sets its buttons by state alone, so the rights and the registered openers
    // are applied on top here. The attachment buttons are touched in browse state only, which
    // leaves them as the data source set them during an edit.
    if (!Query->InEditOrInsert()) {
        button_File->setEnabled(FormRights.Currency && bool(DocumentAttachmentOpeners().Files));
        button_Picture->setEnabled(FormRights.Currency && bool(DocumentAttachmentOpeners().Pictures));
    }
    // These two are not held by the data source and therefore copy the state of the add button
    // each time.
    button_find->setEnabled(button_add->isEnabled() && bool(DocumentImportOpener()));
    Button_AllDelete->setEnabled(button_add->isEnabled());
    if (!PrintChooser() || !FormRights.Print)
        Button_Print->setEnabled(false);
    // isHidden reports that the button itself was hidden and does not depend on the window being
    // visible, so the test also holds before the form appears.
    if (button_Ok->isHidden())
        button_Ok->setEnabled(false);
}

// ---- Opening ----------------------------------------------------------------------------------------

void OpenDocumentList(const TDocumentListSetup& setup, QWidget* owner)
{
    // The list runs modally, so the set-up's record sets must stay alive until this call returns.
    ShowAndFree(new TSelectArchivesDetailForm(setup, owner), [](TSelectArchivesDetailForm& list) {
        list.raise();
        list.exec();
    });
}
