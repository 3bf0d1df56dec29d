/*
 * Holds one chooser function for the whole process and carries a print hand-off through it to the
 * modal template chooser. RegisterPrintChooser fills the slot with a call to ShowPrintChooser, and
 * PrintListThroughChooser tests the slot before use because calling an empty std::function throws.
 * WriteHandOffWorkbook goes round the chooser and writes the Excel export straight from the same
 * hand-off.
 */
#include "PrintHandOffUnit.h"
#include "SelectPrintTableFormUnit.h"
#include <QPointer>

TPrintChooser& PrintChooser()
{
    static TPrintChooser chooser;
    return chooser;
}

void TPrintHandOff::ExcelFieldsFrom(const TPrintFieldsArray& fields, int length)
{
    ExcelFields.SetLength(length);
    int k = 0;
    // Named fields are packed to the front. Names "A", "", "B" with length 3 fill entries 0 and 1,
    // and entry 2 gets no name here.
    for (int i = 0; i < fields.Length() && k < length; ++i) {
        if (fields[i].FieldName.isEmpty())
            continue;
        ExcelFields[k].FieldName = fields[i].FieldName;
        ExcelFields[k].Caption = fields[i].Caption;
        ++k;
    }
}

void PrintListThroughChooser(TQXQuery* list, const TPrintHandOff& handOff)
{
    if (!PrintChooser())
        return;
    list->DisableControls();
    try {
        PrintChooser()(handOff, nullptr);
    } catch (...) {
        // The controls must come back on before the exception leaves, or the list would stay
        // frozen.
        list->EnableControls();
        throw;
    }
    list->EnableControls();
}

bool WriteHandOffWorkbook(const TPrintHandOff& handOff, const QString& path)
{
    TQXExcel excel;
    excel.SetDataSet(handOff.ExcelDataSet);
    excel.ReportName = handOff.ExcelReportName;
    excel.ID = handOff.ExcelNumbered;
    return excel.WriteWorkbook(path, handOff.ExcelFields, handOff.ExcelTitles, TExcelFieldArray());
}

void ShowPrintChooser(const TPrintHandOff& handOff, QWidget* owner)
{
    auto* chooser = new TSelectPrintTableForm(owner);
    // The pointer turns null if the chooser is destroyed while exec runs, for example with its
    // owner; deleting null then does nothing, where a plain pointer would be deleted twice.
    QPointer<TSelectPrintTableForm> guard(chooser);
    chooser->PrintIndex = handOff.PrintIndex;
    chooser->TemplateKind = handOff.TemplateKind;
    chooser->PrintFieldsM = handOff.PrintFieldsM;
    chooser->PrintFieldsMD = handOff.PrintFieldsMD;
    chooser->MasterDataSetSpec = handOff.MasterDataSetSpec;
    chooser->DetailDataSetSpec = handOff.DetailDataSetSpec;
    chooser->TemplateTable = handOff.TemplateTable;
    chooser->DefaultDataSet = handOff.DefaultDataSet;
    chooser->EditRight = handOff.EditRight;
    chooser->ExcelNumbered = handOff.ExcelNumbered;
    chooser->ExcelFields = handOff.ExcelFields;
    chooser->ExcelTitles = handOff.ExcelTitles;
    // A hand-off without the export passes a null data set, even if ExcelDataSet is set.
    chooser->QXExcel->SetDataSet(handOff.ExcelEnabled ? handOff.ExcelDataSet.data() : nullptr);
    chooser->QXExcel->ReportName = handOff.ExcelReportName;
    try {
        chooser->raise();
        chooser->exec();
    } catch (...) {
        delete guard.data();
        throw;
    }
    delete guard.data();
}

void RegisterPrintChooser()
{
    PrintChooser() = [](const TPrintHandOff& handOff, QWidget* owner) { ShowPrintChooser(handOff, owner); };
}
