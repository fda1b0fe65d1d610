#include "testregistry.h"
#include "util/paths.h"

#include <QTest>

class TestSmoke : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionText() { QVERIFY(GetVersionText().startsWith(QString::number(QUILLORA_VERSION_MAJOR))); }
};

QUILLORA_TEST_CLASS(TestSmoke)
#include "tst_smoke.moc"
