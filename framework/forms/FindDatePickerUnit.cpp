/*
 * Runs TDateForm for the find dialogs, with their colour and font if given, and answers
 * "yyyy-MM-dd" or an empty text on cancel.
 */
#include "FindDatePickerUnit.h"
#include "DateFormUnit.h"
#include "FindConditionUnit.h"
#include "QXFun.h"
#include "QXWindowFunUnit.h"
#include <QCalendarWidget>

namespace {

QString pickFindDate(QWidget* parent, const QString& dateText, const QColor& calendarColor, const QFont* font)
{
    TDateForm form(parent);
    if (font)
        form.setFont(*font);
    if (calendarColor.isValid()) {
        QPalette p = form.Calendar->palette();
        p.setColor(QPalette::Base, calendarColor);
        form.Calendar->setPalette(p);
    }
    QDate date;
    // Unlike PickDate, this neither cuts off a time nor raises: text that does not parse leaves
    // today selected.
    if (TextToDate(dateText.trimmed(), date))
        form.SetDate(date);
    ForceFocusWindow(&form);
    if (form.exec() != TPickDialog::mrOk)
        return QString();
    return form.Date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void InstallFindDatePicker() { SetFindDatePicker(pickFindDate); }
