#pragma once

#include <QWidget>

class QLineEdit;
class QSlider;
class QToolButton;
class UpDown;
struct ParamEdit;

/**
 * The bar of an edit with a live preview (see ParamEdit): a label, a field
 * for the value with an up-down beside it, a track bar, then Submit and
 * Cancel. The field, the up-down and the track bar keep one value; the
 * field takes any whole number, the others stay in the edit's range. Its
 * controls are named after the edit's parameter ("edtThreadhold" ...), its
 * buttons after its short name ("btnSubmitBW").
 */
class ParameterBar : public QWidget
{
    Q_OBJECT
public:
    ParameterBar(const ParamEdit &edit, QWidget *parent);

    /** The number in the field; 0 when it holds none. */
    int value() const;
    /** Puts the edit's starting value in every control. */
    void reset();

    QLineEdit *field() const { return m_field; }
    QToolButton *submitButton() const { return m_submit; }
    QToolButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    /** The field's text changed (typed, or written by the up-down or the track bar). */
    void valueChanged(int value);
    void submitClicked();
    void cancelClicked();

private:
    const ParamEdit &m_edit;
    QLineEdit *m_field;
    UpDown *m_upDown;
    QSlider *m_trackBar;
    QToolButton *m_submit;
    QToolButton *m_cancel;
};
