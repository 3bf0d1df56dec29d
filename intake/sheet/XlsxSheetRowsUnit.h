#pragma once
// The worksheet's row handler, parsing a whole part on the reader's thread or
// a piece of it on a worker, and the batch of rows it fills.
#include "NumberFormatUnit.h"
#include "XlsxPartsUnit.h"
#include <QVector>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace XlsxParts {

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

    explicit TSheetHandler(const TSheetStyle& style);

    // A whole part (piece false) or a piece inside its wrapper.
    void Begin(TMode mode, bool piece, TRowBatch* out);

    TRowBatch* Out = nullptr;
    bool SawData = false;
    bool DataEnded = false;
    std::string Dimension; // the head's <dimension ref>
    int LastRow = 0;       // Extent: the used range
    int LastColumn = 0;

    void StartElement(const char* name, const char** attrs) override;
    void EndElement(const char* name) override;
    void Characters(const char* s, int len) override;

private:
    enum TState { BeforeData, InData, InRow, InCell, AfterData };

    void startRow(const char** attrs);
    void endRow();
    void startCell(const char** attrs);
    void endCell();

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

} // namespace XlsxParts
