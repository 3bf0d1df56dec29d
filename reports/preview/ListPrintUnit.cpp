/*
 * Turns a TListPrintout into pages of a ruled table and paints them with QPainter. PrintList opens
 * the painter on the printer and walks the pages that PageCount reports, and PaintListPage draws
 * one of them from the rows PageRows cuts out. Title, captions and cells go through FitListText,
 * which shortens them to their box; company, date and footer texts are drawn as they are. The
 * layout is computed in points and scaled once by the painter.
 */
#include "ListPrintUnit.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// The bands below are in points and become device pixels through PaintListPage's painter scale: 36
// points are 300 pixels at 600 dpi.
constexpr double PointsPerInch = 72.0;
constexpr double TitleBand = 36;  // points
constexpr double InfoBand = 18;
constexpr double HeaderBand = 20;
constexpr double FooterBand = 22;
constexpr double CellInset = 3;

// One line of text in rect: a text wider than the rect ends in "…" after the last
// whole character that fits, measured with the font the painter draws it in, so
// nothing is cut by the rect and no hidden rest goes to the device.
void drawFitted(QPainter& painter, const QRectF& rect, Qt::Alignment align, const QString& text)
{
    const QString shown = FitListText(text, painter.font(), rect.width(), painter.device());
    painter.drawText(rect, align | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, shown);
}

} // namespace

QString FitListText(const QString& text, const QFont& font, double width, QPaintDevice* device)
{
    QString line = text;
    // Breaks are replaced before measuring, so the width tested is that of the line drawn; a CR LF
    // pair leaves two blanks.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    const QString ellipsis(QChar(0x2026));
    const double room = width - metrics.horizontalAdvance(ellipsis);
    // Whole characters only: a surrogate pair or a combining mark stays with its base.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    // Ends up as the length of the longest prefix that still leaves space for the ellipsis. With
    // width 50 and an ellipsis of 10, room is 40; prefixes of 12, 25, 38 and 51 stop at the
    // fourth, so three characters stay.
    qsizetype fits = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        // The whole prefix is measured again each time, because kerning and shaping make single
        // character widths unfit for adding up.
        if (metrics.horizontalAdvance(line.left(at)) > room)
            break;
        fits = at;
    }
    // When room is positive but the first character is too wide, fits is still 0 and "…" stands
    // alone.
    return room > 0 ? line.left(fits) + ellipsis : QString();
}

// Rounds up, and an empty list still has one page: with 38 lines, 0 and 38 rows give 1 page, 39
// rows give 2.
int TListPrintout::PageCount() const
{
    const int perPage = std::max(1, LinesPerPage);
    return std::max(1, int((Rows.size() + perPage - 1) / perPage));
}

QList<QStringList> TListPrintout::PageRows(int page) const
{
    const int perPage = std::max(1, LinesPerPage);
    // Page 2 at 38 lines starts at index 38; mid stops at the end of Rows, so the last page may
    // return fewer rows.
    return Rows.mid(qsizetype(page - 1) * perPage, perPage);
}

void SetListFonts(TListPrintout& list, const QString& languageCode)
{
    const bool gb = languageCode == QLatin1String("GB");
    list.BodyFont = QFont(gb ? QStringLiteral("宋体") : QStringLiteral("新細明體"));
    list.BodyFont.setPointSizeF(gb ? 10 : 11);
    // Copied before size and weight are set, so the title keeps the body's typeface.
    list.TitleFont = list.BodyFont;
    list.TitleFont.setPointSizeF(16);
    list.TitleFont.setBold(true);
}

void PaintListPage(const TListPrintout& list, int page, QPainter& painter, const QRectF& area, int dpi)
{
    painter.save();
    // Laid out in points, whatever the device.
    const double scale = dpi / PointsPerInch;
    // The shift comes before the scale, so the corner is taken in device pixels and not
    // multiplied.
    painter.translate(area.topLeft());
    painter.scale(scale, scale);
    const double width = area.width() / scale;
    const double height = area.height() / scale;
    const int pages = list.PageCount();

    // Fonts in points on a device of any resolution.
    QFont body = list.BodyFont;
    QFont title = list.TitleFont;
    // The painter's scale already converts points to pixels, so a font left in points would be
    // enlarged twice. The list's fonts must carry a point size: a font set in pixels reports -1
    // here and ends up 1 pixel high.
    const auto fit = [&](QFont& f) { f.setPixelSize(std::max(1, qRound(f.pointSizeF()))); };
    fit(body);
    fit(title);

    double y = 0;
    painter.setPen(Qt::black);
    painter.setFont(title);
    drawFitted(painter, QRectF(0, y, width, TitleBand), Qt::AlignHCenter, list.Title);
    y += TitleBand;
    painter.setFont(body);
    if (list.Footer == TListPrintout::TFooter::TotalOnly) {
        painter.drawText(QRectF(0, y, width, InfoBand), Qt::AlignLeft | Qt::AlignVCenter, list.Company);
        painter.drawText(QRectF(0, y, width, InfoBand), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("打印日期:") + list.PrintDate);
        y += InfoBand;
    }

    int shares = 0;
    for (const TListColumn& c : list.Columns)
        shares += std::max(1, c.Width);
    // Holds one edge more than there are columns, so lefts[c + 1] is the right edge of the last
    // one. Widths 1, 2, 1 on 510 points give 0, 127.5, 382.5, 510.
    QList<double> lefts{0};
    for (const TListColumn& c : list.Columns)
        lefts << lefts.last() + width * std::max(1, c.Width) / std::max(1, shares);

    const double tableTop = y;
    const int lines = std::max(1, list.LinesPerPage);
    // Divided by the lines a page can hold, not by the rows present, so a short last page keeps
    // the same row height.
    const double lineHeight = (height - tableTop - HeaderBand - FooterBand) / lines;
    const QList<QStringList> rows = list.PageRows(page);
    const int shownLines = list.FillPage ? lines : int(rows.size());

    // The column captions, bold, on a light band.
    QFont headFont = body;
    headFont.setBold(true);
    painter.setFont(headFont);
    painter.fillRect(QRectF(0, y, width, HeaderBand), QColor(0xEE, 0xEE, 0xEE));
    for (int c = 0; c < list.Columns.size(); ++c)
        drawFitted(painter, QRectF(lefts[c] + CellInset, y, lefts[c + 1] - lefts[c] - 2 * CellInset, HeaderBand),
                   Qt::AlignHCenter, list.Columns[c].Caption);
    y += HeaderBand;
    painter.setFont(body);
    for (int r = 0; r < shownLines; ++r) {
        // value() yields an empty list past the last row and an empty string past a short row's
        // end, which gives blank cells instead of an index error.
        const QStringList texts = rows.value(r);
        for (int c = 0; c < list.Columns.size(); ++c)
            drawFitted(painter, QRectF(lefts[c] + CellInset, y, lefts[c + 1] - lefts[c] - 2 * CellInset, lineHeight),
                       list.Columns[c].Align, texts.value(c));
        y += lineHeight;
    }

    // The grid: the outline, a line under every row, the column borders.
    QPen pen(Qt::black);
    pen.setWidthF(0.5);
    painter.setPen(pen);
    painter.drawRect(QRectF(0, tableTop, width, y - tableTop));
    // The small tolerance keeps rounding in the summed heights from drawing one more line on top
    // of the outline's bottom edge.
    for (double ly = tableTop + HeaderBand; ly < y - 0.01; ly += lineHeight)
        painter.drawLine(QPointF(0, ly), QPointF(width, ly));
    for (int c = 1; c < list.Columns.size(); ++c)
        painter.drawLine(QPointF(lefts[c], tableTop), QPointF(lefts[c], y));

    painter.setPen(Qt::black);
    // Tied to the bottom of the page, so it stays put when fewer rows are shown.
    const QRectF footer(0, height - FooterBand, width, FooterBand);
    if (list.Footer == TListPrintout::TFooter::Pages) {
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("共:%1页    第:%2页").arg(pages).arg(page));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("打印日期:") + list.PrintDate);
    } else {
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("共%1页").arg(pages));
    }
    painter.restore();
}

bool PrintList(const TListPrintout& list, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    // The painter's origin is the printable area's corner.
    const QRectF local(QPointF(0, 0), area.size());
    for (int page = 1; page <= list.PageCount(); ++page) {
        // begin() has already opened the first page, so a new one is asked for only before page 2
        // and later.
        if (page > 1)
            printer.newPage();
        PaintListPage(list, page, painter, local, printer.resolution());
    }
    return painter.end();
}
