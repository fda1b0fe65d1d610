/*
 * Checks rc4Crypt against published key, plaintext and ciphertext vectors, then its key-length
 * limits and round trips with classFileKey. Each test slot reads its rows, column by column, from
 * the matching _data function. Every case also deciphers the output with the same key and expects
 * the input back, because RC4 XORs the same keystream both ways.
 */
#include "apk/rc4.h"
#include "testregistry.h"
#include "util/error.h"

#include <QTest>

/*
 * RC4 against published vectors (the first keystream byte is used, none is
 * discarded), its key-length limits, and deciphering as its own inverse.
 */
class TestRc4 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a key, a plaintext and the ciphertext it must give.
    void publishedVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");

        QTest::newRow("Key/Plaintext") << QByteArray("Key") << QByteArray("Plaintext")
                                       << QByteArray::fromHex("bbf316e8d940af0ad3");
        QTest::newRow("Wiki/pedia") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray::fromHex("1021bf0420");
        QTest::newRow("Secret/Attack at dawn") << QByteArray("Secret") << QByteArray("Attack at dawn")
                                               << QByteArray::fromHex("45a01f645fc35b383552544b9bf5");
        // RFC 6229: the keystream at offsets 0 to 31 for a 40-bit and a 256-bit key.
        QTest::newRow("RFC 6229, 40-bit key")
            << QByteArray::fromHex("0102030405") << QByteArray(32, '\0')
            << QByteArray::fromHex("b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919");
        QTest::newRow("RFC 6229, 256-bit key")
            << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20")
            << QByteArray(32, '\0')
            << QByteArray::fromHex("eaa6bd25880bf93d3f5d1e4ca2611d91cfa45c9f7e714b54bdfa80027cb14380");
    }

    void publishedVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        // Comparing hex strings makes a failure print readable bytes instead of raw binary.
        QCOMPARE(rc4Crypt(key, plain).toHex(), cipher.toHex());
        QCOMPARE(rc4Crypt(key, cipher), plain);
    }

    // Lengths 1 and 256 are the accepted limits; 0 and 257 sit just outside them and must be
    // refused.
    void keyLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("one byte") << 1 << true;
        QTest::newRow("256 bytes") << 256 << true;
        QTest::newRow("257 bytes") << 257 << false;
    }

    void keyLength()
    {
        QFETCH(int, length);
        QFETCH(bool, accepted);
        QByteArray key(length, '\0');
        // Fills the key with varying bytes, e.g. 1, 8, 15 for i = 0, 1, 2, so a valid length is
        // tested with a non-uniform key.
        for (int i = 0; i < length; ++i)
            key[i] = char(i * 7 + 1);
        const QByteArray data("the data");
        // An accepted length must not throw, and a refused one must throw QuilloraError with
        // exactly this message; QVERIFY2 fails the row when the outcome contradicts the column.
        try {
            const QByteArray cipher = rc4Crypt(key, data);
            QVERIFY2(accepted, "a key of this length must be refused");
            QCOMPARE(cipher.size(), data.size());
            QCOMPARE(rc4Crypt(key, cipher), data);
        } catch (const QuilloraError &error) {
            QVERIFY2(!accepted, qPrintable(error.message()));
            QCOMPARE(error.message(), QStringLiteral("RC4: Invalid key length"));
        }
    }

    void classFileKeyIsItsOwnInverse_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray(1, '\x42');
        // 70000 bytes after the header is far more than the 256-entry state, so the keystream
        // indices wrap many times.
        QByteArray dex("dex\n035");
        dex.append('\0');
        for (int i = 0; i < 70000; ++i)
            dex.append(char(i * 31 + (i >> 8)));
        QTest::newRow("longer than the state") << dex;
    }

    void classFileKeyIsItsOwnInverse()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(classFileKey().size(), 11);
        const QByteArray enciphered = rc4Crypt(classFileKey(), data);
        QCOMPARE(enciphered.size(), data.size());
        // Empty input has nothing to change, so only non-empty data must differ after enciphering.
        if (!data.isEmpty())
            QVERIFY(enciphered != data);
        QCOMPARE(rc4Crypt(classFileKey(), enciphered), data);
    }
};

QUILLORA_TEST_CLASS(TestRc4)
#include "tst_rc4.moc"
