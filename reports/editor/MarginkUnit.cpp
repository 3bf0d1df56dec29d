/*
 * Runs two page setup dialogs, one on a live TReportControl and one on a template file. Each keeps
 * a QPrinter as the carrier of the paper: givePrinterPaper puts the template's paper fields into
 * it, PaperOfPrinter and PageOfPrinter read paper and page size back. TMarginkForm changes the
 * control's paper at once and puts it back in reject, while its margins wait for the OK button.
 * TMarginForm loads the file into a hidden control and applies paper and margins together on OK,
 * just before saving. Paper fields are tenths of a millimetre, page sizes are pixels.
 */
#include "MarginkUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "ReportControl.h"
#include "SelectItemFormUnit.h"
#include "TabuloDialogsUnit.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {
// Pixels per millimetre differ across and down, so widths and heights must each use their own
// factor: 210 by 297 mm becomes 758 by 1037 pixels.
constexpr double PxPerMmAcross = 3.6095238;
constexpr double PxPerMmDown = 3.49158249158;
// The paper number for a size given by its width and length instead of a standard number.
constexpr int UserDefinedPaper = 256;

// Whole numbers without limits of their own.
QSpinBox* marginBox(QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    // A QSpinBox goes from 0 to 99 by default and would clamp a stored margin outside that as soon
    // as it is shown.
    s->setRange(-99999, 99999);
    return s;
}

QPushButton* dialogButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(DialogLabelFont());
    // Push buttons in a QDialog otherwise take Enter while they have the focus; okCancel makes the
    // OK button the default one instead.
    b->setAutoDefault(false);
    return b;
}

// The four margins, the paper's Setup button and the unit, as both page dialogs show them.
QGroupBox* marginGroup(QWidget* dialog, const QString& title, std::array<QSpinBox**, 4> boxes, QPushButton*& setup)
{
    // Creates the spin boxes and the button and stores them through the caller's pointers, which
    // need not be set before. The order is left, top, right, bottom, the same that showMargins
    // expects.
    auto* group = new QGroupBox(title, dialog);
    group->setFont(DialogLabelFont());
    auto* grid = new QGridLayout(group);
    const QStringList labels{QStringLiteral("左边距:"), QStringLiteral("上边距:"), QStringLiteral("右边距:"),
                             QStringLiteral("下边距:")};
    for (int i = 0; i < 4; ++i) {
        *boxes[size_t(i)] = marginBox(group);
        (*boxes[size_t(i)])->setFont(DialogTextFont());
        // Two margins to a row, each a label and its box: the fourth (i = 3) lands in row 1,
        // columns 2 and 3.
        grid->addWidget(new QLabel(labels[i], group), i / 2, (i % 2) * 2);
        grid->addWidget(*boxes[size_t(i)], i / 2, (i % 2) * 2 + 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("打印纸:"), group), 2, 0);
    setup = dialogButton(QStringLiteral("Setup"), group);
    grid->addWidget(setup, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("单位:毫米"), group), 2, 3);
    return group;
}

QHBoxLayout* okCancel(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    ok = dialogButton(QStringLiteral("确定"), dialog);
    cancel = dialogButton(QStringLiteral("取消"), dialog);
    ok->setDefault(true);
    // The row has no parent yet; the layout it is added to takes it over.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void showMargins(TReportControl& control, std::array<QSpinBox*, 4> boxes)
{
    // The boxes must exist already, so marginGroup runs first.
    const TReportControl::TMargins m = control.GetMargin();
    boxes[0]->setValue(m.Left);
    boxes[1]->setValue(m.Top);
    boxes[2]->setValue(m.Right);
    boxes[3]->setValue(m.Bottom);
}

void givePrinterPaper(QPrinter& printer, const TPaperFields& paper)
{
    // A user-defined paper needs both lengths and turns tenths into millimetres, 2100 into 210.0.
    // Other positive numbers are looked up as Windows paper numbers, and a number of 0 or less
    // leaves the printer's size alone.
    if (paper.PaperSize == UserDefinedPaper && paper.PaperWidth > 0 && paper.PaperLength > 0)
        printer.setPageSize(QPageSize(QSizeF(paper.PaperWidth / 10.0, paper.PaperLength / 10.0), QPageSize::Millimeter));
    else if (paper.PaperSize > 0)
        printer.setPageSize(QPageSize(QPageSize::id(paper.PaperSize)));
    // 2 means landscape; other values count as portrait.
    printer.setPageOrientation(paper.PaperOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void runPageSetup(QPrinter& printer, QWidget* parent, bool* confirmed)
{
    // The dialog works on the given printer itself, so its choice is read from there afterwards.
    // confirmed may be null when the caller does not need the answer.
    QPageSetupDialog dialog(&printer, parent);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (confirmed)
        *confirmed = ok;
}
} // namespace

int PageWidthOfMillimetres(double mm) { return int(std::nearbyint(mm * PxPerMmAcross)); }
int PageHeightOfMillimetres(double mm) { return int(std::nearbyint(mm * PxPerMmDown)); }
// Whole millimetres survive the way to pixels and back, because rounding to a pixel shifts them by
// less than 0.15 mm.
int MillimetresOfPageWidth(int px) { return int(std::nearbyint(px / PxPerMmAcross)); }
int MillimetresOfPageHeight(int px) { return int(std::nearbyint(px / PxPerMmDown)); }

TPaperFields PaperOfControl(const TReportControl& control)
{
    const TReportPageSetup& p = control.Table().Page();
    // The fields are filled by position, with the length before the width.
    return {p.PaperSize, p.PaperOrientation, p.PaperLength, p.PaperWidth};
}

void SetPaperOfControl(TReportControl& control, const TPaperFields& paper)
{
    // Changes the four paper fields and not the page's size in pixels, which the callers set with
    // SetPageSize or ResetPageSize.
    TReportPageSetup& p = control.Table().Page();
    p.PaperSize = paper.PaperSize;
    p.PaperOrientation = paper.PaperOrientation;
    p.PaperLength = paper.PaperLength;
    p.PaperWidth = paper.PaperWidth;
}

TPaperFields PaperOfPrinter(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QPageSize size = layout.pageSize();
    // The page size is that of the unturned paper, with the orientation in its own field: A4 gives
    // length 2970 and width 2100 in landscape too.
    const QSizeF mm = size.size(QPageSize::Millimeter);
    const int id = size.windowsId();
    // A size without a Windows number is stored as user-defined, so givePrinterPaper can rebuild
    // it from length and width.
    return {id > 0 ? id : UserDefinedPaper, layout.orientation() == QPageLayout::Landscape ? 2 : 1,
            int(std::lround(mm.height() * 10)), int(std::lround(mm.width() * 10))};
}

QSize PageOfPrinter(const QPrinter& printer)
{
    // Unlike the paper size, the paint rectangle leaves out the printer's margins and follows the
    // orientation. At 96 pixels to the inch an area of 8 by 10.5 inches gives 768 by 1008.
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Inch);
    return {TruncHalfUp(area.width() * 96), TruncHalfUp(area.height() * 96)};
}

// ---- TVellumForm ----

TVellumForm::TVellumForm(QWidget* owner) : TPickDialog(owner)
{
    // Both page dialogs derive from here, so neither can be made without an owner.
    if (!owner)
        throw EAbort(QStringLiteral("不允许调用该方法"));
    setFont(DialogTextFont());
}

// ---- TSetPrintPaperForm ----

TSetPrintPaperForm::TSetPrintPaperForm(QWidget* parent) : TPickDialog(parent)
{
    setObjectName(QStringLiteral("SetPrintPaperForm"));
    setWindowTitle(QStringLiteral("自定义纸张大小设置窗口"));
    setFont(DialogTextFont());
    const auto edit = [this] {
        auto* e = new TQXEdit(this);
        // Up to seven digits, with no sign or decimal point. The pattern also accepts an empty
        // text, which is why Button_okClick tests for one.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), e));
        e->SetMaxLength(7);
        // The window colour also while focused.
        e->SetFocusColorChange(false);
        // Sends the edits' key presses through eventFilter first.
        e->installEventFilter(this);
        return e;
    };
    QXEdit1 = edit();
    QXEdit2 = edit();
    auto* grid = new QGridLayout;
    auto* l1 = new QLabel(QStringLiteral("纸张宽度"), this);
    auto* l2 = new QLabel(QStringLiteral("纸张高度"), this);
    l1->setFont(DialogLabelFont());
    l2->setFont(DialogLabelFont());
    grid->addWidget(l1, 0, 0);
    grid->addWidget(QXEdit1, 0, 1);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(QXEdit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("单位:毫米"), this), 2, 1);
    Button_ok = dialogButton(QStringLiteral("确定"), this);
    Button_Close = dialogButton(QStringLiteral("关闭"), this);
    connect(Button_ok, &QPushButton::clicked, this, &TSetPrintPaperForm::Button_okClick);
    connect(Button_Close, &QPushButton::clicked, this, &TPickDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Button_ok);
    row->addWidget(Button_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(row);
    setFixedSize(280, 150);
}

void TSetPrintPaperForm::showEvent(QShowEvent* event)
{
    TPickDialog::showEvent(event);
    // Set after the base class has handled the event, so that typing starts in the width.
    QXEdit1->setFocus();
}

bool TSetPrintPaperForm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on to the next control.
    if ((watched == QXEdit1 || watched == QXEdit2) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Returning true ends the key press here; neither the edit nor the dialog sees the
            // Enter.
            return true;
        }
    }
    return TPickDialog::eventFilter(watched, event);
}

void TSetPrintPaperForm::Button_okClick()
{
    // Tests for missing input, width first, and leaves the dialog open with the focus on the empty
    // edit. A typed 0 passes here and is turned down by TMarginkForm::SpeedButton2Click.
    if (QXEdit1->text().trimmed().isEmpty()) {
        ShowWarningFor(this, QStringLiteral("必须输入纸张宽度"));
        QXEdit1->setFocus();
        return;
    }
    if (QXEdit2->text().trimmed().isEmpty()) {
        ShowWarningFor(this, QStringLiteral("必须输入纸张高度"));
        QXEdit2->setFocus();
        return;
    }
    Confirm();
}

// ---- TMarginkForm ----

TMarginkForm::TMarginkForm(QWidget* owner, TReportControl* control, std::function<void()> fitZoom)
    : TVellumForm(owner), m_control(control), m_fitZoom(std::move(fitZoom))
{
    // The control must not be null and must outlive the dialog: it is read below and written by
    // the buttons. fitZoom may be empty.
    setObjectName(QStringLiteral("MarginkForm"));
    setWindowTitle(QStringLiteral("报表属性设置"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(marginGroup(this, QStringLiteral("报表属性设置"),
                                  {&LeftMargin, &TopMargin, &RightMargin, &BottomMargin}, SpeedButton2));
    layout->addLayout(okCancel(this, BitBtn1, BitBtn2));
    connect(SpeedButton2, &QPushButton::clicked, this, &TMarginkForm::SpeedButton2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TMarginkForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TMarginkForm::BitBtn2Click);
    setFixedSize(340, 170);

    // The three questions to the user are replaceable function members. The member hides the free
    // function of the same name, hence the leading "::" in the call.
    ChooseOneOfTwo = [](const QString& a, const QString& b, const QString& caption) {
        return ::ChooseOneOfTwo(a, b, caption);
    };
    // Takes the current size in millimetres as the proposal and writes the typed one into the same
    // variables; they stay untouched when the user does not confirm.
    AskCustomPaper = [this](int& width, int& height) {
        TSetPrintPaperForm form(this);
        form.QXEdit1->setText(QString::number(width));
        form.QXEdit2->setText(QString::number(height));
        if (form.exec() != TPickDialog::mrOk)
            return false;
        width = int(std::lround(MoneyTextToFloat(form.QXEdit1->text())));
        height = int(std::lround(MoneyTextToFloat(form.QXEdit2->text())));
        return true;
    };
    PrinterSetup = [this](QPrinter& printer) { runPageSetup(printer, this, nullptr); };

    showMargins(*m_control, {LeftMargin, TopMargin, RightMargin, BottomMargin});
    // Paper and page size are remembered before a button can change them, because
    // SpeedButton2Click writes to the control directly and reject needs the old state.
    m_keptPaper = PaperOfControl(*m_control);
    m_keptWidth = m_control->SavedPageWidth;
    m_keptHeight = m_control->SavedPageHeight;
    // The printer starts on the template's paper.
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    givePrinterPaper(m_printer, m_keptPaper);
    m_control->CustomPageWidth = m_control->PageWidth();
    m_control->CustomPageHeight = m_control->PageHeight();
}

void TMarginkForm::SpeedButton2Click()
{
    const int choice = ChooseOneOfTwo(QStringLiteral("设置自定义纸张大小"), QStringLiteral("设置标准纸张大小"),
                                      QStringLiteral("设置选择窗口"));
    if (choice == 1) {
        // The proposal is the saved page size turned back into millimetres; 758 pixels across show
        // as 210.
        int widthMm = MillimetresOfPageWidth(m_control->SavedPageWidth);
        int heightMm = MillimetresOfPageHeight(m_control->SavedPageHeight);
        // Nothing has been changed up to here, so cancelling or a size of 0 leaves the control as
        // it was.
        if (!AskCustomPaper || !AskCustomPaper(widthMm, heightMm) || widthMm <= 0 || heightMm <= 0)
            return;
        const int width = PageWidthOfMillimetres(widthMm);
        const int height = PageHeightOfMillimetres(heightMm);
        m_control->CustomPageWidth = width;
        m_control->CustomPageHeight = height;
        m_control->SetPageSize(width, height);
        if (m_fitZoom)
            m_fitZoom();
        // The paper is the size typed.
        SetPaperOfControl(*m_control, {UserDefinedPaper, 1, heightMm * 10, widthMm * 10});
        // The printer follows the typed paper, so a later standard setup starts from it: 210 by
        // 297 mm goes over as width 2100 and length 2970.
        givePrinterPaper(m_printer, PaperOfControl(*m_control));
    } else if (choice == 2) {
        if (PrinterSetup)
            PrinterSetup(m_printer);
        // Paper fields and page pixels both come from the printer as the setup dialog left it.
        SetPaperOfControl(*m_control, PaperOfPrinter(m_printer));
        m_control->SavedPageWidth = 0;
        const QSize page = PageOfPrinter(m_printer);
        // A printer that reports an empty paint area gives no usable page, and the control's own
        // reset decides the size.
        if (page.width() > 0 && page.height() > 0)
            m_control->SetPageSize(page.width(), page.height());
        else
            m_control->ResetPageSize();
        // The zoom is fitted after the page has its new size; the custom branch and reject keep
        // the same order.
        if (m_fitZoom)
            m_fitZoom();
    }
}

void TMarginkForm::BitBtn1Click()
{
    // The margins reach the control here and nowhere else in the dialog, so cancelling has none to
    // undo. The paper was already written by SpeedButton2Click.
    m_control->SetMargin(LeftMargin->value(), TopMargin->value(), RightMargin->value(), BottomMargin->value());
    Confirm();
}

void TMarginkForm::BitBtn2Click() { reject(); }

void TMarginkForm::reject()
{
    // Puts back the state remembered by the constructor, if it had a paper length: fields, printer
    // and page size, then the zoom. The base class closes the dialog last.
    if (m_keptPaper.PaperLength != 0) {
        SetPaperOfControl(*m_control, m_keptPaper);
        givePrinterPaper(m_printer, m_keptPaper);
        m_control->SetPageSize(m_keptWidth, m_keptHeight);
        if (m_fitZoom)
            m_fitZoom();
    }
    TVellumForm::reject();
}

int ShowPageProperties(QWidget* editor, TReportControl* control, std::function<void()> fitZoom)
{
    TMarginkForm form(editor, control, std::move(fitZoom));
    // Waits until the dialog is closed; 1 means confirmed, 2 any other ending.
    return form.exec() == TPickDialog::mrOk ? 1 : 2;
}

// ---- TMarginForm ----

TMarginForm::TMarginForm(QWidget* owner) : TVellumForm(owner)
{
    setObjectName(QStringLiteral("MarginForm"));
    setWindowTitle(QStringLiteral("报表属性设置"));
    // A child of the dialog that is never shown: it holds the loaded template, and the dialog
    // deletes it.
    ReportControl1 = new TReportControl(this);
    ReportControl1->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(marginGroup(this, QStringLiteral("输入参数"), {&LeftMargin, &TopMargin, &RightMargin, &BottomMargin},
                                  SpeedButton2));
    layout->addLayout(okCancel(this, BitBtn1, BitBtn2));
    connect(SpeedButton2, &QPushButton::clicked, this, &TMarginForm::SpeedButton2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TMarginForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TMarginForm::BitBtn2Click);
    setFixedSize(340, 170);
    // Unlike the hook of TMarginkForm, this one returns whether the setup was confirmed.
    PrinterSetup = [this](QPrinter& printer) {
        bool ok = false;
        runPageSetup(printer, this, &ok);
        return ok;
    };
    m_printer.setOutputFormat(QPrinter::PdfFormat);
}

std::unique_ptr<TMarginForm> TMarginForm::CreateForFile(QWidget* owner, const QString& templateFileName)
{
    std::unique_ptr<TMarginForm> form(new TMarginForm(owner));
    form->FromFile = true;
    form->TemplateFileName = templateFileName;
    form->Changed = false;
    // When loading fails the exception leaves through the unique_ptr, which deletes the
    // half-prepared form.
    if (!form->ReportControl1->LoadFromFile(templateFileName))
        throw EAbort(QStringLiteral("打开报表错误"));
    // Boxes and printer are filled after loading, since both take their values from the template.
    showMargins(*form->ReportControl1, {form->LeftMargin, form->TopMargin, form->RightMargin, form->BottomMargin});
    givePrinterPaper(form->m_printer, PaperOfControl(*form->ReportControl1));
    return form;
}

void TMarginForm::SpeedButton2Click()
{
    // Only 确定 changes the file.
    if (PrinterSetup)
        PrinterSetup(m_printer);
}

void TMarginForm::BitBtn1Click()
{
    // Paper, page size and margins go into the hidden control first, so that SaveToFile writes
    // them together. The paper is taken from the printer even if the setup button was not used; it
    // then still has the paper CreateForFile gave it.
    TReportControl* c = ReportControl1;
    c->SavedPageWidth = 0;
    SetPaperOfControl(*c, PaperOfPrinter(m_printer));
    const QSize page = PageOfPrinter(m_printer);
    if (page.width() > 0 && page.height() > 0)
        c->SetPageSize(page.width(), page.height());
    else
        c->ResetPageSize();
    c->SetMargin(LeftMargin->value(), TopMargin->value(), RightMargin->value(), BottomMargin->value());
    // After a failed save the dialog stays open and Changed is not set, so the user can press the
    // button again.
    if (!c->SaveToFile(TemplateFileName)) {
        ShowWarningFor(this, QStringLiteral("报表模板保存过程发生错误"));
        return;
    }
    c->ResetContent();
    // Set once the file has been written, so true means that the template on disk was saved from
    // here.
    Changed = true;
    Confirm();
}

void TMarginForm::BitBtn2Click()
{
    // Cancelling needs no undo, as the changes would have gone to the hidden control and the file
    // on OK.
    Changed = false;
    reject();
}
