// The template stream: round trips, the layout of the bytes, the two older versions,
// and streams that the readers refuse. Streams of the cases are built here byte by
// byte from the format's layout, independently of the writer.
#include "ReportStreamUnit.h"
#include "ReportTextUnit.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a byte string field by field. Each call appends and returns the object, so a chain of
// calls reads in the order of the stream. Numbers are little-endian: I16(0xAA57) gives 57 AA, and
// I32(-1) gives FF four times.
class TBytes {
public:
    TBytes& U8(quint8 v)
    {
        m_bytes.append(char(v));
        return *this;
    }
    TBytes& I16(quint16 v) { return U8(v & 0xFF).U8(v >> 8); }
    TBytes& I32(qint32 v)
    {
        // The shifts below work on the unsigned value, so a negative number is stored as its two's
        // complement pattern without sign bits being dragged in.
        const quint32 u = quint32(v);
        return U8(u & 0xFF).U8((u >> 8) & 0xFF).U8((u >> 16) & 0xFF).U8(u >> 24);
    }
    TBytes& Raw(const QByteArray& bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    // The length prefix counts GBK bytes, not characters: 宋体 is written as the length 4 and then
    // four bytes. The text has no terminator.
    TBytes& Text(const QByteArray& gbk) { return I32(qint32(gbk.size())).Raw(gbk); }
    QByteArray Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// What a case may vary in one cell of buildStream; the other fields are fixed there. Text and
// Format hold the bytes as they go into the stream. The owner reference and the owned list are set
// independently, so a case can make them contradict each other, and LeftLine is a byte rather than
// a bool so that it can be something other than 0 or 1.
struct TCellSpec {
    QByteArray Text;
    QByteArray Format;
    QByteArray Bmp;
    qint32 OwnerLine = -1;
    qint32 OwnerCell = -1;
    QList<QPair<int, int>> Owned;
    quint8 LeftLine = 1;
};

// Only the text is converted to GBK; the format is taken as bytes, which is enough for the ASCII
// formats used here.
TCellSpec textCell(const QString& text, const QByteArray& format = {})
{
    TCellSpec cell;
    cell.Text = ToGbk(text);
    cell.Format = format;
    return cell;
}

const QByteArray SongTi = QByteArray::fromHex("cbcecce5"); // 宋体

// A stream of new cells (the values of a new cell) in the given version.
QByteArray buildStream(quint16 mark, const QList<QList<TCellSpec>>& lines, qint32 zoom = 100)
{
    // The fields follow one another without padding or tags, so adding, dropping or resizing one
    // moves whatever comes after it, and the offset constants below have to move too.
    TBytes b;
    b.I16(mark).I32(zoom);
    // These values and the ones after them must equal those of a new table, because
    // smallestTableHasTheLayoutsSize compares this stream with a written new table byte for byte.
    // A changed default in the page setup has to be repeated here.
    for (qint32 v : {758, 1037, 77, 77, 38, 58, 20, 20, 10, 15})
        b.I32(v);
    b.U8(1).I32(2000).I32(1).I32(qint32(lines.size()));
    // The cell counts of all lines come together, before the first line record. The first cell
    // therefore starts at 59 + 4 * lines + 32, which is 95 for one line and 99 for two.
    for (const auto& line : lines)
        b.I32(qint32(line.size()));
    for (int li = 0; li < lines.size(); ++li) {
        b.I32(li).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
        for (const TCellSpec& c : lines[li]) {
            b.I32(5).I32(-1).I32(0).I32(0);
            // Eleven numbers of 4 bytes take the record from offset 16 to 60, where the borders
            // begin: a flag byte and a 4-byte width for each of four sides.
            for (int k = 0; k < 8 + 3; ++k)
                b.I32(0);
            b.U8(c.LeftLine).I32(1).U8(1).I32(1).U8(1).I32(1).U8(1).I32(1);
            b.I32(0).I32(0).I32(0xFFFFFF).I32(0).I32(1).Text(c.Text);
            // The versions differ only in these two optional fields. With empty texts and no
            // picture a cell takes 176 bytes under 0xAA55, 180 under 0xAA56 (a length of 4 bytes
            // more) and 181 under 0xAA57 (one flag byte more).
            if (mark >= ReportFormat56)
                b.Text(c.Format);
            if (mark >= ReportFormat57) {
                // No length is stored for the picture. A reader has to find its end from the
                // bitmap's own header, and so a bitmap that does not tell its size must be
                // refused.
                b.U8(c.Bmp.isEmpty() ? 0 : 1).Raw(c.Bmp);
            }
            b.I32(-16).I32(0).I32(0).I32(0).I32(0).U8(0).U8(0).U8(0).U8(1).U8(0).U8(0).U8(0).U8(0);
            // The face name fills a fixed 32 bytes, here 4 of text and 28 zeros. With the 28 bytes
            // of numbers and flags before it, the font takes 60 bytes.
            b.Raw(SongTi + QByteArray(28, '\0'));
            // First the cell's own reference to its owner, with -1, -1 for none, then the count
            // and the line and cell pairs of the cells it owns. Each pair lengthens the record by
            // 8 bytes, which the offsets of the merge cases add in.
            b.I32(c.OwnerLine).I32(c.OwnerCell).I32(qint32(c.Owned.size()));
            for (const auto& [l, k] : c.Owned)
                b.I32(l).I32(k);
        }
    }
    b.I32(0).I32(0).I32(0).I32(0).I32(0);
    return b.Bytes();
}

// Returns a copy with four bytes replaced by a little-endian number; the length stays the same, so
// the other offsets still hold. The offset must leave room for four bytes. It serves for whole
// streams and for a bare bitmap alike.
QByteArray patched(QByteArray bytes, int offset, qint32 value)
{
    for (int k = 0; k < 4; ++k)
        bytes[offset + k] = char((quint32(value) >> (8 * k)) & 0xFF);
    return bytes;
}

// Offsets in the one-cell stream.
constexpr int ZoomAt = 2, LineCountAt = 55, CellCountAt = 59, CellAt = 95;
// The offsets from here on hold for a cell with empty texts and no picture. A text of n bytes
// moves everything behind it by n, which gbkTexts adds to FontAt.
constexpr int CellWidthAt = CellAt + 12, LeftLineAt = CellAt + 60, LeftLineWidthAt = CellAt + 61;
constexpr int TextLengthAt = CellAt + 100, FormatLengthAt = CellAt + 104, PictureFlagAt = CellAt + 108;
constexpr int FontAt = CellAt + 109, OwnerAt = CellAt + 169, OwnedCountAt = CellAt + 177;
constexpr int OneCellSize = 296;

// The red pixel lies in the lower of the two rows, so a picture that came back upside down would
// show it at (1, 0) and fail the pixel check of the round trip.
QByteArray smallBmp()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    image.setPixelColor(1, 1, Qt::red);
    TReportPicture picture;
    picture.SetImage(image);
    return picture.BmpBytes();
}

TLogFont fontOf(const char* face, int height, int weight = 0)
{
    TLogFont font;
    font.SetFace(QString::fromUtf8(face));
    font.Height = height;
    font.Weight = weight;
    return font;
}

// Three lines; the first column is one merge over all three, and a cell of the last
// line owns one of the line above (a reference pointing forwards).
TReportTable richTable()
{
    TReportTable table;
    TReportPageSetup& page = table.Page();
    // Differs from 100 on purpose: the writer stores 100 whatever the table holds, and the round
    // trip has to allow for it.
    page.Zoom = 75;
    page.PageWidth = 1123;
    page.PageHeight = 794;
    page.PageLeftMargin = 72;
    page.PageTopMargin = 35;
    page.PageRightMargin = 72;
    page.PageBottomMargin = 52;
    page.LeftMarginMm = 20;
    page.TopMarginMm = 10;
    page.RightMarginMm = 20;
    page.BottomMarginMm = 15;
    page.PageFormatKeep1 = 7;
    page.PageFormatKeep2 = 1999;
    page.PageFormatKeep3 = -3;
    page.PaperSize = 256;
    page.PaperOrientation = 2;
    page.PaperLength = 2970;
    page.PaperWidth = 2100;
    page.HeaderLineCount = 2;

    const char* faces[] = {"宋体", "黑体", "楷体_GB2312"};
    const QStringList texts[] = {{"卷汇报表", "档号", "`PAGENUM"}, {"", "题名\r\n第二行", "#ARCHIVE_NAME"}, {"", "合计", "`SUM(3)"}};
    for (int li = 0; li < 3; ++li) {
        TReportLine* line = table.AppendLine(std::make_unique<TReportLine>());
        for (int ci = 0; ci < 3; ++ci) {
            TReportCell* cell = line->AppendCell(std::make_unique<TReportCell>());
            cell->SetCellWidth(80 + 10 * ci);
            // Faces rotate with line and column, and heights run -12, -14, -16 across a line, so
            // neighbouring cells never share a font and a mix-up of cells shows in the comparison.
            cell->SetLogFont(fontOf(faces[(li + ci) % 3], -12 - 2 * ci, ci == 0 ? 700 : 0));
            cell->SetCellText(texts[li][ci]);
        }
    }
    TReportCell* c22 = table.Line(2)->Cell(2);
    c22->SetCellDispFormat(QStringLiteral("#,##0.00"));
    c22->SetHorzAlign(2);
    c22->SetVertAlign(2);
    // The value 257 needs more than one byte, so it comes back intact only if the field keeps its
    // full width.
    c22->SetDiagonal(1 | 256);
    c22->SetTextColor(ColorRefOf(200, 0, 0));
    c22->SetBackColor(ColorRefOf(255, 255, 200));
    c22->SetRightLineWidth(2);
    c22->SetBottomLine(false);
    TReportCell* c01 = table.Line(0)->Cell(1);
    c01->CellPicture().SetBmpBytes(smallBmp());
    c01->SetHasPicture(true);
    c01->SetDragCellHeight(40);
    table.Line(1)->SetDragHeight(30);

    // The cells must already be in their lines here, since a merge links existing cells. The order
    // of these calls is the order of the owned list, which the round trip checks as well.
    TReportCell* owner = table.Line(0)->Cell(0);
    owner->AddOwnedCell(table.Line(1)->Cell(0));
    owner->AddOwnedCell(table.Line(2)->Cell(0));
    table.Line(2)->Cell(1)->AddOwnedCell(table.Line(1)->Cell(1));

    // The layout runs in two passes. Cells that own others get their minimum height first, for all
    // lines; only then are the lines measured and stacked, starting at the top margin of 35 and
    // each adding its height to the top of the next.
    int y = page.PageTopMargin;
    for (int li = 0; li < 3; ++li) {
        TReportLine* line = table.Line(li);
        for (int ci = 0; ci < 3; ++ci) {
            if (line->Cell(ci)->OwnedCellCount())
                line->Cell(ci)->CalcMinHeight();
        }
    }
    for (int li = 0; li < 3; ++li) {
        TReportLine* line = table.Line(li);
        line->Cell(0)->SetCellLeft(page.PageLeftMargin);
        line->UpdateLineHeight();
        line->SetLineIndex(li);
        line->SetLineTop(y);
        TReportRect rect;
        line->GetLineRect(rect);
        y += line->GetLineHeight();
    }
    return table;
}

// Gives a cell's line and column, so that links can be compared between two tables whose cell
// pointers necessarily differ. No cell gives -1, -1, as in the stream; a pointer that is in none
// of the table's lines gives -2, -2, so it cannot pass for a missing owner.
QPair<int, int> positionOf(const TReportTable& table, const TReportCell* cell)
{
    if (!cell)
        return {-1, -1};
    for (int li = 0; li < table.LineCount(); ++li) {
        const int ci = table.Line(li)->IndexOfCell(cell);
        if (ci >= 0)
            return {li, ci};
    }
    return {-2, -2};
}

// Compares field by field, so that a failure names the getter that differs. The counts are
// compared before the loops that index by them. A failing QCOMPARE returns from this function
// only, so a caller that goes on afterwards has to ask QTest::currentTestFailed() itself.
void compareTables(const TReportTable& a, const TReportTable& b)
{
    QCOMPARE(a.Page(), b.Page());
    QCOMPARE(a.LineCount(), b.LineCount());
    for (int li = 0; li < a.LineCount(); ++li) {
        const TReportLine* la = a.Line(li);
        const TReportLine* lb = b.Line(li);
        QCOMPARE(la->LineIndex(), lb->LineIndex());
        QCOMPARE(la->MinHeight(), lb->MinHeight());
        QCOMPARE(la->DragHeight(), lb->DragHeight());
        QCOMPARE(la->LineTop(), lb->LineTop());
        QCOMPARE(la->LineRect(), lb->LineRect());
        QCOMPARE(la->CellCount(), lb->CellCount());
        for (int ci = 0; ci < la->CellCount(); ++ci) {
            const TReportCell* x = la->Cell(ci);
            const TReportCell* y = lb->Cell(ci);
            QCOMPARE(x->LeftMarginInCell(), y->LeftMarginInCell());
            QCOMPARE(x->CellIndex(), y->CellIndex());
            QCOMPARE(x->CellLeft(), y->CellLeft());
            QCOMPARE(x->CellWidth(), y->CellWidth());
            QCOMPARE(x->CellRect(), y->CellRect());
            QCOMPARE(x->TextRect(), y->TextRect());
            QCOMPARE(x->DragCellHeight(), y->DragCellHeight());
            QCOMPARE(x->MinCellHeight(), y->MinCellHeight());
            QCOMPARE(x->RequiredCellHeight(), y->RequiredCellHeight());
            QCOMPARE(x->LeftLine(), y->LeftLine());
            QCOMPARE(x->LeftLineWidth(), y->LeftLineWidth());
            QCOMPARE(x->TopLine(), y->TopLine());
            QCOMPARE(x->TopLineWidth(), y->TopLineWidth());
            QCOMPARE(x->RightLine(), y->RightLine());
            QCOMPARE(x->RightLineWidth(), y->RightLineWidth());
            QCOMPARE(x->BottomLine(), y->BottomLine());
            QCOMPARE(x->BottomLineWidth(), y->BottomLineWidth());
            QCOMPARE(x->Diagonal(), y->Diagonal());
            QCOMPARE(x->TextColor(), y->TextColor());
            QCOMPARE(x->BackColor(), y->BackColor());
            QCOMPARE(x->HorzAlign(), y->HorzAlign());
            QCOMPARE(x->VertAlign(), y->VertAlign());
            QCOMPARE(x->CellText(), y->CellText());
            QCOMPARE(x->CellDispFormat(), y->CellDispFormat());
            QCOMPARE(x->HasPicture(), y->HasPicture());
            QCOMPARE(x->CellPicture().BmpBytes(), y->CellPicture().BmpBytes());
            QCOMPARE(x->LogFont(), y->LogFont());
            QCOMPARE(positionOf(a, x->OwnerCell()), positionOf(b, y->OwnerCell()));
            QCOMPARE(x->OwnedCellCount(), y->OwnedCellCount());
            for (int k = 0; k < x->OwnedCellCount(); ++k)
                QCOMPARE(positionOf(a, x->OwnedCells()[k]), positionOf(b, y->OwnedCells()[k]));
        }
    }
}

// Reads with the plain stream reader, without the changes that the control, template and page
// readers make, and so shows what the bytes themselves hold.
TStreamError readBytes(const QByteArray& bytes, TReportTable& table)
{
    TReportStreamReader reader(bytes);
    return reader.Read(table);
}

} // namespace

// Lets the kind be a column type for addColumn and QFETCH. The macro specializes a Qt template and
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TStreamErrorKind)

class TestReportStream : public QObject {
    Q_OBJECT

private:
    TFixedTextEngine m_fixed;

private slots:
    // richTable measures its cells, so the engine has to be in place before the first test and
    // before the data functions. It is a member and outlives the tests; cleanupTestCase takes the
    // pointer out again before the object goes.
    void initTestCase() { SetReportTextEngine(&m_fixed); }
    void cleanupTestCase() { SetReportTextEngine(nullptr); }

    void richTableRoundTripsByteForByte()
    {
        const TReportTable original = richTable();
        const QByteArray written = TReportStreamWriter::Write(original);
        QCOMPARE(quint8(written[0]), quint8(0x57));
        QCOMPARE(quint8(written[1]), quint8(0xAA));
        TReportTable read;
        QVERIFY(readBytes(written, read).Ok());
        QCOMPARE(read.Page().Zoom, 100); // the stream always stores 100
        // Built anew instead of changing the original, which is const; only the zoom is adjusted
        // to what the stream stores.
        TReportTable expected = richTable();
        expected.Page().Zoom = 100;
        compareTables(expected, read);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(read.Line(0)->Cell(0)->OwnedCells(),
                 (QList<TReportCell*>{read.Line(1)->Cell(0), read.Line(2)->Cell(0)}));
        QCOMPARE(read.Line(1)->Cell(1)->OwnerCell(), read.Line(2)->Cell(1)); // forwards
        // Beyond the getters compared above, writing the read table again must give the identical
        // bytes, so fields that compareTables does not look at are covered too.
        QCOMPARE(TReportStreamWriter::Write(read), written);
        const QImage picture = read.Line(0)->Cell(1)->CellPicture().ToImage();
        QCOMPARE(picture.size(), QSize(3, 2));
        QCOMPARE(picture.pixelColor(1, 1), QColor(Qt::red));
    }

    void smallestTableHasTheLayoutsSize()
    {
        TReportTable table;
        table.AppendLine(std::make_unique<TReportLine>())->AppendCell(std::make_unique<TReportCell>());
        const QByteArray written = TReportStreamWriter::Write(table);
        // Header 59, one cell count 4, line 32, cell 181 (empty texts, no picture), trailer 20.
        QCOMPARE(written.size(), OneCellSize);
        // Compared as hex so that a mismatch prints readable bytes. This check ties the hand-built
        // layout to the writer; the offsets used by the other cases rest on it.
        QCOMPARE(written.toHex(), buildStream(ReportFormat57, {{TCellSpec{}}}).toHex());
        QCOMPARE(written.mid(FontAt + 28, 32), SongTi + QByteArray(28, '\0'));
        QCOMPARE(written.mid(TextLengthAt, 4), QByteArray(4, '\0'));
        QCOMPARE(quint8(written[PictureFlagAt]), quint8(0));
    }

    void gbkTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("gbk");
        QTest::newRow("宋体") << QStringLiteral("宋体") << SongTi;
        QTest::newRow("mixed with ASCII") << QStringLiteral("第1卷") << QByteArray::fromHex("b5da31beed");
        QTest::newRow("line break kept") << QStringLiteral("档\r\n案") << QByteArray::fromHex("b5b50d0ab0b8");
    }
    void gbkTexts()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, gbk);
        TReportTable table;
        TReportCell* cell =
            table.AppendLine(std::make_unique<TReportLine>())->AppendCell(std::make_unique<TReportCell>());
        cell->SetCellText(text);
        TLogFont font;
        // The same string serves as face name, so one row checks both encodings: the
        // length-prefixed text and the fixed 32-byte field. A new row has to fit that field too.
        font.SetFace(text);
        cell->SetLogFont(font);
        const QByteArray written = TReportStreamWriter::Write(table);
        QCOMPARE(written.mid(TextLengthAt + 4, gbk.size()), gbk);
        // The cell text ahead of the font has pushed it back by gbk.size(), and the face starts 28
        // bytes into the font.
        QCOMPARE(written.mid(FontAt + gbk.size() + 28, gbk.size()), gbk);
        TReportTable read;
        QVERIFY(readBytes(written, read).Ok());
        QCOMPARE(read.Line(0)->Cell(0)->CellText(), text);
        QCOMPARE(read.Line(0)->Cell(0)->LogFont().Face(), text);
    }

    void textsAreCutToTheirCap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        // The cap is 3000 bytes of GBK, two for each 汉. 1501 of them need 3002 bytes, so 1500
        // remain. With an "a" in front, 1500 need 3001; a cut at 3000 would leave half a
        // character, so the last one goes whole and 1 + 2 * 1499 = 2999 remain.
        QTest::newRow("1501 汉 keep 1500") << QString(1501, QChar(0x6C49)) << 3000;
        QTest::newRow("a cut never halves a character") << QStringLiteral("a") + QString(1500, QChar(0x6C49)) << 2999;
        QTest::newRow("3000 ASCII stay") << QString(3000, QLatin1Char('x')) << 3000;
    }
    void textsAreCutToTheirCap()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        TReportTable table;
        TReportCell* cell =
            table.AppendLine(std::make_unique<TReportLine>())->AppendCell(std::make_unique<TReportCell>());
        cell->SetCellText(text);
        cell->SetCellDispFormat(text);
        const QByteArray written = TReportStreamWriter::Write(table);
        // Reading back also shows that the cut is made on writing: a stored length above 3000 is
        // refused by the reader, as the 3001 rows of refused_data check.
        TReportTable read;
        QVERIFY(readBytes(written, read).Ok());
        QCOMPARE(GbkLength(read.Line(0)->Cell(0)->CellText()), bytes);
        QCOMPARE(GbkLength(read.Line(0)->Cell(0)->CellDispFormat()), bytes);
        QVERIFY(text.startsWith(read.Line(0)->Cell(0)->CellText()));
    }

    void olderVersionsAreRead_data()
    {
        QTest::addColumn<quint16>("mark");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("grows"); // bytes per cell when written again
        // A cell of this version gains an empty format's length (4 bytes) and a picture flag (1
        // byte) when written as 0xAA57; one of 0xAA56 gains just the flag.
        QTest::newRow("0xAA55: no formats, no pictures") << ReportFormat55 << QString() << 5;
        QTest::newRow("0xAA56: formats, no pictures") << ReportFormat56 << QStringLiteral("0.00") << 1;
        QTest::newRow("0xAA57") << ReportFormat57 << QStringLiteral("0.00") << 0;
    }
    void olderVersionsAreRead()
    {
        QFETCH(quint16, mark);
        QFETCH(QString, format);
        QFETCH(int, grows);
        const TCellSpec a = textCell(QStringLiteral("档案"), "0.00");
        const TCellSpec b = textCell(QStringLiteral("汉"));
        const QByteArray stream = buildStream(mark, {{a, b}, {TCellSpec{}}});
        TReportTable table;
        TReportStreamReader reader(stream);
        QVERIFY(reader.Read(table).Ok());
        // The reader must end exactly at the last byte. A field wrongly expected or skipped for a
        // version would show here even if the values happened to look right.
        QCOMPARE(reader.BytesRead(), qint64(stream.size()));
        QCOMPARE(table.LineCount(), 2);
        QCOMPARE(table.Line(0)->Cell(0)->CellText(), QStringLiteral("档案"));
        QCOMPARE(table.Line(0)->Cell(1)->CellText(), QStringLiteral("汉"));
        QCOMPARE(table.Line(0)->Cell(0)->CellDispFormat(), format);
        QCOMPARE(table.Line(1)->Cell(0)->LogFont().Face(), QStringLiteral("宋体"));
        const QByteArray again = TReportStreamWriter::Write(table);
        QCOMPARE(quint16(quint8(again[0]) | (quint8(again[1]) << 8)), ReportFormat57);
        // The stream has three cells over two lines, so an 0xAA55 stream grows by 3 * 5 = 15
        // bytes. Nothing outside the cells changes size.
        QCOMPARE(again.size(), stream.size() + 3 * grows);
        TReportTable reread;
        QVERIFY(readBytes(again, reread).Ok());
        compareTables(table, reread);
    }

    void theOwnedListsDecideMerges()
    {
        // Cell 1 names cell 0 as its owner, but no list holds it; cell 2 is listed by
        // cell 0 although its own reference names none.
        TCellSpec owner;
        // Owned pairs are line first, then cell: this is the third cell of the first line.
        owner.Owned = {{0, 2}};
        TCellSpec stale;
        stale.OwnerLine = 0;
        stale.OwnerCell = 0;
        const QByteArray stream = buildStream(ReportFormat57, {{owner, stale, TCellSpec{}}});
        TReportTable table;
        QVERIFY(readBytes(stream, table).Ok());
        TReportLine* line = table.Line(0);
        QCOMPARE(line->Cell(1)->OwnerCell(), nullptr);
        QCOMPARE(line->Cell(2)->OwnerCell(), line->Cell(0));
        QCOMPARE(line->Cell(0)->OwnedCells(), (QList<TReportCell*>{line->Cell(2)}));
        // Written again, the references agree with the lists.
        const QByteArray again = TReportStreamWriter::Write(table);
        // The record size is that of a cell with empty texts, no picture and no owned cells, so
        // the first cell adds 8 bytes for its one pair. The owner reference lies 169 bytes into a
        // record, as in OwnerAt.
        const int cellSize = TReportStreamReader::CellRecordSize(ReportFormat57);
        const int secondCell = CellAt + cellSize + 8; // the first cell owns one
        const int thirdOwnerAt = secondCell + cellSize + 169;
        QCOMPARE(again.mid(secondCell + 169, 8), TBytes().I32(-1).I32(-1).Bytes());
        QCOMPARE(again.mid(thirdOwnerAt, 8), TBytes().I32(0).I32(0).Bytes());
    }

    void anyNonZeroByteIsTrue()
    {
        TCellSpec cell;
        cell.LeftLine = 2;
        TReportTable table;
        QVERIFY(readBytes(buildStream(ReportFormat57, {{cell}}), table).Ok());
        QVERIFY(table.Line(0)->Cell(0)->LeftLine());
        const QByteArray again = TReportStreamWriter::Write(table);
        // The byte 2 is read as a bool and comes back as 1, so such a stream is not reproduced
        // byte for byte.
        QCOMPARE(quint8(again[LeftLineAt]), quint8(1));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<TStreamErrorKind>("kind");
        QTest::addColumn<qint64>("offset");
        // Each row damages one thing in this good stream and names the error and the offset
        // expected for it. For a bad value, count or length the offset is where that field starts;
        // for a truncated stream it is the stream's end.
        const QByteArray one = buildStream(ReportFormat57, {{TCellSpec{}}});
        using K = TStreamErrorKind;
        // The patch is four bytes wide and also zeroes the low half of the zoom, but the mark is
        // checked first and the error stays at offset 0.
        QTest::newRow("unknown mark") << patched(one, 0, 0xAA58) << K::BadMark << qint64(0);
        QTest::newRow("empty stream") << QByteArray() << K::Truncated << qint64(0);
        QTest::newRow("zoom of 0") << patched(one, ZoomAt, 0) << K::ValueOutOfRange << qint64(ZoomAt);
        QTest::newRow("negative line count") << patched(one, LineCountAt, -1) << K::CountOutOfRange << qint64(LineCountAt);
        QTest::newRow("line count past what remains") << patched(one, LineCountAt, 0x10000000) << K::CountOutOfRange
                                                      << qint64(LineCountAt);
        // After the count, 296 - 63 = 233 bytes remain, while two cells need at least 362. The
        // count is refused by this sum, before any cell is read.
        QTest::newRow("cell count past what remains") << patched(one, CellCountAt, 2) << K::CountOutOfRange
                                                      << qint64(CellCountAt);
        QTest::newRow("negative cell count") << patched(one, CellCountAt, -1) << K::CountOutOfRange << qint64(CellCountAt);
        QTest::newRow("text longer than its cap") << patched(one, TextLengthAt, 3001) << K::LengthOutOfRange
                                                  << qint64(TextLengthAt);
        QTest::newRow("negative text length") << patched(one, TextLengthAt, -5) << K::LengthOutOfRange << qint64(TextLengthAt);
        // A length of 3000 is within the cap, so the field itself is accepted; just 97 bytes
        // follow it, and the error is a truncation at the end instead of a bad length.
        QTest::newRow("text past the end") << patched(one, TextLengthAt, 3000) << K::Truncated << qint64(OneCellSize);
        QTest::newRow("format longer than its cap") << patched(one, FormatLengthAt, 3001) << K::LengthOutOfRange
                                                    << qint64(FormatLengthAt);
        QTest::newRow("owner line outside the table") << patched(patched(one, OwnerAt, 1), OwnerAt + 4, 0)
                                                      << K::BadReference << qint64(OwnerAt);
        QTest::newRow("owner cell outside its line") << patched(patched(one, OwnerAt, 0), OwnerAt + 4, 1)
                                                     << K::BadReference << qint64(OwnerAt);
        QTest::newRow("owned count past what remains") << patched(one, OwnedCountAt, 1000) << K::CountOutOfRange
                                                       << qint64(OwnedCountAt);
        QTest::newRow("owned count negative") << patched(one, OwnedCountAt, -1) << K::CountOutOfRange << qint64(OwnedCountAt);
        QTest::newRow("width no page has") << patched(one, CellWidthAt, 0x7FFFFFFF) << K::ValueOutOfRange
                                           << qint64(CellWidthAt);
        QTest::newRow("negative border width") << patched(one, LeftLineWidthAt, -1) << K::ValueOutOfRange
                                               << qint64(LeftLineWidthAt);
        QByteArray flagged = one;
        flagged[PictureFlagAt] = 1; // the font follows, not "BM"
        QTest::newRow("picture without BM") << flagged << K::BadPicture << qint64(FontAt);
        {
            // In a BMP file the width is at byte 18 and the compression at byte 30. The first
            // patch asks for far more pixel data than follows, which counts as truncation; the
            // second makes the size impossible to compute, which counts as a bad picture at its
            // first byte.
            const QByteArray bmp = smallBmp();
            TCellSpec c;
            c.Bmp = patched(bmp, 18, 5000); // width 5000: more pixels than the stream holds
            const QByteArray s = buildStream(ReportFormat57, {{c}});
            QTest::newRow("picture larger than the stream") << s << K::Truncated << qint64(s.size());
            c.Bmp = patched(bmp, 30, 4); // compressed as JPEG: its end cannot be told
            QTest::newRow("picture whose end cannot be told") << buildStream(ReportFormat57, {{c}}) << K::BadPicture
                                                              << qint64(PictureFlagAt + 1);
        }

        // Merges in one line of three cells.
        const int cellSize = TReportStreamReader::CellRecordSize(ReportFormat57);
        // Positions in the first cell: its owned count and its first pair. For the second cell add
        // cellSize, plus 8 for the pair that the first one holds.
        const int cell0 = CellAt, count0 = cell0 + 177, ref0 = count0 + 4;
        TCellSpec outside;
        outside.Owned = {{3, 0}};
        QTest::newRow("owned cell outside the table")
            << buildStream(ReportFormat57, {{outside, {}, {}}}) << K::BadReference << qint64(ref0);
        TCellSpec self;
        self.Owned = {{0, 0}};
        QTest::newRow("a cell owning itself") << buildStream(ReportFormat57, {{self, {}, {}}}) << K::MergeConflict
                                              << qint64(ref0);
        TCellSpec owns1, owns0, owns2;
        owns1.Owned = {{0, 1}};
        owns0.Owned = {{0, 0}};
        owns2.Owned = {{0, 2}};
        // A cell that owns others may not be owned itself. The error points at the owned count of
        // the first cell that breaks this: here both do and cell 0 is named, while in the chain 0,
        // 1, 2 below it is cell 1.
        QTest::newRow("two cells owning each other")
            << buildStream(ReportFormat57, {{owns1, owns0, {}}}) << K::MergeConflict << qint64(count0);
        // The first claim on cell 2 stands, and the second claim is reported, at the pair in cell
        // 1's list. A cell listed twice by one owner is treated the same way, at its second pair.
        QTest::newRow("a cell owned by two")
            << buildStream(ReportFormat57, {{owns2, owns2, {}}}) << K::MergeConflict << qint64(ref0 + 8 + cellSize);
        QTest::newRow("an owned cell owning")
            << buildStream(ReportFormat57, {{owns1, owns2, {}}}) << K::MergeConflict << qint64(count0 + 8 + cellSize);
        TCellSpec twice;
        twice.Owned = {{0, 1}, {0, 1}};
        QTest::newRow("a cell listed twice")
            << buildStream(ReportFormat57, {{twice, {}, {}}}) << K::MergeConflict << qint64(ref0 + 8);
    }
    void refused()
    {
        QFETCH(QByteArray, stream);
        QFETCH(TStreamErrorKind, kind);
        QFETCH(qint64, offset);
        // Starts from a full table, not an empty one, so that a refused read that cleared or half
        // filled it would be noticed.
        TReportTable table = richTable();
        const QByteArray before = TReportStreamWriter::Write(table);
        const TStreamError error = readBytes(stream, table);
        QCOMPARE(int(error.Kind), int(kind));
        QCOMPARE(error.Offset, offset);
        QCOMPARE(TReportStreamWriter::Write(table), before); // the table is as it was

        const struct {
            TReportReader reader;
            const char* message;
        } readers[] = {{TReportReader::Control, "格式不正确"},
                       {TReportReader::TemplateStream, "格式不正确..."},
                       {TReportReader::Page, "格式不正确..."}};
        // The readers must pass on the same error as the plain reader and differ only in their
        // message. Each gets a new buffer at position 0, so the offsets agree.
        for (const auto& r : readers) {
            QBuffer buffer(&stream);
            buffer.open(QIODevice::ReadOnly);
            const TReportLoad load = r.reader == TReportReader::Control  ? ReadControlTable(buffer, 0, table)
                                     : r.reader == TReportReader::Page ? ReadPageStream(buffer, 0, table)
                                                                       : ReadTemplateStream(buffer, 0, table);
            QCOMPARE(load.Message, QString::fromUtf8(r.message));
            QCOMPARE(load.Error, error);
        }
        // The same stream through a file: the error is unchanged, but the message is that of a
        // file that does not open. The last check covers all the reads above, since they shared
        // one table.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.rep"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(stream);
        out.close();
        const TReportLoad load = ReadTemplateFile(file, table);
        QCOMPARE(load.Message, QStringLiteral("打开报表错误"));
        QCOMPARE(load.Error, error);
        QCOMPARE(TReportStreamWriter::Write(table), before);
    }

    void everyTruncationIsRefused()
    {
        // Cut after a count, the count is past what remains; anywhere else the stream ends early.
        const QByteArray whole = TReportStreamWriter::Write(richTable());
        // Cutting at 59 leaves the line count 3 readable with nothing behind it: a count error at
        // 55, below n. Cutting at 57 halves the count itself: a truncation at 57. The uncut stream
        // is left out of the loop.
        for (int n = 0; n < whole.size(); ++n) {
            TReportTable table;
            const TStreamError error = readBytes(whole.left(n), table);
            const bool cutCount = error.Kind == TStreamErrorKind::CountOutOfRange && error.Offset < n;
            const bool ended = error.Kind == TStreamErrorKind::Truncated && error.Offset == n;
            QVERIFY2(cutCount || ended, qPrintable(QStringLiteral("cut at %1: kind %2 at %3").arg(n).arg(int(error.Kind)).arg(error.Offset)));
            QCOMPARE(table.LineCount(), 0);
        }
    }

    void readersDiffer()
    {
        const TCellSpec cell = textCell(QStringLiteral("金额"), "0.00");
        // The zoom of 75 can come only from a hand-built stream, because the writer stores 100. It
        // tells apart the control reader, which sets 100, and the template reader, which keeps the
        // stored value.
        QByteArray stream = buildStream(ReportFormat57, {{cell}}, 75);
        TReportTable table;
        QBuffer buffer(&stream);
        buffer.open(QIODevice::ReadOnly);
        QVERIFY(ReadControlTable(buffer, 0, table).Ok());
        QCOMPARE(table.Page().Zoom, 100);
        QCOMPARE(table.Line(0)->Cell(0)->CellDispFormat(), QStringLiteral("0.00"));
        // The buffer stands at its end after the first read; the start position passed as 0 is
        // what makes reading it again work.
        QVERIFY(ReadTemplateStream(buffer, 0, table).Ok());
        QCOMPARE(table.Page().Zoom, 75);
        QVERIFY(ReadPageStream(buffer, 0, table).Ok());
        QVERIFY(table.Line(0)->Cell(0)->CellDispFormat().isEmpty());
        QCOMPARE(table.Line(0)->Cell(0)->CellText(), QStringLiteral("金额"));
    }

    void devicesAreReadAndWrittenAtTheirPosition()
    {
        const TReportTable original = richTable();
        QByteArray bytes("0123456789");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadWrite);
        QVERIFY(WriteTableStream(buffer, 10, original));
        const qint64 end = buffer.pos();
        // Bytes behind the table must be neither read nor refused: the read below has to leave the
        // device at end, before the tail.
        buffer.write("tail");
        QVERIFY(bytes.startsWith("0123456789"));
        TReportTable read;
        QVERIFY(ReadTemplateStream(buffer, 10, read).Ok());
        QCOMPARE(buffer.pos(), end);
        // The original's zoom of 75 does not disturb this, as both streams hold 100.
        QCOMPARE(TReportStreamWriter::Write(read), bytes.mid(10, end - 10));

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("模板.rep")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(WriteTableStream(file, 0, original));
        file.close();
        TReportTable fromFile;
        QVERIFY(ReadTemplateFile(file.fileName(), fromFile).Ok());
        QCOMPARE(TReportStreamWriter::Write(fromFile), bytes.mid(10, end - 10));
        const TReportLoad missing = ReadTemplateFile(dir.filePath(QStringLiteral("none.rep")), fromFile);
        QCOMPARE(missing.Error.Kind, TStreamErrorKind::FileError);
        QCOMPARE(missing.Message, QStringLiteral("打开报表错误"));
    }

    void pagesResolveTextsAndDropFormats()
    {
        const TReportTable page = richTable();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadWrite);
        // The callback supplies the text written for each cell, and it must return the cell's own
        // text where nothing is to be replaced.
        QVERIFY(WritePageStream(buffer, 0, page, [](const TReportCell& cell) {
            return cell.CellText() == QStringLiteral("`PAGENUM") ? QStringLiteral("第1页") : cell.CellText();
        }));
        TReportTable read;
        QVERIFY(ReadPageStream(buffer, 0, read).Ok());
        QCOMPARE(read.Line(0)->Cell(2)->CellText(), QStringLiteral("第1页"));
        QCOMPARE(read.Line(1)->Cell(2)->CellText(), QStringLiteral("#ARCHIVE_NAME"));
        // ReadPageStream drops formats on its own, so an empty format there would prove nothing
        // about the writer. The plain reader shows that the format of the last cell, #,##0.00 in
        // the table, was left out of the bytes.
        TReportTable raw;
        QVERIFY(readBytes(bytes, raw).Ok());
        QVERIFY(raw.Line(2)->Cell(2)->CellDispFormat().isEmpty());
        QCOMPARE(raw.Page().HeaderLineCount, 2);
    }

    void aPictureFlagAlwaysHasItsPicture()
    {
        TReportTable table;
        TReportCell* cell =
            table.AppendLine(std::make_unique<TReportLine>())->AppendCell(std::make_unique<TReportCell>());
        cell->SetHasPicture(true); // but the bitmap is empty
        const QByteArray written = TReportStreamWriter::Write(table);
        // The flag is written as 0 when there are no bitmap bytes. Were it 1, a reader would take
        // the font that follows for a picture and refuse the stream, as in the row "picture
        // without BM".
        QCOMPARE(written.size(), OneCellSize);
        QCOMPARE(quint8(written[PictureFlagAt]), quint8(0));
    }
};

// Runs without an application object, so tests added here cannot rely on an event loop or on
// classes that need a QGuiApplication. The moc output is included below because the class with
// Q_OBJECT is defined in a source file.
QTEST_APPLESS_MAIN(TestReportStream)
#include "test_reportstream.moc"
