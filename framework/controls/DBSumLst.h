#pragma once
// The sums engine of the grids: sums, averages and counts over the whole
// result of a record set. When every row has been read, the rows held by the
// record set are walked; while rows remain unread, the database adds them up,
// so a large result is never read only to show its footer. With Background
// set the database does so on a second connection off the interface thread:
// the results follow the rows, and a new recalculation gives up the old one.
#include "BackgroundQueryUnit.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class TQXQuery;

// An exact decimal with at most eight places: Units + Frac / 10^8, 0 <= Frac < 10^8.
class TSumDecimal {
public:
    static constexpr qint64 Scale = 100000000;
    static constexpr int MaxPlaces = 8;

    TSumDecimal() = default;
    // A plain decimal text ("-12.5", "3", ".25"; an exponent is also read);
    // places beyond the eighth are rounded half away from zero. ok = false and
    // zero for anything else.
    static TSumDecimal FromText(const QString& text, bool* ok = nullptr);
    static TSumDecimal FromScaled(qint64 scaled); // scaled = value * 10^8

    TSumDecimal& operator+=(const TSumDecimal& other);
    bool operator==(const TSumDecimal& other) const { return m_units == other.m_units && m_frac == other.m_frac; }
    bool IsNegative() const { return m_units < 0; }
    bool IsZero() const { return m_units == 0 && m_frac == 0; }
    // Rounded to n places (0..8), halves away from zero.
    TSumDecimal Rounded(int n) const;
    // Without trailing zeros ("12.5", "-3", "0").
    QString ShortestText() const;
    // Exactly n places, rounded halves away from zero ("3.70").
    QString FixedText(int n) const;
    double ToDouble() const;

private:
    TSumDecimal negated() const;
    qint64 m_units = 0;
    qint64 m_frac = 0;
};

// The number of characters after the first "." of a text; 0 when there is none.
int DecimalPlacesOf(const QString& text);

enum TGroupOperation { goSum, goAvg, goCount };

struct TSumItem {
    TGroupOperation GroupOperation = goSum;
    QString FieldName; // empty for a count of all records
    // Results of the last recalculation.
    TSumDecimal Sum;    // goSum, goAvg (the total)
    qint64 Count = 0;   // goCount; goAvg: records with a value
    QString ResultText; // the sum or average in its shortest form; the count as a whole number
};

class TDBSumListProducer {
public:
    TDBSumListProducer();
    virtual ~TDBSumListProducer();
    TDBSumListProducer(const TDBSumListProducer&) = delete;
    TDBSumListProducer& operator=(const TDBSumListProducer&) = delete;

    // Text to number: every "," removed, blanks trimmed; empty gives 0, and so
    // does a text that is not a plain number (a currency sign included).
    static double ParseSumText(const QString& text);
    // x with n decimals (n 1..8; otherwise none), rounded halves away from zero;
    // "0" for an empty result.
    static QString RoundSumText(int n, double x);
    // The exact twin of ParseSumText used by the recalculation.
    static TSumDecimal ParseSumDecimal(const QString& text);

    bool Active = false;
    QList<TSumItem> SumCollection;
    std::function<void()> OnRecalcAll;
    std::function<void()> OnAfterRecalcAll;

    // The database's answer comes from the background (see above). Inside a
    // transaction of the query's connection it is asked here, as without it.
    bool Background = false;
    // Called on the interface thread once results computed in the background are in.
    std::function<void()> OnResultsReady;

    // Recalculates every item over the query's whole result. Nothing while not
    // Active. The results may still be pending when it returns.
    void RecalcAll(TQXQuery* query);
    bool ResultsPending() const { return bool(m_ticket); }
    // Waits for the pending results and takes them (OnResultsReady is called);
    // false when none were pending.
    bool WaitForResults();
    // Gives up the pending results (the list changed); they are never taken.
    void Abandon();
    // Places the running sums were kept to in the last walk of the rows (at most 8).
    int SumPlaces() const { return m_places; }
    // True when the last recalculation was answered by the database.
    bool AnsweredByDatabase() const { return m_byDatabase; }
    // The statement the database was last asked (empty when the rows were walked), for the benchmarks.
    QString LastStatementSql() const { return m_pendingStatement.Sql; }
    QVariantList LastStatementValues() const { return m_pendingStatement.Values; }

private:
    struct TSlot {
        int Sum = -1, Count = -1;
    };
    struct TStatement {
        QString Sql;
        QVariantList Values;
        QList<TSlot> Slots;
        int Columns = 0;
        bool Exact = true;
    };
    void walkRows(TQXQuery* query);
    bool askDatabase(TQXQuery* query, bool exact);
    bool buildStatement(TQXQuery* query, bool exact, TStatement* out) const;
    bool applyAnswer(const TStatement& statement, const QVariantList& row);
    bool startInBackground(TQXQuery* query);
    void finishBackground(const TBackgroundAnswer& answer);
    TBackgroundTicket m_ticket;
    TStatement m_pendingStatement;
    qint64 m_answeredRows = -1; // the count the last answer gave
    QPointer<TQXQuery> m_pendingQuery;
    std::unique_ptr<QObject> m_context; // lives as long as the results may be handed over
    void clearResults();
    void finishResults();
    int m_places = 0;
    bool m_byDatabase = false;
};

// The grid's own sum list.
class TDBGridEhSumList : public TDBSumListProducer {};
