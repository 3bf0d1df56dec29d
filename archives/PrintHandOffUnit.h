#pragma once
// What a list window hands the template chooser when the user prints: the
// catalogue index, the kind of a new template, the print fields, the data-set
// names ("M,ArchiveForm.Query") or the default record set, the content table, the
// caller's 编辑 right and the Excel export of the list. The chooser registers as
// the PrintChooser at start-up; until one is registered the windows keep their
// print buttons disabled.
#include "QXExcelUnit.h"
#include "QXFunRecords.h"
#include "QXQueryUnit.h"
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

struct TPrintHandOff {
    QString PrintIndex;
    int TemplateKind = 1; // 1 single-table ("M"), 2 master-detail ("MD")
    TPrintFieldsArray PrintFieldsM;
    TPrintFieldsArray PrintFieldsMD;
    QString MasterDataSetSpec;
    QString DetailDataSetSpec;
    QString TemplateTable;
    // The query windows print their own rows through this record set; its current row is kept.
    QPointer<TQXQuery> DefaultDataSet;
    // The caller's 编辑 right: adding, changing and deleting templates.
    bool EditRight = false;
    // The Excel export ("导到Excel").
    bool ExcelEnabled = false;
    QPointer<TQXQuery> ExcelDataSet;
    QString ExcelReportName;
    bool ExcelNumbered = false;
    TExcelFieldArray ExcelFields;
    TExcelFieldArray ExcelTitles;

    // The Excel columns: the named print fields in their order, at most length.
    void ExcelFieldsFrom(const TPrintFieldsArray& fields, int length);
};

// Shows the chooser modally for the hand-off.
using TPrintChooser = std::function<void(const TPrintHandOff& handOff, QWidget* owner)>;
TPrintChooser& PrintChooser();

// Registers the template chooser as the PrintChooser (done once at start-up).
void RegisterPrintChooser();
// Shows the template chooser modally for the hand-off.
void ShowPrintChooser(const TPrintHandOff& handOff, QWidget* owner);
// Shows the registered chooser with the list's controls off meanwhile (nothing
// without a registered chooser).
void PrintListThroughChooser(TQXQuery* list, const TPrintHandOff& handOff);

// The export of the hand-off's data set to the workbook at path, without asking.
bool WriteHandOffWorkbook(const TPrintHandOff& handOff, const QString& path);
