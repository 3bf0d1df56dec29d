// The password change of the logged-on user, the organisation window and the about box.
#include "AboutFormUnit.h"
#include "CompanyFormUnit.h"
#include "LogonFormUnit.h"
#include "MessageRecorder.h"
#include "PasswordChangeUnit.h"
#include "QXChildUnit.h"
#include "ShellWindowsUnit.h"
#include "QXEditUnit.h"
#include "QXQueryUnit.h"
#include "ShellFixture.h"
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace ShellTest;

namespace {

// Asks the logon form itself instead of comparing stored texts, so a true answer means the
// password works for a real logon. The user may be given by id or by name: the tests pass both B02
// and 李四. The form is never shown; the OK handler is called directly.
bool logsOn(const QString& user, const QString& password)
{
    TMessageRecorder rec;
    TLogonForm logon;
    logon.UserIDBox->setEditText(user);
    logon.PasswordEdit->setText(password);
    logon.ButtonOKClick();
    // 1 is the value of QDialog::Accepted.
    return logon.result() == 1;
}

// Opens the password form as user B02 and deletes it at the end of the test, also when a failed
// check returns early. The tests add B02 to the schema before they create this object.
struct TOpenPasswordForm {
    QPointer<TPasswordChangeForm> form;
    TOpenPasswordForm()
    {
        // The form receives no user as an argument and works on these globals, so they are set
        // before it is made. They outlive the test, which is why the helper sets them anew each
        // time.
        CurrentUserID = QStringLiteral("B02");
        CurrentUserName = QStringLiteral("李四");
        form = new TPasswordChangeForm(nullptr);
        form->show();
    }
    // The QPointer turns null if the form was deleted elsewhere, and deleting null does nothing.
    ~TOpenPasswordForm() { delete form.data(); }
    TPasswordChangeForm* operator->() const { return form; }
    // The numbers of the edits do not follow the order of entry: the old password is in QXEdit3,
    // the new one in QXEdit1 and its confirmation in QXEdit2.
    void type(const QString& oldPassword, const QString& newPassword, const QString& confirmation) const
    {
        form->QXEdit3->setText(oldPassword);
        form->QXEdit1->setText(newPassword);
        form->QXEdit2->setText(confirmation);
    }
};

// Calls the button's handler without a mouse event. A disabled or hidden button is skipped and
// still gives true, so true means "not aborted" and not "something was done"; callers check the
// state of the form or the query afterwards.
bool press(TQXToolButton* button)
{
    try {
        if (button->isEnabled() && button->isVisible() && button->OnClick)
            button->OnClick(button);
    } catch (const EAbort&) {
        // A handler that gives up throws EAbort. It is turned into false here, so that the test
        // can go on and look at what the abort left behind.
        return false;
    }
    return true;
}

// Writes just the id and the name, so the other columns keep their defaults. The id is fixed,
// which suits a table that is still empty.
void addCompany(const QString& name)
{
    // A failed QVERIFY in a helper marks the test as failed but returns from the helper alone; the
    // calling test runs on.
    QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME) VALUES (?, ?)"),
                 {QStringLiteral("000001"), name}));
}

// The organisation program's editing right for the user (group 1, program 7).
void grantCompanyRight(const QString& userId)
{
    // Rights are stored as the text 是. Without such a row the add and edit buttons stay disabled,
    // as companyWithoutRight shows.
    QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, BROWSE_RIGHT) "
                                "VALUES (?, 1, 7, ?, ?)"),
                 {userId, QStringLiteral("是"), QStringLiteral("是")}));
}

// Opens the organisation window as user A01 below a plain widget that plays the main window, so
// that tests can read the caption a save gives it.
struct TOpenCompanyForm {
    QWidget main;
    QPointer<TCompanyForm> form;
    TOpenCompanyForm()
    {
        CurrentUserID = QStringLiteral("A01");
        CurrentUserName = QStringLiteral("张三");
        // The starting caption is a known text: a test that expects no change compares with it,
        // and a save that worked must replace it.
        main.setWindowTitle(QStringLiteral("旧单位卷汇管理系统"));
        // The main window is registered before the form is made, so the form finds it from its
        // first moment on.
        TQXFormMessages::SetMainForm(&main);
        form = new TCompanyForm(&main);
        form->show();
    }
    ~TOpenCompanyForm()
    {
        // Some tests end with the record still open, on purpose or after a failed check. The edit
        // is cancelled first, so the form is not deleted in the middle of it.
        if (form && form->Query->InEditOrInsert())
            form->Query->CancelRecord();
        // The form is a child of main and would be deleted with it, but by then the body of this
        // destructor is over. Deleting it here lets it go while main is still registered.
        delete form.data();
        // main dies with this object, so the registered pointer must not outlive it.
        TQXFormMessages::SetMainForm(nullptr);
    }
    TCompanyForm* operator->() const { return form; }
};

} // namespace

// The database tests share one order: settings, schema, rows, recorder, then the opened form.
// Locals are destroyed in reverse, so the form goes while the recorder and the schema still exist.
// The _data slots supply the backend column, which repeats a test on each backend; aboutBox needs
// no database and has none.
class TestPasswordCompany : public QObject {
    Q_OBJECT

private slots:
    void passwordRefusals_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString need = QStringLiteral("必须输入新口令");
        // The lambda runs once per backend, so the seven cases below become seven rows for each.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("wrong old") << "pw-x" << "neu1" << "neu1" << "错误的老口令" << "QXEdit3";
            // pw-a is a valid password, but of A01. Its refusal shows that the old password is
            // checked against the logged-on user's row and not against just any user.
            row("another user's password") << "pw-a" << "neu1" << "neu1" << "错误的老口令" << "QXEdit3";
            row("old left empty") << "" << "neu1" << "neu1" << need << "QXEdit1";
            row("new empty") << "pw-b" << "" << "neu1" << need << "QXEdit1";
            // New password and confirmation are equal here, so it is the trimming to an empty text
            // that causes the refusal.
            row("new only blanks") << "pw-b" << "   " << "   " << need << "QXEdit1";
            row("confirmation empty") << "pw-b" << "neu1" << "" << need << "QXEdit2";
            row("confirmation differs") << "pw-b" << "neu1" << "neu2" << "新口令与确认的新口令不一致" << "QXEdit1";
        });
    }
    void passwordRefusals()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("pw-a"), true);
        AddUser(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("pw-b"));
        // The stored text is kept as it is, hashed or not, and compared after the refusal; a write
        // of any other text would show.
        const QString before =
            Text(QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("B02")});
        TMessageRecorder rec;
        TOpenPasswordForm form;
        form.type(oldPassword, newPassword, confirmation);
        form->Button_ok->click();
        QCOMPARE(rec.Texts(), QStringList{message});
        QVERIFY(form->isVisible());
        // The form's own focusWidget() names the child that has or will get the focus, so the
        // check also holds while the window is not active. Without a focus child the name is empty
        // and the comparison fails.
        QCOMPARE(form->focusWidget() ? form->focusWidget()->objectName() : QString(), focus);
        QCOMPARE(Text(QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("B02")}),
                 before);
        QVERIFY(logsOn(QStringLiteral("B02"), QStringLiteral("pw-b")));
    }

    void passwordChanged_data() { QxTest::AddBackendRows(); }
    void passwordChanged()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("pw-a"), true);
        AddUser(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("pw-b"));
        TMessageRecorder rec;
        TOpenPasswordForm form;
        // Blanks around the texts are not part of the password.
        form.type(QStringLiteral(" pw-b "), QStringLiteral("  neu9 "), QStringLiteral("neu9"));
        form->Button_ok->click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("口令改变成功")});
        // A successful change closes the form but does not delete it, so its edits can still be
        // read below.
        QVERIFY(!form->isVisible());
        QVERIFY(form->QXEdit1->text().isEmpty());
        QVERIFY(form->QXEdit2->text().isEmpty());
        const QString stored =
            Text(QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("B02")});
        // Whatever form AddUser stored, the change must leave a hash and not the plain text.
        QVERIFY(IsPasswordHash(stored));
        // "  neu9 " and "neu9" were accepted as equal, and the trimmed text is the one that logs
        // on.
        QVERIFY(logsOn(QStringLiteral("李四"), QStringLiteral("neu9")));
        QVERIFY(!logsOn(QStringLiteral("李四"), QStringLiteral("pw-b")));
        // The logged-on user stays who it was; the other user is untouched.
        QCOMPARE(CurrentUserID, QStringLiteral("B02"));
        // This logon comes after the check of CurrentUserID, because a successful logon as A01 can
        // itself set that global.
        QVERIFY(logsOn(QStringLiteral("A01"), QStringLiteral("pw-a")));
    }

    // The user's row went away meanwhile: nothing is written and the user is told.
    void passwordChangeOfVanishedUser_data() { QxTest::AddBackendRows(); }
    void passwordChangeOfVanishedUser()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("pw-b"));
        TMessageRecorder rec;
        TOpenPasswordForm form;
        form.type(QStringLiteral("pw-b"), QStringLiteral("neu9"), QStringLiteral("neu9"));
        // The row is deleted after the form was opened and filled in, so the old password has to
        // be looked up at the click and not when the form opens.
        QVERIFY(Exec(QStringLiteral("DELETE FROM SYS_USER_TABLE")));
        form->Button_ok->click();
        // A missing row gives the same answer as a wrong password.
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("错误的老口令")});
        // A count of 0 shows that the change did not insert the user again.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")), 0);
    }

    void passwordKeys_data() { QxTest::AddBackendRows(); }
    // One form serves for the whole run, so the order matters: the F3 step uses a wrong old
    // password and leaves the form open for the last step, which succeeds and closes it.
    void passwordKeys()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("pw-b"));
        TMessageRecorder rec;
        TOpenPasswordForm form;
        QCOMPARE(form->windowTitle(), QStringLiteral("用户口令修改窗口"));
        QCOMPARE(form->focusWidget(), form->QXEdit3);
        // Enter moves on from the inputs.
        QTest::keyClick(form->QXEdit3, Qt::Key_Return);
        QCOMPARE(form->focusWidget(), form->QXEdit1);
        QTest::keyClick(form->QXEdit1, Qt::Key_Return);
        QCOMPARE(form->focusWidget(), form->QXEdit2);
        // F3 confirms.
        form.type(QStringLiteral("pw-x"), QStringLiteral("n"), QStringLiteral("n"));
        // The key goes to an input and not to the button, so F3 has to work from inside the edits.
        QTest::keyClick(form->QXEdit2, Qt::Key_F3);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("错误的老口令")});
        // Enter on the confirm button confirms too.
        rec.Clear();
        form.type(QStringLiteral("pw-b"), QStringLiteral("n2"), QStringLiteral("n2"));
        // Return in an edit moves the focus on, as seen above; the button must have the focus for
        // Return to confirm.
        form->Button_ok->setFocus();
        QTest::keyClick(form->Button_ok, Qt::Key_Return);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("口令改变成功")});
        QVERIFY(logsOn(QStringLiteral("B02"), QStringLiteral("n2")));
    }

    void passwordCloseEmptiesNewPassword_data() { QxTest::AddBackendRows(); }
    // F4 leaves the form without a change: no message appears, the old password still logs on, and
    // the typed new password does not remain in the hidden form.
    void passwordCloseEmptiesNewPassword()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("pw-b"));
        TMessageRecorder rec;
        TOpenPasswordForm form;
        form.type(QStringLiteral("pw-b"), QStringLiteral("neu9"), QStringLiteral("neu9"));
        form->QXEdit2->setFocus();
        QTest::keyClick(form->QXEdit2, Qt::Key_F4);
        QVERIFY(!form->isVisible());
        QVERIFY(form->QXEdit1->text().isEmpty());
        QVERIFY(form->QXEdit2->text().isEmpty());
        QVERIFY(rec.IsEmpty());
        QVERIFY(logsOn(QStringLiteral("B02"), QStringLiteral("pw-b")));
    }

    void companyIsSingle_data() { QxTest::AddBackendRows(); }
    // Goes through both ways to write the record while one exists: adding is refused with a
    // message, editing is allowed and carries the new name to the table, the global and the
    // caption.
    void companyIsSingle()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("pw-a"), true);
        grantCompanyRight(QStringLiteral("A01"));
        addCompany(QStringLiteral("旧单位"));
        // addCompany writes the table alone, so the global is set by hand to agree with it.
        CurrentCompanyName = QStringLiteral("旧单位");
        TMessageRecorder rec;
        TOpenCompanyForm form;
        QCOMPARE(form->windowTitle(), QStringLiteral("单位资料编辑窗口"));
        // isVisible() is false for the children of a window that is not shown, so these checks
        // mean something because the helper has already shown the form.
        QVERIFY(!form->button_delete->isVisible());
        QVERIFY(!form->button_find->isVisible());
        QVERIFY(!form->button_print->isVisible());
        press(form->button_add);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("单位名称只能有一个")});
        QVERIFY(!form->Query->InEditOrInsert());

        // The recorder collects texts until it is cleared; the refusal above would otherwise spoil
        // the check for an empty list.
        rec.Clear();
        press(form->button_edit);
        QVERIFY(form->Query->Editing());
        form->Query->SetText(QStringLiteral("COMPANY_NAME"), QStringLiteral("新单位"));
        press(form->button_save);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QCOMPARE(CurrentCompanyName, QStringLiteral("新单位"));
        QCOMPARE(form.main.windowTitle(), QStringLiteral("新单位卷汇管理系统"));
        QCOMPARE(Text(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE")), QStringLiteral("新单位"));
        // The editor's name comes from CurrentUserName, which the helper set to 张三.
        QCOMPARE(Text(QStringLiteral("SELECT EDIT_NAME FROM SYS_COMPANY_TABLE")), QStringLiteral("张三"));
        // Still one row: the edit updated the record and did not add a second.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_COMPANY_TABLE")), 1);
    }

    // A value wider than its column in GBK bytes is refused and the stored record and the
    // caption stay; the Chinese texts would fit PostgreSQL's columns, which count characters.
    void companyTooWideStoresNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("editor");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // A Chinese character takes two bytes in GBK, so 21 of them make 42 bytes; the address
            // below has 26, which make 52.
            row("name 42 bytes") << "COMPANY_NAME" << QString(21, u'档') << "张三";
            row("address 52 bytes") << "COMPANY_ADDRESS" << QString(26, u'路') << "张三";
            // The name is short enough here. What is too wide is the user's name, 11 characters or
            // 22 bytes, which the save adds to the record by itself.
            row("editor 22 bytes") << "COMPANY_NAME" << QStringLiteral("新单位") << QString(11, u'张');
        });
    }
    void companyTooWideStoresNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, editor);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("pw-a"), true);
        grantCompanyRight(QStringLiteral("A01"));
        addCompany(QStringLiteral("旧单位"));
        CurrentCompanyName = QStringLiteral("旧单位");
        TMessageRecorder rec;
        TOpenCompanyForm form;
        // The helper's constructor has just set this global to 张三, so the row's editor is put in
        // afterwards, and FormShow runs again with the new name in place.
        CurrentUserName = editor;
        form->FormShow();
        press(form->button_edit);
        form->Query->SetText(field, value);
        // False means the handler threw EAbort. A disabled save button would give true and fail
        // here, so the refusal really comes from the save.
        QVERIFY(!press(form->button_save));
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("数据太大,不能保存数据")});
        // The record stays open with the refused value, so the user can correct it; the helper's
        // destructor cancels it.
        QVERIFY(form->Query->Editing());
        QCOMPARE(CurrentCompanyName, QStringLiteral("旧单位"));
        QCOMPARE(form.main.windowTitle(), QStringLiteral("旧单位卷汇管理系统"));
        QCOMPARE(Text(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE")), QStringLiteral("旧单位"));
        // addCompany wrote no address, so an empty text means that the refused one was not stored.
        QCOMPARE(Text(QStringLiteral("SELECT COMPANY_ADDRESS FROM SYS_COMPANY_TABLE")), QString());
    }

    void firstCompanyRecord_data() { QxTest::AddBackendRows(); }
    void firstCompanyRecord()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("pw-a"), true);
        grantCompanyRight(QStringLiteral("A01"));
        // The global may hold a name from an earlier test.
        CurrentCompanyName.clear();
        TMessageRecorder rec;
        TOpenCompanyForm form;
        press(form->button_add);
        QVERIFY(form->Query->Inserting());
        // Numbering starts at 000001 in an empty table.
        QCOMPARE(form->Query->Text(QStringLiteral("COMPANY_ID")), QStringLiteral("000001"));
        // A record without a name is refused by the checks: nothing changes.
        press(form->button_save);
        QVERIFY(!rec.IsEmpty());
        QVERIFY(form->Query->Inserting());
        QVERIFY(CurrentCompanyName.isEmpty());
        // The caption is still the helper's starting text; it changes after a save that worked.
        QCOMPARE(form.main.windowTitle(), QStringLiteral("旧单位卷汇管理系统"));
        rec.Clear();
        form->Query->SetText(QStringLiteral("COMPANY_NAME"), QStringLiteral("档案馆"));
        press(form->button_save);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        // The caption is the organisation's name followed by 卷汇管理系统, so 档案馆 gives 档案馆卷汇管理系统.
        QCOMPARE(form.main.windowTitle(), QStringLiteral("档案馆卷汇管理系统"));
        QCOMPARE(Text(QStringLiteral("SELECT CREATE_NAME FROM SYS_COMPANY_TABLE WHERE COMPANY_ID = ?"),
                      {QStringLiteral("000001")}),
                 QStringLiteral("张三"));
    }

    // 增加F5 on an empty table and 编辑F6 on the record start in the organisation's name.
    void addAndEditStartInTheName_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("key");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("add") << int(Qt::Key_F5);
            row("edit") << int(Qt::Key_F6);
        });
    }
    void addAndEditStartInTheName()
    {
        QFETCH(int, key);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("pw-a"), true);
        grantCompanyRight(QStringLiteral("A01"));
        // Editing needs a record, while adding is refused as soon as one exists, so each key gets
        // the table it can work on.
        if (key == Qt::Key_F6)
            addCompany(QStringLiteral("旧单位"));
        TMessageRecorder rec;
        TOpenCompanyForm form;
        form->activateWindow();
        // Keys sent to a window reach the widget that has the focus, so the window must be active
        // before the first one.
        QVERIFY(QTest::qWaitForWindowActive(form.form));
        QTest::keyClick(form->windowHandle(), Qt::Key(key));
        QVERIFY2(form->Query->InEditOrInsert(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QCOMPARE(QApplication::focusWidget(), form->QXDBEdit1);
        // When editing, the field holds 旧单位. Selecting it lets the typed letters replace it, so
        // both rows end with "ab".
        form->QXDBEdit1->selectAll();
        for (char c : {'a', 'b'})
            QTest::keyClick(form->windowHandle(), c);
        // The text is read from the query while the edit still has the focus, so each keystroke
        // must reach the record without leaving the field.
        QCOMPARE(form->Query->Text(QStringLiteral("COMPANY_NAME")), QStringLiteral("ab"));
        QVERIFY(rec.IsEmpty());
    }

    void companyWithoutRight_data() { QxTest::AddBackendRows(); }
    // The user is a system administrator but has no row in the rights table, and that alone keeps
    // both buttons disabled. Opening the window still raises no message.
    void companyWithoutRight()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("pw-a"), true);
        addCompany(QStringLiteral("旧单位"));
        TMessageRecorder rec;
        TOpenCompanyForm form;
        QVERIFY(!form->button_add->isEnabled());
        QVERIFY(!form->button_edit->isEnabled());
        QVERIFY(rec.IsEmpty());
    }

    void aboutBox()
    {
        TAboutForm about;
        QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
        about.show();
        QVERIFY(about.isVisible());
        about.OKButton->click();
        QVERIFY(!about.isVisible());
        // The result is read after the click, so it shows that the OK button accepts the dialog
        // and does not merely hide it.
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestPasswordCompany)
#include "test_passwordcompany.moc"
