// The editor's place in the program: opened by the chooser, asking titles and
// stored templates through the catalogue's windows.
#include "ReportPrintUnit.h"
#include "SavePrintTableEditFormUnit.h"
#include "SavePrintTableFormUnit.h"
#include "SelectPrintTableFormUnit.h"
#include "TabuloUnit.h"

// Fills four hooks that outlive this call: the catalogue's editor opener, the run time's default
// editor, and the two catalogue windows that the editor's prompts ask. Nothing opens here; each
// lambda runs when its hook is called. While the two catalogue hooks are unset, the editor's
// default prompts answer as if the user had cancelled, so this has to run before templates can be
// titled or chosen there.
void InstallTemplateEditor()
{
    TemplateEditorOpener() = [](const TTemplateEditorCall& call, QWidget* owner) {
        // The call is copied field by field; a field added to both structures reaches the editor
        // only if it gets a line here too.
        TTabuloSetup s;
        s.PrintFields = call.PrintFields;
        s.PrintIndex = call.PrintIndex;
        s.PrintType = call.PrintType;
        s.TemplateTable = call.TemplateTable;
        s.PrintID = call.PrintID;
        s.MasterDataSetSpec = call.MasterDataSetSpec;
        s.DetailDataSetSpec = call.DetailDataSetSpec;
        s.DefaultDataSet = call.DefaultDataSet;
        s.CompanyName = call.CompanyName;
        s.DatabaseName = call.DatabaseName;
        s.WorkDate = call.WorkDate;
        s.ImeName = call.ImeName;
        s.UserName = call.UserName;
        s.BrowseColor = call.BrowseColor;
        s.FocusColor = call.FocusColor;
        s.EditColor = call.EditColor;
        OpenTemplateEditor(s, owner);
    };
    // The run time's own editor call: an empty editor, or the editor on the run time's template file.
    TReportRunTime::SetDefaultEditor([](TReportRunTime& runTime, const QString& templateFile) {
        // The cast gives null when the run time's parent is not a widget, and the editor then
        // opens without an owner.
        TTabuloForm form(TTabuloSetup{}, qobject_cast<QWidget*>(runTime.parent()));
        if (!templateFile.isEmpty())
            form.OpenTemplateFile(templateFile);
        form.setWindowState(Qt::WindowMaximized);
        form.exec();
    });
    TabuloCatalogueDialogs().AskTitle = [](QWidget* owner, QString& title) {
        TSavePrintTableForm form(owner);
        if (form.exec() != TPickDialog::mrOk)
            return false;
        // title is written on OK only, so a cancel leaves the caller's text as it was.
        title = form.Title();
        return true;
    };
    TabuloCatalogueDialogs().ChooseStored = [](QWidget* owner, const TTabuloSetup& s, QString& id, QString& title) {
        TSavePrintTableEditForm form(owner);
        form.PrintIndex = s.PrintIndex;
        form.PrintType = s.PrintType;
        form.TemplateTable = s.TemplateTable;
        form.DatabaseName = s.DatabaseName;
        form.WorkDate = s.WorkDate;
        form.ImeName = s.ImeName;
        form.UserName = s.UserName;
        form.BrowseColor = s.BrowseColor;
        form.FocusColor = s.FocusColor;
        form.EditColor = s.EditColor;
        if (form.exec() != TPickDialog::mrOk)
            return false;
        id = form.ChosenPrintId();
        title = form.ChosenPrintName();
        return true;
    };
}
