#pragma once
// TPrevForm: the preview of the fixed list printouts ("打印预览窗口"), on
// QPrintPreviewWidget: 1:1 and whole-page zoom, page steps, printing, the printer's
// set-up (printer, paper, orientation; no margins), and an optional Excel export of
// the listed data set. Not modal; it frees itself when it closes, and the one opened
// last is the current list preview.
#include "ListPrintUnit.h"
#include "QXQueryUnit.h" // before the exporter, which keeps a guarded pointer to one
#include "QXExcelUnit.h"
#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPrintPreviewWidget;
class QPrinter;
class QStatusBar;
class QToolButton;

class TPrevForm : public QDialog {
    Q_OBJECT
public:
    TPrevForm(const TListPrintout& list, QWidget* owner);
    ~TPrevForm() override;

    // ---- Call interface ----
    TExcelFieldArray ExcelFields;
    TExcelFieldArray ExcelTitles;
    bool ExcelNumbered = false;
    TQXExcel* QXExcel;

    // ---- Components ----
    QPrintPreviewWidget* OwnQRPre;
    QStatusBar* sbarPrint;
    QToolButton* sbtn100;
    QToolButton* sbtnAll;
    QToolButton* sbtnFirst;
    QToolButton* sbtnPre;
    QToolButton* sbtnNext;
    QToolButton* sbtnEnd;
    QToolButton* PrintSB;
    QToolButton* Button_Excel;
    QToolButton* CloseSB;
    QMenu* PopupMenu1;
    QAction* N1; // 打印机设定
    QAction* N5; // 放大
    QAction* N6; // 缩小

    QPrinter& Printer() { return *m_printer; }
    const TListPrintout& List() const { return m_list; }
    int PageNumber() const;
    int PageCount() const;
    int Zoom() const; // percent

    // The printer's set-up; tests replace it. True when confirmed.
    std::function<bool(QPrinter& printer, QWidget* parent)> PrinterSetup;

    // ---- Handlers ----
    void OwnQRPrePageAvailable();
    void sbtnWidClick(QObject* sender);
    void sbtnFirstClick(QObject* sender);
    void sbtnPreClick(QObject* sender);
    void PrintSBClick();
    void Button_ExcelClick();
    void CloseSBClick();
    void N5Click();
    void N6Click();
    void sbtnPrinterClick();
    // True when the key was taken.
    bool FormKeyDown(QKeyEvent* event);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pageButton(QObject* sender);
    void setZoom(int percent);

    TListPrintout m_list;
    std::unique_ptr<QPrinter> m_printer;
};

// The list preview opened last and still open, or none.
TPrevForm* CurrentListPreview();

// The printer's set-up without margins: printer, paper and orientation.
bool ShowPrinterSetup(QPrinter& printer, QWidget* parent);
