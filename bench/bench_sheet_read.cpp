// Reading speed and memory of the spreadsheet reader, side by side with the
// usual Python readers in the same run: a generated 100,000-row x 20-column
// .xlsx (texts from a pool of shared strings, numbers, dates) and a
// 60,000-row .xls, each read whole as the import reads it. Memory is checked
// against a quarter-size .xlsx with the same strings: apart from the shared
// strings it should not grow with the rows. The peers are used when installed
// (apt-get install python3-openpyxl python3-xlrd); nothing is installed here.
//
//   bench_sheet_read                 make the files, run everything, print the table
//   bench_sheet_read --read FILE     read one file with our reader (one timed process;
//                                    prints rows, cells, characters, seconds, peak KB)
//   bench_sheet_read --make DIR      only make the files
#include "SheetReaderUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

constexpr int XlsxRows = 100000;
constexpr int XlsxColumns = 20;
constexpr int XlsRows = 60000;
constexpr int XlsColumns = 10;
constexpr int StringPool = 2000;

bool makeXlsx(const QString& path, int rows)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "数据");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    for (int c = 0; c < XlsxColumns; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), QStringLiteral("字段%1").arg(c + 1).toUtf8().constData(), nullptr);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < XlsxColumns; ++c) {
            switch (c % 4) {
            case 0:
            case 1:
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c),
                                       QStringLiteral("档案题名%1").arg((r * 7 + c) % StringPool).toUtf8().constData(), nullptr);
                break;
            case 2:
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * 1.25 + c, nullptr);
                break;
            default:
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), 36526 + (r + c) % 9000, date);
                break;
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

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

struct TRun {
    bool Ok = false;
    double Seconds = 0;
    long PeakKb = 0; // our reader's own figure (its last output field)
    QString Output;
};

// One whole process, timed from outside.
TRun runProcess(const QString& program, const QStringList& args)
{
    TRun run;
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, args);
    run.Ok = process.waitForFinished(1800000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.Seconds = timer.elapsed() / 1000.0;
    run.Output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    run.PeakKb = run.Output.section(QLatin1Char(' '), -1).toLong();
    if (!run.Ok)
        run.Output += QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return run;
}

bool peerInstalled(const QString& module)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ") + module});
    return python.waitForFinished(60000) && python.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--read"))
        return readWithOurs(args[2]);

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
        return makeXlsx(quarter, XlsxRows / 4) && makeXlsx(xlsx, XlsxRows) && makeXls(xls) ? 0 : 1;
    }
    // The files are made by a process of their own: a reader started from a
    // large parent would inherit its peak memory figure.
    const TRun made = runProcess(self, {QStringLiteral("--make"), dir});
    std::printf("%s\n", qPrintable(made.Output));
    if (!made.Ok)
        return 1;

    const QString peer = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/sheet_read_peer.py");
    const TRun small = runProcess(self, {QStringLiteral("--read"), quarter});
    const TRun big = runProcess(self, {QStringLiteral("--read"), xlsx});
    std::printf("\nour reader, .xlsx %d x %d: %.2f s, peak %ld KB (rows cells chars s KB: %s)\n", XlsxRows, XlsxColumns,
                big.Seconds, big.PeakKb, qPrintable(big.Output));
    std::printf("our reader, .xlsx %d rows: peak %ld KB (%s) -> memory grows by %.1f %% for 4x the rows\n", XlsxRows / 4,
                small.PeakKb, qPrintable(small.Output), 100.0 * (big.PeakKb - small.PeakKb) / std::max(1L, small.PeakKb));
    const TRun ourXls = runProcess(self, {QStringLiteral("--read"), xls});
    std::printf("our reader, .xls %d x %d: %.2f s (%s)\n", XlsRows, XlsColumns, ourXls.Seconds, qPrintable(ourXls.Output));

    if (peerInstalled(QStringLiteral("openpyxl"))) {
        const TRun p = runProcess(QStringLiteral("/usr/bin/python3"), {peer, QStringLiteral("openpyxl"), xlsx});
        std::printf("openpyxl read-only, same .xlsx: %.2f s (%s) -> ours is %.1fx faster\n", p.Seconds, qPrintable(p.Output),
                    p.Seconds / std::max(0.001, big.Seconds));
    } else {
        std::printf("openpyxl not installed (apt-get install python3-openpyxl): no comparison\n");
    }
    if (peerInstalled(QStringLiteral("xlrd"))) {
        const TRun p = runProcess(QStringLiteral("/usr/bin/python3"), {peer, QStringLiteral("xlrd"), xls});
        std::printf("xlrd, same .xls: %.2f s (%s) -> ours is %.1fx faster\n", p.Seconds, qPrintable(p.Output),
                    p.Seconds / std::max(0.001, ourXls.Seconds));
    } else {
        std::printf("xlrd not installed (apt-get install python3-xlrd): no comparison\n");
    }
    return big.Ok && small.Ok && ourXls.Ok ? 0 : 1;
}
