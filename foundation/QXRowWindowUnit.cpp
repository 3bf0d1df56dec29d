/*
 * Keeps a long list as blocks of held rows with gaps between them: gap i lies before block i, and
 * the gap numbered m_blocks.size() ends the list. Lookups walk gaps and blocks to turn a position
 * into one of the two. A missing position goes through readGap, which picks a statement, filters
 * out rows already held, tells the listener how positions shift, splits the gap around a new block
 * and then trims old blocks. Begin has to come first, since it sets the order that reads and keys
 * depend on.
 */
#include "QXRowWindowUnit.h"
#include "QXFun.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

TRowWindow::TRowWindow() = default;
TRowWindow::~TRowWindow() = default;

void TRowWindow::Clear()
{
    m_blocks.clear();
    m_gapAfter = 0;
    m_openAfter = false;
    m_keys.clear();
    m_pinned = -1;
    m_lastBlock = -1;
    m_statements = 0;
}

void TRowWindow::Begin(const TListing& listing, std::vector<QVariantList> firstRows, bool more)
{
    Clear();
    m_listing = listing;
    m_order = TListOrder(listing.Sql, listing.Values, listing.FieldNames, listing.KeyField,
                         TDialect::ForConnection(listing.Connection).Kind());
    // m_order must be set by now, because insertBlock files the rows under their keys through it.
    // An empty first read makes no block, so the list is then just its end gap.
    if (!firstRows.empty())
        insertBlock(0, std::move(firstRows), 0, false);
    // The end gap starts with no positions, so Size() equals the rows just handed over until a
    // read or SetTotal adds some.
    m_openAfter = more;
}

// ---- Positions ---------------------------------------------------------------------

qint64 TRowWindow::Size() const
{
    qint64 n = m_gapAfter;
    for (const TBlock& b : m_blocks)
        n += b.GapBefore + b.Count();
    return n;
}

bool TRowWindow::SizeKnown() const
{
    if (m_openAfter)
        return false;
    for (const TBlock& b : m_blocks)
        if (b.OpenBefore)
            return false;
    return true;
}

qint64 TRowWindow::ResidentRows() const
{
    qint64 n = 0;
    for (const TBlock& b : m_blocks)
        n += b.Count();
    return n;
}

size_t TRowWindow::MemoryUsed() const
{
    // An estimate: a key counts a flat 64 bytes whatever its length, and the FirstRow and LastRow
    // lists are left out.
    size_t n = m_blocks.capacity() * sizeof(TBlock) + size_t(m_keys.size()) * 64;
    for (const TBlock& b : m_blocks)
        n += b.Rows->MemoryUsed();
    return n;
}

// Walks gaps and blocks from the front. With 256 rows, a gap of 100 and another 256 rows, position
// 300 gives gap 1 at offset 44, and position 400 gives block 1 at offset 44.
TRowWindow::TPlace TRowWindow::place(qint64 pos) const
{
    // Repeated lookups in one block skip the walk. Code that moves block starts must set
    // m_lastBlock to -1, or this answers with a stale start.
    if (m_lastBlock >= 0 && m_lastBlock < int(m_blocks.size()) && pos >= m_lastStart
        && pos < m_lastStart + m_blocks[size_t(m_lastBlock)].Count())
        return TPlace{m_lastBlock, -1, pos - m_lastStart, m_lastStart};
    qint64 p = 0;
    for (int i = 0; i < int(m_blocks.size()); ++i) {
        const TBlock& b = m_blocks[size_t(i)];
        if (pos < p + b.GapBefore)
            return TPlace{-1, i, pos - p, p};
        p += b.GapBefore;
        if (pos < p + b.Count()) {
            m_lastBlock = i;
            m_lastStart = p;
            return TPlace{i, -1, pos - p, p};
        }
        p += b.Count();
    }
    // Positions past the end land here too, so the offset can exceed the end gap's size; Ensure
    // and PlaceRow compare with Size() themselves.
    return TPlace{-1, int(m_blocks.size()), pos - p, p};
}

qint64 TRowWindow::blockStart(int block) const
{
    qint64 p = 0;
    for (int i = 0; i < block; ++i)
        p += m_blocks[size_t(i)].GapBefore + m_blocks[size_t(i)].Count();
    return p + m_blocks[size_t(block)].GapBefore;
}

qint64 TRowWindow::gapSize(int gap) const
{
    return gap < int(m_blocks.size()) ? m_blocks[size_t(gap)].GapBefore : m_gapAfter;
}

bool TRowWindow::gapOpen(int gap) const
{
    return gap < int(m_blocks.size()) ? m_blocks[size_t(gap)].OpenBefore : m_openAfter;
}

void TRowWindow::setGap(int gap, qint64 size, bool open)
{
    // Ensure compares this counter before and after a read, so it must rise when the gap really
    // changes and stay put when it does not.
    if (gapSize(gap) != size || gapOpen(gap) != open)
        ++m_changes;
    if (gap < int(m_blocks.size())) {
        m_blocks[size_t(gap)].GapBefore = size;
        m_blocks[size_t(gap)].OpenBefore = open;
    } else {
        m_gapAfter = size;
        m_openAfter = open;
    }
    m_lastBlock = -1;
}

bool TRowWindow::Resident(qint64 pos) const
{
    if (pos < 0)
        return false;
    const TPlace p = place(pos);
    if (p.Block < 0)
        return false;
    // Asking counts as use: the newer stamp makes trim choose other blocks first.
    touch(p.Block);
    return true;
}

QVariantList TRowWindow::Row(qint64 pos) const
{
    if (pos < 0)
        return {};
    const TPlace p = place(pos);
    if (p.Block < 0)
        return {};
    touch(p.Block);
    return m_blocks[size_t(p.Block)].Rows->Row(size_t(p.Offset));
}

QVariant TRowWindow::Value(qint64 pos, int field) const
{
    if (pos < 0)
        return {};
    const TPlace p = place(pos);
    if (p.Block < 0)
        return {};
    touch(p.Block);
    return m_blocks[size_t(p.Block)].Rows->Value(size_t(p.Offset), field);
}

// ---- Reading -----------------------------------------------------------------------

QString TRowWindow::keyOf(const QVariantList& row) const
{
    const int key = m_order.KeyField();
    // An empty text means "no key" to the callers, so acceptRows lets such rows through without
    // looking for duplicates.
    if (key < 0 || key >= row.size() || row[key].isNull())
        return QString();
    return row[key].toString();
}

void TRowWindow::noteKeys(const TBlock& block)
{
    if (m_order.KeyField() < 0)
        return;
    for (size_t r = 0; r < block.Rows->size(); ++r) {
        const QVariant v = block.Rows->Value(r, m_order.KeyField());
        if (!v.isNull())
            m_keys.insert(v.toString(), block.Id);
    }
}

void TRowWindow::forgetKeys(const TBlock& block)
{
    if (m_order.KeyField() < 0)
        return;
    for (size_t r = 0; r < block.Rows->size(); ++r) {
        const QVariant v = block.Rows->Value(r, m_order.KeyField());
        if (v.isNull())
            continue;
        const auto it = m_keys.find(v.toString());
        // The key may have been filed under another block since; that entry has to survive this
        // block's removal.
        if (it != m_keys.end() && it.value() == block.Id)
            m_keys.erase(it);
    }
}

// Runs the parts in turn, each limited to what is still missing: with 256 wanted and 100 from the
// first part, the second is limited to 156. A full result does not count as exhausted even if the
// list ends exactly there; the next read finds that out.
std::vector<QVariantList> TRowWindow::runRead(const QList<TSqlFragment>& parts, qint64 want, bool* exhausted)
{
    std::vector<QVariantList> rows;
    for (const TSqlFragment& part : parts) {
        const qint64 still = want - qint64(rows.size());
        if (still <= 0)
            break;
        QString sql = part.Sql;
        // Relies on the part ending in its placeholder. Cutting and appending leaves other percent
        // sequences in the SQL alone, which QString::arg might replace.
        sql.chop(2); // its "%1"
        sql += QString::number(still);
        readRows(TSqlFragment(sql, part.Values), rows);
    }
    *exhausted = qint64(rows.size()) < want;
    return rows;
}

std::vector<QVariantList> TRowWindow::runRead(const TSqlFragment& statement, bool* exhausted)
{
    std::vector<QVariantList> rows;
    readRows(statement, rows);
    *exhausted = qint64(rows.size()) < qint64(qMax(1, BlockRows));
    return rows;
}

void TRowWindow::readRows(const TSqlFragment& statement, std::vector<QVariantList>& rows)
{
    // A row gets one value per listing field, so further result columns are ignored. Rows are
    // appended, which lets several parts collect in one vector.
    const int fields = int(m_listing.FieldNames.size());
    QSqlQuery q = ExecStatement(m_listing.Connection, statement.Sql, statement.Values, TNumberReading::Exact);
    ++m_statements;
    while (q.next()) {
        QVariantList row;
        row.reserve(fields);
        for (int i = 0; i < fields; ++i)
            row.append(q.value(i));
        rows.push_back(std::move(row));
    }
}

std::vector<QVariantList> TRowWindow::acceptRows(std::vector<QVariantList> rows, int stop, bool* hit) const
{
    *hit = false;
    std::vector<QVariantList> out;
    out.reserve(rows.size());
    // Block ids start at 1, so 0 can stand for "no stop block".
    const quint64 stopId = stop >= 0 && stop < int(m_blocks.size()) ? m_blocks[size_t(stop)].Id : 0;
    for (QVariantList& row : rows) {
        const QString key = keyOf(row);
        if (!key.isEmpty()) {
            const auto it = m_keys.constFind(key);
            if (it != m_keys.constEnd()) {
                // Meeting the stop block means the read has crossed the gap. If A, B, C are read
                // and the stop block holds B, just A is returned; if a different block holds B, A
                // and C are.
                if (stopId != 0 && it.value() == stopId) {
                    *hit = true;
                    break;
                }
                continue; // held elsewhere already
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

// The gap that had this number ends up behind the new block, unchanged. The caller must therefore
// have reduced it to what remains there.
void TRowWindow::insertBlock(int at, std::vector<QVariantList> rows, qint64 gapBefore, bool openBefore)
{
    TBlock b;
    b.Rows = std::make_unique<TRowStore>();
    for (const QVariantList& row : rows)
        b.Rows->push_back(row);
    if (!rows.empty()) {
        // Kept apart from the store so that SetRow, InsertRow and EraseRow do not move the place
        // from which keyset reads go on.
        b.FirstRow = rows.front();
        b.LastRow = rows.back();
    }
    b.GapBefore = gapBefore;
    b.OpenBefore = openBefore;
    b.Id = m_nextId++;
    b.Used = ++m_clock;
    // Needs the block's Id, and must come before the block is moved away.
    noteKeys(b);
    m_blocks.insert(m_blocks.begin() + at, std::move(b));
    m_lastBlock = -1;
    ++m_changes;
}

// Fills part of one gap with at most one block of rows. The gap's g positions become before, the
// rows and after; if the sum differs from g, the positions behind it shift and the listener is
// told.
void TRowWindow::readGap(int gap, qint64 offset, TFrom from)
{
    const int blocks = int(m_blocks.size());
    const int prev = gap - 1;
    const int next = gap < blocks ? gap : -1;
    const qint64 g = gapSize(gap);
    const bool open = gapOpen(gap);
    qint64 start = 0;
    for (int i = 0; i < gap; ++i)
        start += m_blocks[size_t(i)].GapBefore + m_blocks[size_t(i)].Count();
    const qint64 B = qMax(1, BlockRows);
    const bool keyset = m_order.Keyset();
    // InsertRow clears both end rows of a block it creates, so reads beside such a block fall back
    // to offsets.
    const bool fromPrev = prev >= 0 && !m_blocks[size_t(prev)].LastRow.isEmpty();
    const bool fromNext = next >= 0 && !m_blocks[size_t(next)].FirstRow.isEmpty();

    enum { Forward, Backward, End, ByOffset } how;
    qint64 at = 0; // the gap's offset an offset read starts at
    // The order of these tests matters: an explicit request wins, then the block before, the block
    // after, the list's end and its head, and last a jump by position.
    if (from == TFrom::Here) {
        how = ByOffset;
        at = offset;
    } else if (from == TFrom::End && gap == blocks && m_order.Reversible()) {
        how = End;
    } else if (from == TFrom::Next && next >= 0) {
        how = keyset && fromNext ? Backward : ByOffset;
        at = qMax<qint64>(0, g - B);
    } else if (prev >= 0 && offset < NearRows()) {
        how = keyset && fromPrev ? Forward : ByOffset;
        at = 0;
    } else if (next >= 0 && g - offset <= NearRows()) {
        how = keyset && fromNext ? Backward : ByOffset;
        at = qMax<qint64>(0, g - B);
    } else if (gap == blocks && m_order.Reversible() && (open || g - offset <= NearRows())) {
        how = End;
    } else if (prev < 0 && offset < NearRows()) {
        how = ByOffset;
        at = 0;
    } else {
        how = ByOffset;
        // Puts the offset mid-block: with blocks of 256, offset 5000 in a gap of 10000 reads from
        // 4872.
        at = qMax<qint64>(0, offset - B / 2);
        // Moves the block back when it would run past the gap: offset 5050 in a gap of 5100 starts
        // at 4922, leaving 178 positions, so it becomes 4844.
        if (g - at < B)
            at = qMax<qint64>(0, g - B);
    }

    bool exhausted = false;
    bool hit = false;
    std::vector<QVariantList> rows;
    qint64 before = 0;
    bool openBefore = false;
    qint64 after = 0;
    bool openAfter = false;
    bool atHead = false; // positions come and go at the gap's start, not its end
    // What a read from one side leaves of the gap on the other: nothing when it
    // met a held row, the end or no row at all; else the positions not filled.
    auto leftOver = [&](qint64* rest, bool* restOpen) {
        const qint64 r = qint64(rows.size());
        // A full read that uses up all the positions leaves the gap open with none: 256 rows read
        // into 256 positions do not prove that the next held row follows directly.
        const bool closed = hit || exhausted || r == 0;
        *rest = closed ? 0 : qMax<qint64>(0, g - r);
        *restOpen = !closed && (open || g <= r);
    };
    switch (how) {
    case Forward: {
        rows = acceptRows(runRead(m_order.Beyond(m_blocks[size_t(prev)].LastRow, true), B, &exhausted), next, &hit);
        leftOver(&after, &openAfter);
        break;
    }
    case Backward: {
        // These rows arrive nearest first. acceptRows must see them in that order to stop at the
        // block before; they are turned into list order afterwards.
        rows = acceptRows(runRead(m_order.Beyond(m_blocks[size_t(next)].FirstRow, false), B, &exhausted), prev, &hit);
        std::reverse(rows.begin(), rows.end());
        leftOver(&before, &openBefore);
        // What remains lies before the rows, so positions are added or removed at the gap's start
        // and the rows stay joined to the block after.
        atHead = true;
        break;
    }
    case End: {
        rows = acceptRows(runRead(m_order.LastRows(B), &exhausted), prev, &hit);
        std::reverse(rows.begin(), rows.end());
        leftOver(&before, &openBefore);
        break;
    }
    case ByOffset: {
        if (from == TFrom::Here) {
            // The anchor takes one place of the block, hence B - 1. It then passes through
            // acceptRows with the others, so a row already held is not listed twice.
            rows = runRead(m_order.Beyond(m_anchor, true), B - 1, &exhausted);
            rows.insert(rows.begin(), m_anchor);
            rows = acceptRows(std::move(rows), next, &hit);
        } else {
            rows = acceptRows(readAt(start + at, &exhausted), next, &hit);
        }
        const qint64 r = qint64(rows.size());
        // Positions ahead of the block stay a closed gap, and openness passes to the part behind.
        // For g 10000, at 4872 and 256 rows, 4872 remain after.
        before = at;
        const bool closed = hit || exhausted;
        after = closed ? 0 : qMax<qint64>(0, g - at - r);
        openAfter = !closed && open;
        break;
    }
    }

    const qint64 r = qint64(rows.size());
    // If a forward read into a gap of 100 meets the next block after 40 rows, delta is -60 and the
    // removal is announced at start + 40.
    const qint64 delta = before + r + after - g;
    const qint64 changeAt = atHead ? start : (delta > 0 ? start + g : start + before + r + after);
    if (delta > 0 && m_listener)
        m_listener->RowsInserting(changeAt, delta);
    else if (delta < 0 && m_listener)
        m_listener->RowsRemoving(changeAt, -delta);
    if (r > 0) {
        // The remainder must be set first, because insertBlock pushes this gap behind the new
        // block. In the other order it would overwrite the gap before the block.
        setGap(gap, after, openAfter);
        insertBlock(gap, std::move(rows), before, openBefore);
    } else {
        setGap(gap, before + after, openBefore || openAfter);
    }
    // The pinned position moves with its row. For 60 positions removed at 500, 600 becomes 540,
    // while 520, inside the removed range, becomes 500.
    if (m_pinned >= changeAt && delta != 0)
        m_pinned = qMax(changeAt, m_pinned + delta);
    if (delta > 0 && m_listener)
        m_listener->RowsInserted();
    else if (delta < 0 && m_listener)
        m_listener->RowsRemoved();
    if (r > 0 && m_listener)
        m_listener->RowsRead(start + before, r);
    // Comes last, when positions are settled. Dropping blocks turns rows into gap positions
    // without changing Size(), so the listener needs no call.
    if (r > 0)
        trim(m_blocks[size_t(gap)].Id);
}

std::vector<QVariantList> TRowWindow::readAt(qint64 from, bool* exhausted)
{
    const qint64 B = qMax(1, BlockRows);
    // Far into the list, the rows skipped are walked by the order's columns
    // alone, and the block is read on by keyset from the row before it: the
    // same rows as an offset read of the whole rows, at a fraction of its cost.
    const TSqlFragment narrow = from > NearRows() ? m_order.OrderValuesAt(from - 1, B) : TSqlFragment();
    if (!narrow.IsEmpty()) {
        QSqlQuery q = ExecStatement(m_listing.Connection, narrow.Sql, narrow.Values, TNumberReading::Exact);
        ++m_statements;
        // No row at from - 1 means the list ends before the wanted position.
        if (!q.next()) {
            *exhausted = true;
            return {};
        }
        QVariantList values;
        for (int i = 0; i < m_order.Items().size(); ++i)
            values << q.value(i);
        q.finish();
        // Spreads the order values over a full-width row, the form Beyond also takes from held
        // blocks.
        const QVariantList before = m_order.RowOfOrderValues(values, int(m_listing.FieldNames.size()));
        return runRead(m_order.Beyond(before, true), B, exhausted);
    }
    return runRead(m_order.RowsAt(from, B), exhausted);
}

bool TRowWindow::Ensure(qint64 pos)
{
    if (pos < 0)
        return false;
    // One read may not reach the position, since rows held elsewhere are skipped and the gap can
    // shrink, so the place is looked up anew on each pass.
    for (;;) {
        const TPlace p = place(pos);
        if (p.Block >= 0) {
            touch(p.Block);
            return true;
        }
        const quint64 changes = m_changes;
        // Past the known positions the list has to grow first; once no gap is open it cannot.
        if (pos >= Size()) {
            if (!CanReadMore())
                return false;
            ReadMore();
        } else {
            readGap(p.Gap, p.Offset);
        }
        // Nothing changed: the list holds no more rows there.
        if (m_changes == changes)
            return Resident(pos);
    }
}

bool TRowWindow::ReadBeside(qint64 pos, int direction)
{
    const TPlace p = place(pos);
    if (p.Block < 0)
        return false;
    const TBlock& b = m_blocks[size_t(p.Block)];
    const int after = p.Block + 1;
    // The end gap is not handled here; ReadMore serves it.
    if (direction > 0 && p.Offset == b.Count() - 1 && after < int(m_blocks.size())
        && m_blocks[size_t(after)].OpenBefore && m_blocks[size_t(after)].GapBefore == 0) {
        readGap(after, 0);
        return true;
    }
    if (direction < 0 && p.Offset == 0 && b.OpenBefore && b.GapBefore == 0) {
        // Next is needed because offset 0 is also near the block before, and the default choice
        // would read from that side.
        readGap(p.Block, 0, TFrom::Next);
        return true;
    }
    return false;
}

QList<QPair<qint64, qint64>> TRowWindow::HeldRuns() const
{
    QList<QPair<qint64, qint64>> runs;
    qint64 p = 0;
    for (const TBlock& b : m_blocks) {
        p += b.GapBefore;
        // Blocks with no positions between them join: 256 rows at 0 and 256 at 256 give one run of
        // 512.
        if (!runs.isEmpty() && runs.last().first + runs.last().second == p)
            runs.last().second += b.Count();
        else
            runs.append({p, b.Count()});
        p += b.Count();
    }
    return runs;
}

qint64 TRowWindow::PositionOfKey(const QVariant& key) const
{
    const int field = m_order.KeyField();
    if (field < 0 || key.isNull())
        return -1;
    // Keys compare as text, so the number 5 and the text "5" find the same row. The hash names the
    // block, whose rows are then scanned.
    const auto it = m_keys.constFind(key.toString());
    if (it == m_keys.constEnd())
        return -1;
    qint64 p = 0;
    for (const TBlock& b : m_blocks) {
        p += b.GapBefore;
        if (b.Id == it.value())
            for (size_t r = 0; r < b.Rows->size(); ++r)
                if (b.Rows->Value(r, field).toString() == it.key())
                    return p + qint64(r);
        p += b.Count();
    }
    return -1;
}

bool TRowWindow::PlaceRow(qint64 pos, const QVariantList& row)
{
    if (!m_order.Keyset() || pos < 0 || pos >= Size() || row.size() != m_listing.FieldNames.size())
        return false;
    const TPlace p = place(pos);
    if (p.Block >= 0)
        return false;
    // readGap takes the row from this member when called with Here.
    m_anchor = row;
    readGap(p.Gap, p.Offset, TFrom::Here);
    m_anchor.clear();
    return Resident(pos);
}

bool TRowWindow::CanReadMore() const { return !SizeKnown(); }

void TRowWindow::ReadMore()
{
    for (int gap = 0; gap <= int(m_blocks.size()); ++gap)
        if (gapOpen(gap)) {
            readGap(gap, 0);
            return;
        }
}

qint64 TRowWindow::ReadEnd()
{
    // Without a reversed order the end can only be found by reading until no gap is open. An empty
    // list answers -1.
    if (!m_order.Reversible()) {
        while (CanReadMore())
            ReadMore();
        Ensure(Size() - 1);
        return Size() - 1;
    }
    const int last = int(m_blocks.size());
    if (m_gapAfter > 0 || m_openAfter)
        readGap(last, 0, TFrom::End);
    return Size() - 1;
}

void TRowWindow::SetTotal(qint64 rows)
{
    for (int gap = 0; gap <= int(m_blocks.size()); ++gap) {
        if (!gapOpen(gap))
            continue;
        const qint64 g = gapSize(gap);
        // With 256 rows held, an empty open gap and a count of 10000, the gap gets 9744 positions.
        // A count below what is already known gives 0.
        const qint64 wanted = qMax<qint64>(0, rows - (Size() - g));
        const qint64 delta = wanted - g;
        qint64 start = 0;
        for (int i = 0; i < gap; ++i)
            start += m_blocks[size_t(i)].GapBefore + m_blocks[size_t(i)].Count();
        if (delta > 0 && m_listener)
            m_listener->RowsInserting(start + g, delta);
        else if (delta < 0 && m_listener)
            m_listener->RowsRemoving(start + wanted, -delta);
        setGap(gap, wanted, false);
        if (m_pinned >= start + g && delta != 0)
            m_pinned += delta;
        if (delta > 0 && m_listener)
            m_listener->RowsInserted();
        else if (delta < 0 && m_listener)
            m_listener->RowsRemoved();
        return;
    }
}

// ---- Dropping ------------------------------------------------------------------------

void TRowWindow::dropBlock(int block)
{
    TBlock& b = m_blocks[size_t(block)];
    // Keys left behind would make acceptRows reject these rows when they are read again.
    forgetKeys(b);
    const qint64 positions = b.GapBefore + b.Count();
    const bool open = b.OpenBefore;
    const int following = block + 1;
    // The block's positions join the gap after it: 100 before, 256 rows and 50 after make 406.
    // This has to precede the erase, which renumbers that gap.
    setGap(following, gapSize(following) + positions, gapOpen(following) || open);
    m_blocks.erase(m_blocks.begin() + block);
    m_lastBlock = -1;
}

void TRowWindow::trim(quint64 keepId)
{
    qint64 held = ResidentRows();
    while (held > MaxResidentRows) {
        // Looked up again on each pass because a drop renumbers the blocks behind it.
        const TPlace pinned = m_pinned >= 0 ? place(m_pinned) : TPlace{};
        int victim = -1;
        for (int i = 0; i < int(m_blocks.size()); ++i) {
            const TBlock& b = m_blocks[size_t(i)];
            if (b.Dirty || b.Id == keepId || i == pinned.Block)
                continue;
            if (victim < 0 || b.Used < m_blocks[size_t(victim)].Used)
                victim = i;
        }
        // What is left must stay, so the window may remain above its limit.
        if (victim < 0)
            return;
        held -= m_blocks[size_t(victim)].Count();
        dropBlock(victim);
    }
}

// ---- Local changes ------------------------------------------------------------------

void TRowWindow::SetRow(qint64 pos, const QVariantList& row)
{
    const TPlace p = place(pos);
    if (p.Block < 0)
        return;
    TBlock& b = m_blocks[size_t(p.Block)];
    // The edit may change the key, so the old entry goes before the new one is added.
    const QString oldKey = keyOf(b.Rows->Row(size_t(p.Offset)));
    if (!oldKey.isEmpty() && m_keys.value(oldKey) == b.Id)
        m_keys.remove(oldKey);
    b.Rows->SetRow(size_t(p.Offset), row);
    const QString key = keyOf(row);
    if (!key.isEmpty())
        m_keys.insert(key, b.Id);
    b.Dirty = true;
}

void TRowWindow::InsertRow(qint64 pos, const QVariantList& row)
{
    const qint64 size = Size();
    TPlace p = place(pos);
    if (pos != size && p.Block < 0)
        return;
    if (pos == size) {
        // A row can join the last block if no gap follows it; otherwise it gets a block behind the
        // end gap.
        if (!m_blocks.empty() && m_gapAfter == 0 && !m_openAfter) {
            m_blocks.back().Rows->push_back(row);
            m_blocks.back().Dirty = true;
        } else {
            insertBlock(int(m_blocks.size()), {row}, m_gapAfter, m_openAfter);
            // A block of its own has no place in the list's order to read on from.
            m_blocks.back().FirstRow.clear();
            m_blocks.back().LastRow.clear();
            m_blocks.back().Dirty = true;
            // The new block has taken over the end gap as its own gap before; keeping it here
            // would count those positions twice.
            m_gapAfter = 0;
            m_openAfter = false;
        }
    } else {
        TBlock& b = m_blocks[size_t(p.Block)];
        b.Rows->insert(b.Rows->begin() + qsizetype(p.Offset), row);
        b.Dirty = true;
    }
    const QString key = keyOf(row);
    // Looked up again because p named the end gap when the row was appended.
    if (!key.isEmpty())
        m_keys.insert(key, m_blocks[size_t(place(pos).Block)].Id);
    m_lastBlock = -1;
    if (m_pinned >= pos)
        ++m_pinned;
}

void TRowWindow::EraseRow(qint64 pos)
{
    const TPlace p = place(pos);
    if (p.Block < 0)
        return;
    TBlock& b = m_blocks[size_t(p.Block)];
    const QString key = keyOf(b.Rows->Row(size_t(p.Offset)));
    if (!key.isEmpty() && m_keys.value(key) == b.Id)
        m_keys.remove(key);
    b.Rows->erase(b.Rows->begin() + qsizetype(p.Offset));
    b.Dirty = true;
    // An empty block would hold no position, so it is dropped and the gaps on either side merge.
    if (b.Count() == 0)
        dropBlock(p.Block);
    m_lastBlock = -1;
    // If the pinned row itself is erased the number stays, and now names the row that followed.
    if (m_pinned > pos)
        --m_pinned;
}
