// The backup folder, backup and restore of the database, on both back ends.
#include "BackupUnit.h"
#include "DialectUnit.h"
#include "DMUnit.h"
#include "LinkFixture.h"
#include "MessageRecorder.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "RegistryUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The two backup questions differ in their opening: this one, expected on Postgres, also demands
// that the backup run on the computer holding the database. The other is expected on the embedded
// back end. roundTrip picks between them with IsPostgres().
const QString BackupQuestionServer = QStringLiteral(
    "数据备份必须在装数据库的服务器电脑上作,必须在没有其他人员运行本软件的情况下，才能进行数据库备份，是否继续 ?");
const QString BackupQuestionEmbedded =
    QStringLiteral("必须在没有其他人员运行本软件的情况下，才能进行数据库备份，是否继续 ?");
const QString RestoreQuestion = QStringLiteral("必须在没有其他人员运行本软件的情况下，才能进行数据库恢复，是否继续 ?");
// Expected for an unusable file as well as for a database that others still hold open, so the text
// alone does not tell the two causes apart.
const QString RestoreFileError = QStringLiteral("数据库恢复过程发生错误,发生错误的原因可能是：\r\n1.有其他人员运行本软件。\r\n"
                                                "2.用于恢复数据库的文件是错误的。");

// The second restore question quotes the chosen path. Plain concatenation is used instead of
// arg(), so a percent sign in a path would stay as it is.
QString restoreQuestionFor(const QString& file)
{
    return QStringLiteral("如果进行恢复操作，备份文件以后进行的数据库操作的数据会丢失，是否用文件：\"") + file +
           QStringLiteral("\" 恢复数据库 ?");
}

} // namespace

// Slots run against a new TLinkFixture built by init(), and they steer the code under test through
// chosenFolder, restoreFile and the answers queued in a TMessageRecorder. Database cases hand
// their TestDatabase to UseDatabase() before calling BackupDatabase() or RestoreDatabase(). The
// two cases listed in PostgresCases open the postgres back end by name instead of taking it from a
// data row.
class TestBackup : public QObject {
    Q_OBJECT
    Q_CLASSINFO("PostgresCases", "restore_refusedWhileOthersConnected,restore_stoppedBetweenRenamesRecoversAtConnection")

    std::unique_ptr<TLinkFixture> fx;
    QString chosenFolder; // what the directory chooser answers; empty: cancelled
    int chooserCalls = 0;
    QString restoreFile;  // what the file chooser answers; empty: cancelled

    // Creates the folder on disk and returns it with native separators and a closing one, the form
    // in which the tests expect ReadBackupFolder to answer and the registry to hold it. A test
    // that needs a missing folder must build the path from fx->Path() instead, since calling this
    // would create it.
    QString folder(const QString& name)
    {
        const QString path = fx->Path(name);
        QDir().mkpath(path);
        return WithFolderSeparator(QDir::toNativeSeparators(path));
    }

    // The program's schema, and a table with one row of every kind of column.
    static void makeRows(bool postgres)
    {
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        // The embedded back end keeps dates as text, so the widths follow the written form:
        // 2024-03-03 takes 10 characters, and with a time of day 19.
        const QString blob = postgres ? "BYTEA" : "BLOB";
        const QString ts = postgres ? "TIMESTAMP" : "VARCHAR(19)";
        const QString date = postgres ? "DATE" : "VARCHAR(10)";
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "CREATE TABLE T_ROWS (ID VARCHAR(16) NOT NULL PRIMARY KEY, NAME VARCHAR(60), "
                                  "AMOUNT NUMERIC(20,4), N INTEGER, D " + date + ", T " + ts + ", FLAG VARCHAR(2), "
                                  "PIC " + blob + ", NOTE TEXT)"));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE INDEX IX_T_ROWS_NAME ON T_ROWS (NAME)"));
        // The literal is split because b is a hex digit and would otherwise be read as part of the
        // \xFE escape. The length is given because the first byte is zero: 4 escaped bytes plus 3
        // letters make 7.
        const QByteArray bytes("\x00\x01\xFF\xFE" "bin", 7);
        // The values are those a careless dump would spoil: quotes, a line break, Chinese text, a
        // fraction and binary data. Since they are bound and not pasted into the statement, the
        // doubled quote in the name is stored as two quotes.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_ROWS VALUES (?,?,?,?,?,?,?,?,?)",
                                  {"A1", "档案室 'O''Brien'", 2345.5, 42, QDate(2024, 3, 3),
                                   QDateTime(QDate(2024, 3, 3), QTime(14, 5, 6)), "是", bytes, "第一行\n第二行"}));
        // The second row sets nothing but its key, so the other columns hold NULL and the round
        // trip covers NULL for every column type too.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_ROWS (ID) VALUES (?)", {"A2"}));
    }

    // Turns the table into one string per row, so that states before and after a restore can be
    // compared with a single QCOMPARE. Sorting by ID makes the result independent of the physical
    // row order, which a restore may change.
    static QStringList rowTexts()
    {
        QStringList out;
        QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, "SELECT * FROM T_ROWS ORDER BY ID");
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // Binary values are compared as hex, because text conversion could lose the zero
                // and high bytes. The picture in row A1 becomes 0001fffe62696e.
                row << (v.metaType().id() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                   : VariantToText(v));
            }
            out << row.join('|');
        }
        return out;
    }

    // Hidden files are listed too, so a temporary file left beside the backup makes the comparison
    // fail even if its name starts with a dot.
    static QStringList filesIn(const QString& dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void init()
    {
        fx = std::make_unique<TLinkFixture>();
        chosenFolder.clear();
        restoreFile.clear();
        chooserCalls = 0;
        // The choosers read the members when they are called, not when they are installed, so a
        // test may set chosenFolder or restoreFile at any point before the call. An empty string
        // makes the chooser return false, which stands for the user cancelling.
        SetDirectoryChooser([this](QString& f) {
            ++chooserCalls;
            f = chosenFolder;
            return !chosenFolder.isEmpty();
        });
        SetBackupFileChooser([this](QString& f) {
            f = restoreFile;
            return !restoreFile.isEmpty();
        });
        // A fixed clock makes the backup name predictable: 14:05:30 gives "14.05" in the file
        // names expected below, the seconds being dropped.
        SetComputerClock([] { return QDateTime(QDate(2024, 3, 3), QTime(14, 5, 30)); });
    }
    // The chooser lambdas capture this object and the hooks outlive a single test, so they are
    // emptied here before the fixture goes.
    void cleanup()
    {
        SetDirectoryChooser({});
        SetBackupFileChooser({});
        SetComputerClock({});
        fx.reset();
    }

    // ---- Backup folder ----------------------------------------------------------

    void readFolder_firstTimeChoosesWithoutQuestion()
    {
        TMessageRecorder rec;
        const QString chosen = folder("备份");
        chosenFolder = chosen.chopped(1) + "  "; // the chooser trims and adds one separator
        QCOMPARE(ReadBackupFolder(RegBackupFolder, true), chosen);
        // No message appears although asking was requested: the question is about keeping a stored
        // folder, and none is stored yet.
        QVERIFY(rec.IsEmpty());
        QCOMPARE(ReadRegistryString(RegBackupFolder), chosen);
    }

    // The columns give the ask argument, the answer to the question, whether the chooser picks a
    // folder, the folder expected back and the number of messages. With asking switched off the
    // stored folder is returned in silence, so the prepared answer is not used.
    void readFolder_storedFolder_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("expected"); // "stored", "other" or ""
        QTest::addColumn<int>("questions");
        QTest::newRow("confirmed") << true << true << false << "stored" << 1;
        QTest::newRow("declined, other chosen") << true << false << true << "other" << 1;
        QTest::newRow("declined, cancelled") << true << false << false << "" << 1;
        QTest::newRow("without asking") << false << false << false << "stored" << 0;
    }
    void readFolder_storedFolder()
    {
        QFETCH(bool, ask);
        QFETCH(bool, yes);
        QFETCH(bool, choose);
        QFETCH(QString, expected);
        QFETCH(int, questions);
        const QString stored = folder("stored");
        const QString other = folder("other");
        WriteRegistryString(RegBackupFolder, stored);
        chosenFolder = choose ? other : QString();
        TMessageRecorder rec;
        rec.Answer(yes);
        const QString answer = ReadBackupFolder(RegBackupFolder, ask);
        QCOMPARE(answer, expected == "stored" ? stored : expected == "other" ? other : QString());
        QCOMPARE(rec.Messages.size(), questions);
        if (questions)
            QCOMPARE(rec.LastText(), QStringLiteral("是否备份文件保存到:\r") + stored + " ?");
        // Cancelling after declining returns an empty string yet leaves the stored folder in the
        // registry. A new choice replaces it.
        QCOMPARE(ReadRegistryString(RegBackupFolder), choose ? other : stored);
    }

    // Without a stored folder the chooser is needed even when asking is off. The user is then told
    // why it opens, unlike the silent first choice made with asking on.
    void readFolder_noneStoredWithoutAskingWarnsFirst()
    {
        TMessageRecorder rec;
        chosenFolder = folder("x");
        QCOMPARE(ReadBackupFolder(RegBackupFolder, false), chosenFolder);
        QCOMPARE(rec.Texts(), QStringList{"必须选择数据备份保存位置"});
    }

    // The path may name a folder or a file inside one, and the folder part is what must exist. In
    // the second row the file itself is never created, yet the check succeeds.
    void checkFolder_data()
    {
        QTest::addColumn<QString>("relative"); // under the test folder
        QTest::addColumn<bool>("exists");
        QTest::newRow("folder with separator") << "有/" << true;
        QTest::newRow("file in a folder") << "有/备份文件" << true;
        QTest::newRow("missing folder") << "没有/" << false;
    }
    void checkFolder()
    {
        QFETCH(QString, relative);
        QFETCH(bool, exists);
        folder("有");
        const QString path = QDir::toNativeSeparators(fx->Path(relative));
        // path() drops what follows the last slash, so "有/" and "有/备份文件" both yield the folder
        // "有". The answer carries a closing separator, while the message quotes the folder without
        // one.
        const QString folderPart = QDir::toNativeSeparators(QFileInfo(fx->Path(relative)).path());
        TMessageRecorder rec;
        const QString answer = CheckBackupFolder(RegBackupFolder, path, false);
        if (exists) {
            QCOMPARE(answer, WithFolderSeparator(folderPart));
            QVERIFY(rec.IsEmpty());
        } else {
            QCOMPARE(answer, QString());
            QCOMPARE(rec.Texts(), QStringList{"指定保存数据备份文件的路径是:" + folderPart +
                                              "\n\r此路径不存在,不能保存数据备份文件"});
        }
    }

    // With the last argument true, a missing folder leads to a question and, on yes, to the
    // chooser. Declining and cancelling end in the same message. An empty lastText means that the
    // last message is not checked.
    void checkFolder_askingForAnother_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("choice"); // "", "good" or "gone"
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("lastText");
        QTest::newRow("declined") << false << "" << false << "没有指定新的保存数据备份文件的路径\n\r不能备份数据";
        QTest::newRow("cancelled") << true << "" << false << "没有指定新的保存数据备份文件的路径\n\r不能备份数据";
        QTest::newRow("good folder") << true << "good" << true << "";
        QTest::newRow("folder gone") << true << "gone" << false << "选择的保存数据备份文件的路径是:%1\n\r此路径不存在,不能保存数据备份文件";
    }
    void checkFolder_askingForAnother()
    {
        QFETCH(bool, yes);
        QFETCH(QString, choice);
        QFETCH(bool, answered);
        QFETCH(QString, lastText);
        const QString missing = QDir::toNativeSeparators(fx->Path("missing"));
        if (choice == "good")
            chosenFolder = folder("good");
        else if (choice == "gone")
            chosenFolder = WithFolderSeparator(QDir::toNativeSeparators(fx->Path("gone")));
        TMessageRecorder rec;
        rec.Answer(yes);
        const QString answer = CheckBackupFolder(RegBackupFolder, WithFolderSeparator(missing), true);
        // The question is looked up as the first message, since a refusal adds another after it.
        // It shows the path without the closing separator that was passed in.
        QCOMPARE(rec.Messages.first().text,
                 "指定保存数据备份文件的路径是:" + missing + "\n\r此路径不存在,是否选择新的保存数据备份文件的路径 ?");
        QCOMPARE(answer, answered ? chosenFolder : QString());
        // The placeholder is filled here because the test folder is not known when the rows are
        // made. Unlike the question, this message quotes the folder with its closing separator.
        if (!lastText.isEmpty())
            QCOMPARE(rec.LastText(), lastText.contains("%1") ? lastText.arg(chosenFolder) : lastText);
        // The choice is kept in the registry even in the "gone" row, where the check then rejects
        // it.
        if (!choice.isEmpty())
            QCOMPARE(ReadRegistryString(RegBackupFolder), chosenFolder);
    }

    // ---- File name ------------------------------------------------------------------

    void fileName_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("part"); // expected between the folder and the product words
        QTest::newRow("plain") << "档案室" << "档案室";
        QTest::newRow("quote") << "O'Brien档案室" << "O'Brien档案室";
        QTest::newRow("separators") << "a/b\\c" << "abc";
        QTest::newRow("climbs out") << "../../etc" << ".etc";
        QTest::newRow("dots only") << ".." << ".";
        QTest::newRow("drive") << "C:档案" << "C档案";
        QTest::newRow("empty") << "" << "";
    }
    void fileName()
    {
        QFETCH(QString, company);
        QFETCH(QString, part);
        const QString dir = folder("out");
        // With 59 seconds the expected minute is still 05, so the time is cut and not rounded.
        const QString name = BackupFileName(dir, company, QDateTime(QDate(2024, 3, 3), QTime(14, 5, 59)));
        QCOMPARE(name, dir + part + "卷汇网络版2024-03-03 14.05备份文件");
        // Whatever the company name holds, the file must lie directly in the given folder.
        // Comparing directories would catch a separator that survived in the name.
        QCOMPARE(QFileInfo(name).absoluteDir(), QDir(dir));
    }

    // ---- Backup and restore ------------------------------------------------------------

    void roundTrip_data() { QxTest::AddBackendRows(); }
    // Backs up, changes the data, restores and compares, with the messages checked in their order.
    // The registry holds no folder at the start, so the backup takes it from the chooser and asks
    // one question, where the tests with a stored folder queue two answers.
    void roundTrip()
    {
        QX_OPEN_TEST_DB(db);
        TLinkFixture::UseDatabase(db);
        makeRows(db.IsPostgres());
        const QStringList before = rowTexts();
        QCOMPARE(before.size(), 2);
        const double seedCount = QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM SYS_PROGRAM_TABLE");
        // The count must start above zero: the table is emptied later, and a restore that left it
        // empty would otherwise pass the comparison.
        QVERIFY(seedCount > 0);
        // A name with separators and dots takes the cleaning of BackupFileName through a real
        // backup. Without the slashes the two dots meet and shrink to one, giving "档案室.O'Brien" in
        // the file name.
        CurrentCompanyName = "档案室/../O'Brien";
        const QString out = folder("备份");
        chosenFolder = out;

        TMessageRecorder rec;
        rec.Answer(true);
        QVERIFY(BackupDatabase());
        const QString file = out + "档案室.O'Brien卷汇网络版2024-03-03 14.05备份文件";
        QCOMPARE(rec.Texts(), QStringList({db.IsPostgres() ? BackupQuestionServer : BackupQuestionEmbedded,
                                           "数据库成功备份到：" + file}));
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(filesIn(out), QStringList{QFileInfo(file).fileName()}); // nothing left beside it

        // Later work that the restore takes back.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DELETE FROM T_ROWS WHERE ID = ?", {"A1"}));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_ROWS (ID, NAME) VALUES (?, ?)", {"B9", "后来"}));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DELETE FROM SYS_RIGHT_TABLE"));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DELETE FROM SYS_PROGRAM_TABLE"));
        // A signed-in administrator is set up so that the checks after the restore can show that
        // this identity was replaced.
        CurrentUserID = "ADMIN1";
        CurrentUserName = "管理员";
        IsSystemAdmin = true;

        rec.Clear();
        rec.Answers({true, true});
        restoreFile = file;
        QVERIFY(RestoreDatabase());
        QCOMPARE(rec.Texts(), QStringList({RestoreQuestion, restoreQuestionFor(file), "数据库成功恢复,请关闭软件再打开软件"}));
        // Success asks the user to reopen the program through a message but leaves
        // TerminationRequested unset. The failing restores below set it.
        QVERIFY(!TerminationRequested);
        // Passing false keeps database() from opening the connection itself, so this proves that
        // RestoreDatabase left it open.
        QVERIFY(QSqlDatabase::database(QXDatabaseName, false).isOpen());
        QCOMPARE(rowTexts(), before);
        QCOMPARE(seedCount, QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM SYS_PROGRAM_TABLE"));
        // After a restore the session no longer carries the earlier user: the ID equals
        // RestoredUserID, the name has a fixed length and the administrator flag is off.
        QCOMPARE(CurrentUserID.size(), 15);
        QCOMPARE(CurrentUserName.size(), 16);
        QCOMPARE(CurrentUserID, RestoredUserID);
        QVERIFY(!IsSystemAdmin);
        // The restored database still enforces its keys.
        QVERIFY(!ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_ROWS (ID) VALUES (?)", {"A2"}));
    }

    void backup_sameMinuteReplacesEarlierFile_data() { QxTest::AddBackendRows(); }
    void backup_sameMinuteReplacesEarlierFile()
    {
        QX_OPEN_TEST_DB(db);
        TLinkFixture::UseDatabase(db);
        makeRows(db.IsPostgres());
        const QString out = folder("b");
        WriteRegistryString(RegBackupFolder, out);
        TMessageRecorder rec;
        // One answer is for the backup question and the other for confirming the stored folder.
        rec.Answers({true, true});
        QVERIFY(BackupDatabase());
        const QString file = out + "卷汇网络版2024-03-03 14.05备份文件";
        QVERIFY(QFile::exists(file));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_ROWS (ID) VALUES (?)", {"C3"}));
        rec.Clear();
        rec.Answers({true, true});
        QVERIFY(BackupDatabase());
        QCOMPARE(filesIn(out).size(), 1);
        // The second file holds the later row.
        rec.Answers({true, true});
        restoreFile = file;
        // Emptying the table first means that the rows counted below can come from nowhere but the
        // file: A1 and A2 from makeRows plus C3, which was added between the two backups, make 3.
        // The first backup alone would give 2.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DELETE FROM T_ROWS"));
        QVERIFY(RestoreDatabase());
        QCOMPARE(rowTexts().size(), 3);
    }

    void backup_failureKeepsEarlierFile()
    {
        // A failing backup neither leaves a part-written file nor loses the earlier one.
        QxTest::TestDatabase db(QStringLiteral("sqlite"));
        TLinkFixture::UseDatabase(db);
        const QString out = folder("keep");
        WriteRegistryString(RegBackupFolder, out);
        // The earlier file gets the very name that the fixed clock and an empty company name
        // produce, so the failing backup aims at it.
        const QString file = out + "卷汇网络版2024-03-03 14.05备份文件";
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        // The closed connection is what makes the backup fail, after both questions have been
        // answered with yes.
        QSqlDatabase::database(QXDatabaseName, false).close();
        TMessageRecorder rec;
        rec.Answers({true, true});
        QVERIFY(!BackupDatabase());
        QCOMPARE(rec.LastText(), QStringLiteral("数据库备份过程发生错误,发生错误的原因可能是：\r\n1.有其他人员运行本软件。\r\n2.磁盘空间不够。"));
        QCOMPARE(rec.Messages.last().kind, TMessageKind::Error);
        // The folder must hold the earlier file alone, and its content is read back next, since a
        // file of the same name could still have been truncated.
        QCOMPARE(filesIn(out), QStringList{QFileInfo(file).fileName()});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier"));
    }

    void backup_stopsWithoutFolder_data()
    {
        QTest::addColumn<bool>("storedGone");
        QTest::addColumn<QString>("lastText");
        QTest::newRow("none chosen") << false << "没有指定保存备份文件的位置,不能备份数据";
        QTest::newRow("stored folder deleted") << true << "";
    }
    // Covers the two ways to have no usable folder: nothing stored with a cancelled chooser, and a
    // stored path that does not exist. Both must make BackupDatabase return false.
    void backup_stopsWithoutFolder()
    {
        QFETCH(bool, storedGone);
        QFETCH(QString, lastText);
        QxTest::TestDatabase db(QStringLiteral("sqlite"));
        TLinkFixture::UseDatabase(db);
        const QString gone = WithFolderSeparator(QDir::toNativeSeparators(fx->Path("gone")));
        if (storedGone)
            WriteRegistryString(RegBackupFolder, gone);
        TMessageRecorder rec;
        rec.Answers({true, true});
        QVERIFY(!BackupDatabase());
        if (storedGone)
            QCOMPARE(rec.LastText(), "指定保存数据备份文件的路径是:" + gone.chopped(1) +
                                         "\n\r此路径不存在,不能保存数据备份文件");
        else
            QCOMPARE(rec.LastText(), lastText);
        // The failure leaves the registry as it was, so even a path that cannot be used stays
        // stored.
        QCOMPARE(ReadRegistryString(RegBackupFolder), storedGone ? gone : QString());
    }

    void restore_refusesInvalidFileBeforeAnyChange_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("kind");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The row function fills the backend column, so just the kind is streamed here. The
            // three kinds are run on both back ends.
            for (const char* k : {"garbage", "empty", "lacks a table"})
                row(k) << QString(k);
        });
    }
    // A restore must judge the file before it touches the database. On refusal the rows, the
    // signed-in user and the open connection stay as they were, while TerminationRequested is set
    // all the same.
    void restore_refusesInvalidFileBeforeAnyChange()
    {
        QFETCH(QString, kind);
        QX_OPEN_TEST_DB(db);
        TLinkFixture::UseDatabase(db);
        makeRows(db.IsPostgres());
        const QString out = folder("r");
        QString file = out + "bad";
        if (kind == "lacks a table") {
            // A backup of a database without one of the program's tables.
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DROP TABLE QX_COMPUTER_ID_TABLE"));
            WriteRegistryString(RegBackupFolder, out);
            TMessageRecorder backup;
            backup.Answers({true, true});
            QVERIFY(BackupDatabase());
            file = out + "卷汇网络版2024-03-03 14.05备份文件";
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == "garbage")
                f.write("SQLite format 3\0 but not really", 31);
        }
        // This row is newer than the backup, so replacing the data, even with a good copy, would
        // show in the comparison at the end.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_ROWS (ID) VALUES (?)", {"NEW"}));
        const QStringList before = rowTexts();
        CurrentUserID = "ADMIN1";
        TMessageRecorder rec;
        rec.Answers({true, true});
        restoreFile = file;
        QVERIFY(!RestoreDatabase());
        QCOMPARE(rec.LastText(), RestoreFileError);
        QCOMPARE(rec.Messages.last().kind, TMessageKind::Error);
        QVERIFY(TerminationRequested);
        QCOMPARE(CurrentUserID, QStringLiteral("ADMIN1"));
        QVERIFY(QSqlDatabase::database(QXDatabaseName, false).isOpen());
        QCOMPARE(rowTexts(), before);
    }

    // The file used here is a good backup, taken before the second connection opens, so that
    // connection is the one reason for the refusal. The rows are deleted after the backup, and the
    // table staying empty shows that nothing was brought back.
    void restore_refusedWhileOthersConnected()
    {
        QVERIFY2(QxTest::PostgresAvailable(), "needs QX_TEST_PG");
        QxTest::TestDatabase db(QStringLiteral("postgres"));
        QVERIFY2(db.IsOpen(), qPrintable(db.ErrorText()));
        TLinkFixture::UseDatabase(db);
        makeRows(true);
        const QString out = folder("busy");
        WriteRegistryString(RegBackupFolder, out);
        TMessageRecorder rec;
        rec.Answers({true, true});
        QVERIFY(BackupDatabase());
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DELETE FROM T_ROWS"));
        QVERIFY(db.OpenSecondConnection("other workstation"));
        rec.Clear();
        rec.Answers({true, true});
        restoreFile = out + "卷汇网络版2024-03-03 14.05备份文件";
        QVERIFY(!RestoreDatabase());
        QCOMPARE(rec.LastText(), RestoreFileError);
        QVERIFY(TerminationRequested);
        QVERIFY(rowTexts().isEmpty()); // nothing restored
        // The connection is closed before its name is removed, and both happen before db goes out
        // of scope, so no second session is left on the test database.
        QSqlDatabase::database("other workstation", false).close();
        QSqlDatabase::removeDatabase("other workstation");
    }

    // The program stopped after the database was renamed away and before the
    // restored one took its name: the next connection puts the data back, and
    // the restore that follows does not drop it.
    void restore_stoppedBetweenRenamesRecoversAtConnection()
    {
        QxTest::TestDatabase db(QStringLiteral("postgres"));
        QVERIFY2(db.IsOpen(), qPrintable(db.ErrorText()));
        TLinkFixture::UseDatabase(db);
        makeRows(true);
        const QStringList before = rowTexts();
        const QString out = folder("crash");
        WriteRegistryString(RegBackupFolder, out);
        {
            TMessageRecorder backup;
            backup.Answers({true, true});
            QVERIFY(BackupDatabase());
        }
        const QString name = db.DatabaseName();
        // The state built below is that of a restore cut short: the real data sits under the name
        // ending in _replaced, an empty database under _restore, and nothing bears the proper
        // name.
        const QString replaced = name + "_replaced";
        const QString fresh = name + "_restore";
        // The lookup runs over the program's own connection, so it can be used only once TDM has
        // connected again.
        auto exists = [](const QString& n) {
            return QueryNumberValue(QXDatabaseName, "SELECT count(*) FROM pg_database WHERE datname = ?", {n}) > 0;
        };
        // Drops the two helper databases even when a failed check leaves the test early. It is
        // declared after db, so it runs before db is destroyed. FORCE ends sessions that are still
        // connected, which would otherwise block the drop.
        struct TDropAfter {
            QStringList names;
            ~TDropAfter()
            {
                for (const QString& n : names)
                    QxTest::PgAdminExec(QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(n));
            }
        } dropAfter{{replaced, fresh}};
        // Postgres refuses to rename a database while sessions are connected to it, so the
        // program's connection must be closed first.
        QSqlDatabase::database(QXDatabaseName, false).close();
        QString error;
        QVERIFY2(QxTest::PgAdminExec(QString("CREATE DATABASE %1").arg(fresh), &error), qPrintable(error));
        QVERIFY2(QxTest::PgAdminExec(QString("ALTER DATABASE %1 RENAME TO %2").arg(name, replaced), &error),
                 qPrintable(error));

        SetServerClock([] { return QDateTime(QDate(2024, 3, 3), QTime(14, 5, 30)); });
        // Should the database not come back, the start fails quickly: no creation, and no link dialog
        // (the data library has none of its own).
        struct TRestoreHooks {
            TDatabaseProbe probe;
            ~TRestoreHooks()
            {
                SetDatabaseProbe(probe);
                SetServerClock({});
            }
        } hooks{SetDatabaseProbe([] { return false; })};
        TMessageRecorder rec;
        {
            // Building TDM makes the connection and with it the recovery. The checks that follow
            // expect the proper name, the full rows and no _replaced database, all without a
            // message.
            TDM dm;
            QVERIFY(!ConnectFailed);
            QVERIFY(rec.IsEmpty()); // no offer to create the database
            QCOMPARE(dm.MainDatabase().databaseName(), name);
            QCOMPARE(rowTexts(), before);
            QVERIFY(!exists(replaced));

            // A restore from here on runs as usual.
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DELETE FROM T_ROWS"));
            rec.Answers({true, true});
            restoreFile = out + "卷汇网络版2024-03-03 14.05备份文件";
            QVERIFY(RestoreDatabase());
            QCOMPARE(rowTexts(), before);
            QVERIFY(!exists(replaced));
        }
    }

    void restore_cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("step"); // 1 first question, 2 file chooser, 3 second question
        QxTest::ForEachBackend([](const QxTest::TBackendRow& row) {
            for (int step = 1; step <= 3; ++step)
                row(QStringLiteral("step %1").arg(step)) << step;
        });
    }
    // Stops the restore at each of its three points of consent. The table is emptied after the
    // backup, so rows from the file would betray a restore that went ahead.
    void restore_cancelChangesNothing()
    {
        QFETCH(int, step);
        QX_OPEN_TEST_DB(db);
        TLinkFixture::UseDatabase(db);
        makeRows(db.IsPostgres());
        const QString out = folder("c");
        WriteRegistryString(RegBackupFolder, out);
        {
            TMessageRecorder backup;
            backup.Answers({true, true});
            QVERIFY(BackupDatabase());
        }
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DELETE FROM T_ROWS"));
        TMessageRecorder rec;
        // Step 1 queues no and yes, step 2 two times yes, step 3 yes and no. In step 2 the empty
        // restoreFile makes the chooser cancel.
        rec.Answers({step != 1, step != 3});
        restoreFile = step == 2 ? QString() : out + "卷汇网络版2024-03-03 14.05备份文件";
        QVERIFY(!RestoreDatabase());
        // Steps 1 and 2 end before the second question and show one message, step 3 shows two.
        // Cancelling adds no message of its own and, unlike a failed restore, does not set
        // TerminationRequested.
        QCOMPARE(rec.Messages.size(), step == 3 ? 2 : 1);
        QVERIFY(!TerminationRequested);
        QVERIFY(QSqlDatabase::database(QXDatabaseName, false).isOpen());
        QVERIFY(rowTexts().isEmpty());
    }

    // UseDatabase is not called here, so there is no open connection. RestoreDatabase must then
    // return false before its first question and without an error message.
    void restore_needsOpenConnection()
    {
        TMessageRecorder rec;
        QVERIFY(!RestoreDatabase());
        QVERIFY(rec.IsEmpty());
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it, as the next line does.
QX_TEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
