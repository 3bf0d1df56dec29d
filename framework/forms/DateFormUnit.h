#pragma once
// The date picker and the routine that asks for a date with it.
#include "PickDialogUnit.h"
#include <QDate>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QToolButton;

class TDateForm : public TPickDialog {
    Q_OBJECT

public:
    explicit TDateForm(QWidget* parent = nullptr);

    QLabel* TitleLabel;
    QToolButton* PrevMonthBtn;
    QToolButton* NextMonthBtn;
    QToolButton* SpeedButton1; // a year back
    QToolButton* SpeedButton2; // a year on
    QCalendarWidget* Calendar;
    QPushButton* button_ok;
    QPushButton* button_close;

    QDate Date() const;
    void SetDate(const QDate& date);

protected:
    bool FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CalendarChange();
    void moveBy(int months);
};

// Shows the picker on the text's date (a time part is cut off; an empty text
// takes the default). Answers the chosen date as "YYYY-MM-DD", or "" when cancelled.
// A default that is no date raises EConvertError.
QString PickDate(const QString& dateText, const QString& defaultDateText);

// A date text under the program's date format (year, month, day separated by "-").
bool TextToDate(const QString& text, QDate& date);
