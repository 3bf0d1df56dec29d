/*
 * Computes sums, averages and counts of a query's fields over its whole result, in exact decimals
 * instead of doubles. RecalcAll takes one of three ways: a statement on a background connection, a
 * statement on the query's own connection, or a walk over the rows held in memory. buildStatement
 * and applyAnswer work as a pair: the slots noted while the select list is built tell which answer
 * column belongs to which item, so SumCollection must keep its order in between. The ways join in
 * finishResults, which turns Sum and Count into ResultText before OnAfterRecalcAll is called.
 */
#include "DBSumLst.h"
#include "TextOrderUnit.h"
#include "DialectUnit.h"
#include "QXFun.h"
#include "QXQueryUnit.h"
#include "TransactionScopeUnit.h"
#include <QPointer>
#include <QRegularExpression>
#include <cmath>

namespace {

qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Every "," removed (trimming after each removal), as the sums read their texts.
QString withoutCommas(const QString& text)
{
    // Trimming again after a removal catches blanks a comma had shielded: ", 5" becomes " 5" and
    // then "5". Inner blanks stay, so "1, 234" becomes "1 234", which is no number and counts as
    // zero.
    QString t = text.trimmed();
    while (t.contains(QLatin1Char(','))) {
        t.remove(t.indexOf(QLatin1Char(',')), 1);
        t = t.trimmed();
    }
    return t;
}

// Only plain upper-case names of the record set's own fields go into SQL.
// A trailing " ORDER BY" of plain column names changes no total: dropped, the
// database need not sort the whole result only to add it up.
bool plainFieldName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

// ---- TSumDecimal --------------------------------------------------------------

TSumDecimal TSumDecimal::FromText(const QString& text, bool* ok)
{
    // The digits are scanned by hand, so a plain decimal never passes through a double. "-12.5"
    // gives units 12 and frac 50000000; the sign is applied at the end.
    if (ok)
        *ok = false;
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 units = 0;
    int intDigits = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        // Leading zeros do not use up the 18 digits allowed, which are as many as always fit in a
        // qint64.
        if (intDigits == 0 && t[i] == QLatin1Char('0')) {
            ++i;
            continue; // leading zeros
        }
        if (++intDigits > 18)
            break;
        units = units * 10 + (t[i].unicode() - '0');
        ++i;
    }
    // "0" and "000" leave intDigits at 0 yet are numbers, while a lone "-" is not.
    bool sawDigit = intDigits > 0 || (i > 0 && t.left(i).contains(QLatin1Char('0')));
    qint64 frac = 0;
    bool roundUp = false;
    if (intDigits <= 18 && i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        int places = 0;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            const int digit = t[i].unicode() - '0';
            // Only the ninth place decides the rounding and later ones are skipped: 0.123456785
            // keeps 12345678 and rounds up to 12345679.
            if (places < MaxPlaces)
                frac = frac * 10 + digit;
            else if (places == MaxPlaces)
                roundUp = digit >= 5;
            ++places;
            ++i;
            sawDigit = true;
        }
        // Scales a short fraction to eight places: ".5" read 5 with one place, and 5 * 10^7 is
        // 50000000.
        frac *= pow10(MaxPlaces - qMin(places, MaxPlaces));
    }
    if (i != t.size() || !sawDigit || intDigits > 18) {
        // An exponent or a very large number: through its shortest decimal form.
        bool okDouble = false;
        const double d = t.toDouble(&okDouble);
        if (!okDouble || !std::isfinite(d) || std::fabs(d) >= 9.0e18)
            return TSumDecimal();
        const QString plain = ShortestDecimal(d);
        // A text with an exponent, or the same text again, would come straight back here, so this
        // check ends the recursion. ok is still false and the caller gets zero.
        if (plain.contains(QLatin1Char('e'), Qt::CaseInsensitive) || plain == t)
            return TSumDecimal();
        return FromText(plain, ok);
    }
    // Rounding up can fill the fraction: 0.999999995 gives 99999999 + 1, which carries into units
    // as 1.0.
    if (roundUp && ++frac >= Scale) {
        frac -= Scale;
        ++units;
    }
    TSumDecimal r;
    r.m_units = units;
    r.m_frac = frac;
    if (negative)
        r = r.negated();
    if (ok)
        *ok = true;
    return r;
}

TSumDecimal TSumDecimal::FromScaled(qint64 scaled)
{
    // Division truncates toward zero, so a negative value leaves a negative remainder and one unit
    // is borrowed: -150000000 gives -1 and -50000000, then -2 and 50000000, which is -1.5.
    TSumDecimal r;
    r.m_units = scaled / Scale;
    r.m_frac = scaled % Scale;
    if (r.m_frac < 0) {
        r.m_frac += Scale;
        --r.m_units;
    }
    return r;
}

TSumDecimal TSumDecimal::negated() const
{
    TSumDecimal r;
    // The fraction is never negative, so 12.5 negated is -13 plus 0.5. A zero fraction needs its
    // own branch, or m_frac would become Scale and break the range.
    if (m_frac == 0) {
        r.m_units = -m_units;
    } else {
        r.m_units = -m_units - 1;
        r.m_frac = Scale - m_frac;
    }
    return r;
}

TSumDecimal& TSumDecimal::operator+=(const TSumDecimal& other)
{
    m_units += other.m_units;
    m_frac += other.m_frac;
    // Both fractions are below Scale, so one carry is enough, for negative values too: -0.5 is
    // (-1, 50000000), and adding 0.75 gives (-1, 125000000), then (0, 25000000).
    if (m_frac >= Scale) {
        m_frac -= Scale;
        ++m_units;
    }
    return *this;
}

TSumDecimal TSumDecimal::Rounded(int n) const
{
    n = qBound(0, n, MaxPlaces);
    // Rounding works on the magnitude, because the stored fraction of a negative number counts
    // upward from the lower unit. For 0.25 and n = 1, unit is 10^7 and rest 5000000, exactly half,
    // so the result is 0.3 and -0.25 gives -0.3.
    const bool negative = IsNegative();
    TSumDecimal m = negative ? negated() : *this;
    const qint64 unit = pow10(MaxPlaces - n);
    const qint64 rest = m.m_frac % unit;
    m.m_frac -= rest;
    if (rest * 2 >= unit && unit > 1)
        m.m_frac += unit;
    if (m.m_frac >= Scale) {
        m.m_frac -= Scale;
        ++m.m_units;
    }
    return negative ? m.negated() : m;
}

QString TSumDecimal::FixedText(int n) const
{
    n = qBound(0, n, MaxPlaces);
    // The sign is taken after rounding, so -0.004 with two places prints "0.00" and not "-0.00".
    const TSumDecimal r = Rounded(n);
    const bool negative = r.IsNegative();
    const TSumDecimal m = negative ? r.negated() : r;
    QString text = QString::number(m.m_units);
    // The fraction is padded to eight digits before it is cut: 3.05 holds 5000000, which must read
    // "05000000" to give "05".
    if (n > 0)
        text += QLatin1Char('.') + QString::number(m.m_frac).rightJustified(MaxPlaces, QLatin1Char('0')).left(n);
    return negative ? QLatin1Char('-') + text : text;
}

QString TSumDecimal::ShortestText() const
{
    QString text = FixedText(MaxPlaces);
    if (text.contains(QLatin1Char('.'))) {
        // Zeros are stripped only behind a point, so "100.00000000" ends as "100" and not "1".
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

double TSumDecimal::ToDouble() const
{
    // One conversion from text rounds once; adding units and fraction as doubles could round
    // several times.
    return ShortestText().toDouble();
}

int DecimalPlacesOf(const QString& text)
{
    const int dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(text.size()) - dot - 1;
}

// ---- TDBSumListProducer -----------------------------------------------------------

double TDBSumListProducer::ParseSumText(const QString& text)
{
    const QString t = withoutCommas(text);
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

TSumDecimal TDBSumListProducer::ParseSumDecimal(const QString& text)
{
    const QString t = withoutCommas(text);
    if (t.isEmpty())
        return TSumDecimal();
    bool ok = false;
    const TSumDecimal d = TSumDecimal::FromText(t, &ok);
    return ok ? d : TSumDecimal();
}

QString TDBSumListProducer::RoundSumText(int n, double x)
{
    const int places = n >= 1 && n <= 8 ? n : 0;
    QString text;
    if (!std::isfinite(x)) {
        text = QStringLiteral("0");
    } else if (std::fabs(x) < 9.0e17) {
        // Below this limit the integer part has at most 18 digits, as FromText needs. Rounding the
        // shortest decimal form turns 1.005 into "1.01" at two places, though the binary value
        // lies slightly below the half.
        text = TSumDecimal::FromText(ShortestDecimal(x)).FixedText(places);
    } else {
        text = QString::number(x, 'f', places);
    }
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("0") : text;
}

void TDBSumListProducer::clearResults()
{
    for (TSumItem& item : SumCollection) {
        item.Sum = TSumDecimal();
        item.Count = 0;
        item.ResultText.clear();
    }
}

void TDBSumListProducer::finishResults()
{
    for (TSumItem& item : SumCollection) {
        switch (item.GroupOperation) {
        case goSum:
            item.ResultText = item.Sum.ShortestText();
            break;
        case goAvg:
            // The total is exact but the division is done in doubles. Count holds only records
            // with a value, and none gives "0" instead of a division by zero.
            item.ResultText = item.Count == 0 ? QStringLiteral("0")
                                              : ShortestDecimal(item.Sum.ToDouble() / double(item.Count));
            break;
        case goCount:
            item.ResultText = QString::number(item.Count);
            break;
        }
    }
}

void TDBSumListProducer::RecalcAll(TQXQuery* query)
{
    if (!Active)
        return;
    // Called before the items are cleared and read, so changes the handler makes to SumCollection
    // count in this run.
    if (OnRecalcAll)
        OnRecalcAll();
    clearResults();
    m_places = 0;
    m_byDatabase = false;
    // The old ticket must go before the statement is replaced, or a late answer would be matched
    // to the wrong slots.
    Abandon();
    m_pendingStatement = TStatement();
    if (query && query->GetActive()) {
        bool answered = false;
        // The first screen does not wait: the second connection adds the rows up.
        if (!query->AllRowsRead() && startInBackground(query)) {
            // Until finishBackground runs, the items stay at zero with empty texts, and
            // OnAfterRecalcAll is left to it.
            m_byDatabase = true;
            return;
        }
        if (!query->AllRowsRead()) {
            // The database adds up the rows not read yet; if it cannot, all rows are read.
            answered = askDatabase(query, true) || askDatabase(query, false);
            if (!answered)
                query->FetchAll();
        }
        if (answered) {
            m_byDatabase = true;
            query->NoteRowCount(m_answeredRows);
        }
        else
            walkRows(query);
    }
    finishResults();
    if (OnAfterRecalcAll)
        OnAfterRecalcAll();
}

void TDBSumListProducer::walkRows(TQXQuery* query)
{
    QList<int> fields;
    for (const TSumItem& item : SumCollection)
        fields << (item.FieldName.isEmpty() ? -1 : query->FieldIndex(item.FieldName.toUpper()));
    const int rows = query->RecordCount();
    int m = 0; // shared by every sum item of the list
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < SumCollection.size(); ++k) {
            TSumItem& item = SumCollection[k];
            const int f = fields[k];
            if (f < 0) {
                if (item.GroupOperation == goCount && item.FieldName.isEmpty())
                    ++item.Count;
                continue;
            }
            const QVariant value = query->RowValue(r, f);
            const bool isNull = !value.isValid() || value.isNull();
            const QString text = isNull ? QString() : TQXQuery::FieldText(value, query->FieldInfo(f).Type);
            switch (item.GroupOperation) {
            case goSum: {
                if (isNull)
                    break;
                const int td = DecimalPlacesOf(text);
                const int ts = DecimalPlacesOf(item.Sum.ShortestText());
                // The places only grow and never pass eight: adding 1.5 and then 2.25 moves m from
                // 1 to 2 and gives 3.75. For plain decimal texts, m covers both the new text and
                // the running sum.
                m = qMin(TSumDecimal::MaxPlaces, qMax(m, qMax(td, ts)));
                TSumDecimal sum = item.Sum;
                sum += ParseSumDecimal(text);
                item.Sum = sum.Rounded(m);
                break;
            }
            case goAvg:
                // A null has an empty text and adds zero; it is also left out of Count, so it does
                // not pull the average down.
                item.Sum += ParseSumDecimal(text);
                if (!isNull)
                    ++item.Count;
                break;
            case goCount:
                if (!isNull)
                    ++item.Count;
                break;
            }
        }
    }
    m_places = m;
}

bool TDBSumListProducer::buildStatement(TQXQuery* query, bool exact, TStatement* out) const
{
    const TDialect dialect = TDialect::ForConnection(query->DatabaseName());
    // Column 0 is always the record count. A sum of A and a count of B give COUNT(*), the sum and
    // COUNT(B), with Sum = 1 in the first slot, Count = 2 in the second and Columns = 3.
    QStringList select{QStringLiteral("COUNT(*)")};
    out->Slots.clear();
    out->Exact = exact;
    for (const TSumItem& item : SumCollection) {
        TSlot slot;
        const QString f = item.FieldName.toUpper();
        if (!f.isEmpty()) {
            // One unusable field refuses the whole statement, so an answer never covers just part
            // of the list.
            if (!plainFieldName(f) || !query->HasField(f))
                return false;
            if (item.GroupOperation != goCount) {
                slot.Sum = int(select.size());
                if (!exact)
                    select << QStringLiteral("SUM(%1)").arg(f);
                else if (dialect.IsPostgres())
                    select << QStringLiteral("CAST(SUM(CAST(%1 AS NUMERIC)) AS TEXT)").arg(f);
                else
                    select << QStringLiteral("QX_EXACT_SUM(%1)").arg(f);
            }
            if (item.GroupOperation != goSum) {
                slot.Count = int(select.size());
                select << QStringLiteral("COUNT(%1)").arg(f);
            }
        }
        out->Slots << slot;
    }
    out->Columns = int(select.size());
    // The query's own SQL becomes the inner select, so its bound values must travel along with it.
    out->Sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM (")
        + WithoutTrailingOrder(query->SqlText()) + QStringLiteral(") QX_SUM");
    out->Values = query->SqlValues();
    return true;
}

bool TDBSumListProducer::applyAnswer(const TStatement& statement, const QVariantList& row)
{
    // The list may have changed while the background was at work; a different length would pair
    // slots with the wrong items.
    if (row.size() != statement.Columns || statement.Slots.size() != SumCollection.size())
        return false;
    const qint64 records = row[0].toLongLong();
    m_answeredRows = records;
    for (int k = 0; k < SumCollection.size(); ++k) {
        TSumItem& item = SumCollection[k];
        const TSlot& slot = statement.Slots[k];
        if (slot.Sum >= 0) {
            const QVariant v = row[slot.Sum];
            // SQL gives null for a sum without any values, which counts here as zero.
            if (v.isNull())
                item.Sum = TSumDecimal();
            else if (statement.Exact) {
                bool ok = false;
                item.Sum = TSumDecimal::FromText(v.toString(), &ok);
                if (!ok)
                    return false;
            }
            else
                item.Sum = TSumDecimal::FromText(ShortestDecimal(v.toDouble()));
        }
        if (slot.Count >= 0)
            item.Count = row[slot.Count].toLongLong();
        else if (item.GroupOperation == goCount)
            item.Count = records;
    }
    return true;
}

bool TDBSumListProducer::askDatabase(TQXQuery* query, bool exact)
{
    TStatement statement;
    if (!buildStatement(query, exact, &statement))
        return false;
    m_pendingStatement = statement;
    QVariantList row;
    try {
        const QVariant answer = QueryValues(query->DatabaseName(), statement.Sql, statement.Values);
        // A statement with a single column is answered by a bare value rather than a list, so it
        // is wrapped for applyAnswer.
        if (statement.Columns == 1)
            row << answer;
        else
            row = answer.toList();
    } catch (const std::exception&) {
        // A database error only means "not answered", and the caller goes on to its next way.
        return false;
    }
    return applyAnswer(statement, row);
}

TDBSumListProducer::TDBSumListProducer() = default;

// The background callback holds this pointer, so a pending request is given up before the object
// goes.
TDBSumListProducer::~TDBSumListProducer() { Abandon(); }

void TDBSumListProducer::Abandon()
{
    if (m_ticket)
        AbandonBackground(m_ticket);
    m_ticket.reset();
    m_pendingQuery = nullptr;
}

bool TDBSumListProducer::startInBackground(TQXQuery* query)
{
    // Rows written in a transaction still open are seen by this connection alone.
    if (!Background || TTransactionScope::Active(query->DatabaseName()))
        return false;
    TStatement statement;
    // Only the exact form is sent to the background; the plain SUM is tried later, on the query's
    // own connection.
    if (!buildStatement(query, true, &statement))
        return false;
    if (!m_context)
        m_context = std::make_unique<QObject>();
    m_pendingStatement = statement;
    m_pendingQuery = query;
    m_ticket = RunInBackground(query->DatabaseName(), statement.Sql, statement.Values, m_context.get(),
                               [this](const TBackgroundAnswer& answer) { finishBackground(answer); });
    query->NoteRowCountComing();
    return true;
}

void TDBSumListProducer::finishBackground(const TBackgroundAnswer& answer)
{
    // Cleared first, so ResultsPending is already false in the handlers below and they may start a
    // new recalculation.
    m_ticket.reset();
    QPointer<TQXQuery> query = m_pendingQuery;
    m_pendingQuery = nullptr;
    clearResults();
    m_places = 0;
    bool answered = answer.Ok && applyAnswer(m_pendingStatement, answer.Row);
    if (answered && query && query->GetActive())
        // The same rows as the list: a list read from its end learns where every row stands.
        query->NoteRowCount(m_answeredRows);
    // If the query has been closed or destroyed meanwhile, nothing is asked again and the results
    // stay at zero.
    if (!answered && query && query->GetActive()) {
        // What the second connection could not answer is asked here, as without it.
        clearResults();
        answered = askDatabase(query, true) || askDatabase(query, false);
        if (!answered) {
            clearResults();
            query->FetchAll();
            walkRows(query);
        }
    }
    m_byDatabase = answered;
    finishResults();
    if (OnAfterRecalcAll)
        OnAfterRecalcAll();
    if (OnResultsReady)
        OnResultsReady();
}

bool TDBSumListProducer::WaitForResults()
{
    if (!m_ticket)
        return false;
    // finishBackground resets m_ticket, so a copy is held for the calls below.
    const TBackgroundTicket ticket = m_ticket;
    // Inside a write transaction the background waits for its end, and only
    // this connection sees its writes: the sums are asked here.
    if (m_pendingQuery && TTransactionScope::Active(m_pendingQuery->DatabaseName())) {
        AbandonBackground(ticket);
        finishBackground(TBackgroundAnswer());
        return true;
    }
    finishBackground(WaitForBackground(ticket));
    return true;
}
