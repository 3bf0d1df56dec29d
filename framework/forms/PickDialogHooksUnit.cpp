/*
 * Registers two callbacks that each build a dialog on the stack, run it modally and hand back the
 * choice before it is destroyed. A cancel leaves the caller's status text untouched, and the value
 * list answers -1 instead of a row.
 */
#include "PickDialogHooksUnit.h"
#include "FindStatusFormUnit.h"
#include "QXFun.h"
#include "SelectFormUnit.h"
#include "SysRoutinesUnit.h"
#include <QPalette>
#include <QTableView>

void InstallPickDialogs()
{
    SetLendStatusDialog([](QString& chosen) {
        TFindStatusForm form;
        ForceFocusWindow(&form);
        if (form.exec() != TPickDialog::mrOk)
            return false;
        chosen = form.StatusText();
        return true;
    });
    SetValuePickDialog([](const TValuePickRequest& request) {
        TSelectForm form;
        // Without a valid colour the grid keeps its own palette.
        if (request.GridColor.isValid()) {
            QPalette pal = form.DBGrid->palette();
            pal.setColor(QPalette::Base, request.GridColor);
            form.DBGrid->setPalette(pal);
        }
        form.ShowValues(request.ColumnCaption, request.Values);
        if (form.exec() != TPickDialog::mrOk)
            return -1;
        return form.CurrentRow();
    });
}
