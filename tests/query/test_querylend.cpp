// The lending query window over a real database: loans of the selected subtree
// joined to their volumes, the fixed columns, the four orders, the status find,
// the overdue start from the reminder, the row colours and that opening it
// never writes a field row.
#include "DMUnit.h"
#include "DialectUnit.h"
#include "FindStatusFormUnit.h"
#include "FoundationDialogsUnit.h"
#include "QX3DLABELUnit.h"
#include "QXEditUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "QueryArchiveLendFormUnit.h"
#include "QueryFixture.h"
#include "SelectArchivesDetailFormUnit.h"
#include "SysRoutinesUnit.h"
#include "TestDatabase.h"
#include <QPushButton>
#include <QTest>

using namespace QxTest;

namespace {

const int LendQueryProgram = 4;
const QDate WorkDay(2024, 5, 6);

// The type tree of ArchiveTypeFixture.h, a user with the given rights on the
// lending query, volumes V1 (001), V2 (001001) and V3 (002), and the working day.
bool prepare(bool admin = true, const QString& flags = QStringLiteral("1111111"))
{
    if (!FillArchiveTypeTree())
        return false;
    if (!AddUserWithRights(QStringLiteral("U01"), admin, LendQueryProgram, flags))
        return false;
    LogOn(QStringLiteral("U01"), admin);
    SetServerClock([] { return QDateTime(WorkDay, QTime(9, 30)); });
    LoadServerDate();
    InstallFoundationDialogs();
    return AddVolume("V1", "001", "WS-1", "第一卷") && AddVolume("V2", "001001", "WS-2", "第二卷")
        && AddVolume("V3", "002", "KJ-1", "图纸卷");
}

// L1 overdue, L2 due today, L3 due later, L4 without due date, L5 returned late,
// L6 overdue in another type.
bool addLoans()
{
    return AddLoan("L1", "V1", "张三", WorkDay.addDays(-30), WorkDay.addDays(-1), {})
        && AddLoan("L2", "V2", "李四", WorkDay.addDays(-20), WorkDay, {})
        && AddLoan("L3", "V1", "王五", WorkDay.addDays(-10), WorkDay.addDays(1), {})
        && AddLoan("L4", "V2", "赵六", WorkDay.addDays(-40), {}, {})
        && AddLoan("L5", "V1", "钱七", WorkDay.addDays(-50), WorkDay.addDays(-45), WorkDay.addDays(-2))
        && AddLoan("L6", "V3", "孙八", WorkDay.addDays(-30), WorkDay.addDays(-5), {});
}

void showWindow(TQueryArchiveLendForm& form, TModalScript& script)
{
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
    QVERIFY2(script.Finished(), "a scripted window never came");
    QVERIFY2(script.Unexpected == 0, qPrintable(script.UnexpectedTitles.join('|')));
}

TModalScript::TStep ChooseStatus(const QString& status);

// The find dialog's "状态" with the status form's choice, then OK.
TModalScript::TStep FindStatus(const QString& status)
{
    return [status](QWidget* w) {
        auto* find = qobject_cast<TQXFindForm*>(w);
        QVERIFY(find);
        find->ComboBox1->setCurrentIndex(find->ComboBox1->findText(QStringLiteral("状态")));
        QCOMPARE(find->ComboBox1->currentText(), QStringLiteral("状态"));
        find->FieldChanged();
        // The status form is modal inside this step, so a script of its own answers it.
        TModalScript inner;
        inner.Then(ChooseStatus(status));
        find->PickValue();
        QVERIFY(inner.Finished());
        find->ComboBox2->setCurrentIndex(find->ComboBox2->findText(QStringLiteral("等于")));
        find->AddCondition();
        QCOMPARE(find->ListBox1->count(), 1);
        find->SureButton->click();
    };
}

TModalScript::TStep ChooseStatus(const QString& status)
{
    return [status](QWidget* w) {
        auto* form = qobject_cast<TFindStatusForm*>(w);
        QVERIFY(form);
        form->QXComboBox1->setCurrentIndex(form->QXComboBox1->findText(status));
        form->Button_ok->click();
    };
}

int rowOf(TQXQuery* q, const QString& id)
{
    return ColumnTexts(q, QStringLiteral("LEND_ID")).indexOf(id);
}

} // namespace

class TestQueryLend : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetRuntimeDefaults(); }

    // The top-level type lists the loans of all its volumes with the volume's number and
    // title; the four orders are offered with the captions of the volume columns.
    void listAndOrders_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("listed");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("by loan number") << 0
                                                            << QStringList({"L1", "L2", "L3", "L4", "L5"});
            row("by loan date") << 1 << QStringList({"L5", "L4", "L1", "L2", "L3"});
            row("by volume number") << 2
                                                              << QStringList({"L1", "L3", "L5", "L2", "L4"});
            row("by volume title") << 3
                                                             << QStringList({"L2", "L4", "L1", "L3", "L5"});
        });
    }
    void listAndOrders()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, listed);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addLoans());
        // Titles in the opposite order of the numbers, the same under every collation.
        QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = ? WHERE ARCHIVE_RECORD_ID = ?", {"Zeta", "V1"}));
        QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = ? WHERE ARCHIVE_RECORD_ID = ?", {"Alpha", "V2"}));
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "案卷号", "String", "T", 1}));
        QVERIFY(AddFieldRow("001", {"ARCHIVE_NAME", "案卷题名", "String", "T", 2}));
        const int stored = FieldRowsStored();
        TMessageRecorder rec;
        TModalScript script;
        QStringList offered;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(choice, &offered));
        TQueryArchiveLendForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("档案借阅记录查询管理窗口"));
        showWindow(form, script);
        QCOMPARE(offered, QStringList({"按借阅编号排序", "按借阅日期排序", "按案卷号排序", "按案卷题名排序"}));
        QCOMPARE(ColumnTexts(form.Query, "LEND_ID"), listed);
        QCOMPARE(ColumnTexts(form.Query, "ARCHIVE_ID").value(rowOf(form.Query, "L4")), QStringLiteral("WS-2"));
        QCOMPARE(ColumnTexts(form.Query, "ARCHIVE_NAME").value(rowOf(form.Query, "L1")), QStringLiteral("Zeta"));
        QCOMPARE(FieldRowsStored(), stored);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // A cancelled sort choice leaves the statement without ORDER BY; a find offers the choice again
    // and a cancel there keeps the order the list had.
    void cancelledOrder_data() { AddBackendRows(); }
    void cancelledOrder()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addLoans());
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(-1));
        TQueryArchiveLendForm form;
        showWindow(form, script);
        QVERIFY(form.OrderClause.isEmpty());
        QVERIFY(!form.ListStatement().Sql.contains(QStringLiteral("ORDER BY")));
        QCOMPARE(Sorted(ColumnTexts(form.Query, "LEND_ID")), QStringList({"L1", "L2", "L3", "L4", "L5"}));

        script.Then(FindAllData()).Then(ChooseSort(1));
        form.button_find->trigger();
        QCOMPARE(form.OrderClause, QStringLiteral("  ORDER BY A.LEND_DATE,A.LEND_ID,B.ARCHIVE_ID"));
        script.Then(FindAllData()).Then(ChooseSort(-1));
        form.button_find->trigger();
        QVERIFY(script.Finished());
        QCOMPARE(form.OrderClause, QStringLiteral("  ORDER BY A.LEND_DATE,A.LEND_ID,B.ARCHIVE_ID"));
        QCOMPARE(ColumnTexts(form.Query, "LEND_ID"), QStringList({"L5", "L4", "L1", "L2", "L3"}));
        QCOMPARE(script.Unexpected, 0);
    }

    // "状态" in the find dialog: "未归还" lists exactly the loans without a return date, "已归还" the others.
    void statusFind_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("found");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("未归还") << "未归还" << QStringList({"L1", "L2", "L3", "L4"});
            row("已归还") << "已归还" << QStringList({"L5"});
        });
    }
    void statusFind()
    {
        QFETCH(QString, status);
        QFETCH(QStringList, found);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addLoans());
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindStatus(status)).Then(ChooseSort(0));
        TQueryArchiveLendForm form;
        showWindow(form, script);
        QCOMPARE(ColumnTexts(form.Query, "LEND_ID"), found);
        QCOMPARE(form.QX3DLabel1->Caption(), QStringLiteral("查找条件： 状态 等于 ") + status);
        // STATUS is only a find entry, never a column of the list.
        QCOMPARE(form.Query->FieldIndex(QStringLiteral("STATUS")), -1);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // Opened by the reminder: the picker and the sort choice come, the find dialog does not; only the
    // loans not returned and due before the working date of the chosen subtree are listed.
    void overdueStart_data() { AddBackendRows(); }
    void overdueStart()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addLoans());
        QVERIFY(AddLoan("L7", "V2", "周九", WorkDay.addDays(-60), WorkDay.addDays(-3), {}));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(ChooseSort(0));
        TQueryArchiveLendForm form;
        form.PresetOverdueBefore = WorkDay;
        showWindow(form, script);
        QCOMPARE(ColumnTexts(form.Query, "LEND_ID"), QStringList({"L1", "L7"}));
        QCOMPARE(form.QX3DLabel1->Caption(), QStringLiteral("查找条件：归还期限 小于 2024年05月06日"));
        QVERIFY(!form.ListStatement().Sql.contains(QStringLiteral("2024")));

        // The next find replaces the preset.
        script.Then(FindAllData()).Then(ChooseSort(0));
        form.button_find->trigger();
        QCOMPARE(ColumnTexts(form.Query, "LEND_ID"), QStringList({"L1", "L2", "L3", "L4", "L5", "L7"}));
        QCOMPARE(FieldRowsStored(), 0);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // Without "管理" and region types: an empty tree, no picker, no find dialog, no sort choice, no row,
    // also when the reminder opened the window.
    void userWithoutTypes_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("preset");
        QTest::addColumn<QString>("label");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("from the menu") << false << "查找条件：不显示资料";
            row("from the reminder") << true
                                                               << "查找条件：归还期限 小于 2024年05月06日";
        });
    }
    void userWithoutTypes()
    {
        QFETCH(bool, preset);
        QFETCH(QString, label);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(false, QStringLiteral("1001111")));
        QVERIFY(addLoans());
        TMessageRecorder rec;
        TModalScript script; // no window may come
        TQueryArchiveLendForm form;
        if (preset)
            form.PresetOverdueBefore = WorkDay;
        showWindow(form, script);
        QCOMPARE(form.QXTreeView->topLevelItemCount(), 0);
        QCOMPARE(form.QX3DLabel1->Caption(), label);
        QVERIFY(form.Query->Active());
        QVERIFY(form.Query->IsEmpty());
        form.SpeedButton1->click();
        QCOMPARE(rec.Texts(), QStringList({QStringLiteral("没有档案借阅记录,不能显示档案资料")}));
    }

    // The colours of a row, painted through the window's grid: returned, not returned without a due
    // date, due today, due later; a selected cell keeps its highlight and changes only its text colour.
    void rowColours_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("loan");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("brush");
        QTest::addColumn<QString>("font");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("returned") << "L5" << false << "#ffffff" << "#808080";
            row("no due date") << "L4" << false << "#ffd2ff" << "#000000";
            row("due today") << "L2" << false << "#ffcaca" << "#000000";
            row("overdue") << "L1" << false << "#ffcaca" << "#000000";
            row("due later") << "L3" << false << "#ffffff" << "#808080";
            row("selected, due today") << "L2" << true << "#ffffff" << "#ffcaca";
            row("selected, no due date") << "L4" << true << "#ffffff" << "#ffacff";
        });
    }
    void rowColours()
    {
        QFETCH(QString, loan);
        QFETCH(bool, selected);
        QFETCH(QString, brush);
        QFETCH(QString, font);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addLoans());
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(0));
        TQueryArchiveLendForm form;
        showWindow(form, script);
        const int row = rowOf(form.Query, loan);
        QVERIFY(row >= 0);
        for (const char* field : {"LEND_ID", "ARCHIVE_NAME", "NOTE"}) {
            TGridField f;
            f.FieldName = QString::fromLatin1(field);
            f.Row = row;
            TGridCanvas canvas;
            canvas.BrushColor = Qt::white;
            canvas.FontColor = Qt::darkGray;
            form.DBGrid1->OnApplyCellAttr(form.DBGrid1, f, canvas, selected ? gdSelected : 0);
            QCOMPARE(canvas.BrushColor.name(), brush);
            QCOMPARE(canvas.FontColor.name(), font);
        }
    }

    // The document button opens the current loan's volume's documents without adding or printing.
    void documentListIsReadOnly_data() { AddBackendRows(); }
    void documentListIsReadOnly()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addLoans());
        QVERIFY(AddDocument("D1", "V2", "F-1", "甲"));
        QVERIFY(AddDocument("D2", "V1", "F-2", "乙"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData()).Then(ChooseSort(0));
        TQueryArchiveLendForm form;
        showWindow(form, script);
        form.Query->SetRecNo(rowOf(form.Query, "L2") + 1); // a loan of V2
        bool seen = false;
        script.Then([&](QWidget* w) {
            auto* list = qobject_cast<TSelectArchivesDetailForm*>(w);
            QVERIFY(list);
            seen = true;
            QCOMPARE(list->VolumeRecordId(), QStringLiteral("V2"));
            QVERIFY(list->Setup.ReadOnly);
            QVERIFY(!list->FormRights.Add);
            QVERIFY(!list->FormRights.Print);
            QVERIFY(!list->button_add->isEnabled());
            QVERIFY(!list->Button_Print->isEnabled());
            QCOMPARE(ColumnTexts(list->Query, "DETAIL_RECORD_ID"), QStringList({"D1"}));
            list->reject();
        });
        QVERIFY(form.SpeedButton2->isEnabled());
        form.SpeedButton2->click();
        QVERIFY(seen);
        QVERIFY(form.SpeedButton2->isEnabled());
        QCOMPARE(FieldRowsStored(), 0);
        QCOMPARE(script.Unexpected, 0);
    }

    // The volume captions come from the field rows of all types at creation: the defaults when
    // there are none, else the first row of the column; they stay when the type changes.
    void volumeCaptions_data() { AddBackendRows(); }
    void volumeCaptions()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        {
            TQueryArchiveLendForm form;
            QCOMPARE(form.FieldsData[4].Caption, QStringLiteral("档案编号"));
            QCOMPARE(form.FieldsData[5].Caption, QStringLiteral("档案名称"));
        }
        QVERIFY(AddFieldRow("002", {"ARCHIVE_ID", "图号", "String", "T", 1}));
        QVERIFY(AddFieldRow("001", {"ARCHIVE_ID", "文号", "String", "T", 1}));
        QVERIFY(AddFieldRow("001", {"ARCHIVE_NAME", "题名", "String", "T", 2}));
        QVERIFY(AddLoan("L1", "V3", "张三", WorkDay, {}, {}));
        TMessageRecorder rec;
        TModalScript script;
        QStringList offered;
        script.Then(PickType("002")).Then(FindAllData()).Then(ChooseSort(0, &offered));
        TQueryArchiveLendForm form;
        QCOMPARE(form.FieldsData[4].Caption, QStringLiteral("文号"));
        QCOMPARE(form.FieldsData[5].Caption, QStringLiteral("题名"));
        showWindow(form, script);
        // The sort texts follow the chosen type; the columns keep theirs.
        QCOMPARE(offered.value(2), QStringLiteral("按图号排序"));
        QCOMPARE(form.ArchiveIdCaption, QStringLiteral("图号"));
        QCOMPARE(form.FieldsData[4].Caption, QStringLiteral("文号"));
        QCOMPARE(form.FieldsData[4].FindAlias, QStringLiteral("B"));
        QCOMPARE(form.PrintFields[6].DataSetLetter, QStringLiteral("D"));
        QCOMPARE(form.PrintHandOff().PrintIndex, QStringLiteral("002L"));
        QCOMPARE(form.PrintHandOff().DefaultDataSet.data(), form.Query);
        QCOMPARE(FieldRowsStored(), 3);
        QCOMPARE(form.SpeedButton2->text(), DetailRecordWord);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }
};

QTEST_MAIN(TestQueryLend)
#include "test_querylend.moc"
