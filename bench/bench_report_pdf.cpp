// A list of 10,000 rows through a two-line template (a header line and a detail line
// of four columns, A4) to a PDF: the time from the bound records to the closed file,
// the pages, the size of their streams and the peak memory, wall and CPU. Beside it,
// in the same run, LibreOffice converting the same rows from CSV to PDF (soffice on
// the PATH; nothing is installed for it), with a profile of its own in the run's
// temporary folder so that the user's is never touched; without soffice the run
// fails unless --no-peers is given.
//
//   bench_report_pdf [--no-peers] [rows]      (default: 10000)
#include "BenchClock.h"
#include "FontSetupUnit.h"
#include "ReportPrintUnit.h"
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <cstdio>

namespace {

class TRows : public TReportDataSet {
public:
    explicit TRows(int n) : m_n(n) {}
    int RecordCount() override { return m_n; }
    void First() override { m_row = 0; }
    void Next() override { m_row = std::min(m_row + 1, m_n); }
    void Prior() override { m_row = std::max(m_row - 1, 0); }
    void Last() override { m_row = std::max(m_n - 1, 0); }
    bool Eof() override { return m_row >= m_n; }
    int Bookmark() override { return m_row; }
    void GotoBookmark(int b) override { m_row = b; }
    int FieldIndex(const QString& name) override
    {
        static const QStringList names{"ARCHIVE_ID", "ARCHIVE_NAME", "AMOUNT"};
        return int(names.indexOf(name));
    }
    TReportFieldKind FieldKind(int field) override { return field == 2 ? TReportFieldKind::Number : TReportFieldKind::Text; }
    bool IsNull(int) override { return false; }
    QVariant Value(int field) override
    {
        switch (field) {
        case 0:
            return QStringLiteral("A%1").arg(m_row + 1, 6, 10, QLatin1Char('0'));
        case 1:
            return QStringLiteral("案卷题名第%1号").arg(m_row + 1);
        default:
            return (m_row + 1) * 1.25;
        }
    }
    QString DisplayText(int field) override { return Value(field).toString(); }

private:
    int m_n;
    int m_row = 0;
};

long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

TReportTable listTemplate()
{
    TReportTable table;
    table.Page().PaperSize = 9;
    const QList<QStringList> lines{{"序号", "档号", "题名", "金额"},
                                   {QString(TagMark) + "序号", "#M.ARCHIVE_ID", "#M.ARCHIVE_NAME", "#M.AMOUNT"}};
    const int widths[] = {60, 120, 320, 100};
    for (const QStringList& texts : lines) {
        TReportLine* line = table.AppendLine(std::make_unique<TReportLine>());
        int left = table.Page().PageLeftMargin;
        for (int k = 0; k < texts.size(); ++k) {
            TReportCell* cell = line->AppendCell(std::make_unique<TReportCell>());
            cell->SetCellLeft(left);
            cell->SetCellWidth(widths[k]);
            cell->SetCellText(texts[k]);
            left += widths[k];
        }
    }
    table.Line(1)->Cell(3)->SetCellDispFormat(QStringLiteral("0,.00"));
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QStringList args = app.arguments();
    const bool peers = !args.contains(QStringLiteral("--no-peers"));
    args.removeAll(QStringLiteral("--no-peers"));
    const int rows = args.size() > 1 ? args[1].toInt() : 10000;
    QTemporaryDir dir;

    const long before = peakKb();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
    TReportRunTime rt;
    rt.SetPrinter(&printer);
    rt.SetTemplate(listTemplate());
    rt.AddDataSet(QStringLiteral("M"), std::make_shared<TRows>(rows));
    QxBench::TClock clock;
    // Both passes and the PDF, as a user waits for them.
    const bool printed = rt.PrintReport(true);
    const QxBench::TTimes ours = clock.Elapsed();
    qint64 streamBytes = 0;
    for (const QByteArray& page : rt.Pages())
        streamBytes += page.size();
    std::printf("report run time: %d rows, %d pages, build and PDF %s, %s, PDF %lld bytes, "
                "page streams %lld bytes, peak memory +%ld kB\n",
                rows, rt.PageCount(), QxBench::TimesText(ours).constData(), printed ? "printed" : "NOT printed",
                qlonglong(QFileInfo(printer.outputFileName()).size()), qlonglong(streamBytes), peakKb() - before);

    if (!peers)
        return printed ? 0 : 1;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        QxBench::PeerFailed("LibreOffice", QStringLiteral("soffice is not on the PATH (install libreoffice-calc, or --no-peers)"));
        return 1;
    }
    QFile csv(dir.filePath(QStringLiteral("rows.csv")));
    if (!csv.open(QIODevice::WriteOnly)) {
        QxBench::PeerFailed("LibreOffice", QStringLiteral("cannot write its CSV"));
        return 1;
    }
    QTextStream out(&csv);
    out << "序号,档号,题名,金额\n";
    TRows data(rows);
    for (int i = 0; i < rows; ++i, data.Next())
        out << i + 1 << ',' << data.DisplayText(0) << ',' << data.DisplayText(1) << ',' << QString::number(data.Value(2).toDouble(), 'f', 2) << '\n';
    out.flush();
    csv.close();
    // A profile of its own: never the user's, and no first-start wizard mixed up with another running office.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("office-profile"))).toString();
    const QString outDir = dir.filePath(QStringLiteral("office"));
    const QxBench::TRun office = QxBench::RunProgram(
        soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                  QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                  QStringLiteral("--outdir"), outDir, csv.fileName()});
    const QString officePdf = outDir + QStringLiteral("/rows.pdf");
    if (!office.Ok || QFileInfo(officePdf).size() <= 0) {
        QxBench::PeerFailed("LibreOffice", office.Ok ? QStringLiteral("no PDF written") : office.Failure);
        return 1;
    }
    std::printf("LibreOffice CSV to PDF: %s, PDF %lld bytes; %s\n", QxBench::TimesText(office.Times).constData(),
                qlonglong(QFileInfo(officePdf).size()), QxBench::RatioText(ours, office.Times).constData());
    return printed ? 0 : 1;
}
