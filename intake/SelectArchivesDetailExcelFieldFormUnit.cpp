/*
 * Supplies the document flavour of the column mapping window: Documents fills in the tables, texts
 * and widths, and the base class builds, loads and stores with them.
 */
#include "SelectArchivesDetailExcelFieldFormUnit.h"
#include "QXFileUnit.h"

TExcelFieldFormKind TSelectArchivesDetailExcelFieldForm::Documents()
{
    TExcelFieldFormKind k;
    k.FieldTable = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
    k.MappingTable = DocumentMappingTable;
    k.FieldLabel = DetailRecordWord + QStringLiteral("字段");
    k.Note1 = QStringLiteral("注意: ") + DetailRecordWord + QStringLiteral("的日期字段只能导入Excel 里的日期资料,数据字段只能导入");
    k.Note2 = QStringLiteral("Excel 里的数据资料,字符字段可以导入任意类型的资料,包括日期和数据资料。");
    k.Width = 510;
    k.FieldLabelWidth = 190;
    return k;
}

// Documents is static because it is evaluated for the base constructor, before this object exists.
TSelectArchivesDetailExcelFieldForm::TSelectArchivesDetailExcelFieldForm(const TExcelFieldFormSetup& setup,
                                                                         QWidget* owner)
    : TSelectExcelFieldForm(setup, Documents(), owner)
{
    setObjectName(QStringLiteral("SelectArchivesDetailExcelFieldForm"));
}
