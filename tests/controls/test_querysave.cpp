// The record set when a record is saved, deleted or verified: status locks,
// field checks, duplicate and existence checks, the write itself, held-back
// deletes and a second workstation changing the row in between.
#include "DialectUnit.h"
#include "ExceptionUnit.h"
#include "MessageRecorder.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "QXWidgetBindingUnit.h"
#include "SchemaUnit.h"
#include "SecondWorkstation.h"
#include "SqlHelpers.h"
#include "TestDatabase.h"
#include "TransactionScopeUnit.h"
#include <QApplication>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QTest>
#include <memory>

namespace {

const QString Second = QStringLiteral("qx_second_workstation");

// QFAIL records the failure and returns from this helper, so a test that calls it runs on with its
// next line. The values are bound in the order of the question marks; the default of none serves
// plain statements.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

using QxTest::Count;
using QxTest::Text;

// Volumes R1 (未审核, 0001) and R2 (已审核, 0002); documents D1, D2 of R1 and D3 of R2.
void makeTables()
{
    // Two columns are NOT NULL, the key and ARCHIVE_NAME, so a new volume needs both before the
    // database takes it. failedWriteLeavesRecordInEdit uses the second to make an update fail, and
    // the default of STATUS to see whether a saved row is read back. AMOUNT keeps four decimals
    // where the backend enforces the scale.
    exec("CREATE TABLE VOL (ARCHIVE_RECORD_ID VARCHAR(20) NOT NULL PRIMARY KEY, ARCHIVE_ID VARCHAR(20), "
         "ARCHIVE_NAME VARCHAR(50) NOT NULL, ARCHIVE_TYPE_ID VARCHAR(10), AMOUNT NUMERIC(20,4), CREATE_DATE DATE, "
         "STATUS VARCHAR(10) DEFAULT '未审核', VERIFY_NAME VARCHAR(20), VERIFY_DATE DATE)");
    // The reference to VOL makes the order of writes matter: documents go in after their volume
    // and must be removed before it, also in the statements the second workstation runs.
    exec("CREATE TABLE DOC (DOC_ID VARCHAR(20) NOT NULL PRIMARY KEY, "
         "ARCHIVE_RECORD_ID VARCHAR(20) REFERENCES VOL (ARCHIVE_RECORD_ID), DOC_NAME VARCHAR(50), STATUS VARCHAR(10))");
    const QString vol = "INSERT INTO VOL (ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, ARCHIVE_TYPE_ID, STATUS) "
                        "VALUES (?, ?, ?, ?, ?)";
    // The numbers 0001 and 0002 are the highest stored, so a four-digit counter gives 0003 to the
    // next volume. Several tests rely on that value, and on 0001 being taken by a volume of type
    // G001.
    exec(vol, {"R1", "0001", "案卷一", "G001", "未审核"});
    exec(vol, {"R2", "0002", "案卷二", "G002", "已审核"});
    const QString doc = "INSERT INTO DOC (DOC_ID, ARCHIVE_RECORD_ID, DOC_NAME, STATUS) VALUES (?, ?, ?, ?)";
    exec(doc, {"D1", "R1", "文件一", "未审核"});
    exec(doc, {"D2", "R1", "文件二", "未审核"});
    exec(doc, {"D3", "R2", "文件三", "未审核"});
}

// The fixed order puts R1 first, and tests that edit or delete without a Locate before it count on
// R1 being the current row after opening. The condition is placed as written before ORDER BY, so
// it must bring its own WHERE; "WHERE 1 = 0" opens an empty list.
std::unique_ptr<TQXQuery> openVolumes(const QString& where = {})
{
    auto q = std::make_unique<TQXQuery>();
    q->SetTableName("VOL");
    q->SetSql("SELECT * FROM VOL " + where + " ORDER BY ARCHIVE_RECORD_ID");
    q->OpenQuery();
    return q;
}

// The volume is bound as a parameter, and the order by DOC_ID makes D1 the current row of R1's two
// documents. For R2 the list holds D3 alone.
std::unique_ptr<TQXQuery> openDocuments(const QString& volume)
{
    auto q = std::make_unique<TQXQuery>();
    q->SetTableName("DOC");
    q->SetSql("SELECT * FROM DOC WHERE ARCHIVE_RECORD_ID = ? ORDER BY DOC_ID", {volume});
    q->OpenQuery();
    return q;
}

// Builds a check that compares one field, Fields[0], and names the same field as KeyField, which
// is where the focus goes on a refusal when no FocusControl is set. The head must end in "WHERE "
// because the comparison follows it. With duplicate true a found row refuses the save; with false
// a missing row does.
TCheckData check(const QString& head, const QString& field, const QString& column, const QString& kind,
                 const QString& message, bool duplicate = true)
{
    TCheckData c;
    c.SelectHead = head;
    c.Fields[0].FieldName = field;
    c.Fields[0].ColumnName = column;
    c.Fields[0].Kind = kind;
    c.KeyField = field;
    c.Message = message;
    c.IsDuplicateCheck = duplicate;
    return c;
}

// The check used most here: with the volumes of makeTables it refuses 0001 and 0002 for a new
// record and lets 0003 through.
TCheckData archiveIdCheck()
{
    return check("SELECT ARCHIVE_ID FROM VOL WHERE ", "ARCHIVE_ID", "ARCHIVE_ID", "C", "档案编号重复");
}

// The kinds used are C for text, N for numbers and D for dates. The caption is what a refusal
// shows, so "金额" leads to "金额是错误的数据".
TFieldsData column(const QString& name, const QString& caption, const QString& kind, bool required = false)
{
    TFieldsData d;
    d.FieldName = name;
    d.Caption = caption;
    d.Kind = kind;
    d.Required = required;
    d.Visible = true;
    return d;
}

// A rule for a generated value. Kind C with 4 digits counts on from the stored numbers, 0002
// giving 0003. Kind T with 12 digits and the prefix 3 is built from the server clock: 2024-01-02
// 09:05:07 gives 3240102090507.
TInsertData rule(const QString& field, const QString& kind, int digits = 0, const QString& prefix = {})
{
    TInsertData r;
    r.FieldName = field;
    r.Caption = field;
    r.Kind = kind;
    r.Digits = digits;
    r.Prefix = prefix;
    return r;
}

using QxTest::TSecondWorkstation;

// Starts a new volume with the given key and name.
void addVolume(TQXQuery& q, const QString& key, const QString& name)
{
    // AddRecord has to come first: it starts the insert and fills in the generated values, so a
    // text set afterwards replaces a generated one instead of being replaced by it.
    q.AddRecord();
    q.SetText("ARCHIVE_RECORD_ID", key);
    q.SetText("ARCHIVE_NAME", name);
}

// A data-aware edit as the query sees one.
class TFieldEdit : public QLineEdit, public TQXFieldLink {
public:
    // The parent window owns the edit, while the record set is merely pointed at. The query finds
    // the edit by comparing both answers of the link, its data set and its field name, with its
    // own.
    TFieldEdit(QWidget* parent, QObject* dataSet, const QString& field)
        : QLineEdit(parent), m_dataSet(dataSet), m_field(field) {}
    QObject* LinkedDataSet() const override { return m_dataSet; }
    QString LinkedField() const override { return m_field; }

private:
    // Not owned: the record set may be destroyed before the edit, so this class hands the pointer
    // out and does not use it itself.
    QObject* m_dataSet;
    QString m_field;
};

} // namespace

// QtTest runs each slot once for every row its _data partner adds, and most rows exist once per
// backend. A test opens its database, creates its own tables and then checks three places: the
// messages recorded, the state of the record set, and the stored rows read by separate statements.
// A refused operation is recognised by EAbort after its message, or by a database exception that
// reaches the caller. Nothing is carried from one row to the next, apart from what cleanup resets.
class TestQuerySave : public QObject {
    Q_OBJECT

private slots:
    // The required-field and focus cases reach the controls through the binding.
    void initTestCase() { InstallWidgetBinding(); }
    // QtTest calls this after each row of each test, also after a failed one, so what a test set
    // globally does not reach the next one.
    void cleanup()
    {
        // The clock set in keyIsGeneratedAgainOnlyOnce holds a reference to a local counter of
        // that test. Left in place, it would be called after the counter is gone.
        SetServerClock({});
        TQXQuery::ReleaseReaderConnections(QXDatabaseName);
    }

    // ---- Status locks -------------------------------------------------------

    void statusLockTexts_data()
    {
        // The backend column must be added before the others: row() has already given its value
        // when the << operators supply the rest, and QtTest matches values to columns by position.
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("endList"); // the lists name the locked status instead of the open one
        QTest::addColumn<QString>("statusMsg");
        QTest::addColumn<QString>("expected");
        struct Case {
            const char* name;
            const char* op;
            bool endList;
            const char* msg;
            const char* expected;
        };
        // The blanks are part of the expected text and differ between the two kinds of list. The
        // delete text has one blank before the opening quote with the open status listed, and two
        // with the locked status listed. Evening them out would make the comparison fail.
        const Case cases[] = {
            {"edit", "edit", false, "", "状态为： “ 已审核 ”  的记录不能编辑"},
            {"edit, end list", "edit", true, "", "状态为： “ 已审核 ”  的记录不能编辑"},
            {"delete", "delete", false, "", "状态为： “ 已审核 ”   的记录不能删除"},
            {"delete, end list", "delete", true, "", "状态为：  “ 已审核 ”   的记录不能删除"},
            {"add detail", "addDetail", false, "", "主档纪录状态为： “ 已审核 ”的从档不能增加新记录"},
            {"add detail, msg", "addDetail", false, "案卷", "案卷的状态是 “ 已审核 ” , 不能增加新的记录"},
            {"add detail, end list", "addDetail", true, "", "主档纪录状态为：  “已审核 ”  的从档不能增加新记录"},
            {"add detail, end list, msg", "addDetail", true, "案卷", "案卷的状态是 “已审核 ” , 不能增加新的记录"},
            {"edit detail", "editDetail", false, "", "主档纪录状态为： “ 已审核 ”的记录不能编辑"},
            {"edit detail, msg", "editDetail", false, "案卷", "案卷的状态是 “ 已审核 ” , 不能修改记录"},
            {"edit detail, end list", "editDetail", true, "", "主档纪录状态为：  “已审核 ”  的记录不能编辑"},
            {"edit detail, end list, msg", "editDetail", true, "案卷", "案卷的状态是 “已审核 ” , 不能修改记录"},
            {"delete detail", "deleteDetail", false, "", "主档纪录状态为： “ 已审核 ”   的记录不能删除"},
            {"delete detail, end list, msg", "deleteDetail", true, "案卷", "案卷的状态是 “ 已审核 ” , 该记录不能删除"},
            {"add detail, empty master", "addEmpty", false, "", "主数据库页面没有数据纪录，从数据页面不能有新的纪录"},
        };
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const Case& c : cases)
                row(c.name) << QString(c.op) << c.endList << QString(c.msg) << QString(c.expected);
        });
    }
    void statusLockTexts()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, op);
        QFETCH(bool, endList);
        QFETCH(QString, statusMsg);
        QFETCH(QString, expected);
        makeTables();
        // With an empty master there is no status to judge by, so adding a detail must be refused
        // for the missing master record instead.
        auto vol = openVolumes(op == "addEmpty" ? "WHERE 1 = 0" : "");
        vol->ActiveStatus = true;
        // Both ways lock R2, whose status is 已审核: the end value names that status as locked, while
        // the edit value names 未审核 as the open one, which R2 does not have. The refusal is the
        // same in substance and differs in its wording.
        if (endList)
            vol->SetStatusEditEndValue("已审核");
        else
            vol->SetStatusEditValue("未审核");
        // Without this the delete cases could bring up the confirmation question, and the lock's
        // text would no longer be the one recorded message.
        vol->SkipDeleteConfirm = true;
        if (op != "addEmpty")
            QVERIFY(vol->Locate("ARCHIVE_RECORD_ID", {"R2"}));
        auto doc = openDocuments("R2");
        // Linking the volume as master makes the document list judge by the volume's status. D3
        // itself has the status 未审核, so a refusal on this list can come from the master alone.
        doc->SetQyMaster(vol.get());
        doc->StatusMsg = statusMsg;
        doc->SkipDeleteConfirm = true;

        TMessageRecorder rec;
        // "addEmpty" does not end in "Detail" but acts on the document list as well, hence the
        // second condition. The plain edit and delete cases act on the volume.
        TQXQuery* target = op.endsWith("Detail") || op == "addEmpty" ? doc.get() : vol.get();
        if (op == "edit" || op == "editDetail")
            QVERIFY_THROWS_EXCEPTION(EAbort, target->EditRecord());
        else if (op == "delete" || op == "deleteDetail")
            QVERIFY_THROWS_EXCEPTION(EAbort, target->DeleteRecord());
        else
            QVERIFY_THROWS_EXCEPTION(EAbort, target->AddRecord());
        QCOMPARE(rec.Texts(), QStringList{expected});
        QCOMPARE(target->State(), dsBrowse);
        // Reads as: after a delete the switch must be off again, even though the delete was
        // refused. For the edit and add cases the second half is true, so the switch is not
        // examined there.
        QVERIFY(!target->SkipDeleteConfirm || !op.startsWith("delete"));
        QVERIFY(!target->LastSaveOk);
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 2);
        QCOMPARE(Count("SELECT COUNT(*) FROM DOC"), 3);
    }

    void statusLocksLetThrough_data() { QxTest::AddBackendRows(); }
    void statusLocksLetThrough()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        auto vol = openVolumes();
        vol->ActiveStatus = true;
        // SetStatusEditValue adds to the allowed statuses. After the second call below, both 未审核
        // and 已审核 are open, which is why R2 can then be edited.
        vol->SetStatusEditValue("未审核");
        TMessageRecorder rec;
        // An open status may be edited.
        vol->EditRecord();
        vol->CancelRecord();
        // A second allowed status opens the locked record too.
        QVERIFY(vol->Locate("ARCHIVE_RECORD_ID", {"R2"}));
        vol->SetStatusEditValue("已审核");
        vol->EditRecord();
        vol->CancelRecord();
        QVERIFY(rec.IsEmpty());

        // A held-back delete skips the record's own lock but never the master's.
        auto locked = openVolumes();
        locked->ActiveStatus = true;
        locked->SetStatusEditValue("未审核");
        QVERIFY(locked->Locate("ARCHIVE_RECORD_ID", {"R2"}));
        // PostOnly holds the delete back in the list, and such a delete passes the record's own
        // status lock. The pending count of 1 shows that it was taken up and not silently dropped.
        locked->PostOnly = true;
        locked->SkipDeleteConfirm = true;
        locked->DeleteRecord();
        QVERIFY(locked->LastSaveOk);
        QCOMPARE(locked->PendingUpdateCount(), 1);
        QVERIFY(rec.IsEmpty());

        auto doc = openDocuments("R2");
        doc->SetQyMaster(locked.get());
        QVERIFY(locked->Locate("ARCHIVE_RECORD_ID", {"R1"}));
        auto master = openVolumes();
        master->ActiveStatus = true;
        master->SetStatusEditValue("未审核");
        QVERIFY(master->Locate("ARCHIVE_RECORD_ID", {"R2"}));
        // Replaces the master set above. The first one stands on R1, whose status is open, and
        // this one on R2, whose status is not, so the refusal below shows that the new master is
        // the one asked and that PostOnly does not get past it.
        doc->SetQyMaster(master.get());
        doc->PostOnly = true;
        doc->SkipDeleteConfirm = true;
        QVERIFY_THROWS_EXCEPTION(EAbort, doc->DeleteRecord());
        QCOMPARE(rec.LastText(), QString("主档纪录状态为： “ 已审核 ”   的记录不能删除"));
    }

    void verifyChangesALockedRecord_data() { QxTest::AddBackendRows(); }
    void verifyChangesALockedRecord()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        // With the type emptied, an ordinary save of R2 would be refused twice over, by the status
        // lock and by the required field. Verification has to pass both.
        exec("UPDATE VOL SET ARCHIVE_TYPE_ID = NULL WHERE ARCHIVE_RECORD_ID = 'R2'");
        auto vol = openVolumes();
        vol->ActiveStatus = true;
        vol->SetStatusEditValue("未审核");
        TFieldsDataArray fields;
        fields.Append(column("ARCHIVE_TYPE_ID", "类别", "C", true));
        vol->SetFieldsData(fields);
        QVERIFY(vol->Locate("ARCHIVE_RECORD_ID", {"R2"}));
        // These two values are what VerifyRecord writes to VERIFY_NAME and VERIFY_DATE; they must
        // be set before the call.
        vol->UserNameValue = "审核员";
        vol->WorkDateValue = "2024-03-05";
        TMessageRecorder rec;
        // Locked for the user, and its empty required field would refuse a typed save.
        vol->VerifyRecord("未审核");
        QVERIFY(rec.IsEmpty());
        QVERIFY(vol->LastSaveOk);
        QCOMPARE(vol->State(), dsBrowse);
        // The switch that marks a change made by the program must be off again, or the user's next
        // save would run under it.
        QVERIFY(!vol->SystemChange);
        QCOMPARE(Text("SELECT STATUS FROM VOL WHERE ARCHIVE_RECORD_ID = 'R2'"), QString("未审核"));
        QCOMPARE(Text("SELECT VERIFY_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R2'"), QString("审核员"));
        // Read through VariantToText so that one expected text serves both backends, whatever type
        // the driver returns for a date.
        QCOMPARE(VariantToText(QueryValues(QXDatabaseName, "SELECT VERIFY_DATE FROM VOL WHERE ARCHIVE_RECORD_ID = 'R2'")),
                 QString("2024-03-05"));
        QCOMPARE(vol->Text("VERIFY_NAME"), QString("审核员"));
    }

    // ---- Field checks ------------------------------------------------------------

    void twoDigitYearWindow_data()
    {
        // No backend column here: the conversion is a static function and needs no database.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("referenceYear");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("four digits") << "2024-2-3" << 2026 << "2024-02-03";
        QTest::newRow("two digits, this century") << "24-2-3" << 2026 << "2024-02-03";
        // The window covers a hundred years and starts seventy years before the reference year.
        // For 2026 it runs from 1956 to 2055, so 56 becomes 1956 and 55 becomes 2055. For 2019 it
        // starts at 1949, so 50 becomes 1950, while with 2026 the same 50 becomes 2050.
        QTest::newRow("two digits, window start") << "56-1-1" << 2026 << "1956-01-01";
        QTest::newRow("two digits, just before the window") << "55-12-31" << 2026 << "2055-12-31";
        QTest::newRow("one digit") << "5-6-7" << 2026 << "2005-06-07";
        QTest::newRow("window moves with the year") << "50-1-1" << 2026 << "2050-01-01";
        QTest::newRow("window moves with the year, earlier") << "50-1-1" << 2019 << "1950-01-01";
        // Four typed digits switch the window off, even when the year is small: 0024 stays the
        // year 24 and does not become 2024.
        QTest::newRow("padded year is taken as written") << "0024-1-1" << 2026 << "0024-01-01";
        // With two parts the missing year is the reference year itself, not one from the window.
        QTest::newRow("month and day only") << "3-4" << 2026 << "2026-03-04";
        QTest::newRow("blanks around") << " 2024-02-03 " << 2026 << "2024-02-03";
        QTest::newRow("no such day") << "2024-02-30" << 2026 << "";
        QTest::newRow("other separator") << "2024/02/03" << 2026 << "";
        QTest::newRow("with a time") << "2024-02-03 10:00" << 2026 << "";
        QTest::newRow("letters") << "2024-Feb-03" << 2026 << "";
        QTest::newRow("empty") << "" << 2026 << "";
    }
    void twoDigitYearWindow()
    {
        QFETCH(QString, typed);
        QFETCH(int, referenceYear);
        QFETCH(QString, expected);
        QDate date;
        const bool ok = TQXQuery::TextToDateValue(typed, &date, referenceYear);
        QCOMPARE(ok, !expected.isEmpty());
        // After a refusal the date is not looked at; callers have the return value to go by.
        if (ok)
            QCOMPARE(date.toString("yyyy-MM-dd"), expected);
    }

    void fieldChecks_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("controlText");
        QTest::addColumn<QString>("message");  // empty: saved
        QTest::addColumn<QString>("stored");
        struct Case {
            const char* name;
            const char* field;
            const char* typed;
            const char* control;
            const char* message;
            const char* stored;
        };
        const Case cases[] = {
            {"required empty", "ARCHIVE_TYPE_ID", "", "", "类别必须有一个值", ""},
            {"required, lookup shows text", "ARCHIVE_TYPE_ID", "", "文书", "", ""},
            {"number", "AMOUNT", " 12.5 ", "", "", "12.5"},
            {"not a number", "AMOUNT", "12a", "", "金额是错误的数据", ""},
            {"thousands comma", "AMOUNT", "1,200", "", "金额是错误的数据", ""},
            {"infinite", "AMOUNT", "inf", "", "金额是错误的数据", ""},
            {"date rewritten", "CREATE_DATE", "2024-2-3", "", "", "2024-02-03"},
            {"two-digit year", "CREATE_DATE", "24-12-1", "", "", "2024-12-01"},
            {"no such date", "CREATE_DATE", "2024-02-30", "", "日期是错误的数据", ""},
        };
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const Case& c : cases)
                row(c.name) << QString(c.field) << QString(c.typed)
                                                                  << QString(c.control) << QString(c.message)
                                                                  << QString(c.stored);
        });
    }
    void fieldChecks()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, controlText);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        makeTables();
        QWidget window;
        auto* lookup = new QLineEdit(&window);
        lookup->setText(controlText);
        TFieldsDataArray fields;
        fields.Append(column("ARCHIVE_RECORD_ID", "编号", "C"));
        fields.Append(column("ARCHIVE_TYPE_ID", "类别", "C", true));
        fields.Append(column("AMOUNT", "金额", "N"));
        fields.Append(column("CREATE_DATE", "日期", "D"));
        // Required and numeric, yet VOL has no such column. If the save did not pass over entries
        // without a field, each row of this test would be refused here.
        fields.Append(column("NOT_A_FIELD", "无", "N", true)); // ignored
        fields[1].Control = lookup;
        auto vol = openVolumes();
        vol->SetFieldsData(fields);
        TMessageRecorder rec;
        addVolume(*vol, "R3", "案卷三");
        // The type is required, so rows that test another field must fill it; otherwise its
        // message would come instead of the one expected.
        if (field != "ARCHIVE_TYPE_ID")
            vol->SetText("ARCHIVE_TYPE_ID", "G003");
        // Set after the type on purpose: in the two rows about ARCHIVE_TYPE_ID this is the line
        // that leaves it empty.
        vol->SetText(field, typed);
        if (message.isEmpty()) {
            vol->SaveRecord();
            QVERIFY(rec.IsEmpty());
            QVERIFY(vol->LastSaveOk);
            const QVariant v = QueryValues(QXDatabaseName, "SELECT " + field + " FROM VOL WHERE ARCHIVE_RECORD_ID = 'R3'");
            // A column with four decimals can return 12.5000 for 12.5, so trailing zeros are
            // trimmed before the comparison. An empty value skips the trimming, and QString()
            // equals the empty expected text.
            QCOMPARE(VariantToText(v).isEmpty() ? QString() : TrimDecimalText(VariantToText(v)), stored);
            // The list itself must show the rewritten value too: after "2024-2-3" was typed it
            // reads 2024-02-03.
            QCOMPARE(vol->Text(field), stored);
        } else {
            QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
            QCOMPARE(rec.Texts(), QStringList{message});
            QCOMPARE(vol->State(), dsInsert);
            QVERIFY(!vol->LastSaveOk);
            QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 2);
        }
    }

    void refusedCheckFocusesItsControl_data() { QxTest::AddBackendRows(); }
    void refusedCheckFocusesItsControl()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        QWidget window;
        // The window is the parent so that the query can find its edits, but the unique_ptr
        // deletes the query. That works because vol is declared after window and so destroyed
        // first, which takes it off the window's list of children before the window deletes the
        // rest.
        auto vol = std::make_unique<TQXQuery>(&window);
        vol->SetTableName("VOL");
        vol->OpenQuery();
        auto* other = new QLineEdit(&window);
        auto* typeEdit = new TFieldEdit(&window, vol.get(), "ARCHIVE_TYPE_ID");
        auto* idEdit = new TFieldEdit(&window, vol.get(), "ARCHIVE_ID");
        auto* chosen = new QLineEdit(&window);
        window.show();
        // QApplication::focusWidget reports a widget of the active window, so the comparisons
        // below mean something once the window has become active.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TFieldsDataArray fields;
        fields.Append(column("ARCHIVE_TYPE_ID", "类别", "C", true));
        TCheckDataArray checks;
        checks.Append(archiveIdCheck());
        vol->SetFieldsData(fields);
        vol->SetCheckData(checks);
        TMessageRecorder rec;
        addVolume(*vol, "R3", "案卷三");
        vol->SetText("ARCHIVE_ID", "0001");
        struct Step {
            QWidget* focusControl;
            QString typeId;
            QWidget* expected;
        };
        // A required field goes to its edit; a refused check to its own control, else to the key field's edit.
        const Step steps[] = {{nullptr, "", typeEdit}, {nullptr, "G001", idEdit}, {chosen, "G001", chosen}};
        // The steps share one record, since a refused save leaves it in insert. Step one has no
        // type and stops at the required field. Step two has a type, so the save gets as far as
        // the duplicate check, where 0001 is found. Step three repeats that with a control of its
        // own named.
        for (const Step& step : steps) {
            // Takes the focus away first; otherwise a step could pass with the focus left where
            // the step before had put it.
            other->setFocus();
            // The array was handed over earlier, and a change made to it here still counts in the
            // next save. The record set works on the caller's checks, not on a snapshot of them.
            checks[0].FocusControl = step.focusControl;
            vol->SetText("ARCHIVE_TYPE_ID", step.typeId);
            QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
            QCOMPARE(QApplication::focusWidget(), step.expected);
        }
    }

    // ---- Duplicate and existence checks ----------------------------------------------

    void duplicateScopes_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<bool>("refused");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The scope is the type. Volume R1 holds 0001 under G001, so the same number is
            // refused there, while no volume of type G009 has it.
            row("same type") << "G001" << true;
            row("other type") << "G009" << false;
        });
    }
    void duplicateScopes()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, typeId);
        QFETCH(bool, refused);
        makeTables();
        TCheckDataArray checks;
        checks.Append(archiveIdCheck());
        // The condition is appended to the comparison, so it starts with " AND ", and its question
        // mark takes its value from ExtraValues.
        checks[0].ExtraCondition = " AND ARCHIVE_TYPE_ID = ?";
        auto vol = openVolumes();
        vol->SetCheckData(checks);
        TMessageRecorder rec;
        addVolume(*vol, "R3", "案卷三");
        vol->SetText("ARCHIVE_TYPE_ID", typeId);
        vol->SetText("ARCHIVE_ID", "0001");
        checks[0].ExtraValues = {typeId}; // the window sets the scope just before saving
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
            QCOMPARE(rec.Texts(), QStringList{"档案编号重复"});
            QCOMPARE(vol->State(), dsInsert);
        } else {
            vol->SaveRecord();
            QVERIFY(rec.IsEmpty());
        }
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), refused ? 2 : 3);
    }

    void checkKinds_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: saved
        struct Case {
            const char* name;
            const char* head;
            const char* field;
            const char* kind;
            const char* typed;
            const char* message;
        };
        // The kind decides how the typed text is compared, and small letters count like capitals.
        // A date is matched by its day: "2024-1-31" finds the stored 2024-01-31. A check that
        // cannot run refuses the save with the general database message instead of letting the
        // record through unchecked.
        const Case cases[] = {
            {"number found", "SELECT AMOUNT FROM VOL WHERE ", "AMOUNT", "N", "10.5", "重复"},
            {"number, other value", "SELECT AMOUNT FROM VOL WHERE ", "AMOUNT", "n", "10.25", ""},
            {"date found as typed", "SELECT CREATE_DATE FROM VOL WHERE ", "CREATE_DATE", "D", "2024-1-31", "重复"},
            {"date, other day", "SELECT CREATE_DATE FROM VOL WHERE ", "CREATE_DATE", "d", "2024-02-01", ""},
            {"statement cannot run", "SELECT X FROM NO_SUCH_TABLE WHERE ", "ARCHIVE_NAME", "C", "新", "数据库操作过程发生错误"},
        };
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const Case& c : cases)
                row(c.name) << QString(c.head) << QString(c.field)
                                                                  << QString(c.kind) << QString(c.typed)
                                                                  << QString(c.message);
        });
    }
    void checkKinds()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, head);
        QFETCH(QString, field);
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        makeTables();
        // Gives R1 a number and a date to be found. The other rows stay null in both columns, so a
        // match can come from R1 alone.
        exec("UPDATE VOL SET AMOUNT = 10.5, CREATE_DATE = ? WHERE ARCHIVE_RECORD_ID = 'R1'", {QDate(2024, 1, 31)});
        TCheckDataArray checks;
        checks.Append(check(head, field, field, kind, "重复"));
        auto vol = openVolumes();
        vol->SetCheckData(checks);
        TMessageRecorder rec;
        addVolume(*vol, "R3", "新");
        vol->SetText(field, typed);
        if (message.isEmpty()) {
            vol->SaveRecord();
            QVERIFY(rec.IsEmpty());
            QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 3);
        } else {
            QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
            QCOMPARE(rec.Texts(), QStringList{message});
            QCOMPARE(vol->State(), dsInsert);
            QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 2);
        }
    }

    void duplicateCheckOnEdit_data() { QxTest::AddBackendRows(); }
    void duplicateCheckOnEdit()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        TCheckDataArray checks;
        checks.Append(archiveIdCheck());
        auto vol = openVolumes();
        vol->SetCheckData(checks);
        TMessageRecorder rec;
        // The record's own number would be "found": an unchanged number is not checked.
        vol->EditRecord();
        vol->SetText("ARCHIVE_NAME", "改名");
        vol->SaveRecord();
        QVERIFY(rec.IsEmpty());
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), QString("改名"));
        // A number changed to another volume's is refused and the record stays in edit.
        vol->EditRecord();
        vol->SetText("ARCHIVE_ID", "0002");
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
        QCOMPARE(rec.Texts(), QStringList{"档案编号重复"});
        QCOMPARE(vol->State(), dsEdit);
        QCOMPARE(Text("SELECT ARCHIVE_ID FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), QString("0001"));
        // Skipped when empty.
        checks[0].SkipWhenEmpty = true;
        // Gives R2 an empty number, so that an empty number in R1 would be found as a duplicate if
        // the check ran. The save below can pass because the check is skipped, not because nothing
        // matches.
        exec("UPDATE VOL SET ARCHIVE_ID = '' WHERE ARCHIVE_RECORD_ID = 'R2'");
        vol->SetText("ARCHIVE_ID", "");
        rec.Clear();
        vol->SaveRecord();
        QVERIFY(rec.IsEmpty());
        QVERIFY(vol->LastSaveOk);
    }

    void quoteInCheckedAndSavedValue_data() { QxTest::AddBackendRows(); }
    void quoteInCheckedAndSavedValue()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        TCheckDataArray checks;
        checks.Append(check("SELECT ARCHIVE_NAME FROM VOL WHERE ", "ARCHIVE_NAME", "ARCHIVE_NAME", "C", "题名重复"));
        auto vol = openVolumes();
        vol->SetCheckData(checks);
        TMessageRecorder rec;
        // The quote is in the key as well as in the name, so the insert, the check and the later
        // search by key all have to carry it as a value.
        addVolume(*vol, "R'3", "O'Brien's file");
        vol->SaveRecord();
        QVERIFY(rec.IsEmpty());
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = ?", {"R'3"}), QString("O'Brien's file"));
        // The same text again is found; a text that only differs after the quote is not.
        addVolume(*vol, "R4", "O'Brien's file");
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
        QCOMPARE(rec.Texts(), QStringList{"题名重复"});
        // Put into the statement as text, this name would close its literal after O'Brien and add
        // a condition that holds for each row, so the check would report a duplicate. Compared as
        // a value it matches nothing and is stored.
        vol->SetText("ARCHIVE_NAME", "O'Brien' OR '1'='1");
        vol->SaveRecord();
        // R1, R2, R'3 and R4. The refused attempt added nothing, and R4 was saved after its name
        // was changed.
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 4);
        // The quoted key is found again for an edit.
        QVERIFY(vol->Locate("ARCHIVE_RECORD_ID", {"R'3"}));
        vol->EditRecord();
        vol->SetText("AMOUNT", "3");
        vol->SaveRecord();
        QCOMPARE(Count("SELECT AMOUNT FROM VOL WHERE ARCHIVE_RECORD_ID = ?", {"R'3"}), 3);
    }

    void existenceCheckFillsFields_data() { QxTest::AddBackendRows(); }
    void existenceCheckFillsFields()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        // A document's volume must exist; its name and type come from the found row.
        exec("ALTER TABLE DOC ADD COLUMN VOL_NAME VARCHAR(50)");
        exec("ALTER TABLE DOC ADD COLUMN VOL_TYPE VARCHAR(10)");
        TCheckDataArray checks;
        checks.Append(check("SELECT ARCHIVE_NAME, ARCHIVE_TYPE_ID FROM VOL WHERE ", "ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID",
                            "C", "没有这个案卷", false));
        // The names are matched by position with the columns the check selects: ARCHIVE_NAME goes
        // to VOL_NAME and ARCHIVE_TYPE_ID to VOL_TYPE. The blanks around the comma are deliberate
        // and must not become part of a name.
        checks[0].FillFields = "VOL_NAME , VOL_TYPE";
        auto doc = openDocuments("R1");
        doc->SetCheckData(checks);
        TMessageRecorder rec;
        doc->AddRecord();
        doc->SetText("DOC_ID", "D9");
        // No volume has this key, so the check finds nothing. For an existence check that is the
        // refusal, and the record stays in insert for the correction below.
        doc->SetText("ARCHIVE_RECORD_ID", "R7");
        QVERIFY_THROWS_EXCEPTION(EAbort, doc->SaveRecord());
        QCOMPARE(rec.Texts(), QStringList{"没有这个案卷"});
        doc->SetText("ARCHIVE_RECORD_ID", "R2");
        doc->SaveRecord();
        // The list shows the filled name, and the next line finds the type in the table, so the
        // values are filled in before the write and not merely displayed afterwards.
        QCOMPARE(doc->Text("VOL_NAME"), QString("案卷二"));
        QCOMPARE(Text("SELECT VOL_TYPE FROM DOC WHERE DOC_ID = 'D9'"), QString("G002"));
        // An existence check runs on every save, also when nothing it compares changed.
        checks[0].ExtraCondition = " AND ARCHIVE_TYPE_ID = ?";
        // D1 belongs to R1, whose type is G001, so a search for G009 finds no row. The edit
        // changes DOC_NAME alone, which shows that the check does not depend on a change in its
        // own field.
        checks[0].ExtraValues = {"G009"};
        QVERIFY(doc->Locate("DOC_ID", {"D1"}));
        doc->EditRecord();
        doc->SetText("DOC_NAME", "改名");
        rec.Clear();
        QVERIFY_THROWS_EXCEPTION(EAbort, doc->SaveRecord());
        QCOMPARE(rec.Texts(), QStringList{"没有这个案卷"});
        QCOMPARE(doc->State(), dsEdit);
    }

    void askInsteadCheck_data() { QxTest::AddBackendRows(); }
    void askInsteadCheck()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        TCheckDataArray checks;
        checks.Append(check("SELECT ARCHIVE_NAME FROM VOL WHERE ", "ARCHIVE_NAME", "ARCHIVE_NAME", "C", "题名已有，是否继续"));
        checks[0].AskInstead = true;
        // Append adds a copy of the first entry, so both ask with the same text.
        checks.Append(checks[0]); // the same question twice is asked once
        auto vol = openVolumes();
        vol->SetCheckData(checks);
        TMessageRecorder rec;
        addVolume(*vol, "R3", "案卷一");
        // A no ends the save with EAbort and no further message. The question is the check's text
        // with " ?" added.
        rec.Answer(false);
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
        QCOMPARE(rec.Texts(), QStringList{"题名已有，是否继续 ?"});
        QCOMPARE(rec.Messages[0].kind, TMessageKind::Question);
        QCOMPARE(vol->State(), dsInsert);
        rec.Clear();
        rec.Answer(true);
        vol->SaveRecord();
        // Once, although the array holds the question twice and the write runs the checks again.
        // An answer given before the write must still count during it.
        QCOMPARE(rec.Texts(), QStringList{"题名已有，是否继续 ?"});
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL WHERE ARCHIVE_NAME = '案卷一'"), 2);
        // The memory of answered questions ends with the save. If it stayed, the next record with
        // a known name would be saved without being asked about.
        QVERIFY(vol->LastAskedCheck.isEmpty());
    }

    // Two different questions answered yes are each asked once, also when the
    // write checks again with the table held.
    void twoQuestionsAnsweredYes_data() { QxTest::AddBackendRows(); }
    void twoQuestionsAnsweredYes()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        TCheckDataArray checks;
        checks.Append(check("SELECT ARCHIVE_NAME FROM VOL WHERE ", "ARCHIVE_NAME", "ARCHIVE_NAME", "C", "题名已有，是否继续"));
        checks.Append(check("SELECT ARCHIVE_ID FROM VOL WHERE ", "ARCHIVE_ID", "ARCHIVE_ID", "C", "编号已有，是否继续"));
        checks[0].AskInstead = true;
        checks[1].AskInstead = true;
        auto vol = openVolumes();
        vol->SetCheckData(checks);
        TMessageRecorder rec;
        // The third answer is a trap: the first two serve the two questions, and any repeat would
        // be answered no and end the save.
        rec.Answers({true, true, false});
        addVolume(*vol, "R3", "案卷一");
        // Together with the name 案卷一 this makes both checks find R1, so both questions come up in
        // one save.
        vol->SetText("ARCHIVE_ID", "0001");
        vol->SaveRecord();
        QVERIFY(vol->LastSaveOk);
        QCOMPARE(rec.Texts(), QStringList({"题名已有，是否继续 ?", "编号已有，是否继续 ?"}));
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL WHERE ARCHIVE_ID = '0001'"), 2);
    }

    void collectedCheckMessages_data() { QxTest::AddBackendRows(); }
    void collectedCheckMessages()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        TCheckDataArray checks;
        checks.Append(archiveIdCheck());
        checks.Append(check("SELECT ARCHIVE_NAME FROM VOL WHERE ", "ARCHIVE_NAME", "ARCHIVE_NAME", "C", "题名重复"));
        auto vol = openVolumes();
        vol->SetCheckData(checks);
        // With this switch a refusal still ends in EAbort, but its text goes to CheckMessages
        // instead of a box, so that a run over many records can report at the end.
        vol->CollectCheckMessages = true;
        TMessageRecorder rec;
        const QStringList numbers = {"0001", "0002", "0009"};
        for (const QString& number : numbers) {
            // Each pass is meant to trip one check. Numbers 0001 and 0002 are taken but come with
            // new names; 0009 is free but comes with the name of R1.
            addVolume(*vol, "N" + number, number == "0009" ? "案卷一" : "新案卷" + number);
            vol->SetText("ARCHIVE_ID", number);
            QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
            vol->CancelRecord();
        }
        QVERIFY(rec.IsEmpty());
        // Three refusals leave two texts: the number message came up twice and is kept once, then
        // the name message follows after "\n\r". The text also outlives the CancelRecord between
        // the passes.
        QCOMPARE(vol->CheckMessages, QString("档案编号重复\n\r题名重复"));
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 2);
    }

    // ---- Regeneration of generated values ------------------------------------------------

    void takenCounterIsGeneratedAgain_data() { QxTest::AddBackendRows(); }
    void takenCounterIsGeneratedAgain()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        // A separate connection that commits its own statements, standing in for another user at
        // the same database.
        TSecondWorkstation other(db);
        QVERIFY(other.ok);
        TInsertDataArray rules;
        rules.Append(rule("ARCHIVE_ID", "C", 4));
        TCheckDataArray checks;
        checks.Append(archiveIdCheck());
        auto vol = openVolumes();
        vol->SetInsertData(rules);
        vol->SetCheckData(checks);
        TMessageRecorder rec;
        addVolume(*vol, "R3", "案卷三");
        QCOMPARE(vol->Text("ARCHIVE_ID"), QString("0003"));
        // Another workstation takes the number before this one saves.
        QVERIFY(other.exec("INSERT INTO VOL (ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME) VALUES ('X1', '0003', '别处')"));
        vol->SaveRecord();
        QVERIFY(rec.IsEmpty());
        QCOMPARE(Text("SELECT ARCHIVE_ID FROM VOL WHERE ARCHIVE_RECORD_ID = 'R3'"), QString("0004"));

        // A number the user typed is never replaced.
        addVolume(*vol, "R4", "案卷四");
        // The counter had already filled the field, and this text replaces its number. From then
        // on the number is the user's, so a duplicate is refused instead of being generated again.
        vol->SetText("ARCHIVE_ID", "0001");
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
        QCOMPARE(rec.Texts(), QStringList{"档案编号重复"});
        QCOMPARE(vol->Text("ARCHIVE_ID"), QString("0001"));
        // Nor on an edit, whatever rule the field has.
        vol->CancelRecord();
        QVERIFY(vol->Locate("ARCHIVE_RECORD_ID", {"R3"}));
        vol->EditRecord();
        // The rule for ARCHIVE_ID is still set, but rules fill new records. An edit to a taken
        // number is refused, and the typed text stays in the field.
        vol->SetText("ARCHIVE_ID", "0002");
        rec.Clear();
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
        QCOMPARE(vol->Text("ARCHIVE_ID"), QString("0002"));
        QCOMPARE(rec.Texts(), QStringList{"档案编号重复"});
    }

    // Another workstation takes the number after the checks, while the window's
    // BeforePost runs: the write checks again with the table held, generates a
    // counter's number again, refuses a typed one, or asks its question, and
    // shows nothing while the table is held.
    void numberTakenDuringTheSave_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<bool>("generated");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("saved"); // the number saved; empty: nothing saved
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The last column decides which way the test goes. Generated: 0003 is taken during the
            // save and 0004 is stored. Asked and answered yes: the duplicate 0003 is stored as
            // typed. In the other two rows nothing is stored.
            row("generated") << true << false << false << QStringList()
                                                               << "0004";
            row("typed") << false << false << false
                                                           << QStringList{"档案编号重复"} << QString();
            row("typed, asked, yes") << false << true << true << QStringList{"档案编号重复 ?"} << "0003";
            row("typed, asked, no") << false << true << false << QStringList{"档案编号重复 ?"} << QString();
        });
    }
    void numberTakenDuringTheSave()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, generated);
        QFETCH(bool, ask);
        QFETCH(bool, answer);
        QFETCH(QStringList, texts);
        QFETCH(QString, saved);
        makeTables();
        TSecondWorkstation other(db);
        QVERIFY(other.ok);
        TCheckDataArray checks;
        checks.Append(archiveIdCheck());
        checks[0].AskInstead = ask;
        auto vol = openVolumes();
        if (generated) {
            TInsertDataArray rules;
            rules.Append(rule("ARCHIVE_ID", "C", 4));
            vol->SetInsertData(rules);
        }
        vol->SetCheckData(checks);
        bool takenOnce = false;
        // BeforePost runs after the first round of checks, which makes it the place to slip in the
        // other workstation's insert. The flag keeps it to one insert, since a second X1 would
        // break the primary key.
        vol->BeforePost = [&](TQXQuery*) {
            if (!takenOnce)
                QVERIFY(other.exec("INSERT INTO VOL (ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME) VALUES ('X1', '0003', '别处')"));
            takenOnce = true;
        };
        TMessageRecorder rec;
        rec.Answer(answer);
        bool shownWhileHeld = false;
        // Collects two faults in one flag: a box opened while a transaction is active here, or one
        // during which the other workstation cannot write. In the generated row no box opens, and
        // the flag stays false by itself.
        rec.OnShow = [&](const TRecordedMessage&) {
            shownWhileHeld |= TTransactionScope::Active(QXDatabaseName);
            // The other workstation can write while the box is open.
            shownWhileHeld |= !other.exec("UPDATE VOL SET ARCHIVE_NAME = '别处改' WHERE ARCHIVE_RECORD_ID = 'X1'");
        };
        addVolume(*vol, "R3", "案卷三");
        if (!generated)
            vol->SetText("ARCHIVE_ID", "0003");
        QCOMPARE(vol->Text("ARCHIVE_ID"), QString("0003"));
        if (saved.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
            QCOMPARE(vol->State(), dsInsert);
            QCOMPARE(Count("SELECT COUNT(*) FROM VOL WHERE ARCHIVE_RECORD_ID = 'R3'"), 0);
        } else {
            vol->SaveRecord();
            QVERIFY(vol->LastSaveOk);
            QCOMPARE(Text("SELECT ARCHIVE_ID FROM VOL WHERE ARCHIVE_RECORD_ID = 'R3'"), saved);
        }
        QCOMPARE(rec.Texts(), texts);
        QVERIFY(!shownWhileHeld);
        // Also after a refusal the transaction must be closed, or the table would stay held for
        // the other workstations.
        QVERIFY(!TTransactionScope::Active(QXDatabaseName));
    }

    void keyIsGeneratedAgainOnlyOnce_data() { QxTest::AddBackendRows(); }
    void keyIsGeneratedAgainOnlyOnce()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        // The clock repeats its first second once, then moves on.
        int calls = 0;
        // Calls one and two give second 07, later ones 08. AddRecord uses the first. The first
        // save finds the key taken and uses the second, which gives the same key again. Only the
        // next save, with the third call, gets a new one.
        SetServerClock([&calls] {
            ++calls;
            return QDateTime(QDate(2024, 1, 2), QTime(9, 5, calls <= 2 ? 7 : 8));
        });
        // The key the rule will build from the clock's first second: the prefix 3, then
        // 240102090507 for 2024-01-02 09:05:07.
        exec("INSERT INTO VOL (ARCHIVE_RECORD_ID, ARCHIVE_NAME) VALUES ('3240102090507', '已有')");
        TInsertDataArray rules;
        rules.Append(rule("ARCHIVE_RECORD_ID", "T", 12, "3"));
        TCheckDataArray checks;
        checks.Append(check("SELECT ARCHIVE_RECORD_ID FROM VOL WHERE ", "ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", "C",
                            "记录编号重复"));
        auto vol = openVolumes();
        vol->SetInsertData(rules);
        vol->SetCheckData(checks);
        TMessageRecorder rec;
        vol->AddRecord();
        vol->SetText("ARCHIVE_NAME", "新");
        QCOMPARE(vol->Text("ARCHIVE_RECORD_ID"), QString("3240102090507"));
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
        QCOMPARE(rec.Texts(), QStringList{"记录编号重复"});
        // Two calls mean one new attempt within the save. Trying until a key is free could go on
        // for as long as the clock stands still, so the second clash is reported instead.
        QCOMPARE(calls, 2);
        // The next save may generate it once more, and now it is free.
        rec.Clear();
        vol->SaveRecord();
        QVERIFY(rec.IsEmpty());
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL WHERE ARCHIVE_RECORD_ID = '3240102090508'"), 1);
    }

    // ---- Saving -----------------------------------------------------------------------------

    void failedWriteLeavesRecordInEdit_data() { QxTest::AddBackendRows(); }
    void failedWriteLeavesRecordInEdit()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        auto vol = openVolumes();
        TMessageRecorder rec;
        // No check is set on this record set, so the used key gets as far as the database, which
        // refuses it.
        addVolume(*vol, "R1", "重复主键");
        // Written out instead of using the macro because the exception itself is examined.
        // DbErrorKindOf has to give the same kind for both backends, whose own error codes differ.
        try {
            vol->SaveRecord();
            QFAIL("the duplicate key was reported as saved");
        } catch (const EDBEngineError& e) {
            QCOMPARE(DbErrorKindOf(e), TDbErrorKind::UniqueViolation);
        }
        QVERIFY(!vol->LastSaveOk);
        QCOMPARE(vol->State(), dsInsert);
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), QString("案卷一"));
        // Corrected, the same record saves; the row shows what the database holds.
        vol->SetText("ARCHIVE_RECORD_ID", "R3");
        vol->SaveRecord();
        QVERIFY(vol->LastSaveOk);
        QCOMPARE(vol->State(), dsBrowse);
        QCOMPARE(vol->Text("STATUS"), QString("未审核")); // the column's default
        QVERIFY(rec.IsEmpty());

        // A refused edit keeps the typed values in the buffer and writes nothing.
        vol->EditRecord();
        // A null in a NOT NULL column: no field check stands in the way here, so the update itself
        // fails in the database.
        vol->SetValue("ARCHIVE_NAME", QVariant());
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, vol->SaveRecord());
        QCOMPARE(vol->State(), dsEdit);
        QVERIFY(!vol->LastSaveOk);
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R3'"), QString("重复主键"));
        vol->CancelRecord();
        QCOMPARE(vol->Text("ARCHIVE_NAME"), QString("重复主键"));
    }

    // The window's handlers run inside the component's steps: BeforeEdit after the
    // snapshot of the checked values, BeforePost once per save. A refusal in
    // either leaves nothing half done.
    void windowHandlersAroundEditAndSave_data() { QxTest::AddBackendRows(); }
    void windowHandlersAroundEditAndSave()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        TCheckDataArray checks;
        checks.Append(archiveIdCheck());
        auto vol = openVolumes();
        vol->SetCheckData(checks);
        QStringList seen;
        bool refuseEdit = true;
        bool refusePost = true;
        // Records the old value of the check and the state as they are while the handler runs. The
        // entry "edit 0001" with the browse state shows that the snapshot is already taken and
        // that the record is not yet in edit, so a refusal here has nothing to undo.
        vol->BeforeEdit = [&](TQXQuery* q) {
            seen << "edit " + checks[0].Fields[0].OldValue + " " + QString::number(int(q->State()));
            if (refuseEdit) {
                ShowWarning("不能修改");
                Abort();
            }
        };
        // Notes the name as typed. The entry appears once per attempt, refused or not, which is
        // how a handler run twice within one save would be noticed.
        vol->BeforePost = [&](TQXQuery* q) {
            seen << "post " + q->Text("ARCHIVE_NAME");
            if (refusePost) {
                ShowWarning("不能保存");
                Abort();
            }
        };
        TMessageRecorder rec;
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->EditRecord());
        QCOMPARE(vol->State(), dsBrowse);
        refuseEdit = false;
        vol->EditRecord();
        QCOMPARE(vol->State(), dsEdit);
        vol->SetText("ARCHIVE_NAME", "改名");
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
        QCOMPARE(vol->State(), dsEdit);
        QVERIFY(!vol->LastSaveOk);
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = ?", {"R1"}), QString("案卷一"));
        refusePost = false;
        vol->SaveRecord();
        QVERIFY(vol->LastSaveOk);
        QCOMPARE(vol->State(), dsBrowse);
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = ?", {"R1"}), QString("改名"));
        const QString browse = QString::number(int(dsBrowse));
        // Two edit entries, the refused one and the accepted one, then two post entries for the
        // same reason. The accepted save adds a single entry although its write checks again.
        QCOMPARE(seen, (QStringList{"edit 0001 " + browse, "edit 0001 " + browse, "post 改名", "post 改名"}));
        QCOMPARE(rec.Texts(), (QStringList{"不能修改", "不能保存"}));

        // A held-back save calls it once too, and a refusal holds nothing back.
        seen.clear();
        rec.Clear();
        refusePost = true;
        vol->EditRecord();
        vol->SetText("ARCHIVE_NAME", "暂存");
        // PostOnly is set before each attempt because it applies to one operation. The refused
        // attempt must leave the pending count at 0.
        vol->PostOnly = true;
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
        QCOMPARE(vol->State(), dsEdit);
        QCOMPARE(vol->PendingUpdateCount(), 0);
        refusePost = false;
        vol->PostOnly = true;
        vol->SaveRecord();
        QVERIFY(vol->LastSaveOk);
        QCOMPARE(vol->PendingUpdateCount(), 1);
        QCOMPARE(seen, (QStringList{"edit 0001 " + browse, "post 暂存", "post 暂存"}));
        // The held-back save reports success, yet the table still has the name from the save
        // before it.
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = ?", {"R1"}), QString("改名"));
    }

    void editOfStoredNumbersAndDates_data() { QxTest::AddBackendRows(); }
    void editOfStoredNumbersAndDates()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        // Stored values are compared as they were read: no false report of a change by someone else.
        exec("UPDATE VOL SET AMOUNT = ?, CREATE_DATE = ?, VERIFY_DATE = ? WHERE ARCHIVE_RECORD_ID = 'R1'",
             {1234.5678, QDate(2024, 1, 31), QDate(2023, 12, 1)});
        auto vol = openVolumes();
        TMessageRecorder rec;
        vol->EditRecord();
        vol->SetText("AMOUNT", "0.1");
        vol->SetValue("CREATE_DATE", QDate(2024, 2, 29));
        vol->SaveRecord();
        QVERIFY(vol->LastSaveOk);
        // A second edit without reopening the list. The values it starts from are now those of the
        // first save, so they must be found in the row just as the originally read ones were.
        vol->EditRecord();
        vol->SetText("AMOUNT", "-7.25");
        vol->SaveRecord();
        QVERIFY(rec.IsEmpty());
        // A computed amount that its shortest text does not give back exactly.
        exec("UPDATE VOL SET AMOUNT = ? WHERE ARCHIVE_RECORD_ID = 'R2'", {0.1 + 0.2});
        // The amount was written past the list, which still holds the old value. Reopening makes
        // the list read the new one, so the save compares against that.
        vol->CloseQuery();
        vol->OpenQuery();
        QVERIFY(vol->Locate("ARCHIVE_RECORD_ID", {"R2"}));
        vol->EditRecord();
        vol->SetText("AMOUNT", "5");
        vol->SaveRecord();
        QCOMPARE(Count("SELECT AMOUNT FROM VOL WHERE ARCHIVE_RECORD_ID = 'R2'"), 5);
        QVERIFY(vol->Locate("ARCHIVE_RECORD_ID", {"R1"}));
        QCOMPARE(TrimDecimalText(Text("SELECT AMOUNT FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'")), QString("-7.25"));
        QCOMPARE(VariantToText(QueryValues(QXDatabaseName, "SELECT CREATE_DATE FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'")),
                 QString("2024-02-29"));
        // This date was not touched by either save and must come through both unchanged.
        QCOMPARE(VariantToText(QueryValues(QXDatabaseName, "SELECT VERIFY_DATE FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'")),
                 QString("2023-12-01"));
    }

    void updateErrorHandler_data() { QxTest::AddBackendRows(); }
    void updateErrorHandler()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        auto vol = openVolumes();
        QList<TUpdateKind> kinds;
        TUpdateAction answer = uaFail;
        // The handler gets the failed write and decides by the action how it ends: uaFail passes
        // the database exception on to the caller, uaAbort ends the save with EAbort. It is asked
        // anew for each failed write.
        vol->OnUpdateError = [&](TQXQuery*, const Exception&, TUpdateKind kind, TUpdateAction& action) {
            kinds << kind;
            action = answer;
        };
        TMessageRecorder rec;
        addVolume(*vol, "R1", "重复");
        vol->SystemChange = true;
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, vol->SaveRecord());
        QVERIFY(!vol->SystemChange); // a failed program save hands no switch on
        // The window's handler may end the save silently instead; the record stays as typed.
        answer = uaAbort;
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
        // Both failures are reported as inserts: the record was still a new one at the second
        // attempt.
        QCOMPARE(kinds, (QList<TUpdateKind>{ukInsert, ukInsert}));
        QCOMPARE(vol->State(), dsInsert);
        QCOMPARE(vol->Text("ARCHIVE_NAME"), QString("重复"));
        QVERIFY(rec.IsEmpty());
    }

    void saveWithoutTableOrKey_data() { QxTest::AddBackendRows(); }
    void saveWithoutTableOrKey()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        TQXQuery q;
        // No table name is set, so there is nothing a save could write to. Editing is allowed all
        // the same, and the refusal comes with the save.
        q.SetSql("SELECT ARCHIVE_NAME, STATUS FROM VOL ORDER BY ARCHIVE_RECORD_ID");
        q.OpenQuery();
        TMessageRecorder rec;
        q.EditRecord();
        q.SetText("ARCHIVE_NAME", "x");
        QVERIFY_THROWS_EXCEPTION(EAbort, q.SaveRecord());
        QCOMPARE(rec.Texts(), QStringList{"没有TableName或LSQLEND"});
        QCOMPARE(q.State(), dsEdit);
        // A table named, but its key is not among the fields.
        q.CancelRecord();
        TQXQuery keyless;
        keyless.SetTableName("VOL");
        // VOL is named, but its key column is not selected. Without it a delete could not tell one
        // volume from another, so the message is the same as for a missing table name.
        keyless.SetSql("SELECT ARCHIVE_NAME FROM VOL");
        keyless.OpenQuery();
        keyless.SkipDeleteConfirm = true;
        QVERIFY_THROWS_EXCEPTION(EAbort, keyless.DeleteRecord());
        QCOMPARE(rec.LastText(), QString("没有TableName或LSQLEND"));
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 2);
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), QString("案卷一"));
    }

    // A text with a NUL is refused before the database sees it: one of them would
    // cut it, the other raise an error.
    void textWithNulRefused_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The refusal must hold on each way into the database, also where other checks are
            // passed over: for a change made by the program and for a held-back save. The message
            // names the caption of a defined field and the bare column name of any other.
            for (const char* how : {"insert", "edit", "system change", "post only"}) {
                row(QString::asprintf("%s, defined field", how)) << how << "ARCHIVE_NAME" << "案卷题名是错误的数据";
                row(QString::asprintf("%s, other field", how)) << how << "VERIFY_NAME" << "VERIFY_NAME是错误的数据";
            }
        });
    }
    void textWithNulRefused()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, how);
        QFETCH(QString, field);
        QFETCH(QString, message);
        makeTables();
        auto vol = openVolumes();
        TFieldsDataArray fields;
        fields.Append(column("ARCHIVE_NAME", "案卷题名", "C"));
        vol->SetFieldsData(fields);
        TMessageRecorder rec;
        if (how == "insert") {
            vol->AddRecord();
            vol->SetText("ARCHIVE_RECORD_ID", "R3");
            vol->SetText("ARCHIVE_NAME", "案卷三");
        } else {
            // The edit is on R1, the first row; that is why its stored name is examined after the
            // refusal.
            vol->EditRecord();
        }
        vol->SystemChange = how == "system change";
        vol->PostOnly = how == "post only";
        const QString withNul = QStringLiteral("前") + QChar(0) + QStringLiteral("后");
        vol->SetText(field, withNul);
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->SaveRecord());
        QCOMPARE(rec.Texts(), QStringList{message});
        // InEditOrInsert covers both beginnings, as the insert rows stay in dsInsert and the
        // others in dsEdit.
        QVERIFY(vol->InEditOrInsert());
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 2);
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), QString("案卷一"));
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL WHERE VERIFY_NAME IS NOT NULL"), 0);
        // Without the NUL the same record is stored.
        rec.Clear();
        vol->SetText(field, QStringLiteral("前后"));
        vol->SaveRecord();
        QVERIFY(rec.IsEmpty());
        // Left out for the held-back rows, whose save may not have reached the table yet.
        if (how != "post only")
            QCOMPARE(Count("SELECT COUNT(*) FROM VOL WHERE " + field + " = '前后'"), 1);
    }

    void schemaColumnsInTheWrite_data() { QxTest::AddBackendRows(); }
    void schemaColumnsInTheWrite()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        const int width = SchemaColumnWidth("QX_ARCHIVE_TYPE_TABLE", "ARCHIVE_TYPE_NAME");
        // Below, half the width is used as a count of characters. A width above 2 makes that at
        // least one character.
        QVERIFY(width > 2);
        TQXQuery q;
        q.SetTableName("QX_ARCHIVE_TYPE_TABLE");
        q.OpenQuery();
        const QString countSql = "SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE";
        const int before = Count(countSql);
        TMessageRecorder rec;
        q.AddRecord();
        q.SetText("ARCHIVE_TYPE_ID", "T99");
        q.SetText("PRIOR_ID", "G001");
        // Each Chinese character takes two bytes: one character too many.
        q.SetText("ARCHIVE_TYPE_NAME", QString(width / 2 + 1, QChar(0x7f16)));
        QVERIFY_THROWS_EXCEPTION(EAbort, q.SaveRecord());
        QCOMPARE(rec.Texts(), QStringList{"数据太大,不能保存数据"});
        QCOMPARE(q.State(), dsInsert);
        QCOMPARE(Count(countSql), before);
        q.SetText("ARCHIVE_TYPE_NAME", QString(width / 2, QChar(0x7f16)));
        // An emptied date is stored as no date, on SQLite too.
        q.SetText("EDIT_DATE", "");
        q.SaveRecord();
        QCOMPARE(Count(countSql), before + 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = 'T99' AND EDIT_DATE IS NULL"), 1);
        q.EditRecord();
        // Sets a real date first, so that emptying it afterwards tests the update as well; the
        // null above came from the insert.
        q.SetText("EDIT_DATE", "2024-03-01");
        q.SaveRecord();
        q.EditRecord();
        q.SetText("EDIT_DATE", "");
        q.SaveRecord();
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = 'T99' AND EDIT_DATE IS NULL"), 1);
    }

    // ---- A second workstation in between ---------------------------------------------------------

    // A row the save depends on but does not write (the volume of a new loan,
    // the type a volume moves to): the save goes on while it is stored, is
    // refused with the caller's text when another workstation deleted it, and
    // the requirement holds for that one save only.
    void requiredRowOfTheNextSave_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<bool>("deletedElsewhere");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("still stored") << false;
            row("deleted elsewhere") << true;
        });
    }
    void requiredRowOfTheNextSave()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, deletedElsewhere);
        makeTables();
        TSecondWorkstation other(db);
        QVERIFY(other.ok);
        auto docs = openDocuments("R1");
        TMessageRecorder rec;
        docs->AddRecord();
        docs->SetText("DOC_ID", "D9");
        docs->SetText("ARCHIVE_RECORD_ID", "R1");
        // The required row is R2, although the new document belongs to R1. The foreign key
        // therefore has no objection once R2 is gone, and the refusal below can come from this
        // requirement alone.
        docs->RequireRowOnce("VOL", "ARCHIVE_RECORD_ID", "R2", "所需的记录已不在");
        if (deletedElsewhere) {
            // Documents first: D3 refers to R2 and would block the delete of the volume.
            QVERIFY(other.exec("DELETE FROM DOC WHERE ARCHIVE_RECORD_ID = 'R2'"));
            QVERIFY(other.exec("DELETE FROM VOL WHERE ARCHIVE_RECORD_ID = 'R2'"));
            QVERIFY_THROWS_EXCEPTION(EAbort, docs->SaveRecord());
            QCOMPARE(rec.Texts(), QStringList{"所需的记录已不在"});
            QCOMPARE(docs->State(), dsInsert);
            QCOMPARE(Count("SELECT COUNT(*) FROM DOC WHERE DOC_ID = 'D9'"), 0);
        }
        // Saved now, or the second time once the requirement is spent.
        docs->SaveRecord();
        QVERIFY(docs->LastSaveOk);
        QCOMPARE(Count("SELECT COUNT(*) FROM DOC WHERE DOC_ID = 'D9'"), 1);
    }

    void rowChangedByAnotherWorkstation_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("otherChange");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("statusLocks"); // the record set's status decides whether it may be edited
        // Changes no column that the local edit touches. Whether it is a conflict depends on the
        // record set: where the status decides about editing, the status is compared too;
        // elsewhere both changes are kept.
        const QString verify = "UPDATE VOL SET STATUS = '已审核', VERIFY_NAME = '别人' WHERE ARCHIVE_RECORD_ID = 'R1'";
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("same column") << "UPDATE VOL SET ARCHIVE_NAME = '别处改' WHERE ARCHIVE_RECORD_ID = 'R1'" << "changed"
                << false;
            // A save writes and compares the columns it changed, so an AMOUNT set elsewhere is
            // neither a conflict nor overwritten.
            row("other column") << "UPDATE VOL SET AMOUNT = 7 WHERE ARCHIVE_RECORD_ID = 'R1'" << "saved" << false;
            row("deleted")
                << "DELETE FROM DOC WHERE ARCHIVE_RECORD_ID = 'R1'; DELETE FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"
                << "gone" << false;
            row("verified meanwhile, status locks edits") << verify << "changed" << true;
            row("verified meanwhile, no status lock") << verify << "saved" << false;
        });
    }
    void rowChangedByAnotherWorkstation()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, otherChange);
        QFETCH(QString, outcome);
        QFETCH(bool, statusLocks);
        makeTables();
        TSecondWorkstation other(db);
        QVERIFY(other.ok);
        auto vol = openVolumes();
        if (statusLocks) {
            vol->ActiveStatus = true;
            vol->SetStatusEditValue("未审核");
        }
        TMessageRecorder rec;
        vol->EditRecord();
        vol->SetText("ARCHIVE_NAME", "本机改");
        // The "deleted" row holds two statements in one text, split here at "; ". The statement
        // texts themselves must not contain that sequence.
        for (const QString& statement : otherChange.split("; "))
            QVERIFY(other.exec(statement));
        if (outcome == "changed") {
            QVERIFY_THROWS_EXCEPTION(ERecordChanged, vol->SaveRecord());
            QCOMPARE(vol->State(), dsEdit);
            QVERIFY(!vol->LastSaveOk);
            // The name stored after the refusal depends on who changed it: in the "same column"
            // row the other workstation's text stands, in the verified row the original one.
            QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"),
                     otherChange.contains("ARCHIVE_NAME") ? QString("别处改") : QString("案卷一"));
        } else if (outcome == "saved") {
            vol->SaveRecord();
            QVERIFY(vol->LastSaveOk);
            // Neither change is lost.
            QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), QString("本机改"));
            if (otherChange.contains("AMOUNT"))
                QCOMPARE(Count("SELECT AMOUNT FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), 7);
        } else {
            // A deleted row is the one outcome without an exception: SaveRecord returns, shows its
            // message and leaves the record in edit. A caller has to look at LastSaveOk to notice
            // it.
            vol->SaveRecord();
            QCOMPARE(rec.Texts(), QStringList{"该记录已被其它用户删除或在其它窗口被删除"});
            QCOMPARE(vol->State(), dsEdit);
            QVERIFY(!vol->LastSaveOk);
            QCOMPARE(Count("SELECT COUNT(*) FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), 0);
        }
    }

    // ---- Deleting ----------------------------------------------------------------------------------

    void deleteQuestion_data() { QxTest::AddBackendRows(); }
    void deleteQuestion()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        // The documents refer to the volumes and would block the deletes this test expects to
        // succeed.
        exec("DELETE FROM DOC");
        auto vol = openVolumes();
        QStringList hookRuns;
        vol->BeforeDelete = [&hookRuns](TQXQuery* q) { hookRuns << q->Text("ARCHIVE_RECORD_ID"); };
        TMessageRecorder rec;
        rec.Answer(false);
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->DeleteRecord());
        QCOMPARE(rec.Texts(), QStringList{"请确认是否删除 ?"});
        QCOMPARE(rec.Messages[0].kind, TMessageKind::Question);
        // The question comes before the hook, so a no leaves BeforeDelete without a run and any
        // work done there undone.
        QVERIFY(hookRuns.isEmpty());
        QCOMPARE(vol->RecordCount(), 2);
        // Without the question once; the next delete asks again.
        rec.Clear();
        vol->SkipDeleteConfirm = true;
        vol->DeleteRecord();
        QVERIFY(rec.IsEmpty());
        QVERIFY(!vol->SkipDeleteConfirm);
        QVERIFY(vol->LastSaveOk);
        QCOMPARE(hookRuns, QStringList{"R1"});
        rec.Answer(true);
        // R1 is gone, so this deletes R2. The switch was used up by the delete before, and the
        // question is asked again.
        vol->DeleteRecord();
        QCOMPARE(rec.Texts(), QStringList{"请确认是否删除 ?"});
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 0);
        QCOMPARE(vol->RecordCount(), 0);
        // On an empty list the delete aborts without asking; the count of messages stays at the
        // one from the last question.
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->DeleteRecord()); // nothing left
        QCOMPARE(rec.Texts().size(), 1);
    }

    void beforeDeleteHookCanRefuse_data() { QxTest::AddBackendRows(); }
    void beforeDeleteHookCanRefuse()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        auto doc = openDocuments("R1");
        // The hook runs before anything is deleted. Its Abort ends the operation, and both the row
        // in the list and the one in the table remain.
        doc->BeforeDelete = [](TQXQuery*) {
            ShowWarning("已借出的文件不能删除");
            Abort();
        };
        doc->SkipDeleteConfirm = true;
        TMessageRecorder rec;
        QVERIFY_THROWS_EXCEPTION(EAbort, doc->DeleteRecord());
        QCOMPARE(rec.Texts(), QStringList{"已借出的文件不能删除"});
        QCOMPARE(Count("SELECT COUNT(*) FROM DOC"), 3);
        QCOMPARE(doc->RecordCount(), 2);
    }

    void masterWithDetails_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("blocker"); // which delete a referencing row makes fail
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("both deleted") << "" << "";
            row("volume delete fails") << "VOL" << "数据删除过程发生错误";
            row("document delete fails") << "DOC" << "文件删除过程发生错误";
        });
    }
    void masterWithDetails()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, blocker);
        QFETCH(QString, message);
        makeTables();
        exec("CREATE TABLE LEND (LEND_ID VARCHAR(10) NOT NULL PRIMARY KEY, "
             "ARCHIVE_RECORD_ID VARCHAR(20) REFERENCES VOL (ARCHIVE_RECORD_ID), DOC_ID VARCHAR(20) REFERENCES DOC (DOC_ID))");
        // The row in LEND refers to the volume in one case and to D2 in the other. In the first
        // the documents can be deleted and the volume then fails, so the documents must come back:
        // the count of 3 further down shows that both deletes share one transaction.
        if (blocker == "VOL")
            exec("INSERT INTO LEND (LEND_ID, ARCHIVE_RECORD_ID) VALUES ('L1', 'R1')");
        if (blocker == "DOC")
            exec("INSERT INTO LEND (LEND_ID, DOC_ID) VALUES ('L1', 'D2')");
        auto vol = openVolumes();
        auto doc = openDocuments("R1");
        vol->DetailTable = "DOC";
        vol->KeyValue = "ARCHIVE_RECORD_ID";
        // Names the details in the message: "文件" gives "文件删除过程发生错误", while a failure at the volume
        // itself uses "数据".
        vol->DetailDError = "文件";
        vol->SetQyDetail(doc.get());
        vol->SkipDeleteConfirm = true;
        TMessageRecorder rec;
        if (message.isEmpty()) {
            vol->DeleteRecord();
            QVERIFY(rec.IsEmpty());
            QVERIFY(vol->LastSaveOk);
            QCOMPARE(Count("SELECT COUNT(*) FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), 0);
            QCOMPARE(Count("SELECT COUNT(*) FROM DOC WHERE ARCHIVE_RECORD_ID = 'R1'"), 0);
            // What remains is D3 of volume R2. The details are picked by the key of the deleted
            // volume, and the table is not cleared.
            QCOMPARE(Count("SELECT COUNT(*) FROM DOC"), 1);
            QCOMPARE(vol->RecordCount(), 1);
        } else {
            vol->SystemChange = true;
            QVERIFY_THROWS_EXCEPTION(EAbort, vol->DeleteRecord());
            QVERIFY(!vol->SystemChange);
            QCOMPARE(rec.Texts(), QStringList{message});
            QVERIFY(!vol->LastSaveOk);
            QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 2);
            QCOMPARE(Count("SELECT COUNT(*) FROM DOC"), 3);
            QCOMPARE(vol->RecordCount(), 2);
            // After the failure the cursor is still on R1, so the user sees the record whose
            // delete was refused.
            QCOMPARE(vol->Text("ARCHIVE_RECORD_ID"), QString("R1"));
        }
        // The detail list was closed before its rows went.
        QVERIFY(!doc->GetActive());
    }

    void detailsNeedTheirKey_data() { QxTest::AddBackendRows(); }
    void detailsNeedTheirKey()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        auto vol = openVolumes();
        // DetailTable without KeyValue leaves open by which column R1's documents are to be found.
        // The delete is refused before either table is touched.
        vol->DetailTable = "DOC";
        vol->SkipDeleteConfirm = true;
        TMessageRecorder rec;
        QVERIFY_THROWS_EXCEPTION(EAbort, vol->DeleteRecord());
        QCOMPARE(rec.Texts(), QStringList{"没有KeyValue 属性"});
        QCOMPARE(Count("SELECT COUNT(*) FROM DOC"), 3);
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL"), 2);
    }

    void deleteOfARowAlreadyGone_data() { QxTest::AddBackendRows(); }
    void deleteOfARowAlreadyGone()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        TSecondWorkstation other(db);
        QVERIFY(other.ok);
        auto doc = openDocuments("R1");
        doc->SkipDeleteConfirm = true;
        QVERIFY(other.exec("DELETE FROM DOC WHERE DOC_ID = 'D1'"));
        TMessageRecorder rec;
        // Unlike a save on a vanished row, a delete reports it by exception. The row stays in the
        // list, as the count of 2 shows.
        QVERIFY_THROWS_EXCEPTION(ERecordChanged, doc->DeleteRecord());
        QVERIFY(!doc->LastSaveOk);
        QCOMPARE(doc->RecordCount(), 2);
    }

    // A delete finds its row by every starting value, as an update does: a row
    // changed meanwhile is reported and stays; an untouched one goes, nulls,
    // numbers and dates included.
    void deleteOfARowChangedMeanwhile_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("otherChange");
        QTest::addColumn<bool>("deleted");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("untouched") << QString() << true;
            row("name changed") << "UPDATE VOL SET ARCHIVE_NAME = '别处改' WHERE ARCHIVE_RECORD_ID = 'R3'" << false;
            // VERIFY_NAME was null when the list was read. In SQL a comparison with null by "=" is
            // not true, so the search has to ask for the null itself, both to find the untouched
            // row and to notice that this one was filled.
            row("empty column filled") << "UPDATE VOL SET VERIFY_NAME = '别人' WHERE ARCHIVE_RECORD_ID = 'R3'" << false;
            row("number changed") << "UPDATE VOL SET AMOUNT = 1 WHERE ARCHIVE_RECORD_ID = 'R3'" << false;
            row("column emptied") << "UPDATE VOL SET CREATE_DATE = NULL WHERE ARCHIVE_RECORD_ID = 'R3'" << false;
        });
    }
    void deleteOfARowChangedMeanwhile()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, otherChange);
        QFETCH(bool, deleted);
        makeTables();
        // Fills a number and a date and leaves the type, the amount of checking and the verifier
        // null, so the untouched case has to match values of each sort.
        exec("INSERT INTO VOL (ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, AMOUNT, CREATE_DATE) VALUES (?, ?, ?, ?, ?)",
             {"R3", "0003", "案卷三", 2345.5, QDate(2024, 3, 3)});
        TSecondWorkstation other(db);
        QVERIFY(other.ok);
        auto vol = openVolumes();
        QVERIFY(vol->Locate("ARCHIVE_RECORD_ID", {"R3"}));
        vol->SkipDeleteConfirm = true;
        if (!otherChange.isEmpty())
            QVERIFY(other.exec(otherChange));
        TMessageRecorder rec;
        if (deleted) {
            vol->DeleteRecord();
            QVERIFY(vol->LastSaveOk);
            QCOMPARE(vol->RecordCount(), 2);
        } else {
            QVERIFY_THROWS_EXCEPTION(ERecordChanged, vol->DeleteRecord());
            QVERIFY(!vol->LastSaveOk);
            QCOMPARE(vol->RecordCount(), 3);
        }
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL WHERE ARCHIVE_RECORD_ID = 'R3'"), deleted ? 0 : 1);
        QVERIFY(rec.IsEmpty());
    }

    // A number typed with more decimals than its column keeps, saved, then
    // written again from the same list: PostgreSQL keeps it rounded while the list
    // holds it as typed. The row must still be found, and a change another
    // workstation made in between must still be seen.
    void numberKeptRounded_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rounded"); // as PostgreSQL keeps it
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("elsewhere"); // the other workstation's value in between, or none
        struct Row {
            const char* name;
            const char* typed;
            const char* rounded;
            const char* elsewhere; // one last decimal away (and apart as a double too)
        };
        // Each "elsewhere" value differs from the rounded one by little, so a generous tolerance
        // would miss it. The large number is different: near 1000000000000000 neighbouring doubles
        // are 0.125 apart, so 0.5556 and 0.5557 behind the point would be the same double. The
        // value with 0.25 is one that still differs.
        const Row rows[] = {
            {"more decimals", "0.12345", "0.1235", "0.1234"},
            {"a half of the last decimal", "2.00005", "2.0001", "2"},
            {"rounded to nothing", "-0.00004", "0", "-0.0001"},
            {"a large number", "1000000000000000.55555", "1000000000000000.5556", "1000000000000000.25"},
        };
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Four numbers, three ways of writing again, each with and without a change in
            // between: 24 rows per backend.
            for (const Row& r : rows)
                for (const char* mode : {"edit again", "delete", "held back"})
                    for (const bool changed : {false, true})
                        row(QString::asprintf("%s, %s%s", r.name, mode, changed ? ", changed elsewhere" : ""))
                            << QString(r.typed) << QString(r.rounded) << QString(mode)
                            << (changed ? QString(r.elsewhere) : QString());
        });
    }
    void numberKeptRounded()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, typed);
        QFETCH(QString, rounded);
        QFETCH(QString, mode);
        QFETCH(QString, elsewhere);
        QVERIFY(QxTest::CreateSchema());
        exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
             "NUMBER_FIELD1) VALUES ('V1', 'G00101', '0001', '案卷', 5)");
        const QString row = " FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'V1'";
        const QString stored = "SELECT NUMBER_FIELD1" + row;
        const bool changed = !elsewhere.isEmpty();
        TSecondWorkstation other(db);
        QVERIFY(other.ok);
        TQXQuery q;
        q.SetTableName("QX_ARCHIVE_MASTER_TABLE");
        q.SetSql("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?", {"V1"});
        q.OpenQuery();
        TMessageRecorder rec;
        const bool heldBack = mode == "held back";
        // Set before the edit; the save below uses it up, which is why it is set again before the
        // second one.
        q.PostOnly = heldBack;
        q.EditRecord();
        q.SetText("NUMBER_FIELD1", typed);
        q.SaveRecord();
        QVERIFY(q.LastSaveOk);
        // A held-back save has written nothing yet, so there is no stored value to look at.
        if (!heldBack) {
            if (db.IsPostgres()) // as text: a double would not hold the large one
                QCOMPARE(TrimDecimalText(Text("SELECT CAST(NUMBER_FIELD1 AS TEXT)" + row)), rounded);
            else
                QCOMPARE(Text(stored).toDouble(), typed.toDouble());
        }
        if (changed)
            QVERIFY(other.exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET NUMBER_FIELD1 = ? WHERE ARCHIVE_RECORD_ID = 'V1'",
                               {elsewhere}));
        if (mode == "delete") {
            q.SkipDeleteConfirm = true;
            if (changed)
                QVERIFY_THROWS_EXCEPTION(ERecordChanged, q.DeleteRecord());
            else
                QVERIFY_THROWS_NO_EXCEPTION(q.DeleteRecord());
            QCOMPARE(q.LastSaveOk, !changed);
            QCOMPARE(Count("SELECT COUNT(*)" + row), changed ? 1 : 0);
        } else {
            q.PostOnly = heldBack;
            q.EditRecord();
            q.SetText("NUMBER_FIELD1", "3");
            if (heldBack) {
                q.SaveRecord();
                // Two writes are held for the same row, and the second starts from the result of
                // the first. When they are applied, 5 becomes 0.12345, stored as 0.1235 on
                // PostgreSQL, and the second has to find that rounded row before it can write 3.
                QCOMPARE(q.PendingUpdateCount(), 2);
            }
            if (changed) {
                // For held-back writes the conflict shows up when they are applied, not at the
                // SaveRecord calls, which put them in the list without looking at the stored row.
                if (heldBack)
                    QVERIFY_THROWS_EXCEPTION(ERecordChanged, q.ApplyUpdates());
                else
                    QVERIFY_THROWS_EXCEPTION(ERecordChanged, q.SaveRecord());
            } else if (heldBack) {
                QVERIFY_THROWS_NO_EXCEPTION(q.ApplyUpdates());
            } else {
                QVERIFY_THROWS_NO_EXCEPTION(q.SaveRecord());
                QVERIFY(q.LastSaveOk);
            }
            // After a conflict the other workstation's number stands, also in the held-back case,
            // where neither of the two writes may remain.
            QCOMPARE(Text(stored).toDouble(), changed ? elsewhere.toDouble() : 3.0);
        }
        QVERIFY(rec.IsEmpty());
    }

    // An emptied date is stored as null, while SQLite's driver gives the list the
    // empty text back: the next write must look for the null.
    void emptiedDateFoundAgain_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("changed");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const bool deleting : {false, true})
                for (const bool changed : {false, true})
                    row(QString::asprintf("%s%s", deleting ? "delete" : "edit again", changed ? ", changed elsewhere" : ""))
                        << deleting << changed;
        });
    }
    void emptiedDateFoundAgain()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, deleting);
        QFETCH(bool, changed);
        QVERIFY(QxTest::CreateSchema());
        exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
             "DATE_FIELD1) VALUES ('V1', 'G00101', '0001', '案卷', ?)",
             {QDate(2024, 1, 1)});
        const QString row = " FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'V1'";
        TSecondWorkstation other(db);
        QVERIFY(other.ok);
        TQXQuery q;
        q.SetTableName("QX_ARCHIVE_MASTER_TABLE");
        q.SetSql("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?", {"V1"});
        q.OpenQuery();
        TMessageRecorder rec;
        q.EditRecord();
        q.SetText("DATE_FIELD1", "");
        q.SaveRecord();
        // Makes sure the starting point is right: the date is null in the table, whatever the list
        // shows for it.
        QCOMPARE(Count("SELECT COUNT(*)" + row + " AND DATE_FIELD1 IS NULL"), 1);
        if (changed)
            QVERIFY(other.exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET DATE_FIELD1 = ? WHERE ARCHIVE_RECORD_ID = 'V1'",
                               {QDate(2024, 2, 2)}));
        if (deleting) {
            q.SkipDeleteConfirm = true;
            if (changed)
                QVERIFY_THROWS_EXCEPTION(ERecordChanged, q.DeleteRecord());
            else
                QVERIFY_THROWS_NO_EXCEPTION(q.DeleteRecord());
            QCOMPARE(Count("SELECT COUNT(*)" + row), changed ? 1 : 0);
        } else {
            q.EditRecord();
            // A real date this time, so an untouched row ends at 2024-03-05, while a row changed
            // elsewhere must keep the 2024-02-02 written there.
            q.SetValue("DATE_FIELD1", QDate(2024, 3, 5));
            if (changed)
                QVERIFY_THROWS_EXCEPTION(ERecordChanged, q.SaveRecord());
            else
                QVERIFY_THROWS_NO_EXCEPTION(q.SaveRecord());
            QCOMPARE(VariantToText(QueryValues(QXDatabaseName, "SELECT DATE_FIELD1" + row)),
                     changed ? QString("2024-02-02") : QString("2024-03-05"));
        }
        QVERIFY(rec.IsEmpty());
    }

    // A picture is part of the check for a row changed elsewhere: a second
    // picture saved meanwhile is reported, not overwritten.
    void pictureChangedByAnotherWorkstation_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<bool>("startEmpty");
        QTest::addColumn<bool>("otherSaves");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("replaced meanwhile") << false << true;
            row("set meanwhile on an empty one") << true << true;
            row("untouched") << false << false;
            row("empty, untouched") << true << false;
        });
    }
    void pictureChangedByAnotherWorkstation()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, startEmpty);
        QFETCH(bool, otherSaves);
        // The two databases have different types for binary columns, so the table is built with
        // the one of the backend in use.
        exec(QString("CREATE TABLE PICS (PIC_ID VARCHAR(10) NOT NULL PRIMARY KEY, PIC %1)")
                 .arg(db.IsPostgres() ? "BYTEA" : "BLOB"));
        const QByteArray first("\xFF\xD8\x00first", 8);
        // The length is given because the data holds a zero byte, at which QByteArray would
        // otherwise end the text.
        const QByteArray theirs("\xFF\xD8\x00theirs", 9);
        const QByteArray mine("\xFF\xD8\x00mine", 7);
        // The null is given the type of a byte array, so that the driver binds it as an empty
        // picture and not as a null of unknown type.
        exec("INSERT INTO PICS (PIC_ID, PIC) VALUES (?, ?)",
             {"P1", startEmpty ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(first)});
        TSecondWorkstation other(db);
        QVERIFY(other.ok);
        TQXQuery q;
        q.SetTableName("PICS");
        q.OpenQuery();
        q.EditRecord();
        q.SetValue("PIC", mine);
        // Comes after the local edit has begun. The edit started from the first picture or from
        // none, and the save has to notice that this is no longer what is stored.
        if (otherSaves)
            QVERIFY(other.exec("UPDATE PICS SET PIC = ? WHERE PIC_ID = 'P1'", {theirs}));
        TMessageRecorder rec;
        if (otherSaves) {
            QVERIFY_THROWS_EXCEPTION(ERecordChanged, q.SaveRecord());
            QCOMPARE(q.State(), dsEdit);
        } else {
            q.SaveRecord();
            QVERIFY(q.LastSaveOk);
        }
        QCOMPARE(QueryValues(QXDatabaseName, "SELECT PIC FROM PICS WHERE PIC_ID = 'P1'").toByteArray(),
                 otherSaves ? theirs : mine);
        QVERIFY(rec.IsEmpty());
    }

    // ---- Held-back deletes --------------------------------------------------------------------------

    void heldBackDeletes_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<bool>("lastFails");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("applied together") << false;
            row("one fails, none applied") << true;
        });
    }
    void heldBackDeletes()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, lastFails);
        makeTables();
        if (lastFails)
            exec("CREATE TABLE LEND (LEND_ID VARCHAR(10) NOT NULL PRIMARY KEY, DOC_ID VARCHAR(20) REFERENCES DOC (DOC_ID))");
        if (lastFails)
            exec("INSERT INTO LEND (LEND_ID, DOC_ID) VALUES ('L1', 'D2')");
        auto doc = openDocuments("R1");
        TMessageRecorder rec;
        for (int i = 0; i < 2; ++i) {
            // Both switches are used up by each delete and must be set again in each pass. The
            // first pass removes D1 from the list and leaves D2 as the current row for the second.
            doc->PostOnly = true;
            doc->SkipDeleteConfirm = true;
            doc->DeleteRecord();
            QVERIFY(doc->LastOperationDone());
            QVERIFY(!doc->PostOnly);
        }
        QVERIFY(rec.IsEmpty());
        QCOMPARE(doc->RecordCount(), 0);
        QCOMPARE(doc->PendingUpdateCount(), 2);
        QCOMPARE(Count("SELECT COUNT(*) FROM DOC WHERE ARCHIVE_RECORD_ID = 'R1'"), 2); // nothing written yet
        if (!lastFails) {
            doc->ApplyUpdates();
            QCOMPARE(Count("SELECT COUNT(*) FROM DOC WHERE ARCHIVE_RECORD_ID = 'R1'"), 0);
            QVERIFY(!doc->UpdatesPending());
        } else {
            QVERIFY_THROWS_EXCEPTION(EDBEngineError, doc->ApplyUpdates());
            QCOMPARE(Count("SELECT COUNT(*) FROM DOC WHERE ARCHIVE_RECORD_ID = 'R1'"), 2);
            // The rows are back in the list, in their places.
            QCOMPARE(doc->RecordCount(), 2);
            doc->First();
            QCOMPARE(doc->Text("DOC_ID"), QString("D1"));
            doc->Next();
            QCOMPARE(doc->Text("DOC_ID"), QString("D2"));
            // A failed apply leaves nothing pending. The deletes would have to be made again, and
            // a later apply does not repeat them by itself.
            QVERIFY(!doc->UpdatesPending());
        }
        // D3 belongs to R2 and is outside the list. It is the one document left after success, and
        // one of three after the failure.
        QCOMPARE(Count("SELECT COUNT(*) FROM DOC"), lastFails ? 3 : 1);
    }

    void heldBackDeleteWithDetailsWaits_data() { QxTest::AddBackendRows(); }
    void heldBackDeleteWithDetailsWaits()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        auto vol = openVolumes();
        vol->DetailTable = "DOC";
        vol->KeyValue = "ARCHIVE_RECORD_ID";
        // Held back, the volume leaves the list at once while its row and those of its documents
        // stay in the tables until ApplyUpdates.
        vol->PostOnly = true;
        vol->SkipDeleteConfirm = true;
        vol->DeleteRecord();
        // The details go with their volume, not before it.
        QCOMPARE(Count("SELECT COUNT(*) FROM DOC WHERE ARCHIVE_RECORD_ID = 'R1'"), 2);
        // A cancelled edit drops what was held back and shows the row again.
        vol->EditRecord();
        vol->CancelRecord();
        QVERIFY(!vol->UpdatesPending());
        QCOMPARE(vol->RecordCount(), 2);
        vol->PostOnly = true;
        vol->SkipDeleteConfirm = true;
        // Back to R1, the volume with the two documents counted below.
        vol->First();
        vol->DeleteRecord();
        vol->ApplyUpdates();
        QCOMPARE(Count("SELECT COUNT(*) FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM DOC WHERE ARCHIVE_RECORD_ID = 'R1'"), 0);
    }

    void heldBackSave_data() { QxTest::AddBackendRows(); }
    void heldBackSave()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        auto vol = openVolumes();
        vol->EditRecord();
        vol->SetText("ARCHIVE_NAME", "暂存");
        // PostOnly may be set after the edit has begun; what counts is its value at the save.
        vol->PostOnly = true;
        vol->SaveRecord();
        QVERIFY(vol->LastSaveOk);
        QVERIFY(!vol->PostOnly);
        addVolume(*vol, "R3", "暂存新");
        vol->PostOnly = true;
        vol->SaveRecord();
        // An edit and an insert wait together, and the table still shows the old name.
        QCOMPARE(vol->PendingUpdateCount(), 2);
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), QString("案卷一"));
        // Dropped: the list shows the stored rows again.
        vol->CancelUpdates();
        QCOMPARE(vol->RecordCount(), 2);
        vol->First();
        QCOMPARE(vol->Text("ARCHIVE_NAME"), QString("案卷一"));
        // Held again and applied together.
        vol->EditRecord();
        vol->SetText("ARCHIVE_NAME", "暂存");
        vol->PostOnly = true;
        vol->SaveRecord();
        addVolume(*vol, "R3", "暂存新");
        vol->PostOnly = true;
        vol->SaveRecord();
        vol->ApplyUpdates();
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), QString("暂存"));
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R3'"), QString("暂存新"));
        // Closing the list drops whatever is still held.
        vol->EditRecord();
        vol->SetText("ARCHIVE_NAME", "丢弃");
        vol->PostOnly = true;
        vol->SaveRecord();
        // Nothing was applied, so the held edit is lost with the list; a caller that wants it kept
        // must call ApplyUpdates first.
        vol->CloseQuery();
        QVERIFY(!vol->UpdatesPending());
    }

    void writeJoinsTheCallersTransaction_data() { QxTest::AddBackendRows(); }
    void writeJoinsTheCallersTransaction()
    {
        QX_OPEN_TEST_DB(db);
        makeTables();
        auto vol = openVolumes();
        {
            // The scope is left without a commit, and its end rolls the transaction back. The save
            // inside must therefore join it and not commit on its own.
            TTransactionScope caller;
            vol->EditRecord();
            vol->SetText("ARCHIVE_NAME", "事务内");
            vol->SaveRecord();
            QVERIFY(vol->LastSaveOk);
            // Still open after the save: had the save closed the caller's transaction, the
            // rollback at the end of the block would have nothing to take back.
            QVERIFY(caller.IsOpen());
            // The caller decides: its rollback takes the save back with everything else.
        }
        // LastSaveOk was true inside the block, yet the old name is stored. Within a caller's
        // transaction it tells that the write went through, not that it will last.
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = 'R1'"), QString("案卷一"));
    }
};

QTEST_MAIN(TestQuerySave)
#include "test_querysave.moc"
