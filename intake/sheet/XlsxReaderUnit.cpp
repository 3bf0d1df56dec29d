#include "XlsxReaderUnit.h"
#include "NumberFormatUnit.h"
#include "XlsxPartsUnit.h"
#include "XlsxPiecesUnit.h"
#include "ZipPartUnit.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <charconv>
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

bool toDouble(std::string_view text, double* value)
{
    text = trimmed(text.data(), text.size());
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto res = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// The column of a cell reference ("AB12" -> 28); 0 when not one.
int columnOfRef(const char* ref)
{
    int c = 0, i = 0;
    for (; i < 3; ++i) {
        const char ch = ref[i];
        if (ch >= 'A' && ch <= 'Z')
            c = c * 26 + (ch - 'A' + 1);
        else if (ch >= 'a' && ch <= 'z')
            c = c * 26 + (ch - 'a' + 1);
        else
            break;
    }
    return i > 0 && ref[i] != 0 ? c : 0;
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

// ---- Worksheet rows --------------------------------------------------------------------------------

// A cell as parsed, with its place; a shared string is kept as its index and
// its text taken on the reader's thread.
struct TPlacedCell {
    TSheetCell Cell;
    int Column = 0; // 1-based
    int Shared = -1;
};

// Rows as parsed, the cells of all of them in one array; after the last
// row's end, the cells of the row being parsed.
struct TRowBatch {
    std::vector<int> Rows;      // each row's r, 0 when absent
    std::vector<uint32_t> Ends; // one past each row's last cell
    std::vector<TPlacedCell> Cells;
    void Clear()
    {
        Rows.clear();
        Ends.clear();
        Cells.clear();
    }
    // Drops the rows done, keeping the cells of one being parsed (a part read
    // in chunks: a row can span two).
    void DropDone()
    {
        Cells.erase(Cells.begin(), Cells.begin() + std::ptrdiff_t(Ends.empty() ? 0 : Ends.back()));
        Rows.clear();
        Ends.clear();
    }
};

// A cell's value or inline text longer than this is no spreadsheet's (their
// own limit is 32,767 characters).
constexpr size_t MaxCellTextBytes = 1 << 20;

struct TSheetStyle {
    const QVector<TDateClass>* XfClass = nullptr;
    bool Date1904 = false;
    int Columns = 0;      // cells past this column are not kept
    int SharedCount = 0;  // shared string indexes below this are good
};

// The worksheet's handler: the head (its dimension) up to <sheetData>, then
// rows into a batch. Parsing a piece, its wrapper stands for <sheetData>.
// For the extent, only the places of the cells are followed.
class TSheetHandler : public TPartHandler {
public:
    enum TMode { Rows, HeadOnly, Extent };

    explicit TSheetHandler(const TSheetStyle& style) : m_style(style)
    {
        m_slot.assign(size_t(std::max(style.Columns, 0)) + 1, 0);
        m_slotRow.assign(m_slot.size(), 0);
    }

    // A whole part (piece false) or a piece inside its wrapper.
    void Begin(TMode mode, bool piece, TRowBatch* out)
    {
        m_mode = mode;
        Out = out;
        m_piece = piece;
        m_state = piece ? InData : BeforeData;
        m_dataDepth = piece ? 1 : 0;
        SawData = piece;
        DataEnded = false;
        m_inValue = false;
        m_inline.Close();
        Dimension.clear();
        Refusal.clear();
    }

    TRowBatch* Out = nullptr;
    bool SawData = false;
    bool DataEnded = false;
    std::string Dimension; // the head's <dimension ref>
    int LastRow = 0;       // Extent: the used range
    int LastColumn = 0;

    void StartElement(const char* name, const char** attrs) override
    {
        switch (m_state) {
        case BeforeData:
            if (same(name, "dimension")) {
                if (const char* ref = attribute(attrs, "ref"))
                    Dimension = ref;
            } else if (same(name, "sheetData")) {
                m_state = InData;
                SawData = true;
                m_dataDepth = Parser->Depth();
                if (m_mode == HeadOnly)
                    Parser->Stop();
            }
            return;
        case InData:
            if (same(name, "row"))
                startRow(attrs);
            return;
        case InRow:
            if (same(name, "c"))
                startCell(attrs);
            return;
        case InCell:
            if (m_inValue)
                return refuse(QStringLiteral("damaged worksheet: element inside a value"));
            if (m_inline.Open()) {
                m_inline.Start(name);
            } else if (same(name, "v")) {
                m_inValue = m_haveValue = true;
            } else if (same(name, "is")) {
                m_inline.Begin(Parser->Depth());
                m_haveInline = true;
            }
            // <f> and extensions: the cached value is what counts.
            return;
        case AfterData:
            return;
        }
    }

    void EndElement(const char* name) override
    {
        const int depth = Parser->Depth() + 1; // the closing element's own
        switch (m_state) {
        case InCell:
            if (m_inValue)
                m_inValue = false;
            else if (m_inline.Open())
                m_inline.End(name, depth);
            else if (depth == m_cellDepth)
                endCell();
            return;
        case InRow:
            if (depth == m_rowDepth)
                endRow();
            return;
        case InData:
            if (depth == m_dataDepth) {
                m_state = AfterData;
                DataEnded = true;
                if (!m_piece)
                    Parser->Stop(); // what follows the rows is not read
            }
            return;
        default:
            return;
        }
    }

    void Characters(const char* s, int len) override
    {
        if (m_state != InCell)
            return;
        std::string* target = m_inValue ? &m_value : m_inline.Gathering() ? &m_inline.Bytes() : nullptr;
        if (!target || m_mode == Extent)
            return;
        if (target->size() + size_t(len) > MaxCellTextBytes)
            return refuse(QStringLiteral("a cell's text is too long"));
        target->append(s, size_t(len));
    }

private:
    enum TState { BeforeData, InData, InRow, InCell, AfterData };

    void startRow(const char** attrs)
    {
        m_state = InRow;
        m_rowDepth = Parser->Depth();
        int r = 0;
        m_rowAttr = toInt(attribute(attrs, "r"), &r) && r > 0 ? r : 0;
        m_lastColumn = 0;
        ++m_rowSerial;
        if (m_mode == Rows) {
            // The row's cells go straight into the batch; any of a row left unfinished are dropped.
            const size_t done = Out->Ends.empty() ? 0 : size_t(Out->Ends.back());
            Out->Cells.erase(Out->Cells.begin() + std::ptrdiff_t(done), Out->Cells.end());
        }
        if (m_mode == Extent) {
            m_extentRow = m_rowAttr > 0 ? m_rowAttr : m_extentRow + 1;
            if (m_extentRow > SheetLimits::MaxRows)
                refuse(QStringLiteral("the used range is too large"));
        }
    }

    void endRow()
    {
        m_state = InData;
        if (m_mode != Rows)
            return;
        Out->Rows.push_back(m_rowAttr);
        Out->Ends.push_back(uint32_t(Out->Cells.size()));
    }

    void startCell(const char** attrs)
    {
        m_state = InCell;
        m_cellDepth = Parser->Depth();
        int ref = 0;
        m_xf = 0;
        m_type = 'n';
        for (const char** a = attrs; *a; a += 2) {
            const char* n = a[0];
            if (n[0] == 0 || n[1] != 0)
                continue;
            if (n[0] == 'r') {
                ref = columnOfRef(a[1]);
            } else if (n[0] == 's') {
                if (!toInt(a[1], &m_xf))
                    m_xf = 0;
            } else if (n[0] == 't') {
                const char* t = a[1];
                if (same(t, "inlineStr"))
                    m_type = 'i';
                else if (same(t, "str"))
                    m_type = 'f';
                else if (t[0] && !t[1])
                    m_type = t[0];
                else
                    m_type = '?';
            }
        }
        m_column = ref > 0 ? ref : m_lastColumn + 1;
        m_lastColumn = m_column;
        m_value.clear();
        m_inline.Close();
        m_haveValue = m_haveInline = m_inValue = false;
    }

    void endCell()
    {
        m_state = InRow;
        if (m_mode == Extent && (m_haveValue || m_haveInline || m_type == 'i')) {
            // A formatted blank holds no value and widens nothing.
            LastColumn = std::max(LastColumn, m_column);
            LastRow = std::max(LastRow, std::max(m_extentRow, 1));
        }
        if (m_mode != Rows || m_column < 1 || m_column > m_style.Columns)
            return;
        const bool again = m_slotRow[size_t(m_column)] == m_rowSerial;
        if (!again && m_type != 'i' && !m_haveInline && !m_haveValue)
            return; // a formatted blank is not kept: the row reads as if it were left out
        // A column met again in the row takes the later cell.
        std::vector<TPlacedCell>& cells = Out->Cells;
        const size_t rowStart = Out->Ends.empty() ? 0 : size_t(Out->Ends.back());
        TPlacedCell* placed;
        if (again) {
            placed = &cells[rowStart + m_slot[size_t(m_column)]];
            *placed = TPlacedCell();
        } else {
            m_slotRow[size_t(m_column)] = m_rowSerial;
            m_slot[size_t(m_column)] = uint32_t(cells.size() - rowStart);
            placed = &cells.emplace_back();
        }
        placed->Column = m_column;
        TSheetCell& cell = placed->Cell;
        const std::string_view value(m_value);
        if (m_type == 'i' || (m_haveInline && !m_haveValue)) {
            cell.Kind = TSheetCellKind::Text;
            cell.String = m_inline.Take();
        } else if (!m_haveValue) {
            // A formatted blank.
        } else if (m_type == 's') {
            int index = 0;
            if (toInt(value, &index) && index >= 0 && index < m_style.SharedCount)
                placed->Shared = index;
        } else if (m_type == 'f') {
            cell.Kind = TSheetCellKind::Text;
            cell.String = QString::fromUtf8(value.data(), qsizetype(value.size()));
            if (cell.String.contains(u"_x"))
                cell.String = DecodeOoxmlEscapes(cell.String);
        } else if (m_type == 'b') {
            const std::string_view v = trimmed(value.data(), value.size());
            cell.Kind = TSheetCellKind::Boolean;
            cell.Number = v == "1" || v == "true" ? 1 : 0;
        } else if (m_type == 'e') {
            cell.Kind = TSheetCellKind::Error;
        } else if (m_type == 'd') {
            cell = IsoDateCell(value);
        } else {
            double number = 0;
            if (!toDouble(value, &number)) {
                cell.Kind = TSheetCellKind::Error;
            } else {
                const QVector<TDateClass>& classes = *m_style.XfClass;
                const TDateClass cls =
                    m_xf >= 0 && m_xf < classes.size() ? classes.at(m_xf) : TDateClass::None;
                cell = NumberCell(number, cls, m_style.Date1904);
            }
        }
    }

    TSheetStyle m_style;
    TMode m_mode = Rows;
    bool m_piece = false;
    TState m_state = BeforeData;
    int m_dataDepth = 0, m_rowDepth = 0, m_cellDepth = 0;
    int m_rowAttr = 0;
    int m_extentRow = 0;
    int m_lastColumn = 0;
    int m_column = 0;
    int m_xf = 0;
    char m_type = 'n';
    bool m_inValue = false, m_haveValue = false, m_haveInline = false;
    std::string m_value;
    TRichText m_inline;
    // Per column: where among its cells in Out->Cells the current row keeps it, if m_slotRow says this row.
    std::vector<uint32_t> m_slot;
    std::vector<uint32_t> m_slotRow;
    uint32_t m_rowSerial = 0;
};

class TRowPieceParser : public TPieceParser<TRowBatch> {
public:
    explicit TRowPieceParser(const TSheetStyle& style) : m_handler(style) { m_handler.Parser = &m_parser; }
    bool Parse(const TPartCut& cut, const QByteArray& piece, bool last, TRowBatch& out) override
    {
        m_parser.Reset(&m_handler);
        m_handler.Begin(TSheetHandler::Rows, true, &out);
        return feedPiece(m_parser, cut, piece, last) && m_handler.Refusal.isEmpty();
    }

private:
    TSaxParser m_parser;
    TSheetHandler m_handler;
};

struct TStringBatch {
    std::vector<QString> Items;
    qint64 Bytes = 0;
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
        return TSheetStyle{&m_xfClass, m_date1904, columns, int(m_strings.size())};
    }

    TZipPackage m_zip;
    QString m_sheetPart;
    bool m_date1904 = false;
    QVector<TDateClass> m_xfClass;
    std::vector<QString> m_strings;
    int m_lastRow = 0;
    int m_lastColumn = 0;

    // Streaming: the batch of rows being handed out and the row next in turn.
    TRowBatch m_batch;
    size_t m_batchRow = 0;
    bool m_havePending = false; // m_batch's row m_batchRow - 1 waits for its turn
    bool m_pastLastRow = false; // fetchRow's row lies after the last row holding a value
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
            m_strings.clear();
            m_strings.shrink_to_fit();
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
            if (!extentFromCells(reason))
                return false;
            header = QVector<TSheetCell>(m_lastColumn);
            if (!toSheetData(reason) || !fetchRow(1, header, reason))
                return false;
        }
    }
    m_rowCount = m_lastRow > 1 ? m_lastRow - 1 : 0;
    SetHeader(header, m_lastColumn);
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
    while (pipeline.Next(batch, &end)) {
        if (end)
            return true;
        bytes += batch.Bytes;
        if (qint64(m_strings.size() + batch.Items.size()) > SheetLimits::MaxSharedStrings
            || bytes > SheetLimits::MaxSharedStringBytes)
            return false; // refused by the single read, with its reason
        m_strings.insert(m_strings.end(), std::make_move_iterator(batch.Items.begin()),
                         std::make_move_iterator(batch.Items.end()));
        batch.Items.clear();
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
    const int workers = m_pipelineGaveUp ? 0 : rowWorkers();
    if (workers == 0)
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
    QVector<TSheetCell> header(m_lastColumn);
    return toSheetData(&m_error) && fetchRow(1, header, &m_error);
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
                cell.Kind = TSheetCellKind::Text;
                cell.String = m_strings[size_t(placed.Shared)];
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
