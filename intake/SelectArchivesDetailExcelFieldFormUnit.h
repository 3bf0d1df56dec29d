#pragma once
// TSelectArchivesDetailExcelFieldForm: the column mapping of the document
// import, the twin of the volume mapping with the document fields and
// QX_INTO_ARCHIVE_DETAIL_FIELD_TABLE, its texts naming the documents by the
// program's word for them.
#include "SelectExcelFieldFormUnit.h"

class TSelectArchivesDetailExcelFieldForm : public TSelectExcelFieldForm {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailExcelFieldForm(const TExcelFieldFormSetup& setup, QWidget* owner = nullptr);

    static TExcelFieldFormKind Documents();
};
