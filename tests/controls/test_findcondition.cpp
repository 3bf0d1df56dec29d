// The find codes: every condition is built, then run on each back end against
// a small fixture, so that the rows it finds are checked, not its text.
#include "FindConditionUnit.h"
#include "QXFun.h"
#include "TestDatabase.h"
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

// Turns field definitions and dialog inputs into SQL conditions and checks the rows they find,
// their exact text for dialects that are not run, and what the dialog shows. A table case goes
// from its definition through FindFieldSetup, which tells the input its value belongs in, to
// BuildFindCondition and JoinFindConditions, and then runs against ten archive rows. The tests
// that run SQL share one database, which must be open for the right back end before its dialect is
// read. TDef holds the strings of one field definition.
struct TDef {
    const char* code;
    const char* kind;
    const char* field;
    const char* caption = "查找项";
    const char* alias = "";
    const char* findCaption = "";
    const char* subTable = "";
    const char* subColumn = "";
    const char* subKey = "";
};

// One search together with the ARCHIVE_ID values it must find. An empty found means that no row
// may match, while an empty line means that the line text is not compared. A table row can stop
// early because the last members have defaults, but a case with Simple rules must write out line
// as well, even as an empty string, to reach the last member.
struct TCase {
    const char* name;
    TDef def;
    const char* relation; // caption; a code that fixes the relation overrides it
    const char* value;    // the input of the code; "yyyy|mm" for Y
    const char* pickedId = ""; // a key; for BS, LBS and BF the picked condition (see pickedCondition)
    const char* found = "";    // ARCHIVE_ID values, comma separated
    const char* line = "";
    TFindRules rules = TFindRules::Multi;
};

// ARCHIVE_ID, ARCHIVE_NAME, ARCHIVE_TYPE_ID, DATE_FIELD1, NUMBER_FIELD1, TEXT_FIELD1, TEXT_FIELD2
struct TRow {
    const char* id;
    const char* name;
    const char* type;
    const char* date;
    const char* number;
    const char* text1;
    const char* text2;
};
// The ten rows behind the expected results. A null pointer becomes SQL NULL, which is not the same
// as an empty text or a zero. Type 001 covers A1, A3, A5, A6, A8 and A9, type 002 covers A2, A4,
// A7 and A10. Changing one cell can change the result of several cases.
const TRow Rows[] = {
    {"A1", "档案管理", "001", "2000-08-08", "100", "秘密", "2001年02月"},
    {"A2", "O'Brien", "002", "2001-02-15", "99.5", "机密", "2001年03月"},
    {"A3", "100% sure", "001", "2001-03-01", nullptr, nullptr, nullptr},
    {"A4", "100 percent", "002", nullptr, "250", "秘密", nullptr},
    {"A5", "a_b", "001", "1999-12-31", "0.5", "绝密", nullptr},
    {"A6", "axb", "001", "2001-02-01", "-3", nullptr, nullptr},
    {"A7", "x--y", "002", "2002-01-01", nullptr, "机密", nullptr},
    {"A8", "a\\b", "001", nullptr, nullptr, nullptr, nullptr},
    {"A9", "ABC", "001", nullptr, nullptr, nullptr, nullptr},
    {"A10", "abc", "002", nullptr, nullptr, nullptr, nullptr},
};

// The field name of the L codes is an unfinished sub-select: it stops after the column to compare
// and leaves its parenthesis open. The code adds the operator, the placeholder and the closing
// parenthesis, so this text is no complete condition by itself.
const char* Head = "ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_NAME";
// The compared date lies in the lending table. The fixture lends A2 on 2001-05-01 and A4 one day
// later, so a search for the first date must give A2 alone.
const char* LendHead = "ARCHIVE_RECORD_ID IN (SELECT ARCHIVE_RECORD_ID FROM QX_ARCHIVE_LEND_TABLE WHERE LEND_DATE";
// Compares the key and not the name, because ELS searches with the picked key: the case shows 文书
// in the field but must find the rows by 001.
const char* TypeHead = "ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID";

// The results can be worked out by hand from Rows. NUMBER_FIELD1 at most 0.5 finds A5 and A6 by
// value; under Multi rules a null counts as 0, which adds A3, A7, A8, A9 and A10, and under Simple
// rules these stay out. The pattern a_b finds axb and a\b too, because the underscore stands for
// one character. For codes that fix the relation, the relation given here is deliberately a
// different one, and the expected line shows 等于.
const TCase Cases[] = {
    // Typed text.
    {"T like", {"T", "C", "ARCHIVE_NAME", "档案名称"}, "相似", "管理", "", "A1", " 档案名称 相似 管理"},
    {"T like quote", {"T", "C", "ARCHIVE_NAME"}, "相似", "'", "", "A2"},
    {"T equal quote", {"T", "C", "ARCHIVE_NAME"}, "等于", "O'Brien", "", "A2", " 查找项 等于 O'Brien"},
    {"T percent is a wildcard", {"T", "C", "ARCHIVE_NAME"}, "相似", "100%", "", "A3,A4"},
    {"T percent equal is plain", {"T", "C", "ARCHIVE_NAME"}, "等于", "100% sure", "", "A3"},
    {"T underscore is a wildcard", {"T", "C", "ARCHIVE_NAME"}, "相似", "a_b", "", "A5,A6,A8"},
    {"T dashes", {"T", "C", "ARCHIVE_NAME"}, "相似", "x--", "", "A7"},
    {"T dashes equal", {"T", "C", "ARCHIVE_NAME"}, "等于", "x--y", "", "A7"},
    {"T backslash is plain", {"T", "C", "ARCHIVE_NAME"}, "相似", "\\", "", "A8"},
    {"T like ignores case", {"T", "C", "ARCHIVE_NAME"}, "相似", "abc", "", "A10,A9"},
    {"T not equal", {"T", "C", "ARCHIVE_TYPE_ID"}, "不等于", "001", "", "A10,A2,A4,A7"},
    {"T number counts null as zero", {"T", "N", "NUMBER_FIELD1"}, "小于等于", "0.5", "", "A10,A3,A5,A6,A7,A8,A9"},
    {"T number at least", {"T", "N", "NUMBER_FIELD1"}, "大于等于", "100", "", "A1,A4", " 查找项 大于等于 100"},
    {"T number simple keeps nulls out", {"T", "N", "NUMBER_FIELD1"}, "小于等于", "0.5", "", "A5,A6", "",
     TFindRules::Simple},
    {"T date column", {"T", "D", "DATE_FIELD1"}, "大于等于", "2001-02-15", "", "A2,A3,A7"},
    {"T alias", {"T", "C", "ARCHIVE_ID", "编号", "M"}, "等于", "A4", "", "A4"},
    {"LS closes the head", {"LS", "C", Head}, "等于", "科技", "", "A10,A2,A4,A7"},
    {"LT closes the head", {"LT", "C", Head}, "相似", "文", "", "A1,A3,A5,A6,A8,A9"},
    // Choices.
    {"B", {"B", "C", "TEXT_FIELD1", "密级", "", "秘密;机密;;绝密"}, "等于", "机密", "", "A2,A7", " 密级 等于 机密"},
    {"BLS", {"BLS", "C", Head, "类别", "", "文书;科技"}, "等于", "文书", "", "A1,A3,A5,A6,A8,A9"},
    {"S", {"S", "C", "TEXT_FIELD1"}, "不等于", "秘密", "", "A2,A5,A7"},
    // Dates.
    {"D equal", {"D", "D", "DATE_FIELD1", "档案日期"}, "等于", "2000-08-08", "", "A1", " 档案日期 等于 2000-08-08"},
    {"D at most", {"D", "D", "DATE_FIELD1"}, "小于等于", "2001-02-01", "", "A1,A5,A6"},
    {"D on a text column", {"D", "C", "TEXT_FIELD1"}, "等于", "2000-08-08", "", ""},
    {"D simple", {"D", "D", "DATE_FIELD1"}, "大于等于", "2001-03-01", "", "A3,A7", "", TFindRules::Simple},
    {"DLS", {"DLS", "D", LendHead, "借出日期", "", "LEND_DATE"}, "等于", "2001-05-01", "", "A2"},
    {"Y", {"Y", "D", "DATE_FIELD1", "档案日期", "", "年月"}, "等于", "2001|02", "", "A2,A6", " 年月 等于 2001年02月"},
    {"Y from", {"Y", "D", "DATE_FIELD1", "档案日期", "", "年月"}, "大于等于", "2001|03", "", "A3,A7"},
    {"Y text column", {"Y", "C", "TEXT_FIELD2", "x", "", "归档年月"}, "等于", "2001|02", "", "A1"},
    // Picked and typed into the picker field.
    {"DT", {"DT", "C", "TEXT_FIELD1", "密级"}, "等于", "秘密", "0", "A1,A4"},
    {"DT like", {"DT", "C", "TEXT_FIELD1"}, "相似", "密", "", "A1,A2,A4,A5,A7"},
    {"LDT", {"LDT", "C", Head}, "等于", "文书", "", "A1,A3,A5,A6,A8,A9"},
    {"DSF number", {"DSF", "N", "NUMBER_FIELD1"}, "等于", "99.5", "", "A2"},
    {"DSF number like", {"DSF", "N", "NUMBER_FIELD1"}, "相似", "25", "", "A4"},
    {"DS", {"DS", "C", "ARCHIVE_TYPE_NAME", "类别", "", "ARCHIVE_TYPE_ID", "QX_ARCHIVE_TYPE_TABLE", "ARCHIVE_TYPE_ID",
            "ARCHIVE_TYPE_NAME"},
     "等于", "科技", "", "A10,A2,A4,A7", " 类别 等于 科技"},
    {"DS like", {"DS", "C", "ARCHIVE_TYPE_NAME", "类别", "", "ARCHIVE_TYPE_ID", "QX_ARCHIVE_TYPE_TABLE",
                 "ARCHIVE_TYPE_ID", "ARCHIVE_TYPE_NAME"},
     "相似", "书", "", "A1,A3,A5,A6,A8,A9"},
    {"ES", {"ES", "C", "ARCHIVE_TYPE_NAME", "类别", "", "ARCHIVE_TYPE_ID"}, "等于", "科技", "002", "A10,A2,A4,A7",
     " 类别 等于 科技"},
    {"ESB", {"ESB", "C", "ARCHIVE_TYPE_NAME", "类别", "", "ARCHIVE_TYPE_ID"}, "不等于", "科技", "002",
     "A1,A3,A5,A6,A8,A9"},
    {"ELS", {"ELS", "C", "ARCHIVE_TYPE_NAME", "类别", "", TypeHead}, "等于", "文书", "001", "A1,A3,A5,A6,A8,A9"},
    {"BS", {"BS", "C", "TEXT_FIELD1", "密级"}, "相似", "未定", "TEXT_FIELD1 IS NULL", "A10,A3,A6,A8,A9",
     " 密级 等于 未定"},
    {"BS picked value", {"BS", "C", "TEXT_FIELD1", "密级"}, "等于", "机密", "TEXT_FIELD1 = ?|机密", "A2,A7"},
    // A picked name that reads as SQL stays a value: it finds nothing, and drops nothing.
    {"BS picked name with quotes", {"BS", "C", "TEXT_FIELD1"}, "等于", "x", "TEXT_FIELD1 = ?|nobody' OR '1'='1", ""},
    {"BS picked name with a statement", {"BS", "C", "TEXT_FIELD1"}, "等于", "x",
     "TEXT_FIELD1 = ?|1=1; DROP TABLE QX_ARCHIVE_TYPE_TABLE", ""},
    {"LBS", {"LBS", "C", "ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM QX_ARCHIVE_TYPE_TABLE WHERE"}, "等于", "科技",
     " ARCHIVE_TYPE_NAME = ?|科技", "A10,A2,A4,A7"},
    {"BT", {"BT", "C", "ARCHIVE_NAME"}, "大于等于", " x-- ", "k", "A7", " 查找项 等于  x-- "},
    {"BF fixed", {"BF", "C", "DATE_FIELD1", "状态"}, "不等于", "没有日期", " (DATE_FIELD1 IS NULL)@", "A10,A4,A8,A9",
     " 状态 等于 没有日期"},
    {"BF around the comparison", {"BF", "C", "ARCHIVE_NAME", "名称"}, "等于", "x--y", "(NUMBER_FIELD1 IS NULL AND *) ",
     "A7", " 名称 等于 x--y"},
    {"BF comparison like", {"BF", "C", "ARCHIVE_NAME", "名称"}, "相似", "100", "(ARCHIVE_TYPE_ID = ? AND *)|001", "A3",
     " 名称 相似 100"},
    {"BF values on both sides", {"BF", "C", "ARCHIVE_NAME", "名称"}, "相似", "a", "(ARCHIVE_TYPE_ID = ? AND * AND ARCHIVE_ID <> ?)|001|A5",
     "A6,A8,A9"},
};

// The caption shared by the tests that build a single definition. The refusal message expected in
// namesAreChecked contains this text, so the two must change together.
const QString TestCaption = QStringLiteral("查找项");

// Builds a two-entry field list with the definition under test in second place, so an index that
// was wrongly taken from the list of offered fields would point at the wrong definition.
TFieldsDataArray definitions(const TDef& d)
{
    TFieldsDataArray a;
    a.SetLength(2);
    // A definition without find code stands first: it is never offered.
    a[0].FieldName = QStringLiteral("ARCHIVE_RECORD_ID");
    // Both definitions carry the same caption. A lookup that stopped at the first matching caption
    // would land on the entry without a find code.
    a[0].Caption = QString::fromUtf8(d.caption);
    a[1].FieldName = QString::fromUtf8(d.field);
    a[1].Caption = QString::fromUtf8(d.caption);
    a[1].Kind = QString::fromUtf8(d.kind);
    a[1].FindType = QString::fromUtf8(d.code);
    a[1].FindAlias = QString::fromUtf8(d.alias);
    a[1].FindCaption = QString::fromUtf8(d.findCaption);
    a[1].SubTable = QString::fromUtf8(d.subTable);
    a[1].SubColumn = QString::fromUtf8(d.subColumn);
    a[1].SubKey = QString::fromUtf8(d.subKey);
    return a;
}

// A popup's condition for BS, LBS and BF written as "text|value|value...": a
// "*" in the text stands for the comparison, a closing "@" fixes the relation.
TPickedCondition pickedCondition(const QString& written)
{
    // Example: "(ARCHIVE_TYPE_ID = ? AND * AND ARCHIVE_ID <> ?)|001|A5" gives the Condition
    // "(ARCHIVE_TYPE_ID = ? AND " with the value 001 and the Tail " AND ARCHIVE_ID <> ?)" with the
    // value A5. The notation has no escapes, so neither the SQL nor a value can contain a "|".
    TPickedCondition p;
    QStringList parts = written.split(QLatin1Char('|'));
    // The split keeps empty parts, so even an empty string yields one part and takeFirst has
    // something to take. The result is then a condition without text, which the tests use for a
    // cancelled pick.
    QString sql = parts.takeFirst();
    QVariantList values;
    for (const QString& v : parts)
        values << v;
    // The "@" belongs to the SQL part and so stands before the first "|". It is cut off here,
    // before the text is divided, so that it does not reach the database.
    if (sql.endsWith(QLatin1Char('@'))) {
        p.EqualOnly = true;
        sql.chop(1);
    }
    const int star = sql.indexOf(QLatin1Char('*'));
    // Without a "*" the text and its values form one fragment. Their numbers are not compared
    // here, since some rows of refusals_data pass on a value without a placeholder, or a
    // placeholder without a value, for BuildFindCondition to refuse.
    if (star < 0) {
        p.Condition = TSqlFragment(sql, values);
        return p;
    }
    p.AroundComparison = true;
    // The comparison will sit between the two pieces with a placeholder of its own. Values are
    // bound by position, so those for the question marks left of the "*" go with the first piece
    // and the rest with the tail.
    const int before = sql.left(star).count(QLatin1Char('?'));
    p.Condition = TSqlFragment(sql.left(star), values.mid(0, before));
    p.Tail = TSqlFragment(sql.mid(star + 1), values.mid(before));
    return p;
}

// Tells whether a case's picked text is a condition to take apart or a plain key. The comparison
// respects case, so a test row has to write these three codes in capitals.
bool isConditionCode(const QString& code)
{
    return code == QLatin1String("BS") || code == QLatin1String("LBS") || code == QLatin1String("BF");
}

// Fills the inputs the way the dialog would after the field change.
TFindInputs inputsFor(const TFieldsDataArray& fields, const TCase& c)
{
    // The definition under test is the last one offered. The entry's own text is used because it
    // is not always the caption: a Y definition is listed under its FindCaption.
    const QString fieldText = FindFieldEntries(fields).constLast().Text;
    const TFindFieldSetup s = FindFieldSetup(fields, fieldText, c.rules);
    TFindInputs in;
    in.FieldText = fieldText;
    // A code that fixes the relation gets the equal caption, as the locked box would show it,
    // whatever the case asks for. The BS case that asks for 相似 is therefore built with 等于.
    in.RelationText = s.RelationDisabled ? FindEqualCaption : QString::fromUtf8(c.relation);
    in.RelationEnabled = !s.RelationDisabled;
    const QString value = QString::fromUtf8(c.value);
    // The value goes only into the input that the setup names and the other inputs stay blank, so
    // a code that read the wrong input would find no value there.
    switch (s.Input) {
    case TFindInput::Text: in.Text = value; break;
    case TFindInput::Choice: in.Choice = value; break;
    // "2001|02" becomes the year 2001 and the month 02. Both stay text, because the leading zero
    // of the month is part of what is checked.
    case TFindInput::YearMonth:
        in.Year = value.section(QLatin1Char('|'), 0, 0);
        in.Month = value.section(QLatin1Char('|'), 1, 1);
        break;
    case TFindInput::Picker: in.Picker = value; break;
    case TFindInput::None: break;
    }
    const QString picked = QString::fromUtf8(c.pickedId);
    if (isConditionCode(QString::fromUtf8(c.def.code)))
        in.PickedCondition = pickedCondition(picked);
    else
        in.PickedId = picked;
    // The picker remembers the text it delivered. It must equal the text now in the field, or the
    // pick counts as edited and is refused; without a pick it stays empty.
    in.PickedValue = picked.isEmpty() ? QString() : value;
    return in;
}

// Sorts as text, so A10 comes before A2. Expected and found lists both pass through here in
// findsTheRows, which makes the order of the database's answer irrelevant.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Runs a condition on the archive table and returns the sorted ARCHIVE_ID values. On failure it
// returns an empty list and fills error; on success it leaves error alone. An empty list is also a
// valid answer, so a caller has to look at error to tell the two apart.
QStringList runCondition(const TSqlFragment& where, QString* error)
{
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
    // The table gets the alias M because the alias case writes its column with that prefix. The
    // condition follows WHERE directly, so an empty fragment would give a broken statement.
    const QString sql = QStringLiteral("SELECT ARCHIVE_ID FROM QX_ARCHIVE_MASTER_TABLE M WHERE ") + where.Sql;
    QStringList out;
    // A faulty statement may be reported at prepare or only at exec, depending on the driver, so
    // both places put the statement and the driver's message into error.
    if (!q.prepare(sql)) {
        *error = sql + QStringLiteral(": ") + q.lastError().text();
        return out;
    }
    // Placeholders are filled by position, so Values must follow the order of the question marks
    // in the text.
    for (const QVariant& v : where.Values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = sql + QStringLiteral(": ") + q.lastError().text();
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return sorted(out);
}

// Runs one fixture statement with its values bound in list order. The result lets openFixture stop
// at the first failure with the statement and the driver's message in error.
bool exec(const QString& sql, const QVariantList& values, QString* error)
{
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    *error = sql + QStringLiteral(": ") + q.lastError().text();
    return false;
}

// Keeps a missing text apart from an empty one. The null variant carries its type and is bound as
// SQL NULL, which the cases with "TEXT_FIELD1 IS NULL" depend on: they expect A3, A6, A8, A9 and
// A10.
QVariant orNull(const char* text, QMetaType type)
{
    return text ? QVariant(QString::fromUtf8(text)) : QVariant(type);
}

} // namespace

// Two groups of tests share this class. findsTheRows and combinesFragments run SQL and use the
// common database in m_db; the others only compare what the find functions return and need no
// connection.
class TestFindCondition : public QObject {
    Q_OBJECT

    // One database per back end, filled once: the cases only read it.
    std::unique_ptr<QxTest::TestDatabase> m_db;

    // Makes sure that the database of the wanted back end is the current one, and fills it after
    // opening. It is called for each data row, so with an unchanged back end it returns at once
    // and the rows are still those of the earlier cases. A test that altered them would disturb
    // the tests after it.
    bool openFixture(const QString& backend, QString* error)
    {
        if (m_db && m_db->Backend() == backend)
            return true;
        // The old database has to go before the new one is built. With the assignment alone, the
        // new object would be constructed while the old one still existed, and the code here
        // reaches both through the same connection name.
        m_db.reset();
        m_db = std::make_unique<QxTest::TestDatabase>(backend);
        if (!m_db->IsOpen()) {
            *error = m_db->ErrorText();
            return false;
        }
        if (!QxTest::CreateSchema(error))
            return false;
        for (const TRow& r : Rows) {
            // A missing date is bound as a null of type date. The date comparisons expect such
            // rows to stay out: "at least 2001-02-15" finds A2, A3 and A7, but not A4, A8, A9 or
            // A10.
            const QVariant date = r.date ? QVariant(QDate::fromString(QString::fromLatin1(r.date), Qt::ISODate))
                                         : QVariant(QMetaType::fromType<QDate>());
            // A missing number stays null and is not stored as 0. Only so can the cases show the
            // difference between Multi rules, which count it as zero, and Simple rules, which do
            // not.
            const QVariant number = r.number ? QVariant(QString::fromLatin1(r.number).toDouble())
                                             : QVariant(QMetaType::fromType<double>());
            // The record key is the archive number with an R in front, so A2 is stored under RA2.
            // The lending rows below refer to these keys.
            if (!exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                     "ARCHIVE_ID, ARCHIVE_NAME, DATE_FIELD1, NUMBER_FIELD1, TEXT_FIELD1, TEXT_FIELD2) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("R") + QString::fromLatin1(r.id), QString::fromLatin1(r.type),
                       QString::fromLatin1(r.id), QString::fromUtf8(r.name), date, number,
                       orNull(r.text1, QMetaType::fromType<QString>()), orNull(r.text2, QMetaType::fromType<QString>())},
                      error))
                return false;
        }
        const QString type = QStringLiteral("INSERT INTO QX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, "
                                            "PRIOR_ID) VALUES (?, ?, 'G001')");
        const QString lend = QStringLiteral("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_DATE) "
                                            "VALUES (?, ?, ?)");
        // The inserts run in order and stop at the first that fails, so error describes that one.
        // RA2 and RA4 are the record keys of A2 and A4, written out by hand.
        return exec(type, {QStringLiteral("001"), QStringLiteral("文书")}, error) &&
               exec(type, {QStringLiteral("002"), QStringLiteral("科技")}, error) &&
               exec(lend, {QStringLiteral("L1"), QStringLiteral("RA2"), QDate(2001, 5, 1)}, error) &&
               exec(lend, {QStringLiteral("L2"), QStringLiteral("RA4"), QDate(2001, 5, 2)}, error);
    }

    // Takes the dialect from the open connection, so it may be called only after openFixture has
    // succeeded. Both callers open the fixture first.
    TFindContext context() const
    {
        TFindContext ctx;
        ctx.Dialect = TDialect::ForConnection(QXDatabaseName);
        return ctx;
    }

    // Makes one data row for each pair of back end and case. The row carries only the position in
    // Cases; the test looks the case up again, so the struct itself does not have to travel
    // through Qt Test's columns.
    void addCaseRows()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<int>("index");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            for (int i = 0; i < int(std::size(Cases)); ++i)
                row(QString::asprintf("%s", Cases[i].name)) << i;
        });
    }

private slots:
    // Qt Test calls this slot once after the last test function. It releases the database that the
    // tests keep between them.
    void cleanupTestCase() { m_db.reset(); }

    void findsTheRows_data() { addCaseRows(); }
    // Takes a case the whole way: open the fixture, build the condition as the dialog would, check
    // its form, run it, and compare rows and line text. The closing query then shows that the
    // fixture survived the case.
    void findsTheRows()
    {
        QFETCH(QString, backend);
        QFETCH(int, index);
        QString error;
        QVERIFY2(openFixture(backend, &error), qPrintable(error));
        const TCase& c = Cases[index];
        const TFieldsDataArray fields = definitions(c.def);
        TFindContext ctx = context();
        // The rules must be the same here and in inputsFor, which uses them to choose the input.
        // With different rules the value could sit in an input that the builder does not read.
        ctx.Rules = c.rules;
        const TFindCondition cond = BuildFindCondition(fields, inputsFor(fields, c), ctx);
        QVERIFY2(cond.Ok, qPrintable(cond.Message));
        QVERIFY(!cond.Fragment.IsEmpty());
        // One value for each placeholder. A mismatch is easier to understand here than as a
        // binding error from a driver.
        QCOMPARE(cond.Fragment.Sql.count(QLatin1Char('?')), cond.Fragment.Values.size());
        // Even a single fragment goes through the join, so the text that runs includes what the
        // join puts around it.
        const QStringList found = runCondition(JoinFindConditions({cond.Fragment}), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Empty parts are skipped, so an empty found gives an empty list. Without that the split
        // would give one empty name, and a case that finds nothing could not pass.
        QCOMPARE(found, sorted(QString::fromUtf8(c.found).split(QLatin1Char(','), Qt::SkipEmptyParts)));
        if (*c.line)
            QCOMPARE(cond.Line(), QString::fromUtf8(c.line));
        // Each fixture row has type 001 or 002, so this query must return all ten. If a picked
        // value had run as a DROP TABLE statement, the query would fail and return none.
        QCOMPARE(runCondition(TSqlFragment(QStringLiteral("ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM "
                                                          "QX_ARCHIVE_TYPE_TABLE)")),
                              &error).size(),
                 int(std::size(Rows)));
    }

    // Fragments joined by the connectors, inside the parentheses of the join, under a further AND.
    void combinesFragments_data()
    {
        QxTest::AddBackendColumn();
        QTest::addColumn<QStringList>("connectors"); // before the second and further fragments
        QTest::addColumn<QStringList>("values");     // ARCHIVE_TYPE_ID = v for each fragment
        QTest::addColumn<QStringList>("found");
        QxTest::ForEachBackend([&](const QxTest::TBackendRow& row) {
            // Under "AND NUMBER_FIELD1 IS NOT NULL": A1 A2 A4 A5 A6.
            row("and") << QStringList{" and "} << QStringList{"001", "002"}
                                                    << QStringList{};
            // Both types together cover the whole fixture, so the result is exactly the five rows
            // that have a number.
            row("or") << QStringList{" or "} << QStringList{"001", "002"}
                                                   << QStringList{"A1", "A2", "A4", "A5", "A6"};
            // The outer AND must bind to the whole group, not only to the last fragment.
            row("or kept inside") << QStringList{" or "} << QStringList{"002", "009"} << QStringList{"A2", "A4"};
            // AND binds before OR: (001 and 002) or 002 leaves type 002, with a number A2 and A4.
            // Grouped as 001 and (002 or 002) it would find nothing, so this row shows that the
            // join adds no grouping of its own between the fragments.
            row("and then or") << QStringList{" and ", " or "} << QStringList{"001", "002", "002"}
                << QStringList{"A2", "A4"};
        });
    }
    // Builds one condition for each value, chains them with the connectors, and runs the chain
    // under one more AND.
    void combinesFragments()
    {
        QFETCH(QString, backend);
        QFETCH(QStringList, connectors);
        QFETCH(QStringList, values);
        QFETCH(QStringList, found);
        QString error;
        QVERIFY2(openFixture(backend, &error), qPrintable(error));
        TFieldsDataArray fields;
        fields.SetLength(1);
        fields[0] = TFieldsData{};
        fields[0].FieldName = QStringLiteral("ARCHIVE_TYPE_ID");
        fields[0].Caption = QStringLiteral("类别");
        fields[0].Kind = QStringLiteral("C");
        fields[0].FindType = QStringLiteral("T");
        QList<TSqlFragment> fragments;
        for (int i = 0; i < values.size(); ++i) {
            TFindInputs in;
            in.FieldText = QStringLiteral("类别");
            in.RelationText = FindEqualCaption;
            in.Text = values[i];
            const TFindCondition c = BuildFindCondition(fields, in, context());
            QVERIFY2(c.Ok, qPrintable(c.Message));
            // The first fragment stands bare and each later one gets the connector before it, so a
            // row needs one connector fewer than it has values.
            fragments << (i == 0 ? c.Fragment : connectors[i - 1] + c.Fragment);
        }
        // The added AND shows whether the chain is held together. For 002 or 009 the right answer
        // is A2 and A4; without parentheses the number test would apply only to 009, and A7 and
        // A10, which have no number, would be found as well.
        const TSqlFragment where = JoinFindConditions(fragments).And(TSqlFragment(QStringLiteral("NUMBER_FIELD1 IS NOT NULL")));
        // The result comes back sorted as text while the expected list is used as written, so the
        // lists in the data must already be in that order.
        QCOMPARE(runCondition(where, &error), found);
        // Needed for the row that expects no result: a failed statement also returns an empty
        // list, and only error shows the difference.
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Neither an empty list nor a list holding just an empty fragment may produce any text. A
    // caller can then use IsEmpty to see that there is no condition to add.
    void joinOfNothingIsNothing()
    {
        QVERIFY(JoinFindConditions({}).IsEmpty());
        QVERIFY(JoinFindConditions({TSqlFragment()}).IsEmpty());
    }

    // Each row breaks one rule and names the message and the input that should get the focus. For
    // the condition codes, pickedId is written in the notation of pickedCondition; for the others
    // it is a plain key.
    void refusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");     // field box text; "-" for the definition's own
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QString>("value");     // into the code's input; "yyyy|mm" for Y
        QTest::addColumn<QString>("pickedValue");
        QTest::addColumn<QString>("pickedId");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // The focus column holds an int, so the enumerators are converted here and the result is
        // converted the same way when it is compared.
        const int field = int(TFindFocus::Field), relation = int(TFindFocus::Relation), text = int(TFindFocus::Text),
                  year = int(TFindFocus::Year), month = int(TFindFocus::Month), picker = int(TFindFocus::Picker),
                  choice = int(TFindFocus::Choice);
        const QString noValue = "必须有一个查找的值";
        const QString badDate = "错误的日期格式,正确的日期格式如2000年8月8日是:“2000-08-08”";
        QTest::newRow("no field") << "T" << "C" << " " << "等于" << "x" << "" << "" << "必须有一个查找字段" << field;
        QTest::newRow("no relation") << "T" << "C" << "-" << "" << "x" << "" << "" << "必须有一个查找关系" << relation;
        // Blanks alone count as no value, so the message is the one for a missing value.
        QTest::newRow("T blank") << "T" << "C" << "-" << "等于" << "  " << "" << "" << noValue << text;
        QTest::newRow("LS blank") << "LS" << "C" << "-" << "等于" << "" << "" << "" << noValue << text;
        QTest::newRow("T not a number") << "T" << "N" << "-" << "等于" << "1.2.3" << "" << ""
                                        << "查找的值必须是一个数字" << text;
        QTest::newRow("T not a date") << "T" << "D" << "-" << "等于" << "2000/08/08" << "" << "" << badDate << text;
        QTest::newRow("Y no year") << "Y" << "D" << "-" << "等于" << "|02" << "" << "" << "必须有一个查找的年份" << year;
        QTest::newRow("Y three digits") << "Y" << "D" << "-" << "等于" << "200|02" << "" << ""
                                        << "错误的年份,正确的年份如2000年是:“2000”" << year;
        QTest::newRow("Y no month") << "Y" << "D" << "-" << "等于" << "2001|" << "" << "" << "必须有一个查找的月份" << month;
        // The month needs two digits, so 8 is refused although it is a valid month number. The
        // year is valid here, which moves the focus on to the month.
        QTest::newRow("Y one-digit month") << "Y" << "D" << "-" << "等于" << "2001|8" << "" << ""
                                           << "错误的月份,正确的月份如8月是:“08”" << month;
        QTest::newRow("D blank") << "D" << "D" << "-" << "等于" << " " << "" << "" << "必须有一个查找的日期" << picker;
        QTest::newRow("D short") << "D" << "D" << "-" << "等于" << "2000-8-8" << "" << "" << badDate << picker;
        // The form is right but the day does not exist, since 2001 is no leap year. A check of
        // length and separators alone would let it through.
        QTest::newRow("D no such day") << "D" << "D" << "-" << "等于" << "2001-02-29" << "" << "" << badDate << picker;
        QTest::newRow("DLS slashes") << "DLS" << "D" << "-" << "等于" << "2000/08/08" << "" << "" << badDate << picker;
        QTest::newRow("B blank") << "B" << "C" << "-" << "等于" << "" << "" << "" << noValue << choice;
        QTest::newRow("S blank") << "S" << "C" << "-" << "等于" << " " << "" << "" << noValue << choice;
        QTest::newRow("DT blank") << "DT" << "C" << "-" << "等于" << "" << "" << "" << noValue << picker;
        QTest::newRow("DT not a number") << "DT" << "N" << "-" << "等于" << "abc" << "" << ""
                                         << "查找的值必须是一个数字" << picker;
        // Typing a name that exists is not enough for ES, because the search needs the key that
        // only a pick supplies.
        QTest::newRow("ES typed, not picked") << "ES" << "C" << "-" << "等于" << "科技" << "" << ""
                                              << "必须从弹出的窗口里选择一个值" << picker;
        // A key is present, but the field shows 科技2 while the pick delivered 科技. Searching by the
        // key would then find something other than what the user sees.
        QTest::newRow("ES picked, then edited") << "ES" << "C" << "-" << "等于" << "科技2" << "科技" << "002"
                                                << "选择出来的值不能改变" << picker;
        QTest::newRow("ESB picked, then edited") << "ESB" << "C" << "-" << "等于" << "x" << "y" << "1"
                                                 << "选择出来的值不能改变" << picker;
        // A pick that was cancelled: the field still shows the earlier text, no condition came back.
        QTest::newRow("BS cancelled") << "BS" << "C" << "-" << "等于" << "未定" << "" << ""
                                      << "必须从弹出的窗口里选择一个值" << picker;
        QTest::newRow("BF cancelled") << "BF" << "C" << "-" << "等于" << "未定" << "" << ""
                                      << "必须从弹出的窗口里选择一个值" << picker;
        // The picked condition consists of one blank, which counts as no condition, just like an
        // empty one.
        QTest::newRow("LBS cancelled") << "LBS" << "C" << "-" << "等于" << "x" << "" << " "
                                       << "必须从弹出的窗口里选择一个值" << picker;
        // A condition with a value pasted into its text is no pick.
        QTest::newRow("BS pasted quoted name") << "BS" << "C" << "-" << "等于" << "x" << ""
                                               << "TEXT_FIELD1 = 'nobody' OR '1'='1'"
                                               << "必须从弹出的窗口里选择一个值" << picker;
        // The semicolon would end the statement and begin another, so a condition text that
        // contains it does not count as a pick.
        QTest::newRow("BS stacked statement") << "BS" << "C" << "-" << "等于" << "x" << ""
                                              << "1=1; DROP TABLE QX_ARCHIVE_TYPE_TABLE"
                                              << "必须从弹出的窗口里选择一个值" << picker;
        // Two dashes start an SQL comment and would cut off whatever is joined after the
        // condition, such as a closing parenthesis.
        QTest::newRow("BF comment") << "BF" << "C" << "-" << "等于" << "x" << "" << "(TEXT_FIELD1 IS NULL) --"
                                    << "必须从弹出的窗口里选择一个值" << picker;
        // PostgreSQL reads text between double dollar signs as a string, so this is a pasted value
        // without a single quotation mark.
        QTest::newRow("BF dollar quote") << "BF" << "C" << "-" << "等于" << "x" << "" << "TEXT_FIELD1 = $$x$$"
                                         << "必须从弹出的窗口里选择一个值" << picker;
        // Placeholders and values must agree in number. This row has one value too many and the
        // next has one too few; both are refused before a database sees them.
        QTest::newRow("BS value without placeholder") << "BS" << "C" << "-" << "等于" << "x" << ""
                                                      << "TEXT_FIELD1 IS NULL|x" << "必须从弹出的窗口里选择一个值"
                                                      << picker;
        QTest::newRow("LBS placeholder without value") << "LBS" << "C" << "-" << "等于" << "x" << ""
                                                       << " ARCHIVE_TYPE_NAME = ?" << "必须从弹出的窗口里选择一个值"
                                                       << picker;
    }
    // Builds a condition from inputs that must be refused, then checks the message, the focus and
    // that no SQL is left in the result. The default context is enough, since nothing is run.
    void refusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, relation);
        QFETCH(QString, value);
        QFETCH(QString, pickedValue);
        QFETCH(QString, pickedId);
        QFETCH(QString, message);
        QFETCH(int, focus);
        TFieldsDataArray fields;
        fields.SetLength(1);
        fields[0].FieldName = code == "LBS" ? QString::fromUtf8(Head) : QStringLiteral("TEXT_FIELD1");
        fields[0].Caption = TestCaption;
        // The meaning of FindCaption depends on the code. Y is found in the list by this text, so
        // it must be the caption the inputs use; ES and its relatives read a column name from it.
        fields[0].FindCaption = code == "Y" ? TestCaption : QStringLiteral("ARCHIVE_TYPE_ID");
        fields[0].Kind = kind;
        fields[0].FindType = code;
        TFindInputs in;
        in.FieldText = field == "-" ? TestCaption : field;
        in.RelationText = relation;
        // The setup is asked for by the known caption and not by the row's field text, so the
        // value reaches its input even in the row whose field box is blank.
        const TFindFieldSetup s = FindFieldSetup(fields, TestCaption, TFindRules::Multi);
        switch (s.Input) {
        case TFindInput::Text: in.Text = value; break;
        case TFindInput::Choice: in.Choice = value; break;
        case TFindInput::Picker: in.Picker = value; break;
        case TFindInput::YearMonth:
            in.Year = value.section('|', 0, 0);
            in.Month = value.section('|', 1, 1);
            break;
        // A code without an input would drop the row's value silently, and the refusal that
        // followed would prove nothing about it.
        case TFindInput::None: QFAIL("the code sets up no input");
        }
        in.PickedValue = pickedValue;
        if (isConditionCode(code))
            in.PickedCondition = pickedCondition(pickedId);
        else
            in.PickedId = pickedId;
        const TFindCondition c = BuildFindCondition(fields, in, TFindContext());
        QVERIFY(!c.Ok);
        QCOMPARE(c.Message, message);
        QCOMPARE(int(c.Focus), focus);
        // A refused condition must not carry a fragment, so a caller that went on regardless would
        // have no half-built SQL to join.
        QVERIFY(c.Fragment.IsEmpty());
    }

    // Names from the definitions must be columns of the catalogue.
    void namesAreChecked_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("findCaption");
        QTest::addColumn<QString>("subTable");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("column") << "T" << "ARCHIVE_NAME" << "" << "" << "" << true;
        QTest::newRow("lower case column") << "T" << "archive_name" << "B" << "" << "" << true;
        QTest::newRow("unknown column") << "T" << "NO_SUCH_COLUMN" << "" << "" << "" << false;
        QTest::newRow("injected text") << "T" << "ARCHIVE_NAME = ARCHIVE_NAME OR 1" << "" << "" << "" << false;
        QTest::newRow("bad alias") << "T" << "ARCHIVE_NAME" << "B--" << "" << "" << false;
        // T does not close the parenthesis that the head leaves open, so the same head is refused
        // here and accepted under LS in the next row.
        QTest::newRow("head without closing code") << "T" << Head << "" << "" << "" << false;
        QTest::newRow("head with closing code") << "LS" << Head << "" << "" << "" << true;
        QTest::newRow("head over unknown table") << "LS"
                                                 << "ARCHIVE_ID IN (SELECT ARCHIVE_ID FROM NO_TABLE WHERE ARCHIVE_ID"
                                                 << "" << "" << "" << false;
        // The head begins correctly but goes on after its column. Checking only the beginning
        // would accept it, so the text has to match to its end.
        QTest::newRow("head with more after it") << "LS" << QString(Head) + " = 'x' OR ARCHIVE_NAME" << "" << ""
                                                 << "" << false;
        QTest::newRow("ES second column unknown") << "ES" << "ARCHIVE_NAME" << "" << "NOPE" << "" << false;
        QTest::newRow("DS sub-table unknown") << "DS" << "ARCHIVE_TYPE_NAME" << "" << "ARCHIVE_TYPE_ID" << "NOPE"
                                              << false;
        QTest::newRow("DS sub-table known") << "DS" << "ARCHIVE_TYPE_NAME" << "" << "ARCHIVE_TYPE_ID"
                                            << "QX_ARCHIVE_TYPE_TABLE" << true;
    }
    // Puts one set of names into a definition and checks only whether it is accepted. The
    // sub-select columns stay valid throughout, so in the DS rows the sub-table alone decides.
    void namesAreChecked()
    {
        QFETCH(QString, code);
        QFETCH(QString, fieldName);
        QFETCH(QString, alias);
        QFETCH(QString, findCaption);
        QFETCH(QString, subTable);
        QFETCH(bool, accepted);
        TFieldsDataArray fields;
        fields.SetLength(1);
        fields[0].FieldName = fieldName;
        fields[0].Caption = TestCaption;
        fields[0].Kind = QStringLiteral("C");
        fields[0].FindType = code;
        fields[0].FindAlias = alias;
        fields[0].FindCaption = findCaption;
        fields[0].SubTable = subTable;
        fields[0].SubColumn = QStringLiteral("ARCHIVE_TYPE_ID");
        fields[0].SubKey = QStringLiteral("ARCHIVE_TYPE_NAME");
        TFindInputs in;
        in.FieldText = TestCaption;
        in.RelationText = FindEqualCaption;
        // The possible inputs all get the same text, so no row is refused for a missing value, and
        // ES does not see a pick that was edited afterwards. What remains is the check of the
        // names.
        in.Text = in.Picker = in.PickedValue = in.PickedId = QStringLiteral("x");
        const TFindCondition c = BuildFindCondition(fields, in, TFindContext());
        QCOMPARE(c.Ok, accepted);
        if (!accepted)
            QCOMPARE(c.Message, QStringLiteral("查找字段“查找项”不是数据库中的字段"));
    }

    // The forms of the two other dialects are only written, never run here.
    void otherDialects_data()
    {
        QTest::addColumn<int>("sqlType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        const int multi = int(TFindRules::Multi), simple = int(TFindRules::Simple);
        // The date is turned into one number that sorts like the date: 2000-08-08 gives 10000 *
        // 2000 + 100 * 8 + 8 = 20000808. The typed date is bound as the same kind of number, so
        // both sides can be compared.
        QTest::newRow("D standard") << int(urStandard) << "D" << "D" << "2000-08-08" << multi
                                    << "(10000 * EXTRACT(YEAR FROM DATE_FIELD1) +100 * EXTRACT(Month FROM DATE_FIELD1))"
                                       " + EXTRACT(DAY FROM DATE_FIELD1) = ?"
                                    << QVariantList{20000808};
        QTest::newRow("D access") << int(urAccess) << "D" << "D" << "2000-08-08" << multi
                                  << "(10000 * YEAR(DATE_FIELD1) +100 * MONTH(DATE_FIELD1)) + DAY(DATE_FIELD1) = ?"
                                  << QVariantList{20000808};
        // Under Multi rules a text column is compared with the typed text as it is. The next row
        // has the same input under Simple rules, which ignore the kind and still take the date
        // apart.
        QTest::newRow("D standard, text column") << int(urStandard) << "D" << "C" << "2000-08-08" << multi
                                                 << "DATE_FIELD1 = ?" << QVariantList{QStringLiteral("2000-08-08")};
        QTest::newRow("D standard, text column, simple")
            << int(urStandard) << "D" << "C" << "2000-08-08" << simple
            << "(10000 * EXTRACT(YEAR FROM DATE_FIELD1) +100 * EXTRACT(Month FROM DATE_FIELD1))"
               " + EXTRACT(DAY FROM DATE_FIELD1) = ?"
            << QVariantList{20000808};
        // Year and month form one number in the same way: 2001 * 100 + 2 = 200102.
        QTest::newRow("Y standard") << int(urStandard) << "Y" << "D" << "2001|02" << multi
                                    << "(EXTRACT(YEAR FROM DATE_FIELD1) * 100 + EXTRACT(MONTH FROM DATE_FIELD1)) = ?"
                                    << QVariantList{200102};
        QTest::newRow("Y access") << int(urAccess) << "Y" << "D" << "2001|02" << multi
                                  << "(YEAR(DATE_FIELD1) * 100 + MONTH(DATE_FIELD1)) = ?" << QVariantList{200102};
        // For this SQL type the column is compared directly, even under Multi rules. The next row
        // expects COALESCE, by which a null counts as 0.
        QTest::newRow("T number standard: no null rule") << int(urStandard) << "T" << "N" << "100" << multi
                                                         << "DATE_FIELD1 = ?" << QVariantList{qlonglong(100)};
        QTest::newRow("T number server") << int(urSql_Server) << "T" << "N" << "100" << multi
                                         << "COALESCE(DATE_FIELD1,0) = ?" << QVariantList{qlonglong(100)};
        // The two LS rows differ only in the blank after the closing parenthesis. It changes
        // nothing in the search but belongs to the expected text.
        QTest::newRow("LS simple closes without blank") << int(urSql_Server) << "LS" << "C" << "x" << simple
                                                        << "DATE_FIELD1 = ?)" << QVariantList{QStringLiteral("x")};
        QTest::newRow("LS closes with blank") << int(urSql_Server) << "LS" << "C" << "x" << multi
                                              << "DATE_FIELD1 = ?) " << QVariantList{QStringLiteral("x")};
    }
    void otherDialects()
    {
        QFETCH(int, sqlType);
        QFETCH(QString, code);
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(int, rules);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        TFieldsDataArray fields;
        fields.SetLength(1);
        fields[0].FieldName = QStringLiteral("DATE_FIELD1");
        fields[0].Caption = TestCaption;
        fields[0].FindCaption = TestCaption;
        fields[0].Kind = kind;
        fields[0].FindType = code;
        TFindInputs in;
        in.FieldText = TestCaption;
        in.RelationText = FindEqualCaption;
        // Text and Picker get the same value, so the rows need not say which of the two their code
        // reads. Year and Month are cut from it as well and matter only for Y.
        in.Text = in.Picker = value;
        in.Year = value.section('|', 0, 0);
        in.Month = value.section('|', 1, 1);
        TFindContext ctx;
        // The dialect is chosen by its SQL type here and not read from a connection, so this test
        // runs without a database.
        ctx.SqlType = TSqlType(sqlType);
        ctx.Rules = TFindRules(rules);
        const TFindCondition c = BuildFindCondition(fields, in, ctx);
        QVERIFY2(c.Ok, qPrintable(c.Message));
        QCOMPARE(c.Fragment.Sql, sql);
        QCOMPARE(c.Fragment.Values, values);
    }

    // Lists what the dialog must do when a field is chosen: which input to show, how the relation
    // box behaves, and how the picker looks and what it opens. The four bool columns follow the
    // order withoutLike, setEqual, disabled, readOnly.
    void fieldSetup_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rules");
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("withoutLike");
        QTest::addColumn<bool>("setEqual");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("pick");
        const int m = int(TFindRules::Multi), s = int(TFindRules::Simple);
        const int text = int(TFindInput::Text), ym = int(TFindInput::YearMonth), picker = int(TFindInput::Picker),
                  choice = int(TFindInput::Choice), none = int(TFindInput::None);
        const int normal = int(TFindColour::Normal), red = int(TFindColour::Red), blue = int(TFindColour::Blue);
        const int noPick = int(TFindPick::None), date = int(TFindPick::Date), popup = int(TFindPick::Popup);
        QTest::newRow("T text") << "T" << "C" << m << text << false << false << false << false << normal << noPick;
        // Lower-case letters show that neither code nor kind depends on case. A number field also
        // loses 相似 from its relations, which the text field above keeps.
        QTest::newRow("T number") << "t" << "n" << m << text << true << false << false << false << normal << noPick;
        QTest::newRow("Y") << "Y" << "D" << m << ym << true << false << false << false << normal << noPick;
        QTest::newRow("D") << "D" << "D" << m << picker << true << false << false << false << normal << date;
        QTest::newRow("DT text") << "DT" << "C" << m << picker << false << false << false << false << normal << popup;
        QTest::newRow("DT number") << "DT" << "N" << m << picker << true << false << false << false << normal << popup;
        // DS keeps 相似 for a number, unlike DT in the row above it.
        QTest::newRow("DS number keeps like") << "DS" << "N" << m << picker << false << false << false << false
                                              << normal << popup;
        QTest::newRow("ES") << "ES" << "C" << m << picker << true << false << false << false << red << popup;
        QTest::newRow("ESB") << "ESB" << "C" << m << picker << true << false << false << true << blue << popup;
        QTest::newRow("BS") << "BS" << "C" << m << picker << false << true << true << true << blue << popup;
        // BF sets the relation to equal but leaves the box enabled, where BS locks it. For BF the
        // picked condition decides later, as bfRelationChange shows.
        QTest::newRow("BF") << "BF" << "C" << m << picker << false << true << false << true << blue << popup;
        QTest::newRow("BT") << "BT" << "C" << m << picker << false << true << true << false << normal << popup;
        QTest::newRow("B") << "B" << "C" << m << choice << true << false << false << false << normal << noPick;
        QTest::newRow("S") << "S" << "C" << m << choice << false << false << false << false << normal << noPick;
        // Simple rules do not know this code, so the setup offers no input and leaves the other
        // settings neutral. ESB and BT below behave the same way, while BF works under both sets
        // of rules.
        QTest::newRow("LT simple: nothing") << "LT" << "C" << s << none << false << false << false << false << normal
                                            << noPick;
        QTest::newRow("ESB simple: nothing") << "ESB" << "C" << s << none << false << false << false << false
                                             << normal << noPick;
        QTest::newRow("BT simple: nothing") << "BT" << "C" << s << none << false << false << false << false << normal
                                            << noPick;
        QTest::newRow("BF simple") << "BF" << "C" << s << picker << false << true << false << true << blue << popup;
    }
    void fieldSetup()
    {
        QFETCH(QString, code);
        QFETCH(QString, kind);
        QFETCH(int, rules);
        QFETCH(int, input);
        QFETCH(bool, withoutLike);
        QFETCH(bool, setEqual);
        QFETCH(bool, disabled);
        QFETCH(bool, readOnly);
        QFETCH(int, colour);
        QFETCH(int, pick);
        TFieldsDataArray fields;
        fields.SetLength(1);
        fields[0].FieldName = QStringLiteral("TEXT_FIELD1");
        fields[0].Caption = TestCaption;
        fields[0].Kind = kind;
        fields[0].FindType = code;
        const TFindFieldSetup st = FindFieldSetup(fields, TestCaption, TFindRules(rules));
        QCOMPARE(st.Index, 0);
        QCOMPARE(int(st.Input), input);
        QCOMPARE(st.WithoutLike, withoutLike);
        QCOMPARE(st.SetEqual, setEqual);
        QCOMPARE(st.RelationDisabled, disabled);
        QCOMPARE(st.PickerReadOnly, readOnly);
        QCOMPARE(int(st.Colour), colour);
        QCOMPARE(int(st.Pick), pick);
        // Restricting the input to numbers is expected for T with kind N alone. DT with a number
        // does not get it, although its value is checked as a number later. toUpper is needed for
        // the row written in lower case.
        QCOMPARE(st.NumberOnly, code.toUpper() == "T" && kind.toUpper() == "N");
    }

    // Checks which definitions are offered in the field list, under which text, and that each
    // entry keeps its place in the full array.
    void fieldEntries()
    {
        TFieldsDataArray fields;
        fields.SetLength(5);
        fields[0] = {}; // nothing
        fields[1].Caption = "编号";
        fields[1].FindType = "T";
        fields[2].Caption = "日期";
        fields[2].FindType = "y";
        fields[2].FindCaption = "年月";
        fields[3].Caption = "备注";
        // A find code made of blanks counts as none, so this definition is not offered.
        fields[3].FindType = "  ";
        fields[4].Caption = "密级";
        fields[4].FindType = "B";
        // For B this text is the list of choices. The doubled and outer semicolons give empty
        // parts, which must not show up as choices.
        fields[4].FindCaption = ";秘密;;机密;";
        const QList<TFindFieldEntry> e = FindFieldEntries(fields);
        // Five definitions leave three entries, with the indexes 1, 2 and 4. The empty definition
        // and the one with a blank code drop out.
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0].Text, QStringLiteral("编号"));
        QCOMPARE(e[1].Text, QStringLiteral("年月"));
        QCOMPARE(e[1].Index, 2);
        QCOMPARE(e[2].Index, 4);
        QCOMPARE(FindFieldSetup(fields, "密级", TFindRules::Multi).Choices, (QStringList{"秘密", "机密"}));
        // The single-condition dialog finds a definition by FindCaption only for code Y.
        QCOMPARE(FindFieldSetup(fields, "年月", TFindRules::Simple).Index, 2);
        // Simple rules do not match the list of choices as a field text and answer -1. Multi rules
        // in the next line do match it and find definition 4.
        QCOMPARE(FindFieldSetup(fields, ";秘密;;机密;", TFindRules::Simple).Index, -1);
        QCOMPARE(FindFieldSetup(fields, ";秘密;;机密;", TFindRules::Multi).Index, 4);
    }

    // Operators and captions belong together by position, so both lists are compared whole and in
    // order.
    void relations()
    {
        const TFindConnectTypeNameArray r = FindConnectNames();
        QStringList ops, captions;
        for (const TFindConnectTypeName& e : r) {
            ops << e.Operator;
            captions << e.Caption;
        }
        QCOMPARE(ops, (QStringList{"Like", "=", "<>", "<=", ">="}));
        QCOMPARE(captions, (QStringList{"相似", "等于", "不等于", "小于等于", "大于等于"}));
        QCOMPARE(FindRelationOperator(r, "小于等于"), QStringLiteral("<="));
        // 大于 is only the beginning of the known caption 大于等于. Captions must match completely, and
        // an unknown one gives an empty operator.
        QCOMPARE(FindRelationOperator(r, "大于"), QString());
    }

    // Checks the text shown for a condition, with and without a connector. The line starts with a
    // blank of its own.
    void lines()
    {
        TFindCondition c;
        c.Caption = "档案名称";
        c.RelationCaption = "相似";
        c.Value = "管理";
        QCOMPARE(c.Line(), QStringLiteral(" 档案名称 相似 管理"));
        QCOMPARE(c.ConnectedLine("并且"), QStringLiteral(" 并且 档案名称 相似 管理"));
        c.RelationDisabled = true;
        // With the relation disabled the line says 等于, although RelationCaption still holds 相似.
        QCOMPARE(c.Line(), QStringLiteral(" 档案名称 等于 管理"));
        // Two blanks follow the connector here, against one in the enabled form above. The
        // comparison is exact, so this spacing must be kept.
        QCOMPARE(c.ConnectedLine("或着"), QStringLiteral(" 或着  档案名称 等于 管理"));
    }

    // Shows that with BF the picked condition, and not the find code, decides whether the relation
    // box can be used.
    void bfRelationChange()
    {
        TFieldsDataArray fields;
        fields.SetLength(1);
        fields[0].FieldName = "RETURN_DATE";
        fields[0].Caption = "状态";
        fields[0].Kind = "C";
        fields[0].FindType = "BF";
        TFindInputs in;
        in.FieldText = "状态";
        in.RelationText = "不等于";
        in.Picker = in.PickedValue = "未归还";
        // The "@" marks a condition that allows only equality. The box is then to be locked, and
        // the line shows 等于 although 不等于 was chosen.
        in.PickedCondition = pickedCondition(" (RETURN_DATE IS NULL)@");
        TFindCondition c = BuildFindCondition(fields, in, TFindContext());
        QVERIFY(c.Ok);
        QCOMPARE(c.Fragment.Sql, QStringLiteral(" (RETURN_DATE IS NULL)"));
        QVERIFY(c.Fragment.Values.isEmpty());
        QCOMPARE(int(c.RelationChange), int(TFindRelationChange::DisableEqual));
        QCOMPARE(c.Line(), QStringLiteral(" 状态 等于 未归还"));
        // The same condition without the mark enables the box again, and the chosen relation comes
        // back into the line.
        in.PickedCondition = pickedCondition("(RETURN_DATE IS NULL)");
        c = BuildFindCondition(fields, in, TFindContext());
        QCOMPARE(int(c.RelationChange), int(TFindRelationChange::Enable));
        QCOMPARE(c.Line(), QStringLiteral(" 状态 不等于 未归还"));
    }

    // The typed text is cut at separators: what follows a semicolon is kept, and what follows a
    // question mark is dropped. The full-width semicolon counts under Multi rules as well.
    void cleanUp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("shown");
        const int m = int(TFindRules::Multi), s = int(TFindRules::Simple);
        QTest::newRow("blanks") << "  档案 " << m << "档案";
        QTest::newRow("semicolon") << "a;b" << m << "b";
        QTest::newRow("question mark") << "x?y" << m << "x";
        QTest::newRow("full-width semicolon") << "前；后" << m << "后";
        // Each semicolon drops the part before it, so the text has to be worked through until only
        // e is left.
        QTest::newRow("four semicolons, then more passes") << "a;b;c;d;e" << m << "e";
        // The question mark takes effect first: a?b;c becomes a. Cutting at the semicolon first
        // would leave c. The next row fits the same order, with a;b?c going to a;b and then to b.
        QTest::newRow("question before semicolon") << "a?b;c" << m << "a";
        QTest::newRow("semicolon before question") << "a;b?c" << m << "b";
        // The full-width question mark is treated differently: Multi rules keep the text whole,
        // Simple rules cut it like the ordinary one.
        QTest::newRow("full-width question: multi keeps it") << "甲？乙" << m << "甲？乙";
        QTest::newRow("full-width question: simple cuts") << "甲？乙" << s << "甲";
        QTest::newRow("only a semicolon") << ";" << m << "";
        // Once the semicolon is gone, 150 characters remain. The limit counts two bytes for each
        // of them, so 200 bytes leave 100 characters.
        QTest::newRow("long tail cut to 200 bytes") << ";" + QString(150, QChar(0x6863)) << m
                                                    << QString(100, QChar(0x6863));
    }
    // Cleans the typed text completely and then sends the expected text through a single pass,
    // which must leave it as it is.
    void cleanUp()
    {
        QFETCH(QString, typed);
        QFETCH(int, rules);
        QFETCH(QString, shown);
        QCOMPARE(CleanFindText(typed, TFindRules(rules)), shown);
        // The result is stable: showing it changes nothing more.
        QCOMPARE(CleanFindTextOnce(shown, TFindRules(rules)), shown);
    }
};

QTEST_MAIN(TestFindCondition)
#include "test_findcondition.moc"
