// The Wi-Fi offer's request reader: any head is read as one of its answers,
// and only the exact page or APK path of the token reaches either.
#include "device/wifisend.h"
#include "fuzzsupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::application();
    const QByteArray head = FuzzSupport::bytes(data, size);
    const QByteArray token = "0123456789abcdef0123456789abcdef";
    const WifiRequest request = readWifiRequest(head, token, "Beach.apk");
    if (request.asks == WifiRequest::Asks::Page || request.asks == WifiRequest::Asks::Apk) {
        const QByteArray line = head.left(head.indexOf("\r\n") < 0 ? head.size() : head.indexOf("\r\n"));
        const QByteArray target = line.split(' ').value(1);
        const QByteArray page = "/" + token + "/";
        if (target != page && target != page + "Beach.apk")
            std::abort();
    }
    return 0;
}
