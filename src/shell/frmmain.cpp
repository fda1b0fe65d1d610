#include "shell/frmmain.h"

#include "lang/formtranslator.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "shell/application.h"
#include "shell/startup.h"
#include "util/error.h"
#include "util/paths.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setProperty("languageFile", QStringLiteral("uMain.lng"));
    setWindowTitle(QStringLiteral("Quillora"));
    resize(1100, 720);
    createActions();
    createLayout();
    FormCreate();
}

void TfrmMain::createActions()
{
    actSaveProject = new QAction(tr("&Save wallpaper"), this);
    actSaveProject->setObjectName(QStringLiteral("actSaveProject"));
    actSaveProject->setShortcut(QKeySequence::Save);
    actSaveProject->setEnabled(false);
    addAction(actSaveProject);
}

void TfrmMain::createLayout()
{
    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *layout = new QVBoxLayout(pnlMain);
    auto *hint = new QLabel(tr("Create a wallpaper to begin."), pnlMain);
    hint->setObjectName(QStringLiteral("lblStart"));
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    setCentralWidget(pnlMain);

    stbPanel = new QLabel(this);
    stbPanel->setObjectName(QStringLiteral("stbPanel"));
    statusBar()->setObjectName(QStringLiteral("stbMain"));
    statusBar()->addWidget(stbPanel, 1);
}

void TfrmMain::FormCreate()
{
    findJre();
    fOldZoom = 100;
    fProjectPath.clear();
    // Whatever name the settings file held, the program starts with no
    // wallpaper open.
    UserConfig->setApplicationName(QString());
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    TranslateForm(this);
    try {
        ApplyPackageDefaults();
    } catch (const QuilloraError &error) {
        MessageBox::error(this, error.message());
    }
    // Work files of an earlier run (build folders, edit history, install
    // copy) go; a file still in use may stay behind, which is harmless.
    const QString scratch = GetScratchFolder();
    if (QFileInfo::exists(scratch))
        DeleteFolderTree(scratch);
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
}

bool TfrmMain::FormCloseQuery()
{
    if (!actSaveProject->isEnabled())
        return true;
    const QString name =
        fProjectPath.trimmed().isEmpty() ? QStringLiteral("New wallpaper") : ExtractFileName(fProjectPath);
    switch (MessageBox::questionWithCancel(this, Msg(74, {name}))) {
    case QMessageBox::Yes:
        // A save that was cancelled or failed leaves the save command
        // enabled: the window then stays open rather than lose the work.
        actSaveProject->trigger();
        return !actSaveProject->isEnabled();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}
