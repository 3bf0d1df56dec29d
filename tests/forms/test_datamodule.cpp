// The workstation settings, the link dialog and the connection sequence.
#include "DMUnit.h"
#include "DatabaseCreateUnit.h"
#include "DialectUnit.h"
#include "FoundationDialogsUnit.h"
#include "LinkFixture.h"
#include "MessageRecorder.h"
#include "OtherFunUnit.h"
#include "PasswordFileUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "RegistryUnit.h"
#include "SetServerLinkFormUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

const QString DateWarningHead = QStringLiteral("服务器系统日期是：");
// Compared character for character with the recorded message texts, so a new wording in the
// program has to be repeated here. It is expected both when the host cannot be resolved and when
// the creation of a missing database is declined.
const QString ConnectFailText = QStringLiteral("不能连接数据库，程序不能运行，请检查数据库连接参数设置是否正确");
const QString DriverMissingText =
    QStringLiteral("没有找到软件设置的数据库连接参数，要重新安装软件，直接卸载软件后重新安装,SQL数据库不要卸载重新安装");

} // namespace

// Each test runs between init, which builds a fresh TLinkFixture and a watchdog, and cleanup,
// which removes the hooks, the connection and the fixture. Constructing a TDM runs the whole
// connection sequence, and its outcome is read from globals such as ConnectFailed and
// ServerDateText. Dialogs and messages appear inside the call under test, so timers and message
// recorders have to be set up before that call. The class info names the two tests that fail,
// rather than skip, when no PostgreSQL server is available.
class TestDataModule : public QObject {
    Q_OBJECT
    Q_CLASSINFO("PostgresCases", "connect_retriesWithResolvedAddress,connect_unresolvedHostFails")

    std::unique_ptr<TLinkFixture> fx;
    // The timers have no parent object, so this list is what owns them until cleanup deletes them.
    QList<QTimer*> timers;
    // Counts the dialogs answered through onLinkDialog. One closed by the watchdog goes to
    // unexpectedDialogs instead, so a test without an onLinkDialog call depends on the check in
    // cleanup.
    int dialogsShown = 0;
    int unexpectedDialogs = 0;
    QTimer* watchdog = nullptr;

    // Acts on the link dialog as soon as it is shown.
    void onLinkDialog(std::function<void(TSetServerLinkForm*)> act)
    {
        auto* timer = new QTimer;
        timers << timer;
        // The call under test does not return while its dialog is open, so the dialog can be
        // answered only from its event loop. Polling every 5 ms finds it long before the 2000 ms
        // watchdog does.
        timer->setInterval(5);
        connect(timer, &QTimer::timeout, this, [this, timer, act] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<TSetServerLinkForm*>(w);
                if (form && form->isVisible()) {
                    // Stopped before act runs, because act may process events while the form is
                    // still visible and the timer would then answer the same dialog twice. One
                    // onLinkDialog call therefore answers one dialog.
                    timer->stop();
                    ++dialogsShown;
                    act(form);
                    return;
                }
            }
        });
        timer->start();
    }

    static void fill(TSetServerLinkForm* f, bool server, const QString& name, const QString& user, const QString& pass)
    {
        // The kind has to be set before the texts: switching it changes the edits, for instance
        // the preselected folder is cleared on the way to the server kind, and would overwrite a
        // name filled in earlier.
        f->SetServerKind(server);
        f->QXEdit1->setText(name);
        f->QXEdit3->setText(user);
        f->QXEdit2->setText(pass);
    }

    // Every value of the settings file, and the file's own text.
    QStringList storedTexts() const
    {
        QStringList out;
        QFile f(fx->SettingsFile());
        if (f.open(QIODevice::ReadOnly))
            out << QString::fromUtf8(f.readAll());
        // The INI format may quote or escape characters, so the raw text alone could hide a value.
        // The decoded values are added to let a search see both forms.
        QSettings s(fx->SettingsFile(), QSettings::IniFormat);
        for (const QString& k : s.allKeys())
            out << s.value(k).toString();
        return out;
    }

private slots:
    void initTestCase() { InstallFoundationDialogs(); }
    void init()
    {
        fx = std::make_unique<TLinkFixture>();
        dialogsShown = 0;
        unexpectedDialogs = 0;
        // A dialog no step of the test answers is closed after a while, and counted.
        watchdog = new QTimer;
        // The ticks count from init, not from the opening of a dialog: a form shown 1990 ms into a
        // test can be closed 10 ms later. A test that shows the form itself must therefore be done
        // with it within two seconds, or it is counted as unexpected.
        watchdog->setInterval(2000);
        connect(watchdog, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<TSetServerLinkForm*>(w);
                if (form && form->isVisible()) {
                    ++unexpectedDialogs;
                    // Closing the form ends its event loop, so a test with an unanswered dialog
                    // goes on to a failure instead of hanging.
                    form->Button_CloseClick();
                }
            }
        });
        watchdog->start();
    }
    void cleanup()
    {
        // The actions in these timers hold references to locals of the finished test, so a timer
        // that has not fired must be gone before events are processed again.
        qDeleteAll(timers);
        timers.clear();
        delete watchdog;
        watchdog = nullptr;
        // The hooks are global and some capture locals of the test by reference. Replacing them
        // with empty functions keeps them from reaching into the next test.
        SetHostResolver({});
        SetDriverCheck({});
        SetComputerClock({});
        SetServerClock({});
        SetDatabaseProbe({});
        if (QSqlDatabase::contains(QXDatabaseName)) {
            // The false argument fetches the connection without opening it. The handle is a
            // temporary that ends with this statement, so no copy is in use when removeDatabase is
            // called on the next line.
            QSqlDatabase::database(QXDatabaseName, false).close();
            QSqlDatabase::removeDatabase(QXDatabaseName);
        }
        // The fixture goes after the connection, since an embedded database may have its file open
        // in the fixture's folder.
        fx.reset();
        // Kept last because a failing QCOMPARE returns at once; placed higher, it would leave the
        // hooks and the connection to the next test.
        QCOMPARE(unexpectedDialogs, 0);
    }

    // ---- Settings store ------------------------------------------------------

    void registry_valuesRoundTrip()
    {
        TMessageRecorder rec;
        WriteRegistryString(RegBackupFolder, QStringLiteral("/home/档案室/备份/"));
        SaveRegistryString(RegMainColor, QStringLiteral("15858411"));
        QCOMPARE(ReadRegistryString(RegBackupFolder), QStringLiteral("/home/档案室/备份/"));
        // The raw read returns the same text, which shows that SaveRegistryString stores the value
        // as it is given, without scrambling.
        QCOMPARE(ReadRegistryRaw(RegMainColor), QStringLiteral("15858411"));
        // A name that was not written reads as an empty string and raises no message, as the
        // recorder check at the end confirms. Callers cannot tell it from a stored empty text.
        QCOMPARE(ReadRegistryString(QStringLiteral("NeverWritten")), QString());
        DeleteRegistryValue(RegBackupFolder);
        QCOMPARE(ReadRegistryString(RegBackupFolder), QString());
        QVERIFY(QFile::exists(fx->SettingsFile())); // the store lives where the environment says
        QVERIFY(rec.IsEmpty());
    }

    void registry_integer_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number") << "16777215" << "16777215";
        QTest::newRow("negative") << "-5" << "-5";
        // The whole text has to be a number: the leading 12 is not taken from 12ab, and 1.5 is not
        // cut to 1. Both give an empty string, not 0.
        QTest::newRow("letters") << "12ab" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("decimal") << "1.5" << "";
    }
    void registry_integer()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        WriteRegistryString(RegMainColor, stored);
        QCOMPARE(ReadRegistryInteger(RegMainColor), expected);
    }

    void registry_unopenableKeyWarnsAndChangesNothing()
    {
        // The store's folder cannot be made: a plain file stands in its way.
        QFile blocker(fx->Path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path now leads through a plain file, so neither the folder nor the settings file can
        // be created. The variable is changed after the fixture is built, which works because the
        // store follows the environment at the time of each access.
        qputenv("QX_SETTINGS_FILE", fx->Path("blocker/QXSOFTWARE.ini").toLocal8Bit());
        TMessageRecorder rec;
        WriteRegistryString(RegImeName, QStringLiteral("x"));
        QCOMPARE(ReadRegistryString(RegImeName), QString());
        // One warning comes from the write and one from the read, so a failed access is reported
        // each time and the read still returns an empty string.
        QCOMPARE(rec.Texts(), QStringList({"注册表打开错误", "注册表打开错误"}));

        rec.Clear();
        // Loading reports its own single message in place of the general one and returns false
        // without asking for new parameters, which could not be stored anyway.
        QVERIFY(!LoadServerLinkSettings());
        QCOMPARE(rec.Texts(), QStringList({"服务器名称、数据库口令等读取错误"}));
        QCOMPARE(dialogsShown, 0);

        rec.Clear();
        EditServerLinkSettings();
        QCOMPARE(rec.Texts(), QStringList({"服务器名称、数据库口令等读取错误"}));
        // With an unreadable store, editing goes further than loading: after the same message it
        // requests the end of the program.
        QVERIFY(TerminationRequested);
    }

    void scrambled_roundTripWithNewKeyEachWrite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << "qxadmin";
        QTest::newRow("chinese") << "档案管理员";
        QTest::newRow("bytes that wrap past 255") << "二三齄";
        QTest::newRow("empty") << "";
        QTest::newRow("punctuation") << "a:b\\c=d;e\"f";
    }
    void scrambled_roundTripWithNewKeyEachWrite()
    {
        QFETCH(QString, text);
        QSet<QString> keys;
        // Several writes of the same text are needed because the key changes from write to write.
        // The check after the loop wants at least two different keys among the six.
        for (int i = 0; i < 6; ++i) {
            WriteScrambledSetting(text, RegUserNameKey, RegUserNameData);
            const QString key = ReadRegistryRaw(RegUserNameKey);
            // A key has 1 to 11 characters, each a digit from 1 to 8. Zero is excluded, as a shift
            // of 0 would leave the text readable.
            QVERIFY(!key.isEmpty() && key.size() <= 11);
            for (QChar c : key)
                QVERIFY2(c >= u'1' && c <= u'8', qPrintable(key));
            // The first digit alone is the shift: key 35 means a shift of 3, and the digits after
            // it do not affect the stored data.
            const int shift = key.at(0).digitValue();
            QCOMPARE(ReadRegistryRaw(RegUserNameData), ScrambleText(shift, text));
            // An empty text has no characters to shift and is stored as empty, so it cannot differ
            // from its scrambled form.
            if (!text.isEmpty())
                QVERIFY(ReadRegistryRaw(RegUserNameData) != text);
            // Reading back asks for a key of at least two characters; a shorter one gives the
            // fallback, as the "key too short" row of scrambled_fallback shows.
            if (key.size() >= 2)
                QCOMPARE(ReadScrambledSetting(RegUserNameKey, RegUserNameData), text);
            keys << key;
        }
        QVERIFY(keys.size() > 1);
    }

    void scrambled_fallback_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        // An empty column means that the value is not written at all, so this row tests absent
        // settings, not stored empty ones. The fallback 6475 is returned as plain text and is not
        // run through the shift.
        QTest::newRow("nothing stored") << "" << "" << "6475";
        QTest::newRow("key too short") << "3" << "xyz" << "6475";
        QTest::newRow("first character no digit") << "a3" << "xyz" << "6475";
        // The counterpart to the fallback rows: key 35 is long enough and starts with a digit, so
        // the data is shifted back by 3 and gives sa.
        QTest::newRow("shift 3") << "35" << ScrambleText(3, "sa") << "sa";
    }
    void scrambled_fallback()
    {
        QFETCH(QString, key);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        if (!key.isEmpty())
            WriteRegistryString(RegUserNameKey, key);
        if (!data.isEmpty())
            WriteRegistryString(RegUserNameData, data);
        QCOMPARE(ReadScrambledSetting(RegUserNameKey, RegUserNameData), expected);
    }

    void scrambled_fallbackIsASetting()
    {
        // With neither key nor data stored, the fallback path is taken, and this setting replaces
        // the built-in 6475 as its result.
        WriteRegistryString(RegFallbackCredential, QStringLiteral("9911"));
        QCOMPARE(ReadScrambledSetting(RegUserNameKey, RegUserNameData), QStringLiteral("9911"));
    }

    // ---- Password file ----------------------------------------------------------

    void passwordFile_entries()
    {
        // The password contains a colon and a backslash, the two characters that have a meaning in
        // a colon-separated password file, so both must survive the write and the read.
        QVERIFY(WritePasswordFileEntry("db.local", "5433", "*", "qx", "p:w\\1"));
        QVERIFY(WritePasswordFileEntry("other", "*", "*", "qx", "second"));
        QCOMPARE(ReadPasswordFileEntry("db.local", "5433", "anydb", "qx"), QStringLiteral("p:w\\1"));
        // A star in the host's entry matches any port or database asked for, here 5432 and x.
        QCOMPARE(ReadPasswordFileEntry("other", "5432", "x", "qx"), QStringLiteral("second"));
        // The host matches but port 5432 is not the stored 5433, so the entry is passed over and
        // the result is empty.
        QCOMPARE(ReadPasswordFileEntry("db.local", "5432", "x", "qx"), QString());
        // Writing the same host, port, database and user again replaces the password. An added
        // second line would not do, because a lookup that takes the first match would still find
        // the old one.
        QVERIFY(WritePasswordFileEntry("db.local", "5433", "*", "qx", "changed"));
        QCOMPARE(ReadPasswordFileEntry("db.local", "5433", "x", "qx"), QStringLiteral("changed"));
        // After an empty password is written, the lookup for this entry comes back empty, while
        // the entry for the other host keeps its password.
        QVERIFY(WritePasswordFileEntry("db.local", "5433", "*", "qx", ""));
        QCOMPARE(ReadPasswordFileEntry("db.local", "5433", "x", "qx"), QString());
        QCOMPARE(ReadPasswordFileEntry("other", "1", "x", "qx"), QStringLiteral("second"));
        // libpq ignores a password file on Unix that group or others can access, so the read bits
        // for both and the group's write bit must be off.
        QCOMPARE(QFile::permissions(fx->PasswordFile()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
                 QFile::Permissions());
    }

    // ---- The link dialog ----------------------------------------------------------

    void dialog_validation_data()
    {
        // An empty message column means that the input is accepted and the dialog closes;
        // otherwise focus names the edit that must have the focus after the refusal.
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no server") << true << "" << "qx" << "必须输入服务器名称" << "QXEdit1";
        QTest::newRow("no user") << true << "dbhost" << "" << "必须输入数据库用户名称" << "QXEdit3";
        // The checks stop at the first missing field, so two empty fields give one message and not
        // two.
        QTest::newRow("both missing: server first") << true << "" << "" << "必须输入服务器名称" << "QXEdit1";
        // The server name is not trimmed before the check: three blanks count as input and the
        // dialog closes with OK.
        QTest::newRow("blank server is a name") << true << "   " << "qx" << "" << "";
        QTest::newRow("embedded needs no user") << false << "/tmp/x" << "" << "" << "";
        QTest::newRow("embedded needs a folder") << false << "" << "" << "必须输入服务器名称" << "QXEdit1";
    }
    void dialog_validation()
    {
        QFETCH(bool, server);
        QFETCH(QString, name);
        QFETCH(QString, user);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TMessageRecorder rec;
        TSetServerLinkForm form;
        form.show();
        // Keyboard focus is reliable only in a window that is really on screen, and the refused
        // rows compare the focused widget.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fill(&form, server, name, user, QString());
        form.Button_ok->click();
        if (message.isEmpty()) {
            QVERIFY(rec.IsEmpty());
            // The dialog reports 1 for OK and 2 for Close; dialog_keysAndButtons checks the second
            // value.
            QCOMPARE(form.result(), 1);
        } else {
            QCOMPARE(rec.Texts(), QStringList{message});
            QVERIFY(form.isVisible());
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        }
    }

    void dialog_keysAndButtons()
    {
        TMessageRecorder rec;
        TSetServerLinkForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("服务器数据库联结参数设置窗口"));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fill(&form, true, "dbhost", "qx", "pw");
        form.QXEdit1->setFocus();
        QTest::keyClick(form.QXEdit1, Qt::Key_Return);
        // Enter goes from the server name to the user, which is QXEdit3, and not to QXEdit2, the
        // password: the tab order does not follow the numbers in the names.
        QCOMPARE(QApplication::focusWidget(), form.QXEdit3);
        QCOMPARE(form.QXEdit3->palette().color(QPalette::Base), DefaultColorOnFocus());
        QCOMPARE(form.QXEdit1->palette().color(QPalette::Base), DefaultEditColor());
        QVERIFY(form.isVisible()); // Enter did not press a button
        QTest::keyClick(form.QXEdit3, Qt::Key_Escape);
        // Esc goes through the same checks as OK, so it closes the dialog here because valid
        // values were filled in above.
        QCOMPARE(form.result(), 1); // Esc is the OK button

        TSetServerLinkForm second;
        second.show();
        second.Button_Close->click();
        QCOMPARE(second.result(), 2);
    }

    void dialog_embeddedPreselectedWithDefaultFolder()
    {
        TSetServerLinkForm form;
        QVERIFY(!form.IsServerKind());
        // A new form starts with the embedded kind and a usable folder, so it can be confirmed
        // without typing; user and password stay disabled until the server kind is chosen.
        QCOMPARE(form.QXEdit1->text(), DefaultDataFolder());
        QVERIFY(!form.QXEdit3->isEnabled());
        QVERIFY(!form.QXEdit2->isEnabled());
        form.SetServerKind(true);
        // The folder is dropped on the switch, as it would otherwise be taken for a server name.
        QVERIFY(form.QXEdit1->text().isEmpty());
        QVERIFY(form.QXEdit3->isEnabled());
        QVERIFY(form.QXEdit2->isEnabled());
    }

    // PostgreSQL's user is filled in as the help line says, only where none is given;
    // the embedded database takes neither user nor password.
    void dialog_serverKindFillsTheDefaultUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none given") << QString() << QStringLiteral("postgres");
        QTest::newRow("given") << QStringLiteral("archive") << QStringLiteral("archive");
    }
    void dialog_serverKindFillsTheDefaultUser()
    {
        QFETCH(QString, user);
        QFETCH(QString, shown);
        TSetServerLinkForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Taken before any switch or long text, so that the comparison at the end covers both
        // kinds and the 300-character folder.
        const QSize size = form.size();
        // The user is set while its edit is still disabled; the switch to the server kind must
        // keep this text and fill in postgres only when it is empty.
        form.QXEdit3->setText(user);
        form.RadioButton_Server->click();
        QCOMPARE(form.QXEdit3->text(), shown);
        QVERIFY(form.QXEdit3->isEnabled());
        // The default covers the user alone; the password stays empty for the person at the dialog
        // to enter.
        QCOMPARE(form.QXEdit2->text(), QString());
        form.RadioButton_Embedded->click();
        for (QLineEdit* unused : {form.QXEdit3, form.QXEdit2}) {
            QVERIFY(!unused->isEnabled());
            // Seen as out of use: not painted in the colour of an edit that takes input.
            QVERIFY(unused->palette().color(QPalette::Disabled, QPalette::Base) != DefaultEditColor());
        }
        QCOMPARE(form.QXEdit1->palette().color(QPalette::Active, QPalette::Base), DefaultEditColor());
        // A long folder does not widen the dialog either.
        form.QXEdit1->setText(QString(300, u'档'));
        QCoreApplication::processEvents();
        QCOMPARE(form.size(), size);
        // Equal minimum and maximum sizes mean that the dialog has a fixed size, so neither its
        // contents nor the user can resize it.
        QCOMPARE(form.minimumSize(), form.maximumSize());
    }

    // ---- Loading and editing the link ----------------------------------------------

    void load_nothingStoredAsksAndStores()
    {
        TMessageRecorder rec;
        bool embeddedFirst = false;
        QString shownFolder;
        // Capturing by reference is sound here because the action runs inside
        // LoadServerLinkSettings, while these locals are still alive.
        onLinkDialog([&](TSetServerLinkForm* f) {
            embeddedFirst = !f->IsServerKind();
            shownFolder = f->QXEdit1->text();
            fill(f, true, "db.example:5433", "archivist", "s3cret口令");
            f->Button_ok->click();
        });
        QVERIFY(LoadServerLinkSettings());
        QCOMPARE(rec.Texts(), QStringList{"必须设置数据库联结参数"});
        QVERIFY(embeddedFirst);
        QCOMPARE(shownFolder, DefaultDataFolder());
        QCOMPARE(LinkServerName, QStringLiteral("db.example:5433"));
        QCOMPARE(LinkUserName, QStringLiteral("archivist"));
        QCOMPARE(LinkPassword, QStringLiteral("s3cret口令"));

        // The next start reads the same link without asking.
        LinkServerName.clear();
        LinkUserName.clear();
        LinkPassword.clear();
        LinkKind = TLinkKind::Embedded;
        rec.Clear();
        QVERIFY(LoadServerLinkSettings());
        QVERIFY(rec.IsEmpty());
        // Still 1 from the first load: the second one found a complete link and showed no dialog.
        QCOMPARE(dialogsShown, 1);
        QVERIFY(LinkKind == TLinkKind::Server);
        QCOMPARE(LinkServerName, QStringLiteral("db.example:5433"));
        QCOMPARE(LinkUserName, QStringLiteral("archivist"));
        QCOMPARE(LinkPassword, QStringLiteral("s3cret口令"));
        // The name db.example:5433 was split for the password file, which is looked up by host and
        // port separately.
        QCOMPARE(ReadPasswordFileEntry("db.example", "5433", LinkDatabaseName, "archivist"),
                 QStringLiteral("s3cret口令"));

        // The password is in no settings value, neither plain nor scrambled with any shift.
        const QStringList texts = storedTexts();
        // Shifts 1 to 8 are all that a key's first digit can give. The ASCII part of the password
        // is enough for the search and is not altered by the INI file's escaping of other
        // characters.
        for (const QString& t : texts) {
            QVERIFY2(!t.contains(QStringLiteral("s3cret")), qPrintable(t));
            for (int shift = 1; shift <= 8; ++shift)
                QVERIFY(!t.contains(ScrambleText(shift, QStringLiteral("s3cret"))));
        }
    }

    void load_cancelEndsTheStart()
    {
        TMessageRecorder rec;
        onLinkDialog([](TSetServerLinkForm* f) { f->Button_Close->click(); });
        QVERIFY(!LoadServerLinkSettings());
        // The first message comes before the dialog, the second after it was closed. The server
        // name must still be absent afterwards, so that the next start asks again.
        QCOMPARE(rec.Texts(), QStringList({"必须设置数据库联结参数", "不能打开数据库，程序不能运行"}));
        QCOMPARE(ReadRegistryString(RegServerName), QString());
    }

    void load_serverWithoutCredentialsUsesFallback()
    {
        // Kind and server name alone make a link that loads without a question. The missing user
        // and password both take the fallback of ReadScrambledSetting.
        WriteRegistryString(RegServerKind, ServerKindText);
        WriteRegistryString(RegServerName, QStringLiteral("dbhost"));
        TMessageRecorder rec;
        QVERIFY(LoadServerLinkSettings());
        QVERIFY(rec.IsEmpty());
        QCOMPARE(LinkUserName, QStringLiteral("6475"));
        QCOMPARE(LinkPassword, QStringLiteral("6475"));
    }

    void edit_placeholderAndChanges_data()
    {
        QTest::addColumn<QString>("typed");     // empty: leave the password box as shown
        QTest::addColumn<QString>("expected");
        QTest::newRow("placeholder untouched") << "" << "";
        QTest::newRow("new password") << "neu-口令" << "neu-口令";
    }
    void edit_placeholderAndChanges()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        LinkKind = TLinkKind::Server;
        LinkServerName = QStringLiteral("dbhost");
        LinkUserName = QStringLiteral("qx");
        LinkPassword.clear();
        QVERIFY(WritePasswordFileEntry("dbhost", "*", "*", "qx", "old"));
        TMessageRecorder rec;
        QString shown;
        onLinkDialog([&](TSetServerLinkForm* f) {
            shown = f->QXEdit2->text();
            if (!typed.isEmpty())
                f->QXEdit2->setText(typed);
            f->Button_ok->click();
        });
        EditServerLinkSettings();
        // The box shows a fixed placeholder instead of the stored password "old", so the real one
        // does not appear in the dialog.
        QCOMPARE(shown, PasswordPlaceholder);
        // The new values are stored at once, but an open connection is not changed, hence the
        // message that the program has to be started again.
        QCOMPARE(rec.Texts(), QStringList{"必须重新运行程序，数据库联结参数才能改变"});
        QCOMPARE(LinkPassword, expected);
        QCOMPARE(ReadPasswordFileEntry("dbhost", "5432", "x", "qx"), expected);
        QCOMPARE(ReadRegistryString(RegServerName), QStringLiteral("dbhost"));
    }

    void edit_cancelWritesNothing()
    {
        LinkServerName = QStringLiteral("keep");
        TMessageRecorder rec;
        onLinkDialog([](TSetServerLinkForm* f) {
            f->QXEdit1->setText("changed");
            f->Button_Close->click();
        });
        EditServerLinkSettings();
        QVERIFY(rec.IsEmpty());
        // Cancelling must leave both places alone: nothing reaches the store, and the name in
        // memory stays as it was before the edit.
        QCOMPARE(ReadRegistryString(RegServerName), QString());
        QCOMPARE(LinkServerName, QStringLiteral("keep"));
    }

    // ---- The connection sequence ------------------------------------------------------

    void connect_missingDriverWarnsWithoutDialog()
    {
        LinkServerName = fx->Path("data");
        // The check answers false for any driver name, so the sequence ends with the driver
        // message before a connection is tried.
        SetDriverCheck([](const QString&) { return false; });
        TMessageRecorder rec;
        TDM dm;
        QCOMPARE(rec.Texts(), QStringList{DriverMissingText});
        QVERIFY(ConnectFailed);
        QCOMPARE(dialogsShown, 0);
    }

    void connect_serverDateIsTheWorkingDate_data() { QxTest::AddBackendRows(); }
    void connect_serverDateIsTheWorkingDate()
    {
        QX_OPEN_TEST_DB(db);
        TLinkFixture::UseDatabase(db);
        // Cleared so that the later comparison proves that the constructor sets it. When the first
        // attempt succeeds, it equals the name as entered.
        ResolvedServerName.clear();
        SetServerClock([] { return QDateTime(QDate(2013, 5, 17), QTime(9, 0)); });
        SetComputerClock([] { return QDateTime(QDate(2013, 5, 16), QTime(23, 59)); });
        TMessageRecorder rec;
        {
            // The inner block ends this TDM before the second one is built, as both work on the
            // connection named QXDatabaseName.
            TDM dm;
            QVERIFY(!ConnectFailed);
            QVERIFY(dm.MainDatabase().isOpen());
            QCOMPARE(ResolvedServerName, LinkServerName);
            QCOMPARE(ServerDateText, QStringLiteral("2013-05-17"));
            QCOMPARE(rec.Texts(), QStringList{QStringLiteral("服务器系统日期是：2013-05-17\r\n本机系统日期是：2013-05-16\r\n"
                                                             "服务器系统日期与本机系统日期不同，本软件中保存数据的日期以服务器系统日期为依据")});
            QVERIFY(QueryNumberValue(QXDatabaseName, "SELECT 1") == 1);
        }
        // Same day: no warning.
        SetComputerClock([] { return QDateTime(QDate(2013, 5, 17), QTime(0, 1)); });
        rec.Clear();
        TDM dm;
        QVERIFY(!ConnectFailed);
        QVERIFY(rec.IsEmpty());
    }

    // A database made before the lists' text order had its index: opening it
    // builds the index, and the volumes sort by pinyin before and after.
    void connect_olderDatabaseGetsTheTextOrderIndex_data() { QxTest::AddBackendRows(); }
    void connect_olderDatabaseGetsTheTextOrderIndex()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        const QString index = "QX_ARCHIVE_MASTER_TABLE_ARCHIVE_ID_PINYIN_INDEX";
        // PostgreSQL folds unquoted names to lower case, so the index is found there under its
        // lower-case name; SQLite keeps the spelling of the CREATE statement.
        const QString present = db.IsPostgres()
            ? "SELECT COUNT(*) FROM pg_indexes WHERE indexname = LOWER(?)"
            : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?";
        // Dropping the index from a current schema gives the state of an older database, apart
        // from which nothing differs.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DROP INDEX " + index));
        for (const char* number : {"人事-01", "财务-01", "2024-01"})
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                      "INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID) "
                                      "VALUES (?, '001', ?)",
                                      {QString::fromUtf8(number), QString::fromUtf8(number)}));
        const QString listed = "SELECT ARCHIVE_ID FROM QX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID";
        // In pinyin order 财 (cai) comes before 人 (ren), and digits come before both. By code point
        // 人 (U+4EBA) would precede 财 (U+8D22), so a plain binary sort fails this comparison.
        const QStringList pinyin{"2024-01", "财务-01", "人事-01"};
        auto listedNumbers = [&] {
            QStringList out;
            QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, listed);
            while (q.next())
                out << q.value(0).toString();
            return out;
        };
        // Checked before the index exists as well: the order comes from the column's collation,
        // and the index must not change it.
        QCOMPARE(listedNumbers(), pinyin);
        TLinkFixture::UseDatabase(db);
        SetServerClock([] { return QDateTime(QDate(2013, 5, 17), QTime(9, 0)); });
        // Both clocks agree, so no date warning can hide among the messages, and the recorder must
        // stay empty while the index is built.
        SetComputerClock([] { return QDateTime(QDate(2013, 5, 17), QTime(9, 0)); });
        TMessageRecorder rec;
        TDM dm;
        QVERIFY(!ConnectFailed);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QCOMPARE(QueryNumberValue(QXDatabaseName, present, {index}), 1.0);
        QCOMPARE(listedNumbers(), pinyin);
    }

    void connect_retriesWithResolvedAddress()
    {
        QVERIFY2(QxTest::PostgresAvailable(), "needs QX_TEST_PG");
        QxTest::TestDatabase db(QStringLiteral("postgres"));
        QVERIFY2(db.IsOpen(), qPrintable(db.ErrorText()));
        TLinkFixture::UseDatabase(db);
        const QString port = QxTest::PgParameter("port");
        // The name itself does not reach the server; its resolved address does.
        LinkServerName = QStringLiteral("qx-unreachable.invalid") + (port.isEmpty() ? QString() : ":" + port);
        QString asked;
        SetHostResolver([&](const QString& host) {
            asked = host;
            // The blank at the end is deliberate: the host name compared below has none, so the
            // resolved address must be trimmed before use.
            return QxTest::PgParameter("host") + " ";
        });
        SetServerClock([] { return QDateTime::currentDateTime(); });
        TMessageRecorder rec;
        TDM dm;
        QVERIFY(!ConnectFailed);
        // The resolver is given the host without its port. The port is put back afterwards, which
        // is why ResolvedServerName equals the full server text.
        QCOMPARE(asked, QStringLiteral("qx-unreachable.invalid"));
        QCOMPARE(ResolvedServerName, TLinkFixture::PgServer());
        QCOMPARE(dm.MainDatabase().hostName(), QxTest::PgParameter("host"));
        QCOMPARE(dm.MainDatabase().databaseName(), db.DatabaseName());
        QVERIFY(rec.IsEmpty());
    }

    void connect_unresolvedHostFails()
    {
        QVERIFY2(QxTest::PostgresAvailable(), "needs QX_TEST_PG");
        LinkKind = TLinkKind::Server;
        LinkServerName = QStringLiteral("qx-unreachable.invalid:1");
        LinkUserName = QStringLiteral("qx");
        // An empty result stands for a host that could not be resolved, so there is no address for
        // a second attempt.
        SetHostResolver([](const QString&) { return QString(); });
        TMessageRecorder rec;
        bool sawFailureFirst = false;
        onLinkDialog([&](TSetServerLinkForm* f) {
            sawFailureFirst = rec.Texts() == QStringList{ConnectFailText};
            // The dialog shows the name as it was entered, port included. A mismatch here returns
            // from the action before the Close click, and the watchdog then closes the form.
            QCOMPARE(f->QXEdit1->text(), QStringLiteral("qx-unreachable.invalid:1"));
            f->Button_Close->click();
        });
        TDM dm;
        QVERIFY(ConnectFailed);
        QVERIFY(sawFailureFirst);
        QCOMPARE(dialogsShown, 1);
    }

    void connect_missingDatabaseOffersCreation_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("create");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Each backend gets both answers, so the test body runs twice per backend.
            row("declined") << false;
            row("created") << true;
        });
    }
    void connect_missingDatabaseOffersCreation()
    {
        QFETCH(QString, backend);
        QFETCH(bool, create);
        const bool postgres = backend == QLatin1String("postgres");
        if (postgres) {
            LinkKind = TLinkKind::Server;
            LinkServerName = TLinkFixture::PgServer();
            LinkUserName = QxTest::PgParameter("user");
            // The time in milliseconds makes a name that no existing database should have, so that
            // the question about creation appears.
            LinkDatabaseName = QStringLiteral("qxtest_missing_%1").arg(QDateTime::currentMSecsSinceEpoch());
        } else {
            LinkKind = TLinkKind::Embedded;
            LinkServerName = fx->Path("data");
        }
        SetServerClock([] { return QDateTime(QDate(2013, 5, 17), QTime(9, 0)); });
        // The dates differ on purpose: opening an existing database would give the date warning,
        // and the single recorded message below proves that a creation does not.
        SetComputerClock([] { return QDateTime(QDate(2013, 5, 16), QTime(9, 0)); });
        TMessageRecorder rec;
        rec.Answer(create);
        bool dateReadBeforeQuestion = false;
        // The hook runs at the moment a message is shown, which makes the order visible: the
        // server date must still be empty when the question appears, since there is no database to
        // read it from.
        rec.OnShow = [&](const TRecordedMessage& m) {
            if (m.kind == TMessageKind::Question)
                dateReadBeforeQuestion = !ServerDateText.isEmpty();
        };
        // Needed for the declined rows, where the failure message is followed by the link dialog.
        // In the created rows no dialog appears, and cleanup deletes the unused timer.
        onLinkDialog([](TSetServerLinkForm* f) { f->Button_Close->click(); });
        {
            TDM dm;
            QVERIFY(!rec.IsEmpty());
            QCOMPARE(rec.Messages.first().text, CreateDatabaseQuestion + " ?");
            QVERIFY(!dateReadBeforeQuestion);
            if (create) {
                QVERIFY(!ConnectFailed);
                QCOMPARE(rec.Messages.size(), 1); // no date warning after a creation
                QCOMPARE(ServerDateText, QStringLiteral("2013-05-17"));
                QVERIFY(dm.MainDatabase().isOpen());
                // A created database is more than an empty file or catalogue entry: its program
                // table already holds rows.
                QVERIFY(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM SYS_PROGRAM_TABLE") > 0);
            } else {
                QVERIFY(ConnectFailed);
                QCOMPARE(rec.Texts(), QStringList({CreateDatabaseQuestion + " ?", ConnectFailText}));
                QCOMPARE(dialogsShown + unexpectedDialogs, 1);
            }
        }
        if (postgres) {
            // PostgreSQL refuses to drop a database with open sessions. The test's own connection
            // is closed first, and FORCE ends any that remain.
            QSqlDatabase::database(QXDatabaseName, false).close();
            QxTest::PgAdminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(LinkDatabaseName));
        } else if (!create) {
            // Opening the embedded database must not have made an empty file.
            QVERIFY(!QFile::exists(EmbeddedDatabaseFile(fx->Path("data"))));
        }
    }

    void splitServerName_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("plain") << "dbhost" << "dbhost" << "";
        // The port comes back with its colon, so host and port can simply be joined again; it is
        // empty when there is none.
        QTest::newRow("with port") << "dbhost:5433" << "dbhost" << ":5433";
        QTest::newRow("blanks") << " 10.0.0.5 : 5433 " << "10.0.0.5" << ":5433";
        QTest::newRow("socket folder") << "/run/pg:5499" << "/run/pg" << ":5499";
        // Text after the colon that is not a number is no port, and the whole input stays the
        // host.
        QTest::newRow("not a port") << "host:abc" << "host:abc" << "";
        QTest::newRow("ipv6 address") << "::1" << "::1" << "";
        // Without brackets, several colons mean an IPv6 address. Splitting at the last one would
        // turn fe80::5433 into the host fe80: with port 5433.
        QTest::newRow("ipv6 ending in digits") << "fe80::5433" << "fe80::5433" << "";
        // Brackets separate the address from the port and are removed from the host, also when no
        // port follows.
        QTest::newRow("ipv6 in brackets with port") << "[fe80::1]:5433" << "fe80::1" << ":5433";
        QTest::newRow("ipv6 in brackets") << " [::1] " << "::1" << "";
    }
    void splitServerName()
    {
        QFETCH(QString, server);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QString h, p;
        SplitServerName(server, h, p);
        QCOMPARE(h, host);
        QCOMPARE(p, port);
    }
};

QX_TEST_MAIN(TestDataModule)
#include "test_datamodule.moc"
