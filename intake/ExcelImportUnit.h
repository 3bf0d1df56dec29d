#pragma once
// What the two Excel imports share, without widgets: the stored column
// mappings, the conversion of a worksheet cell into a field value, the row
// loop with its blank-row limit, the generated record keys, and the volume
// import itself (the clearing of the intake rows and the rows, one
// transaction). The import windows ask and show; this unit reads and writes.
#include "SheetReaderUnit.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class TBulkRow;

inline const QString VolumeMappingTable = QStringLiteral("QX_INTO_ARCHIVE_FIELD_TABLE");
inline const QString DocumentMappingTable = QStringLiteral("QX_INTO_ARCHIVE_DETAIL_FIELD_TABLE");
inline const QString IntakeVolumeTable = QStringLiteral("QX_TARCHIVE_MASTER_TABLE");

// The import ends at this many blank rows, counted over the whole sheet.
inline constexpr int ImportBlankRowLimit = 100;
inline const QString ImportSeparatorLine = QString(50, QLatin1Char('-'));

// ---- Column mappings ---------------------------------------------------------------------------

struct TExcelMappingPair {
    QString TableFieldName;
    QString ExcelFieldName;
    bool operator==(const TExcelMappingPair& o) const
    {
        return TableFieldName == o.TableFieldName && ExcelFieldName == o.ExcelFieldName;
    }
};

// The stored pairs of a top-level type in their order. A failure raises EDBEngineError.
QList<TExcelMappingPair> ReadExcelMapping(const QString& connection, const QString& mappingTable,
                                          const QString& topTypeId);

enum class TMappingStoreResult { Stored, DeleteFailed };
// Replaces the type's pairs in one transaction, numbered from 0 in list order.
// DeleteFailed when the old pairs could not be deleted; a failed insert raises
// EDBEngineError. Either way nothing changed.
TMappingStoreResult StoreExcelMapping(const QString& connection, const QString& mappingTable,
                                      const QString& topTypeId, const QList<TExcelMappingPair>& pairs);

// For each worksheet column, the target column it fills ("" for none): the
// first pair whose column name, trimmed, equals the column's name, trimmed.
// A pair naming no column of the target table, or one of the excluded, fills nothing.
QStringList MatchImportColumns(const QStringList& columnNames, const QList<TExcelMappingPair>& mapping,
                               const QString& targetTable, const QStringList& excluded);

// ---- Cells into fields -------------------------------------------------------------------------

enum class TImportFieldKind { Text, Date, Number };

// The kind and the width (GBK bytes, text only) of a column of the catalogue.
TImportFieldKind ImportFieldKindOf(const QString& table, const QString& column, int* width = nullptr);

// A text field takes the display text (within width bytes when width > 0);
// a date field a date cell or a text that reads as a date; a number field a
// number cell or a numeric text that fits the columns' 16 integer digits. An
// empty cell gives null for dates and numbers and "" for texts. False when
// the cell does not fit the field.
bool ConvertImportCell(const TSheetCell& cell, TImportFieldKind kind, int width, QVariant* value);
// The same conversion, the value added to a row of the bulk writer in its stored form.
bool AddImportCell(const TSheetCell& cell, TImportFieldKind kind, int width, TBulkRow& row);

// A text that reads as a date: a four-digit year, month and day separated by
// "-", "/" or "." (a time after a blank is left out).
bool ImportTextToDate(const QString& text, QDate* date);

// ---- The row loop ------------------------------------------------------------------------------

// True when the text of every cell, trimmed, is empty.
bool IsBlankImportRow(const QVector<TSheetCell>& cells);

// The failure lines of a row: prefix + the text of the row's second column +
// CR LF + tail, then the separator line.
QStringList ImportFailureLines(const QVector<TSheetCell>& cells, const QString& prefix, const QString& tail);
// The same from the second column's text alone.
QStringList ImportFailureLines(const QString& secondText, const QString& prefix, const QString& tail);

// At most RowCount() passes from the first row: each pass reports its position
// (0, 1, ...) to progress; a blank row counts towards the limit and the loop
// ends at the limit's blank row or at the end of the sheet; a non-blank row
// goes to row. Anything progress or row raises ends the loop and propagates.
void RunImportRows(TSheetReader& reader, const std::function<void(int)>& progress,
                   const std::function<void(const QVector<TSheetCell>&)>& row);

// ---- Generated keys ----------------------------------------------------------------------------

// Keys of imported records, 16 characters, never cut: the workstation number
// in two digits, the server date "yymmdd", the second of the day in five
// digits and a running number in three base-36 digits. The running number
// starts after the highest key of the same second already in the tables, and
// a second that runs out of numbers goes on with the next second's (so fast
// imports run a little ahead of the clock): keys of two imports, two
// workstations or two fast rows never meet. They are longer than
// every other generated key, so they never meet those either.
class TImportKeyMaker {
public:
    TImportKeyMaker(const QString& connection, const QString& workstationNumber, const QString& keyColumn,
                    const QStringList& tables);
    // Reads the server time; the keys then follow the server clock.
    void Start();
    QString Next();
    // The same key, held here until the next call (no string made for each row).
    QStringView NextView();

    static constexpr int KeyLength = 16;

private:
    QString prefixFor(const QDateTime& time) const;
    int highestTaken(const QString& prefix) const;

    QString m_connection;
    QString m_workstation;
    QString m_keyColumn;
    QStringList m_tables;
    QDateTime m_start;
    QElapsedTimer m_elapsed;
    QString m_prefix;
    QString m_key; // NextView's
    qint64 m_prefixUntil = 0; // elapsed milliseconds when the prefix's second ends
    qint64 m_ahead = 0;       // milliseconds the keys have run ahead of the clock
    int m_next = 0;
};

// ---- The volume import -------------------------------------------------------------------------

struct TVolumeImportSetup {
    QString Connection;
    QString ImportTypeId;      // the imported volumes' type
    QString UserName;          // CREATE_NAME
    QString WorkDate;          // "YYYY-MM-DD": CREATE_DATE and the year of the volume numbers
    QString WorkstationNumber;
    QList<TExcelMappingPair> Mapping;
    // Told each pass's position; anything it raises abandons the whole import.
    std::function<void(int)> Progress;
};

struct TVolumeImportResult {
    bool Cleared = false; // false: the clearing failed, nothing was imported
    bool SheetDamaged = false; // the worksheet turned out damaged: nothing was imported
    int Imported = 0;
    QStringList Lines;    // the failed rows, for the message list
};

// Deletes the intake volumes of the type's top-level type, then appends a
// volume per non-blank row, all in one transaction with a savepoint per row:
// a row that fails is listed and skipped. Any other failure (or anything
// Progress raises) rolls the whole import back and raises.
TVolumeImportResult RunVolumeImport(TSheetReader& reader, const TVolumeImportSetup& setup);
