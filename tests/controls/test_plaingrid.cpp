// The plain grid: definitions applied once per opening, the empty date, the
// fixed 100 rows, ledger boxes of exactly the asked number, memo texts and the
// memo and picture window, on every back end.
#include "FontSetupUnit.h"
#include "QXDBGridMemo.h"
#include "QXDBGridUnit.h"
#include "QXFun.h"
#include "TestDatabase.h"
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Runs one statement with its values bound. QFAIL records a failure and returns from this helper
// alone, so the calling test goes on to its next line.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

QByteArray smallPicture()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void makeDocuments(const QString& backend)
{
    const QString blob = backend == "postgres" ? "BYTEA" : "BLOB";
    exec("CREATE TABLE DOC (DOC_ID VARCHAR(10) NOT NULL PRIMARY KEY, TITLE VARCHAR(60), AMOUNT NUMERIC(20,4), "
         "DOC_DATE DATE, PICTURE " + blob + ")");
    // D1 has a negative amount, the date that stands for no date, and a picture; D2 has an
    // ordinary date and a null picture. The query orders by DOC_ID, so the tests address them as
    // rows 0 and 1.
    exec("INSERT INTO DOC VALUES (?, ?, ?, ?, ?)", {"D1", "第一份", -8706.5, QDate(1900, 1, 1), smallPicture()});
    exec("INSERT INTO DOC VALUES (?, ?, ?, ?, ?)", {"D2", "第二份", 12.3, QDate(2024, 5, 6), QVariant()});
}

TFieldsData def(const QString& name, const QString& caption, int width, bool visible = true)
{
    TFieldsData d;
    d.FieldName = name;
    d.Caption = caption;
    d.Width = width;
    d.Visible = visible;
    return d;
}

// A grid that treats the title as a memo, as it would a long text column.
class TMemoTitleGrid : public TQXDBGrid {
protected:
    bool IsMemoColumn(int column) const override { return FieldNameOfColumn(column) == "TITLE"; }
};

// Takes ownership of the grid passed in. Members are destroyed in reverse order, so the grid goes
// before the query it shows; moving Grid above Query would leave it pointing at a destroyed data
// source.
struct TPlainWindow {
    TFieldsDataArray Defs;
    TQXQuery Query;
    std::unique_ptr<TQXDBGrid> Grid;
    explicit TPlainWindow(TQXDBGrid* grid, int tag = 0) : Grid(grid)
    {
        Defs.Append(def("DOC_ID", "编号", 0));
        Defs.Append(def("TITLE", "题名", -1));
        Defs.Append(def("AMOUNT", "金额", 150));
        Defs.Append(def("DOC_DATE", "日期", 0));
        Defs.Append(def("PICTURE", "图片", 0));
        Defs[2].IsMoney = true;
        Defs[2].MoneyBoxes = 8;
        // The tag, the definitions and the links between grid and query are set before OpenQuery,
        // because the grid applies its definitions during the opening.
        Grid->setProperty("Tag", tag);
        Grid->SetFieldsData(Defs);
        Grid->resize(700, 300);
        Query.SetDatabaseName(QXDatabaseName);
        Query.SetSql("SELECT DOC_ID, TITLE, AMOUNT, DOC_DATE, PICTURE FROM DOC ORDER BY DOC_ID");
        Query.SetFieldsData(Defs);
        Query.SetDBGride(Grid.get());
        Grid->SetDataSource(&Query);
        Query.OpenQuery();
    }
};

} // namespace

class TestPlainGrid : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ApplyInterfaceFont(); }
    void cleanup()
    {
        // The memo window is shared by the whole program, so one left open by a test would still
        // be visible in the next.
        if (TFormMemo::Exists())
            TFormMemo::Instance()->hide();
        TQXQuery::ReleaseReaderConnections(QXDatabaseName);
    }

    void ledgerExactBoxes()
    {
        const QFontMetrics fm(QApplication::font());
        const TLedgerCell ledger = TQXDBGrid::LedgerOf("-8706.50", QRect(0, 0, 200, 18), fm, 8);
        QCOMPARE(ledger.Boxes.size(), 8);
        QVERIFY(ledger.Negative);
        // Boxes count from the smallest digit: 8706.50 without its point is 870650, read backwards
        // as 0, 5, 6, 0, 7, 8, and the two boxes left over are blank. The sign is kept apart in
        // Negative.
        const QString expected = "056078  "; // boxes 1 to 8
        for (int k = 1; k <= 8; ++k)
            QCOMPARE(ledger.Boxes[k - 1].Digit, expected[k - 1]);
        // Exactly that many boxes, even where there is room for more or the amount needs more.
        QCOMPARE(TQXDBGrid::LedgerOf("1", QRect(0, 0, 400, 18), fm, 3).Boxes.size(), 3);
        // 123456.78 has eight digits for four boxes, so the size stays 4 and Cut reports that
        // digits found no place.
        const TLedgerCell cut = TQXDBGrid::LedgerOf("123456.78", QRect(0, 0, 400, 18), fm, 4);
        QCOMPARE(cut.Boxes.size(), 4);
        QVERIFY(cut.Cut);
        // An empty field: blank boxes.
        const TLedgerCell empty = TQXDBGrid::LedgerOf("", QRect(0, 0, 200, 18), fm, 5);
        QCOMPARE(empty.Boxes.size(), 5);
        QCOMPARE(empty.Boxes[0].Digit, QChar(' '));
    }

    void memoText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        // A character goes even when there is ample room, so abc at width 500 loses its c. An
        // empty expected text, as in the narrow row, means that the result depends on the font and
        // only the width rule is checked.
        QTest::newRow("fits, still one byte shorter") << "abc" << 500 << "ab...";
        QTest::newRow("Chinese: a whole character goes") << "档案" << 500 << "档...";
        QTest::newRow("a narrow cell keeps shortening") << "abcdefghijklmnopqrstuvwxyz" << 40 << "";
        QTest::newRow("empty") << "" << 100 << "...";
    }
    void memoText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, shown);
        const QFontMetrics fm(QApplication::font());
        const QString result = TQXDBGrid::ShortenMemoText(text, fm, width);
        QVERIFY(result.endsWith("..."));
        if (!shown.isEmpty())
            QCOMPARE(result, shown);
        // Recomputes the room left for the text itself: the cell width less the dots and two
        // pixels, but at least 2. With dots 9 pixels wide, a width of 40 leaves 29. Dots alone
        // pass whatever the room.
        const int limit = qMax(2, width - fm.horizontalAdvance("...") - 2);
        QVERIFY(fm.horizontalAdvance(result.chopped(3)) < limit || result == "...");
    }

    void emptyDate()
    {
        QCOMPARE(TDBGrid::CellText("1900-01-01"), QString());
        QCOMPARE(TDBGrid::CellText("1900-01-02"), QString("1900-01-02"));
        QCOMPARE(TDBGrid::CellText(""), QString());
    }

    void definitionsApplied_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("tag");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("tag 100") << 100;
            row("tag 0") << 0;
        });
    }
    void definitionsApplied()
    {
        QFETCH(int, tag);
        QX_OPEN_TEST_DB(db);
        makeDocuments(db.Backend());
        TPlainWindow w(new TQXDBGrid, tag);
        TQXDBGrid& g = *w.Grid;
        QVERIFY(g.Applied());
        QCOMPARE(w.Query.headerData(0, Qt::Horizontal).toString(), QString("编号"));
        QCOMPARE(g.columnWidth(2), 150);
        const int title = g.ColumnOfField("TITLE");
        // Compares two truth values: with tag 100 the title must be 200 wide, with tag 0 it must
        // not be. Both rows use the same definition, a width of -1.
        QCOMPARE(g.horizontalHeader()->sectionSize(title) == 200, tag == 100);
        // The date that stands for "no date" shows empty; another date shows.
        QCOMPARE(g.DisplayText(w.Query.index(0, 3)), QString());
        QCOMPARE(g.DisplayText(w.Query.index(1, 3)), QString("2024-05-06"));
        // Once per opening: a user's width stays until the query opens again.
        g.horizontalHeader()->resizeSection(2, 90);
        g.ApplyFieldsData();
        QCOMPARE(g.columnWidth(2), 90);
        w.Query.CloseQuery();
        QVERIFY(!g.Applied());
        w.Query.OpenQuery();
        QCOMPARE(g.columnWidth(2), 150);
    }

    void hundredRowsAndLedger_data() { QxTest::AddBackendRows(); }
    void hundredRowsAndLedger()
    {
        QX_OPEN_TEST_DB(db);
        makeDocuments(db.Backend());
        TPlainWindow w(new TQXDBGrid);
        TQXDBGrid& g = *w.Grid;
        QCOMPARE(g.GridRowCount(), 100);
        g.clearSelection();
        // Grabbing paints the grid at once, and PaintedEmptyRows reports on that painting, so it
        // is read afterwards. The selection is cleared first because highlight colours could
        // change the pixels sampled below.
        const QImage image = g.grab().toImage();
        QVERIFY(g.PaintedEmptyRows() > 0);
        // Box 2 of the negative amount holds a red 5, box 3's line is red.
        const QRect cell = g.visualRect(w.Query.index(0, 2));
        // visualRect answers in viewport coordinates, whereas the image covers the whole grid with
        // its headers; this offset converts between them.
        const QPoint origin = g.viewport()->mapTo(&g, QPoint(0, 0));
        const TLedgerCell ledger = TQXDBGrid::LedgerOf("-8706.5", cell, g.fontMetrics(), 8);
        QCOMPARE(QColor(image.pixel(origin + QPoint(ledger.Boxes[2].LineX, cell.center().y()))), QColor(255, 0, 0));
        bool red = false;
        // Leaves out the box's side lines, since box 3's red line could otherwise be taken for the
        // digit.
        const QRect box = ledger.Boxes[1].Rect.adjusted(1, 0, -1, 0).translated(origin);
        for (int x = box.left(); x < box.right(); ++x)
            for (int y = box.top(); y <= box.bottom(); ++y) {
                const QColor c(image.pixel(x, y));
                // Accepts blends of red and white from smoothed text, such as (255, 100, 100).
                // White fails on green and black fails on red.
                red |= c.red() > 200 && c.green() < 170 && qAbs(c.green() - c.blue()) < 30;
            }
        QVERIFY(red);

        // An empty result has one row and no empty rows below it.
        w.Query.CloseQuery();
        w.Query.SetSql("SELECT DOC_ID, TITLE, AMOUNT, DOC_DATE, PICTURE FROM DOC WHERE DOC_ID = ?", {"none"});
        w.Query.OpenQuery();
        QCOMPARE(g.GridRowCount(), 1);
        g.grab();
        QCOMPARE(g.PaintedEmptyRows(), 0);
    }

    void cellHookSeesTheRow_data() { QxTest::AddBackendRows(); }
    void cellHookSeesTheRow()
    {
        QX_OPEN_TEST_DB(db);
        makeDocuments(db.Backend());
        TPlainWindow w(new TQXDBGrid);
        QStringList ids;
        // The hook runs during painting with the field of the row being drawn, so both D1 and D2
        // must turn up, not just the current record. A brush colour set on the canvas fills the
        // cell's background.
        w.Grid->OnApplyCellAttr = [&](QObject* sender, const TGridField& field, TGridCanvas& canvas, TGridDrawState) {
            QCOMPARE(sender, static_cast<QObject*>(w.Grid.get()));
            if (field.FieldName == "DOC_ID") {
                ids << field.Text;
                if (field.Text == "D2")
                    canvas.BrushColor = QColor(0, 255, 0);
            }
        };
        w.Grid->clearSelection();
        const QImage image = w.Grid->grab().toImage();
        QVERIFY(ids.contains("D1") && ids.contains("D2"));
        const QRect second = w.Grid->visualRect(w.Query.index(1, 0));
        const QPoint origin = w.Grid->viewport()->mapTo(w.Grid.get(), QPoint(0, 0));
        QCOMPARE(QColor(image.pixel(origin + second.bottomRight() - QPoint(2, 2))), QColor(0, 255, 0));
    }

    void pictureWindow_data() { QxTest::AddBackendRows(); }
    void pictureWindow()
    {
        QX_OPEN_TEST_DB(db);
        makeDocuments(db.Backend());
        TPlainWindow w(new TQXDBGrid);
        // Row 0 has a picture and row 1 has none, so the later click must empty the image in the
        // same window instead of leaving D1's picture there.
        w.Grid->CellClicked(w.Query.index(0, 4));
        TFormMemo* form = TFormMemo::Instance();
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QString("图片"));
        QCOMPARE(form->size(), QSize(461, 161));
        QVERIFY(form->DBMemo1->isHidden());
        QVERIFY(!form->DBImage1->pixmap().isNull());
        // One window for the whole program.
        w.Grid->CellClicked(w.Query.index(1, 4));
        QCOMPARE(TFormMemo::Instance(), form);
        QVERIFY(form->DBImage1->pixmap().isNull());
        // Other columns open nothing; closing the data set closes the window.
        form->hide();
        w.Grid->CellClicked(w.Query.index(0, 0));
        QVERIFY(!form->isVisible());
        w.Grid->CellClicked(w.Query.index(0, 4));
        QVERIFY(form->isVisible());
        w.Query.CloseQuery();
        QVERIFY(!form->isVisible());
        QVERIFY(!form->BoundDataSet());
    }

    void memoWindow_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("editable");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("editable") << true;
            row("read only") << false;
        });
    }
    void memoWindow()
    {
        QFETCH(bool, editable);
        QX_OPEN_TEST_DB(db);
        makeDocuments(db.Backend());
        TPlainWindow w(new TMemoTitleGrid);
        w.Grid->MemoEditable = editable;
        // Row index 1 is record number 2: the click moves the query there. Opening the window does
        // not start an edit, even when the memo is editable.
        w.Grid->CellClicked(w.Query.index(1, 1));
        TFormMemo* form = TFormMemo::Instance();
        QVERIFY(form->isVisible());
        QVERIFY(form->DBImage1->isHidden());
        QCOMPARE(w.Query.RecNo(), 2);
        QCOMPARE(form->DBMemo1->toPlainText(), QString("第二份"));
        QCOMPARE(form->DBMemo1->isEnabled(), editable);
        QCOMPARE(w.Query.State(), dsBrowse);
        if (editable) {
            // Changing the memo text puts the query into editing and writes into its record, so
            // Text() already returns the new title.
            form->DBMemo1->setPlainText("改过的题名");
            QCOMPARE(w.Query.State(), dsEdit);
            QCOMPARE(w.Query.Text("TITLE"), QString("改过的题名"));
        }
    }
};

QTEST_MAIN(TestPlainGrid)
#include "test_plaingrid.moc"
