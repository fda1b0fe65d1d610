#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

class QPainter;
class QRectF;

/** The pictures of the device-not-found dialog, drawn as vectors at any size. */
enum class DevicePicture {
    ErrorSign, ///< a red round sign with a white cross
    DeveloperOptions, ///< the phone's "About phone" screen, its build number tapped seven times
    UsbDebugging, ///< the phone's developer options with USB debugging switched on
    AllowDebugging, ///< the phone on its cable asking "Allow USB debugging?" for the computer's key
    Permissions, ///< a terminal: the phone listed with "no permissions", and the commands that mend it
};

/** The size the picture is designed at; it is drawn at other sizes by scaling. */
QSize devicePictureSize(DevicePicture picture);

/**
 * Draws the picture into target, as large as fits with its proportions
 * kept and centred; what target has around it is left as it is.
 */
void paintDevicePicture(QPainter &painter, const QRectF &target, DevicePicture picture);

/** The picture on a transparent image of the given size. */
QImage renderDevicePicture(DevicePicture picture, const QSize &size);

/**
 * A widget showing one picture, redrawn at whatever size it has. It tells
 * when the pointer enters and leaves it, for pictures that show an
 * enlarged version on hover.
 */
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    PictureBox(DevicePicture picture, QWidget *parent = nullptr);

    DevicePicture picture() const { return m_picture; }
    /** Draws a white ground and a thin frame behind the picture, as for a photo. */
    void setFramed(bool framed);

Q_SIGNALS:
    void entered();
    void left();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    DevicePicture m_picture;
    bool m_framed = false;
};
