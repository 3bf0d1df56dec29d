/*
 * Runs a find form for a single condition, kept for the wrapper's lifetime. Execute passes the
 * public settings, colours and language font to the form and shows it modally; GetCondition and
 * IsAllData read the outcome from the form afterwards. New field definitions do not empty the
 * form, they only flag it for reloading.
 */
#include "FindSimpleDialogUnit.h"
#include "QXFileUnit.h"
#include "QXColorUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include <QPushButton>

TFindSimpleFormDialog::TFindSimpleFormDialog(QObject* owner)
    : QObject(owner), Color(Qt::white), ColorOnFocus(BgrColor(0xFFFF00)), ColorNotOnFocus(Qt::white),
      m_form(std::make_unique<TQXFindSimpleForm>())
{
    SetConnectNames(FindConnectNames());
}

TFindSimpleFormDialog::~TFindSimpleFormDialog() = default;

QFont TFindSimpleFormDialog::LanguageFont(TLanguage language)
{
    // Any language other than BIG5 falls through to the 9 pt font below.
    if (language == BIG5) {
        // The Big5 bytes B7 73 B2 D3 A9 FA C5 E9.
        QFont f(QStringLiteral("新細明體"));
        f.setPointSize(11);
        return f;
    }
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    return f;
}

void TFindSimpleFormDialog::SetConnectNames(const TFindConnectTypeNameArray& names) { m_form->ConnectNames = names; }

void TFindSimpleFormDialog::SetFieldsData(const TFieldsDataArray& fields)
{
    // Only the flag and the definitions change here; the form's inputs are not touched.
    m_form->Reload = true;
    m_form->FieldsData = fields;
}

void TFindSimpleFormDialog::FieldChanged() { m_form->FieldChanged(); }

void TFindSimpleFormDialog::PickValue() { m_form->PickValue(); }

bool TFindSimpleFormDialog::Execute()
{
    TQXFindSimpleForm* f = m_form.get();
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
    // The preset field and connection serve only while no field is chosen. With FieldIndex 2 an
    // empty box opens on entry 2; if the box already shows another field, that field, its
    // connection and its values stay.
    if (f->ComboBox1->currentText().isEmpty()) {
        if (FieldIndex != -1) {
            f->ComboBox1->setCurrentIndex(FieldIndex);
            f->ComboBox3->clear();
            f->ComboBox3->clearEditText();
            f->ClearValueInputs();
        }
        if (ConnectionIndex != -1)
            f->ComboBox2->setCurrentIndex(ConnectionIndex);
    }
    const QFont font = LanguageFont(Language);
    f->setFont(font);
    // The picker's font is passed separately, so it follows the same language as the form.
    f->PickerFont = font;
    f->setWindowTitle(Caption + QStringLiteral("查找窗口"));
    f->AllDataButton->setVisible(!AllDataSQL.isEmpty());
    ForceFocusWindow(f);
    return f->exec() == QDialog::Accepted;
}

// Overwrites whatever the caller's fragment held.
void TFindSimpleFormDialog::GetCondition(TSqlFragment& condition) const { condition = m_form->Condition; }

bool TFindSimpleFormDialog::IsAllData() const { return m_form->AllData; }
