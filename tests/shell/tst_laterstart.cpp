#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "mainwindowfixture.h"
#include "project/wallpaper.h"
#include "shell/handedfiles.h"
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
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The bytes of a literal, its zero bytes inside included.
template <size_t N> QByteArray raw(const char (&data)[N])
{
    return QByteArray(data, qsizetype(N - 1));
}

// A client that sends the start of a request and keeps the connection
// open; -1 when no connection could be made.
int halfSentRequest(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    const QByteArray part("quillora-open 2\nfile=/half");
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::send(fd, part.constData(), size_t(part.size()), MSG_NOSIGNAL) != part.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the other end has closed the connection.
bool closedByPeer(int fd)
{
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

int openFileCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

} // namespace

/*
 * A later start of the program hands its files to the running window: the
 * test plays the running copy (the lock, the socket and the window), the
 * later start is the real program.
 */
class TestLaterStart : public QObject, private MainWindowFixture
{
    Q_OBJECT

    // The running copy's part besides its window: the single-instance lock,
    // and the door for later starts, which hands their files to the window
    // as the program does.
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<InstanceServer> m_server;

    HandOver windowTakes(const HandOverRequest &request)
    {
        return m_window->handedFiles()->take(request.paths, request.activation);
    }

private Q_SLOTS:
    void init()
    {
        m_lock.reset(acquireSingleInstanceLock());
        if (!m_lock)
            QSKIP("a copy of the program runs with this runtime folder: run the test in its sandbox");
        openMainWindow();
        m_server = std::make_unique<InstanceServer>();
        QVERIFY(m_server->listen());
        m_server->setReceiver([this](const HandOverRequest &request) { return windowTakes(request); });
    }

    void cleanup()
    {
        m_server.reset();
        m_lock.reset();
        if (m_window)
            closeMainWindow();
    }

    // The files of a later start, and the desktop's token it was started
    // with, reach the running window.
    void laterStartAddsItsPhotoToTheRunningWindow()
    {
        // Only the user may enter the folder of the socket.
        const QFileInfo folder(instanceFolder());
        QCOMPARE(folder.permissions()
                & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                    | QFileDevice::WriteOther | QFileDevice::ExeOther),
            QFileDevice::Permissions());

        m_window->wallpaper()->reset(settings()->newWallpaperIdentity(QStringLiteral("Beach")), {}, QString());
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString photo = m_dir.filePath(QStringLiteral("photos/dunes.jpg"));
        QDir().mkpath(m_dir.filePath(QStringLiteral("photos")));
        QVERIFY(image.save(photo, "JPEG"));

        // Given by a relative path, as a file manager or a terminal does,
        // which started it with the desktop's token for its window.
        QProcess later;
        later.setWorkingDirectory(m_dir.filePath(QStringLiteral("photos")));
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("wayland-token_42"));
        environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("files-1234-host-quillora-0_TIME5678"));
        later.setProcessEnvironment(environment);
        QSignalSpy received(m_server.get(), &InstanceServer::filesReceived);
        QSignalSpy raised(m_window->handedFiles(), &HandedFiles::broughtToFront);
        later.start(QStringLiteral(QUILLORA_PROGRAM_DIR "quillora"), { QStringLiteral("dunes.jpg") });
        QVERIFY(received.wait(30000));
        QCOMPARE(received.first().first().toStringList(), QStringList{ photo });
        // The window came to the front with the token.
        QCOMPARE(raised.count(), 1);
        const auto token = raised.first().first().value<ActivationToken>();
        QCOMPARE(token.wayland, QByteArray("wayland-token_42"));
        QCOMPARE(token.x11, QByteArray("files-1234-host-quillora-0_TIME5678"));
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
            m_window->wallpaper()->reset(settings()->newWallpaperIdentity(QStringLiteral("Dunes")), {}, QString());

        // The dialog runs its own event loop: the later start is made, and
        // the dialog closed, from within it.
        QProcess later;
        later.setWorkingDirectory(m_dir.filePath(QStringLiteral("photos")));
        QSignalSpy received(m_server.get(), &InstanceServer::filesReceived);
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
                QCOMPARE(QString::fromUtf8(later.readAllStandardOutput()).trimmed(), msg(MessageId::FilesQueued));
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

    // A request of either version is read as its later start meant it;
    // fields this version does not know, and values no desktop makes, are
    // left out.
    void requestsOfEitherVersionAreRead_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x11");
        QTest::newRow("first version: paths alone")
            << raw("quillora-open 1\n/photos/a.jpg\0/photos/b c.jpg\0\0")
            << QStringList{ "/photos/a.jpg", "/photos/b c.jpg" } << QByteArray() << QByteArray();
        QTest::newRow("files and both tokens")
            << raw("quillora-open 2\nfile=/photos/a=b.jpg\0activation-token=wl-7\0startup-id=id_TIME9\0\0")
            << QStringList{ "/photos/a=b.jpg" } << QByteArray("wl-7") << QByteArray("id_TIME9");
        QTest::newRow("unknown fields, a relative path, a field without a value")
            << raw("quillora-open 2\ncolour=blue\0file=here.jpg\0file=/photos/a.jpg\0token\0\0")
            << QStringList{ "/photos/a.jpg" } << QByteArray() << QByteArray();
        QTest::newRow("a token with a space or a line break")
            << raw("quillora-open 2\nactivation-token=a b\0startup-id=x\ny\0\0") << QStringList() << QByteArray()
            << QByteArray();
        QTest::newRow("nothing but to be shown")
            << raw("quillora-open 2\n\0") << QStringList() << QByteArray() << QByteArray();
    }

    void requestsOfEitherVersionAreRead()
    {
        QFETCH(QByteArray, request);
        QFETCH(QStringList, paths);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x11);
        recordRequests();
        QCOMPARE(exchangeRaw(request), QByteArray("taken\n"));
        QCOMPARE(m_taken.size(), 1);
        QCOMPARE(m_taken.first().paths, paths);
        QCOMPARE(m_taken.first().activation.wayland, wayland);
        QCOMPARE(m_taken.first().activation.x11, x11);
    }

    // What is not a request of a later start is dropped, and the door stays open.
    void strayRequestsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("another greeting") << QByteArray("GET / HTTP/1.0\r\n\r\n");
        QTest::newRow("endless path") << (QByteArray("quillora-open 1\n")
            + QByteArray(InstanceServer::kMaxRequestBytes + 16, 'a'));
        QTest::newRow("endless field") << (QByteArray("quillora-open 2\nfile=/")
            + QByteArray(InstanceServer::kMaxRequestBytes + 16, 'a'));
    }

    void strayRequestsAreDropped()
    {
        QFETCH(QByteArray, request);
        recordRequests();
        QSignalSpy received(m_server.get(), &InstanceServer::filesReceived);
        QCOMPARE(exchangeRaw(request), QByteArray());
        QVERIFY(m_taken.isEmpty());

        const HandOverRequest sent{ { QStringLiteral("/photos/a b\nc.jpg") }, { "wl-1", "id-2_TIME3" } };
        handOverTaken(sent);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_taken.size(), 1);
        QCOMPARE(m_taken.first().paths, sent.paths);
        QVERIFY(m_taken.first().activation == sent.activation);
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
        QCOMPARE(received.last().first().toStringList(), sent.paths);
    }

    // Connections held open, however many, neither keep a later start out
    // nor close the door for good: at most kMaxConnections stay open, each
    // for a bounded time, and a door that met the open-file limit (where
    // Qt's server closes) opens again.
    void heldConnectionsNeverCloseTheDoor_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("toFileLimit");
        QTest::newRow("a few half-sent requests") << 4 << false;
        QTest::newRow("many half-sent requests") << 200 << false;
        QTest::newRow("up to the open-file limit") << 2000 << true;
    }
    void heldConnectionsNeverCloseTheDoor()
    {
        QFETCH(int, held);
        QFETCH(bool, toFileLimit);
        recordRequests();
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
        std::vector<int> clients;
        auto release = qScopeGuard([&clients, &before] {
            for (const int fd : clients)
                ::close(fd);
            clients.clear();
            ::setrlimit(RLIMIT_NOFILE, &before);
        });
        if (toFileLimit) {
            rlimit lowered = before;
            lowered.rlim_cur = rlim_t(openFileCount() + 60);
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        }
        const QByteArray path = QFile::encodeName(instanceSocketPath());
        for (int i = 0; i < held; ++i) {
            const int fd = halfSentRequest(path);
            if (fd < 0)
                break;
            clients.push_back(fd);
            QCoreApplication::processEvents(); // the door takes them as they come
        }
        QTRY_VERIFY(m_server->openConnections() <= InstanceServer::kMaxConnections);
        if (toFileLimit) {
            // The door met the limit while these were held, and Qt's server closed it.
            QTRY_VERIFY(!QFileInfo::exists(instanceSocketPath()));
            release.dismiss();
            for (const int fd : clients)
                ::close(fd);
            clients.clear();
            ::setrlimit(RLIMIT_NOFILE, &before);
        }

        const HandOverRequest sent{ { QStringLiteral("/photos/a.jpg") }, {} };
        handOverTaken(sent);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_taken.size(), 1);
        QCOMPARE(m_taken.first().paths, sent.paths);

        // What was held is closed within the time a request may take.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(clients.cbegin(), clients.cend(), closedByPeer), InstanceServer::kRequestTimeMs * 4);
        QTRY_COMPARE(m_server->openConnections(), 0);
    }

    // A later start of this version still hands its files to a running copy
    // of the first, which closes the door on the newer greeting.
    void firstVersionRunningCopyGetsTheFiles()
    {
        m_server.reset();
        const QString path = instanceSocketPath();
        QLocalServer first;
        QLocalServer::removeServer(path);
        QVERIFY(first.listen(path));
        const QByteArray greeting("quillora-open 1\n");
        QList<QByteArray> requests;
        connect(&first, &QLocalServer::newConnection, this, [&] {
            QLocalSocket *socket = first.nextPendingConnection();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [&, socket] {
                const QByteArray data = socket->peek(socket->bytesAvailable());
                if (!data.startsWith(greeting)) {
                    if (!greeting.startsWith(data))
                        socket->abort();
                    return;
                }
                if (!data.endsWith(QByteArray(2, '\0')))
                    return;
                requests << socket->readAll();
                socket->write("taken\n");
                socket->flush();
                socket->disconnectFromServer();
            });
        });

        handOverTaken({ { QStringLiteral("/photos/a.jpg") }, { "wl-1", {} } });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(requests, QList<QByteArray>{ raw("quillora-open 1\n/photos/a.jpg\0\0") });
    }

    // Files are turned away when too many wait already; the later start
    // says so and ends with a failure, and what waits stays as it was.
    void laterStartIsToldWhenTurnedAway()
    {
        QWidget busy;
        QList<QStringList> opened;
        HandedFiles queue(
            &busy, [] { return false; }, [&opened](const QStringList &paths) { opened << paths; });
        for (int i = 0; i < HandedFiles::kMaxWaitingHandOvers; ++i)
            QCOMPARE(queue.take({ QStringLiteral("/photos/%1.jpg").arg(i) }, {}), HandOver::Queued);
        m_server->setReceiver(
            [&queue](const HandOverRequest &request) { return queue.take(request.paths, request.activation); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^1 files handed over were turned away")));

        QProcess later;
        later.start(QStringLiteral(QUILLORA_PROGRAM_DIR "quillora"), { QStringLiteral("/photos/late.jpg") });
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 1);
        const QString said = QString::fromUtf8(later.readAllStandardError());
        QVERIFY2(said.contains(msg(MessageId::FilesTurnedAway)), qPrintable(said));
        QVERIFY(opened.isEmpty());
        QCOMPARE(queue.waitingCount(), HandedFiles::kMaxWaitingHandOvers);
    }

    // Another user's process gets nothing through the door: the folder of
    // the socket keeps it out, and where that folder were open, the door
    // still asks who is there.
    void anotherUsersRequestIsRefused_data()
    {
        QTest::addColumn<bool>("folderOpened");
        QTest::newRow("the private folder") << false;
        QTest::newRow("folder and socket opened to all") << true;
    }

    void anotherUsersRequestIsRefused()
    {
        QFETCH(bool, folderOpened);
        if (::geteuid() != 0)
            QSKIP("only root may act as another user; the suite runs as root in CI");
        // The suite names the user (QUILLORA_TEST_USER of the build).
        const QByteArray name = qEnvironmentVariableIsEmpty("QUILLORA_TEST_USER") ? QByteArray("quillora-test")
                                                                                  : qgetenv("QUILLORA_TEST_USER");
        const passwd *user = ::getpwnam(name.constData());
        QVERIFY2(user,
            qPrintable(QStringLiteral("there is no user %1 to act as: scripts/setup.sh makes it")
                           .arg(QString::fromLocal8Bit(name))));
        const uid_t uid = user->pw_uid;
        const gid_t gid = user->pw_gid;
        const QByteArray folder = QFile::encodeName(instanceFolder());
        const QByteArray socketPath = QFile::encodeName(instanceSocketPath());
        // However the test ends, the folder is the user's alone again.
        const auto closeAgain = qScopeGuard([&] { ::chmod(folder.constData(), 0700); });
        if (folderOpened) {
            QCOMPARE(::chmod(folder.constData(), 0755), 0);
            QCOMPARE(::chmod(socketPath.constData(), 0777), 0);
        }
        // A photo the window would add at once, were it handed over.
        m_window->wallpaper()->reset(settings()->newWallpaperIdentity(QStringLiteral("Beach")), {}, QString());
        const QString photo = m_dir.filePath(QStringLiteral("sneaked.jpg"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        QVERIFY(image.save(photo, "JPEG"));
        const QByteArray request = "quillora-open 2\nfile=" + QFile::encodeName(photo) + QByteArray(2, '\0');
        QSignalSpy received(m_server.get(), &InstanceServer::filesReceived);
        QSignalSpy raised(m_window->handedFiles(), &HandedFiles::broughtToFront);

        // The other user's client, in a child process of its own: between
        // fork() and its end it makes system calls only, and it tells how
        // it fared through a pipe.
        enum Outcome : char {
            Refused = 'r',
            ClosedUnanswered = 'c',
            Answered = 'a',
            NotSwitched = 's',
            NotConnected = 'n',
            NoAnswer = 't'
        };
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(socketPath.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        int told[2];
        QCOMPARE(::pipe2(told, O_CLOEXEC | O_NONBLOCK), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            const auto finish = [&told](Outcome outcome) {
                const char byte = outcome;
                [[maybe_unused]] const ssize_t written = ::write(told[1], &byte, 1);
                ::_exit(0);
            };
            if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
                finish(NotSwitched);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
                finish(errno == EACCES || errno == EPERM ? Refused : NotConnected);
            if (::write(fd, request.constData(), size_t(request.size())) != request.size())
                finish(ClosedUnanswered);
            const timeval patience{ 20, 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
            char answer[16];
            const ssize_t got = ::read(fd, answer, sizeof(answer));
            finish(got > 0 ? Answered : got == 0 || errno == ECONNRESET ? ClosedUnanswered : NoAnswer);
        }
        ::close(told[1]);
        const auto closePipe = qScopeGuard([&] { ::close(told[0]); });
        QVERIFY(child > 0);
        char outcome = 0;
        // Read once: the macro asks again after the wait.
        QTRY_VERIFY_WITH_TIMEOUT(outcome != 0 || ::read(told[0], &outcome, 1) == 1, 30000);
        ::waitpid(child, nullptr, 0); // it ends right after it told
        QCOMPARE(outcome, char(folderOpened ? ClosedUnanswered : Refused));
        // Nothing reached the window, which did not even come to the front.
        QCOMPARE(received.count(), 0);
        QCOMPARE(raised.count(), 0);
        QVERIFY(!m_window->handedFiles()->hasWaiting());
        QCOMPARE(m_window->wallpaper()->photoCount(), 0);

        // The same request of this user is taken: it was refused for its
        // user alone. (Qt finds the runtime folder only while it is private.)
        ::chmod(folder.constData(), 0700);
        recordRequests();
        QCOMPARE(exchangeRaw(request), QByteArray("taken\n"));
        QCOMPARE(m_taken.size(), 1);
    }

private:
    // The requests the door takes are kept here instead of reaching the window.
    QList<HandOverRequest> m_taken;

    // Hands sent over as a later start does, beside this event loop (the
    // later start waits for its answer), and checks it was taken.
    static void handOverTaken(const HandOverRequest &sent)
    {
        QString error;
        const QFuture<HandOver> answer =
            QtConcurrent::run([&error, sent] { return sendToRunningInstance(sent, 10000, &error); });
        QTRY_VERIFY_WITH_TIMEOUT(answer.isFinished(), 20000);
        QVERIFY2(answer.result() == HandOver::Taken, qPrintable(error));
    }

    void recordRequests()
    {
        m_taken.clear();
        m_server->setReceiver([this](const HandOverRequest &request) {
            m_taken << request;
            return HandOver::Taken;
        });
    }

    // Writes data to the door as a client of this user and returns what it
    // answered before it closed.
    static QByteArray exchangeRaw(const QByteArray &data)
    {
        QLocalSocket client;
        client.connectToServer(instanceSocketPath());
        if (!client.waitForConnected(10000))
            return "(not connected: " + client.errorString().toUtf8() + ")";
        client.write(data);
        QByteArray answer;
        // A client that is never closed answers "(still open)".
        const bool closed = QTest::qWaitFor(
            [&] {
                answer += client.readAll();
                return client.state() == QLocalSocket::UnconnectedState;
            },
            30000);
        return closed ? answer + client.readAll() : QByteArray("(still open)");
    }
};

QUILLORA_TEST_CLASS(TestLaterStart)
#include "tst_laterstart.moc"
