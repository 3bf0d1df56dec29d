/*
 * Wraps one find form that is created with the wrapper and used again by each Execute. Execute
 * copies the wrapper's public settings into the form, runs it modally and reports how it was
 * closed; the getters then read conditions, text and the all-data flag straight from the form. The
 * settings are therefore plain values that take effect at the next Execute, not when they are
 * assigned.
 */
#include "FindFormDialogUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include <QListWidget>
#include <QPushButton>

TFindFormDialog::TFindFormDialog(QObject* owner)
    : QObject(owner), Color(Qt::white), ColorOnFocus(BgrColor(0xFFFF00)), ColorNotOnFocus(Qt::white),
      m_form(std::make_unique<TQXFindForm>())
{
    SetConnectNames(FindConnectNames());
    m_form->Reload = true;
}

TFindFormDialog::~TFindFormDialog() = default;

void TFindFormDialog::SetConnectNames(const TFindConnectTypeNameArray& names) { m_form->ConnectNames = names; }

void TFindFormDialog::Clear() { m_form->ClearAll(); }

void TFindFormDialog::SetFieldsData(const TFieldsDataArray& fields)
{
    // Emptied before the new definitions arrive, so that nothing entered for the old columns stays
    // beside them.
    Clear();
    m_form->FieldsData = fields;
}

void TFindFormDialog::FieldChanged() { m_form->FieldChanged(); }

void TFindFormDialog::PickValue() { m_form->PickValue(); }

bool TFindFormDialog::Execute()
{
    TQXFindForm* f = m_form.get();
    f->SqlType = SqlType;
    f->PopupWindow = PopupWindow;
    f->SelectSQL = SelectSQL;
    f->DatePicker = DatePicker;
    f->CalendarColor = Color;
    for (QWidget* w : f->Inputs()) {
        w->setProperty("ColorOnFocus", ColorOnFocus);
        w->setProperty("FocusSavedColor", ColorNotOnFocus);
        w->setProperty("Color", Color);
        w->setProperty("ImeName", ImeName);
    }
    // -1 leaves the form's field as it stands. Any other value is applied again at each Execute,
    // and the value inputs are emptied because they belonged to the field chosen before.
    if (FieldIndex != -1) {
        f->ComboBox1->setCurrentIndex(FieldIndex);
        f->ComboBox3->clear();
        f->ComboBox3->clearEditText();
        f->ClearValueInputs();
    }
    if (ConnectionIndex != -1)
        f->ComboBox2->setCurrentIndex(ConnectionIndex);
    f->setWindowTitle(Caption + QStringLiteral("查找窗口"));
    f->AllDataButton->setVisible(!AllDataSQL.isEmpty());
    ForceFocusWindow(f);
    return f->exec() == QDialog::Accepted;
}

QList<TSqlFragment> TFindFormDialog::GetConditions() const { return m_form->Conditions; }

void TFindFormDialog::GetConditionText(QString& text) const
{
    // The list rows are appended without a separator; an empty list gives an empty text.
    text.clear();
    for (int i = 0; i < m_form->ListBox1->count(); ++i)
        text += m_form->ListBox1->item(i)->text();
}

bool TFindFormDialog::IsAllData() const { return m_form->AllData; }
