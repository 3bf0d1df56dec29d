#pragma once
// The loans of QX_ARCHIVE_LEND_TABLE as the start-up reminder and the deletion
// of obsolete data read and delete them; the lending windows list them through
// their record sets.
#include "QXFileUnit.h"
#include "SqlFragmentUnit.h"
#include <QDate>

// The condition of the overdue loans (table alias A): not returned and due before the date.
TSqlFragment OverdueLendCondition(const QDate& before);
// The overdue loans of volumes that still exist. A failure raises EDBEngineError.
int CountOverdueLoans(const QDate& workingDate, const QString& connection = QXDatabaseName);
// The returned loans lent in the year, in one transaction; false when nothing was deleted for a failure.
bool DeleteReturnedLoansOfYear(int year, const QString& connection = QXDatabaseName);
