/*
 * Turns passwords into self-describing hash texts and checks passwords against them. HashPassword
 * draws a salt and hands it to HashPasswordWithSalt, which runs the derivation and joins the four
 * parts with "$". Checking goes the other way: parse takes the text apart, and the derivation is
 * repeated with the salt and count found there. The rehash test compares that stored count with
 * the count for new hashes, which is held in one static variable for the whole process.
 */
#include "PasswordHashUnit.h"
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace {

// Bounds a stored iteration count so that a damaged row cannot stall the logon.
constexpr int MinIterations = 1000;
constexpr int MaxIterations = 10000000;

struct TParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Accepts a text only when all four parts hold up; out is written last, so a refused text leaves
// it untouched.
bool parse(const QString& stored, TParsedHash& out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != PasswordHashScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < MinIterations || iterations > MaxIterations)
        return false;
    // Aborting on errors matters: the lenient decoding would skip bad characters and let a damaged
    // text pass as a different salt or hash.
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() != PasswordHashBytes)
        return false;
    out.iterations = iterations;
    out.salt = salt.decoded;
    out.hash = hash.decoded;
    return true;
}

// PBKDF2 with HMAC-SHA256 (RFC 8018), block by block until the hash is long enough.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
    QByteArray key;
    // HMAC-SHA256 yields 32 bytes, so with PasswordHashBytes at 32 one block is enough; a larger
    // size would add blocks and cut the surplus at the end.
    for (quint32 block = 1; key.size() < PasswordHashBytes; ++block) {
        // The block number enters the first HMAC after the salt as four bytes, highest first:
        // block 1 is 0, 0, 0, 1.
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(index, sizeof index);
        QByteArray u = mac.result();
        QByteArray sum = u;
        // Starts at 1 because the first round is already in sum; each later round hashes the
        // previous result and is folded in by XOR. The reset clears the message but keeps the key.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype j = 0; j < sum.size(); ++j)
                sum[j] = char(sum[j] ^ u[j]);
        }
        key += sum;
    }
    return key.left(PasswordHashBytes);
}

} // namespace

// The count is not bounded here: a text made with fewer than 1000 rounds is refused later by
// parse.
QString HashPasswordWithSalt(const QString& password, const QByteArray& salt, int iterations)
{
    return PasswordHashScheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

namespace {

int& newIterations()
{
    static int iterations = PasswordHashIterations;
    return iterations;
}

} // namespace

int NewPasswordHashIterations() { return newIterations(); }

void SetNewPasswordHashIterations(int iterations)
{
    // A count of 5 becomes 1000, and 0 or less brings back the default, so hashes made with this
    // setting stay within what parse accepts.
    newIterations() = iterations <= 0 ? PasswordHashIterations : qBound(MinIterations, iterations, MaxIterations);
}

QString HashPassword(const QString& password, int iterations)
{
    if (iterations <= 0)
        iterations = NewPasswordHashIterations();
    quint32 words[PasswordSaltBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char*>(words), sizeof words);
    return HashPasswordWithSalt(password, salt, iterations);
}

bool IsPasswordHash(const QString& stored)
{
    TParsedHash parsed;
    return parse(stored, parsed);
}

int PasswordHashIterationsOf(const QString& stored)
{
    TParsedHash parsed;
    return parse(stored, parsed) ? parsed.iterations : 0;
}

bool PasswordNeedsRehash(const QString& stored)
{
    // A text that is no hash reports 0 and so never asks for a rehash.
    const int iterations = PasswordHashIterationsOf(stored);
    return iterations > 0 && iterations < NewPasswordHashIterations();
}

bool VerifyPassword(const QString& password, const QString& stored)
{
    TParsedHash parsed;
    if (!parse(stored, parsed))
        return false;
    return ConstantTimeEquals(derive(password, parsed.salt, parsed.iterations), parsed.hash);
}

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered over the full length instead of stopping at the first one; only
    // unequal sizes end early.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
