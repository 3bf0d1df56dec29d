/*
 * Keeps the organisation's row and adds report templates, each write being a single statement with
 * bound values on the caller's connection.
 */
#include "EnrolmentStoreUnit.h"
#include "QXFun.h"

void RecordCompany(const QString& name, const QString& connection)
{
    // The count is needed because an UPDATE on an empty table changes nothing. The UPDATE has no
    // WHERE, so it renames the row whatever its id.
    const double rows = QueryNumberValue(connection, QStringLiteral("SELECT COUNT(COMPANY_ID) FROM SYS_COMPANY_TABLE"));
    if (rows > 0)
        ExecStatement(connection, QStringLiteral("UPDATE SYS_COMPANY_TABLE SET COMPANY_NAME = ?"), {name});
    else
        ExecStatement(connection, QStringLiteral("INSERT INTO SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME) VALUES (?, ?)"),
                      {QStringLiteral("000001"), name});
}

QString StoredCompanyName(const QString& connection)
{
    return QueryTextValue(connection, QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE"));
}

void StoreDefaultTemplate(const QString& printId, const QString& printName, const QString& printType,
                          const QByteArray& bytes, const QString& connection)
{
    // printId is bound twice, as id and as index. A plain INSERT never replaces a template stored
    // earlier.
    ExecStatement(connection,
                  QStringLiteral("INSERT INTO SYS_PRINT_ARCHIVE_TABLE (PRINT_ID, PRINT_INDEX, PRINT_NAME, PRINT_TYPE, "
                                 "PRINT_TABLE) VALUES (?, ?, ?, ?, ?)"),
                  {printId, printId, printName, printType, bytes});
}
