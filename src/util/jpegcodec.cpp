#include "util/jpegcodec.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <QColorSpace>
#include <QIODevice>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <jerror.h>
#include <jpeglib.h>

namespace JpegCodec {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the function that started the work. The functions that
// set the jump point keep no objects with destructors alive across it.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool warned;
    // The first warning that means the picture had to be made up.
    bool damaged;
    char damage[JMSG_LENGTH_MAX];
};

// Warnings that say picture data was missing or broken, so the decoder
// filled it in: the photo looks wrong where it did. Bytes left over before
// a scan's end (the end of the picture, a restart mark, the next scan) mean
// its data did not decode as written; before other segments they are an
// encoder's harmless padding.
bool isDamage(const jpeg_error_mgr &error)
{
    const int code = error.msg_code;
    if (code == JWRN_EXTRANEOUS_DATA) {
        // libjpeg hands a warning's numbers in a union; this warning's are numbers.
        const int marker = error.msg_parm.i[1]; // NOLINT(cppcoreguidelines-pro-type-union-access)
        return marker == 0xD9 || marker == 0xDA || (marker >= 0xD0 && marker <= 0xD7);
    }
    switch (code) {
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

void errorExit(j_common_ptr info)
{
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    manager->base.format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings (corrupt or truncated data) are remembered, not printed.
void outputMessage(j_common_ptr info)
{
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    if (manager->message[0] == 0)
        manager->base.format_message(info, manager->message);
}

void emitMessage(j_common_ptr info, int level)
{
    if (level < 0) {
        auto *manager = reinterpret_cast<ErrorManager *>(info->err);
        manager->warned = true;
        outputMessage(info);
        if (!manager->damaged && isDamage(manager->base)) {
            manager->damaged = true;
            manager->base.format_message(info, manager->damage);
        }
    }
}

void installErrorManager(ErrorManager &manager, jpeg_common_struct *info)
{
    info->err = jpeg_std_error(&manager.base);
    manager.base.error_exit = errorExit;
    manager.base.output_message = outputMessage;
    manager.base.emit_message = emitMessage;
    manager.message[0] = 0;
    manager.warned = false;
    manager.damaged = false;
    manager.damage[0] = 0;
}

constexpr bool kLittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

// A component's whole-picture coefficient buffer when only each block's
// first coefficient is ever used (an eighth of the picture's size): that
// coefficient for every block, and the few rows of whole blocks the decoder
// works on at a time, which it fills and reads as if they were the buffer's
// own. The rest of a block is zero whenever its row is handed out again.
struct FirstCoefficientArray
{
    JDIMENSION blocksPerRow;
    JDIMENSION rows;
    JDIMENSION maxAccess;
    JCOEF *values;
    JBLOCKARRAY window;
    JDIMENSION windowStart;
    JDIMENSION windowRows;
    bool windowWritten;
    FirstCoefficientArray *next;
};

struct DecodeState
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    bool tooManyScans;
    // decodeEighth(): the buffers that keep first coefficients only.
    bool firstCoefficientsOnly;
    long memoryLimit;
    FirstCoefficientArray *arrays;
    void (*realizeOthers)(j_common_ptr);
};

[[noreturn]] void fail(j_common_ptr info, int code)
{
    info->err->msg_code = code;
    info->err->error_exit(info);
    std::abort(); // error_exit jumps away
}

// The libjpeg memory manager's methods for whole-picture coefficient
// buffers, replaced for decodeEighth(): every such buffer libjpeg asks for
// keeps first coefficients only. libjpeg asks for them while it reads the
// header and makes them all at once before it decodes.
jvirt_barray_ptr requestFirstCoefficients(
    j_common_ptr info, int pool, boolean, JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess)
{
    if (pool != JPOOL_IMAGE)
        fail(info, JERR_BAD_POOL_ID);
    auto *state = static_cast<DecodeState *>(info->client_data);
    auto *array =
        static_cast<FirstCoefficientArray *>(info->mem->alloc_small(info, JPOOL_IMAGE, sizeof(FirstCoefficientArray)));
    *array = FirstCoefficientArray{ blocksPerRow, rows, maxAccess, nullptr, nullptr, 0, 0, false, state->arrays };
    state->arrays = array;
    return reinterpret_cast<jvirt_barray_ptr>(array);
}

void realizeFirstCoefficients(j_common_ptr info)
{
    auto *state = static_cast<DecodeState *>(info->client_data);
    state->realizeOthers(info);
    qint64 bytes = 0;
    for (const FirstCoefficientArray *array = state->arrays; array; array = array->next) {
        bytes += qint64(array->rows) * array->blocksPerRow * qint64(sizeof(JCOEF))
            + qint64(array->maxAccess) * array->blocksPerRow * qint64(sizeof(JBLOCK));
    }
    // Refused as libjpeg refuses a buffer beyond the limit.
    if (state->memoryLimit > 0 && bytes > state->memoryLimit)
        fail(info, JERR_NO_BACKING_STORE);
    for (FirstCoefficientArray *array = state->arrays; array; array = array->next) {
        if (array->values)
            continue;
        const size_t count = size_t(array->rows) * array->blocksPerRow;
        array->values = static_cast<JCOEF *>(info->mem->alloc_large(info, JPOOL_IMAGE, count * sizeof(JCOEF)));
        std::memset(array->values, 0, count * sizeof(JCOEF));
        array->window = info->mem->alloc_barray(info, JPOOL_IMAGE, array->blocksPerRow, array->maxAccess);
    }
}

JBLOCKARRAY accessFirstCoefficients(
    j_common_ptr info, jvirt_barray_ptr pointer, JDIMENSION start, JDIMENSION count, boolean writable)
{
    auto *array = reinterpret_cast<FirstCoefficientArray *>(pointer);
    if (!array->values || count == 0 || count > array->maxAccess || start > array->rows || count > array->rows - start)
        fail(info, JERR_BAD_VIRTUAL_ACCESS);
    if (start != array->windowStart || count != array->windowRows) {
        const JDIMENSION across = array->blocksPerRow;
        if (array->windowWritten) {
            for (JDIMENSION row = 0; row < array->windowRows; ++row) {
                JCOEF *kept = array->values + size_t(array->windowStart + row) * across;
                for (JDIMENSION block = 0; block < across; ++block)
                    kept[block] = array->window[row][block][0];
            }
        }
        for (JDIMENSION row = 0; row < count; ++row) {
            const JCOEF *kept = array->values + size_t(start + row) * across;
            std::memset(array->window[row], 0, size_t(across) * sizeof(JBLOCK));
            for (JDIMENSION block = 0; block < across; ++block)
                array->window[row][block][0] = kept[block];
        }
        array->windowStart = start;
        array->windowRows = count;
        array->windowWritten = false;
    }
    if (writable)
        array->windowWritten = true;
    return array->window;
}

void keepFirstCoefficientsOnly(DecodeState &state, long memoryLimit)
{
    jpeg_memory_mgr *memory = state.info.mem;
    state.memoryLimit = memoryLimit;
    state.realizeOthers = memory->realize_virt_arrays;
    memory->request_virt_barray = requestFirstCoefficients;
    memory->realize_virt_arrays = realizeFirstCoefficients;
    memory->access_virt_barray = accessFirstCoefficients;
}

// The file without the scans that carry a progressive picture's other
// coefficients (those whose spectral selection starts past the first);
// everything else is kept as it is, and bytes that do not follow the
// file's structure are kept as they are for the decoder to judge.
QByteArray firstCoefficientScans(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype size = data.size();
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return data;
    QByteArray kept = data.left(2);
    qsizetype at = 2;
    while (at + 1 < size && bytes[at] == 0xFF) {
        qsizetype mark = at;
        while (mark + 1 < size && bytes[mark + 1] == 0xFF)
            ++mark; // fill bytes
        if (mark + 1 >= size)
            break;
        const int kind = bytes[mark + 1];
        if (kind == 0xD9) {
            kept.append(data.constData() + at, mark + 2 - at);
            return kept;
        }
        if ((kind >= 0xD0 && kind <= 0xD7) || kind == 0x01) {
            kept.append(data.constData() + at, mark + 2 - at);
            at = mark + 2;
            continue;
        }
        if (mark + 3 >= size)
            break;
        const qsizetype length = (qsizetype(bytes[mark + 2]) << 8) | bytes[mark + 3];
        qsizetype end = mark + 2 + length;
        if (length < 2 || end > size)
            break;
        if (kind != 0xDA) {
            kept.append(data.constData() + at, end - at);
            at = end;
            continue;
        }
        // A scan's data ends at the next marker that is neither a stuffed
        // 0xFF (0xFF 0x00) nor a restart mark (0xFF 0xD0-0xD7).
        while (end < size) {
            const void *found = std::memchr(bytes + end, 0xFF, size_t(size - end));
            if (!found) {
                end = size;
                break;
            }
            end = static_cast<const uchar *>(found) - bytes;
            if (end + 1 >= size)
                break;
            const int next = bytes[end + 1];
            if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                break;
            end += next == 0xFF ? 1 : 2;
        }
        const int components = length >= 3 ? bytes[mark + 4] : 0;
        const qsizetype spectralStart = mark + 5 + 2 * qsizetype(components);
        const bool first = length == 6 + 2 * components && spectralStart < size && bytes[spectralStart] == 0;
        if (first)
            kept.append(data.constData() + at, end - at);
        at = end;
    }
    kept.append(data.constData() + at, size - at);
    return kept;
}

// Called by the decoder as it reads: a file whose scans go on and on is
// stopped here, before it has cost a pass over the picture for each.
void watchScans(j_common_ptr common)
{
    auto *info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number <= kMaxScans)
        return;
    auto *state = static_cast<DecodeState *>(info->client_data);
    state->tooManyScans = true;
    std::longjmp(state->errors.jump, 1);
}

// The bytes of the whole-picture coefficient buffers a file of several scans
// needs, after its header is read (0 for a file of one scan): each
// component's blocks, 8 x 8 pixels each, rounded up to whole units of its
// sampling, at blockBytes a block, and besides windows times its sampling's
// rows of whole blocks.
qint64 coefficientBufferBytes(const jpeg_decompress_struct &info, qint64 blockBytes, int windows)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): libjpeg's C API only reads it.
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info)))
        return 0;
    qint64 bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info &component = info.comp_info[i];
        const qint64 across = (qint64(component.width_in_blocks) + component.h_samp_factor - 1)
            / component.h_samp_factor * component.h_samp_factor;
        const qint64 down = (qint64(component.height_in_blocks) + component.v_samp_factor - 1) / component.v_samp_factor
            * component.v_samp_factor;
        bytes += across * down * blockBytes + across * windows * component.v_samp_factor * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

// The buffer libjpeg makes: 64 coefficients a block.
qint64 scanBufferBytes(const jpeg_decompress_struct &info)
{
    return coefficientBufferBytes(info, qint64(sizeof(JBLOCK)), 0);
}

// What decodeEighth() keeps instead: a coefficient a block, and the rows of
// whole blocks libjpeg works on (its sampling's rows, five times over for a
// progressive file, whose smoothing would look at the rows around).
qint64 eighthScanBufferBytes(const jpeg_decompress_struct &info)
{
    return coefficientBufferBytes(info, qint64(sizeof(JCOEF)), 5);
}

// The part of the work that runs under the jump point: plain data only.
bool decodeInto(DecodeState &state, const QByteArray &data, int denominator, long memoryLimit, RowSink &sink)
{
    jpeg_decompress_struct &info = state.info;
    if (setjmp(state.errors.jump))
        return false;
    jpeg_create_decompress(&info);
    info.client_data = &state;
    state.progress.progress_monitor = watchScans;
    info.progress = &state.progress;
    // With a limit, libjpeg refuses a scan buffer beyond it ("backing store")
    // before making it.
    if (memoryLimit > 0)
        info.mem->max_memory_to_use = memoryLimit;
    if (state.firstCoefficientsOnly)
        keepFirstCoefficientsOnly(state, memoryLimit);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()), (unsigned long)data.size());
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF); // the colour profile
    jpeg_read_header(&info, TRUE);
    // Smoothing estimates coefficients from the blocks around; an eighth
    // reads none of them.
    if (state.firstCoefficientsOnly)
        info.do_block_smoothing = FALSE;
    const bool grey = info.num_components == 1;
    if (!grey && info.num_components != 3) {
        std::snprintf(state.errors.message, sizeof state.errors.message, "%d colour components are not supported",
            info.num_components);
        return false;
    }
    info.scale_num = 1;
    info.scale_denom = unsigned(denominator);
    info.out_color_space = grey ? JCS_GRAYSCALE : (kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB);
    jpeg_calc_output_dimensions(&info);
    if (!sink.start(QSize(int(info.output_width), int(info.output_height)),
            grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32)) {
        std::snprintf(state.errors.message, sizeof state.errors.message, "not enough memory for %ux%u pixels",
            info.output_width, info.output_height);
        return false;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW row = sink.rowBuffer(y);
        jpeg_read_scanlines(&info, &row, 1);
        sink.rowWritten(y);
    }
    // The profile is copied: the colour space keeps its bytes, and
    // libjpeg's are freed at once.
    JOCTET *icc = nullptr;
    unsigned int iccLength = 0;
    QByteArray profile;
    if (jpeg_read_icc_profile(&info, &icc, &iccLength)) {
        profile = QByteArray(reinterpret_cast<const char *>(icc), int(iccLength));
        std::free(icc);
    }
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
    if (info.density_unit == 1 && info.X_density > 0 && info.Y_density > 0) {
        dotsPerMeterX = qRound(info.X_density / 0.0254);
        dotsPerMeterY = qRound(info.Y_density / 0.0254);
    } else if (info.density_unit == 2 && info.X_density > 0 && info.Y_density > 0) {
        dotsPerMeterX = info.X_density * 100;
        dotsPerMeterY = info.Y_density * 100;
    }
    sink.finish(profile.isEmpty() ? QColorSpace() : QColorSpace::fromIccProfile(profile), dotsPerMeterX, dotsPerMeterY);
    jpeg_finish_decompress(&info);
    return true;
}

struct EncodeState
{
    jpeg_compress_struct info;
    ErrorManager errors;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
};

bool encodeFrom(EncodeState &state, const QImage &image, int quality, bool progressive, const QByteArray &icc)
{
    jpeg_compress_struct &info = state.info;
    if (setjmp(state.errors.jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &state.buffer, &state.size);
    const bool grey = image.format() == QImage::Format_Grayscale8;
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : (kLittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB);
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    const int dpiX = qRound(image.dotsPerMeterX() * 0.0254);
    const int dpiY = qRound(image.dotsPerMeterY() * 0.0254);
    if (dpiX > 0 && dpiY > 0 && dpiX <= 0xFFFF && dpiY <= 0xFFFF) {
        info.density_unit = 1;
        info.X_density = UINT16(dpiX);
        info.Y_density = UINT16(dpiY);
    }
    jpeg_start_compress(&info, TRUE);
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(icc.constData()), unsigned(icc.size()));
    while (info.next_scanline < info.image_height) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the encoder only reads its rows.
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

bool readHeader(const QByteArray &data, Header *header)
{
    DecodeState state{};
    installErrorManager(state.errors, reinterpret_cast<jpeg_common_struct *>(&state.info));
    volatile bool ok = false;
    if (!setjmp(state.errors.jump)) {
        jpeg_create_decompress(&state.info);
        jpeg_mem_src(
            &state.info, reinterpret_cast<const unsigned char *>(data.constData()), (unsigned long)data.size());
        jpeg_read_header(&state.info, TRUE);
        header->size = QSize(int(state.info.image_width), int(state.info.image_height));
        header->progressive = state.info.progressive_mode;
        header->components = state.info.num_components;
        header->scanBufferBytes = scanBufferBytes(state.info);
        header->eighthScanBufferBytes = eighthScanBufferBytes(state.info);
        ok = header->components == 1 || header->components == 3;
    }
    jpeg_destroy_decompress(&state.info);
    return ok;
}

int countScans(QIODevice *device, int limit)
{
    // Segments before the picture data say how long they are; a scan's
    // data ends at the next marker that is neither a stuffed 0xFF (0xFF
    // 0x00) nor a restart mark (0xFF 0xD0-0xD7).
    if (device->read(2) != QByteArrayLiteral("\xFF\xD8"))
        return -1;
    int scans = 0;
    QByteArray buffer;
    qsizetype at = 0;
    const auto byteAt = [&](qsizetype i) -> int {
        while (i >= buffer.size()) {
            const QByteArray more = device->read(1 << 16);
            if (more.isEmpty())
                return -1;
            // What lies before the current position is not needed again.
            buffer.remove(0, at);
            i -= at;
            at = 0;
            buffer += more;
        }
        return uchar(buffer.at(i));
    };
    for (;;) {
        // The next marker, past any fill bytes.
        if (byteAt(at) != 0xFF)
            return scans;
        int kind = byteAt(at + 1);
        while (kind == 0xFF) {
            ++at;
            kind = byteAt(at + 1);
        }
        if (kind < 0 || kind == 0xD9)
            return scans;
        at += 2;
        if (kind >= 0xD0 && kind <= 0xD7)
            continue;
        const int high = byteAt(at);
        const int low = byteAt(at + 1);
        if (high < 0 || low < 0)
            return scans;
        at += (high << 8) | low;
        if (kind != 0xDA)
            continue;
        if (++scans > limit)
            return scans;
        for (;;) {
            // Only a 0xFF can end the data: the bytes up to the next one
            // are passed over at once.
            if (byteAt(at) < 0)
                return scans;
            const char *from = buffer.constData() + at;
            const void *mark = std::memchr(from, 0xFF, size_t(buffer.size() - at));
            if (!mark) {
                at = buffer.size();
                continue;
            }
            at += static_cast<const char *>(mark) - from;
            const int next = byteAt(at + 1);
            if (next < 0)
                return scans;
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
                break;
            at += 2;
        }
    }
}

namespace {

bool decodeTo(const QByteArray &data, int scaleDenominator, bool firstCoefficientsOnly, RowSink &sink, QString *error,
    bool *damaged, qint64 memoryLimit, QString *damage)
{
    if (scaleDenominator != 1 && scaleDenominator != 2 && scaleDenominator != 4 && scaleDenominator != 8)
        scaleDenominator = 1;
    DecodeState state{};
    state.firstCoefficientsOnly = firstCoefficientsOnly;
    installErrorManager(state.errors, reinterpret_cast<jpeg_common_struct *>(&state.info));
    const long limit = long(qBound<qint64>(0, memoryLimit, qint64(std::numeric_limits<long>::max())));
    const bool ok = decodeInto(state, data, scaleDenominator, limit, sink);
    if (!ok && state.tooManyScans) {
        std::snprintf(state.errors.message, sizeof state.errors.message, "%s",
            msg(MessageId::ReasonTooManyScans, { kMaxScans }).toLocal8Bit().constData());
    } else if (!ok && state.errors.base.msg_code == JERR_NO_BACKING_STORE) {
        std::snprintf(state.errors.message, sizeof state.errors.message,
            "decoding it would take more than the %lld MB a photo may take", (long long)(memoryLimit >> 20));
    }
    jpeg_destroy_decompress(&state.info);
    if (damaged)
        *damaged = state.errors.damaged;
    if (damage)
        *damage = QString::fromLocal8Bit(state.errors.damage);
    if (!ok && error)
        *error = QString::fromLocal8Bit(state.errors.message);
    return ok;
}

// The whole picture, each row written straight into the image's memory.
class ImageSink final : public RowSink
{
public:
    bool start(const QSize &size, QImage::Format format) override
    {
        m_picture = QImage(size, format);
        return !m_picture.isNull();
    }
    uchar *rowBuffer(int y) override { return m_picture.scanLine(y); }
    void rowWritten(int) override { }
    void finish(const QColorSpace &colorSpace, int dotsPerMeterX, int dotsPerMeterY) override
    {
        if (colorSpace.isValid())
            m_picture.setColorSpace(colorSpace);
        if (dotsPerMeterX > 0 && dotsPerMeterY > 0) {
            m_picture.setDotsPerMeterX(dotsPerMeterX);
            m_picture.setDotsPerMeterY(dotsPerMeterY);
        }
    }
    QImage picture() const { return m_picture; }

private:
    QImage m_picture;
};

} // namespace

bool decode(const QByteArray &data, int scaleDenominator, RowSink &sink, QString *error, bool *damaged,
    qint64 memoryLimit, QString *damage)
{
    return decodeTo(data, scaleDenominator, false, sink, error, damaged, memoryLimit, damage);
}

QImage decode(
    const QByteArray &data, int scaleDenominator, QString *error, bool *damaged, qint64 memoryLimit, QString *damage)
{
    ImageSink sink;
    if (!decode(data, scaleDenominator, sink, error, damaged, memoryLimit, damage))
        return QImage();
    return sink.picture();
}

QImage decodeEighth(const QByteArray &data, QString *error, bool *damaged, qint64 memoryLimit)
{
    ImageSink sink;
    if (!decodeTo(firstCoefficientScans(data), 8, true, sink, error, damaged, memoryLimit, nullptr))
        return QImage();
    return sink.picture();
}

void limitScanBuffers(qint64 bytes)
{
    // libjpeg reads its limit from the environment each time a decoder is made.
    if (qEnvironmentVariableIsEmpty("JPEGMEM"))
        qputenv("JPEGMEM", QByteArray::number(qMax<qint64>(1, bytes / 1000)));
}

bool encode(const QImage &source, QIODevice *device, int quality, bool progressive, QString *error)
{
    QImage image = source;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_Grayscale8)
        image = image.convertToFormat(QImage::Format_RGB32);
    const QByteArray icc = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    EncodeState state{};
    installErrorManager(state.errors, reinterpret_cast<jpeg_common_struct *>(&state.info));
    const bool ok = encodeFrom(state, image, qBound(0, quality, 100), progressive, icc);
    jpeg_destroy_compress(&state.info);
    bool written = false;
    if (ok) {
        written = device->write(reinterpret_cast<const char *>(state.buffer), qint64(state.size)) == qint64(state.size);
        if (!written && error)
            *error = device->errorString();
    } else if (error) {
        *error = QString::fromLocal8Bit(state.errors.message);
    }
    std::free(state.buffer);
    return ok && written;
}

} // namespace JpegCodec
