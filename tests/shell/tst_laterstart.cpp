#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "mainwindowfixture.h"
#include "project/wallpaper.h"
#include "shell/instancechannel.h"
#include "shell/startup.h"
#include "testfiles.h"
#include "testregistry.h"
#include "widgets/dialoghelper.h"
#include "widgets/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFuture>
#include <QLineEdit>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

/*
 * A later start of the program hands its files to the running window: the
 * test plays the running copy (the lock, the socket and the window), the
 * later start is the real program.
 */
class TestLaterStart : public QObject, private MainWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { openMainWindow(); }
    void cleanup() { closeMainWindow(); }

    void laterStartAddsItsPhotoToTheRunningWindow()
    {
        const std::unique_ptr<QLockFile> lock(AcquireSingleInstanceLock());
        if (!lock)
            QSKIP("a copy of the program runs with this runtime folder: run the test in its sandbox");
        TInstanceServer server;
        QVERIFY(server.listen());
        connect(&server, &TInstanceServer::filesReceived, m_window, &TfrmMain::openFiles);
        // Only the user may enter the folder of the socket.
        const QFileInfo folder(InstanceFolder());
        QCOMPARE(folder.permissions()
                & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                    | QFileDevice::WriteOther | QFileDevice::ExeOther),
            QFileDevice::Permissions());

        m_window->wallpaper()->reset(UserConfig->newWallpaperIdentity(QStringLiteral("Beach")), {}, QString());
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString photo = m_dir.filePath(QStringLiteral("photos/dunes.jpg"));
        QDir().mkpath(m_dir.filePath(QStringLiteral("photos")));
        QVERIFY(image.save(photo, "JPEG"));

        // Given by a relative path, as a file manager or a terminal does.
        QProcess later;
        later.setWorkingDirectory(m_dir.filePath(QStringLiteral("photos")));
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        QSignalSpy received(&server, &TInstanceServer::filesReceived);
        later.start(QStringLiteral(QUILLORA_PROGRAM_DIR "quillora"), { QStringLiteral("dunes.jpg") });
        QVERIFY(received.wait(30000));
        QCOMPARE(received.first().first().toStringList(), QStringList{ photo });
        QTRY_COMPARE_WITH_TIMEOUT(m_window->wallpaper()->photoCount(), 1, 30000);
        QCOMPARE(m_window->wallpaper()->photos().imagePaths(), QStringList{ photo });
        // The later start ends once its files are taken, without a window of its own.
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
    }

    // While the window shows a modal dialog, a later start's photos wait
    // for it to close; the later start is told so and ends at once.
    void laterStartWaitsForTheOpenDialog_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("nameAsked");
        // The first start's photo asks for the new wallpaper's name first.
        QTest::newRow("the first start's name dialog") << QStringLiteral("name") << true;
        QTest::newRow("a message box") << QStringLiteral("message") << false;
        QTest::newRow("a file dialog") << QStringLiteral("file") << false;
    }

    void laterStartWaitsForTheOpenDialog()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, nameAsked);
        const std::unique_ptr<QLockFile> lock(AcquireSingleInstanceLock());
        if (!lock)
            QSKIP("a copy of the program runs with this runtime folder: run the test in its sandbox");
        TInstanceServer server;
        QVERIFY(server.listen());
        connect(&server, &TInstanceServer::filesReceived, m_window, &TfrmMain::openFiles);
        server.setBusyCheck([this] { return m_window->keepsHandedFilesWaiting(); });

        QDir().mkpath(m_dir.filePath(QStringLiteral("photos")));
        QStringList photos;
        for (const char *name : { "first.jpg", "later.jpg" }) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            photos << m_dir.filePath(QStringLiteral("photos/") + QLatin1String(name));
            QVERIFY(image.save(photos.last(), "JPEG"));
        }
        QStringList expected{ photos.at(1) };
        if (nameAsked)
            expected.prepend(photos.at(0));
        else
            m_window->wallpaper()->reset(UserConfig->newWallpaperIdentity(QStringLiteral("Dunes")), {}, QString());

        // The dialog runs its own event loop: the later start is made, and
        // the dialog closed, from within it.
        QProcess later;
        later.setWorkingDirectory(m_dir.filePath(QStringLiteral("photos")));
        QSignalSpy received(&server, &TInstanceServer::filesReceived);
        bool answered = false;
        whenDialogOpens(
            [&](QWidget *open) {
                // However the checks end, the dialog closes, so the test goes on.
                const std::unique_ptr<QWidget, void (*)(QWidget *)> closer(open, [](QWidget *widget) {
                    if (widget->isVisible())
                        widget->close();
                });
                if (dialog == QLatin1String("file"))
                    QVERIFY(qobject_cast<QFileDialog *>(open));
                later.start(QStringLiteral(QUILLORA_PROGRAM_DIR "quillora"), { QStringLiteral("later.jpg") });
                // The later start ends while the dialog is still open, told
                // its files wait; it is not turned away.
                QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
                QCOMPARE(later.exitStatus(), QProcess::NormalExit);
                QCOMPARE(later.exitCode(), 0);
                QCOMPARE(QString::fromUtf8(later.readAllStandardOutput()).trimmed(), Msg(MessageId::FilesQueued));
                QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
                QVERIFY(m_window->keepsHandedFilesWaiting());
                QCOMPARE(QApplication::activeModalWidget(), open);
                QCOMPARE(m_window->wallpaper()->photoCount(), 0);
                answered = true;
                if (nameAsked) {
                    auto *name = open->findChild<QLineEdit *>();
                    QVERIFY(name);
                    name->setText(QStringLiteral("Dunes"));
                    open->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
                }
            },
            10000);
        if (nameAsked)
            m_window->openFiles({ photos.at(0) });
        else if (dialog == QLatin1String("message"))
            MessageBox::information(m_window, QStringLiteral("Saved."));
        else
            action("actAddImages")->trigger();
        QVERIFY(answered);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->wallpaper()->photos().imagePaths(), expected, 30000);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!m_window->keepsHandedFilesWaiting());
    }

    // What is not a request of a later start is dropped, and the door stays open.
    void strayRequestsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("another greeting") << QByteArray("GET / HTTP/1.0\r\n\r\n");
        QTest::newRow("endless path") << (QByteArray("quillora-open 1\n")
            + QByteArray(TInstanceServer::kMaxRequestBytes + 16, 'a'));
    }

    void strayRequestsAreDropped()
    {
        QFETCH(QByteArray, request);
        const std::unique_ptr<QLockFile> lock(AcquireSingleInstanceLock());
        if (!lock)
            QSKIP("a copy of the program runs with this runtime folder: run the test in its sandbox");
        TInstanceServer server;
        QVERIFY(server.listen());
        QSignalSpy received(&server, &TInstanceServer::filesReceived);

        QLocalSocket stray;
        stray.connectToServer(InstanceSocketPath());
        QVERIFY(stray.waitForConnected(10000));
        stray.write(request);
        QTRY_COMPARE_WITH_TIMEOUT(stray.state(), QLocalSocket::UnconnectedState, 30000);
        QCOMPARE(received.count(), 0);

        // The later start waits for its answer: it runs beside this event loop.
        QString error;
        const QFuture<THandOver> sent = QtConcurrent::run(
            [&error] { return SendToRunningInstance({ QStringLiteral("/photos/a b\nc.jpg") }, 10000, &error); });
        QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), 20000);
        QVERIFY2(sent.result() == THandOver::Taken, qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
        QCOMPARE(received.last().first().toStringList(), QStringList{ QStringLiteral("/photos/a b\nc.jpg") });
    }
};

QUILLORA_TEST_CLASS(TestLaterStart)
#include "tst_laterstart.moc"
