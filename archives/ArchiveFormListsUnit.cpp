// The lists of the current volume that the workspace's buttons open, set once
// at start-up as each list's window is part of the program.
#include "ArchiveFormUnit.h"
#include "SelectArchivesLendFormUnit.h"

void RegisterArchiveFormLists()
{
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
