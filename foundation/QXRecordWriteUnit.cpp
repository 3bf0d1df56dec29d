// TQXRecordRules: the one write path — keys, generated statements, saving,
// deleting — and the changes held back for ApplyUpdates.
#include "DialectUnit.h"
#include "ExceptionUnit.h"
#include "QXFun.h"
#include "QXRecordRulesUnit.h"
#include "SchemaUnit.h"
#include "TransactionScopeUnit.h"
#include <QSqlDatabase>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString& RecordGoneText = TQXQuery::RowGoneText;

bool isTextValueType(QMetaType::Type type)
{
    return type == QMetaType::QString || type == QMetaType::QChar;
}

bool isBlobType(QMetaType::Type type)
{
    return type == QMetaType::QByteArray;
}

// Two values of one field hold the same thing: the same text, or both null.
bool sameValue(const QVariant& a, const QVariant& b, QMetaType::Type type)
{
    const bool nullA = !a.isValid() || a.isNull();
    const bool nullB = !b.isValid() || b.isNull();
    if (nullA || nullB)
        return nullA == nullB;
    if (isBlobType(type))
        return a.toByteArray() == b.toByteArray();
    return TQXQuery::FieldText(a, type) == TQXQuery::FieldText(b, type);
}

// One write in the program's transaction scope (a savepoint inside a caller's
// scope). Statements that failed in it are let go by the statement helper
// once the outermost scope has ended.
class TWriteScope {
public:
    explicit TWriteScope(const QString& connection) : m_scope(connection) {}
    ~TWriteScope() { m_scope.Rollback(); }
    TWriteScope(const TWriteScope&) = delete;
    TWriteScope& operator=(const TWriteScope&) = delete;
    void Commit() { m_scope.Commit(); }
    void LockTable(const QString& table) { m_scope.LockTable(table); }

private:
    TTransactionScope m_scope;
};

// The upper-cased names of the table's columns.
// PostgreSQL keeps unquoted names in lower case, and its driver looks them up as given.
QSqlRecord tableRecord(const QString& connection, const QString& table)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlRecord record = db.record(table);
    if (record.isEmpty())
        record = db.record(table.toLower());
    return record;
}

QSqlIndex tablePrimaryIndex(const QString& connection, const QString& table)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlIndex index = db.primaryIndex(table);
    if (index.isEmpty())
        index = db.primaryIndex(table.toLower());
    return index;
}

// An empty text has no place in a date or number column: it is written as null
// (SQLite reports its date columns as text, so the catalogue says which they are).
QVariant columnValue(const QString& table, const QString& column, const QVariant& value)
{
    if (!value.isValid() || value.typeId() != QMetaType::QString || !value.toString().isEmpty())
        return value;
    const TSchemaColumn* c = FindSchemaColumn(table, column);
    if (c && c->type != TColumnType::VarChar && c->type != TColumnType::Blob)
        return QVariant();
    return value;
}

} // namespace

QStringList TQXRecordRules::TableColumns(const QString& connection, const QString& table)
{
    QStringList out;
    const QSqlRecord record = tableRecord(connection, table);
    for (int i = 0; i < record.count(); ++i)
        out << record.fieldName(i).toUpper();
    return out;
}


// ---- Keys ----------------------------------------------------------------------------------

QStringList TQXRecordRules::KeyFields() const
{
    const QString table = m_query.m_tableName.trimmed();
    if (table.isEmpty())
        return {};
    QStringList keys;
    if (const TSchemaTable* schema = FindSchemaTable(table)) {
        for (const QString& k : schema->primaryKey)
            keys << k.toUpper();
    } else {
        const QSqlIndex index = tablePrimaryIndex(m_query.DatabaseName(), table);
        for (int i = 0; i < index.count(); ++i)
            keys << index.fieldName(i).toUpper();
    }
    for (const QString& k : keys)
        if (!m_query.HasField(k))
            return {};
    return keys;
}

TSqlFragment TQXRecordRules::BuildKeyCondition() const
{
    const QStringList keys = KeyFields();
    if (keys.isEmpty() || !m_query.GetActive() || m_query.IsEmpty())
        return {};
    TSqlFragment out;
    QStringList parts;
    for (const QString& k : keys) {
        const int field = m_query.FieldIndex(k);
        const QVariant v = m_query.Inserting() ? m_query.Value(field) : m_query.m_rowSet.Value(m_query.m_rowSet.Current(), field);
        if (v.isNull()) {
            parts << k + QStringLiteral(" IS NULL");
        } else {
            parts << k + QStringLiteral(" = ?");
            out.Values << v;
        }
    }
    out.Sql = parts.join(QStringLiteral(" AND "));
    return out;
}

// ---- The write path -------------------------------------------------------------------------

TQXRecordRules::TPendingChange TQXRecordRules::MakeChange(TUpdateKind kind) const
{
    TPendingChange change;
    change.Kind = kind;
    change.Table = m_query.m_tableName.trimmed();
    change.Fields = m_query.FieldNames();
    change.Keys = KeyFields();
    if (kind != ukInsert)
        change.Before = m_query.m_rowSet.Row(m_query.m_rowSet.Current());
    if (kind != ukDelete)
        change.After = m_query.m_buffer;
    change.Row = m_query.m_rowSet.Current();
    return change;
}

TQXRecordRules::TWriteResult TQXRecordRules::writeChange(const TPendingChange& change, QVariantList* reread, bool* detailsFailed)
{
    const QString& table = change.Table;
    const TDialect dialect = TDialect::ForConnection(m_query.DatabaseName());
    // A column found by the value held. The record set holds a number as typed
    // after an edit, and PostgreSQL stored it rounded to the column's decimals:
    // the held value goes through the same rounding (and an empty text in a
    // number or date column was stored as null). Columns the schema does not
    // know are compared as they are.
    auto matches = [&](const QString& name, const QVariant& held, QVariantList& values) {
        return HeldValueCondition(name, FindSchemaColumn(table, name), columnValue(table, name, held), dialect, values);
    };
    auto keyCondition = [&](const QVariantList& row, QVariantList& values) {
        QStringList parts;
        for (const QString& k : change.Keys)
            parts << matches(k, row.value(int(change.Fields.indexOf(k))), values);
        return parts.join(QStringLiteral(" AND "));
    };
    auto rowExists = [&](const QVariantList& row) {
        QVariantList values;
        const QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + keyCondition(row, values);
        QSqlQuery q = ExecStatement(m_query.DatabaseName(), sql, values, TNumberReading::Exact);
        return q.next();
    };
    auto typeOf = [&](int i) {
        const int index = m_query.FieldIndex(change.Fields.value(i));
        return index >= 0 ? m_query.FieldInfo(index).Type : QMetaType::QString;
    };

    if (change.Kind == ukDelete) {
        if (!change.DetailTable.isEmpty()) {
            const QString sql = QStringLiteral("DELETE FROM ") + change.DetailTable + QStringLiteral(" WHERE ")
                + change.DetailKey + QStringLiteral(" = ?");
            try {
                ExecStatement(m_query.DatabaseName(), sql, {change.DetailKeyValue}, TNumberReading::Exact);
            } catch (const EDBEngineError&) {
                if (detailsFailed)
                    *detailsFailed = true;
                throw;
            }
        }
        // Like an update, the delete finds its row by the starting values as
        // well: a row another workstation changed meanwhile is not deleted.
        QVariantList values;
        QStringList same{keyCondition(change.Before, values)};
        const QStringList columns = TableColumns(m_query.DatabaseName(), table);
        for (int i = 0; i < change.Fields.size(); ++i) {
            const QString& name = change.Fields[i];
            if (!columns.contains(name) || change.Keys.contains(name))
                continue;
            same << matches(name, change.Before.value(i), values);
        }
        const QString sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + same.join(QStringLiteral(" AND "));
        QSqlQuery q = ExecStatement(m_query.DatabaseName(), sql, values, TNumberReading::Exact);
        if (q.numRowsAffected() == 0)
            throw ERecordChanged(sql);
        return TWriteResult::Written;
    }

    const QStringList columns = TableColumns(m_query.DatabaseName(), table);
    if (change.Kind == ukInsert) {
        QStringList names, marks;
        QVariantList values;
        for (int i = 0; i < change.Fields.size(); ++i) {
            const QVariant v = columnValue(table, change.Fields[i], change.After.value(i));
            if (!columns.contains(change.Fields[i]) || !v.isValid() || v.isNull())
                continue;
            names << change.Fields[i];
            marks << QStringLiteral("?");
            values << v;
        }
        const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(QStringLiteral(", "))
            + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
        ExecStatement(m_query.DatabaseName(), sql, values, TNumberReading::Exact);
        QVariantList keyValues;
        const QString again = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + keyCondition(change.After, keyValues);
        QSqlQuery q = ExecStatement(m_query.DatabaseName(), again, keyValues, TNumberReading::Exact);
        if (!q.next())
            return TWriteResult::NotFoundAgain;
        if (reread) {
            *reread = change.After;
            const QSqlRecord record = q.record();
            for (int c = 0; c < record.count(); ++c) {
                const int i = int(change.Fields.indexOf(record.fieldName(c).toUpper()));
                if (i >= 0)
                    (*reread)[i] = q.value(c);
            }
        }
        return TWriteResult::Written;
    }

    // An update sets only what changed, and finds its row by the key and by the
    // starting values of those columns: a change made meanwhile by another
    // workstation to any of them makes it match nothing.
    QStringList sets, same;
    QVariantList setValues, sameValues;
    for (int i = 0; i < change.Fields.size(); ++i) {
        const QString& name = change.Fields[i];
        if (!columns.contains(name))
            continue;
        const QMetaType::Type type = typeOf(i);
        const QVariant& before = change.Before.value(i);
        const QVariant& after = change.After.value(i);
        if (sameValue(before, after, type))
            continue;
        sets << name + QStringLiteral(" = ?");
        setValues << columnValue(table, name, after.isValid() ? after : QVariant());
        // Pictures and files too: another workstation's new picture is not overwritten unseen.
        same << matches(name, before, sameValues);
    }
    // A record whose status decides whether it may be edited is written only
    // while its stored status is still the one it was edited under: a
    // verification saved meanwhile on another workstation makes it match nothing.
    if (m_query.ActiveStatus && !sets.isEmpty()) {
        const QString status = m_query.StatusFieldName.isEmpty() ? QStringLiteral("STATUS") : m_query.StatusFieldName.toUpper();
        const int i = int(change.Fields.indexOf(status));
        if (i >= 0 && columns.contains(status) && sameValue(change.Before.value(i), change.After.value(i), typeOf(i)))
            same << matches(status, change.Before.value(i), sameValues);
    }
    if (sets.isEmpty())
        return rowExists(change.Before) ? TWriteResult::Written : TWriteResult::RowMissing;
    QVariantList values = setValues;
    QString where = keyCondition(change.Before, values);
    if (!same.isEmpty())
        where += QStringLiteral(" AND ") + same.join(QStringLiteral(" AND "));
    values += sameValues;
    const QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
        + QStringLiteral(" WHERE ") + where;
    QSqlQuery q = ExecStatement(m_query.DatabaseName(), sql, values, TNumberReading::Exact);
    if (q.numRowsAffected() > 0)
        return TWriteResult::Written;
    if (!rowExists(change.Before))
        return TWriteResult::RowMissing;
    throw ERecordChanged(sql);
}

bool TQXRecordRules::FieldWidthsFit()
{
    const QString table = m_query.m_tableName.trimmed();
    const bool schemaTable = !table.isEmpty() && FindSchemaTable(table);
    for (int i = 0; i < m_query.FieldCount(); ++i) {
        const TQXFieldInfo& info = m_query.FieldInfo(i);
        const QVariant& v = m_query.m_buffer.value(i);
        if (v.isNull() || !isTextValueType(QMetaType::Type(v.typeId())))
            continue;
        // A NUL ends a text on one database and is an error on the other: it is no text to store.
        if (v.toString().contains(QChar(0))) {
            QString caption = info.DisplayLabel;
            for (const TFieldsData& def : m_query.m_fieldsData)
                if (def.FieldName.compare(info.Name, Qt::CaseInsensitive) == 0 && !def.Caption.isEmpty())
                    caption = def.Caption;
            ShowWarning(caption + QStringLiteral("是错误的数据"));
            if (!m_query.SystemChange)
                m_query.FocusFieldControl(info.Name);
            return false;
        }
        if (!schemaTable)
            continue;
        const int width = SchemaColumnWidth(table, info.Name);
        if (width <= 0 || GbkByteLength(v.toString()) <= width)
            continue;
        ShowWarning(QStringLiteral("数据太大,不能保存数据"));
        if (!m_query.SystemChange)
            m_query.FocusFieldControl(info.Name);
        return false;
    }
    return true;
}

// ---- Saving and deleting --------------------------------------------------------------------

bool TQXRecordRules::SaveBySql(const TSqlFragment& condition, bool editing)
{
    if (condition.IsEmpty() || !m_query.InEditOrInsert())
        return false;
    m_query.RunBeforePost();
    if (!FieldWidthsFit())
        Abort();
    // The duplicate checks run once more with the table's writers held off, so
    // that a number another workstation took since the checks is seen here and
    // generated again (or refused) before the write.
    const bool recheck = !m_query.SystemChange && !m_query.m_checkData.IsEmpty();
    for (int attempt = 0;; ++attempt) {
        TWriteResult result = TWriteResult::Written;
        QString masterRefusal;
        QVariantList reread;
        int violated = -1;
        TSqlFragment violation;
        try {
            TWriteScope scope(m_query.DatabaseName());
            scope.LockTable(m_query.m_tableName.trimmed());
            masterRefusal = HoldMasterRow(!editing);
            if (masterRefusal.isEmpty())
                masterRefusal = HoldRequiredRows();
            if (masterRefusal.isEmpty() && recheck)
                violated = RecheckDuplicates(&violation);
            if (masterRefusal.isEmpty() && violated == -1) {
                result = writeChange(MakeChange(editing ? ukModify : ukInsert), &reread, nullptr);
                if (result == TWriteResult::Written)
                    scope.Commit();
            }
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& error) {
            TUpdateAction action = uaFail;
            m_query.HandleUpdateError(error, editing ? ukModify : ukInsert, action);
            if (action == uaRetry && attempt == 0)
                continue;
            if (action == uaAbort || action == uaSkip)
                Abort();
            throw;
        }
        // The scope has ended: no message is shown while the table is held.
        if (!masterRefusal.isEmpty())
            Refuse(masterRefusal);
        if (violated == CheckStatementFailed)
            Refuse(CheckFailedText);
        if (violated >= 0) {
            if (!AcceptViolation(violated, violation))
                Abort();
            continue; // the user let the duplicate stand
        }
        if (result == TWriteResult::RowMissing) {
            if (m_query.SystemChange)
                m_query.CancelRecord();
            ShowWarning(RecordGoneText);
            return false;
        }
        if (result == TWriteResult::NotFoundAgain) {
            ShowWarning(QStringLiteral("数据保存过程发生错误,可能数据库索引已损坏，请先修复损坏的数据库索引"));
            return false;
        }
        if (!editing && !reread.isEmpty())
            m_query.m_buffer = reread;
        return true;
    }
}

bool TQXRecordRules::DeleteBySql(const TSqlFragment& condition)
{
    if (condition.IsEmpty())
        return false;
    TPendingChange change = MakeChange(ukDelete);
    addDetails(change);
    bool detailsFailed = false;
    try {
        TWriteScope scope(m_query.DatabaseName());
        writeChange(change, nullptr, &detailsFailed);
        scope.Commit();
    } catch (const ERecordChanged&) {
        throw;
    } catch (const EDBEngineError&) {
        Refuse(detailsFailed ? m_query.DetailDError + QStringLiteral("删除过程发生错误") : QStringLiteral("数据删除过程发生错误"));
    }
    m_query.m_beforePostDone = true;
    return true;
}

// ---- Held-back changes -------------------------------------------------------------------------

void TQXRecordRules::ApplyUpdates()
{
    if (m_pending.empty())
        return;
    try {
        TWriteScope scope(m_query.DatabaseName());
        for (const TPendingChange& change : m_pending) {
            const TWriteResult result = writeChange(change, nullptr, nullptr);
            if (result == TWriteResult::RowMissing)
                throw ERecordChanged();
            if (result == TWriteResult::NotFoundAgain)
                throw EDatabaseError(QStringLiteral("数据保存过程发生错误,可能数据库索引已损坏，请先修复损坏的数据库索引"));
        }
        scope.Commit();
    } catch (...) {
        CancelUpdates();
        throw;
    }
    m_pending.clear();
}

void TQXRecordRules::CancelUpdates()
{
    if (m_pending.empty())
        return;
    if (m_query.InEditOrInsert())
        m_query.Cancel();
    std::vector<TPendingChange> pending;
    pending.swap(m_pending);
    if (!m_query.GetActive())
        return;
    const QStringList fields = m_query.FieldNames();
    const int keep = m_query.m_rowSet.Current();
    auto findRow = [&](const QVariantList& values) {
        for (int r = m_query.RecordCount() - 1; r >= 0; --r)
            if (m_query.m_rowSet.Row(r) == values)
                return r;
        return -1;
    };
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        if (it->Fields != fields)
            continue;
        if (it->Kind == ukDelete) {
            const int row = qBound(0, it->Row, m_query.RecordCount());
            m_query.beginInsertRows(QModelIndex(), row, row);
            m_query.m_rowSet.InsertRow(row, it->Before);
            m_query.endInsertRows();
        } else if (it->Kind == ukModify) {
            const int row = findRow(it->After);
            if (row >= 0) {
                m_query.m_rowSet.SetRow(row, it->Before);
                emit m_query.dataChanged(m_query.index(row, 0), m_query.index(row, qMax(0, m_query.FieldCount() - 1)));
            }
        } else {
            const int row = findRow(it->After);
            if (row >= 0) {
                m_query.beginRemoveRows(QModelIndex(), row, row);
                m_query.m_rowSet.EraseRow(row);
                m_query.endRemoveRows();
            }
        }
    }
    m_query.m_rowSet.SetCurrent(-1);
    m_query.moveTo(qMin(qMax(keep, 0), m_query.RecordCount() - 1));
}

void TQXRecordRules::addDetails(TPendingChange& change) const
{
    if (m_query.DetailTable.isEmpty())
        return;
    change.DetailTable = m_query.DetailTable;
    change.DetailKey = m_query.KeyValue;
    change.DetailKeyValue = m_query.Value(m_query.KeyValue);
    change.DetailName = m_query.DetailDError;
}

void TQXRecordRules::HoldBackSave(bool inserting)
{
    m_pending.push_back(MakeChange(inserting ? ukInsert : ukModify));
}

void TQXRecordRules::HoldBackDelete()
{
    TPendingChange change = MakeChange(ukDelete);
    addDetails(change);
    m_pending.push_back(change);
}
