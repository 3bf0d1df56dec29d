/*
 * Builds the frameless splash window, with a picture painted in code, a title and two text lines,
 * and times how long it must stay. Showing it starts the timer, and the first timeout stops the
 * timer again. The window does not close itself: the start-up polls TimerEnabled and frees the
 * splash when the answer turns false.
 */
#include "ShowFormUnit.h"
#include "QX3DLABELUnit.h"
#include "QXFileUnit.h"
#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TShowForm::TShowForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ShowForm"));
    setFixedSize(ClientWidth, ClientHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, ClientWidth, ClientHeight);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(2, 2, ClientWidth - 4, ClientHeight - 4);
    Image1->setScaledContents(true);
    // The picture is painted at the label's own size, so the label must have its geometry first.
    Image1->setPixmap(SplashPicture(Image1->size()));

    QX3DLabel1 = new TQX3DLabel(Panel1);
    QX3DLabel1->setObjectName(QStringLiteral("QX3DLabel1"));
    QX3DLabel1->SetDrawType(dtLightRaised);
    QX3DLabel1->SetLightColor(Qt::white);
    QX3DLabel1->SetDarkColor(Qt::black);
    QX3DLabel1->SetTransparent(true);
    QX3DLabel1->SetFontColor(Qt::red);
    QFont title(QStringLiteral("宋体"));
    title.setPixelSize(29);
    title.setBold(true);
    QX3DLabel1->setFont(title);
    QX3DLabel1->SetCaption(QStringLiteral("禾岚卷汇管理系统"));
    // The centring uses the label's width at this moment, so font and caption are set before it.
    QX3DLabel1->move((ClientWidth - QX3DLabel1->width()) / 2, 60);

    // Both lines are 350 pixels wide (370 less 10 on each side) with centred text, so they sit in
    // the middle whatever their length.
    auto redLine = [this](const char* name, const QString& text, int top) {
        auto* line = new QLabel(text, Panel1);
        line->setObjectName(QLatin1String(name));
        line->setAttribute(Qt::WA_TranslucentBackground);
        QPalette p = line->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        line->setPalette(p);
        QFont f(QStringLiteral("宋体"));
        f.setPixelSize(14);
        line->setFont(f);
        line->setAlignment(Qt::AlignCenter);
        line->setGeometry(10, top, ClientWidth - 20, 20);
        return line;
    };
    Label1 = redLine("Label1", QStringLiteral("禾岚软件工作室"), 118);
    Label2 = redLine("Label2", QStringLiteral("版本 1.0"), 140);

    tmMainTimer = new QTimer(this);
    tmMainTimer->setObjectName(QStringLiteral("tmMainTimer"));
    tmMainTimer->setInterval(SplashInterval);
    connect(tmMainTimer, &QTimer::timeout, this, &TShowForm::tmMainTimerTimer);

    // Without a primary screen the window stays where the platform puts it. Otherwise half its
    // size, 185 by 114 pixels, is taken off the screen's centre to get the top left corner.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }
    FormCreate();
}

// The working date text is set here from this computer's clock. The users window later stamps it
// into new and changed records.
void TShowForm::FormCreate() { ServerDateText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

void TShowForm::FormShow() { tmMainTimer->start(); }

// Stopping at the first tick makes the timer fire once; without it TimerEnabled would stay true
// and the start-up would never leave its wait.
void TShowForm::tmMainTimerTimer() { tmMainTimer->stop(); }

bool TShowForm::TimerEnabled() const { return tmMainTimer->isActive(); }

void TShowForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

QPixmap TShowForm::SplashPicture(const QSize& size)
{
    QPixmap picture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.0, QColor(0xFF, 0xF8, 0xE1));
    sky.setColorAt(1.0, QColor(0xC8, 0xDC, 0xF0));
    p.fillRect(picture.rect(), sky);
    // A row of archive boxes along the foot of the picture.
    const int boxWidth = 34;
    const int foot = size.height() - 14;
    const QColor boxColours[] = {QColor(0x8C, 0x5A, 0x2B), QColor(0xA8, 0x73, 0x3C), QColor(0x6E, 0x46, 0x23)};
    // Boxes stand 40 pixels apart, and heights of 30, 36 and 42 repeat along with the three
    // colours. At the splash's picture width of 366, x runs from 14 to 294, which gives eight
    // boxes; the next, at 334, would end past the limit of 356.
    for (int i = 0, x = 14; x + boxWidth < size.width() - 10; ++i, x += boxWidth + 6) {
        const int height = 30 + (i % 3) * 6;
        const QRect box(x, foot - height, boxWidth, height);
        p.setPen(QPen(QColor(0x3C, 0x28, 0x14), 1));
        p.setBrush(boxColours[i % 3]);
        p.drawRect(box);
        p.setBrush(QColor(0xF5, 0xEB, 0xD2));
        p.drawRect(QRect(box.left() + 8, box.top() + 6, boxWidth - 16, 10));
    }
    p.setPen(QPen(QColor(0x3C, 0x28, 0x14), 2));
    p.drawLine(8, foot, size.width() - 8, foot);
    return picture;
}
