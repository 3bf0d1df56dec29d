/*
 * Gives report tests their input and reads back page streams. TFakeDataSet keeps its rows in a
 * list and moves a single row index over them; values are read through that index, so the cursor
 * has to stand on a record first. NumberedRecords fills such a set, MakeTemplate builds a table of
 * equally wide cells, and PageTexts turns a stream back into the texts of its cells.
 */
#pragma once
// A record set in memory and small templates for the run time's tests. With the
// fixed metrics every line of one-line cells is 20 px high (16 of text, 2 of inset,
// two borders).
#include "ReportDataUnit.h"
#include "ReportStreamUnit.h"
#include "ReportTableUnit.h"
#include <QStringList>
#include <QVariantList>
#include <vector>

class TFakeDataSet : public TReportDataSet {
public:
    struct TField {
        QString Name;
        TReportFieldKind Kind;
    };
    TFakeDataSet(QList<TField> fields, QList<QVariantList> rows) : Fields(std::move(fields)), Rows(std::move(rows)) {}

    int RecordCount() override { return int(Rows.size()); }
    void First() override { Row = 0; }
    // Next stops one past the last record, the position where Eof holds: with 3 records Row runs
    // 0, 1, 2, 3 and stays at 3.
    void Next() override { Row = std::min(Row + 1, RecordCount()); }
    void Prior() override { Row = std::max(Row - 1, 0); }
    // On an empty set Last leaves Row at 0, which Eof already reports as the end.
    void Last() override { Row = std::max(RecordCount() - 1, 0); }
    bool Eof() override { return Row >= RecordCount(); }
    int Bookmark() override { return Row; }
    // The position is taken without clamping, so pass only values that Bookmark returned.
    void GotoBookmark(int bookmark) override { Row = bookmark; }
    int FieldIndex(const QString& name) override
    {
        for (int i = 0; i < Fields.size(); ++i) {
            if (Fields[i].Name == name)
                return i;
        }
        return -1;
    }
    TReportFieldKind FieldKind(int field) override { return Fields[field].Kind; }
    // Past the last record, or for a column the row lacks, the result is an invalid QVariant,
    // which IsNull reports as null.
    QVariant Value(int field) override { return Row < RecordCount() ? Rows[Row].value(field) : QVariant(); }
    bool IsNull(int field) override { return Value(field).isNull(); }
    QString DisplayText(int field) override
    {
        const QVariant v = Value(field);
        if (v.isNull())
            return QString();
        // Fifteen significant digits without trailing zeros: 3.0 reads "3" and 0.1 + 0.2 reads
        // "0.3".
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    }
    void Open() override { ++Opened; }
    void SetControlsEnabled(bool on) override { ControlsEnabled = on; }

    QList<TField> Fields;
    QList<QVariantList> Rows;
    int Row = 0;
    int Opened = 0;
    bool ControlsEnabled = true;
};

// Records with NAME "R1".."Rn", N = the record's number and ZERO = 0.
inline std::shared_ptr<TFakeDataSet> NumberedRecords(int n)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({QStringLiteral("R%1").arg(i), double(i), 0.0});
    return std::make_shared<TFakeDataSet>(
        QList<TFakeDataSet::TField>{{QStringLiteral("NAME"), TReportFieldKind::Text},
                                    {QStringLiteral("N"), TReportFieldKind::Number},
                                    {QStringLiteral("ZERO"), TReportFieldKind::Number}},
        rows);
}

// One line per list of texts, cells side by side from x = 20.
inline TReportTable MakeTemplate(const QList<QStringList>& lines, int pageHeight, int top = 10, int bottom = 10, int width = 200)
{
    TReportTable table;
    table.Page().PageHeight = pageHeight;
    table.Page().PageTopMargin = top;
    table.Page().PageBottomMargin = bottom;
    for (const QStringList& texts : lines) {
        TReportLine* line = table.AppendLine(std::make_unique<TReportLine>());
        for (int k = 0; k < texts.size(); ++k) {
            TReportCell* cell = line->AppendCell(std::make_unique<TReportCell>());
            // With the default width the cells start at 20, 220, 420 and so on, each touching the
            // next.
            cell->SetCellLeft(20 + width * k);
            cell->SetCellWidth(width);
            cell->SetCellText(texts[k]);
        }
    }
    return table;
}

// The texts of a page stream, line by line.
inline QList<QStringList> PageTexts(const QByteArray& stream, int* headerLines = nullptr)
{
    TReportTable page;
    TReportStreamReader reader(stream);
    // An unreadable stream gives an empty list and leaves headerLines as it was.
    if (!reader.Read(page).Ok())
        return {};
    if (headerLines)
        *headerLines = page.Page().HeaderLineCount;
    QList<QStringList> out;
    for (int li = 0; li < page.LineCount(); ++li) {
        QStringList texts;
        for (int ci = 0; ci < page.Line(li)->CellCount(); ++ci)
            texts << page.Line(li)->Cell(ci)->CellText();
        out << texts;
    }
    return out;
}
