#pragma once
// The folder chooser window of TOpenDirDialog.
#include "PickDialogUnit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class TDirOpenForm : public TPickDialog {
    Q_OBJECT

public:
    explicit TDirOpenForm(QWidget* parent = nullptr);

    QLabel* Label1;
    QToolButton* SpeedButton1; // one level up
    QComboBox* DriveComboBox1;
    // The open folders from the drive down to the current one, then its subfolders.
    QListWidget* DirectoryListBox1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* button_ok;
    QPushButton* button_close;

    // Makes the folder the list's current, open folder.
    void SetDirectory(const QString& path);
    QString Directory() const { return m_directory; }
    QString ItemPath(int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DirectoryListBox1Change();
    void SpeedButton1Click();
    void button_okClick();
    void fillDrives();

    QString m_directory;
};
