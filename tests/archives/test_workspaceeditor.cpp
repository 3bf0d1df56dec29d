// The archive workspace's add, edit and double click open the volume editor on
// the workspace's own query, types and shared rules.
#include "ArchiveFormUnit.h"
#include "EditArchivesFormUnit.h"
#include "SelectArchivesLendFormUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "SlotLayoutUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include "WorkspaceFixture.h"
#include <QLabel>
#include <QTest>

using namespace QxTest;

namespace {

// Stops at the first step that fails, so a false result may leave the later rows unwritten. The
// two field rows give type 001 the captions 文号 at place 1 and 题名 at place 2; addOpensEditor later
// expects the first of them on the editor's first slot.
bool prepare()
{
    if (!FillArchiveTypeTree() || !AddUserWithRights(QStringLiteral("U01"), true, 2, QStringLiteral("1111111")))
        return false;
    LogOn(QStringLiteral("U01"), true);
    // A global that outlives the test, which is why cleanup puts it back to 0.
    NumberingMode = 2;
    return AddFieldRow("001", {"ARCHIVE_ID", "文号", "String", "T", 1})
        && AddFieldRow("001", {"ARCHIVE_NAME", "题名", "String", "T", 2});
}

} // namespace

// The tests share one route: open the database, prepare it, queue the answers to the opening
// dialogs, show the workspace, wait until Initialising drops, then press a button with a further
// step queued. Such a step runs while the button's call is still in its modal window, so it copies
// what it sees into locals, and the test compares them after the call has returned.
class TestWorkspaceEditor : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { NumberingMode = 0; }

    // The lending button opens the current volume's loans.
    void lendingButtonOpensTheVolumesLoans_data() { AddBackendRows(); }
    void lendingButtonOpensTheVolumesLoans()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddVolume("R1", "001002", "A-7", "甲"));
        // The loans list reads the browse right of its own program.
        QVERIFY(Exec("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                     "DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
                     "VALUES ('U01', 1, 5, '是', '是', '是', '是', '是', '是', '是')"));
        RegisterArchiveFormLists();
        TMessageRecorder rec;
        TModalScript script;
        // Both answers must be queued before the form is shown, because the dialogs come up while
        // it initialises. Finished() below then shows that both were used.
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        QVERIFY(form.SpeedButton2->isEnabled());
        QString heading, volume;
        script.Then([&](QWidget* w) {
            auto* list = qobject_cast<TSelectArchivesLendForm*>(w);
            QVERIFY(list);
            heading = list->Label240->text();
            volume = list->VolumeRecordId();
            w->close();
        });
        form.SpeedButtonClick(2);
        QVERIFY(script.Finished());
        QVERIFY2(script.Unexpected == 0, qPrintable(script.UnexpectedTitles.join('|')));
        QCOMPARE(volume, QString("R1"));
        QVERIFY2(heading.contains("A-7"), qPrintable(heading));
        QVERIFY(rec.IsEmpty());
        // This opener is not held by the form, so it would still be set when the next test starts.
        VolumeListOpeners().Lending = nullptr;
    }

    void addOpensEditor_data() { AddBackendRows(); }
    void addOpensEditor()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddVolume("R1", "001002", "1", "甲"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        QVERIFY(form.button_add->isEnabled());
        QVERIFY(form.button_edit->isEnabled());
        // The tree node decides the type of the new volume; the editor's ARCHIVE_TYPE_ID is
        // compared with the form's SelectedTypeId below.
        form.QXTreeView->setCurrentItem(form.QXTreeView->FindNodeById("001"));
        QString typeId, path, keyCaption;
        bool inserting = false;
        script.Then([&](QWidget* w) {
            auto* editor = qobject_cast<TEditArchivesForm*>(w);
            QVERIFY(editor);
            // The state is read before the cancel click, which ends the insert. Cancel comes
            // before close so that the new record is given up and not left pending.
            inserting = editor->Setup.Query->Inserting();
            typeId = editor->Setup.Query->Text("ARCHIVE_TYPE_ID");
            path = editor->Label24->text();
            keyCaption = editor->Slots->Label(1)->Caption();
            editor->button_cancel->click();
            editor->button_close->click();
        });
        form.button_add->OnClick(form.button_add);
        QVERIFY(script.Finished());
        QVERIFY2(script.Unexpected == 0, qPrintable(script.UnexpectedTitles.join('|')));
        QVERIFY(inserting);
        QCOMPARE(typeId, form.SelectedTypeId);
        QCOMPARE(path, QString("文书档案"));
        QCOMPARE(keyCaption, QString("文号"));
        // The editor works on the workspace's own query, so a cancelled insert must leave that
        // query browsing. The count of 1 is the volume added at the start: nothing was posted.
        QVERIFY(!form.Query->InEditOrInsert());
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE"), 1);
        QVERIFY(rec.IsEmpty());

        // Edit opens on the current volume, in edit state.
        bool editing = false;
        script.Then([&](QWidget* w) {
            auto* editor = qobject_cast<TEditArchivesForm*>(w);
            QVERIFY(editor);
            // Editing() and not InEditOrInsert(), so that an insert opened by mistake would fail
            // the test.
            editing = editor->Setup.Query->Editing();
            editor->button_cancel->click();
            editor->button_close->click();
        });
        form.button_edit->OnClick(form.button_edit);
        QVERIFY(script.Finished());
        QVERIFY(editing);

        // A verified volume opens browsing: the query's status lock refuses the edit.
        QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = '已审核'"));
        // The status was changed by a plain statement behind the query's back; only a reopened
        // query reads 已审核 into its current record.
        form.Query->CloseQuery();
        form.Query->OpenQuery();
        // Preset to the wrong answer, so that the step has to run and set it to false.
        editing = true;
        script.Then([&](QWidget* w) {
            auto* editor = qobject_cast<TEditArchivesForm*>(w);
            QVERIFY(editor);
            editing = editor->Setup.Query->InEditOrInsert();
            editor->button_close->click();
        });
        form.button_edit->OnClick(form.button_edit);
        QVERIFY(script.Finished());
        QVERIFY(!editing);
        QCOMPARE(rec.Messages.size(), 1); // the lock's refusal
    }

    void editWithoutVolumes_data() { AddBackendRows(); }
    void editWithoutVolumes()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        form.QXTreeView->setCurrentItem(form.QXTreeView->FindNodeById("001"));
        // Calling the handler directly lets its EAbort reach the macro. The message comes before
        // the abort, and no editor may open, hence no unexpected window.
        QVERIFY_THROWS_EXCEPTION(EAbort, form.button_edit->OnClick(form.button_edit));
        QCOMPARE(rec.Texts(), QStringList{"没有档案资料"});
        QCOMPARE(script.Unexpected, 0);
    }
};

QX_TEST_MAIN(TestWorkspaceEditor)
#include "test_workspaceeditor.moc"
