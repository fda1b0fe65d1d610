#pragma once

#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "shell/frmmain.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

/*
 * The main window as the shell's tests drive it: fresh settings in the
 * test's own folder, the window shown and exposed; closed again without a
 * question about unsaved changes.
 */

/**
 * Mixed into a test class: a folder of the test's own, the window opened
 * by init() and closed by cleanup(), and lookups of its actions and list.
 */
class MainWindowFixture
{
protected:
    QTemporaryDir m_dir;
    TfrmMain *m_window = nullptr;

    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QLatin1String(name)); }
    TThumbnailList *list() const { return m_window->thumbnails(); }

    /** Makes settings in the test's folder and opens the window; fails the test when it does not show. */
    void openMainWindow()
    {
        UserConfig = new TUser(m_dir.filePath(QStringLiteral("settings/UserConfig")));
        m_window = new TfrmMain;
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void closeMainWindow()
    {
        m_window->wallpaper()->setModified(false); // nothing to ask on close
        delete m_window;
        m_window = nullptr;
        delete UserConfig;
        UserConfig = nullptr;
    }
};
