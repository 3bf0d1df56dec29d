/*
 * Writes single rows for field settings, documents and loans into the test tables with bound
 * parameters, and counts the field rows stored. Each insert or update hands back the result of
 * Exec, so a test can check that its data went in. A document's creator and amount and a loan's
 * dates may be left out and then go in as typed nulls.
 */
#pragma once
// What the query window tests share beside the workspace fixture: document
// field rows, documents and loans.
#include "RecordSetTexts.h"
#include "WorkspaceFixture.h"
#include <QDate>

namespace QxTest {

inline bool AddDetailFieldRow(const QString& typeId, const TFieldRowSpec& r)
{
    // Width 30 and display width 12 are the same for every row; the rest comes from the arguments.
    return Exec(QStringLiteral("INSERT INTO SYS_ARCHIVE_DETAIL_FIELD_TABLE (ARCHIVE_TYPE_ID, FIELD_NAME, "
                               "FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, "
                               "FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {typeId, r.field, r.caption, r.type, 30, 12, r.find,
                 r.sortable ? QStringLiteral("是") : QStringLiteral("否"), r.order, r.iteration});
}

inline bool AddDocument(const QString& key, const QString& volume, const QString& number, const QString& title,
                        const QString& creator = {}, const QVariant& amount = {})
{
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (DETAIL_RECORD_ID, ARCHIVE_RECORD_ID, "
                               "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME, CREATE_NAME, DETAIL_NUMBER_FIELD1) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {key, volume, number, title, creator.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : creator,
                 amount.isValid() ? amount : QVariant(QMetaType(QMetaType::Double))});
}

inline bool SetVolumeCreator(const QString& key, const QString& creator)
{
    // The text is bound as given: unlike in AddDocument, an empty creator is not turned into a
    // null here.
    return Exec(QStringLiteral("UPDATE QX_ARCHIVE_MASTER_TABLE SET CREATE_NAME = ? WHERE ARCHIVE_RECORD_ID = ?"),
                {creator, key});
}

// An invalid date stands for none: a loan still out is AddLoan with QDate() for returned.
inline QVariant DateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }

inline bool AddLoan(const QString& id, const QString& volume, const QString& borrower, const QDate& lent,
                    const QDate& due, const QDate& returned)
{
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, LEND_DATE, "
                               "RETURN_LIMIT_DATE, RETURN_DATE) VALUES (?, ?, ?, ?, ?, ?)"),
                {id, volume, borrower, DateOrNull(lent), DateOrNull(due), DateOrNull(returned)});
}

inline int FieldRowsStored()
{
    // One sum over both tables: 5 rows in the first and 3 in the second give 8.
    return Count(QStringLiteral("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE"))
        + Count(QStringLiteral("SELECT COUNT(*) FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE"));
}

} // namespace QxTest
