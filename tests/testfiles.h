#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTest>

#include <zip.h>
#include <zlib.h>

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

inline bool writePngBomb(const QString &path, int width, int height, bool interlaced = false, bool grey = false)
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
    if (!interlaced) {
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
