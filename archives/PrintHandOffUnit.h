#pragma once
// What a list window hands the template chooser when the user prints: the
// catalogue index, the kind of a new template, the print fields, the data-set
// names ("M,ArchiveForm.Query"), the content table and the Excel export of the list. The
// chooser itself registers as the PrintChooser; until one is registered the
// windows keep their print buttons disabled.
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
    // Without data-set names the templates' field references fall back to this set.
    QPointer<TQXQuery> DefaultDataSet;
    QString TemplateTable;
    // The Excel export ("导到Excel").
    bool ExcelEnabled = false;
    QPointer<TQXQuery> ExcelDataSet;
    QString ExcelReportName;
    bool ExcelNumbered = false;
    TExcelFieldArray ExcelFields;
    TExcelFieldArray ExcelTitles;
};

// Shows the chooser modally for the hand-off.
using TPrintChooser = std::function<void(const TPrintHandOff& handOff, QWidget* owner)>;
TPrintChooser& PrintChooser();

// The export of the hand-off's data set to the workbook at path, without asking.
bool WriteHandOffWorkbook(const TPrintHandOff& handOff, const QString& path);
