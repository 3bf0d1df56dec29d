#pragma once
// Runs a step on the next modal window once it is shown, so a test can drive
// a dialog that its routine opens and waits on.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

template <class T = QWidget>
void WhenModal(std::function<void(T*)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        step(qobject_cast<T*>(modal));
    });
    timer->start();
}
