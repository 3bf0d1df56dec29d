#pragma once
// The program's application object: delivers every event inside the handler,
// so an exception thrown by a slot or an event handler is reported (through
// the exception messages of ExceptionUnit) and the event loop goes on.
#include <QApplication>

class TQXApplication : public QApplication {
    Q_OBJECT
public:
    TQXApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
