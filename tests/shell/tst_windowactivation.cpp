/*
 * Tests two things. startupIdTime reads the number after the last _TIME in a start-up id as a
 * quint32, and gives 0 when the digits are missing, mixed with other characters or too large.
 * ActivationToken::isWellFormed decides which values fromEnvironment takes from
 * XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID.
 */
#include "shell/windowactivation.h"
#include "testregistry.h"

#include <QTest>

/*
 * The desktop's token a later start passes on: only values a desktop could
 * have made are kept, and the time of a start-up id is read as X11 window
 * managers compare it.
 */
class TestWindowActivation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startupIdTime_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<quint32>("time");
        QTest::newRow("as desktops write it") << QByteArray("nautilus-4321-host-quillora-2_TIME1337") << 1337u;
        // Only the last _TIME counts: a_TIME1-b_TIME22 gives 22, not 1.
        QTest::newRow("the last time counts") << QByteArray("a_TIME1-b_TIME22") << 22u;
        QTest::newRow("the largest time") << QByteArray("x_TIME4294967295") << 4294967295u;
        // 4294967296 is 2^32, one past the quint32 range, and reads as 0 rather than wrapping.
        QTest::newRow("beyond 32 bits") << QByteArray("x_TIME4294967296") << 0u;
        QTest::newRow("no time") << QByteArray("kwin-abc") << 0u;
        QTest::newRow("time without digits") << QByteArray("x_TIME") << 0u;
        QTest::newRow("more than digits") << QByteArray("x_TIME12ab") << 0u;
        // Any character other than a digit after _TIME, a sign included, gives 0.
        QTest::newRow("a sign") << QByteArray("x_TIME+12") << 0u;
    }

    void startupIdTime()
    {
        QFETCH(QByteArray, id);
        QFETCH(quint32, time);
        QCOMPARE(::startupIdTime(id), time);
    }

    void onlyWellFormedTokensAreTaken_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a token") << QByteArray("0a1b2c-_.:=") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("a space") << QByteArray("a b") << false;
        QTest::newRow("a line break") << QByteArray("a\nb") << false;
        QTest::newRow("not ASCII") << QByteArray("caf\xc3\xa9") << false;
        // Exactly kMaxBytes bytes are taken, and one more is refused.
        QTest::newRow("longest") << QByteArray(ActivationToken::kMaxBytes, 'a') << true;
        QTest::newRow("too long") << QByteArray(ActivationToken::kMaxBytes + 1, 'a') << false;
    }

    void onlyWellFormedTokensAreTaken()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, taken);
        QCOMPARE(ActivationToken::isWellFormed(value), taken);
        qputenv("XDG_ACTIVATION_TOKEN", value);
        qputenv("DESKTOP_STARTUP_ID", value);
        const ActivationToken token = ActivationToken::fromEnvironment();
        // Both variables are unset before any comparison, so a failing row does not leave them set
        // for later tests.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("DESKTOP_STARTUP_ID");
        QCOMPARE(token.wayland, taken ? value : QByteArray());
        QCOMPARE(token.x11, taken ? value : QByteArray());
    }
};

QUILLORA_TEST_CLASS(TestWindowActivation)
#include "tst_windowactivation.moc"
