// The template editor's commands on both databases: where 保存 and 另存为 write,
// which catalogue row a second save renames, what a refused title leaves, the close
// question after typing, the tool bar's font, and one run through the window that
// designs a template, saves it, opens it again and prints it to PDF.
#include "DefaultTemplatesUnit.h"
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "PdfReadBack.h"
#include "ReportRunFixture.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "ReportControl.h"
#include "ReportPrintUnit.h"
#include "ReportStreamUnit.h"
#include "SavePrintTableEditFormUnit.h"
#include "SavePrintTableFormUnit.h"
#include "SelectPrintTableFormUnit.h"
#include "QXEditUnit.h"
#include "SqlHelpers.h"
#include "TabuloDialogsUnit.h"
#include "TabuloStoreUnit.h"
#include "TabuloUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMap>
#include <QSpinBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Joined into the SQL texts below, as a table name cannot be bound as a parameter.
const QString Content = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");

// Without an id the editor starts with no stored template behind it; with one, LoadCurrentTemplate
// looks that row up. Of the three fields the first goes to the master list, the second to both
// lists, and the third to neither because its caption is empty. The lists therefore hold two
// entries and one.
TTabuloSetup setupFor(const QString& printId = {})
{
    TTabuloSetup s;
    s.PrintIndex = QStringLiteral("001");
    s.PrintType = QStringLiteral("M");
    s.TemplateTable = Content;
    s.PrintID = printId;
    s.CompanyName = QStringLiteral("档案馆");
    TPrintFieldsArray fields;
    fields.SetLength(3);
    fields[0] = {QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), QStringLiteral("M"), true, false};
    fields[1] = {QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"), QStringLiteral("M"), true, true};
    fields[2] = {QStringLiteral("NOTE"), QString(), QStringLiteral("M"), true, true};
    s.PrintFields = fields;
    return s;
}

// A stored template whose first cell reads text.
QByteArray templateStream(const QString& text)
{
    // The bytes are made by the report control itself, so the seeded rows have the same form as
    // the ones the editor writes.
    TReportControl control;
    control.NewTable(2, 2);
    control.Cell(0, 0)->SetCellText(text);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    control.SaveToStream(buffer, 0);
    return buffer.data();
}

QString firstCellText(const QByteArray& stream)
{
    TReportControl control;
    // QBuffer works on a byte array it can change, hence the copy of the const parameter.
    QByteArray copy = stream;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // The line count is checked before the first cell is touched. The marker text turns an
    // unreadable or empty template into a plain mismatch at the caller.
    if (!control.LoadFromStream(buffer, 0) || control.LineCount() == 0)
        return QStringLiteral("<unreadable>");
    return control.Cell(0, 0)->CellText();
}

// A template is two rows joined by PRINT_ID: its title in the catalogue and its bytes in the
// content table. Index 001 and type M match setupFor, so the editor counts these rows as its own.
// If the first insert fails, the second is not tried.
bool seed(const QString& name, const QString& id, const QByteArray& stream)
{
    return ExecSqlOnDatabase(QXDatabaseName,
                             QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, "
                                            "PRINT_ID) VALUES ('001', ?, 'M', ?)"),
                             {name, id})
           && ExecSqlOnDatabase(QXDatabaseName,
                                QStringLiteral("INSERT INTO ") + Content
                                    + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (?, ?)"),
                                {id, stream});
}

QByteArray storedContent(const QString& id)
{
    // A missing row and a failed read both become an empty array.
    return ReadTemplateContent(QXDatabaseName, Content, id).value_or(QByteArray());
}

QStringList catalogue()
{
    // Ordered by title, not by id, so that lists with generated ids can still be compared as a
    // whole.
    QSqlQuery q = OpenSqlOnDatabase(
        QXDatabaseName, QStringLiteral("SELECT PRINT_ID, PRINT_NAME FROM SYS_PRINT_NAME_TABLE ORDER BY PRINT_NAME"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    return rows;
}

using QxTest::Count;

// Answers the editor's choices and titles in order and keeps the captions asked.
struct TScript {
    // 1 stands for the database, 2 for a file and 0 for no choice. Once a list is used up the
    // answer is a cancel, so an unexpected question ends the command instead of holding up the
    // test in a modal window.
    QList<int> Choices;
    QStringList Titles;
    QStringList Files;
    QStringList Asked;
    int CloseQuestions = 0;
    // Cancel by default: a close question that a test did not expect leaves the window open, which
    // shows in the checks.
    TSaveAnswer CloseAnswer = TSaveAnswer::Cancel;

    // The callbacks hold a pointer to this script, so it must stay in place for as long as the
    // form may still ask something. They take answers from the front of the lists; a test that
    // runs two commands gives two answers in that order.
    void Install(TTabuloForm& form)
    {
        form.Prompts.ChooseOneOfTwo = [this](const QString& first, const QString&, const QString& caption) {
            // Caption and first choice are kept together, so a test can check which question was
            // asked and not just that there was one.
            Asked << caption + QLatin1Char(':') + first;
            return Choices.isEmpty() ? 0 : Choices.takeFirst();
        };
        form.Prompts.AskTitle = [this](QString& title) {
            if (Titles.isEmpty())
                return false;
            title = Titles.takeFirst();
            return true;
        };
        form.Prompts.AskSaveFile = [this](const QString&) { return Files.isEmpty() ? QString() : Files.takeFirst(); };
        form.Prompts.AskOpenFile = [this] { return Files.isEmpty() ? QString() : Files.takeFirst(); };
        form.Prompts.AskSaveOnClose = [this] {
            ++CloseQuestions;
            return CloseAnswer;
        };
        // New tables in the scripted tests have three columns and two rows, which makes Cell(1, 2)
        // the last cell.
        form.Prompts.AskNewTable = [](int& columns, int& rows) {
            columns = 3;
            rows = 2;
            return true;
        };
    }
};

// Presses OK of the next modal dialog of the given class once it shows.
template <class Dialog> void whenShown(std::function<void(Dialog*)> act)
{
    // Must be called before the command that opens the dialog, because that command does not
    // return until the dialog closes. The timer then fires inside the dialog's own event loop and
    // acts from there.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Another modal window, or none yet, does not match the class; the timer just tries again
        // 20 ms later.
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // Stopped before act runs: act may open a further dialog with its own event loop, in
            // which a running timer would fire again. Deletion is put off because this code is
            // called from the timer's own signal.
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

// A preview that keeps the pages it is shown.
class TKeptPreview : public TReportPreview {
public:
    // The list belongs to the test and must outlive the preview. The pages can then still be read
    // after the run time has let the preview go.
    explicit TKeptPreview(QList<QByteArray>* kept) : m_kept(kept) {}
    // Replaces what was kept before, so after several previews the list holds the last one's
    // pages.
    void ShowPages(const QList<QByteArray>& pages) override { *m_kept = pages; }
    void SetPages(const QList<QByteArray>&) override {}
    void ShowCurrentPage() override {}
    void SetEditable(bool) override {}
    void ShowEditButton(bool) override {}
    void SetPrintLook(bool) override {}
    void SetTag(int) override {}

private:
    QList<QByteArray>* m_kept;
};

using QxTest::PdfText;

} // namespace

class TestTabulo : public QObject {
    Q_OBJECT

private:
    // Holds the template files and PDFs of the tests and is removed together with the test object.
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // One row per database, so the body below runs against each of them with the same
    // expectations. The other tests that open a database get their rows in the same way.
    void saveOfANewTableAsksWhereToSave_data() { QxTest::AddBackendRows(); }
    void saveOfANewTableAsksWhereToSave()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        TMessageRecorder messages;
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        // One choice and one title are enough for one save into the database; a second question
        // would be answered with a cancel.
        script.Choices = {1};
        script.Titles = {QStringLiteral("新目录")};
        form.NewTableClick();
        QVERIFY(form.TemplateOpen);
        QCOMPARE(form.ReportControl1->LineCount(), 2);
        form.ReportControl1->Cell(0, 0)->SetCellText(QStringLiteral("标题"));
        QVERIFY(form.SaveTemplate());
        // The full list is compared, which also shows that the question was asked once.
        QCOMPARE(script.Asked, QStringList{QStringLiteral("操作选择窗口:将报表模板保存到数据库里")});
        QVERIFY2(messages.IsEmpty(), qPrintable(messages.Texts().join('|')));
        const QStringList rows = catalogue();
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().endsWith(QStringLiteral("=新目录")));
        const QString id = rows.first().section('=', 0, 0);
        // The id is made up by the editor, so the test checks its form only: the prefix BX and at
        // most 16 characters.
        QVERIFY(id.startsWith(QStringLiteral("BX")));
        QVERIFY(id.size() <= 16);
        // The new id has to be taken over into the setup. Without it the next save could not find
        // the row just written.
        QCOMPARE(form.Setup.PrintID, id);
        QCOMPARE(firstCellText(storedContent(id)), QStringLiteral("标题"));
        QVERIFY(form.FromDatabase);
        QVERIFY(form.Saved);
        QCOMPARE(form.TemplateTitle, QStringLiteral("新目录"));
        // Without a table there is nothing to save and nothing is asked.
        TTabuloForm empty(setupFor());
        TScript quiet;
        quiet.Install(empty);
        QVERIFY(empty.SaveTemplate());
        QVERIFY(quiet.Asked.isEmpty());
    }

    void saveOfAStoredTemplateRewritesItsContentOnly_data() { QxTest::AddBackendRows(); }
    void saveOfAStoredTemplateRewritesItsContentOnly()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed(QStringLiteral("档案目录"), QStringLiteral("BX1"), templateStream(QStringLiteral("旧"))));
        // A second template under the same index, there to show that the save changes the content
        // of BX1 and no other row.
        QVERIFY(seed(QStringLiteral("其他"), QStringLiteral("BX2"), templateStream(QStringLiteral("别的"))));
        TMessageRecorder messages;
        TTabuloForm form(setupFor(QStringLiteral("BX1")));
        TScript script;
        script.Install(form);
        form.LoadCurrentTemplate();
        QVERIFY(form.FromDatabase);
        QCOMPARE(form.ReportControl1->Cell(0, 0)->CellText(), QStringLiteral("旧"));
        form.ReportControl1->Cell(0, 0)->SetCellText(QStringLiteral("新"));
        // Saving a template that came from the database goes straight back to its row: no
        // question, no new title, and the catalogue stays as it was.
        form.N29Click();
        QVERIFY(script.Asked.isEmpty());
        QVERIFY(messages.IsEmpty());
        QCOMPARE(firstCellText(storedContent(QStringLiteral("BX1"))), QStringLiteral("新"));
        QCOMPARE(firstCellText(storedContent(QStringLiteral("BX2"))), QStringLiteral("别的"));
        QCOMPARE(catalogue(), (QStringList{QStringLiteral("BX1=档案目录"), QStringLiteral("BX2=其他")}));
    }

    void missingStoredTemplateOpensEmpty_data() { QxTest::AddBackendRows(); }
    void missingStoredTemplateOpensEmpty()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        TMessageRecorder messages;
        TTabuloForm form(setupFor(QStringLiteral("BX404")));
        form.LoadCurrentTemplate();
        // The id is set but no such row exists. The user is told, and the editor is left without a
        // table and without a tie to the database, so a later save would not take BX404 for an
        // existing row.
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("数据库里没有找到报表模版文件")});
        QCOMPARE(form.ReportControl1->LineCount(), 0);
        QVERIFY(!form.FromDatabase);
        QCOMPARE(form.windowTitle(), QStringLiteral("[无报表]"));
    }

    // A stored template carries the heights measured where it was written (the
    // default ones with fixed metrics); the editor lays its cells out with this
    // machine's fonts, as the pages of its preview are.
    void storedTemplateIsMeasuredAsItPrints_data() { QxTest::AddBackendRows(); }
    void storedTemplateIsMeasuredAsItPrints()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // Done before the form is made, so that the editor and the page are measured with the same
        // substituted fonts.
        InstallFontSubstitutions();
        const QByteArray stream = DefaultTemplateStream(QStringLiteral("200700000007"));
        QVERIFY(seed(QStringLiteral("档案资料"), QStringLiteral("BX7"), stream));
        TMessageRecorder messages;
        TTabuloForm form(setupFor(QStringLiteral("BX7")));
        form.LoadCurrentTemplate();
        QCOMPARE(form.windowTitle(), QStringLiteral("档案资料"));
        const TReportCell* title = form.ReportControl1->Cell(1, 0);
        QCOMPARE(title->CellText(), QStringLiteral("档案资料目录"));
        const TReportRect text = title->TextRect();
        // The text area must be at least one line of the cell's own font high. A height carried
        // over from the fixed metrics could be less and would cut the characters.
        QVERIFY2(text.Height() >= QFontMetrics(title->LogFont().ToQFont()).height(),
                 qPrintable(QString::number(text.Height())));

        // The same bytes go through the run time, which gives a printed page to hold the editor's
        // measures against.
        TReportRunTime run;
        QByteArray copy = stream;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QVERIFY(run.LoadTemplateStream(buffer, 0));
        // One record with short texts, so the report fits on a single page and no cell grows by
        // wrapping a long value.
        run.DefaultDataSet = std::make_shared<TFakeDataSet>(
            QList<TFakeDataSet::TField>{{QStringLiteral("ARCHIVE_ID"), TReportFieldKind::Text},
                                        {QStringLiteral("ARCHIVE_NAME"), TReportFieldKind::Text},
                                        {QStringLiteral("CREATE_NAME"), TReportFieldKind::Text},
                                        {QStringLiteral("CREATE_DATE"), TReportFieldKind::Text}},
            QList<QVariantList>{{QStringLiteral("1"), QStringLiteral("会议记录"), QStringLiteral("张三"),
                                 QStringLiteral("2026-12-26")}});
        QCOMPARE(run.BuildReport(), 1);
        // Pages count from 1. The page has to be loaded before PageLines can be read.
        QVERIFY(run.LoadPage(1));
        const TReportCell* printed = run.PageLines().Line(1)->Cell(0);
        QCOMPARE(printed->CellText(), title->CellText());
        const TReportRect cell = title->CellRect(), page = printed->CellRect(), pageText = printed->TextRect();
        // Heights are compared directly, but the text position as a distance from the top of its
        // own cell, since the editor and the page need not place the line at the same height.
        QCOMPARE(cell.Height(), page.Height());
        QCOMPARE(text.Top - cell.Top, pageText.Top - page.Top);
        QCOMPARE(text.Height(), pageText.Height());
        QVERIFY2(messages.IsEmpty(), qPrintable(messages.Texts().join('|')));
    }

    void saveAsMakesOneNewRowAndRenamesIt_data() { QxTest::AddBackendRows(); }
    void saveAsMakesOneNewRowAndRenamesIt()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed(QStringLiteral("档案目录"), QStringLiteral("BX1"), templateStream(QStringLiteral("原"))));
        TMessageRecorder messages;
        TTabuloForm form(setupFor(QStringLiteral("BX1")));
        TScript script;
        script.Install(form);
        form.LoadCurrentTemplate();
        form.ReportControl1->Cell(0, 0)->SetCellText(QStringLiteral("副本"));
        script.Choices = {1, 1};
        // Two saves follow, and each of them takes one choice and one title.
        script.Titles = {QStringLiteral("副本一"), QStringLiteral("副本二")};
        form.FileSaveClick();
        QVERIFY(messages.IsEmpty());
        // Kept to compare with after the second save: the id must then still be the same.
        const QString copy = form.Setup.PrintID;
        QVERIFY(copy != QStringLiteral("BX1"));
        // The first save-as leaves the original alone and adds a row under a new id, and the
        // editor now works on the copy.
        QCOMPARE(catalogue(), (QStringList{QStringLiteral("BX1=档案目录"), copy + QStringLiteral("=副本一")}));
        QCOMPARE(form.windowTitle(), QStringLiteral("副本一"));
        form.ReportControl1->Cell(0, 0)->SetCellText(QStringLiteral("改过"));
        form.FileSaveClick();
        QVERIFY(messages.IsEmpty());
        QCOMPARE(form.Setup.PrintID, copy);
        // The second save-as finds the row made by the first and renames it, so the list still has
        // two entries and the title 副本一 is gone.
        QCOMPARE(catalogue(), (QStringList{QStringLiteral("BX1=档案目录"), copy + QStringLiteral("=副本二")}));
        QCOMPARE(firstCellText(storedContent(copy)), QStringLiteral("改过"));
        QCOMPARE(firstCellText(storedContent(QStringLiteral("BX1"))), QStringLiteral("原"));
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ") + Content), 2);

        // Another template opened from the database: the next 另存为 makes a row of its own.
        QVERIFY(seed(QStringLiteral("第三"), QStringLiteral("BX3"), templateStream(QStringLiteral("三"))));
        // Stands in for the catalogue window and reports BX3 as the chosen template.
        form.Prompts.ChooseStored = [](QString& id, QString& title) {
            id = QStringLiteral("BX3");
            title = QStringLiteral("第三");
            return true;
        };
        // The first 1 is used up by opening from the database and the second by the save-as;
        // opening asks for no title, so one is enough.
        script.Choices = {1, 1};
        script.Titles = {QStringLiteral("第三副本")};
        form.FileOpenClick();
        QCOMPARE(form.Setup.PrintID, QStringLiteral("BX3"));
        QCOMPARE(form.TemplateTitle, QStringLiteral("第三"));
        QCOMPARE(form.windowTitle(), QStringLiteral("第三"));
        form.FileSaveClick();
        // BX1, the renamed copy, BX3 and the new row. Had the editor still remembered the earlier
        // copy, that one would have been renamed and there would be three.
        QCOMPARE(catalogue().size(), 4);
        QVERIFY(catalogue().contains(copy + QStringLiteral("=副本二")));
        QVERIFY(catalogue().contains(QStringLiteral("BX3=第三")));
        // The template that was opened keeps its own content; the save-as wrote to the new row.
        QCOMPARE(firstCellText(storedContent(QStringLiteral("BX3"))), QStringLiteral("三"));
    }

    void saveAsToAFileKeepsTheDatabaseRow_data() { QxTest::AddBackendRows(); }
    void saveAsToAFileKeepsTheDatabaseRow()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed(QStringLiteral("档案目录"), QStringLiteral("BX1"), templateStream(QStringLiteral("原"))));
        TMessageRecorder messages;
        TTabuloForm form(setupFor(QStringLiteral("BX1")));
        TScript script;
        script.Install(form);
        form.LoadCurrentTemplate();
        const QString file = db.Folder() + QStringLiteral("/目录.Rep");
        form.ReportControl1->Cell(0, 0)->SetCellText(QStringLiteral("文件里"));
        // 2 chooses the file, whose path is the next entry of Files.
        script.Choices = {2};
        script.Files = {file};
        form.FileSaveClick();
        QVERIFY(messages.IsEmpty());
        QCOMPARE(form.FileName, file);
        QCOMPARE(form.windowTitle(), file);
        // Writing a file changes the name in the window but not where the template belongs, so the
        // plain save below goes to BX1 again and not into the file.
        QVERIFY(form.FromDatabase);
        // Read before the next save, to show that the file save did not touch the row.
        QCOMPARE(firstCellText(storedContent(QStringLiteral("BX1"))), QStringLiteral("原"));
        form.ReportControl1->Cell(0, 0)->SetCellText(QStringLiteral("库里"));
        QVERIFY(form.SaveTemplate());
        QCOMPARE(firstCellText(storedContent(QStringLiteral("BX1"))), QStringLiteral("库里"));
        // The file keeps what was saved into it.
        TReportControl reread;
        QVERIFY(reread.LoadFromFile(file));
        QCOMPARE(reread.Cell(0, 0)->CellText(), QStringLiteral("文件里"));
        QCOMPARE(catalogue(), QStringList{QStringLiteral("BX1=档案目录")});
    }

    void refusedTitleLeavesEverything_data()
    {
        // The database column comes first, because the rows made by ForEachBackend already carry
        // its value; title and message are added behind it.
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("another template's title") << QStringLiteral("档案目录") << QStringLiteral("报表模板标题保存过程发生错误");
            // SQLite does not itself enforce a length given with a column type, yet the row
            // expects the same refusal on both databases.
            row("title too long for the column") << QString(81, QLatin1Char('x')) << QStringLiteral("报表模板标题保存过程发生错误");
            // A null string marks the cancelled case: the body then leaves Titles empty and the
            // scripted prompt returns false.
            row("cancelled title") << QString() << QStringLiteral("报表模板没有保存到数据库里");
        });
    }
    void refusedTitleLeavesEverything()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed(QStringLiteral("档案目录"), QStringLiteral("BX1"), templateStream(QStringLiteral("原"))));
        TMessageRecorder messages;
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        form.NewTableClick();
        script.Choices = {1};
        if (!title.isNull())
            script.Titles = {title};
        form.FileSaveClick();
        QCOMPARE(messages.Texts(), QStringList{message});
        QCOMPARE(catalogue(), QStringList{QStringLiteral("BX1=档案目录")});
        // Counts the content table too, since a refused title could otherwise leave bytes behind
        // that no catalogue entry points to.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ") + Content), 1);
        QVERIFY(form.Setup.PrintID.isEmpty());
        QVERIFY(!form.FromDatabase);
        // Besides the tables, the editor's own state must be as before. A remembered id would make
        // the next attempt rename a row that was never written.
        QVERIFY(form.SavedCatalogueId.isEmpty());
    }

    void aFullIndexTakesNoFurtherTemplate_data() { QxTest::AddBackendRows(); }
    void aFullIndexTakesNoFurtherTemplate()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // Ten templates, BX0 to BX9, bring index 001 exactly to its limit.
        for (int i = 0; i < 10; ++i)
            QVERIFY(seed(QStringLiteral("目录%1").arg(i), QStringLiteral("BX%1").arg(i), templateStream("x")));
        TMessageRecorder messages;
        TTabuloForm form(setupFor(QStringLiteral("BX1")));
        TScript script;
        script.Install(form);
        form.LoadCurrentTemplate();
        script.Choices = {1};
        script.Titles = {QStringLiteral("第十一")};
        form.FileSaveClick();
        // Refused on the count before a row is added. A plain save still works afterwards, as it
        // rewrites the content of BX1 and adds nothing.
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("不能超过10个报表")});
        QCOMPARE(catalogue().size(), 10);
        // Its own content still saves.
        QVERIFY(form.SaveTemplate());
    }

    // A failing content write takes the new catalogue row back with it.
    void contentFailureStoresNeitherRow_data() { QxTest::AddBackendRows(); }
    void contentFailureStoresNeitherRow()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // Both triggers make an insert into the content table fail. PostgreSQL needs a separate
        // function for the trigger to call, while SQLite takes the statement in the trigger
        // itself.
        if (db.IsPostgres()) {
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, QStringLiteral(
                "CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql")));
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ") + Content
                                                          + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION refuse()")));
        } else {
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ") + Content
                                                          + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        TMessageRecorder messages;
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        form.NewTableClick();
        script.Choices = {1};
        script.Titles = {QStringLiteral("新目录")};
        form.FileSaveClick();
        // The title is accepted here, so the message is the one for content and not the one for
        // titles. The empty catalogue shows that the two inserts stand or fall together.
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("报表模板保存过程发生错误")});
        QVERIFY(catalogue().isEmpty());
        QVERIFY(!form.Saved || form.ReportControl1->LineCount() > 0);
        // Still not tied to the database, so the next save asks again where to go.
        QVERIFY(!form.FromDatabase);
    }

    void closeAsksOnlyAfterChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("questions");
        QTest::newRow("nothing changed") << "none" << 0;
        // An empty new table is no work to lose, so it closes without a question.
        QTest::newRow("a new table only") << "new" << 0;
        QTest::newRow("typed into a cell") << "typed" << 1;
        QTest::newRow("a table command") << "command" << 1;
        // The command made a change, but closing the template dropped the table, and with it the
        // reason to ask.
        QTest::newRow("closed the template after a command") << "closed" << 0;
    }
    void closeAsksOnlyAfterChanges()
    {
        QFETCH(QString, change);
        QFETCH(int, questions);
        TMessageRecorder messages;
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        form.resize(1000, 800);
        form.show();
        // The mouse events below need a window that is laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (change != QLatin1String("none"))
            form.NewTableClick();
        TReportControl* c = form.ReportControl1;
        // Without a table there is no cell to take, hence the null pointer for the first row; the
        // branches that use the cell do not run for it.
        TReportCell* cell = change == QLatin1String("none") ? nullptr : c->Cell(0, 1);
        if (change == QLatin1String("typed")) {
            const QRect r = c->ToWidget(cell->CellRect());
            // The click position comes from the cell's rectangle turned into widget coordinates,
            // so it holds at whatever zoom the editor has.
            QTest::mouseDClick(c, Qt::LeftButton, {}, r.center());
            QVERIFY(c->Editor());
            // Text is sent as an input method commit, the way Chinese text arrives, as key clicks
            // cannot produce these characters.
            QInputMethodEvent typed;
            typed.setCommitString(QStringLiteral("档案"));
            QApplication::sendEvent(c->Editor(), &typed);
            // The cell already has the text while its editor is still open. The change therefore
            // counts even if the window is closed in the middle of typing.
            QCOMPARE(cell->CellText(), QStringLiteral("档案"));
        } else if (change == QLatin1String("command") || change == QLatin1String("closed")) {
            // The table commands look at the selection as well as at the last selected cell, so
            // both are set.
            c->AddSelectedCell(cell);
            c->SetLastSelectedCell(cell);
            form.InsertLineClick();
            if (change == QLatin1String("closed")) {
                // Confirms the editor's own question about closing the template, which is a
                // different one from the question when the window closes.
                form.Prompts.AskCloseTemplate = [] { return true; };
                form.FileCloseClick();
                QCOMPARE(c->LineCount(), 0);
                QCOMPARE(form.windowTitle(), QStringLiteral("[无报表]"));
            }
        }
        script.CloseAnswer = TSaveAnswer::Cancel;
        form.close();
        QCOMPARE(script.CloseQuestions, questions);
        // The answer is Cancel, so a window that asked stays open and one that did not ask is
        // gone.
        QCOMPARE(form.isVisible(), questions > 0);
        if (questions > 0) {
            // 是 and then no place chosen: the work stays.
            script.CloseAnswer = TSaveAnswer::Yes;
            // The choice 0 makes the save give up. Closing must then stop too, or the answer to
            // save would lose the work.
            script.Choices = {0};
            form.close();
            QVERIFY(form.isVisible());
            QCOMPARE(script.Asked, QStringList{QStringLiteral("操作选择窗口:将报表模板保存到数据库里")});
            // Emptied so that the check after the next close shows whether that one asked for a
            // place.
            script.Asked.clear();
            // 否 closes without saving.
            script.CloseAnswer = TSaveAnswer::No;
            form.close();
            QVERIFY(!form.isVisible());
            QVERIFY(script.Asked.isEmpty());
        }
    }

    void toolbarFontSize_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("height");
        // The height is the size in pixels at 96 dpi with a minus sign, as in a Windows LOGFONT:
        // 12 * 96 / 72 = 16, and 15 points in the next row give 20.
        QTest::newRow("listed size") << "12" << -16;
        QTest::newRow("typed size") << "15" << -20;
        // From here on the texts are not positive whole numbers. They all end at -12, and 10.5 is
        // not cut down to 10, which would give -13.
        QTest::newRow("letters") << "abc" << -12;
        QTest::newRow("zero") << "0" << -12;
        QTest::newRow("negative") << "-5" << -12;
        QTest::newRow("fraction") << "10.5" << -12;
        QTest::newRow("empty") << "" << -12;
    }
    void toolbarFontSize()
    {
        QFETCH(QString, typed);
        QFETCH(int, height);
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        form.NewTableClick();
        TReportCell* cell = form.ReportControl1->Cell(1, 2);
        form.ReportControl1->AddSelectedCell(cell);
        form.ReportControl1->SetLastSelectedCell(cell);
        // Bold is switched on as well, to show that a size that cannot be used does not stop the
        // other settings from reaching the cell.
        form.bold->setChecked(true);
        form.fontsize->setEditText(typed);
        // Changing the tool bar alone does not touch the template; the form is marked as changed
        // once the font is applied.
        QVERIFY(form.Saved);
        form.fontboxChange();
        QCOMPARE(cell->LogFont().Height, height);
        // 700 is the LOGFONT weight for bold.
        QCOMPARE(cell->LogFont().Weight, 700);
        QCOMPARE(cell->LogFont().Face(), form.fontbox->currentText());
        QVERIFY(!form.Saved);
    }

    void tagsGoIntoTheSelectedCells()
    {
        TMessageRecorder messages;
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        // The field without a caption appears in neither list, and the one marked for both appears
        // in both.
        QCOMPARE(form.MasterListBox->count(), 2);
        QCOMPARE(form.DetailListBox->count(), 1);
        QCOMPARE(form.DetailListBox->item(0)->text(), QStringLiteral("档案名称"));
        form.NewTableClick();
        TReportControl* c = form.ReportControl1;
        // No cell: the box; no field chosen: the warning.
        form.SpeedButton18Click();
        TReportCell* a = c->Cell(1, 0);
        TReportCell* b = c->Cell(1, 1);
        c->AddSelectedCell(a);
        c->AddSelectedCell(b);
        c->SetLastSelectedCell(b);
        // Cells are selected now but no field is, so the command gets past the first check and
        // stops at the second.
        form.SpeedButton18Click();
        QCOMPARE(messages.Texts(), (QStringList{QStringLiteral("请先选择单元格!!!"), QStringLiteral("没有选择数据字段")}));
        form.MasterListBox->setCurrentRow(1);
        form.SpeedButton18Click();
        // The tag goes into both selected cells, not just the last one. The braces are the
        // designer's form, which the run time turns into a field tag when it loads the template.
        QCOMPARE(a->CellText(), QStringLiteral("{档案名称}"));
        QCOMPARE(b->CellText(), QStringLiteral("{档案名称}"));
        form.DetailListBox->setCurrentRow(0);
        form.SpeedButton9Click();
        // The same command pattern for the detail list writes square brackets and replaces the
        // former tag instead of adding to it.
        QCOMPARE(b->CellText(), QStringLiteral("[档案名称]"));
        // The handler takes an index, so the entry is looked up by its text and the test does not
        // depend on the order of the list.
        form.LsumChange(form.Lsum->findText(QStringLiteral("PageNum/")));
        QCOMPARE(a->CellText(), QStringLiteral("<PageNum/>"));
        form.CellDispFormtChange(form.CellDispFormt->findText(QStringLiteral("大写金额")));
        QCOMPARE(a->CellDispFormat(), QStringLiteral("大写金额"));
        QCOMPARE(b->CellDispFormat(), QStringLiteral("大写金额"));
        // Typed text is not a chosen entry.
        form.CellDispFormt->lineEdit()->clear();
        QTest::keyClicks(form.CellDispFormt->lineEdit(), QStringLiteral("0.000"));
        QTest::keyClick(form.CellDispFormt->lineEdit(), Qt::Key_Return);
        QCOMPARE(a->CellDispFormat(), QStringLiteral("大写金额"));
        // An editable combo box would by default add the typed text as a new entry on Return. The
        // count shows that it did not, and the cells keep their format.
        QCOMPARE(form.CellDispFormt->count(), 7);
        // A last cell that is no longer selected takes no tag.
        c->ClearSelection();
        // The last cell is set but the selection is empty. This is a check of its own with its own
        // wording, without the exclamation marks of the message for no cell at all.
        c->SetLastSelectedCell(a);
        messages.Clear();
        form.SpeedButton18Click();
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("请先选择单元格")});
    }

    void diagonalSwitchesGiveTheirBits_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("bits");
        // The left lines use the bits 1, 2 and 4; the right ones are the same three moved up by
        // eight places, 256, 512 and 1024. The values are stored with the cell, so they have to
        // stay as they are.
        QTest::newRow("左斜线1") << 0 << 1;
        QTest::newRow("左斜线2") << 1 << 2;
        QTest::newRow("左斜线3") << 2 << 4;
        QTest::newRow("右斜线1") << 3 << 256;
        QTest::newRow("右斜线2") << 4 << 512;
        QTest::newRow("右斜线3") << 5 << 1024;
    }
    void diagonalSwitchesGiveTheirBits()
    {
        QFETCH(int, box);
        QFETCH(int, bits);
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        form.NewTableClick();
        TReportCell* cell = form.ReportControl1->Cell(0, 0);
        form.ReportControl1->AddSelectedCell(cell);
        form.ReportControl1->SetLastSelectedCell(cell);
        // Through the real dialog: all six start off, one is switched on.
        whenShown<TDiagonalForm>([box](TDiagonalForm* d) {
            // In the order of the rows above, so that box picks the switch whose bit is expected.
            const QList<QCheckBox*> all{d->LeftDiagonal1,  d->LeftDiagonal2,  d->LeftDiagonal3,
                                        d->RightDiagonal1, d->RightDiagonal2, d->RightDiagonal3};
            for (QCheckBox* c : all)
                QVERIFY(!c->isChecked());
            all[box]->setChecked(true);
            // Ends the dialog, and with it the wait in CellDiagonalLineClick.
            d->Button_ok->click();
        });
        form.CellDiagonalLineClick();
        QCOMPARE(cell->Diagonal(), bits);
        QVERIFY(!form.Saved);
    }

    // Two wordings are in use, and the rows keep them apart: borders, font and colours say 请选择,
    // the picture commands say 请先选择.
    void cellCommandsNeedACell_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::newRow("边框线") << "borders" << QStringLiteral("请选择单元格!!!");
        QTest::newRow("字体") << "font" << QStringLiteral("请选择单元格!!!");
        QTest::newRow("颜色") << "colours" << QStringLiteral("请选择单元格!!!");
        QTest::newRow("填图片") << "picture" << QStringLiteral("请先选择单元格!!!");
        QTest::newRow("清图片") << "clear picture" << QStringLiteral("请先选择单元格!!!");
    }
    void cellCommandsNeedACell()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        TMessageRecorder messages;
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        form.NewTableClick();
        // Commands by name, as a data row carries a text and not a call. Only the one named by the
        // row is run.
        const QMap<QString, std::function<void()>> run{
            {"borders", [&] { form.CellBorderLineClick(); }},   {"font", [&] { form.CellFontClick(); }},
            {"colours", [&] { form.CellColorClick(); }},        {"picture", [&] { form.SpeedButton10Click(); }},
            {"clear picture", [&] { form.SpeedButton16Click(); }}};
        run[command]();
        QCOMPARE(messages.Texts(), QStringList{text});
        QCOMPARE(messages.Messages.first().caption, QStringLiteral("提示信息"));
        // A command that was refused must not mark the template as changed.
        QVERIFY(form.Saved);
    }

    void cellDialogsApplyToTheSelection()
    {
        TMessageRecorder messages;
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        form.NewTableClick();
        TReportControl* c = form.ReportControl1;
        TReportCell* cell = c->Cell(1, 1);
        // The cell is given borders that differ from a fresh one, so the values shown in the
        // dialog can only have come from the cell.
        cell->SetTopLine(false);
        cell->SetRightLineWidth(2);
        c->AddSelectedCell(cell);
        c->SetLastSelectedCell(cell);
        // Borders start from the cell; a cancelled dialog still counts as a change.
        TBorderChoice shown;
        form.Prompts.AskBorders = [&](TBorderChoice& b) {
            // Keeps what the dialog was offered and then cancels.
            shown = b;
            return false;
        };
        form.CellBorderLineClick();
        QVERIFY(shown.Left && !shown.Top && shown.Right && shown.Bottom);
        QCOMPARE(shown.RightWidth, 2);
        QVERIFY(!form.Saved);
        // Now accepted, with two values changed: the left line goes and the bottom line gets the
        // width 2.
        form.Prompts.AskBorders = [](TBorderChoice& b) {
            b.Left = false;
            b.BottomWidth = 2;
            return true;
        };
        form.CellBorderLineClick();
        QVERIFY(!cell->LeftLine());
        QCOMPARE(cell->BottomLineWidth(), 2);
        whenShown<TColorForm>([](TColorForm* d) {
            // The colour chooser is replaced twice, because one dialog asks for two colours: the
            // first button sets the text colour and the second the background.
            d->ColorDialog1 = [](QColor& color) {
                color = QColor(200, 0, 0);
                return true;
            };
            d->SpeedButton1->click();
            d->ColorDialog1 = [](QColor& color) {
                color = QColor(255, 255, 0);
                return true;
            };
            d->SpeedButton2->click();
            d->Button_ok->click();
        });
        form.CellColorClick();
        QCOMPARE(cell->TextColor(), ColorRefOf(200, 0, 0));
        QCOMPARE(cell->BackColor(), ColorRefOf(255, 255, 0));
        whenShown<TVSplitForm>([](TVSplitForm* d) {
            d->VSplitCount->setValue(3);
            d->Button_ok->click();
        });
        const int before = c->Line(1)->CellCount();
        form.VSplitCellClick();
        // One cell split into three adds two to the line.
        QCOMPARE(c->Line(1)->CellCount(), before + 2);
        // A picture that does not load is ignored without a message; a bitmap loads.
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.bmp"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        const QString good = dir.filePath(QStringLiteral("good.bmp"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(good));
        // Asked for again after the split instead of using the earlier pointer, as the picture
        // commands work on the last selected cell.
        TReportCell* target = c->LastSelectedCell();
        form.Prompts.AskPictureFile = [&] { return bad; };
        form.SpeedButton10Click();
        // The file exists but is no image. The cell stays without a picture, and the check at the
        // end of the test shows that no message was given.
        QVERIFY(!target->HasPicture());
        form.Prompts.AskPictureFile = [&] { return good; };
        form.SpeedButton10Click();
        QVERIFY(target->HasPicture());
        // Clearing works on the same cell that was just filled, so the test ends with the cell as
        // it was.
        form.SpeedButton16Click();
        QVERIFY(!target->HasPicture());
        QVERIFY(messages.IsEmpty());
    }

    void zoomStaysPositiveAndFits_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("fit");
        // At 42 percent the page of 758 by 1037 is about 318 by 436 pixels. The width has plenty
        // of room left in 800, so the height sets the limit.
        QTest::newRow("small window: the height decides") << QSize(800, 600) << 42;
        QTest::newRow("wide and low") << QSize(1600, 400) << 23;
        // The whole page fits at its natural size here, and the zoom stays at 100.
        QTest::newRow("large window: 100") << QSize(1400, 1300) << 100;
    }
    void zoomStaysPositiveAndFits()
    {
        QFETCH(QSize, window);
        QFETCH(int, fit);
        TTabuloForm form(setupFor());
        // Set before the fit, because the zoom is worked out from the page size and the window
        // size together.
        form.ReportControl1->SetPageSize(758, 1037);
        form.resize(window);
        form.FitZoom();
        QCOMPARE(form.ZoomPercent, fit);
        QCOMPARE(form.ReportControl1->Zoom(), fit);
        // One click adds ten points to the fitted zoom, also beyond 100.
        form.SpeedButton12Click();
        QCOMPARE(form.ZoomPercent, fit + 10);
        // Even from 110, twenty steps of ten would end far below zero. The zoom has to stop at
        // MinZoom, since a zero or negative one would leave the page without a width.
        for (int i = 0; i < 20; ++i)
            form.SpeedButton15Click();
        QCOMPARE(form.ZoomPercent, TReportControl::MinZoom);
        QVERIFY(form.ReportControl1->width() > 0);
    }

    // 打开 from the database goes through the catalogue's list window.
    void opensFromTheCatalogueWindow_data() { QxTest::AddBackendRows(); }
    void opensFromTheCatalogueWindow()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed(QStringLiteral("档案目录"), QStringLiteral("BX1"), templateStream(QStringLiteral("库里的"))));
        // Sets the process-wide hooks that let the editor reach the catalogue windows. They are
        // cleared at the end so that later tests start without them.
        InstallTemplateEditor();
        TMessageRecorder messages;
        TTabuloForm form(setupFor());
        // Answers 1 for exactly this wording and 0 for anything else, so a changed question stops
        // the opening and fails the test.
        form.Prompts.ChooseOneOfTwo = [](const QString& first, const QString&, const QString& caption) {
            return first == QStringLiteral("打开保存在数据库里的报表模板") && caption == QStringLiteral("操作选择窗口")
                       ? 1
                       : 0;
        };
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Armed first, as FileOpenClick does not return until the list window is closed. OK is
        // pressed on the entry the window has selected by itself.
        whenShown<TSavePrintTableEditForm>([](TSavePrintTableEditForm* list) { list->button_Ok->click(); });
        form.FileOpenClick();
        QVERIFY2(messages.IsEmpty(), qPrintable(messages.Texts().join('|')));
        QCOMPARE(form.ReportControl1->Cell(0, 0)->CellText(), QStringLiteral("库里的"));
        // Id, title and origin are all taken over from the chosen row, which is what a later save
        // relies on.
        QCOMPARE(form.Setup.PrintID, QStringLiteral("BX1"));
        QCOMPARE(form.TemplateTitle, QStringLiteral("档案目录"));
        QVERIFY(form.FromDatabase);
        QCOMPARE(form.windowTitle(), QStringLiteral("档案目录"));
        // Without a content table nothing opens.
        form.Setup.TemplateTable.clear();
        form.FileOpenClick();
        // The message comes although the scripted choice still asks for the database, so the
        // missing table is noticed before anything is loaded. The table opened before plays no
        // part.
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("没有保存模板的文件或数据表,不能打开报表模板文件")});
        TemplateEditorOpener() = nullptr;
        TabuloCatalogueDialogs() = {};
    }

    // The chooser's 修改报表 opens the stored template, 新增报表 an empty editor whose
    // 另存为 asks the title in the catalogue's window; the chooser then lists it.
    void openedFromTheChooser_data() { QxTest::AddBackendRows(); }
    void openedFromTheChooser()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed(QStringLiteral("档案目录"), QStringLiteral("BX1"), templateStream(QStringLiteral("旧"))));
        InstallTemplateEditor();
        TMessageRecorder messages;
        TSelectPrintTableForm chooser;
        chooser.PrintIndex = QStringLiteral("001");
        chooser.TemplateKind = 1;
        chooser.TemplateTable = Content;
        chooser.EditRight = true;
        // The chooser hands its fields on to the editor; the count of 2 in the first text below
        // shows that they arrived.
        chooser.PrintFieldsM = setupFor().PrintFields;
        chooser.show();
        QTRY_VERIFY(chooser.isVisible());
        chooser.SelectTitle(QStringLiteral("档案目录"));
        // The editor exists only while the button's click is running, so what is to be checked is
        // written down from inside.
        QString seen;
        whenShown<TTabuloForm>([&](TTabuloForm* editor) {
            // Cell text, id, two flags, number of master fields and window title, joined by bars.
            // The "11" in the expected text means that the template is from the database and the
            // window is maximised.
            seen = editor->ReportControl1->Cell(0, 0)->CellText() + QLatin1Char('|') + editor->Setup.PrintID
                   + QLatin1Char('|') + QString::number(editor->FromDatabase)
                   + QString::number(bool(editor->windowState() & Qt::WindowMaximized))
                   + QLatin1Char('|') + QString::number(editor->MasterListBox->count()) + QLatin1Char('|')
                   + editor->windowTitle();
            editor->close();
        });
        // Returns once the editor has been closed by the step above.
        chooser.button_Edit->click();
        QCOMPARE(seen, QStringLiteral("旧|BX1|11|2|档案目录"));

        whenShown<TTabuloForm>([&](TTabuloForm* editor) {
            // An editor for a new report has no lines yet but already knows the kind, hence "0M".
            seen = QString::number(editor->ReportControl1->LineCount()) + editor->Setup.PrintType;
            editor->Prompts.AskNewTable = [](int& columns, int& rows) {
                columns = 2;
                rows = 1;
                return true;
            };
            editor->NewTableClick();
            editor->Prompts.ChooseOneOfTwo = [](const QString&, const QString&, const QString&) { return 1; };
            // A second wait inside the first one: the title window opens on top of the editor
            // during FileSaveClick, so it must be armed before that call.
            whenShown<TSavePrintTableForm>([](TSavePrintTableForm* title) {
                title->QXEdit1->setText(QStringLiteral("新的目录"));
                title->Button_ok->click();
            });
            editor->FileSaveClick();
            editor->close();
        });
        chooser.button_Add->click();
        QCOMPARE(seen, QStringLiteral("0M"));
        QVERIFY2(messages.IsEmpty(), qPrintable(messages.Texts().join('|')));
        // The list is read after the editor has closed, and it must already contain the new title
        // without the chooser being opened again.
        QCOMPARE(chooser.Titles(), (QStringList{QStringLiteral("档案目录"), QStringLiteral("新的目录")}));
        QCOMPARE(catalogue().size(), 2);
        // Both hooks are process-wide and would otherwise stay in force for the following tests.
        TemplateEditorOpener() = nullptr;
        TabuloCatalogueDialogs() = {};
    }

    // The page is painted white inside the dark scroll area.
    void pageIsWhite()
    {
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        form.resize(1100, 850);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.NewTableClick();
        const QImage shot = form.grab().toImage();
        // Pictures are written only when this variable names a folder; the checks do not depend on
        // it.
        const QString shots = qEnvironmentVariable("QX_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            shot.save(shots + QStringLiteral("/R7-editor-page.png"));
        TReportControl* c = form.ReportControl1;
        const QImage page = c->grab().toImage();
        // Inside the page, clear of the margin marks and the table.
        for (const QPoint at : {QPoint(10, 10), QPoint(c->width() - 10, c->height() - 10), QPoint(c->width() / 2, c->height() - 20)})
            QCOMPARE(page.pixelColor(at), QColor(Qt::white));
        // The same point seen through the whole window, which would also show something painted
        // over the page.
        QCOMPARE(shot.pixelColor(c->mapTo(&form, QPoint(10, 10))), QColor(Qt::white));
        // A point in the scroll area beside the page. Without it, a window that is white all over
        // would pass.
        QVERIFY(shot.pixelColor(form.ScrollBox1->mapTo(&form, QPoint(2, 2))) != QColor(Qt::white));
    }

    // The editor's preview and print read the master record the workspace stands on,
    // and leave the workspace there.
    void previewAndPrintReadTheCurrentVolume_data()
    {
        // Declared here by hand because the rows carry a second column; ForEachBackend fills in
        // the first.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("preview");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("preview") << true;
            row("print") << false;
        });
    }
    void previewAndPrintReadTheCurrentVolume()
    {
        QFETCH(bool, preview);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        InstallFontSubstitutions();
        for (int i = 1; i <= 3; ++i)
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                      QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, "
                                                     "ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME) VALUES (?, '001', ?, ?)"),
                                      {QStringLiteral("R%1").arg(i), QStringLiteral("WS-%1").arg(i),
                                       QStringLiteral("第%1卷").arg(i)}));
        QWidget workspace;
        // The two object names make up the path ArchiveForm.Query, by which the setup below refers
        // to this query. The part before the comma, M, is the name the tags use for it.
        workspace.setObjectName(QStringLiteral("ArchiveForm"));
        auto* query = new TQXQuery(&workspace);
        query->setObjectName(QStringLiteral("Query"));
        query->SetDatabaseName(QXDatabaseName);
        query->SetSql(QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"));
        query->OpenQuery();
        // The last of three records, so that a report which went back to the start, or stayed
        // where the query opened, would show a different number.
        query->SetRecNo(3);

        QList<QByteArray> shown;
        // The factory is a process-wide setting and holds a reference to the local list, so it is
        // taken back before the list goes out of scope.
        TReportRunTime::SetDefaultPreview([&](TReportRunTime&) { return std::make_unique<TKeptPreview>(&shown); }, {});
        TTabuloSetup setup = setupFor();
        setup.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
        TTabuloForm form(setup);
        TScript script;
        script.Install(form);
        form.NewTableClick();
        // Written as the designer types them. The run time has to translate the captions and then
        // read the fields from the query.
        form.ReportControl1->Cell(0, 0)->SetCellText(QStringLiteral("{档案编号}"));
        form.ReportControl1->Cell(0, 1)->SetCellText(QStringLiteral("{档案名称}"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("current-%1.pdf").arg(db.IsPostgres())));
        form.RunTime().SetPrinter(&printer);
        TMessageRecorder messages;
        if (preview)
            form.SpeedButton4Click();
        else
            form.SpeedButton11Click();
        TReportRunTime::SetDefaultPreview({}, {});
        QVERIFY2(messages.IsEmpty(), qPrintable(messages.Texts().join('|')));
        // value(0) gives an empty page or text when there is none, so a failure is reported by the
        // check below instead of stopping at a bad index.
        const QString text = preview ? PageTexts(shown.value(0)).value(0).join(QLatin1Char(' '))
                                     : PdfText(printer.outputFileName());
        QVERIFY2(text.contains(QStringLiteral("WS-3")) && text.contains(QStringLiteral("第3卷")), qPrintable(text));
        // The first volume must be absent: a detail run over the whole query would contain WS-3
        // too.
        QVERIFY2(!text.contains(QStringLiteral("WS-1")), qPrintable(text));
        // The report reads through the workspace's own query, so its position has to be the same
        // afterwards.
        QCOMPARE(query->RecNo(), 3);
    }

    // Without a printer the editor's preview and print say so and print nothing; the
    // same printer prints once it has a file.
    void withoutAPrinterNothingIsPrinted_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("preview") << true;
        QTest::newRow("print") << false;
    }
    void withoutAPrinterNothingIsPrinted()
    {
        QFETCH(bool, preview);
        QList<QByteArray> shown;
        // A preview that opened would leave its pages in the list; the check for an empty list
        // depends on this.
        TReportRunTime::SetDefaultPreview([&](TReportRunTime&) { return std::make_unique<TKeptPreview>(&shown); }, {});
        TTabuloForm form(setupFor());
        TScript script;
        script.Install(form);
        form.NewTableClick();
        form.ReportControl1->Cell(0, 0)->SetCellText(QStringLiteral("内容"));
        QPrinter printer(QPrinter::HighResolution); // as Qt makes it where no printer is installed
        printer.setOutputFormat(QPrinter::PdfFormat);
        // A PDF printer without a file name has nowhere to print to, and this is what the run time
        // takes for a missing printer.
        printer.setOutputFileName(QString());
        form.RunTime().SetPrinter(&printer);
        TMessageRecorder messages;
        if (preview)
            form.SpeedButton4Click();
        else
            form.SpeedButton11Click();
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("未安装打印机")});
        QCOMPARE(messages.Messages.value(0).caption, QStringLiteral("提示信息"));
        QVERIFY(shown.isEmpty());
        messages.Clear();
        const QString pdf = m_dir.filePath(QStringLiteral("editor-after-%1.pdf").arg(preview));
        // The printer object stays the same and just gets a file. The run time must look at it
        // again for every command and not remember the refusal.
        printer.setOutputFileName(pdf);
        form.SpeedButton4Click();
        // One page in the preview. Printing comes after it and must work on the same form without
        // a new setup.
        QCOMPARE(shown.size(), 1);
        form.SpeedButton11Click();
        TReportRunTime::SetDefaultPreview({}, {});
        QVERIFY2(messages.IsEmpty(), qPrintable(messages.Texts().join('|')));
        QVERIFY(PdfText(pdf).contains(QStringLiteral("内容")));
    }

    // The run time's own editor call opens the editor on its template file, or empty.
    void theRunTimeOpensTheEditor()
    {
        InstallTemplateEditor();
        const QString file = m_dir.filePath(QStringLiteral("运行.Rep"));
        {
            // In a block of its own, so the control that wrote the file is gone before the editor
            // reads it.
            TReportControl control;
            control.NewTable(2, 2);
            control.Cell(0, 0)->SetCellText(QStringLiteral("旧"));
            control.SaveToFile(file);
        }
        TMessageRecorder messages;
        QString seen;
        TReportRunTime rt;
        whenShown<TTabuloForm>([&](TTabuloForm* editor) {
            seen = QString::number(editor->ReportControl1->LineCount());
            editor->close();
        });
        // No report file is set yet, so the editor opens without lines. The call returns when the
        // step above has closed it.
        rt.EditReport();
        QCOMPARE(seen, QStringLiteral("0"));
        // With a file set, the same call opens the editor on that file, under its full path.
        rt.SetReportFile(file);
        whenShown<TTabuloForm>([&](TTabuloForm* editor) {
            seen = editor->FileName + QLatin1Char('|') + editor->ReportControl1->Cell(0, 0)->CellText();
            editor->close();
        });
        rt.EditReport();
        QCOMPARE(seen, file + QStringLiteral("|旧"));
        QVERIFY2(messages.IsEmpty(), qPrintable(messages.Texts().join('|')));
        TemplateEditorOpener() = nullptr;
        TabuloCatalogueDialogs() = {};
        // InstallTemplateEditor also gives the run time its default editor, so this is taken back
        // along with the two hooks.
        TReportRunTime::SetDefaultEditor({});
    }

    // Designed in the window with its own dialogs, saved, opened again in a new
    // editor and printed to PDF: the same texts come out.
    void designSaveReopenPrint()
    {
        InstallFontSubstitutions();
        TMessageRecorder messages;
        const QString file = m_dir.filePath(QStringLiteral("设计.Rep"));
        {
            TTabuloForm form(setupFor());
            // Only the file path and the choice of place are scripted. The size dialog is the real
            // one.
            form.Prompts.AskSaveFile = [&](const QString&) { return file; };
            form.Prompts.ChooseOneOfTwo = [](const QString&, const QString&, const QString&) { return 2; };
            form.resize(1100, 850);
            form.show();
            // Key shortcuts reach the active window only, so being shown is not enough here.
            QVERIFY(QTest::qWaitForWindowActive(&form));
            whenShown<TfrmNewTable>([](TfrmNewTable* d) {
                // The first box is the number of lines and the second the number of cells in a
                // line, as the two checks after the key press show.
                d->Edit1->setText(QStringLiteral("3"));
                d->Edit2->setText(QStringLiteral("4"));
                d->Button_ok->click();
            });
            QTest::keyClick(&form, Qt::Key_N, Qt::ControlModifier);
            TReportControl* c = form.ReportControl1;
            QCOMPARE(c->LineCount(), 3);
            QCOMPARE(c->Line(0)->CellCount(), 4);
            const QStringList texts{QStringLiteral("卷号"), QStringLiteral("题名"), QStringLiteral("年度"),
                                    QStringLiteral("页数")};
            for (int i = 0; i < texts.size(); ++i) {
                // Opening the next cell also has to finish the one before; the texts are checked
                // at the end, in the PDF.
                QTest::mouseDClick(c, Qt::LeftButton, {}, c->ToWidget(c->Cell(0, i)->CellRect()).center());
                QVERIFY(c->Editor());
                QInputMethodEvent typed;
                typed.setCommitString(texts[i]);
                QApplication::sendEvent(c->Editor(), &typed);
            }
            // A single click on another cell closes the open cell editor.
            QTest::mouseClick(c, Qt::LeftButton, {}, c->ToWidget(c->Cell(2, 0)->CellRect()).center());
            QVERIFY(!c->Editor());
            QVERIFY(!form.Saved);
            form.Lsum->setCurrentIndex(form.Lsum->findText(QStringLiteral("单位名称")));
            // Selected by calls and not by the click, so that the tag lands in this cell whatever
            // the click has left selected.
            c->AddSelectedCell(c->Cell(2, 0));
            c->SetLastSelectedCell(c->Cell(2, 0));
            form.LsumChange(form.Lsum->currentIndex());
            // The window is active again once the size dialog has gone.
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            // F2 saves. As the template has no place yet, the choice and the path set at the top
            // are used.
            QTest::keyClick(&form, Qt::Key_F2);
            QVERIFY(form.Saved);
            QCOMPARE(form.FileName, file);
            const QString shots = qEnvironmentVariable("QX_SCREENSHOT_DIR");
            if (!shots.isEmpty())
                form.grab().save(shots + QStringLiteral("/R5-editor.png"));
            // Saved just before, so the window closes without a question. The close prompt is not
            // scripted here, and the real one would wait for an answer.
            form.close();
            QVERIFY(!form.isVisible());
        }
        // A new editor knows nothing of the first one, so what it shows can only come from the
        // file.
        TTabuloForm again(setupFor());
        TScript script;
        script.Install(again);
        script.Choices = {2};
        script.Files = {file};
        again.FileOpenClick();
        // The title is the file's name without folder and ending.
        QCOMPARE(again.TemplateTitle, QStringLiteral("设计"));
        QCOMPARE(again.ReportControl1->LineCount(), 3);
        QCOMPARE(again.ReportControl1->Cell(0, 1)->CellText(), QStringLiteral("题名"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("design.pdf")));
        again.RunTime().SetPrinter(&printer);
        again.SpeedButton11Click();
        QVERIFY2(messages.IsEmpty(), qPrintable(messages.Texts().join('|')));
        const QString text = PdfText(printer.outputFileName());
        const QString shots = qEnvironmentVariable("QX_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            // QFile::copy does not overwrite an existing file, so the one from an earlier run is
            // removed first.
            QFile::remove(shots + QStringLiteral("/R5-design.pdf"));
            QFile::copy(printer.outputFileName(), shots + QStringLiteral("/R5-design.pdf"));
        }
        // The first four texts were typed. 档案馆 was not: it is the company name from setupFor,
        // which the 单位名称 tag in the last line must have been replaced with at print time.
        for (const QString& t : {QStringLiteral("卷号"), QStringLiteral("题名"), QStringLiteral("年度"),
                                 QStringLiteral("页数"), QStringLiteral("档案馆")})
            QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" missing in: ") + text));
    }
};

QX_TEST_MAIN(TestTabulo)
#include "test_tabulo.moc"
