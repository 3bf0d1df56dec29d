/*
 * Checks whether the workspace can open the volume editor, gathers what the editor needs into one
 * setup and opens it. The checks run from the emptiest case inward: no tree nodes, no selected
 * node, then, for editing, no open query with rows. The two buttons and the grid's double click go
 * through the same function, so these entries differ only in the mode they pass.
 */
#include "ArchiveFormEditorUnit.h"
#include "ArchiveFormUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXNDBGridUnit.h"
#include "QXQueryUnit.h"
#include "QXTreeViewUnit.h"
#include "SelectArchivesTypeEditFormUnit.h"

namespace {

const QString NoTypesText = QStringLiteral("必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料");
const QString NoNodeText = QStringLiteral("必须选择一个档案类别节点");

void refuse(const QString& text)
{
    // The box comes first because Abort leaves by exception, so callers need no return after a
    // refusal.
    ShowWarning(text);
    Abort();
}

// Created on first use and kept with the workspace, so its tree loads once per top-level type.
TSelectArchivesTypeEditForm* editTypePicker(TArchiveForm* form)
{
    // Only direct children are searched, so a picker with the same name inside a nested window is
    // not mistaken for this one.
    auto* picker = form->findChild<TSelectArchivesTypeEditForm*>(QStringLiteral("EditTypePicker"),
                                                                 Qt::FindDirectChildrenOnly);
    if (!picker) {
        picker = new TSelectArchivesTypeEditForm(form);
        picker->setObjectName(QStringLiteral("EditTypePicker"));
    }
    return picker;
}

} // namespace

void OpenVolumeEditorFromWorkspace(TArchiveForm* form, TVolumeEditorOpenMode mode)
{
    const bool noNodes = form->QXTreeView->topLevelItemCount() == 0;
    // Must stand before the general check: on an empty tree both conditions hold in Add mode, and
    // the first one reached picks the text.
    if (noNodes && mode == TVolumeEditorOpenMode::Add)
        refuse(QStringLiteral("1 您没有看任何类别档案的权限,请与系统管理员联系给您授权!\n2 ") + NoTypesText);
    if (noNodes)
        refuse(NoTypesText);
    if (!form->QXTreeView->Selected())
        refuse(NoNodeText);
    // Only Edit needs a row; Add and Browse go on with an empty query.
    if (mode == TVolumeEditorOpenMode::Edit && (!form->Query->Active() || form->Query->IsEmpty()))
        refuse(QStringLiteral("没有档案资料"));

    TVolumeEditorSetup s;
    s.Query = form->Query;
    s.FieldRows = form->QyFieldName;
    s.VolumeTypeId = form->SelectedTypeId;
    s.VolumeTypeName = form->SelectedTypeName;
    s.RootTypeId = form->RootTypeId;
    s.RootTypeName = form->RootTypeName;
    s.ArchiveIdCaption = form->ArchiveIdCaption;
    s.ArchiveNameCaption = form->ArchiveNameCaption;
    s.CheckData = form->CheckData;
    s.InsertData = form->InsertData;
    s.AutoNumberVolumes = form->AutoNumberVolumes;
    s.Rights = form->FormRights;
    s.TypePicker = editTypePicker(form);
    s.OpenMode = mode;
    OpenVolumeEditor(s, form);
}

void ConnectVolumeEditor(TArchiveForm* form)
{
    // Only unverified volumes may be edited or deleted through the workspace's query.
    if (!form->Query->ActiveStatus) {
        form->Query->ActiveStatus = true;
        form->Query->SetStatusEditValue(QStringLiteral("未审核"));
    }
    form->button_add->OnClick = [form](QObject*) { OpenVolumeEditorFromWorkspace(form, TVolumeEditorOpenMode::Add); };
    form->button_edit->OnClick = [form](QObject*) { OpenVolumeEditorFromWorkspace(form, TVolumeEditorOpenMode::Edit); };
    // With the form as context object, Qt drops the connection when the form is destroyed, so the
    // captured pointer is not used afterwards.
    QObject::connect(form->DBGrid1, &QAbstractItemView::doubleClicked, form,
                     [form] { OpenVolumeEditorFromWorkspace(form, TVolumeEditorOpenMode::Browse); });
}
