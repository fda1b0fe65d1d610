/*
 * Builds the dialog that lists the attached phones, one row for each device, showing its label and
 * serial. The first ready phone is preselected, and the Install button is enabled only while some
 * row is current. After the dialog ends, chosenLabel reads the label that was stored in the
 * current row.
 */
#include "device/ui/choosephonedialog.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

ChoosePhoneDialog::ChoosePhoneDialog(const QList<Device> &devices, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChoosePhone"));
    setWindowTitle(msg(MessageId::ChoosePhoneTitle));
    auto *prompt = new QLabel(msg(MessageId::ChoosePhoneText), this);
    prompt->setObjectName(QStringLiteral("lblChoosePhone"));
    prompt->setWordWrap(true);

    m_phonesList = new QTreeWidget(this);
    m_phonesList->setObjectName(QStringLiteral("lstPhones"));
    m_phonesList->setRootIsDecorated(false);
    m_phonesList->setAllColumnsShowFocus(true);
    m_phonesList->setHeaderLabels({ msg(MessageId::ChoosePhoneColumnPhone), msg(MessageId::ChoosePhoneColumnSerial) });
    // Rows that are not ready are greyed but stay selectable; firstReady keeps the first ready row
    // in list order.
    QTreeWidgetItem *firstReady = nullptr;
    for (const Device &device : devices) {
        auto *row = new QTreeWidgetItem(m_phonesList, { device.label, device.serial });
        // The label is also stored under UserRole, so chosenLabel does not depend on what the
        // column shows.
        row->setData(0, Qt::UserRole, device.label);
        row->setToolTip(0, device.label);
        if (!device.isReady())
            row->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
        else if (!firstReady)
            firstReady = row;
    }
    m_phonesList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_phonesList->header()->setStretchLastSection(true);
    // With no ready phone the first row is chosen; with an empty list topLevelItem(0) is null, so
    // nothing is current and Install starts disabled.
    m_phonesList->setCurrentItem(firstReady ? firstReady : m_phonesList->topLevelItem(0));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_installButton = buttons->addButton(msg(MessageId::ChoosePhoneInstall), QDialogButtonBox::AcceptRole);
    m_installButton->setObjectName(QStringLiteral("btnInstall"));
    // As the default button, Install is triggered by Enter.
    m_installButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_phonesList, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_phonesList, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem *current) { m_installButton->setEnabled(current != nullptr); });
    // The connection above fires only on later changes, so the starting state is set here.
    m_installButton->setEnabled(m_phonesList->currentItem() != nullptr);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_phonesList, 1);
    layout->addWidget(buttons);
    // At least 480 wide, or the header's length plus 60; the height grows by 24 a device, so three
    // devices give 160 + 72 = 232.
    resize(qMax(480, m_phonesList->header()->length() + 60), 160 + 24 * int(devices.size()));
}

QString ChoosePhoneDialog::chosenLabel() const
{
    const QTreeWidgetItem *row = m_phonesList->currentItem();
    // With no current row this returns an empty string.
    return row ? row->data(0, Qt::UserRole).toString() : QString();
}
