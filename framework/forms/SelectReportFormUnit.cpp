/*
 * Offers two radio buttons, or three once the caller shows the last, and leaves the caller to set
 * their captions and read the checked one after the dialog is confirmed.
 */
#include "SelectReportFormUnit.h"
#include "QXFun.h"
#include <QPushButton>
#include <QRadioButton>

TSelectReportForm::TSelectReportForm(QWidget* parent)
    : TPickDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("打印选择窗口"));
    setFixedSize(265, 150);
    RadioButton1 = new QRadioButton(this);
    RadioButton1->setGeometry(40, 16, 200, 20);
    RadioButton2 = new QRadioButton(this);
    RadioButton2->setGeometry(40, 44, 200, 20);
    RadioButton3 = new QRadioButton(this);
    RadioButton3->setGeometry(40, 72, 200, 20);
    // Buttons under one parent exclude each other, so checking the first gives the dialog a valid
    // choice from the start.
    RadioButton1->setChecked(true);
    RadioButton3->setVisible(false);
    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    // Centred by hand in the fixed width: (265 - 75) / 2 = 95.
    Button_ok->setGeometry(95, 110, 75, 25);
    SetEscapeButton(Button_ok);
    connect(Button_ok, &QPushButton::clicked, this, &TSelectReportForm::Button_okClick);
    NoAutoDefaults();
}

void TSelectReportForm::Button_okClick()
{
    // isVisibleTo: the rule asks whether the button is shown, also before the window is.
    if (RadioButton1->isChecked() || RadioButton2->isChecked()
        || (RadioButton1->isVisibleTo(this) && RadioButton3->isChecked())) {
        Confirm();
        return;
    }
    // The dialog stays open after the warning, so the user can still choose.
    ShowWarning(QStringLiteral("必须选择一个选项"));
}
