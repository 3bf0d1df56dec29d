#pragma once
// A fragment of a WHERE clause: its SQL text with "?" placeholders and the values
// for them, in order. Fragments are joined, never values pasted into text.
#include <QString>
#include <QVariant>
#include <QVariantList>

struct TSqlFragment {
    QString Sql;
    QVariantList Values;

    TSqlFragment() = default;
    TSqlFragment(QString sql, QVariantList values = {}) : Sql(std::move(sql)), Values(std::move(values)) {}

    bool IsEmpty() const { return Sql.trimmed().isEmpty(); }

    // Text then fragment, or fragment then text: the values keep their order.
    friend TSqlFragment operator+(const QString& text, const TSqlFragment& f) { return {text + f.Sql, f.Values}; }
    friend TSqlFragment operator+(const TSqlFragment& f, const QString& text) { return {f.Sql + text, f.Values}; }
    friend TSqlFragment operator+(const TSqlFragment& a, const TSqlFragment& b)
    {
        return {a.Sql + b.Sql, a.Values + b.Values};
    }
    bool operator==(const TSqlFragment& other) const { return Sql == other.Sql && Values == other.Values; }

    // Both fragments joined by " AND " (an empty side is left out).
    TSqlFragment And(const TSqlFragment& other) const
    {
        if (IsEmpty())
            return other;
        if (other.IsEmpty())
            return *this;
        return {Sql + QStringLiteral(" AND ") + other.Sql, Values + other.Values};
    }
};

// True when the program text holds at most one statement: nothing but blanks
// and comments follows a ";" outside quotes and comments. Text with an
// unclosed quote or comment counts as more, since the server may read it otherwise.
bool IsSingleStatement(const QString& sql);
