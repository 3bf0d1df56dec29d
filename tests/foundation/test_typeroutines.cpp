// Archive-type conditions and paths, program names, stored pictures, the
// lending status choice and the value pick lists.
#include "DialectUnit.h"
#include "MessageRecorder.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include "SqlHelpers.h"
#include "SysRoutinesUnit.h"
#include "TestDatabase.h"
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QTest>

namespace {

using QxTest::Exec;

// A small type tree with records in a volume table joined to a lending table;
// both carry ARCHIVE_TYPE_ID, so an unqualified condition would be ambiguous.
void createTypeFixture()
{
    // QVERIFY returns from the function it stands in, which is why the fixtures are void. The
    // table has no foreign key on PRIOR_ID, so orphans and a cycle can be stored.
    QVERIFY(Exec("CREATE TABLE QX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID VARCHAR(16) NOT NULL PRIMARY KEY, "
                 "ARCHIVE_TYPE_NAME VARCHAR(20) NOT NULL, PRIOR_ID VARCHAR(16) NOT NULL)"));
    // Each row is id, name, parent id. G001, 003 and 004 have no row of their own. The path tests
    // rely on that: a missing G001 ends a path silently, while a missing 003 or 004 leaves an
    // empty name in front.
    const QList<QStringList> types = {
        {"001", "文书", "G001"},     {"001001", "永久", "001"},  {"001001001", "2020", "001001"},
        {"001002", "长期", "001"},   {"002", "科技", "G001"},     {"002001", "图纸", "002"},
        {"003001", "孤儿", "003"},   {"004001", "中层", "004"},   {"004001001", "底层", "004001"},
        {"900", "甲", "901"},        {"901", "乙", "900"}, // a cycle
        {"005", "一", "G001"},       {"005001", "二", "005"},     {"005001001", "三", "005001"},
        {"005001001001", "四", "005001001"},
    };
    for (const QStringList& t : types)
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_TYPE_TABLE VALUES (?, ?, ?)", {t[0], t[1], t[2]}));

    QVERIFY(Exec("CREATE TABLE QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID VARCHAR(20) NOT NULL PRIMARY KEY, "
                 "ARCHIVE_TYPE_ID VARCHAR(16) NOT NULL)"));
    QVERIFY(Exec("CREATE TABLE QX_ARCHIVE_LEND_TABLE (LEND_ID VARCHAR(20) NOT NULL PRIMARY KEY, "
                 "ARCHIVE_RECORD_ID VARCHAR(20) NOT NULL, ARCHIVE_TYPE_ID VARCHAR(16))"));
    // One volume for each of six types, so an expected subtree can be read off as a list of keys:
    // 001 covers V1 to V4, 002 covers V5 and V6.
    const QList<QStringList> volumes = {{"V1", "001"},    {"V2", "001001"}, {"V3", "001001001"},
                                        {"V4", "001002"}, {"V5", "002"},    {"V6", "002001"}};
    for (const QStringList& v : volumes) {
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE VALUES (?, ?)", {v[0], v[1]}));
        // The lending rows carry a type that disagrees with the volume's: only B's may decide.
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_LEND_TABLE VALUES (?, ?, ?)", {"L" + v[0], v[0], "999"}));
    }
}

// Runs a condition inside the join and returns the volume keys it lets through, sorted. The
// condition is glued straight onto "AND", so it has to bring its own leading blank.
QStringList volumesOf(const TSqlFragment& condition)
{
    const TSqlFragment sql =
        "SELECT B.ARCHIVE_RECORD_ID FROM QX_ARCHIVE_LEND_TABLE A, QX_ARCHIVE_MASTER_TABLE B "
        "WHERE (A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID) AND"
        + condition + " ORDER BY B.ARCHIVE_RECORD_ID";
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, sql.Sql, sql.Values);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Three programs for the name tests: 1 has a name without the marker 查询管理, 3 has one that ends in
// it, and 4 has a row whose name is empty. Program 9 is left out on purpose as the missing row.
void createProgramFixture()
{
    QVERIFY(Exec("CREATE TABLE SYS_PROGRAM_TABLE (COMPOSE_ID INT NOT NULL, PROGRAM_ID INT NOT NULL, "
                 "PROGRAM_NAME VARCHAR(30) NOT NULL, PRIMARY KEY (COMPOSE_ID, PROGRAM_ID))"));
    QVERIFY(Exec("INSERT INTO SYS_PROGRAM_TABLE VALUES (1, 1, ?)", {"档案类别资料录入编辑"}));
    QVERIFY(Exec("INSERT INTO SYS_PROGRAM_TABLE VALUES (1, 3, ?)", {"档案明细资料查询管理"}));
    QVERIFY(Exec("INSERT INTO SYS_PROGRAM_TABLE VALUES (1, 4, ?)", {""}));
}

QString storedProgramName(int group, int program)
{
    // Reads the raw column, suffix included, where GetProgramName would cut the name at its
    // marker.
    return QueryTextValue(QXDatabaseName, "SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE "
                                          "WHERE COMPOSE_ID = ? AND PROGRAM_ID = ?",
                          {group, program});
}

void createValueListFixture()
{
    // The key covers type and value together, so the same value may be listed under several types.
    QVERIFY(Exec("CREATE TABLE QX_TEXT_FIELD3_TABLE (ARCHIVE_TYPE_ID VARCHAR(16) NOT NULL, "
                 "TEXT_FIELD3 VARCHAR(50) NOT NULL, PRIMARY KEY (ARCHIVE_TYPE_ID, TEXT_FIELD3))"));
    // The A区 values go in as 2 before 1, so a sorted result cannot come from insertion order. Two
    // values hold % and _ as ordinary characters, to be told apart from the wildcards a user
    // types.
    for (const char* v : {"A区2号柜", "A区1号柜", "B区档案室", "50%档案", "x_y"})
        QVERIFY(Exec("INSERT INTO QX_TEXT_FIELD3_TABLE VALUES ('001', ?)", {QString::fromUtf8(v)}));
    // Belongs to type 002 and contains 号柜 too, so it would turn up in the lists of 001 if the type
    // filter were lost.
    QVERIFY(Exec("INSERT INTO QX_TEXT_FIELD3_TABLE VALUES ('002', ?)", {"A区9号柜"}));
    QVERIFY(Exec("CREATE TABLE QX_DETAIL_TEXT_FIELD12_TABLE (ARCHIVE_TYPE_ID VARCHAR(16) NOT NULL, "
                 "DETAIL_TEXT_FIELD12 VARCHAR(50) NOT NULL, PRIMARY KEY (ARCHIVE_TYPE_ID, DETAIL_TEXT_FIELD12))"));
    QVERIFY(Exec("INSERT INTO QX_DETAIL_TEXT_FIELD12_TABLE VALUES ('001', ?)", {"原件"}));
    QVERIFY(Exec("INSERT INTO QX_DETAIL_TEXT_FIELD12_TABLE VALUES ('001', ?)", {"复印件"}));
}

// Installs a pick dialog for one test and removes it afterwards.
struct PickDialogScope {
    // The requests in the order they came; a test reads their count to see whether a dialog was
    // opened at all.
    QList<TValuePickRequest> Requests;
    // The row to pick, counted from 0 in the request's Values; -1 stands for cancel. It is read
    // when the dialog is called, so a test can change it between two picks.
    int Answer = -1;
    // The callback keeps a pointer to this object, so the object must stay where it was built for
    // as long as the callback is installed.
    PickDialogScope()
    {
        SetValuePickDialog([this](const TValuePickRequest& r) {
            Requests << r;
            return Answer;
        });
    }
    // Takes the callback out before the object it points to is gone, also when a failed check
    // returns early from the test.
    ~PickDialogScope() { SetValuePickDialog({}); }
};

// Type ids that sit at the edges of code-point order: the highest character
// last (its range ends where the next-but-last character steps up), every
// character the highest (no end), the last character before the surrogates,
// letters of both cases, LIKE's wildcards, Chinese, and ids shorter or longer
// than their level.
const QString Top = QString::fromUcs4(U"01\U0010FFFF");
// Three characters but six UTF-16 units, since each lies above the basic plane. Code that steps or
// cuts by units instead of characters goes wrong here.
const QString AllTop = QString::fromUcs4(U"\U0010FFFF\U0010FFFF\U0010FFFF");
// U+D7FF is followed by the surrogates, which are no characters, so the next one to step up to is
// U+E000.
const QString BeforeSurrogates = QString::fromUcs4(U"00\uD7FF");

QStringList edgeVolumeTypes()
{
    // The order fixes the record keys, V01 for the first id up to V34 for the last. The expected
    // row counts in subtreeRange_sameRowsAsPrefix are counted from this list, so a new id may
    // change them.
    return {"001", "001001", "001001001", "001001001001", "0010", "00", "002", "001002",
            Top, Top + "001", Top + "001" + QString::fromUcs4(U"\U0010FFFF\U0010FFFF\U0010FFFF"), "02", "020",
            QString::fromUcs4(U"01\uFFFF"), QString::fromUcs4(U"01\uFFFF001"),
            AllTop, AllTop + "001", QString::fromUcs4(U"\U0010FFFF\U0010FFFF\uFFFF"),
            BeforeSurrogates, BeforeSurrogates + "001", QString::fromUcs4(U"00\uE000"), QString::fromUcs4(U"00\uD7FE"),
            "abc", "abc001", "ABC001", "abd", "0%_", "0%_001", "0ab001", "0%a",
            "文书档", "文书档001", "文书椅", "文书"};
}

// The volume table as the catalogue builds it, with its indexes; the type
// column in the given collation when one is named (a server whose own order
// is not the code points').
void createVolumeTable(const QString& typeCollation)
{
    const TSchemaTable* volumes = FindSchemaTable("QX_ARCHIVE_MASTER_TABLE");
    QVERIFY(volumes);
    const TDialect dialect = TDialect::ForConnection(QXDatabaseName);
    QString create = SchemaCreateTableSql(*volumes, dialect);
    if (!typeCollation.isEmpty()) {
        // Finds the column by the exact text the schema code writes. Should that spelling change,
        // the check below fails instead of the test running without the collation.
        const qsizetype at = create.indexOf("ARCHIVE_TYPE_ID VARCHAR(16)");
        QVERIFY(at >= 0);
        // COLLATE has to follow the type directly. As this happens before the table is created, a
        // PostgreSQL index that names no collation for the column takes this one over.
        create.insert(at + qsizetype(strlen("ARCHIVE_TYPE_ID VARCHAR(16)")), " COLLATE " + typeCollation);
    }
    QVERIFY2(Exec(create), qPrintable(create));
    for (const TSchemaIndex& i : volumes->indexes)
        QVERIFY(Exec(SchemaCreateIndexSql(*volumes, i, dialect)));
    int n = 0;
    // Values in a braced list are evaluated from left to right, so ++n has run before n is read
    // again: the first row is V01 with A1. Two digits keep the keys in insertion order when sorted
    // as text.
    for (const QString& type : edgeVolumeTypes())
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID) "
                     "VALUES (?, ?, ?)",
                     {QString("V%1").arg(++n, 2, 10, QChar('0')), type, QString("A%1").arg(n)}));
}

QStringList volumesWhere(const TSqlFragment& condition)
{
    // The text ends in a bare WHERE, so the condition must start with a blank.
    const TSqlFragment sql = "SELECT ARCHIVE_RECORD_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE" + condition
        + " ORDER BY ARCHIVE_RECORD_ID";
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, sql.Sql, sql.Values);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The statement's plan, its values written in as literals (PostgreSQL cannot prepare an EXPLAIN).
QString planOf(const TSqlFragment& statement)
{
    QSqlDatabase db = QSqlDatabase::database(QXDatabaseName);
    const bool pg = TDialect::ForConnection(QXDatabaseName).IsPostgres();
    QString sql = statement.Sql;
    for (const QVariant& v : statement.Values) {
        QSqlField f("v", QMetaType(QMetaType::QString));
        f.setValue(v);
        // Each pass replaces the first question mark left, so values go in by position. This holds
        // for values that contain no question mark themselves. The driver adds the quotes and
        // doubles those inside the text.
        sql.replace(sql.indexOf('?'), 1, db.driver()->formatValue(f));
    }
    QSqlQuery q(db);
    // With so few rows PostgreSQL would read the whole table whatever indexes exist. Turning
    // sequential scans off shows whether an index can serve the condition at all.
    if (pg)
        q.exec("SET enable_seqscan = off");
    QString plan;
    // The plan's text is in column 0 on PostgreSQL and in column 3, the detail, on SQLite. A
    // statement that fails leaves the plan empty, so the callers' search for an index name fails
    // and shows it.
    if (q.exec((pg ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + sql))
        while (q.next())
            plan += q.value(pg ? 0 : 3).toString() + '\n';
    // The setting belongs to the session and would otherwise steer later statements on the same
    // connection.
    if (pg)
        q.exec("SET enable_seqscan = on");
    return plan;
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows of each from the slot of the same
// name ending in _data. Dialogs and viewers are installed through global setters, so a test that
// sets one has to clear it again before its captured locals go away.
class TestTypeRoutines : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so defaults changed by one row do not reach the
    // next.
    void init() { ResetRuntimeDefaults(); }

    // ---- type subtree conditions ----

    void subtreeCondition_selectsExactlyTheSubtree_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QStringList>("volumes");
        // Depth counts levels from 0 and each level takes three characters: 001 is depth 0, 001001
        // depth 1, 001001001 depth 2.
        QxTest::ForEachBackend([](const QxTest::TBackendRow& row) {
            row("top level") << "001" << 0 << QStringList{"V1", "V2", "V3", "V4"};
            row("second level") << "001001" << 1 << QStringList{"V2", "V3"};
            row("leaf") << "001001001" << 2 << QStringList{"V3"};
            row("sibling subtree") << "002" << 0 << QStringList{"V5", "V6"};
            // The type table knows 003001 below it, but no volume has a type starting with 003.
            row("type without records") << "003" << 0 << QStringList{};
            // Were the id pasted into the statement, its OR would select the whole table. Bound as
            // a value, it matches nothing.
            row("quote in id") << "001' OR '1'='1" << 0 << QStringList{};
        });
    }
    void subtreeCondition_selectsExactlyTheSubtree()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, typeId);
        QFETCH(int, depth);
        QFETCH(QStringList, volumes);
        createTypeFixture();
        TMessageRecorder rec;

        const TSqlFragment byDepth = BuildTypeIdCondition(typeId, depth, "B");
        // Only the first value is checked, which leaves room for further ones such as the end of a
        // range.
        QCOMPARE(byDepth.Values.value(0), QVariant(typeId)); // bound, never in the text
        QVERIFY(!byDepth.Sql.contains(typeId));
        // The callers append the condition directly to AND or WHERE.
        QVERIFY(byDepth.Sql.startsWith(' '));
        // The lending rows carry type 999, so a condition that read A's column would return
        // nothing where volumes are expected.
        QCOMPARE(volumesOf(byDepth), volumes);
        // This variant is given no depth, so it is tried only with ids made of whole levels of
        // three characters. The id with the quotes has 14 characters and is left out.
        if (typeId.length() % 3 == 0)
            QCOMPARE(volumesOf(BuildTypeIdConditionFor(typeId, "B")), volumes);

        // Without alias the condition reads the one table's own column.
        const TSqlFragment plain = BuildTypeIdCondition(typeId, depth);
        const TSqlFragment sql = "SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE" + plain;
        QCOMPARE(int(QueryNumberValue(QXDatabaseName, sql.Sql, sql.Values)), int(volumes.size()));
    }

    // The range gives the rows of the plain prefix comparison at every level,
    // also where the database's own text order is not the code points', and
    // the type index serves it.
    void subtreeRange_sameRowsAsPrefix_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("collation");
        QxTest::ForEachBackend([](const QxTest::TBackendRow& row) {
            row("database order") << QString();
            // A language order differs from code points: it puts abc and ABC side by side before
            // abd, while code points put ABC before all lower-case ids. A range compared in the
            // column's own order could take in other rows. The name holds hyphens and so needs its
            // double quotes.
            if (row.Backend() == "postgres")
                row("language order column") << QString("\"en-x-icu\"");
        });
    }
    void subtreeRange_sameRowsAsPrefix()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, collation);
        createVolumeTable(collation);
        const TDialect dialect = TDialect::ForConnection(QXDatabaseName);
        struct TCase {
            QString id;
            int depth;
            int expected; // rows, so that no case passes by matching nothing
        };
        // Counted from edgeVolumeTypes. 001 at depth 0 takes six ids, among them 0010, whose first
        // three characters fit. 00 takes only itself, because the three-character start of a
        // longer id never equals two characters. 0010 at depth 0 takes nothing, being longer than
        // the three characters compared. 0%_ takes two; read as a LIKE pattern it would also take
        // 0%a and 0ab001.
        const QList<TCase> cases = {
            {"001", 0, 6},  {"001001", 1, 3},         {"001001001", 2, 2},  {"001001001001", 3, 1},
            {"002", 0, 1},  {Top, 0, 3},              {Top + "001", 1, 2},  {AllTop, 0, 2},
            {AllTop + "001", 1, 1}, {BeforeSurrogates, 0, 2}, {"abc", 0, 2}, {"ABC", 0, 1},
            {"0%_", 0, 2},  {"文书档", 0, 2},          {"00", 0, 1},         {"0010", 0, 0},
            {"099", 0, 0},
        };
        for (const TCase& c : cases) {
            const TSqlFragment range = BuildTypeIdCondition(c.id, c.depth);
            // The yardstick: cut the column to the length of the level and compare for equality.
            // At depth 1 that is 3 * (1 + 1) = 6 characters, so 001001001 is cut to 001001 and
            // belongs to the subtree.
            const TSqlFragment prefix(" " + dialect.Substring("ARCHIVE_TYPE_ID", 1, 3 * (c.depth + 1)) + " = ?", {c.id});
            const QStringList rows = volumesWhere(range);
            QCOMPARE(rows, volumesWhere(prefix));
            QCOMPARE(int(rows.size()), c.expected);
        }
        // A count and a sum need no order, so nothing but the condition itself gives the planner a
        // reason to choose an index.
        const TSqlFragment footer = "SELECT COUNT(*), SUM(NUMBER_FIELD1) FROM QX_ARCHIVE_MASTER_TABLE WHERE"
            + BuildTypeIdCondition("001001", 1);
        // PostgreSQL folds unquoted names to lower case, so the plan is raised to capitals before
        // the search. The name looked for is not part of the name of the index on ARCHIVE_ID, so
        // that one cannot pass for it.
        const QString plan = planOf(footer).toUpper();
        QVERIFY2(plan.contains("QX_ARCHIVE_MASTER_TABLE_INDEX"), qPrintable(plan));
    }

    // A list's subtree on SQLite: a small subtree is read through the type
    // index, a large one along the order's index, so that its first screen
    // needs no sort of the whole subtree; the rows are the same either way.
    void subtreeListCondition_data() { QxTest::AddBackendRows(); }
    void subtreeListCondition()
    {
        QX_OPEN_TEST_DB(db);
        createVolumeTable({});
        // One statement counts X from 1 to LargeSubtreeRows and adds a volume for each number. No
        // edge id starts with 003, so 003 and 003001 both hold exactly that many rows.
        QVERIFY(Exec("WITH RECURSIVE S(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM S WHERE X < ?) "
                     "INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID) "
                     "SELECT 'L' || X, '003001', 'B' || X FROM S",
                     {LargeSubtreeRows}));
        const TDialect dialect = TDialect::ForConnection(QXDatabaseName);
        struct TCase {
            QString id;
            int depth;
            const char* index; // on SQLite
        };
        // 003 and 003001 are the large subtree seen from two levels. 001 has the six rows of the
        // edge list and stands for the small one.
        for (const TCase& c : {TCase{"003", 0, "_ARCHIVE_ID_INDEX"}, TCase{"003001", 1, "_ARCHIVE_ID_INDEX"},
                               TCase{"001", 0, "QX_ARCHIVE_MASTER_TABLE_INDEX"}}) {
            const TSqlFragment list = BuildSubtreeListCondition("QX_ARCHIVE_MASTER_TABLE", c.id, c.depth);
            const TSqlFragment prefix(" " + dialect.Substring("ARCHIVE_TYPE_ID", 1, 3 * (c.depth + 1)) + " = ?", {c.id});
            QCOMPARE(volumesWhere(list), volumesWhere(prefix));
            // The choice of index is checked on SQLite alone; for PostgreSQL the comparison of the
            // rows above is the whole test.
            if (dialect.IsSQLite()) {
                // The statement does not go through InTextOrder, so it sorts by the plain column
                // order. The index named _ARCHIVE_ID_INDEX has to serve it; the pinyin index has a
                // name that does not contain this text.
                const QString plan = planOf("SELECT * FROM QX_ARCHIVE_MASTER_TABLE WHERE" + list
                                            + " ORDER BY ARCHIVE_ID, ARCHIVE_RECORD_ID LIMIT 256");
                QVERIFY2(plan.contains(c.index), qPrintable(c.id + ": " + plan));
            }
        }
    }

    void subtreeRange_upperBound_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("upper");
        QTest::newRow("plain") << "001" << "002";
        // U+10FFFF cannot step up, so it is dropped and the character before it steps instead: 01
        // becomes 02.
        QTest::newRow("highest last") << Top << "02";
        // No character is left to step up, and the empty result means that the range has no upper
        // end.
        QTest::newRow("all highest") << AllTop << "";
        QTest::newRow("before the surrogates") << BeforeSurrogates << QString::fromUcs4(U"00\uE000");
        // U+20000 takes two UTF-16 units but steps up as one character, to U+20001.
        QTest::newRow("above the basic plane") << QString::fromUcs4(U"0\U00020000") << QString::fromUcs4(U"0\U00020001");
        QTest::newRow("empty") << "" << "";
    }
    void subtreeRange_upperBound()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, upper);
        QCOMPARE(TypeIdUpperBound(prefix), upper);
    }

    // ---- type path ----

    void typePath_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("warned");
        QxTest::ForEachBackend([](const QxTest::TBackendRow& row) {
            row("no row") << "777" << "" << false;
            // The parent G001 has no row either, yet the path starts without a blank, unlike the
            // path of 003001 below.
            row("top level") << "001" << "文书" << false;
            row("third level") << "001001001" << "文书 永久 2020" << false;
            row("fourth level") << "005001001001" << "一 二 三 四" << false;
            // The missing parent counts as an empty name, and the blank that joins the names stays
            // in front.
            row("missing parent") << "003001" << " 孤儿" << false;
            row("missing grandparent") << "004001001" << " 中层 底层" << false;
            // The walk goes up from 900: 甲, 乙, 甲, 乙. It stops after four names and reports once;
            // written from the top down this reads 乙 甲 乙 甲.
            row("cycle") << "900" << "乙 甲 乙 甲" << true;
        });
    }
    void typePath()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, typeId);
        QFETCH(QString, path);
        QFETCH(bool, warned);
        createTypeFixture();
        TMessageRecorder rec;
        QCOMPARE(GetArchiveTypePath(typeId), path);
        QCOMPARE(rec.Messages.size(), warned ? 1 : 0);
        // The message has to name the type the path was asked for, so that the user can find the
        // faulty row.
        if (warned)
            QVERIFY(rec.LastText().contains(typeId));
    }

    void typePath_fiveLevelsIsReported_data() { QxTest::AddBackendRows(); }
    void typePath_fiveLevelsIsReported()
    {
        QX_OPEN_TEST_DB(db);
        createTypeFixture();
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_TYPE_TABLE VALUES (?, ?, ?)",
                     {"005001001001001", "五", "005001001001"}));
        TMessageRecorder rec;
        // The walk starts at the type itself and holds four names, so it is the topmost one, 一,
        // that is lost, and the loss is reported.
        QCOMPARE(GetArchiveTypePath("005001001001001"), QString("二 三 四 五"));
        QCOMPARE(rec.Messages.size(), 1);
    }

    void typeIdPrefix_data()
    {
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("deep") << "001002003" << "001";
        QTest::newRow("top") << "002" << "002";
        // An id shorter than one level comes back whole.
        QTest::newRow("short") << "01" << "01";
        QTest::newRow("empty") << "" << "";
    }
    void typeIdPrefix()
    {
        QFETCH(QString, typeId);
        QFETCH(QString, prefix);
        QCOMPARE(GetTypeIdPrefix(typeId), prefix);
    }

    // ---- program names ----

    void programName_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<int>("program");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("name");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("cut at marker") << 3 << "查询管理" << "档案明细资料";
            row("no marker in name") << 1 << "查询管理" << "档案类别资料录入编辑";
            // A plain search finds an empty text at position 0, which would cut the name to
            // nothing; the name has to come back whole instead.
            row("empty marker") << 3 << "" << "档案明细资料查询管理";
            // The cut is made where the marker starts, and what follows it is dropped too:
            // 档案明细资料查询管理 cut at 资料 leaves 档案明细.
            row("first occurrence") << 3 << "资料" << "档案明细";
            row("missing row") << 9 << "查询管理" << "";
        });
    }
    void programName()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, program);
        QFETCH(QString, marker);
        QFETCH(QString, name);
        createProgramFixture();
        QCOMPARE(GetProgramName(1, program, marker), name);
    }

    void renameProgram_widthInGbkBytes_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("renamed");
        // A Chinese character takes two bytes in GBK, so 11 * 2 = 22 and the suffix 查询管理 adds 4 *
        // 2 = 8, which makes exactly the 30 of the column. Counted in characters it would be only
        // 15, so a limit on characters would let the longer rows below through.
        const QString eleven = QString("文").repeated(11); // 22 bytes + 8 for the suffix
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("short") << QString("文件") << true;
            row("exactly 30 bytes") << eleven << true;
            // 1 + 22 + 8 = 31, the smallest width that is refused.
            row("31 bytes") << ("A" + eleven) << false;
            row("32 bytes") << (eleven + "文") << false;
            // ASCII takes one byte each: 22 + 8 = 30, which still fits although the name has twice
            // as many characters as the Chinese one.
            row("22 ASCII") << QString(22, 'x') << true;
            row("quote") << QString("O'文") << true;
        });
    }
    void renameProgram_widthInGbkBytes()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, newName);
        QFETCH(bool, renamed);
        createProgramFixture();
        TMessageRecorder rec;
        QCOMPARE(RenameProgram(newName, 1, 3, "查询管理"), renamed);
        // The new name is stored with the marker appended; a refused one leaves the old text in
        // place.
        QCOMPARE(storedProgramName(1, 3), renamed ? newName + "查询管理" : QString("档案明细资料查询管理"));
        if (renamed)
            QCOMPARE(GetProgramName(1, 3, "查询管理"), newName);
        QCOMPARE(storedProgramName(1, 1), QString("档案类别资料录入编辑")); // other rows untouched
        // A name that is too long is reported through the return value alone, with no message to
        // the user.
        QVERIFY(rec.IsEmpty());
    }

    void renameProgram_missingOrEmptyRowWritesNothing_data() { QxTest::AddBackendRows(); }
    void renameProgram_missingOrEmptyRowWritesNothing()
    {
        QX_OPEN_TEST_DB(db);
        createProgramFixture();
        // Program 9 has no row and program 4 has one with an empty name; both are refused.
        QVERIFY(!RenameProgram("文件", 1, 9, "查询管理"));
        QVERIFY(!RenameProgram("文件", 1, 4, "查询管理"));
        // Still the three rows of the fixture, so the refused rename of program 9 has not inserted
        // one.
        QCOMPARE(int(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM SYS_PROGRAM_TABLE")), 3);
        QCOMPARE(storedProgramName(1, 4), QString());
    }

    // The seeded program and value tables of a new database.
    void createdSchema_programAndValueList_data() { QxTest::AddBackendRows(); }
    void createdSchema_programAndValueList()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        QCOMPARE(GetProgramName(1, 3, "查询管理"), QString("档案明细资料"));
        const QString longest = QString("卷").repeated(11);
        QVERIFY(RenameProgram(longest, 1, 3, "查询管理"));
        QCOMPARE(GetProgramName(1, 3, "查询管理"), longest);
        // A twelfth character makes 24 + 8 = 32 bytes. The name read back afterwards is still the
        // one of eleven.
        QVERIFY(!RenameProgram(longest + "卷", 1, 3, "查询管理"));
        QCOMPARE(GetProgramName(1, 3, "查询管理"), longest);

        QVERIFY(Exec("INSERT INTO QX_DETAIL_TEXT_FIELD7_TABLE (ARCHIVE_TYPE_ID, DETAIL_TEXT_FIELD7) VALUES (?, ?)",
                     {"001", "机密"}));
        QVERIFY(Exec("INSERT INTO QX_DETAIL_TEXT_FIELD7_TABLE (ARCHIVE_TYPE_ID, DETAIL_TEXT_FIELD7) VALUES (?, ?)",
                     {"002", "秘密"}));
        PickDialogScope dialog;
        dialog.Answer = 0;
        QString value, picked;
        // The value starts empty, which lists the whole of type 001. Its only entry is 机密, so
        // answer 0 picks that; 秘密 belongs to 002.
        PickDetailTextField7Value(value, picked, "密级", "001");
        QCOMPARE(value, QString("机密"));
        QCOMPARE(picked, QString("0"));
    }

    // ---- stored pictures ----

    void storedPicture_data() { QxTest::AddBackendRows(); }
    void storedPicture()
    {
        QX_OPEN_TEST_DB(db);
        const QString blob = db.IsPostgres() ? "BYTEA" : "BLOB";
        QVERIFY(Exec("CREATE TABLE QX_MARCHIVE_DETAIL_PICTURE_TABLE (PICTURE_RECORD_ID VARCHAR(20) NOT NULL, "
                     "PICTURE_SAVE_NAME " + blob + " NULL)"));
        // The length is given because the data holds a zero byte: taken as a C string it would end
        // after three bytes. Three bytes, the zero, the 01 and the four letters make 9.
        const QByteArray bytes("\xFF\xD8\xFF\x00\x01jpeg", 9);
        QVERIFY(Exec("INSERT INTO QX_MARCHIVE_DETAIL_PICTURE_TABLE VALUES (?, ?)", {"P1", bytes}));
        // Three ways to have no picture, which must look the same to the user: P2 stores an empty
        // value, P3 stores NULL, and P9, asked for below, has no row.
        QVERIFY(Exec("INSERT INTO QX_MARCHIVE_DETAIL_PICTURE_TABLE VALUES (?, ?)", {"P2", QByteArray()}));
        QVERIFY(Exec("INSERT INTO QX_MARCHIVE_DETAIL_PICTURE_TABLE (PICTURE_RECORD_ID) VALUES (?)", {"P3"}));

        struct Shown { QString caption, extension; QByteArray picture; };
        QList<Shown> shown;
        // The viewer writes into a local list by reference, so it has to be removed before the
        // test ends.
        SetStoredPictureViewer([&](const QString& c, const QString& e, const QByteArray& p) { shown << Shown{c, e, p}; });
        TMessageRecorder rec;
        const auto statement = [](const QString& id) {
            return TSqlFragment("SELECT * FROM QX_MARCHIVE_DETAIL_PICTURE_TABLE WHERE PICTURE_RECORD_ID = ?", {id});
        };

        ShowStoredPicture("图片显示窗口", "合同.jpg", statement("P1"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].caption, QString("图片显示窗口"));
        // The extension is taken from the file name, with its dot and in capitals: 合同.jpg gives
        // .JPG.
        QCOMPARE(shown[0].extension, QString(".JPG"));
        QCOMPARE(shown[0].picture, bytes);
        QVERIFY(rec.IsEmpty());

        for (const char* id : {"P2", "P3", "P9"}) {
            // Cleared on each pass, so that the comparison below proves exactly one message for
            // this id.
            rec.Clear();
            ShowStoredPicture("图片显示窗口", "a.bmp", statement(id));
            QCOMPARE(rec.Texts(), QStringList{"没有图片"});
        }
        // Still the one call for P1: the viewer is not opened when there is nothing to show.
        QCOMPARE(shown.size(), 1);
        SetStoredPictureViewer({});
    }

    // ---- lending status ----

    void lendStatus_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("condition");
        // The condition begins with a blank, to follow WHERE directly, and ends with @, where the
        // user of the text cuts it off.
        QTest::newRow("out") << true << "未归还" << "未归还" << " (RETURN_DATE IS NULL)@";
        QTest::newRow("returned") << true << "已归还" << "已归还" << " (NOT(RETURN_DATE IS NULL))@";
        // The dialog fills in a choice but returns false, so both texts must keep the values they
        // came with.
        QTest::newRow("cancel") << false << "未归还" << "before" << "keep";
    }
    void lendStatus()
    {
        QFETCH(bool, ok);
        QFETCH(QString, chosen);
        QFETCH(QString, status);
        QFETCH(QString, condition);
        // The dialog hands its choice back through the reference and tells by its result whether
        // the user confirmed it.
        SetLendStatusDialog([&](QString& c) {
            c = chosen;
            return ok;
        });
        QString s = "before", c = "keep";
        PickLendStatusFilter(s, c);
        QCOMPARE(s, status);
        QCOMPARE(c, condition);
        SetLendStatusDialog({});
    }

    // The ready condition works as the WHERE text of the lending list.
    void lendStatus_conditionSelects_data() { QxTest::AddBackendRows(); }
    void lendStatus_conditionSelects()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(Exec("CREATE TABLE QX_ARCHIVE_LEND_TABLE (LEND_ID VARCHAR(20) NOT NULL, RETURN_DATE DATE NULL)"));
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_LEND_TABLE VALUES ('L1', NULL)"));
        // L1 has no return date and L2 has one, so each of the two conditions finds exactly one
        // row.
        QVERIFY(Exec("INSERT INTO QX_ARCHIVE_LEND_TABLE VALUES ('L2', ?)", {QDate(2024, 5, 6)}));
        for (const QString& chosen : {LendStatusOut, LendStatusReturned}) {
            SetLendStatusDialog([&](QString& c) {
                c = chosen;
                return true;
            });
            QString s, c;
            PickLendStatusFilter(s, c);
            // Cuts off the closing @, which is not SQL, and keeps the leading blank that separates
            // the condition from WHERE.
            const QString where = c.left(c.indexOf('@'));
            QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT LEND_ID FROM QX_ARCHIVE_LEND_TABLE WHERE" + where),
                     chosen == LendStatusOut ? QString("L1") : QString("L2"));
        }
        SetLendStatusDialog({});
    }

    // ---- value pick lists ----

    void valueList_filtering_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("values");
        // The values of type 001 in sorted order. A区9号柜 is missing because it belongs to 002.
        const QStringList all = {"50%档案", "A区1号柜", "A区2号柜", "B区档案室", "x_y"};
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("empty lists all of the type") << "" << all;
            row("contains") << "号柜" << QStringList{"A区1号柜", "A区2号柜"};
            // The underscore stands for one character, so 区_号 finds 区1号 and 区2号.
            row("underscore is a wildcard") << "区_号" << QStringList{"A区1号柜", "A区2号柜"};
            row("percent is a wildcard") << "%" << all;
            // SQLite's LIKE ignores the case of ASCII letters by itself while PostgreSQL's does
            // not; both have to give the same list.
            row("letters ignore case") << "a区" << QStringList{"A区1号柜", "A区2号柜"};
            row("quote") << "'" << QStringList{};
            row("backslash is plain") << "\\" << QStringList{};
            // PostgreSQL's LIKE takes a backslash as its escape character by default, SQLite's has
            // none. Read as an escape, this text would look for a plain underscore and find x_y.
            // As an ordinary character it finds nothing, on both back ends.
            row("backslash escapes nothing") << "\\_" << QStringList{};
            row("no match") << "不存在" << QStringList{};
        });
    }
    void valueList_filtering()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, typed);
        QFETCH(QStringList, values);
        createValueListFixture();
        QCOMPARE(ValueListMatches(false, 3, "001", typed), values);
    }

    // Each of the twenty-four members reads its own column's list, in the program's schema.
    void valueList_everyMemberReadsItsOwnTable_data() { QxTest::AddBackendRows(); }
    void valueList_everyMemberReadsItsOwnTable()
    {
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        using TPick = void (*)(QString&, QString&, const QString&, const QString&);
        // Ties each function to the column it has to read: detail tells the document columns from
        // the volume columns, number is the one in the column's name.
        struct Member { TPick pick; bool detail; int number; };
        const Member members[] = {
            {PickTextField1Value, false, 1},
            {PickTextField2Value, false, 2},
            {PickTextField3Value, false, 3},
            {PickTextField4Value, false, 4},
            {PickTextField5Value, false, 5},
            {PickTextField6Value, false, 6},
            {PickTextField7Value, false, 7},
            {PickTextField8Value, false, 8},
            {PickTextField9Value, false, 9},
            {PickTextField10Value, false, 10},
            {PickTextField11Value, false, 11},
            {PickTextField12Value, false, 12},
            {PickDetailTextField1Value, true, 1},
            {PickDetailTextField2Value, true, 2},
            {PickDetailTextField3Value, true, 3},
            {PickDetailTextField4Value, true, 4},
            {PickDetailTextField5Value, true, 5},
            {PickDetailTextField6Value, true, 6},
            {PickDetailTextField7Value, true, 7},
            {PickDetailTextField8Value, true, 8},
            {PickDetailTextField9Value, true, 9},
            {PickDetailTextField10Value, true, 10},
            {PickDetailTextField11Value, true, 11},
            {PickDetailTextField12Value, true, 12},
        };
        auto column = [](bool detail, int n) { return QString(detail ? "DETAIL_TEXT_FIELD%1" : "TEXT_FIELD%1").arg(n); };
        for (const Member& m : members) {
            const QString col = column(m.detail, m.number);
            const QString insert = "INSERT INTO QX_" + col + "_TABLE (ARCHIVE_TYPE_ID, " + col + ") VALUES (?, ?)";
            // The value contains the column's name, so a member that reads a neighbour's table
            // returns a text that gives the mix-up away.
            QVERIFY2(Exec(insert, {"001", col + "值"}), qPrintable(col));
            QVERIFY2(Exec(insert, {"002", col + "别类"}), qPrintable(col));
        }
        PickDialogScope dialog;
        dialog.Answer = 0;
        TMessageRecorder rec;
        for (const Member& m : members) {
            const QString col = column(m.detail, m.number);
            QString value, picked;
            m.pick(value, picked, "栏目", "001");
            QCOMPARE(value, col + "值");
            QCOMPARE(picked, QString("0"));
            // Exactly one value: the 别类 entry stored under type 002 must not be offered for 001.
            QCOMPARE(dialog.Requests.last().Values, QStringList{col + "值"});
        }
        QCOMPARE(dialog.Requests.size(), 24);
        QVERIFY(rec.IsEmpty());
    }

    void valueList_pickCancelAndNoMatch_data() { QxTest::AddBackendRows(); }
    void valueList_pickCancelAndNoMatch()
    {
        QX_OPEN_TEST_DB(db);
        createValueListFixture();
        PickDialogScope dialog;
        TMessageRecorder rec;

        // A pick replaces the value and sets the flag.
        dialog.Answer = 1;
        // The value serves both ways: the text typed so far is the filter, and the picked entry
        // replaces it.
        QString value = "号柜", picked;
        PickTextField3Value(value, picked, "存放位置", "001");
        // Answer 1 is the second entry of the filtered list, A区1号柜 and A区2号柜.
        QCOMPARE(value, QString("A区2号柜"));
        // The flag becomes "0" on a pick and is left alone otherwise, so it must be empty
        // beforehand to tell the two apart.
        QCOMPARE(picked, QString("0"));
        QCOMPARE(dialog.Requests.size(), 1);
        QCOMPARE(dialog.Requests[0].ColumnCaption, QString("存放位置"));
        QCOMPARE(dialog.Requests[0].Values, (QStringList{"A区1号柜", "A区2号柜"}));
        QCOMPARE(dialog.Requests[0].GridColorBgr, 0xFDFDEEu);

        // Cancel leaves both as they were.
        dialog.Answer = -1;
        // The pick above has replaced the text and set the flag, so both are put back before the
        // cancel is tried.
        value = "号柜";
        picked.clear();
        PickTextField3Value(value, picked, "存放位置", "001");
        QCOMPARE(value, QString("号柜"));
        QVERIFY(picked.isEmpty());
        QVERIFY(rec.IsEmpty());

        // Values of another top-level type never appear; no match warns without a dialog.
        value = "9号";
        PickTextField3Value(value, picked, "存放位置", "001");
        // The column's caption is built into the message. The text 9号 occurs only in A区9号柜, which
        // is stored under 002.
        QCOMPARE(rec.Texts(), QStringList{"不能找到符合查找条件的存放位置"});
        QCOMPARE(value, QString("9号"));
        QVERIFY(picked.isEmpty());
        // The pick and the cancel made two requests; the search without a match has added none.
        QCOMPARE(dialog.Requests.size(), 2);

        // The document members read their own tables.
        dialog.Answer = 0;
        value.clear();
        PickDetailTextField12Value(value, picked, "载体", "001");
        // A copy, because it is sorted further down while the request should keep the order that
        // was shown.
        QStringList listed = dialog.Requests.last().Values;
        QCOMPARE(dialog.Requests.last().ColumnCaption, QString("载体"));
        QCOMPARE(value, listed.first());
        // Only the set of values matters here, so the list is brought into code-point order, where
        // 原 comes before 复, whatever order the back end returned.
        listed.sort();
        QCOMPARE(listed, (QStringList{"原件", "复印件"}));
        QCOMPARE(picked, QString("0"));
    }
};

// Runs on a core application without a GUI, so dialogs and viewers can only be stood in for by
// callbacks. The class has Q_OBJECT and is defined in a .cpp file, which is why its moc output is
// included below.
QTEST_GUILESS_MAIN(TestTypeRoutines)
#include "test_typeroutines.moc"
