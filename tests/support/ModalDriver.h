#pragma once
// Drives the modal windows a routine opens and waits on: WhenModal runs one
// step on the next one, once it is active (so the focus is where the dialog put
// it); TModalScript answers each one in turn from a list of steps.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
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

namespace QxTest {

// Hands each modal window, as it appears, to the next step; a window that
// comes when no step is left is closed and counted as unexpected.
class TModalScript {
public:
    using TStep = std::function<void(QWidget*)>;
    TModalScript()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    ~TModalScript() { m_timer.stop(); }
    TModalScript& Then(TStep step)
    {
        m_steps << std::move(step);
        return *this;
    }
    int Unexpected = 0;
    QStringList UnexpectedTitles;
    int Done = 0;
    bool Finished() const { return m_steps.isEmpty(); }

private:
    void poll()
    {
        // The same window shown again (the find dialog is kept) is a new appearance.
        if (m_last && !m_last->isVisible())
            m_last = nullptr;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        m_last = modal;
        if (m_steps.isEmpty()) {
            ++Unexpected;
            UnexpectedTitles << modal->windowTitle();
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
            return;
        }
        TStep step = m_steps.takeFirst();
        ++Done;
        QPointer<QWidget> guard = modal;
        step(modal);
        // A step that failed half way leaves its window open: close it so the test goes on.
        if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard) {
            ++Unexpected;
            UnexpectedTitles << guard->windowTitle() + QStringLiteral(" (step failed)");
            if (auto* d = qobject_cast<QDialog*>(guard.data()))
                d->reject();
        }
        if (guard && !guard->isVisible())
            m_last = nullptr;
    }
    QTimer m_timer;
    QList<TStep> m_steps;
    QPointer<QWidget> m_last;
};

} // namespace QxTest
