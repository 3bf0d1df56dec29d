// The five default templates: each is a good template stream that reads back to the
// same bytes, prints its caller's rows by raw field tags across the A4 width, and is
// written beside the program by the build and again when its file is missing.
#include "DefaultTemplatesUnit.h"
#include "ReportRunFixture.h"
#include "ReportRunUnit.h"
#include "ReportTextUnit.h"
#include "ReportStreamUnit.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the table even when the read fails, in whatever state the reader left it. The load
// result is copied out only if the caller passes a pointer, so a caller that needs to know of a
// failure has to pass one and check Ok().
TReportTable readBack(const QByteArray& bytes, TReportLoad* load = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TReportTable table;
    const TReportLoad result = ReadTemplateStream(buffer, 0, table);
    if (load)
        *load = result;
    return table;
}

// Searches line by line, cell by cell, and returns the index of the first line with a cell text
// starting in '#', the mark the row fields carry. Without such a line it returns -1, which can
// equal neither expected index (3 or 4), so the comparison in eachTemplate stops the test before
// the index is used.
int detailLineOf(const TReportTable& table)
{
    for (int i = 0; i < table.LineCount(); ++i)
        for (int k = 0; k < table.Line(i)->CellCount(); ++k)
            if (table.Line(i)->Cell(k)->CellText().startsWith(QLatin1Char('#')))
                return i;
    return -1;
}

// Keeps cell order and gives one entry per cell, empty texts included, so comparing the result
// with a list checks the number of cells too.
QStringList textsOf(const TReportLine* line)
{
    QStringList out;
    for (int k = 0; k < line->CellCount(); ++k)
        out << line->Cell(k)->CellText();
    return out;
}

} // namespace

// Two of the tests run once per data row and share one table of template ids; the others check ids
// without a template and the files on disk. Tests that write files do so in a temporary folder of
// their own.
class TestDefaultTemplates : public QObject {
    Q_OBJECT

private slots:
    // Also supplies the rows of paginatesFortyFiveRows, so a change here alters both tests. The
    // order of the fields counts: it is compared with the cells from left to right, and the first
    // field gives the expected text of the second printed column.
    void eachTemplate_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("band");      // the band of the detail tags
        QTest::addColumn<bool>("withVolume");   // the volume's number and title above the list
        QTest::addColumn<QStringList>("fields"); // the detail line's fields after the row number
        QTest::newRow("workspace") << "200700000007" << "M" << false
                                   << QStringList{"ARCHIVE_ID", "ARCHIVE_NAME", "CREATE_NAME", "CREATE_DATE"};
        QTest::newRow("document query") << "200700000008" << "M" << false
                                        << QStringList{"DETAIL_ARCHIVE_ID", "DETAIL_ARCHIVE_NAME", "CREATE_NAME",
                                                       "CREATE_DATE"};
        QTest::newRow("document list") << "200700000009" << "D" << true
                                       << QStringList{"DETAIL_ARCHIVE_ID", "DETAIL_ARCHIVE_NAME", "CREATE_NAME",
                                                      "CREATE_DATE"};
        QTest::newRow("lending list") << "200700000010" << "D" << true
                                      << QStringList{"LEND_ID", "LEND_NAME", "LEND_DATE", "RETURN_LIMIT_DATE",
                                                     "RETURN_DATE", "NOTE"};
        QTest::newRow("lending query") << "200700000011" << "M" << false
                                       << QStringList{"LEND_ID", "ARCHIVE_ID", "ARCHIVE_NAME", "LEND_NAME",
                                                      "LEND_DATE", "RETURN_DATE"};
    }
    // Checks the stream first and the layout after it, since the later steps look at the table
    // that was read back, not at one built directly. That way they describe what a user of the
    // stream gets.
    void eachTemplate()
    {
        QFETCH(QString, id);
        QFETCH(QString, band);
        QFETCH(bool, withVolume);
        QFETCH(QStringList, fields);

        const QByteArray bytes = DefaultTemplateStream(id);
        QVERIFY(!bytes.isEmpty());
        // Drawn the same every time, so a rebuilt file equals the shipped one.
        QCOMPARE(DefaultTemplateStream(id), bytes);

        TReportLoad load;
        const TReportTable table = readBack(bytes, &load);
        QVERIFY2(load.Ok(), qPrintable(load.Message));
        // Writing the table just read has to give the starting bytes, so a property that the
        // reader drops or changes shows up here if the writer stores it.
        QCOMPARE(TReportStreamWriter::Write(table), bytes);

        const TReportPageSetup& page = table.Page();
        QCOMPARE(page.PageWidth, 758);
        QCOMPARE(page.PageHeight, 1037);
        // The width left between the two margins, which the cells of a line have to fill exactly.
        const int printable = page.PageWidth - page.PageLeftMargin - page.PageRightMargin;
        for (int i = 0; i < table.LineCount(); ++i) {
            const TReportLine* line = table.Line(i);
            QVERIFY(line->CellCount() > 0);
            QCOMPARE(line->Cell(0)->CellLeft(), page.PageLeftMargin);
            // Sum of the widths of the cells already passed. Each cell has to start at the left
            // margin plus this sum, which rules out gaps and overlaps; after the last cell the sum
            // has to equal the printable width.
            int width = 0;
            for (int k = 0; k < line->CellCount(); ++k) {
                QCOMPARE(line->Cell(k)->CellLeft(), page.PageLeftMargin + width);
                width += line->Cell(k)->CellWidth();
            }
            QCOMPARE(width, printable);
            // Lines have to stack without gaps: each top is the previous top plus the previous
            // height. The check after the loop ties the first line to the top margin, which fixes
            // the position of the rest.
            if (i > 0)
                QCOMPARE(line->LineTop(), table.Line(i - 1)->LineTop() + table.Line(i - 1)->GetLineHeight());
        }
        QCOMPARE(table.Line(0)->LineTop(), page.PageTopMargin);

        // One cell only, holding the tag that paginatesFortyFiveRows fills through SetVarValue.
        QCOMPARE(textsOf(table.Line(0)), QStringList{"<单位名称>"});
        QVERIFY(!table.Line(1)->Cell(0)->CellText().isEmpty());
        const int detail = detailLineOf(table);
        // Without a volume the lines are unit name, title, captions and detail, so the detail has
        // index 3. The volume line goes in at index 2 and moves the detail to 4.
        QCOMPARE(detail, withVolume ? 4 : 3);
        if (withVolume) {
            const QStringList volume = textsOf(table.Line(2));
            QVERIFY(volume.contains("@M.ARCHIVE_ID"));
            QVERIFY(volume.contains("@M.ARCHIVE_NAME"));
        }
        // No master tag outside the volume line: the single-table kinds have no master.
        for (int i = 0; i < table.LineCount(); ++i)
            if (!(withVolume && i == 2))
                for (const QString& text : textsOf(table.Line(i)))
                    QVERIFY2(!text.startsWith('@') && !text.contains('{') && !text.contains('['), qPrintable(text));

        // The row number comes first, then one tag per field made of '#', the band, a dot and the
        // field. Band "D" with "LEND_ID" gives "#D.LEND_ID".
        QStringList expected{"<序号>"};
        for (const QString& f : fields)
            expected << "#" + band + "." + f;
        QCOMPARE(textsOf(table.Line(detail)), expected);
        // A caption above every column, and borders on both.
        const TReportLine* captions = table.Line(detail - 1);
        // Equal counts have to be settled first, as the loop uses one index k for both the caption
        // line and the detail line.
        QCOMPARE(captions->CellCount(), expected.size());
        for (int k = 0; k < captions->CellCount(); ++k) {
            QVERIFY(!captions->Cell(k)->CellText().isEmpty());
            QCOMPARE(captions->Cell(k)->CellWidth(), table.Line(detail)->Cell(k)->CellWidth());
            QVERIFY(captions->Cell(k)->LeftLine() && table.Line(detail)->Cell(k)->BottomLine());
        }
        // The page footer below: the date and the page number, and no sum line.
        QCOMPARE(table.LineCount(), detail + 2);
        // The count just checked makes detail + 1 the last line of the table.
        const QStringList footer = textsOf(table.Line(detail + 1));
        QVERIFY(footer.contains("<Date>"));
        QVERIFY(footer.contains("<PageNum/>"));
    }

    // Against record sets with the caller's fields, 45 rows go onto A4 pages with no
    // field error: every row once, in order, the volume and the page numbers filled.
    void paginatesFortyFiveRows_data() { eachTemplate_data(); }
    // Runs a whole report from the stream: template, variable and data sets are in place before
    // BuildReport, and the page texts are then compared with values worked out from the row
    // numbers.
    void paginatesFortyFiveRows()
    {
        QFETCH(QString, id);
        QFETCH(QString, band);
        QFETCH(bool, withVolume);
        QFETCH(QStringList, fields);
        // Half-width characters as wide as in the lending query's 12 px font, so that
        // dates and numbers stay on one line as they do with the real fonts.
        const TFixedTextEngine metrics(6, 16);
        // The engine is set by pointer and the call returns the one it replaces, which is kept to
        // be put back after the build.
        const TReportTextEngine* previous = SetReportTextEngine(&metrics);

        QList<TFakeDataSet::TField> columns;
        // The kind follows from the name: fields ending in "_DATE", such as RETURN_LIMIT_DATE, are
        // dates and the others text. The row values below use the same test, so kind and value
        // agree.
        for (const QString& f : fields)
            columns << TFakeDataSet::TField{f, f.endsWith("_DATE") ? TReportFieldKind::Date : TReportFieldKind::Text};
        QList<QVariantList> rows;
        for (int i = 1; i <= 45; ++i) {
            QVariantList row;
            // A text value is the first three letters of the field and the row number: LEND_ID in
            // row 7 holds "LEN-7". This lets a printed cell be traced to its row.
            for (const QString& f : fields)
                row << (f.endsWith("_DATE") ? QVariant(QDate(2026, 12, 1)) : QVariant(QStringLiteral("%1-%2").arg(f.left(3)).arg(i)));
            rows << row;
        }
        auto list = std::make_shared<TFakeDataSet>(columns, rows);
        auto volume = std::make_shared<TFakeDataSet>(
            QList<TFakeDataSet::TField>{{"ARCHIVE_ID", TReportFieldKind::Text}, {"ARCHIVE_NAME", TReportFieldKind::Text}},
            QList<QVariantList>{{QStringLiteral("WS-0001"), QStringLiteral("某案卷")}});

        QStringList warnings;
        // The first callback collects warnings, so a field error becomes a failed comparison. The
        // clock is fixed because the footer prints the date.
        TReportRunCore rt(TReportEnvironment{[&](const QString&, const QString& text) { warnings << text; }, {},
                                             [] { return QDateTime(QDate(2026, 12, 26), QTime(9, 0)); }, {}});
        QBuffer buffer;
        buffer.setData(DefaultTemplateStream(id));
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(rt.LoadTemplateStream(buffer, 0));
        rt.SetVarValue(QStringLiteral("单位名称"), QStringLiteral("某市档案馆"));
        if (withVolume)
            rt.AddDataSet(QStringLiteral("M"), volume);
        // The list takes the name used in the detail tags. That is "M" where the list is the only
        // set, and "D" where "M" already names the volume.
        rt.AddDataSet(band, list);
        const int pages = rt.BuildReport();
        // Put back ahead of the comparisons, because a failing QCOMPARE leaves the method at once
        // and metrics is a local.
        SetReportTextEngine(previous);
        QCOMPARE(warnings, QStringList());
        QCOMPARE(pages, 2);

        QStringList numbers, firstFields;
        for (int p = 0; p < pages; ++p) {
            // Set by PageTexts. The checks below show that it counts the lines above the footer,
            // printed rows included: rows run from firstRow up to it, and one more line, the
            // footer, completes the page.
            int headerLines = 0;
            const QList<QStringList> lines = PageTexts(rt.Pages()[p], &headerLines);
            QCOMPARE(lines.value(0), QStringList{"某市档案馆"});
            // The same index on both pages, since the heading lines and captions are repeated on
            // the second.
            const int firstRow = withVolume ? 4 : 3;
            if (withVolume)
                QCOMPARE(lines.value(2), (QStringList{"档案编号：", "WS-0001", "档案名称：", "某案卷"}));
            for (int li = firstRow; li < headerLines; ++li) {
                numbers << lines[li].value(0);
                firstFields << lines[li].value(1);
            }
            QCOMPARE(lines.size(), headerLines + 1);
            QCOMPARE(lines.last().value(2), QStringLiteral("第 %1/%2 页").arg(p + 1).arg(pages));
            QCOMPARE(lines.last().value(1), QStringLiteral("2026-12-26"));
        }
        // Comparing whole lists shows a lost, doubled or swapped row at the page break, and that
        // numbering runs on to 45 instead of starting again on page 2.
        QStringList expectedNumbers, expectedFirst;
        for (int i = 1; i <= 45; ++i) {
            expectedNumbers << QString::number(i);
            expectedFirst << QStringLiteral("%1-%2").arg(fields[0].left(3)).arg(i);
        }
        QCOMPARE(numbers, expectedNumbers);
        QCOMPARE(firstFields, expectedFirst);
    }

    // An unknown id has to leave no trace: the table keeps zero lines, the stream and the file
    // name are empty, and the folder gets no file.
    void unknownIdHasNoTemplate()
    {
        TReportTable table;
        QVERIFY(!BuildDefaultTemplate(QStringLiteral("200700000012"), table));
        QCOMPARE(table.LineCount(), 0);
        QVERIFY(DefaultTemplateStream(QString()).isEmpty());
        QVERIFY(DefaultTemplateFileName(QStringLiteral("BX0001")).isEmpty());
        QTemporaryDir dir;
        QVERIFY(!EnsureDefaultTemplateFile(dir.path(), QStringLiteral("BX0001")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
    }

    void missingFileIsDrawnAgainAndAPresentOneStays()
    {
        QTemporaryDir dir;
        const QString id = QStringLiteral("200700000010");
        const QString path = QDir(dir.path()).filePath(DefaultTemplateFileName(id));
        QVERIFY(EnsureDefaultTemplateFile(dir.path(), id));
        QFile drawn(path);
        QVERIFY(drawn.open(QIODevice::ReadOnly));
        QCOMPARE(drawn.readAll(), DefaultTemplateStream(id));
        drawn.close();

        // A file the user changed is the office's own template: it is kept.
        QFile changed(path);
        // WriteOnly truncates, so the file now holds just these four bytes.
        QVERIFY(changed.open(QIODevice::WriteOnly));
        changed.write("mine");
        changed.close();
        // True here means that the file is there, not that it was written: the call succeeds and
        // leaves the content alone.
        QVERIFY(EnsureDefaultTemplateFile(dir.path(), id));
        QVERIFY(changed.open(QIODevice::ReadOnly));
        QCOMPARE(changed.readAll(), QByteArray("mine"));
    }

    void cannotWriteReportsFailure()
    {
        QTemporaryDir dir;
        // A known id, so the refusals below come from the disk and not from a missing template.
        const QString id = QStringLiteral("200700000007");
        // No such folder; and a folder in the file's place.
        QVERIFY(!EnsureDefaultTemplateFile(QDir(dir.path()).filePath("gone"), id));
        QVERIFY(QDir(dir.path()).mkdir(DefaultTemplateFileName(id)));
        QVERIFY(!EnsureDefaultTemplateFile(dir.path(), id));
    }

    // Compares the files from the build with streams drawn now, which works because drawing gives
    // the same bytes each time.
    void theBuildShipsTheFilesBesideTheProgram()
    {
        for (const QString& id : DefaultTemplateIds()) {
            QFile file(QDir(QStringLiteral(QX_PROGRAM_DIR)).filePath(DefaultTemplateFileName(id)));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            QCOMPARE(file.readAll(), DefaultTemplateStream(id));
        }
        // Guards the loop above, which would pass without checking anything if the id list were
        // empty.
        QCOMPARE(DefaultTemplateIds().size(), 5);
    }
};

// No application object is created, so tests here can't use what needs one, such as real font
// metrics.
QTEST_APPLESS_MAIN(TestDefaultTemplates)
#include "test_defaulttemplates.moc"
