#include "device/adbtool.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/appcontext.h"
#include "project/userconfig.h"
#include "shell/application.h"
#include "shell/handedfiles.h"
#include "shell/instancechannel.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"
#include "shell/windowactivation.h"
#include "util/fileerror.h"
#include "util/jpegcodec.h"
#include "util/memory.h"
#include "util/paths.h"
#include "widgets/messagebox.h"
#include "widgets/progressdialog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLockFile>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void describeCommandLine(QCommandLineParser &parser)
{
    QCoreApplication::setApplicationVersion(getVersionText().trimmed());
    parser.setApplicationDescription(
        QStringLiteral("Turns photos into an Android live wallpaper.\n"
                       "A project (.xml) is opened, a wallpaper package (.pwp) imported, photos are added to the open "
                       "wallpaper (or a new one). When Quillora runs already, its window takes the files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("files"), QStringLiteral("Projects, packages or photos to open."), QStringLiteral("[FILE...]"));
}

// --help and --version answer on the terminal, also where there is no display.
bool asksHelpOrVersion(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "--help" || argument == "-?" || argument == "--help-all" || argument == "-v"
            || argument == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    ignoreFileSizeSignal();
    if (asksHelpOrVersion(argc, argv)) {
        QCoreApplication terminal(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("quillora"));
        QCommandLineParser parser;
        describeCommandLine(parser);
        parser.process(terminal); // prints and ends the program
        return 0;
    }
    // The desktop's token for this start's window, before Qt's window system
    // takes it out of the environment: a later start passes it on.
    const ActivationToken activation = ActivationToken::fromEnvironment();
    Application app(argc, argv);
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(app);
    // Paths as this start sees them: the running copy may work in another folder.
    QStringList files;
    for (const QString &argument : parser.positionalArguments())
        files << QFileInfo(argument).absoluteFilePath();
    returnLargeBuffersAtOnce();
    // Photos of up to about 250 megapixels load; Qt's default stops at 128 MB.
    QImageReader::setAllocationLimit(1024);
    JpegCodec::limitScanBuffers(qint64(1024) << 20);

    // The program's files (language files, tools, templates) are those of
    // the folder it is installed in; everything is handed this folder.
    const QString programFolder = installedProgramFolder();
    // A language file older than the program leaves the newer messages in
    // the program's own English.
    MessageTable messages(languageFolderOf(programFolder));
    loadProgramMessages(messages, QStringLiteral("Language/English.lng"));
    const MessagesInstalled installed(&messages);
    // Without its texts every message box would be blank.
    if (const QString missing = missingLanguageFileText(messages); !missing.isEmpty()) {
        MessageBox::error(nullptr, missing);
        return 1;
    }

    // One copy only: a later start hands its files to the running window,
    // which comes to the front, and ends.
    const std::unique_ptr<QLockFile> instanceLock(acquireSingleInstanceLock());
    if (!instanceLock) {
        QString why;
        switch (sendToRunningInstance({ files, activation }, 15000, &why)) {
        case HandOver::Taken:
            return 0;
        case HandOver::Queued:
            std::fprintf(stdout, "%s\n", qPrintable(msg(MessageId::FilesQueued)));
            return 0;
        case HandOver::TurnedAway:
            std::fprintf(stderr, "%s\n", qPrintable(msg(MessageId::FilesTurnedAway)));
            return 1;
        case HandOver::Unreachable:
            break;
        }
        std::fprintf(stderr, "%s\n", qPrintable(msg(MessageId::RunningCopyUnreachable, { why })));
        return 1;
    }
    InstanceServer laterStarts;
    laterStarts.listen();

    AppContext context(programFolder);
    QString settingsNotice;
    context.setSettings(loadUserSettings(getUserConfigFolder(), getUserDataFolder(), &settingsNotice));
    context.setProgress(std::make_unique<ProgressWindow>());
    // The debug bridge starts now, so the first device listing finds it running.
    auto bridge = std::make_unique<AdbTool>(context.phoneBridge());
    int result = 0;
    {
        MainWindow mainWindow(context, bridge.get());
        mainWindow.showMaximized();
        laterStarts.setReceiver([&mainWindow](const HandOverRequest &request) {
            return mainWindow.handedFiles()->take(request.paths, request.activation);
        });
        if (!files.isEmpty())
            QTimer::singleShot(0, &mainWindow, [&mainWindow, &files] { mainWindow.openFiles(files); });
        // A settings file kept aside is told in the window, once it shows.
        if (!settingsNotice.isEmpty())
            QTimer::singleShot(0, &mainWindow,
                [&mainWindow, &settingsNotice] { MessageBox::information(&mainWindow, settingsNotice); });
        result = app.exec();
    }
    // The window has gone: a new start may begin now, whatever the end of
    // the debug bridge below takes.
    instanceLock->unlock();
    bridge.reset(); // ends the debug bridge
    return result;
}
