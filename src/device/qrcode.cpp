/*
 * Turns text into a QR code picture with libqrencode and builds the HTML page that a phone opens
 * from that code. The two functions do not call each other: qrCodeImage knows nothing of the page,
 * and wifiLandingPage only writes HTML. Every user-visible text on the page comes from msg and is
 * HTML-escaped before it goes in.
 */
#include "device/qrcode.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <qrencode.h>

#include <memory>

QImage qrCodeImage(const QByteArray &text)
{
    // The deleter is QRcode_free, so the code is freed on every return path; version 0 asks the
    // library for the smallest version that fits, and a null result means the text could not be
    // encoded.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char *>(text.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0)
        return QImage();
    // Four light modules on each side: a 21-module code becomes a 29 by 29 image.
    constexpr int kQuiet = 4;
    const int width = code->width;
    QImage image(width + 2 * kQuiet, width + 2 * kQuiet, QImage::Format_Grayscale8);
    // White first, so the quiet zone and the light modules need no writes and only the dark
    // modules are set below.
    image.fill(255);
    for (int y = 0; y < width; ++y) {
        // Offsetting both the row and the column by kQuiet puts module (x, y) at pixel (x + 4, y +
        // 4).
        uchar *line = image.scanLine(y + kQuiet) + kQuiet;
        // The modules are stored row by row, width bytes a row; the size_t product keeps a large
        // width from overflowing int.
        const unsigned char *modules = code->data + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // The lowest bit of a module is its colour: 1 is dark.
            if (modules[x] & 1)
                line[x] = 0;
        }
    }
    return image;
}

QByteArray wifiLandingPage(const QString &wallpaperName, const QString &fileName)
{
    // A QString, not a builder of references to the lambda's temporaries.
    const auto paragraph = [](const QString &text) -> QString {
        // Escaping here keeps any markup in a translated message from reaching the page.
        return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>\n");
    };
    // Escaped once, then used both in the refresh URL and in the button's href, so both point at
    // the same file.
    const QString file = fileName.toHtmlEscaped();
    QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                                  "<meta http-equiv=\"refresh\" content=\"1;url=")
        + file + QStringLiteral("\">\n<title>") + msg(MessageId::WifiPageTitle, { wallpaperName }).toHtmlEscaped()
        + QStringLiteral("</title>\n<style>body{font-family:sans-serif;margin:1.2em;line-height:1.5;font-size:1.1em}"
                         "a.button{display:block;text-align:center;padding:.8em;margin:1em 0;background:#1a73e8;"
                         "color:#fff;border-radius:.4em;text-decoration:none;font-weight:bold}"
                         "li{margin-bottom:.6em}</style>\n</head><body>\n<h1>")
        + msg(MessageId::WifiPageTitle, { wallpaperName }).toHtmlEscaped() + QStringLiteral("</h1>\n")
        + paragraph(msg(MessageId::WifiPageStarts)) + QStringLiteral("<a class=\"button\" href=\"") + file
        + QStringLiteral("\" download>") + msg(MessageId::WifiPageDownload, { fileName }).toHtmlEscaped()
        + QStringLiteral("</a>\n<ol>\n");
    // The three steps appear in this order as a numbered list.
    for (const int step : { MessageId::WifiPageOpen, MessageId::WifiPageAllow, MessageId::WifiPageWallpaper })
        page += QStringLiteral("<li>") + msg(step).toHtmlEscaped() + QStringLiteral("</li>\n");
    // Only what the phone's user does: the key file to keep is the
    // computer's business, and the dialog names it there.
    page += QStringLiteral("</ol>\n</body></html>\n");
    // UTF-8 to match the page's meta charset.
    return page.toUtf8();
}
