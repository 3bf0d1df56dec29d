// Replays the fuzz corpus of the template stream (seeds and every input that once
// failed): each is refused or read, and what is read writes back the same.
#include "ReportStreamFuzz.h"
#include <QDir>
#include <QFile>
#include <QTest>

class TestFuzzCorpus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FuzzReportStreamSetUp(); }

    void templateStreams_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(QX_FUZZ_CORPUS "/template"));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable(dir.path()));
        for (const QString& name : files)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void templateStreams()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const TFuzzOutcome outcome =
            FuzzReportStream(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        QVERIFY(outcome != TFuzzOutcome::Unstable);
        // The seeds are streams the writer made; they must read.
        if (QFileInfo(path).fileName().startsWith(QLatin1String("seed-")))
            QCOMPARE(int(outcome), int(TFuzzOutcome::Read));
    }
};

QTEST_APPLESS_MAIN(TestFuzzCorpus)
#include "test_fuzzcorpus.moc"
