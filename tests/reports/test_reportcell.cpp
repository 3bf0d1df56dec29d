// Report cells and lines: measuring, rectangles, line layout, merging and painting,
// with fixed text metrics (each glyph 10 px, each line 16 px) unless a case says otherwise.
#include "FontSetupUnit.h"
#include "ReportCellUnit.h"
#include "ReportTableUnit.h"
#include "ReportTextUnit.h"
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Checks report cells and lines from measuring to pixels: minimum heights, cell and text
// rectangles, line layout, merges, copies, borders, diagonals and text. Small helpers build a
// laid-out table or a lone cell in a line, and the slots compare the results with numbers worked
// out by hand. The text engine is shared state: initTestCase installs the fixed metrics, and the
// slot that needs real fonts takes them out and puts them back at its end. Layout depends on
// order: texts and widths first, then line heights, then tops, because a top is the sum of the
// heights above it. A line owns its cells, so a raw cell pointer is good for as long as its line
// lives.
class THost : public TReportLineHost {
public:
    explicit THost(int margin) : m_margin(margin) {}
    // UpdateLineHeight puts the first cell of a line with a control at this x, whatever left the
    // cell had before.
    int PageLeftMargin() const override { return m_margin; }

private:
    int m_margin;
};

// A table of single-column lines, laid out as the run time does: owners measured, line
// heights, then tops from `top` down.
void layOut(TReportTable& table, int top = 0)
{
    // Owners are measured before any line height is taken, because the room an owner's text needs
    // beyond its merged lines is added to the lowest of those lines.
    for (int li = 0; li < table.LineCount(); ++li) {
        for (int ci = 0; ci < table.Line(li)->CellCount(); ++ci) {
            if (table.Line(li)->Cell(ci)->OwnedCellCount() > 0)
                table.Line(li)->Cell(ci)->CalcMinHeight();
        }
    }
    // Every height must be known before the first top is set; a line that grew later would overlap
    // the one below it.
    for (int li = 0; li < table.LineCount(); ++li)
        table.Line(li)->UpdateLineHeight();
    int y = top;
    for (int li = 0; li < table.LineCount(); ++li) {
        TReportLine* line = table.Line(li);
        line->SetLineIndex(li);
        line->SetLineTop(y);
        TReportRect rect;
        line->GetLineRect(rect);
        // Lines touch without a gap: three lines of 20 starting at top 30 get the tops 30, 50 and
        // 70.
        y += line->GetLineHeight();
    }
}

// Returns a table already laid out from y 0. A text list shorter than the table leaves the
// remaining cells empty, because QStringList::value gives an empty string past the end.
TReportTable columnTable(int lines, int width, const QStringList& texts = {})
{
    TReportTable table;
    for (int li = 0; li < lines; ++li) {
        // The table takes ownership and hands back a raw pointer for filling the line; the same
        // holds for the line and its cell.
        TReportLine* line = table.AppendLine(std::make_unique<TReportLine>());
        TReportCell* cell = line->AppendCell(std::make_unique<TReportCell>());
        cell->SetCellWidth(width);
        cell->SetCellText(texts.value(li));
    }
    layOut(table);
    return table;
}

QImage blankImage(int w = 100, int h = 100)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so without the fill the checks for white would compare
    // against leftovers.
    image.fill(Qt::white);
    return image;
}

// The line holds one cell whose rectangle is (10, 10, 70, 70).
struct TPaintFixture {
    // The line owns the cell, so the pointer below it stays valid for the life of the fixture.
    TReportLine line;
    TReportCell* cell;
    // The two indexes decide which grid lines the cell paints when its borders are off; they do
    // not move its rectangle.
    TPaintFixture(int cellIndex = 0, int lineIndex = 0)
    {
        cell = line.AppendCell(std::make_unique<TReportCell>());
        line.SetLineIndex(lineIndex);
        // The dragged height of 60 wins over the 20 an empty cell needs, which puts the bottom at
        // 10 + 60 = 70.
        line.SetDragHeight(60);
        cell->SetCellWidth(60);
        cell->SetCellLeft(10);
        line.UpdateLineHeight();
        line.SetLineTop(10);
        TReportRect rect;
        line.GetLineRect(rect);
        // Set after the layout, since a line numbers its cells by position and this lone cell
        // would otherwise count as cell 0.
        cell->SetCellIndex(cellIndex);
    }
    QImage Paint(bool printing) const
    {
        QImage image = blankImage();
        QPainter painter(&image);
        cell->PaintCell(painter, printing);
        return image;
    }
};

// Looks at the 3 × 3 pixels around the point, so a sloping line that is rounded to a neighbouring
// pixel still counts as a hit.
bool blackNear(const QImage& image, int x, int y)
{
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (image.pixelColor(x + dx, y + dy) == QColor(Qt::black))
                return true;
        }
    }
    return false;
}

} // namespace

class TestReportCell : public QObject {
    Q_OBJECT

private:
    // Installed by address, so it has to outlive the slots. Its Runs() count lets a case tell
    // whether a call measured any text.
    TFixedTextEngine m_fixed;

private slots:
    void initTestCase() { SetReportTextEngine(&m_fixed); }
    // Takes the pointer to m_fixed out of the shared setting before the test object is destroyed.
    void cleanupTestCase() { SetReportTextEngine(nullptr); }

    void newCellDefaults()
    {
        const TReportCell cell;
        QCOMPARE(cell.LeftMarginInCell(), 5);
        QCOMPARE(cell.CellIndex(), -1);
        QCOMPARE(cell.VertAlign(), 1);
        QCOMPARE(cell.BackColor(), ClWhite);
        QVERIFY(cell.LeftLine() && cell.TopLine() && cell.RightLine() && cell.BottomLine());
        QCOMPARE(cell.LogFont().Height, -16);
        // QCOMPARE wants both sides of the same type, hence the cast.
        QCOMPARE(cell.LogFont().CharSet, quint8(1));
        QCOMPARE(cell.LogFont().Face(), QStringLiteral("宋体"));
        QVERIFY(cell.CellPicture().IsEmpty());
        QVERIFY(!cell.HasPicture());
        QCOMPARE(cell.GetCellHeight(), 0); // no line
    }

    // The rows lie on both sides of the lower limit: 10 is kept, while anything below it, negative
    // widths included, becomes 10.
    void cellWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expected");
        QTest::newRow("7 clamps to 10") << 7 << 10;
        QTest::newRow("10 stays") << 10 << 10;
        QTest::newRow("11 stays") << 11 << 11;
        QTest::newRow("negative clamps to 10") << -40 << 10;
    }
    void cellWidth()
    {
        QFETCH(int, width);
        QFETCH(int, expected);
        TReportCell cell;
        cell.SetCellWidth(width);
        QCOMPARE(cell.CellWidth(), expected);
    }

    // Setting a width measures the text again only if the width changes. The comparison is with
    // the clamped value, so asking for 7 twice is a change to 10 and then no change.
    void sameWidthAgainRecomputesNothing()
    {
        TReportCell cell;
        cell.SetCellWidth(80);
        const int runs = m_fixed.Runs();
        cell.SetCellWidth(80);
        QCOMPARE(m_fixed.Runs(), runs);
        cell.SetCellWidth(7);
        QCOMPARE(cell.CellWidth(), 10);
        const int narrowRuns = m_fixed.Runs();
        cell.SetCellWidth(7); // 10 again
        QCOMPARE(m_fixed.Runs(), narrowRuns);
    }

    // The expected height is 16 per text line, plus 2, plus the top and bottom border widths: one
    // line with borders of 1 gives 16 + 2 + 1 + 1 = 20.
    void minCellHeight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("topWidth");
        QTest::addColumn<int>("bottomWidth");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("measured");
        // A cell 10 px wide has no room for text inside its insets, so it gets the height of one
        // line without asking the text engine.
        QTest::newRow("narrow cell is not measured") << "abc" << 10 << 1 << 1 << 20 << false;
        QTest::newRow("narrow cell with thick borders") << "abc" << 10 << 3 << 2 << 23 << false;
        QTest::newRow("empty text is one line of 汉") << "" << 100 << 1 << 1 << 20 << true;
        QTest::newRow("one line") << "ab" << 100 << 1 << 1 << 20 << true;
        // CR LF is one break, and a break at the end still opens a second line: 2 × 16 + 4 = 36.
        QTest::newRow("ab CR LF is two lines") << "ab\r\n" << 100 << 1 << 1 << 36 << true;
        QTest::newRow("CR LF between lines") << "a\r\nb" << 100 << 1 << 1 << 36 << true;
        QTest::newRow("a lone LF ends a line too") << "ab\n" << 100 << 1 << 1 << 36 << true;
        QTest::newRow("thick borders add") << "ab" << 100 << 3 << 4 << 25 << true;
        // Width 40, inset 5: painted 28 px wide (two glyphs); 30 would have held three.
        QTest::newRow("text fitting only the old measuring width wraps") << "abc" << 40 << 1 << 1 << 36 << true;
        QTest::newRow("text filling the painted width stays one line") << "abc" << 42 << 1 << 1 << 20 << true;
        QTest::newRow("words wrap at the space") << "ab cd" << 42 << 1 << 1 << 36 << true;
        // Width 42 leaves 30 px, three glyphs a line, so seven glyphs take three lines: 48 + 4 =
        // 52.
        QTest::newRow("a word longer than the line breaks inside") << "abcdefg" << 42 << 1 << 1 << 52 << true;
        QTest::newRow("Chinese breaks between any two") << "汉字汉字" << 42 << 1 << 1 << 36 << true;
    }
    void minCellHeight()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, topWidth);
        QFETCH(int, bottomWidth);
        QFETCH(int, expected);
        QFETCH(bool, measured);
        TReportLine line;
        TReportCell* cell = line.AppendCell(std::make_unique<TReportCell>());
        cell->SetTopLineWidth(topWidth);
        cell->SetBottomLineWidth(bottomWidth);
        cell->SetCellText(text);
        // Counted after the text and borders are set, so what is compared below is the measuring
        // done by SetCellWidth and CalcMinHeight alone.
        const int runs = m_fixed.Runs();
        cell->SetCellWidth(width);
        cell->CalcMinHeight();
        QCOMPARE(cell->MinCellHeight(), expected);
        QCOMPARE(m_fixed.Runs() > runs, measured);
    }

    // The shift is the spare height above the text: none at the top, half in the centre, all of it
    // at the bottom. With 40 for a text needing 20 that gives 0, 10 and 20.
    void cellRect_data()
    {
        QTest::addColumn<int>("vertAlign");
        QTest::addColumn<int>("lineHeight");
        QTest::addColumn<int>("shift");
        QTest::newRow("top") << 0 << 40 << 0;
        QTest::newRow("centre") << 1 << 40 << 10;
        // The spare height is 41 - 20 = 21, and its half, 10.5, becomes 11.
        QTest::newRow("centre rounds half up") << 1 << 41 << 11;
        QTest::newRow("bottom") << 2 << 40 << 20;
        QTest::newRow("line no higher than the text") << 2 << 0 << 0;
    }
    void cellRect()
    {
        QFETCH(int, vertAlign);
        QFETCH(int, lineHeight);
        QFETCH(int, shift);
        TReportLine line;
        TReportCell* cell = line.AppendCell(std::make_unique<TReportCell>());
        cell->SetVertAlign(vertAlign);
        cell->SetCellText(QStringLiteral("ab"));
        cell->SetCellWidth(60);
        cell->SetCellLeft(100);
        line.SetDragHeight(lineHeight);
        line.UpdateLineHeight();
        line.SetLineTop(50);
        // A dragged height below the 20 the text needs does not shrink the line.
        const int height = std::max(lineHeight, 20);
        QCOMPARE(cell->CellRect(), (TReportRect{100, 50, 160, 50 + height}));
        // The text lies 6 px inside the left and right edges, and 2 px below the top before the
        // shift is added: 100 + 6, 160 - 6 and 50 + 2.
        QCOMPARE(cell->TextRect(), (TReportRect{106, 52 + shift, 154, 68 + shift}));
    }

    // After the first cell the lefts follow from the widths 30, 40 and 50: from 77 they are 77,
    // 107 and 147, from 5 they are 5, 35 and 75.
    void updateLineHeight_data()
    {
        QTest::addColumn<bool>("withControl");
        QTest::addColumn<QList<int>>("lefts");
        QTest::newRow("a control's line starts at its margin") << true << QList<int>{77, 107, 147};
        QTest::newRow("a run-time line keeps its first left") << false << QList<int>{5, 35, 75};
    }
    void updateLineHeight()
    {
        QFETCH(bool, withControl);
        QFETCH(QList<int>, lefts);
        // Declared before the line, which keeps a pointer to it, and so destroyed after it.
        THost host(77);
        TReportLine line;
        if (withControl)
            line.SetControl(&host);
        for (int width : {30, 40, 50}) {
            TReportCell* cell = line.AppendCell(std::make_unique<TReportCell>());
            cell->SetCellWidth(width);
        }
        // With a control this left is overwritten by the margin; without one the whole line hangs
        // on it.
        line.Cell(0)->SetCellLeft(5);
        // The tallest cell sets the line: 33 against the 20 of the two others, so the rectangle
        // ends at 12 + 33 = 45.
        line.Cell(2)->SetDragCellHeight(33);
        line.UpdateLineHeight();
        QCOMPARE(line.MinHeight(), 33);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(line.Cell(i)->CellIndex(), i);
            QCOMPARE(line.Cell(i)->CellLeft(), lefts[i]);
        }
        line.SetLineTop(12);
        TReportRect rect;
        line.GetLineRect(rect);
        QCOMPARE(rect, (TReportRect{lefts[0], 12, lefts[0] + 120, 45}));
        QCOMPARE(line.LineRect(), rect);
    }

    // The width of one column is total / count rounded to the nearest pixel, so the columns
    // together may miss the total: 3 × 33 is 99 of 100, and 4 × 13 is 52 of 50.
    void createLine_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("width");
        QTest::newRow("a third rounds down") << 10 << 3 << 100 << 33;
        QTest::newRow("a half rounds up") << 0 << 4 << 50 << 13;
        QTest::newRow("six columns of a page") << 77 << 6 << 643 << 107;
    }
    void createLine()
    {
        QFETCH(int, left);
        QFETCH(int, count);
        QFETCH(int, total);
        QFETCH(int, width);
        TReportLine line;
        line.CreateLine(left, count, total);
        QCOMPARE(line.CellCount(), count);
        for (int k = 0; k < count; ++k) {
            QCOMPARE(line.Cell(k)->CellIndex(), k);
            // The lefts are built from the rounded width, which keeps neighbouring columns
            // touching.
            QCOMPARE(line.Cell(k)->CellLeft(), left + k * width);
            QCOMPARE(line.Cell(k)->CellWidth(), width);
            QCOMPARE(line.Cell(k)->OwnerLine(), &line);
            QCOMPARE(line.Cell(k)->MinCellHeight(), 20);
        }
    }

    // Merges stay one level deep. When an owner is itself merged, its cells pass to the new owner
    // in the same order and its collected text moves along, leaving it empty.
    void mergingAnOwnerOfTwo()
    {
        TReportTable table = columnTable(4, 100, {"a", "b", "c", "d"});
        TReportCell* a = table.Line(0)->Cell(0);
        TReportCell* b = table.Line(1)->Cell(0);
        TReportCell* c = table.Line(2)->Cell(0);
        TReportCell* d = table.Line(3)->Cell(0);
        b->AddOwnedCell(c);
        b->AddOwnedCell(d);
        QCOMPARE(b->CellText(), QStringLiteral("bcd"));
        a->AddOwnedCell(b);
        QCOMPARE(a->OwnedCells(), (QList<TReportCell*>{b, c, d}));
        for (TReportCell* owned : {b, c, d}) {
            QCOMPARE(owned->OwnerCell(), a);
            QVERIFY(owned->CellText().isEmpty());
            QCOMPARE(owned->OwnedCellCount(), 0);
        }
        QCOMPARE(a->CellText(), QStringLiteral("abcd"));
    }

    // Ownership must not form a chain or a loop, and the calls that would do so leave both cells
    // as they were.
    void addingIsIgnoredForRepeatsAndCycles()
    {
        TReportTable table = columnTable(2, 100, {"a", "b"});
        TReportCell* a = table.Line(0)->Cell(0);
        TReportCell* b = table.Line(1)->Cell(0);
        a->AddOwnedCell(b);
        a->AddOwnedCell(b);
        a->AddOwnedCell(a);
        a->AddOwnedCell(nullptr);
        b->AddOwnedCell(a); // an owned cell never owns
        QCOMPARE(a->OwnedCells(), (QList<TReportCell*>{b}));
        QCOMPARE(a->OwnerCell(), nullptr);
        QCOMPARE(b->OwnedCellCount(), 0);
        // The text is "ab" and not "abb", so the repeated call did not append the text a second
        // time.
        QCOMPARE(a->CellText(), QStringLiteral("ab"));
    }

    // Releasing is not the reverse of merging: the joined text stays with the former owner and the
    // released cells remain empty.
    void releasingKeepsTheMergedText()
    {
        TReportTable table = columnTable(3, 100, {"a", "b", "c"});
        TReportCell* a = table.Line(0)->Cell(0);
        a->AddOwnedCell(table.Line(1)->Cell(0));
        a->AddOwnedCell(table.Line(2)->Cell(0));
        a->RemoveOwnedCell(table.Line(2)->Cell(0));
        QCOMPARE(table.Line(2)->Cell(0)->OwnerCell(), nullptr);
        a->RemoveAllOwnedCells();
        QCOMPARE(a->OwnedCellCount(), 0);
        QCOMPARE(table.Line(1)->Cell(0)->OwnerCell(), nullptr);
        QCOMPARE(a->CellText(), QStringLiteral("abc"));
        QVERIFY(table.Line(1)->Cell(0)->CellText().isEmpty());
    }

    // Owner and owned cells point at each other without owning memory, so the destruction of
    // either side has to clear the other's pointer.
    void freeingACellLeavesNoReference()
    {
        TReportTable table = columnTable(3, 100);
        TReportCell* a = table.Line(0)->Cell(0);
        TReportCell* c = table.Line(2)->Cell(0);
        a->AddOwnedCell(table.Line(1)->Cell(0));
        a->AddOwnedCell(c);
        // Destroys the middle line and with it an owned cell. The lines below move up one index,
        // which is why the third cell is held by pointer.
        table.TakeLine(1).reset();
        QCOMPARE(a->OwnedCells(), (QList<TReportCell*>{c}));
        table.TakeLine(0).reset();
        QCOMPARE(c->OwnerCell(), nullptr);
    }

    // The merged lines offer 3 × 20 = 60. Five text lines need 5 × 16 + 4 = 84, and the missing 24
    // go to the lowest line, 20 + 24 = 44.
    void mergedTextGrowsOnlyTheLowestLine_data()
    {
        QTest::addColumn<int>("textLines");
        QTest::addColumn<QList<int>>("heights");
        // Owner width 100, inset 5: its text is painted 89 px wide, eight glyphs a line.
        QTest::newRow("five lines need 84 of 60") << 5 << QList<int>{20, 20, 44};
        QTest::newRow("three lines fit in 60") << 3 << QList<int>{20, 20, 20};
    }
    void mergedTextGrowsOnlyTheLowestLine()
    {
        QFETCH(int, textLines);
        QFETCH(QList<int>, heights);
        // Eight glyphs for each wanted text line; the two lower cells get no text, so the merge
        // adds nothing to it.
        TReportTable table = columnTable(3, 100, {QString(8 * textLines, QLatin1Char('a'))});
        TReportCell* owner = table.Line(0)->Cell(0);
        owner->AddOwnedCell(table.Line(1)->Cell(0));
        owner->AddOwnedCell(table.Line(2)->Cell(0));
        // The second pass starts from lines that have already grown and must give the same
        // heights; growth may not add up from one layout to the next.
        for (int pass = 0; pass < 2; ++pass) {
            layOut(table, 30);
            for (int li = 0; li < 3; ++li)
                QCOMPARE(table.Line(li)->GetLineHeight(), heights[li]);
        }
        QCOMPARE(owner->RequiredCellHeight(), 16 * textLines + 4);
        const int total = heights[0] + heights[1] + heights[2];
        QCOMPARE(owner->CellRect(), (TReportRect{0, 30, 100, 30 + total}));
        // An owner's text rectangle reaches one pixel further right than a plain cell's.
        const int shift = TruncHalfUp((total - owner->RequiredCellHeight()) / 2.0);
        // With three text lines the spare height is 60 - 52 = 8, so the centred text starts 4 px
        // lower; with five there is none.
        QCOMPARE(owner->TextRect(), (TReportRect{6, 32 + shift, 95, 32 + shift + 16 * textLines}));
    }

    // The copy of a merged cell joins the same merge. The position is its place in the owner's
    // list, which held the source at 0 and the third line's cell at 1.
    void copyCell_data()
    {
        QTest::addColumn<bool>("insertBeside");
        QTest::addColumn<int>("position");
        QTest::newRow("beside: just before the source") << true << 0;
        QTest::newRow("not beside: appended to the merge") << false << 2;
    }
    void copyCell()
    {
        QFETCH(bool, insertBeside);
        QFETCH(int, position);
        TReportTable table = columnTable(3, 100, {"a", "b", "c"});
        TReportCell* owner = table.Line(0)->Cell(0);
        TReportCell* source = table.Line(1)->Cell(0);
        owner->AddOwnedCell(source);
        owner->AddOwnedCell(table.Line(2)->Cell(0));
        // Set after the merge, because AddOwnedCell would have moved the text to the owner.
        source->SetCellText(QStringLiteral("text"));
        source->SetCellDispFormat(QStringLiteral("0.00"));
        source->SetHasPicture(true);
        source->SetDiagonal(257);
        source->SetLeftMarginInCell(7);
        source->SetDragCellHeight(31);
        TLogFont font;
        font.SetFace(QStringLiteral("黑体"));
        source->SetLogFont(font);

        TReportLine line;
        TReportCell* copy = line.AppendCell(std::make_unique<TReportCell>());
        copy->CopyCell(*source, insertBeside);
        QCOMPARE(copy->OwnerCell(), owner);
        QCOMPARE(owner->OwnedCells().indexOf(copy), position);
        QCOMPARE(owner->OwnedCellCount(), 3);
        // Content is not copied: text, display format and picture stay behind, while the look and
        // the sizes checked below come along.
        QVERIFY(copy->CellText().isEmpty());
        QVERIFY(copy->CellDispFormat().isEmpty());
        QVERIFY(!copy->HasPicture());
        QCOMPARE(copy->Diagonal(), 257);
        QCOMPARE(copy->LeftMarginInCell(), 7);
        QCOMPARE(copy->DragCellHeight(), 31);
        QCOMPARE(copy->CellWidth(), 100);
        QCOMPARE(copy->LogFont(), font);
        // The rectangles stay empty until the copy's own line is laid out.
        QCOMPARE(copy->CellRect(), TReportRect{});
        QCOMPARE(copy->TextRect(), TReportRect{});
    }

    // The new line gets cells of its own and the same control, but not the dragged height, so it
    // falls back to the 20 its cells need.
    void copyLine()
    {
        THost host(77);
        TReportLine source;
        source.SetControl(&host);
        source.CreateLine(0, 3, 90);
        source.SetDragHeight(50);
        TReportLine line;
        line.CopyLine(source, false);
        QCOMPARE(line.CellCount(), 3);
        QCOMPARE(line.DragHeight(), 0);
        QCOMPARE(line.MinHeight(), 20);
        QCOMPARE(line.Control(), &host);
        QCOMPARE(line.Cell(2)->OwnerLine(), &line);
        QCOMPARE(line.Cell(2)->CellLeft(), 60);
    }

    // On screen a cell without borders shows grey grid lines. Right and bottom are drawn in all
    // the screen rows, the left one just for cell index 0 and the top one just for line index 0.
    void gridWhenAllBordersAreOff_data()
    {
        QTest::addColumn<int>("cellIndex");
        QTest::addColumn<int>("lineIndex");
        QTest::addColumn<bool>("printing");
        QTest::addColumn<QList<bool>>("grey"); // left, top, right, bottom
        QTest::newRow("first cell of the first line") << 0 << 0 << false << QList<bool>{true, true, true, true};
        QTest::newRow("inner cell: right and bottom only") << 2 << 3 << false << QList<bool>{false, false, true, true};
        QTest::newRow("first cell of a lower line") << 0 << 3 << false << QList<bool>{true, false, true, true};
        QTest::newRow("later cell of the first line") << 2 << 0 << false << QList<bool>{false, true, true, true};
        QTest::newRow("printing draws no grid") << 0 << 0 << true << QList<bool>{false, false, false, false};
    }
    void gridWhenAllBordersAreOff()
    {
        QFETCH(int, cellIndex);
        QFETCH(int, lineIndex);
        QFETCH(bool, printing);
        QFETCH(QList<bool>, grey);
        TPaintFixture fixture(cellIndex, lineIndex);
        fixture.cell->SetLeftLine(false);
        fixture.cell->SetTopLine(false);
        fixture.cell->SetRightLine(false);
        fixture.cell->SetBottomLine(false);
        const QImage image = fixture.Paint(printing);
        // The middles of the four edges of (10, 10, 70, 70), in the same order as the expected
        // flags.
        const QPoint middles[] = {{10, 40}, {40, 10}, {70, 40}, {40, 70}};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(image.pixelColor(middles[i]), grey[i] ? QColor(192, 192, 192) : QColor(Qt::white));
        // Nothing but grid: no black anywhere.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QVERIFY(image.pixelColor(x, y) != QColor(Qt::black));
        }
    }

    void bordersAndFill()
    {
        TPaintFixture fixture;
        fixture.cell->SetLeftLineWidth(3);
        fixture.cell->SetBackColor(ColorRefOf(255, 0, 0));
        const QImage image = fixture.Paint(true);
        QCOMPARE(image.pixelColor(9, 40), QColor(Qt::black)); // three pixels wide, centred
        QCOMPARE(image.pixelColor(11, 40), QColor(Qt::black));
        QCOMPARE(image.pixelColor(40, 10), QColor(Qt::black));
        QCOMPARE(image.pixelColor(70, 40), QColor(Qt::black));
        QCOMPARE(image.pixelColor(40, 70), QColor(Qt::black));
        QCOMPARE(image.pixelColor(40, 40), QColor(Qt::red));
        // The fill reaches right up to the one-pixel top border, and stops before y 72, below the
        // cell.
        QCOMPARE(image.pixelColor(40, 11), QColor(Qt::red));
        QCOMPARE(image.pixelColor(40, 72), QColor(Qt::white));
    }

    // Each bit is one line from an upper corner, and bits can be combined. In the cell from 10 to
    // 70, bit 2 runs from (10, 10) to (70, 40), so at x 41 it passes y 25.5, close to the listed
    // (41, 26).
    void diagonals_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QList<QPoint>>("onLine");
        QTest::addColumn<QList<QPoint>>("blank");
        QTest::newRow("1|256 give a cross") << (1 | 256) << QList<QPoint>{{20, 20}, {60, 60}, {60, 20}, {20, 60}, {40, 40}}
                                            << QList<QPoint>{{40, 20}, {20, 40}};
        QTest::newRow("1 alone") << 1 << QList<QPoint>{{20, 20}, {60, 60}} << QList<QPoint>{{60, 20}, {20, 60}};
        QTest::newRow("2 ends at the middle of the right edge")
            << 2 << QList<QPoint>{{41, 26}, {67, 39}} << QList<QPoint>{{60, 60}, {40, 40}};
        QTest::newRow("4 ends at the middle of the bottom edge")
            << 4 << QList<QPoint>{{26, 41}, {39, 67}} << QList<QPoint>{{60, 60}, {40, 40}};
        QTest::newRow("512 ends at the middle of the left edge")
            << 512 << QList<QPoint>{{39, 26}, {13, 39}} << QList<QPoint>{{20, 60}, {40, 40}};
        QTest::newRow("1024 ends at the middle of the bottom edge")
            << 1024 << QList<QPoint>{{54, 41}, {41, 67}} << QList<QPoint>{{20, 60}, {40, 40}};
    }
    void diagonals()
    {
        QFETCH(int, bits);
        QFETCH(QList<QPoint>, onLine);
        QFETCH(QList<QPoint>, blank);
        TPaintFixture fixture;
        fixture.cell->SetDiagonal(bits);
        const QImage image = fixture.Paint(true);
        for (const QPoint& p : onLine)
            QVERIFY2(blackNear(image, p.x(), p.y()), qPrintable(QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y())));
        for (const QPoint& p : blank)
            QVERIFY2(!blackNear(image, p.x(), p.y()), qPrintable(QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y())));
    }

    void textIsPaintedInTheTextRectangle()
    {
        TPaintFixture fixture;
        fixture.cell->SetCellText(QStringLiteral("ab"));
        fixture.cell->SetHorzAlign(1);
        fixture.cell->SetTextColor(ColorRefOf(0, 0, 255));
        // The text was set after the fixture had laid the line out, so the rectangles are computed
        // again before painting.
        fixture.cell->CalcCellRect();
        const QImage image = fixture.Paint(true);
        // Text rectangle (16, 32, 64, 48): two glyph boxes centred in its 48 pixels.
        QCOMPARE(fixture.cell->TextRect(), (TReportRect{16, 32, 64, 48}));
        // Starts as a null rectangle, which a union ignores, and grows to the bounds of all blue
        // pixels.
        QRect blue;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == QColor(Qt::blue))
                    blue |= QRect(x, y, 1, 1);
            }
        }
        // Two glyphs take 20 of the 48 pixels, so they start at 16 + 14 = 30. The painted bounds
        // lie one pixel inside those boxes: x 31 to 48 and y 33 to 46.
        QCOMPARE(blue, QRect(31, 33, 18, 14));
    }

    // With the real fonts: what is measured is painted whole, never clipped.
    void realTextPaintsWholeInItsMeasuredHeight()
    {
        InstallFontSubstitutions();
        SetReportTextEngine(nullptr);
        const QString text = QStringLiteral("档案卷汇 Report 报表 archive office 汉字");
        TLogFont font;
        // Steps through 25 widths from 30 to 198, so the text wraps in many different places; 100
        // is among them and is the one saved below.
        for (int width = 30; width <= 200; width += 7) {
            TReportLine line;
            TReportCell* cell = line.AppendCell(std::make_unique<TReportCell>());
            cell->SetCellText(text);
            cell->SetCellWidth(width);
            // With the borders off, and no grid in print, the text is the only thing painted, so
            // the two images can be compared whole.
            cell->SetLeftLine(false);
            cell->SetTopLine(false);
            cell->SetRightLine(false);
            cell->SetBottomLine(false);
            line.UpdateLineHeight();
            line.SetLineTop(5);
            TReportRect rect;
            line.GetLineRect(rect);
            const TReportRect textRect = cell->TextRect();
            // The text height has to be a whole number of font lines; a remainder would mean a
            // line cut through.
            QCOMPARE((textRect.Height()) % QFontMetrics(font.ToQFont()).height(), 0);

            // The 40 extra rows leave room for text that runs below the cell to show up as a
            // difference.
            QImage painted = blankImage(width + 20, rect.Bottom + 40);
            {
                QPainter painter(&painted);
                cell->PaintCell(painter, true);
            }
            QImage unclipped = blankImage(width + 20, rect.Bottom + 40);
            {
                QPainter painter(&unclipped);
                // The same text drawn into a rectangle with practically no bottom, so nothing can
                // be cut off. This relies on a default TLogFont being the font the cell paints
                // with.
                ReportDrawText(&painter, {textRect.Left, textRect.Top, textRect.Right, 65535}, text, font, 0, ClBlack);
            }
            QVERIFY2(painted == unclipped, qPrintable(QStringLiteral("width %1").arg(width)));
            if (width == 100)
                painted.save(QDir::temp().filePath(QStringLiteral("qx_reportcell_text.png")));
        }
        // Puts the fixed metrics back, as the engine setting is shared with the other slots.
        SetReportTextEngine(&m_fixed);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below.
QTEST_MAIN(TestReportCell)
#include "test_reportcell.moc"
