// The grid pack's own parts: ledger digits and boxes, the width conversion,
// the sums engine's number routines and the footer rounding.
#include "DBGridEh.h"
#include "DBSumLst.h"
#include "FontSetupUnit.h"
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Boxes[0] is box 1, the rightmost, so the loop runs from the highest index down to read like the
// screen. With no boxes it starts at -1 and the result is empty.
QString boxDigits(const TLedgerCell& ledger)
{
    // Digits from the leftmost box to box 1, a blank box as "_".
    QString s;
    for (int i = ledger.Boxes.size() - 1; i >= 0; --i)
        s += ledger.Boxes[i].Digit == QLatin1Char(' ') ? QChar('_') : ledger.Boxes[i].Digit;
    return s;
}

} // namespace

// Qt Test calls the private slots in order of declaration. A slot ending in _data builds the table
// for the slot of the same name, which then runs once per row and reads its columns with QFETCH by
// name and type.
class TestGridPack : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the application font is settled before the layout tests
    // read QApplication::font() and measure with it.
    void initTestCase() { ApplyInterfaceFont(); }

    void ledgerDigits_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("negative");
        // The digits carry no decimal point: the last two are always the decimals, so -4567.8 is
        // padded to 4567.80 and becomes 456780, with the sign reported apart.
        QTest::newRow("negative with one decimal") << "-4567.8" << "456780" << true;
        QTest::newRow("two decimals") << "-8706.50" << "870650" << true;
        QTest::newRow("whole number") << "12" << "1200" << false;
        QTest::newRow("rounded half away") << "0.125" << "013" << false;
        // As a double, 2.675 lies slightly below its decimal value and would round to 2.67.
        // Expecting 268 ties the rounding to the decimal text.
        QTest::newRow("negative rounded half away") << "-2.675" << "268" << true;
        QTest::newRow("thousands commas") << "4,567.80" << "456780" << false;
        // An empty amount gives no digits at all, while unreadable text gives a zero amount, 000.
        // The box layout relies on this difference to leave a null field blank.
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("not a number") << "abc" << "000" << false;
        // The sign is judged after rounding: -0.001 becomes 0.00, which must not be flagged
        // negative and so painted red.
        QTest::newRow("negative zero after rounding") << "-0.001" << "000" << false;
    }
    void ledgerDigits()
    {
        QFETCH(QString, amount);
        QFETCH(QString, digits);
        QFETCH(bool, negative);
        // Starts as the opposite of the expected value, so a row passes only if LedgerDigits
        // writes the flag, the empty amount included.
        bool neg = !negative;
        QCOMPARE(LedgerDigits(amount, &neg), digits);
        QCOMPARE(neg, negative);
    }

    void footerLedgerDigits_data()
    {
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("digits");
        QTest::newRow("currency sign and commas") << "￥4,567.80" << "456780";
        QTest::newRow("plain sum") << "12.5" << "1250";
        // After one sign is removed, "￥12" is left, which is no number and so ends as 000, as
        // "abc" does for a cell.
        QTest::newRow("only one sign removed") << "￥￥12" << "000";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only the sign") << "￥" << "";
    }
    void footerLedgerDigits()
    {
        QFETCH(QString, footer);
        QFETCH(QString, digits);
        QCOMPARE(FooterLedgerDigits(footer), digits);
    }

    void ledgerBoxes_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("moneyBoxes");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits, leading boxes empty") << "-4567.8" << 8 << 200 << "__456780" << false;
        // Boxes are filled from the right, so when only five fit, the most significant digit is
        // lost: 456780 shows as 56780. Cut has to report it, because the remaining digits look
        // like a valid smaller amount.
        QTest::newRow("60 pixels: five boxes, leading digit cut") << "-4567.8" << 8 << 60 << "56780" << true;
        // The requested count is a minimum as long as there is room: nine digits get nine boxes
        // although six were asked for.
        QTest::newRow("more digits than boxes asked for") << "1234567.89" << 6 << 200 << "123456789" << false;
        QTest::newRow("null field: blank boxes") << "" << 4 << 200 << "____" << false;
        // Four pixels hold no box, so none of the digits 500 is shown. That counts as cut, unlike
        // the null field above, which has nothing to lose.
        QTest::newRow("no room at all") << "5" << 3 << 4 << "" << true;
    }
    void ledgerBoxes()
    {
        QFETCH(QString, amount);
        QFETCH(int, moneyBoxes);
        QFETCH(int, width);
        QFETCH(QString, boxes);
        QFETCH(bool, cut);
        bool negative = false;
        const QString digits = LedgerDigits(amount, &negative);
        const QFont font = QApplication::font();
        // LedgerBoxCount settles how many boxes the width and digits allow, and LayoutLedger then
        // places the digits in them. The cut flag comes from the second step, so the test runs
        // both together.
        const TLedgerCell ledger = LayoutLedger(QRect(0, 0, width, 18), QFontMetrics(font), digits, negative,
                                                LedgerBoxCount(int(digits.size()), moneyBoxes, width));
        QCOMPARE(boxDigits(ledger), boxes);
        QCOMPARE(ledger.Cut, cut);
    }

    void ledgerGeometryAndColours()
    {
        const QFont font = QApplication::font();
        const QFontMetrics fm(font);
        const int boxWidth = fm.horizontalAdvance('0') + 4;
        // The cell starts at x = 10 rather than 0, so a layout that ignored the cell's left edge
        // would fail.
        const QRect cell(10, 0, 200, 20);
        const TLedgerCell ledger = LayoutLedger(cell, fm, "456780", true, 8);
        QCOMPARE(ledger.Boxes.size(), 8);
        for (const TLedgerBox& box : ledger.Boxes) {
            // Box 1 has its line on the cell's last pixel column, here 209, and each further box
            // lies one box width to the left: box 3 is at 209 - 2 * boxWidth.
            QCOMPARE(box.LineX, cell.right() - (box.Index - 1) * boxWidth);
            QCOMPARE(box.Rect.width(), boxWidth);
        }
        // Box 3 red where the decimal point was, 1 and 6 green, the others grey.
        QCOMPARE(ledger.Boxes[2].LineColor, QColor(255, 0, 0));
        QCOMPARE(ledger.Boxes[0].LineColor, QColor(0, 128, 0));
        QCOMPARE(ledger.Boxes[5].LineColor, QColor(0, 128, 0));
        for (int k : {2, 4, 5, 7, 8}) {
            QVERIFY(ledger.Boxes[k - 1].LineColor != QColor(255, 0, 0));
            QVERIFY(ledger.Boxes[k - 1].LineColor != QColor(0, 128, 0));
        }
        // Eight boxes do not reach these numbers, so the colour rule is asked directly: 9 and 18
        // are green like 6, and 19 is not.
        QCOMPARE(LedgerLineColor(9), QColor(0, 128, 0));
        QCOMPARE(LedgerLineColor(18), QColor(0, 128, 0));
        QVERIFY(LedgerLineColor(19) != QColor(0, 128, 0));
    }

    // What reaches the screen: the lines in their colours, red digits for a
    // negative amount, and the mark of a cut amount.
    void ledgerPainted()
    {
        QImage image(200, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(QApplication::font());
        const QRect cell(0, 0, 200, 20);
        // The metrics come from the painter after its font is set, so the boxes are measured with
        // the font the digits are drawn in.
        const TLedgerCell ledger = LayoutLedger(cell, p.fontMetrics(), "456780", true, 8);
        PaintLedger(&p, cell, ledger, Qt::black, Qt::white);
        p.end();
        QCOMPARE(QColor(image.pixel(ledger.Boxes[0].LineX, 10)), QColor(0, 128, 0));
        QCOMPARE(QColor(image.pixel(ledger.Boxes[2].LineX, 10)), QColor(255, 0, 0));
        bool redInk = false, blackInk = false;
        // Boxes[5] is the sixth from the right and holds the first digit of 456780. One pixel is
        // taken off each side so that the box lines are not counted as ink.
        const QRect digitBox = ledger.Boxes[5].Rect.adjusted(1, 0, -1, 0); // the "4"
        for (int x = digitBox.left(); x < digitBox.right(); ++x)
            for (int y = 0; y < 20; ++y) {
                const QColor c(image.pixel(x, y));
                // Antialiased edges mix red with the white background, so pure red is not
                // required: (255, 120, 120) counts, while white fails on green and black fails on
                // red.
                redInk |= c.red() > 200 && c.green() < 170 && qAbs(c.green() - c.blue()) < 30;
                // Black is the normal text colour passed to PaintLedger, so a nearly black pixel
                // would mean the digit ignored the negative flag.
                blackInk |= c.red() < 60 && c.green() < 60 && c.blue() < 60;
            }
        // Saves the picture for diagnosis. It has to come before the check, since QVERIFY leaves
        // the function when it fails.
        if (!redInk)
            image.save("/tmp/w2_ledger.png");
        QVERIFY(redInk);
        QVERIFY(!blackInk);
        QVERIFY(!ledger.Cut);

        QImage narrow(60, 20, QImage::Format_RGB32);
        narrow.fill(Qt::white);
        QPainter q(&narrow);
        q.setFont(QApplication::font());
        const QRect small(0, 0, 60, 20);
        // The amount is positive here, so its digits are not red and cannot be mistaken for the
        // red mark of a cut amount.
        const TLedgerCell cut = LayoutLedger(small, q.fontMetrics(), "456780", false, LedgerBoxCount(6, 8, 60));
        PaintLedger(&q, small, cut, Qt::black, Qt::white);
        q.end();
        QVERIFY(cut.Cut);
        // Boxes.last() is the leftmost box shown. Its left edge may fall outside the image, so it
        // is held at 0 or more before the pixel is read.
        const int markX = qMax(0, cut.Boxes.last().Rect.left());
        QCOMPARE(QColor(narrow.pixel(markX + 1, 1)), QColor(255, 0, 0));
    }

    void widthConversion_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("chars");
        // The rows follow 6.25 pixels a character, rounded to the nearest whole: 155 / 6.25 = 24.8
        // gives 25, and 9 / 6.25 = 1.44 gives 1.
        QTest::newRow("150") << 150 << 24;
        QTest::newRow("155") << 155 << 25;
        QTest::newRow("66") << 66 << 11;
        QTest::newRow("60") << 60 << 10;
        QTest::newRow("10") << 10 << 2;
        QTest::newRow("9") << 9 << 1;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("3 rounds down") << 3 << 0;
        QTest::newRow("4 rounds up") << 4 << 1;
    }
    void widthConversion()
    {
        QFETCH(int, pixels);
        QFETCH(int, chars);
        QCOMPARE(CharsFromPixels(pixels), chars);
    }

    // A character width shown in pixels reads back as the same characters, so a
    // width stored once never moves from one opening to the next.
    void widthRoundTrip()
    {
        for (int c = 0; c <= 400; ++c)
            QCOMPARE(CharsFromPixels(PixelsFromChars(c)), c);
        // An arbitrary pixel width may snap once to a whole number of characters, but a second
        // pass must not move it. Half a character is 3.125 pixels, and rounding to whole pixels
        // can add a little, hence the limit of 4.
        for (int w = 0; w <= 2500; ++w) {
            const int shown = PixelsFromChars(CharsFromPixels(w));
            QCOMPARE(PixelsFromChars(CharsFromPixels(shown)), shown);
            QVERIFY(qAbs(shown - w) <= 4);
        }
    }

    // With the program's grid font a column of a field's width shows that field's text whole:
    // a ten-character date, a status of three CJK glyphs (two characters each).
    void shownWidthsHoldTheirTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chars");
        QTest::newRow("date") << "2026-12-27" << 10;
        QTest::newRow("widest digits") << "0000-00-00" << 10;
        QTest::newRow("status") << "未审核" << 6;
        QTest::newRow("other status") << "已审核" << 6;
        QTest::newRow("two glyphs") << "绝密" << 4;
        QTest::newRow("date and time") << "2026-12-27 13:45:09" << 19;
    }
    void shownWidthsHoldTheirTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, chars);
        // The grid is created for its own font, which decides the widths here, rather than the
        // application font used by the ledger tests.
        TDBGridEh grid;
        const TGridWidths widths(grid.font());
        // The text needs its measured advance plus the cell padding; without the padding a column
        // could pass here and still clip its text.
        const int needed = QFontMetrics(grid.font()).horizontalAdvance(text) + TGridWidths::Padding;
        qInfo("%s: %s, %.2f px a character, %d px shown, %d needed, %d at 6.25 px", qPrintable(text),
              qPrintable(grid.font().family()), widths.CharWidth(), widths.ShownFromChars(chars), needed,
              PixelsFromChars(chars));
        QVERIFY2(widths.ShownFromChars(chars) >= needed,
                 qPrintable(QString("%1 < %2").arg(widths.ShownFromChars(chars)).arg(needed)));
    }

    // Stored -> shown -> stored gives the stored width back in any font, so a layout never moves;
    // a width of 0 stays 0, and a wider stored width never shows narrower.
    void shownWidthsRoundTrip_data()
    {
        QTest::addColumn<int>("pixelSize");
        // A size of 0 stands for leaving the font as it is, since setPixelSize accepts only sizes
        // above 0.
        QTest::newRow("program font") << 0;
        QTest::newRow("small font") << 7;
        QTest::newRow("large font") << 23;
    }
    void shownWidthsRoundTrip()
    {
        QFETCH(int, pixelSize);
        QFont font = QApplication::font();
        if (pixelSize > 0)
            font.setPixelSize(pixelSize);
        const TGridWidths widths(font);
        // 6.25 is the lower bound even for the 7 pixel font. If shown widths were narrower than
        // stored ones, several stored widths would share one shown width and could not be read
        // back exactly.
        QVERIFY(widths.CharWidth() >= 6.25);
        QCOMPARE(widths.ShownFromStored(0), 0);
        QCOMPARE(widths.StoredFromShown(0), 0);
        int previous = 0;
        for (int w = 0; w <= 2500; ++w) {
            const int shown = widths.ShownFromStored(w);
            QCOMPARE(widths.StoredFromShown(shown), w);
            QVERIFY(shown >= previous);
            previous = shown;
        }
        // The same path for widths given in characters: shown pixels go back to stored pixels, and
        // those must still read as c characters.
        for (int c = 0; c <= 400; ++c)
            QCOMPARE(CharsFromPixels(widths.StoredFromShown(widths.ShownFromChars(c))), c);
        // Whatever width a user drags to, it reads back the same from the second time on.
        for (int shown = 0; shown <= 1500; ++shown) {
            // A dragged width need not match any stored width exactly, so the drag itself may
            // snap. Only the stored value is required to stay the same afterwards.
            const int stored = widths.StoredFromShown(shown);
            QCOMPARE(widths.StoredFromShown(widths.ShownFromStored(stored)), stored);
        }
    }

    void parseSumText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "12.5" << 12.5;
        QTest::newRow("commas, blanks at the ends") << " 1,234,567.25 " << 1234567.25;
        QTest::newRow("a blank inside is no number") << "1, 234" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("only commas") << ",," << 0.0;
        // Unlike FooterLedgerDigits, the sums parser does not strip the currency sign, so such
        // text adds nothing to a sum.
        QTest::newRow("currency sign gives 0") << "￥4,567.80" << 0.0;
        QTest::newRow("not a number") << "abc" << 0.0;
        QTest::newRow("negative") << "-3" << -3.0;
    }
    void parseSumText()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(TDBSumListProducer::ParseSumText(text), value);
        // Both parsers must agree on each row, including 0 for text that is no number.
        QCOMPARE(TDBSumListProducer::ParseSumDecimal(text).ToDouble(), value);
    }

    void roundSumText_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("half away from zero") << 2 << 0.125 << "0.13";
        QTest::newRow("negative half away") << 2 << -0.125 << "-0.13";
        // The double 1.005 is slightly less than 1.005, so rounding its binary value would give
        // 1.00. The expected 1.01 needs the value turned into its short decimal digits first.
        QTest::newRow("decimal digits, not binary") << 2 << 1.005 << "1.01";
        QTest::newRow("pads") << 2 << 3.7 << "3.70";
        QTest::newRow("eight places") << 8 << 0.123456789 << "0.12345679";
        // Nine and -1 places both round to a whole number, whereas eight is still honoured.
        QTest::newRow("nine places count as none") << 9 << 2.5 << "3";
        QTest::newRow("zero places") << 0 << 2.4 << "2";
        QTest::newRow("negative places") << -1 << 7.5 << "8";
    }
    void roundSumText()
    {
        QFETCH(int, places);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(TDBSumListProducer::RoundSumText(places, value), text);
    }

    void sumDecimal()
    {
        TSumDecimal sum;
        // With doubles, 0.1 + 0.2 - 0.3 leaves a tiny remainder; the decimal sum must be exactly
        // zero.
        for (const char* t : {"0.1", "0.2", "-0.3"})
            sum += TSumDecimal::FromText(t);
        QVERIFY(sum.IsZero());
        sum += TSumDecimal::FromText("-1.25");
        QCOMPARE(sum.ShortestText(), QString("-1.25"));
        QCOMPARE(sum.Rounded(1).ShortestText(), QString("-1.3"));
        QCOMPARE(TSumDecimal::FromText("1e3").ShortestText(), QString("1000"));
        // Eight decimals are kept, and the ninth digit, a 5, rounds the last one up. FromScaled
        // below counts in the same units: -150000000 / 100000000 = -1.5.
        QCOMPARE(TSumDecimal::FromText("0.123456785").ShortestText(), QString("0.12345679"));
        QCOMPARE(TSumDecimal::FromScaled(-150000000).ShortestText(), QString("-1.5"));
        bool ok = true;
        TSumDecimal::FromText("1.2.3", &ok);
        QVERIFY(!ok);
        TSumDecimal::FromText("-", &ok);
        QVERIFY(!ok);
    }

    void footerRounding_data()
    {
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0.125 to two decimals") << "2" << "" << "N" << "0.125" << "0.13";
        QTest::newRow("trailing zeros dropped") << "2" << "" << "N" << "12.5" << "12.5";
        QTest::newRow("negative half away") << "2" << "" << "N" << "-2.675" << "-2.68";
        // This rule drops a five and raises a six, so 1.235 gives 1.23 here but would give 1.24
        // under the default rule. The other rule below already raises a four.
        QTest::newRow("五舍六入 keeps a five") << "2" << "五舍六入" << "N" << "1.235" << "1.23";
        QTest::newRow("五舍六入 rounds a six up") << "2" << "五舍六入" << "N" << "1.236" << "1.24";
        QTest::newRow("三舍四入") << "2" << "三舍四入" << "N" << "1.234" << "1.24";
        // The decimals setting is text and may hold a fraction: 1.6 is rounded to 2 places. An
        // empty setting turns rounding off instead of meaning 0 places.
        QTest::newRow("decimals read as a rounded number") << "1.6" << "" << "N" << "3.14159" << "3.14";
        QTest::newRow("no decimals: untouched") << "" << "" << "N" << "3.14159" << "3.14159";
        QTest::newRow("not numeric: untouched") << "2" << "" << "C" << "3.14159" << "3.14159";
        QTest::newRow("empty footer stays empty") << "2" << "" << "N" << "" << "";
        QTest::newRow("a small negative rounds to zero, not minus zero") << "2" << "" << "N" << "-0.004" << "0";
        QTest::newRow("no places: half away from zero") << "0" << "" << "N" << "-2.5" << "-3";
        // Seventeen significant digits are more than a double is sure to keep, and the sixteen
        // left after rounding must all be right.
        QTest::newRow("beyond a double's digits") << "2" << "" << "N" << "12345678901234.125" << "12345678901234.13";
        // Rounding at the second decimal carries through all four nines to 100.00, and dropping
        // the trailing zeros leaves 100.
        QTest::newRow("a carry through the nines") << "2" << "" << "N" << "99.995" << "100";
    }
    void footerRounding()
    {
        QFETCH(QString, decimals);
        QFETCH(QString, rule);
        QFETCH(QString, kind);
        QFETCH(QString, footer);
        QFETCH(QString, shown);
        TFieldsData def;
        def.Decimals = decimals;
        def.RoundRule = rule;
        def.Kind = kind;
        QCOMPARE(RoundFooterText(def, footer), shown);
    }

    void countFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // The counts are wrapped in qint64 because Qt Test requires each value to have exactly its
        // column's type; a plain int literal would not match.
        QTest::newRow("none") << "" << qint64(1234) << "1234";
        QTest::newRow("text around") << "共0条" << qint64(12) << "共12条";
        QTest::newRow("thousands") << "#,##0" << qint64(1234567) << "1,234,567";
        // Without a 0 or # to replace, the format is returned as it is and the count does not
        // appear.
        QTest::newRow("no placeholder") << "合计" << qint64(5) << "合计";
    }
    void countFormat()
    {
        QFETCH(QString, format);
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(FormatCountText(format, count), text);
    }
};

// Supplies main() with the application object that fonts and widgets need. The moc include after
// it is required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestGridPack)
#include "test_gridpack.moc"
