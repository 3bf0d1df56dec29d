#pragma once
// The picture of a report cell, kept as the Windows bitmap file image that templates
// carry (file header, info header, colour table, pixels), so a template is written back
// byte for byte. No database or widget code.
#include <QByteArray>
#include <QImage>

class TReportPicture {
public:
    bool IsEmpty() const { return m_bmp.isEmpty(); }
    const QByteArray& BmpBytes() const { return m_bmp; }
    void Clear() { m_bmp.clear(); }
    // Takes a bitmap file image whose length is exactly what its headers announce.
    bool SetBmpBytes(const QByteArray& bmp);
    // Converts any picture to a bitmap file image.
    bool SetImage(const QImage& image);
    QImage ToImage() const;

    // The length of the bitmap file image at the start of data, from its headers: the
    // 14-byte file header ("BM"), the info header, the masks and colour table, and the
    // pixel bytes. -1 when the headers are not a bitmap whose end can be told this way;
    // the length may exceed available, which the caller checks.
    static qint64 BlockLength(const char* data, qint64 available);

    friend bool operator==(const TReportPicture&, const TReportPicture&) = default;

private:
    QByteArray m_bmp;
};
