#pragma once
// Runs a step on the next modal window once it is shown, so a test can drive
// a dialog that its routine opens and waits on. It waits for the window to
// become active, so the focus is where the dialog put it.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

template <class T = QWidget>
void WhenModal(std::function<void(T*)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step, waited] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Activation comes a little later than the show; the focus follows it.
        if (!modal->isActiveWindow() && ++*waited < 400)
            return;
        timer->stop();
        timer->deleteLater();
        step(qobject_cast<T*>(modal));
    });
    timer->start();
}
