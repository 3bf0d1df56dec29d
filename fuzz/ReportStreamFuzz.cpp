/*
 * Feeds one input to the page and template readers and checks that an accepted template survives
 * being written and read back. Then layOut runs on the table and the result is written once more.
 * FuzzReportStreamSetUp has to run first to install the text engine.
 */
#include "ReportStreamFuzz.h"
#include "ReportStreamUnit.h"
#include "ReportTextUnit.h"
#include <QBuffer>

namespace {

void layOut(TReportTable& table)
{
    for (int li = 0; li < table.LineCount(); ++li) {
        for (int ci = 0; ci < table.Line(li)->CellCount(); ++ci) {
            if (table.Line(li)->Cell(ci)->OwnedCellCount() > 0)
                table.Line(li)->Cell(ci)->CalcMinHeight();
        }
    }
    // Each line starts where the one before ends: with a top margin of 20 and a first line ending
    // at 50, the second gets top 50. Height and top are set before the rectangle is read.
    int top = table.Page().PageTopMargin;
    for (int li = 0; li < table.LineCount(); ++li) {
        TReportLine* line = table.Line(li);
        line->UpdateLineHeight();
        line->SetLineIndex(li);
        line->SetLineTop(top);
        TReportRect rect;
        line->GetLineRect(rect);
        top = rect.Bottom;
    }
}

} // namespace

void FuzzReportStreamSetUp()
{
    static const TFixedTextEngine engine;
    SetReportTextEngine(&engine);
}

TFuzzOutcome FuzzReportStream(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TReportTable page;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ReadPageStream(buffer, 0, page);
    }
    TReportTable table;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (!ReadTemplateStream(buffer, 0, table).Ok())
        return TFuzzOutcome::Refused;

    // The comparison is with this first writing, not with the input, so an accepted stream need
    // not be in the writer's own form.
    const QByteArray first = TReportStreamWriter::Write(table);
    TReportTable again;
    TReportStreamReader reader(first);
    if (!reader.Read(again).Ok() || reader.BytesRead() != first.size() || TReportStreamWriter::Write(again) != first)
        return TFuzzOutcome::Unstable;

    layOut(table);
    TReportStreamWriter::Write(table);
    return TFuzzOutcome::Read;
}
