/*
 * Turns one slot's definition row into dialog controls and writes the user's choice back to the
 * definition store. The caller sets the public members, FormShow presets the controls from them at
 * show time, and QXComboBox1Change keeps the input kind in step with the chosen column. OK leads
 * to removeSlot for an empty caption and to saveSlot otherwise. Both change the members only after
 * the store has accepted the change, then confirm, so a refused or failed attempt leaves the
 * dialog open with the old values intact.
 */
#include "SelectArchiveFieldFormUnit.h"
#include "QXQueryUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QPushButton>

namespace {

const QString NoColumnMessage = QStringLiteral("必须选择一个字段");
const QString NoInputKindMessage = QStringLiteral("必须选择输入方式");
const QString KeyOnlyFirstMessage = QStringLiteral("第一个字段才能是\"编号字段\"");
const QString NoteOnlyLastMessage = QStringLiteral("最后一个字段才能是\"备注字段\"");
const QString CaptionUsedMessage = QStringLiteral("字段名称重复");
const QString OpenFailedMessage = QStringLiteral("数据库打开错误");
const QString UnknownColumnMessage = QStringLiteral("字段类别错误");
const QString DefinedElsewhereMessage = QStringLiteral("该字段已被定义为：%1\r\n不能重复定义");
const QString SaveFailedMessage = QStringLiteral("设置保存错误");
const QString KeyCaptionNeededMessage = QStringLiteral("该字段是关键字段,必须输入字段名称");

constexpr int CaptionBytes = 12;

// The key, title and note entries share one treatment: they take direct input only, and a slot
// already holding one of them cannot be moved to another column.
bool isFixedColumnItem(const QString& item)
{
    return item == KeyColumnItem || item == TitleColumnItem || item == NoteColumnItem;
}

} // namespace

TSelectArchiveFieldForm::TSelectArchiveFieldForm(QWidget* parent)
    : TSelectArchiveFieldForm(TFieldDefinitionKind::Volumes(), parent)
{
}

// The kind is kept by reference, not copied, so the object passed here must outlive the dialog.
TSelectArchiveFieldForm::TSelectArchiveFieldForm(const TFieldDefinitionKind& kind, QWidget* parent)
    : TPickDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_kind(kind)
{
    build();
}

void TSelectArchiveFieldForm::build()
{
    setObjectName(m_kind.Record == TSlotRecord::Detail ? QStringLiteral("SelectArchiveDetailFieldForm")
                                                       : QStringLiteral("SelectArchiveFieldForm"));
    setWindowTitle(QStringLiteral("字段选择窗口"));
    setFixedSize(369, 149);

    const auto label = [this](const QString& text, int top) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(8, top, 84, 21);
    };
    label(QStringLiteral("字段名称"), 14);
    label(QStringLiteral("字段选择"), 44);
    label(QStringLiteral("输入方式选择"), 74);

    QXEdit1 = new TQXEdit(this);
    QXEdit1->setObjectName(QStringLiteral("QXEdit1"));
    QXEdit1->setGeometry(96, 14, 130, 21);
    QXEdit1->SetMaxLength(CaptionBytes);

    QXComboBox1 = new TQXComboBox(this);
    QXComboBox1->setObjectName(QStringLiteral("QXComboBox1"));
    QXComboBox1->setGeometry(96, 44, 130, 22);
    QXComboBox1->setEditable(true);
    // Typed text filters the list but is not added to it, so the box can hold text that matches no
    // entry. saveSlot has to check the text for that reason.
    QXComboBox1->setInsertPolicy(QComboBox::NoInsert);
    QXComboBox1->addItems(ColumnListItems());
    QXComboBox1->setMaxVisibleItems(ColumnListItems().size());
    // Typing drops the matching entries down.
    QXComboBox1->completer()->setCompletionMode(QCompleter::PopupCompletion);
    QXComboBox1->completer()->setFilterMode(Qt::MatchContains);

    QXComboBox2 = new TQXComboBox(this);
    QXComboBox2->setObjectName(QStringLiteral("QXComboBox2"));
    QXComboBox2->setGeometry(96, 74, 130, 22);
    QXComboBox2->setEditable(false);
    QXComboBox2->addItems({DirectInput, ChoiceInput});

    for (QWidget* w : {static_cast<QWidget*>(QXEdit1), static_cast<QWidget*>(QXComboBox1),
                       static_cast<QWidget*>(QXComboBox2)})
        SetInputColor(w, DefaultEditColor());
    QXEdit1->SetColorOnFocus(DefaultColorOnFocus());
    QXComboBox1->SetColorOnFocus(DefaultColorOnFocus());
    QXComboBox2->SetColorOnFocus(DefaultColorOnFocus());

    CheckBox1 = new QCheckBox(QStringLiteral("是否排序字段"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(244, 14, 118, 21);
    CheckBox2 = new QCheckBox(QStringLiteral("是否重复提示"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setGeometry(244, 44, 118, 21);

    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    Button_ok->setGeometry(196, 112, 75, 25);
    Button_Close = new QPushButton(QStringLiteral("关闭"), this);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    Button_Close->setGeometry(282, 112, 75, 25);

    SetEscapeButton(Button_ok);
    connect(Button_ok, &QPushButton::clicked, this, &TSelectArchiveFieldForm::Button_okClick);
    connect(Button_Close, &QPushButton::clicked, this, &TPickDialog::reject);
    connect(QXComboBox1, &QComboBox::currentTextChanged, this, &TSelectArchiveFieldForm::QXComboBox1Change);
    NoAutoDefaults();
}

void TSelectArchiveFieldForm::showEvent(QShowEvent* event)
{
    TPickDialog::showEvent(event);
    // The presets run at show time, so the caller must have set the members before showing the
    // dialog; each further show discards unsaved input.
    FormShow();
}

void TSelectArchiveFieldForm::FormShow()
{
    // The presets are the stored row, not a choice: the change handler stays out of them, so a
    // stored number column keeps its input kind free.
    m_presetting = true;
    QXEdit1->SetText(DisplayName);
    // The repeat warning applies to text columns. For other types the box is both hidden and
    // cleared, so that saveSlot stores "0" without looking at the type.
    const bool text = FieldType == QLatin1String("String");
    CheckBox2->setVisible(text);
    CheckBox2->setChecked(text && RepeatWarning == 1);

    // Stored find types "DT" and "D" select entry 1, the choice input; others, including an empty
    // one, select entry 0, the direct input.
    QXComboBox2->setCurrentIndex(FindType == QLatin1String("DT") || FindType == QLatin1String("D") ? 1 : 0);
    QXComboBox2->setEnabled(true);
    QXComboBox1->setEnabled(true);
    const QString item = ItemForColumn(m_kind, ColumnName);
    if (item.isEmpty()) {
        // Index -1 alone is not relied on to empty an editable box, so the edit text is cleared as
        // well.
        QXComboBox1->setCurrentIndex(-1);
        QXComboBox1->setEditText(QString());
    } else {
        QXComboBox1->setCurrentIndex(QXComboBox1->findText(item));
        if (isFixedColumnItem(item)) {
            // Locking the column box also carries information: removeSlot takes a disabled box as
            // the sign that this slot must keep its caption.
            QXComboBox1->setEnabled(false);
            QXComboBox2->setCurrentIndex(0);
            QXComboBox2->setEnabled(false);
        } else if (item.contains(QStringLiteral("日期字段"))) {
            // The kind is locked for a date column, but the stored choice is shown as it is.
            // QXComboBox1Change, by contrast, selects the choice input when the user picks a date
            // column.
            QXComboBox2->setEnabled(false);
        }
    }
    // The flag has to drop before the user can act, otherwise later column choices would no longer
    // adjust the input kind.
    m_presetting = false;
    QXEdit1->setFocus();
}

void TSelectArchiveFieldForm::QXComboBox1Change(const QString& text)
{
    if (m_presetting)
        return;
    // This runs for typed text as well as picked entries, so the kind can lock and unlock while
    // the user types. Date entries force choice input, data entries and the fixed ones force
    // direct input, and other text leaves the kind free at its present setting.
    if (text.contains(QStringLiteral("日期字段"))) {
        QXComboBox2->setCurrentIndex(1);
        QXComboBox2->setEnabled(false);
    } else if (text.contains(QStringLiteral("数据字段")) || isFixedColumnItem(text)) {
        QXComboBox2->setCurrentIndex(0);
        QXComboBox2->setEnabled(false);
    } else {
        QXComboBox2->setEnabled(true);
    }
}

void TSelectArchiveFieldForm::refuse(const QString& text, QWidget* focus)
{
    ShowWarning(text);
    // A locked column box cannot take the focus, so the focus then stays where it was.
    if (focus && focus->isEnabled())
        focus->setFocus();
}

void TSelectArchiveFieldForm::Button_okClick()
{
    const TFieldDefinitionStore store(m_kind, ArchiveTypeId);
    // The caption is trimmed first, so one made of blanks counts as empty and removes the slot's
    // row.
    const QString caption = QXEdit1->text().trimmed();
    if (caption.isEmpty())
        removeSlot(store);
    else
        saveSlot(store, caption);
}

void TSelectArchiveFieldForm::removeSlot(const TFieldDefinitionStore& store)
{
    if (!QXComboBox1->isEnabled()) {
        refuse(KeyCaptionNeededMessage, QXEdit1);
        return;
    }
    // The row the slot held when the dialog opened goes, whatever column was chosen since.
    if (!ColumnName.isEmpty() && !store.Remove(ColumnName)) {
        ShowWarning(SaveFailedMessage);
        return;
    }
    // A slot that held no row skips the delete and still arrives here, so the caller gets the same
    // result in both cases.
    DisplayName = UndefinedSlotCaption;
    ColumnName.clear();
    FieldType.clear();
    FindType.clear();
    FieldWidth.clear();
    DisplayWidth.clear();
    Confirm();
}

void TSelectArchiveFieldForm::saveSlot(const TFieldDefinitionStore& store, const QString& caption)
{
    const QString item = QXComboBox1->currentText();
    // A slot number that is not a number becomes 0, which fails both the key and the note test
    // below.
    const int slot = SlotNumber.toInt();
    if (item.isEmpty())
        return refuse(NoColumnMessage, QXComboBox1);
    if (QXComboBox2->currentText().isEmpty())
        return refuse(NoInputKindMessage, QXComboBox2);
    // The tests that need no database come first. The order also decides which message the user
    // sees when several things are wrong.
    if (item == KeyColumnItem && slot != 1)
        return refuse(KeyOnlyFirstMessage, QXComboBox1);
    if (item == NoteColumnItem && slot != SlotGrid::NoteSlot)
        return refuse(NoteOnlyLastMessage, QXComboBox1);
    // A typed text reaches no statement unless it is an entry of the list.
    const QString column = ColumnForItem(m_kind, item);
    TColumnDefaults defaults;
    // This is where typed text that names no known column is stopped; the focus is left alone.
    if (!ColumnDefaults(m_kind, column, defaults))
        return refuse(UnknownColumnMessage, nullptr);
    if (store.CountCaptionElsewhere(caption, column) > 0)
        return refuse(CaptionUsedMessage, QXEdit1);
    std::optional<TFieldDefinition> existing;
    try {
        existing = store.ReadColumn(column);
    } catch (const EDatabaseError&) {
        // A failed read is reported here and ends the attempt, because without the answer a column
        // used by another slot could not be ruled out.
        return refuse(OpenFailedMessage, nullptr);
    }
    // A column may serve one slot. While slot 7 is edited, a row found with order "5" is refused
    // and its caption shown, but one with order "7" is this slot's own row and may be rewritten.
    // Blanks around the stored number do not count as a difference.
    if (existing && existing->Order.trimmed() != QString::number(slot))
        return refuse(DefinedElsewhereMessage.arg(existing->DisplayName), nullptr);

    TFieldDefinition row;
    row.FieldName = column;
    row.DisplayName = caption;
    row.FieldType = defaults.FieldType;
    row.FieldWidth = QString::number(defaults.FieldWidth);
    row.DisplayWidth = QString::number(defaults.DisplayWidth);
    // Choice input changes the find type for text columns alone: a String column gets "DT". A date
    // or number column keeps its default whatever the box says.
    row.FindType = QXComboBox2->currentText() == ChoiceInput && defaults.FieldType == QLatin1String("String")
                       ? QStringLiteral("DT")
                       : defaults.FindType;
    row.OrderType = CheckBox1->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
    row.Order = QString::number(slot);
    // A hidden box was cleared when the dialog was shown.
    row.Iteration = CheckBox2->isChecked() ? QStringLiteral("1") : QStringLiteral("0");

    // A failed write raises to the application's handler; the dialog stays open.
    const TFieldDefinitionStore::TSaveResult saved = store.Save(ColumnName, row);
    // Save receives the slot's old column beside the new row, so that a changed column can replace
    // the old row. This result and the next one leave the members as they were.
    if (saved == TFieldDefinitionStore::TSaveResult::RemoveFailed) {
        ShowWarning(SaveFailedMessage);
        return;
    }
    if (saved == TFieldDefinitionStore::TSaveResult::TypeGone) {
        ShowWarning(TQXQuery::RowGoneText);
        return;
    }
    // From here ColumnName names the row just written, which is the one a later save or removal
    // must replace.
    ColumnName = row.FieldName;
    DisplayName = row.DisplayName;
    FieldType = row.FieldType;
    FindType = row.FindType;
    FieldWidth = row.FieldWidth;
    DisplayWidth = row.DisplayWidth;
    Confirm();
}

TSelectArchiveDetailFieldForm::TSelectArchiveDetailFieldForm(QWidget* parent)
    : TSelectArchiveFieldForm(TFieldDefinitionKind::Documents(), parent)
{
}
