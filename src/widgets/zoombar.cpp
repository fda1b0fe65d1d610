/*
 * Puts a magnifier, a zoom label and the buttons a window adds into a toolbar that drives an
 * ImageView. Each zoom action changes the view and then reads its zoom back into the label as a
 * physical zoom, using the view's image and screen resolutions.
 */
#include "widgets/zoombar.h"

#include "widgets/icons.h"
#include "widgets/imageview.h"
#include "widgets/zoommath.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

ZoomBar::ZoomBar(ImageView *view, QWidget *parent) : QToolBar(parent), m_view(view)
{
    setFixedHeight(30);
    setIconSize(QSize(16, 16));
    setMovable(false);
    auto *zoomIcon = new QLabel(this);
    zoomIcon->setPixmap(quilloraIcon("zoom").pixmap(16, 16));
    addWidget(zoomIcon);
    m_zoomLabel = new QLabel(QStringLiteral("100%"), this);
    m_zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    m_zoomLabel->setFixedWidth(44);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomLabel->setToolTip(tr("The zoom: at 100% the photo shows at its own size"));
    addWidget(m_zoomLabel);
}

QToolButton *ZoomBar::addButton(QAction *action)
{
    auto *button = new QToolButton(this);
    // The action's first three characters are dropped: an action "actZoom" gives "btnZoom".
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(iconSize());
    addWidget(button);
    return button;
}

void ZoomBar::fitWidth()
{
    m_view->fitWidth();
    showZoom();
}

void ZoomBar::fitWhole()
{
    m_view->fitWhole();
    showZoom();
}

void ZoomBar::actualPixels()
{
    // View zoom 100 puts one image pixel on one screen pixel; the label then shows the physical
    // zoom this comes to.
    m_view->setZoom(100);
    showZoom();
}

void ZoomBar::fitHeight()
{
    m_view->fitHeight();
    showZoom();
}

void ZoomBar::stepZoom(double physicalStep)
{
    // The step is converted to view zoom at the current resolutions and added to the view's zoom.
    m_view->setZoom(ZoomMath::steppedViewZoom(m_view->zoom(), physicalStep, m_view->imageDpi(), m_view->screenPpi()));
    showZoom();
}

void ZoomBar::setPhysicalZoom(double physicalZoom)
{
    m_view->setZoom(ZoomMath::physicalToViewZoom(physicalZoom, m_view->imageDpi(), m_view->screenPpi()));
    // The label takes the requested physical zoom directly, not a value read back from the view.
    m_zoomLabel->setText(ZoomMath::zoomLabelText(physicalZoom));
}

double ZoomBar::showZoom()
{
    // Example: view zoom 100 with a 300 dpi photo on a 96 ppi screen gives 100 × 300 ÷ 96 = 312.5.
    const double physical = ZoomMath::viewToPhysicalZoom(m_view->zoom(), m_view->imageDpi(), m_view->screenPpi());
    m_zoomLabel->setText(ZoomMath::zoomLabelText(physical));
    return physical;
}
