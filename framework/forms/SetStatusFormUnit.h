#pragma once
// The record status choice: the caller adds the statuses and gives the present one.
#include "PickDialogUnit.h"

class QCheckBox;
class TQXComboBox;
class QLabel;
class QPushButton;

class TSetStatusForm : public TPickDialog {
    Q_OBJECT

public:
    explicit TSetStatusForm(QWidget* parent = nullptr);

    QLabel* Label1;
    TQXComboBox* QXComboBox1;
    QCheckBox* CheckBox1;
    QPushButton* Button_ok;
    QPushButton* Button_Close;

    // The record's present status, set before showing.
    QString CurrentStatus;

    QString StatusText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button_okClick();
};
