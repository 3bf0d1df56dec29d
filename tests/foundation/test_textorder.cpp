// Text order: Chinese text sorts by pinyin on both back ends, in the record
// set's first block as in the rows read on scrolling, and the index of the
// volume lists' order serves that order.
#include "DialectUnit.h"
#include "QXFun.h"
#include "QXListOrderUnit.h"
#include "QXQueryUnit.h"
#include "SchemaUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include "TextOrderUnit.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

// Volumes inserted out of order; two share a title, so the key decides between them.
struct TVolume {
    const char* key;
    const char* number;
    const char* title;
};
const TVolume Volumes[] = {
    {"R5", "人事-01", "人事任免文件"}, {"R9", "财务-02", "财务报表"},   {"R1", "2024-01", "2024年度工作总结"},
    {"R7", "Z-1", "Zebra"},          {"R3", "档案-05", "档案移交清单"}, {"R2", "财务-01", "财务报表"},
    {"R8", "会议-01", "会议纪要"},     {"R4", "a-1", "apple"},          {"R6", "张三-01", "张三"},
};

void addVolumes()
{
    for (const TVolume& v : Volumes)
        exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME) "
             "VALUES (?, '001', ?, ?)",
             {QString::fromUtf8(v.key), QString::fromUtf8(v.number), QString::fromUtf8(v.title)});
}

QStringList column(TQXQuery& query, const QString& field)
{
    QStringList out;
    for (int r = 0; r < query.RecordCount(); ++r)
        out << query.RowValue(r, query.FieldIndex(field)).toString();
    return out;
}

// The names of the indexes a plan uses.
QString planOf(const QString& sql, bool postgres)
{
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
    if (!q.exec((postgres ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + sql))
        return "failed: " + q.lastError().text();
    QStringList lines;
    while (q.next())
        lines << q.value(postgres ? 0 : 3).toString();
    return lines.join('\n');
}

} // namespace

class TestTextOrder : public QObject {
    Q_OBJECT

private slots:
    // Pinyin order (digits first, then Chinese by its reading, then Latin
    // letters, as ICU's Chinese collator has it), the key deciding ties: the
    // first block, the rows read on scrolling and the column read apart from
    // the rows give the same order.
    void pinyinOrder_firstBlockAndScrollAgree_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("block");
        QTest::addColumn<QStringList>("keys");
        const QStringList byTitle{"R1", "R2", "R9", "R3", "R8", "R5", "R6", "R4", "R7"};
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("title, blocks of 2") << " ORDER BY ARCHIVE_NAME, ARCHIVE_RECORD_ID" << 2
                                                                << byTitle;
            row("title, one block") << " ORDER BY ARCHIVE_NAME, ARCHIVE_RECORD_ID" << 50
                                                              << byTitle;
            row("title descending after an alias") << " ORDER BY A.ARCHIVE_NAME DESC, A.ARCHIVE_RECORD_ID" << 3
                << QStringList{"R7", "R4", "R6", "R5", "R8", "R3", "R2", "R9", "R1"};
            row("volume number (the indexed order)") << " ORDER BY ARCHIVE_ID, ARCHIVE_RECORD_ID" << 4
                << QStringList{"R1", "R2", "R9", "R3", "R8", "R5", "R6", "R4", "R7"};
            // A number first: only the text items take the collation.
            row("a number, then the title") << " ORDER BY A.NUMBER_FIELD1 DESC, A.ARCHIVE_NAME ASC, A.ARCHIVE_RECORD_ID"
                << 2 << byTitle;
        });
    }
    void pinyinOrder_firstBlockAndScrollAgree()
    {
        QFETCH(QString, order);
        QFETCH(int, block);
        QFETCH(QStringList, keys);
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        addVolumes();
        TQXQuery query;
        query.FetchBlockSize = block;
        query.SetFastFirstBlock(true, "ARCHIVE_RECORD_ID");
        query.SetSql("SELECT A.ARCHIVE_RECORD_ID, A.ARCHIVE_NAME FROM QX_ARCHIVE_MASTER_TABLE A "
                     "WHERE A.ARCHIVE_TYPE_ID = ?" + order,
                     {"001"});
        query.OpenQuery();
        QCOMPARE(column(query, "ARCHIVE_RECORD_ID"), keys.mid(0, block));
        QCOMPARE(query.ListedTexts("ARCHIVE_RECORD_ID"), keys);
        query.FetchAll();
        QCOMPARE(column(query, "ARCHIVE_RECORD_ID"), keys);
        // The one-off readers sort the same way.
        QSqlQuery plain = OpenSqlOnDatabase(QXDatabaseName,
                                            "SELECT A.ARCHIVE_RECORD_ID FROM QX_ARCHIVE_MASTER_TABLE A "
                                            "WHERE A.ARCHIVE_TYPE_ID = ?" + order,
                                            {"001"});
        QStringList read;
        while (plain.next())
            read << plain.value(0).toString();
        QCOMPARE(read, keys);
    }

    // The statement keeps what is no text column of the schema as it stands.
    void inTextOrder_leavesOtherItems_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        const QString c = TextOrderCollation(TDialect(TDbKind::SQLite));
        QTest::newRow("no order") << "SELECT * FROM QX_ARCHIVE_MASTER_TABLE" << "SELECT * FROM QX_ARCHIVE_MASTER_TABLE";
        QTest::newRow("numbers and dates") << "SELECT * FROM T ORDER BY ORDER_ID, DATE_FIELD1 DESC"
                                           << "SELECT * FROM T ORDER BY ORDER_ID, DATE_FIELD1 DESC";
        QTest::newRow("a column of no schema table") << "SELECT * FROM NUMS ORDER BY T, N"
                                                     << "SELECT * FROM NUMS ORDER BY T, N";
        QTest::newRow("an inner order, words holding ORDER")
            << "SELECT * FROM (SELECT FIELD_ORDER FROM X ORDER BY FIELD_NAME) S WHERE S.NOTE = 'ORDER BY NOTE'"
            << "SELECT * FROM (SELECT FIELD_ORDER FROM X ORDER BY FIELD_NAME) S WHERE S.NOTE = 'ORDER BY NOTE'";
        QTest::newRow("a distinct list") << "SELECT DISTINCT USE_NAME FROM SYS_USER_TABLE ORDER BY USE_NAME"
                                         << "SELECT DISTINCT USE_NAME FROM SYS_USER_TABLE ORDER BY USE_NAME";
        QTest::newRow("an expression") << "SELECT * FROM T ORDER BY UPPER(USE_NAME), USE_ID"
                                       << "SELECT * FROM T ORDER BY UPPER(USE_NAME), USE_ID" + c;
        QTest::newRow("the last order only, spacing kept")
            << "SELECT (SELECT MAX(NOTE) FROM X ORDER BY NOTE) FROM T  order by  B.LEND_ID,B.ARCHIVE_NAME desc"
            << "SELECT (SELECT MAX(NOTE) FROM X ORDER BY NOTE) FROM T  order by  B.LEND_ID" + c + ",B.ARCHIVE_NAME" + c
                   + " desc";
    }
    void inTextOrder_leavesOtherItems()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(InTextOrder(sql, TDialect(TDbKind::SQLite)), expected);
    }

    // The first screen of a volume list walks the index in the same order
    // instead of sorting the whole type.
    void volumeNumberOrder_servedByTheIndex_data() { QxTest::AddBackendRows(); }
    void volumeNumberOrder_servedByTheIndex()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        addVolumes();
        if (db.IsPostgres())
            exec("SET enable_seqscan = off");
        // As the record set runs it: the limit of the first block after the order.
        // The filter is one no index serves, as for a type that holds most of
        // the list (a few rows of a small type are sorted through the type index).
        const QString sql = InTextOrder("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID || '' LIKE '0%' "
                                        "ORDER BY ARCHIVE_ID, ARCHIVE_RECORD_ID",
                                        TDialect::ForConnection(QXDatabaseName))
            + " LIMIT 256";
        const QString plan = planOf(sql, db.IsPostgres());
        QVERIFY2(plan.contains("archive_id_pinyin_index", Qt::CaseInsensitive), qPrintable(plan));
        if (db.IsPostgres())
            exec("RESET enable_seqscan");
    }

    // A jump far into a volume list walks the order's values to its place: the
    // index holds the whole order and the type, so the walk never visits the rows.
    void farJump_walksTheIndexAlone_data() { QxTest::AddBackendRows(); }
    void farJump_walksTheIndexAlone()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        addVolumes();
        if (db.IsPostgres()) {
            exec("VACUUM ANALYZE QX_ARCHIVE_MASTER_TABLE");
            exec("SET enable_seqscan = off");
        }
        const QString list = InTextOrder("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID >= '0' "
                                         "ORDER BY ARCHIVE_ID, ARCHIVE_RECORD_ID",
                                         TDialect::ForConnection(QXDatabaseName));
        const TListOrder order(list, {}, {"ARCHIVE_RECORD_ID", "ARCHIVE_ID"}, "ARCHIVE_RECORD_ID",
                               TDialect::ForConnection(QXDatabaseName).Kind());
        const QString walk = InTextOrder(order.OrderValuesAt(3, 256).Sql, TDialect::ForConnection(QXDatabaseName));
        const QString plan = planOf(walk, db.IsPostgres());
        QVERIFY2(plan.contains(db.IsPostgres() ? "Index Only Scan using qx_archive_master_table_archive_id_pinyin_index"
                                               : "COVERING INDEX QX_ARCHIVE_MASTER_TABLE_ARCHIVE_ID_PINYIN_INDEX"),
                 qPrintable(walk + "\n" + plan));
        if (db.IsPostgres())
            exec("RESET enable_seqscan");
    }
};

QX_TEST_GUILESS_MAIN(TestTextOrder)
#include "test_textorder.moc"
