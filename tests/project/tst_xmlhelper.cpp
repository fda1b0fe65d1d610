/*
 * Checks the XML helper against real files in a temporary folder. Values written through the root
 * are stored as a single CDATA section with CDATA markers removed. Reads go by tag and index.
 * Malformed, oversized or hostile input raises QuilloraError, and the message names the file. A
 * writer only puts bytes on disk when release() is called, so every writer here is released or
 * scoped before its file is read back with a reader in XmlReadFile mode.
 */
#include "project/xmlhelper.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace { } // namespace

class TestXmlHelper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a value written with what reads back. The opening-marker row is lowercase, so
    // that marker is matched without regard to case.
    void cdataMarkersAreRemoved_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("closing marker") << "a]]>b"
                                        << "ab";
        QTest::newRow("opening marker any case") << "x<![cdata[y"
                                                 << "xy";
        // Removal repeats until no marker is left. "]]]]>>" loses its inner "]]>" at positions
        // 2–4, which joins the remaining "]]" and ">" into a new "]]>". That one goes too, leaving
        // "".
        QTest::newRow("markers joined after removal") << "]]]]>>"
                                                      << "";
        // Backslashes and non-ASCII letters are not markers and pass through unchanged.
        QTest::newRow("plain") << "C:\\photos\\Été.jpg"
                               << "C:\\photos\\Été.jpg";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Writes one value under a "Configs" root, checks the bytes on disk, then reads the element
    // back through a fresh reader.
    void cdataMarkersAreRemoved()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v.xml"));
        {
            XmlHelper writer(path, XmlWriteFile);
            writer.createRoot(QStringLiteral("Configs"));
            writer.addNodeWithValueToRoot(QStringLiteral("value"), value);
            // Until this call nothing is on disk; failedWriteKeepsOldFile shows a writer dropped
            // without it writes nothing.
            writer.release();
        }
        const QByteArray bytes = readFile(path);
        // The declaration is written first, with the encoding spelled in lowercase.
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
        QVERIFY(bytes.contains("<![CDATA["));
        XmlHelper reader(path, XmlReadFile);
        const QDomElement element = reader.getChildOfRoot(QStringLiteral("value"), 0);
        // Exactly one child node, and it is a CDATA section. This holds for the "empty" row too,
        // so an empty value still gets its section.
        QCOMPARE(element.childNodes().count(), 1);
        QVERIFY(element.firstChild().isCDATASection());
        QCOMPARE(XmlHelper::getValue(element), stored);
    }

    // The path is never written, since release() is not called; only the in-memory document is
    // read.
    void addValueIsUnfiltered()
    {
        QDomDocument doc;
        XmlHelper writer(QStringLiteral("/unused"), XmlWriteFile);
        QDomElement root = writer.createRoot(QStringLiteral("wallpaper"));
        QDomElement info = writer.addEmptyNode(root, QStringLiteral("imageInfo"));
        // Unlike addNodeWithValueToRoot, addValue keeps the marker text as given.
        writer.addValue(info, QStringLiteral("a<![CDATA[b"));
        QCOMPARE(XmlHelper::getValue(info), QStringLiteral("a<![CDATA[b"));
    }

    // Reads one hand-written file that mixes the layouts a reader must cope with, then queries it
    // by tag and index.
    void readRules()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.xml"));
        // Byte-order mark, plain text instead of CDATA, whitespace between
        // elements, other elements before the wanted ones.
        writeFile(path,
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<project>\n  <name>plain text</name>\n  <other/>\n"
            "  <imageInfo><![CDATA[a.jpg]]></imageInfo>\n  <empty></empty>\n"
            "  <imageInfo><![CDATA[b.jpg]]></imageInfo>\n  <nested><inner>deep</inner></nested>\n</project>\n");
        XmlHelper reader(path, XmlReadFile);
        // The byte-order mark and declaration do not hide the document element.
        const QDomElement root = reader.rootNode();
        QCOMPARE(root.tagName(), QStringLiteral("project"));
        // A plain text child reads the same way as one in a CDATA section.
        QCOMPARE(XmlHelper::getValueOfChild(root, QStringLiteral("name")), QStringLiteral("plain text"));
        // An empty element and an absent one both give a null QString rather than an error.
        QCOMPARE(XmlHelper::getValueOfChild(root, QStringLiteral("empty")), QString());
        QCOMPARE(XmlHelper::getValueOfChild(root, QStringLiteral("missing")), QString());
        // The value of an element includes the text of its descendants, so "nested" reads as
        // "deep".
        QCOMPARE(XmlHelper::getValueOfChild(root, QStringLiteral("nested")), QStringLiteral("deep"));
        // Only the two imageInfo elements count; the other children of the root have other tags.
        QCOMPARE(XmlHelper::childCount(root, QStringLiteral("imageInfo")), 2);
        QCOMPARE(XmlHelper::getValue(reader.getChildOfRoot(QStringLiteral("imageInfo"), 0)), QStringLiteral("a.jpg"));
        QCOMPARE(XmlHelper::getValue(reader.getChildOfRoot(QStringLiteral("imageInfo"), 1)), QStringLiteral("b.jpg"));
        // An index past the last match gives a null element, not an error.
        QVERIFY(reader.getChildOfRoot(QStringLiteral("imageInfo"), 2).isNull());
        // Tag lookup is case-sensitive: "ImageInfo" matches nothing.
        QVERIFY(reader.getChildOfRoot(QStringLiteral("ImageInfo"), 0).isNull());
        // Queries on an absent node raise.
        QVERIFY_THROWS_EXCEPTION(QuilloraError, XmlHelper::getValue(QDomNode()));
    }

    // A value is read whole, however comments, CDATA sections or processing
    // instructions split it; a few attributes, which no file of ours has,
    // still read.
    void valueIsReadWhole_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("read");
        QTest::newRow("split by a comment") << QByteArray("Tom<!--c--> and Jerry") << QStringLiteral("Tom and Jerry");
        QTest::newRow("two CDATA sections")
            << QByteArray("<![CDATA[Tom]]><![CDATA[ and Jerry]]>") << QStringLiteral("Tom and Jerry");
        QTest::newRow("a photo path split by a comment")
            << QByteArray("<![CDATA[/home/u/Pic]]><!-- moved --><![CDATA[tures/a.jpg]]>")
            << QStringLiteral("/home/u/Pictures/a.jpg");
        QTest::newRow("split by a processing instruction")
            << QByteArray("Tom<?x y?> and Jerry") << QStringLiteral("Tom and Jerry");
        QTest::newRow("text, CDATA and an entity")
            << QByteArray("a &amp; <![CDATA[<b>]]>") << QStringLiteral("a & <b>");
    }
    // Each row's raw bytes are spliced into the v element of a root that carries two attributes,
    // one in each quote style.
    void valueIsReadWhole()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v.xml"));
        // The comment, CDATA and processing-instruction pieces in the rows must be joined into one
        // string by getValueOfChild.
        writeFile(path, "<?xml version=\"1.0\"?><Configs x=\"1\" y='2'><v>" + value + "</v></Configs>");
        XmlHelper reader(path, XmlReadFile);
        QCOMPARE(XmlHelper::getValueOfChild(reader.rootNode(), QStringLiteral("v")), read);
    }

    void badFilesRaise_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not xml") << QByteArray("this is not xml");
        QTest::newRow("unclosed") << QByteArray("<?xml version=\"1.0\"?><Configs><a>");
    }
    // Any unreadable file must raise from the constructor, with the file's name in the message.
    void badFilesRaise()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.xml"));
        writeFile(path, content);
        try {
            XmlHelper reader(path, XmlReadFile);
            // Reached only when the constructor returns without throwing.
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("bad.xml")), qPrintable(error.message()));
        }
        // A file that does not exist raises as well.
        QVERIFY_THROWS_EXCEPTION(QuilloraError, XmlHelper(dir.filePath(QStringLiteral("missing.xml")), XmlReadFile));
    }

    // Files no program of ours writes end quickly with the file's name and
    // the reason, before a DOM is built: memory and time stay bounded.
    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nested 40,000 deep") << "deep"
                                            << "nested";
        // Our files nest three levels deep; a parser's stack and a DOM's
        // recursion are not for documents that go much further.
        QTest::newRow("nested 200 deep") << "fairly deep"
                                         << "nested";
        // Two million elements fit into 8 MB, well within the size limit,
        // and a DOM of them would take hundreds of megabytes.
        QTest::newRow("two million elements") << "many"
                                              << "nodes";
        QTest::newRow("larger than a file of ours") << "large"
                                                    << "larger than";
        QTest::newRow("a FIFO instead of a file") << "fifo"
                                                  << "named pipe";
        // A parser compares each attribute with the others of its element:
        // these took it minutes.
        QTest::newRow("20,000 attributes on one element") << "attributes"
                                                          << "attributes";
        QTest::newRow("the same in UTF-16") << "attributes-utf16"
                                            << "attributes";
        QTest::newRow("101,000 attributes over many elements") << "spread"
                                                               << "attributes";
        QTest::newRow("attributes declared in a document type") << "attlist"
                                                                << "attributes";
    }
    // Builds one hostile file per row. The reader must refuse it with the file name and the row's
    // reason, must not block on a FIFO, and must stay within 64 MB of peak memory.
    void hostileFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.xml"));
        if (kind == QLatin1String("deep") || kind == QLatin1String("fairly deep")) {
            // Opening and closing tags are repeated the same number of times, so the file is
            // well-formed and only its depth is wrong.
            const int depth = kind == QLatin1String("deep") ? 40000 : 200;
            writeFile(path,
                "<?xml version=\"1.0\"?>" + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth));
        } else if (kind == QLatin1String("many")) {
            // 2,000,000 copies of the 4-byte "<v/>" come to 8,000,000 bytes, and the file has no
            // declaration.
            writeFile(path, "<Configs>" + QByteArray("<v/>").repeated(2000000) + "</Configs>");
        } else if (kind == QLatin1String("large")) {
            // Well-formed: only its size gives it away.
            writeFile(
                path, "<Configs><v><![CDATA[" + QByteArray(int(XmlHelper::MaxFileBytes), 'x') + "]]></v></Configs>");
        } else if (kind.startsWith(QLatin1String("attributes"))) {
            QByteArray element = "<Configs";
            // Attributes a0 to a19999 have distinct names, so only their number can cause the
            // refusal.
            for (int i = 0; i < 20000; ++i)
                element += " a" + QByteArray::number(i) + "=\"x\"";
            const QByteArray xml = "<?xml version=\"1.0\"?>" + element + "/>";
            if (kind.endsWith(QLatin1String("utf16"))) {
                // The declaration is rewritten to name utf-16, and the file is written as raw
                // 16-bit code units. Each QChar is two bytes, hence size() * 2, and the bytes FF
                // FE come first.
                const QString text = QString::fromLatin1(xml).replace(
                    QStringLiteral("\"1.0\""), QStringLiteral("\"1.0\" encoding=\"utf-16\""));
                writeFile(path, "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
            } else {
                writeFile(path, xml);
            }
        } else if (kind == QLatin1String("spread")) {
            QByteArray element = "<v";
            // Each element has only 101 attributes, but 1000 such elements make 101,000, so the
            // row needs a limit that counts across the whole document.
            for (int i = 0; i < 101; ++i)
                element += " a" + QByteArray::number(i) + "='x'";
            writeFile(path, "<Configs>" + QByteArray(element + "/>").repeated(1000) + "</Configs>");
        } else if (kind == QLatin1String("attlist")) {
            // A tiny file is still refused for its document type's attribute declarations.
            writeFile(path,
                "<?xml version=\"1.0\"?><!DOCTYPE Configs [<!ATTLIST Configs a CDATA \"x\" b CDATA \"y\">]>"
                "<Configs/>");
        } else {
            QVERIFY(makeFifo(path));
        }
        // The peak is reset before the baseline is taken, so the comparison below measures only
        // the reader.
        resetPeakMemory();
        const qint64 memoryBefore = peakMemoryMB();
        const FifoWatchdog watchdog(path);
        try {
            XmlHelper reader(path, XmlReadFile);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("hostile.xml")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
        QVERIFY2(!watchdog.fired(), "the reader waited on the FIFO");
        // No document was built: the file's bytes at most.
        QVERIFY(!kPeakMemoryMeasured || peakMemoryMB() - memoryBefore < 64);
    }

    // Every writer keeps its document readable: a value XML cannot hold is
    // refused with the element's and the file's name, and nothing is added.
    void unstorableValuesAreRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("unfiltered");
        QTest::newRow("control character") << QStringLiteral("a\x01b") << false;
        QTest::newRow("escape character") << QStringLiteral("photo\x1b[0m.jpg") << false;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << false;
        QTest::newRow("control character, unfiltered") << QStringLiteral("a\x02") << true;
        QTest::newRow("end of CDATA, unfiltered") << QStringLiteral("a]]>b") << true;
    }
    // A tab and a newline in the good value show which control characters are storable. Each bad
    // row must raise, naming the element and the file, while the good value survives a release.
    void unstorableValuesAreRefused()
    {
        QFETCH(QString, value);
        QFETCH(bool, unfiltered);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.xml"));
        XmlHelper writer(path, XmlWriteFile);
        const QDomElement root = writer.createRoot(QStringLiteral("Configs"));
        writer.addNodeWithValueToRoot(QStringLiteral("good"), QStringLiteral("tab\tand line\nfeed"));
        try {
            // The unfiltered rows reach addValue directly, which keeps CDATA markers as given (see
            // addValueIsUnfiltered), so refusing "]]>" there falls to the check for storable text.
            if (unfiltered)
                writer.addValue(writer.addEmptyNode(root, QStringLiteral("bad")), value);
            else
                writer.addNodeWithValueToRoot(QStringLiteral("bad"), value);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            // The element's name appears in double quotes in the message.
            QVERIFY2(error.message().contains(QStringLiteral("\"bad\"")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("kept.xml")), qPrintable(error.message()));
        }
        // A refusal does not stop the writer: the document still goes to disk with the good value.
        writer.release();
        XmlHelper reader(path, XmlReadFile);
        QCOMPARE(XmlHelper::getValueOfChild(reader.rootNode(), QStringLiteral("good")),
            QStringLiteral("tab\tand line\nfeed"));
        // readRules shows a null result for both an empty and an absent child, so this holds
        // either way.
        QCOMPARE(XmlHelper::getValueOfChild(reader.rootNode(), QStringLiteral("bad")), QString());
    }

    // An existing file is replaced only by a released document; a release that cannot write
    // raises.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.xml"));
        writeFile(path, "old");
        {
            // A helper dropped without release (the document failed part-way) writes nothing.
            XmlHelper writer(path, XmlWriteFile);
            writer.createRoot(QStringLiteral("Configs"));
        }
        QCOMPARE(readFile(path), QByteArray("old"));
        // Construction and createRoot succeed for a path in a missing folder; the failure shows
        // only at release().
        XmlHelper writer(dir.filePath(QStringLiteral("no/such/folder/x.xml")), XmlWriteFile);
        writer.createRoot(QStringLiteral("Configs"));
        QVERIFY_THROWS_EXCEPTION(QuilloraError, writer.release());
    }
};

QUILLORA_TEST_CLASS(TestXmlHelper)
#include "tst_xmlhelper.moc"
