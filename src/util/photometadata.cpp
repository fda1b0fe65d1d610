/*
 * Copies the Exif, IPTC and XMP metadata of a source photo into a converted JPEG or PNG through
 * Exiv2. The copy's orientation is set to 1, the Exif pixel dimensions are set to the target's
 * size where present, and the embedded Exif thumbnail is erased. Exiv2's errors come back as the
 * text in error.
 */
#include "util/photometadata.h"

#include <QFile>
#include <QImageReader>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

std::string fileName(const QString &path)
{
    // Encoded as the file system names the file, so Exiv2 opens names outside ASCII.
    return QFile::encodeName(path).toStdString();
}

void setIfPresent(Exiv2::ExifData &exif, const char *key, long value)
{
    // Only a tag the source already has is changed; a missing one is not added.
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end())
        it->setValue(std::to_string(value));
}

} // namespace

bool copyPhotoMetadata(const QString &from, const QString &to, QString *error)
{
    const QByteArray format = QImageReader::imageFormat(to);
    // Other formats count as success with nothing copied.
    if (format != "jpeg" && format != "png")
        return true;
    try {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::Image::AutoPtr source = Exiv2::ImageFactory::open(fileName(from));
        source->readMetadata();
        Exiv2::Image::AutoPtr target = Exiv2::ImageFactory::open(fileName(to));
        target->readMetadata();
        // Nothing to copy leaves the target as written.
        if (source->exifData().empty() && source->iptcData().empty() && source->xmpData().empty())
            return true;

        Exiv2::ExifData exif = source->exifData();
        if (!exif.empty()) {
            const QSize size = QImageReader(to).size();
            // Set to 1 here and in XMP so viewers show the converted pixels as they are stored.
            exif["Exif.Image.Orientation"] = uint16_t(1);
            setIfPresent(exif, "Exif.Photo.PixelXDimension", size.width());
            setIfPresent(exif, "Exif.Photo.PixelYDimension", size.height());
            Exiv2::ExifThumb(exif).erase();
        }
        Exiv2::XmpData xmp = source->xmpData();
        const auto orientation = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
        if (orientation != xmp.end())
            orientation->setValue("1");
        // The target's own metadata is replaced, not merged.
        target->setExifData(exif);
        target->setIptcData(source->iptcData());
        target->setXmpData(xmp);
        target->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError &failure) {
        if (error)
            *error = QString::fromLocal8Bit(failure.what());
        return false;
    }
}

#pragma GCC diagnostic pop
