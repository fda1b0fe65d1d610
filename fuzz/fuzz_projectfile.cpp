// The project file: any bytes read as a project either load or raise
// QuilloraError, within bounded time and memory.
#include "fuzzsupport.h"
#include "project/projectfile.h"
#include "project/wallpaper.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::application();
    const QString path = FuzzSupport::writeInput(data, size, QStringLiteral("project.xml"));
    WallpaperIdentity identity;
    QStringList leftOut;
    QStringList corrected;
    try {
        readProjectFile(path, identity, &leftOut, &corrected);
    } catch (const QuilloraError &) { }
    return 0;
}
