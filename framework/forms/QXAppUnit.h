#pragma once
// TQXAppForm: a base form with the tool bar of function-key buttons (F5 to F12).
#include "QXBaseFormUnit.h"

class QToolBar;
class QVBoxLayout;

class TQXAppForm : public TQXBaseForm {
    Q_OBJECT
public:
    explicit TQXAppForm(QWidget* owner = nullptr);

    QWidget* CoolBar1;
    QToolBar* ToolBar1;
    TQXToolButton* button_add;
    TQXToolButton* button_edit;
    TQXToolButton* button_delete;
    TQXToolButton* button_save;
    TQXToolButton* button_cancel;
    TQXToolButton* button_find;
    TQXToolButton* button_First;
    TQXToolButton* button_Prior;
    TQXToolButton* button_next;
    TQXToolButton* button_Last;
    TQXToolButton* Button_Other;
    TQXToolButton* button_check;
    TQXToolButton* button_print;
    TQXToolButton* button_close;

    // The form's layout: the tool bar first; derived forms add their client area.
    QVBoxLayout* FormLayout() const { return m_layout; }

    void FormKeyDown(QKeyEvent* event) override;
    void FormShow() override;
    void FormClose(TCloseAction& action) override;
    virtual void button_saveClick(QObject* sender);
    virtual void button_closeClick(QObject* sender);
    virtual void button_checkClick(QObject* sender);

private:
    QVBoxLayout* m_layout;
};
