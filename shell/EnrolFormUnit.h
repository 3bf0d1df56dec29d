#pragma once
// The first-run enrolment: the organisation, the first system administrator
// with every right, the numbering settings and the default report templates.
#include <QDialog>
#include <QList>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class TQXComboBox;
class TQXEdit;
class TQXThread;

struct TDefaultTemplate {
    QString PrintId; // also the PRINT_INDEX
    QString PrintName;
    QString PrintType;
    QString FileName;
};

// The five templates that ship beside the program, in the order they are stored.
const QList<TDefaultTemplate>& DefaultTemplates();

class TEnrolForm : public QDialog {
    Q_OBJECT
public:
    explicit TEnrolForm(QWidget* parent = nullptr);

    QLabel* Image1;
    QFrame* Panel1;
    TQXEdit* QXEdit1; // organisation name
    TQXEdit* QXEdit4; // user id
    TQXEdit* QXEdit5; // user name
    TQXEdit* QXEdit2; // password
    TQXEdit* QXEdit3; // password again
    TQXComboBox* QXComboBox1; // input method, not shown
    QLabel* NoteLabel;
    QPushButton* Button_Ok;
    QPushButton* Button_Close;
    TQXThread* QXThread;

    // Where the default template files are looked for: the program's folder.
    QString TemplateFolder;

    void FormCreate();
    void FormShow();
    void Button_OkClick();
    void Button_CloseClick();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool recordCompany(const QString& name);
    bool recordUser(const QString& id, const QString& name, const QString& password);
    void storeTemplates();
};
