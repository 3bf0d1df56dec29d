// The Excel import of documents into one volume, through a record set set up
// as the document list sets up its own: the list's insert rules and duplicate
// checks apply to every row, refusals are listed without a box per row, and
// the window runs from the workbook to "资料资料导入完成".
#include "ErrorMsgUnit.h"
#include "ExcelImportOpenersUnit.h"
#include "ImportWorkbookFixture.h"
#include "QXQueryUnit.h"
#include "SelectArchivesDetailExcelFieldFormUnit.h"
#include "SelectArchivesDetailExcelIntoFormUnit.h"
#include "SelectArchivesDetailFormUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include "WorkspaceFixture.h"
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace QxTest;
using ImportWorkbook::TRows;

namespace {

const QString Volume = QStringLiteral("V1");
// Closing text of every refused row in the import's list, after the line that names the document.
const QString Tail = QStringLiteral("该档案明细导入过程发生错误，没能导入到数据库中");
const QString Dashes = QString(50, QLatin1Char('-'));
const QString NumberRepeated = QStringLiteral("文件编号重复");

// Fills the database and the global values the import reads. It must run after the test database
// is open and before a TDocumentList is built, because that constructor reads the user,
// workstation and date. False means a database step failed, and callers stop on it.
bool prepare()
{
    if (!FillArchiveTypeTree() || !AddUserWithRights(QStringLiteral("U01"), true, 6, QStringLiteral("1111111")))
        return false;
    LogOn(QStringLiteral("U01"), true);
    // Becomes the prefix of every new record key; sameSheetTwice checks that the keys start with
    // it.
    WorkstationNumber = QStringLiteral("12");
    DetailRecordWord = QStringLiteral("档案明细资料"); // the word the main window loads
    ServerDateText = QStringLiteral("2026-03-15");
    struct TRow {
        const char* field;
        const char* caption;
        const char* type;
        int order;
    };
    // Two texts, a date and a number, so that the type checks of the import can be reached. The
    // captions are what the mapping window offers, in FIELD_ORDER, and windowImports compares them
    // in that order.
    for (const TRow& r : {TRow{"DETAIL_ARCHIVE_ID", "文件编号", "String", 1}, TRow{"DETAIL_ARCHIVE_NAME", "文件题名", "String", 2},
                          TRow{"DETAIL_DATE_FIELD1", "成文日期", "Date", 5}, TRow{"DETAIL_NUMBER_FIELD1", "页数", "Float", 6}})
        if (!Exec("INSERT INTO SYS_ARCHIVE_DETAIL_FIELD_TABLE (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, "
                  "FIELD_ORDER) VALUES (?, ?, ?, ?, ?)",
                  {"001", r.field, r.caption, r.type, r.order}))
            return false;
    // The second volume is there to show that the import and its number check stay within the
    // first.
    return AddVolume(Volume, "001001", "W-1", "卷") && AddVolume("V2", "001", "W-2", "另一卷");
}

// The document list's record set of the volume: its key, audit rules and its two checks.
struct TDocumentList {
    TQXQuery Query;
    TInsertDataArray Rules;
    TCheckDataArray Checks;

    // Sets up the record set in full before OpenQuery(): table, select, insert rules, then checks.
    // The import works on this object through a pointer, so it must outlive every import call that
    // uses it.
    TDocumentList()
    {
        Query.SetDatabaseName(QXDatabaseName);
        Query.SetTableName(DocumentTable);
        Query.SetSql("SELECT * FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = ? ORDER BY DETAIL_RECORD_ID",
                     {Volume});
        // Adds one insert rule, the value a new record receives for a field. Digits and prefix
        // matter here only for the key; the other rules leave them at 0 and empty.
        auto rule = [this](const QString& field, const QString& kind, const QString& value, int digits = 0,
                           const QString& prefix = {}) {
            TInsertData r;
            r.FieldName = field;
            r.Caption = field;
            r.Kind = kind;
            r.Value = value;
            r.Digits = digits;
            r.Prefix = prefix;
            Rules.Append(r);
        };
        rule("DETAIL_RECORD_ID", "T", {}, 12, WorkstationNumber);
        // The user name is read now, not when a row is filed, so the log-on in prepare() has to
        // come first. The first import checks that each row carries it.
        rule("CREATE_NAME", "A", CurrentUserName);
        rule("CREATE_DATE", "A", ServerDateText);
        auto check = [this](const QString& head, const QString& field, const QString& message) {
            TCheckData c;
            c.SelectHead = head;
            c.Fields[0].FieldName = field;
            c.Fields[0].ColumnName = field;
            c.Fields[0].Kind = "C";
            c.KeyField = field;
            c.Message = message;
            c.IsDuplicateCheck = true;
            return c;
        };
        TCheckData number = check("SELECT DETAIL_ARCHIVE_ID FROM QX_ARCHIVE_DETAIL_TABLE WHERE ", "DETAIL_ARCHIVE_ID",
                                  NumberRepeated);
        // Limits the number check to this volume, with the volume bound as a value. The same
        // document number may therefore exist in another volume, which manyRowsAcrossReopens
        // relies on.
        number.ExtraCondition = " AND ARCHIVE_RECORD_ID = ?";
        number.ExtraValues = {Volume};
        Checks.Append(number);
        // No extra condition here: a record key must be unique across the whole table, not just
        // within the volume.
        Checks.Append(check("SELECT DETAIL_RECORD_ID FROM QX_ARCHIVE_DETAIL_TABLE WHERE ", "DETAIL_RECORD_ID",
                            "纪录编号重复"));
        Query.SetInsertData(Rules);
        Query.SetCheckData(Checks);
        Query.OpenQuery();
    }
};

// Each pair is the database field, then the column title in the workbook. The number field is left
// out, so only the window test, which maps by hand, covers it.
QList<TExcelMappingPair> documentMapping()
{
    return {{"DETAIL_ARCHIVE_ID", "编号"}, {"DETAIL_ARCHIVE_NAME", "题名"}, {"DETAIL_DATE_FIELD1", "日期"}};
}

// Runs the import without any window. The workbook is opened afresh on each call, so a second call
// starts again at the first row, while the record set is the caller's and carries over.
TDocumentImportResult import(const QString& path, TQXQuery& query, const QList<TExcelMappingPair>& pairs)
{
    TSheetOpenResult opened = OpenSheetReader(path);
    // A workbook that cannot be opened raises an error with the reader's reason, so a broken
    // fixture is not mistaken for an import with no rows.
    if (!opened.Reader)
        throw EDatabaseError(QStringLiteral("workbook: ") + opened.Reason);
    TDocumentImportSetup setup;
    setup.Connection = QXDatabaseName;
    setup.VolumeRecordId = Volume;
    setup.WorkstationNumber = WorkstationNumber;
    setup.Mapping = pairs;
    setup.DocumentQuery = &query;
    return RunDocumentImport(*opened.Reader, setup);
}

// Returns one column of a volume's documents as texts, in key order. The column name is joined
// into the statement because SQL cannot bind a name; the volume is bound. Tests may pass only
// literal column names.
QStringList documents(const QString& field, const QString& volume = Volume)
{
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, QStringLiteral("SELECT ") + field
                                                        + QStringLiteral(" FROM QX_ARCHIVE_DETAIL_TABLE WHERE "
                                                                         "ARCHIVE_RECORD_ID = ? ORDER BY DETAIL_RECORD_ID"),
                                    {volume});
    QStringList out;
    while (q.next())
        out << VariantToText(q.value(0));
    return out;
}

// Crosses each backend with both workbook formats. The callback starts a row and fills its backend
// column, so only the format is added here, and the columns must be declared in that order.
void addBackendAndFormatRows()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("format");
    QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
        for (const QString& format : {QStringLiteral("xlsx"), QStringLiteral("xls")})
            row(QStringLiteral("-") + format) << format;
    });
}

// Empty unless the variable is set, and then the window test saves no pictures.
QString shotDir() { return qEnvironmentVariable("QX_SHOT_DIR"); }

} // namespace

class TestDocumentImport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row. It clears the global values a previous row's
    // prepare() left behind, so each test has to call prepare() itself.
    void init() { ResetRuntimeDefaults(); }

    // The same sheet twice: the second run files its rows once more, the
    // document-number check refuses each repeat, and every refusal is listed
    // with the check's message, without a box.
    void sameSheetTwice_data() { addBackendAndFormatRows(); }
    void sameSheetTwice()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, format);
        QVERIFY(prepare());
        QTemporaryDir dir;
        const QString path = dir.filePath("docs." + format);
        // The date column covers a real date cell, a date written as text, and an empty cell. The
        // first two must be stored in the same form, and the empty one must not block its row.
        QVERIFY(ImportWorkbook::Write(path, {{"编号", "题名", "日期"},
                                             {"D1", "通知", QDate(2025, 4, 1)},
                                             {"D2", "报告", "2025-04-02"},
                                             {"D3", "纪要", QVariant()}}));
        TDocumentList list;
        TMessageRecorder rec;
        TDocumentImportResult first = import(path, list.Query, documentMapping());
        QVERIFY(first.Lines.isEmpty());
        QCOMPARE(first.Imported, 3);
        QCOMPARE(documents("DETAIL_ARCHIVE_ID"), (QStringList{"D1", "D2", "D3"}));
        QCOMPARE(documents("DETAIL_DATE_FIELD1"), (QStringList{"2025-04-01", "2025-04-02", ""}));
        QCOMPARE(documents("CREATE_NAME"), (QStringList{"用户U01", "用户U01", "用户U01"}));

        TDocumentImportResult second = import(path, list.Query, documentMapping());
        QCOMPARE(second.Imported, 0);
        QStringList expected;
        // Each refused row adds three entries: the check's message, the title joined to the
        // closing text by a line break, and the dashes. Three rows give nine entries, in sheet
        // order.
        for (const char* title : {"通知", "报告", "纪要"})
            expected << NumberRepeated << QStringLiteral("档案明细:") + title + "\r\n" + Tail << Dashes;
        QCOMPARE(second.Lines, expected);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(documents("DETAIL_ARCHIVE_ID").size(), 3);
        // A refused insert must be cancelled, or the record set would stay in insert state. The
        // switch that collects check messages must also be off again, so that later edits in the
        // list show their messages as usual.
        QVERIFY(!list.Query.InEditOrInsert());
        QVERIFY(!list.Query.CollectCheckMessages);
        // The keys are whole: the two-digit workstation, then the time and the running number.
        for (const QString& key : documents("DETAIL_RECORD_ID"))
            QVERIFY2(key.size() == 16 && key.startsWith("12"), qPrintable(key));
    }

    // More than fifty rows: the record set is closed and opened again on the
    // way, and every row is filed once with a key of its own.
    void manyRowsAcrossReopens_data() { AddBackendRows(); }
    void manyRowsAcrossReopens()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // Document N7 already exists in the other volume. The import also brings an N7, which must
        // be accepted because the number check looks only at its own volume.
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID) "
                     "VALUES (?, ?, ?)",
                     {"V2", "OTHER", "N7"}));
        QTemporaryDir dir;
        TRows rows{{"编号", "题名"}};
        for (int i = 1; i <= 120; ++i)
            rows << QVariantList{QStringLiteral("N%1").arg(i), QStringLiteral("件%1").arg(i)};
        const QString path = dir.filePath("many.xlsx");
        QVERIFY(ImportWorkbook::Write(path, rows));
        TDocumentList list;
        const TDocumentImportResult result = import(path, list.Query, documentMapping());
        QVERIFY2(result.Lines.isEmpty(), qPrintable(result.Lines.join('|')));
        QCOMPARE(result.Imported, 120);
        const QStringList keys = documents("DETAIL_RECORD_ID");
        // A set drops equal keys, so its size is 120 only if no key was given out twice, including
        // across the reopenings.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 120);
        // Rows are read back in key order, so finding N120 last shows that keys kept rising while
        // rows were filed.
        QCOMPARE(documents("DETAIL_ARCHIVE_ID").value(119), QStringLiteral("N120"));
        QCOMPARE(documents("DETAIL_ARCHIVE_ID", "V2"), QStringList{"N7"});
        QVERIFY(list.Query.Active());
    }

    // Before a workbook is open, and over one with only its title row, the bar stands empty.
    void idleBarStandsEmpty_data() { AddBackendRows(); }
    void idleBarStandsEmpty()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QTemporaryDir dir;
        const QString path = dir.filePath("titles.xlsx");
        QVERIFY(ImportWorkbook::Write(path, {{"编号", "题名"}}));
        TDocumentList list;
        TExcelDocumentImportSetup setup;
        setup.VolumeRecordId = Volume;
        setup.TopTypeId = "001";
        setup.DocumentQuery = &list.Query;
        TSelectArchivesDetailExcelIntoForm form(setup);
        // The first pass looks at the window before any workbook, the second after one with a
        // title row and no documents.
        for (int step = 0; step < 2; ++step) {
            if (step == 1)
                form.OpenWorkbook(path);
            // A Qt progress bar whose minimum and maximum are both 0 shows a moving busy display.
            // The range must therefore stay open even when there are no rows to count.
            QVERIFY2(form.ProgressBar1->maximum() > form.ProgressBar1->minimum(), step ? "title row only" : "no workbook");
            QCOMPARE(form.ProgressBar1->value(), form.ProgressBar1->minimum());
        }
    }

    // The window: the mapping window with the documents' texts, the question,
    // the failed row in the message list, then "资料资料导入完成" and result 1.
    void windowImports_data() { AddBackendRows(); }
    void windowImports()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QTemporaryDir dir;
        const QString path = dir.filePath("window.xlsx");
        // Only the first row can be filed: the second has a date that does not exist, 30 February,
        // and the third has letters in the number column. The third row's empty date is allowed,
        // as sameSheetTwice shows.
        QVERIFY(ImportWorkbook::Write(path, {{"编号", "题名", "日期", "页"},
                                             {"D1", "通知", QDate(2025, 4, 1), 3},
                                             {"D2", "坏日期", "2025-02-30", 4},
                                             {"D3", "纪要", "", "x"}}));
        TDocumentList list;
        TExcelDocumentImportSetup setup;
        setup.VolumeRecordId = Volume;
        setup.TopTypeId = "001";
        setup.DocumentQuery = &list.Query;
        TSelectArchivesDetailExcelIntoForm form(setup);
        QCOMPARE(form.windowTitle(), QStringLiteral("档案明细资料从Excel文件导入窗口"));
        QCOMPARE(form.Label56->text(), QStringLiteral("选择档案明细资料的Excel文件"));
        form.OpenWorkbook(path);
        QCOMPARE(form.GridStack->currentWidget(), form.DBGrid1);
        // The title row is not counted, so four sheet rows show as three.
        QCOMPARE(form.DBGrid1->model()->rowCount(), 3);

        TMessageRecorder rec;
        rec.Answer(true);
        QStringList listed;
        // Steps answer the modal windows in the order they appear. They run while Button_okClick()
        // is still waiting, so everything they capture must be declared before that call.
        TModalScript script;
        script
            .Then([&](QWidget* w) {
                auto* mapping = qobject_cast<TSelectArchivesDetailExcelFieldForm*>(w);
                // A failure in here leaves only this step, not the test. The checks after the
                // click, on the script and the results, are what notice windows left unanswered.
                QVERIFY(mapping);
                QCOMPARE(mapping->size(), QSize(510, 423));
                QCOMPARE(mapping->Label1->text(), QStringLiteral("档案明细资料字段"));
                QCOMPARE(mapping->Label1->width(), 190);
                QCOMPARE(mapping->Label2->text(),
                         QStringLiteral("注意: 档案明细资料的日期字段只能导入Excel 里的日期资料,数据字段只能导入"));
                QCOMPARE(mapping->FieldCaptions, (QStringList{"文件编号", "文件题名", "成文日期", "页数"}));
                if (!shotDir().isEmpty())
                    form.grab().save(shotDir() + "/I3-document-import.png");
                // Pairs are picked by their visible texts and moved over one at a time. The title
                // 页 differs from the caption 页数, so this pair can come only from the choice made
                // here.
                for (const auto& p : QList<QPair<QString, QString>>{
                         {"编号", "文件编号"}, {"题名", "文件题名"}, {"日期", "成文日期"}, {"页", "页数"}}) {
                    mapping->QXComboBox1->setCurrentIndex(mapping->QXComboBox1->findText(p.first));
                    mapping->QXComboBox2->setCurrentIndex(mapping->QXComboBox2->findText(p.second));
                    mapping->Button_Right1->click();
                }
                if (!shotDir().isEmpty())
                    mapping->grab().save(shotDir() + "/I3-document-mapping.png");
                mapping->Button_ok->click();
            })
            .Then([&](QWidget* w) {
                auto* messages = qobject_cast<TErrorMsgForm*>(w);
                QVERIFY(messages);
                // The lines have to be copied now, since the window is closed in the next
                // statement and is not available to the checks below.
                listed = messages->Lines();
                messages->Button_Close->click();
            });
        form.show();
        form.Button_okClick();
        QVERIFY(script.Finished());
        QCOMPARE(script.Unexpected, 0);
        QCOMPARE(form.result(), 1);
        // Only the question and the closing message use a box. The two failed rows do not stop the
        // run and appear in the list alone.
        QCOMPARE(rec.Texts(), (QStringList{"是否开始导入 ?", "资料资料导入完成"}));
        // The message window splits an entry at its line break, so title and closing text are two
        // lines here, while the import's own result holds them as one entry.
        QCOMPARE(listed, (QStringList{"档案明细:坏日期", Tail, Dashes, "档案明细:纪要", Tail, Dashes}));
        QCOMPARE(documents("DETAIL_ARCHIVE_NAME"), QStringList{"通知"});
        QCOMPARE(documents("DETAIL_NUMBER_FIELD1"), QStringList{"3"});
        // The pairs chosen by hand were stored for this archive type. The next check makes sure
        // they did not land in the table that holds the volumes' mapping.
        QCOMPARE(ReadExcelMapping(QXDatabaseName, DocumentMappingTable, "001").size(), 4);
        QVERIFY(ReadExcelMapping(QXDatabaseName, VolumeMappingTable, "001").isEmpty());
    }

    // The document list's own import button, as the program wires it: the
    // list's record set with its own number check takes the rows, the repeated
    // number is listed, not shown in a box.
    void documentListButtonImports_data() { AddBackendRows(); }
    void documentListButtonImports()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // Stored beforehand, so the mapping window opens already filled and the test only has to
        // confirm it. One of the three pairs names a date column this workbook lacks, and the rows
        // must still go in.
        QCOMPARE(StoreExcelMapping(QXDatabaseName, DocumentMappingTable, "001", documentMapping()),
                 TMappingStoreResult::Stored);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xlsx");
        // D1 appears twice within the same workbook, so the number check must also see rows filed
        // earlier in the same run.
        QVERIFY(ImportWorkbook::Write(path, {{"编号", "题名"}, {"D1", "甲"}, {"D1", "乙"}, {"D2", "丙"}}));
        // Ties the import windows to the lists' buttons, so it has to run before the button is
        // clicked.
        RegisterExcelImports();
        // Declared before the list, which keeps a pointer to it, so it is destroyed after the
        // list.
        TQXQuery volumes;
        volumes.SetDatabaseName(QXDatabaseName);
        volumes.SetTableName("QX_ARCHIVE_MASTER_TABLE");
        volumes.SetSql("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?", {Volume});
        volumes.Open();
        TDocumentListSetup setup;
        setup.VolumeDataSet = &volumes;
        setup.TopTypeId = "001";
        setup.VolumePrintFields.SetLength(40);
        setup.Rights.Add = setup.Rights.Edit = setup.Rights.Delete = setup.Rights.Browse = true;
        TSelectArchivesDetailForm list(setup);
        TMessageRecorder rec;
        list.show();
        // The list opens its records only once the event loop has run after show(), so this waits
        // instead of checking at once. The button must not be clicked before then.
        QTRY_VERIFY(list.Query->Active());
        QVERIFY(list.button_find->isEnabled());
        rec.Answer(true);
        QStringList listed;
        bool sawImport = false;
        TModalScript script;
        // The outer script handles the import window only. Its step does not return until the
        // import is over, so it cannot serve the windows opened during the import.
        script.Then([&](QWidget* w) {
            auto* import = qobject_cast<TSelectArchivesDetailExcelIntoForm*>(w);
            QVERIFY(import);
            sawImport = true;
            import->OpenWorkbook(path);
            // The mapping and the message list come while this step runs; a
            // timer of its own answers them.
            int mappings = 0;
            // The timer fires inside the event loops of the nested windows, where the blocked step
            // cannot act. Each tick looks at the topmost modal window and answers it if it is the
            // mapping or the message list.
            QTimer answer;
            QObject::connect(&answer, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* mapping = qobject_cast<TSelectArchivesDetailExcelFieldForm*>(modal)) {
                    ++mappings;
                    QCOMPARE(mapping->QXListBox1->count(), 3);
                    mapping->Button_ok->click();
                } else if (auto* messages = qobject_cast<TErrorMsgForm*>(modal)) {
                    listed = messages->Lines();
                    messages->Button_Close->click();
                }
            });
            answer.start(5);
            import->Button_okClick();
            // Stopped before the step ends, so that no later tick can reach a modal window that
            // belongs to the outer script.
            answer.stop();
            QCOMPARE(mappings, 1);
        });
        // Returns only after the import window has closed, so the checks below see the finished
        // import.
        list.button_findClick(nullptr);
        QVERIFY(sawImport);
        QVERIFY(script.Finished());
        QCOMPARE(script.Unexpected, 0);
        QCOMPARE(rec.Texts(), (QStringList{"是否开始导入 ?", "资料资料导入完成"}));
        // The first D1 is filed and the second refused, so 乙 is listed under the check's message,
        // and D2 after it is still filed.
        QCOMPARE(listed, (QStringList{"文件编号重复", "档案明细:乙", Tail, Dashes}));
        QCOMPARE(documents("DETAIL_ARCHIVE_NAME"), (QStringList{"甲", "丙"}));
    }

    // "关闭" in the mapping window closes the import window too, filing nothing.
    void mappingCloseClosesImport_data() { AddBackendRows(); }
    void mappingCloseClosesImport()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QTemporaryDir dir;
        const QString path = dir.filePath("close.xls");
        QVERIFY(ImportWorkbook::Write(path, {{"编号"}, {"D1"}}));
        TDocumentList list;
        TExcelDocumentImportSetup setup;
        setup.VolumeRecordId = Volume;
        setup.TopTypeId = "001";
        setup.DocumentQuery = &list.Query;
        TSelectArchivesDetailExcelIntoForm form(setup);
        form.OpenWorkbook(path);
        TMessageRecorder rec;
        TModalScript script;
        script.Then([](QWidget* w) {
            auto* mapping = qobject_cast<TSelectArchivesDetailExcelFieldForm*>(w);
            QVERIFY(mapping);
            mapping->Button_Close->click();
        });
        form.show();
        form.Button_okClick();
        QVERIFY(script.Finished());
        // The result is 1 here as well as after a finished import, so a caller cannot tell from it
        // whether any rows were filed.
        QCOMPARE(form.result(), 1);
        QVERIFY(!form.isVisible());
        // The question about starting the import comes after the mapping window, so closing that
        // window must leave no message at all.
        QVERIFY(rec.IsEmpty());
        QVERIFY(documents("DETAIL_RECORD_ID").isEmpty());
    }

    // The checks before the import, in order.
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QStringList>("messages");
        // Each backend gets two rows: one without a workbook and one whose workbook has only
        // titles. Each must stop at its own message, before any mapping window opens.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("-no-file") << "" << QStringList{"必须选择要导入档案明细的Excel文件"};
            row("-header-only") << "header" << QStringList{"Excel文件里没有档案明细"};
        });
    }
    void checksInOrder()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, workbook);
        QFETCH(QStringList, messages);
        QVERIFY(prepare());
        QTemporaryDir dir;
        TDocumentList list;
        TExcelDocumentImportSetup setup;
        setup.VolumeRecordId = Volume;
        setup.TopTypeId = "001";
        setup.DocumentQuery = &list.Query;
        TSelectArchivesDetailExcelIntoForm form(setup);
        TMessageRecorder rec;
        if (workbook == "header") {
            const QString path = dir.filePath("header.xlsx");
            QVERIFY(ImportWorkbook::Write(path, {{"编号"}}));
            form.OpenWorkbook(path);
        }
        form.show();
        // A key sent before the window is on screen could get lost, so the test waits until it is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Escape is expected to run the same checks as the import and not to close the window,
        // which is why the window must still be visible after the message.
        QTest::keyClick(&form, Qt::Key_Escape);
        QCOMPARE(rec.Texts(), messages);
        QVERIFY(form.isVisible());
    }
};

QX_TEST_MAIN(TestDocumentImport)
#include "test_documentimport.moc"
