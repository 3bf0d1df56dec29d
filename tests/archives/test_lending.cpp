// Lending and return over a real database: the colours of loans, the yearly
// loan numbers over all volumes, the editor's required checks in order, the
// unique loan number, the borrower list, the browse right and the volume steps.
#include "DialectUnit.h"
#include "DMUnit.h"
#include "DateFormUnit.h"
#include "EditArchivesLendFormUnit.h"
#include "LendingStoreUnit.h"
#include "ModalDriver.h"
#include "QXEditUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "RecordSetTexts.h"
#include "SelectArchivesLendFormUnit.h"
#include "SelectEditFormUnit.h"
#include "SysRoutinesUnit.h"
#include "TabuloUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include "WorkspaceFixture.h"
#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace QxTest;

namespace {

// Lending is program 5 of group 1; flags in the order add, manage, delete, browse, print, verify, documents.
constexpr int LendProgram = 5;
// The one date behind every offset in the tests. Expected texts such as 2024-03-05 and loan
// numbers that start with 2024 are written out literally, so changing this day means changing them
// too.
const QDate WorkDay(2024, 3, 5);

// Replaces the server clock and then loads the date from it. The lambda holds the day by value, so
// it stays usable after this function returns, until cleanup() takes it away.
void setWorkDay(const QDate& day)
{
    SetServerClock([day] { return QDateTime(day, QTime(9, 30)); });
    // Must follow SetServerClock: the working date is read here, and loading it earlier would take
    // it from the previous clock.
    LoadServerDate();
}

// Gives every database test the same start: type tree, logged-on user U01, fixed working day and
// two volumes of type 001001. It needs an open test database and stops with false at the first
// failing step. The default 1001100 grants add, browse and print, and withholds manage, delete,
// verify and documents.
bool prepare(const QString& flags = QStringLiteral("1001100"))
{
    if (!FillArchiveTypeTree())
        return false;
    if (!AddUserWithRights(QStringLiteral("U01"), false, LendProgram, flags))
        return false;
    LogOn(QStringLiteral("U01"), false);
    setWorkDay(WorkDay);
    return AddVolume("V1", "001001", "WS-1", "第一卷") && AddVolume("V2", "001001", "WS-2", "第二卷");
}

// Inserts a loan by plain SQL, past the dataset and the forms, so no required check, numbering or
// default applies to it. An empty variant for due or returned stores NULL. The lending date is
// always 30 days before the working day, which is 2024-02-04.
bool addLoan(const QString& id, const QString& volume, const QString& name, const QVariant& due,
             const QVariant& returned)
{
    // A null that still carries the date type, so the parameter is bound as a date even when it
    // has no value. It is used only when the caller passed an invalid variant.
    const QVariant noDate(QMetaType(QMetaType::QDate));
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, LEND_DATE, "
                               "RETURN_LIMIT_DATE, RETURN_DATE) VALUES (?, ?, ?, ?, ?, ?)"),
                {id, volume, name, WorkDay.addDays(-30), due.isValid() ? due : noDate,
                 returned.isValid() ? returned : noDate});
}

// The workspace's volumes, in number order, on the first.
struct TVolumes {
    // Owns the query that the lending list steps through. The setup keeps only a pointer to it, so
    // a test declares this object before the form, and it is destroyed after the form.
    TQXQuery query;
    TVolumes()
    {
        query.SetDatabaseName(QXDatabaseName);
        query.SetTableName(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
        // The order decides which volume a form starts on: WS-1 sorts before WS-2, so V1 comes
        // first and V2 is both next and last.
        query.SetSql(QStringLiteral("SELECT * FROM QX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"));
        query.Open();
    }
};

TLendListSetup setupFor(TQXQuery* volumes)
{
    TLendListSetup s;
    s.VolumeDataSet = volumes;
    // The loan's fields occupy indexes 40 to 45, so the array needs at least 46 elements before a
    // form fills them.
    s.VolumePrintFields.SetLength(46);
    s.VolumeIdCaption = QStringLiteral("档案编号");
    s.VolumeTitleCaption = QStringLiteral("档案名称");
    // The printing test expects this value again as the start of the print index, 001N.
    s.TopTypeId = QStringLiteral("001");
    return s;
}

// Finds the zero-based row of a loan in the fetched records, or -1 when it is absent. Callers
// check for -1 before they use the row in a grid field.
int rowOf(TQXQuery* q, const QString& lendId)
{
    // All rows are fetched first, so that RecordCount covers the whole result and the loop can't
    // miss a later loan.
    q->FetchAll();
    const int f = q->FieldIndex(QStringLiteral("LEND_ID"));
    for (int r = 0; r < q->RecordCount(); ++r)
        if (q->RowValue(r, f).toString() == lendId)
            return r;
    return -1;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The body runs once per row, with init() before and cleanup() after it.
class TestLending : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetRuntimeDefaults(); }
    // Runs after a failed test as well, so a fixed clock never carries over into the next one.
    void cleanup() { SetServerClock({}); }

    // The colour rule alone: due on or before the working date is overdue, a
    // returned loan keeps its colours, a selected cell keeps its highlight.
    void colourRule_data()
    {
        QTest::addColumn<QString>("returned");
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("brush");
        QTest::addColumn<QString>("font");
        // In the rows below, "base" means the canvas colour must stay as it was, and an empty text
        // means the date is missing.
        const QString base = QStringLiteral("base"), black = QStringLiteral("black");
        QTest::newRow("due today") << "" << "2024-03-05" << false << "#ffcaca" << black;
        QTest::newRow("due yesterday") << "" << "2024-03-04" << false << "#ffcaca" << black;
        QTest::newRow("due tomorrow") << "" << "2024-03-06" << false << base << base;
        // Guards the comparison of whole dates: January 2025 lies after March 2024, although its
        // month number is lower.
        QTest::newRow("due next year, earlier month") << "" << "2025-01-01" << false << base << base;
        QTest::newRow("returned, long overdue") << "2024-03-01" << "2023-01-01" << false << base << base;
        // A return date must win before the missing due date is looked at, otherwise this loan
        // would get the #ffd2ff background.
        QTest::newRow("returned, no due date") << "2024-03-01" << "" << false << base << base;
        QTest::newRow("no due date") << "" << "" << false << "#ffd2ff" << black;
        // In a selected cell the warning moves from the background to the font, so the highlight
        // stays visible. For a missing due date the font colour is #ffacff, not the #ffd2ff used
        // as background.
        QTest::newRow("selected, overdue") << "" << "2024-03-05" << true << base << "#ffcaca";
        QTest::newRow("selected, no due date") << "" << "" << true << base << "#ffacff";
        QTest::newRow("selected, returned") << "2024-03-01" << "2024-03-01" << true << base << base;
    }
    void colourRule()
    {
        QFETCH(QString, returned);
        QFETCH(QString, due);
        QFETCH(bool, selected);
        QFETCH(QString, brush);
        QFETCH(QString, font);
        TGridCanvas canvas;
        // Two colours that the rule never produces, so an untouched canvas can be told from one
        // that was painted.
        canvas.BrushColor = QColor(QStringLiteral("#123456"));
        canvas.FontColor = QColor(QStringLiteral("#654321"));
        ColourLendCell(returned, due, QStringLiteral("2024-03-05"), selected, canvas);
        QCOMPARE(canvas.BrushColor.name(), brush == QLatin1String("base") ? QStringLiteral("#123456") : brush);
        const QString expectedFont = font == QLatin1String("base")    ? QStringLiteral("#654321")
                                     : font == QLatin1String("black") ? QStringLiteral("#000000")
                                                                      : font;
        QCOMPARE(canvas.FontColor.name(), expectedFont);
    }

    // The same rule through the list's grid on real rows: dates come back from
    // each database as dates, and every cell of a row gets the row's colour.
    void listColoursRows_data() { AddBackendRows(); }
    void listColoursRows()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addLoan("L1", "V1", "张三", WorkDay, {}));
        QVERIFY(addLoan("L2", "V1", "李四", WorkDay.addDays(1), {}));
        // Due on 2024-02-25 and returned on 2024-03-04: it would be overdue by its due date, but
        // the return keeps its colours unchanged.
        QVERIFY(addLoan("L3", "V1", "王五", WorkDay.addDays(-9), WorkDay.addDays(-1)));
        QVERIFY(addLoan("L4", "V1", "赵六", {}, {}));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesLendForm form(setupFor(&volumes.query));
        form.show();
        // The query need not be open as soon as show() returns, so the test lets events run until
        // it is. Reading rows before this point could find nothing.
        QTRY_VERIFY(form.Query->Active());
        QCOMPARE(ColumnText(form.Query, "LEND_ID"), QString("L1|L2|L3|L4"));
        QCOMPARE(form.Label240->text(), QString("档案编号: WS-1  档案名称: 第一卷"));
        struct Expect {
            const char* id;
            const char* brush;
        };
        // An empty brush text stands for a row that keeps its colours. L1 is due today, L2
        // tomorrow, L3 is returned and L4 has no due date.
        for (const Expect& e : {Expect{"L1", "#ffcaca"}, Expect{"L2", ""}, Expect{"L3", ""}, Expect{"L4", "#ffd2ff"}}) {
            const int row = rowOf(form.Query, e.id);
            QVERIFY(row >= 0);
            // LEND_ID holds a value while addLoan never sets NOTE, so the colour is shown to
            // depend on the row and not on the cell's own content.
            for (const QString field : {"LEND_ID", "NOTE"}) {
                TGridField f;
                f.FieldName = field;
                f.Row = row;
                // A fresh canvas for each cell keeps the colours of the previous one from hiding a
                // missing assignment.
                TGridCanvas canvas;
                canvas.BrushColor = Qt::white;
                canvas.FontColor = Qt::darkGray;
                form.DBGridApplyCellAttr(f, canvas, 0);
                QCOMPARE(canvas.BrushColor.name(), QString(*e.brush ? e.brush : "#ffffff"));
                QCOMPARE(canvas.FontColor.name(), QString(*e.brush ? "#000000" : "#808080"));
            }
        }
        QVERIFY(rec.IsEmpty());
    }

    // The start-up reminder counts a loan due today as not yet overdue; the list
    // colours it. Both rules hold side by side.
    void overdueRulesDiffer_data() { AddBackendRows(); }
    void overdueRulesDiffer()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addLoan("L1", "V1", "张三", WorkDay, {}));
        // The reminder counts only due dates before the given day: 2024-03-05 against 2024-03-05
        // gives 0, and the loan due on 2024-03-04 added below raises the count to 1.
        QCOMPARE(CountOverdueLoans(WorkDay), 0);
        TGridCanvas canvas;
        ColourLendCell({}, QStringLiteral("2024-03-05"), ServerDateText, false, canvas);
        QCOMPARE(canvas.BrushColor.name(), QString("#ffcaca"));
        QVERIFY(addLoan("L2", "V2", "李四", WorkDay.addDays(-1), {}));
        QCOMPARE(CountOverdueLoans(WorkDay), 1);
    }

    // With automatic numbering the first loan of 2024 is 202400000001 and the
    // counter runs over every volume's loans of that year only.
    void loanNumbersPerYear_data() { AddBackendRows(); }
    void loanNumbersPerYear()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // Must be set before the form is built, because AutoLendNumbering is already expected to
        // be true right after construction.
        SetAutoNumberSwitch(SwitchLendNumber, QStringLiteral("是"));
        // A number is the year followed by eight digits. This one ends in 41 but belongs to 2023,
        // so a counter that ignored the year would continue from it instead of starting 2024 at 1.
        QVERIFY(addLoan("202300000041", "V2", "旧", {}, WorkDay.addDays(-100)));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesLendForm form(setupFor(&volumes.query));
        QVERIFY(form.AutoLendNumbering);
        form.show();
        QTRY_VERIFY(form.Query->Active());

        // Saves through the form's dataset without giving a loan number or date, so both must be
        // filled in on the way. The volume has to be set here because no editor is involved. A
        // failing QVERIFY returns from the lambda only, not from the test.
        const auto addLoanHere = [&](const QString& name) {
            form.Query->AddRecord();
            QVERIFY(form.Query->Inserting());
            form.Query->SetText("ARCHIVE_RECORD_ID", form.VolumeRecordId());
            form.Query->SetText("LEND_NAME", name);
            form.Query->SaveRecord();
            QVERIFY2(form.Query->LastSaveOk, qPrintable(rec.Texts().join('|')));
        };
        addLoanHere("张三");
        QCOMPARE(ColumnText(form.Query, "LEND_ID"), QString("202400000001"));
        QCOMPARE(ColumnText(form.Query, "LEND_DATE"), QString("2024-03-05"));
        QCOMPARE(ColumnText(form.Query, "CREATE_NAME"), QString("用户U01"));
        // Moving to V2 reloads the loans, so the list now shows just the one from 2023.
        form.button1_nextClick(nullptr);
        QCOMPARE(form.VolumeRecordId(), QString("V2"));
        QCOMPARE(ColumnText(form.Query, "LEND_ID"), QString("202300000041"));
        addLoanHere("李四");
        // V2 had no loan of 2024, yet its new one gets 2, because the loan just saved on V1 has
        // already taken 1.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE WHERE LEND_ID = ? AND ARCHIVE_RECORD_ID = ?",
                       {"202400000002", "V2"}),
                 1);
        QVERIFY(rec.IsEmpty());
    }

    // The editor's own checks come in the order number, date, borrower; each
    // refuses and keeps the record unsaved; then the loan is stored on the volume.
    void requiredChecksInOrder_data() { AddBackendRows(); }
    void requiredChecksInOrder()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesLendForm list(setupFor(&volumes.query));
        list.show();
        QTRY_VERIFY(list.Query->Active());
        // The editor works on the list's own query, so the test can fill fields and read the state
        // there. It is declared after the list and therefore destroyed first. With true it starts
        // a new record, with false, as in returnDateOnlyByPicker, it edits the current one.
        TEditArchivesLendForm editor(list.Query, list.FormRights, list.VolumeRecordId(), true, &list);
        editor.show();
        QTRY_VERIFY(list.Query->Inserting());
        QCOMPARE(list.Query->Text("ARCHIVE_RECORD_ID"), QString("V1"));
        QCOMPARE(list.Query->Text("LEND_DATE"), QString("2024-03-05"));
        // A new loan starts with the working day as its lending date. It is cleared so that the
        // date check has something to refuse.
        list.Query->SetText("LEND_DATE", "");

        struct Step {
            const char* field;
            const char* value;
            const char* message;
            QWidget* focus;
        };
        // The steps build on each other, since the record stays open: two blanks count as no
        // number, J-1 then passes the first check and exposes the date, and the date exposes the
        // borrower. Their order can't be changed without changing the expected messages.
        const Step steps[] = {{"LEND_ID", "  ", "必须输入借阅编号", editor.QXDBEdit1},
                              {"LEND_ID", "J-1", "必须选择借阅日期", editor.QXDBComboEdit2},
                              {"LEND_DATE", "2024-03-01", "必须输入借阅人员", editor.QXDBComboEdit1}};
        for (const Step& s : steps) {
            list.Query->SetText(s.field, s.value);
            rec.Clear();
            QVERIFY(Aborted([&] { editor.button_saveClick(nullptr); }));
            QCOMPARE(rec.Texts(), QStringList{s.message});
            QVERIFY(list.Query->Inserting());
            // Each refusal also puts the focus on the control that needs input.
            QCOMPARE(editor.focusWidget(), s.focus);
            QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE"), 0);
        }
        list.Query->SetText("LEND_NAME", "张三");
        rec.Clear();
        editor.button_saveClick(nullptr);
        QVERIFY2(list.Query->LastSaveOk, qPrintable(rec.Texts().join('|')));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE WHERE LEND_ID = ? AND ARCHIVE_RECORD_ID = ? AND "
                       "LEND_NAME = ?",
                       {"J-1", "V1", "张三"}),
                 1);
    }

    // A loan number is unique over all volumes, not per volume.
    void loanNumberUniqueOverVolumes_data() { AddBackendRows(); }
    void loanNumberUniqueOverVolumes()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // The number is taken on V2, while the list below stands on V1 and shows no loans, so the
        // clash can only be found by looking beyond the current volume.
        QVERIFY(addLoan("J-7", "V2", "李四", {}, {}));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesLendForm list(setupFor(&volumes.query));
        list.show();
        QTRY_VERIFY(list.Query->Active());
        QVERIFY(list.Query->IsEmpty());
        list.Query->AddRecord();
        list.Query->SetText("ARCHIVE_RECORD_ID", "V1");
        list.Query->SetText("LEND_ID", "J-7");
        list.Query->SetText("LEND_NAME", "张三");
        // The result of Aborted is left open here. LastSaveOk, the message and the unchanged row
        // count decide whether the save was refused.
        Aborted([&] { list.Query->SaveRecord(); });
        QVERIFY(!list.Query->LastSaveOk);
        QCOMPARE(rec.Texts(), QStringList{"借阅编号重复"});
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE"), 1);
    }

    // The borrower list the editor opens refuses a name it holds already.
    void repeatedBorrowerRefused_data() { AddBackendRows(); }
    void repeatedBorrowerRefused()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(Exec("INSERT INTO QX_LEND_NAME_TABLE (LEND_NAME) VALUES (?)", {"张三"}));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesLendForm list(setupFor(&volumes.query));
        list.show();
        QTRY_VERIFY(list.Query->Active());
        TEditArchivesLendForm editor(list.Query, list.FormRights, list.VolumeRecordId(), true, &list);
        editor.show();
        QTRY_VERIFY(list.Query->Inserting());

        QString seen;
        // Has to be registered before ButtonClick, which returns only once the picker is closed.
        // The callback gets null when no such form appears, and reports that through the variable
        // instead of using the pointer.
        WhenModal<TSelectEditForm>([&](TSelectEditForm* pick) {
            if (!pick) {
                seen = "no picker";
                return;
            }
            pick->button_addClick();
            pick->Query->SetText("LEND_NAME", "张三");
            Aborted([&] { pick->button_saveClick(); });
            // The message is taken before the following steps, so only the refused save can have
            // caused it.
            seen = rec.Texts().join('|');
            // The refused name is still an unsaved record. It is dropped before the existing entry
            // is located and chosen.
            pick->button_cancelClick();
            pick->Query->Locate("LEND_NAME", {"张三"});
            pick->button_OkClick();
        });
        editor.QXDBComboEdit1->ButtonClick();
        QCOMPARE(seen, QString("借阅人员重复"));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_LEND_NAME_TABLE"), 1);
        // The chosen name lands in the loan being edited, and the focus moves on to the next
        // field.
        QCOMPARE(list.Query->Text("LEND_NAME"), QString("张三"));
        QCOMPARE(editor.focusWidget(), editor.QXDBComboEdit4);
        list.Query->CancelRecord();
    }

    // The list opens only with the browse right of its own program.
    void browseRightEnforced_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("opens");
        // Crosses both flag sets with every backend. 0001000 sets only the fourth flag, browse,
        // and 1110111 is its exact opposite, so no other right can stand in for browsing.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("browse") << "0001000" << true;
            row("everything but browse") << "1110111" << false;
        });
    }
    void browseRightEnforced()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, flags);
        QFETCH(bool, opens);
        QVERIFY(prepare(flags));
        TMessageRecorder rec;
        TVolumes volumes;
        bool shown = false;
        bool addOn = true;
        // The handler is set up only when a list is expected, because the refused case opens no
        // form for it to close.
        if (opens)
            WhenModal<TSelectArchivesLendForm>([&](TSelectArchivesLendForm* list) {
                shown = list != nullptr;
                if (!list)
                    return;
                // Browse alone must open the list but not allow adding, so the button state is
                // noted before the form closes.
                addOn = list->button_add->isEnabled();
                list->button_closeClick(nullptr);
            });
        QCOMPARE(OpenLendingList(setupFor(&volumes.query), nullptr), opens);
        QTRY_COMPARE(shown, opens);
        if (opens) {
            QVERIFY(rec.IsEmpty());
            QVERIFY(!addOn);
        } else {
            QCOMPARE(rec.Texts(), QStringList{"您没有在程序\"档案借阅管理\"中的权限"});
        }
    }

    // The steps through the volumes reload the loans and say so at the ends.
    void volumeSteps_data() { AddBackendRows(); }
    void volumeSteps()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addLoan("L1", "V1", "张三", {}, {}));
        QVERIFY(addLoan("L2", "V2", "李四", {}, {}));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesLendForm form(setupFor(&volumes.query));
        form.show();
        QTRY_VERIFY(form.Query->Active());
        // Ends on V2 without a message, since only a step beyond the end is reported.
        form.button1_lastClick(nullptr);
        QCOMPARE(ColumnText(form.Query, "LEND_ID"), QString("L2"));
        QVERIFY(rec.IsEmpty());
        form.button1_nextClick(nullptr);
        // At the last volume the step reports the end and leaves the loans of V2 in place.
        QCOMPARE(rec.Texts(), QStringList{"已到最后一个纪录"});
        QCOMPARE(ColumnText(form.Query, "LEND_ID"), QString("L2"));
        rec.Clear();
        form.button1_firstClick(nullptr);
        QCOMPARE(ColumnText(form.Query, "LEND_ID"), QString("L1"));
        form.button1_priorClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList{"已到第一个纪录"});
        // Editing needs a loan.
        Exec("DELETE FROM QX_ARCHIVE_LEND_TABLE");
        // The rows were deleted by SQL behind the open query, so the list has to be reloaded
        // before it knows that it is empty.
        form.OpenLendings();
        rec.Clear();
        form.button_editClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList{"没有档案资料"});
    }

    // Printing hands the chooser the lending template of the top-level type
    // with the loan's fields in entries 41..46; without a chooser it stays off.
    void printHandOff_data() { AddBackendRows(); }
    void printHandOff()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        TMessageRecorder rec;
        TVolumes volumes;
        TLendListSetup setup = setupFor(&volumes.query);
        {
            TSelectArchivesLendForm form(setup);
            form.show();
            QTRY_VERIFY(form.Query->Active());
            QVERIFY(!form.Button_Print->isEnabled());
        }
        TLendPrintRequest got;
        // Keeps a copy of the request in a local variable instead of showing a dialog, so the
        // values can be compared after the click.
        setup.OpenTemplateChooser = [&](const TLendPrintRequest& r, QWidget*) { got = r; };
        TSelectArchivesLendForm form(setup);
        form.show();
        QTRY_VERIFY(form.Query->Active());
        QVERIFY(form.Button_Print->isEnabled());
        form.Button_PrintClick(nullptr);
        QCOMPARE(got.PrintIndex, QString("001N"));
        QCOMPARE(got.TemplateKind, 2);
        QCOMPARE(got.TemplateTable, QString("SYS_PRINT_ARCHIVE_LEND_TABLE"));
        QCOMPARE(got.DetailDataSetSpec, QString("D,SelectArchivesLendForm.Query"));
        QStringList entries;
        // Indexes 40 to 45 are entries 41 to 46 counted from one. The test reads its own setup, so
        // what the form fills in must be visible there too.
        for (int i = 40; i < 46; ++i)
            entries << setup.VolumePrintFields[i].FieldName + "=" + setup.VolumePrintFields[i].Caption;
        QCOMPARE(entries.join('|'), QString("LEND_ID=借阅编号|LEND_DATE=借阅日期|LEND_NAME=借阅人员|"
                                            "RETURN_LIMIT_DATE=归还期限|RETURN_DATE=归还日期|NOTE=借阅备注"));
        // The template editor offers the loan's fields both as single values and as rows.
        TTabuloSetup design;
        design.PrintType = QStringLiteral("MD");
        design.PrintFields = got.PrintFieldsMD;
        TTabuloForm editor(design);
        const auto items = [](QListWidget* list) {
            QStringList out;
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
            return out;
        };
        const QStringList loan{"借阅编号", "借阅日期", "借阅人员", "归还期限", "归还日期", "借阅备注"};
        // The detail list must hold exactly these captions in this order, while the master list
        // may hold others besides them and is only searched.
        QCOMPARE(items(editor.DetailListBox), loan);
        for (const QString& caption : loan)
            QVERIFY2(items(editor.MasterListBox).contains(caption), qPrintable(caption));
        // After the chooser returns, the list must be usable again.
        QVERIFY(form.isEnabled());
    }

    // The return date takes no typing; only its picker fills it.
    void returnDateOnlyByPicker_data() { AddBackendRows(); }
    void returnDateOnlyByPicker()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addLoan("L1", "V1", "张三", WorkDay, {}));
        TMessageRecorder rec;
        TVolumes volumes;
        TSelectArchivesLendForm list(setupFor(&volumes.query));
        list.show();
        QTRY_VERIFY(list.Query->Active());
        TEditArchivesLendForm editor(list.Query, list.FormRights, list.VolumeRecordId(), false, &list);
        editor.show();
        QTRY_VERIFY(list.Query->Editing());
        // Every picking button shows its dots: a blank square does not say it picks.
        for (TQXDBComboEdit* e : {editor.QXDBComboEdit2, editor.QXDBComboEdit1, editor.QXDBComboEdit4,
                                  editor.QXDBComboEdit3})
            QVERIFY2(!e->Button()->icon().isNull(), qPrintable(e->objectName()));
        // The focus is set directly, because the Tab key is not meant to reach this field, as the
        // check of its focus policy shows.
        editor.QXDBComboEdit3->setFocus();
        QTest::keyClicks(editor.QXDBComboEdit3, "2024-03-09");
        QCOMPARE(list.Query->Text("RETURN_DATE"), QString());
        // Holds for no focus at all as well as for focus by mouse only; just the Tab flag is ruled
        // out.
        QVERIFY(!editor.QXDBComboEdit3->focusPolicy() || !(editor.QXDBComboEdit3->focusPolicy() & Qt::TabFocus));
        WhenModal<TDateForm>([](TDateForm* picker) {
            QVERIFY(picker);
            // F3 accepts the picker's date. The field was empty, and the result is the working
            // day. The key goes to whichever widget has the focus inside the picker.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        });
        editor.QXDBComboEdit3->ButtonClick();
        QCOMPARE(list.Query->Text("RETURN_DATE"), QString("2024-03-05"));

        // Enter in the filled lending date still opens its picker; cancelling keeps the focus there.
        bool pickerCame = false;
        WhenModal<TDateForm>([&](TDateForm* picker) {
            pickerCame = picker != nullptr;
            // F4 leaves the picker without a choice, so the lending date must still be 2024-02-04,
            // as addLoan stored it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        });
        editor.QXDBComboEdit2->setFocus();
        QTest::keyClick(editor.QXDBComboEdit2, Qt::Key_Return);
        QTRY_VERIFY(pickerCame);
        QCOMPARE(editor.focusWidget(), editor.QXDBComboEdit2);
        QCOMPARE(list.Query->Text("LEND_DATE"), QString("2024-02-04"));

        editor.button_saveClick(nullptr);
        QVERIFY2(list.Query->LastSaveOk, qPrintable(rec.Texts().join('|')));
        // The only loan began without a return date, so a count of 1 shows that the picked date
        // reached the database.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE WHERE RETURN_DATE IS NOT NULL"), 1);
    }
};

QX_TEST_MAIN(TestLending)
#include "test_lending.moc"
