#include "ExcelImportUnit.h"
#include "DialectUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include "TransactionScopeUnit.h"
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <cmath>
#include <vector>

namespace {

// NUMERIC(20,4): sixteen digits before the point.
constexpr double NumberLimit = 1e16;
constexpr int RunningDigits = 3;
constexpr int RunningLimit = 36 * 36 * 36;
// Rows written under one savepoint.
constexpr int ImportWriteBlock = 256;

QSqlQuery openQuery(const QString& connection)
{
    return QSqlQuery(QSqlDatabase::database(connection, false));
}

void runOrRaise(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    if (!q.prepare(sql))
        throw EDBEngineError(q.lastError(), sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw EDBEngineError(q.lastError(), sql);
}

QString checkedTable(const QString& table)
{
    const QString name = SchemaTableName(table);
    if (name.isEmpty())
        throw EDatabaseError(QStringLiteral("Unknown table: ") + table);
    return name;
}

QVariant nullOf(TImportFieldKind kind)
{
    switch (kind) {
    case TImportFieldKind::Date:
        return QVariant(QMetaType(QMetaType::QDate));
    case TImportFieldKind::Number:
        return QVariant(QMetaType(QMetaType::Double));
    case TImportFieldKind::Text:
        break;
    }
    return QVariant(QMetaType(QMetaType::QString));
}

QString base36(int value, int digits)
{
    return QString::number(value, 36).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

// ---- Column mappings ---------------------------------------------------------------------------

QList<TExcelMappingPair> ReadExcelMapping(const QString& connection, const QString& mappingTable,
                                          const QString& topTypeId)
{
    QSqlQuery q = openQuery(connection);
    runOrRaise(q,
               QStringLiteral("SELECT TABLE_FIELD_NAME, EXCEL_FIELD_NAME FROM ") + checkedTable(mappingTable)
                   + QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER"),
               {topTypeId});
    QList<TExcelMappingPair> pairs;
    while (q.next())
        pairs << TExcelMappingPair{VariantToText(q.value(0)), VariantToText(q.value(1))};
    return pairs;
}

TMappingStoreResult StoreExcelMapping(const QString& connection, const QString& mappingTable,
                                      const QString& topTypeId, const QList<TExcelMappingPair>& pairs)
{
    const QString table = checkedTable(mappingTable);
    TTransactionScope scope(connection);
    QSqlQuery q = openQuery(connection);
    try {
        runOrRaise(q, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ?"),
                   {topTypeId});
    } catch (const EDBEngineError&) {
        return TMappingStoreResult::DeleteFailed;
    }
    const QString insert = QStringLiteral("INSERT INTO ") + table
        + QStringLiteral(" (ARCHIVE_TYPE_ID, TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER) VALUES (?, ?, ?, ?)");
    for (int k = 0; k < pairs.size(); ++k)
        runOrRaise(q, insert, {topTypeId, pairs[k].TableFieldName, pairs[k].ExcelFieldName, k});
    q.finish();
    scope.Commit();
    return TMappingStoreResult::Stored;
}

QStringList MatchImportColumns(const QStringList& columnNames, const QList<TExcelMappingPair>& mapping,
                               const QString& targetTable, const QStringList& excluded)
{
    QStringList targets;
    QStringList taken;
    for (const QString& name : columnNames) {
        QString target;
        for (const TExcelMappingPair& pair : mapping) {
            if (pair.ExcelFieldName.trimmed() != name.trimmed())
                continue;
            const QString column = SchemaColumnName(targetTable, pair.TableFieldName.trimmed());
            if (!column.isEmpty() && !excluded.contains(column, Qt::CaseInsensitive)
                && !taken.contains(column, Qt::CaseInsensitive))
                target = column;
            break;
        }
        if (!target.isEmpty())
            taken << target;
        targets << target;
    }
    return targets;
}

// ---- Cells into fields -------------------------------------------------------------------------

TImportFieldKind ImportFieldKindOf(const QString& table, const QString& column, int* width)
{
    const TSchemaColumn* c = FindSchemaColumn(table, column);
    if (width)
        *width = 0;
    if (!c)
        return TImportFieldKind::Text;
    switch (c->type) {
    case TColumnType::Date:
        return TImportFieldKind::Date;
    case TColumnType::Integer:
    case TColumnType::Numeric:
        return TImportFieldKind::Number;
    case TColumnType::VarChar:
    case TColumnType::Blob:
        break;
    }
    if (width && c->type == TColumnType::VarChar)
        *width = c->width;
    return TImportFieldKind::Text;
}

bool ImportTextToDate(const QString& text, QDate* date)
{
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})([-/.])([0-9]{1,2})\\2([0-9]{1,2})( +[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate d(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!d.isValid())
        return false;
    if (date)
        *date = d;
    return true;
}

bool ConvertImportCell(const TSheetCell& cell, TImportFieldKind kind, int width, QVariant* value)
{
    const bool empty = cell.Kind == TSheetCellKind::Empty || cell.Text.trimmed().isEmpty();
    switch (kind) {
    case TImportFieldKind::Text: {
        const QString text = cell.Kind == TSheetCellKind::Empty ? QString(QLatin1String("")) : cell.Text;
        if (text.contains(QChar(0)) || (width > 0 && GbkByteLength(text) > width))
            return false;
        *value = text;
        return true;
    }
    case TImportFieldKind::Date: {
        if (empty && cell.Kind != TSheetCellKind::Date) {
            *value = nullOf(kind);
            return true;
        }
        QDate d;
        if (cell.Kind != TSheetCellKind::Date && cell.Kind != TSheetCellKind::Text)
            return false;
        if (!ImportTextToDate(cell.Text, &d))
            return false;
        *value = d;
        return true;
    }
    case TImportFieldKind::Number: {
        if (empty && cell.Kind != TSheetCellKind::Number) {
            *value = nullOf(kind);
            return true;
        }
        double number = 0;
        if (cell.Kind == TSheetCellKind::Number) {
            number = cell.Number;
        } else if (cell.Kind == TSheetCellKind::Text) {
            bool ok = false;
            number = QLocale::c().toDouble(cell.Text.trimmed(), &ok);
            if (!ok)
                return false;
        } else {
            return false;
        }
        if (!std::isfinite(number) || std::fabs(number) >= NumberLimit)
            return false;
        *value = number;
        return true;
    }
    }
    return false;
}

// ---- The row loop ------------------------------------------------------------------------------

bool IsBlankImportRow(const QVector<TSheetCell>& cells)
{
    for (const TSheetCell& cell : cells) {
        if (!cell.Text.trimmed().isEmpty())
            return false;
    }
    return true;
}

QStringList ImportFailureLines(const QVector<TSheetCell>& cells, const QString& prefix, const QString& tail)
{
    const QString second = cells.size() > 1 ? cells[1].Text : QString();
    return {prefix + second + QStringLiteral("\r\n") + tail, ImportSeparatorLine};
}

void RunImportRows(TSheetReader& reader, const std::function<void(int)>& progress,
                   const std::function<void(const QVector<TSheetCell>&)>& row)
{
    const int passes = reader.RowCount();
    int position = 0;
    int blankRows = 0;
    reader.First();
    for (int pass = 0; pass < passes; ++pass) {
        if (progress)
            progress(position);
        ++position;
        if (reader.AtEnd())
            break;
        if (IsBlankImportRow(reader.Cells())) {
            ++blankRows;
            reader.Next();
            if (blankRows >= ImportBlankRowLimit)
                break;
            continue;
        }
        row(reader.Cells());
        reader.Next();
    }
}

// ---- Generated keys ----------------------------------------------------------------------------

TImportKeyMaker::TImportKeyMaker(const QString& connection, const QString& workstationNumber,
                                 const QString& keyColumn, const QStringList& tables)
    : m_connection(connection), m_keyColumn(keyColumn)
{
    const QString digits = workstationNumber.trimmed();
    m_workstation = digits.right(2).rightJustified(2, QLatin1Char('0'));
    for (const QString& t : tables)
        m_tables << checkedTable(t);
    if (SchemaColumnName(m_tables.value(0), keyColumn).isEmpty())
        throw EDatabaseError(QStringLiteral("Unknown key column: ") + keyColumn);
}

void TImportKeyMaker::Start()
{
    m_start = TDialect::ForConnection(m_connection).ServerNow(m_connection);
    m_elapsed.start();
    m_prefix.clear();
}

QString TImportKeyMaker::prefixFor(const QDateTime& time) const
{
    const int second = time.time().msecsSinceStartOfDay() / 1000;
    return m_workstation + time.toString(QStringLiteral("yyMMdd"))
        + QStringLiteral("%1").arg(second, 5, 10, QLatin1Char('0'));
}

int TImportKeyMaker::highestTaken(const QString& prefix) const
{
    int highest = -1;
    QSqlQuery q = openQuery(m_connection);
    for (const QString& table : m_tables) {
        runOrRaise(q,
                   QStringLiteral("SELECT MAX(") + m_keyColumn + QStringLiteral(") FROM ") + table
                       + QStringLiteral(" WHERE ") + m_keyColumn + QStringLiteral(" LIKE ?"),
                   {prefix + QString(RunningDigits, QLatin1Char('_'))});
        if (q.next()) {
            bool ok = false;
            const int taken = VariantToText(q.value(0)).mid(prefix.size()).toInt(&ok, 36);
            if (ok)
                highest = qMax(highest, taken);
        }
        q.finish();
    }
    return highest;
}

QString TImportKeyMaker::Next()
{
    if (!m_elapsed.isValid())
        Start();
    for (;;) {
        const QDateTime now = m_start.addMSecs(m_elapsed.elapsed());
        const QString prefix = prefixFor(now);
        if (prefix != m_prefix) {
            m_prefix = prefix;
            m_next = highestTaken(prefix) + 1;
        }
        if (m_next < RunningLimit)
            return m_prefix + base36(m_next++, RunningDigits);
        // Every number of this second is taken: the next second has them all.
        QThread::msleep(ulong(1001 - now.time().msec()));
    }
}

// ---- The volume import -------------------------------------------------------------------------

namespace {

const QString VolumeFailurePrefix = QStringLiteral("档案记录:");
const QString VolumeFailureTail = QStringLiteral("该档案资料导入过程发生错误，没能导入到临时库中");

// The next volume number of the year over the whole intake table.
int highestVolumeNumber(const QString& connection, const QString& year)
{
    const TDialect dialect = TDialect::ForConnection(connection);
    const QString text = QueryTextValue(connection,
                                        QStringLiteral("SELECT MAX(") + dialect.Substring("ARCHIVE_ID", 5, 10)
                                            + QStringLiteral(") FROM QX_TARCHIVE_MASTER_TABLE WHERE ")
                                            + dialect.Substring("ARCHIVE_ID", 1, 4) + QStringLiteral(" = ?"),
                                        {year});
    const QString digits = (text + QStringLiteral("000000")).left(6);
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : 0;
}

} // namespace

TVolumeImportResult RunVolumeImport(TSheetReader& reader, const TVolumeImportSetup& setup)
{
    TVolumeImportResult result;
    const QString connection = setup.Connection;
    const TDialect dialect = TDialect::ForConnection(connection);

    TTransactionScope scope(connection);
    scope.LockTable(IntakeVolumeTable);
    const QString top = setup.ImportTypeId.left(3);
    if (!ExecSqlOnDatabase(connection,
                           QStringLiteral("DELETE FROM QX_TARCHIVE_MASTER_TABLE WHERE ")
                               + dialect.Substring(QStringLiteral("ARCHIVE_TYPE_ID"), 1, 3) + QStringLiteral(" = ?"),
                           {top}))
        return result;
    result.Cleared = true;

    static const QStringList fixedColumns{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_TYPE_ID"),
                                          QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE"),
                                          QStringLiteral("EDIT_NAME"), QStringLiteral("EDIT_DATE")};
    const QStringList targets = MatchImportColumns(reader.ColumnNames(), setup.Mapping, IntakeVolumeTable,
                                                   fixedColumns);
    const bool numberMapped = targets.contains(QStringLiteral("ARCHIVE_ID"));

    struct TTarget {
        int Column;
        TImportFieldKind Kind;
        int Width;
    };
    QList<TTarget> mapped;
    QStringList columns{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_TYPE_ID"),
                        QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE")};
    if (!numberMapped)
        columns << QStringLiteral("ARCHIVE_ID");
    for (int i = 0; i < targets.size(); ++i) {
        if (targets[i].isEmpty())
            continue;
        int width = 0;
        const TImportFieldKind kind = ImportFieldKindOf(IntakeVolumeTable, targets[i], &width);
        mapped << TTarget{i, kind, width};
        columns << targets[i];
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insertSql = QStringLiteral("INSERT INTO QX_TARCHIVE_MASTER_TABLE (") + columns.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    QSqlQuery insert = openQuery(connection);
    if (!insert.prepare(insertSql))
        throw EDBEngineError(insert.lastError(), insertSql);

    const QString year = setup.WorkDate.left(4);
    int volumeNumber = numberMapped ? 0 : highestVolumeNumber(connection, year);
    const QDate createDate = QDate::fromString(setup.WorkDate, QStringLiteral("yyyy-MM-dd"));
    TImportKeyMaker keys(connection, setup.WorkstationNumber, QStringLiteral("ARCHIVE_RECORD_ID"),
                         {IntakeVolumeTable, QStringLiteral("QX_ARCHIVE_MASTER_TABLE")});
    keys.Start();

    // Rows are written in blocks under one savepoint; a block the database
    // refuses is rolled back and written again row by row, each row under its
    // own savepoint, so only the refused rows are left out.
    struct TPendingRow {
        QVariantList Values; // empty: the row failed its conversions
        QStringList FailureLines;
    };
    std::vector<TPendingRow> pending;
    const int numberIndex = numberMapped ? -1 : 4;
    auto bindAndRun = [&](TPendingRow& row, int number) {
        if (numberIndex >= 0)
            row.Values[numberIndex] = year + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
        for (int i = 0; i < row.Values.size(); ++i)
            insert.bindValue(i, row.Values[i]);
        const bool ok = (numberIndex < 0 || number <= 999999) && insert.exec();
        insert.finish();
        return ok;
    };
    auto flush = [&] {
        bool blockOk = true;
        {
            TTransactionScope block(connection);
            int number = volumeNumber;
            for (TPendingRow& row : pending) {
                if (row.Values.isEmpty())
                    continue;
                if (!bindAndRun(row, ++number)) {
                    blockOk = false;
                    break;
                }
            }
            if (blockOk) {
                block.Commit();
                for (const TPendingRow& row : pending) {
                    if (row.Values.isEmpty())
                        result.Lines << row.FailureLines;
                    else
                        ++result.Imported;
                }
                volumeNumber = number;
            } else {
                block.Rollback();
            }
        }
        if (!blockOk) {
            for (TPendingRow& row : pending) {
                bool ok = false;
                if (!row.Values.isEmpty()) {
                    TTransactionScope one(connection);
                    ok = bindAndRun(row, volumeNumber + 1);
                    if (ok) {
                        one.Commit();
                        ++volumeNumber;
                        ++result.Imported;
                    } else {
                        one.Rollback();
                    }
                }
                if (!ok)
                    result.Lines << row.FailureLines;
            }
        }
        pending.clear();
    };

    RunImportRows(reader, setup.Progress, [&](const QVector<TSheetCell>& cells) {
        TPendingRow row;
        QVariantList values{keys.Next(), setup.ImportTypeId, setup.UserName,
                            createDate.isValid() ? QVariant(createDate) : QVariant(QMetaType(QMetaType::QDate))};
        if (numberIndex >= 0)
            values << QString();
        bool ok = true;
        for (const TTarget& t : mapped) {
            QVariant v;
            if (!ConvertImportCell(cells.value(t.Column), t.Kind, t.Width, &v)) {
                ok = false;
                break;
            }
            values << v;
        }
        if (ok)
            row.Values = std::move(values);
        row.FailureLines = ImportFailureLines(cells, VolumeFailurePrefix, VolumeFailureTail);
        pending.push_back(std::move(row));
        if (int(pending.size()) >= ImportWriteBlock)
            flush();
    });
    flush();
    insert.finish();
    if (!reader.Error().isEmpty()) {
        // The rows after the damage are unknown: nothing is kept.
        return TVolumeImportResult{true, true, 0, {}};
    }
    scope.Commit();
    return result;
}
