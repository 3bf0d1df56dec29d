/*
 * Turns a report table into one byte array and back, and connects both directions to files and
 * devices. writeTable puts down the mark, page set-up, counts, line and cell records and paper
 * settings in a fixed order, and TReportStreamReader::Read takes them in the same order through a
 * cursor that checks bounds. The two sequences have to change together, and CellRecordSize with
 * them. Read works in three stages: it checks the counts, fills a private table, then checks and
 * links the merges before handing the table over. The device functions at the end add positioning
 * and the reader's message.
 */
#include "ReportStreamUnit.h"
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <cstring>

namespace {

// No page is larger than this many page pixels (some 17 m); beyond it the geometry of
// a stream is not a page's, and sums of it could overflow.
constexpr qint32 GeometryLimit = 65535;
// Read accepts a zoom from 1 to this limit. A zoom of 0 or below is refused as out of range rather
// than corrected.
constexpr qint32 ZoomLimit = 1000;

// ---- writing -------------------------------------------------------------------------

class TStreamOut {
public:
    void U8(quint8 v) { m_bytes.append(char(v)); }
    // The low byte goes first, so the mark 0xAA57 is stored as the bytes 57 AA, the order U16 of
    // the cursor puts back together.
    void I16(quint16 v)
    {
        U8(quint8(v & 0xFF));
        U8(quint8(v >> 8));
    }
    void I32(qint32 v)
    {
        // Shifting the unsigned copy gives the same four bytes for negative values: -1 becomes FF
        // FF FF FF, and 758 (0x2F6) becomes F6 02 00 00.
        const quint32 u = quint32(v);
        for (int shift = 0; shift < 32; shift += 8)
            U8(quint8((u >> shift) & 0xFF));
    }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Rect(const TReportRect& r)
    {
        I32(r.Left);
        I32(r.Top);
        I32(r.Right);
        I32(r.Bottom);
    }
    void Text(const QString& text)
    {
        // The cap is the one the reader enforces, since a longer text would make it refuse the
        // whole stream. The length written is that of the GBK bytes, not of the QString's
        // characters.
        const QByteArray bytes = ToGbkCapped(text, ReportTextCap);
        I32(qint32(bytes.size()));
        m_bytes.append(bytes);
    }
    void Raw(const QByteArray& bytes) { m_bytes.append(bytes); }
    void Font(const TLogFont& f)
    {
        I32(f.Height);
        I32(f.Width);
        I32(f.Escapement);
        I32(f.Orientation);
        I32(f.Weight);
        // These eight bytes and the face name follow the five integers in the order the cursor's
        // Font takes them. The face name is written at its full size with no length before it, so
        // each font takes the same space.
        for (quint8 b : {f.Italic, f.Underline, f.StrikeOut, f.CharSet, f.OutPrecision, f.ClipPrecision, f.Quality,
                         f.PitchAndFamily})
            U8(b);
        m_bytes.append(reinterpret_cast<const char*>(f.FaceName.data()), qsizetype(f.FaceName.size()));
    }
    // Moves the buffer out, so it is called once, after the last write.
    QByteArray Take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

// Serves both writers. A null resolveText writes the stored text and display format; otherwise the
// text comes from the callback and the format is written as an empty text, so its length field is
// still there and the record layout stays the same.
QByteArray writeTable(const TReportTable& table, const std::function<QString(const TReportCell&)>* resolveText)
{
    // References are written by position, so whatever a cell's stored indices say,
    // a reader finds the cell they name; one outside the table is not written.
    QHash<const TReportCell*, QPair<int, int>> positions;
    // The map has to be complete before the first cell is written, because a cell can refer to one
    // on a later line.
    for (int li = 0; li < table.LineCount(); ++li) {
        for (int ci = 0; ci < table.Line(li)->CellCount(); ++ci)
            positions.insert(table.Line(li)->Cell(ci), {li, ci});
    }

    const TReportPageSetup& page = table.Page();
    TStreamOut out;
    out.I16(ReportFormat57);
    out.I32(100);
    for (qint32 v : {page.PageWidth, page.PageHeight, page.PageLeftMargin, page.PageTopMargin, page.PageRightMargin,
                     page.PageBottomMargin, page.LeftMarginMm, page.TopMarginMm, page.RightMarginMm, page.BottomMarginMm})
        out.I32(v);
    out.U8(page.PageFormatKeep1);
    out.I32(page.PageFormatKeep2);
    out.I32(page.PageFormatKeep3);
    // The cell counts of the lines stand together ahead of the first record. This lets the reader
    // weigh the whole table against the stream's length before it creates a line or cell.
    out.I32(table.LineCount());
    for (int li = 0; li < table.LineCount(); ++li)
        out.I32(table.Line(li)->CellCount());

    for (int li = 0; li < table.LineCount(); ++li) {
        const TReportLine* line = table.Line(li);
        out.I32(line->LineIndex());
        out.I32(line->MinHeight());
        out.I32(line->DragHeight());
        out.I32(line->LineTop());
        out.Rect(line->LineRect());
        for (int ci = 0; ci < line->CellCount(); ++ci) {
            const TReportCell* cell = line->Cell(ci);
            out.I32(cell->LeftMarginInCell());
            out.I32(cell->CellIndex());
            out.I32(cell->CellLeft());
            out.I32(cell->CellWidth());
            out.Rect(cell->CellRect());
            out.Rect(cell->TextRect());
            out.I32(cell->DragCellHeight());
            out.I32(cell->MinCellHeight());
            out.I32(cell->RequiredCellHeight());
            out.Bool(cell->LeftLine());
            out.I32(cell->LeftLineWidth());
            out.Bool(cell->TopLine());
            out.I32(cell->TopLineWidth());
            out.Bool(cell->RightLine());
            out.I32(cell->RightLineWidth());
            out.Bool(cell->BottomLine());
            out.I32(cell->BottomLineWidth());
            out.I32(cell->Diagonal());
            out.I32(qint32(cell->TextColor()));
            out.I32(qint32(cell->BackColor()));
            out.I32(cell->HorzAlign());
            out.I32(cell->VertAlign());
            out.Text(resolveText ? (*resolveText)(*cell) : cell->CellText());
            out.Text(resolveText ? QString() : cell->CellDispFormat());
            // A picture flag always has its picture behind it.
            const bool picture = cell->HasPicture() && !cell->CellPicture().IsEmpty();
            out.Bool(picture);
            // No length is written before the bitmap; the reader gets it from the bitmap's own
            // bytes through BlockLength. A wrongly set flag would therefore shift everything that
            // follows.
            if (picture)
                out.Raw(cell->CellPicture().BmpBytes());
            out.Font(cell->LogFont());
            // A cell without an owner, or with one outside this table, gets -1, -1, which the
            // reader accepts as no owner.
            const auto owner = cell->OwnerCell() ? positions.find(cell->OwnerCell()) : positions.end();
            out.I32(owner != positions.end() ? owner->first : -1);
            out.I32(owner != positions.end() ? owner->second : -1);
            // The references are gathered first because their count precedes them, and cells
            // outside the table have to be left out of that count too.
            QList<QPair<int, int>> owned;
            for (const TReportCell* c : cell->OwnedCells()) {
                const auto at = positions.find(c);
                if (at != positions.end())
                    owned.append(*at);
            }
            out.I32(qint32(owned.size()));
            for (const auto& [ownedLine, ownedCell] : owned) {
                out.I32(ownedLine);
                out.I32(ownedCell);
            }
        }
    }
    out.I32(page.PaperSize);
    out.I32(page.PaperOrientation);
    out.I32(page.PaperLength);
    out.I32(page.PaperWidth);
    out.I32(page.HeaderLineCount);
    return out.Take();
}

// ---- reading -------------------------------------------------------------------------

// Never reads past the end; the first failure stays, with its offset.
class TStreamCursor {
public:
    // Keeps a pointer into the caller's bytes and copies nothing, so the array must outlive the
    // cursor and stay unchanged while it is in use.
    explicit TStreamCursor(const QByteArray& bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}

    qint64 Offset() const { return m_offset; }
    qint64 Remaining() const { return m_size - m_offset; }
    const char* Here() const { return m_data + m_offset; }
    const TStreamError& Error() const { return m_error; }
    bool Failed() const { return !m_error.Ok(); }

    // Returns false in either case, so a reading method can end with it directly. Later failures
    // do not overwrite the first kind and offset.
    bool Fail(TStreamErrorKind kind, qint64 offset)
    {
        if (m_error.Ok())
            m_error = {kind, offset};
        return false;
    }
    // Running out of data is reported at the end of the stream, not where the value began. The
    // offset does not move, so a failed read consumes nothing. The count must not be negative, as
    // a negative one would pass; callers check lengths first.
    bool Need(qint64 n) { return n <= Remaining() ? true : Fail(TStreamErrorKind::Truncated, m_size); }

    bool U8(quint8& v)
    {
        if (!Need(1))
            return false;
        v = quint8(m_data[m_offset++]);
        return true;
    }
    bool U16(quint16& v)
    {
        if (!Need(2))
            return false;
        // Unsigned bytes are needed here: with a signed char, a byte such as AA would extend its
        // sign over the other bits when combined.
        const auto* b = reinterpret_cast<const unsigned char*>(Here());
        v = quint16(b[0] | (b[1] << 8));
        m_offset += 2;
        return true;
    }
    bool I32(qint32& v)
    {
        if (!Need(4))
            return false;
        const auto* b = reinterpret_cast<const unsigned char*>(Here());
        v = qint32(quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24));
        m_offset += 4;
        return true;
    }
    // Any byte but 0 is true.
    bool Bool(bool& v)
    {
        quint8 b = 0;
        if (!U8(b))
            return false;
        v = b != 0;
        return true;
    }
    // Takes an integer between low and GeometryLimit, both included. With the default low, -65535
    // passes and 65536 is refused. The error names the offset where the value starts, which is why
    // it is noted before the read.
    bool Geometry(qint32& v, qint32 low = -GeometryLimit)
    {
        const qint64 at = m_offset;
        if (!I32(v))
            return false;
        return (v >= low && v <= GeometryLimit) ? true : Fail(TStreamErrorKind::ValueOutOfRange, at);
    }
    bool Rect(TReportRect& r) { return Geometry(r.Left) && Geometry(r.Top) && Geometry(r.Right) && Geometry(r.Bottom); }
    bool Bytes(qint64 n, QByteArray& out)
    {
        if (!Need(n))
            return false;
        // Makes a copy of its own, so the result does not depend on the cursor's buffer. The size
        // is checked beforehand, so no memory is taken for bytes that are not there.
        out = QByteArray(Here(), qsizetype(n));
        m_offset += n;
        return true;
    }
    // A length first, at most the cap, then that many GBK bytes.
    bool Text(QString& text)
    {
        const qint64 at = m_offset;
        qint32 length = 0;
        if (!I32(length))
            return false;
        // Checked before the bytes are touched. The error points at the length field, while a
        // valid length that runs past the stream is reported as truncated by Bytes.
        if (length < 0 || length > ReportTextCap)
            return Fail(TStreamErrorKind::LengthOutOfRange, at);
        QByteArray bytes;
        if (!Bytes(length, bytes))
            return false;
        text = FromGbk(bytes);
        return true;
    }
    bool Font(TLogFont& f)
    {
        // One check covers the whole font, so the results of the reads below can be ignored and
        // the memcpy stays within the stream. TLogFont::Size must match the bytes taken here.
        if (!Need(TLogFont::Size))
            return false;
        qint32 height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
        I32(height);
        I32(width);
        I32(escapement);
        I32(orientation);
        I32(weight);
        f.Height = height;
        f.Width = width;
        f.Escapement = escapement;
        f.Orientation = orientation;
        f.Weight = weight;
        for (quint8* b : {&f.Italic, &f.Underline, &f.StrikeOut, &f.CharSet, &f.OutPrecision, &f.ClipPrecision,
                          &f.Quality, &f.PitchAndFamily})
            U8(*b);
        std::memcpy(f.FaceName.data(), Here(), f.FaceName.size());
        m_offset += qint64(f.FaceName.size());
        return true;
    }

private:
    const char* m_data;
    qint64 m_size;
    qint64 m_offset = 0;
    TStreamError m_error;
};

// An owned-cell reference as read, kept with its byte offset so that a merge conflict found after
// parsing can still be reported at the reference that caused it.
struct TCellRef {
    int Line;
    int Cell;
    qint64 Offset;
};

} // namespace

QByteArray TReportStreamWriter::Write(const TReportTable& table) { return writeTable(table, nullptr); }

QByteArray TReportStreamWriter::WritePage(const TReportTable& page, const std::function<QString(const TReportCell&)>& resolveText)
{
    // An empty callback falls back to the stored text. The pointer passed on is still not null, so
    // display formats are dropped in that case too. The local function only has to live until
    // writeTable returns.
    const std::function<QString(const TReportCell&)> resolve =
        resolveText ? resolveText : [](const TReportCell& cell) { return cell.CellText(); };
    return writeTable(page, &resolve);
}

int TReportStreamReader::CellRecordSize(quint16 mark)
{
    // Geometry 60, borders 20, diagonals to alignment 20, text length 4, font 60, owner
    // reference and owned count 12; then the format length and the picture flag.
    const int base = 176;
    // Gives 176 for 0xAA55, 180 for 0xAA56 and 181 for 0xAA57: a cell with empty texts, no picture
    // and no owned cells. It must not exceed the true minimum, or Read would refuse good streams
    // of small cells.
    return base + (mark >= ReportFormat56 ? 4 : 0) + (mark >= ReportFormat57 ? 1 : 0);
}

TStreamError TReportStreamReader::Read(TReportTable& destination, bool keepDisplayFormats)
{
    m_bytesRead = 0;
    TStreamCursor in(m_bytes);
    if (!in.U16(m_mark))
        return in.Error();
    if (m_mark != ReportFormat55 && m_mark != ReportFormat56 && m_mark != ReportFormat57)
        return {TStreamErrorKind::BadMark, 0};

    // Filled in place of the destination. Each early return below drops this table with whatever
    // was read so far, and that is how a refused stream leaves the caller's table alone.
    TReportTable table;
    TReportPageSetup& page = table.Page();
    const qint64 zoomAt = in.Offset();
    if (!in.I32(page.Zoom))
        return in.Error();
    if (page.Zoom < 1 || page.Zoom > ZoomLimit)
        return {TStreamErrorKind::ValueOutOfRange, zoomAt};
    for (qint32* v : {&page.PageWidth, &page.PageHeight, &page.PageLeftMargin, &page.PageTopMargin,
                      &page.PageRightMargin, &page.PageBottomMargin, &page.LeftMarginMm, &page.TopMarginMm,
                      &page.RightMarginMm, &page.BottomMarginMm}) {
        if (!in.Geometry(*v))
            return in.Error();
    }
    if (!in.U8(page.PageFormatKeep1) || !in.I32(page.PageFormatKeep2) || !in.I32(page.PageFormatKeep3))
        return in.Error();

    // Counts are checked against what the rest of the stream can hold before anything
    // is made from them.
    const qint64 countAt = in.Offset();
    qint32 lineCount = 0;
    if (!in.I32(lineCount))
        return in.Error();
    // Each line has a 4-byte count ahead, so this bounds the reserve below and guarantees that the
    // count reads in the loop cannot run out of data.
    if (lineCount < 0 || qint64(lineCount) * 4 > in.Remaining())
        return {TStreamErrorKind::CountOutOfRange, countAt};
    const qint64 cellSize = CellRecordSize(m_mark);
    qint64 needed = TrailerSize + qint64(lineCount) * LineRecordSize;
    QList<int> cellCounts;
    cellCounts.reserve(lineCount);
    for (qint32 li = 0; li < lineCount; ++li) {
        const qint64 at = in.Offset();
        qint32 cells = 0;
        in.I32(cells);
        // The running minimum covers the trailer, the line records and the cells so far, in 64
        // bits so a huge count cannot overflow it. With 0xAA57, two lines and a first count of 1,
        // it is 20 + 64 + 181 = 265; with the 4 bytes of the second count, 269 bytes must remain.
        needed += qint64(std::max(cells, 0)) * cellSize;
        if (cells < 0 || needed + qint64(lineCount - 1 - li) * 4 > in.Remaining())
            return {TStreamErrorKind::CountOutOfRange, at};
        cellCounts.append(cells);
    }
    int totalCells = 0;
    for (int li = 0; li < lineCount; ++li) {
        TReportLine* line = table.AppendLine(std::make_unique<TReportLine>());
        for (int ci = 0; ci < cellCounts[li]; ++ci)
            line->AppendCell(std::make_unique<TReportCell>());
        totalCells += cellCounts[li];
    }

    // Merges are only collected while parsing, one list per cell in reading order, and are linked
    // once they have been checked together.
    QList<QList<TCellRef>> ownedLists(totalCells);
    QList<qint64> ownedCountAt(totalCells);
    const auto inTable = [&](qint32 line, qint32 cell) {
        return line >= 0 && line < lineCount && cell >= 0 && cell < cellCounts[line];
    };

    int flat = 0;
    for (int li = 0; li < lineCount; ++li) {
        TReportLine* line = table.Line(li);
        // The stored line index is taken without a range check, as is the cell index below;
        // references are resolved by position and do not use either.
        if (!in.I32(line->m_lineIndex) || !in.Geometry(line->m_minHeight) || !in.Geometry(line->m_dragHeight)
            || !in.Geometry(line->m_lineTop) || !in.Rect(line->m_lineRect))
            return in.Error();
        for (int ci = 0; ci < cellCounts[li]; ++ci, ++flat) {
            TReportCell* c = line->Cell(ci);
            qint32 textColor = 0, backColor = 0;
            // The chain stops at the first failure and runs in stream order, so reordering its
            // terms changes the format. Border widths have 0 as their lower limit, while other
            // geometry may be negative.
            if (!in.Geometry(c->m_leftMarginInCell) || !in.I32(c->m_cellIndex) || !in.Geometry(c->m_cellLeft)
                || !in.Geometry(c->m_cellWidth) || !in.Rect(c->m_cellRect) || !in.Rect(c->m_textRect)
                || !in.Geometry(c->m_dragCellHeight) || !in.Geometry(c->m_minCellHeight)
                || !in.Geometry(c->m_requiredCellHeight) || !in.Bool(c->m_leftLine) || !in.Geometry(c->m_leftLineWidth, 0)
                || !in.Bool(c->m_topLine) || !in.Geometry(c->m_topLineWidth, 0) || !in.Bool(c->m_rightLine)
                || !in.Geometry(c->m_rightLineWidth, 0) || !in.Bool(c->m_bottomLine)
                || !in.Geometry(c->m_bottomLineWidth, 0) || !in.I32(c->m_diagonal) || !in.I32(textColor)
                || !in.I32(backColor) || !in.I32(c->m_horzAlign) || !in.I32(c->m_vertAlign) || !in.Text(c->m_cellText))
                return in.Error();
            c->m_textColor = TColorRef(textColor);
            c->m_backColor = TColorRef(backColor);
            if (m_mark >= ReportFormat56) {
                if (!in.Text(c->m_cellDispFormat))
                    return in.Error();
                // The format has to be read even when it is not wanted, to bring the cursor to the
                // next field; only then is it dropped.
                if (!keepDisplayFormats)
                    c->m_cellDispFormat.clear();
            }
            if (m_mark >= ReportFormat57) {
                if (!in.Bool(c->m_hasPicture))
                    return in.Error();
                if (c->m_hasPicture) {
                    const qint64 at = in.Offset();
                    // A negative result means no bitmap length could be told. A length beyond the
                    // remaining bytes is caught by Bytes.
                    const qint64 length = TReportPicture::BlockLength(in.Here(), in.Remaining());
                    if (length < 0)
                        return {TStreamErrorKind::BadPicture, at};
                    QByteArray bmp;
                    if (!in.Bytes(length, bmp))
                        return in.Error();
                    c->m_cellPicture.SetBmpBytes(bmp);
                }
            }
            if (!in.Font(c->m_logFont))
                return in.Error();

            const qint64 ownerAt = in.Offset();
            qint32 ownerLine = -1, ownerCell = -1, ownedCount = 0;
            if (!in.I32(ownerLine) || !in.I32(ownerCell))
                return in.Error();
            // A negative line or cell means no owner. The pair is not stored, since the links come
            // from the owned lists.
            if (ownerLine >= 0 && ownerCell >= 0 && !inTable(ownerLine, ownerCell))
                return {TStreamErrorKind::BadReference, ownerAt};
            ownedCountAt[flat] = in.Offset();
            if (!in.I32(ownedCount))
                return in.Error();
            // A cell cannot own more cells than the table has, and each reference takes 8 bytes.
            // The second test also ensures that the unchecked reads in the loop have their data.
            if (ownedCount < 0 || ownedCount > totalCells || qint64(ownedCount) * 8 > in.Remaining())
                return {TStreamErrorKind::CountOutOfRange, ownedCountAt[flat]};
            QList<TCellRef>& owned = ownedLists[flat];
            owned.reserve(ownedCount);
            for (qint32 k = 0; k < ownedCount; ++k) {
                const qint64 at = in.Offset();
                qint32 ol = 0, oc = 0;
                in.I32(ol);
                in.I32(oc);
                if (!inTable(ol, oc))
                    return {TStreamErrorKind::BadReference, at};
                owned.append({ol, oc, at});
            }
        }
    }
    if (!in.I32(page.PaperSize) || !in.I32(page.PaperOrientation) || !in.I32(page.PaperLength)
        || !in.I32(page.PaperWidth) || !in.I32(page.HeaderLineCount))
        return in.Error();

    // The owned lists decide the merges: each cell is owned at most once, never by
    // itself, and a cell that owns is not owned.
    QList<int> lineStart(lineCount + 1, 0);
    for (int li = 0; li < lineCount; ++li)
        lineStart[li + 1] = lineStart[li] + cellCounts[li];
    QList<int> ownerOf(totalCells, -1);
    for (int x = 0; x < totalCells; ++x) {
        for (const TCellRef& ref : std::as_const(ownedLists[x])) {
            const int y = lineStart[ref.Line] + ref.Cell;
            // A cell listed twice by the same owner is refused here as well, because its first
            // entry has already set ownerOf.
            if (y == x || ownerOf[y] >= 0)
                return {TStreamErrorKind::MergeConflict, ref.Offset};
            ownerOf[y] = x;
        }
    }
    // Needs a pass of its own: a cell that owns others may be claimed by a cell further on, so
    // ownerOf has to be complete first.
    for (int x = 0; x < totalCells; ++x) {
        if (!ownedLists[x].isEmpty() && ownerOf[x] >= 0)
            return {TStreamErrorKind::MergeConflict, ownedCountAt[x]};
    }
    // Nothing can be refused from here on, so the pointers are set in both directions without a
    // way back.
    flat = 0;
    for (int li = 0; li < lineCount; ++li) {
        for (int ci = 0; ci < cellCounts[li]; ++ci, ++flat) {
            TReportCell* owner = table.Line(li)->Cell(ci);
            for (const TCellRef& ref : std::as_const(ownedLists[flat])) {
                TReportCell* owned = table.Line(ref.Line)->Cell(ref.Cell);
                owned->m_ownerCell = owner;
                owner->m_ownedCells.append(owned);
            }
        }
    }

    // Set only on success and reset at the start of Read, so it stays 0 after a refusal. Bytes
    // behind the trailer are not counted and are no error.
    m_bytesRead = in.Offset();
    // Moving the table hands over the line objects themselves, so the owner and owned pointers
    // just set remain valid.
    destination = std::move(table);
    return {};
}

QString ReportReaderMessage(TReportReader reader)
{
    switch (reader) {
    case TReportReader::Control:
        return QStringLiteral("格式不正确");
    case TReportReader::TemplateFile:
        return QStringLiteral("打开报表错误");
    case TReportReader::TemplateStream:
    case TReportReader::Page:
        break;
    }
    // Reached by the template stream and page readers through the break, so the function returns a
    // message for them without a default case.
    return QStringLiteral("格式不正确...");
}

namespace {

// The common path of the four readers: position the device, read it to its end, parse, then apply
// what differs by reader. The page reader drops display formats and the control resets the zoom.
TReportLoad readDevice(TReportReader reader, QIODevice& device, qint64 position, TReportTable& table)
{
    const auto refused = [reader](TStreamError error) { return TReportLoad{error, ReportReaderMessage(reader)}; };
    // A sequential device cannot seek, so position is ignored there and reading starts where the
    // device stands.
    if (!device.isReadable() || (!device.isSequential() && !device.seek(position)))
        return refused({TStreamErrorKind::FileError, 0});
    TReportStreamReader in(device.readAll());
    const TStreamError error = in.Read(table, reader != TReportReader::Page);
    if (!error.Ok())
        return refused(error);
    // readAll went to the end of the device, so it is put back right behind the table, where a
    // caller can go on reading what follows.
    if (!device.isSequential())
        device.seek(position + in.BytesRead());
    if (reader == TReportReader::Control)
        table.Page().Zoom = 100;
    return {};
}

bool writeDevice(QIODevice& device, qint64 position, const QByteArray& bytes)
{
    if (!device.isWritable() || (!device.isSequential() && !device.seek(position)))
        return false;
    // A short write or the -1 of a failed one differs from the size, so both give false. Bytes
    // already written are not taken back.
    return device.write(bytes) == bytes.size();
}

} // namespace

TReportLoad ReadControlTable(QIODevice& device, qint64 position, TReportTable& table)
{
    return readDevice(TReportReader::Control, device, position, table);
}

TReportLoad ReadTemplateFile(const QString& fileName, TReportTable& table)
{
    QFile file(fileName);
    // A file that does not open gets the same message as one with bad content; only the error kind
    // tells them apart.
    if (!file.open(QIODevice::ReadOnly))
        return {{TStreamErrorKind::FileError, 0}, ReportReaderMessage(TReportReader::TemplateFile)};
    return readDevice(TReportReader::TemplateFile, file, 0, table);
}

TReportLoad ReadTemplateStream(QIODevice& device, qint64 position, TReportTable& table)
{
    return readDevice(TReportReader::TemplateStream, device, position, table);
}

TReportLoad ReadPageStream(QIODevice& device, qint64 position, TReportTable& table)
{
    return readDevice(TReportReader::Page, device, position, table);
}

bool WriteTableStream(QIODevice& device, qint64 position, const TReportTable& table)
{
    return writeDevice(device, position, TReportStreamWriter::Write(table));
}

bool WritePageStream(QIODevice& device, qint64 position, const TReportTable& page,
                     const std::function<QString(const TReportCell&)>& resolveText)
{
    return writeDevice(device, position, TReportStreamWriter::WritePage(page, resolveText));
}
