#include "util/imageio.h"

#include <QDir>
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
