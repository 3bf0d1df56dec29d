#include "XlsxReaderUnit.h"
#include "NumberFormatUnit.h"
#include "ZipPartUnit.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TRelation {
    QString Type;
    QString Target; // package path, no leading slash
};

QString partDir(const QString& part)
{
    const int slash = int(part.lastIndexOf(u'/'));
    return slash < 0 ? QString() : part.left(slash);
}

QString resolveTarget(const QString& sourceDir, const QString& target)
{
    QString path = target.startsWith(u'/') ? target.mid(1)
                                           : (sourceDir.isEmpty() ? target : sourceDir + u'/' + target);
    path = QDir::cleanPath(path);
    if (path.startsWith(u"../") || path == u"..")
        return QString();
    return path;
}

// The relationships of one part, by id; false when the part is damaged.
bool readRelations(TZipPackage& zip, const QString& relsPart, const QString& sourceDir,
                   QHash<QString, TRelation>* relations, QList<TRelation>* ordered, QString* reason)
{
    QByteArray data;
    if (!zip.ReadPart(relsPart, SheetLimits::MaxSmallPartBytes, &data, reason))
        return false;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const auto attrs = xml.attributes();
        if (attrs.value(QLatin1String("TargetMode")) == u"External")
            continue;
        TRelation relation{attrs.value(QLatin1String("Type")).toString(),
                           resolveTarget(sourceDir, attrs.value(QLatin1String("Target")).toString())};
        if (relation.Target.isEmpty())
            continue;
        if (relations)
            relations->insert(attrs.value(QLatin1String("Id")).toString(), relation);
        if (ordered)
            ordered->append(relation);
    }
    if (xml.hasError()) {
        *reason = QStringLiteral("damaged relationships: ") + xml.errorString();
        return false;
    }
    return true;
}

bool typeIs(const QString& type, QStringView last)
{
    return type.endsWith(last) && type.size() > last.size() && type.at(type.size() - last.size() - 1) == u'/';
}

// "B12" -> column 2, row 12 (1-based); false for anything else.
bool parseRef(QStringView ref, int* column, int* row)
{
    int i = 0, c = 0, r = 0;
    const int n = int(ref.size());
    while (i < n && i < 3 && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    if (i == 0 || i >= n)
        return false;
    const int digitsStart = i;
    while (i < n && ref[i].unicode() >= '0' && ref[i].unicode() <= '9' && i - digitsStart < 8) {
        r = r * 10 + (ref[i].unicode() - '0');
        ++i;
    }
    if (i != n || r == 0)
        return false;
    *column = c;
    *row = r;
    return true;
}

// Element names compared without a library call: this runs for every cell.
inline bool isName(QStringView name, char16_t a)
{
    return name.size() == 1 && name[0] == a;
}
inline bool isName(QStringView name, char16_t a, char16_t b)
{
    return name.size() == 2 && name[0] == a && name[1] == b;
}
inline bool isName(QStringView name, char16_t a, char16_t b, char16_t c)
{
    return name.size() == 3 && name[0] == a && name[1] == b && name[2] == c;
}

// Just the column of a cell reference; 0 when not one.
int columnOfRef(QStringView ref)
{
    int c = 0, i = 0;
    while (i < ref.size() && i < 3 && ref[i].isLetter() && ref[i].unicode() < 128)
        c = c * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    return i > 0 && i < ref.size() ? c : 0;
}

// ---- Parsing a part on several threads -----------------------------------------------------------
//
// Tokenizing the XML is nearly all of the reading time. One thread inflates a
// part and cuts it into pieces at item ends ("</row>" or "</si>", whatever the
// prefix); each piece is parsed on a worker thread by its own
// QXmlStreamReader, and the items come back to the reader in their order. At
// most a few pieces are ahead of the reader, so memory does not grow with the
// part. Anything the cutting cannot handle (a piece that does not parse, no
// start found) makes the pipeline give up, and the reader reads the part again
// by itself, which then also reports a real damage.

struct TParsedRow {
    int Row = 0; // the r attribute, 0 when absent
    QVector<TSheetCell> Cells;
};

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

// The end (one past ">") of the last "</...name>" in data; -1 when none.
qsizetype lastCloseEnd(const QByteArray& data, const QByteArray& nameGt)
{
    const qsizetype n = nameGt.size();
    for (qsizetype p = data.lastIndexOf(nameGt); p >= 0; p = p > 0 ? data.lastIndexOf(nameGt, p - 1) : -1)
        if (closesAt(data, p))
            return p + n;
    return -1;
}

// A comment to open each piece with: QXmlStreamReader (Qt 6.4) reallocates
// its text buffer for every token while that buffer holds just its first 256
// characters; one longer text at the start gives it room for the whole piece.
const QByteArray& roomForText()
{
    static const QByteArray comment = "<!--" + QByteArray(300, ' ') + "-->";
    return comment;
}

// Whether a part's beginning, up to a start tag (of that local name, when one
// is given), parses as in the part's own read, in UTF-8 (the pieces are cut
// by bytes) and without a document type (its entities and attribute defaults
// would not reach the pieces). That read checks prefixes against their
// declarations (QXmlStreamReader::setDevice turns namespace processing on),
// so the pieces are parsed so too; *scope gets the declarations in force at
// the tag, as attributes for a piece's wrapper.
bool headParses(const QByteArray& head, QStringView name, QByteArray* scope)
{
    QXmlStreamReader xml;
    xml.addData(head);
    std::vector<QXmlStreamNamespaceDeclarations> open;
    for (;;) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument
            || token == QXmlStreamReader::DTD)
            return false;
        if (token == QXmlStreamReader::EndElement && !open.empty())
            open.pop_back();
        if (token != QXmlStreamReader::StartElement)
            continue;
        open.push_back(xml.namespaceDeclarations());
        if (name.isEmpty() || TZipXmlStream::LocalName(xml.qualifiedName()) == name)
            break;
    }
    const QStringView encoding = xml.documentEncoding();
    if (!encoding.isEmpty() && encoding.compare(u"UTF-8", Qt::CaseInsensitive) != 0)
        return false;
    if (scope) {
        std::map<QString, QString> inForce; // the inner declaration of a prefix wins
        for (const QXmlStreamNamespaceDeclarations& declarations : open)
            for (const QXmlStreamNamespaceDeclaration& d : declarations)
                inForce[d.prefix().toString()] = d.namespaceUri().toString();
        scope->clear();
        for (const auto& [prefix, uri] : inForce)
            *scope += (prefix.isEmpty() ? QByteArray(" xmlns") : " xmlns:" + prefix.toUtf8()) + "=\""
                + uri.toHtmlEscaped().toUtf8() + '"';
    }
    return true;
}

// Where the items of a part lie and how a piece of them is made parseable.
class TPartCut {
public:
    enum TStart { More, Items, Empty, GiveUp };
    virtual ~TPartCut() = default;
    // Looks at the first bytes of the part (all of it when atEnd): Items with
    // *start where the items begin, Empty when there are none, More when more
    // bytes are needed.
    virtual TStart Start(const QByteArray& first, bool atEnd, qsizetype* start) = 0;
    // Makes the rest after the last cut the last piece; false to give up.
    virtual bool Finish(QByteArray* rest) const = 0;
    // The bytes a worker parses for a piece; called on the workers.
    virtual QByteArray Wrap(const QByteArray& piece, bool last) const = 0;
};

// The rows of a worksheet: the content of <sheetData>, each piece parsed as
// "<d>" + piece + "</d>", the <d> declaring the prefixes in force there.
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
            if (opens && (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n')) {
                p = q;
                break;
            }
        }
        const qsizetype gt = p < 0 ? -1 : pending.indexOf('>', p);
        if (gt < 0)
            return atEnd ? GiveUp : More;
        QByteArray scope;
        if (!headParses(pending.left(gt + 1), u"sheetData", &scope))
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
    QByteArray Wrap(const QByteArray& piece, bool) const override
    {
        return m_open + piece + QByteArrayLiteral("</d>");
    }

private:
    QByteArray m_open;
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
            while (i < n && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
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
        if (!headParses(m_head, QStringView(), nullptr))
            return GiveUp;
        *start = gt + 1;
        return Items;
    }
    bool Finish(QByteArray*) const override { return true; }
    QByteArray Wrap(const QByteArray& piece, bool last) const override
    {
        return last ? m_head + roomForText() + piece : m_head + roomForText() + piece + m_close;
    }

private:
    QByteArray m_head;
    QByteArray m_close;
};

// The items of one piece, in order, from the stream over its wrapped bytes;
// false when the piece does not parse.
template <class TItem>
using TPieceParser = std::function<bool(TZipXmlStream&, std::vector<TItem>&)>;

template <class TItem>
class TPiecePipeline {
public:
    TPiecePipeline(TZipPackage& zip, const QString& part, qint64 limit, const QByteArray& itemName,
                   std::unique_ptr<TPartCut> cut, TPieceParser<TItem> parse, int workers)
        : m_zip(zip), m_part(part), m_limit(limit), m_itemGt(itemName + '>'), m_cut(std::move(cut)),
          m_parse(std::move(parse))
    {
        m_maxAhead = 2 * workers + 2;
        m_splitter = std::thread([this] { split(); });
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~TPiecePipeline()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_splitter.join();
        for (std::thread& t : m_workers)
            t.join();
    }

    // The next item; false when the pipeline gave up. *end after the last item.
    bool Next(TItem& item, bool* end)
    {
        *end = false;
        for (;;) {
            if (m_current && m_index < m_current->Items.size()) {
                item = std::move(m_current->Items[m_index++]);
                return true;
            }
            if (m_current) {
                const bool last = m_current->Last;
                m_current.reset();
                if (last) {
                    *end = true;
                    return true;
                }
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            // Rather than wait, the reader parses a waiting piece itself.
            while (!m_failed && m_results.count(m_next) == 0) {
                if (m_jobs.empty()) {
                    m_changed.wait(lock);
                    continue;
                }
                TJob job = std::move(m_jobs.front());
                m_jobs.pop_front();
                lock.unlock();
                parse(job, m_ownStream);
                lock.lock();
            }
            if (m_failed)
                return false;
            auto it = m_results.find(m_next);
            m_current = std::make_unique<TChunk>(std::move(it->second));
            m_results.erase(it);
            ++m_next;
            m_index = 0;
            lock.unlock();
            m_changed.notify_all();
            if (m_current->Failed) {
                std::lock_guard<std::mutex> again(m_mutex);
                m_failed = true;
                return false;
            }
        }
    }

private:
    struct TChunk {
        std::vector<TItem> Items;
        bool Failed = false;
        bool Last = false;
    };
    struct TJob {
        int Seq = 0;
        QByteArray Bytes;
        bool Last = false;
    };

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    static constexpr qsizetype PieceBytes = 512; // many pieces from small inputs
#else
    static constexpr qsizetype PieceBytes = 256 * 1024;
#endif
    static constexpr qsizetype MaxPendingBytes = 64 * 1024 * 1024;

    bool push(TJob job)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stop || m_failed || m_produced - m_next < m_maxAhead; });
        if (m_stop || m_failed)
            return false;
        ++m_produced;
        m_jobs.push_back(std::move(job));
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    void fail()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
        }
        m_changed.notify_all();
    }

    void split()
    {
        QString reason;
        if (!m_zip.OpenStream(m_part, m_limit, &reason))
            return fail();
        QByteArray pending;
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        bool started = false;
        int seq = 0;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop || m_failed)
                    break;
            }
            const int n = m_zip.ReadChunk(buffer.data(), int(buffer.size()), &reason);
            if (n < 0)
                return fail();
            if (n > 0)
                pending.append(buffer.constData(), n);
            if (!started) {
                qsizetype start = 0;
                switch (m_cut->Start(pending, n == 0, &start)) {
                case TPartCut::More:
                    if (n == 0 || pending.size() > MaxPendingBytes)
                        return fail();
                    continue;
                case TPartCut::GiveUp:
                    return fail();
                case TPartCut::Empty:
                    push(TJob{seq++, QByteArray(), true});
                    return;
                case TPartCut::Items:
                    pending.remove(0, start);
                    started = true;
                    break;
                }
            }
            if (n == 0) {
                if (!m_cut->Finish(&pending))
                    return fail();
                push(TJob{seq++, pending, true});
                return;
            }
            while (pending.size() >= PieceBytes) {
                const qsizetype cut = lastCloseEnd(pending, m_itemGt);
                if (cut <= 0) {
                    if (pending.size() > MaxPendingBytes)
                        return fail();
                    break;
                }
                if (!push(TJob{seq++, pending.left(cut), false}))
                    return;
                pending.remove(0, cut);
                if (cut < PieceBytes)
                    break;
            }
        }
    }

    void work()
    {
        TZipXmlStream stream(m_zip); // over bytes only: the package is not touched
        for (;;) {
            TJob job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || m_failed || !m_jobs.empty(); });
                if (m_stop || m_failed)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            parse(job, stream);
        }
    }

    void parse(const TJob& job, TZipXmlStream& stream)
    {
        TChunk chunk;
        chunk.Last = job.Last;
        stream.OpenBytes(m_cut->Wrap(job.Bytes, job.Last));
        chunk.Failed = !m_parse(stream, chunk.Items);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results.emplace(job.Seq, std::move(chunk));
        }
        m_changed.notify_all();
    }

    TZipPackage& m_zip;
    QString m_part;
    qint64 m_limit;
    QByteArray m_itemGt;
    std::unique_ptr<TPartCut> m_cut;
    TPieceParser<TItem> m_parse;
    int m_maxAhead = 4;
    std::thread m_splitter;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TJob> m_jobs;
    std::map<int, TChunk> m_results;
    int m_produced = 0;
    int m_next = 0; // the piece the reader takes next
    bool m_stop = false;
    bool m_failed = false;
    // The reader's own: the piece it is taking items from, its stream for the pieces it parses.
    std::unique_ptr<TChunk> m_current;
    TZipXmlStream m_ownStream{m_zip};
    size_t m_index = 0;
};

using TRowPipeline = TPiecePipeline<TParsedRow>;

// The shared strings of one piece.
bool parseStringPiece(TZipXmlStream& stream, std::vector<QString>& strings)
{
    stream.Xml().setNamespaceProcessing(true); // see headParses
    bool root = true;
    for (;;) {
        const auto token = stream.Next();
        if (token == QXmlStreamReader::EndDocument)
            return true;
        if (token == QXmlStreamReader::Invalid)
            return false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (root) {
            root = false; // the part's root, from the head
        } else if (stream.Name() == u"si") {
            QString text;
            if (!ReadRichText(stream, &text))
                return false;
            strings.push_back(std::move(text));
        }
    }
}

std::atomic<int> workersWanted{-1};

// Worker threads for the rows: none on a machine with few cores.
int rowWorkers()
{
    const int wanted = workersWanted.load();
    if (wanted >= 0)
        return std::min(wanted, 16);
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 3)
        return 0;
    return int(std::min<unsigned>(4, cores - 2));
}

class TXlsxSheetReader : public TSheetReader {
public:
    TXlsxSheetReader() : m_stream(m_zip) {}
    bool Open(const QString& path, QString* reason);

protected:
    bool Rewind() override;
    bool ReadRow(int rowIndex, QVector<TSheetCell>& cells) override;

private:
    bool readWorkbook(const QString& part, QList<QPair<QString, QString>>* sheets, QString* reason);
    bool readStyles(const QString& part, QString* reason);
    bool readSharedStrings(const QString& part, QString* reason);
    bool readStringsInPieces(const QString& part, int workers);
    bool findExtent(QString* reason);
    bool toSheetData(QString* reason);
    bool fetchRow(int sheetRow, QVector<TSheetCell>& cells, QString* reason);
    bool parseNextRow(QString* reason);
    bool startSequential(QString* reason);
    int parseRow(TZipXmlStream& stream, QVector<TSheetCell>& cells, int* rowAttr, QString& value,
                 QString* reason) const;
    bool parseCell(TZipXmlStream& stream, QVector<TSheetCell>& cells, int* lastColumn, QString& value,
                   QString* reason) const;

    TZipPackage m_zip;
    TZipXmlStream m_stream;
    QString m_sheetPart;
    bool m_date1904 = false;
    QVector<TDateClass> m_xfClass;
    QVector<QString> m_strings;
    int m_lastRow = 0;
    int m_lastColumn = 0;

    // Streaming state: the next <row> parsed ahead of its turn.
    QVector<TSheetCell> m_pending;
    int m_pendingRow = 0;
    bool m_havePending = false;
    bool m_streamDone = false;
    int m_previousRow = 0;
    QString m_value; // a cell's value text, its buffer kept from cell to cell
    std::unique_ptr<TRowPipeline> m_pipeline;
    bool m_pipelineGaveUp = false;
};

bool TXlsxSheetReader::Open(const QString& path, QString* reason)
{
    if (!m_zip.Open(path, reason))
        return false;
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (m_zip.Contains(QStringLiteral("_rels/.rels"))) {
        QList<TRelation> relations;
        if (!readRelations(m_zip, QStringLiteral("_rels/.rels"), QString(), nullptr, &relations, reason))
            return false;
        workbookPart.clear();
        for (const TRelation& relation : relations)
            if (typeIs(relation.Type, u"officeDocument")) {
                workbookPart = relation.Target;
                break;
            }
        if (workbookPart.isEmpty()) {
            *reason = QStringLiteral("no office document in the package");
            return false;
        }
    }
    QList<QPair<QString, QString>> sheets; // name, relationship id
    if (!readWorkbook(workbookPart, &sheets, reason))
        return false;

    const QString dir = partDir(workbookPart);
    const QString relsPart =
        (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/") + workbookPart.mid(dir.isEmpty() ? 0 : dir.size() + 1) + QStringLiteral(".rels");
    QHash<QString, TRelation> byId;
    QList<TRelation> ordered;
    if (!readRelations(m_zip, relsPart, dir, &byId, &ordered, reason))
        return false;
    for (const auto& sheet : sheets) {
        const auto it = byId.constFind(sheet.second);
        if (it == byId.constEnd() || !typeIs(it->Type, u"worksheet"))
            continue; // chart and dialog sheets hold no table
        if (m_sheetPart.isEmpty())
            m_sheetPart = it->Target;
        m_sheetNames << sheet.first;
    }
    if (m_sheetPart.isEmpty()) {
        *reason = QStringLiteral("no worksheet in the workbook");
        return false;
    }
    for (const TRelation& relation : ordered) {
        if (typeIs(relation.Type, u"styles") && m_xfClass.isEmpty()) {
            if (!readStyles(relation.Target, reason))
                return false;
        } else if (typeIs(relation.Type, u"sharedStrings") && m_strings.isEmpty()) {
            const int workers = rowWorkers();
            if (workers > 0 && readStringsInPieces(relation.Target, workers))
                continue;
            m_strings.clear();
            if (!readSharedStrings(relation.Target, reason))
                return false;
        }
    }
    if (!findExtent(reason))
        return false;
    if (m_lastColumn > SheetLimits::MaxColumns || m_lastRow > SheetLimits::MaxRows
        || qint64(m_lastColumn) * m_lastRow > SheetLimits::MaxCells) {
        *reason = QStringLiteral("the used range is too large");
        return false;
    }
    m_rowCount = m_lastRow > 1 ? m_lastRow - 1 : 0;
    QVector<TSheetCell> header(m_lastColumn);
    if (!toSheetData(reason) || !fetchRow(1, header, reason))
        return false;
    SetHeader(header, m_lastColumn);
    return true;
}

bool TXlsxSheetReader::readWorkbook(const QString& part, QList<QPair<QString, QString>>* sheets, QString* reason)
{
    QByteArray data;
    if (!m_zip.ReadPart(part, SheetLimits::MaxSmallPartBytes, &data, reason))
        return false;
    QXmlStreamReader xml(data);
    bool root = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (root) {
            if (name != u"workbook") {
                *reason = QStringLiteral("the office document is no workbook");
                return false;
            }
            root = false;
        } else if (name == u"workbookPr") {
            const QStringView v = xml.attributes().value(QLatin1String("date1904"));
            m_date1904 = v == u"1" || v == u"true";
        } else if (name == u"sheet") {
            QString id;
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (a.name() == u"id" && a.namespaceUri().endsWith(u"relationships"))
                    id = a.value().toString();
            sheets->append(qMakePair(xml.attributes().value(QLatin1String("name")).toString(), id));
        }
    }
    if (xml.hasError() || root) {
        *reason = QStringLiteral("damaged workbook part: ") + xml.errorString();
        return false;
    }
    return true;
}

bool TXlsxSheetReader::readStyles(const QString& part, QString* reason)
{
    QByteArray data;
    if (!m_zip.ReadPart(part, SheetLimits::MaxSmallPartBytes, &data, reason))
        return false;
    QHash<int, QString> codes;
    QVector<int> xfFormats;
    bool inCellXfs = false;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"numFmt") {
            bool ok = false;
            const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt(&ok);
            if (ok && codes.size() < SheetLimits::MaxStyles)
                codes.insert(id, xml.attributes().value(QLatin1String("formatCode")).toString());
        } else if (name == u"cellXfs") {
            inCellXfs = true;
        } else if (name == u"xf" && inCellXfs) {
            if (xfFormats.size() >= SheetLimits::MaxStyles) {
                *reason = QStringLiteral("too many cell formats");
                return false;
            }
            xfFormats.append(xml.attributes().value(QLatin1String("numFmtId")).toInt());
        }
    }
    if (xml.hasError()) {
        *reason = QStringLiteral("damaged styles part: ") + xml.errorString();
        return false;
    }
    m_xfClass.reserve(xfFormats.size());
    for (int id : xfFormats) {
        const auto it = codes.constFind(id);
        m_xfClass.append(it != codes.constEnd() ? ClassifyFormatCode(*it) : ClassifyBuiltInFormat(id));
    }
    return true;
}

bool TXlsxSheetReader::readSharedStrings(const QString& part, QString* reason)
{
    TZipXmlStream stream(m_zip);
    if (!stream.Open(part, SheetLimits::MaxStringsXmlBytes, reason))
        return false;
    for (;;) {
        const auto token = stream.Next();
        if (token == QXmlStreamReader::EndDocument)
            return true;
        if (token == QXmlStreamReader::Invalid) {
            *reason = QStringLiteral("damaged shared strings: ") + stream.Failure();
            return false;
        }
        if (token == QXmlStreamReader::StartElement && stream.Name() == u"si") {
            if (m_strings.size() >= SheetLimits::MaxSharedStrings) {
                *reason = QStringLiteral("too many shared strings");
                return false;
            }
            QString text;
            if (!ReadRichText(stream, &text)) {
                *reason = QStringLiteral("damaged shared strings: ") + stream.Failure();
                return false;
            }
            m_strings.append(text);
        }
    }
}

// The shared strings parsed on worker threads; false when the pieces gave up,
// and the part is then to be read alone from the top.
bool TXlsxSheetReader::readStringsInPieces(const QString& part, int workers)
{
    TPiecePipeline<QString> pipeline(m_zip, part, SheetLimits::MaxStringsXmlBytes, QByteArrayLiteral("si"),
                                     std::make_unique<TStringCut>(), parseStringPiece, workers);
    QString text;
    bool end = false;
    while (pipeline.Next(text, &end)) {
        if (end)
            return true;
        if (m_strings.size() >= SheetLimits::MaxSharedStrings)
            return false; // refused by the single read, with its reason
        m_strings.append(std::move(text));
    }
    return false;
}

// The last row and column of the used range: the sheet's dimension when it
// spans more than one cell, else found by one pass over the rows (some
// writers leave "A1" whatever the sheet holds).
bool TXlsxSheetReader::findExtent(QString* reason)
{
    if (!m_stream.Open(m_sheetPart, SheetLimits::MaxSheetXmlBytes, reason))
        return false;
    for (;;) {
        const auto token = m_stream.Next();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument) {
            *reason = QStringLiteral("damaged worksheet: ") + m_stream.Failure();
            return false;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = m_stream.Name();
        if (name == u"dimension") {
            const QStringView ref = m_stream.Xml().attributes().value(QLatin1String("ref"));
            const qsizetype colon = ref.indexOf(u':');
            int c = 0, r = 0;
            if (colon > 0 && parseRef(ref.mid(colon + 1), &c, &r)) {
                m_lastColumn = c;
                m_lastRow = r;
                return true;
            }
        } else if (name == u"sheetData") {
            break;
        }
    }
    int row = 0;
    int column = 0;
    for (;;) {
        const auto token = m_stream.Next();
        if (token == QXmlStreamReader::Invalid) {
            *reason = QStringLiteral("damaged worksheet: ") + m_stream.Failure();
            return false;
        }
        if (token == QXmlStreamReader::EndDocument
            || (token == QXmlStreamReader::EndElement && m_stream.Name() == u"sheetData"))
            return true;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = m_stream.Name();
        if (name == u"row") {
            bool ok = false;
            const int r = m_stream.Xml().attributes().value(QLatin1String("r")).toInt(&ok);
            row = ok && r > 0 ? r : row + 1;
            column = 0;
            if (row > SheetLimits::MaxRows) {
                *reason = QStringLiteral("the used range is too large");
                return false;
            }
        } else if (name == u"c") {
            const int c = columnOfRef(m_stream.Xml().attributes().value(QLatin1String("r")));
            column = c > 0 ? c : column + 1;
            m_lastColumn = std::max(m_lastColumn, column);
            m_lastRow = std::max(m_lastRow, std::max(row, 1));
        }
    }
}

bool TXlsxSheetReader::toSheetData(QString* reason)
{
    m_pipeline.reset();
    const int workers = m_pipelineGaveUp ? 0 : rowWorkers();
    if (workers == 0)
        return startSequential(reason);
    m_havePending = false;
    m_streamDone = false;
    m_previousRow = 0;
    m_pending.fill(TSheetCell(), m_lastColumn);
    const int columns = m_lastColumn;
    m_pipeline = std::make_unique<TRowPipeline>(
        m_zip, m_sheetPart, SheetLimits::MaxSheetXmlBytes, QByteArrayLiteral("row"), std::make_unique<TRowCut>(),
        [this, columns](TZipXmlStream& stream, std::vector<TParsedRow>& rows) {
            stream.Xml().setNamespaceProcessing(true); // see headParses
            QString value, why;
            for (;;) {
                TParsedRow row;
                row.Cells.resize(columns);
                const int got = parseRow(stream, row.Cells, &row.Row, value, &why);
                if (got <= 0)
                    return got == 0;
                rows.push_back(std::move(row));
            }
        },
        workers);
    return true;
}

bool TXlsxSheetReader::startSequential(QString* reason)
{
    m_havePending = false;
    m_streamDone = false;
    m_previousRow = 0;
    m_pending.fill(TSheetCell(), m_lastColumn);
    if (!m_stream.Open(m_sheetPart, SheetLimits::MaxSheetXmlBytes, reason))
        return false;
    for (;;) {
        const auto token = m_stream.Next();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument) {
            *reason = QStringLiteral("damaged worksheet: ") + m_stream.Failure();
            return false;
        }
        if (token == QXmlStreamReader::StartElement && m_stream.Name() == u"sheetData")
            return true;
    }
}

bool TXlsxSheetReader::Rewind()
{
    QVector<TSheetCell> header(m_lastColumn);
    if (!toSheetData(&m_error) || !fetchRow(1, header, &m_error))
        return false;
    return true;
}

bool TXlsxSheetReader::ReadRow(int rowIndex, QVector<TSheetCell>& cells)
{
    return fetchRow(rowIndex + 2, cells, &m_error);
}

// Fills cells with sheet row sheetRow (1-based); rows the sheet leaves out are
// empty. Rows must come in ascending order; one that goes back is dropped.
bool TXlsxSheetReader::fetchRow(int sheetRow, QVector<TSheetCell>& cells, QString* reason)
{
    for (;;) {
        if (m_havePending) {
            if (m_pendingRow == sheetRow) {
                cells.swap(m_pending);
                m_pending.fill(TSheetCell(), m_lastColumn);
                m_havePending = false;
                return true;
            }
            if (m_pendingRow > sheetRow) {
                cells.fill(TSheetCell(), m_lastColumn); // a row the sheet leaves out
                return true;
            }
            m_havePending = false;
            m_pending.fill(TSheetCell(), m_lastColumn);
        }
        if (m_streamDone) {
            cells.fill(TSheetCell(), m_lastColumn);
            return true;
        }
        if (!parseNextRow(reason))
            return false;
    }
}

bool TXlsxSheetReader::parseNextRow(QString* reason)
{
    int row = 0;
    if (m_pipeline) {
        TParsedRow parsed;
        bool end = false;
        if (m_pipeline->Next(parsed, &end)) {
            if (end) {
                m_streamDone = true;
                return true;
            }
            m_pending.swap(parsed.Cells);
            row = parsed.Row;
        } else {
            // Read the part again alone; rows before the one asked for are stepped over.
            m_pipeline.reset();
            m_pipelineGaveUp = true;
            if (!startSequential(reason))
                return false;
            return parseNextRow(reason);
        }
    } else {
        const int got = parseRow(m_stream, m_pending, &row, m_value, reason);
        if (got < 0)
            return false;
        if (got == 0) {
            m_streamDone = true;
            return true;
        }
    }
    m_pendingRow = row > 0 ? row : m_previousRow + 1;
    m_previousRow = m_pendingRow;
    m_havePending = true;
    return true;
}

int TXlsxSheetReader::parseRow(TZipXmlStream& stream, QVector<TSheetCell>& cells, int* rowAttr, QString& value,
                               QString* reason) const
{
    auto damaged = [&] {
        *reason = QStringLiteral("damaged worksheet: ") + stream.Failure();
        return -1;
    };
    // Up to the next <row>, or the end of the sheet data.
    for (;;) {
        const auto token = stream.Next();
        if (token == QXmlStreamReader::Invalid)
            return damaged();
        if (token == QXmlStreamReader::EndDocument
            || (token == QXmlStreamReader::EndElement && stream.Name() == u"sheetData"))
            return 0;
        if (token == QXmlStreamReader::StartElement && isName(stream.Name(), u'r', u'o', u'w'))
            break;
    }
    bool ok = false;
    const int r = stream.Xml().attributes().value(QLatin1String("r")).toInt(&ok);
    *rowAttr = ok && r > 0 ? r : 0;
    int lastColumn = 0;
    for (;;) {
        const auto token = stream.Next();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            return damaged();
        if (token == QXmlStreamReader::EndElement && isName(stream.Name(), u'r', u'o', u'w'))
            break;
        if (token == QXmlStreamReader::StartElement && isName(stream.Name(), u'c')) {
            if (!parseCell(stream, cells, &lastColumn, value, reason))
                return -1;
        }
    }
    return 1;
}

bool TXlsxSheetReader::parseCell(TZipXmlStream& stream, QVector<TSheetCell>& cells, int* lastColumn, QString& value,
                                 QString* reason) const
{
    // One pass over the attributes; the type is kept as a letter.
    const QXmlStreamAttributes attrs = stream.Xml().attributes();
    int ref = 0, style = 0;
    char16_t type = u'n';
    for (const QXmlStreamAttribute& a : attrs) {
        const QStringView name = a.qualifiedName();
        if (isName(name, u'r')) {
            ref = columnOfRef(a.value());
        } else if (isName(name, u's')) {
            style = a.value().toInt();
        } else if (isName(name, u't')) {
            const QStringView t = a.value();
            if (t == u"inlineStr")
                type = u'i';
            else if (t == u"str")
                type = u'f';
            else if (t.size() == 1)
                type = t[0].unicode();
            else
                type = u'?';
        }
    }
    const int column = ref > 0 ? ref : *lastColumn + 1;
    *lastColumn = column;
    const bool inlineString = type == u'i';

    value.clear();
    bool haveValue = false;
    QString inlineText;
    bool haveInline = false;
    for (;;) {
        const auto token = stream.Next();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument) {
            *reason = QStringLiteral("damaged worksheet: ") + stream.Failure();
            return false;
        }
        if (token == QXmlStreamReader::EndElement && isName(stream.Name(), u'c'))
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = stream.Name();
        const bool isValue = isName(name, u'v');
        if (isValue || isName(name, u'i', u's')) {
            QString* target = isValue ? &value : &inlineText;
            (isValue ? haveValue : haveInline) = true;
            if (!isValue) {
                if (!ReadRichText(stream, target)) {
                    *reason = QStringLiteral("damaged worksheet: ") + stream.Failure();
                    return false;
                }
                continue;
            }
            // The value's characters, possibly in several pieces.
            for (;;) {
                const auto t = stream.Next();
                if (t == QXmlStreamReader::Characters) {
                    target->append(stream.Xml().text());
                }
                else if (t == QXmlStreamReader::EndElement)
                    break;
                else if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument) {
                    *reason = QStringLiteral("damaged worksheet: ") + stream.Failure();
                    return false;
                } else if (t == QXmlStreamReader::StartElement) {
                    *reason = QStringLiteral("damaged worksheet: element inside a value");
                    return false;
                }
            }
        }
        // <f> and extensions: the cached value is what counts.
    }
    if (column < 1 || column > cells.size())
        return true;
    TSheetCell& cell = cells[column - 1];
    cell = TSheetCell();
    if (inlineString || (haveInline && !haveValue)) {
        cell.Kind = TSheetCellKind::Text;
        cell.String = inlineText;
    } else if (!haveValue) {
        // A formatted blank.
    } else if (type == u's') {
        bool ok = false;
        const int index = QStringView(value).trimmed().toInt(&ok);
        if (ok && index >= 0 && index < m_strings.size()) {
            cell.Kind = TSheetCellKind::Text;
            cell.String = m_strings.at(index);
        }
    } else if (type == u'f') {
        cell.Kind = TSheetCellKind::Text;
        cell.String = value.contains(u"_x") ? DecodeOoxmlEscapes(value) : value;
    } else if (type == u'b') {
        cell.Kind = TSheetCellKind::Boolean;
        const bool truth = QStringView(value).trimmed() == u"1" || QStringView(value).trimmed() == u"true";
        cell.Number = truth ? 1 : 0;
    } else if (type == u'e') {
        cell.Kind = TSheetCellKind::Error;
    } else if (type == u'd') {
        const QByteArray iso = value.toUtf8();
        cell = IsoDateCell(std::string_view(iso.constData(), size_t(iso.size())));
    } else {
        bool ok = false;
        const double number = QStringView(value).trimmed().toDouble(&ok);
        if (!ok) {
            cell.Kind = TSheetCellKind::Error;
        } else {
            const TDateClass cls = style >= 0 && style < m_xfClass.size() ? m_xfClass.at(style) : TDateClass::None;
            cell = NumberCell(number, cls, m_date1904);
        }
    }
    return true;
}

} // namespace

void SetXlsxRowWorkers(int workers) { workersWanted.store(workers < 0 ? -1 : workers); }

std::unique_ptr<TSheetReader> OpenXlsxReader(const QString& path, QString* reason)
{
    auto reader = std::make_unique<TXlsxSheetReader>();
    if (!reader->Open(path, reason))
        return nullptr;
    return reader;
}
