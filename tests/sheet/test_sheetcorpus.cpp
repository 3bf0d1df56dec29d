// Every input of the fuzz corpus, seeds and the crashes the fuzzers once
// found, goes through the reader as the fuzz targets send it, so a fixed
// crash stays fixed. The seeds must still open as workbooks.
#include "FuzzSheetOne.h"

#include <QDirIterator>
#include <QtTest>

class TestSheetCorpus : public QObject {
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
    void sameOnThreads_data();
    void sameOnThreads();
};

void TestSheetCorpus::replay_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    int count = 0;
    for (const char* folder : {"xlsx", "xls"}) {
        QDirIterator it(QStringLiteral(QX_FUZZ_CORPUS "/") + QLatin1String(folder), QDir::Files);
        while (it.hasNext()) {
            const QString file = it.next();
            QTest::addRow("%s/%s", folder, qPrintable(QFileInfo(file).fileName()))
                << file << int(QByteArray(folder) == "xlsx" ? TFuzzFormat::Xlsx : TFuzzFormat::Xls);
            ++count;
        }
    }
    QVERIFY2(count > 0, "the corpus is missing");
}

void TestSheetCorpus::replay()
{
    QFETCH(QString, file);
    QFETCH(int, format);
    QFile input(file);
    QVERIFY(input.open(QIODevice::ReadOnly));
    const QByteArray data = input.readAll();
    const bool opened = FuzzSheetOne(TFuzzFormat(format), reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    if (QFileInfo(file).fileName().startsWith(u"seed-"))
        QVERIFY(opened);
}

void TestSheetCorpus::sameOnThreads_data()
{
    QTest::addColumn<QString>("file");
    QDirIterator it(QStringLiteral(QX_FUZZ_CORPUS "/xlsx"), QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        QTest::addRow("%s", qPrintable(QFileInfo(file).fileName())) << file;
    }
}

// The rows parsed on worker threads are the rows the read alone gives.
void TestSheetCorpus::sameOnThreads()
{
    QFETCH(QString, file);
    const TFuzzReading alone = FuzzReadXlsx(file, 0);
    const TFuzzReading threaded = FuzzReadXlsx(file, 3);
    QCOMPARE(threaded.Opened, alone.Opened);
    QCOMPARE(threaded.Reason, alone.Reason);
    QCOMPARE(threaded.Columns, alone.Columns);
    QCOMPARE(threaded.Rows.size(), alone.Rows.size());
    for (qsizetype r = 0; r < alone.Rows.size(); ++r) {
        QCOMPARE(threaded.Rows[r], alone.Rows[r]);
        QCOMPARE(threaded.Numbers[r], alone.Numbers[r]);
    }
    QCOMPARE(threaded.Error, alone.Error);
    QVERIFY(threaded == alone);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSheetCorpus test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_sheetcorpus.moc"
