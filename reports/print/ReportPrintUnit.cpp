/*
 * Turns the loaded template into pages and sends them to a printer or a modal preview window.
 * Pages are built in two passes: the first yields the page count, the second generates the pages
 * with that total known. While a preview is open m_keepDataSets is true, so a print started from
 * it reuses the pages on show and leaves the record sets bound; a print outside a preview releases
 * them on its way out. Preview factory, page set-up and editor come from shared defaults, the
 * first two copied when a run time is constructed.
 */
#include "ReportPrintUnit.h"
#include "PrinterJobUnit.h"
#include "QXFun.h"
#include "ReportQueryDataUnit.h"
#include "QXQueryUnit.h"
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

const QString NoPrinterText = QStringLiteral("未安装打印机");
const QString UntitledReport = QStringLiteral("未命名报表");

QLabel* label(QWidget* parent, const QString& text, QPoint at, int pixels, bool bold, const QColor& color)
{
    auto* l = new QLabel(text, parent);
    QFont font(QStringLiteral("楷体_GB2312"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    l->move(at);
    l->adjustSize();
    return l;
}

// The static lives inside the function, so it is constructed at the first call and a default may
// be installed even during the static initialisation of another source file.
std::function<std::unique_ptr<TReportPreview>(TReportRunTime&)>& defaultPreviewFactory()
{
    static std::function<std::unique_ptr<TReportPreview>(TReportRunTime&)> factory;
    return factory;
}
std::function<bool(TReportPageSetup&)>& defaultPageSetup()
{
    static std::function<bool(TReportPageSetup&)> dialog;
    return dialog;
}
TReportRunTime::TReportEditor& defaultEditor()
{
    static TReportRunTime::TReportEditor editor;
    return editor;
}

} // namespace

// The constructor copies both functions, so run times that already exist keep what they had;
// install the defaults before making the run time that needs them.
void TReportRunTime::SetDefaultPreview(std::function<std::unique_ptr<TReportPreview>(TReportRunTime&)> factory,
                                       std::function<bool(TReportPageSetup&)> pageSetup)
{
    defaultPreviewFactory() = std::move(factory);
    defaultPageSetup() = std::move(pageSetup);
}

// Read at the moment EditReport runs, so unlike the preview defaults a change here also reaches
// run times made earlier.
void TReportRunTime::SetDefaultEditor(TReportEditor editor) { defaultEditor() = std::move(editor); }

TREPmessform::TREPmessform(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("提示"));
    setFixedSize(237, 91);
    setModal(false);
    Label2 = label(this, QStringLiteral("正在处理："), {80, 20}, 16, true, Qt::blue);
    Label3 = label(this, QStringLiteral("第"), {86, 51}, 14, false, Qt::yellow);
    Label4 = label(this, QStringLiteral("页"), {133, 51}, 14, false, Qt::yellow);
    Label1 = label(this, QString(), {109, 51}, 14, true, Qt::red);
}

TReportRunTime::TReportRunTime(QObject* owner)
    : QObject(owner), PreviewFactory(defaultPreviewFactory()), PageSetupDialog(defaultPageSetup())
{
    TReportEnvironment& env = Environment();
    env.Warn = [](const QString& caption, const QString& text) {
        ShowWarningCaptionFor(QApplication::activeWindow(), caption, text);
    };
    env.CapitalAmount = [](const QString& amount) { return MoneyToCapitalText(amount); };
    env.Now = [] { return QDateTime::currentDateTime(); };
    // The parent is asked for at each lookup, not captured at construction, so a run time moved to
    // another parent searches that one. An unknown name gives a null data set.
    env.FindDataSetComponent = [this](const QString& path) -> std::shared_ptr<TReportDataSet> {
        QObject* ownerForm = parent();
        TQXQuery* query = ::FindDataSetComponent(ownerForm, path);
        return query ? std::make_shared<TQXQueryReportDataSet>(query) : nullptr;
    };
    // Widgets need a QApplication. Under a plain QCoreApplication m_progress stays null, which is
    // why build() and fail() test it before use.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_progress = new TREPmessform();
}

TReportRunTime::~TReportRunTime()
{
    // The preview was made from a reference to this run time, so it goes while the run time is
    // still whole. The progress window has no parent and must be deleted by hand.
    m_preview.reset();
    delete m_progress;
}

QPrinter* TReportRunTime::Printer()
{
    if (!m_printer) {
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer = m_ownPrinter.get();
    }
    return m_printer;
}

void TReportRunTime::SetPrinter(QPrinter* printer)
{
    m_printer = printer;
    // Handing back the run time's own printer keeps it alive; another pointer, null included,
    // deletes it. After null the next Printer() call makes a fresh one.
    if (printer != m_ownPrinter.get())
        m_ownPrinter.reset();
}

bool TReportRunTime::PrinterInstalled() { return PrinterReady(*Printer()); }

void TReportRunTime::ApplyPaperSettings(QPrinter& printer)
{
    TReportPageSetup& setup = TemplateSetup();
    int orientation = setup.PaperOrientation;
    // A custom size is given as it lies, so orientation is forced to portrait: landscape would
    // swap the sides. The tenths become millimetres, so a width of 2100 sets 210 mm.
    if (setup.PaperSize == 256) {
        orientation = 1;
        const auto [width, length] = CustomPaperTenths(setup.PageWidth, setup.PageHeight);
        setup.PaperWidth = width;
        setup.PaperLength = length;
        printer.setPageSize(QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QString(),
                                      QPageSize::ExactMatch));
    } else if (setup.PaperSize > 0) {
        // The template holds a Windows paper number, which Qt maps to its own id, 9 to A4 for
        // instance. A number Qt does not know comes back as Custom and leaves the printer's
        // present size alone.
        const QPageSize::PageSizeId id = QPageSize::id(setup.PaperSize);
        if (id != QPageSize::Custom)
            printer.setPageSize(QPageSize(id));
    }
    if (orientation == 1)
        printer.setPageOrientation(QPageLayout::Portrait);
    else if (orientation == 2)
        printer.setPageOrientation(QPageLayout::Landscape);
    // The page's own margins are in the template; the sheet is mapped whole.
    printer.setFullPage(true);
    // Zero margins come after full-page mode on purpose: in the standard mode Qt refuses margins
    // below the printer's minimum.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

// Common end of a failed build or print. The half-made pages go, so PageCount() cannot offer them
// later, but the record sets survive while a preview is open.
void TReportRunTime::fail()
{
    FreePages();
    warn(RunWarningCaption, ReportErrorText);
    if (m_progress)
        m_progress->hide();
    if (!m_keepDataSets)
        FreeDataSets();
}

// True means that no exception occurred, not that there are pages: a report without pages also
// returns true, so callers test PageCount() themselves.
bool TReportRunTime::build(bool progress)
{
    try {
        const int pages = BuildPages(false, 0);
        if (pages < 1)
            return true; // its warning is shown; no page
        if (progress && m_progress) {
            m_progress->show();
        }
        // The generating pass returns the detail line, which the previews receive through SetTag.
        m_detailLine = BuildPages(true, pages);
        if (m_progress)
            m_progress->hide();
        return true;
    } catch (...) {
        fail();
        return false;
    }
}

bool TReportRunTime::PrintReport(bool direct)
{
    if (!PrinterInstalled()) {
        warn(RunAlarmCaption, NoPrinterText);
        if (!m_keepDataSets)
            FreeDataSets();
        return false;
    }
    // From an open preview the pages it shows are printed as they are.
    if (!m_keepDataSets || PageCount() == 0) {
        PrepareBuild();
        if (!build(false))
            return false;
    }
    const int pageCount = PageCount();
    if (pageCount == 0) {
        if (!m_keepDataSets)
            FreeDataSets();
        return false;
    }
    QPrinter& printer = *Printer();
    bool printed = false;
    try {
        // Set before the dialog opens, so that the dialog starts from the template's paper and the
        // user's changes there are not overwritten.
        ApplyPaperSettings(printer);
        int from = 1, to = pageCount;
        if (!direct) {
            const bool accepted = PrintDialog ? PrintDialog(printer, from, to) : [&] {
                QPrintDialog dialog(&printer, qobject_cast<QWidget*>(parent()));
                dialog.setMinMax(1, pageCount);
                dialog.setFromTo(1, pageCount);
                dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
                if (dialog.exec() != QDialog::Accepted)
                    return false;
                if (printer.printRange() == QPrinter::PageRange) {
                    from = printer.fromPage();
                    to = printer.toPage();
                }
                return true;
            }();
            if (!accepted) {
                if (!m_keepDataSets)
                    FreeDataSets();
                return false;
            }
            // The range may come from a replaced dialog, so it is forced into the report. With 5
            // pages, 0 to 9 becomes 1 to 5, and 4 to 2 becomes 4 to 4, because the end may not lie
            // before the start.
            from = std::clamp(from, 1, pageCount);
            to = std::clamp(to, from, pageCount);
        }
        if (ReportTitle.isEmpty())
            ReportTitle = UntitledReport;
        printer.setDocName(ReportTitle);
        if (!PrinterReady(printer)) {
            // The dialog left no printer to print on.
            warn(RunAlarmCaption, NoPrinterText);
            if (!m_keepDataSets)
                FreeDataSets();
            return false;
        }
        // The pages stay as built: a preview that is open keeps showing them.
        const QList<QByteArray> pages = Pages();
        // m_job borrows a printer that lives only in this block, so it has to be null again before
        // the block's owner is gone from use. The painter is declared after the job and is
        // therefore destroyed before it.
        const std::unique_ptr<QPrinter> job = JobPrinter(printer);
        m_job = job.get();
        QPainter painter;
        m_printing = true;
        m_abortRequested = false;
        if (!painter.begin(job.get()))
            throw std::runtime_error("the printer refused the job");
        const QRectF area(QPointF(0, 0), job->pageLayout().fullRectPixels(job->resolution()).size());
        for (int n = from; n <= to; ++n) {
            // begin() has already opened the first sheet; calling newPage() for it as well would
            // put out a blank one.
            if (n > from) {
                // Between pages the preview's abort button gets its click.
                QCoreApplication::processEvents();
                if (m_abortRequested)
                    break;
                job->newPage();
            }
            // Page numbers start at 1, the list at 0. ReadPage makes the page current in the run
            // time and PrintPage paints the current page, so the two calls belong together in this
            // order.
            if (!ReadPage(pages[n - 1]))
                throw std::runtime_error("bad page");
            PrintPage(painter, area);
        }
        const bool ended = painter.end();
        m_printing = false;
        m_job = nullptr;
        // An aborted job counts as not printed even if some sheets came out. The flag is read here
        // before the next line clears it.
        printed = ended && !m_abortRequested;
        m_abortRequested = false;
        if (!ended)
            throw std::runtime_error("the printer did not finish the job");
    } catch (...) {
        // Unwinding has already destroyed the job printer, so the pointer is cleared before fail()
        // does anything else.
        m_printing = false;
        m_job = nullptr;
        fail();
        return false;
    }
    if (!m_keepDataSets)
        FreeDataSets();
    return printed;
}

void TReportRunTime::PreviewReport(bool printLook)
{
    if (!PrinterInstalled()) {
        warn(RunAlarmCaption, NoPrinterText);
        FreeDataSets();
        return;
    }
    PrepareBuild();
    if (!build(true))
        return;
    if (PageCount() > 0 && PreviewFactory) {
        m_preview = PreviewFactory(*this);
        if (m_preview) {
            ApplyPaperSettings(*Printer());
            m_preview->SetEditable(EnableEdit);
            m_preview->ShowEditButton(EditEpt);
            m_preview->SetTag(m_detailLine);
            m_preview->SetPrintLook(printLook);
            // ShowPages returns when the modal window closes, so the flag is up just while the
            // user can print or rebuild from the preview.
            m_keepDataSets = true;
            m_preview->ShowPages(Pages());
            m_keepDataSets = false;
            m_preview.reset();
        }
    }
    FreePages();
    FreeDataSets();
}

bool TReportRunTime::SetupPageAndRebuild()
{
    // The dialog edits a copy, so cancelling leaves the loaded template untouched.
    TReportPageSetup setup = TemplateSetup();
    if (!PageSetupDialog || !PageSetupDialog(setup))
        return false;
    // Applied to the loaded template in memory, so a template from the catalogue can be set up too.
    SetTemplateSetup(setup);
    rebuild();
    return true;
}

void TReportRunTime::ReloadAndRebuild()
{
    if (!ReportFile().isEmpty())
        LoadTemplateFile();
    rebuild();
}

// Builds again without PrepareBuild, on the record sets an open preview has kept. When the build
// fails the old pages are already freed and the preview gets no new list.
void TReportRunTime::rebuild()
{
    FreePages();
    if (!build(true))
        return;
    if (m_preview) {
        m_preview->SetPages(Pages());
        m_preview->ShowCurrentPage();
    }
}

void TReportRunTime::SetPrintFields(const TPrintFieldsArray& fields)
{
    PrintFields.clear();
    for (int i = 0; i < fields.Length(); ++i) {
        const TPrintFields& f = fields[i];
        PrintFields.append({f.FieldName, f.Caption, f.DataSetLetter, f.InBraces, f.InBrackets});
    }
}

bool TReportRunTime::AbortPrinting()
{
    if (!m_printing || !m_job)
        return true;
    // PrintReport looks at this flag between pages, after processEvents has let the click through;
    // a page already being painted is finished first.
    m_abortRequested = true;
    // A spooled job is withdrawn; PDF output simply ends after the pages printed.
    if (m_job->outputFormat() == QPrinter::NativeFormat)
        return m_job->abort();
    return true;
}

void TReportRunTime::QuickPreview()
{
    FreePages();
    FreeDataSets();
    if (ReportFile().isEmpty() && SetData().isEmpty()) {
        warn(RunWarningCaption, QStringLiteral("ReportFile或SetData属性未填列，不能预览"));
        return;
    }
    // The record sets' controls come back on, whatever happens.
    const auto release = [this] {
        // Runs each set-up line again with both flags false, the counterpart of the true, true run
        // below, before the data sets are freed.
        FreePages();
        for (const QString& line : SetData())
            ExecuteSetDataLine(false, false, line);
        FreeDataSets();
    };
    if (!ReportFile().isEmpty() && !LoadTemplateFile()) {
        release();
        return;
    }
    for (const QString& line : SetData())
        ExecuteSetDataLine(true, true, line);
    // build() is not used here because its fail() would free the data sets before release() has
    // run the set-up lines back.
    try {
        const int pages = BuildPages(false, 0);
        m_detailLine = pages < 1 ? 0 : BuildPages(true, pages);
    } catch (...) {
        warn(RunWarningCaption, ReportErrorText);
        release();
        return;
    }
    if (PageCount() > 0 && PreviewFactory) {
        m_preview = PreviewFactory(*this);
        if (m_preview) {
            m_preview->SetEditable(EnableEdit);
            m_preview->ShowEditButton(false);
            m_preview->SetPrintEnabled(false);
            m_preview->SetTag(m_detailLine);
            m_preview->SetPrintLook(true);
            m_keepDataSets = true;
            m_preview->ShowPages(Pages());
            m_keepDataSets = false;
            m_preview.reset();
        }
    }
    release();
}

void TReportRunTime::EditReport()
{
    // Calling an empty std::function throws, so without an installed editor this does nothing.
    if (defaultEditor())
        defaultEditor()(*this, ReportFile());
}
