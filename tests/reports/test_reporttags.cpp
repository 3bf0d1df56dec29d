// The run time's tag language: translation of the designer's tags, number formats,
// functions and variables, the sum functions with their warnings, and the set-up lines.
#include "MessageRecorder.h"
#include "ReportPrintUnit.h"
#include "ReportRunFixture.h"
#include "ReportTextUnit.h"
#include "TestMain.h"
#include <QBuffer>
#include <QTest>

namespace {

// Joined in front of function names below, so the expected texts follow whatever character the run
// time uses as its mark.
const QChar G = TagMark;

// The two flags decide which tags may reach a field: the first admits it to braces, the second to
// square brackets. KEEPER and KEEPER2 share a caption on purpose; in braces the search has to pass
// over KEEPER, whose first flag is false, and end at KEEPER2.
TReportPrintFields archiveFields()
{
    return {{QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), QStringLiteral("M"), true, false},
            {QStringLiteral("TITLE"), QStringLiteral("题名"), QStringLiteral("D"), false, true},
            {QStringLiteral("KEEPER"), QStringLiteral("保管人"), QStringLiteral("M"), false, true},
            {QStringLiteral("KEEPER2"), QStringLiteral("保管人"), QStringLiteral("D"), true, false}};
}

// A one-page report whose last line holds the cell under test; its records give the
// column totals 6, 60 and 0.
QString footerText(TReportRunTime& rt, const QString& text, const QString& format = {})
{
    // The three columns add up to 1+2+3 = 6, 10+20+30 = 60 and 0, which gives SUM(1), SUM(2) and
    // SUM(3) totals that cannot be mistaken for one another.
    auto data = std::make_shared<TFakeDataSet>(
        QList<TFakeDataSet::TField>{{QStringLiteral("A"), TReportFieldKind::Number},
                                    {QStringLiteral("B"), TReportFieldKind::Number},
                                    {QStringLiteral("Z"), TReportFieldKind::Number}},
        QList<QVariantList>{{1.0, 10.0, 0.0}, {2.0, 20.0, 0.0}, {3.0, 30.0, 0.0}});
    // Three lines: a title, the detail line that is repeated for the records, and the line with
    // the text under test. The sums need the detail line before them, as its columns supply the
    // totals.
    TReportTable table = MakeTemplate({{QStringLiteral("标题")}, {QStringLiteral("#M.A"), QStringLiteral("#M.B"), QStringLiteral("#M.Z")}, {text}}, 1000);
    // The format has to be set here, because the table is moved into the run time on the next
    // line.
    table.Line(2)->Cell(0)->SetCellDispFormat(format);
    rt.SetTemplate(std::move(table));
    rt.AddDataSet(QStringLiteral("M"), data);
    // BuildReport returns the page count. With a marker text instead of an assertion, the caller's
    // comparison fails and shows what happened.
    if (rt.BuildReport() != 1)
        return QStringLiteral("<no page>");
    const QList<QStringList> texts = PageTexts(rt.Pages().first());
    return texts.last().first();
}

} // namespace

class TestReportTags : public QObject {
    Q_OBJECT

private:
    // Installed for the whole class by address, so it must live as long as the tests run. The
    // former engine is kept in m_previous and put back at the end, since the setting is shared by
    // the process.
    TFixedTextEngine m_metrics;
    const TReportTextEngine* m_previous = nullptr;

private slots:
    void initTestCase() { m_previous = SetReportTextEngine(&m_metrics); }
    void cleanupTestCase() { SetReportTextEngine(m_previous); }

    void translateTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("master caption") << "{档案编号}" << "@M.ARCHIVE_ID";
        QTest::newRow("blanks inside the braces") << "{ 档案编号 }" << "@M.ARCHIVE_ID";
        // Text after the closing brace is lost in translation, whereas text before the opening
        // brace stops the translation altogether, as the next row shows.
        QTest::newRow("the tail is dropped") << "{档案编号}号" << "@M.ARCHIVE_ID";
        QTest::newRow("a leading text stays") << "总计{档案编号}" << "总计{档案编号}";
        QTest::newRow("detail caption") << "[题名]" << "#D.TITLE";
        // ARCHIVE_ID has its second flag off, so the bracket search finds no field and the text
        // comes back unchanged.
        QTest::newRow("master-only field in brackets stays") << "[档案编号]" << "[档案编号]";
        QTest::newRow("first record with the flag wins") << "{保管人}" << "@D.KEEPER2";
        // A pair of braces settles which rule applies. Its caption is unknown, and the valid [题名]
        // behind it is still not tried.
        QTest::newRow("braces rule first, even unmatched") << "{无此项}[题名]" << "{无此项}[题名]";
        QTest::newRow("unknown caption") << "{无此项}" << "{无此项}";
        // Function names are not looked up here: whatever stands between the angle brackets is
        // trimmed and put behind the mark, the slash included.
        QTest::newRow("function") << "<PageNum/>" << QString(G) + "PageNum/";
        QTest::newRow("function with blanks") << "< Date >" << QString(G) + "Date";
        QTest::newRow("empty angle brackets") << "<>" << "<>";
        QTest::newRow("plain text") << "合计" << "合计";
        // Both braces are present but in the wrong order, so a search for the two characters alone
        // would not be enough.
        QTest::newRow("closing before opening") << "}{档案编号" << "}{档案编号";
    }
    void translateTags()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TranslateTags(text, archiveFields()), expected);
    }

    void tagParts_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("field");
        QTest::newRow("master") << "@M.ARCHIVE_ID" << "M" << "ARCHIVE_ID";
        // Blanks are taken out wherever they stand, also inside the field name, and Latin letters
        // become capitals: "# d .TI TLE" gives D and TITLE.
        QTest::newRow("blanks and case") << "# d .TI TLE" << "D" << "TITLE";
        // The first dot ends the data set name; later dots are dropped from the field name, so A.B
        // becomes AB.
        QTest::newRow("further dots") << "@M.A.B" << "M" << "AB";
        QTest::newRow("no dot") << "@M" << "" << "";
        QTest::newRow("not a field tag") << "M.X" << "" << "";
        // The two rows together limit the upper-casing to plain Latin letters. A general Unicode
        // conversion would also change the full-width letter of the next row.
        QTest::newRow("upper-casing leaves other scripts") << "@档a.X" << "档A" << "X";
        QTest::newRow("full-width letters stay") << "@ｍ.X" << "ｍ" << "X";
    }
    void tagParts()
    {
        QFETCH(QString, tag);
        QFETCH(QString, dataSet);
        QFETCH(QString, field);
        QCOMPARE(DataSetNameOfTag(tag), dataSet);
        QCOMPARE(FieldNameOfTag(tag), field);
    }

    void numberFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thousands, two decimals") << "0,.00" << QVariant(1234.5) << "1,234.50";
        QTest::newRow("negative rounds away from zero") << "0,.00" << QVariant(-1234.567) << "-1,234.57";
        // Rounding half to even would give 2 here.
        QTest::newRow("half away from zero") << "0" << QVariant(2.5) << "3";
        // The binary double nearest to 1.005 lies slightly below it, so rounding the stored value
        // would give 1.00. The expected 1.01 needs the rounding done on the decimal digits.
        QTest::newRow("decimal digits, not binary") << "0.00" << QVariant(1.005) << "1.01";
        QTest::newRow("millions") << "0,.000" << QVariant(1234567.0) << "1,234,567.000";
        QTest::newRow("optional digits") << "#.##" << QVariant(0.5) << ".5";
        QTest::newRow("text around the digits") << "0.0元" << QVariant(3.14) << "3.1元";
        // The value rounds to zero, and the minus sign has to go with the digits.
        QTest::newRow("negative zero") << "0.00" << QVariant(-0.001) << "0.00";
        QTest::newRow("no format: the display text") << "" << QVariant(1234.5) << "1234.5";
        // A null stays an empty cell and is not formatted as 0.00.
        QTest::newRow("null with a format") << "0.00" << QVariant() << "";
        // This format is a name and not a digit pattern: it selects the amount written out in
        // Chinese capital numerals.
        QTest::newRow("capital amount") << "大写金额" << QVariant(1234.5) << "壹仟贰佰叁拾肆元伍角整";
    }
    void numberFormats()
    {
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        TMessageRecorder messages;
        TReportRunTime rt;
        auto data = std::make_shared<TFakeDataSet>(QList<TFakeDataSet::TField>{{QStringLiteral("AMOUNT"), TReportFieldKind::Number}},
                                                   QList<QVariantList>{{value}});
        rt.DefaultDataSet = data;
        // No data set is registered under X, so the tag is answered by DefaultDataSet.
        TReportTable table = MakeTemplate({{QStringLiteral("@X.AMOUNT")}}, 1000);
        TReportCell* templateCell = table.Line(0)->Cell(0);
        templateCell->SetCellDispFormat(format);
        TReportLine line;
        // The line takes ownership of the cell; the returned pointer is usable as long as the line
        // lives.
        TReportCell* cell = line.AppendCell(std::make_unique<TReportCell>());
        rt.FillCell(false, *cell, nullptr, *templateCell);
        QCOMPARE(cell->CellText(), expected);
        QVERIFY(messages.IsEmpty());
    }

    void missingField()
    {
        TReportRunTime rt;
        rt.DefaultDataSet = NumberedRecords(1);
        TReportTable table = MakeTemplate({{QStringLiteral("@M.NOPE")}}, 1000);
        TReportLine line;
        TReportCell* cell = line.AppendCell(std::make_unique<TReportCell>());
        // An unknown field is an error for the caller to handle, not an empty cell.
        QVERIFY_THROWS_EXCEPTION(EReportFieldNotFound, rt.FillCell(false, *cell, nullptr, *table.Line(0)->Cell(0)));
    }

    void masterTagFallsBackToDefault()
    {
        TReportRunTime rt;
        // Only D is registered. @M.NAME must therefore go to the default data set while @D.NAME
        // keeps to its own.
        rt.AddDataSet(QStringLiteral("D"), NumberedRecords(3));
        auto master = NumberedRecords(2);
        // Rows count from zero, so 1 is the second record and the master cell reads R2; D still
        // stands on its first record and gives R1.
        master->Row = 1;
        rt.DefaultDataSet = master;
        TReportTable table = MakeTemplate({{QStringLiteral("@M.NAME"), QStringLiteral("@D.NAME")}}, 1000);
        TReportLine line;
        TReportCell* a = line.AppendCell(std::make_unique<TReportCell>());
        TReportCell* b = line.AppendCell(std::make_unique<TReportCell>());
        rt.FillCell(false, *a, nullptr, *table.Line(0)->Cell(0));
        rt.FillCell(false, *b, nullptr, *table.Line(0)->Cell(1));
        QCOMPARE(a->CellText(), QStringLiteral("R2"));
        QCOMPARE(b->CellText(), QStringLiteral("R1"));
    }

    void functions_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QDateTime afternoon(QDate(2026, 3, 5), QTime(13, 4, 5));
        const QDateTime midnight(QDate(2026, 3, 5), QTime(0, 0));
        QTest::newRow("date") << afternoon << QString(G) + "Date" << "2026-03-05";
        QTest::newRow("time") << afternoon << QString(G) + "TIME" << "13:04:05";
        QTest::newRow("date and time") << afternoon << QString(G) + "DateTime" << "2026-03-05 13:04:05";
        // At exactly 00:00 the time part is left out, so the same function gives a bare date.
        QTest::newRow("date and time at midnight") << midnight << QString(G) + "DateTime" << "2026-03-05";
        // The name is known, but its value depends on the line being built; evaluated alone it is
        // empty, just as an unknown name is.
        QTest::newRow("row number is the builder's") << afternoon << QString(G) + "序号" << "";
        QTest::newRow("unknown name") << afternoon << QString(G) + "Nothing" << "";
        QTest::newRow("not a function") << afternoon << "Date" << "";
    }
    void functions()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QLocale before;
        TReportRunTime rt;
        // The fixed clock makes the expected texts independent of the day the test runs.
        rt.SetClock([now] { return now; });
        QCOMPARE(rt.EvaluateFunction(text), expected);
        QCOMPARE(QLocale(), before); // no process-wide format changed
    }

    void variables()
    {
        TReportRunTime rt;
        rt.SetClock([] { return QDateTime(QDate(2026, 3, 5), QTime(9, 0)); });
        // The command is recognised in either case. Both lines name the same variable, so the
        // second replaces the value and one entry remains.
        rt.SetSetData({QStringLiteral("SETVARVALUE(单位名称,某单位);"), QStringLiteral("SetVarValue(单位名称,另一单位);")});
        QCOMPARE(rt.Variables().size(), 1);
        QCOMPARE(rt.EvaluateFunction(QString(G) + "单位名称"), QStringLiteral("另一单位"));
        // A variable is looked up before the built-in functions and without regard to case: "date"
        // now hides Date, while Time still reads the clock.
        rt.SetVarValue(QStringLiteral("date"), QStringLiteral("今天"));
        QCOMPARE(rt.EvaluateFunction(QString(G) + "Date"), QStringLiteral("今天"));
        QCOMPARE(rt.EvaluateFunction(QString(G) + "Time"), QStringLiteral("09:00:00"));
    }

    void setDataLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("registered");
        QTest::newRow("as the system writes it") << "SetDataSet(M,ArchiveForm.Query);" << true;
        QTest::newRow("lower case") << "setdataset(M,ArchiveForm.Query);" << true;
        // The command must stand at the very start of the line, unlike in tags, where blanks are
        // ignored.
        QTest::newRow("leading blank") << " SetDataSet(M,ArchiveForm.Query);" << false;
        QTest::newRow("no such component") << "SetDataSet(M,ArchiveForm.Other);" << false;
        QTest::newRow("no brackets") << "SetDataSet" << false;
    }
    void setDataLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, registered);
        TReportRunTime rt;
        auto data = NumberedRecords(2);
        QStringList asked;
        rt.Environment().FindDataSetComponent = [&](const QString& path) -> std::shared_ptr<TReportDataSet> {
            asked << path;
            return path == QLatin1String("ArchiveForm.Query") ? data : nullptr;
        };
        // With the second flag true the line registers and opens the data set and disables its
        // controls. The same line with false, further down, enables them again.
        rt.ExecuteSetDataLine(true, true, line);
        QCOMPARE(rt.FindDataSet(QStringLiteral("m")) == data, registered);
        QCOMPARE(data->Opened, registered ? 1 : 0);
        QCOMPARE(data->ControlsEnabled, !registered);
        if (registered) {
            rt.ExecuteSetDataLine(true, false, line);
            QVERIFY(data->ControlsEnabled);
        }
    }

    void registryKeepsBoth()
    {
        TReportRunTime rt;
        auto first = NumberedRecords(1), second = NumberedRecords(2);
        // Adding does not replace an entry whose name differs only in case. Both stay listed, and
        // the lookup returns the one added last.
        rt.AddDataSet(QStringLiteral("m"), first);
        rt.AddDataSet(QStringLiteral("M"), second);
        QCOMPARE(rt.DataSets().size(), 2);
        QCOMPARE(rt.FindDataSet(QStringLiteral("M")), std::shared_ptr<TReportDataSet>(second));
    }

    void templateLoading()
    {
        TMessageRecorder messages;
        TReportRunTime rt;
        // The fields have to be known before the load, because the captions are translated into
        // tags while the template is read.
        rt.PrintFields = archiveFields();
        TReportTable table = MakeTemplate({{QStringLiteral("{档案编号}"), QStringLiteral("<单位名称>")}, {QStringLiteral("[题名]")}}, 500, 40);
        QByteArray bytes = TReportStreamWriter::Write(table);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QVERIFY(rt.LoadTemplateStream(buffer, 0));
        const TReportTable& loaded = rt.Template();
        QCOMPARE(loaded.Line(0)->Cell(0)->CellText(), QStringLiteral("@M.ARCHIVE_ID"));
        QCOMPARE(loaded.Line(0)->Cell(1)->CellText(), QString(G) + QStringLiteral("单位名称"));
        QCOMPARE(loaded.Line(1)->Cell(0)->CellText(), QStringLiteral("#D.TITLE"));
        // Laid out from the top margin down.
        QCOMPARE(loaded.Line(0)->LineTop(), 40);
        // The second line starts exactly where the first one ends.
        QCOMPARE(loaded.Line(1)->LineTop(), 40 + loaded.Line(0)->GetLineHeight());
        QVERIFY(messages.IsEmpty());

        // A changed first byte is enough for the stream to be refused. The checks after it show
        // that a failed load leaves the former template in place, tags included.
        QByteArray bad = bytes;
        bad[0] = 0x12;
        QBuffer badBuffer(&bad);
        badBuffer.open(QIODevice::ReadOnly);
        QVERIFY(!rt.LoadTemplateStream(badBuffer, 0));
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("格式不正确...")});
        QCOMPARE(rt.Template().LineCount(), 2);
        // The recorder keeps adding up texts, so it is emptied before the next failure is checked.
        messages.Clear();
        rt.SetReportFile(QStringLiteral("/nonexistent/none.rep"));
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("打开报表错误")});
        QCOMPARE(rt.Template().Line(0)->Cell(0)->CellText(), QStringLiteral("@M.ARCHIVE_ID"));
    }

    void sums_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("warnings");
        const QString zero = QStringLiteral("模板中") + G + QStringLiteral("SumAll()括号内参数不应为零");
        const QString error = QStringLiteral("统计时发生错误，请检查") + G + QStringLiteral("SumAll()设置是否正确");
        const QString pageError = QStringLiteral("统计时发生错误，请检查") + G + QStringLiteral("Sumpage()设置是否正确");
        // Worked from left to right with the column totals: 60 + 0 - 6 = 54.
        QTest::newRow("left to right") << G + QStringLiteral("SUM(2+3-1)") << "" << "54" << QStringList();
        QTest::newRow("lower case") << G + QStringLiteral("sum(1)") << "" << "6" << QStringList();
        // Column 0 adds nothing but a warning, and the rest of the expression still counts: 0 +
        // 60.
        QTest::newRow("zero warns once and goes on") << G + QStringLiteral("SUM(0+2)") << "" << "60" << QStringList{zero};
        QTest::newRow("zero alone") << G + QStringLiteral("SUM(0)") << "" << "0" << QStringList{zero};
        QTest::newRow("empty brackets") << G + QStringLiteral("SUM()") << "" << "0" << QStringList{error};
        QTest::newRow("missing bracket") << G + QStringLiteral("SUM(2") << "" << "0" << QStringList{error};
        // Column 50 lies past the three totals and counts as nothing, without a warning.
        QTest::newRow("column past the totals") << G + QStringLiteral("SUM(2+50)") << "" << "60" << QStringList();
        QTest::newRow("format") << G + QStringLiteral("SUM(1)") << "0,.00" << "6.00" << QStringList();
        QTest::newRow("capital amount") << G + QStringLiteral("SUM(2)") << "大写金额" << "陆拾元整" << QStringList();
        QTest::newRow("page sum") << G + QStringLiteral("SUMPAGE(2)") << "" << "60" << QStringList();
        // A page sum of zero leaves the cell empty, whereas SUM(0) prints "0".
        QTest::newRow("page sum of zero is empty") << G + QStringLiteral("SUMPAGE(3)") << "" << "" << QStringList();
        QTest::newRow("page sum without bracket") << G + QStringLiteral("SUMPAGE(3") << "" << "" << QStringList{pageError};
    }
    void sums()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QFETCH(QStringList, warnings);
        TMessageRecorder messages;
        TReportRunTime rt;
        QCOMPARE(footerText(rt, text, format), expected);
        // The whole list is compared, so a warning given twice fails as well as a missing one.
        QCOMPARE(messages.Texts(), warnings);
        for (const TRecordedMessage& m : std::as_const(messages.Messages))
            QCOMPARE(m.caption, QStringLiteral("提示信息"));
    }
};

QX_TEST_MAIN(TestReportTags)
#include "test_reporttags.moc"
