// The record set: shared column definitions, opening, reading in blocks, the
// model, states and events, and the insert and edit rules, on every back end.
#include "DialectUnit.h"
#include "MessageRecorder.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "QXWidgetBindingUnit.h"
#include "SchemaUnit.h"
#include "SqlFragmentUnit.h"
#include "TestDatabase.h"
#include "TestMain.h"
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTableView>
#include <QTest>

namespace {

// A false result from ExecSqlOnDatabase becomes a test failure; QFAIL returns from this helper
// alone, so the calling test still runs its next line.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

// A small volume-like table.
void makeVolumes(int rows = 3)
{
    exec("CREATE TABLE VOL (ARCHIVE_RECORD_ID VARCHAR(20) NOT NULL PRIMARY KEY, ARCHIVE_NAME VARCHAR(50), "
         "AMOUNT NUMERIC(20,4), CREATE_DATE DATE, STATUS VARCHAR(10), EDIT_NAME VARCHAR(20), TEXT_NOTE VARCHAR(100))");
    // Row i gets the key R followed by i, an amount of 10.5 times i and day i of January 2024, so
    // rows must stay within 31 for valid dates. EDIT_NAME and TEXT_NOTE are left null, which the
    // edit value tests rely on. With 0 the table stays empty.
    for (int i = 1; i <= rows; ++i)
        exec("INSERT INTO VOL (ARCHIVE_RECORD_ID, ARCHIVE_NAME, AMOUNT, CREATE_DATE, STATUS) VALUES (?, ?, ?, ?, ?)",
             {QString("R%1").arg(i), QString("案卷%1").arg(i), 10.5 * i, QDate(2024, 1, i), "未审核"});
}

// Stands in for the data grid's stored layout: it writes what a saved layout
// would into the shared definitions, and records what the query asked of it.
class TLayoutGrid : public QTableView, public TQXGridLink {
public:
    QString HiddenByLayout;
    QStringList Calls;
    void LoadLayoutIntoColumns(const TFieldsDataArray& fields) override
    {
        Calls << "load";
        // The array is passed as const, yet its entries can be written: the handle is constant,
        // while the entries behind it are shared with the window and the query. That is how a
        // width of -1 set here reaches both.
        for (TFieldsData& f : fields)
            if (f.FieldName == HiddenByLayout)
                f.Width = -1;
    }
    void SetColWidthChange(bool on) override { Calls << (on ? "widths on" : "widths off"); }
    void ClearSettingsApplied() override { Calls << "clear"; }
    void ApplyColumnSettings() override { Calls << "apply"; }
};

// Builds one definition. The tests use a width of 0 for not given, -1 for shown with no width and
// a positive number for a fixed width; Kind is C, N, D or empty.
TFieldsData column(const QString& name, const QString& caption, int width, const QString& kind, bool visible)
{
    TFieldsData d;
    d.FieldName = name;
    d.Caption = caption;
    d.Width = width;
    d.Kind = kind;
    d.Visible = visible;
    return d;
}

TFieldName key(const QString& field, const QString& column, const QString& kind)
{
    TFieldName k;
    k.FieldName = field;
    k.ColumnName = column;
    k.Kind = kind;
    return k;
}

// An edit box that names its record set and field through TQXFieldLink. Its Tag decides whether a
// search for the field's control accepts it. The data set pointer is not owned.
class TBoundEdit : public QLineEdit, public TQXFieldLink {
public:
    TBoundEdit(QObject* dataSet, const QString& field, int tag, QWidget* parent)
        : QLineEdit(parent), m_dataSet(dataSet), m_field(field)
    {
        setProperty("Tag", tag);
    }
    QObject* LinkedDataSet() const override { return m_dataSet; }
    QString LinkedField() const override { return m_field; }

private:
    QObject* m_dataSet;
    QString m_field;
};

} // namespace

// The class info names the two cases that open PostgreSQL directly instead of taking a data row
// per back end. It is plain text that the compiler does not check, so a renamed case needs its
// name changed there too.
class TestQuery : public QObject {
    Q_OBJECT
    Q_CLASSINFO("PostgresCases", "exactDecimalsOnPostgres,readerReusedAfterUnreadRows")

private slots:
    // The focus, colour and grid cases reach the widgets through the binding.
    void initTestCase() { InstallWidgetBinding(); }
    void cleanup()
    {
        // Runs after each test and data row. A fixed or throwing server clock left behind would
        // reach later tests, so the clock is reset before the reading connections are given up.
        SetServerClock({});
        TQXQuery::ReleaseReaderConnections(QXDatabaseName);
    }

    // ---- Records --------------------------------------------------------

    void sharedArray_holdersSeeOneStore()
    {
        TFieldsDataArray window;
        window.SetLength(2);
        window[0].FieldName = "ID";
        // Copying the array copies a handle, not the entries. Window, grid and, after
        // SetFieldsData, the query refer to one store, so a caption written through grid is read
        // back through the query, and growing window to 3 grows it for the other two as well.
        TFieldsDataArray grid = window;
        TQXQuery query;
        query.SetFieldsData(window);
        grid[1].Caption = "题名";
        QCOMPARE(query.FieldsData()[1].Caption, QString("题名"));
        window.SetLength(3);
        QCOMPARE(query.FieldsData().Length(), 3);
        // Untouched entries start empty, zero and false.
        QCOMPARE(query.FieldsData()[2].Width, 0);
        QVERIFY(!query.FieldsData()[2].Visible);
        // Letting go of one handle leaves the others holding the entries.
        window.Clear();
        QCOMPARE(grid.Length(), 3);
        QVERIFY(query.FieldsData().SameAs(grid));
        QVERIFY_THROWS_EXCEPTION(ERangeError, grid[3]);
        // A new empty array switches the feature off.
        query.SetFieldsData(TFieldsDataArray());
        QVERIFY(query.FieldsData().IsEmpty());
    }

    // ---- Opening and column definitions ------------------------------------

    void columnDefinitions_data() { QxTest::AddBackendRows(); }
    void columnDefinitions()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TFieldsDataArray defs;
        defs.SetLength(6);
        defs[0] = column("ARCHIVE_RECORD_ID", "编号", 0, "C", true);
        defs[1] = column("ARCHIVE_NAME", "题名", -1, "C", false);
        defs[2] = column("AMOUNT", "金额", 0, "N", true);
        defs[3] = column("CREATE_DATE", "日期", 0, "D", true);
        defs[4] = column("STATUS", "状态", 7, "C", true);
        defs[5] = column("NO_SUCH_FIELD", "无", 9, "", true);
        // Opened without definitions, this query supplies the reference widths, so the test need
        // not fix numbers that may differ between back ends.
        TQXQuery plain; // the fields' own widths
        plain.SetTableName("VOL");
        plain.OpenQuery();
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetFieldsData(defs);
        query.OpenQuery();
        QVERIFY(query.GetActive());
        const int own = -100;

        struct Expect { const char* field; const char* label; int width; bool visible; };
        // AMOUNT and CREATE_DATE get 13 and 10 when no width is given. ARCHIVE_NAME is shown at
        // width 0 although its definition says not visible, so -1 outweighs the flag. The last two
        // have no definition and keep their own name and width. NO_SUCH_FIELD is missing here
        // because a definition without a field adds nothing.
        const Expect expected[] = {
            {"ARCHIVE_RECORD_ID", "编号", own, true}, // no width given: the field's own
            {"ARCHIVE_NAME", "题名", 0, true},       // -1: visible with width 0
            {"AMOUNT", "金额", 13, true},
            {"CREATE_DATE", "日期", 10, true},
            {"STATUS", "状态", 7, true},
            {"EDIT_NAME", "EDIT_NAME", own, false},   // no definition: hidden
            {"TEXT_NOTE", "TEXT_NOTE", own, false},
        };
        for (const Expect& e : expected) {
            const int i = query.FieldIndex(e.field);
            QVERIFY2(i >= 0, e.field);
            QCOMPARE(query.FieldInfo(i).DisplayLabel, QString(e.label));
            QCOMPARE(query.FieldInfo(i).DisplayWidth, e.width == own ? plain.FieldInfo(i).DisplayWidth : e.width);
            QCOMPARE(query.FieldInfo(i).Visible, e.visible);
            QCOMPARE(query.headerData(i, Qt::Horizontal).toString(), QString(e.label));
        }
        QCOMPARE(query.FieldCount(), 7);

        // A number field with a Tag keeps its width unless a positive width is given.
        query.CloseQuery();
        // The tag is set while the query is closed and holds over the reopening. With tag 3 the
        // defined width of 0 no longer turns into 13; once the shared entry says 15, that width
        // wins despite the tag.
        query.SetFieldTag("AMOUNT", 3);
        query.OpenQuery();
        QCOMPARE(query.FieldInfo(query.FieldIndex("AMOUNT")).DisplayWidth, plain.FieldInfo(plain.FieldIndex("AMOUNT")).DisplayWidth);
        query.CloseQuery();
        defs[2].Width = 15;
        query.OpenQuery();
        QCOMPARE(query.FieldInfo(query.FieldIndex("AMOUNT")).DisplayWidth, 15);
    }

    void columnDefinitions_singleFieldLeftAlone_data() { QxTest::AddBackendRows(); }
    void columnDefinitions_singleFieldLeftAlone()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TFieldsDataArray defs;
        defs.SetLength(1);
        // The definition names a field the result does not have. In the wider result of the test
        // above, a field without a definition was hidden; here the single field stays visible
        // under its own name.
        defs[0].FieldName = "OTHER";
        TQXQuery query;
        query.SetSql("SELECT ARCHIVE_NAME FROM VOL");
        query.SetFieldsData(defs);
        query.OpenQuery();
        QVERIFY(query.FieldInfo(0).Visible);
        QCOMPARE(query.FieldInfo(0).DisplayLabel, QString("ARCHIVE_NAME"));
    }

    // The stored layout writes into the window's own entries before the fields are set.
    void layoutGoesThroughSharedDefinitions_data() { QxTest::AddBackendRows(); }
    void layoutGoesThroughSharedDefinitions()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TFieldsDataArray defs;
        defs.SetLength(2);
        defs[0] = column("ARCHIVE_RECORD_ID", "编号", 0, "", true);
        defs[1] = column("ARCHIVE_NAME", "题名", 30, "", true);
        // Declared before the query, so it is destroyed after it; the query is given a bare
        // pointer to the grid.
        TLayoutGrid grid;
        grid.HiddenByLayout = "ARCHIVE_NAME";
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetFieldsData(defs);
        query.SetDBNGride(&grid);
        query.OpenQuery();
        QCOMPARE(defs[1].Width, -1); // the window sees the layout's change
        QCOMPARE(query.FieldInfo(query.FieldIndex("ARCHIVE_NAME")).DisplayWidth, 0);
        // The order is part of the contract: the layout is loaded first, since the fields take
        // their widths from the definitions it may change; width tracking goes off and on again;
        // then old settings are cleared before new ones are applied. Closing asks for the clearing
        // alone.
        QCOMPARE(grid.Calls, (QStringList{"load", "widths off", "widths on", "clear", "apply"}));
        grid.Calls.clear();
        query.CloseQuery();
        QCOMPARE(grid.Calls, QStringList{"clear"});
        // What the window changes in its own entries, the next opening applies.
        defs[0].Caption = "档号";
        defs[0].Visible = false;
        query.OpenQuery();
        QCOMPARE(query.headerData(query.FieldIndex("ARCHIVE_RECORD_ID"), Qt::Horizontal).toString(), QString("档号"));
        QVERIFY(!query.FieldInfo(query.FieldIndex("ARCHIVE_RECORD_ID")).Visible);
    }

    void afterScroll_onceAtTheEndOfOpening_data() { QxTest::AddBackendRows(); }
    void afterScroll_onceAtTheEndOfOpening()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TQXQuery detail;
        detail.SetTableName("VOL");
        detail.Open();
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetQyDetail(&detail);
        QStringList events;
        query.AfterOpen = [&](TQXQuery* q) { events << QString("open %1").arg(q->RecordCount()); };
        query.AfterScroll = [&](TQXQuery* q) {
            // IsOpening() is recorded too, so the test shows that the scroll event comes after
            // opening has finished, when a handler finds the set fully open.
            events << QString("scroll %1 %2").arg(q->RecNo()).arg(q->IsOpening() ? "opening" : "open");
        };
        query.OpenQuery();
        QCOMPARE(events, (QStringList{"open 3", "scroll 1 open"}));
        QVERIFY(!detail.GetActive()); // the master closes its detail first
        detail.Open();
        events.clear();
        query.OpenQuery(); // already open: closes the detail and scrolls once
        QCOMPARE(events, QStringList{"scroll 1 open"});
        QVERIFY(!detail.GetActive());
        events.clear();
        query.Next();
        query.Next();
        query.Next(); // past the end: no move, no event
        QCOMPARE(events, (QStringList{"scroll 2 open", "scroll 3 open"}));
        QVERIFY(query.Eof());
    }

    void openFailure_warnsAndAbortsSilently_data() { QxTest::AddBackendRows(); }
    void openFailure_warnsAndAbortsSilently()
    {
        QX_OPEN_TEST_DB(db);
        TMessageRecorder rec;
        QWidget window;
        TLayoutGrid grid;
        TQXQuery query(&window);
        query.SetSql("SELECT * FROM NO_SUCH_TABLE");
        query.SetDBNGride(&grid);
        int scrolled = 0;
        query.AfterScroll = [&](TQXQuery*) { ++scrolled; };
        // OpenQuery reports the failure itself and then raises EAbort, so the caller is stopped
        // without a second message.
        QVERIFY_THROWS_EXCEPTION(EAbort, query.OpenQuery());
        QCOMPARE(rec.Texts(), QStringList{"数据库操作过程发生错误"});
        QCOMPARE(rec.Messages[0].kind, TMessageKind::Warning);
        QVERIFY(!query.GetActive());
        QVERIFY(!query.IsOpening());
        QVERIFY(!query.ControlsDisabled());
        QCOMPARE(scrolled, 0);
        // Width tracking is switched on again even though the opening failed, and the clear and
        // apply calls of a successful opening are missing. The opening flag and the disabled
        // controls are likewise put back.
        QCOMPARE(grid.Calls, (QStringList{"load", "widths off", "widths on"}));
        // The plain open passes the engine's error on.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, query.Open());
    }

    void singleStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("single");
        QTest::newRow("plain") << "SELECT 1" << true;
        QTest::newRow("closing semicolon") << "SELECT 1;  \n" << true;
        QTest::newRow("closing semicolon and comment") << "SELECT 1; -- done" << true;
        // A doubled quote stays inside the text: 'x'';y' is one value, x';y, so its semicolon ends
        // nothing.
        QTest::newRow("semicolon in a text") << "SELECT ';' FROM T WHERE A = 'x'';y'" << true;
        QTest::newRow("semicolon in a name") << "SELECT \"a;b\" FROM T" << true;
        QTest::newRow("semicolon in a line comment") << "SELECT 1 -- a; b\nFROM T" << true;
        QTest::newRow("semicolon in a block comment") << "SELECT /* a; /* b; */ c; */ 1" << true;
        // The text between the two $x$ marks is quoted, while $1 is a parameter and must not be
        // taken for the start of another quote.
        QTest::newRow("semicolon in a dollar quote") << "SELECT $x$;$x$, $1" << true;
        // Inside a trigger body semicolons separate the body's own statements. The END of CASE
        // must not be counted as the end of the body, or the DELETE after it would look like a
        // second statement.
        QTest::newRow("trigger body") << "CREATE TRIGGER R BEFORE INSERT ON T BEGIN SELECT CASE WHEN 1 THEN "
                                         "RAISE(ABORT, 'no') END; DELETE FROM U; END;" << true;
        QTest::newRow("after a trigger") << "CREATE TEMP TRIGGER R AFTER DELETE ON T BEGIN DELETE FROM U; END; "
                                            "DROP TABLE T" << false;
        // BEGIN opens a body in CREATE TRIGGER; here it is a column alias, so the semicolon ends
        // the statement and DROP TABLE is a second one.
        QTest::newRow("begin outside a trigger") << "SELECT 1 AS BEGIN; DROP TABLE T" << false;
        QTest::newRow("two statements") << "SELECT 1; DROP TABLE T" << false;
        QTest::newRow("two without blank") << "SELECT 1;SELECT 2" << false;
        QTest::newRow("after a closed text") << "SELECT 'a'; DELETE FROM T" << false;
        QTest::newRow("after a comment") << "SELECT 1 /* x */; DELETE FROM T" << false;
        // After the C++ escape the SQL holds E'\' with one backslash. In an E text it escapes the
        // quote, so the text runs on to the last quote and takes the DELETE with it. In the plain
        // text of the next row the backslash is an ordinary character, the text closes at once and
        // the DELETE stands outside.
        QTest::newRow("escaped quote of an E text") << "SELECT E'\\'; DELETE FROM T; --'" << true;
        QTest::newRow("backslash of a plain text") << "SELECT '\\'; DELETE FROM T; --'" << false;
        // Where a text, comment or dollar quote is left open, the answer is false, although the
        // semicolon lies inside the open part.
        QTest::newRow("unclosed text") << "SELECT 'a; DELETE FROM T" << false;
        QTest::newRow("unclosed comment") << "SELECT 1 /* ; DELETE FROM T" << false;
        QTest::newRow("unclosed dollar quote") << "SELECT $q$; DELETE FROM T" << false;
    }
    void singleStatement()
    {
        QFETCH(QString, sql);
        QFETCH(bool, single);
        QCOMPARE(IsSingleStatement(sql), single);
    }

    // Whatever the driver would do with the rest, a second statement never runs.
    void twoStatementsRefused_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("bound");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Four ways of running a statement, with and without a bound value, give eight rows
            // per back end. Binding is varied because a driver can treat prepared statements
            // differently.
            for (const char* entry : {"record set", "exec", "open", "value"})
                for (bool bound : {false, true})
                    row(QString::asprintf("%s%s", entry, bound ? ", bound" : "")) << entry << bound;
        });
    }
    void twoStatementsRefused()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, entry);
        QFETCH(bool, bound);
        makeVolumes(2);
        const QString sql = bound ? "SELECT ARCHIVE_NAME FROM VOL WHERE ARCHIVE_RECORD_ID = ?; DROP TABLE VOL"
                                  : "SELECT ARCHIVE_NAME FROM VOL; DROP TABLE VOL";
        const QVariantList values = bound ? QVariantList{"R1"} : QVariantList{};
        // Takes the reason for the refusal. Three of the entries raise EDBEngineError, whose text
        // is stored in the handler; the exec entry answers false instead, so a fixed word marks
        // it. Left empty, it means the text ran.
        QString refusal;
        try {
            if (entry == "record set") {
                TQXQuery query;
                query.SetSql(sql, values);
                query.Open();
            } else if (entry == "exec") {
                QVERIFY(!ExecSqlOnDatabase(QXDatabaseName, sql, values));
                refusal = "refused";
            } else if (entry == "open") {
                OpenSqlOnDatabase(QXDatabaseName, sql, values);
            } else {
                QueryTextValue(QXDatabaseName, sql, values);
            }
        } catch (const EDBEngineError& e) {
            refusal = e.Error().text();
        }
        QVERIFY2(!refusal.isEmpty(), "the text was run");
        // Both rows can still be counted, so the DROP TABLE behind the semicolon did not take
        // effect. The refusal alone would not show this, since a driver could run part of the text
        // and then report an error.
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM VOL"), 2.0);
    }

    void fieldNamesUpperCasedAndTexts_data() { QxTest::AddBackendRows(); }
    void fieldNamesUpperCasedAndTexts()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        exec("UPDATE VOL SET AMOUNT = ?", {"2345.5000"});
        TQXQuery query;
        // The select list is in lower case with aliases, yet the field names come out in upper
        // case on each back end. The trailing zeros of 2345.5000 are dropped and a null name reads
        // as an empty text.
        query.SetSql("select archive_record_id, amount as money, create_date, edit_name, 7 as seven "
                     "from VOL where archive_record_id = ?",
                     {"R1"});
        query.OpenQuery();
        QCOMPARE(query.FieldNames(), (QStringList{"ARCHIVE_RECORD_ID", "MONEY", "CREATE_DATE", "EDIT_NAME", "SEVEN"}));
        QCOMPARE(query.Text("MONEY"), QString("2345.5"));
        QCOMPARE(query.Text("CREATE_DATE"), QString("2024-01-01"));
        QCOMPARE(query.Text("EDIT_NAME"), QString());
        QCOMPARE(query.Text("SEVEN"), QString("7"));
        QCOMPARE(query.data(query.index(0, 1)).toString(), QString("2345.5"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.Text("archive_record_id")); // names are exact
    }

    // The program's own number and date columns show the same text on every back end.
    void schemaColumnTexts_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Values go in as numbers, texts or dates, and the expected number texts have no
            // exponent and no trailing zeros: 2345.50 reads 2345.5, and 100000000000000 stays
            // written out in full. A null reads as empty.
            row("whole number") << "NUMBER_FIELD1" << QVariant(100) << "100";
            row("zero") << "NUMBER_FIELD1" << QVariant(0) << "0";
            row("negative tenth") << "NUMBER_FIELD1" << QVariant(-0.1) << "-0.1";
            row("money") << "NUMBER_FIELD1" << QVariant("2345.50") << "2345.5";
            row("four decimals") << "NUMBER_FIELD1" << QVariant("0.0001") << "0.0001";
            row("large with decimals") << "NUMBER_FIELD1" << QVariant("123456789012.3456") << "123456789012.3456";
            row("large whole") << "NUMBER_FIELD1" << QVariant("100000000000000") << "100000000000000";
            row("no number") << "NUMBER_FIELD1" << QVariant() << "";
            row("date") << "DATE_FIELD1" << QVariant(QDate(2024, 2, 29)) << "2024-02-29";
            row("date as text") << "DATE_FIELD1" << QVariant("2024-03-01") << "2024-03-01";
            row("no date") << "DATE_FIELD1" << QVariant() << "";
        });
    }
    void schemaColumnTexts()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        const TSchemaTable* volumes = FindSchemaTable("QX_ARCHIVE_MASTER_TABLE");
        QVERIFY(volumes);
        // Creates the table from the program's schema in the dialect of this connection, so the
        // real column types are tested rather than types written by hand.
        exec(SchemaCreateTableSql(*volumes, TDialect::ForConnection(QXDatabaseName)));
        // A column name cannot be a bound value, so it is joined into the text from the test's own
        // rows; the stored value is bound.
        exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, " + column +
                 ") VALUES (?, ?, ?, ?)",
             {"R1", "001", "0001", stored});
        TQXQuery query;
        query.SetSql("SELECT " + column + " FROM QX_ARCHIVE_MASTER_TABLE");
        query.OpenQuery();
        QCOMPARE(query.Text(column), text);
        QCOMPARE(query.data(query.index(0, 0)).toString(), text);
    }

    // PostgreSQL's NUMERIC keeps every digit, which a double would not.
    void exactDecimalsOnPostgres()
    {
        // Without a PostgreSQL server this case fails rather than skips.
        QVERIFY2(QxTest::PostgresAvailable(), "needs QX_TEST_PG");
        QxTest::TestDatabase db("postgres");
        QVERIFY(db.IsOpen());
        exec("CREATE TABLE BIG (V NUMERIC(30,4))");
        // The first value has 21 significant digits, more than the 15 to 17 a double can hold.
        // Ascending order gives -0.5, 0.1 and then the large value, whatever the order of
        // insertion.
        exec("INSERT INTO BIG VALUES (12345678901234567.1230), (0.1000), (-0.5000)");
        TQXQuery query;
        query.SetSql("SELECT V FROM BIG ORDER BY V");
        query.Open();
        QCOMPARE(query.Text("V"), QString("-0.5"));
        query.Next();
        QCOMPARE(query.Text("V"), QString("0.1"));
        query.Next();
        QCOMPARE(query.Text("V"), QString("12345678901234567.123"));
    }

    // ---- Reading in blocks -----------------------------------------------------

    void readsInBlocks_data() { QxTest::AddBackendRows(); }
    void readsInBlocks()
    {
        QX_OPEN_TEST_DB(db);
        exec("CREATE TABLE NUMS (N INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))");
        // Generates the rows 1 to 1000 on the server. N equals the position in the ordered result,
        // so the checks below can use record numbers and keys alike.
        exec("WITH RECURSIVE S(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM S WHERE X < 1000) "
             "INSERT INTO NUMS SELECT X, 'r' || X FROM S");
        TQXQuery query;
        query.FetchBlockSize = 100;
        query.SetSql("SELECT N, T FROM NUMS WHERE N > ? ORDER BY N", {0});
        query.OpenQuery();
        QCOMPARE(query.RecordCount(), 100);
        QVERIFY(query.canFetchMore(QModelIndex()));
        QCOMPARE(query.TotalRecordCount(), qint64(1000));
        // Other statements on the connection do not disturb the rows still to come.
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT COUNT(*) FROM NUMS"), QString("1000"));
        {
            // A transaction on the main connection is opened and rolled back while 900 rows are
            // still unread. Row 999 must then read r999, as the check after Prior() confirms. The
            // braces drop the connection handle at the end.
            QSqlDatabase main = QSqlDatabase::database(QXDatabaseName);
            QVERIFY(main.transaction());
            exec("UPDATE NUMS SET T = 'changed' WHERE N = 999");
            QVERIFY(main.rollback());
        }
        // Views learn of new rows through rowsInserted; the block of 100 is announced in a single
        // signal, not row by row.
        QSignalSpy inserted(&query, &QAbstractItemModel::rowsInserted);
        query.fetchMore(QModelIndex());
        QCOMPARE(query.rowCount(), 200);
        QCOMPARE(inserted.count(), 1);
        // Row 450 lies beyond the 200 rows held, so Locate has to read on until it finds the key
        // instead of giving up at the end of the rows in memory.
        QVERIFY(query.Locate("N", {450}));
        QCOMPARE(query.RecNo(), 450);
        QCOMPARE(query.Text("T"), QString("r450"));
        query.Last();
        QCOMPARE(query.RecordCount(), 1000);
        QVERIFY(!query.canFetchMore(QModelIndex()));
        QCOMPARE(query.Text("N"), QString("1000"));
        query.Prior();
        QCOMPARE(query.Text("T"), QString("r999"));
        // Closing with rows unread, then opening again, starts from the beginning.
        query.Close();
        query.OpenQuery();
        QCOMPARE(query.RecordCount(), 100);
        query.Close();
        QVERIFY(query.AllRowsRead());
        query.OpenQuery();
        QCOMPARE(query.Text("N"), QString("1"));
    }

    // Record sets that give up their rows half read leave their reading
    // connection to the next one: the server sees no new connection, and the
    // next statement on it gets its own rows, none left over and none cancelled.
    void readerReusedAfterUnreadRows()
    {
        QVERIFY2(QxTest::PostgresAvailable(), "needs QX_TEST_PG");
        QxTest::TestDatabase db("postgres");
        QVERIFY2(db.IsOpen(), qPrintable(db.ErrorText()));
        exec("CREATE TABLE NUMS (N INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))");
        // So many rows that a large part of the result is still unread when the query is closed
        // after 200 of them.
        exec("INSERT INTO NUMS SELECT X, 'r' || X FROM generate_series(1, 200000) AS S(X)");
        // Lists the process numbers of the client connections to this database in a fixed order,
        // so two equal texts mean that no connection was added or replaced between the calls.
        auto backends = [] {
            return QueryTextValue(QXDatabaseName, "SELECT string_agg(CAST(pid AS TEXT), ',' ORDER BY pid) "
                                                  "FROM pg_stat_activity WHERE datname = current_database() "
                                                  "AND backend_type = 'client backend'");
        };
        QString seen;
        for (int round = 0; round < 4; ++round) {
            TQXQuery query;
            query.FetchBlockSize = 100;
            // The bound value moves the start: in round 2 the first row is 3 and the row at index
            // 199 is 202. Rows left over from the round before would not match these numbers.
            query.SetSql("SELECT N, T FROM NUMS WHERE N > ? ORDER BY N", {round});
            query.OpenQuery();
            QCOMPARE(query.RecordCount(), 100);
            QCOMPARE(query.Text("N"), QString::number(round + 1));
            query.fetchMore(QModelIndex());
            QCOMPARE(query.RowValue(199, 0).toInt(), round + 200);
            // The first round's list is taken while its query is open, so it already contains the
            // reading connection that the later rounds have to reuse.
            if (round == 0)
                seen = backends();
            else
                QCOMPARE(backends(), seen);
            query.Close(); // 199,800 rows unread
        }
        // A short statement right after a given-up one reads to its end on the same connection.
        TQXQuery last;
        last.SetSql("SELECT N FROM NUMS WHERE N <= ? ORDER BY N", {3});
        last.OpenQuery();
        QCOMPARE(last.RecordCount(), 3);
        QVERIFY(last.AllRowsRead());
        QCOMPARE(backends(), seen);
    }

    // A sorted list read with a limited first block, then on by an offset:
    // every row once and in order, also when another workstation adds or
    // deletes rows between the first screen and the scrolling.
    void fastFirstBlockReadsEveryRowOnce_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("expected"); // the keys after N 1..3 read first
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("untouched") << QString() << QStringList{"1", "2", "3", "4", "5", "6", "7"};
            // An offset alone would fail here: with 1 and 2 gone the server's list is 3 to 7, and
            // skipping three rows would start at 6 and lose 4 and 5. The deleted rows are still
            // expected because the set already holds them.
            row("rows deleted before the end of the first block") << QString("DELETE FROM NUMS WHERE N IN (1, 2)")
                << QStringList{"1", "2", "3", "4", "5", "6", "7"};
            // The letter a sorts before same, so row 0 lands ahead of the rows held. Skipping
            // three would start at row 3, which is held already, and would miss row 0.
            row("a row added before it") << QString("INSERT INTO NUMS (N, T) VALUES (0, 'a')")
                << QStringList{"0", "1", "2", "3", "4", "5", "6", "7"};
            row("a row added after it") << QString("INSERT INTO NUMS (N, T) VALUES (9, 'z')")
                << QStringList{"1", "2", "3", "4", "5", "6", "7", "9"};
        });
    }
    void fastFirstBlockReadsEveryRowOnce()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, expected);
        QX_OPEN_TEST_DB(db);
        exec("CREATE TABLE NUMS (N INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))");
        for (int n = 1; n <= 7; ++n)
            exec("INSERT INTO NUMS (N, T) VALUES (?, 'same')", {n});
        QVERIFY(db.OpenSecondConnection("other"));
        TQXQuery query;
        query.FetchBlockSize = 3;
        // The second argument names the key column. N is the primary key, so it is unique and not
        // null, which lets one row be told from another even though T is the same in the seven
        // rows.
        query.SetFastFirstBlock(true, "N");
        // Ties on T: the key ends the order.
        query.SetSql("SELECT N, T FROM NUMS WHERE N > ? ORDER BY T, N", {-1});
        query.OpenQuery();
        QCOMPARE(query.RecordCount(), 3);
        QVERIFY(query.canFetchMore(QModelIndex()));
        QCOMPARE(query.TotalRecordCount(), qint64(7));
        if (!meanwhile.isEmpty())
            QVERIFY(ExecSqlOnDatabase("other", meanwhile));
        query.FetchAll();
        QStringList keys;
        for (query.First(); !query.Eof(); query.Next())
            keys << query.Text("N");
        // The rows held stay where they were; a row added meanwhile is listed
        // once, wherever the reading met it.
        QCOMPARE(keys.mid(0, 3), QStringList({"1", "2", "3"}));
        // The added row may be listed after rows that sort behind it, so the keys are compared
        // sorted. Text order equals number order here because the keys are single digits.
        QStringList sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, expected);
        QVERIFY(!query.canFetchMore(QModelIndex()));
        // Opening again starts with a limited block of its own.
        query.Close();
        query.OpenQuery();
        QCOMPARE(query.RecordCount(), 3);
        // The new opening reads the table as it now stands: it begins with 0 after that insert,
        // with 3 after the deletion of 1 and 2, and with 1 in the other two cases.
        QCOMPARE(query.Text("N"), meanwhile.startsWith("INSERT INTO NUMS (N, T) VALUES (0") ? QString("0")
                                  : meanwhile.startsWith("DELETE")                         ? QString("3")
                                                                                           : QString("1"));
        query.Close();
        // The connection is closed and its name removed, so the next data row can register it
        // again.
        QSqlDatabase::database("other").close();
        QSqlDatabase::removeDatabase("other");
    }

    // One column of the whole list, in the list's order, read before or after the rest.
    void listedTextsKeepTheOrder_data() { QxTest::AddBackendRows(); }
    void listedTextsKeepTheOrder()
    {
        QX_OPEN_TEST_DB(db);
        exec("CREATE TABLE NUMS (N INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))");
        // Multiplying by 4 modulo 9 shuffles the letters: 1 gives e, 2 gives i, 3 gives d, 9 gives
        // a. Sorted downwards by T the list starts with 2 (i) and 4 (h), so it differs from the
        // order of insertion and of the key.
        for (int n = 1; n <= 9; ++n)
            exec("INSERT INTO NUMS (N, T) VALUES (?, ?)", {n, QString(QChar('a' + (n * 4) % 9))});
        const QStringList expected{"2", "4", "6", "8", "1", "3", "5", "7"}; // T descending, N > 0 but not 9
        TQXQuery query;
        query.FetchBlockSize = 3;
        query.SetFastFirstBlock(true, "N");
        query.SetSql("SELECT T, N FROM NUMS WHERE N > ? AND N < ? ORDER BY T DESC, N", {0, 9});
        query.OpenQuery();
        QCOMPARE(query.RecordCount(), 3);
        // The set holds three records, yet eight texts come back, in the list's order and within
        // both bound values. After FetchAll the answer must be the same, and an unknown field
        // gives an empty list, not an error.
        QCOMPARE(query.ListedTexts("N"), expected);
        QCOMPARE(query.RecordCount(), 3); // nothing more read into the set
        query.FetchAll();
        QCOMPARE(query.ListedTexts("N"), expected);
        QVERIFY(query.ListedTexts("NO_SUCH_FIELD").isEmpty());
        query.Close();
    }

    // ---- States, buffer and model ---------------------------------------------------

    void statesAndBuffer_data() { QxTest::AddBackendRows(); }
    void statesAndBuffer()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(2);
        TQXQuery query;
        query.SetTableName("VOL");
        query.OpenQuery();
        // Created after opening, so the spy counts the changes made by the steps below and not
        // those of the opening.
        QSignalSpy states(&query, &TQXQuery::StateChanged);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.SetText("ARCHIVE_NAME", "x")); // browsing

        query.EditRecord();
        QCOMPARE(query.State(), dsEdit);
        QCOMPARE(query.StartingValues().at(query.FieldIndex("ARCHIVE_NAME")), QString("案卷1"));
        QCOMPARE(query.StartingValues().at(query.FieldIndex("AMOUNT")), QString("10.5"));
        query.SetText("ARCHIVE_NAME", "新题名");
        QCOMPARE(query.data(query.index(0, query.FieldIndex("ARCHIVE_NAME"))).toString(), QString("新题名"));
        // The row under edit accepts input in the model; the next row does not, so a view cannot
        // start typing into a record that is not current.
        QVERIFY(query.flags(query.index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(!(query.flags(query.index(1, 1)) & Qt::ItemIsEditable));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.Next()); // no moving away from an edit
        query.CancelRecord();
        QCOMPARE(query.Text("ARCHIVE_NAME"), QString("案卷1"));

        // The new row goes to the end and becomes current. Post keeps it in the set as record 3,
        // while Cancel after the next Append removes the fourth row and returns to record 3.
        query.Append();
        QCOMPARE(query.rowCount(), 3);
        QCOMPARE(query.RecNo(), 3);
        query.SetText("ARCHIVE_RECORD_ID", "R9");
        query.SetText("AMOUNT", ""); // an empty text makes a number null
        QVERIFY(query.IsNull("AMOUNT"));
        query.Post();
        QCOMPARE(query.State(), dsBrowse);
        QCOMPARE(query.Text("ARCHIVE_RECORD_ID"), QString("R9"));
        query.Append();
        query.Cancel();
        QCOMPARE(query.rowCount(), 3);
        QCOMPARE(query.RecNo(), 3);
        query.Delete();
        QCOMPARE(query.rowCount(), 2);
        QCOMPARE(query.RecNo(), 2);
        // The refused SetText, the refused Next and the Delete add no state change.
        QCOMPARE(states.count(), 6); // edit, browse, insert, browse, insert, browse
        QCOMPARE(states.at(2).at(0).value<TDataSetState>(), dsInsert);
    }

    void gridsDisabledWhileEditing_data() { QxTest::AddBackendRows(); }
    void gridsDisabledWhileEditing()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        QTableView plain, stays;
        // A grid with Tag 1 stays enabled during an edit; the plain grid, with no Tag set, is
        // disabled and must come back when the edit ends.
        stays.setProperty("Tag", 1);
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetDBGride(&plain);
        query.SetDBNGride(&stays);
        query.OpenQuery();
        query.EditRecord();
        QVERIFY(!plain.isEnabled());
        QVERIFY(stays.isEnabled());
        query.CancelRecord();
        QVERIFY(plain.isEnabled());
    }

    // Setting a new table name replaces the statement with a select of the whole table. Setting
    // the same name again must leave a statement given since then, with its bound values, as it
    // is. No database is needed, because nothing is opened.
    void tableNameUnchangedKeepsStatement()
    {
        TQXQuery query;
        query.SetTableName("VOL");
        QCOMPARE(query.SqlText(), QString("SELECT  *  FROM  VOL"));
        query.SetSql("SELECT * FROM VOL WHERE STATUS = ?", {"未审核"});
        query.SetTableName("VOL");
        QCOMPARE(query.SqlText(), QString("SELECT * FROM VOL WHERE STATUS = ?"));
        QCOMPARE(query.SqlValues(), QVariantList{"未审核"});
        // The list is absent, not empty, until the first value is added; after that the values
        // gather in the order given. The end values are a separate list and stay absent.
        QVERIFY(!query.StatusEditValues());
        query.SetStatusEditValue("未审核");
        query.SetStatusEditValue("已审核");
        QCOMPARE(*query.StatusEditValues(), (QStringList{"未审核", "已审核"}));
        QVERIFY(!query.StatusEditEndValues());
    }

    // The child statement takes the master's key as a bound value, quote and all.
    void childReopenBindsKeys_data() { QxTest::AddBackendRows(); }
    void childReopenBindsKeys()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(0);
        // The doubled quote stores the key O'1, which would break a statement put together from
        // text. It sorts before R2, so it is the master's first record.
        exec("INSERT INTO VOL (ARCHIVE_RECORD_ID, ARCHIVE_NAME, CREATE_DATE) VALUES ('O''1', 'a', ?), ('R2', 'b', ?)",
             {QDate(2024, 3, 1), QDate(2024, 3, 2)});
        exec("CREATE TABLE DOC (DOC_ID VARCHAR(10), ARCHIVE_RECORD_ID VARCHAR(20), DAY DATE)");
        exec("INSERT INTO DOC VALUES ('d1', 'O''1', ?), ('d2', 'O''1', ?), ('d3', 'R2', ?)",
             {QDate(2024, 3, 1), QDate(2024, 3, 9), QDate(2024, 3, 2)});
        // Declared before the master, so the master, which points to it, is destroyed first.
        TQXQuery child;
        TQXQuery master;
        master.SetSql("SELECT * FROM VOL ORDER BY ARCHIVE_RECORD_ID");
        // Slots may be filled with gaps: 0 and 3 become conditions, joined in slot order, and 5 is
        // passed over. The D key compares the master's CREATE_DATE with the child's DAY, so the
        // first master record finds d1 but not d2, which has the same key and another day.
        master.ChildOpen.Keys[0] = key("ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", "C");
        master.ChildOpen.Keys[3] = key("CREATE_DATE", "DAY", "D");
        master.ChildOpen.Keys[5] = key("ARCHIVE_NAME", "", "C"); // no column: no condition
        master.ChildOpen.BaseStatement = "SELECT DOC_ID FROM DOC WHERE ";
        master.ChildOpen.DataSet = &child;
        master.ChildOpen.Active = true;
        master.OpenQuery();
        QVERIFY(child.GetActive());
        QCOMPARE(child.RecordCount(), 1);
        QCOMPARE(child.Text("DOC_ID"), QString("d1"));
        QVERIFY(child.SqlText().endsWith("ARCHIVE_RECORD_ID=? and DAY=?"));
        // Moving the master reopens the child with the values of the new record, R2 and 2 March,
        // which leaves d3.
        master.Next();
        QCOMPARE(child.Text("DOC_ID"), QString("d3"));
    }

    void registryClosesEveryOpenRecordSet_data() { QxTest::AddBackendRows(); }
    void registryClosesEveryOpenRecordSet()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(2);
        TQXQuery a, b, closed;
        a.SetTableName("VOL");
        b.SetTableName("VOL");
        closed.SetTableName("VOL");
        a.FetchBlockSize = 1; // keeps a result half read
        a.OpenQuery();
        b.OpenQuery();
        // Left in the middle of an edit, so CloseAllQueries has to close a record set with an
        // unfinished record as well as one that is half read.
        b.EditRecord();
        QCOMPARE(TQXQuery::OpenQueries(QXDatabaseName).size(), 2);
        QVERIFY(TQXQuery::OpenQueries("another").isEmpty());
        TQXQuery::CloseAllQueries(QXDatabaseName);
        QVERIFY(TQXQuery::OpenQueries().isEmpty());
        QVERIFY(!a.GetActive() && !b.GetActive());
        // The tables can now be changed freely.
        exec("DROP TABLE VOL");
    }

    void focusGoesToTheFieldsControl()
    {
        QWidget window;
        // The queries are children of the window but live on the stack. Being declared after it,
        // they are destroyed first and leave its list of children; in the opposite order the
        // window would try to delete them.
        TQXQuery query(&window), other(&window);
        // Four candidates are set up: an edit bound to the other query, one with Tag 3, one with
        // Tag 502, and an unbound one whose object name equals the field. The one with Tag 502 has
        // to win, although two others were created before it.
        auto* otherQuerys = new TBoundEdit(&other, "ARCHIVE_NAME", 0, &window);
        auto* readOnlyTag = new TBoundEdit(&query, "ARCHIVE_NAME", 3, &window);
        auto* detailHalf = new TBoundEdit(&query, "ARCHIVE_NAME", 502, &window);
        auto* plain = new QLineEdit(&window);
        plain->setObjectName("ARCHIVE_NAME");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(query.FocusFieldControl("ARCHIVE_NAME"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(detailHalf));
        QVERIFY(!query.FocusFieldControl("ARCHIVE_ID"));
        Q_UNUSED(otherQuerys);
        Q_UNUSED(readOnlyTag);
    }

    // ---- Insert rules ------------------------------------------------------------

    void counters_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("yearMonth");
        QTest::addColumn<QString>("localDate");
        QTest::addColumn<QStringList>("stored"); // CODE[:TYPE_ID]
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("messages");
        // A failed rule has no single outcome: a full counter or an empty value ends the insert,
        // while a missing day value leaves the record in insertion after its messages. A field
        // outside the query is passed over without a message.
        QTest::addColumn<bool>("stillInserting");
        struct Case {
            const char* name; const char* field; const char* kind; const char* prefix; int digits;
            const char* condition; const char* yearMonth; const char* localDate; QStringList stored;
            const char* expected; QStringList messages; bool inserting;
        };
        // With kind Y and 4 digits the year takes up the whole length and no room is left for a
        // counter, so the value counts as empty. The text begins with the rule's caption.
        const QString empty = QStringLiteral("编号字段需插入的值是空的");
        // Digits counts the date part and the counter together but not the prefix. Kind Y with 10
        // digits is a four-digit year and six for the counter, so 2024000041 leads to 2024000042.
        // Kind M with prefix 3 and 10 digits gives 3, then 202401, then four digits: 32024010008.
        // Codes from another year, month, day or prefix do not count.
        const QList<Case> cases = {
            {"year continues", "CODE", "Y", "", 10, "", "202401", "", {"2024000041", "2023000099", "2024000007"},
             "2024000042", {}, true},
            {"new year restarts", "CODE", "Y", "", 10, "", "202501", "", {"2024000041"}, "2025000001", {}, true},
            {"lower-case kind", "CODE", "y", "", 10, "", "202401", "", {"2024000041"}, "2024000042", {}, true},
            {"prefix counts only its rows", "CODE", "C", "A", 4, "", "", "", {"A0007", "B0100"}, "A0008", {}, true},
            {"condition narrows", "CODE", "C", "A", 4, "TYPE_ID = ?", "", "", {"A0007:G001", "A0003:G002"}, "A0004",
             {}, true},
            {"short stored counter", "CODE", "C", "", 4, "", "", "", {"12"}, "1201", {}, true},
            {"first of a table", "CODE", "C", "", 4, "", "", "", {}, "0001", {}, true},
            {"no digits: plain number", "NUM", "C", "", 0, "", "", "", {"7", "12"}, "13", {}, true},
            {"month with prefix", "CODE", "M", "3", 10, "", "202401", "", {"32024010007", "32023120009"},
             "32024010008", {}, true},
            {"day", "CODE", "D", "", 12, "", "", "20240102", {"202401020003", "202401010009"}, "202401020004", {},
             true},
            {"wide counter", "CODE", "C", "", 12, "", "", "", {"000000000041"}, "000000000042", {}, true},
            {"full counter refused", "CODE", "C", "", 2, "", "", "", {"99"}, "",
             {"编号字段的编号已达到最大值，不能再增加新的编号", "数据插入错误"}, false},
            {"no room for digits", "CODE", "Y", "", 4, "", "202401", "", {}, "", {empty, "数据插入错误"}, false},
            {"day without date", "CODE", "D", "", 12, "", "", "", {}, "", {"没有Day值", "数据插入错误"}, true},
            {"field not in query", "NO_SUCH", "C", "", 4, "", "", "", {"0005"}, "", {}, true},
        };
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (const Case& c : cases)
                row(c.name) << c.field << c.kind << c.prefix << c.digits << c.condition << c.yearMonth
                    << c.localDate << c.stored << c.expected << c.messages << c.inserting;
        });
    }
    void counters()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, field);
        QFETCH(QString, kind);
        QFETCH(QString, prefix);
        QFETCH(int, digits);
        QFETCH(QString, condition);
        QFETCH(QString, yearMonth);
        QFETCH(QString, localDate);
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        QFETCH(QStringList, messages);
        QFETCH(bool, stillInserting);
        exec("CREATE TABLE CNT (CODE VARCHAR(20), TYPE_ID VARCHAR(10), NUM INTEGER, NAME VARCHAR(20))");
        for (const QString& row : stored) {
            const QString code = row.section(':', 0, 0);
            // NUM receives the code as a number for the case that counts in a plain integer
            // column. Codes with letters, or too long for an int, give 0 there; those cases count
            // on CODE.
            exec("INSERT INTO CNT (CODE, TYPE_ID, NUM) VALUES (?, ?, ?)",
                 {code, row.section(':', 1, 1), code.toInt()});
        }
        TInsertDataArray rules;
        rules.SetLength(1);
        rules[0].FieldName = field;
        rules[0].Caption = "编号";
        rules[0].Kind = kind;
        rules[0].Prefix = prefix;
        rules[0].Digits = digits;
        rules[0].Condition = condition;
        // The value is given only with a condition, so that placeholders and bound values stay
        // equal in number.
        if (!condition.isEmpty())
            rules[0].ConditionValues = {"G002"};
        TMessageRecorder rec;
        TQXQuery query;
        query.SetTableName("CNT");
        query.YearMonthValue = yearMonth;
        query.LocalDateValue = localDate;
        query.SetInsertData(rules);
        query.OpenQuery();
        query.AddRecord();
        QCOMPARE(rec.Texts(), messages);
        QCOMPARE(query.Inserting(), stillInserting);
        if (stillInserting && query.HasField(field))
            QCOMPARE(query.Text(field), expected);
        // The rule runs again the same way when a save finds the number taken.
        if (stillInserting && messages.isEmpty() && query.HasField(field)) {
            // Nothing was stored in between, so the highest code is unchanged and the same number
            // comes out again; the unsaved record itself does not count.
            QVERIFY(query.RegenerateField(field));
            QCOMPARE(query.Text(field), expected);
        }
    }

    // A counter looks for the highest value in the query's table. A query given by SetSql has no
    // table name, so the rule cannot run; the message names the query by its object name, and the
    // record stays in insertion.
    void counterWithoutTableName()
    {
        QxTest::TestDatabase db("sqlite");
        QVERIFY(db.IsOpen());
        exec("CREATE TABLE CNT (CODE VARCHAR(20))");
        TInsertDataArray rules;
        rules.SetLength(1);
        rules[0].FieldName = "CODE";
        rules[0].Kind = "C";
        rules[0].Digits = 4;
        TMessageRecorder rec;
        TQXQuery query;
        query.setObjectName("QueryCnt");
        query.SetSql("SELECT * FROM CNT");
        query.SetInsertData(rules);
        query.OpenQuery();
        query.AddRecord();
        QCOMPARE(rec.Texts(), (QStringList{"QueryCnt必须有一个表名", "数据插入错误"}));
        QCOMPARE(rec.Messages[1].kind, TMessageKind::Error);
        QVERIFY(query.Inserting()); // left for the user to cancel
    }

    void givenValuesStampsAndCopies_data() { QxTest::AddBackendRows(); }
    void givenValuesStampsAndCopies()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        exec("CREATE TABLE FLAGS (ID VARCHAR(20), YES_NO VARCHAR(2), OK_FLAG INTEGER, CREATE_NAME VARCHAR(20), "
             "FROM_VOLUME VARCHAR(50))");
        // Fixes the server's time, so the stamp can be compared as text: prefix 3, then 240102 for
        // the date and 090507 for the time, 13 characters together.
        SetServerClock([] { return QDateTime(QDate(2024, 1, 2), QTime(9, 5, 7)); });
        // Has to be open and on a record when the add runs, because the kind B rule copies
        // ARCHIVE_NAME from its current record.
        TQXQuery volume;
        volume.SetTableName("VOL");
        volume.OpenQuery();
        TInsertDataArray rules;
        rules.SetLength(5);
        WorkstationNumber = "3";
        rules[0].FieldName = "ID";
        rules[0].Kind = "T";
        rules[0].Prefix = WorkstationNumber;
        rules[1].FieldName = "YES_NO";
        rules[1].Kind = "L";
        rules[1].Value = "否";
        // The result depends on the rule and its column: 是 in this integer column reads as true,
        // whereas the text column of the rule above keeps 否 as it is.
        rules[2].FieldName = "OK_FLAG";
        rules[2].Kind = "l";
        rules[2].Value = "是";
        rules[3].FieldName = "CREATE_NAME";
        rules[3].Kind = "A";
        rules[3].Value = "张三";
        rules[4].FieldName = "FROM_VOLUME";
        rules[4].Kind = "B";
        // For kind B, Value names the field to copy from SourceDataSet, not the text to insert.
        rules[4].Value = "ARCHIVE_NAME";
        rules[4].SourceDataSet = &volume;
        TMessageRecorder rec;
        TQXQuery query;
        query.SetTableName("FLAGS");
        query.SetInsertData(rules);
        query.OpenQuery();
        query.AddRecord();
        QVERIFY(rec.IsEmpty());
        QCOMPARE(query.Text("ID"), QString("3240102090507"));
        QCOMPARE(query.Text("YES_NO"), QString("否"));
        QCOMPARE(query.Value("OK_FLAG").toBool(), true);
        QCOMPARE(query.Text("CREATE_NAME"), QString("张三"));
        QCOMPARE(query.Text("FROM_VOLUME"), QString("案卷1"));

        // Regenerating makes a fresh stamp but never touches given values.
        SetServerClock([] { return QDateTime(QDate(2024, 1, 2), QTime(9, 5, 8)); });
        query.SetText("CREATE_NAME", "李四");
        QVERIFY(query.RegenerateField("ID"));
        QCOMPARE(query.Text("ID"), QString("3240102090508"));
        QVERIFY(!query.RegenerateField("CREATE_NAME"));
        QVERIFY(!query.RegenerateField("YES_NO"));
        QCOMPARE(query.Text("CREATE_NAME"), QString("李四"));
        QVERIFY(!query.RegenerateField("NOTHING"));
        query.CancelRecord();

        // Without the server dialect the computer's clock is used.
        query.SqlType = urStandard;
        query.AddRecord();
        QCOMPARE(query.Text("ID").size(), 13);
        QVERIFY(query.Text("ID") != QString("3240102090507"));
    }

    void emptyGivenValueCancels_data() { QxTest::AddBackendRows(); }
    void emptyGivenValueCancels()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        TInsertDataArray rules;
        rules.SetLength(2);
        rules[0].FieldName = "ARCHIVE_NAME";
        rules[0].Caption = "题名";
        // This rule has no value, so the add ends in a message with its caption and the new record
        // is taken back, although the second rule has a value to give.
        rules[0].Kind = "A";
        rules[1].FieldName = "STATUS";
        rules[1].Kind = "A";
        rules[1].Value = "未审核";
        TMessageRecorder rec;
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetInsertData(rules);
        query.OpenQuery();
        query.AddRecord();
        QCOMPARE(rec.Texts(), (QStringList{"题名字段需插入的值是空的", "数据插入错误"}));
        QCOMPARE(query.State(), dsBrowse);
        QCOMPARE(query.RecordCount(), 1);
    }

    // A given value's kind counts in either case: "a" gives its value, and an empty one cancels.
    void givenValueKindInLowerCase_data() { QxTest::AddBackendRows(); }
    void givenValueKindInLowerCase()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        TInsertDataArray rules;
        rules.SetLength(1);
        rules[0].FieldName = "STATUS";
        rules[0].Caption = "状态";
        rules[0].Kind = "a";
        rules[0].Value = "未审核";
        TMessageRecorder rec;
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetInsertData(rules);
        query.OpenQuery();
        query.AddRecord();
        QVERIFY(rec.IsEmpty());
        QVERIFY(query.Inserting());
        QCOMPARE(query.Text("STATUS"), QString("未审核"));
        QVERIFY(!query.RegenerateField("STATUS"));
        query.CancelRecord();

        // The query holds the same rule entries, so clearing the value here changes the next add
        // without another SetInsertData.
        rules[0].Value.clear();
        query.AddRecord();
        QCOMPARE(rec.Texts(), (QStringList{"状态字段需插入的值是空的", "数据插入错误"}));
        QCOMPARE(query.State(), dsBrowse);
        QCOMPARE(query.RecordCount(), 1);
    }

    // A server time or counter that cannot be read ends the add with a message.
    void unreadableServerValuesAreReported_data() { QxTest::AddBackendRows(); }
    void unreadableServerValuesAreReported()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        TInsertDataArray rules;
        rules.SetLength(1);
        rules[0].FieldName = "ARCHIVE_RECORD_ID";
        rules[0].Kind = "T";
        // Raises an error in place of a time. AddRecord has to turn it into the single insert
        // message, take the new record back, leave the grid enabled and end with EAbort.
        SetServerClock([]() -> QDateTime { throw EDatabaseError("server gone"); });
        TMessageRecorder rec;
        QTableView grid;
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetDBGride(&grid);
        query.SetInsertData(rules);
        query.OpenQuery();
        QVERIFY_THROWS_EXCEPTION(EAbort, query.AddRecord());
        QCOMPARE(rec.Texts(), QStringList{"数据插入错误"});
        QCOMPARE(rec.Messages[0].kind, TMessageKind::Error);
        QCOMPARE(query.State(), dsBrowse);
        QCOMPARE(query.RecordCount(), 1);
        QVERIFY(grid.isEnabled());

        rec.Clear();
        SetServerClock({});
        rules[0].Kind = "C";
        rules[0].Digits = 4;
        // The table lacks this column, so the counter's own query fails; the add must end the same
        // way as with the unreadable clock.
        rules[0].Condition = "NO_SUCH_COLUMN = ?";
        rules[0].ConditionValues = {1};
        QVERIFY_THROWS_EXCEPTION(EAbort, query.AddRecord());
        QCOMPARE(rec.Texts(), QStringList{"数据插入错误"});
        QCOMPARE(query.State(), dsBrowse);
    }

    // A refusal in the window's BeforeInsert handler starts nothing.
    void refusedAppendStartsNothing_data() { QxTest::AddBackendRows(); }
    void refusedAppendStartsNothing()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        TQXQuery query;
        query.SetTableName("VOL");
        // The handler runs before the record is created. Abort() raises EAbort, which passes
        // through AddRecord, so the user sees the handler's warning and not the insert message as
        // well.
        query.BeforeInsert = [](TQXQuery*) {
            ShowWarning("不能增加");
            Abort();
        };
        query.OpenQuery();
        TMessageRecorder rec;
        QVERIFY_THROWS_EXCEPTION(EAbort, query.AddRecord());
        QCOMPARE(rec.Texts(), QStringList{"不能增加"});
        QCOMPARE(query.State(), dsBrowse);
        QCOMPARE(query.RecordCount(), 1);
    }

    // ---- Edit values and starting values ---------------------------------------------

    void editValuesAndNotEdit_data() { QxTest::AddBackendRows(); }
    void editValuesAndNotEdit()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        TEditDataArray edits;
        edits.SetLength(2);
        edits[0].FieldName = "EDIT_NAME";
        edits[0].Value = "王五";
        edits[1].FieldName = "CREATE_DATE";
        edits[1].Value = "2024-05-06";
        QWidget window;
        auto* edit = new QLineEdit(&window);
        edit->setObjectName("EditName");
        TQXQuery query(&window);
        query.SetTableName("VOL");
        query.SetEditData(edits);
        // Names the control by its object name. Starting an edit gives it the focus colour, which
        // the test reads back as the palette's base colour.
        query.ActiveControl = "EditName";
        query.ColorOnFocus = QColor(1, 2, 3);
        query.OpenQuery();

        // NotEdit holds for one edit: EditRecord leaves out the edit values and sets the flag back
        // to false, and the next edit writes them again.
        query.NotEdit = true;
        query.EditRecord();
        QCOMPARE(query.Text("EDIT_NAME"), QString());
        QVERIFY(!query.NotEdit);
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(1, 2, 3));
        query.CancelRecord();

        query.EditRecord();
        QCOMPARE(query.Text("EDIT_NAME"), QString("王五"));
        QCOMPARE(query.Text("CREATE_DATE"), QString("2024-05-06"));
        // The starting values are the texts before the edit values went in.
        QCOMPARE(query.StartingValues().at(query.FieldIndex("CREATE_DATE")), QString("2024-01-01"));
        QCOMPARE(query.StartingValues().at(query.FieldIndex("EDIT_NAME")), QString());
        query.CancelRecord();

        // A change by the program writes no edit values and keeps NotEdit for the user's next edit.
        query.SystemChange = true;
        query.NotEdit = true;
        query.EditRecord();
        QCOMPARE(query.Text("EDIT_NAME"), QString());
        QVERIFY(query.NotEdit);
        query.CancelRecord();
        // Ending the edit clears SystemChange, so it covers one change by the program and need not
        // be reset by hand.
        QVERIFY(!query.SystemChange);
    }

    // Editing takes the compared values of the checks; adding clears them.
    void checkValuesFollowEditAndAdd_data() { QxTest::AddBackendRows(); }
    void checkValuesFollowEditAndAdd()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        TCheckDataArray checks;
        checks.SetLength(3);
        checks[0].KeyField = "ARCHIVE_RECORD_ID";
        checks[0].SelectHead = "SELECT ARCHIVE_RECORD_ID FROM VOL WHERE ";
        checks[0].Fields[0] = {"ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", "", "", "C"};
        checks[0].Fields[1] = {"ARCHIVE_NAME", "", "", "", "C"}; // no column: not used
        checks[1].KeyField = "NO_SUCH_FIELD";
        checks[1].SelectHead = "SELECT 1 FROM VOL WHERE ";
        checks[1].Fields[0] = {"ARCHIVE_NAME", "ARCHIVE_NAME", "", "", "C"};
        checks[2].KeyField = "ARCHIVE_NAME";
        checks[2].SelectHead = "  ";
        checks[2].Fields[0] = {"ARCHIVE_NAME", "ARCHIVE_NAME", "", "", "C"};
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetCheckData(checks);
        query.OpenQuery();
        // One of the three checks is usable, and EditRecord copies the current text R1 into it. It
        // passes over a field without a column, a check whose key field the query lacks, and one
        // whose statement head is blank.
        query.EditRecord();
        QCOMPARE(checks[0].Fields[0].OldValue, QString("R1"));
        QCOMPARE(checks[0].Fields[1].OldValue, QString());
        QCOMPARE(checks[1].Fields[0].OldValue, QString()); // key field missing: skipped
        QCOMPARE(checks[2].Fields[0].OldValue, QString()); // blank head: skipped
        query.CancelRecord();
        // Put in by hand, because the edit skipped this check. Adding must clear it even so: a
        // leftover old value would belong to another record than the new one.
        checks[1].Fields[0].OldValue = "stale";
        query.AddRecord();
        QCOMPARE(checks[0].Fields[0].OldValue, QString());
        QCOMPARE(checks[1].Fields[0].OldValue, QString());
    }

    // After the database refused a write, the record goes back into editing and
    // keeps the values it held before this edit, for the next save's checks.
    void updateErrorKeepsStartingValues_data() { QxTest::AddBackendRows(); }
    void updateErrorKeepsStartingValues()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        TCheckDataArray checks;
        checks.SetLength(1);
        checks[0].KeyField = "ARCHIVE_NAME";
        checks[0].SelectHead = "SELECT 1 FROM VOL WHERE ";
        checks[0].Fields[0] = {"ARCHIVE_NAME", "ARCHIVE_NAME", "", "", "C"};
        TEditDataArray edits;
        edits.SetLength(1);
        edits[0].FieldName = "EDIT_NAME";
        edits[0].Value = "王五";
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetCheckData(checks);
        query.SetEditData(edits);
        QStringList seen;
        // The handler gets the error, the kind of write and an action it may change through the
        // reference. It sees the record with the user's text still in place.
        query.OnUpdateError = [&](TQXQuery* q, const Exception& e, TUpdateKind kind, TUpdateAction& action) {
            seen << e.Message() << QString::number(kind) << q->Text("ARCHIVE_NAME");
            action = uaAbort;
        };
        query.OpenQuery();
        query.EditRecord();
        query.SetText("ARCHIVE_NAME", "改后");
        // Differs from the edit value 王五, which was written when the edit began; if the return to
        // editing wrote the edit values again, this text would be lost.
        query.SetText("EDIT_NAME", "用户改");
        query.Post();
        TUpdateAction action = uaFail;
        query.HandleUpdateError(EDatabaseError("refused"), ukModify, action);
        QCOMPARE(seen, (QStringList{"refused", QString::number(ukModify), "改后"}));
        QCOMPARE(action, uaAbort);
        // Post had ended the edit, so HandleUpdateError starts it again. The starting value and
        // the check's old value remain 案卷1 from before the edit; taking them afresh would yield 改后
        // and hide the change from the next save.
        QCOMPARE(query.State(), dsEdit);
        QCOMPARE(query.Text("ARCHIVE_NAME"), QString("改后"));
        QCOMPARE(query.Text("EDIT_NAME"), QString("用户改")); // no edit values over the user's text
        QCOMPARE(query.StartingValues().at(query.FieldIndex("ARCHIVE_NAME")), QString("案卷1"));
        QCOMPARE(checks[0].Fields[0].OldValue, QString("案卷1"));
        QVERIFY(!query.NotEdit);
        // Still editing when the write path reports: nothing changes.
        query.HandleUpdateError(EDatabaseError("again"), ukModify, action);
        QCOMPARE(query.StartingValues().at(query.FieldIndex("ARCHIVE_NAME")), QString("案卷1"));
        QVERIFY(!query.NotEdit);
        // Cancelling goes back to the posted text 改后, which is why the next edit starts from it
        // and not from 案卷1.
        query.CancelRecord();
        // A fresh edit takes fresh starting values.
        query.EditRecord();
        QCOMPARE(query.StartingValues().at(query.FieldIndex("ARCHIVE_NAME")), QString("改后"));
    }
};

QX_TEST_MAIN(TestQuery)
#include "test_query.moc"
