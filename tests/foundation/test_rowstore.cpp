// The compact row store: every kind of value a record set reads comes back
// as it went in, nulls keep their type, and rows stay in place through
// replacing, inserting and erasing.
#include "QXRowStoreUnit.h"
#include <QDate>
#include <QDateTime>
#include <QTest>

// Puts rows into a TRowStore and reads them back, with no database involved. Rows go in as value
// lists through push_back, insert or assignment to an element, and come out cell by cell through
// Value(row, column) or whole through Row and operator[]. Row and column numbers both start at 0.
// The first test runs once per entry of its value table, the others build their data in loops or
// by hand, and every test has a store of its own, so no state passes between them.
Q_DECLARE_METATYPE(QVariant)

class TestRowStore : public QObject {
    Q_OBJECT

private slots:
    void valuesComeBackAsStored_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << QVariant(QStringLiteral("案卷题名第1号"));
        QTest::newRow("empty text is not null") << QVariant(QStringLiteral(""));
        QTest::newRow("null text") << QVariant(QMetaType(QMetaType::QString));
        QTest::newRow("long text") << QVariant(QString(500, QChar(0x6863)));
        // The length of 3 keeps the zero character and the b; without it the text would end after
        // the a.
        QTest::newRow("text with nul") << QVariant(QString::fromUtf8("a\0b", 3));
        // This is -(2^53 + 1), which a double cannot hold: a detour through double would give back
        // -9007199254740992.
        QTest::newRow("negative long long") << QVariant(qlonglong(-9007199254740993LL));
        QTest::newRow("int minimum") << QVariant(int(INT_MIN));
        QTest::newRow("double") << QVariant(-0.125);
        QTest::newRow("null double") << QVariant(QMetaType(QMetaType::Double));
        QTest::newRow("date") << QVariant(QDate(1904, 2, 29));
        QTest::newRow("null date") << QVariant(QMetaType(QMetaType::QDate));
        QTest::newRow("date time") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        QTest::newRow("null date time") << QVariant(QMetaType(QMetaType::QDateTime));
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\xff\x10", 3));
        QTest::newRow("invalid") << QVariant();
    }
    void valuesComeBackAsStored()
    {
        QFETCH(QVariant, value);
        TRowStore store;
        // The value stands between two others, so reading too much or too little of it would also
        // spoil the 7 in column 2.
        const QVariantList row{QStringLiteral("before"), value, 7};
        store.push_back(row);
        const QVariant back = store.Value(0, 1);
        // A null text and an empty text compare equal, so validity, nullness and type are checked
        // before the value itself.
        QCOMPARE(back.isValid(), value.isValid());
        QCOMPARE(back.isNull(), value.isNull());
        QCOMPARE(back.metaType(), value.metaType());
        QCOMPARE(back, value);
        QCOMPARE(store.Row(0), row);
        QCOMPARE(store.Value(0, 2), QVariant(7));
        // Column 3 is past the end of a row of three and gives an invalid QVariant.
        QCOMPARE(store.Value(0, 3), QVariant());
    }

    // Texts repeated in a column are kept once, past the limit they are kept in the row: both read back.
    void repeatedTextsInManyRows()
    {
        TRowStore store;
        for (int i = 0; i < 5000; ++i)
            store.push_back({QStringLiteral("未审核"), QStringLiteral("R%1").arg(i), QString(i % 3 ? "" : "x")});
        // The sampled rows lie at both ends and around 2048. In the third column rows 0 and 2049
        // divide by 3 and hold x, the other four hold an empty text.
        for (int i : {0, 1, 2047, 2048, 2049, 4999}) {
            QCOMPARE(store.Value(size_t(i), 0).toString(), QStringLiteral("未审核"));
            QCOMPARE(store.Value(size_t(i), 1).toString(), QStringLiteral("R%1").arg(i));
            QCOMPARE(store.Value(size_t(i), 2).toString(), QString(i % 3 ? "" : "x"));
        }
    }

    void replaceInsertErase()
    {
        TRowStore store;
        for (int i = 0; i < 4; ++i)
            store.push_back({i, QStringLiteral("v%1").arg(i)});
        store[1] = QVariantList{10, QStringLiteral("changed")};
        // The first values go from 0, 10, 2, 3 to -1, 0, 10, 2, 3, so the row of 2 now stands at
        // index 3.
        store.insert(store.begin() + 0, {-1, QStringLiteral("first")});
        store.erase(store.begin() + 3); // the row of 2
        QCOMPARE(store.size(), size_t(4));
        QStringList texts;
        for (size_t r = 0; r < store.size(); ++r)
            texts << store[r].value(1).toString();
        QCOMPARE(texts, QStringList({"first", "v0", "changed", "v3"}));
        QVERIFY(store[2] == QVariantList({10, QStringLiteral("changed")}));
        const QVariantList copy = store[3];
        QCOMPARE(copy, QVariantList({3, QStringLiteral("v3")}));
        store.clear();
        QVERIFY(store.empty());
    }

    // A row larger than a block still reads back, and rows after it too.
    void rowLargerThanABlock()
    {
        TRowStore store;
        // 3 << 20 is 3145728 bytes in a single cell.
        const QByteArray big(3 << 20, 'z');
        store.push_back({1});
        store.push_back({big});
        store.push_back({2});
        QCOMPARE(store.Value(1, 0).toByteArray(), big);
        QCOMPARE(store.Value(2, 0), QVariant(2));
        QCOMPARE(store.Value(0, 0), QVariant(1));
    }
};

QTEST_APPLESS_MAIN(TestRowStore)
#include "test_rowstore.moc"
