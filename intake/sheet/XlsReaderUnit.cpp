#include "XlsReaderUnit.h"
#include "BiffScanUnit.h"
#include "CompoundFileUnit.h"

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <freexl.h>

namespace {

class TXlsSheetReader : public TSheetReader {
public:
    ~TXlsSheetReader() override
    {
        // FreeXL wants closing even after a failed open.
        if (m_handle)
            freexl_close(m_handle);
    }
    bool Open(const QString& path, QString* reason);

protected:
    bool Rewind() override { return true; }
    bool ReadRow(int rowIndex, QVector<TSheetCell>& cells) override
    {
        readSheetRow(unsigned(rowIndex + 1), cells);
        return true;
    }

private:
    void readSheetRow(unsigned row, QVector<TSheetCell>& cells) const;
    TSheetCell fromScan(const TBiffCell& raw) const;
    TSheetCell fromFreeXl(unsigned row, unsigned short column) const;

    QTemporaryFile m_copy;
    const void* m_handle = nullptr;
    TBiffScan m_scan;
};

bool TXlsSheetReader::Open(const QString& path, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("the file cannot be read");
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QByteArray stream;
    if (!ReadCompoundStream(bytes, {QStringLiteral("Workbook"), QStringLiteral("Book")}, &stream, reason))
        return false;
    if (!ScanBiff(stream, &m_scan, reason))
        return false;
    // FreeXL reads a clean copy holding only the checked stream.
    const QByteArray clean = BuildCompoundFile(WithGeneralFormats(stream));
    if (clean.isEmpty() || !m_copy.open() || m_copy.write(clean) != clean.size() || !m_copy.flush()) {
        *reason = QStringLiteral("no room for the workbook's working copy");
        return false;
    }
    const int opened = freexl_open(QFile::encodeName(m_copy.fileName()).constData(), &m_handle);
    if (opened != FREEXL_OK) {
        *reason = QStringLiteral("FreeXL refuses the workbook (%1)").arg(opened);
        return false;
    }
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        *reason = QStringLiteral("encrypted workbook");
        return false;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
        *reason = QStringLiteral("no worksheet in the workbook");
        return false;
    }
    for (unsigned int i = 0; i < sheets && i < 65535; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(m_handle, (unsigned short)i, &name) == FREEXL_OK && name)
            m_sheetNames << QString::fromUtf8(name);
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
        *reason = QStringLiteral("the first worksheet cannot be read");
        return false;
    }
    if (rows > unsigned(SheetLimits::MaxRows) || qint64(rows) * columns > SheetLimits::MaxCells) {
        *reason = QStringLiteral("the used range is too large");
        return false;
    }
    m_rowCount = rows > 1 ? int(rows) - 1 : 0;
    QVector<TSheetCell> header(rows > 0 ? columns : 0);
    if (rows > 0)
        readSheetRow(0, header);
    SetHeader(header, int(header.size()));
    return true;
}

void TXlsSheetReader::readSheetRow(unsigned row, QVector<TSheetCell>& cells) const
{
    const quint32 first = quint32(row) << 16;
    auto raw = std::lower_bound(m_scan.Cells.begin(), m_scan.Cells.end(), first,
                                [](const TBiffCell& c, quint32 key) { return c.Key < key; });
    for (int c = 0; c < cells.size(); ++c) {
        const quint32 key = first | quint32(c);
        while (raw != m_scan.Cells.end() && raw->Key < key)
            ++raw;
        cells[c] = raw != m_scan.Cells.end() && raw->Key == key ? fromScan(*raw)
                                                                : fromFreeXl(row, (unsigned short)c);
    }
}

TSheetCell TXlsSheetReader::fromScan(const TBiffCell& raw) const
{
    TSheetCell cell;
    switch (raw.Kind) {
    case TBiffValue::Number: {
        const TDateClass cls = raw.Xf < m_scan.XfClass.size() ? m_scan.XfClass[raw.Xf] : TDateClass::None;
        return NumberCell(raw.Value, cls, m_scan.Date1904);
    }
    case TBiffValue::Boolean:
        cell.Kind = TSheetCellKind::Boolean;
        cell.Number = raw.Value ? 1 : 0;
        return cell;
    case TBiffValue::Error:
        cell.Kind = TSheetCellKind::Error;
        return cell;
    case TBiffValue::Text:
        cell.Kind = TSheetCellKind::Text;
        if (raw.TextIndex >= 0 && size_t(raw.TextIndex) < m_scan.Texts.size())
            cell.String = m_scan.Texts[size_t(raw.TextIndex)];
        return cell;
    }
    return cell;
}

TSheetCell TXlsSheetReader::fromFreeXl(unsigned row, unsigned short column) const
{
    TSheetCell cell;
    FreeXL_CellValue value;
    if (freexl_get_cell_value(m_handle, row, column, &value) != FREEXL_OK)
        return cell;
    switch (value.type) {
    case FREEXL_CELL_INT:
        return NumberCell(value.value.int_value, TDateClass::None, false);
    case FREEXL_CELL_DOUBLE:
        return NumberCell(value.value.double_value, TDateClass::None, false);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        cell.Kind = TSheetCellKind::Text;
        cell.String = value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
        return cell;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        // Only where our own scan found no record for the cell: FreeXL's text, no serial.
        cell.Kind = value.type == FREEXL_CELL_TIME ? TSheetCellKind::Time : TSheetCellKind::Date;
        cell.String = value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
        return cell;
    default:
        return cell;
    }
}

} // namespace

std::unique_ptr<TSheetReader> OpenXlsReader(const QString& path, QString* reason)
{
    auto reader = std::make_unique<TXlsSheetReader>();
    if (!reader->Open(path, reason))
        return nullptr;
    return reader;
}
