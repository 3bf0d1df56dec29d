#pragma once
// Functions of our own on SQLite connections.
#include <QString>

struct sqlite3;

// The library's own handle of an open SQLite connection; null for any other.
sqlite3* SqliteHandleOf(const QString& connectionName);

// QX_EXACT_SUM(x): the sum of a column's values rounded to eight places,
// added exactly (no floating drift, no overflow), as a decimal text; NULL
// when every value is NULL. A value that is no finite number fails the
// statement. PostgreSQL gets the same from SUM over NUMERIC.
bool RegisterSqliteFunctions(const QString& connectionName);

// The collation QX_PINYIN: Chinese text in pinyin order, digits and Latin
// letters as ICU's Chinese collator places them (see TextOrderUnit.h).
bool RegisterSqliteCollations(const QString& connectionName);
