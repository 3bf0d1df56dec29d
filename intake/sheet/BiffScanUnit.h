#pragma once
// A bounds-checked walk over the BIFF5/BIFF8 records of a workbook stream:
// the date system, the number formats and cell formats of the globals, the
// sheet list, and for the first worksheet every cell that holds a value (a
// number, a boolean, an error, a text, a cached formula result) with its cell
// format. The texts of text cells are left to FreeXL unless asked for, for a
// workbook FreeXL cannot read.
#include "NumberFormatUnit.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

enum class TBiffValue : quint8 { Number, Boolean, Error, Text, Label };

struct TBiffCell {
    quint32 Key = 0; // row << 16 | column
    quint16 Xf = 0;
    TBiffValue Kind = TBiffValue::Number;
    double Value = 0;
    qint32 TextIndex = -1; // into TBiffScan::Texts: formula string results, labels when their texts are read
};

struct TBiffScan {
    bool Date1904 = false;
    bool Encrypted = false;
    std::vector<TDateClass> XfClass;  // by cell format index
    QStringList SheetNames;           // every sheet of the workbook, in order
    int SheetIndex = -1;              // the first worksheet among them
    std::vector<TBiffCell> Cells;     // sorted by Key, one per cell
    std::vector<QString> Texts;
    // The first worksheet's used range: the extent of its value cells,
    // whatever its DIMENSION record claims.
    quint32 UsedRows = 0;
    quint32 UsedColumns = 0;
};

// False with the reason when the stream is not a readable BIFF5/8 workbook
// with a worksheet. The workbook's version is its globals' BOF; a sheet BOF
// of the other version is taken as written by the same program. With
// readTexts the label cells get their texts as well.
bool ScanBiff(const QByteArray& stream, TBiffScan* scan, QString* reason, bool readTexts = false);

// The checked stream as FreeXL is given it: every cell format set to
// "General" and the FORMAT records left out (the formats are ours to read
// above, and FreeXL turns a date into text by counting its days one by one);
// the substreams embedded in a sheet (charts) left out, as FreeXL would take
// their end for the sheet's; empty records left out, which FreeXL takes for
// the end of the stream; each sheet's DIMENSION set to the extent of its cell
// records, which FreeXL allocates for; the sheet positions moved to match.
QByteArray StreamForFreeXl(const QByteArray& stream);
