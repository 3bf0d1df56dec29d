#include "SlotEditorFormUnit.h"
#include "DateFormUnit.h"
#include "QXDataSourceUnit.h"
#include "QXPanelUnit.h"
#include "QXEditUnit.h"
#include "QXFileUnit.h"
#include "QXQueryUnit.h"
#include "SelectNewEditFormUnit.h"
#include "SlotLayoutUnit.h"
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// TEXT_FIELD1 .. 12 follow the dates and numbers in the caption tables.
constexpr int FirstTextCaption = 10;
} // namespace

TSlotEditorForm::TSlotEditorForm(const TSlotEditorColumns& columns, QWidget* owner)
    : TQXBasePopEditShowForm(owner), m_columns(columns)
{
}

QVBoxLayout* TSlotEditorForm::AddFieldArea(const TSlotRules& rules)
{
    auto* fieldLayout = new QVBoxLayout(Panel1);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(0);
    FieldArea = new QWidget(Panel1);
    FieldArea->setObjectName(QStringLiteral("FieldArea"));
    FieldArea->setFixedSize(rules.AreaSize);
    fieldLayout->addWidget(FieldArea);
    Slots = new TSlotLayout(FieldArea, rules, DS);
    wirePickers();
    return fieldLayout;
}

void TSlotEditorForm::wirePickers()
{
    const QString prefix = QStringLiteral("QXDBComboEdit_") + m_columns.Prefix;
    for (int i = 1; i <= 4; ++i) {
        auto* edit = qobject_cast<TQXDBComboEdit*>(Slots->Control(prefix + QStringLiteral("DATE_FIELD%1").arg(i)));
        if (!edit)
            continue;
        edit->OnButtonClick = [this, edit](QObject*) {
            bool stay = false;
            PickDateField(edit, false, stay);
        };
        edit->OnSelect = [this, edit](QObject*, bool& stay) { PickDateField(edit, true, stay); };
    }
    for (int n = 1; n <= 12; ++n) {
        auto* edit = qobject_cast<TQXDBComboEdit*>(Slots->Control(prefix + QStringLiteral("TEXT_FIELD%1").arg(n)));
        if (!edit)
            continue;
        edit->OnButtonClick = [this, n](QObject*) {
            bool stay = false;
            PickTextFieldList(n, stay);
        };
        edit->OnSelect = [this, n](QObject*, bool& stay) { PickTextFieldList(n, stay); };
    }
}

void TSlotEditorForm::LayoutFieldsFrom(TQXQuery* fieldRows)
{
    if (fieldRows && fieldRows->Active())
        Slots->LayoutFields(fieldRows);
    else
        Slots->LayoutFields(TFieldDefinitionRows{});
}

bool TSlotEditorForm::editing() const { return EditDataSet && EditDataSet->InEditOrInsert(); }

void TSlotEditorForm::focusKeyEdit()
{
    QWidget* key = Slots->KeyEdit();
    if (key->isVisible() && key->isEnabled())
        key->setFocus();
}

QList<QPair<QString, QVariant>> TSlotEditorForm::copiedValues(const std::function<bool(const QString&)>& kept) const
{
    QList<QPair<QString, QVariant>> values;
    for (const QString& field : EditDataSet->FieldNames())
        if (!kept(field))
            values << qMakePair(field, EditDataSet->Value(field));
    return values;
}

void TSlotEditorForm::PickDateField(QWidget* edit, bool onEnter, bool& stay)
{
    if (!editing())
        return;
    auto* line = qobject_cast<QLineEdit*>(edit);
    const QString text = line ? line->text() : QString();
    if (onEnter && !text.trimmed().isEmpty())
        return;
    const QString date = PickDate(text, ServerDateText);
    if (date.isEmpty()) {
        stay = true;
        return;
    }
    EditDataSet->SetText(TSlotLayout::DataField(edit), date);
}

void TSlotEditorForm::PickTextFieldList(int n, bool& stay)
{
    if (!editing())
        return;
    const QString column = m_columns.Prefix + QStringLiteral("TEXT_FIELD%1").arg(n);
    TSelectNewEditForm form(this);
    form.SetTable(column, (*m_columns.Captions)[size_t(FirstTextCaption + n - 1)],
                  QStringLiteral("QX_") + column + QStringLiteral("_TABLE"), QStringLiteral("ARCHIVE_TYPE_ID"),
                  m_columns.TopTypeId);
    form.Query->OpenQuery();
    form.raise();
    if (form.exec() != TPickDialog::mrOk) {
        stay = true;
        return;
    }
    EditDataSet->SetText(column, form.SelectedValue());
}
