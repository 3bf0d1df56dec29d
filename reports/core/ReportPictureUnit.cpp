/*
 * Works out from its headers how long a Windows bitmap is, and keeps a picture only as bytes that
 * match that length. BlockLength reads the header fields through the little-endian helpers.
 * SetBmpBytes accepts bytes only when the computed length equals their size, and SetImage encodes
 * through Qt and passes the result through the same check. ToImage decodes the stored bytes again
 * on each call. A refused picture leaves the stored one as it was.
 */
#include "ReportPictureUnit.h"
#include <QBuffer>
#include <cstdlib>

namespace {

constexpr qint64 FileHeaderSize = 14;
constexpr quint32 BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6;

// Goes through unsigned char so that a byte of 0x80 or more is not sign-extended over the higher
// ones. The bytes 28 00 00 00 (hex) give 40.
quint32 u32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}
quint16 u16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint16(b[0] | (b[1] << 8));
}

bool validDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

} // namespace

qint64 TReportPicture::BlockLength(const char* data, qint64 available)
{
    // With too few bytes to decide, the result is the count the next step needs: 14, then 18, then
    // the end of the info header. It is larger than available, so SetBmpBytes sees a mismatch.
    if (available < 2)
        return FileHeaderSize;
    if (data[0] != 'B' || data[1] != 'M')
        return -1;
    if (available < FileHeaderSize + 4)
        return FileHeaderSize + 4;
    const quint32 infoSize = u32(data + FileHeaderSize);
    if (infoSize != 12 && (infoSize < 40 || infoSize > 124))
        return -1;
    const qint64 headersEnd = FileHeaderSize + infoSize;
    if (available < headersEnd)
        return headersEnd;
    const char* info = data + FileHeaderSize;

    qint64 width, height, colourEntry, colours, masks = 0;
    int bits;
    quint32 compression = BiRgb, imageSize = 0;
    if (infoSize == 12) { // the old core header
        width = u16(info + 4);
        height = u16(info + 6);
        bits = u16(info + 10);
        colourEntry = 3;
        colours = bits <= 8 ? (qint64(1) << bits) : 0;
    } else {
        // Read as signed because a negative height marks rows stored from the top down; the limit
        // and the pixel size below use its absolute value.
        width = qint32(u32(info + 4));
        height = qint32(u32(info + 8));
        bits = u16(info + 14);
        compression = u32(info + 16);
        imageSize = u32(info + 20);
        const quint32 used = u32(info + 32);
        colourEntry = 4;
        // validDepth keeps the shift to real palette depths; a depth such as 3 takes the other
        // branch and is refused below. A used count of 0 means a full table: 8 bits give 256
        // entries of 4 bytes, 1024 in all.
        if (bits <= 8 && validDepth(bits)) {
            if (used > (quint32(1) << bits))
                return -1;
            colours = used ? used : (qint64(1) << bits);
        } else {
            if (used > 65536)
                return -1;
            colours = used;
        }
        // Only the 40-byte header is followed by separate masks; the longer standard headers hold
        // them within their own size.
        if (infoSize == 40 && compression == BiBitfields)
            masks = 12;
        else if (infoSize == 40 && compression == BiAlphaBitfields)
            masks = 16;
    }
    // Larger sides than any picture of a cell; it keeps the sums below far from overflow.
    constexpr qint64 MaxSide = 65536;
    if (!validDepth(bits) || width <= 0 || width > MaxSide || height == 0 || std::llabs(height) > MaxSide)
        return -1;

    qint64 pixels;
    switch (compression) {
    case BiRgb:
        // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3, so a
        // row takes 12 bytes.
        pixels = (width * bits + 31) / 32 * 4 * std::llabs(height);
        break;
    case BiBitfields:
    case BiAlphaBitfields:
        if (bits != 16 && bits != 32)
            return -1;
        pixels = (width * bits + 31) / 32 * 4 * std::llabs(height);
        break;
    case BiRle8:
    case BiRle4:
        // Compressed pixels: only the info header's image size tells where they end.
        if (bits != (compression == BiRle8 ? 8 : 4) || imageSize == 0)
            return -1;
        pixels = imageSize;
        break;
    default:
        return -1;
    }
    return headersEnd + masks + colours * colourEntry + pixels;
}

bool TReportPicture::SetBmpBytes(const QByteArray& bmp)
{
    if (BlockLength(bmp.constData(), bmp.size()) != bmp.size())
        return false;
    m_bmp = bmp;
    return true;
}

bool TReportPicture::SetImage(const QImage& image)
{
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return false;
    return SetBmpBytes(bytes);
}

QImage TReportPicture::ToImage() const
{
    QImage image;
    if (!m_bmp.isEmpty())
        image.loadFromData(m_bmp, "BMP");
    return image;
}
