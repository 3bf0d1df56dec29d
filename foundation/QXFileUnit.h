#pragma once
// Process-wide run-time values and the library's fixed defaults. They are plain
// variables: writers assign them, readers read them anew when they need them.
#include "QXTypes.h"
#include <QString>
#include <array>

// The one database connection every query runs on.
inline const QString QXDatabaseName = QStringLiteral("QXArchivesBookSQLDataBase");
// The database itself (the SQLite file's base name, the PostgreSQL database).
inline const QString QXServerDatabaseName = QStringLiteral("QXBArchivesDataBase");

// A user id holds at most six characters, so this never names a real user.
inline const QString NoUserID = QStringLiteral("#NOUSER#");
inline const QString NoUserName = QStringLiteral("#未登录#");

extern QString CurrentUserID;
extern QString CurrentUserName;
extern bool IsSystemAdmin;
extern QString ServerDateText;           // "YYYY-MM-DD"
extern QString SessionImeName;
extern QString CurrentCompanyName;
extern QString WorkstationNumber;        // one or two digits
extern int NumberingMode;                // 0..3
extern int MainClientHeight;
extern int MainClientWidth;
extern QString DetailRecordWord;
extern QString DetailQueryProgramName;
extern QString TempFolder;
extern int HelpContextNumber;
extern std::array<QString, 23> MasterFieldCaptions;
extern std::array<QString, 23> DetailFieldCaptions;
extern bool ConnectFailed;
extern QString LinkServerName;
extern QString LinkUserName;
extern QString LinkPassword;
extern QString ResolvedServerName;
extern int CommandGroupCounter1;
extern int CommandGroupCounter2;
extern int CommandSubGroupCounter1;
extern int CommandSubGroupCounter2;
extern int SettingsScreenWidth;
extern QString DateSeparator;            // the run time's date separator, "-"

// Fixed library defaults.
inline constexpr TSqlType SessionSqlType = urSql_Server;
inline const QString LanguageCode = QStringLiteral("GB");
inline constexpr int ChildShowMode = 90;

// Colours are given in the old $00BBGGRR notation; the windows convert them
// with BgrColor (QXColorUnit.h).
inline constexpr unsigned int DefaultColorBgr = 0xF1FAFE;
inline constexpr unsigned int DefaultColorOnFocusBgr = 0xF8F7C7;
inline constexpr unsigned int DefaultEditColorBgr = 0xFDFDEE;
inline constexpr unsigned int DefaultLabelColorBgr = 0xB7FDBE;

// Sets every value to its start default; called before the first window exists.
void ResetRuntimeDefaults();
