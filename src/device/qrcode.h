#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

/**
 * The QR code of text (error correction level M) as a black-on-white
 * picture of one pixel per module with the four-module quiet zone around
 * it; a null picture when text does not fit into a code. Scale it up by a
 * whole factor without smoothing to show it.
 */
QImage qrCodeImage(const QByteArray &text);

/**
 * The page the phone lands on when it opens the code: the wallpaper's name,
 * a button that downloads fileName (the download also starts by itself),
 * and in plain words how to open the file, allow the install and choose the
 * wallpaper; nothing meant for the computer. Everything given is escaped;
 * the page needs nothing but itself.
 */
QByteArray wifiLandingPage(const QString &wallpaperName, const QString &fileName);
