// Opening stored attachments: names that stay inside the private folder and fit
// a file name, one file per opening, no execute bits, program types asked about,
// pictures that must decode, a desktop refusal or a desktop without a program
// reported, and the opened copies removed.
#include "AttachmentOpenUnit.h"
#include "BareDesktop.h"
#include "DesktopOpenUnit.h"
#include "QXFileUnit.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

namespace {

// Both texts go to OpenStoredAttachment as its failure message, and the failure tests compare the
// recorded messages with them whole, so a reworded or extended message would show up.
const QString DocumentFailure = QStringLiteral("电子文档取出过程发生错误");
const QString PictureFailure = QStringLiteral("图片取出过程发生错误");

// Stands in for the desktop: keeps the files it was asked to open.
struct TOpenRecorder {
    QList<QUrl> Opened;
    // Read at each call, not at construction, so a test can set it to false after the recorder
    // exists. The value is what the opener reports back as the desktop's answer.
    bool Accept = true;
    TAttachmentUrlOpener previous;
    TOpenRecorder()
    {
        previous = SetAttachmentUrlOpener([this](const QUrl& url) {
            Opened << url;
            return Accept;
        });
    }
    // Puts back the opener found at construction. This also happens when a failing QCOMPARE or
    // QVERIFY returns early from a test, so no later test calls into a dead recorder.
    ~TOpenRecorder() { SetAttachmentUrlOpener(previous); }
};

// Encodes a small plain image in memory, so the tests need no picture files. The format name alone
// picks the encoder, which lets a row pair real BMP bytes with a .jpg title.
QByteArray pictureBytes(const char* format)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Both paths are made canonical first, which resolves ".." and symbolic links, so a path that only
// looks inside the folder does not pass. canonicalFilePath() is empty for a missing file, so the
// file must already exist.
bool insideFolder(const QString& path)
{
    const QString root = QFileInfo(AttachmentFolder()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a sibling out: with root /tmp/ab, the file /tmp/abc/x starts with the
    // root but not with "/tmp/ab/". The empty check matters because an empty root would leave just
    // "/", which every absolute path starts with.
    return !root.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

} // namespace

// QTest runs the private slots in order of declaration, and calls a slot ending in _data first to
// supply the rows for the slot of the same name. A failed check returns from the slot at once, so
// clean-up that must happen belongs in destructors.
class TestAttachmentOpen : public QObject {
    Q_OBJECT

private slots:
    void cleanName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "scan.jpg" << "scan.jpg";
        QTest::newRow("traversal") << "../../x.jpg" << "x.jpg";
        QTest::newRow("backslash traversal") << "..\\..\\evil.doc" << "evil.doc";
        // Only the part after the last separator counts, which leaves "b:c"; the colon is then
        // dropped, giving "bc".
        QTest::newRow("folder and colon") << "a/b:c" << "bc";
        QTest::newRow("drive path") << "C:\\dir\\f.txt" << "f.txt";
        QTest::newRow("control characters") << QStringLiteral("x\ty\n.doc") << "xy.doc";
        // From here to the trailing separator row nothing usable is left of the title, so the
        // fixed name "attachment" takes its place.
        QTest::newRow("dot dot") << ".." << "attachment";
        QTest::newRow("dot") << "." << "attachment";
        QTest::newRow("empty") << "" << "attachment";
        QTest::newRow("trailing separator") << "dir/" << "attachment";
        // The leading dot goes, so the stored copy is not a hidden file.
        QTest::newRow("hidden name") << ".bashrc" << "bashrc";
        QTest::newRow("chinese") << QStringLiteral("档案扫描.JPG") << QStringLiteral("档案扫描.JPG");
    }
    void cleanName()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(CleanAttachmentName(title), expected);
    }

    void traversalTitleStaysInside_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("up twice") << "../../x.txt";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("colon") << "a/b:c";
        QTest::newRow("dot dot") << "..";
    }
    void traversalTitleStaysInside()
    {
        QFETCH(QString, title);
        TOpenRecorder desktop;
        TMessageRecorder messages;
        QString path;
        QCOMPARE(OpenStoredAttachment(TStoredKind::Document, title, "text", DocumentFailure, &path),
                 TOpenOutcome::Opened);
        QVERIFY2(insideFolder(path), qPrintable(path));
        QCOMPARE(desktop.Opened.size(), 1);
        // The desktop must be handed the very file reported through the out parameter, not merely
        // some file in the folder.
        QCOMPARE(desktop.Opened.first().toLocalFile(), path);
        QVERIFY(messages.IsEmpty());
    }

    void sameTitleTwiceKeepsBothFiles()
    {
        TOpenRecorder desktop;
        TMessageRecorder messages;
        QString first, second;
        OpenStoredAttachment(TStoredKind::Document, "report.doc", "first", DocumentFailure, &first);
        OpenStoredAttachment(TStoredKind::Document, "report.doc", "second", DocumentFailure, &second);
        // The paths differ while both file names stay report.doc, so the difference has to lie in
        // the folder part. The contents are read only after the second opening, so an overwritten
        // first file would be noticed.
        QVERIFY(first != second);
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("report.doc"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("report.doc"));
        QFile a(first), b(second);
        QVERIFY(a.open(QIODevice::ReadOnly));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("first"));
        QCOMPARE(b.readAll(), QByteArray("second"));
    }

    void writtenFileHasNoExecuteBit()
    {
        TOpenRecorder desktop;
        TMessageRecorder messages;
        // The answer has to be set before the opening, since a .sh title raises the question
        // during the call.
        messages.Answer(true); // the script question
        QString path;
        QCOMPARE(OpenStoredAttachment(TStoredKind::Document, "run.sh", "#!/bin/sh\necho hi\n", DocumentFailure, &path),
                 TOpenOutcome::Opened);
        const QFileDevice::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther
                                              | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(path) & exec, QFileDevice::Permissions());
        // Masking with both flags makes the check fail if either one is set.
        QVERIFY(!(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::WriteOther)));
        const QFileDevice::Permissions folder = QFile::permissions(AttachmentFolder());
        // The folder is not held to the rule of no execute bits at all: its owner needs that bit
        // to enter it. Only the rights of others are ruled out here.
        QVERIFY(!(folder & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)));
    }

    // The type column is the text the question must contain. It is the upper-cased extension with
    // its dot where the name gives the type away, a marker from the first bytes where only the
    // content does, or a MIME name.
    void programTypeAsked_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::newRow("exe") << "setup.exe" << QByteArray("MZ\x90") << ".EXE";
        QTest::newRow("upper bat") << "RUN.BAT" << QByteArray("echo") << ".BAT";
        QTest::newRow("desktop entry") << "a.desktop" << QByteArray("[Desktop Entry]") << ".DESKTOP";
        QTest::newRow("python") << "tool.py" << QByteArray("print(1)") << ".PY";
        QTest::newRow("traversal to script") << "../x.ps1" << QByteArray("x") << ".PS1";
        // The literal is split because a hex escape takes every hex digit that follows: written in
        // one piece, the E of ELF would become part of the escape.
        QTest::newRow("elf named as text") << "notes.txt" << QByteArray("\x7f" "ELF\x02\x01") << "ELF";
        QTest::newRow("script named as doc") << "letter.doc" << QByteArray("#!/bin/sh\n") << "#!";
        // The length is given because the data ends in a zero byte, at which the constructor would
        // otherwise stop, leaving three bytes.
        QTest::newRow("pe named as pdf") << "paper.pdf" << QByteArray("MZ\x90\x00", 4) << "MZ";
        QTest::newRow("python bytecode") << "cache.pyc" << QByteArray("\x55\x0d\x0d\x0a", 4) << ".PYC";
        QTest::newRow("debian package") << "tool.deb" << QByteArray("!<arch>\ndebian-binary   ") << ".DEB";
        QTest::newRow("php") << "index.php" << QByteArray("<?php echo 1;") << ".PHP";
        QTest::newRow("internet shortcut") << "site.url" << QByteArray("[InternetShortcut]\nURL=file:///bin/sh") << ".URL";
        // Known to the desktop's type database only.
        QTest::newRow("sagemath script") << "calc.sage" << QByteArray("print(1)") << ".SAGE";
        QTest::newRow("package without a name") << "download" << QByteArray("!<arch>\ndebian-binary   2.0\n")
                                                << "application/vnd.debian.binary-package";
    }
    // Checks the classification by itself first, then the whole opening with the question answered
    // no: nothing may reach the desktop, and the single message has to be a question naming the
    // type.
    void programTypeAsked()
    {
        QFETCH(QString, title);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QCOMPARE(ProgramTypeOf(title, bytes), type);

        TOpenRecorder desktop;
        TMessageRecorder messages;
        messages.Answer(false);
        QCOMPARE(OpenStoredAttachment(TStoredKind::Document, title, bytes, DocumentFailure),
                 TOpenOutcome::Declined);
        QVERIFY(desktop.Opened.isEmpty());
        QCOMPARE(messages.Messages.size(), 1);
        QCOMPARE(messages.Messages.first().kind, TMessageKind::Question);
        QVERIFY2(messages.LastText().contains(type), qPrintable(messages.LastText()));
    }

    void ordinaryDocumentNotAsked()
    {
        QCOMPARE(ProgramTypeOf("paper.pdf", "%PDF-1.4"), QString());
        // A lone M is shorter than the two-byte MZ marker, so it must not count as a match. An
        // empty result means the file is no program.
        QCOMPARE(ProgramTypeOf("x", QByteArray(1, 'M')), QString());
        // Data the type database files under scripts.
        QCOMPARE(ProgramTypeOf("data.json", "{\"a\": 1}"), QString());
        QCOMPARE(ProgramTypeOf("table.xlsx", "PK\x03\x04"), QString());
    }

    // A title longer than a file name may be is cut before its extension; the file opens.
    void longTitleOpens_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("suffix");
        // Each of these characters takes 3 bytes in UTF-8, so 300 of them make 900 bytes, although
        // the title counts only 304 characters.
        QTest::newRow("chinese title") << QString(300, QChar(u'档')) + ".pdf" << ".pdf";
        QTest::newRow("latin title") << QString(300, QLatin1Char('a')) + ".docx" << ".docx";
        QTest::newRow("no extension") << QString(300, QChar(u'案')) << QString(u'案');
        // The text after the last dot is itself far too long to be kept whole as an extension, so
        // the cut has to fall inside it and the name still ends in that character.
        QTest::newRow("dot far inside") << "v1." + QString(300, QChar(u'卷')) << QString(u'卷');
        // Each emoji is two UTF-16 units and 4 bytes in UTF-8. After 151 single letters the pairs
        // start at an odd index, so a cut at an even count of units, say 200, would split one.
        QTest::newRow("pairs at the cut") << QString(151, QChar(u'a')) + QString::fromUcs4(U"\U0001F4C4").repeated(100) + ".txt"
                                          << ".txt";
    }
    void longTitleOpens()
    {
        QFETCH(QString, title);
        QFETCH(QString, suffix);
        TOpenRecorder desktop;
        TMessageRecorder messages;
        QString path;
        QCOMPARE(OpenStoredAttachment(TStoredKind::Document, title, "content", DocumentFailure, &path),
                 TOpenOutcome::Opened);
        QVERIFY(messages.IsEmpty());
        const QString name = QFileInfo(path).fileName();
        // The limit is counted in UTF-8 bytes, not characters: 85 characters of 3 bytes each
        // already fill 255.
        QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
        QVERIFY(name.endsWith(suffix));
        // Only the first 20 units are compared, since the end of the name may be an extension
        // joined on after the cut.
        QVERIFY(title.startsWith(name.left(20)));
        // U+FFFD is the character put in place of text that cannot be converted, such as half of a
        // surrogate pair.
        QVERIFY(!name.contains(QChar(0xFFFD)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("content"));
        QCOMPARE(desktop.Opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    // The copies go when the program ends; a later opening makes a new folder.
    void openedCopiesGoneAfterClose()
    {
        TOpenRecorder desktop;
        TMessageRecorder messages;
        QString first, second;
        OpenStoredAttachment(TStoredKind::Document, "a.doc", "1", DocumentFailure, &first);
        OpenStoredAttachment(TStoredKind::Document, "b.doc", "2", DocumentFailure, &second);
        // Taken before the removal, because after the later opening AttachmentFolder() gives a
        // different path and the old one could no longer be checked.
        const QString folder = AttachmentFolder();
        QVERIFY(QFileInfo::exists(first) && QFileInfo::exists(second));
        RemoveOpenedAttachments();
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(!QFileInfo::exists(second));
        QVERIFY(!QFileInfo::exists(folder));
        QString again;
        QCOMPARE(OpenStoredAttachment(TStoredKind::Document, "a.doc", "3", DocumentFailure, &again),
                 TOpenOutcome::Opened);
        QVERIFY(QFileInfo::exists(again));
        QVERIFY(AttachmentFolder() != folder);
    }

    // At a start, the folders of programs that ended without removing theirs go; the
    // folder of a program that still runs, and this one's own, stay.
    void staleFoldersGoAtTheNextStart()
    {
        TOpenRecorder desktop;
        TMessageRecorder messages;
        QString own;
        OpenStoredAttachment(TStoredKind::Document, "mine.doc", "1", DocumentFailure, &own);
        // The test folders are made beside this process's own folder, as that is where the
        // clean-up has to find them.
        const QDir base = QFileInfo(AttachmentFolder()).dir();
        // Clears what an aborted earlier run may have left, then builds the folder with a file one
        // level down, so removing it has to be recursive. The lambda holds base by reference and
        // returns the full path.
        auto makeFolder = [&base](const QString& name) {
            QDir(base.filePath(name)).removeRecursively();
            base.mkpath(name + "/x1");
            QFile f(base.filePath(name + "/x1/left.doc"));
            f.open(QIODevice::WriteOnly);
            f.write("left");
            return base.filePath(name);
        };
        // Ended without a lock of its own at all, two hours ago; and one just made, whose
        // owner may be about to take its lock.
        const QString unlocked = makeFolder("qxattachments-test1");
        const QString fresh = makeFolder("qxattachments-test5");
        {
            // 7200 seconds is two hours; the pair sets the access and modification times. This
            // comes after the folder is filled, because creating x1 in it would set the
            // modification time back to now.
            const timespec twoHoursAgo{::time(nullptr) - 7200, 0};
            const timespec times[2] = {twoHoursAgo, twoHoursAgo};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(unlocked).constData(), times, 0) == 0);
        }
        // Its owner crashed: the lock names a process that is gone.
        const QString crashed = makeFolder("qxattachments-test2");
        // A short-lived child supplies a process id that was real and is now free. The id is read
        // before waitForFinished(), as QProcess reports 0 once the process has ended.
        QProcess gone;
        gone.start("true");
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        {
            QFile lock(crashed + "/owner.lock");
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // Follows the layout of QLockFile: process id, application name and host name, one per
            // line. The host must be this machine, since a process id can only be looked up
            // locally.
            lock.write(QByteArray::number(pid) + "\nQXBArchives\n" + QSysInfo::machineHostName().toUtf8()
                       + "\n");
        }
        // Its owner runs (this process holds the lock for it).
        const QString running = makeFolder("qxattachments-test3");
        // The lock has to stay held until after the clean-up and its checks; tryLock(0) takes it
        // without waiting.
        QLockFile held(running + "/owner.lock");
        QVERIFY(held.tryLock(0));
        // Not ours at all.
        const QString other = makeFolder("qxother-test4");

        RemoveStaleAttachmentFolders();
        QVERIFY(!QFileInfo::exists(unlocked));
        QVERIFY(QFileInfo::exists(fresh + "/x1/left.doc"));
        QVERIFY(!QFileInfo::exists(crashed));
        QVERIFY(QFileInfo::exists(running + "/x1/left.doc"));
        QVERIFY(QFileInfo::exists(other + "/x1/left.doc"));
        QVERIFY(QFileInfo::exists(own));
        // Releases the lock before its folder is deleted. The three folders that had to survive
        // are removed by hand so that they don't pile up beside the real ones.
        held.unlock();
        QDir(running).removeRecursively();
        QDir(other).removeRecursively();
        QDir(fresh).removeRecursively();
    }

    // A desktop without a program for the type opens nothing: the user is told which type.
    void desktopWithoutAProgramIsTold()
    {
        // No TOpenRecorder here: it would answer in place of the desktop, and the missing program
        // would never be noticed.
        QxTest::TBareDesktop bare;
        TMessageRecorder messages;
        // Binary bytes of no known type: fixed, as random ones now and then look like a program to the MIME sniffing.
        QByteArray bytes(64, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(1 + (i * 37) % 255);
        QString path;
        QCOMPARE(OpenStoredAttachment(TStoredKind::Document, "scan.qxnone", bytes, DocumentFailure, &path),
                 TOpenOutcome::Opened);
        // The opening has already returned Opened by now and the message may come later, so the
        // check is repeated while events are processed, for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(messages.Texts(), QStringList{NoProgramText("scan.qxnone")}, 20000);
        QVERIFY(messages.LastText().contains("\"QXNONE\""));
    }

    void failedOpenReported()
    {
        TOpenRecorder desktop;
        desktop.Accept = false;
        TMessageRecorder messages;
        QCOMPARE(OpenStoredAttachment(TStoredKind::Document, "a.pdf", "%PDF", DocumentFailure),
                 TOpenOutcome::OpenFailed);
        QCOMPARE(messages.Texts(), QStringList{DocumentFailure});
    }

    void pictureMustDecode_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opened");
        QTest::newRow("jpeg") << "scan.jpg" << pictureBytes("JPEG") << true;
        QTest::newRow("jpeg upper long") << "SCAN.JPEG" << pictureBytes("JPEG") << true;
        QTest::newRow("bmp") << "scan.bmp" << pictureBytes("BMP") << true;
        // A sound picture, but its format contradicts the extension, so it is refused.
        QTest::newRow("bmp named jpg") << "scan.jpg" << pictureBytes("BMP") << false;
        QTest::newRow("garbage") << "scan.jpg" << QByteArray("not a picture") << false;
        // A BMP file header is 14 bytes long, so 10 bytes end inside it.
        QTest::newRow("truncated header") << "scan.bmp" << pictureBytes("BMP").left(10) << false;
        // The bytes decode, but the extension is not that of a picture. The shared check below
        // expects the failure text alone, so no question may be asked first.
        QTest::newRow("jpeg named exe") << "scan.exe" << pictureBytes("JPEG") << false;
    }
    void pictureMustDecode()
    {
        QFETCH(QString, title);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opened);
        TOpenRecorder desktop;
        TMessageRecorder messages;
        const TOpenOutcome outcome = OpenStoredAttachment(TStoredKind::Picture, title, bytes, PictureFailure);
        // Compared as a yes or no, because the rows don't say which of the other outcomes a
        // refused picture gives.
        QCOMPARE(outcome == TOpenOutcome::Opened, opened);
        QCOMPARE(desktop.Opened.size(), opened ? 1 : 0);
        if (!opened)
            QCOMPARE(messages.Texts(), QStringList{PictureFailure});
    }
};

// The class with Q_OBJECT sits in a .cpp file, so the generated moc file is included after it;
// QTest finds the slots through that meta-object data.
QX_TEST_MAIN(TestAttachmentOpen)
#include "test_attachmentopen.moc"
