#include "device/adbtool.h"
#include "lang/messagetable.h"
#include "shell/application.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "util/jpegcodec.h"
#include "util/memory.h"
#include "widgets/messagebox.h"

#include <QImageReader>
#include <QLockFile>
#include <QTimer>

#include <memory>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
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

    // One copy only: a second one ends at once, without a window.
    const std::unique_ptr<QLockFile> instanceLock(AcquireSingleInstanceLock());
    if (!instanceLock)
        return 0;

    const QString settingsNotice = CreateUserConfig();
    // The debug bridge starts now, so the first device listing finds it running.
    AdbTool = new TAdbTool;
    int result = 0;
    {
        TfrmMain frmMain;
        frmMain.showMaximized();
        // A settings file kept aside is told in the window, once it shows.
        if (!settingsNotice.isEmpty())
            QTimer::singleShot(
                0, &frmMain, [&frmMain, &settingsNotice] { MessageBox::information(&frmMain, settingsNotice); });
        result = app.exec();
    }
    // The window has gone: a new start may begin now, whatever the end of
    // the debug bridge below takes.
    instanceLock->unlock();
    delete AdbTool; // ends the debug bridge
    AdbTool = nullptr;
    FreeUserConfig();
    return result;
}
