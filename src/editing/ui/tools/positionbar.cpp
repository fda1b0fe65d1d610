/*
 * Builds the bar that shows and edits the open tool's two points, in one of two modes. Box mode
 * shows left, top, width and height fields, and Line mode shows an angle label and the crop check
 * instead. A finished edit emits fieldEdited only for a whole number, and applyTyped turns it into
 * new corners from the caller's current ones, since the bar keeps no corners itself. Button clicks
 * are forwarded as signals.
 */
#include "editing/ui/tools/positionbar.h"

#include "editing/imageops.h"
#include "editing/ui/tools/barparts.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "widgets/icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace {

constexpr int kFieldWidth = 37;

} // namespace

PositionBar::PositionBar(QWidget *parent) : QWidget(parent)
{
    using namespace BarParts;
    setObjectName(QStringLiteral("pnlPosition"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(4);
    bar->addWidget(separator(this));
    bar->addWidget(separator(this));
    m_leftEdit = numberField(QStringLiteral("edtLeft"), kFieldWidth, this);
    m_topEdit = numberField(QStringLiteral("edtTop"), kFieldWidth, this);
    m_widthEdit = numberField(QStringLiteral("edtWidth"), kFieldWidth, this);
    m_heightEdit = numberField(QStringLiteral("edtHeight"), kFieldWidth, this);
    // The labels sit in the list beside their fields, so setMode shows and hides each pair
    // together.
    m_boxControls = { label(QStringLiteral("lblLeft"), tr("Left:"), this), m_leftEdit,
        label(QStringLiteral("lblTop"), tr("Top:"), this), m_topEdit,
        label(QStringLiteral("lblWidth"), tr("Width:"), this), m_widthEdit,
        label(QStringLiteral("lblHeight"), tr("Height:"), this), m_heightEdit };
    for (QWidget *control : qAsConst(m_boxControls))
        bar->addWidget(control);
    // A line's numbers mean nothing to the user; the angle it turns by does.
    m_angleLabel = label(QStringLiteral("lblAngle"), QString(), this);
    // Sized for the text of a -90.0 angle, so the label's width does not change as the angle is
    // updated.
    m_angleLabel->setMinimumWidth(
        m_angleLabel->fontMetrics().horizontalAdvance(msg(MessageId::StraightenAngle, { QStringLiteral("-90.0") })));
    bar->addWidget(m_angleLabel);
    m_cropCornersCheck = new QCheckBox(tr("Crop to straight edges"), this);
    m_cropCornersCheck->setObjectName(QStringLiteral("chkCropCorners"));
    m_cropCornersCheck->setToolTip(tr("Keep the largest part of the photo's shape that has no empty corners"));
    m_cropCornersCheck->setChecked(true);
    bar->addWidget(m_cropCornersCheck);
    m_applyButton =
        iconButton(QStringLiteral("btnSubmitOpe"), "dialog-ok-apply", QStyle::SP_DialogApplyButton, tr("Apply"), this);
    m_cancelToolButton =
        iconButton(QStringLiteral("btnCancelOpe"), "dialog-cancel", QStyle::SP_DialogCancelButton, tr("Cancel"), this);
    // Crop only: a box of the phone screen's shape, as large as the photo allows.
    m_phoneShapeButton = new QToolButton(this);
    m_phoneShapeButton->setObjectName(QStringLiteral("btnPhoneShape"));
    m_phoneShapeButton->setIcon(quilloraIcon("phone-crop"));
    m_phoneShapeButton->setText(tr("Phone shape"));
    m_phoneShapeButton->setToolTip(tr("A crop box of the phone screen's shape"));
    m_phoneShapeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_phoneShapeButton->setAutoRaise(true);
    bar->addWidget(m_phoneShapeButton);
    bar->addWidget(m_applyButton);
    bar->addWidget(m_cancelToolButton);
    for (QLineEdit *field : { m_leftEdit, m_topEdit, m_widthEdit, m_heightEdit }) {
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            // An empty field, or one without a whole number, changes nothing.
            bool ok = false;
            const int n = field->text().toInt(&ok);
            // A field whose text is not a whole number keeps that text until showCorners or
            // clearFields writes it.
            if (ok)
                Q_EMIT fieldEdited(field, n);
        });
    }
    connect(m_applyButton, &QToolButton::clicked, this, &PositionBar::submitClicked);
    connect(m_cancelToolButton, &QToolButton::clicked, this, &PositionBar::cancelClicked);
    connect(m_phoneShapeButton, &QToolButton::clicked, this, &PositionBar::phoneShapeClicked);
}

void PositionBar::setMode(Mode mode)
{
    m_mode = mode;
    for (QWidget *control : qAsConst(m_boxControls))
        control->setVisible(mode == Box);
    m_angleLabel->setVisible(mode == Line);
    m_cropCornersCheck->setVisible(mode == Line);
    // Clearing drops numbers left from the previous mode, and adjustSize refits the fixed-width
    // bar to the controls now visible.
    clearFields();
    adjustSize();
}

bool PositionBar::cropsCorners() const
{
    return m_cropCornersCheck->isChecked();
}

void PositionBar::showCorners(const QPoint &p1, const QPoint &p2)
{
    if (m_mode == Line) {
        m_angleLabel->setText(
            msg(MessageId::StraightenAngle, { QLocale().toString(ImageOps::rotationAngleFromLine(p1, p2), 'f', 1) }));
        return;
    }
    m_leftEdit->setText(QString::number(p1.x()));
    m_topEdit->setText(QString::number(p1.y()));
    m_widthEdit->setText(QString::number(p2.x() - p1.x()));
    m_heightEdit->setText(QString::number(p2.y() - p1.y()));
}

void PositionBar::clearFields()
{
    for (QLineEdit *field : { m_leftEdit, m_topEdit, m_widthEdit, m_heightEdit })
        field->clear();
    m_angleLabel->clear();
}

void PositionBar::applyTyped(QLineEdit *field, int n, QPoint *p1, QPoint *p2) const
{
    // Only the coordinates that the edited field stands for change. A field not among the four
    // leaves both points as they were.
    if (field == m_leftEdit) {
        // Left and top move the box without resizing it. With p1.x 10, p2.x 49 and 20 typed, p2.x
        // becomes 59 and p1.x becomes 20, so the box is still 40 pixels wide.
        p2->setX(p2->x() + n - p1->x());
        p1->setX(n);
    } else if (field == m_topEdit) {
        p2->setY(p2->y() + n - p1->y());
        p1->setY(n);
    } else if (field == m_widthEdit) {
        // Width and height count both corners, and p1 stays put. With p1.x 10 and 5 typed, p2.x
        // becomes 14.
        p2->setX(p1->x() + n - 1);
    } else if (field == m_heightEdit) {
        p2->setY(p1->y() + n - 1);
    }
}
