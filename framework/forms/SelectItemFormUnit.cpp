/*
 * Asks the user for one of several radio items and reports the choice as a 1-based number. Items
 * are added before the dialog runs; showing it fits the group to the item count, places the
 * buttons and preselects the first item if none is checked. OK stores the number in ChosenIndex
 * and then confirms, and the free functions read it only after an mrOk result. The sort chooser
 * goes one step further and turns the number into an ORDER BY clause after checking the field
 * name.
 */
#include "SelectItemFormUnit.h"
#include "FindConditionUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include <QButtonGroup>
#include <QGroupBox>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {
constexpr int DialogWidth = 281;
constexpr int GroupDesignHeight = 129;
constexpr int Margin = 8;
constexpr int ButtonHeight = 25;
constexpr int ButtonWidth = 75;
} // namespace

TSelectItemForm::TSelectItemForm(QWidget* parent)
    : TPickDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("打印选择窗口"));
    RadioGroup = new QGroupBox(this);
    RadioGroup->setGeometry(Margin, Margin, DialogWidth - 2 * Margin, GroupDesignHeight);
    new QGridLayout(RadioGroup);
    m_group = new QButtonGroup(this);
    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    m_buttons << Button_ok;
    SetEscapeButton(Button_ok);
    connect(Button_ok, &QPushButton::clicked, this, &TSelectItemForm::Button_okClick);
    NoAutoDefaults();
    Relayout();
}

void TSelectItemForm::AddItem(const QString& text)
{
    auto* item = new QRadioButton(text, RadioGroup);
    // The id is the item's position, so it is taken before the append; ItemIndex relies on this to
    // answer the checked id directly.
    m_group->addButton(item, int(m_items.size()));
    m_items << item;
    // Up to four items in one column; more share two.
    auto* grid = static_cast<QGridLayout*>(RadioGroup->layout());
    // Only the layout items are deleted. The radio buttons belong to RadioGroup and are placed
    // again below.
    while (QLayoutItem* li = grid->takeAt(0))
        delete li;
    const int columns = m_items.size() > 4 ? 2 : 1;
    // Rounds up: five items in two columns need (5 + 1) / 2 = 3 rows, so item 3 lands in row 0 of
    // the second column.
    const int rows = int((m_items.size() + columns - 1) / columns);
    for (int i = 0; i < m_items.size(); ++i)
        grid->addWidget(m_items[i], columns == 1 ? i : i % rows, columns == 1 ? 0 : i / rows);
}

QStringList TSelectItemForm::Items() const
{
    QStringList out;
    for (auto* b : m_items)
        out << b->text();
    return out;
}

int TSelectItemForm::ItemIndex() const { return m_group->checkedId(); }

// An index out of range is ignored and the present choice stays.
void TSelectItemForm::SetItemIndex(int index)
{
    if (index >= 0 && index < m_items.size())
        m_items[index]->setChecked(true);
}

QRadioButton* TSelectItemForm::Item(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

// The group height set here holds for one item or for five and more; with two to four items
// showEvent replaces it.
void TSelectItemForm::SetFixedLayout(int dialogHeight, int groupHeight)
{
    m_fixedDialogHeight = dialogHeight;
    RadioGroup->resize(RadioGroup->width(), groupHeight);
    Relayout();
}

void TSelectItemForm::Relayout()
{
    // QRect::bottom() is top + height - 1, hence the + 1. A group 129 high at y = 8 has its bottom
    // at 136, so the buttons start at 147 and the window becomes 147 + 25 + 10 = 182 high.
    const int top = RadioGroup->geometry().bottom() + 1 + Margin + 2;
    const int total = int(m_buttons.size()) * ButtonWidth + (int(m_buttons.size()) - 1) * 16;
    // Centres the row: one button starts at (281 - 75) / 2 = 103, two take 166 and start at 57.
    int x = (DialogWidth - total) / 2;
    for (auto* b : m_buttons) {
        b->setGeometry(x, top, ButtonWidth, ButtonHeight);
        x += ButtonWidth + 16;
    }
    const int height = m_fixedDialogHeight > 0 ? m_fixedDialogHeight : top + ButtonHeight + Margin + 2;
    setFixedSize(DialogWidth, height);
}

void TSelectItemForm::showEvent(QShowEvent* event)
{
    switch (m_items.size()) {
    case 2: RadioGroup->resize(RadioGroup->width(), 89); break;
    case 3: RadioGroup->resize(RadioGroup->width(), 113); break;
    case 4: RadioGroup->resize(RadioGroup->width(), 129); break;
    default: break;
    }
    // Button places and window height depend on the group's height, so this follows the resize.
    Relayout();
    if (ItemIndex() < 0 && !m_items.isEmpty())
        SetItemIndex(0);
    TPickDialog::showEvent(event);
    if (QRadioButton* current = Item(ItemIndex()))
        current->setFocus();
    else
        RadioGroup->setFocus();
}

void TSelectItemForm::Button_okClick()
{
    if (ItemIndex() < 0) {
        ShowWarning(QStringLiteral("必须选择一个选项"));
        return;
    }
    // Set before confirming, because the caller reads it as soon as exec returns.
    ChosenIndex = ItemIndex() + 1;
    Confirm();
}

TSelectItemQueryForm::TSelectItemQueryForm(QWidget* parent)
    : TSelectItemForm(parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    // The base constructor ran NoAutoDefaults before this button existed, so the button is set by
    // itself.
    Button_Close->setAutoDefault(false);
    m_buttons << Button_Close;
    connect(Button_Close, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The base constructor laid out the OK button alone; both must now be centred together.
    Relayout();
}

namespace {

int ask(TSelectItemForm& form, const QStringList& texts, const QString& caption)
{
    for (const QString& t : texts)
        form.AddItem(t);
    form.setWindowTitle(caption);
    ForceFocusWindow(&form);
    // ChosenIndex counts only with mrOk, which keeps 0 free to mean no choice.
    return form.exec() == TPickDialog::mrOk ? form.ChosenIndex : 0;
}

} // namespace

int ChooseOneOfTwo(const QString& first, const QString& second, const QString& caption)
{
    TSelectItemQueryForm form;
    return ask(form, {first, second}, caption);
}

int ChooseOneOfThree(const QString& first, const QString& second, const QString& third, const QString& caption)
{
    TSelectItemQueryForm form;
    return ask(form, {first, second, third}, caption);
}

// The unnamed first argument has no effect. The plain form is used, so there is no close button as
// with two or three choices.
int ChooseOneOfFour(const QString&, const QString& first, const QString& second, const QString& third,
                    const QString& fourth, const QString& caption)
{
    TSelectItemForm form;
    return ask(form, {first, second, third, fourth}, caption);
}

void ChooseSortOrder(const QStringList& captions, const QStringList& fieldNames, const QString& tablePrefix,
                     const QString& caption, QString& clause)
{
    clause.clear();
    TSelectItemForm form;
    // Nine to twelve items fill five or six rows in two columns and need the taller group.
    if (captions.size() > 8)
        form.SetFixedLayout(252, 166);
    for (int i = 0; i < captions.size() && i < 12; ++i)
        form.AddItem(QStringLiteral("按") + captions[i] + QStringLiteral("排序"));
    form.setWindowTitle(caption);
    if (form.exec() != TPickDialog::mrOk)
        return;
    // captions and fieldNames run in parallel; a choice without a matching field name leaves the
    // clause empty.
    const int position = form.ChosenIndex - 1;
    if (position < 0 || position >= fieldNames.size())
        return;
    // The names go into the statement's text: only a schema column, after a plain alias.
    static const QRegularExpression alias(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // With a prefix the field must have no dot of its own: prefix a and field X give " ORDER BY
    // a.X", while a dotted field would get two qualifiers.
    if (!IsFindColumnExpression(fieldNames[position], false) ||
        (!tablePrefix.isEmpty() && (!alias.match(tablePrefix).hasMatch() || fieldNames[position].contains('.')))) {
        qWarning("sort field %s%s is not a column of the schema", qPrintable(tablePrefix), qPrintable(fieldNames[position]));
        return;
    }
    clause = tablePrefix.isEmpty() ? QStringLiteral(" ORDER BY ") + fieldNames[position]
                                   : QStringLiteral(" ORDER BY ") + tablePrefix + QLatin1Char('.') + fieldNames[position];
}
