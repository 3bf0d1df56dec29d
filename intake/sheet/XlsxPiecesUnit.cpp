#include "XlsxPiecesUnit.h"
#include "XlsxPartsUnit.h"
#include <map>
#include <string>
#include <strings.h>

namespace XlsxPieces {

using XlsxParts::isBlank;

// ---- Parsing a part on several threads -----------------------------------------------------------
//
// Parsing is nearly all of the reading time. One thread inflates a part and
// cuts it into pieces at item ends ("</row>" or "</si>", whatever the prefix);
// each piece is parsed on a worker thread by its own expat parser, and the
// results come back to the reader in their order. Only a few pieces, and a
// bounded number of bytes, are ahead of the reader, so memory does not grow
// with the part. Anything the cutting cannot handle (a piece that does not
// parse, no start found, an item too long to cut) makes the pipeline give up,
// and the reader reads the part again by itself, which then also reports a
// real damage.

namespace {

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.';
}

// Whether the bytes at pos (the local name followed by ">") close an element:
// "</name>" or "</prefix:name>".
bool closesAt(const QByteArray& data, qsizetype pos)
{
    if (pos >= 2 && data[pos - 1] == '/' && data[pos - 2] == '<')
        return true;
    if (pos < 1 || data[pos - 1] != ':')
        return false;
    qsizetype i = pos - 2;
    while (i >= 0 && isNameChar(data[i]))
        --i;
    return i >= 1 && i < pos - 2 && data[i] == '/' && data[i - 1] == '<';
}

// The start of the first "</...name>" at or after from; -1 when none. Answers
// the position of the "<".
qsizetype findClose(const QByteArray& data, const QByteArray& nameGt, qsizetype from)
{
    for (qsizetype p = data.indexOf(nameGt, from); p >= 0; p = data.indexOf(nameGt, p + 1))
        if (closesAt(data, p))
            return data.lastIndexOf('<', p);
    return -1;
}

} // namespace

// The end (one past ">") of the last "</...name>" in data that starts at or
// after from; -1 when none.
qsizetype lastCloseEnd(const QByteArray& data, const QByteArray& nameGt, qsizetype from)
{
    const qsizetype n = nameGt.size();
    // Only what starts at or after from is looked through: a long item
    // without an end is not searched again from its start for every chunk.
    const qsizetype start = std::max<qsizetype>(0, from);
    const QByteArrayView tail = QByteArrayView(data).sliced(std::min(start, data.size()));
    for (qsizetype p = tail.lastIndexOf(nameGt); p >= 0; p = p > 0 ? tail.lastIndexOf(nameGt, p - 1) : -1)
        if (closesAt(data, start + p))
            return start + p + n;
    return -1;
}

namespace {

// Whether a part's beginning, up to a start tag (of that local name, when one
// is given), parses as in the part's own read, in UTF-8 (the pieces are cut
// by bytes) and without a document type (its entities and attribute defaults
// would not reach the pieces). *scope gets the namespace declarations in
// force at the tag, as attributes for a piece's wrapper.
bool headParses(const QByteArray& head, const char* name, QByteArray* scope)
{
    struct TLast : TSaxHandler {
        std::string Name;
        void StartElement(const char* n, const char**) override { Name = n; }
        void EndElement(const char*) override {}
    } last;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return false;
    TSaxParser parser;
    parser.Reset(&last);
    if (!parser.Feed(head.constData(), head.size(), false) || parser.SawDoctype())
        return false;
    if (name && last.Name != name)
        return false;
    if (scope) {
        std::map<std::string, std::string> inForce; // the inner declaration of a prefix wins
        for (const TXmlPrefix& declared : parser.InScope())
            inForce[declared.Prefix] = declared.Uri;
        scope->clear();
        for (const auto& [prefix, uri] : inForce)
            *scope += (prefix.empty() ? QByteArray(" xmlns") : " xmlns:" + QByteArray::fromStdString(prefix)) + "=\""
                + QString::fromStdString(uri).toHtmlEscaped().toUtf8() + '"';
    }
    const std::string& encoding = parser.Encoding();
    return encoding.empty() || strcasecmp(encoding.c_str(), "UTF-8") == 0;
}

// The rows of a worksheet: the content of <sheetData>, each piece parsed as
// "<d>" + piece + "</d>".
class TRowCut : public TPartCut {
public:
    TStart Start(const QByteArray& pending, bool atEnd, qsizetype* start) override
    {
        static const QByteArray name("sheetData");
        qsizetype p = -1;
        for (qsizetype q = pending.indexOf(name); q >= 0; q = pending.indexOf(name, q + 1)) {
            const qsizetype after = q + name.size();
            if (after >= pending.size())
                break;
            const char next = pending[after];
            const bool opens =
                (q >= 1 && pending[q - 1] == '<') || (q >= 1 && pending[q - 1] == ':' && !closesAt(pending, q));
            if (opens && (next == '>' || next == '/' || isBlank(next))) {
                p = q;
                break;
            }
        }
        const qsizetype gt = p < 0 ? -1 : pending.indexOf('>', p);
        if (gt < 0)
            return atEnd ? GiveUp : More;
        QByteArray scope;
        if (!headParses(pending.left(gt + 1), "sheetData", &scope))
            return GiveUp;
        m_open = "<d" + scope + '>';
        if (pending[gt - 1] == '/')
            return Empty;
        *start = gt + 1;
        return Items;
    }
    bool Finish(QByteArray* rest) const override
    {
        static const QByteArray endName("sheetData>");
        const qsizetype end = findClose(*rest, endName, 0);
        if (end < 0)
            return false;
        rest->truncate(end);
        return true;
    }
    const QByteArray& Before() const override { return m_open; }
    const QByteArray& After(bool) const override { return m_close; }

private:
    QByteArray m_open = "<d>";
    QByteArray m_close = "</d>";
};

// The items of a shared-strings part: everything inside its root element.
// Each piece is parsed after the part's own head (the declaration up to the
// root's start tag), the last one with the part's own end, so that a piece
// parses as that stretch of the whole part does.
class TStringCut : public TPartCut {
public:
    TStart Start(const QByteArray& data, bool atEnd, qsizetype* start) override
    {
        const qsizetype n = data.size();
        qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        const TStart more = atEnd ? GiveUp : More;
        for (;;) {
            while (i < n && isBlank(data[i]))
                ++i;
            if (i + 4 > n)
                return more;
            if (data[i] != '<')
                return GiveUp;
            if (data[i + 1] == '?') {
                const qsizetype end = data.indexOf("?>", i + 2);
                if (end < 0)
                    return more;
                i = end + 2;
            } else if (data.mid(i, 4) == "<!--") {
                const qsizetype end = data.indexOf("-->", i + 4);
                if (end < 0)
                    return more;
                i = end + 3;
            } else {
                break; // a document type (its entities would not reach the pieces) gives up below
            }
        }
        qsizetype nameEnd = i + 1;
        while (nameEnd < n && (isNameChar(data[nameEnd]) || data[nameEnd] == ':'))
            ++nameEnd;
        if (nameEnd == i + 1)
            return GiveUp;
        char quote = 0;
        qsizetype gt = nameEnd;
        for (; gt < n; ++gt) {
            const char c = data[gt];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (gt >= n)
            return more;
        const QByteArray name = data.mid(i + 1, nameEnd - i - 1);
        const qsizetype colon = name.lastIndexOf(':');
        if (data[gt - 1] == '/' || name.mid(colon + 1) == "si")
            return GiveUp; // nothing to gain, or a root the pieces would not see as an item
        m_head = data.left(gt + 1);
        m_close = "</" + name + ">";
        if (!headParses(m_head, nullptr, nullptr))
            return GiveUp;
        *start = gt + 1;
        return Items;
    }
    bool Finish(QByteArray*) const override { return true; }
    const QByteArray& Before() const override { return m_head; }
    const QByteArray& After(bool last) const override { return last ? m_none : m_close; }

private:
    QByteArray m_head;
    QByteArray m_close;
    QByteArray m_none;
};

} // namespace

// Parses the bytes before a piece, the piece and the bytes after it as one document.
bool feedPiece(TSaxParser& parser, const TPartCut& cut, const QByteArray& piece, bool last)
{
    const QByteArray& before = cut.Before();
    const QByteArray& after = cut.After(last);
    return parser.Feed(before.constData(), before.size(), false) && parser.Feed(piece.constData(), piece.size(), false)
        && parser.Feed(after.constData(), after.size(), true);
}

std::unique_ptr<TPartCut> RowCut() { return std::make_unique<TRowCut>(); }

std::unique_ptr<TPartCut> StringCut() { return std::make_unique<TStringCut>(); }

} // namespace XlsxPieces
