// The run time's engine: set-up lines, the registry, template loading and the tag
// language. The page builder and painter are in ReportPagesUnit.cpp.
#include "ReportRunUnit.h"
#include "ReportStreamUnit.h"
#include <QBuffer>

namespace {

const QString SumErrorText = QStringLiteral("统计时发生错误，请检查") + TagMark + QStringLiteral("SumAll()设置是否正确");
const QString SumPageErrorText = QStringLiteral("统计时发生错误，请检查") + TagMark + QStringLiteral("Sumpage()设置是否正确");
const QString SumZeroText = QStringLiteral("模板中") + TagMark + QStringLiteral("SumAll()括号内参数不应为零");
const QString SumPageZeroText = QStringLiteral("模板中") + TagMark + QStringLiteral("Sumpage()括号内参数不应为零");

// The name must be given in upper case, since callers mostly compare the result with upper-cased
// text. It is read as UTF-8, which the Chinese tag name needs.
QString mark(const char* name) { return TagMark + QString::fromUtf8(name); }

} // namespace

TReportRunCore::TReportRunCore(TReportEnvironment environment) : m_env(std::move(environment)) {}

TReportRunCore::~TReportRunCore() = default;

// Without a Warn handler the message is dropped; callers carry on to their failure result either
// way.
void TReportRunCore::warn(const QString& caption, const QString& text) const
{
    if (m_env.Warn)
        m_env.Warn(caption, text);
}

// The name is kept even when loading fails, and the load result is not passed on. An empty name
// leaves the current template loaded.
void TReportRunCore::SetReportFile(const QString& fileName)
{
    m_reportFile = fileName;
    if (!fileName.isEmpty())
        LoadTemplateFile();
}

// Replaces the stored lines but not what earlier lines registered: data sets are appended again
// and variables overwritten by name.
void TReportRunCore::SetSetData(const QStringList& lines)
{
    m_setData = lines;
    for (const QString& line : lines)
        ExecuteSetDataLine(false, true, line);
}

// Splits a line such as SetDataSet(A,Form1.Query1) into name "SetDataSet", first "A" and second
// "Form1.Query1". The first comma divides the arguments and the first bracket after it ends them,
// so the second may contain commas but no closing bracket. Nothing is trimmed: a space after the
// comma becomes part of the second argument. Unknown names do nothing.
void TReportRunCore::ExecuteSetDataLine(bool disableControls, bool registerOn, const QString& line)
{
    const qsizetype open = line.indexOf(QLatin1Char('('));
    if (open < 0)
        return;
    const QString name = line.left(open);
    const qsizetype comma = line.indexOf(QLatin1Char(','), open + 1);
    const qsizetype close = line.indexOf(QLatin1Char(')'), comma < 0 ? open + 1 : comma + 1);
    const QString first = comma < 0 ? QString() : line.mid(open + 1, comma - open - 1);
    const QString second = comma < 0 || close < 0 ? QString() : line.mid(comma + 1, close - comma - 1);
    try {
        if (name.compare(QLatin1String("SetDataSet"), Qt::CaseInsensitive) == 0) {
            std::shared_ptr<TReportDataSet> dataSet =
                m_env.FindDataSetComponent ? m_env.FindDataSetComponent(second) : nullptr;
            if (!dataSet)
                return;
            // With registerOn false the line only turns the controls back on, undoing an earlier
            // run with disableControls. When Open raises, the set is not registered, because
            // AddDataSet comes after it.
            if (registerOn) {
                if (disableControls)
                    dataSet->SetControlsEnabled(false);
                dataSet->Open();
                AddDataSet(first, dataSet);
            } else {
                dataSet->SetControlsEnabled(true);
            }
        } else if (name.compare(QLatin1String("SETVARVALUE"), Qt::CaseInsensitive) == 0 && registerOn) {
            SetVarValue(first, second);
        }
    } catch (...) {
        // A line that cannot be carried out has no further effect.
    }
}

void TReportRunCore::AddDataSet(const QString& name, std::shared_ptr<TReportDataSet> dataSet)
{
    m_dataSets.append({AsciiUpper(name), std::move(dataSet)});
}

std::shared_ptr<TReportDataSet> TReportRunCore::FindDataSet(const QString& name) const
{
    const QString key = AsciiUpper(name);
    // Searches from the end because AddDataSet does not check for duplicates: the set registered
    // last under a name hides the earlier ones.
    for (qsizetype i = m_dataSets.size() - 1; i >= 0; --i) {
        if (m_dataSets[i].Name == key)
            return m_dataSets[i].DataSet;
    }
    return nullptr;
}

// Overwrites an existing entry instead of appending, so names stay unique and EvaluateFunction can
// stop at its first match.
void TReportRunCore::SetVarValue(const QString& name, const QString& value)
{
    const QString key = AsciiUpper(name);
    bool found = false;
    for (TVarTableItem& item : m_variables) {
        if (item.Name == key) {
            item.Value = value;
            found = true;
        }
    }
    if (!found)
        m_variables.append({key, value});
}

// ---- template ----------------------------------------------------------------------

bool TReportRunCore::LoadTemplateFile()
{
    // Read into a local table, so a refused file leaves the loaded template untouched; it is
    // replaced only after Ok().
    TReportTable table;
    const TReportLoad load = ReadTemplateFile(m_reportFile, table);
    if (!load.Ok()) {
        warn(RunWarningCaption, load.Message);
        return false;
    }
    SetTemplate(std::move(table));
    return true;
}

bool TReportRunCore::LoadTemplateStream(QIODevice& device, qint64 position)
{
    TReportTable table;
    const TReportLoad load = ReadTemplateStream(device, position, table);
    if (!load.Ok()) {
        warn(RunWarningCaption, load.Message);
        return false;
    }
    SetTemplate(std::move(table));
    return true;
}

// The translated text overwrites the tags in the stored template, using PrintFields as it is at
// this moment. Fields to be used in a template must therefore be set before it is loaded.
void TReportRunCore::SetTemplate(TReportTable table)
{
    m_template = std::move(table);
    for (int li = 0; li < m_template.LineCount(); ++li)
        m_template.Line(li)->SetControl(nullptr);
    UpdatePageLines(m_template, m_template.Page().PageTopMargin);
    for (int li = 0; li < m_template.LineCount(); ++li) {
        TReportLine* line = m_template.Line(li);
        for (int ci = 0; ci < line->CellCount(); ++ci)
            line->Cell(ci)->SetCellText(TranslateTags(line->Cell(ci)->CellText()));
    }
}

// Lays the lines out again because the top margin may have changed; the cell texts are not
// translated a second time.
void TReportRunCore::SetTemplateSetup(const TReportPageSetup& setup)
{
    m_template.Page() = setup;
    UpdatePageLines(m_template, setup.PageTopMargin);
}

// ---- tags --------------------------------------------------------------------------

std::shared_ptr<TReportDataSet> TReportRunCore::DataSetOfTag(const QString& tag) const
{
    return FindDataSet(DataSetNameOfTag(tag));
}

// A tag whose data set is not registered falls back to DefaultDataSet, so a misspelt set name can
// end up reading the default's field. The returned pointer does not own the set: it is valid only
// while m_dataSets, DefaultDataSet or another owner holds it.
std::pair<TReportDataSet*, int> TReportRunCore::FieldOfTag(const QString& tag) const
{
    std::shared_ptr<TReportDataSet> dataSet = DataSetOfTag(tag);
    if (!dataSet)
        dataSet = DefaultDataSet;
    if (!dataSet)
        return {nullptr, -1};
    const QString name = FieldNameOfTag(tag);
    const int field = dataSet->FieldIndex(AsciiUpper(name));
    if (field < 0)
        throw EReportFieldNotFound(name);
    return {dataSet.get(), field};
}

QString TReportRunCore::fieldText(TReportDataSet& dataSet, int field, const QString& format, TReportCell& cell) const
{
    switch (dataSet.FieldKind(field)) {
    case TReportFieldKind::Number:
        if (format.isEmpty())
            return dataSet.DisplayText(field);
        // Tested before formatting, as a null value would otherwise be converted to a double and
        // printed as a number. With an empty format the data set's own display text is used, null
        // or not.
        if (dataSet.IsNull(field))
            return QString();
        if (format == CapitalAmountFormat)
            return m_env.CapitalAmount ? m_env.CapitalAmount(dataSet.DisplayText(field)) : QString();
        return FormatReportNumber(format, dataSet.Value(field).toDouble());
    case TReportFieldKind::Picture:
        // A picture field goes into the cell as a side effect and yields no text. When the field
        // is null or its image cannot be converted, the cell keeps the picture FillCell copied
        // from the template.
        if (!dataSet.IsNull(field)) {
            const QImage image = dataSet.Picture(field);
            if (!image.isNull() && cell.CellPicture().SetImage(image))
                cell.SetHasPicture(true);
        }
        return QString();
    default:
        return dataSet.DisplayText(field);
    }
}

// Builds a generated cell from template cell t. Text beginning with @ reads a master field through
// FieldOfTag, # reads the data set passed in, and TagMark calls a function; other text is copied.
// A blank cell gets the look and merges but no text, and a # tag without a data set also stays
// empty. A missing field raises before the text, width and merge are set.
void TReportRunCore::FillCell(bool blank, TReportCell& cell, TReportDataSet* dataSet, const TReportCell& t)
{
    // Everything but the width is set while the cell is still too narrow to measure, so
    // that the cell is measured once.
    cell.SetLeftMarginInCell(t.LeftMarginInCell());
    cell.SetCellIndex(t.CellIndex());
    cell.SetLeftLine(t.LeftLine());
    cell.SetLeftLineWidth(t.LeftLineWidth());
    cell.SetTopLine(t.TopLine());
    cell.SetTopLineWidth(t.TopLineWidth());
    cell.SetRightLine(t.RightLine());
    cell.SetRightLineWidth(t.RightLineWidth());
    cell.SetBottomLine(t.BottomLine());
    cell.SetBottomLineWidth(t.BottomLineWidth());
    cell.SetDiagonal(t.Diagonal());
    cell.SetTextColor(t.TextColor());
    cell.SetBackColor(t.BackColor());
    cell.SetHorzAlign(t.HorzAlign());
    cell.SetVertAlign(t.VertAlign());
    cell.SetCellDispFormat(t.CellDispFormat());
    // The template's picture must be copied before the text is worked out, because fieldText may
    // replace it with one from the record.
    cell.CellPicture() = t.CellPicture();
    cell.SetHasPicture(t.HasPicture());
    cell.SetLogFont(t.LogFont());

    const QString& text = t.CellText();
    QString out;
    if (blank) {
    } else if (text.startsWith(QLatin1Char('@'))) {
        const auto [source, field] = FieldOfTag(text);
        if (source)
            out = fieldText(*source, field, t.CellDispFormat(), cell);
    } else if (text.startsWith(QLatin1Char('#'))) {
        if (dataSet) {
            const QString name = FieldNameOfTag(text);
            const int field = dataSet->FieldIndex(AsciiUpper(name));
            if (field < 0)
                throw EReportFieldNotFound(name);
            out = fieldText(*dataSet, field, t.CellDispFormat(), cell);
        }
    } else if (text.startsWith(TagMark)) {
        // Page numbers and sums depend on pages and totals not known while a cell is filled, so
        // their tags stay as text for resolvePageText.
        const QString upper = AsciiUpper(text);
        if (upper.startsWith(mark("PAGENUM")) || upper.startsWith(mark("SUM(")) || upper.startsWith(mark("SUMPAGE(")))
            out = text;
        else
            out = EvaluateFunction(text);
    } else {
        out = text;
    }
    cell.SetCellText(out);
    cell.SetCellLeft(t.CellLeft());
    cell.SetCellWidth(t.CellWidth());

    bool merged = false;
    // m_cellTable keeps the addresses of both cells, so neither may move or be destroyed while its
    // entry is in use.
    if (t.OwnedCellCount() > 0) {
        m_cellTable.emplace_back(&t, &cell);
        merged = true;
    } else if (const TReportCell* owner = t.OwnerCell()) {
        // Searched from the newest entry back, because a template row filled for several records
        // leaves several entries for the same owner, and this cell belongs to the latest.
        auto found = m_cellTable.rend();
        for (auto it = m_cellTable.rbegin(); it != m_cellTable.rend(); ++it) {
            if (it->first == owner) {
                found = it;
                break;
            }
        }
        // When the owner has no entry, this cell is recorded in its place, and later cells of the
        // same merge are attached to it.
        if (found != m_cellTable.rend())
            found->second->AddOwnedCell(&cell);
        else
            m_cellTable.emplace_back(owner, &cell);
        merged = true;
    }
    if (merged)
        cell.CalcMinHeight();
}

QString TReportRunCore::EvaluateFunction(const QString& text) const
{
    // The serial number tag gives empty text here, even if a variable has the same name.
    if (!text.startsWith(TagMark) || text == mark("序号"))
        return QString();
    QString result;
    const QString upper = AsciiUpper(text);
    // The clock is read once, so the date and time of one result belong to the same instant.
    // DATETIME at exactly midnight gives the date alone.
    const QDateTime now = m_env.Now ? m_env.Now() : QDateTime::currentDateTime();
    // Formatted here, never through a process-wide setting.
    const QString date = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
    if (upper == mark("DATE"))
        result = date;
    else if (upper == mark("TIME"))
        result = time;
    else if (upper == mark("DATETIME"))
        result = now.time() == QTime(0, 0) ? date : date + QLatin1Char(' ') + time;
    const QString name = upper.mid(1);
    // Looked up after the built-in names, so a variable called DATE replaces the date. A name that
    // is neither built in nor a variable gives empty text.
    for (const TVarTableItem& item : m_variables) {
        if (item.Name == name) {
            result = item.Value;
            break;
        }
    }
    return result;
}

QString TReportRunCore::evaluateSum(const QString& format, const QString& text, bool page) const
{
    const auto& totals = page ? m_pageSums : m_grandSums;
    // 9 and 5 are the lengths of "SUMPAGE(" and "SUM(" with the one-character mark in front.
    const TSumExpression sum = EvaluateSumExpression(text, page ? 9 : 5, totals.data(), int(totals.size()));
    const QString& errorText = page ? SumPageErrorText : SumErrorText;
    // An unclosed expression gives one warning and no value. Zero or bad operands warn once each,
    // but the sum is still printed.
    if (!sum.Closed) {
        warn(RunWarningCaption, errorText);
        return QString();
    }
    for (int k = 0; k < sum.ZeroOperands; ++k)
        warn(RunWarningCaption, page ? SumPageZeroText : SumZeroText);
    for (int k = 0; k < sum.BadOperands; ++k)
        warn(RunWarningCaption, errorText);
    // Decided before the format is looked at, so a zero never reaches the capital wording or the
    // number format: a page sum prints nothing, a grand sum "0".
    if (sum.Value == 0)
        return page ? QString() : QStringLiteral("0");
    if (format == CapitalAmountFormat)
        return m_env.CapitalAmount ? m_env.CapitalAmount(ReportDecimalText(sum.Value)) : QString();
    return FormatReportNumber(format, sum.Value);
}

QString TReportRunCore::EvaluateSum(const QString& format, const QString& text) const
{
    return evaluateSum(format, text, false);
}

QString TReportRunCore::EvaluateSumPage(const QString& format, const QString& text) const
{
    return evaluateSum(format, text, true);
}

// Completes the tags FillCell left standing, once the page number and totals are known. Page tags
// must match in full here, while FillCell passes on anything that begins with PAGENUM, so a longer
// variant is printed as written.
QString TReportRunCore::resolvePageText(const TReportCell& cell, int pageNumber, int totalPages) const
{
    const QString& text = cell.CellText();
    if (!text.startsWith(TagMark))
        return text;
    const QString upper = AsciiUpper(text);
    if (upper == mark("PAGENUM"))
        return QStringLiteral("第 %1 页").arg(pageNumber);
    if (upper == mark("PAGENUM/"))
        return QStringLiteral("第 %1/%2 页").arg(pageNumber).arg(totalPages);
    // The total comes first in this form: page 2 of 5 gives "第 5-2 页", while the slash form gives
    // "第 2/5 页".
    if (upper == mark("PAGENUM-"))
        return QStringLiteral("第 %1-%2 页").arg(totalPages).arg(pageNumber);
    if (upper.startsWith(mark("SUMPAGE(")))
        return EvaluateSumPage(cell.CellDispFormat(), text);
    // The sum can still be empty after an unclosed expression or without a CapitalAmount function;
    // a grand sum then prints "0", whereas a page sum stays empty.
    if (upper.startsWith(mark("SUM("))) {
        const QString sum = EvaluateSum(cell.CellDispFormat(), text);
        return sum.isEmpty() ? QStringLiteral("0") : sum;
    }
    return text;
}
