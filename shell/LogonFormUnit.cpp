/*
 * Asks for a user and password and, when they match, fills the session globals and ends with
 * result 1; cancelling, closing or too many failures end with 2. The constructor builds the
 * widgets and calls FormCreate, which loads the names of active users. ButtonOKClick does the real
 * work: it looks up rows, verifies the password against each stored hash, renews an outdated hash,
 * and loads the input method and numbering mode before closing.
 */
#include "LogonFormUnit.h"
#include "UserStoreUnit.h"
#include "PasswordHashUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "RegistryUnit.h"
#include "ShellKeysUnit.h"
#include "SysRoutinesUnit.h"
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Passed both when the list is filled and when the typed text is looked up. The two must agree, or
// a name on offer might not be found at logon.
const QString ActiveState = QStringLiteral("有效");

// A key on a blue tile.
QPixmap logonPicture(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1E, 0x3C, 0x78), 1));
    p.setBrush(QColor(0x3C, 0x78, 0xC8));
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps its straight
    // edges sharp under antialiasing. At size 32 the tile spans 0.5 to 31.5.
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 5, 5);
    p.setPen(QPen(QColor(0xFF, 0xD7, 0x00), 3));
    p.setBrush(Qt::NoBrush);
    // All parts scale with size. The ring spans 0.18 to 0.52 on both axes, and the shaft starts at
    // 0.46, right where the ring's lower right edge lies, so the two join.
    p.drawEllipse(QRectF(size * 0.18, size * 0.18, size * 0.34, size * 0.34));
    p.drawLine(QPointF(size * 0.46, size * 0.46), QPointF(size * 0.82, size * 0.82));
    p.drawLine(QPointF(size * 0.66, size * 0.66), QPointF(size * 0.76, size * 0.56));
    return picture;
}
} // namespace

TLogonForm::TLogonForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("LogonForm"));
    setWindowTitle(QStringLiteral("用户登陆窗口"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(logonPicture(32));
    Image1->setFixedSize(40, 40);
    Image1->setAlignment(Qt::AlignCenter);

    LongNameLabel = new QLabel(Panel1);
    LongNameLabel->setObjectName(QStringLiteral("LongNameLabel"));
    LongPasswordLabel = new QLabel(Panel1);
    LongPasswordLabel->setObjectName(QStringLiteral("LongPasswordLabel"));

    UserIDBox = new TQXComboBox(Panel1);
    UserIDBox->setObjectName(QStringLiteral("UserIDBox"));
    // The list offers names, but the lookup also accepts an id, so free typing has to be possible.
    // NoInsert keeps the typed text from being added to the list.
    UserIDBox->setEditable(true);
    UserIDBox->setInsertPolicy(QComboBox::NoInsert);
    UserIDBox->setMinimumWidth(170);

    PasswordEdit = new TQXEdit(Panel1);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    PasswordEdit->setMinimumWidth(170);

    auto* fields = new QGridLayout;
    fields->addWidget(LongNameLabel, 0, 0);
    fields->addWidget(UserIDBox, 0, 1);
    fields->addWidget(LongPasswordLabel, 1, 0);
    fields->addWidget(PasswordEdit, 1, 1);
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(12);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addWidget(Image1, 0, Qt::AlignTop);
    panelLayout->addLayout(fields, 1);
    panelLayout->setContentsMargins(14, 16, 18, 16);

    ButtonOK = new QPushButton(QStringLiteral("确定[F3]"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(QStringLiteral("取消[F4]"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addSpacing(16);
    buttons->addWidget(ButtonCancel);
    buttons->addStretch();

    auto* main = new QVBoxLayout(this);
    main->addWidget(Panel1);
    main->addLayout(buttons);

    setTabOrder(UserIDBox, PasswordEdit);
    setTabOrder(PasswordEdit, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
    new TDialogKeys(this, {UserIDBox, PasswordEdit}, ButtonOK, ButtonCancel);

    connect(ButtonOK, &QPushButton::clicked, this, &TLogonForm::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TLogonForm::ButtonCancelClick);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Comes last because it fills and colours the widgets created above.
    FormCreate();
}

void TLogonForm::FormCreate()
{
    for (auto* input : {static_cast<QWidget*>(UserIDBox), static_cast<QWidget*>(PasswordEdit)}) {
        SetInputColor(input, DefaultEditColor());
        input->setProperty("FocusSavedColor", DefaultEditColor());
        input->setProperty("ColorOnFocus", DefaultColorOnFocus());
    }
    LongNameLabel->setText(QStringLiteral("用户名称"));
    LongPasswordLabel->setText(QStringLiteral("用户口令"));
    UserIDBox->clear();
    UserIDBox->addItems(TUserStore().UserNames(ActiveState));
    // Filling an empty combo box selects its first entry. Clearing both the selection and the edit
    // text makes the window open blank, without suggesting a user.
    UserIDBox->setCurrentIndex(-1);
    UserIDBox->setEditText(QString());
}

void TLogonForm::FormShow() { UserIDBox->setFocus(); }

void TLogonForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TLogonForm::ButtonOKClick()
{
    // Both values are trimmed, just as the enrolment window trims id and password before storing
    // them.
    const QString t = UserIDBox->currentText().trimmed();
    const QString p = PasswordEdit->text().trimmed();
    // The row is found by id or name; the password is checked here against its stored hash.
    const TUserStore users;
    // Several rows can match, for instance when one user's id is another user's name. A wrong
    // password only skips the row, and the first row whose hash fits is the one logged on.
    for (const TUserRow& row : users.UsersByIdOrName(t, ActiveState)) {
        if (!VerifyPassword(p, row.PasswordHash))
            continue;
        // Name and id are taken from the stored row, not from the typed text, which may have been
        // either of the two.
        CurrentUserName = row.Name;
        CurrentUserID = row.Id;
        IsSystemAdmin = row.SystemAdmin;
        // A hash of fewer rounds than new ones get is replaced now that the password is known;
        // the logon goes on when the row changed meanwhile or cannot be written.
        if (PasswordNeedsRehash(row.PasswordHash) && !users.ReplacePasswordHash(row.Id, row.PasswordHash, HashPassword(p)))
            qWarning("the password hash of %s stays as it was", qPrintable(CurrentUserID));
        // Reads the setting that the enrolment window writes under the same key.
        SessionImeName = ReadRegistryString(RegImeName);
        LoadNumberingMode();
        done(1);
        return;
    }
    // Reached when no row matched or no password fitted; the message is the same for both, so it
    // does not reveal whether the user exists. Counting from zero with a limit of 3, three wrong
    // tries would bring this warning and the fourth would close the window.
    if (m_failures < MaxFailures) {
        ++m_failures;
        ShowWarning(QStringLiteral("错误的用户编号或错误的口令"));
        UserIDBox->setFocus();
        return;
    }
    ShowWarning(QStringLiteral("您可能是非法的用户,不能登陆系统"));
    done(2);
}

void TLogonForm::ButtonCancelClick() { done(2); }

// Escape and the title bar's close box arrive here, so they give the same result as the cancel
// button instead of Qt's 0.
void TLogonForm::reject() { done(2); }
