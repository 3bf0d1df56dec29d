// The slot picture of the field-settings windows: placing one field at a time, and
// showing the stored definitions as they stand.
#include "FontSetupUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SlotPreviewUnit.h"
#include "TestDatabase.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <memory>

namespace {

// Each test builds its own picture, so no placement carries over from one case to the next. The
// struct owns the panel; preview is a plain pointer that it never deletes.
struct TPicture {
    std::unique_ptr<QWidget> panel{new QWidget};
    TSlotPreview* preview;
    explicit TPicture(TSlotRecord record = TSlotRecord::Master)
    {
        // The size decides what can be seen. The note, at top 109, lies inside the 140 pixels,
        // while a control parked at top 1000 lies outside, where childAt() cannot find it.
        panel->setFixedSize(809, 140);
        preview = new TSlotPreview(panel.get(), record);
    }
};

// The data control that can be seen at a panel point (a button or nothing otherwise).
QString topControlAt(const TSlotPreview& p, int x, int y)
{
    // childAt() gives the innermost widget, which may be a part inside a control, so the loop
    // climbs the parents until it meets a known control. If a slot button is in front, no parent
    // matches and the climb ends past the panel with an empty name.
    for (QWidget* w = p.Panel()->childAt(x, y); w; w = w->parentWidget())
        if (p.Controls().contains(w))
            return w->objectName();
    return {};
}

// "|"-separated expectations:
//   C:name=left,top,width   a preview control's place
//   B:n=caption             slot button n's caption
//   F:name=field            a control's column
//   K:name=order            its tab position
//   A:x,y=name              the control seen at that point (empty: none)
void checkExpectations(const TSlotPreview& p, const QString& expected)
{
    // Items are checked in order and the first failure returns, so the rest of the string then
    // goes unchecked. QVERIFY2 and QFAIL expand to a plain return, which is why this helper has to
    // be void.
    for (const QString& item : expected.split('|', Qt::SkipEmptyParts)) {
        const QString kind = item.section(':', 0, 0);
        const QString key = item.section(':', 1).section('=', 0, 0);
        // Everything after the first '=' is the wanted text. "C:QXDBEdit_TEXT_NOTE=63,109,740"
        // gives kind C, key QXDBEdit_TEXT_NOTE and want "63,109,740"; "B:8=" wants an empty
        // caption.
        const QString want = item.section('=', 1);
        QString got;
        if (kind == "B") {
            got = p.SlotButton(key.toInt())->text();
        } else if (kind == "A") {
            // The key is itself a pair here: "500,35" is split at the comma into x 500 and y 35.
            got = topControlAt(p, key.section(',', 0, 0).toInt(), key.section(',', 1).toInt());
        } else {
            QWidget* c = p.Control(key);
            // The remaining kinds all dereference the control, so a misspelt name must stop here
            // with the item in the message.
            QVERIFY2(c, qPrintable(item + " no such control"));
            if (kind == "C")
                got = QStringLiteral("%1,%2,%3").arg(c->x()).arg(c->y()).arg(c->width());
            else if (kind == "F")
                got = TSlotLayout::DataField(c);
            else if (kind == "K")
                got = QString::number(TSlotLayout::TabOrderOf(c));
            else
                QFAIL(qPrintable("bad expectation " + item));
        }
        QVERIFY2(got == want, qPrintable(item + " got " + got));
    }
}

// "FIELD:KIND:ORDER:CAPTION;..." placed one after the other; the last result's name.
QString placeAll(TSlotPreview& p, const QString& calls)
{
    // Only the last call's name is returned. A refusal earlier in the list has to be proved by the
    // expectations, through captions and places that did not change.
    QString last;
    for (const QString& item : calls.split(';', Qt::SkipEmptyParts)) {
        const QStringList a = item.split(':');
        // value() yields an empty string for a missing part, so a short item does not run past the
        // list. The order is read as a double so that "3.5" reaches the preview as a fraction and
        // is not cut to 3.
        QWidget* c = p.PlaceFieldInSlot(a.value(0), a.value(1), a.value(2).toDouble(), a.value(3));
        last = c ? c->objectName() : QStringLiteral("none");
    }
    return last;
}

// Values are bound in the order of the question marks. A failed statement is recorded as a test
// failure together with its SQL text.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

} // namespace

class TestSlotPreview : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QTest runs initTestCase() once before the other slots, so the font is applied before any
        // panel is built.
        ApplyInterfaceFont();
    }

    void designState()
    {
        TPicture p;
        // Four columns of buttons, with rows 20 pixels apart. Slot 7 has column 6 % 4 = 2 and row
        // 6 / 4 = 1, so its button stands at 398,30 and is 70 wide. Slot 21 starts a sixth row at
        // top 110.
        const int lefts[] = {0, 196, 398, 600}, widths[] = {65, 70, 70, 70};
        for (int slot = 1; slot <= 21; ++slot) {
            QToolButton* b = p.preview->SlotButton(slot);
            QCOMPARE(b->objectName(), QString("SpeedButton%1").arg(slot));
            QCOMPARE(b->text(), QString("未定义"));
            QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
            const int c = slot == 21 ? 0 : (slot - 1) % 4;
            QCOMPARE(b->geometry(), QRect(lefts[c], 10 + 20 * ((slot - 1) / 4), widths[c], 20));
        }
        // The design places differ a little from the placed ones: the key is 134 wide, not 135,
        // and TEXT_FIELD9 keeps a width of 738 while it is parked at top 1000.
        checkExpectations(*p.preview, "C:QXDBEdit_ARCHIVE_ID=63,10,134|C:QXDBEdit_ARCHIVE_NAME=264,10,135|"
                                      "C:QXDBEdit_TEXT_NOTE=63,109,740|C:QXDBEdit_TEXT_FIELD9=63,1000,738|"
                                      "F:QXDBComboEdit_DATE_FIELD2=DATE_FIELD2");
        QCOMPARE(p.preview->Controls().size(), 37);
        int inView = 0;
        for (QWidget* c : p.preview->Controls()) {
            inView += p.preview->InView(c);
            // The static_cast does no check at run time, so this holds only while every control in
            // the list derives from TQXEditCore.
            QVERIFY(static_cast<TQXEditCore*>(c)->ReadOnly());
            QVERIFY(TSlotLayout::DataSourceOf(c) == nullptr);
        }
        // Three agrees with the places checked above: key, title and note are the ones expected
        // inside the panel before anything is placed.
        QCOMPARE(inView, 3);
        auto* date = qobject_cast<TQXDBComboEdit*>(p.preview->Control("QXDBComboEdit_DATE_FIELD1"));
        // qobject_cast gives null for a missing control or another class, so the pointer is tested
        // before its properties are read.
        QVERIFY(date && !date->isEnabled() && !date->ButtonEnabled());
        QCOMPARE(date->EditType(), etDate);
        auto* number = qobject_cast<TQXDBEdit*>(p.preview->Control("QXDBEdit_NUMBER_FIELD1"));
        QVERIFY(number && number->EditType() == etFloat && number->MaxLength() == 12);
        // The document picture keeps the control names and stands for the DETAIL_ columns.
        TPicture d(TSlotRecord::Detail);
        QCOMPARE(TSlotLayout::DataField(d.preview->Control("QXDBEdit_TEXT_NOTE")), QString("DETAIL_TEXT_NOTE"));
    }

    void placing_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        // The record travels through the data table as an int, and placing() casts it back to
        // TSlotRecord.
        const int M = int(TSlotRecord::Master), D = int(TSlotRecord::Detail);

        // Slot 7 is the third column of the second row, hence 466,30. The kind DT picks the combo
        // edit, and the plain edit of the same column must stay parked at top 1000.
        QTest::newRow("choice field") << M << "TEXT_FIELD5:DT:7:存放" << "QXDBComboEdit_TEXT_FIELD5"
                                      << "C:QXDBComboEdit_TEXT_FIELD5=466,30,135|K:QXDBComboEdit_TEXT_FIELD5=7|"
                                         "F:QXDBComboEdit_TEXT_FIELD5=TEXT_FIELD5|C:QXDBEdit_TEXT_FIELD5=63,1000,135|"
                                         "B:7=存放|A:500,35=QXDBComboEdit_TEXT_FIELD5";
        // One column has two possible controls. Placing it again with kind T must park the combo
        // edit, or both would lie in slot 7.
        QTest::newRow("same column then typed") << M << "TEXT_FIELD5:DT:7:存放;TEXT_FIELD5:T:7:存放"
                                                << "QXDBEdit_TEXT_FIELD5"
                                                << "C:QXDBComboEdit_TEXT_FIELD5=466,1000,135|"
                                                   "C:QXDBEdit_TEXT_FIELD5=466,30,135|A:500,35=QXDBEdit_TEXT_FIELD5";
        // Slot 13 starts the fourth row, at 63,70. The edit's design width of 738 has to shrink to
        // the normal 135.
        QTest::newRow("wide design edit narrowed") << M << "TEXT_FIELD9:T:13:说明" << "QXDBEdit_TEXT_FIELD9"
                                                   << "C:QXDBEdit_TEXT_FIELD9=63,70,135|B:13=说明";
        QTest::newRow("number in the last slot") << M << "NUMBER_FIELD3:T:20:金额" << "QXDBEdit_NUMBER_FIELD3"
                                                 << "C:QXDBEdit_NUMBER_FIELD3=668,90,135|B:20=金额|B:19=未定义";
        QTest::newRow("date field") << M << "DATE_FIELD4:D:3:日期" << "QXDBComboEdit_DATE_FIELD4"
                                    << "C:QXDBComboEdit_DATE_FIELD4=466,10,135|B:3=日期";
        // The result "none" covers the last of the five calls only. The unchanged captions of
        // slots 5, 6 and 7 show that the earlier ones were refused as well.
        QTest::newRow("kinds that do not fit")
            << M << "DATE_FIELD2:T:5:甲;DATE_FIELD2:DT:5:甲;TEXT_FIELD1:D:6:乙;NUMBER_FIELD1:DT:7:丙;TEXT_NOTE:DT:21:丁"
            << "none"
            << "B:5=未定义|B:6=未定义|B:7=未定义|B:21=未定义|C:QXDBComboEdit_DATE_FIELD2=63,1000,135|"
               "C:QXDBComboEdit_TEXT_FIELD1=63,1000,135|C:QXDBEdit_TEXT_FIELD1=63,1000,135|"
               "C:QXDBEdit_TEXT_NOTE=63,109,740|F:QXDBEdit_TEXT_NOTE=TEXT_NOTE";
        // The key is refused even with a fitting kind and a free slot, and neither its place nor
        // the caption of slot 1 changes.
        QTest::newRow("key field") << M << "ARCHIVE_ID:T:5:编号" << "none"
                                   << "B:1=未定义|B:5=未定义|C:QXDBEdit_ARCHIVE_ID=63,10,134";
        // The title is accepted in slot 2, yet the button keeps its undefined caption; in slot 6,
        // the next case, the caption is written.
        QTest::newRow("title in slot 2") << M << "ARCHIVE_NAME:T:2:题名" << "QXDBEdit_ARCHIVE_NAME"
                                         << "C:QXDBEdit_ARCHIVE_NAME=264,10,135|B:2=未定义";
        QTest::newRow("title in slot 6") << M << "ARCHIVE_NAME:T:6:题名" << "QXDBEdit_ARCHIVE_NAME"
                                         << "C:QXDBEdit_ARCHIVE_NAME=264,30,135|B:6=题名";
        // The given order 4 is ignored: the note stays where it is, takes tab position 22 and
        // captions button 21, leaving button 4 alone.
        QTest::newRow("note whatever its order") << M << "TEXT_NOTE:T:4:附注" << "QXDBEdit_TEXT_NOTE"
                                                 << "C:QXDBEdit_TEXT_NOTE=63,109,740|K:QXDBEdit_TEXT_NOTE=22|"
                                                    "B:21=附注|B:4=未定义";
        // After the first call fills slot 9, the others return the plain edit without showing it,
        // and the combo edit is parked too. Button 9 keeps its caption. An order of 3.5 must not
        // be rounded into slot 3 or cut down to it.
        QTest::newRow("orders outside 3 to 20")
            << M << "TEXT_FIELD2:DT:9:先;TEXT_FIELD2:T:21:甲;TEXT_FIELD2:T:1:乙;TEXT_FIELD2:T:0:丙;TEXT_FIELD2:T:3.5:丁"
            << "QXDBEdit_TEXT_FIELD2"
            << "C:QXDBEdit_TEXT_FIELD2=63,1000,135|C:QXDBComboEdit_TEXT_FIELD2=63,1000,135|B:9=先|B:21=未定义|"
               "B:1=未定义|B:3=未定义|F:QXDBEdit_TEXT_FIELD2=TEXT_FIELD2";
        // Both controls stay at 264,50. The later one has to be on top and its caption on the
        // button, which only the point check at 300,55 can tell apart.
        QTest::newRow("second field in an occupied slot")
            << M << "TEXT_FIELD1:T:10:先;DATE_FIELD1:D:10:后" << "QXDBComboEdit_DATE_FIELD1"
            << "C:QXDBEdit_TEXT_FIELD1=264,50,135|C:QXDBComboEdit_DATE_FIELD1=264,50,135|B:10=后|"
               "A:300,55=QXDBComboEdit_DATE_FIELD1";
        QTest::newRow("empty caption") << M << "TEXT_FIELD1:T:8:" << "QXDBEdit_TEXT_FIELD1" << "B:8=";
        QTest::newRow("document columns") << D << "DETAIL_TEXT_FIELD3:DT:11:密级" << "QXDBComboEdit_TEXT_FIELD3"
                                          << "C:QXDBComboEdit_TEXT_FIELD3=466,50,135|"
                                             "F:QXDBComboEdit_TEXT_FIELD3=DETAIL_TEXT_FIELD3|B:11=密级";
        // Two different refusals: a column without the DETAIL_ prefix does not belong to this
        // record, and DETAIL_ARCHIVE_ID is the key, refused as in the master window.
        QTest::newRow("master names in the document window")
            << D << "TEXT_FIELD3:DT:11:密级;DETAIL_ARCHIVE_ID:T:3:号" << "none" << "B:11=未定义|B:3=未定义";
    }

    void placing()
    {
        QFETCH(int, record);
        QFETCH(QString, calls);
        QFETCH(QString, result);
        QFETCH(QString, expected);
        TPicture p{TSlotRecord(record)};
        p.panel->show();
        // The placing happens inside this comparison, so it has to run before the expectations are
        // checked.
        QCOMPARE(placeAll(*p.preview, calls), result);
        checkExpectations(*p.preview, expected);
    }

    // The picture follows the definitions: a moved field leaves its old slot empty, a removed one
    // leaves the picture, and a slot given another column shows only that column.
    void followsDefinitions()
    {
        TPicture p;
        p.panel->show();
        const auto rows = [](const QString& text) {
            TFieldDefinitionRows r;
            for (const QString& item : text.split(';', Qt::SkipEmptyParts)) {
                const QStringList a = item.split(':');
                // The text lists field, kind, order and caption, while the row takes field,
                // caption, order and kind. The parts are indexed directly here, so each item needs
                // all four.
                r << TFieldDefinitionRow{a[0], a[3], a[2], a[1]};
            }
            return r;
        };
        // The closing semicolon lets each step below append its own rows to these three.
        const QString fixed = "ARCHIVE_ID:T:1:档号;ARCHIVE_NAME:T:2:题名;TEXT_NOTE:T:21:附注;";
        p.preview->ShowDefinitions(rows(fixed + "TEXT_FIELD1:T:9:单位;NUMBER_FIELD1:T:10:页数"));
        checkExpectations(*p.preview, "B:1=档号|B:2=题名|B:21=附注|B:9=单位|B:10=页数|A:100,55=QXDBEdit_TEXT_FIELD1|"
                                      "C:QXDBEdit_ARCHIVE_NAME=264,10,135|C:QXDBEdit_TEXT_NOTE=63,109,740");

        // Moving TEXT_FIELD1 from slot 9 to 12 must free the old slot: the point 100,55, inside
        // the edit's former place at 63,50, now shows no control.
        p.preview->ShowDefinitions(rows(fixed + "TEXT_FIELD1:T:12:单位;NUMBER_FIELD1:T:10:页数"));
        checkExpectations(*p.preview, "B:9=未定义|B:12=单位|A:100,55=|C:QXDBEdit_TEXT_FIELD1=668,50,135");

        // Slot 10 passes from a number to a date column. Both dropped columns must be parked, or
        // the number edit could still lie under the date edit.
        p.preview->ShowDefinitions(rows(fixed + "DATE_FIELD1:D:10:日期"));
        checkExpectations(*p.preview, "B:12=未定义|B:10=日期|A:300,55=QXDBComboEdit_DATE_FIELD1|"
                                      "C:QXDBEdit_NUMBER_FIELD1=63,1000,135|C:QXDBEdit_TEXT_FIELD1=63,1000,135");
        // Leaving the picture also clears the tab position, which was 10 while the field was
        // shown.
        QCOMPARE(TSlotLayout::TabOrderOf(p.preview->Control("QXDBEdit_NUMBER_FIELD1")), 0);

        // The default picture replaces the earlier one completely, so the date placed in slot 10
        // has to go as well.
        p.preview->ShowDefaultPicture();
        checkExpectations(*p.preview, "B:1=档案编号|B:2=档案名称|B:5=档案日期|B:6=存放位置|B:7=保密等级|B:21=备注|"
                                      "B:10=未定义|A:300,55=|C:QXDBEdit_ARCHIVE_NAME=264,10,135");
    }

    void fromDatabase_data()
    {
        QxTest::AddBackendRows();
    }

    // What the window does after the slot dialog has written: read the rows again and show them.
    void fromDatabase()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        // The schema must exist before the inserts below can run.
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        const QString insert = "INSERT INTO SYS_ARCHIVE_DETAIL_FIELD_TABLE (ARCHIVE_TYPE_ID, FIELD_NAME, "
                               "FIELD_DISPLAY_NAME, FIELD_FIND_TYPE, FIELD_ORDER) VALUES (?, ?, ?, ?, ?)";
        exec(insert, {QString("001"), QString("DETAIL_ARCHIVE_ID"), QString("资料号"), QString("T"), 1});
        exec(insert, {QString("001"), QString("DETAIL_ARCHIVE_NAME"), QString("资料名"), QString("T"), 2});
        exec(insert, {QString("001"), QString("DETAIL_TEXT_FIELD4"), QString("密级"), QString("DT"), 9});
        exec(insert, {QString("001"), QString("DETAIL_DATE_FIELD1"), QString("日期"), QString("D"), 14});

        // The query lives outside the lambda because reload() hands out its address, which
        // ShowDefinitions() reads after the lambda has returned.
        TQXQuery fields;
        const auto reload = [&] {
            // The query is closed before it is given its statement again, so each call reads the
            // rows afresh.
            fields.Close();
            fields.SetSql(
                "SELECT * FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER",
                {QString("001")});
            fields.Open();
            return &fields;
        };
        TPicture p(TSlotRecord::Detail);
        p.panel->show();
        p.preview->ShowDefinitions(reload());
        checkExpectations(*p.preview, "B:1=资料号|B:2=资料名|B:9=密级|B:14=日期|C:QXDBComboEdit_TEXT_FIELD4=63,50,135|"
                                      "F:QXDBComboEdit_TEXT_FIELD4=DETAIL_TEXT_FIELD4|"
                                      "C:QXDBComboEdit_DATE_FIELD1=264,70,135");

        exec("UPDATE SYS_ARCHIVE_DETAIL_FIELD_TABLE SET FIELD_ORDER = ? WHERE ARCHIVE_TYPE_ID = ? AND FIELD_NAME = ?",
             {20, QString("001"), QString("DETAIL_TEXT_FIELD4")});
        exec("DELETE FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? AND FIELD_NAME = ?",
             {QString("001"), QString("DETAIL_DATE_FIELD1")});
        // The query above is not reopened after the update and the delete. The new picture can
        // therefore come out right only if the preview reads the table itself.
        p.preview->ShowStoredDefinitions("001");
        checkExpectations(*p.preview, "B:9=未定义|B:14=未定义|B:20=密级|A:100,55=|A:300,75=|"
                                      "C:QXDBComboEdit_TEXT_FIELD4=668,90,135|C:QXDBComboEdit_DATE_FIELD1=63,1000,135");

        // The name is fixed, so each database backend's run overwrites the picture of the one
        // before.
        const QString file = QDir::temp().filePath("qx_slot_preview.png");
        QVERIFY(p.panel->grab().toImage().save(file));
        qInfo("preview picture: %s", qPrintable(file));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestSlotPreview)
#include "test_slotpreview.moc"
