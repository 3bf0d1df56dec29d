// The start-up sequence: where it stops, and which dialog it ends in.
#include "FoundationDialogsUnit.h"
#include "ModalDriver.h"
#include "DMUnit.h"
#include "DatabaseCreateUnit.h"
#include "EnrolFormUnit.h"
#include "LogonFormUnit.h"
#include "MainFormUnit.h"
#include "MessageRecorder.h"
#include "QXMainUnit.h"
#include "QXEditUnit.h"
#include "RegistryUnit.h"
#include "SetAutoIDFormUnit.h"
#include "SetServerLinkFormUnit.h"
#include "ShellFixture.h"
#include "ShowFormUnit.h"
#include "StartUpUnit.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QLockFile>

using namespace ShellTest;

namespace {

// Refused link settings give the first two texts in this order. Settings that exist but lead to no
// open database give the third.
const QString NoLinkText = QStringLiteral("必须设置数据库联结参数");
const QString CannotOpenText = QStringLiteral("不能打开数据库，程序不能运行");
const QString ConnectFailText = QStringLiteral("不能连接数据库，程序不能运行，请检查数据库连接参数设置是否正确");

// Stores the link to the test database in the settings, as the link dialog would.
void storeLink(const QxTest::TestDatabase& db)
{
    // The server kind keeps host and user in the settings, the embedded kind a folder in place of
    // the host. The database name goes into a global in both cases, which TLinkReset puts back.
    if (db.IsPostgres()) {
        const QString port = QxTest::PgParameter(QStringLiteral("port"));
        WriteRegistryString(RegServerKind, ServerKindText);
        // The port is joined to the host by a colon: host "db" with port "5433" becomes "db:5433",
        // and an empty port leaves just "db".
        WriteRegistryString(RegServerName, QxTest::PgParameter(QStringLiteral("host")) +
                                               (port.isEmpty() ? QString() : QStringLiteral(":") + port));
        WriteScrambledSetting(QxTest::PgParameter(QStringLiteral("user")), RegUserNameKey, RegUserNameData);
        LinkDatabaseName = db.DatabaseName();
    } else {
        WriteRegistryString(RegServerKind, EmbeddedKindText);
        WriteRegistryString(RegServerName, db.Folder());
        LinkDatabaseName = QXServerDatabaseName;
    }
}

// A screen narrower than 1024 pixels gets its notice first; the start goes on.
QStringList screenNotice()
{
    // Just the width counts: a screen 800 pixels wide gives a list of one text, one of 1280 an
    // empty list. Tests put the list in front of their expected texts or skip as many entries as
    // it has.
    if (QGuiApplication::primaryScreen()->geometry().width() >= 1024)
        return {};
    return {QStringLiteral("系统需要1024 × 768的屏幕分辨率才能正常显示,系统要调整分辨率到1024 × 768，您以后在运行本软件前请将屏幕"
                           "分辨率设定为：1024 × 768,此时屏幕会闪一下出现黑屏")};
}

// Puts the globals of the start-up back when a test ends, also after a failed check. It is
// declared before TStartUp, so it runs after the start-up object is gone; a termination request
// left over would break the test that expects none.
struct TLinkReset {
    ~TLinkReset()
    {
        LinkDatabaseName = QXServerDatabaseName;
        LinkKind = TLinkKind::Embedded;
        TerminationRequested = false;
    }
};

} // namespace

// Most tests prepare settings and a schema, register what to do with the coming dialogs, and then
// call Run, which goes through the whole start and returns its outcome. The dialogs are modal and
// hold Run up until they close, so the WhenModal handlers have to be registered first. The last
// two tests leave Run out and examine the instance lock and the splash window by themselves.
class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    // As the program's main does.
    void initTestCase() { InstallFoundationDialogs(); }

    void cancelledLinkEndsBeforeTheDataModule()
    {
        TSettingsFixture settings;
        TLinkReset reset;
        TMessageRecorder rec;
        bool dialogSeen = false;
        // The handler checks for null, and the flag is tested after Run, so a dialog that never
        // came is reported as a failure there.
        WhenModal<TSetServerLinkForm>([&](TSetServerLinkForm* f) {
            dialogSeen = f != nullptr;
            if (f)
                f->reject();
        });
        TStartUp startUp;
        // Shortens the splash time, which would otherwise hold up each test for seconds.
        startUp.SplashInterval = 50;
        QCOMPARE(startUp.Run(), TStartOutcome::LinkRefused);
        QVERIFY(dialogSeen);
        QCOMPARE(rec.Texts(), (screenNotice() + QStringList{NoLinkText, CannotOpenText}));
        // The start stops before the data module is made, so neither it nor the main window
        // exists.
        QVERIFY(!startUp.DataModule());
        QVERIFY(!startUp.MainWindow());
        QVERIFY(TerminationRequested);
        // LastDialog stays empty although the link dialog was seen: that dialog is not counted
        // here.
        QVERIFY(startUp.LastDialog().isEmpty());
    }

    void failedConnectionEndsBeforeTheMainWindow()
    {
        TSettingsFixture settings;
        TLinkReset reset;
        // The embedded database's folder is a plain file: nothing can be opened there.
        const QString notAFolder = settings.Path(QStringLiteral("file"));
        QFile f(notAFolder);
        // Opening for writing creates the file, which is all that is needed; it stays empty.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        WriteRegistryString(RegServerKind, EmbeddedKindText);
        WriteRegistryString(RegServerName, notAFolder);
        TMessageRecorder rec;
        bool linkDialogSeen = false;
        // After the failed connection the link settings are offered once; rejecting them ends the
        // start.
        WhenModal<TSetServerLinkForm>([&](TSetServerLinkForm* f) {
            linkDialogSeen = f != nullptr;
            if (f)
                f->reject();
        });
        TStartUp startUp;
        startUp.SplashInterval = 50;
        QCOMPARE(startUp.Run(), TStartOutcome::ConnectFailed);
        QVERIFY(linkDialogSeen);
        // NoLinkText is absent, because settings were found; they merely lead nowhere.
        QCOMPARE(rec.Texts(), (screenNotice() + QStringList{ConnectFailText}));
        QVERIFY(!startUp.MainWindow());
        QVERIFY(startUp.LastDialog().isEmpty());
    }

    // A fresh machine: the link dialog offers the embedded database, the missing
    // database is offered for creation, and "是" leads on to enrolment.
    void firstRunOffersTheDatabase_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("created") << true;
        QTest::newRow("declined") << false;
    }
    // Both rows take the same way up to the question whether to create the database. Yes leads to
    // a new database and enrolment, no to a failed connection and a second link dialog.
    void firstRunOffersTheDatabase()
    {
        QFETCH(bool, create);
        TSettingsFixture settings;
        TLinkReset reset;
        // The folder is just named here, not created.
        const QString folder = settings.Path(QStringLiteral("fresh"));
        bool embeddedOffered = false;
        int linkDialogs = 0;
        WhenModal<TSetServerLinkForm>([&](TSetServerLinkForm* f) {
            // A failed QVERIFY inside the lambda marks the test as failed and leaves the lambda
            // alone, not the test.
            QVERIFY(f);
            ++linkDialogs;
            // Read before anything is entered, so it shows what the dialog offers by itself.
            embeddedOffered = f->RadioButton_Embedded->isChecked() && !f->IsServerKind();
            f->QXEdit1->setText(folder);
            f->Button_ok->click();
            // Declined, the failed connection offers the link settings once more.
            if (!create)
                WhenModal<TSetServerLinkForm>([&](TSetServerLinkForm* again) {
                    // Adds 1 if the second dialog really came and 0 for null, so the count of 2
                    // below cannot be reached by a missing dialog.
                    linkDialogs += again != nullptr;
                    if (again)
                        again->reject();
                });
        });
        bool enrolmentSeen = false;
        // Registered for the "created" row alone, since the declined start never gets as far as
        // enrolment.
        if (create)
            WhenModal<TEnrolForm>([&](TEnrolForm* f) {
                enrolmentSeen = f != nullptr;
                if (f)
                    f->Button_Close->click();
            });
        TMessageRecorder rec;
        // Sets the answer to the question in advance: yes for "created", no for "declined".
        rec.Answer(create);
        TStartUp startUp;
        startUp.SplashInterval = 50;
        const TStartOutcome outcome = startUp.Run();
        QVERIFY(embeddedOffered);
        const QStringList texts = rec.Texts();
        // A question is shown with " ?" after it.
        const QString question = CreateDatabaseQuestion + QStringLiteral(" ?");
        const QStringList expected =
            create ? QStringList{NoLinkText, question} : QStringList{NoLinkText, question, ConnectFailText};
        // mid() drops the screen notice if there was one: with one notice the comparison starts at
        // the second text, without it at the first.
        QVERIFY2(texts.mid(screenNotice().size()) == expected, qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(linkDialogs, create ? 1 : 2);
        // A folder that does not exist gives an empty list, so the declined row passes whether or
        // not the folder was made.
        const QStringList files = QDir(folder).entryList(QDir::Files);
        if (create) {
            QCOMPARE(outcome, TStartOutcome::Refused);
            QVERIFY(enrolmentSeen);
            QCOMPARE(startUp.LastDialog(), QStringLiteral("EnrolForm"));
            QCOMPARE(files.size(), 1);
            // The new database has no administrator, which is why the start went on to enrolment
            // and not to logon.
            QCOMPARE(TStartUp::CountSystemAdministrators(), 0);
        } else {
            QCOMPARE(outcome, TStartOutcome::ConnectFailed);
            QVERIFY(!startUp.MainWindow());
            QVERIFY(startUp.LastDialog().isEmpty());
            // Nothing was left behind in the folder.
            QVERIFY2(files.isEmpty(), qPrintable(files.join(QLatin1Char('|'))));
        }
        QVERIFY(TerminationRequested);
    }

    void noAdministratorLeadsToEnrolment_data() { QxTest::AddBackendRows(); }
    void noAdministratorLeadsToEnrolment()
    {
        TSettingsFixture settings;
        TLinkReset reset;
        QX_OPEN_TEST_SCHEMA(db);
        // Users, but none of them a system administrator.
        AddUser(QStringLiteral("U1"), QStringLiteral("职员"), QStringLiteral("x"));
        storeLink(db);
        TStartUp startUp;
        // A longer splash than in the other tests gives a dialog that does not wait for it the
        // chance to appear too early.
        startUp.SplashInterval = 150;
        bool splashGone = false;
        WhenModal<TEnrolForm>([&](TEnrolForm* f) {
            // Read at the moment the dialog is open, since after Run the splash would be gone in
            // any case. startUp is declared before the lambda because the lambda refers to it.
            splashGone = startUp.Splash() == nullptr;
            QVERIFY(f);
            f->Button_Close->click();
        });
        TMessageRecorder rec;
        // Closing enrolment without enrolling counts as a refusal and ends the program.
        QCOMPARE(startUp.Run(), TStartOutcome::Refused);
        QCOMPARE(startUp.LastDialog(), QStringLiteral("EnrolForm"));
        QVERIFY(splashGone);
        QCOMPARE(rec.Texts(), screenNotice());
        QVERIFY(TerminationRequested);
        // The main window was made (hidden) before the dialog.
        QVERIFY(startUp.MainWindow());
        QVERIFY(!startUp.MainWindow()->isVisible());
    }

    void enrolmentEntersTheMainLoop_data() { QxTest::AddBackendRows(); }
    void enrolmentEntersTheMainLoop()
    {
        TSettingsFixture settings;
        TLinkReset reset;
        QX_OPEN_TEST_SCHEMA(db);
        storeLink(db);
        TStartUp startUp;
        startUp.SplashInterval = 50;
        // QXEdit1 takes the organisation, QXEdit4 and QXEdit5 the administrator's id and name, and
        // QXEdit2 and QXEdit3 the password twice.
        WhenModal<TEnrolForm>([](TEnrolForm* f) {
            QVERIFY(f);
            f->QXEdit1->setText(QStringLiteral("某市档案馆"));
            f->QXEdit4->setText(QStringLiteral("ADM"));
            f->QXEdit5->setText(QStringLiteral("管理员"));
            f->QXEdit2->setText(QStringLiteral("pw"));
            f->QXEdit3->setText(QStringLiteral("pw"));
            // The numbering dialog opens while the click on Button_Ok is still being handled, so
            // its handler must be registered before that click.
            WhenModal<TSetAutoIDForm>([](TSetAutoIDForm* n) {
                QVERIFY(n);
                n->Button_ok->click();
            });
            f->Button_Ok->click();
        });
        TMessageRecorder rec;
        QCOMPARE(startUp.Run(), TStartOutcome::Running);
        // The numbering dialog came later but is not the one recorded.
        QCOMPARE(startUp.LastDialog(), QStringLiteral("EnrolForm"));
        QCOMPARE(CurrentUserID, QStringLiteral("ADM"));
        // The caption names the organisation just recorded, although the window was made before it.
        startUp.MainWindow()->FormShow();
        QCOMPARE(startUp.MainWindow()->windowTitle(), QStringLiteral("某市档案馆卷汇管理系统"));
        // There was no administrator before, so the one counted is the one just enrolled.
        QCOMPARE(TStartUp::CountSystemAdministrators(), 1);
    }

    void administratorLeadsToLogon_data() { QxTest::AddBackendRows(); }
    void administratorLeadsToLogon()
    {
        TSettingsFixture settings;
        TLinkReset reset;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("ADM"), QStringLiteral("管理员"), QStringLiteral("pw"), true);
        // The organisation is stored before the start, so the main window carries its name from
        // the beginning and the test need not call FormShow as after an enrolment.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME) VALUES (?, ?)"),
                     {QStringLiteral("000001"), QStringLiteral("某市档案馆")}));
        storeLink(db);
        TStartUp startUp;
        startUp.SplashInterval = 150;
        bool splashGone = false;
        WhenModal<TLogonForm>([&](TLogonForm* f) {
            splashGone = startUp.Splash() == nullptr;
            QVERIFY(f);
            f->UserIDBox->setEditText(QStringLiteral("ADM"));
            f->PasswordEdit->setText(QStringLiteral("pw"));
            f->ButtonOK->click();
        });
        TMessageRecorder rec;
        QCOMPARE(startUp.Run(), TStartOutcome::Running);
        QCOMPARE(startUp.LastDialog(), QStringLiteral("LogonForm"));
        QVERIFY(splashGone);
        // The global is shared by all tests of the program, so this relies on TLinkReset having
        // cleared it after the starts that were refused.
        QVERIFY(!TerminationRequested);
        QCOMPARE(CurrentUserID, QStringLiteral("ADM"));
        QVERIFY(startUp.MainWindow());
        QCOMPARE(startUp.MainWindow()->windowTitle(), QStringLiteral("某市档案馆卷汇管理系统"));
        QVERIFY(!WorkstationNumber.isEmpty());
    }

    void secondCopyEndsWithoutLogon_data() { QxTest::AddBackendRows(); }
    // An administrator exists, so without the running copy this start would reach the logon
    // dialog. No handler is registered for one, because none may appear.
    void secondCopyEndsWithoutLogon()
    {
        TSettingsFixture settings;
        TLinkReset reset;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("ADM"), QStringLiteral("管理员"), QStringLiteral("pw"), true);
        storeLink(db);
        // The copy that runs already.
        QWidget running;
        TQXMain first(&running);
        // The first copy takes the lock and holds it while the test runs; the lock works even
        // though both copies live in one process.
        QVERIFY(first.CheckSingleInstance(ApplicationTitle));
        TMessageRecorder rec;
        TStartUp startUp;
        startUp.SplashInterval = 50;
        QCOMPARE(startUp.Run(), TStartOutcome::Refused);
        // The list may also hold the screen notice, so it is searched and not compared as a whole.
        QVERIFY(rec.Texts().contains(QStringLiteral("程序已经运行")));
        QVERIFY(startUp.LastDialog().isEmpty()); // no logon dialog was made
        QVERIFY(TerminationRequested);
    }

    // The lock of a running copy is the user's own: a copy of another user,
    // whose lock sits in the shared temporary folder, does not stop a start.
    void singleInstanceLockIsPerUser()
    {
        // Kept so that the variable can be put back at the end; the tests after this one run in
        // the same process.
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        QTemporaryDir mine, others;
        qputenv("XDG_RUNTIME_DIR", mine.path().toLocal8Bit());
        // Builds the lock's name from the title: "QX" and the first 16 hex digits of its SHA-1
        // hash, which are 8 of its 20 bytes.
        const QString sharedName =
            "QX" + QString::fromLatin1(
                       QCryptographicHash::hash(ApplicationTitle.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        QLockFile shared(QDir::temp().filePath(sharedName + ".lock"));
        // This lock plays the other user's copy and is held during all three checks below.
        QVERIFY(shared.tryLock(0));
        TMessageRecorder rec;
        QWidget w1, w2, w3;
        TQXMain first(&w1);
        QVERIFY(first.CheckSingleInstance(ApplicationTitle));
        QVERIFY(rec.IsEmpty());
        // Another user with a copy of their own.
        qputenv("XDG_RUNTIME_DIR", others.path().toLocal8Bit());
        // The folder is read at each check, so a different one gives a different lock file and the
        // second copy may start while the first still runs.
        TQXMain second(&w2);
        QVERIFY(second.CheckSingleInstance(ApplicationTitle));
        // The same user again.
        qputenv("XDG_RUNTIME_DIR", mine.path().toLocal8Bit());
        TQXMain third(&w3);
        // Back in the first folder the check meets the lock that the first copy still holds.
        QVERIFY(!third.CheckSingleInstance(ApplicationTitle));
        // One text for three checks: the first two were silent.
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("程序已经运行")});
        // A refused copy asks the program to end. There is no TLinkReset in this test, so the
        // request is cleared by hand.
        TerminationRequested = false;
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing, so the old state comes back exactly.
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }

    void splashHoldsItsTimeFromTheShow()
    {
        TSettingsFixture settings;
        TShowForm splash;
        // Making the window does not start the timer; showing it does, so the splash time counts
        // from the moment it can be seen.
        QVERIFY(!splash.TimerEnabled());
        QCOMPARE(splash.tmMainTimer->interval(), 3000);
        QCOMPARE(ServerDateText, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(splash.size(), QSize(370, 229));
        // Set before the show, so the timer starts with 30 ms instead of the default 3000.
        splash.tmMainTimer->setInterval(30);
        splash.show();
        QVERIFY(splash.TimerEnabled());
        // Waits in steps until the timer has stopped itself, and fails after the time limit of
        // QTRY_VERIFY.
        QTRY_VERIFY(!splash.TimerEnabled());
        // It fires once.
        QTest::qWait(80);
        QVERIFY(!splash.TimerEnabled());
    }
};

QTEST_MAIN(TestStartUp)
#include "test_startup.moc"
