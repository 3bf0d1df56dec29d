#include "QXApplicationUnit.h"
#include "AttachmentOpenUnit.h"
#include "ExceptionUnit.h"
#include "FontSetupUnit.h"
#include "FoundationDialogsUnit.h"
#include "MainFormUnit.h"
#include "PreviewUnit.h"
#include "QXFileUnit.h"
#include "QtTranslationUnit.h"
#include "ShellWindowsUnit.h"
#include "StartUpUnit.h"
#include "TabuloUnit.h"

int main(int argc, char* argv[])
{
    ResetRuntimeDefaults();
    TQXApplication app(argc, argv);
    ApplyInterfaceFont();
    InstallQtTranslations();
    InstallFoundationDialogs();
    // Every report run time previews in the report preview window.
    InstallReportPreview();
    // The chooser's new and change open the template editor.
    InstallTemplateEditor();
    // The windows the menu opens, before the main window reads which exist.
    RegisterShellWindows();

    TStartUp startUp;
    if (startUp.Run() != TStartOutcome::Running)
        return 0;
    startUp.MainWindow()->showMaximized();
    const int code = app.exec();
    RemoveOpenedAttachments();
    return code;
}
