#pragma once
// A choice among two or three radio buttons whose captions the caller sets.
#include "PickDialogUnit.h"

class QPushButton;
class QRadioButton;

class TSelectReportForm : public TPickDialog {
    Q_OBJECT

public:
    explicit TSelectReportForm(QWidget* parent = nullptr);

    QRadioButton* RadioButton1; // checked at start
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3; // hidden at start
    QPushButton* Button_ok;

private:
    void Button_okClick();
};
