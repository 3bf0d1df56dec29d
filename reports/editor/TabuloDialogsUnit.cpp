/*
 * Builds the small dialogs in which the template editor asks for a table's size, border lines,
 * diagonals, colours and a split count. Each constructor creates its fields, lays them out and
 * ends with the same row of two buttons, where cancelling rejects the dialog and OK leads to
 * Confirm. The table size dialog alone checks its input before confirming; the others limit it
 * through their controls. The dialogs change no report themselves: the choice stays in their
 * fields, to be read after they were confirmed.
 */
#include "TabuloDialogsUnit.h"
#include "QXFun.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(DialogLabelFont());
    // In a dialog, push buttons are auto default, so one that has the focus would take Enter.
    // Switched off, Enter stays with the button that okCancelRow makes the default.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(DialogLabelFont());
    return l;
}

QCheckBox* check(const QString& text, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setFont(DialogLabelFont());
    return c;
}

// The row of 确定 and 取消 under a dialog's fields.
QHBoxLayout* okCancelRow(TPickDialog* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    // Creates both buttons and passes them back through the references. Only cancel is connected
    // here; each dialog connects OK itself, because one of them has to check its fields first.
    ok = button(QStringLiteral("确定"), dialog);
    cancel = button(QStringLiteral("取消"), dialog);
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &TPickDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// Accepts whole numbers with spaces around them. Empty text, other characters and numbers too
// large for an int give false, and value is then 0.
bool isWholeNumber(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

QFont DialogLabelFont() { return QFont(QStringLiteral("楷体_GB2312"), 10); }
QFont DialogTextFont() { return QFont(QStringLiteral("宋体"), 9); }

// ---- TfrmNewTable ----

TfrmNewTable::TfrmNewTable(QWidget* parent) : TPickDialog(parent)
{
    setObjectName(QStringLiteral("frmNewTable"));
    setWindowTitle(QStringLiteral("请输入表格的行列的数目"));
    setFont(DialogTextFont());
    Edit1 = new QLineEdit(QStringLiteral("10"), this);
    Edit2 = new QLineEdit(QStringLiteral("6"), this);
    // Sends the key presses of both fields through eventFilter before the fields see them.
    for (QLineEdit* e : {Edit1, Edit2})
        e->installEventFilter(this);
    auto* grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("行："), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(label(QStringLiteral("列："), this), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(okCancelRow(this, Button_ok, Button_Close));
    // Goes to okClick rather than straight to Confirm, so the dialog cannot be accepted with
    // counts out of range.
    connect(Button_ok, &QPushButton::clicked, this, &TfrmNewTable::okClick);
    setFixedSize(260, 130);
}

// Text that is no number reads as 0 here, so the counts are dependable only after okClick has
// confirmed the dialog.
int TfrmNewTable::Rows() const { return Edit1->text().toInt(); }
int TfrmNewTable::Columns() const { return Edit2->text().toInt(); }

bool TfrmNewTable::eventFilter(QObject* watched, QEvent* event)
{
    // Only digits, Backspace and Enter reach the two counts.
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that edit or move without typing a digit. Delete, Left, Right and Tab in both
        // directions pass as well, so the fields can be corrected and left by keyboard.
        const bool control = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return
                             || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Delete
                             || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right
                             || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Returning true swallows the key. Each other key must produce exactly one character from
        // 0 to 9; the comparison is with ASCII digits, so full-width digits are refused too.
        if (!control && !(text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')))
            return true;
    }
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::InputMethod)
        return true; // no composed text either
    return TPickDialog::eventFilter(watched, event);
}

// Checks the rows, then the columns, and stops at the first wrong one with a warning and the focus
// in that field, leaving the dialog open. The key filter does not make this needless: a field can
// be empty, hold 0 or a number too large, or get its text by a paste from the context menu.
void TfrmNewTable::okClick()
{
    int rows = 0, columns = 0;
    if (!isWholeNumber(Edit1->text(), rows) || rows < 1 || rows > MaxRows) {
        ShowWarningFor(this, QStringLiteral("表格的行数应为1到%1").arg(MaxRows));
        Edit1->setFocus();
        return;
    }
    if (!isWholeNumber(Edit2->text(), columns) || columns < 1 || columns > MaxColumns) {
        ShowWarningFor(this, QStringLiteral("表格的列数应为1到%1").arg(MaxColumns));
        Edit2->setFocus();
        return;
    }
    Confirm();
}

// ---- TBorderForm ----

TBorderForm::TBorderForm(QWidget* parent) : TPickDialog(parent)
{
    setObjectName(QStringLiteral("BorderForm"));
    setWindowTitle(QStringLiteral("边框线"));
    setFont(DialogTextFont());
    LeftLine = check(QStringLiteral("左边线"), this);
    TopLine = check(QStringLiteral("上边线"), this);
    RightLine = check(QStringLiteral("右边线"), this);
    BottomLine = check(QStringLiteral("下边线"), this);
    // Each line width is limited to 1 or 2 and starts at 1, so no check is needed on OK.
    auto spin = [this] {
        auto* s = new QSpinBox(this);
        s->setRange(1, 2);
        s->setValue(1);
        return s;
    };
    SpinEdit1 = spin();
    SpinEdit2 = spin();
    SpinEdit3 = spin();
    SpinEdit4 = spin();
    auto* grid = new QGridLayout;
    // The two arrays run in the same order, left, top, right, bottom, so that one index puts each
    // line beside its own width. Changing the order in one of them alone would pair a box with the
    // wrong width.
    const std::array<QCheckBox*, 4> lines{LeftLine, TopLine, RightLine, BottomLine};
    const std::array<QSpinBox*, 4> widths{SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(lines[i], i, 0);
        grid->addWidget(widths[i], i, 1);
    }
    SpeedButton1 = button(QStringLiteral("添加全部"), this);
    SpeedButton2 = button(QStringLiteral("取消全部"), this);
    // The array is captured by value because it is a local of the constructor and is gone when the
    // button is clicked. The pointers in it stay valid, as the dialog owns the boxes. Only the
    // boxes change; the widths keep their values.
    connect(SpeedButton1, &QPushButton::clicked, this, [lines] {
        for (QCheckBox* c : lines)
            c->setChecked(true);
    });
    connect(SpeedButton2, &QPushButton::clicked, this, [lines] {
        for (QCheckBox* c : lines)
            c->setChecked(false);
    });
    auto* all = new QHBoxLayout;
    all->addWidget(SpeedButton1);
    all->addWidget(SpeedButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(all);
    layout->addLayout(okCancelRow(this, Button_ok, Button_Close));
    connect(Button_ok, &QPushButton::clicked, this, &TPickDialog::Confirm);
    setFixedSize(280, 230);
}

// ---- TDiagonalForm ----

TDiagonalForm::TDiagonalForm(QWidget* parent) : TPickDialog(parent)
{
    setObjectName(QStringLiteral("DiagonalForm"));
    setWindowTitle(QStringLiteral("斜线设置"));
    setFont(DialogTextFont());
    auto* group = new QGroupBox(QStringLiteral("斜线"), this);
    group->setFont(DialogLabelFont());
    // The boxes belong to the group, whose grid arranges them: left diagonals in the first column,
    // right ones in the second.
    LeftDiagonal1 = check(QStringLiteral("左斜线1"), group);
    LeftDiagonal2 = check(QStringLiteral("左斜线2"), group);
    LeftDiagonal3 = check(QStringLiteral("左斜线3"), group);
    RightDiagonal1 = check(QStringLiteral("右斜线1"), group);
    RightDiagonal2 = check(QStringLiteral("右斜线2"), group);
    RightDiagonal3 = check(QStringLiteral("右斜线3"), group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(LeftDiagonal1, 0, 0);
    grid->addWidget(LeftDiagonal2, 1, 0);
    grid->addWidget(LeftDiagonal3, 2, 0);
    grid->addWidget(RightDiagonal1, 0, 1);
    grid->addWidget(RightDiagonal2, 1, 1);
    grid->addWidget(RightDiagonal3, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(okCancelRow(this, Button_ok, Button_Close));
    connect(Button_ok, &QPushButton::clicked, this, &TPickDialog::Confirm);
    setFixedSize(260, 180);
}

// Packs the six boxes into one number: the left diagonals in the lowest three bits, the right ones
// in the same places one byte higher. LeftDiagonal1 with RightDiagonal2 gives 1 + 512 = 513, and
// no box checked gives 0.
int TDiagonalForm::Bits() const
{
    int bits = 0;
    const std::array<std::pair<QCheckBox*, int>, 6> switches{{{LeftDiagonal1, 1},
                                                             {LeftDiagonal2, 2},
                                                             {LeftDiagonal3, 4},
                                                             {RightDiagonal1, 256},
                                                             {RightDiagonal2, 512},
                                                             {RightDiagonal3, 1024}}};
    for (const auto& [box, bit] : switches)
        if (box->isChecked())
            bits |= bit;
    return bits;
}

// ---- TColorForm ----

TColorForm::TColorForm(QWidget* parent) : TPickDialog(parent)
{
    setObjectName(QStringLiteral("ColorForm"));
    setWindowTitle(QStringLiteral("颜色设置"));
    setFont(DialogTextFont());
    // The text colour starts as the dialog's own, so the sample looks normal until a colour is
    // picked.
    m_text = palette().color(QPalette::WindowText);
    Panel1 = new QLabel(QStringLiteral("颜色设置"), this);
    Panel1->setAlignment(Qt::AlignCenter);
    // A label does not paint its background by default; without this the chosen back colour would
    // not show in the sample.
    Panel1->setAutoFillBackground(true);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setMinimumHeight(60);
    SpeedButton1 = button(QStringLiteral("前景色"), this);
    SpeedButton2 = button(QStringLiteral("背景色"), this);
    // Held in a function member, so another way of choosing can take its place. getColor returns
    // an invalid colour when the user cancels; the result is then false and the colour passed in
    // stays as it was.
    ColorDialog1 = [this](QColor& color) {
        const QColor chosen = QColorDialog::getColor(color, this);
        if (!chosen.isValid())
            return false;
        color = chosen;
        return true;
    };
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        // Works on a copy, so a cancelled choice leaves the member and the sample alone. Going
        // through the setter keeps the two in step.
        QColor c = m_text;
        if (ColorDialog1 && ColorDialog1(c))
            SetTextColor(c);
    });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        QColor c = m_back;
        if (ColorDialog1 && ColorDialog1(c))
            SetBackColor(c);
    });
    auto* pick = new QHBoxLayout;
    pick->addWidget(SpeedButton1);
    pick->addWidget(SpeedButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addLayout(pick);
    layout->addLayout(okCancelRow(this, Button_ok, Button_Close));
    connect(Button_ok, &QPushButton::clicked, this, &TPickDialog::Confirm);
    // Shows the starting colours; afterwards the setters repaint the sample on each change.
    paintSample();
    setFixedSize(260, 170);
}

void TColorForm::SetTextColor(const QColor& color)
{
    m_text = color;
    paintSample();
}

void TColorForm::SetBackColor(const QColor& color)
{
    m_back = color;
    paintSample();
}

// Puts both colours into the panel's palette, as its background and its text. It uses Panel1, so
// it can run only once the constructor has created it.
void TColorForm::paintSample()
{
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, m_back);
    pal.setColor(QPalette::WindowText, m_text);
    Panel1->setPalette(pal);
}

// ---- TVSplitForm ----

TVSplitForm::TVSplitForm(QWidget* parent) : TPickDialog(parent)
{
    setObjectName(QStringLiteral("VSplitForm"));
    setWindowTitle(QStringLiteral("横向拆分单元格"));
    setFont(DialogTextFont());
    auto* group = new QGroupBox(QStringLiteral("拆分个数"), this);
    group->setFont(DialogLabelFont());
    VSplitCount = new QSpinBox(group);
    // A split into fewer than two makes no sense, so the range starts there. The spin box keeps
    // the count between 2 and 50, which is why OK can confirm directly.
    VSplitCount->setRange(2, 50);
    VSplitCount->setValue(2);
    auto* inner = new QHBoxLayout(group);
    inner->addWidget(VSplitCount);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(okCancelRow(this, Button_ok, Button_Close));
    connect(Button_ok, &QPushButton::clicked, this, &TPickDialog::Confirm);
    setFixedSize(230, 130);
}
