#pragma once
// TListOrder: a list's statement taken apart at its last ORDER BY, so that
// its rows can be read in blocks from anywhere in the list: by position
// (OFFSET), from the end (the order reversed), and on from a row already held
// in either direction (its order values compared: "keyset"), which costs the
// same wherever the row stands and is not thrown off by rows that other
// workstations add or delete in between.
//
// Keyset reading needs an order of plain columns (a table alias and a
// collation allowed) that ends with a unique key, each column a field of the
// result, and a statement without grouping, DISTINCT, compound parts or a
// limit of its own. Nulls sort as each database sorts them: first in an
// ascending SQLite order, last in an ascending PostgreSQL one.
#include "DialectUnit.h"
#include "SqlFragmentUnit.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class TListOrder {
public:
    struct TItem {
        QString Column;  // as written, with its table alias
        QString Expr;    // with its collation: what the order compares
        bool Descending = false;
        int Field = -1;  // the result field that holds its value
    };

    TListOrder() = default;
    // sql: the statement as it runs (its text order applied); fields: the
    // names of its result's fields, upper-cased; keyField: a field whose
    // values are unique and that ends the order (empty: none).
    TListOrder(const QString& sql, const QVariantList& values, const QStringList& fields, const QString& keyField,
               TDbKind kind);

    // The last ORDER BY was understood: the list can be read from its end.
    bool Reversible() const { return !m_items.isEmpty(); }
    // Reads can go on from a row's order values.
    bool Keyset() const { return m_keyset; }
    // The unique key's field, or -1.
    int KeyField() const { return m_keyField; }
    const QList<TItem>& Items() const { return m_items; }

    // n rows from the position offset on (0-based), in the list's order.
    TSqlFragment RowsAt(qint64 offset, qint64 n) const;
    // The list's last n rows, the last one first.
    TSqlFragment LastRows(qint64 n) const;
    // The rows after (forward) or before (backward) the row given, the
    // nearest first: statements to read in turn, each ending with "LIMIT %1"
    // for the rows still wanted, until enough are read. Each is a range over
    // the order's first column, which its index serves.
    QList<TSqlFragment> Beyond(const QVariantList& row, bool forward) const;
    // The number of rows of the list.
    TSqlFragment Count() const;
    // The order's values (its items, in order) of the row at the position
    // (0-based) and of the rows after it, up to rows of them, read by a
    // statement of those columns alone, which an index of them can answer
    // without the rows; empty when keyset reading is not possible or the
    // head lists more than plain columns. (SQLite plans a limit of one or two
    // rows far into a list as a sort of the whole list: a block's limit keeps
    // the walk along the order's index.)
    TSqlFragment OrderValuesAt(qint64 offset, qint64 rows = 1) const;
    // A row of fieldCount fields with the order's values (as OrderValuesAt
    // lists them) in their fields: where Beyond reads on from.
    QVariantList RowOfOrderValues(const QVariantList& values, int fieldCount) const;
    // The rows of the list, in its order, that meet the condition, which
    // names the result's fields as QX_FIND.<field> (a limit may follow).
    TSqlFragment Matching(const TSqlFragment& condition) const;
    // Statements whose counts add up to the number of rows before the row
    // given in the list's order (each one range of the order's first column).
    QList<TSqlFragment> CountsBefore(const QVariantList& row) const;

private:
    TSqlFragment withCondition(const TSqlFragment& condition) const;
    QString clause(bool reversed) const;
    // Rows beyond the values in one item: empty when none can be (the value is where nulls end the reading).
    TSqlFragment beyondItem(const TItem& item, const QVariant& value, bool forward) const;
    TSqlFragment equalItem(const TItem& item, const QVariant& value) const;

    QString m_sql;      // the whole statement
    QString m_head;     // before its ORDER BY
    QString m_narrowHead; // the head listing the order's columns alone (empty: not possible)
    qsizetype m_whereAt = -1; // in m_head, just after its top-level WHERE
    QVariantList m_values;
    QStringList m_fields;
    QList<TItem> m_items;
    bool m_keyset = false;
    int m_keyField = -1;
    bool m_nullsLow = true; // nulls sort before every value in an ascending order
};
