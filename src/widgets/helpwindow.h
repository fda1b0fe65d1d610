#pragma once

#include <QPointer>
#include <QWidget>

class QTextBrowser;
class QToolButton;

/**
 * The help document in a window of the program, so help works where no
 * browser is set up. Links inside the document move within it; links to
 * web pages go to the browser when there is one, and their addresses stay
 * readable and selectable in the window either way.
 */
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    /** Shows the help window (one for the program), at anchor when given. False when the document is missing. */
    static bool showHelp(QWidget *parent, const QString &document, const QString &anchor = QString());
    /** The window showHelp made, if it is open. */
    static HelpWindow *instance();

    explicit HelpWindow(QWidget *parent = nullptr);

    /** Loads the document; false when it cannot be read. */
    bool openDocument(const QString &path);
    /** Scrolls to a named place of the document ("" for the top). */
    void goTo(const QString &anchor);
    QTextBrowser *browser() const { return m_browser; }

private:
    /** Sizes the window to fit the free area of parent's screen and centres it over parent. */
    void placeOnScreen(QWidget *parent);

    static QPointer<HelpWindow> s_instance;

    QTextBrowser *m_browser = nullptr;
    QToolButton *m_helpBackButton = nullptr;
    QToolButton *m_helpHomeButton = nullptr;
    QToolButton *m_helpCloseButton = nullptr;
};
