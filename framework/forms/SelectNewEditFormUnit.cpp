/*
 * Limits the value list editor to the rows of one key value and gives that key to each added row.
 * SetTable has to run before the dialog is shown, since it supplies the names, the statement and
 * the duplicate check that the base class works with.
 */
#include "SelectNewEditFormUnit.h"
#include "QXDataSourceUnit.h"
#include "ImeUnit.h"
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "SchemaUnit.h"
#include <QKeyEvent>
#include <QPushButton>

TSelectNewEditForm::TSelectNewEditForm(QWidget* parent) : TValueListEditForm(true, parent)
{
    ApplyImeName(this, SessionImeName);
    StateChange();
}

void TSelectNewEditForm::SetTable(const QString& valueColumn, const QString& caption, const QString& table,
                                  const QString& keyColumn, const QString& keyValue)
{
    // Comes first: it fills m_table and m_valueColumn, which the key lookup and the statement use.
    TakeNames(valueColumn, caption, table);
    const QString k = SchemaColumnName(m_table, keyColumn.trimmed());
    if (k.isEmpty())
        throw EDatabaseError(QStringLiteral("TSelectNewEditForm: unknown key column %1.%2").arg(table, keyColumn));
    m_keyColumn = k;
    m_keyValue = keyValue;
    m_fields[5].FieldName = k;
    // Names cannot be bound, so the catalogue's spellings go into the text; the key value is
    // bound.
    SetBaseStatement(QStringLiteral("SELECT *  FROM ") + m_table + QStringLiteral(" WHERE ") + k +
                         QStringLiteral(" = ? ORDER BY ") + m_valueColumn,
                     {keyValue});
    SetDuplicateCheck(k);
}

void TSelectNewEditForm::AfterAdd()
{
    // The user never types the key: every new value belongs to the list's key value.
    Query->SetValue(m_keyColumn, m_keyValue);
}

bool TSelectNewEditForm::FormKeyDown(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        PressButton(button_Ok);
        return true;
    }
    // Enter confirms only while browsing; during an add or edit the base class handles it.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && DS->Browsing()) {
        PressButton(button_Ok);
        return true;
    }
    return TValueListEditForm::FormKeyDown(event);
}
