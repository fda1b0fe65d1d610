// The JPEG scan count and header reader: any bytes give a count (or -1)
// and a header, reading no further than the data.
#include "fuzzsupport.h"
#include "util/jpegcodec.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::application();
    QByteArray bytes = FuzzSupport::bytes(data, size);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    JpegCodec::countScans(&device, JpegCodec::kMaxScans);
    JpegCodec::Header header;
    JpegCodec::readHeader(bytes, &header);
    return 0;
}
