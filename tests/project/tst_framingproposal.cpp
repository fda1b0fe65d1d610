#include "project/framingproposal.h"
#include "project/wallpapergeometry.h"
#include "testregistry.h"

#include <QTest>

#include <cmath>

// Each row's screen is 1080 × 2400 unless it says otherwise. What the middle
// page shows of a photo that fills it: a 6000 × 2000 photo is drawn 7200
// pixels wide, so 15 % of its width; a 3000 × 2000 photo 30 %; a 1000 × 4000
// photo is cut at top and bottom and shows 2400 / 4320 of its height.
class TestFramingProposal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void proposal_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QList<QRectF>>("faces");
        QTest::addColumn<QRectF>("salient");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPointF>("focus");
        const QSize phone(1080, 2400);
        QTest::newRow("a face at the side of a wide photo")
            << QSize(6000, 2000) << QList<QRectF>{ QRectF(0.02, 0.3, 0.06, 0.18) } << QRectF() << phone
            << QPointF(0.05, 0.39);
        // Together 0.12 wide: they fit into the 0.15 the screen shows.
        QTest::newRow("two faces that fit together: their middle")
            << QSize(6000, 2000) << QList<QRectF>{ QRectF(0.60, 0.2, 0.04, 0.1), QRectF(0.68, 0.4, 0.04, 0.1) }
            << QRectF() << phone << QPointF(0.66, 0.35);
        QTest::newRow("two faces far apart: the larger one")
            << QSize(6000, 2000) << QList<QRectF>{ QRectF(0.05, 0.2, 0.04, 0.1), QRectF(0.85, 0.3, 0.06, 0.2) }
            << QRectF() << phone << QPointF(0.88, 0.4);
        QTest::newRow("the larger face wins in either order")
            << QSize(6000, 2000) << QList<QRectF>{ QRectF(0.85, 0.3, 0.06, 0.2), QRectF(0.05, 0.2, 0.04, 0.1) }
            << QRectF() << phone << QPointF(0.88, 0.4);
        // 0.18 wide: more than the 0.15 shown, though each face fits.
        QTest::newRow("just too far apart to fit")
            << QSize(6000, 2000) << QList<QRectF>{ QRectF(0.40, 0.4, 0.05, 0.1), QRectF(0.53, 0.4, 0.05, 0.2) }
            << QRectF() << phone << QPointF(0.555, 0.5);
        QTest::newRow("faces win over the salient region")
            << QSize(3000, 2000) << QList<QRectF>{ QRectF(0.8, 0.1, 0.1, 0.2) } << QRectF(0.0, 0.5, 0.2, 0.2) << phone
            << QPointF(0.85, 0.2);
        QTest::newRow("no face: the salient region")
            << QSize(3000, 2000) << QList<QRectF>() << QRectF(0.1, 0.5, 0.2, 0.3) << phone << QPointF(0.2, 0.65);
        QTest::newRow("no face, nothing salient: the middle")
            << QSize(3000, 2000) << QList<QRectF>() << QRectF() << phone << QPointF(0.5, 0.5);
        // Faces 0.5 of the height apart fit into the 0.556 shown.
        QTest::newRow("a tall photo: faces one above the other")
            << QSize(1000, 4000) << QList<QRectF>{ QRectF(0.4, 0.1, 0.2, 0.05), QRectF(0.3, 0.55, 0.2, 0.05) }
            << QRectF() << phone << QPointF(0.45, 0.35);
        QTest::newRow("a tall photo: faces too far apart")
            << QSize(1000, 4000) << QList<QRectF>{ QRectF(0.4, 0.05, 0.2, 0.05), QRectF(0.3, 0.85, 0.3, 0.08) }
            << QRectF() << phone << QPointF(0.45, 0.89);
        QTest::newRow("a landscape screen")
            << QSize(6000, 2000) << QList<QRectF>{ QRectF(0.1, 0.1, 0.05, 0.1), QRectF(0.4, 0.1, 0.05, 0.1) }
            << QRectF() << QSize(2400, 1080) << QPointF(0.275, 0.15);
        // What a detector returns may reach past the photo's edge, or be no
        // rectangle at all: only what lies on the photo counts.
        QTest::newRow("a face reaching past the edge is clipped")
            << QSize(6000, 2000) << QList<QRectF>{ QRectF(-0.04, 0.3, 0.08, 0.2) } << QRectF() << phone
            << QPointF(0.02, 0.4);
        QTest::newRow("faces outside the photo or empty are ignored")
            << QSize(6000, 2000)
            << QList<QRectF>{ QRectF(1.2, 0.3, 0.1, 0.1), QRectF(0.3, 0.3, 0, 0.1), QRectF(qQNaN(), 0, 1, 1) }
            << QRectF(0.7, 0.2, 0.1, 0.2) << phone << QPointF(0.75, 0.3);
        QTest::newRow("a reversed rectangle is read the right way round")
            << QSize(6000, 2000) << QList<QRectF>{ QRectF(0.3, 0.5, -0.1, -0.2) } << QRectF() << phone
            << QPointF(0.25, 0.4);
        QTest::newRow("a photo of no size: the largest face")
            << QSize() << QList<QRectF>{ QRectF(0.1, 0.1, 0.1, 0.1), QRectF(0.7, 0.7, 0.2, 0.2) } << QRectF() << phone
            << QPointF(0.8, 0.8);
    }

    void proposal()
    {
        QFETCH(QSize, photo);
        QFETCH(QList<QRectF>, faces);
        QFETCH(QRectF, salient);
        QFETCH(QSize, screen);
        QFETCH(QPointF, focus);
        const QPointF proposed = proposedFocus(photo, PhotoSubjects{ faces, salient }, screen);
        QVERIFY2(std::abs(proposed.x() - focus.x()) < 1e-9 && std::abs(proposed.y() - focus.y()) < 1e-9,
            qPrintable(QStringLiteral("%1, %2").arg(proposed.x()).arg(proposed.y())));
    }

    // The promise itself: with the focus proposed, the screen shows every
    // face that fits together, and the largest otherwise, wherever on the
    // photo they are.
    void facesShown_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QList<QRectF>>("faces");
        QTest::addColumn<int>("shown"); // -1: all of them; else the index of the one shown
        QTest::newRow("left end") << QSize(6000, 2000) << QList<QRectF>{ QRectF(0, 0.4, 0.05, 0.15) } << -1;
        QTest::newRow("right end") << QSize(6000, 2000) << QList<QRectF>{ QRectF(0.95, 0.0, 0.05, 0.15) } << -1;
        QTest::newRow("a group at the right") << QSize(4000, 3000)
                                              << QList<QRectF>{ QRectF(0.70, 0.3, 0.04, 0.05),
                                                     QRectF(0.78, 0.35, 0.04, 0.05), QRectF(0.88, 0.3, 0.05, 0.06) }
                                              << -1;
        QTest::newRow("both ends of a panorama")
            << QSize(8000, 1000) << QList<QRectF>{ QRectF(0.01, 0.4, 0.02, 0.2), QRectF(0.95, 0.4, 0.03, 0.25) } << 1;
        QTest::newRow("top of a tall photo") << QSize(1000, 5000) << QList<QRectF>{ QRectF(0.6, 0, 0.3, 0.05) } << -1;
    }

    void facesShown()
    {
        QFETCH(QSize, photo);
        QFETCH(QList<QRectF>, faces);
        QFETCH(int, shown);
        const QSize screen(1080, 2400);
        const QPointF focus = proposedFocus(photo, PhotoSubjects{ faces, {} }, screen);
        const WallpaperGeometry geometry = computeWallpaperGeometry(photo, screen, focus);
        const QRectF visible = geometry.visibleRect(0.5).adjusted(-0.5, -0.5, 0.5, 0.5);
        const QSizeF size(geometry.converted);
        const QRectF centred = computeWallpaperGeometry(photo, screen).visibleRect(0.5);
        for (int i = 0; i < faces.size(); ++i) {
            if (shown >= 0 && i != shown)
                continue;
            const QRectF &f = faces[i];
            const QRectF inPixels(
                f.x() * size.width(), f.y() * size.height(), f.width() * size.width(), f.height() * size.height());
            QVERIFY2(visible.contains(inPixels), qPrintable(QStringLiteral("face %1").arg(i)));
            // Each case is one a centred photo gets wrong.
            QVERIFY(!centred.contains(inPixels));
        }
    }
};

QUILLORA_TEST_CLASS(TestFramingProposal)
#include "tst_framingproposal.moc"
