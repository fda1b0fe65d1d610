#pragma once

#include "lang/messagetable.h"
#include "project/appcontext.h"
#include "util/paths.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <unistd.h>

/*
 * A scratch program folder whose Tools/adb is the stand-in debug bridge
 * (adb-standin.sh beside this file). While it lives, the windows read
 * their language files from its Language/, as those of a program installed
 * there would. play() chooses what the stand-in answers; calls() gives the
 * command lines it received, one argument list per call.
 */
class AdbStandin
{
public:
    explicit AdbStandin(const QString &conf = QStringLiteral("DEVICES=none"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("Tools"));
        installTool();
        play(conf);
        if (const MessageTable *installed = installedMessages())
            m_messages = *installed;
        m_messages.setLanguageFolder(folder() + QStringLiteral("Language/"));
        m_installed = std::make_unique<MessagesInstalled>(&m_messages);
    }

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    /** The bridge that runs the stand-in: the setup of a context of this program folder. */
    PhoneBridgeSetup setup() const { return AppContext(folder()).phoneBridge(); }
    QString tools() const { return folder() + QStringLiteral("Tools/"); }

    /** Shell settings for the stand-in, such as "DEVICES=three\nLINE_END=crlf". */
    void play(const QString &conf)
    {
        QFile file(tools() + QStringLiteral("adb-standin.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(conf.toUtf8() + '\n');
    }

    void installTool()
    {
        const QString tool = tools() + QStringLiteral("adb");
        QFile::remove(tool);
        QVERIFY(QFile::copy(QStringLiteral(QUILLORA_TESTS_SOURCE "device/adb-standin.sh"), tool));
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    void removeTool() { QVERIFY(QFile::remove(tools() + QStringLiteral("adb"))); }

    /** Links the real template, key store, Java runtime, language files, help and tools in beside the stand-in. */
    void linkProgramParts()
    {
        const QString program = QStringLiteral(QUILLORA_PROGRAM_DIR);
        for (const char *entry : { "Resources", "jre", "Language", "Help" })
            QVERIFY(QFile::link(program + QLatin1String(entry), folder() + QLatin1String(entry)));
        for (const char *tool : { "Manifest.jar", "JarSigner.jar", "zipalign" })
            QVERIFY(
                QFile::link(program + QStringLiteral("Tools/") + QLatin1String(tool), tools() + QLatin1String(tool)));
    }

    /**
     * Puts the build's executables beside the stand-in (linked, or copied
     * where a link cannot be made), with the program parts: started from
     * here, the real program runs the stand-in as its bridge and never
     * reaches the machine's bridge server. Returns the path of the program.
     */
    QString installPrograms()
    {
        linkProgramParts();
        for (const char *name : { "quillora", "quillora-build" }) {
            const QString built = QStringLiteral(QUILLORA_PROGRAM_DIR) + QLatin1String(name);
            const QString here = folder() + QLatin1String(name);
            if (::link(QFile::encodeName(built).constData(), QFile::encodeName(here).constData()) != 0)
                QFile::copy(built, here);
        }
        return folder() + QStringLiteral("quillora");
    }

    QList<QStringList> calls() const
    {
        QFile file(tools() + QStringLiteral("adb-standin.calls"));
        QList<QStringList> result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines)
            result << line.split(QLatin1Char('\t'));
        return result;
    }
    int callCount(const QStringList &arguments) const { return int(calls().count(arguments)); }
    /** Installs on serial of a copy in an install folder of its own in the scratch folder. */
    int installCount(const QString &serial) const
    {
        int count = 0;
        for (const QStringList &call : calls()) {
            if (call.size() == 5 && call.mid(0, 4) == QStringList{ "-s", serial, "install", "-r" }
                && isInstallCopy(call.at(4)))
                ++count;
        }
        return count;
    }
    /** True for the install's copy: "install-XXXXXXXX/install.apk" in the scratch folder. */
    static bool isInstallCopy(const QString &path)
    {
        return path.startsWith(getScratchFolder() + QStringLiteral("install-"))
            && path.endsWith(QStringLiteral("/install.apk"))
            && path.count(QLatin1Char('/')) == getScratchFolder().count(QLatin1Char('/')) + 1;
    }
    void clearCalls() { QFile::remove(tools() + QStringLiteral("adb-standin.calls")); }

    /** Lets the commands held by HOLD answer, now and from here on. */
    void release()
    {
        QFile file(tools() + QStringLiteral("adb-standin.release"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    /** Waits until a call whose arguments start with these has reached the stand-in. */
    bool waitForCall(const QStringList &start, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor(
            [&] {
                const QList<QStringList> made = calls();
                return std::any_of(made.begin(), made.end(),
                    [&](const QStringList &call) { return call.mid(0, start.size()) == start; });
            },
            timeoutMs);
    }

    /** What the last install handed to the stand-in. */
    QByteArray installed() const
    {
        QFile file(tools() + QStringLiteral("adb-standin.installed"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    MessageTable m_messages;
    std::unique_ptr<MessagesInstalled> m_installed;
};

inline const QStringList kDevicesCall{ QStringLiteral("devices") };
