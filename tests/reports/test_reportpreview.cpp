// The report preview: the page text and the navigation buttons, the zoom kept across
// pages and clamped, the best fit and the page's place, a rebuild with fewer pages,
// printing a range and stopping between pages (real PDF), the page set-up in memory.
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "PageSetupFormUnit.h"
#include "PdfReadBack.h"
#include "PreviewUnit.h"
#include "ReportControl.h"
#include "ReportStreamUnit.h"
#include "ReportRunFixture.h"
#include "ReportTextUnit.h"
#include "TestMain.h"
#include <QApplication>
#include <QComboBox>
#include <QPrintDialog>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Marks the cells that the run time fills in itself, such as page numbers, row numbers and sums.
const QChar G = TagMark;

// Header 20, rows 20 each, page footer 20, last footer 40: 20 rows fill a page of 460.
TReportTable listTemplate(int pageHeight = 460)
{
    return MakeTemplate({{G + QStringLiteral("PageNum/"), QStringLiteral("名称"), QStringLiteral("数量")},
                         {G + QStringLiteral("序号"), QStringLiteral("#M.NAME"), QStringLiteral("#M.N")},
                         {QStringLiteral("页脚"), G + QStringLiteral("SUMPAGE(3)")},
                         {QStringLiteral("合计"), G + QStringLiteral("SUM(3)")}},
                        pageHeight);
}

using QxTest::PdfPageCount;

// The text of a control's cell, "" when there is none.
QString cellText(const TReportControl* c, int line, int cell)
{
    // A missing line or cell gives an empty text, so a wrong page fails in the comparison and does
    // not read outside the table.
    if (line >= c->LineCount() || cell >= c->Line(line)->CellCount())
        return QString();
    return c->Cell(line, cell)->CellText();
}

// One digit for each button in the order first, previous, next, last, with 1 for enabled. The
// first of several pages gives 0011, the last 1100, and a single page 0000.
QString navState(const TPreviewForm& f)
{
    QString s;
    for (const QToolButton* b : {f.But1, f.PrevPageBtn, f.NextPageBtn, f.But2})
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace

class TestReportPreview : public QObject {
    Q_OBJECT

private:
    TFixedTextEngine m_metrics;
    // The text engine found at the start, put back after the last test.
    const TReportTextEngine* m_previous = nullptr;
    QTemporaryDir m_dir;
    // The run times hold only plain pointers to their printers. Keeping the printers here until
    // the test object goes lets runTime return a run time that stays usable.
    QList<std::shared_ptr<QPrinter>> m_printers;

    // A run time on n records with the window of the program as its preview, printing to PDF.
    std::unique_ptr<TReportRunTime> runTime(int records, std::shared_ptr<TFakeDataSet>* data = nullptr,
                                            const QString& pdf = QStringLiteral("unused.pdf"))
    {
        auto rt = std::make_unique<TReportRunTime>();
        rt->SetTemplate(listTemplate());
        auto set = NumberedRecords(records);
        rt->AddDataSet(QStringLiteral("M"), set);
        // Hands the record set to the caller as well, who can then change its records while a
        // preview is open.
        if (data)
            *data = set;
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_dir.filePath(pdf));
        rt->SetPrinter(printer.get());
        m_printers << printer;
        return rt;
    }

    // Previews and runs the check on the shown window, then closes it.
    void preview(TReportRunTime& rt, std::function<void(TPreviewForm&)> check)
    {
        // Tells whether the callback met a window at all. A QVERIFY that fails in there leaves
        // only the callback, so the test needs this flag afterwards.
        bool ran = false;
        // PreviewReport does not return until the window is closed, so the check is queued first
        // and runs inside the window's own event loop.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            ran = true;
            check(*form);
            // Reached even when a check has failed, because that only ends the check function.
            // Without this click PreviewReport would wait forever.
            form->CloseBtn->click();
        });
        rt.PreviewReport(true);
        QVERIFY(ran);
    }

private slots:
    void initTestCase()
    {
        m_previous = SetReportTextEngine(&m_metrics);
        // Makes the program's preview window the default one, so the run times here need no
        // PreviewFactory.
        InstallReportPreview();
    }
    void cleanupTestCase()
    {
        // Takes the default preview out again before the text engine is put back.
        TReportRunTime::SetDefaultPreview(nullptr, nullptr);
        SetReportTextEngine(m_previous);
    }

    void onePageReportShowsOneOfOne()
    {
        auto rt = runTime(5);
        preview(*rt, [](TPreviewForm& f) {
            QCOMPARE(f.windowTitle(), QStringLiteral("打印预览"));
            QVERIFY(f.isModal());
            QVERIFY(f.windowState() & Qt::WindowMaximized);
            QCOMPARE(f.StatusPanel->text(), QStringLiteral("第1／1页"));
            QCOMPARE(navState(f), QStringLiteral("0000"));
            QVERIFY(f.ReportControl1->PrintLook);
            QVERIFY(!f.ReportControl1->isEnabled()); // shown read-only
            QVERIFY(f.EditEptk->isHidden());
            // The button that stops printing; it is enabled only while a job runs.
            QVERIFY(!f.SpeedButton2->isEnabled());
            QCOMPARE(f.Tag, 1); // the detail line
            QCOMPARE(cellText(f.ReportControl1, 1, 1), QStringLiteral("R1"));
        });
    }

    // 45 records give three pages. The expected first row proves that the page itself changed, not
    // only the status text and the buttons.
    void navigation_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("buttons"); // first, previous, next, last
        QTest::addColumn<QString>("firstRow");
        QTest::newRow("at first") << QStringList{} << "第1／3页" << "0011" << "R1";
        QTest::newRow("next") << QStringList{"next"} << "第2／3页" << "1111" << "R21";
        QTest::newRow("last") << QStringList{"last"} << "第3／3页" << "1100" << "R41";
        // A step past either end is ignored; the page does not wrap around to the other end.
        QTest::newRow("next past the end stays") << QStringList{"last", "next"} << "第3／3页" << "1100" << "R41";
        QTest::newRow("last then previous") << QStringList{"last", "prev"} << "第2／3页" << "1111" << "R21";
        QTest::newRow("previous at first stays") << QStringList{"prev"} << "第1／3页" << "0011" << "R1";
        QTest::newRow("first after last") << QStringList{"last", "first"} << "第1／3页" << "0011" << "R1";
    }
    void navigation()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, status);
        QFETCH(QString, buttons);
        QFETCH(QString, firstRow);
        auto rt = runTime(45);
        preview(*rt, [&](TPreviewForm& f) {
            for (const QString& click : clicks) {
                // the slots, as a disabled button would not take a click
                if (click == "next")
                    f.NextPageBtnClick();
                else if (click == "prev")
                    f.PrevPageBtnClick();
                else if (click == "first")
                    f.But1->click();
                else
                    f.But2->click();
            }
            QCOMPARE(f.StatusPanel->text(), status);
            QCOMPARE(navState(f), buttons);
            QCOMPARE(cellText(f.ReportControl1, 1, 1), firstRow);
        });
    }

    void zoomIsKeptAcrossPages()
    {
        auto rt = runTime(45);
        preview(*rt, [](TPreviewForm& f) {
            // The best fit depends on the window's size, so the test works with differences from
            // it and not with fixed numbers.
            const int fit = f.ZoomPercent;
            f.SpeedButton4->click();
            f.SpeedButton4->click();
            // Each click changes the zoom by 10, and the window's value and the control's value
            // have to agree.
            QCOMPARE(f.ZoomPercent, fit + 20);
            QCOMPARE(f.ReportControl1->Zoom(), fit + 20);
            f.NextPageBtn->click();
            QCOMPARE(f.ReportControl1->Zoom(), fit + 20);
            // The control is as wide as the zoomed page, so a page loaded later must also be laid
            // out at the kept zoom.
            QCOMPARE(f.ReportControl1->width(), qRound(f.ReportControl1->PageWidth() * (fit + 20) / 100.0));
            f.SpeedButton5->click();
            f.But2->click();
            QCOMPARE(f.ReportControl1->Zoom(), fit + 10);
            f.SpeedButton3->click(); // best fit again
            QCOMPARE(f.ReportControl1->Zoom(), fit);
        });
    }

    void zoomIsClamped_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<int>("zoom");
        QTest::newRow("in") << true << TReportControl::MaxZoom;
        QTest::newRow("out") << false << TReportControl::MinZoom;
    }
    void zoomIsClamped()
    {
        QFETCH(bool, in);
        QFETCH(int, zoom);
        auto rt = runTime(5);
        preview(*rt, [&](TPreviewForm& f) {
            // 60 steps of 10 go beyond either limit, wherever the best fit starts.
            for (int i = 0; i < 60; ++i)
                (in ? f.SpeedButton4 : f.SpeedButton5)->click();
            QCOMPARE(f.ZoomPercent, zoom);
            QCOMPARE(f.ReportControl1->Zoom(), zoom);
            // one step back is one step
            (in ? f.SpeedButton5 : f.SpeedButton4)->click();
            // The stored value has to stop at the limit too. If it ran on unseen, the first clicks
            // back would have no visible effect.
            QCOMPARE(f.ZoomPercent, in ? zoom - 10 : zoom + 10);
        });
    }

    // The fit: the smaller of height − 110 and width − 170 over the page, 100 when it fits.
    void bestFitAndPlace_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("at");
        // a page of 758 × 460
        QTest::newRow("height decides") << QSize(1000, 340) << 50 << QPoint(300, 10);
        // (549 - 170) / 758 is 50 % and (800 - 110) / 460 is 150 %, so the width decides.
        QTest::newRow("width decides") << QSize(549, 800) << 50 << QPoint(75, 240);
        // Both ratios are above 100 %, but the best fit never enlarges a page.
        QTest::newRow("it fits") << QSize(1000, 700) << 100 << QPoint(111, 75);
        // A width of 90 less 170 is negative, so the zoom stops at its lower limit. The centred
        // place would lie at -3, so the least distance of 23 from the left applies.
        QTest::newRow("too narrow: kept at 10 %, left at 23") << QSize(90, 800) << 10 << QPoint(23, 332);
    }
    void bestFitAndPlace()
    {
        QFETCH(QSize, window);
        QFETCH(int, zoom);
        QFETCH(QPoint, at);
        TReportRunTime rt;
        TReportTable table = listTemplate();
        table.Page().PageWidth = 758;
        TPreviewForm f(rt);
        QByteArray page;
        {
            // Writes the template itself as the only page. The inner block closes the buffer
            // before the bytes are handed to the window.
            QBuffer buffer(&page);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(WriteTableStream(buffer, 0, table));
        }
        // SetPages only stores the pages; ShowCurrentPage loads one into the control.
        f.SetPages({page});
        f.ShowCurrentPage();
        f.show();
        // The fit and the place are worked out again for the new size. A window system may deliver
        // the size later, so the next line waits for it.
        f.resize(window);
        QTRY_COMPARE(f.size(), window);
        QCOMPARE(f.ReportControl1->SavedPageHeight, 460);
        QCOMPARE(f.ZoomPercent, zoom);
        QCOMPARE(f.ReportControl1->Zoom(), zoom);
        QCOMPARE(f.ReportControl1->pos(), at);
    }

    void startsAtThreeQuartersThenFits()
    {
        TReportRunTime rt;
        TPreviewForm f(rt);
        QCOMPARE(f.size(), QSize(715, 550));
        // the empty control's A4 page: (550 − 110) / 1037 = 42 %, (715 − 170) / 758 = 71 %
        QCOMPARE(f.ZoomPercent, 42);
        // Even without pages the window counts from 1, so its page text has a valid start.
        QCOMPARE(f.PageCount, 1);
        QCOMPARE(f.CurrentPage, 1);
    }

    void noPagesOpensNoWindow()
    {
        TReportRunTime rt;
        TPreviewForm f(rt);
        // An empty list must return without opening the window, because an open one would hold up
        // the test.
        f.ShowPages({});
        QVERIFY(!f.isVisible());
        QVERIFY(!f.PageStream(1));
        TMessageRecorder messages;
        auto empty = runTime(0);
        empty->PreviewReport(true); // would wait for a window if one opened
        QCOMPARE(messages.Texts().value(0), QStringLiteral("没有数据记录"));
    }

    // PageStream counts from 1, unlike the list from Pages(), so page 2 is Pages()[1]. 0 and
    // anything beyond the last page give null.
    void pageStreamOnlyWhileShown()
    {
        auto rt = runTime(45);
        const QByteArray* second = nullptr;
        QByteArray expected;
        preview(*rt, [&](TPreviewForm& f) {
            second = f.PageStream(2);
            QVERIFY(second);
            // Both are read while the window is open, because the run time frees its pages when
            // the preview ends.
            expected = rt->Pages().value(1);
            QCOMPARE(*second, expected);
            QVERIFY(!f.PageStream(0));
            QVERIFY(!f.PageStream(4));
        });
    }

    void rebuildWithFewerPagesClampsTheCurrentPage()
    {
        std::shared_ptr<TFakeDataSet> data;
        auto rt = runTime(45, &data);
        preview(*rt, [&](TPreviewForm& f) {
            f.But2->click();
            QCOMPARE(f.StatusPanel->text(), QStringLiteral("第3／3页"));
            // The run time shares this record set, so ReloadAndRebuild sees the shorter list. 25
            // records make pages of 20 and 5 rows.
            data->Rows = data->Rows.mid(0, 25); // two pages now
            rt->ReloadAndRebuild();
            // Page 3 no longer exists, so the window moves to the new last page and does not jump
            // back to the first.
            QCOMPARE(f.StatusPanel->text(), QStringLiteral("第2／2页"));
            QCOMPARE(navState(f), QStringLiteral("1100"));
            QCOMPARE(cellText(f.ReportControl1, 1, 1), QStringLiteral("R21"));
        });
    }

    void pageSetupRebuildsAndShowsTheFirstPage_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("status");
        QTest::newRow("changed") << true << "第1／1页";
        QTest::newRow("cancelled") << false << "第2／3页";
    }
    void pageSetupRebuildsAndShowsTheFirstPage()
    {
        QFETCH(bool, accept);
        QFETCH(QString, status);
        auto rt = runTime(45);
        // The callback changes the height even when it is then cancelled. A cancelled dialog must
        // leave the template untouched, which the check for 460 proves.
        rt->PageSetupDialog = [&](TReportPageSetup& setup) {
            setup.PageHeight = 1000; // all 45 rows on one page
            return accept;
        };
        preview(*rt, [&](TPreviewForm& f) {
            f.NextPageBtn->click();
            const int fit = f.ZoomPercent;
            // Moves the zoom away from the best fit, so that the return to it after the page
            // set-up can be seen.
            f.SpeedButton4->click();
            // Opens the page set-up. Accepting rebuilds the report and starts at page 1;
            // cancelling stays on page 2.
            f.SpeedButton1->click();
            QCOMPARE(f.StatusPanel->text(), status);
            QCOMPARE(f.ReportControl1->SavedPageHeight, accept ? 1000 : 460);
            // the best fit follows in every case: the taller page fits smaller
            QCOMPARE(f.ReportControl1->Zoom(), f.ZoomPercent);
            if (accept)
                QVERIFY(f.ZoomPercent < fit);
            else
                QCOMPARE(f.ZoomPercent, fit);
        });
    }

    void printsTheChosenRange_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pages");
        QTest::newRow("all") << 1 << 3 << 3;
        QTest::newRow("second only") << 2 << 2 << 1;
        QTest::newRow("two to three") << 2 << 3 << 2;
    }
    void printsTheChosenRange()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pages);
        const QString pdf = QStringLiteral("range-%1-%2.pdf").arg(from).arg(to);
        auto rt = runTime(45, nullptr, pdf);
        int shownMax = 0;
        bool abortOnDuringPrint = false;
        // Stands in for the print dialog: it gets the proposed range by reference, notes the last
        // page and puts in the range under test.
        rt->PrintDialog = [&](QPrinter&, int& f, int& t) {
            shownMax = t;
            f = from;
            t = to;
            return true;
        };
        preview(*rt, [&](TPreviewForm& f) {
            // Queued before the click, it runs as soon as the job lets events through. A job of
            // one page never does, so there the button is no longer seen enabled and the flag
            // stays false.
            QTimer::singleShot(0, &f, [&] { abortOnDuringPrint = f.SpeedButton2->isEnabled(); });
            // Returns only when the job is over, so the checks after it see the state after
            // printing.
            f.PrintBtn->click();
            QVERIFY(!f.SpeedButton2->isEnabled());
            QCOMPARE(f.StatusPanel->text(), QStringLiteral("第1／3页")); // the preview keeps its page
        });
        QCOMPARE(shownMax, 3);
        QCOMPARE(PdfPageCount(m_dir.filePath(pdf)), pages);
        QCOMPARE(abortOnDuringPrint, pages > 1); // events run only between pages
    }

    void abortStopsBetweenPages()
    {
        const QString pdf = QStringLiteral("aborted.pdf");
        auto rt = runTime(45, nullptr, pdf);
        // Accepts the range as proposed, so all three pages would be printed if nothing stopped
        // the job.
        rt->PrintDialog = [](QPrinter&, int&, int&) { return true; };
        preview(*rt, [&](TPreviewForm& f) {
            // Runs at the first break of the job, after page 1 and before page 2.
            QTimer::singleShot(0, &f, [&] {
                QVERIFY(f.SpeedButton2->isEnabled());
                // The window cannot be closed during the job, as the job still works with it.
                QVERIFY(!f.CloseBtn->isEnabled());
                f.SpeedButton2->click();
                QVERIFY(!f.SpeedButton2->isEnabled()); // the abort was taken
            });
            f.PrintBtn->click();
            QVERIFY(!rt->Printing());
            QVERIFY(f.CloseBtn->isEnabled());
        });
        // The page finished before the stop stays in the file, which is still a complete PDF.
        QCOMPARE(PdfPageCount(m_dir.filePath(pdf)), 1);
    }

    void pageSetupFormInMemory_data()
    {
        QTest::addColumn<int>("paper"); // Windows paper id
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSize>("page");
        // A4 is 210 by 297 mm. A millimetre is about 3.61 pixels across but 3.49 down, which gives
        // 758 by 1037.
        QTest::newRow("A4") << 9 << false << QSize(758, 1037);
        // The sheet is turned in millimetres before the conversion: 297 across gives 1072 and 210
        // down gives 733. Swapping the pixel sizes would wrongly give 1037 by 758.
        QTest::newRow("A4 landscape") << 9 << true << QSize(1072, 733);
        QTest::newRow("A3") << 8 << false << QSize(1072, 1466);
    }
    void pageSetupFormInMemory()
    {
        QFETCH(int, paper);
        QFETCH(bool, landscape);
        QFETCH(QSize, page);
        TReportPageSetup setup;
        TPageSetupForm form(setup);
        QCOMPARE(form.windowTitle(), QStringLiteral("报表属性设置"));
        QCOMPARE(form.Paper.id(), QPageSize::A4); // the default page is an A4 sheet
        QCOMPARE(form.LeftMargin->value(), 20);
        form.LeftMargin->setValue(20);
        form.TopMargin->setValue(10);
        form.RightMargin->setValue(20);
        form.BottomMargin->setValue(15);
        // QPageSize::id turns the Windows paper number into Qt's page size.
        form.SetPaper(QPageSize(QPageSize::id(paper)), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        const TReportPageSetup r = form.Result();
        // The margins use the same two scales as the page: 20 mm across give 72 pixels, while 10
        // and 15 mm down give 35 and 52.
        QCOMPARE(QList<int>({r.PageLeftMargin, r.PageTopMargin, r.PageRightMargin, r.PageBottomMargin}),
                 QList<int>({72, 35, 72, 52}));
        // The millimetres are kept beside the pixels, as rounded pixels would not give the entered
        // values back exactly.
        QCOMPARE(QList<int>({r.LeftMarginMm, r.TopMarginMm, r.RightMarginMm, r.BottomMarginMm}),
                 QList<int>({20, 10, 20, 15}));
        QCOMPARE(r.PaperSize, paper);
        QCOMPARE(r.PaperOrientation, landscape ? 2 : 1);
        QCOMPARE(QSize(r.PageWidth, r.PageHeight), page);
        // what the dialog leaves alone stays
        QCOMPARE(r.PageFormatKeep2, setup.PageFormatKeep2);
    }

    // Without a printer (Qt then gives a PDF printer without a file) printing and
    // previewing say so and show or print nothing; the preview's print button too.
    void withoutAPrinterNothingIsPrinted_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("print") << "print";
        QTest::newRow("print with the dialog") << "dialog";
        QTest::newRow("preview") << "preview";
        QTest::newRow("the preview's print button") << "button";
    }
    void withoutAPrinterNothingIsPrinted()
    {
        QFETCH(QString, way);
        const QString pdf = m_dir.filePath(QStringLiteral("no-printer-%1.pdf").arg(way));
        auto rt = runTime(45, nullptr, QStringLiteral("no-printer-%1.pdf").arg(way));
        bool asked = false;
        // Notes the call and accepts. The missing printer has to be noticed earlier, so that the
        // user is not asked for a range first.
        rt->PrintDialog = [&](QPrinter&, int&, int&) { return asked = true; };
        TMessageRecorder rec;
        bool shown = false;
        if (way == QLatin1String("button")) {
            preview(*rt, [&](TPreviewForm& f) {
                // The preview opened with a usable printer; the file name is taken away only now,
                // so the print button has to check again for itself.
                rt->Printer()->setOutputFileName(QString());
                f.PrintBtn->click();
                // The refused job must not leave the button switched off.
                QVERIFY(f.PrintBtn->isEnabled());
                shown = true;
            });
        } else {
            rt->Printer()->setOutputFileName(QString());
            // Closes a preview that opens against expectation, which would otherwise block the
            // test.
            QTimer closer; // gone with this case, shown or not
            closer.setSingleShot(true);
            connect(&closer, &QTimer::timeout, [&] {
                if (auto* f = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget())) {
                    shown = true;
                    f->close();
                }
            });
            closer.start(0);
            if (way == QLatin1String("preview"))
                rt->PreviewReport(true);
            else
                QVERIFY(!rt->PrintReport(way == QLatin1String("print")));
        }
        // Exactly one message whichever way was taken, so the check is not repeated further down
        // the call.
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("未安装打印机")});
        QCOMPARE(rec.Messages.value(0).caption, QStringLiteral("警告"));
        QCOMPARE(shown, way == QLatin1String("button"));
        QVERIFY(!asked);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!rt->Printing());
        // Given a file, the same printer prints (the record sets are bound again).
        rec.Clear();
        // The refused attempt has released the record sets, like any finished run.
        rt->AddDataSet(QStringLiteral("M"), NumberedRecords(45));
        rt->Printer()->setOutputFileName(pdf);
        QVERIFY(rt->PrintReport(true));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(PdfPageCount(pdf), 3);
    }

    // A job the printer refuses is reported, and the printer is still there for the
    // next one: its output can be changed and it prints.
    void aFailedJobLeavesThePrinterUsable()
    {
        // The folder does not exist, so the job fails when the printer tries to start it.
        auto rt = runTime(45, nullptr, QStringLiteral("no/such/folder/report.pdf"));
        TMessageRecorder rec;
        QVERIFY(!rt->PrintReport(true));
        QCOMPARE(rec.Texts(), QStringList{ReportErrorText});
        // Qt accepts a new output file name only while the printer is not active, so a failed job
        // has to be ended properly before the next one can be set up.
        QCOMPARE(rt->Printer()->printerState(), QPrinter::Idle);
        rec.Clear();
        rt->AddDataSet(QStringLiteral("M"), NumberedRecords(45));
        const QString pdf = m_dir.filePath(QStringLiteral("after-failure.pdf"));
        rt->Printer()->setOutputFileName(pdf);
        QCOMPARE(rt->Printer()->outputFileName(), pdf);
        QVERIFY(rt->PrintReport(true));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(PdfPageCount(pdf), 3);
    }

    // The preview's print dialog is the platform's, which offers printing to a PDF file
    // also where no printer is installed.
    void thePrintDialogOffersPdf()
    {
        auto rt = runTime(5);
        QStringList offered;
        bool dialogShown = false;
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget());
            QVERIFY(f);
            // The print dialog runs its own event loop inside the click below. This timer is
            // therefore started before the click and looks for the dialog once it is up.
            QTimer::singleShot(50, [&] {
                if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                    dialogShown = true;
                    for (QComboBox* box : d->findChildren<QComboBox*>())
                        for (int i = 0; i < box->count(); ++i)
                            offered << box->itemText(i);
                    // Cancels the dialog, so nothing is printed and the click on the print button
                    // returns.
                    d->reject();
                }
            });
            f->PrintBtn->click();
            f->CloseBtn->click();
        });
        // No PrintDialog is set on this run time, so the print button opens the real dialog.
        rt->PreviewReport(true);
        QVERIFY(dialogShown);
        QVERIFY2(offered.filter(QStringLiteral("PDF")).size() > 0, qPrintable(offered.join('|')));
    }

    // The run time's own preview: without a template file and set-up lines it refuses;
    // otherwise it needs no printer, shows the pages with printing and page set-up off,
    // keeps the record sets' controls off meanwhile, and with EnableEdit a page keeps
    // the column widths changed on it when another page is shown.
    void quickPreviewRefusesWithoutFileAndLines()
    {
        TReportRunTime rt;
        TMessageRecorder rec;
        bool shown = false;
        // Only acts if a window opens although the preview should have been refused.
        QTimer closer;
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* f = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget())) {
                shown = true;
                f->close();
            }
        });
        closer.start(0);
        rt.QuickPreview();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("ReportFile或SetData属性未填列，不能预览")});
        QCOMPARE(rec.Messages.value(0).caption, QStringLiteral("提示信息"));
        QVERIFY(!shown);
    }
    void quickPreviewShowsTheFileOverTheLines_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::newRow("read-only") << false;
        QTest::newRow("editable") << true;
    }
    void quickPreviewShowsTheFileOverTheLines()
    {
        QFETCH(bool, editable);
        const QString file = m_dir.filePath(QStringLiteral("quick-%1.Rep").arg(editable));
        {
            // The inner block closes the file, so everything is written before the run time reads
            // it.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(TReportStreamWriter::Write(listTemplate()));
        }
        auto records = NumberedRecords(45);
        TReportRunTime rt;
        QPrinter none; // no printer installed
        none.setOutputFormat(QPrinter::PdfFormat);
        // An empty file name is how a missing printer shows itself. Printing would be refused
        // here, but the quick preview has to work all the same.
        none.setOutputFileName(QString());
        rt.SetPrinter(&none);
        QStringList asked;
        // Resolves the path in the set-up line to the records made above, so no real form or query
        // is needed. The path is noted to show that it arrives without the name M.
        rt.Environment().FindDataSetComponent = [&](const QString& path) -> std::shared_ptr<TReportDataSet> {
            asked << path;
            return records;
        };
        rt.EnableEdit = editable;
        // The file and the set-up lines are both needed; together they replace SetTemplate and
        // AddDataSet.
        rt.SetReportFile(file);
        rt.SetSetData({QStringLiteral("SetDataSet(M,ListForm.Query);")});
        TMessageRecorder rec;
        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget());
            QVERIFY(f);
            checked = true;
            // Controls bound to the record set stay off while the report uses it and come back on
            // after the window has closed.
            QVERIFY(!records->ControlsEnabled);
            QCOMPARE(f->PageCount, 3);
            QVERIFY(!f->PrintBtn->isEnabled());
            QVERIFY(!f->SpeedButton1->isEnabled());
            // Called directly, because a disabled button would not pass on a click.
            f->PrintBtnClick(); // does nothing
            QVERIFY(!f->PrintBtn->isEnabled());
            QVERIFY(f->ReportControl1->PrintLook);
            QCOMPARE(f->ReportControl1->isEnabled(), editable);
            QCOMPARE(f->Tag, 1);
            // A column made wider on page 1, then page 2 and back.
            TReportControl* c = f->ReportControl1;
            const int before = c->Cell(1, 1)->CellWidth();
            // Widens the column in every line that has it, so that the lines still match each
            // other.
            for (int li = 0; li < c->LineCount(); ++li)
                if (c->Line(li)->CellCount() > 1)
                    c->Line(li)->Cell(1)->SetCellWidth(before + 30);
            c->UpdateLines();
            f->NextPageBtn->click();
            // The change belongs to page 1 alone; page 2 still has the width from the template.
            QCOMPARE(f->ReportControl1->Cell(1, 1)->CellWidth(), before);
            f->PrevPageBtn->click();
            // When editing is on, a page is stored back as it is left, so the wider column returns
            // with it. Otherwise the page is loaded again from its unchanged stream.
            QCOMPARE(f->ReportControl1->Cell(1, 1)->CellWidth(), editable ? before + 30 : before);
            QCOMPARE(cellText(f->ReportControl1, 1, 1), QStringLiteral("R1"));
            f->CloseBtn->click();
        });
        rt.QuickPreview();
        QVERIFY(checked);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(asked.value(0), QStringLiteral("ListForm.Query"));
        // After the window closes, the controls work again and the run time holds neither record
        // sets nor pages.
        QVERIFY(records->ControlsEnabled);
        QVERIFY(rt.DataSets().isEmpty());
        QCOMPARE(rt.PageCount(), 0);
    }

    void screenshot()
    {
        // The picture is meant to be looked at, so it uses the real fonts; the fixed engine goes
        // back in at the end for the other tests.
        SetReportTextEngine(nullptr); // the real fonts
        InstallFontSubstitutions();
        auto rt = runTime(45);
        preview(*rt, [&](TPreviewForm& f) {
            f.NextPageBtn->click();
            // Taken on page 2. The picture is saved only if the environment variable names a
            // folder, but the colours are checked either way.
            const QImage shot = f.grab().toImage();
            if (qEnvironmentVariableIsSet("QX_SCREENSHOT_DIR"))
                shot.save(qEnvironmentVariable("QX_SCREENSHOT_DIR") + "/R6-report-preview.png");
            // the window's colour around the white page
            QCOMPARE(shot.pixelColor(f.ScrollBox1->mapTo(&f, QPoint(3, 3))), QColor(0x40, 0x80, 0x80));
            // Two pixels inside the page's corner, where no text or line of the report is
            // expected.
            const QPoint inPage = f.ReportControl1->mapTo(&f, QPoint(2, 2));
            QCOMPARE(shot.pixelColor(inPage), QColor(Qt::white));
        });
        SetReportTextEngine(&m_metrics);
    }
};

QX_TEST_MAIN(TestReportPreview)
#include "test_reportpreview.moc"
