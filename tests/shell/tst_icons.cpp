#include "editing/ui/photoeditor.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "shell/mainwindow.h"
#include "testcontext.h"
#include "testregistry.h"
#include "util/paths.h"
#include "widgets/icons.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// True when the icon draws something at 24 pixels (the SVG engine is there and the file is sound).
bool drawsSomething(const QIcon &icon)
{
    const QImage picture = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        return false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

QStringList buttonsWithoutIcon(QWidget *window)
{
    QStringList missing;
    const QList<QToolBar *> bars = window->findChildren<QToolBar *>();
    for (QToolBar *bar : bars) {
        const QList<QToolButton *> buttons = bar->findChildren<QToolButton *>();
        for (QToolButton *button : buttons) {
            // The tool bar's own extension arrow is not a command.
            if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
                continue;
            // Arrow buttons (the threshold's up-down) draw their arrow themselves.
            if (button->arrowType() != Qt::NoArrow)
                continue;
            if (!drawsSomething(button->icon()))
                missing << bar->objectName() + QLatin1Char('/') + button->objectName();
        }
    }
    return missing;
}

} // namespace

// Every tool bar button of both windows shows one of the program's own
// icons, whatever icon theme the desktop has (or none).
class TestIcons : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QIcon::setThemeName(QStringLiteral("no-such-theme")); }

    void programIcon() { QVERIFY(drawsSomething(::programIcon())); }

    void mainWindowButtons()
    {
        const auto context = makeTestContext(
            QStringLiteral(QUILLORA_PROGRAM_DIR), m_dir.filePath(QStringLiteral("settings/UserConfig")));
        {
            MainWindow window(*context);
            window.show();
            const QStringList missing = buttonsWithoutIcon(&window);
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        }
    }

    void editorButtons()
    {
        PhotoEditor editor;
        const QStringList missing = buttonsWithoutIcon(&editor);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    void unknownNameGivesNoIcon() { QVERIFY(quilloraIcon("no-such-icon").isNull()); }
};

QUILLORA_TEST_CLASS(TestIcons)
#include "tst_icons.moc"
