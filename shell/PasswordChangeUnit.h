#pragma once
// TPasswordChangeForm: the logged-on user changes the password.
#include "QXBaseFormUnit.h"

class TQXEdit;

class TPasswordChangeForm : public TQXBaseForm {
    Q_OBJECT
public:
    explicit TPasswordChangeForm(QWidget* owner = nullptr);

    TQXEdit* QXEdit3; // old password
    TQXEdit* QXEdit1; // new password
    TQXEdit* QXEdit2; // new password again
    TQXBitButton* Button_ok;
    TQXBitButton* Button_Close;

    void FormShow() override;
    void FormActivate() override;
    void FormKeyDown(QKeyEvent* event) override;
    void Button_okClick();
    void Button_CloseClick();
};

// Opens the password change as a workspace of the owner (not yet shown).
QWidget* CreatePasswordChangeForm(QWidget* owner);
