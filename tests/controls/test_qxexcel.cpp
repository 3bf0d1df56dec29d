// The export of a data set to a new workbook: every value is found again in
// its cell with its type when the file is read back, on every back end.
#include "MessageRecorder.h"
#include "QXExcelUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "TestDatabase.h"
#include "XlsxReadBack.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using QxTest::ExcelSerial;
using QxTest::ReadXlsx;
using QxTest::TXlsxSheet;

namespace {

// Binds the values in order to the question marks of the statement. QFAIL marks the running test
// as failed but returns from this helper only, so the caller carries on with its next line.
void exec(const QString& sql, const QVariantList& values = {})
{
    if (!ExecSqlOnDatabase(QXDatabaseName, sql, values))
        QFAIL(qPrintable("statement failed: " + sql));
}

// One row to insert. A member given as {} is an invalid QVariant and stands for a null column,
// which differs from the empty text "" that one row uses on purpose. The id is also the sort key
// of openVolumes, so "R1" lands in the first data row of the sheet.
struct TVolume {
    QString id;
    QVariant number; // ARCHIVE_ID, text
    QVariant name;
    QVariant text1;
    QVariant amount;
    QVariant day;
};

// Inserts the rows one by one under a fixed type id. The value list has to follow the order of the
// placeholders, which skip the literal type id.
void insertVolumes(const QList<TVolume>& rows)
{
    for (const TVolume& v : rows)
        exec("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
             "TEXT_FIELD1, NUMBER_FIELD1, DATE_FIELD1) VALUES (?, 'G001001', ?, ?, ?, ?, ?)",
             {v.id, v.number, v.name, v.text1, v.amount, v.day});
}

// Names the table as well as the statement, unlike columnKindMarksDates, which leaves the table
// name out. The ORDER BY is what lets the tests expect a given record in a given sheet row.
void openVolumes(TQXQuery& query)
{
    query.SetTableName("QX_ARCHIVE_MASTER_TABLE");
    query.SetSql("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, TEXT_FIELD1, NUMBER_FIELD1, DATE_FIELD1 "
                 "FROM QX_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID");
    query.Open();
}

// Builds the lists for columns, titles and footers alike. The first text is the field name or the
// value, the third is the heading or the caption. The middle one carries a marker text: if the
// export ever put it into a cell, the comparisons of cell contents would fail.
TExcelFieldArray items(const QList<QPair<QString, QString>>& list)
{
    TExcelFieldArray a;
    for (const auto& [first, third] : list)
        a.Append(TExcelFieldName{first, QString("never read"), third});
    return a;
}

// Chooses the given path for every export, and remembers what it was offered.
struct TSaveScript {
    // Left empty, this stands for a cancelled file dialog, so a test that wants a file must set it
    // before exporting.
    QString answer;
    QStringList offered;
    QStringList opened;
    bool openResult = true;
    // Both hooks are global and capture this, so the object must stay where it was built and must
    // not be copied while the hooks are in place. They read answer and openResult at the time of
    // the call, which lets a test change them between two exports.
    TSaveScript()
    {
        SetExcelSaveChooser([this](QWidget*, const QString& suggested) {
            offered << suggested;
            return answer;
        });
        SetExcelFileOpener([this](const QString& path) {
            opened << path;
            return openResult;
        });
    }
    // Clears the hooks before the captured object goes away. Otherwise a later export would call
    // into a destroyed object.
    ~TSaveScript()
    {
        SetExcelSaveChooser({});
        SetExcelFileOpener({});
    }
};

// A file that can't be opened gives the same empty result as an empty file. A caller comparing two
// readings should first check that one of them is not empty, as failures() does.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each private slot is a test, and its partner ending in _data supplies the rows it runs with, so
// a test repeats in full for each back end. Every test creates the schema and its own records
// first and relies on nothing left by another.
class TestQXExcel : public QObject {
    Q_OBJECT

private slots:
    // Runs after each data row, when the local queries of the test are already destroyed, so that
    // no reader connection outlives the database it was opened on.
    void cleanup() { TQXQuery::ReleaseReaderConnections(QXDatabaseName); }

    void refusals_startNothing_data() { QxTest::AddBackendRows(); }
    void refusals_startNothing()
    {
        // The four refusals come one after another on the same objects, and each step removes the
        // cause of the one before: no data set, a closed one, an open one without records, then a
        // blank report name.
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        TMessageRecorder rec;
        TSaveScript save;
        QTemporaryDir dir;
        save.answer = dir.filePath("out.xlsx");
        const TExcelFieldArray columns = items({{"ARCHIVE_ID", "档案编号"}});

        TQXExcel excel;
        excel.ReportName = "档案资料";
        excel.ExportToExcel(columns, {});
        QCOMPARE(rec.LastText(), QString("没有数据源"));

        TQXQuery query;
        openVolumes(query);
        // The data set is assigned but closed, and it must be refused with the same message as a
        // missing one.
        query.Close();
        excel.SetDataSet(&query);
        excel.ExportToExcel(columns, {});
        QCOMPARE(rec.LastText(), QString("没有数据源"));

        openVolumes(query);
        excel.ExportToExcel(columns, {});
        QCOMPARE(rec.LastText(), QString("没有数据"));

        // The record is needed before the name can be tested, as an empty data set would be
        // refused on its own account. The query is opened again to take the new record in.
        insertVolumes({{"R1", "A-1", "一", {}, {}, {}}});
        openVolumes(query);
        // Blanks and a tab alone count as no name at all.
        excel.ReportName = " \t ";
        excel.ExportToExcel(columns, {});
        QCOMPARE(rec.LastText(), QString("没有报表名称"));

        // One message for each of the four attempts. LastText alone would not notice a refusal
        // that reported twice.
        QCOMPARE(rec.Messages.size(), 4);
        // The refusal has to come before the file is chosen: the user is not asked for a path that
        // would then go unused.
        QVERIFY(save.offered.isEmpty());
        QVERIFY(!QFileInfo::exists(save.answer));
    }

    // Texts stay texts (a leading "=" never makes a formula, leading zeros
    // stay), numbers and dates arrive as numbers with their formats, empty
    // values leave empty cells, Chinese texts come back whole.
    void valuesArriveWithTheirTypes_data() { QxTest::AddBackendRows(); }
    void valuesArriveWithTheirTypes()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        // R1 holds a text with leading zeros and one that looks like a formula, R2 long digits,
        // quotation marks and a negative amount, and R3 the gaps: nulls, an empty text, and a
        // number with blanks around it that arrives trimmed as "X-3".
        insertVolumes({
            {"R1", "00012345", "=SUM(A1:A2)", "档案 说明", 1234.5, QDate(2024, 3, 5)},
            {"R2", "12345678901", "卷宗\"甲\"'乙'", {}, -0.25, QDate(1999, 12, 31)},
            {"R3", "  X-3  ", {}, "", {}, {}},
        });
        TQXQuery query;
        openVolumes(query);
        TMessageRecorder rec;
        // Answers no to the question whether to open the file, so the opener must stay uncalled.
        rec.Answer(false);
        TSaveScript save;
        QTemporaryDir dir;
        save.answer = dir.filePath("卷宗目录.xlsx");

        TQXExcel excel;
        excel.SetDataSet(&query);
        excel.ReportName = "案卷目录";
        // Adds a running number in column A and moves every field one column to the right, so
        // ARCHIVE_ID is found in column B.
        excel.ID = true;
        // Two title rows, one header row, three data rows and two footer rows give rows 1-2, 3,
        // 4-6 and 7-8. The column with the empty field name keeps its heading in D3 and its place,
        // but gets no data.
        excel.ExportToExcel(items({{"ARCHIVE_ID", "档案编号"},
                                   {"ARCHIVE_NAME", "题名"},
                                   {"", "空列"},
                                   {"TEXT_FIELD1", "说明"},
                                   {"NUMBER_FIELD1", "金额"},
                                   {"DATE_FIELD1", "日期"}}),
                            items({{"G001001", "类别"}, {"第一卷", "卷名"}}),
                            items({{"共3卷", "合计"}, {"制表：张三", ""}}));

        QCOMPARE(rec.Texts(), QStringList{"数据已导出到Excel文件" + QDir::toNativeSeparators(save.answer) + "，是否打开该文件 ?"});
        QVERIFY(save.opened.isEmpty());
        const TXlsxSheet sheet = ReadXlsx(save.answer);
        QVERIFY2(sheet.Ok, qPrintable(sheet.Error));
        QCOMPARE(sheet.SheetName, QString("案卷目录"));

        // The type is "s" for a text and "n" for a number. An empty format means that the cell
        // carries none of its own.
        struct TExpect {
            const char* ref;
            QString type;
            QString value;
            QString format;
        };
        // Dates are compared by serial number: 2024-03-05 is 45356 and 1999-12-31 is 36525. The
        // text format follows the length rule of textFormatRule, so "00012345" with 8 characters
        // has none while "12345678901" with 11 has it. A footer without a caption puts its value
        // straight into row 7, as C7 shows.
        const QList<TExpect> expected{
            // titles: captions above values, the header row below them
            {"A1", "s", "类别", ""}, {"A2", "s", "G001001", ""}, {"B1", "s", "卷名", ""}, {"B2", "s", "第一卷", ""},
            {"A3", "s", "序号", ""}, {"B3", "s", "档案编号", ""}, {"C3", "s", "题名", ""}, {"D3", "s", "空列", ""},
            {"E3", "s", "说明", ""}, {"F3", "s", "金额", ""}, {"G3", "s", "日期", ""},
            {"A4", "n", "1", ""}, {"B4", "s", "00012345", ""}, {"C4", "s", "=SUM(A1:A2)", "@"},
            {"E4", "s", "档案 说明", "@"}, {"F4", "n", "1234.5", ""},
            {"G4", "n", QString::number(ExcelSerial(2024, 3, 5)), "yyyy-mm-dd"},
            {"A5", "n", "2", ""}, {"B5", "s", "12345678901", "@"}, {"C5", "s", "卷宗\"甲\"'乙'", "@"},
            {"F5", "n", "-0.25", ""}, {"G5", "n", QString::number(ExcelSerial(1999, 12, 31)), "yyyy-mm-dd"},
            {"A6", "n", "3", ""}, {"B6", "s", "X-3", ""},
            // footers from column B on the row after the data
            {"B7", "s", "合计", ""}, {"B8", "s", "共3卷", ""}, {"C7", "s", "制表：张三", "@"},
        };
        for (const TExpect& e : expected) {
            // Checked before At, so that a missing cell is reported by its reference and not as a
            // wrong type.
            QVERIFY2(sheet.Has(e.ref), e.ref);
            const auto cell = sheet.At(e.ref);
            QVERIFY2(cell.Type == e.type, qPrintable(QString("%1: type %2").arg(e.ref, cell.Type)));
            QVERIFY2(cell.Value == e.value, qPrintable(QString("%1: %2").arg(e.ref, cell.Value)));
            QVERIFY2(cell.Format == e.format, qPrintable(QString("%1: format %2").arg(e.ref, cell.Format)));
        }
        // The empty field name's column, the nulls and the empty text have no cells.
        for (const char* ref : {"D4", "D5", "D6", "E5", "C6", "E6", "F6", "G6", "A7", "D7"})
            QVERIFY2(!sheet.Has(ref), ref);
        // Closes the gap left by the two lists: a cell that appears in neither of them makes the
        // count too high.
        QCOMPARE(sheet.Cells.size(), expected.size());
        // The data set is left on its last record, as before.
        QCOMPARE(query.RecNo(), 3);
    }

    // Without the catalogue (an alias, no table name) the window's column
    // definitions still mark a text-held date as a date.
    void columnKindMarksDates_data() { QxTest::AddBackendRows(); }
    void columnKindMarksDates()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        insertVolumes({{"R1", "2024-01-02", "名", {}, {}, QDate(2023, 7, 8)}});
        TQXQuery query;
        TFieldsDataArray fields;
        // The definition names the alias, not the table's own column, and it is handed over before
        // Open. Kind "D" is what has to turn WHEN_DAY into a date.
        fields.SetLength(1);
        fields[0].FieldName = "WHEN_DAY";
        fields[0].Kind = "D";
        query.SetFieldsData(fields);
        query.SetSql("SELECT ARCHIVE_ID, DATE_FIELD1 AS WHEN_DAY FROM QX_ARCHIVE_MASTER_TABLE");
        query.Open();
        TMessageRecorder rec;
        QTemporaryDir dir;
        TQXExcel excel;
        excel.SetDataSet(&query);
        excel.ReportName = "日期";
        // WriteWorkbook takes the path directly and asks nothing, so no save script is needed
        // here. It reports success by its return value.
        QVERIFY(excel.WriteWorkbook(dir.filePath("d.xlsx"), items({{"ARCHIVE_ID", "编号"}, {"WHEN_DAY", "日期"}}),
                                    {}, {}));
        const TXlsxSheet sheet = ReadXlsx(dir.filePath("d.xlsx"));
        QVERIFY2(sheet.Ok, qPrintable(sheet.Error));
        // A date-looking text of a text column stays text.
        QCOMPARE(sheet.At("A2").Type, QString("s"));
        QCOMPARE(sheet.At("A2").Value, QString("2024-01-02"));
        QCOMPARE(sheet.At("B2").Type, QString("n"));
        // 2023-07-08 is serial number 45115.
        QCOMPARE(sheet.At("B2").Value, QString::number(ExcelSerial(2023, 7, 8)));
        QCOMPARE(sheet.At("B2").Format, QString("yyyy-mm-dd"));
        // Success is silent at this level. The question whether to open the file belongs to
        // ExportToExcel.
        QVERIFY(rec.IsEmpty());
    }

    // Title lines and the header row never overwrite one another.
    void titleBlock_data()
    {
        // The streamed values of each row start with the second column, so the back end has to
        // stay the first column declared.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("titles"); // value, caption, value, caption ...
        QTest::addColumn<QStringList>("cells");  // ref=value of the title block
        QTest::addColumn<int>("headerRow");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // A title with a caption takes two rows, one without takes only its value's row, and
            // the tallest title decides where the header goes. In "caption then none" the first
            // title fills A1 and A2, the second only B1, and the header is in row 3. A title with
            // an empty value drops its caption too and uses up no column: in the last case the
            // second title moves to B1 and the header to row 2.
            row("none") << QStringList{} << QStringList{} << 1;
            row("no caption") << QStringList{"甲", ""} << QStringList{"A1=甲"} << 2;
            row("caption then none") << QStringList{"甲", "类别", "乙", ""} << QStringList{"A1=类别", "A2=甲", "B1=乙"} << 3;
            row("none then caption") << QStringList{"甲", "", "乙", "卷名"} << QStringList{"A1=甲", "B1=卷名", "B2=乙"} << 3;
            row("empty value skipped") << QStringList{"", "类别", "乙", ""} << QStringList{"B1=乙"} << 2;
        });
    }
    void titleBlock()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, cells);
        QFETCH(int, headerRow);
        QVERIFY(QxTest::CreateSchema());
        insertVolumes({{"R1", "A-1", "一", {}, {}, {}}});
        TQXQuery query;
        openVolumes(query);
        TExcelFieldArray titleItems;
        // Takes the flat list in pairs of value and caption. The bound i + 1 keeps the second
        // index inside the list, and an empty list gives no titles.
        for (int i = 0; i + 1 < titles.size(); i += 2)
            titleItems.Append(TExcelFieldName{titles[i], {}, titles[i + 1]});
        TMessageRecorder rec;
        QTemporaryDir dir;
        TQXExcel excel;
        excel.SetDataSet(&query);
        excel.ReportName = "目录";
        QVERIFY(excel.WriteWorkbook(dir.filePath("t.xlsx"), items({{"ARCHIVE_ID", "档案编号"}}), titleItems, {}));
        const TXlsxSheet sheet = ReadXlsx(dir.filePath("t.xlsx"));
        QVERIFY2(sheet.Ok, qPrintable(sheet.Error));
        for (const QString& c : cells) {
            const QString ref = c.section('=', 0, 0);
            // Takes everything after the first equals sign, so an expected value may itself
            // contain one.
            QCOMPARE(sheet.At(ref).Value, c.section('=', 1));
        }
        // The header must be exactly on the expected row and the first record directly below it,
        // with no blank row between.
        QCOMPARE(sheet.At(QString("A%1").arg(headerRow)).Value, QString("档案编号"));
        QCOMPARE(sheet.At(QString("A%1").arg(headerRow + 1)).Value, QString("A-1"));
        // The two extra cells are the one heading and the one value. Any leftover title cell, such
        // as the caption of a skipped title, would raise the count.
        QCOMPARE(sheet.Cells.size(), cells.size() + 2);
    }

    // The text format goes on long texts and on texts that would read as large numbers.
    void textFormatRule_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // The limit lies between 8 and 9: "12345678" stays plain, "123456789" gets the text
            // format. A Chinese character counts as two, so five of them make 10 and are over the
            // limit. A dot anywhere switches the format off, even at 10 characters and even in a
            // text that is no number.
            row("11 digits") << "12345678901" << "@";
            row("9 chars no dot") << "123456789" << "@";
            row("10 chars with dot") << "1234567.89" << "";
            row("8 digits") << "12345678" << "";
            row("5 Chinese = 10 bytes") << "档案资料表" << "@";
            row("4 Chinese + dot") << "档案.资料" << "";
        });
    }
    void textFormatRule()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, value);
        QFETCH(QString, format);
        QVERIFY(QxTest::CreateSchema());
        insertVolumes({{"R1", "A", "一", value, {}, {}}});
        TQXQuery query;
        openVolumes(query);
        TMessageRecorder rec;
        QTemporaryDir dir;
        TQXExcel excel;
        excel.SetDataSet(&query);
        excel.ReportName = "目录";
        QVERIFY(excel.WriteWorkbook(dir.filePath("f.xlsx"), items({{"TEXT_FIELD1", "说明"}}), {}, {}));
        const TXlsxSheet sheet = ReadXlsx(dir.filePath("f.xlsx"));
        // The cell is a text in every case. The rule decides only about the format and must not
        // change type or value.
        QCOMPARE(sheet.At("A2").Type, QString("s"));
        QCOMPARE(sheet.At("A2").Value, value);
        QCOMPARE(sheet.At("A2").Format, format);
    }

    // Texts that XML treats specially arrive as they were stored: line breaks and tabs
    // of multi-line notes, markup characters, and a control character from old data.
    void awkwardTexts_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("value");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("line break") << QString("第一行\n第二行");
            row("tab") << QString("甲\t乙");
            row("markup") << QString("<a href=\"x\">&amp;</a>");
            // XML 1.0 does not allow this character, not even as a character reference, so it can
            // only travel in the workbook's own _xHHHH_ escape form.
            row("control character") << QString("旧") + QChar(0x01) + QString("数据");
            // Written unchanged, this text would be read back as the escape for "A". Its first
            // underscore has to be escaped for the text to survive.
            row("escape look-alike") << QString("_x0041_");
            // Here the text already contains an escaped underscore. Decoded once without having
            // been escaped, it would come back as "a_x0041_b_", one level short.
            row("escaped underscore look-alike") << QString("a_x005F_x0041_b_");
        });
    }
    void awkwardTexts()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, value);
        QVERIFY(QxTest::CreateSchema());
        insertVolumes({{"R1", "A", "一", value, {}, {}}});
        TQXQuery query;
        openVolumes(query);
        // Makes sure that the database returned the text unchanged, so that a difference found
        // later comes from the workbook and not from storage.
        QCOMPARE(query.Text("TEXT_FIELD1"), value);
        TMessageRecorder rec;
        QTemporaryDir dir;
        TQXExcel excel;
        excel.SetDataSet(&query);
        excel.ReportName = "目录";
        QVERIFY(excel.WriteWorkbook(dir.filePath("w.xlsx"), items({{"TEXT_FIELD1", "说明"}}), {}, {}));
        const TXlsxSheet sheet = ReadXlsx(dir.filePath("w.xlsx"));
        QVERIFY2(sheet.Ok, qPrintable(sheet.Error));
        QCOMPARE(sheet.At("A2").Type, QString("s"));
        QCOMPARE(sheet.At("A2").Value, value);
        QVERIFY(rec.IsEmpty());
    }

    // Choosing the file: the report name is the default file name; a cancel
    // ends quietly; a name without its extension gets it; yes opens the file.
    void savingAndOpening_data() { QxTest::AddBackendRows(); }
    void savingAndOpening()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        insertVolumes({{"R1", "A-1", "一", {}, {}, {}}});
        TQXQuery query;
        openVolumes(query);
        TMessageRecorder rec;
        // The answer is still empty, so the first export below is a cancelled one.
        TSaveScript save;
        TQXExcel excel;
        excel.SetDataSet(&query);
        // The offered name loses the outer blanks, and the slash and the colon, which can't stand
        // in a file name on every platform, become underscores.
        excel.ReportName = " 档案/借阅:资料 ";
        const TExcelFieldArray columns = items({{"ARCHIVE_ID", "档案编号"}});

        excel.ExportToExcel(columns, {});
        QCOMPARE(save.offered.size(), 1);
        QCOMPARE(QFileInfo(save.offered[0]).fileName(), QString("档案_借阅_资料.xlsx"));
        // A cancel is no error: neither a message nor the question about opening follows.
        QVERIFY(rec.IsEmpty());

        QTemporaryDir dir;
        save.answer = dir.filePath("借阅");
        // The earlier name has a slash, which is replaced for the file name but refused for a
        // worksheet, as failures() shows. A real export needs a name that suits both.
        excel.ReportName = "借阅";
        rec.Answer(true);
        excel.ExportToExcel(columns, {});
        const QString written = dir.filePath("借阅.xlsx");
        // The remembered name is the one written, with the extension added, not the one the
        // chooser returned.
        QCOMPARE(excel.LastFileName(), written);
        // Comparing the whole list also proves that the cancelled export opened nothing.
        QCOMPARE(save.opened, QStringList{written});
        QVERIFY(ReadXlsx(written).Ok);
        // The next offer starts in the folder chosen last.
        excel.ExportToExcel(columns, {});
        QCOMPARE(QFileInfo(save.offered.last()).absolutePath(), QFileInfo(written).absolutePath());

        // The book is written and the user says yes, but the opener reports failure. The user must
        // then be told, with the path in native form.
        save.openResult = false;
        rec.Clear();
        rec.Answer(true);
        excel.ExportToExcel(columns, {});
        QCOMPARE(rec.LastText(), "Excel文件不能打开：" + QDir::toNativeSeparators(written));
    }

    void failures_data() { QxTest::AddBackendRows(); }
    void failures()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        insertVolumes({{"R1", "A-1", "一", {}, {}, {}}, {"R2", "A-2", "二", {}, {}, {}}});
        TQXQuery query;
        openVolumes(query);
        TMessageRecorder rec;
        TSaveScript save;
        QTemporaryDir dir;
        TQXExcel excel;
        excel.SetDataSet(&query);
        const TExcelFieldArray columns = items({{"ARCHIVE_ID", "档案编号"}});

        // A name no worksheet may carry: the file that stood there stays as it was.
        const QString existing = dir.filePath("old.xlsx");
        {
            // The inner block closes the file before the export tries its path, so the content is
            // on disk and no handle is in the way.
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        // One name for each kind of refusal: brackets, a slash, and 32 characters where a
        // worksheet name may have at most 31.
        for (const QString& name : {QString("档案[1]"), QString("a/b"), QString(32, 'x')}) {
            rec.Clear();
            excel.ReportName = name;
            QVERIFY(!excel.WriteWorkbook(existing, columns, {}, {}));
            // Exactly one message per attempt, naming the report as it was given.
            QCOMPARE(rec.Texts(), QStringList{"报表名称“" + name + "”不能用作Excel工作表的名称"});
        }
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));

        // A folder that does not exist: the file cannot be written, nothing is offered.
        rec.Clear();
        excel.ReportName = "目录";
        save.answer = dir.filePath("no/such/folder/x.xlsx");
        excel.ExportToExcel(columns, {});
        // The comparison covers all messages, so the question whether to open the file must not
        // follow the failure.
        QCOMPARE(rec.Texts(), QStringList{"Excel文件不能写入：" + QDir::toNativeSeparators(save.answer)});
        QVERIFY(save.opened.isEmpty());

        // A column that the data set does not have: the earlier file stays byte for byte,
        // and where there was none, no partial book is left.
        excel.ReportName = "导出";
        // A valid column stands before the missing one, so the list is not wrong from its first
        // entry.
        const TExcelFieldArray broken = items({{"ARCHIVE_ID", "档案编号"}, {"NO_SUCH", "无"}});
        const QString earlier = dir.filePath("earlier.xlsx");
        QVERIFY(excel.WriteWorkbook(earlier, columns, {}, {}));
        // A real workbook is taken this time, and its bytes are kept for the comparison after the
        // failed export.
        const QByteArray earlierBytes = fileBytes(earlier);
        // Without this check, two failed readings would be equal and the comparison below would
        // prove nothing.
        QVERIFY(!earlierBytes.isEmpty());
        rec.Clear();
        QVERIFY(!excel.WriteWorkbook(earlier, broken, {}, {}));
        QCOMPARE(rec.Texts(), QStringList{"Excel打开过程发生错误"});
        QCOMPARE(fileBytes(earlier), earlierBytes);
        rec.Clear();
        QVERIFY(!excel.WriteWorkbook(dir.filePath("partial.xlsx"), broken, {}, {}));
        QCOMPARE(rec.Texts(), QStringList{"Excel打开过程发生错误"});
        QVERIFY(!QFile::exists(dir.filePath("partial.xlsx")));
        // Hidden files are listed too, so a temporary file left behind by one of the failed
        // exports would show up. The names come sorted, which fixes the order of the expected
        // list.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"earlier.xlsx", "old.xlsx"}));
    }

    // A complete book replaces the earlier file and leaves nothing beside it.
    void exportReplacesTheEarlierFile_data() { QxTest::AddBackendRows(); }
    void exportReplacesTheEarlierFile()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(QxTest::CreateSchema());
        insertVolumes({{"R1", "A-1", "一", {}, {}, {}}});
        TQXQuery query;
        openVolumes(query);
        TMessageRecorder rec;
        QTemporaryDir dir;
        TQXExcel excel;
        excel.SetDataSet(&query);
        excel.ReportName = "导出";
        const QString path = dir.filePath("book.xlsx");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The old content is no workbook, so a file that reads back properly can only be the
            // new one.
            f.write("earlier");
        }
        // Limits the file to its owner. A replacement created as a new file would get the default
        // permissions, which may let others read it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QVERIFY(excel.WriteWorkbook(path, items({{"ARCHIVE_ID", "档案编号"}}), {}, {}));
        QVERIFY(rec.IsEmpty());
        const TXlsxSheet sheet = ReadXlsx(path);
        QVERIFY2(sheet.Ok, qPrintable(sheet.Error));
        QCOMPARE(sheet.At("A2").Value, QString("A-1"));
        // The new book must keep the narrow permissions of the file it replaces: neither the group
        // nor others may have gained the right to read.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xlsx"});
        QCOMPARE(excel.LastFileName(), path);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included after it, or the meta-object code would be missing at link time.
QTEST_MAIN(TestQXExcel)
#include "test_qxexcel.moc"
