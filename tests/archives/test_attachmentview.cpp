// Browsing or exporting one stored attachment: the choice order of each place,
// the "not stored" rules, export to the picked file and browsing through the
// viewer or the desktop.
#include "ArchiveTypeFixture.h"
#include "AttachmentOpenUnit.h"
#include "AttachmentViewUnit.h"
#include "MessageRecorder.h"
#include "SysRoutinesUnit.h"
#include "TestMain.h"
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace QxTest;

namespace {

// A real encoded picture, written through the buffer into bytes. It needs Qt's JPEG image plugin:
// without it save writes nothing and the rows with content 3 would run on an empty array.
QByteArray jpeg()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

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

} // namespace

class TestAttachmentView : public QObject {
    Q_OBJECT

private slots:
    void viewOrExport_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("place");   // 0 list, 1 editor
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("content"); // -1 none, 1 one byte, 2 "ab", 3 a jpeg
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("offered"); // the first choice shown; "" when none
        QTest::addColumn<QString>("outcome"); // "export", "desktop", "viewer" or a message
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& backendRow) {
            auto row = [&](const char* name, const char* set, int place, const char* title, int content, int choice,
                           const QString& offered, const QString& outcome) {
                backendRow(QLatin1String(name)) << QString(set) << place << QString(title) << content << choice
                    << offered << outcome;
            };
            // An empty title counts as nothing stored, although this row has content: the refusal
            // comes before any choice is shown.
            row("file empty title", "volume files", 0, "", 2, 1, "", "没有保存的电子文档");
            row("file export", "volume files", 0, "a.doc", 2, 1, "导出电子文档", "export");
            row("file one byte exported", "document files", 1, "a.doc", 1, 1, "导出电子文档", "export");
            // The title alone decides whether the question appears. Missing content is noticed
            // after the choice, so here the question is shown and the refusal follows.
            row("file without content", "document files", 0, "a.doc", -1, 2, "导出电子文档", "没有保存的电子文档");
            row("file browse", "volume files", 1, "a.doc", 2, 2, "导出电子文档", "desktop");
            row("file cancelled", "volume files", 0, "a.doc", 2, 0, "导出电子文档", "");
            // The choice is a position, not an action. In the list 1 browses a picture and 2
            // exports it; in the editor 1 exports and 2 browses. Files offer export first in both
            // places.
            row("picture list browse first", "volume pictures", 0, "a.jpg", 3, 1, "浏览图片", "viewer");
            row("picture list export", "document pictures", 0, "a.jpg", 3, 2, "浏览图片", "export");
            row("picture list one byte export", "volume pictures", 0, "a.jpg", 1, 2, "浏览图片", "没有保存的图片");
            // Browsing an empty picture from the list has a message of its own, different from the
            // one for a picture of one byte.
            row("picture list empty blob browse", "volume pictures", 0, "a.jpg", 0, 1, "浏览图片", "没有图片");
            row("picture editor export first", "volume pictures", 1, "a.jpg", 3, 1, "导出图片", "export");
            // Browsing depends on the place too: the editor hands a picture to the desktop, the
            // list opens the viewer.
            row("picture editor browse", "document pictures", 1, "a.jpg", 3, 2, "导出图片", "desktop");
            row("picture editor one byte browse", "document pictures", 1, "a.jpg", 1, 2, "导出图片", "没有保存的图片");
            row("picture empty title", "document pictures", 1, "", 3, 1, "", "没有保存的图片");
        });
    }
    void viewOrExport()
    {
        TAdminSettingsFixture settings;
        WorkstationNumber = QStringLiteral("3");
        QX_OPEN_TEST_SCHEMA(db);
        QFETCH(QString, set);
        QFETCH(int, place);
        QFETCH(QString, title);
        QFETCH(int, content);
        QFETCH(int, choice);
        QFETCH(QString, offered);
        QFETCH(QString, outcome);

        QVERIFY(AddAttachmentOwner(QStringLiteral("OWNER")));
        TAttachmentStore store(tablesNamed(set));
        // Content 2 is three bytes with a NUL in the middle, so an export that stops at the NUL
        // would show. Content -1 also ends up with the jpeg here, but the Save below replaces it
        // with no content.
        QByteArray bytes = content == 0 ? QByteArray() : content == 1 ? QByteArray("z")
                           : content == 2 ? QByteArray("a\0b", 3) : jpeg();
        TAttachmentHeader h;
        h.OwnerId = QStringLiteral("OWNER");
        h.Title = title;
        QVERIFY(store.Save(h, content < 0 ? std::nullopt : std::optional<QByteArray>(bytes)));

        QStringList shown;
        SetAttachmentChoice([&](const QString& first, const QString&, const QString& caption) {
            shown << first;
            // QCOMPARE returns without a value when it fails, which a lambda that returns int does
            // not allow. The inner void lambda takes that return; the failure is still recorded
            // and the choice is still given.
            [&] { QCOMPARE(caption, QStringLiteral("操作选择窗口")); }();
            return choice;
        });
        QTemporaryDir dir;
        const QString target = dir.filePath("out.bin");
        SetAttachmentSavePath([&](const QString&) { return target; });
        QList<QUrl> opened;
        // Records the address and reports success, so no desktop program starts. The earlier
        // opener is kept because it is put back afterwards, while the other hooks are reset to
        // empty.
        const TAttachmentUrlOpener previous = SetAttachmentUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        QByteArray viewed;
        SetStoredPictureViewer([&](const QString&, const QString&, const QByteArray& p) { viewed = p; });
        TMessageRecorder messages;

        ViewOrExportAttachment(store, store.Header(h.RecordId), TAttachmentPlace(place));

        // The hooks refer to local variables, so they must be gone before the test returns. They
        // are reset ahead of the checks because a failed QCOMPARE returns at once and would skip
        // anything after it.
        SetAttachmentChoice({});
        SetAttachmentSavePath({});
        SetAttachmentUrlOpener(previous);
        SetStoredPictureViewer({});

        // An empty "offered" means the question must not have been shown at all. Otherwise it must
        // have come exactly once, with this text first.
        QCOMPARE(shown, offered.isEmpty() ? QStringList() : QStringList{offered});
        if (outcome == QLatin1String("export")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
            QVERIFY(messages.LastText().endsWith(QStringLiteral("存放在：") + target));
        } else if (outcome == QLatin1String("desktop")) {
            QCOMPARE(opened.size(), 1);
            QVERIFY(messages.IsEmpty());
        } else if (outcome == QLatin1String("viewer")) {
            QCOMPARE(viewed, bytes);
            QVERIFY(messages.IsEmpty());
        } else {
            // Covers the refusals and the cancelled choice. A refusal gives exactly its one
            // message and a cancel gives none; in both cases nothing was opened and no file was
            // written.
            QCOMPARE(messages.Texts(), outcome.isEmpty() ? QStringList() : QStringList{outcome});
            QVERIFY(opened.isEmpty());
            QVERIFY(!QFile::exists(target));
        }
    }
};

QX_TEST_MAIN(TestAttachmentView)
#include "test_attachmentview.moc"
