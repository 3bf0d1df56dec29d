#pragma once
// The fixed list printouts (the users, the archive types): a titled table of a few
// columns, a fixed number of lines a page, painted with QPainter on any paint
// device the printer stands for (the list preview, a printer, a PDF file). The
// windows fill a TListPrintout; the list preview shows and prints it.
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

struct TListColumn {
    QString Caption;
    int Width = 1; // share of the page width
    Qt::Alignment Align = Qt::AlignLeft;
};

struct TListPrintout {
    enum class TFooter {
        Pages,     // "共:" n "页"  "第:" p "页" and "打印日期:" the date
        TotalOnly, // the company and "打印日期:" above the list, "共" n "页" below
    };
    QString Title;
    QString Company;
    QString PrintDate; // as printed
    QList<TListColumn> Columns;
    QList<QStringList> Rows;
    int LinesPerPage = 38;
    bool FillPage = true; // empty lines follow the last row down the page
    TFooter Footer = TFooter::Pages;
    QFont BodyFont;
    QFont TitleFont;

    int PageCount() const;
    // The rows of page n (from 1).
    QList<QStringList> PageRows(int page) const;
};

// The list's fonts: 宋体 10 and 16 points for Chinese, 新細明體 11 and 16 otherwise.
void SetListFonts(TListPrintout& list, const QString& languageCode);

class QPaintDevice;

// text on one line of width (in the font's pixels on device, the screen when none):
// line breaks become blanks, and a text that does not fit ends in "…" after the
// last whole character that does; empty when not even "…" fits.
QString FitListText(const QString& text, const QFont& font, double width, QPaintDevice* device = nullptr);

// Paints page n (from 1) into the rectangle (device pixels at the given resolution).
void PaintListPage(const TListPrintout& list, int page, QPainter& painter, const QRectF& area, int dpi);
// Every page on the printer, a new page between them; false when the printer refused.
bool PrintList(const TListPrintout& list, QPrinter& printer);
