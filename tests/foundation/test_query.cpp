// The record set: shared column definitions, opening, reading in blocks, the
// model, states and events, and the insert and edit rules, on every back end.
#include "DialectUnit.h"
#include "MessageRecorder.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "TestDatabase.h"
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// Runs one statement on the test connection with the values bound to its ? marks, and fails the
// running test with the statement's text when it is refused. QFAIL expands to a bare return, so
// the helper has to return void.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

// A small volume-like table.
void makeVolumes(int rows = 3)
{
    // The column order matters to the tests: ARCHIVE_NAME must stay at index 1, because
    // statesAndBuffer addresses it by number, and columnDefinitions counts seven fields. EDIT_NAME
    // and TEXT_NOTE stay null in the rows below, which gives the tests a null column to read.
    exec("CREATE TABLE VOL (ARCHIVE_RECORD_ID VARCHAR(20) NOT NULL PRIMARY KEY, ARCHIVE_NAME VARCHAR(50), "
         "AMOUNT NUMERIC(20,4), CREATE_DATE DATE, STATUS VARCHAR(10), EDIT_NAME VARCHAR(20), TEXT_NOTE VARCHAR(100))");
    // Row 2, for example, is R2, 案卷2, 21.0 and 2024-01-02. The row number is also the day in
    // January, so more than 31 rows would produce invalid dates.
    for (int i = 1; i <= rows; ++i)
        exec("INSERT INTO VOL (ARCHIVE_RECORD_ID, ARCHIVE_NAME, AMOUNT, CREATE_DATE, STATUS) VALUES (?, ?, ?, ?, ?)",
             {QString("R%1").arg(i), QString("案卷%1").arg(i), 10.5 * i, QDate(2024, 1, i), "未审核"});
}

// Stands in for the data grid's stored layout: it writes what a saved layout
// would into the shared definitions, and records what the query asked of it.
class TLayoutGrid : public QTableView, public TQXGridLink {
public:
    // The entry with this field name gets width -1 on loading. Left empty, it matches only an
    // entry that has no name.
    QString HiddenByLayout;
    // Tests compare the complete list, so an extra, missing or reordered call from the query makes
    // them fail.
    QStringList Calls;
    void LoadLayoutIntoColumns(const TFieldsDataArray& fields) override
    {
        Calls << "load";
        // The array handle is const but its entries are not, so this write lands in the storage
        // that the window and the query share.
        for (TFieldsData& f : fields)
            if (f.FieldName == HiddenByLayout)
                f.Width = -1;
    }
    void SetColWidthChange(bool on) override { Calls << (on ? "widths on" : "widths off"); }
    void ClearSettingsApplied() override { Calls << "clear"; }
    void ApplyColumnSettings() override { Calls << "apply"; }
};

// Builds one definition in the order in which the tests vary it. In width, 0 means that none is
// given and -1 asks for a visible column of width 0; columnDefinitions pins down both.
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

// Builds one link from a master field to a child column for ChildOpen. An empty column yields a
// link that adds no condition.
TFieldName key(const QString& field, const QString& column, const QString& kind)
{
    TFieldName k;
    k.FieldName = field;
    k.ColumnName = column;
    k.Kind = kind;
    return k;
}

} // namespace

// Qt Test runs the private slots one by one. Where a slot has a twin ending in _data, the twin's
// rows are added first and the body runs once per row, so a test that needs every back end must
// have a twin calling AddBackendRows.
class TestQuery : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every run of a test, failed ones included. The clock and the reader
    // connections are not tied to a single record set, so they are reset here to keep one run from
    // influencing the next.
    void cleanup()
    {
        SetServerClock({});
        TQXQuery::ReleaseReaderConnections(QXDatabaseName);
    }

    // ---- Records --------------------------------------------------------

    void sharedArray_holdersSeeOneStore()
    {
        TFieldsDataArray window;
        window.SetLength(2);
        window[0].FieldName = "ID";
        // The assignment copies the handle and not the entries: window, grid and query now refer
        // to one store, as the writes below show.
        TFieldsDataArray grid = window;
        TQXQuery query;
        query.SetFieldsData(window);
        // Written through a handle the query was never given, yet the query must see it.
        grid[1].Caption = "题名";
        QCOMPARE(query.FieldsData()[1].Caption, QString("题名"));
        // Growing is shared as well: a resize through one handle changes the length for every
        // holder, here from 2 to 3.
        window.SetLength(3);
        QCOMPARE(query.FieldsData().Length(), 3);
        // Untouched entries start empty, zero and false.
        QCOMPARE(query.FieldsData()[2].Width, 0);
        QVERIFY(!query.FieldsData()[2].Visible);
        // Letting go of one handle leaves the others holding the entries.
        window.Clear();
        QCOMPARE(grid.Length(), 3);
        QVERIFY(query.FieldsData().SameAs(grid));
        // With three entries the valid indexes are 0 to 2, so 3 is the first one that must raise.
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
        // Six entries meet a table of seven columns. Five name real columns, NO_SUCH_FIELD matches
        // nothing and must not add a field, and EDIT_NAME and TEXT_NOTE have no entry at all.
        defs.SetLength(6);
        defs[0] = column("ARCHIVE_RECORD_ID", "编号", 0, "C", true);
        // Visible is false here while the expected result is a visible column: for a column that
        // has an entry, this flag does not hide it.
        defs[1] = column("ARCHIVE_NAME", "题名", -1, "C", false);
        // Without a width the kind decides: this N column is expected at 13 and the D column below
        // at 10, while the C column above keeps its own width.
        defs[2] = column("AMOUNT", "金额", 0, "N", true);
        defs[3] = column("CREATE_DATE", "日期", 0, "D", true);
        defs[4] = column("STATUS", "状态", 7, "C", true);
        defs[5] = column("NO_SUCH_FIELD", "无", 9, "", true);
        // Serves as the yardstick: a field's own width is read from a query without definitions
        // instead of being written down as a number.
        TQXQuery plain; // the fields' own widths
        plain.SetTableName("VOL");
        plain.OpenQuery();
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetFieldsData(defs);
        query.OpenQuery();
        QVERIFY(query.GetActive());
        // A marker meaning "compare with the plain query". It must differ from every width in the
        // table, which are 0, 7, 10 and 13.
        const int own = -100;

        struct Expect { const char* field; const char* label; int width; bool visible; };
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
            // STATUS is compared with 7 directly, whereas EDIT_NAME carries the marker and is
            // compared with the width the plain query reports for the same index. Both queries
            // select the whole table, so the indexes agree.
            QCOMPARE(query.FieldInfo(i).DisplayWidth, e.width == own ? plain.FieldInfo(i).DisplayWidth : e.width);
            QCOMPARE(query.FieldInfo(i).Visible, e.visible);
            QCOMPARE(query.headerData(i, Qt::Horizontal).toString(), QString(e.label));
        }
        QCOMPARE(query.FieldCount(), 7);

        // A number field with a Tag keeps its width unless a positive width is given.
        query.CloseQuery();
        // The tag is set while the query is closed and is taken into account by the next opening.
        // AMOUNT then shows its own width instead of the 13 seen above.
        query.SetFieldTag("AMOUNT", 3);
        query.OpenQuery();
        QCOMPARE(query.FieldInfo(query.FieldIndex("AMOUNT")).DisplayWidth, plain.FieldInfo(plain.FieldIndex("AMOUNT")).DisplayWidth);
        query.CloseQuery();
        // Changes the shared entry after SetFieldsData. The next opening picks up 15 without the
        // definitions being handed over again.
        defs[2].Width = 15;
        query.OpenQuery();
        QCOMPARE(query.FieldInfo(query.FieldIndex("AMOUNT")).DisplayWidth, 15);
    }

    void columnDefinitions_singleFieldLeftAlone_data() { QxTest::AddBackendRows(); }
    // In a result of several columns a field without a definition is hidden. Here the only column
    // has none, and it must stay visible under its own name, or nothing would be left to show.
    void columnDefinitions_singleFieldLeftAlone()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TFieldsDataArray defs;
        defs.SetLength(1);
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
        TLayoutGrid grid;
        // The definition starts with width 30 and the layout turns it into -1, so the three stages
        // can be told apart: 30 given, -1 stored, 0 displayed.
        grid.HiddenByLayout = "ARCHIVE_NAME";
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetFieldsData(defs);
        query.SetDBNGride(&grid);
        query.OpenQuery();
        QCOMPARE(defs[1].Width, -1); // the window sees the layout's change
        QCOMPARE(query.FieldInfo(query.FieldIndex("ARCHIVE_NAME")).DisplayWidth, 0);
        // Loading has to come first because the field widths are derived from the entries it
        // rewrites. The width switch goes off and on again before the settings are cleared and
        // applied.
        QCOMPARE(grid.Calls, (QStringList{"load", "widths off", "widths on", "clear", "apply"}));
        grid.Calls.clear();
        query.CloseQuery();
        // Closing only clears the settings; it neither loads the layout nor touches the width
        // switch.
        QCOMPARE(grid.Calls, QStringList{"clear"});
    }

    void afterScroll_onceAtTheEndOfOpening_data() { QxTest::AddBackendRows(); }
    void afterScroll_onceAtTheEndOfOpening()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes();
        TQXQuery detail;
        // The detail is opened on its own first, so that its closing can be observed when the
        // master opens.
        detail.SetTableName("VOL");
        detail.Open();
        TQXQuery query;
        query.SetTableName("VOL");
        query.SetQyDetail(&detail);
        QStringList events;
        // Both handlers write into one list, which checks their order relative to each other as
        // well as their number.
        query.AfterOpen = [&](TQXQuery* q) { events << QString("open %1").arg(q->RecordCount()); };
        query.AfterScroll = [&](TQXQuery* q) {
            events << QString("scroll %1 %2").arg(q->RecNo()).arg(q->IsOpening() ? "opening" : "open");
        };
        query.OpenQuery();
        // The scroll event comes after AfterOpen, exactly once, and at a moment when IsOpening is
        // already false, so a handler can treat the record set as fully open.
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
        // Of three rows the first is current after opening, so two calls move and the third only
        // reaches the end.
        query.Next(); // past the end: no move, no event
        QCOMPARE(events, (QStringList{"scroll 2 open", "scroll 3 open"}));
        QVERIFY(query.Eof());
    }

    void openFailure_warnsAndAbortsSilently_data() { QxTest::AddBackendRows(); }
    void openFailure_warnsAndAbortsSilently()
    {
        QX_OPEN_TEST_DB(db);
        // The recorder has to exist before OpenQuery runs, since it collects the warning that
        // would otherwise go to a message box.
        TMessageRecorder rec;
        QWidget window;
        TLayoutGrid grid;
        TQXQuery query(&window);
        query.SetSql("SELECT * FROM NO_SUCH_TABLE");
        query.SetDBNGride(&grid);
        int scrolled = 0;
        query.AfterScroll = [&](TQXQuery*) { ++scrolled; };
        // OpenQuery reports the failure itself and then raises EAbort, so a caller has nothing
        // further to show. The checks below make sure that no half-open state remains: not active,
        // not opening, controls enabled, no scroll event.
        QVERIFY_THROWS_EXCEPTION(EAbort, query.OpenQuery());
        QCOMPARE(rec.Texts(), QStringList{"数据库操作过程发生错误"});
        QCOMPARE(rec.Messages[0].kind, TMessageKind::Warning);
        QVERIFY(!query.GetActive());
        QVERIFY(!query.IsOpening());
        QVERIFY(!query.ControlsDisabled());
        QCOMPARE(scrolled, 0);
        // The width switch is turned on again even though opening failed, while "clear" and
        // "apply" are left out because there are no fields to set up.
        QCOMPARE(grid.Calls, (QStringList{"load", "widths off", "widths on"}));
        // The plain open passes the engine's error on.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, query.Open());
    }

    void fieldNamesUpperCasedAndTexts_data() { QxTest::AddBackendRows(); }
    void fieldNamesUpperCasedAndTexts()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        // The amount is written with trailing zeros so that the text 2345.5 below shows they are
        // dropped.
        exec("UPDATE VOL SET AMOUNT = ?", {"2345.5000"});
        TQXQuery query;
        // Lower-case names, an alias and a constant column cover the ways a result column gets its
        // name; each of them must come back in upper case.
        query.SetSql("select archive_record_id, amount as money, create_date, edit_name, 7 as seven "
                     "from VOL where archive_record_id = ?",
                     {"R1"});
        query.OpenQuery();
        QCOMPARE(query.FieldNames(), (QStringList{"ARCHIVE_RECORD_ID", "MONEY", "CREATE_DATE", "EDIT_NAME", "SEVEN"}));
        QCOMPARE(query.Text("MONEY"), QString("2345.5"));
        QCOMPARE(query.Text("CREATE_DATE"), QString("2024-01-01"));
        // A null reads as an empty text.
        QCOMPARE(query.Text("EDIT_NAME"), QString());
        QCOMPARE(query.Text("SEVEN"), QString("7"));
        QCOMPARE(query.data(query.index(0, 1)).toString(), QString("2345.5"));
        // The comparison is case-sensitive: the field is known as ARCHIVE_RECORD_ID, and its
        // lower-case form raises instead of being found.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.Text("archive_record_id")); // names are exact
    }

    // PostgreSQL's NUMERIC keeps every digit, which a double would not.
    void exactDecimalsOnPostgres()
    {
        // This test has no back end rows, so it checks for the server itself and is reported as
        // skipped when there is none.
        if (!QxTest::PostgresAvailable())
            QSKIP("PostgreSQL not configured");
        QxTest::TestDatabase db("postgres");
        QVERIFY(db.IsOpen());
        exec("CREATE TABLE BIG (V NUMERIC(30,4))");
        // The first value has 20 significant digits, more than the 15 to 17 a double holds. The
        // other two check that cutting trailing zeros keeps the leading zero and the sign: 0.1000
        // becomes 0.1 and -0.5000 becomes -0.5.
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
        // Produces N from 1 to 1000 with T as 'r' plus the number, so the row number, N and T can
        // be checked against each other.
        exec("WITH RECURSIVE S(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM S WHERE X < 1000) "
             "INSERT INTO NUMS SELECT X, 'r' || X FROM S");
        TQXQuery query;
        // Set before opening, because the first block is already read by OpenQuery.
        query.FetchBlockSize = 100;
        query.SetSql("SELECT N, T FROM NUMS WHERE N > ? ORDER BY N", {0});
        query.OpenQuery();
        QCOMPARE(query.RecordCount(), 100);
        QVERIFY(query.canFetchMore(QModelIndex()));
        // The total covers the whole result although only 100 rows have been read, and the
        // statement's bound value has to be taken along for it.
        QCOMPARE(query.TotalRecordCount(), qint64(1000));
        // Other statements on the connection do not disturb the rows still to come.
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT COUNT(*) FROM NUMS"), QString("1000"));
        QSignalSpy inserted(&query, &QAbstractItemModel::rowsInserted);
        query.fetchMore(QModelIndex());
        QCOMPARE(query.rowCount(), 200);
        // One call reads one block, from 100 to 200 rows, and announces it to the views with a
        // single signal.
        QCOMPARE(inserted.count(), 1);
        // Row 450 lies beyond the 200 rows read so far, so Locate has to go on reading until it
        // finds the match.
        QVERIFY(query.Locate("N", {450}));
        QCOMPARE(query.RecNo(), 450);
        QCOMPARE(query.Text("T"), QString("r450"));
        // Going to the last record reads everything that is left, after which there is nothing
        // more to fetch.
        query.Last();
        QCOMPARE(query.RecordCount(), 1000);
        QVERIFY(!query.canFetchMore(QModelIndex()));
        QCOMPARE(query.Text("N"), QString("1000"));
        // Closing with rows unread, then opening again, starts from the beginning.
        query.Close();
        query.OpenQuery();
        QCOMPARE(query.RecordCount(), 100);
        query.Close();
        // A closed record set counts as fully read, even though it was closed with 900 rows
        // outstanding.
        QVERIFY(query.AllRowsRead());
        query.OpenQuery();
        QCOMPARE(query.Text("N"), QString("1"));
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
        // The spy is attached after opening, so the change to browsing made by OpenQuery is not
        // part of the count at the end.
        QSignalSpy states(&query, &TQXQuery::StateChanged);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.SetText("ARCHIVE_NAME", "x")); // browsing

        query.EditRecord();
        QCOMPARE(query.State(), dsEdit);
        // The starting values are texts indexed by field, taken when editing begins; the stored
        // 10.5 appears without padding zeros.
        QCOMPARE(query.StartingValues().at(query.FieldIndex("ARCHIVE_NAME")), QString("案卷1"));
        QCOMPARE(query.StartingValues().at(query.FieldIndex("AMOUNT")), QString("10.5"));
        query.SetText("ARCHIVE_NAME", "新题名");
        QCOMPARE(query.data(query.index(0, query.FieldIndex("ARCHIVE_NAME"))).toString(), QString("新题名"));
        // Only the row being edited accepts input. The second row stays read-only even though the
        // record set is in edit state.
        QVERIFY(query.flags(query.index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(!(query.flags(query.index(1, 1)) & Qt::ItemIsEditable));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.Next()); // no moving away from an edit
        query.CancelRecord();
        QCOMPARE(query.Text("ARCHIVE_NAME"), QString("案卷1"));

        query.Append();
        // Append puts the new row into the model at once and makes it current, before anything is
        // posted: two rows become three.
        QCOMPARE(query.rowCount(), 3);
        QCOMPARE(query.RecNo(), 3);
        query.SetText("ARCHIVE_RECORD_ID", "R9");
        query.SetText("AMOUNT", ""); // an empty text makes a number null
        QVERIFY(query.IsNull("AMOUNT"));
        query.Post();
        QCOMPARE(query.State(), dsBrowse);
        QCOMPARE(query.Text("ARCHIVE_RECORD_ID"), QString("R9"));
        query.Append();
        // Cancelling an insert removes its row again and returns to the record that was current
        // before, here number 3.
        query.Cancel();
        QCOMPARE(query.rowCount(), 3);
        QCOMPARE(query.RecNo(), 3);
        query.Delete();
        QCOMPARE(query.rowCount(), 2);
        // Deleting the last row moves the position back to the new last one.
        QCOMPARE(query.RecNo(), 2);
        // The calls behind the six are EditRecord, CancelRecord, Append, Post, Append and Cancel.
        // The refused SetText and Next as well as Delete add none.
        QCOMPARE(states.count(), 6); // edit, browse, insert, browse, insert, browse
        QCOMPARE(states.at(2).at(0).value<TDataSetState>(), dsInsert);
    }

    void gridsDisabledWhileEditing_data() { QxTest::AddBackendRows(); }
    void gridsDisabledWhileEditing()
    {
        QX_OPEN_TEST_DB(db);
        makeVolumes(1);
        QTableView plain, stays;
        // A grid whose Tag property is 1 is left enabled during editing, while the untagged one is
        // disabled until the edit ends.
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

    // Only the statement text is examined and nothing is opened, so the test needs neither a
    // database nor back end rows.
    void tableNameUnchangedKeepsStatement()
    {
        TQXQuery query;
        query.SetTableName("VOL");
        QCOMPARE(query.SqlText(), QString("SELECT  *  FROM  VOL"));
        query.SetSql("SELECT * FROM VOL WHERE STATUS = ?", {"未审核"});
        // Setting the name that is already set must not rebuild the statement, or the condition
        // and its bound value would be lost.
        query.SetTableName("VOL");
        QCOMPARE(query.SqlText(), QString("SELECT * FROM VOL WHERE STATUS = ?"));
        QCOMPARE(query.SqlValues(), QVariantList{"未审核"});
        // The list does not exist until the first value is set, so callers must test for it before
        // dereferencing. Each SetStatusEditValue then adds to it, and the list of end values stays
        // separate.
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
        // The key O'1 contains a quote, which would break a statement that had the key pasted into
        // its text.
        exec("INSERT INTO VOL (ARCHIVE_RECORD_ID, ARCHIVE_NAME, CREATE_DATE) VALUES ('O''1', 'a', ?), ('R2', 'b', ?)",
             {QDate(2024, 3, 1), QDate(2024, 3, 2)});
        exec("CREATE TABLE DOC (DOC_ID VARCHAR(10), ARCHIVE_RECORD_ID VARCHAR(20), DAY DATE)");
        exec("INSERT INTO DOC VALUES ('d1', 'O''1', ?), ('d2', 'O''1', ?), ('d3', 'R2', ?)",
             {QDate(2024, 3, 1), QDate(2024, 3, 9), QDate(2024, 3, 2)});
        // Declared before the master so that it is destroyed after it; the master holds a pointer
        // to the child.
        TQXQuery child;
        TQXQuery master;
        master.SetSql("SELECT * FROM VOL ORDER BY ARCHIVE_RECORD_ID");
        // Slots 0, 3 and 5 are filled and the ones between stay empty, which shows that gaps are
        // skipped and do not end the list.
        master.ChildOpen.Keys[0] = key("ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", "C");
        master.ChildOpen.Keys[3] = key("CREATE_DATE", "DAY", "D");
        master.ChildOpen.Keys[5] = key("ARCHIVE_NAME", "", "C"); // no column: no condition
        master.ChildOpen.BaseStatement = "SELECT DOC_ID FROM DOC WHERE ";
        master.ChildOpen.DataSet = &child;
        master.ChildOpen.Active = true;
        master.OpenQuery();
        QVERIFY(child.GetActive());
        // O'1 owns d1 and d2. The second key, day 2024-03-01, leaves only d1, so both conditions
        // must have been applied.
        QCOMPARE(child.RecordCount(), 1);
        QCOMPARE(child.Text("DOC_ID"), QString("d1"));
        QVERIFY(child.SqlText().endsWith("ARCHIVE_RECORD_ID=? and DAY=?"));
        // Moving the master is enough to reopen the child with the new keys, R2 and 2024-03-02,
        // which select d3.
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
        // This one is closed out of a running edit, the other with rows unread: CloseAllQueries
        // has to cope with both.
        b.EditRecord();
        // Only open record sets are listed, so the third query, which has a table name but was
        // never opened, is not counted.
        QCOMPARE(TQXQuery::OpenQueries(QXDatabaseName).size(), 2);
        QVERIFY(TQXQuery::OpenQueries("another").isEmpty());
        TQXQuery::CloseAllQueries(QXDatabaseName);
        QVERIFY(TQXQuery::OpenQueries().isEmpty());
        QVERIFY(!a.GetActive() && !b.GetActive());
        // The tables can now be changed freely.
        exec("DROP TABLE VOL");
    }
};

// The tests create widgets, so they need the main function that sets up a full QApplication.
QTEST_MAIN(TestQuery)
#include "test_query.moc"
