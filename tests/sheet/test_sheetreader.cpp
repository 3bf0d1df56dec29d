// The spreadsheet reader over real workbooks made here: the same table written
// as .xlsx (libxlsxwriter, patched where it cannot say a thing) and as .xls
// (python3-xlwt, patched likewise) must read alike; the .xlsx-only shapes
// (inline and phonetic strings, escapes, missing references) from hand-made
// parts; the .xls shapes no writer here makes (BIFF5, mixed versions, charts
// in sheets, odd sheet lists) from BIFF records written byte by byte; and
// every refusal with the open-error message.
#include "CompoundFileUnit.h"
#include "NumberFormatUnit.h"
#include "SheetFixtures.h"
#include "SheetReaderUnit.h"
#include "XlsxReaderUnit.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringEncoder>
#include <QProcess>
#include <QTemporaryDir>
#include <bit>
#include <cstdio>
#include <cstring>
#include <QtTest>
#include <xlsxwriter.h>

using namespace SheetFixture;

// Checks the spreadsheet reader from the bytes of a workbook to the kind and text of each cell,
// and makes TSheetCellKind usable as a QTest data column for that. initTestCase fills one
// temporary directory with workbooks that several slots share, some of them derived from others,
// so the order in which they are made counts. The remaining slots build their own from XML parts
// or BIFF records and read them through open() or openParts(), or call OpenSheetReader directly
// where they need the refusal itself. Memory is measured in a child process, which is this same
// program started with another argument.
Q_DECLARE_METATYPE(TSheetCellKind)

namespace {

// The shared table. Data row r (0-based), column c:
//  0: "甲" | 1e-7 | 43831 yyyy"年"m"月"d"日" | 43831 built-in 31
//  1: 60 built-in 14 | 43831.25 yyyy-mm-dd | 0.75 h:mm:ss | 0.5 built-in 32
//  2: TRUE | #DIV/0! | =1+2 cached 3 | =1=0 cached FALSE
//  3: =1/0 cached error | ="a"&"b" cached "ab" | 42 | -1.5
//  4: "合并" merged over A:C | -
//  5: "左" in A, "右" in D only
//  6: nothing
//  7: "末"
const char* const XlsScript = R"PY(
import sys, re, struct, json, xlwt
out = sys.argv[1]

def style(fmt):
    s = xlwt.XFStyle(); s.num_format_str = fmt; return s

def book(dates_1904=False):
    wb = xlwt.Workbook(encoding='utf-8'); wb.dates_1904 = dates_1904
    styles = wb._Workbook__styles
    for i in (31, 32):
        styles._num_formats['builtin%d' % i] = i  # the Chinese built-ins, no FORMAT record
    return wb

wb = book()
ws = wb.add_sheet('表1')
ws.write(0, 0, '名称'); ws.write(0, 2, '名称'); ws.write(0, 3, ' 日期 ')
ws.write(1, 0, '甲'); ws.write(1, 1, 1e-7)
ws.write(1, 2, 43831.0, style('yyyy"年"m"月"d"日"')); ws.write(1, 3, 43831.0, style('builtin31'))
ws.write(2, 0, 60.0, style('M/D/YY')); ws.write(2, 1, 43831.25, style('yyyy-mm-dd'))
ws.write(2, 2, 0.75, style('h:mm:ss')); ws.write(2, 3, 0.5, style('builtin32'))
ws.write(3, 0, True); ws.row(3).set_cell_error(1, '#DIV/0!')
ws.write(3, 2, xlwt.Formula('1+2')); ws.write(3, 3, xlwt.Formula('1=0'))
ws.write(4, 0, xlwt.Formula('1/0')); ws.write(4, 1, xlwt.Formula('"a"&"b"'))
ws.write(4, 2, 42); ws.write(4, 3, -1.5)
ws.write_merge(5, 5, 0, 2, '合并')
ws.write(6, 0, '左'); ws.write(6, 3, '右')
ws.write(8, 0, '末')
wb.add_sheet('第二')
wb.save(out + '/table.xls')

# xlwt stores no formula results: set the cached ones in the FORMULA records.
data = bytearray(open(out + '/table.xls', 'rb').read())
def cached(row, col, result):
    m = re.search(re.escape(b'\x06\x00') + b'..' + re.escape(struct.pack('<HH', row, col)), bytes(data), re.S)
    assert m, (row, col)
    data[m.start() + 10:m.start() + 18] = result
cached(3, 2, struct.pack('<d', 3.0))
cached(3, 3, bytes([1, 0, 0, 0, 0, 0, 0xFF, 0xFF]))
cached(4, 0, bytes([2, 0, 7, 0, 0, 0, 0xFF, 0xFF]))
open(out + '/table.xls', 'wb').write(data)

wb = book(True)
ws = wb.add_sheet('A')
ws.write(0, 0, 'd'); ws.write(1, 0, 0.0, style('yyyy-mm-dd')); ws.write(2, 0, 1.0, style('yyyy-mm-dd'))
wb.save(out + '/dates1904.xls')

# Five rows under a DIMENSION claiming the whole grid.
wb = book()
ws = wb.add_sheet('大')
for r in range(5):
    ws.write(r, 0, '行%d' % r); ws.write(r, 1, r)
wb.save(out + '/overstated.xls')
data = bytearray(open(out + '/overstated.xls', 'rb').read())
at = bytes(data).find(b'\x00\x02\x0e\x00')
assert at > 0
data[at + 4:at + 18] = struct.pack('<IIHHH', 0, 65536, 0, 256, 0)
open(out + '/overstated.xls', 'wb').write(data)

# Shared strings past one record: the SST goes on in CONTINUE records, a long
# string and Latin and CJK ones cut across them.
wb = book()
ws = wb.add_sheet('串', cell_overwrite_ok=True)
ws.write(0, 0, '文'); ws.write(0, 1, 'n')
for r in range(1, 3001):
    ws.write(r, 0, ('字%d' if r % 3 else 'latin %d') % r); ws.write(r, 1, r)
ws.write(1500, 0, '长' * 5000 + 'x' * 5000)
wb.save(out + '/strings.xls')

# Elapsed-time formats, one a row below the header.
wb = book()
ws = wb.add_sheet('时长')
ws.write(0, 0, '时长')
for r, (code, value) in enumerate(json.loads(sys.argv[2]), 1):
    ws.write(r, 0, value, style(code))
wb.save(out + '/durations.xls')

# An encrypted workbook: its window-protection record turned into FILEPASS.
data = bytearray(open(out + '/table.xls', 'rb').read())
at = bytes(data).find(b'\x19\x00\x02\x00')
assert at > 0
data[at:at + 2] = b'\x2f\x00'
open(out + '/encrypted.xls', 'wb').write(data)
)PY";

// Writes the .xlsx twin of the table the Python script makes. sharedTable_data holds one list of
// expectations for both, so a cell changed here has to be changed in the script and in that list
// too. Formats, sheets and strings belong to the workbook, which workbook_close writes out and
// frees.
bool writeTableXlsx(const QString& path)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "表1");
    auto numFormat = [&](const char* code) {
        lxw_format* f = workbook_add_format(wb);
        format_set_num_format(f, code);
        return f;
    };
    // Writes just the format number, with no format code in the workbook. The reader can then know
    // that 31 is a date and 32 a time only from the number itself, which is the point of those two
    // cells.
    auto builtIn = [&](int id) {
        lxw_format* f = workbook_add_format(wb);
        format_set_num_format_index(f, uint8_t(id));
        return f;
    };
    // Column B gets no header, 名称 appears twice and 日期 has blanks around it. These three cells
    // feed the naming rules checked in headerAndShape: a generated name, a suffix for the repeat,
    // and trimming.
    worksheet_write_string(ws, 0, 0, "名称", nullptr);
    worksheet_write_string(ws, 0, 2, "名称", nullptr);
    worksheet_write_string(ws, 0, 3, " 日期 ", nullptr);
    worksheet_write_string(ws, 1, 0, "甲", nullptr);
    worksheet_write_number(ws, 1, 1, 1e-7, nullptr);
    worksheet_write_number(ws, 1, 2, 43831, numFormat("yyyy\"年\"m\"月\"d\"日\""));
    worksheet_write_number(ws, 1, 3, 43831, builtIn(31));
    worksheet_write_number(ws, 2, 0, 60, builtIn(14));
    worksheet_write_number(ws, 2, 1, 43831.25, numFormat("yyyy-mm-dd"));
    worksheet_write_number(ws, 2, 2, 0.75, numFormat("h:mm:ss"));
    worksheet_write_number(ws, 2, 3, 0.5, builtIn(32));
    worksheet_write_boolean(ws, 3, 0, 1, nullptr);
    worksheet_write_number(ws, 3, 1, 7, nullptr); // becomes the error cell below
    worksheet_write_formula_num(ws, 3, 2, "=1+2", nullptr, 3);
    worksheet_write_formula_num(ws, 3, 3, "=1=0", nullptr, 0);
    worksheet_write_formula_num(ws, 4, 0, "=1/0", nullptr, 0);
    worksheet_write_formula_str(ws, 4, 1, "=\"a\"&\"b\"", nullptr, "ab");
    worksheet_write_number(ws, 4, 2, 42, nullptr);
    worksheet_write_number(ws, 4, 3, -1.5, nullptr);
    // The merge fills the other cells of the range with formatted blanks, and a blank is written
    // only if it has a format. B6 and C6 are therefore present in the sheet but hold no value, and
    // must read as empty.
    lxw_format* merged = workbook_add_format(wb);
    format_set_bold(merged);
    worksheet_merge_range(ws, 5, 0, 5, 2, "合并", merged);
    worksheet_write_string(ws, 6, 0, "左", nullptr);
    worksheet_write_string(ws, 6, 3, "右", nullptr);
    worksheet_write_string(ws, 8, 0, "末", nullptr);
    workbook_add_worksheet(wb, "第二");
    // The file exists only after workbook_close has written it, so the patches have to come
    // afterwards. The workbook, its sheet and its formats are freed by the call and must not be
    // used from here on.
    if (workbook_close(wb) != LXW_NO_ERROR)
        return false;
    // The writer has no error cells nor boolean or error formula results.
    return PatchZipPart(path, "xl/worksheets/sheet1.xml",
                        {{"<c r=\"B4\"><v>7</v></c>", "<c r=\"B4\" t=\"e\"><v>#DIV/0!</v></c>"},
                         {"<c r=\"D4\"><f>1=0</f><v>0</v></c>", "<c r=\"D4\" t=\"b\"><f>1=0</f><v>0</v></c>"},
                         {"<c r=\"A5\"><f>1/0</f><v>0</v></c>", "<c r=\"A5\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"}});
}

// A file that cannot be opened gives the same empty array as an empty one. Callers that must tell
// the two apart have to check for themselves.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates what was there, so that a shorter workbook written under a reused name keeps no tail
// of the former one. A write that takes fewer bytes than given counts as a failure.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A compound file holding one stream under another name than "Workbook".
QByteArray compoundWithStream(const QString& name)
{
    QByteArray file = BuildCompoundFile(QByteArray(5000, 'x'));
    const QByteArray from = QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    // Covers the whole 64-byte name field of the directory entry, so nothing of the old name is
    // left behind a shorter one. The names must be Latin and at most 31 characters: only the low
    // byte of each is set, and the terminator needs the last two bytes.
    QByteArray to(64, '\0');
    for (int i = 0; i < name.size(); ++i)
        to[2 * i] = char(name.at(i).unicode());
    const int at = int(file.indexOf(from));
    if (at < 0)
        return {};
    file.replace(at, 64, to);
    // The entry stores its name's length in bytes with the terminating zero included. WordDocument
    // has 12 characters, so 2 * (12 + 1) = 26 is written.
    qToLittleEndian<quint16>(quint16(2 * (name.size() + 1)), file.data() + at + 0x40);
    return file;
}

// Puts a record into a workbook stream at insertAt, moving the sheet positions after it on.
void insertRecord(QByteArray* stream, qint64 insertAt, const QByteArray& record)
{
    // Walks the records by their four-byte headers, type and then data size, and stops when fewer
    // than four bytes are left. The walk sees the old offsets throughout, because the new record
    // is put in only after it.
    for (qint64 at = 0; at + 4 <= stream->size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream->constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(stream->constData() + at + 2);
        if (type == 0x0085) {
            const quint32 position = qFromLittleEndian<quint32>(stream->constData() + at + 4);
            // A sheet's entry in the globals starts with the absolute offset of its substream. If
            // 13 bytes go in at 500, a sheet at 400 keeps its offset and one at 900 moves to 913;
            // a sheet starting exactly at the insertion point moves as well.
            if (position >= insertAt)
                qToLittleEndian<quint32>(position + quint32(record.size()), stream->data() + at + 4);
        }
        at += 4 + size;
    }
    stream->insert(insertAt, record);
}

// xlwt writes a text formula without its result: the result is set to
// "text follows" and the STRING record holding it is put after the FORMULA,
// the sheet positions after it moved on, and the file written anew.
bool addCachedText(const QString& file, quint16 row, quint16 column, const QByteArray& text)
{
    QByteArray stream;
    QString reason;
    if (!ReadCompoundStream(fileBytes(file), {QStringLiteral("Workbook")}, &stream, &reason))
        return false;
    QByteArray record(4, '\0');
    qToLittleEndian<quint16>(0x0207, record.data());
    // The data is a two-byte character count, a flags byte of 0 for one-byte characters, and the
    // text. For "ab" that is 3 + 2 = 5 bytes. Only the low byte of the count is filled from the
    // length, so the text must be Latin and shorter than 256 characters.
    qToLittleEndian<quint16>(quint16(3 + text.size()), record.data() + 2);
    record.append(char(text.size())).append('\0').append('\0').append(text);
    qint64 insertAt = -1;
    for (qint64 at = 0; at + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        // The first four data bytes of a FORMULA record are its row and column, both counted from
        // 0. The walk does not stop at a match, so a later sheet with a formula at the same place
        // would take over; in table.xls only the first sheet has cells.
        if (type == 0x0006 && qFromLittleEndian<quint16>(stream.constData() + at + 4) == row
            && qFromLittleEndian<quint16>(stream.constData() + at + 6) == column) {
            // The cached result starts after row, column and format index, two bytes each, hence
            // offset 6 behind the four-byte header. Only its first byte is changed; the rest stays
            // as xlwt wrote it and still marks the result as something other than a number.
            stream[at + 4 + 6] = 0; // result: a text in the next STRING record
            insertAt = at + 4 + size;
        }
        at += 4 + size;
    }
    // Without the formula the file is left as it was and the caller is told. initTestCase then
    // stops, rather than letting the text result be tested on an unpatched workbook.
    if (insertAt < 0)
        return false;
    insertRecord(&stream, insertAt, record);
    return writeBytes(file, BuildCompoundFile(stream));
}

// The peak resident memory of this process since it started (exec), in KB.
long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmHWM:   20480 kB". Cutting the six-character label, trimming, and
    // taking the part before the blank leaves 20480. Where /proc or the line is missing the result
    // is -1, which the memory check rejects because it wants a value above 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The child's side: opens and reads the workbook, prints its peak memory and
// the reason it was refused or damaged (nothing when it read).
int readAsChild(const char* file, const char* workers)
{
    SetXlsxRowWorkers(std::atoi(workers));
    QString outcome;
    {
        const TSheetOpenResult opened = OpenSheetReader(QString::fromLocal8Bit(file));
        // Starts with the reason for a refusal and is replaced by the reader's error once the file
        // has opened. Damage met while streaming thus comes out the same way as damage found on
        // opening, and an empty text means that all rows were read.
        outcome = opened.Reason;
        if (opened.Reader) {
            for (bool more = opened.Reader->First(); more; more = opened.Reader->Next()) {
            }
            outcome = opened.Reader->Error();
        }
    }
    // The first blank divides the number from the reason, and readInChild splits there. The reason
    // may contain blanks of its own but has to stay on this one line.
    std::printf("%ld %s\n", peakRssKb(), outcome.toUtf8().constData());
    // A refused workbook is still a normal end. The parent takes a non-zero code for a failure of
    // the child itself and would then lose the reason.
    return 0;
}

// The reader's stated bound of its peak memory; under AddressSanitizer its
// shadow memory and red zones come on top.
#ifdef __SANITIZE_ADDRESS__
constexpr long PeakBoundKb = 256 * 1024 * 3 / 2;
#else
// In the unit of VmHWM this is 262144 KB. The branch above allows half as much again, 393216 KB.
constexpr long PeakBoundKb = 256 * 1024;
#endif

// Opens and reads the workbook in a process of its own, so that its peak
// memory is the reader's alone: the reason it was refused ("" when it read),
// and the child's peak RSS in KB (-1 when it did not end normally).
long readInChild(const QString& file, int workers, QString* refusal)
{
    QProcess child;
#ifdef __SANITIZE_ADDRESS__
    // Freed blocks held back by the sanitizer would count as the reader's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Adds to the options already in the environment instead of replacing them, so the settings of
    // the surrounding test run still hold in the child.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
    child.setProcessEnvironment(env);
#endif
    // Starts this same program through the link to its executable, so the child needs no binary of
    // its own. main() recognises exactly these arguments, the flag followed by the file and the
    // worker count, and they have to change together.
    child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                {QStringLiteral("--read-child"), file, QString::number(workers)});
    // A child that hangs for two minutes, crashes or returns non-zero gives -1, and the refusal
    // text is then left untouched. Callers must check the number before they look at the text.
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    // For a workbook that was read the child prints "20480 " with nothing after the blank.
    // Trimming removes the newline and that blank, so the part after the first blank is empty and
    // the number still stands alone.
    const QString line = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    *refusal = line.section(u' ', 1);
    return line.section(u' ', 0, 0).toLong();
}

QByteArray repeated(const QByteArray& unit, int times)
{
    QByteArray out;
    // Takes the whole size in one block, since the callers ask for as much as 6,000,000 times
    // three bytes. Growing step by step would copy the text over and over.
    out.reserve(unit.size() * qsizetype(times));
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// The workbook with an empty LABEL for A2 put before A2's own cell: FreeXL
// refuses the whole file for it, the cell's later record holds its value.
bool writeFreeXlRefuses(const QString& from, const QString& to)
{
    QByteArray stream;
    QString reason;
    if (!ReadCompoundStream(fileBytes(from), {QStringLiteral("Workbook")}, &stream, &reason))
        return false;
    for (qint64 at = 0; at + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        // Only the first DIMENSION is used, as the function returns inside the branch. The record
        // has to lie before the sheet's cells: where two records name the same cell the later one
        // counts, so A2 keeps its real value.
        if (type == 0x0200) { // the first sheet's DIMENSION
            // Reads as type 0x0204, data size 9, row 1, column 0, format 0, a character count of 0
            // and a flags byte. That is the layout TBiffWriter::label gives in BIFF8 for an empty
            // text.
            const QByteArray label = QByteArray::fromHex("04020900010000000000000000");
            insertRecord(&stream, at + 4 + size, label);
            return writeBytes(to, BuildCompoundFile(stream));
        }
        at += 4 + size;
    }
    return false;
}

// Elapsed-time formats with a value each, and the text it reads as.
struct TDurationCase {
    const char* code;
    // In days, as a sheet stores it.
    double value;
    const char* text;
};
// 10.63206 days are 918609.98 seconds, rounded to 918610. In hours that is 255 * 3600 + 610, so
// 255:10:10; counted in minutes it is 15310:10. The format only decides the largest unit shown:
// [h]:mm still gives seconds, and literal text such as 小时 does not appear.
const TDurationCase DurationCases[] = {
    {"[hh]:mm:ss", 10.63206, "255:10:10"},
    {"[h]:mm", 1.5, "36:00:00"},
    {"[mm]:ss", 10.63206, "15310:10"},
    {"[ss]", 0.5, "43200"},
    {"[h]\"小时\"mm\"分\"", 2.25, "54:00:00"},
    {"[Red][h]:mm:ss", -0.25, "-6:00:00"},
};

// Passes pairs of code and value to the script as its second argument. The expected text stays
// behind, as it plays no part in writing the workbook.
QByteArray durationCasesJson()
{
    QJsonArray cases;
    for (const TDurationCase& c : DurationCases)
        cases.append(QJsonArray{QString::fromUtf8(c.code), c.value});
    return QJsonDocument(cases).toJson(QJsonDocument::Compact);
}

bool writeDurationsXlsx(const QString& path)
{
    QByteArray numFmts = "<numFmts>", xfs, rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>时长</t></is></c></row>";
    int i = 0;
    for (const TDurationCase& c : DurationCases) {
        // The format numbers start at 164, where a workbook's own formats begin, so none of them
        // meets a built-in one. The first case goes to sheet row 2, below the header.
        const QByteArray id = QByteArray::number(164 + i), r = QByteArray::number(i + 2);
        numFmts += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + QByteArray(c.code).replace("\"", "&quot;") + "\"/>";
        xfs += "<xf numFmtId=\"" + id + "\"/>";
        // The style index is i + 1 because the styles made by MinimalXlsx have a default at 0,
        // before the ones passed in. Seventeen significant digits carry any double through text
        // and back without changing it.
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"" + QByteArray::number(i + 1) + "\"><v>"
            + QByteArray::number(c.value, 'g', 17) + "</v></c></row>";
        ++i;
    }
    return WriteZip(path, MinimalXlsx("<sheetData>" + rows + "</sheetData>", xfs, {}, {}, numFmts + "</numFmts>"));
}

// BIFF records written byte by byte, for the shapes no writer here makes:
// BIFF5, mixed versions, embedded charts, odd sheet lists.
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray record(quint16 type, const QByteArray& data = {})
{
    // The size field has 16 bits and no CONTINUE records are made here, so a caller has to keep
    // the data short or divide it itself, as the shared string case does.
    return le16(type) + le16(quint16(data.size())) + data;
}

// Builds the parts of a workbook stream as byte arrays and joins them in stream(). The two
// settings are given at construction and read by all the text, dimension and format records, so
// pieces made by a BIFF5 writer must not be put into the stream of a BIFF8 one. The mixed cases
// vary only the version in a sheet's BOF.
struct TBiffWriter {
    bool Biff8 = true;
    int CodePage = 936; // 0: no CODEPAGE record

    QByteArray bof(quint16 version, quint16 kind) const
    {
        QByteArray d = le16(version) + le16(kind) + le16(0x0DBB) + le16(1996);
        // A BIFF8 BOF has two more four-byte fields than a BIFF5 one. The version is a parameter
        // and not taken from Biff8, so that a sheet can claim another version than the globals
        // around it.
        if (version == 0x0600)
            d += le32(0) + le32(6);
        return record(0x0809, d);
    }
    // A byte string in the code page (BIFF5) or a UTF-16 one (BIFF8), after its count.
    QByteArray text(const QString& s, bool count16) const
    {
        // The count differs in meaning: BIFF8 counts characters and BIFF5 counts bytes. 名称 is
        // counted as 2 here, followed by the flag 1 for two-byte characters and 4 bytes of text;
        // in code page 936 it is counted as 4.
        if (Biff8) {
            QByteArray chars;
            for (QChar c : s)
                chars += le16(c.unicode());
            return (count16 ? le16(quint16(s.size())) : QByteArray(1, char(s.size()))) + '\x01' + chars;
        }
        // GB18030 gives the same bytes as code page 936 for the Chinese texts used here. Any other
        // code page value falls back to Latin-1, which the workbook without a code page record
        // depends on.
        QByteArray bytes = CodePage == 936 ? QStringEncoder("GB18030").encode(s) : s.toLatin1();
        return (count16 ? le16(quint16(bytes.size())) : QByteArray(1, char(bytes.size()))) + bytes;
    }
    QByteArray dimension(quint32 rows, quint16 columns) const
    {
        // Rows and columns are one past the last used index, so 3 and 2 mean A1:B3. BIFF5 has only
        // 16 bits for the rows: 65536, which the whole-grid case claims, fits the BIFF8 record
        // alone.
        return record(0x0200, Biff8 ? le32(0) + le32(rows) + le16(0) + le16(columns) + le16(0)
                                    : le16(0) + le16(quint16(rows)) + le16(0) + le16(columns) + le16(0));
    }
    QByteArray label(quint16 row, quint16 column, const QString& s) const
    {
        return record(0x0204, le16(row) + le16(column) + le16(0) + text(s, true));
    }
    // The xf argument is an index into the three cell formats written by stream(): 0 plain, 1 a
    // date and 2 elapsed hours. It is what makes 43831 read as 2020-01-01 and 10.63206 as a
    // duration.
    QByteArray number(quint16 row, quint16 column, quint16 xf, double value) const
    {
        QByteArray bits(8, '\0');
        qToLittleEndian(value, bits.data());
        return record(0x0203, le16(row) + le16(column) + le16(xf) + bits);
    }
    // Leaves out BOF and EOF, because stream() wraps a chart sheet in its own while chart() adds
    // them for a chart inside a sheet. The claimed 200 rows and 60 columns are far more than the
    // sample sheet has, so taking them for the sheet's would show in its row count and column
    // names.
    QByteArray chartBody() const { return dimension(200, 60) + record(0x1001, le16(0)); }
    // A chart embedded in a sheet: its own BOF, DIMENSION and EOF.
    QByteArray chart() const { return bof(Biff8 ? 0x0600 : 0x0500, 0x0020) + chartBody() + record(0x000A); }

    struct TSheet {
        QString Name;
        // The records between BOF and EOF; stream() writes both of those around it.
        QByteArray Body;
        quint16 Version = 0; // of its BOF; 0: the globals'
        // Sets the kind both in the sheet list and in the substream's BOF, so the two agree.
        bool Chart = false;
    };
    // Globals (code page, cell formats: 0 General, 1 yyyy-mm-dd, 2 [h]:mm:ss;
    // extra records before the sheet list) and one substream per sheet.
    QByteArray stream(const QList<TSheet>& sheets, const QByteArray& beforeSheets = {}) const
    {
        const quint16 version = Biff8 ? 0x0600 : 0x0500;
        QByteArray out = bof(version, 0x0005);
        if (CodePage)
            out += record(0x0042, le16(quint16(CodePage)));
        out += record(0x041E, le16(164) + text(QStringLiteral("yyyy-mm-dd"), Biff8));
        out += record(0x041E, le16(165) + text(QStringLiteral("[h]:mm:ss"), Biff8));
        // The order fixes the indexes that number() refers to: 0 has format 0, 1 has 164 and 2 has
        // 165. The two FORMAT records above define those numbers. The bytes filling up the record
        // are longer in BIFF8, 16 against 12.
        for (quint16 format : {0, 164, 165})
            out += record(0x00E0, le16(0) + le16(format) + QByteArray(Biff8 ? 16 : 12, '\0'));
        out += beforeSheets;
        QList<int> positions;
        for (const TSheet& sheet : sheets) {
            // Remembers where the sheet's offset field will lie: four bytes on, past the header of
            // the record about to be written. The offset itself is not known yet, as the
            // substreams come after the complete list, so 0 is written first.
            positions << int(out.size()) + 4;
            out += record(0x0085, le32(0) + '\0' + char(sheet.Chart ? 2 : 0) + text(sheet.Name, false));
        }
        out += record(0x000A);
        for (int i = 0; i < sheets.size(); ++i) {
            // The stream now ends where this sheet's BOF is about to start, which is the offset
            // the list entry needs. This has to happen before the BOF is appended, or the entry
            // would point behind it.
            qToLittleEndian<quint32>(quint32(out.size()), out.data() + positions[i]);
            out += bof(sheets[i].Version ? sheets[i].Version : version, sheets[i].Chart ? 0x0020 : 0x0010);
            out += sheets[i].Body + record(0x000A);
        }
        return out;
    }
    // The sheet most cases read: 名称 | 日期 over 甲 | 2020-01-01 and a duration,
    // with extra records after the header row.
    QByteArray sampleSheet(const QByteArray& afterHeader = {}, quint32 rows = 3, quint16 columns = 2,
                           const QStringList& texts = {QStringLiteral("名称"), QStringLiteral("日期"), QStringLiteral("甲")}) const
    {
        // Three sheet rows including the header give a RowCount of 2. The parameters rows and
        // columns change only what the DIMENSION claims, never the cells, and texts must hold at
        // least three entries. Records passed in afterHeader stand between the header and the
        // first data row, so a reader losing its place there loses the data.
        return dimension(rows, columns) + label(0, 0, texts[0]) + label(0, 1, texts[1]) + afterHeader
            + label(1, 0, texts[2]) + number(1, 1, 1, 43831) + number(2, 0, 2, 10.63206);
    }
};

// A compound file holding the named streams, each padded to whole sectors.
QByteArray compoundWithStreams(const QList<QPair<QString, QByteArray>>& streams)
{
    QByteArray data;
    QList<QPair<quint32, quint32>> extents; // first sector, size
    for (const auto& stream : streams) {
        QByteArray padded = stream.second;
        // Fills the stream up to whole sectors of 4096 bytes. The outer remainder keeps a stream
        // that already fits from growing by a sector: 5000 bytes get 3192 more, while 8192 get
        // none.
        padded.append(QByteArray((4096 - padded.size() % 4096) % 4096, '\0'));
        // Taken before the padded stream is appended, so the size so far, divided by 4096, is the
        // number of its first sector. With a first stream of two sectors the next one starts at
        // sector 2.
        extents.append({quint32(data.size() / 4096), quint32(padded.size())});
        data += padded;
    }
    // One chain runs through all the sectors; each entry starts at its own and stops at its size.
    QByteArray file = BuildCompoundFile(data);
    // The directory is found by the one name BuildCompoundFile gives, in two-byte characters. The
    // entries written below start there and replace that one; if the name is missing the result is
    // empty, which biffWorkbooks checks for.
    const int first = int(file.indexOf(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16)));
    if (first < 0)
        return {};
    for (int i = 0; i < streams.size(); ++i) {
        // Directory entries are 128 bytes each and lie one after another. The name field is
        // cleared first, so that a shorter name such as Book keeps nothing of the Workbook that
        // stood there.
        char* e = file.data() + first + 128 * i;
        std::memset(e, 0, 64);
        const QString& name = streams[i].first;
        for (int k = 0; k < name.size(); ++k)
            qToLittleEndian<quint16>(name.at(k).unicode(), e + 2 * k);
        qToLittleEndian<quint16>(quint16(2 * (name.size() + 1)), e + 0x40);
        // Marks the entry as a stream, and the next byte gives its colour in the directory tree.
        e[0x42] = 2;
        e[0x43] = 1;
        qToLittleEndian<quint32>(0xFFFFFFFF, e + 0x44);
        // The entries form a chain through their right-hand links. The root is entry 0 and the
        // streams start at 1, so stream i is entry i + 1 and its successor i + 2. With two
        // streams, entry 1 points to 2 and entry 2 ends the chain with 0xFFFFFFFF, as the unused
        // left and child links do.
        qToLittleEndian<quint32>(i + 1 < streams.size() ? quint32(i + 2) : 0xFFFFFFFF, e + 0x48);
        qToLittleEndian<quint32>(0xFFFFFFFF, e + 0x4C);
        qToLittleEndian<quint32>(extents[i].first, e + 0x74);
        qToLittleEndian<quint32>(extents[i].second, e + 0x78);
    }
    return file;
}

} // namespace

// QTest runs initTestCase first and then the slots in the order declared, each once per row of its
// _data slot. The slots share the directory: names such as strings.xlsx are written anew by more
// than one of them, so a slot may count only on the workbooks from initTestCase and on what it
// writes itself.
class TestSheetReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void sharedTable_data();
    void sharedTable();
    void headerAndShape_data();
    void headerAndShape();
    void firstAgainRereads();

    void xlsxStrings_data();
    void xlsxStrings();
    void xlsxDates1904();
    void xlsxIsoValues_data();
    void xlsxIsoValues();
    void xlsxChineseBuiltIns_data();
    void xlsxChineseBuiltIns();
    void xlsxExtentWithoutDimension();
    void xlsxDamageWhileStreaming();
    void xlsxOverstatedDimension_data();
    void xlsxOverstatedDimension();
    void xlsxHostileParts_data();
    void xlsxHostileParts();
    void xlsxRowsOnThreads_data();
    void xlsxRowsOnThreads();
    void xlsxRowAcrossChunks_data();
    void xlsxRowAcrossChunks();
    void xlsxStringsOnThreads_data();
    void xlsxStringsOnThreads();
    void xls1904();
    void biffWorkbooks_data();
    void biffWorkbooks();
    void biffWithoutWorksheet_data();
    void biffWithoutWorksheet();
    void xlsOwnSharedStrings();
    void xlsOverstatedDimension();
    void durations_data();
    void durations();

    void formatCodes_data();
    void formatCodes();
    void serials_data();
    void serials();
    void durationTexts_data();
    void durationTexts();
    void numberTexts_data();
    void numberTexts();
    void xlsxNumberValues_data();
    void xlsxNumberValues();
    void utf8Texts_data();
    void utf8Texts();
    void headerNames();

    void refusals_data();
    void refusals();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    std::unique_ptr<TSheetReader> open(const QString& name);
    std::unique_ptr<TSheetReader> openParts(const QString& name, const TParts& parts);

    QTemporaryDir m_dir;
};

void TestSheetReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(writeTableXlsx(path("table.xlsx")));
    QString output;
    // The script leaves table.xls, dates1904.xls, overstated.xls, strings.xls, durations.xls and
    // encrypted.xls in the directory. What Python prints goes into the failure message, since a
    // missing xlwt would otherwise be hard to recognise.
    QVERIFY2(RunPython(QString::fromUtf8(XlsScript), {m_dir.path(), QString::fromUtf8(durationCasesJson())}, &output),
             qPrintable(output));
    QVERIFY(writeDurationsXlsx(path("durations.xlsx")));
    // Row 4, column 1 is the sheet's B5, the formula joining "a" and "b". This must come before
    // the next step: ownscan.xls is made from table.xls and has to contain the cached text as
    // well. A failure anywhere in this slot keeps QTest from running the others.
    QVERIFY(addCachedText(path("table.xls"), 4, 1, "ab"));
    QVERIFY(writeFreeXlRefuses(path("table.xls"), path("ownscan.xls")));
    QVERIFY(writeFreeXlRefuses(path("strings.xls"), path("ownstrings.xls")));
}

std::unique_ptr<TSheetReader> TestSheetReader::open(const QString& name)
{
    TSheetOpenResult result = OpenSheetReader(path(name));
    // The caller sees only a null pointer, so the reason is printed here. Slots that expect a
    // refusal call OpenSheetReader themselves instead.
    if (!result.Reader)
        qWarning("%s refused: %s", qPrintable(name), qPrintable(result.Reason));
    return std::move(result.Reader);
}

std::unique_ptr<TSheetReader> TestSheetReader::openParts(const QString& name, const TParts& parts)
{
    // Data-driven slots write the same name once per row. Removing the former workbook first makes
    // sure that a row does not read the one before it.
    QFile::remove(path(name));
    if (!WriteZip(path(name), parts))
        return nullptr;
    return open(name);
}

void TestSheetReader::sharedTable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<TSheetCellKind>("kind");
    QTest::addColumn<QString>("text");
    struct TCase {
        const char* name;
        int row, column;
        TSheetCellKind kind;
        const char* text;
        bool xls = true;
    };
    using K = TSheetCellKind;
    // Rows count from 0 below the header, so row 0 is sheet row 2, and an offset of one against
    // the script's own row numbers is normal. Times are fractions of a day: 0.75 gives 18:00:00,
    // and the quarter in 43831.25 gives 06:00:00. Serial 60 is the 29 February 1900 that the 1900
    // date system counts although the day did not exist.
    const TCase cases[] = {
        {"text", 0, 0, K::Text, "甲"},
        {"shortest decimal, no exponent", 0, 1, K::Number, "0.0000001"},
        {"custom Chinese date format", 0, 2, K::Date, "2020-01-01"},
        {"Chinese built-in date id 31", 0, 3, K::Date, "2020-01-01"},
        {"serial 60 is 1900-02-29", 1, 0, K::Date, "1900-02-29"},
        {"time part of a date", 1, 1, K::Date, "2020-01-01 06:00:00"},
        {"time format", 1, 2, K::Time, "18:00:00"},
        {"Chinese built-in time id 32", 1, 3, K::Time, "12:00:00"},
        {"boolean", 2, 0, K::Boolean, "TRUE"},
        {"error cell", 2, 1, K::Error, ""},
        {"cached number result", 2, 2, K::Number, "3"},
        {"cached boolean result", 2, 3, K::Boolean, "FALSE"},
        {"cached error result", 3, 0, K::Error, ""},
        {"cached text result", 3, 1, K::Text, "ab"},
        {"integer", 3, 2, K::Number, "42"},
        {"negative", 3, 3, K::Number, "-1.5"},
        {"merged range top-left", 4, 0, K::Text, "合并"},
        {"merged range rest", 4, 1, K::Empty, ""},
        {"merged range end", 4, 2, K::Empty, ""},
        {"sparse row first", 5, 0, K::Text, "左"},
        {"sparse row gap", 5, 1, K::Empty, ""},
        {"sparse row placed by reference", 5, 3, K::Text, "右"},
        {"blank row", 6, 0, K::Empty, ""},
        {"last row", 7, 0, K::Text, "末"},
    };
    // ownscan.xls is table.xls as read by our own scan alone, where FreeXL gives up.
    for (const char* file : {"table.xlsx", "table.xls", "ownscan.xls"})
        for (const TCase& c : cases)
            if (c.xls || QByteArray(file).endsWith("xlsx"))
                QTest::addRow("%s: %s", file, c.name) << file << c.row << c.column << c.kind << QString::fromUtf8(c.text);
}

void TestSheetReader::sharedTable()
{
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(TSheetCellKind, kind);
    QFETCH(QString, text);
    auto reader = open(file);
    QVERIFY(reader);
    bool more = reader->First();
    // Stops as soon as the reader has no further row. The check after the loop then fails, instead
    // of the comparisons running on whatever cells were read last.
    for (int r = 0; more && r < row; ++r)
        more = reader->Next();
    QVERIFY(more);
    QCOMPARE(reader->RowIndex(), row);
    // A row has as many cells as the table has columns even when the sheet stores fewer: the row
    // with 左 and 右 has two cells in the file and reads as four, with empty ones between.
    QCOMPARE(reader->Cells().size(), 4);
    QCOMPARE(reader->Cell(column).Text(), text);
    QCOMPARE(reader->Cell(column).Kind, kind);
}

void TestSheetReader::headerAndShape_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "table.xlsx";
    QTest::newRow("xls") << "table.xls";
    QTest::newRow("xls by our own scan") << "ownscan.xls";
}

void TestSheetReader::headerAndShape()
{
    QFETCH(QString, file);
    auto reader = open(file);
    QVERIFY(reader);
    QCOMPARE(reader->SheetNames(), (QStringList{"表1", "第二"}));
    // Trimmed, an empty header named by its column, a repeated one suffixed.
    QCOMPARE(reader->ColumnNames(), (QStringList{"名称", "F2", "名称1", "日期"}));
    // Sheet rows 2 to 9, the header not counted but the blank row before 末 included. The loop
    // below must arrive at the same number, since a caller may size its work by RowCount.
    QCOMPARE(reader->RowCount(), 8);
    int rows = 0;
    for (bool more = reader->First(); more; more = reader->Next())
        ++rows;
    QCOMPARE(rows, 8);
    QVERIFY(reader->AtEnd());
    QVERIFY(reader->Error().isEmpty());
}

void TestSheetReader::firstAgainRereads()
{
    auto reader = open("table.xlsx");
    QVERIFY(reader);
    QVERIFY(reader->First());
    while (reader->Next()) {
    }
    // The first pass runs to the end of the sheet, so this call has to go back to its start. Two
    // rows are checked, because a reader that restored only the current row would still pass on
    // the first.
    QVERIFY(reader->First());
    QCOMPARE(reader->Cell(0).Text(), QStringLiteral("甲"));
    QVERIFY(reader->Next());
    QCOMPARE(reader->Cell(0).Text(), QStringLiteral("1900-02-29"));
}

void TestSheetReader::xlsxStrings_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QString>("text");
    QTest::newRow("inline string") << QByteArray("<c r=\"A2\" t=\"inlineStr\"><is><t>内联</t></is></c>") << "内联";
    QTest::newRow("inline rich text without its phonetic run")
        << QByteArray("<c r=\"A2\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>东</t></r><r><t xml:space=\"preserve\"> 京</t></r>"
                      "<rPh sb=\"0\" eb=\"1\"><t>とう</t></rPh></is></c>")
        << "东 京";
    QTest::newRow("shared rich text") << QByteArray("<c r=\"A2\" t=\"s\"><v>1</v></c>") << "粗细";
    QTest::newRow("shared string escape") << QByteArray("<c r=\"A2\" t=\"s\"><v>2</v></c>") << "一\r二";
    // An index past the list gives an empty text and does not refuse the workbook, so one bad
    // reference costs one cell.
    QTest::newRow("shared string index out of range") << QByteArray("<c r=\"A2\" t=\"s\"><v>99</v></c>") << "";
    QTest::newRow("cached text result") << QByteArray("<c r=\"A2\" t=\"str\"><f>A1</f><v>结果</v></c>") << "结果";
    QTest::newRow("ISO date cell") << QByteArray("<c r=\"A2\" t=\"d\"><v>2021-03-04T05:06:07</v></c>") << "2021-03-04 05:06:07";
}

void TestSheetReader::xlsxStrings()
{
    QFETCH(QByteArray, cell);
    QFETCH(QString, text);
    // The cells refer to these items by position: 0 is the header, 1 two formatted runs to be
    // joined as 粗细 without the phonetic x, and 2 a text in which _x000D_ stands for a carriage
    // return. Inserting an item would shift the indexes used in the data rows.
    const QByteArray strings = "<si><t>头</t></si><si><r><t>粗</t></r><r><t>细</t></r><rPh><t>x</t></rPh></si>"
                               "<si><t>一_x000D_二</t></si>";
    auto reader = openParts("strings.xlsx",
                            MinimalXlsx("<dimension ref=\"A1:A2\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                        "<row r=\"2\">" + cell + "</row></sheetData>",
                                        {}, strings));
    QVERIFY(reader);
    QCOMPARE(reader->ColumnNames(), QStringList{"头"});
    QVERIFY(reader->First());
    QCOMPARE(reader->Cell(0).Text(), text);
}

void TestSheetReader::xlsxDates1904()
{
    // The last argument switches the workbook to the 1904 system, where serial 0 is 1904-01-01.
    // Serial 1.5 is then noon on the day after.
    auto reader = openParts("dates1904.xlsx",
                            MinimalXlsx("<dimension ref=\"A1:A3\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                                        "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>0</v></c></row>"
                                        "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>1.5</v></c></row></sheetData>",
                                        "<xf numFmtId=\"14\"/>", {}, "<workbookPr date1904=\"1\"/>"));
    QVERIFY(reader);
    QVERIFY(reader->First());
    QCOMPARE(reader->Cell(0).Text(), QStringLiteral("1904-01-01"));
    QVERIFY(reader->Next());
    QCOMPARE(reader->Cell(0).Text(), QStringLiteral("1904-01-02 12:00:00"));
}

void TestSheetReader::xlsxIsoValues_data()
{
    // A t="d" cell: dates, date-times and times alone; the serial is the 1900 system's.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<TSheetCellKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("serial");
    using K = TSheetCellKind;
    QTest::newRow("date") << QByteArray("2020-01-01") << K::Date << "2020-01-01" << 43831.0;
    QTest::newRow("date-time") << QByteArray("2020-01-01T06:00:00") << K::Date << "2020-01-01 06:00:00" << 43831.25;
    QTest::newRow("midnight shows no time") << QByteArray("2020-01-01T00:00:00Z") << K::Date << "2020-01-01" << 43831.0;
    // Only the text is rounded to the second. The cell's number keeps the 0.6 seconds, and the
    // blanks around the value are ignored.
    QTest::newRow("fraction rounds to the second") << QByteArray(" 2020-01-01T06:00:00.6 ") << K::Date << "2020-01-01 06:00:01"
                                                   << 43831.0 + (6 * 3600 + 0.6) / 86400;
    QTest::newRow("zone offset, clock time as written") << QByteArray("2020-01-01T06:00:00+08:00") << K::Date
                                                        << "2020-01-01 06:00:00" << 43831.25;
    QTest::newRow("time alone") << QByteArray("10:10:10") << K::Time << "10:10:10" << (10 * 3600 + 10 * 60 + 10) / 86400.0;
    QTest::newRow("time without seconds") << QByteArray("12:00") << K::Time << "12:00:00" << 0.5;
    // Serial 60 belongs to the 29 February that did not exist, so the last of February is 59 and
    // the first of March is 61. Counting down from 1900-01-01 as 1, 1899-12-31 would be 0, and the
    // row for the day before it gives -1.
    QTest::newRow("last day before the phantom leap day") << QByteArray("1900-02-28") << K::Date << "1900-02-28" << 59.0;
    QTest::newRow("first day after it") << QByteArray("1900-03-01") << K::Date << "1900-03-01" << 61.0;
    QTest::newRow("before the first serial") << QByteArray("1899-12-30") << K::Date << "1899-12-30" << -1.0;
    // A value that is no valid date or time becomes an error cell with empty text, and the sheet
    // still opens. 2021 is not a leap year, and 24:00:00 is past the last hour.
    QTest::newRow("no such day") << QByteArray("2021-02-29") << K::Error << "" << 0.0;
    QTest::newRow("no such hour") << QByteArray("24:00:00") << K::Error << "" << 0.0;
    QTest::newRow("trailing words") << QByteArray("2021-01-01 noon") << K::Error << "" << 0.0;
    QTest::newRow("no value form at all") << QByteArray("yesterday") << K::Error << "" << 0.0;
}

void TestSheetReader::xlsxIsoValues()
{
    QFETCH(QByteArray, value);
    QFETCH(TSheetCellKind, kind);
    QFETCH(QString, text);
    QFETCH(double, serial);
    // The 1904 date system does not move a value written out in full.
    auto reader = openParts("iso.xlsx",
                            MinimalXlsx("<dimension ref=\"A1:A2\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                                        "<row r=\"2\"><c r=\"A2\" t=\"d\" s=\"1\"><v>" + value + "</v></c></row></sheetData>",
                                        "<xf numFmtId=\"14\"/>", {}, "<workbookPr date1904=\"1\"/>"));
    QVERIFY(reader);
    QVERIFY(reader->First());
    QCOMPARE(reader->Cell(0).Kind, kind);
    QCOMPARE(reader->Cell(0).Text(), text);
    // The serials are sums of fractions, so they are compared with a tolerance of 1e-9 days, which
    // is less than a tenth of a millisecond.
    QVERIFY(qAbs(reader->Cell(0).Number - serial) < 1e-9);
}

void TestSheetReader::xlsxChineseBuiltIns_data()
{
    QTest::addColumn<int>("formatId");
    QTest::addColumn<QString>("text");
    for (int id : {27, 28, 29, 30, 31, 36, 50, 51, 52, 53, 54, 57, 58})
        QTest::addRow("date id %d", id) << id << "2020-01-01";
    for (int id : {32, 33, 34, 35, 55, 56})
        QTest::addRow("time id %d", id) << id << "12:00:00";
    // The neighbours of the date ranges, 37 and 59, must stay plain numbers. They keep a list of
    // ids from being widened into a range that takes in too much.
    QTest::addRow("id 37 is a number format") << 37 << "0.5";
    QTest::addRow("id 59 is a number format") << 59 << "0.5";
}

void TestSheetReader::xlsxChineseBuiltIns()
{
    QFETCH(int, formatId);
    QFETCH(QString, text);
    // The expected text decides the value written: 43831 where a date is wanted and 0.5 otherwise.
    // The two number rows thus get 0.5 as well, and would read as 12:00:00 if their id were taken
    // for a time.
    const bool date = text.startsWith(u"2020");
    const QByteArray value = date ? "43831" : "0.5";
    auto reader = openParts("builtin.xlsx",
                            MinimalXlsx("<dimension ref=\"A1:A2\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                                        "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>" + value + "</v></c></row></sheetData>",
                                        "<xf numFmtId=\"" + QByteArray::number(formatId) + "\"/>"));
    QVERIFY(reader);
    QVERIFY(reader->First());
    QCOMPARE(reader->Cell(0).Text(), text);
}

void TestSheetReader::xlsxExtentWithoutDimension()
{
    // A dimension of one cell, rows and cells without references: the extent comes from the rows.
    auto reader = openParts("nodim.xlsx",
                            MinimalXlsx("<dimension ref=\"A1\"/><sheetData><row><c t=\"inlineStr\"><is><t>a</t></is></c>"
                                        "<c t=\"inlineStr\"><is><t>b</t></is></c></row>"
                                        "<row><c><v>1</v></c><c r=\"C2\"><v>3</v></c></row>"
                                        "<row r=\"4\"><c r=\"B4\"><v>4</v></c></row></sheetData>"));
    QVERIFY(reader);
    // The header has two cells, but C2 makes the table three columns wide, so the third gets a
    // generated name. In the second row the cell without a reference goes to A, and the next one
    // names C, which leaves B empty.
    QCOMPARE(reader->ColumnNames(), (QStringList{"a", "b", "F3"}));
    // The second row has no reference and follows the first as row 2. The next one says 4, so row
    // 3 is supplied as a blank row between them: rows 2, 3 and 4 make three.
    QCOMPARE(reader->RowCount(), 3);
    QVERIFY(reader->First());
    QCOMPARE(reader->Cell(0).Text(), QStringLiteral("1"));
    QCOMPARE(reader->Cell(1).Kind, TSheetCellKind::Empty);
    QCOMPARE(reader->Cell(2).Text(), QStringLiteral("3"));
    QVERIFY(reader->Next());
    QCOMPARE(reader->Cell(0).Kind, TSheetCellKind::Empty);
    QVERIFY(reader->Next());
    QCOMPARE(reader->Cell(1).Text(), QStringLiteral("4"));
    QVERIFY(!reader->Next());
}

void TestSheetReader::xlsxDamageWhileStreaming()
{
    // The sheet breaks off after its third row: the rows before it read, then the damage is told.
    auto reader = openParts("cut.xlsx",
                            MinimalXlsx("<dimension ref=\"A1:A5\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                        "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c>"));
    QVERIFY(reader);
    QVERIFY2(reader->First(), qPrintable(reader->Error()));
    QCOMPARE(reader->Cell(0).Text(), QStringLiteral("2"));
    // The third row is not given, since its end never comes. Next() returns false here just as at
    // a normal end, and only Error() tells the two apart, so a caller has to look at it after its
    // loop.
    QVERIFY(!reader->Next());
    QVERIFY(!reader->Error().isEmpty());
}

void TestSheetReader::xlsxOverstatedDimension_data()
{
    QTest::addColumn<QByteArray>("dimension");
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("padding"); // formatted blank rows after the last value
    QTest::newRow("the whole sheet claimed, read alone") << QByteArray("A1:XFD1048576") << 0 << 0;
    QTest::newRow("the whole sheet claimed, read on threads") << QByteArray("A1:XFD1048576") << 3 << 0;
    // Twenty columns by 4,000,000 rows claim 80 million cells, while a handful are present. The
    // claim alone must not refuse the workbook.
    QTest::newRow("all rows of twenty columns, past the cell limit") << QByteArray("A1:T4000000") << 0 << 0;
    QTest::newRow("within the limits, wider than the header, read alone") << QByteArray("A1:Z100000") << 0 << 0;
    QTest::newRow("within the limits, wider than the header, read on threads") << QByteArray("A1:Z100000") << 3 << 0;
    QTest::newRow("within the limits, as wide as the header") << QByteArray("A1:C100000") << 0 << 0;
    QTest::newRow("within the limits, as wide as the header, read on threads") << QByteArray("A1:C100000") << 3 << 0;
    // Rows still being parsed ahead on the threads when the cells are counted.
    QTest::newRow("wider than the header, many pieces, read on threads") << QByteArray("A1:Z100000") << 3 << 60000;
    QTest::newRow("the whole sheet claimed, many pieces, read on threads") << QByteArray("A1:XFD1048576") << 3 << 60000;
}

// A dimension that claims more than the cells present: the used range comes
// from the cells that hold a value. A blank row is given only before a
// filled one; formatted blanks widen nothing.
void TestSheetReader::xlsxOverstatedDimension()
{
    QFETCH(QByteArray, dimension);
    QFETCH(int, workers);
    QFETCH(int, padding);
    // Column B gets no header, so it is named F2. The header in C keeps the table three columns
    // wide, although the rows below have values in A only.
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>名</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>值</t></is></c></row>";
    for (int r : {2, 3, 5})
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r)
            + "</v></c></row>";
    // Puts a formatted blank as row 4 before row 5. It is read, as an empty row, because a filled
    // row follows it.
    rows.replace("<row r=\"5\">", "<row r=\"4\"><c r=\"A4\" s=\"1\"/></row><row r=\"5\">");
    // None of these trailing rows holds a value. Were formatting counted, Z6 would widen the table
    // to 26 columns, and the rows up to 99999 would lengthen it.
    rows += "<row r=\"6\"><c r=\"A6\" s=\"1\"/><c r=\"Z6\" s=\"1\"/></row><row r=\"7\"/>";
    for (int r = 8; r < 8 + padding; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"B" + QByteArray::number(r) + "\" s=\"1\"/></row>";
    rows += "<row r=\"99999\" s=\"1\"/>";
    QVERIFY(WriteZip(path("overstated.xlsx"), MinimalXlsx("<dimension ref=\"" + dimension + "\"/><sheetData>" + rows + "</sheetData>")));
    SetXlsxRowWorkers(workers);
    const TSheetOpenResult opened = OpenSheetReader(path("overstated.xlsx"));
    // Set back before the checks, because a failing QVERIFY returns from the slot at once and
    // would leave the worker count for all the slots after it.
    SetXlsxRowWorkers(-1);
    QVERIFY2(opened.Reader, qPrintable(opened.Reason));
    QCOMPARE(opened.Reader->ColumnNames(), (QStringList{"名", "F2", "值"}));
    QStringList values;
    for (bool more = opened.Reader->First(); more; more = opened.Reader->Next())
        values << opened.Reader->Cell(0).Text();
    // Rows 2, 3 and 5 hold their own number, and the blank is row 4. The rows from 6 on are
    // dropped, which leaves the four rows that RowCount reports.
    QCOMPARE(values, (QStringList{"2", "3", "", "5"}));
    QVERIFY(opened.Reader->Error().isEmpty());
    QCOMPARE(opened.Reader->RowCount(), 4);
    // Read again from the top: the same rows.
    values.clear();
    for (bool more = opened.Reader->First(); more; more = opened.Reader->Next())
        values << opened.Reader->Cell(0).Text();
    QCOMPARE(values, (QStringList{"2", "3", "", "5"}));
}

void TestSheetReader::xlsxHostileParts_data()
{
    // Each part small once compressed and costly to parse without bounds; each
    // is refused with the open-error message, quickly and in bounded memory.
    QTest::addColumn<QString>("part");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("reason");
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray deep = repeated("<x>", 6000000);
    QTest::newRow("six million nested elements in the sheet")
        << "xl/worksheets/sheet1.xml" << "<worksheet xmlns=\"" + ns + "\"><sheetData>" + deep + "</sheetData></worksheet>"
        << "nested deeper";
    // Three hundred levels that are never closed, with the sheet broken off after them. The
    // expected reason is the depth and not the missing end tags, so the depth must be noticed on
    // the way down.
    QTest::newRow("nested elements inside a cell")
        << "xl/worksheets/sheet1.xml"
        << "<worksheet xmlns=\"" + ns + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + repeated("<r>", 300)
        << "nested deeper";
    QTest::newRow("nested elements in the shared strings")
        << "xl/sharedStrings.xml" << "<sst xmlns=\"" + ns + "\"><si>" + deep + "</si></sst>" << "nested deeper";
    QTest::newRow("nested elements in the workbook")
        << "xl/workbook.xml" << "<workbook xmlns=\"" + ns + "\">" + deep + "</workbook>" << "nested deeper";
    // 72 MiB of blanks in one string, which packs to very little. The limit has to count the
    // inflated characters, blanks among them.
    QTest::newRow("a run of blanks inside one string, past the texts' limit")
        << "xl/sharedStrings.xml" << "<sst xmlns=\"" + ns + "\"><si><t>" + QByteArray(72 << 20, ' ') + "</t></si></sst>"
        << "shared strings are too large";
    // 3,145,728 items without any text. A limit on the size of the texts would not see them, so
    // the number of items has a limit of its own.
    QTest::newRow("more empty strings than the count limit")
        << "xl/sharedStrings.xml" << "<sst xmlns=\"" + ns + "\">" + repeated("<si/>", 3 << 20) + "</sst>"
        << "too many shared strings";
    QByteArray declarations;
    for (int i = 0; i < 100; ++i)
        declarations += " xmlns:p" + QByteArray::number(i) + "=\"" + ns + "\"";
    // Each prefixed name is looked up among the declarations in force: their number is bounded.
    QTest::newRow("a hundred namespace declarations in force")
        << "xl/worksheets/sheet1.xml"
        << "<p0:worksheet" + declarations + "><p0:sheetData>" + repeated("<p0:row><p0:c><p0:v>1</p0:v></p0:c></p0:row>", 1000)
               + "</p0:sheetData></p0:worksheet>"
        << "namespace declarations";
    // The one reference to c stands for 100 times b, each of which is 1000 times a, and a has 1000
    // characters. That makes 100,000,000 characters from a few kilobytes, and the parser must stop
    // the expansion by itself.
    QTest::newRow("entities expanding a thousand-fold")
        << "xl/sharedStrings.xml"
        << "<!DOCTYPE sst [<!ENTITY a \"" + QByteArray(1000, 'a') + "\"><!ENTITY b \"" + repeated("&a;", 1000)
               + "\"><!ENTITY c \"" + repeated("&b;", 100) + "\">]><sst xmlns=\"" + ns + "\"><si><t>&c;</t></si></sst>"
        << "amplification";
}

void TestSheetReader::xlsxHostileParts()
{
    QFETCH(QString, part);
    QFETCH(QByteArray, xml);
    QFETCH(QString, reason);
    {
        TParts parts = MinimalXlsx("<dimension ref=\"A1:A2\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                   "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row></sheetData>",
                                   {}, "<si><t>名</t></si>");
        // Starts from a workbook that would open and replaces one part, so the refusal can come
        // only from that part. A name that matches none would leave the workbook readable, and the
        // check for the reason would fail.
        for (auto& p : parts)
            if (p.first == part)
                p.second = xml;
        // On the first row there is no earlier workbook and removing it fails, which is accepted
        // as long as the name is free.
        QVERIFY(QFile::remove(path("hostile.xlsx")) || !QFile::exists(path("hostile.xlsx")));
        QVERIFY(WriteZip(path("hostile.xlsx"), parts, 1));
    }
    xml = QByteArray(); // the child starts from a small process
    // Less than 1 MiB on disk. The size of the file gives no hint of what it costs to parse, which
    // is why the bounds must hold while it is inflated.
    QVERIFY(QFileInfo(path("hostile.xlsx")).size() < 1 << 20);
    // The row parser that works alone and the one on three threads take different paths, and each
    // has to refuse for the same reason within the same memory. Every round starts a fresh child,
    // because the peak of a process never goes down.
    for (int workers : {0, 3}) {
        QString refusal;
        const long peakKb = readInChild(path("hostile.xlsx"), workers, &refusal);
        QVERIFY2(peakKb > 0, "the child did not end normally");
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        // The stated bound of the reader's peak memory.
        QVERIFY2(peakKb < PeakBoundKb, qPrintable(QStringLiteral("peak %1 KB").arg(peakKb)));
    }
    // Opened once more in this process, as the child hands back only the reason. The message for
    // the user is checked here.
    const TSheetOpenResult opened = OpenSheetReader(path("hostile.xlsx"));
    QVERIFY(!opened.Reader);
    QCOMPARE(opened.Message, SheetOpenErrorText(path("hostile.xlsx")));
}

// A sheet large enough to be parsed in many pieces on worker threads reads
// exactly as when one thread reads it, whatever prefix the writer used; one
// the pieces cannot be parsed alone (an entity of the document's own) too.
void TestSheetReader::xlsxRowsOnThreads_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("doctype");
    QTest::addColumn<QByteArray>("special"); // a cell text of each tenth row
    QTest::addColumn<QByteArray>("declare");  // more declarations on the root
    QTest::addColumn<QByteArray>("attrs");    // more attributes on the first cell of each tenth row
    // The text contains a row end in escaped form, which must come back as text and not be taken
    // for the place where a row stops.
    QTest::newRow("plain") << QByteArray() << QByteArray() << QByteArray("a&lt;/row&gt;b") << QByteArray() << QByteArray();
    QTest::newRow("prefixed") << QByteArray("x:") << QByteArray() << QByteArray("&#x4E2D;") << QByteArray() << QByteArray();
    QTest::newRow("own entity") << QByteArray() << QByteArray("<!DOCTYPE x:worksheet [<!ENTITY e \"实体\">]>")
                                << QByteArray("&e;") << QByteArray() << QByteArray();
    // Here the row end stands unescaped inside CDATA. A search for the tag alone finds it, so
    // cutting the part there would break a row in two; the result still has to equal the reading
    // on one thread.
    QTest::newRow("row end inside CDATA") << QByteArray() << QByteArray() << QByteArray("<![CDATA[c</row>d]]>")
                                          << QByteArray() << QByteArray();
    // A prefixed attribute is not the cell's own: t="s" under another prefix leaves an inline text.
    QTest::newRow("prefixed attributes") << QByteArray() << QByteArray() << QByteArray("p")
                                         << QByteArray(" xmlns:o=\"urn:other\"")
                                         << QByteArray(" o:t=\"s\" x:r=\"Z9\" o:s=\"1\"");
    // Character references and white space in attributes have to be resolved before the value is
    // used: s becomes a 1 followed by a tab, and the line break inside r turns into a blank
    // between A and 1.
    QTest::newRow("references and blanks in an attribute")
        << QByteArray() << QByteArray() << QByteArray("q") << QByteArray() << QByteArray(" s=\"&#49;&#x9;\" r=\"&#65;\n1\"");
    QTest::newRow("as Excel writes it")
        << QByteArray() << QByteArray() << QByteArray("e")
        << QByteArray(" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
                      " xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" mc:Ignorable=\"x14ac\"")
        << QByteArray(" x14ac:dyDescent=\"0.25\"");
    // Tags that libxml2 leaves to expat: more attributes than rows have, and a tag longer than it parses.
    QByteArray manyAttributes;
    for (int i = 0; i < 100; ++i)
        manyAttributes += " b" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    QTest::newRow("a hundred attributes") << QByteArray() << QByteArray() << QByteArray("m") << QByteArray()
                                          << manyAttributes;
    QTest::newRow("a tag of 20 KiB") << QByteArray() << QByteArray() << QByteArray("l") << QByteArray()
                                     << " b=\"" + QByteArray(20 * 1024, 'v') + "\"";
    // Namespaces that only one of the two parsers questions: the rows read the same.
    QTest::newRow("relative namespace") << QByteArray("q:") << QByteArray() << QByteArray("r")
                                        << QByteArray(" xmlns:q=\"relative\"") << QByteArray();
    QTest::newRow("one namespace under two prefixes")
        << QByteArray() << QByteArray() << QByteArray("s") << QByteArray(" xmlns:o=\"urn:o\" xmlns:u=\"urn:o\"")
        << QByteArray(" o:a=\"1\" u:a=\"2\"");
}

void TestSheetReader::xlsxRowsOnThreads()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, doctype);
    QFETCH(QByteArray, special);
    QFETCH(QByteArray, declare);
    QFETCH(QByteArray, attrs);
    const QByteArray p = prefix;
    QByteArray rows;
    rows += "<" + p + "row r=\"1\"><" + p + "c r=\"A1\" t=\"inlineStr\"><" + p + "is><" + p + "t>名称</" + p + "t></" + p
        + "is></" + p + "c><" + p + "c r=\"B1\" t=\"s\"><" + p + "v>0</" + p + "v></" + p + "c><" + p
        + "c r=\"C1\" t=\"inlineStr\"><" + p + "is><" + p + "t>数</" + p + "t></" + p + "is></" + p + "c></" + p + "row>";
    const int last = 9000;
    for (int r = 2; r <= last; ++r) {
        // Every third row leaves out its reference, every seventh is missing altogether.
        if (r % 7 == 0)
            continue;
        // A row without a reference is placed right after the row before it. Row 9 may leave its
        // own out because row 8 is there; row 15 may not, because 14 is missing and it would land
        // on 14.
        const QByteArray ref = (r % 3 == 0 && (r - 1) % 7 != 0) ? QByteArray() : " r=\"" + QByteArray::number(r) + "\"";
        rows += "<" + p + "row" + ref + ">";
        rows += "<" + p + "c t=\"inlineStr\"" + (r % 10 == 0 ? attrs : QByteArray()) + "><" + p + "is><" + p + "t>"
            + (r % 10 == 0 ? special : "t" + QByteArray::number(r))
            + "</" + p + "t></" + p + "is></" + p + "c>";
        // Shared string 0 is 甲 and 1 is 乙, so even rows read 甲. Every fifth row has no third cell,
        // which must come out as an empty one.
        rows += "<" + p + "c t=\"s\"><" + p + "v>" + QByteArray::number(r % 2) + "</" + p + "v></" + p + "c>";
        if (r % 5 != 0)
            rows += "<" + p + "c><" + p + "v>" + QByteArray::number(r * 1.5) + "</" + p + "v></" + p + "c>";
        rows += "</" + p + "row>";
    }
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    TParts parts = MinimalXlsx(QByteArray(), QByteArray(), "<si><t>甲</t></si><si><t>乙</t></si>");
    // Replaces the whole sheet part, since the root element needs the document type, the prefixes
    // and the declarations of the row under test. The namespace is bound both to x and as the
    // default, so the elements mean the same with and without a prefix.
    for (auto& part : parts)
        if (part.first == "xl/worksheets/sheet1.xml")
            part.second = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doctype + "<x:worksheet xmlns:x=\"" + ns
                + "\" xmlns=\"" + ns + "\"" + declare + "><" + p + "dimension ref=\"A1:C" + QByteArray::number(last) + "\"/><" + p
                + "sheetData>" + rows + "</" + p + "sheetData><" + p + "mergeCells count=\"0\"/></x:worksheet>";
    QVERIFY(WriteZip(path("threads.xlsx"), parts));

    // A failed check inside the lambda returns from the lambda only, and the slot goes on. The
    // list is then too short and the comparison of its size fails below, so no failure is lost.
    auto readAll = [&](int workers, QStringList* out) {
        SetXlsxRowWorkers(workers);
        TSheetOpenResult opened = OpenSheetReader(path("threads.xlsx"));
        SetXlsxRowWorkers(-1);
        QVERIFY2(opened.Reader, qPrintable(opened.Reason));
        TSheetReader& reader = *opened.Reader;
        // Column names and row count share the first line, so a difference between the two ways of
        // reading shows there as well as in the rows.
        out->append(reader.ColumnNames().join(u'|') + QString::number(reader.RowCount()));
        for (int pass = 0; pass < 2; ++pass) // First() reads again from the top
            for (bool more = reader.First(); more; more = reader.Next()) {
                QString line;
                for (const TSheetCell& c : reader.Cells())
                    line += QString::number(int(c.Kind)) + u':' + c.Text() + u';';
                out->append(line);
            }
        QVERIFY2(reader.Error().isEmpty(), qPrintable(reader.Error()));
    };
    QStringList alone, threaded;
    readAll(0, &alone);
    readAll(3, &threaded);
    // One line for the header and 8999 rows read twice, 17999 in all. The rows left out of the
    // sheet are counted, because they are given as blank ones.
    QCOMPARE(alone.size(), 1 + 2 * (last - 1));
    QCOMPARE(threaded, alone);
    QCOMPARE(alone[0], QStringLiteral("名称|甲|数") + QString::number(last - 1));
    // Sheet row r of the first pass is at index 1 + (r - 2). The number before each colon is the
    // cell's kind: 1 for text, 2 for a number and 0 for empty. Row 4 has the text t4, the string
    // with index 0 and 4 * 1.5 = 6.
    QCOMPARE(alone[1 + (4 - 2)], QStringLiteral("1:t4;1:甲;2:6;")); // sheet row 4
    QCOMPARE(alone[1 + (7 - 2)], QStringLiteral("0:;0:;0:;"));       // row 7 left out
    // The tenth row carries the special text and the extra attributes. Equal lists alone would
    // also pass if both ways lost the text, so it is checked here that something was read.
    const QString special10 = alone[1 + (10 - 2)].section(u';', 0, 0);
    QVERIFY2(special10.startsWith(u"1:") && special10.size() > 2, qPrintable(special10));
}

void TestSheetReader::xlsxRowAcrossChunks_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("longTag"); // the long cell's start tag longer than many chunks too
    QTest::newRow("read alone") << 0 << false;
    QTest::newRow("read on threads") << 3 << false;
    QTest::newRow("a long tag, read alone") << 0 << true;
    QTest::newRow("a long tag, read on threads") << 3 << true;
}

// A row longer than a chunk of the inflated part, its column B met again
// after the chunk's end: the row keeps its cells from both chunks, and the
// later B.
void TestSheetReader::xlsxRowAcrossChunks()
{
    QFETCH(int, workers);
    QFETCH(bool, longTag);
    const QByteArray longText(200000, 'x');
    // Makes the start tag of the long cell 700 KiB long, so a chunk can end within a tag and not
    // only within the text after it.
    const QByteArray longAttribute = longTag ? " x=\"" + QByteArray(700 * 1024, 'a') + "\"" : QByteArray();
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>名</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>文</t></is></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>值</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>先</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t>乙</t></is></c>"
        "<c r=\"C2\" t=\"inlineStr\"" + longAttribute + "><is><t>" + longText + "</t></is></c><c r=\"B2\"><v>7</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>三</t></is></c><c r=\"C3\"><v>3</v></c></row>";
    QVERIFY(WriteZip(path("across.xlsx"), MinimalXlsx("<dimension ref=\"A1:C3\"/><sheetData>" + rows + "</sheetData>")));
    // The rows are read again from the top by First(): the workers hold till the end.
    SetXlsxRowWorkers(workers);
    const TSheetOpenResult opened = OpenSheetReader(path("across.xlsx"));
    // The results are gathered in locals and checked only after the worker count has been set
    // back, because a failing check leaves the slot at once.
    QStringList lines;
    QString error;
    if (opened.Reader) {
        TSheetReader& reader = *opened.Reader;
        for (bool more = reader.First(); more; more = reader.Next()) {
            QString line;
            for (const TSheetCell& c : reader.Cells())
                line += QString::number(int(c.Kind)) + u':' + c.Text().left(3) + u':' + QString::number(c.Text().size())
                    + u';';
            lines << line;
        }
        error = reader.Error();
    }
    SetXlsxRowWorkers(-1);
    QVERIFY2(opened.Reader, qPrintable(opened.Reason));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Each cell is given as its kind, its first three characters and its length, which keeps
    // 200000 characters out of a failure message. Column B shows 7 and not 乙, since the later of
    // the two B2 cells counts, and row 3 has its empty B between A and C.
    QCOMPARE(lines, (QStringList{"1:先:1;2:7:1;1:xxx:200000;", "1:三:1;0::0;2:3:1;"}));
}

void TestSheetReader::xlsxStringsOnThreads_data()
{
    QTest::addColumn<QByteArray>("doctype");
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("special"); // one more item halfway, "%" standing for the prefix
    QTest::addColumn<QString>("text"); // its text; empty when the part is refused
    // Longer than a piece and then some: a cut falls inside it wherever the pieces begin.
    const QByteArray filler(400 * 1024, 'f');
    QTest::newRow("plain") << QByteArray() << QByteArray() << QByteArray("<si><t>a&lt;/si&gt;b</t></si>")
                           << QStringLiteral("a</si>b");
    QTest::newRow("prefixed") << QByteArray() << QByteArray("x:") << QByteArray("<%si><%t>&#x4E2D;</%t></%si>")
                              << QStringLiteral("中");
    QTest::newRow("own entity") << QByteArray("<!DOCTYPE x:sst [<!ENTITY e \"实体\">]>") << QByteArray("x:")
                                << QByteArray("<%si><%t>&e;</%t></%si>") << QStringLiteral("实体");
    QTest::newRow("item end inside CDATA") << QByteArray() << QByteArray()
                                           << "<si><t><![CDATA[c</si>" + filler + "]]></t></si>"
                                           << QStringLiteral("c</si>") + QString::fromLatin1(filler);
    // Past a mebibyte of texts the table takes room for all it may hold.
    const QByteArray large(1200 * 1024, 'g');
    QTest::newRow("more than a mebibyte of texts") << QByteArray() << QByteArray()
                                                   << "<si><t>" + large + "</t></si>" << QString::fromLatin1(large);
    // Both refused rows have a broken item in the middle of 30000 good ones. Workers that meet it
    // in some piece must end in the same refusal as the reading on one thread, with the same
    // words.
    QTest::newRow("damaged item") << QByteArray() << QByteArray() << QByteArray("<si><t>a</si>") << QString();
    QTest::newRow("undeclared prefix") << QByteArray() << QByteArray() << QByteArray("<X:si/>") << QString();
}

// Shared strings over many pieces read on worker threads give what the read
// alone gives, and so does every case the pieces cannot parse.
void TestSheetReader::xlsxStringsOnThreads()
{
    QFETCH(QByteArray, doctype);
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, special);
    QFETCH(QString, text);
    const int count = 30000;
    QByteArray items;
    for (int i = 0; i < count; ++i) {
        if (i == count / 2)
            items += special;
        const QByteArray n = QByteArray::number(i);
        // Five shapes take turns: runs with blanks to keep, a phonetic reading to leave out,
        // character references, an item without text, and a plain one. Any stretch of the list
        // contains them all, so wherever a piece is cut, each shape lies near a cut.
        switch (i % 5) {
        case 0:
            items += "<%si><%r><%rPr><%b/></%rPr><%t>粗</%t></%r><%r><%t xml:space=\"preserve\"> " + n
                + " </%t></%r></%si>";
            break;
        case 1:
            items += "<%si><%t>字" + n + "</%t><%rPh sb=\"0\" eb=\"1\"><%t>ジ</%t></%rPh><%phoneticPr fontId=\"1\"/></%si>";
            break;
        case 2:
            items += "<%si><%t>&amp;&#x4E2D;" + n + "</%t></%si>";
            break;
        case 3:
            items += "<%si/>";
            break;
        default:
            items += "<%si><%t>t" + n + "</%t></%si>";
            break;
        }
    }
    // All items, the special one included, are written with a percent sign where the prefix goes.
    // An empty prefix just removes it, so no item may use the sign as text.
    items.replace('%', prefix);
    QByteArray rows;
    // One row for each string: row r refers to string r - 1. Row 1 is the header and takes string
    // 0, so the data rows carry strings 1 to 30000.
    for (int r = 1; r <= count + 1; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c t=\"s\"><v>" + QByteArray::number(r - 1) + "</v></c></row>";
    TParts parts = MinimalXlsx("<dimension ref=\"A1:A" + QByteArray::number(count + 1) + "\"/><sheetData>" + rows
                                   + "</sheetData>",
                               QByteArray(), "<si/>");
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    for (auto& part : parts)
        if (part.first == "xl/sharedStrings.xml")
            part.second = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doctype + "<x:sst xmlns:x=\"" + ns
                + "\" xmlns=\"" + ns + "\" uniqueCount=\"" + QByteArray::number(count + 1) + "\">" + items + "</x:sst>";
    QVERIFY(WriteZip(path("strings.xlsx"), parts));

    auto readAll = [&](int workers, QStringList* out) {
        SetXlsxRowWorkers(workers);
        TSheetOpenResult opened = OpenSheetReader(path("strings.xlsx"));
        SetXlsxRowWorkers(-1);
        if (!opened.Reader) {
            // A refusal is recorded as a line rather than failed on the spot, so that the refusals
            // of both ways are compared like any other result.
            out->append(QStringLiteral("refused: ") + opened.Reason);
            return;
        }
        out->append(opened.Reader->ColumnNames().join(u'|'));
        for (bool more = opened.Reader->First(); more; more = opened.Reader->Next())
            out->append(opened.Reader->Cell(0).Text());
        QVERIFY2(opened.Reader->Error().isEmpty(), qPrintable(opened.Reader->Error()));
    };
    QStringList alone, threaded;
    readAll(0, &alone);
    readAll(3, &threaded);
    QCOMPARE(threaded, alone);
    if (text.isEmpty()) {
        QCOMPARE(alone.size(), 1);
        QVERIFY2(alone[0].startsWith(u"refused: damaged shared strings"), qPrintable(alone[0]));
        return;
    }
    QCOMPARE(alone.size(), 1 + count);
    const QStringList first = {QStringLiteral("字1"), QStringLiteral("&中2"), QString(), QStringLiteral("t4"),
                               QStringLiteral("粗 5 ")};
    // Line i of the list holds string i, because the header line takes the place of string 0. The
    // blanks at both ends of the number in 粗 5 are kept, as the run asks for it, and the empty
    // item still has its line.
    QCOMPARE(alone.mid(1, 5), first);
    // The special item was put before item 15000 and so has that index itself; the items after it
    // moved on by one.
    QCOMPARE(alone[count / 2], text);
}

void TestSheetReader::xls1904()
{
    auto reader = open("dates1904.xls");
    QVERIFY(reader);
    QVERIFY(reader->First());
    // The script wrote the serials 0 and 1 with the 1904 setting. In the 1900 system they would be
    // four years earlier.
    QCOMPARE(reader->Cell(0).Text(), QStringLiteral("1904-01-01"));
    QVERIFY(reader->Next());
    QCOMPARE(reader->Cell(0).Text(), QStringLiteral("1904-01-02"));
}

// Workbooks as Excel 5.0/95 and the programs after it wrote them, each read
// as the sample sheet: 名称 | 日期 over 甲 | 2020-01-01 and a duration.
void TestSheetReader::biffWorkbooks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("sheets");
    const QStringList one{QStringLiteral("表")};
    TBiffWriter biff5{false, 936}, biff8{true, 1200};
    auto workbook = [](const QByteArray& stream) { return compoundWithStreams({{QStringLiteral("Workbook"), stream}}); };
    const QByteArray newer = biff8.stream({{QStringLiteral("表"), biff8.sampleSheet()}});
    // The older stream of a dual workbook, with other texts.
    const QByteArray older = biff5.stream({{QStringLiteral("旧"), biff5.dimension(1, 1) + biff5.label(0, 0, QStringLiteral("旧"))}});

    QTest::newRow("BIFF5 in a Book stream")
        << compoundWithStreams({{QStringLiteral("Book"), biff5.stream({{QStringLiteral("表"), biff5.sampleSheet()}})}}) << one;
    // The sheet's BOF says BIFF8, but its records are laid out as BIFF5 like the globals. The
    // texts come out right only if the version of the globals decides.
    QTest::newRow("BIFF5 globals, BIFF8 sheet BOF")
        << workbook(biff5.stream({{QStringLiteral("表"), biff5.sampleSheet(), 0x0600}})) << one;
    // Both streams are complete workbooks. The older one holds a single cell with 旧, so picking it
    // changes the sheet name and the header at once. The next row has them the other way round, as
    // the choice must not depend on their order in the directory.
    QTest::newRow("Book and Workbook, the older first")
        << compoundWithStreams({{QStringLiteral("Book"), older}, {QStringLiteral("Workbook"), newer}}) << one;
    QTest::newRow("Book and Workbook, the newer first")
        << compoundWithStreams({{QStringLiteral("Workbook"), newer}, {QStringLiteral("Book"), older}}) << one;
    // The chart stands between the header and the data with its own BOF, DIMENSION and EOF. Its
    // size must not replace the sheet's, and its EOF must not end the sheet.
    QTest::newRow("chart embedded in the sheet, with its own DIMENSION")
        << workbook(biff8.stream({{QStringLiteral("表"), biff8.sampleSheet(biff8.chart())}})) << one;
    QTest::newRow("BIFF5 chart embedded in the sheet")
        << workbook(biff5.stream({{QStringLiteral("表"), biff5.sampleSheet(biff5.chart())}})) << one;
    QTest::newRow("DIMENSION claiming the whole grid")
        << workbook(biff8.stream({{QStringLiteral("表"), biff8.sampleSheet({}, 65536, 256)}})) << one;
    // The table comes from the first worksheet, not from the first sheet of the list. The names
    // still contain the chart sheet, in the order of the workbook.
    QTest::newRow("chart sheet before the worksheet")
        << workbook(biff8.stream({{QStringLiteral("图"), biff8.chartBody(), 0, true}, {QStringLiteral("表"), biff8.sampleSheet()}}))
        << QStringList{QStringLiteral("图"), QStringLiteral("表")};
    // FreeXL takes an empty record for the end of the stream and finds no sheet.
    QTest::newRow("empty record before the sheet list")
        << workbook(biff8.stream({{QStringLiteral("表"), biff8.sampleSheet()}}, record(0))) << one;
    // A shared string whose characters all go on in the next CONTINUE, after its flags byte.
    const QByteArray sst = record(0x00FC, le32(3) + le32(3) + le16(2) + '\0')
        + record(0x003C, QByteArray(1, '\x01') + QByteArray(reinterpret_cast<const char*>(u"名称"), 4) + le16(2) + '\x01'
                             + QByteArray(reinterpret_cast<const char*>(u"日期"), 4) + le16(1) + '\x01'
                             + QByteArray(reinterpret_cast<const char*>(u"甲"), 2));
    auto labelSst = [](quint16 row, quint16 column, quint32 index) {
        return record(0x00FD, le16(row) + le16(column) + le16(0) + le32(index));
    };
    // The first record ends after the count and flags of 名称, and the flags say one-byte
    // characters. The CONTINUE begins with a flags byte of its own, 1, and that one holds for the
    // characters after it. Reading on with the old flag would take four characters of half the
    // width and lose the place of the strings that follow.
    QTest::newRow("shared string starting in a CONTINUE")
        << workbook(biff8.stream({{QStringLiteral("表"), biff8.dimension(3, 2) + labelSst(0, 0, 0) + labelSst(0, 1, 1)
                                                          + labelSst(1, 0, 2) + biff8.number(1, 1, 1, 43831)
                                                          + biff8.number(2, 0, 2, 10.63206)}},
                                 sst))
        << one;
    // FreeXL cannot decode BIFF5 byte strings without a code page and gives up; they are Windows Latin.
    TBiffWriter noCodePage{false, 0};
    // The texts are single bytes of Latin-1, in which ß and Ä lie above 127. The sheet name S is
    // also what biffWorkbooks goes by to expect these texts instead of the Chinese ones.
    QTest::newRow("BIFF5 without a code page")
        << workbook(noCodePage.stream({{QStringLiteral("S"), noCodePage.sampleSheet({}, 3, 2, {"Name", "Straße", "Ä"})}}))
        << QStringList{QStringLiteral("S")};
}

void TestSheetReader::biffWorkbooks()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, sheets);
    // compoundWithStreams returns an empty array when it cannot find the entry to rewrite. This
    // keeps that from looking like a refusal by the reader.
    QVERIFY(!file.isEmpty());
    QVERIFY(writeBytes(path("biff.xls"), file));
    auto reader = open("biff.xls");
    QVERIFY(reader);
    QCOMPARE(reader->SheetNames(), sheets);
    const bool latin = sheets == QStringList{QStringLiteral("S")};
    QCOMPARE(reader->ColumnNames(), latin ? QStringList({"Name", "Straße"}) : QStringList({"名称", "日期"}));
    QCOMPARE(reader->RowCount(), 2);
    QVERIFY(reader->First());
    QCOMPARE(reader->Cell(0).Text(), latin ? QStringLiteral("Ä") : QStringLiteral("甲"));
    QCOMPARE(reader->Cell(1).Kind, TSheetCellKind::Date);
    QCOMPARE(reader->Cell(1).Text(), QStringLiteral("2020-01-01"));
    QVERIFY(reader->Next());
    // A duration keeps the kind Number although its text looks like a time. The cell next to it
    // has no record in the sheet and must still be there, as an empty one.
    QCOMPARE(reader->Cell(0).Kind, TSheetCellKind::Number);
    QCOMPARE(reader->Cell(0).Text(), QStringLiteral("255:10:10"));
    QCOMPARE(reader->Cell(1).Kind, TSheetCellKind::Empty);
    QVERIFY(!reader->Next());
    QVERIFY(reader->Error().isEmpty());
}

void TestSheetReader::biffWithoutWorksheet_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    TBiffWriter biff8;
    // The list is not empty here, but it has nothing to read a table from. The reason names that
    // case, so that it differs from a workbook whose list has no entries.
    QTest::newRow("only a chart sheet")
        << compoundWithStreams({{QStringLiteral("Workbook"), biff8.stream({{QStringLiteral("图"), biff8.chartBody(), 0, true}})}})
        << "no worksheet in the workbook, only chart or macro sheets";
    QTest::newRow("no sheet at all") << compoundWithStreams({{QStringLiteral("Workbook"), biff8.stream({})}})
                                     << "no worksheet in the workbook";
}

void TestSheetReader::biffWithoutWorksheet()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    QVERIFY(writeBytes(path("nosheet.xls"), file));
    const TSheetOpenResult result = OpenSheetReader(path("nosheet.xls"));
    QVERIFY(!result.Reader);
    QCOMPARE(result.Message, SheetOpenErrorText(path("nosheet.xls")));
    QCOMPARE(result.Reason, reason);
}

// A real workbook whose DIMENSION claims all 65536 x 256 cells holds five
// rows of two columns: that is its table.
// Shared strings across CONTINUE records read by our own scan as FreeXL reads them.
void TestSheetReader::xlsOwnSharedStrings()
{
    auto readAll = [&](const char* file, QStringList* out) {
        auto reader = open(file);
        QVERIFY(reader);
        out->append(reader->ColumnNames().join(u'|'));
        for (bool more = reader->First(); more; more = reader->Next())
            out->append(reader->Cell(0).Text() + u'|' + reader->Cell(1).Text());
    };
    QStringList freexl, own;
    readAll("strings.xls", &freexl);
    readAll("ownstrings.xls", &own);
    // The column names and the 3000 rows the script wrote. The workbook for our own scan has an
    // extra empty record for A2, so the equal lists also show that the cell's later record
    // replaces it.
    QCOMPARE(freexl.size(), 3001);
    QCOMPARE(own, freexl);
    QCOMPARE(own[2], QStringLiteral("字2|2"));
    QCOMPARE(own[3], QStringLiteral("latin 3|3"));
    // The script overwrote row 1500 with 5000 Chinese and 5000 Latin characters. At 15000 bytes or
    // more it cannot fit one record, so the scan has to join it across CONTINUE records, where the
    // width of the characters may change.
    QCOMPARE(own[1500], QString(5000, QChar(0x957F)) + QString(5000, u'x') + QStringLiteral("|1500"));
    QCOMPARE(own[3000], QStringLiteral("latin 3000|3000"));
}

void TestSheetReader::xlsOverstatedDimension()
{
    auto reader = open("overstated.xls");
    QVERIFY(reader);
    // The five rows start at the top of the sheet, so the first is taken as the header: its number
    // 0 becomes the column name "0", and four rows are left. The claimed grid of 65536 by 256
    // appears in neither.
    QCOMPARE(reader->ColumnNames(), (QStringList{"行0", "0"}));
    QCOMPARE(reader->RowCount(), 4);
    QVERIFY(reader->First());
    for (int r = 1; r < 4; ++r)
        QVERIFY(reader->Next());
    QCOMPARE(reader->Cell(0).Text(), QStringLiteral("行4"));
    QCOMPARE(reader->Cell(1).Text(), QStringLiteral("4"));
    QVERIFY(!reader->Next());
}

void TestSheetReader::durations_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    for (const char* file : {"durations.xlsx", "durations.xls"}) {
        int row = 0;
        // The row counts up with the cases because both writers put the first one right below the
        // header. Reordering the table moves the cells and the expectations together.
        for (const TDurationCase& c : DurationCases)
            QTest::addRow("%s: %s", file, c.code) << file << row++ << c.value << QString::fromUtf8(c.text);
    }
}

// Elapsed times are numbers, never dates, with the elapsed time as their text.
void TestSheetReader::durations()
{
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(double, value);
    QFETCH(QString, text);
    auto reader = open(file);
    QVERIFY(reader);
    QCOMPARE(reader->RowCount(), int(std::size(DurationCases)));
    bool more = reader->First();
    for (int r = 0; more && r < row; ++r)
        more = reader->Next();
    QVERIFY(more);
    QCOMPARE(reader->Cell(0).Kind, TSheetCellKind::Number);
    // The number stays the plain count of days from the sheet; only the text is turned into
    // elapsed time.
    QCOMPARE(reader->Cell(0).Number, value);
    QCOMPARE(reader->Cell(0).Text(), text);
}

void TestSheetReader::formatCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("cls");
    // The classes go through the data table as int, since only the cell kind is declared as a
    // metatype at the top. The slot converts the result the same way before comparing.
    const int none = int(TDateClass::None), date = int(TDateClass::Date), time = int(TDateClass::Time);
    QTest::newRow("Chinese date") << QStringLiteral("yyyy\"年\"m\"月\"d\"日\"") << date;
    QTest::newRow("locale and date") << QStringLiteral("[$-804]yyyy\"年\"m\"月\"") << date;
    QTest::newRow("month and day") << QStringLiteral("m/d") << date;
    // The letter m means minutes after an hour or before seconds, and months otherwise. This row
    // and the next try both neighbours, and m/d above is the case with neither.
    QTest::newRow("minutes after hours") << QStringLiteral("h:mm") << time;
    QTest::newRow("minutes before seconds") << QStringLiteral("mm:ss") << time;
    const int hours = int(TDateClass::ElapsedHours), minutes = int(TDateClass::ElapsedMinutes),
              seconds = int(TDateClass::ElapsedSeconds);
    QTest::newRow("elapsed hours") << QStringLiteral("[h]:mm:ss") << hours;
    QTest::newRow("elapsed hours, two digits") << QStringLiteral("[HH]:mm") << hours;
    QTest::newRow("elapsed minutes") << QStringLiteral("[mm]:ss") << minutes;
    QTest::newRow("elapsed seconds") << QStringLiteral("[ss].00") << seconds;
    QTest::newRow("elapsed with literal text") << QStringLiteral("[h]\"小时\"mm\"分\"") << hours;
    QTest::newRow("elapsed after colour and locale") << QStringLiteral("[Red][$-804][h]:mm") << hours;
    // A bracketed hour outweighs any date letters beside it, so a value in this format is never
    // turned into a calendar date.
    QTest::newRow("elapsed beside date letters is no date") << QStringLiteral("d \"days\" [h]:mm") << hours;
    QTest::newRow("condition is no elapsed time") << QStringLiteral("[>=100]0") << none;
    QTest::newRow("am/pm") << QStringLiteral("h AM/PM") << time;
    QTest::newRow("date and time") << QStringLiteral("yyyy-mm-dd hh:mm") << date;
    QTest::newRow("General") << QStringLiteral("General") << none;
    // From here on the date letters are present but do not count: within quotes, inside a colour
    // name, after a backslash, as part of an exponent, or after an underscore, where the letter
    // only gives the width of a gap. In the last row they stand in the second section, and the
    // first one alone decides.
    QTest::newRow("quoted letters") << QStringLiteral("0.00\"ymd\"") << none;
    QTest::newRow("colour") << QStringLiteral("[Red]0.00") << none;
    QTest::newRow("escaped letter") << QStringLiteral("0\\d") << none;
    QTest::newRow("exponent") << QStringLiteral("0.00E+00") << none;
    QTest::newRow("padding letter") << QStringLiteral("0_m") << none;
    QTest::newRow("second section ignored") << QStringLiteral("0;yyyy") << none;
}

void TestSheetReader::formatCodes()
{
    QFETCH(QString, code);
    QFETCH(int, cls);
    QCOMPARE(int(ClassifyFormatCode(code)), cls);
}

void TestSheetReader::serials_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("text");
    QTest::newRow("serial 1") << 1.0 << false << "1900-01-01";
    QTest::newRow("serial 59") << 59.0 << false << "1900-02-28";
    QTest::newRow("serial 60") << 60.0 << false << "1900-02-29";
    QTest::newRow("serial 61") << 61.0 << false << "1900-03-01";
    // The last fraction of a second rounds up to 24:00, which has to carry into the date. The text
    // shows 2 January without a time, not 1 January with 24:00:00.
    QTest::newRow("rounds up to the next day") << 43831.999999999 << false << "2020-01-02";
    QTest::newRow("last day") << 2958465.0 << false << "9999-12-31";
    // One past 9999-12-31. A serial outside the calendar falls back to its number as text, and so
    // does a negative one.
    QTest::newRow("past the last day") << 2958466.0 << false << "2958466";
    QTest::newRow("negative") << -1.0 << false << "-1";
    QTest::newRow("1904 serial 0") << 0.0 << true << "1904-01-01";
    // 1904-01-01 is 0 and the four years to 1908-01-01 have 1461 days, one of them a leap day, so
    // 1462 is the day after.
    QTest::newRow("1904 serial 1462") << 1462.0 << true << "1908-01-02";
}

void TestSheetReader::serials()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QString, text);
    QCOMPARE(NumberCell(serial, TDateClass::Date, date1904).Text(), text);
}

void TestSheetReader::durationTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("cls");
    QTest::addColumn<QString>("text");
    const int hours = int(TDateClass::ElapsedHours), seconds = int(TDateClass::ElapsedSeconds);
    QTest::newRow("zero") << 0.0 << hours << "0:00:00";
    // 0.999999999 days are 86399.9999 seconds, which round to 86400. The carry has to go through
    // to the hours and give 24:00:00.
    QTest::newRow("rounds to the second") << 0.999999999 << hours << "24:00:00";
    QTest::newRow("past 9999-12-31 still a duration") << 3000000.0 << hours << "72000000:00:00";
    // -0.000001 days are about -0.09 seconds and round to 0. The sign must go with them, as -0
    // would not be a duration.
    QTest::newRow("less than half a second below zero") << -0.000001 << seconds << "0";
    // So many seconds fit no integer, so the plain number is shown instead. An infinite value has
    // no such text either and gives an empty one.
    QTest::newRow("too large to count") << 1e300 << hours << ShortestNumberText(1e300);
    QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << hours << "";
}

void TestSheetReader::durationTexts()
{
    QFETCH(double, value);
    QFETCH(int, cls);
    QFETCH(QString, text);
    const TSheetCell cell = NumberCell(value, TDateClass(cls), false);
    QCOMPARE(cell.Kind, TSheetCellKind::Number);
    QCOMPARE(cell.Text(), text);
}

void TestSheetReader::numberTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The sum is not the double nearest to 0.3, and it takes all seventeen digits to tell them
    // apart. The shortest text is the one that still reads back as the same double, written
    // without an exponent however long it gets.
    QTest::newRow("sum") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("large") << 1e20 << "100000000000000000000";
    QTest::newRow("small") << 1e-7 << "0.0000001";
    QTest::newRow("minus zero") << -0.0 << "0";
    QTest::newRow("integer") << 42.0 << "42";
}

// A number cell's value read exactly, by the quick way for plain decimals and the full one for the rest.
void TestSheetReader::xlsxNumberValues_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("read"); // false: an error cell
    QTest::addColumn<double>("number"); // compared bit for bit
    QTest::newRow("whole") << QByteArray("36539") << true << 36539.0;
    QTest::newRow("decimal") << QByteArray("21.25") << true << 21.25;
    QTest::newRow("tenth rounds once") << QByteArray("0.1") << true << 0.1;
    QTest::newRow("negative") << QByteArray("-35000000000.5") << true << -35000000000.5;
    // The cell keeps the sign of zero, although ShortestNumberText shows it as 0. Only the
    // comparison by bits in the slot can see this.
    QTest::newRow("minus zero") << QByteArray("-0") << true << -0.0;
    QTest::newRow("fifteen digits") << QByteArray("123456789012345") << true << 123456789012345.0;
    QTest::newRow("fifteen digits with a point") << QByteArray("1.23456789012345") << true << 1.23456789012345;
    QTest::newRow("seventeen digits") << QByteArray("0.30000000000000004") << true << 0.1 + 0.2;
    // This is 2^53 + 1, which no double can hold; it lies halfway between two and goes to the even
    // one, 2^53.
    QTest::newRow("beyond a double's integers") << QByteArray("9007199254740993") << true << 9007199254740992.0;
    QTest::newRow("exponent") << QByteArray("1.5E3") << true << 1500.0;
    QTest::newRow("blanks around") << QByteArray(" 7 ") << true << 7.0;
    QTest::newRow("point first") << QByteArray(".5") << true << 0.5;
    QTest::newRow("point last") << QByteArray("12.") << true << 12.0;
    QTest::newRow("plus sign") << QByteArray("+4") << true << 4.0;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0.0;
    QTest::newRow("two points") << QByteArray("1.2.3") << false << 0.0;
    // Beyond the largest double. It becomes an error cell like the malformed values above, and not
    // an infinite number.
    QTest::newRow("out of range") << QByteArray("1e400") << false << 0.0;
}

void TestSheetReader::xlsxNumberValues()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, read);
    QFETCH(double, number);
    auto reader = openParts("numbers.xlsx",
                            MinimalXlsx("<dimension ref=\"A1:A2\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                                        "<is><t>数</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>" + value
                                        + "</v></c></row></sheetData>"));
    QVERIFY(reader);
    QVERIFY(reader->First());
    const TSheetCell& cell = reader->Cell(0);
    QCOMPARE(cell.Kind, read ? TSheetCellKind::Number : TSheetCellKind::Error);
    // Compared as bits because -0.0 equals 0.0 as a number, and because QCOMPARE lets doubles
    // differ slightly, which would hide an error in the last digit.
    if (read)
        QCOMPARE(std::bit_cast<quint64>(cell.Number), std::bit_cast<quint64>(number));
}

// A shared string is held as its UTF-8 bytes: its text and whether it is
// blank are what the same text held as a string gives, blanks of every
// script counted as QChar counts them.
void TestSheetReader::utf8Texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << QString("") << true;
    QTest::newRow("spaces and controls") << QString(" \t\r\n") << true;
    QTest::newRow("ideographic space") << QString("\u3000") << true;
    QTest::newRow("no-break and em spaces") << QString("\u00a0\u2003 ") << true;
    QTest::newRow("line separator") << QString("\u2028") << true;
    // U+200B has no width but is a format character and not a space, so a cell holding it alone is
    // not blank. A blank test that goes by appearance would get this wrong.
    QTest::newRow("zero-width space is no blank") << QString("\u200b") << false;
    QTest::newRow("blanks before a letter") << QString("\u3000 a") << false;
    QTest::newRow("chinese") << QString("档案") << false;
    QTest::newRow("four-byte character") << QString("\U0001F600") << false;
    // The first character takes four bytes in UTF-8 and two units in a QString. The test for
    // blanks must step over it as a whole and must not judge its parts.
    QTest::newRow("blank after a four-byte character") << QString("\U00020000\u3000") << false;
    QTest::newRow("four-byte character after blanks") << QString("\u3000\u00a0\U0001F600") << false;
    QTest::newRow("latin with accents") << QString("\u00e9t\u00e9") << false;
}

void TestSheetReader::utf8Texts()
{
    QFETCH(QString, text);
    QFETCH(bool, blank);
    TSheetCell held;
    held.Kind = TSheetCellKind::Text;
    held.String = text;
    const QByteArray bytes = text.toUtf8();
    TSheetCell shared;
    shared.Kind = TSheetCellKind::Text;
    // The cell points at the bytes without owning them, so the array has to live as long as the
    // cell is used. It is declared before the cell for that reason.
    shared.Utf8 = bytes.constData();
    shared.Utf8Size = qint32(bytes.size());
    QCOMPARE(held.Blank(), blank);
    QCOMPARE(shared.Blank(), blank);
    QCOMPARE(shared.Text(), text);
    // Held for the empty text too: an empty string is a value, and a null one could be taken for a
    // cell without text.
    QVERIFY(!shared.Text().isNull());
}

void TestSheetReader::numberTexts()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ShortestNumberText(value), text);
}

void TestSheetReader::headerNames()
{
    // A header that reads like a generated name keeps it; the duplicate of it is suffixed.
    auto reader = openParts("names.xlsx",
                            MinimalXlsx("<dimension ref=\"A1:E1\"/><sheetData><row r=\"1\">"
                                        "<c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c>"
                                        "<c r=\"C1\" t=\"inlineStr\"><is><t>A</t></is></c>"
                                        "<c r=\"D1\" t=\"inlineStr\"><is><t>F2</t></is></c>"
                                        "<c r=\"E1\"><v>2.5</v></c></row></sheetData>"));
    QVERIFY(reader);
    // B has no header and is named F2 for its position, the second A becomes A1, and the F2
    // written in D then meets the generated name and becomes F21. The number in E is used as its
    // text.
    QCOMPARE(reader->ColumnNames(), (QStringList{"A", "F2", "A1", "F21", "2.5"}));
    // A sheet with a header alone is a valid table without rows: it opens, and First() returns
    // false.
    QCOMPARE(reader->RowCount(), 0);
    QVERIFY(!reader->First());
}

void TestSheetReader::refusals_data()
{
    QTest::addColumn<QString>("file");
    const QByteArray table = fileBytes(path("table.xlsx"));
    QVERIFY(!table.isEmpty());
    QVERIFY(QDir(m_dir.path()).mkpath("folder.xls"));
    writeBytes(path("empty.xlsx"), {});
    writeBytes(path("text.xls"), "名称,日期\n甲,2020-01-01\n");
    // The list of a zip file's entries stands at its end, so half a file has lost it.
    writeBytes(path("cut.xlsx"), table.left(table.size() / 2));
    writeBytes(path("word.doc"), compoundWithStream("WordDocument"));
    writeBytes(path("encrypted.xlsx"), compoundWithStream("EncryptedPackage"));
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    WriteZip(path("letter.docx"),
             {{"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
              {"word/document.xml", "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"}});
    WriteZip(path("password.xlsx"), ReadZip(path("table.xlsx")), 6, "secret");
    // A workbook part inflating past its limit, from a few hundred kilobytes.
    TParts bomb = MinimalXlsx("<sheetData/>");
    // The part that contains the list of sheets gets 80 MiB of blanks before it. They are harmless
    // XML, so the size while inflating is the only ground for refusing.
    bomb[2].second.insert(bomb[2].second.indexOf("<sheets>"), QByteArray(80 << 20, ' '));
    WriteZip(path("bomb.xlsx"), bomb, 9);
    TParts many = MinimalXlsx("<sheetData/>");
    // Adds as many entries as the limit allows on top of the parts already there, so the total is
    // past it by just those.
    for (int i = 0; i < SheetLimits::MaxZipEntries; ++i)
        many.append({QStringLiteral("pad/%1.bin").arg(i), QByteArray()});
    WriteZip(path("entries.xlsx"), many, 0);
    // Cells present past the cell limit, whatever the dimension claims.
    WriteZip(path("range.xlsx"), MinimalXlsx("<dimension ref=\"A1:XFD1048576\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                             "</row><row r=\"4097\"><c r=\"XFD4097\"><v>1</v></c></row></sheetData>"));
    // Keeps only the first three parts. The sheet is then not reachable from the workbook,
    // whatever else the file holds.
    WriteZip(path("noworksheet.xlsx"), MinimalXlsx("<sheetData/>").mid(0, 3));
    WriteZip(path("badxml.xlsx"), MinimalXlsx("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</c></row></sheetData>"));
    WriteZip(path("badprefix.xlsx"), MinimalXlsx("<dimension ref=\"A1:A1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                                 "<X:c/></row></sheetData>"));
    // U+2070 starts a name only under the fifth edition of XML 1.0, which expat does not follow.
    WriteZip(path("badname.xlsx"), MinimalXlsx("<dimension ref=\"A1:A1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>"
                                               "<\xE2\x81\xB0/></c></row></sheetData>"));
    // The error lies before the first row, in a part of the sheet the row workers are not given.
    // The rows themselves are sound, so the damage must be found by whoever reads the beginning.
    WriteZip(path("badhead.xlsx"), MinimalXlsx("<dimension ref=\"A1:A1\"/><sheetViews><sheetView></sheetViews>"
                                               "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"));

    QTest::newRow("missing file") << "missing.xlsx";
    QTest::newRow("a folder") << "folder.xls";
    QTest::newRow("empty file") << "empty.xlsx";
    QTest::newRow("text file") << "text.xls";
    QTest::newRow("truncated zip") << "cut.xlsx";
    QTest::newRow(".doc") << "word.doc";
    QTest::newRow(".docx") << "letter.docx";
    QTest::newRow("encrypted .xlsx") << "encrypted.xlsx";
    QTest::newRow("encrypted .xls") << "encrypted.xls";
    QTest::newRow("password-protected zip entries") << "password.xlsx";
    QTest::newRow("part inflating past the limit") << "bomb.xlsx";
    QTest::newRow("too many zip entries") << "entries.xlsx";
    // The two cells span 4097 rows of 16384 columns, 67,125,248 cells, and both hold a value.
    // Unlike the overstated dimensions, the range is really in use and has to be refused.
    QTest::newRow("used range too large") << "range.xlsx";
    QTest::newRow("no workbook relationships") << "noworksheet.xlsx";
    QTest::newRow("damaged worksheet XML") << "badxml.xlsx";
    QTest::newRow("damage before the rows, read on threads") << "badhead.xlsx";
    QTest::newRow("undeclared prefix in a row, read on threads") << "badprefix.xlsx";
    QTest::newRow("a name of a later XML edition in a row, read on threads") << "badname.xlsx";
}

void TestSheetReader::refusals()
{
    QFETCH(QString, file);
    const TSheetOpenResult result = OpenSheetReader(path(file));
    QVERIFY(!result.Reader);
    // The message is written out here rather than taken from SheetOpenErrorText, so a change to
    // the wording the user sees is noticed. It is the same for every refusal; the particular cause
    // is in Reason.
    QCOMPARE(result.Message, QStringLiteral("Excel文件:") + path(file) + QStringLiteral("\r\n该文件打开过程发生错误,数据不能导入"));
    QVERIFY(!result.Reason.isEmpty());
}

int main(int argc, char** argv)
{
    // Checked before QTest sees the arguments, as it would take the flag for an unknown option.
    // The child returns without creating the test object, so no temporary directory is made and
    // its peak memory is that of the reading.
    if (argc == 4 && std::strcmp(argv[1], "--read-child") == 0)
        return readAsChild(argv[2], argv[3]);
    TestSheetReader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_sheetreader.moc"
