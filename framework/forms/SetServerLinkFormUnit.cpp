/*
 * Lets the user enter the parameters of the database link and checks them before the dialog
 * closes. The radio buttons drive KindChanged, which enables the user and password edits and swaps
 * default texts in and out. The edits pass their focus and key events through eventFilter, which
 * colours the focused one and turns Enter into a step to the next control. Button_okClick refuses
 * missing entries and otherwise ends with result 1; Button_CloseClick ends with 2. Nothing is
 * stored here: the entries stay in the public edits for the caller to read.
 */
#include "SetServerLinkFormUnit.h"
#include "DMUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The enabled look only: a disabled edit keeps the style's grey, so that the user and
// password of the embedded database are seen to be out of use.
void setEditColour(QLineEdit* edit, const QColor& colour)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Active, QPalette::Base, colour);
    p.setColor(QPalette::Inactive, QPalette::Base, colour);
    edit->setPalette(p);
}

} // namespace

const QString DefaultServerUserName = QStringLiteral("postgres");

// Each string becomes a label of its own. The second one spells out the default user, so it has to
// change together with DefaultServerUserName.
QStringList ServerLinkHelpLines()
{
    return {QStringLiteral("服务器名称---安装PostgreSQL 数据库的电脑名称或IP地址，可加“:端口号”；内嵌数据库时是数据库文件所在的文件夹。"),
            QStringLiteral("数据库用户名称---PostgreSQL 数据库用户名，默认是：postgres"),
            QStringLiteral("用户口令---PostgreSQL 数据库用户口令。"),
            QStringLiteral("其它客户端电脑要安装PostgreSQL 客户端，参数设置完全相同")};
}

TSetServerLinkForm::TSetServerLinkForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("SetServerLinkForm"));
    setWindowTitle(QStringLiteral("服务器数据库联结参数设置窗口"));

    RadioButton_Embedded = new QRadioButton(QStringLiteral("内嵌数据库"), this);
    RadioButton_Embedded->setObjectName(QStringLiteral("RadioButton_Embedded"));
    RadioButton_Server = new QRadioButton(QStringLiteral("PostgreSQL 数据库服务器"), this);
    RadioButton_Server->setObjectName(QStringLiteral("RadioButton_Server"));
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(RadioButton_Embedded);
    kinds->addButton(RadioButton_Server);
    // Checked before the toggled connection below exists, so KindChanged cannot run while the edit
    // pointers are still unset.
    RadioButton_Embedded->setChecked(true);

    QXEdit1 = new QLineEdit(this);
    QXEdit1->setObjectName(QStringLiteral("QXEdit1"));
    QXEdit3 = new QLineEdit(this);
    QXEdit3->setObjectName(QStringLiteral("QXEdit3"));
    QXEdit2 = new QLineEdit(this);
    QXEdit2->setObjectName(QStringLiteral("QXEdit2"));
    QXEdit2->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : {QXEdit1, QXEdit3, QXEdit2}) {
        // The input method stays closed: these are names and passwords.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->installEventFilter(this);
    }

    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    // Enter in an edit moves on; it must not press a button.
    Button_ok->setAutoDefault(false);
    Button_Close->setAutoDefault(false);
    connect(Button_ok, &QPushButton::clicked, this, &TSetServerLinkForm::Button_okClick);
    connect(Button_Close, &QPushButton::clicked, this, &TSetServerLinkForm::Button_CloseClick);
    // The group is exclusive, so the server button toggles on a change in either direction and
    // this one connection covers both buttons.
    connect(RadioButton_Server, &QRadioButton::toggled, this, &TSetServerLinkForm::KindChanged);

    auto* layout = new QVBoxLayout(this);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("数据库类型"), this));
    kindRow->addWidget(RadioButton_Embedded);
    kindRow->addWidget(RadioButton_Server);
    kindRow->addStretch();
    layout->addLayout(kindRow);
    const auto addRow = [&](const QString& caption, QLineEdit* edit) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(caption, this);
        label->setMinimumWidth(90);
        label->setBuddy(edit);
        row->addWidget(label);
        row->addWidget(edit, 1);
        layout->addLayout(row);
    };
    addRow(QStringLiteral("服务器名称"), QXEdit1);
    addRow(QStringLiteral("数据库用户名称"), QXEdit3);
    addRow(QStringLiteral("用户口令"), QXEdit2);
    for (const QString& line : ServerLinkHelpLines())
        layout->addWidget(new QLabel(line, this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button_ok);
    buttons->addWidget(Button_Close);
    layout->addLayout(buttons);

    // Enter follows this chain through eventFilter, as Tab does. Disabled edits are skipped, so
    // with the embedded database Enter in QXEdit1 goes straight to Button_ok.
    setTabOrder(RadioButton_Embedded, RadioButton_Server);
    setTabOrder(RadioButton_Server, QXEdit1);
    setTabOrder(QXEdit1, QXEdit3);
    setTabOrder(QXEdit3, QXEdit2);
    setTabOrder(QXEdit2, Button_ok);
    setTabOrder(Button_ok, Button_Close);

    FormCreate();
    // No toggled signal has come yet, so this call brings the edits in line with the embedded
    // kind: user and password disabled, an empty QXEdit1 filled with the default folder.
    KindChanged();
    adjustSize();
    // A dialog of fixed size, as the old one: choosing the kind or a long folder does not resize it.
    setFixedSize(size());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSetServerLinkForm::FormCreate()
{
    for (QLineEdit* e : {QXEdit1, QXEdit3, QXEdit2})
        setEditColour(e, DefaultEditColor());
}

bool TSetServerLinkForm::IsServerKind() const { return RadioButton_Server->isChecked(); }

void TSetServerLinkForm::SetServerKind(bool server)
{
    (server ? RadioButton_Server : RadioButton_Embedded)->setChecked(true);
    // setChecked signals only a real change; the direct call also covers the kind that was already
    // set. A second run changes nothing.
    KindChanged();
}

void TSetServerLinkForm::KindChanged()
{
    const bool server = IsServerKind();
    // The embedded database has neither user nor password.
    QXEdit3->setEnabled(server);
    QXEdit2->setEnabled(server);
    // Only the default is swapped: an empty name gets the default folder and going to the server
    // clears it again, while any other name survives both switches.
    if (!server && QXEdit1->text().isEmpty())
        QXEdit1->setText(DefaultDataFolder());
    else if (server && QXEdit1->text() == DefaultDataFolder())
        QXEdit1->clear();
    // The user that the help line names as the default.
    if (server && QXEdit3->text().isEmpty())
        QXEdit3->setText(DefaultServerUserName);
}

void TSetServerLinkForm::Button_okClick()
{
    if (QXEdit1->text().isEmpty()) {
        ShowWarning(QStringLiteral("必须输入服务器名称"));
        QXEdit1->setFocus();
        return;
    }
    if (IsServerKind() && QXEdit3->text().isEmpty()) {
        ShowWarning(QStringLiteral("必须输入数据库用户名称"));
        QXEdit3->setFocus();
        return;
    }
    // 1 equals QDialog::Accepted, while the 2 of Button_CloseClick is neither Accepted nor
    // Rejected. Both are nonzero, so a caller of exec() has to compare with 1.
    done(1);
}

void TSetServerLinkForm::Button_CloseClick() { done(2); }

bool TSetServerLinkForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit) {
        if (event->type() == QEvent::FocusIn)
            setEditColour(edit, DefaultColorOnFocus());
        else if (event->type() == QEvent::FocusOut)
            setEditColour(edit, DefaultEditColor());
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Returning true keeps the key from the edit and from the dialog behind it. Focus
                // events fall through to the base call, so the edit still handles them.
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSetServerLinkForm::keyPressEvent(QKeyEvent* event)
{
    // Esc is the OK button's key, as in the old dialog.
    if (event->key() == Qt::Key_Escape) {
        // click() goes through Button_okClick, so Esc is refused on missing entries too. The
        // return keeps QDialog from rejecting on Esc.
        Button_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
