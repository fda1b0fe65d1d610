#include "util/process.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "lang/textcodec.h"
#include "util/error.h"
#include "util/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <QElapsedTimer>

#include <csignal>
#include <langinfo.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#include <sys/types.h>
#include <unistd.h>

QStringList JavaCommandPrefix = { QStringLiteral("java"), QStringLiteral("-jar") };

namespace {

QString startFailureText(const QString &program, const QProcess &process)
{
    // QProcess reports "execvp: No such file or directory" and the like; the
    // part after the colon is the system's reason.
    QString reason = process.errorString();
    const int colon = reason.indexOf(QLatin1String(": "));
    if (colon >= 0)
        reason = reason.mid(colon + 2);
    return Msg(MessageId::ToolNotStarted, { program, reason });
}

} // namespace

namespace {

void prepareProcess(QProcess &process, const QString &workingFolder, const QStringList &extraEnvironment)
{
#ifdef Q_OS_LINUX
    // The tool is killed when the thread that started it ends, also when
    // this program is killed: a signer must not go on working for a build
    // that nobody waits for. Its own children (a server the debug bridge
    // starts) are not affected.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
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
    process.setWorkingDirectory(workingFolder.isEmpty() ? GetProgramFolder() : workingFolder);
}

ProcessResult waitForTool(QProcess &process, const QString &program, int timeLimitMs, const std::atomic<bool> *cancel)
{
    // Output is gathered as it arrives so a talkative tool never blocks on a
    // full pipe; it is decoded once, at the end, so characters split across
    // reads come out whole.
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(100)) {
        buffer += process.readAll();
        const bool cancelled = cancel && cancel->load();
        if (cancelled || clock.hasExpired(timeLimitMs)) {
            process.kill();
            process.waitForFinished(1000);
            const QString name = ExtractFileName(program);
            if (cancelled)
                throw ToolCancelled(Msg(MessageId::ToolStopped, { name }));
            throw QuilloraError(Msg(MessageId::ToolTimedOut, { name, (timeLimitMs + 999) / 1000 }));
        }
    }
    buffer += process.readAll();

    ProcessResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? quint32(process.exitCode()) : quint32(-1);
    // Without a byte-order mark the locale's encoding applies; bytes it
    // cannot decode become replacement characters, so a tool's error output
    // is never thrown away for one odd byte.
    result.output = DecodeText(buffer);
    return result;
}

} // namespace

ProcessResult RunAndCapture(const QString &program, const QStringList &arguments, const QString &workingFolder,
    const QStringList &extraEnvironment, int timeLimitMs, const std::atomic<bool> *cancel)
{
    // A tool cancelled before it started is not started at all: it would
    // otherwise run, however briefly, after whoever cancelled it had moved on.
    if (cancel && cancel->load())
        throw ToolCancelled(Msg(MessageId::ToolStopped, { ExtractFileName(program) }));
    QProcess process;
    prepareProcess(process, workingFolder, extraEnvironment);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw QuilloraError(startFailureText(program, process));
    return waitForTool(process, program, timeLimitMs, cancel);
}

TStartedTool::TStartedTool(const QString &program, const QStringList &arguments, const QString &workingFolder,
    const QStringList &extraEnvironment)
    : m_program(program), m_process(new QProcess)
{
    prepareProcess(*m_process, workingFolder, extraEnvironment);
    m_process->start(program, arguments, QIODevice::ReadWrite);
    if (!m_process->waitForStarted(-1)) {
        const QString reason = startFailureText(program, *m_process);
        delete m_process;
        throw QuilloraError(reason);
    }
}

TStartedTool::~TStartedTool()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    delete m_process;
}

bool TStartedTool::isWaiting() const
{
    // Off the thread that started it, nothing else tells the process that
    // its tool has ended: look now.
    m_process->waitForFinished(0);
    return m_process->state() == QProcess::Running;
}

QByteArray TStartedTool::outputSoFar() const
{
    m_process->waitForReadyRead(0);
    return m_process->peek(m_process->bytesAvailable());
}

ProcessResult TStartedTool::finish(const QByteArray &line, int timeLimitMs, const std::atomic<bool> *cancel)
{
    m_process->write(line + '\n');
    m_process->waitForBytesWritten(1000);
    m_process->closeWriteChannel();
    return waitForTool(*m_process, m_program, timeLimitMs, cancel);
}

QStringList JavaCommandPrefixFor(const QString &java)
{
    return { java, QStringLiteral("-XX:TieredStopAtLevel=1"), QStringLiteral("-XX:+UseSerialGC"),
        QStringLiteral("-Xshare:auto"), QStringLiteral("-jar") };
}

QStringList JavaToolEnvironment()
{
    const QString codeset = QString::fromLatin1(nl_langinfo(CODESET));
    if (codeset.contains(QLatin1String("UTF-8"), Qt::CaseInsensitive)
        || codeset.contains(QLatin1String("UTF8"), Qt::CaseInsensitive)) {
        return {};
    }
    return { QStringLiteral("LC_ALL=C.UTF-8") };
}

QString CommandLineText(const QString &program, const QStringList &arguments)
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

int StartProcess(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments) ? kStillActive : -1;
}

bool KillProcessesByName(const QString &name, bool /*spareWindowed*/)
{
    const QString wanted = ExtractFileName(name).toUpper();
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
        if (ExtractFileName(exe).toUpper() == wanted || exe.toUpper() == name.toUpper())
            ::kill(pid_t(pid), SIGTERM);
    }
    return true;
}
