// Salted PBKDF2-SHA256 password hashes: the stored text and its check.
#include "PasswordHashUnit.h"
#include <QTest>

// A stored hash is a text of four parts joined by $: scheme, iteration count, salt and derived
// key, the last two in base64. HashPassword and HashPasswordWithSalt make it, VerifyPassword
// checks a password with the count kept in the text, and PasswordNeedsRehash compares that count
// with the one for new hashes. The latter is shared state set by SetNewPasswordHashIterations, so
// a test that changes it sets it back to 1000 for the tests after it.
class TestPasswordHash : public QObject {
    Q_OBJECT

private slots:
    // The full count costs about a second a hash; only newHashesTakeTheFullCount pays it.
    void initTestCase() { SetNewPasswordHashIterations(1000); }
    // Zero selects the built-in count again, as newHashesTakeTheFullCount shows.
    void cleanupTestCase() { SetNewPasswordHashIterations(0); }

    void newHashesTakeTheFullCount()
    {
        SetNewPasswordHashIterations(0);
        const QString stored = HashPassword(QStringLiteral("口令abc"));
        // Set back before the first check, because a failing QVERIFY leaves the function at once
        // and the later tests would then run with the slow count.
        SetNewPasswordHashIterations(1000);
        QVERIFY(PasswordHashIterationsOf(stored) >= 600000);
        QCOMPARE(stored.section(QLatin1Char('$'), 1, 1).toInt(), PasswordHashIterationsOf(stored));
        QVERIFY(VerifyPassword(QStringLiteral("口令abc"), stored));
        QVERIFY(!PasswordNeedsRehash(stored));
    }

    // A stored hash keeps verifying with its own count; one below the count of new hashes asks to be redone.
    void olderCountsVerifyAndAskForRehash_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("rehash");
        QTest::newRow("fewer") << 1000 << 2000 << true;
        QTest::newRow("the same") << 2000 << 2000 << false;
        QTest::newRow("more") << 3000 << 2000 << false;
    }
    void olderCountsVerifyAndAskForRehash()
    {
        QFETCH(int, stored);
        QFETCH(int, current);
        QFETCH(bool, rehash);
        // The count is passed explicitly, so the text is independent of the current setting; 1000
        // against a current 2000 must still verify but ask for a rehash.
        const QString text = HashPassword(QStringLiteral("pw"), stored);
        SetNewPasswordHashIterations(current);
        QVERIFY(VerifyPassword(QStringLiteral("pw"), text));
        QCOMPARE(PasswordHashIterationsOf(text), stored);
        QCOMPARE(PasswordNeedsRehash(text), rehash);
        QCOMPARE(PasswordHashIterationsOf(HashPassword(QStringLiteral("pw"))), current);
        SetNewPasswordHashIterations(1000);
        // A text that is no hash reports a count of 0, yet it does not ask for a rehash, so
        // callers have to recognise such texts by other means, such as IsPasswordHash.
        QVERIFY(!PasswordNeedsRehash(QStringLiteral("plain text")));
        QCOMPARE(PasswordHashIterationsOf(QStringLiteral("plain text")), 0);
    }

    void knownDerivation()
    {
        // PBKDF2-HMAC-SHA256("Password", "NaCl", 80000): the first 32 bytes of RFC 7914's vector.
        const QString stored = HashPasswordWithSalt(QStringLiteral("Password"), QByteArrayLiteral("NaCl"), 80000);
        // The fixed salt makes the result repeatable, so each part can be compared exactly; the
        // key decodes from base64 to 32 bytes, shown as 64 hex digits.
        const QStringList parts = stored.split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
        QCOMPARE(parts[1], QStringLiteral("80000"));
        QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).toHex(),
                 QByteArrayLiteral("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"));
    }

    void roundTripAndSalt()
    {
        const QString a = HashPassword(QStringLiteral("口令abc"));
        const QString b = HashPassword(QStringLiteral("口令abc"));
        QVERIFY(a != b); // a fresh salt each time
        QVERIFY(a.size() <= 255);
        QVERIFY(IsPasswordHash(a));
        QVERIFY(VerifyPassword(QStringLiteral("口令abc"), a));
        QVERIFY(VerifyPassword(QStringLiteral("口令abc"), b));
        // The near misses are a change of case in the last letter, a missing last letter and a
        // null string.
        QVERIFY(!VerifyPassword(QStringLiteral("口令abC"), a));
        QVERIFY(!VerifyPassword(QStringLiteral("口令ab"), a));
        QVERIFY(!VerifyPassword(QString(), a));
    }

    void storedTextsThatNeverMatch_data()
    {
        QTest::addColumn<QString>("stored");
        const QString good = HashPasswordWithSalt(QStringLiteral("abc"), QByteArrayLiteral("0123456789abcdef"), 1000);
        const QStringList parts = good.split(QLatin1Char('$'));
        // Replaces one part of a valid hash and keeps the other three, so a refusal can only come
        // from the part named in the row.
        auto with = [&](int index, const QString& value) {
            QStringList p = parts;
            p[index] = value;
            return p.join(QLatin1Char('$'));
        };
        QTest::newRow("empty") << QString();
        QTest::newRow("the password itself") << QStringLiteral("abc");
        QTest::newRow("other scheme") << with(0, QStringLiteral("pbkdf2-sha1"));
        QTest::newRow("no iterations") << with(1, QStringLiteral("0"));
        // Read as a floating-point number this would be 10000; the count must be plain digits.
        QTest::newRow("iterations not a number") << with(1, QStringLiteral("1e4"));
        // The number still fits a 32-bit int, so parsing alone does not stop it. It has to be
        // refused before the derivation starts, which would otherwise run for a very long time.
        QTest::newRow("endless iterations") << with(1, QStringLiteral("2000000000"));
        QTest::newRow("salt not base64") << with(2, QStringLiteral("@@@@"));
        QTest::newRow("short salt") << with(2, QString::fromLatin1(QByteArrayLiteral("abc").toBase64()));
        QTest::newRow("short hash") << with(3, QString::fromLatin1(QByteArray(16, 'x').toBase64()));
        // The length of 32 bytes is right here, so the text is well formed and only the comparison
        // of the keys can fail; the row before it has just 16 bytes.
        QTest::newRow("hash changed") << with(3, QString::fromLatin1(QByteArray(32, 'x').toBase64()));
        QTest::newRow("extra part") << good + QStringLiteral("$x");
    }
    void storedTextsThatNeverMatch()
    {
        QFETCH(QString, stored);
        QVERIFY(!VerifyPassword(QStringLiteral("abc"), stored));
    }

    void wellFormedTextMatches()
    {
        // The fixture above is sound: only its changed forms fail.
        const QString good = HashPasswordWithSalt(QStringLiteral("abc"), QByteArrayLiteral("0123456789abcdef"), 1000);
        QVERIFY(VerifyPassword(QStringLiteral("abc"), good));
    }

    void constantTimeEquals()
    {
        QVERIFY(ConstantTimeEquals(QByteArrayLiteral("abcd"), QByteArrayLiteral("abcd")));
        QVERIFY(ConstantTimeEquals(QByteArray(), QByteArray()));
        QVERIFY(!ConstantTimeEquals(QByteArrayLiteral("abcd"), QByteArrayLiteral("abce")));
        // One array is the beginning of the other, so the lengths must count as well as the shared
        // bytes.
        QVERIFY(!ConstantTimeEquals(QByteArrayLiteral("abcd"), QByteArrayLiteral("abc")));
        // Both arrays are one byte long, as QByteArrayLiteral keeps the zero byte, and they differ
        // only in the top bit; a comparison that lost that bit would call them equal.
        QVERIFY(!ConstantTimeEquals(QByteArrayLiteral("\x80"), QByteArrayLiteral("\x00")));
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "test_passwordhash.moc"
