/*
 * Reads the parts of a zip package and parses XML with one of two engines, which report to the
 * same kind of handler. Bytes go from the package's one open stream into expat's own buffer, or
 * from the caller's memory through Feed into either engine. Both engines' callbacks meet in
 * enterElement, declarePrefix and leaveElement, which keep the depth and the prefixes in force.
 * Reset has to come before each document, since it sets the handler and clears the state. After a
 * failure or a stop nothing more reaches the handler until the next Reset.
 */
#include "ZipPartUnit.h"
#include "SheetReaderUnit.h"

#include <QFile>
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
// Debian's expat is built with DTD support; the header declares the entity
// amplification guard only where that is said.
#define XML_DTD
#include <expat.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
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
    // Locating a name moves the package's current entry, so a stream still being read is closed
    // first and cannot be read on afterwards.
    CloseStream();
    return unzLocateFile(zipOf(m_zip), name.toUtf8().constData(), 2) == UNZ_OK;
}

// Makes name the one open entry, ending whichever was open. The entry is judged by its directory
// record before anything is inflated, and the reading state is set only after the last check, so a
// refusal leaves no stream open.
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
    // The declared size is only a first test; ReadChunk counts what really comes out against the
    // same limit.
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

// Gives the number of bytes read, 0 at the end of the part and -1 on failure. size has to be above
// 0, since a read of nothing counts as the end. The call that meets the end closes the entry
// itself.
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
    // minizip reports a checksum mismatch when an entry read to its end is closed, so a damaged
    // part can be found out only here, after its bytes were handed out.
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

// Drops what is left of the entry, ignoring the result of the close; with none open it does
// nothing. m_finished is left alone, so a read after an early close reports that no part is open.
void TZipPackage::CloseStream()
{
    if (m_streamOpen && m_zip)
        unzCloseCurrentFile(zipOf(m_zip));
    m_streamOpen = false;
}

// Gives the whole part in data, or leaves it empty on failure, even one met after some bytes were
// appended.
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

// ---- expat ---------------------------------------------------------------------------------------

namespace {
XML_Parser parserOf(void* p) { return static_cast<XML_Parser>(p); }
constexpr int FeedBytes = 64 * 1024;
// The most the stream feed reads at once, while a token is longer than its chunks.
constexpr int MaxStreamChunk = 16 * 1024 * 1024;
} // namespace

TSaxParser::TSaxParser(TEngine engine) : m_engine(engine)
{
    if (m_engine == Expat) {
        m_parser = XML_ParserCreate(nullptr);
        setUp();
    }
}

TSaxParser::~TSaxParser()
{
    if (!m_parser)
        return;
    if (m_engine == Expat)
        XML_ParserFree(parserOf(m_parser));
    else
        xmlFreeParserCtxt(static_cast<xmlParserCtxtPtr>(m_parser));
}

// Runs after creation and again after each reset, because XML_ParserReset clears the handlers and
// the user data.
void TSaxParser::setUp()
{
    if (m_engine != Expat)
        return;
    XML_Parser p = parserOf(m_parser);
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &TSaxParser::onStart, &TSaxParser::onEnd);
    XML_SetCharacterDataHandler(p, &TSaxParser::onText);
    XML_SetStartDoctypeDeclHandler(p, &TSaxParser::onDoctype);
    XML_SetXmlDeclHandler(p, &TSaxParser::onDecl);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    // Entities may expand a document to at most 100 times its size once past 8 MiB of expansion.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, 100.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(p, 8ull << 20);
}

void TSaxParser::Reset(TSaxHandler* handler)
{
    if (m_engine == Expat) {
        XML_ParserReset(parserOf(m_parser), nullptr);
        setUp();
    } else if (m_parser) {
        // The context is used again (allocating one for every piece kept the
        // threads' heaps growing and shrinking), unless the last document
        // failed or its dictionary of names has grown past what rows use.
        auto* context = static_cast<xmlParserCtxtPtr>(m_parser);
        if (m_failed || xmlDictSize(context->dict) > MaxReusedNames) {
            xmlFreeParserCtxt(context);
            m_parser = nullptr;
        } else {
            // Only marked here; feedLibxml does the reset when the next document's first bytes
            // come.
            m_resetLibxml = true;
        }
    }
    m_handler = handler;
    m_depth = 0;
    m_stopped = m_failed = m_doctype = false;
    m_encoding.clear();
    m_failure.clear();
    m_prefixes.clear();
    m_streamed = 0;
    m_streamChunk = 0;
}

// A handler's Fail or Stop makes expat return an error as well. So the flags are looked at first:
// Fail's own reason is kept, a stop counts as success, and only then does the result speak for
// expat itself.
bool TSaxParser::status(int result)
{
    if (m_failed)
        return false;
    if (m_stopped)
        return true;
    if (result == XML_STATUS_ERROR) {
        XML_Parser p = parserOf(m_parser);
        m_failure = QStringLiteral("XML error at line %1: %2")
                        .arg(XML_GetCurrentLineNumber(p))
                        .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(p))));
        m_failed = true;
        return false;
    }
    return true;
}

// Hands memory over in slices of at most 64 KiB, so that a stop or a failure spares the rest:
// 150,000 bytes go as 65,536, 65,536 and 18,928. Only the final slice, which may be empty, carries
// last. A stop counts as success.
bool TSaxParser::Feed(const char* data, qsizetype size, bool last)
{
    if (m_failed)
        return false;
    if (m_stopped)
        return true;
    if (m_engine == Libxml) {
        while (size > FeedBytes) {
            if (!feedLibxml(data, FeedBytes, false) || m_stopped)
                return !m_failed;
            data += FeedBytes;
            size -= FeedBytes;
        }
        return feedLibxml(data, int(size), last);
    }
    while (size > FeedBytes) {
        if (!status(XML_Parse(parserOf(m_parser), data, FeedBytes, XML_FALSE)) || m_stopped)
            return !m_failed;
        data += FeedBytes;
        size -= FeedBytes;
    }
    return status(XML_Parse(parserOf(m_parser), data, int(size), last ? XML_TRUE : XML_FALSE));
}

// Reads one chunk straight into expat's buffer and returns its size, 0 at the end or -1. The end
// is passed on as a final empty parse, so that expat can refuse a document cut short. After a stop
// the caller has to leave its loop, as ParsePart does, because expat then gives no more buffers.
int TSaxParser::FeedFromStream(TZipPackage& zip, QString* reason)
{
    Q_ASSERT(m_engine == Expat);
    XML_Parser p = parserOf(m_parser);
    const int chunk = std::max(m_streamChunk, FeedBytes);
    void* buffer = XML_GetBuffer(p, chunk);
    if (!buffer) {
        *reason = QStringLiteral("out of memory for the XML parser");
        return -1;
    }
    const int n = zip.ReadChunk(static_cast<char*>(buffer), chunk, reason);
    if (n < 0)
        return -1;
    if (!status(XML_ParseBuffer(p, n, n == 0 ? XML_TRUE : XML_FALSE))) {
        *reason = m_failure;
        return -1;
    }
    // expat tokenizes an unfinished token again from its start with every
    // chunk: while one is longer than half a chunk the chunks double, so a
    // long tag costs time in proportion to its length, not to its square.
    m_streamed += n;
    const XML_Index at = XML_GetCurrentByteIndex(p);
    // With a 64 KiB chunk, 40,000 unfinished bytes are more than half, so the next chunk is 128
    // KiB; once half the chunk or less is pending, the size falls back to 64 KiB. An unknown
    // position counts as nothing pending.
    const qint64 unfinished = at >= 0 ? m_streamed - qint64(at) : 0;
    m_streamChunk = unfinished > chunk / 2 ? std::min(2 * chunk, MaxStreamChunk) : FeedBytes;
    return n;
}

bool TSaxParser::ParsePart(TZipPackage& zip, const QString& name, qint64 limit, QString* reason)
{
    if (!zip.OpenStream(name, limit, reason))
        return false;
    for (;;) {
        const int n = FeedFromStream(zip, reason);
        if (n < 0) {
            zip.CloseStream();
            return false;
        }
        // A stop is a good end too: the rest of the part stays unread, so the stream has to be
        // closed here.
        if (n == 0 || m_stopped) {
            zip.CloseStream();
            return true;
        }
    }
}

// The first outcome stands: a second failure, or one after a stop, changes nothing. The flag is
// set before the engine is told, so callbacks still to come see it. libxml2 can have no context
// yet, hence the test of m_parser.
void TSaxParser::Fail(const QString& why)
{
    if (m_failed || m_stopped)
        return;
    m_failed = true;
    m_failure = why;
    if (m_engine == Expat)
        XML_StopParser(parserOf(m_parser), XML_FALSE);
    else if (m_parser)
        xmlStopParser(static_cast<xmlParserCtxtPtr>(m_parser));
}

// Ends the parse early as a success. XML_FALSE makes the stop final, so expat cannot be resumed
// before a Reset.
void TSaxParser::Stop()
{
    if (m_failed || m_stopped)
        return;
    m_stopped = true;
    if (m_engine == Expat)
        XML_StopParser(parserOf(m_parser), XML_FALSE);
    else if (m_parser)
        xmlStopParser(static_cast<xmlParserCtxtPtr>(m_parser));
}

// ---- libxml2, for the worksheet's row pieces -----------------------------------------------------

namespace {

#if LIBXML_VERSION >= 21200
void onLibxmlError(void* self, const xmlError* error)
#else
void onLibxmlError(void* self, xmlErrorPtr error)
#endif
{
    const QString message = error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
    static_cast<TSaxParser*>(self)->Fail(
        QStringLiteral("XML error at line %1: %2").arg(error ? error->line : 0).arg(message));
}

// Warnings too: what expat would take is for expat to decide.
void onLibxmlMessage(void* self, const char*, ...)
{
    static_cast<TSaxParser*>(self)->Fail(QStringLiteral("XML error"));
}

// A document type fails a libxml2 parse outright, while under expat onDoctype only notes it.
void onLibxmlSubset(void* self, const xmlChar*, const xmlChar*, const xmlChar*)
{
    static_cast<TSaxParser*>(self)->Fail(QStringLiteral("XML error: a document type"));
}

constexpr int LibxmlOptions = XML_PARSE_NONET | XML_PARSE_OLD10;

} // namespace

// Brings the context up to date, then parses one slice: a context marked by Reset is reset and
// given its options again, and a missing one is created with the handlers.
bool TSaxParser::feedLibxml(const char* data, int size, bool last)
{
    auto* context = static_cast<xmlParserCtxtPtr>(m_parser);
    if (context && m_resetLibxml) {
        m_resetLibxml = false;
        if (xmlCtxtResetPush(context, nullptr, 0, nullptr, nullptr) != 0) {
            Fail(QStringLiteral("out of memory for the XML parser"));
            return false;
        }
        xmlCtxtUseOptions(context, LibxmlOptions);
    }
    if (!context) {
        // Several threads may make their first parser at once, so the library's global setup is
        // run once for the process.
        static std::once_flag initialised;
        std::call_once(initialised, [] { xmlInitParser(); });
        xmlSAXHandler sax;
        // Callbacks left null are not called, so libxml2 builds no tree. The structure is copied
        // into the context, which lets this one live on the stack.
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &TSaxParser::onStartNs;
        sax.endElementNs = &TSaxParser::onEndNs;
        sax.characters = &TSaxParser::onTextNs;
        sax.cdataBlock = &TSaxParser::onTextNs;
        sax.ignorableWhitespace = &TSaxParser::onTextNs;
        sax.internalSubset = &onLibxmlSubset;
        sax.externalSubset = &onLibxmlSubset;
        sax.serror = &onLibxmlError;
        sax.warning = &onLibxmlMessage;
        sax.error = &onLibxmlMessage;
        sax.fatalError = &onLibxmlMessage;
        context = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!context) {
            Fail(QStringLiteral("out of memory for the XML parser"));
            return false;
        }
        // Never the network, no entities of a document type, libxml2's own limits on names and texts,
        // and the names XML 1.0 allowed before its fifth edition, as expat has them.
        xmlCtxtUseOptions(context, LibxmlOptions);
        m_parser = context;
    }
    const int result = xmlParseChunk(context, data, size, last ? 1 : 0);
    // A stop also shows as an error result, so both flags are looked at before it.
    if (m_failed)
        return false;
    if (m_stopped)
        return true;
    // A namespace error, such as an undeclared prefix, clears nsWellFormed but not wellFormed, so
    // both are tested; for expat, onStart makes this check.
    if (result != 0 || !context->wellFormed || !context->nsWellFormed) {
        Fail(QStringLiteral("XML error"));
        return false;
    }
    // libxml2 parses a tag once all of it is there, and compares each
    // attribute with every one before it: a tag this long is left to expat,
    // whose time stays linear in it.
    const xmlParserInputPtr input = context->input;
    if (!last && input && input->end - input->cur > MaxLibxmlMarkupBytes && *input->cur == '<') {
        Fail(QStringLiteral("XML error: a tag too long to parse here"));
        return false;
    }
    return true;
}

// Rebuilds libxml2's split attributes as the list expat gives: names and values in turn, ended by
// a null. Unlike expat's list it holds no xmlns entries, because libxml2 passes declarations
// apart.
void TSaxParser::onStartNs(void* self, const xmlChar* local, const xmlChar*, const xmlChar*, int namespaceCount,
                           const xmlChar** namespaces, int attributeCount, int, const xmlChar** attributes)
{
    auto* me = static_cast<TSaxParser*>(self);
    if (!me->enterElement())
        return;
    if (attributeCount > MaxLibxmlAttributes) {
        me->Fail(QStringLiteral("XML error: more attributes than rows have"));
        return;
    }
    for (int i = 0; i < namespaceCount; ++i) {
        const xmlChar* prefix = namespaces[2 * i];
        const xmlChar* uri = namespaces[2 * i + 1];
        if (!me->declarePrefix(prefix ? reinterpret_cast<const char*>(prefix) : "",
                               uri ? reinterpret_cast<const char*>(uri) : ""))
            return;
    }
    // Attributes as expat gives them: a prefixed name whole, each value ending with a null.
    size_t room = 0;
    // The sizes are added up first because the list points into m_attrText, which a resize midway
    // could move. The attribute xml:space="preserve" takes 10 bytes for its name and 9 for its
    // value, nulls included.
    for (int i = 0; i < attributeCount; ++i) {
        // Each attribute is five pointers: local name, prefix, namespace, and the start and end of
        // a value that has no null of its own.
        const xmlChar* const* a = attributes + 5 * i;
        room += size_t(a[4] - a[3]) + 1;
        if (a[1])
            room += std::strlen(reinterpret_cast<const char*>(a[1])) + std::strlen(reinterpret_cast<const char*>(a[0])) + 2;
    }
    if (me->m_attrText.size() < room)
        me->m_attrText.resize(std::max(room, 2 * me->m_attrText.size()));
    if (me->m_attrs.size() < size_t(2 * attributeCount + 1))
        me->m_attrs.resize(size_t(2 * attributeCount + 1));
    char* text = me->m_attrText.data();
    const char** out = me->m_attrs.data();
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        const char* name = reinterpret_cast<const char*>(a[0]);
        if (a[1]) {
            const char* qualified = text;
            const size_t p = std::strlen(reinterpret_cast<const char*>(a[1])), n = std::strlen(name);
            std::memcpy(text, a[1], p);
            text[p] = ':';
            std::memcpy(text + p + 1, name, n + 1);
            text += p + n + 2;
            name = qualified;
        }
        const size_t n = size_t(a[4] - a[3]);
        std::memcpy(text, a[3], n);
        text[n] = 0;
        *out++ = name;
        *out++ = text;
        text += n + 1;
    }
    *out = nullptr;
    // The buffers are filled again for the next element, so the list is good only during this
    // call.
    me->m_handler->StartElement(reinterpret_cast<const char*>(local), me->m_attrs.data());
}

void TSaxParser::onEndNs(void* self, const xmlChar* local, const xmlChar*, const xmlChar*)
{
    static_cast<TSaxParser*>(self)->leaveElement(reinterpret_cast<const char*>(local));
}

void TSaxParser::onTextNs(void* self, const xmlChar* s, int len)
{
    onText(self, reinterpret_cast<const char*>(s), len);
}

// Expat may still report what it had parsed after a failure or a stop.
bool TSaxParser::enterElement()
{
    if (m_failed || m_stopped)
        return false;
    // The depth rises before declarations are recorded and the handler is called, so both see the
    // element's own depth; the root's is 1.
    if (++m_depth > MaxXmlDepth) {
        Fail(QStringLiteral("XML nested deeper than %1 elements").arg(MaxXmlDepth));
        return false;
    }
    return true;
}

bool TSaxParser::declarePrefix(const char* prefix, const char* uri)
{
    // The limit is on the declarations of all open elements together, not on those of one.
    if (int(m_prefixes.size()) >= MaxPrefixes) {
        Fail(QStringLiteral("XML error: more than %1 namespace declarations in force").arg(MaxPrefixes));
        return false;
    }
    m_prefixes.push_back(TXmlPrefix{prefix, uri, m_depth});
    return true;
}

void TSaxParser::leaveElement(const char* local)
{
    if (m_failed || m_stopped)
        return;
    // The element's declarations go first, then its depth, and then the handler is told: in
    // EndElement the depth is the parent's and the closing element's own prefixes are gone.
    while (!m_prefixes.empty() && m_prefixes.back().Depth == m_depth)
        m_prefixes.pop_back();
    --m_depth;
    m_handler->EndElement(local);
}

// The expat parser is made without namespace support, so declarations and prefixes are checked
// here by hand. The handler gets the element's local name, while attributes keep their full names
// and the xmlns entries stay in the list.
void TSaxParser::onStart(void* self, const char* name, const char** attrs)
{
    auto* me = static_cast<TSaxParser*>(self);
    if (!me->enterElement())
        return;
    // The element's own declarations first: they are in force for its name and attributes.
    bool prefixedAttribute = false;
    for (const char** a = attrs; *a; a += 2) {
        const char* n = a[0];
        if (n[0] == 'x' && std::strncmp(n, "xmlns", 5) == 0 && (n[5] == 0 || n[5] == ':')) {
            // An empty default namespace is allowed and undoes an outer one; a named prefix may
            // not be bound to nothing.
            if (n[5] == ':' && (!n[6] || !*a[1])) {
                me->Fail(QStringLiteral("XML error: a prefix declared without its namespace"));
                return;
            }
            if (!me->declarePrefix(n[5] ? n + 6 : "", a[1]))
                return;
        } else if (!prefixedAttribute) {
            for (const char* c = n; *c; ++c)
                if (*c == ':') {
                    prefixedAttribute = true;
                    break;
                }
        }
    }
    const char* local = LocalName(name);
    // For x:row the local name starts at offset 2, so the prefix is the 2 - 1 = 1 byte before the
    // colon.
    bool known = local == name || me->declared(std::string_view(name, size_t(local - name - 1)));
    // Attributes need a second pass because a prefix may be used before its declaration in the
    // same tag, as when x:a stands before xmlns:x.
    for (const char** a = attrs; known && prefixedAttribute && *a; a += 2) {
        const char* n = a[0];
        const char* colon = std::strchr(n, ':');
        if (colon && std::strncmp(n, "xmlns:", 6) != 0)
            known = me->declared(std::string_view(n, size_t(colon - n)));
    }
    if (!known) {
        me->Fail(QStringLiteral("XML error: undeclared prefix"));
        return;
    }
    me->m_handler->StartElement(local, attrs);
}

void TSaxParser::onEnd(void* self, const char* name)
{
    static_cast<TSaxParser*>(self)->leaveElement(LocalName(name));
}

// One run of text can come in several calls, so a handler has to join them.
void TSaxParser::onText(void* self, const char* s, int len)
{
    auto* me = static_cast<TSaxParser*>(self);
    if (!me->m_failed && !me->m_stopped)
        me->m_handler->Characters(s, len);
}

void TSaxParser::onDoctype(void* self, const char*, const char*, const char*, int)
{
    static_cast<TSaxParser*>(self)->m_doctype = true;
}

bool TSaxParser::declared(std::string_view prefix) const
{
    if (prefix == "xml")
        return true;
    for (auto it = m_prefixes.rbegin(); it != m_prefixes.rend(); ++it)
        if (it->Prefix == prefix)
            return true;
    return false;
}

// The innermost declaration wins, hence the search from the back. A prefix not found gives an
// empty view, and xml is not built in here as it is in declared.
std::string_view TSaxParser::NamespaceOf(std::string_view prefix) const
{
    for (auto it = m_prefixes.rbegin(); it != m_prefixes.rend(); ++it)
        if (it->Prefix == prefix)
            return it->Uri;
    return {};
}

// encoding is null when the XML declaration names none, which is kept as an empty string.
void TSaxParser::onDecl(void* self, const char*, const char* encoding, int)
{
    static_cast<TSaxParser*>(self)->m_encoding = encoding ? encoding : "";
}

// Turns each _xHHHH_ into the UTF-16 unit it names; a character past U+FFFF takes two of them.
// What was decoded is not scanned again: _x005F_x000D_ becomes _x000D_, since only its first seven
// characters are read as an escape.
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
                // Six here and one from the loop pass the escape's seven characters.
                i += 6;
                continue;
            }
        }
        out.append(text.at(i));
    }
    return out;
}
