#pragma once
// Small shared enumerations of the component library.

// The SQL dialect switch of the query components. Both SQLite and PostgreSQL
// run as urSql_Server: server clock for time stamps, committed cached updates.
enum TSqlType { urStandard = 0, urSql_Server = 1, urAccess = 2 };

enum TLanguage { GB = 0, BIG5 = 1 };
