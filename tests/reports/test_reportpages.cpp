// The run time's pages: pagination with page and last footers, row numbers, page and
// report sums, empty filling rows, the page functions, paper, pictures, printing to PDF
// (all pages, a range, from an open preview) and a real record set read through its
// own cursor.
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "PdfReadBack.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "ReportPrintUnit.h"
#include "ReportQueryDataUnit.h"
#include "ReportRunFixture.h"
#include "ReportTextUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// Cells starting with this mark are filled in by the run time (page numbers, row numbers, sums);
// cells starting with #M. take a field of record set M, and other text is printed as it stands.
const QChar G = TagMark;

// Header 20, rows 20 each, page footer 20, last footer 40; 20 rows fill a page of 460.
TReportTable listTemplate()
{
    return MakeTemplate({{G + QStringLiteral("PageNum/"), G + QStringLiteral("PageNum-"), G + QStringLiteral("PageNum")},
                         {G + QStringLiteral("序号"), QStringLiteral("#M.NAME"), QStringLiteral("#M.N")},
                         {QStringLiteral("页脚"), G + QStringLiteral("SUMPAGE(3)")},
                         {QStringLiteral("合计"), G + QStringLiteral("SUM(3)")}},
                        460);
}

// One built page taken apart for the checks. HeaderLineCount is the number stored with the page
// and covers the header line and the detail rows together, so it is 21 on a page of 20 rows.
struct TBuiltPage {
    QStringList Header;
    QList<QStringList> Rows;
    QList<QStringList> Footer;
    int HeaderLineCount = 0;
};

// Reads every page stream of the run time back into texts. It works on built pages only, so call
// it after BuildReport and before anything frees the pages.
QList<TBuiltPage> builtPages(const TReportRunTime& rt)
{
    QList<TBuiltPage> pages;
    for (const QByteArray& stream : rt.Pages()) {
        TBuiltPage page;
        // PageTexts also fills in the line count through the pointer, so it has to run before the
        // loop below uses HeaderLineCount to separate rows from footers.
        const QList<QStringList> lines = PageTexts(stream, &page.HeaderLineCount);
        // value() gives an empty list for a page without lines, where an index would stop the test
        // program.
        page.Header = lines.value(0);
        for (int li = 1; li < lines.size(); ++li)
            (li < page.HeaderLineCount ? page.Rows : page.Footer) << lines[li];
        pages << page;
    }
    return pages;
}

using QxTest::PdfPageCount;

// Takes the place of the preview window and opens nothing. It keeps what the run time hands over,
// and OnShow lets a test act at the moment a user would have the window open, that is, inside
// PreviewReport.
class TRecordingPreview : public TReportPreview {
public:
    explicit TRecordingPreview(TReportRunTime& rt) : m_rt(rt) {}
    void ShowPages(const QList<QByteArray>& pages) override
    {
        // Stored before OnShow is called, because the callbacks read Shown.
        Shown = pages;
        if (OnShow)
            OnShow(m_rt);
    }
    // A rebuild during a preview arrives here. OnShow is not called again, so a callback that
    // triggers a rebuild does not enter itself.
    void SetPages(const QList<QByteArray>& pages) override { Shown = pages; }
    void ShowCurrentPage() override {}
    void SetEditable(bool on) override { Editable = on; }
    void ShowEditButton(bool on) override { EditButton = on; }
    void SetPrintLook(bool on) override { PrintLook = on; }
    void SetTag(int tag) override { Tag = tag; }

    QList<QByteArray> Shown;
    bool Editable = false, EditButton = false, PrintLook = false;
    // No line has the index -1, so a tag that was never set cannot pass for a detail line.
    int Tag = -1;
    // May stay empty; ShowPages then returns at once, as if the window had been closed
    // immediately.
    std::function<void(TReportRunTime&)> OnShow;

private:
    TReportRunTime& m_rt;
};

} // namespace

class TestReportPages : public QObject {
    Q_OBJECT

private:
    // Text measures that do not depend on installed fonts, so that the row counts expected below
    // hold on every machine. As a member it lives as long as it is installed.
    TFixedTextEngine m_metrics;
    const TReportTextEngine* m_previous = nullptr;
    QTemporaryDir m_dir;

    // A printer that writes to a file in the temporary folder. The caller owns it and has to keep
    // it while the run time uses it, since SetPrinter gets only the plain pointer. The file
    // appears when a print job starts, not here.
    std::unique_ptr<QPrinter> pdfPrinter(const QString& name)
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_dir.filePath(name));
        return printer;
    }

private slots:
    // The text engine is shared by the whole program, so the previous one is remembered here and
    // put back after the last test.
    void initTestCase() { m_previous = SetReportTextEngine(&m_metrics); }
    void cleanupTestCase() { SetReportTextEngine(m_previous); }

    // An ordinary page takes 20 rows, but the page with the last footer only 19, as that footer is
    // one line taller. Most rows below lie around this difference.
    void pagination_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("addSpace");
        QTest::addColumn<QList<int>>("rowsPerPage");
        QTest::addColumn<int>("blankRows");
        QTest::newRow("45 at 20 a page") << 45 << false << QList<int>{20, 20, 5} << 0;
        // 20 and 19 rows: the second page is just short enough to carry the last footer as well.
        QTest::newRow("last footer fits exactly") << 39 << false << QList<int>{20, 19} << 0;
        // The second page could hold rows 21 to 40 with the page footer, but not with the last
        // footer. Row 40 therefore moves on to a third page, so the last footer never stands
        // without a record above it.
        QTest::newRow("last row moves for the last footer") << 40 << false << QList<int>{20, 19, 1} << 0;
        QTest::newRow("one full page moves its last row") << 20 << false << QList<int>{19, 1} << 0;
        QTest::newRow("one record") << 1 << false << QList<int>{1} << 0;
        // The last page has 5 records and is filled to its 19 rows, which makes 14 empty ones.
        QTest::newRow("empty rows fill the last page") << 45 << true << QList<int>{20, 20, 19} << 14;
        // Row 40 has moved to page three alone, and 18 empty rows follow it. Page two keeps 19
        // rows: only the last page is filled up.
        QTest::newRow("empty rows after a moved row") << 40 << true << QList<int>{20, 19, 19} << 18;
    }
    void pagination()
    {
        QFETCH(int, records);
        QFETCH(bool, addSpace);
        QFETCH(QList<int>, rowsPerPage);
        QFETCH(int, blankRows);
        TMessageRecorder messages;
        TReportRunTime rt;
        // AddSpace asks for the empty filling rows and has to be set before the build.
        rt.AddSpace = addSpace;
        rt.SetTemplate(listTemplate());
        rt.AddDataSet(QStringLiteral("M"), NumberedRecords(records));
        // BuildReport returns the number of pages.
        QCOMPARE(rt.BuildReport(), int(rowsPerPage.size()));
        QVERIFY(messages.IsEmpty());

        const QList<TBuiltPage> pages = builtPages(rt);
        const int total = int(pages.size());
        QStringList numbers, names;
        int blanks = 0;
        for (int p = 0; p < total; ++p) {
            const TBuiltPage& page = pages[p];
            QCOMPARE(page.Rows.size(), rowsPerPage[p]);
            // The stored count includes the empty filling rows, as they stand in the same part of
            // the page as the records.
            QCOMPARE(page.HeaderLineCount, 1 + rowsPerPage[p]);
            // The three forms of the page function. PageNum- puts the total first: page 1 of 3
            // reads 1/3 in the first cell but 3-1 in the second. The total is right on page 1 too,
            // although it is known only once all pages exist.
            QCOMPARE(page.Header, (QStringList{QStringLiteral("第 %1/%2 页").arg(p + 1).arg(total),
                                               QStringLiteral("第 %1-%2 页").arg(total).arg(p + 1),
                                               QStringLiteral("第 %1 页").arg(p + 1)}));
            double pageSum = 0;
            for (const QStringList& row : page.Rows) {
                // A filling row is empty in every cell, the row number included. It is counted
                // apart, so that the numbers and names collected here belong to records only.
                if (row.join(QString()).isEmpty()) {
                    ++blanks;
                    continue;
                }
                numbers << row[0];
                names << row[1];
                pageSum += row[2].toDouble();
            }
            const bool last = p == total - 1;
            // The page footer on every page; the lines from the first report sum on the last only.
            QCOMPARE(page.Footer.size(), last ? 2 : 1);
            QCOMPARE(page.Footer[0][0], QStringLiteral("页脚"));
            // The expected sum comes from the rows found on this very page, so a row that moved to
            // the next page must have taken its amount with it.
            QCOMPARE(page.Footer[0][1], pageSum == 0 ? QString() : ReportDecimalText(pageSum));
            if (last)
                QCOMPARE(page.Footer[1], (QStringList{QStringLiteral("合计"), QString::number(records * (records + 1) / 2)}));
        }
        // Compared over all pages at once: a record lost, doubled or out of order at a page break
        // shows up here, and the row numbers must run on from page to page.
        QStringList expectedNumbers, expectedNames;
        for (int i = 1; i <= records; ++i) {
            expectedNumbers << QString::number(i);
            expectedNames << QStringLiteral("R%1").arg(i);
        }
        QCOMPARE(numbers, expectedNumbers);
        QCOMPARE(names, expectedNames);
        QCOMPARE(blanks, blankRows);
    }

    // 40 records give pages of 20, 19 and 1 rows. If row 40 were still counted where it was first
    // placed, page two would show 610 instead of 570. The report sum is 210 + 570 + 40 = 820.
    void movedRowCountsOnItsNewPage()
    {
        TReportRunTime rt;
        rt.SetTemplate(listTemplate());
        rt.AddDataSet(QStringLiteral("M"), NumberedRecords(40));
        QCOMPARE(rt.BuildReport(), 3);
        const QList<TBuiltPage> pages = builtPages(rt);
        QCOMPARE(pages[1].Footer[0][1], QStringLiteral("570")); // 21 .. 39
        QCOMPARE(pages[2].Footer[0][1], QStringLiteral("40"));
        QCOMPARE(pages[2].Footer[1][1], QStringLiteral("820"));
    }

    void numbersRestartInEachBuild()
    {
        TReportRunTime rt;
        rt.SetTemplate(listTemplate());
        auto data = NumberedRecords(25);
        rt.AddDataSet(QStringLiteral("M"), data);
        QCOMPARE(rt.BuildReport(), 2);
        // The second build reads the same record set again from its first record. Row numbers that
        // ran on would start at 26 here. Unlike PrintReport, BuildReport leaves the record sets
        // bound, so nothing has to be added again.
        QCOMPARE(rt.BuildReport(), 2);
        const QList<TBuiltPage> pages = builtPages(rt);
        QCOMPARE(pages[0].Rows.first()[0], QStringLiteral("1"));
        QCOMPARE(pages[1].Rows.last()[0], QStringLiteral("25"));
    }

    void templateWithoutDetailIsOnePage()
    {
        TReportRunTime rt;
        // No line has a #M. field and no record set is bound. Page height 30 is far less than four
        // lines need, yet they stay on one page, because only detail rows cause a page break.
        rt.SetTemplate(MakeTemplate({{QStringLiteral("一")}, {QStringLiteral("二")}, {QStringLiteral("三")},
                                     {G + QStringLiteral("PageNum/")}},
                                    30));
        QCOMPARE(rt.BuildReport(), 1);
        const QList<QStringList> lines = PageTexts(rt.Pages().first());
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[3][0], QStringLiteral("第 1/1 页"));
    }

    void noPageWithoutRecords_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pageHeight");
        QTest::newRow("zero records") << 0 << 460;
        // At 20 each, the header, one row and the page footer need 60, so not even one record
        // finds room on a page of 50.
        QTest::newRow("a row taller than the page") << 3 << 50;
    }
    // Both cases end in the same way: the message that there are no records, no pages, no file,
    // and the record sets given back.
    void noPageWithoutRecords()
    {
        QFETCH(int, records);
        QFETCH(int, pageHeight);
        TMessageRecorder messages;
        TReportRunTime rt;
        TReportTable table = listTemplate();
        // Changed before the template is moved into the run time, as the local table must not be
        // used afterwards.
        table.Page().PageHeight = pageHeight;
        rt.SetTemplate(std::move(table));
        rt.AddDataSet(QStringLiteral("M"), NumberedRecords(records));
        auto printer = pdfPrinter(QStringLiteral("none.pdf"));
        rt.SetPrinter(printer.get());
        QVERIFY(!rt.PrintReport(true));
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("没有数据记录")});
        QCOMPARE(messages.Messages.first().caption, QStringLiteral("提示信息"));
        QCOMPARE(rt.PageCount(), 0);
        // The refusal comes before a print job starts, so not even an empty PDF is left behind.
        QVERIFY(!QFile::exists(printer->outputFileName()));
        // The record sets are released on the failing way out too; a caller has to bind them again
        // before the next try.
        QVERIFY(rt.DataSets().isEmpty());
    }

    // An unknown field name is not printed as text or as an empty cell. The report ends with one
    // general message, PrintReport returns false, and the record sets are released as after a good
    // run.
    void missingFieldEndsTheReport()
    {
        TMessageRecorder messages;
        TReportRunTime rt;
        rt.SetTemplate(MakeTemplate({{QStringLiteral("#M.NOPE")}}, 460));
        rt.AddDataSet(QStringLiteral("M"), NumberedRecords(3));
        auto printer = pdfPrinter(QStringLiteral("error.pdf"));
        rt.SetPrinter(printer.get());
        QVERIFY(!rt.PrintReport(true));
        QCOMPARE(messages.Texts(), QStringList{ReportErrorText});
        QVERIFY(rt.DataSets().isEmpty());
    }

    void customPaper()
    {
        // Page sizes are in pixels and paper sizes in tenths of a millimetre, so 758 by 1037
        // pixels become 210.0 by 297.0 mm.
        QCOMPARE(TReportRunCore::CustomPaperTenths(758, 1037), std::make_pair(2100, 2970));
        TReportRunTime rt;
        TReportTable table = listTemplate();
        table.Page().PageWidth = 758;
        table.Page().PageHeight = 1037;
        // With this paper size the paper is worked out from the page's own width and height
        // instead of being looked up as a standard sheet.
        table.Page().PaperSize = 256;
        // Elsewhere 2 means landscape. On custom paper it must have no effect, since width and
        // height already say how the sheet lies; the check below expects portrait.
        table.Page().PaperOrientation = 2;
        rt.SetTemplate(std::move(table));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        rt.ApplyPaperSettings(printer);
        // ApplyPaperSettings also writes the computed paper size back into the template, not only
        // to the printer.
        QCOMPARE(rt.Template().Page().PaperWidth, 2100);
        QCOMPARE(rt.Template().Page().PaperLength, 2970);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
        const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
        // Rounded to tenths, because the page size passes through other units in Qt and need not
        // come back as an exact whole number.
        QCOMPARE(qRound(mm.width() * 10), 2100);
        QCOMPARE(qRound(mm.height() * 10), 2970);
    }

    // The paper sizes are Windows paper numbers, and the orientation is 1 for portrait and 2 for
    // landscape. With 0 the printer keeps what it has, which is portrait for a new QPrinter.
    void standardPaper_data()
    {
        QTest::addColumn<int>("paperSize");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("pageSizeId");
        QTest::addColumn<int>("expectedOrientation");
        QTest::newRow("A4 landscape") << 9 << 2 << int(QPageSize::A4) << int(QPageLayout::Landscape);
        QTest::newRow("A3 portrait") << 8 << 1 << int(QPageSize::A3) << int(QPageLayout::Portrait);
        QTest::newRow("JIS B5 as it was") << 13 << 0 << int(QPageSize::JisB5) << int(QPageLayout::Portrait);
    }
    void standardPaper()
    {
        QFETCH(int, paperSize);
        QFETCH(int, orientation);
        QFETCH(int, pageSizeId);
        QFETCH(int, expectedOrientation);
        TReportRunTime rt;
        TReportTable table = listTemplate();
        table.Page().PaperSize = paperSize;
        table.Page().PaperOrientation = orientation;
        rt.SetTemplate(std::move(table));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        rt.ApplyPaperSettings(printer);
        QCOMPARE(int(printer.pageLayout().pageSize().id()), pageSizeId);
        QCOMPARE(int(printer.pageLayout().orientation()), expectedOrientation);
    }

    // The expected offsets agree with (101 - width) / 2 and (41 - height) / 2, rounded with halves
    // to even. A width of 50 gives 25.5, so 26 and x = 36; a width of 52 gives 24.5, so 24 and x =
    // 34.
    void pictureOffsets_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("expected");
        // The cell is (10, 20) to (110, 60).
        QTest::newRow("centred, at most 3 below the top") << QSize(50, 20) << QRect(36, 23, 50, 20);
        QTest::newRow("halves to even") << QSize(52, 20) << QRect(34, 23, 52, 20);
        // The offset down is 2.5, rounded to 2. That is below the limit of 3, so the picture stays
        // centred.
        QTest::newRow("tall picture keeps its centre") << QSize(41, 36) << QRect(40, 22, 41, 36);
        // Larger than the cell, the picture starts left of it and above it, at -14 and 10, but
        // ends at the cell's edges: 110 + 14 = 124 wide and 60 - 10 = 50 high.
        QTest::newRow("cut at the right and bottom") << QSize(150, 60) << QRect(-14, 10, 124, 50);
    }
    void pictureOffsets()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, expected);
        QCOMPARE(TReportRunCore::PictureRect({10, 20, 110, 60}, picture), expected);
    }

    void printsToPdf()
    {
        TMessageRecorder messages;
        TReportRunTime rt;
        TReportTable table = listTemplate();
        table.Page().PageWidth = 758;
        table.Page().PaperSize = 256;
        rt.SetTemplate(std::move(table));
        rt.AddDataSet(QStringLiteral("M"), NumberedRecords(45));
        auto printer = pdfPrinter(QStringLiteral("three.pdf"));
        rt.SetPrinter(printer.get());
        QVERIFY(rt.PrintReport(true));
        QVERIFY(messages.IsEmpty());
        QCOMPARE(PdfPageCount(printer->outputFileName()), 3);
        // No title was set, so printing fills in the default one.
        QCOMPARE(rt.ReportTitle, QStringLiteral("未命名报表"));
        QVERIFY(rt.DataSets().isEmpty());
    }

    // With the real fonts on an A4 page: what a user gets (QX_KEEP_REPORT_PDF keeps a copy to look at).
    void printsReadablePdf()
    {
        // Needed before any text is measured or drawn with the real fonts.
        InstallFontSubstitutions();
        // A null engine means the normal one with real fonts. The fixed engine is returned and has
        // to be put back for the tests that follow.
        const TReportTextEngine* fixed = SetReportTextEngine(nullptr);
        TMessageRecorder messages;
        TReportRunTime rt;
        TReportTable table = MakeTemplate({{QStringLiteral("档案目录"), QString(), G + QStringLiteral("PageNum/")},
                                           {G + QStringLiteral("序号"), QStringLiteral("#M.NAME"), QStringLiteral("#M.N")},
                                           {QStringLiteral("本页小计"), QString(), G + QStringLiteral("SUMPAGE(3)")},
                                           {QStringLiteral("总计"), QString(), G + QStringLiteral("SUM(3)")}},
                                          1037, 77, 58, 200);
        table.Page().PageWidth = 758;
        table.Page().PaperSize = 256;
        // The third column of every line, so that the amounts and the sums below them are aligned
        // alike.
        for (int li = 0; li < table.LineCount(); ++li)
            table.Line(li)->Cell(2)->SetHorzAlign(2);
        table.Line(2)->Cell(2)->SetCellDispFormat(QStringLiteral("0,.00"));
        table.Line(3)->Cell(2)->SetCellDispFormat(QStringLiteral("0,.00"));
        TLogFont bold;
        // A weight of 700 is bold, and a negative height gives the size of the characters, as in a
        // Windows LOGFONT.
        bold.Weight = 700;
        bold.Height = -20;
        table.Line(0)->Cell(0)->SetLogFont(bold);
        rt.SetTemplate(std::move(table));
        rt.AddDataSet(QStringLiteral("M"), NumberedRecords(95));
        auto printer = pdfPrinter(QStringLiteral("readable.pdf"));
        rt.SetPrinter(printer.get());
        const bool printed = rt.PrintReport(true);
        // Put back before the first check: a failing QVERIFY leaves the function at once, and the
        // later tests would then measure with the real fonts.
        SetReportTextEngine(fixed);
        QVERIFY(printed);
        QVERIFY(messages.IsEmpty());
        QCOMPARE(PdfPageCount(printer->outputFileName()), 3);
        const QString keep = qEnvironmentVariable("QX_KEEP_REPORT_PDF");
        if (!keep.isEmpty()) {
            // QFile::copy does not overwrite, so a copy kept from an earlier run has to go first.
            QFile::remove(keep);
            QVERIFY(QFile::copy(printer->outputFileName(), keep));
        }
    }

    void printDialogRange_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pdfPages");
        QTest::newRow("pages 2 to 3") << true << 2 << 3 << 2;
        QTest::newRow("one page") << true << 3 << 3 << 1;
        // -1 is what PdfPageCount gives for a file that was never written.
        QTest::newRow("cancelled") << false << 1 << 3 << -1;
    }
    void printDialogRange()
    {
        QFETCH(bool, accept);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pdfPages);
        TReportRunTime rt;
        rt.SetTemplate(listTemplate());
        rt.AddDataSet(QStringLiteral("M"), NumberedRecords(45));
        // Each row gets a file of its own, so the cancelled one cannot find a PDF left by another
        // row.
        auto printer = pdfPrinter(QStringLiteral("range-%1-%2-%3.pdf").arg(accept).arg(from).arg(to));
        rt.SetPrinter(printer.get());
        int shownMax = 0;
        // The dialog gets the page range by reference: it comes in with the last page, 3, and goes
        // out with the user's choice. The incoming value is noted before it is overwritten.
        rt.PrintDialog = [&](QPrinter&, int& f, int& t) {
            shownMax = t;
            f = from;
            t = to;
            return accept;
        };
        QCOMPARE(rt.PrintReport(false), accept);
        QCOMPARE(shownMax, 3);
        QCOMPARE(PdfPageCount(printer->outputFileName()), pdfPages);
    }

    // Printing from an open preview must use the pages already built. It neither rebuilds nor
    // frees them, and the record sets stay bound until the preview itself ends.
    void printingFromPreviewKeepsItsPages()
    {
        TReportRunTime rt;
        rt.EnableEdit = true;
        rt.SetTemplate(listTemplate());
        rt.AddDataSet(QStringLiteral("M"), NumberedRecords(45));
        auto printer = pdfPrinter(QStringLiteral("preview.pdf"));
        rt.SetPrinter(printer.get());
        // The preview object passes to the run time, so the callback reaches it through this plain
        // pointer. It is valid only while PreviewReport runs.
        TRecordingPreview* shown = nullptr;
        QList<QByteArray> before, after;
        bool printed = false;
        rt.PreviewFactory = [&](TReportRunTime& owner) {
            auto preview = std::make_unique<TRecordingPreview>(owner);
            preview->OnShow = [&](TReportRunTime& r) {
                before = shown->Shown;
                printed = r.PrintReport(true);
                after = r.Pages();
                // Inside a callback a failed QVERIFY ends only the callback; the test goes on, but
                // is marked as failed.
                QVERIFY(!r.DataSets().isEmpty());
            };
            shown = preview.get();
            return preview;
        };
        rt.PreviewReport(true);
        QVERIFY(printed);
        QCOMPARE(before.size(), 3);
        QCOMPARE(after, before);
        QCOMPARE(PdfPageCount(printer->outputFileName()), 3);
        // Once the preview has closed, the run time gives up both the record sets and the pages.
        QVERIFY(rt.DataSets().isEmpty());
        QCOMPARE(rt.PageCount(), 0);
    }

    void previewSettings()
    {
        TReportRunTime rt;
        // EditEpt only brings up the edit button. The page itself stays read-only, because
        // EnableEdit is not set.
        rt.EditEpt = true;
        rt.SetTemplate(listTemplate());
        rt.AddDataSet(QStringLiteral("M"), NumberedRecords(5));
        auto printer = pdfPrinter(QStringLiteral("unused.pdf"));
        rt.SetPrinter(printer.get());
        // Each variable starts with the opposite of what is expected, so the checks fail if OnShow
        // is never called.
        bool editable = true, editButton = false, look = false;
        int tag = -1;
        rt.PreviewFactory = [&](TReportRunTime& owner) {
            auto preview = std::make_unique<TRecordingPreview>(owner);
            // The plain pointer is copied into the callback, as the local unique_ptr is empty once
            // the factory has returned it.
            preview->OnShow = [&, p = preview.get()](TReportRunTime&) {
                editable = p->Editable;
                editButton = p->EditButton;
                look = p->PrintLook;
                tag = p->Tag;
            };
            return preview;
        };
        rt.PreviewReport(true);
        QVERIFY(!editable);
        QVERIFY(editButton);
        QVERIFY(look);
        QCOMPARE(tag, 1); // the detail line
        // The progress window made during the build still exists afterwards, but hidden.
        QVERIFY(rt.ProgressForm());
        QCOMPARE(rt.ProgressForm()->windowTitle(), QStringLiteral("提示"));
        QCOMPARE(rt.ProgressForm()->size(), QSize(237, 91));
        QVERIFY(rt.ProgressForm()->isHidden());
    }

    void pageSetupInMemoryRebuilds()
    {
        TReportRunTime rt;
        rt.SetTemplate(listTemplate());
        rt.AddDataSet(QStringLiteral("M"), NumberedRecords(45));
        auto printer = pdfPrinter(QStringLiteral("setup.pdf"));
        rt.SetPrinter(printer.get());
        QList<int> pageCounts;
        rt.PageSetupDialog = [](TReportPageSetup& setup) {
            // 45 rows take 900, the header 20 and the last footer 40, together 960.
            setup.PageHeight = 1000; // room for 45 rows and the last footer
            return true;
        };
        rt.PreviewFactory = [&](TReportRunTime& owner) {
            auto preview = std::make_unique<TRecordingPreview>(owner);
            preview->OnShow = [&, p = preview.get()](TReportRunTime& r) {
                pageCounts << int(p->Shown.size());
                // The rebuild is finished when this returns, and the new pages have already
                // reached the open preview through SetPages. The page count therefore goes from 3
                // to 1 within one callback.
                QVERIFY(r.SetupPageAndRebuild());
                pageCounts << int(p->Shown.size());
            };
            return preview;
        };
        rt.PreviewReport(true);
        QCOMPARE(pageCounts, (QList<int>{3, 1}));
        QCOMPARE(rt.Template().Page().PageHeight, 1000);
    }

    // ---- a real record set -------------------------------------------------------

    void queryReadThroughItsOwnCursor_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("ok");
        // Adds two rows for each database backend: one report that works and one that fails on an
        // unknown field.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("report") << "#M.ARCHIVE_NAME" << true;
            row("failing report") << "#M.NOPE" << false;
        });
    }
    void queryReadThroughItsOwnCursor()
    {
        QFETCH(QString, detail);
        QFETCH(bool, ok);
        QX_OPEN_TEST_DB(db);
        QSqlQuery sql(QSqlDatabase::database(QXDatabaseName));
        QVERIFY(sql.exec("CREATE TABLE VOL (ID INTEGER NOT NULL PRIMARY KEY, ARCHIVE_NAME VARCHAR(20), AMOUNT NUMERIC(12,2))"));
        for (int i = 1; i <= 30; ++i) {
            sql.prepare("INSERT INTO VOL (ID, ARCHIVE_NAME, AMOUNT) VALUES (?, ?, ?)");
            sql.addBindValue(i);
            sql.addBindValue(QStringLiteral("卷%1").arg(i));
            sql.addBindValue(i * 1.5);
            QVERIFY(sql.exec());
        }
        TMessageRecorder messages;
        QWidget form;
        // The first part of the path ArchiveForm.Query in the set-up line below, by which the form
        // is found.
        form.setObjectName(QStringLiteral("ArchiveForm"));
        // Owned by the form, which deletes it at the end of the test.
        auto* query = new TQXQuery(&form);
        // Far fewer than the 30 records, so the report has to read well beyond one block.
        query->FetchBlockSize = 8;
        query->SetSql(QStringLiteral("SELECT ID, ARCHIVE_NAME, AMOUNT FROM VOL ORDER BY ID"));
        query->Open();
        // Marks where the user stands in the list. The report runs through all records with a
        // cursor of its own, so this must still be 3 after a good run, a failed one and a second
        // build.
        query->SetRecNo(3);

        TReportRunTime rt;
        // SUM(2) adds up the AMOUNT column. A height of 2000 keeps all 32 lines on one page.
        rt.SetTemplate(MakeTemplate({{QStringLiteral("目录")}, {detail, QStringLiteral("#M.AMOUNT")},
                                     {QStringLiteral("合计"), G + QStringLiteral("SUM(2)")}},
                                    2000));
        rt.TemplateSetup().Zoom = 100;
        rt.SetSetData({QStringLiteral("SetDataSet(M,ArchiveForm.Query);")});
        QVERIFY(query->ControlsDisabled() == false);
        auto printer = pdfPrinter(QStringLiteral("query-%1-%2.pdf").arg(db.Backend()).arg(ok));
        rt.SetPrinter(printer.get());
        // The good and the failing report go through the same steps. The position and the release
        // of the record sets are checked before they part, so they hold for both.
        QCOMPARE(rt.PrintReport(true), ok);
        QCOMPARE(query->RecNo(), 3);
        QVERIFY(rt.DataSets().isEmpty());
        if (!ok) {
            QCOMPARE(messages.Texts(), QStringList{ReportErrorText});
            return;
        }
        QVERIFY(messages.IsEmpty());
        // The pages were printed and freed; build again to read them.
        rt.SetSetData({QStringLiteral("SetDataSet(M,ArchiveForm.Query);")});
        QCOMPARE(rt.BuildReport(), 1);
        const QList<QStringList> lines = PageTexts(rt.Pages().first());
        // The title, 30 records and the sum line.
        QCOMPARE(lines.size(), 32);
        QCOMPARE(lines[1], (QStringList{QStringLiteral("卷1"), QStringLiteral("1.5")}));
        QCOMPARE(lines[30][0], QStringLiteral("卷30"));
        // 1.5 times the sum of 1 to 30, which is 1.5 × 465.
        QCOMPARE(lines[31][1], QStringLiteral("697.5"));
        QCOMPARE(query->RecNo(), 3);
    }
};

QX_TEST_MAIN(TestReportPages)
#include "test_reportpages.moc"
