#include "shell/previewcontrol.h"

#include "shell/previewloader.h"
#include "util/paths.h"
#include "widgets/imageview.h"
#include "widgets/zoombar.h"

#include <QFileInfo>
#include <QLayout>
#include <QTimer>

TPreviewControl::TPreviewControl(TImageView *preview, TZoomBar *zoomBar, QObject *parent)
    : QObject(parent)
    , m_preview(preview)
    , m_zoomBar(zoomBar)
    , m_loader(new TPreviewLoader(&TImageView::readPhoto, this))
    , m_opening(new QTimer(this))
    , m_takeZoom(new QTimer(this))
{
    connect(m_loader, &TPreviewLoader::loaded, this, &TPreviewControl::photoRead);
    m_opening->setInterval(150);
    m_opening->setSingleShot(true);
    connect(m_opening, &QTimer::timeout, this, &TPreviewControl::changed);

    m_takeZoom->setObjectName(QStringLiteral("tmrGetZoom"));
    m_takeZoom->setInterval(50);
    m_takeZoom->setSingleShot(true);
    connect(m_takeZoom, &QTimer::timeout, this, &TPreviewControl::takeZoom);
    connect(m_preview, &TImageView::userZoomed, m_takeZoom, qOverload<>(&QTimer::start));
    connect(m_preview, &TImageView::userZoomed, this, [this] { m_fit = nullptr; });
}

TPreviewControl::Shown TPreviewControl::show(const QString &path, QString *reason)
{
    if (path == m_preview->fileName() && m_preview->hasImage())
        return Shown::Photo;
    const QString version = FileVersionKey(QFileInfo(path));
    if (version == m_unreadable.first) {
        *reason = m_unreadable.second;
        return Shown::Unreadable;
    }
    if (m_loader->wanted() != path) {
        m_wantedVersion = version;
        m_loader->request(path);
        m_opening->start();
    }
    return m_preview->hasImage() && m_opening->isActive() ? Shown::Photo : Shown::Opening;
}

void TPreviewControl::keepOnly(const QString &path)
{
    if (m_loader->wanted() != path) {
        m_loader->request(QString());
        m_opening->stop();
    }
}

void TPreviewControl::reread(const QString &path)
{
    m_wantedVersion = FileVersionKey(QFileInfo(path));
    m_loader->request(path, true);
}

bool TPreviewControl::isOpening() const
{
    return !m_loader->wanted().isEmpty();
}

void TPreviewControl::photoRead(const QString &path, const QImage &image, const QString &error)
{
    m_opening->stop();
    if (image.isNull()) {
        m_unreadable = { m_wantedVersion, error };
    } else {
        m_preview->showPhoto(path, image);
        if (!m_fit)
            setZoom(m_oldZoom);
    }
    Q_EMIT changed();
    if (!image.isNull() && m_fit) {
        // A fit needs the view in its place, at its size.
        if (QLayout *area = m_preview->parentWidget()->layout())
            area->activate();
        m_fit();
        takeZoom();
    }
}

void TPreviewControl::setZoom(double physicalZoom)
{
    m_zoomBar->setPhysicalZoom(physicalZoom);
}

void TPreviewControl::zoom(const std::function<void()> &step, bool keepsFitting)
{
    m_fit = keepsFitting ? step : nullptr;
    step();
    takeZoom();
}

void TPreviewControl::takeZoom()
{
    m_oldZoom = m_zoomBar->showZoom();
}
