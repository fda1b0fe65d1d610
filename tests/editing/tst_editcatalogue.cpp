#include "editing/editcatalogue.h"
#include "editing/imageops.h"
#include "editingfixture.h"
#include "lang/languagefile.h"
#include "testregistry.h"
#include "widgets/icons.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

using namespace EditingFixture;

namespace {

using PureEdit = std::function<QImage(const QImage &)>;

// The editor's language file as key => text.
QHash<QString, QString> languageTexts(bool *ok)
{
    const QStringList lines =
        ReadLanguageFileLines(QStringLiteral(QUILLORA_TESTS_SOURCE "../data/Language/uFrmEditImage.lng"), ok);
    QHash<QString, QString> texts;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char(';')) && line.contains(QLatin1Char('=')))
            texts.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(PureEdit)

class TestEditCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The editor's edits as users know them: the catalogue row of each does
    // what its caption says.
    void theEditorsEditsKeepTheirMeaning_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<PureEdit>("expected");
        const auto row = [](const char *id, const char *caption, const char *hint, PureEdit expected) {
            QTest::newRow(id) << QString::fromLatin1(id) << QString::fromLatin1(caption) << QString::fromLatin1(hint)
                              << expected;
        };
        row("ContrastUp", "Contrast up", "Contrast up", [](const QImage &i) { return ImageOps::contrast(i, 2); });
        row("ContrastDown", "Contrast down", "Contrast down",
            [](const QImage &i) { return ImageOps::contrast(i, -2); });
        row("BrightUp", "Brighter", "Make the photo brighter",
            [](const QImage &i) { return ImageOps::brightness(i, 2); });
        row("BrightDown", "Darker", "Make the photo darker",
            [](const QImage &i) { return ImageOps::brightness(i, -2); });
        row("AutoSharp", "Auto sharp", "Auto sharp", [](const QImage &i) { return ImageOps::autoSharpen(i); });
        row("GrayScale", "Gray scale", "Gray scale", [](const QImage &i) { return ImageOps::grayscale(i); });
        row("EdgeDetection", "Edge detection", "Edge detection",
            [](const QImage &i) { return ImageOps::edgeDetect(i); });
        row("Rotate90_1", "Rotate clockwise", "90 degrees clockwise",
            [](const QImage &i) { return ImageOps::rotate90Clockwise(i); });
        row("Rotate90_2", "Rotate counterclockwise", "90 degrees counterclockwise",
            [](const QImage &i) { return ImageOps::rotate90CounterClockwise(i); });
        row("FlipH", "Flip horizontal", "Flip horizontal", [](const QImage &i) { return ImageOps::flipHorizontal(i); });
        row("FlipV", "Flip vertical", "Flip vertical", [](const QImage &i) { return ImageOps::flipVertical(i); });
        // Edits with a live preview, here at the value 77.
        row("Blackwhite", "Black/White", "Black/White", [](const QImage &i) { return ImageOps::threshold(i, 77); });
    }

    void theEditorsEditsKeepTheirMeaning()
    {
        QFETCH(QString, id);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(PureEdit, expected);
        const QImage picture = pattern(31, 17);
        QImage result;
        if (const TOneClickEdit *edit = FindOneClickEdit(id)) {
            QCOMPARE(QString::fromUtf8(edit->caption), caption);
            QCOMPARE(QString::fromUtf8(edit->hint), hint);
            result = edit->apply(picture);
        } else if (const TParamEdit *preview = FindParamEdit(id)) {
            QCOMPARE(QString::fromUtf8(preview->caption), caption);
            QCOMPARE(QString::fromUtf8(preview->hint), hint);
            result = preview->apply(picture, 77);
        } else {
            QFAIL("the edit is gone from the catalogue");
        }
        QCOMPARE(result, expected(picture));
    }

    // Every row is complete: a command name, texts in the language file
    // (which translates by that name), an icon that exists. A row forgotten
    // in the language file or with a misspelt icon fails here.
    void everyEditIsDeclaredWhole_data()
    {
        QTest::addColumn<QString>("id");
        for (const TOneClickEdit &edit : OneClickEdits())
            QTest::newRow(edit.id) << QString::fromLatin1(edit.id);
        for (const TParamEdit &edit : ParamEdits())
            QTest::newRow(edit.id) << QString::fromLatin1(edit.id);
    }

    void everyEditIsDeclaredWhole()
    {
        QFETCH(QString, id);
        bool ok = false;
        const QHash<QString, QString> texts = languageTexts(&ok);
        QVERIFY(ok);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$")).match(id).hasMatch());
        const TOneClickEdit *oneClick = FindOneClickEdit(id);
        const TParamEdit *preview = FindParamEdit(id);
        QVERIFY(oneClick || preview);
        const char *caption = oneClick ? oneClick->caption : preview->caption;
        const char *hint = oneClick ? oneClick->hint : preview->hint;
        const char *icon = oneClick ? oneClick->icon : preview->icon;
        QVERIFY2(!QuilloraIcon(icon).isNull(), icon);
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
        for (const TOneClickEdit &edit : OneClickEdits()) {
            QVERIFY2(!ids.contains(QLatin1String(edit.id)), edit.id);
            ids.insert(QLatin1String(edit.id));
            if (edit.toolBarOrder > 0) {
                QVERIFY2(!places.contains(edit.toolBarOrder), edit.id);
                places.insert(edit.toolBarOrder);
            }
        }
        for (const TParamEdit &edit : ParamEdits()) {
            QVERIFY2(!ids.contains(QLatin1String(edit.id)), edit.id);
            ids.insert(QLatin1String(edit.id));
        }
    }
};

QUILLORA_TEST_CLASS(TestEditCatalogue)
#include "tst_editcatalogue.moc"
