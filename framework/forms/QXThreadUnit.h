#pragma once
// The progress component a window drops on itself for a long operation. The
// work always runs in the caller's own loop on the main thread:
//
//   thread->SetCaption(...); thread->SetKind(crFind); thread->SetProgressBar1(true);
//   thread->Start(); thread->SetMax(n);
//   for (i ...) { thread->SetPosition(i); if (thread->IsStopped()) break; ... }
//   thread->Stop();   // also when the loop ends by an exception
//
// SetPosition and IsStopped let the progress window paint and its stop button
// react; while they do, clicks and keys meant for other windows are dropped,
// so nothing else can start in the middle of the loop.
#include "TQXThreadFormUnit.h"
#include <QElapsedTimer>
#include <QObject>
#include <memory>

// The worker object: never a thread of its own. Its body is called directly by
// TQXThread::Start on the main thread.
class TMyThread {
public:
    TMyThread();
    ~TMyThread();
    TOptionKind Kind = crCopy;
    TThreadForm* Form() const { return m_form.get(); }
    // Chooses and starts the animation and shows the window.
    void Execute();

private:
    std::unique_ptr<TThreadForm> m_form;
};

class TQXThread : public QObject {
    Q_OBJECT
public:
    explicit TQXThread(QObject* owner = nullptr);
    ~TQXThread() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    TOptionKind Kind() const { return m_kind; }
    void SetKind(TOptionKind kind) { m_kind = kind; }
    bool Active() const { return m_active; }

    // Visibility of the window's bars: writing shows or hides the bar at once.
    bool ProgressBar1() const;
    bool ProgressBar2() const;
    bool ProgressBar3() const;
    void SetProgressBar1(bool visible);
    void SetProgressBar2(bool visible);
    void SetProgressBar3(bool visible);

    // The tall window with the stop button "停止".
    bool ShowStopButton = false;

    void Start();
    void Stop();
    void SetMax(int n);
    void SetPosition(int n);
    bool IsStopped();

    TThreadForm* Form() const { return m_worker->Form(); }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void pumpMessages();
    void restoreCursor();

    QString m_caption;
    TOptionKind m_kind = crCopy;
    bool m_active = false;
    bool m_cursorSet = false;
    bool m_pumping = false;
    QElapsedTimer m_sincePump;
    std::unique_ptr<TMyThread> m_worker;
};
