/*
 * Asks for a year of four characters. Button_okClick checks the entry and is the one place here
 * that calls Confirm; Button_Close rejects. Enter in the edit only moves the focus on, so
 * confirming takes a separate press on the button. YearText gives the caller the entry.
 */
#include "YearFormUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include <QKeyEvent>
#include <QLabel>
#include "QXEditUnit.h"
#include <QPushButton>

TYearForm::TYearForm(QWidget* parent)
    : TPickDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("删除年份输入窗口"));
    setFixedSize(265, 105);
    Label1 = new QLabel(QStringLiteral("删除年份"), this);
    Label1->setGeometry(20, 22, 60, 20);
    YearEdit = new TQXEdit(this);
    YearEdit->setGeometry(84, 20, 150, 22);
    YearEdit->SetEditType(etInteger);
    YearEdit->SetMaxLength(4);
    YearEdit->SetColor(DefaultEditColor());
    YearEdit->SetFocusSavedColor(DefaultEditColor());
    YearEdit->SetColorOnFocus(DefaultColorOnFocus());
    YearEdit->installEventFilter(this);
    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setGeometry(52, 64, 75, 25);
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setGeometry(140, 64, 75, 25);
    // Esc cancels: confirming a year by Esc would remove that year's data unasked.
    connect(Button_ok, &QPushButton::clicked, this, &TYearForm::Button_okClick);
    connect(Button_Close, &QPushButton::clicked, this, &TPickDialog::reject);
    NoAutoDefaults();
}

QString TYearForm::YearText() const { return YearEdit->text(); }

bool TYearForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == YearEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return TPickDialog::eventFilter(watched, event);
}

void TYearForm::showEvent(QShowEvent* event)
{
    TPickDialog::showEvent(event);
    YearEdit->setFocus();
}

void TYearForm::Button_okClick()
{
    // Trimming makes blanks count as no entry. YearText itself is not trimmed, but in a field of
    // at most four characters a trimmed length of 4 means there were no blanks to cut, so the
    // caller gets the same text.
    const QString year = YearText().trimmed();
    if (year.isEmpty()) {
        ShowWarning(QStringLiteral("必须输入删除数据的年份"));
        YearEdit->setFocus();
        return;
    }
    // Only the length is checked: "200" is refused, "2000" passes. That the characters form an
    // integer rests on the edit type set in the constructor.
    if (year.length() != 4) {
        ShowWarning(QStringLiteral("错误的年份,正确的年份如2000年是:\"2000\""));
        YearEdit->setFocus();
        return;
    }
    Confirm();
}
