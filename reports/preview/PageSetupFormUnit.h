#pragma once
// The page set-up of a loaded template, edited in memory: the four margins in
// millimetres and the paper (through the platform's page set-up dialog). Templates
// from the catalogue and the editor come as streams without a file, so the report
// preview's "打印设置" works on the run time's copy of the template's page.
#include "ReportTableUnit.h"
#include <QDialog>
#include <QPageLayout>

class QLabel;
class QSpinBox;
class QPushButton;

class TPageSetupForm : public QDialog {
    Q_OBJECT
public:
    TPageSetupForm(const TReportPageSetup& setup, QWidget* parent = nullptr);

    QSpinBox* LeftMargin;
    QSpinBox* TopMargin;
    QSpinBox* RightMargin;
    QSpinBox* BottomMargin;
    QLabel* PaperLabel;
    QPushButton* SpeedButton2; // the paper's set-up
    QPushButton* Button_ok;
    QPushButton* Button_cancel;

    QPageSize Paper;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    void SetPaper(const QPageSize& paper, QPageLayout::Orientation orientation);
    // The set-up as the dialog now holds it.
    TReportPageSetup Result() const;

private:
    TReportPageSetup m_setup;
};

// Page pixels of millimetres across and down (an A4 sheet is 758 × 1037), halves to even.
int MmToPageX(double mm);
int MmToPageY(double mm);

// Shows the dialog on the set-up; true (and the set-up changed) after "确定".
bool ShowPageSetup(TReportPageSetup& setup, QWidget* parent);
