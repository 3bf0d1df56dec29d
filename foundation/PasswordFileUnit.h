#pragma once
// The user's libpq password file (PGPASSFILE, else ~/.pgpass or, on Windows,
// %APPDATA%\postgresql\pgpass.conf): where the database password is kept
// instead of the program's settings.
#include <QString>

QString PasswordFilePath();

// The password of the first entry that matches (fields "*" match anything); empty when none.
QString ReadPasswordFileEntry(const QString& host, const QString& port, const QString& database, const QString& user);

// Replaces the entry of exactly these fields, or adds it; the file is kept at mode 0600.
// An empty password removes the entry. False when the file cannot be written.
bool WritePasswordFileEntry(const QString& host, const QString& port, const QString& database, const QString& user,
                            const QString& password);

// One line of the file, with ":" and "\" escaped.
QString PasswordFileLine(const QString& host, const QString& port, const QString& database, const QString& user,
                         const QString& password);
