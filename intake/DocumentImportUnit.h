#pragma once
// The Excel import of documents into one volume: each non-blank row becomes a
// document written through the document list's own record set, so its insert
// rules, value checks and duplicate checks apply to every row. Rows are saved
// one at a time; a refused row is listed with the messages of the checks that
// refused it, and the import goes on.
#include "ExcelImportUnit.h"

class TQXQuery;

inline const QString DocumentTable = QStringLiteral("QX_ARCHIVE_DETAIL_TABLE");

struct TDocumentImportSetup {
    QString Connection;
    QString VolumeRecordId;
    QString WorkstationNumber;
    QList<TExcelMappingPair> Mapping;
    TQXQuery* DocumentQuery = nullptr; // the document list's record set over QX_ARCHIVE_DETAIL_TABLE
    std::function<void(int)> Progress;
};

struct TDocumentImportResult {
    int Imported = 0;
    QStringList Lines; // the refused rows, for the message list
    // Set when the volume was deleted elsewhere before the first row: nothing was
    // tried. A volume deleted during the import ends it after the row that found it gone.
    QString Refusal;
};

// The record set is closed and opened again before every 51st non-blank row;
// a record still pending at the end is cancelled.
TDocumentImportResult RunDocumentImport(TSheetReader& reader, const TDocumentImportSetup& setup);
