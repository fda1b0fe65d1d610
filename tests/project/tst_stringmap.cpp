#include "project/stringmap.h"
#include "testregistry.h"

#include <QTest>

class TestStringMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyValuesAreNotStored()
    {
        TStringMap map;
        map.Put(QStringLiteral("serial"), QString());
        QVERIFY(map.Keys().isEmpty());
        QVERIFY(!map.Exists(QStringLiteral("serial")));
        map.Put(QStringLiteral("serial"), QStringLiteral("1"));
        map.Put(QStringLiteral("serial"), QString());
        QCOMPARE(map.Get(QStringLiteral("serial")), QStringLiteral("1"));
    }

    void secondPutReplacesInPlace()
    {
        TStringMap map;
        map.Put(QStringLiteral("a"), QStringLiteral("1"));
        map.Put(QStringLiteral("b"), QStringLiteral("2"));
        map.Put(QStringLiteral("a"), QStringLiteral("3"));
        QCOMPARE(map.Keys(), (QStringList{ "a", "b" }));
        QCOMPARE(map.Get(QStringLiteral("a")), QStringLiteral("3"));
    }

    void letterCaseRules()
    {
        TStringMap map;
        map.Put(QStringLiteral("Pixel"), QStringLiteral("1"));
        map.Put(QStringLiteral("pixel"), QStringLiteral("2"));
        QCOMPARE(map.Keys(), (QStringList{ "Pixel", "pixel" }));
        map.Put(QStringLiteral("pixel"), QStringLiteral("3"));
        QCOMPARE(map.Get(QStringLiteral("Pixel")), QStringLiteral("3"));
        QCOMPARE(map.Get(QStringLiteral("pixel")), QStringLiteral("2"));
        QVERIFY(!map.Exists(QStringLiteral("PIXEL")));
    }

    void clearKeepsTheSameKeyList()
    {
        TStringMap map;
        const QStringList *keys = &map.Keys();
        map.Put(QStringLiteral("k"), QStringLiteral("v"));
        map.Clear();
        QCOMPARE(&map.Keys(), keys);
        QVERIFY(map.Keys().isEmpty());
    }
};

QUILLORA_TEST_CLASS(TestStringMap)
#include "tst_stringmap.moc"
