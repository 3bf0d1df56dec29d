// The fast row writer of the imports: what it stores must be what QtSql's own
// bound insert stores, value for value, on both back ends, and a refused row
// must leave the transaction usable.
#include "BulkInsertUnit.h"
#include "DialectUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "TestDatabase.h"
#include "TransactionScopeUnit.h"
#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

// Each sample row is written twice, by a bound insert through ExecSqlOnDatabase and by
// TBulkInsert, and dump reads the tables back as sorted text for QCOMPARE. Rows reach the writer
// either as QVariantList values or as TBulkRow objects that typedRow fills, and they go in singly,
// as a block, or by SendBlock followed by FinishBlock. Values are positional throughout: they
// follow the order of Columns, which dump's SELECT repeats. The tests of refused rows hold one
// outer TTransactionScope and put nested ones around writes that may fail, rolling those back
// before the next write.
const QStringList Columns{"ID", "T", "D", "N", "I"};

// By default a failed QVERIFY returns only from this helper: the test is marked failed, but its
// caller runs on.
void createTable(const QString& name)
{
    // Only ID is bound by a constraint, so a repeated key is what the tests use to make the
    // database refuse a row. SQLite does not enforce the length or scale given here, while
    // PostgreSQL rounds N to four decimals: 0.1 + 0.2 is kept as 0.3000 there.
    QVERIFY(ExecSqlOnDatabase(QXDatabaseName, QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, "
                                                             "T VARCHAR(40), D DATE, N NUMERIC(20,4), I INTEGER)")
                                                  .arg(name)));
}

// Every row as text, with nulls told apart from empty texts; with classes, on
// SQLite, also the storage class of each value, which the database keeps as given.
QStringList dump(const QString& table, bool withClasses = false)
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
    // As text, a number and a string of the same digits look alike, so typeof is what shows a
    // value stored under the wrong class. ID is left out because SQLite holds an INTEGER PRIMARY
    // KEY as an integer in any case.
    const QString classes = withClasses && TDialect::ForConnection(QXDatabaseName).IsSQLite()
        ? QStringLiteral(", typeof(T), typeof(D), typeof(N), typeof(I)")
        : QString();
    // A failed query comes back as a one-line result, so the database's message shows up in the
    // comparison that fails.
    if (!q.exec(QStringLiteral("SELECT ID, T, D, N, I%1 FROM %2 ORDER BY ID").arg(classes, table)))
        return {q.lastError().text()};
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << (q.value(i).isNull() ? QStringLiteral("<null>") : VariantToText(q.value(i)));
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// The texts hold tabs, line ends, backslashes and \N, which have a meaning in PostgreSQL's COPY
// text format, beside quotes and characters outside Latin-1. The dates include a leap day, both
// ends of the four-digit years and the year 999, which needs a leading zero in ISO form. The
// numbers run up to the largest 32-bit integer and to 16 significant digits.
QList<QVariantList> sampleRows()
{
    // A QVariant made from a QMetaType alone is null but keeps its type, so typedRow still sees a
    // date here and calls AddDate with an invalid QDate. Row 8 reaches the same call with a
    // variant that holds an invalid date.
    const QVariant noDate{QMetaType(QMetaType::QDate)};
    const QVariant noNumber{QMetaType(QMetaType::Double)};
    return {
        {1, QStringLiteral("档案 题名"), QDate(2024, 2, 29), 1.25, 7},
        {2, QStringLiteral("tab\there\nline\rcr\\back"), QDate(1900, 1, 1), 0.1 + 0.2, -3},
        {3, QStringLiteral(""), noDate, noNumber, QVariant(QMetaType(QMetaType::Int))},
        {4, QString(), QDate(9999, 12, 31), -35000000000.5, 0},
        {5, QStringLiteral("\\N 'quoted' \"double\""), QDate(2026, 12, 27), 123456789012.3456, 2147483647},
        {6, QStringLiteral("\\\t\\n"), QDate(1000, 1, 1), 1e15, -2147483647},
        {7, QStringLiteral("\u00e9\U0001F600"), QDate(999, 12, 31), -0.0001, 1},
        {8, QString(QLatin1Char('\\')), QDate(), 1e-7, 2},
    };
}

// A row of the samples as a typed row: the values their kinds say.
void typedRow(const TBulkInsert& insert, const QVariantList& values, TBulkRow& row)
{
    // StartRow comes first, then one Add call for each value in column order. The number of values
    // is not checked here, which lets a test build a row that is too short.
    insert.StartRow(row);
    // Text and date are asked for before isNull, so a null QString goes to AddText and a null date
    // to AddDate; only nulls of other types reach AddNull. Integers pass through double without
    // loss, since double is exact for whole numbers up to 2^53 and the largest sample is
    // 2147483647.
    for (const QVariant& v : values) {
        if (v.typeId() == QMetaType::QString)
            row.AddText(v.toString());
        else if (v.typeId() == QMetaType::QDate)
            row.AddDate(v.toDate());
        else if (v.isNull())
            row.AddNull();
        else
            row.AddNumber(v.toDouble());
    }
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once for each row made
// there. Every test opens its own database and creates its tables with a plain CREATE TABLE, so it
// needs one where those names are still free.
class TestBulkInsert : public QObject {
    Q_OBJECT

private slots:
    void storesWhatQtSqlStores_data() { QxTest::AddBackendRows(); }
    void storesWhatQtSqlStores()
    {
        QX_OPEN_TEST_DB(db);
        createTable(QStringLiteral("T_REF"));
        createTable(QStringLiteral("T_MANY"));
        createTable(QStringLiteral("T_ONE"));
        createTable(QStringLiteral("T_TYPED"));
        createTable(QStringLiteral("T_TYPED_ONE"));
        const QList<QVariantList> rows = sampleRows();
        // The reference rows are bound to placeholders and stored before the transaction below
        // begins, so no bulk writer has a part in them.
        for (const QVariantList& row : rows)
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_REF (ID, T, D, N, I) VALUES (?, ?, ?, ?, ?)", row));

        // One transaction spans all four bulk tables. The writers live in the inner block and are
        // gone before the commit, whereas the tests of refused rows commit while theirs is still
        // alive.
        TTransactionScope scope(QXDatabaseName);
        {
            // Many at once, prepared ahead as the imports do.
            TBulkInsert many(QXDatabaseName, QStringLiteral("T_MANY"), Columns);
            // PrepareValues takes a modifiable row, so it gets a copy; rows must stay as given for
            // the writers further down and for the size check.
            QList<QVariantList> prepared = rows;
            std::vector<const QVariantList*> pointers;
            // The pointers aim into prepared, which must not be resized before InsertRows has
            // returned. The non-const loop detaches the list from rows before the first address is
            // taken.
            for (QVariantList& row : prepared) {
                many.PrepareValues(row);
                pointers.push_back(&row);
            }
            QVERIFY2(many.InsertRows(pointers), qPrintable(many.ErrorText()));
            // One at a time, as given.
            TBulkInsert one(QXDatabaseName, QStringLiteral("T_ONE"), Columns);
            // These rows skip PrepareValues, so Insert has to arrive at the same stored values
            // from the raw variants.
            for (const QVariantList& row : rows)
                QVERIFY2(one.Insert(row), qPrintable(one.ErrorText()));
            // Typed rows made ahead, in one block and one at a time; the text
            // of the first value given only afterwards, as the import gives its keys.
            TBulkInsert typed(QXDatabaseName, QStringLiteral("T_TYPED"), Columns);
            // Sized once up front: growing the vector later would move its rows and leave the
            // pointers in block dangling.
            std::vector<TBulkRow> made(size_t(rows.size()));
            std::vector<const TBulkRow*> block;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QVariantList values = rows[i];
                // Being a QString, the placeholder goes through AddText, so the key of this table
                // is sent as text, while T_TYPED_ONE gets its key through AddNumber.
                values[0] = QStringLiteral("0");
                typedRow(typed, values, made[size_t(i)]);
                // The samples are numbered from 1 in order, so i + 1 restores the real key: i = 0
                // gives 1 and i = 7 gives 8. Until then every row carries 0, and a replacement
                // that did not take effect would end in a duplicate key.
                made[size_t(i)].SetText(0, QString::number(i + 1));
                block.push_back(&made[size_t(i)]);
            }
            QVERIFY2(typed.InsertBlock(block), qPrintable(typed.ErrorText()));
            TBulkInsert typedOne(QXDatabaseName, QStringLiteral("T_TYPED_ONE"), Columns);
            for (const QVariantList& values : rows) {
                TBulkRow row;
                typedRow(typedOne, values, row);
                QVERIFY2(typedOne.Insert(row), qPrintable(typedOne.ErrorText()));
            }
        }
        scope.Commit();
        const QStringList expected = dump(QStringLiteral("T_REF"), true);
        // Rules out an error text or an empty table as the reference before the other tables are
        // measured against it.
        QCOMPARE(expected.size(), rows.size());
        QCOMPARE(dump(QStringLiteral("T_MANY"), true), expected);
        QCOMPARE(dump(QStringLiteral("T_ONE"), true), expected);
        QCOMPARE(dump(QStringLiteral("T_TYPED"), true), expected);
        QCOMPARE(dump(QStringLiteral("T_TYPED_ONE"), true), expected);
    }

    // A refused block leaves the transaction usable once rolled back to its savepoint.
    void refusedRowsLeaveTransactionUsable_data() { QxTest::AddBackendRows(); }
    void refusedRowsLeaveTransactionUsable()
    {
        QX_OPEN_TEST_DB(db);
        createTable(QStringLiteral("T_MANY"));
        // Stored before the outer scope opens, so no rollback below can remove it.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_MANY (ID, T) VALUES (2, 'taken')"));
        TTransactionScope scope(QXDatabaseName);
        // The same writer serves all three blocks, so a refusal must leave the writer usable as
        // well as the transaction.
        TBulkInsert insert(QXDatabaseName, QStringLiteral("T_MANY"), Columns);
        const QVariant noDate{QMetaType(QMetaType::QDate)};
        const QVariant noNumber{QMetaType(QMetaType::Double)};
        const QVariantList a{1, QStringLiteral("a"), noDate, noNumber, 1};
        const QVariantList b{2, QStringLiteral("b"), noDate, noNumber, 2}; // the key is taken
        const QVariantList c{3, QStringLiteral("c"), noDate, noNumber, 3};
        {
            // The nested scope acts as a savepoint. PostgreSQL refuses every further statement in
            // a transaction after an error until it is rolled back, and without this scope that
            // would cost the outer work too.
            TTransactionScope block(QXDatabaseName);
            // Row a comes before the refused b and must vanish with it: if key 1 survived the
            // rollback, the last block, which writes a again, would fail.
            QVERIFY(!insert.InsertRows({&a, &b, &c}));
            QVERIFY(!insert.ErrorText().isEmpty());
            QVERIFY(!insert.TransactionLost());
            block.Rollback();
        }
        {
            TTransactionScope row(QXDatabaseName);
            QVERIFY(!insert.Insert(b));
            QVERIFY(!insert.TransactionLost());
            row.Rollback();
        }
        {
            TTransactionScope block(QXDatabaseName);
            QVERIFY2(insert.InsertRows({&a, &c}), qPrintable(insert.ErrorText()));
            block.Commit();
        }
        scope.Commit();
        // Row 2 still reads taken with a null I, so nothing of b was merged into it.
        QCOMPARE(dump(QStringLiteral("T_MANY")), QStringList({"1|a|<null>|<null>|1", "2|taken|<null>|<null>|<null>",
                                                               "3|c|<null>|<null>|3"}));
    }

    // A typed row the database refuses (a taken key; a text with a NUL, which
    // PostgreSQL cannot store) fails its block; once rolled back to the
    // block's savepoint the other rows go in one by one.
    void refusedTypedRowsLeaveTransactionUsable_data() { QxTest::AddBackendRows(); }
    void refusedTypedRowsLeaveTransactionUsable()
    {
        QX_OPEN_TEST_DB(db);
        createTable(QStringLiteral("T_MANY"));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_MANY (ID, T) VALUES (2, 'taken')"));
        TTransactionScope scope(QXDatabaseName);
        TBulkInsert insert(QXDatabaseName, QStringLiteral("T_MANY"), Columns);
        const QVariant noDate{QMetaType(QMetaType::QDate)};
        const QVariant noNumber{QMetaType(QMetaType::Double)};
        const QList<QVariantList> values{{1, QStringLiteral("a"), noDate, noNumber, 1},
                                         {2, QStringLiteral("b"), noDate, noNumber, 2},
                                         {3, QStringLiteral("c"), noDate, noNumber, 3}};
        // The rows are filled once and used again after the failed block, so a refusal must leave
        // them intact.
        std::vector<TBulkRow> rows(3);
        for (int i = 0; i < 3; ++i)
            typedRow(insert, values[i], rows[size_t(i)]);
        {
            TTransactionScope block(QXDatabaseName);
            QVERIFY(!insert.InsertBlock({&rows[0], &rows[1], &rows[2]}));
            QVERIFY(!insert.ErrorText().isEmpty());
            QVERIFY(!insert.TransactionLost());
            block.Rollback();
        }
        // Each row gets a savepoint of its own: rows 1 and 3 are committed, while row 2 meets the
        // taken key and is undone alone.
        for (const TBulkRow& row : rows) {
            TTransactionScope one(QXDatabaseName);
            if (insert.Insert(row))
                one.Commit();
            else
                one.Rollback();
        }
        // Two values for five columns. No savepoint stands around this insert, so the test counts
        // on the width being refused without an error in the PostgreSQL transaction.
        TBulkRow wide;
        typedRow(insert, {4, QStringLiteral("short")}, wide);
        QVERIFY(!insert.Insert(wide));
        if (db.IsPostgres()) {
            TBulkRow nul;
            // QStringLiteral takes its length from the array, so the text keeps all three
            // characters, the NUL among them.
            typedRow(insert, {5, QStringLiteral("a\0b"), noDate, noNumber, 5}, nul);
            TTransactionScope one(QXDatabaseName);
            QVERIFY(!insert.Insert(nul));
            one.Rollback();
        }
        scope.Commit();
        // The total and the count by text are both 3, so the expected rows are there and no other.
        QCOMPARE(dump(QStringLiteral("T_MANY")).size(), 3);
        QCOMPARE(int(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM T_MANY WHERE T IN ('a', 'c', 'taken')")), 3);
    }

    // Blocks around the size SQLite writes in one statement, sent and finished
    // in two steps: every row in its place, or, with one taken key anywhere in
    // the block, nothing of the block once rolled back to its savepoint.
    void blocksInTwoSteps_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("taken"); // the row whose key is already stored, -1 none
        // The sizes 15, 16 and 17 bracket 16, and 33 makes two sixteens and one over. The taken
        // key falls on the first row, inside the second sixteen, on the row left over, and on the
        // last row of a full sixteen.
        const struct {
            int rows, taken;
        } cases[] = {{1, -1}, {15, -1}, {16, -1}, {17, -1}, {40, -1}, {33, 0}, {33, 17}, {33, 32}, {16, 15}};
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const auto& c : cases)
                row(QString::asprintf("%d rows, taken %d", c.rows, c.taken)) << c.rows << c.taken;
        });
    }
    void blocksInTwoSteps()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, rows);
        QFETCH(int, taken);
        createTable(QStringLiteral("T_MANY"));
        // Block a uses keys from 1000 and block b from 2000; with at most 40 rows they cannot
        // meet. Taken 17 stores key 1017 in advance, which only block a runs into.
        constexpr int TakenBase = 1000;
        if (taken >= 0)
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_MANY (ID, T) VALUES (?, 'taken')",
                                      {TakenBase + taken}));
        TTransactionScope scope(QXDatabaseName);
        TBulkInsert insert(QXDatabaseName, QStringLiteral("T_MANY"), Columns);
        // Fills the caller's vector and returns pointers into it, so that vector must outlive the
        // block and keep its size. It is sized before the first address is taken.
        const auto make = [&](int base, std::vector<TBulkRow>& made) {
            made.assign(size_t(rows), TBulkRow());
            std::vector<const TBulkRow*> block;
            for (int i = 0; i < rows; ++i) {
                typedRow(insert,
                         {base + i, QStringLiteral("t%1").arg(base + i), QDate(2020, 1, 1).addDays(i), i * 0.5, i},
                         made[size_t(i)]);
                block.push_back(&made[size_t(i)]);
            }
            return block;
        };
        std::vector<TBulkRow> first, second;
        const std::vector<const TBulkRow*> a = make(TakenBase, first);
        const std::vector<const TBulkRow*> b = make(2000, second);
        {
            TTransactionScope block(QXDatabaseName);
            // FinishBlock is called whatever SendBlock returned, and its result is the verdict: a
            // taken key may show at either step, so sent alone is not compared.
            const bool sent = insert.SendBlock(a);
            const bool written = insert.FinishBlock();
            QCOMPARE(written, taken < 0);
            if (sent && taken >= 0)
                QVERIFY(!insert.ErrorText().isEmpty());
            QVERIFY(!insert.TransactionLost());
            if (written)
                block.Commit();
            else
                block.Rollback();
        }
        {
            // Finished and rolled back: nothing of it is left for the block after it.
            TTransactionScope block(QXDatabaseName);
            QVERIFY2(insert.SendBlock(b), qPrintable(insert.ErrorText()));
            QVERIFY2(insert.FinishBlock(), qPrintable(insert.ErrorText()));
            block.Rollback();
        }
        {
            TTransactionScope block(QXDatabaseName);
            // The very rows rolled back just before; had one of them stayed, its key would now be
            // refused.
            QVERIFY2(insert.InsertBlock(b), qPrintable(insert.ErrorText()));
            block.Commit();
        }
        scope.Commit();
        // The same rows through QtSql's bound insert.
        createTable(QStringLiteral("T_REF"));
        for (int base : {TakenBase, 2000}) {
            for (int i = 0; i < rows; ++i) {
                // With a taken key block a was rolled back, so of its range only the row stored in
                // advance is expected. For 33 rows with 17 taken that is key 1017 and the 33 rows
                // from 2000, 34 in all; for 40 rows with none taken it is 80.
                if (base == TakenBase && taken >= 0 && i != taken)
                    continue;
                const QVariantList values = base == TakenBase && i == taken
                    ? QVariantList{base + i, QStringLiteral("taken"), QVariant(QMetaType(QMetaType::QDate)),
                                   QVariant(QMetaType(QMetaType::Double)), QVariant(QMetaType(QMetaType::Int))}
                    : QVariantList{base + i, QStringLiteral("t%1").arg(base + i), QDate(2020, 1, 1).addDays(i),
                                   i * 0.5, i};
                QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T_REF (ID, T, D, N, I) VALUES (?, ?, ?, ?, ?)",
                                          values));
            }
        }
        QCOMPARE(dump(QStringLiteral("T_MANY"), true), dump(QStringLiteral("T_REF"), true));
    }

    void rowOfTheWrongWidthIsRefused_data() { QxTest::AddBackendRows(); }
    void rowOfTheWrongWidthIsRefused()
    {
        QX_OPEN_TEST_DB(db);
        createTable(QStringLiteral("T_MANY"));
        TBulkInsert insert(QXDatabaseName, QStringLiteral("T_MANY"), Columns);
        // Two values for five columns: the row must be refused as a whole, not filled up with
        // nulls, as the count of 0 confirms.
        QVERIFY(!insert.Insert({1, QStringLiteral("short")}));
        QCOMPARE(int(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM T_MANY")), 0);
    }
};

QTEST_GUILESS_MAIN(TestBulkInsert)
#include "test_bulkinsert.moc"
