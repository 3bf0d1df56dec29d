#pragma once
// TAboutForm: the about box, shown modally from the menu.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* ProductName;
    QLabel* Comments;
    QPushButton* OKButton;
};

// The about box for the main window's menu (not yet shown; the caller runs it modally).
QWidget* CreateAboutForm(QWidget* owner);
