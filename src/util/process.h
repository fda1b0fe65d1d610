#pragma once

#include "util/error.h"

#include <QString>
#include <QStringList>

#include <atomic>

/**
 * The start of every Java tool's command line: the Java runtime and "-jar".
 * "java" from the PATH until the main window fixes it to the runtime in the
 * program folder.
 */
extern QStringList JavaCommandPrefix;

/**
 * The start of a Java tool's command line with the runtime java: the tools
 * run for a second or two each, so the runtime is told to start quickly
 * (the quick compiler only, the simple collector) rather than to run long.
 */
QStringList JavaCommandPrefixFor(const QString &java);

struct ProcessResult
{
    quint32 exitCode = 0;
    /** Standard output and standard error, mixed in the order written. */
    QString output;
};

/** How long a tool may take: short questions to a tool take seconds, installing and signing minutes. */
namespace ToolTime {
constexpr int kQuestionMs = 15 * 1000; // listing devices, reading a device's properties
constexpr int kStopServerMs = 3 * 1000; // ending the debug bridge server at exit
constexpr int kBuildStepMs = 5 * 60 * 1000; // manifest tool, signing, alignment
constexpr int kInstallMs = 10 * 60 * 1000; // an install on a slow phone
} // namespace ToolTime

/**
 * Runs program with its arguments (a list: no shell and no quoting, so
 * blanks, quotes and non-ASCII letters in values reach the tool as they
 * are), waits for it to end and returns what it printed. An empty working
 * folder means the program folder. Raises QuilloraError naming the program
 * and the system's reason when the program cannot be started.
 *
 * A tool that is still running after timeLimitMs (callers give the time
 * fit for the tool's work; minutes when they give none), or when cancel (may be
 * null) becomes true, is killed and QuilloraError is raised: "did not finish
 * within N seconds", or the text of ToolStopped for a cancel. The tool dies
 * with the thread that started it (on Linux), so a killed program leaves no
 * tool behind.
 */
ProcessResult RunAndCapture(const QString &program, const QStringList &arguments, const QString &workingFolder,
    const QStringList &extraEnvironment = {}, int timeLimitMs = ToolTime::kBuildStepMs,
    const std::atomic<bool> *cancel = nullptr);

class QProcess;

/**
 * A tool started ahead of the moment its work can begin: it starts (a Java
 * runtime takes most of a second), prepares what it can and waits for one
 * line on its standard input. finish() sends that line and then waits for
 * the tool exactly as RunAndCapture does. A tool that is never finished is
 * killed when this object ends, and, like every tool, dies with the thread
 * that started it. Start and finish it on the same thread.
 */
class TStartedTool
{
public:
    /** Raises QuilloraError as RunAndCapture does when the program cannot be started. */
    TStartedTool(const QString &program, const QStringList &arguments, const QString &workingFolder,
        const QStringList &extraEnvironment = {});
    ~TStartedTool();
    TStartedTool(const TStartedTool &) = delete;
    TStartedTool &operator=(const TStartedTool &) = delete;

    /** False once the tool has ended on its own (it could not prepare, say). */
    bool isWaiting() const;
    /** What the tool has printed so far; finish() still returns all of it. */
    QByteArray outputSoFar() const;
    ProcessResult finish(
        const QByteArray &line, int timeLimitMs = ToolTime::kBuildStepMs, const std::atomic<bool> *cancel = nullptr);

private:
    QString m_program;
    QProcess *m_process;
};

/** The error RunAndCapture raises for a cancelled tool, so callers can tell it from a failure. */
class ToolCancelled : public QuilloraError
{
public:
    using QuilloraError::QuilloraError;
};

/**
 * "NAME=value" settings that make a Java tool read and write file names and
 * arguments as UTF-8 even when the program runs without a UTF-8 locale.
 */
QStringList JavaToolEnvironment();

/** The command line as text, for messages: values with blanks or quotes are put in double quotes. */
QString CommandLineText(const QString &program, const QStringList &arguments);

/** Value StartProcess returns for a process that was started and still runs. */
constexpr int kStillActive = 259;

/** Starts a program without waiting or capturing; -1 when it cannot be started. */
int StartProcess(const QString &program, const QStringList &arguments);

/**
 * Ends this user's running processes whose executable is named name (letter
 * case ignored). Programs here have no windows to spare, so spareWindowed
 * only keeps the signature. Always true.
 */
bool KillProcessesByName(const QString &name, bool spareWindowed);
