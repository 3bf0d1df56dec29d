#pragma once
// The stored pictures and electronic documents of volumes and documents. Each
// attachment is a header row (title, order, note, audit values) and a content
// row holding the file's bytes, under one record id. Four table sets share one
// store: pictures and files, each of volumes and of documents. The windows
// hold no SQL; they call this store, which writes header and content in one
// transaction scope, and deletes them in one.
#include "ArchiveDeletionUnit.h"
#include "QXFileUnit.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

enum class TAttachmentFamily { Picture, File };

// One table set. Every name here comes from the code.
struct TAttachmentTables {
    TAttachmentFamily Family;
    QString HeaderTable;
    QString ContentTable;
    QString OwnerField;   // ARCHIVE_RECORD_ID or DETAIL_RECORD_ID
    QString KeyField;     // PICTURE_RECORD_ID / FILE_RECORD_ID
    QString TitleField;   // PICTURE_TITLE_NAME / FILE_TITLE_NAME
    QString OrderField;   // PICTURE_ORDER / FILE_ORDER
    QString BlobField;    // PICTURE_SAVE_NAME / FILE_SAVE_NAME
    TAttachmentKind DeletionKind; // what the archive deletion service calls this set
};

const TAttachmentTables& VolumePictureTables();
const TAttachmentTables& DocumentPictureTables();
const TAttachmentTables& VolumeFileTables();
const TAttachmentTables& DocumentFileTables();

struct TAttachmentHeader {
    QString RecordId;  // empty for a new attachment
    QString OwnerId;
    QString Title;
    int Order = 0;
    QString Note;
    QString CreateName;
    QString CreateDate; // "YYYY-MM-DD"
    QString EditName;
    QString EditDate;
};

class TAttachmentStore {
public:
    explicit TAttachmentStore(const TAttachmentTables& tables, QString connection = QXDatabaseName);

    const TAttachmentTables& Tables() const { return m_tables; }

    // The owner's attachments by their order.
    QList<TAttachmentHeader> Headers(const QString& ownerId) const;
    std::optional<TAttachmentHeader> Header(const QString& recordId) const;

    // The largest order among the owner's attachments plus one; 1 for the first.
    int NextOrder(const QString& ownerId) const;
    // The id prefix: "A" + workstation number for pictures, the workstation number for files.
    QString IdPrefix() const;

    // Stores the header and, when given, the content, in one transaction.
    // A new header (empty RecordId) gets its id (prefix and the server time as
    // "yymmddhhnnss", unique against both tables), its order (unless one above
    // 0 is given) and its creation values; an existing one keeps its id, stores
    // the order given (kept when 0) and gets its edit values.
    // False when anything failed: then nothing of this save is stored and
    // header is as it was.
    // The owner's row is held for share inside the save, so the owner's
    // deletion waits for it (or it for the deletion); a new attachment of an
    // owner that is gone is refused with the master-check message in *refusal.
    // masterCheck, when given, runs inside the save's transaction before the
    // owner is read (the list's record set holding its master row); a text it
    // gives refuses the save with that text.
    bool Save(TAttachmentHeader& header, const std::optional<QByteArray>& content, QString* refusal = nullptr,
              const std::function<QString()>& masterCheck = {});

    // The content row's bytes; nullopt when there is no content row.
    std::optional<QByteArray> Content(const QString& recordId) const;
    // Whether the content counts as stored: pictures need more than one byte,
    // files any byte at all.
    bool IsStored(const std::optional<QByteArray>& content) const;

    // Deletes content and header in one transaction through the archive
    // deletion service; false leaves both.
    bool Delete(const QString& recordId);

private:
    QString newRecordId(); // inside the save's scope
    bool idTaken(const QString& id) const;
    bool ownerStored(const QString& ownerId) const; // held for share
    int storedOrder(const QString& recordId) const;

    TAttachmentTables m_tables;
    QString m_connection;
};

// Writes the bytes exactly to the path (replacing what is there); false on any failure.
bool ExportAttachment(const QByteArray& bytes, const QString& path);

// What a picked file gives: its name after the last folder separator as the
// title, or the text that refuses it (no name; for pictures an extension other
// than .BMP, .JPG, .JPEG in any case).
struct TPickedTitle {
    QString Title;
    QString Refusal;
};
TPickedTitle TitleOfPickedFile(TAttachmentFamily family, const QString& path);

// The question asked before a stored attachment is replaced by a newly picked one.
QString ReplaceQuestion(TAttachmentFamily family, const QString& title);
