/*
 * Tests the Wi-Fi send dialog against real clients: each test builds a WifiSendDialog, calls
 * start, and checks what it shows. The QR code is read by zbarimg from a grab of the dialog, and
 * the page and the file are fetched with curl. initTestCase writes the package once into a
 * temporary folder that every test shares. A curl status of 0 means nothing answered, which is how
 * the tests tell that an offer has ended. checkEndShown checks the end labels and counts the white
 * pixels in the code area.
 */
#include "device/ui/wifisenddialog.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "testcontext.h"
#include "testregistry.h"
#include "wificlient.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The dialog's code is read from the dialog's own picture, and what it
// names is what a phone downloads; when the offer ends the code goes.
class TestWifiSendDialog : public QObject
{
    Q_OBJECT

    LoopbackAddresses m_loopback;
    // Holds the package and the scratch files that runCurl and decodeQrCode write; it lives as
    // long as the test object.
    QTemporaryDir m_dir;
    QString m_apk;
    QByteArray m_apkBytes;
    // A key store path given to the dialog so the page test can check that neither its file name
    // nor its folder reaches the phone.
    const QString m_keyStore = QStringLiteral("/home/someone/.local/share/lumra/Quillora/lumra.key");

    QLabel *label(QWidget *dialog, const char *name) const { return dialog->findChild<QLabel *>(QLatin1String(name)); }
    QPushButton *button(QWidget *dialog, const char *name) const
    {
        return dialog->findChild<QPushButton *>(QLatin1String(name));
    }

    // Where the code was, the dialog says how the offer ended and what to do
    // next, in its own colours: never an empty white square.
    void checkEndShown(WifiSendDialog *dialog, const QString &state, const QString &next) const
    {
        QVERIFY(!label(dialog, "lblQrCode")->isVisible());
        QVERIFY(!label(dialog, "lblHowTo")->isVisible());
        QVERIFY(label(dialog, "lblEndState")->isVisible());
        QCOMPARE(label(dialog, "lblEndState")->text(), state);
        QVERIFY(label(dialog, "lblNextStep")->isVisible());
        QCOMPARE(label(dialog, "lblNextStep")->text(), next);
        auto *area = dialog->findChild<QWidget *>(QStringLiteral("codeArea"));
        QVERIFY(area);
        // Converting to RGB32 makes every pixel opaque, so comparing with qRgb(255, 255, 255)
        // matches white whatever format the grab had.
        const QImage seen = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
        qint64 white = 0;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x)
                white += seen.pixel(x, y) == qRgb(255, 255, 255);
        // Fewer than half the pixels may be white: in a 100 x 100 area, 5000 white pixels fail
        // because 10000 is not less than 10000.
        QVERIFY2(white * 2 < qint64(seen.width()) * seen.height(),
            qPrintable(QStringLiteral("%1 of %2 pixels white").arg(white).arg(seen.width() * seen.height())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // "PK" followed by 300 KiB of filler, so the download check at the end compares a sizeable
        // body byte for byte.
        m_apkBytes = "PK" + QByteArray(300 * 1024, 'w');
        m_apk = m_dir.filePath(QStringLiteral("wallpaper.apk"));
        QFile file(m_apk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(m_apkBytes), qint64(m_apkBytes.size()));
    }

    void codeLeadsToTheDownloadOnce()
    {
        WifiSendDialog dialog(nullptr, m_loopback, m_apk, QStringLiteral("Beach day"), m_keyStore);
        QString error;
        QVERIFY2(dialog.start(&error), qPrintable(error));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // The whole dialog is grabbed, so the code must be readable as it appears on screen, not
        // only as an image held in memory.
        const QString url = decodeQrCode(dialog.grab().toImage(), m_dir.path());
        QVERIFY(url.startsWith(QStringLiteral("http://127.0.0.1:")));
        QCOMPARE(url, dialog.shownUrl());
        QCOMPARE(label(&dialog, "lblAddress")->text(), url);
        QVERIFY(!button(&dialog, "btnStop")->isHidden());

        // The page names the file, links to it, says the phone's own words
        // for choosing the wallpaper, and holds nothing meant for the
        // computer (the key file, the user's folders).
        const CurlResult page = runCurl(url, m_dir.path());
        QCOMPARE(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).match(html);
        QVERIFY2(link.hasMatch(), qPrintable(html));
        // The title "Beach day" becomes the link "Beach_day.apk": the space turns into an
        // underscore, and the link is relative to the page.
        QCOMPARE(link.captured(1), QStringLiteral("Beach_day.apk"));
        QVERIFY2(html.contains(msg(MessageId::WifiPageWallpaper).toHtmlEscaped()), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("choose Wallpapers, then Live wallpapers")), qPrintable(html));
        QVERIFY2(!html.contains(QStringLiteral("lumra.key")), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("/home/someone")));

        // The relative link is appended to the page address, which is the same URL the QR code
        // names.
        const CurlResult apk = runCurl(url + link.captured(1), m_dir.path());
        QCOMPARE(apk.status, 200);
        QVERIFY(apk.body == m_apkBytes);

        // QTRY_VERIFY keeps the event loop running until the dialog has seen the finished download
        // and swapped Stop for Close.
        QTRY_VERIFY(!button(&dialog, "btnClose")->isHidden());
        QVERIFY(button(&dialog, "btnStop")->isHidden());
        QCOMPARE(label(&dialog, "lblStatus")->text(), msg(MessageId::WifiEndedDownloaded));
        checkEndShown(&dialog, msg(MessageId::WifiEndStateSent),
            msg(MessageId::WifiNextAfterSent, { QStringLiteral("Beach day") }));
        // Once the offer has ended, the address is cleared from the dialog's state, from its label
        // and from the picture.
        QVERIFY(dialog.shownUrl().isEmpty());
        QVERIFY(label(&dialog, "lblAddress")->text().isEmpty());
        QVERIFY(decodeQrCode(dialog.grab().toImage(), m_dir.path()).isEmpty());
        // After one download the server gives no answer at all, not even an error status.
        QCOMPARE(runCurl(url + link.captured(1), m_dir.path()).status, 0);
    }

    // However the dialog goes (Stop, Esc, the close box), the offer goes with it.
    void closingEndsTheOffer_data()
    {
        QTest::addColumn<bool>("pressStop");
        QTest::newRow("stop") << true;
        QTest::newRow("escape") << false;
    }
    void closingEndsTheOffer()
    {
        QFETCH(bool, pressStop);
        WifiSendDialog dialog(nullptr, m_loopback, m_apk, QStringLiteral("Beach"), m_keyStore);
        // A null error pointer is accepted by start.
        QVERIFY(dialog.start(nullptr));
        dialog.show();
        const QString url = dialog.shownUrl();
        QCOMPARE(runCurl(url, m_dir.path()).status, 200);
        if (pressStop) {
            button(&dialog, "btnStop")->click();
            QCOMPARE(label(&dialog, "lblStatus")->text(), msg(MessageId::WifiEndedByUser));
            // Stop keeps the dialog open to show how the offer ended; Escape closes it instead.
            QVERIFY(dialog.isVisible());
            checkEndShown(&dialog, msg(MessageId::WifiEndStateStopped), msg(MessageId::WifiNextAfterStop));
        } else {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
        }
        // In both cases the server has stopped and the URL that worked a moment ago gets no
        // answer.
        QVERIFY(!dialog.server()->isServing());
        QCOMPARE(runCurl(url, m_dir.path()).status, 0);
    }

    void timeLimitIsShown()
    {
        WifiSendDialog dialog(nullptr, m_loopback, m_apk, QStringLiteral("Beach"), m_keyStore);
        WifiSend::Limits limits;
        // A 200 ms limit ends the offer quickly; the spy waits up to 10 s for stopped.
        limits.timeLimitMs = 200;
        dialog.server()->setLimits(limits);
        QSignalSpy stopped(dialog.server(), &WifiSend::stopped);
        QVERIFY(dialog.start(nullptr));
        dialog.show();
        QVERIFY(stopped.wait(10000));
        // With the 200 ms limit, the time message is given the argument 1.
        QCOMPARE(label(&dialog, "lblStatus")->text(), msg(MessageId::WifiEndedTime, { 1 }));
        QVERIFY(!button(&dialog, "btnClose")->isHidden());
        checkEndShown(&dialog, msg(MessageId::WifiEndStateExpired), msg(MessageId::WifiNextAfterStop));
    }

    // With several networks the user picks one: the code then names the
    // new address, and the old one answers no more.
    void anotherNetworkCanBeChosen()
    {
        // Two loopback interfaces with "first" as the default, so the combo box has a second entry
        // to pick.
        const LoopbackAddresses addresses(
            { loopbackInterface(QStringLiteral("first"), QStringLiteral("127.0.0.1")),
                loopbackInterface(QStringLiteral("second"), QStringLiteral("127.0.0.2")) },
            QStringLiteral("first"));
        WifiSendDialog dialog(nullptr, addresses, m_apk, QStringLiteral("Beach"), m_keyStore);
        QVERIFY(dialog.start(nullptr));
        dialog.show();
        auto *choice = dialog.findChild<QComboBox *>(QStringLiteral("cbAddress"));
        QVERIFY(choice && !choice->isHidden());
        QCOMPARE(choice->count(), 2);
        QCOMPARE(choice->itemText(1),
            msg(MessageId::WifiAddressChoice, { QStringLiteral("127.0.0.2"), QStringLiteral("second") }));
        const QString before = decodeQrCode(dialog.grab().toImage(), m_dir.path());
        QVERIFY(before.startsWith(QStringLiteral("http://127.0.0.1:")));

        choice->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted here by hand.
        Q_EMIT choice->activated(1);
        const QString after = decodeQrCode(dialog.grab().toImage(), m_dir.path());
        QVERIFY2(after.startsWith(QStringLiteral("http://127.0.0.2:")), qPrintable(after));
        QCOMPARE(after, dialog.shownUrl());
        // Switching networks ends the offer on the old address, and only the new one answers.
        QCOMPARE(runCurl(before, m_dir.path()).status, 0);
        QCOMPARE(runCurl(after, m_dir.path()).status, 200);
    }

    void noAddressNoOffer()
    {
        // With no interfaces at all, start fails and reports WifiNoNetwork instead of serving.
        const LoopbackAddresses none(QList<InterfaceAddress>{});
        WifiSendDialog dialog(nullptr, none, m_apk, QStringLiteral("Beach"), m_keyStore);
        QString error;
        QVERIFY(!dialog.start(&error));
        QCOMPARE(error, msg(MessageId::WifiNoNetwork));
    }
};

QUILLORA_TEST_CLASS(TestWifiSendDialog)
#include "tst_wifisenddialog.moc"
