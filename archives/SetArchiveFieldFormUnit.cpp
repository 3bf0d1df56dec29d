#include "SetArchiveFieldFormUnit.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "SelectArchiveFieldFormUnit.h"
#include "SetTitleNameFormUnit.h"
#include "SlotPreviewUnit.h"
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QToolButton>
#include <cmath>
#include <memory>

namespace {

const QString WidthHint =
    QStringLiteral("备注字段、字符字段11 和字符字段12 可以输入160英文字符,其他字符字段可以输入50个英文字符");
const QString AdminOnlyMessage = QStringLiteral("只有系统管理员才能设置");

// What a slot without a row opens on: the fixed columns of slots 1, 2 and 21 under the volume
// words (the document window offers the same words), nothing for the others.
struct TFixedPreset {
    int Slot;
    const char* Base;
    const char* Caption;
};
constexpr TFixedPreset fixedPresets[] = {
    {1, "ARCHIVE_ID", "档案编号"}, {2, "ARCHIVE_NAME", "档案名称"}, {SlotGrid::NoteSlot, "TEXT_NOTE", "档案备注"}};

} // namespace

TSetArchiveFieldForm::TSetArchiveFieldForm(QWidget* parent)
    : TSetArchiveFieldForm(TFieldDefinitionKind::Volumes(), parent)
{
}

TSetArchiveFieldForm::TSetArchiveFieldForm(const TFieldDefinitionKind& kind, QWidget* parent)
    : TPickDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_kind(kind)
{
    setObjectName(kind.Record == TSlotRecord::Detail ? QStringLiteral("SetArchiveDetailFieldForm")
                                                     : QStringLiteral("SetArchiveFieldForm"));
    setWindowTitle(QStringLiteral("字段设置窗口"));
    setFixedSize(809, 210);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 0, 809, 140);
    m_preview = new TSlotPreview(Panel3, kind.Record);
    for (int slot = 1; slot <= SlotGrid::SlotCount; ++slot)
        connect(m_preview->SlotButton(slot), &QToolButton::clicked, this, [this, slot] { SpeedButtonClick(slot); });

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Raised);
    Panel2->setGeometry(0, 140, 809, 70);
    Label10 = new QLabel(WidthHint, Panel2);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setGeometry(10, 8, 620, 18);
    QPalette red = Label10->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label10->setPalette(red);
    Button_Close = new QPushButton(QStringLiteral("关闭"), Panel2);
    Button_Close->setObjectName(QStringLiteral("Button_Close"));
    Button_Close->setGeometry(712, 34, 75, 25);
    connect(Button_Close, &QPushButton::clicked, this, &TPickDialog::reject);
    NoAutoDefaults();
}

QToolButton* TSetArchiveFieldForm::SpeedButton(int slot) const
{
    return m_preview->SlotButton(slot);
}

TSelectArchiveFieldForm* TSetArchiveFieldForm::CreateSlotDialog()
{
    return new TSelectArchiveFieldForm;
}

void TSetArchiveFieldForm::showEvent(QShowEvent* event)
{
    TPickDialog::showEvent(event);
    // A window restored from the task bar keeps its picture.
    if (!event->spontaneous())
        LoadSlots();
}

void TSetArchiveFieldForm::LoadSlots()
{
    const TFieldDefinitionRows rows = ReadFieldDefinitions(FieldDefinitions);
    HasDefinitions = !rows.isEmpty();
    if (HasDefinitions)
        m_preview->ShowDefinitions(rows);
    else
        m_preview->ShowDefaultPicture();
}

void TSetArchiveFieldForm::PresetSlotDialog(TSelectArchiveFieldForm* dialog, int slot)
{
    // The row is looked up even for a type that had none when the window was shown: a slot
    // stored meanwhile must open on its row, or its next save would leave it behind.
    const std::optional<TFieldDefinition> row = TFieldDefinitionStore(m_kind, ArchiveTypeId).ReadForSlot(slot);
    if (row) {
        dialog->ColumnName = row->FieldName;
        dialog->DisplayName = row->DisplayName;
        dialog->FieldType = row->FieldType;
        dialog->FindType = row->FindType;
        dialog->FieldWidth = row->FieldWidth;
        dialog->DisplayWidth = row->DisplayWidth;
        dialog->RepeatWarning = int(std::lround(MoneyTextToFloat(row->Iteration)));
        dialog->CheckBox1->setChecked(row->OrderType == QStringLiteral("是"));
    } else {
        for (const TFixedPreset& p : fixedPresets) {
            if (p.Slot != slot)
                continue;
            dialog->ColumnName = m_kind.Column(QString::fromLatin1(p.Base));
            dialog->DisplayName = QString::fromUtf8(p.Caption);
            dialog->FieldType = QStringLiteral("String");
            dialog->FindType = QStringLiteral("T");
        }
    }
    dialog->ArchiveTypeId = ArchiveTypeId;
    dialog->SlotNumber = QString::number(slot);
}

void TSetArchiveFieldForm::SpeedButtonClick(int slot)
{
    std::unique_ptr<TSelectArchiveFieldForm> dialog(CreateSlotDialog());
    PresetSlotDialog(dialog.get(), slot);
    if (dialog->exec() != TPickDialog::mrOk)
        return;
    SpeedButton(slot)->setText(dialog->DisplayName);
    if (slot >= 3 && slot <= 20)
        m_preview->PlaceFieldInSlot(dialog->ColumnName, dialog->FindType, slot, dialog->DisplayName);
    FieldsChanged = true;
}

// ---- The documents' window -------------------------------------------------------------

TSetArchiveDetailFieldForm::TSetArchiveDetailFieldForm(QWidget* parent)
    : TSetArchiveFieldForm(TFieldDefinitionKind::Documents(), parent)
{
    BitBtn1 = new QPushButton(QStringLiteral("修改标题"), Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(620, 34, 80, 25);
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TSetArchiveDetailFieldForm::BitBtn1Click);
}

TSelectArchiveFieldForm* TSetArchiveDetailFieldForm::CreateSlotDialog()
{
    return new TSelectArchiveDetailFieldForm;
}

void TSetArchiveDetailFieldForm::BitBtn1Click()
{
    BitBtn1->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { BitBtn1->setEnabled(true); });
    TSetTitleNameForm dialog;
    dialog.exec();
}

// ---- Opening ---------------------------------------------------------------------------

bool EditArchiveFields(TSlotRecord record, TQXQuery* fieldDefinitions, const QString& archiveTypeId,
                       QWidget* parent)
{
    if (!IsSystemAdmin) {
        ShowWarning(AdminOnlyMessage);
        return false;
    }
    std::unique_ptr<TSetArchiveFieldForm> form(record == TSlotRecord::Detail
                                                   ? new TSetArchiveDetailFieldForm(parent)
                                                   : new TSetArchiveFieldForm(parent));
    form->FieldDefinitions = fieldDefinitions;
    form->ArchiveTypeId = archiveTypeId;
    form->exec();
    return form->FieldsChanged;
}
