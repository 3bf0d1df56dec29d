#pragma once
// The logon dialog: a user id or name and the password; three failures are
// answered one by one, the fourth ends the program.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TQXComboBox;
class TQXEdit;

class TLogonForm : public QDialog {
    Q_OBJECT
public:
    explicit TLogonForm(QWidget* parent = nullptr);

    static constexpr int MaxFailures = 3;

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* LongNameLabel;
    QLabel* LongPasswordLabel;
    TQXComboBox* UserIDBox;
    TQXEdit* PasswordEdit;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

    int Failures() const { return m_failures; }

    void FormCreate();
    void FormShow();
    void ButtonOKClick();
    void ButtonCancelClick();

public slots:
    void reject() override; // Esc and the close box cancel, as the cancel button does

protected:
    void showEvent(QShowEvent* event) override;

private:
    int m_failures = 0;
};
