/*
 * Pairs two auto-repeating arrow buttons with a line edit holding a number. Each click first reads
 * the field, so a typed number counts, then steps by one and writes the result back, kept within
 * the range.
 */
#include "widgets/updown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

UpDown::UpDown(QLineEdit *buddy, int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_buddy(buddy), m_minimum(minimum), m_maximum(maximum)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const int step : { +1, -1 }) {
        auto *arrow = new QToolButton(this);
        arrow->setObjectName(step > 0 ? QStringLiteral("btnUp") : QStringLiteral("btnDown"));
        arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        arrow->setFixedSize(16, 11);
        layout->addWidget(arrow);
        // Example, range 0 to 10 with "12" typed: the sync gives 10 and up stays at 10.
        connect(arrow, &QToolButton::clicked, this, [this, step] {
            syncFromBuddy();
            setPosition(m_position + step);
        });
    }
}

void UpDown::setPosition(int position)
{
    m_position = std::clamp(position, m_minimum, m_maximum);
    const QString text = QString::number(m_position);
    // The text is only set when it differs, so an unchanged number sends no change to the field.
    if (m_buddy->text() != text)
        m_buddy->setText(text);
}

void UpDown::syncFromBuddy()
{
    bool ok = false;
    const int number = m_buddy->text().toInt(&ok);
    // Text that is no whole number leaves the previous position.
    if (ok)
        m_position = std::clamp(number, m_minimum, m_maximum);
}
