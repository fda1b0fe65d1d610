/*
 * Tests StringMap: putting an empty value stores nothing and keeps any earlier value, and a second
 * put of a key replaces the value in place. The tests also fix how keys differing only in letter
 * case behave, and check that clear() empties the same key list that keys() returned.
 */
#include "project/stringmap.h"
#include "testregistry.h"

#include <QTest>

class TestStringMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyValuesAreNotStored()
    {
        StringMap map;
        map.put(QStringLiteral("serial"), QString());
        QVERIFY(map.keys().isEmpty());
        QVERIFY(!map.exists(QStringLiteral("serial")));
        map.put(QStringLiteral("serial"), QStringLiteral("1"));
        // An empty value does not remove the key, so "1" remains.
        map.put(QStringLiteral("serial"), QString());
        QCOMPARE(map.get(QStringLiteral("serial")), QStringLiteral("1"));
    }

    void secondPutReplacesInPlace()
    {
        StringMap map;
        map.put(QStringLiteral("a"), QStringLiteral("1"));
        map.put(QStringLiteral("b"), QStringLiteral("2"));
        map.put(QStringLiteral("a"), QStringLiteral("3"));
        QCOMPARE(map.keys(), (QStringList{ "a", "b" }));
        QCOMPARE(map.get(QStringLiteral("a")), QStringLiteral("3"));
    }

    void letterCaseRules()
    {
        StringMap map;
        map.put(QStringLiteral("Pixel"), QStringLiteral("1"));
        map.put(QStringLiteral("pixel"), QStringLiteral("2"));
        QCOMPARE(map.keys(), (QStringList{ "Pixel", "pixel" }));
        map.put(QStringLiteral("pixel"), QStringLiteral("3"));
        QCOMPARE(map.get(QStringLiteral("Pixel")), QStringLiteral("3"));
        QCOMPARE(map.get(QStringLiteral("pixel")), QStringLiteral("2"));
        QVERIFY(!map.exists(QStringLiteral("PIXEL")));
    }

    void clearKeepsTheSameKeyList()
    {
        StringMap map;
        // The address of the list is kept, so clear() must empty that same list in place rather
        // than replace it.
        const QStringList *keys = &map.keys();
        map.put(QStringLiteral("k"), QStringLiteral("v"));
        map.clear();
        QCOMPARE(&map.keys(), keys);
        QVERIFY(map.keys().isEmpty());
    }
};

QUILLORA_TEST_CLASS(TestStringMap)
#include "tst_stringmap.moc"
