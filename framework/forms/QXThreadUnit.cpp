/*
 * Shows a progress window with an animation and bars while a long loop runs on the same thread.
 * Start copies the caption, kind and button choice into the form, shows it and sets the wait
 * cursor. SetPosition and IsStopped then process waiting events, and eventFilter drops user input
 * aimed at other windows meanwhile. Stop hides the window and gives the cursor back. Events are
 * pumped only between Start and Stop, because pumpMessages tests m_active.
 */
#include "QXThreadUnit.h"
#include <QApplication>
#include <QProgressBar>
#include <QWindow>

TMyThread::TMyThread() : m_form(std::make_unique<TThreadForm>()) {}

TMyThread::~TMyThread() = default;

void TMyThread::Execute()
{
    m_form->Animate1->SetKind(Kind);
    m_form->Animate1->Play();
    m_form->show();
}

TQXThread::TQXThread(QObject* owner) : QObject(owner), m_worker(std::make_unique<TMyThread>()) {}

TQXThread::~TQXThread() { restoreCursor(); }

bool TQXThread::ProgressBar1() const { return !Form()->ProgressBar1->isHidden(); }
bool TQXThread::ProgressBar2() const { return !Form()->ProgressBar2->isHidden(); }
bool TQXThread::ProgressBar3() const { return !Form()->ProgressBar3->isHidden(); }
void TQXThread::SetProgressBar1(bool visible) { Form()->ProgressBar1->setVisible(visible); }
void TQXThread::SetProgressBar2(bool visible) { Form()->ProgressBar2->setVisible(visible); }
void TQXThread::SetProgressBar3(bool visible) { Form()->ProgressBar3->setVisible(visible); }

void TQXThread::Start()
{
    if (m_active)
        return;
    TThreadForm* form = Form();
    form->setWindowTitle(m_caption);
    form->SetTall(ShowStopButton);
    m_worker->Kind = m_kind;
    form->update();
    try {
        m_worker->Execute();
        m_active = true;
        // Override cursors form a stack in Qt, so m_cursorSet makes sure that one push is matched
        // by one pop.
        if (!m_cursorSet) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_cursorSet = true;
        }
        // An invalid timer lets the first pump after Start run without the 20 ms wait.
        m_sincePump.invalidate();
    } catch (...) {
        m_active = false;
        restoreCursor();
    }
}

void TQXThread::Stop()
{
    TThreadForm* form = Form();
    form->Animate1->Stop();
    form->hide();
    form->close();
    m_active = false;
    restoreCursor();
}

void TQXThread::SetMax(int n)
{
    QProgressBar* bar = Form()->ProgressBar1;
    // A bar with no steps stays empty (a zero range would make Qt show a busy bar).
    bar->setRange(0, n > 0 ? n : 1);
    bar->setValue(0);
}

void TQXThread::SetPosition(int n)
{
    Form()->ProgressBar1->setValue(n);
    pumpMessages();
}

bool TQXThread::IsStopped()
{
    // Pumping first lets a click that is already queued count in this same call, provided 20 ms
    // have passed since the last pump.
    pumpMessages();
    return Form()->StopClicked();
}

void TQXThread::restoreCursor()
{
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
}

void TQXThread::pumpMessages()
{
    // m_pumping stops a handler run by processEvents from pumping again inside the pump.
    if (!m_active || m_pumping)
        return;
    // Often enough for the window to look alive, seldom enough to cost nothing.
    if (m_sincePump.isValid() && m_sincePump.elapsed() < 20)
        return;
    m_pumping = true;
    qApp->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    m_pumping = false;
    m_sincePump.start();
}

bool TQXThread::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        break;
    default:
        return false;
    }
    // A close requested by the program itself is let through; one that comes from the window
    // system is filtered like input.
    if (event->type() == QEvent::Close && !event->spontaneous())
        return false;
    TThreadForm* form = Form();
    // True drops the event, so widgets of the progress window still get theirs.
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() != form;
    if (auto* window = qobject_cast<QWindow*>(watched))
        return window != form->windowHandle();
    return false;
}
