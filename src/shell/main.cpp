#include "device/adbtool.h"
#include "lang/messagetable.h"
#include "shell/application.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "util/memory.h"

#include <QImageReader>
#include <QLockFile>

#include <memory>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    KeepLargeBuffersForReuse();
    // Photos of up to about 250 megapixels load; Qt's default stops at 128 MB.
    QImageReader::setAllocationLimit(1024);

    LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));

    // One copy only: a second one ends at once, without a window.
    const std::unique_ptr<QLockFile> instanceLock(AcquireSingleInstanceLock());
    if (!instanceLock)
        return 0;

    CreateUserConfig();
    // The debug bridge starts now, so the first device listing finds it running.
    AdbTool = new TAdbTool;
    int result = 0;
    {
        TfrmMain frmMain;
        frmMain.showMaximized();
        result = app.exec();
    }
    delete AdbTool; // ends the debug bridge
    AdbTool = nullptr;
    FreeUserConfig();
    return result;
}
