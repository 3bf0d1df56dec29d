#pragma once
// The one function that measures and paints the text of a report cell. A cell is
// measured with exactly the width it is painted in, so what fits when measured is
// what shows. Behind it sits a text engine: QTextLayout for the program, fixed
// metrics for tests and the fuzz targets, which need no fonts.
// No database or widget code.
#include "ReportTypesUnit.h"
#include <QStringList>

class QPainter;

class TReportTextEngine {
public:
    virtual ~TReportTextEngine() = default;
    // Lays the paragraphs out one below the other in width (at least 1) with the font,
    // breaking at word boundaries, inside a word only when it does not fit a line.
    // When painter is given the lines are drawn from rect's top left, aligned by
    // horzAlign (0 left, 1 centre, 2 right) and clipped to rect. Returns the height
    // of all lines.
    virtual int Run(QPainter* painter, const TReportRect& rect, int width, const QStringList& paragraphs,
                    const TLogFont& font, int horzAlign, const QColor& color) const = 0;
};

// Measures (painter null) or paints text in rect. Every line break (CR LF, CR or LF)
// ends a line, and a text ending in one has an empty last line.
int ReportDrawText(QPainter* painter, const TReportRect& rect, const QString& text, const TLogFont& font,
                   int horzAlign, TColorRef color);

// The engine in use; SetReportTextEngine returns the one it replaces (null restores
// the QTextLayout engine). The engine is not owned.
const TReportTextEngine& ReportTextEngine();
const TReportTextEngine* SetReportTextEngine(const TReportTextEngine* engine);

// QTextLayout with the font made from the LOGFONT; every line is the font's height.
class TQtTextEngine : public TReportTextEngine {
public:
    int Run(QPainter* painter, const TReportRect& rect, int width, const QStringList& paragraphs,
            const TLogFont& font, int horzAlign, const QColor& color) const override;
};

// Every character GlyphWidth wide (spaces too), every line LineHeight high, whatever
// the font; glyphs paint as filled boxes one pixel inside their cell.
class TFixedTextEngine : public TReportTextEngine {
public:
    explicit TFixedTextEngine(int glyphWidth = 10, int lineHeight = 16) : m_glyph(glyphWidth), m_line(lineHeight) {}
    int Run(QPainter* painter, const TReportRect& rect, int width, const QStringList& paragraphs,
            const TLogFont& font, int horzAlign, const QColor& color) const override;
    // How often Run was called (tests check that nothing was measured).
    int Runs() const { return m_runs; }

    struct TLine {
        int Start;
        int Length;
    };
    // The lines one paragraph breaks into at width.
    QList<TLine> BreakLines(const QString& paragraph, int width) const;

private:
    int m_glyph;
    int m_line;
    mutable int m_runs = 0;
};
