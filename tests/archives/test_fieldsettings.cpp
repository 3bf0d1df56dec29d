// The field settings of a top-level type: the slot field dialog's checks and writes, and the
// settings windows of volumes and documents around it, on a real database.
#include "ModalDriver.h"
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SelectArchiveFieldFormUnit.h"
#include "SetArchiveFieldFormUnit.h"
#include "SetTitleNameFormUnit.h"
#include "SlotPreviewUnit.h"
#include "SqlHelpers.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Both openSlot and rowOf work on this type alone. Type "002" exists only to own one row, which
// shows that captions and columns are kept apart per type.
const QString TypeId = QStringLiteral("001");
const QString VolumeTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
const QString DocumentTable = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");

using QxTest::Exec;

// Widths are fixed at 50 and 20 for every seeded row, whatever its column type. A row the dialog
// has rewritten can therefore be told from a seeded one, for example a date column going from
// 50|20 to 0|10. A failed QVERIFY in here leaves only this helper; the calling test runs on with
// the failure recorded.
void addRow(const QString& table, const QString& typeId, const QString& column, const QString& caption, int order,
            const QString& findType = QStringLiteral("T"), const QString& fieldType = QStringLiteral("String"),
            int iteration = 0, const QString& orderType = QStringLiteral("否"))
{
    // The table name has to be joined into the text because an identifier cannot be a bound
    // parameter; the values are bound.
    QVERIFY(Exec("INSERT INTO " + table +
                     " (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, "
                     "FIELD_FIND_TYPE, FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {typeId, column, caption, fieldType, 50, 20, findType, orderType, order, iteration}));
}

// A volume type as an administrator leaves it, and a second type that uses a caption of its own.
// The types the rows belong to, as the type window leaves them.
void addTypes()
{
    // The count makes a repeated call harmless: tests call this directly, and again through
    // fillVolumeType and openSlot. It also means that a type deleted by a test comes back with the
    // next openSlot.
    for (const char* id : {"001", "002"})
        if (QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?",
                             {QString(id)})
            == 0)
            QVERIFY(Exec("INSERT INTO QX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) VALUES (?, ?, 'G001')",
                         {QString(id), QStringLiteral("类别") + id}));
}

// The prefix and the table belong together: nothing with VolumeTable, "DETAIL_" with
// DocumentTable. For type "001" the rows fill slots 1, 2, 5, 6, 8, 9 and 21, so tests use slots
// such as 3, 4, 7, 10, 12 and 20 as empty ones.
void fillVolumeType(const QString& prefix = QString(), const QString& table = VolumeTable)
{
    addTypes();
    addRow(table, TypeId, prefix + "ARCHIVE_ID", "档案编号", 1);
    addRow(table, TypeId, prefix + "ARCHIVE_NAME", "档案名称", 2);
    addRow(table, TypeId, prefix + "DATE_FIELD1", "档案日期", 5, "D", "Date");
    // The one seeded row that differs from the defaults in find type, order type and iteration at
    // once, so slot 6 shows whether the dialog reads and keeps all three.
    addRow(table, TypeId, prefix + "TEXT_FIELD1", "存放位置", 6, "DT", "String", 1, "是");
    addRow(table, TypeId, prefix + "TEXT_FIELD2", "保密等级", 8);
    addRow(table, TypeId, prefix + "NUMBER_FIELD1", "页数", 9, "T", "Float");
    addRow(table, TypeId, prefix + "TEXT_NOTE", "备注", 21);
    // Type "001" may still use TEXT_FIELD3: the writtenRow test saves it there without a message
    // although this row holds the same column.
    addRow(table, "002", prefix + "TEXT_FIELD3", "责任者", 3);
}

// Every row of the table, one line each, in key order.
QString dump(const QString& table = VolumeTable)
{
    // No filter on the type, so a comparison of two dumps also catches a change to the row of
    // "002". The fixed order makes equal contents give equal text, and an empty table gives an
    // empty string.
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName,
                                    "SELECT ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, "
                                    "FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION "
                                    "FROM " + table + " ORDER BY ARCHIVE_TYPE_ID, FIELD_NAME");
    QStringList lines;
    while (q.next()) {
        QStringList fields;
        // The bound must match the number of selected columns, ten here and eight in rowOf.
        for (int i = 0; i < 10; ++i)
            fields << VariantToText(q.value(i));
        lines << fields.join('|');
    }
    return lines.join('\n');
}

// One row as "caption|type|width|display width|find type|order type|order|iteration"; "" without row.
QString rowOf(const QString& column, const QString& table = VolumeTable)
{
    // The type is always TypeId; rows of "002" cannot be read this way. The position of each part
    // matters to callers: writtenRow takes part 4, counted from 0, as the find type.
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName,
                                    "SELECT FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, "
                                    "FIELD_FIND_TYPE, FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION FROM " +
                                        table + " WHERE ARCHIVE_TYPE_ID = ? AND FIELD_NAME = ?",
                                    {TypeId, column});
    if (!q.next())
        return {};
    QStringList fields;
    for (int i = 0; i < 8; ++i)
        fields << VariantToText(q.value(i));
    return fields.join('|');
}

// The slot dialog as the settings window opens it on a slot, shown.
std::unique_ptr<TSelectArchiveFieldForm> openSlot(int slot, TSlotRecord record = TSlotRecord::Master)
{
    // The type must exist before the dialog saves, since a save for a missing type is refused. A
    // test that deletes the type has to do so after this call.
    addTypes();
    // The window only serves to preset the dialog: it is never shown, gets no definitions query,
    // and is destroyed on return while the dialog lives on with the caller. The window and the
    // dialog must be of the same kind, volume or document.
    std::unique_ptr<TSetArchiveFieldForm> window(record == TSlotRecord::Detail ? new TSetArchiveDetailFieldForm
                                                                               : new TSetArchiveFieldForm);
    window->ArchiveTypeId = TypeId;
    std::unique_ptr<TSelectArchiveFieldForm> dialog(record == TSlotRecord::Detail ? new TSelectArchiveDetailFieldForm
                                                                                  : new TSelectArchiveFieldForm);
    // The preset needs ArchiveTypeId to find the slot's row, and runs before show so that the
    // dialog appears with its values in place. show rather than a modal run returns at once and
    // lets the test drive the dialog.
    window->PresetSlotDialog(dialog.get(), slot);
    dialog->show();
    return dialog;
}

// Picks an entry of the column list, or types a text that is none ("" leaves the list empty).
void chooseColumn(TSelectArchiveFieldForm* d, const QString& text)
{
    // findText matches the whole text with case, so "3字段" does not find "3字符字段" and takes the
    // typed branch.
    const int at = d->QXComboBox1->findText(text);
    if (!text.isEmpty() && at >= 0) {
        d->QXComboBox1->setCurrentIndex(at);
    } else {
        // The index is cleared first because a change to -1 empties the edit line; in the other
        // order the typed text would be lost.
        d->QXComboBox1->setCurrentIndex(-1);
        d->QXComboBox1->setEditText(text);
    }
}

// What the user does in the dialog: a caption, a column (null: leave it), an input kind (-2: leave it).
void answer(TSelectArchiveFieldForm* d, const QString& caption, const QString& column = QString(), int kind = -2)
{
    // The column goes before the input kind because choosing a column can set the kind box itself;
    // a kind given by the caller must come last to win. A null column leaves the box alone, while
    // an empty one clears it. Kind 0 is direct input, 1 is choice and -1 is no selection.
    d->QXEdit1->SetText(caption);
    if (!column.isNull())
        chooseColumn(d, column);
    if (kind != -2)
        d->QXComboBox2->setCurrentIndex(kind);
}

bool refusedAndOpen(const TSelectArchiveFieldForm* d)
{
    return d->isVisible() && d->result() == 0;
}

// The statement that makes every insert into the table fail, as a lost write would.
void refuseInserts(bool postgres, const QString& table)
{
    // Only inserts are blocked, so a delete before the insert still succeeds and an update of an
    // existing row still goes through. Rows must be seeded before this is called. PostgreSQL needs
    // a separate trigger function, while the other branch puts the body into the trigger itself.
    if (postgres) {
        QVERIFY(Exec("CREATE FUNCTION qx_refuse_insert() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; "
                     "END $$ LANGUAGE plpgsql"));
        QVERIFY(Exec("CREATE TRIGGER qx_refuse BEFORE INSERT ON " + table +
                     " FOR EACH ROW EXECUTE FUNCTION qx_refuse_insert()"));
    } else {
        // ABORT undoes the failed statement but leaves the surrounding transaction open, so a
        // delete made earlier in it comes back only if the caller rolls back.
        QVERIFY(Exec("CREATE TRIGGER qx_refuse BEFORE INSERT ON " + table +
                     " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
}

// The file goes to the temporary directory under a fixed name, so a later run of the same test
// replaces it. The path is returned for the log; no test compares the picture.
QString savePicture(QWidget* w, const QString& name)
{
    const QString file = QDir::temp().filePath(name);
    w->grab().toImage().save(file);
    return file;
}

} // namespace

// Qt Test runs the private slots in order and calls a test once for each row its _data slot adds,
// here at least one per backend. Database tests open their database, create the schema and seed it
// anew in each run, so no rows carry over. The tests without a _data slot open no database.
class TestFieldSettings : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests, so every window built later starts with the interface font.
    void initTestCase()
    {
        ApplyInterfaceFont();
    }

    // Runs before each test row and resets the globals the forms read. onlyAdministrators clears
    // IsSystemAdmin without restoring it, and titleButtonOpensTheWordDialog expects exactly this
    // word in its edit.
    void init()
    {
        IsSystemAdmin = true;
        DetailRecordWord = QStringLiteral("档案明细资料");
    }

    // ---- The slot field dialog -----------------------------------------------------------

    void checks_data()
    {
        // The backend column comes first; the values streamed in for each case below must follow
        // the order of the addColumn calls after it.
        QxTest::AddBackendColumn();
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("column"); // "=": as preset
        QTest::addColumn<int>("kind");       // -2: as preset, -1: none
        QTest::addColumn<QString>("message");
        // %1 takes the caption of the row that already holds the column, not the caption typed
        // into the dialog.
        const QString definedAs = QStringLiteral("该字段已被定义为：%1\r\n不能重复定义");
        // Several cases break two rules at once to fix the order of the checks. Slot 3 with "存放位置"
        // and "2字符字段" repeats the caption of TEXT_FIELD1 and also takes the column of slot 8; the
        // expected message is the one on the caption, so that check runs first. In the same way
        // the unknown column and the slot 1 and slot 21 rules come before the caption.
        const struct {
            const char* name;
            int slot;
            QString caption;
            QString column;
            int kind;
            QString message;
        } cases[] = {
            {"no column", 3, "责任者", "", 0, "必须选择一个字段"},
            {"no column before no input kind", 3, "责任者", "", -1, "必须选择一个字段"},
            {"no input kind", 3, "责任者", "3字符字段", -1, "必须选择输入方式"},
            {"key column outside slot 1", 3, "编号", "编号字段", -2, "第一个字段才能是\"编号字段\""},
            {"first-slot rule before the caption", 3, "存放位置", "编号字段", -2, "第一个字段才能是\"编号字段\""},
            {"note column outside slot 21", 20, "说明", "备注字段", -2, "最后一个字段才能是\"备注字段\""},
            {"last-slot rule before the caption", 20, "存放位置", "备注字段", -2, "最后一个字段才能是\"备注字段\""},
            {"caption of another column", 3, "存放位置", "3字符字段", -2, "字段名称重复"},
            {"caption before a column defined elsewhere", 3, "存放位置", "2字符字段", -2, "字段名称重复"},
            {"typed text that is no entry", 3, "责任者", "13字符字段", -2, "字段类别错误"},
            {"unknown text before the caption check", 3, "存放位置", "TEXT_FIELD3", -2, "字段类别错误"},
            {"column held by another slot", 3, "新字段", "2字符字段", -2, definedAs.arg("保密等级")},
            {"title column outside slot 2", 7, "题名", "名称字段", -2, definedAs.arg("档案名称")},
            {"slot 5 on slot 8's column keeps its row", 5, "日期", "2字符字段", -2, definedAs.arg("保密等级")},
            {"caption kept while the column changes", 8, "保密等级", "7字符字段", -2, "字段名称重复"},
            {"key column removal", 1, "  ", "=", -2, "该字段是关键字段,必须输入字段名称"},
            {"note column removal", 21, "", "=", -2, "该字段是关键字段,必须输入字段名称"},
        };
        // Each case becomes one row per backend, so both the message and the order of the checks
        // have to be the same on all of them.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const auto& c : cases)
                row(c.name) << c.slot << c.caption << c.column << c.kind << c.message;
        });
    }

    // Each refusal shows its one message, keeps the dialog open and its members, and stores nothing.
    void checks()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        QFETCH(int, slot);
        QFETCH(QString, caption);
        QFETCH(QString, column);
        QFETCH(int, kind);
        QFETCH(QString, message);

        // Taken after seeding and before the dialog opens, so opening the dialog is also held to
        // writing nothing.
        const QString before = dump();
        auto d = openSlot(slot);
        // The members are filled by the preset and must change only on a successful save; a
        // refusal that had already copied the user's input would show up against these values.
        const QString presetColumn = d->ColumnName;
        const QString presetCaption = d->DisplayName;
        // "=" turns into a null string, which answer takes as "leave the column"; an empty string
        // from the table passes through and clears the box.
        answer(d.get(), caption, column == "=" ? QString() : column, kind);
        TMessageRecorder messages;
        d->Button_ok->click();
        // The whole list is compared, so a second message after the first refusal would fail as
        // well.
        QCOMPARE(messages.Texts(), QStringList{message});
        QVERIFY(refusedAndOpen(d.get()));
        QCOMPARE(d->ColumnName, presetColumn);
        QCOMPARE(d->DisplayName, presetCaption);
        QCOMPARE(dump(), before);
    }

    // What the column and the input kind make of a saved row.
    void writtenRow_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("kind"); // -2: as the dialog leaves it
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("row");
        // All cases use slots without a row. The expected text shows what depends on the column:
        // text columns get 50|20, date and number columns 0|10. The order value equals the slot
        // number, and the untouched check boxes give "否" and 0.
        const struct {
            const char* name;
            int slot;
            QString column;
            int kind;
            QString fieldName;
            QString row;
        } cases[] = {
            {"text typed directly", 3, "3字符字段", 0, "TEXT_FIELD3", "新字段|String|50|20|T|否|3|0"},
            {"text picked from its list", 3, "3字符字段", 1, "TEXT_FIELD3", "新字段|String|50|20|DT|否|3|0"},
            {"wide text keeps the common width", 4, "11字符字段", 1, "TEXT_FIELD11", "新字段|String|50|20|DT|否|4|0"},
            {"date picked stays a date", 10, "2日期字段", -2, "DATE_FIELD2", "新字段|Date|0|10|D|否|10|0"},
            {"number typed", 20, "3数据字段", -2, "NUMBER_FIELD3", "新字段|Float|0|10|T|否|20|0"},
        };
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const auto& c : cases)
                row(c.name) << c.slot << c.column << c.kind << c.fieldName << c.row;
        });
    }

    void writtenRow()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        QFETCH(int, slot);
        QFETCH(QString, column);
        QFETCH(int, kind);
        QFETCH(QString, fieldName);
        QFETCH(QString, row);

        auto d = openSlot(slot);
        // The blanks around the caption are deliberate: both the stored row and DisplayName must
        // come back without them.
        answer(d.get(), " 新字段 ", column, kind);
        TMessageRecorder messages;
        d->Button_ok->click();
        QVERIFY2(messages.IsEmpty(), qPrintable(messages.Texts().join(';')));
        QCOMPARE(d->result(), int(TPickDialog::mrOk));
        QCOMPARE(rowOf(fieldName), row);
        QCOMPARE(d->ColumnName, fieldName);
        QCOMPARE(d->DisplayName, QStringLiteral("新字段"));
        // Part 4 of the expected row, counted from 0, is the find type:
        // "新字段|String|50|20|DT|否|3|0" gives "DT".
        QCOMPARE(d->FindType, row.section('|', 4, 4));
    }

    // The type deleted by another workstation while its field settings were open:
    // the save is refused and writes no row of it.
    void typeDeletedMeanwhile_data() { QxTest::AddBackendRows(); }
    void typeDeletedMeanwhile()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        auto d = openSlot(3);
        answer(d.get(), "新字段", "3字符字段", 0);
        // The delete has to follow openSlot, which would otherwise put the type back through
        // addTypes.
        QVERIFY(Exec("DELETE FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?", {TypeId}));
        TMessageRecorder messages;
        d->Button_ok->click();
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("该记录已被其它用户删除或在其它窗口被删除")});
        // Slot 3 was empty and the column is free, so without the deleted type this input would
        // have been saved, as the first case of writtenRow shows.
        QVERIFY(d->result() != int(TPickDialog::mrOk));
        QCOMPARE(int(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE WHERE "
                                                      "ARCHIVE_TYPE_ID = '001' AND FIELD_NAME = 'TEXT_FIELD3'")),
                 0);
    }

    void dateAndNumberInputKinds_data() { QxTest::AddBackendRows(); }
    // A date column shows "选择输入" yet is stored "D"; a stored number column reopened with the
    // input kind switched to "选择输入" stays "T"; only a text column becomes "DT".
    void dateAndNumberInputKinds()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        {
            auto d = openSlot(5); // 档案日期
            QCOMPARE(d->QXComboBox2->currentText(), ChoiceInput);
            QVERIFY(!d->QXComboBox2->isEnabled());
            QVERIFY(d->QXComboBox1->isEnabled());
            // Nothing was edited, yet the save rewrites the row: the seeded widths 50|20 become
            // 0|10, the values for a date column, and the find type stays "D" although the box
            // shows choice.
            d->Button_ok->click();
            QCOMPARE(rowOf("DATE_FIELD1"), QStringLiteral("档案日期|Date|0|10|D|否|5|0"));
        }
        {
            auto d = openSlot(9); // 页数, a number column
            QCOMPARE(d->QXComboBox2->currentText(), DirectInput);
            QVERIFY(d->QXComboBox2->isEnabled());
            // On a reopened number row the box is enabled, unlike after choosing a number column
            // in the list, so the user can reach this state. The find type then follows the column
            // type and not the box.
            d->QXComboBox2->setCurrentIndex(1);
            d->Button_ok->click();
            QCOMPARE(d->result(), int(TPickDialog::mrOk));
            QCOMPARE(rowOf("NUMBER_FIELD1"), QStringLiteral("页数|Float|0|10|T|否|9|0"));
        }
        {
            // Choosing a number column fixes direct input; a text column frees the box again.
            auto d = openSlot(12);
            // This dialog is never confirmed; the block checks only how each choice of a column
            // resets and locks the kind box.
            chooseColumn(d.get(), "2数据字段");
            QVERIFY(!d->QXComboBox2->isEnabled());
            QCOMPARE(d->QXComboBox2->currentText(), DirectInput);
            chooseColumn(d.get(), "5字符字段");
            QVERIFY(d->QXComboBox2->isEnabled());
            chooseColumn(d.get(), "x日期字段");
            QCOMPARE(d->QXComboBox2->currentText(), ChoiceInput);
            QVERIFY(!d->QXComboBox2->isEnabled());
        }
    }

    void presets_data() { QxTest::AddBackendRows(); }
    // What the dialog shows for the slot's row, or for a slot without one.
    void presets()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        {
            // The row seeded as "DT", "是" and iteration 1 must appear as choice input with both
            // boxes ticked.
            auto d = openSlot(6); // a picked text column, sorted, warned
            QCOMPARE(d->QXEdit1->text(), QStringLiteral("存放位置"));
            QCOMPARE(d->QXComboBox1->currentText(), QStringLiteral("1字符字段"));
            QCOMPARE(d->QXComboBox2->currentText(), ChoiceInput);
            QVERIFY(d->CheckBox1->isChecked());
            QVERIFY(d->CheckBox2->isVisible());
            QVERIFY(d->CheckBox2->isChecked());
            QVERIFY(d->QXComboBox1->isEnabled() && d->QXComboBox2->isEnabled());
        }
        {
            auto d = openSlot(2); // the title: its column is fixed
            QCOMPARE(d->QXComboBox1->currentText(), TitleColumnItem);
            QVERIFY(!d->QXComboBox1->isEnabled());
            QVERIFY(!d->QXComboBox2->isEnabled());
            QCOMPARE(d->QXComboBox2->currentText(), DirectInput);
        }
        {
            auto d = openSlot(4); // no row: empty, no repeat warning offered
            QCOMPARE(d->QXEdit1->text(), QString());
            QCOMPARE(d->QXComboBox1->currentText(), QString());
            // isVisible is meaningful only because openSlot has shown the dialog; children of a
            // hidden window are never visible.
            QVERIFY(!d->CheckBox2->isVisible());
            QVERIFY(d->QXComboBox1->isEnabled());
            QCOMPARE(d->focusWidget(), static_cast<QWidget*>(d->QXEdit1));
        }
        // Removes the note row only now, so that slot 21 can be opened without one while the other
        // rows stay.
        QVERIFY(Exec("DELETE FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? AND FIELD_NAME = ?",
                     {TypeId, QStringLiteral("TEXT_NOTE")}));
        {
            auto d = openSlot(21); // no note row: the note column under its fixed caption
            // A fixed slot knows its column even without a row. The caption checked next is the
            // built-in "档案备注", not the seeded "备注".
            QCOMPARE(d->ColumnName, QStringLiteral("TEXT_NOTE"));
            QCOMPARE(d->QXEdit1->text(), QStringLiteral("档案备注"));
            QVERIFY(!d->QXComboBox1->isEnabled());
            // Saved once, the slot holds its row.
            d->Button_ok->click();
            // The widths 255|80 belong to the note column; the deleted seed row had 50|20.
            QCOMPARE(rowOf("TEXT_NOTE"), QStringLiteral("档案备注|String|255|80|T|否|21|0"));
        }
        {
            // An empty slot saved once offers the repeat warning when it is opened again.
            auto d = openSlot(4);
            answer(d.get(), "题名", "4字符字段", 0);
            d->Button_ok->click();
            // A second dialog from a new window can know the row only from the database, so this
            // also proves that the save was stored.
            auto again = openSlot(4);
            QVERIFY(again->CheckBox2->isVisible());
            QCOMPARE(again->QXComboBox1->currentText(), QStringLiteral("4字符字段"));
        }
    }

    void documentPresets_data() { QxTest::AddBackendRows(); }
    // The document window's fixed slots open on the DETAIL_ columns under the volume words.
    void documentPresets()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        // No rows are seeded, so each caption and column here comes from the preset alone. Slot 3
        // stands for the slots without a fixed column: empty column, empty caption and a free
        // column box.
        const struct {
            int slot;
            QString column;
            QString caption;
        } cases[] = {{1, "DETAIL_ARCHIVE_ID", "档案编号"},
                     {2, "DETAIL_ARCHIVE_NAME", "档案名称"},
                     {21, "DETAIL_TEXT_NOTE", "档案备注"},
                     {3, "", ""}};
        for (const auto& s : cases) {
            auto d = openSlot(s.slot, TSlotRecord::Detail);
            QCOMPARE(d->ColumnName, s.column);
            QCOMPARE(d->QXEdit1->text(), s.caption);
            QCOMPARE(d->QXComboBox1->isEnabled(), s.column.isEmpty());
        }
        auto d = openSlot(21, TSlotRecord::Detail);
        d->Button_ok->click();
        QCOMPARE(rowOf("DETAIL_TEXT_NOTE", DocumentTable), QStringLiteral("档案备注|String|255|80|T|否|21|0"));
        // The volume table must stay empty: the document dialog wrote only to its own table.
        QCOMPARE(dump(), QString());
    }

    void removal_data() { QxTest::AddBackendRows(); }
    // A cleared caption removes the row the slot held when the dialog opened, even when another
    // column was chosen meanwhile; an empty slot closes the same way.
    void removal()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        auto d = openSlot(6);
        // A caption of blanks counts as cleared. The chosen column must play no part: the row to
        // remove is that of TEXT_FIELD1, which the slot held on opening, and no row for
        // TEXT_FIELD3 may appear.
        answer(d.get(), "  ", "3字符字段");
        TMessageRecorder messages;
        d->Button_ok->click();
        QVERIFY(messages.IsEmpty());
        QCOMPARE(d->result(), int(TPickDialog::mrOk));
        QCOMPARE(rowOf("TEXT_FIELD1"), QString());
        QCOMPARE(rowOf("TEXT_FIELD3"), QString());
        // After a removal the members describe an empty slot: the placeholder caption, no column
        // and no find type.
        QCOMPARE(d->DisplayName, UndefinedSlotCaption);
        QCOMPARE(d->ColumnName, QString());
        QCOMPARE(d->FindType, QString());
        QCOMPARE(rowOf("TEXT_FIELD2"), QStringLiteral("保密等级|String|50|20|T|否|8|0"));

        const QString before = dump();
        // Slot 7 has no row and an empty caption. Confirming it has nothing to delete, but still
        // ends with mrOk and not with a refusal.
        auto empty = openSlot(7);
        empty->Button_ok->click();
        QCOMPARE(empty->result(), int(TPickDialog::mrOk));
        QCOMPARE(empty->DisplayName, UndefinedSlotCaption);
        QCOMPARE(dump(), before);
    }

    void changedColumnMovesTheSlot_data() { QxTest::AddBackendRows(); }
    // Another column in a slot replaces the slot's row; its own caption is no duplicate.
    void changedColumnMovesTheSlot()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        auto d = openSlot(8);
        // The caption changes together with the column. Keeping "保密等级" with "7字符字段" is refused as
        // a duplicate, as one of the cases in checks_data shows, because the old row still carries
        // it at that point.
        answer(d.get(), "密级", "7字符字段", 1);
        d->Button_ok->click();
        QCOMPARE(d->result(), int(TPickDialog::mrOk));
        QCOMPARE(rowOf("TEXT_FIELD2"), QString());
        QCOMPARE(rowOf("TEXT_FIELD7"), QStringLiteral("密级|String|50|20|DT|否|8|0"));
        // The document dialog writes the DETAIL_ names into its own table.
        fillVolumeType("DETAIL_", DocumentTable);
        auto doc = openSlot(8, TSlotRecord::Detail);
        QCOMPARE(doc->ColumnName, QStringLiteral("DETAIL_TEXT_FIELD2"));
        // The column list shows the same entries for documents, but "7字符字段" now stands for
        // DETAIL_TEXT_FIELD7. Direct input is chosen here and choice in the volume dialog, so the
        // "T" and "DT" rows show at once if a save reaches the wrong table.
        answer(doc.get(), "密级", "7字符字段", 0);
        doc->Button_ok->click();
        QCOMPARE(doc->result(), int(TPickDialog::mrOk));
        QCOMPARE(rowOf("DETAIL_TEXT_FIELD7", DocumentTable), QStringLiteral("密级|String|50|20|T|否|8|0"));
        QCOMPARE(rowOf("DETAIL_TEXT_FIELD2", DocumentTable), QString());
        QCOMPARE(rowOf("TEXT_FIELD7"), QStringLiteral("密级|String|50|20|DT|否|8|0"));
    }

    void typedUnknownColumnRunsNoStatement_data() { QxTest::AddBackendRows(); }
    // A typed text that is no entry is refused before any statement: with the definition table
    // gone, it still gets only its own message, while an entry of the list reaches the database.
    void typedUnknownColumnRunsNoStatement()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        const QString before = dump();
        {
            auto d = openSlot(3);
            // The quotes in the text make no difference: it is not an entry of the list, so it
            // gets the same message as any other unknown text.
            answer(d.get(), "责任者", "TEXT_FIELD3' OR '1'='1");
            TMessageRecorder messages;
            d->Button_ok->click();
            QCOMPARE(messages.Texts(), QStringList{"字段类别错误"});
            QCOMPARE(dump(), before);
        }
        auto d = openSlot(3);
        // Renamed only after the dialog is open, because presetting a slot reads its row from this
        // table.
        QVERIFY(Exec("ALTER TABLE SYS_ARCHIVE_FIELD_TABLE RENAME TO QX_AWAY_FIELD_TABLE"));
        answer(d.get(), "责任者", "3字段");
        TMessageRecorder messages;
        // The slot is called directly, not through click(), because an exception must not pass
        // through Qt's signal delivery; QVERIFY_THROWS_EXCEPTION below has to catch it here.
        d->Button_okClick();
        QCOMPARE(messages.Texts(), QStringList{"字段类别错误"});
        answer(d.get(), "责任者", "3字符字段");
        // The counterpart of the refusal above: a valid entry gets past the list check and fails
        // on the missing table, which proves that the earlier text never got that far.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, d->Button_okClick());
        QVERIFY(refusedAndOpen(d.get()));
    }

    void unreadableRow_data() { QxTest::AddBackendRows(); }
    // The chosen column's row cannot be read (a column of the table is gone): "数据库打开错误",
    // after the caption check has passed, and nothing is written.
    void unreadableRow()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        auto d = openSlot(8);
        // Dropped after opening, since the preset needs the whole row. The caption check does not
        // depend on this column, so it can still refuse the first attempt; only reading the chosen
        // column's row fails.
        QVERIFY(Exec("ALTER TABLE SYS_ARCHIVE_FIELD_TABLE DROP COLUMN FIELD_ORDER_TYPE"));
        answer(d.get(), "存放位置", "2字符字段");
        TMessageRecorder messages;
        d->Button_okClick();
        QCOMPARE(messages.Texts(), QStringList{"字段名称重复"});
        answer(d.get(), "密级", "2字符字段");
        d->Button_okClick();
        // The recorder collects across both attempts, so the first message is still in the list.
        QCOMPARE(messages.Texts(), (QStringList{"字段名称重复", "数据库打开错误"}));
        QVERIFY(refusedAndOpen(d.get()));
        // dump and rowOf both select the dropped column and would fail here, so the caption is
        // read on its own.
        QCOMPARE(QueryTextValue(QXDatabaseName,
                                "SELECT FIELD_DISPLAY_NAME FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? "
                                "AND FIELD_NAME = ?",
                                {TypeId, QStringLiteral("TEXT_FIELD2")}),
                 QStringLiteral("保密等级"));
    }

    void failedWriteKeepsTheOldRow_data() { QxTest::AddBackendRows(); }
    // The slot's old row is deleted and the new one written in one transaction: a write that
    // fails after the delete leaves the old row, and the dialog stays open with its members.
    void failedWriteKeepsTheOldRow()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        // Set after seeding, because the seed rows are inserts too.
        refuseInserts(db.IsPostgres(), VolumeTable);
        const QString before = dump();
        auto d = openSlot(6);
        // Moving slot 6 from TEXT_FIELD1 to TEXT_FIELD3 needs a delete and an insert. The delete
        // succeeds, the trigger stops the insert, and the rollback has to bring the old row back.
        answer(d.get(), "新位置", "3字符字段", 0);
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, d->Button_okClick());
        QCOMPARE(dump(), before);
        QCOMPARE(rowOf("TEXT_FIELD1"), QStringLiteral("存放位置|String|50|20|DT|是|6|1"));
        QVERIFY(refusedAndOpen(d.get()));
        QCOMPARE(d->ColumnName, QStringLiteral("TEXT_FIELD1"));
        QCOMPARE(d->DisplayName, QStringLiteral("存放位置"));
        // The connection is usable again: an edit of the row itself goes through.
        answer(d.get(), "位置", "1字符字段", 1);
        // The trigger is still in place, so this passes only because a save under the same column
        // does not insert a row. The "是" and 1 come from the check boxes, which kept their preset
        // state.
        d->Button_okClick();
        QCOMPARE(d->result(), int(TPickDialog::mrOk));
        QCOMPARE(rowOf("TEXT_FIELD1"), QStringLiteral("位置|String|50|20|DT|是|6|1"));
    }

    void escConfirms()
    {
        // Esc presses "确定": with a key column's empty caption that is its refusal, not a close.
        TSelectArchiveFieldForm d;
        // The members are set by hand as a preset would leave them. No database is open, so the
        // refusal for a key column has to come before any statement.
        d.ColumnName = QStringLiteral("ARCHIVE_ID");
        d.FieldType = QStringLiteral("String");
        d.SlotNumber = QStringLiteral("1");
        d.show();
        d.QXEdit1->SetText(QString());
        TMessageRecorder messages;
        QTest::keyClick(d.QXEdit1, Qt::Key_Escape);
        QCOMPARE(messages.Texts(), QStringList{"该字段是关键字段,必须输入字段名称"});
        QVERIFY(d.isVisible());
        // Button_Close is the way out that skips the checks: the empty caption that was just
        // refused does not hold it up, and the result is mrCancel.
        d.Button_Close->click();
        QCOMPARE(d.result(), int(TPickDialog::mrCancel));
    }

    // ---- The settings windows --------------------------------------------------------------

    void loadSlots_data() { QxTest::AddBackendRows(); }
    void loadSlots()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType("DETAIL_", DocumentTable);
        // The form keeps only a pointer to this query, so the query is declared first and is
        // destroyed after the form.
        TQXQuery definitions;
        definitions.SetSql("SELECT * FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER",
                           {TypeId});
        definitions.Open();
        TSetArchiveDetailFieldForm form;
        // Both members must be set before show, which is when the window loads its slots and
        // decides HasDefinitions.
        form.FieldDefinitions = &definitions;
        form.ArchiveTypeId = TypeId;
        form.show();
        QVERIFY(form.HasDefinitions);
        QCOMPARE(form.windowTitle(), QStringLiteral("字段设置窗口"));
        QCOMPARE(form.size(), QSize(809, 210));
        const QStringList captions = {"档案编号", "档案名称", "未定义", "未定义", "档案日期", "存放位置", "未定义",
                                      "保密等级", "页数",     "未定义"};
        // Slots count from 1 and the list from 0: slot 5 is compared with captions[4], "档案日期".
        // Slots without a row show "未定义".
        for (int slot = 1; slot <= captions.size(); ++slot)
            QCOMPARE(form.SpeedButton(slot)->text(), captions[slot - 1]);
        QCOMPARE(form.SpeedButton(21)->text(), QStringLiteral("备注"));
        // The control's name carries the column without "DETAIL_", while its data field has the
        // full name. The find type "DT" of the row makes it a combo edit.
        QWidget* picked = form.Preview()->Control("QXDBComboEdit_TEXT_FIELD1");
        QCOMPARE(picked->geometry(), QRect(264, 30, 135, 20));
        QCOMPARE(TSlotLayout::DataField(picked), QStringLiteral("DETAIL_TEXT_FIELD1"));
        // Loading the slots must leave the caller's query open.
        QVERIFY(definitions.Active());
        QVERIFY(form.findChild<QPushButton*>("BitBtn1")->isVisible());
        qInfo("document settings window: %s", qPrintable(savePicture(&form, "qx_fieldsettings_documents.png")));

        // A type without rows: the default picture, nothing moved.
        TQXQuery none;
        // No row has the type "009", so the query opens but is empty. The captions checked below
        // are then the form's own defaults.
        none.SetSql("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER", {"009"});
        none.Open();
        TSetArchiveFieldForm volumes;
        volumes.FieldDefinitions = &none;
        volumes.ArchiveTypeId = "009";
        volumes.show();
        QVERIFY(!volumes.HasDefinitions);
        QCOMPARE(volumes.SpeedButton(5)->text(), QStringLiteral("档案日期"));
        QCOMPARE(volumes.SpeedButton(21)->text(), QStringLiteral("备注"));
        QCOMPARE(volumes.SpeedButton(3)->text(), UndefinedSlotCaption);
        // BitBtn1 exists only in the document window, where it opens the dialog for the detail
        // word.
        QVERIFY(!volumes.findChild<QPushButton*>("BitBtn1"));
        QCOMPARE(volumes.Label10->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    void slotButtons_data() { QxTest::AddBackendRows(); }
    // A slot button opens the dialog on its row; the picture follows an OK, a cancel stores and
    // changes nothing.
    void slotButtons()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        fillVolumeType();
        TQXQuery definitions;
        definitions.SetSql("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER",
                           {TypeId});
        definitions.Open();
        TSetArchiveFieldForm form;
        form.FieldDefinitions = &definitions;
        form.ArchiveTypeId = TypeId;
        form.show();

        const QString before = dump();
        QString seen;
        // The handler is set before the click because the click runs the dialog modally and
        // returns only once it is closed. The caption goes out through a variable and is compared
        // afterwards, since a failing QCOMPARE inside the lambda would leave only the lambda.
        WhenModal<TSelectArchiveFieldForm>([&seen](TSelectArchiveFieldForm* d) {
            seen = d ? d->QXEdit1->text() : QStringLiteral("no dialog");
            d->QXEdit1->SetText(QStringLiteral("改了"));
            d->Button_Close->click();
        });
        form.SpeedButton(8)->click();
        QCOMPARE(seen, QStringLiteral("保密等级"));
        QVERIFY(!form.FieldsChanged);
        QCOMPARE(form.SpeedButton(8)->text(), QStringLiteral("保密等级"));
        QCOMPARE(dump(), before);

        WhenModal<TSelectArchiveFieldForm>([](TSelectArchiveFieldForm* d) {
            answer(d, "题名", "4字符字段", 1);
            qInfo("slot dialog: %s", qPrintable(savePicture(d, "qx_fieldsettings_dialog.png")));
            d->Button_ok->click();
        });
        form.SpeedButton(12)->click();
        // The flag was still false after the cancel above, so it marks stored changes and not mere
        // openings of the dialog.
        QVERIFY(form.FieldsChanged);
        QCOMPARE(form.SpeedButton(12)->text(), QStringLiteral("题名"));
        QWidget* placed = form.Preview()->Control("QXDBComboEdit_TEXT_FIELD4");
        // From slot 6 at (264, 30) in loadSlots to slot 12 at (668, 50) is 404 to the right and 20
        // down, which fits four slots to a line, each 202 wide and 20 high.
        QCOMPARE(placed->geometry(), QRect(668, 50, 135, 20));
        QVERIFY(form.Preview()->InView(placed));

        // The key slot changes only its caption.
        WhenModal<TSelectArchiveFieldForm>([](TSelectArchiveFieldForm* d) {
            d->QXEdit1->SetText(QStringLiteral("案卷号"));
            d->Button_ok->click();
        });
        form.SpeedButton(1)->click();
        QCOMPARE(form.SpeedButton(1)->text(), QStringLiteral("案卷号"));
        // The widths change from the seeded 50|20 to 30|10, the values of the key column, although
        // the user edited only the caption.
        QCOMPARE(rowOf("ARCHIVE_ID"), QStringLiteral("案卷号|String|30|10|T|否|1|0"));

        // A removal leaves the button "未定义".
        WhenModal<TSelectArchiveFieldForm>([](TSelectArchiveFieldForm* d) {
            d->QXEdit1->SetText(QString());
            d->Button_ok->click();
        });
        form.SpeedButton(9)->click();
        QCOMPARE(form.SpeedButton(9)->text(), UndefinedSlotCaption);
        QCOMPARE(rowOf("NUMBER_FIELD1"), QString());
        qInfo("volume settings window: %s", qPrintable(savePicture(&form, "qx_fieldsettings_volumes.png")));
    }

    void slotStoredInATypeWithoutRows_data() { QxTest::AddBackendRows(); }
    // A slot stored in this showing opens on its row again, so that choosing another column
    // replaces the row instead of leaving two in one slot.
    void slotStoredInATypeWithoutRows()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        addTypes();
        TQXQuery none;
        none.SetSql("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER", {TypeId});
        // Opened while the table is empty, so this result does not hold the row saved in the first
        // round. The second opening has to find that row in another way.
        none.Open();
        TSetArchiveFieldForm form;
        form.FieldDefinitions = &none;
        form.ArchiveTypeId = TypeId;
        form.show();
        QVERIFY(!form.HasDefinitions);
        const QStringList columns = {"1字符字段", "2字符字段"};
        const QStringList captions = {"位置", "位置二"};
        // The first round stores "位置" in TEXT_FIELD1. The second opens slot 3 again and chooses
        // TEXT_FIELD2; if the dialog came up as empty, the old row would not be deleted and the
        // count at the end would be 2.
        for (int i = 0; i < 2; ++i) {
            WhenModal<TSelectArchiveFieldForm>([&, i](TSelectArchiveFieldForm* d) {
                answer(d, captions[i], columns[i], 0);
                d->Button_ok->click();
            });
            form.SpeedButton(3)->click();
        }
        QCOMPARE(rowOf("TEXT_FIELD1"), QString());
        QCOMPARE(rowOf("TEXT_FIELD2"), QStringLiteral("位置二|String|50|20|T|否|3|0"));
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE"), 1.0);
    }

    void onlyAdministrators()
    {
        IsSystemAdmin = false;
        TMessageRecorder messages;
        // The null definitions query shows that the check for the administrator comes before any
        // use of it.
        QVERIFY(!EditArchiveFields(TSlotRecord::Master, nullptr, TypeId));
        QCOMPARE(messages.Texts(), QStringList{"只有系统管理员才能设置"});
        QVERIFY(!QApplication::activeModalWidget());
    }

    void titleButtonOpensTheWordDialog()
    {
        TSetArchiveDetailFieldForm form;
        form.show();
        // Stays false if the dialog never appears, because the handler then returns early, and the
        // check after the click fails.
        bool disabledMeanwhile = false;
        WhenModal<TSetTitleNameForm>([&](TSetTitleNameForm* d) {
            if (!d)
                return;
            // Two facts are recorded while the dialog is open: the button is locked against a
            // second opening, and the edit starts with the word that init put into
            // DetailRecordWord.
            disabledMeanwhile = !form.BitBtn1->isEnabled() && d->QXEdit1->text() == QStringLiteral("档案明细资料");
            d->Button_Close->click();
        });
        form.BitBtn1->click();
        QVERIFY(disabledMeanwhile);
        QVERIFY(form.BitBtn1->isEnabled());
        QVERIFY(!form.FieldsChanged);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// .moc has to be included here, after the class.
QX_TEST_MAIN(TestFieldSettings)
#include "test_fieldsettings.moc"
