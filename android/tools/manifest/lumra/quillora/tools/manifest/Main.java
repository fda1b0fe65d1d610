package lumra.quillora.tools.manifest;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.LinkedHashMap;
import java.util.Map;

import lumra.quillora.tools.ToolSupport;
import lumra.quillora.tools.ToolSupport.ToolFailure;

/**
 * Rewrites strings of a compiled AndroidManifest.xml by their index in its
 * string pool.
 *
 * Usage: IN_DIR OUT_DIR [VALUE INDEX]... [INDEX]
 *    or: IN_DIR OUT_DIR @FILE
 *
 * The second form reads the values and indexes from FILE, each ended by a
 * NUL byte, in UTF-8: a value (a label of any length) never has to fit on
 * a command line, whose single arguments the system caps at 128 KB.
 *
 * Reads IN_DIR/AndroidManifest.xml and writes OUT_DIR/AndroidManifest.xml.
 * The last position is optional: a lone trailing index has no value and is
 * ignored, and so is a trailing pair with an empty value when no lone index
 * follows it (an optional value passed on empty). Other empty values are
 * written as empty strings. Later pairs win over earlier ones for the same
 * index. On success nothing is printed; on failure "Exception: " and the
 * reason, and nothing is written.
 */
public final class Main {
    static final String MANIFEST = "AndroidManifest.xml";

    private Main() {
    }

    public static void main(String[] rawArgs) {
        try {
            run(ToolSupport.recoverArguments(rawArgs));
        } catch (Throwable failure) {
            ToolSupport.fail(failure);
        }
    }

    static void run(String[] args) throws ToolFailure {
        if (args.length < 2)
            throw new ToolFailure("usage: Manifest.jar IN_DIR OUT_DIR [VALUE INDEX]... [INDEX]");
        Path source = folder(args[0], "input").resolve(MANIFEST);
        Path outFolder = folder(args[1], "output");
        String[] pairs = Arrays.copyOfRange(args, 2, args.length);
        if (pairs.length == 1 && pairs[0].startsWith("@"))
            pairs = argumentsFromFile(pairs[0].substring(1));
        Map<Integer, String> replacements = replacements(pairs);

        byte[] bytes;
        try {
            bytes = Files.readAllBytes(source);
        } catch (NoSuchFileException e) {
            throw new ToolFailure("the manifest \"" + source + "\" does not exist");
        } catch (IOException | OutOfMemoryError e) {
            throw new ToolFailure("the manifest \"" + source + "\" cannot be read", e);
        }
        byte[] rewritten = new CompiledManifest(bytes).withStrings(replacements);
        writeReplacing(outFolder, rewritten);
    }

    private static Path folder(String argument, String role) throws ToolFailure {
        try {
            return Path.of(argument);
        } catch (InvalidPathException e) {
            throw new ToolFailure("the " + role + " folder \"" + argument + "\" is not a valid path");
        }
    }

    /** The arguments a file holds, each ended by a NUL byte, in strict UTF-8. */
    static String[] argumentsFromFile(String name) throws ToolFailure {
        byte[] raw;
        try {
            raw = Files.readAllBytes(Path.of(name));
        } catch (IOException | InvalidPathException | OutOfMemoryError e) {
            throw new ToolFailure("the arguments file \"" + name + "\" cannot be read", e);
        }
        List<String> all = new ArrayList<>();
        int start = 0;
        for (int i = 0; i < raw.length; ++i) {
            if (raw[i] != 0)
                continue;
            try {
                all.add(StandardCharsets.UTF_8.newDecoder()
                                .onMalformedInput(CodingErrorAction.REPORT)
                                .onUnmappableCharacter(CodingErrorAction.REPORT)
                                .decode(ByteBuffer.wrap(raw, start, i - start))
                                .toString());
            } catch (CharacterCodingException e) {
                throw new ToolFailure("the arguments file \"" + name + "\" is not UTF-8", e);
            }
            start = i + 1;
        }
        if (start != raw.length)
            throw new ToolFailure("the arguments file \"" + name + "\" ends in the middle of a value");
        return all.toArray(new String[0]);
    }

    /** The (value, index) pairs after the two folders, in order. */
    static Map<Integer, String> replacements(String[] pairs) throws ToolFailure {
        // The last position is optional: without a value it comes either as
        // a lone index or, when an empty value was passed on, as ("", index).
        boolean loneIndex = pairs.length % 2 == 1;
        int pairEnd = pairs.length;
        if (loneIndex) {
            index(pairs[pairs.length - 1]);
            --pairEnd;
        }
        Map<Integer, String> result = new LinkedHashMap<>();
        for (int i = 0; i < pairEnd; i += 2) {
            int index = index(pairs[i + 1]);
            boolean optionalAndEmpty = !loneIndex && i + 2 == pairEnd && pairs[i].isEmpty();
            if (!optionalAndEmpty)
                result.put(index, pairs[i]);
        }
        return result;
    }

    private static int index(String text) throws ToolFailure {
        if (!text.matches("[0-9]{1,9}"))
            throw new ToolFailure("\"" + text + "\" is not a string index");
        return Integer.parseInt(text);
    }

    private static void writeReplacing(Path outFolder, byte[] content) throws ToolFailure {
        if (!Files.isDirectory(outFolder))
            throw new ToolFailure("the output folder \"" + outFolder + "\" does not exist");
        try {
            ToolSupport.writeReplacing(outFolder.resolve(MANIFEST), out -> out.write(content));
        } catch (IOException e) {
            throw new ToolFailure("the manifest cannot be written to \"" + outFolder + "\"", e);
        }
    }
}
