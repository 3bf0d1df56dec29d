#pragma once
// The database link dialog: the kind of database, the server (a PostgreSQL
// host, optionally ":port", or the embedded database's folder), the database
// user and the password.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QLabel;

// The database user that choosing PostgreSQL fills in when none is given.
extern const QString DefaultServerUserName;

// The help lines under the edits.
QStringList ServerLinkHelpLines();

class TSetServerLinkForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetServerLinkForm(QWidget* parent = nullptr);

    QRadioButton* RadioButton_Embedded;
    QRadioButton* RadioButton_Server;
    QLineEdit* QXEdit1; // server name
    QLineEdit* QXEdit3; // database user name
    QLineEdit* QXEdit2; // password
    QPushButton* Button_ok;
    QPushButton* Button_Close;

    bool IsServerKind() const;
    void SetServerKind(bool server);

public slots:
    void Button_okClick();
    void Button_CloseClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void KindChanged();
};
