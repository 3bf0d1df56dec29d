// The archive type lists: ListTypesForPrint's outline numbers and the blanks that
// line the names up (9, 12 and 105 siblings), the indentation by level, only the
// selected type's subtree, the print choice, the preview with its Excel export,
// and a four-level list printed to PDF (read back and rendered to a picture).
#include "ArchiveTypeFormUnit.h"
#include "ArchiveTypeFixture.h"
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "OwnPrintFormUnit.h"
#include "PdfReadBack.h"
#include "QXEditUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "SelectItemFormUnit.h"
#include "TestMain.h"
#include "XlsxReadBack.h"
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace QxTest;

namespace {

// The tree's root is addressed by this id although it is not a type row: select() sends it to
// RootNode() instead of looking it up, and numberingWidth hands it to ListTypesForPrint as the
// place to start from.
const QString Root = QStringLiteral("G001");

// The list as built: "order|name|note" per row.
QStringList printRows(const TArchiveTypeForm& form)
{
    QStringList rows;
    // Rows are read by index and field name straight from the form's print query. A type without a
    // note ends in a bare bar, as in "2|  1.永久|", and the leading blanks of the name are kept
    // because they are the indentation under test.
    const TQXQuery* q = form.QyPrint;
    for (int r = 0; r < q->RecordCount(); ++r)
        rows << q->RowValue(r, q->FieldIndex(QStringLiteral("ORDER_ID"))).toString() + QLatin1Char('|')
                    + q->RowValue(r, q->FieldIndex(QStringLiteral("NODE_NAME"))).toString() + QLatin1Char('|')
                    + q->RowValue(r, q->FieldIndex(QStringLiteral("NOTE"))).toString();
    return rows;
}

// Cuts the middle field out of each printRows line, so "1|1.  T1|" gives "1.  T1" with its blanks
// intact. This holds as long as no type name contains a bar.
QStringList names(const TArchiveTypeForm& form)
{
    QStringList out;
    for (const QString& row : printRows(form))
        out << row.section(QLatin1Char('|'), 1, 1);
    return out;
}

//   001 文书档案 (note 长期保存)
//     001001 永久
//       001001001 2020年
//         001001001001 第一季度
//     001002 长期
//   002 会计档案
//     002001 凭证
bool fourLevels()
{
    // An id carries its own path, three digits a level, so 001001001 lies under 001001. Parents
    // are added before children, and the last argument is the place among siblings: 001001 gets 1
    // and 001002 gets 2, which become their outline numbers. The chain stops at the first insert
    // that fails.
    return AddTypeById(QStringLiteral("001"), QStringLiteral("文书档案"), 1)
        && Exec(QStringLiteral("UPDATE QX_ARCHIVE_TYPE_TABLE SET NOTE = ? WHERE ARCHIVE_TYPE_ID = ?"),
                {QStringLiteral("长期保存"), QStringLiteral("001")})
        && AddTypeById(QStringLiteral("001001"), QStringLiteral("永久"), 1)
        && AddTypeById(QStringLiteral("001001001"), QStringLiteral("2020年"), 1)
        && AddTypeById(QStringLiteral("001001001001"), QStringLiteral("第一季度"), 1)
        && AddTypeById(QStringLiteral("001002"), QStringLiteral("长期"), 2)
        && AddTypeById(QStringLiteral("002"), QStringLiteral("会计档案"), 2)
        && AddTypeById(QStringLiteral("002001"), QStringLiteral("凭证"), 1);
}

// Answers the print choice (1 or 2; 0 closes it) when it shows.
void answerChoice(int choice)
{
    // The print button blocks in the modal choice dialog, so the answer has to come from a timer
    // that ticks inside the dialog's own event loop. Call this before the click. The timer
    // outlives this function, hence the heap, and removes itself once it has seen the dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, choice] {
        auto* form = qobject_cast<TSelectItemForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        // Stopped before the form is touched, so no later tick can answer a second time.
        // deleteLater is needed because the code is running inside this timer's own signal.
        timer->stop();
        timer->deleteLater();
        QCOMPARE(form->windowTitle(), QStringLiteral("打印选择窗口"));
        QCOMPARE(form->Items(), (QStringList{QStringLiteral("不打印序号"), QStringLiteral("打印序号")}));
        if (choice == 0) {
            form->reject();
            return;
        }
        // Choices count from 1 and the radio buttons from 0, so choice 2 clicks Item(1), "打印序号".
        // Choice 1 means no running number, and it is the one that puts outline numbers into the
        // names.
        form->Item(choice - 1)->click();
        form->Button_ok->click();
    });
    timer->start();
}

// Owns a shown form for the length of a test and drives it as a user would: select() picks the
// type, print() answers the choice and returns the preview. The preview is not held here but found
// through CurrentListPreview, and the destructor removes it before the form. QPointer makes the
// last delete harmless if the form has already gone.
struct TOpenTypeForm {
    QPointer<TArchiveTypeForm> form;
    TOpenTypeForm()
    {
        form = new TArchiveTypeForm(nullptr);
        form->show();
    }
    ~TOpenTypeForm()
    {
        if (TPrevForm* preview = CurrentListPreview())
            delete preview;
        delete form.data();
    }
    TArchiveTypeForm* operator->() const { return form; }
    // True only if the form's SelectedTypeId followed the tree, so a test cannot go on to print
    // some other type. The root is handled apart because its four-character id does not divide
    // into levels of three.
    bool select(const QString& id) const
    {
        TQXTreeView* tree = form->QXTreeView;
        if (id == Root) {
            tree->setCurrentItem(tree->RootNode());
            return form->SelectedTypeId == Root;
        }
        // Opens the ancestors from the top down: for 001001001001 these are 001, 001001 and
        // 001001001. The loop ends before the full length, so the wanted node itself is not
        // expanded.
        for (int n = 3; n < id.size(); n += 3) {
            QTreeWidgetItem* ancestor = tree->FindNodeById(id.left(n));
            if (!ancestor)
                return false;
            ancestor->setExpanded(true);
        }
        QTreeWidgetItem* node = tree->FindNodeById(id);
        if (!node)
            return false;
        tree->setCurrentItem(node);
        return form->SelectedTypeId == id;
    }
    // The print button with the choice answered; the preview it opened, if any.
    TPrevForm* print(int choice) const
    {
        // Remembered so that a preview left from an earlier print is not mistaken for a new one.
        // When the choice is cancelled or there is nothing to list, the current preview is
        // unchanged and the result is null.
        TPrevForm* before = CurrentListPreview();
        answerChoice(choice);
        form->button_printClick(nullptr);
        TPrevForm* now = CurrentListPreview();
        return now != before ? now : nullptr;
    }
};

} // namespace

// Most tests run in the same order: settings fixture, schema, types, then the form. Being locals
// they are torn down in reverse, so the form goes before the database it reads. The data functions
// repeat each case for every backend.
class TestArchiveTypePrint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    // With w digits in the sibling count, numbers of fewer digits get the blanks that make up the width.
    void numberingWidth_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("siblings");
        QTest::addColumn<QStringList>("expected"); // names of rows 1, 9, 10, 12, 99, 100, 105 where present
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("9") << 9 << QStringList{"1.T1", "9.T9"};
            row("12") << 12 << QStringList{"1. T1", "9. T9", "10.T10", "12.T12"};
            // 105 has three digits, so 1 gets two blanks after its dot, 10 gets one and 100 none,
            // and all names start in the same column. With 9 siblings one digit is enough and no
            // blank is added.
            row("105") << 105
                << QStringList{"1.  T1", "9.  T9", "10. T10", "12. T12", "99. T99", "100.T100", "105.T105"};
        });
    }
    void numberingWidth()
    {
        QFETCH(int, siblings);
        QFETCH(QStringList, expected);
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // The number is padded with zeros to the three digits of one level, so 12 becomes id 012
        // with name T12 and order 12. All types are therefore siblings directly under the root.
        for (int k = 1; k <= siblings; ++k)
            QVERIFY(AddTypeById(QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')), QStringLiteral("T%1").arg(k), k));
        TOpenTypeForm form;
        // Called directly, without the choice dialog; the second argument switches the outline
        // numbers on, and the plain form below passes false.
        form->ListTypesForPrint(QString(), true, 1, QString(), Root, QString());
        const QStringList all = names(*form.form);
        QCOMPARE(all.size(), siblings);
        QStringList picked;
        // These are places counted from 1, hence all[k - 1]. With 12 siblings the picks stop at
        // 12, leaving the four names that row expects.
        for (int k : {1, 9, 10, 12, 99, 100, 105})
            if (k <= siblings)
                picked << all[k - 1];
        QCOMPARE(picked, expected);
        // unnumbered: the names alone
        TOpenTypeForm plain;
        plain->ListTypesForPrint(QString(), false, 1, QString(), Root, QString());
        QCOMPARE(names(*plain.form).value(siblings - 1), QStringLiteral("T%1").arg(siblings));
    }

    void levelsAreIndented_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("rows");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Each level adds two blanks and numbering starts again at 1 under every parent, so 长期
            // is 2 beneath 文书档案 while 会计档案 is 2 at the top. ORDER_ID runs on from 1 to 7 through
            // the tree, children straight after their parent.
            row("numbered") << 1
                << QStringList{"1|1.文书档案|长期保存", "2|  1.永久|", "3|    1.2020年|", "4|      1.第一季度|",
                               "5|  2.长期|",          "6|2.会计档案|", "7|  1.凭证|"};
            row("running number") << 2
                << QStringList{"1|文书档案|长期保存", "2|  永久|", "3|    2020年|", "4|      第一季度|", "5|  长期|",
                               "6|会计档案|",         "7|  凭证|"};
        });
    }
    void levelsAreIndented()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, rows);
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(fourLevels());
        TMessageRecorder rec;
        TOpenTypeForm form;
        QVERIFY(form.select(Root));
        TPrevForm* preview = form.print(choice);
        QVERIFY(preview);
        QCOMPARE(printRows(*form.form), rows);
        // nothing of the list is written
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_NODE_NAME_TABLE")), 0);
        // the printout: numbered names alone, or a running number before plain names
        const TListPrintout& list = preview->List();
        QCOMPARE(list.Title, QStringLiteral("档案类别列表"));
        // Choice 1 prints name and note; choice 2 puts the running number in front as a third
        // column. Index 3 below is the fourth row, the deepest type, whose six blanks must survive
        // into the printout.
        QCOMPARE(list.Columns.size(), choice == 1 ? 2 : 3);
        QCOMPARE(list.Rows.value(3).join(QLatin1Char('|')),
                 choice == 1 ? QStringLiteral("      1.第一季度|") : QStringLiteral("4|      第一季度|"));
        QCOMPARE(list.LinesPerPage, 35);
        QCOMPARE(preview->ExcelNumbered, choice == 2);
        QVERIFY(preview->Button_Excel->isVisibleTo(preview));
        QVERIFY(rec.IsEmpty());
        // printing again starts a fresh list
        QVERIFY(form.print(choice));
        // Had the second print added to the first, there would be 14 rows here instead of 7.
        QCOMPARE(printRows(*form.form), rows);
    }

    void onlyTheSelectedSubtree_data() { QxTest::AddBackendRows(); }
    void onlyTheSelectedSubtree()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(fourLevels());
        TOpenTypeForm form;
        QVERIFY(form.select(QStringLiteral("001")));
        QVERIFY(form.print(1));
        // The selected type heads the list without a number or indentation, and its children are
        // numbered from 1 one step in. A leaf, as printed next, gives a single row.
        QCOMPARE(printRows(*form.form), (QStringList{"1|文书档案|长期保存", "2|  1.永久|", "3|    1.2020年|",
                                                     "4|      1.第一季度|", "5|  2.长期|"}));
        QVERIFY(form.select(QStringLiteral("001001001001")));
        QVERIFY(form.print(2));
        QCOMPARE(printRows(*form.form), QStringList{"1|第一季度|"});
    }

    void cancelAndEmpty_data() { QxTest::AddBackendRows(); }
    void cancelAndEmpty()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        TMessageRecorder rec;
        TOpenTypeForm form;
        QVERIFY(form.select(Root));
        QVERIFY(!form.print(0)); // cancelled: nothing
        QVERIFY(rec.IsEmpty());
        QVERIFY(!form.print(1)); // no types
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("没有数据")});
    }

    void printButtonFollowsTheRight_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("print");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("with 打印") << "是";
            row("without") << "否";
        });
    }
    void printButtonFollowsTheRight()
    {
        QFETCH(QString, print);
        TAdminSettingsFixture settings;
        // Switched off so that the PRINT_RIGHT stored below decides about the button. The add and
        // browse rights stay 是 in both rows, leaving the print right as the one difference.
        IsSystemAdmin = false;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER) VALUES (?, ?, ?, ?)"),
                     {CurrentUserID, CurrentUserName, QStringLiteral("-"), QStringLiteral("否")}));
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, "
                                    "BROWSE_RIGHT, PRINT_RIGHT) VALUES (?, 1, 1, ?, ?, ?)"),
                     {CurrentUserID, QStringLiteral("是"), QStringLiteral("是"), print}));
        TOpenTypeForm form;
        QCOMPARE(form->button_print->isEnabled(), print == QStringLiteral("是"));
    }

    // The export takes the list in memory under the report name, the running number with the plain names.
    void excelExport_data() { QxTest::AddBackendRows(); }
    void excelExport()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(fourLevels());
        TMessageRecorder rec;
        TOpenTypeForm form;
        QVERIFY(form.select(Root));
        TPrevForm* preview = form.print(2);
        QVERIFY(preview);
        QTemporaryDir dir;
        QString suggested;
        // Stands in for the save dialog, which would otherwise wait for a user. It keeps the
        // proposed path for the check on the report name and sends the file to the temporary
        // folder.
        SetExcelSaveChooser([&](QWidget*, const QString& path) {
            suggested = path;
            return dir.filePath(QStringLiteral("types.xlsx"));
        });
        SetExcelFileOpener([](const QString&) { return true; });
        preview->Button_Excel->click();
        // Both hooks are global and the chooser refers to locals of this function, so they are
        // cleared before those go out of scope.
        SetExcelSaveChooser({});
        SetExcelFileOpener({});
        QVERIFY2(suggested.contains(QStringLiteral("档案类别列表")), qPrintable(suggested));
        const QxTest::TXlsxSheet sheet = QxTest::ReadXlsx(dir.filePath(QStringLiteral("types.xlsx")));
        QVERIFY2(sheet.Ok, qPrintable(sheet.Error));
        QCOMPARE(sheet.At("A1").Value, QStringLiteral("序号"));
        QCOMPARE(sheet.At("B1").Value, QStringLiteral("档案类别"));
        QCOMPARE(sheet.At("C1").Value, QStringLiteral("备注"));
        QCOMPARE(sheet.At("B2").Value, QStringLiteral("文书档案"));
        QCOMPARE(sheet.At("C2").Value, QStringLiteral("长期保存"));
        // The header takes sheet row 1, so list row n is on sheet row n + 1: the fourth type is in
        // B5, the seventh number in A8, and B9 must be absent.
        QCOMPARE(sheet.At("B5").Value, QStringLiteral("第一季度")); // the export trims
        QCOMPARE(sheet.At("A8").Value, QStringLiteral("7"));
        QVERIFY(!sheet.Has("B9"));
    }

    // A four-level list to PDF: read back, and a picture of its page for a person to look at.
    void fourLevelListToPdf_data() { QxTest::AddBackendRows(); }
    void fourLevelListToPdf()
    {
        TAdminSettingsFixture settings;
        CurrentCompanyName = QStringLiteral("某市档案馆");
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(fourLevels());
        TOpenTypeForm form;
        QVERIFY(form.select(Root));
        TPrevForm* preview = form.print(1);
        QVERIFY(preview);
        // The preview reports its page count some time after it opens, so the message is waited
        // for before the printer is redirected and F11 prints.
        QTRY_VERIFY(!preview->sbarPrint->currentMessage().isEmpty());
        QCOMPARE(preview->sbarPrint->currentMessage(), QStringLiteral("总共1页,第1页"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("types.pdf"));
        preview->Printer().setOutputFormat(QPrinter::PdfFormat);
        preview->Printer().setOutputFileName(pdf);
        QTest::keyClick(preview->OwnQRPre, Qt::Key_F11);
        const QString text = PdfText(pdf);
        // The text holds one form feed per page, so a single one means the list fitted on one
        // page.
        QCOMPARE(text.count(QChar(0x0C)), 1);
        for (const char* s : {"档案类别列表", "某市档案馆", "打印日期:", "共1页", "档案类别", "备注", "1.文书档案",
                              "长期保存", "1.永久", "1.2020年", "1.第一季度", "2.长期", "2.会计档案", "1.凭证"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // the levels step to the right
        const auto column = [&](const char* s) {
            // Gives the character position of the text in the first line that has it, or -1. The
            // contains checks above have already ruled out -1 for the names compared below, so a
            // missing name cannot pass as further left.
            for (const QString& line : text.split(QLatin1Char('\n')))
                if (line.contains(QString::fromUtf8(s)))
                    return int(line.indexOf(QString::fromUtf8(s)));
            return -1;
        };
        QVERIFY(column("1.文书档案") < column("1.永久"));
        QVERIFY(column("1.永久") < column("1.2020年"));
        QVERIFY(column("1.2020年") < column("1.第一季度"));
        QCOMPARE(column("2.长期"), column("1.永久"));
        const QString shots = qEnvironmentVariable("QX_SCREENSHOT_DIR");
        // Pictures are made on request and for one backend, since each backend would write the
        // same file names. The exit code of pdftoppm is not looked at, so a machine without it
        // still passes.
        if (!shots.isEmpty() && db.Backend() == QLatin1String("sqlite")) {
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                          QStringLiteral("-singlefile"), pdf,
                                                          QDir(shots).filePath(QStringLiteral("R6-type-list-page"))});
            preview->grab().save(QDir(shots).filePath(QStringLiteral("R6-list-preview.png")));
        }
    }
};

QX_TEST_MAIN(TestArchiveTypePrint)
#include "test_archivetypeprint.moc"
