/*
 * Decodes raw bytes by their leading byte-order mark, using the matching converter for the rest of
 * the bytes; without a mark it falls back to the local 8-bit encoding.
 */
#include "lang/textcodec.h"

#include <QStringDecoder>

QString decodeText(const QByteArray &bytes)
{
    const QByteArrayView data(bytes);
    auto decode = [](QStringConverter::Encoding encoding, QByteArrayView body) {
        QStringDecoder decoder(encoding);
        return QString(decoder(body));
    };
    if (data.startsWith("\xFF\xFE"))
        return decode(QStringConverter::Utf16LE, data.sliced(2));
    if (data.startsWith("\xFE\xFF"))
        return decode(QStringConverter::Utf16BE, data.sliced(2));
    if (data.startsWith("\xEF\xBB\xBF"))
        return decode(QStringConverter::Utf8, data.sliced(3));
    // Bytes without a mark are decoded whole, with nothing stripped.
    return QString::fromLocal8Bit(bytes);
}
