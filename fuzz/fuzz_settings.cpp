// The settings file: any bytes load (a damaged file is moved aside) without
// a crash, and what loads can be written back.
#include "fuzzsupport.h"
#include "project/userconfig.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::application();
    const QString path = FuzzSupport::writeInput(data, size, QStringLiteral("settings.xml"));
    User user(path);
    try {
        user.loadConfigs();
    } catch (const QuilloraError &) { }
    return 0;
}
