// The report table control: its commands without events, and the mouse, the context
// menu and the in-place editor offscreen. Text is measured with fixed metrics (10 px
// glyphs, 16 px lines) except in the picture of a designed table.
#include "MessageRecorder.h"
#include "ReportControl.h"
#include "ReportTextUnit.h"
#include "TestMain.h"
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <csignal>
#include <sys/resource.h>

namespace {

// Exercises the report table control, first through its commands on a control that is never shown,
// then through simulated mouse, keyboard, input method and context menu events on a shown one.
// Most slots create a table, select cells with AddSelectedCell, run a command and compare widths,
// owners, tops or the selection. Commands work on the current selection, which persists between
// calls, so a slot clears it before picking other cells. Positions come from the cells' page
// rectangles, which match widget positions at 100 % zoom; at another zoom they have to be
// converted. After a cell is changed directly, UpdateLines must run before its position is used.
int right(const TReportCell* c) { return c->CellLeft() + c->CellWidth(); }

// Cell widths from left to right, in a form that one comparison can check against a whole expected
// line.
QList<int> widths(const TReportLine* line)
{
    QList<int> result;
    for (int k = 0; k < line->CellCount(); ++k)
        result << line->Cell(k)->CellWidth();
    return result;
}

// In page coordinates, so it can be clicked directly at 100 % only. An owned cell keeps a
// rectangle of its own, which lets a slot aim at the covered part of a merge.
QPoint centre(const TReportCell* c)
{
    const TReportRect& r = c->CellRect();
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

} // namespace

class TestReportControl : public QObject {
    Q_OBJECT

    TFixedTextEngine m_fixed;

    // A shown control with a table of columns × rows at 100 %.
    struct TShown {
        // Parent of the control and so responsible for deleting it; the pointer below is good
        // while this struct lives.
        QWidget window;
        TReportControl* control;
        TShown(int columns, int rows)
        {
            control = new TReportControl(&window);
            // Makes the window as large as the page, so that every cell can be reached by the
            // simulated mouse.
            window.resize(control->size());
            control->NewTable(columns, rows);
            window.show();
            // Mouse events and grabs need a window that is really on screen, so the constructor
            // waits for it.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
    };

    // Presses, moves in two steps and releases at the target. Both points are worked out by the
    // caller before the press, so they refer to the table as it was before the drag. The modifiers
    // go with the press and the release, not with the moves.
    static void drag(TReportControl* c, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(c, Qt::LeftButton, mods, from);
        QTest::mouseMove(c, (from + to) / 2);
        QTest::mouseMove(c, to);
        QTest::mouseRelease(c, Qt::LeftButton, mods, to);
    }

private slots:
    // Set before any control exists, since creating a table already measures its cells.
    void initTestCase() { SetReportTextEngine(&m_fixed); }
    void cleanupTestCase() { SetReportTextEngine(nullptr); }

    void newControl_marginsFromMillimetres()
    {
        TReportControl c;
        QCOMPARE(c.PageWidth(), 758);
        QCOMPARE(c.PageHeight(), 1037);
        QCOMPARE(c.size(), QSize(758, 1037));
        // left 20, right 10, top 20, bottom 15 mm at 96 dots per inch
        QCOMPARE(c.PageLeftMargin(), 77);
        QCOMPARE(c.PageRightMargin(), 38);
        QCOMPARE(c.PageTopMargin(), 77);
        QCOMPARE(c.PageBottomMargin(), 58);
        const TReportControl::TMargins mm = c.GetMargin();
        // Reading the margins back in millimetres must return the whole numbers, although the
        // pixels were rounded.
        QCOMPARE(QList<int>({mm.Left, mm.Top, mm.Right, mm.Bottom}), QList<int>({20, 20, 10, 15}));
    }

    // The factors differ by direction, about 3.6095 px per mm across and 3.4916 down. So 20 mm
    // gives 72.19, rounded to 72, 10 mm gives 34.9, rounded to 35, and 15 mm gives 52.4, rounded
    // to 52.
    void setMargin_roundsPerMillimetreAndMovesTheTable()
    {
        TReportControl c;
        c.NewTable(2, 2);
        c.SetMargin(20, 10, 20, 15);
        QCOMPARE(QList<int>({c.PageLeftMargin(), c.PageTopMargin(), c.PageRightMargin(), c.PageBottomMargin()}),
                 QList<int>({72, 35, 72, 52}));
        // The table that already exists moves along with the margins: its first line to the new
        // top, its first column to the new left.
        QCOMPARE(c.Line(0)->LineTop(), 35);
        QCOMPARE(c.Cell(1, 0)->CellLeft(), 72);
        // halves go to the even neighbour: 3.5 mm × 3.49… = 12.2, 1.5 × 3.6095 = 5.41
        c.SetMargin(1, 1, 1, 1);
        QCOMPARE(c.PageLeftMargin(), 4); // 3.6095
        QCOMPARE(c.PageTopMargin(), 3);  // 3.4916
    }

    void newTable_spansThePageAtAnyZoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("100 %") << 100;
        QTest::newRow("80 %") << 80;
        QTest::newRow("250 %") << 250;
    }
    // The geometry is kept in page pixels, so the expected numbers are the same at every zoom.
    void newTable_spansThePageAtAnyZoom()
    {
        QFETCH(int, zoom);
        TReportControl c;
        c.SetZoom(zoom);
        c.NewTable(6, 10);
        QCOMPARE(c.LineCount(), 10);
        // At the default margins this is 758 - 77 - 38 = 643, which makes six columns of 107.
        const int printable = c.PageWidth() - c.PageLeftMargin() - c.PageRightMargin();
        for (int i = 0; i < 10; ++i) {
            const TReportLine* line = c.Line(i);
            QCOMPARE(line->LineIndex(), i);
            QCOMPARE(line->CellCount(), 6);
            QCOMPARE(widths(line), QList<int>(6, TruncHalfUp(printable / 6.0)));
            QCOMPARE(line->Cell(0)->CellLeft(), c.PageLeftMargin());
            // Each column width is rounded by at most half a pixel, so six of them can miss the
            // right margin by up to 3. Here 77 + 6 × 107 = 719 against 720.
            QVERIFY(qAbs(right(line->Cell(5)) - (c.PageWidth() - c.PageRightMargin())) <= 3);
            if (i > 0)
                QCOMPARE(line->LineTop(), c.Line(i - 1)->LineTop() + c.Line(i - 1)->GetLineHeight());
        }
        QCOMPARE(c.Line(0)->LineTop(), c.PageTopMargin());
    }

    // There are two kinds of refusal: a table without columns or rows is ignored silently, while a
    // second table on top of an existing one brings up a message and keeps the first.
    void newTable_refusedOnATableOrWithoutCells()
    {
        // Collects the message boxes, so their caption and text can be compared and their absence
        // checked.
        TMessageRecorder boxes;
        TReportControl c;
        c.NewTable(0, 5);
        c.NewTable(3, 0);
        QCOMPARE(c.LineCount(), 0);
        QVERIFY(boxes.IsEmpty());
        c.NewTable(3, 2);
        c.NewTable(4, 4);
        QCOMPARE(c.LineCount(), 2);
        QCOMPARE(c.Line(0)->CellCount(), 3);
        QCOMPARE(boxes.Messages.size(), 1);
        QCOMPARE(boxes.Messages[0].caption, QStringLiteral("警告"));
        QCOMPARE(boxes.LastText(), QStringLiteral("关闭正在编辑的报表后，才能建立新表格。"));
    }

    void zoom_isClampedAndSizesTheControl()
    {
        TReportControl c;
        c.SetZoom(75);
        // 758 × 0.75 = 568.5 is rounded up to 569, and 777.75 to 778.
        QCOMPARE(c.size(), QSize(TruncHalfUp(758 * 0.75), TruncHalfUp(1037 * 0.75)));
        QCOMPARE(c.SavedZoom(), 75);
        c.SetZoom(0);
        QCOMPARE(c.Zoom(), TReportControl::MinZoom);
        c.SetZoom(5000);
        QCOMPARE(c.Zoom(), TReportControl::MaxZoom);
    }

    // The pieces are the whole-number quotient and the second one takes the remainder: 50 into 4
    // is 12 each with 2 left over, so 12, 14, 12, 12. Asking for 5 gives 4 pieces, as five of 10
    // would be too narrow.
    void vSplitCell_placesTheRemainderSecond_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("pieces");
        QTest::newRow("5 asked, 4 fit") << 5 << QList<int>{12, 14, 12, 12};
        QTest::newRow("3") << 3 << QList<int>{16, 18, 16};
        QTest::newRow("1 leaves it") << 1 << QList<int>{50};
    }
    void vSplitCell_placesTheRemainderSecond()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, pieces);
        TReportControl c;
        c.NewTable(2, 1);
        c.Cell(0, 0)->SetCellWidth(50);
        // The width was set on the cell directly, so the lines have to be laid out again before
        // the cell to the right has its proper left.
        c.UpdateLines();
        const int after = c.Cell(0, 1)->CellWidth();
        c.AddSelectedCell(c.Cell(0, 0));
        c.VSplitCell(count);
        QCOMPARE(widths(c.Line(0)), pieces + QList<int>{after});
        // The pieces add up to the old 50, so the cell after them stays where it was.
        QCOMPARE(c.Cell(0, pieces.size())->CellLeft(), c.PageLeftMargin() + 50);
    }

    // A merge is split in all its lines at once. Each new column becomes a merge of its own, with
    // its owner in the top line: 60 turns into 30 and 30 in both lines.
    void vSplitCell_splitsAMergeIntoParallelMerges()
    {
        TReportControl c;
        c.NewTable(2, 3);
        c.Cell(0, 0)->SetCellWidth(60);
        c.Cell(1, 0)->SetCellWidth(60);
        c.UpdateLines();
        c.AddSelectedCell(c.Cell(0, 0));
        c.AddSelectedCell(c.Cell(1, 0));
        c.CombineCells();
        c.VSplitCell(2);
        QCOMPARE(widths(c.Line(0)).mid(0, 2), QList<int>({30, 30}));
        QCOMPARE(widths(c.Line(1)).mid(0, 2), QList<int>({30, 30}));
        QCOMPARE(c.Cell(1, 0)->OwnerCell(), c.Cell(0, 0));
        QCOMPARE(c.Cell(1, 1)->OwnerCell(), c.Cell(0, 1));
        QCOMPARE(c.Cell(0, 0)->OwnedCellCount(), 1);
        QCOMPARE(c.Cell(0, 1)->OwnedCellCount(), 1);
        // The line below the merge keeps its two cells.
        QCOMPARE(c.Line(2)->CellCount(), 2);
    }

    // A selection running down a column becomes a merge: the top cell owns the others and gathers
    // their texts in line order, and the selection shrinks to that owner.
    void combineCells_columnOverThreeLines()
    {
        TReportControl c;
        c.NewTable(3, 4);
        const QStringList texts{"a", "bc", "d"};
        for (int i = 0; i < 3; ++i) {
            c.Cell(i, 1)->SetCellText(texts[i]);
            c.AddSelectedCell(c.Cell(i, 1));
        }
        c.CombineCells();
        TReportCell* owner = c.Cell(0, 1);
        QCOMPARE(owner->OwnedCellCount(), 2);
        QCOMPARE(owner->OwnedCells(), QList<TReportCell*>({c.Cell(1, 1), c.Cell(2, 1)}));
        QCOMPARE(owner->CellText(), QStringLiteral("abcd"));
        QCOMPARE(c.SelectedCells(), QList<TReportCell*>({owner}));
        // The owner's rectangle covers all the merged lines, down to the bottom of the last one.
        QCOMPARE(owner->CellRect().Bottom, c.Line(2)->LineRect().Bottom);
        // a click on an owned cell finds its owner
        QCOMPARE(c.CellFromPoint(centre(c.Cell(2, 1))), owner);

        // Splitting frees the owned cells but does not hand their texts back; the owner keeps the
        // joined text.
        c.SplitCell();
        QCOMPARE(owner->OwnedCellCount(), 0);
        QCOMPARE(c.Cell(2, 1)->OwnerCell(), nullptr);
        QCOMPARE(owner->CellText(), QStringLiteral("abcd"));
        QCOMPARE(c.SelectedCells(), QList<TReportCell*>({owner}));
    }

    // Cells side by side in one line are not merged by ownership. The first is widened over the
    // others, which are removed together with their text.
    void combineCells_inOneLineWidensTheFirst()
    {
        TReportControl c;
        c.NewTable(4, 1);
        const int w = c.Cell(0, 0)->CellWidth();
        c.Cell(0, 1)->SetCellText("keep");
        c.Cell(0, 2)->SetCellText("drop");
        // Selected from right to left on purpose: the leftmost cell must survive whatever the
        // order of selection.
        c.AddSelectedCell(c.Cell(0, 2));
        c.AddSelectedCell(c.Cell(0, 1));
        c.CombineCells();
        QCOMPARE(c.Line(0)->CellCount(), 3);
        QCOMPARE(c.Cell(0, 1)->CellWidth(), 2 * w);
        QCOMPARE(c.Cell(0, 1)->CellText(), QStringLiteral("keep"));
        // One cell of width w and the widened one of 2w lie before it, so its left has not moved.
        QCOMPARE(c.Cell(0, 2)->CellLeft(), c.PageLeftMargin() + 3 * w);
    }

    // The selection covers two columns in the first line and one in the second, which is no
    // rectangle. Nothing is combined and the three cells stay selected.
    void combineCells_mismatchedExtentsChangeNothing()
    {
        TReportControl c;
        c.NewTable(3, 2);
        c.AddSelectedCell(c.Cell(0, 0));
        c.AddSelectedCell(c.Cell(0, 1));
        c.AddSelectedCell(c.Cell(1, 0));
        c.CombineCells();
        QCOMPARE(c.Line(0)->CellCount(), 3);
        QCOMPARE(c.Line(1)->CellCount(), 3);
        QCOMPARE(c.Cell(0, 0)->OwnedCellCount(), 0);
        QCOMPARE(c.SelectedCells().size(), 3);
    }

    void lineCommands()
    {
        TReportControl c;
        c.NewTable(3, 2);
        c.Cell(0, 0)->SetCellText("top");
        // add: copies the last line's cells below
        c.AddLine();
        QCOMPARE(c.LineCount(), 3);
        QCOMPARE(widths(c.Line(2)), widths(c.Line(0)));
        QVERIFY(c.Cell(2, 0)->CellText().isEmpty());
        // insert: before the first selected cell's line
        c.AddSelectedCell(c.Cell(0, 1));
        // Kept by pointer to show that inserting moves the existing line down instead of replacing
        // its contents.
        TReportLine* old = c.Line(0);
        c.InsertLine();
        QCOMPARE(c.LineCount(), 4);
        QCOMPARE(c.Line(1), old);
        QCOMPARE(c.Line(0)->LineTop(), c.PageTopMargin());
        QCOMPARE(c.Line(1)->LineIndex(), 1);
        // add with two cells selected does nothing
        c.AddSelectedCell(c.Cell(2, 0));
        c.AddLine();
        QCOMPARE(c.LineCount(), 4);
        // delete: the lines of the selection, the rest close up
        c.DeleteLine();
        // The two lines with a selected cell are gone, 4 - 2 = 2, and the remaining ones are
        // numbered and stacked anew.
        QCOMPARE(c.LineCount(), 2);
        QVERIFY(c.SelectedCells().isEmpty());
        QCOMPARE(c.Line(1)->LineTop(), c.Line(0)->LineTop() + c.Line(0)->GetLineHeight());
        QCOMPARE(c.Line(1)->LineIndex(), 1);
    }

    // A merge outlives the loss of one of its lines. If an owned cell's line goes, the owner keeps
    // the rest; if the owner's own line goes, the remaining cell stands alone.
    void deleteLine_releasesMergesAcrossIt()
    {
        TReportControl c;
        c.NewTable(2, 3);
        for (int i = 0; i < 3; ++i)
            c.AddSelectedCell(c.Cell(i, 0));
        c.CombineCells();
        // Combining leaves the owner selected, and DeleteLine would take its line as well.
        c.ClearSelection();
        c.AddSelectedCell(c.Cell(1, 1));
        c.DeleteLine();
        QCOMPARE(c.LineCount(), 2);
        QCOMPARE(c.Cell(0, 0)->OwnedCells(), QList<TReportCell*>({c.Cell(1, 0)}));
        c.AddSelectedCell(c.Cell(0, 0));
        c.DeleteLine();
        QCOMPARE(c.LineCount(), 1);
        QCOMPARE(c.Cell(0, 0)->OwnerCell(), nullptr);
    }

    void cellCommands()
    {
        TReportControl c;
        c.NewTable(2, 2);
        const int w = c.Cell(0, 0)->CellWidth();
        c.Cell(0, 1)->SetCellWidth(40);
        c.UpdateLines();
        c.AddSelectedCell(c.Cell(0, 0));
        c.AddCell(); // copies the last cell of the line, at its right
        QCOMPARE(widths(c.Line(0)), QList<int>({w, 40, 40}));
        c.InsertCell(); // a copy of the selected cell before it
        QCOMPARE(widths(c.Line(0)), QList<int>({w, w, 40, 40}));
        QCOMPARE(c.Cell(0, 1)->CellLeft(), c.PageLeftMargin() + w);
        // The original is still selected at index 1 after the insertion, so this makes two
        // selected cells, at 1 and 2.
        c.AddSelectedCell(c.Cell(0, 2));
        c.AddCell(); // two selected: nothing
        QCOMPARE(c.Line(0)->CellCount(), 4);
        c.DeleteCell(); // the original and the 40 px cell go, the copy stays
        QCOMPARE(widths(c.Line(0)), QList<int>({w, 40}));
        QVERIFY(c.SelectedCells().isEmpty());
        // a line left without cells goes
        for (int k = 0; k < 2; ++k)
            c.AddSelectedCell(c.Cell(1, k));
        c.DeleteCell();
        QCOMPARE(c.LineCount(), 1);
    }

    // The owned cell lies in another line and was not selected itself, yet it goes with its owner,
    // so both lines are left with one cell.
    void deleteCell_takesItsOwnedCells()
    {
        TReportControl c;
        c.NewTable(2, 2);
        c.AddSelectedCell(c.Cell(0, 1));
        c.AddSelectedCell(c.Cell(1, 1));
        c.CombineCells();
        c.DeleteCell();
        QCOMPARE(c.Line(0)->CellCount(), 1);
        QCOMPARE(c.Line(1)->CellCount(), 1);
    }

    void attributeSetters()
    {
        TReportControl c;
        c.NewTable(2, 1);
        const int before = c.Line(0)->GetLineHeight();
        c.AddSelectedCell(c.Cell(0, 1));
        // The four flags and the four widths both run left, top, right, bottom.
        c.SetCellLines(false, true, false, true, 1, 4, 1, 3);
        QCOMPARE(c.Cell(0, 1)->TopLineWidth(), 4);
        QVERIFY(!c.Cell(0, 1)->LeftLine());
        // The top border went from 1 to 4 and the bottom one from 1 to 3, which makes 3 + 2 = 5
        // more pixels.
        QCOMPARE(c.Line(0)->GetLineHeight(), before + 5); // the borders add to the height
        c.SetCellColor(ColorRefOf(255, 0, 0), ColorRefOf(0, 255, 0));
        QCOMPARE(c.Cell(0, 1)->TextColor(), ColorRefOf(255, 0, 0));
        QCOMPARE(c.Cell(0, 1)->BackColor(), ColorRefOf(0, 255, 0));
        c.SetCellAlign(2, 0);
        QCOMPARE(c.Cell(0, 1)->HorzAlign(), 2);
        c.SetCellDiagonal(1 | 256);
        QCOMPARE(c.Cell(0, 1)->Diagonal(), 257);
        c.SetCellText("x");
        c.SetCellDispFormat("0.00");
        QCOMPARE(c.Cell(0, 1)->CellDispFormat(), QStringLiteral("0.00"));
        // The cell that was not selected must not receive the text.
        QCOMPARE(c.Cell(0, 0)->CellText(), QString());
    }

    // Neighbouring rectangles share their edge, and a point on it belongs to the cell below or to
    // the right. One pixel left of the margin there is no cell.
    void hitTest_laterLinesWinAtTheBoundary()
    {
        TReportControl c;
        c.NewTable(2, 2);
        const TReportLine* first = c.Line(0);
        const int boundary = first->LineTop() + first->GetLineHeight();
        QCOMPARE(c.CellFromPoint({c.PageLeftMargin() + 1, boundary}), c.Cell(1, 0));
        QCOMPARE(c.CellFromPoint({c.PageLeftMargin() + 1, boundary - 1}), c.Cell(0, 0));
        QCOMPARE(c.CellFromPoint({c.PageLeftMargin() - 1, boundary}), nullptr);
        QCOMPARE(c.CellFromPoint({right(c.Cell(0, 0)), boundary - 1}), c.Cell(0, 1));
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("bmp") << "bmp";
        QTest::newRow("jpeg") << "jpg";
        QTest::newRow("icon") << "ico";
    }
    void pictures()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        // The extension decides the format in which QImage saves the file.
        const QString file = dir.filePath("p." + format);
        QVERIFY(image.save(file));
        TReportControl c;
        c.NewTable(1, 1);
        TReportCell* cell = c.Cell(0, 0);
        QVERIFY(c.LoadCellPicture(cell, file));
        QVERIFY(cell->HasPicture());
        QCOMPARE(c.GetCellPicture(cell)->ToImage().size(), QSize(32, 24));
        // JPEG is lossy, so the red value may be a little off 200.
        QVERIFY(qAbs(c.GetCellPicture(cell)->ToImage().pixelColor(5, 5).red() - 200) < 12);
        c.ClearCellPicture(cell);
        QVERIFY(!cell->HasPicture());
        // After clearing there is still a picture object to ask, and it reports itself empty.
        QVERIFY(c.GetCellPicture(cell)->IsEmpty());
    }

    // A refused or absent file returns false and leaves the cell without a picture, so a caller
    // can tell failure from the result alone.
    void pictures_metafileAndJunkRefused()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("p.wmf");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex("d7cdc69a00000000000000000000"));
        f.close();
        TReportControl c;
        c.NewTable(1, 1);
        QVERIFY(!c.LoadCellPicture(c.Cell(0, 0), file));
        QVERIFY(!c.LoadCellPicture(c.Cell(0, 0), dir.filePath("missing.bmp")));
        QVERIFY(!c.Cell(0, 0)->HasPicture());
    }

    void streamRoundTripAndRefusal()
    {
        TMessageRecorder boxes;
        TReportControl c;
        c.SetMargin(15, 15, 15, 15);
        c.NewTable(3, 2);
        c.AddSelectedCell(c.Cell(0, 0));
        c.AddSelectedCell(c.Cell(1, 0));
        c.CombineCells();
        c.Cell(0, 2)->SetCellText("汉字");
        // A zoom other than 100 before saving makes the reset by SaveToStream visible.
        c.SetZoom(150);
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::ReadWrite));
        QVERIFY(c.SaveToStream(buffer, 0));
        QCOMPARE(c.Zoom(), 100);
        QCOMPARE(c.SavedZoom(), 100);

        TReportControl d;
        // The target already has another table and a selection; loading has to replace the first
        // and drop the second, since the selected cell no longer exists.
        d.NewTable(1, 5);
        d.AddSelectedCell(d.Cell(0, 0));
        QVERIFY(d.LoadFromStream(buffer, 0));
        QVERIFY(d.SelectedCells().isEmpty());
        QCOMPARE(d.LineCount(), 2);
        QCOMPARE(d.PageLeftMargin(), c.PageLeftMargin());
        // Ownership is restored between the cells of the new table, not pointed back at those of
        // the saved one.
        QCOMPARE(d.Cell(0, 0)->OwnedCells(), QList<TReportCell*>({d.Cell(1, 0)}));
        QCOMPARE(d.Cell(0, 2)->CellText(), QStringLiteral("汉字"));
        QCOMPARE(d.Cell(1, 1)->CellRect(), c.Cell(1, 1)->CellRect());
        // The loaded lines must belong to the control that loaded them, because they take their
        // left margin from it.
        QCOMPARE(d.Line(1)->Control(), &d);
        QCOMPARE(d.SavedPageWidth, d.PageWidth());

        QBuffer junk;
        junk.setData(QByteArray("not a table at all, not at all"));
        QVERIFY(junk.open(QIODevice::ReadOnly));
        QVERIFY(!d.LoadFromStream(junk, 0));
        QCOMPARE(boxes.LastText(), QStringLiteral("格式不正确"));
        // A stream that is refused leaves the table from the previous load in place.
        QCOMPARE(d.LineCount(), 2);
    }

    // A template saved where the disk is full (a file-size limit stands in for
    // it) is refused and leaves the earlier file byte for byte; with room it
    // replaces it and loads.
    void saveToFile_fullDiskKeepsTheEarlierFile()
    {
        TMessageRecorder boxes;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("template.tab"));
        TReportControl small;
        small.NewTable(1, 1);
        QVERIFY(small.SaveToFile(path));
        QFile stored(path);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray earlier = stored.readAll();
        stored.close();

        TReportControl large;
        large.NewTable(8, 40);
        for (int r = 0; r < 40; ++r)
            large.Cell(r, 0)->SetCellText(QStringLiteral("第%1行的文字").arg(r));
        {
            QBuffer probe;
            QVERIFY(probe.open(QIODevice::ReadWrite));
            QVERIFY(large.SaveToStream(probe, 0));
            // The large table has to exceed the limit set below by far, otherwise the save would
            // fit and prove nothing.
            QVERIFY(probe.size() > 4 * earlier.size());
        }
        // Writes past the limit fail with EFBIG instead of a signal.
        struct rlimit was {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &was), 0);
        // By default this signal ends the process, so it is ignored before the limit is lowered
        // and restored after the limit is lifted.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = was;
        // Lowers the soft limit alone; the hard limit stays, so the old value can be set again
        // without special rights.
        tight.rlim_cur = rlim_t(earlier.size() + 16);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        // The result is kept and checked further down. A failing QVERIFY returns from the slot at
        // once, which would leave the whole process under the tight limit.
        const bool savedOnFullDisk = large.SaveToFile(path);
        setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!savedOnFullDisk);
        // Opened again by path, so the bytes compared are those of the file that now carries the
        // name.
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), earlier);
        stored.close();
        // No partly written or temporary file may stay behind next to the template.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("template.tab")});
        TReportControl reread;
        QVERIFY(reread.LoadFromFile(path));
        QCOMPARE(reread.LineCount(), 1);

        QVERIFY(large.SaveToFile(path));
        QVERIFY(reread.LoadFromFile(path));
        QCOMPARE(reread.LineCount(), 40);
        // Neither the failed save nor the later loads brought up a message; the return value is
        // the only report.
        QVERIFY(boxes.Texts().isEmpty());
    }

    // ---- Mouse and editor, offscreen ----

    void columnDrag_withoutSelectionMovesEveryBorderThere()
    {
        TShown s(3, 3);
        TReportControl* c = s.control;
        const int w = c->Cell(0, 0)->CellWidth();
        // the border follows the pointer
        const QPoint grip(right(c->Cell(1, 0)) - 1, centre(c->Cell(1, 0)).y());
        // The border lands on the pointer itself, so the width grows by exactly 20 although the
        // grip was one pixel left of the edge.
        drag(c, grip, {right(c->Cell(1, 0)) + 20, grip.y()});
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(c->Cell(i, 0)->CellWidth(), w + 20);
            QCOMPARE(c->Cell(i, 1)->CellWidth(), w - 20);
            QCOMPARE(c->Cell(i, 1)->CellLeft(), c->PageLeftMargin() + w + 20);
        }
    }

    // A selection limits the drag to its lines. The selected cell may lie on either side of the
    // border; here it is the one to the right.
    void columnDrag_withSelectionMovesOnlyTheSelectedLines()
    {
        TShown s(3, 3);
        TReportControl* c = s.control;
        const int w = c->Cell(0, 0)->CellWidth();
        c->AddSelectedCell(c->Cell(1, 1)); // the right neighbour counts
        const QPoint grip(right(c->Cell(1, 0)) - 2, centre(c->Cell(1, 0)).y());
        drag(c, grip, {right(c->Cell(1, 0)) - 30, grip.y()});
        // The lines above and below, which hold no selected cell, keep three equal widths.
        QCOMPARE(widths(c->Line(0)), QList<int>({w, w, w}));
        QCOMPARE(widths(c->Line(1)), QList<int>({w - 30, w + 30, w}));
        QCOMPARE(widths(c->Line(2)), QList<int>({w, w, w}));
        // the selection survives the drag
        QCOMPARE(c->SelectedCells(), QList<TReportCell*>({c->Cell(1, 1)}));
    }

    // A border beside a merge cannot move in some of the merged lines and not in the others, as
    // the cells of a merge would then differ in width. Both drags leave the widths as they were.
    void columnDrag_blockedByAMergedNeighbour()
    {
        TShown s(3, 3);
        TReportControl* c = s.control;
        const int w = c->Cell(0, 0)->CellWidth();
        c->AddSelectedCell(c->Cell(0, 1));
        c->AddSelectedCell(c->Cell(1, 1));
        c->CombineCells(); // (0,1) owns (1,1)
        c->ClearSelection();
        // The cell to the right of this one is owned by the line above, which the selection does
        // not include.
        c->AddSelectedCell(c->Cell(1, 0));
        const QPoint grip(right(c->Cell(1, 0)) - 1, centre(c->Cell(1, 0)).y());
        drag(c, grip, grip + QPoint(25, 0));
        QCOMPARE(widths(c->Line(1)), QList<int>({w, w, w}));
        // the owner's line alone: the merge reaches below it
        c->ClearSelection();
        c->AddSelectedCell(c->Cell(0, 0));
        const QPoint top(right(c->Cell(0, 0)) - 1, centre(c->Cell(0, 0)).y());
        drag(c, top, top + QPoint(25, 0));
        QCOMPARE(widths(c->Line(0)), QList<int>({w, w, w}));
    }

    // The pointer goes far past the neighbour, but the border stops where the neighbour would have
    // the least width of 10. The two cells share 2w, so the left one ends at 2w - 10.
    void columnDrag_stopsTenPixelsFromTheNeighboursRight()
    {
        TShown s(3, 1);
        TReportControl* c = s.control;
        const int w = c->Cell(0, 0)->CellWidth();
        const QPoint grip(right(c->Cell(0, 0)) - 1, centre(c->Cell(0, 0)).y());
        drag(c, grip, grip + QPoint(3 * w, 0));
        QCOMPARE(widths(c->Line(0)), QList<int>({2 * w - 10, 10, w}));
    }

    void lineDrag_stopsAtTheTextHeight()
    {
        TShown s(2, 2);
        TReportControl* c = s.control;
        // Three text lines in the first cell make the line need 3 × 16 plus its borders and
        // spacing, more than the 48 checked below.
        c->Cell(0, 0)->SetCellText("1\r\n2\r\n3");
        c->UpdateLines();
        const int needed = c->Line(0)->MinHeight();
        QVERIFY(needed > 48);
        const int top = c->Line(0)->LineTop();
        const QPoint grip(centre(c->Cell(0, 1)).x(), c->Cell(0, 1)->CellRect().Bottom - 1);
        drag(c, grip, {grip.x(), top + 10});
        // The pointer asked for a height of 10; the line stays at what its text needs, and the
        // next line closes up to it.
        QCOMPARE(c->Line(0)->GetLineHeight(), needed);
        QCOMPARE(c->Line(1)->LineTop(), top + needed);
        // The bottom edge has moved, so the grip is worked out anew.
        const QPoint again(grip.x(), c->Cell(0, 1)->CellRect().Bottom - 1);
        drag(c, again, {again.x(), top + needed + 40});
        QCOMPARE(c->Line(0)->GetLineHeight(), needed + 40);
    }

    void rubberBandAndShift()
    {
        TShown s(3, 3);
        TReportControl* c = s.control;
        c->AddSelectedCell(c->Cell(1, 1));
        c->AddSelectedCell(c->Cell(2, 1));
        c->CombineCells(); // (1,1) owns (2,1)
        // A drag without Shift starts a new selection; the owner left selected by CombineCells
        // drops out.
        drag(c, centre(c->Cell(0, 0)), centre(c->Cell(1, 0)));
        QCOMPARE(c->SelectedCells(), QList<TReportCell*>({c->Cell(0, 0), c->Cell(1, 0)}));
        // shift adds, and an owned cell brings its owner, never itself
        drag(c, centre(c->Cell(2, 2)), centre(c->Cell(2, 1)), Qt::ShiftModifier);
        QCOMPARE(c->SelectedCells(),
                 QList<TReportCell*>({c->Cell(0, 0), c->Cell(1, 0), c->Cell(2, 2), c->Cell(1, 1)}));
        // a plain click selects exactly the cell under it
        QTest::mouseClick(c, Qt::LeftButton, {}, centre(c->Cell(0, 2)));
        QCOMPARE(c->SelectedCells(), QList<TReportCell*>({c->Cell(0, 2)}));
        QCOMPARE(c->LastSelectedCell(), c->Cell(0, 2));
    }

    void cursor_followsTheEdges_data()
    {
        QTest::addColumn<QPoint>("offset"); // from the bottom right corner of cell (0,0)
        QTest::addColumn<int>("shape");
        QTest::newRow("right edge") << QPoint(-2, -10) << int(Qt::SizeHorCursor);
        QTest::newRow("bottom edge") << QPoint(-20, -2) << int(Qt::SizeVerCursor);
        // Near the corner both edges are within reach, and the column border takes precedence over
        // the line border.
        QTest::newRow("corner: the right edge first") << QPoint(-1, -1) << int(Qt::SizeHorCursor);
        QTest::newRow("inside") << QPoint(-20, -10) << int(Qt::IBeamCursor);
        QTest::newRow("left of the table") << QPoint(-1000, -10) << int(Qt::ArrowCursor);
    }
    void cursor_followsTheEdges()
    {
        QFETCH(QPoint, offset);
        QFETCH(int, shape);
        TShown s(2, 2);
        TReportControl* c = s.control;
        const TReportRect& r = c->Cell(0, 0)->CellRect();
        // Copied out of the rectangle before the offset is added; negative offsets lie up and to
        // the left of the corner.
        QPoint p = QPoint(r.Right, r.Bottom) + offset;
        p.setX(std::max(p.x(), 5)); // on the control, left of the margin
        QTest::mouseMove(c, p);
        QCOMPARE(int(c->cursor().shape()), shape);
    }

    // The selection follows the present band instead of collecting all cells it ever touched: nine
    // cells at the far corner, two once the pointer is back in the first line.
    void rubberBand_shrinksBackWithThePointer()
    {
        TShown s(3, 3);
        TReportControl* c = s.control;
        const QPoint from = centre(c->Cell(0, 0));
        // Sent step by step rather than with drag(), because the selection is looked at while the
        // button is still down.
        QTest::mousePress(c, Qt::LeftButton, {}, from);
        QTest::mouseMove(c, centre(c->Cell(2, 2)));
        QCOMPARE(c->SelectedCells().size(), 9);
        QTest::mouseMove(c, centre(c->Cell(0, 1)));
        QTest::mouseRelease(c, Qt::LeftButton, {}, centre(c->Cell(0, 1)));
        QCOMPARE(c->SelectedCells(), QList<TReportCell*>({c->Cell(0, 0), c->Cell(0, 1)}));
    }

    void lineDrag_ofAMergeSizesItsLowestLine()
    {
        TShown s(2, 3);
        TReportControl* c = s.control;
        c->AddSelectedCell(c->Cell(0, 0));
        c->AddSelectedCell(c->Cell(1, 0));
        c->CombineCells();
        const int h0 = c->Line(0)->GetLineHeight(), h1 = c->Line(1)->GetLineHeight();
        // A copy, since the drag changes the cell's own rectangle and the old bottom is needed
        // afterwards.
        const TReportRect merged = c->Cell(0, 0)->CellRect();
        const QPoint grip(merged.Left + 20, merged.Bottom - 1);
        drag(c, grip, grip + QPoint(0, 30));
        QCOMPARE(c->Line(0)->GetLineHeight(), h0);
        // The grip is one pixel above the bottom edge, so moving it by 30 puts the edge 29 below
        // its old place.
        QCOMPARE(c->Line(1)->GetLineHeight(), h1 + 29);
        QCOMPARE(c->Cell(0, 0)->CellRect().Bottom, merged.Bottom + 29);
    }

    // Loading destroys the cells, so the editor and the pointers to the edited and the last
    // selected cell must be cleared with them.
    void load_closesTheEditor()
    {
        TShown s(2, 2);
        TReportControl* c = s.control;
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::ReadWrite));
        QVERIFY(c->SaveToStream(buffer, 0));
        QTest::mouseDClick(c, Qt::LeftButton, {}, centre(c->Cell(1, 1)));
        QVERIFY(c->Editor());
        QVERIFY(c->LoadFromStream(buffer, 0));
        QVERIFY(!c->Editor());
        QCOMPARE(c->EditingCell(), nullptr);
        QCOMPARE(c->LastSelectedCell(), nullptr);
        c->ResetContent();
        QCOMPARE(c->LineCount(), 0);
    }

    // A right click on a selected cell keeps the selection for the menu to act on, one on another
    // cell selects just that cell, and one beside the table clears it.
    void rightClick_keepsASelection()
    {
        TShown s(3, 2);
        TReportControl* c = s.control;
        c->AddSelectedCell(c->Cell(0, 0));
        c->AddSelectedCell(c->Cell(0, 1));
        QContextMenuEvent onSelected(QContextMenuEvent::Mouse, centre(c->Cell(0, 1)), c->mapToGlobal(centre(c->Cell(0, 1))));
        // sendEvent delivers the event at once, so the selection can be checked in the next
        // statement.
        QApplication::sendEvent(c, &onSelected);
        QCOMPARE(c->SelectedCells().size(), 2);
        QContextMenuEvent onOther(QContextMenuEvent::Mouse, centre(c->Cell(1, 2)), c->mapToGlobal(centre(c->Cell(1, 2))));
        QApplication::sendEvent(c, &onOther);
        QCOMPARE(c->SelectedCells(), QList<TReportCell*>({c->Cell(1, 2)}));
        QContextMenuEvent offTable(QContextMenuEvent::Mouse, QPoint(5, 5), c->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(c, &offTable);
        QVERIFY(c->SelectedCells().isEmpty());
    }

    void clickOnAZoomedPageOnlyResetsTheZoom()
    {
        TShown s(3, 2);
        TReportControl* c = s.control;
        c->SetZoom(75);
        // Page positions shrink with the zoom, so the centre of the cell is at three quarters of
        // its page coordinates.
        const QPoint p = centre(c->Cell(1, 1)) * 3 / 4;
        QTest::mouseClick(c, Qt::LeftButton, {}, p);
        QCOMPARE(c->Zoom(), 100);
        QCOMPARE(c->size(), QSize(758, 1037));
        // The first click is used up by the return to 100 %; it must not select the cell under it
        // as well.
        QVERIFY(c->SelectedCells().isEmpty());
        QTest::mouseClick(c, Qt::LeftButton, {}, centre(c->Cell(1, 1)));
        QCOMPARE(c->SelectedCells(), QList<TReportCell*>({c->Cell(1, 1)}));
    }

    // The editor is a text field laid over the cell's text rectangle with the cell's colour and
    // alignment. What is typed goes into the cell at once, the line is laid out again, and the
    // editor follows the new rectangle.
    void editor_growsTheLineWhileTyping()
    {
        TShown s(3, 2);
        TReportControl* c = s.control;
        TReportCell* cell = c->Cell(0, 1);
        cell->SetBackColor(ColorRefOf(255, 255, 0));
        cell->SetHorzAlign(1);
        QTest::mouseDClick(c, Qt::LeftButton, {}, centre(cell));
        QTextEdit* editor = c->Editor();
        QVERIFY(editor);
        QCOMPARE(c->EditingCell(), cell);
        QCOMPARE(editor->palette().color(QPalette::Base), QColor(255, 255, 0));
        QCOMPARE(editor->alignment(), Qt::AlignHCenter);
        QCOMPARE(editor->geometry(), c->ToWidget(cell->TextRect()));
        const int oneLine = c->Line(0)->GetLineHeight();
        // fixed metrics: 10 px a glyph; the cell's text width holds fewer than 30
        QTest::keyClicks(editor, QString(30, QLatin1Char('x')));
        QCOMPARE(cell->CellText(), QString(30, QLatin1Char('x')));
        QVERIFY(c->Line(0)->GetLineHeight() > oneLine);
        QCOMPARE(editor->geometry(), c->ToWidget(cell->TextRect()));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(editor, Qt::Key_Y);
        // The Return key is stored in the cell as CR LF.
        QCOMPARE(cell->CellText(), QString(30, QLatin1Char('x')) + "\r\ny");
        // a click in the control closes the editor and keeps the text
        QTest::mouseClick(c, Qt::LeftButton, {}, centre(c->Cell(1, 0)));
        QVERIFY(!c->Editor());
        QCOMPARE(c->EditingCell(), nullptr);
        QCOMPARE(cell->CellText(), QString(30, QLatin1Char('x')) + "\r\ny");
    }

    // The limit counts bytes in GBK, where a Chinese character takes two: 1499 × 2 + 2 = 3000.
    // Input beyond it is refused, whether it comes from an input method or a key.
    void editor_stopsAt3000Bytes()
    {
        TShown s(2, 1);
        TReportControl* c = s.control;
        TReportCell* cell = c->Cell(0, 0);
        QTest::mouseDClick(c, Qt::LeftButton, {}, centre(cell));
        QTextEdit* editor = c->Editor();
        QVERIFY(editor);
        editor->textCursor().insertText(QString(1499, QChar(0x6C49)) + "ab"); // 3000 bytes
        QCOMPARE(GbkLength(cell->CellText()), 3000);
        QInputMethodEvent more;
        more.setCommitString(QStringLiteral("汉"));
        QApplication::sendEvent(editor, &more);
        QTest::keyClick(editor, Qt::Key_Z);
        QCOMPARE(GbkLength(cell->CellText()), 3000);
        // The text already there keeps its end; later input does not push anything out.
        QVERIFY(cell->CellText().endsWith("ab"));
        // The editor must agree with the cell, otherwise the screen would show text that is not
        // stored.
        QCOMPARE(GbkLength(editor->toPlainText()), 3000);
    }

    // A cell 10 px wide has no room for text, so a double click on it opens nothing, while its
    // neighbour can still be edited.
    void editor_notOnNarrowCells()
    {
        TShown s(2, 1);
        TReportControl* c = s.control;
        c->Cell(0, 0)->SetCellWidth(10);
        c->UpdateLines();
        QTest::mouseDClick(c, Qt::LeftButton, {}, centre(c->Cell(0, 0)));
        QVERIFY(!c->Editor());
        QTest::mouseDClick(c, Qt::LeftButton, {}, centre(c->Cell(0, 1)));
        QVERIFY(c->Editor());
        c->FreeEdit();
        QVERIFY(!c->Editor());
    }

    // A designed table as the user sees it, with the real fonts.
    void picture_ofADesignedTable()
    {
        // Done before the table is created, so that its first layout is already measured with the
        // real fonts.
        SetReportTextEngine(nullptr);
        TShown s(6, 10);
        TReportControl* c = s.control;
        const QStringList heads{"序号", "档号", "题名", "年度", "页数", "备注"};
        for (int k = 0; k < 6; ++k)
            c->Cell(0, k)->SetCellText(heads[k]);
        c->AddSelectedCell(c->Cell(0, 0));
        c->SetCellAlign(1, 1);
        c->ClearSelection();
        for (int i = 1; i < 10; ++i)
            c->Cell(i, 1)->SetCellText(QStringLiteral("Q-%1").arg(i));
        c->AddSelectedCell(c->Cell(1, 2));
        c->AddSelectedCell(c->Cell(2, 2));
        c->AddSelectedCell(c->Cell(3, 2));
        c->CombineCells();
        // Set after combining, on the owner in the top line, which paints the text over all three
        // lines.
        c->Cell(1, 2)->SetCellText(QStringLiteral("合并的三行题名，文字较长时自动换行"));
        c->ClearSelection();
        c->AddSelectedCell(c->Cell(5, 3));
        c->AddSelectedCell(c->Cell(5, 4));
        // These two lie in one line, so the line has five cells from here on and its indexes after
        // 3 move down by one.
        c->CombineCells();
        c->ClearSelection();
        c->AddSelectedCell(c->Cell(0, 0));
        c->AddSelectedCell(c->Cell(0, 5));
        c->SetCellLines(true, true, true, true, 1, 3, 1, 3);
        c->ClearSelection();
        c->AddSelectedCell(c->Cell(7, 5));
        c->SetCellDiagonal(1);
        c->ClearSelection();
        QImage photo(60, 40, QImage::Format_RGB32);
        photo.fill(QColor(40, 120, 200));
        // The temporary painter ends with this statement, so the image is finished before it is
        // saved.
        QPainter(&photo).fillRect(10, 10, 20, 20, QColor(250, 200, 0));
        QTemporaryDir dir;
        QVERIFY(photo.save(dir.filePath("p.jpg")));
        c->Cell(8, 0)->SetCellText(QString());
        QVERIFY(c->LoadCellPicture(c->Cell(8, 5), dir.filePath("p.jpg")));
        // The texts were set on the cells directly; the drag below needs rectangles that take them
        // into account.
        c->UpdateLines();
        drag(c, centre(c->Cell(6, 1)), centre(c->Cell(7, 2)));
        QCOMPARE(c->SelectedCells().size(), 4);

        const QImage shot = c->grab().toImage();
        // The pictures are written to disk only when this variable names a directory; the checks
        // run either way.
        if (qEnvironmentVariableIsSet("QX_SCREENSHOT_DIR"))
            shot.save(qEnvironmentVariable("QX_SCREENSHOT_DIR") + "/R2-report-control.png");
        // the selection is inverted: a white cell shows black
        const QPoint inSelection = centre(c->Cell(6, 1)) + QPoint(c->Cell(6, 1)->CellWidth() / 2 - 4, 0);
        QCOMPARE(shot.pixelColor(inSelection), QColor(Qt::black));
        // the picture, 3 pixels inside its cell
        const TReportRect& pic = c->Cell(8, 5)->CellRect();
        // The lower left corner of the photo is plain blue, away from its yellow square; the
        // tolerance allows for JPEG and scaling.
        QVERIFY(qAbs(shot.pixelColor(pic.Left + 5, pic.Bottom - 5).blue() - 200) < 30);
        // the merge paints no grid line between its lines
        const TReportRect& merged = c->Cell(1, 2)->CellRect();
        QCOMPARE(merged.Bottom, c->Line(3)->LineRect().Bottom);
        // and as printed no selection is shown
        c->PrintLook = true;
        // The same pixel turns white, the cell's true background, which shows that the selection
        // itself was not changed by the look.
        QCOMPARE(c->grab().toImage().pixelColor(inSelection), QColor(Qt::white));
        c->PrintLook = false;

        // zoomed out, the same page smaller
        c->SetZoom(80);
        const QImage small = c->grab().toImage();
        // 758 × 0.8 = 606.4 and 1037 × 0.8 = 829.6, each rounded to the nearest pixel.
        QCOMPARE(small.size(), QSize(606, 830));
        // ToWidget turns the page rectangle into zoomed widget pixels, where the grabbed image can
        // be sampled.
        const QRect selected = c->ToWidget(c->Cell(6, 1)->CellRect());
        QCOMPARE(small.pixelColor(selected.center() + QPoint(selected.width() / 2 - 4, 0)), QColor(Qt::black));
        // the editor over a cell, typing in it
        c->SetZoom(100);
        QTest::mouseDClick(c, Qt::LeftButton, {}, centre(c->Cell(4, 3)));
        QVERIFY(c->Editor());
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("在格子里直接输入文字"));
        // An input method commit is a single event, so the whole text arrives at once, unlike key
        // by key typing.
        QApplication::sendEvent(c->Editor(), &typed);
        QCOMPARE(c->Cell(4, 3)->CellText(), QStringLiteral("在格子里直接输入文字"));
        // Lets pending layout and scroll events run before the scroll position is read.
        QCoreApplication::processEvents();
        // the cell grew to hold the text, and the editor shows it from its first line
        QVERIFY(c->Line(4)->GetLineHeight() > c->Line(5)->GetLineHeight());
        // The editor must not stay scrolled down from the moment when the cell was still one line
        // high.
        QCOMPARE(c->Editor()->verticalScrollBar()->value(), 0);
        const QImage editing = c->grab().toImage();
        if (qEnvironmentVariableIsSet("QX_SCREENSHOT_DIR")) {
            small.save(qEnvironmentVariable("QX_SCREENSHOT_DIR") + "/R2-report-control-80.png");
            editing.save(qEnvironmentVariable("QX_SCREENSHOT_DIR") + "/R2-report-control-editing.png");
        }
        // Puts the fixed metrics back, as the engine setting is shared with the other slots.
        SetReportTextEngine(&m_fixed);
    }
};

QX_TEST_MAIN(TestReportControl)
#include "test_reportcontrol.moc"
