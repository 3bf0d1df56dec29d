// The base forms: rights and buttons, function keys, close refusal, first-show
// preparation, placement, focus moving, the pop-up list and record editor, and
// the input-method appliers.
#include "QXApplicationUnit.h"
#include "DialectUnit.h"
#include "ExceptionUnit.h"
#include "FindFormDialogUnit.h"
#include "ImeUnit.h"
#include "ImesFormUnit.h"
#include "MessageRecorder.h"
#include "QXAppPopFormUnit.h"
#include "QXBasePopEditShowFormUnit.h"
#include "QXDFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXFun.h"
#include "QXLEditUnit.h"
#include "QXNDBGridUnit.h"
#include "QXMainUnit.h"
#include "QXQueryUnit.h"
#include "QxComponentFileUnit.h"
#include "QxComponentFunUnit.h"
#include "TestDatabase.h"
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include "QXPanelUnit.h"
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QDialog>
#include <QApplication>
#include <QToolBar>
#include "QXColorUnit.h"

// Shows real windows, sends them keys, clicks and close calls, and then reads button states,
// messages and record-set state. Small subclasses of the forms count or record the calls that
// reach them, so a test can see what a form did by itself. A test that needs data opens its
// backend first, then creates tables and rows, and only then opens a query. Rights, tags and other
// settings go in before the first show, because that is when a form takes them up. The user id,
// server clock and input-method settings are globals shared by the tests, so a test that depends
// on one sets it first.
class TWorkspace : public TQXDForm {
    Q_OBJECT
public:
    explicit TWorkspace(QWidget* owner = nullptr) : TQXDForm(owner) { setObjectName(QStringLiteral("Workspace")); }
    // Counts runs of FormShow, not show events: after show, hide and show again it is expected to
    // be 1.
    int Shows = 0;
    int QueryOpenAtDestroy = -1;
    // Points to a flag that belongs to the test. Closing frees the window, so a result kept in its
    // own fields could not be read afterwards. Null means that nobody asks.
    bool* DestroySeen = nullptr;
    void FormShow() override
    {
        TQXDForm::FormShow();
        ++Shows;
    }
    // Called while the form closes. It looks at the query at that very moment, which lets
    // closeWhileEditing check that the record set was closed before this handler ran.
    void FormDestroy() override
    {
        QueryOpenAtDestroy = Query->Active();
        if (DestroySeen)
            *DestroySeen = !Query->Active();
    }
};

// A window whose handlers count the calls that reach it after its own destructor ran.
class TProbeWindow : public TQXDForm {
    Q_OBJECT
public:
    // Static, together with the list below, because both are used after the window is deleted. The
    // constructor resets them, so a second data row starts from nothing.
    static inline bool Gone = false;
    static inline QStringList LateCalls;
    explicit TProbeWindow(QWidget* owner = nullptr) : TQXDForm(owner)
    {
        Gone = false;
        LateCalls.clear();
        // The lambda captures nothing and touches statics only, so it can still run and report
        // when the window it was made for has been destroyed.
        auto late = [](const char* what) {
            if (Gone)
                LateCalls << QString::fromLatin1(what);
        };
        Query->AfterScroll = [late](TQXQuery*) { late("after scroll"); };
        Query->AfterOpen = [late](TQXQuery*) { late("after open"); };
        DS->OnStateChange = [late](QObject*) { late("state change"); };
        // Connections with this as context are dropped in the QObject destructor, which runs after
        // the destructor of this class. A reset emitted between the two would still arrive here
        // and be recorded.
        connect(Query, &QAbstractItemModel::modelReset, this, [late] { late("model reset"); });
        connect(Query, &TQXQuery::CurrentRowChanged, this, [late] { late("row changed"); });
        connect(DS, &QObject::destroyed, this, [late] { late("data source destroyed"); });
    }
    // A derived destructor body runs before the base destructors, so whatever the base class
    // triggers while it closes and frees its members counts as late.
    ~TProbeWindow() override { Gone = true; }
};

// The overrides do not call the base handlers, so a button leaves its name in the list but changes
// no data and closes nothing. A key that fired twice would show up as "add,add".
class TCountingEditor : public TQXBasePopEditShowForm {
    Q_OBJECT
public:
    using TQXBasePopEditShowForm::TQXBasePopEditShowForm;
    QStringList Pressed;
    void Button_addClick(QObject*) override { Pressed << QStringLiteral("add"); }
    void button_editClick(QObject*) override { Pressed << QStringLiteral("edit"); }
    void button_deleteClick(QObject*) override { Pressed << QStringLiteral("delete"); }
    void button_saveClick(QObject*) override { Pressed << QStringLiteral("save"); }
    void button_cancelClick(QObject*) override { Pressed << QStringLiteral("cancel"); }
    void button_OkClick(QObject*) override { Pressed << QStringLiteral("ok"); }
    void button_closeClick(QObject*) override { Pressed << QStringLiteral("close"); }
};

namespace {

// Brings the window to rest after a show or close: queued events run first, then objects marked
// with deleteLater are freed, so a QPointer to a closed form can be tested for null.
void settle()
{
    // Several rounds, since handling one event may post another. The number is fixed, so this
    // never waits for a condition.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Deferred deletions are asked for by type, because processEvents called outside a running
    // event loop leaves them in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A key as the user presses it: to the control that has the focus in the window.
void press(QWidget* form, Qt::Key key)
{
    // focusWidget names the child that holds the focus within this window even if the window is
    // not active, so key tests need no activation. With no such child the key goes to the window
    // itself.
    QWidget* target = form->focusWidget() ? form->focusWidget() : form;
    QTest::keyClick(target, key);
}

// Fills T_ITEMS with A1, A2 and so on, and stops at the first statement that fails. ID is text, so
// with ten or more rows A10 would sort before A2 and record numbers would no longer match the
// names.
bool createItems(int rows)
{
    if (!ExecSqlOnDatabase(QXDatabaseName,
                           "CREATE TABLE T_ITEMS (ID VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(20))"))
        return false;
    for (int i = 1; i <= rows; ++i)
        if (!ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_ITEMS (ID, NAME) VALUES (?, ?)",
                               {QStringLiteral("A%1").arg(i), QStringLiteral("名称%1").arg(i)}))
            return false;
    return true;
}

// Sorted by ID, so that record 1 is A1 and the record numbers the tests expect are the same on
// each backend. It may be called on a query that is still open on another statement.
void openItems(TQXQuery* q)
{
    q->SetSql(QStringLiteral("SELECT ID, NAME FROM T_ITEMS ORDER BY ID"));
    q->Open();
}

void grant(const QString& flags) // ADD..CURRENCY as 1/0 for U1 on 档案管理 / 档案资料录入编辑管理
{
    // One value for each of the seven placeholders, in column order, so the string must have seven
    // characters. "1000100" gives yes to the first and fifth, ADD_RIGHT and PRINT_RIGHT, and no to
    // the rest.
    QVariantList values;
    for (QChar c : flags)
        values << (c == QLatin1Char('1') ? QStringLiteral("是") : QStringLiteral("否"));
    // The row belongs to U1, so prepareRightsDb has to run first. A failing QVERIFY marks the test
    // as failed but returns from this helper only.
    QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                              "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                              "DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
                              "VALUES ('U1', 1, 2, ?, ?, ?, ?, ?, ?, ?)",
                              values));
}

// The schema comes first because the user row needs its table. U1 also becomes the current user, a
// global that stays set after the test.
bool prepareRightsDb()
{
    if (!QxTest::CreateSchema())
        return false;
    CurrentUserID = QStringLiteral("U1");
    return ExecSqlOnDatabase(QXDatabaseName,
                             "INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD) VALUES ('U1', 'U1', 'x')");
}

} // namespace

// Qt Test runs these slots in the order of declaration. A slot ending in _data builds a table, and
// its namesake then runs once per row with fresh local windows, so rows do not share a form.
class TestBaseForms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A fixed moment, so that the year-month and work date a form puts into its query can be
        // compared with constants.
        SetServerClock([] { return QDateTime(QDate(2024, 5, 6), QTime(9, 0)); });
    }
    void cleanupTestCase() { SetServerClock({}); }

    // ---- workspaces ----

    void workspaceButtonsFollowRights_data()
    {
        // The row helper fills this first column itself, which is why the values in the rows below
        // start at "named".
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("row"); // empty: no rights row
        QTest::addColumn<bool>("records");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("check");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // A form without program names keeps its record buttons on but gets neither print nor
            // check. Once it has names, a missing rights row means that everything is refused, as
            // the next row shows.
            row("no program names") << false << "" << true << false << false;
            row("no rights row") << true << "" << false << false << false;
            row("add and print") << true << "1000100" << true << true << false;
            // Only the add right governs the record buttons.
            row("edit and delete without add") << true << "0110000" << false << false << false;
            row("verify only") << true << "0000010" << false << false << true;
        });
    }
    void workspaceButtonsFollowRights()
    {
        QFETCH(bool, named);
        QFETCH(QString, row);
        QFETCH(bool, records);
        QFETCH(bool, print);
        QFETCH(bool, check);
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepareRightsDb());
        // With an empty string no row is inserted at all, which is a different case from a row
        // that says no seven times.
        if (!row.isEmpty())
            grant(row);
        TMessageRecorder rec;
        TWorkspace w;
        if (named) {
            // Both names must be in place before show(), since the first show looks up the rights
            // with them.
            w.ProgramGroupName = QStringLiteral("档案管理");
            w.ProgramName = QStringLiteral("档案资料录入编辑管理");
        }
        w.show();
        QCOMPARE(w.button_add->isEnabled(), records);
        QCOMPARE(w.button_edit->isEnabled(), records);
        QCOMPARE(w.button_delete->isEnabled(), records);
        QCOMPARE(w.button_print->isEnabled(), print);
        // The check button is hidden by design; shown, it keeps the state the rights gave it.
        QVERIFY(!w.button_check->isVisible());
        w.button_check->setVisible(true);
        QCOMPARE(w.button_check->isEnabled(), check);
        // Save is off whatever the rights say, because no record is being edited yet.
        QVERIFY(!w.button_save->isEnabled());
        // The data source holds the rights as well, and both of these follow the add right: with
        // "0110000" the stored edit and delete rights are yes, yet both are expected to be false
        // here.
        QCOMPARE(w.DS->RightEdit, records);
        QCOMPARE(w.DS->RightDelete, records);
        QVERIFY(rec.IsEmpty());
        // Both values come from the fixed clock, and they are set although the query was never
        // opened.
        QCOMPARE(w.Query->YearMonthValue, QStringLiteral("202405"));
        QCOMPARE(w.Query->WorkDateValue, QStringLiteral("2024-05-06"));
    }

    void rightsAreReadOnFirstShowOnly_data() { QxTest::AddBackendRows(); }
    void rightsAreReadOnFirstShowOnly()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepareRightsDb());
        grant(QStringLiteral("1000000"));
        TWorkspace w;
        w.ProgramGroupName = QStringLiteral("档案管理");
        w.ProgramName = QStringLiteral("档案资料录入编辑管理");
        w.show();
        QVERIFY(w.button_add->isEnabled());
        // Taking the rights away between two shows makes a second lookup visible: it would find no
        // row and switch the add button off.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DELETE FROM SYS_RIGHT_TABLE"));
        w.hide();
        w.show();
        QCOMPARE(w.Shows, 1);
        QVERIFY(w.FormRights.Add);
        QVERIFY(w.button_add->isEnabled());
    }

    void functionKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("presses");
        QTest::newRow("F5 on the add button") << int(Qt::Key_F5) << true << true << true << 1;
        QTest::newRow("F5 on a disabled add button") << int(Qt::Key_F5) << true << false << true << 0;
        QTest::newRow("F5 on a hidden add button") << int(Qt::Key_F5) << true << true << false << 0;
        QTest::newRow("F10 without a find handler") << int(Qt::Key_F10) << false << true << true << 0;
        QTest::newRow("F10 with a find handler") << int(Qt::Key_F10) << true << true << true << 1;
        QTest::newRow("F11 on the print button") << int(Qt::Key_F11) << true << true << true << 1;
    }
    void functionKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, handler);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        QFETCH(int, presses);
        TWorkspace w;
        w.show();
        // Knows three keys. Anything other than F5 and F10 ends at the print button, so a new key
        // in the table needs a branch here.
        TQXToolButton* button = key == Qt::Key_F5 ? w.button_add : key == Qt::Key_F10 ? w.button_find : w.button_print;
        int count = 0;
        QObject* sender = nullptr;
        if (handler)
            button->OnClick = [&](QObject* s) {
                ++count;
                sender = s;
            };
        // Set after show(), because the first show works out the enabled state itself and would
        // overwrite an earlier value.
        button->setEnabled(enabled);
        button->setVisible(visible);
        press(&w, Qt::Key(key));
        QCOMPARE(count, presses);
        if (presses)
            QCOMPARE(sender, static_cast<QObject*>(&w)); // the form, not the button
    }

    void saveAndCancelKeysFollowState_data() { QxTest::AddBackendRows(); }
    void saveAndCancelKeysFollowState()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(createItems(2));
        TWorkspace w;
        openItems(w.Query);
        w.show();
        int saves = 0;
        // The replacement counts but does not post, so the record is still being edited when F9 is
        // pressed further down.
        w.button_save->OnClick = [&](QObject*) { ++saves; };
        press(&w, Qt::Key_F8);
        QCOMPARE(saves, 0); // browsing: save is disabled
        // Editing starts on the query, not through a button. The form has to notice the new state
        // by itself and swap the buttons: save on, add off.
        w.Query->Edit();
        QVERIFY(w.button_save->isEnabled());
        QVERIFY(!w.button_add->isEnabled());
        press(&w, Qt::Key_F8);
        QCOMPARE(saves, 1);
        // The cancel handler was not replaced, so this key runs the form's own cancel and takes
        // the query out of the edit state.
        press(&w, Qt::Key_F9);
        QVERIFY(!w.Query->InEditOrInsert());
    }

    void closeWhileEditing_data()
    {
        QTest::addColumn<QString>("backend");
        // The tag of the query picks the rule: with 0 the form refuses to close during an edit and
        // says so, with 1 it closes without a message.
        QTest::addColumn<int>("tag");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("data set tag 0") << 0;
            row("data set tag 1") << 1;
        });
    }
    // Deleted directly, as an owner deletes its children: the record sets still close,
    // and nothing of the window that is already gone runs.
    void deletedWindowGetsNoCallbacks_data() { QxTest::AddBackendRows(); }
    void deletedWindowGetsNoCallbacks()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(createItems(3));
        auto* w = new TProbeWindow;
        w->DS->HookStateChange();
        openItems(w->Query);
        // The query is left on its second record with an edit open, so that the deletion has both
        // an open record set and a pending change to wind up. Calls up to here are not recorded,
        // as Gone is still false.
        w->Query->Next();
        w->Query->Edit();
        // Turns null when the query is destroyed, which shows that the window owned it.
        QPointer<TQXQuery> query = w->Query;
        // The spy is a receiver of its own, outside the window. It still sees the reset during the
        // deletion, while the window's own connection must stay silent.
        QSignalSpy reset(query.data(), &QAbstractItemModel::modelReset);
        delete w;
        QCOMPARE(TProbeWindow::LateCalls, QStringList());
        QVERIFY(!query);
        QCOMPARE(reset.count(), 1); // it was closed on the way
    }

    void closeWhileEditing()
    {
        QFETCH(int, tag);
        QX_OPEN_TEST_DB(db);
        QVERIFY(createItems(1));
        TMessageRecorder rec;
        // Created with new because closing frees the form. The QPointer then becomes null, where a
        // plain pointer would dangle.
        QPointer<TWorkspace> w = new TWorkspace;
        bool closedFirst = false;
        w->DestroySeen = &closedFirst;
        openItems(w->Query);
        SetTag(w->Query, tag);
        w->show();
        // Events from the show are worked off before the spy below starts, so that the number of
        // posted messages belongs to the close alone.
        settle();
        // Read now, because the form no longer exists when the posted id is compared with it.
        const qint64 id = w->QXChild->FormId();
        w->Query->Edit();
        QSignalSpy posted(TQXFormMessages::Instance(), &TQXFormMessages::FormMessage);
        const bool closed = w->close();
        // Also needed after a refusal: it proves that no delayed step closes the window a little
        // later.
        settle();
        if (tag == 0) {
            QVERIFY(!closed);
            QVERIFY(w && w->isVisible());
            QCOMPARE(rec.Texts(), QStringList{QStringLiteral("必须先保存或取消新增的数据或修改后的数据")});
            QCOMPARE(posted.size(), 0);
            QCOMPARE(w->QXChild->FormId(), id);
            // Ends the edit, after which the same close call goes through. Both rows therefore
            // arrive at the same final checks.
            w->Query->Cancel();
            QVERIFY(w->close());
            settle();
        } else {
            QVERIFY(closed);
            QVERIFY(rec.IsEmpty());
        }
        // Closed: freed, the close message posted once, the data sets closed before the form's own handler.
        QVERIFY(!w);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.at(0).at(0).toInt(), int(fmClose));
        QCOMPARE(posted.at(0).at(1).toLongLong(), id);
        QVERIFY(closedFirst);
    }

    void closingStoresGridLayouts_data() { QxTest::AddBackendRows(); }
    void closingStoresGridLayouts()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(createItems(2));
        QPointer<TWorkspace> w = new TWorkspace;
        TFieldsDataArray defs;
        for (const char* name : {"ID", "NAME"}) {
            TFieldsData d;
            d.FieldName = QString::fromLatin1(name);
            d.Caption = d.FieldName;
            d.Kind = QStringLiteral("C");
            d.Visible = true;
            defs.Append(d);
        }
        // The grid sits in a panel and not directly in the form, so the close has to reach it
        // below the top level.
        auto* grid = new TQXNDBGrid(w->Panel1);
        // The object name, form name and user id set here, together with the field name, are the
        // values by which the query at the end finds the stored width.
        grid->setObjectName(QStringLiteral("DBGrid1"));
        grid->FormName = QStringLiteral("Workspace");
        grid->UserId = QStringLiteral("U1");
        grid->LayoutTableName = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");
        grid->SetFieldsData(defs);
        w->Query->SetFieldsData(defs);
        w->Query->SetSql(QStringLiteral("SELECT ID, NAME FROM T_ITEMS ORDER BY ID"));
        w->Query->SetDBNGride(grid);
        grid->SetQuery(w->Query);
        grid->resize(400, 200);
        w->show();
        w->Query->OpenQuery();
        // 234 is a width in stored units. The section gets the on-screen width that belongs to it
        // in this font, and closing must convert that back to exactly 234.
        grid->horizontalHeader()->resizeSection(grid->ColumnOfField(QStringLiteral("NAME")),
                                                TGridWidths(grid->font()).ShownFromStored(234));
        QVERIFY(w->close());
        settle();
        QVERIFY(!w);
        QCOMPARE(QueryTextValue(QXDatabaseName,
                                "SELECT FIELD_WIDTH FROM SYS_ARCHIVE_DBGRID_TABLE WHERE USE_ID = 'U1' AND "
                                "FORM_NAME = 'Workspace' AND DBGRID_NAME = 'DBGrid1' AND FIELD_NAME = 'NAME'"),
                 QStringLiteral("234"));
    }

    void navigation_data() { QxTest::AddBackendRows(); }
    void navigation()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(createItems(2));
        TMessageRecorder rec;
        TWorkspace w;
        w.show();
        // An open query with no rows is a case of its own: moving reports that there are no
        // records, not that the first one is reached.
        w.Query->SetSql(QStringLiteral("SELECT ID, NAME FROM T_ITEMS WHERE ID = 'none'"));
        w.Query->Open();
        w.Button_PriorClick(&w);
        QCOMPARE(rec.LastText(), QStringLiteral("没有数据记录"));
        rec.Clear();
        openItems(w.Query);
        // From A1 to A2 is a plain move without a message. The second call has nowhere to go, so
        // it reports the end. RecNo counts from 1.
        w.Button_NextClick(&w);
        QVERIFY(rec.IsEmpty());
        QCOMPARE(w.Query->RecNo(), 2);
        w.Button_NextClick(&w);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("已到最后一个纪录")});
        w.button_FirstClick(&w);
        w.Button_PriorClick(&w);
        // LastText, since the message about the last record was not cleared and is still in the
        // list.
        QCOMPARE(rec.LastText(), QStringLiteral("已到第一个纪录"));
        QCOMPARE(w.Query->RecNo(), 1);
    }

    // The query was never opened here. All five handlers must return without a message, and add
    // must not leave IsAdding set for a record that does not exist.
    void recordButtonsOnClosedQuery()
    {
        TMessageRecorder rec;
        TWorkspace w;
        w.show();
        w.button_addClick(&w);
        w.button_editClick(&w);
        w.button_deleteClick(&w);
        w.button_saveClick(&w);
        w.button_cancelClick(&w);
        QVERIFY(rec.IsEmpty());
        QVERIFY(!w.IsAdding);
        QCOMPARE(w.Query->State(), dsInactive);
    }

    // ---- the per-form manager ----

    void placement_data()
    {
        QTest::addColumn<QSize>("mainSize");
        QTest::addColumn<QSize>("formSize");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QPoint>("expected");
        // The top is half the height difference plus 5, at most 90: 700 and 500 give 105, hence
        // 90, while 400 and 300 give 55. It has no lower limit, so a taller form gets -45. The
        // left is one less than half the width difference: 1000 and 600 give 199.
        QTest::newRow("top capped at 90") << QSize(1000, 700) << QSize(600, 500) << 0 << QPoint(199, 90);
        QTest::newRow("centred") << QSize(1000, 400) << QSize(600, 300) << 0 << QPoint(199, 55);
        QTest::newRow("taller than the main window") << QSize(1000, 400) << QSize(600, 500) << 0 << QPoint(199, -45);
        // (401 - 500) / 2 + 5 = -44.5: halves go to the even neighbour.
        QTest::newRow("half to even") << QSize(1000, 401) << QSize(600, 500) << 0 << QPoint(199, -44);
        // Half of 500 - 600 is negative, so the lower limit of 2 applies to the left. The top has
        // no such limit.
        QTest::newRow("left never below 2") << QSize(500, 700) << QSize(600, 500) << 0 << QPoint(2, 90);
        // This tag sets the position outright and the sizes play no part. They are the same as in
        // the first row, so the difference comes from the tag.
        QTest::newRow("tag 10") << QSize(1000, 700) << QSize(600, 500) << 10 << QPoint(-4, -4);
    }
    void placement()
    {
        QFETCH(QSize, mainSize);
        QFETCH(QSize, formSize);
        QFETCH(int, tag);
        QFETCH(QPoint, expected);
        QWidget window;
        window.resize(mainSize);
        TQXMain main(&window);
        // A local child of a local parent. Declared after it, the form is destroyed first and
        // leaves the parent's list of children, so the parent does not delete it a second time.
        TWorkspace w(&window);
        w.QXChild->NotTopShow = true;
        w.resize(formSize);
        // Set before ShowChildForm, which picks the position while it shows the form.
        SetTag(&w, tag);
        QCOMPARE(w.QXChild->ShowChildForm(ChildShowMode), w.QXChild->FormId());
        QVERIFY(w.isVisible());
        QCOMPARE(w.pos(), expected);
        QCOMPARE(w.QXChild->ShowMode(), ChildShowMode);
        // An ordinary form remembers the place it was given as the one to restore. The row with
        // tag 10 is left out of this check.
        if (tag == 0) {
            QCOMPARE(w.QXChild->RestoreTop(), expected.y());
            QCOMPARE(w.QXChild->RestoreLeft(), expected.x());
        }
        // Delivers what the show has posted while the form and the main window still exist.
        settle();
    }

    void stayOnTopUnlessAskedNot_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("notTop");
        QTest::addColumn<bool>("onTop");
        // Staying on top takes both conditions: the workspace mode and the switch left off. The
        // two rows below take away one of them each.
        QTest::newRow("workspace mode") << ChildShowMode << false << true;
        QTest::newRow("not-top switch") << ChildShowMode << true << false;
        QTest::newRow("mode 1") << 1 << false << false;
    }
    void stayOnTopUnlessAskedNot()
    {
        QFETCH(int, mode);
        QFETCH(bool, notTop);
        QFETCH(bool, onTop);
        QWidget window;
        TQXMain main(&window);
        TWorkspace w(&window);
        w.QXChild->NotTopShow = notTop;
        w.QXChild->ShowChildForm(mode);
        QCOMPARE(bool(w.windowFlags() & Qt::WindowStaysOnTopHint), onTop);
        settle();
    }

    void focusMoves_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("Enter in an edit") << "first" << int(Qt::Key_Return) << "stayer";
        QTest::newRow("Down in an edit") << "first" << int(Qt::Key_Down) << "stayer";
        QTest::newRow("Enter whose select handler says stay") << "stayer" << int(Qt::Key_Return) << "stayer";
        QTest::newRow("Down passes the select handler by") << "stayer" << int(Qt::Key_Down) << "memo";
        QTest::newRow("Enter in a memo moves on") << "memo" << int(Qt::Key_Return) << "last";
        QTest::newRow("Down in a memo stays") << "memo" << int(Qt::Key_Down) << "memo";
        QTest::newRow("Up in a memo stays") << "memo" << int(Qt::Key_Up) << "memo";
        QTest::newRow("Up in an edit goes back") << "last" << int(Qt::Key_Up) << "memo";
        // A grid is spared by Down and Up only: Enter moves on from it like from a memo.
        QTest::newRow("Enter in a grid moves on") << "grid" << int(Qt::Key_Return) << "first";
        QTest::newRow("Down in a grid stays") << "grid" << int(Qt::Key_Down) << "grid";
        QTest::newRow("Up in a grid stays") << "grid" << int(Qt::Key_Up) << "grid";
    }
    void focusMoves()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        TWorkspace w;
        // Qt's default tab order is the order of creation: grid, first, stayer, memo, last. The
        // expected neighbours in the table rest on it, so moving one of these blocks changes the
        // results.
        auto* grid = new TQXNDBGrid(w.Panel1);
        grid->setObjectName(QStringLiteral("grid"));
        auto* first = new TQXEdit(w.Panel1);
        first->setObjectName(QStringLiteral("first"));
        auto* stayer = new TQXEdit(w.Panel1);
        stayer->setObjectName(QStringLiteral("stayer"));
        // Setting stay keeps the focus after Enter. Down does not ask this handler, so from the
        // same control it moves on to the memo.
        stayer->OnSelect = [](QObject*, bool& stay) { stay = true; };
        auto* memo = new QPlainTextEdit(w.Panel1);
        memo->setObjectName(QStringLiteral("memo"));
        auto* last = new TQXEdit(w.Panel1);
        last->setObjectName(QStringLiteral("last"));
        int y = 0;
        for (QWidget* c : QList<QWidget*>{grid, first, stayer, memo, last}) {
            // y grows before it is passed on, so the tops run from 30 to 150 and all five controls
            // fit into the 300 pixels of the window.
            c->setGeometry(10, y += 30, 100, 24);
        }
        w.resize(300, 300);
        w.show();
        w.findChild<QWidget*>(from)->setFocus();
        // Makes sure the starting control really has the focus. Otherwise a row that expects no
        // move could pass for the wrong reason.
        QCOMPARE(w.focusWidget()->objectName(), from);
        press(&w, Qt::Key(key));
        QCOMPARE(w.focusWidget()->objectName(), to);
    }

    void showHandlerRunsOnce()
    {
        QWidget form;
        // A plain QWidget is enough: the manager notices the show of any window it is given, and
        // does not need the base form class.
        TQXChild child(&form);
        int shows = 0;
        child.OnShow = [&] { ++shows; };
        child.Setup();
        form.show();
        form.hide();
        form.show();
        QCOMPARE(shows, 1);
    }

    void settingsColourInputs_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("onFocus");
        // With tag 0 or 3 the colour on focus equals the colour at rest, so entering the field
        // changes nothing. With tag 100 the two differ.
        QTest::newRow("at rest") << 0 << "rest" << "rest";
        QTest::newRow("read-only (tag 3)") << 3 << "label" << "label";
        QTest::newRow("tag 100") << 100 << "edit" << "focus";
    }
    void settingsColourInputs()
    {
        QFETCH(int, tag);
        QFETCH(QString, color);
        QFETCH(QString, onFocus);
        // The table holds names, and they are looked up here. A name missing from this hash would
        // give an invalid colour, not an error of its own.
        const QHash<QString, QColor> colours{{"rest", DefaultColor()},
                                             {"label", DefaultLabelColor()},
                                             {"edit", DefaultEditColor()},
                                             {"focus", DefaultColorOnFocus()}};
        QWidget form;
        auto* edit = new TQXEdit(&form);
        edit->SetTag(tag);
        auto* label = new QLabel(QStringLiteral("标题"), &form);
        auto* keptLabel = new QLabel(QStringLiteral("标题"), &form);
        // A label with tag 1 keeps its font: it stays at 15 points, while the untagged label is
        // set to 9.
        SetTag(keptLabel, 1);
        keptLabel->setFont(QFont(QStringLiteral("Serif"), 15));
        TQXChild child(&form);
        child.Language = LanguageCode;
        child.Color = DefaultColor();
        child.LabelColor = DefaultLabelColor();
        child.EditColor = DefaultEditColor();
        child.ColorOnFocus = DefaultColorOnFocus();
        // Applies the settings, so the tags and the colours above must already be in place.
        child.Setup();
        QCOMPARE(edit->Color(), colours.value(color));
        QCOMPARE(edit->FocusSavedColor(), colours.value(color));
        QCOMPARE(edit->ColorOnFocus(), colours.value(onFocus));
        // QFont returns the family that was asked for, so this holds on a machine where the font
        // is not installed.
        QCOMPARE(label->font().family(), QStringLiteral("宋体"));
        QCOMPARE(label->font().pointSize(), 9);
        QCOMPARE(keptLabel->font().pointSize(), 15);
    }

    // ---- pop-up list ----

    void popListRights_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("print");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("as created") << true << false;
            row("read-only list") << false << false;
            row("print handed over") << true << true;
        });
    }
    void popListRights()
    {
        QFETCH(bool, add);
        QFETCH(bool, print);
        QX_OPEN_TEST_DB(db);
        QVERIFY(createItems(2));
        TQXAppPopForm pop;
        // Checked before the next line overwrites it: a new pop-up list allows adding unless its
        // opener says otherwise.
        QVERIFY(pop.FormRights.Add);
        pop.FormRights.Add = add;
        pop.FormRights.Print = print;
        pop.show();
        // Called in four states of the same window. A failed check inside the lambda leaves the
        // lambda only, and the text passed in tells at which state the button was wrong.
        const auto check = [&](const char* when) {
            // While browsing, the button must match the right exactly. In other states it may also
            // be off, so with the right granted a disabled button during an edit is accepted.
            QVERIFY2(pop.button_add->isEnabled() == add || (!pop.DS->Browsing() && !pop.button_add->isEnabled()), when);
            if (!add) {
                QVERIFY2(!pop.button_add->isEnabled(), when);
                QVERIFY2(!pop.button_edit->isEnabled(), when);
                QVERIFY2(!pop.button_delete->isEnabled(), when);
            }
            // Print needs the right and the browsing state together, so even a list with the print
            // right must have it off during an edit.
            QCOMPARE(pop.Button_Print->isEnabled(), print && pop.DS->Browsing());
        };
        check("shown");
        QCOMPARE(pop.focusWidget(), static_cast<QWidget*>(pop.DBGrid));
        openItems(pop.Query);
        check("opened");
        pop.Query->Edit();
        check("editing");
        pop.Query->Cancel();
        check("browsing again");
    }

    void popListConfirmAndClose_data() { QxTest::AddBackendRows(); }
    void popListConfirmAndClose()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(createItems(1));
        TMessageRecorder rec;
        TQXAppPopForm pop;
        pop.show();
        pop.Query->SetSql(QStringLiteral("SELECT ID, NAME FROM T_ITEMS WHERE ID = 'none'"));
        pop.Query->Open();
        // F3 confirms. On an empty result it must ask for a record and leave the list open.
        press(&pop, Qt::Key_F3);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("必须选择一个记录")});
        QVERIFY(pop.isVisible());

        rec.Clear();
        openItems(pop.Query);
        pop.Query->Edit();
        press(&pop, Qt::Key_F12); // the close button is off while editing
        QVERIFY(pop.isVisible());
        QVERIFY(rec.IsEmpty());
        // close() does not go through the disabled button, so it meets the check for a pending
        // edit. That is why it reports, whereas F12 did nothing and stayed silent.
        QVERIFY(!pop.close());
        QVERIFY(pop.isVisible());
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("必须先保存或取消新增的数据或修改后的数据")});
        // A confirm that would close while editing is refused the same way.
        rec.Clear();
        pop.done(mrOk);
        QVERIFY(pop.isVisible());
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("必须先保存或取消新增的数据或修改后的数据")});

        rec.Clear();
        // With the edit ended, the confirm that was just refused works: the list hides, returns
        // mrOk and shows no message.
        pop.Query->Cancel();
        pop.button_Ok->click();
        QVERIFY(!pop.isVisible());
        QCOMPARE(pop.result(), mrOk);
        QVERIFY(rec.IsEmpty());
    }

    // ---- record editor ----

    void editorKeys_data()
    {
        QTest::addColumn<int>("key");
        // The names of the handlers that ran, joined by commas. Empty means the key reached none
        // of them.
        QTest::addColumn<QString>("pressed");
        QTest::newRow("F5") << int(Qt::Key_F5) << "add";
        QTest::newRow("F6") << int(Qt::Key_F6) << "edit";
        QTest::newRow("F7") << int(Qt::Key_F7) << "delete";
        QTest::newRow("F8 while browsing") << int(Qt::Key_F8) << "";
        QTest::newRow("F10: the editor has no find") << int(Qt::Key_F10) << "";
        QTest::newRow("F3") << int(Qt::Key_F3) << "ok";
        QTest::newRow("F12") << int(Qt::Key_F12) << "close";
    }
    void editorKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, pressed);
        TCountingEditor editor;
        // Without this right the add, edit and delete buttons are off at the first show, and their
        // keys would leave the list empty.
        editor.FormRights.Add = true;
        editor.show();
        press(&editor, Qt::Key(key));
        QCOMPARE(editor.Pressed.join(','), pressed);
    }

    void editorWithoutAddRight()
    {
        // Unlike the pop-up list, an editor starts without the add right, so an opener that
        // forgets to pass it on gets an editor for viewing.
        TCountingEditor editor; // the opener handed over nothing
        editor.show();
        QVERIFY(!editor.Button_add->isEnabled());
        QVERIFY(!editor.button_edit->isEnabled());
        QVERIFY(!editor.button_delete->isEnabled());
        QVERIFY(!editor.Button_Print->isEnabled());
        press(&editor, Qt::Key_F5);
        QVERIFY(editor.Pressed.isEmpty());
    }

    void editorRecords_data() { QxTest::AddBackendRows(); }
    void editorRecords()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(createItems(2));
        TMessageRecorder rec;
        // Declared before the editor, so it is destroyed after it. The editor works on a data set
        // that it does not own.
        TQXQuery records; // the opener's query
        TQXBasePopEditShowForm editor;
        editor.FormRights.Add = true;
        editor.EditDataSet = &records;

        // Confirm looks at the record count of the data set.
        editor.show();
        // click() has no effect on a disabled button, so the message also shows that confirm is
        // available. A data set that is not open counts as having no record.
        editor.button_Ok->click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("必须选择一个记录")});
        QVERIFY(editor.isVisible());
        rec.Clear();
        openItems(&records);

        // Opening places the query on A1, so going back reports at once. The next step moves to A2
        // without a message, and the one after that reports the end.
        editor.button1_prior->click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("已到第一个纪录")});
        rec.Clear();
        editor.button1_next->click();
        QVERIFY(rec.IsEmpty());
        editor.button1_next->click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("已到最后一个纪录")});
        rec.Clear();

        // The edit starts in the opener's query, outside the editor, and the editor still has to
        // switch its save button on and refuse to close.
        records.Edit();
        QVERIFY(editor.button_save->isEnabled());
        QVERIFY(!editor.close());
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("必须先按“保存”或“取消”按钮后才能关闭窗口")});
        QVERIFY(editor.isVisible());
        records.Cancel();
        rec.Clear();

        editor.button_Ok->click();
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.ModalResult(), mrOk);
        QVERIFY(records.Active()); // the editor never closes the opener's data set
    }

    void editorReactivation_data() { QxTest::AddBackendRows(); }
    void editorReactivation()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(createItems(1));
        TQXQuery records;
        openItems(&records);
        TQXBasePopEditShowForm editor;
        editor.FormRights.Add = true;
        editor.EditDataSet = &records;
        editor.show();

        // Back from a message box: the pending change stays.
        records.Edit();
        // Starting the edit switched save on. It is turned off by hand because an enabled save
        // button would keep the change in any case, and the message box rule would not be tested.
        editor.button_save->setEnabled(false);
        {
            // The box is visible and modal when the deactivation arrives, but hidden again before
            // the activation. The editor must therefore note the reason when it loses the
            // activation, as it is too late to ask on return.
            QMessageBox box;
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            QEvent deactivate(QEvent::WindowDeactivate);
            // Events are sent straight to the editor, which fixes their order and keeps the window
            // system out of this test.
            QCoreApplication::sendEvent(&editor, &deactivate);
            box.hide();
        }
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&editor, &activate);
        QVERIFY(records.Editing());

        // Back from anything else, with the save button off: the change is cancelled.
        QEvent deactivate(QEvent::WindowDeactivate);
        // The same pair of events with no box open. It also shows that the message box from the
        // first round is no longer taken into account.
        QCoreApplication::sendEvent(&editor, &deactivate);
        QCoreApplication::sendEvent(&editor, &activate);
        QVERIFY(!records.InEditOrInsert());

        // With the save button on, nothing is cancelled.
        records.Edit();
        // Edit() switched save on again, and this time it stays on. That alone must protect the
        // change when the editor is activated again.
        QVERIFY(editor.button_save->isEnabled());
        QCoreApplication::sendEvent(&editor, &deactivate);
        QCoreApplication::sendEvent(&editor, &activate);
        QVERIFY(records.Editing());
        records.Cancel();
    }

    void editorReactivationWithRealWindows_data() { QxTest::AddBackendRows(); }
    void editorReactivationWithRealWindows()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(createItems(1));
        TQXQuery records;
        openItems(&records);
        TQXBasePopEditShowForm editor;
        editor.FormRights.Add = true;
        editor.EditDataSet = &records;
        editor.show();
        editor.activateWindow();
        // The rest depends on real activation, so the test fails here if the window system never
        // grants it.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        records.Edit();
        editor.button_save->setEnabled(false);

        // Closed only once the modal window holds the activation, so that a slow
        // machine cannot close it before the editor has seen itself deactivated.
        const auto closeModalSoon = [&editor] {
            // Owned by the editor, so the timer goes away with it even if no modal window ever
            // appears.
            auto* poll = new QTimer(&editor);
            QObject::connect(poll, &QTimer::timeout, poll, [poll, &editor] {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal || QApplication::activeWindow() != modal || editor.isActiveWindow())
                    return;
                // The modal window is the context object, so the call is dropped if the window is
                // destroyed within those 20 milliseconds.
                QTimer::singleShot(20, modal, [modal] { modal->close(); });
                poll->deleteLater();
                // Stopped at once so that no second close is scheduled. The timer is still valid
                // here, as deleteLater frees it only when the event loop gets to it.
                poll->stop();
            });
            poll->start(10);
        };
        // The window system gives the activation back when the box closes.
        closeModalSoon();
        QMessageBox::information(&editor, QStringLiteral("提示信息"), QStringLiteral("文本"));
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // That nothing was cancelled cannot be waited for, so a short pause gives a delayed cancel
        // time to show itself before the check.
        QTest::qWait(20);
        QVERIFY(records.Editing());

        closeModalSoon();
        // A plain dialog is not a message box, so on return the pending change is dropped.
        QDialog picker(&editor);
        picker.exec();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // Polls for the result, since the activation event may be handled a little after the
        // window has become active.
        QTRY_VERIFY(!records.InEditOrInsert());
    }

    void editorShownModally()
    {
        TQXBasePopEditShowForm editor;
        // Scheduled before ShowModal, which does not return until the editor closes. Its close
        // button gives mrCancel, while closing the window itself, as further down, gives mrNone.
        QTimer::singleShot(30, &editor, [&] { editor.button_close->click(); });
        QCOMPARE(editor.ShowModal(), mrCancel);
        QVERIFY(!editor.isVisible());
        // Shown again, it is not prepared again.
        int shows = 0;
        // Set after the first show, so the counter would catch nothing but a repeated preparation.
        editor.QXChild->OnShow = [&] { ++shows; };
        QTimer::singleShot(30, &editor, [&] { editor.close(); });
        QCOMPARE(editor.ShowModal(), mrNone);
        QCOMPARE(shows, 0);
    }

    // ---- input methods ----

    void imeAppliers_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("applier"); // setform, apply, find
        QTest::addColumn<QString>("expected");
        // "IME" means the new name was set, an empty string that the name was cleared, and "old"
        // that the control was left alone. Ten controls with three appliers give thirty rows.
        const struct {
            const char* control;
            const char* setform;
            const char* apply;
            const char* find;
        } rows[] = {
            {"text edit", "IME", "IME", "IME"},
            {"number edit", "", "", "IME"},
            {"date combo edit", "", "", "IME"},
            {"text edit tagged 100", "old", "old", "IME"},
            {"list box", "IME", "IME", "IME"},
            {"text combo box", "IME", "IME", "IME"},
            {"multi-line edit", "old", "old", "old"},
            {"light combo edit", "old", "old", "old"},
            {"data grid", "", "", "old"},
            {"find dialog", "IME", "IME", "old"},
        };
        for (const auto& r : rows) {
            QTest::newRow(qPrintable(QStringLiteral("%1, base form").arg(r.control))) << r.control << "setform" << r.setform;
            QTest::newRow(qPrintable(QStringLiteral("%1, pop-up").arg(r.control))) << r.control << "apply" << r.apply;
            QTest::newRow(qPrintable(QStringLiteral("%1, find dialog").arg(r.control))) << r.control << "find" << r.find;
        }
    }
    void imeAppliers()
    {
        QFETCH(QString, control);
        QFETCH(QString, applier);
        QFETCH(QString, expected);
        QWidget form;
        QObject* c = nullptr;
        // The grid and the find dialog keep the name in a plain member, so they need typed
        // pointers. The other controls are read and written through a Qt property.
        TQXNDBGrid* grid = nullptr;
        TFindFormDialog* find = nullptr;
        if (control == QLatin1String("data grid")) {
            c = grid = new TQXNDBGrid(&form);
        } else if (control == QLatin1String("find dialog")) {
            c = find = new TFindFormDialog(&form);
        } else if (control == QLatin1String("text edit") || control == QLatin1String("text edit tagged 100")) {
            auto* e = new TQXEdit(&form);
            if (control.endsWith(QLatin1String("100")))
                e->SetTag(100);
            c = e;
        } else if (control == QLatin1String("number edit")) {
            auto* e = new TQXEdit(&form);
            e->SetEditType(etInteger);
            c = e;
        } else if (control == QLatin1String("date combo edit")) {
            auto* e = new TQXComboEdit(&form);
            e->SetEditType(etDate);
            c = e;
        } else if (control == QLatin1String("list box")) {
            c = new TQXListBox(&form);
        } else if (control == QLatin1String("text combo box")) {
            c = new TQXComboBox(&form);
        } else if (control == QLatin1String("multi-line edit")) {
            c = new TQXMEdit(&form);
        } else {
            // Takes the light combo edit and also any name not listed above, so a misspelt control
            // in the table would be tested as this class.
            c = new TQXLComboEdit(&form);
        }
        const auto imeName = [&] {
            return grid ? grid->ImeName : find ? find->ImeName : c->property("ImeName").toString();
        };
        // A starting value that is neither empty nor the new name, so that left alone, cleared and
        // set can be told apart.
        if (grid)
            grid->ImeName = QStringLiteral("old");
        else if (find)
            find->ImeName = QStringLiteral("old");
        else
            c->setProperty("ImeName", QStringLiteral("old"));
        // A marker in the global name: the base form applier must replace it, the pop-up applier
        // must leave it as it is.
        ComponentImeName = QStringLiteral("before");
        if (applier == QLatin1String("setform")) {
            TQXSetForm set(&form);
            set.SetImeName(QStringLiteral("IME"));
            QCOMPARE(ComponentImeName, QStringLiteral("IME"));
        } else if (applier == QLatin1String("apply")) {
            ApplyImeName(&form, QStringLiteral("IME"));
            QCOMPARE(ComponentImeName, QStringLiteral("before"));
        } else {
            ApplyFindDialogImeName(&form, QStringLiteral("IME"));
        }
        QCOMPARE(imeName(), expected);
    }

    void baseFormNamesItsInputs()
    {
        // The session name is a global. It is emptied so that the result below does not depend on
        // what another test has left in it.
        SessionImeName.clear();
        TWorkspace w;
        auto* e = new TQXEdit(w.Panel1);
        e->SetImeName(QStringLiteral("old"));
        auto* kept = new TQXEdit(w.Panel1);
        kept->SetTag(100);
        kept->SetImeName(QStringLiteral("old"));
        w.show(); // inputs a derived form adds after its creation are named at the first show
        // An empty session name is applied too and replaces "old". The input with tag 100 keeps
        // its own name.
        QCOMPARE(e->ImeName(), QString());
        QCOMPARE(kept->ImeName(), QStringLiteral("old"));
    }

    void imeChooser_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("active");
        // Indexes start at 0, so 1 is the second of the two installed methods. The list has five
        // entries, and entry 3 is one of the blank ones.
        QTest::newRow("an installed method") << 1 << "五笔" << "五笔";
        QTest::newRow("an empty entry") << 3 << "" << "";
    }
    void imeChooser()
    {
        QFETCH(int, index);
        QFETCH(QString, chosen);
        QFETCH(QString, active);
        // A fixed list stands in for the methods of the machine, so the entries and their order
        // are known.
        SetInstalledInputMethods([] { return QStringList{QStringLiteral("拼音"), QStringLiteral("五笔")}; });
        // Another method than the one to be chosen is made active first, so the choice has to
        // cause a visible change. The name read back next is what must remain after a blank
        // choice.
        ActivateInputMethod(QStringLiteral("拼音"));
        const QString before = ActiveInputMethodName();
        TSelectImesForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("输入法选择窗口"));
        QCOMPARE(form.QXComboBox1->count(), 5);
        QCOMPARE(form.QXComboBox1->itemText(4), QString());
        form.QXComboBox1->setCurrentIndex(index);
        form.show();
        form.Button_ok->click();
        QCOMPARE(form.result(), int(TPickDialog::mrOk));
        QCOMPARE(form.ChosenName(), chosen);
        // A blank entry is a valid choice, but it activates nothing: the method in use before
        // stays active.
        QCOMPARE(ActiveInputMethodName(), active.isEmpty() ? before : active);
        // The list is global, so the fixed one is taken out again for whatever runs next.
        SetInstalledInputMethods({});
    }
};

int main(int argc, char** argv)
{
    // The application object comes first, because Qt allows no widget without one.
    TQXApplication app(argc, argv);
    TestBaseForms test;
    // qExec returns the number of failed tests, so the exit code is 0 when all have passed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_baseforms.moc"
