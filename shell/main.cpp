#include "ExceptionUnit.h"
#include "FontSetupUnit.h"
#include "FoundationDialogsUnit.h"
#include "MainFormUnit.h"
#include "PreviewUnit.h"
#include "QXFileUnit.h"
#include "QtTranslationUnit.h"
#include "ShellWindowsUnit.h"
#include "StartUpUnit.h"

int main(int argc, char* argv[])
{
    ResetRuntimeDefaults();
    TQXApplication app(argc, argv);
    ApplyInterfaceFont();
    InstallQtTranslations();
    InstallFoundationDialogs();
    // Every report run time previews in the report preview window.
    InstallReportPreview();
    // The windows the menu opens, before the main window reads which exist.
    RegisterShellWindows();

    TStartUp startUp;
    if (startUp.Run() != TStartOutcome::Running)
        return 0;
    startUp.MainWindow()->showMaximized();
    return app.exec();
}
