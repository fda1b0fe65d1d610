/*
 * Connects the selected photo's file, the PreviewLoader, the ImageView and the ZoomBar. show asks
 * the loader for the file and starts the opening timer; photoRead then puts the image in the view,
 * or records the file version as unreadable, and emits changed. m_fit holds the last fit command
 * and is run again on each new photo; without it, the zoom kept in m_oldZoom is restored.
 */
#include "shell/previewcontrol.h"

#include "shell/previewloader.h"
#include "util/paths.h"
#include "widgets/imageview.h"
#include "widgets/zoombar.h"

#include <QFileInfo>
#include <QLayout>
#include <QTimer>

PreviewControl::PreviewControl(ImageView *preview, ZoomBar *zoomBar, QObject *parent)
    : QObject(parent)
    , m_preview(preview)
    , m_zoomBar(zoomBar)
    , m_loader(new PreviewLoader(
          [](const QString &path, QString *error) { return ImageView::readPhoto(path, error); }, this))
    , m_opening(new QTimer(this))
    , m_takeZoom(new QTimer(this))
{
    connect(m_loader, &PreviewLoader::loaded, this, &PreviewControl::photoRead);
    // For 150 ms the previous photo stays; on timeout changed lets the window say the photo is
    // opening.
    m_opening->setInterval(150);
    m_opening->setSingleShot(true);
    connect(m_opening, &QTimer::timeout, this, &PreviewControl::changed);

    m_takeZoom->setObjectName(QStringLiteral("tmrGetZoom"));
    m_takeZoom->setInterval(50);
    m_takeZoom->setSingleShot(true);
    connect(m_takeZoom, &QTimer::timeout, this, &PreviewControl::takeZoom);
    // A hand zoom is sampled 50 ms later and ends any kept fit.
    connect(m_preview, &ImageView::userZoomed, m_takeZoom, qOverload<>(&QTimer::start));
    connect(m_preview, &ImageView::userZoomed, this, [this] { m_fit = nullptr; });
    openWhole();
}

PreviewControl::Shown PreviewControl::show(const QString &path, QString *reason)
{
    if (path == m_preview->fileName() && m_preview->hasImage())
        return Shown::Photo;
    const QString version = fileVersionKey(QFileInfo(path));
    // A file whose path, time and size match the last failure is refused without reading; reason
    // must be non-null here.
    if (version == m_unreadable.first) {
        *reason = m_unreadable.second;
        return Shown::Unreadable;
    }
    // Asking again for the photo already wanted neither re-requests it nor restarts the timer.
    if (m_loader->wanted() != path) {
        m_wantedVersion = version;
        m_loader->request(path);
        m_opening->start();
    }
    // Photo while an earlier image still shows within the 150 ms; Opening once that passes or when
    // the view is empty.
    return m_preview->hasImage() && m_opening->isActive() ? Shown::Photo : Shown::Opening;
}

void PreviewControl::keepOnly(const QString &path)
{
    if (m_loader->wanted() != path) {
        // An empty request makes the loader drop what it is reading instead of handing it over.
        m_loader->request(QString());
        m_opening->stop();
    }
}

void PreviewControl::reread(const QString &path)
{
    m_wantedVersion = fileVersionKey(QFileInfo(path));
    m_loader->request(path, true);
}

bool PreviewControl::isOpening() const
{
    return !m_loader->wanted().isEmpty();
}

void PreviewControl::photoRead(const QString &path, const QImage &image, const QString &error)
{
    m_opening->stop();
    if (image.isNull()) {
        // The version recorded is that of the file asked for, so only a changed file is read
        // again.
        m_unreadable = { m_wantedVersion, error };
    } else {
        m_preview->showPhoto(path, image);
        if (!m_fit)
            setZoom(m_oldZoom);
    }
    Q_EMIT changed();
    // The fit runs after changed, once the window has laid the preview out at its size.
    if (!image.isNull() && m_fit) {
        // A fit needs the view in its place, at its size.
        if (QLayout *area = m_preview->parentWidget()->layout())
            area->activate();
        m_fit();
        takeZoom();
    }
}

void PreviewControl::setZoom(double physicalZoom)
{
    m_zoomBar->setPhysicalZoom(physicalZoom);
}

void PreviewControl::zoom(const std::function<void()> &step, bool keepsFitting)
{
    m_fit = keepsFitting ? step : nullptr;
    step();
    // The zoom is recorded at once, not after the timer.
    takeZoom();
}

void PreviewControl::openWhole()
{
    // The whole photo first: print size enlarges most photos of a phone or
    // a camera to a blurred crop; it stays a choice of the View menu.
    ZoomBar *bar = m_zoomBar;
    m_fit = [bar] { bar->fitWhole(); };
}

void PreviewControl::takeZoom()
{
    m_oldZoom = m_zoomBar->showZoom();
}
