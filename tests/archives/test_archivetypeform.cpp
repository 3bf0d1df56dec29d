// The archive type window: ids and order numbers under a parent, the four
// levels, the sibling order check, the five templates of a new top-level type
// stored with it or not at all, and deletion with its refusals and clean-up.
#include "ArchiveTypeFormUnit.h"
#include "ArchiveTypeStoreUnit.h"
#include "ArchiveTypeFixture.h"
#include "MessageRecorder.h"
#include "QXEditUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "TestMain.h"
#include <QDir>
#include <QPointer>
#include <QTest>

using namespace QxTest;

namespace {

// Id of the tree's root node. The root has no row of its own in the type table; a top-level type
// such as "001" carries this value in PRIOR_ID.
const QString Root = QStringLiteral("G001");

// Holds one open type window for the length of a scope and drives it as a user would, through its
// tree and button handlers. Declare it after the settings, the schema and the recorder: locals are
// destroyed in reverse order, so the window then goes while those still exist.
struct TOpenTypeForm {
    // Turns null if the window is deleted elsewhere, which keeps the destructor from deleting it a
    // second time.
    QPointer<TArchiveTypeForm> form;
    TOpenTypeForm()
    {
        // Without a Qt parent nothing else deletes the window, so the destructor has to.
        form = new TArchiveTypeForm(nullptr);
        form->show();
    }
    ~TOpenTypeForm()
    {
        if (form) {
            // A failing QVERIFY returns from the test at once, possibly in the middle of an add or
            // edit. The open record is given up here so that the window is not destroyed with one
            // pending.
            if (form->Query->InEditOrInsert())
                form->Query->CancelRecord();
            delete form.data();
        }
    }
    // Splits the two kinds of call: form->button_addClick(...) reaches the window itself,
    // form.select(...) the helpers of this struct.
    TArchiveTypeForm* operator->() const { return form; }

    // Opens the ancestors of the type and selects it ("G001": the root).
    bool select(const QString& id) const
    {
        TQXTreeView* tree = form->QXTreeView;
        // With no current node the window still reports the root's id as SelectedTypeId, so
        // SelectedNode has to be checked too; the id alone cannot tell "nothing selected" from
        // "root selected".
        if (id.isEmpty()) {
            tree->setCurrentItem(nullptr);
            return !form->SelectedNode && form->SelectedTypeId == Root;
        }
        if (id == Root) {
            tree->setCurrentItem(tree->RootNode());
            return form->SelectedTypeId == Root;
        }
        // Each level adds three digits to the id, so the prefixes are the ancestors: "001001002"
        // opens "001" and then "001001", while "001" needs no step at all. The order must be top
        // down, because a node's children are read from the database when it is opened and cannot
        // be found before that.
        for (int n = 3; n < id.size(); n += 3) {
            QTreeWidgetItem* ancestor = tree->FindNodeById(id.left(n));
            if (!ancestor)
                return false;
            ancestor->setExpanded(true);
        }
        QTreeWidgetItem* node = tree->FindNodeById(id);
        if (!node)
            return false;
        // Goes through the tree's own selection, not the form's fields. The comparison after it
        // proves that the window followed the tree.
        tree->setCurrentItem(node);
        return form->SelectedTypeId == id;
    }
    // Reads the names from the tree, in its display order, not from the database. A node that has
    // not been opened yet holds just its placeholder and gives an empty list, the same as a leaf,
    // so open a lower node first. The root's children are there as soon as the window is shown.
    QStringList childNames(const QString& id) const
    {
        QStringList names;
        QTreeWidgetItem* node = id == Root ? form->QXTreeView->RootNode() : form->QXTreeView->FindNodeById(id);
        // An unknown id leaves node null and yields an empty list instead of a crash.
        for (int i = 0; node && i < node->childCount(); ++i)
            if (!TQXTreeView::IsPlaceholder(node->child(i)))
                names << node->child(i)->text(0);
        return names;
    }
    // Adds under the selected node with the given name and saves.
    void addAndSave(const QString& name) const
    {
        // The new type goes under the node selected at this moment. After a successful save the
        // selection is on that parent again, so two calls in a row create siblings, for example
        // 001 and then 002 under the root.
        form->button_addClick(nullptr);
        // A failure here leaves just this helper, not the calling test, which is why callers check
        // the recorder or the query state afterwards.
        QVERIFY(form->Query->Inserting());
        form->Query->SetText(QStringLiteral("ARCHIVE_TYPE_NAME"), name);
        form->button_saveClick(nullptr);
    }
};

// Adds up the rows stored for one type over the template tables, looking in each for the type id
// plus that template's suffix, for example "001D" in the detail table. A complete set gives 5.
// Table names are joined into the SQL because a placeholder can stand for a value but not for an
// identifier.
int templateRows(const QString& typeId)
{
    int n = 0;
    for (const TTypeTemplate& t : TypeTemplates())
        n += Count(QStringLiteral("SELECT COUNT(*) FROM ") + t.TargetTable + QStringLiteral(" WHERE PRINT_ID = ?"),
                   {typeId + t.Suffix});
    return n;
}

// Counts by prefix, so "001" matches 001, 001Q, 001D, 001L and 001N and would also match an entry
// of a lower type such as 001001. A result of 5 for a top-level type therefore also shows that its
// lower types added none.
int catalogueRows(const QString& typeId)
{
    return Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX LIKE ?"),
                 {typeId + QStringLiteral("%")});
}

// A failing insert into one table, injected by a trigger of the database itself.
bool InjectInsertFailure(bool postgres, const QString& table)
{
    // PostgreSQL triggers cannot hold their body inline, so a function that raises the error is
    // created first and the trigger calls it.
    if (postgres)
        return ExecPlain(QStringLiteral("CREATE FUNCTION qx_fail() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                        "'injected'; END $$ LANGUAGE plpgsql"))
            && ExecPlain(QStringLiteral("CREATE TRIGGER qx_fail BEFORE INSERT ON ") + table
                         + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION qx_fail()"));
    // SQLite's ABORT undoes the failing statement but leaves the transaction open with the earlier
    // rows in it. Those rows vanish only if the code under test rolls back, and that is what the
    // test wants to see.
    return ExecPlain(QStringLiteral("CREATE TRIGGER qx_fail BEFORE INSERT ON ") + table
                     + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END"));
}

bool RemoveInjectedFailure(bool postgres, const QString& table)
{
    // PostgreSQL names triggers per table, hence the ON clause. The function stays behind, so
    // InjectInsertFailure can be used once per schema there. In SQLite the trigger name alone is
    // enough.
    if (postgres)
        return ExecPlain(QStringLiteral("DROP TRIGGER qx_fail ON ") + table);
    return ExecPlain(QStringLiteral("DROP TRIGGER qx_fail"));
}

// One row in every table a top-level type owns beside its templates.
bool AddOwnedRows(const QString& typeId)
{
    // Stays false after the first failed insert; the && then skips the remaining ones, and the
    // caller's QVERIFY reports it.
    bool ok = true;
    for (const char* table : {"SYS_ARCHIVE_FIELD_TABLE", "SYS_ARCHIVE_DETAIL_FIELD_TABLE"})
        ok = ok
            && Exec(QStringLiteral("INSERT INTO ") + QString::fromLatin1(table)
                        + QStringLiteral(" (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_ORDER) VALUES (?, ?, ?)"),
                    {typeId, QStringLiteral("TEXT_FIELD1"), 3});
    // Two prefixes with twelve numbers each give the 24 value lists. Table and column share one
    // name: TEXT_FIELD1 is the column of QX_TEXT_FIELD1_TABLE, DETAIL_TEXT_FIELD12 that of
    // QX_DETAIL_TEXT_FIELD12_TABLE.
    for (const char* prefix : {"TEXT_FIELD", "DETAIL_TEXT_FIELD"})
        for (int n = 1; n <= 12; ++n) {
            const QString column = QString::fromLatin1(prefix) + QString::number(n);
            // The value ends in the type id, so the rows of 001 and 002 differ in content as well
            // as in their key.
            ok = ok
                && Exec(QStringLiteral("INSERT INTO QX_") + column + QStringLiteral("_TABLE (ARCHIVE_TYPE_ID, ")
                            + column + QStringLiteral(") VALUES (?, ?)"),
                        {typeId, QStringLiteral("值") + typeId});
        }
    return ok;
}

// The counterpart of AddOwnedRows over the same tables: 2 field tables plus 24 value lists, so 26
// when one call has filled them and 0 after a complete clean-up. Change the two functions
// together, or the expected 26 no longer holds.
int ownedRows(const QString& typeId)
{
    int n = 0;
    for (const char* table : {"SYS_ARCHIVE_FIELD_TABLE", "SYS_ARCHIVE_DETAIL_FIELD_TABLE"})
        n += Count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)
                       + QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ?"),
                   {typeId});
    for (const char* prefix : {"QX_TEXT_FIELD", "QX_DETAIL_TEXT_FIELD"})
        for (int i = 1; i <= 12; ++i)
            n += Count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(prefix) + QString::number(i)
                           + QStringLiteral("_TABLE WHERE ARCHIVE_TYPE_ID = ?"),
                       {typeId});
    return n;
}

// Seen from another workstation: true when it gets the type table's writer lock at
// once and no other session of the database waits inside an open transaction.
bool TypeTableFreeFor(const QString& connection, bool postgres)
{
    // The false keeps Qt from opening the connection by itself: if it is not open already, the
    // queries fail and the answer is false.
    QSqlQuery q(QSqlDatabase::database(connection, false));
    // The try variant of the lock returns at once instead of waiting, and being bound to the
    // transaction it is released when this single statement ends, so the probe holds nothing back.
    // The pattern 'idle in transaction%' also covers sessions whose transaction has failed but is
    // not yet rolled back. The probe's own session is left out by its pid.
    if (postgres)
        return q.exec(QStringLiteral("SELECT pg_try_advisory_xact_lock(hashtext('QX_ARCHIVE_TYPE_TABLE')) AND NOT EXISTS "
                                     "(SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                                     "pg_backend_pid() AND state LIKE 'idle in transaction%')"))
            && q.next() && q.value(0).toBool();
    // BEGIN IMMEDIATE asks for SQLite's single writer lock. With a busy timeout of 0 it fails at
    // once if another connection has it, instead of waiting for a save that is itself waiting for
    // this probe to return.
    if (!q.exec(QStringLiteral("PRAGMA busy_timeout = 0")) || !q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    // Gives the writer lock back straight away; kept, it would block the window's next attempt to
    // save.
    return q.exec(QStringLiteral("ROLLBACK"));
}

} // namespace

// Each test slot is paired with a _data slot that repeats its rows for the database backends. A
// test seeds its own schema, opens the window, calls the button handlers directly and then
// compares three things: the messages recorded, the rows in the database, and the state of the
// window and its tree.
class TestArchiveTypeForm : public QObject {
    Q_OBJECT

private slots:
    // The id is the parent's followed by the next three digits among its
    // children; the order number the largest among them plus one. Rows under
    // other parents, deeper rows and gaps do not change it.
    void newIdAndOrderUnderTheParent_data()
    {
        // Filled in by ForEachBackend: the rows below stream values for the four other columns
        // only.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("rows"); // "id:order"
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("order");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // With no types at all, numbering starts at 001 and order 1.
            row("first child of the root") << QStringList{} << Root << "001" << "1";
            // The children of the root are 001 and 003. The largest id gives 004, so the free 002
            // is not reused; the largest order 7 gives 8, and the 9 of the deeper 003001 does not
            // count.
            row("after a gap among top-level types") << QStringList{"001:1", "003:7", "003001:9"} << Root << "004"
                << "8";
            // The largest child 001003 gives 001004 and the orders 1 and 2 give 3. The order 5 of
            // 002007 belongs to another parent.
            row("under 001 with 001001 and 001003") << QStringList{"001:1", "001001:1", "001003:2", "002:2", "002007:5"}
                << "001" << "001004"
                << "3";
            // One child, 001002 with order 4, gives 001003 and 5. The 8 of the grandchild
            // 001002009 must not lead to 9.
            row("grandchildren are not children") << QStringList{"001:1", "001002:4", "001002009:8"} << "001"
                << "001003" << "5";
            row("first child of a leaf") << QStringList{"001:1", "001001:1"} << "001001"
                                                       << "001001001" << "1";
            // The deepest add allowed: the new id has twelve digits, four levels of three. The
            // next level down is refused in addRefusals.
            row("under a third-level type") << QStringList{"001:1", "001001:1", "001001001:1", "001001001005:3"}
                << "001001001"
                << "001001001006" << "4";
        });
    }
    void newIdAndOrderUnderTheParent()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, parent);
        QFETCH(QString, id);
        QFETCH(QString, order);
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // Parents are listed before their children. The seeded names all start with 类别, so the 新类别
        // added later can be told from them.
        for (const QString& row : rows) {
            const QStringList parts = row.split(QLatin1Char(':'));
            QVERIFY(AddTypeById(parts[0], QStringLiteral("类别") + parts[0], parts[1].toInt()));
        }
        // Created before the window so that messages shown while it opens are recorded as well.
        TMessageRecorder rec;
        TOpenTypeForm form;
        QVERIFY(form.select(parent));
        form->button_addClick(nullptr);
        // If the add was refused, the refusal's own text becomes the failure message.
        QVERIFY2(form->Query->Inserting(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        // Id, order, parent and creator must be filled in by the add itself, before the user has
        // typed anything.
        QCOMPARE(form->Query->Text(QStringLiteral("ARCHIVE_TYPE_ID")), id);
        QCOMPARE(form->Query->Text(QStringLiteral("ORDER_ID")), order);
        QCOMPARE(form->Query->Text(QStringLiteral("PRIOR_ID")), parent);
        QCOMPARE(form->Query->Text(QStringLiteral("CREATE_NAME")), QStringLiteral("管理员"));
        // Panel2 is locked while the record is open; the save further down must release it.
        QVERIFY(!form->Panel2->isEnabled());

        form->Query->SetText(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("新类别"));
        form->button_saveClick(nullptr);
        QVERIFY2(!form->Query->InEditOrInsert(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QVERIFY(rec.IsEmpty());
        // Read back from the database, because the fields of the window would show the typed
        // values even if nothing had been stored.
        QCOMPARE(Text(QStringLiteral("SELECT PRIOR_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?"), {id}),
                 parent);
        QCOMPARE(Text(QStringLiteral("SELECT ORDER_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?"), {id}),
                 order);
        QVERIFY(form->Panel2->isEnabled());
        // The tree follows (a parent that has not read its children yet reads
        // the new one when opened), and the fields show the parent again.
        if (QTreeWidgetItem* node = form->QXTreeView->FindNodeById(parent))
            node->setExpanded(true);
        QVERIFY(form->QXTreeView->FindNodeById(id));
        // Exactly one: the new node must not appear twice, once added by the save and once read
        // when the parent is opened.
        QCOMPARE(form.childNames(parent).count(QStringLiteral("新类别")), 1);
        QCOMPARE(form->QXTreeView->FindNodeById(id)->text(0), QStringLiteral("新类别"));
        QCOMPARE(form->SelectedTypeId, parent);
    }

    // The ids used here are seeded in addRefusals. An empty selection means that no node is
    // current, which is not the same as the root being selected.
    void addRefusals_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("messages");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("no node") << "" << QStringList{QStringLiteral("必须选择一个节点")};
            // Twelve digits make four levels, so a child of this type would be on a fifth.
            row("under a fourth-level type") << "001001001001"
                                                           << QStringList{QStringLiteral("挡案类别只能有四级")};
            // A 1000th child would break the three-digit structure of the ids.
            row("after child 999") << "002"
                << QStringList{QStringLiteral("记录编号字段的编号已达到最大值，不能再增加新的编号"),
                               QStringLiteral("数据插入错误")};
        });
    }
    void addRefusals()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, messages);
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // The single child 002999 is enough to reach the limit, since the next id follows from the
        // largest one and not from the number of children. The seeds do not pass through the
        // window's checks, so 001 and 002 may share order 1.
        for (const char* id : {"001", "001001", "001001001", "001001001001", "002", "002999"})
            QVERIFY(AddTypeById(QString::fromLatin1(id), QStringLiteral("类别"), 1));
        TMessageRecorder rec;
        TOpenTypeForm form;
        QVERIFY(form.select(selected));
        // Whether the handler aborts or simply returns is left open here; the messages and the
        // untouched state below are what counts.
        Aborted([&] { form->button_addClick(nullptr); });
        QCOMPARE(rec.Texts(), messages);
        QVERIFY(!form->Query->InEditOrInsert());
        QVERIFY(form->Panel2->isEnabled());
    }

    void siblingOrderMustBeUnique_data() { QxTest::AddBackendRows(); }
    void siblingOrderMustBeUnique()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(AddTypeById(QStringLiteral("001"), QStringLiteral("文书档案"), 1));
        QVERIFY(AddTypeById(QStringLiteral("001001"), QStringLiteral("永久"), 1));
        QVERIFY(AddTypeById(QStringLiteral("002"), QStringLiteral("会计档案"), 2));
        TMessageRecorder rec;
        TOpenTypeForm form;
        QVERIFY(form.select(Root));
        // Prepares type 003, whose proposed order would be 3; the test overwrites it with the 2
        // that 002 already has.
        form->button_addClick(nullptr);
        form->Query->SetText(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("科技档案"));
        form->Query->SetText(QStringLiteral("ORDER_ID"), QStringLiteral("2"));
        QVERIFY(Aborted([&] { form->button_saveClick(nullptr); }));
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("序号重复")});
        // The refusal leaves the typed row open for correction instead of dropping it.
        QVERIFY(form->Query->Inserting());
        // Still the three seeded types, and no catalogue entries for 003: the refusal comes before
        // anything is stored.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE")), 3);
        QCOMPARE(catalogueRows(QStringLiteral("003")), 0);
        // The open record has to go first, because the tree is disabled for as long as there is
        // one.
        form->Query->CancelRecord();

        // The same number under another parent is no clash.
        rec.Clear();
        QVERIFY(form.select(QStringLiteral("002")));
        form->button_addClick(nullptr);
        form->Query->SetText(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("凭证"));
        // Order 1 is already held by 001 under the root and by 001001 under 001, but 002 has no
        // children yet, so the new 002001 may take it.
        form->Query->SetText(QStringLiteral("ORDER_ID"), QStringLiteral("1"));
        form->button_saveClick(nullptr);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QCOMPARE(Text(QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?"),
                      {QStringLiteral("002001")}),
                 QStringLiteral("凭证"));
    }

    // A new top-level type whose order number is taken: the refusal waits on the user
    // with nothing held, so other workstations go on writing types meanwhile. The
    // number is taken before the save, or during it (after the first check, before
    // the write); once it is free the same row saves with its templates.
    void orderRefusalHoldsNothing_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<bool>("duringSave");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("taken before the save") << false;
            row("taken during the save") << true;
        });
    }
    void orderRefusalHoldsNothing()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QFETCH(bool, duringSave);
        // The templates of a new top-level type are copied from these defaults, and the successful
        // save at the end needs them.
        QVERIFY(SeedDefaultTemplates());
        QVERIFY(AddTypeById(QStringLiteral("001"), QStringLiteral("文书档案"), 1));
        // A typed number (a generated one taken meanwhile is generated again, silently).
        const auto takeOrderFour = [] { return AddArchiveType(QStringLiteral("009"), QStringLiteral("会计档案"), Root, 4); };
        if (!duringSave)
            QVERIFY(takeOrderFour());
        const QString other = QStringLiteral("other_workstation");
        // A separate connection is essential: the session that holds a lock could take it again,
        // so the check has to come from another one.
        QVERIFY(db.OpenSecondConnection(other));
        TMessageRecorder rec;
        QList<bool> freeWhileShown;
        // Runs while the message is on show, that is, in the middle of the save. The result is
        // stored and compared later, since a QVERIFY in here would leave just the lambda and not
        // the test.
        rec.OnShow = [&](const TRecordedMessage&) { freeWhileShown << TypeTableFreeFor(other, db.IsPostgres()); };
        {
            // The inner scope destroys the window before the second connection is removed.
            TOpenTypeForm form;
            QVERIFY(form.select(Root));
            form->button_addClick(nullptr);
            const QString id = form->Query->Text(QStringLiteral("ARCHIVE_TYPE_ID"));
            // With 009 already stored the next id is 010; when it is stored during the save, the
            // add has seen only 001 and proposes 002.
            QCOMPARE(id, QString::fromLatin1(duringSave ? "002" : "010"));
            form->Query->SetText(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("科技档案"));
            // Differs from the number generated in both cases: orders 1 and 4 would give 5, order
            // 1 alone gives 2. So the 4 counts as typed by the user.
            form->Query->SetText(QStringLiteral("ORDER_ID"), QStringLiteral("4"));
            // BeforePost is called inside the save, which places the other type exactly between
            // the first order check and the write.
            if (duringSave)
                form->Query->BeforePost = [&](TQXQuery*) { QVERIFY(takeOrderFour()); };
            QVERIFY(Aborted([&] { form->button_saveClick(nullptr); }));
            QCOMPARE(rec.Texts(), QStringList{QStringLiteral("序号重复")});
            // One entry, and it is true: there was a single message, and the type table could be
            // written while it was shown.
            QCOMPARE(freeWhileShown, QList<bool>{true});
            QVERIFY(form->Query->Inserting());
            QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_NAME = ?"),
                           {QStringLiteral("科技档案")}),
                     0);
            QCOMPARE(catalogueRows(id), 0);

            // Without this the second save would try to insert type 009 once more.
            form->Query->BeforePost = nullptr;
            rec.Clear();
            // Free in both cases, since the orders taken are 1 and 4.
            form->Query->SetText(QStringLiteral("ORDER_ID"), QStringLiteral("3"));
            form->button_saveClick(nullptr);
            QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
            QVERIFY(!form->Query->InEditOrInsert());
            // The corrected row keeps the id it was given at the add.
            QCOMPARE(Text(QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_NAME = ?"),
                          {QStringLiteral("科技档案")}),
                     id);
            QCOMPARE(catalogueRows(id), 5);
        }
        // No query or handle may still use the connection when it is removed. The probe's query
        // has ended with its function, and the handle closed here is a temporary that is gone
        // after the statement.
        QSqlDatabase::database(other, false).close();
        QSqlDatabase::removeDatabase(other);
    }

    // Exactly five catalogue rows with the given names and kinds, and five
    // template rows byte-equal to the defaults; a second save adds none, and
    // an index already catalogued is left as it is.
    void newTopLevelTypeGetsItsFiveTemplates_data() { QxTest::AddBackendRows(); }
    void newTopLevelTypeGetsItsFiveTemplates()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(SeedDefaultTemplates());
        TMessageRecorder rec;
        TOpenTypeForm form;
        QVERIFY(form.select(Root));
        // The first type in an empty table, so its id is 001.
        form.addAndSave(QStringLiteral("文书档案"));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE")), 5);
        // One line per template: catalogue index (type id plus suffix), name, kind, table that
        // receives the copy, and PRINT_ID of the default it is copied from. The sources do not
        // simply follow the lines: 001L comes from ...011 and 001N from ...010.
        const struct {
            const char* index;
            const char* name;
            const char* type;
            const char* table;
            const char* source;
        } expected[] = {
            {"001", "档案资料", "M", "SYS_PRINT_ARCHIVE_MASTER_TABLE", "200700000007"},
            {"001Q", "档案明细资料查询报表", "M", "SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE", "200700000008"},
            {"001D", "档案明细资料报表", "MD", "SYS_PRINT_ARCHIVE_DETAIL_TABLE", "200700000009"},
            {"001L", "档案借阅资料", "M", "SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE", "200700000011"},
            {"001N", "档案借阅单", "MD", "SYS_PRINT_ARCHIVE_LEND_TABLE", "200700000010"},
        };
        for (const auto& e : expected) {
            const QString index = QString::fromLatin1(e.index);
            QSqlQuery row = OpenSqlOnDatabase(
                QXDatabaseName,
                QStringLiteral("SELECT PRINT_ID, PRINT_NAME, PRINT_TYPE FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ?"),
                {index});
            QVERIFY2(row.next(), e.index);
            // PRINT_ID and PRINT_INDEX must be equal, because the template is looked up by the
            // same key in its own table further down.
            QCOMPARE(row.value(0).toString(), index);
            QCOMPARE(row.value(1).toString(), QString::fromUtf8(e.name));
            QCOMPARE(row.value(2).toString(), QString::fromLatin1(e.type));
            const QString table = QString::fromLatin1(e.table);
            // Counts the whole table without a filter, so a copy stored under a wrong id would
            // show up too.
            QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ") + table), 1);
            QCOMPARE(Blob(QStringLiteral("SELECT PRINT_TABLE FROM ") + table + QStringLiteral(" WHERE PRINT_ID = ?"),
                          {index}),
                     Blob(QStringLiteral("SELECT PRINT_TABLE FROM SYS_PRINT_ARCHIVE_TABLE WHERE PRINT_ID = ?"),
                          {QString::fromLatin1(e.source)}));
        }

        // Saving the type again (an edit) adds nothing.
        QVERIFY(form.select(QStringLiteral("001")));
        // An edit goes through the same save handler as an add, so this shows that templates are
        // made for new types and not for every save.
        form->button_editClick(nullptr);
        form->Query->SetText(QStringLiteral("NOTE"), QStringLiteral("改过"));
        form->button_saveClick(nullptr);
        QVERIFY(!form->Query->InEditOrInsert());
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE")), 5);
        QCOMPARE(templateRows(QStringLiteral("001")), 5);

        // An index that exists already is skipped, its template untouched.
        const QByteArray own("own template");
        // Only 001 exists, so the next top-level type will be 002; its entry 002D is put in place
        // before the type itself.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_ID, PRINT_INDEX, PRINT_NAME, PRINT_TYPE) "
                                    "VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("002D"), QStringLiteral("002D"), QStringLiteral("自己的"), QStringLiteral("MD")}));
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_PRINT_ARCHIVE_DETAIL_TABLE (PRINT_ID, PRINT_TABLE) VALUES (?, ?)"),
                     {QStringLiteral("002D"), own}));
        QVERIFY(form.select(Root));
        form.addAndSave(QStringLiteral("会计档案"));
        QVERIFY(!form->Query->InEditOrInsert());
        // The one entry that was there plus four new ones. A second 002D would make it 6.
        QCOMPARE(catalogueRows(QStringLiteral("002")), 5);
        QCOMPARE(Text(QStringLiteral("SELECT PRINT_NAME FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ?"),
                      {QStringLiteral("002D")}),
                 QStringLiteral("自己的"));
        QCOMPARE(Blob(QStringLiteral("SELECT PRINT_TABLE FROM SYS_PRINT_ARCHIVE_DETAIL_TABLE WHERE PRINT_ID = ?"),
                      {QStringLiteral("002D")}),
                 own);
        QCOMPARE(templateRows(QStringLiteral("002")), 5);

        // A lower type gets no templates.
        QVERIFY(form.select(QStringLiteral("001")));
        form.addAndSave(QStringLiteral("永久"));
        QVERIFY(!form->Query->InEditOrInsert());
        QCOMPARE(catalogueRows(QStringLiteral("001001")), 0);
        // Five for 001 and five for 002, none for the lower type 001001.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE")), 10);
    }

    // The last template insert fails after the type row and four templates
    // were written: nothing of it stays, the row stays in the window as typed,
    // and once the fault is gone the same row saves.
    void failureAfterTheTypeRowStoresNothing_data() { QxTest::AddBackendRows(); }
    void failureAfterTheTypeRowStoresNothing()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(SeedDefaultTemplates());
        // The last table in the list is chosen so that as much as possible has been written before
        // the fault strikes.
        const QString lastTarget = TypeTemplates().last().TargetTable;
        QVERIFY(InjectInsertFailure(db.IsPostgres(), lastTarget));
        TMessageRecorder rec;
        TOpenTypeForm form;
        QVERIFY(form.select(Root));
        form->button_addClick(nullptr);
        form->Query->SetText(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("文书档案"));
        form->Query->SetText(QStringLiteral("NOTE"), QStringLiteral("备注一"));
        bool raised = false;
        // Caught by type instead of with Aborted: the database error itself has to reach the
        // caller, and an exception of another type would not pass as success.
        try {
            form->button_saveClick(nullptr);
        } catch (const EDatabaseError&) {
            raised = true;
        }
        QVERIFY(raised);
        // Zero in the type table, the catalogue and the template tables shows that they are
        // written in one transaction. Had the type row been committed on its own, this first count
        // would be 1.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE")), 0);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE")), 0);
        QCOMPARE(templateRows(QStringLiteral("001")), 0);
        // The window must still be in the state before the save: record open, typed values and id
        // kept, Panel2 locked and no node in the tree for a type that was never stored.
        QVERIFY(form->Query->Inserting());
        QCOMPARE(form->Query->Text(QStringLiteral("ARCHIVE_TYPE_NAME")), QStringLiteral("文书档案"));
        QCOMPARE(form->Query->Text(QStringLiteral("ARCHIVE_TYPE_ID")), QStringLiteral("001"));
        QVERIFY(!form->Panel2->isEnabled());
        QVERIFY(!form->QXTreeView->FindNodeById(QStringLiteral("001")));

        QVERIFY(RemoveInjectedFailure(db.IsPostgres(), lastTarget));
        // Nothing is typed again, so the note read back below proves that the values survived the
        // failed save.
        form->button_saveClick(nullptr);
        QVERIFY(!form->Query->InEditOrInsert());
        QCOMPARE(Text(QStringLiteral("SELECT NOTE FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?"),
                      {QStringLiteral("001")}),
                 QStringLiteral("备注一"));
        QCOMPARE(catalogueRows(QStringLiteral("001")), 5);
        QCOMPARE(templateRows(QStringLiteral("001")), 5);
        QVERIFY(form->QXTreeView->FindNodeById(QStringLiteral("001")));
    }

    // 增加F5 and 编辑F6 with the tree in hand put the focus in the type's name: the first
    // name typed is not lost to the tree, which is disabled meanwhile.
    void addAndEditStartInTheName_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Latin letters, because each one is sent as a single key press through toLatin1.
            row("add") << int(Qt::Key_F5) << "ab";
            row("edit") << int(Qt::Key_F6) << "xy";
        });
    }
    void addAndEditStartInTheName()
    {
        QFETCH(int, key);
        QFETCH(QString, typed);
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(AddTypeById(QStringLiteral("001"), QStringLiteral("文书档案"), 1));
        // The clerk's right to change types, which the tool buttons follow.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD) VALUES (?, ?, ?)"),
                     {CurrentUserID, CurrentUserName, QStringLiteral("-")}));
        // ADD_RIGHT is the only right granted, and it has to be enough for both keys, add as well
        // as edit.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT) "
                                    "VALUES (?, 1, 1, ?)"),
                     {CurrentUserID, QStringLiteral("是")}));
        TMessageRecorder rec;
        TOpenTypeForm form;
        form->activateWindow();
        // Keyboard focus exists only in an active window; without the wait the focus check below
        // could fail by chance.
        QVERIFY(QTest::qWaitForWindowActive(form.form));
        QVERIFY(form.select(QStringLiteral("001")));
        form->QXTreeView->setFocus();
        // Sent to the window and not to a particular widget, so the key takes the normal way
        // through shortcuts and focus. Sending it to the edit field would hide the very loss this
        // test looks for.
        QTest::keyClick(form->windowHandle(), Qt::Key(key));
        QVERIFY2(form->Query->InEditOrInsert(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QCOMPARE(QApplication::focusWidget(), form->QXDBEdit1);
        // When editing, the field already holds 文书档案. Selecting it makes the typed letters replace
        // the old name instead of being added to it.
        form->QXDBEdit1->selectAll();
        for (QChar c : typed)
            QTest::keyClick(form->windowHandle(), c.toLatin1());
        // Read from the record, not from the edit field: the letters must have arrived there
        // without the field being left first.
        QCOMPARE(form->Query->Text(QStringLiteral("ARCHIVE_TYPE_NAME")), typed);
        QVERIFY(rec.IsEmpty());
    }

    void editRenamesTheNode_data() { QxTest::AddBackendRows(); }
    void editRenamesTheNode()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(AddTypeById(QStringLiteral("001"), QStringLiteral("文书档案"), 1));
        QVERIFY(AddTypeById(QStringLiteral("001001"), QStringLiteral("永久"), 1));
        TMessageRecorder rec;
        TOpenTypeForm form;
        QVERIFY(form.select(QStringLiteral("001001")));
        form->button_editClick(nullptr);
        QVERIFY(form->Query->Editing());
        QVERIFY(!form->Panel2->isEnabled());
        form->Query->SetText(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("长期"));
        form->button_saveClick(nullptr);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        // A list of exactly one name shows that the node was renamed in place, with neither the
        // old name left nor a second node added.
        QCOMPARE(form.childNames(QStringLiteral("001")), QStringList{QStringLiteral("长期")});
        QCOMPARE(form->QXTreeView->GetNodeName(form->QXTreeView->FindNodeById(QStringLiteral("001001"))),
                 QStringLiteral("长期"));
        // The edit must also store who made it.
        QCOMPARE(Text(QStringLiteral("SELECT EDIT_NAME FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?"),
                      {QStringLiteral("001001")}),
                 QStringLiteral("管理员"));
        // The root is not a type: editing it does nothing.
        QVERIFY(form.select(Root));
        form->button_editClick(nullptr);
        QVERIFY(!form->Query->InEditOrInsert());
    }

    void deleteRefusals_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("message");
        // The seeds in deleteRefusals are the same for each row; the selected type alone decides
        // which refusal applies. 001 has the child 001001, 001001 has a volume in the archive
        // table, and 002 has one in the intake table.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("no node") << "" << QStringLiteral("必须选择一个节点");
            row("root") << Root << QStringLiteral("根节点不能删除");
            row("with children") << "001" << QStringLiteral("请先删除该挡案类别的下级档案类别");
            row("with volumes") << "001001"
                                              << QStringLiteral("档案数据库中有对该档案类别的档案记录，该档案类别不能删除");
            row("with intake volumes") << "002"
                << QStringLiteral("EXCEL资料导入管理的临时档案数据库中有对该档案类别的档案记录，该档案类别不能删除");
        });
    }
    void deleteRefusals()
    {
        QFETCH(QString, selected);
        QFETCH(QString, message);
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(AddTypeById(QStringLiteral("001"), QStringLiteral("文书档案"), 1));
        QVERIFY(AddTypeById(QStringLiteral("001001"), QStringLiteral("永久"), 1));
        QVERIFY(AddTypeById(QStringLiteral("002"), QStringLiteral("会计档案"), 2));
        QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                    "ARCHIVE_ID) VALUES (?, ?, ?)"),
                     {QStringLiteral("R1"), QStringLiteral("001001"), QStringLiteral("A-1")}));
        QVERIFY(Exec(QStringLiteral("INSERT INTO QX_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                    "ARCHIVE_ID) VALUES (?, ?, ?)"),
                     {QStringLiteral("T1"), QStringLiteral("002"), QStringLiteral("B-1")}));
        TMessageRecorder rec;
        // A yes is ready in case the confirmation is asked. Since the refusal must be the only
        // message recorded, the test also proves that the user is not asked about a deletion that
        // cannot take place.
        rec.Answer(true);
        TOpenTypeForm form;
        QVERIFY(form.select(selected));
        QVERIFY(Aborted([&] { form->button_deleteClick(nullptr); }));
        QCOMPARE(rec.Texts(), QStringList{message});
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE")), 3);
        // No selection and the root stand for no type, so there is no node to look up for them.
        if (!selected.isEmpty() && selected != Root)
            QVERIFY(form->QXTreeView->FindNodeById(selected));
    }

    // Deleting a top-level type takes its field rows, its 24 value lists and
    // its templates with their catalogue rows, and nothing of another type.
    void deleteCleansUpTheTopLevelType_data() { QxTest::AddBackendRows(); }
    void deleteCleansUpTheTopLevelType()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QVERIFY(SeedDefaultTemplates());
        TMessageRecorder rec;
        {
            // The types are created through the window, so their templates come from the real
            // save. The window is closed again before more rows are added behind its back.
            TOpenTypeForm form;
            QVERIFY(form.select(Root));
            form.addAndSave(QStringLiteral("文书档案"));
            // The selection is back on the root after the first save, so this type becomes 002 and
            // not 001001.
            form.addAndSave(QStringLiteral("会计档案"));
            QVERIFY(form.select(QStringLiteral("002")));
            form.addAndSave(QStringLiteral("凭证"));
        }
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QVERIFY(AddOwnedRows(QStringLiteral("001")));
        QVERIFY(AddOwnedRows(QStringLiteral("002")));
        // 2 field rows plus 24 value lists. Checked before deleting, since the zeros expected
        // later would mean nothing if the rows had never been there.
        QCOMPARE(ownedRows(QStringLiteral("001")), 26);
        QCOMPARE(templateRows(QStringLiteral("001")), 5);

        TOpenTypeForm form;
        // A lower type leaves the rows of its top-level type in place.
        QVERIFY(form.select(QStringLiteral("002001")));
        rec.Answer(true);
        form->button_deleteClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("请确认是否删除 ?")});
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?"),
                       {QStringLiteral("002001")}),
                 0);
        QCOMPARE(ownedRows(QStringLiteral("002")), 26);
        QCOMPARE(templateRows(QStringLiteral("002")), 5);
        QVERIFY(!form->QXTreeView->FindNodeById(QStringLiteral("002001")));
        // After a deletion the parent of the deleted type is selected.
        QCOMPARE(form->SelectedTypeId, QStringLiteral("002"));

        rec.Clear();
        QVERIFY(form.select(QStringLiteral("001")));
        // The yes is given anew for each deletion, after the recorder has been cleared.
        rec.Answer(true);
        form->button_deleteClick(nullptr);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("请确认是否删除 ?")});
        // Only 002 is left; its child 002001 went with the first deletion.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE")), 1);
        QCOMPARE(ownedRows(QStringLiteral("001")), 0);
        QCOMPARE(templateRows(QStringLiteral("001")), 0);
        QCOMPARE(catalogueRows(QStringLiteral("001")), 0);
        // The counts of 002 are unchanged, which would not be so if a delete lacked its filter on
        // the type.
        QCOMPARE(ownedRows(QStringLiteral("002")), 26);
        QCOMPARE(templateRows(QStringLiteral("002")), 5);
        QCOMPARE(catalogueRows(QStringLiteral("002")), 5);
        // The five defaults must survive, because later top-level types are copied from them.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_TABLE")), 5);
        QCOMPARE(form.childNames(Root), QStringList{QStringLiteral("会计档案")});
        QCOMPARE(form->SelectedTypeId, Root);

        // Answering no deletes nothing.
        rec.Clear();
        QVERIFY(form.select(QStringLiteral("002")));
        rec.Answer(false);
        // Whether a no ends in an abort is not asserted; what matters is that the type and its
        // node are still there.
        Aborted([&] { form->button_deleteClick(nullptr); });
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE")), 1);
        QVERIFY(form->QXTreeView->FindNodeById(QStringLiteral("002")));
    }

    // The tree as the administrator sees it: three levels open. With
    // QX_SCREENSHOT_DIR set the window is also written there as a picture.
    void threeLevelTree_data() { QxTest::AddBackendRows(); }
    void threeLevelTree()
    {
        TAdminSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // Sibling orders run in step with the ids, so the expected lists below are the same by
        // either.
        QVERIFY(AddTypeById(QStringLiteral("001"), QStringLiteral("文书档案"), 1));
        QVERIFY(AddTypeById(QStringLiteral("001001"), QStringLiteral("永久"), 1));
        QVERIFY(AddTypeById(QStringLiteral("001001001"), QStringLiteral("2020年"), 1));
        QVERIFY(AddTypeById(QStringLiteral("001001002"), QStringLiteral("2021年"), 2));
        QVERIFY(AddTypeById(QStringLiteral("001002"), QStringLiteral("长期"), 2));
        QVERIFY(AddTypeById(QStringLiteral("002"), QStringLiteral("会计档案"), 2));
        QVERIFY(AddTypeById(QStringLiteral("002001"), QStringLiteral("凭证"), 1));
        QVERIFY(AddTypeById(QStringLiteral("003"), QStringLiteral("科技档案"), 3));
        // "编辑" and "打印" for the program.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER) VALUES (?, ?, ?, ?)"),
                     {CurrentUserID, CurrentUserName, QStringLiteral("-"), QStringLiteral("是")}));
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, "
                                    "BROWSE_RIGHT, PRINT_RIGHT) VALUES (?, 1, 1, ?, ?, ?)"),
                     {CurrentUserID, QStringLiteral("是"), QStringLiteral("是"), QStringLiteral("是")}));
        TMessageRecorder rec;
        TOpenTypeForm form;
        // The rights granted above must be in force as soon as the window is open, without a node
        // being selected.
        for (TQXToolButton* b : {form->button_add, form->button_edit, form->button_delete})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(form->button_print->isEnabled());
        QVERIFY(!form->button_find->isVisible());
        QCOMPARE(form.childNames(Root),
                 (QStringList{QStringLiteral("文书档案"), QStringLiteral("会计档案"), QStringLiteral("科技档案")}));
        // Opens 001 and 001001 on the way, so the children of 001001 have been read when they are
        // compared next.
        QVERIFY(form.select(QStringLiteral("001001002")));
        QCOMPARE(form.childNames(QStringLiteral("001001")),
                 (QStringList{QStringLiteral("2020年"), QStringLiteral("2021年")}));
        // The edit fields follow the selected node: QXDBEdit1 shows its name and QXDBEdit3 its
        // order number.
        QCOMPARE(form->QXDBEdit1->text(), QStringLiteral("2021年"));
        QCOMPARE(form->QXDBEdit3->text(), QStringLiteral("2"));
        // A node with children offers them before it is opened; a leaf does not.
        QTreeWidgetItem* accounting = form->QXTreeView->FindNodeById(QStringLiteral("002"));
        // The one child is the placeholder and not 002001, which is read when 002 is opened.
        QCOMPARE(accounting->childCount(), 1);
        QVERIFY(TQXTreeView::IsPlaceholder(accounting->child(0)));
        QCOMPARE(form->QXTreeView->FindNodeById(QStringLiteral("003"))->childCount(), 0);
        const QString dir = qEnvironmentVariable("QX_SCREENSHOT_DIR");
        // Unset and empty count the same: no picture is written and the test is otherwise
        // unchanged.
        if (!dir.isEmpty()) {
            form->resize(800, 580);
            // The backend is part of the file name, so the run on one database does not overwrite
            // the picture of the other.
            QVERIFY(form->grab().save(QDir(dir).filePath(QStringLiteral("archive-type-form-%1.png").arg(db.Backend()))));
        }
        QVERIFY(rec.IsEmpty());
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this .cpp and not in a
// header; without it the class would lack its meta-object code and fail to link.
QX_TEST_MAIN(TestArchiveTypeForm)
#include "test_archivetypeform.moc"
