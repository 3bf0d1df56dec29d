// The Excel import of volumes over real workbooks and a real database: the
// blank-row limit, conversions that fail a row and those that do not, the
// clearing of one top-level type, the whole import as one transaction with a
// savepoint per row, the generated keys, the stored mapping, and the two
// windows driven as a user drives them.
#include "BulkInsertUnit.h"
#include "ErrorMsgUnit.h"
#include "ImportWorkbookFixture.h"
#include "QXEditUnit.h"
#include "SelectExcelFieldFormUnit.h"
#include "SelectExcelIntoFormUnit.h"
#include "TestDatabase.h"
#include "SysRoutinesUnit.h"
#include "TestMain.h"
#include "TransactionScopeUnit.h"
#include "WorkspaceFixture.h"
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace QxTest;
using ImportWorkbook::TRows;

// Qt looks a data column's type up by its metatype, so these two declarations let convertCell_data
// add the kinds and cells with addColumn and convertCell fetch them with QFETCH.
Q_DECLARE_METATYPE(TImportFieldKind)
Q_DECLARE_METATYPE(TSheetCell)

namespace QTest {
// QCOMPARE uses this to print the differing pairs when two mappings do not match. The result must
// be a heap copy made with qstrdup, because Qt Test releases it with delete[] and the joined text
// is a temporary.
template <>
char* toString(const TExcelMappingPair& pair)
{
    return qstrdup(qPrintable(pair.TableFieldName + "=" + pair.ExcelFieldName));
}
} // namespace QTest

namespace {

// A failed row gives "档案记录:" with a text, "\r\n" and this sentence as one string, then the dashes
// as a second. In the message window the first string shows as two lines, so windowImports expects
// three.
const QString Tail = QStringLiteral("该档案资料导入过程发生错误，没能导入到临时库中");
const QString Dashes = QString(50, QLatin1Char('-'));

// Must run after the test database is open and before import(), which reads the user, the
// workstation number and the server date set here. Tests rely on the values: workstation 7 appears
// in the keys, and 2026 in the volume numbers. Stops with false at the first insert that fails, so
// callers wrap it in QVERIFY.
bool prepare()
{
    if (!FillArchiveTypeTree() || !AddUserWithRights(QStringLiteral("U01"), true, 6, QStringLiteral("1111111")))
        return false;
    LogOn(QStringLiteral("U01"), true);
    WorkstationNumber = QStringLiteral("7");
    ServerDateText = QStringLiteral("2026-03-15");
    // The mapping window is expected to offer the captions in this order. The text field and the
    // number field differ in type, so one worksheet can test both the conversions that take
    // anything and those that refuse.
    const QList<TFieldRowSpec> rows{{"ARCHIVE_ID", "档号", "String", "T", 1},
                                    {"ARCHIVE_NAME", "题名", "String", "T", 2},
                                    {"DATE_FIELD1", "日期", "Date", "D", 5},
                                    {"TEXT_FIELD1", "文本", "String", "T", 6},
                                    {"NUMBER_FIELD1", "数量", "Float", "T", 7}};
    // Both top-level types get the same fields, so a mapping works under either. Type 003 gets
    // none, and mappingWithoutPairsRefused depends on that.
    for (const QString& top : {QStringLiteral("001"), QStringLiteral("002")})
        for (const TFieldRowSpec& r : rows)
            if (!AddFieldRow(top, r))
                return false;
    return true;
}

QList<TExcelMappingPair> mapping(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    // The field name comes first and the worksheet heading second, as in TExcelMappingPair. The
    // order of the pairs is kept, which matters where a stored mapping is compared with this list.
    QList<TExcelMappingPair> out;
    for (const auto& p : pairs)
        out << TExcelMappingPair{QString::fromUtf8(p.first), QString::fromUtf8(p.second)};
    return out;
}

bool addIntake(const QString& key, const QString& typeId, const QString& number)
{
    // The fixed title "旧" marks a row that was there before an import, so a test can tell it from
    // an imported one. The columns not named here, such as the date field, stay null.
    return Exec(QStringLiteral("INSERT INTO QX_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                               "ARCHIVE_NAME) VALUES (?, ?, ?, ?)"),
                {key, typeId, number, QStringLiteral("旧")});
}

// Every intake row as "key|type|number|title", sorted.
QStringList intakeRows()
{
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                                                                   "ARCHIVE_NAME FROM QX_TARCHIVE_MASTER_TABLE"));
    QStringList out;
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                   .join('|');
    // Sorting here and not in SQL makes the result independent of the collation of the backend, so
    // lists taken before and after an import can be compared directly.
    out.sort();
    return out;
}

// One column of the intake rows in key order, which is the worksheet order of imported rows.
QStringList column(const QString& field, const QString& order = QStringLiteral("ARCHIVE_RECORD_ID"))
{
    // Both arguments are pasted into the SQL text, so they must be column names and not values.
    // The default order works because generated keys grow from row to row, and because they start
    // with a digit they sort before keys such as K9. A null comes back as an empty text.
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, QStringLiteral("SELECT ") + field
                                                        + QStringLiteral(" FROM QX_TARCHIVE_MASTER_TABLE ORDER BY ")
                                                        + order);
    QStringList out;
    while (q.next())
        out << VariantToText(q.value(0));
    return out;
}

// Runs the import without its windows. A workbook that cannot be opened is raised as an exception
// because QVERIFY leaves with a plain return, which a function with a result cannot use.
TVolumeImportResult import(const QString& path, const QString& typeId, const QList<TExcelMappingPair>& pairs,
                           std::function<void(int)> progress = {})
{
    TSheetOpenResult opened = OpenSheetReader(path);
    if (!opened.Reader)
        throw EDatabaseError(QStringLiteral("workbook: ") + opened.Reason);
    // The names and dates come from the globals that prepare() sets. The type may be of any level:
    // the rows are stored under it as given, while the clearing covers its whole top-level type.
    TVolumeImportSetup setup;
    setup.Connection = QXDatabaseName;
    setup.ImportTypeId = typeId;
    setup.UserName = CurrentUserName;
    setup.WorkDate = ServerDateText;
    setup.WorkstationNumber = WorkstationNumber;
    setup.Mapping = pairs;
    setup.Progress = std::move(progress);
    return RunVolumeImport(*opened.Reader, setup);
}

TSheetCell cell(TSheetCellKind kind, const QString& text, double number = 0)
{
    // Builds a cell that has a text as well as a number, so a conversion may use either. The rows
    // for number cells keep the two in step, for example "12.5" with 12.5.
    TSheetCell c;
    c.Kind = kind;
    c.String = text;
    c.Number = number;
    return c;
}

// A cell as the readers give a number or a date: its value, no text.
TSheetCell valueCell(TSheetCellKind kind, double number)
{
    // String stays empty, so a conversion has to work its answer out from Number alone. This is
    // what separates the "date-serial" rows from the "date-cell" rows.
    TSheetCell c;
    c.Kind = kind;
    c.Number = number;
    return c;
}

void addBackendAndFormatRows()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("format");
    // Makes one data row for each pair of backend and format. The callback's row already holds the
    // backend when it is returned, so only the format is streamed after it; the suffix keeps the
    // row names distinct.
    QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
        for (const QString& format : {QStringLiteral("xlsx"), QStringLiteral("xls")})
            row(QStringLiteral("-") + format) << format;
    });
}

// A step that pairs worksheet columns with field captions in the mapping window, then "确定".
TModalScript::TStep mapColumns(QList<QPair<QString, QString>> pairs, QStringList* offeredFields = nullptr)
{
    // The step runs later, when the window is open, so it captures the pairs by copy.
    // offeredFields is copied as a bare pointer, and the list it points to must outlive the
    // script.
    return [=](QWidget* w) {
        auto* form = qobject_cast<TSelectExcelFieldForm*>(w);
        QVERIFY(form);
        if (offeredFields)
            *offeredFields = form->FieldCaptions;
        // findText gives -1 for a text that is not offered, and setCurrentIndex(-1) clears the
        // box. Checking both indexes before the click makes a wrong caption fail here with its
        // name, not later as a missing pair.
        for (const auto& p : pairs) {
            form->QXComboBox1->setCurrentIndex(form->QXComboBox1->findText(p.first));
            form->QXComboBox2->setCurrentIndex(form->QXComboBox2->findText(p.second));
            QVERIFY2(form->QXComboBox1->currentIndex() >= 0 && form->QXComboBox2->currentIndex() >= 0,
                     qPrintable(p.first + "/" + p.second));
            form->Button_Right1->click();
        }
        form->Button_ok->click();
    };
}

// Empty unless the environment variable is set, and then the tests take no pictures of the
// windows.
QString shotDir() { return qEnvironmentVariable("QX_SHOT_DIR"); }

} // namespace

// Qt Test runs the slot with the _data ending first and then the slot of the same name once for
// each row it added, so the two names must be changed together. The database tests take their
// backend from that row, which is why even a test without other data has a _data slot.
class TestExcelImport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each data row, also when a check has failed and
    // left the test early. So the fixed clock that the key tests set does not stay on for the next
    // test.
    void init() { ResetRuntimeDefaults(); }
    void cleanup() { SetServerClock({}); }

    // Texts a date field takes: year, month and day with one separator, a time after blanks.
    void textDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date"); // invalid: refused
        QTest::newRow("dashes") << "2024-01-05" << QDate(2024, 1, 5);
        QTest::newRow("slashes, one digit") << "2024/1/5" << QDate(2024, 1, 5);
        QTest::newRow("dots") << "2024.12.31" << QDate(2024, 12, 31);
        // 2024 is a leap year, so 29 February exists here; the same day in 2023 is among the
        // refused texts below.
        QTest::newRow("blanks around") << " 2024-02-29 " << QDate(2024, 2, 29);
        QTest::newRow("time") << "2024-01-05 10:20" << QDate(2024, 1, 5);
        QTest::newRow("time with seconds, two blanks") << "2024-01-05  9:05:59" << QDate(2024, 1, 5);
        QTest::newRow("month 13") << "2024-13-01" << QDate();
        QTest::newRow("no such day") << "2023-02-29" << QDate();
        QTest::newRow("mixed separators") << "2024-01/05" << QDate();
        // The year needs four digits, while month and day may have one or two. "24-01-05" is
        // refused and not guessed into a century.
        QTest::newRow("two-digit year") << "24-01-05" << QDate();
        QTest::newRow("three-digit month") << "2024-001-05" << QDate();
        QTest::newRow("T before the time") << "2024-01-05T10:20" << QDate();
        QTest::newRow("one-digit minutes") << "2024-01-05 10:2" << QDate();
        QTest::newRow("one-digit seconds") << "2024-01-05 10:20:3" << QDate();
        QTest::newRow("three-digit hour") << "2024-01-05 100:20" << QDate();
        QTest::newRow("trailing text") << "2024-01-05x" << QDate();
        // Unicode counts these characters as digits too, and QChar::isDigit accepts them. The row
        // holds the conversion to plain ASCII digits.
        QTest::newRow("full-width digits") << QString::fromUtf8("２０２４-01-05") << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void textDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QDate got;
        // An invalid expected date stands for a refusal, so one comparison covers both outcomes.
        // The date given back is compared only on success; nothing is fixed about its content
        // after a refusal.
        QCOMPARE(ImportTextToDate(text, &got), date.isValid());
        if (date.isValid())
            QCOMPARE(got, date);
    }

    // What each field kind takes from each kind of cell.
    void convertCell_data()
    {
        // The width counts only for text fields; the date and number rows pass 0. In refused rows
        // the stored column is left empty and is not looked at.
        QTest::addColumn<TImportFieldKind>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<TSheetCell>("cell");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("stored"); // the value's text; "<null>" for null
        using K = TImportFieldKind;
        using C = TSheetCellKind;
        QTest::newRow("text-takes-date-cell") << K::Text << 50 << cell(C::Date, "2024-01-05", 45296) << true << "2024-01-05";
        QTest::newRow("text-takes-number") << K::Text << 50 << cell(C::Number, "12.5", 12.5) << true << "12.5";
        QTest::newRow("text-empty-cell") << K::Text << 50 << cell(C::Empty, "") << true << "";
        // Five characters against a width of 4: the row is refused and the text is not cut to fit.
        QTest::newRow("text-wider-than-column") << K::Text << 4 << cell(C::Text, "abcde") << false << "";
        // Width is not counted in characters: a Chinese character takes two. Three of them need 6
        // and do not fit into 4, while the two in the next row need exactly 4.
        QTest::newRow("text-chinese-counts-two") << K::Text << 4 << cell(C::Text, "档案档") << false << "";
        QTest::newRow("text-chinese-fits") << K::Text << 4 << cell(C::Text, "档案") << true << "档案";
        // Letters count one and the Chinese character two, so 1 + 1 + 2 = 4 just fits. The row
        // after it offers the same text a width of 3 and is refused.
        QTest::newRow("text-mixed-fits") << K::Text << 4 << cell(C::Text, "ab档") << true << "ab档";
        QTest::newRow("text-mixed-too-wide") << K::Text << 3 << cell(C::Text, "ab档") << false << "";
        // This character takes four bytes in UTF-8 and two units in a QString, yet counts two like
        // a Chinese character. Width 2 takes it and width 1 does not.
        QTest::newRow("text-four-byte-counts-two") << K::Text << 2 << cell(C::Text, "\U0001F600") << true << "\U0001F600";
        QTest::newRow("text-four-byte-too-wide") << K::Text << 1 << cell(C::Text, "\U0001F600") << false << "";
        // PostgreSQL text cannot hold a NUL character, so the conversion refuses it on every
        // backend before the row gets to the database.
        QTest::newRow("text-holding-nul") << K::Text << 50 << cell(C::Text, QString("a") + QChar(0) + "b") << false << "";
        QTest::newRow("text-empty-string") << K::Text << 50 << cell(C::Text, "") << true << "";
        // The ideographic blank U+3000 is trimmed like an ordinary one. What is left is an empty
        // text, which for a date means null and not a failure.
        QTest::newRow("date-text-ideographic-blanks") << K::Date << 0 << cell(C::Text, "\u3000") << true << "<null>";
        QTest::newRow("date-cell") << K::Date << 0 << cell(C::Date, "2024-01-05", 45296) << true << "2024-01-05";
        // The half in 45296.5 is noon. A date field keeps the day and drops the time, whether the
        // cell brings a text or only its serial.
        QTest::newRow("date-cell-with-time") << K::Date << 0 << cell(C::Date, "2024-01-05 12:00:00", 45296.5) << true
                                             << "2024-01-05";
        QTest::newRow("date-text") << K::Date << 0 << cell(C::Text, " 2024-02-29 ") << true << "2024-02-29";
        QTest::newRow("date-text-slashes") << K::Date << 0 << cell(C::Text, "2024/2/9") << true << "2024-02-09";
        QTest::newRow("date-text-month-13") << K::Date << 0 << cell(C::Text, "2024-13-01") << false << "";
        QTest::newRow("date-text-no-leap-day") << K::Date << 0 << cell(C::Text, "2023-02-29") << false << "";
        QTest::newRow("date-text-words") << K::Date << 0 << cell(C::Text, "三月") << false << "";
        // 45296 is the serial of 2024-01-05, but the cell is a plain number and not a date. It is
        // refused, since otherwise any quantity in a wrongly mapped column would turn into a day.
        QTest::newRow("date-from-number-cell") << K::Date << 0 << cell(C::Number, "45296", 45296) << false << "";
        // A time cell holds a part of a day and names no day, so there is no date to store.
        QTest::newRow("date-from-time-cell") << K::Date << 0 << cell(C::Time, "12:00:00", 0.5) << false << "";
        // A date cell without a text: the day its serial names, the time left out.
        QTest::newRow("date-serial") << K::Date << 0 << valueCell(C::Date, 45296) << true << "2024-01-05";
        QTest::newRow("date-serial-with-time") << K::Date << 0 << valueCell(C::Date, 45296.75) << true << "2024-01-05";
        // The serial lies less than a tenth of a millisecond before midnight (0.000000001 of 86400
        // seconds). It is rounded to a moment first and cut to its day afterwards, which gives the
        // 6th; cutting first would give the 5th.
        QTest::newRow("date-serial-rounds-to-next-day") << K::Date << 0 << valueCell(C::Date, 45296.999999999) << true
                                                        << "2024-01-06";
        // Excel counts a 29 February 1900 that did not exist. Serial 59 is therefore 28 February,
        // counted from 1899-12-31, and 61 is 1 March, counted from 1899-12-30. Serial 60 names no
        // real day and is refused.
        QTest::newRow("date-serial-before-leap-day") << K::Date << 0 << valueCell(C::Date, 59) << true << "1900-02-28";
        QTest::newRow("date-serial-leap-day-never-was") << K::Date << 0 << valueCell(C::Date, 60) << false << "";
        QTest::newRow("date-serial-after-leap-day") << K::Date << 0 << valueCell(C::Date, 61) << true << "1900-03-01";
        QTest::newRow("date-serial-first") << K::Date << 0 << valueCell(C::Date, 1) << true << "1900-01-01";
        // The last day with a four-digit year, so the result still fits the "YYYY-MM-DD" form.
        QTest::newRow("date-serial-last") << K::Date << 0 << valueCell(C::Date, 2958465) << true << "9999-12-31";
        QTest::newRow("date-serial-not-finite") << K::Date << 0 << valueCell(C::Date, qInf()) << false << "";
        // For a text field the time is kept: 0.75 of a day is 18:00:00. The same serial put into a
        // date field loses it.
        QTest::newRow("text-takes-serial-date-time") << K::Text << 50 << valueCell(C::Date, 45296.75) << true
                                                     << "2024-01-05 18:00:00";
        // The sum is not exactly 0.3, and its text needs 17 digits to read back as the same
        // number. Shortening it to 15 digits would give "0.3" and change the value.
        QTest::newRow("text-takes-number-value") << K::Text << 50 << valueCell(C::Number, 0.1 + 0.2) << true
                                                 << "0.30000000000000004";
        // An empty cell is null for dates and numbers but an empty text for text fields. It does
        // not fail the row in any of the three.
        QTest::newRow("date-empty") << K::Date << 0 << cell(C::Empty, "") << true << "<null>";
        QTest::newRow("number-cell") << K::Number << 0 << cell(C::Number, "-2.25", -2.25) << true << "-2.25";
        QTest::newRow("number-text") << K::Number << 0 << cell(C::Text, " 12.5 ") << true << "12.5";
        QTest::newRow("number-text-letters") << K::Number << 0 << cell(C::Text, "12a") << false << "";
        // A date cell does carry a number, its serial, but a number field does not take it. The
        // boolean below is refused in the same way although its number is 1.
        QTest::newRow("number-from-date-cell") << K::Number << 0 << cell(C::Date, "2024-01-05", 45296) << false << "";
        QTest::newRow("number-from-boolean") << K::Number << 0 << cell(C::Boolean, "TRUE", 1) << false << "";
        // Number fields have an upper limit, and 1e16 is beyond it. The value is finite and well
        // formed, so the size alone causes the refusal.
        QTest::newRow("number-too-large") << K::Number << 0 << cell(C::Number, "1e16", 1e16) << false << "";
        QTest::newRow("number-empty") << K::Number << 0 << cell(C::Empty, "") << true << "<null>";
    }
    void convertCell()
    {
        QFETCH(TImportFieldKind, kind);
        QFETCH(int, width);
        QFETCH(TSheetCell, cell);
        QFETCH(bool, fits);
        QFETCH(QString, stored);
        QVariant value;
        // There are two ways into the database: ConvertImportCell gives a single value, and
        // AddImportCell puts the cell straight into a bulk row. Both are asked about the same cell
        // and must agree on whether it fits, or a row could pass one way and fail the other.
        QCOMPARE(ConvertImportCell(cell, kind, width, &value), fits);
        if (fits)
            QCOMPARE(value.isNull() ? QStringLiteral("<null>") : VariantToText(value), stored);
        TBulkRow row;
        QCOMPARE(AddImportCell(cell, kind, width, row), fits);
        // The remaining checks concern shared strings, which exist for text cells only.
        if (cell.Kind != TSheetCellKind::Text)
            return;
        // The same text as a workbook's shared string, held in its UTF-8: the same answers.
        const QByteArray bytes = cell.String.toUtf8();
        // The cell points into bytes and does not own them, so bytes must live as long as the cell
        // is used. The size is given separately; this way a NUL in the middle does not end the
        // text early, and the row that holds one is still refused.
        TSheetCell shared;
        shared.Kind = TSheetCellKind::Text;
        shared.Utf8 = bytes.constData();
        shared.Utf8Size = qint32(bytes.size());
        QVariant sharedValue;
        QCOMPARE(ConvertImportCell(shared, kind, width, &sharedValue), fits);
        if (fits)
            QCOMPARE(sharedValue.isNull() ? QStringLiteral("<null>") : VariantToText(sharedValue), stored);
        TBulkRow sharedRow;
        QCOMPARE(AddImportCell(shared, kind, width, sharedRow), fits);
    }

    // Rows 3 and 5 blank, then 98 more blanks with a data row among them: the
    // data row counts no blank away, and the row after the hundredth blank is not read.
    void blankRowLimit_data() { addBackendAndFormatRows(); }
    void blankRowLimit()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, format);
        QVERIFY(prepare());
        QTemporaryDir dir;
        // The first row is the heading that the mapping is matched against. It is neither imported
        // nor counted as a blank.
        TRows rows{{QStringLiteral("档号"), QStringLiteral("题名")}};
        auto data = [&](const QString& title) { rows << QVariantList{title + "-号", title}; };
        // One cell is empty and the other holds two blanks. The row counts as blank all the same,
        // so cells with nothing but blanks count as empty here.
        auto blank = [&](int n) {
            for (int i = 0; i < n; ++i)
                rows << QVariantList{QVariant(), QStringLiteral("  ")};
        };
        // The blanks add up to 1, 2, 52 and then 100 over the whole sheet. If a data row set the
        // count back to zero, the longest run would be 50, the limit would not be reached and
        // "after" would be imported too.
        data("r1");
        data("r2");
        blank(1);
        data("r4");
        blank(1);
        data("r6");
        blank(50);
        data("among");
        blank(48);
        data("after");
        const QString path = dir.filePath("blank." + format);
        QVERIFY(ImportWorkbook::Write(path, rows));
        const TVolumeImportResult result = import(path, "001", mapping({{"ARCHIVE_NAME", "题名"}, {"ARCHIVE_ID", "档号"}}));
        QVERIFY(result.Cleared);
        // Reaching the limit is a normal end of the sheet: it lists no failed row, and the rows
        // read before it stay.
        QVERIFY(result.Lines.isEmpty());
        QCOMPARE(column("ARCHIVE_NAME"), (QStringList{"r1", "r2", "r4", "r6", "among"}));
    }

    // A mapped date field given a text that is no date lists that row and imports the others.
    void badDateListed_data() { addBackendAndFormatRows(); }
    void badDateListed()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, format);
        QVERIFY(prepare());
        QTemporaryDir dir;
        const QString path = dir.filePath("dates." + format);
        // The text column gets a real date cell and a number on purpose, since a text field takes
        // both. Only the second row has a text that is no day, as month 13 does not exist.
        QVERIFY(ImportWorkbook::Write(path, {{"日期", "题名", "文本"},
                                             {QDate(2024, 1, 5), "甲", QDate(2023, 12, 31)},
                                             {"2024-13-01", "乙", "x"},
                                             {"2024-02-29", "丙", 42.5}}));
        const TVolumeImportResult result = import(path, "001001",
                                                  mapping({{"DATE_FIELD1", "日期"}, {"ARCHIVE_NAME", "题名"},
                                                           {"TEXT_FIELD1", "文本"}}));
        // The text after "档案记录:" is that of the worksheet's second column, here the title. It
        // depends on the position in the sheet and not on the field mapped to it, as
        // refusedRowSkipped shows with a quantity in that place.
        QCOMPARE(result.Lines, (QStringList{QStringLiteral("档案记录:乙\r\n") + Tail, Dashes}));
        QCOMPARE(result.Imported, 2);
        QCOMPARE(column("ARCHIVE_NAME"), (QStringList{"甲", "丙"}));
        QCOMPARE(column("DATE_FIELD1"), (QStringList{"2024-01-05", "2024-02-29"}));
        // A text field takes a date cell as "YYYY-MM-DD" and a number in its shortest form.
        QCOMPARE(column("TEXT_FIELD1"), (QStringList{"2023-12-31", "42.5"}));
        // The rows carry the type the import was started for, not its top-level type 001.
        QCOMPARE(column("ARCHIVE_TYPE_ID"), (QStringList{"001001", "001001"}));
        QCOMPARE(column("CREATE_NAME"), (QStringList{"用户U01", "用户U01"}));
        QCOMPARE(column("CREATE_DATE"), (QStringList{"2026-03-15", "2026-03-15"}));
    }

    // Each field as the schema stores it, whatever the cell: the rows an import
    // writes hold the values (and on SQLite the storage classes) that QtSql's
    // own bound insert of the converted values stores, the dates as "YYYY-MM-DD"
    // text on SQLite and DATE on PostgreSQL.
    void storedAsQtSqlStores_data() { addBackendAndFormatRows(); }
    void storedAsQtSqlStores()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, format);
        QVERIFY(prepare());
        // The texts hold what a bulk load has to escape: tab, backslash, line feed and carriage
        // return. "\\N" is the null marker of PostgreSQL's COPY and must come back as two ordinary
        // characters. The other columns hold the first and last ordinary dates, a negative and a
        // long fraction, a number given as text, and empty cells.
        const TRows sheet{{"题名", "日期", "数量", "文本"},
                          {"档案\t一", QDate(2024, 2, 29), 12.5, "a\\b\nc\rd"},
                          {"2", "2024/2/9", -35000000000.5, QString()},
                          {"3", "2024-01-05 10:20", 0.1 + 0.2, "\\N"},
                          {"4", QDate(1900, 1, 1), " 7 ", 1e15},
                          {"5", QVariant(), QVariant(), "\u00e9\U0001F600"},
                          {"6", QDate(9999, 12, 31), 123456789012.3456, 0}};
        QTemporaryDir dir;
        const QString path = dir.filePath("stored." + format);
        QVERIFY(ImportWorkbook::Write(path, sheet));
        const TVolumeImportResult result = import(path, "001001",
                                                  mapping({{"ARCHIVE_NAME", "题名"}, {"DATE_FIELD1", "日期"},
                                                           {"NUMBER_FIELD1", "数量"}, {"TEXT_FIELD1", "文本"}}));
        QCOMPARE(result.Lines, QStringList());
        // The heading is the one row of the sheet that is not imported, so six rows are expected.
        QCOMPARE(result.Imported, int(sheet.size()) - 1);

        // The same values, converted one by one, written by QtSql under another top-level type.
        TSheetOpenResult opened = OpenSheetReader(path);
        QVERIFY(opened.Reader);
        // These kinds follow the column order of the sheet, because the loop below reads cell c
        // with kind c.
        const QList<TImportFieldKind> kinds{TImportFieldKind::Text, TImportFieldKind::Date, TImportFieldKind::Number,
                                            TImportFieldKind::Text};
        int n = 0;
        for (bool more = opened.Reader->First(); more; more = opened.Reader->Next()) {
            ++n;
            // The first five values repeat what the import fills in itself, down to the generated
            // number: row 1 gets "2026" and "000001". The keys sort as text, so the order of the
            // sheet holds for up to nine rows; "R10" would come before "R2".
            QVariantList values{QStringLiteral("R%1").arg(n), QStringLiteral("002001"), QStringLiteral("用户U01"),
                                QDate(2026, 3, 15), QStringLiteral("2026%1").arg(n, 6, 10, QLatin1Char('0'))};
            for (int c = 0; c < kinds.size(); ++c) {
                QVariant v;
                // Width 0 sets no limit for a text here. With a real limit of 0 the first title
                // would already be refused.
                QVERIFY(ConvertImportCell(opened.Reader->Cell(c), kinds[c], 0, &v));
                values << v;
            }
            QVERIFY(Exec("INSERT INTO QX_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, CREATE_NAME, "
                         "CREATE_DATE, ARCHIVE_ID, ARCHIVE_NAME, DATE_FIELD1, NUMBER_FIELD1, TEXT_FIELD1) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         values));
        }
        // Leaves out the record key and the type, since the two sets differ in them by design. On
        // SQLite the storage classes are appended as further columns, because a number kept as
        // text could otherwise print the same.
        const auto stored = [&](const QString& top) {
            const QString classes = db.IsPostgres() ? QString()
                                                    : QStringLiteral(", typeof(CREATE_DATE), typeof(ARCHIVE_ID), "
                                                                     "typeof(ARCHIVE_NAME), typeof(DATE_FIELD1), "
                                                                     "typeof(NUMBER_FIELD1), typeof(TEXT_FIELD1)");
            QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName,
                                            QStringLiteral("SELECT CREATE_NAME, CREATE_DATE, ARCHIVE_ID, ARCHIVE_NAME, "
                                                           "DATE_FIELD1, NUMBER_FIELD1, TEXT_FIELD1")
                                                + classes
                                                + QStringLiteral(" FROM QX_TARCHIVE_MASTER_TABLE WHERE "
                                                                 "ARCHIVE_TYPE_ID LIKE ? ORDER BY ARCHIVE_RECORD_ID"),
                                            {top + QStringLiteral("%")});
            QStringList out;
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << (q.value(i).isNull() ? QStringLiteral("<null>") : VariantToText(q.value(i)));
                // PostgreSQL keeps the date a date.
                for (const int date : {1, 4})
                    if (db.IsPostgres() && !q.value(date).isNull())
                        row << QString::fromLatin1(q.value(date).metaType().name());
                out << row.join(QLatin1Char('|'));
            }
            return out;
        };
        const QStringList reference = stored(QStringLiteral("002"));
        // Guards the comparison after it: two empty lists would be equal as well.
        QCOMPARE(reference.size(), result.Imported);
        QCOMPARE(stored(QStringLiteral("001")), reference);
        // Equality alone would also hold if both ways stored a wrong date, so the dates are
        // checked against fixed values. Section 4 is DATE_FIELD1, which requires that no earlier
        // column contains a "|".
        QStringList dates;
        for (const QString& row : stored(QStringLiteral("001")))
            dates << row.section(QLatin1Char('|'), 4, 4);
        QCOMPARE(dates, (QStringList{"2024-02-29", "2024-02-09", "2024-01-05", "1900-01-01", "<null>", "9999-12-31"}));
        if (!db.IsPostgres())
            QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE WHERE DATE_FIELD1 IS NOT NULL AND "
                           "(typeof(DATE_FIELD1) <> 'text' OR length(DATE_FIELD1) <> 10)"),
                     0);
    }

    // An import for a second-level type deletes the intake rows of its top-level type only.
    void clearsOnlyItsTopLevelType_data() { AddBackendRows(); }
    void clearsOnlyItsTopLevelType()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // K1 to K3 lie under 001 at different depths, and K3 is not below the imported 001002 but
        // in a sibling branch. All three must go, while the rows of 002 and 003 stay.
        QVERIFY(addIntake("K1", "001", "a") && addIntake("K2", "001002", "b") && addIntake("K3", "001001001001", "c")
                && addIntake("K4", "002", "d") && addIntake("K5", "002001", "e") && addIntake("K6", "003", "f"));
        QTemporaryDir dir;
        const QString path = dir.filePath("one.xlsx");
        QVERIFY(ImportWorkbook::Write(path, {{"题名"}, {"新"}}));
        QVERIFY(import(path, "001002", mapping({{"ARCHIVE_NAME", "题名"}})).Cleared);
        // The list is ordered by type, as the old keys and the generated ones have no common order
        // worth testing. One 001002 is left, and the next check shows by its title that it is the
        // new row and not K2.
        QCOMPARE(column("ARCHIVE_TYPE_ID", "ARCHIVE_TYPE_ID"), (QStringList{"001002", "002", "002001", "003"}));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_NAME = ?", {"新"}), 1);
    }

    // A one-column sheet has no second column: the failed row's text after "档案记录:" is empty.
    void oneColumnFailureText_data() { AddBackendRows(); }
    void oneColumnFailureText()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QTemporaryDir dir;
        const QString path = dir.filePath("one.xlsx");
        // The bad text stands before the good date, so the test also shows that the import goes on
        // after a failed row.
        QVERIFY(ImportWorkbook::Write(path, {{"日期"}, {"不是日期"}, {QDate(2020, 2, 2)}}));
        const TVolumeImportResult result = import(path, "001", mapping({{"DATE_FIELD1", "日期"}}));
        QCOMPARE(result.Lines, (QStringList{QStringLiteral("档案记录:\r\n") + Tail, Dashes}));
        QCOMPARE(column("DATE_FIELD1"), QStringList{"2020-02-02"});
    }

    // A 40-character header is stored whole and matched.
    void longHeaderStoredAndMatched_data() { AddBackendRows(); }
    void longHeaderStoredAndMatched()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        const QString header = QString(40, QChar(0x6863)); // 40 x "档", 80 bytes
        QCOMPARE(StoreExcelMapping(QXDatabaseName, VolumeMappingTable, "001",
                                   {{"ARCHIVE_NAME", header}, {"TEXT_FIELD1", "短"}}),
                 TMappingStoreResult::Stored);
        const QList<TExcelMappingPair> stored = ReadExcelMapping(QXDatabaseName, VolumeMappingTable, "001");
        QCOMPARE(stored, (QList<TExcelMappingPair>{{"ARCHIVE_NAME", header}, {"TEXT_FIELD1", "短"}}));
        QTemporaryDir dir;
        const QString path = dir.filePath("long.xlsx");
        // The headings are in the opposite order to the stored pairs. The title can only arrive in
        // its field if columns are found by heading and not by position.
        QVERIFY(ImportWorkbook::Write(path, {{"短", header}, {"t", "长题名"}}));
        QVERIFY(import(path, "001", stored).Lines.isEmpty());
        QCOMPARE(column("ARCHIVE_NAME"), QStringList{"长题名"});
    }

    // A failure of the whole import half way leaves the intake table as it was,
    // the clearing included.
    void wholeFailureLeavesTable_data() { AddBackendRows(); }
    void wholeFailureLeavesTable()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001", "a") && addIntake("K2", "001001", "b") && addIntake("K3", "002", "c"));
        const QStringList before = intakeRows();
        QTemporaryDir dir;
        TRows rows{{"档号", "题名"}};
        for (int i = 1; i <= 1000; ++i)
            rows << QVariantList{QStringLiteral("N%1").arg(i), QStringLiteral("T%1").arg(i)};
        const QString path = dir.filePath("big.xlsx");
        QVERIFY(ImportWorkbook::Write(path, rows));
        int reached = -1;
        bool raised = false;
        try {
            import(path, "001", mapping({{"ARCHIVE_ID", "档号"}, {"ARCHIVE_NAME", "题名"}}), [&](int position) {
                // The exception leaves from inside the import, after the old rows were deleted and
                // while hundreds of new ones are under way. Recording the position first lets the
                // test tell this failure from an earlier one.
                reached = position;
                if (position == 499)
                    throw EDatabaseError(QStringLiteral("injected"));
            });
        } catch (const EDatabaseError&) {
            raised = true;
        }
        QVERIFY(raised);
        // Without this check an import that failed before it had deleted anything would pass too,
        // and the comparison below would prove nothing.
        QCOMPARE(reached, 499);
        QCOMPARE(intakeRows(), before);
        // The connection is usable and no transaction is left open.
        QVERIFY(!TTransactionScope::Active(QXDatabaseName));
        QVERIFY(import(path, "001", mapping({{"ARCHIVE_ID", "档号"}, {"ARCHIVE_NAME", "题名"}})).Lines.isEmpty());
        // The second import brings 1000 rows and clears K1 and K2, which lie under 001. K3 belongs
        // to 002 and makes it 1001.
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE"), 1001);
    }

    // A row the database refuses is listed and skipped; the rows around it stay.
    void refusedRowSkipped_data() { AddBackendRows(); }
    void refusedRowSkipped()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        if (db.IsPostgres()) {
            // In PostgreSQL an error makes the whole transaction unusable until it is rolled back
            // to a savepoint. The row after "坏" can be stored only if the import does that for the
            // refused row.
            QVERIFY(Exec("CREATE FUNCTION REFUSE_BAD() RETURNS trigger AS $$ BEGIN IF NEW.ARCHIVE_NAME = '坏' THEN "
                         "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END; $$ LANGUAGE plpgsql"));
            QVERIFY(Exec("CREATE TRIGGER REFUSE_BAD BEFORE INSERT ON QX_TARCHIVE_MASTER_TABLE FOR EACH ROW "
                         "EXECUTE FUNCTION REFUSE_BAD()"));
        } else {
            // ABORT undoes the failing statement and leaves the SQLite transaction open, so the
            // rows stored before it are not lost.
            QVERIFY(Exec("CREATE TRIGGER REFUSE_BAD BEFORE INSERT ON QX_TARCHIVE_MASTER_TABLE WHEN NEW.ARCHIVE_NAME = '坏' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("refused.xlsx");
        // Two rows fail at different stages: "坏" converts well and is refused by the trigger,
        // while "三" is no number and fails in the conversion. Both are listed in the same form.
        // "3.5" is a text but reads as a number, so its row is stored.
        QVERIFY(ImportWorkbook::Write(path, {{"题名", "数量"}, {"好1", 1}, {"坏", 2}, {"好2", "3.5"}, {"好3", "三"}}));
        const TVolumeImportResult result = import(path, "002", mapping({{"ARCHIVE_NAME", "题名"}, {"NUMBER_FIELD1", "数量"}}));
        QCOMPARE(result.Lines, (QStringList{QStringLiteral("档案记录:2\r\n") + Tail, Dashes,
                                            QStringLiteral("档案记录:三\r\n") + Tail, Dashes}));
        QCOMPARE(column("ARCHIVE_NAME"), (QStringList{"好1", "好2"}));
        QCOMPARE(column("NUMBER_FIELD1"), (QStringList{"1", "3.5"}));
    }

    // Keys fit their column whole, carry the workstation and the server time,
    // and never meet: not between two imports in one second, not with a key
    // already taken in the archive.
    void keysUniqueAndWhole_data() { AddBackendRows(); }
    void keysUniqueAndWhole()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        const QDateTime now(QDate(2026, 3, 15), QTime(10, 20, 30));
        // The clock stands still, so both imports fall into the same second and cannot get
        // distinct keys from the time.
        SetServerClock([now] { return now; });
        // The prefix is built from workstation 07, the date 260315 and the second of the day in
        // five digits: 36000 + 1200 + 30 = 37230. Its 13 characters and a three-character number
        // make up the 16 of a whole key.
        const QString prefix = QStringLiteral("07260315") + QStringLiteral("%1").arg(10 * 3600 + 20 * 60 + 30, 5, 10, QChar('0'));
        // This key would be the first of the second, but the archive already has it, not the
        // intake table. The import has to look in both and start with 001.
        QVERIFY(AddVolume(prefix + "000", "003", "X", "已在档案"));
        QTemporaryDir dir;
        TRows rows{{"题名"}};
        for (int i = 0; i < 40; ++i)
            rows << QVariantList{QStringLiteral("v%1").arg(i)};
        const QString path = dir.filePath("keys.xlsx");
        QVERIFY(ImportWorkbook::Write(path, rows));
        QVERIFY(import(path, "001", mapping({{"ARCHIVE_NAME", "题名"}})).Lines.isEmpty());
        // The second import is for another top-level type, so the 40 rows of the first are not
        // cleared and all 80 keys can be compared.
        QVERIFY(import(path, "002", mapping({{"ARCHIVE_NAME", "题名"}})).Lines.isEmpty());
        const QStringList keys = column("ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID");
        QCOMPARE(keys.size(), 80);
        // A set drops duplicates, so the size stays at 80 only if no key occurs twice.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 80);
        for (const QString& key : keys)
            QVERIFY2(key.size() == 16 && key.startsWith(prefix.left(8)), qPrintable(key));
        QVERIFY(!keys.contains(prefix + "000"));
        QVERIFY(keys.contains(prefix + "001"));
    }

    // A second whose numbers run out goes on with the next second's, still
    // after what that second already holds, without waiting for the clock.
    void keysRunAheadOfAFullSecond_data() { AddBackendRows(); }
    void keysRunAheadOfAFullSecond()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // 23:59:59 is second 86399, the last of the day. The key after it therefore has to change
        // its date part as well as the second.
        SetServerClock([] { return QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59, 10)); });
        const QString last = QStringLiteral("0726031586399");
        const QString next = QStringLiteral("0726031600000"); // the next day's first second
        // Number ZZY is taken in the intake table, which leaves one free in this second, ZZZ. In
        // the next second the archive holds 004. The maker must carry on after the highest number
        // of each second, whichever of the two tables holds it.
        QVERIFY(addIntake(last + "ZZY", "001", "a") && AddVolume(next + "004", "001", "X", "已在档案"));
        TImportKeyMaker keys(QXDatabaseName, QStringLiteral("7"), QStringLiteral("ARCHIVE_RECORD_ID"),
                             {QStringLiteral("QX_TARCHIVE_MASTER_TABLE"), QStringLiteral("QX_ARCHIVE_MASTER_TABLE")});
        keys.Start();
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(keys.Next(), last + "ZZZ");
        // Numbers 000 to 003 are free but are not used: the count goes on after 004, so keys keep
        // growing in the order in which they are given out.
        QCOMPARE(keys.Next(), next + "005");
        QCOMPARE(keys.Next(), next + "006");
        // From 10 ms past the second a wait for the next one would take about 990 ms, more than
        // the 900 allowed here.
        QVERIFY(waited.elapsed() < 900);
    }

    // Without a mapped number the volumes are numbered by year over the whole intake table.
    void volumeNumbersFollowTheYear_data() { AddBackendRows(); }
    void volumeNumbersFollowTheYear()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // Both rows belong to type 002, which an import for 001 does not clear. The highest number
        // of 2026 is 41, so the new volumes get 42 and 43; the higher count 90 belongs to 2025 and
        // has no effect.
        QVERIFY(addIntake("K1", "002", "2026000041") && addIntake("K2", "002", "2025000090"));
        QTemporaryDir dir;
        const QString path = dir.filePath("numbers.xlsx");
        QVERIFY(ImportWorkbook::Write(path, {{"题名"}, {"a"}, {"b"}}));
        QVERIFY(import(path, "001", mapping({{"ARCHIVE_NAME", "题名"}})).Lines.isEmpty());
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID IN ('2026000042', '2026000043')"), 2);
    }

    // Before a workbook is open, and over one with only its title row, the bar stands empty:
    // no busy animation while nothing runs.
    void idleBarStandsEmpty_data() { AddBackendRows(); }
    void idleBarStandsEmpty()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QTemporaryDir dir;
        const QString path = dir.filePath("titles.xlsx");
        QVERIFY(ImportWorkbook::Write(path, {{"名称", "日期"}}));
        TExcelVolumeImportSetup setup;
        setup.ImportTypeId = "001";
        TSelectExcelIntoForm form(setup);
        // The first pass checks the window as it was built and the second after opening a sheet
        // with no data rows.
        for (int step = 0; step < 2; ++step) {
            if (step == 1)
                form.OpenWorkbook(path);
            // A QProgressBar whose minimum and maximum are both 0 shows the busy animation. With
            // no rows to count, the maximum must therefore not simply be set to the row count.
            QVERIFY2(form.ProgressBar1->maximum() > form.ProgressBar1->minimum(), step ? "title row only" : "no workbook");
            QCOMPARE(form.ProgressBar1->value(), form.ProgressBar1->minimum());
        }
    }

    // The preview's columns are wide enough for their texts ("WS-2024-0001", not "WS-2024-0…"),
    // and a very long text does not take the whole grid.
    void previewColumnsShowTheirTexts_data() { AddBackendRows(); }
    void previewColumnsShowTheirTexts()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QTemporaryDir dir;
        const QString path = dir.filePath("preview.xlsx");
        const QString longTitle = QString(120, QChar(u'档'));
        QVERIFY(ImportWorkbook::Write(path, {{"档号", "名称", "备注"},
                                             {"WS-2024-0001", "卷一", longTitle},
                                             {"WS-2024-000123", "人事任免文件", "x"}}));
        TExcelVolumeImportSetup setup;
        setup.ImportTypeId = "001";
        TSelectExcelIntoForm form(setup);
        // The window is shown before the workbook is opened, so the grid has its real width when
        // the columns are sized. The last check measures against that width.
        form.show();
        form.OpenWorkbook(path);
        QTableView* grid = form.DBGrid1;
        const QFontMetrics metrics(grid->font());
        // The width must be greater than the bare text and not just equal, because a cell also
        // needs room for its margins.
        for (int column : {0, 1}) {
            for (int row = 0; row < 2; ++row) {
                const QString text = grid->model()->index(row, column).data().toString();
                QVERIFY2(grid->columnWidth(column) > metrics.horizontalAdvance(text), qPrintable(text));
            }
        }
        // The 120-character remark would take far more than the grid on its own, so its column is
        // limited to half the width and the columns before it stay in view.
        QVERIFY(grid->columnWidth(2) <= grid->width() / 2);
    }

    // The window from the workbook to "档案资料导入完成": the mapping chosen in
    // its window is stored, the question names the top-level type, the failed
    // row is shown in the message list, and the window closes with 1.
    void windowImports_data() { AddBackendRows(); }
    void windowImports()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001", "a") && addIntake("K9", "002", "z"));
        QTemporaryDir dir;
        const QString path = dir.filePath("window.xlsx");
        QVERIFY(ImportWorkbook::Write(path, {{"名称", "日期", "备用"},
                                             {"卷一", QDate(2021, 5, 6), "x"},
                                             {"卷二", "2021-13-01", "y"},
                                             {"卷三", "", "z"}}));
        // The type is on the second level, but the mapping is stored under 001 and the question
        // names 001, "文书档案". ImportTypeName "永久" must not appear in that question.
        TExcelVolumeImportSetup setup;
        setup.ImportTypeId = "001001";
        setup.ImportTypeName = "永久";
        TSelectExcelIntoForm form(setup);
        QCOMPARE(form.size(), QSize(880, 480));
        QCOMPARE(form.QXComboEdit2->text(), GetArchiveTypePath("001001"));
        // Until a workbook is open the stack shows the empty DBGridShow; opening one switches it
        // to DBGrid1 with the data.
        QCOMPARE(form.GridStack->currentWidget(), form.DBGridShow);
        form.OpenWorkbook(path);
        QCOMPARE(form.GridStack->currentWidget(), form.DBGrid1);
        QCOMPARE(form.DBGrid1->model()->rowCount(), 3);
        QCOMPARE(form.DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("日期"));
        QCOMPARE(form.DBGrid1->model()->index(0, 1).data().toString(), QStringLiteral("2021-05-06"));
        // The bar counts data rows and leaves the heading out.
        QCOMPARE(form.ProgressBar1->maximum(), 3);

        TMessageRecorder rec;
        // Answers the question with yes, and keeps the texts of the messages for the comparison
        // below. It must exist before the button is pressed, since the question comes up within
        // that call.
        rec.Answer(true);
        QStringList offered;
        QStringList listed;
        TModalScript script;
        // The steps are set up first because Button_okClick does not return until the windows it
        // opens are closed. They run in the order of the windows: the mapping first, then the list
        // of failed rows.
        script.Then([&](QWidget* w) {
                  if (!shotDir().isEmpty()) {
                      form.grab().save(shotDir() + "/I3-volume-import.png");
                      w->grab().save(shotDir() + "/I3-volume-mapping-empty.png");
                  }
                  mapColumns({{"名称", "题名"}, {"日期", "日期"}}, &offered)(w);
              })
            .Then([&](QWidget* w) {
                auto* list = qobject_cast<TErrorMsgForm*>(w);
                QVERIFY(list);
                listed = list->Lines();
                list->Button_Close->click();
            });
        form.show();
        form.Button_okClick();
        // Shows that both windows really came up. Without it a missing error list would leave
        // listed empty and give a less clear failure.
        QVERIFY(script.Finished());
        QCOMPARE(script.Unexpected, 0);
        QCOMPARE(form.result(), 1);
        QCOMPARE(offered, (QStringList{"档号", "题名", "日期", "文本", "数量"}));
        QCOMPARE(rec.Texts(), (QStringList{QStringLiteral("档案类别: 文书档案\n\r导入新的EXCEL文件中的资料时档案临时中转库该类别下"
                                                          "的档案记录将被删除,是否开始导入 ?"),
                                           QStringLiteral("档案资料导入完成")}));
        // The second column of this sheet is the date, so the failed row is listed by the very
        // text that could not be converted.
        QCOMPARE(listed, (QStringList{QStringLiteral("档案记录:2021-13-01"), Tail, Dashes}));
        QCOMPARE(ReadExcelMapping(QXDatabaseName, VolumeMappingTable, "001"),
                 mapping({{"ARCHIVE_NAME", "名称"}, {"DATE_FIELD1", "日期"}}));
        // Row "卷二" is missing because of its date. The old row of type 002 comes last, as its key
        // K9 sorts after the generated keys.
        QCOMPARE(column("ARCHIVE_NAME"), (QStringList{"卷一", "卷三", "旧"}));
        // An empty date text is no failure: "卷三" is stored with a null date, which reads as an
        // empty text here, like that of the old row.
        QCOMPARE(column("DATE_FIELD1"), (QStringList{"2021-05-06", "", ""}));
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '001001'"), 2);
        QCOMPARE(Count("SELECT COUNT(*) FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"), 0);
    }

    // "否" to the question leaves the intake table as it was and keeps the
    // mapping just stored; the window stays open for another try.
    void answerNoChangesNothing_data() { AddBackendRows(); }
    void answerNoChangesNothing()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001", "a"));
        // The sheet below has no column "旧列", so this pair tests what happens to a mapping made
        // for another workbook.
        QCOMPARE(StoreExcelMapping(QXDatabaseName, VolumeMappingTable, "001", {{"TEXT_FIELD1", "旧列"}}),
                 TMappingStoreResult::Stored);
        QTemporaryDir dir;
        const QString path = dir.filePath("no.xls");
        QVERIFY(ImportWorkbook::Write(path, {{"名称"}, {"卷一"}}));
        TExcelVolumeImportSetup setup;
        setup.ImportTypeId = "001";
        TSelectExcelIntoForm form(setup);
        form.OpenWorkbook(path);
        TMessageRecorder rec;
        rec.Answer(false);
        TModalScript script;
        script.Then([&](QWidget* w) {
            auto* mappingForm = qobject_cast<TSelectExcelFieldForm*>(w);
            QVERIFY(mappingForm);
            // The stored pair of a column this sheet lacks is listed all the same.
            QCOMPARE(mappingForm->QXListBox1->item(0)->text(), QStringLiteral("旧列"));
            QCOMPARE(mappingForm->QXListBox2->item(0)->text(), QStringLiteral("文本"));
            mapColumns({{"名称", "题名"}})(w);
        });
        form.show();
        form.Button_okClick();
        QVERIFY(script.Finished());
        // The question is the one message; after "否" there is no closing message.
        QCOMPARE(rec.Messages.size(), 1);
        QCOMPARE(intakeRows(), QStringList{"K1|001|a|旧"});
        // The new pair is added after the stored one. The mapping is saved when its window closes,
        // which is before the question, so the answer does not take it back.
        QCOMPARE(ReadExcelMapping(QXDatabaseName, VolumeMappingTable, "001"),
                 mapping({{"TEXT_FIELD1", "旧列"}, {"ARCHIVE_NAME", "名称"}}));
        QVERIFY(form.isVisible());
    }

    // "关闭" in the mapping window closes the import window with 1, without
    // deleting, importing or storing anything.
    void mappingCloseClosesImport_data() { AddBackendRows(); }
    void mappingCloseClosesImport()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        QVERIFY(addIntake("K1", "001", "a"));
        QTemporaryDir dir;
        const QString path = dir.filePath("close.xlsx");
        QVERIFY(ImportWorkbook::Write(path, {{"名称"}, {"卷一"}}));
        TExcelVolumeImportSetup setup;
        setup.ImportTypeId = "001";
        TSelectExcelIntoForm form(setup);
        form.OpenWorkbook(path);
        TMessageRecorder rec;
        TModalScript script;
        // A complete pair is made before closing. Otherwise the empty mapping at the end would
        // only show that there was nothing to store.
        script.Then([](QWidget* w) {
            auto* mappingForm = qobject_cast<TSelectExcelFieldForm*>(w);
            QVERIFY(mappingForm);
            mappingForm->QXComboBox1->setCurrentIndex(0);
            mappingForm->QXComboBox2->setCurrentIndex(1);
            mappingForm->Button_Right1->click();
            mappingForm->Button_Close->click();
        });
        form.show();
        form.Button_okClick();
        QVERIFY(script.Finished());
        // The result is 1 here as well as after a finished import, so a caller cannot tell the two
        // apart by it.
        QCOMPARE(form.result(), 1);
        QVERIFY(!form.isVisible());
        // No question and no closing message appeared, so the import stopped before it asked
        // anything.
        QVERIFY(rec.IsEmpty());
        QCOMPARE(intakeRows(), QStringList{"K1|001|a|旧"});
        QVERIFY(ReadExcelMapping(QXDatabaseName, VolumeMappingTable, "001").isEmpty());
    }

    // The checks before the import, in their order; Esc runs them as "开始导入" does.
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("workbook"); // "", "none", "broken", "header", "rows"
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<QStringList>("messages");
        const QString open = QStringLiteral("没有打开Excel文件");
        // The broken file gives two messages: one when it is opened, and one when the import is
        // started without a workbook. "<open-error>" is a placeholder, because that text is made
        // from the path of a temporary directory that does not exist yet when the rows are added.
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            row("-no-file") << "" << "001"
                                                      << QStringList{"必须选择要导入档案资料的Excel文件"};
            row("-broken-file") << "broken" << "001" << QStringList{"<open-error>", open};
            row("-header-only") << "header" << "001"
                                                          << QStringList{"Excel文件里没有档案资料"};
            row("-no-type") << "rows" << "" << QStringList{"必须选择档案类别"};
        });
    }
    void checksInOrder()
    {
        QX_OPEN_TEST_DB(db);
        QFETCH(QString, workbook);
        QFETCH(QString, typeId);
        QFETCH(QStringList, messages);
        QVERIFY(prepare());
        QTemporaryDir dir;
        QString path;
        if (workbook == "broken") {
            path = dir.filePath("broken.xlsx");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The first four bytes are the signature of a ZIP file, which an xlsx file is, but no
            // archive follows. The file looks right by its name and its start and fails only when
            // it is read.
            f.write("PK\x03\x04 not a workbook");
        } else if (workbook == "header") {
            path = dir.filePath("header.xlsx");
            QVERIFY(ImportWorkbook::Write(path, {{"名称"}}));
        } else if (workbook == "rows") {
            path = dir.filePath("rows.xlsx");
            QVERIFY(ImportWorkbook::Write(path, {{"名称"}, {"卷"}}));
        }
        TExcelVolumeImportSetup setup;
        setup.ImportTypeId = typeId;
        TSelectExcelIntoForm form(setup);
        // The recorder is set up before OpenWorkbook, since the broken file reports its error in
        // that call and not at the key press.
        TMessageRecorder rec;
        if (!path.isEmpty())
            form.OpenWorkbook(path);
        form.show();
        // The key goes through the window as a user's would, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClick(&form, Qt::Key_Escape);
        for (QString& m : messages)
            if (m == "<open-error>")
                m = SheetOpenErrorText(path);
        QCOMPARE(rec.Texts(), messages);
        QVERIFY(form.isVisible());
    }

    // The mapping window: duplicates refused with their messages, a removed
    // first pair, the rest stored from 0 in list order; Esc stores like "确定".
    void mappingWindowEdits_data() { AddBackendRows(); }
    void mappingWindowEdits()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        // GONE_FIELD has no field row in prepare(), so its pair has no caption to show. The other
        // two pairs are listed.
        QCOMPARE(StoreExcelMapping(QXDatabaseName, VolumeMappingTable, "001",
                                   {{"ARCHIVE_NAME", "甲"}, {"TEXT_FIELD1", "乙"}, {"GONE_FIELD", "丙"}}),
                 TMappingStoreResult::Stored);
        TExcelFieldFormSetup setup;
        setup.Connection = QXDatabaseName;
        setup.TopTypeId = "001";
        setup.ExcelColumns = QStringList{"甲", "乙", "丁"};
        TSelectExcelFieldForm form(setup);
        QCOMPARE(form.windowTitle(), QStringLiteral("EXCEL导入字段设置窗口"));
        QCOMPARE(form.size(), QSize(498, 423));
        QCOMPARE(form.QXListBox1->count(), 2); // the pair of a field no longer defined is not shown
        TMessageRecorder rec;
        // Column "甲" is already paired with the title, so the pair is refused for its worksheet
        // column. The next attempt takes the free column "丁" with the field "题名" and is refused
        // for the field.
        form.QXComboBox1->setCurrentIndex(form.QXComboBox1->findText("甲"));
        form.QXComboBox2->setCurrentIndex(form.QXComboBox2->findText("数量"));
        form.Button_Right1->click();
        form.QXComboBox1->setCurrentIndex(form.QXComboBox1->findText("丁"));
        form.QXComboBox2->setCurrentIndex(form.QXComboBox2->findText("题名"));
        form.Button_Right1->click();
        QCOMPARE(rec.Texts(), (QStringList{"已有此项EXCEL导入字段", "已有此项档案导入字段"}));
        // Only the field is changed; "丁" is still selected on the left. Neither side is in use
        // now, so this third pair is added.
        form.QXComboBox2->setCurrentIndex(form.QXComboBox2->findText("数量"));
        form.Button_Right1->click();
        QCOMPARE(form.QXListBox2->count(), 3);
        // A click in the right list selects the same pair on the left; removing drops both.
        form.QXListBox2->setCurrentRow(0);
        // The two lists run in parallel: row i on the left and row i on the right are one pair.
        // Both selection and removal must keep them in step, or columns would be stored with the
        // wrong fields.
        QCOMPARE(form.QXListBox1->currentRow(), 0);
        form.SpeedButton1->click();
        QCOMPARE(form.QXListBox1->count(), 2);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (!shotDir().isEmpty())
            form.grab().save(shotDir() + "/I3-volume-mapping.png");
        QTest::keyClick(&form, Qt::Key_Escape);
        QCOMPARE(form.result(), 1);
        // Storing replaces the earlier mapping as a whole. The removed pair is gone, and so is the
        // one for GONE_FIELD, which the window did not show.
        QCOMPARE(ReadExcelMapping(QXDatabaseName, VolumeMappingTable, "001"),
                 mapping({{"TEXT_FIELD1", "乙"}, {"NUMBER_FIELD1", "丁"}}));
        // The numbers are given anew from 0: after the first pair was removed, TEXT_FIELD1 has 0
        // and NUMBER_FIELD1 has 1.
        QCOMPARE(Count("SELECT FIELD_ORDER FROM QX_INTO_ARCHIVE_FIELD_TABLE WHERE TABLE_FIELD_NAME = 'NUMBER_FIELD1'"), 1);
    }

    // No pairs: "确定" refuses and stores nothing.
    void mappingWithoutPairsRefused_data() { AddBackendRows(); }
    void mappingWithoutPairsRefused()
    {
        QX_OPEN_TEST_DB(db);
        QVERIFY(prepare());
        TExcelFieldFormSetup setup;
        setup.Connection = QXDatabaseName;
        setup.TopTypeId = "003"; // no field rows: nothing to offer
        setup.ExcelColumns = QStringList{"甲"};
        TSelectExcelFieldForm form(setup);
        QCOMPARE(form.QXComboBox2->count(), 0);
        TMessageRecorder rec;
        // The handler is called directly and the window is not shown, so the message and the
        // unchanged result come from the check alone.
        form.Button_okClick();
        QCOMPARE(rec.Texts(), QStringList{"没有设置要导入的字段"});
        // 0 is the result of a window that has not been closed with success, where storing a
        // mapping gives 1.
        QCOMPARE(form.result(), 0);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it; without that include the test would not link.
QX_TEST_MAIN(TestExcelImport)
#include "test_excelimport.moc"
