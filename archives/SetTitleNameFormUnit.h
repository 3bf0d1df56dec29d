#pragma once
// The document title word dialog ("标题编辑修改窗口"): changes the word by which
// the documents filed in volumes are called throughout the program. The word
// lives in the name of the document query program (group 1, program 3) as the
// word followed by "查询管理"; a saved word becomes DetailRecordWord, and the
// windows that show it follow through RunTimeNotices().
#include "PickDialogUnit.h"

class QFrame;
class QPushButton;
class TQXEdit;

class TSetTitleNameForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TSetTitleNameForm(QWidget* parent = nullptr);

    QFrame* Panel1;
    TQXEdit* QXEdit1; // the word, at most 18 bytes
    QPushButton* Button_ok;
    QPushButton* Button_Close;

    void FormShow();
    void Button_okClick();

protected:
    void showEvent(QShowEvent* event) override;
};
