/*
 * Shows a month calendar in a small dialog and turns the chosen day into text. The selected day
 * lives in the calendar alone, and Date() reads it from there. The arrow buttons go through moveBy
 * and SetDate, a click on a day through the calendar's selectionChanged signal, and both paths end
 * in CalendarChange, which brings the shown page and the title into line. PickDate wraps this for
 * callers: it parses the text, presets the form, runs it and formats the answer.
 */
#include "DateFormUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

TDateForm::TDateForm(QWidget* parent)
    : TPickDialog(parent)
{
    setWindowTitle(QStringLiteral("日期选择窗口"));
    setFixedSize(300, 262);
    SetKeyPreview(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* head = new QHBoxLayout;
    auto makeNav = [this](const QString& text) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setAutoRaise(true);
        // Without focus on the arrow buttons, a click on them leaves the keyboard with the
        // calendar.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(28, 24);
        return b;
    };
    SpeedButton1 = makeNav(QStringLiteral("<<"));
    PrevMonthBtn = makeNav(QStringLiteral("<"));
    NextMonthBtn = makeNav(QStringLiteral(">"));
    SpeedButton2 = makeNav(QStringLiteral(">>"));
    TitleLabel = new QLabel(this);
    TitleLabel->setAlignment(Qt::AlignCenter);
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    head->addWidget(SpeedButton1);
    head->addWidget(PrevMonthBtn);
    head->addWidget(TitleLabel, 1);
    head->addWidget(NextMonthBtn);
    head->addWidget(SpeedButton2);
    outer->addLayout(head);

    Calendar = new QCalendarWidget(this);
    Calendar->setNavigationBarVisible(false);
    Calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    Calendar->setFirstDayOfWeek(Qt::Monday);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar->setGridVisible(true);
    Calendar->setSelectedDate(QDate::currentDate());
    outer->addWidget(Calendar, 1);

    auto* buttons = new QHBoxLayout;
    button_ok = new QPushButton(QStringLiteral("确定[F3]"), this);
    button_close = new QPushButton(QStringLiteral("关闭[F4]"), this);
    buttons->addStretch();
    buttons->addWidget(button_ok);
    buttons->addSpacing(16);
    buttons->addWidget(button_close);
    buttons->addStretch();
    outer->addLayout(buttons);
    NoAutoDefaults();
    button_ok->setDefault(true);

    connect(button_ok, &QPushButton::clicked, this, &TPickDialog::Confirm);
    connect(button_close, &QPushButton::clicked, this, &TPickDialog::reject);
    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TDateForm::CalendarChange);
    // A double click or Enter on a day takes the same way as the OK button and F3.
    connect(Calendar, &QCalendarWidget::activated, this, [this] { PressButton(button_ok); });
    connect(PrevMonthBtn, &QToolButton::clicked, this, [this] { moveBy(-1); });
    connect(NextMonthBtn, &QToolButton::clicked, this, [this] { moveBy(1); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { moveBy(-12); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { moveBy(12); });
    // The date was selected before the signal was connected, so the title must be filled here by
    // hand.
    CalendarChange();
}

QDate TDateForm::Date() const { return Calendar->selectedDate(); }

// An invalid date is ignored and the former selection stays. The closing CalendarChange is needed
// when the date equals the selected one, because the calendar then sends no signal.
void TDateForm::SetDate(const QDate& date)
{
    if (!date.isValid())
        return;
    Calendar->setSelectedDate(date);
    Calendar->setCurrentPage(date.year(), date.month());
    CalendarChange();
}

void TDateForm::moveBy(int months)
{
    // The day is kept, or cut to the end of a shorter month.
    SetDate(Date().addMonths(months));
}

void TDateForm::CalendarChange()
{
    const QDate d = Date();
    if (Calendar->yearShown() != d.year() || Calendar->monthShown() != d.month())
        Calendar->setCurrentPage(d.year(), d.month());
    TitleLabel->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
}

bool TDateForm::FormKeyDown(QKeyEvent* event)
{
    if (event->modifiers() != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_F3)
        return PressButton(button_ok);
    if (event->key() == Qt::Key_F4)
        return PressButton(button_close);
    return false;
}

// The focus is set after the base class has handled the event, so the arrow keys move the day as
// soon as the window is up.
void TDateForm::showEvent(QShowEvent* event)
{
    CalendarChange();
    TPickDialog::showEvent(event);
    Calendar->setFocus();
}

// One-digit months and days pass, so "2024-2-5" is accepted, while "2024-02-30" fits the pattern
// but fails the calendar check. On failure the caller's date is left untouched.
bool TextToDate(const QString& text, QDate& date)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return false;
    date = d;
    return true;
}

QString PickDate(const QString& dateText, const QString& defaultDateText)
{
    TDateForm form;
    QString text = dateText;
    const int colon = text.indexOf(QLatin1Char(':'));
    // Cuts from two characters before the first colon, which removes the hour with one or two
    // digits: in "2024-05-06 12:30" the colon is at 13, and the first 11 characters trim to
    // "2024-05-06". For "9:30" qMax keeps the length at 0, and the empty text then takes the
    // default.
    if (colon >= 0)
        text = text.left(qMax(0, colon - 2)).trimmed();
    QDate date;
    if (!text.isEmpty()) {
        // A text that is no date raises nothing here; the form stays on today, which its
        // constructor selected.
        if (TextToDate(text, date))
            form.SetDate(date);
    } else {
        if (!TextToDate(defaultDateText, date))
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(defaultDateText));
        form.SetDate(date);
    }
    ForceFocusWindow(&form);
    if (form.exec() != TPickDialog::mrOk)
        return QString();
    return form.Date().toString(QStringLiteral("yyyy-MM-dd"));
}
