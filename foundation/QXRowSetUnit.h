#pragma once
// TQXRowSet: the rows of a record set and its cursor. It runs the statement
// with its bound values, learns the fields from the result, and holds the rows
// read so far, reading on in blocks as they are asked for; a sorted statement
// can have its first block read with a LIMIT and the rest by the same
// statement with an OFFSET. On PostgreSQL it reads on a pooled connection of
// its own, so that other statements on the program's connection do not throw
// its unread rows away. No widget and no edit state: the record set in front
// of it (TQXQuery) keeps those.
#include "QXRowStoreUnit.h"
#include "QXRowWindowUnit.h"
#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;

// One field of the open record set.
struct TQXFieldInfo {
    QString Name;          // upper-cased
    QMetaType::Type Type = QMetaType::QString;
    int Length = -1;
    QString DisplayLabel;
    int DisplayWidth = 0;
    bool Visible = true;
    int Tag = 0;
};

// Told when rows read on from the database are added (at the end, or, in a
// windowed list, wherever reading found rows it had no positions for), when
// positions go (rows a windowed list found gone), and when rows were read
// into positions that had none.
class TQXRowSetListener {
public:
    virtual ~TQXRowSetListener() = default;
    virtual void RowsAboutToBeRead(int first, int last) = 0;
    virtual void RowsRead() = 0;
    virtual void RowsAboutToBeRemoved(int first, int last) {}
    virtual void RowsRemoved() {}
    virtual void RowsChanged(int first, int last) {}
};

class TQXRowSet {
public:
    explicit TQXRowSet(TQXRowSetListener* listener = nullptr);
    ~TQXRowSet();
    TQXRowSet(const TQXRowSet&) = delete;
    TQXRowSet& operator=(const TQXRowSet&) = delete;

    // ---- Statement (set while closed) ----------------------------------------
    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& name) { m_databaseName = name; }
    QString Sql() const { return m_sql; }
    QVariantList SqlValues() const { return m_sqlValues; }
    void SetSql(const QString& sql, const QVariantList& values)
    {
        m_sql = sql;
        m_sqlValues = values;
    }
    // The first block by a LIMIT, the rest by an OFFSET; rows already held are
    // recognised by keyField and not listed twice.
    void SetFastFirstBlock(bool on, const QString& keyField = {});

    // A list with a fast first block goes windowed when it is jumped through
    // (to its end, deep into it) or has grown past this many rows: from then
    // on it holds at most about this many rows wherever it is looked at,
    // reading the others in blocks when they are asked for (see TRowWindow).
    // 0: every row read is held, as in other lists.
    int WindowRows = 16384;
    bool Windowed() const { return bool(m_window); }
    const TRowWindow* Window() const { return m_window.get(); }

    // ---- Reading -------------------------------------------------------------
    // Runs the statement, takes its fields and reads the first block (every row
    // where reading cannot go on in blocks). A failure raises EDBEngineError
    // and leaves no rows and no fields.
    void Open(int firstBlock);
    // Ends reading and drops rows and fields; the cursor goes before the first row.
    void Close();
    // Reads up to count more rows; false when none came.
    bool FetchBlock(int count);
    void FetchAll();
    // Every row of the result is held.
    bool AllRead() const;
    // Reading on may find more rows (the grids' fetchMore).
    bool CanReadMore() const;
    // Reads the list's last rows: all of them, or, windowed, the last block.
    void ReadToEnd();
    // A statement is open, or about to be run again for the rest (windowed: rows are not held).
    bool Reading() const;
    bool HasReader() const { return bool(m_reader); }
    // One column of the whole result in its order, asked of the database.
    QStringList ListedTextsFromDatabase(int field) const;
    // The rows of the whole result, counted by the database while rows remain unread.
    // Counted once while no row is added or removed here (the footers' count
    // serves too); a windowed list then gives every row its position.
    qint64 TotalRecordCount();
    // The first row of the list, in its order, that matches(row) accepts,
    // found by the database where rows are not held: condition (fields named
    // QX_FIND.<field>) must pick exactly the rows that matches() accepts. The
    // rows held are compared as they are held, the database's first match is
    // placed where the rows before it in the order count up to, and reading
    // goes on from there. -1: no row matches; -2: the database cannot be
    // asked here (the caller compares the rows itself).
    int FindFirst(const TSqlFragment& condition, const std::function<bool(int row)>& matches);
    // The list's row count as the database just counted it by the same statement (the
    // footers do): a windowed list whose end was read first gets every row its position.
    void NoteRowCount(qint64 rows);
    // The count would give rows their positions: rows are still to be read
    // in blocks, and the count is not known yet.
    bool CountWanted() const;
    // The statement that counts the list.
    QString CountSql() const;
    // Rows added or removed here since the list was opened.
    quint64 LocalRowChanges() const { return m_localChanges; }
    // Lets go of the spare reading connections kept for a connection (all when empty).
    static void ReleaseReaderConnections(const QString& databaseName);

    // ---- Fields ---------------------------------------------------------------
    int FieldCount() const { return int(m_fields.size()); }
    // Raises ERangeError outside the fields.
    const TQXFieldInfo& FieldInfo(int index) const;
    TQXFieldInfo& FieldInfo(int index);
    std::vector<TQXFieldInfo>& Fields() { return m_fields; }
    const std::vector<TQXFieldInfo>& Fields() const { return m_fields; }
    // Exact (upper-case) name; -1 when there is no such field.
    int FieldIndex(const QString& name) const { return m_fieldIndex.value(name, -1); }
    QStringList FieldNames() const;
    // A field's Tag is kept by name across openings.
    void SetFieldTag(const QString& name, int tag);

    // Text and byte fields (a yes/no column is one).
    static bool IsTextType(QMetaType::Type type)
    {
        return type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::QChar;
    }
    // The display text of a value of a field of the given type: the one conversion.
    static QString FieldText(const QVariant& value, QMetaType::Type type);

    // ---- Rows held --------------------------------------------------------------
    // Rows held and, windowed, rows known of; a row not held is read when it is asked for.
    int RowCount() const { return m_window ? int(m_window->Size()) : int(m_rows.size()); }
    bool IsEmpty() const { return RowCount() == 0; }
    QVariantList Row(int row) const;
    QVariant Value(int row, int field) const;
    // The row is held: asking for it reads nothing.
    bool Held(int row) const { return m_window ? m_window->Resident(row) : row >= 0 && row < RowCount(); }
    // A grid paints a row not held: true when the caller is to queue LoadWanted (once per batch).
    bool Want(int row) const;
    // Reads the rows wanted since the last call.
    void LoadWanted() const;
    // Windowed: reads the rows not yet read right beside the row (direction
    // +1 after it, -1 before it, which moves the row and the cursor down).
    void ReadBeside(int row, int direction)
    {
        if (m_window && row >= 0)
            m_window->ReadBeside(row, direction);
    }
    // Local changes; the caller announces them to the grids.
    void SetRow(int row, const QVariantList& values);
    void AppendRow(const QVariantList& values);
    void InsertRow(int row, const QVariantList& values);
    void EraseRow(int row);

    // ---- Cursor -------------------------------------------------------------------
    int Current() const { return m_current; } // 0-based; -1 when none
    void SetCurrent(int row)
    {
        m_current = row;
        if (m_window)
            m_window->SetPinned(row);
    }
    // Puts the cursor on row, bounded to the rows held (the first when before
    // it), and clears the end marks unless there are no rows; returns the row.
    int PlaceCursor(int row);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    void SetEof(bool on) { m_eof = on; }
    void SetBof(bool on) { m_bof = on; }

private:
    void openReader(int firstBlock, bool* inBlocks);
    bool execReader(const QString& sql);
    void startContinuation();
    void endReading(bool drained);
    QString orderedSql() const;
    void clearRowsAndFields();
    // A long list with a fast first block whose rows are those the database gave, still reading.
    bool windowable() const;
    void startWindow();
    void ensureHeld(int row) const;
    qint64 countFromDatabase() const;
    // The list's count as the database last gave it, counted now if it is not known.
    qint64 countedRows();

    // The window's position changes, passed on to the listener; the cursor follows its row.
    class TWindowEvents : public TRowWindowListener {
    public:
        explicit TWindowEvents(TQXRowSet* rows) : m_rows(rows) {}
        void RowsInserting(qint64 at, qint64 count) override;
        void RowsInserted() override;
        void RowsRemoving(qint64 at, qint64 count) override;
        void RowsRemoved() override;
        void RowsRead(qint64 at, qint64 count) override;

    private:
        TQXRowSet* m_rows;
    };
    TWindowEvents m_windowEvents{this};
    std::unique_ptr<TRowWindow> m_window;
    qint64 m_countedRows = -1; // NoteRowCount's, while no row was added or removed here
    quint64 m_localChanges = 0;
    int m_blockRows = 256;
    mutable int m_wantedFirst = -1;
    mutable int m_wantedLast = -1;

    TQXRowSetListener* m_listener;
    QString m_databaseName;
    QString m_sql;
    QVariantList m_sqlValues;

    std::vector<TQXFieldInfo> m_fields;
    QHash<QString, int> m_fieldIndex;
    QHash<QString, int> m_fieldTags;
    TRowStore m_rows; // compact: a million rows stay small
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    std::unique_ptr<QSqlQuery> m_reader;
    QString m_readerConnection; // a pooled reading connection, or empty when reading on the main one
    bool m_allRead = true;
    qint64 m_readFromDb = 0;
    qint64 m_consumed = 0; // rows the current reading statement has handed over
    bool m_readRetried = false;
    bool m_fastFirst = false;
    QString m_fastKey;
    bool m_continuationPending = false;
    QSet<QString> m_heldKeys; // rows of the first block the continuation steps over
};
