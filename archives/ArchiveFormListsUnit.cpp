// The lists of the current volume that the workspace's buttons open, set once
// at start-up as each list's window is part of the program.
#include "ArchiveFormUnit.h"
#include "PrintHandOffUnit.h"
#include "SelectArchivesDetailFormUnit.h"
#include "SelectArchivesLendFormUnit.h"

namespace {

// The lending list prints the volume with its loans and exports the loans.
TPrintHandOff lendHandOff(const TLendPrintRequest& r, const TSelectArchivesLendForm& list)
{
    TPrintHandOff h;
    h.PrintIndex = r.PrintIndex;
    h.TemplateKind = r.TemplateKind;
    h.PrintFieldsMD = r.PrintFieldsMD;
    h.MasterDataSetSpec = r.MasterDataSetSpec;
    h.DetailDataSetSpec = r.DetailDataSetSpec;
    h.TemplateTable = r.TemplateTable;
    h.EditRight = list.FormRights.Add;
    h.ExcelEnabled = true;
    h.ExcelDataSet = list.Query;
    h.ExcelReportName = r.ExcelReportName;
    h.ExcelNumbered = true;
    h.ExcelFields.SetLength(list.LendPrintFields.Length());
    for (int i = 0; i < list.LendPrintFields.Length(); ++i) {
        h.ExcelFields[i].FieldName = list.LendPrintFields[i].FieldName;
        h.ExcelFields[i].Caption = list.LendPrintFields[i].Caption;
    }
    TQXQuery* volume = list.Setup.VolumeDataSet;
    const bool haveVolume = volume && volume->Active() && !volume->IsEmpty();
    const auto value = [&](const QString& field) {
        return haveVolume && volume->HasField(field) ? volume->Text(field) : QString();
    };
    h.ExcelTitles.SetLength(2);
    h.ExcelTitles[0].FieldName = value(QStringLiteral("ARCHIVE_ID"));
    h.ExcelTitles[0].Caption = list.Setup.VolumeIdCaption;
    h.ExcelTitles[1].FieldName = value(QStringLiteral("ARCHIVE_NAME"));
    h.ExcelTitles[1].Caption = list.Setup.VolumeTitleCaption;
    return h;
}

} // namespace

void RegisterArchiveFormLists()
{
    VolumeListOpeners().Documents = [](TArchiveForm* form) {
        TDocumentListSetup setup;
        setup.VolumeDataSet = form->Query;
        setup.Master = form->Query;
        setup.TopTypeId = form->RootTypeId;
        setup.VolumePrintFields = form->MasterPrintFields;
        setup.Rights = form->FormRights;
        setup.VolumeIdCaption = form->ArchiveIdCaption;
        setup.VolumeTitleCaption = form->ArchiveNameCaption;
        setup.CallerButton = form->SpeedButton1;
        OpenDocumentList(setup, form);
    };
    VolumeListOpeners().Lending = [](TArchiveForm* form) {
        TLendListSetup setup;
        setup.VolumeDataSet = form->Query;
        setup.VolumePrintFields = form->MasterPrintFields;
        setup.VolumeIdCaption = form->ArchiveIdCaption;
        setup.VolumeTitleCaption = form->ArchiveNameCaption;
        setup.TopTypeId = form->RootTypeId;
        if (PrintChooser())
            setup.OpenTemplateChooser = [](const TLendPrintRequest& request, QWidget* owner) {
                auto* list = qobject_cast<TSelectArchivesLendForm*>(owner);
                if (list && PrintChooser())
                    PrintChooser()(lendHandOff(request, *list), owner);
            };
        OpenLendingList(setup, form);
    };
}
