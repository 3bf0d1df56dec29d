/*
 * Fills the shared openers behind the four buttons below the volume grid and registers the
 * attachment openers of the read-only view. Each opener copies what its list needs from the
 * workspace or the request into a setup and then opens the list. The lending opener also adds a
 * print step, which turns the list's request and its loans into a print hand-off.
 * RegisterArchiveFormLists has to run before a workspace updates its buttons, since a button
 * without an opener stays disabled.
 */
#include "ArchiveFormUnit.h"
#include "PrintHandOffUnit.h"
#include "SelectArchivesDetailFormUnit.h"
#include "SelectArchivesLendFormUnit.h"
#include "SelectAttachmentFormUnit.h"
#include "ShowArchivesFormUnit.h"

namespace {

// The workspace's volumes own the attachments and lock them by their status.
std::function<void(TArchiveForm*)> workspaceAttachments(const TAttachmentTables& tables)
{
    // The function object keeps a reference to the tables, so they must outlive the registered
    // opener; a temporary passed in here would dangle.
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
    // The volume comes from the request instead of a workspace, and no add right is filled in
    // because the setup is read-only. The tables are again held by reference.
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
    // Sized to the source before the loop, which then writes by index.
    h.ExcelFields.SetLength(list.LendPrintFields.Length());
    for (int i = 0; i < list.LendPrintFields.Length(); ++i) {
        h.ExcelFields[i].FieldName = list.LendPrintFields[i].FieldName;
        h.ExcelFields[i].Caption = list.LendPrintFields[i].Caption;
    }
    TQXQuery* volume = list.Setup.VolumeDataSet;
    // Worked out once for both titles. Without an open query, a row or the field, a title value
    // becomes an empty string.
    const bool haveVolume = volume && volume->Active() && !volume->IsEmpty();
    const auto value = [&](const QString& field) {
        return haveVolume && volume->HasField(field) ? volume->Text(field) : QString();
    };
    h.ExcelTitles.SetLength(2);
    // In a title entry FieldName carries the value itself, not a column name: for a volume
    // numbered A-12 it holds "A-12", and the caption stands beside it.
    h.ExcelTitles[0].FieldName = value(QStringLiteral("ARCHIVE_ID"));
    h.ExcelTitles[0].Caption = list.Setup.VolumeIdCaption;
    h.ExcelTitles[1].FieldName = value(QStringLiteral("ARCHIVE_NAME"));
    h.ExcelTitles[1].Caption = list.Setup.VolumeTitleCaption;
    return h;
}

} // namespace

void RegisterArchiveFormLists()
{
    // The setup is built on each click, so it takes the root type, captions and rights that hold
    // at that moment.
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
        // Without a chooser the callback stays unset. It is asked again inside because the
        // callback runs later than this test.
        if (PrintChooser())
            setup.OpenTemplateChooser = [](const TLendPrintRequest& request, QWidget* owner) {
                // The owner arrives as a plain widget; if it is not the lending list, the cast
                // gives null and the request does nothing.
                auto* list = qobject_cast<TSelectArchivesLendForm*>(owner);
                if (list && PrintChooser())
                    PrintChooser()(lendHandOff(request, *list), owner);
            };
        OpenLendingList(setup, form);
    };
    VolumeListOpeners().Files = workspaceAttachments(VolumeFileTables());
    VolumeListOpeners().Pictures = workspaceAttachments(VolumePictureTables());
    RegisterVolumeAttachmentLists(viewAttachments(VolumeFileTables()), viewAttachments(VolumePictureTables()));
}
