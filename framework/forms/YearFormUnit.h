#pragma once
// Asks for the year whose data is to be removed.
#include "PickDialogUnit.h"

class QLabel;
class TQXEdit;
class QPushButton;

class TYearForm : public TPickDialog {
    Q_OBJECT

public:
    explicit TYearForm(QWidget* parent = nullptr);

    QLabel* Label1;
    TQXEdit* YearEdit; // integer input, at most four characters
    QPushButton* Button_ok;
    QPushButton* Button_Close;

    QString YearText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Button_okClick();
};
