/*
 * Imports sheet rows as document records of one volume. RunDocumentImport matches the sheet
 * columns to fields once, checks that the volume exists, then handles each row in the callback
 * given to RunImportRows: a new record with its own key, the volume's id and the converted cells
 * is saved or, on failure, cancelled and reported in result.Lines. One bad row does not stop the
 * rest, but finding the volume gone does. A volume missing at the start sets Refusal; one lost
 * midway shows only in the lines and the count.
 */
#include "DocumentImportUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXQueryUnit.h"

namespace {

const QString FailurePrefix = QStringLiteral("档案明细:");
const QString FailureTail = QStringLiteral("该档案明细导入过程发生错误，没能导入到数据库中");
constexpr int RowsBeforeReopen = 50;
const QString& VolumeGoneText = TQXQuery::MasterMissingText;

bool volumeStored(const QString& connection, const QString& volume)
{
    return QueryNumberValue(connection,
                            QStringLiteral("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"),
                            {volume})
        > 0;
}

// Keeps the caller's switch as it was, whatever happens in between.
class TCollectChecks {
public:
    explicit TCollectChecks(TQXQuery* query) : m_query(query), m_was(query->CollectCheckMessages)
    {
        m_query->CollectCheckMessages = true;
    }
    ~TCollectChecks()
    {
        m_query->CollectCheckMessages = m_was;
        m_query->CheckMessages.clear();
    }

private:
    TQXQuery* m_query;
    bool m_was;
};

} // namespace

TDocumentImportResult RunDocumentImport(TSheetReader& reader, const TDocumentImportSetup& setup)
{
    TDocumentImportResult result;
    TQXQuery* query = setup.DocumentQuery;
    if (!query)
        throw EDatabaseError(QStringLiteral("No document record set"));
    static const QStringList fixedColumns{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("DETAIL_RECORD_ID"),
                                          QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE"),
                                          QStringLiteral("EDIT_NAME"), QStringLiteral("EDIT_DATE")};
    const QStringList targets = MatchImportColumns(reader.ColumnNames(), setup.Mapping, DocumentTable, fixedColumns);
    struct TTarget {
        int Column;
        QString Field;
        TImportFieldKind Kind;
        int Width;
    };
    QList<TTarget> mapped;
    for (int i = 0; i < targets.size(); ++i) {
        // Unmatched columns come as empty names and are skipped, but Column keeps the sheet
        // position: targets A, empty, B give columns 0 and 2.
        if (targets[i].isEmpty())
            continue;
        int width = 0;
        const TImportFieldKind kind = ImportFieldKindOf(DocumentTable, targets[i], &width);
        mapped << TTarget{i, targets[i], kind, width};
    }
    // A list left open on a volume that another workstation deleted imports nothing into it.
    if (!volumeStored(setup.Connection, setup.VolumeRecordId)) {
        result.Refusal = VolumeGoneText;
        return result;
    }
    TImportKeyMaker keys(setup.Connection, setup.WorkstationNumber, QStringLiteral("DETAIL_RECORD_ID"),
                         {DocumentTable});
    keys.Start();
    TCollectChecks collect(query);
    int sinceReopen = 0;
    bool volumeGone = false;

    RunImportRows(reader, setup.Progress, [&](const QVector<TSheetCell>& cells) {
        if (volumeGone)
            return;
        // Cleared for each row, so that a failure reports only its own messages.
        query->CheckMessages.clear();
        bool ok = false;
        try {
            // Counts failed rows too. Row 51 is the first to close the query, and the counter
            // restarts at 0 with that row, so the next closings come at rows 102 and 153.
            if (++sinceReopen > RowsBeforeReopen) {
                query->CloseQuery();
                sinceReopen = 0;
            }
            if (!query->Active())
                query->OpenQuery();
            if (query->Active()) {
                query->AddRecord();
                if (query->Inserting()) {
                    query->SetText(QStringLiteral("DETAIL_RECORD_ID"), keys.Next());
                    query->SetText(QStringLiteral("ARCHIVE_RECORD_ID"), setup.VolumeRecordId);
                    bool converted = true;
                    for (const TTarget& t : mapped) {
                        QVariant v;
                        // value() gives a default cell when the row has fewer cells than the
                        // header, so a short row is not read past its end.
                        if (!query->HasField(t.Field) || !ConvertImportCell(cells.value(t.Column), t.Kind, t.Width, &v)) {
                            converted = false;
                            break;
                        }
                        query->SetValue(t.Field, v);
                    }
                    if (converted) {
                        query->SaveRecord();
                        ok = query->LastSaveOk && !query->InEditOrInsert();
                    }
                }
            }
        } catch (const std::exception&) {
            // An exception fails just this row; the cleanup below runs as it does for a refused
            // save.
            ok = false;
        }
        if (ok) {
            ++result.Imported;
            return;
        }
        // An unsaved record has to be dropped before the next row calls AddRecord.
        if (query->InEditOrInsert())
            query->CancelRecord();
        for (const QString& message : query->CheckMessages.split(QStringLiteral("\n\r"), Qt::SkipEmptyParts))
            result.Lines << message;
        result.Lines << ImportFailureLines(cells, FailurePrefix, FailureTail);
        // Asked only after a failure, which spares a query for each good row. Once set, the
        // remaining rows are passed over without being counted or reported.
        volumeGone = !volumeStored(setup.Connection, setup.VolumeRecordId);
    });
    if (query->InEditOrInsert())
        query->CancelRecord();
    return result;
}
