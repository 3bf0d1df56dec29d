#pragma once
// User passwords are kept as salted PBKDF2-SHA256 hashes. The stored text
// carries everything needed to check a password again:
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"
#include <QByteArray>
#include <QString>

inline const QString PasswordHashScheme = QStringLiteral("pbkdf2-sha256");
inline constexpr int PasswordHashIterations = 100000;
inline constexpr int PasswordSaltBytes = 16;
inline constexpr int PasswordHashBytes = 32;

// A new stored text for the password, with a fresh random salt.
QString HashPassword(const QString& password, int iterations = PasswordHashIterations);
// The stored text for a given salt (the checking side, and tests).
QString HashPasswordWithSalt(const QString& password, const QByteArray& salt, int iterations);
// True only when the stored text is a well-formed hash of the password.
// Anything else stored (an empty or a plain text) never matches.
bool VerifyPassword(const QString& password, const QString& stored);
// Whether the text has the stored form (scheme, a sane iteration count, salt and hash).
bool IsPasswordHash(const QString& stored);
// Compares in a time that does not depend on where the texts differ.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);
