#pragma once
// Text columns sort in Chinese pinyin order on both databases, as a database
// with a Chinese collation sorts them: 财务 (cai) before 人事 (ren), whatever
// their code points. SQLite gets the collation QX_PINYIN on every connection
// (ICU's Chinese collator, see SqliteFunctionsUnit.h); PostgreSQL uses its own
// ICU collation for Chinese. Texts the collator holds equal but that differ
// are ordered by their bytes, so equal still means identical and an order that
// ends with a key stays total.
//
// The statements of the program name plain columns in their ORDER BY; the
// record set and the one-off readers pass each statement through InTextOrder,
// which adds the collation to the items that are text columns of the schema.
// The indexes that serve a list's order are built with the same collation.
#include "DialectUnit.h"
#include <QList>
#include <QString>

// " COLLATE ..." for a text column in an ORDER BY or an index; empty on a
// PostgreSQL server without the ICU collation (text then sorts in the
// database's own order).
QString TextOrderCollation(const TDialect& dialect);

// A word of a statement outside quotes and brackets, upper-cased, and where it begins.
struct TSqlWord {
    QString Upper;
    qsizetype At;
};
// The words of the statement from `from` on that stand outside quotes and
// brackets; the positions of the commas outside them go to commas.
QList<TSqlWord> TopLevelWords(const QString& sql, QList<qsizetype>* commas = nullptr, qsizetype from = 0);

// The statement with that collation after every item of its last top-level
// ORDER BY that names a text column of the schema (alone or after a table
// alias; ASC or DESC kept). Other items, statements without an ORDER BY, and
// DISTINCT or compound selects (ordered by their output columns) are left as
// they are.
QString InTextOrder(const QString& sql, const TDialect& dialect);

// The statement without a last ORDER BY of plain columns (ASC or DESC): what
// is counted or added up needs no order.
QString WithoutTrailingOrder(const QString& sql);

// The name is that of a text column in every table of the schema that has it.
bool IsTextColumnName(const QString& name);

// PostgreSQL: notes whether the server has the collation (run as a connection opens).
bool NoteServerTextOrder(const QString& connectionName);

// Builds the text-order indexes that a database made by an older version of
// the program lacks (a no-op when they are there). Answers false when one of
// them could not be built (no right to, or the table is missing); the lists
// then still sort right, only without the index's help.
bool EnsureTextOrderIndexes(const QString& connectionName);
