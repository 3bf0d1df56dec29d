#pragma once
// What enrolment stores besides the first administrator (UserStoreUnit): the
// organisation's one row and the default report templates; and the
// organisation's name as the main window reads it back at start-up. Every
// write raises EDBEngineError on failure, so the caller's transaction scope
// keeps the enrolment all or nothing.
#include "QXFileUnit.h"
#include <QByteArray>
#include <QString>

// Names the organisation: its row is renamed when there is one, else it is made as "000001".
void RecordCompany(const QString& name, const QString& connection = QXDatabaseName);
// The organisation's name; empty before enrolment.
QString StoredCompanyName(const QString& connection = QXDatabaseName);
// Stores one default template's bytes under its id (also its index), name and type.
void StoreDefaultTemplate(const QString& printId, const QString& printName, const QString& printType,
                          const QByteArray& bytes, const QString& connection = QXDatabaseName);
