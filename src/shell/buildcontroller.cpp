#include "shell/buildcontroller.h"

#include "apk/apkoutput.h"
#include "apk/defaultpublish.h"
#include "device/adbtool.h"
#include "device/ui/frmchoosephone.h"
#include "device/ui/frmnophone.h"
#include "device/ui/frmwifisend.h"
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

TBuildController::TBuildController(
    QWidget *window, QWidget *area, TWallpaper *wallpaper, AppContext &context, TAdbTool *bridge)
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
        if (m_listingDevices)
            QApplication::restoreOverrideCursor();
    });
}

TBuildController::~TBuildController() = default;

void TBuildController::createInstallPanel()
{
    // The install log floats over the bottom of the main area; it is not a
    // child of the main area, so the window's busy state leaves it usable.
    pnlInstallApk = new QFrame(m_window);
    pnlInstallApk->setObjectName(QStringLiteral("pnlInstallApk"));
    pnlInstallApk->setFrameShape(QFrame::StyledPanel);
    pnlInstallApk->setAutoFillBackground(true);
    pnlInstallApk->resize(535, 198);
    auto *titleBar = new QWidget(pnlInstallApk);
    titleBar->setFixedHeight(30);
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(4, 2, 4, 2);
    // Named for what it holds: a build, or a build and its install.
    auto *title = new QLabel(Msg(MessageId::BuildLogTitle), titleBar);
    title->setObjectName(QStringLiteral("lblInstallLog"));
    lblInstallLog = title;
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    btnClearMessages =
        new QPushButton(ThemedIcon("edit-clear-history", QStyle::SP_DialogResetButton), tr("Clear"), titleBar);
    btnClearMessages->setObjectName(QStringLiteral("btnClearMessages"));
    btnSaveMessages =
        new QPushButton(ThemedIcon("document-save-as", QStyle::SP_DialogSaveButton), tr("Save"), titleBar);
    btnSaveMessages->setObjectName(QStringLiteral("btnSaveMessages"));
    btnCancelInstall =
        new QPushButton(ThemedIcon("process-stop", QStyle::SP_BrowserStop), QStringLiteral("Stop"), titleBar);
    btnCancelInstall->setObjectName(QStringLiteral("btnCancelInstall"));
    btnCancelInstall->setToolTip(QStringLiteral("Stop the install"));
    btnCancelInstall->hide();
    btnOpenPreview = new QPushButton(ThemedIcon("preferences-desktop-wallpaper", QStyle::SP_ComputerIcon),
        Msg(MessageId::OpenPreviewButton), titleBar);
    btnOpenPreview->setObjectName(QStringLiteral("btnOpenPreview"));
    btnOpenPreview->setToolTip(Msg(MessageId::OpenPreviewHint));
    btnOpenPreview->hide();
    btnCloseInstall = new QPushButton(ThemedIcon("window-close", QStyle::SP_TitleBarCloseButton), QString(), titleBar);
    btnCloseInstall->setObjectName(QStringLiteral("btnCloseInstall"));
    btnCloseInstall->setToolTip(tr("Close the install log"));
    btnCloseInstall->setFlat(true);
    titleLayout->addWidget(btnClearMessages);
    titleLayout->addWidget(btnSaveMessages);
    titleLayout->addSpacing(8);
    titleLayout->addWidget(title);
    titleLayout->addStretch();
    titleLayout->addWidget(btnOpenPreview);
    titleLayout->addWidget(btnCancelInstall);
    titleLayout->addWidget(btnCloseInstall);
    mmoInstallMessage = new QPlainTextEdit(pnlInstallApk);
    mmoInstallMessage->setObjectName(QStringLiteral("mmoInstallMessage"));
    mmoInstallMessage->setReadOnly(true);
    mmoInstallMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont logFont = mmoInstallMessage->font();
    logFont.setPixelSize(14);
    mmoInstallMessage->setFont(logFont);
    auto *logLayout = new QVBoxLayout(pnlInstallApk);
    logLayout->setContentsMargins(1, 1, 1, 1);
    logLayout->setSpacing(0);
    logLayout->addWidget(titleBar);
    logLayout->addWidget(mmoInstallMessage);
    pnlInstallApk->hide();
    connect(btnClearMessages, &QPushButton::clicked, mmoInstallMessage, &QPlainTextEdit::clear);
    connect(btnSaveMessages, &QPushButton::clicked, this, &TBuildController::saveLog);
    connect(btnCloseInstall, &QPushButton::clicked, pnlInstallApk, &QWidget::hide);
    connect(btnOpenPreview, &QPushButton::clicked, this, &TBuildController::openPreview);
    connect(btnCancelInstall, &QPushButton::clicked, this, [this] {
        if (m_bridge)
            m_bridge->cancelInstall();
    });
}

void TBuildController::layoutInstallPanel()
{
    if (!pnlInstallApk || !m_area)
        return;
    const QRect area = m_area->geometry();
    const int height = qMin(qMax(198, area.height() / 3), area.height());
    pnlInstallApk->setGeometry(area.left(), area.bottom() + 1 - height, area.width() - 1, height);
    pnlInstallApk->raise();
}

void TBuildController::build()
{
    if (m_building || m_listingDevices || m_wallpaper->photoCount() == 0)
        return;
    if (!m_bridge) {
        MessageBox::error(m_window, Msg(MessageId::DevicesUnavailable));
        return;
    }
    // The phones are asked for on another thread: the window stays alive
    // however long the bridge takes, with a busy pointer and no second Build.
    listDevices([this](const QStringList &devices) {
        if (!devices.isEmpty()) {
            chooseDevice(devices);
            return;
        }
        TfrmNoPhone dialog(m_window, m_bridge);
        dialog.exec();
        if (dialog.saveToFile()) {
            buildToFile();
            return;
        }
        // The phone the dialog saw may have gone again by now: then the
        // dialog comes back rather than nothing happening.
        if (dialog.doPublish()) {
            listDevices([this](const QStringList &found) {
                if (found.isEmpty())
                    build();
                else
                    chooseDevice(found);
            });
        }
    });
}

void TBuildController::listDevices(const std::function<void(const QStringList &)> &then)
{
    if (!m_bridge)
        return;
    // A question still out (the no-phone dialog's own) is answered first.
    if (m_bridge->isListing()) {
        QTimer::singleShot(100, this, [this, then] { listDevices(then); });
        return;
    }
    m_listingDevices = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    Q_EMIT changed();
    m_bridge->listDevicesAsync(this, [this, then](const QStringList &devices, const QString &error) {
        m_listingDevices = false;
        QApplication::restoreOverrideCursor();
        Q_EMIT changed();
        if (!error.isEmpty()) {
            MessageBox::error(m_window, Msg(MessageId::DevicesNotListed) + QStringLiteral("\n\n") + error);
            return;
        }
        then(devices);
    });
}

void TBuildController::chooseDevice(const QStringList &devices)
{
    if (devices.size() == 1) {
        deviceChosen(devices.first());
        return;
    }
    if (devices.size() > 1) {
        // The phones with their serials, so two of one model are told apart.
        QList<TDevice> phones;
        for (const QString &label : devices) {
            TDevice phone = m_bridge ? m_bridge->deviceByLabel(label) : TDevice();
            phone.label = label;
            phones << phone;
        }
        TfrmChoosePhone chooser(phones, m_window);
        if (chooser.exec() == QDialog::Accepted && !chooser.chosenLabel().isEmpty())
            deviceChosen(chooser.chosenLabel());
    }
}

void TBuildController::deviceChosen(const QString &label)
{
    // A phone that cannot take the wallpaper gets what to do, not a build.
    const QString advice = m_bridge ? DeviceAdvice(m_bridge->deviceByLabel(label)) : QString();
    if (!advice.isEmpty()) {
        MessageBox::information(m_window, advice);
        return;
    }
    buildForDevice(label);
}

void TBuildController::addLogLine(const QString &text)
{
    mmoInstallMessage->appendPlainText(text);
    QApplication::processEvents();
}

void TBuildController::buildForDevice(const QString &deviceLabel)
{
    runBuild(deviceLabel, QString());
}

void TBuildController::buildToFile()
{
    if (m_building || m_wallpaper->photoCount() == 0)
        return;
    // Nothing is made before the APK is placed: a folder not there yet
    // leaves the choice to start at home.
    const QString project = m_wallpaper->filePath();
    QString folder =
        project.trimmed().isEmpty() ? GetUserDataFolder() + QStringLiteral("Projects/") : ExtractFilePath(project);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString name = m_wallpaper->identity().label.trimmed();
    // A wallpaper's name may hold what a file name cannot.
    static const QRegularExpression unfit(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(unfit, QStringLiteral("_"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Wallpaper"));
    QFileDialog dialog(m_window, Msg(MessageId::SaveApkTitle), folder, Msg(MessageId::ApkFileFilter));
    dialog.setObjectName(QStringLiteral("dlgSaveApk"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("apk"));
    dialog.selectFile(name + QStringLiteral(".apk"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().first();
    // Checked before anything is built: the build never ends by replacing
    // the project or one of its photos, nor in a folder it cannot write.
    const QString refusal = ApkOutput::checkTarget(target, QStringList{ project } + m_wallpaper->photos().imagePaths());
    if (!refusal.isEmpty()) {
        MessageBox::error(m_window, refusal);
        return;
    }
    runBuild(QString(), target);
}

void TBuildController::runBuild(const QString &deviceLabel, const QString &target)
{
    if (m_building)
        return;
    m_building = true;
    m_installStarted = false;
    btnOpenPreview->hide();
    lblInstallLog->setText(Msg(target.isEmpty() ? MessageId::BuildInstallLogTitle : MessageId::BuildLogTitle));
    Q_EMIT busyChanged(true);
    Q_EMIT changed();
    layoutInstallPanel();
    pnlInstallApk->show();
    pnlInstallApk->raise();
    QApplication::processEvents();
    if (!target.isEmpty())
        addLogLine(Msg(MessageId::BuildingToFile, { QDir::toNativeSeparators(target) }));
    {
        TDefaultPublish driver(
            std::make_unique<TPhotoPublish>(
                m_wallpaper->photos(), [this](const QString &line) { addLogLine(line); },
                m_wallpaper->identity().phoneSettings()),
            m_wallpaper->identity(),
            [this, target](const QString &packageFile, const QString &deviceName) {
                if (m_wifiArea)
                    keepForWifi(packageFile);
                else if (target.isEmpty())
                    buildFinished(packageFile, deviceName);
                else
                    saveBuiltPackage(packageFile, target);
            },
            [this](const QString &text) {
                addLogLine(text);
                MessageBox::error(m_window, text);
            });
        driver.publishApplication(deviceLabel);
    }
    if (m_wifiArea)
        offerOverWifi();
    if (!m_installStarted)
        endBuild();
}

void TBuildController::saveBuiltPackage(const QString &packageFile, const QString &target)
{
    QString problem = ApkOutput::checkBuiltPackage(packageFile);
    if (problem.isEmpty())
        problem = ApkOutput::placeBuiltPackage(
            packageFile, target, QStringList{ m_wallpaper->filePath() } + m_wallpaper->photos().imagePaths());
    if (!problem.isEmpty()) {
        addLogLine(problem);
        MessageBox::error(m_window, problem);
        return;
    }
    addLogLine(Msg(MessageId::ApkWritten, { QDir::toNativeSeparators(target) }));
    addLogLine(Msg(MessageId::InstallWithoutCable, { QDir::toNativeSeparators(TDefaultPublish::defaultKeyStore()) }));
}

void TBuildController::buildFinished(const QString &packageFile, const QString &deviceName)
{
    if (packageFile.isEmpty() || !QFileInfo::exists(packageFile))
        return;
    addLogLine(Msg(MessageId::InstallingOn, { deviceName }));
    m_installSerial = m_bridge ? m_bridge->deviceByLabel(deviceName).serial : QString();
    m_installPackage = m_wallpaper->identity().fullPackageName();
    m_installComponent = WallpaperComponent(m_installPackage);
    m_installStarted = m_bridge
        && m_bridge->installToDevices(deviceName, packageFile, [this](const QString &text) { installFinished(text); });
    if (!m_installStarted)
        addLogLine(Msg(MessageId::InstallNotStarted));
    btnCancelInstall->setVisible(m_installStarted);
}

void TBuildController::installFinished(const QString &text)
{
    addLogLine(text.trimmed());
    // The bridge's last word on an install that worked is a bare "Success":
    // what it means for the user follows, with the way to the wallpaper.
    if (SplitLines(text.trimmed()).contains(QStringLiteral("Success")) && !m_installSerial.isEmpty()) {
        addLogLine(Msg(MessageId::InstalledNextSteps, { m_wallpaper->identity().label }));
        btnOpenPreview->show();
    }
    endBuild();
}

void TBuildController::openPreview()
{
    if (m_installSerial.isEmpty() || !btnOpenPreview->isEnabled())
        return;
    btnOpenPreview->setEnabled(false);
    addLogLine(Msg(MessageId::OpeningPreview));
    // On a thread of its own: a phone that does not answer keeps the
    // window alive for as long as the bridge waits.
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        const QString problem = watcher->result();
        watcher->deleteLater();
        btnOpenPreview->setEnabled(true);
        addLogLine(problem.isEmpty() ? Msg(MessageId::PreviewOpened) : Msg(MessageId::PreviewFailed, { problem }));
    });
    watcher->setFuture(QtConcurrent::run(OpenWallpaperPreview, m_bridge ? m_bridge->setup() : m_context.phoneBridge(),
        m_installSerial, m_installComponent));
}

void TBuildController::endBuild()
{
    m_building = false;
    m_installStarted = false;
    btnCancelInstall->hide();
    Q_EMIT busyChanged(false);
    Q_EMIT changed();
}

void TBuildController::saveLog()
{
    if (mmoInstallMessage->document()->isEmpty())
        return;
    QFileDialog dialog(m_window, Msg(MessageId::SaveInstallLog), ExtractFilePath(m_settings->savedMessageFile()),
        Msg(MessageId::LogFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    if (ExtractFileExt(path).isEmpty())
        path += QStringLiteral(".log");
    QSaveFile file(path);
    const QByteArray text = (mmoInstallMessage->toPlainText() + QLatin1Char('\n')).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !CommitSaveFile(file)) {
        MessageBox::error(
            m_window, Msg(MessageId::InstallLogNotSaved, { QDir::toNativeSeparators(path), WriteFailureReason(file) }));
        return;
    }
    m_settings->setSavedMessageFile(path);
}

void TBuildController::sendOverWifi()
{
    if (m_building || m_wallpaper->photoCount() == 0)
        return;
    // Without a network a phone can reach, nothing is built.
    if (WifiSendAddresses(m_context.addresses()).isEmpty()) {
        MessageBox::error(m_window, Msg(MessageId::WifiNoNetwork));
        return;
    }
    // The build's own folder goes with the build: the APK is kept in a
    // folder of its own for as long as it is offered.
    m_wifiArea = std::make_unique<ScratchArea>(QStringLiteral("wifi"));
    if (!m_wifiArea->isValid()) {
        MessageBox::error(m_window, m_wifiArea->errorString());
        m_wifiArea.reset();
        return;
    }
    m_wifiApk.clear();
    runBuild(QString(), QString());
}

void TBuildController::keepForWifi(const QString &packageFile)
{
    QString problem = ApkOutput::checkBuiltPackage(packageFile);
    const QString kept = m_wifiArea->path() + QStringLiteral("wallpaper.apk");
    if (problem.isEmpty())
        problem = ApkOutput::copyBuiltPackage(packageFile, kept); // the program's own private folder
    if (!problem.isEmpty()) {
        addLogLine(problem);
        MessageBox::error(m_window, problem);
        return;
    }
    m_wifiApk = kept;
}

void TBuildController::offerOverWifi()
{
    if (!m_wifiApk.isEmpty()) {
        TfrmWifiSend dialog(m_window, m_context.addresses(), m_wifiApk, m_wallpaper->identity().label.trimmed(),
            TDefaultPublish::defaultKeyStore());
        // Lines come from inside the offer's socket handlers; the log takes
        // them once those are over.
        connect(dialog.server(), &TWifiSend::logLine, this, &TBuildController::addLogLine, Qt::QueuedConnection);
        QString error;
        if (dialog.start(&error)) {
            dialog.exec();
        } else {
            addLogLine(error);
            MessageBox::error(m_window, error);
        }
    }
    m_wifiApk.clear();
    m_wifiArea.reset();
}
