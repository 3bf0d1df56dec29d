#pragma once
// The page dialogs: "报表属性设置" of the template editor (margins, and a custom or a
// standard paper) with its custom paper size window, and the margin dialog of a
// template file. Paper sizes convert between millimetres and the control's page
// pixels at 3.6095238 px/mm across and 3.49158249158 px/mm down.
#include "PickDialogUnit.h"
#include <QPrinter>
#include <functional>
#include <memory>

class QPushButton;
class QSpinBox;
class TQXEdit;
class TReportControl;

int PageWidthOfMillimetres(double mm);
int PageHeightOfMillimetres(double mm);
int MillimetresOfPageWidth(int px);
int MillimetresOfPageHeight(int px);

// The paper fields of a template.
struct TPaperFields {
    int PaperSize = 0; // a Windows paper id, 256 user-defined
    int PaperOrientation = 0;
    int PaperLength = 0; // tenths of a millimetre
    int PaperWidth = 0;
};
TPaperFields PaperOfControl(const TReportControl& control);
void SetPaperOfControl(TReportControl& control, const TPaperFields& paper);
// The paper a printer is set up with.
TPaperFields PaperOfPrinter(const QPrinter& printer);
// The printable area of the printer's paper in page pixels.
QSize PageOfPrinter(const QPrinter& printer);

// A dialog that must have an owner.
class TVellumForm : public TPickDialog {
    Q_OBJECT
public:
    // Raises EAbort "不允许调用该方法" without an owner.
    explicit TVellumForm(QWidget* owner);
};

// "自定义纸张大小设置窗口": a paper's width and height in millimetres.
class TSetPrintPaperForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TSetPrintPaperForm(QWidget* parent = nullptr);
    TQXEdit* QXEdit1; // width
    TQXEdit* QXEdit2; // height
    QPushButton* Button_ok;
    QPushButton* Button_Close;
    void Button_okClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// "报表属性设置" of the template editor, on its report control.
class TMarginkForm : public TVellumForm {
    Q_OBJECT
public:
    TMarginkForm(QWidget* owner, TReportControl* control, std::function<void()> fitZoom);

    QSpinBox* LeftMargin;
    QSpinBox* TopMargin;
    QSpinBox* RightMargin;
    QSpinBox* BottomMargin;
    QPushButton* SpeedButton2; // Setup
    QPushButton* BitBtn1;      // 确定
    QPushButton* BitBtn2;      // 取消

    // What the dialog asks; tests answer them.
    std::function<int(const QString& first, const QString& second, const QString& caption)> ChooseOneOfTwo;
    std::function<bool(int& widthMm, int& heightMm)> AskCustomPaper; // preset, in millimetres
    std::function<void(QPrinter& printer)> PrinterSetup;             // its result is not examined
    QPrinter& Printer() { return m_printer; }

    void SpeedButton2Click();
    void BitBtn1Click();
    void BitBtn2Click();
    // 取消 and the close box: the paper as it was, unless its length was 0.
    void reject() override;

private:
    TReportControl* m_control;
    std::function<void()> m_fitZoom;
    TPaperFields m_keptPaper;
    int m_keptWidth = 0;
    int m_keptHeight = 0;
    QPrinter m_printer;
};

// Shows the page properties of the editor's control: 1 after OK (margins applied), 2 after 取消.
int ShowPageProperties(QWidget* editor, TReportControl* control, std::function<void()> fitZoom);

// "报表属性设置" of a template file: its margins and paper, saved back into the file on OK.
class TMarginForm : public TVellumForm {
    Q_OBJECT
public:
    // Loaded from the file; raises EAbort when the file does not load.
    static std::unique_ptr<TMarginForm> CreateForFile(QWidget* owner, const QString& templateFileName);

    bool FromFile = false;
    QString TemplateFileName;
    bool Changed = false;

    QSpinBox* LeftMargin;
    QSpinBox* TopMargin;
    QSpinBox* RightMargin;
    QSpinBox* BottomMargin;
    QPushButton* SpeedButton2; // Setup
    QPushButton* BitBtn1;      // 确定
    QPushButton* BitBtn2;      // 取消
    TReportControl* ReportControl1; // hidden

    std::function<bool(QPrinter& printer)> PrinterSetup; // true when confirmed
    QPrinter& Printer() { return m_printer; }

    void SpeedButton2Click();
    void BitBtn1Click();
    void BitBtn2Click();

private:
    explicit TMarginForm(QWidget* owner);
    QPrinter m_printer;
};
