// The hand-over request reader: any bytes give one of its three answers; a
// whole request holds only absolute paths and tokens a desktop could have
// made, and reads back the same after it is written again.
#include "fuzzsupport.h"
#include "shell/handover/handoverrequest.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray received = FuzzSupport::bytes(data, size);
    HandOverRequest request;
    if (readHandOverRequest(received, &request) != HandOverRead::Whole)
        return 0;
    for (const QString &path : request.paths) {
        if (!path.startsWith(QLatin1Char('/')))
            std::abort();
    }
    for (const QByteArray &token : { request.activation.wayland, request.activation.x11 }) {
        if (!token.isEmpty() && !ActivationToken::isWellFormed(token))
            std::abort();
    }
    HandOverRequest again;
    if (readHandOverRequest(encodeHandOverRequest(request, 2), &again) != HandOverRead::Whole || !(again == request))
        std::abort();
    return 0;
}
