/*
 * Builds the bar for one parameter edit from its ParamEdit and keeps the field, up-down and track
 * bar in step. The field holds the value: every change ends in its textChanged, which resyncs the
 * up-down from it, moves the track bar and emits valueChanged with value(). Submit and Cancel
 * clicks are only forwarded as signals.
 */
#include "editing/ui/tools/parameterbar.h"

#include "editing/editcatalogue.h"
#include "editing/ui/tools/barparts.h"
#include "widgets/updown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

namespace {

constexpr int kFieldWidth = 40;
constexpr int kTrackBarWidth = 150;

} // namespace

ParameterBar::ParameterBar(const ParamEdit &edit, QWidget *parent) : QWidget(parent), m_edit(edit)
{
    using namespace BarParts;
    const QString parameter = QLatin1String(edit.parameterName);
    const QString shortName = QLatin1String(edit.shortName);
    setObjectName(QStringLiteral("pnl") + parameter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(4);
    bar->addWidget(separator(this));
    bar->addWidget(separator(this));
    bar->addWidget(label(QStringLiteral("lbl") + parameter, QString::fromUtf8(edit.parameterCaption), this));
    m_field = numberField(QStringLiteral("edt") + parameter, kFieldWidth, this);
    m_field->setText(QString::number(edit.initial));
    bar->addWidget(m_field);
    m_upDown = new UpDown(m_field, edit.minimum, edit.maximum, this);
    m_upDown->setObjectName(QStringLiteral("ud") + parameter);
    m_upDown->setPosition(edit.initial);
    bar->addWidget(m_upDown);
    m_trackBar = new QSlider(Qt::Horizontal, this);
    m_trackBar->setObjectName(QStringLiteral("trckbr") + parameter);
    m_trackBar->setRange(edit.minimum, edit.maximum);
    m_trackBar->setSingleStep(1);
    m_trackBar->setValue(edit.initial);
    m_trackBar->setFixedWidth(kTrackBarWidth);
    bar->addWidget(m_trackBar);
    m_submit = iconButton(
        QStringLiteral("btnSubmit") + shortName, "dialog-ok-apply", QStyle::SP_DialogApplyButton, tr("Apply"), this);
    m_cancel = iconButton(
        QStringLiteral("btnCancel") + shortName, "dialog-cancel", QStyle::SP_DialogCancelButton, tr("Cancel"), this);
    bar->addWidget(m_submit);
    bar->addWidget(m_cancel);

    // The field leads: typing (or the up-down writing into it) moves the
    // track bar; moving the track bar writes into the field through the up-down.
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        m_upDown->syncFromBuddy();
        // The comparisons end the round trip. A track bar move sets the up-down, which writes the
        // field, and that change then finds the track bar already at that position.
        if (m_upDown->position() != m_trackBar->value())
            m_trackBar->setValue(m_upDown->position());
        Q_EMIT valueChanged(value());
    });
    connect(m_trackBar, &QSlider::valueChanged, this, [this](int position) {
        if (m_upDown->position() != position)
            m_upDown->setPosition(position);
    });
    connect(m_submit, &QToolButton::clicked, this, &ParameterBar::submitClicked);
    connect(m_cancel, &QToolButton::clicked, this, &ParameterBar::cancelClicked);
}

int ParameterBar::value() const
{
    bool ok = false;
    const int number = m_field->text().toInt(&ok);
    // The field is read rather than the up-down, so a typed number outside the edit's range is
    // reported as typed. Text without a whole number gives 0.
    return ok ? number : 0;
}

void ParameterBar::reset()
{
    // Setting the up-down writes the field, and that change moves the track bar and emits
    // valueChanged.
    m_upDown->setPosition(m_edit.initial);
}
