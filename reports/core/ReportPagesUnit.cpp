// The run time's pages: the counting and generating passes, the page writer and
// reader, and the painting of a page.
#include "ReportRunUnit.h"
#include "ReportStreamUnit.h"
#include <QBuffer>
#include <QPainter>
#include <cmath>

namespace {

// Turns a template and its record sets into finished pages, then reads single pages back and
// paints them. BuildReport runs BuildPages twice over the same records, first to count the pages
// and then to write them with the total known. Lines above the first cell starting with "#" repeat
// as the header, that line repeats for each record, and the lines below form the footer. Each page
// is laid out in m_pageLines and kept as a stream, which LoadPage brings back there for PrintPage.
// Sums, serial number and m_cellTable are shared state that each pass resets.
const QString SumAddErrorText = QStringLiteral("统计时发生错误，请检查模板设置是否正确");

// Takes over the dragged height only; cells follow one by one. The line has no control, so its
// first cell keeps the left edge it is given.
std::unique_ptr<TReportLine> lineLike(const TReportLine& templateLine)
{
    auto line = std::make_unique<TReportLine>();
    line->SetDragHeight(templateLine.DragHeight());
    return line;
}

// Round half to even, as the platform's Round.
int roundEven(double x) { return int(std::nearbyint(x)); }

} // namespace

// A detail line with the numbers it added to the sums, by column, so that taking it off a page
// subtracts exactly the same amounts.
struct TReportRunCore::TRow {
    std::unique_ptr<TReportLine> Line;
    std::array<double, ReportSumColumns> Values{};
};

// The order matters: owners measure first and may make their lowest owned cell higher, the second
// loop brings that growth into the line heights, and only then are tops and rectangles set. With a
// top of 50 and heights of 20 and 30 the lines start at 50 and 70.
void TReportRunCore::UpdatePageLines(TReportTable& table, int top)
{
    for (int li = 0; li < table.LineCount(); ++li) {
        TReportLine* line = table.Line(li);
        for (int ci = 0; ci < line->CellCount(); ++ci) {
            if (line->Cell(ci)->OwnedCellCount() > 0)
                line->Cell(ci)->CalcMinHeight();
        }
    }
    for (int li = 0; li < table.LineCount(); ++li)
        table.Line(li)->UpdateLineHeight();
    qint64 y = top;
    for (int li = 0; li < table.LineCount(); ++li) {
        TReportLine* line = table.Line(li);
        line->SetLineIndex(li);
        line->SetLineTop(int(std::min<qint64>(y, INT_MAX / 2)));
        TReportRect rect;
        line->GetLineRect(rect);
        y += line->GetLineHeight();
    }
}

// Has to run while the line and its cells still exist, since it asks each registered cell for its
// line.
void TReportRunCore::forgetCells(const TReportLine& line)
{
    std::erase_if(m_cellTable, [&line](const auto& entry) { return entry.second->OwnerLine() == &line; });
}

void TReportRunCore::PrepareBuild()
{
    m_pages.clear();
    m_serialNumber = 1;
    // The stored lines run only when no record set is registered yet.
    if (m_dataSets.isEmpty()) {
        for (const QString& line : std::as_const(m_setData))
            ExecuteSetDataLine(false, true, line);
    }
}

int TReportRunCore::BuildReport()
{
    PrepareBuild();
    try {
        const int pages = BuildPages(false, 0);
        // An empty record set gives 0 pages, and the second pass is skipped.
        if (pages < 1)
            return 0;
        BuildPages(true, pages);
        return PageCount();
    } catch (...) {
        // A failure in either pass drops the pages already written, so the caller gets a whole
        // report or -1.
        m_pages.clear();
        m_pageLines.ClearLines();
        m_cellTable.clear();
        warn(RunWarningCaption, ReportErrorText);
        FreeDataSets();
        return -1;
    }
}

void TReportRunCore::writePage(std::vector<std::unique_ptr<TReportLine>>& lines, int headerLines, int pageNumber,
                               int totalPages)
{
    // The lines are lent to the page table for the layout and the write, then taken back.
    m_pageLines.ClearLines();
    m_pageLines.Page() = m_template.Page();
    m_pageLines.Page().HeaderLineCount = headerLines;
    // The moved-out slots stay in the vector, so its size still tells how many lines to take back.
    for (auto& line : lines)
        m_pageLines.AppendLine(std::move(line));
    UpdatePageLines(m_pageLines, m_template.Page().PageTopMargin);
    m_pages.append(TReportStreamWriter::WritePage(m_pageLines, [&](const TReportCell& cell) {
        return resolvePageText(cell, pageNumber, totalPages);
    }));
    // Taken from the back, so the indexes of the lines still in the table do not shift.
    for (size_t i = lines.size(); i-- > 0;)
        lines[i] = m_pageLines.TakeLine(int(i));
}

// The counting pass returns the number of pages, the generating pass the index of the detail line.
// Both make the same lines and break pages by the same rules; only writePage is left out when
// counting.
int TReportRunCore::BuildPages(bool generate, int totalPages)
{
    m_pages.clear();
    m_pageSums.fill(0);
    m_grandSums.fill(0);
    m_firstSumLine = 0;
    m_headerLineCount = 0;
    m_pageNumber = 1;
    // Every pass numbers its rows from 1, so counting leaves nothing behind.
    m_serialNumber = 1;
    m_cellTable.clear();
    m_pageLines.ClearLines();
    // Master tags read each record set at the record it starts at, in every pass: the
    // counting pass has moved the detail record set to its end.
    for (const TDatasetItem& item : std::as_const(m_dataSets))
        item.DataSet->Restart();
    if (DefaultDataSet)
        DefaultDataSet->Restart();

    const TReportPageSetup& setup = m_template.Page();
    std::vector<std::unique_ptr<TReportLine>> header;
    qint64 headerHeight = 0;
    int detail = -1;
    std::shared_ptr<TReportDataSet> dataSet;
    int count = 0;

    // The lines are made with their cells in a line first, so that merges find them.
    for (int li = 0; li < m_template.LineCount() && detail < 0; ++li) {
        const TReportLine& t = *m_template.Line(li);
        auto line = lineLike(t);
        for (int ci = 0; ci < t.CellCount(); ++ci) {
            const TReportCell& tc = *t.Cell(ci);
            // The first cell with "#" makes its line the detail line and its tag picks the record
            // set. Header lines were filled before First moves the cursor, so they read the record
            // the report starts at.
            if (tc.CellText().startsWith(QLatin1Char('#'))) {
                detail = li;
                dataSet = DataSetOfTag(tc.CellText());
                if (!dataSet)
                    dataSet = DefaultDataSet;
                count = dataSet ? std::max(0, dataSet->RecordCount()) : 0;
                if (dataSet)
                    dataSet->First();
                break;
            }
            FillCell(false, *line->AppendCell(std::make_unique<TReportCell>()), nullptr, tc);
        }
        if (detail >= 0) {
            // Cells left of the "#" cell may already be registered, and this half-made line is
            // about to go.
            forgetCells(*line);
            break;
        }
        line->UpdateLineHeight();
        headerHeight += line->GetLineHeight();
        header.push_back(std::move(line));
    }

    const auto cleanUp = [this] {
        m_pageLines.ClearLines();
        m_cellTable.clear();
    };

    // Without a detail line the whole template is one page, all of it header.
    if (detail < 0) {
        if (generate)
            writePage(header, int(header.size()), 1, totalPages);
        cleanUp();
        return generate ? 0 : 1;
    }

    const auto fillLine = [&](const TReportLine& t, bool blank, TReportDataSet* source) {
        auto line = lineLike(t);
        for (int ci = 0; ci < t.CellCount(); ++ci)
            FillCell(blank, *line->AppendCell(std::make_unique<TReportCell>()), source, *t.Cell(ci));
        line->UpdateLineHeight();
        return line;
    };
    const QString sumMark = TagMark + QStringLiteral("SUM(");
    const auto holdsReportSum = [&sumMark](const TReportLine& t) {
        for (int ci = 0; ci < t.CellCount(); ++ci) {
            if (AsciiUpper(t.Cell(ci)->CellText()).startsWith(sumMark))
                return true;
        }
        return false;
    };

    std::vector<std::unique_ptr<TReportLine>> pageFooter, lastFooter;
    qint64 pageFooterHeight = 0, lastFooterHeight = 0;
    for (int li = detail + 1; li < m_template.LineCount(); ++li) {
        const TReportLine& t = *m_template.Line(li);
        if (holdsReportSum(t)) {
            m_firstSumLine = li;
            break;
        }
        pageFooter.push_back(fillLine(t, false, dataSet.get()));
        pageFooterHeight += pageFooter.back()->GetLineHeight();
    }
    for (int li = detail + 1; li < m_template.LineCount(); ++li) {
        lastFooter.push_back(fillLine(*m_template.Line(li), false, dataSet.get()));
        lastFooterHeight += lastFooter.back()->GetLineHeight();
    }

    const TReportLine& detailLine = *m_template.Line(detail);
    const QString serialMark = TagMark + QStringLiteral("序号");
    std::vector<TRow> rows;
    qint64 rowsHeight = 0;
    const auto pageTotal = [&](qint64 footer) {
        return qint64(setup.PageTopMargin) + headerHeight + rowsHeight + footer + setup.PageBottomMargin;
    };
    const auto addSums = [this](const TRow& row, double sign) {
        for (int k = 0; k < ReportSumColumns; ++k) {
            m_pageSums[size_t(k)] += sign * row.Values[size_t(k)];
            m_grandSums[size_t(k)] += sign * row.Values[size_t(k)];
        }
    };
    // Undoes everything that adding a row did except the cursor and z, which the caller moves
    // back. There must be a row.
    const auto takeLastRow = [&] {
        TRow row = std::move(rows.back());
        rows.pop_back();
        rowsHeight -= row.Line->GetLineHeight();
        forgetCells(*row.Line);
        addSums(row, -1);
        --m_serialNumber;
    };

    int z = 0;
    bool advance = true, filled = false;
    // A row is added first and checked on the next turn, so a page that is too full is noticed one
    // row late and gives that row back. The turn with z equal to count adds nothing and closes the
    // last page.
    while (z <= count) {
        if (AddSpace && z == count && !rows.empty() && pageTotal(lastFooterHeight) < setup.PageHeight) {
            // Blank rows go in until one no longer fits, and that one is removed. With 940 of 1000
            // used and rows of 25, the totals are 965, 990 and 1015, so two stay. A row without
            // height would never fill the page and ends the loop. Sums and serial number are
            // untouched.
            for (;;) {
                TRow blankRow{fillLine(detailLine, true, dataSet.get())};
                const int height = blankRow.Line->GetLineHeight();
                rowsHeight += height;
                rows.push_back(std::move(blankRow));
                if (pageTotal(lastFooterHeight) > setup.PageHeight || height <= 0) {
                    rowsHeight -= height;
                    forgetCells(*rows.back().Line);
                    rows.pop_back();
                    break;
                }
            }
            filled = true;
        }
        if (pageTotal(pageFooterHeight) > setup.PageHeight || z == count) {
            if (z < count) {
                // The record goes back too and is read again as the first row of the next page.
                if (!rows.empty()) {
                    takeLastRow();
                    dataSet->Prior();
                    --z;
                }
            } else if (pageTotal(lastFooterHeight) > setup.PageHeight && !filled && !rows.empty()) {
                // The rows are all placed, but the last footer does not fit. The last row moves to
                // a further page, so this one is no longer the last and gets the page footer. Last
                // brings the cursor back from the end, and with advance off it stays on that
                // record.
                takeLastRow();
                dataSet->Last();
                --z;
                advance = false;
            }
            // Reached with no records at all, and also when a single row does not fit on a page of
            // its own.
            if (rows.empty()) {
                warn(RunWarningCaption, NoRecordsText);
                break;
            }
            const bool last = z == count;
            // Counts all lines above the footer, detail rows included.
            m_headerLineCount = int(header.size() + rows.size());
            if (generate) {
                std::vector<std::unique_ptr<TReportLine>> lines;
                for (auto& line : header)
                    lines.push_back(std::move(line));
                for (TRow& row : rows)
                    lines.push_back(std::move(row.Line));
                auto& footer = last ? lastFooter : pageFooter;
                for (auto& line : footer)
                    lines.push_back(std::move(line));
                writePage(lines, m_headerLineCount, m_pageNumber, totalPages);
                // The lines come back in the order they were lent: header and footer serve the
                // next page, and the rows are needed for forgetCells below.
                size_t k = 0;
                for (auto& line : header)
                    line = std::move(lines[k++]);
                for (TRow& row : rows)
                    row.Line = std::move(lines[k++]);
                for (auto& line : footer)
                    line = std::move(lines[k++]);
            }
            // Page sums start again with each page, grand sums run on.
            m_pageSums.fill(0);
            ++m_pageNumber;
            for (const TRow& row : rows)
                forgetCells(*row.Line);
            rows.clear();
            rowsHeight = 0;
            // The last record is on the page just written.
            if (last)
                break;
        }
        if (z >= count || !dataSet || dataSet->Eof())
            break;

        TRow row{fillLine(detailLine, false, dataSet.get())};
        for (int ci = 0; ci < detailLine.CellCount() && ci < row.Line->CellCount(); ++ci) {
            const QString& text = detailLine.Cell(ci)->CellText();
            if (text == serialMark) {
                // Replaces the tag with the running number. A row taken off a page gives its
                // number back, so the next page goes on without a gap.
                row.Line->Cell(ci)->SetCellText(QString::number(m_serialNumber));
            } else if (text.startsWith(QLatin1Char('#')) && ci < ReportSumColumns) {
                // Only number fields that are not null count, and only in the first
                // ReportSumColumns columns.
                const int field = dataSet->FieldIndex(AsciiUpper(FieldNameOfTag(text)));
                if (field >= 0 && dataSet->FieldKind(field) == TReportFieldKind::Number && !dataSet->IsNull(field)) {
                    bool ok = false;
                    const double value = dataSet->Value(field).toDouble(&ok);
                    if (!ok || !std::isfinite(value)) {
                        warn(RunWarningCaption, SumAddErrorText);
                        // Serves as a signal past the inner loop: the test below it leaves the
                        // outer loop before the row is added.
                        z = count + 1;
                        break;
                    }
                    row.Values[size_t(ci)] += value;
                }
            }
        }
        if (z > count)
            break;
        // The serial number may have changed the height since fillLine measured the line.
        row.Line->UpdateLineHeight();
        addSums(row, +1);
        rowsHeight += row.Line->GetLineHeight();
        rows.push_back(std::move(row));
        ++m_serialNumber;
        if (advance)
            dataSet->Next();
        ++z;
    }
    for (const TRow& row : rows)
        forgetCells(*row.Line);
    rows.clear();
    // The number starts at 1 and rises after each page, so after three pages it is 4 and the
    // result 3.
    --m_pageNumber;
    cleanUp();
    return generate ? detail : m_pageNumber;
}

// ---- reading and painting -----------------------------------------------------------

bool TReportRunCore::ReadPage(const QByteArray& stream)
{
    QBuffer buffer;
    buffer.setData(stream);
    buffer.open(QIODevice::ReadOnly);
    // Read into a table of its own, so a stream that fails to load leaves the current page in
    // place.
    TReportTable page;
    const TReportLoad load = ReadPageStream(buffer, 0, page);
    if (!load.Ok()) {
        warn(RunWarningCaption, load.Message);
        return false;
    }
    m_pageLines = std::move(page);
    // Heights and positions are worked out anew from the loaded cells.
    UpdatePageLines(m_pageLines, m_pageLines.Page().PageTopMargin);
    return true;
}

bool TReportRunCore::LoadPage(int n)
{
    // Pages count from 1, the list from 0.
    if (n < 1 || n > PageCount())
        return false;
    return ReadPage(m_pages[n - 1]);
}

// Centres the picture across, but starts it at most 3 pixels below the cell's top: a height of 20
// in a cell of 40 would start at 10 and starts at 3. Right and bottom are cut at the cell's edge,
// so the rectangle can be smaller than the picture.
QRect TReportRunCore::PictureRect(const TReportRect& cell, QSize picture)
{
    const int left = cell.Left + roundEven((cell.Width() - picture.width()) / 2.0 + 0.5);
    const int top = std::min(cell.Top + roundEven((cell.Height() - picture.height()) / 2.0), cell.Top + 3);
    const int right = std::min(left + picture.width(), cell.Right);
    const int bottom = std::min(top + picture.height(), cell.Bottom);
    return QRect(left, top, right - left, bottom - top);
}

// Width and height have divisors of their own: 758 by 1037 gives 2100 by 2970.
std::pair<int, int> TReportRunCore::CustomPaperTenths(int pageWidth, int pageHeight)
{
    return {roundEven(pageWidth / 3.6095238 * 10), roundEven(pageHeight / 3.49158249158 * 10)};
}

void TReportRunCore::PrintPage(QPainter& painter, const QRectF& deviceArea)
{
    const TReportPageSetup& page = m_pageLines.Page();
    if (m_pageLines.LineCount() == 0 || page.PageWidth <= 0 || page.PageHeight <= 0)
        return;
    // The smaller ratio keeps the proportions and fits the whole page: 800 by 1000 on an area of
    // 1600 by 2400 is scaled by 2, not 2.4.
    const double scale = std::min(deviceArea.width() / page.PageWidth, deviceArea.height() / page.PageHeight);
    painter.save();
    painter.translate(deviceArea.topLeft());
    painter.scale(scale, scale);
    for (int li = 0; li < m_pageLines.LineCount(); ++li) {
        const TReportLine* line = m_pageLines.Line(li);
        for (int ci = 0; ci < line->CellCount(); ++ci) {
            const TReportCell* cell = line->Cell(ci);
            if (cell->OwnerCell())
                continue;
            // The picture goes under the cell, so borders and text stay on top of it.
            if (cell->HasPicture() && !cell->CellPicture().IsEmpty()) {
                const QImage image = cell->CellPicture().ToImage();
                const QRect target = PictureRect(cell->CellRect(), image.size());
                // Draws the top left part of the picture in the size of the target, which crops a
                // large picture instead of shrinking it.
                if (target.isValid())
                    painter.drawImage(target.topLeft(), image, QRect(QPoint(0, 0), target.size()));
            }
            cell->PaintCell(painter, true);
        }
    }
    painter.restore();
}
