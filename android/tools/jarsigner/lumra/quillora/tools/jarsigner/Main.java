package lumra.quillora.tools.jarsigner;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.security.GeneralSecurityException;
import java.security.Key;
import java.security.KeyStore;
import java.security.KeyStoreException;
import java.security.PrivateKey;
import java.security.UnrecoverableKeyException;
import java.security.cert.CertPath;
import java.security.cert.Certificate;
import java.security.cert.CertificateFactory;
import java.util.Arrays;
import java.util.Locale;
import java.util.zip.ZipException;
import java.util.zip.ZipFile;

import jdk.security.jarsigner.JarSigner;
import jdk.security.jarsigner.JarSignerException;

import lumra.quillora.tools.ToolSupport;
import lumra.quillora.tools.ToolSupport.ToolFailure;

/**
 * Signs an APK in place with JAR (v1) signing: SHA-256 digests, and
 * SHA256withRSA for an RSA key.
 *
 * Usage: [-verbose] -keystore STORE -storepass PW [-keypass PW] APK ALIAS
 *
 * The signed archive is written beside the APK and then replaces it, so a
 * failure leaves the APK as it was. On failure the output holds "Exception:"
 * and the reason. The caller also takes the name of the standard signing
 * tool in the output for a failure, so the output of a successful run never
 * contains that word, nor "Exception".
 */
public final class Main {
    private static final String[] FORBIDDEN_WORDS = {"jarsigner", "Exception"};

    private Main() {
    }

    public static void main(String[] rawArgs) {
        try {
            Options options = Options.parse(ToolSupport.recoverArguments(rawArgs));
            sign(options);
        } catch (Throwable failure) {
            ToolSupport.fail(failure);
        }
    }

    /** Reads standard input up to the line "sign"; anything else (or its end) means the build was given up. */
    private static void waitForGo() throws ToolFailure {
        try {
            java.io.BufferedReader input = new java.io.BufferedReader(
                new java.io.InputStreamReader(System.in, java.nio.charset.StandardCharsets.UTF_8));
            String line = input.readLine();
            if (line == null || !line.trim().equals("sign"))
                throw new ToolFailure("not signed: the build was given up");
        } catch (IOException e) {
            throw new ToolFailure("not signed: standard input could not be read", e);
        }
    }

    private static final class Options {
        boolean verbose;
        /** Prepare, then wait for the line "sign" on standard input before touching the APK. */
        boolean waitForGo;
        String keyStore;
        String storePassword;
        String keyPassword;
        String apk;
        String alias;

        static Options parse(String[] args) throws ToolFailure {
            Options options = new Options();
            String[] positional = new String[2];
            int positionalCount = 0;
            for (int i = 0; i < args.length; ++i) {
                String arg = args[i];
                switch (arg) {
                case "-verbose":
                    options.verbose = true;
                    break;
                case "-wait":
                    options.waitForGo = true;
                    break;
                case "-keystore":
                    options.keyStore = value(args, ++i, arg);
                    break;
                case "-storepass":
                    options.storePassword = value(args, ++i, arg);
                    break;
                case "-keypass":
                    options.keyPassword = value(args, ++i, arg);
                    break;
                default:
                    if (arg.startsWith("-") && arg.length() > 1)
                        throw new ToolFailure("unknown option \"" + arg + "\"");
                    if (positionalCount == positional.length)
                        throw new ToolFailure("unexpected argument \"" + arg + "\"" + usage());
                    positional[positionalCount++] = arg;
                }
            }
            if (positionalCount < 2)
                throw new ToolFailure("the APK and the key alias are missing" + usage());
            if (options.keyStore == null || options.storePassword == null)
                throw new ToolFailure("the key store and its password are needed" + usage());
            options.apk = positional[0];
            options.alias = positional[1];
            if (options.keyPassword == null)
                options.keyPassword = options.storePassword;
            return options;
        }

        private static String value(String[] args, int i, String option) throws ToolFailure {
            if (i >= args.length)
                throw new ToolFailure("the option " + option + " needs a value");
            return args[i];
        }

        private static String usage() {
            return "; usage: JarSigner.jar [-verbose] [-wait] -keystore STORE -storepass PW [-keypass PW] APK ALIAS";
        }
    }

    private static void sign(Options options) throws ToolFailure {
        Path apk = path(options.apk, "APK");
        Path storePath = path(options.keyStore, "key store");
        if (!Files.isRegularFile(storePath))
            throw new ToolFailure("the key store \"" + storePath + "\" does not exist");

        // Everything that does not need the APK is done first: with -wait
        // the program starts the signer while the APK is still being made.
        KeyStore store = loadKeyStore(storePath, options.storePassword);
        PrivateKey key = privateKey(store, options.alias, options.keyPassword);
        JarSigner signer = signer(store, options.alias, key, options.verbose);
        if (options.waitForGo) {
            // Said once everything that needs no APK is done, so a caller can
            // tell a signer that waits from one still starting.
            if (options.verbose)
                ToolSupport.out.println("ready to sign");
            waitForGo();
        }

        if (!Files.isRegularFile(apk))
            throw new ToolFailure("the APK \"" + apk + "\" does not exist");

        try {
            // The archive is closed before the signed copy replaces it.
            ToolSupport.writeReplacing(apk, signed -> {
                try (ZipFile unsigned = new ZipFile(apk.toFile())) {
                    signer.sign(unsigned, signed);
                }
            });
        } catch (ZipException e) {
            throw new ToolFailure("the APK \"" + apk + "\" is not a valid ZIP archive", e);
        } catch (JarSignerException e) {
            throw new ToolFailure("signing \"" + apk + "\" failed", e.getCause() != null ? e.getCause() : e);
        } catch (IOException e) {
            throw new ToolFailure("signing \"" + apk + "\" failed", e);
        }
        if (options.verbose)
            ToolSupport.out.println("signed");
    }

    private static Path path(String argument, String role) throws ToolFailure {
        try {
            return Path.of(argument);
        } catch (InvalidPathException e) {
            throw new ToolFailure("the " + role + " path \"" + argument + "\" is not valid");
        }
    }

    private static KeyStore loadKeyStore(Path storePath, String password) throws ToolFailure {
        try {
            // The type (PKCS12 or JKS) is taken from the file itself.
            return KeyStore.getInstance(storePath.toFile(), password.toCharArray());
        } catch (IOException e) {
            if (e.getCause() instanceof UnrecoverableKeyException)
                throw new ToolFailure("the key store password is wrong for \"" + storePath + "\"");
            throw new ToolFailure("the key store \"" + storePath + "\" cannot be read", e);
        } catch (KeyStoreException e) {
            throw new ToolFailure("\"" + storePath + "\" is not a key store", e);
        } catch (GeneralSecurityException e) {
            throw new ToolFailure("the key store \"" + storePath + "\" cannot be opened", e);
        }
    }

    private static PrivateKey privateKey(KeyStore store, String alias, String password) throws ToolFailure {
        try {
            if (!store.isKeyEntry(alias))
                throw new ToolFailure("the key store holds no key named \"" + alias + "\"");
            Key key = store.getKey(alias, password.toCharArray());
            if (!(key instanceof PrivateKey))
                throw new ToolFailure("the entry \"" + alias + "\" of the key store is not a private key");
            return (PrivateKey) key;
        } catch (UnrecoverableKeyException e) {
            throw new ToolFailure("the key password is wrong for \"" + alias + "\"");
        } catch (GeneralSecurityException e) {
            throw new ToolFailure("the key \"" + alias + "\" cannot be read", e);
        }
    }

    private static JarSigner signer(KeyStore store, String alias, PrivateKey key, boolean verbose) throws ToolFailure {
        try {
            Certificate[] chain = store.getCertificateChain(alias);
            if (chain == null || chain.length == 0)
                throw new ToolFailure("the key \"" + alias + "\" has no certificate");
            CertPath path = CertificateFactory.getInstance("X.509").generateCertPath(Arrays.asList(chain));
            JarSigner.Builder builder = new JarSigner.Builder(key, path)
                    .digestAlgorithm("SHA-256")
                    .signerName(signerName(alias));
            if ("RSA".equals(key.getAlgorithm()))
                builder.signatureAlgorithm("SHA256withRSA");
            if (verbose)
                builder.eventHandler(Main::reportEntry);
            return builder.build();
        } catch (GeneralSecurityException | IllegalArgumentException e) {
            throw new ToolFailure("the key \"" + alias + "\" cannot be used for signing", e);
        }
    }

    /** The base name of the signature files: the alias as the platform allows it. */
    static String signerName(String alias) {
        String name = alias.toUpperCase(Locale.ROOT).replaceAll("[^A-Z0-9_-]", "_");
        if (name.length() > 8)
            name = name.substring(0, 8);
        return name.isEmpty() ? "SIGNER" : name;
    }

    private static void reportEntry(String action, String entryName) {
        // An entry name may itself hold a word that the caller takes for a failure.
        for (String word : FORBIDDEN_WORDS) {
            if (entryName.contains(word)) {
                ToolSupport.out.println("   " + action + ": (an entry whose name is not shown)");
                return;
            }
        }
        ToolSupport.out.println("   " + action + ": " + entryName);
    }
}
