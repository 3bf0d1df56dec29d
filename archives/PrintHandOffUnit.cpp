#include "PrintHandOffUnit.h"

TPrintChooser& PrintChooser()
{
    static TPrintChooser chooser;
    return chooser;
}

bool WriteHandOffWorkbook(const TPrintHandOff& handOff, const QString& path)
{
    TQXExcel excel;
    excel.SetDataSet(handOff.ExcelDataSet);
    excel.ReportName = handOff.ExcelReportName;
    excel.ID = handOff.ExcelNumbered;
    return excel.WriteWorkbook(path, handOff.ExcelFields, handOff.ExcelTitles, TExcelFieldArray());
}
