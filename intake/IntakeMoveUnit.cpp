/*
 * Moves volumes from QX_TARCHIVE_MASTER_TABLE into QX_ARCHIVE_MASTER_TABLE as unverified records,
 * inserting and deleting in one transaction. IntakeChecksFor resets the checks, so AddRepeatChecks
 * comes after it. MoveIntakeVolumesAtOnce moves the keys that nothing could refuse and returns the
 * others as Suspects, to be taken one at a time. VerifyIntakeRecord moves a single record but does
 * not look at the repeat-warned fields, so IntakeRepeatedValues has to be asked before it. Both
 * moves lock in the same order: the archive table, then the intake rows.
 */
#include "IntakeMoveUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "DialectUnit.h"
#include "SysRoutinesUnit.h"
#include "TransactionScopeUnit.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>

namespace {

const QString Unverified = QStringLiteral("未审核");

// The scope of the number and the repeat-warned fields.
void appendScope(const TIntakeChecks& checks, QString& sql, QVariantList& values)
{
    // An exact type wins over a prefix; with neither, nothing is added and the search covers all
    // types. The added text starts with AND, so sql must already hold a condition.
    if (!checks.ScopeTypeId.isEmpty()) {
        sql += QStringLiteral(" AND ARCHIVE_TYPE_ID = ?");
        values << checks.ScopeTypeId;
    } else if (!checks.ScopeTypePrefix.isEmpty()) {
        const TSqlFragment scope = BuildTypeIdCondition(checks.ScopeTypePrefix, 0);
        sql += QStringLiteral(" AND") + scope.Sql;
        values << scope.Values;
    }
}

// A list of keys as one bound value: thousands of placeholders make the SQLite
// driver's binding quadratic, a JSON array is bound once and read as a set.
QString keySetSql(const QString& connection)
{
    // Both forms start with a blank and hold one placeholder, so the text goes straight after a
    // column name and each use needs its own keySetValue bound.
    return TDialect::ForConnection(connection).IsPostgres()
        ? QStringLiteral(" IN (SELECT json_array_elements_text(CAST(? AS json)))")
        : QStringLiteral(" IN (SELECT value FROM json_each(?))");
}

QVariant keySetValue(const QStringList& keys)
{
    // Turned back into a QString so that the driver binds text; a QByteArray would be bound as
    // binary. Keys A1 and B2 become ["A1","B2"].
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

} // namespace

const QStringList& IntakeColumns()
{
    // 31 columns: 4 leading ones, 4 dates, 12 texts, 6 numbers and 5 closing ones. The moves use
    // the list on both sides of INSERT ... SELECT, so a column left out here is lost once the
    // intake row is deleted. STATUS is not among them, because the inserts set it themselves.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_ID"),
                      QStringLiteral("ARCHIVE_NAME")};
        for (int i = 1; i <= 4; ++i)
            c << QStringLiteral("DATE_FIELD%1").arg(i);
        for (int i = 1; i <= 12; ++i)
            c << QStringLiteral("TEXT_FIELD%1").arg(i);
        for (int i = 1; i <= 6; ++i)
            c << QStringLiteral("NUMBER_FIELD%1").arg(i);
        c << QStringLiteral("TEXT_NOTE") << QStringLiteral("EDIT_NAME") << QStringLiteral("EDIT_DATE")
          << QStringLiteral("CREATE_NAME") << QStringLiteral("CREATE_DATE");
        return c;
    }();
    return columns;
}

bool IntakeChecksFor(int numberingMode, const QString& selectedTypeId, const QString& archiveIdCaption,
                     TIntakeChecks& checks, QString& refusal)
{
    checks = TIntakeChecks();
    checks.ArchiveIdCaption = archiveIdCaption;
    // Mode 1 searches for a repeated number under the selected type's prefix, mode 2 in the
    // selected type alone, mode 3 not at all; other modes set no scope. The repeat-warned fields
    // use the same scope, so mode 3 compares them across all types.
    switch (numberingMode) {
    case 1:
        checks.ScopeTypePrefix = GetTypeIdPrefix(selectedTypeId);
        break;
    case 2:
        if (selectedTypeId.isEmpty()) {
            refusal = QStringLiteral("错误的档案类别");
            return false;
        }
        checks.ScopeTypeId = selectedTypeId;
        break;
    case 3:
        checks.CheckArchiveId = false;
        break;
    default:
        break;
    }
    return true;
}

void AddRepeatChecks(TIntakeChecks& checks, const TCheckDataArray& checkData)
{
    // Field names are joined into the SQL text, as a placeholder can stand only for a value. Names
    // that are not in IntakeColumns() are dropped without notice.
    for (int i = 0; i < checkData.Length(); ++i) {
        const TCheckData& c = checkData[i];
        // Only known columns go into a statement.
        if (c.AskInstead && IntakeColumns().contains(c.KeyField.toUpper()))
            checks.Repeated.append({c.KeyField.toUpper(), c.Message});
    }
}

QList<TIntakeRepeat> IntakeRepeatedValues(const QString& connection, const QString& recordId,
                                          const TIntakeChecks& checks)
{
    // Stays empty when there is nothing to check or the record has left the intake. No lock is
    // taken here, so the answer can be out of date by the time of the move.
    QList<TIntakeRepeat> found;
    if (checks.Repeated.isEmpty())
        return found;
    QStringList fields;
    for (const TIntakeRepeatCheck& r : checks.Repeated)
        fields << r.Field;
    QSqlQuery row = ExecStatement(connection, QStringLiteral("SELECT ") + fields.join(QStringLiteral(", "))
                                      + QStringLiteral(" FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"),
                                  {recordId});
    if (!row.next())
        return found;
    // Index i means the same check in fields, texts and checks.Repeated. The values are copied out
    // so that this query can be finished before the next ones run.
    QStringList texts;
    for (int i = 0; i < fields.size(); ++i)
        texts << (row.value(i).isNull() ? QString() : row.value(i).toString());
    row.finish();
    for (int i = 0; i < fields.size(); ++i) {
        if (texts[i].isEmpty())
            continue;
        QString sql = QStringLiteral("SELECT ARCHIVE_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE ") + fields[i]
            + QStringLiteral(" = ?");
        QVariantList values{texts[i]};
        appendScope(checks, sql, values);
        if (ExecStatement(connection, sql, values).next())
            found.append({fields[i], texts[i], checks.Repeated[i].Message});
    }
    return found;
}

TIntakeSetMove MoveIntakeVolumesAtOnce(const QString& connection, const QStringList& keys, const TIntakeChecks& checks)
{
    // After a commit, Moved, Missing and the number of Suspects add up to the number of keys
    // given.
    TIntakeSetMove result;
    if (keys.isEmpty())
        return result;
    const QString in = keySetSql(connection);
    const QVariantList keyValues{keySetValue(keys)};

    try {
        TTransactionScope scope(connection);
        // Taken before the checks, so that what they find in the archive still holds at the
        // insert.
        scope.LockTable(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
        // The intake rows are held before anything is read from them: an edit
        // of one that is being saved meanwhile is waited for and moved with it,
        // and an edit that comes later finds its row gone.
        ExecStatement(connection,
                      QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID") + in
                          + QStringLiteral(" ORDER BY ARCHIVE_RECORD_ID") + TDialect::ForConnection(connection).ForUpdate(),
                      keyValues);
        // Anything that could refuse a volume, or make its order matter, sends it the slow way.
        QString sql = QStringLiteral("SELECT T.ARCHIVE_RECORD_ID FROM QX_TARCHIVE_MASTER_TABLE T WHERE T.ARCHIVE_RECORD_ID")
            + in + QStringLiteral(" AND (EXISTS (SELECT 1 FROM QX_ARCHIVE_MASTER_TABLE A WHERE A.ARCHIVE_RECORD_ID = "
                                  "T.ARCHIVE_RECORD_ID)");
        // The values must follow the placeholders from left to right. With the number check, one
        // repeat-warned field and a single exact type as scope, that is keys, type, keys, type,
        // keys: five values.
        QVariantList values = keyValues;
        if (checks.CheckArchiveId) {
            sql += QStringLiteral(" OR EXISTS (SELECT 1 FROM QX_ARCHIVE_MASTER_TABLE A WHERE A.ARCHIVE_ID = T.ARCHIVE_ID");
            appendScope(checks, sql, values);
            sql += QStringLiteral(") OR T.ARCHIVE_ID IN (SELECT D.ARCHIVE_ID FROM QX_TARCHIVE_MASTER_TABLE D WHERE "
                                  "D.ARCHIVE_RECORD_ID")
                + in + QStringLiteral(" GROUP BY D.ARCHIVE_ID HAVING COUNT(*) > 1)");
            values += keyValues;
        }
        // Empty values are skipped as in IntakeRepeatedValues, and a NULL matches nothing, so
        // blank fields never make a volume suspect.
        for (const TIntakeRepeatCheck& r : checks.Repeated) {
            sql += QStringLiteral(" OR EXISTS (SELECT 1 FROM QX_ARCHIVE_MASTER_TABLE A WHERE T.") + r.Field
                + QStringLiteral(" <> '' AND A.") + r.Field + QStringLiteral(" = T.") + r.Field;
            appendScope(checks, sql, values);
            // A value twice among the keys is asked about at the second.
            sql += QStringLiteral(") OR (T.") + r.Field + QStringLiteral(" <> '' AND T.") + r.Field
                + QStringLiteral(" IN (SELECT D.") + r.Field
                + QStringLiteral(" FROM QX_TARCHIVE_MASTER_TABLE D WHERE D.ARCHIVE_RECORD_ID") + in
                + QStringLiteral(" GROUP BY D.") + r.Field + QStringLiteral(" HAVING COUNT(*) > 1))");
            values += keyValues;
        }
        // The bracket keeps the OR terms tied to the key list; without it, matching intake rows
        // outside the list would be returned too.
        sql += QLatin1Char(')');
        QSet<QString> suspects;
        {
            QSqlQuery q = ExecStatement(connection, sql, values);
            while (q.next())
                suspects.insert(q.value(0).toString());
        }
        // Walks the keys and not the set, so both lists keep the caller's order.
        QStringList clean;
        for (const QString& k : keys) {
            if (suspects.contains(k))
                result.Suspects << k;
            else
                clean << k;
        }
        if (clean.isEmpty())
            return result;
        const QString cleanIn = in;
        const QVariantList cleanValues{keySetValue(clean)};
        const QString columns = IntakeColumns().join(QStringLiteral(", "));
        const int inserted =
            ExecStatement(connection,
                          QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (STATUS, ") + columns
                              + QStringLiteral(") SELECT ?, ") + columns
                              + QStringLiteral(" FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID") + cleanIn,
                          QVariantList{Unverified} + cleanValues)
                .numRowsAffected();
        const int deleted =
            ExecStatement(connection, QStringLiteral("DELETE FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID") + cleanIn,
                          cleanValues)
                .numRowsAffected();
        // A negative count means the driver could not tell how many rows were affected, and
        // unequal counts would mean volumes lost or doubled. Throwing here leaves the scope before
        // Commit.
        if (inserted < 0 || deleted != inserted)
            throw EDBEngineError(QStringLiteral("intake set move"));
        scope.Commit();
        result.Moved = inserted;
        // Ten clean keys with nine rows inserted give Missing 1: that key no longer had an intake
        // row. A key listed twice would be counted here too, so the keys should be distinct.
        result.Missing = int(clean.size()) - inserted;
    } catch (const Exception&) {
        // Nothing of the set stays; every key goes the slow way.
        result = TIntakeSetMove();
        result.Suspects = keys;
    }
    return result;
}

TIntakeMoveOutcome VerifyIntakeRecord(const QString& connection, const QString& recordId, const TIntakeChecks& checks)
{
    // The caller gets one of three answers: Moved, a Refusal text, or neither of them when the row
    // is gone, a row count is off or the database raised.
    TIntakeMoveOutcome outcome;
    try {
        TTransactionScope scope(connection);
        scope.LockTable(QStringLiteral("QX_ARCHIVE_MASTER_TABLE"));
        // Held before it is copied (see the set move).
        QSqlQuery row = ExecStatement(connection,
                                      QStringLiteral("SELECT ARCHIVE_ID FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?")
                                          + TDialect::ForConnection(connection).ForUpdate(),
                                      {recordId});
        if (!row.next())
            return outcome;
        const QVariant archiveId = row.value(0);
        row.finish();

        if (checks.CheckArchiveId) {
            QString sql = QStringLiteral("SELECT ARCHIVE_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = ?");
            QVariantList values{archiveId};
            appendScope(checks, sql, values);
            if (ExecStatement(connection, sql, values).next()) {
                outcome.Refusal = checks.ArchiveIdCaption + QStringLiteral("重复");
                return outcome;
            }
        }
        // Checked in every numbering mode, even when the archive number is not.
        if (ExecStatement(connection,
                          QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM QX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"),
                          {recordId})
                .next()) {
            outcome.Refusal = QStringLiteral("纪录编号重复");
            return outcome;
        }

        const QString columns = IntakeColumns().join(QStringLiteral(", "));
        // Exactly one row must be inserted and then one deleted. Any other count returns before
        // Commit, so the volume does not end up in both tables or in neither.
        if (ExecStatement(connection,
                          QStringLiteral("INSERT INTO QX_ARCHIVE_MASTER_TABLE (STATUS, ") + columns
                              + QStringLiteral(") SELECT ?, ") + columns
                              + QStringLiteral(" FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"),
                          {Unverified, recordId})
                .numRowsAffected()
            != 1)
            return outcome;
        if (ExecStatement(connection, QStringLiteral("DELETE FROM QX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"),
                          {recordId})
                .numRowsAffected()
            != 1)
            return outcome;
        scope.Commit();
        outcome.Moved = true;
    } catch (const Exception&) {
        outcome.Moved = false;
    }
    return outcome;
}
