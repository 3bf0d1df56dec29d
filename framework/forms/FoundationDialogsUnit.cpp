/*
 * Connects dialog requests from other units to concrete windows. InstallFoundationDialogs
 * registers the local functions as callbacks; each builds its window, runs it modally and passes
 * the result back through its return value or a reference argument. The forms live on the stack,
 * so results are read before the function returns.
 */
#include "FoundationDialogsUnit.h"
#include "BackupUnit.h"
#include "DMUnit.h"
#include "DirOpenFormUnit.h"
#include "FindDatePickerUnit.h"
#include "FindStatusFormUnit.h"
#include "OpenDirDialogUnit.h"
#include "RegistryUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXNDBGridUnit.h"
#include "SelectFormUnit.h"
#include "SetServerLinkFormUnit.h"
#include "ShowPictureFormUnit.h"
#include "QXWidgetBindingUnit.h"
#include "SysRoutinesUnit.h"
#include <QFileDialog>
#include <QLineEdit>
#include <QPalette>
#include <QTableView>

namespace {

// Answers the current row of the grid, or -1 when the user cancels, so 0 is a valid choice.
int pickValue(const TValuePickRequest& request)
{
    TSelectForm form;
    QPalette palette = form.DBGrid->palette();
    palette.setColor(QPalette::Base, BgrColor(request.GridColorBgr));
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

// The argument works both ways: a folder that is not blank sets the starting point, and it is
// overwritten only after a confirmed choice.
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

bool editServerLink(TServerLinkEntry& entry)
{
    TSetServerLinkForm form;
    form.SetServerKind(entry.Server);
    // The edit numbers do not follow the order of the fields: 1 is the server name, 3 the user
    // name and 2 the password. Reading back below must use the same mapping.
    if (entry.Prefilled) {
        form.QXEdit1->setText(entry.ServerName);
        form.QXEdit3->setText(entry.UserName);
        form.QXEdit2->setText(entry.Password);
    }
    form.raise();
    form.activateWindow();
    // On cancel the entry keeps its former values, since it is written only below this point.
    if (form.exec() != 1)
        return false;
    entry.Server = form.IsServerKind();
    entry.ServerName = form.QXEdit1->text();
    entry.UserName = form.QXEdit3->text();
    entry.Password = form.QXEdit2->text();
    return true;
}

bool chooseBackupFile(QString& fileName)
{
    // Cancelling yields an empty name, which also replaces whatever the caller passed in.
    fileName = QFileDialog::getOpenFileName(nullptr);
    return !fileName.isEmpty();
}

} // namespace

void InstallFoundationDialogs()
{
    SetServerLinkDialog(editServerLink);
    SetValuePickDialog(pickValue);
    SetLendStatusDialog(pickLendStatus);
    SetStoredPictureViewer(showPicture);
    SetDirectoryChooser(chooseFolder);
    SetBackupFileChooser(chooseBackupFile);
    InstallFindDatePicker();
    InstallWidgetBinding();
}
