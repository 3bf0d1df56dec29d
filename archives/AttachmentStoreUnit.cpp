/*
 * Stores pictures and electronic documents of volumes and of single documents in pairs of tables,
 * one for the header row and one for the bytes. A TAttachmentTables value names the tables and
 * columns, so the same statements serve all four pairs. Save does its reads and writes in one
 * transaction under the header table's lock, which the choice of order number and record id relies
 * on. Deletion is passed on to TArchiveDeletion. The free functions at the end write bytes to a
 * file and check and word what the user picks.
 */
#include "AttachmentStoreUnit.h"
#include "DialectUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "TransactionScopeUnit.h"
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

TAttachmentTables tables(TAttachmentFamily family, const QString& header, const QString& content, const QString& owner,
                         TAttachmentKind deletion)
{
    // The family decides the column prefix: Picture gives PICTURE_RECORD_ID, File gives
    // FILE_RECORD_ID. The key column has the same name in the header and the content table.
    const QString kind = family == TAttachmentFamily::Picture ? QStringLiteral("PICTURE") : QStringLiteral("FILE");
    return {family,           header,          content, owner, kind + "_RECORD_ID", kind + "_TITLE_NAME",
            kind + "_ORDER", kind + "_SAVE_NAME", deletion};
}

// Ids are made of the second. A clash takes the next free second instead: the
// check runs under the table's write lock, so the id is unique, and the time it
// shows is at most this many seconds ahead.
constexpr int IdAttempts = 60;

const QString& OwnerGoneText = TQXQuery::MasterMissingText;

} // namespace

const TAttachmentTables& VolumePictureTables()
{
    // The owner field is more than a column name here: ownerStored compares it with
    // ARCHIVE_RECORD_ID to choose the owner's table.
    static const TAttachmentTables t = tables(TAttachmentFamily::Picture, "QX_MARCHIVE_MASTER_PICTURE_TABLE",
                                              "QX_MARCHIVE_DETAIL_PICTURE_TABLE", "ARCHIVE_RECORD_ID",
                                              TAttachmentKind::VolumePicture);
    return t;
}

const TAttachmentTables& DocumentPictureTables()
{
    // With DETAIL_RECORD_ID as owner field, ownerStored looks in QX_ARCHIVE_DETAIL_TABLE.
    static const TAttachmentTables t = tables(TAttachmentFamily::Picture, "QX_DARCHIVE_MASTER_PICTURE_TABLE",
                                              "QX_DARCHIVE_DETAIL_PICTURE_TABLE", "DETAIL_RECORD_ID",
                                              TAttachmentKind::DocumentPicture);
    return t;
}

const TAttachmentTables& VolumeFileTables()
{
    static const TAttachmentTables t = tables(TAttachmentFamily::File, "QX_MARCHIVE_MASTER_FILE_TABLE",
                                              "QX_MARCHIVE_DETAIL_FILE_TABLE", "ARCHIVE_RECORD_ID",
                                              TAttachmentKind::VolumeFile);
    return t;
}

const TAttachmentTables& DocumentFileTables()
{
    static const TAttachmentTables t = tables(TAttachmentFamily::File, "QX_DARCHIVE_MASTER_FILE_TABLE",
                                              "QX_DARCHIVE_DETAIL_FILE_TABLE", "DETAIL_RECORD_ID",
                                              TAttachmentKind::DocumentFile);
    return t;
}

TAttachmentStore::TAttachmentStore(const TAttachmentTables& tables, QString connection)
    : m_tables(tables), m_connection(std::move(connection))
{
}

// The query must already stand on a row and have selected all header columns, since values are
// looked up by column name.
static TAttachmentHeader headerFrom(const QSqlQuery& q, const TAttachmentTables& t)
{
    const QSqlRecord r = q.record();
    auto text = [&](const QString& field) { return VariantToText(r.value(field)); };
    TAttachmentHeader h;
    h.RecordId = text(t.KeyField);
    h.OwnerId = text(t.OwnerField);
    h.Title = text(t.TitleField);
    h.Order = r.value(t.OrderField).toInt();
    h.Note = text(QStringLiteral("NOTE"));
    h.CreateName = text(QStringLiteral("CREATE_NAME"));
    h.CreateDate = text(QStringLiteral("CREATE_DATE"));
    h.EditName = text(QStringLiteral("EDIT_NAME"));
    h.EditDate = text(QStringLiteral("EDIT_DATE"));
    return h;
}

QList<TAttachmentHeader> TAttachmentStore::Headers(const QString& ownerId) const
{
    // The key breaks ties, so attachments with equal order numbers keep a fixed sequence.
    QSqlQuery q = OpenSqlOnDatabase(m_connection,
                                    "SELECT * FROM " + m_tables.HeaderTable + " WHERE " + m_tables.OwnerField
                                        + " = ? ORDER BY " + m_tables.OrderField + ", " + m_tables.KeyField,
                                    {ownerId});
    QList<TAttachmentHeader> out;
    while (q.next())
        out << headerFrom(q, m_tables);
    return out;
}

std::optional<TAttachmentHeader> TAttachmentStore::Header(const QString& recordId) const
{
    QSqlQuery q = OpenSqlOnDatabase(
        m_connection, "SELECT * FROM " + m_tables.HeaderTable + " WHERE " + m_tables.KeyField + " = ?", {recordId});
    if (!q.next())
        return std::nullopt;
    return headerFrom(q, m_tables);
}

int TAttachmentStore::NextOrder(const QString& ownerId) const
{
    const QVariant max = QueryValues(m_connection,
                                     "SELECT MAX(" + m_tables.OrderField + ") FROM " + m_tables.HeaderTable + " WHERE "
                                         + m_tables.OwnerField + " = ?",
                                     {ownerId});
    // MAX over no rows is null, so the first attachment gets 1. Gaps are not refilled: orders 1, 2
    // and 5 give 6. Two callers could get the same number without the table lock that Save holds.
    return (max.isNull() ? 0 : max.toInt()) + 1;
}

int TAttachmentStore::storedOrder(const QString& recordId) const
{
    const std::optional<TAttachmentHeader> h = Header(recordId);
    // 0 means the row is gone; the UPDATE in Save then matches nothing and the save fails.
    return h ? h->Order : 0;
}

QString TAttachmentStore::IdPrefix() const
{
    // Stands before the time in every new id, so workstations with different numbers do not clash
    // within the same second.
    return m_tables.Family == TAttachmentFamily::Picture ? QStringLiteral("A") + WorkstationNumber : WorkstationNumber;
}

bool TAttachmentStore::idTaken(const QString& id) const
{
    // The content table is asked too, because Save deletes the content under a new id before
    // inserting and would wipe a row left there without a header.
    for (const QString& table : {m_tables.HeaderTable, m_tables.ContentTable}) {
        QSqlQuery q = OpenSqlOnDatabase(m_connection,
                                        "SELECT COUNT(*) FROM " + table + " WHERE " + m_tables.KeyField + " = ?", {id});
        if (q.next() && q.value(0).toInt() > 0)
            return true;
    }
    return false;
}

QString TAttachmentStore::newRecordId()
{
    const TDialect dialect = TDialect::ForConnection(m_connection);
    // One reading: on PostgreSQL the clock stands still inside a transaction.
    const QDateTime now = dialect.ServerNow(m_connection);
    // At 14:07:59 on 5 March 2024 the time part is 240305140759; if that id is taken, the next try
    // is 240305140800. After 60 taken seconds the answer is empty and Save gives up.
    for (int attempt = 0; attempt < IdAttempts; ++attempt) {
        const QString id = IdPrefix() + now.addSecs(attempt).toString(QStringLiteral("yyMMddHHmmss"));
        if (!idTaken(id))
            return id;
    }
    return {};
}

// Reads the owner's row inside Save's transaction, with the dialect's ForShare() text at the end
// of the statement.
bool TAttachmentStore::ownerStored(const QString& ownerId) const
{
    const bool volume = m_tables.OwnerField == QLatin1String("ARCHIVE_RECORD_ID");
    const QString table = volume ? QStringLiteral("QX_ARCHIVE_MASTER_TABLE") : QStringLiteral("QX_ARCHIVE_DETAIL_TABLE");
    QSqlQuery q = OpenSqlOnDatabase(m_connection,
                                    "SELECT " + m_tables.OwnerField + " FROM " + table + " WHERE " + m_tables.OwnerField
                                        + " = ?" + TDialect::ForConnection(m_connection).ForShare(),
                                    {ownerId});
    return q.next();
}

bool TAttachmentStore::Save(TAttachmentHeader& header, const std::optional<QByteArray>& content, QString* refusal,
                            const std::function<QString()>& masterCheck)
{
    // Work is done on a copy, so a save that fails leaves the caller's header as it was, without a
    // new id or date.
    TAttachmentHeader saved = header;
    QString refused;
    try {
        TTransactionScope scope(m_connection);
        // Order and id are read and written under the table's write lock.
        scope.LockTable(m_tables.HeaderTable);
        // An empty id means a new attachment; any other id must belong to an existing row.
        const bool inserting = saved.RecordId.isEmpty();
        // The volume before its documents: the order every deletion takes.
        if (masterCheck)
            refused = masterCheck();
        // Runs after masterCheck to keep the locking order, and only for a new row, since an
        // update does not write the owner field.
        if (refused.isEmpty() && inserting && !ownerStored(saved.OwnerId))
            refused = OwnerGoneText;
        if (!refused.isEmpty()) {
            // Only a refusal fills this text. A failed statement, a lost row or a lack of free ids
            // also returns false but leaves it untouched, so the caller can tell the cases apart.
            if (refusal)
                *refusal = refused;
            return false;
        }
        // The date comes from the database server, so a wrong workstation clock does not reach the
        // rows.
        const QDate today = TDialect::ForConnection(m_connection).ServerNow(m_connection).date();
        if (inserting) {
            saved.RecordId = newRecordId();
            if (saved.RecordId.isEmpty())
                return false;
            // An order of 0 or less means the caller chose none; a new row goes to the end.
            if (saved.Order <= 0)
                saved.Order = NextOrder(saved.OwnerId);
            saved.CreateName = CurrentUserName;
            saved.CreateDate = today.toString(Qt::ISODate);
            // The statement gets the date as a QDate, while the header carries it as ISO text.
            ExecStatement(m_connection,
                          "INSERT INTO " + m_tables.HeaderTable + " (" + m_tables.OwnerField + ", " + m_tables.KeyField
                              + ", " + m_tables.TitleField + ", " + m_tables.OrderField
                              + ", NOTE, CREATE_NAME, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?)",
                          {saved.OwnerId, saved.RecordId, saved.Title, saved.Order, saved.Note, saved.CreateName, today});
        } else {
            saved.EditName = CurrentUserName;
            saved.EditDate = today.toString(Qt::ISODate);
            // Keeps the stored position instead of overwriting it with 0.
            if (saved.Order <= 0)
                saved.Order = storedOrder(saved.RecordId);
            // Any count but 1 means that the row is no longer there. Leaving here keeps the
            // content below from being written without a header.
            if (ExecStatement(m_connection,
                              "UPDATE " + m_tables.HeaderTable + " SET " + m_tables.TitleField + " = ?, "
                                  + m_tables.OrderField + " = ?, NOTE = ?, EDIT_NAME = ?, EDIT_DATE = ? WHERE "
                                  + m_tables.KeyField + " = ?",
                              {saved.Title, saved.Order, saved.Note, saved.EditName, today, saved.RecordId})
                    .numRowsAffected()
                != 1)
                return false;
        }
        // No value leaves the stored bytes alone, as when only the title changes; an empty array
        // does replace them. Deleting before inserting serves first content and replacement alike
        // and leaves one row per id.
        if (content) {
            ExecStatement(m_connection, "DELETE FROM " + m_tables.ContentTable + " WHERE " + m_tables.KeyField + " = ?",
                          {saved.RecordId});
            ExecStatement(m_connection,
                          "INSERT INTO " + m_tables.ContentTable + " (" + m_tables.KeyField + ", " + m_tables.BlobField
                              + ") VALUES (?, ?)",
                          {saved.RecordId, *content});
        }
        scope.Commit();
    } catch (const std::exception&) {
        return false;
    }
    // Reached only after the commit, so the id and dates handed back are those in the database.
    header = saved;
    return true;
}

std::optional<QByteArray> TAttachmentStore::Content(const QString& recordId) const
{
    QSqlQuery q = OpenSqlOnDatabase(m_connection,
                                    "SELECT " + m_tables.BlobField + " FROM " + m_tables.ContentTable + " WHERE "
                                        + m_tables.KeyField + " = ?",
                                    {recordId});
    // No row gives nullopt, while a row with a null or empty blob gives an empty array; IsStored
    // treats both as nothing stored.
    if (!q.next())
        return std::nullopt;
    return q.value(0).toByteArray();
}

bool TAttachmentStore::IsStored(const std::optional<QByteArray>& content) const
{
    if (!content)
        return false;
    // A picture needs at least two bytes: one byte counts as no picture, but as a stored document.
    return m_tables.Family == TAttachmentFamily::Picture ? content->size() > 1 : !content->isEmpty();
}

bool TAttachmentStore::Delete(const QString& recordId)
{
    return TArchiveDeletion(m_connection).DeleteAttachment(m_tables.DeletionKind, recordId).Ok();
}

bool ExportAttachment(const QByteArray& bytes, const QString& path)
{
    // Written beside the target and renamed, so a failure leaves what was there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // Without this a later commit could put the short file in place of the target.
        file.cancelWriting();
        return false;
    }
    // Errors that show only on flushing or renaming are reported here, so the result must be
    // passed on.
    return file.commit();
}

// Fills either the title or the message, the other staying empty. "C:\scans\a.JPG" gives the title
// "a.JPG"; the extension is compared in upper case but the title keeps its own spelling.
TPickedTitle TitleOfPickedFile(TAttachmentFamily family, const QString& path)
{
    const bool picture = family == TAttachmentFamily::Picture;
    // Without a separator this is -1, and the whole path is the name.
    const int cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const QString name = path.mid(cut + 1);
    if (name.isEmpty())
        return {{}, picture ? QStringLiteral("必须选择要保存的图片") : QStringLiteral("必须选择要保存的电子文档")};
    if (picture) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot < 0 ? QString() : name.mid(dot).toUpper();
        if (ext != QLatin1String(".BMP") && ext != QLatin1String(".JPG") && ext != QLatin1String(".JPEG"))
            return {{}, QStringLiteral("图片格式必须是: BMP 、JPG 或 JPEG 格式")};
    }
    return {name, {}};
}

// The title is joined in rather than passed to arg, so a percent sign in it stays as it is.
QString ReplaceQuestion(TAttachmentFamily family, const QString& title)
{
    if (family == TAttachmentFamily::Picture)
        return QStringLiteral("以前保存的图片\"") + title + QStringLiteral("\"将被新选的图片替换，是否继续");
    return QStringLiteral("以前保存的电子文档\"") + title + QStringLiteral("\"将被新选的电子文档替换，是否继续");
}
