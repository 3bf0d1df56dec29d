/*
 * Offers a list of statuses and lets the user confirm one. Each showing resets the choice from
 * CurrentStatus in showEvent, so the statuses have to be in the box and CurrentStatus set before
 * the dialog is shown. Button_okClick confirms only when a status is chosen; Button_Close rejects.
 */
#include "SetStatusFormUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include <QCheckBox>
#include "QXEditUnit.h"
#include <QLabel>
#include <QPushButton>

TSetStatusForm::TSetStatusForm(QWidget* parent)
    : TPickDialog(parent)
{
    setWindowTitle(QStringLiteral("状态选择窗口"));
    setFixedSize(265, 130);
    Label1 = new QLabel(QStringLiteral("状态"), this);
    Label1->setGeometry(24, 22, 40, 20);
    QXComboBox1 = new TQXComboBox(this);
    QXComboBox1->setEditable(false);
    QXComboBox1->setGeometry(64, 20, 170, 22);
    QXComboBox1->SetColorOnFocus(DefaultColorOnFocus());
    CheckBox1 = new QCheckBox(QStringLiteral("全部审核"), this);
    CheckBox1->setGeometry(64, 54, 170, 20);
    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setGeometry(52, 90, 75, 25);
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setGeometry(140, 90, 75, 25);
    SetEscapeButton(Button_ok);
    connect(Button_ok, &QPushButton::clicked, this, &TSetStatusForm::Button_okClick);
    connect(Button_Close, &QPushButton::clicked, this, &TPickDialog::reject);
    NoAutoDefaults();
}

QString TSetStatusForm::StatusText() const { return QXComboBox1->currentText(); }

void TSetStatusForm::showEvent(QShowEvent* event)
{
    // A drop-down list shows nothing until a status is chosen or preselected.
    QXComboBox1->setCurrentIndex(-1);
    if (!CurrentStatus.isEmpty()) {
        const int at = QXComboBox1->findText(CurrentStatus);
        // Preselects the first status that differs from the present one: with A, B, C and present
        // A (index 0) it picks index 1, B; with present C (index 2) it picks index 0, A. A status
        // not in the list leaves the box without a choice.
        if (at >= 0)
            QXComboBox1->setCurrentIndex(at == 0 ? 1 : 0);
    }
    TPickDialog::showEvent(event);
    QXComboBox1->setFocus();
}

void TSetStatusForm::Button_okClick()
{
    if (StatusText().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("必须选择状态"));
        return;
    }
    Confirm();
}
