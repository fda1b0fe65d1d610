/*
 * Tests that project files written by writeProjectFile read back through readProjectFile, and what
 * the reader does with odd input. It checks the XML layout, including CDATA values in a fixed
 * config order and each photo's path kept as the text of its entry. It checks how out-of-range
 * framing attributes and phone settings are corrected and reported, how config values are read,
 * and that unreadable files raise QuilloraError without touching the caller's identity. It also
 * checks that failed or disk-full writes keep the old file. The helpers make image files on disk,
 * fill every identity field, and build framings and one-photo projects for the data-driven rows.
 */
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/projectfile.h"
#include "project/wallpaper.h"
#include "project/xmlhelper.h"
#include "smallvolume.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Registers PhotoFraming with Qt's meta-type system, which QTest::addColumn<PhotoFraming> needs
// before framings can be passed as test data.
Q_DECLARE_METATYPE(PhotoFraming)

namespace {

// The exact order of config children in a written file. roundTrip compares the tag names to this
// list as a whole, so a field added to the writer must be added here in the same position.
const QStringList kConfigOrder{ "ApplicationName", "VersionCode", "VersionName", "packageName", "PackagePrefix",
    "ApplicationIcon", "applicationType", "keyStorePath", "newKeyStorePath", "apkPath", "admobPublishId",
    "proposeFraming", "phoneInterval", "phoneShuffle", "phoneFade", "phonePan", "phoneDim" };

// Makes a small file at path so the reader finds the image on disk. A failing QVERIFY here records
// the failure and returns only from this helper.
void touch(const QString &path)
{
    // Image names such as "Фото/b.jpg" lie in subfolders, so the parent folder is created first.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("image");
}

// Gives every identity field a non-default, mostly non-ASCII value, with marker mixed into several
// of them. Two identities filled with different markers differ, so a read that leaves any field
// unassigned shows up as a mismatch.
void fillAll(WallpaperIdentity &identity, const QString &marker)
{
    identity.label = QStringLiteral("Été ") + marker;
    identity.versionCode = 42;
    identity.versionName = QStringLiteral("4.2-β");
    identity.packageName = QStringLiteral("pkg") + marker;
    identity.packagePrefix = QStringLiteral("org.example.") + marker;
    identity.icon = QStringLiteral("/icons/иконка.png");
    identity.type = -7;
    identity.keyStorePath = QStringLiteral("/keys/鍵.key");
    identity.newKeyStorePath = QStringLiteral("/keys/new ") + marker;
    identity.apkPath = QStringLiteral("/out/app.apk");
    identity.admobPublishId = QStringLiteral("pub-") + marker;
    identity.proposeFraming = 1;
    // None of the phone's settings at its default.
    identity.phone.setValue("interval", -1);
    identity.phone.setValue("shuffle", 1);
    identity.phone.setValue("fade", 0);
    identity.phone.setValue("pan", 0);
    identity.phone.setValue("dim", 40);
}

// Builds the framing the reader is expected to produce for the given attributes.
PhotoFraming framed(double x, double y, FramingFit fit, const QColor &bars, int seconds)
{
    PhotoFraming framing;
    framing.focusX = x;
    framing.focusY = y;
    framing.fit = fit;
    // An invalid QColor() matches what bars="blur" and every rejected colour read as in the data
    // rows.
    framing.barColour = bars;
    // A value of 0 is what seconds="0", negative times and non-integer times read as.
    framing.seconds = seconds;
    // As a file without focusBy says: a focus away from the middle is the user's.
    framing.focusSource = framing.isCentred() ? FocusSource::Unset : FocusSource::User;
    return framing;
}

// A project of one photo "a.jpg" whose entry holds framingXml.
QByteArray framedProject(const QByteArray &config, const QByteArray &framingXml)
{
    // The framing XML follows the path's CDATA inside the same imageInfo, so the path stays the
    // entry's text. With both arguments empty, this is a minimal one-photo project.
    return "<project><config>" + config + "</config><wallpapers><imageInfo><![CDATA[a.jpg]]>" + framingXml
        + "</imageInfo></wallpapers></project>";
}

} // namespace

// Each private slot is a test; each slot ending in _data supplies the rows for the slot of the
// same name without the suffix.
class TestProjectFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Writes a fully filled identity and four photos, checks the XML layout, then reads the file
    // back into a differently filled identity and compares everything.
    void roundTrip()
    {
        QTemporaryDir dir;
        QStringList images;
        // The first and last names are the same, so the read list must keep duplicates and their
        // order.
        for (const char *name : { "Фото/b.jpg", "写真 1.png", "a.jpg", "Фото/b.jpg" }) {
            images << dir.filePath(QString::fromUtf8(name));
            touch(images.last());
        }
        ImageInfoList list;
        for (const QString &image : images)
            list.addImage(image);
        // Framed entries beside plain ones, each part of the framing apart.
        list.getImage(0).setFraming(framed(0, 1, FramingFit::Fill, QColor(), 0));
        list.getImage(1).setFraming(framed(0.5, 0.5, FramingFit::Fit, QColor(0x12, 0xab, 0xef), 0));
        // 86400 seconds is the one-day maximum, and 0.123456 has more digits than the file keeps.
        list.getImage(3).setFraming(framed(0.123456, 0.75, FramingFit::Fit, QColor(), 86400));
        // Who placed the focus: the program, or the user even at the middle.
        list.getImage(2).setFraming(PhotoFraming().withProposedFocus(QPointF(0.25, 0.75)));
        // A local copy is changed and set back, so entry 1 keeps its colour and fit but gets the
        // user as focus source.
        PhotoFraming userCentre = list.getImage(1).framing();
        userCentre.focusSource = FocusSource::User;
        list.getImage(1).setFraming(userCentre);

        WallpaperIdentity written;
        fillAll(written, QStringLiteral("Ω"));
        const QString path = dir.filePath(QStringLiteral("Sommer ü.xml"));
        // Any failure here throws QuilloraError, which fails the test.
        writeProjectFile(path, written, list);

        // The file's shape: "project" holding "config" (CDATA values) then "wallpapers".
        QDomDocument doc;
        QVERIFY(doc.setContent(readFile(path)));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("project"));
        QCOMPARE(root.firstChildElement().tagName(), QStringLiteral("config"));
        QCOMPARE(root.lastChildElement().tagName(), QStringLiteral("wallpapers"));
        QStringList names;
        // Each config child must hold exactly one CDATA node, never plain text or extra children.
        for (QDomElement e = root.firstChildElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            names << e.tagName();
            QCOMPARE(e.childNodes().count(), 1);
            QVERIFY(e.firstChild().isCDATASection());
        }
        QCOMPARE(names, kConfigOrder);
        // The version code is written as decimal text.
        QCOMPARE(
            XmlHelper::getValueOfChild(root.firstChildElement(), QStringLiteral("VersionCode")), QStringLiteral("42"));

        WallpaperIdentity read;
        // The "old" marker makes every field differ from written, so read == written proves each
        // field came from the file.
        fillAll(read, QStringLiteral("old"));
        QStringList corrected;
        const ImageInfoList loaded = readProjectFile(path, read, nullptr, &corrected);
        QCOMPARE(loaded.imagePaths(), images);
        QVERIFY(read == written);
        // An empty list means the reader found nothing to correct in what the writer produced.
        QCOMPARE(corrected, QStringList());
        // Five digits of the focal point are kept; the rest is as written.
        list.getImage(3).setFraming(framed(0.12346, 0.75, FramingFit::Fit, QColor(), 86400));
        QVERIFY(loaded == list);

        // A reader that knows nothing of framing reads each entry's path as before.
        const QDomElement wallpapers = root.lastChildElement();
        QStringList plain;
        for (QDomElement e = wallpapers.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            plain << XmlHelper::getValue(e);
        QCOMPARE(plain, images);
    }

    // Each row gives project XML and the framing, interval, dim and count of correction lines the
    // reader must produce. Unless corrected, interval reads as 10 and dim as 0.
    void framingAndPhoneSettingsAreCorrected_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("framingXml");
        QTest::addColumn<PhotoFraming>("framing");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("dim");
        QTest::addColumn<int>("corrections");
        // A default-constructed PhotoFraming is what a photo with no or empty framing reads as.
        const PhotoFraming centred;
        QTest::newRow("no framing: centred fill, default settings")
            << QByteArray() << QByteArray() << centred << 10 << 0 << 0;
        QTest::newRow("empty framing element") << QByteArray() << QByteArray("<framing/>") << centred << 10 << 0 << 0;
        // The spaces around " 0 " are trimmed and upper-case hex is accepted. The focus (0, 1)
        // lies off the middle, so its source is the user.
        QTest::newRow("every part, written by hand")
            << QByteArray("<phoneInterval>300</phoneInterval>")
            << QByteArray("<framing focusX=\" 0 \" focusY=\"1\" fit=\"fit\" bars=\"#FF0080\" seconds=\"45\"/>")
            << framed(0, 1, FramingFit::Fit, QColor(0xff, 0, 0x80), 45) << 300 << 0 << 0;
        QTest::newRow("explicit defaults")
            << QByteArray() << QByteArray("<framing fit=\"fill\" bars=\"blur\" seconds=\"0\"/>") << centred << 10 << 0
            << 0;
        // One correction for each coordinate: -3 is clamped to 0 and 1.0001 to 1.
        QTest::newRow("focal point outside the photo is clamped")
            << QByteArray() << QByteArray("<framing focusX=\"-3\" focusY=\"1.0001\"/>")
            << framed(0, 1, FramingFit::Fill, QColor(), 0) << 10 << 0 << 2;
        // Both coordinates are rejected and set to the middle, giving two corrections.
        QTest::newRow("focal point that is no number is centred")
            << QByteArray() << QByteArray("<framing focusX=\"nan\" focusY=\"left\"/>") << centred << 10 << 0 << 2;
        // Only focusX is rejected. The result (0.5, 0.25) lies off the middle, so its source is
        // the user.
        QTest::newRow("infinite focal point is centred")
            << QByteArray() << QByteArray("<framing focusX=\"inf\" focusY=\"0.25\"/>")
            << framed(0.5, 0.25, FramingFit::Fill, QColor(), 0) << 10 << 0 << 1;
        QTest::newRow("unknown mode fills")
            << QByteArray() << QByteArray("<framing fit=\"stretch\"/>") << centred << 10 << 0 << 1;
        QTest::newRow("colours that are none blur")
            << QByteArray() << QByteArray("<framing bars=\"red\"/>") << centred << 10 << 0 << 1;
        // Only the six-digit #RRGGBB form is accepted.
        QTest::newRow("short colour blurs")
            << QByteArray() << QByteArray("<framing bars=\"#fff\"/>") << centred << 10 << 0 << 1;
        QTest::newRow("negative time is the interval")
            << QByteArray() << QByteArray("<framing seconds=\"-5\"/>") << centred << 10 << 0 << 1;
        // Seconds must be an integer, so 1.5 becomes 0.
        QTest::newRow("time that is no number is the interval")
            << QByteArray() << QByteArray("<framing seconds=\"1.5\"/>") << centred << 10 << 0 << 1;
        // A value far beyond int range is clamped to 86400, giving one correction.
        QTest::newRow("time beyond a day is a day")
            << QByteArray() << QByteArray("<framing seconds=\"99999999999999\"/>")
            << framed(0.5, 0.5, FramingFit::Fill, QColor(), 86400) << 10 << 0 << 1;
        // Four values the phone does not offer (interval 7, shuffle 2, dim 33, fade "yes") each
        // give one correction, so interval becomes 10 and dim 0.
        QTest::newRow("settings the phone does not offer are its defaults")
            << QByteArray("<phoneInterval>7</phoneInterval><phoneShuffle>2</phoneShuffle>"
                          "<phoneDim>33</phoneDim><phoneFade>yes</phoneFade>")
            << QByteArray() << centred << 10 << 0 << 4;
        // An interval of -1 and a dim of 60 are offered values, so they are kept without
        // correction.
        QTest::newRow("settings the phone offers are kept")
            << QByteArray("<phoneInterval>-1</phoneInterval><phoneDim>60</phoneDim>") << QByteArray() << centred << -1
            << 60 << 0;
        // focusBy="proposal" keeps the point as a proposal rather than the user's choice.
        QTest::newRow("a proposed focus stays proposed")
            << QByteArray() << QByteArray("<framing focusX=\"0.2\" focusY=\"0.3\" focusBy=\"proposal\"/>")
            << PhotoFraming().withProposedFocus(QPointF(0.2, 0.3)) << 10 << 0 << 0;
        PhotoFraming userCentre;
        userCentre.focusSource = FocusSource::User;
        // The spaces around " user " are trimmed, and the source stays the user's even though the
        // focus is centred.
        QTest::newRow("a middle the user chose stays theirs")
            << QByteArray() << QByteArray("<framing focusBy=\" user \"/>") << userCentre << 10 << 0 << 0;
        // An unrecognised source counts as one correction and falls back to the rule in framed():
        // (0.2, 0.5) lies off the middle, so its source is the user.
        QTest::newRow("an unknown source leaves a focus elsewhere the user's")
            << QByteArray() << QByteArray("<framing focusX=\"0.2\" focusBy=\"robot\"/>")
            << framed(0.2, 0.5, FramingFit::Fill, QColor(), 0) << 10 << 0 << 1;
        // An empty focusBy is not counted as a correction, and the centred focus stays Unset.
        QTest::newRow("an unknown source leaves the middle unplaced")
            << QByteArray() << QByteArray("<framing focusBy=\"\"/>") << centred << 10 << 0 << 0;
        // There are six corrections: the interval, focusX clamped to 1, focusY centred, the fit,
        // the colour and the seconds.
        QTest::newRow("everything wrong at once, named one by one")
            << QByteArray("<phoneInterval>huge</phoneInterval>")
            << QByteArray("<framing focusX=\"2\" focusY=\"x\" fit=\"?\" bars=\"#zzzzzz\" seconds=\"-1\"/>")
            << framed(1, 0.5, FramingFit::Fill, QColor(), 0) << 10 << 0 << 6;
    }
    // Reads the row's one-photo project and compares the result. It then saves and reads again,
    // where no correction may be reported, so the writer stores only values the reader accepts.
    void framingAndPhoneSettingsAreCorrected()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, framingXml);
        QFETCH(PhotoFraming, framing);
        QFETCH(int, interval);
        QFETCH(int, dim);
        QFETCH(int, corrections);
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("a.jpg")));
        const QString path = dir.filePath(QStringLiteral("p.xml"));
        writeFile(path, framedProject(config, framingXml));
        WallpaperIdentity identity;
        QStringList corrected;
        const ImageInfoList list = readProjectFile(path, identity, nullptr, &corrected);
        QCOMPARE(list.imageCount(), 1);
        // On a mismatch, the message lists each framing field, with the fit and the source as
        // integers.
        QVERIFY2(list.getImage(0).framing() == framing,
            qPrintable(QStringLiteral("%1 %2 %3 %4 %5 %6")
                           .arg(list.getImage(0).framing().focusX)
                           .arg(list.getImage(0).framing().focusY)
                           .arg(int(list.getImage(0).framing().fit))
                           .arg(list.getImage(0).framing().barColour.name())
                           .arg(list.getImage(0).framing().seconds)
                           .arg(int(list.getImage(0).framing().focusSource))));
        QCOMPARE(identity.phone.value("interval"), interval);
        QCOMPARE(identity.phone.value("dim"), dim);
        QCOMPARE(corrected.size(), corrections);
        // Each line names the photo or the setting it corrected.
        for (const QString &line : corrected)
            QVERIFY2(
                line.startsWith(QLatin1String("a.jpg:")) || line.contains(QLatin1String("phone")), qPrintable(line));

        // Saved again, the corrected values are what the file holds.
        writeProjectFile(path, identity, list);
        WallpaperIdentity again;
        QStringList none;
        QVERIFY(readProjectFile(path, again, nullptr, &none) == list);
        QVERIFY(again == identity);
        QCOMPARE(none, QStringList());
    }

    // Only a stored 1 proposes framings; files written before the switch
    // existed, and anything else, keep photos centred.
    void proposalSwitch_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("proposeFraming");
        // With no proposeFraming element at all, the switch reads as 0.
        QTest::newRow("an older file: off") << QByteArray() << 0;
        QTest::newRow("off") << QByteArray("<proposeFraming>0</proposeFraming>") << 0;
        QTest::newRow("on") << QByteArray("<proposeFraming>1</proposeFraming>") << 1;
        QTest::newRow("no number: off") << QByteArray("<proposeFraming>no</proposeFraming>") << 0;
    }
    void proposalSwitch()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, proposeFraming);
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("a.jpg")));
        const QString path = dir.filePath(QStringLiteral("p.xml"));
        writeFile(path, framedProject(config, QByteArray()));
        WallpaperIdentity identity;
        readProjectFile(path, identity);
        QCOMPARE(identity.proposeFraming, proposeFraming);
    }

    // Rows of config XML and the values the reader must assign. The identity is filled beforehand,
    // so each expected default has to be set by the reader.
    void readRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("applicationName");
        QTest::addColumn<int>("versionCode");
        QTest::addColumn<int>("applicationType");
        QTest::addColumn<QString>("versionName");
        QTest::addColumn<int>("images");
        QTest::newRow("empty config gives the defaults")
            << QByteArray("<project><config/><wallpapers/></project>") << QString() << 1 << 0 << QString() << 0;
        // A blank version code reads as 1 and a non-integer type as 0. There is no wallpapers
        // element, so no photos are read.
        QTest::newRow("a type that is not an integer, an empty version code") << QByteArray(
            "<project><config><VersionCode> </VersionCode><applicationType>1.5</applicationType>"
            "</config></project>") << QString() << 1 << 0 << QString() << 0;
        // Android takes any 32-bit version code; the build says which are unusual.
        QTest::newRow("version code 0") << QByteArray(
            "<project><config><VersionCode>0</VersionCode></config></project>")
                                        << QString() << 0 << 0 << QString() << 0;
        QTest::newRow("a negative version code")
            << QByteArray("<project><config><VersionCode>-5</VersionCode></config></project>") << QString() << -5 << 0
            << QString() << 0;
        // A leading plus is accepted, and 2147483647 is the largest 32-bit value.
        QTest::newRow("the highest version code")
            << QByteArray("<project><config><VersionCode>+2147483647</VersionCode></config></project>") << QString()
            << 2147483647 << 0 << QString() << 0;
        // An empty element and an empty CDATA section each still count as a photo entry, giving
        // three.
        QTest::newRow("empty photo entries are kept")
            << QByteArray("<project><config/><wallpapers><imageInfo/><imageInfo><![CDATA[a.jpg]]></imageInfo>"
                          "<imageInfo><![CDATA[]]></imageInfo></wallpapers></project>")
            << QString() << 1 << 0 << QString() << 3;
        // The document element's name is not checked, unknown elements are skipped, and plain-text
        // values are read with " 9 " trimmed to 9.
        QTest::newRow("another document element, plain text values")
            << QByteArray("<wallpaperProject><other/><config><ApplicationName>Beach</ApplicationName>"
                          "<VersionCode> 9 </VersionCode><applicationType>2</applicationType>"
                          "<VersionName>2.0</VersionName></config>"
                          "<wallpapers><imageInfo><![CDATA[a.jpg]]></imageInfo></wallpapers></wallpaperProject>")
            << QStringLiteral("Beach") << 9 << 2 << QStringLiteral("2.0") << 1;
        // An imageInfo directly under the root is not read; only entries inside wallpapers count.
        QTest::newRow("no wallpapers element")
            << QByteArray("<project><config><ApplicationName><![CDATA[Only config]]></ApplicationName></config>"
                          "<imageInfo><![CDATA[a.jpg]]></imageInfo></project>")
            << QStringLiteral("Only config") << 1 << 0 << QString() << 0;
        // Only the first config and the first wallpapers element are read, giving "first" and one
        // photo.
        QTest::newRow("first config and first wallpapers count")
            << QByteArray("<project><config><ApplicationName>first</ApplicationName></config>"
                          "<config><ApplicationName>second</ApplicationName></config>"
                          "<wallpapers><imageInfo>a.jpg</imageInfo></wallpapers>"
                          "<wallpapers><imageInfo>a.jpg</imageInfo><imageInfo>a.jpg</imageInfo></wallpapers></project>")
            << QStringLiteral("first") << 1 << 0 << QString() << 1;
    }
    // Reads each row into an identity filled with "before" values and checks the chosen fields and
    // the photo count.
    void readRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, applicationName);
        QFETCH(int, versionCode);
        QFETCH(int, applicationType);
        QFETCH(QString, versionName);
        QFETCH(int, images);
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("a.jpg")));
        const QString path = dir.filePath(QStringLiteral("p.xml"));
        writeFile(path, content);
        WallpaperIdentity user;
        fillAll(user, QStringLiteral("before"));
        const ImageInfoList list = readProjectFile(path, user);
        QCOMPARE(user.label, applicationName);
        QCOMPARE(user.versionCode, versionCode);
        QCOMPARE(user.type, applicationType);
        QCOMPARE(user.versionName, versionName);
        // Every value is assigned: absent texts empty their fields.
        QVERIFY(user.packagePrefix.isEmpty());
        QVERIFY(user.admobPublishId.isEmpty());
        QCOMPARE(list.imageCount(), images);
    }

    // Each row's reason must appear in the error message.
    void unreadableFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // A null QByteArray means no file is written at all, while QByteArray("") on the next row
        // writes a zero-byte file.
        QTest::newRow("missing file") << QByteArray() << "opened";
        QTest::newRow("empty file") << QByteArray("") << "well-formed";
        QTest::newRow("malformed") << QByteArray("<project><config><ApplicationName>x</config>") << "well-formed";
        // A config nested inside another element is not found; it must be a direct child of the
        // document element.
        QTest::newRow("no config element")
            << QByteArray("<project><wallpapers><imageInfo>a.jpg</imageInfo></wallpapers>"
                          "<other><config/></other></project>")
            << "config";
        // A version code is never quietly made 1: the value is named.
        for (const char *code :
            { "2147483648", "-2147483649", "99999999999999999999", "abc", "0x10", "1e3", "1.5", "12 34" }) {
            // These codes lie outside 32-bit range or are not plain decimal integers. The message
            // must quote the value, for example "\"0x10\"".
            QTest::addRow("version code %s", code)
                << QByteArray("<project><config><VersionCode>") + code + "</VersionCode></config></project>"
                << QStringLiteral("\"%1\"").arg(QLatin1String(code));
        }
    }
    // The identity is compared with a copy taken before the read, so a failing read must not have
    // assigned any field.
    void unreadableFilesChangeNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.xml"));
        if (!content.isNull())
            writeFile(path, content);
        WallpaperIdentity user;
        fillAll(user, QStringLiteral("before"));
        const WallpaperIdentity before = user;
        try {
            readProjectFile(path, user);
            // Reached only when the read did not throw.
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            // The message must name the file as well as the reason.
            QVERIFY2(error.message().contains(QStringLiteral("broken.xml")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
        QVERIFY(user == before);
    }

    // Copies the Windows-written fixture and creates the images next to it, but never gone.jpg.
    void windowsProjectFindsImagesBesideIt()
    {
        // Written on Windows: byte-order mark, CR LF, drive-letter paths.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sommer.xml"));
        // QFile::copy does not overwrite, which is fine here because the temporary folder starts
        // empty.
        QVERIFY(QFile::copy(QStringLiteral(QUILLORA_TEST_DATA "project/windows-project.xml"), path));
        for (const char *name : { "a.jpg", "Strand/Möwe.png", "b.jpg", "summer/a.jpg" })
            touch(dir.filePath(QString::fromUtf8(name)));
        WallpaperIdentity user;
        const ImageInfoList list = readProjectFile(path, user);
        // gone.jpg is found nowhere and left out; the others keep their order.
        QCOMPARE(list.imagePaths(),
            QStringList({ dir.filePath(QStringLiteral("a.jpg")), dir.filePath(QString::fromUtf8("Strand/Möwe.png")),
                dir.filePath(QStringLiteral("b.jpg")) }));
        QCOMPARE(user.label, QStringLiteral("Sommer am Meer"));
        QCOMPARE(user.versionCode, 3);
        // The key store path is kept exactly as written, backslashes and drive letter included.
        QCOMPARE(user.keyStorePath, QString::fromUtf8("C:\\Users\\Jörg\\keys\\release.key"));
    }

    // XML 1.0 does not allow characters such as U+0001 and U+001B, so each row gives the writer
    // something it cannot store.
    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("image");
        QTest::newRow("control character in a value") << QStringLiteral("bad\x01name") << QStringLiteral("a.jpg");
        QTest::newRow("control character in an image path") << QStringLiteral("name") << QStringLiteral("a\x1b.jpg");
    }
    // A write that fails must throw an error naming the file and leave the old bytes unchanged.
    void failedWriteKeepsOldFile()
    {
        QFETCH(QString, value);
        QFETCH(QString, image);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.xml"));
        writeFile(path, "old project");
        WallpaperIdentity user;
        user.label = value;
        ImageInfoList list;
        list.addImage(image);
        try {
            writeProjectFile(path, user, list);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("keep.xml")), qPrintable(error.message()));
        }
        QCOMPARE(readFile(path), QByteArray("old project"));
        // The writer does not create missing folders, so a path inside one fails.
        QVERIFY_THROWS_EXCEPTION(
            QuilloraError, writeProjectFile(dir.filePath(QStringLiteral("no/folder/p.xml")), WallpaperIdentity(), {}));
    }

    // Fills a small volume after writing the old file, so the new write runs out of space. The
    // error must say the disk is full, and the old file must stay.
    void fullDiskIsSaidToBeFullAndKeepsTheOldFile()
    {
        SmallVolume volume(SmallVolume::Empty);
        QUILLORA_NEED_VOLUME(volume);
        const QString path = volume.path(QStringLiteral("beach.xml"));
        writeFile(path, "old project");
        volume.fill();
        WallpaperIdentity user;
        user.label = QString(3000, QLatin1Char('n')); // more than the few bytes left
        ImageInfoList list;
        for (int i = 0; i < 50; ++i)
            list.addImage(QStringLiteral("/photos/beach %1.jpg").arg(i));
        try {
            writeProjectFile(path, user, list);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            // The path is compared in native form, so on Windows it contains backslashes.
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
            // The disk-full text must end the message and is compared in the current message
            // language.
            QVERIFY2(error.message().endsWith(msg(MessageId::DiskFull)), qPrintable(error.message()));
        }
        QCOMPARE(readFile(path), QByteArray("old project"));
    }
};

// Registers the class with the test runner.
QUILLORA_TEST_CLASS(TestProjectFile)
#include "tst_projectfile.moc"
