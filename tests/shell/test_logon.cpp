// The logon dialog: id or name, the stored hash, stopped users, the failure count.
#include "LogonFormUnit.h"
#include "MessageRecorder.h"
#include "PasswordHashUnit.h"
#include "QXFun.h"
#include "QXEditUnit.h"
#include "RegistryUnit.h"
#include "ShellFixture.h"
#include "SysRoutinesUnit.h"
#include <QPushButton>
#include <QTest>

using namespace ShellTest;

namespace {
// The same text is expected for an unknown user, a wrong password and a stopped user, so the
// dialog does not tell which of them it was. The tests compare it whole, so a change of wording in
// the program has to be made here too.
const QString WrongText = QStringLiteral("错误的用户编号或错误的口令");
// Expected in place of WrongText at the fourth failure, when the dialog ends with result 2.
const QString IllegalText = QStringLiteral("您可能是非法的用户,不能登陆系统");

// One logon try. The click runs the button's handler before it returns, so callers can check the
// form and the recorded messages directly afterwards without an event loop.
void attempt(TLogonForm& form, const QString& user, const QString& password)
{
    // Sets the text of the edit field without picking a list entry, so names that are not in the
    // list, such as X99 or the stopped 王五, can be tried as well.
    form.UserIDBox->setEditText(user);
    form.PasswordEdit->setText(password);
    form.ButtonOK->click();
}
} // namespace

// Qt Test runs the private slots and repeats a slot for each row of its _data partner. users()
// stands above that section so that it is not run as a test; the tests call it once their schema
// is open.
class TestLogon : public QObject {
    Q_OBJECT

    void users()
    {
        // The fourth argument makes A01 the administrator, which logsOn checks. The fifth, given
        // for C03 alone, marks a stopped user.
        AddUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("pw-a"), true);
        AddUser(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("pw-b"));
        AddUser(QStringLiteral("C03"), QStringLiteral("王五"), QStringLiteral("pw-c"), false, true);
        // "A01" is also the name of another user, with a password of its own.
        AddUser(QStringLiteral("D04"), QStringLiteral("A01"), QStringLiteral("pw-d"));
    }

private slots:
    void logsOn_data()
    {
        // The row helper fills this column itself, which is why the rows below start with the
        // typed name: five values for six columns.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<bool>("admin");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("by id") << "A01" << "pw-a" << "A01" << "张三" << true;
            row("by name") << "李四" << "pw-b" << "B02" << "李四" << false;
            // The stored password is pw-b without blanks, so this row passes only if both fields
            // are trimmed before they are compared.
            row("blanks around both") << "  B02 " << " pw-b  " << "B02" << "李四" << false;
            // The password decides between two candidates: A01 as an id has pw-a, A01 as the name
            // of D04 has pw-d. The session must then be that of D04, without the administrator
            // flag of user A01.
            row("id of one, name of another") << "A01" << "pw-d" << "D04" << "A01" << false;
        });
    }
    void logsOn()
    {
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QString, userId);
        QFETCH(QString, userName);
        QFETCH(bool, admin);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        // Both settings are stored before the form exists, so the checks at the end show that the
        // logon path loads them: the text "2" has to arrive as the number 2 in NumberingMode.
        SetAutoNumberSwitch(SwitchNumberingMode, QStringLiteral("2"));
        WriteRegistryString(RegImeName, QStringLiteral("拼音"));

        TMessageRecorder rec;
        TLogonForm form;
        attempt(form, typed, password);
        // A logon that fails unexpectedly reports a message; joining the texts puts the cause into
        // the test output.
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        // Result 1 stands for a completed logon. The tests below expect 2 both for cancelling by
        // key and for the fourth failure.
        QCOMPARE(form.result(), 1);
        QCOMPARE(CurrentUserID, userId);
        QCOMPARE(CurrentUserName, userName);
        QCOMPARE(IsSystemAdmin, admin);
        QCOMPARE(NumberingMode, 2);
        QCOMPARE(SessionImeName, QStringLiteral("拼音"));
    }

    void userListHoldsActiveUsersOnly_data() { QxTest::AddBackendRows(); }
    void userListHoldsActiveUsersOnly()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TLogonForm form;
        QStringList names;
        for (int i = 0; i < form.UserIDBox->count(); ++i)
            names << form.UserIDBox->itemText(i);
        // Both lists are sorted because the order in the box is not what is tested here.
        names.sort();
        // Four users were added and three names remain: 张三 is user A01, the entry A01 is the name
        // of D04, and the stopped 王五 is left out.
        QStringList expected{QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("李四")};
        expected.sort();
        QCOMPARE(names, expected);
        // No user is preselected.
        QCOMPARE(form.UserIDBox->currentText(), QString());
    }

    void refusedAttempts_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("wrong password") << "A01" << "pw-b";
            row("unknown user") << "X99" << "pw-a";
            // The password is the right one for 王五, so the refusal comes from the stopped mark
            // alone.
            row("stopped user") << "王五" << "pw-c";
            // The empty password is a marker: the test body replaces it with the hash stored for
            // B02.
            row("stored hash typed as password") << "B02" << "";
            row("password differs in case") << "B02" << "PW-B";
        });
    }
    void refusedAttempts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, password);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        // The hash can be read only here, after users() has filled the schema. Typing it must
        // fail, or whoever reads the table could log on with what it holds.
        const QString pw = password.isEmpty()
                               ? Text(QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ?"),
                                      {QStringLiteral("B02")})
                               : password;
        TMessageRecorder rec;
        TLogonForm form;
        // The form has to be shown first, or the later check that it is still visible could not
        // hold.
        form.show();
        attempt(form, typed, pw);
        QCOMPARE(rec.Texts(), QStringList{WrongText});
        QCOMPARE(form.Failures(), 1);
        QVERIFY(form.isVisible());
        // A refused attempt must leave the session without a user.
        QCOMPARE(CurrentUserID, NoUserID);
        QVERIFY(!IsSystemAdmin);
    }

    void fourthFailureEnds_data() { QxTest::AddBackendRows(); }
    void fourthFailureEnds()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TLogonForm form;
        form.show();
        // Three failures are tolerated, each with its own message and the dialog still open; the
        // fourth attempt below is the one that closes it.
        for (int i = 0; i < 3; ++i)
            attempt(form, QStringLiteral("A01"), QStringLiteral("nope"));
        QCOMPARE(rec.Texts(), (QStringList{WrongText, WrongText, WrongText}));
        QVERIFY(form.isVisible());
        attempt(form, QStringLiteral("A01"), QStringLiteral("nope"));
        QCOMPARE(rec.LastText(), IllegalText);
        QCOMPARE(rec.Messages.size(), 4);
        QCOMPARE(form.result(), 2);
        QVERIFY(!form.isVisible());
    }

    // A hash of fewer rounds than new ones get is redone with the password at its
    // next successful logon; a failed attempt and the other users leave theirs.
    void olderHashIsRedoneAtLogon_data() { QxTest::AddBackendRows(); }
    void olderHashIsRedoneAtLogon()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        // Reads the hash from the table at each call, so calls before and after a logon can be
        // compared.
        auto stored = [](const char* id) {
            return QueryTextValue(QXDatabaseName, QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ?"),
                                  {QString::fromLatin1(id)});
        };
        const QString before = stored("B02");
        // Makes sure of the starting point: users() stored hashes of 1000 rounds, fewer than the
        // 2000 set next.
        QCOMPARE(PasswordHashIterationsOf(stored("A01")), 1000);
        // Raised only after users() has run, so that the existing hashes become the older ones.
        SetNewPasswordHashIterations(2000);
        TMessageRecorder rec;
        TLogonForm form;
        // The failing attempt has to come first, because the successful one ends the dialog.
        attempt(form, QStringLiteral("B02"), QStringLiteral("pw-a"));
        attempt(form, QStringLiteral("张三"), QStringLiteral("pw-a"));
        // The setting is process-wide and a failed check leaves the function at once, so it is put
        // back before the first check.
        SetNewPasswordHashIterations(1000);
        QCOMPARE(form.result(), 1);
        QCOMPARE(rec.Texts(), QStringList{WrongText});
        QCOMPARE(PasswordHashIterationsOf(stored("A01")), 2000);
        // The redone hash must still accept the same password.
        QVERIFY(VerifyPassword(QStringLiteral("pw-a"), stored("A01")));
        QCOMPARE(stored("B02"), before);
        // D04, whose name is A01, keeps its 1000 rounds: only the row of the user who logged on is
        // rewritten.
        QCOMPARE(PasswordHashIterationsOf(stored("D04")), 1000);
    }

    void successAfterFailures_data() { QxTest::AddBackendRows(); }
    void successAfterFailures()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TLogonForm form;
        form.show();
        // Three failures use up what is tolerated, yet the fourth attempt is still examined and
        // succeeds with the right password, adding no message.
        for (int i = 0; i < 3; ++i)
            attempt(form, QStringLiteral("张三"), QStringLiteral("pw-b"));
        attempt(form, QStringLiteral("张三"), QStringLiteral("pw-a"));
        QCOMPARE(rec.Messages.size(), 3);
        QCOMPARE(form.result(), 1);
        QCOMPARE(CurrentUserID, QStringLiteral("A01"));
    }

    void keysCancelWithoutMessage_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("key");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("F4") << int(Qt::Key_F4);
            row("Esc") << int(Qt::Key_Escape);
        });
    }
    void keysCancelWithoutMessage()
    {
        QFETCH(int, key);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TLogonForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The key goes to the password field and not to the form, which shows that it works while
        // the user is typing.
        form.PasswordEdit->setFocus();
        QTest::keyClick(form.PasswordEdit, Qt::Key(key));
        QCOMPARE(form.result(), 2);
        QVERIFY(rec.IsEmpty());
    }

    void f3ConfirmsAndEnterMovesOn_data() { QxTest::AddBackendRows(); }
    void f3ConfirmsAndEnterMovesOn()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TLogonForm form;
        form.show();
        form.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks need this wait.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.UserIDBox));
        form.UserIDBox->setEditText(QStringLiteral("B02"));
        QTest::keyClick(form.UserIDBox, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.PasswordEdit));
        QVERIFY(rec.IsEmpty()); // Enter is no confirmation
        QTest::keyClicks(form.PasswordEdit, QStringLiteral("pw-b"));
        // F3 pressed in a field has the same effect as a click on the confirm button.
        QTest::keyClick(form.PasswordEdit, Qt::Key_F3);
        QCOMPARE(form.result(), 1);
        QCOMPARE(CurrentUserID, QStringLiteral("B02"));
    }
};

QTEST_MAIN(TestLogon)
#include "test_logon.moc"
