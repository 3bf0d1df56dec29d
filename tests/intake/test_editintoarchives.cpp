// The intake editor over the intake list's own query, checks and rules, on a real
// database: how it opens, its Enter rules, what a save requires, the automatic
// number counted over the intake and the archive, and "审核[F3]" down to the last
// intake volume.
#include "DateFormUnit.h"
#include "EditIntoArchivesFormUnit.h"
#include "IntoArchiveFormUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "SelectArchivesTypeEditFormUnit.h"
#include "SelectNewEditFormUnit.h"
#include "SlotLayoutUnit.h"
#include "SysRoutinesUnit.h"
#include "TestDatabase.h"
#include "TextInput.h"
#include "WorkspaceFixture.h"
#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace QxTest;

namespace {

// The program number under which prepare() gives the test user its seven rights flags.
const int IntakeProgram = 6;

// Writes straight to the intake table, past the editor's checks, and fills only these four
// columns; a test that needs more sets it itself. The result must be checked with QVERIFY, or a
// failed insert shows up later as a puzzling count.
bool addIntake(const QString& key, const QString& typeId, const QString& number, const QString& title = QStringLiteral("卷"))
{
    return Exec(QStringLiteral("INSERT INTO QX_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                               "ARCHIVE_NAME) VALUES (?, ?, ?, ?)"),
                {key, typeId, number, title});
}

// Reads the table itself, not the list's query, so it shows what is stored. Together with
// archiveCount() it proves a move: the same key then gives 0 here and 1 there.
int intakeCount(const QString& key)
{
    return Count(QStringLiteral("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"), {key});
}

int archiveCount(const QString& key)
{
    return Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"), {key});
}

// The field rows of 001; without the title row the type lays no title slot out.
bool addRows(bool withTitle = true)
{
    return AddFieldRow("001", {"ARCHIVE_ID", "档案编号", "String", "T", 1})
        && (!withTitle || AddFieldRow("001", {"ARCHIVE_NAME", "档案名称", "String", "T", 2}))
        && AddFieldRow("001", {"DATE_FIELD1", "归档日期", "Date", "D", 3})
        && AddFieldRow("001", {"TEXT_FIELD1", "保管期限", "String", "DT", 4})
        && AddFieldRow("001", {"TEXT_FIELD3", "档号", "String", "T", 5, false, 1});
}

// Types ASCII text into the edit one key at a time.
void typeInto(QWidget* widget, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(widget);
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text)
        QTest::keyClick(edit, c.toLatin1());
}

// F3 as the user presses it, in the control that has the focus.
void f3(QWidget* window)
{
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_F3);
}

// The intake list shown on 001 with every intake volume listed, and the editor over it.
struct TEditorFixture {
    TModalScript script;
    std::unique_ptr<TIntoArchiveForm> list;
    std::unique_ptr<TEditIntoArchivesForm> editor;

    bool showList(const QString& node = QStringLiteral("001"))
    {
        // Both answers are queued before the list exists, because its dialogs come up while it
        // initialises. The wait below succeeds only if initialising ends within ten seconds and
        // both answers were used.
        script.Then(PickType("001")).Then(FindAllData());
        list = std::make_unique<TIntoArchiveForm>();
        list->show();
        if (!QTest::qWaitFor([&] { return !list->Initialising; }, 10000) || !script.Finished())
            return false;
        if (node != QLatin1String("001")) {
            // The first three characters name the top node, so "001002" expands "001" first and
            // only then looks for the child. A child that is not found fails the setup instead of
            // leaving the list on the wrong type.
            list->QXTreeView->expandItem(list->QXTreeView->FindNodeById(node.left(3)));
            QTreeWidgetItem* item = list->QXTreeView->FindNodeById(node);
            if (!item)
                return false;
            list->QXTreeView->setCurrentItem(item);
        }
        // All rows are read now, since tests compare RecordCount() with exact numbers and move to
        // the last row.
        list->Query->FetchAll();
        return true;
    }

    // Opens the editor without a modal loop, so the test keeps control and can press its buttons
    // directly. A typeId replaces the type taken from the list. The fixture keeps ownership of the
    // returned editor. A window that does not become active gives only a warning.
    TEditIntoArchivesForm* show(TVolumeEditorOpenMode mode, const QString& typeId = QString())
    {
        TVolumeEditorSetup s = list->EditorSetup(mode);
        if (!typeId.isEmpty())
            s.VolumeTypeId = typeId;
        editor = std::make_unique<TEditIntoArchivesForm>(s);
        editor->show();
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning("editor not active");
        return editor.get();
    }

    // Needs show() to have run: it goes through the fixture's own editor, which stays null when
    // the list opens the editor itself.
    QWidget* control(const QString& name) const { return editor->Slots->Control(name); }
};

// Needs an open test database, because it fills the type tree and adds the user before logging on
// as that user. Each character of flags switches one right; the default grants all seven.
bool prepare(const QString& flags = QStringLiteral("1111111"))
{
    if (!FillArchiveTypeTree() || !AddUserWithRights(QStringLiteral("U01"), true, IntakeProgram, flags))
        return false;
    LogOn(QStringLiteral("U01"), true);
    return true;
}

} // namespace

class TestEditIntoArchives : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row. These values are global, so each row starts from
    // the same state: workstation 7 shows up in new record keys, which start with "A7", and the
    // fixed date makes 2026 the year of the automatic numbers.
    void init()
    {
        ResetRuntimeDefaults();
        NumberingMode = 0;
        WorkstationNumber = QStringLiteral("7");
        ServerDateText = QStringLiteral("2026-05-06");
    }
    // Also runs after a failed row, so a numbering mode set by one test does not outlive it.
    void cleanup() { NumberingMode = 0; }

    // The edit button opens the editor editing, the focus in the number; a double click browsing.
    void opensByEditOrDoubleClick_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("byEdit");
        // ForEachBackend repeats the rows for each backend and fills the "backend" column itself,
        // so a row gives just its name suffix and the remaining columns. That is why "backend"
        // must be the first column added.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("-edit") << true;
            row("-double-click") << false;
        });
    }
    void opensByEditOrDoubleClick()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, byEdit);
        QVERIFY(prepare());
        QVERIFY(addRows());
        QVERIFY(addIntake("K1", "001002", "N-1"));
        TMessageRecorder rec;
        TEditorFixture f;
        QVERIFY(f.showList());
        // Starts with the opposite of the expected value, so the comparison below fails if the
        // script step never gets to run.
        bool editing = !byEdit;
        QString focused;
        QString title;
        QString path;
        // The list opens this editor modally, so its state can be read only from a script step
        // while it is up. The values are copied out and compared after it has closed. An open edit
        // is cancelled first, so nothing is pending at the close.
        f.script.Then([&](QWidget* w) {
            auto* editor = qobject_cast<TEditIntoArchivesForm*>(w);
            QVERIFY(editor);
            editing = f.list->Query->Editing();
            focused = editor->focusWidget() ? editor->focusWidget()->objectName() : QString();
            title = editor->windowTitle();
            path = editor->Label24->text();
            if (editing)
                Press(editor->button_cancel);
            Press(editor->button_close);
        });
        if (byEdit) {
            QVERIFY(Press(f.list->button_edit));
        } else {
            // A hidden column has an empty rectangle and nothing to click, so the first visible
            // one is looked for. The clicks go to the viewport because visualRect() gives viewport
            // coordinates.
            int column = 0;
            while (f.list->DBGrid1->isColumnHidden(column))
                ++column;
            const QRect cell = f.list->DBGrid1->visualRect(f.list->DBGrid1->model()->index(0, column));
            QVERIFY(!cell.isEmpty());
            QTest::mouseClick(f.list->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(f.list->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // The modal editor must be gone before the captured values are compared.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(title, QStringLiteral("档案资料录入编辑窗口"));
        // The label joins the names along the type path: K1 lies in 001002, so it shows the name
        // of 001, a space, and the name of 001002.
        QCOMPARE(path, QStringLiteral("文书档案 长期"));
        QCOMPARE(editing, byEdit);
        if (byEdit)
            QCOMPARE(focused, QStringLiteral("QXDBEdit41"));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // Adding without a type asks for one; cancelled, nothing is added.
    void addWithoutTypeAsksForOne_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("pick");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("-picked") << true;
            row("-cancelled") << false;
        });
    }
    void addWithoutTypeAsksForOne()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, pick);
        QVERIFY(prepare());
        QVERIFY(addRows());
        TMessageRecorder rec;
        TEditorFixture f;
        QVERIFY(f.showList());
        // "G001" replaces the list's own type, and with it the editor has no type to add under. It
        // must therefore show the picker when the add button is pressed.
        TEditIntoArchivesForm* editor = f.show(TVolumeEditorOpenMode::Browse, QStringLiteral("G001"));
        f.script.Then([&](QWidget* w) {
            auto* picker = qobject_cast<TSelectArchivesTypeEditForm*>(w);
            QVERIFY(picker);
            if (!pick) {
                picker->reject();
                return;
            }
            picker->QXTreeView->expandItem(picker->QXTreeView->FindNodeById("001"));
            picker->QXTreeView->setCurrentItem(picker->QXTreeView->FindNodeById("001001"));
            // 1 is QDialog::Accepted, so this closes the picker as its confirmation would.
            picker->done(1);
        });
        // Press() gives false when the action was refused, so the cancelled row expects false here
        // and a query that is not inserting.
        QCOMPARE(Press(editor->Button_add), pick);
        QCOMPARE(f.list->Query->Inserting(), pick);
        if (!pick) {
            QCOMPARE(rec.Texts(), QStringList{"必须选择一个档案类别"});
            return;
        }
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(f.list->Query->Text("ARCHIVE_TYPE_ID"), QString("001001"));
        // The 7 comes from the workstation number set in init().
        QVERIFY(f.list->Query->Text("ARCHIVE_RECORD_ID").startsWith("A7"));
        QCOMPARE(editor->Label24->text(), QStringLiteral("文书档案 永久"));
        // Number and title are both typed because the title slot is laid out here, and a save
        // would refuse either one missing.
        typeInto(f.control("QXDBEdit41"), "N-5");
        typeInto(f.control("QXDBEdit_ARCHIVE_NAME"), "T5");
        QVERIFY(Press(editor->button_save));
        // Counting by CREATE_NAME as well proves that the new row carries the name of the
        // logged-on user.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'N-5' AND CREATE_NAME = ?",
                       {CurrentUserName}),
                 1);
    }

    // Enter in a date edit opens the picker only when it is empty; Enter in a value-list edit
    // always opens its list, and a cancelled list keeps the focus there.
    void enterRules_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("stays");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& backendRow) {
            // "after" is the field's value once Enter is dealt with, and "stays" tells whether the
            // focus is still in the edit. In "list-filled-picked" the edit holds "短期", the list
            // opens all the same, "永久" replaces it and the focus moves on.
            auto row = [&](const char* name, const char* edit, const char* before, bool confirm, bool opens,
                           const char* after, bool stays) {
                backendRow(QLatin1String(name)) << edit << before << confirm << opens << after << stays;
            };
            row("date-empty-picked", "QXDBComboEdit_DATE_FIELD1", "", true, true, "2022-05-06", false);
            row("date-empty-cancelled", "QXDBComboEdit_DATE_FIELD1", "", false, true, "", true);
            row("date-filled", "QXDBComboEdit_DATE_FIELD1", "2021-03-04", true, false, "2021-03-04", false);
            row("list-filled-picked", "QXDBComboEdit_TEXT_FIELD1", "短期", true, true, "永久", false);
            row("list-cancelled", "QXDBComboEdit_TEXT_FIELD1", "短期", false, true, "短期", true);
        });
    }
    void enterRules()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, edit);
        QFETCH(QString, before);
        QFETCH(bool, confirm);
        QFETCH(bool, opens);
        QFETCH(QString, after);
        QFETCH(bool, stays);
        QVERIFY(prepare());
        QVERIFY(addRows());
        // The only value on offer is "永久". The "短期" of the list rows is not in this table, so a
        // result of "永久" can come only from the pick.
        QVERIFY(Exec("INSERT INTO QX_TEXT_FIELD1_TABLE (ARCHIVE_TYPE_ID, TEXT_FIELD1) VALUES ('001', '永久')"));
        QVERIFY(addIntake("K1", "001002", "N-1"));
        TMessageRecorder rec;
        TEditorFixture f;
        QVERIFY(f.showList());
        TEditIntoArchivesForm* editor = f.show(TVolumeEditorOpenMode::Edit);
        QVERIFY(f.list->Query->Editing());
        // The field name is taken from the control, so the same body serves the date edit and the
        // value-list edit.
        const QString field = TSlotLayout::DataField(f.control(edit));
        // An empty "before" needs no step, as addIntake() leaves both fields unset.
        if (!before.isEmpty())
            f.list->Query->SetText(field, before);
        auto* line = qobject_cast<QLineEdit*>(f.control(edit));
        QVERIFY(line);
        line->setFocus();
        bool opened = false;
        // One step answers either dialog. In the "date-filled" row no dialog comes, the step is
        // never used and "opened" stays false, which is what that row expects.
        f.script.Then([&](QWidget* modal) {
            if (auto* date = qobject_cast<TDateForm*>(modal)) {
                opened = true;
                date->Calendar->setSelectedDate(QDate(2022, 5, 6));
                confirm ? date->button_ok->click() : date->button_close->click();
            } else if (auto* list = qobject_cast<TSelectNewEditForm*>(modal)) {
                opened = true;
                if (confirm) {
                    list->Query->Locate("TEXT_FIELD1", {"永久"});
                    list->button_OkClick();
                } else {
                    list->reject();
                }
            }
        });
        // The dialog runs inside this key press, so "opened" and the field are final when it
        // returns.
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(opened, opens);
        QCOMPARE(f.list->Query->Text(field), after);
        QCOMPARE(editor->focusWidget() == line, stays);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        Press(editor->button_cancel);
    }

    // What a save requires: the number always, the title only where its slot is laid out; the
    // number is compared with the archive, not with the other intake volumes.
    void saveRequires_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("titleSlot");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("texts");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& backendRow) {
            // A single space stands for a blank entry: it is really typed, yet must count as
            // missing. "V-1" belongs to the archive volume and "N-2" to the other intake volume,
            // both set up in the test, so only the first is refused as a duplicate.
            auto row = [&](const char* name, bool slot, const char* number, const char* title, const QStringList& texts) {
                backendRow(QLatin1String(name)) << slot << number << title << texts;
            };
            row("no-number", true, " ", "T", {"必须输入档案编号"});
            row("no-title", true, "N-9", " ", {"必须输入档案名称"});
            row("no-title-slot", false, "N-9", "", {});
            row("number-in-archive", true, "V-1", "T", {"档案编号重复"});
            row("number-of-other-intake", true, "N-2", "T", {});
        });
    }
    void saveRequires()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, titleSlot);
        QFETCH(QString, number);
        QFETCH(QString, title);
        QFETCH(QStringList, texts);
        QVERIFY(prepare());
        QVERIFY(addRows(titleSlot));
        QVERIFY(addIntake("K2", "001002", "N-2"));
        QVERIFY(AddVolume("V1", "001", "V-1", "已有"));
        TMessageRecorder rec;
        TEditorFixture f;
        QVERIFY(f.showList());
        TEditIntoArchivesForm* editor = f.show(TVolumeEditorOpenMode::Browse);
        QVERIFY(Press(editor->Button_add));
        QVERIFY(f.list->Query->Inserting());
        // Confirms the precondition of the row: the title edit is in sight only if its field row
        // was added. Without it nothing is typed as title below, and the save must still pass.
        QCOMPARE(TSlotLayout::InSight(editor->Slots->NameEdit()), titleSlot);
        typeInto(f.control("QXDBEdit41"), number);
        if (titleSlot)
            typeInto(f.control("QXDBEdit_ARCHIVE_NAME"), title);
        QCOMPARE(Press(editor->button_save), texts.isEmpty());
        QCOMPARE(rec.Texts(), texts);
        // K2 is there from the start, so a save makes two intake rows and a refusal leaves one.
        // The archive keeps its single volume either way.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE"), texts.isEmpty() ? 2 : 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE"), 1);
        // A refused save leaves the new record open in the query, so it is cancelled before the
        // windows go.
        if (!texts.isEmpty())
            Press(editor->button_cancel);
    }

    // Pasted and dropped text is cut at the column's width in GBK bytes and then saved.
    void overlongTextIsCut_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("how");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const char* how : {"paste", "drop"})
                row(QStringLiteral("-") + how) << QString(how);
        });
    }
    void overlongTextIsCut()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, how);
        QVERIFY(prepare());
        QVERIFY(addRows(true));
        TMessageRecorder rec;
        TEditorFixture f;
        QVERIFY(f.showList());
        TEditIntoArchivesForm* editor = f.show(TVolumeEditorOpenMode::Browse);
        QVERIFY(Press(editor->Button_add));
        typeInto(f.control("QXDBEdit41"), "N-7");
        auto* title = qobject_cast<QLineEdit*>(f.control("QXDBEdit_ARCHIVE_NAME"));
        // 240 characters of two GBK bytes each make 480 bytes. The edit keeps the first 90, which
        // fill the 180 bytes exactly.
        QxTest::PutInto(title, how, QString(240, QChar(u'档')));
        const QString kept(90, QChar(u'档')); // 180 bytes
        QCOMPARE(title->text(), kept);
        QVERIFY(Press(editor->button_save));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
        // Read back from the table, so the cut text is shown to be what was stored and not just
        // what the edit displays.
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT ARCHIVE_NAME FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'N-7'"), kept);
    }

    // The automatic number counts on from the highest of the year within the scope, over the
    // intake and the archive together.
    void autoNumberCountsBothTables_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The new volume goes into 001002. Mode 1 counts over everything under 001, where V1
            // has 7, giving 8. Mode 2 counts in 001002 alone, where K1 has 3, giving 4. Mode 0
            // counts over all types, where K2 has 9, giving 10. V2's 20 is of 2025 and never
            // counts.
            row("-mode1-archive-higher") << 1 << "2026000008";
            row("-mode2-intake-higher") << 2 << "2026000004";
            row("-mode0-everything") << 0 << "2026000010";
        });
    }
    void autoNumberCountsBothTables()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        // Set after init() has put it to 0, and before the list is created.
        NumberingMode = mode;
        QVERIFY(prepare());
        QVERIFY(addRows());
        SetAutoNumberSwitch(QStringLiteral("档案编号"), QStringLiteral("是"));
        QVERIFY(addIntake("K1", "001002", "2026000003"));
        QVERIFY(addIntake("K2", "002", "2026000009"));
        QVERIFY(AddVolume("V1", "001001", "2026000007", "已有"));
        QVERIFY(AddVolume("V2", "001002", "2025000020", "去年"));
        TMessageRecorder rec;
        TEditorFixture f;
        // The list stands on 001002 because the new volume takes its type from there, and modes 1
        // and 2 derive their scope from that type.
        QVERIFY(f.showList("001002"));
        QVERIFY(f.list->AutoNumberVolumes);
        TEditIntoArchivesForm* editor = f.show(TVolumeEditorOpenMode::Browse);
        QVERIFY(Press(editor->Button_add));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(f.list->Query->Text("ARCHIVE_ID"), expected);
        Press(editor->button_cancel);
    }

    // "审核[F3]" moves the current intake volume and stands on a neighbour; on the last one it
    // leaves the editor on an empty data set, where it does nothing more. A refused one stays.
    void verifyDownToTheLast_data() { AddBackendRows(); }
    void verifyDownToTheLast()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addRows());
        QVERIFY(addIntake("K1", "001002", "N-1"));
        QVERIFY(addIntake("K2", "001002", "N-2"));
        QVERIFY(addIntake("K3", "001002", "N-3"));
        // The archive already holds K2's number under another key, so K2 will be refused until
        // this volume is deleted.
        QVERIFY(AddVolume("V1", "001", "N-2", "已有"));
        TMessageRecorder rec;
        TEditorFixture f;
        QVERIFY(f.showList());
        TEditIntoArchivesForm* editor = f.show(TVolumeEditorOpenMode::Browse);
        QVERIFY(editor->button_Ok->isEnabled());
        QCOMPARE(editor->button_Ok->text(), QStringLiteral("审核[F3]"));
        QVERIFY(Press(editor->button1_last));
        QCOMPARE(f.list->Query->Text("ARCHIVE_RECORD_ID"), QString("K3"));
        // K3 is the last row and has no successor, so after the move the query must stand on K2,
        // the row before it.
        f3(editor);
        QCOMPARE(archiveCount("K3"), 1);
        QCOMPARE(intakeCount("K3"), 0);
        QCOMPARE(f.list->Query->RecordCount(), 2);
        QCOMPARE(f.list->Query->Text("ARCHIVE_RECORD_ID"), QString("K2"));
        QVERIFY(rec.IsEmpty());
        // K2's number is the archive's: refused, it stays where it is.
        f3(editor);
        QCOMPARE(rec.Texts(), QStringList({"档案编号重复", "数据保存过程发生错误"}));
        QCOMPARE(intakeCount("K2"), 1);
        QCOMPARE(f.list->Query->RecordCount(), 2);
        // Cleared so that the later checks for no messages cover only the steps from here on.
        rec.Clear();
        // From K1 the move goes the other way: K1 leaves and the query stands on K2, the row after
        // it.
        QVERIFY(Press(editor->button1_first));
        f3(editor);
        QCOMPARE(archiveCount("K1"), 1);
        QCOMPARE(f.list->Query->Text("ARCHIVE_RECORD_ID"), QString("K2"));
        // With V1 gone the number N-2 is free, and the same key press that was refused before now
        // moves K2, the last intake volume.
        QVERIFY(Exec("DELETE FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'V1'"));
        f3(editor);
        QVERIFY(f.list->Query->IsEmpty());
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE"), 0);
        // The three moved volumes are the whole count, as V1 has been deleted. Each arrives in the
        // archive with the status "未审核".
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE STATUS = '未审核'"), 3);
        QVERIFY(rec.IsEmpty());
        QVERIFY(Press(editor->button_Ok)); // nothing left: nothing happens
        QVERIFY(rec.IsEmpty());
        QCOMPARE(editor->Label24->text(), QString());
    }

    // While a volume is being edited neither "审核[F3]" nor delete acts on it.
    void noVerifyOrDeleteWhileEditing_data() { AddBackendRows(); }
    void noVerifyOrDeleteWhileEditing()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addRows());
        QVERIFY(addIntake("K1", "001002", "N-1"));
        TMessageRecorder rec;
        TEditorFixture f;
        QVERIFY(f.showList());
        TEditIntoArchivesForm* editor = f.show(TVolumeEditorOpenMode::Edit);
        QVERIFY(f.list->Query->Editing());
        QVERIFY(!editor->button_Ok->isEnabled());
        QVERIFY(!editor->button_delete->isEnabled());
        // Both buttons are disabled, and pressing them must come back without a refusal. The edit
        // is still open, the counts are unchanged, and no message appeared, not even a question
        // before deleting.
        QVERIFY(Press(editor->button_Ok));
        QVERIFY(Press(editor->button_delete));
        QVERIFY(f.list->Query->Editing());
        QCOMPARE(intakeCount("K1"), 1);
        QCOMPARE(archiveCount("K1"), 0);
        QVERIFY(rec.IsEmpty());
        // Cancelling the edit must give both buttons back, which shows that only the open edit had
        // disabled them.
        QVERIFY(Press(editor->button_cancel));
        QVERIFY(editor->button_Ok->isEnabled());
        QVERIFY(editor->button_delete->isEnabled());
    }

    // Without "审核" the editor offers no verification.
    void noVerifyRight_data() { AddBackendRows(); }
    void noVerifyRight()
    {
        QX_OPEN_TEST_DB(db);
        // The last two rights are switched off. The add button is checked as well, to show that
        // the user has kept other rights and that verification alone is not offered.
        QVERIFY(prepare(QStringLiteral("1111100")));
        QVERIFY(addRows());
        QVERIFY(addIntake("K1", "001002", "N-1"));
        TEditorFixture f;
        QVERIFY(f.showList());
        TEditIntoArchivesForm* editor = f.show(TVolumeEditorOpenMode::Browse);
        QVERIFY(!editor->button_Ok->isEnabled());
        QVERIFY(editor->Button_add->isEnabled());
    }

    // The list and the editor over a type with several fields, written out to look at.
    void screenshot_data() { AddBackendRows(); }
    void screenshot()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addRows());
        QVERIFY(AddFieldRow("001", {"NUMBER_FIELD1", "页数", "Float", "T", 6}));
        QVERIFY(AddFieldRow("001", {"TEXT_FIELD4", "责任者", "String", "T", 7}));
        QVERIFY(AddFieldRow("001", {"TEXT_NOTE", "备注", "String", "T", 21}));
        // K1 to K3 go into 001002 and K4 into 001001, so the list on 001 must gather both subtypes
        // to reach its four rows.
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(addIntake(QStringLiteral("K%1").arg(i), i == 4 ? "001001" : "001002",
                              QStringLiteral("2026-文-00%1").arg(i), QStringLiteral("关于第%1批资料的通知").arg(i)));
            // addIntake() leaves these columns unset, so they are filled here. For i = 3 that
            // gives 30 pages and the date 2026-03-03.
            QVERIFY(Exec("UPDATE QX_TARCHIVE_MASTER_TABLE SET NUMBER_FIELD1 = ?, TEXT_FIELD4 = ?, DATE_FIELD1 = ?, "
                         "TEXT_FIELD1 = ? WHERE ARCHIVE_RECORD_ID = ?",
                         {10 * i, "办公室", QDate(2026, 3, i), "永久", QStringLiteral("K%1").arg(i)}));
        }
        // The size is set before the list and the editor are created.
        MainClientWidth = 1010;
        MainClientHeight = 640;
        TMessageRecorder rec;
        TEditorFixture f;
        QVERIFY(f.showList());
        QCOMPARE(f.list->Query->RecordCount(), 4);
        QVERIFY(f.list->Label1->isVisible());
        QVERIFY(f.list->Button_Other->isVisible());
        QCOMPARE(f.list->Button_Other->text(), QStringLiteral("批处理"));
        TEditIntoArchivesForm* editor = f.show(TVolumeEditorOpenMode::Browse);
        // The control's name is passed as the failure message, so a missing slot can be told from
        // the others.
        for (const char* name : {"QXDBEdit41", "QXDBEdit_ARCHIVE_NAME", "QXDBComboEdit_DATE_FIELD1",
                                 "QXDBComboEdit_TEXT_FIELD1", "QXDBEdit_TEXT_FIELD3", "QXDBEdit_NUMBER_FIELD1",
                                 "QXDBEdit_TEXT_FIELD4", "QXDBEdit_TEXT_NOTE"})
            QVERIFY2(TSlotLayout::InSight(f.control(name)), name);
        QVERIFY(editor->Button_Type->isVisible());
        QVERIFY(!editor->Panel3->isVisible());
        QVERIFY(!editor->Button_Copy->isVisible());
        QCOMPARE(editor->Label24->text(), QStringLiteral("文书档案 长期"));
        // Pictures are written only if this variable names a directory; without it the test still
        // makes all its checks. The directory must exist, or save() fails and the test with it.
        // The backend in the file name keeps one backend's picture from replacing another's.
        const QString dir = qEnvironmentVariable("QX_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QVERIFY(f.list->grab().save(QDir(dir).filePath("intakelist-" + db.Backend() + ".png")));
            QVERIFY(editor->grab().save(QDir(dir).filePath("intakeeditor-" + db.Backend() + ".png")));
        }
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }
};

// QTEST_MAIN supplies main() with a QApplication, which the windows need. The test class is
// declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestEditIntoArchives)
#include "test_editintoarchives.moc"
