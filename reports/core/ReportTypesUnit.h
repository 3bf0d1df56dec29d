#pragma once
// Small value types of the report tables: the Windows rectangle, colour value and
// LOGFONT record as templates store them, and the GBK conversion of their texts.
// No database or widget code.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

// Page pixels, right and bottom exclusive as on Windows.
struct TReportRect {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;

    qint32 Width() const { return Right - Left; }
    qint32 Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    friend bool operator==(const TReportRect&, const TReportRect&) = default;
};

// A Windows colour value $00BBGGRR; from $FF000000 up one of the system's named colours.
using TColorRef = quint32;
constexpr TColorRef ColorRefOf(int r, int g, int b) { return TColorRef(r) | (TColorRef(g) << 8) | (TColorRef(b) << 16); }
constexpr TColorRef ClBlack = 0x000000;
constexpr TColorRef ClWhite = 0xFFFFFF;
QColor ColorFromRef(TColorRef color);

// The 60-byte LOGFONTA record, kept whole (the face name's bytes after its terminator too).
struct TLogFont {
    qint32 Height = -16; // 12 points at the page's 96 dots per inch
    qint32 Width = 0;
    qint32 Escapement = 0;
    qint32 Orientation = 0;
    qint32 Weight = 0;
    quint8 Italic = 0;
    quint8 Underline = 0;
    quint8 StrikeOut = 0;
    quint8 CharSet = 1; // DEFAULT_CHARSET
    quint8 OutPrecision = 0;
    quint8 ClipPrecision = 0;
    quint8 Quality = 0;
    quint8 PitchAndFamily = 0;
    std::array<quint8, 32> FaceName{0xCB, 0xCE, 0xCC, 0xE5}; // 宋体 in GBK, zero-filled

    static constexpr int Size = 60;

    QString Face() const;
    // GBK, cut at a character boundary so that the terminator fits.
    void SetFace(const QString& face);
    // The font of the page: pixel size from the height, whatever the screen.
    QFont ToQFont() const;
    friend bool operator==(const TLogFont&, const TLogFont&) = default;
};

// Texts of templates are GBK; GB18030 reads and writes every GBK text unchanged.
QByteArray ToGbk(const QString& text);
QString FromGbk(const QByteArray& bytes);
// At most maxBytes of GBK, cut before the first character that would not fit.
QByteArray ToGbkCapped(const QString& text, int maxBytes);
int GbkLength(const QString& text);

// Delphi's Trunc(x + 0.5), the rounding of the report geometry.
inline int TruncHalfUp(double x) { return int(x + 0.5); }
