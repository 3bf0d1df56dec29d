/*
 * Shows a report's pages one at a time on a single control, from a list of serialized pages. Each
 * page change goes through ShowCurrentPage, which clamps the page number, saves edits of the page
 * being left into m_pages, loads the new one and places it. m_shownPage says which page the
 * control holds and guards that saving, so a new list has to come in through SetPages. Zoom
 * changes go through showZoom, and a resize fits the page anew. While the run time is printing,
 * the window refuses to close.
 */
#include "PreviewUnit.h"
#include "PageSetupFormUnit.h"
#include "ReportControl.h"
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A Windows colour keeps red in its lowest byte: 8421440 is 0x808040, so red is 0x40 and green and
// blue are 0x80.
const QColor Background(0x40, 0x80, 0x80); // Windows colour 8421440

QToolButton* toolButton(QWidget* parent, QHBoxLayout* bar, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setMinimumSize(32, 28);
    bar->addWidget(b);
    return b;
}

} // namespace

TPreviewForm::TPreviewForm(TReportRunTime& runTime, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      m_runTime(runTime)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The fit decides the page's size; the tool bar does not bound the window.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    auto* tools = new QWidget(this);
    auto* bar = new QHBoxLayout(tools);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
    PrintBtn = toolButton(tools, bar, QStringLiteral("打印"), QString());
    SpeedButton1 = toolButton(tools, bar, QStringLiteral("设置"), QStringLiteral("打印设置"));
    SpeedButton2 = toolButton(tools, bar, QStringLiteral("中止"), QStringLiteral("中止打印"));
    bar->addSpacing(8);
    SpeedButton3 = toolButton(tools, bar, QStringLiteral("适合"), QStringLiteral("最适合的宿放比例"));
    SpeedButton4 = toolButton(tools, bar, QStringLiteral("放大"), QStringLiteral("放大"));
    SpeedButton5 = toolButton(tools, bar, QStringLiteral("缩小"), QStringLiteral("缩小"));
    bar->addSpacing(8);
    But1 = toolButton(tools, bar, QStringLiteral("|◀"), QStringLiteral("第一页"));
    PrevPageBtn = toolButton(tools, bar, QStringLiteral("◀"), QStringLiteral("上一页"));
    NextPageBtn = toolButton(tools, bar, QStringLiteral("▶"), QStringLiteral("下一页"));
    But2 = toolButton(tools, bar, QStringLiteral("▶|"), QStringLiteral("最后一页"));
    bar->addSpacing(8);
    EditEptk = toolButton(tools, bar, QStringLiteral("修改模板"), QStringLiteral("修改模板"));
    CloseBtn = toolButton(tools, bar, QStringLiteral("关闭"), QStringLiteral("关闭"));
    bar->addStretch(1);
    layout->addWidget(tools);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    QPalette pal = ScrollBox1->palette();
    pal.setColor(QPalette::Window, Background);
    ScrollBox1->setPalette(pal);
    ScrollBox1->setBackgroundRole(QPalette::Window);
    m_canvas = new QWidget;
    m_canvas->setAutoFillBackground(true);
    m_canvas->setPalette(pal);
    ReportControl1 = new TReportControl(m_canvas);
    ScrollBox1->setWidget(m_canvas);
    layout->addWidget(ScrollBox1, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    StatusPanel = new QLabel(status);
    StatusPanel->setFixedWidth(150);
    StatusPanel->setAlignment(Qt::AlignCenter);
    status->addWidget(StatusPanel);
    layout->addWidget(status);

    SpeedButton2->setEnabled(false);
    PrevPageBtn->setEnabled(false);
    But1->setEnabled(false);
    EditEptk->setVisible(false);
    ReportControl1->setEnabled(false);

    connect(PrintBtn, &QToolButton::clicked, this, &TPreviewForm::PrintBtnClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TPreviewForm::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TPreviewForm::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TPreviewForm::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TPreviewForm::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TPreviewForm::SpeedButton5Click);
    connect(PrevPageBtn, &QToolButton::clicked, this, &TPreviewForm::PrevPageBtnClick);
    connect(NextPageBtn, &QToolButton::clicked, this, &TPreviewForm::NextPageBtnClick);
    connect(But1, &QToolButton::clicked, this, &TPreviewForm::But1Click);
    connect(But2, &QToolButton::clicked, this, &TPreviewForm::But2Click);
    connect(CloseBtn, &QToolButton::clicked, this, &TPreviewForm::CloseBtnClick);

    // FormCreate
    resize(715, 550);
    PageCount = 1;
    CurrentPage = 1;
    ZoomPercent = 75;
    // A resize before the first show delivers its event only later, so the first fit is made here.
    bestFit(true);
}

TPreviewForm::~TPreviewForm() = default;

// ---- What the run time calls ----

void TPreviewForm::ShowPages(const QList<QByteArray>& pages)
{
    if (pages.isEmpty())
        return;
    SetPages(pages);
    m_pagesShown = true;
    ShowCurrentPage();
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    m_pagesShown = false;
}

void TPreviewForm::SetPages(const QList<QByteArray>& pages)
{
    m_pages = pages;
    // The control still holds a page of the old list. Without the 0, the next ShowCurrentPage
    // could save that page over one of the new list.
    m_shownPage = 0;
}

void TPreviewForm::keepShownPage()
{
    if (!Editable || Tag <= 0 || ReportControl1->TabuloEdit || m_shownPage < 1 || m_shownPage > m_pages.size())
        return;
    ReportControl1->FreeEdit();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const int zoom = ReportControl1->Zoom();
    ReportControl1->SaveToStream(buffer, 0);
    ReportControl1->SetZoom(zoom);
    m_pages[m_shownPage - 1] = buffer.data();
}

void TPreviewForm::SetPrintEnabled(bool on)
{
    PrintEnabled = on;
    PrintBtn->setEnabled(on);
    SpeedButton1->setEnabled(on);
}

const QByteArray* TPreviewForm::PageStream(int n) const
{
    if (!m_pagesShown || n < 1 || n > m_pages.size())
        return nullptr;
    // Points into m_pages, so it must not be kept across SetPages or a page change, which can
    // replace the bytes.
    return &m_pages[n - 1];
}

void TPreviewForm::ShowCurrentPage()
{
    const int zoom = ReportControl1->Zoom();
    PageCount = int(m_pages.size());
    // On page 7 of a list rebuilt with 4 pages, this goes to page 4. An empty list gives 0, and
    // the next check brings 0 back to 1 once there are pages again.
    if (CurrentPage > PageCount)
        CurrentPage = PageCount;
    if (CurrentPage < 1 && PageCount > 0)
        CurrentPage = 1;
    PrevPageBtn->setEnabled(CurrentPage > 1);
    But1->setEnabled(CurrentPage > 1);
    NextPageBtn->setEnabled(CurrentPage < PageCount);
    But2->setEnabled(CurrentPage < PageCount);
    StatusPanel->setText(QStringLiteral("第%1／%2页").arg(CurrentPage).arg(PageCount));

    setUpdatesEnabled(false);
    // Must come before m_shownPage changes and before the load: it saves what the control holds
    // now under the old page number.
    keepShownPage();
    m_shownPage = PageCount > 0 ? CurrentPage : 0;
    if (PageCount > 0) {
        QByteArray bytes = m_pages[CurrentPage - 1];
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ReportControl1->LoadFromStream(buffer, 0);
    } else {
        ReportControl1->ResetContent();
    }
    ReportControl1->SetZoom(zoom);
    SetEditable(Editable);
    ShowEditButton(EditButtonShown);
    setUpdatesEnabled(true);
    ScrollBox1Resize();
}

void TPreviewForm::SetEditable(bool on)
{
    // Editable does more than enable the control: keepShownPage reads it when the page is left, so
    // turning it off before then drops the changes made on the page.
    Editable = on;
    ReportControl1->setEnabled(on);
}

void TPreviewForm::ShowEditButton(bool on)
{
    EditButtonShown = on;
    EditEptk->setVisible(on);
}

void TPreviewForm::SetPrintLook(bool on)
{
    ReportControl1->PrintLook = on;
    ReportControl1->update();
}

// ---- Zoom and placing ----

void TPreviewForm::bestFit(bool freeEdit)
{
    if (freeEdit)
        ReportControl1->FreeEdit();
    // Whole percent, cut down so the page does not outgrow the room, and never above 100. A page
    // 1037 high in a window 550 high has 440 left: 42. A page 758 wide in a window 715 wide has
    // 545 left: 71. The smaller, 42, is used, within the control's limits.
    const auto fit = [](int room, int page) {
        if (page <= 0 || room >= page)
            return 100;
        return int(double(room) / page * 100.0);
    };
    const int h = fit(height() - 110, ReportControl1->SavedPageHeight);
    const int w = fit(width() - 170, ReportControl1->SavedPageWidth);
    ZoomPercent = std::clamp(std::min(h, w), TReportControl::MinZoom, TReportControl::MaxZoom);
    showZoom();
}

void TPreviewForm::showZoom()
{
    // Hidden while it is scaled and moved, so it is not seen at the new size in the old place.
    // Placing comes second because it reads the scaled size.
    ReportControl1->hide();
    ReportControl1->SetZoom(ZoomPercent);
    ScrollBox1Resize();
    ReportControl1->show();
}

void TPreviewForm::ScrollBox1Resize()
{
    const int clientWidth = width();
    const int controlWidth = ReportControl1->width();
    const int controlHeight = ReportControl1->height();
    // Centred if it fits, else 23 from the left. In a 715 × 550 window a control of 318 × 435
    // lands at left 188 and top 12; the top is never less than 10.
    const int left = controlWidth + 20 < clientWidth ? (clientWidth - controlWidth - 20) / 2 : 23;
    const int centredTop = (height() - controlHeight - 110) / 2 + 10;
    const int top = centredTop > 10 ? centredTop : 10;
    ReportControl1->move(left, top);
    const QSize room = ScrollBox1->viewport()->size();
    // At least the viewport, so the background fills it; larger when the page with its margins
    // needs it, which makes the area scroll.
    m_canvas->resize(std::max(room.width(), left + controlWidth + 23), std::max(room.height(), top + controlHeight + 10));
}

void TPreviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // This replaces a zoom chosen with the buttons. The false skips FreeEdit.
    bestFit(false);
}

void TPreviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormActivate
    SetEditable(Editable);
    ShowEditButton(EditButtonShown);
}

void TPreviewForm::closeEvent(QCloseEvent* event)
{
    // A job that is printing finishes or is stopped first.
    if (m_runTime.Printing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TPreviewForm::reject()
{
    // Escape reaches a QDialog here without a close event, so the printing check of closeEvent is
    // needed again.
    if (!m_runTime.Printing())
        QDialog::reject();
}

// ---- Handlers ----

void TPreviewForm::PrintBtnClick()
{
    if (!PrintEnabled)
        return;
    // PrintReport runs between the two sets of calls: the stop button is live only while it runs,
    // and printing again, the set-up and the close button are locked meanwhile.
    SpeedButton2->setEnabled(true);
    PrintBtn->setEnabled(false);
    SpeedButton1->setEnabled(false);
    CloseBtn->setEnabled(false);
    m_runTime.PrintReport(false);
    PrintBtn->setEnabled(true);
    SpeedButton1->setEnabled(true);
    CloseBtn->setEnabled(true);
    SpeedButton2->setEnabled(false);
}

void TPreviewForm::SpeedButton1Click()
{
    if (!PrintEnabled)
        return;
    // A true result means the pages were rebuilt, so the view goes back to the first. The fit
    // comes after that, since it reads the size of the page now loaded.
    if (m_runTime.SetupPageAndRebuild())
        But1Click();
    bestFit(true);
}

// If AbortPrinting returns true the button goes dark; otherwise it stays usable for another try.
void TPreviewForm::SpeedButton2Click() { SpeedButton2->setEnabled(!m_runTime.AbortPrinting()); }

void TPreviewForm::SpeedButton3Click() { bestFit(true); }

void TPreviewForm::SpeedButton4Click()
{
    ReportControl1->FreeEdit();
    ZoomPercent = std::min(ZoomPercent + 10, TReportControl::MaxZoom);
    showZoom();
}

void TPreviewForm::SpeedButton5Click()
{
    ReportControl1->FreeEdit();
    ZoomPercent = std::max(ZoomPercent - 10, TReportControl::MinZoom);
    showZoom();
}

void TPreviewForm::PrevPageBtnClick()
{
    if (CurrentPage > 1)
        --CurrentPage;
    ShowCurrentPage();
}

void TPreviewForm::NextPageBtnClick()
{
    if (CurrentPage < PageCount)
        ++CurrentPage;
    ShowCurrentPage();
}

void TPreviewForm::But1Click()
{
    CurrentPage = 1;
    ShowCurrentPage();
}

void TPreviewForm::But2Click()
{
    CurrentPage = PageCount;
    ShowCurrentPage();
}

void TPreviewForm::CloseBtnClick() { close(); }

void InstallReportPreview()
{
    TReportRunTime::SetDefaultPreview(
        [](TReportRunTime& runTime) -> std::unique_ptr<TReportPreview> {
            // Made without a parent, so the returned pointer is the window's only owner.
            return std::make_unique<TPreviewForm>(runTime);
        },
        [](TReportPageSetup& setup) { return ShowPageSetup(setup, QApplication::activeWindow()); });
}
