/*
 * Builds a small fixed-size picker around a read-only combo box of input methods. OK activates the
 * selected name and closes with mrOk, while the close button ends with the cancel result. The
 * choice stays in the combo box, so the caller reads ChosenName while the form still exists.
 */
#include "ImesFormUnit.h"
#include "ImeUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include <QLabel>
#include <QPushButton>

TSelectImesForm::TSelectImesForm(QWidget* parent) : TPickDialog(parent)
{
    setObjectName(QStringLiteral("SelectImesForm"));
    setWindowTitle(QStringLiteral("输入法选择窗口"));
    setFixedSize(300, 120);
    Label1 = new QLabel(QStringLiteral("输入法"), this);
    Label1->setGeometry(20, 22, 50, 20);
    QXComboBox1 = new TQXComboBox(this);
    QXComboBox1->setObjectName(QStringLiteral("QXComboBox1"));
    QXComboBox1->setEditable(false);
    QXComboBox1->setGeometry(70, 20, 200, 22);
    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setGeometry(70, 75, 75, 25);
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setGeometry(160, 75, 75, 25);
    // Esc therefore confirms the current choice here instead of cancelling.
    SetEscapeButton(Button_ok);
    connect(Button_ok, &QPushButton::clicked, this, &TSelectImesForm::Button_okClick);
    connect(Button_Close, &QPushButton::clicked, this, &TSelectImesForm::Button_CloseClick);
    // Has to follow the creation of the buttons, because it changes only those that exist already.
    NoAutoDefaults();
    FormCreate();
}

void TSelectImesForm::FormCreate()
{
    QXComboBox1->SetFocusSavedColor(DefaultEditColor());
    QXComboBox1->SetColorOnFocus(DefaultColorOnFocus());
    QXComboBox1->addItems(InstalledInputMethods());
    for (int i = 0; i < 3; ++i)
        QXComboBox1->addItem(QString());
}

QString TSelectImesForm::ChosenName() const { return QXComboBox1->currentText(); }

void TSelectImesForm::Button_okClick()
{
    // The answer is ignored: an empty choice activates nothing, yet the dialog still confirms.
    ActivateInputMethod(ChosenName());
    Confirm();
}

void TSelectImesForm::Button_CloseClick() { reject(); }
