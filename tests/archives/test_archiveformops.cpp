// The workspace's record operations over a real database: the batch delete
// through the deletion service and the print refusal without a node.
#include "ArchiveFormUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "TestDatabase.h"
#include "WorkspaceFixture.h"
#include <QTest>

using namespace QxTest;

class TestArchiveFormOps : public QObject {
    Q_OBJECT

private slots:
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
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID) VALUES ('L2', 'R2')"));
        TMessageRecorder rec;
        TModalScript script;
        script.Then(PickType("001")).Then(FindAllData());
        TArchiveForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Initialising, 10000);
        QVERIFY(script.Finished());
        form.Query->FetchAll();
        QCOMPARE(form.Query->RecordCount(), 3);
        rec.Answer(true);
        form.BatchDelete();
        QCOMPARE(rec.Texts().value(1), QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能删除档案"));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'"), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID IN ('R2', 'R3')"), 2);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'R2'"), 1);
        QCOMPARE(form.Query->RecordCount(), 2);

        // Print without a node refuses.
        form.QXTreeView->setCurrentItem(nullptr);
        rec.Clear();
        form.button_printClick(nullptr);
        QCOMPARE(rec.LastText(), QStringLiteral("必须选择一个档案类别节点"));
    }
};

QTEST_MAIN(TestArchiveFormOps)
#include "test_archiveformops.moc"
