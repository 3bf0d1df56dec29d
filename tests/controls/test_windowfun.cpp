// The routines that need windows: the real message boxes, filling a combo box
// from a query, the screen-size warning, the command groups of menus and tool
// bars, and the colours.
#include "MessageRecorder.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include "QxCommandGroupUnit.h"
#include "QxComponentFunUnit.h"
#include "TestDatabase.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// Checks the window routines through Qt Test, which runs each private slot as a test and feeds it
// the rows of the slot with the same name plus _data, where there is one. The message box tests
// arm a timer before the call that blocks, and the timer's lambda reads and answers the open box
// from inside its event loop. The other tests call a routine directly and look at the state left
// in a combo box, a message recorder, menu and tool bar actions or a colour. Widgets and counters
// are local to each test, so no test relies on another having run.
class TestWindowFun : public QObject {
    Q_OBJECT

private:
    // Needs the test database to be open already, so it is called after QX_OPEN_TEST_DB. It is not
    // a slot, so Qt Test does not run it as a test of its own.
    static void makeTable()
    {
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "CREATE TABLE T1 (ID VARCHAR(16) NOT NULL PRIMARY KEY, NAME VARCHAR(50), "
                                  "AMOUNT NUMERIC(20,4), TXT VARCHAR(20))"));
    }

private slots:
    // The real box: closing the question with Esc answers no; the buttons carry the system's texts.
    void realQuestion_escapeAnswersNo()
    {
        QStringList buttonTexts;
        QString title;
        Qt::WindowFlags flags;
        // The timer must be armed before AskYesNo, which returns only once the box is answered.
        // The lambda may capture locals by reference because this function is still waiting in
        // that call when it fires.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            flags = box->windowFlags();
            for (auto* b : box->buttons())
                buttonTexts << b->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QVERIFY(!AskYesNo("关闭"));
        QCOMPARE(title, QString("提示信息"));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        // Both lists are sorted, so only the set of texts counts here; realBoxes compares the
        // order as well.
        buttonTexts.sort();
        QStringList expected{"否", "是"};
        expected.sort();
        QCOMPARE(buttonTexts, expected);

        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->buttons().first()->text(), QString("确定"));
            // Clicking the only button ends the modal loop, which lets ShowWarning return.
            box->buttons().first()->click();
        });
        ShowWarning("确定按钮");
    }

    // Each real box: its caption, icon, buttons and text, how it is answered.
    void realBoxes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("answer"); // a button text, or "close" for the window's own close
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("result");
        // The kinds and icons travel as int and are compared or cast back in realBoxes. For
        // warnings and errors the result column is true because they give no answer and realBoxes
        // leaves its initial value alone.
        const int w = int(TMessageKind::Warning), e = int(TMessageKind::Error), q = int(TMessageKind::Question);
        QTest::newRow("warning") << w << "确定" << "提示信息" << int(QMessageBox::Warning) << QStringList{"确定"} << true;
        QTest::newRow("warning closed") << w << "close" << "提示信息" << int(QMessageBox::Warning) << QStringList{"确定"}
                                        << true;
        QTest::newRow("error") << e << "确定" << "错误信息" << int(QMessageBox::Critical) << QStringList{"确定"} << true;
        QTest::newRow("question yes") << q << "是" << "提示信息" << int(QMessageBox::Question)
                                      << QStringList{"是", "否"} << true;
        QTest::newRow("question no") << q << "否" << "提示信息" << int(QMessageBox::Question)
                                     << QStringList{"是", "否"} << false;
        QTest::newRow("question closed") << q << "close" << "提示信息" << int(QMessageBox::Question)
                                         << QStringList{"是", "否"} << false;
    }
    void realBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, answer);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(bool, result);
        QString title, text;
        // The start values match no row: if the lambda finds no box, the icon stays -1 and the
        // caption room stays 0, so the comparisons after the call fail.
        int shownIcon = -1;
        bool topMost = false;
        int captionRoom = 0;
        QStringList shownButtons;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            shownIcon = int(box->icon());
            // Room for the caption beside the window manager's buttons, however short the text.
            captionRoom = box->width() - QFontMetrics(QApplication::font()).horizontalAdvance(title);
            topMost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                shownButtons << b->text();
                if (b->text() == answer)
                    chosen = b;
            }
            // "close" goes through the window's own close, not a button. When no button carries
            // the wanted text, done(0) still ends the modal loop, so the test goes on to its
            // comparisons instead of hanging.
            if (answer == "close")
                box->close();
            else if (chosen)
                chosen->click();
            else
                box->done(0);
        });
        bool answered = true;
        switch (TMessageKind(kind)) {
        case TMessageKind::Warning: ShowWarning("文本"); break;
        case TMessageKind::Error: ShowError("文本"); break;
        case TMessageKind::Question: answered = AskYesNo("文本"); break;
        }
        QCOMPARE(title, caption);
        // The room is the box width less the caption width in the application font: a box 300 wide
        // with a caption of 64 leaves 236 and passes.
        QVERIFY2(captionRoom >= 200, qPrintable(QString::number(captionRoom)));
        // A question gets " ?" added to its text, while warnings and errors show theirs unchanged.
        QCOMPARE(text, TMessageKind(kind) == TMessageKind::Question ? QString("文本 ?") : QString("文本"));
        QCOMPARE(shownIcon, icon);
        QVERIFY(topMost);
        QCOMPARE(shownButtons, buttons);
        QCOMPARE(answered, result);
    }

    void fillCombo_data() { QxTest::AddBackendRows(); }
    void fillCombo()
    {
        QX_OPEN_TEST_DB(db);
        makeTable();
        QComboBox combo;
        // An item from before shows that filling replaces the list: even a query without rows must
        // leave the count at 0.
        combo.addItem("old");
        QSqlQuery empty = OpenSqlOnDatabase(QXDatabaseName, "SELECT NAME FROM T1");
        FillComboFromQuery(&combo, empty, "NAME");
        QCOMPARE(combo.count(), 0);
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T1 (ID, NAME) VALUES ('1','甲'),('2','乙')"));
        // Without ORDER BY the database may return the rows in either order, and the check on
        // index 1 would not be reliable.
        QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, "SELECT NAME FROM T1 ORDER BY ID");
        FillComboFromQuery(&combo, q, "NAME");
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(1), QString("乙"));
        // A field the result does not have is an error, not a list of blanks; the items stay.
        QSqlQuery other = OpenSqlOnDatabase(QXDatabaseName, "SELECT ID FROM T1 ORDER BY ID");
        // For the items to survive, the missing field has to be noticed before the combo is
        // cleared.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, FillComboFromQuery(&combo, other, "NAME"));
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(0), QString("甲"));
    }

    void screenResolution_warnsOnNarrowScreen()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // The geometry is in device-independent pixels, so it is multiplied by the ratio to get
        // real ones: 800 at ratio 1.5 is 1200 and skips the test, 800 at ratio 1 runs it.
        if (screen->geometry().width() * screen->devicePixelRatio() >= 1024)
            QSKIP("the primary screen is wide enough");
        // Kept to show that the call only warns: despite the message's wording, the screen
        // geometry must be the same afterwards.
        const QRect before = screen->geometry();
        TMessageRecorder rec;
        EnsureScreenResolution();
        QCOMPARE(rec.Texts(),
                 QStringList{"系统需要1024 × 768的屏幕分辨率才能正常显示,系统要调整分辨率到1024 × 768，"
                             "您以后在运行本软件前请将屏幕分辨率设定为：1024 × 768,此时屏幕会闪一下出现黑屏"});
        QCOMPARE(rec.Messages[0].kind, TMessageKind::Warning);
        QCOMPARE(screen->geometry(), before);
    }

    void commandGroups_data()
    {
        QTest::addColumn<bool>("sub");
        QTest::addColumn<bool>("second");
        // The actions expected to be disabled, by text: m for the menu, t for the tool bar, w for
        // the button added as a widget, followed by the tag.
        QTest::addColumn<QStringList>("switched");
        QTest::newRow("first group") << false << false
                                     << QStringList{"m100", "m300", "t100", "t300", "w100"};
        // Tag 300 is switched in the menu by all four rows, but on the tool bar by all except this
        // one, so t300 is missing here.
        QTest::newRow("second group") << false << true << QStringList{"m200", "m300", "t200"};
        QTest::newRow("first sub group") << true << false << QStringList{"m10", "m300", "t10", "t300", "w100"};
        QTest::newRow("second sub group") << true << true << QStringList{"m20", "m300", "t20", "t300"};
    }
    void commandGroups()
    {
        QFETCH(bool, sub);
        QFETCH(bool, second);
        QFETCH(QStringList, switched);
        QMenuBar bar;
        QToolBar tools;
        QList<QAction*> all;
        QMenu* file = bar.addMenu("文件");
        // Tag 0 belongs to no group; its actions appear in no expected list and must stay enabled
        // throughout.
        for (int tag : {0, 10, 20, 100, 200, 300}) {
            QAction* a = file->addAction(QString("m%1").arg(tag));
            SetTag(a, tag);
            all << a;
            QAction* t = tools.addAction(QString("t%1").arg(tag));
            SetTag(t, tag);
            all << t;
        }
        // Deeper menu levels are not part of a group.
        QAction* deep = file->addMenu("更多")->addAction("deep100");
        SetTag(deep, 100);
        all << deep;
        // A button added as a widget carries its own Tag; the sub groups tag 10 here.
        auto* button = new QToolButton;
        // The tag sits on the button, not on the action that addWidget returns. The tool bar takes
        // ownership of the button, so it is not deleted here.
        SetTag(button, sub ? 10 : 100);
        QAction* w = tools.addWidget(button);
        // This text only lets disabled() name the action; it stays "w100" even in the sub group
        // rows, where the button's tag is 10.
        w->setText("w100");
        all << w;

        auto run = [&](bool enable, int& c1, int& c2) {
            if (sub)
                SetCommandSubGroupEnabled(&tools, &bar, enable, c1, c2, second);
            else
                SetCommandGroupEnabled(&tools, &bar, enable, c1, c2, second);
        };
        auto disabled = [&] {
            QStringList names;
            for (QAction* a : all)
                if (!a->isEnabled())
                    names << a->text();
            names.sort();
            return names;
        };
        QStringList expected = switched;
        expected.sort();
        int c1 = 0, c2 = 0;
        // Each group counts its open disables in its own counter, c1 for the first and c2 for the
        // second. The references let the same checks serve both and show that the other counter is
        // left alone.
        int& mine = second ? c2 : c1;
        int& other = second ? c1 : c2;
        // Disables nest. The counter goes 0, 1, 2 here, then 1 after the first enable with
        // everything still disabled, and the actions come back only when it reaches 0.
        run(false, c1, c2);
        run(false, c1, c2);
        QCOMPARE(disabled(), expected);
        QCOMPARE(mine, 2);
        QCOMPARE(other, 0);
        // The button's own state is checked too, since it has to follow the action that stands for
        // it on the tool bar.
        QCOMPARE(!button->isEnabled(), switched.contains("w100"));
        run(true, c1, c2);
        QCOMPARE(disabled(), expected); // still one disable open
        run(true, c1, c2);
        QCOMPARE(disabled(), QStringList());
        QVERIFY(button->isEnabled());
        QCOMPARE(mine, 0);
        // An enable too many does not swallow the next disable.
        run(true, c1, c2);
        // The counter stops at 0. If it fell to -1, the next disable would only bring it back to 0
        // and the group would stay enabled.
        QCOMPARE(mine, 0);
        run(false, c1, c2);
        QCOMPARE(disabled(), expected);
    }

    void commandGroups_withoutMenuDoNothing()
    {
        QToolBar tools;
        QAction* t = tools.addAction("t100");
        SetTag(t, 100);
        int c1 = 0, c2 = 0;
        // Without a menu bar the call changes nothing and is not counted either, so c1 is still 0
        // for the next call.
        SetCommandGroupEnabled(&tools, nullptr, false, c1, c2, false);
        QVERIFY(t->isEnabled());
        QCOMPARE(c1, 0);
        QMenuBar bar;
        SetTag(bar.addMenu("文件")->addAction("m100"), 100);
        // A missing tool bar is allowed: the menu action is disabled and the call counts as one
        // open disable.
        SetCommandGroupEnabled(nullptr, &bar, false, c1, c2, false); // menu only
        QCOMPARE(c1, 1);
        QVERIFY(!bar.actions().first()->menu()->actions().first()->isEnabled());
    }

    // The run time's colours, given in the old $00BBGGRR notation.
    void colours()
    {
        QCOMPARE(DefaultColor(), QColor(0xFE, 0xFA, 0xF1));
        // 0xFFFF00 reads as blue FF, green FF, red 00, which is cyan; taken as RRGGBB it would be
        // yellow.
        QCOMPARE(BgrColor(0xFFFF00), QColor(Qt::cyan));
    }
};

// Supplies main with the QApplication that widgets need. The moc output is included below because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestWindowFun)
#include "test_windowfun.moc"
