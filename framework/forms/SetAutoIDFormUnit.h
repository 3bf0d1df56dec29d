#pragma once
// The numbering settings window: the automatic-number switches, the overdue
// reminder and the numbering mode. "确定" (also Esc) saves and is the only way out.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QButtonGroup;

class TSetAutoIDForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetAutoIDForm(QWidget* parent = nullptr);

    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox5;
    QGroupBox* RadioGroup1;
    QPushButton* Button_ok;

    int ItemIndex() const;
    void SetItemIndex(int index);

    void FormShow();
    void Button_okClick();

public slots:
    void reject() override; // Esc presses "确定"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QButtonGroup* m_items;
    bool m_closing = false;
};
