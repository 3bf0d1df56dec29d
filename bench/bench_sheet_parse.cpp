// The .xlsx reader against its floor, and its bounds on hostile parts.
//
// The floor is what any reader of the same sheet must do: inflate the
// worksheet part (--inflate) and tokenize it with expat, doing nothing with
// the tokens (--expat). Ours (--read) reads every cell the way an import
// does, without asking for display texts. Run them as whole processes side
// by side (wall and CPU time, on the machine as it is and pinned to one core
// with taskset -c 0); each prints its own wall and CPU seconds and peak RSS.
//
// The bounds (--bounds) are hostile shared-strings and worksheet parts, each
// read by a child process of its own: its outcome, seconds and peak RSS. Parts
// made at two sizes show that the time is linear in the part's size (the
// larger takes at most about twice as long) and that the peak memory stays
// within the bound the reader's limits give.
//
//   bench_sheet_parse --make DIR          the 100,000 x 20 workbook, DIR/rows100000.xlsx
//   bench_sheet_parse --read FILE [N]     our reader, every cell (N row workers; the machine's choice without)
//   bench_sheet_parse --inflate FILE      inflate the first worksheet alone
//   bench_sheet_parse --expat FILE        inflate + expat over the same part
//   bench_sheet_parse --bounds            the hostile parts (made in a temporary folder)
//   bench_sheet_parse                     all of it once, in one table
#include "SheetFixtures.h"
#include "SheetReaderUnit.h"
#include "XlsxReaderUnit.h"

#include "BenchWorkbook.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <expat.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

constexpr int Rows = 100000;

struct TUsage {
    double Wall = 0;
    double Cpu = 0;
    long PeakKb = 0;
};

// The peak resident memory since this process started (exec): ru_maxrss would
// count the pages of the parent it was forked from.
long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

TUsage usageSince(const QElapsedTimer& timer)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    TUsage u;
    u.Wall = timer.nsecsElapsed() / 1e9;
    u.Cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    u.PeakKb = peakRssKb();
    return u;
}

void printUsage(const char* what, const TUsage& u, const QString& detail)
{
    std::printf("%s: wall %.3f s, cpu %.3f s, peak %ld KB (%s)\n", what, u.Wall, u.Cpu, u.PeakKb, qPrintable(detail));
}

int readWithOurs(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    TSheetOpenResult opened = OpenSheetReader(path);
    if (!opened.Reader) {
        printUsage("refused", usageSince(timer), opened.Reason);
        return 2;
    }
    qint64 rows = 0, cells = 0, chars = 0;
    double sum = 0;
    for (bool more = opened.Reader->First(); more; more = opened.Reader->Next()) {
        ++rows;
        for (const TSheetCell& cell : opened.Reader->Cells()) {
            if (cell.Kind == TSheetCellKind::Empty)
                continue;
            ++cells;
            sum += cell.Number;
            // A shared string is read in its UTF-8 and not decoded: its bytes count.
            chars += cell.HasUtf8() ? cell.Utf8Size : cell.String.size();
        }
    }
    const bool ok = opened.Reader->Error().isEmpty();
    printUsage(ok ? "read" : "damaged", usageSince(timer),
               QStringLiteral("%1 rows, %2 cells, %3 text units (UTF-16, or UTF-8 for shared strings), sum %4 %5")
                   .arg(rows).arg(cells).arg(chars).arg(sum, 0, 'g', 12).arg(opened.Reader->Error()));
    return ok ? 0 : 1;
}

// The first worksheet's part name, as the package's usual layout has it.
const char* const SheetPart = "xl/worksheets/sheet1.xml";

struct TCount {
    qint64 Elements = 0;
    qint64 TextBytes = 0;
};

void XMLCALL countStart(void* data, const XML_Char*, const XML_Char**) { ++static_cast<TCount*>(data)->Elements; }
void XMLCALL countEnd(void*, const XML_Char*) {}
void XMLCALL countText(void* data, const XML_Char*, int len) { static_cast<TCount*>(data)->TextBytes += len; }

int floor(const QString& path, bool withExpat)
{
    QElapsedTimer timer;
    timer.start();
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip || unzLocateFile(zip, SheetPart, 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        std::fprintf(stderr, "no %s in %s\n", SheetPart, qPrintable(path));
        return 1;
    }
    XML_Parser parser = withExpat ? XML_ParserCreate(nullptr) : nullptr;
    TCount count;
    if (parser) {
        XML_SetUserData(parser, &count);
        XML_SetElementHandler(parser, countStart, countEnd);
        XML_SetCharacterDataHandler(parser, countText);
    }
    constexpr int Chunk = 64 * 1024;
    static char buffer[Chunk];
    qint64 bytes = 0;
    for (;;) {
        char* into = parser ? static_cast<char*>(XML_GetBuffer(parser, Chunk)) : buffer;
        const int n = unzReadCurrentFile(zip, into, Chunk);
        if (n < 0)
            return 1;
        bytes += n;
        if (parser && XML_ParseBuffer(parser, n, n == 0) == XML_STATUS_ERROR) {
            std::fprintf(stderr, "XML error: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
            return 1;
        }
        if (n == 0)
            break;
    }
    unzCloseCurrentFile(zip);
    unzClose(zip);
    if (parser)
        XML_ParserFree(parser);
    printUsage(withExpat ? "inflate + expat" : "inflate", usageSince(timer),
               QStringLiteral("%1 bytes, %2 elements, %3 text bytes").arg(bytes).arg(count.Elements).arg(count.TextBytes));
    return 0;
}

// ---- Hostile parts ---------------------------------------------------------------------------------

QByteArray stringsPart(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        + items + "</sst>";
}

// A workbook whose shared strings are the given part; the sheet uses the first string.
bool writeWithStrings(const QString& path, const QByteArray& part)
{
    using namespace SheetFixture;
    TParts parts = MinimalXlsx("<dimension ref=\"A1:A2\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                               "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row></sheetData>",
                               {}, "<si/>");
    for (auto& p : parts)
        if (p.first == "xl/sharedStrings.xml")
            p.second = part;
    QFile::remove(path);
    return WriteZip(path, parts, 1);
}

bool writeWithSheet(const QString& path, const QByteArray& sheet)
{
    using namespace SheetFixture;
    TParts parts = MinimalXlsx("<sheetData/>");
    for (auto& p : parts)
        if (p.first == "xl/worksheets/sheet1.xml")
            p.second = sheet;
    QFile::remove(path);
    return WriteZip(path, parts, 1);
}

QByteArray repeated(const QByteArray& unit, qint64 times)
{
    QByteArray out;
    out.reserve(unit.size() * times);
    for (qint64 i = 0; i < times; ++i)
        out += unit;
    return out;
}

struct TChild {
    bool Read = false;
    double Wall = 0;
    double Cpu = 0;
    long PeakKb = 0;
    QString Line;
};

TChild runChild(const QString& file, const QString& mode = QStringLiteral("--read"))
{
    TChild child;
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), QStringList{mode, file});
    process.waitForFinished(-1);
    child.Line = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    child.Read = child.Line.startsWith(u"read:");
    const QRegularExpression figures(QStringLiteral("wall ([0-9.]+) s, cpu ([0-9.]+) s, peak ([0-9]+) KB"));
    const auto m = figures.match(child.Line);
    if (m.hasMatch()) {
        child.Wall = m.captured(1).toDouble();
        child.Cpu = m.captured(2).toDouble();
        child.PeakKb = m.captured(3).toLong();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() > 2)
        child.Line += QStringLiteral(" [child failed: ") + QString::fromLocal8Bit(process.readAllStandardError()) + u']';
    return child;
}

int bounds()
{
    QTemporaryDir dir;
    const QString p = dir.path();
    bool allWithin = true;
    constexpr long BoundKb = 320 * 1024;
    auto pair = [&](const char* what, const QString& small, const QString& large) {
        const TChild a = runChild(small), b = runChild(large);
        std::printf("%s\n  1x: %s\n  2x: %s\n  -> time 2x/1x: cpu %.2f, wall %.2f; peak %ld KB\n", what, qPrintable(a.Line),
                    qPrintable(b.Line), b.Cpu / std::max(0.001, a.Cpu), b.Wall / std::max(0.001, a.Wall),
                    std::max(a.PeakKb, b.PeakKb));
        allWithin = allWithin && std::max(a.PeakKb, b.PeakKb) < BoundKb;
    };
    auto one = [&](const char* what, const QString& file) {
        const TChild a = runChild(file);
        std::printf("%s\n  %s\n", what, qPrintable(a.Line));
        allWithin = allWithin && a.PeakKb < BoundKb;
    };
    std::fflush(stdout);

    // A run of blanks inside one string's text: refused once past the texts' limit.
    writeWithStrings(p + "/run200.xlsx", stringsPart("<si><t>" + QByteArray(200 << 20, ' ') + "</t></si>"));
    one("a 200 MiB run of blanks inside one string", p + "/run200.xlsx");
    // The same run between elements, nothing kept: read, in time linear in its length.
    writeWithStrings(p + "/gap100.xlsx", stringsPart("<si>" + QByteArray(100 << 20, ' ') + "<t>a</t></si><si><t>b</t></si>"));
    writeWithStrings(p + "/gap200.xlsx", stringsPart("<si>" + QByteArray(200 << 20, ' ') + "<t>a</t></si><si><t>b</t></si>"));
    pair("a 100 / 200 MiB run of blanks between elements", p + "/gap100.xlsx", p + "/gap200.xlsx");
    // Empty items, a compressed file of a few hundred KB: within the count, then far past it.
    writeWithStrings(p + "/empty1m.xlsx", stringsPart(repeated("<si/>", 1 << 20)));
    writeWithStrings(p + "/empty2m.xlsx", stringsPart(repeated("<si/>", 2 << 20)));
    pair("1 Mi / 2 Mi empty strings (the count limit)", p + "/empty1m.xlsx", p + "/empty2m.xlsx");
    writeWithStrings(p + "/empty32m.xlsx", stringsPart(repeated("<si><t/></si>", 32 << 20)));
    std::printf("(32 Mi empty strings: the file is %lld bytes)\n", QFileInfo(p + "/empty32m.xlsx").size());
    one("32 Mi empty strings", p + "/empty32m.xlsx");
    // The worst table the limits let through: the most strings, the most bytes of text.
    writeWithStrings(p + "/full1.xlsx", stringsPart(repeated("<si><t>" + QByteArray(31, 'x') + "</t></si>", 1 << 20)));
    writeWithStrings(p + "/full2.xlsx", stringsPart(repeated("<si><t>" + QByteArray(31, 'x') + "</t></si>", (2 << 20) - 2)));
    pair("1 Mi / 2 Mi strings of 31 bytes (both limits)", p + "/full1.xlsx", p + "/full2.xlsx");
    // One row's start tag with 100,000 / 200,000 attributes: read, in time linear in its length.
    auto manyAttributes = [](int count) {
        QByteArray row = "<row r=\"1\"";
        row.reserve(count * 12);
        for (int i = 0; i < count; ++i)
            row += " a" + QByteArray::number(i) + "=\"\"";
        return "<worksheet><sheetData>" + row + "><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    };
    writeWithSheet(p + "/attrs1.xlsx", manyAttributes(100000));
    writeWithSheet(p + "/attrs2.xlsx", manyAttributes(200000));
    pair("a row of 100,000 / 200,000 attributes", p + "/attrs1.xlsx", p + "/attrs2.xlsx");
    // Nesting: 6 million elements deep in the sheet, refused at the depth bound.
    writeWithSheet(p + "/deep.xlsx", "<worksheet><sheetData>" + repeated("<x>", 6000000) + "</sheetData></worksheet>");
    std::printf("(the deep sheet's file is %lld bytes)\n", QFileInfo(p + "/deep.xlsx").size());
    one("6 million nested elements in the sheet", p + "/deep.xlsx");
    std::printf("\npeak memory %s the stated bound of %ld MB in every case\n", allWithin ? "within" : "PAST",
                BoundKb / 1024);
    return allWithin ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("--read")) {
        if (args.size() == 4)
            SetXlsxRowWorkers(args[3].toInt());
        return readWithOurs(args[2]);
    }
    if (args.size() == 3 && args[1] == QLatin1String("--inflate"))
        return floor(args[2], false);
    if (args.size() == 3 && args[1] == QLatin1String("--expat"))
        return floor(args[2], true);
    if (args.size() == 3 && args[1] == QLatin1String("--make")) {
        QDir().mkpath(args[2]);
        return QxBench::MakeTableXlsx(args[2] + QStringLiteral("/rows100000.xlsx"), Rows) ? 0 : 1;
    }
    if (args.size() == 2 && args[1] == QLatin1String("--bounds"))
        return bounds();
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: see the head of bench_sheet_parse.cpp\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/rows100000.xlsx");
    if (!QxBench::MakeTableXlsx(file, Rows))
        return 1;
    // One run each: for figures to quote, run the three as whole processes side by side, several times.
    const TChild inflate = runChild(file, QStringLiteral("--inflate"));
    const TChild expat = runChild(file, QStringLiteral("--expat"));
    const TChild ours = runChild(file);
    std::printf("%s\n%s\n%s\n", qPrintable(inflate.Line), qPrintable(expat.Line), qPrintable(ours.Line));
    if (!ours.Read || expat.Cpu <= 0 || inflate.Wall <= 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    std::printf("ours / (inflate + expat): cpu %.2f, wall %.2f; ours / inflate: wall %.2f (below 1: ours took less)\n\n",
                ours.Cpu / expat.Cpu, ours.Wall / std::max(0.001, expat.Wall), ours.Wall / inflate.Wall);
    return bounds();
}
