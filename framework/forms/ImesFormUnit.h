#pragma once
// The input-method chooser: the installed input methods followed by three empty
// entries (an empty choice means no input method).
#include "PickDialogUnit.h"

class QLabel;
class QPushButton;
class TQXComboBox;

class TSelectImesForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TSelectImesForm(QWidget* parent = nullptr);

    QLabel* Label1;
    TQXComboBox* QXComboBox1;
    QPushButton* Button_ok;
    QPushButton* Button_Close;

    // The name chosen (read after a confirmed showing).
    QString ChosenName() const;

private:
    void FormCreate();
    void Button_okClick();
    void Button_CloseClick();
};
