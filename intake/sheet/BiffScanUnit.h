#pragma once
// A bounds-checked walk over the BIFF5/BIFF8 records of a workbook stream:
// the date system, the number formats and cell formats of the globals, and for
// the first worksheet every cell whose value is a number, a boolean, an error
// or a cached formula result, with its cell format. Texts are left to FreeXL.
#include "NumberFormatUnit.h"
#include <QByteArray>
#include <QString>
#include <vector>

enum class TBiffValue : quint8 { Number, Boolean, Error, Text };

struct TBiffCell {
    quint32 Key = 0; // row << 16 | column
    quint16 Xf = 0;
    TBiffValue Kind = TBiffValue::Number;
    double Value = 0;
    qint32 TextIndex = -1; // into TBiffScan::Texts for formula string results
};

struct TBiffScan {
    bool Date1904 = false;
    bool Encrypted = false;
    std::vector<TDateClass> XfClass;  // by cell format index
    std::vector<TBiffCell> Cells;     // sorted by Key, one per cell
    std::vector<QString> Texts;
};

// False with the reason when the stream is not a readable BIFF5/8 workbook.
bool ScanBiff(const QByteArray& stream, TBiffScan* scan, QString* reason);

// The stream with every cell format set to "General". FreeXL is given this
// copy: the formats are ours to read (above), and FreeXL turns a date into
// text by counting its days one by one, which a large serial makes slow.
QByteArray WithGeneralFormats(const QByteArray& stream);
