#pragma once

#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "shell/mainwindow.h"
#include "shell/thumbnaillist.h"
#include "testcontext.h"
#include "util/paths.h"
#include "widgets/dialoghelper.h"
#include "widgets/progressdialog.h"

#include <QAction>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

/*
 * The main window as the shell's tests drive it: a context of the build's
 * program folder with fresh settings in the test's own folder, the
 * progress window and no phone bridge, the window shown and exposed; closed again without a question
 * about unsaved changes.
 */

/**
 * Mixed into a test class: a folder of the test's own, the window opened
 * by init() and closed by cleanup(), and lookups of its actions and list.
 */
class MainWindowFixture
{
protected:
    QTemporaryDir m_dir;
    std::unique_ptr<AppContext> m_context;
    MainWindow *m_window = nullptr;

    User *settings() const { return m_context->settings(); }

    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QLatin1String(name)); }
    ThumbnailList *list() const { return m_window->thumbnails(); }

    /** The list's photos by name, in order. */
    QStringList names() const
    {
        QStringList result;
        for (const QString &path : list()->paths())
            result << fileNameWithoutExt(path);
        return result;
    }

    /** The next input dialog to open gets text and is confirmed. */
    static void answerInput(const QString &text)
    {
        whenDialogOpens([text](QWidget *dialog) {
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edtString")))
                edit->setText(text);
            if (auto *input = qobject_cast<QDialog *>(dialog))
                input->accept();
        });
    }

    /** New wallpaper, answered with name. */
    void newWallpaper(const QString &name)
    {
        answerInput(name);
        action("actNewWallpaper")->trigger();
    }

    /** The user selects rows in this order (as with Ctrl+click). */
    void userSelects(const QList<int> &rows)
    {
        list()->clearSelection();
        for (int row : rows)
            list()->selectionModel()->select(list()->model()->index(row, 0), QItemSelectionModel::Select);
    }

    /**
     * Makes a context with settings in the test's folder (read from their
     * file when load) and opens the window; fails the test when it does not show.
     */
    void openMainWindow(bool load = false)
    {
        m_context = makeTestContext(
            QStringLiteral(QUILLORA_PROGRAM_DIR), m_dir.filePath(QStringLiteral("settings/UserConfig")));
        if (load)
            settings()->loadConfigs();
        m_context->setProgress(std::make_unique<ProgressWindow>());
        m_window = new MainWindow(*m_context);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void closeMainWindow()
    {
        m_window->wallpaper()->setModified(false); // nothing to ask on close
        delete m_window;
        m_window = nullptr;
        m_context.reset();
    }
};
