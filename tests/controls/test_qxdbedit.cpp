// The data-aware edits and the page control over a real record set, on every back end.
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXLEditUnit.h"
#include "QXPageControlUnit.h"
#include "QXQueryUnit.h"
#include "TestDatabase.h"
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// Runs one statement on the test database, with the values bound to its question marks in order.
// QFAIL returns from this helper only, so after a failed CREATE or INSERT the test is marked as
// failed but the calling function still goes on.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

// Gives the tests two records in a known order: sorted by ID, A1 comes first and A2 is reached by
// one Next. The expected texts below, such as 12.5 and 2024-01-02, are the values of A1.
void makeVolumes()
{
    exec("CREATE TABLE VOL (ID VARCHAR(16) NOT NULL PRIMARY KEY, NAME VARCHAR(20), AMOUNT NUMERIC(12,2), MADE DATE)");
    exec("INSERT INTO VOL VALUES (?, ?, ?, ?)", {QString("A1"), QString("文书档案"), 12.5, QDate(2024, 1, 2)});
    exec("INSERT INTO VOL VALUES (?, ?, ?, ?)", {QString("A2"), QString("会计档案"), 7, QDate(2023, 5, 6)});
}

// A form with the record set, one bound control and a plain edit to move the focus to.
struct TDataForm {
    // Owns the whole form. The query and the widgets are children of this dialog, so the raw
    // pointers below stay valid as long as it lives and must not be deleted separately.
    std::unique_ptr<QDialog> form{new QDialog};
    TQXQuery* query;
    // Stays null if the kind is none of the four names the constructor knows, so a new kind needs
    // a branch there and another one in Bind.
    QWidget* control = nullptr;
    QLineEdit* other;

    // Opens the query before the control is bound, so the control can show the first record as
    // soon as Bind returns. The focus is not settled yet; that is the work of Active.
    TDataForm(const QString& kind, const QString& field)
    {
        query = new TQXQuery(form.get());
        query->SetSql("SELECT ID, NAME, AMOUNT, MADE FROM VOL ORDER BY ID");
        query->Open();
        auto* layout = new QVBoxLayout(form.get());
        if (kind == "dbedit")
            control = new TQXDBEdit(form.get());
        else if (kind == "dbcomboedit")
            control = new TQXDBComboEdit(form.get());
        else if (kind == "ldbcomboedit")
            control = new TQXLDBComboEdit(form.get());
        else if (kind == "dbcombobox")
            control = new TQXDBComboBox(form.get());
        layout->addWidget(control);
        other = new QLineEdit(form.get());
        layout->addWidget(other);
        Bind(field);
        form->show();
        QApplication::setActiveWindow(form.get());
    }

    // The classes are tried one after another, each with its own setters. It may be called again
    // on a live form: showsTheRecordOnScroll moves the same control from NAME to AMOUNT this way.
    void Bind(const QString& field) const
    {
        if (auto* e = qobject_cast<TQXDBEdit*>(control)) {
            e->SetDataSource(query);
            e->SetDataField(field);
        } else if (auto* c = qobject_cast<TQXDBComboEdit*>(control)) {
            c->SetDataSource(query);
            c->SetDataField(field);
        } else if (auto* l = qobject_cast<TQXLDBComboEdit*>(control)) {
            l->SetDataSource(query);
            l->SetDataField(field);
        } else if (auto* b = qobject_cast<TQXDBComboBox*>(control)) {
            b->SetDataSource(query);
            b->SetDataField(field);
        }
    }

    // Waits for the window to become active and parks the focus on the plain edit. Call it before
    // Enter: without an active window the focus would not really move, and with the focus already
    // on the control Enter would change nothing.
    bool Active()
    {
        if (!QTest::qWaitForWindowActive(form.get()))
            return false;
        other->setFocus();
        return other->hasFocus();
    }
    // Gives the line edit that holds the text: the inner one of an editable combo box, or the
    // control itself for the other three kinds.
    QLineEdit* Edit() const
    {
        if (auto* combo = qobject_cast<QComboBox*>(control))
            return combo->lineEdit();
        return qobject_cast<QLineEdit*>(control);
    }
    void Enter() const { control->setFocus(Qt::TabFocusReason); }
    void Leave() const { other->setFocus(Qt::TabFocusReason); }
};

// Sends one key click per character, so filters that work key by key see each one separately.
// toLatin1 turns characters outside Latin-1 into 0, so Chinese text cannot be typed with this.
void TypeText(QWidget* w, const QString& keys)
{
    for (QChar c : keys)
        QTest::keyClick(w, c.toLatin1());
}

// Crosses every back end with the four control kinds, so two back ends would give eight rows. The
// test reads the kind back with QFETCH.
void AddRows()
{
    QxTest::AddBackendColumn();
    QTest::addColumn<QString>("kind");
    QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
        for (const char* kind : {"dbedit", "dbcomboedit", "ldbcomboedit", "dbcombobox"})
            row(kind) << QString(kind);
    });
}

} // namespace

// Qt Test calls each function once per row of its _data partner. The tests create their tables and
// form anew in each run, so no row depends on the edits of another.
class TestQXDBEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ApplyInterfaceFont(); }
    // Runs before every row, not just once as initTestCase does, so a default changed in one run
    // is reset for the next.
    void init() { ResetRuntimeDefaults(); }

    void showsTheRecordOnScroll_data() { AddRows(); }
    void showsTheRecordOnScroll()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        QFETCH(QString, kind);
        TDataForm f(kind, "NAME");
        QVERIFY(f.Active());
        QCOMPARE(f.Edit()->text(), QString("文书档案"));
        f.query->Next();
        QCOMPARE(f.Edit()->text(), QString("会计档案"));
        f.query->First();
        QCOMPARE(f.Edit()->text(), QString("文书档案"));
        // Another field, and the closed record set.
        QVERIFY(f.Edit()->alignment() & Qt::AlignLeft);
        f.Bind("AMOUNT");
        // The column has two decimals, but the edit shows the value without the trailing zero.
        QCOMPARE(f.Edit()->text(), QString("12.5"));
        if (kind != "dbcombobox") // numbers stand at the right
            QVERIFY(f.Edit()->alignment() & Qt::AlignRight);
        f.query->Close();
        QCOMPARE(f.Edit()->text(), QString());
    }

    void writesOnlyWhileAddingOrEditing_data() { AddRows(); }
    void writesOnlyWhileAddingOrEditing()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        QFETCH(QString, kind);
        TDataForm f(kind, "NAME");
        QVERIFY(f.Active());
        f.Enter();
        // Selecting everything means that accepted keys would replace the text, so an unchanged
        // text proves that both keys were refused and not just added somewhere.
        f.Edit()->selectAll();
        TypeText(f.control, "xy");
        QCOMPARE(f.query->Text("NAME"), QString("文书档案")); // browsing: nothing written
        QCOMPARE(f.Edit()->text(), QString("文书档案"));

        f.query->Edit();
        f.Edit()->selectAll();
        TypeText(f.control, "xy");
        QCOMPARE(f.Edit()->text(), QString("xy"));
        // The field already holds the text while the focus is still in the control: typing writes
        // through at once and does not wait for the exit.
        QCOMPARE(f.query->Text("NAME"), QString("xy"));
        // Cancel has to restore both sides, the field and the text on show, although the control
        // still has the focus.
        f.query->Cancel();
        QCOMPARE(f.Edit()->text(), QString("文书档案"));
        QCOMPARE(f.query->Text("NAME"), QString("文书档案"));

        f.query->Append();
        QCOMPARE(f.Edit()->text(), QString());
        TypeText(f.control, "new");
        QCOMPARE(f.query->Text("NAME"), QString("new"));
        // ID was never filled, though the table demands it as primary key. That works here because
        // Post stays inside the record set.
        f.query->Post(); // the record set's own post, no database write
        QCOMPARE(f.Edit()->text(), QString("new"));
        // Post has ended the adding state, so this key is refused just as in the browsing case
        // above.
        TypeText(f.control, "z");
        QCOMPARE(f.query->Text("NAME"), QString("new"));
    }

    void readOnlyKeepsTheField_data() { AddRows(); }
    void readOnlyKeepsTheField()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        QFETCH(QString, kind);
        TDataForm f(kind, "NAME");
        QVERIFY(f.Active());
        // Setting the property by name serves all four kinds without a cast. A misspelled name
        // would not fail here; Qt would only create a dynamic property that the control ignores.
        f.control->setProperty("ReadOnly", true); // as the data source does for tag 2
        // The record is put into edit state first, so that ReadOnly is the only thing left that
        // can hold the keys back.
        f.query->Edit();
        f.Enter();
        f.Edit()->selectAll();
        TypeText(f.control, "xy");
        QCOMPARE(f.query->Text("NAME"), QString("文书档案"));
        f.control->setProperty("ReadOnly", false);
        f.Edit()->selectAll();
        TypeText(f.control, "xy");
        QCOMPARE(f.query->Text("NAME"), QString("xy"));
    }

    void numberFieldRefusesLetters_data() { AddRows(); }
    void numberFieldRefusesLetters()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        QFETCH(QString, kind);
        TDataForm f(kind, "AMOUNT");
        QVERIFY(f.Active());
        f.query->Edit();
        f.Enter();
        f.Edit()->selectAll();
        // Key by key: 3 is taken, a is refused, the point and 5 are taken, x is refused, which
        // leaves 3.5 in place of the selected 12.5.
        TypeText(f.control, "3a.5x"); // a string-kind edit, but the field takes numbers only
        QCOMPARE(f.Edit()->text(), QString("3.5"));
        QCOMPARE(f.query->Text("AMOUNT"), QString("3.5"));
    }

    // The reset column tells whether Esc brings the stored value back. The combo edits run once as
    // text and once as date; the plain data edit runs as text only.
    void escGivesTheValueBack_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("editType");
        QTest::addColumn<bool>("reset");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const char* kind : {"dbcomboedit", "ldbcomboedit"}) {
                row(QString(kind) + " text") << QString(kind) << int(etString) << true;
                // The filter turns Esc into the refused code: no reset.
                row(QString(kind) + " date") << QString(kind) << int(etDate) << false;
            }
            row("dbedit") << QString("dbedit") << int(etString) << true;
        });
    }
    void escGivesTheValueBack()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        QFETCH(QString, kind);
        QFETCH(int, editType);
        QFETCH(bool, reset);
        TDataForm f(kind, "NAME");
        int rejects = 0;
        // A QDialog rejects itself on Esc, so this counter shows whether the key got through to
        // the form.
        QObject::connect(f.form.get(), &QDialog::rejected, [&] { ++rejects; });
        QVERIFY(f.Active());
        f.control->setProperty("EditType", editType);
        f.query->Edit();
        f.Enter();
        // Placing the cursor also drops any selection made when the focus came in by Tab.
        // Otherwise the digits could replace the text instead of being added to it.
        f.Edit()->setCursorPosition(f.Edit()->text().size());
        TypeText(f.control, "12");
        QCOMPARE(f.query->Text("NAME"), QString("文书档案12"));
        QTest::keyClick(f.control, Qt::Key_Escape);
        // With a reset both the edit and the field go back to the text before typing; without one
        // the two added digits stay in both.
        const QString expected = reset ? QString("文书档案") : QString("文书档案12");
        QCOMPARE(f.Edit()->text(), expected);
        QCOMPARE(f.query->Text("NAME"), expected);
        // The combo edits hand Esc to the form first; the plain data edit keeps it for the reset.
        QCOMPARE(rejects, kind == "dbedit" ? 0 : 1);
    }

    void enterInDataComboEditReachesTheForm_data() { QxTest::AddBackendRows(); }
    void enterInDataComboEditReachesTheForm()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TDataForm f("dbcomboedit", "NAME");
        QList<int> keys;
        // Notes the key of each dialog key event and swallows the event, so the form does not act
        // on it. Other events pass through, which the form needs to be shown and activated.
        struct TFilter : QObject {
            QList<int>* keys;
            bool eventFilter(QObject*, QEvent* e) override
            {
                // The type must be compared before the cast, since the filter sees every kind of
                // event sent to the form.
                if (e->type() == TDialogKeyEvent::EventType()) {
                    *keys << static_cast<TDialogKeyEvent*>(e)->Key();
                    e->accept();
                    return true;
                }
                return false;
            }
        } filter;
        filter.keys = &keys;
        // The filter is declared after the form and so is destroyed first; Qt then removes it from
        // the watched object by itself.
        f.form->installEventFilter(&filter);
        QVERIFY(f.Active());
        f.query->Edit();
        f.Enter();
        QTest::keyClick(f.control, Qt::Key_Return);
        QCOMPARE(keys, QList<int>{Qt::Key_Return});
        QCOMPARE(f.query->Text("NAME"), QString("文书档案")); // no line break, nothing written
    }

    void badDateOnExit_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("kind");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const char* kind : {"dbcomboedit", "ldbcomboedit"})
                row(kind) << QString(kind);
        });
    }
    void badDateOnExit()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        QFETCH(QString, kind);
        TMessageRecorder rec;
        TDataForm f(kind, "MADE");
        QVERIFY(f.Active());
        // This cast is not checked at run time. It holds because the rows of this test name only
        // the two combo edits.
        auto* edit = static_cast<TQXEditCore*>(f.control);
        edit->SetEditType(etDate);
        int exits = 0;
        // Counts completed exits, so the test can tell a refused leave from an accepted one.
        edit->OnExit = [&](QObject*) { ++exits; };
        f.query->Edit();
        f.Enter();
        QCOMPARE(edit->text(), QString("2024-01-02"));
        edit->selectAll();
        // Digits and dashes pass as single keys, but month 13 makes the whole text no date, so the
        // error can only be found on leaving.
        TypeText(edit, "2024-13-45");
        f.Leave();
        // The macro keeps the event loop running until the focus is back, so the control may ask
        // for it with a delay.
        QTRY_VERIFY(edit->hasFocus()); // the focus is asked back
        QCOMPARE(exits, 0);
        QVERIFY(rec.IsEmpty());
        edit->selectAll();
        TypeText(edit, "2024-02-03");
        f.Leave();
        // Gives a delayed request for the focus time to arrive. Without the wait the next check
        // could pass before a wrong refusal shows itself.
        QTest::qWait(20);
        QVERIFY(f.other->hasFocus());
        QCOMPARE(exits, 1);
        QCOMPARE(f.query->Text("MADE"), QString("2024-02-03"));
    }

    void badNumberInDataEditIsTold_data() { QxTest::AddBackendRows(); }
    void badNumberInDataEditIsTold()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TMessageRecorder rec;
        TDataForm f("dbedit", "AMOUNT");
        QVERIFY(f.Active());
        auto* edit = static_cast<TQXDBEdit*>(f.control);
        edit->SetEditType(etFloat);
        f.query->Edit();
        f.Enter();
        edit->selectAll();
        // Each key is allowed in a number, yet 12- as a whole is none. Unlike the bad date above,
        // this one must also produce exactly one message, which quotes the text.
        TypeText(edit, "12-");
        f.Leave();
        QTRY_VERIFY(edit->hasFocus());
        QTRY_COMPARE(rec.Messages.size(), 1);
        QVERIFY2(rec.LastText().contains("12-"), qPrintable(rec.LastText()));
    }

    void throughTheFormsDataSource_data() { QxTest::AddBackendRows(); }
    void throughTheFormsDataSource()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TDataForm f("dbcomboedit", "NAME");
        auto* source = new TQXDataSource(f.form.get());
        auto* edit = static_cast<TQXDBComboEdit*>(f.control);
        // Replaces the query bound by the constructor. With no data set behind the source the edit
        // goes empty, and SetDataSet below must fill it without a new binding.
        edit->SetDataSource(source); // before the source has its data set
        QCOMPARE(edit->text(), QString());
        source->SetDataSet(f.query);
        source->ActiveColor = true;
        source->SetColorOnFocus(QColor(255, 255, 0));
        // From here the source passes the state of its data set on to the edit: colour, ReadOnly
        // and the button change together on Edit, and Cancel makes the edit read-only again.
        source->HookStateChange();
        QVERIFY(f.Active());
        QCOMPARE(edit->text(), QString("文书档案"));
        QCOMPARE(edit->Color(), source->BrowseColor());
        QVERIFY(edit->ReadOnly());
        QVERIFY(!edit->ButtonEnabled());

        f.query->Edit();
        QCOMPARE(edit->Color(), source->EditColor());
        QVERIFY(!edit->ReadOnly());
        QVERIFY(edit->ButtonEnabled());
        f.Enter();
        QCOMPARE(edit->Color(), QColor(255, 255, 0));
        edit->selectAll();
        TypeText(edit, "ab");
        QCOMPARE(f.query->Text("NAME"), QString("ab"));
        f.Leave();
        // Leaving takes away only the focus colour. The record is still being edited, so the edit
        // colour returns and not the browse colour.
        QCOMPARE(edit->Color(), source->EditColor());
        f.query->Cancel();
        QCOMPARE(edit->text(), QString("文书档案"));
        QVERIFY(edit->ReadOnly());
    }

    void lookupsShowAndWriteTheKey_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<bool>("list");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("combo") << false;
            row("list") << true;
        });
    }
    void lookupsShowAndWriteTheKey()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, list);
        exec("CREATE TABLE KINDS (CODE VARCHAR(4), TITLE VARCHAR(20))");
        exec("CREATE TABLE ITEMS (ID VARCHAR(4), KIND VARCHAR(4))");
        // The first element spells out the pair type so that the plain braces after it can be
        // converted to the same type.
        for (const auto& [code, title] : {std::pair{"W", "文书"}, {"K", "会计"}, {"T", "科技"}})
            exec("INSERT INTO KINDS VALUES (?, ?)", {QString(code), QString::fromUtf8(title)});
        exec("INSERT INTO ITEMS VALUES (?, ?)", {QString("1"), QString("K")});
        // No row of KINDS has this key; it serves the later check that an unknown key shows
        // nothing.
        exec("INSERT INTO ITEMS VALUES (?, ?)", {QString("2"), QString("none")});
        QWidget form;
        auto* kinds = new TQXQuery(&form);
        // In code point order the titles come out descending as 科技, 文书, 会计, so index 0 is the key
        // T. The picks below depend on this order.
        kinds->SetSql("SELECT CODE, TITLE FROM KINDS ORDER BY TITLE DESC");
        kinds->Open();
        auto* items = new TQXQuery(&form);
        items->SetSql("SELECT ID, KIND FROM ITEMS ORDER BY ID");
        items->Open();
        QWidget* control = list ? static_cast<QWidget*>(new TQXDBLookupListBox(&form))
                                : static_cast<QWidget*>(new TQXDBLookupComboBox(&form));
        auto* kindSource = new TQXDataSource(&form); // gets its record set after the binding
        // A generic lambda, because the list box and the combo box are bound through methods of
        // the same names. The list field names two columns, but the text on show is the first,
        // TITLE.
        auto bind = [&](auto* c) {
            c->SetListSource(kindSource);
            c->SetKeyField("CODE");
            c->SetListField("TITLE;CODE");
            c->SetDataSource(items);
            c->SetDataField("KIND");
        };
        // Nothing chosen gives an empty string for both widgets: a list without a current item, or
        // a combo box without a current index.
        auto shown = [&]() -> QString {
            if (auto* c = qobject_cast<QComboBox*>(control))
                return c->currentText();
            auto* l = static_cast<QListWidget*>(control);
            return l->currentItem() ? l->currentItem()->text() : QString();
        };
        auto pick = [&](int index) {
            if (auto* c = qobject_cast<QComboBox*>(control))
                c->setCurrentIndex(index);
            else
                static_cast<QListWidget*>(control)->setCurrentRow(index);
        };
        if (list)
            bind(static_cast<TQXDBLookupListBox*>(control));
        else
            bind(static_cast<TQXDBLookupComboBox*>(control));
        QCOMPARE(shown(), QString());
        // Both sides are complete only now, so the key K of the first item can be looked up and
        // shown as its title.
        kindSource->SetDataSet(kinds);
        QCOMPARE(shown(), QString("会计"));
        pick(0); // browsing: the pick is undone
        QCOMPARE(shown(), QString("会计"));
        QCOMPARE(items->Text("KIND"), QString("K"));
        items->Edit();
        pick(0); // 科技, the first by title
        // The pick writes the key T, not the title 科技, into the field.
        QCOMPARE(items->Text("KIND"), QString("T"));
        items->Cancel();
        QCOMPARE(shown(), QString("会计"));
        items->Next(); // a key the list does not hold shows nothing
        QCOMPARE(shown(), QString());
        // The list follows its record set.
        kinds->SetSql("SELECT CODE, TITLE FROM KINDS WHERE CODE = ?", {QString("K")});
        // Reopening with one row must rebuild the list. K is still in it, so the first item finds
        // its title again, and the count of 1 proves that the old entries are gone.
        kinds->Open();
        items->First();
        QCOMPARE(shown(), QString("会计"));
        const int count = list ? static_cast<QListWidget*>(control)->count() : static_cast<QComboBox*>(control)->count();
        QCOMPARE(count, 1);
    }

    void queryFindsTheControlOfAField_data() { QxTest::AddBackendRows(); }
    void queryFindsTheControlOfAField()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TDataForm f("dbcomboedit", "made"); // any case names the field
        QVERIFY(f.Active());
        QCOMPARE(static_cast<TQXDBComboEdit*>(f.control)->text(), QString("2024-01-02"));
        // Active has left the focus on the plain edit, so the query itself must find the bound
        // control and move the focus there.
        QVERIFY(f.query->FocusFieldControl("MADE"));
        QVERIFY(f.control->hasFocus());
    }

    void pageControl_guardsThePages_data() { QxTest::AddBackendRows(); }
    void pageControl_guardsThePages()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TMessageRecorder rec;
        QWidget form;
        auto* master = new TQXQuery(&form);
        // No volume has this ID, so the master is open but empty, which is the case the first
        // clicks need.
        master->SetSql("SELECT ID, NAME FROM VOL WHERE ID = ?", {QString("none")});
        master->Open();
        auto* detail = new TQXQuery(&form);
        detail->SetSql("SELECT ID, NAME FROM VOL ORDER BY ID");
        detail->Open();
        auto* pages = new TQXPageControl(&form);
        for (const char* caption : {"用户", "权限", "档案类别权限"})
            pages->addTab(new QWidget, caption);
        pages->SetDataSource(3, detail);
        pages->SetQyMaster(master);
        int keptCalls = 0;
        // Set before HookPageChanging, and still called after it: the last click below counts one
        // call.
        pages->OnChanging = [&](QObject*, bool& allow) {
            ++keptCalls;
            allow = true;
        };
        pages->HookPageChanging();
        form.resize(400, 300);
        pages->resize(400, 300);
        form.show();
        // The window must be on screen and laid out before the tab rectangles can be used as click
        // targets.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A real click on the tab bar takes the way of a user, which the page guard watches.
        auto clickTab = [&](int index) {
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
        };

        // An empty master keeps the first page.
        clickTab(1);
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(rec.LastText(), QString("没有主档数据记录，不能改变页面"));
        // From another page it may be left, without asking the kept handler.
        pages->setCurrentIndex(1);
        // Clears the message of the refused click, so that IsEmpty below speaks only for the next
        // one.
        rec.Clear();
        clickTab(2);
        QCOMPARE(pages->currentIndex(), 2);
        QVERIFY(rec.IsEmpty());
        QCOMPARE(keptCalls, 0);
        // A data source being edited refuses every change, first of all.
        detail->Edit();
        clickTab(0);
        QCOMPARE(pages->currentIndex(), 2);
        QCOMPARE(rec.LastText(), QString("必须先保存或取消新增的数据或修改后的数据"));
        // The edit must end here, or the detail record would refuse the next click before the
        // master is looked at.
        detail->Cancel();
        // With a master row the kept handler decides.
        master->SetSql("SELECT ID, NAME FROM VOL ORDER BY ID");
        master->Open();
        clickTab(0);
        QCOMPARE(pages->currentIndex(), 0);
        // One call in total: neither the refused clicks nor the one with an empty master reached
        // the handler.
        QCOMPARE(keptCalls, 1);
        QCOMPARE(pages->tabBar()->cursor().shape(), Qt::PointingHandCursor);
    }
};

// Creates the application object and runs all the slots. The moc file is included below because
// the test class is declared in this source and not in a header.
QTEST_MAIN(TestQXDBEdit)
#include "test_qxdbedit.moc"
