/*
 * Answers small questions with single selects whose keys are bound; two go through QueryTextValue
 * and the field list reads its rows itself.
 */
#include "ArchiveLookupsUnit.h"
#include "QXFun.h"
#include <QSqlQuery>

QString StoredVolumeStatus(const QString& archiveRecordId, const QString& connection)
{
    return QueryTextValue(connection, QStringLiteral("SELECT STATUS FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"),
                          {archiveRecordId});
}

QString StoredTypeName(const QString& archiveTypeId, const QString& connection)
{
    return QueryTextValue(connection, QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM QX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = ?"),
                          {archiveTypeId});
}

QList<QPair<QString, QString>> RepeatWarnedFields(const QString& rootTypeId, const QString& connection)
{
    // Restricts the list to fields of type String marked with FIELD_ITERATION = 1.
    QSqlQuery q = ExecStatement(
        connection,
        QStringLiteral("SELECT FIELD_NAME,FIELD_DISPLAY_NAME FROM SYS_ARCHIVE_FIELD_TABLE WHERE ARCHIVE_TYPE_ID = ? "
                       "AND FIELD_TYPE = ? AND FIELD_ITERATION = 1 ORDER BY FIELD_ORDER"),
        {rootTypeId, QStringLiteral("String")});
    // A stored name " title " comes out as TITLE, so callers can compare names exactly; the
    // display name stays as stored.
    QList<QPair<QString, QString>> fields;
    while (q.next())
        fields << qMakePair(q.value(0).toString().trimmed().toUpper(), q.value(1).toString());
    return fields;
}
