#include "SqlFragmentUnit.h"

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Index after the quoted part that starts at i, or -1 when it is not closed.
// Doubled quotes stay inside; with backslashes (E'...') a backslash takes the next character.
int skipQuoted(const QString& s, int i, QChar quote, bool backslashes)
{
    for (int j = i + 1; j < s.size(); ++j) {
        if (backslashes && s[j] == QLatin1Char('\\')) {
            ++j;
        } else if (s[j] == quote) {
            if (j + 1 < s.size() && s[j + 1] == quote)
                ++j;
            else
                return j + 1;
        }
    }
    return -1;
}

// A dollar-quoted string "$tag$...$tag$" starting at i: the index after it, -1
// when it is not closed, or i when no dollar quote starts here.
int skipDollarQuoted(const QString& s, int i)
{
    int j = i + 1;
    if (j < s.size() && s[j].isDigit())
        return i; // a parameter such as $1
    while (j < s.size() && isWordChar(s[j]))
        ++j;
    if (j >= s.size() || s[j] != QLatin1Char('$'))
        return i;
    const QString tag = s.mid(i, j - i + 1);
    const int end = s.indexOf(tag, j + 1);
    return end < 0 ? -1 : end + int(tag.size());
}

} // namespace

bool IsSingleStatement(const QString& sql)
{
    const int n = int(sql.size());
    bool ended = false;
    // SQLite's CREATE TRIGGER holds its statements, each with its ";", between BEGIN and END.
    int words = 0;
    bool trigger = false;
    int body = 0; // BEGIN and CASE open, END closes
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const int eol = sql.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol + 1;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // PostgreSQL nests block comments.
            int depth = 0;
            int j = i;
            do {
                if (j + 1 >= n)
                    return false;
                if (sql[j] == QLatin1Char('/') && sql[j + 1] == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else if (sql[j] == QLatin1Char('*') && sql[j + 1] == QLatin1Char('/')) {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            } while (depth > 0);
            i = j;
        } else if (ended) {
            return false;
        } else if (c == QLatin1Char(';')) {
            ended = body == 0;
            ++i;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && isWordChar(sql[j]))
                ++j;
            const QString word = sql.mid(i, j - i).toUpper();
            ++words;
            if (words <= 3 && word == QLatin1String("TRIGGER") && sql.left(i).trimmed().toUpper().startsWith(QLatin1String("CREATE")))
                trigger = true;
            else if (trigger && (word == QLatin1String("BEGIN") || (body > 0 && word == QLatin1String("CASE"))))
                ++body;
            else if (body > 0 && word == QLatin1String("END"))
                --body;
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const bool escapes = c == QLatin1Char('\'') && i > 0 && sql[i - 1].toUpper() == QLatin1Char('E') &&
                                 (i < 2 || !isWordChar(sql[i - 2]));
            i = skipQuoted(sql, i, c, escapes);
            if (i < 0)
                return false;
        } else if (c == QLatin1Char('$') && (i == 0 || !isWordChar(sql[i - 1]))) {
            const int after = skipDollarQuoted(sql, i);
            if (after < 0)
                return false;
            i = after == i ? i + 1 : after;
        } else {
            ++i;
        }
    }
    return true;
}
