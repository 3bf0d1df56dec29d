#include "ArchiveFormUnit.h"
#include "SelectArchivesLendFormUnit.h"
#include "SelectAttachmentFormUnit.h"
#include "ShowArchivesFormUnit.h"

namespace {

// The workspace's volumes own the attachments and lock them by their status.
std::function<void(TArchiveForm*)> workspaceAttachments(const TAttachmentTables& tables)
{
    return [&tables](TArchiveForm* form) {
        TAttachmentListSetup setup;
        setup.Tables = &tables;
        setup.OwnerDataSet = form->Query;
        setup.Master = form->Query;
        setup.AddRight = form->FormRights.Add;
        setup.OwnerIdCaption = form->ArchiveIdCaption;
        setup.OwnerTitleCaption = form->ArchiveNameCaption;
        OpenAttachmentList(setup, form);
    };
}

// The read-only view's one volume: browse and export only.
TVolumeAttachmentOpener viewAttachments(const TAttachmentTables& tables)
{
    return [&tables](const TVolumeAttachmentRequest& request, QWidget* owner) {
        TAttachmentListSetup setup;
        setup.Tables = &tables;
        setup.OwnerDataSet = request.Volume;
        setup.ReadOnly = true;
        setup.OwnerIdCaption = request.IdCaption;
        setup.OwnerTitleCaption = request.TitleCaption;
        OpenAttachmentList(setup, owner);
    };
}

} // namespace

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
    VolumeListOpeners().Files = workspaceAttachments(VolumeFileTables());
    VolumeListOpeners().Pictures = workspaceAttachments(VolumePictureTables());
    RegisterVolumeAttachmentLists(viewAttachments(VolumeFileTables()), viewAttachments(VolumePictureTables()));
}
