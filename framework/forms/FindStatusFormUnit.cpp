/*
 * Asks for one of two fixed states and hands the chosen text back through StatusText(). The box
 * starts without a choice, and the OK button confirms only once there is one.
 */
#include "FindStatusFormUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include "QXEditUnit.h"
#include <QLabel>
#include <QPushButton>

TFindStatusForm::TFindStatusForm(QWidget* parent)
    : TPickDialog(parent)
{
    setWindowTitle(QStringLiteral("状态选择窗口"));
    setFixedSize(265, 105);
    Label1 = new QLabel(QStringLiteral("状态"), this);
    Label1->setGeometry(24, 22, 40, 20);
    QXComboBox1 = new TQXComboBox(this);
    QXComboBox1->addItems({QStringLiteral("已归还"), QStringLiteral("未归还")});
    // Adding items to an empty combo box selects the first, so the selection is cleared
    // afterwards; otherwise OK would accept a state the user never picked.
    QXComboBox1->setCurrentIndex(-1);
    QXComboBox1->setGeometry(64, 20, 170, 22);
    QXComboBox1->SetColorOnFocus(DefaultColorOnFocus());
    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setGeometry(52, 64, 75, 25);
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setGeometry(140, 64, 75, 25);
    connect(Button_ok, &QPushButton::clicked, this, &TFindStatusForm::Button_okClick);
    connect(Button_Close, &QPushButton::clicked, this, &TPickDialog::reject);
    NoAutoDefaults();
}

QString TFindStatusForm::StatusText() const { return QXComboBox1->currentText(); }

void TFindStatusForm::showEvent(QShowEvent* event)
{
    TPickDialog::showEvent(event);
    ForceFocusWindow(this);
    QXComboBox1->setFocus();
}

// With no state chosen the window warns, returns the focus to the box and stays open.
void TFindStatusForm::Button_okClick()
{
    if (StatusText().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("必须选择状态"));
        QXComboBox1->setFocus();
        return;
    }
    Confirm();
}
