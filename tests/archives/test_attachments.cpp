// The attachment store on both databases: ids and order numbers, replacing,
// the "not stored" rule, header and content stored and deleted together, and
// export that gives back the stored bytes exactly.
#include "ArchiveTypeFixture.h"
#include "AttachmentStoreUnit.h"
#include "SecondWorkstation.h"
#include "TestMain.h"
#include "TransactionScopeUnit.h"
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace QxTest;

namespace {

// newHeader puts this key in each header it makes; a test that needs a second owner overwrites
// OwnerId with V0002, the other key that plantOwners adds.
const QString Owner = QStringLiteral("V0001");

// The last set is the fall-through: a name that matches none of the three comparisons gets the
// document file tables, so a misspelt set name in a data row runs against those instead of
// failing.
const TAttachmentTables& tablesNamed(const QString& name)
{
    if (name == QLatin1String("volume pictures"))
        return VolumePictureTables();
    if (name == QLatin1String("document pictures"))
        return DocumentPictureTables();
    if (name == QLatin1String("volume files"))
        return VolumeFileTables();
    return DocumentFileTables();
}

// One row per back end and table set.
void addTableRows()
{
    // The row call of ForEachBackend fills in the backend value itself, so the rows stream their
    // values from "set" onwards. Qt Test matches values to columns by position, which is why
    // backend has to be the first column.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("set");
    QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
        for (const char* set : {"volume pictures", "document pictures", "volume files", "document files"})
            row(QLatin1String(set)) << QString(set);
    });
}

// RecordId and Order stay unset here. Save takes such a header as a new attachment and writes both
// back into it; a header that already has its id is a replacement.
TAttachmentHeader newHeader(const QString& title)
{
    TAttachmentHeader h;
    h.OwnerId = Owner;
    h.Title = title;
    return h;
}

// Counts the whole table, whichever owner the rows belong to, so the expected number has to
// include the rows of earlier saves in the same test.
int headerCount(const TAttachmentTables& t)
{
    return Count("SELECT COUNT(*) FROM " + t.HeaderTable);
}

int contentCount(const TAttachmentTables& t)
{
    return Count("SELECT COUNT(*) FROM " + t.ContentTable);
}

// Volumes V0001 and V0002, each with a document of the same key: the owners
// of every table set.
bool plantOwners()
{
    return AddAttachmentOwner(Owner) && AddAttachmentOwner(QStringLiteral("V0002"));
}

} // namespace

// A macro and not a function, because QVERIFY and QFETCH must return from the test itself on
// failure, and because settings, db, set and the store have to live until the test ends. The data
// function of a test that uses it needs a "set" column. Workstation number 7 turns up again in the
// ids that recordIds checks.
#define OPEN_STORE(store)                                                                  \
    TAdminSettingsFixture settings;                                                             \
    WorkstationNumber = QStringLiteral("7");                                               \
    QX_OPEN_TEST_SCHEMA(db);                                                                   \
    QVERIFY(plantOwners());                                                                \
    QFETCH(QString, set);                                                                  \
    TAttachmentStore store(tablesNamed(set))

class TestAttachments : public QObject {
    Q_OBJECT

private slots:
    // An empty refusal means the file is accepted and the title is the name after the last
    // separator. Slash and backslash both count as separators, whichever platform the test runs
    // on. The extension matters for pictures and is ignored for files.
    void pickedTitle_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("refusal");
        const int picture = int(TAttachmentFamily::Picture);
        const int file = int(TAttachmentFamily::File);
        const QString format = QStringLiteral("图片格式必须是: BMP 、JPG 或 JPEG 格式");
        QTest::newRow("jpeg lower") << picture << "/home/u/scan.jpeg" << "scan.jpeg" << "";
        QTest::newRow("jpg upper") << picture << "C:\\scans\\SCAN.JPG" << "SCAN.JPG" << "";
        QTest::newRow("bmp mixed") << picture << "/tmp/a.BmP" << "a.BmP" << "";
        QTest::newRow("gif refused") << picture << "/home/u/scan.gif" << "" << format;
        QTest::newRow("no extension") << picture << "/home/u/scan" << "" << format;
        // The last extension decides: "scan.jpg.exe" contains .jpg but ends in .exe, so it is
        // refused like the gif.
        QTest::newRow("jpg inside name") << picture << "/home/u/scan.jpg.exe" << "" << format;
        // A path that ends in a separator has no file name. That is reported as nothing chosen,
        // ahead of the complaint about the picture format.
        QTest::newRow("picture no name") << picture << "/home/u/" << "" << QStringLiteral("必须选择要保存的图片");
        QTest::newRow("file any extension") << file << "/home/u/book.xyz" << "book.xyz" << "";
        QTest::newRow("file gif") << file << "D:\\a\\scan.gif" << "scan.gif" << "";
        QTest::newRow("file no name") << file << "D:\\a\\" << "" << QStringLiteral("必须选择要保存的电子文档");
    }
    void pickedTitle()
    {
        QFETCH(int, family);
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QString, refusal);
        const TPickedTitle picked = TitleOfPickedFile(TAttachmentFamily(family), path);
        QCOMPARE(picked.Title, title);
        QCOMPARE(picked.Refusal, refusal);
    }

    // The title goes between plain double quotes and the family picks the nouns around it. The
    // texts are compared whole, so a changed comma or quote fails too.
    void replaceQuestion()
    {
        QCOMPARE(ReplaceQuestion(TAttachmentFamily::Picture, "a.jpg"),
                 QStringLiteral("以前保存的图片\"a.jpg\"将被新选的图片替换，是否继续"));
        QCOMPARE(ReplaceQuestion(TAttachmentFamily::File, "b.doc"),
                 QStringLiteral("以前保存的电子文档\"b.doc\"将被新选的电子文档替换，是否继续"));
    }

    void orderNumbers_data() { addTableRows(); }
    void orderNumbers()
    {
        OPEN_STORE(store);
        // With no attachment stored for the owner the numbering starts at 1, not 0.
        QCOMPARE(store.NextOrder(Owner), 1);
        TAttachmentHeader first = newHeader("a");
        QVERIFY(store.Save(first, QByteArray("xx")));
        QCOMPARE(first.Order, 1);
        // Removing the owner's one attachment brings the next number back to 1, so numbers come
        // from the rows now stored and not from a counter that keeps running.
        QVERIFY(store.Delete(first.RecordId));
        TAttachmentHeader again = newHeader("b");
        QVERIFY(store.Save(again, QByteArray("xx")));
        QCOMPARE(again.Order, 1);
        // Another owner's numbers do not count.
        TAttachmentHeader other = newHeader("c");
        // V0001 already has a row with order 1 at this point, yet V0002 gets 1 as well.
        other.OwnerId = QStringLiteral("V0002");
        QVERIFY(store.Save(other, QByteArray("xx")));
        QCOMPARE(other.Order, 1);

        // Makes a gap in the numbering. V0001 then holds two rows, numbered 1 and 5, and the next
        // save has to give 6, one past the highest. Counting rows would give 3.
        TAttachmentHeader fifth = newHeader("d");
        QVERIFY(store.Save(fifth, QByteArray("xx")));
        QVERIFY(Exec("UPDATE " + store.Tables().HeaderTable + " SET " + store.Tables().OrderField + " = 5 WHERE "
                         + store.Tables().KeyField + " = ?",
                     {fifth.RecordId}));
        TAttachmentHeader next = newHeader("e");
        QVERIFY(store.Save(next, QByteArray("xx")));
        QCOMPARE(next.Order, 6);
        // Save writes the order into the caller's header; reading the row back shows that the same
        // number was stored.
        QCOMPARE(store.Header(next.RecordId)->Order, 6);
    }

    void recordIds_data() { addTableRows(); }
    void recordIds()
    {
        OPEN_STORE(store);
        const bool picture = store.Tables().Family == TAttachmentFamily::Picture;
        TAttachmentHeader a = newHeader("a");
        TAttachmentHeader b = newHeader("b");
        QVERIFY(store.Save(a, QByteArray("xx")));
        QVERIFY(store.Save(b, QByteArray("yy")));
        // A picture id is "A", the workstation number 7 and twelve digits, 14 characters in all. A
        // file id has no letter and so has 13.
        const QRegularExpression rule(picture ? QStringLiteral("^A7\\d{12}$") : QStringLiteral("^7\\d{12}$"));
        QVERIFY2(rule.match(a.RecordId).hasMatch(), qPrintable(a.RecordId));
        QVERIFY2(rule.match(b.RecordId).hasMatch(), qPrintable(b.RecordId));
        // The two saves follow each other directly, so an id made from the clock alone could
        // repeat here.
        QVERIFY(a.RecordId != b.RecordId);
        // The contents differ on purpose: if the two ids were mixed up between header and content
        // rows, the wrong bytes would come back.
        QCOMPARE(*store.Content(a.RecordId), QByteArray("xx"));
        QCOMPARE(*store.Content(b.RecordId), QByteArray("yy"));
        QCOMPARE(a.CreateName, QStringLiteral("管理员"));
        // Save fills CreateDate in the caller's header. The value read back must be equal, so it
        // may not carry a precision that the column of either database drops.
        QCOMPARE(store.Header(a.RecordId)->CreateDate, a.CreateDate);
    }

    void replaceKeepsIdAndOrder_data() { addTableRows(); }
    void replaceKeepsIdAndOrder()
    {
        OPEN_STORE(store);
        TAttachmentHeader h = newHeader("old.jpg");
        QVERIFY(store.Save(h, QByteArray("old bytes")));
        const QString id = h.RecordId;
        // h still carries the id from the first Save, and that makes the second one a replacement
        // of the same row instead of a new attachment.
        h.Title = QStringLiteral("new.jpg");
        QVERIFY(store.Save(h, QByteArray("new bytes")));
        QCOMPARE(h.RecordId, id);
        QCOMPARE(h.Order, 1);
        QCOMPARE(store.Header(id)->Title, QStringLiteral("new.jpg"));
        QCOMPARE(store.Header(id)->EditName, QStringLiteral("管理员"));
        QCOMPARE(*store.Content(id), QByteArray("new bytes"));
        // One row in each table shows that the replacement left no second header behind and no old
        // content under the same key.
        QCOMPARE(headerCount(store.Tables()), 1);
        QCOMPARE(contentCount(store.Tables()), 1);

        // A header saved without new content keeps the stored bytes.
        h.Note = QStringLiteral("备注");
        // std::nullopt means "leave the content alone". An empty QByteArray is something else: it
        // is content of zero bytes and gets stored as such, as notStored shows.
        QVERIFY(store.Save(h, std::nullopt));
        QCOMPARE(*store.Content(id), QByteArray("new bytes"));
    }

    void notStored_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("size"); // -1: no content row
        QTest::addColumn<bool>("stored");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& backendRow) {
            // Wraps the back end's row so that a case reads as one line. The values must be
            // streamed in the order of the columns after backend: set, size, stored.
            auto row = [&](const char* name, const char* set, int size, bool stored) {
                backendRow(QLatin1String(name)) << QString(set) << size << stored;
            };
            row("picture without content", "volume pictures", -1, false);
            row("picture empty", "volume pictures", 0, false);
            // The limit depends on the family: a picture counts as stored from two bytes on, a
            // file from one. The same single byte is therefore "not stored" here and "stored" in
            // the last row.
            row("picture one byte", "document pictures", 1, false);
            row("picture two bytes", "document pictures", 2, true);
            row("file without content", "volume files", -1, false);
            row("file empty", "volume files", 0, false);
            row("file one byte", "document files", 1, true);
        });
    }
    void notStored()
    {
        OPEN_STORE(store);
        QFETCH(int, size);
        QFETCH(bool, stored);
        TAttachmentHeader h = newHeader("x.jpg");
        // Size -1 saves no content, 0 saves an empty array and 2 saves "zz". The array is wrapped
        // in std::optional by hand because std::nullopt and QByteArray have no common type for the
        // conditional.
        QVERIFY(store.Save(h, size < 0 ? std::nullopt : std::optional<QByteArray>(QByteArray(size, 'z'))));
        const std::optional<QByteArray> content = store.Content(h.RecordId);
        // A missing content row and an empty one stay distinguishable: Content gives no value for
        // the first and an empty array for the second. IsStored then answers false for both.
        QCOMPARE(content.has_value(), size >= 0);
        QCOMPARE(store.IsStored(content), stored);
    }

    void failedContentWriteLeavesNoHeader_data() { addTableRows(); }
    void failedContentWriteLeavesNoHeader()
    {
        OPEN_STORE(store);
        TAttachmentHeader kept = newHeader("kept.jpg");
        // Saved while the content table still accepts writes, so that there is an old header for
        // the failed replacement further down.
        QVERIFY(store.Save(kept, QByteArray("kept")));
        // The content table refuses every write from here on.
        QVERIFY(ExecPlain("DROP TABLE " + store.Tables().ContentTable));
        // The new table keeps the name and both column names, so the save fails on the value and
        // not on a missing table or column. The CHECK matters because SQLite does not enforce the
        // length in VARCHAR(1).
        QVERIFY(ExecPlain("CREATE TABLE " + store.Tables().ContentTable + " (" + store.Tables().KeyField
                          + " VARCHAR(16) NOT NULL, " + store.Tables().BlobField + " VARCHAR(1) NOT NULL CHECK ("
                          + store.Tables().BlobField + " = 'q'))"));

        TAttachmentHeader h = newHeader("new.jpg");
        QVERIFY(!store.Save(h, QByteArray("content that cannot be stored")));
        // The failed Save must also leave the caller's header without id and order. With an id
        // left in it, a second attempt would pass for the replacement of a row that does not
        // exist.
        QVERIFY(h.RecordId.isEmpty());
        QCOMPARE(h.Order, 0);
        QCOMPARE(headerCount(store.Tables()), 1);

        // A failed replacement leaves the old header as it was.
        TAttachmentHeader replace = kept;
        // The change is made on a copy, so kept still has the id and the old title to compare the
        // stored row with.
        replace.Title = QStringLiteral("other.jpg");
        QVERIFY(!store.Save(replace, QByteArray("again")));
        QCOMPARE(store.Header(kept.RecordId)->Title, QStringLiteral("kept.jpg"));
    }

    // A new attachment whose owner is gone is refused with the master check,
    // and nothing of it is stored.
    void ownerGoneRefuses_data() { addTableRows(); }
    void ownerGoneRefuses()
    {
        OPEN_STORE(store);
        // V0001 is the key of a volume and of its document, so this one deletion takes away the
        // owner for all four table sets.
        QVERIFY(TArchiveDeletion().DeleteVolume(Owner).Ok());
        TAttachmentHeader h = newHeader("late.jpg");
        QString refusal;
        QVERIFY(!store.Save(h, QByteArray("late"), &refusal));
        QCOMPARE(refusal, QStringLiteral("主数据库页面没有数据纪录，从数据页面不能有新的纪录"));
        QVERIFY(h.RecordId.isEmpty());
        QCOMPARE(headerCount(store.Tables()), 0);
        QCOMPARE(contentCount(store.Tables()), 0);
    }

    // A new attachment saved while another workstation deletes the volume (and
    // the document) that owns it. Held in its transaction when the deletion
    // starts, it goes with the volume; coming while the deletion holds the
    // volume, it is refused with the master check. Never an orphan.
    void addedDuringVolumeDeletion_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("saveFirst");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Four table sets in two orders of events make eight rows per back end.
            for (const char* set : {"volume pictures", "document pictures", "volume files", "document files"})
                for (bool saveFirst : {true, false})
                    row(QString::asprintf("%s, %s", set, saveFirst ? "save in flight" : "deletion in flight"))
                        << QString(set) << saveFirst;
        });
    }
    void addedDuringVolumeDeletion()
    {
        OPEN_STORE(store);
        QFETCH(bool, saveFirst);
        // Everything the other thread uses outlives it.
        const QString other = QStringLiteral("qx_deleting_workstation");
        // Fetched here, on the thread that owns this connection. The other thread needs the number
        // to see when the save is blocked, and a Qt database connection may be used only in the
        // thread that created it.
        const qint64 adder = QxTest::BackendPid(QXDatabaseName);
        TDeleteResult deletion;
        QxTest::TSignal deletedInside;
        QxTest::TWorkstationThread deleting(db, other);
        TAttachmentHeader h = newHeader("new.jpg");
        QString refusal;
        bool saved = false;
        if (saveFirst) {
            // An outer transaction: Save runs inside it, and its rows stay uncommitted until
            // inFlight.Commit.
            TTransactionScope inFlight;
            saved = store.Save(h, QByteArray("bytes"), &refusal);
            QVERIFY(saved);
            QVERIFY(deleting.Start([&] { deletion = TArchiveDeletion(other).DeleteVolume(Owner); }));
            // Committing only after the deletion is seen waiting proves that the two overlapped,
            // with no reliance on timing. The deletion then goes on and has to take the newly
            // committed attachment with it.
            QVERIFY2(QxTest::WaitUntilBlocked(QXDatabaseName, deleting.Pid()), "the deletion did not wait for the save");
            inFlight.Commit();
        } else {
            QVERIFY(deleting.Start([&] {
                // The outer transaction keeps the locks of the finished deletion until the Commit
                // below, which comes after the wait for the adder to be blocked.
                TTransactionScope held(other);
                deletion = TArchiveDeletion(other).DeleteVolume(Owner);
                // Raised after the deletion and before its commit, so the save on the main thread
                // starts exactly in the window where the volume is deleted but not yet committed.
                deletedInside.Raise();
                QxTest::WaitUntilBlocked(other, adder);
                held.Commit();
            }));
            QVERIFY(deletedInside.Wait());
            saved = store.Save(h, QByteArray("bytes"), &refusal);
        }
        // deletion is written by the other thread, so it may be read only after the join.
        QVERIFY2(deleting.Join(), qPrintable(deleting.Error()));
        QVERIFY2(deletion.Ok(), qPrintable(deletion.Message + " " + deletion.DatabaseText));
        QCOMPARE(saved, saveFirst);
        QCOMPARE(refusal, saveFirst ? QString() : QStringLiteral("主数据库页面没有数据纪录，从数据页面不能有新的纪录"));
        // Zero in both orders, for different reasons: the deletion removed the saved rows, or the
        // refused save wrote none.
        QCOMPARE(headerCount(store.Tables()), 0);
        QCOMPARE(contentCount(store.Tables()), 0);
    }

    void deleteRemovesBothOrNeither_data() { addTableRows(); }
    void deleteRemovesBothOrNeither()
    {
        OPEN_STORE(store);
        TAttachmentHeader a = newHeader("a");
        TAttachmentHeader b = newHeader("b");
        QVERIFY(store.Save(a, QByteArray("aa")));
        QVERIFY(store.Save(b, QByteArray("bb")));
        QVERIFY(store.Delete(a.RecordId));
        QVERIFY(!store.Header(a.RecordId));
        QVERIFY(!store.Content(a.RecordId));
        QCOMPARE(*store.Content(b.RecordId), QByteArray("bb"));

        // The header table refuses deletes: the content stays too.
        QVERIFY(ExecPlain("ALTER TABLE " + store.Tables().HeaderTable + " RENAME TO QX_GONE_TABLE"));
        // Delete fails because its header table is gone under that name. The content row must
        // survive, whichever of the two tables Delete turns to first.
        QVERIFY(!store.Delete(b.RecordId));
        QCOMPARE(*store.Content(b.RecordId), QByteArray("bb"));
    }

    void exportGivesBytesBack_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("kind");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("nul bytes") << QString("volume files") << 0;
            row("five megabytes") << QString("document pictures") << 1;
            row("every byte value") << QString("document files") << 2;
        });
    }
    void exportGivesBytesBack()
    {
        OPEN_STORE(store);
        QFETCH(int, kind);
        QByteArray bytes;
        if (kind == 0) {
            // The length is given because a QByteArray made from the literal alone would stop at
            // the first NUL, which is its first byte. The nine bytes have NULs at the start, in
            // the middle and at the end.
            bytes = QByteArray("\0\0a\0\xff\0\r\n\0", 9);
        } else if (kind == 1) {
            bytes.resize(5 * 1024 * 1024);
            // The fixed seed gives the same five megabytes on each run, so a failure can be
            // repeated.
            QRandomGenerator generator(42);
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = char(generator.bounded(256));
        } else {
            for (int i = 0; i < 256; ++i)
                bytes.append(char(i));
        }
        TAttachmentHeader h = newHeader("data.bin");
        QVERIFY(store.Save(h, bytes));
        const std::optional<QByteArray> stored = store.Content(h.RecordId);
        QVERIFY(stored);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.bin");
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(QByteArray(10 * 1024 * 1024, 'x')); // a longer file is replaced, not overwritten in part
        // Closed before the export, so that no buffered x is flushed into the file after the
        // export has written it.
        existing.close();
        QVERIFY(ExportAttachment(*stored, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray back = file.readAll();
        // Sizes come first because QCOMPARE prints both numbers, which tells a cut or padded file
        // from one with changed bytes.
        QCOMPARE(back.size(), bytes.size());
        QVERIFY(back == bytes);
    }

    void exportToUnwritablePlaceFails()
    {
        // The parent folders do not exist. The export reports failure and is not expected to
        // create them.
        QVERIFY(!ExportAttachment("x", "/nonexistent-folder/sub/out.bin"));
    }
};

QX_TEST_MAIN(TestAttachments)
#include "test_attachments.moc"
