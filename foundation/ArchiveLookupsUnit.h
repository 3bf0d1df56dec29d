#pragma once
// The stored values the archive windows look up before they act: a volume's
// status as it is now (another workstation may have verified it since it was
// listed), a type's name, and the volume fields whose repeated values are to
// be warned about. A failed read raises EDBEngineError.
#include "QXFileUnit.h"
#include <QList>
#include <QPair>
#include <QString>

// The volume's STATUS; empty when there is no such volume.
QString StoredVolumeStatus(const QString& archiveRecordId, const QString& connection = QXDatabaseName);
// The type's ARCHIVE_TYPE_NAME; empty when there is no such type.
QString StoredTypeName(const QString& archiveTypeId, const QString& connection = QXDatabaseName);
// The text fields of the top-level type marked for a repeat warning, as
// (FIELD_NAME upper-cased and trimmed, FIELD_DISPLAY_NAME), by their slot.
QList<QPair<QString, QString>> RepeatWarnedFields(const QString& rootTypeId, const QString& connection = QXDatabaseName);
