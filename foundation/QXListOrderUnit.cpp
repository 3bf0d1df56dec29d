/*
 * Takes a sorted SELECT apart and builds the statements that count it, read it by position, read
 * it from its end or go on from a row already held. The constructor parses once: it finds the last
 * ORDER BY, its items and the WHERE, and decides whether reading on from a row's values is
 * possible. The other methods run nothing; they join SQL text and bound values from those members.
 * LastRows() needs Reversible() to hold, while Matching(), Beyond() and OrderValuesAt() return
 * something empty when they cannot serve.
 */
#include "QXListOrderUnit.h"
#include "TextOrderUnit.h"
#include <QRegularExpression>


TListOrder::TListOrder(const QString& sql, const QVariantList& values, const QStringList& fields,
                       const QString& keyField, TDbKind kind)
    : m_sql(sql), m_values(values), m_fields(fields), m_nullsLow(kind == TDbKind::SQLite)
{
    const QList<TSqlWord> words = TopLevelWords(sql);
    qsizetype orderAt = -1; // where the ORDER BY items begin
    qsizetype orderWord = -1;
    // No break here: a later ORDER BY overwrites an earlier one, so the last pair found counts.
    for (qsizetype w = 0; w + 1 < words.size(); ++w)
        if (words[w].Upper == QLatin1String("ORDER") && words[w + 1].Upper == QLatin1String("BY")) {
            orderWord = words[w].At;
            orderAt = words[w + 1].At + 2;
        }
    // Without an order both m_head and m_items stay empty; RowsAt() and Count() then work on the
    // whole statement.
    if (orderAt < 0)
        return;
    m_head = sql.left(orderWord);
    const QString items = sql.mid(orderAt);
    if (items.contains(QLatin1Char('?')))
        return;
    QList<qsizetype> commas;
    const QList<TSqlWord> itemWords = TopLevelWords(items, &commas);
    // Words such as LIMIT behind the items belong to no item. Returning here leaves m_items empty,
    // so Reversible() and Keyset() stay false.
    for (const TSqlWord& w : itemWords)
        if (w.Upper == QLatin1String("LIMIT") || w.Upper == QLatin1String("OFFSET") || w.Upper == QLatin1String("FOR")
            || w.Upper == QLatin1String("FETCH"))
            return;
    // Groups: 1 the column as written, 2 its bare name, 3 the collation, 4 the direction. "a.NAME
    // COLLATE NOCASE DESC" gives Column "a.NAME", Expr "a.NAME COLLATE NOCASE" and Descending
    // true. An expression or a NULLS FIRST does not match.
    static const QRegularExpression item(
        QStringLiteral("^\\s*((?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*))"
                       "(\\s+COLLATE\\s+(?:\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_]*))?(?:\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // The end of the text serves as a last comma, so the final item goes through the same loop.
    commas << items.size();
    qsizetype from = 0;
    bool allFields = true;
    for (const qsizetype comma : commas) {
        const QRegularExpressionMatch m = item.match(items.mid(from, comma - from));
        from = comma + 1;
        // One item that is not understood gives up the whole order, since reversing just some of
        // the items would give a different sequence.
        if (!m.hasMatch()) {
            m_items.clear();
            return;
        }
        TItem it;
        it.Column = m.captured(1);
        it.Expr = m.captured(1) + m.captured(3);
        it.Descending = m.captured(4).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        const QString name = m.captured(2).toUpper();
        // A name that two result fields share cannot be tied to one value, so it gets -1 like a
        // missing one, and allFields then rules out keyset reading.
        it.Field = fields.count(name) == 1 ? int(fields.indexOf(name)) : -1;
        allFields = allFields && it.Field >= 0;
        m_items << it;
    }
    m_keyField = keyField.isEmpty() ? -1 : int(fields.indexOf(keyField.toUpper()));
    // The order is total only when it ends with the key.
    const bool endsWithKey = m_keyField >= 0 && m_items.last().Field == m_keyField;
    bool plainHead = true;
    for (const TSqlWord& w : words) {
        if (w.At >= orderWord)
            break;
        static const QStringList refused{QStringLiteral("GROUP"),     QStringLiteral("HAVING"),
                                         QStringLiteral("UNION"),     QStringLiteral("INTERSECT"),
                                         QStringLiteral("EXCEPT"),    QStringLiteral("DISTINCT"),
                                         QStringLiteral("LIMIT"),     QStringLiteral("OFFSET"),
                                         QStringLiteral("WINDOW"),    QStringLiteral("FETCH")};
        if (refused.contains(w.Upper))
            plainHead = false;
        // Five is the length of "WHERE": a WHERE at 20 gives 25, where withCondition() opens its
        // bracket.
        if (w.Upper == QLatin1String("WHERE"))
            m_whereAt = w.At + 5;
    }
    // Every order value must be readable from a row, the key must break ties, and the head must
    // accept a further WHERE condition; if one of these fails, reading on from a row could skip or
    // repeat rows.
    m_keyset = allFields && endsWithKey && plainHead;
    // The head again, listing only the order's columns.
    qsizetype selectEnd = -1, fromAt = -1;
    for (const TSqlWord& w : words) {
        if (w.At >= orderWord)
            break;
        if (selectEnd < 0 && w.Upper == QLatin1String("SELECT"))
            selectEnd = w.At + 6;
        else if (selectEnd >= 0 && w.Upper == QLatin1String("FROM")) {
            fromAt = w.At;
            break;
        }
    }
    // The order's items must be columns of the tables, not names the list
    // gives its expressions; and the list's own values (if any) would change
    // places among the statement's values.
    bool plainList = fromAt > selectEnd;
    // With no FROM after the SELECT, fromAt is still -1 and the narrow head is not built.
    if (plainList) {
        static const QRegularExpression column(
            QStringLiteral("^\\s*(?:[A-Za-z_][A-Za-z0-9_]*\\.)?(?:[A-Za-z_][A-Za-z0-9_]*|\\*)\\s*$"));
        static const QRegularExpression alias(QStringLiteral("[\\s)\"](?:AS\\s+)?\"?([A-Za-z_][A-Za-z0-9_]*)\"?\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
        const QString list = m_head.mid(selectEnd, fromAt - selectEnd);
        QList<qsizetype> commas;
        TopLevelWords(list, &commas);
        commas << list.size();
        QStringList names;
        qsizetype from = 0;
        for (const qsizetype comma : commas) {
            const QString part = list.mid(from, comma - from);
            from = comma + 1;
            // The narrow head drops this list but still binds all of m_values, so a placeholder in
            // here would shift the values.
            if (part.contains(QLatin1Char('?')))
                plainList = false;
            if (column.match(part).hasMatch())
                continue;
            const QRegularExpressionMatch m = alias.match(part);
            if (m.hasMatch())
                names << m.captured(1).toUpper();
        }
        // An order by TOTAL, where the list says SUM(QTY) AS TOTAL, names no table column and
        // could not be selected alone.
        for (const TItem& it : m_items)
            if (names.contains(it.Column.section(QLatin1Char('.'), -1).toUpper()))
                plainList = false;
    }
    // "SELECT A, B, C FROM T ORDER BY B, A" gets the narrow head "SELECT B, A FROM T ". The
    // columns stand in item order, which RowOfOrderValues() relies on.
    if (m_keyset && plainList) {
        QStringList columns;
        for (const TItem& it : m_items)
            columns << it.Column;
        m_narrowHead = m_head.left(selectEnd) + QLatin1Char(' ') + columns.join(QStringLiteral(", ")) + QLatin1Char(' ')
            + m_head.mid(fromAt);
    }
}

// A reversed clause flips each item's direction: A, B DESC becomes A DESC, B. Flipping just some
// of them would not give the same list read backward.
QString TListOrder::clause(bool reversed) const
{
    QString out = QStringLiteral(" ORDER BY ");
    for (int i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(", ");
        out += m_items[i].Expr;
        if (m_items[i].Descending != reversed)
            out += QStringLiteral(" DESC");
    }
    return out;
}

TSqlFragment TListOrder::RowsAt(qint64 offset, qint64 n) const
{
    return TSqlFragment(m_sql + QStringLiteral(" LIMIT %1 OFFSET %2").arg(n).arg(offset), m_values);
}

// The rows arrive last one first, so the caller has to turn them round for display. It needs
// parsed items, as clause() would otherwise end after ORDER BY.
TSqlFragment TListOrder::LastRows(qint64 n) const
{
    return TSqlFragment(m_head + clause(true) + QStringLiteral(" LIMIT %1").arg(n), m_values);
}

// The order does not change the number of rows, so it is left out where the head could be split
// off.
TSqlFragment TListOrder::Count() const
{
    return TSqlFragment(QStringLiteral("SELECT COUNT(*) FROM (") + (m_head.isEmpty() ? m_sql : m_head)
                            + QStringLiteral(") QX_COUNTED"),
                        m_values);
}

TSqlFragment TListOrder::OrderValuesAt(qint64 offset, qint64 rows) const
{
    if (m_narrowHead.isEmpty())
        return TSqlFragment();
    return TSqlFragment(m_narrowHead + clause(false) + QStringLiteral(" LIMIT %1 OFFSET %2").arg(qMax<qint64>(1, rows)).arg(offset),
                        m_values);
}

QVariantList TListOrder::RowOfOrderValues(const QVariantList& values, int fieldCount) const
{
    QVariantList row;
    for (int i = 0; i < fieldCount; ++i)
        row.append(QVariant());
    // Puts value i into the field of item i. With items on fields 4 and 0, the values {"B", 7}
    // land in row[4] and row[0], and the other fields stay null.
    for (int i = 0; i < m_items.size() && i < values.size(); ++i)
        if (m_items[i].Field >= 0 && m_items[i].Field < fieldCount)
            row[m_items[i].Field] = values[i];
    return row;
}

TSqlFragment TListOrder::Matching(const TSqlFragment& condition) const
{
    if (!m_keyset)
        return TSqlFragment();
    // The list as a table of its result's fields: the condition compares the
    // values the list shows, whatever the head makes of its columns.
    QString order;
    for (const TItem& it : m_items) {
        if (!order.isEmpty())
            order += QStringLiteral(", ");
        // The outer query cannot see the table aliases of the head, so the column is renamed to
        // its result field; the mid() keeps just the collation that follows the column in Expr.
        order += QStringLiteral("QX_FIND.") + m_fields[it.Field] + it.Expr.mid(it.Column.size());
        if (it.Descending)
            order += QStringLiteral(" DESC");
    }
    return TSqlFragment(QStringLiteral("SELECT * FROM (") + m_head + QStringLiteral(") QX_FIND WHERE "), m_values)
        + condition + (QStringLiteral(" ORDER BY ") + order);
}

QList<TSqlFragment> TListOrder::CountsBefore(const QVariantList& row) const
{
    QList<TSqlFragment> counts;
    // Beyond() with forward false ends each part with clause(true) and " LIMIT %1". The cut below
    // removes exactly that length, so the two must change together.
    for (TSqlFragment part : Beyond(row, false)) {
        // Without its order and limit: counted, not read.
        part.Sql = part.Sql.left(part.Sql.size() - (clause(true) + QStringLiteral(" LIMIT %1")).size());
        counts << TSqlFragment(QStringLiteral("SELECT COUNT(*) FROM (") + part.Sql + QStringLiteral(") QX_BEFORE"),
                               part.Values);
    }
    return counts;
}

TSqlFragment TListOrder::withCondition(const TSqlFragment& condition) const
{
    // The statement's own values come first: the head holds all of its placeholders.
    if (m_whereAt < 0)
        return TSqlFragment(m_head + QStringLiteral(" WHERE ") + condition.Sql, m_values + condition.Values);
    // The brackets keep an OR in the old condition together: WHERE A = 1 OR B = 2 becomes WHERE (A
    // = 1 OR B = 2) AND (...).
    return TSqlFragment(m_head.left(m_whereAt) + QStringLiteral(" (") + m_head.mid(m_whereAt) + QStringLiteral(") AND (")
                            + condition.Sql + QStringLiteral(")"),
                        m_values + condition.Values);
}

// "= NULL" is true for no row, hence the IS NULL. The other case compares Expr, so that ties are
// judged under the collation the order sorts by.
TSqlFragment TListOrder::equalItem(const TItem& item, const QVariant& value) const
{
    if (value.isNull())
        return TSqlFragment(item.Column + QStringLiteral(" IS NULL"));
    return TSqlFragment(item.Expr + QStringLiteral(" = ?"), {value});
}

TSqlFragment TListOrder::beyondItem(const TItem& item, const QVariant& value, bool forward) const
{
    // Reading forward along an ascending item, or backward along a descending one, goes up.
    const bool up = item.Descending != forward;
    // Nulls come first in the reading order when they sort low and it goes up, or high and it goes down.
    const bool nullsFirst = m_nullsLow == up;
    // From a null, all non-null values are still to come if nulls lead; if they end the reading,
    // nothing lies beyond and the empty fragment says so.
    if (value.isNull())
        return nullsFirst ? TSqlFragment(item.Column + QStringLiteral(" IS NOT NULL")) : TSqlFragment();
    const QString op = up ? QStringLiteral(" > ?") : QStringLiteral(" < ?");
    if (nullsFirst)
        return TSqlFragment(item.Expr + op, {value});
    // An ascending PostgreSQL order read forward ends with its nulls, which "> ?" alone would
    // lose.
    return TSqlFragment(QStringLiteral("(") + item.Expr + op + QStringLiteral(" OR ") + item.Column
                            + QStringLiteral(" IS NULL)"),
                        {value});
}

// For an ascending order A, B, K and the row (1, 2, 9) read forward, the first part asks for A = 1
// AND ((B > 2) OR (B = 2 AND K > 9)), the second for A > 1, and where nulls come last a third for
// A IS NULL. Reading the parts in this sequence keeps the rows in order.
QList<TSqlFragment> TListOrder::Beyond(const QVariantList& row, bool forward) const
{
    QList<TSqlFragment> parts;
    if (!m_keyset || m_items.isEmpty())
        return parts;
    // Backward reading sorts in reverse, so that the limit keeps the rows nearest to the given
    // one. The "%1" is left for the caller to fill.
    const QString tail = clause(!forward) + QStringLiteral(" LIMIT %1");
    auto valueOf = [&row](const TItem& it) { return row.value(it.Field); };
    // First the rows that tie with it on the first item and come after it on
    // the others (a range of one value of the first item)...
    if (m_items.size() > 1) {
        TSqlFragment rest;
        for (int k = 1; k < m_items.size(); ++k) {
            const TSqlFragment beyond = beyondItem(m_items[k], valueOf(m_items[k]), forward);
            // No row can follow on this item, so its term is left out; the terms of later items
            // still apply.
            if (beyond.IsEmpty())
                continue;
            TSqlFragment term;
            for (int e = 1; e < k; ++e)
                term = term.And(equalItem(m_items[e], valueOf(m_items[e])));
            term = term.And(beyond);
            rest = rest.IsEmpty() ? TSqlFragment(QStringLiteral("(") + term.Sql + QStringLiteral(")"), term.Values)
                                  : rest + (QStringLiteral(" OR (") + term + QStringLiteral(")"));
        }
        if (!rest.IsEmpty())
            parts << withCondition(equalItem(m_items[0], valueOf(m_items[0])) + QStringLiteral(" AND (") + rest
                                   + QStringLiteral(")"))
                    + tail;
    }
    // ...then those beyond it on the first item: the values past it, then the
    // nulls when they come last (kept apart so that each part is one range).
    const TItem& first = m_items[0];
    const QVariant v = valueOf(first);
    const bool up = first.Descending != forward;
    const bool nullsFirst = m_nullsLow == up;
    // From a null first value, the non-null rows follow if nulls lead; otherwise the tie part
    // above is all there is.
    if (v.isNull()) {
        if (nullsFirst)
            parts << withCondition(TSqlFragment(first.Column + QStringLiteral(" IS NOT NULL"))) + tail;
    } else {
        parts << withCondition(TSqlFragment(first.Expr + (up ? QStringLiteral(" > ?") : QStringLiteral(" < ?")), {v}))
                + tail;
        if (!nullsFirst)
            parts << withCondition(TSqlFragment(first.Column + QStringLiteral(" IS NULL"))) + tail;
    }
    return parts;
}
