#include "lang/messagetable.h"
#include "testregistry.h"
#include "util/jpegcodec.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>
#include <memory>

namespace {
std::map<std::string, TestRegistry::Factory> &registry()
{
    static std::map<std::string, TestRegistry::Factory> classes;
    return classes;
}

/** The class the runner runs now, and the test functions that skipped as root so far ("Class<TAB>function[:row]"). */
struct SkippedAsRoot
{
    QString currentClass;
    QStringList lines;
};
SkippedAsRoot &skippedAsRoot()
{
    static SkippedAsRoot skipped;
    return skipped;
}

/**
 * Reads a list that skippedAsRoot() wrote into the functions to run of
 * each class; false, saying why, when it cannot be read.
 */
bool readRerunList(const QString &path, std::map<QString, QStringList> *functions)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0 || tab + 1 >= line.size()) {
            std::fprintf(stderr, "%s: not a class and a test function: %s\n", qPrintable(path), qPrintable(line));
            return false;
        }
        (*functions)[line.left(tab)] << line.mid(tab + 1);
    }
    return true;
}

/** One "-o" option of QtTest: a file (or "-" for standard output) and an optional format. */
struct OutputOption
{
    QString file;
    QString format;
};
} // namespace

bool TestRegistry::add(const char *name, Factory factory)
{
    registry()[name] = std::move(factory);
    return true;
}

void TestRegistry::noteSkippedAsRoot()
{
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *row = QTest::currentDataTag())
        function += QLatin1Char(':') + QString::fromUtf8(row);
    SkippedAsRoot &skipped = skippedAsRoot();
    skipped.lines << skipped.currentClass + QLatin1Char('\t') + function;
}

// Usage: tst_<subsystem> [-class Name]... [-rerun FILE] [QtTest options]
//
// QtTest rewrites each "-o" file for every class it runs, so each class
// writes into a file of its own and the runner appends them to the named
// file: every class's results reach it.
//
// With $QUILLORA_SKIPPED_AS_ROOT set, the test functions that skipped
// because root may do anything (QUILLORA_SKIP_AS_ROOT) are written into
// that file, one "Class<TAB>function[:row]" a line; "-rerun FILE" runs
// exactly the functions of such a list.
int main(int argc, char **argv)
{
    // Run from a terminal without a display, the tests still run.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(1024);
    JpegCodec::limitScanBuffers(qint64(1024) << 20);
    // The program's texts, loaded and installed as the program does when it
    // starts: errors that the core raises read them, and windows read their
    // language files from the program folder's. A test may install its own.
    MessageTable messages(languageFolderOf(QStringLiteral(QUILLORA_PROGRAM_DIR)));
    loadMessageTable(messages, kHighestMessage, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));
    const MessagesInstalled installed(&messages);
    QStringList args = app.arguments();
    QStringList only;
    for (int i = args.indexOf(QStringLiteral("-class")); i >= 0; i = args.indexOf(QStringLiteral("-class"))) {
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "-class needs the name of a test class\n");
            return 2;
        }
        only << args.at(i + 1);
        args.remove(i, 2);
    }
    std::map<QString, QStringList> rerun;
    if (const qsizetype i = args.indexOf(QStringLiteral("-rerun")); i >= 0) {
        if (i + 1 >= args.size() || !readRerunList(args.at(i + 1), &rerun))
            return 2;
        args.remove(i, 2);
        for (const auto &entry : rerun)
            only << entry.first;
    }
    for (const QString &name : qAsConst(only)) {
        if (registry().count(name.toStdString()) == 0) {
            std::fprintf(stderr, "No test class named %s in this executable\n", qPrintable(name));
            return 2;
        }
    }

    std::vector<OutputOption> outputs;
    for (int i = args.indexOf(QStringLiteral("-o")); i >= 0; i = args.indexOf(QStringLiteral("-o"))) {
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "-o needs a file name\n");
            return 2;
        }
        const QString value = args.at(i + 1);
        const qsizetype comma = value.lastIndexOf(QLatin1Char(','));
        outputs.push_back(
            comma < 0 ? OutputOption{ value, QString() } : OutputOption{ value.left(comma), value.mid(comma + 1) });
        args.remove(i, 2);
    }
    QTemporaryDir scratch;
    // One XML document holds every class: each class's own document goes
    // under one root, without its declaration.
    const auto xmlRoot = [](const OutputOption &output) -> QByteArray {
        if (output.format == QLatin1String("junitxml"))
            return "testsuites";
        if (output.format == QLatin1String("xml") || output.format == QLatin1String("lightxml"))
            return "TestRun";
        return {};
    };
    for (const OutputOption &output : outputs) {
        if (output.file == QLatin1String("-"))
            continue;
        QFile::remove(output.file);
        const QByteArray root = xmlRoot(output);
        QFile target(output.file);
        if (!root.isEmpty() && target.open(QIODevice::WriteOnly))
            target.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n");
    }

    int failures = 0;
    for (const auto &[name, factory] : registry()) {
        const QString className = QString::fromStdString(name);
        if (!only.isEmpty() && !only.contains(className))
            continue;
        QStringList classArgs = args;
        if (!rerun.empty())
            classArgs << rerun[className];
        std::vector<QString> parts;
        for (size_t k = 0; k < outputs.size(); ++k) {
            const OutputOption &output = outputs[k];
            QString file = output.file;
            if (file != QLatin1String("-")) {
                file = scratch.filePath(QStringLiteral("%1-%2").arg(className).arg(k));
                parts.push_back(file);
            } else {
                parts.push_back(QString());
            }
            classArgs << QStringLiteral("-o")
                      << (output.format.isEmpty() ? file : file + QLatin1Char(',') + output.format);
        }
        std::unique_ptr<QObject> test(factory());
        skippedAsRoot().currentClass = className;
        failures += QTest::qExec(test.get(), classArgs);
        for (size_t k = 0; k < outputs.size(); ++k) {
            if (parts[k].isEmpty())
                continue;
            QFile part(parts[k]);
            QFile target(outputs[k].file);
            QByteArray results = part.open(QIODevice::ReadOnly) ? part.readAll() : QByteArray();
            if (!xmlRoot(outputs[k]).isEmpty() && results.startsWith("<?xml"))
                results.remove(0, results.indexOf("?>") + 2);
            if (!part.isOpen() || !target.open(QIODevice::Append) || target.write(results) < 0) {
                std::fprintf(stderr, "The results of %s could not be written to %s\n", qPrintable(className),
                    qPrintable(outputs[k].file));
                ++failures;
            }
        }
    }
    for (const OutputOption &output : outputs) {
        const QByteArray root = xmlRoot(output);
        QFile target(output.file);
        if (!root.isEmpty() && output.file != QLatin1String("-") && target.open(QIODevice::Append))
            target.write("</" + root + ">\n");
    }
    const QString skippedList = qEnvironmentVariable("QUILLORA_SKIPPED_AS_ROOT");
    if (!skippedList.isEmpty()) {
        QSaveFile list(skippedList);
        const QByteArray lines = skippedAsRoot().lines.join(QLatin1Char('\n')).toUtf8();
        if (!list.open(QIODevice::WriteOnly) || list.write(lines + (lines.isEmpty() ? "" : "\n")) < 0
            || !list.commit()) {
            std::fprintf(stderr, "The tests skipped as root could not be listed in %s: %s\n", qPrintable(skippedList),
                qPrintable(list.errorString()));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
