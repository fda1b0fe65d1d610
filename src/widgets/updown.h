#pragma once

#include <QWidget>

class QLineEdit;

/**
 * An up-down control bound to a text field: its arrows ("btnUp", "btnDown")
 * step the number in the field within a range. Its position follows the
 * field while the field holds a number.
 */
class UpDown : public QWidget
{
    Q_OBJECT
public:
    UpDown(QLineEdit *buddy, int minimum, int maximum, QWidget *parent);

    int position() const { return m_position; }
    /** Sets the position (kept in range) and writes it into the field. */
    void setPosition(int position);
    /** Takes the field's number, kept in range, as the position; other text leaves it. */
    void syncFromBuddy();

private:
    QLineEdit *m_buddy;
    int m_minimum;
    int m_maximum;
    int m_position = 0;
};
