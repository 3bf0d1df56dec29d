// The slot layout of the record editors and the read-only view: placing, hiding,
// widening, the note row, the tab sequence, and loading from real definition rows.
#include "FontSetupUnit.h"
#include "QXDataSourceUnit.h"
#include "QXEditUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SlotLayoutUnit.h"
#include "SlotTestSupport.h"
#include "TestDatabase.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <memory>

namespace {

using QxTest::CheckSlotExpectations;
using QxTest::GeometryText;
using QxTest::ParseRows;

// The rule sets by the names the data tables use.
const TSlotRules& rulesNamed(const QString& name)
{
    // "volume" has no branch of its own: it and any name not matched here fall through to the
    // volume editor's rules, so a misspelt name in a data row runs as a volume case.
    if (name == "view")
        return SlotRules::ReadOnlyView();
    if (name == "intake")
        return SlotRules::IntakeEditor();
    if (name == "document")
        return SlotRules::DocumentEditor();
    return SlotRules::VolumeEditor();
}

// A field area of the window's size with its layout; nothing bound to data.
struct TArea {
    // The layout is built on area.get(), so the area has to exist first; it gets its fixed size
    // from the rules before the layout is made. With ds left null the controls still know their
    // field names, which is all the placement tests read.
    std::unique_ptr<QWidget> area{new QWidget};
    TSlotLayout* layout;
    explicit TArea(const TSlotRules& rules = SlotRules::VolumeEditor(), QObject* ds = nullptr)
    {
        area->setFixedSize(rules.AreaSize);
        layout = new TSlotLayout(area.get(), rules, ds);
    }
};

// Where every label and data control stands and whether it shows.
QStringList layoutSnapshot(const TSlotLayout& layout)
{
    // One text line per label and per control, so comparing two snapshots points at the first
    // entry that moved. isHidden() reads the widget's own flag; isVisible() would be false for
    // everything here, because the area is not shown.
    QStringList out;
    for (int slot = 1; slot <= 21; ++slot) {
        const TSlotLabel* l = layout.Label(slot);
        out << QStringLiteral("L%1 %2 %3 %4").arg(slot).arg(GeometryText(l)).arg(l->isHidden()).arg(l->Caption());
    }
    // Covers the controls parked out of sight too, so a pass that disturbs one of those is noticed
    // as well.
    for (const QWidget* c : layout.DataControls())
        out << c->objectName() + " " + GeometryText(c) + " " + QString::number(c->isHidden());
    return out;
}

// The controls that Tab reaches from the key edit, in order, until it comes back round.
QStringList tabWalk(QWidget* window, QWidget* first)
{
    // Focus moves only in an active window, so the window is shown and activated before the first
    // key is sent. Failure comes back as a one-entry list, which then appears as the actual value
    // in the caller's comparison.
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        return {"window not active"};
    first->setFocus(Qt::OtherFocusReason);
    QStringList seen;
    // 40 is above the 37 data controls of a layout, so a full round fits, and a tab chain that
    // never returns to the first control still ends.
    for (int i = 0; i < 40; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!now)
            return seen << "no focus";
        // The first pass starts on the first control itself; without the isEmpty() test the walk
        // would stop before recording anything.
        if (!seen.isEmpty() && now == first)
            break;
        seen << now->objectName();
        QTest::keyClick(now, Qt::Key_Tab);
    }
    return seen;
}

// QFAIL marks the test as failed and returns from this helper only; the calling test function
// carries on with its next statement.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

// The order is a QVariant so that a caller can pass QVariant() and store NULL, a field without a
// slot.
void addDefinition(const QString& table, const QString& type, const QString& field, const QString& caption,
                   const QString& kind, const QVariant& order)
{
    // The table name is joined into the text because SQL placeholders stand for values only; the
    // five values are bound.
    exec("INSERT INTO " + table +
             " (ARCHIVE_TYPE_ID, FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_FIND_TYPE, FIELD_ORDER) VALUES (?, ?, ?, ?, ?)",
         {type, field, caption, kind, order});
}

} // namespace

// Slots 1 to 20 form five rows of four, slot 21 is the note row. Controls start at x = 63 + 201 *
// column and y = 10 + 20 * row, both counted from 0, and are 135 wide; each further cell adds 201,
// giving 336, 537 and 738. A control at y = 1000 is parked out of sight.
class TestSlotLayout : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the other tests. Label widths depend on the font, so it has to
    // be set before any layout is built.
    void initTestCase()
    {
        ApplyInterfaceFont();
    }

    void startingState()
    {
        TArea a;
        // The sum behind 37: key, name and note, 12 text fields with a plain edit and a choice
        // twin each, 4 dates and 6 numbers, or 3 + 24 + 4 + 6.
        QCOMPARE(a.layout->DataControls().size(), 37);
        QCOMPARE(a.area->findChildren<TSlotLabel*>().size(), 21);
        for (int slot = 1; slot <= 21; ++slot) {
            TSlotLabel* l = a.layout->Label(slot);
            QCOMPARE(l->objectName(), QString("Label%1").arg(slot));
            // 未定义 ("undefined") is the caption of a slot that no definition row has claimed; the
            // hiding and widening rules look for this text.
            QCOMPARE(l->Caption(), QString("未定义"));
            // Right-aligned 2 pixels before the control, 4 pixels lower.
            QCOMPARE(l->x() + l->width(), slot == 21 ? 61 : 61 + 201 * ((slot - 1) % 4));
            // Integer division gives the row: slot 7 is (7 - 1) / 4 = 1, so 34. Slot 21 gives 5,
            // so the note label starts at 114, below the fifth row.
            QCOMPARE(l->y(), 14 + 20 * ((slot - 1) / 4));
        }
        for (QWidget* c : a.layout->DataControls()) {
            QCOMPARE(c->height(), 20);
            // Click focus alone keeps Tab away from every control until a layout gives it a place
            // in the sequence.
            QCOMPARE(c->focusPolicy(), Qt::ClickFocus);
            // Compares two truth values per control: the key edit must be in sight and each other
            // control must not be.
            QCOMPARE(c == a.layout->KeyEdit(), TSlotLayout::InSight(c));
        }
        QCOMPARE(GeometryText(a.layout->KeyEdit()), QString("63,10,135"));
        // The note edit has the width of a full row from the start: 135 + 3 * 201 = 738.
        QCOMPARE(a.layout->NoteEdit()->width(), 738);
        // Kinds of control by column.
        auto* date = qobject_cast<TQXDBComboEdit*>(a.layout->Control("QXDBComboEdit_DATE_FIELD4"));
        // The cast yields null for a missing control or one of another class; stopping here keeps
        // the next lines from using a null pointer.
        QVERIFY(date);
        QCOMPARE(date->EditType(), etDate);
        QCOMPARE(date->ButtonWidth(), 19);
        auto* choice = qobject_cast<TQXDBComboEdit*>(a.layout->Control("QXDBComboEdit_TEXT_FIELD12"));
        QVERIFY(choice);
        QCOMPARE(choice->EditType(), etString);
        auto* number = qobject_cast<TQXDBEdit*>(a.layout->Control("QXDBEdit_NUMBER_FIELD6"));
        QVERIFY(number);
        QCOMPARE(number->EditType(), etFloat);
        QCOMPARE(number->MaxLength(), 12);
        QCOMPARE(number->ColorOnFocus(), QColor(0, 255, 255));
        QVERIFY(qobject_cast<TQXDBEdit*>(a.layout->Control("QXDBEdit_TEXT_FIELD1")));
        QCOMPARE(TSlotLayout::DataField(a.layout->Control("QXDBEdit_TEXT_FIELD7")), QString("TEXT_FIELD7"));

        // The view has no buttons: every control is a plain edit under the same names.
        TArea view(SlotRules::ReadOnlyView());
        QVERIFY(qobject_cast<TQXDBEdit*>(view.layout->Control("QXDBComboEdit_DATE_FIELD1")));
        QVERIFY(qobject_cast<TQXDBEdit*>(view.layout->Control("QXDBComboEdit_TEXT_FIELD1")));

        TArea detail(SlotRules::DocumentEditor());
        QVERIFY(detail.layout->Control("QXDBComboEdit_DETAIL_TEXT_FIELD3"));
        QVERIFY(!detail.layout->Control("QXDBComboEdit_TEXT_FIELD3"));
        // The key edit is called QXDBEdit41 in the document editor too, without the DETAIL_ prefix
        // the other controls carry, so only its data field tells the two records apart.
        QCOMPARE(TSlotLayout::DataField(detail.layout->KeyEdit()), QString("DETAIL_ARCHIVE_ID"));
    }

    // A caption grows to the left: the label keeps its right edge by the control.
    void labelKeepsItsRightEdge()
    {
        TArea a;
        // Slot 7 lies in the third column, so its right edge is 61 + 2 * 201 = 463, two pixels
        // before the control at 465.
        TSlotLabel* l = a.layout->Label(7);
        const int right = l->x() + l->width();
        QCOMPARE(right, 61 + 201 * 2);
        l->SetCaption("很长的字段名称");
        QCOMPARE(l->x() + l->width(), right);
        // Since the right edge stays at 463, standing left of 463 - 36 means the label has become
        // wider than 36 pixels.
        QVERIFY(l->x() < 465 - 2 - 36);
        QFont big = l->font();
        big.setPixelSize(20);
        l->setFont(big);
        QCOMPARE(l->x() + l->width(), right);
        l->SetCaption("");
        // With no text the width is 0, so the left edge meets the right one.
        QCOMPARE(l->x(), right);
    }

    // Rows read field:kind:order:caption, with kind T for plain, DT for choice and D for date. In
    // the expectations C is x, y and width, K the tab order (0 when not placed), L the caption or
    // "-" for a hidden label, T the label's top and F the data field. S is the text or choice
    // control held by a slot, empty for a date or number.
    void placement_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("expected");
        // The record kind travels through the data table as an int; placement() casts it back.
        const int M = int(TSlotRecord::Master), D = int(TSlotRecord::Detail);

        // With no rows at all, slots 1, 2 and 21 get built-in captions. The name edit stays at 135
        // here, although slots 3 and 4 are free, and slot 2 holds no control (S:2 is empty).
        QTest::newRow("default layout") << M << ""
                                        << "C:QXDBEdit41=63,10,135|K:QXDBEdit41=1|C:QXDBEdit_ARCHIVE_NAME=264,10,135|"
                                           "K:QXDBEdit_ARCHIVE_NAME=2|C:QXDBEdit_TEXT_NOTE=63,30,738|"
                                           "K:QXDBEdit_TEXT_NOTE=21|L:1=资料编号|L:2=资料名称|L:21=备注|T:21=34|"
                                           "L:3=-|L:4=-|L:12=-|L:20=-|S:2=";
        QTest::newRow("default layout of documents")
            << D << ""
            << "F:QXDBEdit41=DETAIL_ARCHIVE_ID|C:QXDBEdit_DETAIL_ARCHIVE_NAME=264,10,135|"
               "F:QXDBEdit_DETAIL_ARCHIVE_NAME=DETAIL_ARCHIVE_NAME|C:QXDBEdit_DETAIL_TEXT_NOTE=63,30,738|"
               "L:1=资料编号|L:2=资料名称|L:21=备注|T:21=34";
        // The name in slot 2 spreads over slots 3 and 4 to 135 + 2 * 201 = 537, and the choice in
        // slot 7 over slot 8 to 336. Row 2 is the last one used, so the note moves up to row 3,
        // with its edit at 50 and its label at 54.
        QTest::newRow("typical volume type")
            << M
            << "ARCHIVE_ID:T:1:档案编号;ARCHIVE_NAME:T:2:档案名称;DATE_FIELD1:D:5:档案日期;"
               "TEXT_FIELD1:DT:6:保密等级;TEXT_FIELD2:DT:7:存放位置;TEXT_NOTE:T:21:档案备注"
            << "C:QXDBEdit41=63,10,135|C:QXDBEdit_ARCHIVE_NAME=264,10,537|S:2=QXDBEdit_ARCHIVE_NAME|"
               "C:QXDBComboEdit_DATE_FIELD1=63,30,135|C:QXDBComboEdit_TEXT_FIELD1=264,30,135|"
               "C:QXDBComboEdit_TEXT_FIELD2=465,30,336|C:QXDBEdit_TEXT_NOTE=63,50,738|T:21=54|"
               "L:1=档案编号|L:2=档案名称|L:3=-|L:4=-|L:5=档案日期|L:6=保密等级|L:7=存放位置|L:8=-|L:9=-|"
               "L:21=档案备注|S:5=|S:6=QXDBComboEdit_TEXT_FIELD1|K:QXDBComboEdit_TEXT_FIELD2=7|K:QXDBEdit_TEXT_NOTE=21";
        // Slot 12 counts as 11 from 0: column 11 % 4 = 3 gives x = 63 + 603 = 666, and row 11 / 4
        // = 2 gives y = 50.
        QTest::newRow("slot 12 is row 3 column 4")
            << M << "ARCHIVE_ID:T:1:编号;TEXT_FIELD4:T:12:题名"
            << "C:QXDBEdit_TEXT_FIELD4=666,50,135|L:12=题名|T:12=54|K:QXDBEdit_TEXT_FIELD4=12";
        QTest::newRow("text over three empty cells, date stays narrow")
            << M << "ARCHIVE_ID:T:1:编号;ARCHIVE_NAME:T:2:名称;TEXT_FIELD3:T:5:单位;DATE_FIELD2:D:9:日期"
            << "C:QXDBEdit_TEXT_FIELD3=63,30,738|C:QXDBComboEdit_DATE_FIELD2=63,50,135";
        // Widening stops at the first defined cell: slot 6 is free and slot 7 is not, so the text
        // takes two cells, 336. Slot 7 is defined yet its S entry is empty, because it holds a
        // number.
        QTest::newRow("text stopped by a defined cell")
            << M << "ARCHIVE_ID:T:1:编号;TEXT_FIELD3:T:5:单位;NUMBER_FIELD1:T:7:页数"
            << "C:QXDBEdit_TEXT_FIELD3=63,30,336|C:QXDBEdit_NUMBER_FIELD1=465,30,135|S:7=";
        QTest::newRow("number in column 1 never widens")
            << M << "ARCHIVE_ID:T:1:编号;NUMBER_FIELD2:T:9:金额"
            << "C:QXDBEdit_NUMBER_FIELD2=63,50,135|K:QXDBEdit_NUMBER_FIELD2=9|L:9=金额|S:9=";
        // The kind picks one of a text field's two controls. DT places the combo edit in slot 6,
        // while the plain twin stays parked at 63,1000.
        QTest::newRow("choice in column 2 over two cells")
            << M << "ARCHIVE_ID:T:1:编号;TEXT_FIELD6:DT:6:密级"
            << "C:QXDBComboEdit_TEXT_FIELD6=264,30,537|C:QXDBEdit_TEXT_FIELD6=63,1000,135";
        QTest::newRow("choice in column 2, one cell free")
            << M << "ARCHIVE_ID:T:1:编号;TEXT_FIELD6:DT:6:密级;DATE_FIELD1:D:8:日期"
            << "C:QXDBComboEdit_TEXT_FIELD6=264,30,336";
        // There is no cell to the right of column 4, so the width stays at 135 even though the
        // neighbouring slots in the next row are free.
        QTest::newRow("column 4 never widens")
            << M << "ARCHIVE_ID:T:1:编号;TEXT_FIELD1:T:4:甲;TEXT_FIELD2:T:8:乙;TEXT_FIELD3:T:20:丙"
            << "C:QXDBEdit_TEXT_FIELD1=666,10,135|C:QXDBEdit_TEXT_FIELD2=666,30,135|C:QXDBEdit_TEXT_FIELD3=666,90,135";
        // The key edit grows over slot 2 and no further: 336 rather than 738, although slots 3 and
        // 4 are free as well.
        QTest::newRow("key edit over one cell only")
            << M << "ARCHIVE_ID:T:1:编号;TEXT_FIELD1:T:5:甲" << "C:QXDBEdit41=63,10,336|L:2=-";
        QTest::newRow("choice twin parked")
            << M << "ARCHIVE_ID:T:1:编号;TEXT_FIELD5:DT:8:存放"
            << "C:QXDBComboEdit_TEXT_FIELD5=666,30,135|C:QXDBEdit_TEXT_FIELD5=63,1000,135|S:8=QXDBComboEdit_TEXT_FIELD5";
        // A row captioned 未定义 still puts its control at 264,30, but its label is hidden and the
        // text in slot 5 widens across it, up to the defined slot 7.
        QTest::newRow("caption 未定义 counts as undefined")
            << M << "ARCHIVE_ID:T:1:编号;TEXT_FIELD1:T:5:甲;TEXT_FIELD2:T:6:未定义;TEXT_FIELD3:T:7:丙"
            << "L:6=-|C:QXDBEdit_TEXT_FIELD1=63,30,336|C:QXDBEdit_TEXT_FIELD2=264,30,135";
        // Only the text 未定义 marks a free slot. An empty caption blocks slot 5 at 135, and the
        // field in slot 6 widens over 7 and 8 itself.
        QTest::newRow("empty caption counts as defined")
            << M << "ARCHIVE_ID:T:1:编号;TEXT_FIELD1:T:5:甲;TEXT_FIELD2:T:6:"
            << "L:6=|C:QXDBEdit_TEXT_FIELD1=63,30,135|C:QXDBEdit_TEXT_FIELD2=264,30,537";
        // Kinds are compared exactly: a lower-case "t" and "T " with a blank are refused like a
        // date kind on a text field. A refused row leaves its slot undefined, which is why the key
        // edit spreads over slot 2 here.
        QTest::newRow("kinds that do not fit the column")
            << M
            << "ARCHIVE_ID:T:1:编号;TEXT_FIELD1:D:5:甲;ARCHIVE_NAME:DT:2:名称;DATE_FIELD1:T:6:日期;"
               "NUMBER_FIELD1:DT:7:数;TEXT_FIELD2:t:8:小写;TEXT_FIELD3:T :9:空格"
            << "L:2=-|L:5=-|L:6=-|L:7=-|L:8=-|L:9=-|C:QXDBEdit_TEXT_FIELD1=63,1000,135|"
               "C:QXDBComboEdit_TEXT_FIELD1=63,1000,135|C:QXDBComboEdit_DATE_FIELD1=63,1000,135|"
               "C:QXDBEdit_NUMBER_FIELD1=63,1000,135|K:QXDBEdit_TEXT_FIELD2=0|C:QXDBEdit41=63,10,336";
        // None of these orders is a whole number from 2 to 20. Slots 1 and 21 belong to key and
        // note and are not open to other fields, and 3.5 is not rounded into slot 3.
        QTest::newRow("orders that name no slot")
            << M
            << "ARCHIVE_ID:T:1:编号;TEXT_FIELD1:T::甲;TEXT_FIELD2:T:1:乙;TEXT_FIELD3:T:21:丙;"
               "TEXT_FIELD4:T:25:丁;TEXT_FIELD5:T:3.5:戊;TEXT_FIELD6:T:abc:己"
            << "C:QXDBEdit_TEXT_FIELD1=63,1000,135|C:QXDBEdit_TEXT_FIELD2=63,1000,135|"
               "C:QXDBEdit_TEXT_FIELD3=63,1000,135|C:QXDBEdit_TEXT_FIELD4=63,1000,135|"
               "C:QXDBEdit_TEXT_FIELD5=63,1000,135|C:QXDBEdit_TEXT_FIELD6=63,1000,135|L:1=编号|L:3=-|L:21=-";
        // The later row takes over the caption and the slot's control, so only the choice widens
        // to 537. The earlier control keeps its place at the plain width of 135.
        QTest::newRow("two rows in one slot")
            << M << "ARCHIVE_ID:T:1:编号;TEXT_FIELD1:T:6:先;TEXT_FIELD2:DT:6:后"
            << "C:QXDBEdit_TEXT_FIELD1=264,30,135|C:QXDBComboEdit_TEXT_FIELD2=264,30,537|L:6=后|"
               "S:6=QXDBComboEdit_TEXT_FIELD2";
        // Key and note are found by field name alone; neither the kind (DT, D) nor the order (3,
        // 12) affects where they go.
        QTest::newRow("key and note by name whatever their order")
            << M << "ARCHIVE_ID:DT:3:编号;TEXT_NOTE:D:12:附注"
            << "L:1=编号|L:3=-|L:12=-|C:QXDBEdit41=63,10,336|K:QXDBEdit41=1|C:QXDBEdit_TEXT_NOTE=63,30,738|"
               "L:21=附注|K:QXDBEdit_TEXT_NOTE=21";
        // Without a note row the note edit stays parked at its full width, and its hidden label
        // keeps the starting top of 114. Slot 1 stays on show with the undefined caption.
        QTest::newRow("no key and no note row")
            << M << "ARCHIVE_NAME:T:2:名称;TEXT_FIELD1:T:5:甲"
            << "L:1=未定义|K:QXDBEdit41=0|C:QXDBEdit_TEXT_NOTE=63,1000,738|L:21=-|T:21=114";
        // Field names must match exactly: a trailing blank, lower case or a thirteenth text field
        // all miss. The default captions do not step in, since they belong to an empty list and
        // this one has rows.
        QTest::newRow("nothing recognised")
            << M << "ARCHIVE_ID :T:1:编号;archive_name:T:2:名称;TEXT_FIELD13:T:5:甲"
            << "L:1=未定义|L:2=-|L:5=-|L:21=-|C:QXDBEdit41=63,10,336|C:QXDBEdit_ARCHIVE_NAME=63,1000,135";
        // The document editor knows only names with the DETAIL_ prefix, so the row for TEXT_FIELD1
        // is passed over and slot 5 stays undefined.
        QTest::newRow("detail names only in the document editor")
            << D << "DETAIL_ARCHIVE_ID:T:1:资料号;TEXT_FIELD1:T:5:甲;DETAIL_TEXT_FIELD3:T:9:乙;DETAIL_DATE_FIELD1:D:10:日期"
            << "L:1=资料号|L:5=-|C:QXDBEdit_DETAIL_TEXT_FIELD3=63,50,135|F:QXDBEdit_DETAIL_TEXT_FIELD3=DETAIL_TEXT_FIELD3|"
               "C:QXDBComboEdit_DETAIL_DATE_FIELD1=264,50,135|C:QXDBEdit_DETAIL_TEXT_FIELD1=63,1000,135";
        QTest::newRow("document text over a full row, date narrow")
            << D << "DETAIL_ARCHIVE_ID:T:1:资料号;DETAIL_TEXT_FIELD3:T:9:单位;DETAIL_DATE_FIELD1:D:13:日期"
            << "C:QXDBEdit_DETAIL_TEXT_FIELD3=63,50,738|C:QXDBComboEdit_DETAIL_DATE_FIELD1=63,70,135";
    }

    void placement()
    {
        QFETCH(int, record);
        QFETCH(QString, rows);
        QFETCH(QString, expected);
        // A fresh area for each data row, so no caption or width is carried over from the case
        // before.
        TArea a{TSlotRecord(record) == TSlotRecord::Detail ? SlotRules::DocumentEditor() : SlotRules::VolumeEditor()};
        a.layout->LayoutFields(ParseRows(rows));
        CheckSlotExpectations(*a.layout, expected);
    }

    // The editors that place their fields themselves call the hider once more; a second
    // pass over a finished layout must leave every place, width and visibility as it was.
    void compactingAgainChangesNothing_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("rows");
        // The sets cover the default layout, widened text, numbers with an empty row between them,
        // and a slot captioned 未定义.
        const QString sets[] = {
            "",
            "ARCHIVE_ID:T:1:编号;ARCHIVE_NAME:T:2:名称;TEXT_NOTE:T:21:备注",
            "ARCHIVE_ID:T:1:编号;TEXT_FIELD3:T:5:单位;DATE_FIELD2:D:9:日期;TEXT_NOTE:T:21:备注",
            "ARCHIVE_ID:T:1:编号;NUMBER_FIELD1:T:6:数;NUMBER_FIELD2:T:10:数;NUMBER_FIELD3:T:18:数;TEXT_NOTE:T:21:备注",
            "ARCHIVE_ID:T:1:编号;TEXT_FIELD1:T:5:甲;TEXT_FIELD2:T:6:未定义;TEXT_FIELD3:DT:14:丙;TEXT_NOTE:T:21:备注",
        };
        for (const char* name : {"volume", "view"})
            for (int i = 0; i < int(std::size(sets)); ++i)
                QTest::addRow("%s, set %d", name, i) << QString(name) << sets[i];
    }
    void compactingAgainChangesNothing()
    {
        QFETCH(QString, rules);
        QFETCH(QString, rows);
        TArea a(rulesNamed(rules));
        a.layout->LayoutFields(ParseRows(rows));
        // Taken after LayoutFields has finished, so the comparison below shows only what the extra
        // HideUndefinedSlots call alters.
        const QStringList once = layoutSnapshot(*a.layout);
        a.layout->HideUndefinedSlots();
        QCOMPARE(layoutSnapshot(*a.layout), once);
    }

    void placingResults()
    {
        TArea a;
        TSlotLayout& l = *a.layout;
        // Key and note return null even with a fitting kind and slot; LayoutFields deals with them
        // by name, outside this method.
        QCOMPARE(l.PlaceFieldInSlot("ARCHIVE_ID", "T", 1, "x"), nullptr);
        QCOMPARE(l.PlaceFieldInSlot("TEXT_NOTE", "T", 21, "x"), nullptr);
        QCOMPARE(l.PlaceFieldInSlot("DATE_FIELD2", "T", 5, "x"), nullptr);
        // A recognised row yields its control even when the order names no slot.
        QCOMPARE(l.PlaceFieldInSlot("TEXT_FIELD1", "T", 0, "x"), l.Control("QXDBEdit_TEXT_FIELD1"));
        QCOMPARE(l.PlaceFieldInSlot("DATE_FIELD2", "D", 30, "x"), l.Control("QXDBComboEdit_DATE_FIELD2"));
        // Each of these methods accepts its own family of fields only. The caption check on slot 5
        // confirms that a refused call leaves the label untouched.
        QCOMPARE(l.PlaceNumberField("TEXT_FIELD1", "T", 5, "x"), nullptr);
        QCOMPARE(l.PlaceTextField("NUMBER_FIELD1", "T", 5, "x"), nullptr);
        QCOMPARE(l.Label(5)->Caption(), QString("未定义"));
        QCOMPARE(l.PlaceChoiceField("TEXT_FIELD12", "DT", 20, "末"), l.Control("QXDBComboEdit_TEXT_FIELD12"));
        QCOMPARE(l.Label(20)->Caption(), QString("末"));
    }

    // The note row for every pattern of used rows, by the editors' rule and by the view's,
    // side by side; the three editors share one rule.
    void noteRow_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("usedRows");
        QTest::addColumn<int>("labelTop");
        struct Case {
            const char* rows;
            int editor;
            int view;
        };
        // All 16 combinations of rows 2 to 5, row 1 being in use throughout. For "234" the note
        // goes below row 4, label top 14 + 4 * 20 = 94. Editors and view differ for "24" and "4"
        // alone.
        const Case cases[] = {{"2345", 114, 114}, {"234", 94, 94}, {"235", 74, 74}, {"245", 54, 54},
                              {"345", 114, 114},  {"23", 74, 74},  {"24", 94, 54},  {"25", 54, 54},
                              {"34", 94, 94},     {"35", 74, 74},  {"45", 34, 34},  {"2", 54, 54},
                              {"3", 74, 74},      {"4", 94, 34},   {"5", 34, 34},   {"", 34, 34}};
        for (const Case& c : cases) {
            const QString rows = QString::fromLatin1(c.rows);
            for (const char* editor : {"volume", "intake", "document"})
                QTest::addRow("%s editor, rows 1%s", editor, c.rows) << QString(editor) << rows << c.editor;
            QTest::addRow("view, rows 1%s", c.rows) << QString("view") << rows << c.view;
        }
    }

    void noteRow()
    {
        QFETCH(QString, rules);
        QFETCH(QString, usedRows);
        QFETCH(int, labelTop);
        // Row 1 holds only the key; each used row holds one number in a different column.
        QString rows = "$ARCHIVE_ID:T:1:编号;$TEXT_NOTE:T:21:备注";
        // The running number picks both the field and the column. For "24", row 2 gets
        // NUMBER_FIELD1 in slot 4 + 1 + 1 = 6 and row 4 gets NUMBER_FIELD2 in slot 12 + 1 + 2 =
        // 15. Numbers are used because they do not widen.
        int number = 1;
        for (QChar r : usedRows) {
            const int row = r.digitValue();
            rows += QString(";$NUMBER_FIELD%1:T:%2:数%1").arg(number).arg((row - 1) * 4 + 1 + (number % 4));
            ++number;
        }
        const TSlotRules& set = rulesNamed(rules);
        TArea a(set);
        // The $ marks let one list serve both records: ForRecord adapts the names to the record of
        // the rule set, as the document editor ignores names without its prefix.
        a.layout->LayoutFields(ParseRows(QxTest::ForRecord(rows, set.Record)));
        QCOMPARE(a.layout->Label(21)->y(), labelTop);
        QCOMPARE(a.layout->NoteEdit()->y(), labelTop - 4);
        QCOMPARE(a.layout->NoteEdit()->x(), 63);
        QCOMPARE(a.layout->NoteEdit()->width(), 738);
        // Once rows are laid out the view numbers the note 22, where the editors use 21.
        QCOMPARE(TSlotLayout::TabOrderOf(a.layout->NoteEdit()), rules == "view" ? 22 : 21);
    }

    void viewDifferences()
    {
        // The view widens slot 2 only when slot 2 is itself defined; the editors always do.
        const QString rows = "ARCHIVE_ID:T:1:编号;ARCHIVE_NAME:T:2:未定义";
        TArea editor;
        editor.layout->LayoutFields(ParseRows(rows));
        QCOMPARE(editor.layout->NameEdit()->width(), 537);
        QCOMPARE(editor.layout->KeyEdit()->width(), 336);
        TArea view(SlotRules::ReadOnlyView());
        view.layout->LayoutFields(ParseRows(rows));
        QCOMPARE(view.layout->NameEdit()->width(), 135);
        QCOMPARE(view.layout->KeyEdit()->width(), 336);
        // The view hands out the captions of key and title as fields; the title's is kept even
        // when it is the undefined text.
        QCOMPARE(view.layout->KeyFieldCaption, QString("编号"));
        QCOMPARE(view.layout->NameFieldCaption, QString("未定义"));

        // A title stored with another kind leaves its caption empty; the default layout names both.
        TArea other(SlotRules::ReadOnlyView());
        other.layout->LayoutFields(ParseRows("ARCHIVE_ID:T:1:编号;ARCHIVE_NAME:DT:2:名称"));
        QCOMPARE(other.layout->NameFieldCaption, QString());
        TArea empty(SlotRules::ReadOnlyView());
        // The typed empty list selects the overload that takes rows, not the one that takes a
        // query.
        empty.layout->LayoutFields(TFieldDefinitionRows{});
        QCOMPARE(empty.layout->KeyFieldCaption, QString("资料编号"));
        QCOMPARE(empty.layout->NameFieldCaption, QString("资料名称"));
        // The default layout gives the note 21 in the view as well, unlike the 22 it gets from a
        // list with rows.
        QCOMPARE(TSlotLayout::TabOrderOf(empty.layout->NoteEdit()), 21);
    }

    // Tab walks what can be seen in slot order; bound controls out of sight are never reached.
    void tabSequence()
    {
        TArea a;
        // The rows are out of slot order on purpose; the walk must follow slots 1, 2, 5, 6, 7, 12
        // and 21. Orders 0 and 21 give TEXT_FIELD4 and NUMBER_FIELD1 no slot, and TEXT_FIELD3
        // claims slot 6 twice, so its later plain edit replaces the choice.
        a.layout->LayoutFields(ParseRows("ARCHIVE_ID:T:1:编号;ARCHIVE_NAME:T:2:名称;TEXT_FIELD4:T:0:无位;"
                                         "TEXT_FIELD1:DT:7:密级;TEXT_FIELD2:T:5:单位;TEXT_FIELD3:DT:6:先选;"
                                         "TEXT_FIELD3:T:6:后写;DATE_FIELD1:D:12:日期;NUMBER_FIELD1:T:21:越界;"
                                         "TEXT_NOTE:T:21:备注"));
        QCOMPARE(tabWalk(a.area.get(), a.layout->KeyEdit()),
                 QStringList({"QXDBEdit41", "QXDBEdit_ARCHIVE_NAME", "QXDBEdit_TEXT_FIELD2", "QXDBEdit_TEXT_FIELD3",
                              "QXDBComboEdit_TEXT_FIELD1", "QXDBComboEdit_DATE_FIELD1", "QXDBEdit_TEXT_NOTE"}));
        // Bound all the same.
        QCOMPARE(TSlotLayout::DataField(a.layout->Control("QXDBEdit_TEXT_FIELD4")), QString("TEXT_FIELD4"));
        QCOMPARE(a.layout->Control("QXDBEdit_TEXT_FIELD4")->focusPolicy(), Qt::ClickFocus);
        // The choice twin was placed first and then lost slot 6 to the plain edit, so it has to
        // leave the tab sequence again.
        QCOMPARE(a.layout->Control("QXDBComboEdit_TEXT_FIELD3")->focusPolicy(), Qt::ClickFocus);
    }

    void tabSequenceWithoutKeyRow()
    {
        TArea a;
        a.layout->LayoutFields(ParseRows("ARCHIVE_NAME:T:2:名称;TEXT_NOTE:T:21:备注"));
        // The walk starts at the name edit because the key edit, though still in sight, is no tab
        // stop without a key row.
        QCOMPARE(tabWalk(a.area.get(), a.layout->NameEdit()),
                 QStringList({"QXDBEdit_ARCHIVE_NAME", "QXDBEdit_TEXT_NOTE"}));
        QVERIFY(TSlotLayout::InSight(a.layout->KeyEdit()));
    }

    // ---- From the database ----

    void loadFromQuery_data()
    {
        // QtTest runs loadFromQuery() once for each row added here.
        QxTest::AddBackendRows();
    }

    void loadFromQuery()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        const QString t = "SYS_ARCHIVE_FIELD_TABLE";
        // Stored out of slot order on purpose: the query's ORDER BY decides.
        addDefinition(t, "001", "TEXT_NOTE", "备注", "T", 21);
        addDefinition(t, "001", "ARCHIVE_ID", "档案编号", "T", 1);
        addDefinition(t, "001", "DATE_FIELD1", "日期", "D", 5);
        addDefinition(t, "001", "TEXT_FIELD1", "密级", "DT", 6);
        // A NULL order: the field is recognised but gets no slot, so its edit is expected at the
        // parked place.
        addDefinition(t, "001", "NUMBER_FIELD1", "页数", "T", QVariant());
        addDefinition(t, "001", "ARCHIVE_NAME", "题名", "T", 2);
        // Belongs to another type. If the WHERE clause let it through, slot 3 would show a caption
        // and TEXT_FIELD2 would leave its parked place.
        addDefinition(t, "002", "TEXT_FIELD2", "别类", "T", 3);
        exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
             "TEXT_FIELD1, DATE_FIELD1, NUMBER_FIELD1, TEXT_NOTE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {QString("R1"), QString("001"), QString("WS-001"), QString("会议纪要"), QString("秘密"),
              QDate(2024, 3, 9), 12, QString("无")});

        // The form is the Qt parent of the queries, the data source and the area and deletes them.
        // The layout below is a local declared later, so it is destroyed before them.
        QWidget form;
        auto* fields = new TQXQuery(&form);
        fields->SetSql("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER",
                       {QString("001")});
        fields->Open();
        auto* record = new TQXQuery(&form);
        record->SetSql("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?", {QString("R1")});
        record->Open();
        auto* ds = new TQXDataSource(&form);
        ds->SetDataSet(record);
        auto* area = new QWidget(&form);
        area->setFixedSize(807, 173);
        TSlotLayout layout(area, SlotRules::VolumeEditor(), ds);
        layout.LayoutFields(fields);

        // The choice in slot 6 runs over the free slots 7 and 8, 537 wide, and with rows 1 and 2
        // in use the note label stands at 54.
        CheckSlotExpectations(layout, "L:1=档案编号|L:2=题名|L:5=日期|L:6=密级|L:3=-|L:21=备注|T:21=54|"
                                  "C:QXDBComboEdit_TEXT_FIELD1=264,30,537|C:QXDBEdit_ARCHIVE_NAME=264,10,537|"
                                  "C:QXDBEdit_NUMBER_FIELD1=63,1000,135|C:QXDBEdit_TEXT_FIELD2=63,1000,135");
        // The placed controls show the record through the window's data source.
        const auto text = [&](const QString& name) { return static_cast<QLineEdit*>(layout.Control(name))->text(); };
        QCOMPARE(TSlotLayout::DataSourceOf(layout.KeyEdit()), ds);
        QCOMPARE(text("QXDBEdit41"), QString("WS-001"));
        QCOMPARE(text("QXDBEdit_ARCHIVE_NAME"), QString("会议纪要"));
        QCOMPARE(text("QXDBComboEdit_TEXT_FIELD1"), QString("秘密"));
        QCOMPARE(text("QXDBComboEdit_DATE_FIELD1"), QString("2024-03-09"));
        QCOMPARE(text("QXDBEdit_TEXT_NOTE"), QString("无"));
        // The kind DT bound the combo edit, so the plain twin of the same field has no data
        // source.
        QCOMPARE(TSlotLayout::DataSourceOf(layout.Control("QXDBEdit_TEXT_FIELD1")), nullptr);
        // The opener's query stays open with its cursor at the end.
        QVERIFY(fields->Active());
        QVERIFY(fields->Eof());
        // The six rows of type 001, including the one with the NULL order.
        QCOMPARE(fields->RecordCount(), 6);
    }

    void queryWithoutKindColumn_data()
    {
        QxTest::AddBackendRows();
    }

    void queryWithoutKindColumn()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        // One row is needed: with an empty result the layout would have no kind to read and could
        // fall back to its defaults.
        addDefinition("SYS_ARCHIVE_DETAIL_FIELD_TABLE", "001", "DETAIL_ARCHIVE_ID", "资料号", "T", 1);
        TQXQuery fields;
        fields.SetSql("SELECT FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_ORDER FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE");
        fields.Open();
        TArea a(SlotRules::DocumentEditor());
        // The SELECT leaves out FIELD_FIND_TYPE. Loading must raise the database error and not
        // take the missing column for an empty kind.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, a.layout->LayoutFields(&fields));
    }

    void emptyQueryGivesDefaultLayout_data()
    {
        QxTest::AddBackendRows();
    }

    void emptyQueryGivesDefaultLayout()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        TQXQuery fields;
        // No definitions are added for type 009, so the query opens with no rows and must lead to
        // the same layout as an empty list.
        fields.SetSql("SELECT * FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER",
                      {QString("009")});
        fields.Open();
        TArea a(SlotRules::DocumentEditor());
        a.layout->LayoutFields(&fields);
        CheckSlotExpectations(*a.layout, "L:1=资料编号|L:2=资料名称|L:21=备注|T:21=34|L:3=-|"
                                     "C:QXDBEdit_DETAIL_TEXT_NOTE=63,30,738|F:QXDBEdit41=DETAIL_ARCHIVE_ID");
    }

    // A picture of a laid-out editor to look at.
    void screenshot()
    {
        TArea a;
        a.area->setAutoFillBackground(true);
        a.layout->LayoutFields(ParseRows(
            "ARCHIVE_ID:T:1:档案编号;ARCHIVE_NAME:T:2:档案名称;TEXT_FIELD1:DT:3:保密等级;DATE_FIELD1:D:4:归档日期;"
            "TEXT_FIELD2:T:5:立卷单位;NUMBER_FIELD1:T:8:页数;TEXT_FIELD3:DT:9:保管期限;TEXT_FIELD4:T:10:存放位置;"
            "DATE_FIELD2:D:12:起始日期;TEXT_NOTE:T:21:档案备注"));
        // grab() renders the area without a window on screen. The file has a fixed name in the
        // temp directory, so each run replaces the last picture.
        const QImage image = a.area->grab().toImage();
        const QString file = QDir::temp().filePath("qx_slot_editor.png");
        QVERIFY(image.save(file));
        qInfo("editor picture: %s", qPrintable(file));
        // TEXT_FIELD4 in slot 10 takes the free slot 11 and stops at the date in slot 12: 135 +
        // 201 = 336. Three rows are in use, so the note label stands at 14 + 60 = 74.
        QCOMPARE(a.layout->Control("QXDBEdit_TEXT_FIELD4")->width(), 336);
        QCOMPARE(a.layout->Label(21)->y(), 74);
    }
};

// The macro supplies main() with the application object the widgets need. The .moc include has to
// follow because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSlotLayout)
#include "test_slotlayout.moc"
