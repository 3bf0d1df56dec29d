// TQXRowSet: reading a record set's rows in blocks, on pooled reading connections.
#include "QXRowSetUnit.h"
#include "DialectUnit.h"
#include "QXFun.h"
#include "TextOrderUnit.h"
#include "TransactionScopeUnit.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <climits>

namespace {

// ---- Reading connections -------------------------------------------------
//
// On PostgreSQL a result that is read row by row blocks its connection: any
// other statement on it throws the unread rows away. A record set that keeps
// reading as the grid scrolls therefore reads on a connection of its own,
// cloned from the program's one connection. The reading connections of a
// thread are kept and handed to the next record set, their settings applied
// once: opening one costs more than the first screen's statement.

struct TReaderSlot {
    QString mainName;
    QString name;
    QString signature;
    qint64 backendPid = 0; // for cancelling a result that is given up
    bool busy = false;
};

// Connections belong to the thread that made them: each thread has its own pool.
QList<TReaderSlot>& readerSlots()
{
    thread_local QList<TReaderSlot> list;
    return list;
}

QString connectionSignature(const QSqlDatabase& db)
{
    return db.driverName() + QLatin1Char('|') + db.hostName() + QLatin1Char('|') + QString::number(db.port())
        + QLatin1Char('|') + db.databaseName() + QLatin1Char('|') + db.userName();
}

void dropReader(const QString& name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString acquireReader(const QString& mainName)
{
    const QSqlDatabase main = QSqlDatabase::database(mainName, false);
    const QString signature = connectionSignature(main);
    auto& pool = readerSlots();
    for (int i = pool.size() - 1; i >= 0; --i) {
        TReaderSlot& slot = pool[i];
        if (slot.mainName != mainName || slot.busy)
            continue;
        if (slot.signature == signature && QSqlDatabase::database(slot.name, false).isOpen()) {
            slot.busy = true;
            return slot.name;
        }
        dropReader(slot.name);
        pool.removeAt(i);
    }
    static std::atomic<int> counter{0};
    const QString name = mainName + QStringLiteral("#reader%1").arg(++counter);
    qint64 pid = 0;
    {
        QSqlDatabase clone = QSqlDatabase::cloneDatabase(main, name);
        if (!clone.open()) {
            clone = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return QString();
        }
        QSqlQuery q(clone);
        if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
            pid = q.value(0).toLongLong();
    }
    PrepareOpenedConnection(name);
    pool.append(TReaderSlot{mainName, name, signature, pid, true});
    return name;
}

// A reader whose result was read to its end goes back to the pool. One with
// rows still waiting has its statement cancelled, so that the rest need not
// come over the wire, and goes back too; when the cancel cannot be asked for,
// it is closed, because draining the rows could take seconds.
// *query is the reader's statement: it is finished here.
void releaseReader(const QString& name, bool drained, std::unique_ptr<QSqlQuery>* query)
{
    auto& pool = readerSlots();
    for (int i = 0; i < pool.size(); ++i) {
        if (pool[i].name != name)
            continue;
        bool keep = drained;
        if (!drained && pool[i].backendPid > 0) {
            QSqlQuery cancel(QSqlDatabase::database(pool[i].mainName, false));
            keep = cancel.exec(QStringLiteral("SELECT pg_cancel_backend(%1)").arg(pool[i].backendPid));
        }
        if (!keep && query && *query) {
            // Closing the connection first ends the result without reading it out.
            dropReader(name);
            pool.removeAt(i);
            query->reset();
            return;
        }
        if (query && *query) {
            (*query)->finish();
            query->reset();
        }
        if (keep)
            pool[i].busy = false;
        else {
            dropReader(name);
            pool.removeAt(i);
        }
        return;
    }
    if (query && *query) {
        (*query)->finish();
        query->reset();
    }
}


int defaultDisplayWidth(QMetaType::Type type, int length)
{
    if (TQXRowSet::IsTextType(type))
        return length > 0 ? length : 20;
    switch (type) {
    case QMetaType::Bool:
        return 5;
    case QMetaType::QDateTime:
        return 19;
    default:
        return 10;
    }
}

} // namespace

TQXRowSet::TQXRowSet(TQXRowSetListener* listener) : m_listener(listener) {}

TQXRowSet::~TQXRowSet()
{
    endReading(m_allRead);
}

void TQXRowSet::SetFastFirstBlock(bool on, const QString& keyField)
{
    m_fastFirst = on;
    m_fastKey = on ? keyField : QString();
}

void TQXRowSet::clearRowsAndFields()
{
    m_countedRows = -1;
    m_localChanges = 0;
    m_rows.clear();
    m_fields.clear();
    m_fieldIndex.clear();
}

void TQXRowSet::Open(int firstBlock)
{
    clearRowsAndFields();
    try {
        bool inBlocks = true;
        openReader(firstBlock, &inBlocks);
        const bool limited = m_fastFirst && inBlocks;
        m_allRead = false;
        m_readFromDb = 0;
        m_consumed = 0;
        m_readRetried = false;
        m_continuationPending = false;
        FetchBlock(inBlocks ? firstBlock : INT_MAX);
        // A full first block means there may be more: read on where it ended.
        if (limited && !m_allRead) {
            while (m_reader->next())
                ++m_consumed;
            endReading(true);
            m_continuationPending = true;
            m_allRead = false;
        }
        m_blockRows = firstBlock;
    } catch (...) {
        endReading(false);
        clearRowsAndFields();
        throw;
    }
}

void TQXRowSet::openReader(int firstBlock, bool* inBlocks)
{
    QSqlDatabase main = QSqlDatabase::database(m_databaseName, false);
    if (!main.isOpen())
        throw EDBEngineError(QSqlError(QStringLiteral("Database not open"), m_databaseName, QSqlError::ConnectionError),
                             m_sql);
    RequireSingleStatement(m_sql);
    QString connection = m_databaseName;
    if (TDialect::ForDriver(main.driverName()).IsPostgres()) {
        // Inside a transaction that has written, only this connection sees the
        // rows. Transactions are begun only by the scope, so without one there is nothing to ask.
        bool ownWrites = TTransactionScope::Active(m_databaseName);
        if (ownWrites) {
            QSqlQuery probe(main);
            if (probe.exec(QStringLiteral("SELECT txid_current_if_assigned()")) && probe.next())
                ownWrites = !probe.value(0).isNull();
        }
        const QString reader = ownWrites ? QString() : acquireReader(m_databaseName);
        if (reader.isEmpty()) {
            *inBlocks = false;
        } else {
            connection = reader;
            m_readerConnection = reader;
        }
    }
    m_reader = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection, false));
    m_reader->setForwardOnly(true);
    // NUMERIC values come back as their exact decimal text.
    m_reader->setNumericalPrecisionPolicy(QSql::HighPrecision);
    const QString sql = orderedSql();
    const bool limited = m_fastFirst && *inBlocks;
    if (!execReader(limited ? sql + QStringLiteral(" LIMIT %1").arg(firstBlock) : sql)) {
        const QSqlError error = m_reader->lastError();
        endReading(false);
        throw EDBEngineError(error, m_sql);
    }
    const QSqlRecord record = m_reader->record();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        TQXFieldInfo info;
        QString name = f.name().toUpper();
        for (int n = 1; m_fieldIndex.contains(name); ++n)
            name = f.name().toUpper() + QStringLiteral("_%1").arg(n);
        info.Name = name;
        info.Type = QMetaType::Type(f.metaType().id());
        info.Length = f.length();
        info.DisplayLabel = name;
        info.DisplayWidth = defaultDisplayWidth(info.Type, info.Length);
        info.Tag = m_fieldTags.value(name, 0);
        m_fieldIndex.insert(name, int(m_fields.size()));
        m_fields.push_back(info);
    }
}

bool TQXRowSet::execReader(const QString& sql)
{
    m_consumed = 0;
    if (m_sqlValues.isEmpty())
        return m_reader->exec(sql);
    if (!m_reader->prepare(sql))
        return false;
    for (const QVariant& v : m_sqlValues)
        m_reader->addBindValue(v);
    return m_reader->exec();
}

void TQXRowSet::startContinuation()
{
    m_continuationPending = false;
    // Start a little before the end of the first block so that rows deleted
    // meanwhile do not push unread ones out of reach; those already held are
    // recognised by their key and stepped over.
    const int keyColumn = m_fastKey.isEmpty() ? -1 : int(m_fieldIndex.value(m_fastKey.toUpper(), -1));
    const qint64 margin = keyColumn >= 0 ? qMin<qint64>(64, m_readFromDb) : 0;
    const qint64 offset = m_readFromDb - margin;
    m_heldKeys.clear();
    if (keyColumn >= 0)
        for (qsizetype i = 0; i < qsizetype(m_rows.size()); ++i)
            m_heldKeys.insert(m_rows.Value(size_t(i), keyColumn).toString());
    QSqlDatabase db = QSqlDatabase::database(m_databaseName, false);
    QString connection = m_databaseName;
    if (TDialect::ForDriver(db.driverName()).IsPostgres()) {
        const QString reader = acquireReader(m_databaseName);
        if (!reader.isEmpty()) {
            connection = reader;
            m_readerConnection = reader;
        }
    }
    m_reader = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection, false));
    m_reader->setForwardOnly(true);
    m_reader->setNumericalPrecisionPolicy(QSql::HighPrecision);
    const QString tail = TDialect::ForDriver(db.driverName()).IsPostgres() ? QStringLiteral(" OFFSET %1").arg(offset)
                                                                           : QStringLiteral(" LIMIT -1 OFFSET %1").arg(offset);
    m_allRead = false;
    m_readRetried = false;
    if (!execReader(orderedSql() + tail)) {
        const QSqlError error = m_reader->lastError();
        endReading(false);
        throw EDBEngineError(error, m_sql);
    }
}

// The statement as it runs: its text columns sorted in the lists' order. The
// first block and the rest are read by this same text, so they agree.
QString TQXRowSet::orderedSql() const
{
    return InTextOrder(m_sql, TDialect::ForConnection(m_databaseName));
}

bool TQXRowSet::FetchBlock(int count)
{
    // A jump deep into a long list reads no rows on the way there.
    if (!m_window && count > 4 * qMax(1, m_blockRows) && count != INT_MAX && windowable())
        startWindow();
    if (m_window) {
        if (!m_window->CanReadMore())
            return false;
        const qint64 before = m_window->Size();
        // Far past the rows known of (a jump deep into the list): every row gets its position.
        if (count > m_window->NearRows())
            m_window->SetTotal(countedRows());
        else
            m_window->ReadMore();
        return m_window->Size() > before;
    }
    if (m_continuationPending)
        startContinuation();
    if (m_allRead || !m_reader)
        return false;
    const int keyColumn =
        m_heldKeys.isEmpty() || m_fastKey.isEmpty() ? -1 : int(m_fieldIndex.value(m_fastKey.toUpper(), -1));
    const int n = int(m_fields.size());
    std::vector<QVariantList> block;
    while (int(block.size()) < count) {
        if (m_reader->next()) {
            ++m_consumed;
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row.append(m_reader->value(i));
            if (keyColumn >= 0 && m_heldKeys.remove(row[keyColumn].toString()))
                continue;
            block.push_back(std::move(row));
            continue;
        }
        const QSqlError error = m_reader->lastError();
        if (error.type() == QSqlError::NoError) {
            endReading(true);
            break;
        }
        // The statement was interrupted (a rollback on the same connection, a
        // lost link): run it once more and step over the rows already held.
        if (m_readRetried) {
            endReading(false);
            throw EDBEngineError(error, m_sql);
        }
        m_readRetried = true;
        const qint64 skip = m_consumed;
        const QString statement = m_reader->lastQuery();
        m_reader->finish();
        bool ok = m_sqlValues.isEmpty() ? m_reader->exec(statement) : m_reader->exec();
        for (qint64 i = 0; ok && i < skip; ++i)
            ok = m_reader->next();
        if (!ok) {
            const QSqlError again = m_reader->lastError();
            endReading(false);
            throw EDBEngineError(again, m_sql);
        }
    }
    if (block.empty())
        return false;
    const int first = int(m_rows.size());
    if (m_listener)
        m_listener->RowsAboutToBeRead(first, first + int(block.size()) - 1);
    for (auto& row : block)
        m_rows.push_back(std::move(row));
    m_readFromDb += qint64(block.size());
    if (m_listener)
        m_listener->RowsRead();
    // Past the window's size the list goes on windowed.
    if (qint64(m_rows.size()) > WindowRows && windowable())
        startWindow();
    return true;
}

void TQXRowSet::endReading(bool drained)
{
    if (!m_readerConnection.isEmpty()) {
        releaseReader(m_readerConnection, drained || !m_reader, &m_reader);
    } else {
        if (m_reader)
            m_reader->finish();
        m_reader.reset();
    }
    m_readerConnection.clear();
    m_allRead = true;
    m_continuationPending = false;
    m_heldKeys.clear();
}

void TQXRowSet::Close()
{
    endReading(m_allRead);
    m_window.reset();
    m_wantedFirst = m_wantedLast = -1;
    clearRowsAndFields();
    m_current = -1;
    m_bof = m_eof = true;
}

void TQXRowSet::FetchAll()
{
    if (m_window) {
        // Every row gets its position; the rows themselves are read when asked for.
        // Every row gets its position: the gaps are read through, the rows
        // themselves dropped again as the window moves on.
        m_window->ReadEnd();
        while (m_window->CanReadMore())
            m_window->ReadMore();
        return;
    }
    // A long list is read block by block, so that it goes windowed once it has grown past the window.
    const bool inBlocks = windowable();
    while (!m_allRead && !m_window)
        FetchBlock(inBlocks ? qMax(1, m_blockRows) : INT_MAX);
    if (m_window)
        FetchAll();
}

QStringList TQXRowSet::ListedTextsFromDatabase(int field) const
{
    QStringList texts;
    QSqlQuery q = ExecStatement(m_databaseName,
                                QStringLiteral("SELECT QX_LISTED.") + m_fields[size_t(field)].Name
                                    + QStringLiteral(" FROM (") + orderedSql() + QStringLiteral(") QX_LISTED"),
                                m_sqlValues);
    while (q.next())
        texts << q.value(0).toString();
    return texts;
}

qint64 TQXRowSet::TotalRecordCount()
{
    if (m_window) {
        if (!m_window->SizeKnown())
            // Counted: every row has its position from now on.
            m_window->SetTotal(countedRows());
        return m_window->Size();
    }
    if (!Reading())
        return RowCount();
    return countedRows() + (RowCount() - m_readFromDb);
}

void TQXRowSet::ReleaseReaderConnections(const QString& databaseName)
{
    auto& pool = readerSlots();
    for (int i = pool.size() - 1; i >= 0; --i) {
        if (pool[i].busy || (!databaseName.isEmpty() && pool[i].mainName != databaseName))
            continue;
        dropReader(pool[i].name);
        pool.removeAt(i);
    }
}

// ---- Fields and cursor --------------------------------------------------------

const TQXFieldInfo& TQXRowSet::FieldInfo(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw ERangeError(QStringLiteral("Range check error"));
    return m_fields[size_t(index)];
}

TQXFieldInfo& TQXRowSet::FieldInfo(int index)
{
    if (index < 0 || index >= FieldCount())
        throw ERangeError(QStringLiteral("Range check error"));
    return m_fields[size_t(index)];
}

QStringList TQXRowSet::FieldNames() const
{
    QStringList out;
    for (const TQXFieldInfo& f : m_fields)
        out << f.Name;
    return out;
}

void TQXRowSet::SetFieldTag(const QString& name, int tag)
{
    m_fieldTags.insert(name, tag);
    const int index = FieldIndex(name);
    if (index >= 0)
        m_fields[size_t(index)].Tag = tag;
}

int TQXRowSet::PlaceCursor(int row)
{
    const int last = RowCount() - 1;
    row = qBound(-1, row, last);
    if (row < 0 && last >= 0)
        row = 0;
    SetCurrent(row);
    m_bof = m_eof = IsEmpty();
    return row;
}

// ---- The windowed list ----------------------------------------------------------

void TQXRowSet::startWindow()
{
    // The statement reading on (if any) is given up: the window reads by blocks of its own.
    endReading(false);
    std::vector<QVariantList> rows;
    rows.reserve(m_rows.size());
    for (size_t r = 0; r < m_rows.size(); ++r)
        rows.push_back(m_rows.Row(r));
    m_rows.clear();
    m_window = std::make_unique<TRowWindow>();
    m_window->BlockRows = qMax(1, m_blockRows);
    m_window->MaxResidentRows = qMax<qint64>(WindowRows, 4 * qint64(m_window->BlockRows));
    m_window->Begin({m_databaseName, orderedSql(), m_sqlValues, FieldNames(), m_fastKey.section(QLatin1Char('.'), -1).toUpper()},
                    std::move(rows), true);
    m_window->SetListener(&m_windowEvents);
    m_allRead = false;
    m_continuationPending = false;
}

qint64 TQXRowSet::countedRows()
{
    if (m_countedRows < 0)
        m_countedRows = countFromDatabase();
    return m_countedRows;
}

qint64 TQXRowSet::countFromDatabase() const
{
    return qint64(QueryNumberValue(m_databaseName, CountSql(), m_sqlValues));
}

void TQXRowSet::ensureHeld(int row) const
{
    if (!m_window->Resident(row))
        m_window->Ensure(row);
}

bool TQXRowSet::AllRead() const
{
    if (m_window)
        return m_window->SizeKnown() && m_window->ResidentRows() == m_window->Size();
    return m_allRead;
}

bool TQXRowSet::CanReadMore() const { return m_window ? m_window->CanReadMore() : !m_allRead; }

bool TQXRowSet::Reading() const
{
    if (m_window)
        return !AllRead();
    return !m_allRead && (m_reader || m_continuationPending);
}

void TQXRowSet::ReadToEnd()
{
    if (!m_window && windowable())
        startWindow();
    if (m_window) {
        m_window->ReadEnd();
        if (!m_window->SizeKnown() && m_countedRows >= 0)
            m_window->SetTotal(m_countedRows);
    } else {
        FetchAll();
    }
}

int TQXRowSet::FindFirst(const TSqlFragment& condition, const std::function<bool(int row)>& matches)
{
    // A statement that failed would spoil a transaction; inside one the rows are compared here.
    if (condition.IsEmpty() || TTransactionScope::Active(m_databaseName))
        return -2;
    if (!m_window) {
        if (!windowable())
            return -2;
        for (int r = 0; r < int(m_rows.size()); ++r)
            if (matches(r))
                return r;
        startWindow();
    }
    const TListOrder& order = m_window->Order();
    const int key = order.KeyField();
    if (!order.Keyset() || key < 0)
        return -2;
    const QList<QPair<qint64, qint64>> runs = m_window->HeldRuns();
    // The rows held from the start first, as they are held.
    if (!runs.isEmpty() && runs.first().first == 0)
        for (qint64 r = 0; r < runs.first().second; ++r)
            if (matches(int(r)))
                return int(r);
    QVariantList found;
    QList<qint64> counts;
    try {
        const TSqlFragment first = order.Matching(condition) + QStringLiteral(" LIMIT 1");
        QSqlQuery q = ExecStatement(m_databaseName, first.Sql, first.Values, TNumberReading::Exact);
        if (q.next())
            for (int i = 0; i < FieldCount(); ++i)
                found << q.value(i);
        q.finish();
        if (!found.isEmpty() && m_window->PositionOfKey(found.value(key)) < 0)
            for (const TSqlFragment& part : order.CountsBefore(found))
                counts << qint64(QueryNumberValue(m_databaseName, part.Sql, part.Values));
    } catch (const EDBEngineError&) {
        return -2;
    }
    // Where the database's first match stands: held, or after the rows counted before it.
    qint64 at = -1;
    if (!found.isEmpty()) {
        at = m_window->PositionOfKey(found.value(key));
        if (at < 0) {
            if (!m_window->SizeKnown())
                m_window->SetTotal(countedRows());
            at = 0;
            for (const qint64 n : counts)
                at += n;
        }
    }
    // A held row before it that matches as it is held comes first.
    for (const QPair<qint64, qint64>& run : m_window->HeldRuns())
        for (qint64 r = run.first; r < run.first + run.second && (at < 0 || r < at); ++r)
            if (matches(int(r)))
                return int(r);
    if (found.isEmpty())
        return -1;
    if (!m_window->Resident(at) && !m_window->PlaceRow(at, found))
        return -2;
    return matches(int(at)) ? int(at) : -2;
}

void TQXRowSet::NoteRowCount(qint64 rows)
{
    m_countedRows = rows;
    // Every row gets its position: the grid's scroll bar spans the whole list.
    if (!m_window && windowable() && rows > qint64(m_rows.size()))
        startWindow();
    if (m_window && !m_window->SizeKnown())
        m_window->SetTotal(rows);
}

bool TQXRowSet::CountWanted() const
{
    if (m_countedRows >= 0)
        return false;
    return m_window ? !m_window->SizeKnown() : windowable();
}

QString TQXRowSet::CountSql() const
{
    return QStringLiteral("SELECT COUNT(*) FROM (") + WithoutTrailingOrder(m_sql) + QStringLiteral(") QX_COUNT");
}

bool TQXRowSet::windowable() const
{
    // Rows added or removed here would stand between the rows read: the list stays as it is.
    return WindowRows > 0 && m_fastFirst && !m_fastKey.isEmpty() && !m_allRead && m_readFromDb == qint64(m_rows.size())
        && !m_rows.empty();
}

QVariantList TQXRowSet::Row(int row) const
{
    if (!m_window)
        return m_rows.Row(size_t(row));
    ensureHeld(row);
    return m_window->Row(row);
}

QVariant TQXRowSet::Value(int row, int field) const
{
    if (!m_window)
        return m_rows.Value(size_t(row), field);
    ensureHeld(row);
    return m_window->Value(row, field);
}

bool TQXRowSet::Want(int row) const
{
    if (!m_window)
        return false;
    const bool first = m_wantedFirst < 0;
    m_wantedFirst = first ? row : qMin(m_wantedFirst, row);
    m_wantedLast = first ? row : qMax(m_wantedLast, row);
    return first;
}

void TQXRowSet::LoadWanted() const
{
    const int from = m_wantedFirst;
    const int to = m_wantedLast;
    m_wantedFirst = m_wantedLast = -1;
    if (!m_window || from < 0)
        return;
    for (int r = from; r <= to && r < RowCount(); ++r)
        if (!m_window->Resident(r))
            m_window->Ensure(r);
}

void TQXRowSet::SetRow(int row, const QVariantList& values)
{
    if (m_window)
        m_window->SetRow(row, values);
    else
        m_rows.SetRow(size_t(row), values);
}

void TQXRowSet::AppendRow(const QVariantList& values)
{
    m_countedRows = -1;
    ++m_localChanges;
    if (m_window)
        m_window->InsertRow(m_window->Size(), values);
    else
        m_rows.push_back(values);
}

void TQXRowSet::InsertRow(int row, const QVariantList& values)
{
    m_countedRows = -1;
    ++m_localChanges;
    if (!m_window) {
        m_rows.insert(m_rows.begin() + row, values);
        return;
    }
    // A row put back where it stood: its neighbour's block is read if it went.
    if (row < m_window->Size() && !m_window->Resident(row))
        m_window->Ensure(row);
    m_window->InsertRow(row, values);
}

void TQXRowSet::EraseRow(int row)
{
    m_countedRows = -1;
    ++m_localChanges;
    if (!m_window) {
        m_rows.erase(m_rows.begin() + row);
        return;
    }
    ensureHeld(row);
    m_window->EraseRow(row);
}

void TQXRowSet::TWindowEvents::RowsInserting(qint64 at, qint64 count)
{
    if (m_rows->m_listener)
        m_rows->m_listener->RowsAboutToBeRead(int(at), int(at + count - 1));
    if (m_rows->m_current >= at)
        m_rows->m_current += int(count);
}

void TQXRowSet::TWindowEvents::RowsInserted()
{
    if (m_rows->m_listener)
        m_rows->m_listener->RowsRead();
}

void TQXRowSet::TWindowEvents::RowsRemoving(qint64 at, qint64 count)
{
    if (m_rows->m_listener)
        m_rows->m_listener->RowsAboutToBeRemoved(int(at), int(at + count - 1));
    if (m_rows->m_current >= at + count)
        m_rows->m_current -= int(count);
    else if (m_rows->m_current >= at)
        m_rows->m_current = int(at);
}

void TQXRowSet::TWindowEvents::RowsRemoved()
{
    if (m_rows->m_listener)
        m_rows->m_listener->RowsRemoved();
}

void TQXRowSet::TWindowEvents::RowsRead(qint64 at, qint64 count)
{
    if (m_rows->m_listener)
        m_rows->m_listener->RowsChanged(int(at), int(at + count - 1));
}

QString TQXRowSet::FieldText(const QVariant& value, QMetaType::Type type)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Exact decimals arrive as text; they are shown in their shortest form.
    if ((type == QMetaType::Double || type == QMetaType::Float) && value.typeId() == QMetaType::QString)
        return TrimDecimalText(value.toString());
    return VariantToText(value);
}
