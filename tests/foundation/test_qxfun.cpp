// Message boxes and the SQL routines, on every back end.
#include "DialectUnit.h"
#include "MessageRecorder.h"
#include "QXFun.h"
#include "TestDatabase.h"
#include <QTest>

// Tests ending in _data supply the rows for the test of the same name. For the SQL routines these
// rows are the back ends, so each body runs once on each of them with a table it creates itself.
class TestQXFun : public QObject {
    Q_OBJECT

private:
    // TXT exists beside AMOUNT so that a number stored as text can be read too, and the primary
    // key on ID lets execFmt provoke a failing insert.
    static void makeTable()
    {
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName,
                                  "CREATE TABLE T1 (ID VARCHAR(16) NOT NULL PRIMARY KEY, NAME VARCHAR(50), "
                                  "AMOUNT NUMERIC(20,4), TXT VARCHAR(20))"));
    }

private slots:
    void boxes_captionsAndTexts()
    {
        TMessageRecorder rec;
        // The answers are used up by the questions in order. There are three questions and two
        // answers, which leaves the last question without one.
        rec.Answers({true, false});
        ShowWarning("警告文本");
        ShowError("错误文本");
        QVERIFY(AskYesNo("请确认是否删除"));
        QVERIFY(!AskYesNoFor(nullptr, "第二个问题"));
        QVERIFY(!AskYesNo("没有答案时")); // an unanswered question is No
        // Two messages and three questions; the question without an answer is recorded as well.
        QCOMPARE(rec.Messages.size(), 5);
        QCOMPARE(rec.Messages[0].caption, QString("提示信息"));
        QCOMPARE(rec.Messages[0].text, QString("警告文本"));
        QCOMPARE(rec.Messages[0].kind, TMessageKind::Warning);
        QCOMPARE(rec.Messages[1].caption, QString("错误信息"));
        QCOMPARE(rec.Messages[1].kind, TMessageKind::Error);
        QCOMPARE(rec.Messages[2].caption, QString("提示信息"));
        // The question function adds a space and a question mark to the text it is given, so
        // callers pass the text without them.
        QCOMPARE(rec.Messages[2].text, QString("请确认是否删除 ?"));
        QCOMPARE(rec.Messages[2].kind, TMessageKind::Question);
        QCOMPARE(rec.Messages[3].text, QString("第二个问题 ?"));
    }

    // Without windows and without a recorder a box puts its text on the error output and a
    // question is answered No, instead of waiting for a user who is not there.
    void boxes_withoutWindows()
    {
        // The expectation has to be registered before the call that prints the text. It must match
        // exactly, as caption, colon and text, and Qt Test fails the test if the message never
        // arrives.
        QTest::ignoreMessage(QtWarningMsg, "提示信息: 没有窗口时 ?");
        QVERIFY(!AskYesNo("没有窗口时"));
        QTest::ignoreMessage(QtWarningMsg, "错误信息: 错误文本");
        ShowErrorFor(nullptr, "错误文本");
    }

    void textValue_data() { QxTest::AddBackendRows(); }
    void textValue()
    {
        QX_OPEN_TEST_DB(db);
        makeTable();
        // The default QVariant is bound as a null, so this row exists but has no name.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T1 (ID, NAME) VALUES (?, ?)", {"1", QVariant()}));
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT NAME FROM T1 WHERE ID = ?", {"1"}), QString());
        // A missing row gives the same result as a null value, so a caller cannot tell the two
        // apart from the returned text.
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT NAME FROM T1 WHERE ID = ?", {"none"}), QString());
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT ID FROM T1"), QString("1"));
        // The pattern becomes SELECT COUNT(*) FROM T1 WHERE ID <> '7', and the only row, with ID
        // 1, is counted.
        QCOMPARE(QueryTextValueFmt(QXDatabaseName, "SELECT COUNT(*) FROM %s WHERE ID <> '%d'", {"T1", 7}), QString("1"));
    }

    void numberValue_data() { QxTest::AddBackendRows(); }
    void numberValue()
    {
        QX_OPEN_TEST_DB(db);
        makeTable();
        // MAX over an empty table returns one row holding null, which is read as 0.
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT MAX(AMOUNT) FROM T1"), 0.0);
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T1 (ID, TXT, AMOUNT) VALUES (?, ?, ?)",
                                  {"1", "2,345.5", 12.25}));
        // The text "2,345.5" is read as 2345.5: the comma is taken as a thousands separator and
        // dropped.
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT TXT FROM T1"), 2345.5);
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT AMOUNT FROM T1"), 12.25);
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM T1"), 1.0);
        // No row also gives 0, just as a null does.
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT ID FROM T1 WHERE ID = ?", {"x"}), 0.0);
    }

    void values_data() { QxTest::AddBackendRows(); }
    void values()
    {
        QX_OPEN_TEST_DB(db);
        makeTable();
        // Without any row the result is a null QVariant, not an empty list.
        QVERIFY(QueryValues(QXDatabaseName, "SELECT ID, NAME FROM T1").isNull());
        for (int i = 1; i <= 5; ++i)
            QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T1 (ID, NAME) VALUES (?, ?)",
                                      {QString::number(i), QString("名%1").arg(i)}));
        // The shape of the result depends on the number of columns: one column gives the bare
        // value, as here, and several give a list, as below.
        const QVariant one = QueryValues(QXDatabaseName, "SELECT NAME FROM T1 WHERE ID = ?", {"3"});
        QCOMPARE(one.toString(), QString("名3"));
        // Five rows match, but only the first one is returned, so the ORDER BY decides which
        // values the caller gets.
        const QVariant row = QueryValues(QXDatabaseName, "SELECT ID, NAME FROM T1 ORDER BY ID");
        QCOMPARE(row.typeId(), int(QMetaType::QVariantList));
        const QVariantList list = row.toList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].toString(), QString("1"));
        QCOMPARE(list[1].toString(), QString("名1"));
        // The quotes belong to the pattern because ID is a text column; with 5 it reads WHERE ID =
        // '5'.
        QCOMPARE(QueryValuesFmt(QXDatabaseName, "SELECT NAME FROM T1 WHERE ID = '%d'", {5}).toString(), QString("名5"));
    }

    // Pattern arguments are pasted into the statement, so a text must be a plain name.
    void formattedStatement_refusesTextThatIsNoName_data()
    {
        QxTest::AddBackendRows();
    }
    void formattedStatement_refusesTextThatIsNoName()
    {
        QX_OPEN_TEST_DB(db);
        makeTable();
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T1 (ID, NAME) VALUES (?, ?)", {"1", "one"}));
        // Each entry breaks the name rule in another way: a condition, a second statement, a
        // comment, quotes, no text at all, and a name with two dots where one is the most allowed.
        const QStringList unsafe{"T1 WHERE 1=1", "T1; DELETE FROM T1", "T1 --", "'one'", "", "T1.NAME.X"};
        for (const QString& arg : unsafe) {
            // The refusal takes the form each routine uses for failures: the executing one answers
            // false, the reading ones raise.
            QVERIFY2(!ExecSqlFmtOnDatabase(QXDatabaseName, "DELETE FROM %s", {arg}), qPrintable(arg));
            QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                     QueryTextValueFmt(QXDatabaseName, "SELECT COUNT(*) FROM %s", {arg}));
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, QueryValuesFmt(QXDatabaseName, "SELECT NAME FROM %s", {arg}));
        }
        // The single row is still there, so none of the refused DELETE patterns reached the table.
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT COUNT(*) FROM T1"), QString("1"));
        // Names, dotted names and numbers still go in.
        QCOMPARE(QueryTextValueFmt(QXDatabaseName, "SELECT %s FROM %s WHERE ID = '%d'", {"T1.NAME", "T1", 1}),
                 QString("one"));
        // The first list fills the pattern's %s and %d, the second is bound to the ? marks. Mixing
        // them up would paste a value into the statement.
        QVERIFY(ExecSqlFmtOnDatabase(QXDatabaseName, "UPDATE %s SET NAME = ? WHERE ID = '%d'", {"T1", 1}, {"uno"}));
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT NAME FROM T1"), QString("uno"));
    }

    void execFailure_data() { QxTest::AddBackendRows(); }
    void execFailure()
    {
        QX_OPEN_TEST_DB(db);
        TMessageRecorder rec;
        // A statement that cannot run is reported by the return value alone. No box appears, so it
        // is up to the caller to check the result and tell the user.
        QVERIFY(!ExecSqlOnDatabase(QXDatabaseName, "SELEC nothing FROM"));
        QVERIFY(rec.IsEmpty());
        // Open and read operations pass the failure on.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, OpenSqlOnDatabase(QXDatabaseName, "SELECT * FROM NO_SUCH_TABLE"));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, QueryTextValue(QXDatabaseName, "SELECT * FROM NO_SUCH_TABLE"));
        QVERIFY(rec.IsEmpty());
    }

    void boundValuesRoundTrip_data() { QxTest::AddBackendRows(); }
    void boundValuesRoundTrip()
    {
        QX_OPEN_TEST_DB(db);
        makeTable();
        // Combines a quote, a semicolon, a comment mark, Chinese characters and a colon name, each
        // of which would change the statement if the value were pasted into it.
        const QString nasty = "O'Brien; DROP TABLE T1; -- 档案 ':x'";
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "INSERT INTO T1 (ID, NAME) VALUES (?, ?)", {"q", nasty}));
        // The value is bound twice, once when stored and once in the condition, and must come back
        // unchanged.
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT NAME FROM T1 WHERE NAME = ?", {nasty}), nasty);
        // The table still exists and holds its one row, so the text was stored as data and not
        // run.
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM T1"), 1.0);
        // A colon inside a literal is no parameter for the open operations.
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT ':name' FROM T1"), QString(":name"));
    }

    // The pattern twin formats only the program's identifiers and integers; the values stay bound.
    void execFmt_data() { QxTest::AddBackendRows(); }
    void execFmt()
    {
        QX_OPEN_TEST_DB(db);
        makeTable();
        TMessageRecorder rec;
        const QString quoted = "甲'; DELETE FROM T1; --";
        // The table name and 42 go into the text through the pattern, while the two ? marks
        // survive the formatting and receive the bound values.
        QVERIFY(ExecSqlFmtOnDatabase(QXDatabaseName, "INSERT INTO %s (ID, NAME, AMOUNT) VALUES (?, ?, %d)",
                                     {"T1", 42}, {"1", quoted}));
        QVERIFY(ExecSqlFmtOnDatabase(QXDatabaseName, "INSERT INTO %s (ID, NAME) VALUES (?, ?)", {"T1"}, {"2", "乙"}));
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT NAME FROM T1 WHERE AMOUNT = ?", {42}), quoted);
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM T1"), 2.0);
        // A failing statement answers false and shows nothing, as the plain form does.
        QVERIFY(!ExecSqlFmtOnDatabase(QXDatabaseName, "INSERT INTO %s (ID) VALUES (?)", {"T1"}, {"1"}));
        // T1 would have been a valid name too, but here the name is well formed and the table does
        // not exist: the engine's failure also ends in false.
        QVERIFY(!ExecSqlFmtOnDatabase(QXDatabaseName, "DELETE FROM %s", {"NO_SUCH_TABLE"}));
        QVERIFY(rec.IsEmpty());
        // A pattern that does not fit its arguments runs nothing.
        QVERIFY_THROWS_EXCEPTION(EConvertError,
                                 ExecSqlFmtOnDatabase(QXDatabaseName, "DELETE FROM T1 WHERE AMOUNT = %d", {"T1"}));
        // Still the two rows from above: the pattern was rejected before any statement was run.
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM T1"), 2.0);
    }

    // The dialect's pieces of SQL give the same answers on every back end.
    void dialectExpressions_data() { QxTest::AddBackendRows(); }
    void dialectExpressions()
    {
        QX_OPEN_TEST_DB(db);
        // The dialect is looked up from the connection, so the same test body builds the SQL that
        // fits the back end of the current row.
        const TDialect d = TDialect::ForConnection(QXDatabaseName);
        QCOMPARE(d.IsPostgres(), db.IsPostgres());
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, "CREATE TABLE T2 (ID VARCHAR(16) NOT NULL PRIMARY KEY, "
                                                  "NAME VARCHAR(50), D DATE, AMOUNT NUMERIC(20,4))"));
        const QString insert = "INSERT INTO T2 (ID, NAME, D, AMOUNT) VALUES (?, ?, ?, ?)";
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, insert, {"1", "档案Ab资料", QDate(2024, 2, 29), 12.5}));
        // The C++ literal stands for a\b_c%d, a name containing the characters that have a special
        // meaning in LIKE patterns.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, insert, {"2", "a\\b_c%d", QDate(2023, 12, 1), 3}));
        // Null date and amount check that the expressions below do not match a row without values.
        QVERIFY(ExecSqlOnDatabase(QXDatabaseName, insert, {"3", "ABC", QVariant(), QVariant()}));

        // Positions and lengths count characters, not bytes.
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT " + d.Substring("NAME", 3, 2) + " FROM T2 WHERE ID = ?", {"1"}),
                 QString("Ab"));
        // Positions start at 1, so three characters from the start are 档案A. Counted in UTF-8
        // bytes, three would cover only the first character.
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT " + d.Substring("NAME", 1, 3) + " FROM T2 WHERE ID = ?", {"1"}),
                 QString("档案A"));
        const QVariantList parts =
            QueryValues(QXDatabaseName, "SELECT " + d.YearOf("D") + ", " + d.MonthOf("D") + " FROM T2 WHERE ID = ?",
                        {"1"})
                .toList();
        // The parts are compared as text, so the test does not depend on the type in which a back
        // end returns a year or a month.
        QCOMPARE(VariantToText(parts.value(0)), QString("2024"));
        QCOMPARE(VariantToText(parts.value(1)), QString("2"));
        QCOMPARE(QueryNumberValue(QXDatabaseName, "SELECT COUNT(*) FROM T2 WHERE " + d.YearOf("D") + " = ?", {2023}),
                 1.0);

        struct Like { const char* pattern; const char* ids; };
        // The fourth pattern reads %\_c% and asks for a backslash, any one character and then c.
        // In a\b_c%d the backslash is followed by b and _, so nothing matches; if the backslash
        // escaped the underscore, row 2 would be found.
        const Like likes[] = {
            {"%ab%", "1,3"},   // case does not count
            {"_BC", "3"},      // "_" stands for one character
            {"a\\b%", "2"},  // a backslash is a plain character
            {"%\\_c%", ""},  // and escapes nothing
            {"档案%", "1"},
        };
        for (const Like& l : likes) {
            QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, "SELECT ID FROM T2 WHERE " + d.LikeSql("NAME") + " ORDER BY ID",
                                            {QString(l.pattern)});
            QStringList ids;
            while (q.next())
                ids << q.value(0).toString();
            // The IDs are joined in the order of the query, so one comparison covers both which
            // rows matched and how many; an empty text stands for no match.
            QCOMPARE(ids.join(','), QString(l.ids));
        }
        QCOMPARE(QueryTextValue(QXDatabaseName, "SELECT ID FROM T2 WHERE " + d.LikeSql(d.AsText("AMOUNT")), {"12.5%"}),
                 QString("1"));

        // The server's clock, unless a test clock is set.
        QCOMPARE(VariantToText(QueryValues(QXDatabaseName, "SELECT " + d.CurrentDateExpr())),
                 QDate::currentDate().toString("yyyy-MM-dd"));
        // The two minutes leave room for the time the query takes and for a server clock that
        // differs a little from the test machine's.
        QVERIFY(qAbs(d.ServerNow(QXDatabaseName).secsTo(QDateTime::currentDateTime())) < 120);
        const QDateTime fixed(QDate(2001, 2, 3), QTime(4, 5, 6));
        // From here on ServerNow returns the fixed moment instead of asking the server, which is
        // why the comparison can be exact.
        SetServerClock([fixed] { return fixed; });
        QCOMPARE(d.ServerNow(QXDatabaseName), fixed);
        // An empty function takes the test clock away again. It is global, and this class has no
        // cleanup slot that would do it.
        SetServerClock({});
    }

    void format_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("s and d") << "%s=%d" << QVariantList{"A", 5} << "A=5";
        QTest::newRow("percent") << "100%%" << QVariantList{} << "100%";
        // A precision on an integer pads with zeros, so 7 becomes 007, whereas a plain width pads
        // with blanks, as in the last row.
        QTest::newRow("precision d") << "%.3d" << QVariantList{7} << "007";
        QTest::newRow("float") << "%.2f" << QVariantList{1.5} << "1.50";
        QTest::newRow("width") << "[%4s]" << QVariantList{"ab"} << "[  ab]";
    }
    void format()
    {
        QFETCH(QString, pattern);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        QCOMPARE(Format(pattern, args), expected);
    }

    void format_longWidthIsClamped_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // 4294967297 is 2 to the power of 32 plus 1. Cut to 32 bits it would be a width of 1 and
        // give just "7"; the expected blanks in front show that it is limited instead.
        QTest::newRow("width past int") << "%4294967297d" << QVariantList{7} << "  " << " 7";
        // Twenty digits exceed a 64-bit integer as well, so the limit has to hold while the digits
        // are being read. The minus sign moves the padding behind the text.
        QTest::newRow("left width past int") << "%-99999999999999999999s" << QVariantList{"ab"} << "ab " << "  ";
        QTest::newRow("precision past int") << "%.4294967297d" << QVariantList{7} << "00" << "07";
        QTest::newRow("float precision past int") << "%.99999999999f" << QVariantList{0.5} << "0.50" << "00";
        QTest::newRow("at the limit") << "%4096d" << QVariantList{7} << "  " << " 7";
    }
    void format_longWidthIsClamped()
    {
        QFETCH(QString, pattern);
        QFETCH(QVariantList, args);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const QString out = Format(pattern, args);
        // The two extra characters are for the float row, where the precision counts only the
        // decimals: "0." comes on top of MaxFormatWidth digits.
        QVERIFY2(out.size() >= MaxFormatWidth && out.size() <= MaxFormatWidth + 2, qPrintable(QString::number(out.size())));
        QVERIFY(out.startsWith(start));
        QVERIFY(out.endsWith(end));
    }

    void format_mismatchRaises()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, Format("%d", {"text"}));
        // Two placeholders and one argument: a missing argument raises instead of leaving a gap.
        QVERIFY_THROWS_EXCEPTION(EConvertError, Format("%s %s", {"one"}));
        try {
            Format("%d", {"x"});
        } catch (const EConvertError& e) {
            // The message quotes the whole pattern, which is what lets a reader find the call that
            // went wrong.
            QCOMPARE(e.Message(), QString("Format '%d' invalid or incompatible with argument"));
        }
    }

    void variantToText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("double") << QVariant(2345.5) << "2345.5";
        // 0.1 has no exact binary form; the text must be the short 0.1 and not a long row of
        // digits.
        QTest::newRow("tenth") << QVariant(0.1) << "0.1";
        // Large numbers are written out in full, since an exponent such as 1e+20 would not suit a
        // text shown to users or compared with one.
        QTest::newRow("large") << QVariant(1e20) << "100000000000000000000";
        QTest::newRow("whole") << QVariant(3.0) << "3";
        QTest::newRow("date") << QVariant(QDate(2026, 1, 5)) << "2026-01-05";
        QTest::newRow("int") << QVariant(42) << "42";
    }
    void variantToText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(VariantToText(value), expected);
    }

    void runtimeDefaults()
    {
        // Sets the globals back first, so the checks do not depend on what ran earlier in the
        // process.
        ResetRuntimeDefaults();
        QVERIFY(CurrentUserID.size() > 6); // no real user id can match it
        QVERIFY(!CurrentUserName.isEmpty());
        QCOMPARE(DetailQueryProgramName, QString("档案明细资料查询管理"));
        QCOMPARE(SessionSqlType, urSql_Server);
    }
};

// Starts without a GUI application, which is the condition boxes_withoutWindows relies on: with
// one, its questions would not take the path to the error output.
QTEST_GUILESS_MAIN(TestQXFun)
#include "test_qxfun.moc"
