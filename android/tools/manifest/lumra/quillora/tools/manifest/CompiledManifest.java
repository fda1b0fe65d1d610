package lumra.quillora.tools.manifest;

import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.Map;

import lumra.quillora.tools.ToolSupport.ToolFailure;

/**
 * A compiled (binary XML) Android manifest: the XML chunk header, the string
 * pool right after it, then the resource map and the element chunks. Only
 * the string pool is rebuilt; everything after it refers to strings by index,
 * so it is carried over byte for byte, and the pool keeps its order because
 * the resource map gives ids to its first entries.
 */
final class CompiledManifest {
    private static final int XML_TYPE = 0x0003;
    private static final int XML_HEADER_SIZE = 8;
    private static final int POOL_TYPE = 0x0001;
    private static final int POOL_HEADER_SIZE = 28;
    private static final int SORTED_FLAG = 0x1;
    private static final int UTF8_FLAG = 0x100;

    private final byte[] file;
    private final int poolStart;
    private final int poolSize;
    private final int stringCount;
    private final int styleCount;
    private final int flags;
    private final int stylesStart;
    /** Each string's encoded form (length prefix, text, terminator) as it lies in the pool. */
    private final byte[][] entries;

    CompiledManifest(byte[] file) throws ToolFailure {
        this.file = file;
        ByteBuffer in = ByteBuffer.wrap(file).order(ByteOrder.LITTLE_ENDIAN);
        if (file.length < XML_HEADER_SIZE + POOL_HEADER_SIZE)
            throw malformed("the file is too short");
        if (u16(in, 0) != XML_TYPE || u16(in, 2) != XML_HEADER_SIZE)
            throw malformed("the file does not start with a compiled XML header");
        if (u32(in, 4) != file.length)
            throw malformed("the size in its header is " + u32(in, 4) + ", the file has " + file.length + " bytes");

        poolStart = XML_HEADER_SIZE;
        if (u16(in, poolStart) != POOL_TYPE || u16(in, poolStart + 2) != POOL_HEADER_SIZE)
            throw malformed("no string pool follows the header");
        long size = u32(in, poolStart + 4);
        long count = u32(in, poolStart + 8);
        long styles = u32(in, poolStart + 12);
        flags = (int) u32(in, poolStart + 16);
        long stringsStart = u32(in, poolStart + 20);
        long stylesAt = u32(in, poolStart + 24);
        if (size < POOL_HEADER_SIZE || size % 4 != 0 || poolStart + size > file.length)
            throw malformed("the string pool's size " + size + " does not fit the file");
        long tables = POOL_HEADER_SIZE + 4 * (count + styles);
        if (tables > size)
            throw malformed("the string pool's " + count + " strings and " + styles + " styles do not fit its size");
        if (styles > count)
            throw malformed("the string pool has more styles than strings");
        poolSize = (int) size;
        stringCount = (int) count;
        styleCount = (int) styles;
        long stringsEnd = styleCount > 0 ? stylesAt : size;
        if (stringCount > 0 && (stringsStart < tables || stringsStart > stringsEnd || stringsEnd > size))
            throw malformed("the string data lies outside the string pool");
        if (styleCount > 0 && (stylesAt % 4 != 0 || stylesAt > size))
            throw malformed("the style data lies outside the string pool");
        stylesStart = (int) stylesAt;

        entries = new byte[stringCount][];
        boolean utf8 = (flags & UTF8_FLAG) != 0;
        for (int i = 0; i < stringCount; ++i) {
            long offset = u32(in, poolStart + POOL_HEADER_SIZE + 4 * i);
            long at = stringsStart + offset;
            if (offset >= stringsEnd - stringsStart)
                throw malformed("string " + i + " starts outside the string data");
            int length = utf8 ? utf8EntryLength(in, poolStart + (int) at, poolStart + (int) stringsEnd, i)
                              : utf16EntryLength(in, poolStart + (int) at, poolStart + (int) stringsEnd, i);
            entries[i] = new byte[length];
            System.arraycopy(file, poolStart + (int) at, entries[i], 0, length);
        }
    }

    boolean isUtf8() {
        return (flags & UTF8_FLAG) != 0;
    }

    int stringCount() {
        return stringCount;
    }

    /**
     * The file with the strings at the given indices replaced. Checks every
     * index and value before building anything, so a failure leaves no half
     * result.
     */
    byte[] withStrings(Map<Integer, String> replacements) throws ToolFailure {
        byte[][] newEntries = entries.clone();
        for (Map.Entry<Integer, String> replacement : replacements.entrySet()) {
            int index = replacement.getKey();
            if (index < 0 || index >= stringCount)
                throw new ToolFailure("string index " + index + " is out of range: the manifest has " + stringCount
                        + " strings (0 to " + (stringCount - 1) + ")");
            // A styled string's spans count characters of the old text.
            if (index < styleCount)
                throw new ToolFailure("string " + index + " carries style spans and cannot be replaced");
            newEntries[index] = isUtf8() ? encodeUtf8(replacement.getValue(), index) : encodeUtf16(replacement.getValue());
        }

        ByteArrayOutputStream data = new ByteArrayOutputStream();
        int[] offsets = new int[stringCount];
        for (int i = 0; i < stringCount; ++i) {
            offsets[i] = data.size();
            data.writeBytes(newEntries[i]);
        }
        while (data.size() % 4 != 0)
            data.write(0);
        long tables = POOL_HEADER_SIZE + 4L * (stringCount + styleCount);
        long newStringsStart = stringCount > 0 ? tables : 0;
        long styleBytes = styleCount > 0 ? poolSize - stylesStart : 0;
        long newStylesStart = styleCount > 0 ? tables + data.size() : 0;
        long newPoolSize = tables + data.size() + styleBytes;
        long newFileSize = (long) file.length - poolSize + newPoolSize;
        if (newFileSize > Integer.MAX_VALUE - 8)
            throw new ToolFailure("the rewritten manifest would be too large");

        ByteBuffer out = ByteBuffer.allocate((int) newFileSize).order(ByteOrder.LITTLE_ENDIAN);
        out.put(file, 0, poolStart);
        out.putInt(4, (int) newFileSize);
        out.putShort((short) POOL_TYPE).putShort((short) POOL_HEADER_SIZE).putInt((int) newPoolSize);
        out.putInt(stringCount).putInt(styleCount);
        // Replaced strings may break the order a sorted pool promises.
        out.putInt(replacements.isEmpty() ? flags : flags & ~SORTED_FLAG);
        out.putInt((int) newStringsStart).putInt((int) newStylesStart);
        for (int offset : offsets)
            out.putInt(offset);
        // Style offsets are relative to the style data, which moves as a whole.
        out.put(file, poolStart + POOL_HEADER_SIZE + 4 * stringCount, 4 * styleCount);
        out.put(data.toByteArray());
        if (styleCount > 0)
            out.put(file, poolStart + stylesStart, (int) styleBytes);
        out.put(file, poolStart + poolSize, file.length - poolStart - poolSize);
        return out.array();
    }

    private static byte[] encodeUtf16(String value) {
        int units = value.length();
        ByteBuffer out = ByteBuffer.allocate(4 + 2 * units + 2).order(ByteOrder.LITTLE_ENDIAN);
        if (units > 0x7FFF)
            out.putShort((short) (0x8000 | (units >>> 16))).putShort((short) (units & 0xFFFF));
        else
            out.putShort((short) units);
        for (int i = 0; i < units; ++i)
            out.putChar(value.charAt(i));
        out.putShort((short) 0);
        byte[] bytes = new byte[out.position()];
        out.flip().get(bytes);
        return bytes;
    }

    private static byte[] encodeUtf8(String value, int index) throws ToolFailure {
        byte[] text = value.getBytes(StandardCharsets.UTF_8);
        // Both lengths (UTF-16 units, then bytes) have at most two bytes of 15 bits.
        if (value.length() > 0x7FFF || text.length > 0x7FFF)
            throw new ToolFailure("the value for string " + index + " is too long for the manifest's UTF-8 string pool ("
                    + text.length + " bytes, at most 32767)");
        ByteArrayOutputStream out = new ByteArrayOutputStream(text.length + 5);
        writeUtf8Length(out, value.length());
        writeUtf8Length(out, text.length);
        out.writeBytes(text);
        out.write(0);
        return out.toByteArray();
    }

    private static void writeUtf8Length(ByteArrayOutputStream out, int length) {
        if (length > 0x7F)
            out.write(0x80 | (length >>> 8));
        out.write(length & 0xFF);
    }

    private static int utf16EntryLength(ByteBuffer in, int at, int end, int index) throws ToolFailure {
        if (at + 2 > end)
            throw malformedString(index);
        long units = u16(in, at);
        int header = 2;
        if ((units & 0x8000) != 0) {
            if (at + 4 > end)
                throw malformedString(index);
            units = ((units & 0x7FFF) << 16) | u16(in, at + 2);
            header = 4;
        }
        long length = header + 2 * units + 2;
        if (at + length > end)
            throw malformedString(index);
        return (int) length;
    }

    private static int utf8EntryLength(ByteBuffer in, int at, int end, int index) throws ToolFailure {
        // The length in UTF-16 units, then the length in bytes, each one or
        // two bytes; then the bytes and a terminating zero.
        int pos = at + utf8LengthField(in, at, end, index)[1];
        int[] bytes = utf8LengthField(in, pos, end, index);
        long entryEnd = (long) pos + bytes[1] + bytes[0] + 1;
        if (entryEnd > end)
            throw malformedString(index);
        return (int) (entryEnd - at);
    }

    /** The value of a UTF-8 pool length field at pos, and the field's own size. */
    private static int[] utf8LengthField(ByteBuffer in, int pos, int end, int index) throws ToolFailure {
        if (pos + 1 > end)
            throw malformedString(index);
        int first = in.get(pos) & 0xFF;
        if ((first & 0x80) == 0)
            return new int[] {first, 1};
        if (pos + 2 > end)
            throw malformedString(index);
        return new int[] {((first & 0x7F) << 8) | (in.get(pos + 1) & 0xFF), 2};
    }

    private static int u16(ByteBuffer in, int at) {
        return in.getShort(at) & 0xFFFF;
    }

    private static long u32(ByteBuffer in, int at) {
        return in.getInt(at) & 0xFFFFFFFFL;
    }

    private static ToolFailure malformed(String why) {
        return new ToolFailure("the manifest is not a valid compiled manifest: " + why);
    }

    private static ToolFailure malformedString(int index) {
        return malformed("string " + index + " runs past the string data");
    }
}
