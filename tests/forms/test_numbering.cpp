// The system switches, the numbering mode and the numbering settings window.
#include "MessageRecorder.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "SetAutoIDFormUnit.h"
#include "SysRoutinesUnit.h"
#include "TestDatabase.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Checks the switches kept as name and value rows in SYS_ID_TABLE, first through the single read
// and save routines and then through the settings window. Helpers create the table, or a view that
// refuses writes, and read it back with plain SQL, so a result is judged by what is stored. The
// numbering mode lives both in the table and in the global NumberingMode, so the tests set the
// global to a different value before a load. A database must be open before any helper is called.
void createSwitchTable()
{
    QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE SYS_ID_TABLE (NAME_ID VARCHAR(40) NOT NULL PRIMARY KEY, "
                                              "AUTO_ID VARCHAR(2) NULL)"));
}

// A switch table that can be read but not written: every save fails.
void createReadOnlySwitchTable()
{
    QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE SWITCH_BASE (NAME_ID VARCHAR(40), AUTO_ID VARCHAR(2))"));
    // DISTINCT keeps PostgreSQL from treating the view as updatable, and SQLite refuses writes to
    // a view that has no INSTEAD OF trigger. Reads work on both.
    QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                              "CREATE VIEW SYS_ID_TABLE AS SELECT DISTINCT NAME_ID, AUTO_ID FROM SWITCH_BASE"));
}

// Counts the rows of all switches, which tells an insert from an update: saving the same switch
// twice must leave the count as it was.
int switchRows()
{
    return int(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM SYS_ID_TABLE"));
}

// Reads the column directly instead of through ReadSwitchValue, so a save is not checked with the
// routines under test.
QString storedValue(const QString& name)
{
    return QueryTextValue(QXDatabaseName, "SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID = ?", {name});
}

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row, because the tests change globals such as NumberingMode and
    // DetailRecordWord.
    void init() { ResetRuntimeDefaults(); }

    void switches_firstSaveInsertsLaterSavesUpdate_data() { QxTest::AddBackendRows(); }
    void switches_firstSaveInsertsLaterSavesUpdate()
    {
        QX_OPEN_TEST_DB(db);
        createSwitchTable();
        TMessageRecorder rec;

        // A switch without a row counts as off and reads as an empty text, with no message shown.
        QVERIFY(!IsAutoNumberOn(SwitchArchiveNumber));
        QCOMPARE(ReadSwitchValue(SwitchArchiveNumber), QString());

        // Over the three saves in this test the row count goes 1, 1, 2: insert, update of the same
        // switch, insert of another one.
        SetAutoNumberSwitch(SwitchArchiveNumber, "是");
        QCOMPARE(switchRows(), 1);
        QVERIFY(IsAutoNumberOn(SwitchArchiveNumber));
        QVERIFY(!IsAutoNumberOn(SwitchLendNumber)); // the other switches keep no row

        SetAutoNumberSwitch(SwitchArchiveNumber, "否");
        QCOMPARE(switchRows(), 1);
        QCOMPARE(storedValue(SwitchArchiveNumber), QString("否"));
        QVERIFY(!IsAutoNumberOn(SwitchArchiveNumber));

        SetAutoNumberSwitch(SwitchFullPagePrint, "是");
        QCOMPARE(switchRows(), 2);
        QVERIFY(IsAutoNumberOn(SwitchFullPagePrint));
        QVERIFY(rec.IsEmpty());
    }

    // Only the exact "是" means on.
    void switches_onlyYesIsOn_data()
    {
        // The backend column has to come first, because ForEachBackend hands out rows that already
        // have it filled; the values streamed below belong to the columns after it.
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("是") << QString("是") << true;
            row("否") << QString("否") << false;
            row("empty") << QString("") << false;
            row("1") << QString("1") << false;
        });
    }
    void switches_onlyYesIsOn()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, stored);
        QFETCH(bool, on);
        createSwitchTable();
        // The values go in by column position, name first and value second, bypassing the save
        // routine so that odd values can be stored too.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO SYS_ID_TABLE VALUES (?, ?)",
                                  {SwitchLendNumber, stored}));
        QCOMPARE(IsAutoNumberOn(SwitchLendNumber), on);
    }

    void switches_failedSaveWarns_data() { QxTest::AddBackendRows(); }
    void switches_failedSaveWarns()
    {
        QX_OPEN_TEST_DB(db);
        createReadOnlySwitchTable();
        TMessageRecorder rec;
        SetAutoNumberSwitch(SwitchArchiveNumber, "是");
        // The failed save is reported once, as a message and not as an exception to the caller.
        QCOMPARE(rec.Texts(), QStringList{"参数保存过程发生错误"});
        QCOMPARE(rec.Messages[0].caption, QString("提示信息"));
    }

    void loadNumberingMode_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("stored"); // "<none>": no row
        QTest::addColumn<int>("mode");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // A missing row, an empty value and a text that is no number must all end as mode 0.
            row("no row") << QString("<none>") << 0;
            row("empty") << QString("") << 0;
            row("2") << QString("2") << 2;
            row("3") << QString("3") << 3;
            row("not a number") << QString("ab") << 0;
        });
    }
    void loadNumberingMode()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, stored);
        QFETCH(int, mode);
        createSwitchTable();
        // The marker is needed because an empty text is itself a case: it inserts a row with an
        // empty value, while the marker inserts nothing.
        if (stored != "<none>")
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO SYS_ID_TABLE VALUES (?, ?)",
                                      {SwitchNumberingMode, stored}));
        // 1 is none of the expected modes 0, 2 and 3, so a load that assigns nothing fails in
        // every row.
        NumberingMode = 1; // a value from before must not survive
        LoadNumberingMode();
        QCOMPARE(NumberingMode, mode);
    }

    void window_newDatabaseThenSaveAndReopen_data() { QxTest::AddBackendRows(); }
    void window_newDatabaseThenSaveAndReopen()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error)); // a new database seeds no switch rows
        TMessageRecorder rec;
        // The word becomes part of the second check box's caption, so it is set before the form is
        // built.
        DetailRecordWord = "文件";
        // Starting from 3 makes the 0 expected after showing the window prove that the mode was
        // read again.
        NumberingMode = 3;

        {
            TSetAutoIDForm form;
            form.show();
            // Waiting for the window makes sure it is really on screen before its loaded state is
            // examined.
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(form.windowTitle(), QString("编号方式设置窗口"));
            QCOMPARE(form.CheckBox2->text(), QString("系统自动填写文件编号"));
            for (QCheckBox* box : {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox5})
                QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
            QCOMPARE(NumberingMode, 0); // loaded on show: no row means one numbering
            QCOMPARE(form.ItemIndex(), 0);
            QCOMPARE(form.RadioGroup1->title(), QString("档案编号方式及重复检查设置"));
            const QStringList items = {"统一档案编号", "按一级档案类别编号", "按档案类别编号", "不检查重复编号"};
            // The radio buttons are found by object name, RadioItem0 to RadioItem3, and the number
            // is also the mode that gets stored.
            for (int i = 0; i < 4; ++i)
                QCOMPARE(form.RadioGroup1->findChild<QRadioButton*>(QString("RadioItem%1").arg(i))->text(), items[i]);

            // Neither the window system's close nor anything but "确定" closes it.
            QVERIFY(!form.close());
            QVERIFY(form.isVisible());

            // Two boxes on and two off, so the stored rows must show both values.
            form.CheckBox1->setChecked(true);
            form.CheckBox5->setChecked(true);
            form.RadioGroup1->findChild<QRadioButton*>("RadioItem2")->setChecked(true);
            QTest::keyClick(&form, Qt::Key_Escape); // Esc presses "确定"
            QVERIFY(!form.isVisible());
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
        QVERIFY(rec.IsEmpty());
        // Confirming stores a row for each of the four boxes and one for the mode, unchecked boxes
        // included, as "否".
        QCOMPARE(switchRows(), 5);
        QCOMPARE(storedValue(SwitchArchiveNumber), QString("是"));
        QCOMPARE(storedValue(SwitchDetailNumber), QString("否"));
        QCOMPARE(storedValue(SwitchLendNumber), QString("否"));
        QCOMPARE(storedValue(SwitchOverdueReminder), QString("是"));
        QCOMPARE(storedValue(SwitchNumberingMode), QString("2"));
        QCOMPARE(NumberingMode, 2);

        // As at the next start: the stored values come back, and a second OK updates in place.
        NumberingMode = 0;
        {
            TSetAutoIDForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QVERIFY(form.CheckBox1->isChecked());
            QVERIFY(!form.CheckBox2->isChecked());
            QVERIFY(form.CheckBox5->isChecked());
            QCOMPARE(form.ItemIndex(), 2);
            QCOMPARE(NumberingMode, 2);
            // One box goes off and another on, while the mode is left alone and must be stored as
            // 2 again.
            form.CheckBox1->setChecked(false);
            form.CheckBox3->setChecked(true);
            QTest::mouseClick(form.Button_ok, Qt::LeftButton);
            QVERIFY(!form.isVisible());
        }
        // Still five rows: the second confirm updated the existing ones.
        QCOMPARE(switchRows(), 5);
        QCOMPARE(storedValue(SwitchArchiveNumber), QString("否"));
        QCOMPARE(storedValue(SwitchLendNumber), QString("是"));
        QCOMPARE(storedValue(SwitchNumberingMode), QString("2"));
    }

    // The five switches are stored together: whichever write fails, none is
    // stored, the warning comes once, the window closes and the chosen mode holds for this run.
    void window_failedSaveStoresNoneAndStillCloses_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<bool>("onlyLast"); // only the last switch's write is refused
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("every write refused") << false;
            row("the last write refused") << true;
        });
    }
    void window_failedSaveStoresNoneAndStillCloses()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, onlyLast);
        if (onlyLast) {
            createSwitchTable();
            // This row gives the save something to change before the refused write. It must read
            // "否" again afterwards, although the box for it is checked, which shows that the
            // earlier writes were rolled back.
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO SYS_ID_TABLE VALUES (?, ?)", {SwitchArchiveNumber, "否"}));
            if (db.IsPostgres()) {
                // PostgreSQL triggers call a separate function, so the one that raises the error
                // is created first.
                QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE FUNCTION REFUSE_MODE() RETURNS trigger LANGUAGE plpgsql AS "
                                                          "$$ BEGIN RAISE EXCEPTION 'refused'; END $$"));
                // The WHEN condition limits the refusal to the numbering mode's row. Guarding
                // inserts is enough, since that switch has no row yet. The name is put in with arg
                // because a trigger definition takes no bound values.
                QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                          QString("CREATE TRIGGER REFUSE_MODE BEFORE INSERT ON SYS_ID_TABLE FOR EACH ROW "
                                                  "WHEN (NEW.NAME_ID = '%1') EXECUTE FUNCTION REFUSE_MODE()")
                                              .arg(SwitchNumberingMode)));
            } else {
                // SQLite keeps the trigger's action in its body, where RAISE with ABORT makes the
                // insert fail.
                QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                          QString("CREATE TRIGGER REFUSE_MODE BEFORE INSERT ON SYS_ID_TABLE "
                                                  "WHEN NEW.NAME_ID = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                              .arg(SwitchNumberingMode)));
            }
        } else {
            createReadOnlySwitchTable();
        }
        TMessageRecorder rec;
        TSetAutoIDForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.CheckBox1->setChecked(true);
        form.CheckBox3->setChecked(true);
        // Item 3 differs from the mode 0 that an empty table gives on show, so the check of
        // NumberingMode below sees the user's choice.
        form.RadioGroup1->findChild<QRadioButton*>("RadioItem3")->setChecked(true);
        QTest::mouseClick(form.Button_ok, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        // One message for the whole save, even where every write is refused.
        QCOMPARE(rec.Texts(), QStringList{"参数保存过程发生错误"});
        // The global takes the chosen mode although nothing was stored.
        QCOMPARE(NumberingMode, 3);
        if (onlyLast) {
            // Only the row inserted by the test remains; the other switches must have left none
            // behind.
            QCOMPARE(switchRows(), 1);
            QCOMPARE(storedValue(SwitchArchiveNumber), QString("否"));
        } else {
            QCOMPARE(switchRows(), 0);
        }
    }
};

QTEST_MAIN(TestNumbering)
#include "test_numbering.moc"
