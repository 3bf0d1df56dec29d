/*
 * Builds a small fixed-size window in which the logged-on user replaces the password, then checks
 * and stores the change. FormKeyDown turns keys into button presses or focus moves, and the
 * buttons lead to the confirm and close handlers. The confirm handler has TUserStore fetch the
 * stored hash, checks the typed old password against it, then checks the new pair and writes a new
 * hash. A check that fails warns, puts the focus in an input and returns with the window still
 * open.
 */
#include "PasswordChangeUnit.h"
#include "UserStoreUnit.h"
#include "PasswordHashUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TPasswordChangeForm::TPasswordChangeForm(QWidget* owner) : TQXBaseForm(owner)
{
    setObjectName(QStringLiteral("PasswordChangeForm"));
    setWindowTitle(QStringLiteral("用户口令修改窗口"));
    // Enter is handled by the window itself: it moves on from the inputs and confirms on the button.
    QXChild->EnterMove = false;

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The order of this table gives both the rows on screen and the order of creation. Qt takes
    // the order of creation as the tab order, so focusNextChild goes from the old password to the
    // new one, then to the confirmation and the buttons.
    const struct {
        TQXEdit** edit;
        const char* name;
        const char* caption;
    } inputs[] = {
        {&QXEdit3, "QXEdit3", "老口令"},
        {&QXEdit1, "QXEdit1", "新口令"},
        {&QXEdit2, "QXEdit2", "确认新口令"},
    };
    int row = 0;
    for (const auto& in : inputs) {
        auto* e = new TQXEdit(this);
        e->setObjectName(QString::fromLatin1(in.name));
        e->setEchoMode(QLineEdit::Password);
        e->SetMaxLength(10);
        auto* l = new QLabel(QString::fromUtf8(in.caption), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        *in.edit = e;
        ++row;
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    Button_ok = new TQXBitButton(QStringLiteral("Button_ok"), QStringLiteral("确定[F3]"), this);
    Button_Close = new TQXBitButton(QStringLiteral("Button_Close"), QStringLiteral("关闭[F4]"), this);
    Button_ok->OnClick = [this](QObject*) { Button_okClick(); };
    Button_Close->OnClick = [this](QObject*) { Button_CloseClick(); };
    buttons->addStretch(1);
    buttons->addWidget(Button_ok);
    buttons->addWidget(Button_Close);
    layout->addLayout(buttons);
    setFixedSize(320, 170);
}

void TPasswordChangeForm::FormShow()
{
    TQXBaseForm::FormShow();
    for (TQXEdit* e : {QXEdit3, QXEdit1, QXEdit2}) {
        e->SetColor(DefaultEditColor());
        e->SetFocusSavedColor(DefaultEditColor());
        e->SetColorOnFocus(DefaultColorOnFocus());
    }
    QXEdit3->setFocus();
}

void TPasswordChangeForm::FormActivate() { HelpContextNumber = 11; }

void TPasswordChangeForm::FormKeyDown(QKeyEvent* event)
{
    TQXBaseForm::FormKeyDown(event);
    switch (event->key()) {
    case Qt::Key_F3:
        PressButton(Button_ok, this);
        return;
    case Qt::Key_F4:
        PressButton(Button_Close, this);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QWidget* focus = focusWidget();
        if (focus == Button_ok) {
            PressButton(Button_ok, this);
            event->accept();
        } else if (focus == QXEdit3 || focus == QXEdit1 || focus == QXEdit2 || focus == Button_Close) {
            // Enter on the close button also only moves the focus on; closing by key is left to
            // F4.
            focusNextChild();
            event->accept();
        }
        return;
    }
    default:
        return;
    }
}

void TPasswordChangeForm::Button_okClick()
{
    // All three texts are trimmed, so " 123 " counts as "123" and an input holding only blanks
    // counts as empty.
    const QString oldPassword = QXEdit3->text().trimmed();
    const QString newPassword = QXEdit1->text().trimmed();
    const QString confirmation = QXEdit2->text().trimmed();
    if (oldPassword.isEmpty()) {
        ShowWarning(QStringLiteral("必须输入新口令"));
        QXEdit1->setFocus();
        return;
    }
    // The stored hash is read by the user's id and compared here.
    const TUserStore users;
    // A stored hash has its own salt, so hashing the typed text again would not give the same
    // string. The comparison therefore goes through VerifyPassword.
    if (!VerifyPassword(oldPassword, users.PasswordHash(CurrentUserID))) {
        ShowWarning(QStringLiteral("错误的老口令"));
        QXEdit3->setFocus();
        return;
    }
    if (newPassword.isEmpty()) {
        ShowWarning(QStringLiteral("必须输入新口令"));
        QXEdit1->setFocus();
        return;
    }
    if (confirmation.isEmpty()) {
        ShowWarning(QStringLiteral("必须输入新口令"));
        QXEdit2->setFocus();
        return;
    }
    if (newPassword != confirmation) {
        ShowWarning(QStringLiteral("新口令与确认的新口令不一致"));
        QXEdit1->setFocus();
        return;
    }
    // The trimmed text is what gets hashed, which matches the trimming of the old password at the
    // next change. On a false result the inputs keep their text, so the user can confirm again.
    const bool changed = users.SetPasswordHash(CurrentUserID, HashPassword(newPassword));
    if (!changed) {
        ShowWarning(QStringLiteral("口令改变过程发生错误"));
        QXEdit1->setFocus();
        return;
    }
    ShowWarning(QStringLiteral("口令改变成功"));
    QXEdit1->clear();
    QXEdit2->clear();
    close();
}

void TPasswordChangeForm::Button_CloseClick()
{
    QXEdit1->clear();
    QXEdit2->clear();
    close();
}

QWidget* CreatePasswordChangeForm(QWidget* owner) { return new TPasswordChangeForm(owner); }
