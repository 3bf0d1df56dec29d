#pragma once
// The report run time's engine: the data sets and variables a report may use, the
// loaded template with its tags translated, the filling of cells from the current
// records, the functions of the tag language, the cutting of the report into pages
// (each page written as a stream of the template format, with page numbers and
// column totals), and the painting of a page read back. Messages, the capital-amount
// wording, the clock and the lookup of record sets by "Form.Component" come from
// outside through the environment, so the engine holds no database or widget code.
// The printing and preview component builds on it (reports/print).
#include "ReportDataUnit.h"
#include "ReportTableUnit.h"
#include "ReportTagsUnit.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QPainter;

struct TReportEnvironment {
    // A warning box with its caption.
    std::function<void(const QString& caption, const QString& text)> Warn;
    // An amount in Chinese capital numerals.
    std::function<QString(const QString& amountText)> CapitalAmount;
    std::function<QDateTime()> Now;
    // The record set a set-up line names ("Form.Component", or a component of the owner).
    std::function<std::shared_ptr<TReportDataSet>(const QString& path)> FindDataSetComponent;
};

struct TVarTableItem {
    QString Name; // upper-cased
    QString Value;
};

struct TDatasetItem {
    QString Name; // upper-cased
    std::shared_ptr<TReportDataSet> DataSet;
};

inline constexpr int ReportSumColumns = 41;

inline const QString ReportErrorText = QStringLiteral("形成报表时发生错误，请检查各项参数与模板设置等是否正确");
inline const QString NoRecordsText = QStringLiteral("没有数据记录");
inline const QString RunWarningCaption = QStringLiteral("提示信息");
inline const QString RunAlarmCaption = QStringLiteral("警告");

class TReportRunCore {
public:
    explicit TReportRunCore(TReportEnvironment environment = {});
    virtual ~TReportRunCore();
    TReportRunCore(const TReportRunCore&) = delete;
    TReportRunCore& operator=(const TReportRunCore&) = delete;

    TReportEnvironment& Environment() { return m_env; }

    // ---- Properties ------------------------------------------------------------
    QString ReportFile() const { return m_reportFile; }
    void SetReportFile(const QString& fileName); // a non-empty name loads it
    bool AddSpace = false;
    bool EnableEdit = false;
    bool EditEpt = false;
    QString ReportTitle;
    std::shared_ptr<TReportDataSet> DefaultDataSet;
    TReportPrintFields PrintFields;

    const QStringList& SetData() const { return m_setData; }
    // Takes the lines and runs each with registration on and controls left enabled.
    void SetSetData(const QStringList& lines);
    void ExecuteSetDataLine(bool disableControls, bool registerOn, const QString& line);

    // ---- Data sets and variables -------------------------------------------------
    void AddDataSet(const QString& name, std::shared_ptr<TReportDataSet> dataSet);
    std::shared_ptr<TReportDataSet> FindDataSet(const QString& name) const;
    const QList<TDatasetItem>& DataSets() const { return m_dataSets; }
    void FreeDataSets() { m_dataSets.clear(); }
    void SetVarValue(const QString& name, const QString& value);
    const QList<TVarTableItem>& Variables() const { return m_variables; }

    // ---- Template ---------------------------------------------------------------
    // False (after the reader's message) when the stream is refused; the template stays.
    bool LoadTemplateFile();
    bool LoadTemplateStream(QIODevice& device, qint64 position);
    // Takes a table as the loaded template: laid out and its tags translated.
    void SetTemplate(TReportTable table);
    const TReportTable& Template() const { return m_template; }
    TReportPageSetup& TemplateSetup() { return m_template.Page(); }
    // A new page set-up for the loaded template; its lines are laid out again.
    void SetTemplateSetup(const TReportPageSetup& setup);

    // ---- The tag language --------------------------------------------------------
    QString TranslateTags(const QString& text) const { return ::TranslateTags(text, PrintFields); }
    std::shared_ptr<TReportDataSet> DataSetOfTag(const QString& tag) const;
    // The record set and field a master tag reads; raises when the field is missing,
    // no record set when none is registered and there is no default.
    std::pair<TReportDataSet*, int> FieldOfTag(const QString& tag) const;
    void FillCell(bool blank, TReportCell& cell, TReportDataSet* dataSet, const TReportCell& templateCell);
    QString EvaluateFunction(const QString& text) const;
    QString EvaluateSum(const QString& format, const QString& text) const;
    QString EvaluateSumPage(const QString& format, const QString& text) const;

    // ---- Pages ------------------------------------------------------------------
    // Frees the old pages and registers the set-up lines when no data set is.
    void PrepareBuild();
    // The counting pass (generate false) gives the number of pages; the generating
    // pass writes them. Field and data set errors raise.
    int BuildPages(bool generate, int totalPages);
    // Both passes; the number of pages, 0 when the report has none (after its
    // warning), -1 after the report error message.
    int BuildReport();
    const QList<QByteArray>& Pages() const { return m_pages; }
    QList<QByteArray> TakePages() { return std::exchange(m_pages, {}); }
    void FreePages() { m_pages.clear(); }
    int PageCount() const { return int(m_pages.size()); }

    // Reads page n (from 1) into PageLines; false (after the page reader's message) when refused.
    bool LoadPage(int n);
    bool ReadPage(const QByteArray& stream);
    const TReportTable& PageLines() const { return m_pageLines; }
    // Paints PageLines into a device area with one uniform scale from page pixels.
    void PrintPage(QPainter& painter, const QRectF& deviceArea);

    int SerialNumber() const { return m_serialNumber; }
    int FirstSumLine() const { return m_firstSumLine; }

    // The paper of a user-defined size (256) in tenths of a millimetre: width, length.
    static std::pair<int, int> CustomPaperTenths(int pageWidth, int pageHeight);
    // Where a cell's picture is drawn (page pixels), cut at the cell's right and bottom.
    static QRect PictureRect(const TReportRect& cellRect, QSize picture);
    // Lays lines out from top: owners measured, heights, tops, rectangles.
    static void UpdatePageLines(TReportTable& table, int top);

protected:
    void warn(const QString& caption, const QString& text) const;

private:
    struct TRow;
    QString fieldText(TReportDataSet& dataSet, int field, const QString& format, TReportCell& cell) const;
    QString resolvePageText(const TReportCell& cell, int pageNumber, int totalPages) const;
    QString evaluateSum(const QString& format, const QString& text, bool page) const;
    void forgetCells(const TReportLine& line);
    void writePage(std::vector<std::unique_ptr<TReportLine>>& lines, int headerLines, int pageNumber, int totalPages);

    TReportEnvironment m_env;
    QString m_reportFile;
    QStringList m_setData;
    QList<TVarTableItem> m_variables;
    QList<TDatasetItem> m_dataSets;
    TReportTable m_template;
    TReportTable m_pageLines;
    QList<QByteArray> m_pages;
    // (template cell, generated cell): the merges of a build.
    std::vector<std::pair<const TReportCell*, TReportCell*>> m_cellTable;
    std::array<double, ReportSumColumns> m_pageSums{};
    std::array<double, ReportSumColumns> m_grandSums{};
    int m_pageNumber = 1;
    int m_serialNumber = 1;
    int m_firstSumLine = 0;
    int m_headerLineCount = 0;
};
