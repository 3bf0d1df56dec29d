#pragma once
// The splash window shown while the program connects and builds its main window.
#include <QWidget>

class QFrame;
class QLabel;
class QTimer;
class TQX3DLabel;

class TShowForm : public QWidget {
    Q_OBJECT
public:
    explicit TShowForm(QWidget* parent = nullptr);

    static constexpr int ClientWidth = 370;
    static constexpr int ClientHeight = 229;
    static constexpr int SplashInterval = 3000;

    QFrame* Panel1;
    QLabel* Image1;
    TQX3DLabel* QX3DLabel1;
    QLabel* Label1; // maker line
    QLabel* Label2; // version line
    QTimer* tmMainTimer;

    void FormCreate();
    void FormShow();
    void tmMainTimerTimer();
    // The timer is enabled from the show until it has fired once.
    bool TimerEnabled() const;

    // The picture on the panel, drawn by the program itself.
    static QPixmap SplashPicture(const QSize& size);

protected:
    void showEvent(QShowEvent* event) override;
};
