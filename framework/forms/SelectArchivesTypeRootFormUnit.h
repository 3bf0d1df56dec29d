#pragma once
// Asks for the top-level archive type to work in, among those the user may see.
#include <QDialog>
#include <QIcon>
#include <QList>

class QPushButton;
class TQXTreeView;

class TSelectArchivesTypeRootForm : public QDialog {
    Q_OBJECT

public:
    explicit TSelectArchivesTypeRootForm(QWidget* owner = nullptr);

    TQXTreeView* QXTreeView;
    QPushButton* Button_ok;
    QList<QIcon> ImageList2;

    // Set by the caller before showing: list every top-level type.
    bool ShowAllTypes = false;
    int SelectedIndex = -1;
    QString SelectedTypeId;
    QString SelectedTypeName;

    void reject() override { done(2); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void Button_okClick();
};
