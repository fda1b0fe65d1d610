#include "device/adbtool.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/appcontext.h"
#include "project/userconfig.h"
#include "shell/application.h"
#include "shell/frmmain.h"
#include "shell/handedfiles.h"
#include "shell/instancechannel.h"
#include "shell/startup.h"
#include "shell/windowactivation.h"
#include "util/fileerror.h"
#include "util/jpegcodec.h"
#include "util/memory.h"
#include "util/paths.h"
#include "widgets/messagebox.h"
#include "widgets/progressform.h"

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
    QCoreApplication::setApplicationVersion(GetVersionText().trimmed());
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
    const TActivationToken activation = TActivationToken::fromEnvironment();
    TApplication app(argc, argv);
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(app);
    // Paths as this start sees them: the running copy may work in another folder.
    QStringList files;
    for (const QString &argument : parser.positionalArguments())
        files << QFileInfo(argument).absoluteFilePath();
    KeepLargeBuffersForReuse();
    // Photos of up to about 250 megapixels load; Qt's default stops at 128 MB.
    QImageReader::setAllocationLimit(1024);
    JpegCodec::LimitScanBuffers(qint64(1024) << 20);

    // A language file older than the program leaves the newer messages in
    // the program's own English.
    LoadProgramMessages(MessageTable, QStringLiteral("Language/English.lng"));
    // Without its texts every message box would be blank.
    if (const QString missing = MissingLanguageFileText(MessageTable); !missing.isEmpty()) {
        MessageBox::error(nullptr, missing);
        return 1;
    }

    // One copy only: a later start hands its files to the running window,
    // which comes to the front, and ends.
    const std::unique_ptr<QLockFile> instanceLock(AcquireSingleInstanceLock());
    if (!instanceLock) {
        QString why;
        switch (SendToRunningInstance({ files, activation }, 15000, &why)) {
        case THandOver::Taken:
            return 0;
        case THandOver::Queued:
            std::fprintf(stdout, "%s\n", qPrintable(Msg(MessageId::FilesQueued)));
            return 0;
        case THandOver::TurnedAway:
            std::fprintf(stderr, "%s\n", qPrintable(Msg(MessageId::FilesTurnedAway)));
            return 1;
        case THandOver::Unreachable:
            break;
        }
        std::fprintf(stderr, "%s\n", qPrintable(Msg(MessageId::RunningCopyUnreachable, { why })));
        return 1;
    }
    TInstanceServer laterStarts;
    laterStarts.listen();

    AppContext context(GetProgramFolder());
    QString settingsNotice;
    context.setSettings(LoadUserSettings(GetUserConfigFolder(), GetUserDataFolder(), &settingsNotice));
    context.setProgress(std::make_unique<ProgressWindow>());
    // The debug bridge starts now, so the first device listing finds it running.
    auto bridge = std::make_unique<TAdbTool>(context.phoneBridge());
    int result = 0;
    {
        TfrmMain frmMain(context, bridge.get());
        frmMain.showMaximized();
        laterStarts.setReceiver([&frmMain](const THandOverRequest &request) {
            return frmMain.handedFiles()->take(request.paths, request.activation);
        });
        if (!files.isEmpty())
            QTimer::singleShot(0, &frmMain, [&frmMain, &files] { frmMain.openFiles(files); });
        // A settings file kept aside is told in the window, once it shows.
        if (!settingsNotice.isEmpty())
            QTimer::singleShot(
                0, &frmMain, [&frmMain, &settingsNotice] { MessageBox::information(&frmMain, settingsNotice); });
        result = app.exec();
    }
    // The window has gone: a new start may begin now, whatever the end of
    // the debug bridge below takes.
    instanceLock->unlock();
    bridge.reset(); // ends the debug bridge
    return result;
}
