/*
 * Turns a template's stored page set-up into an upright paper plus an orientation, lets the user
 * change these and the four margins, and turns them back into stored fields. ShowPageSetup drives
 * it: the form works on its own copy, and the caller's record is replaced only when the dialog is
 * accepted. SetPaper keeps paper, orientation and label in step, both at the start and after the
 * platform's dialog. Result derives the page pixels and paper fields anew from what the form then
 * holds.
 */
#include "PageSetupFormUnit.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The two directions have their own scale, so a width must not be converted with the factor for
// heights: 210 mm across gives 758 pixels, 297 mm down gives 1037.
constexpr double PixelsPerMmAcross = 3.6095238;
constexpr double PixelsPerMmDown = 3.49158249158;
constexpr int CustomPaper = 256;

// With the default rounding mode, nearbyint takes a half to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4.
int halfEven(double v) { return int(std::nearbyint(v)); }

QSpinBox* marginBox(QWidget* parent, int value)
{
    auto* box = new QSpinBox(parent);
    // setValue clamps to this range, so a stored margin of 250 mm shows as 200 and Result hands
    // back 200.
    box->setRange(0, 200);
    box->setValue(value);
    return box;
}

// The paper a set-up names, standing upright.
QPageSize paperOf(const TReportPageSetup& s)
{
    // Custom sizes are in tenths of a millimetre: 2100 × 2970 is 210 × 297 mm. If either side is
    // missing, the pixel size below decides.
    if (s.PaperSize == CustomPaper && s.PaperWidth > 0 && s.PaperLength > 0)
        return QPageSize(QSizeF(s.PaperWidth / 10.0, s.PaperLength / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    if (s.PaperSize > 0 && s.PaperSize != CustomPaper && QPageSize::id(s.PaperSize) != QPageSize::Custom)
        return QPageSize(QPageSize::id(s.PaperSize));
    // Page pixels are stored as the page lies, so a landscape sheet is swapped back to upright.
    // Landscape A4, 1072 × 733, gives about 297 × 209.9 mm; the fuzzy match absorbs what rounding
    // lost.
    double w = s.PageWidth / PixelsPerMmAcross, h = s.PageHeight / PixelsPerMmDown;
    if (s.PaperOrientation == 2)
        std::swap(w, h);
    return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

} // namespace

int MmToPageX(double mm) { return halfEven(mm * PixelsPerMmAcross); }
int MmToPageY(double mm) { return halfEven(mm * PixelsPerMmDown); }

TPageSetupForm::TPageSetupForm(const TReportPageSetup& setup, QWidget* parent) : QDialog(parent), m_setup(setup)
{
    setWindowTitle(QStringLiteral("报表属性设置"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("输入参数"), this);
    auto* grid = new QGridLayout(group);
    LeftMargin = marginBox(group, setup.LeftMarginMm);
    TopMargin = marginBox(group, setup.TopMarginMm);
    RightMargin = marginBox(group, setup.RightMarginMm);
    BottomMargin = marginBox(group, setup.BottomMarginMm);
    grid->addWidget(new QLabel(QStringLiteral("左边距:"), group), 0, 0);
    grid->addWidget(LeftMargin, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("上边距:"), group), 0, 2);
    grid->addWidget(TopMargin, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("右边距:"), group), 1, 0);
    grid->addWidget(RightMargin, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("下边距:"), group), 1, 2);
    grid->addWidget(BottomMargin, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("打印纸:"), group), 2, 0);
    PaperLabel = new QLabel(group);
    grid->addWidget(PaperLabel, 2, 1, 1, 2);
    SpeedButton2 = new QPushButton(QStringLiteral("Setup"), group);
    grid->addWidget(SpeedButton2, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("单位:毫米"), group), 3, 0, 1, 4);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setDefault(true);
    Button_cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(Button_ok);
    buttons->addWidget(Button_cancel);
    layout->addLayout(buttons);

    SetPaper(paperOf(setup), setup.PaperOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        QPrinter printer;
        printer.setPageSize(Paper);
        printer.setPageOrientation(Orientation);
        QPageSetupDialog dialog(&printer, this);
        // Only paper and orientation are taken over; margins set in the platform's dialog are
        // dropped.
        if (dialog.exec() == QDialog::Accepted)
            SetPaper(printer.pageLayout().pageSize(), printer.pageLayout().orientation());
    });
    connect(Button_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPageSetupForm::SetPaper(const QPageSize& paper, QPageLayout::Orientation orientation)
{
    Paper = paper;
    Orientation = orientation;
    const QSizeF mm = paper.size(QPageSize::Millimeter);
    PaperLabel->setText(QStringLiteral("%1 (%2 × %3)%4")
                            .arg(paper.name())
                            .arg(qRound(mm.width()))
                            .arg(qRound(mm.height()))
                            .arg(orientation == QPageLayout::Landscape ? QStringLiteral(" 横向") : QString()));
}

TReportPageSetup TPageSetupForm::Result() const
{
    // Starting from the record received keeps the fields the dialog does not edit. With a named
    // paper that includes the old PaperWidth and PaperLength, which paperOf then ignores.
    TReportPageSetup s = m_setup;
    s.LeftMarginMm = LeftMargin->value();
    s.TopMarginMm = TopMargin->value();
    s.RightMarginMm = RightMargin->value();
    s.BottomMarginMm = BottomMargin->value();
    s.PageLeftMargin = MmToPageX(s.LeftMarginMm);
    s.PageRightMargin = MmToPageX(s.RightMarginMm);
    s.PageTopMargin = MmToPageY(s.TopMarginMm);
    s.PageBottomMargin = MmToPageY(s.BottomMarginMm);
    QSizeF mm = Paper.size(QPageSize::Millimeter);
    const int windowsId = Paper.windowsId();
    if (Paper.id() == QPageSize::Custom || windowsId <= 0 || windowsId >= CustomPaper) {
        s.PaperSize = CustomPaper;
        s.PaperWidth = qRound(mm.width() * 10);
        s.PaperLength = qRound(mm.height() * 10);
    } else {
        s.PaperSize = windowsId;
    }
    s.PaperOrientation = Orientation == QPageLayout::Landscape ? 2 : 1;
    // Turned only now, because PaperWidth and PaperLength above describe the upright sheet while
    // the page pixels follow the orientation.
    if (Orientation == QPageLayout::Landscape)
        mm.transpose();
    s.PageWidth = MmToPageX(mm.width());
    s.PageHeight = MmToPageY(mm.height());
    return s;
}

bool ShowPageSetup(TReportPageSetup& setup, QWidget* parent)
{
    TPageSetupForm form(setup, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    setup = form.Result();
    return true;
}
