#pragma once
// TSavePrintTableForm: "报表模板标题录入编辑选择窗口", where the template editor
// asks the title under which a template is stored in the catalogue.
#include "PickDialogUnit.h"

class QLabel;
class QPushButton;
class TQXEdit;

class TSavePrintTableForm : public TPickDialog {
    Q_OBJECT
public:
    explicit TSavePrintTableForm(QWidget* parent = nullptr);

    QLabel* Label1;
    TQXEdit* QXEdit1; // the title, at most 50 bytes
    QPushButton* Button_ok;
    QPushButton* Button_Close;

    QString Title() const;
    void Button_okClick();

protected:
    bool FormKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
