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
    ~TXlsSheetReader() override { closeFreeXl(); }
    bool Open(const QString& path, QString* reason);

protected:
    bool Rewind() override { return true; }
    bool ReadRow(int rowIndex, QVector<TSheetCell>& cells) override
    {
        readSheetRow(unsigned(rowIndex + 1), cells);
        return true;
    }

private:
    bool openFreeXl(const QByteArray& stream, QString* reason);
    void closeFreeXl()
    {
        // FreeXL wants closing even after a failed open.
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
    }
    void readSheetRow(unsigned row, QVector<TSheetCell>& cells) const;
    TSheetCell fromScan(const TBiffCell& raw) const;
    TSheetCell fromFreeXl(unsigned row, unsigned short column) const;

    QTemporaryFile m_copy;
    const void* m_handle = nullptr; // null when the texts are our own scan's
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
    // A workbook saved for Excel 97 and 95 alike holds both streams: the newer one is read.
    if (!ReadCompoundStream(bytes, {QStringLiteral("Workbook"), QStringLiteral("Book")}, &stream, reason))
        return false;
    if (!ScanBiff(stream, &m_scan, reason))
        return false;
    const quint32 rows = m_scan.UsedRows, columns = m_scan.UsedColumns;
    if (rows > unsigned(SheetLimits::MaxRows) || qint64(rows) * columns > SheetLimits::MaxCells) {
        *reason = QStringLiteral("the used range is too large");
        return false;
    }
    if (openFreeXl(stream, reason)) {
        for (unsigned int i = 0;; ++i) {
            const char* name = nullptr;
            if (i >= 65535 || freexl_get_worksheet_name(m_handle, (unsigned short)i, &name) != FREEXL_OK || !name)
                break;
            m_sheetNames << QString::fromUtf8(name);
        }
    } else {
        if (!reason->isEmpty())
            return false;
        // Where FreeXL gives up on a sound workbook, our own scan gives the texts too.
        closeFreeXl();
        m_scan = TBiffScan();
        if (!ScanBiff(stream, &m_scan, reason, true))
            return false;
        m_sheetNames = m_scan.SheetNames;
    }
    m_rowCount = rows > 1 ? int(rows) - 1 : 0;
    QVector<TSheetCell> header(rows > 0 ? int(columns) : 0);
    if (rows > 0)
        readSheetRow(0, header);
    SetHeader(header, int(header.size()));
    return true;
}

// True when FreeXL reads the workbook and has its first worksheet; false with
// the reason set only for a refusal that stands (an encrypted workbook).
bool TXlsSheetReader::openFreeXl(const QByteArray& stream, QString* reason)
{
    // FreeXL reads a clean copy holding only the checked stream.
    const QByteArray clean = BuildCompoundFile(StreamForFreeXl(stream));
    if (clean.isEmpty() || !m_copy.open() || m_copy.write(clean) != clean.size() || !m_copy.flush())
        return false;
    if (freexl_open(QFile::encodeName(m_copy.fileName()).constData(), &m_handle) != FREEXL_OK)
        return false;
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        *reason = QStringLiteral("encrypted workbook");
        return false;
    }
    unsigned int sheets = 0;
    unsigned int rows = 0;
    unsigned short columns = 0;
    return freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets) == FREEXL_OK
        && unsigned(m_scan.SheetIndex) < sheets
        && freexl_select_active_worksheet(m_handle, (unsigned short)m_scan.SheetIndex) == FREEXL_OK
        && freexl_worksheet_dimensions(m_handle, &rows, &columns) == FREEXL_OK;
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
        if (raw == m_scan.Cells.end() || raw->Key != key)
            cells[c] = TSheetCell();
        else if (raw->Kind == TBiffValue::Label && m_handle)
            cells[c] = fromFreeXl(row, (unsigned short)c);
        else
            cells[c] = fromScan(*raw);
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
    case TBiffValue::Label:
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
