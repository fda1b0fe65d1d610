#pragma once

#include <QString>
#include <QStringList>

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

/**
 * Runs program with its arguments (a list: no shell and no quoting, so
 * blanks, quotes and non-ASCII letters in values reach the tool as they
 * are), waits for it to end and returns what it printed. An empty working
 * folder means the program folder. Raises QuilloraError naming the program
 * and the system's reason when the program cannot be started.
 */
ProcessResult RunAndCapture(const QString &program, const QStringList &arguments, const QString &workingFolder,
    const QStringList &extraEnvironment = {});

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
