// The main window: workstation numbers, the detail word, the overdue reminder
// and the refusals of the menu.
#include "ModalDriver.h"
#include "AboutFormUnit.h"
#include "BareDesktop.h"
#include "DesktopOpenUnit.h"
#include "DialectUnit.h"
#include "HelpUnit.h"
#include "ImeUnit.h"
#include "ImesFormUnit.h"
#include "OtherFunUnit.h"
#include "QXEditUnit.h"
#include "RegistryUnit.h"
#include "SelectReportFormUnit.h"
#include "MainFormUnit.h"
#include "MessageRecorder.h"
#include "QX3DLABELUnit.h"
#include "QXChildUnit.h"
#include "QXMainUnit.h"
#include "ShellFixture.h"
#include "ShellWindowsUnit.h"
#include "SysRoutinesUnit.h"
#include "TransactionScopeUnit.h"
#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using namespace ShellTest;

namespace {

// Expected when a workspace is requested while DeleteDataForm is open.
const QString ExclusiveText = QStringLiteral("当数据备份与恢复窗口打开时,不能打开其它的窗口");
// The counterpart: expected when a command that needs the program to itself is requested while a
// workspace is open.
const QString CloseOthersText = QStringLiteral("请先关闭其它的窗口");
// Expected when the user tries to exit with a workspace open.
const QString ExitText = QStringLiteral("请先关闭打开的全部子程序后,才能退出系统");

// Builds the general refusal around a program name, quotes included: for 人员管理 it gives
// 您没有在程序"人员管理"中的权限. The tests compare the complete text.
QString refusal(const QString& program)
{
    return QStringLiteral("您没有在程序\"") + program + QStringLiteral("\"中的权限");
}

// Sets the session globals directly, without the logon dialog or the database. The name is simply
// the id. Tests that depend on rights add the user row and its grants themselves.
void logOn(const QString& id, bool admin)
{
    CurrentUserID = id;
    CurrentUserName = id;
    IsSystemAdmin = admin;
}

// A failing QVERIFY in a helper returns from the helper only; the test is marked as failed but
// goes on running. The same holds for addLoan and addVolume.
void addComputer(const QString& name, int number)
{
    QVERIFY(Exec(QStringLiteral("INSERT INTO QX_COMPUTER_ID_TABLE (COMPUTER_NAME, COMPUTER_ID) VALUES (?, ?)"),
                 {name, number}));
}

// A null QVariant for returned leaves RETURN_DATE null, which means still out on loan. The volume
// need not exist: the overdue test lends one that has no master row.
void addLoan(const QString& id, const QString& volume, const QDate& due, const QVariant& returned)
{
    QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, "
                                "RETURN_LIMIT_DATE, RETURN_DATE) VALUES (?, ?, ?, ?, ?)"),
                 {id, volume, QStringLiteral("借阅人"), due, returned}));
}

// Gives the volume the least the tests need; its id serves as the record id and as the archive
// number.
void addVolume(const QString& id)
{
    QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                                "ARCHIVE_NAME) VALUES (?, ?, ?, ?)"),
                 {id, QStringLiteral("001"), id, QStringLiteral("案卷")}));
}

// Workspaces that tests open through the menu: plain windows that count their making.
struct TTestWindows {
    int made = 0;
    // Guarded pointers, because a workspace may already be deleted by its closing or by its main
    // window; they then read as null.
    QList<QPointer<QWidget>> windows;
    // Copy of the preset passed at the latest opening, from which the reminder test reads the date
    // it was given.
    TWindowPreset lastPreset;
    // The factory keeps a pointer to this object, so it must not outlast it. The destructor takes
    // the registrations back.
    void Register(const QString& name)
    {
        RegisterWindowFactory(name, [this, name](TMainForm*, const TWindowPreset& preset) {
            ++made;
            lastPreset = preset;
            // A workspace as the program's own are: a window with its manager.
            auto* w = new QWidget(nullptr, Qt::Window);
            w->setObjectName(name);
            auto* child = new TQXChild(w);
            child->DataBaseName = QXDatabaseName;
            child->Setup();
            windows << w;
            return w;
        });
    }
    // An empty factory removes a registration. A name that some test passes to Register has to be
    // in this list, or a factory with a dangling pointer would be left for the tests that follow.
    ~TTestWindows()
    {
        for (const char* n : {"ArchiveTypeForm", "ArchiveForm", "QueryArchiveDetailForm", "QueryArchiveLendForm",
                              "IntoArchiveForm", "CompanyForm", "UserForm", "PasswordChangeForm", "DeleteDataForm"})
            RegisterWindowFactory(QString::fromLatin1(n), {});
        // Windows already gone are null here, and deleting null does nothing.
        for (auto& w : windows)
            delete w.data();
    }
};

// Stands in for the desktop's browser: keeps every help address it is given.
struct THelpRecorder {
    QList<QUrl> opened;
    // False plays a desktop that could not open the address; it is still recorded.
    bool answer = true;
    QTemporaryDir folder;
    // Points the help lookup at a temporary folder and copies the help file there unless the test
    // wants it to be absent.
    THelpRecorder(bool installed = true)
    {
        SetHelpOpener([this](const QUrl& url) {
            opened << url;
            return answer;
        });
        SetHelpFolder(folder.path());
        if (installed)
            QFile::copy(QStringLiteral(QX_HELP_FILE), folder.filePath(HelpFileName));
    }
    // Ends the redirection, so that neither the opener, which points to this object, nor the
    // temporary folder is used after it.
    ~THelpRecorder()
    {
        SetHelpOpener({});
        SetHelpFolder(QString());
    }
};

} // namespace

// Registered windows, the session user, the server clock and the chooser hooks are process-wide,
// so what a test sets must be taken back before the next one. Most tests run once per row and
// backend, with a schema and a main window of their own.
class TestMainForm : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each run of a test, failed ones included, so the tests that fix the
    // clock need not reset it.
    void cleanup() { SetServerClock({}); }

    void workstationNumbers_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QList<int>>("others"); // numbers held by other computers
        QTest::addColumn<int>("mine");         // this computer's own row, 0 when none
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("rowsAfter");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("first computer") << QList<int>{} << 0 << "1" << 1;
            // The number 5 is kept although 9 is the highest, and no row is added: two others and
            // its own make three.
            row("known computer keeps its number") << QList<int>{1, 9} << 5 << "5" << 3;
            // The next number follows the highest one, 7, and not the free 1 or the count of rows.
            // The three rows become four.
            row("new computer takes highest + 1") << QList<int>{3, 7, 2} << 0 << "8" << 4;
            // 98 + 1 = 99 is the last number that can be given; the table keeps its rows.
            row("99 is still two digits") << QList<int>{98} << 0 << "99" << 2;
            // 99 + 1 = 100 would need a third digit, so the whole table is cleared and numbering
            // starts again at 1. The new row is then the only one.
            row("100 empties the table") << QList<int>{99, 4} << 0 << "1" << 1;
        });
    }
    void workstationNumbers()
    {
        QFETCH(QList<int>, others);
        QFETCH(int, mine);
        QFETCH(QString, expected);
        QFETCH(int, rowsAfter);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        for (int i = 0; i < others.size(); ++i)
            addComputer(QStringLiteral("PC-%1").arg(i), others[i]);
        // 0 in the row means that this computer has no entry yet.
        if (mine)
            addComputer(QStringLiteral("本机"), mine);
        TMessageRecorder rec;
        QCOMPARE(AssignWorkstationNumber(QStringLiteral("本机")), expected);
        QVERIFY(rec.IsEmpty());
        // Counting the rows shows both that a known computer is not entered twice and that the
        // clearing took place.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_COMPUTER_ID_TABLE")), rowsAfter);
        QCOMPARE(Text(QStringLiteral("SELECT COMPUTER_ID FROM QX_COMPUTER_ID_TABLE WHERE COMPUTER_NAME = ?"),
                      {QStringLiteral("本机")}),
                 expected);
        // The next start finds the same number, and the transaction left nothing open.
        QCOMPARE(AssignWorkstationNumber(QStringLiteral("本机")), expected);
        // Matches no row. It only has to be accepted: PostgreSQL, for one, refuses every further
        // statement in a transaction that has failed.
        QVERIFY(Exec(QStringLiteral("DELETE FROM QX_COMPUTER_ID_TABLE WHERE COMPUTER_NAME = ?"), {QStringLiteral("x")}));
    }

    void workstationNameLongerThanItsColumn_data() { QxTest::AddBackendRows(); }
    void workstationNameLongerThanItsColumn()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // Storing and looking up must treat a long name alike. If the row held a shortened name
        // and the lookup used the full one, the second start would miss it, take number 2 and
        // leave two rows.
        const QString name = QString(30, QChar(u'机')); // 60 GBK bytes
        QCOMPARE(AssignWorkstationNumber(name), QStringLiteral("1"));
        QCOMPARE(AssignWorkstationNumber(name), QStringLiteral("1"));
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_COMPUTER_ID_TABLE")), 1);
    }

    void secondWorkstationWaitsForTheFirst_data() { QxTest::AddBackendRows(); }
    void secondWorkstationWaitsForTheFirst()
    {
        // While another workstation holds the table inside its transaction, a start
        // cannot read a number it might also take.
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        addComputer(QStringLiteral("PC-A"), 4);
        // A lock holds between connections, so the other workstation needs a connection of its own
        // to the same database.
        QVERIFY(db.OpenSecondConnection(QStringLiteral("other")));
        QSqlDatabase other = QSqlDatabase::database(QStringLiteral("other"));
        QSqlQuery q(other);
        // The other start holds the table as this one does; only its row written,
        // not yet committed: a plain read would not see it.
        auto otherStart = std::make_unique<TTransactionScope>(QStringLiteral("other"));
        // Must come before the insert, so that the other start holds the table for the whole of
        // its read and write.
        otherStart->LockTable(QStringLiteral("QX_COMPUTER_ID_TABLE"));
        // 5 is the number a reader that sees only PC-A with 4 would also choose, which is the
        // clash this test is about.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO QX_COMPUTER_ID_TABLE (COMPUTER_NAME, COMPUTER_ID) VALUES ('PC-B', 5)")));
        // Our start gives up waiting (a short lock wait) and takes no number of its own.
        QSqlQuery mine(QSqlDatabase::database(QXDatabaseName));
        // Both workstations run in this one thread, so the lock cannot be released while our start
        // is waiting. Without a limit of 200 ms the test could hang. Each database has its own
        // setting for it.
        if (db.IsPostgres())
            QVERIFY(mine.exec(QStringLiteral("SET lock_timeout = '200ms'")));
        else
            QVERIFY(mine.exec(QStringLiteral("PRAGMA busy_timeout = 200")));
        // The return value is left aside; what counts is that no row for PC-C is found below.
        AssignWorkstationNumber(QStringLiteral("PC-C"));
        // Finishes the statement before its transaction is committed, so that none is still active
        // on the connection.
        q.finish();
        otherStart->Commit();
        // The scope is held by a pointer so that it can be ended here, before our start tries
        // again.
        otherStart.reset();
        QCOMPARE(Text(QStringLiteral("SELECT COMPUTER_ID FROM QX_COMPUTER_ID_TABLE WHERE COMPUTER_NAME = ?"),
                      {QStringLiteral("PC-C")}),
                 QString());
        // Once the other one is done, the next number follows its row.
        QCOMPARE(AssignWorkstationNumber(QStringLiteral("PC-C")), QStringLiteral("6"));
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    void captionWordAndStatus_data() { QxTest::AddBackendRows(); }
    void captionWordAndStatus()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // The company and the program row are written before the main window is made, because its
        // constructor reads them.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME) VALUES (?, ?)"),
                     {QStringLiteral("000001"), QStringLiteral("某县档案局")}));
        QVERIFY(Exec(QStringLiteral("UPDATE SYS_PROGRAM_TABLE SET PROGRAM_NAME = ? WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 3"),
                     {QStringLiteral("卷内文件查询管理")}));
        TMainForm form;
        // The title is the company name followed directly by the fixed system name.
        QCOMPARE(form.windowTitle(), QStringLiteral("某县档案局卷汇管理系统"));
        QCOMPARE(CurrentCompanyName, QStringLiteral("某县档案局"));
        // The word is the program's name without its ending 查询管理: 卷内文件查询管理 gives 卷内文件. Renaming
        // the program row therefore changes the word as well.
        QCOMPARE(DetailRecordWord, QStringLiteral("卷内文件"));
        QCOMPARE(DetailQueryProgramName, QStringLiteral("卷内文件查询管理"));
        QCOMPARE(form.N1->text(), QStringLiteral("卷内文件查询管理"));
        QCOMPARE(form.ToolButton5->toolTip(), QStringLiteral("卷内文件查询管理"));
        QCOMPARE(form.StatusPanel1->text(), ChineseDateText(QDate::currentDate()));
        // Month and day are padded to two digits: 5 becomes 05.
        QCOMPARE(ChineseDateText(QDate(2013, 5, 17)), QStringLiteral("2013年05月17日"));
        // Making the main window also gives this computer its workstation number and its row in
        // the table.
        QVERIFY(!WorkstationNumber.isEmpty());
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM QX_COMPUTER_ID_TABLE")), 1);
    }

    // A start clears the scratch folder of table copies and of attachment folders that
    // earlier runs left behind.
    void startClearsTheScratchFolder_data() { QxTest::AddBackendRows(); }
    void startClearsTheScratchFolder()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        QTemporaryDir root;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // Moves the temporary directory to a private root, so the clearing cannot reach files of
        // the real one. It must be set before the scratch path is asked for.
        qputenv("TMPDIR", root.path().toLocal8Bit());
        // File names are appended to this path as they are, so it has to end in a separator.
        const QString scratch = GetTempDirectory();
        // Makes a file of one byte and tells whether that worked.
        const auto touch = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
        };
        QVERIFY(touch(scratch + "ARCHIVE.DB"));
        // A table file that has to survive the clearing, unlike ARCHIVE.DB beside it.
        QVERIFY(touch(scratch + "SYS_BACK_TABLE.DB"));
        QVERIFY(QDir(scratch).mkpath("qxattachments-left/abc"));
        // A file two levels down, so the folder goes only if it is removed with everything in it.
        QVERIFY(touch(scratch + "qxattachments-left/abc/report.doc"));
        {
            // Left by a run that ended two hours ago.
            const timespec old{::time(nullptr) - 7200, 0};
            // The access time and the modification time. They are set after the content is made,
            // because adding an entry to a folder renews its modification time.
            const timespec times[2] = {old, old};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(scratch + "qxattachments-left").constData(), times, 0) == 0);
        }
        {
            // The constructor alone does the clearing; the window need not be shown.
            TMainForm form;
            QVERIFY(!QFileInfo::exists(scratch + "ARCHIVE.DB"));
            QVERIFY(QFileInfo::exists(scratch + "SYS_BACK_TABLE.DB"));
            QVERIFY(!QFileInfo::exists(scratch + "qxattachments-left"));
        }
        qputenv("TMPDIR", oldTmp);
        // qgetenv returns an empty value for an unset variable too, so the variable is removed
        // again and not left set but empty.
        if (oldTmp.isEmpty())
            qunsetenv("TMPDIR");
    }

    void detailWordFallsBack_data() { QxTest::AddBackendRows(); }
    void detailWordFallsBack()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // Without the row of the detail query there is no name to take the word from, and the
        // built-in one must serve for both the word and the menu entry.
        QVERIFY(Exec(QStringLiteral("DELETE FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 3")));
        TMainForm form;
        // With no company entered, the title is the system name alone.
        QCOMPARE(form.windowTitle(), QStringLiteral("卷汇管理系统"));
        QCOMPARE(DetailRecordWord, QStringLiteral("档案明细资料"));
        QCOMPARE(form.N1->text(), QStringLiteral("档案明细资料查询管理"));
    }

    void entriesWithoutTheirWindowStandDisabled_data() { QxTest::AddBackendRows(); }
    void entriesWithoutTheirWindowStandDisabled()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        TMainForm form;
        // No factory is registered here, so entries that open a workspace must be disabled, and
        // with them the tool button and the desktop icon of the same command.
        for (QAction* a : {form.MenuArchiveType, form.N13, form.N1, form.N24, form.EXCEL1, form.N7})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(!form.ToolButton2->isEnabled());
        QVERIFY(!form.Image13->isEnabled());
        // These commands need no registered window and stay available.
        for (QAction* a : {form.N5, form.N22, form.N28, form.N26, form.EXITMENU})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(form.ToolButton3->isEnabled());
        // A menu is hidden through its action; it stays hidden while no workspace is open.
        QVERIFY(!form.OpenWindowMenu->menuAction()->isVisible());
        // A window registered later enables its entry, tool button and icon.
        TTestWindows windows;
        // The main window already exists at this point, so the registration itself has to update
        // it.
        windows.Register(QStringLiteral("ArchiveForm"));
        QVERIFY(form.N13->isEnabled());
        QVERIFY(form.ToolButton2->isEnabled());
        QVERIFY(form.Image13->isEnabled());
    }

    // No window is entered before the shell enters them (the cases before leave none behind).
    void shellWindowsJoinTheMenu()
    {
        const QStringList names{QStringLiteral("UserForm"), QStringLiteral("PasswordChangeForm"),
                                QStringLiteral("CompanyForm"), QStringLiteral("ArchiveTypeForm"),
                                QStringLiteral("AboutForm"), QStringLiteral("ArchiveForm"),
                                QStringLiteral("QueryArchiveDetailForm"), QStringLiteral("QueryArchiveLendForm")};
        // Checks the starting point: a factory left behind by an earlier test would make the later
        // check meaningless.
        for (const QString& name : names)
            QVERIFY(!HasWindowFactory(name));
        RegisterShellWindows();
        for (const QString& name : names)
            QVERIFY2(HasWindowFactory(name), qPrintable(name));
        for (const QString& name : names)
            RegisterWindowFactory(name, {});
    }

    // The program's own windows enable their entries: the intake list among them.
    void shellWindowsEnableTheirEntries_data() { QxTest::AddBackendRows(); }
    void shellWindowsEnableTheirEntries()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        RegisterShellWindows();
        // A local object whose destructor takes the windows back, which also happens when a failed
        // check leaves the function early. It is declared before the main window and so runs after
        // that is gone.
        struct TUnregister {
            ~TUnregister()
            {
                for (const char* n : {"UserForm", "PasswordChangeForm", "CompanyForm", "ArchiveTypeForm", "AboutForm",
                                      "ArchiveForm", "QueryArchiveDetailForm", "DeleteDataForm", "IntoArchiveForm"})
                    RegisterWindowFactory(QString::fromLatin1(n), {});
            }
        } unregister;
        TMainForm form;
        for (QAction* a : {form.MenuArchiveType, form.N13, form.EXCEL1})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    }

    void workspaceRefusals_data()
    {
        QTest::addColumn<QString>("backend");
        // The object name of the menu action, through which the test finds it in the main window.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("archive types") << "MenuArchiveType" << "ArchiveTypeForm"
                                               << refusal(QStringLiteral("档案类别资料录入编辑"));
            row("archives") << "N13" << "ArchiveForm" << refusal(QStringLiteral("档案资料录入编辑管理"));
            row("detail query") << "N1" << "QueryArchiveDetailForm"
                                              << refusal(QStringLiteral("档案明细资料查询管理"));
            row("lending query") << "N24" << "QueryArchiveLendForm"
                                               << refusal(QStringLiteral("档案借阅记录查询管理"));
            row("intake") << "EXCEL1" << "IntoArchiveForm" << refusal(QStringLiteral("EXCEL资料导入管理"));
            row("organisation") << "N16" << "CompanyForm" << refusal(QStringLiteral("单位名称录入编辑"));
            row("users: administrators only") << "USERMENU" << "UserForm"
                                                            << refusal(QStringLiteral("人员管理"));
            row("obsolete data") << "N7" << "DeleteDataForm" << refusal(QStringLiteral("过时数据删除"));
        });
    }
    void workspaceRefusals()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, message);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // The user gets no grant, which is what the expected refusals rest on.
        AddUser(QStringLiteral("U1"), QStringLiteral("职员"), QStringLiteral("x"));
        logOn(QStringLiteral("U1"), false);
        TTestWindows windows;
        // The window has to be registered, since a disabled action ignores trigger() and no
        // refusal would appear.
        windows.Register(window);
        TMainForm form;
        auto* action = form.findChild<QAction*>(item);
        QVERIFY(action && action->isEnabled());
        TMessageRecorder rec;
        action->trigger();
        QCOMPARE(rec.Texts(), QStringList{message});
        // The right is checked before the window is made: nothing is built and nothing enters the
        // list of open windows.
        QCOMPARE(windows.made, 0);
        QCOMPARE(form.OpenFormCount(), 0);
    }

    void grantedWorkspaceOpensOnce_data() { QxTest::AddBackendRows(); }
    void grantedWorkspaceOpensOnce()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("U1"), QStringLiteral("职员"), QStringLiteral("x"));
        // The grant is given by group and program number; 1 and 2 are what the archives entry asks
        // for.
        GrantBrowse(QStringLiteral("U1"), 1, 2);
        logOn(QStringLiteral("U1"), false);
        TTestWindows windows;
        windows.Register(QStringLiteral("ArchiveForm"));
        TMainForm form;
        TMessageRecorder rec;
        form.N13->trigger();
        QVERIFY(rec.IsEmpty());
        QCOMPARE(windows.made, 1);
        QCOMPARE(form.OpenFormCount(), 1);
        QVERIFY(form.OpenWindowMenu->menuAction()->isVisible());
        QCOMPARE(form.OpenWindowMenu->title(), QStringLiteral("打开的窗口"));
        // The menu holds one entry per open workspace, labelled with the program's name.
        QCOMPARE(form.OpenWindowMenu->actions().size(), 1);
        QCOMPARE(form.OpenWindowMenu->actions().first()->text(), QStringLiteral("档案资料录入编辑管理"));
        // The tool button and the desktop icon run the same command: the open window comes back.
        form.ToolButton2->click();
        // The desktop icon reacts to a double click, while the tool button takes a single one.
        QTest::mouseDClick(form.Image13, Qt::LeftButton);
        form.OpenWindowMenu->actions().first()->trigger();
        // Three more requests, by tool button, icon and window menu, led back to the same window,
        // so the factory was called once.
        QCOMPARE(windows.made, 1);
        QVERIFY(rec.IsEmpty());
        // Closed, it leaves the list and its menu.
        windows.windows.first()->close();
        // The window leaves the list by way of the event loop after close(), so the check is
        // repeated until it holds.
        QTRY_COMPARE(form.OpenFormCount(), 0);
        QVERIFY(!form.OpenWindowMenu->menuAction()->isVisible());
        QCOMPARE(form.OpenWindowMenu->title(), QString());
        form.N13->trigger();
        // After the closing, the command makes a new window instead of looking for the old one.
        QCOMPARE(windows.made, 2);
    }

    // Workspaces are non-modal windows above the main window: each is owned by it
    // as a kind of window the window system keeps above its owner (a plain
    // window is not, on X11, and falls behind when the main window is clicked).
    void workspacesStayAboveTheMainWindow_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("users") << "USERMENU" << "UserForm";
            row("organisation") << "N16" << "CompanyForm";
            row("password") << "CHANGEPASSWORDMENU" << "PasswordChangeForm";
            row("archive types") << "MenuArchiveType" << "ArchiveTypeForm";
            row("document query") << "N1" << "QueryArchiveDetailForm";
            row("lending query") << "N24" << "QueryArchiveLendForm";
        });
    }
    void workspacesStayAboveTheMainWindow()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("A01"), QStringLiteral("管理员"), QStringLiteral("pw"), true);
        GrantBrowse(QStringLiteral("A01"), 1, 7); // the organisation window
        GrantBrowse(QStringLiteral("A01"), 1, 1); // the archive type window
        GrantBrowse(QStringLiteral("A01"), 1, 3); // the document query
        GrantBrowse(QStringLiteral("A01"), 1, 4); // the lending query
        // The user window opens for administrators only; the other rows rely on the grants above.
        logOn(QStringLiteral("A01"), true);
        RegisterShellWindows();
        struct TUnregister {
            ~TUnregister()
            {
                for (const char* n : {"UserForm", "PasswordChangeForm", "CompanyForm", "ArchiveTypeForm", "AboutForm",
                                      "ArchiveForm", "QueryArchiveDetailForm", "QueryArchiveLendForm",
                                      "IntoArchiveForm"})
                    RegisterWindowFactory(QString::fromLatin1(n), {});
            }
        } unregister;
        TMessageRecorder rec;
        TMainForm form;
        form.show();
        // The main window must be on screen first, because the checks below compare native
        // windows.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.findChild<QAction*>(item)->trigger();
        // The workspace is a direct child of the main window and bears the name it was registered
        // under. The guarded pointer later shows its deletion.
        QPointer<QWidget> opened = form.findChild<QWidget*>(window, Qt::FindDirectChildrenOnly);
        // If no window came, the recorded messages tell why, for example a refusal for want of a
        // right.
        QVERIFY2(opened, qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QVERIFY(opened->isVisible());
        QVERIFY(opened->isWindow());
        QCOMPARE(opened->windowType(), Qt::Dialog);
        QCOMPARE(opened->windowModality(), Qt::NonModal);
        // As a dialog-type window it has to ask for its minimise button explicitly.
        QVERIFY(opened->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(opened->windowHandle());
        // The transient parent is what the window system sees of the ownership; the Qt parent
        // alone would not prove the stacking.
        QCOMPARE(opened->windowHandle()->transientParent(), form.windowHandle());
        QCOMPARE(form.OpenFormCount(), 1);
        opened->close();
        // Closing also deletes the window, which turns the guarded pointer null.
        QTRY_VERIFY(!opened);
        QCOMPARE(form.OpenFormCount(), 0);
    }

    // The large workspaces take the main window's client area: below its menu and
    // tool bar, above its status bar, where the user still reaches both.
    void workspacesOpenInsideTheClientArea_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("document query") << "N1" << "QueryArchiveDetailForm";
            row("lending query") << "N24" << "QueryArchiveLendForm";
        });
    }
    void workspacesOpenInsideTheClientArea()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("A01"), QStringLiteral("管理员"), QStringLiteral("pw"), true);
        // Programs 3 and 4 are the document query and the lending query of the two rows.
        GrantBrowse(QStringLiteral("A01"), 1, 3);
        GrantBrowse(QStringLiteral("A01"), 1, 4);
        logOn(QStringLiteral("A01"), true);
        RegisterShellWindows();
        struct TUnregister {
            ~TUnregister()
            {
                for (const char* n : {"UserForm", "PasswordChangeForm", "CompanyForm", "ArchiveTypeForm", "AboutForm",
                                      "ArchiveForm", "QueryArchiveDetailForm", "QueryArchiveLendForm",
                                      "IntoArchiveForm", "DeleteDataForm"})
                    RegisterWindowFactory(QString::fromLatin1(n), {});
            }
        } unregister;
        TMessageRecorder rec;
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.findChild<QAction*>(item)->trigger();
        QPointer<QWidget> opened = form.findChild<QWidget*>(window, Qt::FindDirectChildrenOnly);
        QVERIFY2(opened, qPrintable(rec.Texts().join(QLatin1Char('|'))));
        // Panel1 fills the client area. Its corner is mapped to screen coordinates, because the
        // workspace, a window of its own, reports its position in these.
        const QRect client(form.Panel1->mapToGlobal(QPoint(0, 0)), form.Panel1->size());
        // The frame is measured with its title bar, so the decoration must fit into the area as
        // well.
        const QRect placed = opened->frameGeometry();
        // Writes both rectangles into the failure text, as in 800x600 at 0,50.
        const auto shown = [](const QRect& r) {
            return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        };
        QVERIFY2(client.contains(placed), qPrintable(shown(placed) + QStringLiteral(" in ") + shown(client)));
        opened->close();
        QTRY_VERIFY(!opened);
    }

    // The main window stays maximised over the screen's available area: a restore or a move
    // through its caption bar is put back.
    void mainWindowStaysOnTheAvailableArea_data() { QxTest::AddBackendRows(); }
    void mainWindowStaysOnTheAvailableArea()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        TMessageRecorder rec;
        TMainForm form;
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The available area leaves out what the desktop reserves, such as a task bar.
        const QRect area = form.screen()->availableGeometry();
        // The window is in place when it is maximised, lies within the area and has its size with
        // the frame included.
        const auto fits = [&form, area] {
            return form.isMaximized() && area.contains(form.frameGeometry()) && form.frameGeometry().size() == area.size();
        };
        // The window manager answers later, so the state is polled here and after each of the
        // changes below.
        QTRY_VERIFY(fits());
        form.showNormal();
        QTRY_VERIFY(fits());
        form.move(area.left() + 120, area.top() + 80);
        QTRY_VERIFY(fits());
        // Asks for a window 19 pixels taller than the area, which must be corrected like the
        // restore and the move.
        form.setGeometry(area.adjusted(0, 0, 0, 19));
        QTRY_VERIFY(fits());
        // The global height has to agree with the panel once the window has settled.
        QCOMPARE(MainClientHeight, form.Panel1->height());
        QVERIFY(rec.IsEmpty());
    }

    // "关于" shows the about box modally over the main window and frees it after.
    // Without its database the main window cannot be made; the program reports
    // that and ends, and registering a window afterwards must not reach the
    // half-made window.
    void failedMainWindowLeavesNothingBehind()
    {
        // No schema is opened in this test, so the constructor meets no database and throws.
        TSettingsFixture settings;
        bool raised = false;
        try {
            TMainForm form;
        } catch (const std::exception&) {
            raised = true;
        }
        QVERIFY(raised);
        // The global pointer must be null after the failure. A registration updates the existing
        // main window through it, and the two calls below would otherwise touch a destroyed
        // object.
        QVERIFY(!MainForm);
        RegisterWindowFactory(QStringLiteral("AboutForm"), [](TMainForm*, const TWindowPreset&) { return nullptr; });
        RegisterWindowFactory(QStringLiteral("AboutForm"), {});
    }

    // The help file beside the program has a section for every window's help context.
    void helpFileHasEveryContext()
    {
        QFile help(QStringLiteral(QX_HELP_FILE));
        QVERIFY2(help.open(QIODevice::ReadOnly), QX_HELP_FILE);
        const QString html = QString::fromUtf8(help.readAll());
        // The numbers are the section ids the windows ask for: the F1 test below meets 2 for the
        // main window and 27 for the user window.
        for (int context : {0, 2, 7, 11, 13, 19, 27})
            QVERIFY2(html.contains(QStringLiteral("<section id=\"%1\">").arg(context)), qPrintable(QString::number(context)));
    }

    // F1 opens the help at the section of the active window: the main window's, and that of a
    // workspace, which is a window of its own.
    void helpOpensAtTheActiveWindowsSection_data() { QxTest::AddBackendRows(); }
    void helpOpensAtTheActiveWindowsSection()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("A01"), QStringLiteral("管理员"), QStringLiteral("pw"), true);
        logOn(QStringLiteral("A01"), true);
        RegisterShellWindows();
        struct TUnregister {
            ~TUnregister()
            {
                for (const char* n : {"UserForm", "PasswordChangeForm", "CompanyForm", "AboutForm", "IntoArchiveForm"})
                    RegisterWindowFactory(QString::fromLatin1(n), {});
            }
        } unregister;
        // Set up before a key is pressed, so that no real browser is started.
        THelpRecorder help;
        TMessageRecorder rec;
        TMainForm form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The key is sent to the native window and not to a widget, so it takes the path of a real
        // key press, shortcuts included.
        QTest::keyClick(form.windowHandle(), Qt::Key_F1);
        QCOMPARE(help.opened, QList<QUrl>{HelpUrl(2)});
        // The address must lead to the file in the folder set by the recorder; the section is
        // carried separately as the fragment.
        QCOMPARE(help.opened.first().toLocalFile(), QDir(help.folder.path()).filePath(HelpFileName));

        form.USERMENU->trigger();
        QPointer<QWidget> users = form.findChild<QWidget*>(QStringLiteral("UserForm"), Qt::FindDirectChildrenOnly);
        QVERIFY2(users, qPrintable(rec.Texts().join(QLatin1Char('|'))));
        users->activateWindow();
        // A dialog counts as active while its owner is; wait for the window itself.
        QTRY_COMPARE(QApplication::activeWindow(), users.data());
        QTest::keyClick(users->windowHandle(), Qt::Key_F1);
        // A single new address: the main window must not answer the same key a second time.
        QCOMPARE(help.opened.size(), 2);
        QCOMPARE(help.opened.last().fragment(), QStringLiteral("27"));
        QVERIFY(rec.IsEmpty());
        users->close();
        QTRY_VERIFY(!users);
    }

    void helpMissingOrNotOpened_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("not installed") << false << QStringLiteral("没有安装帮助文件：");
            row("no browser") << true << QStringLiteral("不能打开帮助文件：");
        });
    }
    void helpMissingOrNotOpened()
    {
        QFETCH(bool, installed);
        QFETCH(QString, message);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        THelpRecorder help(installed);
        // Matters for the row with the file installed, where the opener is asked and fails.
        help.answer = false;
        TMessageRecorder rec;
        TMainForm form;
        form.F11->trigger();
        // The message names the full path in the notation of the platform, so the user sees where
        // the file was looked for.
        QCOMPARE(rec.Texts(),
                 QStringList{message + QDir::toNativeSeparators(QDir(help.folder.path()).filePath(HelpFileName))});
        // With the file missing the opener is not asked at all, as the file is looked for first.
        QCOMPARE(help.opened.size(), installed ? 1 : 0);
    }

    // A desktop without a browser opens nothing; the user is told, and which type lacks a program.
    void helpWithoutABrowserIsTold()
    {
        TSettingsFixture settings;
        QxTest::TBareDesktop bare;
        THelpRecorder help;
        // Replaces the recording opener by the built-in one. The recorder is still needed for its
        // folder with the help file in it.
        SetHelpOpener({});
        TMessageRecorder rec;
        ShowHelp(27);
        const QString path = QDir::toNativeSeparators(QDir(help.folder.path()).filePath(HelpFileName));
        // The failure of the desktop is reported with a delay, so the check waits up to 20
        // seconds. The message has two lines: the file that was not opened and the type without a
        // program.
        QTRY_COMPARE_WITH_TIMEOUT(rec.Texts(),
                                  QStringList{QStringLiteral("不能打开帮助文件：") + path + QLatin1Char('\n')
                                              + NoProgramText(HelpFileName)},
                                  20000);
        QVERIFY(rec.LastText().contains(QStringLiteral("\"HTML\"")));
    }

    // A browser is given a local file without its section, so the desktop gets a page
    // of the user's private folder that forwards to the section.
    void helpForwardPageKeepsTheSection()
    {
        TSettingsFixture settings;
        THelpRecorder help;
        const QUrl target = HelpUrl(27);
        // Returns the path of the page it wrote, or an empty text when it could not.
        const QString page = WriteHelpForwardPage(target);
        QVERIFY(!page.isEmpty());
        QVERIFY(page.startsWith(GetTempDirectory()));
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // The page must hold the encoded address with its fragment, here ending in #27, since the
        // fragment is what would get lost without it.
        QVERIFY2(html.contains(QStringLiteral("url=") + QString::fromLatin1(target.toEncoded())), qPrintable(html));
        QVERIFY(QString::fromLatin1(target.toEncoded()).endsWith(QStringLiteral("#27")));
        // Neither the group nor others may read the page.
        QCOMPARE(file.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void aboutBoxFromTheHelpMenu_data() { QxTest::AddBackendRows(); }
    void aboutBoxFromTheHelpMenu()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        RegisterShellWindows();
        struct TUnregister {
            ~TUnregister()
            {
                for (const char* n : {"UserForm", "PasswordChangeForm", "CompanyForm", "ArchiveTypeForm", "AboutForm",
                                      "ArchiveForm", "QueryArchiveDetailForm", "QueryArchiveLendForm",
                                      "IntoArchiveForm"})
                    RegisterWindowFactory(QString::fromLatin1(n), {});
            }
        } unregister;
        TMainForm form;
        QCOMPARE(form.N2->text(), QStringLiteral("关于"));
        bool seen = false;
        // Has to be arranged before the trigger, because that call does not return until the modal
        // box is closed. The function runs while the box is open.
        WhenModal<TAboutForm>([&](TAboutForm* about) {
            // A failed check in here leaves only this function. The flag seen, set after it, tells
            // the test whether the box really came.
            QVERIFY(about);
            seen = true;
            QVERIFY(about->isModal());
            QCOMPARE(about->windowTitle(), QStringLiteral("关于"));
            QCOMPARE(about->parentWidget(), &form);
            // Equal minimum and maximum sizes mean that the box cannot be resized.
            QCOMPARE(about->minimumSize(), about->maximumSize());
            // Ends the modal loop, so that the trigger below can return.
            about->OKButton->click();
        });
        TMessageRecorder rec;
        form.N2->trigger();
        QVERIFY(seen);
        QVERIFY(!form.findChild<TAboutForm*>());
        QVERIFY(rec.IsEmpty());
    }

    void administratorAndUnguardedEntries_data() { QxTest::AddBackendRows(); }
    void administratorAndUnguardedEntries()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("U1"), QStringLiteral("职员"), QStringLiteral("x"));
        logOn(QStringLiteral("U1"), false);
        TTestWindows windows;
        windows.Register(QStringLiteral("UserForm"));
        windows.Register(QStringLiteral("PasswordChangeForm"));
        TMainForm form;
        TMessageRecorder rec;
        form.CHANGEPASSWORDMENU->trigger(); // for everybody
        QCOMPARE(windows.made, 1);
        // The flag is set after the main window was made, so the command has to read it when it is
        // triggered.
        IsSystemAdmin = true;
        form.USERMENU->trigger(); // no rights row needed
        QCOMPARE(windows.made, 2);
        QVERIFY(rec.IsEmpty());
    }

    void administratorOnlyCommands_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Restore and numbering have refusals of their own; backup and link settings use the
            // general one with the program's name.
            row("restore") << "N22" << "只有系统管理员才能有恢复数据库的权限";
            row("numbering") << "N28" << "只有系统管理员才能有设置修改编号方式的权限";
            row("backup") << "N5" << refusal(QStringLiteral("数据备份管理"));
            row("link settings") << "N26" << refusal(QStringLiteral("数据库连接参数设置"));
        });
    }
    void administratorOnlyCommands()
    {
        QFETCH(QString, item);
        QFETCH(QString, message);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("U1"), QStringLiteral("职员"), QStringLiteral("x"));
        logOn(QStringLiteral("U1"), false);
        // No window is registered, yet these entries work, because the commands belong to the main
        // window itself.
        TMainForm form;
        TMessageRecorder rec;
        form.findChild<QAction*>(item)->trigger();
        QCOMPARE(rec.Texts(), QStringList{message});
    }

    void openWorkspaceBlocksAdministration_data() { QxTest::AddBackendRows(); }
    void openWorkspaceBlocksAdministration()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("ADM"), QStringLiteral("管理员"), QStringLiteral("x"), true);
        // The administrator holds the rights for the archives and for the obsolete data, so the
        // refusals below come from the open workspace and not from a missing right.
        GrantBrowse(QStringLiteral("ADM"), 1, 2);
        GrantBrowse(QStringLiteral("ADM"), 2, 2);
        logOn(QStringLiteral("ADM"), true);
        TTestWindows windows;
        windows.Register(QStringLiteral("ArchiveForm"));
        windows.Register(QStringLiteral("DeleteDataForm"));
        TMainForm form;
        form.N13->trigger();
        QCOMPARE(form.OpenFormCount(), 1);
        TMessageRecorder rec;
        rec.Answer(true); // the restore's question
        form.N7->trigger();
        form.N28->trigger();
        form.N22->trigger();
        // The first two commands refuse at once. The restore first asks whether this is the
        // server's computer and refuses after the Yes, which makes four messages from three
        // commands.
        QCOMPARE(rec.Texts(), (QStringList{CloseOthersText, CloseOthersText,
                                           QStringLiteral("数据恢复必须在装数据库的服务器电脑上作，是否是在装数据库的服务器电脑 ?"),
                                           CloseOthersText}));
        QCOMPARE(windows.made, 1);
        // A refused command must not leave the program marked as exclusive.
        QVERIFY(!form.IsExclusiveOpen());
    }

    void exclusiveWindowRefusesOthers_data() { QxTest::AddBackendRows(); }
    void exclusiveWindowRefusesOthers()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("ADM"), QStringLiteral("管理员"), QStringLiteral("x"), true);
        GrantBrowse(QStringLiteral("ADM"), 1, 2);
        GrantBrowse(QStringLiteral("ADM"), 1, 3);
        // The rights for all commands used here are granted, so what is refused is refused for the
        // exclusive window.
        GrantBrowse(QStringLiteral("ADM"), 2, 1);
        GrantBrowse(QStringLiteral("ADM"), 2, 2);
        logOn(QStringLiteral("ADM"), true);
        TTestWindows windows;
        windows.Register(QStringLiteral("ArchiveForm"));
        windows.Register(QStringLiteral("QueryArchiveDetailForm"));
        windows.Register(QStringLiteral("DeleteDataForm"));
        TMainForm form;
        TMessageRecorder rec;
        form.N7->trigger();
        QVERIFY(rec.IsEmpty());
        // The obsolete data window sets the exclusive state, which an ordinary workspace does not.
        QVERIFY(form.IsExclusiveOpen());
        QCOMPARE(windows.made, 1);
        form.N13->trigger();
        form.N1->trigger();
        QCOMPARE(rec.Texts(), (QStringList{ExclusiveText, ExclusiveText}));
        // The backup runs in place all the same: its own question comes (answered No).
        form.N5->trigger();
        QCOMPARE(rec.Messages.size(), 3);
        QCOMPARE(rec.Messages.last().kind, TMessageKind::Question);
        QVERIFY(rec.LastText().endsWith(QStringLiteral("才能进行数据库备份，是否继续 ?")));
        // Takes the question out of the record, so the counts below refer to the two refusals
        // again.
        rec.Messages.removeLast();
        // The exclusive window itself comes back to the front.
        form.N7->trigger();
        // A second request for the exclusive window is no refusal; the existing one is used and no
        // new one is made.
        QCOMPARE(windows.made, 1);
        QCOMPARE(rec.Messages.size(), 2);
        // Closing it lifts the refusal.
        windows.windows.first()->close();
        // The state ends when the window has really gone, which needs the event loop.
        QTRY_VERIFY(!form.IsExclusiveOpen());
        form.N13->trigger();
        QCOMPARE(windows.made, 2);
        QCOMPARE(rec.Messages.size(), 2);
    }

    void exitRefusedWhileWorkspaceOpen_data() { QxTest::AddBackendRows(); }
    void exitRefusedWhileWorkspaceOpen()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("U1"), QStringLiteral("职员"), QStringLiteral("x"));
        GrantBrowse(QStringLiteral("U1"), 1, 2);
        GrantBrowse(QStringLiteral("U1"), 1, 4);
        logOn(QStringLiteral("U1"), false);
        TTestWindows windows;
        windows.Register(QStringLiteral("ArchiveForm"));
        windows.Register(QStringLiteral("QueryArchiveLendForm"));
        TMainForm form;
        form.show();
        form.N13->trigger();
        form.N24->trigger();
        TMessageRecorder rec;
        // Exit is refused with one message, whatever the number of open workspaces.
        form.EXITMENU->trigger();
        QCOMPARE(rec.Texts(), QStringList{ExitText});
        QVERIFY(form.isVisible());
        // Every open workspace counts, not only the newest.
        windows.windows.last()->close();
        QTRY_COMPARE(form.OpenFormCount(), 1);
        // The tool button exits through the same check, so a second refusal is recorded while one
        // workspace is left.
        form.ToolButton4->click();
        QCOMPARE(rec.Messages.size(), 2);
        QVERIFY(form.isVisible());
        windows.windows.first()->close();
        QTRY_COMPARE(form.OpenFormCount(), 0);
        form.EXITMENU->trigger();
        QCOMPARE(rec.Messages.size(), 2);
        // With no workspace left the main window closes without a message; the count stays at 2.
        QVERIFY(!form.isVisible());
    }

    void inputMethodChoice_data() { QxTest::AddBackendRows(); }
    void inputMethodChoice()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // Puts a fixed list in place of the methods installed on the machine, so that the
        // positions used below are known.
        SetInstalledInputMethods([] { return QStringList{QStringLiteral("微软拼音"), QStringLiteral("五笔")}; });
        TMainForm form;
        QVERIFY(!form.N10->isVisible()); // a hidden entry, still a command
        WhenModal<TSelectImesForm>([](TSelectImesForm* f) {
            QVERIFY(f);
            // Positions count from 0, so 1 selects 五笔.
            f->QXComboBox1->setCurrentIndex(1);
            f->Button_ok->click();
        });
        form.N10->trigger();
        // The choice takes effect in the running session and is also stored for the next one.
        QCOMPARE(SessionImeName, QStringLiteral("五笔"));
        QCOMPARE(ReadRegistryString(RegImeName), QStringLiteral("五笔"));
        // Closing the chooser changes nothing.
        WhenModal<TSelectImesForm>([](TSelectImesForm* f) {
            QVERIFY(f);
            f->QXComboBox1->setCurrentIndex(0);
            f->Button_Close->click();
        });
        form.N10->trigger();
        QCOMPARE(SessionImeName, QStringLiteral("五笔"));
        // Gives the lookup back to the program, as the list is a process-wide hook.
        SetInstalledInputMethods({});
    }

    void desktopColourIsKept_data() { QxTest::AddBackendRows(); }
    void desktopColourIsKept()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // Three different bytes, so that swapped channels would show. Red 0x12 goes to the low
        // byte and blue 0x56 to the high one, which gives 0x563412, stored as the decimal text
        // 5649426.
        const QColor chosen(0x12, 0x34, 0x56);
        {
            TMainForm form;
            // Arranged before the trigger, which blocks until the colour dialog is closed.
            WhenModal<QColorDialog>([chosen](QColorDialog* d) {
                QVERIFY(d);
                d->setCurrentColor(chosen);
                d->accept();
            });
            TMessageRecorder rec;
            form.N11->trigger();
            // The hint that a picture hides the colour comes even when no picture is set, as in
            // this test.
            QCOMPARE(rec.Texts(), QStringList{QStringLiteral("如果有主窗口图像，只有在\"改变主窗口图像\"菜单里清除窗口背景图像，才能看到主窗口颜色")});
            QCOMPARE(form.Panel1->palette().color(QPalette::Window), chosen);
        }
        // Stored the old way, blue in the high byte, and read back so at the next start.
        QCOMPARE(ReadRegistryString(RegMainColor), QString::number(0x563412));
        // Stands for the next start: the first window is gone, so the colour can come only from
        // the stored value.
        TMainForm next;
        QCOMPARE(next.Panel1->palette().color(QPalette::Window), chosen);
    }

    void backgroundPicture_data() { QxTest::AddBackendRows(); }
    void backgroundPicture()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // Placed in the folder of the settings fixture, because the later windows need to find the
        // file again.
        const QString file = settings.Path(QStringLiteral("desk.bmp"));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(file, "BMP"));
        // Takes the place of the file dialog: it fills in the path and returns true, which means
        // that a file was chosen.
        SetPictureChooser([file](QString& path, const QString&) {
            path = file;
            return true;
        });
        {
            TMainForm form;
            WhenModal<TSelectReportForm>([](TSelectReportForm* f) {
                QVERIFY(f);
                QCOMPARE(f->windowTitle(), QStringLiteral("操作选择窗口"));
                QCOMPARE(f->RadioButton1->text(), QStringLiteral("设置新的窗口背景图像"));
                QCOMPARE(f->RadioButton2->text(), QStringLiteral("清除窗口背景图像"));
                f->RadioButton1->setChecked(true);
                f->Button_ok->click();
            });
            form.N6->trigger();
            // The form is never shown, so isVisible() would be false in either case. isVisibleTo
            // tells whether the picture would be seen if the form were.
            QVERIFY(form.Image1->isVisibleTo(&form));
            QVERIFY(!form.Image1->pixmap().isNull());
        }
        {
            // The next start shows it again; clearing forgets it.
            TMainForm form;
            QVERIFY(form.Image1->isVisibleTo(&form));
            WhenModal<TSelectReportForm>([](TSelectReportForm* f) {
                QVERIFY(f);
                // The second choice removes the picture from the open window and from the stored
                // settings.
                f->RadioButton2->setChecked(true);
                f->Button_ok->click();
            });
            form.N6->trigger();
            QVERIFY(!form.Image1->isVisibleTo(&form));
        }
        // A third start proves that the clearing was stored and did not just hide the picture for
        // the session.
        TMainForm last;
        QVERIFY(!last.Image1->isVisibleTo(&last));
        SetPictureChooser({});
    }

    void overdueReminder_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("browse");
        QTest::addColumn<int>("expected"); // loans named by the question, -1 for no question
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Two of the five loans below qualify. The other rows each take away one condition,
            // the switch or the right, and expect no question.
            row("reminded") << true << true << 2;
            row("switch off") << false << true << -1;
            row("no browse right") << true << false << -1;
        });
    }
    void overdueReminder()
    {
        QFETCH(bool, switchOn);
        QFETCH(bool, browse);
        QFETCH(int, expected);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("U1"), QStringLiteral("职员"), QStringLiteral("x"));
        if (browse)
            GrantBrowse(QStringLiteral("U1"), 1, 4);
        logOn(QStringLiteral("U1"), false);
        // The switch is stored as the word 是 or 否.
        SetAutoNumberSwitch(SwitchOverdueReminder, switchOn ? QStringLiteral("是") : QStringLiteral("否"));
        const QDate today(2021, 3, 10);
        // A fixed server clock makes the due dates below independent of the day on which the test
        // runs.
        SetServerClock([today] { return QDateTime(today, QTime(9, 30)); });
        // Volumes for the first four loans; GONE, named by the fifth, is left out on purpose.
        for (const char* v : {"V1", "V2", "V3", "V4"})
            addVolume(QString::fromLatin1(v));
        addLoan(QStringLiteral("L1"), QStringLiteral("V1"), today.addDays(-1), QVariant());  // overdue
        addLoan(QStringLiteral("L2"), QStringLiteral("V2"), today.addYears(-2), QVariant()); // overdue
        addLoan(QStringLiteral("L3"), QStringLiteral("V3"), today, QVariant());              // due today
        addLoan(QStringLiteral("L4"), QStringLiteral("V4"), today.addDays(-5), QDate(2021, 3, 1)); // returned
        addLoan(QStringLiteral("L5"), QStringLiteral("GONE"), today.addDays(-5), QVariant()); // volume deleted
        TTestWindows windows;
        windows.Register(QStringLiteral("QueryArchiveLendForm"));
        TMessageRecorder rec;
        rec.Answer(true);
        TMainForm form;
        // Called directly, as the reminder belongs to the showing of the window and not to its
        // construction.
        form.FormShow();
        if (expected < 0) {
            QVERIFY(rec.IsEmpty());
            QCOMPARE(windows.made, 0);
            return;
        }
        // Of the five loans L1 and L2 count. L3 is due on 10 March itself and not yet late, L4 has
        // been returned, and the volume of L5 no longer exists.
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("今天日期：2021年03月10日\r\n有 2 "
                                                         "个借阅档案过借阅期限未归还,是否显示这些借阅档案资料 ?")});
        QCOMPARE(rec.Messages.first().kind, TMessageKind::Question);
        // The global date text is taken from the server clock, in a form with dashes unlike the
        // one in the question.
        QCOMPARE(ServerDateText, QStringLiteral("2021-03-10"));
        // Yes opens the lending query on the loans the question counted.
        QCOMPARE(windows.made, 1);
        // The preset holds today's date as an exclusive limit, so the query shows what the
        // question counted and leaves out the loan that is due today.
        QCOMPARE(windows.lastPreset.OverdueBefore, today);
        QCOMPARE(form.OpenFormCount(), 1);
        QCOMPARE(form.OpenWindowMenu->actions().first()->text(), QStringLiteral("档案借阅记录查询管理"));
    }

    // Yes opens the program's own lending query, which shows the date it was given as its condition.
    void overdueReminderOpensTheLendingQuery_data() { QxTest::AddBackendRows(); }
    void overdueReminderOpensTheLendingQuery()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("U1"), QStringLiteral("职员"), QStringLiteral("x"));
        GrantBrowse(QStringLiteral("U1"), 1, 4);
        logOn(QStringLiteral("U1"), false);
        SetAutoNumberSwitch(SwitchOverdueReminder, QStringLiteral("是"));
        const QDate today(2021, 3, 10);
        SetServerClock([today] { return QDateTime(today, QTime(9, 30)); });
        // One late loan of an existing volume is enough to bring the question.
        addVolume(QStringLiteral("V1"));
        addLoan(QStringLiteral("L1"), QStringLiteral("V1"), today.addDays(-1), QVariant());
        RegisterShellWindows();
        struct TUnregister {
            ~TUnregister()
            {
                for (const char* n : {"UserForm", "PasswordChangeForm", "CompanyForm", "ArchiveTypeForm", "AboutForm",
                                      "ArchiveForm", "QueryArchiveDetailForm", "QueryArchiveLendForm",
                                      "IntoArchiveForm", "DeleteDataForm"})
                    RegisterWindowFactory(QString::fromLatin1(n), {});
            }
        } unregister;
        TMessageRecorder rec;
        // Must be set before FormShow, which asks the question and acts on the answer within the
        // same call.
        rec.Answer(true);
        TMainForm form;
        form.FormShow();
        // The user holds no type, so neither picker nor find dialog nor sort choice comes.
        QPointer<QWidget> opened = form.findChild<QWidget*>(QStringLiteral("QueryArchiveLendForm"),
                                                            Qt::FindDirectChildrenOnly);
        // The guarded pointer is null if the query was not opened; the recorded texts then show
        // what came instead.
        QVERIFY2(opened, qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QTRY_VERIFY(opened->isVisible());
        auto* label = opened->findChild<TQX3DLabel*>(QStringLiteral("QX3DLabel1"));
        QVERIFY(label);
        // The condition reads: return limit less than 10 March 2021. The date of the preset thus
        // arrives as the limit itself and is not moved by a day.
        QTRY_COMPARE(label->Caption(), QStringLiteral("查找条件：归还期限 小于 2021年03月10日"));
        QCOMPARE(rec.Texts().size(), 1); // the question only
        opened->close();
        QTRY_VERIFY(!opened);
    }

    void overdueQuestionAnsweredNo_data() { QxTest::AddBackendRows(); }
    void overdueQuestionAnsweredNo()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("U1"), QStringLiteral("职员"), QStringLiteral("x"));
        GrantBrowse(QStringLiteral("U1"), 1, 4);
        logOn(QStringLiteral("U1"), false);
        SetAutoNumberSwitch(SwitchOverdueReminder, QStringLiteral("是"));
        const QDate today(2022, 1, 1);
        SetServerClock([today] { return QDateTime(today, QTime(8, 0)); });
        addVolume(QStringLiteral("V1"));
        // Due on the last day of the old year with today being 1 January, so the loan is one day
        // late across the change of year.
        addLoan(QStringLiteral("L1"), QStringLiteral("V1"), QDate(2021, 12, 31), QVariant());
        TTestWindows windows;
        windows.Register(QStringLiteral("QueryArchiveLendForm"));
        TMessageRecorder rec;
        // No leaves the reminder without effect: the question is recorded and no window is made.
        rec.Answer(false);
        TMainForm form;
        form.FormShow();
        // The text comes from the function the program offers for it, with the ending of the
        // question added. The next line checks the count separately, so that the test does not
        // rest on that function alone.
        QCOMPARE(rec.Texts(), QStringList{OverdueQuestion(today, 1) + QStringLiteral(" ?")});
        QVERIFY(rec.LastText().contains(QStringLiteral("有 1 个")));
        QCOMPARE(windows.made, 0);
    }
};

QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
