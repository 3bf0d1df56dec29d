// The archive type pickers, the type condition and the search runner, on every back end.
#include "ArchiveTypeFixture.h"
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "PickArchiveTypeConditionUnit.h"
#include "QXQueryUnit.h"
#include "QXThreadUnit.h"
#include "QXTreeViewUnit.h"
#include "SearchRunnerUnit.h"
#include "SelectArchivesTypeEditFormUnit.h"
#include "SelectArchivesTypeRootFormUnit.h"
#include "TestDatabase.h"
#include <QPushButton>
#include <QTest>

namespace {

// Lists column 0 of the top-level nodes in display order, so a comparison checks order as well as
// content.
QStringList topTexts(const QTreeWidget& tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        out << tree.topLevelItem(i)->text(0);
    return out;
}

// Searches direct children only and passes over placeholders, so a node that holds nothing but its
// placeholder gives nullptr. Callers mostly use the result unchecked, so they expand the parent
// first.
QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text && !TQXTreeView::IsPlaceholder(parent->child(i)))
            return parent->child(i);
    return nullptr;
}

// Sets the current user for one test and resets it on every way out, including the early return of
// a failed QCOMPARE. The destructor goes back to NoUserID and false, not to the earlier values, so
// scopes must not be nested.
struct TUserScope {
    TUserScope(const QString& id, bool admin)
    {
        CurrentUserID = id;
        IsSystemAdmin = admin;
    }
    ~TUserScope()
    {
        CurrentUserID = NoUserID;
        IsSystemAdmin = false;
    }
};

} // namespace

// Drives the pickers as a user would. exec() blocks, so WhenModal is given its callback
// beforehand, and the callback clicks or types while the form is open. The tests expect exec() to
// return 1 after a choice and 2 after a close. A failed check inside a callback leaves only the
// callback, so values needed later are copied out and compared after exec().
class TestTypePickers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ApplyInterfaceFont(); }

    // ---- the start-type picker ----

    void rootPickerRights_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"科技档案", "文书档案", "会计档案"};
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Being administrator or setting ShowAllTypes is enough alone to show the full list;
            // with neither, the grants decide.
            row("administrator") << true << false << all;
            row("manage right") << false << true << all;
            // The user "u'1" holds 003 and 001: their order is the types' own.
            row("granted types") << false << false
                                                            << QStringList{"文书档案", "会计档案"};
        });
    }
    void rootPickerRights()
    {
        QFETCH(bool, admin);
        QFETCH(bool, showAll);
        QFETCH(QStringList, shown);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(QxTest::GrantArchiveType("u'1", "003"));
        QVERIFY(QxTest::GrantArchiveType("u'1", "001"));
        // A grant to someone else must not leak in: "科技档案" is 002 and is missing from the "granted
        // types" row.
        QVERIFY(QxTest::GrantArchiveType("other", "002"));
        // The quote in the user id would break a statement that pasted the id in unescaped.
        TUserScope user("u'1", admin);
        TSelectArchivesTypeRootForm form;
        form.ShowAllTypes = showAll;
        QStringList seen;
        WhenModal<TSelectArchivesTypeRootForm>([&](TSelectArchivesTypeRootForm* f) {
            seen = topTexts(*f->QXTreeView);
            for (int i = 0; i < f->QXTreeView->topLevelItemCount(); ++i)
                QCOMPARE(f->QXTreeView->topLevelItem(i)->childCount(), 0); // a flat list
            // The first node is selected on show, so the callback moves to the second one to prove
            // that the result follows the selection.
            QCOMPARE(f->QXTreeView->Selected(), f->QXTreeView->topLevelItem(0));
            f->QXTreeView->setCurrentItem(f->QXTreeView->topLevelItem(1));
            f->Button_ok->click();
        });
        QCOMPARE(form.exec(), 1);
        QCOMPARE(seen, shown);
        QCOMPARE(form.SelectedIndex, 1);
        QCOMPARE(form.SelectedTypeName, shown[1]);
        // Index 1 means different types per row: the full list has "文书档案" there, id 001, and the
        // granted list has "会计档案", id 003.
        QCOMPARE(form.SelectedTypeId, QString(shown[1] == "文书档案" ? "001" : "003"));
        QCOMPARE(form.windowTitle(), QString("档案类别选择窗口"));
        QCOMPARE(form.size(), QSize(324, 347));
    }

    // Esc presses "确定" and takes the first type, selected on show.
    void rootPickerEscapeTakesFirst_data() { QxTest::AddBackendRows(); }
    void rootPickerEscapeTakesFirst()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TUserScope user("01", true);
        TSelectArchivesTypeRootForm form;
        WhenModal<TSelectArchivesTypeRootForm>([&](TSelectArchivesTypeRootForm* f) {
            QTest::keyClick(f->QXTreeView, Qt::Key_Escape);
        });
        QCOMPARE(form.exec(), 1);
        // The first type shown has id 002, so the list isn't sorted by id.
        QCOMPARE(form.SelectedTypeId, QString("002"));
        QCOMPARE(form.SelectedTypeName, QString("科技档案"));
        QCOMPARE(form.SelectedIndex, 0);
    }

    void rootPickerEmpty_data() { QxTest::AddBackendRows(); }
    void rootPickerEmpty()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(QxTest::GrantArchiveType("other", "002"));
        // This user is no administrator and holds no grant, as the only grant belongs to "other",
        // so the tree stays empty.
        TUserScope user("nobody", false);
        TMessageRecorder rec;
        TSelectArchivesTypeRootForm form;
        // The value -1 tells a callback that never ran from a list that was really empty.
        int shown = -1;
        WhenModal<TSelectArchivesTypeRootForm>([&](TSelectArchivesTypeRootForm* f) {
            shown = f->QXTreeView->topLevelItemCount();
            // With nothing to select, Esc brings the message and leaves the form open, so the
            // callback has to close it or exec() would not return.
            QTest::keyClick(f->QXTreeView, Qt::Key_Escape);
            QVERIFY(f->isVisible());
            f->close();
        });
        QCOMPARE(form.exec(), 2);
        QCOMPARE(shown, 0);
        QCOMPARE(rec.Texts(), QStringList{"必须选择一个档案类别节点"});
        QVERIFY(form.SelectedTypeId.isEmpty());
    }

    // ---- the subtree picker ----

    void editPickerChoosesBelowRoot_data() { QxTest::AddBackendRows(); }
    void editPickerChoosesBelowRoot()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TMessageRecorder rec;
        TSelectArchivesTypeEditForm form;
        QCOMPARE(form.SelectedTypeId, QString("G001"));
        form.SetRootType("001", "文书档案");
        QTreeWidgetItem* root = form.QXTreeView->RootNode();
        QVERIFY(root);
        // SetRootType already selects the root and sets SelectedTypeId, before the form is ever
        // shown.
        QCOMPARE(form.QXTreeView->Selected(), root);
        QCOMPARE(form.SelectedTypeId, QString("001"));
        QCOMPARE(childTexts(root), (QStringList{"永久", "长期"}));

        WhenModal<TSelectArchivesTypeEditForm>([&](TSelectArchivesTypeEditForm* f) {
            // The root itself cannot be chosen, Esc presses "确定".
            QTest::keyClick(f->QXTreeView, Qt::Key_Escape);
            QVERIFY(f->isVisible());
            f->QXTreeView->setCurrentItem(childNamed(f->QXTreeView->RootNode(), "永久"));
            f->Button_ok->click();
        });
        QCOMPARE(form.exec(), 1);
        QCOMPARE(rec.Texts(), QStringList{"必须选择一个档案类别节点"});
        QCOMPARE(form.SelectedTypeId, QString("001001"));
        QCOMPARE(form.SelectedTypeName, QString("永久"));

        // Kept between uses: the same root changes nothing.
        QTreeWidgetItem* permanent = childNamed(root, "永久");
        permanent->setExpanded(true);
        form.SetRootType("001", "文书档案");
        // The same node pointer shows that the tree was not rebuilt, which is also why root and
        // permanent may still be used here.
        QCOMPARE(form.QXTreeView->RootNode(), root);
        QCOMPARE(form.QXTreeView->Selected(), permanent);
        QVERIFY(permanent->isExpanded());
        QCOMPARE(form.SelectedTypeId, QString("001001"));

        WhenModal<TSelectArchivesTypeEditForm>([&](TSelectArchivesTypeEditForm* f) { f->Button_Close->click(); });
        QCOMPARE(form.exec(), 2);
    }

    void editPickerFourLevels_data() { QxTest::AddBackendRows(); }
    void editPickerFourLevels()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TSelectArchivesTypeEditForm form;
        // The root id set on creation: nothing is loaded.
        form.SetRootType("G001", "档案类别");
        QCOMPARE(form.QXTreeView->topLevelItemCount(), 0);

        // The form starts out with G001 as its id, so asking for G001 at once loads nothing. Going
        // through another root first makes the second call a real change.
        form.SetRootType("002", "科技档案");
        form.SetRootType("G001", "档案类别");
        QTreeWidgetItem* root = form.QXTreeView->RootNode();
        QCOMPARE(childTexts(root), (QStringList{"科技档案", "文书档案", "会计档案"}));
        // Each level is expanded before its children are looked up, because childNamed skips
        // placeholders and would return nullptr for a branch not yet loaded.
        QTreeWidgetItem* docs = childNamed(root, "文书档案");
        docs->setExpanded(true);
        QTreeWidgetItem* permanent = childNamed(docs, "永久");
        permanent->setExpanded(true);
        QTreeWidgetItem* year = childNamed(permanent, "2020年");
        year->setExpanded(true);
        QTreeWidgetItem* quarter = childNamed(year, "第一季度");
        QVERIFY(quarter);
        // The root counts as level 0, so the path "文书档案", "永久", "2020年", "第一季度" ends at level 4.
        // Its id grows by three digits a level, from 001 to 001001001001.
        QCOMPARE(TQXTreeView::NodeLevel(quarter), 4);
        QCOMPARE(quarter->childCount(), 0);
        QCOMPARE(TQXTreeView::NodeImage(quarter), 2);

        // A type named "temp" loads like any other.
        QTreeWidgetItem* tech = childNamed(root, "科技档案");
        tech->setExpanded(true);
        QTreeWidgetItem* temp = childNamed(tech, "temp");
        QVERIFY(temp);
        temp->setExpanded(true);
        QCOMPARE(childTexts(temp), QStringList{"图纸"});

        form.QXTreeView->setCurrentItem(quarter);
        QCOMPARE(form.SelectedTypeId, QString("001001001001"));
        temp->setExpanded(false);
        // A collapsed node with children has image 0, while the childless quarter above has image
        // 2.
        QCOMPARE(TQXTreeView::NodeImage(temp), 0);

        form.resize(420, 441);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The picture has one fixed name in the temporary directory, so a later row overwrites
        // that of an earlier one.
        if (!db.IsPostgres())
            QVERIFY(form.grab().save(QDir::tempPath() + "/qx_type_picker.png"));
    }

    // ---- the type condition ----

    void typeCondition_data() { QxTest::AddBackendRows(); }
    void typeCondition()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TSelectArchivesTypeEditForm form;
        // G001 alone would load nothing on a new form, so a different id goes first.
        form.SetRootType("G001x", "档案类别");
        form.SetRootType("G001", "档案类别");
        QString name = "old";
        TSqlFragment condition("old");
        // Both lambdas read the form when they are called, so they give the choice made in the
        // dialog and not the values from before it.
        auto chosenId = [&] { return form.SelectedTypeId; };
        auto chosenName = [&] { return form.SelectedTypeName; };

        WhenModal<TSelectArchivesTypeEditForm>([&](TSelectArchivesTypeEditForm* f) { f->Button_Close->click(); });
        // The return value is true when the dialog was closed without a choice; name and condition
        // then keep their old content.
        QVERIFY(PickArchiveTypeCondition(form, chosenId, chosenName, name, condition));
        QCOMPARE(name, QString("old"));
        QCOMPARE(condition.Sql, QString("old"));

        WhenModal<TSelectArchivesTypeEditForm>([&](TSelectArchivesTypeEditForm* f) {
            f->QXTreeView->setCurrentItem(childNamed(f->QXTreeView->RootNode(), "文书档案"));
            f->Button_ok->click();
        });
        // A choice returns false and replaces both. The last argument is the table alias, which
        // must match the "B" in the statement below.
        QVERIFY(!PickArchiveTypeCondition(form, chosenId, chosenName, name, condition, "B"));
        QCOMPARE(name, QString("文书档案"));
        // No space follows WHERE here, so the condition has to bring its own separator. The bound
        // values travel with the text and are passed on together with it.
        const TSqlFragment statement =
            "SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE B WHERE" + condition + " ORDER BY ARCHIVE_TYPE_ID";
        QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, statement.Sql, statement.Values);
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString();
        // Choosing 001 matches the type itself and everything below it, at any depth; 002 and 003
        // stay out.
        QCOMPARE(ids, (QStringList{"001", "001001", "001001001", "001001001001", "001002"}));
    }

    // ---- the search runner ----

    void searchRunner_data() { QxTest::AddBackendRows(); }
    void searchRunner()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TMessageRecorder rec;
        bool progressShown = false;
        // Looks through the windows at the moment a message appears, since the progress window
        // must be hidden by then and not merely after the search.
        rec.OnShow = [&](const TRecordedMessage&) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowTitle() == "提示窗口" && w->isVisible())
                    progressShown = true;
        };
        TQXQuery query;
        // Opens an empty result first, so the runner has to replace the statement of a query
        // already in use.
        query.SetSql("SELECT * FROM QX_ARCHIVE_TYPE_TABLE WHERE 1 = 0");
        query.OpenQuery();
        RunSearchQuery(query,
                       TSqlFragment("SELECT ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME FROM QX_ARCHIVE_TYPE_TABLE WHERE "
                                    "PRIOR_ID = ? ORDER BY ORDER_ID",
                                    {"G001"}));
        QCOMPARE(rec.Texts(), QStringList{"共找到 3 个符合条件的纪录"});
        QVERIFY(query.Active());
        // Counting must leave the query on its first record, ready for display.
        QCOMPARE(query.RecNo(), 1);
        QVERIFY(!progressShown);
        // A null override cursor means that every cursor set during the search was taken back.
        QVERIFY(!QApplication::overrideCursor());

        rec.Clear();
        // The value holds a quote and is bound, so it finds nothing instead of breaking the
        // statement.
        RunSearchQuery(query, "SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_NAME = ?",
                       {"没有'这个"});
        QCOMPARE(rec.Texts(), QStringList{"没有找到符合条件的纪录"});
        QVERIFY(!QApplication::overrideCursor());
    }

    // The whole result is counted, not just the rows read so far.
    void searchRunnerCountsAll_data() { QxTest::AddBackendRows(); }
    void searchRunnerCountsAll()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateArchiveTypeTables());
        // The number is padded to three digits, giving ids 000 to 039.
        for (int i = 0; i < 40; ++i)
            QVERIFY(QxTest::AddArchiveType(QString("%1").arg(i, 3, 10, QChar('0')), QString("类%1").arg(i), "G001", i));
        TMessageRecorder rec;
        TQXQuery query;
        // Forty rows in blocks of 16 need three fetches, 16, 16 and 8, so a count of the first
        // block alone would report 16.
        query.FetchBlockSize = 16;
        RunSearchQuery(query, "SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE");
        QCOMPARE(rec.Texts(), QStringList{"共找到 40 个符合条件的纪录"});
    }

    void searchRunnerFailureRestores_data() { QxTest::AddBackendRows(); }
    void searchRunnerFailureRestores()
    {
        QX_OPEN_TEST_DB(db);
        TMessageRecorder rec;
        TQXQuery query;
        // The table doesn't exist, so the search leaves by an exception. The cursor and the
        // progress window must be put back on that path too, or the program would look busy after
        // the error.
        QVERIFY_THROWS_EXCEPTION(EAbort, RunSearchQuery(query, "SELECT * FROM NO_SUCH_TABLE"));
        QVERIFY(!QApplication::overrideCursor());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!(w->windowTitle() == "提示窗口" && w->isVisible()));
    }

private:
    // Unlike childNamed, this shows a placeholder as "<marker>", so a branch that was not loaded
    // fails the comparison visibly instead of looking empty.
    static QStringList childTexts(const QTreeWidgetItem* node)
    {
        QStringList out;
        for (int i = 0; i < node->childCount(); ++i)
            out << (TQXTreeView::IsPlaceholder(node->child(i)) ? QString("<marker>") : node->child(i)->text(0));
        return out;
    }
};

QTEST_MAIN(TestTypePickers)
#include "test_typepickers.moc"
