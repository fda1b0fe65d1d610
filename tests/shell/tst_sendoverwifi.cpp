#include "../device/adbstandin.h"
#include "../device/wificlient.h"
#include "device/ui/wifisenddialog.h"
#include "device/wifisend.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "shell/mainwindow.h"
#include "testcontext.h"
#include "testregistry.h"
#include "util/paths.h"
#include "util/process.h"
#include "widgets/dialoghelper.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Send to phone over Wi-Fi from the main window, with real parts on this
// machine only: the build, the offer bound to 127.0.0.1, the QR code read
// by zbarimg from the dialog's own picture, curl as the phone, and
// apksigner judging what the phone got.
class TestSendOverWifi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Its folder is the one the context and window are built on, so cleanup releases it after both
    // of them.
    std::unique_ptr<AdbStandin> m_adb;
    std::unique_ptr<AppContext> m_context;
    MainWindow *m_window = nullptr;

    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QLatin1String(name)); }
    QPlainTextEdit *log() const { return m_window->findChild<QPlainTextEdit *>(QStringLiteral("mmoInstallMessage")); }

private Q_SLOTS:
    void init()
    {
        // The program folder with the real template, key store, Java runtime and tools.
        m_adb = std::make_unique<AdbStandin>(QStringLiteral("DEVICES=none"));
        m_adb->linkProgramParts();
        m_context = makeTestContext(m_adb->folder(), m_dir.filePath(QStringLiteral("settings/UserConfig")));
        m_window = new MainWindow(*m_context);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The identity's name, Beach, is what the test later expects as the package file name and
        // the application label.
        m_window->wallpaper()->reset(
            m_context->settings()->newWallpaperIdentity(QStringLiteral("Beach")), {}, QString());
        QStringList paths;
        for (int i = 0; i < 2; ++i) {
            QImage image(32, 24, QImage::Format_RGB32);
            // Hues 0 and 90 give the two photos different colours.
            image.fill(QColor::fromHsv(i * 90, 200, 200));
            paths << m_dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QVERIFY(image.save(paths.last()));
        }
        m_window->appendImages(paths);
    }

    void cleanup()
    {
        m_window->wallpaper()->setModified(false);
        delete m_window;
        m_context.reset();
        m_adb.reset();
    }

    void phoneGetsTheSignedApkOnce()
    {
        QVERIFY(action("actSendOverWifi")->isEnabled());
        QString url, apkUrl;
        CurlResult page, apk, again;
        bool codeGoneAfter = false;
        // The callback runs with the dialog open; it only fills the captured variables, and they
        // are checked after the action returns.
        whenDialogOpens(
            [&](QWidget *dialog) {
                QVERIFY(qobject_cast<WifiSendDialog *>(dialog));
                // The address is taken only from the code in the dialog's rendered picture, so a
                // missing or wrong code fails the test.
                url = decodeQrCode(dialog->grab().toImage(), m_dir.path());
                page = runCurl(url, m_dir.path());
                const QRegularExpressionMatch link =
                    QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).match(QString::fromUtf8(page.body));
                // The page's first href is relative; appended to the offer address it must give
                // exactly url + "Beach.apk".
                apkUrl = url + link.captured(1);
                apk = runCurl(apkUrl, m_dir.path());
                auto *close = dialog->findChild<QPushButton *>(QStringLiteral("btnClose"));
                // The close button appears once the offer has ended; only then is the picture read
                // again and the package fetched a second time.
                QTRY_VERIFY(!close->isHidden());
                codeGoneAfter = decodeQrCode(dialog->grab().toImage(), m_dir.path()).isEmpty();
                again = runCurl(apkUrl, m_dir.path());
                close->click();
            },
            120000);
        action("actSendOverWifi")->trigger();
        // Building the package can take up to two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBuilding(), 120000);
        QTRY_VERIFY(action("actSendOverWifi")->isEnabled());

        QVERIFY2(url.startsWith(QStringLiteral("http://127.0.0.1:")), qPrintable(url));
        QCOMPARE(page.status, 200);
        QCOMPARE(apkUrl, url + QStringLiteral("Beach.apk"));
        QCOMPARE(apk.status, 200);
        QVERIFY(codeGoneAfter);
        // Status 0 means the second fetch got no HTTP answer: the package is served once.
        QCOMPARE(again.status, 0);

        // The downloaded bytes are saved as the phone would keep them, so apksigner and aapt judge
        // exactly what was sent.
        const QString phoneCopy = m_dir.filePath(QStringLiteral("phone/Beach.apk"));
        QDir().mkpath(extractFilePath(phoneCopy));
        QFile file(phoneCopy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(apk.body), qint64(apk.body.size()));
        file.close();
        const ProcessResult verify = runAndCapture(QStringLiteral("apksigner"),
            { QStringLiteral("verify"), QStringLiteral("--verbose"), phoneCopy }, m_dir.path());
        QVERIFY2(verify.output.contains(QStringLiteral("Verified using v2 scheme (APK Signature Scheme v2): true")),
            qPrintable(verify.output));
        const ProcessResult badging = runAndCapture(
            QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), phoneCopy }, m_dir.path());
        QVERIFY2(badging.output.contains(QStringLiteral("application-label:'Beach'")), qPrintable(badging.output));

        // The log names the address that downloaded, and the kept copy is gone.
        QTRY_VERIFY(log()->toPlainText().contains(msg(MessageId::WifiEndedDownloaded)));
        const QString text = log()->toPlainText();
        QVERIFY2(text.contains(msg(MessageId::WifiDownloaded, { QStringLiteral("127.0.0.1") })), qPrintable(text));
        QVERIFY2(text.contains(url), qPrintable(text));
        // No wifi-* entry may remain in the scratch folder once the offer has ended.
        const QStringList left = QDir(getScratchFolder()).entryList({ QStringLiteral("wifi-*") }, QDir::AllEntries);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }
};

QUILLORA_TEST_CLASS(TestSendOverWifi)
#include "tst_sendoverwifi.moc"
