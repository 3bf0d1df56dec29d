/*
 * Lets the user build search conditions from a field, a relation and a value. In TQXFindFormBase,
 * choosing a field makes FieldChanged set up the fitting value input, and BuildCondition passes
 * the inputs to BuildFindCondition and reports what it rejects. TQXFindForm collects such
 * conditions, keeping Conditions and the lines of ListBox1 in step, until the user confirms or
 * asks for all data. showEvent fills the field and relation lists while Reload is set, and one
 * event filter handles the keys for the form and its children.
 */
#include "QXFindFormUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>

namespace {

// Edits paint with the Text role and labels with WindowText; setting both lets one helper serve
// either.
void setTextColour(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

QColor colourOf(TFindColour c)
{
    switch (c) {
    case TFindColour::Red: return QColor(Qt::red);
    case TFindColour::Blue: return QColor(Qt::blue);
    default: return QGuiApplication::palette().color(QPalette::WindowText);
    }
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // In a QDialog an auto-default button would react to Enter, which here moves the focus or
    // opens a picker.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// ---- The shared form ---------------------------------------------------------

TQXFindFormBase::TQXFindFormBase(TFindRules rules, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_rules(rules)
{
    setWindowTitle(QStringLiteral("查找窗口"));
    // Only the relation names are loaded here. The combo boxes stay empty until showEvent, so
    // FieldsData can be set after construction.
    ConnectNames = FindConnectNames();

    FieldLabel = label(this, QStringLiteral("FieldLabel"), QStringLiteral("查找字段"));
    ConnectionLabel = label(this, QStringLiteral("ConnectionLabel"), QStringLiteral("查找关系"));
    ValueLabel = label(this, QStringLiteral("ValueLabel"), QStringLiteral("查找值"));
    YearLabel = label(this, QStringLiteral("YearLabel"), QStringLiteral("查找年份"));
    MonthLabel = label(this, QStringLiteral("MonthLabel"), QStringLiteral("查找月份"));

    // Created in tab order.
    ComboBox1 = new TQXComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox2 = new TQXComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(false);
    TextEdit = new TQXEdit(this);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    YearEdit = new TQXEdit(this);
    YearEdit->setObjectName(QStringLiteral("YearEdit"));
    YearEdit->SetEditType(etInteger);
    YearEdit->SetMaxLength(4);
    MonthEdit = new TQXEdit(this);
    MonthEdit->setObjectName(QStringLiteral("MonthEdit"));
    MonthEdit->SetEditType(etInteger);
    MonthEdit->SetMaxLength(2);
    DateEdit = new TQXComboEdit(this);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->SetGlyphKind(gkEllipsis);
    ComboBox3 = new TQXComboBox(this);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));

    SureButton = button(this, QStringLiteral("SureButton"), QStringLiteral("确认[F3]"));
    AllDataButton = button(this, QStringLiteral("AllDataButton"), QStringLiteral("全部数据"));
    CloseButton = button(this, QStringLiteral("CloseButton"), QStringLiteral("关闭[F12]"));

    // The value inputs share one place; one set is visible.
    FieldLabel->setGeometry(10, 8, 150, 18);
    ConnectionLabel->setGeometry(170, 8, 100, 18);
    ValueLabel->setGeometry(280, 8, 200, 18);
    YearLabel->setGeometry(280, 8, 80, 18);
    MonthLabel->setGeometry(380, 8, 80, 18);
    ComboBox1->setGeometry(10, 28, 150, 22);
    ComboBox2->setGeometry(170, 28, 100, 22);
    TextEdit->setGeometry(280, 28, 220, 22);
    YearEdit->setGeometry(280, 28, 80, 22);
    MonthEdit->setGeometry(380, 28, 60, 22);
    DateEdit->setGeometry(280, 28, 220, 22);
    ComboBox3->setGeometry(280, 28, 220, 22);
    showInputs(TFindInput::Text);

    // activated fires for a choice by the user, not for clear or setCurrentIndex, so refilling the
    // list in showEvent doesn't run FieldChanged.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { FieldChanged(); });
    connect(TextEdit, &QLineEdit::textChanged, this, [this] { cleanTextEdit(); });
    DateEdit->OnButtonClick = [this](QObject*) { PickValue(); };
    connect(SureButton, &QPushButton::clicked, this, [this] { SureClick(); });
    connect(AllDataButton, &QPushButton::clicked, this, [this] { AllDataClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseClick(); });
}

QList<QWidget*> TQXFindFormBase::Inputs() const
{
    return {ComboBox1, ComboBox2, ComboBox3, MonthEdit, YearEdit, TextEdit, DateEdit};
}

void TQXFindFormBase::InstallKeyPreview()
{
    // findChildren sees the widgets that exist now, so this must run after the last one is
    // created; TQXFindForm calls it at the end of its constructor. The search is recursive and
    // also reaches inner widgets such as a combo box's line edit.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void TQXFindFormBase::showInputs(TFindInput input)
{
    // Text, Picker and Choice share ValueLabel; YearMonth replaces it with its own two labels.
    const bool yearMonth = input == TFindInput::YearMonth;
    ValueLabel->setVisible(!yearMonth);
    YearLabel->setVisible(yearMonth);
    MonthLabel->setVisible(yearMonth);
    YearEdit->setVisible(yearMonth);
    MonthEdit->setVisible(yearMonth);
    TextEdit->setVisible(input == TFindInput::Text);
    DateEdit->setVisible(input == TFindInput::Picker);
    ComboBox3->setVisible(input == TFindInput::Choice);
}

void TQXFindFormBase::ClearValueInputs()
{
    // ComboBox3 is not included; FieldChanged and ClearAll empty it themselves.
    MonthEdit->clear();
    YearEdit->clear();
    TextEdit->clear();
    DateEdit->clear();
}

void TQXFindFormBase::cleanTextEdit()
{
    // setText comes back here through textChanged, and the recursion ends once cleaning returns
    // the text unchanged, so CleanFindTextOnce must settle for any input. The comparison also
    // keeps setText from moving the cursor to the end while the user types clean text in the
    // middle.
    const QString cleaned = CleanFindTextOnce(TextEdit->text(), m_rules);
    // Showing the result changes the text again, which cleans it once more.
    if (cleaned != TextEdit->text())
        TextEdit->setText(cleaned);
}

void TQXFindFormBase::FieldChanged()
{
    // What the previous field changed is put back first, so the setup below applies just the
    // differences. That includes FindLikeCaption, which an earlier field may have removed.
    ComboBox3->clear();
    ComboBox3->clearEditText();
    ClearValueInputs();
    TextEdit->SetEditType(etString);
    ComboBox2->setEnabled(true);
    DateEdit->SetReadOnly(false);
    setTextColour(DateEdit, colourOf(TFindColour::Normal));
    setTextColour(ValueLabel, colourOf(TFindColour::Normal));
    if (ComboBox2->findText(FindLikeCaption) < 0)
        ComboBox2->insertItem(0, FindLikeCaption);

    const TFindFieldSetup s = FindFieldSetup(FieldsData, ComboBox1->currentText(), m_rules);
    // An unknown field keeps the neutral state set above; FindCode and FindFieldName don't change.
    if (s.Index < 0)
        return;
    FindCode = s.Code;
    FindFieldName = s.FieldName;
    // A picked id or condition belongs to the field it was picked for and must not enter the next
    // field's condition.
    PickedId.clear();
    PickedCondition = {};
    if (s.Input == TFindInput::None)
        return;
    showInputs(s.Input);
    if (s.NumberOnly)
        TextEdit->SetEditType(etFloat);
    if (s.WithoutLike) {
        // The index is valid because the caption was put back above. Removing the current entry
        // would make the combo box select a neighbour, a relation the user didn't choose, so the
        // selection is emptied instead.
        const int at = ComboBox2->findText(FindLikeCaption);
        const bool wasCurrent = ComboBox2->currentIndex() == at;
        ComboBox2->removeItem(at);
        if (wasCurrent)
            ComboBox2->setCurrentIndex(-1);
    }
    // Searched after the removal, which can shift the indexes.
    if (s.SetEqual)
        ComboBox2->setCurrentIndex(ComboBox2->findText(FindEqualCaption));
    if (s.RelationDisabled)
        ComboBox2->setEnabled(false);
    DateEdit->SetReadOnly(s.PickerReadOnly);
    setTextColour(DateEdit, colourOf(s.Colour));
    setTextColour(ValueLabel, colourOf(s.Colour));
    if (!s.Choices.isEmpty()) {
        ComboBox3->addItems(s.Choices);
        // Filling an empty combo box selects its first entry; -1 leaves the value open until the
        // user chooses.
        ComboBox3->setCurrentIndex(-1);
        ComboBox3->clearEditText();
    }
    if (s.AsksOwner && SelectSQL) {
        // The handler's entries replace the fixed choices. It gets a local copy of the field name,
        // so a change to that variable doesn't reach FindFieldName.
        ComboBox3->clear();
        QString fieldName = s.FieldName;
        SelectSQL(fieldName, ComboBox3);
        ComboBox3->setCurrentIndex(-1);
        ComboBox3->clearEditText();
    }
}

void TQXFindFormBase::PickValue()
{
    // Reached from DateEdit's button and from Enter in it; the code stored by FieldChanged decides
    // what opens.
    switch (FindCodePick(FindCode, m_rules)) {
    case TFindPick::Date: {
        // A picker set on this form takes precedence over the shared one. An empty answer leaves
        // the text as it is.
        const TFindDatePicker& picker = DatePicker ? DatePicker : FindDatePicker();
        if (!picker)
            return;
        const QString chosen = picker(this, DateEdit->text(), CalendarColor, PickerFont ? &*PickerFont : nullptr);
        if (!chosen.isEmpty())
            DateEdit->setText(chosen);
        return;
    }
    case TFindPick::Popup: {
        // Done before the PopupWindow test, so this code enables the relation even when no popup
        // is set.
        if (FindCode == QLatin1String("BF"))
            ComboBox2->setEnabled(true);
        if (!PopupWindow)
            return;
        // The popup starts with the current text and an empty id and condition. Emptying them
        // makes the test below reliable, as a leftover id would look like a new choice. If both
        // come back empty, DateEdit keeps its text.
        PickedValue = DateEdit->text();
        PickedId.clear();
        PickedCondition = {};
        QString fieldName = FindFieldName;
        PopupWindow(PickedValue, PickedId, fieldName, PickedCondition);
        if (!PickedId.isEmpty() || !PickedCondition.IsEmpty())
            DateEdit->setText(PickedValue);
        return;
    }
    case TFindPick::None: return;
    }
}

TFindInputs TQXFindFormBase::CurrentInputs() const
{
    // Hidden inputs are copied too; choosing between them is left to BuildFindCondition.
    // RelationEnabled goes along because a disabled box still has a text.
    TFindInputs in;
    in.FieldText = ComboBox1->currentText();
    in.RelationText = ComboBox2->currentText();
    in.RelationEnabled = ComboBox2->isEnabled();
    in.Text = TextEdit->text();
    in.Year = YearEdit->text();
    in.Month = MonthEdit->text();
    in.Picker = DateEdit->text();
    in.Choice = ComboBox3->currentText();
    in.PickedValue = PickedValue;
    in.PickedId = PickedId;
    in.PickedCondition = PickedCondition;
    return in;
}

TFindContext TQXFindFormBase::Context() const
{
    // Put together anew for each condition, so a changed SqlType or database name counts from the
    // next one on.
    TFindContext ctx;
    ctx.Rules = m_rules;
    ctx.SqlType = SqlType;
    ctx.Dialect = TDialect::ForConnection(QXDatabaseName);
    ctx.Relations = ConnectNames;
    return ctx;
}

std::optional<TFindCondition> TQXFindFormBase::BuildCondition()
{
    // A rejected input is reported and focused here, so callers just stop on nullopt. The relation
    // box changes only after a condition was built.
    const TFindCondition c = BuildFindCondition(FieldsData, CurrentInputs(), Context());
    if (!c.Ok) {
        ShowWarningFor(this, c.Message);
        FocusInput(c.Focus);
        return std::nullopt;
    }
    ApplyRelationChange(c.RelationChange);
    return c;
}

void TQXFindFormBase::ApplyRelationChange(TFindRelationChange change)
{
    // Equality is selected before the box is disabled, so the greyed box shows the relation that
    // applies. Other values of change leave the box alone.
    if (change == TFindRelationChange::DisableEqual) {
        ComboBox2->setCurrentIndex(ComboBox2->findText(FindEqualCaption));
        ComboBox2->setEnabled(false);
    } else if (change == TFindRelationChange::Enable) {
        ComboBox2->setEnabled(true);
    }
}

void TQXFindFormBase::FocusInput(TFindFocus focus)
{
    QWidget* w = nullptr;
    switch (focus) {
    case TFindFocus::Field: w = ComboBox1; break;
    case TFindFocus::Relation: w = ComboBox2; break;
    case TFindFocus::Text: w = TextEdit; break;
    case TFindFocus::Year: w = YearEdit; break;
    case TFindFocus::Month: w = MonthEdit; break;
    case TFindFocus::Picker: w = DateEdit; break;
    case TFindFocus::Choice: w = ComboBox3; break;
    case TFindFocus::None: break;
    }
    // A hidden or disabled input can't take the focus, which then stays where it is.
    if (w && w->isVisible() && w->isEnabled())
        w->setFocus(Qt::OtherFocusReason);
}

void TQXFindFormBase::showEvent(QShowEvent* event)
{
    // Without Reload, a form that was hidden and is shown again keeps its lists and inputs.
    if (Reload) {
        ComboBox1->clear();
        ComboBox2->clear();
        ClearValueInputs();
        for (const TFindFieldEntry& e : FindFieldEntries(FieldsData))
            ComboBox1->addItem(e.Text);
        for (const TFindConnectTypeName& r : ConnectNames)
            ComboBox2->addItem(r.Caption);
        // Adding to an empty list selected its first entry; -1 makes the user choose field and
        // relation.
        ComboBox1->setCurrentIndex(-1);
        ComboBox2->setCurrentIndex(-1);
        Reload = false;
    }
    // Centres are whole numbers: for a 522 by 272 form on a free area of 1920 by 1040 at the
    // origin, (959, 519) minus (260, 135) puts the corner at (699, 384).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    ComboBox1->setFocus(Qt::OtherFocusReason);
}

bool TQXFindFormBase::eventFilter(QObject* watched, QEvent* event)
{
    // Keys arrive here before the watched widget handles them, and returning true keeps them from
    // it. F3 and F12 come first because they work from any watched widget.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F3) {
        SureClick(); // also while the button is disabled: OK checks for itself
        return true;
    }
    if (key->key() == Qt::Key_F12) {
        CloseClick();
        return true;
    }
    QObject* input = watched;
    // Keys watched on the line edit inside ComboBox3 must count as keys of the combo box.
    if (watched == ComboBox3->lineEdit())
        input = ComboBox3;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && input == DateEdit && DateEdit->isVisible()) {
        PickValue();
        return true;
    }
    // Enter moves on from the inputs other than DateEdit, where it opens the picker. Left and
    // Right move the focus from ComboBox3 under either rule set, but from the other inputs only
    // under Simple; otherwise they keep moving the text cursor.
    const bool simple = m_rules == TFindRules::Simple;
    const bool enterMoves = input == ComboBox1 || input == ComboBox2 || input == TextEdit || input == YearEdit ||
                            input == MonthEdit || input == ComboBox3;
    const bool arrowsMove = input == ComboBox3 || (simple && enterMoves);
    if (enter && enterMoves) {
        focusNextChild();
        return true;
    }
    if (arrowsMove && key->key() == Qt::Key_Left) {
        focusPreviousChild();
        return true;
    }
    if (arrowsMove && key->key() == Qt::Key_Right) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- The multi-condition form ----------------------------------------------------

TQXFindForm::TQXFindForm(QWidget* parent) : TQXFindFormBase(TFindRules::Multi, parent)
{
    QFont f(QStringLiteral("宋体"));
    // Sized in pixels, like the fixed geometry below, so text and widgets keep their proportion.
    f.setPixelSize(13);
    setFont(f);

    LogicGroup = new QGroupBox(QStringLiteral("查找逻辑"), this);
    LogicGroup->setObjectName(QStringLiteral("LogicGroup"));
    // Radio buttons with the same parent exclude each other. Neither starts checked, so
    // AddCondition has to handle a missing connector.
    AndButton = new QRadioButton(QStringLiteral("并且"), LogicGroup);
    AndButton->setObjectName(QStringLiteral("AndButton"));
    OrButton = new QRadioButton(QStringLiteral("或者"), LogicGroup);
    OrButton->setObjectName(QStringLiteral("OrButton"));
    DownButton = button(this, QStringLiteral("DownButton"), QStringLiteral("增加"));
    ClearButton = button(this, QStringLiteral("ClearButton"), QStringLiteral("清除"));
    ClearButton->setEnabled(false);
    SureButton->setEnabled(false);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));

    // Tab order: inputs, connectors, then the buttons from left to right.
    setTabOrder(ComboBox3, AndButton);
    setTabOrder(AndButton, OrButton);
    setTabOrder(OrButton, DownButton);
    setTabOrder(DownButton, ClearButton);
    setTabOrder(ClearButton, SureButton);
    setTabOrder(SureButton, AllDataButton);
    setTabOrder(AllDataButton, CloseButton);
    setTabOrder(CloseButton, ListBox1);

    LogicGroup->setGeometry(10, 58, 150, 46);
    AndButton->setGeometry(10, 18, 60, 20);
    OrButton->setGeometry(78, 18, 60, 20);
    DownButton->setGeometry(170, 70, 60, 26);
    ClearButton->setGeometry(236, 70, 60, 26);
    SureButton->setGeometry(302, 70, 66, 26);
    AllDataButton->setGeometry(374, 70, 66, 26);
    CloseButton->setGeometry(446, 70, 66, 26);
    ListBox1->setGeometry(10, 112, 502, 150);
    // Leaves a margin of 10 around the list: 10 + 502 + 10 = 522 and 112 + 150 + 10 = 272.
    setFixedSize(522, 272);

    connect(DownButton, &QPushButton::clicked, this, [this] { AddCondition(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { RemoveCondition(); });
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { updateClearButton(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { updateClearButton(); });
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { updateClearButton(); });
    InstallKeyPreview();
}

// RemoveCondition works on a selected line, so the button follows the selection.
void TQXFindForm::updateClearButton() { ClearButton->setEnabled(!ListBox1->selectedItems().isEmpty()); }

bool TQXFindForm::eventFilter(QObject* watched, QEvent* event)
{
    // Reached because InstallKeyPreview also covers ListBox1. The event is passed on, so the list
    // still receives its focus.
    if (watched == ListBox1 && event->type() == QEvent::FocusIn)
        updateClearButton();
    return TQXFindFormBase::eventFilter(watched, event);
}

void TQXFindForm::AddCondition()
{
    const std::optional<TFindCondition> c = BuildCondition();
    if (!c)
        return;
    // Conditions and the list use the same index for the same condition, so each adding branch
    // appends to both. The first condition ignores the radio buttons; later ones carry " and " or
    // " or " at the front of their fragment.
    if (ListBox1->count() == 0) {
        Conditions << c->Fragment;
        ListBox1->addItem(c->Line());
    } else if (AndButton->isChecked()) {
        Conditions << QStringLiteral(" and ") + c->Fragment;
        ListBox1->addItem(c->ConnectedLine(QStringLiteral("并且")));
    } else if (OrButton->isChecked()) {
        Conditions << QStringLiteral(" or ") + c->Fragment;
        // RemoveCondition looks for exactly this wording at the start of a line; the two must
        // change together.
        ListBox1->addItem(c->ConnectedLine(QStringLiteral("或着")));
    } else {
        ShowWarningFor(this, QStringLiteral("必须有一个查找逻辑"));
        AndButton->setFocus(Qt::OtherFocusReason);
        return;
    }
    SureButton->setEnabled(ListBox1->count() > 0);
}

void TQXFindForm::RemoveCondition()
{
    int row = -1;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected()) {
            row = i;
            break;
        }
    if (row >= 0) {
        // takeItem hands ownership to the caller, hence the delete. Removing the same index from
        // Conditions keeps both lists in step.
        delete ListBox1->takeItem(row);
        Conditions.removeAt(row);
    }
    // Comes after takeItem, whose selection change can run updateClearButton and enable the button
    // again.
    ClearButton->setEnabled(false);
    if (ListBox1->count() == 0) {
        SureButton->setEnabled(false);
        return;
    }
    SureButton->setEnabled(true);
    // The new first line reads as a first line: its connector goes, one blank stays.
    static const QRegularExpression connector(QStringLiteral("^\\s*(并且|或着)\\s+"));
    // Just the visible text changes: " 并且 X" becomes " X", while the SQL fragment keeps its
    // connector until SureClick. If a later line was removed, the first one has no connector and
    // stays as it is.
    QListWidgetItem* first = ListBox1->item(0);
    if (first->text().startsWith(QStringLiteral(" 并且 ")) || first->text().startsWith(QStringLiteral(" 或着 ")))
        first->setText(first->text().replace(connector, QStringLiteral(" ")));
}

void TQXFindForm::SureClick()
{
    AllData = false;
    if (Conditions.isEmpty()) {
        ShowWarningFor(this, QStringLiteral("没有查找表达式"));
        ComboBox1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // When the first condition was removed, its successor still starts with a connector: " and B",
    // " or C" becomes "B", " or C". The counts 5 and 4 are the lengths of " and " and " or ".
    // Confirming again finds nothing more to cut.
    TSqlFragment& first = Conditions.first();
    if (first.Sql.startsWith(QStringLiteral(" and ")))
        first.Sql.remove(0, 5);
    else if (first.Sql.startsWith(QStringLiteral(" or ")))
        first.Sql.remove(0, 4);
    accept();
}

void TQXFindForm::AllDataClick()
{
    // Collected conditions are dropped, and AllData marks the accepted result as a request for all
    // data. SureClick sets the flag back, so the form can be used again.
    Conditions.clear();
    ListBox1->clear();
    AllData = true;
    accept();
}

void TQXFindForm::ClearAll()
{
    // The field and relation lists stay empty until the next showEvent, which refills them because
    // of this flag.
    Reload = true;
    ComboBox1->clear();
    ComboBox1->clearEditText();
    ComboBox2->clear();
    ComboBox3->clear();
    ComboBox3->clearEditText();
    ClearValueInputs();
    ListBox1->clear();
    Conditions.clear();
    SureButton->setEnabled(false);
    ClearButton->setEnabled(false);
}
