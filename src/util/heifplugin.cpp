#include "util/heifplugin.h"

#include "util/heifhandler.h"

QImageIOPlugin::Capabilities THeifPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "heic" || format == "heif" || format == "avif")
        return CanRead;
    if (!format.isEmpty())
        return {};
    return device && device->isReadable() && THeifHandler::canRead(device) ? CanRead : Capabilities();
}

QImageIOHandler *THeifPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new THeifHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}
