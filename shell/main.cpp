#include "FontSetupUnit.h"
#include "QXFileUnit.h"
#include "ExceptionUnit.h"
#include <QMainWindow>

int main(int argc, char* argv[])
{
    ResetRuntimeDefaults();
    TQXApplication app(argc, argv);
    ApplyInterfaceFont();
    QMainWindow mainWindow;
    mainWindow.setWindowTitle(CurrentCompanyName + QStringLiteral("卷汇管理系统"));
    mainWindow.resize(1024, 768);
    mainWindow.show();
    return app.exec();
}
