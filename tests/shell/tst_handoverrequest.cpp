/*
 * Checks readHandOverRequest, which reads the bytes a later start has sent so far into the
 * HandOverRequest it is given and returns Incomplete, Refused or Whole. Each table row gives the
 * bytes, the expected result, and the paths and X11 startup token left in the request. A second
 * test writes requests with encodeHandOverRequest at versions 2 and 1 and reads them back; version
 * 1 carries the paths alone.
 */
#include "shell/handover/handoverrequest.h"
#include "testregistry.h"

#include <QTest>

// Lets HandOverRead serve as a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(HandOverRead)

/*
 * The bytes a later start sends, read as they arrive: a beginning waits for
 * more, anything else is refused, and a whole request keeps only absolute
 * paths and tokens a desktop could have made.
 */
class TestHandOverRequest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<HandOverRead>("read");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QByteArray>("x11");
        using R = HandOverRead;
        const QByteArray v2 = "quillora-open 2\n";
        QTest::newRow("nothing yet") << QByteArray() << R::Incomplete << QStringList() << QByteArray();
        QTest::newRow("half a greeting") << QByteArray("quillora-op") << R::Incomplete << QStringList() << QByteArray();
        QTest::newRow("another greeting")
            << QByteArray("GET / HTTP/1.0\r\n") << R::Refused << QStringList() << QByteArray();
        // These 17 bytes are the 16-byte greeting and a zero byte, so version 3 is refused even
        // though a request could have ended there, rather than waited on.
        QTest::newRow("a newer version") << QByteArray("quillora-open 3\n\0", 17) << R::Refused << QStringList()
                                         << QByteArray();
        QTest::newRow("field not ended") << v2 + "file=/a.jpg" << R::Incomplete << QStringList() << QByteArray();
        // These 12 bytes end the field with a zero, but a request ends only at an empty field, a
        // second zero in a row, so it still waits.
        QTest::newRow("request not ended")
            << v2 + QByteArray("file=/a.jpg\0", 12) << R::Incomplete << QStringList() << QByteArray();
        QTest::newRow("no files") << v2 + QByteArray(1, '\0') << R::Whole << QStringList() << QByteArray();
        // Version 1 lists bare paths, each ended by a zero, with no field names: 16 greeting
        // bytes, 7 for /a.jpg, 9 for /b c.png and the closing zero make 33.
        QTest::newRow("version 1") << QByteArray("quillora-open 1\n/a.jpg\0/b c.png\0\0", 33) << R::Whole
                                   << QStringList{ "/a.jpg", "/b c.png" } << QByteArray();
        QTest::newRow("relative path left out") << v2 + QByteArray("file=a.jpg\0file=/b.jpg\0\0", 24) << R::Whole
                                                << QStringList{ "/b.jpg" } << QByteArray();
        QTest::newRow("unknown fields ignored") << v2 + QByteArray("colour=blue\0noequals\0file=/b.jpg\0\0", 34)
                                                << R::Whole << QStringList{ "/b.jpg" } << QByteArray();
        QTest::newRow("token kept") << v2 + QByteArray("startup-id=x_TIME5\0\0", 20) << R::Whole << QStringList()
                                    << QByteArray("x_TIME5");
        QTest::newRow("token with a blank left out")
            << v2 + QByteArray("startup-id=x y\0\0", 16) << R::Whole << QStringList() << QByteArray();
    }

    void reading()
    {
        QFETCH(QByteArray, received);
        QFETCH(HandOverRead, read);
        QFETCH(QStringList, paths);
        QFETCH(QByteArray, x11);
        HandOverRequest request;
        QCOMPARE(readHandOverRequest(received, &request), read);
        QCOMPARE(request.paths, paths);
        QCOMPARE(request.activation.x11, x11);
    }

    // What one version writes, the reader takes back whole.
    void writtenRequestsReadBack()
    {
        const HandOverRequest sent{ { QStringLiteral("/photos/a b\nc.jpg"), QStringLiteral("/Été.heic") },
            { "wl-1", "id-2_TIME3" } };
        HandOverRequest read;
        QCOMPARE(readHandOverRequest(encodeHandOverRequest(sent, 2), &read), HandOverRead::Whole);
        QVERIFY(read == sent);
        // read still holds the version-2 tokens here, so the empty activation checked below shows
        // the reader clears them rather than keeping old fields.
        QCOMPARE(readHandOverRequest(encodeHandOverRequest(sent, 1), &read), HandOverRead::Whole);
        QCOMPARE(read.paths, sent.paths);
        QVERIFY(read.activation.isEmpty());
    }
};

QUILLORA_TEST_CLASS(TestHandOverRequest)
#include "tst_handoverrequest.moc"
