#include "ExcelImportUnit.h"
#include "BulkInsertUnit.h"
#include "DialectUnit.h"
#include "NumberFormatUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include "SysRoutinesUnit.h"
#include "TransactionScopeUnit.h"
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace {

// NUMERIC(20,4): sixteen digits before the point.
constexpr double NumberLimit = 1e16;
constexpr int RunningDigits = 3;
constexpr int RunningLimit = 36 * 36 * 36;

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

} // namespace

// ---- Column mappings ---------------------------------------------------------------------------

QList<TExcelMappingPair> ReadExcelMapping(const QString& connection, const QString& mappingTable,
                                          const QString& topTypeId)
{
    QSqlQuery q = ExecStatement(connection,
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
    try {
        ExecStatement(connection, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ?"),
                      {topTypeId});
    } catch (const EDBEngineError&) {
        return TMappingStoreResult::DeleteFailed;
    }
    const QString insert = QStringLiteral("INSERT INTO ") + table
        + QStringLiteral(" (ARCHIVE_TYPE_ID, TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER) VALUES (?, ?, ?, ?)");
    for (int k = 0; k < pairs.size(); ++k)
        ExecStatement(connection, insert, {topTypeId, pairs[k].TableFieldName, pairs[k].ExcelFieldName, k});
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
    // year sep month sep day [blanks h:mm[:ss]], by hand: this runs for every date cell.
    const QStringView t = QStringView(text).trimmed();
    qsizetype i = 0;
    const auto digits = [&](int least, int most, int* value) {
        int n = 0;
        *value = 0;
        while (n < most && i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            *value = *value * 10 + (t[i].unicode() - u'0');
            ++i;
            ++n;
        }
        return n >= least;
    };
    int year = 0, month = 0, day = 0, unused = 0;
    if (!digits(4, 4, &year) || i >= t.size())
        return false;
    const QChar sep = t[i];
    if (sep != u'-' && sep != u'/' && sep != u'.')
        return false;
    ++i;
    if (!digits(1, 2, &month) || i >= t.size() || t[i] != sep)
        return false;
    ++i;
    if (!digits(1, 2, &day))
        return false;
    if (i < t.size()) {
        if (t[i] != u' ')
            return false;
        while (i < t.size() && t[i] == u' ')
            ++i;
        if (!digits(1, 2, &unused) || i >= t.size() || t[i] != u':')
            return false;
        ++i;
        if (!digits(2, 2, &unused))
            return false;
        if (i < t.size()) {
            if (t[i] != u':')
                return false;
            ++i;
            if (!digits(2, 2, &unused))
                return false;
        }
        if (i != t.size())
            return false;
    }
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    if (date)
        *date = d;
    return true;
}

namespace {

// The value a cell gives a field, before it takes its stored form.
struct TFieldValue {
    enum class TKind { Null, Text, Date, Number } Kind = TKind::Null;
    QString Text; // shared with the cell's own string where it has one
    QDate Date;
    double Number = 0;
};

// The day of a date cell: from its serial, or from the text its reader gave it.
bool cellDate(const TSheetCell& cell, QDate* date)
{
    if (cell.Kind == TSheetCellKind::Date && cell.String.isNull()) {
        // The day the cell's text shows, without making the text.
        if (!std::isfinite(cell.Number))
            return false;
        qint64 days = 0;
        int seconds = 0;
        SplitSerial(cell.Number, &days, &seconds);
        *date = SerialDay(days); // invalid for the 29 February 1900 that never was
        return date->isValid();
    }
    return ImportTextToDate(cell.HasUtf8() ? cell.Text() : cell.String, date);
}

// Whether a text goes into a text field of width bytes (any length when width is 0).
bool textFits(QStringView text, int width)
{
    return !text.contains(QChar(0)) && (width <= 0 || GbkByteLength(text) <= width);
}

bool emptyCell(const TSheetCell& cell) { return cell.Kind == TSheetCellKind::Empty || cell.Blank(); }

bool fieldValue(const TSheetCell& cell, TImportFieldKind kind, int width, TFieldValue* value)
{
    switch (kind) {
    case TImportFieldKind::Text: {
        QString text = cell.Kind == TSheetCellKind::Empty ? QString(QLatin1String("")) : cell.Text();
        if (!textFits(text, width))
            return false;
        value->Kind = TFieldValue::TKind::Text;
        value->Text = std::move(text);
        return true;
    }
    case TImportFieldKind::Date: {
        if (cell.Kind != TSheetCellKind::Date && emptyCell(cell)) {
            value->Kind = TFieldValue::TKind::Null;
            return true;
        }
        if (cell.Kind != TSheetCellKind::Date && cell.Kind != TSheetCellKind::Text)
            return false;
        if (!cellDate(cell, &value->Date))
            return false;
        value->Kind = TFieldValue::TKind::Date;
        return true;
    }
    case TImportFieldKind::Number: {
        if (cell.Kind != TSheetCellKind::Number && emptyCell(cell)) {
            value->Kind = TFieldValue::TKind::Null;
            return true;
        }
        double number = 0;
        if (cell.Kind == TSheetCellKind::Number) {
            number = cell.Number;
        } else if (cell.Kind == TSheetCellKind::Text) {
            bool ok = false;
            const QString text = cell.HasUtf8() ? cell.Text() : cell.String;
            number = QLocale::c().toDouble(QStringView(text).trimmed(), &ok);
            if (!ok)
                return false;
        } else {
            return false;
        }
        if (!std::isfinite(number) || std::fabs(number) >= NumberLimit)
            return false;
        value->Kind = TFieldValue::TKind::Number;
        value->Number = number;
        return true;
    }
    }
    return false;
}

} // namespace

bool ConvertImportCell(const TSheetCell& cell, TImportFieldKind kind, int width, QVariant* value)
{
    TFieldValue v;
    if (!fieldValue(cell, kind, width, &v))
        return false;
    switch (v.Kind) {
    case TFieldValue::TKind::Null:
        *value = nullOf(kind);
        break;
    case TFieldValue::TKind::Text:
        *value = std::move(v.Text);
        break;
    case TFieldValue::TKind::Date:
        *value = v.Date;
        break;
    case TFieldValue::TKind::Number:
        *value = v.Number;
        break;
    }
    return true;
}

bool AddImportCell(const TSheetCell& cell, TImportFieldKind kind, int width, TBulkRow& row)
{
    // The usual case, a text cell into a text field: its string goes in as it is, not copied first
    // (a workbook's shared string in its own UTF-8, as the database stores it).
    if (kind == TImportFieldKind::Text && cell.Kind == TSheetCellKind::Text && cell.HasUtf8()) {
        const QByteArrayView utf8 = cell.Utf8Text();
        // No text is longer in GBK than in UTF-8: only a long one is counted.
        if ((width > 0 && utf8.size() > width && GbkByteLengthOfUtf8(utf8) > width) || utf8.contains('\0'))
            return false;
        row.AddUtf8(utf8);
        return true;
    }
    if (kind == TImportFieldKind::Text && cell.Kind == TSheetCellKind::Text) {
        if (!textFits(cell.String, width))
            return false;
        row.AddText(QStringView(cell.String));
        return true;
    }
    TFieldValue v;
    if (!fieldValue(cell, kind, width, &v))
        return false;
    switch (v.Kind) {
    case TFieldValue::TKind::Null:
        row.AddNull();
        break;
    case TFieldValue::TKind::Text:
        row.AddText(v.Text);
        break;
    case TFieldValue::TKind::Date:
        row.AddDate(v.Date);
        break;
    case TFieldValue::TKind::Number:
        row.AddNumber(v.Number);
        break;
    }
    return true;
}

// ---- The row loop ------------------------------------------------------------------------------

bool IsBlankImportRow(const QVector<TSheetCell>& cells)
{
    for (const TSheetCell& cell : cells) {
        if (!cell.Blank())
            return false;
    }
    return true;
}

QStringList ImportFailureLines(const QString& secondText, const QString& prefix, const QString& tail)
{
    return {prefix + secondText + QStringLiteral("\r\n") + tail, ImportSeparatorLine};
}

QStringList ImportFailureLines(const QVector<TSheetCell>& cells, const QString& prefix, const QString& tail)
{
    return ImportFailureLines(cells.size() > 1 ? cells[1].Text() : QString(), prefix, tail);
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
    m_ahead = 0;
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
    for (const QString& table : m_tables) {
        // The range lets the key's index find the second's keys; LIKE alone scans the table.
        QSqlQuery q = ExecStatement(
            m_connection,
            QStringLiteral("SELECT MAX(") + m_keyColumn + QStringLiteral(") FROM ") + table + QStringLiteral(" WHERE ")
                + m_keyColumn + QStringLiteral(" >= ? AND ") + m_keyColumn + QStringLiteral(" <= ? AND ") + m_keyColumn
                + QStringLiteral(" LIKE ?"),
            {prefix + QString(RunningDigits, QLatin1Char('0')), prefix + QString(RunningDigits, QLatin1Char('Z')),
             prefix + QString(RunningDigits, QLatin1Char('_'))});
        if (q.next()) {
            bool ok = false;
            const int taken = VariantToText(q.value(0)).mid(prefix.size()).toInt(&ok, 36);
            if (ok)
                highest = qMax(highest, taken);
        }
    }
    return highest;
}

QString TImportKeyMaker::Next()
{
    return NextView().toString();
}

QStringView TImportKeyMaker::NextView()
{
    if (!m_elapsed.isValid())
        Start();
    for (;;) {
        const qint64 elapsed = m_elapsed.elapsed() + m_ahead;
        // The prefix is only worked out again when its second is over.
        if (m_prefix.isEmpty() || elapsed >= m_prefixUntil) {
            const QDateTime now = m_start.addMSecs(elapsed);
            const QString prefix = prefixFor(now);
            m_prefixUntil = elapsed + (1000 - now.time().msec());
            if (prefix != m_prefix) {
                m_prefix = prefix;
                m_next = highestTaken(prefix) + 1;
            }
        }
        if (m_next < RunningLimit) {
            static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
            const int n = m_next++;
            // Written over the last key: its buffer is kept.
            m_key.truncate(0);
            if (m_key.capacity() <= KeyLength)
                m_key.reserve(KeyLength + 1);
            m_key += m_prefix;
            m_key += QLatin1Char(digits[n / (36 * 36)]);
            m_key += QLatin1Char(digits[(n / 36) % 36]);
            m_key += QLatin1Char(digits[n % 36]);
            return m_key;
        }
        // Every number of this second is taken: go on with the next second's,
        // which are checked the same way, rather than wait for it.
        m_ahead += m_prefixUntil - elapsed;
    }
}

// ---- The volume import -------------------------------------------------------------------------

namespace {

const QString VolumeFailurePrefix = QStringLiteral("档案记录:");
const QString VolumeFailureTail = QStringLiteral("该档案资料导入过程发生错误，没能导入到临时库中");

// The worksheet read on a thread of its own and its rows converted on a few
// more while the caller writes: the passes of the row loop in their order,
// each with its row's values when it had one, handed over in blocks.
template <typename TRow>
class TImportFeed {
public:
    struct TPass {
        int Position = 0;
        bool HasRow = false;
        TRow Row;
        uint32_t FirstCell = 0; // the row's cells in its block's, until converted
    };
    // Fills a row from its cells; the row may be one used before (its buffers are kept).
    using TMake = std::function<void(std::span<const TSheetCell>, TRow&)>;

    TImportFeed(TSheetReader& reader, TMake make)
        : m_make(std::move(make)), m_columns(reader.ColumnCount()), m_convertWhileReading(QThread::idealThreadCount() < 2)
    {
        // By the cores the process may use, not the machine's. With one, the
        // reading thread converts each row as it is read: no cells are copied
        // for a converting thread that would only take turns with it.
        const int cores = QThread::idealThreadCount();
        const int converters = m_convertWhileReading ? 0 : cores < 4 ? 1 : std::min(3, cores / 4);
        m_reader = std::thread([this, &reader] { produce(reader); });
        for (int i = 0; i < converters; ++i)
            m_converters.emplace_back([this] { convert(); });
    }
    ~TImportFeed()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_reader.join();
        for (std::thread& t : m_converters)
            t.join();
    }

    // Rows done with: the converting threads make the next rows in them, so
    // their buffers are not freed and allocated again for every block.
    void Discard(std::vector<TRow>&& rows)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_discarded.push_back(std::move(rows));
        }
        rows.clear();
    }

    // The next block of passes; false at the end. Rethrows what the loop raised.
    bool Next(std::vector<TPass>& block)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] {
            return m_converted.count(m_next) > 0 || m_convertFailed || (m_readDone && m_next >= m_read);
        });
        const auto it = m_converted.find(m_next);
        if (it == m_converted.end() || m_convertFailed) {
            if (m_error)
                std::rethrow_exception(m_error);
            return false;
        }
        std::vector<TPass> done = std::move(block);
        block = std::move(it->second);
        m_converted.erase(it);
        ++m_next;
        // The block before goes back to the reading for another.
        done.clear();
        if (done.capacity() > 0)
            m_sparePasses.push_back(std::move(done));
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

private:
    struct TStopped {};
    static constexpr size_t BlockPasses = 4096;
    static constexpr int BlocksAhead = 3;

    // A block as read: its passes, and the cells of its rows one after another
    // (one array for the block, not one per row), each row's ColumnCount() long.
    struct TBlock {
        std::vector<TPass> Passes;
        std::vector<TSheetCell> Cells;
    };

    void push(TBlock& block)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stop || m_read - m_next < BlocksAhead; });
        if (m_stop)
            throw TStopped();
        if (m_convertWhileReading) {
            m_converted.emplace(m_read++, std::move(block.Passes));
            for (std::vector<TRow>& rows : m_discarded)
                std::move(rows.begin(), rows.end(), std::back_inserter(m_readerSpare));
            m_discarded.clear();
        } else {
            m_toConvert.emplace_back(m_read++, std::move(block));
        }
        block = TBlock();
        if (!m_sparePasses.empty()) {
            block.Passes = std::move(m_sparePasses.back());
            m_sparePasses.pop_back();
        }
        if (!m_spareCells.empty()) {
            block.Cells = std::move(m_spareCells.back());
            m_spareCells.pop_back();
        }
        lock.unlock();
        m_changed.notify_all();
    }

    void produce(TSheetReader& reader)
    {
        TBlock block;
        std::exception_ptr error;
        try {
            RunImportRows(
                reader,
                [&](int position) {
                    if (block.Passes.size() >= BlockPasses)
                        push(block);
                    if (block.Passes.empty()) {
                        block.Passes.reserve(BlockPasses);
                        if (!m_convertWhileReading)
                            block.Cells.reserve(BlockPasses * size_t(m_columns));
                    }
                    block.Passes.push_back(TPass{position, false, TRow(), 0});
                },
                [&](const QVector<TSheetCell>& cells) {
                    TPass& pass = block.Passes.back();
                    pass.HasRow = true;
                    if (m_convertWhileReading) {
                        if (!m_readerSpare.empty()) {
                            pass.Row = std::move(m_readerSpare.back());
                            m_readerSpare.pop_back();
                        }
                        m_make(std::span<const TSheetCell>(cells.constData(), size_t(cells.size())), pass.Row);
                        return;
                    }
                    pass.FirstCell = uint32_t(block.Cells.size());
                    const qsizetype n = std::min<qsizetype>(cells.size(), m_columns);
                    block.Cells.insert(block.Cells.end(), cells.cbegin(), cells.cbegin() + n);
                    block.Cells.resize(block.Cells.size() + size_t(m_columns - n));
                });
            if (!block.Passes.empty())
                push(block);
        } catch (const TStopped&) {
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_readDone = true;
            if (error)
                m_error = error;
        }
        m_changed.notify_all();
    }

    void convert()
    {
        std::vector<TRow> spare; // rows to make the next ones in
        for (;;) {
            std::pair<int, TBlock> job;
            std::vector<std::vector<TRow>> discarded;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || !m_toConvert.empty() || m_readDone; });
                if (m_stop || (m_toConvert.empty() && m_readDone))
                    return;
                job = std::move(m_toConvert.front());
                m_toConvert.pop_front();
                discarded.swap(m_discarded);
            }
            for (std::vector<TRow>& rows : discarded)
                std::move(rows.begin(), rows.end(), std::back_inserter(spare));
            discarded.clear();
            try {
                const std::span<const TSheetCell> cells(job.second.Cells);
                for (TPass& pass : job.second.Passes) {
                    if (!pass.HasRow)
                        continue;
                    if (!spare.empty()) {
                        pass.Row = std::move(spare.back());
                        spare.pop_back();
                    }
                    m_make(cells.subspan(pass.FirstCell, size_t(m_columns)), pass.Row);
                }
                job.second.Cells.clear();
            } catch (...) {
                // The whole import is abandoned with it.
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_convertFailed = true;
                    m_error = std::current_exception();
                }
                m_changed.notify_all();
                return;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_converted.emplace(job.first, std::move(job.second.Passes));
                m_spareCells.push_back(std::move(job.second.Cells));
            }
            m_changed.notify_all();
        }
    }

    TMake m_make;
    int m_columns = 0;
    const bool m_convertWhileReading;
    std::vector<TRow> m_readerSpare; // the reading thread's rows to make the next ones in
    std::thread m_reader;
    std::vector<std::thread> m_converters;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<int, TBlock>> m_toConvert;
    std::map<int, std::vector<TPass>> m_converted;
    std::vector<std::vector<TRow>> m_discarded;
    // Emptied blocks' arrays, for the reading to fill again.
    std::vector<std::vector<TPass>> m_sparePasses;
    std::vector<std::vector<TSheetCell>> m_spareCells;
    int m_read = 0; // blocks read so far
    int m_next = 0; // the block the caller takes next
    bool m_stop = false;
    bool m_readDone = false;
    bool m_convertFailed = false;
    std::exception_ptr m_error;
};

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
    const TSqlFragment ofTop = BuildTypeIdCondition(top, 0, {}, connection);
    if (!ExecSqlOnDatabase(connection, QStringLiteral("DELETE FROM QX_TARCHIVE_MASTER_TABLE WHERE") + ofTop.Sql,
                           ofTop.Values))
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
    TBulkInsert insert(connection, IntakeVolumeTable, columns);
    if (!insert.ErrorText().isEmpty())
        throw EDBEngineError(insert.ErrorText());

    const QString year = setup.WorkDate.left(4);
    int volumeNumber = numberMapped ? 0 : highestVolumeNumber(connection, year);
    const QDate createDate = QDate::fromString(setup.WorkDate, QStringLiteral("yyyy-MM-dd"));
    TImportKeyMaker keys(connection, setup.WorkstationNumber, QStringLiteral("ARCHIVE_RECORD_ID"),
                         {IntakeVolumeTable, QStringLiteral("QX_ARCHIVE_MASTER_TABLE")});
    keys.Start();

    // Rows are written in blocks, each under one savepoint; a block the
    // database refuses is rolled back and written again row by row, so only
    // the refused rows are left out (each under a savepoint of its own on
    // PostgreSQL; a refused single-row insert leaves nothing on SQLite). A
    // block is sent as soon as its rows are made and finished only when the
    // next block is at hand, so the database writes it while the sheet is
    // read; meanwhile nothing else runs on the connection (the keys' queries
    // and the progress come before a block is sent).
    struct TPendingRow {
        TBulkRow Values; // empty: the row failed its conversions
        TSheetCell Second; // the second column's cell, for the failure lines
    };
    std::vector<TPendingRow> pending;
    std::vector<const TBulkRow*> sent;
    std::optional<TTransactionScope> block;
    bool blockSent = false;
    int blockNumber = 0; // the volume number of the block's last row
    const int numberIndex = numberMapped ? -1 : 4;
    const auto numberText = [&](int number) {
        return year + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
    };
    const auto setNumber = [&](TPendingRow& row, int number) { row.Values.SetText(numberIndex, numberText(number)); };
    const auto failed = [&](const TPendingRow& row) {
        result.Lines << ImportFailureLines(row.Second.Text(), VolumeFailurePrefix, VolumeFailureTail);
    };
    // A block left sent when something is raised is ended before its savepoint is rolled back.
    struct TEndSent {
        TBulkInsert& Insert;
        ~TEndSent() { Insert.FinishBlock(); }
    } endSent{insert};
    std::function<void(std::vector<TPendingRow>&&)> discard;
    const bool rowsAtomic = dialect.IsSQLite();
    const auto send = [&] {
        block.emplace(connection);
        sent.clear();
        int number = volumeNumber;
        for (TPendingRow& row : pending) {
            if (row.Values.IsEmpty())
                continue;
            if (numberIndex >= 0)
                setNumber(row, ++number);
            sent.push_back(&row.Values);
        }
        blockNumber = number;
        blockSent = (numberIndex < 0 || number <= 999999) && (sent.empty() || insert.SendBlock(sent));
        if (!blockSent && insert.TransactionLost())
            throw EDBEngineError(insert.ErrorText());
    };
    const auto finish = [&] {
        if (!block)
            return;
        const bool blockOk = blockSent && (sent.empty() || insert.FinishBlock());
        if (!blockOk && insert.TransactionLost())
            throw EDBEngineError(insert.ErrorText());
        if (blockOk) {
            block->Commit();
            block.reset();
            for (const TPendingRow& row : pending) {
                if (row.Values.IsEmpty())
                    failed(row);
                else
                    ++result.Imported;
            }
            volumeNumber = blockNumber;
        } else {
            block->Rollback();
            block.reset();
            for (TPendingRow& row : pending) {
                bool ok = false;
                if (!row.Values.IsEmpty() && (numberIndex < 0 || volumeNumber < 999999)) {
                    if (numberIndex >= 0)
                        setNumber(row, volumeNumber + 1);
                    std::optional<TTransactionScope> one;
                    if (!rowsAtomic)
                        one.emplace(connection);
                    ok = insert.Insert(row.Values);
                    if (ok) {
                        if (one)
                            one->Commit();
                        ++volumeNumber;
                        ++result.Imported;
                    } else if (one) {
                        one->Rollback();
                    } else if (insert.TransactionLost()) {
                        throw EDBEngineError(insert.ErrorText());
                    }
                }
                if (!ok)
                    failed(row);
            }
        }
        if (discard)
            discard(std::move(pending));
        pending.clear();
    };

    // The values every row begins with (the key and the volume number set later), made once.
    TBulkRow head;
    insert.StartRow(head);
    head.AddNull();
    head.AddText(setup.ImportTypeId);
    head.AddText(setup.UserName);
    head.AddDate(createDate);
    if (numberIndex >= 0)
        head.AddNull();

    // The reading and the conversions run ahead on their own threads; the keys,
    // the progress and the writes stay here, in the passes' order.
    {
        TImportFeed<TPendingRow> feed(reader, [&](std::span<const TSheetCell> cells, TPendingRow& row) {
            // Each value in its stored form, once; the key (and the volume number) come when the row is written.
            TBulkRow& values = row.Values;
            insert.StartRow(values);
            values.Append(head);
            static const TSheetCell noCell;
            for (const TTarget& t : mapped) {
                if (!AddImportCell(size_t(t.Column) < cells.size() ? cells[size_t(t.Column)] : noCell, t.Kind, t.Width,
                                   values)) {
                    insert.StartRow(values);
                    break;
                }
            }
            row.Second = cells.size() > 1 ? cells[1] : TSheetCell();
        });
        discard = [&feed](std::vector<TPendingRow>&& rows) { feed.Discard(std::move(rows)); };
        std::vector<TImportFeed<TPendingRow>::TPass> passes;
        while (feed.Next(passes)) {
            finish();
            for (auto& pass : passes) {
                if (setup.Progress)
                    setup.Progress(pass.Position);
                if (!pass.HasRow)
                    continue;
                // Every row takes a key, a failed one too.
                const QStringView key = keys.NextView();
                if (!pass.Row.Values.IsEmpty())
                    pass.Row.Values.SetText(0, key);
                pending.push_back(std::move(pass.Row));
            }
            if (!pending.empty())
                send();
        }
        finish();
        discard = nullptr;
    }

    if (!reader.Error().isEmpty()) {
        // The rows after the damage are unknown: nothing is kept.
        return TVolumeImportResult{true, true, 0, {}};
    }
    scope.Commit();
    return result;
}
