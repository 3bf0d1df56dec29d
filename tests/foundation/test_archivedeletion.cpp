// The archive deletion service: a volume, a document or an attachment goes
// with everything that hangs on it or not at all, whatever step fails, and a
// batch stops at the first volume that cannot go.
#include "ArchiveDeletionUnit.h"
#include "MessageRecorder.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SecondWorkstation.h"
#include "SqlHelpers.h"
#include "TestDatabase.h"
#include "TransactionScopeUnit.h"
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

const QString Second = QStringLiteral("qx_second_workstation");

// Runs one statement on the connection the tests share with the service. QFAIL inside a helper
// ends the helper, not the test that called it: the test is marked as failed, but its following
// lines still run unless Qt is told to throw on failure.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

using QxTest::Count;

// Every table a volume's rows live in, with the column that carries the
// fixture's ids (all of a volume's ids begin with the volume's key).
struct TTableKey {
    const char* table;
    const char* key;
};
// The order of the entries is the order of the text that rowsOf and eachTable build, so both must
// walk this same array for their results to be comparable. A table added here also needs a row in
// plantVolume, or eachTable(1) will no longer describe a whole volume.
const TTableKey VolumeTables[] = {
    {"QX_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID"},
    {"QX_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID"},
    {"QX_ARCHIVE_LEND_TABLE", "LEND_ID"},
    {"QX_MARCHIVE_MASTER_FILE_TABLE", "FILE_RECORD_ID"},
    {"QX_MARCHIVE_DETAIL_FILE_TABLE", "FILE_RECORD_ID"},
    {"QX_MARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_RECORD_ID"},
    {"QX_MARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE_RECORD_ID"},
    {"QX_DARCHIVE_MASTER_FILE_TABLE", "FILE_RECORD_ID"},
    {"QX_DARCHIVE_DETAIL_FILE_TABLE", "FILE_RECORD_ID"},
    {"QX_DARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_RECORD_ID"},
    {"QX_DARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE_RECORD_ID"},
};

// The rows of one owner (ids beginning with prefix) in each table, "table=n" joined.
QString rowsOf(const QString& prefix)
{
    // The names are put into the SQL text because identifiers cannot be bound, while the prefix is
    // bound as a value. With the prefix V1 the pattern V1% counts V1 itself, V1-D, V1-L, V1-MF and
    // so on, giving "QX_ARCHIVE_MASTER_TABLE=1 QX_ARCHIVE_DETAIL_TABLE=1 ..." for an untouched
    // volume. The prefix V covers all planted volumes at once and an empty prefix covers all keys.
    // V1 would also match a volume named V10, so keys must not begin with one another.
    QStringList out;
    for (const TTableKey& t : VolumeTables)
        out << QStringLiteral("%1=%2").arg(QLatin1String(t.table)).arg(Count(
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 LIKE ?").arg(QLatin1String(t.table), QLatin1String(t.key)),
                   {prefix + "%"}));
    return out.join(' ');
}

// The text rowsOf must give when all the tables hold n rows of the owner: eachTable(1) stands for
// a volume exactly as planted, eachTable(0) for one that is wholly gone. Comparing a single text
// makes a failure show at once which tables differ.
QString eachTable(int n)
{
    QStringList out;
    for (const TTableKey& t : VolumeTables)
        out << QStringLiteral("%1=%2").arg(QLatin1String(t.table)).arg(n);
    return out.join(' ');
}

// Writes one attachment as two rows tied by the same id: a header that names its owner, and a
// content row that holds the bytes. The kind is the column prefix, so FILE yields FILE_RECORD_ID,
// FILE_TITLE_NAME and FILE_ORDER. The title is the id with .jpg added, a value deleteAttachment
// relies on when it builds its listed row by hand.
void attach(const QString& header, const QString& content, const QString& owner, const QString& ownerId,
            const QString& kind, const QString& id)
{
    exec(QStringLiteral("INSERT INTO %1 (%2, %3_RECORD_ID, %3_TITLE_NAME, %3_ORDER) VALUES (?, ?, ?, 1)")
             .arg(header, owner, kind),
         {ownerId, id, id + ".jpg"});
    // The content row has no owner column filled in; its id is its one link to the header. The
    // length is given because the value is binary: two bytes and the six characters of " bytes"
    // make 8. The space also ends the hex escape, which would otherwise take in the following
    // letter b.
    exec(QStringLiteral("INSERT INTO %1 (%2_RECORD_ID, %2_SAVE_NAME) VALUES (?, ?)").arg(content, kind),
         {id, QByteArray("\xff\xd8 bytes", 8)});
}

// Volume K with one document K-D, one loan, and one picture and one
// electronic document on the volume and on the document: one row in each table.
void plantVolume(const QString& k, const QString& status = QStringLiteral("未审核"))
{
    // The ids are built from k with fixed suffixes (-D, -L, -MF, -MP, -DF, -DP) that several tests
    // name literally. A date, a number with a fraction and a text without content are stored as
    // well, so that comparing the listed row with the stored one has more than plain names to work
    // on.
    exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, STATUS, "
         "DATE_FIELD1, NUMBER_FIELD1, TEXT_FIELD1) VALUES (?, 'G00101', ?, ?, ?, ?, ?, ?)",
         {k, k + "-0001", "案卷" + k, status, QDate(2024, 3, 5), 1234.5, QString()});
    exec("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID, "
         "DETAIL_ARCHIVE_NAME) VALUES (?, ?, '0001', '文件')",
         {k, k + "-D"});
    exec("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME) VALUES (?, ?, '张三')", {k + "-L", k});
    attach("QX_MARCHIVE_MASTER_FILE_TABLE", "QX_MARCHIVE_DETAIL_FILE_TABLE", "ARCHIVE_RECORD_ID", k, "FILE", k + "-MF");
    attach("QX_MARCHIVE_MASTER_PICTURE_TABLE", "QX_MARCHIVE_DETAIL_PICTURE_TABLE", "ARCHIVE_RECORD_ID", k, "PICTURE",
           k + "-MP");
    // The document's attachments are tied to K-D and not to the volume's key, so a deletion of the
    // volume can find them only by way of its documents.
    attach("QX_DARCHIVE_MASTER_FILE_TABLE", "QX_DARCHIVE_DETAIL_FILE_TABLE", "DETAIL_RECORD_ID", k + "-D", "FILE",
           k + "-DF");
    attach("QX_DARCHIVE_MASTER_PICTURE_TABLE", "QX_DARCHIVE_DETAIL_PICTURE_TABLE", "DETAIL_RECORD_ID", k + "-D",
           "PICTURE", k + "-DP");
}

// Contents whose headers are gone (left by some earlier failure).
void plantOrphans()
{
    // The ids begin with ORPH, which keeps these rows out of the counts rowsOf makes for a volume.
    // One is a volume's file content and the other a document's picture content, so both levels
    // and both kinds of attachment are represented.
    exec("INSERT INTO QX_MARCHIVE_DETAIL_FILE_TABLE (FILE_RECORD_ID) VALUES ('ORPH-MF')");
    exec("INSERT INTO QX_DARCHIVE_DETAIL_PICTURE_TABLE (PICTURE_RECORD_ID) VALUES ('ORPH-DP')");
}

// Gives 2 while both planted orphans are there and 0 when both are gone. A result of 1 would mean
// that a clearing of orphans was kept in part, and no test accepts it.
int orphans()
{
    return Count("SELECT COUNT(*) FROM QX_MARCHIVE_DETAIL_FILE_TABLE WHERE FILE_RECORD_ID = 'ORPH-MF'")
        + Count("SELECT COUNT(*) FROM QX_DARCHIVE_DETAIL_PICTURE_TABLE WHERE PICTURE_RECORD_ID = 'ORPH-DP'");
}

// Makes every delete from the table fail, as a broken disk or a lock would.
void plantFailingDelete(const QString& table, bool postgres)
{
    // The trigger fires for each row, so a delete that matches no row still succeeds; the table
    // must hold a row the deletion reaches. Plant it after the fixture and just before the call
    // under test, since it stays in force for the other volumes as well.
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
    if (postgres) {
        // PostgreSQL keeps the trigger's code in a function of its own, which has to exist before
        // the trigger that names it. The exception puts the surrounding transaction into a failed
        // state, in which further statements are refused until it is rolled back.
        QVERIFY2(q.exec("CREATE OR REPLACE FUNCTION qx_planted_failure() RETURNS trigger AS $$ BEGIN "
                        "RAISE EXCEPTION 'planted failure'; END $$ LANGUAGE plpgsql"),
                 qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER qx_planted BEFORE DELETE ON %1 FOR EACH ROW "
                                       "EXECUTE FUNCTION qx_planted_failure()")
                            .arg(table)),
                 qPrintable(q.lastError().text()));
    } else {
        // SQLite takes the body inside the trigger itself. RAISE(ABORT) undoes the failing
        // statement but leaves the transaction open with the earlier deletes still in it, so the
        // volume comes back whole only if the service rolls back itself.
        QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER QX_PLANTED BEFORE DELETE ON %1 "
                                       "BEGIN SELECT RAISE(ABORT, 'planted failure'); END")
                            .arg(table)),
                 qPrintable(q.lastError().text()));
    }
}

// A row as a list reads it: by its key, through the record set.
TSeenRow seenRow(const QString& table, const QString& keyColumn, const QString& key)
{
    // Reads the row back through TQXQuery instead of reusing the values that were inserted, so the
    // snapshot has the form in which this database and the record set hand them out. Table and
    // column become part of the SQL text; the key is bound.
    TQXQuery q;
    q.SetDatabaseName(QXDatabaseName);
    q.SetSql(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, keyColumn), {key});
    q.Open();
    return TArchiveDeletion::SeenRowOf(q, table);
}

// The volume as the workspace lists it.
TSeenRow seenVolume(const QString& key)
{
    // The result is a snapshot of the moment: a test must take it before another workstation
    // changes the row, or there is no difference left for the deletion to notice.
    TQXQuery q;
    q.SetDatabaseName(QXDatabaseName);
    q.SetSql("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?", {key});
    q.Open();
    return TArchiveDeletion::SeenRowOf(q, "QX_ARCHIVE_MASTER_TABLE");
}

using QxTest::TSecondWorkstation;

} // namespace

// Lets the two enumerations travel through QVariant, which the data columns and QFETCH need. The
// macro has to stand outside any namespace and before the first use of the types as a column.
Q_DECLARE_METATYPE(TDeleteOutcome)
Q_DECLARE_METATYPE(TAttachmentKind)

class TestArchiveDeletion : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row of each test. The expected messages for a failing document step,
    // such as "该档案的档案明细删除过程发生错误", contain this word, so it is set anew here and not left to what
    // an earlier test or a default put there.
    void init() { DetailRecordWord = QStringLiteral("档案明细"); }

    // One volume: what happens in the database meanwhile or what fails, and what is left of it.
    void deleteVolume_data()
    {
        // The backend column comes first, and the rows below are streamed from status onwards:
        // row() itself supplies the backend. The values after it must follow the order in which
        // the columns are added, because QTest matches them by position and checks their types.
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("elsewhere");   // what a second workstation does after the volume was listed
        QTest::addColumn<QString>("failingTable"); // a table whose deletes fail
        QTest::addColumn<TDeleteOutcome>("outcome");
        // The step the result reports: 0 when the deletion went through, otherwise the place where
        // it stopped. The rows below fix 1 for the status check, 2 for the volume's files, 6 for
        // its documents, 10 for the documents' picture contents, 11 for loans and 12 for the
        // volume row. Moving a step in the service changes these numbers.
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("whole"); // false: nothing of the volume is left
        const QString changed = "数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据";
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("full cascade leaves nothing") << "未审核" << "" << "" << TDeleteOutcome::Deleted << 0 << "" << false;
            // The lock depends on the verified status itself: an empty status is neither of the
            // two usual words and still lets the volume go.
            row("a status other than verified does not lock") << "" << "" << "" << TDeleteOutcome::Deleted << 0 << ""
                << false;
            row("stored verified refuses before any row") << "已审核" << "" << "" << TDeleteOutcome::LockedByStatus << 1
                << "该档案的状态已经被其他用户修改成 已审核，不能删除档案" << true;
            // The listed row still says 未审核 while the stored one says 已审核. The expected outcome is
            // the lock at step 1 and not ChangedElsewhere, so the status must be read afresh from
            // the database before the listed values are compared.
            row("verified by another user after listing") << "未审核" << "verify" << "" << TDeleteOutcome::LockedByStatus
                << 1
                << "该档案的状态已经被其他用户修改成 已审核，不能删除档案" << true;
            row("volume files fail at step 2") << "未审核" << "" << "QX_MARCHIVE_MASTER_FILE_TABLE"
                << TDeleteOutcome::Failed << 2
                << "该档案的电子文档记录删除过程发生错误" << true;
            row("documents fail at step 6") << "未审核" << "" << "QX_ARCHIVE_DETAIL_TABLE" << TDeleteOutcome::Failed << 6
                << "该档案的档案明细删除过程发生错误" << true;
            row("document picture contents fail at step 10") << "未审核" << "" << "QX_DARCHIVE_DETAIL_PICTURE_TABLE"
                << TDeleteOutcome::Failed << 10
                << "该档案的档案明细的图片资料删除过程发生错误" << true;
            row("loans fail at step 11") << "未审核" << "" << "QX_ARCHIVE_LEND_TABLE" << TDeleteOutcome::Failed << 11
                << "该档案借阅记录删除过程发生错误" << true;
            // The failure comes at the last step, when the deletes of the earlier steps have
            // already been carried out. All the tables must nevertheless show their row again,
            // which makes this the strictest check of the rollback.
            row("the volume row itself fails") << "未审核" << "" << "QX_ARCHIVE_MASTER_TABLE" << TDeleteOutcome::Failed
                << 12
                << "数据删除过程发生错误" << true;
            // The comparison with the listed row belongs to the delete of the volume row at step
            // 12, so here too the attachments, documents and loans have to come back.
            row("changed by another user after listing") << "未审核" << "rename" << "" << TDeleteOutcome::ChangedElsewhere
                << 12 << changed << true;
        });
    }
    void deleteVolume()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, status);
        QFETCH(QString, elsewhere);
        QFETCH(QString, failingTable);
        QFETCH(TDeleteOutcome, outcome);
        QFETCH(int, step);
        QFETCH(QString, message);
        QFETCH(bool, whole);
        QVERIFY(QxTest::CreateSchema());
        // V1 is the volume to delete. V2 is a bystander with the same shape, there to catch a
        // delete whose condition reaches too far, and the orphans show whether the clearing of
        // stray contents is undone together with the rest.
        plantVolume("V1", status);
        plantVolume("V2");
        plantOrphans();
        // Taken before the second workstation writes, as a list on screen would have been. The
        // check that follows makes sure the name, number and date are in the snapshot; without
        // them the rename row could not be told from an unchanged volume.
        const TSeenRow seen = seenVolume("V1");
        QVERIFY(seen.contains("ARCHIVE_NAME") && seen.contains("NUMBER_FIELD1") && seen.contains("DATE_FIELD1"));
        TSecondWorkstation other(db);
        QVERIFY(other.ok);
        if (elsewhere == "verify")
            QVERIFY(other.exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'V1'"));
        if (elsewhere == "rename")
            QVERIFY(other.exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = '改名' WHERE ARCHIVE_RECORD_ID = 'V1'"));
        // Planted after the other workstation's updates and right before the call. The trigger
        // reacts to deletes alone, so the counts and updates made later are not disturbed by it.
        if (!failingTable.isEmpty())
            plantFailingDelete(failingTable, db.IsPostgres());

        const TDeleteResult r = TArchiveDeletion().DeleteVolume("V1", seen);

        QCOMPARE(r.Outcome, outcome);
        QCOMPARE(r.Step, step);
        QCOMPARE(r.Message, message);
        QCOMPARE(r.Ok(), outcome == TDeleteOutcome::Deleted);
        // All or nothing: 1 in all the tables if the volume was kept, 0 in all if it went. A
        // mixture, such as a volume without its loan, matches neither text.
        QCOMPARE(rowsOf("V1"), eachTable(whole ? 1 : 0));
        // The orphans follow the same rule as the volume: cleared by a deletion that succeeds,
        // back to 2 when it fails or refuses.
        QCOMPARE(orphans(), whole ? 2 : 0);
        QCOMPARE(rowsOf("V2"), eachTable(1));
        if (outcome == TDeleteOutcome::Failed)
            QVERIFY(r.DatabaseText.contains("planted failure"));
        // The connection is left usable, outside any transaction.
        QVERIFY(!TTransactionScope::Active(QXDatabaseName));
        // A plain write on the same connection proves that it is usable: after a failed statement
        // PostgreSQL would refuse this update if the transaction had not been ended.
        exec("UPDATE QX_ARCHIVE_MASTER_TABLE SET TEXT_NOTE = 'x' WHERE ARCHIVE_RECORD_ID = 'V2'");
    }

    void deleteVolumeGoneElsewhere_data() { QxTest::AddBackendRows(); }
    void deleteVolumeGoneElsewhere()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        plantVolume("V1");
        plantOrphans();
        const TSeenRow seen = seenVolume("V1");
        // Removes the volume row alone and leaves its document, attachments and loan in place, so
        // the test can tell a deletion that stops at the missing volume from one that goes on to
        // clear what hangs on it.
        exec("DELETE FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'V1'");
        const TDeleteResult r = TArchiveDeletion().DeleteVolume("V1", seen);
        // A vanished row has an outcome of its own, although the user reads the same message as
        // for a row that was changed.
        QCOMPARE(r.Outcome, TDeleteOutcome::RowGone);
        QCOMPARE(r.Message, QString("数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据"));
        // Nothing is touched for a volume that is no longer there.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), 1);
        QCOMPARE(orphans(), 2);
    }

    // Volume by volume: those before the one that cannot go stay deleted, it and those after stay whole.
    void batchStopsAtFirstFailure_data()
    {
        // Despite its name, failingTable serves as a switch in this test: empty means that V2 is
        // planted as verified, and any other text, here "loans", means that a trigger blocks the
        // loan of V2.
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("failingTable");
        QTest::addColumn<TDeleteOutcome>("outcome");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("verified volume") << "" << TDeleteOutcome::LockedByStatus << "该档案的状态已经被其他用户修改成 已审核，不能删除档案";
            row("failing loans of the second") << "loans" << TDeleteOutcome::Failed << "该档案借阅记录删除过程发生错误";
        });
    }
    void batchStopsAtFirstFailure()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, failingTable);
        QFETCH(TDeleteOutcome, outcome);
        QFETCH(QString, message);
        QVERIFY(QxTest::CreateSchema());
        plantVolume("V1");
        plantVolume("V2", failingTable.isEmpty() ? "已审核" : "未审核");
        plantVolume("V3");
        if (!failingTable.isEmpty()) {
            // Only the second volume's loan cannot be deleted.
            QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
            // plantFailingDelete cannot be used, since it would stop V1 too. In PostgreSQL a
            // BEFORE DELETE trigger has to return OLD for the rows it lets through; returning NULL
            // would skip their deletion without an error, and V1 would keep its loan.
            if (db.IsPostgres()) {
                QVERIFY(q.exec("CREATE FUNCTION qx_planted_failure() RETURNS trigger AS $$ BEGIN IF OLD.LEND_ID = 'V2-L' "
                               "THEN RAISE EXCEPTION 'planted failure'; END IF; RETURN OLD; END $$ LANGUAGE plpgsql"));
                QVERIFY(q.exec("CREATE TRIGGER qx_planted BEFORE DELETE ON QX_ARCHIVE_LEND_TABLE FOR EACH ROW "
                               "EXECUTE FUNCTION qx_planted_failure()"));
            } else {
                // SQLite states the exception in the WHEN clause: for V1-L and V3-L the trigger
                // does not fire and the delete goes its normal way.
                QVERIFY(q.exec("CREATE TRIGGER QX_PLANTED BEFORE DELETE ON QX_ARCHIVE_LEND_TABLE WHEN OLD.LEND_ID = 'V2-L' "
                               "BEGIN SELECT RAISE(ABORT, 'planted failure'); END"));
            }
        }
        // All three rows are listed before the first deletion, the way a selection in a list is
        // gathered before the batch runs.
        QList<TVolumeToDelete> volumes;
        for (const char* k : {"V1", "V2", "V3"})
            volumes.append({k, seenVolume(k)});
        QList<int> positions;
        // The callback receives the position of the volume, counted from 1. The expected list 1, 2
        // shows that it is called for the volume that fails as well, and that V3 is not begun at
        // all.
        const TBatchDeleteResult r = TArchiveDeletion().DeleteVolumes(volumes, [&](int i) { positions << i; });
        // V1 has been deleted for good by the time V2 fails, so the count is 1 and V1 stays gone.
        // Each volume therefore needs a transaction of its own, in contrast to
        // DeleteVolumesTogether.
        QCOMPARE(r.Deleted, 1);
        QCOMPARE(r.Stopped.Outcome, outcome);
        QCOMPARE(r.Stopped.Message, message);
        QCOMPARE(positions, QList<int>({1, 2}));
        QCOMPARE(rowsOf("V1"), eachTable(0));
        QCOMPARE(rowsOf("V2"), eachTable(1));
        QCOMPARE(rowsOf("V3"), eachTable(1));
    }

    void batchOfAll_data() { QxTest::AddBackendRows(); }
    void batchOfAll()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        plantVolume("V1");
        plantVolume("V2");
        // An empty listed row means there is nothing to compare, so the volumes go whatever their
        // current values are. When no volume stops the batch, Stopped keeps a state that reads as
        // Ok, and callers can test it without looking at the count first.
        const TBatchDeleteResult r = TArchiveDeletion().DeleteVolumes({{"V1", {}}, {"V2", {}}});
        QCOMPARE(r.Deleted, 2);
        QVERIFY(r.Stopped.Ok());
        QCOMPARE(rowsOf("V"), eachTable(0));
    }

    // A document with its attachments; its volume and sibling stay.
    void deleteDocument_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("failingTable");
        QTest::addColumn<TDeleteOutcome>("outcome");
        QTest::addColumn<QString>("message");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("with its attachments") << "未审核" << "" << TDeleteOutcome::Deleted << "";
            // The lock is that of the volume: a document has to stay as long as the volume it
            // belongs to is verified.
            row("volume verified") << "已审核" << "" << TDeleteOutcome::LockedByStatus
                << "该档案的状态已经被其他用户修改成 已审核，不能删除档案";
            row("picture headers fail") << "未审核" << "QX_DARCHIVE_MASTER_PICTURE_TABLE" << TDeleteOutcome::Failed
                << "该档案明细的图片资料删除过程发生错误";
            row("file contents fail") << "未审核" << "QX_DARCHIVE_DETAIL_FILE_TABLE" << TDeleteOutcome::Failed
                << "该档案明细的电子文档记录删除过程发生错误";
        });
    }
    void deleteDocument()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, status);
        QFETCH(QString, failingTable);
        QFETCH(TDeleteOutcome, outcome);
        QFETCH(QString, message);
        QVERIFY(QxTest::CreateSchema());
        plantVolume("V1", status);
        plantVolume("V2");
        if (!failingTable.isEmpty())
            plantFailingDelete(failingTable, db.IsPostgres());
        // No listed row is passed, so no comparison with earlier values takes place;
        // seenValuesFindTheirRow covers the call that has one.
        const TDeleteResult r = TArchiveDeletion().DeleteDocument("V1", "V1-D");
        QCOMPARE(r.Outcome, outcome);
        QCOMPARE(r.Message, message);
        // The same number is expected of the document row and of its four attachment rows, because
        // they stand or fall together. With a planted failure all five must be back, including
        // those deleted before the failing step.
        const int left = r.Ok() ? 0 : 1;
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = 'V1-D'"), left);
        for (const char* t : {"QX_DARCHIVE_MASTER_FILE_TABLE", "QX_DARCHIVE_DETAIL_FILE_TABLE"})
            QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FILE_RECORD_ID = 'V1-DF'").arg(t)), left);
        for (const char* t : {"QX_DARCHIVE_MASTER_PICTURE_TABLE", "QX_DARCHIVE_DETAIL_PICTURE_TABLE"})
            QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PICTURE_RECORD_ID = 'V1-DP'").arg(t)), left);
        // The volume keeps its own rows.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_MARCHIVE_MASTER_FILE_TABLE WHERE FILE_RECORD_ID = 'V1-MF'"), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_LEND_TABLE WHERE LEND_ID = 'V1-L'"), 1);
        QCOMPARE(rowsOf("V2"), eachTable(1));
    }

    // The values a list read find their row again, whatever form each database
    // keeps them in: numbers, dates and long texts, on a volume and on its
    // document. A value another workstation changed after the listing still refuses.
    void seenValuesFindTheirRow_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("column"); // the volume's; the document's has the prefix DETAIL_
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("changedTo"); // invalid: nobody changes it
        // The sizes given here are for two bytes per character. Encoded as UTF-8 these characters
        // take three bytes each, which makes 381 bytes for the note and 240 for the other text.
        const QString longNote(127, QChar(0x6863)); // 254 bytes
        const QString wideText(80, QChar(0x5377));  // 160 bytes
        struct Row {
            const char* name;
            const char* column;
            QVariant stored;
            QVariant changedTo;
        };
        // The values are picked for where a comparison can go astray. 0.1 and a third have no
        // exact binary form, and the twenty-digit number is passed as text because a double cannot
        // hold that many digits. 1e15 + 0.5 is exact as a double but needs 17 digits when written
        // out: cut to 15 it would look like 1e15, which is why one of the last rows changes it to
        // just that and expects a refusal.
        const Row rows[] = {
            {"a tenth", "NUMBER_FIELD1", 0.1, {}},
            {"1e15 and a half", "NUMBER_FIELD1", 1e15 + 0.5, {}},
            {"four decimals", "NUMBER_FIELD2", 1234.5678, {}},
            {"a third", "NUMBER_FIELD3", 1.0 / 3, {}},
            {"a whole number", "NUMBER_FIELD4", 42.0, {}},
            {"a small negative", "NUMBER_FIELD5", -0.0001, {}},
            {"twenty digits", "NUMBER_FIELD6", QStringLiteral("1234567890123456.1234"), {}},
            {"a date", "DATE_FIELD1", QDate(2024, 3, 5), {}},
            {"a date with a time part", "DATE_FIELD2", QStringLiteral("2024-03-05 10:20:30"), {}},
            {"the longest note", "TEXT_NOTE", longNote, {}},
            {"a wide text", "TEXT_FIELD11", wideText, {}},
            {"trailing blanks", "TEXT_FIELD1", QStringLiteral("案卷  "), {}},
            {"an empty text", "TEXT_FIELD2", QStringLiteral(""), {}},
            {"a tenth changed elsewhere", "NUMBER_FIELD1", 0.1, 0.2},
            {"1e15 and a half changed elsewhere", "NUMBER_FIELD1", 1e15 + 0.5, 1e15},
            {"a date changed elsewhere", "DATE_FIELD1", QDate(2024, 3, 5), QDate(2024, 3, 6)},
            {"trailing blanks taken off elsewhere", "TEXT_FIELD1", QStringLiteral("案卷  "), QStringLiteral("案卷")},
        };
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const Row& r : rows)
                row(QString::asprintf("%s", r.name)) << QString::fromLatin1(r.column) << r.stored
                                                                << r.changedTo;
        });
    }
    void seenValuesFindTheirRow()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, changedTo);
        QVERIFY(QxTest::CreateSchema());
        const QString detailColumn = QStringLiteral("DETAIL_") + column;
        exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                            "ARCHIVE_NAME, STATUS, %1) VALUES ('V1', 'G00101', 'V1-0001', '案卷', '未审核', ?)")
                 .arg(column),
             {stored});
        exec(QStringLiteral("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                            "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME, %1) VALUES ('V1', 'V1-D', '0001', '文件', ?)")
                 .arg(detailColumn),
             {stored});
        // Both rows are read before anything is changed or deleted, so each deletion below works
        // with what a list opened beforehand would hold.
        const TSeenRow volume = seenRow("QX_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID", "V1");
        const TSeenRow document = seenRow("QX_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID", "V1-D");
        // A column absent from the snapshot yields an invalid value, which also counts as null.
        // The check therefore covers two things: the column was taken over at all, and the stored
        // value, even an empty text, did not come back as null.
        QVERIFY(!volume.value(column).isNull());
        QVERIFY(!document.value(detailColumn).isNull());
        const bool changed = changedTo.isValid();
        if (changed) {
            TSecondWorkstation other(db);
            QVERIFY(other.ok);
            // No condition is needed, as this test plants a single row in each of the two tables.
            QVERIFY(other.exec(QStringLiteral("UPDATE QX_ARCHIVE_MASTER_TABLE SET %1 = ?").arg(column), {changedTo}));
            QVERIFY(other.exec(QStringLiteral("UPDATE QX_ARCHIVE_DETAIL_TABLE SET %1 = ?").arg(detailColumn),
                               {changedTo}));
        }
        const TDeleteOutcome expected = changed ? TDeleteOutcome::ChangedElsewhere : TDeleteOutcome::Deleted;
        // The document goes first, since deleting the volume would take it along and leave nothing
        // to test. When the values were changed elsewhere both calls must refuse, and both rows
        // are still there at the end.
        QCOMPARE(TArchiveDeletion().DeleteDocument("V1", "V1-D", document).Outcome, expected);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), changed ? 1 : 0);
        // The document as seen is gone (or stays); the volume goes with what is left of it.
        QCOMPARE(TArchiveDeletion().DeleteVolume("V1", volume).Outcome, expected);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE"), changed ? 1 : 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE"), changed ? 1 : 0);
    }

    // A volume edited and saved in the list, then deleted from it: the list holds the
    // values as typed, which the database may keep in its own form (a number rounded
    // to the column's decimals, a date written shorter).
    void seenAfterAnEdit_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        struct Row {
            const char* name;
            const char* column;
            const char* typed;
        };
        // The columns keep four decimals, so 0.12345 loses its last digit, 2.00005 lies halfway
        // between 2.0000 and 2.0001, and -0.00004 rounds to zero. For the others the value stays
        // the same but the spelling may not: 1e3, a 7 between blanks, or a date without leading
        // zeros.
        const Row rows[] = {
            {"more decimals than the column keeps", "NUMBER_FIELD1", "0.12345"},
            {"a half of the last decimal", "NUMBER_FIELD2", "2.00005"},
            {"rounded to nothing", "NUMBER_FIELD3", "-0.00004"},
            {"a large number with many decimals", "NUMBER_FIELD4", "1000000000000000.55555"},
            {"a number with an exponent", "NUMBER_FIELD5", "1e3"},
            {"a number in blanks", "NUMBER_FIELD6", " 7 "},
            {"a short date", "DATE_FIELD1", "2024-3-5"},
            {"a text in blanks", "TEXT_FIELD1", " 案卷 "},
        };
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const Row& r : rows)
                row(QString::asprintf("%s", r.name)) << QString::fromLatin1(r.column)
                                                                << QString::fromUtf8(r.typed);
        });
    }
    void seenAfterAnEdit()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QVERIFY(QxTest::CreateSchema());
        plantVolume("V1");
        TQXQuery q;
        q.SetDatabaseName(QXDatabaseName);
        q.SetTableName("QX_ARCHIVE_MASTER_TABLE");
        q.SetSql("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?", {"V1"});
        q.Open();
        q.EditRecord();
        // From here the record set holds the text as typed. It is not opened again after saving,
        // so SeenRowOf below passes on the typed form and the deletion has to recognise the stored
        // one in it.
        q.SetText(column, typed);
        q.SaveRecord();
        QVERIFY(q.LastSaveOk);
        const TDeleteResult r = TArchiveDeletion().DeleteVolume("V1", TArchiveDeletion::SeenRowOf(q, "QX_ARCHIVE_MASTER_TABLE"));
        // The message is compared before the rows are counted, so that a refusal shows its reason
        // in the test's output.
        QCOMPARE(r.Message, QString());
        QCOMPARE(rowsOf("V1"), eachTable(0));
    }

    // An attachment header with its content, of each of the four kinds.
    void deleteAttachment_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<TAttachmentKind>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("keyColumn");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("volume file") << TAttachmentKind::VolumeFile << "V1-MF" << "FILE_RECORD_ID";
            row("volume picture") << TAttachmentKind::VolumePicture << "V1-MP" << "PICTURE_RECORD_ID";
            row("document file") << TAttachmentKind::DocumentFile << "V1-DF" << "FILE_RECORD_ID";
            row("document picture") << TAttachmentKind::DocumentPicture << "V1-DP" << "PICTURE_RECORD_ID";
        });
    }
    void deleteAttachment()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(TAttachmentKind, kind);
        QFETCH(QString, id);
        QFETCH(QString, keyColumn);
        QVERIFY(QxTest::CreateSchema());
        plantVolume("V1");
        // The table names are asked of the service, so the counts look at the tables it works on
        // for this kind, while the ids come from plantVolume. A kind mapped to the wrong pair of
        // tables would find no row with this id.
        const QString header = TArchiveDeletion::HeaderTable(kind);
        const QString content = TArchiveDeletion::ContentTable(kind);
        auto rows = [&](const QString& table) {
            return Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, keyColumn), {id});
        };
        // Listed, then renamed by another user: kept whole.
        TSeenRow seen{{keyColumn, id}, {kind == TAttachmentKind::VolumeFile || kind == TAttachmentKind::DocumentFile
                                            ? "FILE_TITLE_NAME" : "PICTURE_TITLE_NAME", id + ".jpg"}};
        // The stored note becomes n while the listed row says it is empty; the key and the title
        // agree. This one difference has to be enough for a refusal that leaves both header and
        // content in place.
        exec(QStringLiteral("UPDATE %1 SET NOTE = 'n' WHERE %2 = ?").arg(header, keyColumn), {id});
        seen.insert("NOTE", QVariant());
        TDeleteResult r = TArchiveDeletion().DeleteAttachment(kind, id, seen);
        QCOMPARE(r.Outcome, TDeleteOutcome::ChangedElsewhere);
        QCOMPARE(rows(header), 1);
        QCOMPARE(rows(content), 1);
        // Now the listed row agrees with the stored one. It still names just the key, the title
        // and the note, so columns missing from it, such as the order, do not stand in the way of
        // the deletion.
        seen.insert("NOTE", "n");
        r = TArchiveDeletion().DeleteAttachment(kind, id, seen);
        QVERIFY(r.Ok());
        QCOMPARE(rows(header), 0);
        QCOMPARE(rows(content), 0);
        // The other attachments of the fixture stay.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_MARCHIVE_MASTER_FILE_TABLE") + Count("SELECT COUNT(*) FROM QX_MARCHIVE_MASTER_PICTURE_TABLE")
                     + Count("SELECT COUNT(*) FROM QX_DARCHIVE_MASTER_FILE_TABLE")
                     + Count("SELECT COUNT(*) FROM QX_DARCHIVE_MASTER_PICTURE_TABLE"),
                 3);
        // A second deletion of the same attachment is reported as RowGone and not as a success,
        // even without a listed row to compare.
        r = TArchiveDeletion().DeleteAttachment(kind, id);
        QCOMPARE(r.Outcome, TDeleteOutcome::RowGone);
    }

    // A deletion by condition: the listed volumes go together, whatever their status, or none does.
    void deleteTogether_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<bool>("fail");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("all listed go") << false;
            row("a failure keeps every one") << true;
        });
    }
    void deleteTogether()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(bool, fail);
        QVERIFY(QxTest::CreateSchema());
        plantVolume("V1");
        // A verified volume would stop DeleteVolume and DeleteVolumes; here it must go with the
        // others.
        plantVolume("V2", "已审核");
        plantVolume("V3");
        plantOrphans();
        if (fail)
            plantFailingDelete("QX_DARCHIVE_DETAIL_PICTURE_TABLE", db.IsPostgres());
        // Takes keys alone, with no listed rows. The call forms one unit: if V2 or V1 meets the
        // planted failure, both volumes and the orphans must be back. V3 is not listed and stays
        // whole in either case.
        const TDeleteResult r = TArchiveDeletion().DeleteVolumesTogether({"V1", "V2"});
        QCOMPARE(r.Ok(), !fail);
        QCOMPARE(rowsOf("V1"), eachTable(fail ? 1 : 0));
        QCOMPARE(rowsOf("V2"), eachTable(fail ? 1 : 0));
        QCOMPARE(rowsOf("V3"), eachTable(1));
        QCOMPARE(orphans(), fail ? 2 : 0);
        if (fail)
            QCOMPARE(r.Message, QString("数据删除过程发生错误"));
    }

    // A document added to a volume while another workstation deletes it. An
    // insert whose transaction is open when the deletion starts is waited for
    // and deleted with the volume; an insert that comes while the deletion
    // holds the volume, or after it (a list left open), is refused with the
    // master check, as is one under a volume verified meanwhile. No document
    // is ever left without its volume.
    void documentAddedDuringDeletion_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("race"); // insertFirst, deleteFirst, deletedBefore, verifiedBefore
        QTest::addColumn<QString>("refusal");
        // The planted document V1-D counts as well. It goes with the volume in the first three
        // races, hence 0, and remains under the verified volume, hence 1. The new document is not
        // there in any of the four.
        QTest::addColumn<int>("documents"); // of V1 afterwards
        const QString gone = "主数据库页面没有数据纪录，从数据页面不能有新的纪录";
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("insert in flight, then the deletion") << "insertFirst" << "" << 0;
            row("deletion in flight, then the insert") << "deleteFirst" << gone << 0;
            row("deleted before, list left open") << "deletedBefore" << gone << 0;
            row("verified before, list left open") << "verifiedBefore" << "主档纪录状态为： “ 已审核 ”的从档不能增加新记录" << 1;
        });
    }
    void documentAddedDuringDeletion()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, race);
        QFETCH(QString, refusal);
        QFETCH(int, documents);
        QVERIFY(QxTest::CreateSchema());
        plantVolume("V1");
        TMessageRecorder boxes;
        // Plays the list left open: the volume is read while it is still there and unverified, and
        // the record set is not read again afterwards. A check against these values would let the
        // insert pass, so the refusals expected below depend on what the database holds at the
        // time of saving.
        TQXQuery volume;
        volume.SetTableName("QX_ARCHIVE_MASTER_TABLE");
        volume.SetSql("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?", {"V1"});
        volume.ActiveStatus = true;
        volume.SetStatusEditValue("未审核");
        volume.OpenQuery();
        TQXQuery document;
        document.SetTableName("QX_ARCHIVE_DETAIL_TABLE");
        document.SetSql("SELECT * FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = ?", {"V1"});
        // Ties the document list to the volume list as its master, which is what brings the master
        // check into play when a new document is saved.
        document.SetQyMaster(&volume);
        document.OpenQuery();
        // Adds a document the way a user would. A refused save may end in EAbort, which is
        // swallowed here; whether the save went through is judged by LastSaveOk and by the
        // recorded message.
        const auto add = [&] {
            document.AddRecord();
            document.SetText("ARCHIVE_RECORD_ID", "V1");
            document.SetText("DETAIL_RECORD_ID", "V1-NEW");
            document.SetText("DETAIL_ARCHIVE_ID", "0002");
            document.SetText("DETAIL_ARCHIVE_NAME", "新文件");
            try {
                document.SaveRecord();
            } catch (const EAbort&) {
            }
        };

        // Everything the other thread uses outlives it.
        const QString other = QStringLiteral("qx_deleting_workstation");
        // Fetched here, before the other thread starts, because that thread uses it to see when
        // this connection is waiting for the lock.
        const qint64 adder = QxTest::BackendPid(QXDatabaseName);
        TDeleteResult deletion;
        QxTest::TSignal deletedInside;
        QxTest::TWorkstationThread deleting(db, other);
        if (race == "insertFirst") {
            // The scope keeps the insert uncommitted while the deletion starts. The commit may
            // come only after the deletion has been seen waiting; earlier, the two would simply
            // run one after the other. The deletion then goes on and must take the fresh document
            // too.
            TTransactionScope inFlight;
            add();
            QVERIFY(document.LastSaveOk);
            QVERIFY(deleting.Start([&] { deletion = TArchiveDeletion(other).DeleteVolume("V1"); }));
            QVERIFY2(QxTest::WaitUntilBlocked(QXDatabaseName, deleting.Pid()), "the deletion did not wait for the insert");
            inFlight.Commit();
        } else if (race == "deleteFirst") {
            QVERIFY(deleting.Start([&] {
                // The outer scope keeps the deletion uncommitted after DeleteVolume has returned,
                // so the volume stays locked. The signal lets the main thread begin its insert,
                // and the commit follows once that insert has been waited for. The insert then
                // finds the volume gone and is refused.
                TTransactionScope held(other);
                deletion = TArchiveDeletion(other).DeleteVolume("V1");
                deletedInside.Raise();
                QxTest::WaitUntilBlocked(other, adder);
                held.Commit();
            }));
            QVERIFY(deletedInside.Wait());
            add();
        } else {
            QVERIFY(deleting.Start([&] {
                if (race == "deletedBefore")
                    deletion = TArchiveDeletion(other).DeleteVolume("V1");
                else
                    ExecSqlOnDatabase(other, "UPDATE QX_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'V1'");
            }));
            // Joined before the insert, so the deletion or the change of status is finished and
            // there is no overlap: the list is merely out of date.
            QVERIFY(deleting.Join());
            add();
        }
        // Joining also makes it sound to read deletion, which the other thread writes. The two
        // sequential races come here with the thread already joined, so Join has to bear a second
        // call. In the verifiedBefore race deletion is not assigned, and the check after this
        // relies on a fresh TDeleteResult reading as Ok.
        QVERIFY2(deleting.Join(), qPrintable(deleting.Error()));
        QVERIFY2(deletion.Ok(), qPrintable(deletion.Message));
        // An empty refusal stands for a save that succeeded with no message shown; otherwise the
        // save must have failed with exactly this text.
        QCOMPARE(document.LastSaveOk, refusal.isEmpty());
        QCOMPARE(boxes.LastText(), refusal);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'V1'"), documents);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = 'V1-NEW'"), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'V1'"),
                 race == "verifiedBefore" ? 1 : 0);
    }

    // A batch delete and a deletion by condition of the same volumes at once.
    // A third workstation holds the first volume until both wait, the batch
    // first in line: both then finish without a deadlock, every listed volume
    // is gone with all it holds, and the one not listed is whole.
    void batchRacesDeletionByCondition_data() { QxTest::AddBackendRows(); }
    void batchRacesDeletionByCondition()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        for (const char* k : {"V1", "V2", "V3"})
            plantVolume(k);
        plantOrphans();
        QxTest::TSecondWorkstation holder(db, "qx_holding_workstation");
        QVERIFY(holder.ok);
        // SQLite has no row locks and no FOR UPDATE, so the write lock on the whole database is
        // taken at the start with BEGIN IMMEDIATE. PostgreSQL locks just the row of V1, by the
        // select that follows.
        QVERIFY(holder.exec(db.IsPostgres() ? "BEGIN" : "BEGIN IMMEDIATE"));
        QVERIFY(holder.exec(QStringLiteral("SELECT STATUS FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'V1'")
                            + (db.IsPostgres() ? " FOR UPDATE" : "")));

        const QString batchName = QStringLiteral("qx_batch_workstation");
        const QString conditionName = QStringLiteral("qx_condition_workstation");
        // Both results are declared before the threads that write them, so they are still alive
        // while the threads are being taken down at the end of the test.
        TBatchDeleteResult batch;
        TDeleteResult byCondition;
        QxTest::TWorkstationThread batchSide(db, batchName);
        QxTest::TWorkstationThread conditionSide(db, conditionName);
        QVERIFY(batchSide.Start([&] { batch = TArchiveDeletion(batchName).DeleteVolumes({{"V1", {}}, {"V2", {}}}); }));
        QVERIFY(QxTest::WaitUntilBlocked(QXDatabaseName, batchSide.Pid()));
        // The keys are given in the opposite order to the batch. Locked just as listed, one side
        // could hold V1 and wait for V2 while the other holds V2 and waits for V1, which is the
        // deadlock this test watches for.
        QVERIFY(conditionSide.Start([&] { byCondition = TArchiveDeletion(conditionName).DeleteVolumesTogether({"V2", "V1"}); }));
        QVERIFY(QxTest::WaitUntilBlocked(QXDatabaseName, conditionSide.Pid()));
        // Released only after both sides have been seen waiting, so the two deletions really meet
        // and the batch was the first to queue.
        QVERIFY(holder.exec("COMMIT"));
        QVERIFY2(batchSide.Join(), qPrintable(batchSide.Error()));
        QVERIFY2(conditionSide.Join(), qPrintable(conditionSide.Error()));

        QVERIFY2(byCondition.Ok(), qPrintable(byCondition.Message + " " + byCondition.DatabaseText));
        // The batch may find its second volume already gone: then it stops there, cleanly.
        QVERIFY2(batch.Stopped.Ok() || batch.Stopped.Outcome == TDeleteOutcome::RowGone,
                 qPrintable(batch.Stopped.Message + " " + batch.Stopped.DatabaseText));
        // On PostgreSQL the batch is first in line for the volume; SQLite hands its
        // write lock to either waiting workstation.
        if (db.IsPostgres())
            QVERIFY(batch.Deleted >= 1);
        // Whichever side deleted a volume, the end state is the same: the two listed volumes and
        // the orphans are gone, and V3 is untouched.
        QCOMPARE(rowsOf("V1"), eachTable(0));
        QCOMPARE(rowsOf("V2"), eachTable(0));
        QCOMPARE(rowsOf("V3"), eachTable(1));
        QCOMPARE(orphans(), 0);
    }

    void deleteAll_data() { QxTest::AddBackendRows(); }
    void deleteAll()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // The archive type is what the volumes are filed under, not archive data itself, and it
        // has to outlast the deletion of everything else.
        exec("INSERT INTO QX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) VALUES ('G00101', '文书', 'G001')");
        plantVolume("V1");
        plantVolume("V2", "已审核");
        plantOrphans();
        QVERIFY(TArchiveDeletion().DeleteAllArchiveData().Ok());
        // With an empty prefix the pattern is a lone %, so this counts the rows of all volumes,
        // the verified V2 included.
        QCOMPARE(rowsOf(""), eachTable(0));
        QCOMPARE(orphans(), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = 'G00101'"), 1);
    }

    void deleteIntake_data() { QxTest::AddBackendRows(); }
    void deleteIntake()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        for (const char* k : {"T1", "T2", "T3"})
            exec("INSERT INTO QX_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME) "
                 "VALUES (?, 'G00101', ?, '案卷')",
                 {k, k});
        // A key holding SQL stays a value.
        QVERIFY(TArchiveDeletion().DeleteIntakeRecords({"T1", "T3", "T2' OR '1'='1"}).Ok());
        // T1 and T3 are gone. Pasted into the statement, the third key would have closed the
        // quotes and made the condition true for all rows, leaving 0 instead of 1. Bound as a
        // value it matches no record, and a key without a record does not turn the result into a
        // failure.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE"), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'T2'"), 1);
    }
};

// Runs the tests with a QCoreApplication and so without a display. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestArchiveDeletion)
#include "test_archivedeletion.moc"
