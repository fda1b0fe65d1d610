/*
 * Builds the wallpaper's APK, gets it onto a phone, and keeps the floating log panel that every
 * step writes to. build() asks the bridge for phones without blocking the window (listDevices),
 * then uses one (chooseDevice, deviceChosen). With no phone, the no-phone dialog can lead to a
 * file build or a retry; buildToFile() and sendOverWifi() start the same runBuild with a target
 * file or a scratch folder. When the package is ready, runBuild passes it to keepForWifi,
 * saveBuiltPackage or buildFinished, chosen by m_wifiArea and target. m_building stays set until
 * endBuild, which runBuild calls at once unless an install started; in that case installFinished
 * calls it, and busyChanged and changed report each move.
 */
#include "shell/buildcontroller.h"

#include "apk/apkoutput.h"
#include "apk/defaultpublish.h"
#include "device/adbtool.h"
#include "device/ui/choosephonedialog.h"
#include "device/ui/nophonedialog.h"
#include "device/ui/wifisenddialog.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/appcontext.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "util/fileerror.h"
#include "util/paths.h"
#include "util/scratch.h"
#include "widgets/icons.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

// bridge may be null: each use below checks it, and build() then only reports that no devices are
// available.
BuildController::BuildController(
    QWidget *window, QWidget *area, Wallpaper *wallpaper, AppContext &context, AdbTool *bridge)
    : QObject(window)
    , m_window(window)
    , m_area(area)
    , m_wallpaper(wallpaper)
    , m_context(context)
    , m_settings(context.settings())
    , m_bridge(bridge)
{
    createInstallPanel();
    // A listing still under way calls back no more: its busy pointer goes with the window.
    connect(window, &QObject::destroyed, [this] {
        // Still true only when the window goes before the bridge answered, so the cursor pushed in
        // listDevices is popped once here.
        if (m_listingDevices)
            QApplication::restoreOverrideCursor();
    });
}

BuildController::~BuildController() = default;

void BuildController::createInstallPanel()
{
    // The install log floats over the bottom of the main area; it is not a
    // child of the main area, so the window's busy state leaves it usable.
    m_installApkPanel = new QFrame(m_window);
    m_installApkPanel->setObjectName(QStringLiteral("pnlInstallApk"));
    m_installApkPanel->setFrameShape(QFrame::StyledPanel);
    m_installApkPanel->setAutoFillBackground(true);
    // Only a starting size: layoutInstallPanel sets the real geometry each time a build shows the
    // panel.
    m_installApkPanel->resize(535, 198);
    auto *titleBar = new QWidget(m_installApkPanel);
    titleBar->setFixedHeight(30);
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(4, 2, 4, 2);
    // Named for what it holds: a build, or a build and its install.
    auto *title = new QLabel(msg(MessageId::BuildLogTitle), titleBar);
    title->setObjectName(QStringLiteral("lblInstallLog"));
    m_installLogLabel = title;
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    m_clearMessagesButton =
        new QPushButton(themedIcon("edit-clear-history", QStyle::SP_DialogResetButton), tr("Clear"), titleBar);
    m_clearMessagesButton->setObjectName(QStringLiteral("btnClearMessages"));
    m_saveMessagesButton =
        new QPushButton(themedIcon("document-save-as", QStyle::SP_DialogSaveButton), tr("Save"), titleBar);
    m_saveMessagesButton->setObjectName(QStringLiteral("btnSaveMessages"));
    m_cancelInstallButton =
        new QPushButton(themedIcon("process-stop", QStyle::SP_BrowserStop), QStringLiteral("Stop"), titleBar);
    m_cancelInstallButton->setObjectName(QStringLiteral("btnCancelInstall"));
    m_cancelInstallButton->setToolTip(QStringLiteral("Stop the install"));
    // Shown only while an install runs: buildFinished shows it and endBuild hides it again.
    m_cancelInstallButton->hide();
    m_openPreviewButton = new QPushButton(themedIcon("preferences-desktop-wallpaper", QStyle::SP_ComputerIcon),
        msg(MessageId::OpenPreviewButton), titleBar);
    m_openPreviewButton->setObjectName(QStringLiteral("btnOpenPreview"));
    m_openPreviewButton->setToolTip(msg(MessageId::OpenPreviewHint));
    // Shown only after an install whose reply holds a bare "Success" line (installFinished).
    m_openPreviewButton->hide();
    m_closeInstallButton =
        new QPushButton(themedIcon("window-close", QStyle::SP_TitleBarCloseButton), QString(), titleBar);
    m_closeInstallButton->setObjectName(QStringLiteral("btnCloseInstall"));
    m_closeInstallButton->setToolTip(tr("Close the install log"));
    m_closeInstallButton->setFlat(true);
    titleLayout->addWidget(m_clearMessagesButton);
    titleLayout->addWidget(m_saveMessagesButton);
    titleLayout->addSpacing(8);
    titleLayout->addWidget(title);
    titleLayout->addStretch();
    titleLayout->addWidget(m_openPreviewButton);
    titleLayout->addWidget(m_cancelInstallButton);
    titleLayout->addWidget(m_closeInstallButton);
    m_installLog = new QPlainTextEdit(m_installApkPanel);
    m_installLog->setObjectName(QStringLiteral("mmoInstallMessage"));
    m_installLog->setReadOnly(true);
    m_installLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont logFont = m_installLog->font();
    logFont.setPixelSize(14);
    m_installLog->setFont(logFont);
    auto *logLayout = new QVBoxLayout(m_installApkPanel);
    logLayout->setContentsMargins(1, 1, 1, 1);
    logLayout->setSpacing(0);
    logLayout->addWidget(titleBar);
    logLayout->addWidget(m_installLog);
    // Hidden until runBuild shows it; Close only hides it, so the log's text stays until Clear.
    m_installApkPanel->hide();
    connect(m_clearMessagesButton, &QPushButton::clicked, m_installLog, &QPlainTextEdit::clear);
    connect(m_saveMessagesButton, &QPushButton::clicked, this, &BuildController::saveLog);
    connect(m_closeInstallButton, &QPushButton::clicked, m_installApkPanel, &QWidget::hide);
    connect(m_openPreviewButton, &QPushButton::clicked, this, &BuildController::openPreview);
    connect(m_cancelInstallButton, &QPushButton::clicked, this, [this] {
        if (m_bridge)
            m_bridge->cancelInstall();
    });
}

void BuildController::layoutInstallPanel()
{
    if (!m_installApkPanel || !m_area)
        return;
    const QRect area = m_area->geometry();
    // A third of the area's height, at least 198 pixels, but never taller than the area: an area
    // 900 high gives 300, and one 150 high gives 150.
    const int height = qMin(qMax(198, area.height() / 3), area.height());
    // QRect::bottom() is top + height - 1, so bottom() + 1 - height sets the panel's lower edge on
    // the area's lower edge.
    m_installApkPanel->setGeometry(area.left(), area.bottom() + 1 - height, area.width() - 1, height);
    m_installApkPanel->raise();
}

void BuildController::build()
{
    // Ignored while a build or a listing is under way, and for a wallpaper without photos.
    if (m_building || m_listingDevices || m_wallpaper->photoCount() == 0)
        return;
    if (!m_bridge) {
        MessageBox::error(m_window, msg(MessageId::DevicesUnavailable));
        return;
    }
    // The phones are asked for on another thread: the window stays alive
    // however long the bridge takes, with a busy pointer and no second Build.
    listDevices([this](const QStringList &devices) {
        if (!devices.isEmpty()) {
            chooseDevice(devices);
            return;
        }
        // No phone: the dialog may end with a choice to save to a file, or to publish now that a
        // phone may be there.
        NoPhoneDialog dialog(m_window, m_bridge);
        dialog.exec();
        if (dialog.saveToFile()) {
            buildToFile();
            return;
        }
        // The phone the dialog saw may have gone again by now: then the
        // dialog comes back rather than nothing happening.
        if (dialog.doPublish()) {
            listDevices([this](const QStringList &found) {
                // Still none: build() starts over and shows the no-phone dialog again.
                if (found.isEmpty())
                    build();
                else
                    chooseDevice(found);
            });
        }
    });
}

void BuildController::listDevices(const std::function<void(const QStringList &)> &then)
{
    if (!m_bridge)
        return;
    // A question still out (the no-phone dialog's own) is answered first.
    if (m_bridge->isListing()) {
        // Retried every 100 ms until the bridge's own listing is over; each retry keeps its own
        // copy of then.
        QTimer::singleShot(100, this, [this, then] { listDevices(then); });
        return;
    }
    // Set before asking, so build() refuses a second start. The callback clears it and the cursor
    // however the listing ends.
    m_listingDevices = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    Q_EMIT changed();
    m_bridge->listDevicesAsync(this, [this, then](const QStringList &devices, const QString &error) {
        m_listingDevices = false;
        QApplication::restoreOverrideCursor();
        Q_EMIT changed();
        // On an error, a box is shown and then is never called.
        if (!error.isEmpty()) {
            MessageBox::error(m_window, msg(MessageId::DevicesNotListed) + QStringLiteral("\n\n") + error);
            return;
        }
        then(devices);
    });
}

void BuildController::chooseDevice(const QStringList &devices)
{
    // A single phone is used without asking; an empty list does nothing.
    if (devices.size() == 1) {
        deviceChosen(devices.first());
        return;
    }
    if (devices.size() > 1) {
        // The phones with their serials, so two of one model are told apart.
        QList<Device> phones;
        for (const QString &label : devices) {
            // Without a bridge, a default Device carries only the label.
            Device phone = m_bridge ? m_bridge->deviceByLabel(label) : Device();
            phone.label = label;
            phones << phone;
        }
        ChoosePhoneDialog chooser(phones, m_window);
        // A cancelled chooser, or one left with no label chosen, builds nothing.
        if (chooser.exec() == QDialog::Accepted && !chooser.chosenLabel().isEmpty())
            deviceChosen(chooser.chosenLabel());
    }
}

void BuildController::deviceChosen(const QString &label)
{
    // A phone that cannot take the wallpaper gets what to do, not a build.
    const QString advice = m_bridge ? deviceAdvice(m_bridge->deviceByLabel(label)) : QString();
    if (!advice.isEmpty()) {
        // Here the build has stopped (where the no-phone dialog waits, it
        // carries on by itself and the advice says only what to do).
        MessageBox::information(m_window, advice + QStringLiteral("\n\n") + msg(MessageId::AdviceThenBuildAgain));
        return;
    }
    buildForDevice(label);
}

void BuildController::addLogLine(const QString &text)
{
    m_installLog->appendPlainText(text);
    // Lets the new line paint while the build runs on this thread. Other events, such as clicks on
    // the panel's buttons, are also handled here in the middle of a build.
    QApplication::processEvents();
}

void BuildController::closeLog()
{
    // While a build runs the panel stays up, so its progress and Stop button remain in view.
    if (!m_building && m_installApkPanel)
        m_installApkPanel->hide();
}

void BuildController::buildForDevice(const QString &deviceLabel)
{
    runBuild(deviceLabel, QString());
}

void BuildController::buildToFile()
{
    if (m_building || m_wallpaper->photoCount() == 0)
        return;
    // Nothing is made before the APK is placed: a folder not there yet
    // leaves the choice to start at home.
    const QString project = m_wallpaper->filePath();
    // An unsaved wallpaper starts in the Projects folder of the user data folder; a saved one
    // starts beside its project file.
    QString folder =
        project.trimmed().isEmpty() ? getUserDataFolder() + QStringLiteral("Projects/") : extractFilePath(project);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString name = m_wallpaper->identity().label.trimmed();
    // A wallpaper's name may hold what a file name cannot.
    static const QRegularExpression unfit(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(unfit, QStringLiteral("_"));
    // "Sea: Night" becomes "Sea_ Night". An empty name becomes "Wallpaper", and ".hidden" becomes
    // "Wallpaper.hidden", so the file does not start with a dot.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Wallpaper"));
    QFileDialog dialog(m_window, msg(MessageId::SaveApkTitle), folder, msg(MessageId::ApkFileFilter));
    dialog.setObjectName(QStringLiteral("dlgSaveApk"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("apk"));
    dialog.selectFile(name + QStringLiteral(".apk"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().first();
    // Checked before anything is built: the build never ends by replacing
    // the project or one of its photos, nor in a folder it cannot write.
    const QString refusal = ApkOutput::checkTarget(
        target, QStringList{ project } + m_wallpaper->photos().imagePaths(), m_context.programFolder());
    if (!refusal.isEmpty()) {
        MessageBox::error(m_window, refusal);
        return;
    }
    // No device label: when the package is ready it goes to saveBuiltPackage with this target.
    runBuild(QString(), target);
}

void BuildController::runBuild(const QString &deviceLabel, const QString &target)
{
    if (m_building)
        return;
    m_building = true;
    // Only buildFinished sets this flag, and it decides below whether the build ends here or when
    // the install reports back.
    m_installStarted = false;
    m_openPreviewButton->hide();
    // Titled build-and-install whenever target is empty, which includes a Wi-Fi build.
    m_installLogLabel->setText(msg(target.isEmpty() ? MessageId::BuildInstallLogTitle : MessageId::BuildLogTitle));
    Q_EMIT busyChanged(true);
    Q_EMIT changed();
    layoutInstallPanel();
    m_installApkPanel->show();
    m_installApkPanel->raise();
    // Lets the panel paint before publishApplication, which is called directly on this thread
    // further down.
    QApplication::processEvents();
    if (!target.isEmpty())
        addLogLine(msg(MessageId::BuildingToFile, { QDir::toNativeSeparators(target) }));
    {
        // The driver and the photos it takes over are destroyed at the end of this block, before
        // the Wi-Fi offer and endBuild.
        auto photos = std::make_unique<PhotoPublish>(
            m_context.programFolder(), m_wallpaper->photos(), [this](const QString &line) { addLogLine(line); },
            m_wallpaper->identity().phoneSettings());
        photos->setProposeFraming(m_wallpaper->identity().proposeFraming != 0);
        DefaultPublish driver(
            std::move(photos), m_wallpaper->identity(),
            [this, target](const QString &packageFile, const QString &deviceName) {
                // The ready package goes where the kind of build says: a Wi-Fi build keeps it, a
                // device build installs it, a file build places it at target.
                if (m_wifiArea)
                    keepForWifi(packageFile);
                else if (target.isEmpty())
                    buildFinished(packageFile, deviceName);
                else
                    saveBuiltPackage(packageFile, target);
            },
            [this](const QString &text) {
                // A publish error goes both to the log and to an error box.
                addLogLine(text);
                MessageBox::error(m_window, text);
            });
        // deviceLabel is empty for file and Wi-Fi builds.
        driver.publishApplication(deviceLabel);
    }
    // Runs only after publishing has returned. offerOverWifi then clears the kept APK and the
    // scratch area, whether or not an APK was kept.
    if (m_wifiArea)
        offerOverWifi();
    // A started install ends the build later, in installFinished.
    if (!m_installStarted)
        endBuild();
}

void BuildController::saveBuiltPackage(const QString &packageFile, const QString &target)
{
    // placeBuiltPackage gets the same project and photo paths that checkTarget got. A problem from
    // either step is logged and shown, and nothing further is written.
    QString problem = ApkOutput::checkBuiltPackage(packageFile);
    if (problem.isEmpty())
        problem = ApkOutput::placeBuiltPackage(packageFile, target,
            QStringList{ m_wallpaper->filePath() } + m_wallpaper->photos().imagePaths(), m_context.programFolder());
    if (!problem.isEmpty()) {
        addLogLine(problem);
        MessageBox::error(m_window, problem);
        return;
    }
    addLogLine(msg(MessageId::ApkWritten, { QDir::toNativeSeparators(target) }));
    addLogLine(msg(MessageId::InstallWithoutCable,
        { QDir::toNativeSeparators(DefaultPublish::defaultKeyStore(m_context.programFolder())) }));
}

void BuildController::buildFinished(const QString &packageFile, const QString &deviceName)
{
    // A missing package starts no install, so m_installStarted stays false and runBuild ends the
    // build.
    if (packageFile.isEmpty() || !QFileInfo::exists(packageFile))
        return;
    addLogLine(msg(MessageId::InstallingOn, { deviceName }));
    // The serial, package and component are kept so that openPreview can reach the wallpaper after
    // the install.
    m_installSerial = m_bridge ? m_bridge->deviceByLabel(deviceName).serial : QString();
    m_installPackage = m_wallpaper->identity().fullPackageName();
    m_installComponent = wallpaperComponent(m_installPackage);
    // When installToDevices returns false, m_installStarted stays false and runBuild calls
    // endBuild itself.
    m_installStarted = m_bridge
        && m_bridge->installToDevices(deviceName, packageFile, [this](const QString &text) { installFinished(text); });
    if (!m_installStarted)
        addLogLine(msg(MessageId::InstallNotStarted));
    m_cancelInstallButton->setVisible(m_installStarted);
}

void BuildController::installFinished(const QString &text)
{
    addLogLine(text.trimmed());
    // The bridge's last word on an install that worked is a bare "Success":
    // what it means for the user follows, with the way to the wallpaper.
    if (splitLines(text.trimmed()).contains(QStringLiteral("Success")) && !m_installSerial.isEmpty()) {
        addLogLine(msg(MessageId::InstalledNextSteps, { m_wallpaper->identity().label }));
        m_openPreviewButton->show();
    }
    endBuild();
}

void BuildController::openPreview()
{
    // The button is disabled while a request is out, so a second click sends no second request.
    if (m_installSerial.isEmpty() || !m_openPreviewButton->isEnabled())
        return;
    m_openPreviewButton->setEnabled(false);
    addLogLine(msg(MessageId::OpeningPreview));
    // On a thread of its own: a phone that does not answer keeps the
    // window alive for as long as the bridge waits.
    auto *watcher = new QFutureWatcher<QString>(this);
    // The watcher is parented to this and deleted once its result has been read.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        const QString problem = watcher->result();
        watcher->deleteLater();
        m_openPreviewButton->setEnabled(true);
        addLogLine(problem.isEmpty() ? msg(MessageId::PreviewOpened) : msg(MessageId::PreviewFailed, { problem }));
    });
    // Without a bridge, the context's phone bridge is used. The serial and component are those of
    // the last install.
    watcher->setFuture(QtConcurrent::run(openWallpaperPreview, m_bridge ? m_bridge->setup() : m_context.phoneBridge(),
        m_installSerial, m_installComponent));
}

void BuildController::endBuild()
{
    // The only place m_building is cleared; busyChanged(false) lets the window leave its busy
    // state.
    m_building = false;
    m_installStarted = false;
    m_cancelInstallButton->hide();
    Q_EMIT busyChanged(false);
    Q_EMIT changed();
}

void BuildController::saveLog()
{
    // An empty log opens no dialog.
    if (m_installLog->document()->isEmpty())
        return;
    // Starts in the folder of the last saved log.
    QFileDialog dialog(m_window, msg(MessageId::SaveInstallLog), extractFilePath(m_settings->savedMessageFile()),
        msg(MessageId::LogFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    // Covers a path that comes back from the dialog without an extension despite the default
    // suffix.
    if (extractFileExt(path).isEmpty())
        path += QStringLiteral(".log");
    QSaveFile file(path);
    // Written as UTF-8 with a final line feed; through QSaveFile, a failed write leaves any
    // existing file as it was.
    const QByteArray text = (m_installLog->toPlainText() + QLatin1Char('\n')).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !commitSaveFile(file)) {
        MessageBox::error(
            m_window, msg(MessageId::InstallLogNotSaved, { QDir::toNativeSeparators(path), writeFailureReason(file) }));
        return;
    }
    // Remembered only after the save succeeded.
    m_settings->setSavedMessageFile(path);
}

void BuildController::sendOverWifi()
{
    if (m_building || m_wallpaper->photoCount() == 0)
        return;
    // Without a network a phone can reach, nothing is built.
    if (wifiSendAddresses(m_context.addresses()).isEmpty()) {
        MessageBox::error(m_window, msg(MessageId::WifiNoNetwork));
        return;
    }
    // The build's own folder goes with the build: the APK is kept in a
    // folder of its own for as long as it is offered.
    m_wifiArea = std::make_unique<ScratchArea>(QStringLiteral("wifi"));
    // A scratch area that could not be set up is reported and dropped, and nothing is built.
    if (!m_wifiArea->isValid()) {
        MessageBox::error(m_window, m_wifiArea->errorString());
        m_wifiArea.reset();
        return;
    }
    // Cleared so that offerOverWifi offers only a package that this build kept.
    m_wifiApk.clear();
    // With an empty label and target and m_wifiArea set, runBuild passes the package to
    // keepForWifi.
    runBuild(QString(), QString());
}

void BuildController::keepForWifi(const QString &packageFile)
{
    QString problem = ApkOutput::checkBuiltPackage(packageFile);
    const QString kept = m_wifiArea->path() + QStringLiteral("wallpaper.apk");
    if (problem.isEmpty())
        problem = ApkOutput::copyBuiltPackage(packageFile, kept); // the program's own private folder
    // On failure m_wifiApk stays empty, so offerOverWifi offers nothing.
    if (!problem.isEmpty()) {
        addLogLine(problem);
        MessageBox::error(m_window, problem);
        return;
    }
    m_wifiApk = kept;
}

void BuildController::offerOverWifi()
{
    if (!m_wifiApk.isEmpty()) {
        WifiSendDialog dialog(m_window, m_context.addresses(), m_wifiApk, m_wallpaper->identity().label.trimmed(),
            DefaultPublish::defaultKeyStore(m_context.programFolder()));
        // Lines come from inside the offer's socket handlers; the log takes
        // them once those are over.
        connect(dialog.server(), &WifiSend::logLine, this, &BuildController::addLogLine, Qt::QueuedConnection);
        QString error;
        // A server that does not start is logged and shown instead of the dialog.
        if (dialog.start(&error)) {
            dialog.exec();
        } else {
            addLogLine(error);
            MessageBox::error(m_window, error);
        }
    }
    // Cleared on every path, so the next build is an ordinary one unless sendOverWifi sets up a
    // new area.
    m_wifiApk.clear();
    m_wifiArea.reset();
}
