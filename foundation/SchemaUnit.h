#pragma once
// The one catalogue of the database: every table with its columns, keys,
// indexes and seed rows, in the order the creation builds them. The DDL of
// each back end is generated from it, and it answers the questions that
// SQLite cannot (the declared width of a text column) and the check that a
// column name read from a settings table really names a column.
//
// Names compare without regard to case: PostgreSQL folds unquoted names, and
// one column is even stored as "DElETE_RIGHT".
#include "DialectUnit.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

enum class TColumnType {
    VarChar, // width in GBK bytes; VARCHAR on both back ends
    Integer,
    Numeric, // precision and scale
    Date,    // "YYYY-MM-DD" text on SQLite, DATE on PostgreSQL
    Blob     // BLOB / BYTEA
};

struct TSchemaColumn {
    QString name;
    TColumnType type = TColumnType::VarChar;
    int width = 0;  // VarChar: bytes; Numeric: precision
    int scale = 0;  // Numeric only
    bool notNull = false;
    QString defaultText;       // a fixed text default ("否", "有效"); empty for none
    bool defaultToday = false; // the local date of the server
};

struct TSchemaForeignKey {
    QString name;
    QStringList columns;
    QString refTable;
    QStringList refColumns;
};

struct TSchemaIndex {
    QString name;
    QStringList columns;
    bool textOrder = false; // the columns in the lists' text order (TextOrderUnit.h)
};

struct TSchemaTable {
    QString name;
    QList<TSchemaColumn> columns;
    QString primaryKeyName;
    QStringList primaryKey;
    QList<TSchemaForeignKey> foreignKeys;
    QList<TSchemaIndex> indexes;
    int group = 1; // 1: the import and layout tables built first; 2: the rest

    const TSchemaColumn* Column(const QString& columnName) const; // nullptr when there is none
    QStringList ColumnNames() const;
};

struct TSchemaSeedRow {
    QString table;
    QStringList columns;
    QVariantList values;
};

// One statement of the creation: a CREATE TABLE, a CREATE INDEX or a seed INSERT.
struct TSchemaStatement {
    enum Kind { CreateTable, CreateIndex, InsertSeed };
    Kind kind = CreateTable;
    int group = 1;
    QString objectName; // the table or index
    QString sql;
    QVariantList values; // bound values of a seed row
};

// ---- The catalogue -------------------------------------------------------

// Every table, in creation order.
const QList<TSchemaTable>& SchemaTables();
// The seed rows, in insertion order.
const QList<TSchemaSeedRow>& SchemaSeedRows();

const TSchemaTable* FindSchemaTable(const QString& tableName);
const TSchemaColumn* FindSchemaColumn(const QString& tableName, const QString& columnName);
bool IsSchemaTable(const QString& tableName);
bool IsSchemaColumn(const QString& tableName, const QString& columnName);
// The declared width of a text column in GBK bytes; 0 for a column that is
// not text; -1 when the table or column is unknown.
int SchemaColumnWidth(const QString& tableName, const QString& columnName);
// The text fits the column's width in GBK bytes (always, for a column that is no text).
bool FitsSchemaColumn(const QString& tableName, const QString& columnName, const QString& text);
// The catalogue's own spelling of a name ("" when unknown): the one to put into SQL.
QString SchemaTableName(const QString& tableName);
QString SchemaColumnName(const QString& tableName, const QString& columnName);

// ---- DDL -----------------------------------------------------------------

QString SchemaColumnTypeSql(const TSchemaColumn& column, const TDialect& dialect);
// The condition that finds a column holding the value a list holds: "name IS
// NULL" for no value, else "name = ?" with the value appended to values. On
// PostgreSQL a NUMERIC column of the schema (column may be null) is compared
// through a cast to its own type: a list holds a number as typed, the column
// kept it rounded to its decimals.
QString HeldValueCondition(const QString& name, const TSchemaColumn* column, const QVariant& value,
                           const TDialect& dialect, QVariantList& values);
QString SchemaCreateTableSql(const TSchemaTable& table, const TDialect& dialect);
QString SchemaCreateIndexSql(const TSchemaTable& table, const TSchemaIndex& index, const TDialect& dialect);
QString SchemaInsertSql(const TSchemaSeedRow& row);
// Every statement of the creation in order: the first group, then the second
// group ending with the seed rows.
QList<TSchemaStatement> SchemaStatements(const TDialect& dialect);

// ---- Building ------------------------------------------------------------

// Builds every table, index and seed row into an open, empty connection in
// one transaction; on failure nothing stays and *error says which statement
// failed and why. Shows no message.
// *failedGroup, when given, receives the group of the failed statement (0 when
// the transaction itself failed).
bool CreateSchemaOnConnection(const QString& connectionName, QString* error = nullptr, int* failedGroup = nullptr);

// Runs the statements of one group (1 or 2) on the connection, in whatever
// transaction the caller holds; stops at the first failure.
bool RunSchemaGroup(const QString& connectionName, int group, QString* error = nullptr);

// Test hook: the statement with this index (into SchemaStatements) fails as
// if the database had refused it; -1 switches the hook off.
void SetInjectedSchemaFailure(int statementIndex);
int InjectedSchemaFailure();
