#pragma once
// TSelectArchivesDetailExcelIntoForm: the import of a workbook's rows as
// documents of one volume, through the document list's own record set. The
// document list opens it through OpenExcelDocumentImport with the volume's
// key, its top-level type and its record set.
#include "DocumentImportUnit.h"
#include "ExcelImportWindowUnit.h"

class TQXQuery;

struct TExcelDocumentImportSetup {
    QString Connection;        // empty: the program's connection
    QString VolumeRecordId;    // the volume's ARCHIVE_RECORD_ID
    QString TopTypeId;         // the volume's top-level type
    TQXQuery* DocumentQuery = nullptr; // the document list's record set
    QWidget* Owner = nullptr;
};

class TSelectArchivesDetailExcelIntoForm : public TExcelImportWindow {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailExcelIntoForm(const TExcelDocumentImportSetup& setup, QWidget* owner = nullptr);

    void Button_okClick() override;

private:
    TExcelDocumentImportSetup m_setup;
};

// Shows the import window modally; 1 after an import ran or the mapping window
// was closed without "确定", 2 when the user closed it.
int OpenExcelDocumentImport(const TExcelDocumentImportSetup& setup);
