/*
 * Breaks text into lines, adds up their height and, given a painter, draws them. ReportDrawText
 * splits the text into paragraphs and hands them to the engine in currentEngine, or to the
 * QTextLayout engine while that pointer is null. Both engines break lines and advance y in the
 * same way with and without a painter, which keeps a measured height equal to the painted one.
 */
#include "ReportTextUnit.h"
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>

namespace {

const TQtTextEngine& qtEngine()
{
    // Built on first use and kept until the program ends, so references to it stay valid.
    static const TQtTextEngine engine;
    return engine;
}

// Null stands for the QTextLayout engine. An engine set here must be replaced before it is
// destroyed.
const TReportTextEngine* currentEngine = nullptr;

QStringList paragraphsOf(const QString& text)
{
    // CR LF comes first in the pattern; otherwise it would count as two breaks. An empty text
    // still gives one empty paragraph and so measures one line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

bool breaksAnywhere(QChar c) { return c.unicode() >= 0x2E80; } // CJK and beyond: a break may fall between any two

} // namespace

const TReportTextEngine& ReportTextEngine() { return currentEngine ? *currentEngine : qtEngine(); }

const TReportTextEngine* SetReportTextEngine(const TReportTextEngine* engine)
{
    // The result may be null, which passed back in brings the QTextLayout engine back.
    const TReportTextEngine* previous = currentEngine;
    currentEngine = engine;
    return previous;
}

int ReportDrawText(QPainter* painter, const TReportRect& rect, const QString& text, const TLogFont& font,
                   int horzAlign, TColorRef color)
{
    // An empty or inverted rectangle is laid out one pixel wide.
    const int width = std::max(1, rect.Width());
    return ReportTextEngine().Run(painter, rect, width, paragraphsOf(text), font, horzAlign, ColorFromRef(color));
}

int TQtTextEngine::Run(QPainter* painter, const TReportRect& rect, int width, const QStringList& paragraphs,
                       const TLogFont& logFont, int horzAlign, const QColor& color) const
{
    const QFont font = logFont.ToQFont();
    const int lineHeight = QFontMetrics(font).height();
    QTextOption option(horzAlign == 1 ? Qt::AlignHCenter : horzAlign == 2 ? Qt::AlignRight : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    if (painter) {
        painter->save();
        // Intersecting keeps a clip the caller has set; restore at the end brings it back.
        painter->setClipRect(rect.ToQRect(), Qt::IntersectClip);
        painter->setPen(color);
    }
    int y = 0;
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            y += lineHeight;
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how many characters the line takes, so it is set before the next
            // createLine.
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += lineHeight;
        }
        layout.endLayout();
        // The lines already carry their y from the top of the rectangle, so each paragraph is
        // drawn from the same origin.
        if (painter)
            layout.draw(painter, QPointF(rect.Left, rect.Top));
    }
    if (painter)
        painter->restore();
    return y;
}

QList<TFixedTextEngine::TLine> TFixedTextEngine::BreakLines(const QString& text, int width) const
{
    QList<TLine> lines;
    // At least one character per line, so that each pass moves on: width 95 with glyphs of 10 fits
    // 9.
    const int fit = std::max(1, width / std::max(1, m_glyph));
    const int n = int(text.size());
    int pos = 0;
    while (pos < n) {
        if (n - pos <= fit) {
            lines.append({pos, n - pos});
            break;
        }
        const int end = pos + fit; // the first character that does not fit
        int cut = end;
        // The cut may stay at end if a blank follows or a character there allows a break.
        // Otherwise it goes back to a blank: "hello world" with 8 to a line has 'r' at 8, cuts at
        // 5 and gives {0, 5} and {6, 5}.
        if (!text.at(end).isSpace() && !breaksAnywhere(text.at(end)) && !breaksAnywhere(text.at(end - 1))) {
            int space = end - 1;
            while (space > pos && !text.at(space).isSpace())
                --space;
            if (space > pos)
                cut = space; // back to the word boundary; a word longer than the line is broken
        }
        int length = cut - pos;
        // Blanks before the cut are not part of the line, but one character stays even if it is a
        // blank.
        while (length > 1 && text.at(pos + length - 1).isSpace())
            --length;
        lines.append({pos, length});
        pos = cut;
        // Blanks at the break are swallowed, so the next line starts with a visible character and
        // blanks at the paragraph's end add no line.
        while (pos < n && text.at(pos).isSpace())
            ++pos;
    }
    return lines;
}

int TFixedTextEngine::Run(QPainter* painter, const TReportRect& rect, int width, const QStringList& paragraphs,
                          const TLogFont&, int horzAlign, const QColor& color) const
{
    ++m_runs;
    if (painter) {
        painter->save();
        painter->setClipRect(rect.ToQRect(), Qt::IntersectClip);
    }
    int y = 0;
    for (const QString& paragraph : paragraphs) {
        // An empty paragraph becomes one line without characters: it draws nothing but counts its
        // height.
        const QList<TLine> lines = paragraph.isEmpty() ? QList<TLine>{{0, 0}} : BreakLines(paragraph, width);
        for (const TLine& line : lines) {
            if (painter) {
                const int lineWidth = line.Length * m_glyph;
                // Three glyphs of 10 in a width of 100 start at 35 when centred and at 70 when
                // right-aligned.
                const int x0 = rect.Left + (horzAlign == 1 ? (width - lineWidth) / 2 : horzAlign == 2 ? width - lineWidth : 0);
                for (int k = 0; k < line.Length; ++k) {
                    if (!paragraph.at(line.Start + k).isSpace())
                        painter->fillRect(QRect(x0 + k * m_glyph + 1, rect.Top + y + 1, m_glyph - 2, m_line - 2), color);
                }
            }
            y += m_line;
        }
    }
    if (painter)
        painter->restore();
    return y;
}
