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

TZoomBar::TZoomBar(TImageView *view, QWidget *parent) : QToolBar(parent), m_view(view)
{
    setFixedHeight(30);
    setIconSize(QSize(16, 16));
    setMovable(false);
    auto *zoomIcon = new QLabel(this);
    zoomIcon->setPixmap(QuilloraIcon("zoom").pixmap(16, 16));
    addWidget(zoomIcon);
    lblZoom = new QLabel(QStringLiteral("100%"), this);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblZoom->setFixedWidth(44);
    lblZoom->setAlignment(Qt::AlignCenter);
    lblZoom->setToolTip(tr("The zoom: at 100% the photo shows at its print size"));
    addWidget(lblZoom);
}

QToolButton *TZoomBar::addButton(QAction *action)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(iconSize());
    addWidget(button);
    return button;
}

void TZoomBar::fitWidth()
{
    m_view->fitWidth();
    showZoom();
}

void TZoomBar::fitWhole()
{
    m_view->fitWhole();
    showZoom();
}

void TZoomBar::actualPixels()
{
    m_view->setZoom(100);
    showZoom();
}

void TZoomBar::fitHeight()
{
    m_view->fitHeight();
    showZoom();
}

void TZoomBar::stepZoom(double physicalStep)
{
    m_view->setZoom(ZoomMath::steppedViewZoom(m_view->zoom(), physicalStep, m_view->imageDpi(), m_view->screenPpi()));
    showZoom();
}

void TZoomBar::setPhysicalZoom(double physicalZoom)
{
    m_view->setZoom(ZoomMath::physicalToViewZoom(physicalZoom, m_view->imageDpi(), m_view->screenPpi()));
    lblZoom->setText(ZoomMath::zoomLabelText(physicalZoom));
}

double TZoomBar::showZoom()
{
    const double physical = ZoomMath::viewToPhysicalZoom(m_view->zoom(), m_view->imageDpi(), m_view->screenPpi());
    lblZoom->setText(ZoomMath::zoomLabelText(physical));
    return physical;
}
