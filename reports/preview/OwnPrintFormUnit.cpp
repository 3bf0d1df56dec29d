/*
 * Shows a list in a preview window and prints it. The preview widget asks for its pages through
 * paintRequested, which PrintList answers, and PrintSBClick sends the same list through PrintList
 * to a job printer made from m_printer. Tool buttons, the popup menu and the keys caught by
 * eventFilter end in the same handlers. m_printer carries paper and orientation for the preview
 * and the job, so a change made in ShowPrinterSetup reaches both.
 */
#include "OwnPrintFormUnit.h"
#include "PrinterJobUnit.h"
#include "ReportRunUnit.h"
#include "QXFun.h"
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPageSize>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Limits in percent, applied by setZoom.
constexpr int MinZoom = 10;
constexpr int MaxZoom = 500;

// A QPointer turns null by itself when the form is destroyed, so CurrentListPreview does not
// return a dangling form. It holds one form: the last one constructed replaces an earlier one.
QPointer<TPrevForm>& current()
{
    static QPointer<TPrevForm> form;
    return form;
}

QToolButton* toolButton(QWidget* parent, QHBoxLayout* bar, const QString& caption, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

} // namespace

TPrevForm* CurrentListPreview() { return current(); }

TPrevForm::TPrevForm(const TListPrintout& list, QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_list(list), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // The form deletes itself when closed, so it has to be created with new, and a plain pointer
    // kept to it dangles after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("打印预览窗口"));
    setModal(false);
    m_printer->setDocName(list.Title);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QXExcel = new TQXExcel(this);
    // The set-up dialog is held in a member that can be replaced or emptied; sbtnPrinterClick
    // tests it before the call.
    PrinterSetup = ShowPrinterSetup;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* tools = new QWidget(this);
    auto* bar = new QHBoxLayout(tools);
    bar->setContentsMargins(4, 2, 4, 2);
    sbtn100 = toolButton(tools, bar, QStringLiteral("按1:1显示"), QStyle::SP_FileDialogDetailedView);
    sbtnAll = toolButton(tools, bar, QStringLiteral("整页显示"), QStyle::SP_FileDialogContentsView);
    sbtnFirst = toolButton(tools, bar, QStringLiteral("第一页"), QStyle::SP_MediaSkipBackward);
    sbtnPre = toolButton(tools, bar, QStringLiteral("前一页"), QStyle::SP_MediaSeekBackward);
    sbtnNext = toolButton(tools, bar, QStringLiteral("下一页"), QStyle::SP_MediaSeekForward);
    sbtnEnd = toolButton(tools, bar, QStringLiteral("末一页"), QStyle::SP_MediaSkipForward);
    PrintSB = toolButton(tools, bar, QStringLiteral("F11 打印"), QStyle::SP_DialogSaveButton);
    Button_Excel = toolButton(tools, bar, QStringLiteral("导到Excel"), QStyle::SP_FileIcon);
    CloseSB = toolButton(tools, bar, QStringLiteral("F4 关闭"), QStyle::SP_DialogCloseButton);
    bar->addStretch(1);
    layout->addWidget(tools);
    Button_Excel->setVisible(false);

    // FormKeyDown triggers these same actions for Ctrl+P, Ctrl+Up and Ctrl+Down, so the shortcuts
    // set here and the cases there must be changed together.
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("打印机设定"));
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    N5 = PopupMenu1->addAction(QStringLiteral("放大"));
    N5->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    N6 = PopupMenu1->addAction(QStringLiteral("缩小"));
    N6->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    connect(N1, &QAction::triggered, this, &TPrevForm::sbtnPrinterClick);
    connect(N5, &QAction::triggered, this, &TPrevForm::N5Click);
    connect(N6, &QAction::triggered, this, &TPrevForm::N6Click);

    // The widget borrows m_printer and does not own it; its page layout decides the size of the
    // previewed pages.
    OwnQRPre = new QPrintPreviewWidget(m_printer.get(), this);
    OwnQRPre->setZoomMode(QPrintPreviewWidget::CustomZoom);
    OwnQRPre->setZoomFactor(1.0);
    OwnQRPre->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OwnQRPre, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(OwnQRPre->mapToGlobal(at)); });
    // Comes each time the preview builds its pages, so also after updatePreview, and the queued
    // call then takes the view back to page 1.
    connect(OwnQRPre, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        PrintList(m_list, *printer);
        // The page count is known once the preview has taken the pages.
        QTimer::singleShot(0, this, &TPrevForm::OwnQRPrePageAvailable);
    });
    layout->addWidget(OwnQRPre, 1);
    PrintSB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PrintSB, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(PrintSB->mapToGlobal(at)); });

    sbarPrint = new QStatusBar(this);
    sbarPrint->setSizeGripEnabled(false);
    layout->addWidget(sbarPrint);

    // The handlers tell the buttons apart by the pointer passed, so each lambda has to hand over
    // its own button.
    connect(sbtn100, &QToolButton::clicked, this, [this] { sbtnWidClick(sbtn100); });
    connect(sbtnAll, &QToolButton::clicked, this, [this] { sbtnWidClick(sbtnAll); });
    connect(sbtnFirst, &QToolButton::clicked, this, [this] { sbtnFirstClick(sbtnFirst); });
    connect(sbtnNext, &QToolButton::clicked, this, [this] { sbtnFirstClick(sbtnNext); });
    connect(sbtnEnd, &QToolButton::clicked, this, [this] { sbtnFirstClick(sbtnEnd); });
    connect(sbtnPre, &QToolButton::clicked, this, [this] { sbtnPreClick(sbtnPre); });
    connect(PrintSB, &QToolButton::clicked, this, &TPrevForm::PrintSBClick);
    connect(Button_Excel, &QToolButton::clicked, this, &TPrevForm::Button_ExcelClick);
    connect(CloseSB, &QToolButton::clicked, this, &TPrevForm::CloseSBClick);

    // FormCreate
    resize(width(), 575);
    ExcelNumbered = false;
    current() = this;
}

TPrevForm::~TPrevForm() = default;

int TPrevForm::PageNumber() const { return OwnQRPre->currentPage(); }
int TPrevForm::PageCount() const { return OwnQRPre->pageCount(); }
// Rounded because the factor is a binary fraction: 0.29 * 100 comes out just under 29, and cutting
// it to 28 would make N5Click set 29 again and get stuck.
int TPrevForm::Zoom() const { return qRound(OwnQRPre->zoomFactor() * 100); }

// Switches to custom zoom, which ends a fit-to-page mode set by sbtnAll. Out-of-range values are
// clamped: 600 becomes 500, a factor of 5.0.
void TPrevForm::setZoom(int percent)
{
    OwnQRPre->setZoomMode(QPrintPreviewWidget::CustomZoom);
    OwnQRPre->setZoomFactor(std::clamp(percent, MinZoom, MaxZoom) / 100.0);
}

void TPrevForm::showEvent(QShowEvent* event)
{
    // The form sees every key first.
    installEventFilter(this);
    // Covers the children that exist at this moment; a widget added later is filtered only after
    // the next show. Repeating this on every show is harmless, since Qt does not install the same
    // filter twice on one object.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    QDialog::showEvent(event);
    // FormActivate
    move(0, 0);
}

bool TPrevForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // The window test leaves out the popup menu, which is a child but a window of its own, so
        // its keys still work the menu. Returning true ends the event here, before the focused
        // widget sees it.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && FormKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true when the key is used up. Arrows and P without Ctrl return false and go on to the
// focused widget, so the preview can still scroll.
bool TPrevForm::FormKeyDown(QKeyEvent* event)
{
    // Returns true even when the button is hidden or disabled, so the key is swallowed and does
    // not reach the focused widget.
    const auto press = [](QToolButton* b) {
        if (b->isEnabled() && b->isVisible())
            b->click();
        return true;
    };
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_F11:
        return press(PrintSB);
    case Qt::Key_F4:
        return press(CloseSB);
    // Escape takes the same path as the close button, and QDialog's own handling of the key does
    // not run.
    case Qt::Key_Escape:
        return press(CloseSB);
    case Qt::Key_P:
        if (ctrl) {
            N1->trigger();
            return true;
        }
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ctrl) {
            (event->key() == Qt::Key_Up ? N5 : N6)->trigger();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- Handlers ----

void TPrevForm::OwnQRPrePageAvailable()
{
    // Set before the message is built, so that PageNumber() reports the page now shown.
    OwnQRPre->setCurrentPage(1);
    sbarPrint->showMessage(QStringLiteral("总共%1页,第%2页").arg(PageCount()).arg(PageNumber()));
}

void TPrevForm::sbtnWidClick(QObject* sender)
{
    // The sender other than sbtn100 is sbtnAll, and fitInView then picks the factor that shows the
    // whole page.
    if (sender == sbtn100)
        setZoom(100);
    else
        OwnQRPre->fitInView();
}

void TPrevForm::pageButton(QObject* sender)
{
    int page = PageNumber();
    if (sender == sbtnFirst)
        page = 1;
    else if (sender == sbtnPre)
        page = PageNumber() - 1;
    else if (sender == sbtnNext)
        page = PageNumber() + 1;
    else if (sender == sbtnEnd)
        page = PageCount();
    // On the last of 5 pages "next" asks for 6 and stays on 5. The inner max keeps the upper bound
    // at 1 while the preview has no pages, because std::clamp is undefined when its upper bound is
    // below the lower.
    OwnQRPre->setCurrentPage(std::clamp(page, 1, std::max(1, PageCount())));
    sbarPrint->showMessage(QStringLiteral("总共%1页, 第%2页").arg(PageCount()).arg(PageNumber()));
}

void TPrevForm::sbtnFirstClick(QObject* sender) { pageButton(sender); }
void TPrevForm::sbtnPreClick(QObject* sender) { pageButton(sender); }

void TPrevForm::PrintSBClick()
{
    // Without a printer the job would go to a PDF file nobody named.
    if (!PrinterReady(*m_printer)) {
        ShowWarningCaptionFor(this, QStringLiteral("警告"), QStringLiteral("未安装打印机"));
        return;
    }
    // A job the printer refuses must not pass for printed; it runs on a copy, so the
    // preview's printer stays usable afterwards.
    if (!PrintList(m_list, *JobPrinter(*m_printer)))
        ShowWarningCaptionFor(this, RunWarningCaption, ReportErrorText);
}

void TPrevForm::Button_ExcelClick()
{
    // Handed over just before the export, so a value set after construction still counts.
    QXExcel->ID = ExcelNumbered;
    QXExcel->ExportToExcel(ExcelFields, ExcelTitles);
}

void TPrevForm::CloseSBClick() { close(); }

// Steps by one percent from the widget's present factor, so zooming goes on from a fitted view:
// 63.4 percent is read as 63 and becomes 64.
void TPrevForm::N5Click() { setZoom(Zoom() + 1); }
void TPrevForm::N6Click() { setZoom(Zoom() - 1); }

void TPrevForm::sbtnPrinterClick()
{
    // After an accepted set-up the pages are built anew, since paper or orientation may have
    // changed the layout; a cancelled one needs only a repaint.
    if (PrinterSetup && PrinterSetup(*m_printer, this))
        OwnQRPre->updatePreview();
    else
        OwnQRPre->update();
}

// ---- The printer's set-up ----

bool ShowPrinterSetup(QPrinter& printer, QWidget* parent)
{
    // Fills its boxes from the printer and writes back only after 确定, so cancelling leaves the
    // printer untouched.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("打印机设定"));
    auto* form = new QFormLayout(&dialog);
    auto* printers = new QComboBox(&dialog);
    const QStringList names = QPrinterInfo::availablePrinterNames();
    printers->addItems(names);
    // A name that is not in the list selects nothing, and the box stays on its first entry.
    printers->setCurrentText(printer.printerName());
    printers->setEnabled(!names.isEmpty());
    auto* paper = new QComboBox(&dialog);
    const QList<QPageSize::PageSizeId> sizes{QPageSize::A4, QPageSize::A3, QPageSize::A5,
                                             QPageSize::B5, QPageSize::Letter, QPageSize::Legal};
    // The size id travels as item data, so reading the choice back does not depend on the order of
    // the list.
    for (QPageSize::PageSizeId id : sizes)
        paper->addItem(QPageSize::name(id), int(id));
    // A paper outside the list gives index -1, which becomes 0: A4 is shown, and accepting the
    // dialog sets it.
    paper->setCurrentIndex(std::max(0, int(sizes.indexOf(printer.pageLayout().pageSize().id()))));
    auto* orientation = new QComboBox(&dialog);
    orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    orientation->setCurrentIndex(printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0);
    form->addRow(QStringLiteral("打印机:"), printers);
    form->addRow(QStringLiteral("纸张:"), paper);
    form->addRow(QStringLiteral("方向:"), orientation);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Without installed printers the box is empty, and the printer keeps its present name.
    if (!names.isEmpty())
        printer.setPrinterName(printers->currentText());
    // Paper and orientation follow the printer's name, so they are applied to the printer just
    // chosen.
    printer.setPageSize(QPageSize(QPageSize::PageSizeId(paper->currentData().toInt())));
    printer.setPageOrientation(orientation->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return true;
}
