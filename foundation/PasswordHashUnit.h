#pragma once
// User passwords are kept as salted PBKDF2-SHA256 hashes. The stored text
// carries everything needed to check a password again:
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"
#include <QByteArray>
#include <QString>

inline const QString PasswordHashScheme = QStringLiteral("pbkdf2-sha256");
// The count of new hashes. Stored hashes keep their own count; a lower one is
// hashed anew at the next successful logon.
inline constexpr int PasswordHashIterations = 600000;
inline constexpr int PasswordSaltBytes = 16;
inline constexpr int PasswordHashBytes = 32;

// The count that new hashes get: PasswordHashIterations, unless a test lowered it.
int NewPasswordHashIterations();
// For tests only, which would otherwise spend seconds on each hash; 0 restores the default.
void SetNewPasswordHashIterations(int iterations);

// A new stored text for the password, with a fresh random salt; iterations 0 is NewPasswordHashIterations().
QString HashPassword(const QString& password, int iterations = 0);
// The stored text for a given salt (the checking side, and tests).
QString HashPasswordWithSalt(const QString& password, const QByteArray& salt, int iterations);
// True only when the stored text is a well-formed hash of the password.
// Anything else stored (an empty or a plain text) never matches.
bool VerifyPassword(const QString& password, const QString& stored);
// Whether the text has the stored form (scheme, a sane iteration count, salt and hash).
bool IsPasswordHash(const QString& stored);
// The iteration count of a stored hash; 0 when the text is no hash.
int PasswordHashIterationsOf(const QString& stored);
// True for a well-formed hash with fewer iterations than new hashes get.
bool PasswordNeedsRehash(const QString& stored);
// Compares in a time that does not depend on where the texts differ.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);
