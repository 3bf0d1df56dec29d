/*
 * Packs each row of variants into one run of bytes and unpacks it on request. encode writes the
 * field count, then a tag and its payload for each field, appends the run to the last block and
 * returns a slot. m_index maps row numbers to slots, so inserting and erasing move slots and not
 * row bytes. Blocks and the per-column text tables only grow until clear() drops them together
 * with the index.
 */
#include "QXRowStoreUnit.h"
#include <QByteArray>
#include <QDataStream>
#include <QDate>
#include <QIODevice>
#include <cstring>

namespace {

constexpr size_t FirstBlockSize = 4096;
constexpr size_t BlockSize = 1 << 20;
// Texts up to this length are kept once per column, up to this many per column.
constexpr int SharedTextLength = 40;
constexpr int SharedTextsPerField = 2048;

// Each tag fixes what follows it in the row. encode, skipField and decodeField must agree on that
// payload, because nothing else marks where a field ends.
enum Tag : unsigned char {
    tInvalid = 0,
    tNullTyped,
    tText,
    tSharedText,
    tLongLong,
    tInt,
    tDouble,
    tDate,
    tFalse,
    tTrue,
    tNullText,
    tNullDouble,
    tNullLongLong,
    tNullDate,
    tNullInt,
    tBytes,
    tOther,
};

// Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes AC 02, and 0 is
// a single zero byte.
void putVarint(std::vector<unsigned char>& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<unsigned char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<unsigned char>(v));
}

// Leaves p just past the number. There is no end check, so p must stand where putVarint began
// writing.
uint64_t getVarint(const unsigned char*& p)
{
    uint64_t v = 0;
    int shift = 0;
    for (;;) {
        const unsigned char b = *p++;
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

// Interleaves the signs so that small negative numbers stay short as varints: 0, -1, 1, -2 become
// 0, 1, 2, 3. Without it -1 would take ten bytes.
uint64_t zigzag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
int64_t unzigzag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

void putBytes(std::vector<unsigned char>& out, const char* data, size_t n)
{
    putVarint(out, n);
    out.insert(out.end(), data, data + n);
}

// Steps over one field; its tag is the byte at p.
void skipField(const unsigned char*& p)
{
    const unsigned char tag = *p++;
    switch (tag) {
    case tNullTyped:
    case tSharedText:
    case tLongLong:
    case tInt:
    case tDate:
        getVarint(p);
        break;
    case tText:
    case tBytes:
    case tOther: {
        const uint64_t n = getVarint(p);
        p += n;
        break;
    }
    case tDouble:
        p += sizeof(double);
        break;
    // The remaining tags carry their whole value, so there is nothing to step over.
    default:
        break;
    }
}

} // namespace

TRowStore::TRowStore() = default;
TRowStore::~TRowStore() = default;

// Index, blocks and text tables must go together: slots number the blocks, and stored rows refer
// to texts by id.
void TRowStore::clear()
{
    m_blocks.clear();
    m_used = 0;
    m_blockSize = 0;
    m_held = 0;
    m_index.clear();
    m_index.shrink_to_fit();
    m_textIds.clear();
    m_texts.clear();
    m_textBytes = 0;
}

// Gives the id of a text in its column's table, adding it if there is room. -1 means the text is
// too long or the table is full, and encode then writes it into the row itself. Texts already in a
// full table are still found.
int TRowStore::sharedText(int field, const QString& text)
{
    if (text.size() > SharedTextLength)
        return -1;
    if (size_t(field) >= m_textIds.size()) {
        m_textIds.resize(size_t(field) + 1);
        m_texts.resize(size_t(field) + 1);
    }
    QHash<QString, int>& ids = m_textIds[size_t(field)];
    const auto it = ids.constFind(text);
    if (it != ids.constEnd())
        return it.value();
    if (ids.size() >= SharedTextsPerField)
        return -1;
    // The id is the text's position in m_texts, so entries must never be removed or reordered
    // while rows refer to them.
    const int id = int(m_texts[size_t(field)].size());
    ids.insert(text, id);
    m_texts[size_t(field)] << text;
    // An estimate for MemoryUsed, counted once for each distinct text.
    m_textBytes += size_t(text.size()) * 4 + 64;
    return id;
}

TRowStore::TSlot TRowStore::encode(const QVariantList& values)
{
    // The scratch buffer keeps its capacity from row to row, so only one row can be encoded at a
    // time.
    std::vector<unsigned char>& out = m_scratch;
    out.clear();
    putVarint(out, uint64_t(values.size()));
    for (int f = 0; f < values.size(); ++f) {
        const QVariant& v = values[f];
        const int type = v.metaType().id();
        if (!v.isValid()) {
            out.push_back(tInvalid);
        } else if (v.isNull()) {
            switch (type) {
            case QMetaType::QString: out.push_back(tNullText); break;
            case QMetaType::Double: out.push_back(tNullDouble); break;
            case QMetaType::LongLong: out.push_back(tNullLongLong); break;
            case QMetaType::QDate: out.push_back(tNullDate); break;
            case QMetaType::Int: out.push_back(tNullInt); break;
            default:
                out.push_back(tNullTyped);
                putVarint(out, uint64_t(type));
                break;
            }
        } else if (type == QMetaType::QString) {
            const QString text = v.toString();
            const int id = sharedText(f, text);
            if (id >= 0) {
                out.push_back(tSharedText);
                putVarint(out, uint64_t(id));
            } else {
                const QByteArray utf8 = text.toUtf8();
                out.push_back(tText);
                putBytes(out, utf8.constData(), size_t(utf8.size()));
            }
        } else if (type == QMetaType::LongLong) {
            out.push_back(tLongLong);
            putVarint(out, zigzag(v.toLongLong()));
        } else if (type == QMetaType::Int) {
            out.push_back(tInt);
            putVarint(out, zigzag(v.toInt()));
        } else if (type == QMetaType::Double) {
            const double d = v.toDouble();
            out.push_back(tDouble);
            const auto* bytes = reinterpret_cast<const unsigned char*>(&d);
            out.insert(out.end(), bytes, bytes + sizeof d);
        } else if (type == QMetaType::QDate && v.toDate().isValid()) {
            // The Julian day 2451545 (1 January 2000) takes four bytes after the tag. An invalid
            // date does not come here but goes through the stream below.
            out.push_back(tDate);
            putVarint(out, zigzag(v.toDate().toJulianDay()));
        } else if (type == QMetaType::Bool) {
            out.push_back(v.toBool() ? tTrue : tFalse);
        } else if (type == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            out.push_back(tBytes);
            putBytes(out, b.constData(), size_t(b.size()));
        } else {
            // Types without a tag of their own are streamed, with the length in front so that
            // skipField can pass them undecoded.
            QByteArray b;
            {
                QDataStream s(&b, QIODevice::WriteOnly);
                s << v;
            }
            out.push_back(tOther);
            putBytes(out, b.constData(), size_t(b.size()));
        }
    }
    const size_t n = out.size();
    // A row is never split over two blocks; what is left of the old block stays unused.
    if (m_blocks.empty() || m_used + n > m_blockSize) {
        // Blocks grow from small (a short list holds little) to BlockSize.
        m_blockSize = m_blocks.empty() ? FirstBlockSize : qMin(BlockSize, m_blockSize * 2);
        // Sizes run 4096, 8192 and so on up to 1 MiB. A 3 MiB row gets a block of exactly its
        // size, and the next block is 1 MiB again.
        m_blockSize = qMax(m_blockSize, n);
        m_blocks.push_back(std::make_unique<unsigned char[]>(m_blockSize));
        m_held += m_blockSize;
        m_used = 0;
    }
    std::memcpy(m_blocks.back().get() + m_used, out.data(), n);
    const TSlot slot{uint32_t(m_blocks.size() - 1), uint32_t(m_used)};
    m_used += n;
    return slot;
}

const unsigned char* TRowStore::rowBytes(size_t row) const
{
    const TSlot& s = m_index[row];
    return m_blocks[s.Block].get() + s.Offset;
}

QVariant TRowStore::decodeField(const unsigned char*& p, int field) const
{
    const unsigned char tag = *p++;
    switch (tag) {
    case tNullTyped: return QVariant(QMetaType(int(getVarint(p))));
    case tText: {
        const uint64_t len = getVarint(p);
        const char* data = reinterpret_cast<const char*>(p);
        p += len;
        // An empty text is not a null one.
        return len == 0 ? QVariant(QStringLiteral("")) : QVariant(QString::fromUtf8(data, qsizetype(len)));
    }
    // The id only has meaning in the table of the same field position that encode used.
    case tSharedText: return m_texts[size_t(field)][qsizetype(getVarint(p))];
    case tLongLong: return qlonglong(unzigzag(getVarint(p)));
    case tInt: return int(unzigzag(getVarint(p)));
    case tDouble: {
        double d;
        // Copied because the double may lie at any offset, not only an aligned one.
        std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        return d;
    }
    case tDate: return QDate::fromJulianDay(unzigzag(getVarint(p)));
    case tFalse: return false;
    case tTrue: return true;
    case tNullText: return QVariant(QMetaType(QMetaType::QString));
    case tNullDouble: return QVariant(QMetaType(QMetaType::Double));
    case tNullLongLong: return QVariant(QMetaType(QMetaType::LongLong));
    case tNullDate: return QVariant(QMetaType(QMetaType::QDate));
    case tNullInt: return QVariant(QMetaType(QMetaType::Int));
    case tBytes: {
        const uint64_t len = getVarint(p);
        QByteArray b(reinterpret_cast<const char*>(p), qsizetype(len));
        p += len;
        return b;
    }
    case tOther: {
        const uint64_t len = getVarint(p);
        // Borrows the block's bytes without copying; b is used only while the value is read from
        // it.
        const QByteArray b = QByteArray::fromRawData(reinterpret_cast<const char*>(p), qsizetype(len));
        p += len;
        QVariant v;
        QDataStream s(b);
        s >> v;
        return v;
    }
    default: return {};
    }
}

QVariantList TRowStore::Row(size_t row) const
{
    const unsigned char* p = rowBytes(row);
    // The count is the row's own, so rows of different lengths can be held together.
    const int n = int(getVarint(p));
    QVariantList out;
    out.reserve(n);
    for (int f = 0; f < n; ++f)
        out << decodeField(p, f);
    return out;
}

QVariant TRowStore::Value(size_t row, int field) const
{
    // A row or field out of range gives an invalid variant here, whereas Row() needs a valid row
    // number.
    if (row >= m_index.size() || field < 0)
        return {};
    const unsigned char* p = rowBytes(row);
    const int n = int(getVarint(p));
    if (field >= n)
        return {};
    // Fields vary in length, so the earlier ones must be walked over; later columns cost more to
    // reach.
    for (int f = 0; f < field; ++f)
        skipField(p);
    return decodeField(p, field);
}

// The new values are written as a fresh run and the slot is redirected; the old bytes stay in
// their block until clear().
void TRowStore::SetRow(size_t row, const QVariantList& values) { m_index[row] = encode(values); }

void TRowStore::push_back(const QVariantList& values) { m_index.push_back(encode(values)); }

void TRowStore::insert(TPosition at, const QVariantList& values)
{
    const TSlot slot = encode(values);
    // Later rows move up by one, so a TRef taken before, which holds a row number, then reads a
    // different row.
    m_index.insert(m_index.begin() + qsizetype(at.row), slot);
}

void TRowStore::erase(TPosition at) { m_index.erase(m_index.begin() + qsizetype(at.row)); }

size_t TRowStore::MemoryUsed() const
{
    // Counts whole blocks and the index's capacity, including space not yet used.
    return m_held + m_index.capacity() * sizeof(TSlot) + m_textBytes;
}
