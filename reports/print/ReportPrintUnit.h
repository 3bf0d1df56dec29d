#pragma once
// TReportRunTime: the report run time a printing window holds. It binds the
// window's record sets by their "Form.Component" names, builds the pages with the
// engine of reports/core, prints them through QPrinter (all of them, or the range
// chosen in the print dialog) on the template's paper, and hands them to the
// report preview. Its warnings go through the program's message sink.
#include "QXFunRecords.h"
#include "ReportRunUnit.h"
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QPrinter;

// The small progress window shown while a preview's pages are generated.
class TREPmessform : public QDialog {
    Q_OBJECT
public:
    explicit TREPmessform(QWidget* parent = nullptr);
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
};

// What the run time asks of the report preview window.
class TReportPreview {
public:
    virtual ~TReportPreview() = default;
    // Shows the current page and runs modally; the pages stay the run time's.
    virtual void ShowPages(const QList<QByteArray>& pages) = 0;
    virtual void SetPages(const QList<QByteArray>& pages) = 0;
    virtual void ShowCurrentPage() = 0;
    virtual void SetEditable(bool on) = 0;
    virtual void ShowEditButton(bool on) = 0;
    virtual void SetPrintLook(bool on) = 0;
    virtual void SetTag(int tag) = 0;
    // Off: the preview neither prints nor sets the page up (the run time's own preview).
    virtual void SetPrintEnabled(bool on) {}
};

class TReportRunTime : public QObject, public TReportRunCore {
    Q_OBJECT
public:
    explicit TReportRunTime(QObject* owner = nullptr);
    ~TReportRunTime() override;

    // The printer whose settings the jobs take (each job prints on a copy of it); the
    // run time makes its own unless one is given (not owned).
    QPrinter* Printer();
    void SetPrinter(QPrinter* printer);
    // The printer can print (PrinterReady): otherwise "未安装打印机".
    bool PrinterInstalled();
    // The template's paper on the printer: a standard size or a user-defined one in
    // tenths of a millimetre (whose length and width are then kept in the set-up).
    void ApplyPaperSettings(QPrinter& printer);

    // The print dialog with its page range; false when cancelled. Tests replace it.
    std::function<bool(QPrinter& printer, int& fromPage, int& toPage)> PrintDialog;
    // Makes the preview window; without it there is no preview.
    std::function<std::unique_ptr<TReportPreview>(TReportRunTime& runTime)> PreviewFactory;
    // The page set-up of the loaded template, edited in memory; true when changed.
    std::function<bool(TReportPageSetup& setup)> PageSetupDialog;
    // What every run time made afterwards starts with: the program installs its
    // preview window and page set-up here once.
    static void SetDefaultPreview(std::function<std::unique_ptr<TReportPreview>(TReportRunTime&)> factory,
                                  std::function<bool(TReportPageSetup&)> pageSetup);
    // The template editor that EditReport opens, modally, on a template file (none:
    // empty); the editor installs itself here once.
    using TReportEditor = std::function<void(TReportRunTime& runTime, const QString& templateFile)>;
    static void SetDefaultEditor(TReportEditor editor);

    // direct prints every page without the dialog. False when nothing was printed.
    bool PrintReport(bool direct);
    void PreviewReport(bool printLook);
    bool SetupPageAndRebuild();
    void ReloadAndRebuild();
    // The run time's own preview: ReportFile loaded again, the SetData lines run with
    // their record sets' controls off, the pages shown with printing and page set-up
    // off and the page editable with EnableEdit; no printer is needed. Without a
    // template file and set-up lines it refuses.
    void QuickPreview();
    // The template editor, modally, on ReportFile when it is set.
    void EditReport();
    // Asks a running print job to stop before its next page; true unless the
    // printer refused the abort.
    bool AbortPrinting();
    bool Printing() const { return m_printing; }

    // The fields a designer's tag may name, as the list windows give them.
    void SetPrintFields(const TPrintFieldsArray& fields);

    bool KeepDataSets() const { return m_keepDataSets; }
    TReportPreview* PreviewForm() const { return m_preview.get(); }
    TREPmessform* ProgressForm() const { return m_progress; }
    int DetailLineIndex() const { return m_detailLine; }
    void SetClock(std::function<QDateTime()> clock) { Environment().Now = std::move(clock); }

private:
    // Both passes, with the progress window during the generating one when asked;
    // false after the report error (the data sets are then freed).
    bool build(bool progress);
    void fail();
    void rebuild();

    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter* m_printer = nullptr;
    // The printer of the job that is printing (a copy of m_printer's settings).
    QPrinter* m_job = nullptr;
    TREPmessform* m_progress = nullptr;
    std::unique_ptr<TReportPreview> m_preview;
    bool m_keepDataSets = false;
    bool m_printing = false;
    bool m_abortRequested = false;
    int m_detailLine = 0;
};
