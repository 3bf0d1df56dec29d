// The data source: state colours and read-only rules by control tag, the
// master and detail modes, buttons by state and rights, and the hooked handler.
#include "QXDataSourceUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "TestDatabase.h"
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include "QXColorUnit.h"

// The data source knows the controls by class name and properties only. Until
// the control library is linked here, these carry exactly that surface and
// count the writes, so that "left alone" can be told from "set to its old value".
class TSurface : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool ButtonEnabled READ ButtonEnabled WRITE SetButtonEnabled)
    Q_PROPERTY(QColor Color MEMBER Color)
    Q_PROPERTY(QColor FocusSavedColor MEMBER FocusSavedColor)
    Q_PROPERTY(QColor ColorOnFocus MEMBER ColorOnFocus)
public:
    // The tabStop column is read from the focus policy, so each control must start with one other
    // than Qt::NoFocus. A plain QWidget starts with Qt::NoFocus and would look as if its tab stop
    // had been taken away.
    explicit TSurface(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    int Tag = 0;
    // Red is none of the browse, edit or focus colours used below, so a field that is still red
    // was not written.
    QColor Color = Qt::red, FocusSavedColor = Qt::red, ColorOnFocus = Qt::red;
    int ReadOnlyWrites = 0, ButtonWrites = 0;
    bool ReadOnly() const { return m_readOnly; }
    // The count goes up even when the value stays the same. Writing false to a fresh control
    // therefore shows as "0" in the tables, not as "-".
    void SetReadOnly(bool on) { m_readOnly = on; ++ReadOnlyWrites; }
    bool ButtonEnabled() const { return m_button; }
    void SetButtonEnabled(bool on) { m_button = on; ++ButtonWrites; }
private:
    bool m_readOnly = false;
    bool m_button = true;
};

// The subclasses add no behaviour. Q_OBJECT gives each its own meta-object class name, which is
// what the data source tells controls apart by, and the inherited constructor passes the parent
// on.
class TQXEdit : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXDBEdit : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXDBComboBox : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXComboEdit : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXDBComboEdit : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXLComboEdit : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXLDBComboEdit : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXDBLookupListBox : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXDBLookupComboBox : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXListBox : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXComboBox : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXDBGrid : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
class TQXNDBGrid : public TSurface { Q_OBJECT public: using TSurface::TSurface; };
// Has every property the data source could write but a class name it does not handle. The "unknown
// class editing" row uses it to show that the name decides, not the presence of the properties.
class TPlainInput : public TSurface { Q_OBJECT public: using TSurface::TSurface; };

namespace {

// Builds a control from the class name in a table row. The form becomes the parent and owns it, so
// callers do not delete it.
TSurface* makeControl(const QString& cls, QWidget* form)
{
    static const QHash<QString, std::function<TSurface*(QWidget*)>> makers = {
        {"TQXEdit", [](QWidget* p) { return new TQXEdit(p); }},
        {"TQXDBEdit", [](QWidget* p) { return new TQXDBEdit(p); }},
        {"TQXDBComboBox", [](QWidget* p) { return new TQXDBComboBox(p); }},
        {"TQXComboEdit", [](QWidget* p) { return new TQXComboEdit(p); }},
        {"TQXDBComboEdit", [](QWidget* p) { return new TQXDBComboEdit(p); }},
        {"TQXLComboEdit", [](QWidget* p) { return new TQXLComboEdit(p); }},
        {"TQXLDBComboEdit", [](QWidget* p) { return new TQXLDBComboEdit(p); }},
        {"TQXDBLookupListBox", [](QWidget* p) { return new TQXDBLookupListBox(p); }},
        {"TQXDBLookupComboBox", [](QWidget* p) { return new TQXDBLookupComboBox(p); }},
        {"TQXListBox", [](QWidget* p) { return new TQXListBox(p); }},
        {"TQXComboBox", [](QWidget* p) { return new TQXComboBox(p); }},
        {"TQXDBGrid", [](QWidget* p) { return new TQXDBGrid(p); }},
        {"TQXNDBGrid", [](QWidget* p) { return new TQXNDBGrid(p); }},
        {"TPlainInput", [](QWidget* p) { return new TPlainInput(p); }},
    };
    // A name missing from the map yields an empty std::function, and calling that throws
    // std::bad_function_call. A new class in the rows therefore needs an entry here as well.
    return makers.value(cls)(form);
}

// The low byte is red: 0xE2FCF8 gives red F8, green FC and blue E2, the same colour that
// defaults() spells out by channel. White and black read the same in either byte order.
const QColor browseColour = BgrColor(0xE2FCF8);
const QColor editColour = BgrColor(0xFFFFFF);
const QColor focusColour = BgrColor(0x000000);

// Runs on the connection named QXDatabaseName, so a TestDatabase must be open before the call.
void createTable()
{
    QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE VOL (ID VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
    // One record is enough: it gives Edit() a current row to work on.
    QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO VOL VALUES ('1', 'a')"));
}

// Puts an open query into the state named.
void enterState(TQXQuery& query, const QString& state)
{
    // A closed query has no state to enter, so it is left unopened. Any name other than the three
    // tested here, such as "browse", ends as a freshly opened query.
    if (state == "closed")
        return;
    query.OpenQuery();
    if (state == "edit")
        query.Edit();
    else if (state == "insert")
        query.Append();
}

} // namespace

// The test methods share one SQLite database, held in m_db. hookedHandler() is the exception: it
// releases that database, opens its own for each back end and puts a new shared one back at the
// end.
class TestDataSource : public QObject {
    Q_OBJECT

    std::unique_ptr<QxTest::TestDatabase> m_db;

private slots:
    // Runs once before the tests. If a check fails directly in this method, Qt Test skips the test
    // methods, so none of them runs without a connection.
    void initTestCase()
    {
        m_db = std::make_unique<QxTest::TestDatabase>("sqlite");
        QVERIFY2(m_db->IsOpen(), qPrintable(m_db->ErrorText()));
        createTable();
    }
    void cleanupTestCase() { m_db.reset(); }

    void defaults()
    {
        // Made without a form or a data set, so the values below come from the constructor alone.
        TQXDataSource ds;
        QCOMPARE(ds.BrowseColor(), QColor(0xF8, 0xFC, 0xE2)); // $E2FCF8
        QCOMPARE(ds.EditColor(), QColor(Qt::white));
        QCOMPARE(ds.ColorOnFocus(), QColor(Qt::black));
        QVERIFY(!ds.ActiveColor);
        QVERIFY(!ds.AutoEdit);
        QVERIFY(ds.RightAdd && ds.RightEdit && ds.RightPrint && ds.RightCheck && ds.RightDelete);
        QVERIFY(!ds.IS_MASTER_CHANGE && !ds.IS_DETAIL_CHANGE);
        QVERIFY(ds.Browsing()); // no data set counts as browsing
    }

    // One control on a form: what the recolouring does to it.
    //   readOnly / button: "1", "0", or "-" for never written
    //   colour: "B" browse colours, "E" edit colours, "-" left alone
    void controls_data()
    {
        // QFETCH finds a column by name, but the rows below fill the columns by position, so a new
        // column must be added at the same place in every row.
        QTest::addColumn<QString>("mode"); // normal, master, detail, both
        QTest::addColumn<QString>("cls");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("readOnly");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("tabStop");
        // The explicit reference return type matters: values must be streamed into the row that Qt
        // Test has registered, not into a copy.
        auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        // normal mode
        row("edit browse") << "normal" << "TQXDBEdit" << 0 << "browse" << true << "1" << "-" << "B" << true;
        row("edit editing") << "normal" << "TQXDBEdit" << 0 << "edit" << true << "0" << "-" << "E" << true;
        row("edit inserting") << "normal" << "TQXEdit" << 0 << "insert" << true << "0" << "-" << "E" << true;
        // A closed data set gives the same result as browsing: read-only and browse colours.
        row("edit closed data set") << "normal" << "TQXEdit" << 0 << "closed" << true << "1" << "-" << "B" << true;
        row("db combo box editing") << "normal" << "TQXDBComboBox" << 0 << "edit" << true << "0" << "-" << "E" << true;
        // Tag 2 keeps an edit read-only even while editing, but its colours still follow the
        // state.
        row("tag 2 db edit editing") << "normal" << "TQXDBEdit" << 2 << "edit" << true << "1" << "-" << "E" << true;
        row("tag 2 plain edit editing") << "normal" << "TQXEdit" << 2 << "edit" << true << "1" << "-" << "E" << true;
        // Tags 3 and 4 on a database edit mean read-only, no recolouring and no tab stop. The
        // plain TQXEdit with tag 3 two rows down is left alone entirely.
        row("tag 3 db edit editing") << "normal" << "TQXDBEdit" << 3 << "edit" << true << "1" << "-" << "-" << false;
        row("tag 4 db edit browse") << "normal" << "TQXDBEdit" << 4 << "browse" << true << "1" << "-" << "-" << false;
        row("tag 3 plain edit") << "normal" << "TQXEdit" << 3 << "edit" << true << "-" << "-" << "-" << true;
        // Tags 5 and 30 swap the usual handling for the enabled flag: the control is disabled
        // while editing, and its colours and read-only flag are not written. Tag 100 leaves even
        // the enabled flag on.
        row("tag 5 editing") << "normal" << "TQXEdit" << 5 << "edit" << false << "-" << "-" << "-" << true;
        row("tag 5 browse") << "normal" << "TQXComboEdit" << 5 << "browse" << true << "-" << "-" << "-" << true;
        row("tag 30 editing") << "normal" << "TQXDBEdit" << 30 << "edit" << false << "-" << "-" << "-" << true;
        row("tag 100 editing") << "normal" << "TQXDBEdit" << 100 << "edit" << true << "-" << "-" << "-" << true;
        // Grids get no colours or read-only writes. They are disabled while the data set is
        // edited, so the current row cannot be changed from the grid, unless tag 1 exempts them as
        // in the insert row below.
        row("grid editing") << "normal" << "TQXDBGrid" << 0 << "edit" << false << "-" << "-" << "-" << true;
        row("grid browse") << "normal" << "TQXNDBGrid" << 0 << "browse" << true << "-" << "-" << "-" << true;
        row("grid tag 1 editing") << "normal" << "TQXNDBGrid" << 1 << "insert" << true << "-" << "-" << "-" << true;
        // Combo edits have a button besides the text. Without a special tag both follow the state:
        // read-only with the button off while browsing, writable with the button on while editing.
        row("combo edit browse") << "normal" << "TQXComboEdit" << 0 << "browse" << true << "1" << "0" << "B" << true;
        row("combo edit editing") << "normal" << "TQXDBComboEdit" << 0 << "edit" << true << "0" << "1" << "E" << true;
        // Tag 6 reverses the button only: on while browsing, off while editing. The text still
        // follows the state, so the browse row expects "1" and "1", the edit row "0" and "0".
        row("tag 6 combo edit browse") << "normal" << "TQXDBComboEdit" << 6 << "browse" << true << "1" << "1" << "B" << true;
        row("tag 6 combo edit editing") << "normal" << "TQXComboEdit" << 6 << "edit" << true << "0" << "0" << "E" << true;
        // Tag 7 has the reversed button of tag 6 and also keeps the text read-only while editing.
        row("tag 7 combo edit editing") << "normal" << "TQXComboEdit" << 7 << "edit" << true << "1" << "0" << "E" << true;
        row("tag 7 combo edit browse") << "normal" << "TQXDBComboEdit" << 7 << "browse" << true << "1" << "1" << "B" << true;
        // The light combo edits get the read-only flag but no button write, although the test
        // class offers ButtonEnabled. The "-" would turn into "0" or "1" if they were handled like
        // the full combo edits.
        row("light combo editing") << "normal" << "TQXLComboEdit" << 0 << "edit" << true << "0" << "-" << "E" << true;
        row("tag 7 light combo editing") << "normal" << "TQXLDBComboEdit" << 7 << "edit" << true << "1" << "-" << "E" << true;
        row("lookup browse") << "normal" << "TQXDBLookupComboBox" << 0 << "browse" << true << "1" << "-" << "B" << true;
        row("lookup editing") << "normal" << "TQXDBLookupListBox" << 0 << "edit" << true << "0" << "-" << "E" << true;
        // On lookups tag 2 works against the usual rule: the control is writable while browsing,
        // where an untagged one is read-only. Tag 200 gives the same result on the lookup combo
        // box.
        row("tag 2 lookup browse") << "normal" << "TQXDBLookupListBox" << 2 << "browse" << true << "0" << "-" << "B" << true;
        row("tag 200 lookup browse") << "normal" << "TQXDBLookupComboBox" << 200 << "browse" << true << "0" << "-" << "B" << true;
        // The plain list box has no read-only write. It is locked by being disabled while editing,
        // yet it still takes the edit colours. Tag 2, two rows down, keeps it enabled.
        row("list box editing") << "normal" << "TQXListBox" << 0 << "edit" << false << "-" << "-" << "E" << true;
        row("combo box browse") << "normal" << "TQXComboBox" << 0 << "browse" << true << "-" << "-" << "B" << true;
        row("tag 2 list box editing") << "normal" << "TQXListBox" << 2 << "edit" << true << "-" << "-" << "E" << true;
        row("unknown class editing") << "normal" << "TPlainInput" << 0 << "edit" << true << "-" << "-" << "-" << true;
        // master mode: only the half tagged up to 499, without the 5, 30 and 100 rules
        row("master: detail control") << "master" << "TQXDBEdit" << 500 << "edit" << true << "-" << "-" << "-" << true;
        // Grids are not split into halves: tag 600 belongs to the detail half, but the grid is
        // still disabled while the master is edited.
        row("master: detail grid") << "master" << "TQXDBGrid" << 600 << "edit" << false << "-" << "-" << "-" << true;
        // In master mode tag 5 loses its normal meaning on an edit, which is handled as if
        // untagged. The combo edit in the next row is left alone instead, and unlike in normal
        // mode it also stays enabled.
        row("master: tag 5 edit") << "master" << "TQXEdit" << 5 << "edit" << true << "0" << "-" << "E" << true;
        row("master: tag 5 combo edit") << "master" << "TQXComboEdit" << 5 << "edit" << true << "-" << "-" << "-" << true;
        row("master: tag 30") << "master" << "TQXDBEdit" << 30 << "edit" << true << "0" << "-" << "E" << true;
        row("master: tag 100") << "master" << "TQXDBEdit" << 100 << "browse" << true << "1" << "-" << "B" << true;
        row("master: tag 3") << "master" << "TQXDBEdit" << 3 << "edit" << true << "1" << "-" << "-" << false;
        row("master: tag 6") << "master" << "TQXDBComboEdit" << 6 << "edit" << true << "0" << "0" << "E" << true;
        // detail mode: only the half tagged 500 and more, special tags raised by 500
        row("detail: master control") << "detail" << "TQXDBEdit" << 0 << "edit" << true << "-" << "-" << "-" << true;
        row("detail: master grid") << "detail" << "TQXDBGrid" << 0 << "edit" << false << "-" << "-" << "-" << true;
        // The exemption for grids keeps its plain tag 1 in detail mode; it is not raised to 501.
        row("detail: grid tag 1") << "detail" << "TQXDBGrid" << 1 << "edit" << true << "-" << "-" << "-" << true;
        row("detail: edit") << "detail" << "TQXDBEdit" << 500 << "edit" << true << "0" << "-" << "E" << true;
        // 502 is 500 + 2, so it behaves like tag 2 in normal mode: read-only while editing, but in
        // edit colours. 503, 506 and 507 match 3, 6 and 7 in the same way.
        row("detail: tag 502") << "detail" << "TQXDBEdit" << 502 << "edit" << true << "1" << "-" << "E" << true;
        row("detail: tag 503") << "detail" << "TQXDBEdit" << 503 << "browse" << true << "1" << "-" << "-" << false;
        // 505 has no special meaning here. The combo edit is handled like an untagged one,
        // writable with its button on.
        row("detail: tag 505 combo edit") << "detail" << "TQXComboEdit" << 505 << "edit" << true << "0" << "1" << "E" << true;
        row("detail: tag 506 browse") << "detail" << "TQXDBComboEdit" << 506 << "browse" << true << "1" << "1" << "B" << true;
        row("detail: tag 507 editing") << "detail" << "TQXDBComboEdit" << 507 << "edit" << true << "1" << "0" << "E" << true;
        row("detail: lookup list browse") << "detail" << "TQXDBLookupListBox" << 500 << "browse" << true << "1" << "-" << "B" << true;
        // The reversed lookup rule seen from the editing side: the list is read-only while
        // editing, where an untagged one would be writable. The next row shows the browsing side,
        // with "0".
        row("detail: tag 502 lookup list") << "detail" << "TQXDBLookupListBox" << 502 << "edit" << true << "1" << "-" << "E" << true;
        row("detail: tag 502 lookup combo") << "detail" << "TQXDBLookupComboBox" << 502 << "browse" << true << "0" << "-" << "B" << true;
        row("detail: tag 502 list box") << "detail" << "TQXListBox" << 502 << "edit" << true << "-" << "-" << "E" << true;
        // master takes precedence when both are set
        row("both: detail control") << "both" << "TQXDBEdit" << 500 << "edit" << true << "-" << "-" << "-" << true;
        row("both: master control") << "both" << "TQXDBEdit" << 0 << "edit" << true << "0" << "-" << "E" << true;
    }
    void controls()
    {
        QFETCH(QString, mode);
        QFETCH(QString, cls);
        QFETCH(int, tag);
        QFETCH(QString, state);
        QFETCH(bool, enabled);
        QFETCH(QString, readOnly);
        QFETCH(QString, button);
        QFETCH(QString, colour);
        QFETCH(bool, tabStop);

        // The declaration order matters. Locals are destroyed in reverse, so the data source goes
        // first, before the query it points to and the form it was given.
        QWidget form;
        TQXQuery query;
        query.SetTableName("VOL");
        TQXDataSource ds(&form);
        ds.SetDataSet(&query);
        ds.IS_MASTER_CHANGE = mode == "master" || mode == "both";
        ds.IS_DETAIL_CHANGE = mode == "detail" || mode == "both";
        TSurface* c = makeControl(cls, &form);
        c->Tag = tag;
        // HookStateChange() is not called in this test, so entering the state writes nothing to
        // the control. Every write counted below comes from the one ApplyStateColors() call.
        enterState(query, state);

        ds.ApplyStateColors();

        QCOMPARE(c->isEnabled(), enabled);
        // The write count is looked at first: zero gives "-" whatever the flag holds, otherwise
        // the flag itself gives "1" or "0".
        QCOMPARE(c->ReadOnlyWrites ? QString(c->ReadOnly() ? "1" : "0") : QString("-"), readOnly);
        QCOMPARE(c->ButtonWrites ? QString(c->ButtonEnabled() ? "1" : "0") : QString("-"), button);
        const bool browsing = colour == "B";
        const QColor main = colour == "-" ? QColor(Qt::red) : browsing ? browseColour : editColour;
        // While browsing, the focus colour equals the browse colour, so gaining focus makes no
        // visible difference. Only the edit state uses the separate black focus colour.
        const QColor focus = colour == "-" ? QColor(Qt::red) : browsing ? browseColour : focusColour;
        QCOMPARE(c->Color, main);
        QCOMPARE(c->FocusSavedColor, main);
        QCOMPARE(c->ColorOnFocus, focus);
        QCOMPARE(c->focusPolicy() != Qt::NoFocus, tabStop);
    }

    // The buttons by state, then limited by the rights.
    void buttons_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("deniedRights"); // letters: a add, e edit, p print, c check, d delete
        QTest::addColumn<QStringList>("enabled");  // every other button is disabled
        const QStringList browseSet = {"Add", "New", "Edit", "Delete", "Prior", "Next", "First", "Last", "Print",
                                       "Find", "Check", "Close", "Other", "Speed1", "Speed5"};
        const QStringList editSet = {"Save", "Cancel"};
        // Takes the list by value, so removing names leaves browseSet intact for the rows that
        // follow.
        auto without = [](QStringList list, const QStringList& out) {
            for (const QString& s : out)
                list.removeAll(s);
            return list;
        };
        QTest::newRow("browse, all rights") << "browse" << "" << browseSet;
        QTest::newRow("closed, all rights") << "closed" << "" << browseSet;
        QTest::newRow("edit, all rights") << "edit" << "" << editSet;
        QTest::newRow("insert, all rights") << "insert" << "" << editSet;
        // One right may cover several buttons: without RightAdd both Add and New go off.
        QTest::newRow("browse, no add") << "browse" << "a" << without(browseSet, {"Add", "New"});
        QTest::newRow("browse, no edit, print") << "browse" << "ep" << without(browseSet, {"Edit", "Print"});
        QTest::newRow("browse, no check, delete") << "browse" << "cd" << without(browseSet, {"Check", "Delete"});
        // Save and Cancel depend on no right. Even with all five denied, an edit already begun can
        // be finished or dropped.
        QTest::newRow("edit, no rights") << "edit" << "aepcd" << editSet;
    }
    void buttons()
    {
        QFETCH(QString, state);
        QFETCH(QString, deniedRights);
        QFETCH(QStringList, enabled);

        QWidget form;
        TQXQuery query;
        query.SetTableName("VOL");
        TQXDataSource ds(&form);
        ds.SetDataSet(&query);
        // Needed for StateChanged() to do its state handling; with the flag off it is skipped, as
        // hookedHandler() checks.
        ds.ActiveColor = true;
        ds.RightAdd = !deniedRights.contains('a');
        ds.RightEdit = !deniedRights.contains('e');
        ds.RightPrint = !deniedRights.contains('p');
        ds.RightCheck = !deniedRights.contains('c');
        ds.RightDelete = !deniedRights.contains('d');

        // Each name stands for its bit button and its tool button; a tool button may be an action.
        QMap<QString, QList<QObject*>> buttons;
        // Takes the data source's pointer field by reference, so one call both assigns the button
        // there and files it under its name. "Add" ends up with two objects, Button_Add and
        // ButtonAdd, which must agree.
        auto bit = [&](const QString& name, QPointer<QObject>& slot) {
            slot = new QPushButton(&form);
            buttons[name] << slot.data();
        };
        auto tool = [&](const QString& name, QPointer<QObject>& slot) {
            slot = new QToolButton(&form);
            buttons[name] << slot.data();
        };
        bit("Add", ds.Button_Add); bit("New", ds.Button_New); bit("Edit", ds.Button_Edit);
        bit("Delete", ds.Button_Delete); bit("Find", ds.Button_Find); bit("Prior", ds.Button_Prior);
        bit("Next", ds.Button_Next); bit("First", ds.Button_First); bit("Last", ds.Button_Last);
        bit("Check", ds.Button_Check); bit("Print", ds.Button_Print); bit("Save", ds.Button_Save);
        bit("Cancel", ds.Button_Cancel); bit("Close", ds.Button_Close);
        tool("Add", ds.ButtonAdd); tool("New", ds.ButtonNew); tool("Edit", ds.ButtonEdit);
        tool("Print", ds.ButtonPrint); tool("Check", ds.ButtonCheck); tool("Delete", ds.ButtonDelete);
        tool("Cancel", ds.ButtonCancel); tool("Save", ds.ButtonSave); tool("Other", ds.ButtonOther);
        tool("Prior", ds.ButtonPrior); tool("Next", ds.ButtonNext); tool("First", ds.ButtonFirst);
        tool("Last", ds.ButtonLast);
        // QAction is not a widget. The checks below go through the "enabled" property, which both
        // kinds have, instead of QWidget::isEnabled().
        ds.ButtonFind = new QAction(&form);
        buttons["Find"] << ds.ButtonFind.data();
        tool("Speed1", ds.SpeedButton1);
        tool("Speed5", ds.SpeedButton5);

        enterState(query, state);
        // Start from the opposite of what is expected, so every button must be set.
        for (auto it = buttons.begin(); it != buttons.end(); ++it)
            for (QObject* b : *it)
                b->setProperty("enabled", !enabled.contains(it.key()));

        ds.StateChanged(&ds);

        for (auto it = buttons.begin(); it != buttons.end(); ++it)
            for (QObject* b : *it)
                QVERIFY2(b->property("enabled").toBool() == enabled.contains(it.key()),
                         qPrintable(it.key() + " " + b->metaObject()->className()));
    }

    void applyRights_neverEnables()
    {
        TQXDataSource ds;
        // Declared after the data source, so the buttons are destroyed first and its QPointer
        // fields become null instead of dangling.
        QPushButton add, edit;
        ds.Button_Add = &add;
        ds.ButtonEdit = &edit;
        add.setEnabled(false);
        edit.setEnabled(true);
        ds.RightEdit = false;
        ds.ApplyRights();
        QVERIFY(!add.isEnabled()); // the right holds, but the button was off
        QVERIFY(!edit.isEnabled());
        // Giving the right back does not turn the button on again. ApplyRights() only takes away,
        // so enabling must come from the state handling that runs before it.
        ds.RightEdit = true;
        ds.ApplyRights();
        QVERIFY(!edit.isEnabled());
    }

    // Unassigned buttons and a form without controls are no fault.
    void unassignedButtonsSkipped()
    {
        QWidget form;
        TQXDataSource ds(&form);
        ds.ActiveColor = true;
        auto* save = new QPushButton(&form);
        ds.Button_Save = save;
        // The field is a QPointer, so it turns null with the delete. The calls below then meet a
        // freed button as well as the many fields that were never assigned.
        delete save; // a button freed with its form part
        ds.StateChanged(&ds);
        ds.ApplyRights();
        QVERIFY(ds.Button_Save.isNull());
    }

    // The hook, the form's own handler and the data set's state changes, on both back ends.
    void hookedHandler_data() { QxTest::AddBackendRows(); }
    void hookedHandler()
    {
        QFETCH(QString, backend);
        m_db.reset(); // one connection of the program's name at a time
        {
            // The inner block makes the query and the data source go before their database, and
            // all of them before the shared connection is opened again below.
            QxTest::TestDatabase db(backend);
            QVERIFY2(db.IsOpen(), qPrintable(db.ErrorText()));
            createTable();

            QWidget form;
            TQXQuery query;
            query.SetTableName("VOL");
            query.OpenQuery();
            TQXDataSource ds(&form);
            ds.SetDataSet(&query);
            auto* edit = new TQXDBEdit(&form);
            auto* save = new QPushButton(&form);
            ds.Button_Save = save;
            QStringList calls;
            // Records the read-only flag and the Save button as they are at the moment of the
            // call. "form:0:1" means writable with Save on; "form:1:0" means the browse handling
            // has already been done.
            ds.OnStateChange = [&](QObject* sender) {
                QCOMPARE(sender, static_cast<QObject*>(&ds));
                calls << QString("form:%1:%2").arg(edit->ReadOnly()).arg(save->isEnabled());
            };

            // Before the hook only the form's handler runs.
            query.Edit();
            QCOMPARE(calls, QStringList{"form:0:1"});
            // "form:0:1" is also how fresh controls look, so the text alone would not prove that
            // they were left alone. The write count does.
            QCOMPARE(edit->ReadOnlyWrites, 0);
            query.Cancel();
            calls.clear();

            // With ActiveColor off the hook still runs the form's handler only.
            ds.HookStateChange();
            // Hooking calls the handler once at once, without a state change. The query is
            // browsing again here, so state handling would have given "form:1:0".
            QCOMPARE(calls, QStringList{"form:0:1"});
            QCOMPARE(edit->ReadOnlyWrites, 0);

            ds.ActiveColor = true;
            calls.clear();
            query.Edit(); // the state handling runs before the form's handler
            QCOMPARE(calls, QStringList{"form:0:1"});
            // The logged text is the same as for untouched controls, so the colour is what shows
            // that the edit handling took place.
            QCOMPARE(edit->Color, editColour);
            query.Cancel();
            // Proves the order: the handler could only see read-only on and Save off if the state
            // handling had finished before it was called.
            QCOMPARE(calls.last(), QString("form:1:0"));
            QCOMPARE(edit->Color, browseColour);
            QCOMPARE(edit->ColorOnFocus, browseColour); // no focus colour change while browsing

            // A second hook does not chain the handler into itself.
            ds.HookStateChange();
            // Cleared after the hook, since hooking may itself call the handler. Only calls caused
            // by Append() are counted, and a chained handler would give more than one.
            calls.clear();
            query.Append();
            QCOMPARE(calls.size(), 1);
            query.Cancel();
        }
        // Puts back the shared connection and its table, which the next back end row expects to
        // release and any other test expects to use.
        m_db = std::make_unique<QxTest::TestDatabase>("sqlite");
        createTable();
    }
};

// The controls are widgets and need a QApplication, which this macro creates before running the
// tests. The moc include after it is required because the Q_OBJECT classes are declared in this
// .cpp and not in a header.
QTEST_MAIN(TestDataSource)
#include "test_datasource.moc"
