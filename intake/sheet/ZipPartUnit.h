#pragma once
// Reading the parts of a zip package with limits: the entry count, each part's
// inflated size (counted as it is inflated, not taken from the header), no
// encrypted or unknown-method entries. A part can be read whole or streamed
// into a QXmlStreamReader.
#include <QByteArray>
#include <QIODevice>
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
    bool m_finished = false;
    qint64 m_limit = 0;
    qint64 m_read = 0;
};

// One streamed part as a sequential device, so that QXmlStreamReader pulls
// it in blocks and holds no more than it parses.
class TZipPartDevice : public QIODevice {
public:
    explicit TZipPartDevice(TZipPackage& package) : m_package(package) {}
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_done && QIODevice::bytesAvailable() == 0; }
    QString Failure() const { return m_failure; }
    void Reset()
    {
        m_failure.clear();
        m_done = false;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TZipPackage& m_package;
    QString m_failure;
    bool m_done = false;
};

// A QXmlStreamReader over one streamed part.
class TZipXmlStream {
public:
    explicit TZipXmlStream(TZipPackage& package) : m_device(package), m_package(package) {}
    // Namespaces are not resolved (a third of the parsing time): names are
    // compared by their local part, whatever prefix a writer chose.
    bool Open(const QString& name, qint64 limit, QString* reason);
    // Parses bytes held in memory instead (a piece of a part cut at element
    // boundaries); the package is not touched.
    void OpenBytes(const QByteArray& data);
    // The next token; Invalid with Failure() set on any damage.
    QXmlStreamReader::TokenType Next();
    QXmlStreamReader& Xml() { return m_xml; }
    // The current element's local name.
    QStringView Name() const { return LocalName(m_xml.qualifiedName()); }
    QString Failure() const { return m_failure; }

    static QStringView LocalName(QStringView qualified)
    {
        const qsizetype colon = qualified.lastIndexOf(u':');
        return colon < 0 ? qualified : qualified.mid(colon + 1);
    }

private:
    TZipPartDevice m_device;
    TZipPackage& m_package;
    QXmlStreamReader m_xml;
    QString m_failure;
};

// The text of the element the reader stands on (its start tag), gathered from
// its <t> descendants, phonetic runs left out; rich runs are joined. The
// reader ends on the element's end tag. Works for shared-string items and
// inline strings alike.
bool ReadRichText(TZipXmlStream& stream, QString* text);
// Undoes the _xHHHH_ escapes of OOXML string content.
QString DecodeOoxmlEscapes(const QString& text);
