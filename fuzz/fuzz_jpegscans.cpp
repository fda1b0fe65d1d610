// The JPEG scan count and header reader: any bytes give a count (or -1)
// and a header, reading no further than the data; and the eighth read from
// first coefficients, whose scan filter and coefficient buffer see the
// same bytes (pictures of at most 16 megapixels, as a fuzzer's memory allows).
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
    if (JpegCodec::readHeader(bytes, &header) && qint64(header.size.width()) * header.size.height() <= 16000000) {
        QString error;
        JpegCodec::decodeEighth(bytes, &error, nullptr, qint64(64) << 20);
    }
    return 0;
}
