#pragma once

#include "device/adbtool.h"

#include <QDialog>

class QTreeWidget;
class QPushButton;

/**
 * The choice of a phone when several are attached: one row a phone, with
 * its label (brand, model and Android version, or its state) and its
 * serial, so two phones of one model are told apart. The first ready phone
 * is selected; Enter or a double click chooses.
 */
class ChoosePhoneDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChoosePhoneDialog(const QList<Device> &devices, QWidget *parent = nullptr);

    /** The label of the phone chosen; empty when none is selected. */
    QString chosenLabel() const;

private:
    QTreeWidget *m_phonesList;
    QPushButton *m_installButton;
};
