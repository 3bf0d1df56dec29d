// The schema catalogue and the database it builds, on every back end.
#include "DatabaseCreateUnit.h"
#include "DialectUnit.h"
#include "MessageRecorder.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

// The false keeps Qt from opening the connection by itself, so a closed connection shows up as a
// failed query.
QSqlDatabase testDb() { return QSqlDatabase::database(QXDatabaseName, false); }

// Table name -> upper-cased column names, as the database reports them.
QStringList dbColumns(bool postgres, const QString& table)
{
    QStringList out;
    QSqlQuery q(testDb());
    if (postgres) {
        q.prepare("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                  "AND table_name = ? ORDER BY ordinal_position");
        // PostgreSQL stores names written without quotes in lower case, so the catalogue's
        // upper-case name is lowered for the search and the answers are raised again.
        q.addBindValue(table.toLower());
        q.exec();
        while (q.next())
            out << q.value(0).toString().toUpper();
    } else {
        // The table name comes from the catalogue.
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        // In table_info column 0 is the position and column 1 the name; the rows come in the order
        // of the table's columns.
        while (q.next())
            out << q.value(1).toString().toUpper();
    }
    return out;
}

// Upper-casing lets one comparison with the catalogue names serve both back ends.
QSet<QString> dbTables(bool postgres)
{
    QSet<QString> out;
    QSqlQuery q(testDb());
    q.exec(postgres ? "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()"
                    : "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (q.next())
        out << q.value(0).toString().toUpper();
    return out;
}

// The result also holds the indexes a back end makes by itself for primary keys, so callers look
// for names in it and do not count it.
QSet<QString> dbIndexes(bool postgres)
{
    QSet<QString> out;
    QSqlQuery q(testDb());
    q.exec(postgres ? "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"
                    : "SELECT name FROM sqlite_master WHERE type = 'index'");
    while (q.next())
        out << q.value(0).toString().toUpper();
    return out;
}

// A table name cannot be bound as a value, so it goes into the SQL text; callers pass names from
// the catalogue or literals.
int rowCount(const QString& table)
{
    return QueryTextValue(QXDatabaseName, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// The probe tests use this connection name, apart from QXDatabaseName, and cleanup() drops it
// after every test.
const QString CreatedConnection = QStringLiteral("qxtest_created");
const QString AskedText = CreateDatabaseQuestion + QStringLiteral(" ?");

// An unknown name is left alone, so a test can drop its connection at its end and cleanup() can
// call this again.
void dropConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The handle lives in a block of its own because removeDatabase warns and leaves queries
        // unusable while a QSqlDatabase for that name still exists.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A fresh mixed-case name, as the program's own database name is.
QString newPgName() { return QStringLiteral("QxCreate_%1").arg(QRandomGenerator::global()->generate64(), 0, 16); }

// Host, port and password come from the test settings whichever user is given; only the role test
// passes another user.
TDatabaseTarget pgTarget(const QString& name, const QString& user = QxTest::PgParameter("user"))
{
    return TDatabaseTarget::Postgres(QxTest::PgParameter("host"), QxTest::PgParameter("port").toInt(), user,
                                     QxTest::PgParameter("password"), name);
}

// Asks the server's own list of databases. A connection that does not open gives false, the same
// answer as a missing database.
bool pgDatabaseExists(const QString& name)
{
    const QString conn = QStringLiteral("qxtest_pgcheck");
    bool found = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", conn);
        db.setHostName(QxTest::PgParameter("host"));
        db.setPort(QxTest::PgParameter("port").toInt());
        db.setUserName(QxTest::PgParameter("user"));
        // The connection goes to the postgres database, because the one asked about may not exist.
        db.setDatabaseName("postgres");
        if (db.open()) {
            QSqlQuery q(db);
            // The name is bound, so it is compared exactly, with its case and with any quote marks
            // in it, as in the test with a name that is no identifier.
            q.prepare("SELECT 1 FROM pg_database WHERE datname = ?");
            q.addBindValue(name);
            found = q.exec() && q.next();
        }
    }
    dropConnection(conn);
    return found;
}

// Drops what a test created on the server, whatever happened.
struct PgCleanup {
    QStringList databases;
    QStringList roles;
    // Being a destructor, this also runs when a failed check returns early from a test. Databases
    // go first, since PostgreSQL refuses to drop a role that still owns one. IF EXISTS allows a
    // name to be listed before it is created, and FORCE ends sessions that are still connected.
    ~PgCleanup()
    {
        for (const QString& d : databases)
            QxTest::PgAdminExec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(d));
        for (const QString& r : roles)
            QxTest::PgAdminExec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(r));
    }
};

// One place to create in, per back end; `gone()` tells that nothing of it is left.
struct CreateSpot {
    // Nothing is created here beyond the temporary folder, only the target is described. The
    // PostgreSQL name is handed to the cleanup at once, so it is dropped even if the test stops
    // halfway.
    explicit CreateSpot(const QString& backend)
    {
        if (backend == QLatin1String("postgres")) {
            target = pgTarget(newPgName());
            cleanup.databases << target.databaseName;
        } else {
            target = TDatabaseTarget::SQLiteFile(dir.filePath(QXServerDatabaseName + ".db"));
        }
    }
    bool gone() const
    {
        if (target.kind == TDbKind::PostgreSQL)
            return !pgDatabaseExists(target.databaseName);
        // The whole folder has to be empty, hidden entries included, so a half-built file or a
        // journal under another name counts as something left.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    }
    QTemporaryDir dir;
    TDatabaseTarget target;
    PgCleanup cleanup;
};

// Picks the query by the dialect of the created connection. The -1 for an unreadable count keeps a
// failure apart from a database with 0 tables.
int createdTableCount()
{
    QSqlQuery q(QSqlDatabase::database(CreatedConnection, false));
    const bool pg = TDialect::ForConnection(CreatedConnection).IsPostgres();
    q.exec(pg ? "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema()"
              : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// Tests of the schema itself work on QXDatabaseName: they open a database that has no tables yet
// and build them. The probe tests start from a TDatabaseTarget, let ProbeDatabase ask and build,
// and look at the result through CreatedConnection. A TMessageRecorder holds the answer given in
// advance and the messages that came up. Tests with a backend column run once per back end; the
// three named in PostgresCases use PostgreSQL alone.
class TestSchema : public QObject {
    Q_OBJECT
    Q_CLASSINFO("PostgresCases", "createSchema_constraintNames,probe_postgresRoles,probe_postgresNotAsked")

private slots:
    // Qt runs this after every test and every data row. Without the -1, a failure injected by a
    // test that stopped early would also hit the next build.
    void cleanup()
    {
        SetInjectedSchemaFailure(-1);
        dropConnection(CreatedConnection);
    }

    // The creation builds 79 tables, 13 indexes and 12 seed rows, in two
    // groups of 27 and 77 statements; the volume lists add four indexes.
    void catalogue_sizes()
    {
        QCOMPARE(SchemaTables().size(), 79);
        int indexes = 0;
        QSet<QString> names;
        for (const TSchemaTable& t : SchemaTables()) {
            indexes += t.indexes.size();
            // The tests look tables up by name, so a name may occur once in the catalogue.
            QVERIFY2(!names.contains(t.name), qPrintable(t.name));
            names << t.name;
            QVERIFY2(!t.primaryKey.isEmpty(), qPrintable(t.name));
            // Each key column has to exist in its own table and be declared not null.
            for (const QString& k : t.primaryKey)
                QVERIFY2(t.Column(k) && t.Column(k)->notNull, qPrintable(t.name + "." + k));
        }
        QCOMPARE(indexes, 17); // with the volume-number indexes of the two volume lists, plain and in text order
        QCOMPARE(SchemaSeedRows().size(), 12);
        const auto statements = SchemaStatements(TDialect(TDbKind::SQLite));
        int first = 0, second = 0;
        for (const auto& s : statements)
            (s.group == 1 ? first : second)++;
        // 29 + 79 = 108 statements, which is 79 tables + 17 indexes + 12 seed rows. The four added
        // indexes account for the two more in each group than the 27 and 77 above.
        QCOMPARE(first, 29);
        QCOMPARE(second, 79);
        // Referenced tables stand before the tables whose keys name them.
        for (int i = 0; i < SchemaTables().size(); ++i)
            for (const TSchemaForeignKey& fk : SchemaTables()[i].foreignKeys) {
                // A key can be declared only once the table it names exists. With refAt < i the
                // creation order meets that, and -1 stays when no table has the name.
                int refAt = -1;
                for (int j = 0; j < SchemaTables().size(); ++j)
                    if (SchemaTables()[j].name == fk.refTable)
                        refAt = j;
                QVERIFY2(refAt >= 0 && refAt < i, qPrintable(fk.name));
            }
    }

    void columnWidths_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // The width of a text column is its declared length; 0 marks a column without one, such as
        // a date or number, and -1 a table or column that is not in the catalogue.
        QTest::addColumn<int>("width");
        QTest::newRow("type name") << "QX_ARCHIVE_TYPE_TABLE" << "ARCHIVE_TYPE_NAME" << 20;
        QTest::newRow("lower-case names") << "qx_archive_type_table" << "archive_type_name" << 20;
        QTest::newRow("odd spelling, upper case") << "SYS_PROGRAM_TABLE" << "DELETE_RIGHT" << 2;
        // The same column name has different widths in different tables, 160 in the record and 50
        // in its value list, so a width has to be asked for with the right table.
        QTest::newRow("record column 160") << "QX_ARCHIVE_MASTER_TABLE" << "TEXT_FIELD11" << 160;
        QTest::newRow("its value list 50") << "QX_TEXT_FIELD11_TABLE" << "TEXT_FIELD11" << 50;
        QTest::newRow("show table 50") << "QX_ARCHIVE_MASTER_SHOW_TABLE" << "TEXT_FIELD12" << 50;
        QTest::newRow("intake keeps 160") << "QX_TARCHIVE_MASTER_TABLE" << "TEXT_FIELD12" << 160;
        QTest::newRow("document twin") << "QX_ARCHIVE_DETAIL_TABLE" << "DETAIL_TEXT_FIELD12" << 160;
        QTest::newRow("user id") << "SYS_USER_TABLE" << "USE_ID" << 6;
        QTest::newRow("region user id") << "SYS_USER_REGION_RIGHT_TABLE" << "USE_ID" << 13;
        QTest::newRow("date") << "QX_ARCHIVE_LEND_TABLE" << "RETURN_DATE" << 0;
        QTest::newRow("number") << "QX_ARCHIVE_MASTER_TABLE" << "NUMBER_FIELD6" << 0;
        QTest::newRow("unknown column") << "QX_ARCHIVE_MASTER_TABLE" << "STATUS2" << -1;
        QTest::newRow("no status on intake") << "QX_TARCHIVE_MASTER_TABLE" << "STATUS" << -1;
        QTest::newRow("unknown table") << "QX_NO_TABLE" << "ARCHIVE_ID" << -1;
        // The name has to match a catalogue column as a whole; a real name with SQL behind it is
        // simply unknown.
        QTest::newRow("text smuggled in") << "QX_ARCHIVE_MASTER_TABLE" << "ARCHIVE_ID) OR (1=1" << -1;
    }
    void columnWidths()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, width);
        QCOMPARE(SchemaColumnWidth(table, column), width);
        // Width 0 still counts as a column: RETURN_DATE is known, STATUS2 with -1 is not.
        QCOMPARE(IsSchemaColumn(table, column), width >= 0);
    }

    // A user's name fits every column that records who did something in the
    // user, rights and organisation tables; a salted hash fits the password.
    void userNameFitsAuditColumns()
    {
        const int nameWidth = SchemaColumnWidth("SYS_USER_TABLE", "USE_NAME");
        // The columns are picked by name alone through the whole catalogue, so CREATE_NAME and
        // VERIFY_NAME are checked while PROGRAM_NAME is passed over. A wider USE_NAME means
        // widening all the columns picked here.
        for (const TSchemaTable& t : SchemaTables())
            for (const TSchemaColumn& c : t.columns)
                if (c.name.endsWith("_NAME") && (c.name.startsWith("EDIT") || c.name.startsWith("CREATE") ||
                                                  c.name.startsWith("VERIFY")))
                    QVERIFY2(c.width >= nameWidth, qPrintable(t.name + "." + c.name));
        QVERIFY(SchemaColumnWidth("SYS_USER_TABLE", "USE_PASSWORD") >= 128);
        // The lookup ignores case but answers in the catalogue's own spelling, here with a small
        // l.
        QCOMPARE(SchemaColumnName("sys_program_table", "delete_right"), QString("DElETE_RIGHT"));
        QCOMPARE(SchemaTableName("sys_id_table"), QString("SYS_ID_TABLE"));
    }

    void createSchema_tablesColumnsIndexes_data() { QxTest::AddBackendRows(); }
    void createSchema_tablesColumnsIndexes()
    {
        // The macro brings db into scope; db.IsPostgres() tells which back end the current data
        // row runs on.
        QX_OPEN_TEST_DB(db);
        QString error;
        QVERIFY2(QxTest::CreateSchema(&error), qPrintable(error));
        const bool pg = db.IsPostgres();
        const QSet<QString> tables = dbTables(pg);
        // Together with the search by name below, the count also rules out tables that are not in
        // the catalogue.
        QCOMPARE(tables.size(), 79);
        for (const TSchemaTable& t : SchemaTables()) {
            QVERIFY2(tables.contains(t.name), qPrintable(t.name));
            QStringList expected;
            for (const QString& c : t.ColumnNames())
                expected << c.toUpper();
            // Lists are compared, not sets, so a column in another position fails as well as a
            // missing one.
            QCOMPARE(dbColumns(pg, t.name), expected);
        }
        const QSet<QString> indexes = dbIndexes(pg);
        for (const TSchemaTable& t : SchemaTables())
            for (const TSchemaIndex& i : t.indexes)
                QVERIFY2(indexes.contains(i.name), qPrintable(i.name));
        QVERIFY(indexes.contains("QX_ARCHIVE_TYPE_TABLE_INDEX"));
        QVERIFY(indexes.contains("QX_TDARCHIVE_MASTER_FILE_TABLE_INDEX"));
    }

    // PostgreSQL keeps the constraint names, so the named keys can be seen.
    void createSchema_constraintNames()
    {
        QVERIFY2(QxTest::PostgresAvailable(), "needs QX_TEST_PG");
        QxTest::TestDatabase db("postgres");
        QVERIFY2(db.IsOpen(), qPrintable(db.ErrorText()));
        QVERIFY(QxTest::CreateSchema());
        QSet<QString> names;
        QSqlQuery q(testDb());
        // The types are limited because PostgreSQL also reports NOT NULL columns in this view, as
        // CHECK constraints, and these would swell the count.
        QVERIFY(q.exec("SELECT constraint_name, constraint_type FROM information_schema.table_constraints "
                       "WHERE table_schema = current_schema() AND constraint_type IN ('PRIMARY KEY','FOREIGN KEY')"));
        while (q.next())
            names << q.value(0).toString().toUpper();
        // One primary key for each of the 79 tables and three foreign keys make 82 different
        // names.
        QCOMPARE(names.size(), 79 + 3);
        for (const char* n : {"PK_SYS_COMPOSE", "PK_SYS_USER_TABLE", "PK_QX_ARCHIVE_LEND_TABLE",
                              "PK_QX_DETAIL_TEXT_FIELD11_TABLE", "FK_SYS_PROGRAM_TABLE_COMPOSE_ID",
                              "FK_SYS_RIGHT_TABLE_USE_ID", "FK_SYS_RIGHT_TABLE_PROGRAM_ID"})
            QVERIFY2(names.contains(n), n);
    }

    void seedRows_data() { QxTest::AddBackendRows(); }
    void seedRows()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // The order is asked for because a query without ORDER BY may return the rows in any
        // order.
        QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName,
                                        "SELECT COMPOSE_ID, COMPOSE_NAME FROM SYS_COMPOSE_TABLE ORDER BY COMPOSE_ID");
        QStringList groups;
        while (q.next())
            groups << VariantToText(q.value(0)) + "|" + q.value(1).toString();
        QCOMPARE(groups, QStringList({"1|档案管理", "2|系统管理"}));

        // group, program, name, then ADD EDIT DElETE BROWSE PRINT VERIFY CURRENCY
        const QStringList expected{
            "1|1|档案类别资料录入编辑|是否否是是否否", "1|2|档案资料录入编辑管理|是是否是是是是",
            "1|3|档案明细资料查询管理|否是否是是否是", "1|4|档案借阅记录查询管理|否是否是是否是",
            "1|5|档案借阅管理|是否否是是否否",         "1|6|EXCEL资料导入管理|是是否是否是否",
            "1|7|单位名称录入编辑|是否否是否否否",     "2|1|数据备份管理|否否否是否否否",
            "2|2|过时数据删除|否否否是否否否",         "2|3|数据库连接参数设置|否否否是否否否",
        };
        q = OpenSqlOnDatabase(QXDatabaseName,
                              "SELECT COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME, ADD_RIGHT, EDIT_RIGHT, DELETE_RIGHT, "
                              "BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT FROM SYS_PROGRAM_TABLE "
                              "ORDER BY COMPOSE_ID, PROGRAM_ID");
        QStringList programs;
        while (q.next()) {
            QString flags;
            // Columns 3 to 9 are the seven rights in the order of the SELECT. Program 1 of group 1
            // gives 是否否是是否否: it may add, browse and print, but not edit, delete, verify or use
            // currency. A padded flag would lengthen the text and fail the comparison.
            for (int i = 3; i < 10; ++i)
                flags += q.value(i).toString(); // unpadded: one character each
            programs << VariantToText(q.value(0)) + "|" + VariantToText(q.value(1)) + "|" + q.value(2).toString() +
                            "|" + flags;
        }
        // These ten programs and the two groups above are the 12 seed rows.
        QCOMPARE(programs, expected);

        // Nothing else: no user, right, organisation or switch.
        for (const TSchemaTable& t : SchemaTables())
            if (t.name != "SYS_COMPOSE_TABLE" && t.name != "SYS_PROGRAM_TABLE")
                QVERIFY2(rowCount(t.name) == 0, qPrintable(t.name));
    }

    void foreignKeys_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        // The lambda runs for each back end and adds the five cases for it. The backend column has
        // to be declared before the columns of the cases, because row fills it first.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("user holding rights") << "DELETE FROM SYS_USER_TABLE WHERE USE_ID = ?" << QVariantList{"000001"};
            // Program 2 of group 1 is the one the test body grants to user 000001.
            row("program holding rights") << "DELETE FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = ? AND PROGRAM_ID = ?"
                << QVariantList{1, 2};
            // Group 2 has seeded programs but no rights, so the key from programs to groups is
            // what refuses here.
            row("group holding programs") << "DELETE FROM SYS_COMPOSE_TABLE WHERE COMPOSE_ID = ?" << QVariantList{2};
            // Program 1 of group 1 exists, so only the user is missing.
            row("right of a missing user")
                << "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID) VALUES (?, ?, ?)"
                << QVariantList{"000002", 1, 1};
            // The user exists and group 2 has programs 1 to 3, so only program 9 is missing.
            row("right of a missing program")
                << "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID) VALUES (?, ?, ?)"
                << QVariantList{"000001", 2, 9};
        });
    }
    void foreignKeys()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QVERIFY(QxTest::CreateSchema());
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD) VALUES (?, ?, ?)",
                                  {"000001", "管理员", "x"}));
        // This row ties user 000001 to program 2 of group 1; without it the first two deletions
        // would succeed.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, BROWSE_RIGHT) "
                                  "VALUES (?, ?, ?, ?)",
                                  {"000001", 1, 2, "是"}));
        // A plain query is used because its lastError() is needed for the classification below.
        QSqlQuery q(testDb());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        QVERIFY(!q.exec());
        // A refusal for another reason, such as a misspelt column, would also make exec fail; the
        // error kind proves that a foreign key was the cause.
        QCOMPARE(TDialect::ForConnection(QXDatabaseName).Classify(q.lastError()), TDbErrorKind::ForeignKeyViolation);
        // A user without rights can go.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = ?", {"000001"}));
        // This succeeds because the statement before removed the user's rights; while they were
        // there, the first data row shows the same deletion refused.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "DELETE FROM SYS_USER_TABLE WHERE USE_ID = ?", {"000001"}));
    }

    // Flags come back without padding, defaults fill what an insert leaves
    // out, and a default date is today's local date.
    void defaultsAndFlags_data() { QxTest::AddBackendRows(); }
    void defaultsAndFlags()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // SYS_USER is given here while STOP_RIGHT is left to its default, so the query below reads
        // one value of each sort.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER) "
                                  "VALUES (?, ?, ?, ?)",
                                  {"000001", "十个汉字的用户名称啊", "h", "是"}));
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD) VALUES (?, ?, ?)",
                                  {"000002", "乙", "h"}));
        // With several columns the result is a list in the order of the SELECT; with one column,
        // as for CREATE_DATE below, it is the value itself.
        const QVariantList first = QueryValues(QXDatabaseName,
                                               "SELECT SYS_USER, STOP_RIGHT FROM SYS_USER_TABLE WHERE USE_ID = ?",
                                               {"000001"})
                                       .toList();
        // value(0) on a list that is too short gives an invalid QVariant, so a failed query ends
        // in a failed comparison and not in an access past the end.
        QCOMPARE(first.value(0).toString(), QString("是"));
        QCOMPARE(first.value(1).toString(), QString("有效"));
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT SYS_USER FROM SYS_USER_TABLE WHERE USE_ID = ?", {"000002"}),
                 QString("否"));
        // The longest user name is recorded in the audit columns of the rights.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, CREATE_NAME, "
                                  "VERIFY_NAME) VALUES (?, ?, ?, ?, ?)",
                                  {"000001", 1, 1, "十个汉字的用户名称啊", "十个汉字的用户名称啊"}));
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT ADD_RIGHT FROM SYS_RIGHT_TABLE WHERE USE_ID = ?", {"000001"}),
                 QString("否"));

        // No archive type 001 was inserted: the three foreign keys do not cover this table.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES (?, ?)",
                                  {"000001", "001"}));
        const QVariant created = QueryValues(QXDatabaseName, "SELECT CREATE_DATE FROM SYS_USER_REGION_RIGHT_TABLE");
        QCOMPARE(VariantToText(created), QDate::currentDate().toString("yyyy-MM-dd"));
    }

    // Dates, exact decimals and blobs keep their values.
    void valuesRoundTrip_data() { QxTest::AddBackendRows(); }
    void valuesRoundTrip()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // The 13 bytes are the 12 written ones and the literal's own closing zero, so the blob
        // starts with a zero byte, ends with one and has another inside. A store that treated it
        // as text would cut it short.
        const QByteArray bytes("\x00\x01\xff\x00 picture", 13);
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO QX_MARCHIVE_DETAIL_PICTURE_TABLE (PICTURE_RECORD_ID, PICTURE_SAVE_NAME) "
                                  "VALUES (?, ?)",
                                  {"A1", bytes}));
        QCOMPARE(QueryValues(QXDatabaseName, "SELECT PICTURE_SAVE_NAME FROM QX_MARCHIVE_DETAIL_PICTURE_TABLE")
                     .toByteArray(),
                 bytes);
        // The number is passed as text, so no double stands between the test and the decimal
        // column.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                                  "DATE_FIELD1, NUMBER_FIELD1, STATUS) VALUES (?, ?, ?, ?, ?, ?)",
                                  {"1", "001", "2024000001", QDate(2024, 2, 29), "-2345.5", "未审核"}));
        const QVariantList row =
            QueryValues(QXDatabaseName, "SELECT DATE_FIELD1, NUMBER_FIELD1, STATUS FROM QX_ARCHIVE_MASTER_TABLE")
                .toList();
        QCOMPARE(VariantToText(row.value(0)), QString("2024-02-29"));
        QCOMPARE(VariantToText(row.value(1)), QString("-2345.5"));
        QCOMPARE(row.value(2).toString(), QString("未审核"));
        // Only the working date is compared on dates, so ordering by them works as text too.
        QCOMPARE(QueryTextValue(QXDatabaseName,
                                "SELECT COUNT(*) FROM QX_ARCHIVE_MASTER_TABLE WHERE DATE_FIELD1 < ?",
                                {QDate(2024, 3, 1)}),
                 QString("1"));
    }

    // A refused statement anywhere leaves nothing of the schema behind.
    void failedStatement_leavesNothing_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("group");
        // The count is taken from the SQLite statements but used for both back ends, so both need
        // the same number of statements: 108, which makes the last index 107.
        const int last = SchemaStatements(TDialect(TDbKind::SQLite)).size() - 1;
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Statements are counted from 0: the first group is 0 to 28, the second starts at 29.
            // A table or index added to the first group moves these numbers.
            row("first") << 0 << 1;
            row("an index") << 4 << 1;
            row("end of first group") << 28 << 1;
            row("start of second group") << 29 << 2;
            row("last seed row") << last << 2;
        });
    }
    void failedStatement_leavesNothing()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(int, index);
        QFETCH(int, group);
        const auto statements = SchemaStatements(TDialect::ForConnection(QXDatabaseName));
        // Makes sure that the data row called an index really hits one; if the catalogue's order
        // changes, this fails and the number has to be chosen anew.
        QCOMPARE(statements[4].kind, TSchemaStatement::CreateIndex);
        SetInjectedSchemaFailure(index);
        QString error;
        // The -1 is no group number, so a build that fails without reporting its group is noticed.
        int failedGroup = -1;
        QVERIFY(!CreateSchemaOnConnection(QXDatabaseName, &error, &failedGroup));
        QCOMPARE(failedGroup, group);
        // The message has to name the table, index or other object whose statement was refused.
        QVERIFY2(error.contains(statements[index].objectName), qPrintable(error));
        // With index 29 the whole first group had already run, and its tables have to be gone as
        // well.
        QVERIFY(dbTables(db.IsPostgres()).isEmpty());
        // The connection is usable again: the whole schema can be built now.
        SetInjectedSchemaFailure(-1);
        QVERIFY2(CreateSchemaOnConnection(QXDatabaseName, &error), qPrintable(error));
        QCOMPARE(dbTables(db.IsPostgres()).size(), 79);
    }

    // Building into a database that already holds the schema fails and keeps what is there.
    void secondBuild_refused_data() { QxTest::AddBackendRows(); }
    void secondBuild_refused()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        QString error;
        QVERIFY(!QxTest::CreateSchema(&error));
        QVERIFY(!error.isEmpty());
        // The ten seeded programs are neither lost nor doubled.
        QCOMPARE(rowCount("SYS_PROGRAM_TABLE"), 10);
    }

    // The data module keeps its connection object; the probe opens that very
    // connection rather than a new one under the same name.
    void probe_opensTheCallersConnection()
    {
        QTemporaryDir dir;
        // The handle is taken before the probe and points at another file, so the test can tell a
        // reused connection from a new one.
        QSqlDatabase held = QSqlDatabase::addDatabase("QSQLITE", CreatedConnection);
        held.setDatabaseName(dir.filePath("elsewhere.db"));
        TMessageRecorder rec;
        rec.Answer(true);
        QVERIFY(ProbeDatabase(TDatabaseTarget::SQLiteFile(dir.filePath("new.db")), CreatedConnection));
        // Copies of a QSqlDatabase share one connection. Had the probe removed the name and added
        // it again, this older handle would no longer be open.
        QVERIFY(held.isOpen());
        QCOMPARE(held.databaseName(), dir.filePath("new.db"));
        QSqlQuery q(held);
        QVERIFY(q.exec("SELECT COUNT(*) FROM SYS_COMPOSE_TABLE") && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        // The query and the handle are let go before cleanup() removes the connection, the query
        // first because it runs on that handle.
        q = QSqlQuery();
        held = QSqlDatabase();
        QVERIFY(!QFile::exists(dir.filePath("elsewhere.db")));
    }

    // The first group alone: the import, intake and layout tables, in the
    // caller's transaction; a refusal shows the build message.
    void importAndLayoutTables_data() { QxTest::AddBackendRows(); }
    void importAndLayoutTables()
    {
        QX_OPEN_TEST_DB(db);
        TMessageRecorder rec;
        QVERIFY(CreateImportAndLayoutTables(QXDatabaseName));
        QVERIFY(rec.IsEmpty());
        const QSet<QString> tables = dbTables(db.IsPostgres());
        // 21 of the 79 tables belong to the first group; SYS_USER_TABLE, checked below, is not
        // among them.
        QCOMPARE(tables.size(), 21);
        for (const char* t : {"QX_INTO_ARCHIVE_SHOW_TABLE", "QX_TARCHIVE_MASTER_TABLE", "SYS_PRINT_ARCHIVE_TABLE",
                              "SYS_ARCHIVE_FIELD_TABLE", "SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE"})
            QVERIFY2(tables.contains(t), t);
        QVERIFY(!tables.contains("SYS_USER_TABLE"));
        QVERIFY(dbIndexes(db.IsPostgres()).contains("QX_TDARCHIVE_MASTER_FILE_TABLE_INDEX"));
        // Run again, its first table is there already.
        QVERIFY(!CreateImportAndLayoutTables(QXDatabaseName));
        // The recorder was not cleared in between, so this one text also shows that the first,
        // successful call stayed silent.
        QCOMPARE(rec.Texts(), QStringList{"数据库建立过程发生错误"});
    }

    // ---- Creation of the whole database ----

    void probe_createsDatabase_data() { QxTest::AddBackendRows(); }
    void probe_createsDatabase()
    {
        QFETCH(QString, backend);
        // Declared first, so it is destroyed last: the database or folder goes away after the test
        // has dropped its connection.
        CreateSpot spot(backend);
        TMessageRecorder rec;
        // The answer has to be given before the probe runs, because the question comes up inside
        // the call.
        rec.Answer(true);
        QVERIFY(ProbeDatabase(spot.target, CreatedConnection));
        QCOMPARE(rec.Texts(), QStringList{AskedText});
        QCOMPARE(rec.Messages[0].kind, TMessageKind::Question);
        // The probe leaves the connection open on the new database, so the caller can use it
        // straight away.
        QVERIFY(QSqlDatabase::database(CreatedConnection, false).isOpen());
        QCOMPARE(createdTableCount(), 79);
        QCOMPARE(QueryTextValue(CreatedConnection, "SELECT COUNT(*) FROM SYS_PROGRAM_TABLE"), QString("10"));
        QCOMPARE(QueryTextValue(CreatedConnection, "SELECT COUNT(*) FROM SYS_USER_TABLE"), QString("0"));
        // The program connection gets its settings: foreign keys hold at once.
        QVERIFY(!ExecSqlOnDatabase(CreatedConnection, "DELETE FROM SYS_COMPOSE_TABLE"));
        if (backend == "sqlite") // no building file is left beside the database
            QCOMPARE(QDir(spot.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        // The database is there now: a second probe asks nothing.
        dropConnection(CreatedConnection);
        rec.Clear();
        rec.Answer(true);
        // True means that a database was built, not that one is there, so an existing database
        // gives false. The yes given above would let a wrongly asked question go on to a build.
        QVERIFY(!ProbeDatabase(spot.target, CreatedConnection));
        QVERIFY(rec.IsEmpty());
        dropConnection(CreatedConnection);
    }

    void probe_answerNo_createsNothing_data() { QxTest::AddBackendRows(); }
    void probe_answerNo_createsNothing()
    {
        QFETCH(QString, backend);
        CreateSpot spot(backend);
        TMessageRecorder rec;
        rec.Answer(false);
        QVERIFY(!ProbeDatabase(spot.target, CreatedConnection));
        QCOMPARE(rec.Texts(), QStringList{AskedText});
        // The question comes before anything is made: after a no there is neither a file nor a
        // database.
        QVERIFY(spot.gone());
        // A name that is not registered gives an invalid handle, which is not open either, so this
        // holds whether or not the probe kept the connection.
        QVERIFY(!QSqlDatabase::database(CreatedConnection, false).isOpen());
        dropConnection(CreatedConnection);
    }

    void probe_failedStatement_leavesNothing_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<int>("index");
        const int last = SchemaStatements(TDialect(TDbKind::SQLite)).size() - 1;
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The indexes stand at the edges of the two groups, so a failure is tried before
            // anything exists, between the groups and when all but the last row is in.
            row("first table") << 0;
            row("last of first group") << 28;
            row("first of second group") << 29;
            row("last seed row") << last;
        });
    }
    void probe_failedStatement_leavesNothing()
    {
        QFETCH(QString, backend);
        QFETCH(int, index);
        CreateSpot spot(backend);
        TMessageRecorder rec;
        rec.Answer(true);
        // Set before the probe, whose build reaches the statement with this index and fails there.
        SetInjectedSchemaFailure(index);
        QVERIFY(!ProbeDatabase(spot.target, CreatedConnection));
        // The question was answered with yes, so one error message follows it; a second one for
        // the same failure would break the comparison.
        QCOMPARE(rec.Texts(), QStringList({AskedText, "数据库建立过程发生错误"}));
        QCOMPARE(rec.Messages[1].kind, TMessageKind::Error);
        QCOMPARE(rec.Messages[1].caption, QString("错误信息"));
        // Unlike the failed build on an existing connection, here the database itself has to
        // disappear, not just its tables.
        QVERIFY(spot.gone());
        QVERIFY(!QSqlDatabase::database(CreatedConnection, false).isOpen());
        dropConnection(CreatedConnection);

        // Nothing in the way of the next attempt.
        SetInjectedSchemaFailure(-1);
        rec.Clear();
        rec.Answer(true);
        // The same target is used again, so anything left under that name would stop this attempt.
        QVERIFY(ProbeDatabase(spot.target, CreatedConnection));
        QCOMPARE(createdTableCount(), 79);
        dropConnection(CreatedConnection);
    }

    // An open connection means the database is there: nothing to do.
    void probe_openConnection_doesNothing()
    {
        // The second argument opens the database under the very connection name the probe is given
        // below.
        QxTest::TestDatabase db("sqlite", CreatedConnection);
        QVERIFY(db.IsOpen());
        QTemporaryDir dir;
        TMessageRecorder rec;
        rec.Answer(true);
        // A file new.db in an existing folder would be allowed, as the next test shows, so the
        // open connection is what stops the probe.
        QVERIFY(!ProbeDatabase(TDatabaseTarget::SQLiteFile(dir.filePath("new.db")), CreatedConnection));
        QVERIFY(rec.IsEmpty());
        QVERIFY(!QFile::exists(dir.filePath("new.db")));
    }

    // What is already at the file's place decides whether the program may build there.
    void probe_sqliteFileStates_data()
    {
        QTest::addColumn<QString>("content"); // what the place holds before
        QTest::addColumn<bool>("created");
        QTest::newRow("nothing, folder missing") << "missing folder" << true;
        QTest::newRow("a file of no bytes") << "empty file" << true;
        QTest::newRow("a database without tables") << "empty database" << true;
        QTest::newRow("a database with a table") << "other table" << false;
        QTest::newRow("not a database") << "garbage" << false;
        QTest::newRow("a folder of that name") << "folder" << false;
        QTest::newRow("below a plain file") << "under file" << false;
    }
    void probe_sqliteFileStates()
    {
        QFETCH(QString, content);
        QFETCH(bool, created);
        QTemporaryDir dir;
        QString path = dir.filePath("QXBArchivesDataBase.db");
        QByteArray before;
        if (content == "missing folder") {
            // Neither a nor b exists, so the probe has to make the folders before it can build the
            // file.
            path = dir.filePath("a/b/QXBArchivesDataBase.db");
        } else if (content == "empty file" || content == "garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The garbage is plain text without a database header; for the empty file nothing is
            // written and before stays empty.
            before = content == "garbage" ? QByteArray("not a database at all, just text") : QByteArray();
            f.write(before);
        } else if (content == "empty database" || content == "other table") {
            {
                // The block ends the handle and its query before the connection is dropped, so the
                // file is closed when its bytes are read below.
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "qxtest_pre");
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec("PRAGMA user_version = 7")); // writes the header, no table
                if (content == "other table")
                    QVERIFY(q.exec("CREATE TABLE KEEP_ME (A INTEGER)"));
            }
            dropConnection("qxtest_pre");
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            before = f.readAll();
            // Without the header the file would have no bytes, and this case would only repeat the
            // one of the empty file.
            QVERIFY(!before.isEmpty());
        } else if (content == "folder") {
            // The folder takes the place of the database file itself, not that of its parent.
            QVERIFY(QDir().mkpath(path));
        } else if (content == "under file") {
            QFile f(dir.filePath("plain"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Opening plain for writing created it as a file, so no folder of that name can be
            // made and the path below it cannot exist.
            path = dir.filePath("plain/QXBArchivesDataBase.db");
        }
        const TDatabaseTarget target = TDatabaseTarget::SQLiteFile(path);
        // Asked before the probe and on the same place, so the check and the probe have to agree,
        // and the check must not change what the probe then finds.
        QCOMPARE(MayCreateDatabase(target), created);
        TMessageRecorder rec;
        rec.Answer(true);
        QCOMPARE(ProbeDatabase(target, CreatedConnection), created);
        if (created) {
            QCOMPARE(rec.Texts(), QStringList{AskedText});
            QCOMPARE(createdTableCount(), 79);
        } else {
            QVERIFY(rec.IsEmpty());
            QFile f(path);
            // A folder, or a path below a plain file, cannot be opened, so the bytes are compared
            // just for the two cases that are real files.
            if (f.open(QIODevice::ReadOnly))
                QCOMPARE(f.readAll(), before); // left as it was
        }
        dropConnection(CreatedConnection);
    }

    // The server decides by the role: without CREATEDB there is nothing to
    // ask, unless an empty database of that name is there for the role.
    void probe_postgresRoles_data()
    {
        QTest::addColumn<QString>("roleOptions");
        QTest::addColumn<bool>("databaseThere");
        QTest::addColumn<bool>("created");
        QTest::newRow("no CREATEDB") << "NOCREATEDB" << false << false;
        QTest::newRow("CREATEDB") << "CREATEDB" << false << true;
        // The role may not create databases but owns this one, so it can build the tables inside
        // it.
        QTest::newRow("no CREATEDB, own empty database") << "NOCREATEDB" << true << true;
    }
    void probe_postgresRoles()
    {
        QVERIFY2(QxTest::PostgresAvailable(), "needs QX_TEST_PG");
        QFETCH(QString, roleOptions);
        QFETCH(bool, databaseThere);
        QFETCH(bool, created);
        PgCleanup cleanup;
        // The hexadecimal digits come in lower case, so the name stays the same when it stands
        // without quotes in CREATE ROLE and DROP ROLE.
        const QString role = QStringLiteral("qxtest_role_%1").arg(QRandomGenerator::global()->generate(), 0, 16);
        const QString name = newPgName();
        // Both names are listed before anything is created, so a failure in the steps below still
        // gets cleaned up.
        cleanup.databases << name;
        cleanup.roles << role;
        QString error;
        QVERIFY2(QxTest::PgAdminExec(QStringLiteral("CREATE ROLE %1 LOGIN %2").arg(role, roleOptions), &error),
                 qPrintable(error));
        // template0 lets the encoding be chosen freely, where template1 would tie it to its own.
        // OWNER gives the role the right to create tables there.
        if (databaseThere)
            QVERIFY2(QxTest::PgAdminExec(QStringLiteral("CREATE DATABASE \"%1\" OWNER %2 ENCODING 'UTF8' "
                                                        "TEMPLATE template0")
                                             .arg(name, role),
                                         &error),
                     qPrintable(error));
        // The probe logs in as the new role, while creating and dropping is done by PgAdminExec.
        const TDatabaseTarget target = pgTarget(name, role);
        TMessageRecorder rec;
        rec.Answer(true);
        QCOMPARE(ProbeDatabase(target, CreatedConnection), created);
        if (created) {
            QCOMPARE(rec.Texts(), QStringList{AskedText});
            QCOMPARE(createdTableCount(), 79);
        } else {
            QVERIFY(rec.IsEmpty());
            // The one row that expects no creation starts without a database, so none may be there
            // afterwards.
            QVERIFY(!pgDatabaseExists(name));
        }
        dropConnection(CreatedConnection);
    }

    // A server that cannot be reached, or a database that holds tables, is no
    // reason to ask.
    void probe_postgresNotAsked_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("wrong port") << "port";
        QTest::newRow("unknown role") << "role";
        QTest::newRow("database with tables") << "tables";
        QTest::newRow("name that is no plain identifier") << "name";
    }
    void probe_postgresNotAsked()
    {
        QVERIFY2(QxTest::PostgresAvailable(), "needs QX_TEST_PG");
        QFETCH(QString, why);
        PgCleanup cleanup;
        TDatabaseTarget target = pgTarget(newPgName());
        // The generated name is listed now, before the last but one case puts another name into
        // the target.
        cleanup.databases << target.databaseName;
        // Each case spoils one thing in a target that would otherwise work, so that one thing is
        // the reason why no question comes.
        if (why == "port")
            target.port = 1;
        else if (why == "role")
            target.userName = "qxtest_no_such_role";
        else if (why == "name")
            target.databaseName = "qx\"; DROP DATABASE postgres; --";
        else {
            // The quotes keep the mixed case of the name; without them PostgreSQL would create it
            // in lower case and the target would not match.
            QVERIFY(QxTest::PgAdminExec(QStringLiteral("CREATE DATABASE \"%1\"").arg(target.databaseName)));
            QString error;
            QVERIFY2(OpenDatabaseConnection(target, "qxtest_pre", &error), qPrintable(error));
            QVERIFY(ExecSqlOnDatabase("qxtest_pre", "CREATE TABLE KEEP_ME (A INTEGER)"));
            // Closed before the probe, which is to judge the database over its own connection.
            dropConnection("qxtest_pre");
        }
        TMessageRecorder rec;
        rec.Answer(true);
        QVERIFY(!ProbeDatabase(target, CreatedConnection));
        QVERIFY(rec.IsEmpty());
        // In the case with tables the database has to survive the probe; in the other three no
        // database of the target's name may have appeared.
        QCOMPARE(pgDatabaseExists(target.databaseName), why == "tables");
        dropConnection(CreatedConnection);
    }
};

QX_TEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
