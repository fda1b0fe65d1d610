#pragma once

#include <QWidget>

class QLineEdit;
class QPoint;
class QToolButton;

/**
 * The bar of the drawing tools (a line, a box, an area): the position and
 * size of the shape as numbers ("Left:", "Top:", "Width:", "Height:"),
 * editable, then Submit and Cancel. The crop tool adds its phone-shape
 * button. Width and height are x2 - x1 and y2 - y1 of the shape's two
 * points.
 */
class TPositionBar : public QWidget
{
    Q_OBJECT
public:
    explicit TPositionBar(QWidget *parent);

    /** Shows the points (x1, y1) and (x2, y2). */
    void showCorners(const QPoint &p1, const QPoint &p2);
    /** Empties the four fields. */
    void clearFields();

    QToolButton *submitButton() const { return btnSubmitOpe; }
    QToolButton *cancelButton() const { return btnCancelOpe; }
    QToolButton *phoneShapeButton() const { return btnPhoneShape; }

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
    QLineEdit *edtLeft;
    QLineEdit *edtTop;
    QLineEdit *edtWidth;
    QLineEdit *edtHeight;
    QToolButton *btnSubmitOpe;
    QToolButton *btnCancelOpe;
    QToolButton *btnPhoneShape;
};
