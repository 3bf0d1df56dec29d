#pragma once
// TRowWindow: the rows of a long list held around the places it is looked at.
// The list has a position for every row it holds or knows of; the rows are
// held in blocks (each a compact TRowStore), with gaps of rows not held in
// between. A position in a gap is read when it is needed: on from the block
// beside it in the list's order when that is near (keyset, see TListOrder),
// from the end by the reversed order, by position otherwise. Blocks not used
// for a while are dropped once more rows are held than the window allows, so
// memory stays the same wherever the list is looked at; a block with local
// changes and the block of the pinned row (the current record) stay.
//
// Until the number of rows is known a gap can be open: it may hold more rows
// than it has positions (the end of a list not yet read, or the middle after
// a jump to the end). Reading shows what the database holds now: a row added
// by another workstation in a gap is listed when the gap is read, one deleted
// there is not, and rows already held stay as they were read; no row is held
// twice (rows are known by the unique key). When a read finds more or fewer
// rows in a gap than it had positions, the positions change and the listener
// hears of it, like a model's rows being inserted or removed.
#include "QXListOrderUnit.h"
#include "QXRowStoreUnit.h"
#include <QHash>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

class TRowWindowListener {
public:
    virtual ~TRowWindowListener() = default;
    // Positions come and go around the calls of each pair.
    virtual void RowsInserting(qint64 at, qint64 count) = 0;
    virtual void RowsInserted() = 0;
    virtual void RowsRemoving(qint64 at, qint64 count) = 0;
    virtual void RowsRemoved() = 0;
    // Rows were read into positions that had none.
    virtual void RowsRead(qint64 at, qint64 count) = 0;
};

class TRowWindow {
public:
    struct TListing {
        QString Connection;
        QString Sql;            // the statement as it runs (its text order applied)
        QVariantList Values;
        QStringList FieldNames; // upper-cased, in field order
        QString KeyField;       // unique, ending the order; empty: rows are read by position only
    };

    TRowWindow();
    ~TRowWindow();
    TRowWindow(const TRowWindow&) = delete;
    TRowWindow& operator=(const TRowWindow&) = delete;

    // Rows per block read.
    int BlockRows = 256;
    // Rows held at most, besides the blocks that must stay.
    qint64 MaxResidentRows = 16384;
    // A position at most this far past a held block is read on from it; one further away by position.
    qint64 NearRows() const { return qint64(BlockRows) * 4; }

    void SetListener(TRowWindowListener* listener) { m_listener = listener; }

    // Starts over on a list whose first block has been read: more is true
    // when it was full (more rows may follow).
    void Begin(const TListing& listing, std::vector<QVariantList> firstRows, bool more);
    void Clear();
    const TListOrder& Order() const { return m_order; }

    // Positions: rows held and rows known of.
    qint64 Size() const;
    // The number of rows is known: no gap may hold more rows than its positions.
    bool SizeKnown() const;
    // The number of rows counted by the database: the open gap takes the difference.
    void SetTotal(qint64 rows);

    bool Resident(qint64 pos) const;
    // A held row (an empty list for a position not held).
    QVariantList Row(qint64 pos) const;
    QVariant Value(qint64 pos, int field) const;
    // Reads until the position is held (false when the list ends before it).
    bool Ensure(qint64 pos);
    // A held row beside an open gap of no positions (rows another workstation
    // added there, or the middle after a jump to the end) in the direction
    // (+1 on, -1 back): one block of that gap is read, the nearest rows
    // first, and true is answered. The row keeps its position when reading
    // goes on (+1); reading back puts the rows read before it.
    bool ReadBeside(qint64 pos, int direction);
    // Reads the list's last rows; answers the last position.
    qint64 ReadEnd();
    // An open gap: reading on may find more rows (the model's canFetchMore).
    bool CanReadMore() const;
    // Reads one block into the first open gap.
    void ReadMore();

    // The runs of rows held: first position and number of rows, in the list's order.
    QList<QPair<qint64, qint64>> HeldRuns() const;
    // Where the row with this key is held; -1 when it is not.
    qint64 PositionOfKey(const QVariant& key) const;
    // Puts the row (a whole row of the list, read from the database) at the
    // position, in a gap, and reads the block after it on by keyset: the
    // rows from there are the database's. False when the position is held or
    // past the end, or the list cannot be read by keyset.
    bool PlaceRow(qint64 pos, const QVariantList& row);

    // Local changes, announced by the caller (the listener hears nothing);
    // the block that holds them is never dropped. pos is held (or Size() for
    // a row added at the end).
    void SetRow(qint64 pos, const QVariantList& row);
    void InsertRow(qint64 pos, const QVariantList& row);
    void EraseRow(qint64 pos);
    // The row whose block stays (the current record); -1 for none.
    void SetPinned(qint64 pos) { m_pinned = pos; }
    qint64 Pinned() const { return m_pinned; }

    qint64 ResidentRows() const;
    // Bytes held for the rows and their keys.
    size_t MemoryUsed() const;
    // Statements run since Begin (the benchmarks and tests look at it).
    int StatementsRun() const { return m_statements; }

private:
    struct TBlock {
        std::unique_ptr<TRowStore> Rows;
        QVariantList FirstRow, LastRow; // as read: where keyset reads go on from
        qint64 GapBefore = 0;           // positions not held before it
        bool OpenBefore = false;        // that gap may hold more rows
        quint64 Id = 0;
        mutable quint64 Used = 0;
        bool Dirty = false;
        qint64 Count() const { return qint64(Rows->size()); }
    };
    struct TPlace {
        int Block = -1;  // the block holding the position, or -1 in a gap
        int Gap = -1;    // the gap (before block Gap; the number of blocks for the end)
        qint64 Offset = 0; // within the block or the gap
        qint64 Start = 0;  // the first position of the block or gap
    };
    TPlace place(qint64 pos) const;
    qint64 gapSize(int gap) const;
    bool gapOpen(int gap) const;
    void setGap(int gap, qint64 size, bool open);
    qint64 blockStart(int block) const;
    // Reads into a gap: near the offset within it, the list's last rows (End,
    // the gap at the end), or back from the block after it (Next).
    // Here: m_anchor goes to the offset and the block goes on after it.
    enum class TFrom { Near, End, Next, Here };
    void readGap(int gap, qint64 offset, TFrom from = TFrom::Near);
    std::vector<QVariantList> runRead(const QList<TSqlFragment>& parts, qint64 want, bool* exhausted);
    // One block from the position on, as an offset read gives it.
    std::vector<QVariantList> readAt(qint64 from, bool* exhausted);
    // One block's statement (its limit BlockRows).
    std::vector<QVariantList> runRead(const TSqlFragment& statement, bool* exhausted);
    void readRows(const TSqlFragment& statement, std::vector<QVariantList>& rows);
    QString keyOf(const QVariantList& row) const;
    // Rows of a read, in the order read, up to the first that the block stop
    // holds (*hit) and without those held elsewhere.
    std::vector<QVariantList> acceptRows(std::vector<QVariantList> rows, int stop, bool* hit) const;
    void insertBlock(int at, std::vector<QVariantList> rows, qint64 gapBefore, bool openBefore);
    void dropBlock(int block);
    void trim(quint64 keepId);
    void touch(int block) const { m_blocks[size_t(block)].Used = ++m_clock; }
    void forgetKeys(const TBlock& block);
    void noteKeys(const TBlock& block);

    TListing m_listing;
    TListOrder m_order;
    QVariantList m_anchor;
    std::vector<TBlock> m_blocks;
    qint64 m_gapAfter = 0;
    bool m_openAfter = false;
    QHash<QString, quint64> m_keys; // key text -> the block that holds the row
    TRowWindowListener* m_listener = nullptr;
    qint64 m_pinned = -1;
    quint64 m_nextId = 1;
    mutable quint64 m_clock = 0;
    int m_statements = 0;
    quint64 m_changes = 0; // counts changes of blocks and gaps
    // The block last found, and where it starts (positions change only by this class).
    mutable int m_lastBlock = -1;
    mutable qint64 m_lastStart = 0;
};
