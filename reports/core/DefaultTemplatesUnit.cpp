/*
 * Draws five built-in report templates from a table of column descriptions and delivers them as a
 * report table, a byte stream or a file. drawOf finds the description by id, BuildDefaultTemplate
 * turns it into lines with addLine and stacks them with layOut, DefaultTemplateStream serialises
 * the result, and EnsureDefaultTemplateFile writes it to disk. An unknown id is refused at each of
 * these levels. The report text engine is shared state that a build replaces for its duration.
 */
#include "DefaultTemplatesUnit.h"
#include "ReportStreamUnit.h"
#include "ReportTextUnit.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Widths are in pixels and must add up to 643 within one template, as in 44 + 226 + 207 + 80 + 86.
// Whoever widens a column has to take the same amount from another.
struct TColumn {
    const char* Caption;
    const char* Tag;
    int Width;
    int Align; // 0 left, 1 centre
};

struct TTemplateDraw {
    const char* Id;
    const char* FileName;
    const char* Title;
    bool WithVolume; // master-detail: the volume's number and title above the list
    int ListFont;    // pixel height of the list's captions and rows
    QList<TColumn> Columns;
};

// Every list spans the printable width of the A4 page: 758 − 77 − 38 = 643 px. The
// values the program makes itself print on one line in the body font (half-width
// characters 7 px, a cell's text 12 px narrower than the cell): archive and document
// numbers at their full 30 characters (222 px), 12-digit loan numbers (96 px) and
// dates (82 px). The lending query's seven columns use the 12 px font (6 px a
// character) so that its names keep some room.
constexpr int NumberWidth = 226;
constexpr int LoanWidth = 100;
constexpr int DateWidth = 86;
// The same reckoning at 6 px a character: 30 × 6 + 12 = 192 for a number, 84 for a loan number and
// 72 for a date, each with 4 px to spare.
constexpr int SmallNumberWidth = 196;
constexpr int SmallLoanWidth = 88;
constexpr int SmallDateWidth = 76;

const QList<TTemplateDraw>& draws()
{
    // Built once and never changed, so the pointers drawOf returns stay valid. The templates with
    // WithVolume take their list columns from #D. tags, the others from #M. tags; the flag and the
    // tags have to change together.
    static const QList<TTemplateDraw> list{
        {"200700000007", "档案资料报表.Rep", "档案资料目录", false, 14,
         {{"序号", "<序号>", 44, 1},
          {"档案编号", "#M.ARCHIVE_ID", NumberWidth, 0},
          {"档案名称", "#M.ARCHIVE_NAME", 207, 0},
          {"建立人员", "#M.CREATE_NAME", 80, 1},
          {"建立日期", "#M.CREATE_DATE", DateWidth, 1}}},
        {"200700000008", "档案明细资料查询报表.Rep", "档案明细资料查询表", false, 14,
         {{"序号", "<序号>", 44, 1},
          {"明细编号", "#M.DETAIL_ARCHIVE_ID", NumberWidth, 0},
          {"明细名称", "#M.DETAIL_ARCHIVE_NAME", 207, 0},
          {"建立人员", "#M.CREATE_NAME", 80, 1},
          {"建立日期", "#M.CREATE_DATE", DateWidth, 1}}},
        {"200700000009", "档案明细资料报表.Rep", "档案明细资料目录", true, 14,
         {{"序号", "<序号>", 44, 1},
          {"明细编号", "#D.DETAIL_ARCHIVE_ID", NumberWidth, 0},
          {"明细名称", "#D.DETAIL_ARCHIVE_NAME", 207, 0},
          {"建立人员", "#D.CREATE_NAME", 80, 1},
          {"建立日期", "#D.CREATE_DATE", DateWidth, 1}}},
        {"200700000010", "档案借阅单.Rep", "档案借阅单", true, 14,
         {{"序号", "<序号>", 44, 1},
          {"借阅编号", "#D.LEND_ID", LoanWidth, 0},
          {"借阅人", "#D.LEND_NAME", 90, 0},
          {"借阅日期", "#D.LEND_DATE", DateWidth, 1},
          {"应还日期", "#D.RETURN_LIMIT_DATE", DateWidth, 1},
          {"归还日期", "#D.RETURN_DATE", DateWidth, 1},
          {"备注", "#D.NOTE", 151, 0}}},
        {"200700000011", "档案借阅资料查询报表.Rep", "档案借阅资料查询表", false, 12,
         {{"序号", "<序号>", 36, 1},
          {"借阅编号", "#M.LEND_ID", SmallLoanWidth, 0},
          {"档案编号", "#M.ARCHIVE_ID", SmallNumberWidth, 0},
          {"档案名称", "#M.ARCHIVE_NAME", 107, 0},
          {"借阅人", "#M.LEND_NAME", 64, 0},
          {"借阅日期", "#M.LEND_DATE", SmallDateWidth, 1},
          {"归还日期", "#M.RETURN_DATE", SmallDateWidth, 1}}},
    };
    return list;
}

const TTemplateDraw* drawOf(const QString& printId)
{
    for (const TTemplateDraw& d : draws())
        if (printId == QLatin1String(d.Id))
            return &d;
    return nullptr;
}

// Callers pass the height as a negative number, which in a Windows LOGFONT means the character
// height without the internal leading. The weights 400 and 700 are the usual normal and bold.
TLogFont fontOf(const char* face, int height, bool bold)
{
    TLogFont f;
    f.SetFace(QString::fromUtf8(face));
    f.Height = height;
    f.Weight = bold ? 700 : 400;
    return f;
}

struct TCellDraw {
    QString Text;
    int Width;
    int Align;
};

// Appends one line whose cells stand side by side from the left margin: after widths 44 and 226
// the third cell starts at margin + 270. The table owns the new line; the returned pointer is only
// for further use while the table lives.
TReportLine* addLine(TReportTable& table, const QList<TCellDraw>& cells, const TLogFont& font, bool borders,
                     int height)
{
    TReportLine* line = table.AppendLine(std::make_unique<TReportLine>());
    // The index is the position just appended, hence the count minus one; the cells below follow
    // the same rule.
    line->SetLineIndex(table.LineCount() - 1);
    line->SetDragHeight(height);
    int left = table.Page().PageLeftMargin;
    for (const TCellDraw& c : cells) {
        TReportCell* cell = line->AppendCell(std::make_unique<TReportCell>());
        cell->SetCellIndex(line->CellCount() - 1);
        cell->SetCellLeft(left);
        cell->SetCellWidth(c.Width);
        if (!borders) {
            cell->SetLeftLine(false);
            cell->SetTopLine(false);
            cell->SetRightLine(false);
            cell->SetBottomLine(false);
        }
        cell->SetHorzAlign(c.Align);
        cell->SetLogFont(font);
        cell->SetCellText(c.Text);
        left += c.Width;
    }
    return line;
}

// Stacks the lines from the top margin, each top being the sum of the heights above it. Cells are
// measured before their line, because the line height is worked out from them. It has to run after
// the last line is added.
void layOut(TReportTable& table)
{
    int top = table.Page().PageTopMargin;
    for (int i = 0; i < table.LineCount(); ++i) {
        TReportLine* line = table.Line(i);
        for (int k = 0; k < line->CellCount(); ++k)
            line->Cell(k)->CalcMinHeight();
        line->UpdateLineHeight();
        line->SetLineTop(top);
        TReportRect rect;
        line->GetLineRect(rect);
        top += line->GetLineHeight();
    }
}

} // namespace

const QStringList& DefaultTemplateIds()
{
    static const QStringList ids = [] {
        QStringList out;
        for (const TTemplateDraw& d : draws())
            out << QLatin1String(d.Id);
        return out;
    }();
    return ids;
}

QString DefaultTemplateFileName(const QString& printId)
{
    const TTemplateDraw* d = drawOf(printId);
    // The empty name for an unknown id is what EnsureDefaultTemplateFile tests.
    return d ? QString::fromUtf8(d->FileName) : QString();
}

// Works on a table of its own and moves it into the caller's at the end, so an unknown id leaves
// the caller's table as it was.
bool BuildDefaultTemplate(const QString& printId, TReportTable& table)
{
    const TTemplateDraw* d = drawOf(printId);
    if (!d)
        return false;
    // Fixed metrics: the stored heights do not depend on the fonts of the machine.
    static const TFixedTextEngine metrics(14, 16);
    // The engine is global and only its address is kept, which is why metrics is static. The
    // previous one is put back after layOut, since the cells are measured there.
    const TReportTextEngine* previous = SetReportTextEngine(&metrics);

    TReportTable out;
    const int width = out.Page().PageWidth - out.Page().PageLeftMargin - out.Page().PageRightMargin;
    const TLogFont body = fontOf("宋体", -14, false);
    addLine(out, {{QStringLiteral("<单位名称>"), width, 1}}, fontOf("宋体", -16, true), false, 28);
    addLine(out, {{QString::fromUtf8(d->Title), width, 1}}, fontOf("黑体", -24, true), false, 42);
    if (d->WithVolume) {
        // The last cell takes what is left: 643 - 180 - 226 = 237.
        addLine(out,
                {{QStringLiteral("档案编号："), 90, 0},
                 {QStringLiteral("@M.ARCHIVE_ID"), NumberWidth, 0},
                 {QStringLiteral("档案名称："), 90, 0},
                 {QStringLiteral("@M.ARCHIVE_NAME"), width - 180 - NumberWidth, 0}},
                body, false, 26);
    }
    QList<TCellDraw> captions, details;
    for (const TColumn& c : d->Columns) {
        // Captions are always centred, while the details keep the column's own alignment. Both use
        // the same widths, so the borders of the two lines meet.
        captions << TCellDraw{QString::fromUtf8(c.Caption), c.Width, 1};
        details << TCellDraw{QString::fromUtf8(c.Tag), c.Width, c.Align};
    }
    addLine(out, captions, fontOf("宋体", -d->ListFont, true), true, 26);
    addLine(out, details, fontOf("宋体", -d->ListFont, false), true, 22);
    addLine(out,
            {{QStringLiteral("打印日期："), 90, 0},
             {QStringLiteral("<Date>"), 200, 0},
             {QStringLiteral("<PageNum/>"), width - 290, 2}},
            fontOf("宋体", -12, false), false, 26);
    layOut(out);

    SetReportTextEngine(previous);
    table = std::move(out);
    return true;
}

QByteArray DefaultTemplateStream(const QString& printId)
{
    TReportTable table;
    if (!BuildDefaultTemplate(printId, table))
        return {};
    return TReportStreamWriter::Write(table);
}

bool EnsureDefaultTemplateFile(const QString& folder, const QString& printId)
{
    const QString name = DefaultTemplateFileName(printId);
    if (name.isEmpty())
        return false;
    const QString path = QDir(folder).filePath(name);
    const QFileInfo info(path);
    // An existing file is left untouched and counts as success, so a template changed by hand
    // survives. A folder of that name gives false.
    if (info.exists())
        return info.isFile();
    const QByteArray bytes = DefaultTemplateStream(printId);
    // Written whole or not at all: a half-written template must never be stored.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit. It does not
    // create folders, so a missing one ends here with false.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
