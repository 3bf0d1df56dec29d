// The edit family: input kinds, focus colour, byte lengths, input-method names,
// Enter and Esc, and the combo edits' buttons.
#include "FontSetupUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXLEditUnit.h"
#include "QxComponentFileUnit.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// A dialog holding one control under test and a second control to move the focus to.
struct TFixture {
    // The fixture owns the dialog, and the dialog owns both controls as its Qt children. They go
    // when the fixture goes, so no test may delete them or use them afterwards.
    std::unique_ptr<QDialog> form{new QDialog};
    // Set by the constructor from the kind's name. A name outside its list leaves the pointer
    // null, so a new control needs its own branch there before a table can use it.
    QWidget* control = nullptr;
    QLineEdit* other = nullptr;

    explicit TFixture(const QString& kind)
    {
        auto* layout = new QVBoxLayout(form.get());
        if (kind == "edit")
            control = new TQXEdit(form.get());
        else if (kind == "maskedit")
            control = new TQXMEdit(form.get());
        else if (kind == "combo")
            control = new TQXComboBox(form.get());
        else if (kind == "comboedit")
            control = new TQXComboEdit(form.get());
        else if (kind == "lcomboedit")
            control = new TQXLComboEdit(form.get());
        else if (kind == "listbox")
            control = new TQXListBox(form.get());
        layout->addWidget(control);
        other = new QLineEdit(form.get());
        layout->addWidget(other);
        // Showing and activating are only requested here; the window system answers later. That is
        // why a test that works with the focus calls Active() before anything else.
        form->show();
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
    }

    // The window is active and the focus is on the other control.
    bool Active()
    {
        if (!QTest::qWaitForWindowActive(form.get()))
            return false;
        // Parks the focus on the second control, so that a later Enter() is a real entry. Tests
        // can set kind, length or colour in between and then see what the entry does with them.
        other->setFocus(Qt::TabFocusReason);
        return other->hasFocus();
    }

    // The line edit that takes the typing.
    QLineEdit* Edit() const
    {
        // A combo box does its editing in an inner line edit, while the other edits are line edits
        // themselves. For a list box the second cast gives null, so this helper is not for that
        // kind.
        if (auto* combo = qobject_cast<QComboBox*>(control))
            return combo->lineEdit();
        return qobject_cast<QLineEdit*>(control);
    }
    // Goes through the property name because the controls have different base classes, and one
    // helper can then serve them all. Qt accepts an unknown name too and stores it as a dynamic
    // property, so the caller has to know that the control has an EditType.
    void SetKind(TEditTypes kind) const { control->setProperty("EditType", int(kind)); }
    int MaxLength() const { return control->property("MaxLength").toInt(); }
    // The limit is counted in bytes, with a Chinese character as two, and 0 stands for no limit.
    void SetMaxLength(int bytes) const { control->setProperty("MaxLength", bytes); }
    QColor Color() const { return control->property("Color").value<QColor>(); }
    // Takes effect as an entry when the focus was elsewhere before, as it is after Active() or
    // Leave().
    void Enter() const { control->setFocus(Qt::TabFocusReason); }
    void Leave() const { other->setFocus(Qt::TabFocusReason); }
};

void TypeText(QWidget* w, const QString& keys)
{
    // Sends real key presses one by one, so each character passes the control's key filter.
    // toLatin1 gives 0 for a character outside Latin-1, so Chinese text has to go through Commit
    // instead.
    for (QChar c : keys)
        QTest::keyClick(w, c.toLatin1());
}

// Plays the moment when an input method hands over its finished text: the whole string arrives in
// one event and no key press is involved. sendEvent returns after the control has handled it, so
// the text can be compared at once.
void Commit(QWidget* w, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(w, &event);
}

} // namespace

// Most tests build a TFixture for one control name, call Active(), set properties, move the focus
// with Enter() and Leave() and compare the text or properties afterwards. What outlives a fixture
// is application-wide state, such as the default locale and ComponentImeName, and init() prepares
// that anew.
class TestQXEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ApplyInterfaceFont(); }
    // Runs before each test function and again before each table row. A test may therefore change
    // the default locale without putting it back, as the German one does.
    void init()
    {
        ResetRuntimeDefaults();
        QLocale::setDefault(QLocale::c());
    }

    // Rows of a drop-down list and of a list box leave air between the glyphs of two rows.
    void rowsLeaveAirBetweenGlyphs_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("drop-down list") << "combo";
        QTest::newRow("list box") << "listbox";
    }
    void rowsLeaveAirBetweenGlyphs()
    {
        QFETCH(QString, control);
        QDialog form;
        auto* layout = new QVBoxLayout(&form);
        const QStringList items{QStringLiteral("有效"), QStringLiteral("停用"), QStringLiteral("黄蘑菇")};
        QAbstractItemView* view = nullptr;
        TQXComboBox* combo = nullptr;
        if (control == "combo") {
            combo = new TQXComboBox(&form);
            combo->addItems(items);
            layout->addWidget(combo);
            // The combo's list is measured through its view, so the loop below can treat it and
            // the list box alike.
            view = combo->view();
        } else {
            auto* list = new TQXListBox(&form);
            list->addItems(items);
            layout->addWidget(list);
            view = list;
        }
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (combo) {
            // The list is opened first so that its rows are laid out before they are measured. The
            // popup may appear with a delay, hence the check that keeps trying.
            combo->showPopup();
            QTRY_VERIFY(view->isVisible());
        }
        const int text = view->fontMetrics().height();
        for (int row = 0; row < items.size(); ++row) {
            const int height = view->visualRect(view->model()->index(row, 0)).height();
            // A row has to be at least four pixels higher than the font: a text height of 16 asks
            // for a row of 20. The message names both numbers when a row is too low.
            QVERIFY2(height >= text + 4, qPrintable(QStringLiteral("%1 for text of %2").arg(height).arg(text)));
        }
        if (combo)
            combo->hidePopup();
    }

    void inputKinds_acceptAndRefuse_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("selStart"); // -1: cursor at the end, nothing selected
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");

        struct Row {
            const char* name;
            TEditTypes kind;
            const char* start;
            int selStart, selLength;
            const char* keys;
            const char* expected;
        };
        // Each row starts from a text, types the keys and compares the result. Float "12" with
        // ".5." gives "12.5", because the second point is refused. Integer "123" with everything
        // selected lets "x" through and becomes "x", but a selection starting at 1 refuses it. The
        // date kind has no such exception and keeps "2024".
        const Row rows[] = {
            {"integer digits", etInteger, "", -1, 0, "123", "123"},
            {"integer letter and space refused", etInteger, "12", -1, 0, "a 3", "123"},
            {"integer number and percent signs", etInteger, "12", -1, 0, "#%$'", "12#%$'"},
            {"integer first minus", etInteger, "", -1, 0, "-5", "-5"},
            {"integer second minus anywhere", etInteger, "5-", -1, 0, "-", "5-"},
            {"integer minus after digits", etInteger, "12", -1, 0, "-", "12-"},
            {"integer all selected takes a letter", etInteger, "123", 0, 3, "x", "x"},
            {"integer selection past first char filters", etInteger, "123", 1, 2, "x", "123"},
            {"float point once", etFloat, "12", -1, 0, ".5.", "12.5"},
            {"float comma becomes point", etFloat, "12", -1, 0, ",", "12."},
            {"float second minus", etFloat, "-1", -1, 0, "-2", "-12"},
            {"float letters and space", etFloat, "1", -1, 0, "e 2", "12"},
            {"date slash and minus", etDate, "", -1, 0, "2024/01-0", "2024/01-0"},
            {"date colon and letters refused", etDate, "", -1, 0, "1:a2", "12"},
            {"date with selection still filters", etDate, "2024", 0, 4, "x", "2024"},
            {"time colon and digits", etTime, "", -1, 0, "12:30", "12:30"},
            {"time minus and slash refused", etTime, "", -1, 0, "1-/2", "12"},
            {"string takes everything", etString, "", -1, 0, "a:-#", "a:-#"},
            {"phone takes everything", etPhone, "", -1, 0, "(010)a", "(010)a"},
        };
        // Combines every row with four controls, 4 x 19 = 76 cases, because all of them have to
        // filter alike. The control's name goes in front, as in "combo: float point once", so a
        // failure shows which control differs.
        for (const char* control : {"edit", "combo", "comboedit", "lcomboedit"}) {
            for (const Row& r : rows)
                QTest::newRow(qPrintable(QString("%1: %2").arg(control, r.name)))
                    << QString(control) << int(r.kind) << QString(r.start) << r.selStart << r.selLength
                    << QString(r.keys) << QString(r.expected);
        }
    }

    void inputKinds_acceptAndRefuse()
    {
        QFETCH(QString, control);
        QFETCH(int, kind);
        QFETCH(QString, start);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        TFixture f(control);
        QVERIFY(f.Active());
        // The kind comes before the entry because entering a control acts on its kind, for example
        // by setting a length.
        f.SetKind(TEditTypes(kind));
        f.Enter();
        // Written after the entry, since a line edit selects its whole text when it is reached by
        // Tab. Set earlier, the start text would be selected and the first key would meet a
        // different situation from the one in the table.
        f.Edit()->setText(start);
        if (selStart >= 0)
            f.Edit()->setSelection(selStart, selLength);
        else
            f.Edit()->setCursorPosition(int(start.size()));
        TypeText(f.control, keys);
        QCOMPARE(f.Edit()->text(), expected);
    }

    void integer_minusSetsMaxLength()
    {
        TFixture f("edit");
        QVERIFY(f.Active());
        f.SetKind(etInteger);
        f.Enter();
        QTest::keyClick(f.control, '7');
        // A digit as the first character leaves the control without a limit.
        QCOMPARE(f.MaxLength(), 0);
        f.Edit()->clear();
        QTest::keyClick(f.control, '-');
        QCOMPARE(f.Edit()->text(), QString("-"));
        // A minus typed into the empty integer edit sets the limit to 11 bytes, the sign and ten
        // digits.
        QCOMPARE(f.MaxLength(), 11);
        // The limit now holds: a minus and ten digits.
        TypeText(f.control, "123456789012");
        // Twelve digits were typed after the minus; the last two no longer fit and are dropped.
        QCOMPARE(f.Edit()->text(), QString("-1234567890"));
    }

    void float_localeCommaSeparator()
    {
        // Set before the control is built and typed into, so it meets the German separator from
        // the start. init() returns to the C locale before the next test.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TFixture f("edit");
        QVERIFY(f.Active());
        f.SetKind(etFloat);
        f.Enter();
        TypeText(f.control, "12.");
        // The typed point is turned into the locale's separator, here a comma.
        QCOMPARE(f.Edit()->text(), QString("12,"));
        TypeText(f.control, ".,5");
        // The text already has its separator, so neither the point nor the comma is taken again
        // and just the 5 is added.
        QCOMPARE(f.Edit()->text(), QString("12,5"));
    }

    void entry_setsLengths_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // Entering a float edit supplies 16 where no limit was set and respects one of 30. A date
        // is forced to 10 whatever stood there before, as 4 becoming 10 shows, and the integer and
        // string kinds leave the value alone.
        QTest::newRow("float without limit") << int(etFloat) << 0 << 16;
        QTest::newRow("float keeps its limit") << int(etFloat) << 30 << 30;
        QTest::newRow("date always 10") << int(etDate) << 4 << 10;
        QTest::newRow("date from 0") << int(etDate) << 0 << 10;
        QTest::newRow("integer untouched") << int(etInteger) << 0 << 0;
        QTest::newRow("string untouched") << int(etString) << 7 << 7;
    }

    void entry_setsLengths()
    {
        QFETCH(int, kind);
        QFETCH(int, before);
        QFETCH(int, after);
        for (const char* control : {"edit", "comboedit"}) {
            TFixture f(control);
            QVERIFY(f.Active());
            f.SetKind(TEditTypes(kind));
            f.SetMaxLength(before);
            f.Enter();
            QCOMPARE(f.MaxLength(), after);
            // The date length is not set just once: a limit of 3 written between two visits is
            // replaced by 10 again on the next entry.
            if (kind == etDate) { // on every entry
                f.Leave();
                f.SetMaxLength(3);
                f.Enter();
                QCOMPARE(f.MaxLength(), 10);
            }
        }
    }

    void focusColour_comesAndGoes_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* c : {"edit", "maskedit", "combo", "comboedit", "lcomboedit", "listbox"})
            QTest::newRow(c) << QString(c);
    }

    void focusColour_comesAndGoes()
    {
        QFETCH(QString, control);
        TFixture f(control);
        QVERIFY(f.Active());
        const QColor own(250, 240, 200);
        // A colour unlike white or the focus colour, so the last comparison can tell that the
        // control gave back its own colour and not some default.
        f.control->setProperty("Color", own);
        QCOMPARE(f.control->property("ColorOnFocus").value<QColor>(), QColor(0, 255, 255)); // $FFFF00
        f.Enter();
        QVERIFY(f.control->hasFocus());
        QCOMPARE(f.Color(), QColor(0, 255, 255));
        f.Leave();
        // The entry has to remember the control's own colour before painting the focus colour,
        // because the exit can restore nothing else.
        QCOMPARE(f.Color(), own);
    }

    void focusColour_switchedOffAndChanged()
    {
        TFixture f("edit");
        QVERIFY(f.Active());
        auto* edit = static_cast<TQXEdit*>(f.control);
        edit->SetColor(Qt::white);
        edit->SetFocusColorChange(false);
        f.Enter();
        // With the switch off the entry leaves the colour as it is. The switch is turned on again
        // after Leave(), so that the next entry starts from a clean exit.
        QCOMPARE(edit->Color(), QColor(Qt::white));
        f.Leave();
        edit->SetFocusColorChange(true);
        edit->SetColorOnFocus(BgrColor(0x0000FF)); // red in $BBGGRR
        f.Enter();
        QCOMPARE(edit->Color(), QColor(255, 0, 0));
        // A colour set while focused (by the data source) is what the exit gives back.
        edit->SetFocusSavedColor(QColor(1, 2, 3));
        f.Leave();
        QCOMPARE(edit->Color(), QColor(1, 2, 3));
    }

    void focusColour_windowSwitchIsNoExit()
    {
        TFixture f("edit");
        QVERIFY(f.Active());
        auto* edit = static_cast<TQXEdit*>(f.control);
        edit->SetColor(Qt::white);
        f.Enter();
        int exits = 0;
        // Counts real exits. Activating another window also takes the keyboard focus from the
        // edit, but the user has not left the field, so this must neither call the handler nor
        // change the colour.
        edit->OnExit = [&](QObject*) { ++exits; };
        QDialog second;
        second.show();
        QApplication::setActiveWindow(&second);
        QVERIFY(QTest::qWaitForWindowActive(&second));
        QCOMPARE(exits, 0);
        QCOMPARE(edit->Color(), QColor(0, 255, 255));
        second.close();
        QApplication::setActiveWindow(f.form.get());
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        // The focus comes back with the activation, possibly a little later, so the test keeps
        // trying.
        QTRY_VERIFY(edit->hasFocus());
        f.Leave();
        QCOMPARE(exits, 1);
        // Also checks the way back into the window: had the returning focus been treated as a new
        // entry, the focus colour would have been saved as the edit's own and would come out here
        // instead of white.
        QCOMPARE(edit->Color(), QColor(Qt::white));
    }

    void maxLength_countsChineseAsTwo_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* c : {"edit", "combo", "comboedit"})
            QTest::newRow(c) << QString(c);
    }

    void maxLength_countsChineseAsTwo()
    {
        QFETCH(QString, control);
        TFixture f(control);
        QVERIFY(f.Active());
        // An odd limit on purpose: two Chinese characters take four bytes, and one byte is left
        // that a third cannot use.
        f.SetMaxLength(5);
        f.Enter();
        Commit(f.control, QString::fromUtf8("中文字")); // 6 bytes: the third does not fit
        QCOMPARE(f.Edit()->text(), QString::fromUtf8("中文"));
        // The remaining byte does hold a Latin letter: 4 + 1 = 5.
        QTest::keyClick(f.control, 'a');
        QCOMPARE(f.Edit()->text(), QString::fromUtf8("中文a"));
        QTest::keyClick(f.control, 'b');
        Commit(f.control, QString::fromUtf8("字"));
        // The text is full, so neither the typed letter nor the committed character changes it.
        QCOMPARE(f.Edit()->text(), QString::fromUtf8("中文a"));
        // Room for one byte is no room for a Chinese character.
        QTest::keyClick(f.control, Qt::Key_Backspace);
        // The two Backspaces remove the letter and one Chinese character, leaving 2 of 5 bytes in
        // use.
        QTest::keyClick(f.control, Qt::Key_Backspace);
        Commit(f.control, QString::fromUtf8("字字"));
        // Three bytes are free: the first character takes two of them, and the second does not fit
        // into the last one. Text that is too long is cut at a whole character, not refused
        // altogether.
        QCOMPARE(f.Edit()->text(), QString::fromUtf8("中字"));
    }

    void maxLength_pasteKeepsWhatFits()
    {
        TFixture f("edit");
        QVERIFY(f.Active());
        f.SetMaxLength(6);
        f.Enter();
        f.Edit()->setText("ab");
        f.Edit()->setCursorPosition(1);
        // "ab" uses 2 of the 6 bytes, so 4 are left. The text is cut to what fits at the cursor,
        // and the "b" behind it stays.
        f.Edit()->insert(QString::fromUtf8("档案资料")); // as a paste: 2 of 4 characters fit
        QCOMPARE(f.Edit()->text(), QString::fromUtf8("a档案b"));
        // The program's own writes are not cut.
        auto* edit = static_cast<TQXEdit*>(f.control);
        // Six characters are 12 bytes, twice the limit, and are kept whole: the limit applies to
        // input and not to SetText.
        edit->SetText(QString::fromUtf8("档案资料管理"));
        QCOMPARE(edit->text(), QString::fromUtf8("档案资料管理"));
        // Deleting from a text that is too long works.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString::fromUtf8("档案资料管"));
    }

    // A window left inactive (as after a modal box where no window manager hands the
    // activation back) still routes the keys to the control the program gave the focus.
    void maxLength_holdsForTheInactiveWindowsFocusControl_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* c : {"edit", "combo", "comboedit"})
            QTest::newRow(c) << QString(c);
    }
    void maxLength_holdsForTheInactiveWindowsFocusControl()
    {
        QFETCH(QString, control);
        TFixture f(control);
        QVERIFY(f.Active());
        f.SetMaxLength(4);
        QDialog second;
        second.show();
        QApplication::setActiveWindow(&second);
        QVERIFY(QTest::qWaitForWindowActive(&second));
        // In an inactive window setFocus just records the control as that window's focus widget.
        // hasFocus() stays false and no entry takes place, so the length check may not depend on
        // either of them.
        f.control->setFocus(Qt::OtherFocusReason);
        QVERIFY(!f.control->hasFocus());
        QCOMPARE(f.form->focusWidget(), f.control);
        for (char c : QByteArrayLiteral("abcdefgh"))
            QTest::keyClick(f.form->windowHandle(), c);
        QCOMPARE(f.Edit()->text(), QStringLiteral("abcd"));
    }

    // A drop inserts text without giving the control the focus.
    void maxLength_holdsForADrop()
    {
        TFixture f("edit");
        QVERIFY(f.Active());
        f.SetMaxLength(4);
        auto* edit = static_cast<TQXEdit*>(f.control);
        QMimeData data;
        data.setText(QStringLiteral("档案资料"));
        const QPointF at(2, edit->height() / 2);
        // Qt's order for a drop: the enter event comes first and lets the edit agree to the text,
        // then the drop delivers it. The focus stays on the other control, so the limit of 4 bytes
        // has to hold without an entry and leaves two of the four characters.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        QVERIFY(!edit->hasFocus());
        QCOMPARE(edit->text(), QStringLiteral("档案"));
    }

    void numberKinds_filterInputMethodText_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* c : {"edit", "combo", "comboedit"})
            QTest::newRow(c) << QString(c);
    }

    void numberKinds_filterInputMethodText()
    {
        QFETCH(QString, control);
        TFixture f(control);
        QVERIFY(f.Active());
        f.SetKind(etInteger);
        f.Enter();
        Commit(f.control, QString::fromUtf8("1二3"));
        // Committed text is filtered character by character: the Chinese numeral is dropped, while
        // the digits on both sides of it stay. Refusing the whole string would lose valid input.
        QCOMPARE(f.Edit()->text(), QString("13"));
    }

    void imeName_handOver_data()
    {
        // Follows the input-method name in both directions. Text kinds take the shared name on
        // entry and hand their current one back on exit. Number, phone and date kinds, the mask
        // edit and the list box clear their own name and leave the shared one alone, and the light
        // combo edit touches neither.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("onEntry");
        QTest::addColumn<QString>("afterExit"); // ComponentImeName after the control's name was changed to 五笔
        const QString pinyin = QString::fromUtf8("拼音");
        const QString wubi = QString::fromUtf8("五笔");
        QTest::newRow("text edit") << "edit" << int(etString) << pinyin << wubi;
        QTest::newRow("number edit") << "edit" << int(etInteger) << QString() << pinyin;
        QTest::newRow("phone edit") << "edit" << int(etPhone) << QString() << pinyin;
        QTest::newRow("text combo") << "combo" << int(etString) << pinyin << wubi;
        QTest::newRow("date combo edit") << "comboedit" << int(etDate) << QString() << pinyin;
        QTest::newRow("text combo edit") << "comboedit" << int(etString) << pinyin << wubi;
        QTest::newRow("mask edit clears") << "maskedit" << int(etString) << QString() << pinyin;
        QTest::newRow("list box clears") << "listbox" << int(etString) << QString() << pinyin;
        QTest::newRow("light edit untouched") << "lcomboedit" << int(etString) << QString::fromUtf8("原名") << pinyin;
    }

    void imeName_handOver()
    {
        QFETCH(QString, control);
        QFETCH(int, kind);
        QFETCH(QString, onEntry);
        QFETCH(QString, afterExit);
        TFixture f(control);
        QVERIFY(f.Active());
        // Asked first because setting an undeclared EditType would quietly add a dynamic property
        // to the control and test nothing.
        if (f.control->property("EditType").isValid())
            f.SetKind(TEditTypes(kind));
        // Differs from the shared name, so the comparison after the entry can tell a taken-over
        // name from a cleared and from an untouched one.
        f.control->setProperty("ImeName", QString::fromUtf8("原名"));
        ComponentImeName = QString::fromUtf8("拼音");
        f.Enter();
        QCOMPARE(f.control->property("ImeName").toString(), onEntry);
        // Changes the name while the control has the focus, as a user switching the input method
        // would. Whether this reaches ComponentImeName shows if the exit hands the name back.
        f.control->setProperty("ImeName", QString::fromUtf8("五笔"));
        f.Leave();
        QCOMPARE(ComponentImeName, afterExit);
    }

    void enter_inPlainEditReachesTheForm()
    {
        // A form that moves on with Enter, as the per-form manager does.
        struct TMovingForm : QDialog {
            void keyPressEvent(QKeyEvent* e) override
            {
                // Handles Return before QDialog sees it. The form gets the key because the edit
                // passes it on to its parent.
                if (e->key() == Qt::Key_Return)
                    focusNextChild();
                else
                    QDialog::keyPressEvent(e);
            }
        } form;
        auto* layout = new QVBoxLayout(&form);
        auto* first = new TQXEdit(&form);
        // A filtering kind is chosen on purpose: Enter is not a date character and still has to
        // get through to the form.
        first->SetEditType(etDate);
        auto* second = new TQXEdit(&form);
        layout->addWidget(first);
        layout->addWidget(second);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QVERIFY(second->hasFocus());
    }

    void enterAndEsc_inComboEditsGoToTheForm_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("combo edit") << "comboedit";
        QTest::newRow("light combo edit") << "lcomboedit";
    }

    void enterAndEsc_inComboEditsGoToTheForm()
    {
        QFETCH(QString, control);
        TFixture f(control);
        auto* ok = new QPushButton("确定", f.form.get());
        // A dialog presses its default button on Enter, so the click counter shows whether the key
        // arrived at the form.
        ok->setDefault(true);
        // Needed because the fixture has already shown the dialog, and a child added later stays
        // hidden until it is shown itself.
        ok->show();
        int clicks = 0;
        QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
        QVERIFY(f.Active());
        f.Enter();
        f.Edit()->setText("ab");
        QTest::keyClick(f.control, Qt::Key_Return);
        // Exactly one: the combo edit passes the key to the form itself, and a second delivery
        // through the normal way to the parent would press the button twice.
        QCOMPARE(clicks, 1);
        QCOMPARE(f.Edit()->text(), QString("ab"));
        QVERIFY(f.form->isVisible());
        // Esc reaches the form once and closes it as its cancel key.
        int rejects = 0;
        QObject::connect(f.form.get(), &QDialog::rejected, [&] { ++rejects; });
        f.SetKind(etDate); // the filter turns Esc into the refused code after the form had it
        QTest::keyClick(f.control, Qt::Key_Escape);
        QCOMPARE(rejects, 1);
        QVERIFY(!f.form->isVisible());
    }

    void dialogKey_formCanTakeItFirst()
    {
        struct TKeyForm : QDialog {
            QList<int> keys;
            bool event(QEvent* e) override
            {
                // The combo edits offer Enter and Esc to their form as an event of their own. A
                // form that accepts it has dealt with the key, and the usual reaction, such as
                // closing on Esc, does not follow.
                if (e->type() == TDialogKeyEvent::EventType()) {
                    keys << static_cast<TDialogKeyEvent*>(e)->Key();
                    e->accept();
                    return true;
                }
                return QDialog::event(e);
            }
        } form;
        auto* edit = new TQXComboEdit(&form);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Escape);
        // Both keys arrive once and in the order they were typed.
        QCOMPARE(form.keys, (QList<int>{Qt::Key_Return, Qt::Key_Escape}));
        QVERIFY(form.isVisible()); // the form took Esc itself
    }

    void comboButton_enabledComesBackAtConstructionWidth()
    {
        TFixture f("comboedit");
        QVERIFY(f.Active());
        auto* edit = static_cast<TQXComboEdit*>(f.control);
        QCOMPARE(edit->ButtonWidth(), 21);
        edit->SetButtonWidth(19);
        QCOMPARE(edit->ButtonWidth(), 19);
        edit->SetButtonEnabled(false);
        QVERIFY(!edit->ButtonEnabled());
        // Disabling the button hides it and gives its room to the text, so the width reads 0.
        QCOMPARE(edit->ButtonWidth(), 0);
        QVERIFY(!edit->Button()->isVisible());
        edit->SetButtonEnabled(true);
        QVERIFY(edit->ButtonEnabled());
        // The width comes back as the 21 pixels it had at construction, not as the 19 set above. A
        // caller who wants another width has to set it again after enabling.
        QCOMPARE(edit->ButtonWidth(), 21);
        QVERIFY(edit->Button()->isVisible());
        // The edit's last column is width - 1, so a right edge at width - 3 leaves two columns
        // free for the frame.
        QCOMPARE(edit->ButtonPanel()->geometry().right(), edit->width() - 3);
    }

    void comboButton_visibleSwitchOffKeepsButtonShown()
    {
        TFixture f("comboedit");
        QVERIFY(f.Active());
        auto* edit = static_cast<TQXComboEdit*>(f.control);
        // Turned off first, because it decides what disabling does afterwards: the button now
        // keeps its place and its 21 pixels, and ButtonEnabled() alone changes.
        edit->SetButtonVisible(false);
        edit->SetButtonEnabled(false);
        QVERIFY(!edit->ButtonEnabled());
        QVERIFY(edit->Button()->isVisible());
        QCOMPARE(edit->ButtonWidth(), 21);
    }

    void comboButton_clickKeyAndReadOnly()
    {
        TFixture f("comboedit");
        QVERIFY(f.Active());
        auto* edit = static_cast<TQXComboEdit*>(f.control);
        int presses = 0;
        // The handler gets the edit as sender and not the inner button, so one handler can serve
        // several edits and tell them apart.
        edit->OnButtonClick = [&](QObject* sender) {
            QCOMPARE(sender, edit);
            ++presses;
        };
        f.Enter();
        // Alt+Down is the keyboard's way to press the button and has to run the same handler as
        // the click below.
        QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(presses, 1);
        QTest::mouseClick(edit->Button(), Qt::LeftButton);
        QCOMPARE(presses, 2);
        // Read-only or without direct input the button still works; typing does not.
        edit->SetReadOnly(true);
        QTest::mouseClick(edit->Button(), Qt::LeftButton);
        QCOMPARE(presses, 3);
        edit->SetReadOnly(false);
        // Without direct input the text can be changed by the program or the button's handler, but
        // not by typing, so "xy" leaves it empty.
        edit->SetDirectInput(false);
        TypeText(edit, "xy");
        QCOMPARE(edit->text(), QString());
        QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(presses, 4);
        edit->SetDirectInput(true);
        TypeText(edit, "xy");
        QCOMPARE(edit->text(), QString("xy"));
        // Without a button the key does nothing.
        edit->SetButtonWidth(0);
        QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(presses, 4);
    }

    void comboButton_glyphKinds()
    {
        TFixture f("comboedit");
        auto* edit = static_cast<TQXComboEdit*>(f.control);
        edit->SetGlyphKind(gkDropDown);
        // The drop-down button is as wide as a scroll bar in the current style. The expected
        // number is asked from the style, since it differs between platforms.
        QCOMPARE(edit->ButtonWidth(), edit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, edit));
        QCOMPARE(edit->Button()->arrowType(), Qt::DownArrow);
        edit->SetNumGlyphs(3); // only a custom glyph has several images
        QCOMPARE(edit->NumGlyphs(), 1);
        edit->SetGlyphKind(gkEllipsis);
        QCOMPARE(edit->Button()->arrowType(), Qt::NoArrow);
        QVERIFY(!edit->Button()->icon().isNull());
        // A strip of two images: the first is shown, and writing a glyph makes the kind custom.
        QPixmap strip(32, 16);
        strip.fill(Qt::red);
        edit->SetGlyph(strip);
        QCOMPARE(edit->GlyphKind(), gkCustom);
        edit->SetNumGlyphs(2);
        QCOMPARE(edit->NumGlyphs(), 2);
        // The strip is 32 x 16 and is divided by the number of images: 32 / 2 = 16, which makes
        // each image 16 x 16.
        QCOMPARE(edit->Button()->iconSize(), QSize(16, 16));
        // Without a glyph the default kind keeps the width.
        const int width = edit->ButtonWidth();
        edit->SetGlyphKind(gkDefault);
        QCOMPARE(edit->ButtonWidth(), width);
        QVERIFY(edit->Button()->icon().isNull());
    }

    void lightComboEdit_hasNoButtonAction()
    {
        TFixture f("lcomboedit");
        QVERIFY(f.Active());
        auto* edit = static_cast<TQXLComboEdit*>(f.control);
        edit->SetButtonCaption("元");
        edit->SetButtonColor(Qt::yellow);
        QCOMPARE(edit->ButtonLabel()->text(), QString("元"));
        QCOMPARE(edit->ButtonColor(), QColor(Qt::yellow));
        QCOMPARE(edit->ButtonLabel()->y(), 2);
        f.Enter();
        edit->setText("12");
        // The label looks like a button but does nothing: neither the key nor the click may change
        // the text or take the focus away.
        QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        QTest::mouseClick(edit->ButtonLabel(), Qt::LeftButton);
        QCOMPARE(edit->text(), QString("12"));
        QVERIFY(edit->hasFocus());
        // The light edit is no descendant of TQXComboEdit, so code that casts to that class will
        // not find it and has to handle it separately.
        QVERIFY(!edit->metaObject()->inherits(&TQXComboEdit::staticMetaObject));
    }

    void comboEdits_keepTheirLeastHeight_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("combo edit") << "comboedit";
        QTest::newRow("light combo edit") << "lcomboedit";
    }

    void comboEdits_keepTheirLeastHeight()
    {
        QFETCH(QString, control);
        TFixture f(control);
        QFont big = f.control->font();
        big.setPixelSize(40); // the smaller of the two fonts counts
        f.control->setFont(big);
        f.control->resize(120, 3);
        // The least height is the smaller font's height plus 5. The control's font is 40 pixels
        // here, so the application's font decides: a font height of 16 would give 21, and the
        // requested 3 is raised to that.
        const int least = QFontMetrics(QApplication::font()).height() + 5;
        QCOMPARE(f.control->height(), least);
        f.control->resize(120, least + 10);
        QCOMPARE(f.control->height(), least + 10);
        auto* panel = f.control->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(panel);
        // The inner panel follows the edit's height and stays 4 pixels lower than it.
        QCOMPARE(panel->height(), least + 10 - 4);
    }

    void everyControl_carriesItsTag()
    {
        for (const char* c : {"edit", "maskedit", "combo", "comboedit", "lcomboedit", "listbox"}) {
            TFixture f(c);
            // setProperty returns true for a property declared by the class and false when it has
            // to create a dynamic one. Just checking that the value reads back would pass for a
            // control without a Tag.
            QVERIFY2(f.control->setProperty("Tag", 7), c);
            QCOMPARE(f.control->property("Tag").toInt(), 7);
            QVERIFY(f.control->metaObject()->indexOfProperty("Tag") >= 0);
        }
    }
};

// The application object that QTEST_MAIN creates has to exist before any widget does, so controls
// are built inside the tests and not as static objects.
QTEST_MAIN(TestQXEdit)
#include "test_qxedit.moc"
