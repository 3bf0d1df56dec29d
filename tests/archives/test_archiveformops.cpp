// The workspace's record operations over a real database: the batch delete
// through the deletion service, the print refusal without a node, batch and
// single verification, and which rights enable which buttons.
#include "ArchiveFormUnit.h"
#include "PdfReadBack.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "TestDatabase.h"
#include "WorkspaceFixture.h"
#include "XlsxReadBack.h"
#include "PrintHandOffUnit.h"
#include "DefaultTemplatesUnit.h"
#include "ReportPrintUnit.h"
#include "ReportStreamUnit.h"
#include "ReportTableUnit.h"
#include "ReportTextUnit.h"
#include "SelectPrintTableFormUnit.h"
#include <QBuffer>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "SelectArchivesLendFormUnit.h"
#include "SelectItemFormUnit.h"
#include "SetStatusFormUnit.h"
#include "QXEditUnit.h"
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace QxTest;

namespace {

// Returns a step to be queued on a TModalScript, which passes it the dialog. findText gives -1 for
// an entry the box lacks, so the comparison with StatusText fails before OK is clicked and nothing
// is confirmed. A failing QVERIFY or QCOMPARE here leaves only the lambda, not the test function
// that queued it.
TModalScript::TStep ChooseStatus(const QString& status)
{
    return [status](QWidget* w) {
        auto* form = qobject_cast<TSetStatusForm*>(w);
        QVERIFY(form);
        form->QXComboBox1->setCurrentIndex(form->QXComboBox1->findText(status));
        QCOMPARE(form->StatusText(), status);
        form->Button_ok->click();
    };
}

// The operation chooser: its entries land in *offered, then it is closed unconfirmed.
TModalScript::TStep OfferedOperations(QStringList* offered)
{
    // Only the pointer is captured, so the caller's list must outlive the step. The entries are
    // copied out before reject() closes the dialog.
    return [offered](QWidget* w) {
        auto* choice = qobject_cast<TSelectItemForm*>(w);
        QVERIFY(choice);
        *offered = choice->Items();
        choice->reject();
    };
}

// Three volumes of type 001 for a user with the given rights, listed in an open workspace.
bool SeedThreeVolumes(const QString& flags, const QString& secondStatus = QStringLiteral("未审核"))
{
    // The && chain stops at the first helper that fails, so the caller's QVERIFY reports one false
    // for the whole set-up. secondStatus reaches R2 alone; R1 and R3 keep the status AddVolume
    // gives by default.
    return FillArchiveTypeTree() && AddUserWithRights(QStringLiteral("U01"), true, 2, flags)
        && AddVolume("R1", "001", "A1", "一") && AddVolume("R2", "001", "A2", "二", {}, secondStatus)
        && AddVolume("R3", "001", "A3", "三");
}

// The workspace's default list with room for twenty rows a page, as the template of index 001.
bool SeedListTemplate()
{
    // Starts from the built-in template and changes only the bottom margin, which sets how many
    // rows a page holds. The page count in the chooser print test depends on this value.
    TReportTable table;
    BuildDefaultTemplate(QStringLiteral("200700000007"), table);
    table.Page().PageBottomMargin = 478;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteTableStream(buffer, 0, table);
    // Both rows carry PRINT_ID 'BX1': the name table ties index 001 to that id, and the master
    // table holds the serialized template under it. Changing one id without the other leaves the
    // entry with no template.
    return Exec("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_ID) VALUES "
                "('001', '档案目录', 'M', 'BX1')")
        && Exec("INSERT INTO SYS_PRINT_ARCHIVE_MASTER_TABLE (PRINT_ID, PRINT_TABLE) VALUES ('BX1', ?)", {buffer.data()});
}

} // namespace

// Each test has a _data slot that adds its rows per database backend, and QX_OPEN_TEST_DB opens
// the database for the current row. The tests share one sequence: seed, log on, create the message
// recorder and the modal script, queue the opening dialogs' steps, show the form, then wait for
// Initialising to clear. The steps must be queued before show(), because the form asks for the
// type and the search while it is still initialising.
class TestArchiveFormOps : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before every data row, not just once per function, so defaults changed
    // by one row do not reach the next.
    void init() { ResetRuntimeDefaults(); }

    void batchDeleteStopsAtVerified_data() { AddBackendRows(); }
    void batchDeleteStopsAtVerified()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(FillArchiveTypeTree());
        QVERIFY(AddUserWithRights(QStringLiteral("U01"), true, 2, QStringLiteral("1111111")));
        LogOn(QStringLiteral("U01"), true);
        QVERIFY(AddVolume("R1", "001", "A1", "一"));
        QVERIFY(AddVolume("R2", "001", "A2", "二", {}, QStringLiteral("已审核")));
        QVERIFY(AddVolume("R3", "001", "A3", "三"));
        // R2 gets a loan record as well as the verified status, so the check after the delete can
        // also show that a refused volume keeps its dependent rows.
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID) VALUES ('L2', 'R2')"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        form.show();
        // Initialisation goes on after show() returns, so the event loop has to run until the flag
        // clears. Checking script.Finished() afterwards proves that both opening dialogs really
        // appeared.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        // RecordCount is compared only after FetchAll, so that it covers the whole result and not
        // just the rows loaded so far.
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 3);
        // The answer is set in advance because BatchDelete asks its question and carries on within
        // the one call below.
        rec.Answer(true);
        form.BatchDelete();
        // Index 1 is the second recorded message. value() yields an empty string when the list is
        // shorter, so a missing refusal shows up as a failed comparison and not as an out-of-range
        // access.
        QCOMPARE(rec.Texts().value(1), QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能删除档案"));
        // R1 stands before the verified volume and is gone. R3 stands after it, is unverified and
        // still exists, which tells stopping at R2 apart from merely skipping it.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'"), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID IN ('R2', 'R3')"), 2);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'R2'"), 1);
        // The open list must follow the database: three rows less the deleted R1 leaves two.
        QCOMPARE(form.Query->RecordCount(), 2);

        // Print without a node refuses.
        form.QXTreeView->setCurrentItem(nullptr);
        // Clearing the recorder makes sure the text read next comes from the print button and not
        // from the batch delete above.
        rec.Clear();
        form.button_printClick(nullptr);
        QCOMPARE(rec.LastText(), QStringLiteral("必须选择一个档案类别节点"));
    }

    void batchVerifySkipsVolumesAtTheTarget_data() { AddBackendRows(); }
    void batchVerifySkipsVolumesAtTheTarget()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(SeedThreeVolumes(QStringLiteral("1111111"), QStringLiteral("已审核")));
        // The marker name makes a rewrite of R2 visible. Its status alone would look the same
        // whether the batch wrote the row again or passed over it.
        QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET VERIFY_NAME = '先前' WHERE ARCHIVE_RECORD_ID = 'R2'"));
        LogOn(QStringLiteral("U01"), true);
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 3);
        // The script has used up its opening steps, so the status dialog's step is queued now,
        // just before the call that opens it.
        script.Then(ChooseStatus(QStringLiteral("已审核")));
        form.BatchVerify();
        QVERIFY(script.Finished());
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE STATUS = '已审核'"), 3);
        // The volume already verified keeps its verifier: only two were written.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE VERIFY_NAME = '先前'"), 1);
        // Together with the count above this accounts for all three volumes: one keeps the marker,
        // and two, R1 and R3, received a verifier from the batch.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE VERIFY_NAME IS NOT NULL "
                       "AND VERIFY_NAME <> '先前'"),
                 2);
    }

    void singleVerifyLosesToAnotherConnection_data() { AddBackendRows(); }
    // Verification has to compare against the stored status at the moment of writing. The form has
    // read 未审核, a second connection changes the row while the dialog is open, and the form's own
    // write must then give way.
    void singleVerifyLosesToAnotherConnection()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(SeedThreeVolumes(QStringLiteral("1111111")));
        LogOn(QStringLiteral("U01"), true);
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        // The check button works on the current row, so the cursor is placed on R1 first. The
        // status comparison that follows pins down the value the form holds before the other user
        // steps in.
        QVERIFY(form.Query->Locate(QStringLiteral("ARCHIVE_RECORD_ID"), {QStringLiteral("R1")}));
        QCOMPARE(form.Query->Text(QStringLiteral("STATUS")), QStringLiteral("未审核"));
        const QString other = QStringLiteral("second_verifier");
        {
            // The block limits the life of the QSqlDatabase handle. Qt requires that no handle or
            // query still uses a connection when removeDatabase is called, and the query lives
            // only inside the step.
            QVERIFY(db.OpenSecondConnection(other));
            QSqlDatabase second = QSqlDatabase::database(other);
            // While the status choice is open, another user verifies the volume.
            script.Then([&](QWidget* w) {
                // The step captures by reference, which works because button_checkClick runs it
                // before returning, while `second` is still in scope.
                QSqlQuery q(second);
                QVERIFY(q.prepare(QStringLiteral("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = ?, VERIFY_NAME = ? "
                                                 "WHERE ARCHIVE_RECORD_ID = ?")));
                q.addBindValue(QStringLiteral("已审核"));
                q.addBindValue(QStringLiteral("他人"));
                q.addBindValue(QStringLiteral("R1"));
                QVERIFY(q.exec());
                // The factory's step is called directly on the same dialog, after the other
                // connection's update has been executed. Queueing it separately would make it wait
                // for another dialog.
                ChooseStatus(QStringLiteral("已审核"))(w);
            });
            form.button_checkClick(nullptr);
            QVERIFY(script.Finished());
            second.close();
        }
        QSqlDatabase::removeDatabase(other);
        QCOMPARE(rec.LastText(),
                 QStringLiteral("该档案的状态已经被其他用户审核成 已审核，请重新打开窗口刷新数据后再审核"));
        // The status would be 已审核 whichever side won, so the verifier's name is what shows that
        // the other user's write was not overwritten.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1' "
                       "AND STATUS = '已审核' AND VERIFY_NAME = '他人'"),
                 1);
        // R2 and R3 are the two left; the refused attempt touched no other volume.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE STATUS = '未审核'"), 2);
    }

    void batchVerifyNeedsTheVerifyRight_data()
    {
        AddBackendColumn();
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QStringList>("offered");
        const QStringList both{QStringLiteral("批量移动"), QStringLiteral("批量删除")};
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The flags follow the order of the right columns used in the inserts below: add,
            // edit, delete, browse, print, verify, currency. In 1111101 the sixth digit is 0, so
            // only verify is missing. The list comparison is order-sensitive, so 批量审核 has to come
            // first.
            row("with verify") << QStringLiteral("1111111") << (QStringList{QStringLiteral("批量审核")} + both);
            row("without verify") << QStringLiteral("1111101") << both;
        });
    }
    void batchVerifyNeedsTheVerifyRight()
    {
        QFETCH(QString, flags);
        QFETCH(QStringList, offered);
        QX_OPEN_TEST_DB(db);
        QVERIFY(SeedThreeVolumes(flags));
        LogOn(QStringLiteral("U01"), false);
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        QStringList seen;
        script.Then(OfferedOperations(&seen));
        form.BatchOperation();
        QVERIFY(script.Finished());
        QCOMPARE(seen, offered);
        // The chooser was rejected, so all three volumes must still have their initial status.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE STATUS = '未审核'"), 3);
    }

    // Pictures and electronic documents need 资料; documents and lending follow their windows only.
    void listButtonsFollowTheDocumentsRight_data()
    {
        AddBackendColumn();
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("currency");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("with 资料") << QStringLiteral("1111111") << true;
            // The last of the seven digits is the currency right, which the test reads back as
            // FormRights.Currency.
            row("without 资料") << QStringLiteral("1111110") << false;
        });
    }
    void listButtonsFollowTheDocumentsRight()
    {
        QFETCH(QString, flags);
        QFETCH(bool, currency);
        QX_OPEN_TEST_DB(db);
        QVERIFY(SeedThreeVolumes(flags));
        // Lending (program 5) may be browsed.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                                    "DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
                                    "VALUES (?, 1, 5, '否', '否', '否', '是', '否', '否', '否')"),
                     {QStringLiteral("U01")}));
        LogOn(QStringLiteral("U01"), false);
        // The openers are shared by the whole program, so a copy is kept to put back after the
        // test.
        const TVolumeListOpeners saved = VolumeListOpeners();
        RegisterArchiveFormLists();
        int documents = 0;
        // The real openers are registered first and three are then replaced: one counts its calls,
        // two do nothing. The lending opener stays real, so its window opens further down.
        VolumeListOpeners().Documents = [&](TArchiveForm*) { ++documents; };
        VolumeListOpeners().Files = [](TArchiveForm*) {};
        VolumeListOpeners().Pictures = [](TArchiveForm*) {};
        // Restoring in a destructor also covers the early return of a failing QVERIFY. The guard
        // is declared after `documents`, so it is destroyed first, and the counting lambda is gone
        // before the counter it refers to.
        struct TRestore {
            TVolumeListOpeners openers;
            ~TRestore() { VolumeListOpeners() = openers; }
        } restore{saved};
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        QCOMPARE(form.FormRights.Currency, currency);
        QVERIFY(form.SpeedButton1->isEnabled());
        QVERIFY(form.SpeedButton2->isEnabled());
        QCOMPARE(form.SpeedButton3->isEnabled(), currency);
        QCOMPARE(form.SpeedButton4->isEnabled(), currency);
        form.SpeedButton1->click();
        QCOMPARE(documents, 1);
        bool lendingShown = false;
        // The count is taken before the click, so the later check concerns only dialogs raised by
        // opening the lending list.
        const int unexpectedBefore = script.Unexpected;
        script.Then([&](QWidget* w) {
            auto* list = qobject_cast<TSelectArchivesLendForm*>(w);
            QVERIFY(list);
            // Set after the cast check, because a failed QVERIFY in the step leaves just the
            // lambda. The outer function relies on this flag to know that the right window
            // appeared.
            lendingShown = true;
            list->button_closeClick(nullptr);
        });
        form.SpeedButton2->click();
        QVERIFY(script.Finished());
        QVERIFY(lendingShown);
        QVERIFY2(script.Unexpected == unexpectedBefore, qPrintable(script.UnexpectedTitles.join(" | ")));
        QVERIFY2(rec.Texts().isEmpty(), qPrintable(rec.Texts().join(" | ")));
    }

    // The export writes every listed volume, each on its own row.
    void exportWritesTheListedRows_data() { AddBackendRows(); }
    void exportWritesTheListedRows()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(SeedThreeVolumes(QStringLiteral("1111111")));
        LogOn(QStringLiteral("U01"), true);
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 3);
        const TPrintHandOff h = form.PrintHandOff();
        QCOMPARE(h.ExcelReportName, QStringLiteral("档案资料"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.xlsx"));
        QVERIFY(WriteHandOffWorkbook(h, path));
        const TXlsxSheet sheet = ReadXlsx(path);
        QVERIFY2(sheet.Ok, qPrintable(sheet.Error));
        QHash<int, QStringList> rows;
        // Cells are keyed by reference; the pattern captures the digits, so "B12" belongs to row
        // 12. A key that does not match gives an empty capture, which toInt() turns into row 0.
        static const QRegularExpression ref(QStringLiteral("^[A-Z]+([0-9]+)$"));
        for (auto it = sheet.Cells.begin(); it != sheet.Cells.end(); ++it)
            rows[ref.match(it.key()).captured(1).toInt()] << it.value().Value;
        const QList<QPair<QString, QString>> volumes{{"A1", "一"}, {"A2", "二"}, {"A3", "三"}};
        QSet<int> seen;
        for (const auto& v : volumes) {
            // Zero stands for "not found", since sheet rows count from 1. contains() on a string
            // list compares whole cell values, so "A1" would not match a cell holding "A10".
            int at = 0;
            for (auto it = rows.begin(); it != rows.end(); ++it)
                if (it.value().contains(v.first))
                    at = it.key();
            QVERIFY2(at > 0, qPrintable(v.first));
            QVERIFY2(rows[at].contains(v.second), qPrintable(rows[at].join(",")));
            // Rows are collected in a set, so two volumes sharing a row would leave it with fewer
            // than three members.
            seen << at;
        }
        QCOMPARE(seen.size(), 3);
    }

    // The print button opens the chooser over the type's templates; printing 45 volumes
    // gives three pages and the workspace stays on the volume the user was on.
    void printButtonPrintsThroughTheChooser_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("flags");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Both rows may print. They differ in the editing rights, and the test derives from
            // the first digit whether the chooser lets templates be changed.
            row("编辑") << QStringLiteral("1111111");
            row("print only") << QStringLiteral("0001100");
        });
    }
    void printButtonPrintsThroughTheChooser()
    {
        QFETCH(QString, flags);
        QX_OPEN_TEST_DB(db);
        QVERIFY(FillArchiveTypeTree() && AddUserWithRights(QStringLiteral("U01"), false, 2, flags));
        QVERIFY(GrantArchiveType("U01", "001"));
        // Padding to two digits gives R01 to R45, so sorting as text matches numeric order.
        for (int i = 1; i <= 45; ++i)
            QVERIFY(AddVolume(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), "001",
                              QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("卷%1").arg(i)));
        QVERIFY(SeedListTemplate());
        LogOn(QStringLiteral("U01"), false);
        const TPrintChooser saved = PrintChooser();
        RegisterPrintChooser();
        struct TRestore {
            TPrintChooser chooser;
            const TReportTextEngine* engine;
            ~TRestore()
            {
                PrintChooser() = chooser;
                SetReportTextEngine(engine);
            }
        } restore{saved, nullptr};
        const TFixedTextEngine metrics(8, 16);
        // SetReportTextEngine hands back the engine it replaces, which the guard stores for later.
        // Fixed text measures keep the layout, and so the page count, independent of the fonts
        // installed on the machine.
        restore.engine = SetReportTextEngine(&metrics);
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(0));
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 45);
        // Row 17 lies inside the list, so a cursor left on the first or last row after printing
        // would be noticed.
        form.Query->SetRecNo(17);
        const QString current = form.Query->Text(QStringLiteral("ARCHIVE_RECORD_ID"));
        QVERIFY(form.button_print->isEnabled());

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("workspace.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QStringList titles;
        bool mayChange = false, controlsDisabled = false;
        // The step runs inside trigger() below, while the chooser is open. It stores what it sees
        // in locals, and the comparisons are made once the chooser has closed.
        script.Then([&](QWidget* w) {
            auto* chooser = qobject_cast<TSelectPrintTableForm*>(w);
            QVERIFY(chooser);
            titles = chooser->Titles();
            mayChange = chooser->Button_Delete->isEnabled();
            // This can only be observed here: the list's controls are to be disabled during the
            // chooser and enabled again afterwards.
            controlsDisabled = form.Query->ControlsDisabled();
            // The PDF printer has to be set before the print click, or the output would not go to
            // the file that is counted later.
            chooser->ReportRunTime1->SetPrinter(&printer);
            chooser->Button_Print->click();
            chooser->Button_Close->click();
        });
        form.button_print->trigger();
        QVERIFY(script.Finished());
        QVERIFY2(script.Unexpected == 0, qPrintable(script.UnexpectedTitles.join(" | ")));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
        QCOMPARE(titles, QStringList{QStringLiteral("档案目录")});
        // 1111111 starts with 1, so the delete button is expected to be enabled; 0001100 starts
        // with 0, so it is expected to be disabled.
        QCOMPARE(mayChange, flags.startsWith(QLatin1Char('1')));
        QVERIFY(controlsDisabled);
        QVERIFY(!form.Query->ControlsDisabled());
        // With twenty rows a page, 45 volumes fill pages of 20, 20 and 5.
        QCOMPARE(PdfPageCount(pdf), 3);
        QCOMPARE(form.Query->RecNo(), 17);
        QCOMPARE(form.Query->Text(QStringLiteral("ARCHIVE_RECORD_ID")), current);
    }

    // The lending list prints the volume with its loans through the chooser of index
    // 001N (the default lending template) and hands it the loans' export.
    void lendingListPrintsThroughTheChooser_data() { AddBackendRows(); }
    void lendingListPrintsThroughTheChooser()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(SeedThreeVolumes(QStringLiteral("1111111")));
        // Unlike the button test above, this grant for program 5 includes the print right, and the
        // list's print button is expected to be enabled.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                                    "DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
                                    "VALUES (?, 1, 5, '否', '否', '否', '是', '是', '否', '否')"),
                     {QStringLiteral("U01")}));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(Exec("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, LEND_DATE) "
                         "VALUES (?, 'R1', ?, ?)",
                         {QStringLiteral("L%1").arg(i), QStringLiteral("借阅人%1").arg(i), QDate(2026, 12, i)}));
        // The id 200700000010 joins this name row to the template stream inserted next. That
        // stream belongs in the lending table, not in the archive master table used for the volume
        // list.
        QVERIFY(Exec("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_ID) VALUES "
                     "('001N', '档案借阅单', 'MD', '200700000010')"));
        QVERIFY(Exec("INSERT INTO SYS_PRINT_ARCHIVE_LEND_TABLE (PRINT_ID, PRINT_TABLE) VALUES ('200700000010', ?)",
                     {DefaultTemplateStream(QStringLiteral("200700000010"))}));
        LogOn(QStringLiteral("U01"), true);
        // Both shared hooks are copied before either registration call replaces them, and the
        // guard below puts both back.
        const TVolumeListOpeners savedOpeners = VolumeListOpeners();
        const TPrintChooser savedChooser = PrintChooser();
        RegisterPrintChooser();
        RegisterArchiveFormLists();
        struct TRestore {
            TVolumeListOpeners openers;
            TPrintChooser chooser;
            ~TRestore()
            {
                VolumeListOpeners() = openers;
                PrintChooser() = chooser;
            }
        } restore{savedOpeners, savedChooser};
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(0));
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        QVERIFY(form.Query->Locate(QStringLiteral("ARCHIVE_RECORD_ID"), {QStringLiteral("R1")}));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("lending.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        bool seen = false, exportsLoans = false;
        QStringList titles, excelTitles;
        QString index, table, detail;
        // Kept as a named step because it is queued on the inner script, not on the outer one. It
        // only records values, so that the checks can run in the test function itself.
        const TModalScript::TStep onChooser = [&](QWidget* w) {
            auto* chooser = qobject_cast<TSelectPrintTableForm*>(w);
            QVERIFY(chooser);
            seen = true;
            titles = chooser->Titles();
            index = chooser->PrintIndex;
            table = chooser->TemplateTable;
            detail = chooser->DetailDataSetSpec;
            for (int i = 0; i < chooser->ExcelTitles.Length(); ++i)
                excelTitles << chooser->ExcelTitles[i].FieldName;
            // The data set pointer is tested first, so an export without one gives false instead
            // of a null dereference.
            exportsLoans = chooser->QXExcel->DataSet() && chooser->QXExcel->DataSet()->HasField(QStringLiteral("LEND_ID"));
            chooser->ReportRunTime1->SetPrinter(&printer);
            chooser->Button_Print->click();
            chooser->Button_Close->click();
        };
        int innerUnexpected = 0;
        script.Then([&](QWidget* w) {
            auto* list = qobject_cast<TSelectArchivesLendForm*>(w);
            QVERIFY(list);
            QVERIFY(list->Button_Print->isEnabled());
            // The chooser opens over the list, inside this step: a script of its own drives it.
            TModalScript inner;
            inner.Then(onChooser);
            list->Button_Print->click();
            // click() returns only after the chooser has closed, so the inner script can be judged
            // here. An unfinished script adds 1, so a total of zero means both that the chooser
            // came and that nothing else did.
            innerUnexpected = inner.Unexpected + (inner.Finished() ? 0 : 1);
            list->button_closeClick(nullptr);
        });
        form.SpeedButton2->click();
        QVERIFY(script.Finished());
        QVERIFY2(script.Unexpected == 0, qPrintable(script.UnexpectedTitles.join(" | ")));
        QCOMPARE(innerUnexpected, 0);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
        QVERIFY(seen);
        QCOMPARE(titles, QStringList{QStringLiteral("档案借阅单")});
        QCOMPARE(index, QStringLiteral("001N"));
        QCOMPARE(table, QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE"));
        QCOMPARE(detail, QStringLiteral("D,SelectArchivesLendForm.Query"));
        // The export titles hold the values of the current volume R1, its number and its name, not
        // column captions.
        QCOMPARE(excelTitles, (QStringList{QStringLiteral("A1"), QStringLiteral("一")}));
        QVERIFY(exportsLoans);
        // R1 has three loans, and they fit on a single page.
        QCOMPARE(PdfPageCount(pdf), 1);
        QCOMPARE(form.Query->Text(QStringLiteral("ARCHIVE_RECORD_ID")), QStringLiteral("R1"));
    }
};

// QTEST_MAIN supplies main() with an application object, which the widgets need. The .moc include
// below is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestArchiveFormOps)
#include "test_archiveformops.moc"
