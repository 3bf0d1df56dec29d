// The window manager: the open-window list and its menu, the forms' messages,
// the exit guard, one running copy, the background picture and the rights table.
#include "QXApplicationUnit.h"
#include "DialectUnit.h"
#include "DMUnit.h"
#include "ExceptionUnit.h"
#include "MessageRecorder.h"
#include "QXBaseFormUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXMainUnit.h"
#include "QXPanelUnit.h"
#include "TestDatabase.h"
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <cstdio>

// Checks the window manager and the per-form manager against real widgets, and the rights methods
// against a fresh database schema on the back ends. Workspaces report closing, hiding and showing
// through the one shared TQXFormMessages instance; these messages are posted, so the tests run the
// event loop with settle() before they look at the result. TMainWindow is the shell that the
// open-window tests share. The executable also plays the second running copy: main() reads an
// environment variable first and then runs either the probe or the tests.
class TAlphaForm : public TQXBaseForm {
    Q_OBJECT
public:
    // The object name is the key under which the workspace is registered and later activated, so
    // the two form classes need different names to get separate entries.
    explicit TAlphaForm(QWidget* owner) : TQXBaseForm(owner) { setObjectName(QStringLiteral("AlphaForm")); }
};

class TBetaForm : public TQXBaseForm {
    Q_OBJECT
public:
    explicit TBetaForm(QWidget* owner) : TQXBaseForm(owner) { setObjectName(QStringLiteral("BetaForm")); }
};

namespace {

// A main window as the shell builds it: a menu whose fourth item becomes the open-window list,
// a tool bar and a desktop panel.
struct TMainWindow {
    // Declared first and so destroyed last: main, which was built on this window, goes before it,
    // and the window then deletes its child widgets.
    QWidget window;
    QMenuBar* menu;
    QToolBar* toolBar;
    TQXPanel* panel;
    std::unique_ptr<TQXMain> main;

    TMainWindow()
    {
        window.resize(1000, 700);
        menu = new QMenuBar(&window);
        // The fourth title is a blank, so the item exists from the start but has no caption until
        // a workspace is registered. Its position, counted from 0, is the 3 given to MainMenuIndex
        // and read back by openItem().
        for (const char* title : {"系统", "档案", "查询", " "})
            menu->addMenu(QString::fromUtf8(title));
        toolBar = new QToolBar(&window);
        panel = new TQXPanel(&window);
        main = std::make_unique<TQXMain>(&window);
        main->MainMenu = menu;
        main->MainMenuIndex = 3;
        main->IsHidePanel = false;
        main->HideToolBar = false;
        main->DataBaseName = QXDatabaseName;
        // This is the struct's own method below, not QObject's. It runs before any workspace can
        // be opened, so no form message is missed.
        connect();
        window.show();
    }
    void connect()
    {
        // The sender is shared by all tests and outlives each main window. With main as the
        // receiver, Qt drops the connection when main is destroyed, so a later test's messages do
        // not reach a dead manager.
        QObject::connect(TQXFormMessages::Instance(), &TQXFormMessages::FormMessage, main.get(),
                         &TQXMain::MainWndProc);
    }
    QAction* openItem() const { return menu->actions().at(3); }
    QStringList subCaptions() const
    {
        QStringList out;
        // An item without a submenu gives an empty list.
        if (QMenu* m = openItem()->menu())
            for (QAction* a : m->actions())
                out << a->text();
        return out;
    }
    // Creates, shows and registers a workspace the way the shell does.
    template <class F>
    F* open(const QString& caption, int* clicks = nullptr)
    {
        // The main window owns the form, so a workspace that a test leaves open is deleted with
        // the window. Tests that delete one themselves do so while the window still lives.
        auto* f = new F(&window);
        f->resize(400, 300);
        f->QXChild->NotTopShow = true;
        // The returned id goes into the entry, and the form's messages carry the same kind of id.
        // That is how a close message finds its entry, so the form has to be shown before it is
        // registered.
        const qint64 id = f->QXChild->ShowChildForm(ChildShowMode);
        // The name is copied because the handler below can run after the form is gone; it must not
        // reach the form through f.
        const QString name = f->objectName();
        TQXMain* m = main.get();
        main->RegisterChildForm(
            name, id,
            [m, name, clicks] {
                // The counter is optional. It tells a run of the handler apart from a direct call
                // of ActivateOpenForm, which the tests also make.
                if (clicks)
                    ++*clicks;
                m->ActivateOpenForm(name);
            },
            caption);
        return f;
    }
};

// Handles the posted messages without waiting for a condition. The further passes pick up work
// that handling the earlier events set off, such as window events after a show or close.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Prints every box so that the parent test can read what a second copy said.
class TPrintingSink : public TMessageSink {
public:
    bool Show(TMessageKind, QWidget*, const QString& caption, const QString& text) override
    {
        std::printf("%s|%s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        // Standard output is a pipe here and would be buffered; flushing hands each line over at
        // once, even if the process ends badly afterwards.
        std::fflush(stdout);
        // Returning at once keeps the probe from waiting for a user who is not there.
        return false;
    }
};

// Start() receives the title the parent test put in the environment. If another copy holds that
// title, the probe prints the message, then ENDED, and exits with 3; otherwise it prints ALONE and
// exits with 0. The parent checks both the text and the code.
int runInstanceProbe(int argc, char** argv)
{
    TQXApplication app(argc, argv);
    TPrintingSink sink;
    // Set before Start(), which is where the message about the running copy comes from.
    SetMessageSink(&sink);
    QWidget window;
    TQXMain main(&window);
    main.Start(qEnvironmentVariable("QX_INSTANCE_PROBE"));
    if (TerminationRequested) {
        app.exec(); // the posted end returns at once
        std::printf("ENDED\n");
        return 3;
    }
    std::printf("ALONE\n");
    return 0;
}

} // namespace

class TestWindowManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        // Points the settings at a file in the temporary directory, so the background tests
        // neither read nor change the settings of the user who runs them.
        qputenv("QX_SETTINGS_FILE", m_settings.filePath(QStringLiteral("settings.ini")).toUtf8());
        // A fixed clock keeps the tests independent of the day they run; cleanupTestCase() takes
        // it out again.
        SetServerClock([] { return QDateTime(QDate(2024, 5, 6), QTime(9, 0)); });
    }
    void cleanupTestCase() { SetServerClock({}); }

    // ---- the open-window list ----

    void menuFollowsOpenWorkspaces()
    {
        TMainWindow mw;
        QVERIFY(!mw.openItem()->isVisible() || mw.openItem()->text() == QLatin1String(" "));
        int alphaClicks = 0;
        auto* alpha = mw.open<TAlphaForm>(QStringLiteral("甲窗口"), &alphaClicks);
        auto* beta = mw.open<TBetaForm>(QStringLiteral("乙窗口"));
        QCOMPARE(mw.openItem()->text(), QStringLiteral("打开的窗口"));
        QVERIFY(mw.openItem()->isVisible());
        QCOMPARE(mw.subCaptions(), (QStringList{QStringLiteral("甲窗口"), QStringLiteral("乙窗口")}));
        // The two orders differ: the submenu lists workspaces as they were opened, while
        // OpenForms() starts with the newest. With alpha opened before beta, submenu entry 0 is
        // alpha and the first open form is beta.
        QCOMPARE(mw.main->OpenForms().first().FormName, QStringLiteral("BetaForm")); // newest at the head

        // Choosing the entry runs the opening handler, which brings the workspace back.
        alpha->showMinimized();
        settle();
        mw.openItem()->menu()->actions().at(0)->trigger();
        QCOMPARE(alphaClicks, 1);
        QVERIFY(!alpha->isMinimized());
        QCOMPARE(mw.main->ActivateOpenForm(QStringLiteral("AlphaForm")), 1);
        // The result is 1 when a workspace was brought forward and 0 when no entry has that name.
        QCOMPARE(mw.main->ActivateOpenForm(QStringLiteral("GammaForm")), 0);

        // The close message is posted: the entry goes once the form has finished closing.
        QVERIFY(beta->close());
        QVERIFY(mw.main->FindChildByName(QStringLiteral("BetaForm")));
        settle();
        QVERIFY(!mw.main->FindChildByName(QStringLiteral("BetaForm")));
        QCOMPARE(mw.subCaptions(), QStringList{QStringLiteral("甲窗口")});

        QVERIFY(alpha->close());
        settle();
        QVERIFY(mw.main->OpenForms().isEmpty());
        QVERIFY(!mw.openItem()->isVisible());
        QCOMPARE(mw.openItem()->text(), QString());

        // Opening again after the list ran empty shows that the hidden menu item is used anew,
        // with its caption restored.
        auto* again = mw.open<TAlphaForm>(QStringLiteral("甲窗口"));
        QVERIFY(mw.openItem()->isVisible());
        QCOMPARE(mw.openItem()->text(), QStringLiteral("打开的窗口"));
        again->close();
        settle();
    }

    void closeMessage_data()
    {
        QTest::addColumn<bool>("knownId");
        QTest::newRow("id of an open workspace") << true;
        QTest::newRow("id in no entry") << false;
    }
    void closeMessage()
    {
        QFETCH(bool, knownId);
        TMainWindow mw;
        auto* alpha = mw.open<TAlphaForm>(QStringLiteral("甲"));
        mw.main->IsExclusiveOpen = true;
        // The offset makes an id that the only entry does not hold. The message must then leave
        // both the list and IsExclusiveOpen alone; with the real id the entry goes and the flag is
        // cleared.
        const qint64 id = knownId ? alpha->QXChild->FormId() : alpha->QXChild->FormId() + 7777;
        TQXFormMessages::Instance()->Post(fmClose, id);
        settle();
        QCOMPARE(mw.main->IsExclusiveOpen, !knownId);
        QCOMPARE(mw.main->OpenForms().size(), knownId ? 0 : 1);
        // The close message was posted by hand and the form itself was never closed, so the test
        // removes it.
        delete alpha;
    }

    void staleEntryIsDroppedOnActivation()
    {
        TMainWindow mw;
        auto* alpha = mw.open<TAlphaForm>(QStringLiteral("甲"));
        delete alpha; // gone without its close message
        settle();
        // Without a close message nothing tells the manager, so the dead entry stays. Only the
        // activation finds the form gone, returns 0, drops the entry and hides the menu item.
        QCOMPARE(mw.main->OpenForms().size(), 1);
        QCOMPARE(mw.main->ActivateOpenForm(QStringLiteral("AlphaForm")), 0);
        QVERIFY(mw.main->OpenForms().isEmpty());
        QVERIFY(!mw.openItem()->isVisible());
    }

    void minimiseAndRestorePostMessages_data()
    {
        QTest::addColumn<quint32>("command");
        QTest::addColumn<int>("expected"); // -1: nothing posted
        QTest::newRow("minimise") << quint32(ScMinimize) << int(fmHide);
        QTest::newRow("maximise") << quint32(ScMaximize) << int(fmShow);
        QTest::newRow("restore") << quint32(ScRestore) << int(fmShow);
        // A double click on the caption carries low bits: no show message.
        QTest::newRow("maximise by caption") << quint32(ScMaximize | 2) << -1;
        QTest::newRow("other command") << quint32(0xF060) << -1;
    }
    void minimiseAndRestorePostMessages()
    {
        QFETCH(quint32, command);
        QFETCH(int, expected);
        QWidget form;
        TQXChild child(&form);
        child.Setup();
        // Uses up whatever the set-up queued before the spy starts, so that the count below covers
        // the command alone.
        settle();
        QSignalSpy spy(TQXFormMessages::Instance(), &TQXFormMessages::FormMessage);
        child.FormWndProc(command);
        QCOMPARE(spy.size(), 0); // posted, not sent
        settle();
        // The first signal argument is the kind of message and the second the id of the sending
        // form. For -1 the spy must still be empty after the loop has run.
        if (expected < 0) {
            QCOMPARE(spy.size(), 0);
        } else {
            QCOMPARE(spy.size(), 1);
            QCOMPARE(spy.at(0).at(0).toInt(), expected);
            QCOMPARE(spy.at(0).at(1).toLongLong(), child.FormId());
        }
    }

    void desktopSwitching_data()
    {
        QTest::addColumn<bool>("hidePanel");
        QTest::addColumn<bool>("hideToolBar");
        QTest::newRow("main window's setting: nothing hides") << false << false;
        QTest::newRow("both switches on") << true << true;
    }
    void desktopSwitching()
    {
        QFETCH(bool, hidePanel);
        QFETCH(bool, hideToolBar);
        TMainWindow mw;
        // Both switches are set before the workspace opens, because showing it is what hides the
        // tool bar and the panel.
        mw.main->IsHidePanel = hidePanel;
        mw.main->HideToolBar = hideToolBar;
        auto* alpha = mw.open<TAlphaForm>(QStringLiteral("甲"));
        settle();
        QCOMPARE(mw.toolBar->isHidden(), hideToolBar);
        QCOMPARE(mw.panel->isHidden(), hidePanel);
        alpha->showMinimized();
        settle();
        QVERIFY(!mw.main->AnyChildShown());
        QVERIFY(!mw.toolBar->isHidden()); // no workspace shown: the tool bars come back
        // Unlike the tool bar, the panel does not come back. With both switches on, minimising
        // gives a visible tool bar and a hidden panel.
        QCOMPARE(mw.panel->isHidden(), hidePanel);
        alpha->showNormal();
        settle();
        QVERIFY(mw.main->AnyChildShown());
        QCOMPARE(mw.toolBar->isHidden(), hideToolBar);
        alpha->close();
        settle();
        QVERIFY(!mw.toolBar->isHidden());
    }

    void exitGuardLooksAtEveryWorkspace()
    {
        TMainWindow mw;
        TMessageRecorder rec;
        auto* alpha = mw.open<TAlphaForm>(QStringLiteral("甲"));
        auto* beta = mw.open<TBetaForm>(QStringLiteral("乙"));
        QVERIFY(!mw.window.close());
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("请先关闭打开的全部子程序后,才能退出系统")});
        // The newest workspace gone behind the manager's back: the older one still holds the main window.
        delete beta;
        QVERIFY(!mw.window.close());
        QVERIFY(mw.window.isVisible());
        alpha->close();
        settle();
        rec.Clear();
        // Beta never sent a close message, yet the window may close now: a workspace that no
        // longer exists does not hold it.
        QVERIFY(mw.window.close());
        QVERIFY(rec.IsEmpty());
    }

    void oneManagerPerForm()
    {
        QWidget form;
        TQXMain first(&form);
        try {
            TQXMain second(&form);
            QFAIL("a second window manager was accepted");
        } catch (const EInvalidOperation& e) {
            QCOMPARE(e.Message(), QStringLiteral("TQXMain"));
        }
        // The limit counts each kind of manager separately: a form that already has a TQXMain
        // still accepts one TQXChild, and only the second TQXChild throws.
        TQXChild child(&form);
        try {
            TQXChild again(&form);
            QFAIL("a second form manager was accepted");
        } catch (const EInvalidOperation& e) {
            QCOMPARE(e.Message(), QStringLiteral("TQXChild控件只能有一个"));
        }
    }

    // ---- one running copy ----

    void secondCopyEndsAfterItsMessage()
    {
        // The process id makes the title unique to this run, so another run of the tests on the
        // same machine is not taken for the first copy.
        const QString title = QStringLiteral("档案测试%1").arg(QCoreApplication::applicationPid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QX_INSTANCE_PROBE"), title);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The event loop runs while the probe works, so this copy answers its call.
        const auto runProbe = [&](int* exitCode) -> QString {
            // A probe that does not start gives an empty text and leaves the caller's code at -1,
            // so the checks after it fail. One that hangs is given up after 30 seconds.
            QProcess probe;
            probe.setProcessEnvironment(env);
            probe.start(QCoreApplication::applicationFilePath(), {});
            if (!probe.waitForStarted(10000))
                return QString();
            QDeadlineTimer deadline(30000);
            while (probe.state() != QProcess::NotRunning && !deadline.hasExpired())
                QTest::qWait(20);
            *exitCode = probe.exitCode();
            return QString::fromUtf8(probe.readAllStandardOutput());
        };
        {
            // The block limits the life of the first copy. Its manager must be destroyed before
            // the second probe starts, or that probe would end as well instead of printing ALONE.
            QWidget window;
            TQXMain first(&window);
            QSignalSpy fronted(&first, &TQXMain::ActivatedByOtherCopy);
            first.Start(title);
            QVERIFY(!TerminationRequested);
            int code = -1;
            const QString out = runProbe(&code);
            QVERIFY2(out.contains(QStringLiteral("提示信息|程序已经运行")), qPrintable(out));
            QVERIFY2(out.contains(QStringLiteral("ENDED")), qPrintable(out));
            QCOMPARE(code, 3);
            // The signal may arrive after the probe has ended, so this waits for it instead of
            // checking once.
            QTRY_COMPARE(fronted.size(), 1);
        }
        // The first copy has ended: the next one runs.
        int code = -1;
        const QString out = runProbe(&code);
        QVERIFY2(out.contains(QStringLiteral("ALONE")), qPrintable(out));
        QVERIFY(!out.contains(QStringLiteral("程序已经运行")));
        QCOMPARE(code, 0);
    }

    // ---- background picture ----

    void backgroundPicture()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("desk.jpeg"));
        {
            QFile f(picture);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The contents are no image on purpose: choosing and loading go by whether the file
            // exists and do not decode it.
            f.write("not really a picture");
        }
        QWidget window;
        TQXMain main(&window);
        main.ImageFile = QStringLiteral("QXBArchive");
        TMessageRecorder rec;
        QString offered;
        QString answer;
        // The chooser refers to local variables of this test, so it has to be taken out before
        // they go; the last line does that.
        SetPictureChooser([&](QString& path, const QString& filter) {
            offered = filter;
            path = answer;
            return !answer.isEmpty();
        });

        answer.clear(); // cancelled
        QCOMPARE(main.ChooseBackground(), QString());
        QCOMPARE(main.LoadBackground(), QString());

        answer = dir.filePath(QStringLiteral("missing.bmp"));
        QCOMPARE(main.ChooseBackground(), QString());
        QCOMPARE(rec.LastText(), QStringLiteral("图像文件不存在"));
        QCOMPARE(main.LoadBackground(), QString());

        answer = picture;
        QCOMPARE(main.ChooseBackground(), picture);
        QCOMPARE(main.LoadBackground(), picture);
        // The stored path survives the loss of the file. Loading gives an empty text while the
        // file is missing and the same path again once a file of that name is back, even an empty
        // one.
        QFile::remove(picture);
        QCOMPARE(main.LoadBackground(), QString()); // only a file that exists
        {
            QFile f(picture);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(main.LoadBackground(), picture);
        main.ClearBackground();
        QCOMPARE(main.LoadBackground(), QString());

        // The offered kinds take .jpeg files as well as .jpg and .bmp.
        const QString patterns = offered.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
        const auto accepts = [&](const QString& name) {
            for (const QString& p : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                    return true;
            return false;
        };
        for (const char* name : {"a.jpeg", "a.JPEG", "a.jpg", "a.JPG", "a.bmp", "a.BMP"})
            QVERIFY2(accepts(QString::fromLatin1(name)), name);
        QVERIFY(!accepts(QStringLiteral("a.png")));

        // Without a value name nothing is asked or stored.
        main.ImageFile.clear();
        offered.clear();
        answer = picture;
        QCOMPARE(main.ChooseBackground(), QString());
        QVERIFY(offered.isEmpty());
        SetPictureChooser({});
    }

    void backgroundKeyUnavailable()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray saved = qgetenv("QX_SETTINGS_FILE");
        // The path treats a plain file as a directory, so the settings file can be neither opened
        // nor created there.
        qputenv("QX_SETTINGS_FILE", dir.filePath(QStringLiteral("file/settings.ini")).toUtf8());
        QWidget window;
        TQXMain main(&window);
        main.ImageFile = QStringLiteral("QXBArchive");
        TMessageRecorder rec;
        bool asked = false;
        // Assigns and returns true, as if the user had chosen. The flag must stay false, since the
        // key is tried before the user is asked.
        SetPictureChooser([&](QString&, const QString&) { return asked = true; });
        QCOMPARE(main.ChooseBackground(), QString());
        QCOMPARE(main.LoadBackground(), QString());
        main.ClearBackground();
        qputenv("QX_SETTINGS_FILE", saved);
        SetPictureChooser({});
        QVERIFY(!asked);
        // One message for each of the three calls: choosing, loading and clearing.
        QCOMPARE(rec.Texts(), QStringList(3, QStringLiteral("QXSOFTWARE键打开或建立错误")));
    }

    // ---- rights ----

    void rights_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("rightsRow"); // ADD..CURRENCY as 1/0; empty: no row
        QTest::addColumn<QString>("expected");  // the eight flags as 1/0
        QTest::addColumn<QString>("message");
        // The rows below start with the group; the backend column is filled by the row helper,
        // once for each back end.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("no rights row") << "档案管理" << "档案资料录入编辑管理" << "" << "00000000" << "";
            // The seven granted digits come back in the same order and an eighth, Found, is added:
            // 1000101 becomes 10001011. A row that grants nothing therefore gives 00000001, and a
            // missing row 00000000.
            row("granted") << "档案管理" << "档案资料录入编辑管理" << "1000101" << "10001011" << "";
            row("row with nothing granted") << "档案管理" << "档案资料录入编辑管理" << "0000000" << "00000001" << "";
            // The user's row grants everything, yet all flags stay off: an unknown group ends the
            // reading with a message before any row counts.
            row("unknown group") << "无此组" << "档案资料录入编辑管理" << "1111111" << "00000000"
                                               << "无此组程序组找不到";
            row("program of another group") << "档案管理" << "数据备份管理" << "" << "00000000" << "数据备份管理程序找不到";
        });
    }
    void rights()
    {
        QFETCH(QString, group);
        QFETCH(QString, program);
        QFETCH(QString, rightsRow);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addUser(QStringLiteral("U1"));
        if (!rightsRow.isEmpty()) {
            // Group 1 and program 2 are the numbers behind the group and program names used in the
            // granted row above.
            QVariantList values{QStringLiteral("U1"), 1, 2};
            for (QChar c : rightsRow)
                values << (c == QLatin1Char('1') ? QStringLiteral("是") : QStringLiteral("否"));
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                      "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, "
                                      "EDIT_RIGHT, DELETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, "
                                      "CURRENCY_RIGHT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                      values));
        }
        // Another user's row never counts.
        addUser(QStringLiteral("U2"));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, BROWSE_RIGHT) "
                                  "VALUES ('U2', 1, 2, '是', '是')"));
        TMessageRecorder rec;
        QWidget form;
        TQXChild child(&form);
        child.DataBaseName = QXDatabaseName;
        TProgramRights r;
        r.Add = r.Found = true; // cleared by the reading
        child.GetProgramRights(group, program, r, QStringLiteral("U1"));
        const QString got = QString::number(r.Add) + QString::number(r.Edit) + QString::number(r.Delete)
                            + QString::number(r.Browse) + QString::number(r.Print) + QString::number(r.Verify)
                            + QString::number(r.Currency) + QString::number(r.Found);
        QCOMPARE(got, expected);
        QCOMPARE(rec.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void canBrowseProgram_data() { QxTest::AddBackendRows(); }
    void canBrowseProgram()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addUser(QStringLiteral("U1"));
        QWidget window;
        TQXMain main(&window);
        main.DataBaseName = QXDatabaseName;
        TMessageRecorder rec;
        // A missing rights row is a silent refusal, as it is for the unknown user U9 below. Only a
        // group or program name that cannot be found gives a message.
        QVERIFY(!main.CanBrowseProgram(QStringLiteral("档案管理"), QStringLiteral("档案借阅管理"), "U1"));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, BROWSE_RIGHT) "
                                  "VALUES ('U1', 1, 5, '是')"));
        QVERIFY(main.CanBrowseProgram(QStringLiteral("档案管理"), QStringLiteral("档案借阅管理"), "U1"));
        QVERIFY(!main.CanBrowseProgram(QStringLiteral("档案管理"), QStringLiteral("档案借阅管理"), "U9"));
        QVERIFY(rec.IsEmpty());
        QVERIFY(!main.CanBrowseProgram(QStringLiteral("系统"), QStringLiteral("档案借阅管理"), "U1"));
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("系统程序组找不到")});
    }

    void writeRightUpserts_data() { QxTest::AddBackendRows(); }
    void writeRightUpserts()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addUser(QStringLiteral("U1"));
        QWidget form;
        TQXChild child(&form);
        child.DataBaseName = QXDatabaseName;
        // Reading and writing both take the column before the program. Columns count from 0 in the
        // table's order, so 0 is add, 2 is delete and 3 is browse; here browse is read for program
        // 2. Without a row the answer is 否.
        QCOMPARE(child.ReadRight("U1", 1, 3, 2), QStringLiteral("否"));

        child.WriteRight("U1", 1, QStringLiteral("是"), 3, 2); // no row yet: inserted
        QCOMPARE(child.ReadRight("U1", 1, 3, 2), QStringLiteral("是"));
        QCOMPARE(child.ReadRight("U1", 1, 0, 2), QStringLiteral("否")); // the table's default

        child.WriteRight("U1", 1, QStringLiteral("是"), 2, 2); // the delete right, by its odd column name
        child.WriteRight("U1", 1, QStringLiteral("否"), 3, 2);
        // Three writes leave a single row: the first inserts it and the later two update it. Each
        // touches just its own column, so delete stays granted after browse is withdrawn.
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'U1'"), 1.0);
        TProgramRights r;
        child.GetProgramRights(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"), r, "U1");
        QVERIFY(r.Found);
        QVERIFY(r.Delete);
        QVERIFY(!r.Browse);
        QVERIFY(!r.Add);
        // Another program of the same user is a row of its own.
        QCOMPARE(child.ReadRight("U1", 1, 2, 3), QStringLiteral("否"));
    }

private:
    static void addUser(const QString& id)
    {
        // A failed check here records the failure but leaves only this helper; the calling test
        // goes on.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD) VALUES (?, ?, 'x')",
                                  {id, id}));
    }

    // Lives as long as the test object, so the settings file stays in place through all tests and
    // is removed with its directory at the end.
    QTemporaryDir m_settings;
};

int main(int argc, char** argv)
{
    // Decided before any application object exists, because a process may hold only one and the
    // probe makes its own. It also keeps the child process from running the tests and starting
    // further probes.
    if (qEnvironmentVariableIsSet("QX_INSTANCE_PROBE"))
        return runInstanceProbe(argc, argv);
    TQXApplication app(argc, argv);
    TestWindowManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_windowmanager.moc"
