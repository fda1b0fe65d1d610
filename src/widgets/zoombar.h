#pragma once

#include <QToolBar>

class QAction;
class QLabel;
class QToolButton;
class ImageView;

/**
 * The zoom bar that the preview and the photo editor show above their image
 * view: a magnifier, the zoom label m_zoomLabel, and the buttons a window adds.
 * It also holds the zoom arithmetic both windows share: the label always
 * shows the physical zoom (100% = the photo's own size in inches), while the
 * view works in screen pixels per image pixel.
 */
class ZoomBar : public QToolBar
{
    Q_OBJECT
public:
    /** A bar for view, which must outlive it. */
    ZoomBar(ImageView *view, QWidget *parent);

    /** A flat button for action, named "btn" + the action's name without its prefix. */
    QToolButton *addButton(QAction *action);

    void fitWidth();
    void fitHeight();
    /** Fits the whole photo into the view. */
    void fitWhole();
    /** One photo pixel on each screen pixel, whatever the photo's resolution. */
    void actualPixels();
    /** Steps the zoom by physicalStep percent of the photo's size (negative zooms out). */
    void stepZoom(double physicalStep);
    /** Sets the physical zoom and shows it. */
    void setPhysicalZoom(double physicalZoom);
    /** Reads the view's zoom back, shows it and returns it as a physical zoom. */
    double showZoom();

private:
    ImageView *m_view;
    QLabel *m_zoomLabel;
};
