#pragma once
// The small progress window of long operations: an animation, up to three
// bars and the stop button "停止". It lives on the main thread and is only
// hidden between uses.
#include <QWidget>

class QFrame;
class QProgressBar;
class QPushButton;
class QTimer;

enum TOptionKind { crCopy, crDelete, crFind };

// Stands in for the system's animation control: a file travelling from a
// folder to a folder (copy), into the bin (delete), or a lens moving over a
// folder (find). It animates by itself while the event loop runs.
class TAnimate : public QWidget {
    Q_OBJECT
public:
    explicit TAnimate(QWidget* parent = nullptr);
    static constexpr int StopFrame = 20;

    void SetKind(TOptionKind kind);
    TOptionKind Kind() const { return m_kind; }
    void Play();
    void Stop();
    bool IsPlaying() const;
    int Frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TOptionKind m_kind = crCopy;
    int m_frame = 0;
    QTimer* m_timer;
};

class TThreadForm : public QWidget {
    Q_OBJECT
public:
    explicit TThreadForm(QWidget* parent = nullptr);

    // Client heights: the short window ends where the stop button begins.
    static constexpr int ClientWidth = 355;
    static constexpr int ShortClientHeight = 129;
    static constexpr int TallClientHeight = 169;

    QFrame* Panel1;
    TAnimate* Animate1;
    QProgressBar* ProgressBar1;
    QProgressBar* ProgressBar2;
    QProgressBar* ProgressBar3;
    QPushButton* button_close;

    void SetTall(bool tall);
    bool StopClicked() const { return m_stopped; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_stopped = false;
};
