#include "util/imageio.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

namespace {

QString failure(const QString &path, const QImageReader &reader)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reader.errorString());
}

} // namespace

QImage ReadThumbnail(const QString &path, const QSize &box, QString *error)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && !box.isEmpty()) {
        // The decoder scales before the orientation is applied, so a photo
        // that is turned by a quarter fits the box turned the same way.
        QSize fitBox = box;
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            fitBox.transpose();
        if (size.width() > fitBox.width() || size.height() > fitBox.height())
            reader.setScaledSize(size.scaled(fitBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = failure(path, reader);
    return image;
}

bool IsCompleteJpeg(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // not for this check to say: reading it fails on its own
    if (file.read(2) != QByteArrayLiteral("\xFF\xD8"))
        return true;
    // The segments before the picture data say how long they are; the
    // picture data itself ends at the end-of-image mark, the only place
    // where 0xFF is followed by 0xD9 (inside it 0xFF is followed by 0x00 or
    // a restart mark).
    qint64 at = 2;
    for (;;) {
        if (!file.seek(at))
            return false;
        const QByteArray marker = file.read(4);
        if (marker.size() < 2 || uchar(marker[0]) != 0xFF)
            return false;
        const uchar kind = uchar(marker[1]);
        if (kind == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        if (kind == 0xD9)
            return true;
        if (marker.size() < 4)
            return false;
        const int length = (uchar(marker[2]) << 8) | uchar(marker[3]);
        if (length < 2)
            return false;
        at += 2 + length;
        if (kind == 0xDA)
            break; // start of scan: the picture data follows
    }
    if (!file.seek(at))
        return false;
    bool afterFF = false;
    for (QByteArray chunk; !(chunk = file.read(1 << 20)).isEmpty();) {
        for (const char byte : std::as_const(chunk)) {
            const uchar value = uchar(byte);
            if (afterFF && value == 0xD9)
                return true;
            afterFF = value == 0xFF;
        }
    }
    return false;
}
