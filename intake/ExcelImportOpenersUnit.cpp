/*
 * Installs the document import opener, which copies a request's volume, top type and record set,
 * with the owner, into a setup for the import window.
 */
#include "ExcelImportOpenersUnit.h"
#include "SelectArchivesDetailExcelIntoFormUnit.h"
#include "SelectArchivesDetailFormUnit.h"

void RegisterExcelImports()
{
    DocumentImportOpener() = [](const TDocumentImportRequest& request, QWidget* owner) {
        TExcelDocumentImportSetup setup;
        setup.VolumeRecordId = request.ArchiveRecordId;
        setup.TopTypeId = request.TopTypeId;
        setup.DocumentQuery = request.Documents;
        setup.Owner = owner;
        OpenExcelDocumentImport(setup);
    };
}
