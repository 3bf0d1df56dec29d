/*
 * Lists the templates of one catalogue index as radio buttons and prints, previews, edits or
 * deletes the checked one; it also exports the caller's list. The buttons and m_entries come from
 * the same catalogue read. A handler turns the checked title back into a row with LocateTemplate,
 * which sets m_current for loading, editing and deleting. After an edit or a deletion
 * RefreshCatalogue reads everything again, so no row index outlives a change. The caller fills the
 * public fields before the first show, because FormShow runs from showEvent only once.
 */
#include "SelectPrintTableFormUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "ReportPrintUnit.h"
#include "ReportQueryDataUnit.h"
#include "SysRoutinesUnit.h"
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The key under which the switch is both read in FormShow and written in CheckBox1Click; the two
// must stay the same.
const QString FullPageSwitch = QStringLiteral("整页打印");
const QString CompanyVariable = QStringLiteral("单位名称");
const QString NoPreviewWindow = QStringLiteral("报表预览窗口还不能使用");
const QString AdminOnly = QStringLiteral("只有系统管理员才能设置");
const QString NoEditRight = QStringLiteral("您没有修改报表模版的权限");

// The texts of the three refusals before a template is found, per operation.
struct TRefusals {
    QString Empty;
    QString NoneChosen;
    QString NotFound;
};
const TRefusals PrintRefusals{QStringLiteral("没有报表模版记录,不能打印报表"), QStringLiteral("请选择要打印的报表模版"),
                              QStringLiteral("没有找到报表模版,不能打印报表")};
const TRefusals PreviewRefusals{QStringLiteral("没有报表模版记录,不能预览报表"), QStringLiteral("请选择要预览的报表模版"),
                                QStringLiteral("没有找到报表模版,不能预览报表")};
const TRefusals EditRefusals{QStringLiteral("没有报表模版记录,不能修改报表模版"), QStringLiteral("请选择要修改的报表模版"),
                             QStringLiteral("没有找到报表模版,不能修改报表模版")};
const TRefusals DeleteRefusals{QStringLiteral("没有报表模版记录,不能删除报表模版"), QStringLiteral("请选择要删除的报表模版"),
                               QStringLiteral("没有找到报表模版,不能删除报表模版")};

// Runs a step and swallows EAbort alone, which ends the step silently. Other exceptions pass
// through to the caller.
template <class F>
void quietly(F&& step)
{
    try {
        step();
    } catch (const EAbort&) {
    }
}

} // namespace

TTemplateEditorOpener& TemplateEditorOpener()
{
    // Created on the first call, so another unit can register its editor even during static
    // initialisation, whatever the order of the units. It stays empty until something is assigned
    // through the returned reference, and callers test for that before calling it.
    static TTemplateEditorOpener opener;
    return opener;
}

TSelectPrintTableForm::TSelectPrintTableForm(QWidget* parent)
    : TPickDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SelectPrintTableForm"));
    setWindowTitle(QStringLiteral("打印报表选择窗口"));
    setFixedSize(393, 270);
    setFont(QFont(QStringLiteral("宋体"), 9));
    SetKeyPreview(true);

    RadioGroup = new QGroupBox(QStringLiteral("报表名称"), this);
    RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
    RadioGroup->setGeometry(10, 6, 255, 222);
    auto* groupLayout = new QVBoxLayout(RadioGroup);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    // Every template of the index is listed; the list scrolls when they do not fit.
    m_scroll = new QScrollArea(RadioGroup);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* list = new QWidget(m_scroll);
    m_radioLayout = new QVBoxLayout(list);
    m_radioLayout->setContentsMargins(6, 2, 2, 2);
    m_radioLayout->setSpacing(6);
    // The stretch stays the last item and pushes the radio buttons to the top; FillTemplateList
    // inserts in front of it.
    m_radioLayout->addStretch();
    m_scroll->setWidget(list);
    groupLayout->addWidget(m_scroll);

    CheckBox1 = new QCheckBox(QStringLiteral("不满整页按整页打印"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(14, 238, 240, 20);

    int top = 12;
    const auto make = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(281, top, 100, 25);
        // Each call places its button 35 below the one before: 12, 47, 82 and so on to 222 for the
        // seventh. The order of the calls below is therefore the order on screen.
        top += 35;
        return b;
    };
    button_Add = make("button_Add", QStringLiteral("新增报表"));
    button_Edit = make("button_Edit", QStringLiteral("修改报表"));
    Button_Delete = make("Button_Delete", QStringLiteral("删除报表"));
    Button_Pre = make("Button_Pre", QStringLiteral("打印预览"));
    Button_Print = make("Button_Print", QStringLiteral("打印[F11]"));
    Button_Excel = make("Button_Excel", QStringLiteral("导到Excel"));
    Button_Close = make("Button_Close", QStringLiteral("关闭[F12]"));
    NoAutoDefaults();

    ReportRunTime1 = new TReportRunTime(this);
    ReportRunTime1->setObjectName(QStringLiteral("ReportRunTime1"));
    ReportRunTime1->EnableEdit = false;
    ReportRunTime1->EditEpt = false;
    QXExcel = new TQXExcel(this);
    QXExcel->setObjectName(QStringLiteral("QXExcel"));

    connect(Button_Print, &QPushButton::clicked, this, [this] { quietly([this] { Button_PrintClick(); }); });
    connect(Button_Pre, &QPushButton::clicked, this, [this] { quietly([this] { Button_PreClick(); }); });
    connect(button_Add, &QPushButton::clicked, this, [this] { quietly([this] { button_AddClick(); }); });
    connect(button_Edit, &QPushButton::clicked, this, [this] { quietly([this] { button_EditClick(); }); });
    connect(Button_Delete, &QPushButton::clicked, this, [this] { quietly([this] { Button_DeleteClick(); }); });
    connect(Button_Excel, &QPushButton::clicked, this, [this] { quietly([this] { Button_ExcelClick(); }); });
    // The signal is clicked, not toggled, so the setChecked calls in FormShow and CheckBox1Click
    // do not run the handler again.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { quietly([this] { CheckBox1Click(); }); });
    connect(Button_Close, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // A first state from the default fields; FormShow works it out again once the caller has set
    // the rights and the data sets.
    updateButtons();
}

TSelectPrintTableForm::~TSelectPrintTableForm() = default;

void TSelectPrintTableForm::showEvent(QShowEvent* event)
{
    TPickDialog::showEvent(event);
    // A dialog can get several show events; the catalogue and the switch are read for the first
    // one only.
    if (!m_shown)
        quietly([this] { FormShow(); });
}

void TSelectPrintTableForm::FormShow()
{
    // Set before the work, so a step that warns or throws further down is not repeated by a later
    // show event.
    m_shown = true;
    QStringList lines;
    if (!MasterDataSetSpec.isEmpty())
        lines << QStringLiteral("SetDataSet(") + MasterDataSetSpec + QStringLiteral(");");
    if (!DetailDataSetSpec.isEmpty())
        lines << QStringLiteral("SetDataSet(") + DetailDataSetSpec + QStringLiteral(");");
    ReportRunTime1->FreeDataSets();
    ReportRunTime1->DefaultDataSet =
        DefaultDataSet ? std::make_shared<TQXQueryReportDataSet>(DefaultDataSet.data()) : nullptr;
    ReportRunTime1->SetSetData(lines);
    // Bound again by each print; none is held between them.
    ReportRunTime1->FreeDataSets();
    updateButtons();
    // Without an index nothing is read: m_entries stays empty and print, preview, change and
    // delete refuse with their "no records" text.
    if (PrintIndex.isEmpty()) {
        ShowWarning(QStringLiteral("没有GPRINT_INDEX"));
        return;
    }
    RefreshCatalogue();
    CheckBox1->setChecked(IsAutoNumberOn(FullPageSwitch));
}

void TSelectPrintTableForm::RefreshCatalogue()
{
    m_entries = CatalogueEntries(QXDatabaseName, PrintIndex);
    FillTemplateList();
}

void TSelectPrintTableForm::FillTemplateList()
{
    // Taken before the buttons are deleted, since the title is the only thing that carries the
    // choice over to the new list.
    const QString kept = SelectedTitle();
    // Deleting a widget also takes it out of its layout, which leaves only the stretch there.
    qDeleteAll(m_radios);
    m_radios.clear();
    // An index into the old entries means nothing in the new list; LoadTemplate refuses until
    // LocateTemplate has set it again.
    m_current = -1;
    for (const TCatalogueEntry& e : std::as_const(m_entries)) {
        auto* radio = new QRadioButton(e.Name, m_scroll->widget());
        // The last position belongs to the stretch. With two buttons and the stretch the count is
        // 3, so the third button goes in at 2.
        m_radioLayout->insertWidget(m_radioLayout->count() - 1, radio);
        // A child made after its parent is already visible stays hidden until it is shown, which
        // matters when the list is refilled in an open dialog.
        radio->show();
        m_radios << radio;
    }
    // The first template is the default. The kept title then overrides it, and if that title was
    // renamed or deleted the first one stays checked.
    if (!m_radios.isEmpty())
        m_radios.first()->setChecked(true);
    if (!kept.isEmpty())
        SelectTitle(kept);
    updateButtons();
}

QStringList TSelectPrintTableForm::Titles() const
{
    QStringList out;
    for (const QRadioButton* r : m_radios)
        out << r->text();
    return out;
}

QString TSelectPrintTableForm::SelectedTitle() const
{
    for (const QRadioButton* r : m_radios)
        if (r->isChecked())
            return r->text();
    // Empty when nothing is checked, as with an empty list; the handlers take that as "none
    // chosen".
    return QString();
}

void TSelectPrintTableForm::SelectTitle(const QString& title)
{
    for (QRadioButton* r : std::as_const(m_radios))
        if (r->text() == title)
            r->setChecked(true);
}

// Finds the row for a title, ignoring case in both the index and the name. m_current changes only
// on success, so callers must stop on false instead of using the value left there.
bool TSelectPrintTableForm::LocateTemplate(const QString& title)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].Index.compare(PrintIndex, Qt::CaseInsensitive) == 0
            && m_entries[i].Name.compare(title, Qt::CaseInsensitive) == 0) {
            m_current = i;
            return true;
        }
    }
    return false;
}

// Needs a successful LocateTemplate first. It reads the current entry's content, gives the run
// time the matching field list and then loads the stream into it. On false the run time must not
// be started.
bool TSelectPrintTableForm::LoadTemplate()
{
    if (m_current < 0 || m_current >= m_entries.size())
        return false;
    const TCatalogueEntry& entry = m_entries[m_current];
    const TTemplateLoad load = LoadCatalogueTemplate(QXDatabaseName, TemplateTable, entry);
    if (!load.Ok()) {
        ShowWarning(load.Message);
        return false;
    }
    // "M" takes the PrintFieldsM list; any other type takes PrintFieldsMD.
    ReportRunTime1->SetPrintFields(entry.Type == QLatin1String("M") ? PrintFieldsM : PrintFieldsMD);
    // QBuffer reads from this array without copying it, so the array is declared first and
    // outlives the buffer.
    QByteArray bytes = load.Stream;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (!ReportRunTime1->LoadTemplateStream(buffer, 0))
        return false;
    ReportRunTime1->ReportTitle = entry.Name;
    return true;
}

bool TSelectPrintTableForm::mayChangeTemplates() const { return EditRight || IsSystemAdmin; }

// Derives the enabled states from the current rights, the registered editor, the preview factory
// and the Excel data set. Nothing calls it when one of these changes by itself, so a caller that
// sets one after FormShow sees the old state until the list is filled again.
void TSelectPrintTableForm::updateButtons()
{
    const bool change = mayChangeTemplates();
    button_Add->setEnabled(change && bool(TemplateEditorOpener()));
    button_Edit->setEnabled(change && bool(TemplateEditorOpener()));
    Button_Delete->setEnabled(change);
    Button_Pre->setEnabled(bool(ReportRunTime1->PreviewFactory));
    Button_Excel->setEnabled(QXExcel->DataSet() != nullptr);
    CheckBox1->setEnabled(IsSystemAdmin);
}

// The common path of print and preview. The checks run from cheap to costly: list, choice, row,
// preview window, printer, then the template content. The first one that fails ends the step,
// before the company name and the data set are handed to the run time.
void TSelectPrintTableForm::output(TOutput kind)
{
    const TRefusals& refusals = kind == TOutput::Print ? PrintRefusals : PreviewRefusals;
    if (m_entries.isEmpty()) {
        ShowWarning(refusals.Empty);
        return;
    }
    const QString title = SelectedTitle();
    if (title.isEmpty()) {
        ShowWarning(refusals.NoneChosen);
        return;
    }
    if (!LocateTemplate(title)) {
        ShowWarning(refusals.NotFound);
        return;
    }
    if (kind == TOutput::Preview && !ReportRunTime1->PreviewFactory) {
        ShowWarning(NoPreviewWindow);
        return;
    }
    // Applies to a preview as well as to a print.
    if (!ReportRunTime1->PrinterInstalled()) {
        ShowWarningCaptionFor(this, QStringLiteral("提示信息"), QStringLiteral("未安装打印机"));
        return;
    }
    if (!LoadTemplate())
        return;
    ReportRunTime1->SetVarValue(CompanyVariable, CurrentCompanyName);
    // Made anew for each output, so the run time works on the query the caller has set now;
    // without a query it gets none.
    ReportRunTime1->DefaultDataSet =
        DefaultDataSet ? std::make_shared<TQXQueryReportDataSet>(DefaultDataSet.data()) : nullptr;
    ReportRunTime1->AddSpace = CheckBox1->isChecked();
    // The run time reads through cursors of its own; the caller's row is put back all the same.
    QPointer<TQXQuery> kept = DefaultDataSet;
    // Zero when there is no query. If the list stood on row 5 and the output leaves it on row 9,
    // restore moves it back to 5. It does nothing if the query was closed or destroyed meanwhile,
    // which the QPointer shows by turning null.
    const int row = kept ? kept->RecNo() : 0;
    const auto restore = [&] {
        if (kept && row > 0 && kept->Active() && kept->RecNo() != row)
            kept->SetRecNo(row);
    };
    try {
        if (kind == TOutput::Print) {
            ReportRunTime1->PrintReport(true);
        } else {
            ReportRunTime1->PreviewReport(true);
        }
    } catch (...) {
        // Rethrown after the row is back, so an EAbort still reaches quietly and other errors
        // still reach their handler.
        restore();
        throw;
    }
    restore();
}

void TSelectPrintTableForm::Button_PrintClick() { output(TOutput::Print); }

void TSelectPrintTableForm::Button_PreClick() { output(TOutput::Preview); }

// Packs the caller's settings and the session values into one call and runs the registered editor.
// The opener must be set, as calling an empty std::function throws; both click handlers test it
// first. An empty printId asks for a new template.
void TSelectPrintTableForm::openEditor(const QString& type, const QString& printId)
{
    TTemplateEditorCall call;
    call.PrintFields = type == QLatin1String("M") ? PrintFieldsM : PrintFieldsMD;
    call.PrintType = type;
    call.PrintIndex = PrintIndex;
    call.TemplateTable = TemplateTable;
    call.PrintID = printId;
    call.MasterDataSetSpec = MasterDataSetSpec;
    call.DetailDataSetSpec = DetailDataSetSpec;
    call.DefaultDataSet = DefaultDataSet;
    call.CompanyName = CurrentCompanyName;
    call.DatabaseName = QXDatabaseName;
    call.WorkDate = ServerDateText;
    call.ImeName = SessionImeName;
    call.UserName = CurrentUserName;
    call.BrowseColor = DefaultColor();
    call.FocusColor = DefaultColorOnFocus();
    call.EditColor = DefaultEditColor();
    try {
        TemplateEditorOpener()(call, this);
    } catch (...) {
        // The editor may have stored something before it failed, so the list is read again on this
        // way out too.
        RefreshCatalogue();
        throw;
    }
    RefreshCatalogue();
}

void TSelectPrintTableForm::button_AddClick()
{
    if (!mayChangeTemplates()) {
        ShowWarning(NoEditRight);
        return;
    }
    if (!TemplateEditorOpener())
        return;
    // Asked before the editor opens, so the user does not draw a template that the full index
    // would then turn down.
    if (!CatalogueHasRoom(QXDatabaseName, PrintIndex)) {
        ShowWarning(QStringLiteral("不能超过10个报表"));
        return;
    }
    // Any other kind, including the default 0, opens nothing.
    if (TemplateKind == 1)
        openEditor(QStringLiteral("M"), QString());
    else if (TemplateKind == 2)
        openEditor(QStringLiteral("MD"), QString());
}

void TSelectPrintTableForm::button_EditClick()
{
    if (!mayChangeTemplates()) {
        ShowWarning(NoEditRight);
        return;
    }
    if (m_entries.isEmpty()) {
        ShowWarning(EditRefusals.Empty);
        return;
    }
    const QString title = SelectedTitle();
    if (title.isEmpty()) {
        ShowWarning(EditRefusals.NoneChosen);
        return;
    }
    if (!LocateTemplate(title)) {
        ShowWarning(EditRefusals.NotFound);
        return;
    }
    // A copy, not a reference: openEditor takes Type and Id by reference and refills m_entries
    // before it returns, which would leave references into the old list dangling.
    const TCatalogueEntry entry = m_entries[m_current];
    if (!TemplateEditorOpener())
        return;
    if (entry.Type == QLatin1String("M") || entry.Type == QLatin1String("MD"))
        openEditor(entry.Type, entry.Id);
}

void TSelectPrintTableForm::Button_DeleteClick()
{
    if (!mayChangeTemplates()) {
        ShowWarning(NoEditRight);
        return;
    }
    if (m_entries.isEmpty()) {
        ShowWarning(DeleteRefusals.Empty);
        return;
    }
    const QString title = SelectedTitle();
    if (title.isEmpty()) {
        ShowWarning(DeleteRefusals.NoneChosen);
        return;
    }
    if (!LocateTemplate(title)) {
        ShowWarning(DeleteRefusals.NotFound);
        return;
    }
    // Asked only after the row is located, so the user never confirms the deletion of a template
    // that is not in the list.
    if (!AskYesNoFor(this, QStringLiteral("请确认是否删除")))
        return;
    // The content row goes with the catalogue row, in one transaction.
    if (!DeleteCatalogueTemplate(QXDatabaseName, TemplateTable, m_entries[m_current]))
        ShowWarning(QStringLiteral("报表模板删除过程发生错误"));
    // Also after a failure, so that the list shows what the catalogue really holds.
    RefreshCatalogue();
}

void TSelectPrintTableForm::Button_ExcelClick()
{
    // The same condition that enables the button in updateButtons, repeated for direct calls of
    // the handler.
    if (!QXExcel->DataSet())
        return;
    QXExcel->ID = ExcelNumbered;
    QXExcel->ExportToExcel(ExcelFields, ExcelTitles);
}

void TSelectPrintTableForm::CheckBox1Click()
{
    // The click has already flipped the box, so this is the new state. For a user who is no
    // administrator, a box that was off reads true here and is set back to false.
    const bool checked = CheckBox1->isChecked();
    if (!IsSystemAdmin) {
        // The switch holds for every user; it stays as stored.
        CheckBox1->setChecked(!checked);
        ShowWarning(AdminOnly);
        return;
    }
    SetAutoNumberSwitch(FullPageSwitch, checked ? QStringLiteral("是") : QStringLiteral("否"));
}

bool TSelectPrintTableForm::FormKeyDown(QKeyEvent* event)
{
    if (event->modifiers() != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_F11)
        return PressButton(Button_Print);
    if (event->key() == Qt::Key_F12)
        return PressButton(Button_Close);
    return false;
}
