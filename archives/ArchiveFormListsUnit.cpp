// The lists of the current volume that the workspace's buttons open, set once
// at start-up as each list's window is part of the program.
#include "ArchiveFormUnit.h"
#include "SelectArchivesDetailFormUnit.h"
#include "SelectArchivesLendFormUnit.h"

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
        OpenLendingList(setup, form);
    };
}
