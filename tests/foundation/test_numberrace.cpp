// Two workstations saving a new volume at the same moment, as two processes
// with a connection each: a generated number is taken once, the second one
// is generated again; a typed number taken meanwhile is refused. Never two
// rows with one number.
#include "ExceptionUnit.h"
#include "MessageRecorder.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTest>
#include <cstdio>

namespace {

const QString DuplicateText = QStringLiteral("档案编号重复");

TCheckData archiveIdCheck()
{
    TCheckData c;
    c.SelectHead = QStringLiteral("SELECT ARCHIVE_ID FROM VOL WHERE ");
    c.Fields[0].FieldName = QStringLiteral("ARCHIVE_ID");
    c.Fields[0].ColumnName = QStringLiteral("ARCHIVE_ID");
    c.Fields[0].Kind = QStringLiteral("C");
    c.KeyField = QStringLiteral("ARCHIVE_ID");
    c.Message = DuplicateText;
    c.IsDuplicateCheck = true;
    return c;
}

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The other workstation: starts a new volume, says "ready <number>", waits for
// a line on its input, then saves and says "saved <number>" or "refused <texts>".
// Its window's BeforePost takes a while, as a real one may, so that both saves
// stand between their checks and their writes at once.
int runSaveWorker(const QStringList& args)
{
    // --save-worker <backend> <database> <record key> <typed number, or "-" for the counter>
    if (args.size() < 6)
        return 2;
    QString error;
    if (!QxTest::OpenExistingDatabase(args[2], args[3], QXDatabaseName, &error)) {
        say(QStringLiteral("error ") + error);
        return 1;
    }
    TMessageRecorder rec;
    TQXQuery vol;
    vol.SetTableName(QStringLiteral("VOL"));
    vol.SetSql(QStringLiteral("SELECT * FROM VOL ORDER BY ARCHIVE_RECORD_ID"));
    TCheckDataArray checks;
    checks.Append(archiveIdCheck());
    vol.SetCheckData(checks);
    if (args[5] == QLatin1String("-")) {
        TInsertData counter;
        counter.FieldName = QStringLiteral("ARCHIVE_ID");
        counter.Caption = QStringLiteral("档案编号");
        counter.Kind = QStringLiteral("C");
        counter.Digits = 4;
        TInsertDataArray rules;
        rules.Append(counter);
        vol.SetInsertData(rules);
    }
    vol.BeforePost = [](TQXQuery*) { QThread::msleep(400); };
    try {
        vol.OpenQuery();
        vol.AddRecord();
        vol.SetText(QStringLiteral("ARCHIVE_RECORD_ID"), args[4]);
        vol.SetText(QStringLiteral("ARCHIVE_NAME"), args[4]);
        if (args[5] != QLatin1String("-"))
            vol.SetText(QStringLiteral("ARCHIVE_ID"), args[5]);
        say(QStringLiteral("ready ") + vol.Text(QStringLiteral("ARCHIVE_ID")));
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().isEmpty())
            return 1;
        vol.SaveRecord();
        say(QStringLiteral("saved ") + vol.Text(QStringLiteral("ARCHIVE_ID")));
    } catch (const EAbort&) {
        say(QStringLiteral("refused ") + rec.Texts().join(QLatin1Char('|')));
    } catch (const Exception& e) {
        say(QStringLiteral("error ") + e.Message());
    }
    return 0;
}

} // namespace

class TestNumberRace : public QObject {
    Q_OBJECT

private slots:
    void twoWorkstationsSaveOneNumber_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("typed"); // "-": the counter generates the number
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<QStringList>("stored");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("generated") << QStringLiteral("-") << QStringList{"saved 0003", "saved 0004"}
                << QStringList{"0001", "0002", "0003", "0004"};
            row("typed") << QStringLiteral("0007") << QStringList{"refused " + DuplicateText, "saved 0007"}
                << QStringList{"0001", "0002", "0007"};
        });
    }
    void twoWorkstationsSaveOneNumber()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, typed);
        QFETCH(QStringList, outcomes);
        QFETCH(QStringList, stored);
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE VOL (ARCHIVE_RECORD_ID VARCHAR(20) NOT NULL PRIMARY KEY, "
                                                  "ARCHIVE_ID VARCHAR(20), ARCHIVE_NAME VARCHAR(50))"));
        for (const char* n : {"0001", "0002"})
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO VOL VALUES (?, ?, ?)",
                                      {QString("R") + n, QString(n), QString(n)}));

        QProcess workers[2];
        for (int i = 0; i < 2; ++i) {
            workers[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            workers[i].start(QCoreApplication::applicationFilePath(),
                             {"--save-worker", db.Backend(), db.DatabaseName(), QString("W%1").arg(i + 1), typed});
            QVERIFY2(workers[i].waitForStarted(), qPrintable(workers[i].errorString()));
        }
        // Both have their number before either saves.
        for (QProcess& w : workers) {
            QVERIFY(w.waitForReadyRead(30000));
            const QString ready = QString::fromUtf8(w.readLine()).trimmed();
            QCOMPARE(ready, "ready " + (typed == "-" ? QString("0003") : typed));
        }
        for (QProcess& w : workers)
            w.write("go\n");
        for (QProcess& w : workers)
            QVERIFY(w.waitForBytesWritten(30000));
        QStringList results;
        for (QProcess& w : workers) {
            QVERIFY(w.waitForFinished(30000));
            QCOMPARE(w.exitCode(), 0);
            results << QString::fromUtf8(w.readAll()).trimmed();
        }
        results.sort();
        QCOMPARE(results, outcomes);
        QStringList numbers;
        QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, "SELECT ARCHIVE_ID FROM VOL ORDER BY ARCHIVE_ID");
        while (q.next())
            numbers << q.value(0).toString();
        QCOMPARE(numbers, stored);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--save-worker") == 0)
        return runSaveWorker(app.arguments());
    TestNumberRace tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QxTest::ExecTests(&tc, argc, argv);
}

#include "test_numberrace.moc"
