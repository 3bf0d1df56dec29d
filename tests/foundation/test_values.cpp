// Money texts, the rounding rules, capital amounts, GBK widths, text splitting,
// the scratch folder and the host routines.
#include "MessageRecorder.h"
#include "OtherFunUnit.h"
#include "QXFun.h"
#include "QxComponentFunUnit.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <climits>

namespace {

// Points the platform's temporary folder at a folder of the test's own.
class TTempRoot {
public:
    // Both members are built before the body runs, so m_dir is created under the old temporary
    // folder and TMPDIR is redirected only afterwards. A test must construct this object before
    // its first call to GetTempDirectory().
    TTempRoot() : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_dir.path().toLocal8Bit()); }
    ~TTempRoot()
    {
        // qgetenv() gives an empty array both for an unset variable and for one set to nothing, so
        // both end up unset here. The body runs before m_dir is destroyed, so TMPDIR no longer
        // names the folder when that folder is removed.
        if (m_old.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }
    // Links in the path are resolved here, because the tests compare this with other canonical
    // paths. Where the system's temporary folder is itself reached through a link, the plain path
    // would differ.
    QString Path() const { return QDir(m_dir.path()).canonicalPath(); }

private:
    QByteArray m_old;
    QTemporaryDir m_dir;
};

// Puts a one-byte file at the path. A failing QVERIFY returns only from this helper: the failure
// is recorded, but the calling test goes on. The file is closed when f goes out of scope.
void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

// Qt Test pairs slots by name: it calls the slot ending in _data first, then runs the slot without
// that ending once per row, with QFETCH reading the row's columns. Column names and types must
// therefore match between the two.
class TestValues : public QObject {
    Q_OBJECT

private slots:
    // A text counts only if the whole of it is a number once outer blanks and thousands commas are
    // gone. Otherwise the value is 0, with no partial reading: "12abc" gives 0, not 12.
    void moneyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("blanks and thousands") << " 2,345.50 " << 2345.5;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("only blanks") << "   " << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("currency sign") << "￥12" << 0.0;
        QTest::newRow("trailing letters") << "12abc" << 0.0;
        QTest::newRow("blank inside") << "1 234" << 0.0;
        // Common text-to-double routines accept "inf" and "nan" as numbers, and "1e999" overflows
        // a double. These rows keep such values from reaching a calculation by requiring 0.
        QTest::newRow("infinity word") << "inf" << 0.0;
        QTest::newRow("nan word") << "nan" << 0.0;
        QTest::newRow("overflow") << "1e999" << 0.0;
        QTest::newRow("negative") << "-12.5" << -12.5;
        QTest::newRow("plus sign") << "+3" << 3.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("exponent") << "1.5E3" << 1500.0;
        QTest::newRow("tab and newline") << "\t7\n" << 7.0;
        QTest::newRow("fullwidth digits") << "１２" << 0.0;
        QTest::newRow("nearest double") << "0.1" << 0.1;
    }
    void moneyText()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a tiny relative difference, but against 0.0 only zero itself
        // passes, so refused texts must give exactly zero. Both functions must agree on every row.
        QCOMPARE(MoneyTextToFloat(text), expected);
        QCOMPARE(TextToMoneyValue(text), expected);
    }

    void formatRounded_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Each rule name gives the highest dropped digit that rounds down and the lowest that
        // rounds up. With the first, 5 goes down and 6 goes up; with the last, 1 goes down and 2
        // goes up.
        const QString r5 = "五舍六入", r3 = "三舍四入", r2 = "二舍三入", r1 = "一舍二入";
        QTest::newRow("5/6 five goes down") << 2 << r5 << 1.235 << "1.23";
        QTest::newRow("5/6 six goes up") << 2 << r5 << 1.236 << "1.24";
        // The value is first rounded half up to one digit more than asked for, and the rule then
        // judges that digit. So 1.2355 becomes 1.236, and the 6 carries it to 1.24; cutting off
        // after 1.235 would give 1.23.
        QTest::newRow("5/6 rounds in two steps") << 2 << r5 << 1.2355 << "1.24";
        QTest::newRow("5/6 negative as magnitude") << 2 << r5 << -1.235 << "-1.23";
        QTest::newRow("5/6 zero") << 2 << r5 << 0.0 << "0.00";
        // Here the first step already gives 0.000, so the rule has nothing left to raise.
        QTest::newRow("5/6 below the first step") << 2 << r5 << 0.0004 << "0.00";
        QTest::newRow("3/4 four goes up") << 2 << r3 << 1.234 << "1.24";
        QTest::newRow("3/4 three goes down") << 2 << r3 << 1.233 << "1.23";
        QTest::newRow("3/4 negative as magnitude") << 2 << r3 << -1.234 << "-1.24";
        QTest::newRow("2/3 whole numbers") << 0 << r2 << 12.3 << "13";
        QTest::newRow("2/3 two goes down") << 0 << r2 << 12.2 << "12";
        QTest::newRow("1/2 two goes up") << 2 << r1 << 1.232 << "1.24";
        QTest::newRow("1/2 one goes down") << 2 << r1 << 1.231 << "1.23";
        // The first step leaves 9.997 unchanged, then the 7 raises 9.99 to 10.00. The carry has to
        // run through both decimals and lengthen the whole part.
        QTest::newRow("1/2 carries into the integer") << 2 << r1 << 9.997 << "10.00";
        QTest::newRow("plain half up") << 2 << "" << 1.235 << "1.24";
        // As a double, 1.005 lies slightly below its decimal text, so scaling and rounding the
        // binary value can give 1.00. Expecting 1.01 means the decimal digits decide.
        QTest::newRow("plain on decimal digits") << 2 << "" << 1.005 << "1.01";
        // Halves move away from zero: 2.5 gives 3 and, two rows on, -2.5 gives -3. Formatting that
        // rounds halves to even would give 2.
        QTest::newRow("plain half away, not to even") << 0 << "" << 2.5 << "3";
        QTest::newRow("plain negative half") << 0 << "" << -2.5 << "-3";
        QTest::newRow("plain carry") << 0 << "" << 9.5 << "10";
        // The sign is dropped when no digit but zero survives the rounding, so a report never
        // shows "-0.00".
        QTest::newRow("no negative zero") << 2 << "" << -0.001 << "0.00";
        QTest::newRow("pads decimals") << 3 << "" << 2.0 << "2.000";
        QTest::newRow("other rule text is plain") << 1 << "四舍五入" << 0.25 << "0.3";
        // The trailing blank makes this a different text, so the rule is not recognised and plain
        // rounding applies: 1.235 gives 1.24, where the exact name gives 1.23.
        QTest::newRow("rule compared whole") << 2 << "五舍六入 " << 1.235 << "1.24";
        // Decimals outside 0 to 9 are treated as 0 rather than limited to the nearest allowed
        // count. Nine still works as asked, while 10, 12 and -1 all give whole numbers.
        QTest::newRow("decimals 12 count as 0") << 12 << "" << 3.6 << "4";
        QTest::newRow("decimals 10 count as 0") << 10 << "" << 3.4 << "3";
        QTest::newRow("negative decimals count as 0") << -1 << "" << 3.6 << "4";
        QTest::newRow("nine decimals") << 9 << "" << 0.1234567895 << "0.123456790";
        QTest::newRow("large amount keeps cents") << 2 << "" << 123456789012.345 << "123456789012.35";
        QTest::newRow("huge whole number") << 0 << "" << 1e20 << "100000000000000000000";
        // Beyond what a plain decimal text holds: the value still comes out in digits.
        QTest::newRow("beyond fixed text") << 0 << "" << 1e70 << "1" + QString(70, '0');
        QTest::newRow("tiny negative") << 2 << "" << -1e-70 << "0.00";
        QTest::newRow("tiny with a rule") << 2 << r3 << 1.5e-70 << "0.00";
    }
    void formatRounded()
    {
        QFETCH(int, decimals);
        QFETCH(QString, rule);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatRounded(decimals, rule, value), expected);
    }

    // Amounts are rounded half up to two decimals before they are spelled. The ending 整 appears
    // when there is no fen digit, and a zero, empty or unreadable amount gives an empty text.
    void capitalText_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("yuan, jiao, fen") << "2345.67" << "贰仟叁佰肆拾伍元陆角柒分";
        QTest::newRow("hundred") << "100" << "壹佰元整";
        QTest::newRow("jiao only") << "0.5" << "伍角整";
        // With no yuan and no jiao, a leading 零 marks the skipped jiao place. "0.5" has no such
        // gap and starts straight with its digit.
        QTest::newRow("fen only") << "0.05" << "零伍分";
        QTest::newRow("gap in ten thousands") << "10005" << "壹万零伍元整";
        // The ten-thousands group is 1 and the lower group is 0500. Its leading zero is spelled as
        // one 零 between the groups, however many zeros stand there.
        QTest::newRow("gap before hundreds") << "10500" << "壹万零伍佰元整";
        QTest::newRow("gap before hundreds and tens") << "10230" << "壹万零贰佰叁拾元整";
        QTest::newRow("thousand and ten") << "1010" << "壹仟零壹拾元整";
        QTest::newRow("ten and fen") << "10.05" << "壹拾元零伍分";
        QTest::newRow("negative") << "-3" << "负叁元整";
        QTest::newRow("negative below one") << "-0.5" << "负伍角整";
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("not a number") << "abc" << "";
        // The sign must not survive on its own: -0.001 rounds to zero and is then handled like
        // "0", without 负.
        QTest::newRow("rounds to zero") << "-0.001" << "";
        QTest::newRow("half fen rounds up") << "0.125" << "壹角叁分";
        QTest::newRow("decimal digits decide") << "1.005" << "壹元零壹分";
        QTest::newRow("thousands separators") << "1,234.5" << "壹仟贰佰叁拾肆元伍角整";
        QTest::newRow("ten thousand") << "20000" << "贰万元整";
        QTest::newRow("hundred million") << "100000000" << "壹亿元整";
        QTest::newRow("hundred million and one") << "100000001" << "壹亿零壹元整";
        // The digits split into groups of four as 1, 0000 and 1000. The empty middle group leaves
        // out its unit 万 but still leaves a single 零 before the thousand.
        QTest::newRow("hundred million, one thousand") << "100001000" << "壹亿零壹仟元整";
        QTest::newRow("hundred million, ten thousand") << "100010000" << "壹亿零壹万元整";
        QTest::newRow("twelve digits") << "123456789012" << "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元整";
    }
    void capitalText()
    {
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        // Created before the call so that any message raised during it is caught. Empty and
        // unreadable amounts must come back as an empty text without a message.
        TMessageRecorder rec;
        QCOMPARE(MoneyToCapitalText(amount), expected);
        QVERIFY(rec.IsEmpty());
    }

    // The largest amount accepted has twelve whole digits and two decimals. One more whole digit
    // gives an empty text and exactly one message per call, which separates it from the silent
    // empty results above.
    void capitalText_outOfRangeWarns()
    {
        TMessageRecorder rec;
        QCOMPARE(MoneyToCapitalText("999999999999.99"), QString("玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"));
        QVERIFY(rec.IsEmpty());
        QCOMPARE(MoneyToCapitalText("1000000000000"), QString());
        QCOMPARE(rec.Texts(), QStringList{"所处理数据超出范围!"});
        // An amount in exponent form far beyond the range is refused the same way.
        rec.Clear();
        QCOMPARE(MoneyToCapitalText("1e300"), QString());
        QCOMPARE(MoneyToCapitalText("-2.5E+70"), QString());
        QCOMPARE(rec.Texts(), (QStringList{"所处理数据超出范围!", "所处理数据超出范围!"}));
        QCOMPARE(rec.Messages[0].caption, QString("提示信息"));
    }

    void padWithZeros_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pads") << "42" << 6 << "000042";
        // Text longer than the width loses its front, not its end: "1234567" at width 4 leaves
        // "4567".
        QTest::newRow("keeps the last digits") << "1234567" << 4 << "4567";
        QTest::newRow("exact width") << "1234" << 4 << "1234";
        QTest::newRow("empty text") << "" << 3 << "000";
        // No more than nine zeros are added, so the result can be shorter than the width: "7" at
        // width 12 gives ten characters. Callers cannot rely on the full width for short texts.
        QTest::newRow("at most nine zeros") << "7" << 12 << "0000000007";
        QTest::newRow("zero width") << "5" << 0 << "";
        QTest::newRow("negative width") << "5" << -2 << "";
    }
    void padWithZeros()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(PadWithZeros(text, width), expected);
    }

    void delimitedField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        const QString dataSetText = "M,ArchiveForm.Query";
        // The number counts separators to pass, so 1 gives what follows the first separator, the
        // second field. The text before the first separator cannot be fetched with 0, which gives
        // an empty text.
        QTest::newRow("first") << dataSetText << "," << 1 << "ArchiveForm.Query";
        QTest::newRow("last") << dataSetText << "," << -1 << "ArchiveForm.Query";
        QTest::newRow("missing second") << dataSetText << "," << 2 << "";
        QTest::newRow("zero") << dataSetText << "," << 0 << "";
        QTest::newRow("other negative") << dataSetText << "," << -2 << "";
        QTest::newRow("middle field") << "a,b,c" << "," << 1 << "b";
        QTest::newRow("field at end") << "a,b,c" << "," << 2 << "c";
        QTest::newRow("empty field") << "a,,c" << "," << 1 << "";
        QTest::newRow("after empty field") << "a,,c" << "," << 2 << "c";
        QTest::newRow("last after trailing separator") << "a,b," << "," << -1 << "";
        // Without any separator, -1 gives the whole text, while 1 gives nothing because there is
        // no separator to pass.
        QTest::newRow("last without separator") << "abc" << "," << -1 << "abc";
        QTest::newRow("first without separator") << "abc" << "," << 1 << "";
        QTest::newRow("long separator") << "x::y::z" << "::" << 2 << "z";
        QTest::newRow("chinese separator") << "甲，乙，丙" << "，" << 1 << "乙";
    }
    void delimitedField()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(GetDelimitedField(text, separator, n), expected);
    }

    void intMaxMin()
    {
        QCOMPARE(IntMax(-3, -7), -3);
        QCOMPARE(IntMin(-3, -7), -7);
        // The extremes catch a comparison made by subtraction, since INT_MIN minus INT_MAX
        // overflows an int.
        QCOMPARE(IntMax(INT_MIN, INT_MAX), INT_MAX);
        QCOMPARE(IntMin(INT_MIN, INT_MAX), INT_MIN);
    }

    void gbkLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("ascii") << "abc 12" << 6;
        // Two Chinese characters at two bytes each and two ASCII characters at one byte each make
        // 6.
        QTest::newRow("mixed") << "档案A1" << 6;
        QTest::newRow("delete character") << "\x7f" << 1;
        QTest::newRow("fullwidth digit") << "１" << 2;
        QTest::newRow("accented latin") << "é" << 2;
        // The character takes two QChar units in a QString. It counts as one two-byte character,
        // so the result is 2 and not 4.
        QTest::newRow("surrogate pair is one character") << "😀" << 2;
    }
    void gbkLength()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QCOMPARE(GbkByteLength(text), bytes);
    }

    void gbkCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        // start -1 means GbkLeft(text, count)
        QTest::newRow("left whole characters") << "档案A1" << -1 << 4 << "档案";
        QTest::newRow("left would split") << "档案A1" << -1 << 3 << "档";
        QTest::newRow("left into ascii") << "档案A1" << -1 << 5 << "档案A";
        QTest::newRow("left split after ascii") << "a档" << -1 << 2 << "a";
        QTest::newRow("left more than all") << "abc" << -1 << 10 << "abc";
        QTest::newRow("left zero") << "abc" << -1 << 0 << "";
        QTest::newRow("left negative") << "abc" << -1 << -5 << "";
        QTest::newRow("left keeps pair whole") << "😀x" << -1 << 1 << "";
        QTest::newRow("left takes pair") << "😀x" << -1 << 2 << "😀";
        QTest::newRow("mid on boundaries") << "ab档案cd" << 2 << 2 << "档";
        // Byte 3 is the second half of 档, so that character is skipped whole. The window covers
        // bytes 3 to 6, which leaves 案 at bytes 4 and 5 and c at byte 6.
        QTest::newRow("mid starting inside a character") << "ab档案cd" << 3 << 4 << "案c";
        QTest::newRow("mid ending inside a character") << "ab档案cd" << 0 << 5 << "ab档";
        // For GbkMid a count of -1 means up to the end, whereas GbkLeft turns a negative count
        // into an empty text.
        QTest::newRow("mid to the end") << "ab档案cd" << 2 << -1 << "档案cd";
        QTest::newRow("mid beyond the end") << "ab档案cd" << 100 << 2 << "";
    }
    void gbkCut()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(QString, expected);
        const QString got = start < 0 ? GbkLeft(text, count) : GbkMid(text, start, count);
        QCOMPARE(got, expected);
        // A cut may come out shorter than asked for but never longer, because a split character is
        // dropped. Negative counts are left out, as they set no byte limit.
        if (count >= 0)
            QVERIFY(GbkByteLength(got) <= count);
    }

    void gbkIndexOf()
    {
        QCOMPARE(GbkIndexOf("档案A1", "A"), 4);
        QCOMPARE(GbkIndexOf("档案A1", "案"), 2);
        QCOMPARE(GbkIndexOf("档案A1", "z"), -1);
        // Offsets are zero-based GBK bytes, so GbkIndexOf can feed GbkMid directly. Three two-byte
        // characters precede the year, so it is found at 6, where a QString index would be 3.
        const QString text = "年度：2024年";
        QCOMPARE(GbkMid(text, GbkIndexOf(text, "2024"), 4), QString("2024"));
    }

    void scramble_data()
    {
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scrambled");
        QTest::newRow("ascii raised") << 1 << "abc" << "bcd";
        // The shift is added to each GBK byte modulo 256: d is 100, plus 200 is 300, and 300 - 256
        // is 44, the comma.
        QTest::newRow("wraps at 256") << 200 << "d" << ",";
        QTest::newRow("crosses into high bytes") << 2 << "~" << QString(QChar(0x80));
        // Each shifted byte becomes one QChar of the same value, so a two-byte character scrambles
        // into two characters. Unscrambling has to rebuild the bytes before reading them as GBK.
        QTest::newRow("gbk bytes") << 1 << "档" << QString::fromLatin1("\xB6\xB6");
        QTest::newRow("no shift") << 0 << "sa" << "sa";
        QTest::newRow("empty") << 5 << "" << "";
    }
    void scramble()
    {
        QFETCH(int, shift);
        QFETCH(QString, text);
        QFETCH(QString, scrambled);
        QCOMPARE(ScrambleText(shift, text), scrambled);
        QCOMPARE(UnscrambleText(shift, scrambled), text);
    }

    void scramble_roundTripsEveryShift()
    {
        const QString secret = "Pa$$w0rd 口令~";
        for (int shift = 1; shift <= 8; ++shift) {
            const QString s = ScrambleText(shift, secret);
            // Without this check, a pair of functions that both return their input would pass the
            // round trip.
            QVERIFY(s != secret);
            QCOMPARE(UnscrambleText(shift, s), secret);
        }
    }

    void tempDirectory_isPrivateAndStable()
    {
        TTempRoot root;
        const QString dir = GetTempDirectory();
        // Callers append file names directly to the result, as the cleaning test below does, so
        // the closing slash is part of the contract.
        QVERIFY(dir.endsWith('/'));
        QVERIFY(IsDirectory(dir));
        QCOMPARE(QFileInfo(dir).canonicalPath(), root.Path());
        QCOMPARE(GetTempDirectory(), dir);
        const auto others = QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup;
        QVERIFY(!(QFileInfo(dir).permissions() & others));
    }

    void tempDirectory_tightensLoosePermissions()
    {
        TTempRoot root;
        const QString dir = GetTempDirectory();
        // Opens the folder to everyone between two calls. The next call must keep the same folder
        // and take the loose rights away, not only set them on creation.
        QVERIFY(QFile::setPermissions(dir, QFileDevice::Permissions(0x7777)));
        QCOMPARE(GetTempDirectory(), dir);
        QVERIFY(!(QFileInfo(dir).permissions() & QFileDevice::WriteOther));
    }

    // A link planted under the usual name is never followed.
    void tempDirectory_ignoresPlantedLink()
    {
        TTempRoot root;
        const QString usual = GetTempDirectory();
        QVERIFY(QDir(usual).removeRecursively());
        QTemporaryDir elsewhere;
        // The slash is cut off because the link needs the bare name. With the slash kept, the
        // later isSymLink() question would also be about the link's target rather than the link.
        QVERIFY(QFile::link(elsewhere.path(), usual.chopped(1)));
        const QString dir = GetTempDirectory();
        QVERIFY(!dir.isEmpty());
        QVERIFY(dir != usual);
        QVERIFY(!QFileInfo(dir.chopped(1)).isSymLink());
        QVERIFY(QFileInfo(dir).canonicalFilePath() != QDir(elsewhere.path()).canonicalPath());
    }

    void isDirectory()
    {
        QTemporaryDir dir;
        touch(dir.filePath("f.txt"));
        QVERIFY(IsDirectory(dir.path()));
        QVERIFY(!IsDirectory(dir.filePath("f.txt")));
        QVERIFY(!IsDirectory(dir.filePath("missing")));
        QVERIFY(!IsDirectory(""));
    }

    // Only the scratch folder is cleaned; files where the program was started stay.
    void deleteBackupTableFiles()
    {
        TTempRoot root;
        const QString scratch = GetTempDirectory();
        // Endings are matched without regard to case. In the kept list, the name sys_back_table.db
        // is spared in either case, and .dbx shows that the whole ending must match.
        const QStringList removed{"a.db", "B.MB", "Old.Db"};
        const QStringList kept{"sys_back_table.db", "SYS_BACK_TABLE.DB", "keep.dbx", "notes.txt", "archive.sqlite"};
        for (const QString& name : removed + kept)
            touch(scratch + name);
        QVERIFY(QDir().mkdir(scratch + "folder.DB"));
        QTemporaryDir work;
        touch(work.filePath("user.db"));
        const QString oldCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        DeleteBackupTableFiles();
        // The current folder is restored before the checks, because a failing QVERIFY leaves the
        // function at once and later tests would then start in a folder that has been removed.
        QDir::setCurrent(oldCurrent);
        for (const QString& name : removed)
            QVERIFY2(!QFileInfo::exists(scratch + name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(scratch + name), qPrintable(name));
        QVERIFY(IsDirectory(scratch + "folder.DB"));
        QVERIFY(QFileInfo::exists(work.filePath("user.db")));
    }

    void hostAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");
        // A found address comes back with one blank after it, and a failed lookup gives a wholly
        // empty text. Code that compares or joins the result has to allow for that blank.
        QTest::newRow("address literal") << "127.0.0.1" << "127.0.0.1 ";
        QTest::newRow("blanks around") << " 127.0.0.1 " << "127.0.0.1 ";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("unresolved name") << "no-such-host.invalid" << "";
        QTest::newRow("ipv6 only") << "::1" << "";
    }
    void hostAddress()
    {
        QFETCH(QString, host);
        QFETCH(QString, expected);
        QCOMPARE(GetHostAddress(host), expected);
    }

    void hostAddress_localhostIsIPv4()
    {
        const QString a = GetHostAddress("localhost");
        QVERIFY2(a.startsWith("127.") && a.endsWith(' ') && a.count('.') == 3, qPrintable(a));
    }

    void computerName() { QVERIFY(!GetLocalComputerName().isEmpty()); }

};

// This main creates a QCoreApplication only, so nothing run from these tests may create a widget.
QTEST_GUILESS_MAIN(TestValues)
#include "test_values.moc"
