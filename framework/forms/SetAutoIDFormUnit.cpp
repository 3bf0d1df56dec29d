/*
 * Edits the stored numbering switches and the numbering mode in one window. Each real show loads
 * the stored values into the controls, and OK writes them all back in one call before the window
 * closes. Esc is routed to OK, while other attempts to close are refused, so the m_closing flag
 * marks the one moment when a close may pass. The mode is the checked radio item's id, shared with
 * the rest of the program through NumberingMode.
 */
#include "SetAutoIDFormUnit.h"
#include "QXFileUnit.h"
#include "SysRoutinesUnit.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The position in this list is the number that gets stored, so a new order would change the
// meaning of settings already saved.
const char* const modeItems[] = {"统一档案编号", "按一级档案类别编号", "按档案类别编号", "不检查重复编号"};
}

TSetAutoIDForm::TSetAutoIDForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("SetAutoIDForm"));
    setWindowTitle(QStringLiteral("编号方式设置窗口"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFont(QFont(QStringLiteral("宋体"), 9));

    auto* boxes = new QFrame(panel);
    boxes->setObjectName(QStringLiteral("Panel2"));
    boxes->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto makeBox = [boxes](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, boxes);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    CheckBox1 = makeBox("CheckBox1", QStringLiteral("系统自动填写档案编号"));
    CheckBox2 = makeBox("CheckBox2", QStringLiteral("系统自动填写档案明细编号"));
    CheckBox3 = makeBox("CheckBox3", QStringLiteral("系统自动填写档案借阅编号"));
    CheckBox5 = makeBox("CheckBox5", QStringLiteral("启动借阅档案过期未还提醒"));
    auto* boxLayout = new QVBoxLayout(boxes);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox5})
        boxLayout->addWidget(box);

    RadioGroup1 = new QGroupBox(QStringLiteral("档案编号方式及重复检查设置"), panel);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    m_items = new QButtonGroup(this);
    auto* radioLayout = new QGridLayout(RadioGroup1);
    // Two columns, filled column by column as a radio group does.
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(modeItems[i]), RadioGroup1);
        item->setObjectName(QStringLiteral("RadioItem%1").arg(i));
        m_items->addButton(item, i);
        // Item 1 goes to row 1 of the first column, item 2 to row 0 of the second.
        radioLayout->addWidget(item, i % 2, i / 2);
    }

    auto* top = new QHBoxLayout(panel);
    top->addWidget(boxes);
    top->addWidget(RadioGroup1, 1);

    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("Panel3"));
    Button_ok = new QPushButton(QStringLiteral("确定"), strip);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    Button_ok->setDefault(true);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->addStretch();
    stripLayout->addWidget(Button_ok);
    stripLayout->addStretch();
    connect(Button_ok, &QPushButton::clicked, this, &TSetAutoIDForm::Button_okClick);

    auto* main = new QVBoxLayout(this);
    main->addWidget(panel, 1);
    main->addWidget(strip);
    resize(560, 190);
}

// Answers -1 when no item is checked.
int TSetAutoIDForm::ItemIndex() const
{
    return m_items->checkedId();
}

void TSetAutoIDForm::SetItemIndex(int index)
{
    // A radio group takes an index past its items as its last item.
    index = std::clamp(index, -1, 3);
    if (index < 0) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while all are cleared.
        m_items->setExclusive(false);
        for (QAbstractButton* b : m_items->buttons())
            b->setChecked(false);
        m_items->setExclusive(true);
        return;
    }
    m_items->button(index)->setChecked(true);
}

// Overwrites whatever the controls held, so choices not saved are lost when this runs.
void TSetAutoIDForm::FormShow()
{
    CheckBox1->setChecked(IsAutoNumberOn(SwitchArchiveNumber));
    CheckBox2->setChecked(IsAutoNumberOn(SwitchDetailNumber));
    CheckBox3->setChecked(IsAutoNumberOn(SwitchLendNumber));
    CheckBox5->setChecked(IsAutoNumberOn(SwitchOverdueReminder));
    // The label contains a configurable word, so the constructor's text is replaced at each load.
    CheckBox2->setText(QStringLiteral("系统自动填写") + DetailRecordWord + QStringLiteral("编号"));
    // Has to precede the next line, which reads NumberingMode.
    LoadNumberingMode();
    SetItemIndex(NumberingMode);
}

// Switches are stored as the words 是 and 否, the mode as its decimal number, so the third item is
// saved as "2".
void TSetAutoIDForm::Button_okClick()
{
    const auto yesNo = [](const QCheckBox* box) { return box->isChecked() ? QStringLiteral("是") : QStringLiteral("否"); };
    const int index = ItemIndex();
    // The five settings are stored together or not at all.
    SetAutoNumberSwitches({{SwitchArchiveNumber, yesNo(CheckBox1)},
                           {SwitchDetailNumber, yesNo(CheckBox2)},
                           {SwitchLendNumber, yesNo(CheckBox3)},
                           {SwitchOverdueReminder, yesNo(CheckBox5)},
                           {SwitchNumberingMode, QString::number(index)}});
    // Updated after the store call: if that throws, the program keeps its old mode and the window
    // stays open.
    NumberingMode = index;
    // Lets closeEvent accept a close that comes from done(); the flag is dropped afterwards so
    // that a reused window refuses closing again.
    m_closing = true;
    done(QDialog::Accepted);
    m_closing = false;
}

// QDialog calls this for Esc. Clicking the button runs the same save path instead of discarding
// the input.
void TSetAutoIDForm::reject()
{
    Button_ok->click();
}

void TSetAutoIDForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example after minimising; reloading
    // then would wipe unsaved choices and move the window.
    if (event->spontaneous())
        return;
    // Subtracting the window's own centre from the screen's gives the top left corner: centre 960
    // and width 560 put x near 680.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TSetAutoIDForm::closeEvent(QCloseEvent* event)
{
    if (m_closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
