#include "BiffScanUnit.h"

#include <QHash>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

enum : quint16 {
    RecFormula = 0x0006,
    RecEof = 0x000A,
    RecDateMode = 0x0022,
    RecFilePass = 0x002F,
    RecCodePage = 0x0042,
    RecBoundSheet = 0x0085,
    RecMulRk = 0x00BD,
    RecXf = 0x00E0,
    RecNumber = 0x0203,
    RecBoolErr = 0x0205,
    RecString = 0x0207,
    RecRk = 0x027E,
    RecFormat = 0x041E,
    RecFormat5 = 0x001E,
    RecBof = 0x0809,
    RecDimension = 0x0200,
    RecBlank = 0x0201,
    RecMulBlank = 0x00BE,
    RecLabel = 0x0204,
    RecRString = 0x00D6,
    RecLabelSst = 0x00FD,
    RecSst = 0x00FC,
    RecContinue = 0x003C,
};

struct TRecord {
    quint16 Type = 0;
    const uchar* Data = nullptr;
    int Size = 0;
    quint16 u16(int at) const { return at + 2 <= Size ? qFromLittleEndian<quint16>(Data + at) : 0; }
    quint32 u32(int at) const { return at + 4 <= Size ? qFromLittleEndian<quint32>(Data + at) : 0; }
    double f64(int at) const
    {
        if (at + 8 > Size)
            return 0;
        const quint64 bits = qFromLittleEndian<quint64>(Data + at);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
};

class TRecordCursor {
public:
    TRecordCursor(const QByteArray& stream, qint64 at) : m_stream(stream), m_at(at) {}
    bool Next(TRecord* r)
    {
        if (m_at < 0 || m_at + 4 > m_stream.size())
            return false;
        const auto* p = reinterpret_cast<const uchar*>(m_stream.constData()) + m_at;
        r->Type = qFromLittleEndian<quint16>(p);
        r->Size = qFromLittleEndian<quint16>(p + 2);
        if (m_at + 4 + r->Size > m_stream.size())
            return false;
        r->Data = p + 4;
        m_at += 4 + r->Size;
        return true;
    }

private:
    const QByteArray& m_stream;
    qint64 m_at;
};

double rkValue(quint32 rk)
{
    double value;
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

// An XLUnicodeString (BIFF8) at at: 16-bit count, flags, then Latin-1 or UTF-16LE characters.
QString unicodeString(const TRecord& r, int at, bool countIs16)
{
    const int count = countIs16 ? r.u16(at) : (at < r.Size ? r.Data[at] : 0);
    at += countIs16 ? 2 : 1;
    if (at >= r.Size)
        return QString();
    const uchar flags = r.Data[at++];
    if (flags & 0x08)
        at += 2; // rich-text run count
    if (flags & 0x04)
        at += 4; // extended data size
    if (flags & 0x01) {
        const int chars = std::min(count, std::max(0, (r.Size - at) / 2));
        QString s(chars, Qt::Uninitialized);
        for (int i = 0; i < chars; ++i)
            s[i] = QChar(qFromLittleEndian<quint16>(r.Data + at + 2 * i));
        return s;
    }
    const int chars = std::min(count, std::max(0, r.Size - at));
    return QString::fromLatin1(reinterpret_cast<const char*>(r.Data + at), chars);
}

// The encoding of a BIFF5 workbook's byte strings, by its CODEPAGE.
const char* codePageName(int codePage)
{
    switch (codePage) {
    case 936:
        return "GB18030";
    case 950:
        return "Big5";
    case 932:
        return "Shift_JIS";
    case 949:
        return "EUC-KR";
    case 874:
        return "windows-874";
    case 0x8001:
        return "windows-1252";
    default:
        if (codePage >= 1250 && codePage <= 1258) {
            static const char* const windows[] = {"windows-1250", "windows-1251", "windows-1252",
                                                  "windows-1253", "windows-1254", "windows-1255",
                                                  "windows-1256", "windows-1257", "windows-1258"};
            return windows[codePage - 1250];
        }
        return nullptr;
    }
}

QString byteString(const TRecord& r, int at, int count, int codePage)
{
    count = std::min(count, std::max(0, r.Size - at));
    const QByteArray bytes(reinterpret_cast<const char*>(r.Data + at), count);
    if (const char* name = codePageName(codePage)) {
        QStringDecoder decoder(name);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

} // namespace

namespace {

constexpr int MaxRecordSize = 8224;

// Whether the string at at (count, flags, characters) fits in the record.
bool stringFits(const TRecord& r, int at, bool countIs16, bool biff8)
{
    const int count = countIs16 ? (at + 2 <= r.Size ? r.u16(at) : -1) : (at < r.Size ? r.Data[at] : -1);
    if (count < 0)
        return false;
    at += countIs16 ? 2 : 1;
    if (!biff8)
        return at + count <= r.Size;
    if (at >= r.Size)
        return count == 0;
    const uchar flags = r.Data[at++];
    if (flags & ~0x0D)
        return false;
    if (flags & 0x08)
        at += 2;
    if (flags & 0x04)
        at += 4;
    return at + count * ((flags & 1) ? 2 : 1) <= r.Size;
}

// The SST's strings, which may run on into CONTINUE records, each within bounds.
bool sstFits(const QByteArray& stream, qint64 at, const TRecord& first, bool biff8)
{
    if (!biff8)
        return true;
    std::vector<TRecord> parts{first};
    TRecordCursor cursor(stream, at);
    TRecord r;
    while (cursor.Next(&r) && r.Type == 0x003C)
        parts.push_back(r);
    size_t part = 0;
    int pos = 8;
    const quint32 unique = first.u32(4);
    auto need = [&](int bytes) {
        while (part < parts.size() && pos >= parts[part].Size) {
            ++part;
            pos = 0;
        }
        return part < parts.size() && pos + bytes <= parts[part].Size;
    };
    for (quint32 i = 0; i < unique; ++i) {
        if (!need(3))
            return false;
        int count = parts[part].u16(pos);
        uchar flags = parts[part].Data[pos + 2];
        if (flags & ~0x0D)
            return false;
        pos += 3;
        int runs = 0, extra = 0;
        if (flags & 0x08) {
            if (!need(2))
                return false;
            runs = parts[part].u16(pos);
            pos += 2;
        }
        if (flags & 0x04) {
            if (!need(4))
                return false;
            extra = int(parts[part].u32(pos));
            if (extra < 0 || extra > int(stream.size()))
                return false;
            pos += 4;
        }
        while (count > 0) {
            if (pos >= parts[part].Size) {
                // The characters start in the next CONTINUE, after a flags byte of their own.
                if (++part >= parts.size() || parts[part].Size < 1)
                    return false;
                flags = (flags & ~1) | (parts[part].Data[0] & 1);
                pos = 1;
                continue;
            }
            const int width = (flags & 1) ? 2 : 1;
            const int room = (parts[part].Size - pos) / width;
            if (room <= 0)
                return false;
            const int take = std::min(room, count);
            pos += take * width;
            count -= take;
            if (count > 0) {
                // A string that goes on in the next CONTINUE starts it with a new flags byte.
                ++part;
                pos = 0;
                if (part >= parts.size() || parts[part].Size < 1)
                    return false;
                flags = (flags & ~1) | (parts[part].Data[0] & 1);
                pos = 1;
            }
        }
        qint64 skip = qint64(runs) * 4 + extra;
        while (skip > 0) {
            if (part >= parts.size())
                return false;
            const qint64 room = parts[part].Size - pos;
            if (skip <= room) {
                pos += int(skip);
                skip = 0;
            } else {
                skip -= room;
                ++part;
                pos = 0;
            }
        }
    }
    return true;
}

// The records FreeXL interprets, checked before the file is handed to it:
// FreeXL trusts their lengths, counts and placement. Every record lies in the
// stream; the globals come first and the sheets follow, each a BOF..EOF
// substream where a sheet's position names one; only zero padding follows the
// last; each interpreted record has its exact size, its strings fit, the one
// SST is consistent with its CONTINUE records and every cell lies inside its
// sheet's DIMENSION.
bool streamSound(const QByteArray& stream, bool biff8, QString* reason)
{
    auto refuse = [&](const char* what, quint16 type) {
        *reason = QStringLiteral("damaged BIFF stream: %1 (record 0x%2)")
                      .arg(QLatin1String(what))
                      .arg(type, 4, 16, QLatin1Char('0'));
        return false;
    };
    TRecordCursor cursor(stream, 0);
    TRecord r;
    qint64 at = 0;
    int depth = 0;        // BOF nesting
    int substreams = 0;   // top-level BOFs met
    bool ended = false;   // after the last top-level EOF: padding only
    bool sawSst = false;
    quint32 sstCount = 0;
    quint32 dimRows = 0, dimColumns = 0;
    bool haveDimension = false;
    std::vector<qint64> sheetOffsets, bofOffsets;
    const int xfSize = biff8 ? 20 : 16;
    auto cellInside = [&](quint16 row, quint16 column) {
        return haveDimension && row < dimRows && column < dimColumns;
    };
    while (at + 4 <= stream.size()) {
        const qint64 start = at;
        if (!cursor.Next(&r))
            return refuse("a record runs past the stream", 0);
        at += 4 + r.Size;
        if (ended) {
            if (r.Type != 0 || r.Size != 0) {
                // Bytes after the last sheet must be padding.
                for (int i = 0; i < r.Size; ++i)
                    if (r.Data[i])
                        return refuse("data after the last sheet", r.Type);
                if (r.Type != 0)
                    return refuse("data after the last sheet", r.Type);
            }
            continue;
        }
        if (r.Size > MaxRecordSize)
            return refuse("oversized record", r.Type);
        if (r.Type == RecBof) {
            // The globals' BOF gives the version; a sheet's may say the other one.
            const quint16 version = r.u16(0);
            if (r.Size < 4 || (substreams == 0 && version != (biff8 ? 0x0600 : 0x0500))
                || (version != 0x0500 && version != 0x0600))
                return refuse("BOF of another version", r.Type);
            if (depth == 0) {
                bofOffsets.push_back(start);
                ++substreams;
                haveDimension = false;
                if ((substreams == 1) != (r.u16(2) == 0x0005))
                    return refuse("globals not first", r.Type);
            }
            if (++depth > 3)
                return refuse("nesting too deep", r.Type);
            continue;
        }
        if (depth == 0)
            return refuse("a record outside any substream", r.Type);
        if (r.Type == RecEof) {
            if (--depth == 0 && qint64(substreams) - 1 >= qint64(sheetOffsets.size()))
                ended = true;
            continue;
        }
        if (depth > 1) {
            // Inside a chart or other substream embedded in a sheet: nobody reads it.
            continue;
        }
        const bool globals = substreams == 1;
        bool fits = true;
        switch (r.Type) {
        case 0x0009:
        case 0x0209:
        case 0x0409:
            fits = false; // a substream of the older BIFF versions
            break;
        case RecCodePage:
        case RecDateMode:
            fits = globals && r.Size == 2;
            break;
        case RecBoundSheet:
            fits = globals && r.Size >= 6 && stringFits(r, 6, false, biff8);
            if (fits)
                sheetOffsets.push_back(r.u32(0));
            break;
        case RecFormat:
        case RecFormat5:
            fits = globals && r.Size >= 2 && stringFits(r, 2, biff8, biff8);
            break;
        case RecXf:
            fits = globals && r.Size == xfSize;
            break;
        case 0x00FC: // SST
            fits = globals && !sawSst && r.Size >= 8 && sstFits(stream, at, r, biff8);
            sawSst = true;
            sstCount = r.u32(4);
            break;
        case 0x003C: // CONTINUE: goes on with the record before it (SST, drawings, notes)
            continue;
        case 0x0200: // DIMENSION
            if (globals || r.Size != (biff8 ? 14 : 10)) {
                fits = false;
                break;
            }
            dimRows = biff8 ? r.u32(4) : r.u16(2);
            dimColumns = biff8 ? r.u16(10) : r.u16(6);
            fits = dimRows <= 65536 && dimColumns <= 256 && !haveDimension;
            haveDimension = true;
            break;
        case RecNumber:
            fits = !globals && r.Size == 14 && cellInside(r.u16(0), r.u16(2));
            break;
        case RecRk:
            fits = !globals && r.Size == 10 && cellInside(r.u16(0), r.u16(2));
            break;
        case RecBoolErr:
            fits = !globals && r.Size == 8 && cellInside(r.u16(0), r.u16(2));
            break;
        case 0x0201: // BLANK
            fits = !globals && r.Size == 6 && cellInside(r.u16(0), r.u16(2));
            break;
        case RecMulRk:
        case 0x00BE: { // MULBLANK
            const int width = r.Type == RecMulRk ? 6 : 2;
            fits = !globals && r.Size >= 6 + width && (r.Size - 6) % width == 0;
            if (fits) {
                const int count = (r.Size - 6) / width;
                const quint16 first = r.u16(2), last = r.u16(r.Size - 2);
                fits = last == first + count - 1 && cellInside(r.u16(0), first) && cellInside(r.u16(0), last);
            }
            break;
        }
        case 0x00FD: // LABELSST
            fits = !globals && r.Size == 10 && sawSst && r.u32(6) < sstCount && cellInside(r.u16(0), r.u16(2));
            break;
        case 0x0204: // LABEL
        case 0x00D6: // RSTRING
            fits = !globals && r.Size >= 6 && stringFits(r, 6, true, biff8) && cellInside(r.u16(0), r.u16(2));
            break;
        case RecFormula:
            fits = !globals && r.Size >= (biff8 ? 22 : 20) && cellInside(r.u16(0), r.u16(2));
            break;
        case RecString:
            fits = !globals && stringFits(r, 0, true, biff8);
            break;
        case 0x0208: // ROW
            fits = !globals && r.Size == 16;
            break;
        default:
            break;
        }
        if (!fits)
            return refuse("malformed or misplaced record", r.Type);
    }
    if (!ended)
        return refuse("a substream without its end", 0);
    // Each sheet position a BOUNDSHEET names is one of the substreams.
    for (qint64 offset : sheetOffsets)
        if (std::find(bofOffsets.begin() + 1, bofOffsets.end(), offset) == bofOffsets.end())
            return refuse("a sheet position that is no substream", RecBoundSheet);
    if (qint64(bofOffsets.size()) - 1 != qint64(sheetOffsets.size()))
        return refuse("sheets and substreams do not match", RecBoundSheet);
    return true;
}

// The SST's strings (BIFF8), read across its CONTINUE records; a string cut
// short ends the list there.
std::vector<QString> readSst(const QByteArray& stream, qint64 after, const TRecord& first)
{
    std::vector<TRecord> parts{first};
    TRecordCursor cursor(stream, after);
    TRecord r;
    while (cursor.Next(&r) && r.Type == RecContinue)
        parts.push_back(r);
    std::vector<QString> strings;
    size_t part = 0;
    int pos = 8;
    auto need = [&](int bytes) {
        while (part < parts.size() && pos >= parts[part].Size) {
            ++part;
            pos = 0;
        }
        return part < parts.size() && pos + bytes <= parts[part].Size;
    };
    const quint32 unique = std::min<quint32>(first.u32(4), quint32(stream.size()));
    for (quint32 i = 0; i < unique; ++i) {
        if (!need(3))
            break;
        int count = parts[part].u16(pos);
        uchar flags = parts[part].Data[pos + 2];
        pos += 3;
        qint64 skip = 0;
        if ((flags & 0x08) && need(2)) {
            skip += qint64(parts[part].u16(pos)) * 4;
            pos += 2;
        }
        if ((flags & 0x04) && need(4)) {
            skip += parts[part].u32(pos);
            pos += 4;
        }
        QString text;
        while (count > 0) {
            if (pos >= parts[part].Size) {
                // The characters go on in the next CONTINUE, after a flags byte of their own.
                if (++part >= parts.size() || parts[part].Size < 1)
                    break;
                flags = (flags & ~1) | (parts[part].Data[0] & 1);
                pos = 1;
                continue;
            }
            const TRecord& q = parts[part];
            const int width = (flags & 1) ? 2 : 1;
            const int take = std::min(count, (q.Size - pos) / width);
            if (take <= 0)
                break;
            if (width == 2) {
                for (int k = 0; k < take; ++k)
                    text += QChar(qFromLittleEndian<quint16>(q.Data + pos + 2 * k));
            } else {
                text += QString::fromLatin1(reinterpret_cast<const char*>(q.Data + pos), take);
            }
            pos += take * width;
            count -= take;
        }
        strings.push_back(text);
        if (count > 0)
            break;
        while (skip > 0 && part < parts.size()) {
            const qint64 room = parts[part].Size - pos;
            if (skip <= room) {
                pos += int(skip);
                skip = 0;
            } else {
                skip -= room;
                ++part;
                pos = 0;
            }
        }
    }
    return strings;
}

// The row and the first and last columns a cell record covers.
bool cellSpan(const TRecord& r, quint16* row, quint16* first, quint16* last)
{
    switch (r.Type) {
    case RecNumber:
    case RecRk:
    case RecBoolErr:
    case RecBlank:
    case RecLabelSst:
    case RecLabel:
    case RecRString:
    case RecFormula:
        if (r.Size < 4)
            return false;
        *row = r.u16(0);
        *first = *last = r.u16(2);
        return true;
    case RecMulRk:
    case RecMulBlank:
        if (r.Size < 6)
            return false;
        *row = r.u16(0);
        *first = r.u16(2);
        *last = std::max(*first, r.u16(r.Size - 2));
        return true;
    default:
        return false;
    }
}

} // namespace

bool ScanBiff(const QByteArray& stream, TBiffScan* scan, QString* reason, bool readTexts)
{
    TRecordCursor globals(stream, 0);
    TRecord r;
    if (!globals.Next(&r) || r.Type != RecBof || r.Size < 4 || (r.u16(0) != 0x0600 && r.u16(0) != 0x0500)) {
        *reason = QStringLiteral("no BIFF5/8 workbook globals");
        return false;
    }
    const bool biff8 = r.u16(0) == 0x0600;
    if (!streamSound(stream, biff8, reason))
        return false;
    int codePage = 1252;
    QHash<int, QString> formats;
    std::vector<quint16> xfFormats;
    qint64 sheetAt = -1;
    qint64 at = 4 + r.Size;
    while (globals.Next(&r) && r.Type != RecEof) {
        at += 4 + r.Size;
        switch (r.Type) {
        case RecDateMode:
            scan->Date1904 = r.u16(0) == 1;
            break;
        case RecFilePass:
            scan->Encrypted = true;
            break;
        case RecCodePage:
            codePage = r.u16(0);
            break;
        case RecFormat:
        case RecFormat5:
            if (biff8)
                formats.insert(r.u16(0), unicodeString(r, 2, true));
            else if (r.Size >= 3)
                formats.insert(r.u16(0), byteString(r, 3, r.Data[2], codePage));
            break;
        case RecXf:
            if (r.Size >= 4 && xfFormats.size() < 65536)
                xfFormats.push_back(r.u16(2));
            break;
        case RecBoundSheet:
            if (r.Size >= 7) {
                if (sheetAt < 0 && r.Data[5] == 0) {
                    sheetAt = r.u32(0);
                    scan->SheetIndex = int(scan->SheetNames.size());
                }
                scan->SheetNames << (biff8 ? unicodeString(r, 6, false) : byteString(r, 7, r.Data[6], codePage));
            }
            break;
        case RecSst:
            if (readTexts && biff8 && scan->Texts.empty())
                scan->Texts = readSst(stream, at, r);
            break;
        default:
            break;
        }
    }
    if (scan->Encrypted) {
        *reason = QStringLiteral("encrypted workbook");
        return false;
    }
    if (sheetAt < 0) {
        *reason = scan->SheetNames.isEmpty() ? QStringLiteral("no worksheet in the workbook")
                                             : QStringLiteral("no worksheet in the workbook, only chart or macro sheets");
        return false;
    }
    scan->XfClass.reserve(xfFormats.size());
    for (quint16 id : xfFormats) {
        const auto it = formats.constFind(id);
        scan->XfClass.push_back(it != formats.constEnd() ? ClassifyFormatCode(*it) : ClassifyBuiltInFormat(id));
    }
    const qint64 sharedStrings = qint64(scan->Texts.size());

    TRecordCursor sheet(stream, sheetAt);
    if (!sheet.Next(&r) || r.Type != RecBof) {
        *reason = QStringLiteral("the first worksheet cannot be read");
        return false;
    }
    // A cell record takes 10 bytes at least, MULRK cells 6: room for most sheets at once.
    scan->Cells.reserve(size_t(std::min<qint64>((stream.size() - sheetAt) / 10, qint64(1) << 22)));
    int depth = 1;
    qint64 pendingString = -1; // cell waiting for the STRING record of its formula
    auto add = [&](quint16 row, quint16 column, quint16 xf, TBiffValue kind, double value) {
        if (qint64(scan->Cells.size()) >= SheetLimits::MaxCells)
            return false;
        TBiffCell cell;
        cell.Key = quint32(row) << 16 | column;
        cell.Xf = xf;
        cell.Kind = kind;
        cell.Value = value;
        scan->Cells.push_back(cell);
        return true;
    };
    auto addText = [&](quint16 row, quint16 column, quint16 xf, const QString& text) {
        if (add(row, column, xf, TBiffValue::Label, 0) && readTexts) {
            scan->Cells.back().TextIndex = int(scan->Texts.size());
            scan->Texts.push_back(text);
        }
    };
    while (depth > 0 && sheet.Next(&r)) {
        if (r.Type == RecBof) {
            ++depth; // an embedded chart
            continue;
        }
        if (r.Type == RecEof) {
            --depth;
            continue;
        }
        if (depth != 1)
            continue;
        switch (r.Type) {
        case RecNumber:
            if (r.Size >= 14)
                add(r.u16(0), r.u16(2), r.u16(4), TBiffValue::Number, r.f64(6));
            break;
        case RecRk:
            if (r.Size >= 10)
                add(r.u16(0), r.u16(2), r.u16(4), TBiffValue::Number, rkValue(r.u32(6)));
            break;
        case RecMulRk: {
            const quint16 row = r.u16(0);
            const quint16 first = r.u16(2);
            const int count = (r.Size - 6) / 6;
            for (int i = 0; i < count; ++i)
                add(row, quint16(first + i), r.u16(4 + 6 * i), TBiffValue::Number, rkValue(r.u32(6 + 6 * i)));
            break;
        }
        case RecBoolErr:
            if (r.Size >= 8)
                add(r.u16(0), r.u16(2), r.u16(4), r.Data[7] ? TBiffValue::Error : TBiffValue::Boolean, r.Data[6]);
            break;
        case RecLabelSst:
            if (r.Size >= 10 && add(r.u16(0), r.u16(2), r.u16(4), TBiffValue::Label, 0) && readTexts
                && r.u32(6) < quint64(sharedStrings))
                scan->Cells.back().TextIndex = qint32(r.u32(6));
            break;
        case RecLabel:
        case RecRString:
            if (r.Size >= 8)
                addText(r.u16(0), r.u16(2), r.u16(4),
                        readTexts ? (biff8 ? unicodeString(r, 6, true) : byteString(r, 8, r.u16(6), codePage))
                                  : QString());
            break;
        case RecFormula: {
            if (r.Size < 14)
                break;
            pendingString = -1;
            if (r.u16(12) != 0xFFFF) {
                add(r.u16(0), r.u16(2), r.u16(4), TBiffValue::Number, r.f64(6));
                break;
            }
            switch (r.Data[6]) {
            case 0: // the text follows in a STRING record
                if (add(r.u16(0), r.u16(2), r.u16(4), TBiffValue::Text, 0))
                    pendingString = qint64(scan->Cells.size()) - 1;
                break;
            case 1:
                add(r.u16(0), r.u16(2), r.u16(4), TBiffValue::Boolean, r.Data[8]);
                break;
            case 2:
                add(r.u16(0), r.u16(2), r.u16(4), TBiffValue::Error, 0);
                break;
            case 3: // an empty text
                if (add(r.u16(0), r.u16(2), r.u16(4), TBiffValue::Text, 0)) {
                    scan->Cells.back().TextIndex = int(scan->Texts.size());
                    scan->Texts.emplace_back();
                }
                break;
            default:
                break;
            }
            break;
        }
        case RecString:
            if (pendingString >= 0 && pendingString < qint64(scan->Cells.size())) {
                scan->Cells[size_t(pendingString)].TextIndex = int(scan->Texts.size());
                scan->Texts.push_back(biff8 ? unicodeString(r, 0, true) : byteString(r, 2, r.u16(0), codePage));
            }
            pendingString = -1;
            break;
        default:
            break;
        }
    }
    // One entry per cell, the last record winning, in row order (as written, mostly).
    std::vector<TBiffCell>& cells = scan->Cells;
    const auto byKey = [](const TBiffCell& a, const TBiffCell& b) { return a.Key < b.Key; };
    if (!std::is_sorted(cells.begin(), cells.end(), byKey))
        std::stable_sort(cells.begin(), cells.end(), byKey);
    size_t kept = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (kept > 0 && cells[kept - 1].Key == cells[i].Key)
            cells[kept - 1] = cells[i];
        else
            cells[kept++] = cells[i];
        scan->UsedColumns = std::max(scan->UsedColumns, (cells[i].Key & 0xFFFF) + 1);
    }
    cells.resize(kept);
    if (!cells.empty())
        scan->UsedRows = (cells.back().Key >> 16) + 1;
    return true;
}

QByteArray StreamForFreeXl(const QByteArray& stream)
{
    TRecordCursor first(stream, 0);
    TRecord r;
    const bool biff8 = first.Next(&r) && r.u16(0) == 0x0600;
    // The extent of each top-level substream's cell records.
    std::vector<std::pair<quint32, quint32>> extents; // rows, columns
    {
        TRecordCursor cursor(stream, 0);
        int depth = 0;
        while (cursor.Next(&r)) {
            if (r.Type == RecBof) {
                if (depth++ == 0)
                    extents.emplace_back(0, 0);
            } else if (r.Type == RecEof) {
                depth = std::max(0, depth - 1);
            } else if (quint16 row, firstColumn, lastColumn;
                       depth == 1 && cellSpan(r, &row, &firstColumn, &lastColumn)) {
                extents.back().first = std::max(extents.back().first, quint32(row) + 1);
                extents.back().second = std::max(extents.back().second, quint32(lastColumn) + 1);
            }
        }
    }
    QByteArray out;
    out.reserve(stream.size());
    QHash<quint32, quint32> moved; // a substream's position in the stream -> in the copy
    std::vector<std::pair<qsizetype, quint32>> positions; // BOUNDSHEET fields and what they named
    TRecordCursor cursor(stream, 0);
    qint64 at = 0;
    int depth = 0;
    int substream = -1;
    while (cursor.Next(&r)) {
        const qint64 start = at;
        at += 4 + r.Size;
        if (r.Type == RecBof) {
            if (depth++ > 0)
                continue;
            moved.insert(quint32(start), quint32(out.size()));
            ++substream;
        } else if (r.Type == RecEof) {
            if (depth == 0 || depth-- > 1)
                continue;
        } else if (depth != 1 || (r.Type == 0 && r.Size == 0) || r.Type == RecFormat || r.Type == RecFormat5) {
            continue;
        }
        const qsizetype put = out.size();
        out.append(stream.constData() + start, 4 + r.Size);
        char* data = out.data() + put + 4;
        if (r.Type == RecXf && r.Size >= 4) {
            qToLittleEndian<quint16>(0, data + 2);
        } else if (r.Type == RecBoundSheet && r.Size >= 4) {
            positions.emplace_back(put + 4, r.u32(0));
        } else if (r.Type == RecDimension && substream >= 0 && size_t(substream) < extents.size()) {
            const auto [rows, columns] = extents[size_t(substream)];
            if (biff8 && r.Size >= 12) {
                qToLittleEndian<quint32>(0, data);
                qToLittleEndian<quint32>(rows, data + 4);
                qToLittleEndian<quint16>(0, data + 8);
                qToLittleEndian<quint16>(quint16(columns), data + 10);
            } else if (!biff8 && r.Size >= 8) {
                qToLittleEndian<quint16>(0, data);
                qToLittleEndian<quint16>(quint16(rows), data + 2);
                qToLittleEndian<quint16>(0, data + 4);
                qToLittleEndian<quint16>(quint16(columns), data + 6);
            }
        }
    }
    for (const auto& [field, named] : positions)
        if (const auto it = moved.constFind(named); it != moved.constEnd())
            qToLittleEndian<quint32>(*it, out.data() + field);
    return out;
}
