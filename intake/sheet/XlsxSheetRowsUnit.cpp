/*
 * Turns a worksheet's XML events into placed cells. A state machine goes from the head into the
 * sheet data, a row and a cell, and back; text gathered inside a cell becomes a typed value when
 * the cell closes. Begin has to come before each parse, since it picks the mode, the batch to fill
 * and the starting state. Rows mode appends to the batch, Extent only widens the used range, and
 * HeadOnly stops the parser where the sheet data starts. Closing rows and cells are told by depth,
 * not by name.
 */
#include "XlsxSheetRowsUnit.h"
#include <algorithm>
#include <charconv>

namespace XlsxParts {

namespace {

// A cell's value or inline text longer than this is no spreadsheet's (their
// own limit is 32,767 characters).
constexpr size_t MaxCellTextBytes = 1 << 20;

// A plain decimal of at most 15 digits ("36539", "-21.25"), as most values
// are written: its digits as an integer, exact in a double, divided by an
// exact power of ten, which rounds once, as the full conversion does.
bool plainDecimal(std::string_view text, double* value)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    int64_t digits = 0;
    int count = 0, fraction = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Digits on both sides of the point count, leading zeros too, so digits stays below
            // 10^15 and can neither overflow nor lose a bit in a double.
            if (++count > 15)
                return false;
            digits = digits * 10 + (c - '0');
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (count == 0 || fraction == 0)
        return false; // "", "-", "5." and "." go the full way
    // "-21.25" gives digits 2125 and fraction 2, so 2125 / 100 = 21.25, and the sign is put back
    // last.
    const double v = double(digits) / powers[fraction < 0 ? 0 : fraction];
    *value = negative ? -v : v;
    return true;
}

bool toDouble(std::string_view text, double* value)
{
    if (plainDecimal(text, value))
        return true;
    return fromPlainChars(text, value);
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
    // Letters alone are no reference: "AB" ends at its null and gives 0, and startCell then places
    // the cell after the one before it.
    return i > 0 && ref[i] != 0 ? c : 0;
}

} // namespace

TSheetHandler::TSheetHandler(const TSheetStyle& style) : m_style(style)
{
    // Columns are 1-based, so entry 0 is never used, and a negative count still leaves a valid
    // array.
    m_slot.assign(size_t(std::max(style.Columns, 0)) + 1, 0);
    m_slotRow.assign(m_slot.size(), 0);
}

// Readies the handler for another parse. A piece starts as if the sheet data were already open, at
// depth 1, because its wrapper is the root element. The row serial is not reset, so slots left by
// an earlier piece cannot match a row of this one.
void TSheetHandler::Begin(TMode mode, bool piece, TRowBatch* out)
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

void TSheetHandler::StartElement(const char* name, const char** attrs)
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

void TSheetHandler::EndElement(const char* name)
{
    // The parser lowers its depth before this call, so one is added back to compare with the depth
    // stored at the start.
    const int depth = Parser->Depth() + 1; // the closing element's own
    switch (m_state) {
    case InCell:
        // An element starting inside a value is refused, so the first end met here is the value's
        // own.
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

void TSheetHandler::Characters(const char* s, int len)
{
    if (m_state != InCell)
        return;
    std::string* target = m_inValue ? &m_value : m_inline.Gathering() ? &m_inline.Bytes() : nullptr;
    if (!target || m_mode == Extent)
        return;
    // One text can come in several calls, so the limit is on the total and is tested before the
    // append.
    if (target->size() + size_t(len) > MaxCellTextBytes)
        return refuse(QStringLiteral("a cell's text is too long"));
    target->append(s, size_t(len));
}

void TSheetHandler::startRow(const char** attrs)
{
    m_state = InRow;
    m_rowDepth = Parser->Depth();
    int r = 0;
    m_rowAttr = toInt(attribute(attrs, "r"), &r) && r > 0 ? r : 0;
    m_lastColumn = 0;
    // A new serial makes every slot of the row before stale at once, with nothing to clear.
    ++m_rowSerial;
    if (m_mode == Rows) {
        // The row's cells go straight into the batch; any of a row left unfinished are dropped.
        const size_t done = Out->Ends.empty() ? 0 : size_t(Out->Ends.back());
        Out->Cells.erase(Out->Cells.begin() + std::ptrdiff_t(done), Out->Cells.end());
    }
    if (m_mode == Extent) {
        // A row without a usable r follows the one before it: after row 7 comes 8.
        m_extentRow = m_rowAttr > 0 ? m_rowAttr : m_extentRow + 1;
        if (m_extentRow > SheetLimits::MaxRows)
            refuse(QStringLiteral("the used range is too large"));
    }
}

void TSheetHandler::endRow()
{
    m_state = InData;
    if (m_mode != Rows)
        return;
    // The row joins the batch only here: until its end is pushed, its cells are an unfinished tail
    // that the next startRow drops.
    Out->Rows.push_back(m_rowAttr);
    Out->Ends.push_back(uint32_t(Out->Cells.size()));
}

void TSheetHandler::startCell(const char** attrs)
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
    // A cell without a usable reference stands right after the one before it: after column 3 comes
    // 4.
    m_column = ref > 0 ? ref : m_lastColumn + 1;
    m_lastColumn = m_column;
    m_value.clear();
    m_inline.Close();
    m_haveValue = m_haveInline = m_inValue = false;
}

void TSheetHandler::endCell()
{
    m_state = InRow;
    if (m_mode == Extent && (m_haveValue || m_haveInline || m_type == 'i')) {
        // A formatted blank holds no value and widens nothing.
        LastColumn = std::max(LastColumn, m_column);
        LastRow = std::max(LastRow, std::max(m_extentRow, 1));
    }
    // The range is tested first because the column indexes the slot arrays below.
    if (m_mode != Rows || m_column < 1 || m_column > m_style.Columns)
        return;
    // A blank met again in the same column is not skipped: it still replaces the earlier cell, as
    // any later one does.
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
        // The place is counted from the row's start because TRowBatch::DropDone can move an
        // unfinished row's cells to the front of the array.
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
        // Type n, the '?' of an unknown type and any other single letter end up here and are read
        // as numbers; text that is no number gives an error cell.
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

} // namespace XlsxParts
