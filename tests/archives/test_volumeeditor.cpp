// The volume editor on a volume query set up as the archive workspace sets up its
// own: the field rows of top-level type 001, the workspace's duplicate checks and
// insert rules, shared with the query.
#include "ArchiveTypeFixture.h"
#include "EditArchivesFormUnit.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "DateFormUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SelectNewEditFormUnit.h"
#include "SetStatusFormUnit.h"
#include "SlotLayoutUnit.h"
#include "SqlHelpers.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include "TextInput.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QCalendarWidget>
#include <memory>

namespace {

// The subselect adds the type's name to the volume's own columns. There is no WHERE, so volumes of
// other types are in the query too. The order by record id is what the tests count on when they
// take K1 as the first volume and K2 as the one after it.
const QString VolumeSelect = QStringLiteral(
    "SELECT QX_ARCHIVE_MASTER_TABLE.*, (SELECT T.ARCHIVE_TYPE_NAME FROM QX_ARCHIVE_TYPE_TABLE T WHERE "
    "T.ARCHIVE_TYPE_ID = QX_ARCHIVE_MASTER_TABLE.ARCHIVE_TYPE_ID) AS ARCHIVE_TYPE_NAME "
    "FROM QX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID");

using QxTest::Exec;
using QxTest::Press;
using QxTest::Text;

// Writes a volume straight into the table, past the insert rules and the duplicate checks. The
// title is derived from the number, so "V-1" gives "卷 V-1". TEXT_FIELD3 is the same for all
// volumes made here, so a copy of one runs into the 档号 question. A verifier is stored for verified
// volumes only.
bool addVolume(const QString& key, const QString& type, const QString& number, const QString& status = "未审核",
               const QString& creator = "老王", const QString& date = "2020-01-01")
{
    return Exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
                "STATUS, CREATE_NAME, CREATE_DATE, VERIFY_NAME, TEXT_FIELD3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {key, type, number, QString("卷 ") + number, status, creator, QDate::fromString(date, Qt::ISODate),
                 status == "已审核" ? QVariant("审核人") : QVariant(QString()), "永久"});
}

// Defines a field for top-level type 001. The editor gets these rows through the fixture's
// fieldRows, so they have to be added before build() reads them.
bool addFieldRow(const QString& field, const QString& caption, const QString& type, const QString& find, int order)
{
    return Exec("INSERT INTO SYS_ARCHIVE_FIELD_TABLE (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, "
                "FIELD_FIND_TYPE, FIELD_ORDER, FIELD_ITERATION) VALUES ('001', ?, ?, ?, ?, ?, 0)",
                {field, caption, type, find, order});
}

// The workspace's arrangement of one top-level type, with the editor over it.
struct TEditorFixture {
    // setup keeps the addresses of query and fieldRows, so the fixture has to stay where it is
    // once build() has run.
    TQXQuery query;
    TQXQuery fieldRows;
    TCheckDataArray checks;
    TInsertDataArray rules;
    TVolumeEditorSetup setup;
    // Declared last and so destroyed first, while the queries that the editor was given through
    // setup still exist.
    std::unique_ptr<TEditArchivesForm> form;

    // Mode as the workspace read it; the workspace builds no number check in mode 3.
    void build(int mode, bool autoNumber)
    {
        // A global that outlives the fixture; the test class puts it back to 0 in cleanup().
        NumberingMode = mode;
        // Makes a check on one column that looks for the entered value in the volume table. With
        // ask set, a repeated value raises a question that the user may answer with yes; otherwise
        // the save is refused.
        auto check = [](const QString& field, const QString& head, const QString& message, bool ask) {
            TCheckData c;
            c.Fields[0] = {field, field, QString(), QString(), QStringLiteral("C")};
            c.KeyField = field;
            c.SelectHead = head;
            c.Message = message;
            c.IsDuplicateCheck = true;
            c.AskInstead = ask;
            return c;
        };
        if (mode <= 2)
            checks.Append(check("ARCHIVE_ID", "SELECT ARCHIVE_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE ", "档案编号重复", false));
        // The order counts: the copy of a verified volume repeats both the number and the 档号, and
        // the test expects the number's refusal alone, without this question.
        checks.Append(check("TEXT_FIELD3", "SELECT ARCHIVE_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE ", "档号重复,是否保存", true));
        checks.Append(check("ARCHIVE_RECORD_ID", "SELECT ARCHIVE_RECORD_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE ",
                            "纪录编号重复", false));
        // Appends to the fixture's rules directly. digits and prefix matter to the numbering rules
        // and keep their defaults for the fixed values.
        auto rule = [this](const QString& field, const QString& kind, const QString& v, int digits = 0,
                           const QString& prefix = {}) {
            TInsertData r;
            r.FieldName = field;
            r.Kind = kind;
            r.Value = v;
            r.Digits = digits;
            r.Prefix = prefix;
            rules.Append(r);
        };
        // The values are taken from the globals now, so the user, workstation and date have to be
        // set before build(); init() sees to that. The record id gets the workstation number as
        // its prefix.
        rule("ARCHIVE_RECORD_ID", "T", QString(), 12, WorkstationNumber);
        rule("CREATE_NAME", "A", CurrentUserName);
        rule("CREATE_DATE", "A", ServerDateText);
        rule("STATUS", "A", "未审核");
        // Ten digits including the year: 2024 and a six-digit count, as in 2024000013. Without
        // this rule the tests type the number themselves.
        if (autoNumber)
            rule("ARCHIVE_ID", "Y", QString(), 10);

        query.setObjectName("Query");
        query.SetDatabaseName(QXDatabaseName);
        query.SetTableName("QX_ARCHIVE_MASTER_TABLE");
        query.SetSql(VolumeSelect);
        // Checks and rules are complete by this point, and the same arrays go into setup below, so
        // the query and the editor work from the same entries.
        query.SetCheckData(checks);
        query.SetInsertData(rules);
        query.ActiveStatus = true;
        query.SetStatusEditValue("未审核");
        // Cuts year and month out of the ISO date: "2024-06-15" gives "202406". A test that needs
        // another year overwrites it after build().
        query.YearMonthValue = ServerDateText.left(4) + ServerDateText.mid(5, 2);
        query.UserNameValue = CurrentUserName;
        query.WorkDateValue = ServerDateText;
        // Volumes have to be in the table before this point to be seen by the editor. Fetching the
        // rest as well makes RecordCount() the full number of volumes.
        query.OpenQuery();
        query.FetchAll();

        fieldRows.SetDatabaseName(QXDatabaseName);
        // Sorted by FIELD_ORDER, which also decides which edit comes after which when Enter moves
        // the focus.
        fieldRows.SetSql("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER", {"001"});
        fieldRows.OpenQuery();
        fieldRows.FetchAll();

        setup.Query = &query;
        setup.FieldRows = &fieldRows;
        // New volumes go under this second-level type, while the field definitions and value lists
        // come from its top-level type 001.
        setup.VolumeTypeId = "001002";
        setup.VolumeTypeName = "长期";
        setup.RootTypeId = "001";
        setup.RootTypeName = "文书档案";
        setup.ArchiveIdCaption = "档案编号";
        setup.ArchiveNameCaption = "档案名称";
        setup.CheckData = checks;
        setup.InsertData = rules;
        setup.AutoNumberVolumes = autoNumber;
        // The tests add, copy and verify through the buttons, which they expect to find enabled.
        setup.Rights.Add = true;
        setup.Rights.Verify = true;
    }

    // Builds the editor from setup as it is now, so changes such as OpenMode have to be made
    // between build() and this call. The fixture keeps ownership; the returned pointer is good
    // until the next show() or the end of the fixture.
    TEditArchivesForm* show()
    {
        form = std::make_unique<TEditArchivesForm>(setup);
        form->show();
        // A window that does not come up is only reported as a warning, and the test goes on to
        // its own checks.
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("editor not exposed");
        return form.get();
    }

    // Usable after show() only, since it reads the form. Gives null for an unknown control name or
    // for a control that is not a line edit.
    QLineEdit* edit(const QString& name) const { return qobject_cast<QLineEdit*>(form->Slots->Control(name)); }
};

// Types the text into the edit as the user does, one key at a time (ASCII only).
void typeInto(QLineEdit* edit, const QString& text)
{
    // The old text is selected and deleted first, so the typed text replaces it instead of being
    // added to it; an empty text just clears the edit.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text)
        QTest::keyClick(edit, c.toLatin1());
}

} // namespace

// A typical test fills the type tree, writes its volumes, calls build() and show() on a
// TEditorFixture, and presses the editor's buttons. It then compares three places: the messages
// recorded, the state of the query, and the stored rows. The message recorder is created before
// the editor, so that messages from its opening are caught as well.
class TestVolumeEditor : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row too. The user differs from 老王, the default creator in addVolume,
    // so a test can tell whether a copied volume took the current user or kept the old one.
    void init()
    {
        CurrentUserName = "小李";
        WorkstationNumber = "7";
        ServerDateText = QDate::currentDate().toString(Qt::ISODate);
    }
    // build() leaves its mode in the global, which the next test would otherwise start with.
    void cleanup() { NumberingMode = 0; }

    // The scope of the archive-number check by numbering mode, adding under 001002:
    // 001001 shares the top-level type, 002001 does not.
    void numberingScope_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("refused");
        struct Row {
            int mode;
            const char* number;
            bool refused;
            const char* name;
        };
        // Mode 0 looks through the whole table, mode 1 through the volumes under the same
        // top-level type, mode 2 through those of the same type, and mode 3 does not check. So A-1
        // under 001001 is refused for 001002 in mode 1 but accepted in mode 2.
        const Row rows[] = {
            {0, "A-1", true, "mode 0, same top level"},      {0, "B-1", true, "mode 0, other top level"},
            {1, "A-1", true, "mode 1, same top level"},      {1, "B-1", false, "mode 1, other top level"},
            {1, "C-1", true, "mode 1, same type"},           {2, "A-1", false, "mode 2, sibling type"},
            {2, "C-1", true, "mode 2, same type"},           {3, "C-1", false, "mode 3, same type"},
        };
        // Rows are made for each backend, so the eight cases run in full on every database
        // available to the test.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const Row& r : rows)
                row(r.name) << r.mode << QString(r.number) << r.refused;
        });
    }
    // Three volumes with different numbers stand in three places of the type tree; the test then
    // adds one more under 001002 with a number that is already taken somewhere.
    void numberingScope()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, mode);
        QFETCH(QString, number);
        QFETCH(bool, refused);
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(addVolume("K1", "001001", "A-1"));
        QVERIFY(addVolume("K2", "002001", "B-1"));
        QVERIFY(addVolume("K3", "001002", "C-1"));
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(mode, false);
        f.setup.OpenMode = TVolumeEditorOpenMode::Add;
        TEditArchivesForm* form = f.show();
        // With OpenMode Add the editor starts the insert by itself; no button has been pressed
        // yet, and the type is already filled in from setup.
        QVERIFY(f.query.Inserting());
        QCOMPARE(f.query.Text("ARCHIVE_TYPE_ID"), QString("001002"));
        // QXDBEdit41 is the edit for ARCHIVE_ID; the other fields' edits have the column name in
        // theirs.
        typeInto(f.edit("QXDBEdit41"), number);
        typeInto(f.edit("QXDBEdit_ARCHIVE_NAME"), "T1");
        const bool saved = Press(form->button_save);
        QCOMPARE(saved, !refused);
        QCOMPARE(rec.Texts(), refused ? QStringList{"档案编号重复"} : QStringList{});
        // The number is stored once beforehand in each case, so one row means that nothing was
        // added and two that the new volume was saved.
        QCOMPARE(Text("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = ?", {number}),
                 QString::number(refused ? 1 : 2));
        // A refused save leaves the insert open, so the user can correct the number and try again.
        QCOMPARE(f.query.Inserting(), refused);
        if (refused) {
            QCOMPARE(form->focusWidget(), form->Slots->KeyEdit()); // the number check points at the number
            Press(form->button_cancel);
        }
    }

    // The "Y" rule counts within the year and the numbering scope; a hand-typed number does not disturb it.
    void yearNumber_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("yearMonth");
        QTest::addColumn<QString>("expected");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Under 001002 the 2024 numbers are 12 and 3, so the next is the highest plus one, 13,
            // and not the count of rows. The 50 and 77 lie outside the type, and 2023000099
            // belongs to another year.
            row("mode 2, 2024") << 2 << "202406" << "2024000013";
            row("mode 2, first of 2025") << 2 << "202501" << "2025000001";
            row("mode 1 counts the top level") << 1 << "202406"
                                                                                 << "2024000051";
            // The wider the scope, the higher the start: mode 1 also sees the 50 under 001001 and
            // gives 51, mode 0 sees the 77 under 002001 as well and gives 78.
            row("mode 0 counts all") << 0 << "202406" << "2024000078";
        });
    }
    void yearNumber()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, mode);
        QFETCH(QString, yearMonth);
        QFETCH(QString, expected);
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(addVolume("K1", "001002", "2024000012"));
        // Starts with the year but is no ten-digit number; it has to be passed over, or the next
        // number could not be worked out from the highest one.
        QVERIFY(addVolume("K2", "001002", "2024-A1"));
        QVERIFY(addVolume("K3", "001002", "2024000003"));
        QVERIFY(addVolume("K4", "001001", "2024000050"));
        QVERIFY(addVolume("K5", "002001", "2024000077"));
        QVERIFY(addVolume("K6", "001002", "2023000099"));
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(mode, true);
        // Set after build(), which filled in the current month, and before the add button, which
        // is when the number is drawn.
        f.query.YearMonthValue = yearMonth;
        TEditArchivesForm* form = f.show();
        QVERIFY(Press(form->Button_add));
        QVERIFY(rec.IsEmpty());
        // The number is in the record as soon as the insert starts, before anything is saved.
        QCOMPARE(f.query.Text("ARCHIVE_ID"), expected);
        typeInto(f.edit("QXDBEdit_ARCHIVE_NAME"), "T1");
        QVERIFY(Press(form->button_save));
        // Finding the volume by its number shows that the number was stored as drawn and that the
        // volume went under the type from setup.
        QCOMPARE(Text("SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = ?", {expected}),
                 QString("001002"));
    }

    void requiredFields_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Blanks count as no input. The other field is filled properly in both rows, so the
            // message can come from the field under test alone.
            row("number of blanks") << "   " << "T1" << "必须输入档案编号"
                                                                     << "QXDBEdit41";
            row("title of blanks") << "N-1" << "  " << "必须输入档案名称"
                                                                    << "QXDBEdit_ARCHIVE_NAME";
        });
    }
    void requiredFields()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, number);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(2, false);
        f.setup.OpenMode = TVolumeEditorOpenMode::Add;
        TEditArchivesForm* form = f.show();
        typeInto(f.edit("QXDBEdit41"), number);
        typeInto(f.edit("QXDBEdit_ARCHIVE_NAME"), title);
        QVERIFY(!Press(form->button_save));
        QCOMPARE(rec.Texts(), QStringList{message});
        QVERIFY(f.query.Inserting());
        // Asks for the focus of the application, not just of the form, so the cursor is really in
        // the field that the message is about.
        QCOMPARE(QApplication::focusWidget(), f.form->Slots->Control(focused));
        // The table has no volumes at the start of this test, so zero means that nothing was
        // written.
        QCOMPARE(Text("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE"), QString("0"));
        Press(form->button_cancel);
    }

    // Pasted and dropped text is cut where the column's width in GBK bytes ends, so that
    // the save takes it instead of refusing it.
    void overlongTextIsCut_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        // 240 characters take 480 bytes in GBK at two bytes each. The 90 that are kept take 180.
        const QString title = QString(240, QChar(u'档'));
        // Mixes one-byte and two-byte characters, so that the limit falls in the middle of a
        // character.
        const QString mixed = QString(200, QChar(u'a')) + QString(100, QChar(u'案'));
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const char* how : {"paste", "drop"})
                row(QString(how) + " into the title") << QString(how) << "QXDBEdit_ARCHIVE_NAME" << "ARCHIVE_NAME"
                    << title << title.left(90);
            // 255 bytes: 200 letters and 27 characters, the half character at the end is left out.
            row("paste into the note") << "paste" << "QXDBEdit_TEXT_NOTE" << "TEXT_NOTE" << mixed << mixed.left(227);
        });
    }
    void overlongTextIsCut()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, how);
        QFETCH(QString, control);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QVERIFY(QxTest::FillArchiveTypeTree());
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(2, false);
        f.setup.OpenMode = TVolumeEditorOpenMode::Add;
        TEditArchivesForm* form = f.show();
        typeInto(f.edit("QXDBEdit41"), "N-1");
        // The title is required for the save. When the title itself is under test, it is filled by
        // the paste or drop below instead.
        if (column != "ARCHIVE_NAME")
            typeInto(f.edit("QXDBEdit_ARCHIVE_NAME"), "T1");
        QLineEdit* edit = f.edit(control);
        QVERIFY(edit);
        QxTest::PutInto(edit, how, text);
        // The cut has to show in the edit and in the record alike; if the record kept the long
        // text, the save would work with something that the user does not see.
        QCOMPARE(edit->text(), kept);
        QCOMPARE(f.query.Text(column), kept);
        QVERIFY(Press(form->button_save));
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join(" | ")));
        // Needs no WHERE, because the volume just saved is the only one in the table.
        QCOMPARE(Text("SELECT " + column + " FROM QX_ARCHIVE_MASTER_TABLE"), kept);
    }

    // Enter in an empty date edit opens the picker; in a filled one the focus moves on.
    void dateEnter_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("picks");
        QTest::addColumn<Qt::Key>("answer"); // F3 confirms the picker, F4 cancels it
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("focused");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("empty, picked") << "" << true << Qt::Key_F3 << "2022-05-06"
                                                                  << "QXDBEdit_TEXT_FIELD1";
            // After a cancel the focus stays on the date edit, so Enter can be pressed again;
            // after a pick it goes on to the next field.
            row("empty, cancelled") << "" << true << Qt::Key_F4 << ""
                                                                     << "QXDBComboEdit_DATE_FIELD1";
            row("filled") << "2021-03-04" << false << Qt::Key_F3
                                                           << "2021-03-04" << "QXDBEdit_TEXT_FIELD1";
        });
    }
    void dateEnter()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, before);
        QFETCH(bool, picks);
        QFETCH(Qt::Key, answer);
        QFETCH(QString, after);
        QFETCH(QString, focused);
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(addFieldRow("ARCHIVE_ID", "档案编号", "String", "T", 1));
        QVERIFY(addFieldRow("ARCHIVE_NAME", "档案名称", "String", "T", 2));
        QVERIFY(addFieldRow("DATE_FIELD1", "归档日期", "Date", "D", 3));
        // Comes right after the date in the field order, which makes its edit the one that the
        // focus should reach.
        QVERIFY(addFieldRow("TEXT_FIELD1", "保管期限", "String", "T", 4));
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(2, false);
        f.setup.OpenMode = TVolumeEditorOpenMode::Add;
        f.show();
        // Written through the query, not typed; the comparison below also shows that the edit
        // follows the record.
        if (!before.isEmpty())
            f.query.SetText("DATE_FIELD1", before);
        QLineEdit* date = f.edit("QXDBComboEdit_DATE_FIELD1");
        QCOMPARE(date->text(), before);
        date->setFocus();
        // The test reads the application's focus widget and active modal window, which depend on
        // the window being active.
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        bool opened = false;
        // A picker that opens is confirmed on 2022-05-06; one that does not is never waited for.
        QTimer picker;
        picker.setInterval(10);
        QObject::connect(&picker, &QTimer::timeout, [&] {
            // The key click below does not return while a picker is open, so the timer answers
            // from inside the picker's event loop. When no picker opens, it finds no modal window
            // and does nothing.
            if (auto* form = qobject_cast<TDateForm*>(QApplication::activeModalWidget())) {
                opened = true;
                // The date is chosen before F4 as well, so the cancelled case shows that a date
                // picked in the calendar is thrown away.
                form->Calendar->setSelectedDate(QDate(2022, 5, 6));
                QTest::keyClick(QApplication::focusWidget(), answer);
            }
        });
        picker.start();
        QTest::keyClick(date, Qt::Key_Return);
        picker.stop();
        QCOMPARE(opened, picks);
        QCOMPARE(f.query.Text("DATE_FIELD1"), after);
        QCOMPARE(f.form->focusWidget(), f.form->Slots->Control(focused));
        QVERIFY(rec.IsEmpty());
        Press(f.form->button_cancel);
    }

    // A value-list edit opens its list on Enter even when it holds text; the pick is written.
    void valueListEnter()
    {
        // The backend name comes from the data row and the database is opened by hand here, with
        // the error text shown if that fails.
        QFETCH(QString, backend);
        QxTest::TestDatabase db(backend);
        QVERIFY2(db.IsOpen(), qPrintable(db.ErrorText()));
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(addFieldRow("ARCHIVE_ID", "档案编号", "String", "T", 1));
        QVERIFY(addFieldRow("ARCHIVE_NAME", "档案名称", "String", "T", 2));
        // "DT" is the find type that gives the edit a value list; its control name starts with
        // QXDBComboEdit_ as for a date.
        QVERIFY(addFieldRow("TEXT_FIELD2", "密级", "String", "DT", 3));
        QVERIFY(Exec("INSERT INTO QX_TEXT_FIELD2_TABLE (ARCHIVE_TYPE_ID, TEXT_FIELD2) VALUES ('001', '秘密')"));
        // A value of another top-level type, put there so that a list without the type filter
        // would show two entries.
        QVERIFY(Exec("INSERT INTO QX_TEXT_FIELD2_TABLE (ARCHIVE_TYPE_ID, TEXT_FIELD2) VALUES ('002', '绝密')"));
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(2, false);
        f.setup.OpenMode = TVolumeEditorOpenMode::Add;
        f.show();
        // A text that is not in the list: it must neither keep the list from opening nor survive
        // the pick.
        f.query.SetText("TEXT_FIELD2", "abc");
        QLineEdit* list = f.edit("QXDBComboEdit_TEXT_FIELD2");
        list->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        QStringList listed;
        // The list has to open here, so a handler for it is enough and no timer is needed. It
        // notes the rows first, then moves to the wanted one and confirms.
        WhenModal<TSelectNewEditForm>([&](TSelectNewEditForm* dialog) {
            for (int r = 0; r < dialog->Query->RecordCount(); ++r)
                listed << dialog->Query->RowValue(r, dialog->Query->FieldIndex("TEXT_FIELD2")).toString();
            dialog->Query->Locate("TEXT_FIELD2", {"秘密"});
            dialog->button_OkClick();
        });
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(listed, QStringList{"秘密"}); // the top-level type's list only
        QCOMPARE(f.query.Text("TEXT_FIELD2"), QString("秘密"));
        QVERIFY(rec.IsEmpty());
        Press(f.form->button_cancel);
    }
    void valueListEnter_data() { QxTest::AddBackendRows(); }

    // Another workstation verifies the volume while it is being edited: the save is refused.
    void verifiedMeanwhile_data() { QxTest::AddBackendRows(); }
    // The stored status is compared again at the save, since the editor's copy of the row was read
    // before the other workstation's change.
    void verifiedMeanwhile()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(addVolume("K1", "001002", "V-1"));
        // A separate connection plays the other workstation, so its update does not pass through
        // the editor's query.
        QVERIFY(db.OpenSecondConnection("other"));
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(2, false);
        f.setup.OpenMode = TVolumeEditorOpenMode::Edit;
        TEditArchivesForm* form = f.show();
        QVERIFY(f.query.Editing());
        typeInto(f.edit("QXDBEdit_ARCHIVE_NAME"), "changed");
        {
            // The query lives in a block of its own, so it is gone before the connection is closed
            // at the end.
            QSqlQuery other(QSqlDatabase::database("other"));
            QVERIFY(other.exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'K1'"));
        }
        QVERIFY(!Press(form->button_save));
        QCOMPARE(rec.Texts(), QStringList{"该档案的状态已经被其他用户修改成 已审核，不能保存您修改后的数据"});
        // The edit stays open after the refusal, so the typed title is not lost, while the stored
        // one below is unchanged.
        QVERIFY(f.query.Editing());
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"),
                 QString("卷 V-1"));
        Press(form->button_cancel);
        QSqlDatabase::database("other").close();
    }

    // A copy of a verified volume: a new, unverified volume of the current user with the
    // same number, which the duplicate check refuses until the number changes.
    void copyVerified_data() { QxTest::AddBackendRows(); }
    void copyVerified()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(addVolume("K1", "001002", "V-1", "已审核", "老王", "2020-01-01"));
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(2, false);
        // OpenMode is left as it is, so the editor opens on the first volume without starting an
        // insert or an edit.
        TEditArchivesForm* form = f.show();
        QVERIFY(form->Button_Copy->isEnabled());
        QVERIFY(Press(form->Button_Copy));
        QVERIFY(f.query.Inserting());
        QCOMPARE(f.query.Text("ARCHIVE_ID"), QString("V-1"));
        QCOMPARE(f.query.Text("STATUS"), QString("未审核"));
        // The panel shows the status of the copy, not that of the verified volume it was made
        // from.
        QCOMPARE(form->Panel3->text(), QString("未审核"));
        QVERIFY(!Press(form->button_save));
        QCOMPARE(rec.Texts(), QStringList{"档案编号重复"});
        // The recorder keeps its messages, so it is emptied to let the next comparison see the
        // second save alone.
        rec.Clear();
        typeInto(f.edit("QXDBEdit41"), "V-2");
        rec.Answer(true); // the copied 档号 is a repeated value: saved all the same
        QVERIFY(Press(form->button_save));
        // The question is the check's message with " ?" added. The number, changed to V-2, is no
        // longer objected to.
        QCOMPARE(rec.Texts(), QStringList{"档号重复,是否保存 ?"});
        QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
        QVERIFY(q.exec("SELECT ARCHIVE_RECORD_ID, STATUS, VERIFY_NAME, CREATE_NAME, CREATE_DATE, ARCHIVE_NAME, "
                       "TEXT_FIELD3, ARCHIVE_TYPE_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'V-2'"));
        QVERIFY(q.next());
        // The copy gets a record id of its own from the insert rule; with K1's id it would collide
        // with the original.
        QVERIFY(q.value(0).toString() != "K1");
        QCOMPARE(q.value(1).toString(), QString("未审核"));
        // The original has a verifier, 审核人, which must not pass to a copy that nobody has
        // verified. Creator and date are taken anew in the same way.
        QCOMPARE(q.value(2).toString(), QString());
        QCOMPARE(q.value(3).toString(), QString("小李"));
        // FieldText turns the value into date text first, so the comparison does not depend on the
        // form in which a database driver returns dates.
        QCOMPARE(TQXQuery::FieldText(q.value(4), QMetaType::QDate), ServerDateText);
        QCOMPARE(q.value(5).toString(), QString("卷 V-1"));
        QCOMPARE(q.value(6).toString(), QString("永久"));
        QCOMPARE(q.value(7).toString(), QString("001002"));
        // The original keeps its status: copying does not touch the volume it starts from.
        QCOMPARE(Text("SELECT STATUS FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), QString("已审核"));
    }

    // "审核[F3]": the chosen status is written unless another workstation changed the stored one first.
    void verify_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("otherVerifies");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("verifier");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("verified") << true << false << "已审核" << "小李" << "";
            row("cancelled") << false << false << "未审核" << "" << "";
            // The verifier stays empty because the other workstation's update in this test sets
            // the status alone; 小李 here would mean that the refused verification had been written
            // after all.
            row("verified elsewhere first") << true << true << "已审核" << ""
                << "该档案的状态已经被其他用户审核成 已审核，请重新打开窗口刷新数据后再审核";
        });
    }
    void verify()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, confirm);
        QFETCH(bool, otherVerifies);
        QFETCH(QString, stored);
        QFETCH(QString, verifier);
        QFETCH(QString, message);
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(addVolume("K1", "001002", "V-1"));
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(2, false);
        TEditArchivesForm* form = f.show();
        QVERIFY(form->button_Ok->isEnabled());
        QCOMPARE(form->button_Ok->text(), QString("审核[F3]"));
        // Has to come after the editor has read the volume; made earlier, the change would show in
        // the editor and there would be no conflict.
        if (otherVerifies)
            QVERIFY(Exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'K1'"));
        QString preselected;
        WhenModal<TSetStatusForm>([&](TSetStatusForm* dialog) {
            preselected = dialog->StatusText();
            // Both ways leave the dialog through its buttons, so it closes in the cancelled case
            // too and the press below can return.
            confirm ? dialog->Button_ok->click() : dialog->Button_Close->click();
        });
        QVERIFY(Press(form->button_Ok));
        // For an unverified volume the dialog offers 已审核 beforehand, so confirming it without a
        // choice verifies the volume.
        QCOMPARE(preselected, QString("已审核"));
        QCOMPARE(rec.Texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(Text("SELECT STATUS FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), stored);
        QCOMPARE(Text("SELECT VERIFY_NAME FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), verifier);
        // After a conflict the panel still shows the old status, since the row is not read again;
        // this is why the message asks for the window to be reopened.
        QCOMPARE(form->Panel3->text(), otherVerifies ? QString("未审核") : stored);
    }

    // Delete goes through the archive deletion service: the volume with its documents and loans, or nothing.
    void deleteVolume_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("deleted");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("unverified") << "未审核" << true;
            row("verified") << "已审核" << false;
        });
    }
    void deleteVolume()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, status);
        QFETCH(bool, deleted);
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(addVolume("K1", "001002", "D-1", status));
        QVERIFY(addVolume("K2", "001002", "D-2"));
        // Gives K1 a document and a loan, so the test can see whether the dependent rows go or
        // stay together with the volume.
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID, "
                     "DETAIL_ARCHIVE_NAME) VALUES ('K1', 'D1', '1', '件')"));
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME) VALUES ('L1', 'K1', '张三')"));
        TMessageRecorder rec;
        // Answers the delete question with yes, so a volume that remains was kept by its status
        // and not by the user.
        rec.Answer(true);
        TEditorFixture f;
        f.build(2, false);
        TEditArchivesForm* form = f.show();
        QCOMPARE(Press(form->button_delete), deleted);
        QCOMPARE(rec.Messages.size(), deleted ? 1 : 2); // the question, then the refusal
        // One expected count for the three tables: either the volume, its document and its loan
        // are gone, or they are still there together.
        const QString left = deleted ? "0" : "1";
        QCOMPARE(Text("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), left);
        QCOMPARE(Text("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), left);
        QCOMPARE(Text("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), left);
        QCOMPARE(f.query.RecordCount(), deleted ? 1 : 2);
        // After the deletion the query stands on the next volume, K2; after a refusal it has not
        // moved.
        QCOMPARE(f.query.Text("ARCHIVE_RECORD_ID"), QString(deleted ? "K2" : "K1"));
    }

    // Delete and verify wait for the volume being added or edited: pressed meanwhile they
    // do nothing, and what was typed stays in the editor, unsaved.
    void deleteAndVerifyWaitForTheEdit_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("adding");
        QxTest::ForEachBackend([](const QxTest::TBackendRow& row) {
            for (const char* button : {"delete", "verify"})
                for (bool adding : {false, true})
                    row(QString::asprintf("%s while %s", button, adding ? "adding" : "editing")) << QString(button)
                        << adding;
        });
    }
    void deleteAndVerifyWaitForTheEdit()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, button);
        QFETCH(bool, adding);
        QVERIFY(QxTest::FillArchiveTypeTree());
        QVERIFY(addVolume("K1", "001002", "V-1"));
        TMessageRecorder rec;
        // With the answers ready, a question that should not come would be followed by the
        // deletion, and the checks below would show it.
        rec.Answers({true, true}); // a question would be answered yes
        TEditorFixture f;
        f.build(2, false);
        f.setup.OpenMode = adding ? TVolumeEditorOpenMode::Add : TVolumeEditorOpenMode::Edit;
        TEditArchivesForm* form = f.show();
        QVERIFY(adding ? f.query.Inserting() : f.query.Editing());
        if (adding)
            typeInto(f.edit("QXDBEdit41"), "V-1"); // the number of another volume: the save's check would refuse
        typeInto(f.edit("QXDBEdit_ARCHIVE_NAME"), "half");
        // A status window that opens is confirmed.
        bool statusAsked = false;
        // A timer is used because no status window is expected; if one opened, it would be
        // confirmed and noted instead of blocking the test.
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<TSetStatusForm*>(QApplication::activeModalWidget())) {
                statusAsked = true;
                dialog->Button_ok->click();
            }
        });
        driver.start();
        // The result of the press is not looked at; what counts is that no message or window came
        // up and that the insert or edit is still open.
        Press(button == "delete" ? form->button_delete : form->button_Ok);
        driver.stop();
        QVERIFY(!statusAsked);
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.Texts().join('|')));
        QVERIFY(adding ? f.query.Inserting() : f.query.Editing());
        QCOMPARE(f.edit("QXDBEdit_ARCHIVE_NAME")->text(), QString("half"));
        QCOMPARE(Text("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE"), QString("1"));
        QCOMPARE(Text("SELECT ARCHIVE_NAME FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), QString("卷 V-1"));
        QCOMPARE(Text("SELECT STATUS FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), QString("未审核"));
        Press(form->button_cancel);
        // Cancelling an insert removes the unsaved volume from the query, and cancelling an edit
        // keeps K1, so one volume is left either way.
        QCOMPARE(f.query.RecordCount(), 1);
    }

    // "首条" shows the first volume's type path; the status panel follows the volume.
    void firstShowsTypePath_data() { QxTest::AddBackendRows(); }
    void firstShowsTypePath()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        // A verified volume three levels down and an unverified one two levels down, so that path,
        // status and colour all change from one to the other.
        QVERIFY(addVolume("K1", "001001001", "F-1", "已审核"));
        QVERIFY(addVolume("K2", "001002", "F-2"));
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(2, false);
        // Moves to K2 before the editor opens; otherwise the first-volume button would have
        // nowhere to go.
        f.query.Last();
        TEditArchivesForm* form = f.show();
        QCOMPARE(form->Label24->text(), QString("文书档案 长期"));
        // An unverified status is shown in red; the verified volume below must have some other
        // colour.
        QCOMPARE(form->Panel3->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QVERIFY(Press(form->button1_first));
        QCOMPARE(form->Label24->text(), QString("文书档案 永久 2020年"));
        QCOMPARE(form->Panel3->text(), QString("已审核"));
        QVERIFY(form->Panel3->palette().color(QPalette::WindowText) != QColor(255, 0, 0));
        QVERIFY(rec.IsEmpty());
    }

    // The editor over a type with twelve defined fields, written out to look at.
    void screenshot()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::FillArchiveTypeTree());
        struct R {
            const char* field;
            const char* caption;
            const char* type;
            const char* find;
            int order;
        };
        // The order numbers have gaps, such as 3, 5 and 11, 13, 21: they say what comes first, not
        // in which place a field stands.
        const R rows[] = {{"ARCHIVE_ID", "档案编号", "String", "T", 1},     {"ARCHIVE_NAME", "档案名称", "String", "T", 2},
                          {"DATE_FIELD1", "归档日期", "Date", "D", 3},      {"TEXT_FIELD1", "保管期限", "String", "DT", 5},
                          {"TEXT_FIELD2", "密级", "String", "DT", 6},       {"TEXT_FIELD3", "档号", "String", "T", 7},
                          {"NUMBER_FIELD1", "页数", "Float", "T", 8},        {"TEXT_FIELD4", "责任者", "String", "T", 9},
                          {"DATE_FIELD2", "形成日期", "Date", "D", 10},      {"TEXT_FIELD5", "存放位置", "String", "DT", 11},
                          {"NUMBER_FIELD2", "件数", "Float", "T", 13},       {"TEXT_NOTE", "备注", "String", "T", 21}};
        for (const R& r : rows)
            QVERIFY(addFieldRow(r.field, r.caption, r.type, r.find, r.order));
        QVERIFY(addVolume("K1", "001002", "W-1"));
        TMessageRecorder rec;
        TEditorFixture f;
        f.build(2, false);
        TEditArchivesForm* form = f.show();
        QCOMPARE(f.fieldRows.RecordCount(), 12);
        // The control name follows from the field: value lists and dates get QXDBComboEdit_ and
        // the column name, ARCHIVE_ID gets the fixed QXDBEdit41, and the others QXDBEdit_ and the
        // column name. TEXT_FIELD2 with "DT" is thus QXDBComboEdit_TEXT_FIELD2.
        for (const R& r : rows)
            QVERIFY2(form->Slots->Control(QString(r.find) == "DT" || QString(r.find) == "D"
                                              ? QString("QXDBComboEdit_") + r.field
                                              : QString(r.field) == "ARCHIVE_ID" ? QString("QXDBEdit41")
                                                                                 : QString("QXDBEdit_") + r.field)
                         ->isVisible(),
                     r.field);
        // Without this variable no picture is written and the test just checks that the controls
        // are visible. The backend's name in the file name keeps one run from overwriting
        // another's picture.
        const QString dir = qEnvironmentVariable("QX_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(form->grab().save(QDir(dir).filePath("volumeeditor-" + db.Backend() + ".png")));
        QVERIFY(rec.IsEmpty());
    }
    void screenshot_data() { QxTest::AddBackendRows(); }

    // Calls the scope function directly, without a database or an editor, and has no data rows, so
    // it runs once.
    void numberingScope_mode2WithoutType()
    {
        TMessageRecorder rec;
        TCheckDataArray checks;
        checks.SetLength(1);
        // Mode 2 limits the check to one type, so a type is needed. Two blanks count as none: the
        // user gets a message, and EAbort stops the caller before a check without a proper scope
        // can run.
        QVERIFY_THROWS_EXCEPTION(EAbort, ApplyNumberingScope(checks, {}, false, 2, "  ", QString()));
        QCOMPARE(rec.Texts(), QStringList{"错误的档案类别"});
    }
};

QX_TEST_MAIN(TestVolumeEditor)
#include "test_volumeeditor.moc"
