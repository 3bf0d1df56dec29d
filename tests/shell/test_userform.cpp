// The users and rights window: users through the tool bar, rights written as
// boxes are ticked, archive types per user, and the clean-up on close.
#include "ModalDriver.h"
#include "MessageRecorder.h"
#include "FindSimpleDialogUnit.h"
#include "FontSetupUnit.h"
#include "QXChildUnit.h"
#include "QXFindSimpleFormUnit.h"
#include "QXEditUnit.h"
#include "QXNDBGridUnit.h"
#include "QXPageControlUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "RegistryUnit.h"
#include "SelectFormUnit.h"
#include "ShellFixture.h"
#include "UserFormUnit.h"
#include "WarningFocus.h"
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "QXColorUnit.h"

using namespace ShellTest;

namespace {

// Flags and rights are stored as the texts 是 and 否, not as numbers or booleans, so the checks
// compare with text.
const QString Yes = QStringLiteral("是");

// The window as the menu opens it, for the logged-on administrator.
struct TOpenUserForm {
    // The window can delete itself when it is closed, as closeRemovesLayoutsOfVanishedUsers shows.
    // The QPointer then becomes null, and the destructor does not delete the window a second time.
    QPointer<TUserForm> form;
    explicit TOpenUserForm()
    {
        // The globals are set before the form is built and shown, so it works for A01 from the
        // start. Later checks expect 张三 as the creator and editor name of saved rows.
        CurrentUserID = QStringLiteral("A01");
        CurrentUserName = QStringLiteral("张三");
        form = new TUserForm(nullptr);
        form->show();
    }
    // A failed check returns from the test at once, possibly in the middle of an insert or edit.
    // Both queries are therefore taken out of that state before the form is deleted.
    ~TOpenUserForm()
    {
        if (form) {
            if (form->Query->InEditOrInsert())
                form->Query->CancelRecord();
            if (form->QyRight->InEditOrInsert())
                form->QyRight->CancelRecord();
            delete form.data();
        }
    }
    // The pointer is null once the window has deleted itself, so a test that closes it must check
    // the form member before using this operator.
    TUserForm* operator->() const { return form; }
    // This moves the current row of the users query. The edit and delete buttons act on that row,
    // so tests call it first and verify that the user was found.
    bool locate(const QString& id) const
    {
        return form->Query->Locate(QStringLiteral("USE_ID"), {id});
    }
};

// A01 is the administrator, the other two are ordinary users. B02 and C03 both have names
// beginning with 李, so a search for 李 finds two users and one for 四 finds one. Several tests also
// count on exactly three rows, so a fourth user here would break them.
void users()
{
    AddUser(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("pw-a"), true);
    AddUser(QStringLiteral("B02"), QStringLiteral("李四"), QStringLiteral("pw-b"));
    AddUser(QStringLiteral("C03"), QStringLiteral("李小五"), QStringLiteral("pw-c"));
}

// A table name cannot be bound as a parameter, so it is joined into the statement while the user
// id is bound. The table must have a USE_ID column.
int rowsOf(const QString& table, const QString& userId)
{
    return Count(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE USE_ID = ?"), {userId});
}

// The rights page with one user, one program group and one program picked by their names.
void pickRight(TUserForm* form, const QString& user, const QString& group, const QString& program)
{
    form->PageControl1->setCurrentIndex(TUserForm::RightPage);
    const auto users = form->QXDBListBoxUser->findItems(user, Qt::MatchExactly);
    // A failed QVERIFY returns from this helper and not from the calling test, which goes on with
    // the failure already recorded.
    QVERIFY(!users.isEmpty());
    form->QXDBListBoxUser->setCurrentItem(users.first());
    // Selecting an item in code is not a mouse click, so the click handler is called by hand with
    // the row, here and for the group and program below.
    form->QXDBListBoxUserClick(form->QXDBListBoxUser->row(users.first()));
    const int g = form->QXDBComboBoxCompose->findText(group);
    QVERIFY(g >= 0);
    form->QXDBComboBoxCompose->setCurrentIndex(g);
    // Choosing the group fills the program list, so this must run before the program is looked up.
    form->QXDBComboBoxComposeClick();
    const auto programs = form->QXDBListBoxProgram->findItems(program, Qt::MatchExactly);
    QVERIFY(!programs.isEmpty());
    form->QXDBListBoxProgram->setCurrentItem(programs.first());
    form->QXDBListBoxProgramClick(form->QXDBListBoxProgram->row(programs.first()));
}

// The value comes from the database and not from the check boxes, so it proves that a tick was
// written. The column name is joined into the text because it cannot be bound; the three keys are
// bound.
QString storedRight(const QString& user, int group, int program, const QString& column)
{
    return Text(QStringLiteral("SELECT ") + column
                    + QStringLiteral(" FROM SYS_RIGHT_TABLE WHERE USE_ID = ? AND COMPOSE_ID = ? AND PROGRAM_ID = ?"),
                {user, group, program});
}

QStringList tickedBoxes(TUserForm* form)
{
    // The names come out in the fixed order CB1 to CB6, whatever the order of ticking, so expected
    // lists must be written in that order.
    QStringList out;
    for (QCheckBox* b : {form->CB1, form->CB2, form->CB3, form->CB4, form->CB5, form->CB6})
        if (b->isChecked())
            out << b->objectName();
    return out;
}

// PRIOR_ID holds the parent: G001 for the top level, T01 for the sub-type. The order numbers run
// against the ids, T01 having 2 and T02 having 1, so a tree sorted by id instead of ORDER_ID would
// fail the test.
void addTypes()
{
    QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                                "VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("T01"), QStringLiteral("文书档案"), QStringLiteral("G001"), 2}));
    QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                                "VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("T02"), QStringLiteral("会计档案"), QStringLiteral("G001"), 1}));
    // A sub-type, never shown: the page lists the top level only.
    QVERIFY(Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                                "VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("T0101"), QStringLiteral("收文"), QStringLiteral("T01"), 1}));
}

// The right does not depend on a type row being there: deleteUser grants T01 without calling
// addTypes.
void addRegionRight(const QString& user, const QString& type)
{
    QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES (?, ?)"),
                 {user, type}));
}

// A tool button pressed as the application runs it: a refusal ends in the silent abort.
bool press(TQXToolButton* button)
{
    try {
        // A disabled button or one without a handler also gives true, because nothing was aborted.
        // A test that needs the action to have happened must check its effect. Exceptions other
        // than EAbort pass through to the caller.
        if (button->isEnabled() && button->OnClick)
            button->OnClick(button);
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

// Runs the steps on the find form once it shows; a form still open afterwards is cancelled.
void whenFindShown(QDialog* form, std::function<void()> steps)
{
    // The find form blocks its caller while it is open, so the steps have to be queued before the
    // button is pressed. The timer polls every 5 ms until the form is visible, and as a child of
    // the form it cannot outlive it.
    auto* timer = new QTimer(form);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, steps] {
        if (!form->isVisible())
            return;
        // The timer is stopped before the steps run, because they may process events and a further
        // tick would start them again. It is deleted later, since its own signal is still being
        // handled here.
        timer->stop();
        timer->deleteLater();
        steps();
        // Without this, steps that fail to close the form would leave the test waiting in the
        // modal call.
        if (form->isVisible())
            form->reject();
    });
    timer->start();
}

// The ids are given in the order of the query's rows, so a comparison checks the sorting as well
// as the content.
QStringList userIds(TQXQuery* query)
{
    QStringList out;
    for (int r = 0; r < query->RecordCount(); ++r)
        out << VariantToText(query->RowValue(r, query->FieldIndex(QStringLiteral("USE_ID"))));
    return out;
}

// The result is null for a type that is not in the tree, which archiveTypeTree uses to show that a
// sub-type is absent.
QTreeWidgetItem* typeNode(TUserForm* form, const QString& id) { return form->QXTreeView->FindNodeById(id); }

} // namespace

// The tests declare their locals in a common order: settings, schema, then the form last.
// Destruction runs backwards, so the form can still cancel open records before the fixtures above
// it go. Where a recorder is used it is declared before the form, so messages raised while the
// window opens are caught too.
class TestUserForm : public QObject {
    Q_OBJECT

private slots:
    void newUserGetsInitialPassword_data()
    {
        // The row helper fills in the backend itself, so this column must be declared first and
        // the cases below stream just the remaining values.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("password");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // A null setting means that nothing is written to the registry, and the form must then
            // fall back to 579.
            row("unset") << QString() << "579";
            row("set") << "8642" << "8642";
        });
    }
    void newUserGetsInitialPassword()
    {
        QFETCH(QString, setting);
        QFETCH(QString, password);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        // The setting is written before the form opens, so the result does not depend on when the
        // form reads it.
        if (!setting.isEmpty())
            WriteRegistryString(RegInitialPassword, setting);
        TMessageRecorder rec;
        TOpenUserForm form;
        press(form->button_add);
        QVERIFY(form->Query->Inserting());
        form->Query->SetText(QStringLiteral("USE_ID"), QStringLiteral("D04"));
        form->Query->SetText(QStringLiteral("USE_NAME"), QStringLiteral("赵六"));
        press(form->button_save);
        // The comparison is exact, including the blank after the password. For the unset case the
        // text ends in "579 ".
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("新用户的口令是: ") + password + QLatin1Char(' ')});
        QSqlQuery row = OpenSqlOnDatabase(
            QXDatabaseName,
            QStringLiteral("SELECT USE_PASSWORD, STOP_RIGHT, SYS_USER, CREATE_NAME FROM SYS_USER_TABLE WHERE USE_ID = ?"),
            {QStringLiteral("D04")});
        QVERIFY(row.next());
        // The column must not hold the password as typed. Since the stored text is salted, it
        // cannot be compared with a fixed value and is checked through VerifyPassword.
        const QString stored = row.value(0).toString();
        QVERIFY(stored != password);
        QVERIFY(VerifyPassword(password, stored));
        QCOMPARE(row.value(1).toString(), QStringLiteral("有效"));
        QCOMPARE(row.value(2).toString(), QStringLiteral("否"));
        QCOMPARE(row.value(3).toString(), QStringLiteral("张三"));
        // The result set is released before the form writes to the same database again.
        row.finish();

        // A second new user gets a salt of its own.
        press(form->button_add);
        form->Query->SetText(QStringLiteral("USE_ID"), QStringLiteral("E05"));
        form->Query->SetText(QStringLiteral("USE_NAME"), QStringLiteral("钱七"));
        press(form->button_save);
        const QString second =
            Text(QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("E05")});
        QVERIFY(VerifyPassword(password, second));
        QVERIFY(second != stored);
    }

    // The save's warning hands the focus to the empty name: that field is the highlighted
    // one, gets the keys and holds them to the column's width.
    void limitHoldsAfterWarning_data() { AddInputPathRows(); }
    void limitHoldsAfterWarning()
    {
        // The path, the text and the part expected to remain all come from AddInputPathRows, so
        // the column width is not repeated here.
        QFETCH(int, path);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TOpenUserForm form;
        // Focus and the highlight colour can be checked reliably only in an active window, so the
        // test waits for the activation first.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.form));
        press(form->button_add);
        form->QXDBEdit1->setFocus();
        // The id is entered by typing in every row, whatever its path says. With the id filled,
        // the missing name is what the save complains about.
        PutText(form.form, TInputPath::Typed, QStringLiteral("d04"));
        QString shown;
        // This must be set up before the save, because the warning blocks inside press() until
        // someone closes it. Its text arrives in shown.
        CloseNextBox(&shown);
        QVERIFY(!press(form->button_save));
        QCOMPARE(shown, QStringLiteral("用户姓名必须有一个值"));

        // The window has to be active again once the box is gone, otherwise the focus checks and
        // the input below would not reach it.
        QVERIFY(form->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), form->QXDBEdit2);
        QCOMPARE(form->QXDBEdit2->Color(), DefaultColorOnFocus());
        // The highlight must have left the first field too; two highlighted fields would hide
        // where the keys go.
        QVERIFY(form->QXDBEdit1->Color() != DefaultColorOnFocus());
        PutText(form.form, TInputPath(path), text);
        QCOMPARE(form->QXDBEdit2->text(), kept);
        // The field and the record behind it must agree, so the surplus is cut before it reaches
        // the query and not just on the screen.
        QCOMPARE(form->Query->Text(QStringLiteral("USE_NAME")), kept);
    }

    // A value wider than its column in GBK bytes is refused and nothing is stored; the
    // Chinese names would fit PostgreSQL's columns, which count characters.
    void tooWideValueStoresNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("creator");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Each of these Chinese characters takes two bytes in GBK, so 11 of them make 22 bytes
            // and 16 make 32. The last case leaves the entered fields short, so the creator's
            // name, which the user never types, is the one value that is too wide.
            row("name 22 bytes") << "USE_NAME" << QString(11, u'赵') << "张三";
            row("note 32 bytes") << "NOTE" << QString(16, u'备') << "张三";
            row("creator 22 bytes") << "NOTE" << QString() << QString(11, u'张');
        });
    }
    void tooWideValueStoresNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, creator);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TOpenUserForm form;
        // TOpenUserForm has already set 张三 and shown the window, so the name is replaced
        // afterwards and FormShow is run again for the form to work under the new one.
        CurrentUserName = creator;
        form->FormShow();
        press(form->button_add);
        form->Query->SetText(QStringLiteral("USE_ID"), QStringLiteral("D04"));
        form->Query->SetText(QStringLiteral("USE_NAME"), QStringLiteral("赵六"));
        if (!value.isEmpty())
            form->Query->SetText(field, value);
        QVERIFY(!press(form->button_save));
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("数据太大,不能保存数据")});
        // The refused record stays open, so the user can shorten the value without entering
        // everything again.
        QVERIFY(form->Query->Inserting());
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")), 3);
    }

    // Both grids show a whole date in their date columns, in the program's font.
    void dateColumnsHoldAWholeDate_data() { QxTest::AddBackendRows(); }
    void dateColumnsHoldAWholeDate()
    {
        // The font belongs to the whole application, so the old one is kept and put back at the
        // end for the tests that follow.
        const QFont before = QApplication::font();
        ApplyInterfaceFont();
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        // There is no WHERE clause, so all three users get both dates.
        QVERIFY(Exec(QStringLiteral("UPDATE SYS_USER_TABLE SET CREATE_DATE = ?, EDIT_DATE = ?"),
                     {QDate(2026, 12, 28), QDate(2026, 12, 28)}));
        TOpenUserForm form;
        form->PageControl1->setCurrentIndex(TUserForm::TypePage);
        for (TQXNDBGrid* grid : {form->DBGrid1, form->DBGrid2}) {
            const int whole = grid->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-28"));
            // The columns are found by field name and counted. Without the count, a grid that had
            // lost its date columns would pass with nothing measured.
            int checked = 0;
            for (int c = 0; c < grid->ColumnCount(); ++c) {
                const QString name = grid->FieldNameOfColumn(c);
                if (name != QLatin1String("CREATE_DATE") && name != QLatin1String("EDIT_DATE"))
                    continue;
                ++checked;
                // The cell paints its text 2 pixels from the left and 3 from the right.
                QVERIFY2(grid->ColumnWidth(c) - 5 >= whole,
                         qPrintable(QStringLiteral("%1: %2 < %3").arg(name).arg(grid->ColumnWidth(c) - 5).arg(whole)));
            }
            QCOMPARE(checked, 2);
        }
        QApplication::setFont(before);
    }

    void duplicateUserRefused_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Each case breaks one rule: B02 is taken but its new name is free, while F06 is free
            // but 李四 belongs to B02. The message therefore shows which check refused the record.
            row("id taken") << "B02" << "新名字" << "用户编号重复";
            row("name taken") << "F06" << "李四" << "用户名称重复";
        });
    }
    void duplicateUserRefused()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TOpenUserForm form;
        press(form->button_add);
        form->Query->SetText(QStringLiteral("USE_ID"), id);
        form->Query->SetText(QStringLiteral("USE_NAME"), name);
        press(form->button_save);
        // The expected text must be among the messages but need not be the only one. On failure
        // the whole list is printed, joined with bars.
        QVERIFY2(rec.Texts().contains(message), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QVERIFY(form->Query->Inserting());
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")), 3);
    }

    void editedUserKeepsPasswordAndGetsNoMessage_data() { QxTest::AddBackendRows(); }
    void editedUserKeepsPasswordAndGetsNoMessage()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TOpenUserForm form;
        // The edit works on the current row, so the user must be located before the button is
        // pressed.
        QVERIFY(form.locate(QStringLiteral("B02")));
        press(form->button_edit);
        QVERIFY(form->Query->Editing());
        // The id cannot be changed while editing.
        QVERIFY(form->QXDBEdit1->ReadOnly());
        form->Query->SetText(QStringLiteral("NOTE"), QStringLiteral("财务"));
        press(form->button_save);
        // An empty list shows that the message about the initial password belongs to new users and
        // does not come with an edit.
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QSqlQuery row = OpenSqlOnDatabase(QXDatabaseName,
                                          QStringLiteral("SELECT NOTE, EDIT_NAME, USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ?"),
                                          {QStringLiteral("B02")});
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("财务"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("张三"));
        // The old password must still match: an edit that ran the new-user step would have
        // replaced it with the initial one.
        QVERIFY(VerifyPassword(QStringLiteral("pw-b"), row.value(2).toString()));
        row.finish();
        // The next insert may type an id again.
        press(form->button_add);
        QVERIFY(!form->QXDBEdit1->ReadOnly());
    }

    void administratorCannotBeStopped_data() { QxTest::AddBackendRows(); }
    void administratorCannotBeStopped()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TOpenUserForm form;
        QVERIFY(form.locate(QStringLiteral("A01")));
        press(form->button_edit);
        // The change is made through the combo box, and the next line checks that it reached the
        // record. Without that, the save would have nothing to refuse and the test would prove
        // nothing.
        form->QXDBComboBox1->setCurrentText(QStringLiteral("停用"));
        QCOMPARE(form->Query->Text(QStringLiteral("STOP_RIGHT")), QStringLiteral("停用"));
        // A second, harmless change goes into the same save. Finding this note in the table later
        // shows that the record was really saved and not cancelled along with the refused state.
        form->Query->SetText(QStringLiteral("NOTE"), QStringLiteral("管理员"));
        press(form->button_save);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("该用户是系统管理员,不能被停用")});
        QCOMPARE(form->QXDBComboBox1->currentText(), QStringLiteral("有效"));
        // The save went on, with the state put back.
        QVERIFY(!form->Query->InEditOrInsert());
        QCOMPARE(Text(QStringLiteral("SELECT STOP_RIGHT FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("A01")}),
                 QStringLiteral("有效"));
        QCOMPARE(Text(QStringLiteral("SELECT NOTE FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("A01")}),
                 QStringLiteral("管理员"));

        // An ordinary user can be stopped.
        rec.Clear();
        QVERIFY(form.locate(QStringLiteral("B02")));
        press(form->button_edit);
        form->QXDBComboBox1->setCurrentText(QStringLiteral("停用"));
        press(form->button_save);
        QVERIFY(rec.IsEmpty());
        QCOMPARE(Text(QStringLiteral("SELECT STOP_RIGHT FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("B02")}),
                 QStringLiteral("停用"));
    }

    void deleteUser_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("gone");
        // The question appears in the first two cases. The administrator is refused before being
        // asked about, so that case expects the refusal alone although the prepared answer is yes.
        const QString ask = QStringLiteral("请确认是否删除 ?");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("yes") << "B02" << true << QStringList{ask} << true;
            row("no") << "B02" << false << QStringList{ask} << false;
            row("administrator") << "A01" << true << QStringList{QStringLiteral("该用户是系统管理员，不能被删除")} << false;
        });
    }
    void deleteUser()
    {
        QFETCH(QString, user);
        QFETCH(bool, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, gone);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        // The user gets two program rights and one region right, which gives the counts 2 and 1
        // expected when nothing is deleted. C03 gets one of each, to show that the delete is
        // limited to the chosen user.
        GrantBrowse(user, 1, 2);
        GrantBrowse(user, 2, 1);
        GrantBrowse(QStringLiteral("C03"), 1, 2);
        addRegionRight(user, QStringLiteral("T01"));
        addRegionRight(QStringLiteral("C03"), QStringLiteral("T01"));
        TMessageRecorder rec;
        TOpenUserForm form;
        // The answer must be set before the button is pressed, because the question is asked
        // inside that call.
        rec.Answer(answer);
        QVERIFY(form.locate(user));
        press(form->button_delete);
        QCOMPARE(rec.Texts(), messages);
        QCOMPARE(rowsOf(QStringLiteral("SYS_USER_TABLE"), user), gone ? 0 : 1);
        QCOMPARE(rowsOf(QStringLiteral("SYS_RIGHT_TABLE"), user), gone ? 0 : 2);
        QCOMPARE(rowsOf(QStringLiteral("SYS_USER_REGION_RIGHT_TABLE"), user), gone ? 0 : 1);
        QCOMPARE(form->Query->Locate(QStringLiteral("USE_ID"), {user}), !gone);
        // Another user's rows are never touched.
        QCOMPARE(rowsOf(QStringLiteral("SYS_RIGHT_TABLE"), QStringLiteral("C03")), 1);
        QCOMPARE(rowsOf(QStringLiteral("SYS_USER_REGION_RIGHT_TABLE"), QStringLiteral("C03")), 1);
    }

    // When the user row cannot be deleted, the rights deleted before it come back.
    void deleteFailureKeepsRights_data() { QxTest::AddBackendRows(); }
    void deleteFailureKeepsRights()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        // This right is the row to watch: it is deleted ahead of the user row and must be there
        // again after the failure.
        addRegionRight(QStringLiteral("C03"), QStringLiteral("T01"));
        TMessageRecorder rec;
        TOpenUserForm form;
        QVERIFY(form.locate(QStringLiteral("C03")));
        // Another workstation removed the user in between.
        QVERIFY(Exec(QStringLiteral("DELETE FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("C03")}));
        rec.Answer(true);
        bool raised = false;
        try {
            // The handler is called directly and not through press(), which would turn an EAbort
            // into a plain false. Here the failure has to arrive as an exception.
            form->button_deleteClick(form.form);
        } catch (const std::exception&) {
            raised = true;
        }
        QVERIFY(raised);
        QCOMPARE(rowsOf(QStringLiteral("SYS_USER_REGION_RIGHT_TABLE"), QStringLiteral("C03")), 1);
        // The connection is usable afterwards: no transaction is left open.
        QVERIFY(Exec(QStringLiteral("UPDATE SYS_USER_TABLE SET NOTE = ? WHERE USE_ID = ?"),
                     {QStringLiteral("x"), QStringLiteral("B02")}));
        QVERIFY(QSqlDatabase::database(QXDatabaseName).transaction());
        QVERIFY(QSqlDatabase::database(QXDatabaseName).commit());
    }

    void tickedRightIsStoredAtOnce_data() { QxTest::AddBackendRows(); }
    void tickedRightIsStoredAtOnce()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TOpenUserForm form;
        // 档案资料录入编辑管理 (1, 2) allows every right but deleting.
        pickRight(form.form, QStringLiteral("李四"), QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"));
        // The panel is enabled and the rights count as loaded only after a user, a group and a
        // program have been chosen, which pickRight does in that order.
        QVERIFY(form->Panel6->isEnabled());
        QVERIFY(form->RightsLoaded());
        QVERIFY(tickedBoxes(form.form).isEmpty());
        // Loading the boxes wrote nothing.
        QCOMPARE(rowsOf(QStringLiteral("SYS_RIGHT_TABLE"), QStringLiteral("B02")), 0);

        form->CB3->click(); // " 打印"
        QCOMPARE(storedRight(QStringLiteral("B02"), 1, 2, QStringLiteral("PRINT_RIGHT")), Yes);
        // Printing needs browsing, so one click on CB3 grants both: BROWSE_RIGHT is set and CB2
        // shows it. The rights that were not touched are stored as 否 in the new row.
        QCOMPARE(storedRight(QStringLiteral("B02"), 1, 2, QStringLiteral("BROWSE_RIGHT")), Yes);
        QCOMPARE(storedRight(QStringLiteral("B02"), 1, 2, QStringLiteral("ADD_RIGHT")), QStringLiteral("否"));
        QCOMPARE(tickedBoxes(form.form), (QStringList{QStringLiteral("CB2"), QStringLiteral("CB3")}));

        // Browsing cannot be taken while printing is granted.
        form->CB2->click();
        // The click unticks the box first, so it has to be ticked again by the form, and the
        // stored right must not have changed in between.
        QVERIFY(form->CB2->isChecked());
        QCOMPARE(storedRight(QStringLiteral("B02"), 1, 2, QStringLiteral("BROWSE_RIGHT")), Yes);

        form->CB6->click(); // " 管理" writes EDIT_RIGHT alone
        form->CB5->click(); // " 资料"
        QCOMPARE(storedRight(QStringLiteral("B02"), 1, 2, QStringLiteral("EDIT_RIGHT")), Yes);
        QCOMPARE(storedRight(QStringLiteral("B02"), 1, 2, QStringLiteral("CURRENCY_RIGHT")), Yes);
        // Taking printing away leaves browsing granted. This is why CB2 is still in the list when
        // the user is shown again below.
        form->CB3->click();
        QCOMPARE(storedRight(QStringLiteral("B02"), 1, 2, QStringLiteral("PRINT_RIGHT")), QStringLiteral("否"));

        // The rights routines read back what the boxes wrote.
        const TProgramRights r = ReadProgramRights(QXDatabaseName, QStringLiteral("档案管理"),
                                                   QStringLiteral("档案资料录入编辑管理"), QStringLiteral("B02"));
        QVERIFY(r.Found);
        QVERIFY(r.Browse && r.Edit && r.Currency);
        QVERIFY(!r.Print && !r.Add && !r.Verify && !r.Delete);

        // Another user shows that user's own rights; coming back shows the stored ones.
        pickRight(form.form, QStringLiteral("李小五"), QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"));
        QVERIFY(tickedBoxes(form.form).isEmpty());
        pickRight(form.form, QStringLiteral("李四"), QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"));
        QCOMPARE(tickedBoxes(form.form),
                 (QStringList{QStringLiteral("CB2"), QStringLiteral("CB5"), QStringLiteral("CB6")}));
        QVERIFY(rec.IsEmpty());
        // Looking at a user's rights must not create a row; C03 was shown but nothing was ticked.
        QCOMPARE(rowsOf(QStringLiteral("SYS_RIGHT_TABLE"), QStringLiteral("C03")), 0);
    }

    void boxesFollowTheProgramRow_data() { QxTest::AddBackendRows(); }
    void boxesFollowTheProgramRow()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        // Program 9 of group 2 offers browsing and printing and nothing else, so exactly two of
        // the six boxes may be enabled.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME, ADD_RIGHT, EDIT_RIGHT, "
                                    "DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
                                    "VALUES (2, 9, ?, '否', '否', '否', '是', '是', '否', '否')"),
                     {QStringLiteral("报表浏览")}));
        // A right the program no longer offers, stored earlier.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, VERIFY_RIGHT) VALUES (?, 2, 9, ?)"),
                     {QStringLiteral("B02"), Yes}));
        TMessageRecorder rec;
        TOpenUserForm form;
        pickRight(form.form, QStringLiteral("李四"), QStringLiteral("系统管理"), QStringLiteral("报表浏览"));
        QStringList enabled;
        for (QCheckBox* b : {form->CB1, form->CB2, form->CB3, form->CB4, form->CB5, form->CB6})
            if (b->isEnabled())
                enabled << b->objectName();
        QCOMPARE(enabled, (QStringList{QStringLiteral("CB2"), QStringLiteral("CB3")}));
        // A disabled box never shows a stored right.
        QVERIFY(tickedBoxes(form.form).isEmpty());

        // Selecting all reaches just the boxes that are enabled. ADD_RIGHT therefore stays 否 in
        // the row, although the button means all.
        form->SpeedButton3->click(); // "全选"
        QCOMPARE(tickedBoxes(form.form), (QStringList{QStringLiteral("CB2"), QStringLiteral("CB3")}));
        QCOMPARE(storedRight(QStringLiteral("B02"), 2, 9, QStringLiteral("BROWSE_RIGHT")), Yes);
        QCOMPARE(storedRight(QStringLiteral("B02"), 2, 9, QStringLiteral("PRINT_RIGHT")), Yes);
        QCOMPARE(storedRight(QStringLiteral("B02"), 2, 9, QStringLiteral("ADD_RIGHT")), QStringLiteral("否"));

        form->SpeedButton4->click(); // "反选": print goes first, so browsing can go too
        QVERIFY(tickedBoxes(form.form).isEmpty());
        QCOMPARE(storedRight(QStringLiteral("B02"), 2, 9, QStringLiteral("BROWSE_RIGHT")), QStringLiteral("否"));
        QCOMPARE(storedRight(QStringLiteral("B02"), 2, 9, QStringLiteral("PRINT_RIGHT")), QStringLiteral("否"));
        QVERIFY(rec.IsEmpty());
    }

    void groupChangeClearsTheBoxes_data() { QxTest::AddBackendRows(); }
    void groupChangeClearsTheBoxes()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        // The one stored right gives the boxes something to show before the group changes, and it
        // is the single row that the count at the end expects.
        GrantBrowse(QStringLiteral("B02"), 1, 2);
        TMessageRecorder rec;
        TOpenUserForm form;
        pickRight(form.form, QStringLiteral("李四"), QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"));
        QCOMPARE(tickedBoxes(form.form), QStringList{QStringLiteral("CB2")});
        // The group is changed without choosing a program afterwards, so pickRight cannot be used
        // for this step.
        form->QXDBComboBoxCompose->setCurrentIndex(form->QXDBComboBoxCompose->findText(QStringLiteral("系统管理")));
        form->QXDBComboBoxComposeClick();
        QCOMPARE(form->QXDBListBoxProgram->count(), 3);
        // No program of the new group is chosen yet: nothing shows and a click writes nothing.
        QVERIFY(!form->Panel6->isEnabled());
        QVERIFY(tickedBoxes(form.form).isEmpty());
        QVERIFY(!form->RightsLoaded());
        // click() does nothing on a disabled box, so the state is set in code. That still sends
        // the change signal, and the form itself must then refuse to write because no rights are
        // loaded.
        form->CB1->setChecked(true);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE")), 1);
    }

    void rightsPageDisablesTheToolBar_data() { QxTest::AddBackendRows(); }
    void rightsPageDisablesTheToolBar()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TOpenUserForm form;
        // Opening the window must not raise a message by itself.
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QVERIFY(form->button_add->isEnabled());
        QVERIFY(form->button_find->isEnabled());
        // The users list prints from the user page only.
        QVERIFY(form->button_print->isEnabled());
        // The rights page writes each tick at once, so there is no record for the tool bar to add,
        // save or cancel there.
        form->PageControl1->setCurrentIndex(TUserForm::RightPage);
        for (TQXToolButton* b : {form->button_add, form->button_edit, form->button_delete, form->button_save,
                                 form->button_cancel, form->button_find, form->button_print})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // The type page has records of its own, so adding is possible again while printing stays
        // off.
        form->PageControl1->setCurrentIndex(TUserForm::TypePage);
        QVERIFY(form->button_add->isEnabled());
        QVERIFY(!form->button_print->isEnabled());
        form->PageControl1->setCurrentIndex(TUserForm::UserPage);
        QVERIFY(form->button_add->isEnabled());
        QVERIFY(form->button_find->isEnabled());
        QVERIFY(form->button_print->isEnabled());
        // An unsaved user keeps the page.
        press(form->button_add);
        // The page control is asked whether it may change; the test does not try the change
        // itself.
        QVERIFY(!form->PageControl1->PageMayChange());
    }

    void findUsers_data() { QxTest::AddBackendRows(); }
    void findUsers()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TOpenUserForm form;
        // The dialog keeps one find form, and all three searches below use it, so the pointer is
        // fetched once.
        TQXFindSimpleForm* find = form->FindDialog->Form();
        // The steps are prepared before the button is pressed, because the press does not return
        // until the find form has closed.
        whenFindShown(find, [find] {
            QComboBox* field = find->ComboBox1;
            field->setCurrentIndex(field->findText(QStringLiteral("用户编号")));
            find->ComboBox2->setCurrentIndex(find->ComboBox2->findText(QStringLiteral("等于")));
            find->TextEdit->setText(QStringLiteral("C03"));
            QTest::mouseClick(find->SureButton, Qt::LeftButton);
        });
        press(form->button_find);
        QCOMPARE(userIds(form->Query), QStringList{QStringLiteral("C03")});
        // The list of the rights page follows the found users.
        QCOMPARE(form->QXDBListBoxUser->count(), 1);

        // This search asks for all data and so removes the condition of the first one; all three
        // users must come back, sorted by id.
        whenFindShown(find, [find] { QTest::mouseClick(find->AllDataButton, Qt::LeftButton); });
        press(form->button_find);
        QCOMPARE(userIds(form->Query), (QStringList{QStringLiteral("A01"), QStringLiteral("B02"), QStringLiteral("C03")}));
        // The two searches that ran gave two messages together. Their number is checked, not their
        // wording.
        QCOMPARE(rec.Texts().size(), 2);

        // A cancelled find leaves the list as it is.
        whenFindShown(find, [] {});
        press(form->button_find);
        QCOMPARE(form->Query->RecordCount(), 3);
    }

    // 增加F5 and 编辑F6 put the focus in the record's first field, so that what is typed
    // next lands there, on the user page and on the archive type page.
    void addAndEditStartInTheFirstField_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("control");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("add a user") << int(TUserForm::UserPage) << int(Qt::Key_F5) << "QXDBEdit1";
            // A user's number stays as it is: the name is the first field that can change.
            row("edit a user") << int(TUserForm::UserPage) << int(Qt::Key_F6) << "QXDBEdit2";
            row("add a type right") << int(TUserForm::TypePage) << int(Qt::Key_F5) << "QXComboEdit2";
        });
    }
    void addAndEditStartInTheFirstField()
    {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(QString, control);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        addTypes();
        TMessageRecorder rec;
        TOpenUserForm form;
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.form));
        form->PageControl1->setCurrentIndex(page);
        // The type page needs a real type, since adding on the root is refused. On the user page
        // the focus is put in the grid first, so finding it in the field later proves that the key
        // moved it.
        if (page == TUserForm::TypePage)
            form->QXTreeView->setCurrentItem(typeNode(form.form, QStringLiteral("T02")));
        else
            form->DBGrid1->setFocus();
        // The key is sent to the window and not to a widget, so it takes the usual way through
        // focus and shortcuts.
        QTest::keyClick(form->windowHandle(), Qt::Key(key));
        TQXQuery* query = page == TUserForm::TypePage ? form->QyRight : form->Query;
        QVERIFY2(query->InEditOrInsert(), qPrintable(rec.Texts().join(QLatin1Char('|'))));
        // The field is found by its object name as a line edit, which lets one check serve the
        // plain edits and the combo edit.
        auto* first = form->findChild<QLineEdit*>(control);
        QVERIFY(first);
        QCOMPARE(QApplication::focusWidget(), first);
        // The selected text is replaced by the first key, so the result is exactly "z9" even when
        // the edited user already had a name.
        first->selectAll();
        for (char c : {'z', '9'})
            QTest::keyClick(form->windowHandle(), c);
        QCOMPARE(first->text(), QStringLiteral("z9"));
        QVERIFY(rec.IsEmpty());
    }

    void enterOnlyWhileEditing_data() { QxTest::AddBackendRows(); }
    void enterOnlyWhileEditing()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TOpenUserForm form;
        // While browsing, both options are set. During an edit moUpDn is dropped and moEnter alone
        // remains, and cancelling must bring moUpDn back.
        QCOMPARE(form->QXChild->Options, int(moEnter | moUpDn));
        press(form->button_edit);
        QCOMPARE(form->QXChild->Options, int(moEnter));
        press(form->button_cancel);
        QCOMPARE(form->QXChild->Options, int(moEnter | moUpDn));
    }

    void archiveTypeTree_data() { QxTest::AddBackendRows(); }
    void archiveTypeTree()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        addTypes();
        // T01 gets two users and T02 one, so the row counts 2 and 1 below show that the list
        // follows the selected type.
        addRegionRight(QStringLiteral("B02"), QStringLiteral("T01"));
        addRegionRight(QStringLiteral("C03"), QStringLiteral("T01"));
        addRegionRight(QStringLiteral("C03"), QStringLiteral("T02"));
        TMessageRecorder rec;
        TOpenUserForm form;
        form->PageControl1->setCurrentIndex(TUserForm::TypePage);
        QTreeWidgetItem* root = form->QXTreeView->RootNode();
        QVERIFY(root);
        QCOMPARE(root->text(0), QStringLiteral("档案类别"));
        // The root stands for G001, the parent id that the top-level types carry.
        QCOMPARE(form->CurrentTypeId, QStringLiteral("G001"));
        QCOMPARE(root->childCount(), 2);
        // T02 comes first because its ORDER_ID is 1 and that of T01 is 2.
        QCOMPARE(root->child(0)->text(0), QStringLiteral("会计档案"));
        QCOMPARE(root->child(1)->text(0), QStringLiteral("文书档案"));
        // Top-level types are leaves: sub-types never appear.
        form->QXTreeView->expandItem(root->child(1));
        QCOMPARE(root->child(1)->childCount(), 0);
        QVERIFY(!typeNode(form.form, QStringLiteral("T0101")));

        // The root shows no rights; a type shows its users.
        QCOMPARE(form->QyRight->RecordCount(), 0);
        QVERIFY(form->QXEdit61->text().isEmpty());
        form->QXTreeView->setCurrentItem(typeNode(form.form, QStringLiteral("T01")));
        QCOMPARE(form->CurrentTypeId, QStringLiteral("T01"));
        QCOMPARE(form->QXEdit61->text(), QStringLiteral("文书档案"));
        QCOMPARE(form->QyRight->RecordCount(), 2);
        QCOMPARE(form->QyRight->Text(QStringLiteral("USE_NAME")), QStringLiteral("李四"));
        form->QXTreeView->setCurrentItem(typeNode(form.form, QStringLiteral("T02")));
        QCOMPARE(form->QyRight->RecordCount(), 1);
        QCOMPARE(form->QyRight->Text(QStringLiteral("USE_ID")), QStringLiteral("C03"));
        QVERIFY(rec.IsEmpty());

        // Adding on the root is refused.
        form->QXTreeView->setCurrentItem(root);
        bool aborted = false;
        try {
            // The handler is called directly so that the test sees the EAbort itself; press()
            // would hide it behind its return value.
            form->button_addClick(form.form);
        } catch (const EAbort&) {
            aborted = true;
        }
        QVERIFY(aborted);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("必须选择一个档案类别节点")});
        QVERIFY(!form->QyRight->InEditOrInsert());
    }

    void regionRightAddedWithPicker_data() { QxTest::AddBackendRows(); }
    void regionRightAddedWithPicker()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        addTypes();
        TMessageRecorder rec;
        TOpenUserForm form;
        form->PageControl1->setCurrentIndex(TUserForm::TypePage);
        form->QXTreeView->setCurrentItem(typeNode(form.form, QStringLiteral("T02")));
        // Outside an insert or edit the picker does nothing.
        QCOMPARE(form->PickRegionUser(true), 0);
        press(form->button_add);
        QVERIFY(form->QyRight->Inserting());
        // The tree is locked during the insert, so the type that was filled in for the new record
        // cannot change under it.
        QVERIFY(!form->QXTreeView->isEnabled());
        QCOMPARE(form->QyRight->Text(QStringLiteral("ARCHIVE_TYPE_ID")), QStringLiteral("T02"));

        // One match is taken without a dialog, on Enter in the picker.
        form->QXComboEdit2->SetText(QStringLiteral("四"));
        form->QXComboEdit2->setFocus();
        QTest::keyClick(form->QXComboEdit2, Qt::Key_Return);
        QCOMPARE(form->QyRight->Text(QStringLiteral("USE_ID")), QStringLiteral("B02"));
        QCOMPARE(form->QXComboEdit2->text(), QStringLiteral("李四"));
        // After a user has been taken, the focus goes on to the next field of the record.
        QCOMPARE(form->focusWidget(), form->QXDBEdit9);

        // Two matches open the list; the confirmed row is taken.
        form->QXComboEdit2->SetText(QStringLiteral("李"));
        bool shown = false;
        // The handler is set up before the picker is called, because the list is modal. It gets a
        // null pointer when no list appears, and shown then stays false.
        WhenModal<TSelectForm>([&shown](TSelectForm* pick) {
            shown = pick != nullptr;
            if (!pick)
                return;
            QCOMPARE(pick->RecordCount(), 2);
            // Rows count from 0, so this is the second match, C03. Taking the second row shows
            // that the picker uses the chosen row and not simply the first.
            pick->DBGrid->selectRow(1);
            pick->Button_OK->click();
        });
        QCOMPARE(form->PickRegionUser(false), 1);
        QVERIFY(shown);
        QCOMPARE(form->QyRight->Text(QStringLiteral("USE_ID")), QStringLiteral("C03"));

        // No match: the warning, nothing taken.
        form->QXComboEdit2->SetText(QStringLiteral("无此人"));
        QCOMPARE(form->PickRegionUser(false), 1);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("用户资料数据库不能找不到符合条件的用户记录")});
        // A search without a match leaves the user taken before it in the record, so the save
        // below stores C03.
        QCOMPARE(form->QyRight->Text(QStringLiteral("USE_ID")), QStringLiteral("C03"));

        press(form->button_save);
        QVERIFY(!form->QyRight->InEditOrInsert());
        QVERIFY(form->QXTreeView->isEnabled());
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = ? AND ARCHIVE_TYPE_ID = ?"),
                       {QStringLiteral("C03"), QStringLiteral("T02")}),
                 1);
        QCOMPARE(Text(QStringLiteral("SELECT CREATE_NAME FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = ?"),
                      {QStringLiteral("C03")}),
                 QStringLiteral("张三"));

        // The same user again for the same type is refused.
        rec.Clear();
        press(form->button_add);
        // 小五 fits 李小五 alone, so C03 is taken again without the list, for the type it already has.
        form->QXComboEdit2->SetText(QStringLiteral("小五"));
        form->PickRegionUser(false);
        press(form->button_save);
        QVERIFY2(rec.Texts().contains(QStringLiteral("该档案类别已有该用户权限记录,记录重复")),
                 qPrintable(rec.Texts().join(QLatin1Char('|'))));
        QVERIFY(form->QyRight->Inserting());
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_REGION_RIGHT_TABLE")), 1);

        // On this page the delete button removes the region right, not the user.
        press(form->button_cancel);
        rec.Clear();
        rec.Answer(true);
        press(form->button_delete);
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("请确认是否删除 ?")});
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_REGION_RIGHT_TABLE")), 0);
        QCOMPARE(rowsOf(QStringLiteral("SYS_USER_TABLE"), QStringLiteral("C03")), 1);
    }

    void closeRemovesLayoutsOfVanishedUsers_data() { QxTest::AddBackendRows(); }
    void closeRemovesLayoutsOfVanishedUsers()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        // Both tables hold saved grid columns per user, and both must be cleaned up in the same
        // way.
        const QStringList tables{QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE"), QStringLiteral("SYS_QUERY_ARCHIVE_DETAIL_TABLE")};
        for (const QString& table : tables)
            for (const QString& user : {QStringLiteral("B02"), QStringLiteral("C03")})
                QVERIFY(Exec(QStringLiteral("INSERT INTO ") + table
                                 + QStringLiteral(" (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, FIELD_WIDTH) VALUES (?, ?, ?, ?, ?)"),
                             {user, QStringLiteral("ArchiveForm"), QStringLiteral("DBGrid1"), QStringLiteral("ARCHIVE_ID"), 80}));
        addRegionRight(QStringLiteral("C03"), QStringLiteral("T01"));
        TMessageRecorder rec;
        TOpenUserForm form;
        rec.Answer(true);
        QVERIFY(form.locate(QStringLiteral("C03")));
        press(form->button_delete);
        // Layouts stay while the window is open.
        QCOMPARE(rowsOf(tables.first(), QStringLiteral("C03")), 1);
        // The clean-up runs when the window closes. It finds C03 gone from the users table and B02
        // still there, so just the rows of C03 may disappear.
        form->close();
        QTest::qWait(0);
        // The window is deleted through the event loop, and a test function does not return to
        // that loop by itself. Sending the deferred deletes here makes the deletion happen before
        // the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form.form);
        for (const QString& table : tables) {
            QCOMPARE(rowsOf(table, QStringLiteral("C03")), 0);
            QCOMPARE(rowsOf(table, QStringLiteral("B02")), 1);
        }
    }

    void administratorRowsPainted_data() { QxTest::AddBackendRows(); }
    void administratorRowsPainted()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        users();
        TMessageRecorder rec;
        TOpenUserForm form;
        QVERIFY(form.locate(QStringLiteral("A01")));
        // RecNo counts from 1 and the grid field's row from 0, hence the subtraction.
        const int admin = form->Query->RecNo() - 1;
        QVERIFY(form.locate(QStringLiteral("B02")));
        const int plain = form->Query->RecNo() - 1;
        // A selected row keeps its blue brush for both kinds of user; the administrator differs
        // there by the font colour. An ordinary row keeps the colours the canvas came with.
        const struct {
            int row;
            TGridDrawState state;
            QColor brush;
            QColor font;
        } cases[] = {
            {admin, 0, BgrColor(0xD6FFC8), Qt::black},
            {admin, gdSelected, Qt::blue, BgrColor(0xE6FFE6)},
            {plain, 0, Qt::white, Qt::darkGray},
            {plain, gdSelected, Qt::blue, Qt::darkGray},
        };
        for (const auto& c : cases) {
            // The canvas is filled as the grid would hand it over: grey text on white, or on blue
            // when selected. The handler changes just what it needs to, so any colour it leaves
            // alone keeps this value.
            TGridCanvas canvas{QFont(), Qt::darkGray, c.state & gdSelected ? QColor(Qt::blue) : QColor(Qt::white)};
            TGridField field;
            field.FieldName = QStringLiteral("USE_NAME");
            field.Row = c.row;
            // Calling the handler directly gives the colours without painting the grid, so the
            // result does not depend on the screen.
            form->DBGrid1ApplyCellAttr(field, canvas, c.state);
            QCOMPARE(canvas.BrushColor, c.brush);
            QCOMPARE(canvas.FontColor, c.font);
        }
    }
};

QTEST_MAIN(TestUserForm)
#include "test_userform.moc"
