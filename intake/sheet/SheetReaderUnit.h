#pragma once
// The spreadsheet reader the Excel imports stand on: one interface over .xls
// (FreeXL) and .xlsx (our own reader on minizip and QXmlStreamReader). It reads
// the first worksheet in workbook order as a table: row 1 gives the column
// names, the rows below are read one at a time, each cell typed and with the
// display text the imports write into their fields. Workbooks are outside
// input: every size and reference is checked, and any file that cannot be read
// as a workbook is refused with the import's open-error message.
//
// Plain C++ on Qt Core only, no widgets or database, so the fuzz targets and
// the benchmark link it alone.
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

enum class TSheetCellKind { Empty, Text, Number, Date, Time, Boolean, Error };

struct TSheetCell {
    TSheetCellKind Kind = TSheetCellKind::Empty;
    double Number = 0; // numbers, date serials, booleans 1/0
    QString Text;      // display text: shortest decimal, "YYYY-MM-DD[ HH:MM:SS]", TRUE/FALSE, "" for errors
};

class TSheetReader {
public:
    virtual ~TSheetReader() = default;

    // The worksheets in workbook order; the first one is the table.
    QStringList SheetNames() const { return m_sheetNames; }
    // The header row's names: trimmed, "F" + column number for an empty one,
    // a running suffix for a repeated one.
    QStringList ColumnNames() const { return m_columnNames; }
    int ColumnCount() const { return int(m_columnNames.size()); }
    // Rows below the header in the used range (blank rows counted).
    int RowCount() const { return m_rowCount; }

    // Moves to the first data row; false when the sheet has none.
    bool First();
    // Moves to the next data row; false past the last one (or on a damaged
    // part met while streaming, see Error()).
    bool Next();
    bool AtEnd() const { return m_atEnd; }
    // The current row, ColumnCount() cells; a missing cell is Empty.
    const QVector<TSheetCell>& Cells() const { return m_cells; }
    const TSheetCell& Cell(int column) const;
    // The current row's 0-based index among the data rows.
    int RowIndex() const { return m_rowIndex; }

    // Set when streaming met a damaged part after a good open.
    QString Error() const { return m_error; }

protected:
    // Rewind() starts again at the first data row (called by First());
    // ReadRow() sets every one of the ColumnCount() cells to the data row at
    // rowIndex (called by Next()). Both return false on a damage, m_error set.
    virtual bool Rewind() = 0;
    virtual bool ReadRow(int rowIndex, QVector<TSheetCell>& cells) = 0;

    // Builds the column names from the header cells, padded to columnCount.
    void SetHeader(const QVector<TSheetCell>& headerCells, int columnCount);

    QStringList m_sheetNames;
    QStringList m_columnNames;
    int m_rowCount = 0;
    QString m_error;

private:
    QVector<TSheetCell> m_cells;
    int m_rowIndex = -1;
    bool m_atEnd = true;
};

struct TSheetOpenResult {
    std::unique_ptr<TSheetReader> Reader; // null when refused
    QString Message;                      // the open-error message when refused
    QString Reason;                       // why, for the log and the tests
};

// Opens the workbook at path; the content decides the format (a zip is read
// as .xlsx, a compound file as .xls), so a renamed file still reads.
TSheetOpenResult OpenSheetReader(const QString& path);

// "Excel文件:" + path + CR LF + "该文件打开过程发生错误,数据不能导入"
QString SheetOpenErrorText(const QString& path);

// Limits that keep a crafted workbook from exhausting the machine.
namespace SheetLimits {
constexpr qint64 MaxFileBytes = qint64(1) << 30;          // the file itself
constexpr qint64 MaxSheetXmlBytes = qint64(2) << 30;      // inflated worksheet part
constexpr qint64 MaxStringsXmlBytes = qint64(512) << 20;  // inflated shared strings part
constexpr qint64 MaxSmallPartBytes = qint64(64) << 20;    // workbook, relationships, styles
constexpr int MaxZipEntries = 10000;
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
constexpr qint64 MaxCells = qint64(64) << 20;             // rows x columns of the table
constexpr int MaxSharedStrings = 16 << 20;
constexpr int MaxStyles = 1 << 20;
} // namespace SheetLimits
