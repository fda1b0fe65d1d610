#pragma once

#include "util/error.h"

#include <QString>
#include <QStringList>

#include <atomic>

class QProcess;

/**
 * The start of a Java tool's command line with the runtime java: the tools
 * run for a second or two each, so the runtime is told to start quickly
 * (the quick compiler only, the simple collector) rather than to run long,
 * and to keep no performance data file: the runtime would put it in the
 * shared /tmp whatever TMPDIR says, and leave it behind when the tool is
 * killed.
 */
QStringList javaCommandPrefixFor(const QString &java);

/** The start of every Java tool's command line: javaCommandPrefixFor the runtime in programFolder ("jre/bin/java"). */
QStringList programJavaCommand(const QString &programFolder);

/** The prefix's quick-start option: a tool that digests much data leaves it out. */
inline constexpr char kJavaQuickStartOption[] = "-XX:TieredStopAtLevel=1";

/**
 * Makes a process started with process die when the thread that starts it
 * ends (on Linux), also when this program is killed; runAndCapture and
 * StartedTool do this for their tools. Call before starting it.
 */
void tieToStartingThread(QProcess &process);

struct ProcessResult
{
    quint32 exitCode = 0;
    /** Standard output and standard error, mixed in the order written. */
    QString output;
};

/**
 * How long a tool may take, fit for its work: the build's tools take
 * seconds (a Java runtime's start included), so a hanging one is stopped
 * well within a minute; installing on a slow phone takes minutes.
 */
namespace ToolTime {
constexpr int kQuestionMs = 15 * 1000; // listing devices, reading a device's properties
constexpr int kStopServerMs = 3 * 1000; // ending the debug bridge server at exit
constexpr int kManifestToolMs = 30 * 1000; // rewriting a manifest of a few kilobytes
constexpr int kKeyToolMs = 30 * 1000; // making one RSA key
constexpr int kDefaultMs = 60 * 1000; // a tool whose caller names no limit
constexpr int kInstallMs = 10 * 60 * 1000; // an install on a slow phone
/** Aligning an archive of this size: 20 seconds, and one more per 8 MB. */
int alignMs(qint64 archiveBytes);
/** Signing an archive of this size: 30 seconds, and one more per 4 MB (three schemes hash it). */
int signMs(qint64 archiveBytes);
/**
 * Multiplies the limits of the tool named tool (as error texts name it;
 * every tool when empty) by factor from now on, so that tests meet a
 * hanging tool's limit in a moment while the tools before it keep the time
 * they need; 1 restores them.
 */
void setScale(double factor, const QString &tool = QString());
/** limitMs of the tool named tool as it applies now (scaled). */
int scaled(int limitMs, const QString &tool);
} // namespace ToolTime

/** The most of a tool's output that is kept: its start and its end; the middle goes. */
constexpr qint64 kToolOutputHeadBytes = qint64(64) * 1024;
constexpr qint64 kToolOutputTailBytes = qint64(1024) * 1024;

/**
 * Runs program with its arguments (a list: no shell and no quoting, so
 * blanks, quotes and non-ASCII letters in values reach the tool as they
 * are), waits for it to end and returns what it printed. An empty working
 * folder leaves the tool in this program's current folder. Raises QuilloraError naming the program
 * and the system's reason when the program cannot be started.
 *
 * A tool that is still running after timeLimitMs (callers give the time
 * fit for the tool's work), or when cancel (may be null) becomes true, is
 * killed and QuilloraError is raised: "did not finish within N seconds",
 * or the text of ToolStopped for a cancel. The tool dies with the thread
 * that started it (on Linux), so a killed program leaves no tool behind.
 * Of a tool that prints without end, the first kToolOutputHeadBytes and
 * the last kToolOutputTailBytes are kept, with a line saying how much of
 * the middle was left out.
 */
ProcessResult runAndCapture(const QString &program, const QStringList &arguments, const QString &workingFolder,
    const QStringList &extraEnvironment = {}, int timeLimitMs = ToolTime::kDefaultMs,
    const std::atomic<bool> *cancel = nullptr);

/**
 * A tool started ahead of the moment its work can begin: it starts (a Java
 * runtime takes most of a second), prepares what it can and waits for one
 * line on its standard input. finish() sends that line and then waits for
 * the tool exactly as runAndCapture does. A tool that is never finished is
 * killed when this object ends, and, like every tool, dies with the thread
 * that started it. Start and finish it on the same thread.
 */
class StartedTool
{
public:
    /** Raises QuilloraError as runAndCapture does when the program cannot be started. */
    StartedTool(const QString &program, const QStringList &arguments, const QString &workingFolder,
        const QStringList &extraEnvironment = {});
    ~StartedTool();
    StartedTool(const StartedTool &) = delete;
    StartedTool &operator=(const StartedTool &) = delete;

    /** False once the tool has ended on its own (it could not prepare, say). */
    bool isWaiting() const;
    /** What the tool has printed so far; finish() still returns all of it. */
    QByteArray outputSoFar() const;
    ProcessResult finish(
        const QByteArray &line, int timeLimitMs = ToolTime::kDefaultMs, const std::atomic<bool> *cancel = nullptr);
    /** The tool's process id while it runs; 0 when it does not. */
    qint64 processId() const;

private:
    QString m_program; // its name in messages
    QProcess *m_process;
};

/** The error runAndCapture raises for a cancelled tool, so callers can tell it from a failure. */
class ToolCancelled : public QuilloraError
{
public:
    using QuilloraError::QuilloraError;
};

/**
 * "NAME=value" settings that make a Java tool read and write file names and
 * arguments as UTF-8 even when the program runs without a UTF-8 locale.
 */
QStringList javaToolEnvironment();

/** The command line as text, for messages: values with blanks or quotes are put in double quotes. */
QString commandLineText(const QString &program, const QStringList &arguments);

/** Value startProcess returns for a process that was started and still runs. */
constexpr int kStillActive = 259;

/** Starts a program without waiting or capturing; -1 when it cannot be started. */
int startProcess(const QString &program, const QStringList &arguments);

/**
 * Ends this user's running processes whose executable is named name (letter
 * case ignored). Programs here have no windows to spare, so spareWindowed
 * only keeps the signature. Always true.
 */
bool killProcessesByName(const QString &name, bool spareWindowed);
