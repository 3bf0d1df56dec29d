#include "FoundationDialogsUnit.h"
#include "DirOpenFormUnit.h"
#include "FindDatePickerUnit.h"
#include "FindStatusFormUnit.h"
#include "OpenDirDialogUnit.h"
#include "RegistryUnit.h"
#include "QXFileUnit.h"
#include "QXNDBGridUnit.h"
#include "SelectFormUnit.h"
#include "ShowPictureFormUnit.h"
#include "SysRoutinesUnit.h"
#include <QPalette>
#include <QTableView>

namespace {

int pickValue(const TValuePickRequest& request)
{
    TSelectForm form;
    QPalette palette = form.DBGrid->palette();
    palette.setColor(QPalette::Base, request.GridColor);
    form.DBGrid->setPalette(palette);
    form.DataBaseName = QXDatabaseName;
    form.OpenQuery(request.Statement.Sql, request.Statement.Values);
    form.SetFieldCaption(0, request.ColumnCaption);
    form.raise();
    form.activateWindow();
    if (form.exec() != TPickDialog::mrOk)
        return -1;
    return form.CurrentRow();
}

bool pickLendStatus(QString& chosen)
{
    TFindStatusForm form;
    form.raise();
    form.activateWindow();
    if (form.exec() != TPickDialog::mrOk)
        return false;
    chosen = form.StatusText();
    return true;
}

void showPicture(const QString& caption, const QString& extension, const QByteArray& picture)
{
    TShowPictureForm form;
    form.setWindowTitle(caption);
    form.SetFileType(extension);
    form.SetPictureData(picture);
    form.raise();
    form.ShowModal();
}

bool chooseFolder(QString& folder)
{
    TOpenDirDialog dialog;
    if (!folder.trimmed().isEmpty())
        dialog.Form()->SetDirectory(folder.trimmed());
    if (!dialog.Execute())
        return false;
    folder = dialog.GetDirectory();
    return true;
}

} // namespace

void InstallFoundationDialogs()
{
    SetValuePickDialog(pickValue);
    SetLendStatusDialog(pickLendStatus);
    SetStoredPictureViewer(showPicture);
    SetDirectoryChooser(chooseFolder);
    InstallFindDatePicker();
}
