#include "apk/subjectcache.h"
#include "project/subjectdetector.h"
#include "project/wallpapergeometry.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/imageio.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixture's portrait at the left end of a 3:2 photo: its face at about
// x 0.23 to 0.35 of the photo's width.
QString writeWidePhoto(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("wide.jpg"));
    return writeFaceAtTheSide(path, QSize(1536, 1024)) ? path : QString();
}

bool keep(const ConversionCache &cache, const QByteArray &key, const QByteArray &text, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("entry"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    return cache.store(key, path);
}

} // namespace

class TestSubjectCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An entry is used only as entryText writes it: whatever else a cache
    // entry holds (the cache's MAC says only that this user's program wrote
    // it) makes the photo be looked at again.
    void entryText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("faces");
        const QByteArray head = "quillora subjects 1\n";
        QTest::newRow("nothing found") << head << true << 0;
        QTest::newRow("faces and a salient region")
            << head + "face 0.1 0.2 0.05 0.05\nface 0 0 1 1\nsalient 0.5 0.5 0.25 0.25\n"
            << true << 2;
        QTest::newRow("another version") << QByteArray("quillora subjects 2\n") << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("cut off") << head + "face 0.1 0.2 0.05" << false << 0;
        QTest::newRow("not a number") << head + "face 0.1 nan 0.05 0.05\n" << false << 0;
        QTest::newRow("beyond the photo") << head + "face 0.1 0.2 1.5 0.05\n" << false << 0;
        QTest::newRow("negative") << head + "salient -0.1 0.2 0.5 0.05\n" << false << 0;
        QTest::newRow("infinite") << head + "face inf 0.2 0.5 0.05\n" << false << 0;
        QTest::newRow("another kind") << head + "eye 0.1 0.2 0.05 0.05\n" << false << 0;
        QTest::newRow("two salient regions") << head + "salient 0 0 1 1\nsalient 0 0 1 1\n" << false << 0;
        QTest::newRow("too many faces") << head + QByteArray("face 0 0 0.1 0.1\n").repeated(SubjectCache::kMaxFaces + 1)
                                        << false << 0;
        QTest::newRow("as many faces as may be")
            << head + QByteArray("face 0 0 0.1 0.1\n").repeated(SubjectCache::kMaxFaces) << true
            << SubjectCache::kMaxFaces;
        QTest::newRow("too long") << head + QByteArray(100000, ' ') + '\n' << false << 0;
    }
    void entryText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        QFETCH(int, faces);
        PhotoSubjects subjects;
        subjects.faces << QRectF(0.3, 0.3, 0.1, 0.1); // left alone when nothing is read
        QCOMPARE(SubjectCache::readEntryText(text, &subjects), read);
        QCOMPARE(subjects.faces.size(), read ? faces : 1);
        // Written again, read back the same.
        PhotoSubjects again;
        QVERIFY(SubjectCache::readEntryText(SubjectCache::entryText(subjects), &again));
        QVERIFY(again == subjects);
    }

    // Found once, kept: the next time the entry is read instead of the photo
    // (an entry planted with a face elsewhere shows it), and an entry that is
    // not sound is replaced by what the photo shows.
    void keptByContent()
    {
        QTemporaryDir dir;
        const QString photo = writeWidePhoto(dir);
        QVERIFY(!photo.isEmpty());
        const ConversionCache cache(dir.filePath(QStringLiteral("cache")));
        QVERIFY2(cache.isValid(), qPrintable(cache.errorString()));

        QString error;
        const PhotoSubjects found = SubjectCache::photoSubjects(cache, photo, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(found.faces.size(), 1);
        QVERIFY(found.faces[0].center().x() > 0.23 && found.faces[0].center().x() < 0.35);
        QVERIFY(SubjectCache::photoSubjects(cache, photo) == found);

        const QByteArray key = cache.keyOf(photo, SubjectCache::rule());
        QVERIFY(keep(cache, key, "quillora subjects 1\nface 0.8 0.8 0.1 0.1\n", dir));
        const PhotoSubjects planted = SubjectCache::photoSubjects(cache, photo);
        QCOMPARE(planted.faces, QList<QRectF>{ QRectF(0.8, 0.8, 0.1, 0.1) });

        QVERIFY(keep(cache, key, "quillora subjects 1\nface 0.8 0.8 9 0.1\n", dir));
        QVERIFY(SubjectCache::photoSubjects(cache, photo) == found);
        // Replaced: read as found from now on.
        const QString fetched = dir.filePath(QStringLiteral("fetched"));
        QVERIFY(cache.fetch(key, fetched));
        QFile file(fetched);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), SubjectCache::entryText(found));

        // Another photo's content finds nothing kept.
        QImage other(600, 400, QImage::Format_RGB32);
        other.fill(Qt::darkGreen);
        const QString otherPath = dir.filePath(QStringLiteral("other.jpg"));
        QVERIFY(other.save(otherPath, "JPEG", 90));
        QVERIFY(SubjectCache::photoSubjects(cache, otherPath).faces.isEmpty());
    }

    // A caller that decodes the photo anyway hands its decode over: it is
    // asked for once, at the size the photo's own look-up decodes to, finds
    // what that finds, and is not asked for again once the subjects are kept.
    // A photo that cannot be decoded is not kept, so it is looked at again.
    void aCallersDecodeIsLookedAtOnce()
    {
        QTemporaryDir dir;
        const QString photo = writeWidePhoto(dir);
        QVERIFY(!photo.isEmpty());
        const ConversionCache cache(dir.filePath(QStringLiteral("cache")));
        QVERIFY2(cache.isValid(), qPrintable(cache.errorString()));
        const ConversionCache apart(dir.filePath(QStringLiteral("apart")));
        const PhotoSubjects expected = SubjectCache::photoSubjects(apart, photo);
        QCOMPARE(expected.faces.size(), 1);

        QList<QSize> asked;
        const SubjectCache::Decoder decode = [&](const QSize &box, QString *error) {
            asked << box;
            return readThumbnail(photo, box, error);
        };
        QString error;
        QVERIFY(SubjectCache::photoSubjects(cache, photo, decode, &error) == expected);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0], subjectDetectionSize(wallpaperSourceSize(photo)));
        QVERIFY(SubjectCache::photoSubjects(cache, photo, decode) == expected);
        QCOMPARE(asked.size(), 1);

        const QString unreadable = dir.filePath(QStringLiteral("unreadable.jpg"));
        // Content of its own: the cache keys by content.
        QVERIFY(QFile::copy(photo, unreadable));
        QFile tail(unreadable);
        QVERIFY(tail.open(QIODevice::Append));
        QVERIFY(tail.write("other") == 5);
        tail.close();
        int failures = 0;
        const SubjectCache::Decoder failing = [&failures](const QSize &, QString *why) {
            ++failures;
            *why = QStringLiteral("cannot be read");
            return QImage();
        };
        const PhotoSubjects none = SubjectCache::photoSubjects(cache, unreadable, failing, &error);
        QVERIFY(none.isEmpty());
        QCOMPARE(error, QStringLiteral("cannot be read"));
        SubjectCache::photoSubjects(cache, unreadable, failing);
        QCOMPARE(failures, 2);
    }
};

QUILLORA_TEST_CLASS(TestSubjectCache)
#include "tst_subjectcache.moc"
