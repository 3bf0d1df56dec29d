// The document query window over a real database: documents of the selected
// subtree joined to their volumes, columns and footers from the document field
// rows, the sort rule, finds on the document's own audit columns, and that
// opening it never writes a field row.
#include "QueryArchiveDetailFormUnit.h"
#include "QX3DLABELUnit.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "QueryFixture.h"
#include "TestDatabase.h"
#include <QPushButton>
#include <QTest>

using namespace QxTest;

namespace {

const int DetailQueryProgram = 3;

// The type tree of ArchiveTypeFixture.h plus "001002001", a user with the
// given rights on the document query, two volumes of "001" and one of "002".
bool prepare(bool admin = true, const QString& flags = QStringLiteral("1111111"))
{
    if (!FillArchiveTypeTree() || !AddArchiveType("001002001", "长期一", "001002", 1))
        return false;
    if (!AddUserWithRights(QStringLiteral("U01"), admin, DetailQueryProgram, flags))
        return false;
    LogOn(QStringLiteral("U01"), admin);
    return AddVolume("V1", "001", "WS-1", "第一卷") && AddVolume("V2", "001002001", "WS-2", "第二卷")
        && AddVolume("V3", "002", "KJ-1", "图纸卷");
}

void showWindow(TQueryArchiveDetailForm& form, TModalScript& script)
{
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
    QVERIFY2(script.Finished(), "a scripted window never came");
    QVERIFY2(script.Unexpected == 0, qPrintable(script.UnexpectedTitles.join('|')));
}

const TFieldsData* definitionOf(const TFieldsDataArray& fields, const QString& name)
{
    for (const TFieldsData& d : fields)
        if (d.FieldName == name)
            return &d;
    return nullptr;
}

} // namespace

class TestQueryDetail : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetRuntimeDefaults(); }

    // The top-level node lists the documents of the volumes of all its subtypes,
    // and nothing of another type; the volume's type comes with each row.
    void subtreeOfTheTopLevelType_data() { AddBackendRows(); }
    void subtreeOfTheTopLevelType()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddDetailFieldRow("001", {"DETAIL_ARCHIVE_ID", "文件编号", "String", "T", 1}));
        QVERIFY(AddDetailFieldRow("001", {"DETAIL_ARCHIVE_NAME", "文件题名", "String", "T", 2}));
        QVERIFY(AddDocument("D1", "V1", "F-2", "甲"));
        QVERIFY(AddDocument("D2", "V2", "F-1", "乙"));
        QVERIFY(AddDocument("D3", "V3", "F-0", "他类"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TQueryArchiveDetailForm form;
        QCOMPARE(form.windowTitle(), DetailRecordWord + QStringLiteral("查询窗口"));
        showWindow(form, script);
        QCOMPARE(ColumnTexts(form.Query, "DETAIL_ARCHIVE_ID"), QStringList({"F-1", "F-2"}));
        QCOMPARE(ColumnTexts(form.Query, "ARCHIVE_TYPE_ID"), QStringList({"001002001", "001"}));
        QCOMPARE(form.DocumentIdCaption, QStringLiteral("文件编号"));
        QCOMPARE(form.DBGrid1->FormName, QStringLiteral("001"));
        QCOMPARE(form.DBGrid1->LayoutTableName, QStringLiteral("SYS_QUERY_ARCHIVE_DETAIL_TABLE"));
        // The record buttons are gone; browsing and finding stay.
        QVERIFY(!form.button_add->isVisible());
        QVERIFY(!form.button_delete->isVisible());
        QVERIFY(form.button_next->isVisible());
        QVERIFY(form.button_find->isEnabled());
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // A type without document field rows, or with one marked for sorting, sorts by
    // the document number without asking; two marked rows bring the sort chooser.
    void sortRule_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("marked");
        QTest::addColumn<QStringList>("listed");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("no rows") << 0 << 0 << QStringList({"1", "2"});
            row("one marked") << 2 << 1 << QStringList({"1", "2"});
            row("two marked") << 2 << 2 << QStringList({"2", "1"});
        });
    }
    void sortRule()
    {
        QFETCH(int, rows);
        QFETCH(int, marked);
        QFETCH(QStringList, listed);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        if (rows > 0) {
            QVERIFY(AddDetailFieldRow("001", {"DETAIL_ARCHIVE_ID", "文件编号", "String", "T", 1, marked >= 1}));
            QVERIFY(AddDetailFieldRow("001", {"DETAIL_ARCHIVE_NAME", "文件题名", "String", "T", 2, marked >= 2}));
        }
        QVERIFY(AddDocument("D1", "V1", "2", "a"));
        QVERIFY(AddDocument("D2", "V2", "1", "b"));
        const int stored = FieldRowsStored();
        TMessageRecorder rec;
        TModalScript script;
        QStringList offered;
        script.Then(PickType("001")).Then(FindAllData());
        if (marked >= 2)
            script.Then(ChooseSort(1, &offered));
        TQueryArchiveDetailForm form;
        showWindow(form, script);
        QCOMPARE(ColumnTexts(form.Query, "DETAIL_ARCHIVE_ID"), listed);
        if (marked >= 2) {
            QCOMPARE(offered, QStringList({"按文件编号排序", "按文件题名排序"}));
            QCOMPARE(form.OrderClause, QStringLiteral(" ORDER BY A.DETAIL_ARCHIVE_NAME"));
        } else {
            QCOMPARE(form.OrderClause, QStringLiteral(" ORDER BY A.DETAIL_ARCHIVE_ID"));
        }
        if (rows == 0) {
            // The three default columns stand in memory, none offered for sorting.
            QCOMPARE(definitionOf(form.FieldsData, "DETAIL_ARCHIVE_NAME")->Caption, QStringLiteral("资料名称"));
            QCOMPARE(definitionOf(form.FieldsData, "DETAIL_TEXT_NOTE")->Caption, QStringLiteral("备注"));
            QVERIFY(form.SortFields.isEmpty());
        }
        QCOMPARE(FieldRowsStored(), stored);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // "建档人员" and "修改人员" compare the document's columns, although the volume has the same columns.
    void auditFindNamesTheDocument_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("found");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("document's creator") << "张文" << QStringList({"D1"});
            row("volume's creator") << "李卷" << QStringList();
        });
    }
    void auditFindNamesTheDocument()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, found);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(SetVolumeCreator("V1", "李卷"));
        QVERIFY(SetVolumeCreator("V2", "李卷"));
        QVERIFY(AddDocument("D1", "V1", "1", "甲", "张文"));
        QVERIFY(AddDocument("D2", "V2", "2", "乙", "王文"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindWhere("建档人员", "等于", value));
        TQueryArchiveDetailForm form;
        showWindow(form, script);
        QCOMPARE(definitionOf(form.FieldsData, "CREATE_NAME")->FindAlias, QStringLiteral("A"));
        QCOMPARE(ColumnTexts(form.Query, "DETAIL_RECORD_ID"), found);
        QVERIFY(form.QX3DLabel1->Caption().startsWith(QStringLiteral("查找条件： 建档人员")));
        QVERIFY(!form.ListStatement().Sql.contains(value));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // Footers: "合计" under the number, the count under the title, sums under numbers over the whole
    // subtree; a type with fewer rows leaves no footer, definition or print field behind.
    void footersFollowTheType_data() { AddBackendRows(); }
    void footersFollowTheType()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddDetailFieldRow("001", {"DETAIL_ARCHIVE_ID", "文件编号", "String", "T", 1}));
        QVERIFY(AddDetailFieldRow("001", {"DETAIL_ARCHIVE_NAME", "文件题名", "String", "T", 2}));
        for (int i = 1; i <= 6; ++i)
            QVERIFY(AddDetailFieldRow("001", {QStringLiteral("DETAIL_NUMBER_FIELD%1").arg(i),
                                              QStringLiteral("页数%1").arg(i), "Float", "T", 2 + i}));
        QVERIFY(AddDetailFieldRow("002", {"DETAIL_ARCHIVE_ID", "图号", "String", "T", 1}));
        QVERIFY(AddDocument("D1", "V1", "1", "甲", {}, 2.5));
        QVERIFY(AddDocument("D2", "V2", "2", "乙", {}, 4));
        QVERIFY(AddDocument("D3", "V3", "3", "丙", {}, 100));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TQueryArchiveDetailForm form;
        showWindow(form, script);
        TQXNDBGrid* grid = form.DBGrid1;
        QCOMPARE(grid->FooterText(grid->ColumnOfField("DETAIL_ARCHIVE_ID")), QStringLiteral("合计"));
        QCOMPARE(grid->FooterText(grid->ColumnOfField("DETAIL_ARCHIVE_NAME")), QStringLiteral("2"));
        QCOMPARE(grid->FooterText(grid->ColumnOfField("DETAIL_NUMBER_FIELD1")), QStringLiteral("6.5"));
        QCOMPARE(form.PrintFields[7].FieldName, QStringLiteral("DETAIL_NUMBER_FIELD6"));
        QCOMPARE(form.PrintFields[7].DataSetLetter, QStringLiteral("D"));

        form.QXTreeView->setCurrentItem(form.QXTreeView->FindNodeById("002"));
        QCOMPARE(form.RootTypeId, QStringLiteral("002"));
        QCOMPARE(ColumnTexts(form.Query, "DETAIL_RECORD_ID"), QStringList({"D3"}));
        QVERIFY(!definitionOf(form.FieldsData, "DETAIL_NUMBER_FIELD1"));
        QVERIFY(!definitionOf(form.FieldsData, "DETAIL_ARCHIVE_NAME"));
        QVERIFY(form.PrintFields[1].FieldName.isEmpty());
        int footers = 0;
        for (const TFieldsData& d : form.FieldsData)
            footers += d.Footer.isEmpty() ? 0 : 1;
        QCOMPARE(footers, 1);
        for (const char* f : {"CREATE_NAME", "CREATE_DATE", "EDIT_NAME", "EDIT_DATE", "DETAIL_NUMBER_FIELD1",
                              "DETAIL_ARCHIVE_NAME"}) {
            const int c = grid->ColumnOfField(QString::fromLatin1(f));
            QVERIFY2(c >= 0, f);
            QCOMPARE(grid->FooterText(c), QString());
        }
        QCOMPARE(grid->FooterText(grid->ColumnOfField("DETAIL_ARCHIVE_ID")), QStringLiteral("合计"));
        QCOMPARE(grid->FormName, QStringLiteral("002"));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // Without "管理" and region types: an empty tree, neither picker nor find dialog, nothing listed or written.
    void userWithoutTypes_data() { AddBackendRows(); }
    void userWithoutTypes()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(false, QStringLiteral("1001111")));
        QVERIFY(AddDocument("D1", "V1", "1", "甲"));
        TMessageRecorder rec;
        TModalScript script; // no window may come
        TQueryArchiveDetailForm form;
        showWindow(form, script);
        QCOMPARE(form.QXTreeView->topLevelItemCount(), 0);
        QCOMPARE(form.QX3DLabel1->Caption(), QStringLiteral("查找条件：不显示资料"));
        QVERIFY(form.Query->Active());
        QVERIFY(form.Query->IsEmpty());
        QCOMPARE(FieldRowsStored(), 0);
        // The volume button refuses an empty list.
        form.SpeedButton1->click();
        QCOMPARE(rec.Texts(), QStringList({QStringLiteral("没有") + DetailRecordWord + QStringLiteral(",不能显示档案资料")}));
    }

    // A cancelled picker stays on the root, lists nothing and writes no row under "G001" or elsewhere;
    // choosing a type without rows later writes nothing either.
    void cancelledPickerWritesNothing_data() { AddBackendRows(); }
    void cancelledPickerWritesNothing()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare(false, QStringLiteral("0001001")));
        QVERIFY(GrantArchiveType("U01", "001"));
        QVERIFY(GrantArchiveType("U01", "003"));
        QVERIFY(AddDocument("D1", "V1", "1", "甲"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(CancelPicker()).Then(FindAllData());
        TQueryArchiveDetailForm form;
        showWindow(form, script);
        QCOMPARE(form.RootTypeId, QStringLiteral("G001"));
        QVERIFY(form.Query->IsEmpty());
        form.QXTreeView->setCurrentItem(form.QXTreeView->FindNodeById("001"));
        QCOMPARE(ColumnTexts(form.Query, "DETAIL_RECORD_ID"), QStringList({"D1"}));
        QCOMPARE(FieldRowsStored(), 0);
        // While no attachment list is part of the program its buttons stay off, 资料 right or not.
        QVERIFY(form.SpeedButton1->isEnabled());
        QVERIFY(!form.SpeedButton2->isEnabled());
        QVERIFY(!form.SpeedButton3->isEnabled());
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
    }

    // The print hand-off: the query as the default data set under the type's "Q" index.
    void printHandOff_data() { AddBackendRows(); }
    void printHandOff()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(AddDetailFieldRow("001", {"DETAIL_ARCHIVE_ID", "文件编号", "String", "T", 1}));
        QVERIFY(AddDetailFieldRow("001", {"DETAIL_TEXT_FIELD1", "责任者", "String", "T", 3}));
        QVERIFY(AddDocument("D1", "V1", "1", "甲"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TQueryArchiveDetailForm form;
        showWindow(form, script);
        const TPrintHandOff h = form.PrintHandOff();
        QCOMPARE(h.PrintIndex, QStringLiteral("001Q"));
        QCOMPARE(h.TemplateTable, QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE"));
        QCOMPARE(h.DefaultDataSet.data(), form.Query);
        QVERIFY(h.MasterDataSetSpec.isEmpty());
        QCOMPARE(h.ExcelReportName, DetailRecordWord + QStringLiteral("查询"));
        QCOMPARE(h.ExcelFields.Length(), 50);
        QCOMPARE(h.ExcelFields[1].Caption, QStringLiteral("责任者"));
        QVERIFY(h.ExcelFields[2].FieldName.isEmpty()); // the audit columns are not printed
    }
};

QTEST_MAIN(TestQueryDetail)
#include "test_querydetail.moc"
