#pragma once
// TRowStore: the rows a record set has read, held compactly. Each row is one
// run of bytes in large shared blocks (a tag per field, texts as UTF-8, whole
// numbers as variable-length integers, nulls as one byte), and a text that
// repeats in a column (a status, a type, a user, a date) is kept once and
// referred to. Rows come back as the QVariantList they were stored as, so the
// record set keeps working with lists; a million rows of volumes take about a
// tenth of what lists of variants would.
//
// Indexing gives a small reference that reads as a QVariantList, compares with
// one and takes one, so "rows[i].value(f)" and "rows[i] = list" read as before.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <vector>

class TRowStore {
public:
    class TRef {
    public:
        operator QVariantList() const { return m_store->Row(m_row); }
        QVariant value(int field) const { return m_store->Value(m_row, field); }
        TRef& operator=(const QVariantList& row)
        {
            m_store->SetRow(m_row, row);
            return *this;
        }
        bool operator==(const QVariantList& other) const { return m_store->Row(m_row) == other; }

    private:
        friend class TRowStore;
        TRef(TRowStore* store, size_t row) : m_store(store), m_row(row) {}
        TRowStore* m_store;
        size_t m_row;
    };
    // A position for insert and erase: begin() + n.
    struct TPosition {
        size_t row = 0;
        TPosition operator+(qsizetype n) const { return {size_t(qsizetype(row) + n)}; }
    };

    TRowStore();
    ~TRowStore();
    TRowStore(const TRowStore&) = delete;
    TRowStore& operator=(const TRowStore&) = delete;

    size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }
    void clear();

    QVariantList Row(size_t row) const;
    QVariant Value(size_t row, int field) const;
    void SetRow(size_t row, const QVariantList& values);
    void push_back(const QVariantList& values);
    void insert(TPosition at, const QVariantList& values);
    void erase(TPosition at);
    TPosition begin() const { return {0}; }

    TRef operator[](size_t row) { return TRef(this, row); }
    // Reading only: a const reference cannot be assigned to.
    const TRef operator[](size_t row) const { return TRef(const_cast<TRowStore*>(this), row); }

    // Bytes held for the rows (blocks, index and shared texts), for the benchmarks.
    size_t MemoryUsed() const;

private:
    struct TSlot {
        uint32_t Block;
        uint32_t Offset;
    };
    TSlot encode(const QVariantList& values);
    const unsigned char* rowBytes(size_t row) const;
    QVariant decodeField(const unsigned char*& p, int field) const;
    int sharedText(int field, const QString& text);

    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    size_t m_used = 0;      // bytes used in the last block
    size_t m_blockSize = 0; // the last block's size
    size_t m_held = 0;      // bytes of all blocks
    std::vector<TSlot> m_index;
    // Per field: texts seen, up to a limit, each kept once.
    std::vector<QHash<QString, int>> m_textIds;
    std::vector<QStringList> m_texts;
    size_t m_textBytes = 0;
    std::vector<unsigned char> m_scratch;
};
