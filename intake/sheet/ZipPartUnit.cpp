#include "ZipPartUnit.h"
#include "SheetReaderUnit.h"

#include <QFile>
#include <minizip/unzip.h>
#include <zlib.h>

namespace {
constexpr int ChunkSize = 256 * 1024;
unzFile zipOf(void* p) { return static_cast<unzFile>(p); }
} // namespace

TZipPackage::~TZipPackage()
{
    CloseStream();
    if (m_zip)
        unzClose(zipOf(m_zip));
}

bool TZipPackage::Open(const QString& path, QString* reason)
{
    m_zip = unzOpen64(QFile::encodeName(path).constData());
    if (!m_zip) {
        *reason = QStringLiteral("not a zip package");
        return false;
    }
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(zipOf(m_zip), &info) != UNZ_OK) {
        *reason = QStringLiteral("damaged zip directory");
        return false;
    }
    if (info.number_entry > ZPOS64_T(SheetLimits::MaxZipEntries)) {
        *reason = QStringLiteral("too many zip entries");
        return false;
    }
    return true;
}

bool TZipPackage::Contains(const QString& name)
{
    CloseStream();
    return unzLocateFile(zipOf(m_zip), name.toUtf8().constData(), 2) == UNZ_OK;
}

bool TZipPackage::openCurrent(const QString& name, qint64 limit, QString* reason)
{
    CloseStream();
    // Part names are compared without case, as the spreadsheet programs do.
    if (unzLocateFile(zipOf(m_zip), name.toUtf8().constData(), 2) != UNZ_OK) {
        *reason = QStringLiteral("missing part ") + name;
        return false;
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zipOf(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        *reason = QStringLiteral("damaged zip entry ") + name;
        return false;
    }
    if (info.flag & 1) {
        *reason = QStringLiteral("encrypted zip entry ") + name;
        return false;
    }
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        *reason = QStringLiteral("unknown compression of ") + name;
        return false;
    }
    if (info.uncompressed_size > ZPOS64_T(limit)) {
        *reason = QStringLiteral("part too large: ") + name;
        return false;
    }
    if (unzOpenCurrentFile(zipOf(m_zip)) != UNZ_OK) {
        *reason = QStringLiteral("cannot open zip entry ") + name;
        return false;
    }
    m_streamOpen = true;
    m_finished = false;
    m_limit = limit;
    m_read = 0;
    return true;
}

bool TZipPackage::OpenStream(const QString& name, qint64 limit, QString* reason)
{
    return openCurrent(name, limit, reason);
}

int TZipPackage::ReadChunk(char* buffer, int size, QString* reason)
{
    if (!m_streamOpen) {
        if (m_finished)
            return 0; // asked again after the end
        *reason = QStringLiteral("no part open");
        return -1;
    }
    const int n = unzReadCurrentFile(zipOf(m_zip), buffer, unsigned(size));
    if (n < 0) {
        *reason = QStringLiteral("damaged compressed data");
        return -1;
    }
    m_read += n;
    if (m_read > m_limit) {
        *reason = QStringLiteral("part inflates past its limit");
        return -1;
    }
    if (n == 0 && unzCloseCurrentFile(zipOf(m_zip)) != UNZ_OK) {
        m_streamOpen = false;
        m_finished = true;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // The fuzz build lets mutated stored parts through to the XML readers.
        *reason = QStringLiteral("zip entry checksum mismatch");
        return -1;
#endif
    }
    if (n == 0) {
        m_streamOpen = false;
        m_finished = true;
    }
    return n;
}

void TZipPackage::CloseStream()
{
    if (m_streamOpen && m_zip)
        unzCloseCurrentFile(zipOf(m_zip));
    m_streamOpen = false;
}

bool TZipPackage::ReadPart(const QString& name, qint64 limit, QByteArray* data, QString* reason)
{
    data->clear();
    if (!openCurrent(name, limit, reason))
        return false;
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const int n = ReadChunk(buffer.data(), ChunkSize, reason);
        if (n < 0) {
            CloseStream();
            data->clear();
            return false;
        }
        if (n == 0)
            return true;
        data->append(buffer.constData(), n);
    }
}

qint64 TZipPartDevice::readData(char* data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    const int n = m_package.ReadChunk(data, int(std::min<qint64>(maxSize, ChunkSize)), &m_failure);
    if (n <= 0)
        m_done = true;
    return n < 0 ? -1 : n;
}

bool TZipXmlStream::Open(const QString& name, qint64 limit, QString* reason)
{
    m_xml.clear();
    m_failure.clear();
    if (m_device.isOpen())
        m_device.close();
    m_device.Reset();
    if (!m_package.OpenStream(name, limit, reason))
        return false;
    m_device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_xml.setNamespaceProcessing(false);
    m_xml.setDevice(&m_device);
    return true;
}

void TZipXmlStream::OpenBytes(const QByteArray& data)
{
    m_xml.clear();
    m_failure.clear();
    m_xml.setNamespaceProcessing(false);
    m_xml.addData(data);
}

QXmlStreamReader::TokenType TZipXmlStream::Next()
{
    if (!m_failure.isEmpty())
        return QXmlStreamReader::Invalid;
    const QXmlStreamReader::TokenType token = m_xml.readNext();
    if (token == QXmlStreamReader::Invalid)
        m_failure = !m_device.Failure().isEmpty() ? m_device.Failure() : QStringLiteral("XML error: ") + m_xml.errorString();
    return token;
}

bool ReadRichText(TZipXmlStream& stream, QString* text)
{
    text->clear();
    int depth = 1;       // inside the container
    int phonetic = 0;    // depth inside <rPh>
    int inT = 0;         // depth inside a <t> that counts
    for (;;) {
        const auto token = stream.Next();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = stream.Name();
            if (name == u"rPh")
                ++phonetic;
            else if (name == u"t" && !phonetic)
                ++inT;
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = stream.Name();
            if (name == u"rPh" && phonetic)
                --phonetic;
            else if (name == u"t" && inT && !phonetic)
                --inT;
            if (--depth == 0) {
                if (text->contains(u"_x"))
                    *text = DecodeOoxmlEscapes(*text);
                return true;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inT)
                text->append(stream.Xml().text());
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument:
            return false;
        default:
            break;
        }
    }
}

QString DecodeOoxmlEscapes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        if (text.at(i) == u'_' && i + 6 < n && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(text.at(i));
    }
    return out;
}
