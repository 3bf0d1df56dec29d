// The intake list over a real database: a volume moved into the archive keeps
// every value, a failure at either write leaves it in the intake table, the
// archive number is compared within the numbering mode's scope, and the window
// verifies one volume or the whole list.
#include "EditIntoArchivesFormUnit.h"
#include "IntakeMoveUnit.h"
#include "IntoArchiveFormUnit.h"
#include "MessageRecorder.h"
#include "QXExceptions.h"
#include "QXNDBGridUnit.h"
#include "QXPanelUnit.h"
#include "QXQueryUnit.h"
#include "QXThreadUnit.h"
#include "QXTreeViewUnit.h"
#include "SecondWorkstation.h"
#include "SelectArchivesTypeFormUnit.h"
#include "SelectExcelIntoFormUnit.h"
#include "TestDatabase.h"
#include "TransactionScopeUnit.h"
#include "WorkspaceFixture.h"
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace QxTest;

namespace {

// The program number that prepare() hands to AddUserWithRights together with the flag string, so
// the rights tests at the end of the class vary only the flags and the admin switch.
const int IntakeProgram = 6;

// Sets up what the tests over a database share: the type tree, the user U01 with the given flags,
// the logon and numbering mode 0. It writes to the database, so it has to follow QX_OPEN_TEST_DB,
// and the callers wrap it in QVERIFY so that a failed seed ends the test there.
bool prepare(bool admin = true, const QString& flags = QStringLiteral("1111111"))
{
    // The tree comes first, and the short circuit skips the user when the tree fails. On false
    // neither the logon nor the numbering mode is touched.
    if (!FillArchiveTypeTree() || !AddUserWithRights(QStringLiteral("U01"), admin, IntakeProgram, flags))
        return false;
    LogOn(QStringLiteral("U01"), admin);
    // NumberingMode is a global. A test that wants another mode must assign it after prepare(), as
    // repeatWarnedBeforeMove does, or this line puts it back to 0.
    NumberingMode = 0;
    return true;
}

// Seeds one intake volume with just its key, type, number and title. Other columns keep whatever
// the table gives them, so a test that needs 档号 adds it with setText3 afterwards.
bool addIntake(const QString& key, const QString& typeId, const QString& number, const QString& title = QStringLiteral("卷"))
{
    return Exec(QStringLiteral("INSERT INTO QX_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                               "ARCHIVE_NAME) VALUES (?, ?, ?, ?)"),
                {key, typeId, number, title});
}

// Read as a pair with archiveCount: a moved volume gives 0 here and 1 there, a refused one 1 and
// 0. Checking both sides catches a volume that ends up in both tables or in neither.
int intakeCount(const QString& key)
{
    return Count(QStringLiteral("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"), {key});
}

int archiveCount(const QString& key)
{
    return Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"), {key});
}

// A trigger that refuses every insert into, or delete from, a table.
bool refuseWrites(bool postgres, const QString& table, const QString& event)
{
    // On SQLite one statement is enough. RAISE(ABORT) undoes the refused statement but leaves an
    // open transaction open, so earlier writes of a move vanish only if the move itself rolls
    // back.
    if (!postgres)
        return Exec(QStringLiteral("CREATE TRIGGER REFUSE_IT BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(event, table));
    // PostgreSQL needs the function before a trigger can name it, hence the order of the two
    // statements. The names are fixed, so the helper can be used once per database. The trigger
    // runs per row: a delete that matches no row is not refused.
    return Exec(QStringLiteral("CREATE FUNCTION REFUSE_IT() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END; "
                               "$$ LANGUAGE plpgsql"))
        && Exec(QStringLiteral("CREATE TRIGGER REFUSE_IT BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION REFUSE_IT()")
                    .arg(event, table));
}

// Drops both the result and the refusal text of IntakeChecksFor, so it suits only modes and types
// that are accepted; modeTwoNeedsAType calls the function directly for that reason. The label 档号
// given here is the one that returns in refusals such as 档号重复, whereas the form's own messages say
// 档案编号重复.
TIntakeChecks checksOf(int mode, const QString& selected)
{
    TIntakeChecks checks;
    QString refusal;
    IntakeChecksFor(mode, selected, QStringLiteral("档号"), checks, refusal);
    return checks;
}

// Opens the list and lets the scripted windows run. The script must already hold its steps,
// because the windows come up while the form is still initialising. The function returns void
// because the QVERIFY macros leave it with a bare return.
void showList(TIntoArchiveForm& form, TModalScript& script)
{
    form.show();
    // Keeps the event loop turning until the form has finished initialising, for at most ten
    // seconds, so later steps do not act on a half-opened list.
    QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
    // The script is checked in both directions: no step may be left over, and no window may have
    // come that the script did not expect. A test that needs a further window adds its step after
    // this call.
    QVERIFY2(script.Finished(), "a scripted window never came");
    QVERIFY2(script.Unexpected == 0, qPrintable(script.UnexpectedTitles.join('|')));
}

// Field rows of 001 with 档号 (TEXT_FIELD3) warned about when it repeats.
bool addRepeatWarnedRows()
{
    // Only the third row carries the two extra values at its end, which is what sets 档号 apart from
    // the number and the title. Tests that call this script no ChooseSort step, unlike those that
    // open the list without field rows, and showList would report a step left over.
    return AddFieldRow("001", {"ARCHIVE_ID", "档案编号", "String", "T", 1})
        && AddFieldRow("001", {"ARCHIVE_NAME", "档案名称", "String", "T", 2})
        && AddFieldRow("001", {"TEXT_FIELD3", "档号", "String", "T", 3, false, 1});
}

// The table name goes in through arg() because SQL cannot bind an identifier, while the value and
// the key are bound. That lets one helper write the same 档号 on the intake side and on the archive
// side.
bool setText3(const QString& table, const QString& key, const QString& value)
{
    return Exec(QStringLiteral("UPDATE %1 SET TEXT_FIELD3 = ? WHERE ARCHIVE_RECORD_ID = ?").arg(table), {value, key});
}

void selectNode(TIntoArchiveForm& form, const QString& id)
{
    // Type ids grow by three characters per level, so each shorter prefix is an ancestor. For
    // 001002 the loop expands 001 and then stops; for 001 it does not run at all. Ancestors are
    // opened from the top down before the node itself is looked up.
    for (int len = 3; len < id.size(); len += 3)
        form.QXTreeView->expandItem(form.QXTreeView->FindNodeById(id.left(len)));
    QTreeWidgetItem* node = form.QXTreeView->FindNodeById(id);
    QVERIFY(node);
    form.QXTreeView->setCurrentItem(node);
    // The form must have taken over the selection by now. The listed volumes and the scope of
    // modes 1 and 2 depend on it, so a selection that did not arrive would make the later checks
    // speak about the wrong type.
    QCOMPARE(form.SelectedTypeId, id);
}

// Clicks "停止" as soon as the progress bar reaches the given count of moved volumes.
struct TStopAt {
    // Has to be constructed before VerifyAll() starts, since the click happens while the batch is
    // running.
    TStopAt(TIntoArchiveForm& form, int moves)
    {
        QProgressBar* bar = form.QXThread->Form()->ProgressBar1;
        QPushButton* stop = form.QXThread->Form()->button_close;
        // The bar is also the context object, so the connection ends with the bar and not with
        // this struct; pointers and count are captured by value for the same reason. The value
        // must be hit exactly: if the bar stepped over the given count, the click would never
        // come.
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [=](int value) {
            if (value == moves)
                stop->click();
        });
    }
};

} // namespace

// Each test but modeTwoNeedsAType has a _data twin that repeats it on the test backends. The usual
// path is: open the database, prepare(), seed volumes, create the message recorder and the window
// script, show the list, act, then compare the messages and the row counts of both tables. The
// recorder and script come before the form because they answer windows that open with it. The
// early tests call the move functions directly, without the window.
class TestIntoArchiveForm : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each data row as well, so the defaults are restored between two
    // backends of the same test and not just between tests.
    void init() { ResetRuntimeDefaults(); }

    // Every column arrives as stored; the volume enters unverified with no verifier.
    void moveKeepsEveryValue_data() { AddBackendRows(); }
    void moveKeepsEveryValue()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QStringList columns = IntakeColumns();
        // The values are bound by position, so they must follow the order of IntakeColumns(); the
        // first one is the record key that the rest of the test uses. The title mixes curly and
        // straight quotes.
        QVariantList values{QStringLiteral("A0112250101"), QStringLiteral("001002"), QStringLiteral("2026-文-007"),
                            QStringLiteral("关于‘档案’的\"通知\"")};
        // The dates sit at the end of a month and on both sides of a turn of the century, where a
        // shift by one day would change the month or the year as well. The fourth is a typed null,
        // which is bound as NULL.
        values << QDate(2026, 2, 28) << QDate(1999, 12, 31) << QDate(2000, 1, 1) << QVariant(QMetaType(QMetaType::QDate));
        // Each text carries its own number, so a copy that shifts or swaps columns shows up. The
        // seventh is null between filled neighbours and must not come back as empty text.
        for (int i = 1; i <= 12; ++i)
            values << (i == 7 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral("文本%1").arg(i)));
        // A zero and a null stand in the same group so that one cannot pass for the other. The
        // fourth number has 14 significant digits and is checked again by itself below.
        values << 2345.5 << -0.1 << 0.0 << 123456789012.25 << 7 << QVariant(QMetaType(QMetaType::Double));
        values << QStringLiteral("备注\n第二行") << QStringLiteral("改者") << QDate(2026, 3, 1) << QStringLiteral("建者")
               << QDate(2026, 1, 2);
        // 4 leading values, 4 dates, 12 texts, 6 numbers and 5 closing values make 31. A column
        // added to IntakeColumns() stops the test here, before values could slip into the wrong
        // columns.
        QCOMPARE(values.size(), columns.size());
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QVERIFY(Exec(QStringLiteral("INSERT INTO QX_TARCHIVE_MASTER_TABLE (") + columns.join(", ")
                         + QStringLiteral(") VALUES (") + marks.join(", ") + QStringLiteral(")"),
                     values));
        // Naming the columns fixes their order for both tables, so the results can be compared
        // index by index. The intake row has to be read before the move, because afterwards it is
        // gone.
        const QString select = QStringLiteral("SELECT ") + columns.join(", ") + QStringLiteral(" FROM %1 WHERE ARCHIVE_RECORD_ID = ?");
        const QVariant before = QueryValues(QXDatabaseName, select.arg("QX_TARCHIVE_MASTER_TABLE"), {values[0]});

        const TIntakeMoveOutcome outcome = VerifyIntakeRecord(QXDatabaseName, values[0].toString(), checksOf(0, "001"));
        QVERIFY(outcome.Moved);
        QCOMPARE(intakeCount(values[0].toString()), 0);
        const QVariant after = QueryValues(QXDatabaseName, select.arg("QX_ARCHIVE_MASTER_TABLE"), {values[0]});
        const QVariantList b = before.toList(), a = after.toList();
        QCOMPARE(a.size(), columns.size());
        // Null flags are compared on their own besides the text, so a null that turned into an
        // empty string is caught even if both read the same as text.
        for (int i = 0; i < columns.size(); ++i)
            QVERIFY2(VariantToText(a[i]) == VariantToText(b[i]) && a[i].isNull() == b[i].isNull(),
                     qPrintable(columns[i] + ": " + VariantToText(a[i]) + " / " + VariantToText(b[i])));
        // The loop above compares two converted texts, which could both have lost digits in the
        // same way. This pins the stored number to a literal, written out in full and without an
        // exponent.
        QCOMPARE(VariantToText(a[columns.indexOf("NUMBER_FIELD4")]), QStringLiteral("123456789012.25"));
        const QVariantList status = QueryValues(QXDatabaseName,
                                                "SELECT STATUS, VERIFY_NAME, VERIFY_DATE FROM QX_ARCHIVE_MASTER_TABLE "
                                                "WHERE ARCHIVE_RECORD_ID = ?",
                                                {values[0]})
                                        .toList();
        // value() gives an invalid variant for a missing index, so if the archive row were absent
        // the test would fail at this comparison instead of reading past the list.
        QCOMPARE(status.value(0).toString(), QStringLiteral("未审核"));
        // The verifier's name may be null or empty, but the date must be null.
        QVERIFY(status.value(1).isNull() || status.value(1).toString().isEmpty());
        QVERIFY(status.value(2).isNull());
    }

    // Another workstation saves an edit of an intake volume while it is
    // verified, one volume or a set. An edit whose transaction is still open
    // when the move starts is waited for and moved with the volume; an edit
    // that comes while the move holds the volume finds it gone and says so.
    // Never "saved" and lost.
    void editDuringVerification_data()
    {
        // The backend column is declared first because the row helper fills it; the lambda streams
        // only the remaining columns, in the order they are declared.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<bool>("editFirst");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Two moves times two orders give four rows per backend, named for example "set move,
            // edit in flight".
            for (bool batch : {false, true})
                for (bool editFirst : {true, false})
                    row(QString::asprintf("%s, %s", batch ? "set move" : "single move", editFirst ? "edit in flight" : "edit after the move took the row"))
                        << batch << editFirst;
        });
    }
    void editDuringVerification()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, batch);
        QFETCH(bool, editFirst);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001", "N-1", "旧名"));
        QVERIFY(addIntake("K2", "001", "N-2", "旁卷"));
        TMessageRecorder boxes;
        TQXQuery edit;
        edit.SetTableName("QX_TARCHIVE_MASTER_TABLE");
        edit.SetSql("SELECT * FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?", {"K1"});
        // K1 is loaded into the editor before any move starts. In the second order the save
        // therefore works from a copy whose row has been taken away in the meantime.
        edit.OpenQuery();
        QCOMPARE(edit.RecordCount(), 1);

        // Everything the other thread uses outlives it.
        const QString other = QStringLiteral("qx_verifier");
        const TIntakeChecks checks = checksOf(0, "001");
        // The editor's backend id is fetched up front on this thread, since the verifier thread
        // needs it later and must not use this thread's connection to ask for it.
        const qint64 editor = BackendPid(QXDatabaseName);
        // Written by the verifier thread and read here only after Join(), so the two never touch
        // it at the same time.
        bool moved = false;
        TSignal movedInside;
        // Runs on the verifier's own connection. The set also holds K2, which nobody edits, and
        // must report 2 moves, so waiting for K1 may not cost the set its other volume.
        const auto move = [&] {
            if (batch)
                moved = MoveIntakeVolumesAtOnce(other, {"K1", "K2"}, checks).Moved == 2;
            else
                moved = VerifyIntakeRecord(other, "K1", checks).Moved;
        };
        // Locals are destroyed in reverse order. Declared after the lambda and the variables it
        // captures, the thread object goes first when a failed check leaves the test early.
        TWorkstationThread verifier(db, other);
        // A refused save may raise EAbort. It is swallowed because the outcome is read from
        // LastSaveOk, and the test still has to join the other thread.
        const auto rename = [&] {
            edit.EditRecord();
            edit.SetText("ARCHIVE_NAME", "新名");
            try {
                edit.SaveRecord();
            } catch (const EAbort&) {
            }
        };
        if (editFirst) {
            TTransactionScope inFlight; // the edit is written, its commit still to come
            rename();
            QVERIFY(edit.LastSaveOk);
            QVERIFY(verifier.Start(move));
            // This must be seen before the commit. Once the edit is committed the move is free to
            // run, and the right title in the archive would no longer prove that it had waited.
            QVERIFY2(WaitUntilBlocked(QXDatabaseName, verifier.Pid()), "the move did not wait for the edit");
            inFlight.Commit();
        } else {
            QVERIFY(verifier.Start([&] {
                // The outer transaction keeps the finished move uncommitted, so the verifier still
                // holds the row. It then signals, waits until the editor's save is blocked on it,
                // and commits. The commit comes whether or not the blocking was seen, so the
                // editor is not left waiting.
                TTransactionScope held(other);
                move();
                movedInside.Raise();
                WaitUntilBlocked(other, editor);
                held.Commit();
            }));
            // Without this wait the edit could reach the row before the move does, which would be
            // the other case of the test.
            QVERIFY(movedInside.Wait());
            rename();
            QVERIFY(!edit.LastSaveOk);
            QCOMPARE(boxes.LastText(), QStringLiteral("该记录已被其它用户删除或在其它窗口被删除"));
        }
        QVERIFY2(verifier.Join(), qPrintable(verifier.Error()));
        QVERIFY(moved);
        QCOMPARE(intakeCount("K1"), 0);
        // The title tells which version travelled: an edit that was saved must be in the archive,
        // and one that was refused must not be.
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT ARCHIVE_NAME FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?",
                                {"K1"}),
                 editFirst ? QStringLiteral("新名") : QStringLiteral("旧名"));
    }

    // A write refused half way leaves the volume in the intake table and none in the archive.
    void failedWriteMovesNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The rows refuse one write of the move each: the insert into the archive, or the
            // delete from the intake table. In the delete row, an archive count of 0 shows that no
            // copy outlives the refused delete.
            row("-insert") << "QX_ARCHIVE_MASTER_TABLE" << "INSERT";
            row("-delete") << "QX_TARCHIVE_MASTER_TABLE" << "DELETE";
        });
    }
    void failedWriteMovesNothing()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, table);
        QFETCH(QString, event);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001", "N-1", "未动"));
        QVERIFY(refuseWrites(db.IsPostgres(), table, event));
        const TIntakeMoveOutcome outcome = VerifyIntakeRecord(QXDatabaseName, "K1", checksOf(0, "001"));
        QVERIFY(!outcome.Moved);
        // Not moved and no refusal text together mean a failure other than a duplicate. The batch
        // reports such volumes as a count, see batchOtherFailureCounted.
        QVERIFY(outcome.Refusal.isEmpty());
        QCOMPARE(intakeCount("K1"), 1);
        QCOMPARE(archiveCount("K1"), 0);
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT ARCHIVE_NAME FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?",
                                {"K1"}),
                 QStringLiteral("未动"));
        // The connection is usable afterwards: no transaction was left open.
        QVERIFY(Exec("INSERT INTO QX_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID) VALUES (?, ?, ?)",
                     {"K2", "001", "N-2"}));
    }

    // The archive number is compared within the mode's scope; the key always.
    void duplicatesByNumberingMode_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("existingType");
        QTest::addColumn<QString>("existingKey");
        QTest::addColumn<QString>("refusal");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& backendRow) {
            auto row = [&](const char* name, int mode, const char* selected, const char* type, const char* key,
                           const QString& refusal) {
                backendRow(QLatin1String(name)) << mode << selected << type << key << refusal;
            };
            // The volume being moved is K1 in 001002 with number N-1 in all rows. In mode 0 a
            // volume of the unrelated type 002 with the same number is enough to refuse it.
            row("mode0-other-type", 0, "001", "002", "X1", "档号重复");
            // Mode 1 compares under the top-level type, the first three characters: 001002 and
            // 001001 share 001 and collide, while 002 in the next row does not.
            row("mode1-same-top", 1, "001002", "001001", "X1", "档号重复");
            row("mode1-other-top", 1, "001", "002", "X1", QString());
            row("mode2-selected-type", 2, "001002", "001002", "X1", "档号重复");
            // Mode 2 looks at the selected type alone and not at its subtypes. With 001 selected,
            // the same number in 001002 passes, although K1 itself belongs to 001002.
            row("mode2-own-type-only", 2, "001", "001002", "X1", QString());
            row("mode3-number-free", 3, "001", "001002", "X1", QString());
            // Mode 3 leaves the number free, but the record key still has to be unique, even
            // against a volume of another top-level type.
            row("mode3-key-taken", 3, "001", "002", "K1", "纪录编号重复");
        });
    }
    void duplicatesByNumberingMode()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, mode);
        QFETCH(QString, selected);
        QFETCH(QString, existingType);
        QFETCH(QString, existingKey);
        QFETCH(QString, refusal);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001002", "N-1"));
        // Only one thing may collide at a time. When the key K1 is already taken the archived
        // volume gets the number N-other, otherwise it shares N-1 under a key of its own.
        QVERIFY(AddVolume(existingKey, existingType, existingKey == "K1" ? "N-other" : "N-1", "已有"));
        const TIntakeMoveOutcome outcome = VerifyIntakeRecord(QXDatabaseName, "K1", checksOf(mode, selected));
        QCOMPARE(outcome.Refusal, refusal);
        QCOMPARE(outcome.Moved, refusal.isEmpty());
        QCOMPARE(intakeCount("K1"), refusal.isEmpty() ? 0 : 1);
    }

    // Mode 2 compares within the selected type, so without one there is no scope to compare in.
    // IntakeChecksFor answers false and leaves the reason in the refusal. No database is involved,
    // hence no backend rows.
    void modeTwoNeedsAType()
    {
        TIntakeChecks checks;
        QString refusal;
        QVERIFY(!IntakeChecksFor(2, QString(), "档号", checks, refusal));
        QCOMPARE(refusal, QStringLiteral("错误的档案类别"));
    }

    // "审核" moves the current volume; the list no longer shows it.
    void verifyOne_data() { AddBackendRows(); }
    void verifyOne()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001001", "N-1"));
        QVERIFY(addIntake("K2", "001002", "N-2"));
        QVERIFY(addIntake("K3", "002", "N-3"));
        TMessageRecorder rec;
        TModalScript script;
        // The steps are answered in the order the windows appear: type picker, find window, sort
        // window. A step out of order would meet the wrong window.
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        QCOMPARE(form.windowTitle(), QStringLiteral("EXCEL资料导入管理窗口"));
        form.Query->FetchAll();
        // K1 and K2 lie in subtypes of 001 and are both listed; K3 in 002 is not, so the count is
        // 2 of the 3 seeded volumes.
        QCOMPARE(form.Query->RecordCount(), 2);
        QVERIFY(form.button_check->isEnabled());
        // The key is taken before the click, because the list stands on another volume afterwards.
        // Reading it also spares the test any assumption about which volume comes first.
        const QString current = form.Query->Value("ARCHIVE_RECORD_ID").toString();
        form.button_checkClick(form.button_check);
        // A verification that succeeds shows no message at all.
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(archiveCount(current), 1);
        QCOMPARE(intakeCount(current), 0);
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 1);
        QVERIFY(form.Query->Value("ARCHIVE_RECORD_ID").toString() != current);
        QCOMPARE(intakeCount("K3"), 1);
    }

    // A refused verification names the duplicate, then the failure.
    void verifyRefused_data() { AddBackendRows(); }
    void verifyRefused()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001001", "N-1"));
        // V1 sits in 001 and K1 in 001001, yet they collide: prepare() left mode 0, which compares
        // the number across types.
        QVERIFY(AddVolume("V1", "001", "N-1", "已有"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        form.button_checkClick(form.button_check);
        QCOMPARE(rec.Texts(), QStringList({"档案编号重复", "数据保存过程发生错误"}));
        QCOMPARE(intakeCount("K1"), 1);
        QCOMPARE(archiveCount("K1"), 0);
    }

    // The batch moves what it can; each distinct refusal is named once.
    void verifyAll_data() { AddBackendRows(); }
    void verifyAll()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        for (int i = 1; i <= 5; ++i)
            QVERIFY(addIntake(QStringLiteral("K%1").arg(i), "001001", QStringLiteral("N-%1").arg(i)));
        QVERIFY(AddVolume("V2", "001", "N-2", "已有"));
        QVERIFY(AddVolume("V4", "001", "N-4", "已有"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        form.VerifyAll();
        // K2 and K4 are both refused for the same reason, and the text names it a single time. The
        // remaining three of the five volumes are moved in spite of the refusals between them.
        QCOMPARE(rec.Texts(), QStringList({"数据导入审核完成,没导入的资料是下面的原因造成的\n\r档案编号重复"}));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE"), 2);
        QCOMPARE(intakeCount("K2") + intakeCount("K4"), 2);
        QCOMPARE(archiveCount("K1") + archiveCount("K3") + archiveCount("K5"), 3);
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 2);
    }

    // The batch deletion removes exactly the listed volumes of the selected subtree.
    void deleteAllListed_data() { AddBackendRows(); }
    void deleteAllListed()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001001", "N-1"));
        QVERIFY(addIntake("K2", "001002", "N-2"));
        QVERIFY(addIntake("K3", "002", "N-3"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        form.QXTreeView->expandItem(form.QXTreeView->FindNodeById("001"));
        QTreeWidgetItem* node = form.QXTreeView->FindNodeById("001002");
        QVERIFY(node);
        // Selecting the subtype narrows the list from the two volumes under 001 to K2 alone. K1 in
        // the sibling type and K3 in another top-level type are there to show a deletion that
        // reaches too far.
        form.QXTreeView->setCurrentItem(node);
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 1);
        form.DeleteAll();
        QCOMPARE(rec.Texts(), QStringList({"数据删除完成"}));
        QCOMPARE(intakeCount("K2"), 0);
        QCOMPARE(intakeCount("K1") + intakeCount("K3"), 2);
        QVERIFY(form.Query->IsEmpty());
    }

    // Before a move the repeat-warned fields are compared with the archive within the
    // numbering scope; the user decides. Mode 3 asks although the number is taken.
    void repeatWarnedBeforeMove_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("archiveType");
        QTest::addColumn<QString>("archiveNumber");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("moved");
        const QString ask = QStringLiteral("档号重复,是否保存 ?");
        const QString failed = QStringLiteral("数据保存过程发生错误");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& backendRow) {
            auto row = [&](const char* name, int mode, const char* selected, const char* type, const char* number,
                           bool answer, const QStringList& texts, bool moved) {
                backendRow(QLatin1String(name)) << mode << selected << type << number << answer << texts << moved;
            };
            // K1 in 001002 and the archived V1 both hold the 档号 D-7 in all rows, so only the mode
            // and V1's type decide whether the question comes.
            row("mode0-yes", 0, "001", "002", "X-9", true, {ask}, true);
            // Answering no brings the general failure message after the question, and the volume
            // stays in the intake table.
            row("mode0-no", 0, "001", "002", "X-9", false, {ask, failed}, false);
            // The answer is set to no although no question is expected. Were it asked after all,
            // the volume would stay behind and the moved check would fail along with the texts.
            row("mode1-other-top", 1, "001", "002", "X-9", false, {}, true);
            row("mode2-sibling", 2, "001002", "001001", "X-9", false, {}, true);
            row("mode2-selected", 2, "001002", "001002", "X-9", true, {ask}, true);
            row("mode3-number-taken", 3, "001", "001002", "N-1", true, {ask}, true);
            // V1 lies in 003 while 001 is selected, and the question still comes: in mode 3 the
            // repeated value is looked for beyond the selected top-level type.
            row("mode3-no", 3, "001", "003", "N-1", false, {ask, failed}, false);
        });
    }
    void repeatWarnedBeforeMove()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, mode);
        QFETCH(QString, selected);
        QFETCH(QString, archiveType);
        QFETCH(QString, archiveNumber);
        QFETCH(bool, answer);
        QFETCH(QStringList, texts);
        QFETCH(bool, moved);
        QVERIFY(prepare());
        // Set after prepare(), which resets the mode to 0, and before the form is created.
        NumberingMode = mode;
        QVERIFY(addRepeatWarnedRows());
        QVERIFY(addIntake("K1", "001002", "N-1"));
        QVERIFY(setText3("QX_TARCHIVE_MASTER_TABLE", "K1", "D-7"));
        QVERIFY(AddVolume("V1", archiveType, archiveNumber, "已有"));
        QVERIFY(setText3("QX_ARCHIVE_MASTER_TABLE", "V1", "D-7"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TIntoArchiveForm form;
        showList(form, script);
        selectNode(form, selected);
        // K1 belongs to 001002, which is either the selected type or lies below it, so the list
        // must show it; with an empty list the click would have nothing to verify.
        QVERIFY(!form.Query->IsEmpty());
        rec.Answer(answer);
        form.button_checkClick(form.button_check);
        QCOMPARE(rec.Texts(), texts);
        QCOMPARE(archiveCount("K1"), moved ? 1 : 0);
        QCOMPARE(intakeCount("K1"), moved ? 0 : 1);
    }

    // A batch asks once about a value and lets it through for every volume that holds it.
    void batchAsksOncePerValue_data() { AddBackendRows(); }
    void batchAsksOncePerValue()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addRepeatWarnedRows());
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(addIntake(QStringLiteral("K%1").arg(i), "001001", QStringLiteral("N-%1").arg(i)));
            // K1 and K3 share D-1 with the archived V1, while K2 has a value of its own. One yes
            // therefore has to cover two volumes, and K2 must not raise a question.
            QVERIFY(setText3("QX_TARCHIVE_MASTER_TABLE", QStringLiteral("K%1").arg(i), i == 2 ? "D-2" : "D-1"));
        }
        QVERIFY(AddVolume("V1", "001", "X-1", "已有"));
        QVERIFY(setText3("QX_ARCHIVE_MASTER_TABLE", "V1", "D-1"));
        TMessageRecorder rec;
        rec.Answer(true);
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TIntoArchiveForm form;
        showList(form, script);
        form.VerifyAll();
        QCOMPARE(rec.Texts(), QStringList({"档号重复,是否保存 ?", "数据导入审核完成"}));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE"), 0);
        // Three moved volumes and the V1 that was already there make 4.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE"), 4);
    }

    // Two listed volumes that collide with each other, not with the archive: the first
    // moves, the second is refused (a number) or asked about (a repeat-warned value).
    void batchCollisionsAmongTheListed_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("sameNumber");
        QTest::addColumn<QStringList>("texts");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("-number") << true
                                                     << QStringList{"数据导入审核完成,没导入的资料是下面的原因造成的\n\r档案编号重复"};
            row("-repeated-value") << false << QStringList{"档号重复,是否保存 ?", "数据导入审核完成"};
        });
    }
    void batchCollisionsAmongTheListed()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, sameNumber);
        QFETCH(QStringList, texts);
        QVERIFY(prepare());
        QVERIFY(addRepeatWarnedRows());
        QVERIFY(addIntake("K1", "001001", "N-1"));
        // Each row sets up a single collision. With the same number, K1 and K2 differ in 档号 (D-1
        // and D-2); otherwise they are numbered N-1 and N-2 and share D-1.
        QVERIFY(addIntake("K2", "001001", sameNumber ? "N-1" : "N-2"));
        QVERIFY(addIntake("K3", "001001", "N-3"));
        QVERIFY(setText3("QX_TARCHIVE_MASTER_TABLE", "K1", "D-1"));
        QVERIFY(setText3("QX_TARCHIVE_MASTER_TABLE", "K2", sameNumber ? "D-2" : "D-1"));
        TMessageRecorder rec;
        // The no keeps the second volume back in the repeated-value row. The end message then
        // gives no reason for it, since the user made that decision.
        rec.Answer(false);
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TIntoArchiveForm form;
        showList(form, script);
        form.VerifyAll();
        QCOMPARE(rec.Texts(), texts);
        // Only the sum is checked, so the test does not depend on which of the two comes first. K3
        // must be moved in both rows, which shows that the batch carries on past the collision.
        QCOMPARE(archiveCount("K1") + archiveCount("K2"), 1);
        QCOMPARE(intakeCount("K1") + intakeCount("K2"), 1);
        QCOMPARE(archiveCount("K3"), 1);
    }

    // "停止" after m moves: exactly m volumes are in the archive, the rest stay, no message.
    void stopAfterMoves_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("moves");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("-after-1") << 1 << 1;
            row("-after-4") << 1 << 4;
            // With chunks of 3 the stop is set at 3, a count the bar can land on at the end of a
            // chunk; of the 7 volumes 4 then stay behind.
            row("-after-a-chunk-of-3") << 3 << 3;
        });
    }
    void stopAfterMoves()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, chunk);
        QFETCH(int, moves);
        QVERIFY(prepare());
        const int n = 7;
        for (int i = 1; i <= n; ++i)
            QVERIFY(addIntake(QStringLiteral("K%1").arg(i), "001001", QStringLiteral("N-%1").arg(i)));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        // Must be set before VerifyAll(), which works through the list in chunks of this size.
        form.VerifyChunk = chunk;
        TStopAt stop(form, moves);
        form.VerifyAll();
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE"), moves);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE"), n - moves);
        // VerifyAll() returns only after the stop has taken effect, so the worker must be idle
        // here and the counts above are final.
        QVERIFY(!form.QXThread->Active());
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), n - moves);
    }

    // A volume that fails for a reason other than a duplicate stays behind alone: the others
    // of its chunk are moved, and the end message counts it.
    void batchOtherFailureCounted_data() { AddBackendRows(); }
    void batchOtherFailureCounted()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        for (int i = 1; i <= 5; ++i)
            QVERIFY(addIntake(QStringLiteral("K%1").arg(i), "001001", QStringLiteral("N-%1").arg(i)));
        QVERIFY(AddVolume("V1", "001", "N-1", "已有"));
        if (db.IsPostgres()) {
            // RETURN NEW matters: in PostgreSQL a BEFORE row trigger that returns null silently
            // skips the row, and the other volumes would not get into the archive either.
            QVERIFY(Exec("CREATE FUNCTION REFUSE_K3() RETURNS trigger AS $$ BEGIN IF NEW.ARCHIVE_RECORD_ID = 'K3' THEN "
                         "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END; $$ LANGUAGE plpgsql"));
            QVERIFY(Exec("CREATE TRIGGER REFUSE_K3 BEFORE INSERT ON QX_ARCHIVE_MASTER_TABLE FOR EACH ROW "
                         "EXECUTE FUNCTION REFUSE_K3()"));
        } else {
            // SQLite takes the condition in the WHEN clause, so the trigger body runs for K3
            // alone.
            QVERIFY(Exec("CREATE TRIGGER REFUSE_K3 BEFORE INSERT ON QX_ARCHIVE_MASTER_TABLE WHEN "
                         "NEW.ARCHIVE_RECORD_ID = 'K3' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        form.VerifyAll();
        // K1 is a duplicate of V1's number and is named by its reason; K3 fails in the trigger and
        // appears only in the closing count of 1. K2, K4 and K5 are moved.
        QCOMPARE(rec.Texts(), QStringList({"数据导入审核完成,没导入的资料是下面的原因造成的\n\r档案编号重复\n\r"
                                           "另有1条资料因其他错误没有导入"}));
        QCOMPARE(intakeCount("K1") + intakeCount("K3"), 2);
        QCOMPARE(archiveCount("K2") + archiveCount("K4") + archiveCount("K5"), 3);
        QCOMPARE(archiveCount("K3"), 0);
    }

    // After a find whose value holds a quote, the batch deletion removes exactly the listed volumes.
    void deleteAllAfterQuotedFind_data() { AddBackendRows(); }
    void deleteAllAfterQuotedFind()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "档案编号", "String", "T", 1}));
        QVERIFY(AddFieldRow("001", {"ARCHIVE_NAME", "题名", "String", "T", 2}));
        // Only K1 fits the find. The others each catch a different way of deleting too much: K2
        // merely begins with the value, K3 lacks the quote, and K4 has the same title but lies
        // outside 001.
        QVERIFY(addIntake("K1", "001", "N-1", "O'Brien"));
        QVERIFY(addIntake("K2", "001001", "N-2", "O'Brien 的信"));
        QVERIFY(addIntake("K3", "001", "N-3", "OBrien"));
        QVERIFY(addIntake("K4", "002", "N-4", "O'Brien"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindWhere("题名", "等于", "O'Brien"));
        TIntoArchiveForm form;
        showList(form, script);
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 1);
        form.DeleteAll();
        QCOMPARE(rec.Texts(), QStringList({"数据删除完成"}));
        QCOMPARE(intakeCount("K1"), 0);
        QCOMPARE(intakeCount("K2") + intakeCount("K3") + intakeCount("K4"), 3);
    }

    // "删除F7" deletes the current intake volume after the question, and only on yes.
    void deleteCurrent_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("answer");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("-yes") << true;
            row("-no") << false;
        });
    }
    void deleteCurrent()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, answer);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001", "N-1"));
        QVERIFY(addIntake("K2", "001", "N-2"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        QVERIFY(form.button_delete->isEnabled());
        QCOMPARE(form.Query->Text("ARCHIVE_RECORD_ID"), QString("K1"));
        rec.Answer(answer);
        // Press() is expected to return the same as the answer, so a declined question counts as
        // an action not carried out.
        QCOMPARE(Press(form.button_delete), answer);
        QCOMPARE(rec.Texts(), QStringList({"请确认是否删除 ?"}));
        QCOMPARE(intakeCount("K1"), answer ? 0 : 1);
        QCOMPARE(intakeCount("K2"), 1);
        // The list must follow without being reopened: one volume left after yes, still two after
        // no.
        QCOMPARE(form.Query->RecordCount(), answer ? 1 : 2);
    }

    // "移动" gives the current volume another type, without the duplicate checks.
    void moveToAnotherType_data() { AddBackendRows(); }
    void moveToAnotherType()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001001", "N-1"));
        QVERIFY(AddVolume("V1", "001", "N-1", "已有")); // the number the archive holds does not stop a move
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        // With the duplicate checks built, a move that consulted them would run into N-1, which V1
        // already holds in the archive.
        form.BuildDuplicateChecks();
        // Added only now because showList() demands a finished script, and the picker does not
        // open until the click. The lambda expands 001 first, looks up the subtype below it, and
        // closes the picker with result 1.
        script.Then([](QWidget* w) {
            auto* picker = qobject_cast<TSelectArchivesTypeForm*>(w);
            QVERIFY(picker);
            QTreeWidgetItem* node = picker->QXTreeView->FindNodeById("001");
            QVERIFY(node);
            picker->QXTreeView->expandItem(node);
            node = picker->QXTreeView->FindNodeById("001002");
            QVERIFY(node);
            picker->QXTreeView->setCurrentItem(node);
            picker->done(1);
        });
        // In this window button_close carries the action labelled 移动; it does not close the list.
        // Its handler is called directly.
        form.button_close->OnClick(form.button_close);
        QVERIFY(script.Finished());
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(QueryTextValue(QXDatabaseName,
                                "SELECT ARCHIVE_TYPE_ID FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?", {"K1"}),
                 QString("001002"));
        // The change must be saved and the query back in browse state. The type name shown has to
        // follow the new type id as well.
        QVERIFY(!form.Query->InEditOrInsert());
        QCOMPARE(form.Query->Text("ARCHIVE_TYPE_NAME"), QString("长期"));
    }

    // "导入F5" waits for the import; once set it opens it, and an import that ran lists the whole subtree.
    void importOpensTheImport_data() { AddBackendRows(); }
    void importOpensTheImport()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "档案编号", "String", "T", 1}));
        QVERIFY(AddFieldRow("001", {"ARCHIVE_NAME", "题名", "String", "T", 2}));
        QVERIFY(addIntake("K1", "001", "N-1", "甲"));
        QVERIFY(addIntake("K2", "001", "N-2", "乙"));
        // The opener is shared by the whole program and a failed check leaves the test early, so a
        // destructor empties it on each way out. Otherwise later tests would start with an import
        // already set.
        struct TReset {
            ~TReset() { IntakeImportOpener() = {}; }
        } reset;
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindWhere("题名", "等于", "甲"));
        TIntoArchiveForm form;
        showList(form, script);
        QVERIFY(!form.button_add->isEnabled());
        QCOMPARE(form.Query->RecordCount(), 1);
        QString presetType;
        // Stands in for the import window: it notes the type selected in the list, adds a volume
        // in a subtype and returns 1 for an import that ran, or 0 if the insert failed.
        IntakeImportOpener() = [&](TIntoArchiveForm* list) {
            presetType = list->SelectedTypeId;
            return addIntake("K3", "001001", "N-3", "丙") ? 1 : 0;
        };
        // The list was opened while no opener was set, so the button is off; this makes the form
        // look again.
        form.UpdateButtons();
        QVERIFY(form.button_add->isEnabled());
        QVERIFY(Press(form.button_add));
        QCOMPARE(presetType, QString("001"));
        // Only the bare label is left, so the find for 甲 has been dropped. The count then rises
        // from 1 to 3: K2, which the find had hidden, and the new K3 in 001001 join K1.
        QCOMPARE(form.FindConditionText, QString("查找条件："));
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 3);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // The program's import: "导入F5" opens it on the selected type; closed without an import, the list stays.
    void importWindowOnTheSelectedType_data() { AddBackendRows(); }
    void importWindowOnTheSelectedType()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001002", "N-1"));
        struct TReset {
            ~TReset() { IntakeImportOpener() = {}; }
        } reset;
        // Sets the program's own opener before the list is created, so the button is on without a
        // call to UpdateButtons().
        RegisterIntakeImport();
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        selectNode(form, "001002");
        QVERIFY(form.button_add->isEnabled());
        QString title, typeId;
        // Notes the title and the preset type and closes the window without importing. The find
        // condition must then be the same as before, whereas an import that ran would have reset
        // it.
        script.Then([&](QWidget* w) {
            auto* import = qobject_cast<TSelectExcelIntoForm*>(w);
            QVERIFY(import);
            title = import->windowTitle();
            typeId = import->ImportTypeId;
            import->Button_Close->click();
        });
        const QString before = form.FindConditionText;
        QVERIFY(Press(form.button_add));
        QVERIFY(script.Finished());
        QCOMPARE(title, QStringLiteral("档案资料从Excel文件导入临时中转库窗口"));
        QCOMPARE(typeId, QString("001002"));
        QCOMPARE(form.FindConditionText, before);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // The red note under the grid shows whole: its text stands clear of the bevel and
    // shadow that the window's panel draws along its lower edge.
    void noteClearOfThePanelEdge_data() { AddBackendRows(); }
    void noteClearOfThePanelEdge()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // The size of the main window's client area is set before the form is created, so that the
        // form is laid out for 1280 by 1024.
        MainClientWidth = 1280;
        MainClientHeight = 1024;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        const QRect box = form.Label1->contentsRect();
        // Moves the label's content rectangle into the panel's coordinates, because FaceRect() is
        // measured there and the two could not be compared otherwise.
        const QRect text(form.Label1->mapTo(form.Panel1, box.topLeft()), box.size());
        // The face's lowest row is the bevel line; the shadow lies below it.
        const int bevel = form.Panel1->FaceRect().bottom();
        QVERIFY2(text.bottom() < bevel, qPrintable(QStringLiteral("text %1..%2, bevel at %3")
                                                       .arg(text.top()).arg(text.bottom()).arg(bevel)));
        // A label squeezed to almost nothing would pass the check above, so it must also be tall
        // enough for one full line of its font.
        QVERIFY(text.height() >= form.Label1->fontMetrics().height());
    }

    // Without the "审核" right neither verification is offered.
    void noVerifyRight_data() { AddBackendRows(); }
    void noVerifyRight()
    {
        QX_OPEN_TEST_DB(db);
        // An ordinary user whose last two flags are off. The type has to be granted separately,
        // since the flags cover actions and not archive types.
        QVERIFY(prepare(false, QStringLiteral("1111100")));
        QVERIFY(GrantArchiveType("U01", "001"));
        QVERIFY(addIntake("K1", "001001", "N-1"));
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        QVERIFY(!form.button_check->isEnabled());
        QVERIFY(!form.Button_Other->isEnabled());
    }

    // The batch opens with the verify right; its deletion still needs the edit right.
    void batchDeleteNeedsEditRight_data() { AddBackendRows(); }
    void batchDeleteNeedsEditRight()
    {
        QX_OPEN_TEST_DB(db);
        // The opposite flags: only the last two are on. That is enough for the batch button but
        // not for the single deletion.
        QVERIFY(prepare(false, QStringLiteral("0000011")));
        QVERIFY(GrantArchiveType("U01", "001"));
        QVERIFY(addIntake("K1", "001001", "N-1"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TIntoArchiveForm form;
        showList(form, script);
        QVERIFY(form.Button_Other->isEnabled());
        QVERIFY(!form.button_delete->isEnabled());
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 1);
        // Called directly and not through a button, so DeleteAll() has to check the right itself.
        // The list was just shown to hold one volume, so an empty list cannot be the reason that
        // nothing is deleted.
        form.DeleteAll();
        QCOMPARE(intakeCount("K1"), 1);
        QVERIFY(!rec.Texts().contains(QStringLiteral("数据删除完成")));
    }
};

// Generates main() with the application object that the windows need. The class with Q_OBJECT is
// defined in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestIntoArchiveForm)
#include "test_intoarchiveform.moc"
