#include "QXApplicationUnit.h"
#include "ExceptionUnit.h"

TQXApplication::TQXApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TQXApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowExceptionMessage(receiver, error);
    } catch (...) {
        ShowUnknownException();
    }
    // The event reached its handler; the failure has been reported.
    return true;
}
