// The data grid over a record set: footers over the whole result, the empty
// ruled rows, cell colours, and the per-user column layouts in the layout
// tables, on every back end.
#include "FontSetupUnit.h"
#include "MessageRecorder.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "TestDatabase.h"
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <cmath>
#include <QTest>
#include <memory>

namespace {

// Joined into the statements below because a table name cannot be bound as a parameter; the values
// beside it are bound.
const QString Table = "SYS_ARCHIVE_DBGRID_TABLE";

// QFAIL marks the running test as failed but returns from this helper only, so the calling test
// carries on with its next line.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

// Each row gives its values in the order of the columns, with a different ARCHIVE_ID, the primary
// key. AMOUNT has ten decimal places, so an amount such as 0.123456789 is held in full; tests that
// depend on exact places pass amounts as strings to keep them out of a double.
void makeVolumes(const QList<QVariantList>& rows)
{
    exec("CREATE TABLE VOL (ARCHIVE_ID VARCHAR(20) NOT NULL PRIMARY KEY, ARCHIVE_NAME VARCHAR(50), "
         "AMOUNT NUMERIC(20,10), PAGES INTEGER, NOTE VARCHAR(50))");
    for (const QVariantList& r : rows)
        exec("INSERT INTO VOL (ARCHIVE_ID, ARCHIVE_NAME, AMOUNT, PAGES, NOTE) VALUES (?, ?, ?, ?, ?)", r);
}

QList<QVariantList> threeVolumes()
{
    // Many expected values rest on these rows: three records, amounts 1.5 + 2.25 + 3 = 6.75, pages
    // 10 + 20 = 30. The nulls in NOTE and PAGES check that a missing value adds nothing to a sum
    // while its record still counts.
    return {{"A1", "案卷一", 1.5, 10, "甲"}, {"A2", "案卷二", 2.25, 20, QVariant()}, {"A3", "案卷三", 3, QVariant(), "丙"}};
}

// A footer starting with @ asks for a computed value, other text is shown as it stands, and an
// empty one leaves the footer blank. Width and Decimals are not set here; tests that need them set
// them on the array.
TFieldsData def(const QString& name, const QString& caption, const QString& kind, const QString& footer = {})
{
    TFieldsData d;
    d.FieldName = name;
    d.Caption = caption;
    d.Kind = kind;
    d.Footer = footer;
    d.Visible = true;
    return d;
}

// The definitions a volume list window builds when it is created.
TFieldsDataArray volumeDefinitions(bool withNote = true)
{
    // Tests reach into this array by position: 1 is the name, 2 the amount, 4 the note. A new
    // definition must go to the end to keep those right. NOTE stands last, so leaving it out moves
    // no other entry.
    TFieldsDataArray a;
    a.Append(def("ARCHIVE_ID", "档案编号", "C", "@Count"));
    a.Append(def("ARCHIVE_NAME", "题名", "C", "合计"));
    TFieldsData amount = def("AMOUNT", "金额", "N", "@Sum");
    // The footer of the amount is rounded to two places because of this; tests that want the
    // unrounded sum clear it and recompute.
    amount.Decimals = "2";
    a.Append(amount);
    a.Append(def("PAGES", "页数", "N", "@Sum"));
    if (withNote)
        a.Append(def("NOTE", "备注", "C"));
    return a;
}

// One opening of a list window: its definitions, its query and its grid.
struct TWindow {
    // Declared before the query and the grid, so it is destroyed after both. They work on this
    // array and not on a snapshot: a test that clears Decimals here sees it after RecalcFooters,
    // and a loaded layout writes its widths back into it.
    TFieldsDataArray Defs;
    TQXQuery Query;
    TQXNDBGrid Grid;

    // The form name, user, grid name and layout table have to be set before OpenQuery at the end,
    // as the stored layout is applied with the opening. With the small record sets used here a
    // block of 256 reads everything at once, while a block of 1 leaves rows unread, and the
    // database has to supply the sums.
    TWindow(const QString& user, const TFieldsDataArray& defs, const QString& formName = "ArchiveForm",
            int blockSize = 256, bool keepOrder = true)
        : Defs(defs)
    {
        // The object name is part of the key of a stored layout; storeRow and storedLayout use the
        // same literal.
        Grid.setObjectName("DBGrid1");
        Grid.HundredRows = true;
        Grid.FormName = formName;
        Grid.UserId = user;
        Grid.LayoutTableName = Table;
        Grid.KeepColumnOrder = keepOrder;
        Grid.SetFieldsData(Defs);
        Grid.SumList.Active = true;
        Grid.SetFooterRowCount(1);
        Query.SetDatabaseName(QXDatabaseName);
        Query.SetSql("SELECT ARCHIVE_ID, ARCHIVE_NAME, AMOUNT, PAGES, NOTE FROM VOL ORDER BY ARCHIVE_ID");
        Query.FetchBlockSize = blockSize;
        Query.SetFieldsData(Defs);
        Query.SetDBNGride(&Grid);
        Grid.SetQuery(&Query);
        Grid.resize(700, 400);
        Query.OpenQuery();
    }
    // The logical column, which stays the same when the user moves columns. ColumnPosition gives
    // the place on the screen.
    int Col(const QString& field) const { return Grid.ColumnOfField(field); }
    QString Footer(const QString& field) const { return Grid.FooterText(Col(field)); }
    // Widths here count stored pixels; the grid shows them in its font's character width.
    int Width(const QString& field) const { return TGridWidths(Grid.font()).StoredFromShown(Grid.ColumnWidth(Col(field))); }
    // What the user does with the mouse.
    void Drag(const QString& field, int width)
    {
        // Tests speak of stored pixels, so the width is converted to the grid's font first.
        // Resizing the header section makes it send the same signal as a drag with the mouse.
        Grid.horizontalHeader()->resizeSection(Col(field), TGridWidths(Grid.font()).ShownFromStored(width));
    }
    void Move(const QString& field, int position)
    {
        // moveSection takes places on the screen for both arguments, while Col gives the logical
        // column, hence visualIndex. Once PAGES has been moved to 0, ARCHIVE_ID is still logical
        // column 0 but stands at place 1.
        QHeaderView* h = Grid.horizontalHeader();
        h->moveSection(h->visualIndex(Col(field)), position);
    }
    // The per-form manager stores the layout when the window closes.
    void Close() { Grid.StoreColumnLayout(); }
};

// Plants a layout row without going through a grid, so it has to run before the window that is to
// load it opens. The width is in stored pixels and the order counts from 0.
void storeRow(const QString& user, const QString& field, int width, int order, const QString& form = "ArchiveForm")
{
    exec("INSERT INTO " + Table + " (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, FIELD_WIDTH, FIELD_ORDER) "
                                  "VALUES (?, ?, 'DBGrid1', ?, ?, ?)",
         {user, form, field, width, order});
}

// FIELD_NAME -> "width/order" of the user's stored rows.
QMap<QString, QString> storedLayout(const QString& user, const QString& form = "ArchiveForm")
{
    // Keyed by field, so two layouts compare equal whatever order the database returns their rows
    // in, and a user without rows gives an empty map.
    QMap<QString, QString> rows;
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName,
                                    "SELECT FIELD_NAME, FIELD_WIDTH, FIELD_ORDER FROM " + Table
                                        + " WHERE USE_ID = ? AND FORM_NAME = ? AND DBGRID_NAME = 'DBGrid1'",
                                    {user, form});
    while (q.next())
        rows[q.value(0).toString()] = q.value(1).toString() + "/" + q.value(2).toString();
    return rows;
}

} // namespace

// Most tests build a volume table, open a TWindow on it, act on the grid as a user would and
// compare footers, painted pixels or the rows of the layout table. Layout tests open windows one
// after another in their own blocks: the first stores its layout on Close, and the next one with
// the same user and form name loads it. Tests with a _data function run once per back end, some
// with several rows for each.
class TestDataGrid : public QObject {
    Q_OBJECT

private slots:
    // Comes before the first grid is made, because shown column widths are worked out from the
    // character width of the grid's font.
    void initTestCase() { ApplyInterfaceFont(); }
    // Runs after each data row, when the windows of the test are already destroyed, so no reader
    // connection is carried over into the database of the next row.
    void cleanup() { TQXQuery::ReleaseReaderConnections(QXDatabaseName); }

    // ---- Footers ----------------------------------------------------------------------

    void footersMatchTheData_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("blockSize");
        // Two rows for each back end: with three records, a block of 256 has them all in memory
        // and a block of 1 does not. Both must give the same footers.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("all rows read") << 256;
            row("rows left unread") << 1;
        });
    }
    void footersMatchTheData()
    {
        QFETCH(int, blockSize);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        TWindow w("U1", volumeDefinitions(), "ArchiveForm", blockSize);
        QCOMPARE(w.Footer("ARCHIVE_ID"), QString("3"));
        QCOMPARE(w.Footer("ARCHIVE_NAME"), QString("合计"));
        QCOMPARE(w.Footer("AMOUNT"), QString("6.75"));
        QCOMPARE(w.Footer("PAGES"), QString("30"));
        QCOMPARE(w.Footer("NOTE"), QString());
        // Fixed text is aligned left, a sum right like the numbers above it.
        QCOMPARE(w.Grid.ColumnFooterOf(w.Col("ARCHIVE_NAME")).Alignment, Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(w.Grid.ColumnFooterOf(w.Col("PAGES")).Alignment, Qt::Alignment(Qt::AlignRight));
        if (blockSize == 1) {
            // The database added them up: the rows were not all read for it.
            QVERIFY(w.Grid.SumList.AnsweredByDatabase());
            // RecordCount covers the records fetched so far. Fewer than three shows that the
            // footers did not come from reading the set to its end.
            QVERIFY(w.Query.RecordCount() < 3);
        } else {
            QVERIFY(!w.Grid.SumList.AnsweredByDatabase());
            QCOMPARE(w.Grid.SumList.SumPlaces(), 2);
        }
    }

    // The walk over the record set and the database's answer agree, places beyond eight included.
    void sumsAgreeEitherWay_data()
    {
        QxTest::AddBackendRows();
    }
    void sumsAgreeEitherWay()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // Strings keep the nine places exact on their way to the database. The nulls in A3's pages
        // and A4's amount must count as nothing in either way of adding.
        makeVolumes({{"A1", "x", "0.123456789", 1, ""},
                     {"A2", "x", "0.123456789", 2, ""},
                     {"A3", "x", "-0.1", QVariant(), ""},
                     {"A4", "x", QVariant(), 4, ""}});
        QStringList answers;
        // The block of 256 takes the walk over the record set, the block of 1 the database's
        // answer; the check at the end of the loop makes sure that the intended way was really
        // taken.
        for (int block : {256, 1}) {
            TWindow w("U1", volumeDefinitions(), "ArchiveForm", block);
            // The window has already shown its footers with two places, so the change becomes
            // visible only after RecalcFooters.
            w.Defs[2].Decimals.clear(); // show the engine's own sum
            w.Grid.RecalcFooters();
            answers << w.Footer("AMOUNT") + " " + w.Footer("PAGES") + " " + w.Footer("ARCHIVE_ID");
            QCOMPARE(w.Grid.SumList.AnsweredByDatabase(), block == 1);
        }
        // The exact sum is 0.123456789 + 0.123456789 - 0.1 = 0.146913578, shown with eight places
        // as 0.14691358. The pages are 1 + 2 + 4 = 7, and the count of 4 includes the records with
        // nulls.
        QCOMPARE(answers[0], QString("0.14691358 7 4"));
        QCOMPARE(answers[1], answers[0]);
    }

    // Sums past what scaled 64-bit integers hold stay exact when the database adds them up.
    void largeSumsStayExact_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QVariantList>("amounts");
        QTest::addColumn<QString>("sum");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // A signed 64-bit integer holding eight decimal places ends near 9.2e10. Ten times
            // 9999999999.1 is 99999999991, already past that; 0.1 and 0.2 make it 99999999991.3.
            // The other row gives -99999999991 - 0.1 + 7 = -99999999984.1, so a lost digit at
            // either end would show.
            QVariantList big(10, QVariant("9999999999.1"));
            QVariantList negative(10, QVariant("-9999999999.1"));
            row("past 9.2e10") << (big << "0.1" << "0.2") << QString("99999999991.3");
            row("negatives") << (negative << "-0.1" << "7") << QString("-99999999984.1");
        });
    }
    void largeSumsStayExact()
    {
        QFETCH(QVariantList, amounts);
        QFETCH(QString, sum);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QList<QVariantList> rows;
        for (int i = 0; i < amounts.size(); ++i)
            rows << QVariantList{QString("A%1").arg(i), "x", amounts[i], 1, ""};
        makeVolumes(rows);
        // A block of 1 leaves records unread and so forces the database's sum, the one under test
        // here.
        TWindow w("U1", volumeDefinitions(), "ArchiveForm", 1);
        w.Defs[2].Decimals.clear();
        w.Grid.RecalcFooters();
        QVERIFY(w.Grid.SumList.AnsweredByDatabase());
        QCOMPARE(w.Footer("AMOUNT"), sum);
    }

    // The current record is marked from the first screen on and follows the record set;
    // rows the user marked besides it stay marked when the record set moves.
    void currentRecordMarkedFromTheStart_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("wholeRows");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("whole rows") << true;
            row("cells") << false;
        });
    }
    void currentRecordMarkedFromTheStart()
    {
        QFETCH(bool, wholeRows);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        TWindow w("U1", volumeDefinitions());
        w.Grid.setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        w.Grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The constructor opened the query before the selection mode was set. Opening it again
        // makes the first mark under the mode being tested.
        w.Query.CloseQuery();
        w.Query.OpenQuery();
        QItemSelectionModel* marks = w.Grid.selectionModel();
        // In cell mode only the cell in the current column is marked, so that one is looked up;
        // isRowSelected would want the whole row. The current index is read at each call, since it
        // moves during the test.
        const auto marked = [&](int row) {
            return wholeRows ? marks->isRowSelected(row, QModelIndex()) : marks->isSelected(w.Grid.currentIndex().siblingAtRow(row));
        };
        QVERIFY(marked(0));
        w.Query.Next();
        QCOMPARE(w.Grid.currentIndex().row(), 1);
        QVERIFY(marked(1));
        // Row 0 was marked only as the current record, so the mark leaves it when the record set
        // moves on.
        QVERIFY(!marked(0));
        // The user marks the first and the last besides.
        const auto flags = wholeRows ? QItemSelectionModel::Select | QItemSelectionModel::Rows : QItemSelectionModel::Select;
        // Select without Clear adds to the marks already there. The current record is row 1, so
        // rows 0 to 2 are now marked, and the move to row 0 below must take none of them away.
        marks->select(w.Query.index(0, w.Grid.currentIndex().column()), flags);
        marks->select(w.Query.index(2, w.Grid.currentIndex().column()), flags);
        w.Query.First();
        QCOMPARE(w.Grid.currentIndex().row(), 0);
        QVERIFY(marked(0) && marked(1) && marked(2));
    }

    // The selection colour leaves both the plain marked text and the light texts that the
    // windows use for marked rows of their own (overdue loans, the administrator) readable.
    void markedRowsReadable()
    {
        TQXNDBGrid grid;
        // The WCAG relative luminance, 0 for black and 1 for white, on which the contrast ratio
        // below is built.
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        // The larger luminance goes on top, so the order of the colours does not matter. Black on
        // white gives 1.05 / 0.05 = 21, equal colours give 1; 4.5 is the usual minimum for normal
        // text.
        const auto contrast = [&](const QColor& a, const QColor& b) {
            const double x = luminance(a), y = luminance(b);
            return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
        };
        // The inactive group counts as well, because a grid in a window without focus draws its
        // marked rows in those colours.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor back = grid.palette().color(group, QPalette::Highlight);
            for (const QColor& text : {grid.palette().color(group, QPalette::HighlightedText), QColor(0xFF, 0xCA, 0xCA),
                                       QColor(0xFF, 0xAC, 0xFF), QColor(0xE6, 0xFF, 0xE6)})
                QVERIFY2(contrast(back, text) >= 4.5, qPrintable(back.name() + " / " + text.name()));
        }
    }

    void footerRoundedHalfAwayFromZero_data() { QxTest::AddBackendRows(); }
    void footerRoundedHalfAwayFromZero()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // The sum is 0.125, exactly half way between two hundredths. Rounding half to even would
        // give 0.12.
        makeVolumes({{"A1", "x", "0.1", 1, ""}, {"A2", "x", "0.025", 1, ""}});
        TWindow w("U1", volumeDefinitions());
        QCOMPARE(w.Footer("AMOUNT"), QString("0.13"));
    }

    // A sum recomputed after a change, through the query.
    void footersFollowASavedChange_data() { QxTest::AddBackendRows(); }
    void footersFollowASavedChange()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        TWindow w("U1", volumeDefinitions());
        // After opening, the current record is A1 with 10 pages. Raising it to 15 makes the sum 15
        // + 20 = 35, with A3 still null.
        w.Query.Edit();
        w.Query.SetValue("PAGES", 15);
        w.Query.Post();
        // Asks the query, not the grid: it reaches the footers through the grid that SetDBNGride
        // gave it.
        w.Query.RecalcGridSums();
        QCOMPARE(w.Footer("PAGES"), QString("35"));
    }

    // ---- Rows below the last record ------------------------------------------------

    void fillRowsPainted_data() { QxTest::AddBackendRows(); }
    void fillRowsPainted()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        TFieldsDataArray defs = volumeDefinitions();
        // Set before the window is built, since the columns get their widths on opening. The empty
        // form name below keeps stored layouts out of it.
        defs[2].IsMoney = true;
        defs[2].MoneyBoxes = 8;
        defs[2].Width = 20;
        TWindow w("U1", defs, "");
        QCOMPARE(w.Query.rowCount(), 3); // no rows made up in the model
        QCOMPARE(w.Grid.GridRowCount(), 100);
        const QImage image = w.Grid.grab().toImage();
        const int rh = w.Grid.RowHeight();
        // The division rounds up so that a row cut off at the bottom counts too. With a viewport
        // of 350 and rows of 20, (350 - 60 + 19) / 20 gives 15 for the 14.5 rows left. The cap of
        // 96 is 99 less the three records; noFillBelowAFullGrid shows that 99 records leave no
        // empty row.
        const int expected = qMin(96, (w.Grid.viewport()->height() - 3 * rh + rh - 1) / rh);
        // Makes sure that row 5, whose pixels are examined below, is among the painted ones.
        QVERIFY(expected > 3);
        QCOMPARE(w.Grid.PaintedEmptyRows(), expected);

        // An empty money cell two rows below the last record: its box lines are there.
        const QPoint origin = w.Grid.viewport()->mapTo(&w.Grid, QPoint(0, 0));
        const int c = w.Col("AMOUNT");
        // There is no model index below the records, so the rectangle is worked out by hand. Rows
        // count from 0 and the records take 0 to 2, so row 5 is empty. One pixel less each way
        // leaves out the grid line.
        const QRect cell(w.Grid.columnViewportPosition(c), 5 * rh, w.Grid.columnWidth(c) - 1, rh - 1);
        // Gives the places of the box lines for an empty text with the same eight boxes as the
        // definition. They are in viewport coordinates, while the image shows the whole grid with
        // its header, hence the origin added to each pixel.
        const TLedgerCell ledger = LayoutLedger(cell, w.Grid.fontMetrics(), QString(), false, 8);
        const int y = origin.y() + cell.center().y();
        QCOMPARE(QColor(image.pixel(origin.x() + ledger.Boxes[0].LineX, y)), QColor(0, 128, 0));
        QCOMPARE(QColor(image.pixel(origin.x() + ledger.Boxes[2].LineX, y)), QColor(255, 0, 0));

        // Without the switch nothing is painted below the records.
        w.Grid.HundredRows = false;
        // The count belongs to the last painting, so the grid has to be painted again before it is
        // read.
        w.Grid.grab();
        QCOMPARE(w.Grid.PaintedEmptyRows(), 0);
    }

    void noFillBelowAFullGrid_data() { QxTest::AddBackendRows(); }
    void noFillBelowAFullGrid()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QList<QVariantList> rows;
        // Three digits with leading zeros, A000 to A098, keep the keys unique and in number order.
        for (int i = 0; i < 99; ++i)
            rows << QVariantList{QString("A%1").arg(i, 3, 10, QChar('0')), "x", i, i, ""};
        makeVolumes(rows);
        TWindow w("U1", volumeDefinitions(), "");
        // Must be tall enough for more than 90 rows, or the check on the closed grid below could
        // not hold.
        w.Grid.resize(700, 3000);
        w.Grid.grab();
        QCOMPARE(w.Grid.PaintedEmptyRows(), 0);
        w.Query.CloseQuery();
        w.Grid.grab();
        QVERIFY(w.Grid.PaintedEmptyRows() > 90); // a closed grid shows empty rows only
    }

    // ---- Cell colours ---------------------------------------------------------------

    void cellColourHook_data() { QxTest::AddBackendRows(); }
    void cellColourHook()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        TWindow w("U1", volumeDefinitions(), "");
        QStringList seen;
        // Called for the cells while the grid paints, so it has to be set before the grab. A
        // colour written to the canvas applies to that cell; the others must keep their own, which
        // the first record's cell checks.
        w.Grid.OnApplyCellAttr = [&](QObject* sender, const TGridField& field, TGridCanvas& canvas, TGridDrawState) {
            QCOMPARE(sender, static_cast<QObject*>(&w.Grid));
            if (field.FieldName == "ARCHIVE_NAME")
                seen << field.Text;
            if (field.FieldName == "ARCHIVE_NAME" && field.Text == "案卷二")
                canvas.BrushColor = QColor(255, 255, 0);
        };
        // The current record is marked from the opening on, and the selection colour would cover
        // the cell colours compared here.
        w.Grid.clearSelection();
        w.Grid.setCurrentIndex(QModelIndex());
        const QImage image = w.Grid.grab().toImage();
        QVERIFY(seen.contains("案卷二"));
        const QPoint origin = w.Grid.viewport()->mapTo(&w.Grid, QPoint(0, 0));
        const QRect second = w.Grid.visualRect(w.Query.index(1, w.Col("ARCHIVE_NAME")));
        const QRect first = w.Grid.visualRect(w.Query.index(0, w.Col("ARCHIVE_NAME")));
        // Two pixels in from the bottom right corner lies clear of the grid line and of the short
        // text, so it shows pure background.
        QCOMPARE(QColor(image.pixel(origin + second.bottomRight() - QPoint(2, 2))), QColor(255, 255, 0));
        QVERIFY(QColor(image.pixel(origin + first.bottomRight() - QPoint(2, 2))) != QColor(255, 255, 0));
    }

    // ---- Stored layouts -------------------------------------------------------------

    // One user's layout comes back for that user only.
    void layoutPerUser_data() { QxTest::AddBackendRows(); }
    void layoutPerUser()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        int defaultNameWidth = 0;
        {
            TWindow a("U1", volumeDefinitions());
            // Read before the drag; it is the width that another user and another form name must
            // still get further down.
            defaultNameWidth = a.Width("ARCHIVE_NAME");
            a.Drag("ARCHIVE_NAME", 200);
            a.Drag("AMOUNT", 120);
            a.Move("PAGES", 0);
            a.Close();
        }
        QVERIFY(storedLayout("U1").contains("PAGES"));
        // Moving PAGES to the front pushes ARCHIVE_ID to 1 and ARCHIVE_NAME to 2, so the name's
        // row changes its order as well as its width.
        QCOMPARE(storedLayout("U1").value("ARCHIVE_NAME"), QString("200/2"));
        QCOMPARE(storedLayout("U1").value("PAGES").section('/', 1), QString("0"));
        QVERIFY(storedLayout("U2").isEmpty());
        {
            TWindow a("U1", volumeDefinitions());
            QCOMPARE(a.Width("ARCHIVE_NAME"), 200);
            // A loaded width goes through whole characters of 6.25 pixels. 200 is exactly 32 of
            // them and comes back unchanged; 120 would be 19.2, so the expected value takes the
            // same way through both functions.
            QCOMPARE(a.Width("AMOUNT"), PixelsFromChars(CharsFromPixels(120)));
            QCOMPARE(a.Grid.ColumnPosition(a.Col("PAGES")), 0);
            QCOMPARE(a.Grid.ColumnPosition(a.Col("ARCHIVE_ID")), 1);
            QCOMPARE(a.Defs[1].Width, 32); // the query's definitions got the characters
        }
        {
            TWindow b("U2", volumeDefinitions());
            QCOMPARE(b.Width("ARCHIVE_NAME"), defaultNameWidth);
            QCOMPARE(b.Grid.ColumnPosition(b.Col("PAGES")), 3);
            b.Close(); // nothing changed: nothing stored
        }
        QVERIFY(storedLayout("U2").isEmpty());
        {
            // Another window name is another layout.
            TWindow a("U1", volumeDefinitions(), "IntoArchiveForm");
            QCOMPARE(a.Width("ARCHIVE_NAME"), defaultNameWidth);
        }
    }

    // Widths survive many openings without moving, with and without the user touching other columns.
    void widthsRoundTrip_data() { QxTest::AddBackendRows(); }
    void widthsRoundTrip()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        {
            TWindow w("U1", volumeDefinitions());
            // None of the four widths is a whole number of characters: 155 / 6.25 is 24.8, 97 /
            // 6.25 is 15.52. If a rounded width were written back on closing, the rows would
            // change from one opening to the next.
            w.Drag("ARCHIVE_NAME", 155);
            w.Drag("AMOUNT", 97);
            w.Drag("NOTE", 61);
            w.Drag("PAGES", 83);
            w.Close();
        }
        QMap<QString, QString> previousRows;
        QMap<QString, int> previousWidths;
        for (int cycle = 0; cycle < 5; ++cycle) {
            TWindow w("U1", volumeDefinitions());
            QMap<QString, int> widths;
            for (QString f : {"ARCHIVE_ID", "ARCHIVE_NAME", "AMOUNT", "PAGES", "NOTE"})
                widths[f] = w.Width(f);
            // Cycles 1 and 3 change a column and so have the layout written again; the even cycles
            // close untouched.
            if (cycle % 2 == 1)
                w.Drag("ARCHIVE_ID", widths["ARCHIVE_ID"] + 1); // touches every column's entry
            w.Close();
            const QMap<QString, QString> rows = storedLayout("U1");
            // The first two cycles are left to settle. From the third on, stored rows and shown
            // widths must equal those of the cycle before, across a touched window as well as an
            // untouched one.
            if (cycle >= 2) {
                QCOMPARE(rows, previousRows);
                QCOMPARE(widths, previousWidths);
            }
            previousRows = rows;
            previousWidths = widths;
        }
        // Wide columns keep the pixels the user chose.
        QCOMPARE(previousRows.value("ARCHIVE_NAME").section('/', 0, 0), QString("155"));
        QCOMPARE(previousRows.value("AMOUNT").section('/', 0, 0), QString("97"));
        // 155 stored pixels are 24.8 characters, shown as 25, which is 156.25 or 156 pixels. The
        // row still says 155, because a difference of less than a character is not taken as a
        // change.
        QCOMPARE(previousWidths.value("ARCHIVE_NAME"), 156);
    }

    // Columns of a date's and a status's width show them whole in the grid's font, also from a
    // layout stored at those widths before, and that stored layout does not move.
    void columnsHoldTheirTexts_data() { QxTest::AddBackendRows(); }
    void columnsHoldTheirTexts()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes({{"A1", "未审核", 1.5, 10, "2026-12-27"}, {"A2", "已审核", 2, 20, "2026-01-01"}});
        TFieldsDataArray defs = volumeDefinitions();
        // The name column holds a status here and NOTE a date. Three Chinese characters take the
        // room of six narrow ones, and a date has ten characters.
        defs[1].Width = 6;
        defs[4].Width = 10;
        auto holds = [](TWindow& w) {
            // Measures the texts in the font the grid really uses, plus the padding of a cell, so
            // the check holds whatever font the platform supplies.
            const QFontMetrics fm(w.Grid.font());
            const int status = w.Grid.ColumnWidth(w.Col("ARCHIVE_NAME"));
            const int date = w.Grid.ColumnWidth(w.Col("NOTE"));
            QVERIFY2(status >= fm.horizontalAdvance("未审核") + TGridWidths::Padding, qPrintable(QString::number(status)));
            QVERIFY2(date >= fm.horizontalAdvance("2026-12-27") + TGridWidths::Padding, qPrintable(QString::number(date)));
        };
        {
            TWindow w("U1", defs);
            holds(w);
            QCOMPARE(w.Width("NOTE"), PixelsFromChars(10));
        }
        // Rows as a grid of 6.25-pixel characters stored them.
        const QStringList fields{"ARCHIVE_ID", "ARCHIVE_NAME", "AMOUNT", "PAGES", "NOTE"};
        // Only the two columns under test get their tight widths; the rest are 100.
        const QList<int> stored{100, PixelsFromChars(6), 100, 100, PixelsFromChars(10)};
        for (int i = 0; i < fields.size(); ++i)
            storeRow("U1", fields[i], stored[i], i);
        const QMap<QString, QString> before = storedLayout("U1");
        for (int cycle = 0; cycle < 3; ++cycle) {
            TWindow w("U1", defs);
            holds(w);
            // The widths 150, 190 and 230 are each at least 40 pixels from the one before, so each
            // cycle counts as a change. With the other columns recorded along with it, the two
            // tight ones have a chance to move, and must not.
            w.Drag("PAGES", 150 + cycle * 40); // records every column's width
            w.Close();
            const QMap<QString, QString> after = storedLayout("U1");
            for (const char* f : {"ARCHIVE_NAME", "NOTE"})
                QCOMPARE(after.value(f), before.value(f));
        }
    }

    // A width change within one character of a wide column is no change; a narrow one always is.
    void widthChangesRecorded_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("dragged");
        QTest::addColumn<QString>("storedAfter");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // One character is 6.25 pixels. 150 to 155 stays within it and keeps 150, while 170
            // goes beyond and is stored. 66 to 60 is also less than a character, but on a narrow
            // column it still counts.
            row("150 to 155") << 150 << 155 << "150";
            row("150 to 170") << 150 << 170 << "170";
            row("66 to 60") << 66 << 60 << "60";
        });
    }
    void widthChangesRecorded()
    {
        QFETCH(int, stored);
        QFETCH(int, dragged);
        QFETCH(QString, storedAfter);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        const QStringList fields{"ARCHIVE_ID", "ARCHIVE_NAME", "AMOUNT", "PAGES", "NOTE"};
        for (int i = 0; i < fields.size(); ++i)
            storeRow("U1", fields[i], fields[i] == "ARCHIVE_NAME" ? stored : 100, i);
        TWindow w("U1", volumeDefinitions());
        w.Drag("ARCHIVE_NAME", dragged);
        // The lists hold the layout in memory, with widths as strings. Checking them before Close
        // shows that the decision is made at the drag and not when storing.
        const int i = w.Grid.LayoutLists()->LayoutFieldNames.indexOf("ARCHIVE_NAME");
        QCOMPARE(w.Grid.LayoutLists()->LayoutWidths[i], storedAfter);
        w.Close();
        QCOMPARE(storedLayout("U1").value("ARCHIVE_NAME"), storedAfter + "/1");
        // A neighbour that was not dragged keeps both its width and its place.
        QCOMPARE(storedLayout("U1").value("PAGES"), QString("100/3"));
    }

    // Narrow stored widths: hidden, hidden with its row deleted, or kept for a sum.
    void narrowColumns_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("rowKept");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The rows try the limits from both sides. Up to 10 pixels a column is narrow, and
            // below 10 its row is deleted as well. A column with a computed footer is the
            // exception: it stays visible at width 0 with its row kept, so that its sum or count
            // goes on working.
            row("10 px: hidden, row kept") << "NOTE" << 10 << false << true;
            row("9 px: hidden, row deleted") << "NOTE" << 9 << false << false;
            row("9 px sum: shown at width 0") << "PAGES" << 9 << true << true;
            row("10 px count: shown at width 0") << "ARCHIVE_ID" << 10 << true << true;
            row("11 px: shown") << "NOTE" << 11 << true << true;
        });
    }
    void narrowColumns()
    {
        QFETCH(QString, field);
        QFETCH(int, stored);
        QFETCH(bool, visible);
        QFETCH(bool, rowKept);
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        const QStringList fields{"ARCHIVE_ID", "ARCHIVE_NAME", "AMOUNT", "PAGES", "NOTE"};
        for (int i = 0; i < fields.size(); ++i)
            storeRow("U1", fields[i], fields[i] == field ? stored : 100, i);
        // Made before the window, because the narrow widths are dealt with while it opens and a
        // message would appear then.
        TMessageRecorder rec;
        TWindow w("U1", volumeDefinitions());
        QVERIFY2(rec.IsEmpty(), qPrintable(rec.LastText()));
        const int c = w.Col(field);
        QCOMPARE(w.Grid.ColumnVisible(c), visible);
        // The width is not checked for a column whose row was deleted. Of the others, those stored
        // at 9 or 10 must have width 0 and the one at 11 must not.
        if (stored == 10 || visible)
            QCOMPARE(w.Grid.ColumnWidth(c) == 0, stored <= 10);
        // Read without closing the window: the deletion happens when the layout is loaded.
        QCOMPARE(storedLayout("U1").contains(field), rowKept);
        if (field == "PAGES")
            QCOMPARE(w.Footer("PAGES"), QString("30")); // the sum still counts
    }

    // A column defined after the user's layout was stored stays hidden for that user.
    void laterColumnHidden_data() { QxTest::AddBackendRows(); }
    void laterColumnHidden()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        {
            TWindow w("U1", volumeDefinitions(false));
            // A change is needed here, since a window closed untouched stores nothing and there
            // would be no older layout to compare with.
            w.Drag("ARCHIVE_NAME", 180);
            w.Close();
        }
        TWindow mine("U1", volumeDefinitions(true));
        QVERIFY(!mine.Grid.ColumnVisible(mine.Col("NOTE")));
        QVERIFY(mine.Grid.ColumnVisible(mine.Col("ARCHIVE_NAME")));
        // U2 has no stored rows, so the definitions alone decide and NOTE shows.
        TWindow other("U2", volumeDefinitions(true));
        QVERIFY(other.Grid.ColumnVisible(other.Col("NOTE")));
    }

    void restoreDefault_data() { QxTest::AddBackendRows(); }
    void restoreDefault()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        // Only two of the five fields get a row, so U1 starts with the others, NOTE among them,
        // hidden. That makes NOTE a sign of the defaults once the layout is gone.
        storeRow("U1", "ARCHIVE_NAME", 200, 0);
        storeRow("U1", "ARCHIVE_ID", 100, 1);
        storeRow("U2", "ARCHIVE_NAME", 300, 0);
        {
            TMessageRecorder rec;
            TWindow w("U1", volumeDefinitions());
            // The answer must be waiting before the call, because the question is asked inside it.
            // After a no, both rows are still there.
            rec.Answer(false);
            w.Grid.RestoreDefaultLayout();
            QCOMPARE(storedLayout("U1").size(), 2);
            rec.Answer(true);
            w.Grid.RestoreDefaultLayout();
            // Two questions, and the hint to reopen the window only after the yes.
            QCOMPARE(rec.Texts(), QStringList({"是否恢复默认显示设置 ?", "是否恢复默认显示设置 ?", "请关闭窗口后再重新打开"}));
            QCOMPARE(rec.Messages[0].kind, TMessageKind::Question);
            QVERIFY(storedLayout("U1").isEmpty());
            // The columns stay as they are until the window opens again, and closing writes nothing back.
            QCOMPARE(w.Width("ARCHIVE_NAME"), 200);
            // Such a drag would normally be stored on closing; after the restore it must not bring
            // the deleted rows back.
            w.Drag("ARCHIVE_NAME", 250);
            w.Close();
            QVERIFY(storedLayout("U1").isEmpty());
        }
        QCOMPARE(storedLayout("U2").size(), 1);
        TWindow again("U1", volumeDefinitions());
        QVERIFY(again.Grid.ColumnVisible(again.Col("NOTE")));
        QVERIFY(again.Width("ARCHIVE_NAME") != 200);
    }

    void resetForAllUsers_data() { QxTest::AddBackendRows(); }
    void resetForAllUsers()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        storeRow("U1", "ARCHIVE_NAME", 200, 0);
        storeRow("U2", "ARCHIVE_NAME", 300, 0);
        // The same user and grid name under another form name, to show that the reset stops at its
        // own window.
        storeRow("U1", "ARCHIVE_NAME", 200, 0, "QueryArchiveLendForm");
        TMessageRecorder rec;
        TWindow w("U1", volumeDefinitions());
        w.Grid.ResetLayoutForAllUsers();
        // Unlike RestoreDefaultLayout, this asks no question and shows no message.
        QVERIFY(rec.IsEmpty());
        QVERIFY(storedLayout("U1").isEmpty());
        QVERIFY(storedLayout("U2").isEmpty());
        QCOMPARE(storedLayout("U1", "QueryArchiveLendForm").size(), 1);
        QVERIFY(w.Grid.LayoutDeleted());
        // With the lists gone there is nothing to write, so the Close below leaves the table
        // empty.
        QVERIFY(!w.Grid.LayoutLists());
        w.Close();
        QVERIFY(storedLayout("U1").isEmpty());
    }

    // Switching the window to another archive type stores the old type's layout first.
    void saveBeforeSwitching_data() { QxTest::AddBackendRows(); }
    void saveBeforeSwitching()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        TWindow w("U1", volumeDefinitions(), "ArchiveFormG001");
        w.Drag("ARCHIVE_NAME", 210);
        // Has to come before FormName changes, because the name is part of the key the rows are
        // stored under. The lists stay in place but are emptied, ready for the layout of the next
        // type.
        w.Grid.SaveColumnLayout();
        QVERIFY(w.Grid.LayoutLists());
        QVERIFY(w.Grid.LayoutLists()->LayoutWidths.isEmpty());
        QCOMPARE(storedLayout("U1", "ArchiveFormG001").value("ARCHIVE_NAME"), QString("210/1"));
        w.Query.CloseQuery();
        // Changed while the query is closed, so that the next opening looks for the layout under
        // the new name. There is none yet, so 210 must not carry over.
        w.Grid.FormName = "ArchiveFormG002";
        w.Query.OpenQuery();
        QVERIFY(w.Width("ARCHIVE_NAME") != 210);
        w.Drag("ARCHIVE_NAME", 120);
        w.Close();
        QCOMPARE(storedLayout("U1", "ArchiveFormG002").value("ARCHIVE_NAME"), QString("120/1"));
        QCOMPARE(storedLayout("U1", "ArchiveFormG001").value("ARCHIVE_NAME"), QString("210/1"));
    }

    // Without KeepColumnOrder only widths are kept; with it a moved column is stored unchanged in width.
    void columnOrder_data() { QxTest::AddBackendRows(); }
    void columnOrder()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        const QStringList fields{"ARCHIVE_ID", "ARCHIVE_NAME", "AMOUNT", "PAGES", "NOTE"};
        for (int i = 0; i < fields.size(); ++i)
            storeRow("U1", fields[i], 100, i);
        {
            TWindow w("U1", volumeDefinitions());
            w.Move("NOTE", 0);
            w.Close();
        }
        // Putting NOTE first shifts ARCHIVE_ID from 0 to 1. Both rows get their new order with the
        // width of 100 untouched.
        QCOMPARE(storedLayout("U1").value("NOTE"), QString("100/0"));
        QCOMPARE(storedLayout("U1").value("ARCHIVE_ID"), QString("100/1"));
        {
            // The last argument turns KeepColumnOrder off: the stored order 0 is ignored and NOTE
            // stands at its defined place, 4.
            TWindow w("U1", volumeDefinitions(), "ArchiveForm", 256, false);
            QCOMPARE(w.Grid.ColumnPosition(w.Col("NOTE")), 4);
            w.Move("NOTE", 1);
            w.Close();
        }
        // The move to place 1 was not written, and the order stored earlier by the other window is
        // still there.
        QCOMPARE(storedLayout("U1").value("NOTE"), QString("100/0"));
    }

    // A grid of one column keeps its defaults and stores nothing.
    void oneColumnGrid_data() { QxTest::AddBackendRows(); }
    void oneColumnGrid()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        TFieldsDataArray defs = volumeDefinitions();
        // Built by hand because TWindow always selects five columns. The definitions are the full
        // five, so what differs is the single column of the result.
        TQXQuery query;
        TQXNDBGrid grid;
        grid.setObjectName("DBGrid1");
        grid.FormName = "ArchiveForm";
        grid.UserId = "U1";
        grid.LayoutTableName = Table;
        grid.SetFieldsData(defs);
        grid.SumList.Active = true;
        query.SetDatabaseName(QXDatabaseName);
        query.SetSql("SELECT ARCHIVE_ID FROM VOL");
        query.SetFieldsData(defs);
        query.SetDBNGride(&grid);
        grid.SetQuery(&query);
        query.OpenQuery();
        // The field name and not the caption 档案编号: the definitions are not applied to a result of
        // one column, and the @Count footer stays empty for the same reason.
        QCOMPARE(query.headerData(0, Qt::Horizontal).toString(), QString("ARCHIVE_ID"));
        QCOMPARE(grid.FooterText(0), QString());
        grid.horizontalHeader()->resizeSection(0, 300);
        grid.StoreColumnLayout();
        QVERIFY(storedLayout("U1").isEmpty());
    }

    // A grid without a window name keeps no layout at all.
    void noFormNameNoLayout_data() { QxTest::AddBackendRows(); }
    void noFormNameNoLayout()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        // This row matches the empty user and form name exactly, so a lookup would find it. It
        // must be neither loaded, nor deleted by the restore, nor overwritten on closing.
        storeRow("", "ARCHIVE_NAME", 300, 0, "");
        TMessageRecorder rec;
        TWindow w("", volumeDefinitions(), "");
        w.Drag("ARCHIVE_NAME", 222);
        w.Grid.RestoreDefaultLayout();
        w.Close();
        QVERIFY(rec.IsEmpty());
        QCOMPARE(storedLayout("", "").value("ARCHIVE_NAME"), QString("300/0"));
        // The drag itself still works; only the storing is left out.
        QVERIFY(w.Width("ARCHIVE_NAME") == 222);
    }

    // Values that would break a statement are only values.
    void layoutValuesAreBound_data() { QxTest::AddBackendRows(); }
    void layoutValuesAreBound()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        // The quote would end a text literal early, and the form name would turn a joined
        // condition into one that is true for all rows. storedLayout binds its values too, so it
        // finds the row only under these exact names.
        const QString user = "O'Brien";
        {
            TWindow w(user, volumeDefinitions(), "Form' OR '1'='1");
            w.Drag("ARCHIVE_NAME", 190);
            w.Close();
        }
        QCOMPARE(storedLayout(user, "Form' OR '1'='1").value("ARCHIVE_NAME"), QString("190/1"));
        TWindow w(user, volumeDefinitions(), "Form' OR '1'='1");
        QCOMPARE(w.Width("ARCHIVE_NAME"), PixelsFromChars(CharsFromPixels(190)));
    }

    void unknownLayoutTableRefused_data() { QxTest::AddBackendRows(); }
    void unknownLayoutTableRefused()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        TQXNDBGrid grid;
        grid.FormName = "ArchiveForm";
        // A table name cannot be bound, so the grid has to check it before building a statement.
        // LoadColumnLayout throws on this one, while DeleteFieldLayout reports it in a message and
        // returns.
        grid.LayoutTableName = "VOL; DROP TABLE VOL";
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, grid.LoadColumnLayout());
        TMessageRecorder rec;
        grid.DeleteFieldLayout("NOTE");
        QCOMPARE(rec.LastText(), QString("隐藏字段删除过程发生错误"));
        // Reading a volume shows that the table VOL still exists with its rows.
        QVERIFY(QueryTextValue(QXDatabaseName, "SELECT ARCHIVE_ID FROM VOL WHERE ARCHIVE_ID = 'A1'") == "A1");
    }

    // A click on a row moves the record; moving the record moves the grid's row.
    void currentRowFollows_data() { QxTest::AddBackendRows(); }
    void currentRowFollows()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        makeVolumes(threeVolumes());
        TWindow w("U1", volumeDefinitions(), "");
        // RecNo counts from 1, so model row 2 is record 3.
        w.Grid.setCurrentIndex(w.Query.index(2, 1));
        QCOMPARE(w.Query.RecNo(), 3);
        QCOMPARE(w.Query.Text("ARCHIVE_ID"), QString("A3"));
        w.Query.First();
        QCOMPARE(w.Grid.currentIndex().row(), 0);
        // Moving the record changes the row only; the column chosen by the click stays current.
        QCOMPARE(w.Grid.currentIndex().column(), 1);
    }

    // ---- Focus colour -----------------------------------------------------------------

    void focusColour()
    {
        TQXNDBGrid grid;
        grid.FocusColorChange = true;
        grid.ColorOnFocus = QColor(200, 230, 255);
        grid.ImeName = "中文输入法";
        const QColor normal = grid.palette().color(QPalette::Base);
        // The events are sent straight to the grid, so no window has to get the real focus.
        // sendEvent returns after they are handled, and the palette can be read at once.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(&grid, &in);
        QCOMPARE(grid.palette().color(QPalette::Base), QColor(200, 230, 255));
        // Getting the focus also clears the name.
        QVERIFY(grid.ImeName.isEmpty());
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(&grid, &out);
        QCOMPARE(grid.palette().color(QPalette::Base), normal);
    }

    // ---- A look at it ------------------------------------------------------------------

    void screenshot_data() { QxTest::AddBackendRows(); }
    // Compares no pixels; it fails only if the picture cannot be saved. The picture is there to be
    // looked at.
    void screenshot()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // Chosen for what the money boxes have to show: a negative amount, an empty one, and
        // 12345678.91, whose ten digits match the ten boxes set below.
        makeVolumes({{"A1", "案卷一", 1234.5, 10, "甲"},
                     {"A2", "案卷二", -8706.5, 20, QVariant()},
                     {"A3", "案卷三", 12345678.91, QVariant(), "丙"},
                     {"A4", "案卷四", QVariant(), 7, "丁"}});
        TFieldsDataArray defs = volumeDefinitions();
        defs[2].IsMoney = true;
        defs[2].MoneyBoxes = 10;
        defs[2].Width = 20;
        TWindow w("U1", defs, "");
        w.Grid.OnApplyCellAttr = [](QObject*, const TGridField& field, TGridCanvas& canvas, TGridDrawState) {
            // A null page count converts to 0, so of the four records only A2 with its 20 pages
            // turns blue.
            if (field.FieldName == "PAGES" && field.Value.toInt() >= 20)
                canvas.FontColor = QColor(0, 0, 255);
        };
        w.Drag("NOTE", 60);
        w.Grid.resize(640, 260);
        // The back end is part of the name, so the pictures of one run do not overwrite each
        // other.
        const QString path = "/tmp/w2_datagrid_" + db.Backend() + ".png";
        QVERIFY(w.Grid.grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }
};

QTEST_MAIN(TestDataGrid)
#include "test_datagrid.moc"
