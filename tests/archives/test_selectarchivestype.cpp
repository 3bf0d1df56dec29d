// The archive type picker: rooted at the given type for a user who is not a
// system administrator (or when asked), every top-level type otherwise; the
// chosen type, its reuse, and OK only with a node.
#include "ModalDriver.h"
#include "ArchiveTypeFixture.h"
#include "MessageRecorder.h"
#include "PickArchiveTypeConditionUnit.h"
#include "QXTreeViewUnit.h"
#include "SelectArchivesTypeFormUnit.h"
#include "TestMain.h"
#include <QPushButton>
#include <QTest>

using namespace QxTest;

namespace {

// Gives the first-column texts of the top-level nodes in display order, so a comparison with it
// checks the order and the number of nodes as well as their names.
QStringList topTexts(const QTreeWidget& tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        out << tree.topLevelItem(i)->text(0);
    return out;
}

// Leaves out placeholder children, which stand in the tree without being types; a null node gives
// an empty list. A node's own childCount() still counts them.
QStringList childTexts(QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; node && i < node->childCount(); ++i)
        if (!TQXTreeView::IsPlaceholder(node->child(i)))
            out << node->child(i)->text(0);
    return out;
}

// Opens the node and its ancestors in the picker's tree.
QTreeWidgetItem* openNode(TQXTreeView* tree, const QString& id)
{
    QTreeWidgetItem* node = nullptr;
    // Ids take three characters per level, so "001002" opens 001 and then 001002. An ancestor is
    // expanded before the longer id is looked up, so that children filled in on expansion can be
    // found. An id shorter than three characters gives null, as does a missing level; levels
    // opened before the gap stay expanded.
    for (int n = 3; n <= id.size(); n += 3) {
        node = tree->FindNodeById(id.left(n));
        if (!node)
            return nullptr;
        node->setExpanded(true);
    }
    return node;
}

} // namespace

// The tests run once per backend row on a freshly filled type tree. They drive the picker through
// SetRootType and its tree, and read the result from ChosenTypeId and ChosenTypeName.
class TestSelectArchivesType : public QObject {
    Q_OBJECT

private slots:
    void rootedForAUserWhoIsNoAdministrator_data() { QxTest::AddBackendRows(); }
    void rootedForAUserWhoIsNoAdministrator()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        // The flag is global and is set before the picker exists, so it holds whenever the picker
        // reads it.
        IsSystemAdmin = false;
        TMessageRecorder rec;
        TSelectArchivesTypeForm picker;
        QCOMPARE(picker.size(), QSize(504, 441));
        QCOMPARE(picker.windowTitle(), QStringLiteral("档案类别选择窗口"));
        picker.SetRootType(QStringLiteral("001"), QStringLiteral("文书档案"));
        QCOMPARE(topTexts(*picker.QXTreeView), QStringList{QStringLiteral("文书档案")});
        QTreeWidgetItem* root = picker.QXTreeView->topLevelItem(0);
        QCOMPARE(childTexts(root), (QStringList{QStringLiteral("永久"), QStringLiteral("长期")}));
        // Nothing has been clicked yet: SetRootType itself selects the root and fills in the
        // choice.
        QCOMPARE(picker.QXTreeView->Selected(), root);
        QCOMPARE(picker.ChosenTypeId, QStringLiteral("001"));
        QCOMPARE(picker.ChosenTypeName, QStringLiteral("文书档案"));
        // Down to the fourth level, which offers no children.
        QTreeWidgetItem* fourth = openNode(picker.QXTreeView, QStringLiteral("001001001001"));
        QVERIFY(fourth);
        QCOMPARE(fourth->text(0), QStringLiteral("第一季度"));
        // The raw count includes placeholders, so zero also means that the node has no expansion
        // mark.
        QCOMPARE(fourth->childCount(), 0);
        // Making a node current is enough to move the choice; no click or OK is needed.
        picker.QXTreeView->setCurrentItem(fourth);
        QCOMPARE(picker.ChosenTypeId, QStringLiteral("001001001001"));
        QCOMPARE(picker.ChosenTypeName, QStringLiteral("第一季度"));
        // No other top-level type is reachable.
        QVERIFY(!picker.QXTreeView->FindNodeById(QStringLiteral("002")));
        QVERIFY(!picker.QXTreeView->FindNodeById(QStringLiteral("003")));
        QVERIFY(rec.IsEmpty());
    }

    void everyTopLevelTypeForAnAdministrator_data() { QxTest::AddBackendRows(); }
    // IsSystemAdmin is not set here, so the test depends on the value in place once the settings
    // fixture is built.
    void everyTopLevelTypeForAnAdministrator()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TMessageRecorder rec;
        TSelectArchivesTypeForm picker;
        picker.SetRootType(QStringLiteral("001"), QStringLiteral("文书档案"));
        QCOMPARE(topTexts(*picker.QXTreeView),
                 (QStringList{QStringLiteral("科技档案"), QStringLiteral("文书档案"), QStringLiteral("会计档案")}));
        // The choice falls on the first node shown, 002, not on the 001 passed in, which an
        // unrooted picker does not use as its root.
        QCOMPARE(picker.ChosenTypeId, QStringLiteral("002"));
        QTreeWidgetItem* third = openNode(picker.QXTreeView, QStringLiteral("001001001"));
        QVERIFY(third);
        QCOMPARE(childTexts(third), QStringList{QStringLiteral("第一季度")});
        // Used again, the tree and the choice stay.
        picker.QXTreeView->setCurrentItem(picker.QXTreeView->FindNodeById(QStringLiteral("003")));
        // If this call reloaded the tree, the choice would go back to the first node, 002, as it
        // did above; staying on 003 shows that the tree was kept.
        picker.SetRootType(QStringLiteral("002"), QStringLiteral("科技档案"));
        QCOMPARE(picker.ChosenTypeId, QStringLiteral("003"));
        QCOMPARE(picker.QXTreeView->topLevelItemCount(), 3);

        // Asked for, the tree is rooted for an administrator too.
        TSelectArchivesTypeForm rooted;
        // Has to be set before SetRootType, which builds the tree. A second picker is used because
        // the first one keeps the tree it has.
        rooted.RootedMode = true;
        rooted.SetRootType(QStringLiteral("002"), QStringLiteral("科技档案"));
        QCOMPARE(topTexts(*rooted.QXTreeView), QStringList{QStringLiteral("科技档案")});
        QCOMPARE(childTexts(rooted.QXTreeView->topLevelItem(0)), QStringList{QStringLiteral("temp")});
        QVERIFY(rec.IsEmpty());
    }

    // A rooted picker is rebuilt for another root, or once the user chose a node below it.
    void rootedPickerReused_data() { QxTest::AddBackendRows(); }
    void rootedPickerReused()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        IsSystemAdmin = false;
        TSelectArchivesTypeForm picker;
        picker.SetRootType(QStringLiteral("001"), QStringLiteral("文书档案"));
        QTreeWidgetItem* longTerm = openNode(picker.QXTreeView, QStringLiteral("001002"));
        picker.QXTreeView->setCurrentItem(longTerm);
        QCOMPARE(picker.ChosenTypeId, QStringLiteral("001002"));
        // The root is the same as before, so the moved choice alone makes the picker go back to
        // 001. longTerm is not used after this call, since a rebuild may delete the old items.
        picker.SetRootType(QStringLiteral("001"), QStringLiteral("文书档案"));
        QCOMPARE(picker.ChosenTypeId, QStringLiteral("001"));
        QCOMPARE(picker.QXTreeView->Selected(), picker.QXTreeView->topLevelItem(0));
        // Two outcomes are accepted: the node is not in the tree, as when the new root has not
        // been opened, or it is there and not selected. The null test has to come first.
        QVERIFY(!picker.QXTreeView->FindNodeById(QStringLiteral("001002"))
                || !picker.QXTreeView->FindNodeById(QStringLiteral("001002"))->isSelected());
        picker.SetRootType(QStringLiteral("003"), QStringLiteral("会计档案"));
        QCOMPARE(topTexts(*picker.QXTreeView), QStringList{QStringLiteral("会计档案")});
        QCOMPARE(picker.ChosenTypeId, QStringLiteral("003"));
    }

    // OK needs a node; "关闭" ends without OK; the type condition takes the choice.
    void okNeedsANode_data() { QxTest::AddBackendRows(); }
    void okNeedsANode()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        IsSystemAdmin = false;
        TMessageRecorder rec;
        TSelectArchivesTypeForm picker;
        picker.SetRootType(QStringLiteral("001"), QStringLiteral("文书档案"));

        bool stayedOpen = false;
        // Set up before exec(), which blocks until the window closes; the handler runs while the
        // window is open and does both attempts in one go.
        WhenModal<TSelectArchivesTypeForm>([&](TSelectArchivesTypeForm* shown) {
            // Clears the current node, which the rooted picker had selected by itself, so that the
            // first OK has nothing to take.
            shown->QXTreeView->setCurrentItem(nullptr);
            shown->Button_ok->click();
            stayedOpen = shown->isVisible();
            QTreeWidgetItem* node = openNode(shown->QXTreeView, QStringLiteral("001001"));
            shown->QXTreeView->setCurrentItem(node);
            shown->Button_ok->click();
        });
        // 1 is QDialog::Accepted, reached by the second OK click.
        QCOMPARE(picker.exec(), 1);
        QVERIFY(stayedOpen);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("必须选择一个档案类别节点")});
        QCOMPARE(picker.ChosenTypeId, QStringLiteral("001001"));

        WhenModal<TSelectArchivesTypeForm>([](TSelectArchivesTypeForm* shown) { shown->Button_Close->click(); });
        QString name = QStringLiteral("unchanged");
        TSqlFragment condition;
        // True means that the pick was given up: closing the window returns true and leaves the
        // name as it was. The accepted pick below returns false.
        QVERIFY(PickArchiveTypeCondition(picker, name, condition));
        QCOMPARE(name, QStringLiteral("unchanged"));

        WhenModal<TSelectArchivesTypeForm>([](TSelectArchivesTypeForm* shown) {
            // The double click stands in for OK. The picker still has 001001 selected from the
            // first round, which is why the name becomes 永久.
            emit shown->QXTreeView->itemDoubleClicked(shown->QXTreeView->Selected(), 0);
        });
        QVERIFY(!PickArchiveTypeCondition(picker, name, condition));
        QCOMPARE(name, QStringLiteral("永久"));
        // The subtree of the chosen type: the ids from it up to the next one.
        QCOMPARE(condition.Values, (QVariantList{QStringLiteral("001001"), QStringLiteral("001002")}));
    }
};

QX_TEST_MAIN(TestSelectArchivesType)
#include "test_selectarchivestype.moc"
