// The rule sets of the intake editor, the read-only view and the document editor, side by
// side on one offscreen window each: widening, the key edit, repeated slots, kinds that do not
// fit, the default layout, label places, and the view's own loading from the database.
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SlotLayoutUnit.h"
#include "SlotTestSupport.h"
#include "TestDatabase.h"
#include <QLineEdit>
#include <QTest>

using QxTest::CheckSlotExpectations;
using QxTest::ForRecord;
using QxTest::ParseRows;
using QxTest::TSlotFormSkeleton;

namespace {

// One row per window under test. The rules are held as a function pointer and fetched when a test
// needs them, so building the static table calls none of the rule functions.
struct TWindow {
    const char* name;
    const TSlotRules& (*rules)();
    const char* caption;
    int panelTop;
};

const TWindow Windows[] = {
    {"intake", &SlotRules::IntakeEditor, "档案资料录入编辑窗口", 32},
    {"view", &SlotRules::ReadOnlyView, "档案资料显示窗口", 32},
    {"document", &SlotRules::DocumentEditor, "档案明细资料录入编辑窗口", 0},
};

// An unknown name falls back to the first entry, intake, so a misspelt name in a data table would
// quietly test that window. The reference stays valid because the table is static.
const TWindow& windowNamed(const QString& name)
{
    for (const TWindow& w : Windows)
        if (name == QLatin1String(w.name))
            return w;
    return Windows[0];
}

// Each call builds a new window, so layouts do not influence one another. The captions are stored
// as UTF-8 bytes and have to be decoded as such.
std::unique_ptr<TSlotFormSkeleton> skeleton(const TWindow& w)
{
    return std::make_unique<TSlotFormSkeleton>(w.rules(), QString::fromUtf8(w.caption), w.panelTop);
}

// Statement text and bound values are kept apart so that ids containing a quote reach the database
// unchanged. On failure the return leaves this helper only, with the failure recorded by QTest.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

// The arguments follow the column list of the statement, with the caption before the kind. The
// order is a QVariant and is bound as it was passed.
void addDefinition(const QString& type, const QString& field, const QString& caption, const QString& kind,
                   const QVariant& order)
{
    exec("INSERT INTO SYS_ARCHIVE_FIELD_TABLE (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_FIND_TYPE, "
         "FIELD_ORDER) VALUES (?, ?, ?, ?, ?)",
         {type, field, caption, kind, order});
}

// A volume type whose ids carry a quote, so only bound values find them, and a second
// type and volume that must not show.
void fillVolumes()
{
    // Pasted between quotes in a statement, this id would end the string after "00" and break the
    // syntax.
    const QString type = "00'1";
    addDefinition(type, "ARCHIVE_ID", "档案编号", "T", 1);
    addDefinition(type, "ARCHIVE_NAME", "档案名称", "T", 2);
    addDefinition(type, "TEXT_FIELD1", "保密等级", "DT", 3);
    addDefinition(type, "DATE_FIELD1", "归档日期", "D", 4);
    addDefinition(type, "TEXT_FIELD2", "立卷单位", "T", 5);
    addDefinition(type, "NUMBER_FIELD1", "页数", "T", 8);
    addDefinition(type, "TEXT_FIELD3", "存放位置", "T", 13);
    addDefinition(type, "TEXT_NOTE", "档案备注", "T", 21);
    // This row belongs to the other type. Were the type filter lost, TEXT_FIELD4 would turn up in
    // slot 9 and the definition count would be nine, not eight.
    addDefinition("002", "TEXT_FIELD4", "别类", "T", 9);
    const QString insert = "INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                           "ARCHIVE_NAME, TEXT_FIELD1, TEXT_FIELD2, TEXT_FIELD3, DATE_FIELD1, NUMBER_FIELD1, "
                           "TEXT_NOTE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    exec(insert, {QString("R'1"), type, QString("WS-2024-001"), QString("关于档案工作的通知"), QString("秘密"),
                  QString("办公室"), QString("一号库房"), QDate(2024, 3, 9), 12, QString("原件")});
    // The second volume exists so that a query without its filter would find two records. The
    // invalid QVariant values bind as NULL for the date and the number.
    exec(insert, {QString("R2"), QString("002"), QString("KJ-1"), QString("图纸"), QString(), QString(), QString(),
                  QVariant(), QVariant(), QString()});
}

QString shown(const TSlotLayout& layout, const QString& name)
{
    // A missing control and one that is not a line edit both give the marker text, so neither can
    // pass for an edit that is merely empty.
    auto* edit = qobject_cast<QLineEdit*>(layout.Control(name));
    return edit ? edit->text() : QStringLiteral("<no edit>");
}

} // namespace

class TestSlotVariants : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ApplyInterfaceFont();
    }

    // The windows copied from the intake editor keep its labels that stand one pixel to the left;
    // the volume editor keeps the regular grid.
    void labelPlaces_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QList<int>>("lefts"); // Label1 .. Label21
        // The moved labels are those of slots 13, 15, 16, 17, 19 and 20. Slot 21 is back at 25, in
        // line with slots 1, 5 and 9.
        const QList<int> shifted = {25, 226, 427, 628, 25, 226, 427, 628, 25, 226, 427, 628,
                                    24, 226, 426, 627, 24, 226, 426, 627, 25};
        QTest::newRow("intake") << "intake" << shifted;
        QTest::newRow("view") << "view" << shifted;
        QTest::newRow("document") << "document" << shifted;
    }
    void labelPlaces()
    {
        QFETCH(QString, window);
        QFETCH(QList<int>, lefts);
        auto form = skeleton(windowNamed(window));
        for (int slot = 1; slot <= 21; ++slot) {
            const TSlotLabel* l = form->Layout->Label(slot);
            // Right-aligned: the design Left plus three characters is where every caption ends.
            QVERIFY2(l->x() + l->width() == lefts[slot - 1] + 36, qPrintable(l->objectName()));
            // The top depends on the row alone: slot 7 gives 14 + 20 * (6 / 4) = 34, slot 20 gives
            // 94, and the note's label stands one row lower at 114.
            QCOMPARE(l->y(), slot == 21 ? 114 : 14 + 20 * ((slot - 1) / 4));
        }
        TSlotRules volume = SlotRules::VolumeEditor();
        // LabelLefts is indexed by slot number, while the list above starts at zero. Slot 13
        // stands at 25 here against 24 in the shifted list, and slot 20 at 628 against 627.
        QCOMPARE(volume.LabelLefts[13], 25);
        QCOMPARE(volume.LabelLefts[20], 628);
    }

    // The view shows every column in a plain edit under the editors' names; the editors keep
    // their pick buttons on the choice and date edits.
    void controlClasses_data()
    {
        QTest::addColumn<QString>("window");
        for (const TWindow& w : Windows)
            QTest::newRow(w.name) << QString(w.name);
    }
    void controlClasses()
    {
        QFETCH(QString, window);
        const TWindow& w = windowNamed(window);
        auto form = skeleton(w);
        const QList<QWidget*> controls = form->Layout->DataControls();
        // The number of controls is the same in the three windows; what differs is how many of
        // them are combo edits.
        QCOMPARE(controls.size(), 37);
        int combos = 0;
        for (QWidget* c : controls) {
            QCOMPARE(c->parentWidget(), form->Panel1);
            if (qobject_cast<TQXDBComboEdit*>(c))
                ++combos;
            else
                QVERIFY2(qobject_cast<TQXDBEdit*>(c), qPrintable(c->objectName()));
        }
        // In the view even the controls named QXDBComboEdit_ are plain edits, so the class has to
        // be tested and not the name.
        QCOMPARE(combos, window == "view" ? 0 : 16);
        const QString prefix = SlotColumnPrefix(w.rules().Record);
        // The lookup runs for the view too, which shows that its plain edits keep the combo names.
        // Here the control names carry the column prefix, unlike those of the slot preview.
        QVERIFY(form->Layout->Control("QXDBComboEdit_" + prefix + "DATE_FIELD4"));
        QCOMPARE(TSlotLayout::DataField(form->Layout->KeyEdit()), prefix + "ARCHIVE_ID");
        QCOMPARE(form->Panel1->size(), w.rules().AreaSize);
    }

    // One case per line: the rows, what every window shows, and where the editors and the
    // view part ways. "$" is the record's column prefix.
    void layouts_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("expected");
        // "all" applies to each window, "editors" to intake and document, "view" to the read-only
        // one. They part mostly over the note: with rows 1, 2 and 4 used, the editors put it at
        // top 90, below the last used row, while the view puts it at 50, in the place of the empty
        // third row.
        struct Case {
            const char* name;
            const char* rows;
            const char* all;
            const char* editors;
            const char* view;
        };
        // A text control widens over the undefined slots to its right. From slot 6 at 264, a width
        // of 537 ends at 801, the right edge of slot 8 (666 + 135). With slot 8 defined, 336 ends
        // at 600, the edge of slot 7 (465 + 135). The key widens only as far as slot 2: 63 + 336 =
        // 399 = 264 + 135. Dates and numbers keep 135.
        const Case cases[] = {
            {"choice in slot 6 over 7 and 8", "$ARCHIVE_ID:T:1:编号;$TEXT_FIELD1:DT:6:密级",
             "C:QXDBComboEdit_$TEXT_FIELD1=264,30,537|S:6=QXDBComboEdit_$TEXT_FIELD1|"
             "C:QXDBEdit_$TEXT_FIELD1=63,1000,135|L:6=密级|L:7=-|L:8=-",
             "", ""},
            {"choice in slot 6, slot 8 defined", "$ARCHIVE_ID:T:1:编号;$TEXT_FIELD1:DT:6:密级;$DATE_FIELD1:D:8:日期",
             "C:QXDBComboEdit_$TEXT_FIELD1=264,30,336|C:QXDBComboEdit_$DATE_FIELD1=666,30,135|L:8=日期", "", ""},
            {"date in slot 6 stays narrow", "$ARCHIVE_ID:T:1:编号;$DATE_FIELD1:D:6:日期",
             "C:QXDBComboEdit_$DATE_FIELD1=264,30,135|S:6=|K:QXDBComboEdit_$DATE_FIELD1=6", "", ""},
            {"plain text in slot 5 over the row", "$ARCHIVE_ID:T:1:编号;$TEXT_FIELD2:T:5:单位",
             "C:QXDBEdit_$TEXT_FIELD2=63,30,738|C:QXDBComboEdit_$TEXT_FIELD2=63,1000,135|S:5=QXDBEdit_$TEXT_FIELD2", "",
             ""},
            {"text in slot 9 over the row, date in slot 13 narrow",
             "$ARCHIVE_ID:T:1:编号;$TEXT_FIELD3:T:9:单位;$DATE_FIELD1:D:13:日期",
             "C:QXDBEdit_$TEXT_FIELD3=63,50,738|C:QXDBComboEdit_$DATE_FIELD1=63,70,135", "", ""},
            {"number in slot 5 stays narrow", "$ARCHIVE_ID:T:1:编号;$NUMBER_FIELD1:T:5:页数",
             "C:QXDBEdit_$NUMBER_FIELD1=63,30,135|S:5=", "", ""},
            {"key at 336 with slots 2 to 4 empty", "$ARCHIVE_ID:T:1:编号;$TEXT_FIELD1:T:5:甲",
             "C:QXDBEdit41=63,10,336|L:1=编号|L:2=-|L:3=-|L:4=-|K:QXDBEdit41=1", "", ""},
            {"key at 336 with slot 3 defined", "$ARCHIVE_ID:T:1:编号;$TEXT_FIELD1:T:3:甲",
             "C:QXDBEdit41=63,10,336|C:QXDBEdit_$TEXT_FIELD1=465,10,336", "", ""},
            {"key narrow beside a title", "$ARCHIVE_ID:T:1:编号;$ARCHIVE_NAME:T:2:名称",
             "C:QXDBEdit41=63,10,135|C:QXDBEdit_$ARCHIVE_NAME=264,10,537|S:2=QXDBEdit_$ARCHIVE_NAME|A:name=名称", "",
             ""},
            {"title captioned 未定义", "$ARCHIVE_ID:T:1:编号;$ARCHIVE_NAME:T:2:未定义",
             "C:QXDBEdit41=63,10,336|L:2=-|A:name=未定义", "C:QXDBEdit_$ARCHIVE_NAME=264,10,537",
             "C:QXDBEdit_$ARCHIVE_NAME=264,10,135"},
            {"two rows in one slot, the later wins", "$ARCHIVE_ID:T:1:编号;$TEXT_FIELD1:T:6:先;$TEXT_FIELD2:DT:6:后",
             "C:QXDBEdit_$TEXT_FIELD1=264,30,135|C:QXDBComboEdit_$TEXT_FIELD2=264,30,537|L:6=后|"
             "S:6=QXDBComboEdit_$TEXT_FIELD2|K:QXDBEdit_$TEXT_FIELD1=6|K:QXDBComboEdit_$TEXT_FIELD2=6",
             "", ""},
            {"a later date in the slot keeps the earlier text recorded",
             "$ARCHIVE_ID:T:1:编号;$TEXT_FIELD1:T:6:先;$DATE_FIELD1:D:6:后",
             "L:6=后|S:6=QXDBEdit_$TEXT_FIELD1|C:QXDBEdit_$TEXT_FIELD1=264,30,537|C:QXDBComboEdit_$DATE_FIELD1=264,30,135",
             "", ""},
            {"title stored with DT", "$ARCHIVE_ID:T:1:编号;$ARCHIVE_NAME:DT:2:名称;$TEXT_NOTE:T:21:备注",
             "C:QXDBEdit_$ARCHIVE_NAME=63,1000,135|K:QXDBEdit_$ARCHIVE_NAME=0|L:2=-|S:2=|A:name=|A:key=编号|"
             "C:QXDBEdit41=63,10,336|C:QXDBEdit_$TEXT_NOTE=63,30,738|T:21=34",
             "", ""},
            {"number with DT, date with T", "$ARCHIVE_ID:T:1:编号;$NUMBER_FIELD1:DT:5:数;$DATE_FIELD1:T:6:日期",
             "C:QXDBEdit_$NUMBER_FIELD1=63,1000,135|C:QXDBComboEdit_$DATE_FIELD1=63,1000,135|L:5=-|L:6=-", "", ""},
            {"row 1 and the note only",
             "$ARCHIVE_ID:T:1:编号;$ARCHIVE_NAME:T:2:名称;$TEXT_FIELD1:DT:3:密级;$DATE_FIELD1:D:4:日期;"
             "$TEXT_NOTE:T:21:附注",
             "L:5=-|L:8=-|L:13=-|L:20=-|L:21=附注|T:21=34|C:QXDBEdit_$TEXT_NOTE=63,30,738|"
             "C:QXDBComboEdit_$TEXT_FIELD1=465,10,135",
             "K:QXDBEdit_$TEXT_NOTE=21", "K:QXDBEdit_$TEXT_NOTE=22"},
            {"rows 1, 2 and 4 used", "$ARCHIVE_ID:T:1:编号;$TEXT_FIELD1:T:6:甲;$TEXT_FIELD2:T:15:乙;$TEXT_NOTE:T:21:附注",
             "C:QXDBEdit_$TEXT_FIELD1=264,30,537|C:QXDBEdit_$TEXT_FIELD2=465,70,336",
             "T:21=94|C:QXDBEdit_$TEXT_NOTE=63,90,738", "T:21=54|C:QXDBEdit_$TEXT_NOTE=63,50,738"},
            {"rows 1 and 4 used", "$ARCHIVE_ID:T:1:编号;$NUMBER_FIELD1:T:13:数;$TEXT_NOTE:T:21:附注", "",
             "T:21=94|C:QXDBEdit_$TEXT_NOTE=63,90,738", "T:21=34|C:QXDBEdit_$TEXT_NOTE=63,30,738"},
            {"no definitions: the default layout", "",
             "L:1=资料编号|L:2=资料名称|L:21=备注|T:21=34|C:QXDBEdit41=63,10,135|K:QXDBEdit41=1|"
             "F:QXDBEdit41=$ARCHIVE_ID|C:QXDBEdit_$ARCHIVE_NAME=264,10,135|K:QXDBEdit_$ARCHIVE_NAME=2|"
             "F:QXDBEdit_$ARCHIVE_NAME=$ARCHIVE_NAME|C:QXDBEdit_$TEXT_NOTE=63,30,738|K:QXDBEdit_$TEXT_NOTE=21|"
             "S:2=|L:3=-|L:4=-|L:5=-|L:12=-|L:20=-|A:key=资料编号|A:name=资料名称",
             "", ""},
        };
        // Each case runs against each window, so a new case has to hold for all three or say in
        // its last two strings where they differ.
        for (const Case& c : cases)
            for (const TWindow& w : Windows) {
                QString expected = QString::fromUtf8(c.all);
                // An empty part leaves a bare separator at the end or the start, so the
                // expectation parser has to skip empty items.
                expected += '|' + QString::fromUtf8(QLatin1String(w.name) == QLatin1String("view") ? c.view : c.editors);
                // The record decides what "$" becomes, so one line of rows serves both the plain
                // and the prefixed columns. Rows and expectations must go through the same
                // replacement.
                const TSlotRecord record = w.rules().Record;
                // The window name in front keeps the row names distinct, since each case is added
                // once per window.
                QTest::addRow("%s: %s", w.name, c.name)
                    << QString(w.name) << ForRecord(QString::fromUtf8(c.rows), record) << ForRecord(expected, record);
            }
    }
    void layouts()
    {
        QFETCH(QString, window);
        QFETCH(QString, rows);
        QFETCH(QString, expected);
        // A fresh window per row means that controls start from their design places, which the
        // expected parked positions rely on.
        auto form = skeleton(windowNamed(window));
        form->Layout->LayoutFields(ParseRows(rows));
        CheckSlotExpectations(*form->Layout, expected);
    }

    // ---- The view's own loading ----

    void viewLoadsItsVolume_data()
    {
        QxTest::AddBackendRows();
    }
    void viewLoadsItsVolume()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        // The table contents need the schema, and the view reads them as soon as it is laid out,
        // so this order cannot change.
        fillVolumes();

        auto form = skeleton(windowNamed("view"));
        // Both queries get the form as their parent, so they are not deleted by hand here.
        auto* master = new TQXQuery(form->Form.get());
        auto* fields = new TQXQuery(form->Form.get());
        // The recorder must exist before the layout call, as it is there to catch whatever that
        // call reports.
        TMessageRecorder messages;
        form->Layout->LayoutVolumeView(master, fields, "R'1", "00'1");
        QVERIFY(messages.IsEmpty());
        // The view connects the data source to the volume query itself; the test has not done so.
        QCOMPARE(form->DS->DataSet(), master);
        QCOMPARE(master->RecordCount(), 1);
        // fillVolumes() writes eight definitions for this type and one for the other, so eight
        // shows that the quoted type id was matched exactly.
        QCOMPARE(fields->RecordCount(), 8);

        const TSlotLayout& l = *form->Layout;
        // TEXT_FIELD2 starts in slot 5 and stops before the defined slot 8: 63 + 537 = 600.
        // TEXT_FIELD3 has row 4 to itself and takes 738. Row 3 is empty, so the view's note goes
        // there, at top 50. TEXT_FIELD4 is defined for the other type only and stays parked.
        CheckSlotExpectations(l, "L:1=档案编号|L:2=档案名称|L:3=保密等级|L:4=归档日期|L:5=立卷单位|L:8=页数|"
                                 "L:13=存放位置|L:21=档案备注|L:6=-|L:9=-|A:key=档案编号|A:name=档案名称|"
                                 "C:QXDBEdit_TEXT_FIELD2=63,30,537|C:QXDBEdit_TEXT_FIELD3=63,70,738|"
                                 "C:QXDBComboEdit_TEXT_FIELD1=465,10,135|C:QXDBEdit_TEXT_NOTE=63,50,738|T:21=54|"
                                 "K:QXDBEdit_TEXT_NOTE=22|C:QXDBEdit_TEXT_FIELD4=63,1000,135");
        QCOMPARE(shown(l, "QXDBEdit41"), QString("WS-2024-001"));
        QCOMPARE(shown(l, "QXDBEdit_ARCHIVE_NAME"), QString("关于档案工作的通知"));
        QCOMPARE(shown(l, "QXDBComboEdit_TEXT_FIELD1"), QString("秘密"));
        // The stored QDate has to appear in year-month-day form with leading zeros, whatever the
        // backend.
        QCOMPARE(shown(l, "QXDBComboEdit_DATE_FIELD1"), QString("2024-03-09"));
        QCOMPARE(shown(l, "QXDBEdit_NUMBER_FIELD1"), QString("12"));
        QCOMPARE(shown(l, "QXDBEdit_TEXT_NOTE"), QString("原件"));
        // Bound and read-only: the view never edits.
        for (QWidget* c : l.DataControls()) {
            // Controls of undefined columns are parked out of sight, and the binding is required
            // only of those that can be seen.
            if (!TSlotLayout::InSight(c))
                continue;
            QCOMPARE(TSlotLayout::DataSourceOf(c), form->DS);
            QVERIFY2(static_cast<QLineEdit*>(c)->isReadOnly(), qPrintable(c->objectName()));
        }
        // Browse state shows that loading and showing the record has not started an edit or an
        // insert on the query.
        QCOMPARE(master->State(), dsBrowse);
    }

    void viewOfUnknownVolumeAndRootType_data()
    {
        QxTest::AddBackendRows();
    }
    void viewOfUnknownVolumeAndRootType()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        fillVolumes();
        auto form = skeleton(windowNamed("view"));
        auto* master = new TQXQuery(form->Form.get());
        auto* fields = new TQXQuery(form->Form.get());
        TMessageRecorder messages;
        // A pasted id would match every volume here.
        form->Layout->LayoutVolumeView(master, fields, "x' OR '1'='1", "G001");
        // Finding no record and no definitions is not an error, so nothing may be reported to the
        // user.
        QVERIFY(messages.IsEmpty());
        QCOMPARE(master->RecordCount(), 0);
        // The type has no definitions, so the view falls back to the default layout with its own
        // captions and a note at tab position 21, where defined rows give the view 22.
        CheckSlotExpectations(*form->Layout, "L:1=资料编号|L:2=资料名称|L:21=备注|T:21=34|A:key=资料编号|"
                                             "A:name=资料名称|C:QXDBEdit_ARCHIVE_NAME=264,10,135|"
                                             "K:QXDBEdit_TEXT_NOTE=21|L:3=-");
        // An empty text also proves that the edit exists, because shown() would return its marker
        // text otherwise.
        QCOMPARE(shown(*form->Layout, "QXDBEdit41"), QString());
    }

    // A query that cannot open is reported once by the query; the layout stops there silently.
    void viewQueryFails_data()
    {
        // Two columns are declared but the rows below stream only the table name; the backend
        // value is filled in by the row helper, so its column has to come first.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("missing");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("no volume table") << "QX_ARCHIVE_MASTER_TABLE";
            row("no definition table") << "SYS_ARCHIVE_FIELD_TABLE";
        });
    }
    void viewQueryFails()
    {
        QFETCH(QString, missing);
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        fillVolumes();
        // The table is dropped after filling, so that the missing table is the one thing that
        // differs from the working case. A table name cannot be bound as a value, hence the
        // concatenation.
        exec("DROP TABLE " + missing);
        auto form = skeleton(windowNamed("view"));
        auto* master = new TQXQuery(form->Form.get());
        auto* fields = new TQXQuery(form->Form.get());
        TMessageRecorder messages;
        // The abort has to reach the caller, whichever of the two queries fails.
        QVERIFY_THROWS_EXCEPTION(EAbort, form->Layout->LayoutVolumeView(master, fields, "R'1", "00'1"));
        // The exact list matters: a second entry would mean that the layout had reported the same
        // failure again.
        QCOMPARE(messages.Texts(), QStringList{"数据库操作过程发生错误"});
        // The undefined caption and the still visible label 2 show that the layout was given up
        // before it touched the labels, and that the default layout was not used in its place.
        QCOMPARE(form->Layout->Label(1)->Caption(), QString("未定义"));
        QVERIFY(!form->Layout->Label(2)->isHidden());
    }

    // ---- Pictures to look at ----

    void pictures()
    {
        // Pictures need one backend only. The database is declared before the window, so it is
        // destroyed after it and outlives the window's queries.
        QxTest::TestDatabase db("sqlite");
        QVERIFY2(db.IsOpen(), qPrintable(db.ErrorText()));
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        fillVolumes();

        auto view = skeleton(windowNamed("view"));
        view->Layout->LayoutVolumeView(new TQXQuery(view->Form.get()), new TQXQuery(view->Form.get()), "R'1", "00'1");
        const QString viewFile = view->SavePicture("qx_slot_view.png");
        // An empty file name stands for a picture that could not be saved.
        QVERIFY(!viewFile.isEmpty());

        // These rows reach into the fourth row through slot 13 and leave gaps in slots 6, 7 and
        // 11, so the pictures show widened and narrow edits side by side.
        const QString rows = "$ARCHIVE_ID:T:1:档案编号;$ARCHIVE_NAME:T:2:档案名称;$TEXT_FIELD1:DT:3:保密等级;"
                             "$DATE_FIELD1:D:4:归档日期;$TEXT_FIELD2:T:5:立卷单位;$NUMBER_FIELD1:T:8:页数;"
                             "$TEXT_FIELD3:DT:9:保管期限;$TEXT_FIELD4:T:10:存放位置;$DATE_FIELD2:D:12:起始日期;"
                             "$TEXT_FIELD5:T:13:备考;$TEXT_NOTE:T:21:档案备注";
        // The view is left out because it was loaded from the database above; the two editors are
        // given their rows directly.
        for (const char* name : {"intake", "document"}) {
            const TWindow& w = windowNamed(name);
            auto form = skeleton(w);
            // The same rows serve both windows, since the document editor needs the prefixed
            // column names that ForRecord() puts in.
            form->Layout->LayoutFields(ParseRows(ForRecord(rows, w.rules().Record)));
            const QString file = form->SavePicture(QString("qx_slot_%1.png").arg(name));
            QVERIFY(!file.isEmpty());
            qInfo("%s picture: %s", name, qPrintable(file));
            // Slot 13 is the last one used, with its label at 14 + 20 * 3 = 74, so the note's
            // label follows one row below at 94.
            QCOMPARE(form->Layout->Label(21)->y(), 94);
        }
        qInfo("view picture: %s", qPrintable(viewFile));
    }
};

// The generated moc source is included after the class because Q_OBJECT is used in a source file
// here.
QTEST_MAIN(TestSlotVariants)
#include "test_slotvariants.moc"
