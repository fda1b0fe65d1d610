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

TPositionBar::TPositionBar(QWidget *parent) : QWidget(parent)
{
    using namespace BarParts;
    setObjectName(QStringLiteral("pnlPosition"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(4);
    bar->addWidget(separator(this));
    bar->addWidget(separator(this));
    edtLeft = numberField(QStringLiteral("edtLeft"), kFieldWidth, this);
    edtTop = numberField(QStringLiteral("edtTop"), kFieldWidth, this);
    edtWidth = numberField(QStringLiteral("edtWidth"), kFieldWidth, this);
    edtHeight = numberField(QStringLiteral("edtHeight"), kFieldWidth, this);
    m_boxControls = { label(QStringLiteral("lblLeft"), tr("Left:"), this), edtLeft,
        label(QStringLiteral("lblTop"), tr("Top:"), this), edtTop,
        label(QStringLiteral("lblWidth"), tr("Width:"), this), edtWidth,
        label(QStringLiteral("lblHeight"), tr("Height:"), this), edtHeight };
    for (QWidget *control : qAsConst(m_boxControls))
        bar->addWidget(control);
    // A line's numbers mean nothing to the user; the angle it turns by does.
    lblAngle = label(QStringLiteral("lblAngle"), QString(), this);
    lblAngle->setMinimumWidth(
        lblAngle->fontMetrics().horizontalAdvance(Msg(MessageId::StraightenAngle, { QStringLiteral("-90.0") })));
    bar->addWidget(lblAngle);
    chkCropCorners = new QCheckBox(tr("Crop to straight edges"), this);
    chkCropCorners->setObjectName(QStringLiteral("chkCropCorners"));
    chkCropCorners->setToolTip(tr("Keep the largest part of the photo's shape that has no empty corners"));
    chkCropCorners->setChecked(true);
    bar->addWidget(chkCropCorners);
    btnSubmitOpe =
        iconButton(QStringLiteral("btnSubmitOpe"), "dialog-ok-apply", QStyle::SP_DialogApplyButton, tr("Apply"), this);
    btnCancelOpe =
        iconButton(QStringLiteral("btnCancelOpe"), "dialog-cancel", QStyle::SP_DialogCancelButton, tr("Cancel"), this);
    // Crop only: a box of the phone screen's shape, as large as the photo allows.
    btnPhoneShape = new QToolButton(this);
    btnPhoneShape->setObjectName(QStringLiteral("btnPhoneShape"));
    btnPhoneShape->setIcon(QuilloraIcon("phone-crop"));
    btnPhoneShape->setText(tr("Phone shape"));
    btnPhoneShape->setToolTip(tr("A crop box of the phone screen's shape"));
    btnPhoneShape->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnPhoneShape->setAutoRaise(true);
    bar->addWidget(btnPhoneShape);
    bar->addWidget(btnSubmitOpe);
    bar->addWidget(btnCancelOpe);
    for (QLineEdit *field : { edtLeft, edtTop, edtWidth, edtHeight }) {
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            // An empty field, or one without a whole number, changes nothing.
            bool ok = false;
            const int n = field->text().toInt(&ok);
            if (ok)
                Q_EMIT fieldEdited(field, n);
        });
    }
    connect(btnSubmitOpe, &QToolButton::clicked, this, &TPositionBar::submitClicked);
    connect(btnCancelOpe, &QToolButton::clicked, this, &TPositionBar::cancelClicked);
    connect(btnPhoneShape, &QToolButton::clicked, this, &TPositionBar::phoneShapeClicked);
}

void TPositionBar::setMode(Mode mode)
{
    m_mode = mode;
    for (QWidget *control : qAsConst(m_boxControls))
        control->setVisible(mode == Box);
    lblAngle->setVisible(mode == Line);
    chkCropCorners->setVisible(mode == Line);
    clearFields();
    adjustSize();
}

bool TPositionBar::cropsCorners() const
{
    return chkCropCorners->isChecked();
}

void TPositionBar::showCorners(const QPoint &p1, const QPoint &p2)
{
    if (m_mode == Line) {
        lblAngle->setText(
            Msg(MessageId::StraightenAngle, { QLocale().toString(ImageOps::rotationAngleFromLine(p1, p2), 'f', 1) }));
        return;
    }
    edtLeft->setText(QString::number(p1.x()));
    edtTop->setText(QString::number(p1.y()));
    edtWidth->setText(QString::number(p2.x() - p1.x()));
    edtHeight->setText(QString::number(p2.y() - p1.y()));
}

void TPositionBar::clearFields()
{
    for (QLineEdit *field : { edtLeft, edtTop, edtWidth, edtHeight })
        field->clear();
    lblAngle->clear();
}

void TPositionBar::applyTyped(QLineEdit *field, int n, QPoint *p1, QPoint *p2) const
{
    if (field == edtLeft) {
        p2->setX(p2->x() + n - p1->x());
        p1->setX(n);
    } else if (field == edtTop) {
        p2->setY(p2->y() + n - p1->y());
        p1->setY(n);
    } else if (field == edtWidth) {
        p2->setX(p1->x() + n - 1);
    } else if (field == edtHeight) {
        p2->setY(p1->y() + n - 1);
    }
}
