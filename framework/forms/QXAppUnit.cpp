/*
 * Puts a tool bar at the top of a base form, building its buttons from a table and storing each in
 * its member. Save, confirm and close get handlers here; the other buttons do nothing until a
 * derived form assigns one. Function keys go to the base form first and then to the buttons. By
 * default save only moves the focus, confirm is empty, and closing leads to the form being freed.
 */
#include "QXAppUnit.h"
#include "QxComponentFunUnit.h"
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TQXAppForm::TQXAppForm(QWidget* owner) : TQXBaseForm(owner)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    CoolBar1 = new QWidget(this);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    auto* coolLayout = new QHBoxLayout(CoolBar1);
    coolLayout->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new QToolBar(CoolBar1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setMovable(false);
    // The bar takes the focus so that the edit being typed in hands its value on.
    ToolBar1->setFocusPolicy(Qt::ClickFocus);
    coolLayout->addWidget(ToolBar1);
    m_layout->addWidget(CoolBar1);

    struct B {
        TQXToolButton** field;
        const char* name;
        const char* caption;
        bool visible;
        int tag;
    };
    // The order of the rows is the order on the bar. Hidden entries are created as well, so their
    // members are valid and a derived form only has to make them visible.
    const B buttons[] = {
        {&button_add, "button_add", "增加F5", true, 0},
        {&button_edit, "button_edit", "编辑F6", true, 0},
        {&button_delete, "button_delete", "删除F7", true, 0},
        {&button_save, "button_save", "保存F8", true, 0},
        {&button_cancel, "button_cancel", "取消F9", true, 0},
        {&button_find, "button_find", "查找F10", true, 0},
        {&button_First, "button_First", "头一条", false, 0},
        {&button_Prior, "button_Prior", "前一条 ", false, 0},
        {&button_next, "button_next", "下一条", false, 0},
        {&button_Last, "button_Last", "末一条", false, 0},
        {&Button_Other, "Button_Other", "补充", false, 0},
        {&button_check, "button_check", "确认", true, 1},
        {&button_print, "button_print", "打印F11", true, 0},
        {&button_close, "button_close", "关闭F12", true, 1},
    };
    for (const B& b : buttons) {
        auto* action = new TQXToolButton(QString::fromLatin1(b.name), QString::fromUtf8(b.caption), this);
        action->setVisible(b.visible);
        SetTag(action, b.tag);
        ToolBar1->addAction(action);
        // Cursor and minimum size belong to the widget the bar made for the action, not to the
        // action, so they are set after addAction.
        if (QWidget* w = ToolBar1->widgetForAction(action)) {
            w->setCursor(Qt::PointingHandCursor);
            w->setMinimumSize(49, 51);
        }
        *b.field = action;
    }
    button_save->OnClick = [this](QObject* s) { button_saveClick(s); };
    button_check->OnClick = [this](QObject* s) { button_checkClick(s); };
    button_close->OnClick = [this](QObject* s) { button_closeClick(s); };
}

void TQXAppForm::FormKeyDown(QKeyEvent* event)
{
    TQXBaseForm::FormKeyDown(event);
    // The confirm button and the record-moving buttons are not handed over, so no function key is
    // tied to them here.
    TFunctionKeyButtons<TQXToolButton>{.Add = button_add, .Edit = button_edit, .Delete = button_delete,
        .Save = button_save, .Cancel = button_cancel, .Find = button_find,
        .Print = button_print, .Close = button_close}
        .Press(event->key(), this);
}

void TQXAppForm::FormShow()
{
    TQXBaseForm::FormShow();
    // Asks whether the bar was hidden within the form, not whether the form is on screen yet. A
    // derived form that hides the bar keeps its own focus.
    if (CoolBar1->isVisibleTo(this))
        ToolBar1->setFocus();
}

void TQXAppForm::FormClose(TCloseAction& action)
{
    // The base call has to stay even though the action is set again below, because it also stops
    // the forwarding of window-state commands.
    TQXBaseForm::FormClose(action);
    action = caFree;
}

// An override that saves should call this first, so that the focused input gives up its value
// before the record is written.
void TQXAppForm::button_saveClick(QObject*) { ToolBar1->setFocus(); }

// Goes through closeEvent, so FormClose still decides what becomes of the window.
void TQXAppForm::button_closeClick(QObject*) { close(); }

void TQXAppForm::button_checkClick(QObject*) {}
