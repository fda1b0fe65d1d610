#pragma once

#include "project/userconfig.h"
#include "shell/frmmain.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

/*
 * The main window as the shell's tests drive it: fresh settings in the
 * test's own folder, the window shown and exposed; closed again without a
 * question about unsaved changes.
 */

/** Makes settings in dir and opens the window into window; fails the test when it does not show. */
inline void openMainWindow(const QTemporaryDir &dir, TfrmMain *&window)
{
    UserConfig = new TUser(dir.filePath(QStringLiteral("settings/UserConfig")));
    window = new TfrmMain;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

inline void closeMainWindow(TfrmMain *&window)
{
    if (auto *save = window->findChild<QAction *>(QStringLiteral("actSaveProject")))
        save->setEnabled(false); // nothing to ask on close
    delete window;
    window = nullptr;
    delete UserConfig;
    UserConfig = nullptr;
}
