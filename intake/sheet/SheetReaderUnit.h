#pragma once
// The spreadsheet reader the Excel imports stand on: one interface over .xls
// (FreeXL) and .xlsx (our own reader on minizip and expat). It reads the first
// worksheet in workbook order as a table: row 1 gives the column names, the
// rows below are read one at a time, each cell typed, with the display text
// the imports write into their fields made on request. Workbooks are outside
// input: every size and reference is checked, and any file that cannot be read
// as a workbook is refused with the import's open-error message.
//
// Plain C++ on Qt Core only, no widgets or database, so the fuzz targets and
// the benchmark link it alone.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

enum class TSheetCellKind : quint8 { Empty, Text, Number, Date, Time, Boolean, Error };

// One cell as read: its kind and value. Reading makes no text for a number,
// date or boolean; Text() makes the display text when one is asked for.
struct TSheetCell {
    TSheetCellKind Kind = TSheetCellKind::Empty;
    // The length of Utf8 (below), kept here where the cell has room for it.
    qint32 Utf8Size = 0;
    // Numbers; dates as serials of the 1900 date system whatever the
    // workbook's (1 = 1900-01-01, 60 the 29 February 1900 the system counts,
    // below 1 before 1900); a time alone as the fraction of its day;
    // booleans 1/0.
    double Number = 0;
    // A Text cell's text. For another kind, when set, the display text its
    // format gives.
    QString String;
    // A Text cell's text as UTF-8 bytes held by the reader (a shared string
    // of a workbook), in place of String: valid while the reader lives.
    // Text() makes the QString when one is asked for.
    const char* Utf8 = nullptr;

    bool HasUtf8() const { return Utf8 != nullptr; }
    QByteArrayView Utf8Text() const { return QByteArrayView(Utf8, Utf8Size); }

    // The display text: the text; a number in its shortest decimal form;
    // "YYYY-MM-DD" (plus " HH:MM:SS" when there is a time); "HH:MM:SS";
    // TRUE/FALSE; "" for errors and empty cells.
    QString Text() const;
    // Whether the display text is empty or only blanks, without making it.
    bool Blank() const;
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
    // Rows below the header in the used range (blank rows counted): from the
    // cells that hold a value. Where a sheet's own dimension is taken for it,
    // rows it claims after the last filled one are not handed out, and the
    // count settles to the rows present when the reading reaches that end.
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
// The shared strings are held whole while the sheet is read: their number and
// the bytes of their texts bound that table, and so the reader's peak memory
// (320 MB for any workbook inside these limits; bench_sheet_parse --bounds).
constexpr int MaxSharedStrings = 2 << 20;
constexpr qint64 MaxSharedStringBytes = qint64(64) << 20; // UTF-8
constexpr int MaxStyles = 1 << 20;
} // namespace SheetLimits
