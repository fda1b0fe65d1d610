/*
 * Draws a fixed set of illustrative pictures with QPainter, each in its own design coordinate
 * space whose size devicePictureSize gives. paintDevicePicture scales a picture evenly to fit a
 * target rectangle, centres it, clips it to the design area and calls one private draw routine per
 * DevicePicture value. renderDevicePicture uses it to fill a transparent image, and TPictureBox
 * uses it in its paint event. TPictureBox also emits entered and left as the pointer crosses it.
 * Helpers such as drawText and drawSwitch leave the painter's pen, brush or font changed, so each
 * later step sets its own before drawing.
 */
#include "device/devicepictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// Every picture is drawn in its own design coordinates (see
// devicePictureSize); the painter's transform takes them to the target.

QFont pictureFont(qreal pixelSize, bool bold = false)
{
    // The style hint lets Qt substitute another sans-serif face when this family is not installed.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // QFont takes whole pixel sizes, so the design size is rounded and held at 1 or more: 5.6
    // becomes 6 and 0.3 becomes 1. The size is in design units, and the painter's scale enlarges
    // or shrinks the glyphs afterwards.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold(bold);
    // Text is scaled with the drawing; hinting would make small sizes jump.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Draws text whose baseline starts at baseLeft, in design units. The painter's font and pen stay
// set to these values for whatever is drawn next.
void drawText(
    QPainter &p, const QPointF &baseLeft, const QString &text, qreal pixelSize, const QColor &color, bool bold = false)
{
    p.setFont(pictureFont(pixelSize, bold));
    p.setPen(color);
    p.drawText(baseLeft, text);
}

// Fills ellipse with a soft shadow, black at alpha 70 in the middle and clear at the rim. A radial
// gradient is round, so a circle of radius width/2 is drawn and squashed vertically. A 110×14
// ellipse becomes a 55-radius circle scaled by 14/110, giving half-axes of 55 and 7.
void drawShadow(QPainter &p, const QRectF &ellipse)
{
    QRadialGradient shade(ellipse.center(), ellipse.width() / 2);
    shade.setColorAt(0, QColor(0, 0, 0, 70));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    // Save and restore keep the squash and the gradient brush out of the caller's later drawing.
    p.save();
    p.translate(ellipse.center());
    // Translating to the centre, scaling and translating back squashes the circle about its
    // centre, so the shadow stays where ellipse is and does not drift toward y 0.
    p.scale(1, ellipse.height() / ellipse.width());
    p.translate(-ellipse.center());
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(ellipse.center(), ellipse.width() / 2, ellipse.width() / 2);
    p.restore();
}

// The three-pronged USB sign, centred on c, about size high.
void drawUsbSign(QPainter &p, const QPointF &c, qreal size, const QColor &color)
{
    // All coordinates below are in tenths of size. The shape spans from -5u at the arrow tip to
    // 5.5u at the bottom disc's edge, so size 20 gives u = 2 and a sign 21 high.
    const qreal u = size / 10;
    p.save();
    p.translate(c);
    QPen pen(color, u * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // stem
    p.drawLine(QPointF(0, 4.2 * u), QPointF(0, -3.2 * u));
    // left branch to a circle, right branch to a square
    QPainterPath left;
    left.moveTo(0, 2 * u);
    left.lineTo(-2.6 * u, 0.4 * u);
    left.lineTo(-2.6 * u, -0.8 * u);
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(0, 1 * u);
    right.lineTo(2.6 * u, -0.6 * u);
    right.lineTo(2.6 * u, -1.6 * u);
    p.drawPath(right);
    // The strokes go first. The filled circle, square, base disc and arrowhead are then drawn
    // without a pen, covering the stroke ends they sit on.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(-2.6 * u, -1.3 * u), 0.8 * u, 0.8 * u);
    p.drawRect(QRectF(1.9 * u, -2.9 * u, 1.4 * u, 1.4 * u));
    p.drawEllipse(QPointF(0, 4.4 * u), 1.1 * u, 1.1 * u);
    QPolygonF head;
    head << QPointF(0, -5 * u) << QPointF(-1.3 * u, -2.8 * u) << QPointF(1.3 * u, -2.8 * u);
    p.drawPolygon(head);
    p.restore();
}

// A toggle switch; on shows the knob at the right on a green track.
void drawSwitch(QPainter &p, const QRectF &track, bool on)
{
    // r is half the track height and is the knob's radius. The track is drawn 15% in from its top
    // and bottom, so the knob stands out above and below it. For the 17×9 row switch, r is 4.5 and
    // the visible track is 6.3 high.
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(0x8f, 0xd1, 0x9e) : QColor(0xbd, 0xc1, 0xc6));
    p.drawRoundedRect(track.adjusted(0, track.height() * 0.15, 0, -track.height() * 0.15), r * 0.7, r * 0.7);
    // The knob's centre lies r in from the chosen end, so its edge meets the end of the track.
    const QPointF knob =
        on ? QPointF(track.right() - r, track.center().y()) : QPointF(track.left() + r, track.center().y());
    // A faint copy shifted down by 12% of r is drawn first and reads as the knob's shadow. The pen
    // is still NoPen when the function returns.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(knob + QPointF(0, r * 0.12), r, r);
    p.setBrush(on ? QColor(0x1e, 0x8e, 0x3e) : QColor(0xf1, 0xf3, 0xf4));
    p.drawEllipse(knob, r, r);
}

// ---------------------------------------------------------------------------

void drawErrorSign(QPainter &p)
{
    // Drawn for the 50×50 design size. A 22-radius disc on the centre leaves a 3-unit margin, and
    // the gradient's centre sits up and to the left of it as a highlight.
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
    // A thin translucent white ring just inside the rim gives the disc an inner edge.
    p.drawEllipse(c, 19.5, 19.5);
    p.setPen(QPen(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap));
    // Each cross arm runs 8.5 units from the centre along a diagonal.
    p.drawLine(QPointF(16.5, 16.5), QPointF(33.5, 33.5));
    p.drawLine(QPointF(33.5, 16.5), QPointF(16.5, 33.5));
}

// Drawn for the 35×35 design size. The handle is painted before the glass, so the lens covers the
// handle's inner end. The lens with its pen reaches 14 + 10.5 + 1.5 = 26, and the handle's round
// cap reaches 31.5 + 3 = 34.5, both inside 35.
void drawMagnifier(QPainter &p)
{
    const QPointF lens(14, 14);
    // handle
    p.setPen(QPen(QColor(0x3c, 0x2a, 0x1e), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22.5, 22.5), QPointF(31.5, 31.5));
    // A thinner, lighter line along the dark handle gives it a highlight.
    p.setPen(QPen(QColor(0x8d, 0x6e, 0x63), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 23.3), QPointF(30.6, 29.9));
    // glass
    QRadialGradient glass(QPointF(11, 10), 13);
    glass.setColorAt(0, QColor(255, 255, 255, 240));
    glass.setColorAt(1, QColor(0xbb, 0xde, 0xfb, 225));
    p.setPen(QPen(QColor(0x45, 0x4f, 0x5a), 3));
    p.setBrush(glass);
    p.drawEllipse(lens, 10.5, 10.5);
    // plus
    p.setPen(QPen(QColor(0x15, 0x65, 0xc0), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 9), QPointF(14, 19));
    p.drawLine(QPointF(9, 14), QPointF(19, 14));
}

void drawAppGrid(QPainter &p, const QRectF &screen, int columns, int rows)
{
    static const QColor colors[] = { QColor(0xef, 0x53, 0x50), QColor(0xff, 0xca, 0x28), QColor(0x66, 0xbb, 0x6a),
        QColor(0x42, 0xa5, 0xf5), QColor(0xab, 0x47, 0xbc), QColor(0xff, 0x70, 0x43), QColor(0x26, 0xc6, 0xda),
        QColor(0xec, 0x40, 0x7a) };
    const qreal cellW = screen.width() / columns;
    const qreal cellH = cellW * 1.05;
    const qreal icon = cellW * 0.62;
    p.setPen(Qt::NoPen);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            // Icon centres sit 0.75 of a cell below each row's top, which leaves a gap above the
            // first row.
            const QPointF centre(screen.left() + cellW * (col + 0.5), screen.top() + cellH * (row + 0.75));
            // Colours follow reading order and wrap after eight: with 3 columns, row 2 column 1 is
            // index 7.
            p.setBrush(colors[(row * columns + col) % 8]);
            p.drawRoundedRect(
                QRectF(centre.x() - icon / 2, centre.y() - icon / 2, icon, icon), icon * 0.25, icon * 0.25);
        }
    }
}

// A desktop computer (monitor and tower) on the left, a phone on the
// right, and a USB cable from the tower's front port to the phone's socket.
void drawUsbCable(QPainter &p)
{
    // floor
    QLinearGradient floor(0, 150, 0, 225);
    // The floor band fades from clear at y 150 to a pale tint at y 225, the design's bottom edge.
    floor.setColorAt(0, QColor(0xf4, 0xf7, 0xfa, 0));
    floor.setColorAt(1, QColor(0xe3, 0xea, 0xf2));
    p.setPen(Qt::NoPen);
    p.setBrush(floor);
    p.drawRect(QRectF(0, 150, 415, 75));

    // The shadows are painted first, so the monitor stand, tower and phone drawn later cover their
    // upper halves. Each shadow lies under one of those bases.
    drawShadow(p, QRectF(50, 178, 110, 14));
    drawShadow(p, QRectF(210, 182, 82, 14));
    drawShadow(p, QRectF(318, 186, 78, 12));

    // monitor
    QLinearGradient bezel(0, 18, 0, 150);
    bezel.setColorAt(0, QColor(0x4a, 0x50, 0x59));
    bezel.setColorAt(1, QColor(0x22, 0x26, 0x2c));
    p.setBrush(bezel);
    p.setPen(QPen(QColor(0x17, 0x1a, 0x1e), 1));
    p.drawRoundedRect(QRectF(14, 18, 182, 124), 7, 7);
    // The screen sits 8 inside the bezel at the left, top and right, but leaves 16 below it (126
    // to 142). The power light at y 134 goes in that space.
    const QRectF screen(22, 26, 166, 100);
    QLinearGradient desk(screen.topLeft(), screen.bottomRight());
    desk.setColorAt(0, QColor(0x6c, 0xc3, 0xf7));
    desk.setColorAt(1, QColor(0x15, 0x5f, 0xb0));
    p.setPen(Qt::NoPen);
    p.setBrush(desk);
    p.drawRect(screen);
    // a hill on the desktop picture, desktop icons and the task bar
    QPainterPath hill;
    // The hill's top is a curve from y 110 at the screen's left to y 96 at its right, closed along
    // the screen's bottom.
    hill.moveTo(screen.left(), 110);
    hill.cubicTo(70, 88, 120, 118, screen.right(), 96);
    hill.lineTo(screen.right(), screen.bottom());
    hill.lineTo(screen.left(), screen.bottom());
    hill.closeSubpath();
    p.setBrush(QColor(0x4c, 0xaf, 0x50, 200));
    p.drawPath(hill);
    p.setBrush(QColor(255, 255, 255, 215));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(29, 33 + i * 22, 13, 13), 2, 2);
    p.setBrush(QColor(0x10, 0x1c, 0x2c, 190));
    // A 9-high task bar runs across the screen's bottom, with a start button at its left.
    p.drawRect(QRectF(screen.left(), screen.bottom() - 9, screen.width(), 9));
    p.setBrush(QColor(0x64, 0xb5, 0xf6));
    p.drawRect(QRectF(screen.left() + 3, screen.bottom() - 7, 10, 5));
    // a window on the desktop
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRect(QRectF(78, 40, 84, 56));
    p.setBrush(QColor(0x19, 0x76, 0xd2));
    p.drawRect(QRectF(78, 40, 84, 9));
    p.setBrush(QColor(0xcf, 0xd8, 0xdc));
    // Four text lines in the window, each 9 shorter than the one above: 60, 51, 42 and 33.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(84, 55 + i * 9, 60 - i * 9, 4));
    // power light
    p.setBrush(QColor(0x76, 0xff, 0x03));
    p.drawEllipse(QPointF(105, 134), 1.6, 1.6);
    // stand
    QLinearGradient metal(0, 142, 0, 186);
    metal.setColorAt(0, QColor(0x5f, 0x66, 0x70));
    metal.setColorAt(1, QColor(0x33, 0x38, 0x3f));
    p.setBrush(metal);
    QPolygonF neck;
    // The neck widens from 20 at the bezel to 32 where it meets the base, which overlaps it by 2.
    neck << QPointF(95, 142) << QPointF(115, 142) << QPointF(121, 176) << QPointF(89, 176);
    p.drawPolygon(neck);
    p.drawRoundedRect(QRectF(62, 174, 86, 9), 4, 4);

    // tower
    QLinearGradient caseFront(210, 0, 290, 0);
    caseFront.setColorAt(0, QColor(0xee, 0xf0, 0xf3));
    caseFront.setColorAt(1, QColor(0xb4, 0xbb, 0xc4));
    p.setPen(QPen(QColor(0x78, 0x80, 0x8b), 1));
    p.setBrush(caseFront);
    p.drawRoundedRect(QRectF(214, 40, 74, 148), 5, 5);
    p.setPen(QPen(QColor(0x90, 0x98, 0xa3), 1));
    p.setBrush(QColor(0xd5, 0xda, 0xe0));
    p.drawRect(QRectF(222, 52, 58, 12));
    p.drawRect(QRectF(222, 68, 58, 12));
    p.setBrush(QColor(0x37, 0x47, 0x4f));
    p.drawRect(QRectF(252, 57, 22, 2));
    p.setPen(QPen(QColor(0x9a, 0xa2, 0xad), 1.2));
    // Five vent lines, 6 apart, across the case front.
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(226, 100 + i * 6), QPointF(276, 100 + i * 6));
    // power button
    p.setPen(QPen(QColor(0x60, 0x68, 0x72), 1.2));
    p.setBrush(QColor(0xe8, 0xeb, 0xef));
    p.drawEllipse(QPointF(251, 140), 6, 6);
    p.setPen(QPen(QColor(0x29, 0xb6, 0xf6), 1.4, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree, counted anticlockwise from three o'clock.
    // Starting at 120° and spanning 300° leaves a 60° gap centred on the top. The stroke from 136
    // to 139.5 stands in that gap, which makes the power symbol.
    p.drawArc(QRectF(248, 137, 6, 6), 120 * 16, 300 * 16);
    p.drawLine(QPointF(251, 136), QPointF(251, 139.5));
    // two USB ports; the right one holds the plug
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x26, 0x2b, 0x31));
    // The port is centred on x 233, and the plug drawn later is centred on the same x.
    p.drawRect(QRectF(226, 160, 14, 6));
    p.setBrush(QColor(0x42, 0x8b, 0xe8));
    p.drawRect(QRectF(228, 161.5, 10, 2));

    // the phone
    const QRectF body(322, 36, 66, 146);
    QLinearGradient shell(body.topLeft(), body.topRight());
    shell.setColorAt(0, QColor(0x3a, 0x3f, 0x46));
    shell.setColorAt(1, QColor(0x16, 0x19, 0x1d));
    p.setPen(QPen(QColor(0x0e, 0x10, 0x13), 1));
    p.setBrush(shell);
    p.drawRoundedRect(body, 11, 11);
    // The screen leaves 5 at each side and 14 above and below. The earpiece at y 42 and the home
    // button at y 175 sit in those margins.
    const QRectF phoneScreen(327, 50, 56, 118);
    QLinearGradient wall(phoneScreen.topLeft(), phoneScreen.bottomLeft());
    wall.setColorAt(0, QColor(0x26, 0xa6, 0x9a));
    wall.setColorAt(1, QColor(0x1a, 0x46, 0x7a));
    p.setPen(Qt::NoPen);
    p.setBrush(wall);
    p.drawRect(phoneScreen);
    p.setBrush(QColor(0, 0, 0, 90));
    // A translucent dark strip 5 high at the screen's top serves as a status bar.
    p.drawRect(QRectF(phoneScreen.left(), phoneScreen.top(), phoneScreen.width(), 5));
    // The app grid starts 8 down, below that strip, and 3 in from each side.
    drawAppGrid(p, phoneScreen.adjusted(3, 8, -3, 0), 3, 4);
    p.setBrush(QColor(0x55, 0x5b, 0x63));
    p.drawRoundedRect(QRectF(346, 42, 18, 3), 1.5, 1.5);
    p.drawEllipse(QPointF(355, 175), 3.5, 3.5);
    // the phone's socket and the small plug in it
    p.setBrush(QColor(0x9e, 0xa4, 0xab));
    // The socket straddles the phone's bottom edge at 182 and is centred on x 355. The plug below
    // it ends at y 199, which is where the cable path ends.
    p.drawRoundedRect(QRectF(347, 182, 16, 8), 2, 2);
    p.setBrush(QColor(0x2b, 0x2f, 0x35));
    p.drawRoundedRect(QRectF(350, 189, 10, 10), 2, 2);

    // the cable: from the tower's plug down over the floor and up into the phone
    QPainterPath cable;
    // The path starts at the bottom centre of the tower plug's housing (233, 178), which is drawn
    // after the cable and covers its end. It then dips to the floor and rises to the bottom centre
    // of the phone's plug.
    cable.moveTo(233, 178);
    cable.cubicTo(233, 222, 300, 222, 318, 210);
    cable.cubicTo(334, 199, 355, 214, 355, 199);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x2b, 0x2f, 0x35), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(cable);
    p.setPen(QPen(QColor(0x78, 0x80, 0x8b), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A thin, lighter copy shifted 1 up and left over the 5-wide dark stroke gives the cable a
    // highlight.
    p.drawPath(cable.translated(-1, -1));
    // the tower's plug: metal shell in the port, housing below
    p.setPen(Qt::NoPen);
    // The plug's metal shell sits inside the port, and its 13-high housing hangs below the port,
    // over the start of the cable.
    p.setBrush(QColor(0xb0, 0xb6, 0xbd));
    p.drawRect(QRectF(227.5, 163, 11, 4));
    p.setBrush(QColor(0x2b, 0x2f, 0x35));
    p.drawRoundedRect(QRectF(226, 166, 14, 13), 2, 2);
    // Centred on the housing, at x 233 and y 166 + 6.5. Size 9 gives u = 0.9.
    drawUsbSign(p, QPointF(233, 172.5), 9, QColor(0xcf, 0xd8, 0xdc));

    // a USB badge over the cable, so the link reads at a glance
    QRadialGradient badge(QPointF(298, 110), 20);
    badge.setColorAt(0, QColor(0x42, 0xa5, 0xf5));
    badge.setColorAt(1, QColor(0x15, 0x65, 0xc0));
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(badge);
    p.drawEllipse(QPointF(303, 112), 15, 15);
    drawUsbSign(p, QPointF(303, 112), 20, Qt::white);
}

// A phone showing its development settings, and the "USB debugging" row
// enlarged beside it with its switch on.
void drawUsbDebugging(QPainter &p)
{
    // For the 385×300 design size, the phone fills the left 172 units and the enlargement fills
    // the right.
    const QRectF body(24, 6, 148, 288);
    QLinearGradient shell(body.topLeft(), body.topRight());
    shell.setColorAt(0, QColor(0x3a, 0x3f, 0x46));
    shell.setColorAt(1, QColor(0x16, 0x19, 0x1d));
    p.setPen(QPen(QColor(0x0e, 0x10, 0x13), 1));
    p.setBrush(shell);
    p.drawRoundedRect(body, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x55, 0x5b, 0x63));
    p.drawRoundedRect(QRectF(84, 15, 28, 4), 2, 2);

    // The screen is inset 7 at the sides, 20 at the top and 18 at the bottom of the phone body.
    const QRectF screen(31, 26, 134, 250);
    p.setBrush(Qt::white);
    p.drawRect(screen);
    // status bar
    p.setBrush(QColor(0x0d, 0x47, 0xa1));
    p.drawRect(QRectF(screen.left(), screen.top(), screen.width(), 11));
    drawText(p, QPointF(screen.left() + 4, screen.top() + 8.5), QStringLiteral("12:30"), 7.5, Qt::white);
    p.setBrush(Qt::white);
    // The battery outline, with its tip, sits at the right end of the status bar.
    p.drawRect(QRectF(screen.right() - 15, screen.top() + 3, 10, 5));
    p.drawRect(QRectF(screen.right() - 5, screen.top() + 4.5, 1.5, 2));
    // title bar
    p.setBrush(QColor(0x19, 0x76, 0xd2));
    p.drawRect(QRectF(screen.left(), screen.top() + 11, screen.width(), 26));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // titleY is the title bar's vertical middle: the bar starts 11 down and is 26 high, so 11 + 13
    // = 24. The three lines drawn from there form a back arrow.
    const qreal titleY = screen.top() + 24;
    p.drawLine(QPointF(screen.left() + 7, titleY), QPointF(screen.left() + 16, titleY));
    p.drawLine(QPointF(screen.left() + 7, titleY), QPointF(screen.left() + 11, titleY - 4));
    p.drawLine(QPointF(screen.left() + 7, titleY), QPointF(screen.left() + 11, titleY + 4));
    drawText(p, QPointF(screen.left() + 22, titleY + 4), QStringLiteral("Development"), 10.5, Qt::white, true);

    struct Row
    {
        const char *title;
        const char *detail;
        bool on;
    };
    // Each row's on flag sets its switch, and only the USB debugging entry is on.
    static const Row rows[] = {
        { "Stay awake", "Screen never sleeps on charge", false },
        { "USB debugging", "Debug mode when USB is connected", true },
        { "Mock locations", "Allow mock locations", false },
        { "Debug app", "No debug application set", false },
        { "Wait for debugger", "Debug app waits for debugger", false },
        { "Verify apps over USB", "Check apps installed by USB", false },
    };
    const qreal rowH = 33;
    // Rows start 40 below the screen's top, 3 under the title bar's end at 37. Six rows of 33 end
    // 238 below the top, inside the 250-high screen.
    const qreal top = screen.top() + 40;
    // The index of the USB debugging entry in rows. The enlargement below is taken from this row,
    // so the two must change together.
    const int highlighted = 1;
    // The loop count must equal the number of entries in rows.
    for (int i = 0; i < 6; ++i) {
        const QRectF row(screen.left(), top + i * rowH, screen.width(), rowH);
        if (i == highlighted) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xe3, 0xf2, 0xfd));
            p.drawRect(row);
        }
        // The title and detail baselines are 14 and 25 below the row's top. The switch's 17×9
        // track ends 5 from the row's right edge.
        drawText(p, QPointF(row.left() + 6, row.top() + 14), QString::fromLatin1(rows[i].title), 8.2,
            QColor(0x20, 0x21, 0x24), i == highlighted);
        drawText(p, QPointF(row.left() + 6, row.top() + 25), QString::fromLatin1(rows[i].detail), 5.6,
            QColor(0x5f, 0x63, 0x68));
        drawSwitch(p, QRectF(row.right() - 22, row.top() + 6, 17, 9), rows[i].on);
        p.setPen(QPen(QColor(0xe0, 0xe0, 0xe0), 0.8));
        p.drawLine(row.bottomLeft(), row.bottomRight());
    }

    // the enlargement of the highlighted row
    const QRectF source(screen.left(), top + highlighted * rowH, screen.width(), rowH);
    // The callout spans x 190 to 376 and y 78 to 190, inside the 385×300 design.
    const QRectF callout(190, 78, 186, 112);
    QPolygonF beam;
    // The beam joins the row's right edge to the callout's left edge. The beam and the dashed
    // lines are drawn before the callout, which covers their ends.
    beam << source.topRight() << callout.topLeft() << callout.bottomLeft() << source.bottomRight();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x19, 0x76, 0xd2, 45));
    p.drawPolygon(beam);
    p.setPen(QPen(QColor(0x19, 0x76, 0xd2, 150), 1, Qt::DashLine));
    p.drawLine(source.topRight(), callout.topLeft());
    p.drawLine(source.bottomRight(), callout.bottomLeft());
    p.setPen(QPen(QColor(0x19, 0x76, 0xd2), 1.4));
    p.setBrush(Qt::NoBrush);
    // Inset by half the 1.4 pen width, so the outline lies wholly inside the row.
    p.drawRect(source.adjusted(0.7, 0.7, -0.7, -0.7));

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 35));
    // The shadow, offset 3 right and 4 down, is drawn first, and the callout is drawn over it.
    p.drawRoundedRect(callout.translated(3, 4), 10, 10);
    p.setPen(QPen(QColor(0x19, 0x76, 0xd2), 2));
    p.setBrush(QColor(0xe3, 0xf2, 0xfd));
    p.drawRoundedRect(callout, 10, 10);
    drawText(p, QPointF(callout.left() + 12, callout.top() + 36), QStringLiteral("USB debugging"), 17,
        QColor(0x20, 0x21, 0x24), true);
    drawText(p, QPointF(callout.left() + 12, callout.top() + 60), QStringLiteral("Debug mode when"), 11,
        QColor(0x5f, 0x63, 0x68));
    drawText(p, QPointF(callout.left() + 12, callout.top() + 75), QStringLiteral("USB is connected"), 11,
        QColor(0x5f, 0x63, 0x68));
    drawSwitch(p, QRectF(callout.right() - 58, callout.top() + 56, 44, 22), true);
    drawText(
        p, QPointF(callout.right() - 49, callout.top() + 98), QStringLiteral("ON"), 11, QColor(0x1e, 0x8e, 0x3e), true);

    // a tick badge: this is the setting that must be on
    const QPointF tick(callout.right() - 6, callout.top() - 2);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    p.drawEllipse(tick, 14, 14);
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath check;
    check.moveTo(tick + QPointF(-6.5, 0.5));
    check.lineTo(tick + QPointF(-2, 5));
    check.lineTo(tick + QPointF(7, -5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(check);
}

// A small icon for a row of the device list.
void drawDeviceIcon(QPainter &p, const QRectF &box, int kind)
{
    // The painter state is saved and restored, so the icon's pen and brush do not carry into the
    // caller's drawing.
    p.save();
    p.setPen(QPen(QColor(0x45, 0x4f, 0x5a), 0.9));
    switch (kind) {
    case 0: // computer
        p.setBrush(QColor(0x64, 0xb5, 0xf6));
        p.drawRect(QRectF(box.left() + 1, box.top() + 1, box.width() - 2, box.height() * 0.62));
        p.drawLine(
            QPointF(box.center().x(), box.top() + box.height() * 0.65), QPointF(box.center().x(), box.bottom() - 2));
        p.drawLine(QPointF(box.left() + 3, box.bottom() - 1.5), QPointF(box.right() - 3, box.bottom() - 1.5));
        break;
    case 1: // phone
        p.setBrush(QColor(0x37, 0x47, 0x4f));
        p.drawRoundedRect(QRectF(box.center().x() - 4, box.top(), 8, box.height()), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xa5, 0xd6, 0xa7));
        p.drawRect(QRectF(box.center().x() - 3, box.top() + 2, 6, box.height() - 5));
        break;
    case 2: // interface: a chip
        p.setBrush(QColor(0x66, 0xbb, 0x6a));
        p.drawRect(box.adjusted(3, 3, -3, -3));
        for (int i = 0; i < 3; ++i) {
            // Three pins spread evenly from 4.5 in at each side: for a 16-wide box, x is 4.5, 8
            // and 11.5. Each pin runs 3 from the box edge to the chip body, at both top and
            // bottom.
            const qreal x = box.left() + 4.5 + i * (box.width() - 9) / 2;
            p.drawLine(QPointF(x, box.top()), QPointF(x, box.top() + 3));
            p.drawLine(QPointF(x, box.bottom() - 3), QPointF(x, box.bottom()));
        }
        break;
    default: { // a category: a small box in its own colour
        static const QColor colors[] = { QColor(0x90, 0xa4, 0xae), QColor(0xff, 0xb7, 0x4d), QColor(0x4d, 0xb6, 0xac),
            QColor(0x95, 0x75, 0xcd), QColor(0xf0, 0x62, 0x92), QColor(0x4f, 0xc3, 0xf7), QColor(0xae, 0xd5, 0x81),
            QColor(0xff, 0x8a, 0x65) };
        // Kinds 3 to 7 use colors[3] to colors[7], and kinds 8, 9 and 10 wrap to colors[0] to
        // colors[2].
        p.setBrush(colors[kind % 8]);
        p.drawRoundedRect(box.adjusted(1, 2, -1, -2), 2, 2);
        p.setPen(QPen(QColor(255, 255, 255, 200), 1));
        p.drawLine(QPointF(box.left() + 3, box.center().y()), QPointF(box.right() - 3, box.center().y()));
        break;
    }
    }
    p.restore();
}

// A device list window with the phone's category open and its debug
// bridge interface selected and pointed at by a red arrow.
void drawDebugDriver(QPainter &p)
{
    // For the 459×330 design size, the frame leaves a margin of 6 around it, and its shadow,
    // offset 3 right and 4 down, still ends inside the design.
    const QRectF frame(6, 6, 447, 318);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(frame.translated(3, 4), 7, 7);
    p.setPen(QPen(QColor(0x6d, 0x7a, 0x88), 1));
    p.setBrush(QColor(0xf0, 0xf3, 0xf6));
    p.drawRoundedRect(frame, 7, 7);

    // title bar
    QLinearGradient title(0, frame.top(), 0, frame.top() + 26);
    title.setColorAt(0, QColor(0xdd, 0xe8, 0xf4));
    title.setColorAt(1, QColor(0xc3, 0xd5, 0xea));
    QPainterPath titleBar;
    // A rounded rectangle 30 high, with everything from 26 down removed, leaves a 26-high bar with
    // rounded top corners and a square bottom edge.
    titleBar.addRoundedRect(QRectF(frame.left(), frame.top(), frame.width(), 30), 7, 7);
    QPainterPath cut;
    cut.addRect(QRectF(frame.left(), frame.top() + 26, frame.width(), 10));
    p.setPen(Qt::NoPen);
    p.setBrush(title);
    p.drawPath(titleBar.subtracted(cut));
    drawDeviceIcon(p, QRectF(14, 11, 16, 14), 0);
    drawText(p, QPointF(37, 24), QStringLiteral("Device Manager"), 12, QColor(0x1c, 0x25, 0x30));
    // window buttons
    const qreal by = frame.top() + 5;
    p.setPen(QPen(QColor(0x37, 0x47, 0x4f), 1.4));
    p.drawLine(QPointF(363, by + 12), QPointF(373, by + 12));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(386, by + 4, 10, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe8, 0x11, 0x23));
    p.drawRoundedRect(QRectF(407, by - 1, 40, 20), 3, 3);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(422, by + 4), QPointF(432, by + 14));
    p.drawLine(QPointF(432, by + 4), QPointF(422, by + 14));

    // menu bar
    const QStringList menus{ QStringLiteral("File"), QStringLiteral("Action"), QStringLiteral("View"),
        QStringLiteral("Help") };
    qreal x = 16;
    for (const QString &menu : menus) {
        drawText(p, QPointF(x, 47), menu, 11, QColor(0x20, 0x21, 0x24));
        // Menu spacing uses an estimate of 7 units per character plus 16, not measured text, so x
        // runs 16, 60, 118 and 162.
        x += menu.size() * 7 + 16;
    }

    // the tree
    const QRectF tree(12, 56, 435, 262);
    p.setPen(QPen(QColor(0x9e, 0xaa, 0xb7), 1));
    p.setBrush(Qt::white);
    p.drawRect(tree);

    struct Entry
    {
        int level;
        int expand; // 1 open, 0 closed, -1 none
        int icon;
        const char *text;
    };
    static const Entry entries[] = {
        { 0, 1, 0, "QUILLORA-PC" },
        { 1, 1, 1, "Android Phone" },
        { 2, -1, 2, "Android Composite ADB Interface" },
        { 1, 0, 3, "Computer" },
        { 1, 0, 4, "Disk drives" },
        { 1, 0, 5, "Display adapters" },
        { 1, 0, 6, "Keyboards" },
        { 1, 0, 7, "Mice and other pointing devices" },
        { 1, 0, 8, "Network adapters" },
        { 1, 0, 9, "Ports (COM & LPT)" },
        { 1, 0, 10, "Universal Serial Bus controllers" },
    };
    const qreal rowH = 22;
    const int selected = 2;
    QRectF selectedRow;
    // The loop count must equal the number of entries. Rows are 22 apart, starting 8 below the
    // tree's top, and each level indents 20. The last row ends at 306, inside the tree's bottom at
    // 318.
    for (int i = 0; i < 11; ++i) {
        const Entry &e = entries[i];
        const qreal y = tree.top() + 8 + i * rowH;
        const qreal left = tree.left() + 8 + e.level * 20;
        const QString text = QString::fromLatin1(e.text);
        // The selected row's box is measured with the same bold size-12 font that drawText uses
        // for that row. It starts at left + 14, covers the icon at left + 16 and the text at left
        // + 38, and ends 6 past the text. The box is drawn before the icon and text, so they sit
        // on top of it.
        if (i == selected) {
            p.setFont(pictureFont(12, true));
            const qreal width = p.fontMetrics().horizontalAdvance(text) + 30;
            selectedRow = QRectF(left + 14, y, width, rowH - 2);
            p.setPen(QPen(QColor(0x26, 0x8b, 0xe6), 1));
            p.setBrush(QColor(0xcc, 0xe8, 0xff));
            p.drawRect(selectedRow);
        }
        // Entries with expand -1 get no arrow. A value of 1 draws a triangle pointing down, and 0
        // draws one pointing right.
        if (e.expand >= 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x54, 0x5f, 0x6a));
            QPolygonF arrow;
            const QPointF c(left + 5, y + rowH / 2 - 1);
            if (e.expand == 1)
                arrow << c + QPointF(-4, -2) << c + QPointF(4, -2) << c + QPointF(0, 3);
            else
                arrow << c + QPointF(-2, -4) << c + QPointF(-2, 4) << c + QPointF(3, 0);
            p.drawPolygon(arrow);
        }
        drawDeviceIcon(p, QRectF(left + 16, y + 2, 16, 15), e.icon);
        drawText(p, QPointF(left + 38, y + 15), text, 12, QColor(0x1c, 0x25, 0x30), i == selected);
    }

    // the arrow pointing at the interface
    const QPointF tip(selectedRow.right() + 8, selectedRow.center().y());
    const QPointF tail(438, tip.y() + 58);
    const QLineF shaft(tail, tip);
    // along is the unit vector from tail to tip, and across is perpendicular to it. The head's
    // base lies 22 back from the tip, with corners 13 to each side.
    const qreal angle = std::atan2(tip.y() - tail.y(), tip.x() - tail.x());
    const QPointF along(std::cos(angle), std::sin(angle));
    const QPointF across(-along.y(), along.x());
    p.setPen(QPen(QColor(0xd3, 0x2f, 0x2f), 7, Qt::SolidLine, Qt::RoundCap));
    // The 7-wide shaft stops 14 short of the tip, so its round cap ends inside the head and does
    // not poke past the point.
    p.drawLine(QLineF(tail, tip - along * 14));
    QPolygonF head;
    head << tip << tip - along * 22 + across * 13 << tip - along * 22 - across * 13;
    p.setPen(QPen(QColor(0xd3, 0x2f, 0x2f), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xd3, 0x2f, 0x2f));
    p.drawPolygon(head);
}

} // namespace

QSize devicePictureSize(DevicePicture picture)
{
    switch (picture) {
    case DevicePicture::ErrorSign:
        return { 50, 50 };
    case DevicePicture::Magnifier:
        return { 35, 35 };
    case DevicePicture::UsbCable:
        return { 415, 225 };
    case DevicePicture::UsbDebugging:
        return { 385, 300 };
    case DevicePicture::DebugDriver:
        return { 459, 330 };
    }
    // A value outside the enumeration gets 1×1, which keeps the scale division in
    // paintDevicePicture from dividing by zero.
    return { 1, 1 };
}

void paintDevicePicture(QPainter &painter, const QRectF &target, DevicePicture picture)
{
    const QSizeF design = devicePictureSize(picture);
    // An empty target has no area to draw in and would give a scale of zero or less.
    if (target.isEmpty())
        return;
    // The smaller ratio keeps the aspect ratio and fits both sides. The 415×225 cable picture in a
    // 144×79 area gives min(0.347, 0.351) = 0.347, so the drawing is 144×78.1, centred 0.46 from
    // the top and bottom.
    const qreal scale = qMin(target.width() / design.width(), target.height() / design.height());
    // Saved and restored, so the render hints, transform and clip apply only within this call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(
        target.center().x() - design.width() * scale / 2, target.center().y() - design.height() * scale / 2);
    painter.scale(scale, scale);
    // The clip is set after the transform, so it is the design rectangle in design units, and
    // nothing drawn outside it reaches the target's margins.
    painter.setClipRect(QRectF(QPointF(0, 0), design));
    switch (picture) {
    case DevicePicture::ErrorSign:
        drawErrorSign(painter);
        break;
    case DevicePicture::Magnifier:
        drawMagnifier(painter);
        break;
    case DevicePicture::UsbCable:
        drawUsbCable(painter);
        break;
    case DevicePicture::UsbDebugging:
        drawUsbDebugging(painter);
        break;
    case DevicePicture::DebugDriver:
        drawDebugDriver(painter);
        break;
    }
    painter.restore();
}

QImage renderDevicePicture(DevicePicture picture, const QSize &size)
{
    // Premultiplied ARGB, filled transparent, so the margins left by the aspect-keeping fit stay
    // clear.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDevicePicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), picture);
    return image;
}

// ---------------------------------------------------------------------------

TPictureBox::TPictureBox(DevicePicture picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{ }

void TPictureBox::setFramed(bool framed)
{
    // A change in the frame changes the drawing area, so a repaint is scheduled.
    m_framed = framed;
    update();
}

void TPictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRectF area = rect();
    // A framed box paints a white background and a 1-pixel border, with a half-pixel inset that
    // keeps the border inside the widget. The picture is then drawn 3 in from the edges.
    if (m_framed) {
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QColor(0xa0, 0xa8, 0xb2));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        area.adjust(3, 3, -3, -3);
    }
    paintDevicePicture(painter, area, m_picture);
}

void TPictureBox::enterEvent(QEnterEvent *event)
{
    // The base handler runs before the signal is emitted, for both entering and leaving.
    QWidget::enterEvent(event);
    Q_EMIT entered();
}

void TPictureBox::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT left();
}
