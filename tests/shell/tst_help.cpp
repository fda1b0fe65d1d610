#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "shell/mainwindow.h"
#include "testcontext.h"
#include "testregistry.h"
#include "util/paths.h"
#include "widgets/dialoghelper.h"
#include "widgets/helpwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

/*
 * The help document that comes with the program: it names the program's
 * real commands and shortcuts, and Help and Contact show it in a window of
 * the program.
 */
class TestHelp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AppContext> m_context;
    MainWindow *m_window = nullptr;
    QString m_html;

    static QString helpPath() { return QStringLiteral(QUILLORA_PROGRAM_DIR) + msg(MessageId::HelpDocumentPath); }

    static QString plain(QString html)
    {
        QTextDocument document;
        document.setHtml(html);
        return document.toPlainText().trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QFile file(helpPath());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(helpPath()));
        m_html = QString::fromUtf8(file.readAll());
        m_context = makeTestContext(
            QStringLiteral(QUILLORA_PROGRAM_DIR), m_dir.filePath(QStringLiteral("settings/UserConfig")));
        m_window = new MainWindow(*m_context);
        m_window->show(); // translated as the user sees it
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanupTestCase()
    {
        delete m_window;
        m_context.reset();
    }

    // Each row of the keyboard table: the shortcut runs the command named beside it.
    void everyShortcutTheHelpNamesIsReal()
    {
        static const QRegularExpression row(QStringLiteral("<tr><td><kbd>(.*?)</kbd></td><td>(.*?)</td></tr>"),
            QRegularExpression::DotMatchesEverythingOption);
        int rows = 0;
        QList<QKeySequence> named;
        for (auto match = row.globalMatch(m_html); match.hasNext();) {
            const auto found = match.next();
            const QString keys = plain(found.captured(1));
            const QString caption = plain(found.captured(2));
            ++rows;
            const QKeySequence sequence(keys, QKeySequence::PortableText);
            QVERIFY2(!sequence.isEmpty(), qPrintable(keys));
            named << sequence;
            if (sequence == QKeySequence(Qt::Key_Delete)) {
                // Delete is the thumbnail list's own key for Remove.
                QCOMPARE(caption, QStringLiteral("Remove"));
                continue;
            }
            QAction *owner = nullptr;
            for (QAction *action : m_window->findChildren<QAction *>()) {
                if (action->shortcuts().contains(sequence))
                    owner = action;
            }
            QVERIFY2(owner, qPrintable(QStringLiteral("no command has %1").arg(keys)));
            QCOMPARE(owner->text().remove(QLatin1Char('&')), caption);
        }
        QVERIFY(rows > 10);

        // Every <kbd> of the text is one of the table's.
        static const QRegularExpression kbd(QStringLiteral("<kbd>(.*?)</kbd>"));
        for (auto match = kbd.globalMatch(m_html); match.hasNext();) {
            const QString keys = plain(match.next().captured(1));
            QVERIFY2(named.contains(QKeySequence(keys, QKeySequence::PortableText)), qPrintable(keys));
        }
        // And the table leaves out no shortcut of the main window.
        for (QAction *action : m_window->findChildren<QAction *>()) {
            if (!action->shortcut().isEmpty())
                QVERIFY2(named.contains(action->shortcut()), qPrintable(action->objectName()));
        }
    }

    // Commands the text names in bold are the window's real captions.
    void everyCommandTheHelpNamesIsReal()
    {
        QStringList captions;
        for (QAction *action : m_window->findChildren<QAction *>())
            captions << action->text().remove(QLatin1Char('&'));
        for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>())
            captions << button->text().remove(QLatin1Char('&'));
        static const QRegularExpression command(
            QStringLiteral("<b class=\"command\">(.*?)</b>"), QRegularExpression::DotMatchesEverythingOption);
        int named = 0;
        for (auto match = command.globalMatch(m_html); match.hasNext();) {
            const QString caption = plain(match.next().captured(1)).simplified();
            QVERIFY2(captions.contains(caption), qPrintable(caption));
            ++named;
        }
        QVERIFY(named > 15);
    }

    void helpAndContactOpenTheHelpWindow()
    {
        // The main window low on the screen: the help, centred over it,
        // still stays whole on the screen.
        const QRect screen = m_window->screen()->availableGeometry();
        m_window->setGeometry(
            screen.left(), screen.bottom() - screen.height() / 3, screen.width(), screen.height() / 3);
        m_window->findChild<QAction *>(QStringLiteral("actHelp"))->trigger();
        HelpWindow *help = HelpWindow::instance();
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QCOMPARE(help->windowTitle(), QStringLiteral("Quillora Help"));
        // The whole window is on the screen, small as it is (the test's
        // screen is lower than the window's own size).
        const QRect free = help->screen()->availableGeometry();
        QVERIFY2(free.contains(help->frameGeometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                           .arg(help->frameGeometry().x())
                           .arg(help->frameGeometry().y())
                           .arg(help->frameGeometry().width())
                           .arg(help->frameGeometry().height())
                           .arg(free.width())
                           .arg(free.height())));
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Load wallpaper")));
        QCOMPARE(help->browser()->verticalScrollBar()->value(), 0);

        m_window->findChild<QAction *>(QStringLiteral("actContact"))->trigger();
        QCOMPARE(HelpWindow::instance(), help); // one help window
        QVERIFY(help->browser()->verticalScrollBar()->value() > 0);
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("https://www.lumra.com/quillora/contact/")));
        help->close();
        QTRY_VERIFY(!HelpWindow::instance());
    }

    void missingHelpSaysWhere()
    {
        // A program folder without the help document.
        QTemporaryDir empty;
        const auto context = makeTestContext(empty.path(), m_dir.filePath(QStringLiteral("empty/UserConfig")));
        MainWindow window(*context);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString error;
        answerMessageBox(QMessageBox::Ok, &error);
        window.findChild<QAction *>(QStringLiteral("actHelp"))->trigger();
        QVERIFY2(error.contains(QStringLiteral("Quillora.html")), qPrintable(error));
        QVERIFY(!HelpWindow::instance());
    }
};

QUILLORA_TEST_CLASS(TestHelp)
#include "tst_help.moc"
