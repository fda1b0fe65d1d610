/*
 * Tells QImageReader which requests HeifHandler serves, and creates a handler bound to the
 * reader's device and format.
 */
#include "util/heifplugin.h"

#include "util/heifhandler.h"

QImageIOPlugin::Capabilities HeifPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "heic" || format == "heif" || format == "avif")
        return CanRead;
    if (!format.isEmpty())
        return {};
    // With no format named, the device's first bytes decide, read without moving its position.
    return device && device->isReadable() && HeifHandler::canRead(device) ? CanRead : Capabilities();
}

QImageIOHandler *HeifPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new HeifHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}
