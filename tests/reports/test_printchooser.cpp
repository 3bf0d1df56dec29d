// The template chooser and the two catalogue windows over a real database: the
// refusals of each button, loading a template, printing a seeded template to PDF
// over a workspace's record set or a query window's default record set without
// moving the user's row, delete of both rows or neither, who may change templates
// and the full-page switch.
#include "DefaultTemplatesUnit.h"
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "PdfReadBack.h"
#include "PrintCatalogueUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "ReportPrintUnit.h"
#include "ReportStreamUnit.h"
#include "ReportTableUnit.h"
#include "ReportTextUnit.h"
#include "SavePrintTableEditFormUnit.h"
#include "SavePrintTableFormUnit.h"
#include "SelectPrintTableFormUnit.h"
#include "SqlHelpers.h"
#include "SysRoutinesUnit.h"
#include "XlsxReadBack.h"
#include "TestDatabase.h"
#include "QXEditUnit.h"
#include <QBuffer>
#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The content table of most tests here. TChooser sets it as the template table, and the tests that
// print another caller's list replace it before showing the form.
const QString Master = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");
// Default for both seed and TChooser, so a template seeded without naming an index is one the
// chooser finds.
const QString Index = QStringLiteral("001");

using QxTest::Count;
using QxTest::Exec;
using QxTest::PdfPageCount;
using QxTest::PdfText;

// Adds the catalogue row and, unless the stream is null, a content row in Master with the same id.
// Passing QByteArray() therefore makes a template that is listed but has nothing to load. The
// index can be overridden to place a template outside the chooser's list.
bool seed(const QString& name, const QString& type, const QString& id, const QByteArray& stream,
          const QString& index = Index)
{
    return Exec(QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_ID) VALUES "
                               "(?, ?, ?, ?)"),
                {index, name, type, id})
           && (stream.isNull()
               || Exec(QStringLiteral("INSERT INTO ") + Master + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (?, ?)"),
                       {id, stream}));
}

// The workspace's default list with room for twenty rows a page.
QByteArray twentyRowsAPage()
{
    // Builds the default list in memory, changes only its bottom margin and writes it back as a
    // stream. With twenty rows a page the row counts of the tests are easy to follow: 45 rows give
    // 20 + 20 + 5, three pages.
    TReportTable table;
    BuildDefaultTemplate(QStringLiteral("200700000007"), table);
    table.Page().PageBottomMargin = 478;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteTableStream(buffer, 0, table);
    return buffer.data();
}

// Declared ahead because seedVolumes uses it before its definition, which stands with the other
// number makers.
QString archiveNumber(int i);

// Volumes R001.. numbered A001.. (or at the full width of archive numbers).
bool seedVolumes(int n, bool fullWidth = false)
{
    // The numbers are padded to three digits so that sorting them as text keeps their order: A002
    // comes before A010. Since TListWindow sorts by ARCHIVE_ID, row 17 of its record set is volume
    // A017.
    for (int i = 1; i <= n; ++i) {
        if (!Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                                 "ARCHIVE_NAME, CREATE_NAME, CREATE_DATE) VALUES (?, '001', ?, ?, '张三', ?)"),
                  {QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')),
                   fullWidth ? archiveNumber(i) : QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')),
                   QStringLiteral("案卷%1").arg(i), QDate(2026, 12, 1)}))
            return false;
    }
    return true;
}

// Numbers as the program makes them: archive and document numbers at their full 30
// characters, loan numbers of the year and an eight-digit counter.
QString archiveNumber(int i) { return QStringLiteral("2026-WS-%1").arg(i, 22, 10, QLatin1Char('0')); }
// "WJ-2026-" has 8 characters and the counter is padded to 22, which gives 30; the archive number
// adds up in the same way.
QString documentNumber(int i) { return QStringLiteral("WJ-2026-%1").arg(i, 22, 10, QLatin1Char('0')); }
// The year and eight digits give twelve characters: loanNumber(3) is 202600000003.
QString loanNumber(int i) { return QStringLiteral("2026%1").arg(i, 8, 10, QLatin1Char('0')); }

// The texts of page streams, cell by cell.
QStringList pageCellTexts(const QList<QByteArray>& pages)
{
    // Each page is read into a table of its own. A page that cannot be read replaces the whole
    // result with one marker text, so a later search for a value fails and prints the reason
    // instead of passing over the page.
    QStringList out;
    for (const QByteArray& page : pages) {
        TReportTable table;
        TReportStreamReader reader(page);
        if (!reader.Read(table).Ok())
            return {QStringLiteral("unreadable page")};
        for (int li = 0; li < table.LineCount(); ++li)
            for (int ci = 0; ci < table.Line(li)->CellCount(); ++ci)
                out << table.Line(li)->Cell(ci)->CellText();
    }
    return out;
}

// A top-level window of the given name holding a record set "Query", as the
// workspace and the query windows are found by the run time.
struct TListWindow {
    // Opens the record set at once, so the table must be seeded before a TListWindow is made. Rows
    // inserted afterwards would not be in it.
    explicit TListWindow(const QString& name, const QString& columns)
    {
        // The object name of the window and "Query" for its record set are the two parts of a
        // specification such as "ArchiveForm.Query", so both names must match it exactly.
        window.setObjectName(name);
        query = new TQXQuery(&window);
        query->setObjectName(QStringLiteral("Query"));
        query->SetDatabaseName(QXDatabaseName);
        query->SetSql(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM QX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"));
        query->OpenQuery();
        // Fetches all rows now, so that RecordCount() gives the full number and SetRecNo can go to
        // a row such as 17.
        query->FetchAll();
    }
    QWidget window;
    // Owned by the window as its QObject child, so it needs no delete of its own.
    TQXQuery* query;
};

// Takes the place of the template editor while it lives: each call is recorded first and then
// passed to OnOpen if one is set. The registered function keeps a pointer to this object, which is
// why the destructor unregisters it. The chooser enables new and change only with an editor
// registered, so tests that click those buttons need one of these.
struct TEditorCalls {
    TEditorCalls() { TemplateEditorOpener() = [this](const TTemplateEditorCall& c, QWidget*) { Calls << c; if (OnOpen) OnOpen(c); }; }
    ~TEditorCalls() { TemplateEditorOpener() = nullptr; }
    QList<TTemplateEditorCall> Calls;
    // Optional; lets a test act as the editor would, for example by storing a template before the
    // call returns to the chooser.
    std::function<void(const TTemplateEditorCall&)> OnOpen;
};

// A preview without a window. It notes the number of pages in *shown and, if asked, keeps their
// streams. Both pointers belong to the caller and must outlive the run time that owns the preview.
class TShownPreview : public TReportPreview {
public:
    explicit TShownPreview(int* shown, QList<QByteArray>* kept = nullptr) : m_shown(shown), m_kept(kept) {}
    void ShowPages(const QList<QByteArray>& pages) override
    {
        *m_shown = int(pages.size());
        if (m_kept)
            *m_kept = pages;
    }
    // The remaining overrides do nothing, because the tests judge a preview only by what ShowPages
    // received.
    void SetPages(const QList<QByteArray>&) override {}
    void ShowCurrentPage() override {}
    void SetEditable(bool) override {}
    void ShowEditButton(bool) override {}
    void SetPrintLook(bool) override {}
    void SetTag(int) override {}

private:
    int* m_shown;
    QList<QByteArray>* m_kept;
};

// Gives the run times made while it lives a preview that only counts the pages shown.
struct TPreviewHook {
    // Must be made before the chooser, whose run time would otherwise have no preview and leave
    // the preview button off. The order also helps at the end: locals are destroyed in reverse, so
    // the chooser goes before the Shown and Pages that its preview writes to.
    TPreviewHook()
    {
        TReportRunTime::SetDefaultPreview(
            [this](TReportRunTime&) { return std::make_unique<TShownPreview>(&Shown, &Pages); }, {});
    }
    // The factory holds a pointer to this object, so it is taken out before the object is gone.
    ~TPreviewHook() { TReportRunTime::SetDefaultPreview({}, {}); }
    // Stays -1 until a preview is shown, which tells "nothing was shown" from a preview of zero
    // pages.
    int Shown = -1;
    QList<QByteArray> Pages; // the pages shown last
};

// A chooser over the index, shown (which reads the catalogue), printing to a PDF file.
struct TChooser {
    // Sets the fields a caller fills in before the form is shown. Tests change them between
    // construction and show(), because showing is what reads the catalogue and sets the buttons.
    explicit TChooser(const QString& pdf, const QString& index = Index)
    {
        form.PrintIndex = index;
        // Kind 1 makes a new template of type "M"; a test that sets kind 2 gets "MD".
        form.TemplateKind = 1;
        form.TemplateTable = Master;
        form.EditRight = true;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // With this printer the run time writes a PDF file that can be counted and read back, and
        // no real device is needed.
        form.ReportRunTime1->SetPrinter(&printer);
    }
    void show()
    {
        form.show();
        QTRY_VERIFY(form.isVisible());
    }
    // Declared before the form so that it is destroyed after it: the form's run time holds a
    // pointer to this printer.
    QPrinter printer{QPrinter::HighResolution};
    TSelectPrintTableForm form;
};

} // namespace

// The tests drive the real forms by clicking buttons and compare the recorded messages, the rows
// in the database and the PDF files. The temporary folder is shared by all of them, so tests that
// run several times and count pages put the data row into the file name.
class TestPrintChooser : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Qt Test calls this before each data row as well, so a test may change the globals, such as
    // making the user an administrator, without affecting the next one.
    void init()
    {
        IsSystemAdmin = false;
        CurrentUserName = QStringLiteral("张三");
        CurrentCompanyName = QStringLiteral("某市档案馆");
        ServerDateText = QStringLiteral("2026-12-26");
    }

    // An index without templates: print, preview, change and delete each refuse with their own text.
    void emptyIndexRefusesEachButton_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        // The first text of each pair serves both as the row's name and as the choice of the
        // button in the test.
        const QList<QPair<QString, QString>> cases{{"print", "没有报表模版记录,不能打印报表"},
                                                   {"preview", "没有报表模版记录,不能预览报表"},
                                                   {"edit", "没有报表模版记录,不能修改报表模版"},
                                                   {"delete", "没有报表模版记录,不能删除报表模版"}};
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const auto& c : cases)
                row(c.first) << c.first << c.second;
        });
    }
    void emptyIndexRefusesEachButton()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // This template belongs to index 002. It must neither be listed nor prevent the refusals,
        // and the count at the end shows that it was left alone.
        QVERIFY(seed(QStringLiteral("别的"), "M", "BX1", QByteArray("x"), QStringLiteral("002")));
        TEditorCalls editor;
        TPreviewHook preview;
        TMessageRecorder rec;
        TChooser c(m_dir.filePath(QStringLiteral("empty.pdf")));
        c.show();
        QVERIFY(c.form.Titles().isEmpty());
        // Showing an empty chooser is not an error in itself; the message comes only when a button
        // needs a template.
        QVERIFY(rec.IsEmpty());
        QPushButton* b = button == "print" ? c.form.Button_Print
                         : button == "preview" ? c.form.Button_Pre
                         : button == "edit"    ? c.form.button_Edit
                                               : c.form.Button_Delete;
        // click() does nothing on a disabled button, so the refusal can be seen only while the
        // button is enabled.
        QVERIFY(b->isEnabled());
        b->click();
        QCOMPARE(rec.Texts(), QStringList{text});
        QVERIFY(editor.Calls.isEmpty());
        // Neither a preview nor a file may come from a refused click, whichever button it was.
        QCOMPARE(preview.Shown, -1);
        QVERIFY(!QFile::exists(c.printer.outputFileName()));
        // Adding still opens the editor, with a kind-1 call.
        c.form.button_Add->click();
        QCOMPARE(editor.Calls.size(), 1);
        QCOMPARE(editor.Calls[0].PrintType, QStringLiteral("M"));
        QCOMPARE(editor.Calls[0].PrintIndex, Index);
        // An empty id marks a new template; changing a stored one passes its id, as
        // whoMayChangeTemplates checks with BX1.
        QVERIFY(editor.Calls[0].PrintID.isEmpty());
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE"), 1);
    }

    void noIndexListsNothing_data() { QxTest::AddBackendRows(); }
    void noIndexListsNothing()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // A template does exist under 001, so the empty list below comes from the missing index
        // and not from an empty table.
        QVERIFY(seed(QStringLiteral("目录"), "M", "BX1", QByteArray("x")));
        TMessageRecorder rec;
        // The empty QString replaces the default index of TChooser.
        TChooser c(m_dir.filePath(QStringLiteral("none.pdf")), QString());
        c.show();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("没有GPRINT_INDEX")});
        QVERIFY(c.form.Titles().isEmpty());
    }

    // A template that cannot be loaded refuses print and preview with its reason; nothing is printed.
    void unloadableTemplateRefuses_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("content");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("text");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Two reasons to refuse and two buttons give four rows for each backend.
            for (bool preview : {false, true}) {
                const QString how = preview ? " preview" : " print";
                row(QStringLiteral("type X") + how) << "X" << true << preview
                                                                     << "没有打印字段列表";
                row(QStringLiteral("no content") + how) << "M" << false << preview << "数据库里没有找到报表模版文件";
            }
        });
    }
    void unloadableTemplateRefuses()
    {
        QFETCH(QString, type);
        QFETCH(bool, content);
        QFETCH(bool, preview);
        QFETCH(QString, text);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // There are volumes to print, so the refusal cannot be put down to an empty record set.
        QVERIFY(seedVolumes(3));
        // Without content the null stream leaves only the catalogue row. With type X the stream is
        // complete, so only the type is wrong.
        QVERIFY(seed(QStringLiteral("目录"), type, "BX1", content ? twentyRowsAPage() : QByteArray()));
        TListWindow workspace(QStringLiteral("ArchiveForm"), QStringLiteral("*"));
        TPreviewHook hook;
        TMessageRecorder rec;
        TChooser c(m_dir.filePath(QStringLiteral("unloadable.pdf")));
        c.form.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
        c.show();
        // The entry is listed although it cannot be loaded: the problem comes up only when a
        // button needs the stream.
        QCOMPARE(c.form.Titles(), QStringList{QStringLiteral("目录")});
        (preview ? c.form.Button_Pre : c.form.Button_Print)->click();
        QCOMPARE(rec.Texts(), QStringList{text});
        QCOMPARE(hook.Shown, -1);
        QVERIFY(!QFile::exists(c.printer.outputFileName()));
        // Changing a template of an unknown kind opens nothing.
        TEditorCalls editor;
        // The editor was registered after the chooser was shown, and without one the change button
        // is off. The list is filled again so that the button can follow before it is clicked.
        c.form.FillTemplateList();
        c.form.button_Edit->click();
        // A template of type M without content still opens the editor; only the unknown type stops
        // the change.
        QCOMPARE(editor.Calls.size(), type == "X" ? 0 : 1);
    }

    // 45 rows of a seeded template give three PDF pages; the list's current row stays
    // where the user left it, also when printing fails.
    void printsToPdfWithoutMovingTheRow_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("viaSpec");
        QTest::addColumn<bool>("fails");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The chooser gets its rows either from a specification that names a window or from a
            // record set handed over as the default. Each way is tried with a print that works and
            // one that fails.
            row("workspace") << true << false;
            row("workspace fails") << true << true;
            row("query window") << false << false;
            row("query window fails") << false << true;
        });
    }
    void printsToPdfWithoutMovingTheRow()
    {
        QFETCH(bool, viaSpec);
        QFETCH(bool, fails);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seedVolumes(45));
        QVERIFY(seed(QStringLiteral("档案目录"), "M", "BX1", twentyRowsAPage()));
        // Fixed character sizes take the place of font measurements, so line breaks and page
        // counts do not depend on the fonts installed on the machine.
        const TFixedTextEngine metrics(7, 16); // half-width characters as in the 14 px list font
        const TReportTextEngine* previous = SetReportTextEngine(&metrics);
        // Puts the previous engine back on every way out, since a failed QCOMPARE returns from the
        // middle of the test. It is declared after metrics and so runs before metrics is
        // destroyed, which keeps the global pointer valid.
        struct TBack {
            const TReportTextEngine* p;
            ~TBack() { SetReportTextEngine(p); }
        } back{previous};
        // Without CREATE_NAME the template names a field the record set lacks.
        TListWindow list(viaSpec ? QStringLiteral("ArchiveForm") : QStringLiteral("QueryArchiveDetailForm"),
                         fails ? QStringLiteral("ARCHIVE_ID, ARCHIVE_NAME, CREATE_DATE") : QStringLiteral("*"));
        // Confirms that all rows are loaded; with fewer, three pages could not be expected below.
        QCOMPARE(list.query->RecordCount(), 45);
        // A row in the middle: a print that ended on the first or the last row, as one that runs
        // through the list might, would be noticed.
        list.query->SetRecNo(17);
        TMessageRecorder rec;
        // The backend and both flags are in the name, so a file left by an earlier data row cannot
        // be counted as this one's.
        const QString pdf = m_dir.filePath(QStringLiteral("list-%1-%2-%3.pdf").arg(db.IsPostgres()).arg(viaSpec).arg(fails));
        TChooser c(pdf);
        if (viaSpec)
            c.form.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
        else
            c.form.DefaultDataSet = list.query;
        c.show();
        c.form.Button_Print->click();
        QCOMPARE(list.query->RecNo(), 17);
        // The row number alone could be right over a different record, so the value in the row is
        // compared too: row 17 must still be A017.
        QCOMPARE(list.query->Text(QStringLiteral("ARCHIVE_ID")), QStringLiteral("A017"));
        if (fails) {
            QCOMPARE(rec.Texts(), QStringList{ReportErrorText});
            // Zero or less means that no page can be counted, whether the file is missing or has
            // nothing readable in it.
            QVERIFY(PdfPageCount(pdf) <= 0);
        } else {
            QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
            // 45 rows at twenty a page: 20 + 20 + 5.
            QCOMPARE(PdfPageCount(pdf), 3);
        }
        QVERIFY(c.form.isVisible());
        // The run time must let go of the record sets after each print, failed ones included, so
        // that the next print starts with its own.
        QVERIFY(c.form.ReportRunTime1->DataSets().isEmpty());
        // F11 prints again, to the same pages.
        rec.Clear();
        // With the first file removed, a page count of three can come only from the second print.
        QFile::remove(pdf);
        QTest::keyClick(&c.form, Qt::Key_F11);
        QCOMPARE(list.query->RecNo(), 17);
        // After a failed second print there is no file at all, for which the count is -1.
        QCOMPARE(PdfPageCount(pdf), fails ? -1 : 3);
    }

    void previewShowsThePages_data() { QxTest::AddBackendRows(); }
    void previewShowsThePages()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seedVolumes(45));
        QVERIFY(seed(QStringLiteral("档案目录"), "M", "BX1", twentyRowsAPage()));
        const TFixedTextEngine metrics(7, 16); // half-width characters as in the 14 px list font
        const TReportTextEngine* previous = SetReportTextEngine(&metrics);
        TListWindow workspace(QStringLiteral("ArchiveForm"), QStringLiteral("*"));
        // Row 5 is set before either chooser exists and is compared only at the end, after the
        // preview has gone through all 45 rows.
        workspace.query->SetRecNo(5);
        TMessageRecorder rec;
        TChooser c(m_dir.filePath(QStringLiteral("preview.pdf")));
        c.form.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
        {
            // Without a preview window the button stays off and a click is refused.
            c.show();
            QVERIFY(!c.form.Button_Pre->isEnabled());
            // The handler is called directly because click() on a disabled button would not reach
            // it.
            c.form.Button_PreClick();
            QCOMPARE(rec.Texts(), QStringList{QStringLiteral("报表预览窗口还不能使用")});
        }
        rec.Clear();
        TPreviewHook hook;
        // The preview is given to run times as they are made, so the first chooser does not gain
        // one from the hook and a second chooser is needed.
        TChooser again(m_dir.filePath(QStringLiteral("preview2.pdf")));
        again.form.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
        again.show();
        QVERIFY(again.form.Button_Pre->isEnabled());
        again.form.Button_Pre->click();
        // metrics is a local object, so the previous engine has to be back in place before the
        // test ends.
        SetReportTextEngine(previous);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
        // The preview lays the rows out as the print does: 45 rows at twenty a page make three
        // pages.
        QCOMPARE(hook.Shown, 3);
        QCOMPARE(workspace.query->RecNo(), 5);
    }

    // Deleting in the chooser removes the catalogue and content rows together; a failure
    // between them keeps both.
    void deleteRemovesBothRowsOrNeither_data() { QxTest::AddBackendRows(); }
    void deleteRemovesBothRowsOrNeither()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed(QStringLiteral("甲"), "M", "BX1", QByteArray("a")));
        QVERIFY(seed(QStringLiteral("乙"), "M", "BX2", QByteArray("b")));
        TMessageRecorder rec;
        TChooser c(m_dir.filePath(QStringLiteral("delete.pdf")));
        c.show();
        // Pinyin order: 甲 (jia) before 乙 (yi).
        QCOMPARE(c.form.Titles(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
        c.form.SelectTitle(QStringLiteral("甲"));
        // The answer is queued before the click because the question is asked and answered while
        // click() runs.
        rec.Answer(false);
        c.form.Button_Delete->click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("请确认是否删除 ?")});
        // Answering no must leave both catalogue rows in place.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE"), 2);
        rec.Clear();
        rec.Answer(true);
        c.form.Button_Delete->click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("请确认是否删除 ?")});
        // The list is read again after the delete, so the removed title goes without reopening the
        // chooser.
        QCOMPARE(c.form.Titles(), QStringList{QStringLiteral("乙")});
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = 'BX1'"), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_MASTER_TABLE WHERE PRINT_ID = 'BX1'"), 0);

        // From here on the database refuses deletes from the catalogue table only. A content row
        // deleted in the same step must therefore be brought back by a rollback.
        if (db.IsPostgres()) {
            QVERIFY(Exec("CREATE FUNCTION QX_REFUSE() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                         "LANGUAGE plpgsql"));
            QVERIFY(Exec("CREATE TRIGGER QX_REFUSE_DELETE BEFORE DELETE ON SYS_PRINT_NAME_TABLE FOR EACH ROW "
                         "EXECUTE FUNCTION QX_REFUSE()"));
        } else {
            QVERIFY(Exec("CREATE TRIGGER QX_REFUSE_DELETE BEFORE DELETE ON SYS_PRINT_NAME_TABLE BEGIN "
                         "SELECT RAISE(ABORT, 'refused'); END"));
        }
        rec.Clear();
        rec.Answer(true);
        // Only 乙 is left in the list, so the click applies to BX2 without selecting a title again.
        c.form.Button_Delete->click();
        // The user confirms first and is then told of the failure, in that order.
        QCOMPARE(rec.Texts(), (QStringList{QStringLiteral("请确认是否删除 ?"), QStringLiteral("报表模板删除过程发生错误")}));
        QCOMPARE(c.form.Titles(), QStringList{QStringLiteral("乙")});
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = 'BX2'"), 1);
        // This is the row a delete without a common transaction would lose, leaving a title with
        // nothing to load.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_MASTER_TABLE WHERE PRINT_ID = 'BX2'"), 1);
    }

    // New, change and delete need the caller's 编辑 right or an administrator; the
    // full-page switch only an administrator.
    void whoMayChangeTemplates_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("editRight");
        QTest::addColumn<bool>("admin");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("print only") << false << false;
            row("编辑") << true << false;
            row("administrator") << false << true;
        });
    }
    void whoMayChangeTemplates()
    {
        QFETCH(bool, editRight);
        QFETCH(bool, admin);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed(QStringLiteral("甲"), "M", "BX1", QByteArray("a")));
        // Set before the chooser is shown, because the state of the buttons checked below is fixed
        // by then.
        IsSystemAdmin = admin;
        TEditorCalls editor;
        TMessageRecorder rec;
        TChooser c(m_dir.filePath(QStringLiteral("rights.pdf")));
        c.form.EditRight = editRight;
        c.show();
        // Either right is enough: 编辑 without being an administrator, or an administrator whose
        // caller gave no edit right.
        const bool may = editRight || admin;
        QCOMPARE(c.form.button_Add->isEnabled(), may);
        QCOMPARE(c.form.button_Edit->isEnabled(), may);
        QCOMPARE(c.form.Button_Delete->isEnabled(), may);
        // Printing needs no right, so the button is on in all three rows.
        QVERIFY(c.form.Button_Print->isEnabled());
        // Here the edit right does not count: the row with 编辑 alone must find the switch disabled.
        QCOMPARE(c.form.CheckBox1->isEnabled(), admin);
        if (!may) {
            // The handlers refuse too, whatever calls them.
            rec.Answers({true, true});
            c.form.button_AddClick();
            c.form.button_EditClick();
            c.form.Button_DeleteClick();
            // One message for each of the three handlers. The queued answers are yes, so a delete
            // that did get as far as its confirmation would go through and change the counts
            // below.
            QCOMPARE(rec.Texts().size(), 3);
            QVERIFY(editor.Calls.isEmpty());
            QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE"), 1);
            QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_MASTER_TABLE"), 1);
        } else {
            c.form.button_Edit->click();
            QCOMPARE(editor.Calls.size(), 1);
            // A change passes the id of the selected template, and the company name comes from the
            // global set in init().
            QCOMPARE(editor.Calls[0].PrintID, QStringLiteral("BX1"));
            QCOMPARE(editor.Calls[0].PrintType, QStringLiteral("M"));
            QCOMPARE(editor.Calls[0].CompanyName, QStringLiteral("某市档案馆"));
        }
        // Without the editor registered, new and change stay off for everyone.
        TemplateEditorOpener() = nullptr;
        // This chooser has the edit right, so the missing editor is the only thing that can keep
        // its buttons off.
        TChooser plain(m_dir.filePath(QStringLiteral("rights2.pdf")));
        plain.form.EditRight = true;
        plain.show();
        QVERIFY(!plain.form.button_Add->isEnabled());
        QVERIFY(!plain.form.button_Edit->isEnabled());
    }

    // The switch holds for every user: an administrator's click is what the next chooser shows.
    void fullPageSwitchNeedsAnAdministrator_data() { QxTest::AddBackendRows(); }
    void fullPageSwitchNeedsAnAdministrator()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        TMessageRecorder rec;
        // The stored value is read and not assumed, so the test works whichever way the switch
        // stands at the start.
        const bool before = IsAutoNumberOn(QStringLiteral("整页打印"));
        IsSystemAdmin = true;
        {
            TChooser c(m_dir.filePath(QStringLiteral("switch.pdf")));
            c.show();
            QCOMPARE(c.form.CheckBox1->isChecked(), before);
            c.form.CheckBox1->click();
            // The click alone stores the new value; there is no separate save step.
            QCOMPARE(IsAutoNumberOn(QStringLiteral("整页打印")), !before);
        }
        IsSystemAdmin = false;
        TChooser c(m_dir.filePath(QStringLiteral("switch2.pdf")));
        c.show();
        // The first chooser was destroyed at the end of its block, so this one can have the value
        // only from where it was stored.
        QCOMPARE(c.form.CheckBox1->isChecked(), !before);
        QVERIFY(!c.form.CheckBox1->isEnabled());
        // setChecked changes the mark without the clicked signal, which puts the box in the state
        // a click would leave. The handler is then called directly, since the box is disabled.
        c.form.CheckBox1->setChecked(before);
        c.form.CheckBox1Click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("只有系统管理员才能设置")});
        // The handler must put the mark back to the stored value, or the box would show a setting
        // that is not in force.
        QCOMPARE(c.form.CheckBox1->isChecked(), !before);
        QCOMPARE(IsAutoNumberOn(QStringLiteral("整页打印")), !before);
    }

    // The stored switch is what the print uses: with it the last page is filled up with
    // empty rows to a full page.
    void fullPageSwitchFillsTheLastPage_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("on");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("on") << true;
            row("off") << false;
        });
    }
    void fullPageSwitchFillsTheLastPage()
    {
        QFETCH(bool, on);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seedVolumes(45));
        QVERIFY(seed(QStringLiteral("档案目录"), "M", "BX1", twentyRowsAPage()));
        // Stored before the chooser is made, since the test does not touch the check box and the
        // print has to follow the stored value.
        SetAutoNumberSwitch(QStringLiteral("整页打印"), on ? QStringLiteral("是") : QStringLiteral("否"));
        const TFixedTextEngine metrics(7, 16); // half-width characters as in the 14 px list font
        const TReportTextEngine* previous = SetReportTextEngine(&metrics);
        struct TBack {
            const TReportTextEngine* p;
            ~TBack() { SetReportTextEngine(p); }
        } back{previous};
        TListWindow workspace(QStringLiteral("ArchiveForm"), QStringLiteral("*"));
        TMessageRecorder rec;
        TChooser c(m_dir.filePath(QStringLiteral("full-%1-%2.pdf").arg(db.IsPostgres()).arg(on)));
        c.form.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
        c.show();
        QCOMPARE(c.form.CheckBox1->isChecked(), on);
        c.form.Button_Print->click();
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
        TReportRunTime& rt = *c.form.ReportRunTime1;
        // Three pages with the switch on or off: the empty rows fill up the last page and must not
        // start a fourth.
        QCOMPARE(rt.PageCount(), 3);
        // Page 1 holds twenty rows and serves as the measure. Page 3 has the last 5 of the 45, so
        // with the switch on fifteen empty rows are needed to reach the same number of lines.
        QVERIFY(rt.LoadPage(1));
        const int fullPage = rt.PageLines().LineCount();
        QVERIFY(rt.LoadPage(3));
        // PageLines() shows the page loaded last, so the count of page 1 had to be taken before
        // page 3 was loaded.
        const int lastPage = rt.PageLines().LineCount();
        if (on)
            QCOMPARE(lastPage, fullPage);
        else
            QVERIFY2(lastPage < fullPage, qPrintable(QStringLiteral("%1 of %2").arg(lastPage).arg(fullPage)));
    }

    // A full index refuses a new template before the editor opens; a template the
    // editor stores is listed when it closes, every one of the ten.
    void addStopsAtTheLimitAndListsWhatTheEditorStored_data() { QxTest::AddBackendRows(); }
    void addStopsAtTheLimitAndListsWhatTheEditorStored()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        for (int i = 1; i < CatalogueLimit; ++i)
            QVERIFY(seed(QStringLiteral("目录%1").arg(i), "MD", QStringLiteral("BX%1").arg(i), QByteArray("x")));
        TEditorCalls editor;
        // Acts as an editor that stores a template using only what the call carries, so a wrong
        // table, index or type in the call would keep the title out of the chooser's list.
        editor.OnOpen = [](const TTemplateEditorCall& call) {
            StoreNewCatalogueTemplate(QXDatabaseName, call.TemplateTable, call.PrintIndex, call.PrintType,
                                      QStringLiteral("新目录"), QByteArray("n"));
        };
        TMessageRecorder rec;
        TChooser c(m_dir.filePath(QStringLiteral("limit.pdf")));
        // Matches the MD type of the seeded templates, and the editor call below must carry it on.
        c.form.TemplateKind = 2;
        c.show();
        QCOMPARE(c.form.Titles().size(), CatalogueLimit - 1);
        c.form.button_Add->click();
        QCOMPARE(editor.Calls.size(), 1);
        QCOMPARE(editor.Calls[0].PrintType, QStringLiteral("MD"));
        // Nine seeded titles and the one just stored: the list is filled again as soon as the
        // editor returns.
        QCOMPARE(c.form.Titles().size(), CatalogueLimit);
        QVERIFY(c.form.Titles().contains(QStringLiteral("新目录")));
        QVERIFY(rec.IsEmpty());
        c.form.button_Add->click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("不能超过10个报表")});
        // Still the one call from before, so the refusal came before the editor was opened.
        QCOMPARE(editor.Calls.size(), 1);
    }

    // The editor's catalogue list: a title changed and saved, delete of both rows or
    // neither, OK only on a row and only while browsing.
    void catalogueListOfTheEditor_data() { QxTest::AddBackendRows(); }
    void catalogueListOfTheEditor()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed(QStringLiteral("甲"), "M", "BX1", QByteArray("a")));
        QVERIFY(seed(QStringLiteral("乙"), "M", "BX2", QByteArray("b")));
        // Same index but another type, so it must not appear in a list opened for M; this is why
        // two rows are expected below and not three.
        QVERIFY(seed(QStringLiteral("主从"), "MD", "BX3", QByteArray("c")));
        TMessageRecorder rec;
        TSavePrintTableEditForm list;
        // All of these fields are set before show(), because showing the window opens the query
        // that depends on them.
        list.PrintIndex = Index;
        list.PrintType = QStringLiteral("M");
        list.TemplateTable = Master;
        list.DatabaseName = QXDatabaseName;
        list.WorkDate = ServerDateText;
        list.UserName = CurrentUserName;
        list.BrowseColor = DefaultColor();
        list.FocusColor = DefaultColorOnFocus();
        list.EditColor = DefaultEditColor();
        list.show();
        // Waits for the query to open instead of expecting it to be ready the moment show()
        // returns.
        QTRY_VERIFY(list.Query->Active());
        QCOMPARE(list.Query->RecordCount(), 2);
        QVERIFY(list.Query->Locate(QStringLiteral("PRINT_NAME"), {QStringLiteral("甲")}));
        list.button_edit->click();
        // OK is off while a title is being changed, so a title that is not yet saved cannot be
        // chosen.
        QVERIFY(!list.button_Ok->isEnabled());
        list.QXDBEdit1->SetText(QStringLiteral("丙"));
        // Even a cancel is turned down with a change pending: the message comes and the window
        // stays open, so the typed title is not lost unnoticed.
        list.done(TPickDialog::mrCancel);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("必须保存或取消新增、修改的数据")});
        QVERIFY(list.isVisible());
        list.button_save->click();
        QVERIFY(list.button_Ok->isEnabled());
        // Looks in the database itself, since the grid would show the typed title even if it had
        // not been saved. The id must stay BX1.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = 'BX1' AND PRINT_NAME = ?",
                       {QStringLiteral("丙")}),
                 1);

        rec.Clear();
        rec.Answer(true);
        QVERIFY(list.Query->Locate(QStringLiteral("PRINT_NAME"), {QStringLiteral("乙")}));
        list.button_delete->click();
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = 'BX2'"), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_MASTER_TABLE WHERE PRINT_ID = 'BX2'"), 0);
        QCOMPARE(list.Query->RecordCount(), 1);
        // Only the renamed row is left, so it is the current one that OK takes over, with its old
        // id and its new title.
        list.button_Ok->click();
        QCOMPARE(list.result(), int(TPickDialog::mrOk));
        QCOMPARE(list.ChosenPrintId(), QStringLiteral("BX1"));
        QCOMPARE(list.ChosenPrintName(), QStringLiteral("丙"));
    }

    void titleDialogWantsATitle()
    {
        TMessageRecorder rec;
        TSavePrintTableForm dialog;
        dialog.show();
        // Spaces alone count as no title, so the dialog must stay open.
        dialog.QXEdit1->SetText(QStringLiteral("   "));
        dialog.Button_ok->click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("必须输入报表模板标题")});
        QVERIFY(dialog.isVisible());
        dialog.QXEdit1->SetText(QStringLiteral(" 档案目录 "));
        // F3 does the same as the OK button, and the title comes back without the spaces around
        // it.
        QTest::keyClick(&dialog, Qt::Key_F3);
        QCOMPARE(dialog.result(), int(TPickDialog::mrOk));
        QCOMPARE(dialog.Title(), QStringLiteral("档案目录"));
    }

    // Each default template, stored as enrolment stores it, prints its caller's 45 rows
    // from the database onto two A4 pages with the real fonts and no warning, the
    // numbers the program makes (archive and document numbers at their full width,
    // loan numbers) and the dates each on one line
    // (QX_KEEP_DEFAULT_PDFS names a folder that keeps the PDFs to look at).
    void eachDefaultTemplatePrintsItsCallersList_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("ownRows");
        QTest::addColumn<QStringList>("onOneLine");
        // Loans are joined with their volumes because the query's list shows the archive number
        // and name, which the loan table does not hold.
        const QString lendQuery = QStringLiteral(
            "SELECT A.LEND_ID, B.ARCHIVE_ID, B.ARCHIVE_NAME, A.LEND_NAME, A.LEND_DATE, A.RETURN_DATE FROM "
            "QX_ARCHIVE_LEND_TABLE A JOIN QX_ARCHIVE_MASTER_TABLE B ON A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID "
            "ORDER BY A.LEND_ID");
        // Each row names the table and type of a default template and where its list comes from:
        // window specifications for master and detail, or a query of its own that is passed as the
        // default record set. The values looked for include the first and the last number, so a
        // list cut short would be noticed.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("workspace") << "200700000007" << Master << "M" << "M,ArchiveForm.Query" << "" << ""
                << QStringList{archiveNumber(1), archiveNumber(45), QStringLiteral("2026-12-01")};
            // The date belongs to the first document: day 1 + 1 % 28 is 2, so 2026-11-02.
            row("document query") << "200700000008" << "SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE" << "M" << "" << ""
                << "SELECT * FROM QX_ARCHIVE_DETAIL_TABLE ORDER BY DETAIL_ARCHIVE_ID"
                << QStringList{documentNumber(1), documentNumber(45), QStringLiteral("2026-11-02")};
            row("document list") << "200700000009" << "SYS_PRINT_ARCHIVE_DETAIL_TABLE" << "MD" << "M,ArchiveForm.Query"
                << "D,SelectArchivesDetailForm.Query" << ""
                << QStringList{archiveNumber(1), documentNumber(1), documentNumber(45)};
            row("lending list") << "200700000010" << "SYS_PRINT_ARCHIVE_LEND_TABLE" << "MD" << "M,ArchiveForm.Query"
                << "D,SelectArchivesLendForm.Query" << ""
                << QStringList{archiveNumber(1), loanNumber(1), loanNumber(45), QStringLiteral("2026-10-02")};
            row("lending query") << "200700000011" << "SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE" << "M" << "" << ""
                << lendQuery
                << QStringList{loanNumber(1), archiveNumber(1), loanNumber(45), QStringLiteral("2026-10-02")};
        });
    }
    void eachDefaultTemplatePrintsItsCallersList()
    {
        QFETCH(QString, id);
        QFETCH(QString, table);
        QFETCH(QString, type);
        QFETCH(QString, master);
        QFETCH(QString, detail);
        QFETCH(QString, ownRows);
        QFETCH(QStringList, onOneLine);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // No fixed text engine is set here, unlike in the tests that count pages of the twenty-row
        // template: real font widths decide whether a number fits its cell.
        InstallFontSubstitutions();
        QVERIFY(seedVolumes(45, true));
        // All documents and loans belong to R001, the first volume, on which the workspace stands
        // after opening. The days are 1 + i % 28 and so run from 1 to 28, which is valid in each
        // month used.
        for (int i = 1; i <= 45; ++i) {
            QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                                        "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME, CREATE_NAME, CREATE_DATE) VALUES "
                                        "('R001', ?, ?, ?, '李四', ?)"),
                         {QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0')), documentNumber(i),
                          QStringLiteral("关于第%1项工作的报告").arg(i),
                          QDate(2026, 11, 1 + i % 28)}));
            // Each third loan has a null return date, passed as an empty value of type QDate, and
            // each fifth has a note. The print therefore meets empty and filled cells in the same
            // column.
            QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, "
                                        "LEND_DATE, RETURN_LIMIT_DATE, RETURN_DATE, NOTE) VALUES (?, 'R001', ?, ?, ?, ?, ?)"),
                         {loanNumber(i), QStringLiteral("借阅人%1").arg(i),
                          QDate(2026, 10, 1 + i % 28), QDate(2026, 11, 1 + i % 28),
                          i % 3 ? QVariant(QDate(2026, 11, 2 + i % 27)) : QVariant(QMetaType(QMetaType::QDate)),
                          i % 5 ? QString() : QStringLiteral("复印")}));
        }
        // The template id of the data row is also the PRINT_ID, so the catalogue row and the
        // content row below belong together.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_ID) "
                                    "VALUES (?, '默认', ?, ?)"),
                     {Index, type, id}));
        QVERIFY(Exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (?, ?)"),
                     {id, DefaultTemplateStream(id)}));

        TListWindow workspace(QStringLiteral("ArchiveForm"), QStringLiteral("*"));
        QWidget documentsWindow, loansWindow, queryWindow;
        // Makes a window with a "Query" record set from any SQL text, which TListWindow cannot do,
        // as it reads only the volume table. The query is a child of the window, so the returned
        // pointer is valid as long as the window lives.
        const auto listOn = [](QWidget& window, const QString& name, const QString& sql) {
            window.setObjectName(name);
            auto* q = new TQXQuery(&window);
            q->setObjectName(QStringLiteral("Query"));
            q->SetDatabaseName(QXDatabaseName);
            q->SetSql(sql);
            q->OpenQuery();
            return q;
        };
        // The detail windows are open in every data row, whether used or not, so the specification
        // has to find the right one by its name.
        listOn(documentsWindow, QStringLiteral("SelectArchivesDetailForm"),
               QStringLiteral("SELECT * FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'R001' ORDER BY "
                              "DETAIL_ARCHIVE_ID"));
        listOn(loansWindow, QStringLiteral("SelectArchivesLendForm"),
               QStringLiteral("SELECT * FROM QX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'R001' ORDER BY LEND_ID"));
        // Stays null where the rows come from a specification; only the two query templates bring
        // their own record set.
        TQXQuery* own = ownRows.isEmpty() ? nullptr : listOn(queryWindow, QStringLiteral("QueryWindow"), ownRows);

        TMessageRecorder rec;
        const QString pdf = m_dir.filePath(QStringLiteral("default-%1-%2.pdf").arg(id).arg(db.IsPostgres()));
        TChooser c(pdf);
        // Replaces the Master table that TChooser sets by default, because each kind of list keeps
        // its templates in a table of its own.
        c.form.TemplateTable = table;
        c.form.MasterDataSetSpec = master;
        c.form.DetailDataSetSpec = detail;
        c.form.DefaultDataSet = own;
        c.show();
        QCOMPARE(c.form.Titles(), QStringList{QStringLiteral("默认")});
        c.form.Button_Print->click();
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
        // The default templates hold more rows than the shortened test template: 45 fit on two
        // pages here and need three there.
        QCOMPARE(PdfPageCount(pdf), 2);
        // A number that was wrapped in its cell would come back with a line break inside it, so a
        // plain search for the whole value finds the fault.
        const QString text = PdfText(pdf);
        for (const QString& value : onOneLine)
            QVERIFY2(text.contains(value), qPrintable(value + QStringLiteral(" not on one line in: ") + text));
        const QString keep = qEnvironmentVariable("QX_KEEP_DEFAULT_PDFS");
        // Only the SQLite run keeps copies, because the name contains just the template id and a
        // second backend would write to the same file.
        if (!keep.isEmpty() && !db.IsPostgres()) {
            const QString copy = QDir(keep).filePath(QStringLiteral("%1.pdf").arg(id));
            // QFile::copy does not overwrite, so a copy from an earlier run has to go first.
            QFile::remove(copy);
            QVERIFY(QFile::copy(pdf, copy));
        }
    }

    // Without a printer 打印 and 打印预览 say so and print or show nothing; the same
    // printer prints once it has a file (a failed check leaves it usable).
    void withoutAPrinterNothingIsPrinted_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("preview");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("print") << false;
            row("preview") << true;
        });
    }
    void withoutAPrinterNothingIsPrinted()
    {
        QFETCH(bool, preview);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // Five volumes fit on one page, which is the count expected once the printer works.
        QVERIFY(seedVolumes(5));
        QVERIFY(seed(QStringLiteral("档案目录"), "M", "BX1", twentyRowsAPage()));
        TListWindow workspace(QStringLiteral("ArchiveForm"), QStringLiteral("*"));
        TPreviewHook hook;
        TMessageRecorder rec;
        const QString pdf = m_dir.filePath(QStringLiteral("no-printer-%1-%2.pdf").arg(db.IsPostgres()).arg(preview));
        TChooser c(pdf);
        c.form.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
        c.printer.setOutputFileName(QString()); // as Qt makes it where no printer is installed
        c.show();
        QPushButton* button = preview ? c.form.Button_Pre : c.form.Button_Print;
        button->click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("未安装打印机")});
        QCOMPARE(rec.Messages.value(0).caption, QStringLiteral("提示信息"));
        // The preview is refused as well, since laying out the pages needs a printer too.
        QCOMPARE(hook.Shown, -1);
        QVERIFY(!QFile::exists(pdf));
        rec.Clear();
        // Only the file name is put back: the chooser and the printer are the same objects as in
        // the refused attempt.
        c.printer.setOutputFileName(pdf);
        button->click();
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
        if (preview)
            QCOMPARE(hook.Shown, 1);
        else
            QCOMPARE(PdfPageCount(pdf), 1);
    }

    // The document list and the lending voucher are headed with the volume the workspace
    // stands on, not its first one, on paper and in the preview; the workspace stays on
    // it. Their long numbers print on one line each.
    void headedWithTheCurrentVolume_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("detailWindow");
        QTest::addColumn<QString>("detailSql");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<bool>("preview");
        const QString documents = QStringLiteral("SELECT * FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = "
                                                 "'R003' ORDER BY DETAIL_ARCHIVE_ID");
        const QString loans =
            QStringLiteral("SELECT * FROM QX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'R003' ORDER BY LEND_ID");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The two templates are each tried on paper and in the preview, which read the pages
            // back in different ways below.
            for (const bool preview : {false, true}) {
                const QString way = preview ? QStringLiteral(" preview") : QStringLiteral(" print");
                // The listed number is that of the third document or loan, because only volume
                // R003 is selected in the detail query.
                row(QStringLiteral("document list") + way) << "200700000009" << "SYS_PRINT_ARCHIVE_DETAIL_TABLE"
                    << "SelectArchivesDetailForm"
                    << documents << documentNumber(3) << preview;
                row(QStringLiteral("lending voucher") + way) << "200700000010" << "SYS_PRINT_ARCHIVE_LEND_TABLE"
                    << "SelectArchivesLendForm" << loans
                    << loanNumber(3) << preview;
            }
        });
    }
    void headedWithTheCurrentVolume()
    {
        QFETCH(QString, id);
        QFETCH(QString, table);
        QFETCH(QString, detailWindow);
        QFETCH(QString, detailSql);
        QFETCH(QString, listed);
        QFETCH(bool, preview);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        InstallFontSubstitutions();
        // Each of the four volumes gets one document and one loan with its own number, so a text
        // on the page shows which volume it came from.
        for (int i = 1; i <= 4; ++i) {
            const QString volume = QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                        "ARCHIVE_ID, ARCHIVE_NAME) VALUES (?, '001', ?, ?)"),
                         {volume, archiveNumber(i), QStringLiteral("第%1卷题名").arg(i)}));
            QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                                        "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME, CREATE_DATE) VALUES (?, ?, ?, ?, ?)"),
                         {volume, QStringLiteral("D%1").arg(i), documentNumber(i), QStringLiteral("第%1卷的文件").arg(i),
                          QDate(2026, 12, i)}));
            QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, "
                                        "LEND_DATE, RETURN_LIMIT_DATE) VALUES (?, ?, '王五', ?, ?)"),
                         {loanNumber(i), volume, QDate(2026, 11, i), QDate(2026, 12, i)}));
        }
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_ID) "
                                    "VALUES (?, '默认', 'MD', ?)"),
                     {Index, id}));
        QVERIFY(Exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (?, ?)"),
                     {id, DefaultTemplateStream(id)}));

        TListWindow workspace(QStringLiteral("ArchiveForm"), QStringLiteral("*"));
        // Row 3 is neither first nor last. As the volumes are sorted by number it is R003, the one
        // whose documents and loans the detail query lists.
        workspace.query->SetRecNo(3);
        QWidget detail;
        // The name changes with the data row, and the detail specification below is put together
        // from the same text.
        detail.setObjectName(detailWindow);
        auto* rows = new TQXQuery(&detail);
        rows->setObjectName(QStringLiteral("Query"));
        rows->SetDatabaseName(QXDatabaseName);
        rows->SetSql(detailSql);
        rows->OpenQuery();

        TMessageRecorder rec;
        TPreviewHook hook;
        const QString pdf = m_dir.filePath(QStringLiteral("headed-%1-%2-%3.pdf").arg(id).arg(db.IsPostgres()).arg(preview));
        TChooser c(pdf);
        c.form.TemplateTable = table;
        c.form.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
        c.form.DetailDataSetSpec = QStringLiteral("D,") + detailWindow + QStringLiteral(".Query");
        c.show();
        (preview ? c.form.Button_Pre : c.form.Button_Print)->click();
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
        // Going to the heading's volume must not move the workspace, or the user would come back
        // to another row.
        QCOMPARE(workspace.query->RecNo(), 3);
        QStringList texts;
        // A preview writes no file, so its texts are read from the cells of the page streams; a
        // print is read back from the PDF.
        if (preview) {
            texts = pageCellTexts(hook.Pages);
        } else {
            texts = PdfText(pdf).split(QLatin1Char('\n'));
            const QString keep = qEnvironmentVariable("QX_KEEP_DEFAULT_PDFS");
            if (!keep.isEmpty() && !db.IsPostgres()) {
                const QString copy = QDir(keep).filePath(QStringLiteral("headed-%1.pdf").arg(id));
                QFile::remove(copy);
                QVERIFY(QFile::copy(pdf, copy));
            }
        }
        const QString all = texts.join(QLatin1Char('\n'));
        // A number wider than its cell would be broken over two lines of text.
        for (const QString& wanted : {archiveNumber(3), QStringLiteral("第3卷题名"), listed})
            QVERIFY2(all.contains(wanted), qPrintable(wanted + QStringLiteral(" missing in: ") + all));
        // The first volume must not appear anywhere, which would happen if the heading were taken
        // from the start of the record set.
        QVERIFY2(!all.contains(archiveNumber(1)) && !all.contains(QStringLiteral("第1卷题名")), qPrintable(all));
    }

    // "导到Excel" writes the caller's list under its columns and heading lines; without a
    // list to export the button is off.
    void excelExportsTheCallersList_data() { QxTest::AddBackendRows(); }
    void excelExportsTheCallersList()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seedVolumes(3));
        TListWindow list(QStringLiteral("ArchiveForm"), QStringLiteral("*"));
        const QString path = m_dir.filePath(QStringLiteral("list-%1.xlsx").arg(db.IsPostgres()));
        // Answers the question for a file name with a fixed path, so that no dialog opens and
        // stops the test.
        SetExcelSaveChooser([path](QWidget*, const QString&) { return path; });
        SetExcelFileOpener([](const QString&) { return true; });
        // Both functions are set globally, so they are removed again even when a check returns
        // early.
        struct TBack {
            ~TBack()
            {
                SetExcelSaveChooser({});
                SetExcelFileOpener({});
            }
        } back;
        TMessageRecorder rec;
        rec.Answer(false); // do not open the workbook
        {
            // This chooser gets no record set, which is all that keeps its export button off.
            TChooser none(m_dir.filePath(QStringLiteral("x.pdf")));
            none.show();
            QVERIFY(!none.form.Button_Excel->isEnabled());
        }
        TChooser c(m_dir.filePath(QStringLiteral("x2.pdf")));
        c.form.QXExcel->SetDataSet(list.query);
        c.form.QXExcel->ReportName = QStringLiteral("档案资料");
        // Adds the running number column, whose heading 序号 is among the values looked for below.
        c.form.ExcelNumbered = true;
        // The lists must be given their length before an entry can be assigned by index.
        c.form.ExcelFields.SetLength(2);
        c.form.ExcelFields[0] = {QStringLiteral("ARCHIVE_ID"), QString(), QStringLiteral("档案编号")};
        c.form.ExcelFields[1] = {QStringLiteral("ARCHIVE_NAME"), QString(), QStringLiteral("档案名称")};
        c.form.ExcelTitles.SetLength(1);
        c.form.ExcelTitles[0] = {QStringLiteral("某案卷"), QString(), QStringLiteral("档案名称")};
        c.show();
        QVERIFY(c.form.Button_Excel->isEnabled());
        c.form.Button_Excel->click();
        const QxTest::TXlsxSheet sheet = QxTest::ReadXlsx(path);
        QVERIFY2(sheet.Ok, qPrintable(sheet.Error));
        // Only the values are collected and not their cells, so the checks show that the headings
        // and all three volumes were written, but not where.
        QStringList values;
        for (auto it = sheet.Cells.begin(); it != sheet.Cells.end(); ++it)
            values << it.value().Value;
        for (const char* v : {"序号", "档案编号", "档案名称", "A001", "A002", "A003", "案卷1", "案卷2", "案卷3"})
            QVERIFY2(values.contains(QString::fromUtf8(v)), v);
        // Searches inside the cell texts, because the heading line may hold more than the bare
        // title.
        QVERIFY(std::any_of(values.begin(), values.end(), [](const QString& v) { return v.contains(QStringLiteral("某案卷")); }));
    }

    // What a user sees: the chooser over three templates (QX_CHOOSER_PNG keeps a picture).
    void screenshot_data() { QTest::addColumn<QString>("backend"); QTest::newRow("sqlite") << QStringLiteral("sqlite"); }
    // Runs on SQLite alone, since the picture does not depend on which database supplies the
    // titles.
    void screenshot()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(seed(QStringLiteral("档案资料目录"), "M", "BX1", QByteArray("a")));
        QVERIFY(seed(QStringLiteral("档案案卷清单"), "M", "BX2", QByteArray("b")));
        QVERIFY(seed(QStringLiteral("档案移交清册"), "M", "BX3", QByteArray("c")));
        // An administrator and a registered editor together enable the switch and the new and
        // change buttons, so the picture shows the chooser with everything available.
        IsSystemAdmin = true;
        TEditorCalls editor;
        TMessageRecorder rec;
        TChooser c(m_dir.filePath(QStringLiteral("shot.pdf")));
        c.show();
        QCOMPARE(c.form.Titles().size(), 3);
        // The first title is selected on showing, so a user can print without choosing one.
        QCOMPARE(c.form.SelectedTitle(), c.form.Titles().first());
        const QImage shot = c.form.grab().toImage();
        // grab() returns a picture in device pixels, so this size holds for a device pixel ratio
        // of 1.
        QCOMPARE(shot.size(), QSize(393, 270));
        const QString keep = qEnvironmentVariable("QX_CHOOSER_PNG");
        if (!keep.isEmpty())
            QVERIFY(shot.save(keep));
    }
};

// Supplies main() with an application object, which the forms need. The moc include follows
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestPrintChooser)
#include "test_printchooser.moc"
