// Reading speed and memory of the spreadsheet reader, side by side with the
// usual Python readers in the same run: a generated 100,000-row x 20-column
// .xlsx (texts from a pool of shared strings, numbers, dates) and a
// 60,000-row .xls, each read whole as the import reads it, each reader a
// process of its own timed from outside (wall and CPU). Memory is checked
// against a quarter-size .xlsx with the same strings: apart from the shared
// strings it should not grow with the rows. The peers are asked for unless
// --no-peers is given; one that cannot run (apt-get install python3-openpyxl
// python3-xlrd; nothing is installed here) fails the run.
//
//   bench_sheet_read [--no-peers]    make the files, run everything, print the table
//   bench_sheet_read --read FILE     read one file with our reader (one timed process;
//                                    prints rows, cells, characters, seconds, peak KB)
//   bench_sheet_read --make DIR      only make the files
#include "BenchClock.h"
#include "SheetReaderUnit.h"

#include "BenchWorkbook.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

constexpr int XlsxRows = 100000;
constexpr int XlsRows = 60000;
constexpr int XlsColumns = 10;

bool makeXls(const QString& path)
{
    const char* script = R"PY(
import sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('数据')
date = xlwt.XFStyle(); date.num_format_str = 'yyyy-mm-dd'
rows, cols = int(sys.argv[2]), int(sys.argv[3])
for c in range(cols):
    ws.write(0, c, '字段%d' % (c + 1))
for r in range(1, rows + 1):
    row = ws.row(r)
    for c in range(cols):
        k = c % 3
        if k == 0:
            row.write(c, '档案题名%d' % ((r * 7 + c) % 2000))
        elif k == 1:
            row.write(c, r * 1.25 + c)
        else:
            row.write(c, 36526 + (r + c) % 9000, date)
    if r % 1000 == 0:
        ws.flush_row_data()
wb.save(sys.argv[1])
)PY";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), path, QString::number(XlsRows), QString::number(XlsColumns)});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "making the .xls failed (python3-xlwt?): %s\n", python.readAllStandardError().constData());
        return false;
    }
    return true;
}

int readWithOurs(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    TSheetOpenResult opened = OpenSheetReader(path);
    if (!opened.Reader) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(opened.Reason));
        return 1;
    }
    qint64 rows = 0, cells = 0, chars = 0;
    for (bool more = opened.Reader->First(); more; more = opened.Reader->Next()) {
        ++rows;
        for (const TSheetCell& cell : opened.Reader->Cells()) {
            if (cell.Kind != TSheetCellKind::Empty)
                ++cells;
            chars += cell.Text().size();
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %lld %lld %.3f %ld\n", rows, cells, chars, timer.elapsed() / 1000.0, usage.ru_maxrss);
    return opened.Reader->Error().isEmpty() ? 0 : 1;
}

// The peer readers, run by python3 -c: every cell of the first worksheet
// read; prints the rows and the cells that are not empty. Debian's
// python3-openpyxl (read-only mode) for .xlsx, python3-xlrd for .xls.
const char* const PeerScript = R"PY(
import sys
kind, path = sys.argv[1], sys.argv[2]
rows = 0
cells = 0
if kind == "openpyxl":
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True, data_only=True)
    for row in book.worksheets[0].iter_rows(values_only=True):
        rows += 1
        cells += sum(1 for v in row if v is not None)
elif kind == "xlrd":
    import xlrd
    book = xlrd.open_workbook(path, on_demand=True)
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        rows += 1
        cells += sum(1 for v in sheet.row_values(r) if v != "")
else:
    sys.exit("unknown reader " + kind)
print(rows, cells)
)PY";

QString outputOf(const QxBench::TRun& run) { return QString::fromLocal8Bit(run.Output).trimmed(); }

// Our reader's rows and cells against the peer's "rows cells": the data rows
// plus the header row, the cells that are not empty.
bool sameCounts(const QxBench::TRun& ours, const QxBench::TRun& peer)
{
    const QStringList o = outputOf(ours).split(QLatin1Char(' '));
    const QStringList p = outputOf(peer).split(QLatin1Char(' '));
    return o.size() >= 2 && p.size() >= 2 && o[0].toLongLong() + 1 == p[0].toLongLong()
        && o[1].toLongLong() <= p[1].toLongLong();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--read"))
        return readWithOurs(args[2]);
    const bool peers = !args.contains(QStringLiteral("--no-peers"));
    args.removeAll(QStringLiteral("--no-peers"));

    QTemporaryDir temp;
    QString dir = temp.path();
    if (args.size() == 3 && args[1] == QLatin1String("--make"))
        dir = args[2];
    QDir().mkpath(dir);
    const QString xlsx = dir + QStringLiteral("/rows100000.xlsx");
    const QString quarter = dir + QStringLiteral("/rows25000.xlsx");
    const QString xls = dir + QStringLiteral("/rows60000.xls");
    const QString self = QCoreApplication::applicationFilePath();
    if (args.size() == 3 && args[1] == QLatin1String("--make")) {
        std::printf("making %s, %s and %s ...\n", qPrintable(xlsx), qPrintable(quarter), qPrintable(xls));
        return QxBench::MakeTableXlsx(quarter, XlsxRows / 4) && QxBench::MakeTableXlsx(xlsx, XlsxRows) && makeXls(xls) ? 0 : 1;
    }
    // The files are made by a process of their own: a reader started from a
    // large parent would inherit its peak memory figure.
    const QxBench::TRun made = QxBench::RunProgram(self, {QStringLiteral("--make"), dir});
    std::printf("%s\n", made.Output.trimmed().constData());
    if (!made.Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(made.Failure));
        return 1;
    }

    bool ok = true;
    const auto ours = [&](const QString& file) {
        QxBench::TRun run = QxBench::RunProgram(self, {QStringLiteral("--read"), file});
        // Its own figure (the last field it prints): the child's starts from this process's.
        run.PeakKb = outputOf(run).section(QLatin1Char(' '), -1).toLong();
        if (!run.Ok) {
            std::fprintf(stderr, "our reader failed on %s: %s\n", qPrintable(file), qPrintable(run.Failure));
            ok = false;
        }
        return run;
    };
    const QxBench::TRun small = ours(quarter);
    const QxBench::TRun big = ours(xlsx);
    const QxBench::TRun ourXls = ours(xls);
    std::printf("our reader, .xlsx %d x %d: %s, peak %ld KB (rows cells chars s KB: %s)\n", XlsxRows, QxBench::TableColumns,
                QxBench::TimesText(big.Times).constData(), big.PeakKb, qPrintable(outputOf(big)));
    std::printf("our reader, .xlsx %d rows: peak %ld KB (%s) -> memory grows by %.1f %% for 4x the rows\n", XlsxRows / 4,
                small.PeakKb, qPrintable(outputOf(small)),
                100.0 * double(big.PeakKb - small.PeakKb) / double(std::max(1L, small.PeakKb)));
    std::printf("our reader, .xls %d x %d: %s, peak %ld KB (%s)\n", XlsRows, XlsColumns,
                QxBench::TimesText(ourXls.Times).constData(), ourXls.PeakKb, qPrintable(outputOf(ourXls)));
    if (!peers)
        return ok ? 0 : 1;

    // Each peer was asked for: one that cannot run fails the benchmark.
    const auto peer = [&](const char* name, const char* package, const QString& file, const QxBench::TRun& mine) {
        const QxBench::TRun run = QxBench::RunProgram(QStringLiteral("/usr/bin/python3"),
                                                      {QStringLiteral("-c"), QString::fromUtf8(PeerScript),
                                                       QString::fromLatin1(name), file});
        if (!run.Ok) {
            QxBench::PeerFailed(name, run.Failure + QStringLiteral(" (apt-get install %1, or --no-peers)")
                                          .arg(QString::fromLatin1(package)));
            ok = false;
            return;
        }
        if (!sameCounts(mine, run)) {
            QxBench::PeerFailed(name, QStringLiteral("it read other counts: %1 against ours %2")
                                          .arg(outputOf(run), outputOf(mine)));
            ok = false;
        }
        std::printf("%s, same file: %s, peak %ld KB (rows cells: %s); %s\n", name,
                    QxBench::TimesText(run.Times).constData(), run.PeakKb, qPrintable(outputOf(run)),
                    QxBench::RatioText(mine.Times, run.Times).constData());
    };
    peer("openpyxl", "python3-openpyxl", xlsx, big);
    peer("xlrd", "python3-xlrd", xls, ourXls);
    return ok ? 0 : 1;
}
