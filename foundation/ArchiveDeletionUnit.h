#pragma once
// The one deletion of archive records with everything that hangs on them. A
// volume goes with its electronic documents and pictures, its documents, the
// documents' electronic documents and pictures, and its loans; a document with
// its electronic documents and pictures; an attachment with its content.
// Headers go by their owner's key, contents and the attachments of deleted
// documents as orphans of the whole table, so that orphans left behind by
// anything else are cleared on the way.
//
// Each record and its dependants go in one transaction scope: a failure leaves
// the record whole and says which part failed. The service asks nothing and
// shows nothing; it answers an outcome with the text the window shows. The
// workspace, the document list, the attachment lists, the intake list and the
// deletion of obsolete data all delete through it; none holds its own list of
// the tables.
//
// Lock order. Every deletion takes its row locks in one order, so that two of
// them (a batch and a deletion by condition, two workstations' batches) wait
// for each other instead of deadlocking:
//   1. the volume rows (for update; several volumes in key order),
//   2. their documents (for update, in key order),
//   3. the attachments, each header before its content: the volume's
//      electronic documents, its pictures, then the documents' electronic
//      documents and pictures,
//   4. the loans.
// A deletion that starts lower down (a document, an attachment) takes the
// same order from there. Writes that add under an owner (a document, an
// attachment) hold the owner for share, volume before document, so they wait
// for its deletion or it for them. On SQLite the write transaction that
// begins every scope already serialises the writers.
#include "QXFileUnit.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class TQXQuery;

enum class TDeleteOutcome {
    Deleted,
    LockedByStatus,   // the stored status of the volume forbids it
    RowGone,          // deleted by another workstation meanwhile
    ChangedElsewhere, // changed by another workstation since it was listed
    Failed            // a statement failed; nothing of the record was deleted
};

struct TDeleteResult {
    TDeleteOutcome Outcome = TDeleteOutcome::Deleted;
    // The message for the user; empty when deleted.
    QString Message;
    // The step that failed or refused (1 is the status check of a volume or
    // document); 0 when deleted.
    int Step = 0;
    // The database's own text of a failed statement.
    QString DatabaseText;
    bool Ok() const { return Outcome == TDeleteOutcome::Deleted; }
};

// A row as the user saw it listed: column name to value. The row is deleted
// only while it still holds these values; an empty map compares nothing.
using TSeenRow = QVariantMap;

struct TVolumeToDelete {
    QString Key; // ARCHIVE_RECORD_ID
    TSeenRow Seen;
};

struct TBatchDeleteResult {
    int Deleted = 0;       // volumes deleted and committed, in order from the first
    TDeleteResult Stopped; // Ok() when every volume went; otherwise why the next one did not
};

enum class TAttachmentKind { VolumeFile, VolumePicture, DocumentFile, DocumentPicture };

class TArchiveDeletion {
public:
    explicit TArchiveDeletion(const QString& connection = QXDatabaseName);

    // The status that keeps a volume and its documents from being deleted.
    static inline const QString VerifiedStatus = QStringLiteral("已审核");

    // A volume with all its dependants, in one transaction.
    TDeleteResult DeleteVolume(const QString& archiveRecordId, const TSeenRow& seen = {});
    // Volume by volume, each committed by itself, in the given order; stops at
    // the first that is not deleted and leaves it and all after it whole.
    // beforeEach(i) runs before the i-th volume (1-based).
    TBatchDeleteResult DeleteVolumes(const QList<TVolumeToDelete>& volumes,
                                     const std::function<void(int)>& beforeEach = {});
    // The listed volumes of a deletion by condition, all or none in one
    // transaction, without the status check.
    TDeleteResult DeleteVolumesTogether(const QStringList& archiveRecordIds);
    // Every volume, document, attachment and loan; types and settings stay.
    TDeleteResult DeleteAllArchiveData();

    // A document of a volume with its attachments, in one transaction; the
    // volume's stored status is checked first.
    TDeleteResult DeleteDocument(const QString& archiveRecordId, const QString& detailRecordId,
                                 const TSeenRow& seen = {});
    // An attachment header with its content, in one transaction.
    TDeleteResult DeleteAttachment(TAttachmentKind kind, const QString& recordId, const TSeenRow& seen = {});
    // Intake records by their keys, all or none in one transaction.
    TDeleteResult DeleteIntakeRecords(const QStringList& archiveRecordIds);

    // The current row of a record set as seen: the fields that are columns of
    // the table, with the values the row was read with.
    static TSeenRow SeenRowOf(const TQXQuery& query, const QString& table);

    // The header and content tables of an attachment kind.
    static QString HeaderTable(TAttachmentKind kind);
    static QString ContentTable(TAttachmentKind kind);

private:
    QString m_connection;
};

// A window's delete of the current row of a record set through the service:
// the record set's status locks, the question "请确认是否删除" (unless
// SkipDeleteConfirm is set), then del; a refusal or failure shows its message
// and aborts silently, a deleted row leaves the record set.
void DeleteListedRecord(TQXQuery& query, const std::function<TDeleteResult(const TQXQuery&)>& del);
