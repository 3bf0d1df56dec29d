#include "XlsxReaderUnit.h"
#include "NumberFormatUnit.h"
#include "XlsxPartsUnit.h"
#include "XlsxPiecesUnit.h"
#include "XlsxSheetRowsUnit.h"
#include "ZipPartUnit.h"

#include <QHash>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace XlsxParts;
using XlsxPieces::feedPiece;
using XlsxPieces::TPartCut;
using XlsxPieces::TPieceParser;
using XlsxPieces::TPiecePipeline;

QString partDir(const QString& part)
{
    const int slash = int(part.lastIndexOf(u'/'));
    return slash < 0 ? QString() : part.left(slash);
}

bool typeIs(const QString& type, QStringView last)
{
    return type.endsWith(last) && type.size() > last.size() && type.at(type.size() - last.size() - 1) == u'/';
}

// "B12" -> column 2, row 12 (1-based); false for anything else.
bool parseRef(std::string_view ref, int* column, int* row)
{
    size_t i = 0;
    int c = 0, r = 0;
    while (i < ref.size() && i < 3 && std::isalpha(static_cast<unsigned char>(ref[i]))) {
        c = c * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        ++i;
    }
    if (i == 0 || i >= ref.size())
        return false;
    const size_t digitsStart = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digitsStart < 8)
        r = r * 10 + (ref[i++] - '0');
    if (i != ref.size() || r == 0)
        return false;
    *column = c;
    *row = r;
    return true;
}

class TRowPieceParser : public TPieceParser<TRowBatch> {
public:
    explicit TRowPieceParser(const TSheetStyle& style) : m_handler(style) { m_handler.Parser = &m_parser; }
    bool Parse(const TPartCut& cut, const QByteArray& piece, bool last, TRowBatch& out) override
    {
        m_parser.Reset(&m_handler);
        m_handler.Begin(TSheetHandler::Rows, true, &out);
        // Room for the cells a piece of usual rows holds (a cell takes some 30 bytes or more of XML),
        // so the batch does not grow by copies.
        out.Cells.reserve(size_t(piece.size()) / 32 + 16);
        out.Rows.reserve(size_t(piece.size()) / 256 + 16);
        out.Ends.reserve(size_t(piece.size()) / 256 + 16);
        return feedPiece(m_parser, cut, piece, last) && m_handler.Refusal.isEmpty();
    }

private:
    TSaxParser m_parser{TSaxParser::Libxml};
    TSheetHandler m_handler;
};

struct TStringBatch {
    TStringTable Items;
    qint64 Bytes = 0;
    void Clear()
    {
        Items.Clear();
        Bytes = 0;
    }
};

class TStringPieceParser : public TPieceParser<TStringBatch> {
public:
    TStringPieceParser() { m_handler.Parser = &m_parser; }
    bool Parse(const TPartCut& cut, const QByteArray& piece, bool last, TStringBatch& out) override
    {
        m_parser.Reset(&m_handler);
        m_handler.Out = &out.Items;
        m_handler.Restart();
        const bool ok = feedPiece(m_parser, cut, piece, last) && m_handler.Refusal.isEmpty();
        out.Bytes = m_handler.Bytes;
        return ok;
    }

private:
    TSaxParser m_parser;
    TStringsHandler m_handler;
};

using TRowPipeline = TPiecePipeline<TRowBatch>;

std::atomic<int> workersWanted{-1};

// Shared strings past this many bytes are taken for a big table.
constexpr qint64 ReserveStringsPast = qint64(1) << 20;

// Worker threads for the rows, or -1 to read the part alone (expat over the
// whole part). With few cores to run on (the cores the process may use, not
// the machine's), none: the reader parses the pieces a thread cuts, which
// libxml2 does faster than expat reads the whole part. Two, with the reader
// parsing too, keep well ahead of an import's database: more finished the
// reading sooner but cost more CPU than they saved time, each thread running
// slower beside the others.
int rowWorkers()
{
    const int wanted = workersWanted.load();
    if (wanted >= 0)
        return wanted == 0 ? -1 : std::min(wanted, 16);
    const int cores = QThread::idealThreadCount();
    if (cores < 3)
        return 0;
    return std::min(2, cores - 2);
}

class TXlsxSheetReader : public TSheetReader {
public:
    bool Open(const QString& path, QString* reason);

protected:
    bool Rewind() override;
    bool ReadRow(int rowIndex, QVector<TSheetCell>& cells) override;

private:
    bool readWorkbook(const QString& part, QList<QPair<QString, QString>>* sheets, QString* reason);
    bool readStyles(const QString& part, QString* reason);
    bool readSharedStrings(const QString& part, QString* reason);
    bool readStringsInPieces(const QString& part, int workers);
    bool findExtent(bool* fromCells, QString* reason);
    bool extentFromCells(QString* reason);
    bool toSheetData(QString* reason);
    bool startSequential(QString* reason);
    bool fetchRow(int sheetRow, QVector<TSheetCell>& cells, QString* reason);
    bool nextRow(QString* reason);
    bool nextBatch(QString* reason);
    TSheetStyle style(int columns) const
    {
        return TSheetStyle{&m_xfClass, m_date1904, columns, int(m_strings.Size())};
    }

    TZipPackage m_zip;
    QString m_sheetPart;
    bool m_date1904 = false;
    QVector<TDateClass> m_xfClass;
    TStringTable m_strings;
    int m_lastRow = 0;
    int m_lastColumn = 0;

    // Streaming: the batch of rows being handed out and the row next in turn.
    TRowBatch m_batch;
    size_t m_batchRow = 0;
    bool m_havePending = false; // m_batch's row m_batchRow - 1 waits for its turn
    bool m_pastLastRow = false; // fetchRow's row lies after the last row holding a value
    bool m_afterHeader = false; // the header was the last row fetched
    int m_pendingRow = 0;
    bool m_streamDone = false;
    int m_previousRow = 0;
    std::unique_ptr<TRowPipeline> m_pipeline;
    bool m_pipelineGaveUp = false;
    // Reading alone: the parser over the streamed part.
    std::unique_ptr<TSaxParser> m_parser;
    std::unique_ptr<TSheetHandler> m_handler;
    bool m_partEnded = false;
    QString m_failureAfterBatch; // damage met after the rows of the batch being handed out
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
    const QString relsPart = (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/")
        + workbookPart.mid(dir.isEmpty() ? 0 : dir.size() + 1) + QStringLiteral(".rels");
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
    bool haveStyles = false, haveStrings = false;
    for (const TRelation& relation : ordered) {
        if (typeIs(relation.Type, u"styles") && !haveStyles) {
            haveStyles = true;
            if (!readStyles(relation.Target, reason))
                return false;
        } else if (typeIs(relation.Type, u"sharedStrings") && !haveStrings) {
            haveStrings = true;
            const int workers = rowWorkers();
            if (workers > 0 && readStringsInPieces(relation.Target, workers))
                continue;
            m_strings = TStringTable();
            if (!readSharedStrings(relation.Target, reason))
                return false;
        }
    }
    bool fromCells = false;
    if (!findExtent(&fromCells, reason))
        return false;
    QVector<TSheetCell> header(m_lastColumn);
    if (!toSheetData(reason) || !fetchRow(1, header, reason))
        return false;
    if (!fromCells) {
        // A dimension wider than the header may claim columns no cell fills:
        // the cells present then give the used range (one more pass, which
        // a sheet whose header fills its dimension never takes).
        int headerColumns = 0;
        for (int c = 0; c < header.size(); ++c)
            if (header[c].Kind != TSheetCellKind::Empty)
                headerColumns = c + 1;
        if (headerColumns < m_lastColumn) {
            // The rows parsed ahead stop first: their threads read the same package.
            m_pipeline.reset();
            m_parser.reset();
            m_handler.reset();
            if (!extentFromCells(reason))
                return false;
            header = QVector<TSheetCell>(m_lastColumn);
            if (!toSheetData(reason) || !fetchRow(1, header, reason))
                return false;
        }
    }
    m_rowCount = m_lastRow > 1 ? m_lastRow - 1 : 0;
    SetHeader(header, m_lastColumn);
    m_afterHeader = true;
    return true;
}

bool TXlsxSheetReader::readWorkbook(const QString& part, QList<QPair<QString, QString>>* sheets, QString* reason)
{
    TWorkbookHandler handler;
    handler.Sheets = sheets;
    if (!parsePart(m_zip, part, SheetLimits::MaxSmallPartBytes, handler, QStringLiteral("damaged workbook part: "),
                   reason))
        return false;
    if (handler.Root) {
        *reason = QStringLiteral("damaged workbook part: no root element");
        return false;
    }
    m_date1904 = handler.Date1904;
    return true;
}

bool TXlsxSheetReader::readStyles(const QString& part, QString* reason)
{
    TStylesHandler handler;
    if (!parsePart(m_zip, part, SheetLimits::MaxSmallPartBytes, handler, QStringLiteral("damaged styles part: "),
                   reason))
        return false;
    m_xfClass.reserve(handler.XfFormats.size());
    for (int id : handler.XfFormats) {
        const auto it = handler.Codes.constFind(id);
        m_xfClass.append(it != handler.Codes.constEnd() ? ClassifyFormatCode(*it) : ClassifyBuiltInFormat(id));
    }
    return true;
}

bool TXlsxSheetReader::readSharedStrings(const QString& part, QString* reason)
{
    TStringsHandler handler;
    handler.Out = &m_strings;
    return parsePart(m_zip, part, SheetLimits::MaxStringsXmlBytes, handler, QStringLiteral("damaged shared strings: "),
                     reason);
}

// The shared strings parsed on worker threads; false when the pieces gave up,
// and the part is then to be read alone from the top.
bool TXlsxSheetReader::readStringsInPieces(const QString& part, int workers)
{
    TPiecePipeline<TStringBatch> pipeline(
        m_zip, part, SheetLimits::MaxStringsXmlBytes, QByteArrayLiteral("si"), XlsxPieces::StringCut(),
        [] { return std::make_unique<TStringPieceParser>(); }, workers);
    TStringBatch batch;
    qint64 bytes = 0;
    bool end = false;
    bool reserved = false;
    while (pipeline.Next(batch, &end)) {
        if (end)
            return true;
        bytes += batch.Bytes;
        if (qint64(m_strings.Size() + batch.Items.Size()) > SheetLimits::MaxSharedStrings
            || bytes > SheetLimits::MaxSharedStringBytes)
            return false; // refused by the single read, with its reason
        if (!reserved && bytes >= ReserveStringsPast) {
            // Room for all the table may hold, taken up only as it fills: a
            // big table is not copied again at every doubling.
            m_strings.Bytes.reserve(size_t(SheetLimits::MaxSharedStringBytes));
            m_strings.Ends.reserve(size_t(SheetLimits::MaxSharedStrings));
            reserved = true;
        }
        m_strings.Append(batch.Items);
        batch.Items.Clear();
    }
    return false;
}

// The last row and column of the used range: the sheet's dimension when it
// spans more than one cell and fits the limits, else found by one pass over
// the rows (some writers leave "A1" whatever the sheet holds, others claim
// the whole sheet, "A1:XFD1048576"). *fromCells tells which. Rows the
// dimension claims past the last row holding a value are not handed out
// (fetchRow), so only its columns can be overstated once it is taken.
bool TXlsxSheetReader::findExtent(bool* fromCells, QString* reason)
{
    *fromCells = false;
    auto tooLarge = [&] {
        return m_lastColumn > SheetLimits::MaxColumns || m_lastRow > SheetLimits::MaxRows
            || qint64(m_lastColumn) * m_lastRow > SheetLimits::MaxCells;
    };
    TSheetHandler head(style(0));
    head.Begin(TSheetHandler::HeadOnly, false, nullptr);
    if (!parsePart(m_zip, m_sheetPart, SheetLimits::MaxSheetXmlBytes, head, QStringLiteral("damaged worksheet: "),
                   reason))
        return false;
    if (!head.SawData) {
        *reason = QStringLiteral("damaged worksheet: no sheet data");
        return false;
    }
    const std::string& ref = head.Dimension;
    const size_t colon = ref.find(':');
    int c = 0, r = 0;
    if (colon != std::string::npos && colon > 0 && parseRef(std::string_view(ref).substr(colon + 1), &c, &r)) {
        m_lastColumn = c;
        m_lastRow = r;
        if (!tooLarge())
            return true;
    }
    *fromCells = true;
    return extentFromCells(reason);
}

// The used range from the cells that hold a value, by one pass over the rows.
bool TXlsxSheetReader::extentFromCells(QString* reason)
{
    auto tooLarge = [&] {
        return m_lastColumn > SheetLimits::MaxColumns || m_lastRow > SheetLimits::MaxRows
            || qint64(m_lastColumn) * m_lastRow > SheetLimits::MaxCells;
    };
    TSheetHandler extent(style(SheetLimits::MaxColumns));
    extent.Begin(TSheetHandler::Extent, false, nullptr);
    if (!parsePart(m_zip, m_sheetPart, SheetLimits::MaxSheetXmlBytes, extent, QStringLiteral("damaged worksheet: "),
                   reason))
        return false;
    m_lastRow = extent.LastRow;
    m_lastColumn = extent.LastColumn;
    if (tooLarge()) {
        *reason = QStringLiteral("the used range is too large");
        return false;
    }
    return true;
}

bool TXlsxSheetReader::toSheetData(QString* reason)
{
    m_pipeline.reset();
    m_parser.reset();
    m_handler.reset();
    m_batch.Clear();
    m_batchRow = 0;
    m_havePending = false;
    m_streamDone = false;
    m_previousRow = 0;
    const int workers = m_pipelineGaveUp ? -1 : rowWorkers();
    if (workers < 0)
        return startSequential(reason);
    const TSheetStyle rowStyle = style(m_lastColumn);
    m_pipeline = std::make_unique<TRowPipeline>(
        m_zip, m_sheetPart, SheetLimits::MaxSheetXmlBytes, QByteArrayLiteral("row"), XlsxPieces::RowCut(),
        [rowStyle] { return std::make_unique<TRowPieceParser>(rowStyle); }, workers);
    return true;
}

bool TXlsxSheetReader::startSequential(QString* reason)
{
    m_parser = std::make_unique<TSaxParser>();
    m_handler = std::make_unique<TSheetHandler>(style(m_lastColumn));
    m_handler->Parser = m_parser.get();
    m_parser->Reset(m_handler.get());
    m_handler->Begin(TSheetHandler::Rows, false, &m_batch);
    m_partEnded = false;
    m_failureAfterBatch.clear();
    return m_zip.OpenStream(m_sheetPart, SheetLimits::MaxSheetXmlBytes, reason);
}

bool TXlsxSheetReader::Rewind()
{
    // Just past the header already (the first reading after the open): the
    // rows parsed ahead are kept rather than parsed again.
    if (m_afterHeader)
        return true;
    QVector<TSheetCell> header(m_lastColumn);
    m_afterHeader = toSheetData(&m_error) && fetchRow(1, header, &m_error);
    return m_afterHeader;
}

bool TXlsxSheetReader::ReadRow(int rowIndex, QVector<TSheetCell>& cells)
{
    if (!fetchRow(rowIndex + 2, cells, &m_error))
        return false;
    if (m_pastLastRow) {
        // Blank rows a dimension claims after the last filled one: the table ends before them.
        m_rowCount = rowIndex;
        return false;
    }
    return true;
}

// Fills cells with sheet row sheetRow (1-based); rows the sheet leaves out are
// empty. Rows must come in ascending order; one that goes back is dropped.
bool TXlsxSheetReader::fetchRow(int sheetRow, QVector<TSheetCell>& cells, QString* reason)
{
    if (cells.size() != m_lastColumn)
        cells.resize(m_lastColumn);
    m_pastLastRow = false;
    m_afterHeader = false;
    for (;;) {
        if (!m_havePending && !m_streamDone && !nextRow(reason))
            return false;
        if (m_streamDone || m_pendingRow > sheetRow) {
            cells.fill(TSheetCell()); // a row the sheet leaves out
            m_pastLastRow = m_streamDone;
            return true;
        }
        m_havePending = false;
        if (m_pendingRow < sheetRow)
            continue;
        cells.fill(TSheetCell());
        const size_t k = m_batchRow - 1;
        const uint32_t begin = k == 0 ? 0 : m_batch.Ends[k - 1];
        for (uint32_t i = begin; i < m_batch.Ends[k]; ++i) {
            TPlacedCell& placed = m_batch.Cells[i];
            TSheetCell& cell = cells[placed.Column - 1];
            cell = std::move(placed.Cell);
            if (placed.Shared >= 0) {
                // The table's own bytes: they live as long as the reader.
                const std::string_view text = m_strings.At(size_t(placed.Shared));
                cell.Kind = TSheetCellKind::Text;
                cell.Utf8 = text.data();
                cell.Utf8Size = qint32(text.size()); // within the strings' byte limit
            }
        }
        return true;
    }
}

// Makes the next row of the sheet the pending one, or sets m_streamDone.
bool TXlsxSheetReader::nextRow(QString* reason)
{
    while (m_batchRow >= m_batch.Rows.size()) {
        if (!nextBatch(reason))
            return false;
        if (m_streamDone)
            return true;
    }
    for (;;) {
        const size_t k = m_batchRow++;
        const int r = m_batch.Rows[k];
        m_pendingRow = r > 0 ? r : m_previousRow + 1;
        m_previousRow = m_pendingRow;
        // A row without a value (formatted blanks at most, which are not
        // kept) is read as one the sheet leaves out, so blank rows are only
        // given before a filled one.
        const uint32_t begin = k == 0 ? 0 : m_batch.Ends[k - 1];
        if (m_batch.Ends[k] > begin) {
            m_havePending = true;
            return true;
        }
        while (m_batchRow >= m_batch.Rows.size()) {
            if (!nextBatch(reason))
                return false;
            if (m_streamDone)
                return true;
        }
    }
}

bool TXlsxSheetReader::nextBatch(QString* reason)
{
    m_batch.DropDone();
    m_batchRow = 0;
    if (m_pipeline) {
        bool end = false;
        if (m_pipeline->Next(m_batch, &end)) {
            if (end)
                m_streamDone = true;
            return true;
        }
        // Read the part again alone; rows before the one asked for are stepped over.
        m_pipeline.reset();
        m_pipelineGaveUp = true;
        m_batch.Clear();
        if (!startSequential(reason))
            return false;
        // The rows handed out come again from the top and are dropped by fetchRow's order rule.
        m_previousRow = 0;
        return nextBatch(reason);
    }
    if (!m_failureAfterBatch.isEmpty()) {
        *reason = m_failureAfterBatch;
        return false;
    }
    if (m_partEnded || m_handler->DataEnded) {
        m_streamDone = true;
        return true;
    }
    // Feed until at least one row is complete or the part ends.
    while (m_batch.Rows.empty()) {
        QString why;
        const int n = m_parser->FeedFromStream(m_zip, &why);
        if (n < 0) {
            if (!m_handler->Refusal.isEmpty())
                why = m_handler->Refusal;
            else if (!m_parser->Failure().isEmpty())
                why = QStringLiteral("damaged worksheet: ") + m_parser->Failure();
            m_zip.CloseStream();
            m_partEnded = true;
            if (m_batch.Rows.empty()) {
                *reason = why;
                return false;
            }
            m_failureAfterBatch = why; // the rows before the damage first
            return true;
        }
        if (m_handler->DataEnded || m_parser->Stopped()) {
            m_zip.CloseStream();
            m_partEnded = true;
            break;
        }
        if (n == 0) {
            m_partEnded = true;
            // A part that ends without closing its sheet data is damaged.
            *reason = QStringLiteral("damaged worksheet: the sheet data does not end");
            return false;
        }
    }
    if (m_batch.Rows.empty())
        m_streamDone = true;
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
