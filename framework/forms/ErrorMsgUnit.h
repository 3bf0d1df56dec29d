#pragma once
// The message list window: an import run collects its problems here, one per
// line, and the user may keep them as a text file. The opener creates it,
// adds lines, shows it modally only when it holds a line, and frees it.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class QFileDialog;

class TErrorMsgForm : public QDialog {
    Q_OBJECT
public:
    explicit TErrorMsgForm(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
    QPushButton* Button_Save;
    QPushButton* Button_Close;
    // The file name the save dialog starts with; empty unless the opener sets it.
    QString DefaultFileName;

    void AddLine(const QString& line);
    QStringList Lines() const;
    int LineCount() const;
    // Shows the window modally when it holds at least one line; answers whether it was shown.
    bool ShowModalIfAny();

    // Writes the lines to the file as text, one line per line, in the system's
    // 8-bit encoding. A file that cannot be written raises an exception.
    void SaveLinesToFile(const QString& fileName) const;

    // The save dialog of the last "保存" while it is open (tests drive it).
    QFileDialog* SaveDialog() const { return m_saveDialog; }

public slots:
    void Button_SaveClick();
    void Button_CloseClick();

private:
    QFileDialog* m_saveDialog = nullptr;
};
