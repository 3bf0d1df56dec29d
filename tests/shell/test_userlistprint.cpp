// The users list printout: 38 lines a page with its page footer, its list preview
// with the numbered Excel export, printed to PDF and read back (and rendered to a
// picture for a person to look at).
#include "ListPrintUnit.h"
#include "MessageRecorder.h"
#include "FontSetupUnit.h"
#include "OwnPrintFormUnit.h"
#include "PdfReadBack.h"
#include "QXEditUnit.h"
#include "QXPageControlUnit.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "ShellFixture.h"
#include "TestMain.h"
#include "UserFormUnit.h"
#include <QDir>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

using namespace ShellTest;

namespace {

using QxTest::PdfText;

// users() stamps this day on all rows and the tests expect it back as 2024-03-05, so the
// comparisons don't depend on the day they run.
const QDate Registered(2024, 3, 5);

// An administrator and users U02..Un, each registered on the same day.
void users(int n)
{
    // The administrator counts towards n: users(40) leaves 40 rows, A01 and U02 to U40. A01 is
    // also the id TOpenUserForm logs on with.
    AddUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("pw"), true);
    // The number is padded to two digits, so 2 becomes U02. The last argument is true for i == 3
    // alone, and U03 is the row usersListToPdf expects to print as 停用, where U40 prints 有效.
    for (int i = 2; i <= n; ++i)
        AddUser(QStringLiteral("U%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("用户%1").arg(i), QStringLiteral("pw"),
                false, i == 3);
    // There is no WHERE, so this has to follow the inserts to reach them all, A01 included.
    QVERIFY(Exec(QStringLiteral("UPDATE SYS_USER_TABLE SET CREATE_DATE = ?, NOTE = ?"), {Registered, QStringLiteral("备注文字")}));
}

// Logs A01 on and keeps the user form open for one scope. The QPointer turns null if the form is
// destroyed elsewhere, which makes the delete in the destructor harmless.
struct TOpenUserForm {
    QPointer<TUserForm> form;
    TOpenUserForm()
    {
        // The current user is set before the form is built, so that the form finds it from its
        // constructor onwards.
        CurrentUserID = QStringLiteral("A01");
        CurrentUserName = QStringLiteral("张三");
        form = new TUserForm(nullptr);
        form->show();
    }
    ~TOpenUserForm()
    {
        // The preview goes before the form. It is the form's child, as usersListToPdf checks, so
        // deleting the form first would already destroy it.
        if (TPrevForm* preview = CurrentListPreview())
            delete preview;
        delete form.data();
    }
    TUserForm* operator->() const { return form; }
};

} // namespace

class TestUserListPrint : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the substitutions are in place before a
    // form or printout asks for a font.
    void initTestCase() { InstallFontSubstitutions(); }

    // Qt Test runs usersListToPdf once for each row added here.
    void usersListToPdf_data() { QxTest::AddBackendRows(); }
    void usersListToPdf()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // 40 users at 38 lines a page make two pages, 38 rows and then 2.
        users(40);
        TMessageRecorder rec;
        // Declared after the settings, the schema and the recorder, so it is destroyed before them
        // and the form closes while they still stand. The recorder also hears what opening the
        // form reports.
        TOpenUserForm form;
        QVERIFY(form->button_print->isEnabled());
        form->button_print->trigger();
        TPrevForm* preview = CurrentListPreview();
        QVERIFY(preview);
        QCOMPARE(preview->parentWidget(), form.form.data());
        // The page count may arrive only once events have run, so this spins the event loop until
        // the status bar has a text; only then is the text compared.
        QTRY_VERIFY(!preview->sbarPrint->currentMessage().isEmpty());
        QCOMPARE(preview->sbarPrint->currentMessage(), QStringLiteral("总共2页,第1页"));
        const TListPrintout& list = preview->List();
        QCOMPARE(list.Title, QStringLiteral("用户列表"));
        QCOMPARE(list.LinesPerPage, 38);
        QVERIFY(list.FillPage);
        QCOMPARE(list.BodyFont.family(), QStringLiteral("宋体"));
        QCOMPARE(list.BodyFont.pointSizeF(), 10.0);
        QCOMPARE(list.TitleFont.pointSizeF(), 16.0);
        // the export: numbered, the user query under the title, the five columns
        QVERIFY(preview->Button_Excel->isVisibleTo(preview));
        QVERIFY(preview->ExcelNumbered);
        // The same query object as the form's, not merely an equal one.
        QCOMPARE(preview->QXExcel->DataSet(), form->Query);
        QCOMPARE(preview->QXExcel->ReportName, QStringLiteral("用户列表"));
        QStringList columns;
        // Joining field and caption lets one comparison cover the names, captions, number and
        // order of the columns. The export heads CREATE_DATE with 建档日期, while the printed page has
        // 注册日期; both are expected.
        for (int i = 0; i < preview->ExcelFields.Length(); ++i)
            columns << preview->ExcelFields[i].FieldName + QLatin1Char('=') + preview->ExcelFields[i].Caption;
        QCOMPARE(columns, (QStringList{"USE_ID=用户编号", "USE_NAME=用户姓名", "STOP_RIGHT=用户状态", "NOTE=备注",
                                       "CREATE_DATE=建档日期"}));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("users.pdf"));
        // The printer must be pointed at the file before PrintSB is clicked. The PDF is read
        // straight after, so the printing has to be finished when click() returns.
        preview->Printer().setOutputFormat(QPrinter::PdfFormat);
        preview->Printer().setOutputFileName(pdf);
        preview->PrintSB->click();
        const QString text = PdfText(pdf);
        // A form feed parts the pages. Skipping empty parts keeps one after the last page from
        // counting as a third page.
        const QStringList pages = text.split(QChar(0x0C), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        for (const QString& page : pages)
            for (const char* s : {"用户列表", "用户编号", "用户姓名", "用户状态", "备注", "注册日期", "共:2页", "打印日期:"})
                QVERIFY2(page.contains(QString::fromUtf8(s)), s);
        QVERIFY(pages[0].contains(QStringLiteral("第:1页")));
        QVERIFY(pages[1].contains(QStringLiteral("第:2页")));
        // Finds the row that holds the id followed by a space, and squeezes the gaps between
        // columns to single spaces. An id not on the page gives an empty string, which the U39
        // check relies on.
        const auto lineOf = [](const QString& page, const QString& id) {
            for (const QString& line : page.split(QLatin1Char('\n')))
                if (line.contains(id + QLatin1Char(' ')))
                    return line.simplified();
            return QString();
        };
        QCOMPARE(lineOf(pages[0], QStringLiteral("U03")), QStringLiteral("U03 用户3 停用 备注文字 2024-03-05"));
        QVERIFY(!lineOf(pages[0], QStringLiteral("U38")).isEmpty()); // 38 users on page 1: A01, U02..U38
        QVERIFY(lineOf(pages[0], QStringLiteral("U39")).isEmpty());
        QCOMPARE(lineOf(pages[1], QStringLiteral("U40")), QStringLiteral("U40 用户40 有效 备注文字 2024-03-05"));
        QVERIFY(rec.IsEmpty());

        // Runs only when a folder is named, and for one backend, as each would write the same file
        // name. The result of pdftoppm is ignored, so a machine without it still passes.
        const QString shots = qEnvironmentVariable("QX_SCREENSHOT_DIR");
        if (!shots.isEmpty() && db.Backend() == QLatin1String("sqlite"))
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                               QStringLiteral("2"), QStringLiteral("-singlefile"), pdf,
                               QDir(shots).filePath(QStringLiteral("R6-users-list-page2"))});
    }

    // A note as long as the users table holds is wider than its column: it ends in
    // "…" on its line, and the PDF holds nothing of the part not printed.
    void aLongNoteEndsInAnEllipsis_data() { QxTest::AddBackendRows(); }
    void aLongNoteEndsInAnEllipsis()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users(3);
        // 6 + 5 * 4 + 4 = 30 characters. The head must be printed and the last four must not, so
        // both have to stay distinct from the repeated middle.
        const QString note = QStringLiteral("用户备注开头") + QStringLiteral("很长的说明").repeated(4) + QStringLiteral("看不见尾");
        QCOMPARE(note.size(), 30);
        QVERIFY(Exec(QStringLiteral("UPDATE SYS_USER_TABLE SET NOTE = ? WHERE USE_ID = 'U02'"), {note}));
        TMessageRecorder rec;
        TOpenUserForm form;
        form->button_print->trigger();
        TPrevForm* preview = CurrentListPreview();
        QVERIFY(preview);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
        preview->Printer().setOutputFormat(QPrinter::PdfFormat);
        preview->Printer().setOutputFileName(pdf);
        preview->PrintSB->click();
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        const QString text = PdfText(pdf);
        // The count is checked before lines[0] is used, which also guards the index.
        const QStringList lines = text.split(QLatin1Char('\n')).filter(QStringLiteral("U02 "));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(QStringLiteral("用户备注开头")), qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(QChar(0x2026)), qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(QStringLiteral("2024-03-05")), qPrintable(lines[0])); // the next column as it was
        // Searches the whole text, not just U02's line, so a tail that wrapped or was merely
        // clipped from view would be found too.
        QVERIFY2(!text.contains(QStringLiteral("看不见尾")), qPrintable(text));
    }

    // Only the user page prints.
    void otherPagesPrintNothing_data() { QxTest::AddBackendRows(); }
    void otherPagesPrintNothing()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users(3);
        TOpenUserForm form;
        form->PageControl1->setCurrentIndex(TUserForm::TypePage);
        QVERIFY(!form->button_print->isEnabled());
        // Compared with whatever stood before rather than with null, so the test asks only that
        // the call opens no new preview.
        TPrevForm* before = CurrentListPreview();
        // The handler is called directly, so the check doesn't rest on the disabled button alone.
        form->button_printClick(nullptr);
        QCOMPARE(CurrentListPreview(), before);
    }
};

QX_TEST_MAIN(TestUserListPrint)
#include "test_userlistprint.moc"
