#pragma once

#include <QImageIOPlugin>

/**
 * Gives QImageReader the HEIF reader (HEIC and AVIF photos), so every
 * reader of photos in the program (list, preview, phone view, editor,
 * build) and the list of formats the program accepts include them. It is
 * built into the program and registered by util/imageio.cpp.
 */
class HeifPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "heifplugin.json")
public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};
