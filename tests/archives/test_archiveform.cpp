// The archive workspace over a real database: the tree the user may see, the
// subtree condition, columns, footers, captions and sort choices from the field
// rows, the duplicate checks per numbering mode and the find with bound values.
#include "HeldStatements.h"
#include "ArchiveFormUnit.h"
#include "BackgroundQueryUnit.h"
#include "DBGridEh.h"
#include "QX3DLABELUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "RecordSetTexts.h"
#include "TestDatabase.h"
#include "WorkspaceFixture.h"
#include <QHeaderView>
#include <QTest>
#include <memory>

using namespace QxTest;

namespace {

// One "1" for each of the seven right columns AddUserWithRights writes.
const QString ProgramFlagsAll = QStringLiteral("1111111");

// Opens the schema, the type tree of ArchiveTypeFixture.h plus "001002001",
// and an administrator with every right of the workspace's program.
bool prepare(bool admin = true, const QString& flags = ProgramFlagsAll)
{
    // The extra type sits two levels below "001", which gives the subtree tests a grandchild.
    if (!FillArchiveTypeTree() || !AddArchiveType("001002001", "长期一", "001002", 1))
        return false;
    if (!AddUserWithRights(QStringLiteral("U01"), admin, 2, flags))
        return false;
    LogOn(QStringLiteral("U01"), admin);
    // A global that the checks of a volume depend on; a test that wants another mode sets it after
    // prepare() and before it builds the form.
    NumberingMode = 0;
    return true;
}

// Shows the window and waits until its start (picker, find, sort) has run.
void showWorkspace(TArchiveForm& form, TModalScript& script)
{
    form.show();
    // The wait runs the event loop, and with it the script's timer, so the start windows are
    // answered here.
    QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
    // A failure in this helper returns to the calling test, which then carries on with its own
    // checks.
    QVERIFY2(script.Finished(), "a scripted window never came");
    QVERIFY2(script.Unexpected == 0, qPrintable(script.UnexpectedTitles.join('|')));
}

QTreeWidgetItem* expandTo(TQXTreeView* tree, const QString& id)
{
    // Walks the id three digits at a time: for "001002" it finds and expands "001", then finds
    // "001002" and leaves it collapsed. Each ancestor is expanded before its child is looked up,
    // so a tree that fills a node on expansion has the child by then. A missing ancestor gives
    // null.
    for (int n = 3; n <= id.size(); n += 3) {
        QTreeWidgetItem* node = tree->FindNodeById(id.left(n));
        if (!node)
            return nullptr;
        if (n < id.size())
            tree->expandItem(node);
    }
    return tree->FindNodeById(id);
}

// The result points into the array, so it must not be kept across a change of type, which rebuilds
// the definitions. Null when the field has no definition.
const TFieldsData* definitionOf(const TFieldsDataArray& fields, const QString& name)
{
    for (const TFieldsData& d : fields)
        if (d.FieldName == name)
            return &d;
    return nullptr;
}

} // namespace

// The database tests share one course: open the database of the data row, prepare(), add field
// rows and volumes, queue the script, then build and show the form. The message recorder and the
// script are declared before the form, so they outlive it. Where a test ends with rec.IsEmpty(), a
// message that came up on the way fails it.
class TestArchiveForm : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each of its data rows, so globals
    // changed by one run do not reach the next.
    void init() { ResetRuntimeDefaults(); }

    // A node lists its own volumes and those of the types below it, nothing else.
    void subtreeOfANode_data() { AddBackendRows(); }
    void subtreeOfANode()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // The field row stands on the top-level type "001"; the volumes of the types below it are
        // shown with the same columns.
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "档号", "String", "T", 1}));
        QVERIFY(AddVolume("R1", "001", "A-parent", "上级"));
        QVERIFY(AddVolume("R2", "001002", "A-self", "本类"));
        QVERIFY(AddVolume("R3", "001002001", "A-child", "下级"));
        QVERIFY(AddVolume("R4", "001001", "A-sibling", "同级"));
        QVERIFY(AddVolume("R5", "002", "A-other", "他类"));
        TMessageRecorder rec;
        TModalScript script;
        // Two steps are enough: no field is marked for sorting, so no sort chooser follows the
        // find.
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        showWorkspace(form, script);
        QCOMPARE(form.RootTypeId, QStringLiteral("001"));
        // Compared without sorting, so this also proves the order by number. "A-other" belongs to
        // "002" and is missing.
        QCOMPARE(ColumnTexts(form.Query, "ARCHIVE_ID"),
                 QStringList({"A-child", "A-parent", "A-self", "A-sibling"}));

        QTreeWidgetItem* node = expandTo(form.QXTreeView, "001002");
        QVERIFY(node);
        // The list is read again within this call, so the checks below need no wait.
        form.QXTreeView->setCurrentItem(node);
        QCOMPARE(form.SelectedTypeId, QStringLiteral("001002"));
        // The root stays the top-level type although a node below it is selected.
        QCOMPARE(form.RootTypeId, QStringLiteral("001"));
        QStringList listed = ColumnTexts(form.Query, "ARCHIVE_ID");
        // Sorted here because this check is about which volumes are listed, not about their order.
        listed.sort();
        QCOMPARE(listed, QStringList({"A-child", "A-self"}));
        // Looks up the type name in the row of "A-child"; the name is the one prepare() gave
        // "001002001". Were the row missing, indexOf would give -1 and value() an empty text, so
        // the comparison fails without an index out of range.
        QCOMPARE(ColumnTexts(form.Query, "ARCHIVE_TYPE_NAME").value(ColumnTexts(form.Query, "ARCHIVE_ID").indexOf("A-child")),
                 QStringLiteral("长期一"));
        QCOMPARE(script.Unexpected, 0);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // No marked field or one: ordered by the number without asking; two or more: the sort chooser.
    void sortChoice_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("marked");
        QTest::addColumn<QString>("order");
        // The helper has already filled in the backend, so a row streams the remaining columns
        // only, in the order they were added above.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("none") << 0 << " ORDER BY ARCHIVE_ID";
            row("one") << 1 << " ORDER BY ARCHIVE_ID";
            row("two") << 2 << " ORDER BY ARCHIVE_NAME";
        });
    }
    void sortChoice()
    {
        QFETCH(int, marked);
        QFETCH(QString, order);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // marked counts the sortable fields: 1 marks just the number, 2 marks the title as well.
        QVERIFY(AddFieldRow("003", {"ARCHIVE_ID", "凭证号", "String", "T", 1, marked >= 1}));
        QVERIFY(AddFieldRow("003", {"ARCHIVE_NAME", "摘要", "String", "T", 2, marked >= 2}));
        // Number and title run in opposite directions, so the order of the rows shows which field
        // was used: by number "1", "2"; by title "a", "b", which is "2", "1".
        QVERIFY(AddVolume("R1", "003", "2", "a"));
        QVERIFY(AddVolume("R2", "003", "1", "b"));
        TMessageRecorder rec;
        TModalScript script;
        QStringList offered;
        // The chooser gets a step only when two fields are marked; in the other rows its
        // appearance would count as unexpected.
        script.Then(PickType("003")).Then(FindAllData());
        if (marked >= 2)
            script.Then(ChooseSort(1, &offered));
        TArchiveForm form;
        showWorkspace(form, script);
        QCOMPARE(form.OrderClause, order);
        // Nothing may follow the order clause in the statement.
        QVERIFY(form.ListStatement().Sql.endsWith(order));
        if (marked >= 2) {
            // The entries are built from the captions in the field rows, not from the column
            // names.
            QCOMPARE(offered, QStringList({"按凭证号排序", "按摘要排序"}));
            QCOMPARE(ColumnTexts(form.Query, "ARCHIVE_ID"), QStringList({"2", "1"}));
        } else {
            QCOMPARE(ColumnTexts(form.Query, "ARCHIVE_ID"), QStringList({"1", "2"}));
        }
        // A node of the same top-level type keeps the order without asking again.
        form.QXTreeView->setCurrentItem(form.QXTreeView->FindNodeById("003"));
        QCOMPARE(form.OrderClause, order);
        // No step is left at this point, so a second sort chooser would have been closed and
        // counted here.
        QCOMPARE(script.Unexpected, 0);
    }

    // Kinds and footers from FIELD_TYPE: numbers are summed, the number column counted whatever its type.
    void kindsAndFooters_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("shown");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // 7 is 1.5 + 2 + 3.5, the three volumes under "002"; the 100 of the volume under "001"
            // must stay out.
            row("Integer") << "NUMBER_FIELD1" << "Integer" << "N" << "@Sum" << "7";
            row("Float") << "NUMBER_FIELD1" << "Float" << "N" << "@Sum" << "7";
            row("Date") << "DATE_FIELD1" << "Date" << "D" << "" << "";
            row("unknown type") << "TEXT_FIELD3" << "Memo" << "C" << "" << "";
            // The type Integer sets the kind to "N", but the number column is still counted: three
            // volumes, not the sum 6 of their numbers.
            row("number column as Integer") << "ARCHIVE_ID" << "Integer" << "N"
                                                                       << "@Count" << "3";
        });
    }
    void kindsAndFooters()
    {
        QFETCH(QString, field);
        QFETCH(QString, type);
        QFETCH(QString, kind);
        QFETCH(QString, footer);
        QFETCH(QString, shown);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // In the row that tests ARCHIVE_ID itself, the line below adds its only definition; a
        // second one here would define the field twice.
        if (field != "ARCHIVE_ID")
            QVERIFY(AddFieldRow("002", {"ARCHIVE_ID", "档号", "String", "T", 1}));
        QVERIFY(AddFieldRow("002", {field, "栏目", type, "T", 3}));
        QVERIFY(AddVolume("R1", "002", "1", "甲", 1.5));
        // The volumes lie on three levels, so a footer that covered just the selected type would
        // show 1.5 or 1.
        QVERIFY(AddVolume("R2", "002001", "2", "乙", 2));
        QVERIFY(AddVolume("R3", "002001001", "3", "丙", 3.5));
        QVERIFY(AddVolume("R4", "001", "4", "他类", 100));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("002")).Then(FindAllData());
        TArchiveForm form;
        showWorkspace(form, script);
        const TFieldsData* d = definitionOf(form.FieldsData, field);
        QVERIFY(d);
        QCOMPARE(d->Kind, kind);
        QCOMPARE(d->Footer, footer);
        const int c = form.DBGrid1->ColumnOfField(field);
        QVERIFY(c >= 0);
        QCOMPARE(form.DBGrid1->FooterText(c), shown);
        // The status column carries the label of the footer line instead of a value.
        QCOMPARE(form.DBGrid1->FooterText(form.DBGrid1->ColumnOfField("STATUS")), QStringLiteral("合计"));
        // The footer covers the whole subtree although only the first rows were read.
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // A list whose footers are still being added up has its rows: it can be
    // scrolled, found in and closed meanwhile. A new find gives the old sums
    // up, so the footers only ever show the list on screen. The footer
    // statements are held at the start, so every run meets them pending.
    void footersFollowTheRows_data() { AddBackendRows(); }
    // Runs three finds against held footer statements: the one at the start, one that replaces it
    // while it is pending, and one whose window is closed before the result is in.
    void footersFollowTheRows()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "档号", "String", "T", 1}));
        QVERIFY(AddFieldRow("001", {"NUMBER_FIELD1", "数量", "Float", "T", 2}));
        // 600 volumes, more than the first block: the database adds them up.
        for (int i = 1; i <= 600; i += 100) {
            // Six statements of 100 rows each, with five bound values per row.
            QStringList rows;
            QVariantList values;
            for (int k = i; k < i + 100; ++k) {
                rows << "(?, ?, ?, ?, ?)";
                // Odd numbers go to "001" and even ones to "001002", both inside the picked
                // subtree. The padding to four digits makes text order equal number order, on
                // which the record numbers and the "< A0400" condition below rely.
                values << QString("R%1").arg(k, 4, 10, QChar('0')) << (k % 2 ? "001" : "001002")
                       << QString("A%1").arg(k, 4, 10, QChar('0')) << "题名" << k;
            }
            QVERIFY(Exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                         "ARCHIVE_NAME, NUMBER_FIELD1) VALUES " + rows.join(", "),
                         values));
        }
        // Must exist before the form is shown, or the first footer statement could finish before
        // anything holds it.
        THeldBackgroundStatements held;

        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        // On the heap so that the test can destroy the window while a statement is still held.
        auto form = std::make_unique<TArchiveForm>();
        showWorkspace(*form, script);
        TQXNDBGrid* grid = form->DBGrid1;
        const int countColumn = grid->ColumnOfField("ARCHIVE_ID");
        const int sumColumn = grid->ColumnOfField("NUMBER_FIELD1");
        QList<qint64> shownCounts;
        // Notes the volume count each time the footers are recalculated, so sums that appeared
        // even briefly would leave a trace. The recorder is attached while the first statement is
        // held.
        grid->SumList.OnAfterRecalcAll = [&] {
            for (const TSumItem& item : grid->SumList.SumCollection)
                if (item.GroupOperation == goCount)
                    shownCounts << item.Count;
        };
        // Arrived() is a running total: 1 for the start, and 3 once two more finds have sent their
        // statements.
        QTRY_COMPARE(held.Arrived(), 1);
        QVERIFY(grid->FooterPending());
        // Just the first block has been read, so the footers cannot come from the rows in memory.
        QCOMPARE(form->Query->RecordCount(), form->Query->FetchBlockSize);

        // Record 500 lies beyond the first block, so moving there has to read further while the
        // sums are pending. The list is ordered by number and records count from 1, hence "A0500".
        form->Query->SetRecNo(500);
        QCOMPARE(form->Query->Text("ARCHIVE_ID"), QString("A0500"));
        QVERIFY(form->Query->Locate("ARCHIVE_ID", {"A0123"}));
        QCOMPARE(form->Query->RecNo(), 123);
        // Painting must not wait for the footers. FooterText does wait, so this test calls it only
        // after the release.
        grid->repaint();
        QVERIFY(grid->FooterPending());

        // A new find while the old sums are held.
        form->FindCondition = TSqlFragment("(ARCHIVE_ID < ?)", {"A0400"});
        // Both are reset because the node has not changed; RefreshQuery is to read the list again
        // with the new condition.
        form->QueriedTypeId.clear();
        form->QueryIsCurrent = false;
        form->RefreshQuery();
        QVERIFY(grid->FooterPending());
        // Lets two statements go: the one given up and the one of the new find.
        held.Release(2);
        QTRY_VERIFY(!grid->FooterPending());
        // A single entry: the 600 of the old list never reached the footers. 399 are the volumes
        // A0001 to A0399.
        QCOMPARE(shownCounts, QList<qint64>{399});
        QCOMPARE(grid->FooterText(countColumn), QString("399"));
        // The amounts are the numbers 1 to 399, so the sum is 399 * 400 / 2 = 79800.
        QCOMPARE(grid->FooterText(sumColumn), QString::number(399 * 400 / 2));

        // Closed while its footers are held: nothing comes to the window that has gone.
        form->QueriedTypeId.clear();
        form->QueryIsCurrent = false;
        form->FindCondition = {};
        form->RefreshQuery();
        // Waits until the third statement is really held; closing earlier would not test a pending
        // one.
        QTRY_COMPARE(held.Arrived(), 3);
        form->close();
        // The window goes before the release, so the result arrives with no form left to take it.
        // The grid pointer must not be used from here on.
        form.reset();
        held.Release(1);
        // Gives the event loop time to deliver a late result, which would show as a crash or as a
        // second entry in the list.
        QTest::qWait(50);
        QCOMPARE(shownCounts, QList<qint64>{399});
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // Whoever needs a footer before it is in waits for it: it is exact.
    void footerReadWhilePendingWaits_data() { AddBackendRows(); }
    // Nothing is held here: the footers are read right after the start, whether or not their
    // statement has finished.
    void footerReadWhilePendingWaits()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddFieldRow("002", {"ARCHIVE_ID", "档号", "String", "T", 1}));
        QVERIFY(AddFieldRow("002", {"NUMBER_FIELD1", "数量", "Float", "T", 2}));
        // The amounts are quarters, which a double holds exactly: 0.25 * (300 * 301 / 2) = 0.25 *
        // 45150 = 11287.5. Every third volume lies in the type below.
        for (int k = 1; k <= 300; ++k)
            QVERIFY(AddVolume(QString("R%1").arg(k, 3, 10, QChar('0')), k % 3 ? "002" : "002001",
                              QString("N%1").arg(k, 3, 10, QChar('0')), "题名", k * 0.25));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("002")).Then(FindAllData());
        TArchiveForm form;
        showWorkspace(form, script);
        QCOMPARE(form.DBGrid1->FooterText(form.DBGrid1->ColumnOfField("ARCHIVE_ID")), QString("300"));
        QCOMPARE(form.DBGrid1->FooterText(form.DBGrid1->ColumnOfField("NUMBER_FIELD1")), QString("11287.5"));
        // Once a footer has been read, none may be pending any more.
        QVERIFY(!form.DBGrid1->FooterPending());
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // From a type with many field rows to one with few: no footer, caption or sort field survives.
    void switchingTypesLeavesNothingStale_data() { AddBackendRows(); }
    void switchingTypesLeavesNothingStale()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "文号", "String", "T", 1}));
        QVERIFY(AddFieldRow("001", {"ARCHIVE_NAME", "题名", "String", "T", 2}));
        // The orders run on without a gap: 3 to 8 for the numbers here, 9 to 16 for the texts
        // below.
        for (int i = 1; i <= 6; ++i)
            QVERIFY(AddFieldRow("001", {QStringLiteral("NUMBER_FIELD%1").arg(i), QStringLiteral("金额%1").arg(i),
                                        "Float", "T", 2 + i}));
        for (int i = 1; i <= 8; ++i)
            QVERIFY(AddFieldRow("001", {QStringLiteral("TEXT_FIELD%1").arg(i), QStringLiteral("文本%1").arg(i),
                                        "String", "T", 8 + i}));
        QVERIFY(AddFieldRow("003", {"ARCHIVE_ID", "凭证号", "String", "T", 1}));
        QVERIFY(AddFieldRow("003", {"ARCHIVE_NAME", "摘要", "String", "T", 2}));
        QVERIFY(AddVolume("R1", "001", "1", "甲", 5));
        QVERIFY(AddVolume("R2", "003", "2", "乙", 7));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        showWorkspace(form, script);
        // Makes sure the old type really had a footer that could be left behind.
        QCOMPARE(definitionOf(form.FieldsData, "NUMBER_FIELD6")->Footer, QStringLiteral("@Sum"));
        QCOMPARE(form.ArchiveIdCaption, QStringLiteral("文号"));

        // Moves to another top-level type. The script is empty by now, so no picker, find or sort
        // window may come.
        form.QXTreeView->setCurrentItem(form.QXTreeView->FindNodeById("003"));
        QCOMPARE(form.RootTypeId, QStringLiteral("003"));
        QCOMPARE(form.ArchiveIdCaption, QStringLiteral("凭证号"));
        QCOMPARE(form.ArchiveNameCaption, QStringLiteral("摘要"));
        // These two fields belong to "001" only and must vanish from the definitions.
        QVERIFY(!definitionOf(form.FieldsData, "NUMBER_FIELD6"));
        QVERIFY(!definitionOf(form.FieldsData, "TEXT_FIELD8"));
        int footers = 0;
        for (const TFieldsData& d : form.FieldsData)
            footers += d.Footer.isEmpty() ? 0 : 1;
        QCOMPARE(footers, 2); // "合计" and the count of 凭证号
        // The columns still exist in the grid, but none may carry a footer. NUMBER_FIELD1 is the
        // telling one, since it was summed under "001".
        for (const char* f : {"VERIFY_NAME", "VERIFY_DATE", "CREATE_NAME", "CREATE_DATE", "EDIT_NAME", "EDIT_DATE",
                              "ARCHIVE_TYPE_NAME", "NUMBER_FIELD1"}) {
            const int c = form.DBGrid1->ColumnOfField(QString::fromLatin1(f));
            QVERIFY2(c >= 0, f);
            QCOMPARE(form.DBGrid1->ColumnFooterOf(c).ValueType, fvtNon);
            QCOMPARE(form.DBGrid1->FooterText(c), QString());
        }
        const int verifier = form.DBGrid1->ColumnOfField("VERIFY_NAME");
        QCOMPARE(form.Query->headerData(verifier, Qt::Horizontal).toString(), QStringLiteral("审核人员"));
        // A generic column without a field row is hidden, not removed: its index was found just
        // above.
        QVERIFY(!form.DBGrid1->ColumnVisible(form.DBGrid1->ColumnOfField("NUMBER_FIELD1")));
        // Captions of columns the new type does not define keep what the old type gave them.
        QCOMPARE(MasterFieldCaptions[size_t(GenericCaptionIndex("NUMBER_FIELD1"))], QStringLiteral("金额1"));
        QCOMPARE(ColumnTexts(form.Query, "ARCHIVE_ID"), QStringList({"2"}));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // The checks of a volume by numbering mode: number (modes 0-2), repeat-warned fields, then the key.
    void duplicateChecksByNumberingMode_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("checks");
        // The order matters as well, since built is compared as a list.
        const QStringList all{"ARCHIVE_ID", "TEXT_FIELD1", "ARCHIVE_RECORD_ID"};
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("0") << 0 << all;
            row("2") << 2 << all;
            // Mode 3 drops the check of the number and keeps the other two.
            row("3") << 3 << QStringList({"TEXT_FIELD1", "ARCHIVE_RECORD_ID"});
        });
    }
    void duplicateChecksByNumberingMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, checks);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // After prepare(), which sets mode 0, and before the form builds its checks.
        NumberingMode = mode;
        QVERIFY(AddFieldRow("002", {"ARCHIVE_ID", "图号", "String", "T", 1}));
        // The last value, 1, turns on the repeat warning for this text column.
        QVERIFY(AddFieldRow("002", {"TEXT_FIELD1", "设计人", "String", "T", 3, false, 1}));
        // Repeat warnings act on text columns only.
        QVERIFY(AddFieldRow("002", {"NUMBER_FIELD1", "张数", "Float", "T", 4, false, 1}));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("002")).Then(FindAllData());
        TArchiveForm form;
        showWorkspace(form, script);
        // Each check is identified by its first field.
        QStringList built;
        for (const TCheckData& c : form.CheckData)
            built << c.Fields[0].FieldName;
        QCOMPARE(built, checks);
        // The query must hold the same checks as the form.
        QVERIFY(form.Query->CheckData().SameAs(form.CheckData));
        // The record key comes last in every mode, and a repeated key is refused rather than asked
        // about.
        const TCheckData& last = form.CheckData[form.CheckData.Length() - 1];
        QCOMPARE(last.Message, QStringLiteral("纪录编号重复"));
        QVERIFY(!last.AskInstead);
        // Without the number check the repeat warning moves up from index 1 to index 0.
        const TCheckData& repeat = form.CheckData[mode == 3 ? 0 : 1];
        QCOMPARE(repeat.Message, QStringLiteral("设计人重复,是否保存"));
        // This check puts its message as a question, so the user may still save.
        QVERIFY(repeat.AskInstead);
        if (mode != 3)
            QCOMPARE(form.CheckData[0].Message, QStringLiteral("图号重复"));
    }

    // Without "管理" and without region rows: an empty tree, no picker, nothing listed.
    void userWithoutTypes_data() { AddBackendRows(); }
    void userWithoutTypes()
    {
        QX_OPEN_TEST_DB(db);
        // The second flag, manage, is off and no type is granted to the user.
        QVERIFY(prepare(false, QStringLiteral("1001111")));
        // A volume exists, so an empty list comes from the missing rights and not from an empty
        // table.
        QVERIFY(AddVolume("R1", "001", "1", "甲"));
        TMessageRecorder rec;
        TModalScript script; // no window may come
        TArchiveForm form;
        showWorkspace(form, script);
        QCOMPARE(form.QXTreeView->topLevelItemCount(), 0);
        QCOMPARE(form.FindConditionText, QStringLiteral("查找条件：不显示资料"));
        QCOMPARE(form.QX3DLabel1->Caption(), QStringLiteral("查找条件：不显示资料"));
        // The query is open and has no rows, so the grid still has its columns.
        QVERIFY(form.Query->Active());
        QVERIFY(form.Query->IsEmpty());
        // The user may add volumes, yet no default field rows are stored, because no type was
        // chosen.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE"), 0);
    }

    // A user sees only the top-level types given to him, in their order.
    void userSeesHisTypes_data() { AddBackendRows(); }
    void userSeesHisTypes()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(false, QStringLiteral("1001111")));
        // Granted in reverse, so the order checked below is that of the types and not that of the
        // grants.
        QVERIFY(GrantArchiveType("U01", "003"));
        QVERIFY(GrantArchiveType("U01", "002"));
        // A grant to another user, which must not add "001" to this tree.
        QVERIFY(GrantArchiveType("U99", "001"));
        TMessageRecorder rec;
        TModalScript script;
        // A user who may add volumes stores the defaults, so the sort chooser comes.
        script.Then(PickType("003")).Then(FindAllData()).Then(ChooseSort(0));
        TArchiveForm form;
        showWorkspace(form, script);
        // Just the two granted types, although the table holds others.
        QCOMPARE(form.QXTreeView->topLevelItemCount(), 2);
        QCOMPARE(form.QXTreeView->GetNodeId(form.QXTreeView->topLevelItem(0)), QStringLiteral("002"));
        QCOMPARE(form.QXTreeView->GetNodeId(form.QXTreeView->topLevelItem(1)), QStringLiteral("003"));
    }

    // A cancelled picker stays on the root and stores no field rows; a chosen type
    // without rows gets the six defaults, all offered for sorting.
    void cancelledPickerWritesNothing_data() { AddBackendRows(); }
    void cancelledPickerWritesNothing()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        TMessageRecorder rec;
        TModalScript script;
        // The find window still comes after the picker was cancelled.
        script.Then(CancelPicker()).Then(FindAllData());
        TArchiveForm form;
        showWorkspace(form, script);
        // "G001" is the id above the top-level types.
        QCOMPARE(form.RootTypeId, QStringLiteral("G001"));
        QVERIFY(!form.QXTreeView->Selected());
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE"), 0);
        QVERIFY(form.Query->IsEmpty());
        // The columns stand as the defaults would give them.
        QCOMPARE(definitionOf(form.FieldsData, "TEXT_FIELD2")->Caption, QStringLiteral("存放位置"));

        QStringList offered;
        // The script had run out and gets one more step. Choosing "003" stores its defaults, and
        // as more than one of them is sortable the chooser opens.
        script.Then(ChooseSort(0, &offered));
        form.QXTreeView->setCurrentItem(form.QXTreeView->FindNodeById("003"));
        QCOMPARE(offered.size(), 6);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = '003' "
                       "AND FIELD_ORDER_TYPE = '是'"),
                 6);
        // The sum checks the positions of the six defaults in one query: 1 + 2 + 5 + 6 + 7 + 21 =
        // 42.
        QCOMPARE(Count("SELECT SUM(FIELD_ORDER) FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = '003'"),
                 1 + 2 + 5 + 6 + 7 + 21);
        // Six in the whole table, so no other type received rows.
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE"), 6);
        QCOMPARE(script.Unexpected, 0);
    }

    // A user who may not add volumes sees the default columns but stores nothing.
    void readOnlyUserStoresNoDefaults_data() { AddBackendRows(); }
    void readOnlyUserStoresNoDefaults()
    {
        QX_OPEN_TEST_DB(db);
        // Only the fourth flag, browse, is on.
        QVERIFY(prepare(false, QStringLiteral("0001000")));
        QVERIFY(GrantArchiveType("U01", "003"));
        TMessageRecorder rec;
        TModalScript script;
        // The chooser comes here too, since the default columns are sortable even when they are
        // not stored. It is cancelled, and the order falls back to the number.
        script.Then(PickType("003")).Then(FindAllData()).Then(ChooseSort(-1));
        TArchiveForm form;
        showWorkspace(form, script);
        QCOMPARE(Count("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE"), 0);
        QCOMPARE(definitionOf(form.FieldsData, "ARCHIVE_NAME")->Caption, QStringLiteral("档案名称"));
        QCOMPARE(form.OrderClause, QStringLiteral(" ORDER BY ARCHIVE_ID"));
    }

    // Typed values are bound: quotes, "%" and "_" find exactly the rows that hold them.
    void findValuesAreBound_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("found");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("quote equal") << "等于" << "O'Brien" << QStringList({"R1"});
            // A part from the middle of the title is enough for "相似".
            row("quote like") << "相似" << "'Br" << QStringList({"R1"});
            // "1000 份" of R3 must not be found: the "%" counts as a character, not as a pattern.
            row("percent equal") << "等于" << "100%" << QStringList({"R2"});
            // No title equals this whole text, quotes included, so the list is empty.
            row("injection") << "等于" << "x' OR '1'='1" << QStringList();
            // R4 lies in the type "001001", so the find also reaches below the picked type.
            row("double quote") << "相似" << "\"引号\"" << QStringList({"R4"});
        });
    }
    void findValuesAreBound()
    {
        QFETCH(QString, relation);
        QFETCH(QString, value);
        QFETCH(QStringList, found);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "文号", "String", "T", 1}));
        QVERIFY(AddFieldRow("001", {"ARCHIVE_NAME", "题名", "String", "T", 2}));
        QVERIFY(AddVolume("R1", "001", "1", "O'Brien"));
        QVERIFY(AddVolume("R2", "001", "2", "100%"));
        QVERIFY(AddVolume("R3", "001", "3", "1000 份"));
        QVERIFY(AddVolume("R4", "001001", "4", "带\"引号\"的题名"));
        // The same title as R1 but under "002": a find within "001" must leave it out.
        QVERIFY(AddVolume("R5", "002", "5", "O'Brien"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        showWorkspace(form, script);
        // Four of the five volumes; R5 is outside the subtree.
        QCOMPARE(form.Query->RecordCount(), 4);

        script.Then(FindWhere("题名", relation, value));
        // trigger() returns after the find window has closed, so the list can be checked without
        // waiting.
        form.button_find->trigger();
        QVERIFY(script.Finished());
        QStringList keys = ColumnTexts(form.Query, "ARCHIVE_RECORD_ID");
        // The keys are sorted because the find is checked for its rows, not for their order.
        keys.sort();
        QCOMPARE(keys, found);
        QVERIFY(form.FindConditionText.startsWith(QStringLiteral("查找条件： 题名")));
        // The typed text must not appear in the statement itself; it travels as a bound value.
        QVERIFY(!form.ListStatement().Sql.contains(value));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // A cancelled start find lists nothing; F10 finds again and "全部数据" lists the subtree.
    void cancelledStartFind_data() { AddBackendRows(); }
    void cancelledStartFind()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "文号", "String", "T", 1}));
        QVERIFY(AddVolume("R1", "001", "1", "甲"));
        TMessageRecorder rec;
        TModalScript script;
        // The type is picked, but the find that follows is closed without a condition.
        script.Then(PickType("001")).Then(CancelFind());
        TArchiveForm form;
        showWorkspace(form, script);
        QVERIFY(form.Query->IsEmpty());
        QCOMPARE(form.QX3DLabel1->Caption(), QStringLiteral("查找条件：不显示资料"));
        script.Then(FindAllData());
        // The key goes to the widget with the focus, as a user's would, or to the form itself when
        // none has it.
        QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_F10);
        QVERIFY(script.Finished());
        // The note that nothing is shown has gone, and no condition follows the label.
        QCOMPARE(form.QX3DLabel1->Caption(), QStringLiteral("查找条件："));
        QCOMPARE(ColumnTexts(form.Query, "ARCHIVE_RECORD_ID"), QStringList({"R1"}));
        // "批处理F8" follows "增加F5".
        QVERIFY(form.button_add->isEnabled());
        QVERIFY(form.button_save->isEnabled());
        QVERIFY(form.button_find->isEnabled());
        QCOMPARE(form.button_save->text(), QStringLiteral("批处理F8"));
        QCOMPARE(form.Button_Move->text(), QStringLiteral("关闭F12"));
    }

    // Needs no database, so it has no data function and runs once.
    void captionIndexes()
    {
        // The indexes form one run: dates from 0, numbers up to 9, texts up to 21 and the note at
        // 22.
        QCOMPARE(GenericCaptionIndex("DATE_FIELD1"), 0);
        QCOMPARE(GenericCaptionIndex("NUMBER_FIELD6"), 9);
        QCOMPARE(GenericCaptionIndex("TEXT_FIELD12"), 21);
        QCOMPARE(GenericCaptionIndex("DETAIL_TEXT_NOTE"), 22);
        // -1 means that the column has no generic caption, either because its number is too high
        // or because it is a fixed column. Callers use the result as an array index, so they must
        // pass a generic column or test for -1 first.
        QCOMPARE(GenericCaptionIndex("TEXT_FIELD13"), -1);
        QCOMPARE(GenericCaptionIndex("ARCHIVE_ID"), -1);
        QCOMPARE(TextFieldNumber("DETAIL_TEXT_FIELD7"), 7);
        // 0 stands for "not a text field"; the prefix of the document columns is accepted, as the
        // line above shows.
        QCOMPARE(TextFieldNumber("NUMBER_FIELD1"), 0);
    }
};

// Builds a main() with an application object, which the windows need. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestArchiveForm)
#include "test_archiveform.moc"
