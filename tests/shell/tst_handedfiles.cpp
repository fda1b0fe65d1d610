#include "shell/handedfiles.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

/*
 * What waits for a busy window is bounded: hand-overs beyond the bounds are
 * turned away whole, said for the window's log, and the rest open in the
 * order they came once the window is free.
 */
class TestHandedFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boundsWhatWaits_data()
    {
        // The files of each hand-over, and how each is answered.
        QTest::addColumn<QList<int>>("files");
        QTest::addColumn<QList<int>>("answers");
        const int queued = int(HandOver::Queued);
        const int away = int(HandOver::TurnedAway);
        QList<int> many(HandedFiles::kMaxWaitingHandOvers, 1);
        QList<int> manyAnswers(HandedFiles::kMaxWaitingHandOvers, queued);
        QTest::newRow("one hand-over more than may wait") << (many << 1) << (manyAnswers << away);
        QTest::newRow("files up to the bound, then one more")
            << QList<int>{ 1, HandedFiles::kMaxWaitingPaths - 1, 1 } << QList<int>{ queued, queued, away };
        // The first to wait is bounded by its request alone.
        QTest::newRow("a large first hand-over, then another")
            << QList<int>{ HandedFiles::kMaxWaitingPaths + 5, 1 } << QList<int>{ queued, away };
        QTest::newRow("turned away, then a smaller one that fits")
            << QList<int>{ 10, HandedFiles::kMaxWaitingPaths, 5 } << QList<int>{ queued, away, queued };
    }

    void boundsWhatWaits()
    {
        QFETCH(QList<int>, files);
        QFETCH(QList<int>, answers);
        QWidget window;
        bool free = false;
        QList<QStringList> opened;
        HandedFiles handed(
            &window, [&free] { return free; }, [&opened](const QStringList &paths) { opened << paths; });

        QSignalSpy turnedAway(&handed, &HandedFiles::turnedAway);
        QList<int> got;
        QList<int> kept;
        QList<int> away;
        for (int i = 0; i < int(files.size()); ++i) {
            QStringList paths;
            for (int j = 0; j < files.at(i); ++j)
                paths << QStringLiteral("/photos/%1-%2.jpg").arg(i).arg(j);
            if (answers.at(i) == int(HandOver::TurnedAway))
                QTest::ignoreMessage(QtWarningMsg,
                    QRegularExpression(QStringLiteral("^%1 files handed over were turned away").arg(files.at(i))));
            else
                kept << i;
            if (answers.at(i) == int(HandOver::TurnedAway))
                away << files.at(i);
            got << int(handed.take(paths, {}));
        }
        QCOMPARE(got, answers);
        // Each turned away is said once, for the window's log, with its files.
        QCOMPARE(turnedAway.size(), away.size());
        for (int i = 0; i < int(away.size()); ++i)
            QCOMPARE(turnedAway.at(i).at(0).toInt(), away.at(i));
        QVERIFY(opened.isEmpty());

        // Free again, the window opens what was kept, in the order it came.
        free = true;
        handed.windowMayBeFree();
        QTRY_COMPARE(opened.size(), kept.size());
        for (int i = 0; i < int(kept.size()); ++i) {
            QCOMPARE(opened.at(i).size(), files.at(kept.at(i)));
            QCOMPARE(opened.at(i).first(), QStringLiteral("/photos/%1-0.jpg").arg(kept.at(i)));
        }
        QVERIFY(!handed.hasWaiting());
        // Nothing waits now: the next hand-over is taken at once.
        QCOMPARE(handed.take({ QStringLiteral("/photos/next.jpg") }, {}), HandOver::Taken);
        QTRY_COMPARE(opened.size(), kept.size() + 1);
    }
};

QUILLORA_TEST_CLASS(TestHandedFiles)
#include "tst_handedfiles.moc"
