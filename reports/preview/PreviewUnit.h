#pragma once
// TPreviewForm: the report preview ("打印预览"). The run time hands it the pages it
// built; the window shows one page at a time on a report table control in a scroll
// area, steps through the pages, zooms, prints with the print dialog (and can stop
// between pages), and runs the run time's page set-up, after which the rebuilt
// pages come back through SetPages. InstallReportPreview makes it, with the page
// set-up dialog of PageSetupFormUnit, what every run time previews with.
#include "ReportPrintUnit.h"
#include <QDialog>
#include <QList>

class QLabel;
class QScrollArea;
class QToolButton;
class TReportControl;

class TPreviewForm : public QDialog, public TReportPreview {
    Q_OBJECT
public:
    explicit TPreviewForm(TReportRunTime& runTime, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // ---- What the run time calls ----
    // A report without pages opens no window.
    void ShowPages(const QList<QByteArray>& pages) override;
    void SetPages(const QList<QByteArray>& pages) override;
    void ShowCurrentPage() override;
    void SetEditable(bool on) override;
    void ShowEditButton(bool on) override;
    void SetPrintLook(bool on) override;
    void SetTag(int tag) override { Tag = tag; }
    void SetPrintEnabled(bool on) override;
    // Page n (from 1) while the pages are shown, otherwise none.
    const QByteArray* PageStream(int n) const;

    int CurrentPage = 1;
    int PageCount = 1;
    int ZoomPercent = 75;
    bool Editable = false;
    bool EditButtonShown = false;
    bool PrintEnabled = true;
    int Tag = 0;

    // ---- Controls ----
    TReportControl* ReportControl1;
    QScrollArea* ScrollBox1;
    QLabel* StatusPanel;
    QToolButton* PrintBtn;
    QToolButton* SpeedButton1; // 打印设置
    QToolButton* SpeedButton2; // 中止打印
    QToolButton* SpeedButton3; // best fit
    QToolButton* SpeedButton4; // zoom in
    QToolButton* SpeedButton5; // zoom out
    QToolButton* PrevPageBtn;
    QToolButton* NextPageBtn;
    QToolButton* But1; // first page
    QToolButton* But2; // last page
    QToolButton* EditEptk;
    QToolButton* CloseBtn;

    // ---- Handlers ----
    void PrintBtnClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void PrevPageBtnClick();
    void NextPageBtnClick();
    void But1Click();
    void But2Click();
    void CloseBtnClick();
    void ScrollBox1Resize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // An editable page keeps what the user changed on it (the column widths dragged)
    // when another page is shown, unless the report's first line is its detail line.
    void keepShownPage();
    void bestFit(bool freeEdit);
    void showZoom();

    TReportRunTime& m_runTime;
    QWidget* m_canvas;
    QList<QByteArray> m_pages;
    bool m_pagesShown = false;
    int m_shownPage = 0; // the page the control holds, 0 for none
};

// Makes TPreviewForm and the in-memory page set-up what every run time made from
// now on uses (the program calls it once at start).
void InstallReportPreview();
