#pragma once
// One fuzz input through the spreadsheet reader: written to a scratch file,
// opened as the given format, and read as an import would read it. Shared by
// the libFuzzer targets and the corpus replay test.
#include "SheetReaderUnit.h"
#include "XlsReaderUnit.h"
#include "XlsxReaderUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

enum class TFuzzFormat { Xlsx, Xls };

inline QString FuzzScratchPath()
{
    return QDir::tempPath() + QStringLiteral("/qx_sheet_fuzz_%1.bin").arg(QCoreApplication::applicationPid());
}

// Returns true when the input opened as a workbook.
inline bool FuzzSheetOne(TFuzzFormat format, const uint8_t* data, size_t size)
{
    const QString path = FuzzScratchPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString reason;
    std::unique_ptr<TSheetReader> reader =
        format == TFuzzFormat::Xlsx ? OpenXlsxReader(path, &reason) : OpenXlsReader(path, &reason);
    if (!reader)
        return false;
    qsizetype total = reader->SheetNames().size();
    for (const QString& name : reader->ColumnNames())
        total += name.size();
    // Rows as the import reads them, bounded so that one input stays quick.
    int rows = 0;
    for (bool more = reader->First(); more && rows < 2000; more = reader->Next(), ++rows)
        for (int c = 0; c < reader->ColumnCount(); ++c)
            total += reader->Cell(c).Text().size();
    if (reader->First())
        total += reader->Cells().size();
    return total >= 0;
}

// Everything a reading of one .xlsx hands out, for comparing two readings.
struct TFuzzReading {
    bool Opened = false;
    QString Reason;
    QStringList Sheets, Columns;
    QList<QList<QPair<int, QString>>> Rows; // kind and display text of each cell
    QList<QList<QByteArray>> Numbers;       // the exact bits of each cell's number
    QString Error;

    bool operator==(const TFuzzReading&) const = default;
};

inline TFuzzReading FuzzReadXlsx(const QString& path, int workers)
{
    SetXlsxRowWorkers(workers);
    TFuzzReading reading;
    std::unique_ptr<TSheetReader> reader = OpenXlsxReader(path, &reading.Reason);
    reading.Opened = reader != nullptr;
    if (reader) {
        reading.Sheets = reader->SheetNames();
        reading.Columns = reader->ColumnNames();
        int rows = 0;
        for (bool more = reader->First(); more && rows < 2000; more = reader->Next(), ++rows) {
            QList<QPair<int, QString>> cells;
            QList<QByteArray> numbers;
            for (const TSheetCell& cell : reader->Cells()) {
                cells.append({int(cell.Kind), cell.Text()});
                numbers.append(QByteArray(reinterpret_cast<const char*>(&cell.Number), sizeof cell.Number));
            }
            reading.Rows.append(cells);
            reading.Numbers.append(numbers);
        }
        reading.Error = reader->Error();
    }
    SetXlsxRowWorkers(-1);
    return reading;
}

// Whether the rows parsed on worker threads are exactly those the read alone
// gives: the same cells, the same refusal, the same error at the same row.
inline bool FuzzXlsxSameOnThreads(const uint8_t* data, size_t size)
{
    const QString path = FuzzScratchPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    return FuzzReadXlsx(path, 3) == FuzzReadXlsx(path, 0);
}
