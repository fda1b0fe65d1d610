/*
 * Tests the process runner: runAndCapture's time limit, cancelling, tools dying with their parent,
 * merged capture of standard output and error, text decoding, large and overlong output, argument
 * passing and working folder, plus commandLineText, startProcess, killProcessesByName and the Java
 * command prefixes. The helpers in the anonymous namespace build on each other: runShell runs a
 * script through /bin/sh, and tests that need a tool's pid have the script write $$ to a file and
 * then exec sleep. waitForPidFile reads that pid back, and processEnded checks it in /proc.
 */
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "testregistry.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <pwd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Passes "sh" as $0 so that the entries of arguments arrive as $1, $2 and so on, unchanged by the
// shell.
ProcessResult runShell(const QString &script, const QStringList &arguments = {}, const QString &folder = QString())
{
    return runAndCapture(QStringLiteral("/bin/sh"),
        QStringList{ QStringLiteral("-c"), script, QStringLiteral("sh") } + arguments, folder);
}

// A process that has ended (a zombie waiting for its parent counts as ended).
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // No stat file means the pid no longer exists at all, so that counts as ended.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name sits in parentheses and may itself hold ')' or spaces, so the state letter
    // is found two characters after the last ')'; for "123 (sleep) Z ..." the ')' is at index 10
    // and index 12 holds 'Z'.
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

qint64 waitForPidFile(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for up to 10 s and gives -1 if no pid appeared.
    while (!clock.hasExpired(10000)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
            // An empty or half-written file fails to parse, so the loop simply tries again.
            if (ok)
                return pid;
        }
        QThread::msleep(20);
    }
    return -1;
}

} // namespace

class TestProcess : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    void hangingToolIsStoppedAtItsTimeLimit()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        QElapsedTimer clock;
        clock.start();
        try {
            // exec makes the sleep take over the shell's pid, so the pid file names the process
            // that must be stopped; the limit is 700 ms.
            runAndCapture(QStringLiteral("/bin/sh"),
                { QStringLiteral("-c"), QStringLiteral("echo $$ > \"$1\"; exec sleep 60"), QStringLiteral("sh"),
                    pidFile },
                dir.path(), {}, 700);
            QFAIL("no error raised");
        } catch (const ToolCancelled &) {
            QFAIL("a time limit is not a cancel");
        } catch (const QuilloraError &error) {
            QCOMPARE(error.message(), msg(MessageId::ToolTimedOut, { QStringLiteral("sh"), 1 }));
        }
        // Far below the 60 s sleep, so the tool was stopped rather than waited out.
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        const qint64 pid = waitForPidFile(pidFile);
        QVERIFY(pid > 0);
        // The pid itself must be gone (or a zombie), not merely abandoned by the runner.
        QVERIFY(processEnded(pid));
    }

    void cancelStopsATool()
    {
        std::atomic<bool> cancel{ false };
        // Raises the flag after 300 ms; runAndCapture gets the flag's address and has to notice
        // the change while the tool runs.
        std::thread canceller([&cancel] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel.store(true);
        });
        QElapsedTimer clock;
        clock.start();
        try {
            runAndCapture(QStringLiteral("/bin/sleep"), { QStringLiteral("60") }, QString(), {}, 60000, &cancel);
            // Joined before QFAIL returns, because destroying a joinable std::thread ends the
            // whole program.
            canceller.join();
            QFAIL("no error raised");
        } catch (const ToolCancelled &error) {
            canceller.join();
            QCOMPARE(error.message(), msg(MessageId::ToolStopped, { QStringLiteral("sleep") }));
        }
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    }

    void toolDiesWithTheProgramThatStartedIt()
    {
        // A copy of this test program that runs a tool and is then killed,
        // as a killed command-line build would be: the tool must not live on.
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        // The child plays the part of a whole program that starts a tool and is then killed.
        const pid_t program = fork();
        QVERIFY(program >= 0);
        if (program == 0) {
            try {
                runAndCapture(QStringLiteral("/bin/sh"),
                    { QStringLiteral("-c"), QStringLiteral("echo $$ > \"$1\"; exec sleep 60"), QStringLiteral("sh"),
                        pidFile },
                    dir.path(), {}, 60000);
            } catch (...) { }
            // _exit skips the test framework's cleanup and exit handlers in the child.
            _exit(0);
        }
        // The parent kills the child only once the tool's pid is known, so the tool is surely
        // running, then reaps the child with waitpid.
        const qint64 tool = waitForPidFile(pidFile);
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
        QVERIFY(tool > 0);
        // Nothing is left to stop the tool, so it must end on its own within 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(tool), 5000);
    }

    void capturesBothChannelsInOrder()
    {
        // The expected text interleaves both channels in the order the script wrote them, and exit
        // code 3 comes back as an unsigned value.
        const ProcessResult result = runShell(QStringLiteral("echo one; echo two >&2; echo three; exit 3"));
        QCOMPARE(result.output, QStringLiteral("one\ntwo\nthree\n"));
        QCOMPARE(result.exitCode, 3u);
    }

    void standardErrorOnly()
    {
        QCOMPARE(runShell(QStringLiteral("echo 'adb: error: device not found' >&2")).output,
            QStringLiteral("adb: error: device not found\n"));
    }

    void silentToolGivesEmptyText() { QVERIFY(runShell(QStringLiteral("true")).output.isEmpty()); }

    void decoding_data()
    {
        // Each row gives printf octal escapes and the text they must decode to: three rows begin
        // with a byte order mark, and one has none and relies on the locale.
        QTest::addColumn<QString>("printfBytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utf-16 le with mark") << "\\377\\376h\\000\\351\\000" << QStringLiteral("h\u00e9");
        QTest::newRow("utf-16 be with mark") << "\\376\\377\\000h\\000\\351" << QStringLiteral("h\u00e9");
        QTest::newRow("utf-8 with mark") << "\\357\\273\\277h\\303\\251" << QStringLiteral("h\u00e9");
        QTest::newRow("no mark, utf-8 locale") << "h\\303\\251" << QStringLiteral("h\u00e9");
    }
    void decoding()
    {
        QFETCH(QString, printfBytes);
        QFETCH(QString, expected);
        // Single quotes keep the backslashes from the shell, so printf itself turns the escapes
        // into bytes.
        QCOMPARE(runShell(QStringLiteral("printf '%1'").arg(printfBytes)).output, expected);
    }

    void largeOutputIsComplete()
    {
        // Far more than a pipe holds: the runner must keep reading while the tool writes.
        const ProcessResult result =
            runShell(QStringLiteral("i=0; while [ $i -lt 20000 ]; do echo line$i; i=$((i+1)); done"));
        const QStringList lines = splitLines(result.output);
        // The 20000 lines each end in a newline, so the expected 20001 pieces include an empty one
        // after the last.
        QCOMPARE(lines.size(), 20001);
        QCOMPARE(lines.at(19999), QStringLiteral("line19999"));
    }

    // A tool that prints without end is kept to the start and the end of
    // what it printed, and says how much of the middle went.
    void endlessOutputIsKeptToItsEnds()
    {
        const ProcessResult result = runShell(QStringLiteral(
            "echo FIRST; head -c 8000000 /dev/zero | tr '\\0' x; echo; echo 'Verification successful'; exit 4"));
        QCOMPARE(result.exitCode, 4u);
        QVERIFY(result.output.startsWith(QStringLiteral("FIRST\nxxx")));
        QVERIFY(result.output.endsWith(QStringLiteral("x\nVerification successful\n")));
        // What is kept must stay within the head and tail sizes, plus room for the left-out note.
        QVERIFY2(result.output.size() < kToolOutputHeadBytes + kToolOutputTailBytes + 200,
            qPrintable(QString::number(result.output.size())));
        // The full output is 6 bytes of "FIRST\n", 8000000 x's, 1 newline and 24 bytes of the last
        // line; what was not kept at either end must be the number in the note.
        const qint64 left = 6 + 8000000 + 1 + 24 - kToolOutputHeadBytes - kToolOutputTailBytes;
        QVERIFY(result.output.contains(msg(MessageId::ToolOutputLeftOut, { left })));
    }

    // A Java tool writes no performance data file into the shared /tmp
    // (where the runtime puts it whatever TMPDIR says, and leaves it when
    // the tool is killed).
    void javaToolsKeepNoPerfDataInTmp()
    {
        const QString java = QStringLiteral(QUILLORA_PROGRAM_DIR "jre/bin/java");
        QVERIFY2(QFileInfo::exists(java), "no Java runtime in the program folder: scripts/setup.sh installs the JDK");
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Wait.java"));
        const QString ready = dir.filePath(QStringLiteral("ready"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("public class Wait { public static void main(String[] a) throws Exception {"
                   " new java.io.File(a[0]).createNewFile(); System.in.read(); } }\n");
        file.close();
        // The runtime's options as every tool gets them, then the program instead of a jar.
        QStringList options = javaCommandPrefixFor(java);
        // The prefix ends in "-jar"; dropping it lets a single source file run in place of a jar
        // with the same runtime options.
        QCOMPARE(options.takeLast(), QStringLiteral("-jar"));
        const QString program = options.takeFirst();
        StartedTool tool(program, options << source << ready, dir.path());
        // The ready file shows the runtime has started and is running main, the point where a
        // performance data file would exist.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ready), 60000);
        const passwd *account = ::getpwuid(::geteuid());
        QVERIFY(account);
        const QString user = QString::fromLocal8Bit(account->pw_name);
        // The HotSpot runtime's per-user folder in /tmp, with a file named by the process id.
        const QString perfData = QStringLiteral("/tmp/hsperfdata_%1/%2").arg(user).arg(tool.processId());
        QVERIFY2(!QFileInfo::exists(perfData), qPrintable(perfData));
        // Writing to standard input ends System.in.read, so the program exits with 0.
        QCOMPARE(tool.finish("go").exitCode, 0u);
    }

    void argumentsReachTheToolUnchanged()
    {
        // Non-ASCII text, quotes, an apostrophe, backslashes, an empty string and shell
        // metacharacters must each arrive as exactly one argument.
        const QStringList values{ QStringLiteral("Été à Paris"), QStringLiteral("say \"hi\""), QStringLiteral("a'b"),
            QStringLiteral("C:\\photos\\x.jpg"), QString(), QStringLiteral("$HOME;rm -rf /") };
        const ProcessResult result =
            runShell(QStringLiteral("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done"), values);
        QStringList expected;
        for (const QString &value : values)
            expected << QLatin1Char('[') + value + QLatin1Char(']');
        QCOMPARE(result.output, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }

    void workingFolder()
    {
        QTemporaryDir dir;
        // Both sides are compared as canonical paths, since the temporary folder's path may pass
        // through links that pwd resolves.
        QCOMPARE(runShell(QStringLiteral("pwd"), {}, dir.path()).output.trimmed(), QDir(dir.path()).canonicalPath());
        // No folder given: this program's own current folder.
        QCOMPARE(runShell(QStringLiteral("pwd")).output.trimmed(), QDir::current().canonicalPath());
    }

    void missingProgramRaisesWithReason()
    {
        try {
            // The error must name the path and carry the system's reason for the failed start.
            runAndCapture(QStringLiteral("/nonexistent/tool-xyz"), { QStringLiteral("devices") }, QString());
            QFAIL("no error raised");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("/nonexistent/tool-xyz")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("No such file"), Qt::CaseInsensitive),
                qPrintable(error.message()));
        }
    }

    void commandLineTextForMessages()
    {
        // Arguments with a space, and the empty argument, are shown in double quotes so the text
        // reads as one command line.
        QCOMPARE(commandLineText(QStringLiteral("/opt/q/jre/bin/java"),
                     { QStringLiteral("-jar"), QStringLiteral("Manifest.jar"), QStringLiteral("My App"), QString() }),
            QStringLiteral("/opt/q/jre/bin/java -jar Manifest.jar \"My App\" \"\""));
    }

    void startProcess()
    {
        // -1 when the program cannot start; kStillActive while a started program, here a 0.1 s
        // sleep, is still running.
        QCOMPARE(::startProcess(QStringLiteral("/nonexistent/tool-xyz"), {}), -1);
        QCOMPARE(::startProcess(QStringLiteral("/bin/sleep"), { QStringLiteral("0.1") }), kStillActive);
    }

    void killProcessesByNameIgnoresCase()
    {
        QTemporaryDir dir;
        // A copy of sleep under a name no other process has, so only this sleeper can match.
        const QString copy = dir.filePath(QStringLiteral("quilloratestsleeper"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner));
        QProcess sleeper;
        sleeper.start(copy, { QStringLiteral("30") });
        QVERIFY(sleeper.waitForStarted());
        // The name is given in capitals to show that matching ignores case; the sleeper must then
        // end within 5 s.
        QVERIFY(killProcessesByName(QStringLiteral("QUILLORATESTSLEEPER"), true));
        QVERIFY(sleeper.waitForFinished(5000));
    }

    // The Java tools run on the program folder's runtime; a prefix for the
    // one on the path works alike: the runtime is there and takes every
    // option before "-jar".
    void javaPrefixStartsWithRuntimeFromPath_data()
    {
        QTest::addColumn<QStringList>("prefix");
        QTest::addColumn<QString>("runtime");
        // One row uses the runtime found on the path, the other the runtime in the program folder.
        QTest::newRow("runtime on the path")
            << javaCommandPrefixFor(QStringLiteral("java")) << QStandardPaths::findExecutable(QStringLiteral("java"));
        const QString own = QStringLiteral(QUILLORA_PROGRAM_DIR "jre/bin/java");
        QTest::newRow("the program's own runtime") << programJavaCommand(QStringLiteral(QUILLORA_PROGRAM_DIR)) << own;
    }
    void javaPrefixStartsWithRuntimeFromPath()
    {
        QFETCH(QStringList, prefix);
        QFETCH(QString, runtime);
        QVERIFY2(QFileInfo(runtime).isExecutable(), qPrintable(runtime));
        // The prefix's first element must resolve to the same file as the expected runtime.
        QCOMPARE(QFileInfo(QStandardPaths::findExecutable(prefix.value(0))).canonicalFilePath(),
            QFileInfo(runtime).canonicalFilePath());
        QCOMPARE(prefix.last(), QStringLiteral("-jar"));
        // Run without arguments, a tool answers with its usage.
        const ProcessResult result = runAndCapture(prefix.value(0), prefix.mid(1) << QStringLiteral("JarSigner.jar"),
            QStringLiteral(QUILLORA_PROGRAM_DIR "Tools/"));
        QVERIFY2(result.output.contains(QLatin1String("usage: JarSigner.jar")), qPrintable(result.output));
    }
};

QUILLORA_TEST_CLASS(TestProcess)
#include "tst_process.moc"
