/*
 * Builds a dialog that shows one row for each TDevice, with its label and serial, and lets the
 * user pick a phone. The row of the first ready device becomes current, and the Install button
 * stays enabled only while a row is current. After the dialog closes, chosenLabel returns the
 * label kept under UserRole in that row.
 */
#include "device/ui/frmchoosephone.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmChoosePhone::TfrmChoosePhone(const QList<TDevice> &devices, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChoosePhone"));
    setWindowTitle(Msg(MessageId::ChoosePhoneTitle));
    auto *prompt = new QLabel(Msg(MessageId::ChoosePhoneText), this);
    prompt->setObjectName(QStringLiteral("lblChoosePhone"));
    prompt->setWordWrap(true);

    lstPhones = new QTreeWidget(this);
    lstPhones->setObjectName(QStringLiteral("lstPhones"));
    lstPhones->setRootIsDecorated(false);
    lstPhones->setAllColumnsShowFocus(true);
    lstPhones->setHeaderLabels({ Msg(MessageId::ChoosePhoneColumnPhone), Msg(MessageId::ChoosePhoneColumnSerial) });
    // Devices that are not ready are shown in the disabled text colour but can still be picked;
    // firstReady keeps only the earliest ready one.
    QTreeWidgetItem *firstReady = nullptr;
    for (const TDevice &device : devices) {
        auto *row = new QTreeWidgetItem(lstPhones, { device.label, device.serial });
        row->setData(0, Qt::UserRole, device.label);
        row->setToolTip(0, device.label);
        if (!device.isReady())
            row->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
        else if (!firstReady)
            firstReady = row;
    }
    lstPhones->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lstPhones->header()->setStretchLastSection(true);
    // When nothing is ready the first row is used; an empty list leaves no current item, because
    // topLevelItem(0) is null.
    lstPhones->setCurrentItem(firstReady ? firstReady : lstPhones->topLevelItem(0));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    btnInstall = buttons->addButton(Msg(MessageId::ChoosePhoneInstall), QDialogButtonBox::AcceptRole);
    btnInstall->setObjectName(QStringLiteral("btnInstall"));
    // Making Install the default lets Enter accept the dialog.
    btnInstall->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click accepts at once, with the clicked row already current.
    connect(lstPhones, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(lstPhones, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem *current) { btnInstall->setEnabled(current != nullptr); });
    // currentItemChanged does not fire for the state already set, so Install's starting state is
    // applied by hand.
    btnInstall->setEnabled(lstPhones->currentItem() != nullptr);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(lstPhones, 1);
    layout->addWidget(buttons);
    // Width is 480 or the header's length plus 60, whichever is larger; two devices make the
    // height 160 + 48 = 208.
    resize(qMax(480, lstPhones->header()->length() + 60), 160 + 24 * int(devices.size()));
}

QString TfrmChoosePhone::chosenLabel() const
{
    const QTreeWidgetItem *row = lstPhones->currentItem();
    // A null current row gives an empty label.
    return row ? row->data(0, Qt::UserRole).toString() : QString();
}
