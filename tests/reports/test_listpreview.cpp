// The list preview and the fixed list printer: the two status texts, the page steps,
// the keys, the zoom steps, the printer's set-up, the Excel button only when the
// caller shows it, printing to PDF (read back with pdftotext), the current preview.
#include "FontSetupUnit.h"
#include "ListPrintUnit.h"
#include "MessageRecorder.h"
#include "OwnPrintFormUnit.h"
#include "PdfReadBack.h"
#include "TestMain.h"
#include <QAction>
#include <QFile>
#include <QFontMetricsF>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Row i holds the number i and the text "名称i", so a printed text tells which row it came from.
// With the default of 10 lines a page, 25 rows make three pages of 10, 10 and 5.
TListPrintout listOf(int rows, int linesPerPage = 10)
{
    TListPrintout list;
    list.Title = QStringLiteral("测试列表");
    list.PrintDate = QStringLiteral("2026-12-26");
    list.LinesPerPage = linesPerPage;
    list.Columns = {{QStringLiteral("编号"), 1, Qt::AlignLeft}, {QStringLiteral("名称"), 3, Qt::AlignLeft}};
    for (int i = 1; i <= rows; ++i)
        list.Rows << QStringList{QString::number(i), QStringLiteral("名称%1").arg(i)};
    SetListFonts(list, QStringLiteral("GB"));
    return list;
}

using QxTest::PdfText;

} // namespace

// Tests that need a window get it from open() and drive it through its buttons, actions or keys.
// Where the window may free itself on closing they hold it in a QPointer; elsewhere a unique_ptr
// owns it and delete on close is switched off.
class TestListPreview : public QObject {
    Q_OBJECT

private:
    // Shared by the tests of the class and removed with it. Each printing test uses its own file
    // names, so a check that a PDF exists can't be met by another test's output.
    QTemporaryDir m_dir;

    // A shown preview, its first page announced.
    TPrevForm* open(const TListPrintout& list)
    {
        auto* form = new TPrevForm(list, nullptr);
        form->show();
        // The status text arrives only once events are processed, so this waits for it. On a
        // timeout the form is deleted and null returned, which callers have to check before using
        // it.
        if (!QTest::qWaitFor([&] { return !form->sbarPrint->currentMessage().isEmpty(); })) {
            delete form;
            return nullptr;
        }
        return form;
    }

private slots:
    // Runs once before the first test, so the substitutions are in place before a form or a font
    // is made.
    void initTestCase() { InstallFontSubstitutions(); }

    void firstPageAvailable()
    {
        std::unique_ptr<TPrevForm> form(open(listOf(25)));
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("打印预览窗口"));
        QVERIFY(!form->isModal());
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(form->height(), 575);
        QCOMPARE(form->PageCount(), 3);
        QCOMPARE(form->PageNumber(), 1);
        // The first announcement has no space after the comma, while the texts after a button
        // click have one. The two forms are compared exactly.
        QCOMPARE(form->sbarPrint->currentMessage(), QStringLiteral("总共3页,第1页"));
        QCOMPARE(form->Zoom(), 100);
        QVERIFY(!form->ExcelNumbered);
        QVERIFY(form->Button_Excel->isHidden()); // no export unless the caller shows it
        // Done last, as the attribute is itself checked above. From here the unique_ptr alone
        // frees the form; with the attribute still on, a close would free it as well.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
    }

    // Each row names the buttons to press in order, starting from page 1 of 3, and the status
    // expected after the last press.
    void pageButtons_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("status");
        QTest::newRow("next") << QStringList{"next"} << "总共3页, 第2页";
        QTest::newRow("end") << QStringList{"end"} << "总共3页, 第3页";
        QTest::newRow("end, previous") << QStringList{"end", "pre"} << "总共3页, 第2页";
        // The page doesn't change, yet the text gains the space of the click form, so this row
        // shows that the click writes the status even at the limit.
        QTest::newRow("first at first") << QStringList{"first"} << "总共3页, 第1页";
        QTest::newRow("previous at first stays") << QStringList{"pre"} << "总共3页, 第1页";
        QTest::newRow("next past the end stays") << QStringList{"end", "next"} << "总共3页, 第3页";
    }
    void pageButtons()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, status);
        std::unique_ptr<TPrevForm> form(open(listOf(25)));
        QVERIFY(form);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        for (const QString& c : clicks) {
            // A name other than "next", "end" or "pre" selects the first-page button, so a
            // misspelt name in the data would press that one unnoticed.
            QToolButton* b = c == "next" ? form->sbtnNext : c == "end" ? form->sbtnEnd : c == "pre" ? form->sbtnPre
                                                                                                    : form->sbtnFirst;
            b->click();
        }
        QCOMPARE(form->sbarPrint->currentMessage(), status);
        // The preview widget has to stand on the page the form reports, not just the status text.
        QCOMPARE(form->OwnQRPre->currentPage(), form->PageNumber());
    }

    // One form goes through the whole sequence, so each expected value builds on the one before:
    // 100, two steps up to 102, one down to 101.
    void zoomSteps()
    {
        std::unique_ptr<TPrevForm> form(open(listOf(5)));
        QVERIFY(form);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->N5->trigger();
        form->N5->trigger();
        QCOMPARE(form->Zoom(), 102);
        form->N6->trigger();
        QCOMPARE(form->Zoom(), 101);
        form->sbtnAll->click();
        QCOMPARE(form->OwnQRPre->zoomMode(), QPrintPreviewWidget::FitInView);
        // After fitting, Zoom() gives the factor of the fitted view and not the last step set by
        // hand.
        QVERIFY(form->Zoom() != 101);
        form->sbtn100->click();
        QCOMPARE(form->Zoom(), 100);
        // the keys of the menu
        QTest::keyClick(form->OwnQRPre, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(form->Zoom(), 101);
        QTest::keyClick(form->OwnQRPre, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(form->OwnQRPre, Qt::Key_Down, Qt::ControlModifier);
        // From 101, two Ctrl+Down steps of one percent lead to 99.
        QCOMPARE(form->Zoom(), 99);
        QCOMPARE(form->N1->text(), QStringLiteral("打印机设定"));
        QCOMPARE(form->N1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    }

    void printerSetupByMenuAndKey()
    {
        std::unique_ptr<TPrevForm> form(open(listOf(25)));
        QVERIFY(form);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        int asked = 0;
        // Replaces the set-up step, so no dialog opens: it counts its calls and turns the paper
        // directly on the printer it is handed.
        form->PrinterSetup = [&](QPrinter& printer, QWidget*) {
            ++asked;
            printer.setPageOrientation(QPageLayout::Landscape);
            return true;
        };
        QTest::keyClick(form->OwnQRPre, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(asked, 1);
        QCOMPARE(form->Printer().pageLayout().orientation(), QPageLayout::Landscape);
        // the preview is laid out again on the new paper; fewer lines fit no more pages
        QTRY_COMPARE(form->OwnQRPre->orientation(), QPageLayout::Landscape);
        // Still 25 rows at 10 a page, which makes 3; turning the paper doesn't alter the lines a
        // page.
        QCOMPARE(form->PageCount(), 3);
        form->N1->trigger();
        // The menu action takes the same path as the key, so the count rises by one more.
        QCOMPARE(asked, 2);
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("prints");
        QTest::addColumn<bool>("closes");
        QTest::newRow("F11 prints") << int(Qt::Key_F11) << true << false;
        QTest::newRow("F4 closes") << int(Qt::Key_F4) << false << true;
        QTest::newRow("Esc closes") << int(Qt::Key_Escape) << false << true;
        QTest::newRow("F12 nothing") << int(Qt::Key_F12) << false << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, prints);
        QFETCH(bool, closes);
        // A QPointer turns null when the form is destroyed, which is how the closing rows are
        // recognised. Delete on close stays switched on here for that purpose.
        QPointer<TPrevForm> form = open(listOf(25));
        QVERIFY(form);
        // The key is part of the name, so the PDF printed by the F11 row can't be mistaken for
        // output of a later row.
        const QString pdf = m_dir.filePath(QStringLiteral("key-%1.pdf").arg(key));
        form->Printer().setOutputFormat(QPrinter::PdfFormat);
        form->Printer().setOutputFileName(pdf);
        // the key goes to the preview, which has the focus; the window sees it first
        QTest::keyClick(form->OwnQRPre, Qt::Key(key));
        // Checked straight after the key without waiting, so printing has to be finished when the
        // key event returns.
        QCOMPARE(QFile::exists(pdf), prints);
        // The form is freed through the event loop after it closes, hence the retrying check.
        if (closes)
            QTRY_VERIFY(!form); // freed on closing
        else
            QVERIFY(form->isVisible());
        // Frees the form in the rows that leave it open; after a closing key the pointer is null
        // and the delete does nothing.
        delete form.data();
    }

    // F11 and F4 have to respect the enabled state of the print and close buttons, although the
    // keys reach the form without a click on either.
    void disabledButtonsIgnoreTheirKeys()
    {
        QPointer<TPrevForm> form = open(listOf(5));
        QVERIFY(form);
        const QString pdf = m_dir.filePath(QStringLiteral("disabled.pdf"));
        form->Printer().setOutputFormat(QPrinter::PdfFormat);
        form->Printer().setOutputFileName(pdf);
        form->PrintSB->setEnabled(false);
        form->CloseSB->setEnabled(false);
        QTest::keyClick(form->OwnQRPre, Qt::Key_F11);
        QTest::keyClick(form->OwnQRPre, Qt::Key_F4);
        QVERIFY(!QFile::exists(pdf));
        // Both parts are needed: a closed form may not be freed yet, so a pointer that is still
        // set doesn't prove that the window is open.
        QVERIFY(form && form->isVisible());
        delete form.data();
    }

    void printsEveryPageToPdf()
    {
        std::unique_ptr<TPrevForm> form(open(listOf(25)));
        QVERIFY(form);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        const QString pdf = m_dir.filePath(QStringLiteral("list.pdf"));
        form->Printer().setOutputFormat(QPrinter::PdfFormat);
        form->Printer().setOutputFileName(pdf);
        form->PrintSB->click();
        const QString text = PdfText(pdf);
        QCOMPARE(text.count(QChar(0x0C)), 3); // one form feed a page
        QVERIFY(text.contains(QStringLiteral("测试列表")));
        QVERIFY(text.contains(QStringLiteral("名称25")));
        QVERIFY(text.contains(QStringLiteral("共:3页")));
        QVERIFY(text.contains(QStringLiteral("第:3页")));
        QVERIFY(text.contains(QStringLiteral("打印日期:2026-12-26")));
        // rows 1..10 on page 1, 21..25 on page 3
        const QStringList pages = text.split(QChar(0x0C));
        // Numbers with two digits are used because "名称1" would also be found inside "名称10".
        QVERIFY(pages[0].contains(QStringLiteral("名称10")) && !pages[0].contains(QStringLiteral("名称11")));
        QVERIFY(pages[2].contains(QStringLiteral("名称21")) && !pages[2].contains(QStringLiteral("名称20")));
    }

    void withoutAPrinterItSaysSo()
    {
        // Made before the click, so it is there to record the message. Comparing the whole list
        // also shows that just one message came.
        TMessageRecorder messages;
        std::unique_ptr<TPrevForm> form(open(listOf(5)));
        QVERIFY(form);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->Printer().setOutputFormat(QPrinter::PdfFormat);
        // With the name cleared there is no file to print to, and the print button has to answer
        // with the message.
        form->Printer().setOutputFileName(QString());
        form->PrintSB->click();
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("未安装打印机")});
    }

    void aRefusedJobSaysSo()
    {
        TMessageRecorder messages;
        std::unique_ptr<TPrevForm> form(open(listOf(5)));
        QVERIFY(form);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->Printer().setOutputFormat(QPrinter::PdfFormat);
        // The folder doesn't exist, so the PDF can't be created and the job fails when it starts.
        form->Printer().setOutputFileName(m_dir.filePath(QStringLiteral("no/such/folder/list.pdf")));
        form->PrintSB->click();
        QCOMPARE(messages.Texts(),
                 QStringList{QStringLiteral("形成报表时发生错误，请检查各项参数与模板设置等是否正确")});
        // The printer is not left in the failed job: it takes a new file and prints.
        messages.Clear();
        const QString pdf = m_dir.filePath(QStringLiteral("after-refusal.pdf"));
        form->Printer().setOutputFileName(pdf);
        // QPrinter ignores a new file name while a job is active, so seeing the new name here
        // shows that the failed job was ended.
        QCOMPARE(form->Printer().outputFileName(), pdf);
        form->PrintSB->click();
        QVERIFY2(messages.IsEmpty(), qPrintable(messages.Texts().join('|')));
        QVERIFY(PdfText(pdf).contains(QStringLiteral("名称5")));
    }

    // A text wider than its column ends in "…" after the last whole character that
    // fits; one that fits, and line breaks, are kept on one line as they are.
    void textsFitTheirColumn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << QStringLiteral("备注") << false;
        QTest::newRow("chinese") << QStringLiteral("很长的备注").repeated(20) << true;
        QTest::newRow("latin") << QStringLiteral("note ").repeated(30) << true;
        // Each of these characters takes two UTF-16 units, so a cut made by counting units could
        // fall in the middle of one.
        QTest::newRow("surrogate pairs") << QStringLiteral("𠀀𠀁𠀂").repeated(30) << true;
        // Each letter is followed by a separate accent, so the cut could fall between the two.
        QTest::newRow("combining marks") << QStringLiteral("e\u0301").repeated(60) << true;
    }
    void textsFitTheirColumn()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(10);
        const double width = 120;
        const QString fitted = FitListText(text, font, width);
        // Holds for cut and uncut texts alike; the width of the "…" counts as part of the result.
        QVERIFY(QFontMetricsF(font).horizontalAdvance(fitted) <= width);
        if (!cut) {
            QCOMPARE(fitted, text);
            return;
        }
        QVERIFY(fitted.endsWith(QChar(0x2026)));
        // The "…" is a single unit, so removing one leaves the part taken from the text, which has
        // to be its unchanged beginning.
        const QString kept = fitted.chopped(1);
        QVERIFY(!kept.isEmpty());
        QVERIFY(text.startsWith(kept));
        // never half a character: no lone high surrogate, no mark torn from its letter
        QVERIFY(!kept.back().isHighSurrogate());
        // kept.size() is the index of the first character left out. If that were an accent, its
        // letter would have been kept without it.
        QVERIFY(text.at(kept.size()).category() != QChar::Mark_NonSpacing);
        // Each line break character becomes one space, so "\r\n" leaves two. At 500 wide nothing
        // is cut.
        QCOMPARE(FitListText(QStringLiteral("一\n二\r\n三"), font, 500), QStringLiteral("一 二  三"));
    }

    // On paper a 200-character note ends in "…" within its column, and the PDF holds
    // nothing of the rest; the lines a page stay as they were.
    void aLongNotePrintsWithoutItsHiddenRest()
    {
        TListPrintout list = listOf(12);
        // 4 characters, then 38 times 5 (190), then 6 make 200. The opening and the ending are
        // distinct texts, so each can be searched for in the PDF.
        const QString note = QStringLiteral("备注开头") + QStringLiteral("中间的文字").repeated(38) + QStringLiteral("隐藏的结尾了");
        QCOMPARE(note.size(), 200);
        list.Rows[0][1] = note;
        std::unique_ptr<TPrevForm> form(open(list));
        QVERIFY(form);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        // 12 rows at 10 a page; a note that wrapped onto more lines must not push the count up.
        QCOMPARE(form->PageCount(), 2);
        const QString pdf = m_dir.filePath(QStringLiteral("long-note.pdf"));
        form->Printer().setOutputFormat(QPrinter::PdfFormat);
        form->Printer().setOutputFileName(pdf);
        form->PrintSB->click();
        const QString text = PdfText(pdf);
        const QStringList lines = text.split(QLatin1Char('\n')).filter(QStringLiteral("备注开头"));
        // Just one line holds the opening words, and it has to end in the "…" itself.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].trimmed().endsWith(QChar(0x2026)), qPrintable(lines[0]));
        QVERIFY2(!text.contains(QStringLiteral("隐藏的结尾了")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("名称2")));
        QCOMPARE(text.count(QChar(0x0C)), 2);
        const QString shots = qEnvironmentVariable("QX_SCREENSHOT_DIR");
        // Keeps a copy of the PDF when the variable names a folder. The old copy is removed first
        // because QFile::copy doesn't overwrite.
        if (!shots.isEmpty()) {
            QFile::remove(shots + QStringLiteral("/R7-long-note.pdf"));
            QFile::copy(pdf, shots + QStringLiteral("/R7-long-note.pdf"));
        }
    }

    void pageCounts_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("pages");
        // A list without rows still has one page, with no rows on it.
        QTest::newRow("empty list, one page") << 0 << 38 << 1;
        QTest::newRow("full page") << 38 << 38 << 1;
        QTest::newRow("one more") << 39 << 38 << 2;
        QTest::newRow("three pages of 35") << 105 << 35 << 3;
    }
    void pageCounts()
    {
        QFETCH(int, rows);
        QFETCH(int, perPage);
        QFETCH(int, pages);
        const TListPrintout list = listOf(rows, perPage);
        QCOMPARE(list.PageCount(), pages);
        // Pages count from 1, and the last one holds what the full pages before it leave over: 39
        // rows at 38 a page leave 1, and 105 at 35 leave 105 - 70 = 35.
        QCOMPARE(list.PageRows(pages).size(), rows == 0 ? 0 : rows - (pages - 1) * perPage);
    }

    // Closing the current preview leaves none current: the older one stays open but doesn't take
    // its place.
    void theLastOpenedIsCurrent()
    {
        QPointer<TPrevForm> first = open(listOf(5));
        QPointer<TPrevForm> second = open(listOf(5));
        QVERIFY(first && second);
        QCOMPARE(CurrentListPreview(), second.data());
        second->CloseSB->click();
        // Waits until the form is really gone before asking for the current preview.
        QTRY_VERIFY(!second);
        QVERIFY(!CurrentListPreview());
        QVERIFY(first);
        delete first.data();
    }
};

QX_TEST_MAIN(TestListPreview)
#include "test_listpreview.moc"
