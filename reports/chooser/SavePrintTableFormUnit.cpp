/*
 * Asks for one title in a fixed-size dialog and hands it back through Title(). A click on
 * Button_ok and F3 both end in Button_okClick, so neither gets past its empty check. The caller
 * reads Title() once the dialog has closed with mrOk.
 */
#include "SavePrintTableFormUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int TitleBytes = 50;
}

TSavePrintTableForm::TSavePrintTableForm(QWidget* parent)
    : TPickDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SavePrintTableForm"));
    setWindowTitle(QStringLiteral("报表模板标题录入编辑选择窗口"));
    setFixedSize(373, 176);
    SetKeyPreview(true);
    Label1 = new QLabel(QStringLiteral("报表模板标题"), this);
    Label1->setGeometry(24, 40, 90, 22);
    QXEdit1 = new TQXEdit(this);
    QXEdit1->setObjectName(QStringLiteral("QXEdit1"));
    QXEdit1->setGeometry(112, 40, 236, 22);
    QXEdit1->SetMaxLength(TitleBytes);
    QXEdit1->SetColor(DefaultEditColor());
    QXEdit1->SetColorOnFocus(DefaultColorOnFocus());
    Button_ok = new QPushButton(QStringLiteral("确定[F3]"), this);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    Button_ok->setGeometry(88, 112, 90, 27);
    Button_Close = new QPushButton(QStringLiteral("关闭[F12]"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    Button_Close->setGeometry(196, 112, 90, 27);
    NoAutoDefaults();
    connect(Button_ok, &QPushButton::clicked, this, [this] { Button_okClick(); });
    connect(Button_Close, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Trimming here makes a title of blanks alone count as empty in Button_okClick, and gives the
// caller the same text that was checked.
QString TSavePrintTableForm::Title() const { return QXEdit1->text().trimmed(); }

void TSavePrintTableForm::showEvent(QShowEvent* event)
{
    TPickDialog::showEvent(event);
    // Done on each show, after the base class has handled the event, so typing can start at once.
    QXEdit1->setFocus();
}

void TSavePrintTableForm::Button_okClick()
{
    if (Title().isEmpty()) {
        ShowWarningFor(this, QStringLiteral("必须输入报表模板标题"));
        QXEdit1->setFocus();
        // The dialog stays open with the focus back in the field; mrOk is reached only with a
        // title.
        return;
    }
    done(mrOk);
}

bool TSavePrintTableForm::FormKeyDown(QKeyEvent* event)
{
    if (event->modifiers() != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_F3)
        return PressButton(Button_ok);
    if (event->key() == Qt::Key_F12)
        return PressButton(Button_Close);
    return false;
}
