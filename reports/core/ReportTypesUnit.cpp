/*
 * Converts the Windows colour, font and text values of templates to Qt's and back. Texts pass
 * through GB18030 in both directions; the face name in TLogFont uses the same conversion, capped
 * to its fixed byte array. Byte counts, not character counts, limit a stored text.
 */
#include "ReportTypesUnit.h"
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace {

// The default system colours of Windows, by index (COLOR_SCROLLBAR .. COLOR_INFOBK).
constexpr TColorRef SystemColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF};

// Red is the lowest byte, the reverse of Qt's order: 0xD77800 has red 0x00, green 0x78 and blue
// 0xD7.
QColor fromBgr(TColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

} // namespace

QColor ColorFromRef(TColorRef color)
{
    // The low byte is the index into the table, and one past its end gives black. Below this range
    // the top byte is ignored.
    if (color >= 0xFF000000u) {
        const quint32 index = color & 0xFFu;
        return fromBgr(index < std::size(SystemColors) ? SystemColors[index] : ClBlack);
    }
    return fromBgr(color & 0xFFFFFFu);
}

QString TLogFont::Face() const
{
    // Without a zero byte the name takes the whole array.
    const auto end = std::find(FaceName.begin(), FaceName.end(), quint8(0));
    return FromGbk(QByteArray(reinterpret_cast<const char*>(FaceName.data()), int(end - FaceName.begin())));
}

void TLogFont::SetFace(const QString& face)
{
    // At most 31 bytes, and the fill clears what a longer old name left behind.
    const QByteArray bytes = ToGbkCapped(face, int(FaceName.size()) - 1);
    FaceName.fill(0);
    std::copy(bytes.begin(), bytes.end(), FaceName.begin());
}

QFont TLogFont::ToQFont() const
{
    QFont font(Face());
    // A negative height is the character height, a positive one the cell height; both
    // are taken as the pixel size, and 0 is the default 12 points.
    const int pixels = Height == 0 ? 16 : std::clamp(Height < 0 ? -qint64(Height) : qint64(Height), qint64(1), qint64(4096));
    // Widened to 64 bits before the sign changes, as the lowest 32-bit height has no positive
    // counterpart.
    font.setPixelSize(pixels);
    if (Weight > 0)
        font.setWeight(QFont::Weight(std::clamp(Weight, 1, 1000)));
    font.setItalic(Italic != 0);
    font.setUnderline(Underline != 0);
    font.setStrikeOut(StrikeOut != 0);
    return font;
}

QByteArray ToGbk(const QString& text)
{
    QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString FromGbk(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray ToGbkCapped(const QString& text, int maxBytes)
{
    QByteArray all = ToGbk(text);
    if (all.size() <= maxBytes)
        return all;
    QByteArray out;
    QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is encoded as one character; its halves alone would not convert.
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QByteArray one = encoder.encode(QStringView(text).mid(i, n));
        // Stops at the first character that does not fit, even if a shorter one follows.
        if (out.size() + one.size() > maxBytes)
            break;
        out += one;
        i += n;
    }
    return out;
}

int GbkLength(const QString& text) { return int(ToGbk(text).size()); }
