// The thumbnail cache's PNG check: any bytes are judged within the bound,
// and what it passes decodes to a picture no larger than the flavour's edge.
#include "fuzzsupport.h"
#include "util/thumbnailcache.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::application();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    const int edge = ThumbnailCache::edge(ThumbnailCache::Normal);
    if (!isBoundedThumbnailPng(bytes, edge))
        return 0;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QImage picture = reader.read();
    if (picture.width() > edge || picture.height() > edge)
        std::abort();
    return 0;
}
