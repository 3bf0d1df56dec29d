#pragma once
// Reading the parts of a zip package with limits: the entry count, each part's
// inflated size (counted as it is inflated, not taken from the header), no
// encrypted or unknown-method entries. A part can be read whole or streamed
// into a QXmlStreamReader.
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

class TZipPackage {
public:
    TZipPackage() = default;
    TZipPackage(const TZipPackage&) = delete;
    TZipPackage& operator=(const TZipPackage&) = delete;
    ~TZipPackage();

    bool Open(const QString& path, QString* reason);
    bool Contains(const QString& name);
    // Reads a whole part of at most limit inflated bytes.
    bool ReadPart(const QString& name, qint64 limit, QByteArray* data, QString* reason);

    // Streaming: one part at a time.
    bool OpenStream(const QString& name, qint64 limit, QString* reason);
    // Next chunk: > 0 bytes, 0 at the end, -1 on damage or past the limit.
    int ReadChunk(char* buffer, int size, QString* reason);
    void CloseStream();

private:
    bool openCurrent(const QString& name, qint64 limit, QString* reason);
    void* m_zip = nullptr;
    bool m_streamOpen = false;
    qint64 m_limit = 0;
    qint64 m_read = 0;
};

// A QXmlStreamReader fed from one streamed part as it asks for more.
class TZipXmlStream {
public:
    explicit TZipXmlStream(TZipPackage& package) : m_package(package) {}
    bool Open(const QString& name, qint64 limit, QString* reason);
    // The next token; Invalid with Failure() set on any damage.
    QXmlStreamReader::TokenType Next();
    QXmlStreamReader& Xml() { return m_xml; }
    QString Failure() const { return m_failure; }

private:
    TZipPackage& m_package;
    QXmlStreamReader m_xml;
    QString m_failure;
    QByteArray m_chunk;
    bool m_eof = false;
};

// The text of the element the reader stands on (its start tag), gathered from
// its <t> descendants, phonetic runs left out; rich runs are joined. The
// reader ends on the element's end tag. Works for shared-string items and
// inline strings alike.
bool ReadRichText(TZipXmlStream& stream, QString* text);
// Undoes the _xHHHH_ escapes of OOXML string content.
QString DecodeOoxmlEscapes(const QString& text);
