#pragma once
// The lending state choice of the lending query's find dialog.
#include "PickDialogUnit.h"

class TQXComboBox;
class QLabel;
class QPushButton;

class TFindStatusForm : public TPickDialog {
    Q_OBJECT

public:
    explicit TFindStatusForm(QWidget* parent = nullptr);

    QLabel* Label1;
    TQXComboBox* QXComboBox1;
    QPushButton* Button_ok;
    QPushButton* Button_Close;

    QString StatusText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button_okClick();
};
