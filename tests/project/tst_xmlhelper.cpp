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
    void cdataMarkersAreRemoved_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("closing marker") << "a]]>b"
                                        << "ab";
        QTest::newRow("opening marker any case") << "x<![cdata[y"
                                                 << "xy";
        QTest::newRow("markers joined after removal") << "]]]]>>"
                                                      << "";
        QTest::newRow("plain") << "C:\\photos\\Été.jpg"
                               << "C:\\photos\\Été.jpg";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cdataMarkersAreRemoved()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v.xml"));
        {
            TXmlHelper writer(path, xhm_write_file);
            writer.CreateRoot(QStringLiteral("Configs"));
            writer.AddNodeWithValueToRoot(QStringLiteral("value"), value);
            writer.Release();
        }
        const QByteArray bytes = readFile(path);
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
        QVERIFY(bytes.contains("<![CDATA["));
        TXmlHelper reader(path, xhm_read_file);
        const QDomElement element = reader.getChildOfRoot(QStringLiteral("value"), 0);
        QCOMPARE(element.childNodes().count(), 1);
        QVERIFY(element.firstChild().isCDATASection());
        QCOMPARE(TXmlHelper::getValue(element), stored);
    }

    void addValueIsUnfiltered()
    {
        QDomDocument doc;
        TXmlHelper writer(QStringLiteral("/unused"), xhm_write_file);
        QDomElement root = writer.CreateRoot(QStringLiteral("wallpaper"));
        QDomElement info = writer.AddEmptyNode(root, QStringLiteral("imageInfo"));
        writer.AddValue(info, QStringLiteral("a<![CDATA[b"));
        QCOMPARE(TXmlHelper::getValue(info), QStringLiteral("a<![CDATA[b"));
    }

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
        TXmlHelper reader(path, xhm_read_file);
        const QDomElement root = reader.RootNode();
        QCOMPARE(root.tagName(), QStringLiteral("project"));
        QCOMPARE(TXmlHelper::getValueOfChild(root, QStringLiteral("name")), QStringLiteral("plain text"));
        QCOMPARE(TXmlHelper::getValueOfChild(root, QStringLiteral("empty")), QString());
        QCOMPARE(TXmlHelper::getValueOfChild(root, QStringLiteral("missing")), QString());
        QCOMPARE(TXmlHelper::getValueOfChild(root, QStringLiteral("nested")), QStringLiteral("deep"));
        QCOMPARE(TXmlHelper::ChildCount(root, QStringLiteral("imageInfo")), 2);
        QCOMPARE(TXmlHelper::getValue(reader.getChildOfRoot(QStringLiteral("imageInfo"), 0)), QStringLiteral("a.jpg"));
        QCOMPARE(TXmlHelper::getValue(reader.getChildOfRoot(QStringLiteral("imageInfo"), 1)), QStringLiteral("b.jpg"));
        QVERIFY(reader.getChildOfRoot(QStringLiteral("imageInfo"), 2).isNull());
        QVERIFY(reader.getChildOfRoot(QStringLiteral("ImageInfo"), 0).isNull());
        // Queries on an absent node raise.
        QVERIFY_THROWS_EXCEPTION(QuilloraError, TXmlHelper::getValue(QDomNode()));
    }

    void badFilesRaise_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not xml") << QByteArray("this is not xml");
        QTest::newRow("unclosed") << QByteArray("<?xml version=\"1.0\"?><Configs><a>");
    }
    void badFilesRaise()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.xml"));
        writeFile(path, content);
        try {
            TXmlHelper reader(path, xhm_read_file);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("bad.xml")), qPrintable(error.message()));
        }
        QVERIFY_THROWS_EXCEPTION(QuilloraError, TXmlHelper(dir.filePath(QStringLiteral("missing.xml")), xhm_read_file));
    }

    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.xml"));
        writeFile(path, "old");
        {
            // A helper dropped without Release (the document failed part-way) writes nothing.
            TXmlHelper writer(path, xhm_write_file);
            writer.CreateRoot(QStringLiteral("Configs"));
        }
        QCOMPARE(readFile(path), QByteArray("old"));
        TXmlHelper writer(dir.filePath(QStringLiteral("no/such/folder/x.xml")), xhm_write_file);
        writer.CreateRoot(QStringLiteral("Configs"));
        QVERIFY_THROWS_EXCEPTION(QuilloraError, writer.Release());
    }

    void currentHelperScope()
    {
        QVERIFY(!CurrentXmlHelper);
        TXmlHelper helper(QStringLiteral("/unused"), xhm_write_file);
        {
            CurrentXmlHelperScope scope(&helper);
            QCOMPARE(CurrentXmlHelper, &helper);
        }
        QVERIFY(!CurrentXmlHelper);
    }
};

QUILLORA_TEST_CLASS(TestXmlHelper)
#include "tst_xmlhelper.moc"
