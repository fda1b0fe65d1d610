/*
 * Tests where a built APK may be written and how it replaces what is there. ApkOutput::checkTarget
 * returns an empty string for an accepted path and otherwise a refusal message. placeBuiltPackage
 * judges the target again, as it is at that moment, before it writes, and follows links to the
 * file at their end. checkBuiltPackage looks inside an archive for the entries a package needs.
 * The data-driven slots build a temporary folder of inputs, links, a pipe and key stores, and
 * compare the answer with the msg() text. XDG_DATA_HOME and XDG_CACHE_HOME are pointed into that
 * folder so the user's key store and the work folder are made there. The last slots run the
 * command-line build as a separate process and inspect its exit code, its output and the files
 * around it.
 */
#include "apk/apkoutput.h"
#include "apk/defaultpublish.h"
#include "defaultkeystore.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/projectfile.h"
#include "project/wallpaper.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/paths.h"
#include "util/process.h"
#include "util/scratch.h"
#include "util/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

/*
 * Where a built APK may go, and that it replaces nothing but its target,
 * and that only when complete: the checks on their own, then the
 * command-line front end end to end with the real tools.
 */
namespace {

// Folder of the built programs, given at compile time; file names are appended to it directly, so
// it must end with a separator.
const QString kProgramDir = QStringLiteral(QUILLORA_PROGRAM_DIR);

/** An archive holding the named entries, each with a few bytes. */
QString makeArchive(const QString &path, const QStringList &entries)
{
    // The entries are first written as real files in a temporary folder because ZipWriter::addFile
    // takes a file on disk plus the name it gets in the archive; the folder lives until the
    // function returns, after commit.
    QTemporaryDir content;
    for (const QString &entry : entries)
        writeFile(content.filePath(entry), "data");
    ZipWriter writer(path);
    for (const QString &entry : entries)
        writer.addFile(content.filePath(entry), entry, ZipMethod::Deflate);
    writer.commit();
    // The path is handed back so a caller can make the archive and use it in one expression.
    return path;
}

ProcessResult runBuild(const QStringList &arguments)
{
    // The build runs with the system temporary folder as its working folder, so a relative output
    // it is given resolves there and not where the tests were started.
    return runAndCapture(kProgramDir + QStringLiteral("quillora-build"), arguments, QDir::tempPath());
}

} // namespace

class TestApkOutput : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    void refusedTargets_data()
    {
        // Each row pairs a target with the message it must be refused with. A relative target is
        // resolved in the fixture folder that refusedTargets makes.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("message");
        QTest::newRow("no name") << QString() << int(MessageId::ApkTargetNoName);
        QTest::newRow("blank name") << QStringLiteral("  ") << int(MessageId::ApkTargetNoName);
        QTest::newRow("a folder") << QStringLiteral("folder") << int(MessageId::ApkTargetIsFolder);
        // "new/" names a folder that does not exist yet; the trailing slash alone marks it as a
        // folder.
        QTest::newRow("a folder's name with a slash") << QStringLiteral("new/") << int(MessageId::ApkTargetIsFolder);
        QTest::newRow("the project") << QStringLiteral("trip.xml") << int(MessageId::ApkTargetIsInput);
        QTest::newRow("a photo") << QStringLiteral("photos/one.jpg") << int(MessageId::ApkTargetIsInput);
        // link.apk and the "another spelling" row reach an input by a path that differs from the
        // one in the inputs list, so the comparison must be on the file reached, not on the text.
        QTest::newRow("a link to the project") << QStringLiteral("link.apk") << int(MessageId::ApkTargetIsInput);
        QTest::newRow("a photo by another spelling")
            << QStringLiteral("photos/../photos/one.jpg") << int(MessageId::ApkTargetIsInput);
        QTest::newRow("the key store the program ships")
            << QStringLiteral("program/Resources/lumra.key") << int(MessageId::OutputIsKeyStore);
        QTest::newRow("a pipe") << QStringLiteral("pipe.apk") << int(MessageId::ApkTargetNotRegular);
        QTest::newRow("a dangling link") << QStringLiteral("dangling.apk") << int(MessageId::ApkTargetNotRegular);
        // Nobody can create files in /proc, whether the folder exists or has to be made under it.
        QTest::newRow("a folder nobody can write")
            << QStringLiteral("/proc/wallpaper.apk") << int(MessageId::ApkTargetFolderNotWritable);
        QTest::newRow("a folder to be made where nobody can write")
            << QStringLiteral("/proc/new/wallpaper.apk") << int(MessageId::ApkTargetFolderNotWritable);
        // The folder to be made would sit under trip.xml, which is a regular file, so it can never
        // be made.
        QTest::newRow("a folder to be made where a file is")
            << QStringLiteral("trip.xml/new.apk") << int(MessageId::ApkTargetFolderNotWritable);
    }
    void refusedTargets()
    {
        QFETCH(QString, target);
        QFETCH(int, message);
        QTemporaryDir dir;
        // Relative targets resolve against the current folder, so it is set to the fixture folder
        // here and set back to the temporary folder at the end.
        QDir::setCurrent(dir.path());
        writeFile(dir.filePath(QStringLiteral("trip.xml")), "<project/>");
        writeFile(dir.filePath(QStringLiteral("photos/one.jpg")), "jpeg");
        QDir().mkpath(dir.filePath(QStringLiteral("folder")));
        // link.apk leads to the project file, one of the inputs.
        QFile::link(dir.filePath(QStringLiteral("trip.xml")), dir.filePath(QStringLiteral("link.apk")));
        // Nothing named "gone" is ever made, so dangling.apk is a link that leads nowhere.
        QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling.apk")));
        // A named pipe is neither a regular file nor a folder; mode 0600 lets only the owner read
        // and write it.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.apk"))).constData(), 0600), 0);
        const QStringList inputs{ dir.filePath(QStringLiteral("trip.xml")),
            dir.filePath(QStringLiteral("photos/one.jpg")) };
        // The program folder checked against is the one handed in: here one
        // that ships a key store.
        const QString program = dir.filePath(QStringLiteral("program/"));
        // The key store is written where the program folder ships it. The row for it names the
        // file by a literal path, so that row matches only while these two constants spell that
        // path.
        writeFile(program + QLatin1String(DefaultKeyStore::folder) + QLatin1String(DefaultKeyStore::fileName), "key");

        // An empty answer means the target was accepted; any text is the reason it was refused.
        const QString answer = ApkOutput::checkTarget(target, inputs, program);
        QVERIFY2(!answer.isEmpty(), "the target was accepted");
        // Only the part of the message before its first %s is compared, because the rest holds the
        // path in whatever form checkTarget reports it; for a message "X %s Y" the start is "X ".
        const QString expectedStart = msg(message).section(QStringLiteral("%s"), 0, 0);
        QVERIFY2(answer.startsWith(expectedStart), qPrintable(answer));
        // The current folder is set back before dir removes the folder it points to.
        QDir::setCurrent(QDir::tempPath());
    }

    // The program's own files are refused as outputs, whether they exist yet
    // or not and by whatever path: the user's signing key, and any place in
    // the work folder, which every start empties.
    void programFilesAreRefused_data()
    {
        // The targets are tokens, because the real paths of the key store and the work folder are
        // known only once the environment is set in the test.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("message");
        QTest::newRow("the signing key") << "KEY" << int(MessageId::OutputIsKeyStore);
        QTest::newRow("the signing key before it is made") << "KEY-NOT-MADE" << int(MessageId::OutputIsKeyStore);
        QTest::newRow("the signing key through a link to its folder")
            << "LINK-TO-KEY-FOLDER/lumra.key" << int(MessageId::OutputIsKeyStore);
        QTest::newRow("a file in the work folder") << "SCRATCH/wallpaper.apk" << int(MessageId::OutputInWorkFolder);
        QTest::newRow("a new folder in the work folder")
            << "SCRATCH/out/wallpaper.apk" << int(MessageId::OutputInWorkFolder);
        QTest::newRow("the work folder through a link")
            << "LINK-TO-SCRATCH/x.apk" << int(MessageId::OutputInWorkFolder);
    }
    void programFilesAreRefused()
    {
        QFETCH(QString, target);
        QFETCH(int, message);
        QTemporaryDir dir;
        // The user's data and cache folders are pointed into dir, so the user's key store and the
        // work folder are made there and not in the real home folder.
        ScopedEnvironment folders{ { "XDG_DATA_HOME", dir.filePath(QStringLiteral("data")) },
            { "XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")) } };
        const QString keyStore = DefaultPublish::userKeyStore();
        // For the not-made row no key store is written, so the refusal must come from the path
        // alone.
        if (target != QLatin1String("KEY-NOT-MADE"))
            writeFile(keyStore, "the user's key");
        // The work folder has to exist before links to it can be made and before its path is read.
        QVERIFY(!openScratchFolder().isEmpty());
        // A link to the key store's folder gives a second spelling of the key's path.
        QVERIFY(QFile::link(extractFilePath(keyStore), dir.filePath(QStringLiteral("key-folder"))));
        QVERIFY(QFile::link(getScratchFolder(), dir.filePath(QStringLiteral("scratch"))));
        // The order of the replacements matters: the longer tokens that contain KEY or SCRATCH go
        // first. If plain KEY went first, "KEY-NOT-MADE" would become the key path followed by
        // "-NOT-MADE", and "LINK-TO-KEY-FOLDER" would be broken. The work folder's path goes
        // through removeTrailingBackslash because the token is followed by its own '/'.
        target.replace(QStringLiteral("LINK-TO-KEY-FOLDER"), dir.filePath(QStringLiteral("key-folder")))
            .replace(QStringLiteral("LINK-TO-SCRATCH"), dir.filePath(QStringLiteral("scratch")))
            .replace(QStringLiteral("KEY-NOT-MADE"), keyStore)
            .replace(QStringLiteral("KEY"), keyStore)
            .replace(QStringLiteral("SCRATCH"), removeTrailingBackslash(getScratchFolder()));
        // With an empty inputs list, only the program's own files can cause these refusals.
        const QString answer = ApkOutput::checkTarget(target, {}, kProgramDir);
        // The whole message is compared, holding the target as an absolute path in native
        // separators. absoluteFilePath does not resolve links, so for a link row the message names
        // the link as given, not where it leads.
        QCOMPARE(answer, msg(message, { QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()) }));
    }

    void acceptedTargets()
    {
        QTemporaryDir dir;
        // An existing regular file is an accepted target: it is what a rebuild replaces.
        writeFile(dir.filePath(QStringLiteral("old.apk")), "an older build");
        // The input is listed but never written; it only has to differ from the targets.
        const QStringList inputs{ dir.filePath(QStringLiteral("trip.xml")) };
        QCOMPARE(ApkOutput::checkTarget(dir.filePath(QStringLiteral("old.apk")), inputs, kProgramDir), QString());
        // Folders that do not exist yet are accepted, and made only when the
        // package is placed: a build that fails leaves nothing behind, and
        // the write probe neither.
        const QString nested = dir.filePath(QStringLiteral("out/2026/new.apk"));
        // Neither out nor out/2026 exists, and the target is still accepted.
        QCOMPARE(ApkOutput::checkTarget(nested, inputs, kProgramDir), QString());
        // Hidden entries are listed too, so a folder or a dot-named probe file left by checkTarget
        // would show here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{ QStringLiteral("old.apk") });
        writeFile(dir.filePath(QStringLiteral("built.apk")), "the new build");
        // Placing makes the missing folders and writes the built package at the nested target.
        QCOMPARE(ApkOutput::placeBuiltPackage(dir.filePath(QStringLiteral("built.apk")), nested, inputs, kProgramDir),
            QString());
        QCOMPARE(readFile(nested), QByteArray("the new build"));
    }

    void builtPackageChecks_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("missing");
        // Only this row has both AndroidManifest.xml and classes.dex; the other two rows show that
        // each of them is required on its own. assets/images.xml rides along without being
        // checked.
        QTest::newRow("complete") << QStringList{ "AndroidManifest.xml", "classes.dex", "assets/images.xml" }
                                  << QString();
        QTest::newRow("no manifest") << QStringList{ "classes.dex" } << QStringLiteral("AndroidManifest.xml");
        QTest::newRow("no class file") << QStringList{ "AndroidManifest.xml" } << QStringLiteral("classes.dex");
    }
    void builtPackageChecks()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, missing);
        QTemporaryDir dir;
        const QString apk = makeArchive(dir.filePath(QStringLiteral("built.apk")), entries);
        const QString answer = ApkOutput::checkBuiltPackage(apk);
        if (missing.isEmpty())
            QCOMPARE(answer, QString());
        else
            QVERIFY2(answer.contains(missing), qPrintable(answer));
    }

    void notAnArchiveIsIncomplete()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("built.apk")), "not an archive");
        // A file that cannot be opened as an archive must give a non-empty answer, just as a
        // package with an entry missing does.
        QVERIFY(!ApkOutput::checkBuiltPackage(dir.filePath(QStringLiteral("built.apk"))).isEmpty());
    }

    void placingReplacesOnlyWhenComplete()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("wallpaper.apk"));
        writeFile(target, "the build of last week");
        writeFile(dir.filePath(QStringLiteral("built.apk")), "the new build");

        // A source that cannot be read leaves the old file as it was.
        QVERIFY(!ApkOutput::placeBuiltPackage(dir.filePath(QStringLiteral("missing.apk")), target, {}, kProgramDir)
                     .isEmpty());
        // The failed placing left the earlier build byte for byte.
        QCOMPARE(readFile(target), QByteArray("the build of last week"));

        QCOMPARE(ApkOutput::placeBuiltPackage(dir.filePath(QStringLiteral("built.apk")), target, {}, kProgramDir),
            QString());
        QCOMPARE(readFile(target), QByteArray("the new build"));
        // Hidden files are counted too, so a dot-named temporary file left beside the target would
        // change the count of two.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void placingThroughALinkKeepsTheLink()
    {
        QTemporaryDir dir;
        // The real file sits in a subfolder, so the link's path and the file's path differ.
        writeFile(dir.filePath(QStringLiteral("real/wallpaper.apk")), "old");
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("real/wallpaper.apk")), dir.filePath(QStringLiteral("link.apk"))));
        writeFile(dir.filePath(QStringLiteral("built.apk")), "new");
        QCOMPARE(ApkOutput::placeBuiltPackage(dir.filePath(QStringLiteral("built.apk")),
                     dir.filePath(QStringLiteral("link.apk")), {}, kProgramDir),
            QString());
        // The link itself stays a link and is not replaced by a regular file.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.apk"))).isSymLink());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("real/wallpaper.apk"))), QByteArray("new"));

        // Through a link to a link: every link stays, the file at the end is written.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("link.apk")), dir.filePath(QStringLiteral("outer.apk"))));
        writeFile(dir.filePath(QStringLiteral("built.apk")), "newer");
        QCOMPARE(ApkOutput::placeBuiltPackage(dir.filePath(QStringLiteral("built.apk")),
                     dir.filePath(QStringLiteral("outer.apk")), {}, kProgramDir),
            QString());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("outer.apk"))).isSymLink());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.apk"))).isSymLink());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("real/wallpaper.apk"))), QByteArray("newer"));
    }

    // A target that passed the check when the build began may have become
    // a link to the key store, a photo, the project or the work folder by
    // the time the APK is placed: placing judges it again and writes nothing.
    void placingJudgesTheTargetAsItIsNow_data()
    {
        // linkedTo is a token that picks the file the target's link will lead to.
        QTest::addColumn<QString>("linkedTo");
        QTest::addColumn<int>("message");
        QTest::newRow("the signing key") << "KEY" << int(MessageId::OutputIsKeyStore);
        QTest::newRow("a photo") << "PHOTO" << int(MessageId::ApkTargetIsInput);
        QTest::newRow("the project") << "PROJECT" << int(MessageId::ApkTargetIsInput);
        QTest::newRow("the work folder") << "SCRATCH" << int(MessageId::OutputInWorkFolder);
    }
    void placingJudgesTheTargetAsItIsNow()
    {
        QFETCH(QString, linkedTo);
        QFETCH(int, message);
        QTemporaryDir dir;
        ScopedEnvironment folders{ { "XDG_DATA_HOME", dir.filePath(QStringLiteral("data")) },
            { "XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")) } };
        writeFile(DefaultPublish::userKeyStore(), "the user's key");
        QVERIFY(!openScratchFolder().isEmpty());
        const QString photo = dir.filePath(QStringLiteral("one.jpg"));
        const QString project = dir.filePath(QStringLiteral("trip.xml"));
        writeFile(photo, "jpeg");
        writeFile(project, "<project/>");
        const QStringList inputs{ project, photo };
        const QString target = dir.filePath(QStringLiteral("out/trip.apk"));
        // At check time out/trip.apk does not exist, so it is accepted.
        QCOMPARE(ApkOutput::checkTarget(target, inputs, kProgramDir), QString());

        // For the work folder the victim is a new name inside it, so the link made below leads to
        // a file that does not exist yet and that placing must not create.
        const QString victim = linkedTo == QLatin1String("KEY") ? DefaultPublish::userKeyStore()
            : linkedTo == QLatin1String("PHOTO")                ? photo
            : linkedTo == QLatin1String("PROJECT")              ? project
                                                                : getScratchFolder() + QStringLiteral("planted.apk");
        // The victim's content is kept, to prove after placing that nothing was written to it.
        const QByteArray before = readFile(victim);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
        // The link is made only after the check passed, which is the change between check and
        // placing that this slot is about.
        QVERIFY(QFile::link(victim, target));
        writeFile(dir.filePath(QStringLiteral("built.apk")), "the new build");
        const QString answer =
            ApkOutput::placeBuiltPackage(dir.filePath(QStringLiteral("built.apk")), target, inputs, kProgramDir);
        // As in refusedTargets, only the message text before its first %s is compared.
        QVERIFY2(answer.startsWith(msg(message).section(QStringLiteral("%s"), 0, 0)), qPrintable(answer));
        QCOMPARE(readFile(victim), before);
        // The refused target stays the link it was, not a regular file put in its place.
        QVERIFY(QFileInfo(target).isSymLink());
    }

    // A link another user put where the output goes (in a shared folder
    // such as /tmp) could lead to any file of the user's: neither the check
    // nor the placing follows it. Making a link of another user's takes root.
    void linkOfAnotherUserIsNotFollowed()
    {
        // getpwnam looks up the account by name; it gives null when there is no such user.
        const passwd *other = ::getpwnam("quillora-test");
        if (::geteuid() != 0 || !other)
            QSKIP("making a link that another user owns takes root and the user quillora-test");
        QTemporaryDir dir;
        const QString thesis = dir.filePath(QStringLiteral("thesis.pdf"));
        writeFile(thesis, "three years of work");
        const QString target = dir.filePath(QStringLiteral("shared/trip.apk"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("shared"))));
        QVERIFY(QFile::link(thesis, target));
        // lchown changes the owner of the link itself, not of the file it leads to; giving a file
        // to another user needs root.
        QCOMPARE(::lchown(QFile::encodeName(target).constData(), other->pw_uid, other->pw_gid), 0);
        // The message names the link by its path as given, in native separators.
        const QString refusal = msg(MessageId::OutputLinkOfOtherUser, { QDir::toNativeSeparators(target) });
        // Without this, an empty message and an empty answer would compare equal, and the slot
        // would pass for the wrong reason.
        QVERIFY(!refusal.isEmpty());
        // The check and the placing must give the same refusal for the same link.
        QCOMPARE(ApkOutput::checkTarget(target, {}, kProgramDir), refusal);
        writeFile(dir.filePath(QStringLiteral("built.apk")), "the new build");
        QCOMPARE(
            ApkOutput::placeBuiltPackage(dir.filePath(QStringLiteral("built.apk")), target, {}, kProgramDir), refusal);
        // The file the link leads to is unchanged.
        QCOMPARE(readFile(thesis), QByteArray("three years of work"));
    }

    // The command-line front end: bad outputs are refused before anything
    // is built, with the reason, and the inputs stay as they were.
    void commandLineRefusesBadOutputs_data()
    {
        QTest::addColumn<QString>("output");
        QTest::newRow("the project itself") << QStringLiteral("trip.xml");
        QTest::newRow("one of its photos") << QStringLiteral("one.jpg");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("an empty name") << QString();
        QTest::newRow("an unwritable folder") << QStringLiteral("/proc/trip.apk");
        QTest::newRow("the signing key") << QStringLiteral("KEY");
    }
    void commandLineRefusesBadOutputs()
    {
        QFETCH(QString, output);
        QTemporaryDir dir;
        const QString project = writeProject(dir);
        QDir().mkpath(dir.filePath(QStringLiteral("folder")));
        const QByteArray projectBefore = readFile(project);
        const QByteArray photoBefore = readFile(dir.filePath(QStringLiteral("one.jpg")));
        // Empty and absolute outputs are used as they are; any other output is made relative to
        // dir.
        QString target = output.isEmpty() || output.startsWith(QLatin1Char('/')) ? output : dir.filePath(output);
        // The user's signing key, as the command-line build finds it: in a
        // data folder of this test's own.
        ScopedEnvironment folders{ { "XDG_DATA_HOME", dir.filePath(QStringLiteral("data")) } };
        const QString keyStore = DefaultPublish::userKeyStore();
        writeFile(keyStore, "the user's key");
        // The KEY row can only be resolved here, once XDG_DATA_HOME points at dir and the key
        // store's path follows from it.
        if (output == QLatin1String("KEY"))
            target = keyStore;
        const QByteArray keyBefore = readFile(keyStore);

        const ProcessResult result = runBuild({ project, QStringLiteral("-o"), target });
        // Exit code 1 is the refusal.
        QCOMPARE(result.exitCode, 1u);
        // Refused before the build: not one progress line.
        QVERIFY2(!result.output.contains(msg(MessageId::ManifestWritten)), qPrintable(result.output));
        // "Written" starts the line the build prints on success, so its absence shows that nothing
        // was placed.
        QVERIFY2(!result.output.contains(QStringLiteral("Written")), qPrintable(result.output));
        QCOMPARE(readFile(project), projectBefore);
        QCOMPARE(readFile(dir.filePath(QStringLiteral("one.jpg"))), photoBefore);
        // The project, its photo and the user's key are compared with their content from before
        // the run.
        QCOMPARE(readFile(keyStore), keyBefore);
    }

    void commandLineWritesACompleteApk()
    {
        QTemporaryDir dir;
        const QString project = writeProject(dir);
        const QString apk = dir.filePath(QStringLiteral("out/trip.apk"));
        // An older build already lies at the target, so the run must replace it; the out folder
        // exists because this file was written into it.
        writeFile(apk, "an older build");
        const ProcessResult result = runBuild({ project, QStringLiteral("-o"), apk });
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
        // The success line names the APK by its path in native separators.
        QVERIFY2(result.output.contains(QStringLiteral("Written: ") + QDir::toNativeSeparators(apk)),
            qPrintable(result.output));
        QCOMPARE(ApkOutput::checkBuiltPackage(apk), QString());
        // aapt dump badging prints the package name and version code from the manifest; the name
        // ending in CLITEST and the version code 7 come from writeProject.
        const ProcessResult badging = runAndCapture(
            QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), apk }, dir.path());
        QVERIFY2(badging.output.contains(QStringLiteral("package: name='com.lumra.wallpaper.CLITEST' versionCode='7'")),
            qPrintable(badging.output));
        // apksigner verify exits with 0 only when the signatures check out.
        const ProcessResult verify =
            runAndCapture(QStringLiteral("apksigner"), { QStringLiteral("verify"), apk }, dir.path());
        QVERIFY2(verify.exitCode == 0, qPrintable(verify.output));
        // Nothing but the APK was written beside it.
        QCOMPARE(
            QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList{ "trip.apk" });
    }

    void commandLineFailureKeepsTheOldApk()
    {
        QTemporaryDir dir;
        const QString project = writeProject(dir);
        // With both photos gone, bad.jpg is the only photo the project lists.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("one.jpg"))));
        QFile::remove(dir.filePath(QStringLiteral("two.png")));
        // The content is text, not image data, so converting it fails.
        writeFile(dir.filePath(QStringLiteral("bad.jpg")), "not a photo");
        // A project whose only photo cannot be converted fails the build.
        WallpaperIdentity settings;
        settings.packageName = QStringLiteral("CLITEST");
        ImageInfoList images;
        images.addImage(dir.filePath(QStringLiteral("bad.jpg")));
        // The project file is written again, naming only bad.jpg.
        writeProjectFile(project, settings, images);
        const QString apk = dir.filePath(QStringLiteral("trip.apk"));
        writeFile(apk, "an older build");
        const ProcessResult result = runBuild({ project, QStringLiteral("-o"), apk });
        QCOMPARE(result.exitCode, 1u);
        // The failed build left the earlier APK byte for byte.
        QCOMPARE(readFile(apk), QByteArray("an older build"));
    }

private:
    /** A project of two small photos beside it. */
    static QString writeProject(const QTemporaryDir &dir)
    {
        // A 64 × 48 image with one flat colour, saved as a JPEG of quality 90 and again, in blue,
        // as a PNG; the format comes from each file's suffix.
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(QColor(200, 120, 40));
        photo.save(dir.filePath(QStringLiteral("one.jpg")), nullptr, 90);
        photo.fill(Qt::blue);
        photo.save(dir.filePath(QStringLiteral("two.png")));
        WallpaperIdentity settings;
        settings.label = QStringLiteral("Trip");
        settings.packageName = QStringLiteral("CLITEST");
        // The version code 7 is what commandLineWritesACompleteApk expects aapt to report.
        settings.versionCode = 7;
        ImageInfoList images;
        images.addImage(dir.filePath(QStringLiteral("one.jpg")));
        images.addImage(dir.filePath(QStringLiteral("two.png")));
        const QString project = dir.filePath(QStringLiteral("trip.xml"));
        writeProjectFile(project, settings, images);
        return project;
    }
};

QUILLORA_TEST_CLASS(TestApkOutput)
#include "tst_apkoutput.moc"
