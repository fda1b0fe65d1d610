#include "editing/editcatalogue.h"
#include "editingfixture.h"
#include "lang/languagefile.h"
#include "testregistry.h"
#include "widgets/icons.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>
#include <functional>

using namespace EditingFixture;

namespace {

// What an edit's result must show against the picture it was given: an
// empty text when it does, what is wrong otherwise.
using Expectation = std::function<QString(const QImage &before, const QImage &after)>;

// The editor's language file as key => text.
QHash<QString, QString> languageTexts(bool *ok)
{
    const QStringList lines =
        readLanguageFileLines(QStringLiteral(QUILLORA_TESTS_SOURCE "../data/Language/uFrmEditImage.lng"), ok);
    QHash<QString, QString> texts;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char(';')) && line.contains(QLatin1Char('=')))
            texts.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return texts;
}

// A picture of a dark square on a light ground, the square's edges soft
// over a few pixels, with some colour everywhere.
QImage softSquare()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int inside = qMin(qMin(x - 10, 29 - x), qMin(y - 8, 21 - y)); // > 0 inside the square
            const int level = 200 - qBound(0, (inside + 2) * 30, 150);
            picture.setPixel(x, y, qRgb(level, qMin(255, level + x), qMax(0, level - y)));
        }
    }
    return picture;
}

double meanGrey(const QImage &picture)
{
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            sum += qGray(picture.pixel(x, y));
    return sum / (double(picture.width()) * picture.height());
}

double greySpread(const QImage &picture)
{
    const double mean = meanGrey(picture);
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            sum += (qGray(picture.pixel(x, y)) - mean) * (qGray(picture.pixel(x, y)) - mean);
    return std::sqrt(sum / (double(picture.width()) * picture.height()));
}

// Where each pixel of before went: after(to(x, y)) is before(x, y).
Expectation movedTo(const std::function<QPoint(const QImage &, int, int)> &to, bool turned)
{
    return [to, turned](const QImage &before, const QImage &after) -> QString {
        const QSize size = turned ? before.size().transposed() : before.size();
        if (after.size() != size)
            return QStringLiteral("the result is %1 x %2").arg(after.width()).arg(after.height());
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (after.pixel(to(before, x, y)) != before.pixel(x, y))
                    return QStringLiteral("the pixel at %1, %2 is not where it belongs").arg(x).arg(y);
            }
        }
        return {};
    };
}

// Every channel of every pixel moved one way (or stayed), and the mean grey
// level by a small step (a press is a small step) of at least one level.
Expectation toneMoved(int direction)
{
    return [direction](const QImage &before, const QImage &after) -> QString {
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                const QRgb a = before.pixel(x, y);
                const QRgb b = after.pixel(x, y);
                for (const int change : { qRed(b) - qRed(a), qGreen(b) - qGreen(a), qBlue(b) - qBlue(a) }) {
                    if (change * direction < 0)
                        return QStringLiteral("the pixel at %1, %2 moved the other way").arg(x).arg(y);
                }
            }
        }
        const double step = (meanGrey(after) - meanGrey(before)) * direction;
        if (step < 1 || step > 20)
            return QStringLiteral("the mean grey moved by %1").arg(step * direction);
        return {};
    };
}

// The spread of grey levels grew (direction 1) or shrank (-1) by a small
// step, the mean grey level staying put.
Expectation contrastMoved(int direction)
{
    return [direction](const QImage &before, const QImage &after) -> QString {
        const double change = (greySpread(after) / greySpread(before) - 1) * direction;
        if (change < 0.05 || change > 0.5)
            return QStringLiteral("the spread changed by a factor %1").arg(greySpread(after) / greySpread(before));
        if (qAbs(meanGrey(after) - meanGrey(before)) > 2)
            return QStringLiteral("the mean grey moved from %1 to %2").arg(meanGrey(before)).arg(meanGrey(after));
        return {};
    };
}

// Only black and white; where the picture is plainly one or the other, so is the result.
Expectation blackAndWhite(const std::function<bool(const QImage &, int, int)> &white,
    const std::function<bool(const QImage &, int, int)> &black)
{
    return [white, black](const QImage &before, const QImage &after) -> QString {
        if (after.size() != before.size())
            return QStringLiteral("the result is %1 x %2").arg(after.width()).arg(after.height());
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const QRgb p = after.pixel(x, y) & 0xffffff;
                if (p != 0 && p != 0xffffff)
                    return QStringLiteral("the pixel at %1, %2 is neither black nor white").arg(x).arg(y);
                if ((white(before, x, y) && p != 0xffffff) || (black(before, x, y) && p != 0))
                    return QStringLiteral("the pixel at %1, %2 is %3").arg(x).arg(y).arg(p ? "white" : "black");
            }
        }
        return {};
    };
}

// How far the pixel is from the square's soft border (negative outside).
int insideSquare(int x, int y)
{
    return qMin(qMin(x - 10, 29 - x), qMin(y - 8, 21 - y));
}

} // namespace

Q_DECLARE_METATYPE(Expectation)

class TestEditCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each command of the editor does what its caption (as the language file
    // gives it to the user) says, seen on the picture it makes. Edits with
    // a live preview are applied at the value 77.
    void eachEditDoesWhatItsCaptionSays_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<Expectation>("expectation");
        const auto row = [](const char *caption, const Expectation &expectation) {
            QTest::newRow(caption) << QString::fromUtf8(caption) << expectation;
        };
        row("Rotate clockwise",
            movedTo([](const QImage &i, int x, int y) { return QPoint(i.height() - 1 - y, x); }, true));
        row("Rotate anticlockwise",
            movedTo([](const QImage &i, int x, int y) { return QPoint(y, i.width() - 1 - x); }, true));
        row("Flip horizontal",
            movedTo([](const QImage &i, int x, int y) { return QPoint(i.width() - 1 - x, y); }, false));
        row("Flip vertical",
            movedTo([](const QImage &i, int x, int y) { return QPoint(x, i.height() - 1 - y); }, false));
        row("Brighter", toneMoved(1));
        row("Darker", toneMoved(-1));
        row("Contrast up", contrastMoved(1));
        row("Contrast down", contrastMoved(-1));
        row("Greyscale", [](const QImage &before, const QImage &after) -> QString {
            for (int y = 0; y < after.height(); ++y) {
                for (int x = 0; x < after.width(); ++x) {
                    const QRgb p = after.pixel(x, y);
                    if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                        return QStringLiteral("the pixel at %1, %2 has colour").arg(x).arg(y);
                    if (qAbs(qRed(p) - qGray(before.pixel(x, y))) > 12)
                        return QStringLiteral("the pixel at %1, %2 changed its brightness").arg(x).arg(y);
                }
            }
            return {};
        });
        // The square's border is white, its middle and the ground far from it black.
        row("Edge detection",
            blackAndWhite([](const QImage &, int x, int y) { return insideSquare(x, y) == -1 && y > 8 && y < 21; },
                [](const QImage &, int x, int y) { return insideSquare(x, y) > 4 || insideSquare(x, y) < -5; }));
        // Light pixels white, dark ones black, at the threshold 77 of 255.
        row("Black/White",
            blackAndWhite([](const QImage &i, int x, int y) { return qGray(i.pixel(x, y)) > 90; },
                [](const QImage &i, int x, int y) { return qGray(i.pixel(x, y)) < 65; }));
        // The soft border grows steeper; the flat ground stays as it was.
        row("Sharpen", [](const QImage &before, const QImage &after) -> QString {
            const auto step = [](const QImage &i) { return qGray(i.pixel(12, 15)) - qGray(i.pixel(8, 15)); };
            if (step(after) >= step(before))
                return QStringLiteral("the border went from a step of %1 to %2").arg(step(before)).arg(step(after));
            for (const QPoint flat : { QPoint(2, 2), QPoint(20, 15) }) {
                if (qAbs(qGray(after.pixel(flat)) - qGray(before.pixel(flat))) > 2)
                    return QStringLiteral("the flat part at %1, %2 changed").arg(flat.x()).arg(flat.y());
            }
            return {};
        });
    }

    void eachEditDoesWhatItsCaptionSays()
    {
        QFETCH(QString, caption);
        QFETCH(Expectation, expectation);
        bool ok = false;
        const QHash<QString, QString> texts = languageTexts(&ok);
        QVERIFY(ok);
        QString key;
        for (auto text = texts.cbegin(); text != texts.cend(); ++text) {
            if (text.value() == caption && text.key().startsWith(QLatin1String("act"))
                && text.key().endsWith(QLatin1String(".Caption")))
                key = text.key();
        }
        QVERIFY2(!key.isEmpty(), "no command of the editor has this caption");
        const QString id = key.mid(3).section(QLatin1Char('.'), 0, 0);
        const QImage picture = softSquare();
        QImage result;
        if (const OneClickEdit *edit = findOneClickEdit(id))
            result = edit->apply(picture);
        else if (const ParamEdit *preview = findParamEdit(id))
            result = preview->apply(picture, 77);
        else
            QFAIL(qPrintable(key + QStringLiteral(" is no edit of the catalogue")));
        const QString wrong = expectation(picture, result.convertToFormat(QImage::Format_RGB32));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Every row is complete: a command name, texts in the language file
    // (which translates by that name), an icon that exists. A row forgotten
    // in the language file or with a misspelt icon fails here.
    void everyEditIsDeclaredWhole_data()
    {
        QTest::addColumn<QString>("id");
        for (const OneClickEdit &edit : oneClickEdits())
            QTest::newRow(edit.id) << QString::fromLatin1(edit.id);
        for (const ParamEdit &edit : paramEdits())
            QTest::newRow(edit.id) << QString::fromLatin1(edit.id);
    }

    void everyEditIsDeclaredWhole()
    {
        QFETCH(QString, id);
        bool ok = false;
        const QHash<QString, QString> texts = languageTexts(&ok);
        QVERIFY(ok);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$")).match(id).hasMatch());
        const OneClickEdit *oneClick = findOneClickEdit(id);
        const ParamEdit *preview = findParamEdit(id);
        QVERIFY(oneClick || preview);
        const char *caption = oneClick ? oneClick->caption : preview->caption;
        const char *hint = oneClick ? oneClick->hint : preview->hint;
        const char *icon = oneClick ? oneClick->icon : preview->icon;
        QVERIFY2(!quilloraIcon(icon).isNull(), icon);
        const QString key = QStringLiteral("act") + id;
        QCOMPARE(texts.value(key + QStringLiteral(".Caption")), QString::fromUtf8(caption));
        QCOMPARE(texts.value(key + QStringLiteral(".Hint")), QString::fromUtf8(hint));
        if (oneClick) {
            QVERIFY(oneClick->apply);
            QVERIFY(oneClick->enabled);
            return;
        }
        QVERIFY(preview->apply);
        QVERIFY(preview->enabled);
        QVERIFY(preview->minimum <= preview->initial && preview->initial <= preview->maximum);
        const QString parameter = QLatin1String(preview->parameterName);
        QCOMPARE(texts.value(QStringLiteral("lbl") + parameter + QStringLiteral(".Caption")),
            QString::fromUtf8(preview->parameterCaption));
        for (const QString &button : { QStringLiteral("btnSubmit"), QStringLiteral("btnCancel") })
            QVERIFY(texts.contains(button + QLatin1String(preview->shortName) + QStringLiteral(".Hint")));
    }

    // Ids name commands and tool bar places order buttons: neither may be shared.
    void idsAndToolBarPlacesAreUnique()
    {
        QSet<QString> ids;
        QSet<int> places;
        for (const OneClickEdit &edit : oneClickEdits()) {
            QVERIFY2(!ids.contains(QLatin1String(edit.id)), edit.id);
            ids.insert(QLatin1String(edit.id));
            if (edit.toolBarOrder > 0) {
                QVERIFY2(!places.contains(edit.toolBarOrder), edit.id);
                places.insert(edit.toolBarOrder);
            }
        }
        for (const ParamEdit &edit : paramEdits()) {
            QVERIFY2(!ids.contains(QLatin1String(edit.id)), edit.id);
            ids.insert(QLatin1String(edit.id));
        }
    }
};

QUILLORA_TEST_CLASS(TestEditCatalogue)
#include "tst_editcatalogue.moc"
