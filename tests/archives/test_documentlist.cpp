// The document list over a real database: the default field rows, numbering
// within the volume, the sort chosen once per window, stepping through the
// volumes, the master's status lock, deletion with attachments one by one and
// all at once, the read-only mode, the print hand-off and the workspace's button.
#include "ArchiveFormUnit.h"
#include "PrintHandOffUnit.h"
#include "RecordSetTexts.h"
#include "TabuloUnit.h"
#include <QListWidget>
#include "QX3DLABELUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "ReportQueryDataUnit.h"
#include "SelectArchivesDetailFormUnit.h"
#include "SelectArchiveFieldFormUnit.h"
#include "SetArchiveFieldFormUnit.h"
#include "ModalDriver.h"
#include "SysRoutinesUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include "WorkspaceFixture.h"
#include "XlsxReadBack.h"
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace QxTest;

namespace {

const QString Unverified = QStringLiteral("未审核");
const QString VerifiedStatus = QStringLiteral("已审核");

// An empty title is a null string and is stored as NULL; verifiedMeanwhileIsCaught counts on that
// with its IS NULL check. Without an amount the last value is a null typed as Double, so the
// numeric column is bound with a matching type instead of an untyped value.
bool addDocument(const QString& volume, const QString& key, const QString& number, const QString& title = {},
                 const QVariant& amount = {})
{
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                               "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME, DETAIL_NUMBER_FIELD1) VALUES (?, ?, ?, ?, ?)"),
                {volume, key, number, title, amount.isValid() ? amount : QVariant(QMetaType(QMetaType::Double))});
}

// The column width, display width and find type are fixed, since no test here varies them. The
// sortable flag is stored as the words 是 or 否, and the default type 001 is the TopTypeId that
// setupFor hands to the list.
bool addDetailRow(const QString& field, const QString& caption, int order, const QString& type = "String",
                  bool sortable = false, const QString& typeId = "001")
{
    return Exec(QStringLiteral("INSERT INTO SYS_ARCHIVE_DETAIL_FIELD_TABLE (ARCHIVE_TYPE_ID, FIELD_NAME, "
                               "FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, "
                               "FIELD_ORDER_TYPE, FIELD_ORDER) VALUES (?, ?, ?, ?, 30, 15, 'T', ?, ?)"),
                {typeId, field, caption, type, sortable ? QStringLiteral("是") : QStringLiteral("否"), order});
}

// Has to run after QX_OPEN_TEST_DB, because it already writes to the database. The && chain stops
// at the first insert that fails, and the caller's QVERIFY then ends the test before a form is
// built on half the data.
bool prepare()
{
    // These are program-wide values that later checks depend on: the word appears in the window
    // title 档案明细记录显示窗口, and the workstation number 7 is the first character of each new document
    // key.
    DetailRecordWord = QStringLiteral("档案明细记录");
    WorkstationNumber = QStringLiteral("7");
    ServerDateText = QStringLiteral("2024-03-05");
    // Logs on without administrator rights. Tests that need an administrator call LogOn again
    // after prepare(), since a call before it would be overridden here.
    LogOn(QStringLiteral("U01"), false);
    // The volumes' type 001001 lies under the top type 001. Their numbers WS-1 to WS-3 rise with
    // the keys V1 to V3, so stepping through the volumes in ARCHIVE_ID order visits V1, V2, V3.
    return FillArchiveTypeTree() && AddVolume("V1", "001001", "WS-1", "第一卷") && AddVolume("V2", "001001", "WS-2", "第二卷")
        && AddVolume("V3", "001001", "WS-3", "第三卷");
}

// The volumes as the workspace lists them, with its status lock.
struct TVolumes {
    // The form gets only a pointer to this query, so each test declares its TVolumes before the
    // form; locals are destroyed in reverse order and the query outlives the window that uses it.
    TQXQuery query;
    explicit TVolumes(bool statusLock = true)
    {
        query.SetDatabaseName(QXDatabaseName);
        query.SetTableName(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
        query.SetSql(QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"));
        // The lock is set up before Open(). Unverified is the status that still permits editing,
        // so a volume with STATUS 已审核 refuses changes to its documents; with false the query has
        // no status lock at all.
        if (statusLock) {
            query.ActiveStatus = true;
            query.SetStatusEditValue(Unverified);
        }
        query.Open();
    }
};

// Grants every right the tests need, so that a disabled button must have some other cause: the
// read-only mode, a hook that is not set, or a right that the test itself takes back, as
// readOnlyDisablesTheButtons does with Currency.
TProgramRights fullRights()
{
    TProgramRights r;
    r.Add = r.Edit = r.Delete = r.Browse = r.Print = r.Verify = r.Currency = r.Found = true;
    return r;
}

// One query plays two parts: as VolumeDataSet it gives the current volume and is stepped through,
// as Master it brings its status lock to the documents. Tests change single members of the result
// before building the form, because the form takes the setup in its constructor.
TDocumentListSetup setupFor(TQXQuery* volumes)
{
    TDocumentListSetup s;
    s.VolumeDataSet = volumes;
    s.Master = volumes;
    s.TopTypeId = QStringLiteral("001");
    // Forty entries, indexes 0 to 39, hold the volume's own print fields. In the combined list of
    // the print hand-off the document fields start right behind them, at index 40.
    s.VolumePrintFields.SetLength(40);
    s.Rights = fullRights();
    s.VolumeIdCaption = QStringLiteral("档案编号");
    s.VolumeTitleCaption = QStringLiteral("档案名称");
    return s;
}

// Restores a hook of the program when the test ends.
template <typename T>
struct TKeep {
    // A reference to the live hook, so the destructor writes back to the program's own variable
    // and not to a copy.
    T& ref;
    T saved;
    // The old value is copied here, so the object has to be created before the test assigns its
    // own hook; created later, it would save and restore the test's lambda.
    explicit TKeep(T& r) : ref(r), saved(r) {}
    // Runs also when a failed QVERIFY returns from the test early. This matters because several
    // hooks capture locals of the test by reference and must not stay installed once those locals
    // are gone.
    ~TKeep() { ref = saved; }
};

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Each row opens its own test database and builds its own form, so the order of
// the tests carries no meaning. The usual course is: fill tables, record messages, open the
// volumes, show the form, wait for its query, then act and compare screen, messages and tables.
class TestDocumentList : public QObject {
    Q_OBJECT

private slots:
    // Qt calls this before each row of each test. The tests write program-wide values, and
    // settingsForTheAdministrator even changes DetailRecordWord halfway through, so without the
    // reset one row would leak into the next.
    void init() { ResetRuntimeDefaults(); }

    // A type without document rows gets the three default rows once, shown with the audit columns.
    void defaultRowsOnFirstOpening_data() { AddBackendRows(); }
    void defaultRowsOnFirstOpening()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addDocument("V1", "D1", "0001", "甲"));
        // The recorder takes the program's messages in place of a user. It is created before the
        // form so that messages during opening are caught too; the check at the end then proves
        // that the whole course was silent.
        TMessageRecorder rec;
        TVolumes volumes;
        {
            TSelectArchivesDetailForm form(setupFor(&volumes.query));
            form.show();
            // The documents are not expected to be loaded when show() returns. QTRY_VERIFY keeps
            // the event loop running until the query is active, so every check of fields or rows
            // has to come after it.
            QTRY_VERIFY(form.Query->Active());
            QCOMPARE(form.windowTitle(), QStringLiteral("档案明细记录显示窗口"));
            QCOMPARE(form.size(), QSize(957, 550));
            QCOMPARE(form.Label240->Caption(), QStringLiteral("档案编号: WS-1  档案名称: 第一卷"));
            QCOMPARE(form.DocumentIdCaption, QStringLiteral("资料编号"));
            QCOMPARE(form.DocumentTitleCaption, QStringLiteral("资料名称"));
            // This caption table is global and indexed by field, not by position in the list: the
            // note is the third default row but has the fixed index 22.
            QCOMPARE(DetailFieldCaptions[22], QStringLiteral("备注"));
            // Only the visible fields are collected, since the record set also carries fields the
            // user does not see, such as the keys. Three field rows and four audit columns make
            // the seven labels expected below.
            QStringList shown;
            for (int i = 0; i < form.Query->FieldCount(); ++i)
                if (form.Query->FieldInfo(i).Visible)
                    shown << form.Query->FieldInfo(i).DisplayLabel;
            QCOMPARE(shown, QStringList({"资料编号", "资料名称", "备注", "建档人员", "建档日期", "修改人员", "修改日期"}));
            QCOMPARE(form.CheckDefs[0].Message, QStringLiteral("资料编号重复"));
        }
        // Counted after the form is gone, so what is seen is what was stored and not merely what
        // the window showed.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = '001'"), 3);
        // Count returns the number the statement selects, which here is the order value itself and
        // not a number of rows: the note row is stored with order 21.
        QCOMPARE(Count("SELECT FIELD_ORDER FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE FIELD_NAME = 'DETAIL_TEXT_NOTE'"), 21);
        // A second opening writes nothing more; a read-only opening of another type writes nothing at all.
        {
            TSelectArchivesDetailForm again(setupFor(&volumes.query));
            again.show();
            QTRY_VERIFY(again.Query->Active());
        }
        // Type 003 has no field rows either, so this window must fall back on the default captions
        // without storing them.
        TDocumentListSetup readOnly = setupFor(&volumes.query);
        readOnly.ReadOnly = true;
        readOnly.TopTypeId = QStringLiteral("003");
        {
            TSelectArchivesDetailForm view(readOnly);
            view.show();
            QTRY_VERIFY(view.Query->Active());
            QCOMPARE(view.DocumentIdCaption, QStringLiteral("资料编号"));
        }
        // This count has no type filter. Still three in total means that neither the second
        // opening of type 001 nor the read-only opening of type 003 added a row.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE"), 3);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
    }

    // Columns, footers and captions follow the rows; a field name that is no column is left out.
    void columnsFollowTheRows_data() { AddBackendRows(); }
    void columnsFollowTheRows()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addDetailRow("DETAIL_ARCHIVE_ID", "件号", 1));
        QVERIFY(addDetailRow("DETAIL_ARCHIVE_NAME", "题名", 2));
        QVERIFY(addDetailRow("DETAIL_NUMBER_FIELD1", "页数", 3, "Float"));
        QVERIFY(addDetailRow("DETAIL_TEXT_FIELD2", "责任者", 4));
        // This row carries a valid order and caption, and only its field name matches no column.
        // It stands last so that a wrongly kept entry would show at index 4, where the first audit
        // column is expected.
        QVERIFY(addDetailRow("NO_SUCH_COLUMN", "坏", 5));
        // The amounts 3 and 4.5 give the footer sum 7.5; the fraction shows that the sum is not
        // cut to a whole number. The two titles give the count footer 2.
        QVERIFY(addDocument("V1", "D1", "0001", "甲", 3));
        QVERIFY(addDocument("V1", "D2", "0002", "乙", 4.5));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        QCOMPARE(form.SelectColumns.mid(0, 4),
                 QStringList({"DETAIL_ARCHIVE_ID", "DETAIL_ARCHIVE_NAME", "DETAIL_NUMBER_FIELD1", "DETAIL_TEXT_FIELD2"}));
        QVERIFY(!form.SelectColumns.contains("NO_SUCH_COLUMN"));
        // Footers depend on position and type: the first column carries the word for the total,
        // the title column counts, a Float column adds up, and a plain text column stays empty.
        QCOMPARE(form.ColumnDefs[0].Footer, QStringLiteral("合计"));
        QCOMPARE(form.ColumnDefs[1].Footer, QStringLiteral("@Count"));
        QCOMPARE(form.ColumnDefs[2].Footer, QStringLiteral("@Sum"));
        QCOMPARE(form.ColumnDefs[2].Kind, QStringLiteral("N"));
        QCOMPARE(form.ColumnDefs[3].Footer, QString());
        // The audit columns follow directly after the four usable rows. With the unknown field
        // kept, CREATE_NAME would have moved to index 5.
        QCOMPARE(form.ColumnDefs[4].FieldName, QStringLiteral("CREATE_NAME"));
        QCOMPARE(form.DocumentIdCaption, QStringLiteral("件号"));
        // The page count is the third row, index 2 in ColumnDefs, yet its caption goes to index 4
        // here, because this table has one fixed place per database field.
        QCOMPARE(DetailFieldCaptions[4], QStringLiteral("页数"));
        QCOMPARE(DetailFieldCaptions[11], QStringLiteral("责任者"));
        QCOMPARE(form.CheckDefs[0].Message, QStringLiteral("件号重复"));
        const int pages = form.DBGrid->ColumnOfField(QStringLiteral("DETAIL_NUMBER_FIELD1"));
        // A negative result would mean that the grid has no such column; checking it first gives a
        // clear failure instead of a footer read from a column that is not there.
        QVERIFY(pages >= 0);
        QCOMPARE(form.DBGrid->FooterText(pages), QStringLiteral("7.5"));
        QCOMPARE(form.DBGrid->FooterText(form.DBGrid->ColumnOfField(QStringLiteral("DETAIL_ARCHIVE_NAME"))),
                 QStringLiteral("2"));
        // PrintFields follows the order of the rows, so index 2 is the page count again. The
        // letter D ties the entry to the documents' data set, just as M marks the volume's fields
        // in the print hand-off.
        QCOMPARE(form.PrintFields[2].FieldName, QStringLiteral("DETAIL_NUMBER_FIELD1"));
        QCOMPARE(form.PrintFields[2].DataSetLetter, QStringLiteral("D"));
        QVERIFY(rec.IsEmpty());
    }

    // With automatic numbering a new document gets the next four-digit number of its own volume.
    void numberWithinTheVolume_data()
    {
        AddBackendColumn();
        QTest::addColumn<QStringList>("inVolume");
        QTest::addColumn<QStringList>("elsewhere");
        QTest::addColumn<QString>("expected");
        QxTest::ForEachBackend([](const QxTest::TBackendRow& row) {
            row("first document") << QStringList() << QStringList() << QString("0001");
            // The next number comes from the highest one and not from how many there are: 0003 and
            // 0012 give 0013, where counting two documents would give 0003.
            row("after 0012") << QStringList({"0003", "0012"}) << QStringList() << QString("0013");
            row("other volumes do not count") << QStringList({"0012"}) << QStringList({"0050", "0099"})
                << QString("0013");
            row("empty volume beside a full one") << QStringList() << QStringList({"0050"}) << QString("0001");
            // Only the first four characters are read as a number: 0009-附 counts as 0009, and the
            // next document becomes 0010.
            row("first four characters") << QStringList({"0009-附"}) << QStringList() << QString("0010");
        });
    }
    void numberWithinTheVolume()
    {
        QFETCH(QStringList, inVolume);
        QFETCH(QStringList, elsewhere);
        QFETCH(QString, expected);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // The switch is set before the form is built, because AutoNumbering is expected to be on
        // straight after construction, even before the window is shown.
        SetAutoNumberSwitch(SwitchDetailNumber, QStringLiteral("是"));
        // One counter serves both loops, so the keys stay distinct across the volumes: one
        // document in V1 and two in V2 get A1, B2 and B3.
        int k = 0;
        for (const QString& n : inVolume)
            QVERIFY(addDocument("V1", QStringLiteral("A%1").arg(++k), n));
        for (const QString& n : elsewhere)
            QVERIFY(addDocument("V2", QStringLiteral("B%1").arg(++k), n));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        QVERIFY(form.AutoNumbering);
        form.show();
        QTRY_VERIFY(form.Query->Active());
        // The number, the key and the creator are filled in as soon as the new record is opened;
        // the checks below read them before anything is saved.
        form.Query->AddRecord();
        QVERIFY(form.Query->Inserting());
        QCOMPARE(form.Query->Text(QStringLiteral("DETAIL_ARCHIVE_ID")), expected);
        // The new key has 13 characters and begins with the workstation number that prepare() set
        // to 7.
        QCOMPARE(form.Query->Text(QStringLiteral("DETAIL_RECORD_ID")).left(1), QStringLiteral("7"));
        QCOMPARE(form.Query->Text(QStringLiteral("DETAIL_RECORD_ID")).size(), 13);
        QCOMPARE(form.Query->Text(QStringLiteral("CREATE_NAME")), QStringLiteral("用户U01"));
        // The test sets the owning volume itself before saving. The count below filters by V1, so
        // a document saved without this key would not be found.
        form.Query->SetText(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("V1"));
        form.Query->SaveRecord();
        QVERIFY(form.Query->LastSaveOk);
        // One row means two things: the document was saved, and its number was not already in the
        // volume, as none of the seeded numbers equals the expected one.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'V1' AND DETAIL_ARCHIVE_ID = ?",
                       {expected}),
                 1);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
    }

    // The duplicate-number check looks within the volume only.
    void duplicateNumberWithinTheVolume_data() { AddBackendRows(); }
    void duplicateNumberWithinTheVolume()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addDocument("V1", "A1", "0001"));
        // The number 0002 exists in V2 only. Entering it in V1 must therefore pass, while 0001,
        // already held by A1 in the same volume, must be refused.
        QVERIFY(addDocument("V2", "B1", "0002"));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        form.Query->AddRecord();
        form.Query->SetText(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("V1"));
        form.Query->SetText(QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("0002"));
        form.Query->SaveRecord();
        QVERIFY(form.Query->LastSaveOk);
        form.Query->AddRecord();
        form.Query->SetText(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("V1"));
        form.Query->SetText(QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("0001"));
        // The refusal leaves SaveRecord by way of an abort, which Aborted catches and reports as
        // true; a bare call would carry it out of the test.
        QVERIFY(Aborted([&] { form.Query->SaveRecord(); }));
        QCOMPARE(rec.LastText(), QStringLiteral("资料编号重复"));
        // The refused record is still being inserted and has to be given up explicitly. The two
        // rows counted afterwards are the seeded 0001 and the accepted 0002.
        form.Query->CancelRecord();
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'V1'"), 2);
    }

    // The sort is asked for once per window, and only when two or more fields may sort.
    void sortChosenOncePerWindow_data()
    {
        AddBackendColumn();
        QTest::addColumn<int>("sortable");
        QTest::addColumn<int>("answer"); // the chooser's entry; -1 cancels; -2 no chooser expected
        QTest::addColumn<QString>("clause");
        QxTest::ForEachBackend([](const QxTest::TBackendRow& row) {
            row("none sortable") << 0 << -2 << QString(" ORDER BY DETAIL_ARCHIVE_ID");
            // A single sortable field is no choice, so no chooser appears. That field is the
            // title, and the clause still names the document number, which shows that the list
            // keeps its default order and does not sort by the only candidate.
            row("one sortable") << 1 << -2 << QString(" ORDER BY DETAIL_ARCHIVE_ID");
            row("two, second chosen") << 2 << 1 << QString(" ORDER BY DETAIL_TEXT_FIELD1");
            row("two, cancelled") << 2 << -1 << QString(" ORDER BY DETAIL_ARCHIVE_ID");
        });
    }
    void sortChosenOncePerWindow()
    {
        QFETCH(int, sortable);
        QFETCH(int, answer);
        QFETCH(QString, clause);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // With two sortable fields the number and the 密级 field carry the flag and the title
        // between them does not. The chooser therefore has to skip the title and offer exactly two
        // entries.
        QVERIFY(addDetailRow("DETAIL_ARCHIVE_ID", "件号", 1, "String", sortable >= 2));
        QVERIFY(addDetailRow("DETAIL_ARCHIVE_NAME", "题名", 2, "String", sortable == 1));
        QVERIFY(addDetailRow("DETAIL_TEXT_FIELD1", "密级", 3, "String", sortable >= 2));
        QVERIFY(addDocument("V1", "A1", "0002", "甲"));
        QVERIFY(addDocument("V1", "A2", "0001", "乙"));
        // The two orders are made to contradict each other: A1 has number 0002 and text a, A2 has
        // number 0001 and text b. Sorting by number gives A2|A1 and by text A1|A2, so the loaded
        // rows reveal which clause was really used.
        QVERIFY(Exec("UPDATE QX_ARCHIVE_DETAIL_TABLE SET DETAIL_TEXT_FIELD1 = CASE WHEN DETAIL_RECORD_ID = 'A1' THEN 'a' ELSE 'b' END"));
        TMessageRecorder rec;
        TModalScript script;
        QStringList offered;
        // The answer is queued before the form is shown, because the chooser appears while the
        // list opens and blocks until someone answers it. Answer 1 picks the second entry, counted
        // from zero, which is 按密级排序.
        if (answer != -2)
            script.Then(ChooseSort(answer, &offered));
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        QTRY_VERIFY(script.Finished());
        if (answer != -2)
            QCOMPARE(offered, QStringList({"按件号排序", "按密级排序"}));
        QCOMPARE(form.SortClause, clause);
        // SortClause alone would only show what the form remembers; the end of the statement shows
        // that the query was opened with it.
        QVERIFY(form.Query->SqlText().endsWith(clause));
        QCOMPARE(ColumnText(form.Query, "DETAIL_RECORD_ID"), clause.contains("FIELD1") ? QString("A1|A2") : QString("A2|A1"));
        // The next volume keeps the clause without asking again.
        form.button1_nextClick(nullptr);
        QCOMPARE(form.SortClause, clause);
        // A second chooser would find no queued step and be counted as unexpected. Done stays at
        // one answered dialog, or at none where no chooser was due.
        QCOMPARE(script.Unexpected, 0);
        QCOMPARE(script.Done, answer != -2 ? 1 : 0);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
    }

    // Stepping reloads the volume's documents; past either end the step tells after the reload.
    void steppingThroughTheVolumes_data() { AddBackendRows(); }
    void steppingThroughTheVolumes()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addDocument("V1", "A1", "0001"));
        QVERIFY(addDocument("V2", "B1", "0001"));
        QVERIFY(addDocument("V2", "B2", "0002"));
        QVERIFY(addDocument("V3", "C1", "0001"));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        QCOMPARE(ColumnText(form.Query, "DETAIL_RECORD_ID"), QString("A1"));
        // The volumes have one, two and one documents with different keys, so each step can be
        // told from the rows alone: A1, then B1|B2, then C1.
        form.button1_nextClick(nullptr);
        QCOMPARE(ColumnText(form.Query, "DETAIL_RECORD_ID"), QString("B1|B2"));
        QCOMPARE(form.Label240->Caption(), QStringLiteral("档案编号: WS-2  档案名称: 第二卷"));
        form.button1_nextClick(nullptr);
        QVERIFY(rec.IsEmpty());
        // This third step starts on the last volume. The position stays on V3, its documents are
        // loaded again, and only then is the message given.
        form.button1_nextClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList({"已到最后一个纪录"}));
        QCOMPARE(ColumnText(form.Query, "DETAIL_RECORD_ID"), QString("C1"));
        // The volume key is an extra value of the duplicate-number check and has to move along
        // with each step. If it kept V1, a new document in V3 would be compared with the numbers
        // of the wrong volume.
        QCOMPARE(form.CheckDefs[0].ExtraValues, QVariantList({QStringLiteral("V3")}));
        // Cleared so that the next comparison sees only the message for stepping before the first
        // volume.
        rec.Clear();
        form.button1_firstClick(nullptr);
        QCOMPARE(ColumnText(form.Query, "DETAIL_RECORD_ID"), QString("A1"));
        form.button1_priorClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList({"已到第一个纪录"}));
        // Jumping to the last volume is no step past an end. The single message counted below is
        // still the one from the prior button.
        form.button1_lastClick(nullptr);
        QCOMPARE(ColumnText(form.Query, "DETAIL_RECORD_ID"), QString("C1"));
        QCOMPARE(rec.Texts().size(), 1);
    }

    // A verified volume refuses adding, editing and deleting its documents through the master lock.
    void verifiedVolumeRefuses_data()
    {
        AddBackendColumn();
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([](const QxTest::TBackendRow& row) {
            // The texts are compared to the character, spaces included; the two delete texts have
            // extra spaces after the status that the others lack.
            row("add") << QString("add") << QString("主档纪录状态为： “ 已审核 ”的从档不能增加新记录");
            row("edit") << QString("edit") << QString("主档纪录状态为： “ 已审核 ”的记录不能编辑");
            row("delete") << QString("delete") << QString("主档纪录状态为： “ 已审核 ”   的记录不能删除");
            row("bulk delete") << QString("bulk") << QString("主档纪录状态为： “ 已审核 ”   的记录不能删除");
        });
    }
    void verifiedVolumeRefuses()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // The status is changed before the volumes are read, so the loaded record already says 已审核
        // and the lock can refuse without asking the database again.
        QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'V1'"));
        QVERIFY(addDocument("V1", "A1", "0001"));
        TMessageRecorder rec;
        // Both deletes ask for confirmation first. The answer is yes, so that the refusal comes
        // from the lock and not from the question.
        rec.Answer(true);
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        // Add, edit and the single delete abort their caller. The bulk delete deals with the
        // refusal itself and returns normally, so it is called without Aborted and reports with a
        // closing message instead.
        if (operation == "add")
            QVERIFY(Aborted([&] { form.Query->AddRecord(); }));
        else if (operation == "edit")
            QVERIFY(Aborted([&] { form.Query->EditRecord(); }));
        else if (operation == "delete")
            QVERIFY(Aborted([&] { form.button_deleteClick(nullptr); }));
        else
            form.Button_AllDeleteClick(nullptr);
        // Searched for among all messages, because the deletes also record their question and the
        // bulk delete adds its closing text after the refusal.
        QCOMPARE(rec.Texts().contains(message), true);
        if (operation == "bulk")
            QCOMPARE(rec.LastText(), QStringLiteral("数据删除过程发生错误"));
        QVERIFY(!form.Query->InEditOrInsert());
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), 1);
    }

    // A volume verified by another user after the list opened is caught by the stored status.
    void verifiedMeanwhileIsCaught_data() { AddBackendRows(); }
    void verifiedMeanwhileIsCaught()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addDocument("V1", "A1", "0001"));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        // Changed straight in the table, behind the open list: the loaded volume still shows its
        // old status. EditRecord therefore succeeds, and the conflict can only come to light when
        // saving or deleting looks at the stored status.
        QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'V1'"));
        form.Query->EditRecord();
        form.Query->SetText(QStringLiteral("DETAIL_ARCHIVE_NAME"), QStringLiteral("改"));
        QVERIFY(Aborted([&] { form.button_saveClick(nullptr); }));
        QCOMPARE(rec.LastText(), QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能保存您修改后的数据"));
        // The refused save leaves the record in edit mode with what the user typed. It has to be
        // cancelled before the delete below can be tried on its own.
        QVERIFY(form.Query->Editing());
        form.Query->CancelRecord();
        rec.Answer(true);
        QVERIFY(Aborted([&] { form.button_deleteClick(nullptr); }));
        QCOMPARE(rec.LastText(), QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能删除档案"));
        // The document was added without a title. One row whose title is still NULL proves both
        // refusals at once: the new title was not written and the document was not deleted.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_NAME IS NULL"), 1);
    }

    // One delete takes the document with its electronic documents and pictures, and nothing of another.
    void deleteTakesTheAttachments_data() { AddBackendRows(); }
    void deleteTakesTheAttachments()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // Each document gets two chains: key A1 owns file FA1 and picture PA1, and each of these
        // has its row in a detail table. The detail tables are filled by file or picture key
        // alone, so a delete reaches them only through the master rows.
        for (const char* doc : {"A1", "A2"}) {
            const QString d = QString::fromLatin1(doc);
            QVERIFY(addDocument("V1", d, d));
            QVERIFY(Exec("INSERT INTO QX_DARCHIVE_MASTER_FILE_TABLE (DETAIL_RECORD_ID, FILE_RECORD_ID, FILE_TITLE_NAME) VALUES (?, ?, 't')",
                         {d, "F" + d}));
            QVERIFY(Exec("INSERT INTO QX_DARCHIVE_DETAIL_FILE_TABLE (FILE_RECORD_ID) VALUES (?)", {"F" + d}));
            QVERIFY(Exec("INSERT INTO QX_DARCHIVE_MASTER_PICTURE_TABLE (DETAIL_RECORD_ID, PICTURE_RECORD_ID, PICTURE_TITLE_NAME) VALUES (?, ?, 't')",
                         {d, "P" + d}));
            QVERIFY(Exec("INSERT INTO QX_DARCHIVE_DETAIL_PICTURE_TABLE (PICTURE_RECORD_ID) VALUES (?)", {"P" + d}));
        }
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        // Declined: nothing goes.
        rec.Answer(false);
        // Saying no also ends the handler with an abort, not with a normal return.
        QVERIFY(Aborted([&] { form.button_deleteClick(nullptr); }));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), 2);
        rec.Answer(true);
        form.button_deleteClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList({"请确认是否删除 ?", "请确认是否删除 ?"}));
        // The list is sorted by document number, which equals the key here, so A1 was the current
        // document when the button was pressed and A2 is left.
        QCOMPARE(ColumnText(form.Query, "DETAIL_RECORD_ID"), QString("A2"));
        // Each table held two rows, one per document. One left means that the chain of A1 went
        // completely and that A2 lost nothing.
        for (const char* table : {"QX_ARCHIVE_DETAIL_TABLE", "QX_DARCHIVE_MASTER_FILE_TABLE", "QX_DARCHIVE_DETAIL_FILE_TABLE",
                                  "QX_DARCHIVE_MASTER_PICTURE_TABLE", "QX_DARCHIVE_DETAIL_PICTURE_TABLE"})
            QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ") + table), 1);
    }

    // The bulk delete takes 120 documents with their attachments and says it is done.
    void bulkDeleteOf120_data() { AddBackendRows(); }
    void bulkDeleteOf120()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        for (int i = 1; i <= 120; ++i) {
            // Padding with zeros keeps the text order equal to the numeric order: the keys run
            // from D001 to D120 and the numbers from 0001 to 0120.
            const QString d = QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY(addDocument("V1", d, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))));
            QVERIFY(Exec("INSERT INTO QX_DARCHIVE_MASTER_FILE_TABLE (DETAIL_RECORD_ID, FILE_RECORD_ID, FILE_TITLE_NAME) VALUES (?, ?, 't')",
                         {d, "F" + d}));
            QVERIFY(Exec("INSERT INTO QX_DARCHIVE_DETAIL_FILE_TABLE (FILE_RECORD_ID) VALUES (?)", {"F" + d}));
            QVERIFY(Exec("INSERT INTO QX_DARCHIVE_MASTER_PICTURE_TABLE (DETAIL_RECORD_ID, PICTURE_RECORD_ID, PICTURE_TITLE_NAME) VALUES (?, ?, 't')",
                         {d, "P" + d}));
            QVERIFY(Exec("INSERT INTO QX_DARCHIVE_DETAIL_PICTURE_TABLE (PICTURE_RECORD_ID) VALUES (?)", {"P" + d}));
        }
        // The document in V2 has a file but no picture. After the bulk delete the document and
        // file tables must therefore hold one row each, and the picture tables none.
        QVERIFY(addDocument("V2", "OTHER", "0001"));
        QVERIFY(Exec("INSERT INTO QX_DARCHIVE_MASTER_FILE_TABLE (DETAIL_RECORD_ID, FILE_RECORD_ID, FILE_TITLE_NAME) VALUES ('OTHER', 'FO', 't')"));
        QVERIFY(Exec("INSERT INTO QX_DARCHIVE_DETAIL_FILE_TABLE (FILE_RECORD_ID) VALUES ('FO')"));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        // Set before show(), since the query opens afterwards. 120 documents take three blocks,
        // 50, 50 and 20, so a delete that went through the loaded rows only would stop short.
        form.Query->FetchBlockSize = 50; // the list reads on in blocks
        form.show();
        QTRY_VERIFY(form.Query->Active());
        rec.Answer(true);
        form.Button_AllDeleteClick(nullptr);
        // Exactly one question and one closing message: the bulk delete must not ask again for
        // each of the 120 documents.
        QCOMPARE(rec.Texts(), QStringList({"该档案的明细删除时，档案明细的电子文件也同时被删除，是否开始删除该档案的全部档案明细 ?",
                                           "数据删除完成"}));
        QVERIFY(form.Query->IsEmpty());
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_DARCHIVE_MASTER_FILE_TABLE"), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_DARCHIVE_DETAIL_FILE_TABLE"), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_DARCHIVE_MASTER_PICTURE_TABLE"), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_DARCHIVE_DETAIL_PICTURE_TABLE"), 0);
    }

    // A document that cannot go ends the bulk delete: those before it stay deleted, it and the rest stay.
    void bulkDeleteStopsAtAChangedDocument_data() { AddBackendRows(); }
    void bulkDeleteStopsAtAChangedDocument()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        for (const char* d : {"A1", "A2", "A3"})
            QVERIFY(addDocument("V1", d, d));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        // Another workstation changes the second document after it was listed.
        QVERIFY(Exec("UPDATE QX_ARCHIVE_DETAIL_TABLE SET DETAIL_ARCHIVE_NAME = '别处' WHERE DETAIL_RECORD_ID = 'A2'"));
        bool failed = false;
        // Called below the button, so there is no question to answer. The return value counts the
        // documents deleted before the stop, here A1 alone, and the flag tells an early end from a
        // complete run.
        QCOMPARE(form.DeleteAllDocuments(&failed), 1);
        QVERIFY(failed);
        QCOMPARE(ColumnText(form.Query, "DETAIL_RECORD_ID"), QString("A2|A3"));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), 2);
        // The failure is told once. A3 is not tried after A2, so it adds no message of its own.
        QCOMPARE(rec.Texts().size(), 1);
    }

    // Opened read-only, the list offers neither writing nor printing nor settings; the attachment
    // lists follow the CURRENCY right.
    void readOnlyDisablesTheButtons_data()
    {
        AddBackendColumn();
        QTest::addColumn<bool>("currency");
        QxTest::ForEachBackend([](const QxTest::TBackendRow& row) {
            row("with 资料") << true;
            row("without 资料") << false;
        });
    }
    void readOnlyDisablesTheButtons()
    {
        QFETCH(bool, currency);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addDocument("V1", "A1", "0001"));
        LogOn(QStringLiteral("U01"), true); // even an administrator gets no settings here
        // The three hooks are saved before they are replaced below, and each comes back when the
        // test ends.
        TKeep<TPrintChooser> chooser(PrintChooser());
        TKeep<TDocumentImportOpener> import(DocumentImportOpener());
        TKeep<TDocumentAttachmentOpeners> attachments(DocumentAttachmentOpeners());
        // All hooks are filled with functions that do nothing. The buttons for import and printing
        // can then be off only because of the read-only mode, not because their hook is missing.
        PrintChooser() = [](const TPrintHandOff&, QWidget*) {};
        DocumentImportOpener() = [](const TDocumentImportRequest&, QWidget*) {};
        DocumentAttachmentOpeners().Files = [](const TDocumentAttachmentRequest&, QWidget*) {};
        DocumentAttachmentOpeners().Pictures = [](const TDocumentAttachmentRequest&, QWidget*) {};
        TMessageRecorder rec;
        // Neither a status lock nor a master is involved here, so nothing but ReadOnly itself can
        // block the writing.
        TVolumes volumes(false);
        TDocumentListSetup setup = setupFor(&volumes.query);
        setup.Master = nullptr;
        setup.ReadOnly = true;
        setup.Rights.Currency = currency;
        TSelectArchivesDetailForm form(setup);
        form.show();
        QTRY_VERIFY(form.Query->Active());
        // The object name goes into the failure text, as the line number alone would not tell
        // which button of the loop was still enabled.
        for (TQXBitButton* b : {form.button_add, form.button_edit, form.button_delete, form.button_find,
                                form.Button_AllDelete, form.Button_Print})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(form.button_Ok->isHidden());
        QCOMPARE(form.button_File->isEnabled(), currency);
        QCOMPARE(form.button_Picture->isEnabled(), currency);
        // Stepping through the volumes only reads and therefore stays available.
        QVERIFY(form.button1_next->isEnabled());
        // The function keys of the disabled buttons do nothing.
        for (int key : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F10, Qt::Key_F11, Qt::Key_F3})
            QTest::keyClick(&form, Qt::Key(key));
        QVERIFY(!form.Query->InEditOrInsert());
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), 1);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
    }

    // With full rights the hooks decide: the import and the attachment lists stay off until set.
    void hooksEnableTheirButtons_data() { AddBackendRows(); }
    void hooksEnableTheirButtons()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        TKeep<TPrintChooser> chooser(PrintChooser());
        TKeep<TDocumentImportOpener> import(DocumentImportOpener());
        TKeep<TDocumentAttachmentOpeners> attachments(DocumentAttachmentOpeners());
        // The hooks are emptied before the form is built. A second form is opened further down
        // once some are set, so each window is judged by the hooks present at its opening.
        PrintChooser() = nullptr;
        DocumentImportOpener() = nullptr;
        DocumentAttachmentOpeners() = {};
        TMessageRecorder rec;
        TVolumes volumes;
        {
            TSelectArchivesDetailForm form(setupFor(&volumes.query));
            form.show();
            QTRY_VERIFY(form.Query->Active());
            QVERIFY(form.button_add->isEnabled());
            QVERIFY(form.Button_AllDelete->isEnabled());
            QVERIFY(!form.button_find->isEnabled());
            QVERIFY(!form.Button_Print->isEnabled());
            QVERIFY(!form.button_File->isEnabled());
            QVERIFY(!form.button_Picture->isEnabled());
            QVERIFY(form.button_Ok->isHidden()); // not an administrator
            // The button is hidden, yet its handler is called directly: the administrator check
            // sits in the handler too and does not depend on the button being out of reach.
            form.button_OkClick(nullptr);
            QCOMPARE(rec.LastText(), QStringLiteral("只有系统管理员才能设置"));
        }
        TDocumentImportRequest got;
        DocumentImportOpener() = [&](const TDocumentImportRequest& r, QWidget*) { got = r; };
        int pictures = 0;
        // Only the picture hook is set and the file hook stays empty, so the two attachment
        // buttons must be decided separately.
        DocumentAttachmentOpeners().Pictures = [&](const TDocumentAttachmentRequest&, QWidget*) { ++pictures; };
        rec.Clear();
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        QVERIFY(form.button_find->isEnabled());
        QVERIFY(form.button_Picture->isEnabled());
        QVERIFY(!form.button_File->isEnabled());
        // The request must name the current volume and its top type and pass the list's own query,
        // so that the import works on the record set the window shows.
        form.button_findClick(nullptr);
        QCOMPARE(got.ArchiveRecordId, QStringLiteral("V1"));
        QCOMPARE(got.TopTypeId, QStringLiteral("001"));
        QCOMPARE(got.Documents, form.Query);
        // No documents: the picture list is not opened.
        form.button_PictureClick(nullptr);
        QCOMPARE(pictures, 0);
        QCOMPARE(rec.LastText(), QStringLiteral("没有档案明细记录,不能有档案明细记录图片资料"));
        form.button_editClick(nullptr);
        QCOMPARE(rec.LastText(), QStringLiteral("没有档案明细记录"));
    }

    // For an administrator the settings button opens the document field settings; afterwards the
    // caption and the opener's button take the document word again.
    void settingsForTheAdministrator_data() { AddBackendRows(); }
    void settingsForTheAdministrator()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // Repeated as administrator after prepare(), which logs the same user on without that
        // right.
        LogOn(QStringLiteral("U01"), true);
        TMessageRecorder rec;
        TModalScript script;
        TVolumes volumes;
        QPushButton caller(QStringLiteral("旧"));
        TDocumentListSetup setup = setupFor(&volumes.query);
        // The form is given the button it was opened from, so that it can rename it after the
        // settings.
        setup.CallerButton = &caller;
        TSelectArchivesDetailForm form(setup);
        form.show();
        QTRY_VERIFY(form.Query->Active());
        QVERIFY(form.button_Ok->isVisible());
        QVERIFY(form.button_Ok->isEnabled());
        QString shown;
        // The step is queued first, because button_OkClick does not return until the settings
        // dialog is closed; the lambda runs while that dialog is open and has to close it.
        script.Then([&](QWidget* w) {
            auto* settings = qobject_cast<TSetArchiveDetailFieldForm*>(w);
            QVERIFY(settings);
            shown = settings->ArchiveTypeId;
            // The word changes while the dialog is open. The new title and the new text of the
            // calling button then show that both are read again after the dialog and not kept from
            // the opening.
            DetailRecordWord = QStringLiteral("卷内文件");
            settings->Button_Close->click();
        });
        form.button_OkClick(nullptr);
        QVERIFY(script.Finished());
        QCOMPARE(shown, QStringLiteral("001"));
        QCOMPARE(form.windowTitle(), QStringLiteral("卷内文件显示窗口"));
        QCOMPARE(caller.text(), QStringLiteral("卷内文件"));
        QVERIFY(form.Query->Active());
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
    }

    // A changed field row rebuilds the list: new captions and columns, and every user's stored
    // layout of the list's grid is gone.
    void changedRowsRebuildTheList_data() { AddBackendRows(); }
    void changedRowsRebuildTheList()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        LogOn(QStringLiteral("U01"), true);
        QVERIFY(addDocument("V1", "A1", "0001", "甲"));
        // Both users have a stored layout for this grid, although only U01 is logged on. A
        // clean-up limited to the current user would leave the row of U02 behind.
        for (const char* user : {"U01", "U02"})
            QVERIFY(Exec("INSERT INTO SYS_ARCHIVE_DETAIL_TABLE (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, FIELD_WIDTH, "
                         "FIELD_ORDER) VALUES (?, 'SelectArchivesDetailForm', 'DBGrid', 'DETAIL_ARCHIVE_NAME', 50, 2)",
                         {QString::fromLatin1(user)}));
        // The control row: U02 also has a layout for the volumes' grid. It must survive, so the
        // clean-up has to go by form and not by user.
        QVERIFY(Exec("INSERT INTO SYS_ARCHIVE_DETAIL_TABLE (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, FIELD_WIDTH, "
                     "FIELD_ORDER) VALUES ('U02', 'ArchiveForm', 'DBGrid', 'ARCHIVE_NAME', 50, 2)"));
        TMessageRecorder rec;
        TModalScript script;
        TVolumes volumes;
        TSelectArchivesDetailForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        QCOMPARE(form.DocumentIdCaption, QStringLiteral("资料编号"));
        script.Then([&](QWidget* w) {
            auto* settings = qobject_cast<TSetArchiveDetailFieldForm*>(w);
            QVERIFY(settings);
            // The edit dialog opens on top of the settings dialog, and the click below blocks
            // until it closes. Its handler is therefore set up before the click.
            WhenModal<TSelectArchiveFieldForm>([](TSelectArchiveFieldForm* d) {
                QVERIFY(d);
                d->QXEdit1->SetText(QStringLiteral("件号"));
                d->Button_ok->click();
            });
            settings->SpeedButton(1)->click();
            // FieldsChanged is the sign that a row was edited. It is checked before closing, since
            // the rebuild tested below depends on a real change.
            QVERIFY(settings->FieldsChanged);
            settings->Button_Close->click();
        });
        form.button_OkClick(nullptr);
        QVERIFY(script.Finished());
        // The new caption has to reach three places: the form's caption, the duplicate message
        // built from it, and the label of the field in the reopened query.
        QCOMPARE(form.DocumentIdCaption, QStringLiteral("件号"));
        QCOMPARE(form.CheckDefs[0].Message, QStringLiteral("件号重复"));
        QCOMPARE(form.Query->FieldInfo(form.Query->FieldIndex("DETAIL_ARCHIVE_ID")).DisplayLabel, QStringLiteral("件号"));
        QVERIFY(form.Query->Active());
        QCOMPARE(ColumnText(form.Query, "DETAIL_RECORD_ID"), QString("A1"));
        QVERIFY(form.PanelShow->isHidden());
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_DETAIL_TABLE WHERE FORM_NAME = 'SelectArchivesDetailForm'"), 0);
        // Of the three stored layouts, the two of this list are gone and the one of ArchiveForm is
        // left.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_DETAIL_TABLE"), 1);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
    }

    // The print hand-off: master-detail kind, index T + "D", both data-set names and a combined
    // print list built afresh, with nothing of an earlier list left in entries 41..80.
    void printHandOff_data() { AddBackendRows(); }
    void printHandOff()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addDocument("V1", "A1", "0001", "甲"));
        QVERIFY(addDocument("V1", "A2", "0002", "乙"));
        TKeep<TPrintChooser> chooser(PrintChooser());
        QList<TPrintHandOff> handed;
        // Each hand-off is copied into the list and no dialog opens, so the test can look at it
        // after the button handler has returned.
        PrintChooser() = [&](const TPrintHandOff& h, QWidget*) { handed << h; };
        TMessageRecorder rec;
        TVolumes volumes;
        TDocumentListSetup setup = setupFor(&volumes.query);
        // The list comes in with 80 entries, as if a combined list had been built in it before.
        // The upper half is filled with STALE, so any entry not rewritten shows up below.
        setup.VolumePrintFields.SetLength(80);
        setup.VolumePrintFields[0] = {QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), QStringLiteral("M"), true, false};
        for (int i = 40; i < 80; ++i)
            setup.VolumePrintFields[i].FieldName = QStringLiteral("STALE");
        TSelectArchivesDetailForm form(setup);
        form.show();
        QTRY_VERIFY(form.Query->Active());
        QVERIFY(form.Button_Print->isEnabled());
        form.Button_PrintClick(nullptr);
        QCOMPARE(handed.size(), 1);
        const TPrintHandOff& h = handed[0];
        QCOMPARE(h.PrintIndex, QStringLiteral("001D"));
        QCOMPARE(h.TemplateKind, 2);
        QCOMPARE(h.MasterDataSetSpec, QStringLiteral("M,ArchiveForm.Query"));
        QCOMPARE(h.DetailDataSetSpec, QStringLiteral("D,SelectArchivesDetailForm.Query"));
        // The report run time finds the list's record set under that name.
        QCOMPARE(FindDataSetComponent(nullptr, h.DetailDataSetSpec.mid(2)), form.Query);
        QCOMPARE(h.TemplateTable, QStringLiteral("SYS_PRINT_ARCHIVE_DETAIL_TABLE"));
        QVERIFY(h.EditRight);
        QCOMPARE(h.PrintFieldsMD.Length(), 80);
        QCOMPARE(h.PrintFieldsMD[0].FieldName, QStringLiteral("ARCHIVE_ID"));
        // The three default document fields take the indexes 40, 41 and 42. The loop then requires
        // 43 to 79 to be blank, so 3 filled and 37 empty entries make up the second half.
        QCOMPARE(h.PrintFieldsMD[40].FieldName, QStringLiteral("DETAIL_ARCHIVE_ID"));
        QCOMPARE(h.PrintFieldsMD[42].FieldName, QStringLiteral("DETAIL_TEXT_NOTE"));
        for (int i = 43; i < 80; ++i)
            QVERIFY2(h.PrintFieldsMD[i].FieldName.isEmpty(), qPrintable(QString::number(i)));
        // The template editor offers the documents as row fields, the volume as single values.
        TTabuloSetup design;
        // The same field list is given to the template editor, which has to split it by letter: D
        // entries go to the row fields, M entries to the single values. Blank entries must appear
        // in neither list box.
        design.PrintType = QStringLiteral("MD");
        design.PrintFields = h.PrintFieldsMD;
        TTabuloForm editor(design);
        const auto items = [](QListWidget* list) {
            QStringList out;
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
            return out;
        };
        QCOMPARE(items(editor.DetailListBox), (QStringList{QStringLiteral("资料编号"), QStringLiteral("资料名称"),
                                                           QStringLiteral("备注")}));
        QCOMPARE(items(editor.MasterListBox), QStringList{QStringLiteral("档案编号")});
        // The export: the volume heading, then one numbered row per document.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("documents.xlsx"));
        QVERIFY(WriteHandOffWorkbook(h, path));
        const TXlsxSheet sheet = ReadXlsx(path);
        QVERIFY2(sheet.Ok, qPrintable(sheet.Error));
        // Rows 1 and 2 hold the volume's captions and values, row 3 the document captions, and the
        // documents start in row 4. Column A is taken by the running number, so the document
        // number stands in B and the title in C.
        QCOMPARE(sheet.At("A1").Value, QStringLiteral("档案编号"));
        QCOMPARE(sheet.At("A2").Value, QStringLiteral("WS-1"));
        QCOMPARE(sheet.At("B2").Value, QStringLiteral("第一卷"));
        QCOMPARE(sheet.At("A3").Value, QStringLiteral("序号"));
        QCOMPARE(sheet.At("B3").Value, QStringLiteral("资料编号"));
        QCOMPARE(sheet.At("C4").Value, QStringLiteral("甲"));
        QCOMPARE(sheet.At("C5").Value, QStringLiteral("乙"));
    }

    // The workspace's documents button opens the list over its current volume, with its query as master.
    void workspaceButtonOpensTheList_data() { AddBackendRows(); }
    void workspaceButtonOpensTheList()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // The workspace works with stored rights and not with a setup passed in by the test, so
        // the user needs a row of his own in the database.
        QVERIFY(AddUserWithRights(QStringLiteral("U01"), false, 2, QStringLiteral("1111111")));
        QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'V2'"));
        QVERIFY(addDocument("V2", "B1", "0001", "乙"));
        // Saved before RegisterArchiveFormLists() puts the real openers in, so that later tests
        // find the hooks as they were.
        TKeep<TVolumeListOpeners> openers(VolumeListOpeners());
        RegisterArchiveFormLists();
        TMessageRecorder rec;
        TModalScript script;
        // The workspace asks twice while it starts, first for the type and then for the search.
        // Both answers are queued in that order before it is shown.
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm workspace;
        workspace.show();
        // Starting includes both dialogs and the first load, so this wait gets ten seconds instead
        // of the five that QTRY_VERIFY allows.
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.Initialising, 10000);
        QVERIFY(script.Finished());
        // Moves away from the first volume. Only then does a heading with WS-2 prove that the list
        // follows the current volume.
        QVERIFY(workspace.Query->Locate(QStringLiteral("ARCHIVE_RECORD_ID"), {QStringLiteral("V2")}));
        QVERIFY(workspace.SpeedButton1->isEnabled());
        // Filled inside the dialog step and compared after it. A failed check within the lambda
        // leaves only the lambda, so the main comparisons are made in the test function itself.
        QString heading, refusal, documents;
        bool buttonOffMeanwhile = false;
        // Dialogs counted as unexpected during the start are set aside, so the check below
        // concerns the documents button alone.
        const int unexpectedBefore = script.Unexpected;
        script.Then([&](QWidget* w) {
            auto* list = qobject_cast<TSelectArchivesDetailForm*>(w);
            QVERIFY(list);
            // The opener must be off while its list is open, so that a second list cannot be
            // started over the same volume; after closing it is on again.
            buttonOffMeanwhile = !workspace.SpeedButton1->isEnabled();
            heading = list->Label240->Caption();
            documents = ColumnText(list->Query, "DETAIL_RECORD_ID");
            QVERIFY(list->Query->QyMaster() == workspace.Query);
            // A master-detail template binds the workspace's volumes and the list's documents.
            QVERIFY(FindDataSetComponent(nullptr, QStringLiteral("ArchiveForm.Query")) == workspace.Query);
            QVERIFY(FindDataSetComponent(nullptr, QStringLiteral("SelectArchivesDetailForm.Query")) == list->Query);
            // V2 is verified, so a refusal here shows that the status lock of the workspace's own
            // query reaches the list opened by the button.
            QVERIFY(Aborted([&] { list->Query->AddRecord(); }));
            refusal = rec.LastText();
            list->button_closeClick(nullptr);
        });
        // Returns only after the queued step has closed the list, so the locals filled there can
        // be compared straight away.
        workspace.SpeedButton1->click();
        QVERIFY(script.Finished());
        QVERIFY2(script.Unexpected == unexpectedBefore, qPrintable(script.UnexpectedTitles.join(" | ")));
        QVERIFY(buttonOffMeanwhile);
        QVERIFY(workspace.SpeedButton1->isEnabled());
        QVERIFY2(heading.contains(QStringLiteral("WS-2")), qPrintable(heading));
        QCOMPARE(documents, QStringLiteral("B1"));
        QCOMPARE(refusal, QStringLiteral("主档纪录状态为： “ 已审核 ”的从档不能增加新记录"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the output of moc has to be included here,
// after the class; without it the program would not link.
QX_TEST_MAIN(TestDocumentList)
#include "test_documentlist.moc"
