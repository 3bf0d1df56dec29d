// The lazily loaded type tree, on every back end.
#include "ArchiveTypeFixture.h"
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "QXTreeViewUnit.h"
#include "TestDatabase.h"
#include <QApplication>
#include <QTest>
#include "QXColorUnit.h"

namespace {

// The child and count heads both stop after the equals sign, so the statement is only complete
// once the tree adds the opened node's id. OrderTail then follows that id.
const QString ChildHead = "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ";
const QString CountHead = "SELECT Count(ARCHIVE_TYPE_ID) FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ";
const QString OrderTail = " ORDER BY ORDER_ID";

// The settings the type trees give per depth: counts down to depth 2, leaves at depth 4.
struct TTypeTree {
    TQXTreeView tree;
    // The depth of each node the handler was asked about, in order. Tests compare the whole list,
    // so an extra request shows up as an extra entry.
    QList<int> expandedDepths;

    TTypeTree()
    {
        tree.DataBaseName = QXDatabaseName;
        tree.RootId = "G001";
        tree.RootName = "档案类别";
        tree.SetLevelSQL(1, "", "", "A");
        // The handler captures this, so a TTypeTree must stay where it was built. It runs before
        // the children are read and chooses the statements for that one node.
        tree.OnExpanding = [this](QTreeWidgetItem* node) {
            const int depth = TQXTreeView::NodeLevel(node);
            expandedDepths << depth;
            // The level settings belong to the tree, not to a node, so whatever the previous
            // opening left must be cleared first. Opening depth 3 after depth 2 would otherwise
            // keep the count statement and give the leaves at depth 4 a marker.
            tree.SetLevelSQL(0, "", "", "");
            tree.SetLevelSQL(1, "", "", "");
            if (depth <= 3)
                tree.SetLevelSQL(0, ChildHead, OrderTail, "C");
            // Slot 0 lists the children and slot 1 counts the children of each one listed. At
            // depth 3 only slot 0 is filled, so the nodes at depth 4 appear but are not counted.
            if (depth <= 2)
                tree.SetLevelSQL(1, CountHead, "", "C");
        };
        tree.HookEvents();
    }

    // Searches direct children only, so the parent must already be opened. Markers are skipped
    // whatever their text, the first of several equal names wins, and no match gives nullptr.
    QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text) const
    {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text && !TQXTreeView::IsPlaceholder(parent->child(i)))
                return parent->child(i);
        return nullptr;
    }
};

// A marker is written as "<marker>", so an unopened node cannot be confused with one that has a
// real child of the marker's name.
QStringList childTexts(const QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << (TQXTreeView::IsPlaceholder(node->child(i)) ? QString("<marker>") : node->child(i)->text(0));
    return out;
}

// A leaf has no children and gives false. The count is tested first, so child(0) is only looked at
// when it exists.
bool onlyMarker(const QTreeWidgetItem* node)
{
    return node->childCount() == 1 && TQXTreeView::IsPlaceholder(node->child(0));
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the test it is
// named after. Tests fed by AddBackendRows fill their own tables on each run; the others need no
// tables and work on the tree alone.
class TestQXTreeView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ApplyInterfaceFont(); }

    void lazyLoadOfFourLevels_data() { QxTest::AddBackendRows(); }
    void lazyLoadOfFourLevels()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TTypeTree t;
        t.tree.LoadRoot();
        QTreeWidgetItem* root = t.tree.RootNode();
        QVERIFY(root);
        QCOMPARE(t.tree.GetNodeId(root), QString("G001"));
        // LoadRoot opens the root itself, so depth 0 is already recorded before the test expands
        // anything.
        QCOMPARE(t.expandedDepths, QList<int>{0});
        // The ids behind these names are 002, 001 and 003, so the order shown comes from ORDER_ID
        // and not from the id.
        QCOMPARE(childTexts(root), (QStringList{"科技档案", "文书档案", "会计档案"}));
        // The image follows the state of the node: 0 is closed with something below it, 1 has been
        // opened, 2 is a leaf.
        QCOMPARE(TQXTreeView::NodeImage(root), 1);

        QTreeWidgetItem* docs = t.child(root, "文书档案");
        QTreeWidgetItem* accounts = t.child(root, "会计档案");
        // Only the opened level is read: the level below is a marker until opened.
        QVERIFY(onlyMarker(docs));
        QCOMPARE(TQXTreeView::NodeImage(docs), 0);
        QCOMPARE(accounts->childCount(), 0);
        QCOMPARE(TQXTreeView::NodeImage(accounts), 2);

        // Expanding from code raises the same signal as a click, so the handler is asked with
        // depth 1 and the marker gives way to the real rows.
        docs->setExpanded(true);
        QCOMPARE(childTexts(docs), (QStringList{"永久", "长期"}));
        QTreeWidgetItem* permanent = t.child(docs, "永久");
        QVERIFY(onlyMarker(permanent));
        QCOMPARE(t.child(docs, "长期")->childCount(), 0);

        permanent->setExpanded(true);
        QTreeWidgetItem* year = t.child(permanent, "2020年");
        QVERIFY(year);
        QCOMPARE(TQXTreeView::NodeLevel(year), 3);
        // This marker comes from the count made while opening depth 2, the last depth that has a
        // count statement.
        QVERIFY(onlyMarker(year));

        year->setExpanded(true);
        QTreeWidgetItem* quarter = t.child(year, "第一季度");
        QVERIFY(quarter);
        QCOMPARE(t.tree.GetNodeId(quarter), QString("001001001001"));
        // The deepest level is never counted: a leaf that cannot be opened.
        QCOMPARE(quarter->childCount(), 0);
        QCOMPARE(TQXTreeView::NodeImage(quarter), 2);
        // One entry for each opened level. The quarter at depth 4 was never opened and so adds
        // none.
        QCOMPARE(t.expandedDepths, (QList<int>{0, 1, 2, 3}));

        QCOMPARE(t.tree.GetRootId(quarter), QString("G001"));
        QCOMPARE(t.tree.GetLevelOneId(quarter), QString("001"));
        QCOMPARE(t.tree.GetLevelOneName(quarter), QString("文书档案"));
        // A node at depth 1 is its own level-one node. The root has none above it and answers with
        // its own id, and a null node gives an empty string.
        QCOMPARE(t.tree.GetLevelOneId(docs), QString("001"));
        QCOMPARE(t.tree.GetLevelOneId(root), QString("G001"));
        QCOMPARE(t.tree.GetRootName(nullptr), QString());
    }

    // Opening a loaded node again reads nothing and does not ask the form.
    void secondOpeningReadsNothing_data() { QxTest::AddBackendRows(); }
    void secondOpeningReadsNothing()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TTypeTree t;
        t.tree.LoadRoot();
        QTreeWidgetItem* docs = t.child(t.tree.RootNode(), "文书档案");
        docs->setExpanded(true);
        // The row is added while the node is already loaded, so it would appear below if reopening
        // read the database again.
        QVERIFY(QxTest::AddArchiveType("001003", "短期", "001", 3));
        docs->setExpanded(false);
        QCOMPARE(TQXTreeView::NodeImage(docs), 1); // collapsing does not unload or change the image
        docs->setExpanded(true);
        QCOMPARE(childTexts(docs), (QStringList{"永久", "长期"}));
        QCOMPARE(t.expandedDepths, (QList<int>{0, 1}));
    }

    // A real type named like the marker loads like any other and is never taken for it.
    void typeNamedTemp_data() { QxTest::AddBackendRows(); }
    void typeNamedTemp()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TTypeTree t;
        t.tree.LoadRoot();
        QTreeWidgetItem* tech = t.child(t.tree.RootNode(), "科技档案");
        tech->setExpanded(true);
        QCOMPARE(tech->childCount(), 1);
        QTreeWidgetItem* temp = tech->child(0);
        QVERIFY(!TQXTreeView::IsPlaceholder(temp));
        QCOMPARE(temp->text(0), QString("temp"));
        QCOMPARE(t.tree.GetNodeId(temp), QString("002001"));

        tech->setExpanded(false);
        tech->setExpanded(true);
        QCOMPARE(tech->childCount(), 1);
        // The pointers are compared, not the texts: a child wrongly taken for the marker would be
        // removed and read again as a new item.
        QCOMPARE(tech->child(0), temp);

        temp->setExpanded(true);
        QCOMPARE(childTexts(temp), QStringList{"图纸"});
        QCOMPARE(t.tree.GetNodeId(temp->child(0)), QString("002001001"));
    }

    // Ids are values, not statement text: an id with a quote lists its children.
    void idsAreBound_data() { QxTest::AddBackendRows(); }
    void idsAreBound()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateArchiveTypeTables());
        QVERIFY(QxTest::AddArchiveType("0'1", "引号", "G001", 1));
        QVERIFY(QxTest::AddArchiveType("0'1001", "下级", "0'1", 1));
        TTypeTree t;
        t.tree.LoadRoot();
        QTreeWidgetItem* quoted = t.child(t.tree.RootNode(), "引号");
        QVERIFY(quoted);
        // The marker shows that the count statement already coped with the quote, before the list
        // statement is tried.
        QVERIFY(onlyMarker(quoted));
        quoted->setExpanded(true);
        QCOMPARE(childTexts(quoted), QStringList{"下级"});
    }

    // The top level without a node: fixed values of the head are bound too.
    void topLevelWithFixedValues_data() { QxTest::AddBackendRows(); }
    void topLevelWithFixedValues()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        // The rights are granted as 003 then 002, but the list below shows 002 first because
        // OrderTail sorts it.
        QVERIFY(QxTest::GrantArchiveType("u'1", "003"));
        QVERIFY(QxTest::GrantArchiveType("u'1", "002"));
        TQXTreeView tree;
        tree.DataBaseName = QXDatabaseName;
        tree.HookEvents();
        // The key kind is empty because there is no parent node to take an id from; the question
        // mark gets its value from the list in the last argument. No count statement is set for
        // slot 1, so the nodes found carry no marker.
        tree.SetLevelSQL(0,
                         "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = "
                         "'G001' AND ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE "
                         "WHERE USE_ID = ?)",
                         OrderTail, "", {"u'1"});
        tree.LoadChildren(nullptr);
        QCOMPARE(tree.topLevelItemCount(), 2);
        QCOMPARE(tree.topLevelItem(0)->text(0), QString("科技档案"));
        QCOMPARE(tree.topLevelItem(1)->text(0), QString("会计档案"));
        QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
        QVERIFY(tree.ClearNodes());
        QCOMPARE(tree.topLevelItemCount(), 0);
    }

    void loadRootNeedsIdAndName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("no name") << "G001" << "";
        QTest::newRow("no id") << "" << "档案类别";
    }
    void loadRootNeedsIdAndName()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        TMessageRecorder rec;
        TQXTreeView tree;
        tree.RootId = id;
        tree.RootName = name;
        tree.LoadRoot();
        QCOMPARE(rec.Texts(), QStringList{"没有节点ID或没有节点名称，不能建立节点"});
        QCOMPARE(tree.topLevelItemCount(), 0);
        QVERIFY(!tree.RootNode());
    }

    void deleteNode_data() { QxTest::AddBackendRows(); }
    void deleteNode()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TTypeTree t;
        t.tree.LoadRoot();
        QTreeWidgetItem* root = t.tree.RootNode();
        QTreeWidgetItem* docs = t.child(root, "文书档案");
        QVERIFY(!t.tree.DeleteNode(nullptr, false));

        // The recorder starts after the null call above, so its messages cover only the deletions
        // that follow.
        TMessageRecorder rec;
        // The marker counts as a child.
        QVERIFY(!t.tree.DeleteNode(docs, false));
        QCOMPARE(rec.Texts(), QStringList{"请先删除该节点的子节点"});
        QVERIFY(t.tree.FindNodeById("001"));

        // Opening the node first gives it real children, so the deletion must also drop the record
        // of 001001 and not just that of 001.
        docs->setExpanded(true);
        t.tree.setCurrentItem(t.child(root, "会计档案"));
        QVERIFY(t.tree.DeleteNode(docs, true));
        QVERIFY(!t.tree.FindNodeById("001"));
        QVERIFY(!t.tree.FindNodeById("001001"));
        QCOMPARE(childTexts(root), (QStringList{"科技档案", "会计档案"}));
        QCOMPARE(rec.Messages.size(), 1);
        // Records of other nodes stay intact after unlinking from the middle of the list.
        QCOMPARE(t.tree.GetNodeName(t.tree.FindNodeById("002")), QString("科技档案"));
        // This node has no marker, so it can be deleted without the flag that takes the children
        // along. It is also the current node at this point.
        QVERIFY(t.tree.DeleteNode(t.tree.FindNodeById("003"), false));
        QCOMPARE(childTexts(root), QStringList{"科技档案"});
    }

    void addFindAndRename()
    {
        TQXTreeView tree;
        tree.HookEvents();
        tree.RootId = "G001";
        tree.RootName = "档案类别";
        tree.LoadRoot();
        QTreeWidgetItem* root = tree.RootNode();
        QTreeWidgetItem* first = tree.AddNode(root, "甲", "X");
        QVERIFY(root->isExpanded());
        QCOMPARE(TQXTreeView::NodeImage(first), 2);
        QTreeWidgetItem* second = tree.AddNode(first, "乙", "X");
        // Both nodes carry the id X. The child follows its parent in item order, so the child is
        // the one found.
        QCOMPARE(tree.FindNodeById("X"), second);
        QCOMPARE(tree.FindNodeById("nothing"), nullptr);

        tree.SetNodeTextById("X", "丙");
        QCOMPARE(first->text(0), QString("丙"));
        QCOMPARE(second->text(0), QString("丙"));
        // The name kept for the node and the text displayed are separate: SetNodeName changes only
        // the first, while SetNodeTextById changes the text of both nodes with the id.
        tree.SetNodeName(second, "丁");
        QCOMPARE(tree.GetNodeName(second), QString("丁"));
        QCOMPARE(second->text(0), QString("丙"));
        QCOMPARE(tree.GetNodeId(nullptr), QString());

        // Of two nodes with one id the later in item order is found, not the later added.
        QTreeWidgetItem* lowerSibling = tree.AddNode(root, "戊", "Y");
        // Item order is now 甲, 乙, 己, 戊: the node added last sits inside the first branch, ahead of
        // the sibling added before it.
        QTreeWidgetItem* addedLast = tree.AddNode(first, "己", "Y");
        QCOMPARE(tree.FindNodeById("Y"), lowerSibling);
        QVERIFY(addedLast);
    }

    void setColorSwallowsOneChange()
    {
        TQXTreeView tree;
        QList<QString> changes;
        tree.OnChange = [&](QTreeWidgetItem* node) { changes << (node ? node->text(0) : QString()); };
        tree.HookEvents();
        tree.RootId = "G001";
        tree.RootName = "档案类别";
        tree.LoadRoot();
        QTreeWidgetItem* a = tree.AddNode(tree.RootNode(), "甲", "001");
        QTreeWidgetItem* b = tree.AddNode(tree.RootNode(), "乙", "002");
        // Building the tree may already have reported changes, so the list is emptied before the
        // part under test.
        changes.clear();
        // The flag works once: the next change of the current node is not reported and resets it,
        // and the change after that is reported again.
        tree.SetColor = true;
        tree.setCurrentItem(a);
        QVERIFY(changes.isEmpty());
        QVERIFY(!tree.SetColor);
        tree.setCurrentItem(b);
        QCOMPARE(changes, QList<QString>{"乙"});
    }

    void selectedColour()
    {
        TQXTreeView tree;
        // Red is set before LoadRoot to show that loading the root puts the standard colour back.
        // In 0xC08000 blue comes first, so it reads as blue C0, green 80, red 00.
        tree.SetSelectColor(Qt::red);
        tree.RootId = "G001";
        tree.RootName = "档案类别";
        tree.LoadRoot();
        QCOMPARE(tree.SelectColor(), BgrColor(0xC08000));
        QCOMPARE(tree.SelectColor(), QColor(0x00, 0x80, 0xC0));
    }

    void childlessTopWithKeyKindWarns()
    {
        TMessageRecorder rec;
        TQXTreeView tree;
        tree.DataBaseName = QXDatabaseName;
        // Kind "C" takes the key from a node, and LoadChildren is given none, so the user gets a
        // message. With an empty kind the same call fills the top level.
        tree.SetLevelSQL(0, ChildHead, OrderTail, "C");
        tree.LoadChildren(nullptr);
        QCOMPARE(rec.Texts(), QStringList{"节点空"});
    }

    void screenshot_data() { QxTest::AddBackendRows(); }
    void screenshot()
    {
        QX_OPEN_TEST_DB(db);
        // On PostgreSQL the test ends here and passes without a picture.
        if (db.IsPostgres())
            return;
        QVERIFY(QxTest::FillArchiveTypeTree());
        TTypeTree t;
        t.tree.resize(260, 240);
        t.tree.LoadRoot();
        QTreeWidgetItem* docs = t.child(t.tree.RootNode(), "文书档案");
        docs->setExpanded(true);
        // The order matters: 永久 can only be found once its parent has been opened and its rows
        // read.
        t.child(docs, "永久")->setExpanded(true);
        t.child(t.tree.RootNode(), "科技档案")->setExpanded(true);
        t.tree.setCurrentItem(t.child(docs, "永久"));
        t.tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
        // The name is fixed, so a later run replaces the earlier picture.
        const QString file = QDir::tempPath() + "/qx_type_tree.png";
        QVERIFY(t.tree.grab().save(file));
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestQXTreeView)
#include "test_qxtreeview.moc"
