/*
 * Makes lists sort Chinese text in pinyin order by rewriting the ORDER BY of finished SQL text,
 * and creates the indexes for that order. InTextOrder gets the collation from TextOrderCollation,
 * finds the items by a scan of the words outside brackets and quotes, and adds the collation to
 * plain columns that the schema knows as text. What it does not recognise stays as it was. Whether
 * the PostgreSQL server has the collation is one flag for the whole process, so
 * NoteServerTextOrder should run before the statements and indexes are made.
 */
#include "TextOrderUnit.h"
#include "QXExceptions.h"
#include "QXFun.h"
#include "SchemaUnit.h"
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>

namespace {

// The predefined ICU collation of PostgreSQL for Chinese; its default order is pinyin.
const QString PostgresCollation = QStringLiteral(" COLLATE \"zh-x-icu\"");
// SQLite knows this name only on connections where the collation was registered; elsewhere a
// statement using it fails. The leading blank lets it follow a column name directly.
const QString SqliteCollation = QStringLiteral(" COLLATE QX_PINYIN");

// Until a connection says otherwise a server is taken to have it (Debian's
// PostgreSQL is built with ICU).
std::atomic<bool> serverHasCollation{true};

// Column names that are text in every table of the schema that has them: the
// items that may take the collation (PostgreSQL refuses it on a number).
const QSet<QString>& textColumnNames()
{
    // Built once, on first use. A name that is VarChar in one table and another type in a second
    // ends as false and is left out, because an ORDER BY item does not tell which table it comes
    // from.
    static const QSet<QString> names = [] {
        QHash<QString, bool> text;
        for (const TSchemaTable& t : SchemaTables())
            for (const TSchemaColumn& c : t.columns) {
                const QString name = c.name.toUpper();
                const bool isText = c.type == TColumnType::VarChar;
                const auto it = text.find(name);
                if (it == text.end())
                    text.insert(name, isText);
                else
                    *it = *it && isText;
            }
        QSet<QString> out;
        for (auto it = text.cbegin(); it != text.cend(); ++it)
            if (it.value())
                out.insert(it.key());
        return out;
    }();
    return names;
}

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

bool onlySpaceBetween(const QString& sql, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (!sql[i].isSpace())
            return false;
    // An empty gap is refused as well: at least one space must stand between the two words.
    return to > from;
}

// Where the items of the last ORDER BY outside brackets and quotes begin; -1 when there is none.
// Also collects the positions of the commas between its items.
qsizetype lastOrderBy(const QString& sql, QList<qsizetype>& commas)
{
    QList<qsizetype> topCommas;
    const QList<TSqlWord> words = TopLevelWords(sql, &topCommas);
    qsizetype start = -1;
    // Later matches overwrite earlier ones, so the last ORDER BY wins. In "SELECT A,B FROM T ORDER
    // BY C,D" BY stands at 24, so start is 26; the comma at 8 is dropped and the one at 28 kept.
    for (qsizetype w = 0; w + 1 < words.size(); ++w)
        if (words[w].Upper == QLatin1String("ORDER") && words[w + 1].Upper == QLatin1String("BY")
            && onlySpaceBetween(sql, words[w].At + 5, words[w + 1].At))
            start = words[w + 1].At + 2;
    commas.clear();
    for (const qsizetype c : topCommas)
        if (start >= 0 && c > start)
            commas << c;
    return start;
}

} // namespace

QString WithoutTrailingOrder(const QString& sql)
{
    // Only plain column names with an optional direction are matched, up to the very end of the
    // text. A call, a COLLATE or a LIMIT keeps the order in place, so this has to run before
    // InTextOrder, not after it.
    static const QRegularExpression order(
        QStringLiteral("\\s+ORDER\\s+BY\\s+[A-Za-z_][A-Za-z0-9_.]*(\\s+(ASC|DESC))?"
                       "(\\s*,\\s*[A-Za-z_][A-Za-z0-9_.]*(\\s+(ASC|DESC))?)*\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.remove(order);
    return out;
}

bool IsTextColumnName(const QString& name) { return textColumnNames().contains(name.toUpper()); }

// One pass that tracks the open quote and the bracket depth. The scan assumes that from lies
// outside both; positions are always those in the full text. Commas are appended to the caller's
// list, which is not cleared.
QList<TSqlWord> TopLevelWords(const QString& sql, QList<qsizetype>* commas, qsizetype from)
{
    QList<TSqlWord> words;
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            // A doubled quote inside a literal closes it and opens it again at once, so the scan
            // stays in step.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && c == QLatin1Char(',')) {
            if (commas)
                *commas << i;
        } else if (depth == 0 && isNameChar(c) && (i == 0 || !isNameChar(sql[i - 1]))) {
            qsizetype j = i;
            while (j < sql.size() && isNameChar(sql[j]))
                ++j;
            words << TSqlWord{sql.mid(i, j - i).toUpper(), i};
            // The loop adds one itself, so this goes on with the character right after the word.
            i = j - 1;
        }
    }
    return words;
}

QString TextOrderCollation(const TDialect& dialect)
{
    if (dialect.IsSQLite())
        return SqliteCollation;
    // An empty result tells the callers to leave order and indexes alone.
    return serverHasCollation ? PostgresCollation : QString();
}

QString InTextOrder(const QString& sql, const TDialect& dialect)
{
    const QString collation = TextOrderCollation(dialect);
    if (collation.isEmpty())
        return sql;
    QList<qsizetype> commas;
    const qsizetype start = lastOrderBy(sql, commas);
    if (start < 0)
        return sql;
    // PostgreSQL orders DISTINCT and UNION results only by their output
    // columns, which an item with a collation no longer is.
    static const QRegularExpression outputOnly(QStringLiteral("\\b(DISTINCT|UNION|INTERSECT|EXCEPT)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The whole text is searched, brackets included, so a DISTINCT in a subquery also leaves the
    // order unchanged.
    if (outputOnly.match(sql).hasMatch())
        return sql;
    // Group 2 is the name with its alias, group 3 the bare column for the lookup, group 4 the
    // direction. An item that already has a collation does not match, so a second pass adds
    // nothing.
    static const QRegularExpression item(
        QStringLiteral("^(\\s*)((?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*))(\\s+(?:ASC|DESC))?(\\s*)$"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = sql.left(start);
    // The end of the text serves as a last comma, so the final item goes through the same loop; no
    // comma is written for it.
    commas << sql.size();
    qsizetype from = start;
    for (qsizetype i = 0; i < commas.size(); ++i) {
        const QString part = sql.mid(from, commas[i] - from);
        const QRegularExpressionMatch m = item.match(part);
        // The collation must stand before the direction: on SQLite " NAME DESC" becomes " NAME
        // COLLATE QX_PINYIN DESC" if NAME is a text column.
        if (m.hasMatch() && textColumnNames().contains(m.captured(3).toUpper()))
            out += m.captured(1) + m.captured(2) + collation + m.captured(4) + m.captured(5);
        else
            out += part;
        if (commas[i] < sql.size())
            out += QLatin1Char(',');
        from = commas[i] + 1;
    }
    return out;
}

bool NoteServerTextOrder(const QString& connectionName)
{
    try {
        serverHasCollation = !QueryValues(connectionName,
                                          QStringLiteral("SELECT 1 FROM pg_collation WHERE collname = 'zh-x-icu'"))
                                  .isNull();
    } catch (const EDatabaseError&) {
        // The flag keeps its former value when the server could not be asked.
        return false;
    }
    return true;
}

bool EnsureTextOrderIndexes(const QString& connectionName)
{
    // The false keeps Qt from opening the connection here; a closed one is refused below.
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen())
        return false;
    const TDialect dialect = TDialect::ForDriver(db.driverName());
    if (TextOrderCollation(dialect).isEmpty())
        return true;
    // PostgreSQL folds unquoted names to lower case, so the name is lowered for its catalogue;
    // SQLite keeps it as written.
    const QString present = dialect.IsPostgres()
        ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE indexname = LOWER(?)")
        : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    bool ok = true;
    for (const TSchemaTable& t : SchemaTables())
        for (const TSchemaIndex& i : t.indexes) {
            if (!i.textOrder)
                continue;
            try {
                if (!QueryValues(connectionName, present, {i.name}).isNull())
                    continue;
            } catch (const EDatabaseError&) {
                // not known to be there: made below
            }
            // The call stands left of the && so that one failure does not keep the remaining
            // indexes from being made.
            ok = ExecSqlOnDatabase(connectionName, SchemaCreateIndexSql(t, i, dialect)) && ok;
        }
    return ok;
}
