// A .pwp package: unpacked into an empty folder and read as the window
// does, or refused with QuilloraError; nothing is written outside that
// folder, which is emptied again after each input.
#include "fuzzsupport.h"
#include "project/projectfile.h"
#include "project/wallpaper.h"
#include "project/wallpaperpackage.h"
#include "util/error.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::application();
    const QString package = FuzzSupport::writeInput(data, size, QStringLiteral("in.pwp"));
    const QString target = FuzzSupport::folder().filePath(QStringLiteral("unpacked"));
    try {
        const QString project = importWallpaperPackage(package, target);
        WallpaperIdentity identity;
        readProjectFile(project, identity);
    } catch (const QuilloraError &) { }
    QDir(target).removeRecursively();
    // Only the package and the folder it unpacks into are ever there.
    const QStringList left =
        QDir(FuzzSupport::folder().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (left != QStringList{ QStringLiteral("in.pwp") })
        std::abort();
    return 0;
}
