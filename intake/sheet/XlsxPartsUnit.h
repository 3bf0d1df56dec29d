#pragma once
// What the .xlsx reader's files share: the small helpers over expat's names and
// attributes, the handler a whole part is parsed by, and the handlers of the
// package's relationships, workbook, styles and shared strings.
#include "SheetReaderUnit.h"
#include "ZipPartUnit.h"
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace XlsxParts {

struct TRelation {
    QString Type;
    QString Target; // package path, no leading slash
};

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Inlined: the names compared with are short literals, and a call to strcmp
// for each element and attribute costs more than the comparison.
inline bool same(const char* a, const char* b)
{
    for (; *b; ++a, ++b)
        if (*a != *b)
            return false;
    return *a == 0;
}

// An attribute's value by its name as written; null when absent.
inline const char* attribute(const char** attrs, const char* name)
{
    for (; *attrs; attrs += 2)
        if (same(attrs[0], name))
            return attrs[1];
    return nullptr;
}

inline QString utf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

inline std::string_view trimmed(const char* s, size_t n)
{
    while (n > 0 && isBlank(*s)) {
        ++s;
        --n;
    }
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    return std::string_view(s, n);
}

// A number in the general form: blanks around it and a leading '+' allowed,
// nothing else.
template <class T>
inline bool fromPlainChars(std::string_view text, T* value)
{
    text = trimmed(text.data(), text.size());
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto res = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// A whole decimal integer, blanks around it allowed.
inline bool toInt(std::string_view text, int* value)
{
    // The usual form first: a few digits alone.
    if (!text.empty() && text.size() <= 9) {
        int v = 0;
        size_t n = 0;
        for (; n < text.size() && text[n] >= '0' && text[n] <= '9'; ++n)
            v = v * 10 + (text[n] - '0');
        if (n == text.size()) {
            *value = v;
            return true;
        }
    }
    return fromPlainChars(text, value);
}
inline bool toInt(const char* text, int* value)
{
    if (!text)
        return false;
    // The usual form, a few digits alone, without measuring the text first.
    int v = 0, n = 0;
    for (; n < 9 && text[n] >= '0' && text[n] <= '9'; ++n)
        v = v * 10 + (text[n] - '0');
    if (n > 0 && text[n] == 0) {
        *value = v;
        return true;
    }
    return toInt(std::string_view(text), value);
}

// A part parsed whole by one handler: the handler's own refusal, or the
// damage with what names the part.
class TPartHandler : public TSaxHandler {
public:
    TSaxParser* Parser = nullptr;
    QString Refusal;
    void EndElement(const char*) override {}

protected:
    void refuse(const QString& why)
    {
        Refusal = why;
        Parser->Fail(why);
    }
};

bool parsePart(TZipPackage& zip, const QString& part, qint64 limit, TPartHandler& handler, const QString& what,
               QString* reason);

// The relationships of one part, by id; false when the part is damaged.
bool readRelations(TZipPackage& zip, const QString& relsPart, const QString& sourceDir,
                   QHash<QString, TRelation>* relations, QList<TRelation>* ordered, QString* reason);

class TWorkbookHandler : public TPartHandler {
public:
    bool Root = true;
    bool Date1904 = false;
    QList<QPair<QString, QString>>* Sheets = nullptr; // name, relationship id

    void StartElement(const char* name, const char** attrs) override
    {
        if (Root) {
            if (!same(name, "workbook"))
                return refuse(QStringLiteral("the office document is no workbook"));
            Root = false;
        } else if (same(name, "workbookPr")) {
            const char* v = attribute(attrs, "date1904");
            Date1904 = v && (same(v, "1") || same(v, "true"));
        } else if (same(name, "sheet")) {
            // The relationship id: "id" in the relationships namespace (r:id).
            QString id;
            for (const char** a = attrs; *a; a += 2) {
                const char* colon = std::strchr(a[0], ':');
                if (colon && same(colon + 1, "id")
                    && Parser->NamespaceOf(std::string_view(a[0], size_t(colon - a[0]))).ends_with("relationships"))
                    id = utf8(a[1]);
            }
            Sheets->append(qMakePair(utf8(attribute(attrs, "name")), id));
        }
    }
};

class TStylesHandler : public TPartHandler {
public:
    QHash<int, QString> Codes;
    QVector<int> XfFormats;

    void StartElement(const char* name, const char** attrs) override
    {
        if (same(name, "numFmt")) {
            int id = 0;
            if (toInt(attribute(attrs, "numFmtId"), &id) && Codes.size() < SheetLimits::MaxStyles)
                Codes.insert(id, utf8(attribute(attrs, "formatCode")));
        } else if (same(name, "cellXfs")) {
            m_cellXfs = Parser->Depth();
        } else if (same(name, "xf") && m_cellXfs > 0) {
            if (XfFormats.size() >= SheetLimits::MaxStyles)
                return refuse(QStringLiteral("too many cell formats"));
            int id = 0;
            XfFormats.append(toInt(attribute(attrs, "numFmtId"), &id) ? id : 0);
        }
    }
    void EndElement(const char* name) override
    {
        if (m_cellXfs > 0 && Parser->Depth() + 1 == m_cellXfs && same(name, "cellXfs"))
            m_cellXfs = 0;
    }

private:
    int m_cellXfs = 0; // the depth of the open <cellXfs>
};

// ---- Shared strings --------------------------------------------------------------------------------
//
// An item's text is gathered from its <t> descendants, phonetic runs (<rPh>)
// left out and rich runs joined; the same rules read an inline string. The
// texts are held whole, so their number and size are bounded.

class TRichText {
public:
    void Begin(int depth)
    {
        m_depth = depth;
        m_phonetic = m_inT = 0;
        m_text.clear();
    }
    bool Open() const { return m_depth > 0; }
    void Close() { m_depth = m_phonetic = m_inT = 0; }
    // A start tag inside the item.
    void Start(const char* name)
    {
        if (same(name, "rPh"))
            ++m_phonetic;
        else if (!m_phonetic && same(name, "t"))
            ++m_inT;
    }
    // An end tag at depth (the element's own); true when it closes the item.
    bool End(const char* name, int depth)
    {
        if (depth == m_depth) {
            m_depth = 0;
            return true;
        }
        if (m_phonetic && same(name, "rPh"))
            --m_phonetic;
        else if (m_inT && !m_phonetic && same(name, "t"))
            --m_inT;
        return false;
    }
    bool Gathering() const { return m_inT > 0; }
    std::string& Bytes() { return m_text; }
    QString Take() const
    {
        QString text = QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
        // "_x" is the same two bytes in UTF-8, where it is looked for faster.
        if (m_text.find("_x") != std::string::npos)
            return DecodeOoxmlEscapes(text);
        return text;
    }

private:
    int m_depth = 0;
    int m_phonetic = 0;
    int m_inT = 0;
    std::string m_text;
};

inline QString tooManyStrings() { return QStringLiteral("too many shared strings"); }
inline QString stringsTooLarge() { return QStringLiteral("the shared strings are too large"); }

// The shared strings as UTF-8, one after another in one block: no allocation
// per string, and the bytes go to the database as they are.
struct TStringTable {
    std::string Bytes;
    std::vector<uint32_t> Ends; // one past each string's last byte

    size_t Size() const { return Ends.size(); }
    std::string_view At(size_t i) const
    {
        const uint32_t begin = i == 0 ? 0 : Ends[i - 1];
        return std::string_view(Bytes.data() + begin, Ends[i] - begin);
    }
    void Clear()
    {
        Bytes.clear();
        Ends.clear();
    }
    void Append(const TStringTable& more)
    {
        const uint32_t base = uint32_t(Bytes.size());
        Bytes += more.Bytes;
        for (const uint32_t end : more.Ends)
            Ends.push_back(base + end);
    }
};

class TStringsHandler : public TPartHandler {
public:
    TStringTable* Out = nullptr;
    qint64 Bytes = 0; // UTF-8 bytes of the texts gathered

    void Restart()
    {
        Bytes = 0;
        Refusal.clear();
        m_item.Close();
    }

    void StartElement(const char* name, const char**) override
    {
        if (m_item.Open()) {
            m_item.Start(name);
        } else if (same(name, "si")) {
            m_item.Begin(Parser->Depth());
            m_start = Out->Bytes.size();
        }
    }
    void EndElement(const char* name) override
    {
        if (!m_item.Open() || !m_item.End(name, Parser->Depth() + 1))
            return;
        if (qint64(Out->Size()) >= SheetLimits::MaxSharedStrings)
            return refuse(tooManyStrings());
        std::string& bytes = Out->Bytes;
        Bytes += qint64(bytes.size() - m_start);
        // "_x" is the same two bytes in UTF-8, where it is looked for faster.
        if (bytes.find("_x", m_start) != std::string::npos) {
            const QByteArray decoded =
                DecodeOoxmlEscapes(QString::fromUtf8(bytes.data() + m_start, qsizetype(bytes.size() - m_start)))
                    .toUtf8();
            bytes.resize(m_start);
            bytes.append(decoded.constData(), size_t(decoded.size()));
        }
        Out->Ends.push_back(uint32_t(bytes.size()));
    }
    void Characters(const char* s, int len) override
    {
        if (!m_item.Gathering())
            return;
        // The item's text goes straight into the table.
        if (Bytes + qint64(Out->Bytes.size() - m_start) + len > SheetLimits::MaxSharedStringBytes)
            return refuse(stringsTooLarge());
        Out->Bytes.append(s, size_t(len));
    }

private:
    TRichText m_item;
    size_t m_start = 0; // where the open item's text begins in Out->Bytes
};

} // namespace XlsxParts
