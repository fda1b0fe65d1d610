package lumra.quillora.tools.jarsigner;

import com.android.apksig.ApkSigner;
import com.android.apksig.apk.ApkFormatException;
import com.android.apksig.apk.MinSdkVersionException;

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
import java.security.cert.Certificate;
import java.security.cert.X509Certificate;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

import lumra.quillora.tools.ToolSupport;
import lumra.quillora.tools.ToolSupport.ToolFailure;

/**
 * Signs an APK with the APK signature schemes v1 (JAR signing), v2 and v3,
 * through the platform's own signing library (apksig), which also keeps the
 * archive's uncompressed entries aligned. The APK must be aligned already:
 * aligning a signed APK would break its v2 and v3 signatures. The digests
 * and algorithms follow the minimum API level that the APK's manifest
 * declares.
 *
 * Usage: [-verbose] [-wait] -keystore STORE -storepass PW [-keypass PW] [-out SIGNED] APK ALIAS
 *
 * "-storepass:env NAME" and "-keypass:env NAME" take a password from the
 * environment variable NAME instead: a command line can be read by every
 * user of the machine, an environment only by its own user.
 *
 * With -out the signed APK is written to SIGNED and APK stays as it is;
 * without, the signed APK replaces APK. Either way it is written beside its
 * target first and then takes its place, so a failure leaves every file as
 * it was. On failure the output holds "Exception:" and the reason. The caller
 * also takes the name of the standard JAR signing tool in the output for a
 * failure, so the output of a successful run never contains that word, nor
 * "Exception".
 */
public final class Main {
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
        /** Where the signed APK goes; null: over the APK itself. */
        String out;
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
                case "-storepass:env":
                    options.storePassword = fromEnvironment(value(args, ++i, arg));
                    break;
                case "-keypass:env":
                    options.keyPassword = fromEnvironment(value(args, ++i, arg));
                    break;
                case "-out":
                    options.out = value(args, ++i, arg);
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

        private static String fromEnvironment(String name) throws ToolFailure {
            String password = System.getenv(name);
            if (password == null)
                throw new ToolFailure("the environment variable " + name + " that should hold a password is not set");
            return password;
        }

        private static String usage() {
            return "; usage: JarSigner.jar [-verbose] [-wait] -keystore STORE -storepass PW [-keypass PW] [-out SIGNED]"
                    + " APK ALIAS";
        }
    }

    private static void sign(Options options) throws ToolFailure {
        Path apk = path(options.apk, "APK");
        Path target = options.out == null ? apk : path(options.out, "signed APK");
        Path storePath = path(options.keyStore, "key store");
        if (!Files.isRegularFile(storePath))
            throw new ToolFailure("the key store \"" + storePath + "\" does not exist");

        // Everything that does not need the APK is done first: with -wait
        // the program starts the signer while the APK is still being made.
        KeyStore store = loadKeyStore(storePath, options.storePassword);
        PrivateKey key = privateKey(store, options.alias, options.keyPassword);
        ApkSigner.SignerConfig signer = signerConfig(store, options.alias, key);
        if (options.waitForGo) {
            warmUp(signer);
            // Said once everything that needs no APK is done, so a caller can
            // tell a signer that waits from one still starting.
            if (options.verbose)
                ToolSupport.out.println("ready to sign");
            waitForGo();
        }

        if (!Files.isRegularFile(apk))
            throw new ToolFailure("the APK \"" + apk + "\" does not exist");
        if (Files.isDirectory(target))
            throw new ToolFailure("the signed APK \"" + target + "\" is a folder");

        try {
            // The input is read whole before the signed copy takes its place,
            // also when that place is the input's own.
            ToolSupport.writeReplacingFile(target, signed -> {
                try {
                    new ApkSigner.Builder(List.of(signer))
                            .setInputApk(apk.toFile())
                            .setOutputApk(signed.toFile())
                            .setV1SigningEnabled(true)
                            .setV2SigningEnabled(true)
                            .setV3SigningEnabled(true)
                            .setCreatedBy("Quillora")
                            .build()
                            .sign();
                } catch (ApkFormatException | GeneralSecurityException | RuntimeException e) {
                    throw new SigningFailure(e);
                }
            });
        } catch (SigningFailure e) {
            Throwable cause = e.getCause();
            if (cause instanceof MinSdkVersionException)
                throw new ToolFailure("the APK \"" + apk + "\" has a manifest that declares no usable minimum API level",
                        cause);
            if (cause instanceof ApkFormatException)
                throw new ToolFailure("the APK \"" + apk + "\" is not a valid APK", cause);
            throw new ToolFailure("signing \"" + apk + "\" failed", cause);
        } catch (IOException e) {
            throw new ToolFailure("signing \"" + apk + "\" failed", e);
        }
        if (options.verbose)
            ToolSupport.out.println("signed with the APK signature schemes v1, v2 and v3");
    }

    /**
     * Signs a tiny archive in memory, so that the signing library's classes
     * are loaded and its code has run once before the real APK is there. A
     * failure here is left to the real signing to meet and report.
     */
    private static void warmUp(ApkSigner.SignerConfig signer) {
        try {
            java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();
            try (java.util.zip.ZipOutputStream zip = new java.util.zip.ZipOutputStream(bytes)) {
                byte[] content = new byte[4096];
                java.util.zip.CRC32 crc = new java.util.zip.CRC32();
                crc.update(content);
                java.util.zip.ZipEntry stored = new java.util.zip.ZipEntry("assets/warm-up");
                stored.setMethod(java.util.zip.ZipEntry.STORED);
                stored.setSize(content.length);
                stored.setCrc(crc.getValue());
                zip.putNextEntry(stored);
                zip.write(content);
                zip.closeEntry();
                zip.putNextEntry(new java.util.zip.ZipEntry("warm-up.xml"));
                zip.write(content);
                zip.closeEntry();
            }
            new ApkSigner.Builder(List.of(signer))
                    .setInputApk(com.android.apksig.util.DataSources.asDataSource(
                            java.nio.ByteBuffer.wrap(bytes.toByteArray())))
                    .setOutputApk(com.android.apksig.util.DataSinks.newInMemoryDataSink())
                    .setMinSdkVersion(21)
                    .setV1SigningEnabled(true)
                    .setV2SigningEnabled(true)
                    .setV3SigningEnabled(true)
                    .build()
                    .sign();
        } catch (Exception e) {
            // the real signing says what is wrong
        }
    }

    /** A failure of the signing library, carried out of the writer as an I/O failure. */
    private static final class SigningFailure extends IOException {
        private static final long serialVersionUID = 1L;

        SigningFailure(Throwable cause) {
            super(cause);
        }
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

    private static ApkSigner.SignerConfig signerConfig(KeyStore store, String alias, PrivateKey key)
            throws ToolFailure {
        try {
            Certificate[] chain = store.getCertificateChain(alias);
            if (chain == null || chain.length == 0)
                throw new ToolFailure("the key \"" + alias + "\" has no certificate");
            List<X509Certificate> certificates = new ArrayList<>();
            for (Certificate certificate : chain) {
                if (!(certificate instanceof X509Certificate))
                    throw new ToolFailure("the key \"" + alias + "\" has a certificate that is not X.509");
                certificates.add((X509Certificate) certificate);
            }
            return new ApkSigner.SignerConfig.Builder(signerName(alias), key, certificates).build();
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
}
