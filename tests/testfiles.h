#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTest>

#include <libheif/heif.h>

#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

/*
 * File helpers shared by the tests: fixtures are written with their folders
 * made, and read back whole.
 */

/**
 * Environment variables set for one scope: each is given the value asked
 * for and gets its own back (or is unset again) when the scope ends.
 */
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char *, QString>> values)
    {
        for (const auto &[name, value] : values) {
            m_saved.push_back({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
            qputenv(name, QFile::encodeName(value));
        }
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    struct Saved
    {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

/** Writes data to path, making its folder first; fails the test when it cannot. */
/**
 * Writes a JPEG of size with the fixture's portrait (tests/data/faces)
 * drawn as a square of its height at its left end, on grey: a face at the
 * side of a wide photo. False when it cannot be written.
 */
inline bool writeFaceAtTheSide(const QString &path, const QSize &size)
{
    QImage wide(size, QImage::Format_RGB32);
    wide.fill(QColor(120, 130, 125));
    QPainter painter(&wide);
    painter.drawImage(
        QRect(0, 0, size.height(), size.height()), QImage(QStringLiteral(QUILLORA_TEST_DATA "faces/astronaut.jpg")));
    painter.end();
    return wide.save(path, "JPEG", 90);
}

inline void writeFile(const QString &path, const QByteArray &data = QByteArray("x"))
{
    QVERIFY2(QDir().mkpath(QFileInfo(path).absolutePath()), qPrintable(path));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(data), data.size());
}

/** The whole content of path; empty when it cannot be read. */
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** What libzip reads back for one archive entry. */
struct ZipEntryStat
{
    int method = -1;
    zip_uint8_t system = 0xff;
    zip_uint32_t attributes = 0xffffffff;
};

/** Every entry of an archive by name, as libzip reads it back; empty when it cannot be opened. */
inline std::map<QString, ZipEntryStat> zipEntryStats(const QString &path)
{
    std::map<QString, ZipEntryStat> result;
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return result;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        ZipEntryStat &entry = result[QString::fromUtf8(stat.name)];
        entry.method = stat.comp_method;
        zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &entry.system, &entry.attributes);
    }
    zip_discard(archive);
    return result;
}

/** Every entry of an archive with its content, in archive order; empty when it cannot be opened. */
inline QList<QPair<QString, QByteArray>> readZipEntries(const QString &path)
{
    QList<QPair<QString, QByteArray>> entries;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        if (zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            if (zip_fread(file, data.data(), stat.size) != zip_int64_t(stat.size))
                data.clear();
            zip_fclose(file);
        }
        entries.append({ QString::fromUtf8(stat.name), data });
    }
    zip_discard(archive);
    return entries;
}

/** One entry of an archive; empty when it cannot be read. */
inline QByteArray readZipEntry(const QString &path, const char *name)
{
    for (const auto &[entryName, data] : readZipEntries(path)) {
        if (entryName == QLatin1String(name))
            return data;
    }
    return QByteArray();
}

/**
 * Writes a PNG of width x height black pixels (RGB, or grey), deflated as
 * it is made, so a file of a few hundred kilobytes claims a picture of
 * hundreds of megabytes; interlaced gives the Adam7 layout. False when it
 * cannot.
 */
/** JPEG data with a minimal EXIF block put in front saying "rotate 90 degrees clockwise to show" (orientation 6). */
inline QByteArray withExifOrientation6(const QByteArray &jpeg)
{
    const QByteArray tiff = QByteArray("MM\0\x2a\0\0\0\x08", 8) // big-endian header, first IFD at 8
        + QByteArray("\0\x01", 2) // one entry
        + QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) // Orientation, SHORT, 1, value 6
        + QByteArray("\0\0\0\0", 4); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = payload.size() + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

/**
 * A small progressive JPEG whose frame header claims width x height pixels:
 * its decoder would keep every coefficient of that picture.
 */
inline bool writeProgressiveJpegBomb(const QString &path, int width, int height)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image))
        return false;
    QByteArray data = buffer.data();
    const qsizetype frame = data.indexOf("\xff\xc2");
    if (frame < 0)
        return false;
    // After the marker: length (2 bytes), precision (1), height (2), width (2).
    data[frame + 5] = char(height >> 8);
    data[frame + 6] = char(height & 0xff);
    data[frame + 7] = char(width >> 8);
    data[frame + 8] = char(width & 0xff);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

/**
 * A baseline JPEG of width x height mid-grey pixels (sides a multiple of
 * 16), complete and valid, in a file of 4 bytes per 16 x 16 pixels: a
 * picture of hundreds of megapixels that a decoder scaling by 1/2 to 1/8
 * reads in a fraction of the memory its full size takes. Empty when the
 * encoder's blocks are not the ones it is built from.
 */
inline QByteArray largeGreyJpeg(int width, int height)
{
    // One 16 x 16 block of mid grey: every coefficient is 0, so each block
    // codes the same bits and its blocks can be repeated as they are.
    QImage block(16, 16, QImage::Format_RGB32);
    block.fill(qRgb(128, 128, 128));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (width % 16 != 0 || height % 16 != 0 || !writer.write(block))
        return {};
    QByteArray data = buffer.data();
    const qsizetype frame = data.indexOf("\xff\xc0");
    const qsizetype scan = data.indexOf("\xff\xda");
    if (frame < 0 || scan < 0 || !data.endsWith("\xff\xd9"))
        return {};
    const qsizetype scanData = scan + 2 + ((uchar(data[scan + 2]) << 8) | uchar(data[scan + 3]));
    const QByteArray oneBlock = data.mid(scanData, data.size() - 2 - scanData);
    // Two luminance blocks across and down and one of each colour: the
    // blocks fill whole bytes, with nothing to pad.
    if (oneBlock != QByteArray("\x28\xa2\x8a\x00", 4))
        return {};
    // After the marker: length (2 bytes), precision (1), height (2), width (2).
    data[frame + 5] = char(height >> 8);
    data[frame + 6] = char(height & 0xff);
    data[frame + 7] = char(width >> 8);
    data[frame + 8] = char(width & 0xff);
    return data.left(scanData) + oneBlock.repeated(qsizetype(width / 16) * (height / 16)) + "\xff\xd9";
}

/**
 * A PNG claiming width x height pixels, all black; with onlyFirstRow, its
 * data ends after the first row (a file that only declares its size).
 */
inline bool writePngBomb(
    const QString &path, int width, int height, bool interlaced = false, bool grey = false, bool onlyFirstRow = false)
{
    const int channels = grey ? 1 : 3;
    const auto bigEndian = [](quint32 value) -> QByteArray {
        const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const char *type, const QByteArray &data) -> QByteArray {
        const QByteArray body = QByteArray(type) + data;
        return bigEndian(quint32(data.size())) + body
            + bigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
    };
    // Raw bytes: one filter byte and the pixels of every row of every pass.
    qint64 raw = 0;
    if (onlyFirstRow) {
        raw = 1 + qint64(width) * channels;
    } else if (!interlaced) {
        raw = qint64(height) * (1 + qint64(width) * channels);
    } else {
        static const int passes[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
            { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
        for (const auto &pass : passes) {
            const qint64 columns = (width - pass[0] + pass[2] - 1) / pass[2];
            const qint64 rows = (height - pass[1] + pass[3] - 1) / pass[3];
            if (columns > 0 && rows > 0)
                raw += rows * (1 + columns * channels);
        }
    }
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        return false;
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out(1 << 16, Qt::Uninitialized);
    QByteArray idat;
    for (qint64 left = raw;;) {
        const qint64 take = qMin<qint64>(left, zeros.size());
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(take);
        left -= take;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            result = deflate(&stream, flush);
            idat.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH && result == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
    QByteArray header = bigEndian(quint32(width));
    header += bigEndian(quint32(height));
    header += char(8); // bit depth
    header += char(grey ? 0 : 2); // grey or RGB
    header += char(0); // deflate
    header += char(0); // adaptive filters
    header += char(interlaced ? 1 : 0);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", header);
    png += chunk("IDAT", idat);
    png += chunk("IEND", QByteArray());
    return file.write(png) == png.size();
}

/** Makes a FIFO at path: opening it for reading blocks until someone writes. False when it cannot. */
inline bool makeFifo(const QString &path)
{
#ifdef Q_OS_UNIX
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path)
    return false;
#endif
}

/**
 * While it lives, a reader that waits on the FIFO at path is set free after
 * a few seconds (it then reads nothing), so code that blocks on a FIFO fails
 * its test instead of hanging it.
 */
class FifoWatchdog
{
public:
    explicit FifoWatchdog(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] {
            const auto start = std::chrono::steady_clock::now();
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
#ifdef Q_OS_UNIX
                if (std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
                    continue;
                // Only a FIFO can hold a reader: a regular file opens for
                // writing whoever reads it, however slowly.
                struct stat info = {};
                if (::stat(m_path.constData(), &info) != 0 || !S_ISFIFO(info.st_mode))
                    continue;
                // Opening the writing end succeeds only while someone waits to read.
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    m_fired = true;
                }
#endif
            }
        });
    }
    ~FifoWatchdog()
    {
        m_stop = true;
        m_thread.join();
    }
    /** True when a reader had to be set free. */
    bool fired() const
    {
        return m_fired;
    }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{ false };
    std::atomic<bool> m_fired{ false };
    std::thread m_thread;
};

/** The most memory this process has held so far, in megabytes. */
/**
 * Starts a new peak for peakMemoryMB(): the process's peak otherwise spans
 * every test run before, in one executable. False where the system cannot.
 */
inline bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

/**
 * Whether the peak memory of this build says what the program needs: not
 * under the address sanitizer, whose own memory is counted in the peak.
 */
constexpr bool kPeakMemoryMeasured =
#ifdef QUILLORA_SANITIZE
    false;
#else
    true;
#endif

/** The most memory the process has held since it started, or since resetPeakMemory(). */
inline qint64 peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
        }
    }
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
#else
    return 0;
#endif
}

// The mean difference of two pictures of one size (255 for pictures of two sizes), over every
// channel of every pixel.
inline double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return double(sum) / (3.0 * a.width() * a.height());
}

// Runs one of the encoders or image tools scripts/setup.sh installs; its output in output.
inline bool runEncoder(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool done = tool.waitForFinished(600000) && tool.exitStatus() == QProcess::NormalExit;
    if (output)
        *output = QString::fromLocal8Bit(tool.readAll());
    return done && tool.exitCode() == 0;
}

// A real camera photo of Debian's wallpaper packages (scripts/setup.sh installs one).
inline QString realPhoto()
{
    for (const QString &folder :
        { QStringLiteral("/usr/share/backgrounds"), QStringLiteral("/usr/share/wallpapers") }) {
        QDirIterator it(folder, { QStringLiteral("*.jpg") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).size() > 300000)
                return path;
        }
    }
    return {};
}

/** A libheif picture of picture's pixels, in 8-bit RGB. */
inline heif_image *heifImageOf(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_image *image = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code
            != heif_error_Ok
        || heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code != heif_error_Ok)
        return image;
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    return image;
}

/*
 * Writes photo as a HEIC file at path, as a phone does, with a thumbnail
 * of at most thumbnailBox pixels a side made from thumbnailSource (none
 * when thumbnailBox is 0), both turned by the container as orientation
 * says. False when libheif cannot encode.
 */
inline bool writeHeic(const QString &path, const QImage &photo, const QImage &thumbnailSource, int thumbnailBox,
    heif_orientation orientation = heif_orientation_normal)
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    heif_image *main = heifImageOf(photo);
    heif_image *small = heifImageOf(thumbnailSource);
    heif_image_handle *handle = nullptr;
    bool written = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_encoder_set_lossy_quality(encoder, 90).code == heif_error_Ok
        && heif_context_encode_image(context, main, encoder, options, &handle).code == heif_error_Ok;
    if (written && thumbnailBox > 0)
        written = heif_context_encode_thumbnail(context, small, handle, encoder, options, thumbnailBox, nullptr).code
            == heif_error_Ok;
    if (written)
        written = heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    heif_image_handle_release(handle);
    heif_image_release(small);
    heif_image_release(main);
    heif_encoding_options_free(options);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return written;
}

/**
 * Writes picture as a HEIC file of tiles (a grid image, as phones store
 * their large photos): each tile of tile x tile pixels coded on its own by
 * libheif, and a grid item of the picture's size made of them the primary
 * picture. The grid's boxes are added to what libheif writes (its version
 * writes no grid). False when libheif cannot encode or the file is not as
 * expected.
 */
inline bool writeGridHeic(const QString &path, const QImage &picture, int tile)
{
    const int columns = (picture.width() + tile - 1) / tile;
    const int rows = (picture.height() + tile - 1) / tile;
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    bool encoded = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_encoder_set_lossy_quality(encoder, 90).code == heif_error_Ok;
    for (int row = 0; encoded && row < rows; ++row) {
        for (int column = 0; encoded && column < columns; ++column) {
            QImage part(tile, tile, QImage::Format_RGB32);
            part.fill(Qt::black);
            QPainter(&part).drawImage(QPoint(0, 0), picture, QRect(column * tile, row * tile, tile, tile));
            heif_image *image = heifImageOf(part);
            encoded =
                image && heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok;
            heif_image_release(image);
        }
    }
    QByteArray file;
    heif_writer writer;
    writer.writer_api_version = 1;
    writer.write = [](heif_context *, const void *data, size_t size, void *target) {
        static_cast<QByteArray *>(target)->append(static_cast<const char *>(data), qsizetype(size));
        return heif_error{ heif_error_Ok, heif_suberror_Unspecified, "" };
    };
    if (encoded)
        encoded = heif_context_write(context, &writer, &file).code == heif_error_Ok;
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    if (!encoded)
        return false;

    const auto be = [](quint64 value, int bytes) {
        QByteArray out;
        for (int i = bytes - 1; i >= 0; --i)
            out.append(char((value >> (8 * i)) & 0xff));
        return out;
    };
    const auto read = [](const QByteArray &data, qsizetype at, int bytes) {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | uchar(data.at(at + i));
        return value;
    };
    const auto box = [&be](const QByteArray &type, const QByteArray &payload) -> QByteArray {
        return be(quint64(payload.size() + 8), 4) + type + payload;
    };
    // The boxes in data (each its type and payload), which must fill it exactly.
    const auto children = [&read](const QByteArray &data, QList<QPair<QByteArray, QByteArray>> *out) {
        for (qsizetype at = 0; at < data.size();) {
            const qsizetype size = qsizetype(at + 8 <= data.size() ? read(data, at, 4) : 0);
            if (size < 8 || at + size > data.size())
                return false;
            out->append({ data.mid(at + 4, 4), data.mid(at + 8, size - 8) });
            at += size;
        }
        return true;
    };
    QList<QPair<QByteArray, QByteArray>> top;
    QList<QPair<QByteArray, QByteArray>> meta;
    if (!children(file, &top) || top.size() < 3 || top.at(1).first != "meta"
        || !children(top.at(1).second.mid(4), &meta))
        return false;
    const int tiles = rows * columns;
    const quint64 grid = quint64(tiles) + 1; // libheif numbers the tiles 1 to tiles
    QByteArray descriptor = be(0, 1) + be(0, 1) + be(quint64(rows - 1), 1) + be(quint64(columns - 1), 1)
        + be(quint64(picture.width()), 2) + be(quint64(picture.height()), 2);
    QByteArray references = be(grid, 2) + be(quint64(tiles), 2);
    for (int i = 1; i <= tiles; ++i)
        references += be(quint64(i), 2);
    const QByteArray dimg = box("dimg", references);

    // Every box of meta but the item locations, which depend on its size.
    bool hasReferences = false;
    QByteArray locations;
    QList<QByteArray> parts;
    for (auto &[type, payload] : meta) {
        if (type == "pitm") {
            payload = payload.left(4) + be(grid, 2);
        } else if (type == "iinf") {
            if (payload.at(0) != 0)
                return false;
            payload = payload.left(4) + be(read(payload, 4, 2) + 1, 2) + payload.mid(6)
                + box("infe", be(0x02000000, 4) + be(grid, 2) + be(0, 2) + "grid" + QByteArray(1, '\0'));
        } else if (type == "iref") {
            payload += dimg;
            hasReferences = true;
        } else if (type == "iprp") {
            QList<QPair<QByteArray, QByteArray>> properties;
            if (!children(payload, &properties))
                return false;
            QByteArray rebuilt;
            quint64 index = 0;
            for (auto &[kind, content] : properties) {
                if (kind == "ipco") {
                    QList<QPair<QByteArray, QByteArray>> held;
                    if (!children(content, &held))
                        return false;
                    index = quint64(held.size()) + 1;
                    content +=
                        box("ispe", be(0, 4) + be(quint64(picture.width()), 4) + be(quint64(picture.height()), 4));
                } else if (kind == "ipma") {
                    const int version = content.at(0);
                    const bool wide = content.at(3) & 1;
                    content = content.left(4) + be(read(content, 4, 4) + 1, 4) + content.mid(8)
                        + be(grid, version < 1 ? 2 : 4) + be(1, 1) + be(index, wide ? 2 : 1);
                }
                rebuilt += box(kind, content);
            }
            payload = rebuilt;
        }
        if (type == "iloc")
            locations = payload;
        else
            parts << box(type, payload);
    }
    if (!hasReferences)
        parts << box("iref", be(0, 4) + dimg);
    if (locations.isEmpty())
        return false;

    // The item locations again, every offset into the file moved by what
    // meta grew, and the grid's descriptor in a box of its own at the end.
    const int version = locations.at(0);
    const int offsetSize = uchar(locations.at(4)) >> 4;
    const int lengthSize = uchar(locations.at(4)) & 15;
    const int baseSize = uchar(locations.at(5)) >> 4;
    const int indexSize = version >= 1 ? uchar(locations.at(5)) & 15 : 0;
    const int idSize = version < 2 ? 2 : 4;
    if (offsetSize != 4 && offsetSize != 8)
        return false;
    const auto rebuildLocations = [&](qint64 delta, quint64 gridOffset) -> QByteArray {
        QByteArray out = locations.left(6);
        qsizetype at = 6;
        const quint64 count = read(locations, at, idSize);
        at += idSize;
        out += be(count + 1, idSize);
        for (quint64 i = 0; i < count; ++i) {
            out += locations.mid(at, idSize);
            at += idSize;
            int method = 0;
            if (version >= 1) {
                method = int(read(locations, at, 2) & 15);
                out += locations.mid(at, 2);
                at += 2;
            }
            out += locations.mid(at, 2); // data reference
            at += 2;
            const quint64 base = read(locations, at, baseSize);
            at += baseSize;
            out += be(method == 0 && baseSize > 0 ? base + quint64(delta) : base, baseSize);
            const quint64 extents = read(locations, at, 2);
            out += locations.mid(at, 2);
            at += 2;
            for (quint64 e = 0; e < extents; ++e) {
                out += locations.mid(at, indexSize);
                at += indexSize;
                const quint64 offset = read(locations, at, offsetSize);
                at += offsetSize;
                out += be(method == 0 && baseSize == 0 ? offset + quint64(delta) : offset, offsetSize);
                out += locations.mid(at, lengthSize);
                at += lengthSize;
            }
        }
        out += be(grid, idSize) + (version >= 1 ? be(0, 2) : QByteArray()) + be(0, 2) + be(0, baseSize) + be(1, 2)
            + QByteArray(indexSize, '\0') + be(gridOffset, offsetSize) + be(quint64(descriptor.size()), lengthSize);
        return out;
    };
    const auto metaOf = [&](const QByteArray &itemLocations) -> QByteArray {
        QByteArray content = top.at(1).second.left(4) + box("iloc", itemLocations);
        for (const QByteArray &part : std::as_const(parts))
            content += part;
        return box("meta", content);
    };
    const qint64 oldMeta = top.at(1).second.size() + 8;
    const qint64 delta = metaOf(rebuildLocations(0, 0)).size() - oldMeta;
    QByteArray rest;
    for (qsizetype i = 2; i < top.size(); ++i)
        rest += box(top.at(i).first, top.at(i).second);
    const QByteArray head = box(top.at(0).first, top.at(0).second);
    const quint64 gridOffset = quint64(head.size() + oldMeta + delta + rest.size() + 8);
    const QByteArray result = head + metaOf(rebuildLocations(delta, gridOffset)) + rest + box("mdat", descriptor);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(result) == result.size();
}

/**
 * A photo of size in a modern format, made by the real encoders: "heic"
 * and "avif" with libheif's heif-enc, "webp" with cwebp. Its left half is
 * red, its right half blue. The path of the file written into folder, or
 * empty (after a warning saying why) when the encoder is missing or fails.
 */
inline QString makeModernPhoto(
    const QString &folder, const QString &name, const QString &format, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    const QString source = QDir(folder).filePath(name + QStringLiteral(".source.png"));
    const QString target = QDir(folder).filePath(name + QLatin1Char('.') + format);
    if (!image.save(source, "PNG"))
        return {};
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    if (format == QLatin1String("webp"))
        encoder.start(QStringLiteral("cwebp"),
            { QStringLiteral("-quiet"), QStringLiteral("-q"), QStringLiteral("95"), source, QStringLiteral("-o"),
                target });
    else if (format == QLatin1String("avif"))
        encoder.start(QStringLiteral("heif-enc"),
            { QStringLiteral("-A"), QStringLiteral("-q"), QStringLiteral("95"), QStringLiteral("-o"), target, source });
    else
        encoder.start(QStringLiteral("heif-enc"),
            { QStringLiteral("-q"), QStringLiteral("95"), QStringLiteral("-o"), target, source });
    if (!encoder.waitForFinished(120000) || encoder.exitStatus() != QProcess::NormalExit || encoder.exitCode() != 0
        || !QFileInfo(target).isFile()) {
        qWarning("%s could not be made (scripts/setup.sh installs the encoders): %s", qPrintable(target),
            encoder.readAll().constData());
        return {};
    }
    QFile::remove(source);
    return target;
}
