#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPoint;
class QToolButton;

/**
 * The bar of the drawing tools (a line, a box, an area), then Submit and
 * Cancel. For a box or an area: its position and size as numbers ("Left:",
 * "Top:", "Width:", "Height:"), editable; width and height are x2 - x1 and
 * y2 - y1 of its two corner pixels. The crop tool adds its phone-shape
 * button. For a line (straightening): the angle it will turn the photo by,
 * and whether the result is cropped to the part without corners.
 */
class PositionBar : public QWidget
{
    Q_OBJECT
public:
    enum Mode { Box, Line };

    explicit PositionBar(QWidget *parent);

    /** Shows the controls of mode, all empty. */
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    /** Shows the points (x1, y1) and (x2, y2): as numbers for a box, as the turn's angle for a line. */
    void showCorners(const QPoint &p1, const QPoint &p2);
    /** Empties the fields and the angle. */
    void clearFields();
    /** Straightening crops to the part of the photo the turn leaves whole. On unless the user turned it off. */
    bool cropsCorners() const;

    QToolButton *submitButton() const { return m_applyButton; }
    QToolButton *cancelButton() const { return m_cancelToolButton; }
    QToolButton *phoneShapeButton() const { return m_phoneShapeButton; }

    /**
     * The shape's points after a number typed into field: Left and Top move
     * the shape (its size kept), Width and Height move its second point so
     * that it covers n pixels.
     */
    void applyTyped(QLineEdit *field, int n, QPoint *p1, QPoint *p2) const;

Q_SIGNALS:
    /** A field holding a whole number n was left. */
    void fieldEdited(QLineEdit *field, int n);
    void submitClicked();
    void cancelClicked();
    void phoneShapeClicked();

private:
    QLineEdit *m_leftEdit;
    QLineEdit *m_topEdit;
    QLineEdit *m_widthEdit;
    QLineEdit *m_heightEdit;
    QToolButton *m_applyButton;
    QToolButton *m_cancelToolButton;
    QToolButton *m_phoneShapeButton;
    QList<QWidget *> m_boxControls;
    QLabel *m_angleLabel;
    QCheckBox *m_cropCornersCheck;
    Mode m_mode = Box;
};
