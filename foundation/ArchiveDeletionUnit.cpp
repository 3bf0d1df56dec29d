/*
 * Deletes archive records by running fixed lists of SQL statements inside a transaction scope and
 * reports the end as a TDeleteResult instead of an exception. The step lists hold the statements
 * with their failure texts, TRunner executes them and turns a database error into TStepFailed, and
 * the small result helpers turn that into an outcome. A single volume, document or attachment is
 * locked first, then loses its dependants, then its own row if that still matches the values seen,
 * and then the scope commits. A return before Commit is how a refusal or failure leaves the record
 * whole. DeleteListedRecord joins such a deletion to a window's record set.
 */
#include "ArchiveDeletionUnit.h"

#include "DialectUnit.h"
#include "ExceptionUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SchemaUnit.h"
#include "TransactionScopeUnit.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <vector>

namespace {

// Table names are joined into the SQL text, since a placeholder can stand for a value but not for
// a table; the record keys are bound.
const QString VolumeTable = QStringLiteral("QX_ARCHIVE_MASTER_TABLE");
const QString DocumentTable = QStringLiteral("QX_ARCHIVE_DETAIL_TABLE");
const QString LendTable = QStringLiteral("QX_ARCHIVE_LEND_TABLE");
// Not among archiveDataTables, so DeleteAllArchiveData leaves the intake rows alone;
// DeleteIntakeRecords is what removes them.
const QString IntakeTable = QStringLiteral("QX_TARCHIVE_MASTER_TABLE");

// Shared by DeleteVolume and DeleteDocument: a document is refused because of its volume's status,
// so the text speaks of the volume in both cases.
const QString VerifiedRefusalText = QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能删除档案");
// The general text for failures that have no step text: a lock, the delete of the record's own
// row, the batch deletions, and the start or commit of the scope.
const QString DeleteFailedText = QStringLiteral("数据删除过程发生错误");

// One text serves both a vanished and a changed row; a caller that must tell them apart reads
// Outcome.
QString rowChangedText()
{
    return FixedDbErrorMessage(TDbErrorKind::RowNotFound);
}

// A statement of a cascade: by the owner's key ("?"), or table-wide for orphans.
struct TStep {
    QString Sql;
    // Must agree with Sql: true binds the owner's key to the one placeholder, false binds nothing.
    bool ByKey;
    // A function rather than a string, so the text is put together only when its step fails.
    QString (*Message)();
};

// Used by the header step and the content step alike; TDeleteResult::Step tells which of the two
// failed.
QString volumeFilesText() { return QStringLiteral("该档案的电子文档记录删除过程发生错误"); }
QString volumePicturesText() { return QStringLiteral("该档案的图片资料删除过程发生错误"); }
QString volumeDocumentsText() { return QStringLiteral("该档案的") + DetailRecordWord + QStringLiteral("删除过程发生错误"); }
QString volumeDocumentFilesText()
{
    return QStringLiteral("该档案的") + DetailRecordWord + QStringLiteral("的电子文档记录删除过程发生错误");
}
QString volumeDocumentPicturesText()
{
    return QStringLiteral("该档案的") + DetailRecordWord + QStringLiteral("的图片资料删除过程发生错误");
}
QString lendingsText() { return QStringLiteral("该档案借阅记录删除过程发生错误"); }
QString documentFilesText() { return QStringLiteral("该") + DetailRecordWord + QStringLiteral("的电子文档记录删除过程发生错误"); }
QString documentPicturesText() { return QStringLiteral("该") + DetailRecordWord + QStringLiteral("的图片资料删除过程发生错误"); }

// A volume's dependants, steps 2 to 11 (step 1 is the status check).
const std::vector<TStep>& volumeSteps()
{
    // The order carries the logic. An orphan statement finds contents by their missing header, so
    // it must follow the delete of the headers; run earlier, it would still see the volume's
    // headers and leave their contents behind. In the same way the documents go before their
    // attachment headers, which are found by the missing document. DeleteVolume counts steps by
    // position, so an inserted entry shifts the numbers after it.
    static const std::vector<TStep> steps{
        {"DELETE FROM QX_MARCHIVE_MASTER_FILE_TABLE WHERE ARCHIVE_RECORD_ID = ?", true, volumeFilesText},
        {"DELETE FROM QX_MARCHIVE_DETAIL_FILE_TABLE WHERE NOT(FILE_RECORD_ID IN( SELECT FILE_RECORD_ID FROM  QX_MARCHIVE_MASTER_FILE_TABLE))",
         false, volumeFilesText},
        {"DELETE FROM QX_MARCHIVE_MASTER_PICTURE_TABLE WHERE ARCHIVE_RECORD_ID = ?", true, volumePicturesText},
        {"DELETE FROM QX_MARCHIVE_DETAIL_PICTURE_TABLE WHERE NOT(PICTURE_RECORD_ID IN( SELECT PICTURE_RECORD_ID FROM  QX_MARCHIVE_MASTER_PICTURE_TABLE))",
         false, volumePicturesText},
        {"DELETE FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = ?", true, volumeDocumentsText},
        {"DELETE FROM QX_DARCHIVE_MASTER_FILE_TABLE WHERE NOT(DETAIL_RECORD_ID IN( SELECT DETAIL_RECORD_ID FROM QX_ARCHIVE_DETAIL_TABLE))",
         false, volumeDocumentFilesText},
        {"DELETE FROM QX_DARCHIVE_DETAIL_FILE_TABLE WHERE NOT(FILE_RECORD_ID IN( SELECT FILE_RECORD_ID FROM  QX_DARCHIVE_MASTER_FILE_TABLE))",
         false, volumeDocumentFilesText},
        {"DELETE FROM QX_DARCHIVE_MASTER_PICTURE_TABLE WHERE  NOT(DETAIL_RECORD_ID IN( SELECT DETAIL_RECORD_ID FROM QX_ARCHIVE_DETAIL_TABLE))",
         false, volumeDocumentPicturesText},
        {"DELETE FROM QX_DARCHIVE_DETAIL_PICTURE_TABLE WHERE NOT(PICTURE_RECORD_ID IN( SELECT PICTURE_RECORD_ID FROM  QX_DARCHIVE_MASTER_PICTURE_TABLE))",
         false, volumeDocumentPicturesText},
        {"DELETE FROM QX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = ?", true, lendingsText},
    };
    return steps;
}

// A document's attachments, steps 2 to 5.
const std::vector<TStep>& documentSteps()
{
    // The headers go by the document's key here, not as orphans as in volumeSteps: the document's
    // own row is deleted last, so at this point its headers still have an owner.
    static const std::vector<TStep> steps{
        {"DELETE FROM QX_DARCHIVE_MASTER_FILE_TABLE WHERE DETAIL_RECORD_ID = ?", true, documentFilesText},
        {"DELETE FROM QX_DARCHIVE_DETAIL_FILE_TABLE WHERE NOT(FILE_RECORD_ID IN( SELECT FILE_RECORD_ID FROM  QX_DARCHIVE_MASTER_FILE_TABLE))",
         false, documentFilesText},
        {"DELETE FROM QX_DARCHIVE_MASTER_PICTURE_TABLE WHERE DETAIL_RECORD_ID = ?", true, documentPicturesText},
        {"DELETE FROM QX_DARCHIVE_DETAIL_PICTURE_TABLE WHERE NOT(PICTURE_RECORD_ID IN( SELECT PICTURE_RECORD_ID FROM  QX_DARCHIVE_MASTER_PICTURE_TABLE))",
         false, documentPicturesText},
    };
    return steps;
}

// Everything of the archive, in the lock order of every deletion (see the header).
const QStringList& archiveDataTables()
{
    // Read by DeleteAllArchiveData, which empties the tables in this order with no condition.
    static const QStringList tables{
        "QX_ARCHIVE_MASTER_TABLE",          "QX_ARCHIVE_DETAIL_TABLE",
        "QX_MARCHIVE_MASTER_FILE_TABLE",    "QX_MARCHIVE_DETAIL_FILE_TABLE",
        "QX_MARCHIVE_MASTER_PICTURE_TABLE", "QX_MARCHIVE_DETAIL_PICTURE_TABLE",
        "QX_DARCHIVE_MASTER_FILE_TABLE",    "QX_DARCHIVE_DETAIL_FILE_TABLE",
        "QX_DARCHIVE_MASTER_PICTURE_TABLE", "QX_DARCHIVE_DETAIL_PICTURE_TABLE",
        "QX_ARCHIVE_LEND_TABLE",
    };
    return tables;
}

// A statement failed inside the scope.
struct TStepFailed {
    // A type of its own, so the inner catch of a deletion takes failed statements while the outer
    // one is left with EDBEngineError from the scope's start or Commit.
    QSqlError Error;
};

// Runs the statements of one deletion; a failed one ends the deletion as a
// failed step (the helper keeps it until the scope has ended).
class TRunner {
public:
    explicit TRunner(const QString& connection) : m_connection(connection) {}

    // Values are bound in the order of the placeholders. Every statement of a deletion passes
    // through here, so its failure reaches the caller as TStepFailed.
    QSqlQuery Run(const QString& sql, const QVariantList& values = {})
    {
        try {
            return ExecStatement(m_connection, sql, values);
        } catch (const EDBEngineError& e) {
            throw TStepFailed{e.Error()};
        }
    }

    // The stored status of a volume, its row held against other writers until
    // the scope ends; false when there is no such volume.
    bool LockVolume(const QString& key, QString* status)
    {
        QSqlQuery q = Run(QStringLiteral("SELECT STATUS FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?")
                              + forUpdate(),
                          {key});
        // Without a row, status stays as the caller left it, so the return value must be tested
        // before status is read.
        if (!q.next())
            return false;
        *status = q.value(0).toString().trimmed();
        return true;
    }

    // The documents of a volume, held in key order; the second lock of every
    // deletion, so an insert of an attachment waits for them.
    void LockDocumentsOf(const QString& volumeKey)
    {
        // The rows are not read: executing the select is what takes the locks. A volume without
        // documents locks nothing and is no error.
        Run(QStringLiteral("SELECT DETAIL_RECORD_ID FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = ? "
                           "ORDER BY DETAIL_RECORD_ID")
                + forUpdate(),
            {volumeKey});
    }

    // A missing row is not reported here; the later delete finds out that it is gone.
    void LockRow(const QString& table, const QString& keyColumn, const QString& key)
    {
        Run(QStringLiteral("SELECT ") + keyColumn + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ")
                + keyColumn + QStringLiteral(" = ?") + forUpdate(),
            {key});
    }

    // Asks by key alone, whatever the other columns hold now, which lets notAsSeen tell a changed
    // row from a missing one.
    bool Exists(const QString& table, const QString& keyColumn, const QString& key)
    {
        QSqlQuery q = Run(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + keyColumn
                              + QStringLiteral(" = ?"),
                          {key});
        return q.next() && q.value(0).toLongLong() > 0;
    }

    // Deletes the row by its key and the values it was seen with; 0 when it
    // was not found so.
    int DeleteSeen(const QString& table, const QString& keyColumn, const QString& key, const TSeenRow& seen)
    {
        const TDialect dialect = TDialect::ForConnection(m_connection);
        // Conditions and bound values grow side by side and both begin with the key; their order
        // must stay the same, because placeholders are filled by position.
        QStringList where{keyColumn + QStringLiteral(" = ?")};
        QVariantList values{key};
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            const TSchemaColumn* column = FindSchemaColumn(table, it.key());
            // Fields that are no column of the table cannot be compared, blobs are left out, and
            // the key is already the first condition. A seen row with ARCHIVE_RECORD_ID, STATUS
            // and a field unknown to the table thus gives two conditions: the key and STATUS.
            if (!column || column->type == TColumnType::Blob || it.key().compare(keyColumn, Qt::CaseInsensitive) == 0)
                continue;
            where << HeldValueCondition(column->name.toUpper(), column, it.value(), dialect, values);
        }
        // With an empty seen row the key condition stands alone and the row goes whatever it
        // holds.
        QSqlQuery q = Run(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ")
                              + where.join(QStringLiteral(" AND ")),
                          values);
        return q.numRowsAffected();
    }

private:
    // Taken from the dialect, as the locking clause differs between databases; it is appended at
    // the end of a select.
    QString forUpdate() const { return TDialect::ForConnection(m_connection).ForUpdate(); }

    QString m_connection;
};

// Refusals leave dbText empty, since no statement failed.
TDeleteResult outcome(TDeleteOutcome kind, int step, const QString& message, const QString& dbText = {})
{
    TDeleteResult r;
    r.Outcome = kind;
    r.Step = step;
    r.Message = message;
    r.DatabaseText = dbText;
    return r;
}

TDeleteResult failed(int step, const QString& message, const TStepFailed& error)
{
    // The database's own text is preferred; when it is empty or blank, the complete text of the
    // error stands in, so the result does not lose the cause.
    const QString text = error.Error.databaseText().trimmed();
    return outcome(TDeleteOutcome::Failed, step, message, text.isEmpty() ? error.Error.text() : text);
}

// A scope that could not begin or commit.
TDeleteResult scopeFailed(const EDBEngineError& error, int step)
{
    // Step is the last one reached. For DeleteVolume a scope that cannot begin reports 1 and a
    // failed commit reports 12; the batch deletions pass 0.
    const QString text = error.Error().databaseText().trimmed();
    return outcome(TDeleteOutcome::Failed, step, DeleteFailedText, text.isEmpty() ? error.Message() : text);
}

// The row was not deleted as seen: gone, or changed.
TDeleteResult notAsSeen(TRunner& run, const QString& table, const QString& keyColumn, const QString& key, int step)
{
    // Runs inside the caller's inner try, so a failure of this query becomes an outcome of Failed.
    // Example: a row listed with one title and since given another still exists under its key and
    // yields ChangedElsewhere; a deleted row yields RowGone.
    const bool exists = run.Exists(table, keyColumn, key);
    return outcome(exists ? TDeleteOutcome::ChangedElsewhere : TDeleteOutcome::RowGone, step, rowChangedText());
}

} // namespace

TArchiveDeletion::TArchiveDeletion(const QString& connection) : m_connection(connection) {}

// The key column has the same name in the header and content table of a kind, which
// DeleteAttachment relies on. A new kind needs a case here and in ContentTable.
QString TArchiveDeletion::HeaderTable(TAttachmentKind kind)
{
    switch (kind) {
    case TAttachmentKind::VolumeFile:
        return QStringLiteral("QX_MARCHIVE_MASTER_FILE_TABLE");
    case TAttachmentKind::VolumePicture:
        return QStringLiteral("QX_MARCHIVE_MASTER_PICTURE_TABLE");
    case TAttachmentKind::DocumentFile:
        return QStringLiteral("QX_DARCHIVE_MASTER_FILE_TABLE");
    case TAttachmentKind::DocumentPicture:
        return QStringLiteral("QX_DARCHIVE_MASTER_PICTURE_TABLE");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString TArchiveDeletion::ContentTable(TAttachmentKind kind)
{
    switch (kind) {
    case TAttachmentKind::VolumeFile:
        return QStringLiteral("QX_MARCHIVE_DETAIL_FILE_TABLE");
    case TAttachmentKind::VolumePicture:
        return QStringLiteral("QX_MARCHIVE_DETAIL_PICTURE_TABLE");
    case TAttachmentKind::DocumentFile:
        return QStringLiteral("QX_DARCHIVE_DETAIL_FILE_TABLE");
    case TAttachmentKind::DocumentPicture:
        return QStringLiteral("QX_DARCHIVE_DETAIL_PICTURE_TABLE");
    }
    return {};
}

TSeenRow TArchiveDeletion::SeenRowOf(const TQXQuery& query, const QString& table)
{
    TSeenRow seen;
    // RecNo counts from 1 and RowValue from 0. Without a current row the map stays empty, and a
    // deletion given it compares the key alone.
    const int row = query.RecNo() - 1;
    if (row < 0)
        return seen;
    for (int i = 0; i < query.FieldCount(); ++i) {
        const QString name = query.FieldInfo(i).Name;
        const TSchemaColumn* column = FindSchemaColumn(table, name);
        // Fields that belong to no column of this table, such as joined or calculated ones, are
        // dropped, and blobs are not carried along for the comparison.
        if (column && column->type != TColumnType::Blob)
            seen.insert(name, query.RowValue(row, i));
    }
    return seen;
}

TDeleteResult TArchiveDeletion::DeleteVolume(const QString& key, const TSeenRow& seen)
{
    TRunner run(m_connection);
    // Declared outside the try blocks so that both catches can report how far the deletion came.
    int step = 1;
    try {
        TTransactionScope scope(m_connection);
        try {
            QString status;
            // A volume already gone is answered before anything is deleted.
            if (!run.LockVolume(key, &status))
                return outcome(TDeleteOutcome::RowGone, step, rowChangedText());
            // Tested after the row is locked, so another writer cannot change the status between
            // this check and the delete.
            if (status == VerifiedStatus)
                return outcome(TDeleteOutcome::LockedByStatus, step, VerifiedRefusalText);
            // The documents are locked before the first dependant goes, which keeps the common
            // lock order.
            run.LockDocumentsOf(key);
            for (const TStep& s : volumeSteps()) {
                ++step;
                // A try around each step gives the failure that step's own text; the outer handler
                // would know only the general one.
                try {
                    run.Run(s.Sql, s.ByKey ? QVariantList{key} : QVariantList{});
                } catch (const TStepFailed& e) {
                    return failed(step, s.Message(), e);
                }
            }
            // The ten steps of the cascade end at 11, so the volume's own row is step 12.
            ++step;
            // The comparison with the seen values comes after the dependants were deleted; a
            // mismatch returns before Commit, so those deletes do not last.
            if (run.DeleteSeen(VolumeTable, QStringLiteral("ARCHIVE_RECORD_ID"), key, seen) == 0)
                return notAsSeen(run, VolumeTable, QStringLiteral("ARCHIVE_RECORD_ID"), key, step);
        } catch (const TStepFailed& e) {
            // Catches what has no step text: the two locks, the delete of the volume row and the
            // query in notAsSeen.
            return failed(step, DeleteFailedText, e);
        }
        scope.Commit();
    } catch (const EDBEngineError& e) {
        return scopeFailed(e, step);
    }
    // A default result means Deleted, with step 0 and no message.
    return {};
}

TBatchDeleteResult TArchiveDeletion::DeleteVolumes(const QList<TVolumeToDelete>& volumes,
                                                   const std::function<void(int)>& beforeEach)
{
    TBatchDeleteResult result;
    for (int i = 0; i < volumes.size(); ++i) {
        // Called before the volume's transaction begins, so no lock of that volume is held while
        // the callback runs.
        if (beforeEach)
            beforeEach(i + 1);
        const TDeleteResult one = DeleteVolume(volumes[i].Key, volumes[i].Seen);
        if (!one.Ok()) {
            // With five volumes and the third refused, Deleted is 2, Stopped says why the third
            // stayed, and the last two are not tried. An empty list gives 0 and an Ok() Stopped.
            result.Stopped = one;
            return result;
        }
        ++result.Deleted;
    }
    return result;
}

TDeleteResult TArchiveDeletion::DeleteVolumesTogether(const QStringList& keys)
{
    TRunner run(m_connection);
    try {
        TTransactionScope scope(m_connection);
        try {
            // The volumes first, in key order, then their documents, as every
            // deletion locks; then the key statements for every volume and each
            // orphan statement once.
            QStringList ordered = keys;
            // A copy is sorted, so two batches with the same volumes in different order lock them
            // alike; the deletes below can keep the given order, as the rows are held by then.
            ordered.sort();
            for (const QString& key : ordered)
                run.LockRow(VolumeTable, QStringLiteral("ARCHIVE_RECORD_ID"), key);
            for (const QString& key : ordered)
                run.LockDocumentsOf(key);
            // Three volumes need 4 keyed statements each, 3 deletes of volume rows and 6 orphan
            // statements: 21 in place of the 33 of three separate cascades.
            for (const TStep& s : volumeSteps())
                if (s.ByKey)
                    for (const QString& key : keys)
                        run.Run(s.Sql, {key});
            // No seen values are compared, and a key without a row deletes nothing and is no
            // error.
            for (const QString& key : keys)
                run.Run(QStringLiteral("DELETE FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"), {key});
            // Last, when the headers and documents of all the volumes are gone; run between the
            // volumes, one pass would not be enough. The list's order still puts each header table
            // before its content table.
            for (const TStep& s : volumeSteps())
                if (!s.ByKey)
                    run.Run(s.Sql);
        } catch (const TStepFailed& e) {
            // Step 0, as the numbering of a single cascade does not fit the regrouped statements.
            return failed(0, DeleteFailedText, e);
        }
        scope.Commit();
    } catch (const EDBEngineError& e) {
        return scopeFailed(e, 0);
    }
    return {};
}

TDeleteResult TArchiveDeletion::DeleteAllArchiveData()
{
    TRunner run(m_connection);
    try {
        TTransactionScope scope(m_connection);
        try {
            // Takes neither the status check nor row locks beforehand; verified volumes go too.
            for (const QString& table : archiveDataTables())
                run.Run(QStringLiteral("DELETE FROM ") + table);
        } catch (const TStepFailed& e) {
            return failed(0, DeleteFailedText, e);
        }
        scope.Commit();
    } catch (const EDBEngineError& e) {
        return scopeFailed(e, 0);
    }
    return {};
}

TDeleteResult TArchiveDeletion::DeleteDocument(const QString& volumeKey, const QString& key, const TSeenRow& seen)
{
    TRunner run(m_connection);
    int step = 1;
    try {
        TTransactionScope scope(m_connection);
        try {
            // A document of a volume that is gone can still go.
            QString status;
            // The status is read only when LockVolume found the volume. The volume's row stays
            // locked to the end, so it cannot become verified while its document goes.
            if (run.LockVolume(volumeKey, &status) && status == VerifiedStatus)
                return outcome(TDeleteOutcome::LockedByStatus, step, VerifiedRefusalText);
            // Held before its attachments, as in the cascade of a volume. Whether the row exists
            // is settled by DeleteSeen below.
            run.LockRow(DocumentTable, QStringLiteral("DETAIL_RECORD_ID"), key);
            for (const TStep& s : documentSteps()) {
                ++step;
                try {
                    run.Run(s.Sql, s.ByKey ? QVariantList{key} : QVariantList{});
                } catch (const TStepFailed& e) {
                    return failed(step, s.Message(), e);
                }
            }
            // Step 6, after the four attachment steps 2 to 5.
            ++step;
            if (run.DeleteSeen(DocumentTable, QStringLiteral("DETAIL_RECORD_ID"), key, seen) == 0)
                return notAsSeen(run, DocumentTable, QStringLiteral("DETAIL_RECORD_ID"), key, step);
        } catch (const TStepFailed& e) {
            return failed(step, DeleteFailedText, e);
        }
        scope.Commit();
    } catch (const EDBEngineError& e) {
        return scopeFailed(e, step);
    }
    return {};
}

TDeleteResult TArchiveDeletion::DeleteAttachment(TAttachmentKind kind, const QString& key, const TSeenRow& seen)
{
    // Decides the key column and the text; the tables come from the kind itself.
    const bool picture = kind == TAttachmentKind::VolumePicture || kind == TAttachmentKind::DocumentPicture;
    const QString keyColumn = picture ? QStringLiteral("PICTURE_RECORD_ID") : QStringLiteral("FILE_RECORD_ID");
    const QString contentText = picture ? QStringLiteral("该图片资料删除过程发生错误")
                                        : QStringLiteral("该电子文档资料删除过程发生错误");
    TRunner run(m_connection);
    // Step 1 is the delete of the content here, as no status is checked for an attachment; the
    // header is step 2.
    int step = 1;
    try {
        TTransactionScope scope(m_connection);
        try {
            // The inner try gives the lock and the content their own text, while a failing header
            // delete falls through to the general one.
            try {
                // The header before its content, as the cascades take them.
                run.LockRow(HeaderTable(kind), keyColumn, key);
                // By key and not as orphans, since the header is still there.
                run.Run(QStringLiteral("DELETE FROM ") + ContentTable(kind) + QStringLiteral(" WHERE ") + keyColumn
                            + QStringLiteral(" = ?"),
                        {key});
            } catch (const TStepFailed& e) {
                return failed(step, contentText, e);
            }
            ++step;
            if (run.DeleteSeen(HeaderTable(kind), keyColumn, key, seen) == 0)
                return notAsSeen(run, HeaderTable(kind), keyColumn, key, step);
        } catch (const TStepFailed& e) {
            return failed(step, DeleteFailedText, e);
        }
        scope.Commit();
    } catch (const EDBEngineError& e) {
        return scopeFailed(e, step);
    }
    return {};
}

TDeleteResult TArchiveDeletion::DeleteIntakeRecords(const QStringList& keys)
{
    TRunner run(m_connection);
    try {
        TTransactionScope scope(m_connection);
        try {
            // A key without a row is passed over silently; a failing statement ends the loop
            // before Commit, so none of the listed records goes.
            for (const QString& key : keys)
                run.Run(QStringLiteral("DELETE FROM ") + IntakeTable + QStringLiteral(" WHERE ARCHIVE_RECORD_ID = ?"),
                        {key});
        } catch (const TStepFailed& e) {
            return failed(0, DeleteFailedText, e);
        }
        scope.Commit();
    } catch (const EDBEngineError& e) {
        return scopeFailed(e, 0);
    }
    return {};
}

void DeleteListedRecord(TQXQuery& query, const std::function<TDeleteResult(const TQXQuery&)>& del)
{
    // Read and cleared before anything can abort, so the setting counts for one call and cannot
    // silence the question of a later delete.
    const bool skipQuestion = query.SkipDeleteConfirm;
    query.SkipDeleteConfirm = false;
    // Unsaved edits are dropped first, so del sees the row as it was read. A record being inserted
    // disappears, which can leave the set empty for the next check.
    if (query.InEditOrInsert())
        query.CancelRecord();
    if (!query.GetActive() || query.IsEmpty())
        Abort();
    // The locks come before the question, so the user is not asked about a row that may not go.
    query.CheckDeleteLocks();
    if (!skipQuestion && !AskYesNo(QStringLiteral("请确认是否删除")))
        Abort();
    // The database is changed here; the record set still shows the row until the outcome is known.
    const TDeleteResult result = del(query);
    if (!result.Ok()) {
        ShowWarning(result.Message);
        Abort();
    }
    // Reached only after a successful deletion, since Abort leaves the function on the other
    // paths; the grid and its sums then follow the shorter record set.
    query.Delete();
    query.SetGridsEnabled();
    query.SetDataSourceActiveColor(true);
    query.LastSaveOk = true;
    query.RecalcGridSums();
}
