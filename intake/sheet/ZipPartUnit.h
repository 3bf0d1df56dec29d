#pragma once
// Reading the parts of a zip package with limits: the entry count, each part's
// inflated size (counted as it is inflated, not taken from the header), no
// encrypted or unknown-method entries. Parts are parsed as they are
// inflated, by expat (the worksheet's row pieces by libxml2), under the
// reader's own guards on nesting depth and entity amplification.
#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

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

// A SAX handler. Element names come as their local part, whatever prefix a
// writer chose; attributes as name/value pairs as written, ending with a null.
class TSaxHandler {
public:
    virtual ~TSaxHandler() = default;
    virtual void StartElement(const char* name, const char** attrs) = 0;
    virtual void EndElement(const char* name) = 0;
    virtual void Characters(const char*, int) {}
};

// A namespace declaration in force: the prefix ("" for the default namespace).
struct TXmlPrefix {
    std::string Prefix;
    std::string Uri;
    int Depth = 0; // of the element that declares it
};

// One expat parser, reused from document to document. Nesting is bounded
// (MaxXmlDepth), entity expansion by expat's amplification guard, external
// entities are never read; a handler can end the parse as damaged (Fail) or
// as done (Stop). Every prefix used must be declared, as namespaces require,
// but names are not resolved to their namespaces (expat's doing so costs a
// fifth of the parsing): the declarations in force are followed here.
class TSaxParser {
public:
    static constexpr int MaxXmlDepth = 256;
    // Namespace declarations in force at once (a workbook's parts carry about ten).
    static constexpr int MaxPrefixes = 64;

    // Expat reads whole parts. libxml2's SAX parser tokenizes the worksheet's
    // rows in two thirds of expat's time, but is used only for the pieces cut
    // from inside <sheetData> (content alone: no prolog, no document type):
    // any error or warning it reports fails the piece, and the part is then
    // read again by expat alone, which decides and words any damage; so does
    // a tag longer or with more attributes than rows have, which libxml2 would
    // take in time quadratic in its attributes. What a document declared
    // (Encoding, SawDoctype) is followed by expat only.
    enum TEngine { Expat, Libxml };
    static constexpr int MaxLibxmlAttributes = 64;
    static constexpr qsizetype MaxLibxmlMarkupBytes = 16 * 1024;

    explicit TSaxParser(TEngine engine = Expat);
    ~TSaxParser();
    TSaxParser(const TSaxParser&) = delete;
    TSaxParser& operator=(const TSaxParser&) = delete;

    // Starts a new document for the handler.
    void Reset(TSaxHandler* handler);
    // Parses the next bytes (last: the document ends there); false on
    // damage, Failure() set. After Stop() it answers true and parses no more.
    bool Feed(const char* data, qsizetype size, bool last);
    // Expat only: inflates the part into the parser as it goes, to its end or Stop().
    bool ParsePart(TZipPackage& zip, const QString& name, qint64 limit, QString* reason);
    // Expat only: feeds one chunk read from the package's open stream straight
    // into expat's buffer: > 0 bytes parsed, 0 at the end (parsed as last), -1
    // on damage (reason set).
    int FeedFromStream(TZipPackage& zip, QString* reason);

    void Fail(const QString& why);
    void Stop();
    bool Stopped() const { return m_stopped; }
    QString Failure() const { return m_failure; }
    int Depth() const { return m_depth; }
    // What the document declared: a document type, and its encoding ("" when none was named).
    bool SawDoctype() const { return m_doctype; }
    const std::string& Encoding() const { return m_encoding; }
    // The declarations in force, innermost last; the namespace of a prefix ("" when none).
    const std::vector<TXmlPrefix>& InScope() const { return m_prefixes; }
    std::string_view NamespaceOf(std::string_view prefix) const;

private:
    static void onStart(void* self, const char* name, const char** attrs);
    static void onEnd(void* self, const char* name);
    static void onText(void* self, const char* s, int len);
    static void onDoctype(void* self, const char*, const char*, const char*, int);
    static void onDecl(void* self, const char*, const char* encoding, int);
    static void onStartNs(void* self, const unsigned char* local, const unsigned char* prefix,
                          const unsigned char* uri, int namespaceCount, const unsigned char** namespaces,
                          int attributeCount, int defaultedCount, const unsigned char** attributes);
    static void onEndNs(void* self, const unsigned char* local, const unsigned char* prefix, const unsigned char* uri);
    static void onTextNs(void* self, const unsigned char* s, int len);
    bool feedLibxml(const char* data, int size, bool last);
    bool declared(std::string_view prefix) const;
    // Both engines' element events: false when the element is not to be reported.
    bool enterElement();
    bool declarePrefix(const char* prefix, const char* uri);
    void leaveElement(const char* local);
    void setUp();
    bool status(int result);

    TEngine m_engine = Expat;
    void* m_parser = nullptr; // expat's, or libxml2's context once fed
    TSaxHandler* m_handler = nullptr;
    std::vector<const char*> m_attrs; // libxml2: an element's attributes as expat gives them
    std::vector<char> m_attrText;
    int m_depth = 0;
    bool m_stopped = false;
    bool m_failed = false;
    bool m_doctype = false;
    std::string m_encoding;
    QString m_failure;
    std::vector<TXmlPrefix> m_prefixes;
    // libxml2: the context is reset before the next document is fed; names it may keep from document to document.
    bool m_resetLibxml = false;
    // The stream feed: bytes given to expat, and how many to read next.
    qint64 m_streamed = 0;
    int m_streamChunk = 0;
    static constexpr int MaxReusedNames = 4096;
};

inline const char* LocalName(const char* name)
{
    const char* local = name;
    for (const char* p = name; *p; ++p)
        if (*p == ':')
            local = p + 1;
    return local;
}

// Undoes the _xHHHH_ escapes of OOXML string content.
QString DecodeOoxmlEscapes(const QString& text);
