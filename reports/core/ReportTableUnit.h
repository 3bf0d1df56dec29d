#pragma once
// A report table with the page state that travels with it in the template stream:
// the page size and margins, the paper settings and the count of header lines. The
// table control, the run time's template and each generated page hold one.
// No database or widget code.
#include "ReportCellUnit.h"
#include <memory>
#include <vector>

struct TReportPageSetup {
    qint32 Zoom = 100;
    qint32 PageWidth = 758; // the A4 page without a printer
    qint32 PageHeight = 1037;
    qint32 PageLeftMargin = 77;
    qint32 PageTopMargin = 77;
    qint32 PageRightMargin = 38;
    qint32 PageBottomMargin = 58;
    qint32 LeftMarginMm = 20;
    qint32 TopMarginMm = 20;
    qint32 RightMarginMm = 10;
    qint32 BottomMarginMm = 15;
    quint8 PageFormatKeep1 = 1; // kept and written back unchanged
    qint32 PageFormatKeep2 = 2000;
    qint32 PageFormatKeep3 = 1;
    qint32 PaperSize = 0; // dmPaperSize, 256 user-defined
    qint32 PaperOrientation = 0;
    qint32 PaperLength = 0; // 0.1 mm
    qint32 PaperWidth = 0;
    qint32 HeaderLineCount = 0; // on a generated page: the lines before its footer

    friend bool operator==(const TReportPageSetup&, const TReportPageSetup&) = default;
};

class TReportTable {
public:
    TReportTable() = default;
    TReportTable(TReportTable&&) noexcept = default;
    TReportTable& operator=(TReportTable&&) noexcept;
    ~TReportTable();

    TReportPageSetup& Page() { return m_page; }
    const TReportPageSetup& Page() const { return m_page; }

    int LineCount() const { return int(m_lines.size()); }
    TReportLine* Line(int index) const { return m_lines[size_t(index)].get(); }
    int IndexOfLine(const TReportLine* line) const;
    TReportLine* AppendLine(std::unique_ptr<TReportLine> line);
    TReportLine* InsertLine(int index, std::unique_ptr<TReportLine> line);
    std::unique_ptr<TReportLine> TakeLine(int index);
    void ClearLines();

private:
    TReportPageSetup m_page;
    std::vector<std::unique_ptr<TReportLine>> m_lines;
};
