package lumra.quillora.tools;

import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.Charset;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.List;

/**
 * What both tools share: the command line as the caller meant it, one output
 * stream, and the failure convention. The program judges a tool by its
 * output: a failure always prints "Exception" and the reason, and the tool
 * then exits with a non-zero code.
 */
public final class ToolSupport {
    private ToolSupport() {
    }

    /** A failure whose message is meant for the user. */
    public static final class ToolFailure extends Exception {
        private static final long serialVersionUID = 1L;

        public ToolFailure(String message) {
            super(message);
        }

        public ToolFailure(String message, Throwable cause) {
            super(message, cause);
        }
    }

    /** The one output stream of a tool: UTF-8 unless the platform's own encoding can carry every character. */
    public static final PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true, outputCharset());

    private static Charset outputCharset() {
        String nativeName = System.getProperty("native.encoding", "");
        try {
            Charset nativeCharset = Charset.forName(nativeName);
            // The C locale gives US-ASCII, which would turn names into question marks.
            if (!nativeCharset.equals(StandardCharsets.US_ASCII))
                return nativeCharset;
        } catch (RuntimeException e) {
            // an unknown name: fall through
        }
        return StandardCharsets.UTF_8;
    }

    /**
     * The arguments as the caller wrote them. Under a locale whose encoding is
     * ASCII (the C locale) the Java launcher turns every non-ASCII letter of
     * the arguments into question marks, so an application named "Été" would
     * be written as "??t??". On Linux the untouched bytes are still in
     * /proc/self/cmdline; the program always passes UTF-8 there.
     */
    public static String[] recoverArguments(String[] args) {
        if (StandardCharsets.UTF_8.name().equalsIgnoreCase(System.getProperty("sun.jnu.encoding", "")))
            return args;
        boolean damaged = false;
        for (String arg : args)
            damaged |= arg.indexOf('?') >= 0 || arg.indexOf('\uFFFD') >= 0;
        if (!damaged)
            return args;
        byte[] raw;
        try {
            raw = Files.readAllBytes(Path.of("/proc/self/cmdline"));
        } catch (IOException | RuntimeException e) {
            return args;
        }
        List<String> all = new ArrayList<>();
        int start = 0;
        for (int i = 0; i < raw.length; ++i) {
            if (raw[i] == 0) {
                String decoded = strictUtf8(raw, start, i - start);
                if (decoded == null)
                    return args;
                all.add(decoded);
                start = i + 1;
            }
        }
        if (all.size() < args.length)
            return args;
        String[] recovered = all.subList(all.size() - args.length, all.size()).toArray(new String[0]);
        // Only trust the raw copy when it lines up with what the launcher
        // gave: the same text with each non-ASCII byte as a question mark.
        for (int i = 0; i < args.length; ++i) {
            if (!asLauncherSees(recovered[i]).equals(args[i].replace('\uFFFD', '?')))
                return args;
        }
        return recovered;
    }

    private static String asLauncherSees(String text) {
        StringBuilder seen = new StringBuilder();
        for (byte b : text.getBytes(StandardCharsets.UTF_8))
            seen.append(b < 0 ? '?' : (char) b);
        return seen.toString();
    }

    private static String strictUtf8(byte[] bytes, int offset, int length) {
        try {
            return StandardCharsets.UTF_8.newDecoder()
                    .onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT)
                    .decode(ByteBuffer.wrap(bytes, offset, length))
                    .toString();
        } catch (CharacterCodingException e) {
            return null;
        }
    }

    /** Writes a file's content to a stream. */
    @FunctionalInterface
    public interface ContentWriter {
        void writeTo(OutputStream out) throws IOException;
    }

    /** Writes a file's content to a file that already exists (empty) at the given path. */
    @FunctionalInterface
    public interface FileWriter {
        void writeTo(Path file) throws IOException;
    }

    /**
     * Writes target through a temporary file in the same folder that then
     * replaces it, so a failure never leaves a partial file or a stray
     * temporary one behind. The new file gets the usual permissions for new
     * files (a temporary file would otherwise keep its owner-only ones).
     */
    public static void writeReplacing(Path target, ContentWriter content) throws IOException {
        writeReplacingFile(target, file -> {
            try (OutputStream stream = Files.newOutputStream(file, StandardOpenOption.WRITE,
                         StandardOpenOption.TRUNCATE_EXISTING)) {
                content.writeTo(stream);
            }
        });
    }

    /**
     * As writeReplacing, for a writer that opens the file itself (by its
     * path): the temporary file exists, empty, when the writer is called.
     */
    public static void writeReplacingFile(Path target, FileWriter writer) throws IOException {
        Path folder = target.toAbsolutePath().getParent();
        SecureRandom random = new SecureRandom();
        Path temporary = null;
        boolean made = false;
        while (!made) {
            temporary = folder.resolve(target.getFileName() + "." + Long.toUnsignedString(random.nextLong(), 36) + ".tmp");
            try {
                Files.newOutputStream(temporary, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE).close();
                made = true;
            } catch (FileAlreadyExistsException e) {
                // another name
            }
        }
        boolean done = false;
        try {
            writer.writeTo(temporary);
            try {
                Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            } catch (AtomicMoveNotSupportedException e) {
                Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING);
            }
            done = true;
        } finally {
            if (!done) {
                try {
                    Files.deleteIfExists(temporary);
                } catch (IOException e) {
                    // the original failure is the one to report
                }
            }
        }
    }

    /** Prints the failure as the program expects it and ends the tool. */
    public static void fail(Throwable failure) {
        String reason = failure instanceof ToolFailure ? failure.getMessage() : failure.toString();
        Throwable cause = failure.getCause();
        if (failure instanceof ToolFailure && cause != null)
            reason += " (" + cause + ")";
        out.println("Exception: " + reason);
        out.flush();
        System.exit(1);
    }
}
