#pragma once
// The archive type window's tests: a database with the whole schema, the
// workstation settings inside a temporary folder, a logged-on administrator,
// and small helpers to put rows in and read them back.
#include "QXExceptions.h"
#include "QXFileUnit.h"
#include "QXFun.h"
#include "TestDatabase.h"
#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace ArchiveTest {

class TSettingsFixture {
public:
    TSettingsFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("QX_SETTINGS_FILE", m_dir.filePath(QStringLiteral("QXSOFTWARE.ini")).toLocal8Bit());
        ResetRuntimeDefaults();
        ServerDateText = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        CurrentUserID = QStringLiteral("A01");
        CurrentUserName = QStringLiteral("管理员");
        IsSystemAdmin = true;
    }
    ~TSettingsFixture() { qunsetenv("QX_SETTINGS_FILE"); }

private:
    QTemporaryDir m_dir;
};

inline bool Exec(const QString& sql, const QVariantList& values = {})
{
    return ExecSqlOnDatabase(QXDatabaseName, sql, values);
}

// A statement the driver cannot prepare (a trigger, a function).
inline bool ExecPlain(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(QXDatabaseName, false));
    const bool ok = q.exec(sql);
    if (!ok)
        qWarning("%s", qPrintable(q.lastError().text()));
    return ok;
}

inline QString Text(const QString& sql, const QVariantList& values = {})
{
    return QueryTextValue(QXDatabaseName, sql, values);
}

inline int Count(const QString& sql, const QVariantList& values = {})
{
    return int(QueryNumberValue(QXDatabaseName, sql, values));
}

inline QByteArray Blob(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = OpenSqlOnDatabase(QXDatabaseName, sql, values);
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

inline bool AddType(const QString& id, const QString& name, const QString& prior, int order)
{
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, "
                               "ORDER_ID) VALUES (?, ?, ?, ?)"),
                {id, name, prior, order});
}

// The type's parent as its id says: the id less its last three digits, "G001" at the top.
inline bool AddTypeById(const QString& id, const QString& name, int order)
{
    return AddType(id, name, id.size() <= 3 ? QStringLiteral("G001") : id.left(id.size() - 3), order);
}

// Runs a button handler; true when it ended in the silent abort.
// A volume and a document, both under the key: an owner for every attachment table set.
inline bool AddAttachmentOwner(const QString& key)
{
    return Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                               "ARCHIVE_NAME, STATUS) VALUES (?, 'G00101', ?, '案卷', '未审核')"),
                {key, key})
        && Exec(QStringLiteral("INSERT INTO QX_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                               "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME) VALUES (?, ?, '0001', '文件')"),
                {key, key});
}

inline bool Aborted(const std::function<void()>& click)
{
    try {
        click();
    } catch (const EAbort&) {
        return true;
    }
    return false;
}

// The default template bytes of one PRINT_ID: not text, so that a copy that
// passes through a text conversion shows.
inline QByteArray DefaultTemplateBytes(const QString& printId)
{
    QByteArray bytes("QXRP");
    bytes.append('\0');
    bytes.append(char(0xFF));
    bytes.append(char(0x80));
    bytes.append(printId.toLatin1());
    for (int i = 0; i < 300; ++i)
        bytes.append(char((i * 37 + printId.right(1).toInt()) & 0xFF));
    return bytes;
}

// The five default templates enrolment stores.
inline bool SeedDefaultTemplates()
{
    const struct {
        const char* id;
        const char* name;
        const char* type;
    } rows[] = {{"200700000007", "档案资料", "M"},
                {"200700000008", "档案明细资料查询报表", "M"},
                {"200700000009", "档案明细资料报表", "M"},
                {"200700000010", "档案借阅单", "MD"},
                {"200700000011", "档案借阅资料查询报表", "M"}};
    for (const auto& r : rows) {
        const QString id = QString::fromLatin1(r.id);
        if (!Exec(QStringLiteral("INSERT INTO SYS_PRINT_ARCHIVE_TABLE (PRINT_ID, PRINT_TABLE, PRINT_INDEX, PRINT_NAME, "
                                 "PRINT_TYPE) VALUES (?, ?, ?, ?, ?)"),
                  {id, DefaultTemplateBytes(id), id, QString::fromUtf8(r.name), QString::fromLatin1(r.type)}))
            return false;
    }
    return true;
}

} // namespace ArchiveTest

// Opens the test database of the data row and builds the schema in it.
#define ARCHIVE_OPEN_DB(var)                                                               \
    QX_OPEN_TEST_DB(var);                                                                  \
    {                                                                                      \
        QString schemaError;                                                               \
        QVERIFY2(QxTest::CreateSchema(&schemaError), qPrintable(schemaError));             \
    }
