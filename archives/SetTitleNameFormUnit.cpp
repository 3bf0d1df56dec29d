#include "SetTitleNameFormUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include "RunTimeNoticeUnit.h"
#include "SysRoutinesUnit.h"
#include <QFrame>
#include <QPushButton>

namespace {

const QString ProgramSuffix = QStringLiteral("查询管理");
constexpr int DetailQueryGroup = 1;
constexpr int DetailQueryProgram = 3;
constexpr int WordBytes = 18;

} // namespace

TSetTitleNameForm::TSetTitleNameForm(QWidget* parent)
    : TPickDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SetTitleNameForm"));
    setWindowTitle(QStringLiteral("标题编辑修改窗口"));
    setFixedSize(301, 153);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setGeometry(16, 20, 269, 60);
    QXEdit1 = new TQXEdit(Panel1);
    QXEdit1->setObjectName(QStringLiteral("QXEdit1"));
    QXEdit1->setGeometry(24, 19, 221, 22);
    QXEdit1->SetMaxLength(WordBytes);
    QXEdit1->SetColor(DefaultEditColor());
    QXEdit1->SetColorOnFocus(DefaultEditColor());

    Button_ok = new QPushButton(QStringLiteral("保存"), this);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    Button_ok->setGeometry(60, 104, 75, 25);
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    Button_Close->setGeometry(166, 104, 75, 25);

    SetEscapeButton(Button_ok);
    connect(Button_ok, &QPushButton::clicked, this, &TSetTitleNameForm::Button_okClick);
    connect(Button_Close, &QPushButton::clicked, this, &TPickDialog::reject);
    NoAutoDefaults();
}

void TSetTitleNameForm::showEvent(QShowEvent* event)
{
    TPickDialog::showEvent(event);
    FormShow();
}

void TSetTitleNameForm::FormShow()
{
    QXEdit1->SetText(DetailRecordWord);
    ForceFocusWindow(this);
    QXEdit1->setFocus();
}

void TSetTitleNameForm::Button_okClick()
{
    const QString word = QXEdit1->text().trimmed();
    if (word.isEmpty()) {
        ShowWarning(QStringLiteral("必须输入标题"));
        QXEdit1->setFocus();
        return;
    }
    // The word is read back as the part before the first "查询管理": such a word would be cut.
    if (word.contains(ProgramSuffix)) {
        ShowWarning(QStringLiteral("标题中不能含有\"查询管理\""));
        QXEdit1->setFocus();
        return;
    }
    if (!RenameProgram(word, DetailQueryGroup, DetailQueryProgram, ProgramSuffix)) {
        ShowWarning(QStringLiteral("参数保存过程发生错误"));
        QXEdit1->setFocus();
        return;
    }
    SetDetailRecordWord(word);
    Confirm();
}
