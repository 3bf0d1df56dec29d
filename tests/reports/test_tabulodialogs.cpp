// The template editor's dialogs: the new table's counts, borders, split count, the
// page properties with custom and standard paper and its 取消, the custom paper
// window, and the margin dialog of a template file.
#include "MarginkUnit.h"
#include "MessageRecorder.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "ReportControl.h"
#include "TabuloDialogsUnit.h"
#include "TabuloUnit.h"
#include "TestMain.h"
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// Drives the template editor's dialogs as a user would, with keys, typed texts and button clicks,
// and then reads back the dialog's result, the recorded messages and the TReportControl behind it.
// Where a dialog would open a further window, a lambda in one of its function members
// (ChooseOneOfTwo, AskCustomPaper, PrinterSetup, the editor's Prompts) answers instead, so nothing
// waits for a person. A slot ending in _data supplies the rows for the slot of the same name. The
// slots share no dialog or control, and only marginDialogOfAFile uses the temporary directory.
class TestTabuloDialogs : public QObject {
    Q_OBJECT

private:
    // Deleted with the test object, along with margins.Rep. The name none.Rep must stay unwritten
    // here, because the missing-file check depends on it.
    QTemporaryDir m_dir;

private slots:
    void paperConversions_data()
    {
        QTest::addColumn<int>("mm");
        QTest::addColumn<int>("across");
        QTest::addColumn<int>("down");
        // The two directions have different scales: 210 mm is 758 units across but 733 down, about
        // 3.61 against 3.49 units per millimetre. Swapping the two conversions therefore fails on
        // the same input.
        QTest::newRow("A4 width") << 210 << 758 << 733;
        QTest::newRow("A4 height") << 297 << 1072 << 1037;
        QTest::newRow("A5 width") << 148 << 534 << 517;
        QTest::newRow("zero") << 0 << 0 << 0;
    }
    void paperConversions()
    {
        QFETCH(int, mm);
        QFETCH(int, across);
        QFETCH(int, down);
        QCOMPARE(PageWidthOfMillimetres(mm), across);
        QCOMPARE(PageHeightOfMillimetres(mm), down);
        // The way back must return the exact millimetre, although the units were rounded to whole
        // numbers. The paper tests below rely on it when a page of 758 x 1037 units is offered as
        // 210 x 297 mm.
        QCOMPARE(MillimetresOfPageWidth(across), mm);
        QCOMPARE(MillimetresOfPageHeight(down), mm);
    }

    void newTableKeepsOnlyDigits()
    {
        TfrmNewTable dialog;
        QCOMPARE(dialog.Rows(), 10);
        QCOMPARE(dialog.Columns(), 6);
        dialog.show();
        dialog.Edit1->clear();
        dialog.Edit1->setFocus();
        // Of the six keys only 1 and 2 may arrive, in that order. The letter, minus, period and
        // blank are dropped without disturbing the digits around them.
        for (Qt::Key k : {Qt::Key_A, Qt::Key_1, Qt::Key_Minus, Qt::Key_Period, Qt::Key_2, Qt::Key_Space})
            QTest::keyClick(dialog.Edit1, k);
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("12"));
        QTest::keyClick(dialog.Edit1, Qt::Key_Backspace);
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("1"));
        // Text committed by an input method comes without key presses, so a filter on keys alone
        // would let 五 through. The event is sent directly to check that path as well.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("五"));
        QApplication::sendEvent(dialog.Edit1, &composed);
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("1"));
    }

    void newTableCountsAreChecked_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("message");
        QTest::newRow("one by one") << "1" << "1" << QString();
        QTest::newRow("largest") << "500" << "100" << QString();
        QTest::newRow("no rows") << "0" << "6" << QStringLiteral("表格的行数应为1到500");
        QTest::newRow("empty rows") << "" << "6" << QStringLiteral("表格的行数应为1到500");
        // Each refused row spoils one count and leaves the other valid, so the message shows which
        // field was checked. The limits are tried from both sides: 500 rows pass and 501 do not.
        QTest::newRow("too many rows") << "501" << "6" << QStringLiteral("表格的行数应为1到500");
        QTest::newRow("no columns") << "10" << "0" << QStringLiteral("表格的列数应为1到100");
        QTest::newRow("too many columns") << "10" << "9999999" << QStringLiteral("表格的列数应为1到100");
    }
    void newTableCountsAreChecked()
    {
        QFETCH(QString, rows);
        QFETCH(QString, columns);
        QFETCH(QString, message);
        TMessageRecorder messages;
        TfrmNewTable dialog;
        dialog.show();
        dialog.Edit1->setText(rows);
        dialog.Edit2->setText(columns);
        dialog.Button_ok->click();
        if (message.isEmpty()) {
            QVERIFY(messages.IsEmpty());
            QCOMPARE(dialog.result(), int(TPickDialog::mrOk));
        } else {
            // Comparing the whole list also fails when a second message appears. The dialog has to
            // stay open after a refusal, so that the count can be corrected.
            QCOMPARE(messages.Texts(), QStringList{message});
            QVERIFY(dialog.isVisible());
        }
    }

    void borderAndSplitBounds()
    {
        TBorderForm border;
        for (QSpinBox* s : {border.SpinEdit1, border.SpinEdit2, border.SpinEdit3, border.SpinEdit4}) {
            QCOMPARE(s->minimum(), 1);
            QCOMPARE(s->maximum(), 2);
            QCOMPARE(s->value(), 1);
        }
        // SpinEdit2 is moved off its default before the two buttons are clicked. The later check
        // for 2 then shows that setting and clearing all four lines leaves the widths alone.
        border.SpinEdit2->setValue(2);
        border.SpeedButton1->click();
        for (QCheckBox* c : {border.LeftLine, border.TopLine, border.RightLine, border.BottomLine})
            QVERIFY(c->isChecked());
        border.SpeedButton2->click();
        for (QCheckBox* c : {border.LeftLine, border.TopLine, border.RightLine, border.BottomLine})
            QVERIFY(!c->isChecked());
        QCOMPARE(border.SpinEdit2->value(), 2);
        TVSplitForm split;
        QCOMPARE(split.VSplitCount->minimum(), 2);
        QCOMPARE(split.VSplitCount->maximum(), 50);
        QCOMPARE(split.VSplitCount->value(), 2);
    }

    void pageDialogsNeedAnOwner()
    {
        TReportControl control;
        try {
            // The constructor itself has to throw when there is no owner; if it returns, QFAIL
            // ends the slot. The control is valid, so the null owner is what is refused.
            TMarginkForm form(nullptr, &control, {});
            QFAIL("made without owner");
        } catch (const EAbort& e) {
            QCOMPARE(e.Message(), QStringLiteral("不允许调用该方法"));
        }
    }

    void customPaperTakesTheTypedSize()
    {
        QWidget owner;
        TReportControl control;
        control.SetPageSize(758, 1037);
        int fits = 0;
        TMarginkForm form(&owner, &control, [&] { ++fits; });
        // Answers 1, the custom size, only when the first choice and the caption are the expected
        // ones. With other texts it answers 0, and the sizes checked below no longer come out.
        form.ChooseOneOfTwo = [](const QString& first, const QString&, const QString& caption) {
            return first == QStringLiteral("设置自定义纸张大小") && caption == QStringLiteral("设置选择窗口") ? 1 : 0;
        };
        int shownWidth = 0, shownHeight = 0;
        form.AskCustomPaper = [&](int& width, int& height) {
            shownWidth = width;
            shownHeight = height;
            // The references carry the size both ways: they come in holding the present page in
            // millimetres and go out with the typed one. 148 x 210 mm becomes 534 units across and
            // 733 down, and 1480 x 2100 in the paper fields, which count tenths of a millimetre.
            width = 148;
            height = 210;
            return true;
        };
        form.SpeedButton2Click();
        QCOMPARE(shownWidth, 210);
        QCOMPARE(shownHeight, 297);
        QCOMPARE(control.PageWidth(), 534);
        QCOMPARE(control.PageHeight(), 733);
        QCOMPARE(control.CustomPageWidth, 534);
        QCOMPARE(control.CustomPageHeight, 733);
        const TPaperFields paper = PaperOfControl(control);
        QCOMPARE(paper.PaperSize, 256);
        QCOMPARE(paper.PaperOrientation, 1);
        QCOMPARE(paper.PaperWidth, 1480);
        QCOMPARE(paper.PaperLength, 2100);
        QCOMPARE(fits, 1);
    }

    void customPaperWindowWantsBothSizes()
    {
        TMessageRecorder messages;
        TSetPrintPaperForm form;
        form.show();
        // Blanks alone count as no width. The width is asked for first; the height message comes
        // only once a width is there.
        form.QXEdit1->setText(QStringLiteral("  "));
        form.QXEdit2->setText(QStringLiteral("297"));
        form.Button_ok->click();
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("必须输入纸张宽度")});
        form.QXEdit1->setText(QStringLiteral("210"));
        form.QXEdit2->clear();
        form.Button_ok->click();
        QCOMPARE(messages.LastText(), QStringLiteral("必须输入纸张高度"));
        QVERIFY(form.isVisible());
        form.QXEdit2->setText(QStringLiteral("297"));
        form.QXEdit2->setFocus();
        // The cursor is put at the end so that an accepted X would give 297X. An unchanged text
        // then shows that the key was dropped.
        form.QXEdit2->end(false);
        QTest::keyClick(form.QXEdit2, Qt::Key_X);
        QCOMPARE(form.QXEdit2->text(), QStringLiteral("297"));
        form.Button_ok->click();
        QCOMPARE(form.result(), int(TPickDialog::mrOk));
    }

    void cancelAfterStandardPaper_data()
    {
        QTest::addColumn<int>("keptLength");
        QTest::addColumn<bool>("restored");
        QTest::newRow("kept length 0: nothing restored") << 0 << false;
        QTest::newRow("kept A4: restored") << 2970 << true;
    }
    void cancelAfterStandardPaper()
    {
        QFETCH(int, keptLength);
        QFETCH(bool, restored);
        QWidget owner;
        TReportControl control;
        control.SetPageSize(758, 1037);
        // The initializers are paper size, orientation, length and width. With a kept length of 0
        // the size and width are 0 too, and cancelling then has no earlier paper to go back to.
        const TPaperFields before{keptLength ? 9 : 0, 1, keptLength, keptLength ? 2100 : 0};
        SetPaperOfControl(control, before);
        TMarginkForm form(&owner, &control, {});
        // Answer 2 leads to the printer setup with its standard papers, where 1 leads to the
        // custom size. The chosen A5 reaches the control at once and not on OK, which is why the
        // cancel button has something to undo.
        form.ChooseOneOfTwo = [](const QString&, const QString&, const QString&) { return 2; };
        form.PrinterSetup = [](QPrinter& printer) { printer.setPageSize(QPageSize(QPageSize::A5)); };
        form.SpeedButton2Click();
        const TPaperFields a5 = PaperOfControl(control);
        QCOMPARE(a5.PaperSize, 11); // A5
        QCOMPARE(a5.PaperLength, 2100);
        QCOMPARE(a5.PaperWidth, 1480);
        const QSize a5Page(control.PageWidth(), control.PageHeight());
        QVERIFY(a5Page.width() < 758 && a5Page.height() < 1037);
        form.BitBtn2->click();
        QCOMPARE(form.result(), int(TPickDialog::mrCancel));
        const TPaperFields after = PaperOfControl(control);
        if (restored) {
            QCOMPARE(after.PaperSize, before.PaperSize);
            QCOMPARE(after.PaperLength, before.PaperLength);
            QCOMPARE(after.PaperWidth, before.PaperWidth);
            QCOMPARE(control.PageWidth(), 758);
            QCOMPARE(control.PageHeight(), 1037);
        } else {
            QCOMPARE(after.PaperSize, a5.PaperSize);
            QCOMPARE(after.PaperLength, a5.PaperLength);
            QCOMPARE(QSize(control.PageWidth(), control.PageHeight()), a5Page);
        }
    }

    void pagePropertiesSetMarginsOnOk()
    {
        QWidget owner;
        TReportControl control;
        control.SetMargin(20, 10, 20, 15);
        TMarginkForm form(&owner, &control, {});
        QCOMPARE(form.LeftMargin->value(), 20);
        QCOMPARE(form.BottomMargin->value(), 15);
        form.LeftMargin->setValue(30);
        form.TopMargin->setValue(25);
        form.BitBtn1->click();
        QCOMPARE(form.result(), int(TPickDialog::mrOk));
        QCOMPARE(control.GetMargin().Left, 30);
        QCOMPARE(control.GetMargin().Top, 25);
        // 30 mm at the horizontal scale of about 3.61 units is 108.3, kept as 108.
        QCOMPARE(control.PageLeftMargin(), 108);
        const QString shots = qEnvironmentVariable("QX_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.grab().save(shots + QStringLiteral("/R5-page-properties.png"));
        }
    }

    void marginDialogOfAFile()
    {
        QWidget owner;
        const QString file = m_dir.filePath(QStringLiteral("margins.Rep"));
        {
            TReportControl control;
            control.NewTable(3, 2);
            control.SetMargin(20, 10, 20, 15);
            control.Cell(0, 0)->SetCellText(QStringLiteral("留着"));
            QVERIFY(control.SaveToFile(file));
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        f.close();
        {
            // Setup confirmed, then the close box: nothing changed, nothing written.
            auto form = TMarginForm::CreateForFile(&owner, file);
            QVERIFY(form->FromFile);
            QCOMPARE(form->TopMargin->value(), 10);
            form->PrinterSetup = [](QPrinter& printer) {
                printer.setPageSize(QPageSize(QPageSize::A5));
                return true;
            };
            form->SpeedButton2Click();
            form->show();
            form->close();
            QVERIFY(!form->Changed);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The bytes are compared rather than the loaded values, so even rewriting the file
            // with equal content would fail. The confirmed A5 setup must stay in the dialog until
            // OK.
            QCOMPARE(f.readAll(), original);
            f.close();
        }
        {
            auto form = TMarginForm::CreateForFile(&owner, file);
            form->PrinterSetup = [](QPrinter& printer) {
                printer.setPageSize(QPageSize(QPageSize::A5));
                return true;
            };
            form->SpeedButton2Click();
            form->LeftMargin->setValue(5);
            form->BitBtn1->click();
            QVERIFY(form->Changed);
            // The dialog's own control holds no table lines, yet the saved file must still have
            // its cells. The text read back from cell 0,0 shows that OK changed margins and paper
            // without writing an empty table over the template.
            QCOMPARE(form->ReportControl1->LineCount(), 0);
        }
        TReportControl reread;
        QVERIFY(reread.LoadFromFile(file));
        QCOMPARE(reread.GetMargin().Left, 5);
        QCOMPARE(reread.GetMargin().Top, 10);
        QCOMPARE(reread.Cell(0, 0)->CellText(), QStringLiteral("留着"));
        QCOMPARE(PaperOfControl(reread).PaperSize, 11);
        QVERIFY(reread.PageWidth() < 758);
        try {
            TMarginForm::CreateForFile(&owner, m_dir.filePath(QStringLiteral("none.Rep")));
            QFAIL("a missing file loaded");
        } catch (const EAbort&) {
        }
    }

    // 报表属性设置 in the editor marks the template changed only after OK.
    void editorPagePropertiesMarkChanges()
    {
        TTabuloSetup setup;
        TTabuloForm form(setup);
        // The cancelled answer has to come first: Saved is still true then, so a wrong change
        // shows. After the OK answer it is false and could no longer tell the two apart.
        form.Prompts.AskPageProperties = [] { return 2; };
        form.MarginSettingClick();
        QVERIFY(form.Saved);
        form.Prompts.AskPageProperties = [] { return 1; };
        form.MarginSettingClick();
        QVERIFY(!form.Saved);
    }
};

QX_TEST_MAIN(TestTabuloDialogs)
#include "test_tabulodialogs.moc"
