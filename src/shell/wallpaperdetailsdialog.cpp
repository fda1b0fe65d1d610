/*
 * Builds a dialog that edits a wallpaper's identity fields and the phone settings the wallpaper
 * starts with. The constructor creates every widget under an object name and then runs
 * translateForm on them; after that, keepChoices brings each combo back to one item per allowed
 * value. Every edit of a text field runs check, which asks problems for one message per field,
 * shows each message under its field and enables OK only when all are empty. apply copies the
 * controls back into a WallpaperIdentity, pairing phone controls with settings by their index in
 * m_phoneControls.
 */
#include "shell/wallpaperdetailsdialog.h"

#include "apk/publish.h"
#include "lang/ui/formtranslator.h"
#include "project/wallpaper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A red label for one field's problem; check sets its text, and an empty text means the field is
// fine.
QLabel *problemLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00020;"));
    // A line is kept for the problem even while there is none, so the
    // fields below do not jump as problems come and go while typing.
    label->setMinimumHeight(label->fontMetrics().lineSpacing());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A field's explanation under it, quieter than the field.
QLabel *hintLabel(QWidget *parent, const char *name)
{
    auto *hint = new QLabel(parent);
    hint->setObjectName(QLatin1String(name));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #555;"));
    return hint;
}

// A named line edit at least 380 pixels wide, holding the identity's current value.
QLineEdit *field(QWidget *parent, const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(380);
    return edit;
}

// A combo with one item per allowed value, in the same order, so an item's index is its value's
// index in values.
QComboBox *choice(QWidget *parent, const QString &name, const QList<int> &values, int current)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    // The values themselves until the language file names the choices.
    for (const int value : values)
        combo->addItem(QString::number(value));
    // indexOf gives -1 for a current value that is not allowed, and std::max turns that into the
    // first item. Example: values {1, 2, 4} with current 3 selects index 0, the item for 1.
    combo->setCurrentIndex(std::max(0, int(values.indexOf(current))));
    return combo;
}

/**
 * Makes combo list exactly the choices of values: a language file that
 * names fewer (one older than a setting's newest choice) leaves the others
 * named by their values, and one that names more loses the extra lines.
 */
void keepChoices(QComboBox *combo, const QList<int> &values, int current)
{
    // Drops items from the end: with values {1, 2} and three items, the third goes.
    while (combo->count() > values.size())
        combo->removeItem(combo->count() - 1);
    // Pads with the values after the named ones: with values {1, 2, 4} and two items, an item "4"
    // is added.
    while (combo->count() < values.size())
        combo->addItem(QString::number(values.at(combo->count())));
    // Selected again after the resize, since removing the selected item moves the selection.
    combo->setCurrentIndex(std::max(0, int(values.indexOf(current))));
}

} // namespace

WallpaperDetailsDialog::WallpaperDetailsDialog(
    const WallpaperIdentity &identity, QWidget *parent, const PhoneSettingTable &phoneSettings)
    : QDialog(parent), m_phoneSettings(phoneSettings)
{
    setObjectName(QStringLiteral("frmWallpaperDetails"));
    setProperty("languageFile", QStringLiteral("uWallpaperDetails.lng"));

    m_labelEdit = field(this, "edtLabel", identity.label);
    // Shown as one string; apply splits it back at its last dot.
    m_packageNameEdit = field(this, "edtPackageName", identity.fullPackageName());
    m_versionCodeEdit = field(this, "edtVersionCode", QString::number(identity.versionCode));
    m_versionNameEdit = field(this, "edtVersionName", identity.versionName);
    m_labelProblemLabel = problemLabel(this, "lblLabelProblem");
    m_packageProblemLabel = problemLabel(this, "lblPackageProblem");
    m_versionCodeProblemLabel = problemLabel(this, "lblVersionCodeProblem");
    m_versionNameProblemLabel = problemLabel(this, "lblVersionNameProblem");

    auto *detailsIntroLabel = new QLabel(this);
    detailsIntroLabel->setObjectName(QStringLiteral("lblDetailsIntro"));
    detailsIntroLabel->setWordWrap(true);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // Each text row stacks the edit, its problem label and a hint in the field column; the
    // caption's buddy is the edit, so the caption's mnemonic focuses the field.
    auto row = [&](const char *labelName, QLineEdit *edit, QLabel *problem, const char *hintName) {
        auto *caption = new QLabel(this);
        caption->setObjectName(QLatin1String(labelName));
        caption->setBuddy(edit);
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(edit);
        box->addWidget(problem);
        box->addWidget(hintLabel(this, hintName));
        form->addRow(caption, box);
    };
    row("lblLabel", m_labelEdit, m_labelProblemLabel, "lblLabelHint");
    row("lblPackageName", m_packageNameEdit, m_packageProblemLabel, "lblPackageNameHint");
    row("lblVersionCode", m_versionCodeEdit, m_versionCodeProblemLabel, "lblVersionCodeHint");
    row("lblVersionName", m_versionNameEdit, m_versionNameProblemLabel, "lblVersionNameHint");
    // Framing is the desktop's and the build's, not a setting of the phone's.
    m_proposeFramingBox = new QCheckBox(this);
    m_proposeFramingBox->setObjectName(QStringLiteral("chkProposeFraming"));
    // Any nonzero proposeFraming checks the box.
    m_proposeFramingBox->setChecked(identity.proposeFraming != 0);
    auto *framingBox = new QVBoxLayout;
    framingBox->setSpacing(2);
    framingBox->addWidget(m_proposeFramingBox);
    framingBox->addWidget(hintLabel(this, "lblProposeFramingHint"));
    // An empty caption puts the check box in the field column, under the edits.
    form->addRow(QString(), framingBox);

    // The phone's settings, as its own settings screen offers them.
    auto *onPhoneGroup = new QGroupBox(this);
    onPhoneGroup->setObjectName(QStringLiteral("grpOnPhone"));
    // Fills m_phoneControls, which the loop below and apply both read by table index.
    addPhoneSettings(onPhoneGroup, identity.phone);

    m_detailsButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_detailsButtons->setObjectName(QStringLiteral("btnsDetails"));
    m_detailsButtons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    m_detailsButtons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(m_detailsButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_detailsButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(detailsIntroLabel);
    layout->addSpacing(6);
    layout->addLayout(form);
    layout->addWidget(onPhoneGroup);
    layout->addStretch();
    layout->addWidget(m_detailsButtons);

    for (QLineEdit *edit : { m_labelEdit, m_packageNameEdit, m_versionCodeEdit, m_versionNameEdit })
        connect(edit, &QLineEdit::textChanged, this, &WallpaperDetailsDialog::check);
    // The combos are fixed after translateForm, which may leave a different number of items than
    // allowed values; check boxes fail the qobject_cast and are left as they are.
    translateForm(this);
    for (int i = 0; i < m_phoneSettings.size(); ++i) {
        if (auto *combo = qobject_cast<QComboBox *>(m_phoneControls.at(i)))
            keepChoices(combo, m_phoneSettings.at(i).allowedValues(), identity.phone.value(m_phoneSettings.at(i)));
    }
    // A height of 0 is raised to the layout's minimum, so the dialog starts as short as its
    // contents allow.
    resize(640, 0);
    // Shows the problems of the starting values and sets OK's state before the first edit.
    check();
}

// Adds one control per table row, in table order, so m_phoneControls.at(i) belongs to
// m_phoneSettings.at(i). Combos get a captioned row at once; check boxes are collected and only
// placed after the loop.
void WallpaperDetailsDialog::addPhoneSettings(QWidget *group, const PhoneSettingValues &values)
{
    auto *phoneForm = new QFormLayout(group);
    auto *onPhoneIntroLabel = new QLabel(group);
    onPhoneIntroLabel->setObjectName(QStringLiteral("lblOnPhoneIntro"));
    onPhoneIntroLabel->setWordWrap(true);
    phoneForm->addRow(onPhoneIntroLabel);
    QList<QCheckBox *> boxes;
    for (const PhoneSetting &setting : m_phoneSettings) {
        const int value = values.value(setting);
        if (setting.isCheckBox()) {
            auto *box = new QCheckBox(group);
            box->setObjectName(setting.controlKey);
            box->setChecked(value != 0);
            boxes << box;
            m_phoneControls << box;
            continue;
        }
        QComboBox *combo = choice(group, setting.controlKey, setting.allowedValues(), value);
        auto *caption = new QLabel(group);
        caption->setObjectName(setting.labelKey);
        caption->setBuddy(combo);
        phoneForm->addRow(caption, combo);
        m_phoneControls << combo;
    }
    // The check boxes under the lists.
    for (QCheckBox *box : boxes)
        phoneForm->addRow(QString(), box);
}

QStringList WallpaperDetailsDialog::problems() const
{
    bool isNumber = false;
    // Parsed as 64-bit, so a number beyond int's range still reaches versionCodeProblem as that
    // number.
    const qint64 code = m_versionCodeEdit->text().trimmed().toLongLong(&isNumber);
    // The order (label, package, code, name) must match the labels in check, which pairs them by
    // index. Text that does not parse is passed as kLowestVersionCode - 1, so it is judged like a
    // code just below the lowest.
    return { Publish::labelProblem(m_labelEdit->text()),
        Publish::packageNameProblem(m_packageNameEdit->text().trimmed()),
        Publish::versionCodeProblem(isNumber ? code : Publish::kLowestVersionCode - 1),
        Publish::versionNameProblem(m_versionNameEdit->text()) };
}

void WallpaperDetailsDialog::check()
{
    const QStringList found = problems();
    const QList<QLabel *> labels{ m_labelProblemLabel, m_packageProblemLabel, m_versionCodeProblemLabel,
        m_versionNameProblemLabel };
    bool fine = true;
    // found.at(i) is read for each of the four labels, so problems must return at least four
    // entries.
    for (int i = 0; i < labels.size(); ++i) {
        labels.at(i)->setText(found.at(i));
        fine = fine && found.at(i).isEmpty();
    }
    m_detailsButtons->button(QDialogButtonBox::Ok)->setEnabled(fine);
    // Room for a problem longer than its line; the dialog never shrinks
    // while typing, so nothing moves back and forth.
    layout()->activate();
    // totalHeightForWidth counts wrapped problem lines at the current width; without
    // height-for-width the size hint is used instead.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    if (needed > height())
        resize(width(), needed);
}

bool WallpaperDetailsDialog::apply(WallpaperIdentity &identity) const
{
    const QString package = m_packageNameEdit->text().trimmed();
    // Example: "a.b.c" has its last dot at 3, giving prefix "a.b" and name "c".
    const int dot = int(package.lastIndexOf(QLatin1Char('.')));
    const QString prefix = package.left(dot);
    const QString name = package.mid(dot + 1);
    const int code = m_versionCodeEdit->text().trimmed().toInt();
    const WallpaperIdentity before = identity;
    identity.label = m_labelEdit->text();
    // The parts are rewritten only when the whole name changed, so an unchanged name leaves prefix
    // and name as they were stored.
    if (identity.fullPackageName() != package) {
        identity.packagePrefix = prefix;
        identity.packageName = name;
    }
    identity.versionCode = code;
    identity.versionName = m_versionNameEdit->text();
    // Written only when the box disagrees with the stored value, so a stored nonzero value other
    // than 1 survives an untouched box.
    if (m_proposeFramingBox->isChecked() != (identity.proposeFraming != 0))
        identity.proposeFraming = m_proposeFramingBox->isChecked() ? 1 : 0;
    for (int i = 0; i < m_phoneSettings.size(); ++i) {
        const PhoneSetting &setting = m_phoneSettings.at(i);
        QWidget *control = m_phoneControls.at(i);
        // A check box stores 1 or 0. A combo stores the allowed value at its index, or the
        // setting's default when the index is out of range, such as -1 for an empty combo.
        if (auto *box = qobject_cast<QCheckBox *>(control)) {
            identity.phone.setValue(setting, box->isChecked() ? 1 : 0);
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            identity.phone.setValue(
                setting, setting.allowedValues().value(combo->currentIndex(), setting.defaultValue));
        }
    }
    // Compared with the copy taken before any write, so this is true only when some field ended up
    // different.
    return identity != before;
}
