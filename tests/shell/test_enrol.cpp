// The first-run enrolment: its checks in order, and the rows it writes.
#include "ModalDriver.h"
#include "EnrolFormUnit.h"
#include "ArchiveTypeStoreUnit.h"
#include "DefaultTemplatesUnit.h"
#include "ReportStreamUnit.h"
#include <QBuffer>
#include "ImeUnit.h"
#include "MessageRecorder.h"
#include "QXEditUnit.h"
#include "RegistryUnit.h"
#include "SetAutoIDFormUnit.h"
#include "ShellFixture.h"
#include "SysRoutinesUnit.h"
#include "WarningFocus.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include "QXColorUnit.h"

using namespace ShellTest;

namespace {

// The break is a line feed followed by a carriage return and the comparison is exact, so the order
// of the two counts. The text contains the name and id that fillGood enters and suits only
// enrolments made with them.
const QString WelcomeText =
    QStringLiteral("您的用户名称是：管理员\n\r用户编号是：ADM");
// Expected wherever a template cannot be stored. It does not undo the enrolment: the tests that
// see it still find result 1.
const QString TemplateErrorText = QStringLiteral("报表建立过程发生错误");

// The arguments follow the order of the checks, not the numbers of the fields: the id goes to
// QXEdit4 and the name to QXEdit5, while the password and its confirmation take QXEdit2 and
// QXEdit3.
void fill(TEnrolForm& form, const QString& company, const QString& id, const QString& name, const QString& pw,
          const QString& again)
{
    form.QXEdit1->setText(company);
    form.QXEdit4->setText(id);
    form.QXEdit5->setText(name);
    form.QXEdit2->setText(pw);
    form.QXEdit3->setText(again);
}

// Values that pass every check and fit their columns. Tests that need one bad value call this
// first and then overwrite that field.
void fillGood(TEnrolForm& form)
{
    fill(form, QStringLiteral("某市档案馆"), QStringLiteral("ADM"), QStringLiteral("管理员"), QStringLiteral("s3cret"),
         QStringLiteral("s3cret"));
}

// Confirms the numbering settings with the archive numbering and the reminder on, mode 1.
void answerNumbering()
{
    // Call this before clicking Button_Ok. The settings dialog opens inside that click, and the
    // statement after the click already expects the enrolment to have ended.
    WhenModal<TSetAutoIDForm>([](TSetAutoIDForm* f) {
        // QVERIFY returns from the lambda only: a missing dialog is recorded as a failure and not
        // dereferenced, while the calling test runs on.
        QVERIFY(f);
        // enrolsTheAdministrator reads these choices back: CheckBox1 as SwitchArchiveNumber,
        // CheckBox5 as SwitchOverdueReminder and the item index as the numbering mode. The detail
        // numbering is not touched here and is expected to be off.
        f->CheckBox1->setChecked(true);
        f->CheckBox5->setChecked(true);
        f->SetItemIndex(1);
        f->Button_ok->click();
    });
}

// Returns the path written, or an empty string when the file cannot be opened, which callers test
// with isEmpty. The folder must exist already, since opening a file does not create it. The file
// is closed when f goes out of scope, so the enrolment can read it afterwards.
QString writeTemplate(const QString& folder, const TDefaultTemplate& t, const QByteArray& bytes)
{
    QFile f(QDir(folder).filePath(t.FileName));
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return f.fileName();
}

QByteArray templateBytes(int i)
{
    // Arbitrary bytes, NULs and high bytes included: they are stored unchanged.
    QByteArray b("QXREP");
    // The length is 5 + 3 + 300 + i bytes, so index 0 gives 308 bytes ending in 0x80 and index 4
    // gives 312 ending in 0x84. As content and length both depend on i, a template stored under
    // the wrong id or cut at a NUL does not compare equal.
    b.append(char(0)).append(char(0xFF)).append(char(i)).append(QByteArray(300 + i, char(0x80 + i)));
    return b;
}

} // namespace

// Each test sets up the settings and a schema, fills a TEnrolForm, ends it by button or key, and
// then compares messages, form result, globals and table rows. Globals such as IsSystemAdmin and
// CurrentUserID outlive a test, so TSettingsFixture, which resets the runtime defaults, comes
// first in each of them. It also has to outlive the form, because its destructor removes the
// settings path from the environment.
class TestEnrol : public QObject {
    Q_OBJECT

private slots:
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("inputs"); // company, id, name, password, again
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The callback adds its rows once for each backend. The row object has already filled the
        // "backend" column, so the values streamed here begin with the second column.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Every check would fail here, and only the first one may report.
            row("all empty") << QStringList{"", "", "", "", ""} << "必须输入单位名称" << "QXEdit1";
            // Two spaces count as an empty name, although the other fields are filled.
            row("blanks only") << QStringList{"  ", "X", "Y", "p", "p"} << "必须输入单位名称"
                                             << "QXEdit1";
            row("no id") << QStringList{"C", "", "", "", ""} << "必须输入用户编号" << "QXEdit4";
            row("no name") << QStringList{"C", "X", " ", "p", "p"} << "必须输入用户姓名" << "QXEdit5";
            row("no password") << QStringList{"C", "X", "Y", "", "p"} << "必须输入用户口令"
                                             << "QXEdit2";
            // An empty confirmation also differs from the password, so this row shows that the
            // check for a missing one comes before the comparison.
            row("no confirmation") << QStringList{"C", "X", "Y", "p", ""} << "必须确认用户口令"
                                                 << "QXEdit3";
            // The focus goes back to the password and not to the confirmation.
            row("confirmation differs") << QStringList{"C", "X", "Y", "p", "q"} << "口令确认错误"
                                                      << "QXEdit2";
        });
    }
    void checksInOrder()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        TMessageRecorder rec;
        TEnrolForm form;
        form.show();
        form.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus comparison below needs an active form.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        fill(form, inputs[0], inputs[1], inputs[2], inputs[3], inputs[4]);
        form.Button_Ok->click();
        // Comparing the whole list also proves that no second message followed the first.
        QCOMPARE(rec.Texts(), QStringList{message});
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QVERIFY(form.isVisible());
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")), 0);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_COMPANY_TABLE")), 0);
    }

    void enrolsTheAdministrator_data() { QxTest::AddBackendRows(); }
    void enrolsTheAdministrator()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // Another user with rights of his own, which the enrolment leaves alone.
        AddUser(QStringLiteral("U01"), QStringLiteral("职员"), QStringLiteral("x"));
        GrantBrowse(QStringLiteral("U01"), 1, 2);

        // The list has to be replaced before the form is built, because its constructor fills the
        // combo box. It is reset straight after construction so that later forms do not see the
        // test's entry.
        SetInstalledInputMethods([] { return QStringList{QStringLiteral("拼音")}; });
        // With an old value in place, the empty one read back later proves that the enrolment
        // overwrote it and did not merely leave it unset.
        WriteRegistryString(RegImeName, QStringLiteral("旧输入法"));
        TMessageRecorder rec;
        TEnrolForm form;
        SetInstalledInputMethods({});
        QCOMPARE(form.QXComboBox1->count(), 3); // the installed ones and two empty entries
        QCOMPARE(form.QXComboBox1->itemText(0), QStringLiteral("拼音"));
        // The form is not shown yet, so isVisible() would be false for any child. isVisibleTo()
        // asks whether the box would appear once the form does.
        QVERIFY(!form.QXComboBox1->isVisibleTo(&form));
        // This folder is never created, hence the template error after the welcome text and the
        // empty template table at the end.
        form.TemplateFolder = settings.Path(QStringLiteral("no-templates"));
        form.show();
        // The blanks around the organisation and the confirmation are deliberate: the name is
        // stored without them, and " s3cret " still matches "s3cret".
        fill(form, QStringLiteral(" 某市档案馆 "), QStringLiteral("ADM"), QStringLiteral("管理员"),
             QStringLiteral("s3cret"), QStringLiteral(" s3cret "));
        answerNumbering();
        form.Button_Ok->click();

        QCOMPARE(rec.Texts(), (QStringList{WelcomeText, TemplateErrorText}));
        // The form ends with 1 when enrolled and with 2 when closed by key; it stays at 0 while an
        // enrolment has been refused.
        QCOMPARE(form.result(), 1);
        QCOMPARE(CurrentUserID, QStringLiteral("ADM"));
        QCOMPARE(CurrentUserName, QStringLiteral("管理员"));
        QVERIFY(IsSystemAdmin);
        QCOMPARE(NumberingMode, 1);
        // The hidden choice is empty, and so is the stored input method.
        QCOMPARE(SessionImeName, QString());
        QCOMPARE(ReadRegistryString(RegImeName), QString());

        // The first organisation in an empty table gets this key; existingOrganisationKeepsItsKey
        // covers a table that already has one.
        QCOMPARE(Text(QStringLiteral("SELECT COMPANY_ID FROM SYS_COMPANY_TABLE")), QStringLiteral("000001"));
        QCOMPARE(Text(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE")), QStringLiteral("某市档案馆"));
        QCOMPARE(CurrentCompanyName, QStringLiteral("某市档案馆"));

        QSqlQuery user = OpenSqlOnDatabase(
            QXDatabaseName,
            QStringLiteral("SELECT USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT, CREATE_NAME, CREATE_DATE "
                           "FROM SYS_USER_TABLE WHERE USE_ID = ?"),
            {QStringLiteral("ADM")});
        QVERIFY(user.next());
        QCOMPARE(VariantToText(user.value(0)), QStringLiteral("管理员"));
        const QString stored = VariantToText(user.value(1));
        // The password is checked in three steps: it is not the plain text, it has the form of a
        // hash, and the hash accepts the password that was typed.
        QVERIFY(stored != QStringLiteral("s3cret"));
        QVERIFY(IsPasswordHash(stored));
        QVERIFY(VerifyPassword(QStringLiteral("s3cret"), stored));
        QCOMPARE(VariantToText(user.value(2)), QStringLiteral("是"));
        QCOMPARE(VariantToText(user.value(3)), QStringLiteral("有效"));
        // The administrator is recorded as his own creator.
        QCOMPARE(VariantToText(user.value(4)), QStringLiteral("管理员"));
        // Compared with the text the fixture set, not with a newly read date, so a run that passes
        // midnight still agrees.
        QCOMPARE(VariantToText(user.value(5)), ServerDateText);
        user.finish();

        // Ten rows for the administrator, every right granted.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = ?"), {QStringLiteral("ADM")}),
                 10);
        // Seven rights are bound to the same value, and all ten rows must match. The mixed case in
        // DElETE_RIGHT makes no difference, as SQLite and PostgreSQL match unquoted names without
        // regard to case.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = ? AND ADD_RIGHT = ? AND "
                                      "EDIT_RIGHT = ? AND DElETE_RIGHT = ? AND BROWSE_RIGHT = ? AND PRINT_RIGHT = ? "
                                      "AND VERIFY_RIGHT = ? AND CURRENCY_RIGHT = ?"),
                       {QStringLiteral("ADM"), "是", "是", "是", "是", "是", "是", "是"}),
                 10);
        // Seven programs of group 1 and three of group 2 make the ten rows. As the total above is
        // also ten, no row lies outside these ranges.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = ? AND "
                                      "((COMPOSE_ID = 1 AND PROGRAM_ID BETWEEN 1 AND 7) OR "
                                      "(COMPOSE_ID = 2 AND PROGRAM_ID BETWEEN 1 AND 3))"),
                       {QStringLiteral("ADM")}),
                 10);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = ?"), {QStringLiteral("U01")}),
                 1);

        // These three follow answerNumbering: two boxes ticked, the detail numbering left off. The
        // mode is stored as text, while NumberingMode holds it as a number.
        QVERIFY(IsAutoNumberOn(SwitchArchiveNumber));
        QVERIFY(!IsAutoNumberOn(SwitchDetailNumber));
        QVERIFY(IsAutoNumberOn(SwitchOverdueReminder));
        QCOMPARE(ReadSwitchValue(SwitchNumberingMode), QStringLiteral("1"));
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_TABLE")), 0);
    }

    void existingOrganisationKeepsItsKey_data() { QxTest::AddBackendRows(); }
    void existingOrganisationKeepsItsKey()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // A key other than the "000001" given to a first organisation, so that a replaced row
        // could be told from a renamed one.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME) VALUES (?, ?)"),
                     {QStringLiteral("000777"), QStringLiteral("旧名称")}));
        TMessageRecorder rec;
        TEnrolForm form;
        form.TemplateFolder = settings.Path(QStringLiteral("none"));
        fillGood(form);
        answerNumbering();
        // The form is never shown here; click() works on a hidden button too, and the outcome is
        // read from result().
        form.Button_Ok->click();
        QCOMPARE(form.result(), 1);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_COMPANY_TABLE")), 1);
        QCOMPARE(Text(QStringLiteral("SELECT COMPANY_ID FROM SYS_COMPANY_TABLE")), QStringLiteral("000777"));
        QCOMPARE(Text(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE")), QStringLiteral("某市档案馆"));
    }

    void userWithRightsIsNotReplaced_data() { QxTest::AddBackendRows(); }
    void userWithRightsIsNotReplaced()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        AddUser(QStringLiteral("ADM"), QStringLiteral("旧用户"), QStringLiteral("old"));
        // This single right is what makes the enrolment refuse the id. Without it the user is
        // replaced, as userWithoutRightsIsReplaced shows.
        GrantBrowse(QStringLiteral("ADM"), 1, 1);
        TMessageRecorder rec;
        TEnrolForm form;
        form.show();
        fillGood(form);
        // No answer to the numbering dialog is prepared, because the enrolment is refused before
        // it gets that far.
        form.Button_Ok->click();
        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("用户注册错误")});
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), 0);
        QVERIFY(!IsSystemAdmin);
        QCOMPARE(Text(QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("ADM")}),
                 QStringLiteral("旧用户"));
        // The organisation goes with the user: not recorded either.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_COMPANY_TABLE")), 0);
        // The name held in memory must not change either when the row is not written.
        QVERIFY(CurrentCompanyName != QStringLiteral("某市档案馆"));
    }

    void userWithoutRightsIsReplaced_data() { QxTest::AddBackendRows(); }
    void userWithoutRightsIsReplaced()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // A user row without any row in SYS_RIGHT_TABLE: its id may be taken over, and the old
        // name gives way to the new one.
        AddUser(QStringLiteral("ADM"), QStringLiteral("旧用户"), QStringLiteral("old"));
        TMessageRecorder rec;
        TEnrolForm form;
        form.TemplateFolder = settings.Path(QStringLiteral("none"));
        fillGood(form);
        answerNumbering();
        form.Button_Ok->click();
        QCOMPARE(form.result(), 1);
        QCOMPARE(Text(QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("ADM")}),
                 QStringLiteral("管理员"));
    }

    void storesTheTemplates_data() { QxTest::AddBackendRows(); }
    void storesTheTemplates()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        const QString folder = settings.Path(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder));
        // Template i gets the bytes of index i, which ties each file to its row when the table is
        // read back in id order.
        for (int i = 0; i < DefaultTemplates().size(); ++i)
            QVERIFY(!writeTemplate(folder, DefaultTemplates()[i], templateBytes(i)).isEmpty());
        TMessageRecorder rec;
        TEnrolForm form;
        form.TemplateFolder = folder;
        fillGood(form);
        answerNumbering();
        form.Button_Ok->click();
        // The welcome text alone: with all five files readable there is no template error.
        QCOMPARE(rec.Texts(), QStringList{WelcomeText});
        QCOMPARE(form.result(), 1);

        QSqlQuery rows = OpenSqlOnDatabase(
            QXDatabaseName, QStringLiteral("SELECT PRINT_ID, PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_TABLE FROM "
                                           "SYS_PRINT_ARCHIVE_TABLE ORDER BY PRINT_ID"));
        // The ids run in the order of DefaultTemplates(), so ids[i] belongs to the file written
        // from templateBytes(i).
        const QStringList ids{"200700000007", "200700000008", "200700000009", "200700000010", "200700000011"};
        const QStringList names{"档案资料", "档案明细资料查询报表", "档案明细资料报表", "档案借阅单", "档案借阅资料查询报表"};
        const QStringList types{"M", "M", "M", "MD", "M"};
        for (int i = 0; i < 5; ++i) {
            QVERIFY(rows.next());
            QCOMPARE(VariantToText(rows.value(0)), ids[i]);
            // PRINT_INDEX starts out with the same value as PRINT_ID.
            QCOMPARE(VariantToText(rows.value(1)), ids[i]);
            QCOMPARE(VariantToText(rows.value(2)), names[i]);
            QCOMPARE(VariantToText(rows.value(3)), types[i]);
            QCOMPARE(rows.value(4).toByteArray(), templateBytes(i));
        }
        QVERIFY(!rows.next());
    }

    void missingTemplateKeepsTheOnesBefore_data() { QxTest::AddBackendRows(); }
    void missingTemplateKeepsTheOnesBefore()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        const QString folder = settings.Path(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder));
        // The third file cannot be read (a folder stands in its place); the fourth and
        // fifth are there but come after it.
        for (int i : {0, 1, 3, 4})
            QVERIFY(!writeTemplate(folder, DefaultTemplates()[i], templateBytes(i)).isEmpty());
        // Leaving the file out would not do, because a missing template is drawn again, as
        // missingTemplatesAreDrawnAgain shows. A folder of the same name can be neither read nor
        // written as a file.
        QVERIFY(QDir(folder).mkdir(DefaultTemplates()[2].FileName));
        TMessageRecorder rec;
        TEnrolForm form;
        form.TemplateFolder = folder;
        fillGood(form);
        answerNumbering();
        form.Button_Ok->click();
        QCOMPARE(rec.Texts(), (QStringList{WelcomeText, TemplateErrorText}));
        QCOMPARE(form.result(), 1);
        // Indexes 0 and 1 are stored and stay stored. Index 2 stops the run, so 3 and 4 are not
        // stored although their files are readable.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_TABLE")), 2);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_TABLE WHERE PRINT_ID IN (?, ?)"),
                       {QStringLiteral("200700000007"), QStringLiteral("200700000008")}),
                 2);
    }

    void missingTemplatesAreDrawnAgain_data() { QxTest::AddBackendRows(); }
    void missingTemplatesAreDrawnAgain()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        const QString folder = settings.Path(QStringLiteral("program"));
        // The folder has to exist for the templates to be drawn into it; in the tests where it
        // does not, the enrolment reports the template error.
        QVERIFY(QDir().mkpath(folder));
        // One file of the office's own stays as it is; the other four are drawn again.
        QVERIFY(!writeTemplate(folder, DefaultTemplates()[1], templateBytes(1)).isEmpty());
        TMessageRecorder rec;
        TEnrolForm form;
        form.TemplateFolder = folder;
        fillGood(form);
        answerNumbering();
        form.Button_Ok->click();
        QCOMPARE(rec.Texts(), QStringList{WelcomeText});

        QSqlQuery rows = OpenSqlOnDatabase(
            QXDatabaseName, QStringLiteral("SELECT PRINT_ID, PRINT_TABLE FROM SYS_PRINT_ARCHIVE_TABLE ORDER BY PRINT_ID"));
        for (int i = 0; i < DefaultTemplates().size(); ++i) {
            const TDefaultTemplate& t = DefaultTemplates()[i];
            QVERIFY(rows.next());
            QCOMPARE(VariantToText(rows.value(0)), t.PrintId);
            const QByteArray stored = rows.value(1).toByteArray();
            QFile file(QDir(folder).filePath(t.FileName));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The drawn templates are also written to the folder, so file and row must agree for
            // all five, the office's own included.
            QCOMPARE(stored, file.readAll());
            if (i == 1) {
                QCOMPARE(stored, templateBytes(1));
                continue;
            }
            QCOMPARE(stored, DefaultTemplateStream(t.PrintId));
            // QBuffer takes a pointer to a non-const array. The cast is harmless because the
            // buffer is opened for reading only.
            QBuffer buffer(&const_cast<QByteArray&>(stored));
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            TReportTable table;
            // Equal bytes alone would not show that the stream is usable, so each drawn template
            // is read back as a table and must hold more than three lines.
            QVERIFY(ReadTemplateStream(buffer, 0, table).Ok());
            QVERIFY(table.LineCount() > 3);
        }
        QVERIFY(!rows.next());
        // Ends the select before CopyTypeTemplates writes, so that no read statement stays active
        // on the database.
        rows.finish();

        // A new top-level type receives the stored defaults.
        QCOMPARE(CopyTypeTemplates(QXDatabaseName, QStringLiteral("T9")), 5);
        // The copy's id is the type's id with a letter added: T9 gives T9N in the lending table,
        // and its content is that of default 200700000010, the lending slip.
        QSqlQuery copied = OpenSqlOnDatabase(
            QXDatabaseName, QStringLiteral("SELECT PRINT_TABLE FROM SYS_PRINT_ARCHIVE_LEND_TABLE WHERE PRINT_ID = ?"),
            {QStringLiteral("T9N")});
        QVERIFY(copied.next());
        QCOMPARE(copied.value(0).toByteArray(), DefaultTemplateStream(QStringLiteral("200700000010")));
    }

    void templateAlreadyStored_data() { QxTest::AddBackendRows(); }
    void templateAlreadyStored()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        const QString folder = settings.Path(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < DefaultTemplates().size(); ++i)
            QVERIFY(!writeTemplate(folder, DefaultTemplates()[i], templateBytes(i)).isEmpty());
        // The third template's id is already taken, so storing it fails although its file is
        // readable.
        QVERIFY(Exec(QStringLiteral("INSERT INTO SYS_PRINT_ARCHIVE_TABLE (PRINT_ID, PRINT_INDEX, PRINT_NAME) "
                                    "VALUES (?, ?, ?)"),
                     {QStringLiteral("200700000009"), QStringLiteral("200700000009"), QStringLiteral("旧")}));
        TMessageRecorder rec;
        TEnrolForm form;
        form.TemplateFolder = folder;
        fillGood(form);
        answerNumbering();
        form.Button_Ok->click();
        QCOMPARE(rec.LastText(), TemplateErrorText);
        QCOMPARE(form.result(), 1);
        // Two templates stored before the clash plus the row that was there make three; the fourth
        // and fifth are not reached.
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_ARCHIVE_TABLE")), 3);
        QCOMPARE(Text(QStringLiteral("SELECT PRINT_NAME FROM SYS_PRINT_ARCHIVE_TABLE WHERE PRINT_ID = ?"),
                      {QStringLiteral("200700000009")}),
                 QStringLiteral("旧"));
    }

    // The warning box hands the focus to the field it names: that field is the highlighted
    // one, gets the keys and holds them to its length, whichever way the text comes in.
    void limitHoldsAfterWarning_data() { AddInputPathRows(); }
    void limitHoldsAfterWarning()
    {
        QFETCH(int, path);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        TEnrolForm form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Only the user name is missing, so the warning must name QXEdit5.
        fill(form, QStringLiteral("某市档案馆"), QStringLiteral("ADM"), QString(), QStringLiteral("pw"),
             QStringLiteral("pw"));
        // The focus starts in another field, so finding it in QXEdit5 later can only be the work
        // of the warning.
        form.QXEdit1->setFocus();
        QString shown;
        // Arranged before the key press, because the box opens inside it and holds up the test
        // until it is closed.
        CloseNextBox(&shown);
        // The key goes to the window and not to a particular field, so it takes the path of a real
        // key press. F3 confirms the form like Button_Ok.
        QTest::keyClick(form.windowHandle(), Qt::Key_F3);
        QCOMPARE(shown, QStringLiteral("必须输入用户姓名"));

        QVERIFY(form.isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), form.QXEdit5);
        // The highlight has to move together with the focus: the new field has the focus colour
        // and the old one is back to the default.
        QCOMPARE(form.QXEdit5->Color(), DefaultColorOnFocus());
        QCOMPARE(form.QXEdit1->Color(), DefaultEditColor());
        // The text is given to the form, not to a field, so it lands wherever the focus really is.
        // The last comparison shows that nothing of it reached the organisation.
        PutText(&form, TInputPath(path), text);
        QCOMPARE(form.QXEdit5->text(), kept);
        QCOMPARE(form.QXEdit1->text(), QStringLiteral("某市档案馆"));
    }

    // The rows are written by plain statements: a value wider than its column in GBK bytes
    // is refused before anything is stored, and the focus goes to its field. (PostgreSQL
    // counts characters, so the Chinese names below would fit its columns.)
    void tooWideValueStoresNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // A Chinese character takes two bytes in GBK, so 21 of them make 42 bytes where 40
            // fit. The id is one over its 6, and the names are 22 and 21 bytes against 20.
            row("organisation 42 bytes") << "QXEdit1" << QString(21, u'档');
            row("user id 7 bytes") << "QXEdit4" << "ABCDEFG";
            row("user name 22 bytes") << "QXEdit5" << QString(11, u'张');
            // Ten double-byte characters and one single-byte letter: one byte too many, which a
            // check that counted characters as pairs could miss.
            row("user name 21 bytes") << "QXEdit5" << (QString(10, u'张') + u'x');
        });
    }
    void tooWideValueStoresNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        TMessageRecorder rec;
        TEnrolForm form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        fillGood(form);
        // The value has to arrive longer than the field lets a user type, because the check made
        // on confirming is what is tested. The field is found by object name, the same name the
        // focus is compared with below.
        form.findChild<TQXEdit*>(field)->SetText(value);
        form.Button_Ok->click();

        QCOMPARE(rec.Texts(), QStringList{QStringLiteral("数据太大,不能保存数据")});
        QCOMPARE(QApplication::focusWidget()->objectName(), field);
        QVERIFY(form.isVisible());
        QVERIFY(!IsSystemAdmin);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_COMPANY_TABLE")), 0);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")), 0);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE")), 0);
    }

    // Exactly as wide as the columns: stored whole.
    void valuesAsWideAsTheirColumnsAreStored_data() { QxTest::AddBackendRows(); }
    void valuesAsWideAsTheirColumnsAreStored()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        TMessageRecorder rec;
        answerNumbering();
        TEnrolForm form;
        form.TemplateFolder = settings.Path(QStringLiteral("none"));
        form.show();
        // Each value sits exactly on its limit: 20 × 2 = 40 bytes for the organisation, 6 for the
        // id and 9 × 2 + 2 = 20 for the user name.
        fill(form, QString(20, u'档'), QStringLiteral("ABCDEF"), QString(9, u'张') + QStringLiteral("xy"),
             QStringLiteral("pw"), QStringLiteral("pw"));
        form.Button_Ok->click();
        QCOMPARE(form.result(), 1);
        QCOMPARE(Text(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE")), QString(20, u'档'));
        QCOMPARE(Text(QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("ABCDEF")}),
                 QString(9, u'张') + QStringLiteral("xy"));
    }

    void userIdIsUpperCaseAndLimited_data() { QxTest::AddBackendRows(); }
    void userIdIsUpperCaseAndLimited()
    {
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        TEnrolForm form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.QXEdit4->setFocus();
        // Seven lower-case keys are typed; the field turns them into capitals and drops the
        // seventh, the z.
        QTest::keyClicks(form.QXEdit4, QStringLiteral("adm1x9z"));
        QCOMPARE(form.QXEdit4->text(), QStringLiteral("ADM1X9"));
    }

    // The id of an ordinary user is taken over; when the new row cannot be written the old one stays.
    // Whichever write of the enrolment fails, nothing of it is stored and the old user stays.
    void failedUserWriteKeepsTheOldUser_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("refusedTable");
        QTest::addColumn<QString>("message");
        const QString userFailed = QStringLiteral("用户注册错误");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // A refused organisation row has a message of its own, while the user and rights rows
            // share one.
            row("organisation row") << QStringLiteral("SYS_COMPANY_TABLE") << QStringLiteral("单位名称注册错误");
            row("user row") << QStringLiteral("SYS_USER_TABLE") << userFailed;
            row("rights rows") << QStringLiteral("SYS_RIGHT_TABLE") << userFailed;
        });
    }
    void failedUserWriteKeepsTheOldUser()
    {
        QFETCH(QString, refusedTable);
        QFETCH(QString, message);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        // Added before the trigger exists, since the trigger would refuse this insert too in the
        // "user row" case.
        AddUser(QStringLiteral("ADM"), QStringLiteral("职员"), QStringLiteral("x"));
        // PostgreSQL needs a separate function for a trigger, while SQLite takes the body inline.
        // Both refuse inserts only, so removing the old user can succeed before the new row fails,
        // and the old name must then come back through a rollback.
        if (db.IsPostgres()) {
            QVERIFY(Exec(QStringLiteral("CREATE FUNCTION REFUSE_ROWS() RETURNS trigger LANGUAGE plpgsql AS "
                                        "$$ BEGIN RAISE EXCEPTION 'refused'; END $$")));
            // The table name is put into the text with arg(), because a bound value cannot stand
            // for a table.
            QVERIFY(Exec(QStringLiteral("CREATE TRIGGER REFUSE_ROWS BEFORE INSERT ON %1 "
                                        "FOR EACH ROW EXECUTE FUNCTION REFUSE_ROWS()").arg(refusedTable)));
        } else {
            QVERIFY(Exec(QStringLiteral("CREATE TRIGGER REFUSE_ROWS BEFORE INSERT ON %1 "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(refusedTable)));
        }
        TMessageRecorder rec;
        TEnrolForm form;
        form.show();
        fillGood(form);
        form.Button_Ok->click();

        QCOMPARE(rec.Texts(), QStringList{message});
        QCOMPARE(form.result(), 0);
        QVERIFY(!IsSystemAdmin);
        QCOMPARE(Text(QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("ADM")}),
                 QStringLiteral("职员"));
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE")), 0);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_COMPANY_TABLE")), 0);
        // The connection is left outside any transaction: a later enrolment stores everything.
        QVERIFY(Exec(QStringLiteral("DROP TRIGGER REFUSE_ROWS") + (db.IsPostgres() ? QStringLiteral(" ON ") + refusedTable
                                                                                 : QString())));
        // The same form is used again with its fields still filled, so the second click repeats
        // the enrolment that was just refused.
        rec.Clear();
        form.TemplateFolder = settings.Path(QStringLiteral("none"));
        answerNumbering();
        form.Button_Ok->click();
        QCOMPARE(form.result(), 1);
        QCOMPARE(Text(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE")), QStringLiteral("某市档案馆"));
        QCOMPARE(Text(QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = ?"), {QStringLiteral("ADM")}),
                 QStringLiteral("管理员"));
    }

    void closeEndsUnconfirmed_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("key");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("F4") << int(Qt::Key_F4);
            row("Esc") << int(Qt::Key_Escape);
        });
    }
    void closeEndsUnconfirmed()
    {
        QFETCH(int, key);
        TSettingsFixture settings;
        QX_OPEN_TEST_SCHEMA(db);
        TMessageRecorder rec;
        TEnrolForm form;
        form.show();
        // All fields are valid, so a confirmation by mistake would write rows; the empty user
        // table shows that the key only closes the form.
        fillGood(form);
        form.QXEdit1->setFocus();
        QTest::keyClick(form.QXEdit1, Qt::Key(key));
        // Closing gives 2, distinct from 1 for an enrolment and from 0 for a form that has not
        // ended.
        QCOMPARE(form.result(), 2);
        QVERIFY(rec.IsEmpty());
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")), 0);
    }
};

// The test class is defined in this source file, so the code moc generates for it has to be
// included here, after the class.
QTEST_MAIN(TestEnrol)
#include "test_enrol.moc"
