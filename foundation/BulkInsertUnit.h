#pragma once
// Appends many rows to one table fast, for the imports. On SQLite the row
// statement is prepared once through the library itself (QtSql's binding costs
// more than the insert); on PostgreSQL rows go in one COPY (a row holding a
// value COPY is not used for, through QtSql). Values are stored exactly as
// QtSql would store them, so what is read back is the same either way.
//
// The caller holds the transaction; a failed insert leaves the rows it wrote
// in it (roll back to a savepoint to drop them).
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class TBulkInsert;

// A row of typed values made ahead, on any thread, in the form its back end
// takes (TBulkInsert::StartRow): each text turned into UTF-8 once (on
// PostgreSQL into its COPY field), a date into the text the schema stores,
// a number kept a number. What is stored is what QtSql stores for a QString,
// QDate and double (and null of each).
class TBulkRow {
public:
    void AddNull();
    void AddText(QStringView text);
    void AddText(QLatin1StringView text);
    // A text already in UTF-8 (valid UTF-8, as an XML parser gives it); never null.
    void AddUtf8(QByteArrayView utf8);
    // Null when the date is invalid.
    void AddDate(const QDate& date);
    void AddNumber(double value);
    // Appends the values of another row made for the same back end: values
    // every row shares, made once.
    void Append(const TBulkRow& other);
    // Replaces the value at index with a text: for values known only when the row is written.
    void SetText(qsizetype index, QStringView text);

    qsizetype Size() const { return qsizetype(m_values.size()); }
    bool IsEmpty() const { return m_values.empty(); }

private:
    friend class TBulkInsert;
    enum class TKind : quint8 { Null, Text, Number };
    struct TBytes {
        int Offset; // in m_bytes
        int Length;
    };
    // A number bound as itself (SQLite) or any value as its text (COPY, and
    // texts on SQLite): never both, so the two share their room.
    struct TValue {
        union {
            double Number = 0;
            TBytes Text;
        };
        TKind Kind = TKind::Null;
    };
    void appendField(const char* bytes, qsizetype length, TValue* value);
    TValue textValue(QStringView text); // not null

    bool m_copyForm = false; // texts as COPY fields, numbers with their text
    bool m_copyable = true;  // false: a text COPY cannot carry (a NUL)
    QByteArray m_bytes;
    std::vector<TValue> m_values;
};

class TBulkInsert {
public:
    // Table and column names come from code (checked against the schema by the caller).
    TBulkInsert(const QString& connection, const QString& table, const QStringList& columns);
    ~TBulkInsert();
    TBulkInsert(const TBulkInsert&) = delete;
    TBulkInsert& operator=(const TBulkInsert&) = delete;

    // Turns values into the form this back end takes fastest (on SQLite texts and
    // dates become UTF-8, on PostgreSQL every value its COPY field); what is
    // stored does not change. A value set after this may be of any kind. Safe to call on
    // any thread while another one inserts, so the work can be done ahead.
    void PrepareValues(QVariantList& values) const;

    // One row, a value per column. False on any failure, ErrorText() says why.
    bool Insert(const QVariantList& values);
    // Rows in their order; false when any of them fails (which one is not told).
    bool InsertRows(const std::vector<const QVariantList*>& rows);

    // Empties the row and sets it up for this back end. Safe on any thread.
    void StartRow(TBulkRow& row) const;
    // The same for rows made by StartRow.
    bool Insert(const TBulkRow& row);
    bool InsertBlock(const std::vector<const TBulkRow*>& rows);
    // The same in two steps, so the database takes a block while the caller
    // makes the next: SendBlock starts the writing (on PostgreSQL the rows go
    // into a COPY left open; on SQLite they are written at once), FinishBlock
    // waits for its end and tells whether every row was written. Between the
    // two nothing else may use the connection. A block sent while another is
    // open finishes that one first, its outcome lost.
    bool SendBlock(const std::vector<const TBulkRow*>& rows);
    bool FinishBlock();
    QString ErrorText() const { return m_error; }
    // After a failure: the database ended the caller's transaction itself (a full
    // disk, a lost file), so what was written before is gone too.
    bool TransactionLost() const { return m_transactionLost; }

private:
    bool checkRows(const std::vector<const TBulkRow*>& rows);
    bool copyData(const std::vector<const TBulkRow*>& rows, QByteArray* data);

    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
    QString m_error;
    bool m_transactionLost = false;
};
