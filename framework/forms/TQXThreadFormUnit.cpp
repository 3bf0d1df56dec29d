/*
 * Shows the progress of a long operation with a repeating picture, three bars and a stop button.
 * TAnimate's timer advances m_frame and asks for a repaint, and paintEvent derives the whole
 * picture from m_kind and m_frame. TThreadForm only records a stop click in m_stopped; it neither
 * hides itself nor ends anything, so the operation has to poll StopClicked while events are being
 * processed. The bars start hidden and are left to the caller to show.
 */
#include "TQXThreadFormUnit.h"
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

TAnimate::TAnimate(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(60);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Runs from 0 to 19 and back to 0; at 60 ms a step, one pass takes 1.2 seconds.
        m_frame = (m_frame + 1) % StopFrame;
        update();
    });
}

void TAnimate::SetKind(TOptionKind kind)
{
    m_kind = kind;
    m_frame = 0;
    update();
}

void TAnimate::Play()
{
    m_frame = 0;
    m_timer->start();
}

void TAnimate::Stop() { m_timer->stop(); }

bool TAnimate::IsPlaying() const { return m_timer->isActive(); }

void TAnimate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyle* s = style();
    const int icon = 32;
    const int top = (height() - icon) / 2;
    const QPixmap folder = s->standardIcon(QStyle::SP_DirIcon).pixmap(icon, icon);
    const QPixmap file = s->standardIcon(QStyle::SP_FileIcon).pixmap(icon, icon);
    const int left = 20, right = width() - 20 - icon;
    // Multiplied before dividing, since the integer quotient m_frame / 19 would stay 0 until the
    // last frame. At width 337, left is 20 and right is 285: frame 0 draws at 20, frame 10 at 159
    // and frame 19 at 285.
    const int travel = left + (right - left) * m_frame / (StopFrame - 1);
    switch (m_kind) {
    case crCopy:
        p.drawPixmap(left, top, folder);
        p.drawPixmap(right, top, folder);
        p.drawPixmap(travel, top - 6, file);
        break;
    case crDelete:
        p.drawPixmap(left, top, folder);
        p.drawPixmap(right, top, s->standardIcon(QStyle::SP_TrashIcon).pixmap(icon, icon));
        p.drawPixmap(travel, top - 6, file);
        break;
    case crFind: {
        p.drawPixmap((width() - icon) / 2, top, folder);
        p.setPen(QPen(palette().color(QPalette::WindowText), 2));
        const QPoint c(travel + icon / 2, height() / 2 - 4);
        p.drawEllipse(c, 8, 8);
        p.drawLine(c + QPoint(6, 6), c + QPoint(13, 13));
        break;
    }
    }
}

TThreadForm::TThreadForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ThreadForm"));
    setWindowTitle(QStringLiteral("提示窗口"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(0, 0, ClientWidth, 128);

    Animate1 = new TAnimate(Panel1);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setGeometry(9, 8, 337, 45);

    auto makeBar = [this](const char* name, int top) {
        auto* bar = new QProgressBar(Panel1);
        bar->setObjectName(QLatin1String(name));
        bar->setGeometry(9, top, 337, 18);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->hide();
        return bar;
    };
    ProgressBar3 = makeBar("ProgressBar3", 66);
    ProgressBar2 = makeBar("ProgressBar2", 86);
    ProgressBar1 = makeBar("ProgressBar1", 106);

    button_close = new QPushButton(QStringLiteral("停止"), this);
    button_close->setObjectName(QStringLiteral("button_close"));
    button_close->setGeometry((ClientWidth - 76) / 2, 129, 76, 27);
    connect(button_close, &QPushButton::clicked, this, [this] { m_stopped = true; });

    SetTall(false);
}

void TThreadForm::SetTall(bool tall)
{
    // The button covers y 129 to 155: fully outside a height of 129, fully inside one of 169.
    setFixedSize(ClientWidth, tall ? TallClientHeight : ShortClientHeight);
}

void TThreadForm::showEvent(QShowEvent* event)
{
    setCursor(Qt::ArrowCursor);
    // The window is reused, so a stop click from the last use has to go. Read StopClicked before
    // showing the window again.
    m_stopped = false;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QWidget::showEvent(event);
}
