/*
 * Draws the pictures of the device-not-found dialog. The error sign is painted by code in a 50 by
 * 50 design space; the other pictures are SVG resources read through QImageReader.
 * devicePictureSize gives a picture's design size, paintDevicePicture fits and centres it in a
 * target, and renderDevicePicture puts it on a transparent image. PictureBox paints one picture
 * and emits entered and left as the pointer crosses it.
 */
#include "device/ui/devicepictures.h"

#include <QImageReader>
#include <QPainter>
#include <QRadialGradient>

namespace {

// The error sign is drawn in its own design coordinates (see
// devicePictureSize); the painter's transform takes them to the target.
void drawErrorSign(QPainter &p)
{
    // The centre (25, 25) and radius 22 keep the sign inside the 50 by 50 space that
    // devicePictureSize reports for it.
    const QPointF c(25, 25);
    QRadialGradient red(QPointF(20, 17), 28);
    red.setColorAt(0, QColor(0xff, 0x8a, 0x80));
    red.setColorAt(0.55, QColor(0xe5, 0x39, 0x35));
    red.setColorAt(1, QColor(0xb7, 0x1c, 0x1c));
    p.setPen(QPen(QColor(0x8e, 0x15, 0x15), 1.2));
    p.setBrush(red);
    p.drawEllipse(c, 22, 22);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
    p.setBrush(Qt::NoBrush);
    // A thin translucent inner ring, then a cross whose arms run from 16.5 to 33.5 on both axes.
    p.drawEllipse(c, 19.5, 19.5);
    p.setPen(QPen(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16.5, 16.5), QPointF(33.5, 33.5));
    p.drawLine(QPointF(33.5, 16.5), QPointF(16.5, 33.5));
}

// The schematic screens are SVG files of the program, drawn by Qt's SVG
// image reader at the size asked for.
QString pictureFile(DevicePicture picture)
{
    // An empty name marks the picture that is drawn in code; the final return also covers any
    // value outside the cases.
    switch (picture) {
    case DevicePicture::ErrorSign:
        break;
    case DevicePicture::DeveloperOptions:
        return QStringLiteral(":/phone/developer-options.svg");
    case DevicePicture::UsbDebugging:
        return QStringLiteral(":/phone/usb-debugging.svg");
    case DevicePicture::AllowDebugging:
        return QStringLiteral(":/phone/allow-debugging.svg");
    case DevicePicture::Permissions:
        return QStringLiteral(":/phone/permissions.svg");
    }
    return QString();
}

} // namespace

QSize devicePictureSize(DevicePicture picture)
{
    const QString file = pictureFile(picture);
    if (file.isEmpty())
        return { 50, 50 };
    // The reader reports the SVG's size without rendering it; an invalid size becomes 1 by 1, so
    // the scale in paintDevicePicture never divides by zero.
    const QSize size = QImageReader(file).size();
    return size.isValid() ? size : QSize(1, 1);
}

void paintDevicePicture(QPainter &painter, const QRectF &target, DevicePicture picture)
{
    const QSizeF design = devicePictureSize(picture);
    // Returning before save leaves the painter untouched when there is nothing to draw into.
    if (target.isEmpty())
        return;
    // The smaller ratio keeps the whole picture inside: a 50 by 50 design in a 100 by 60 target
    // gets scale 1.2 and is placed 60 by 60 at x = 20.
    const qreal scale = qMin(target.width() / design.width(), target.height() / design.height());
    const QRectF placed(target.center().x() - design.width() * scale / 2,
        target.center().y() - design.height() * scale / 2, design.width() * scale, design.height() * scale);
    // save and restore keep the translation, the scale and the render hints from leaking into the
    // caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QString file = pictureFile(picture);
    if (file.isEmpty()) {
        painter.translate(placed.topLeft());
        painter.scale(scale, scale);
        drawErrorSign(painter);
    } else {
        // Drawn at the device pixels it covers, so it stays sharp on any screen.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QImageReader reader(file);
        // Read at device pixels: a 54 by 96 placement at ratio 2 reads a 108 by 192 image, which
        // drawImage then fits into the logical rectangle.
        reader.setScaledSize((placed.size() * ratio).toSize());
        const QImage image = reader.read();
        painter.drawImage(placed, image);
    }
    painter.restore();
}

QImage renderDevicePicture(DevicePicture picture, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill leaves the margins around the placed picture clear.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDevicePicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), picture);
    return image;
}

// ---------------------------------------------------------------------------

PictureBox::PictureBox(DevicePicture picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{ }

void PictureBox::setFramed(bool framed)
{
    m_framed = framed;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRectF area = rect();
    if (m_framed) {
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QColor(0xa0, 0xa8, 0xb2));
        // The half-pixel inset puts the one-pixel frame on whole pixels; the picture then keeps 3
        // pixels clear of it.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        area.adjust(3, 3, -3, -3);
    }
    paintDevicePicture(painter, area, m_picture);
}

void PictureBox::enterEvent(QEnterEvent *event)
{
    // The base class handles the event first, then the signal tells listeners such as a hover
    // preview.
    QWidget::enterEvent(event);
    Q_EMIT entered();
}

void PictureBox::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT left();
}
