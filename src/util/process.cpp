#include "util/process.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "lang/textcodec.h"
#include "util/error.h"
#include "util/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <QElapsedTimer>

#include <csignal>
#include <langinfo.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#include <sys/types.h>
#include <unistd.h>

namespace ToolTime {

namespace {
struct Scale
{
    QMutex mutex;
    double factor = 1.0;
    QString tool;
};
Scale &scale()
{
    static Scale value;
    return value;
}
} // namespace

int alignMs(qint64 archiveBytes)
{
    return int(qMin<qint64>(20000 + qMax<qint64>(0, archiveBytes) / (8 << 20) * 1000, qint64(30) * 60 * 1000));
}

int signMs(qint64 archiveBytes)
{
    return int(qMin<qint64>(30000 + qMax<qint64>(0, archiveBytes) / (4 << 20) * 1000, qint64(30) * 60 * 1000));
}

void setScale(double factor, const QString &tool)
{
    const QMutexLocker lock(&scale().mutex);
    scale().factor = factor > 0 ? factor : 1.0;
    scale().tool = tool;
}

int scaled(int limitMs, const QString &tool)
{
    const QMutexLocker lock(&scale().mutex);
    const bool applies = scale().tool.isEmpty() || scale().tool == tool;
    return qMax(1, int(double(limitMs) * (applies ? scale().factor : 1.0)));
}

} // namespace ToolTime

namespace {

QString startFailureText(const QString &program, const QProcess &process)
{
    // QProcess reports "execvp: No such file or directory" and the like; the
    // part after the colon is the system's reason.
    QString reason = process.errorString();
    const int colon = reason.indexOf(QLatin1String(": "));
    if (colon >= 0)
        reason = reason.mid(colon + 2);
    return msg(MessageId::ToolNotStarted, { program, reason });
}

} // namespace

namespace {

// The name a tool is known by in messages: a Java tool's jar, not the runtime.
QString toolName(const QString &program, const QStringList &arguments)
{
    const int jar = int(arguments.indexOf(QStringLiteral("-jar")));
    return extractFileName(jar >= 0 && jar + 1 < arguments.size() ? arguments.at(jar + 1) : program);
}

void prepareProcess(QProcess &process, const QString &workingFolder, const QStringList &extraEnvironment)
{
    tieToStartingThread(process);
    if (!extraEnvironment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &setting : extraEnvironment) {
            const int equals = setting.indexOf(QLatin1Char('='));
            if (equals > 0)
                environment.insert(setting.left(equals), setting.mid(equals + 1));
        }
        process.setProcessEnvironment(environment);
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
}

/**
 * A tool's output as it arrives, kept to its start and its end: a tool that
 * prints without end takes no more memory than that.
 */
class BoundedOutput
{
public:
    void add(const QByteArray &bytes)
    {
        qsizetype from = 0;
        if (m_head.size() < kToolOutputHeadBytes) {
            from = qMin<qsizetype>(bytes.size(), kToolOutputHeadBytes - m_head.size());
            m_head.append(bytes.constData(), from);
        }
        m_tail.append(bytes.constData() + from, bytes.size() - from);
        // Cut in large steps, so that each byte is moved a few times at most.
        if (m_tail.size() > 2 * kToolOutputTailBytes) {
            const qsizetype drop = m_tail.size() - kToolOutputTailBytes;
            m_dropped += drop;
            m_tail.remove(0, drop);
        }
    }
    QString text() const
    {
        QByteArray tail = m_tail;
        qint64 dropped = m_dropped;
        if (tail.size() > kToolOutputTailBytes) {
            dropped += tail.size() - kToolOutputTailBytes;
            tail.remove(0, tail.size() - kToolOutputTailBytes);
        }
        // Without a byte-order mark the locale's encoding applies; bytes it
        // cannot decode become replacement characters, so a tool's error
        // output is never thrown away for one odd byte.
        if (dropped == 0)
            return decodeText(m_head + tail);
        return decodeText(m_head) + QLatin1Char('\n') + msg(MessageId::ToolOutputLeftOut, { dropped })
            + QLatin1Char('\n') + decodeText(tail);
    }

private:
    QByteArray m_head;
    QByteArray m_tail;
    qint64 m_dropped = 0;
};

ProcessResult waitForTool(QProcess &process, const QString &name, int timeLimitMs, const std::atomic<bool> *cancel)
{
    // Output is taken as it arrives, a pipe's worth at a time, so a
    // talkative tool never blocks on a full pipe and never fills the
    // memory; it is decoded once, at the end, so characters split across
    // reads come out whole.
    BoundedOutput output;
    QElapsedTimer clock;
    clock.start();
    const int limit = ToolTime::scaled(timeLimitMs, name);
    while (process.state() != QProcess::NotRunning) {
        if (!process.waitForReadyRead(100) && process.state() != QProcess::NotRunning)
            process.waitForFinished(100); // its output closed: wait without spinning
        output.add(process.readAll());
        if (process.state() == QProcess::NotRunning)
            break;
        const bool cancelled = cancel && cancel->load();
        if (cancelled || clock.hasExpired(limit)) {
            process.kill();
            process.waitForFinished(1000);
            if (cancelled)
                throw ToolCancelled(msg(MessageId::ToolStopped, { name }));
            throw QuilloraError(msg(MessageId::ToolTimedOut, { name, (limit + 999) / 1000 }));
        }
    }
    process.waitForFinished(-1);
    output.add(process.readAll());

    ProcessResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? quint32(process.exitCode()) : quint32(-1);
    result.output = output.text();
    return result;
}

} // namespace

ProcessResult runAndCapture(const QString &program, const QStringList &arguments, const QString &workingFolder,
    const QStringList &extraEnvironment, int timeLimitMs, const std::atomic<bool> *cancel)
{
    // A tool cancelled before it started is not started at all: it would
    // otherwise run, however briefly, after whoever cancelled it had moved on.
    if (cancel && cancel->load())
        throw ToolCancelled(msg(MessageId::ToolStopped, { toolName(program, arguments) }));
    QProcess process;
    prepareProcess(process, workingFolder, extraEnvironment);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw QuilloraError(startFailureText(program, process));
    return waitForTool(process, toolName(program, arguments), timeLimitMs, cancel);
}

StartedTool::StartedTool(const QString &program, const QStringList &arguments, const QString &workingFolder,
    const QStringList &extraEnvironment)
    : m_program(toolName(program, arguments)), m_process(new QProcess)
{
    prepareProcess(*m_process, workingFolder, extraEnvironment);
    m_process->start(program, arguments, QIODevice::ReadWrite);
    if (!m_process->waitForStarted(-1)) {
        const QString reason = startFailureText(program, *m_process);
        delete m_process;
        throw QuilloraError(reason);
    }
}

StartedTool::~StartedTool()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    delete m_process;
}

qint64 StartedTool::processId() const
{
    return m_process->processId();
}

bool StartedTool::isWaiting() const
{
    // Off the thread that started it, nothing else tells the process that
    // its tool has ended: look now.
    m_process->waitForFinished(0);
    return m_process->state() == QProcess::Running;
}

QByteArray StartedTool::outputSoFar() const
{
    m_process->waitForReadyRead(0);
    return m_process->peek(m_process->bytesAvailable());
}

ProcessResult StartedTool::finish(const QByteArray &line, int timeLimitMs, const std::atomic<bool> *cancel)
{
    m_process->write(line + '\n');
    m_process->waitForBytesWritten(1000);
    m_process->closeWriteChannel();
    return waitForTool(*m_process, m_program, timeLimitMs, cancel);
}

QStringList programJavaCommand(const QString &programFolder)
{
    return javaCommandPrefixFor(addTrailingBackslash(programFolder) + QStringLiteral("jre/bin/java"));
}

QStringList javaCommandPrefixFor(const QString &java)
{
    return { java, QString::fromLatin1(kJavaQuickStartOption), QStringLiteral("-XX:+UseSerialGC"),
        QStringLiteral("-Xshare:auto"), QStringLiteral("-XX:-UsePerfData"), QStringLiteral("-jar") };
}

void tieToStartingThread(QProcess &process)
{
#ifdef Q_OS_LINUX
    // The tool is killed when the thread that started it ends, also when
    // this program is killed: a signer must not go on working for a build
    // that nobody waits for, nor a hung bridge outlive the window. Its own
    // children (a server the debug bridge starts) are not affected.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
    Q_UNUSED(process);
#endif
}

QStringList javaToolEnvironment()
{
    const QString codeset = QString::fromLatin1(nl_langinfo(CODESET));
    if (codeset.contains(QLatin1String("UTF-8"), Qt::CaseInsensitive)
        || codeset.contains(QLatin1String("UTF8"), Qt::CaseInsensitive)) {
        return {};
    }
    return { QStringLiteral("LC_ALL=C.UTF-8") };
}

QString commandLineText(const QString &program, const QStringList &arguments)
{
    auto quoted = [](const QString &value) {
        if (!value.isEmpty() && !value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('"')))
            return value;
        return QString(QLatin1Char('"') + value + QLatin1Char('"'));
    };
    QStringList pieces{ quoted(program) };
    for (const QString &argument : arguments)
        pieces << quoted(argument);
    return pieces.join(QLatin1Char(' '));
}

int startProcess(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments) ? kStillActive : -1;
}

bool killProcessesByName(const QString &name, bool /*spareWindowed*/)
{
    const QString wanted = extractFileName(name).toUpper();
    const uid_t me = getuid();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pidText : pids) {
        bool isPid = false;
        const qint64 pid = pidText.toLongLong(&isPid);
        if (!isPid || pid == getpid())
            continue;
        const QFileInfo procEntry(QStringLiteral("/proc/") + pidText);
        if (procEntry.ownerId() != me)
            continue;
        const QString exe = QFileInfo(procEntry.filePath() + QStringLiteral("/exe")).symLinkTarget();
        if (exe.isEmpty())
            continue;
        if (extractFileName(exe).toUpper() == wanted || exe.toUpper() == name.toUpper())
            ::kill(pid_t(pid), SIGTERM);
    }
    return true;
}
