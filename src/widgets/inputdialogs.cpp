/*
 * Builds a one-line input dialog and the character filters its edit box uses. Each kind of text
 * picks a filter: the key filters judge one typed character, the file-name and folder ones
 * explaining a refusal in an error box; KeyFilter applies them to key presses, and
 * installKeyFilter also cleans pasted or dropped text. InputStringDialog sets its captions,
 * installs its filter once and reloads its value on each show; OK starts enabled and then follows
 * whether the text differs from the shown value. inputString() wraps the dialog as one blocking
 * call, and browseForFolder() asks for a folder starting from the one chosen last.
 */
#include "widgets/inputdialogs.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include "widgets/messagebox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kFileNameForbidden = QStringLiteral("\\/:*?\"<>|");
// Unlike the file-name set this one lacks both slashes, so a folder may hold path separators.
const QString kFolderForbidden = QStringLiteral(":*?\"<>|");

bool numberFilter(QLineEdit *edit, QChar key, const QString &allowed)
{
    // Backspace (character 8) always passes, so a caller that feeds editing keys can still delete.
    if (key == QChar(8))
        return true;
    // Digits 0-9 pass for every number kind; allowed adds the signs, "-." for integers and ",-."
    // for decimals.
    if (!allowed.contains(key) && !(key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return false;
    // A leading zero is refused: "0" typed at the very start with nothing selected.
    if (key == QLatin1Char('0') && edit && edit->cursorPosition() == 0 && !edit->hasSelectedText())
        return false;
    return true;
}

// Refuses typed and pasted text that holds a character the filter refuses.
class KeyFilter : public QObject
{
public:
    // Parented to the edit box, so the filter is deleted together with it.
    KeyFilter(QLineEdit *edit, InputKind type) : QObject(edit), m_edit(edit), m_type(type) { }

    bool accepts(QChar c) const
    {
        switch (m_type) {
        case IntegerInput:
            return numberKeyFilter(m_edit, c);
        case DecimalInput:
            return decimalKeyFilter(m_edit, c);
        case FileInput:
            return fileNameKeyFilter(m_edit, c);
        case FolderInput:
            return folderKeyFilter(m_edit, c);
        case TextInput:
            break;
        }
        // TextInput, and any kind not listed, accepts every character.
        return true;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning true swallows the event so the character never reaches the edit box; false
        // lets it through.
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste))
            return false; // paste is checked character by character below
        const QString text = key->text();
        // Only a single printable character is judged; navigation keys, shortcuts and
        // multi-character input pass untouched.
        if (text.size() != 1 || !text.at(0).isPrint())
            return false;
        return !accepts(text.at(0));
    }

private:
    QLineEdit *m_edit;
    InputKind m_type;
};

// Function-local static shared by every browseForFolder call for the program's lifetime; empty
// until the first choice.
QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

bool numberKeyFilter(QLineEdit *edit, QChar key)
{
    return numberFilter(edit, key, QStringLiteral("-."));
}

bool decimalKeyFilter(QLineEdit *edit, QChar key)
{
    return numberFilter(edit, key, QStringLiteral(",-."));
}

bool fileNameKeyFilter(QLineEdit *edit, QChar key)
{
    if (!kFileNameForbidden.contains(key))
        return true;
    MessageBox::error(edit ? edit->window() : nullptr,
        QStringLiteral("A file name cannot contain any of the following characters \\,/,:,*,?,\",<,>,|!"));
    return false;
}

bool folderKeyFilter(QLineEdit *edit, QChar key)
{
    if (!kFolderForbidden.contains(key))
        return true;
    MessageBox::error(edit ? edit->window() : nullptr,
        QStringLiteral("A Directory cannot contain any of the following characters :,*,?,\",<,>,|!"));
    return false;
}

void installKeyFilter(QLineEdit *edit, InputKind stringType)
{
    // TextInput gets no filter at all, neither for keys nor for pasted text.
    if (stringType == TextInput)
        return;
    auto *filter = new KeyFilter(edit, stringType);
    edit->installEventFilter(filter);
    // Pasted or dropped text: keep only the characters the filter takes,
    // without an error box per character.
    QObject::connect(edit, &QLineEdit::textEdited, filter, [edit, stringType](const QString &text) {
        // File and folder kinds drop the forbidden characters silently, e.g. "a:b" pasted into a
        // file-name box becomes "ab".
        if (stringType != IntegerInput && stringType != DecimalInput) {
            const QString &forbidden = stringType == FileInput ? kFileNameForbidden : kFolderForbidden;
            QString cleaned;
            for (QChar c : text) {
                if (!forbidden.contains(c))
                    cleaned += c;
            }
            // setText does not emit textEdited, so this does not re-enter the lambda; it runs only
            // when something was removed.
            if (cleaned != text)
                edit->setText(cleaned);
            return;
        }
        // Number kinds keep digits and the allowed signs, e.g. "1 234,5" in a decimal box becomes
        // "1234,5".
        const QString allowed = stringType == DecimalInput ? QStringLiteral(",-.") : QStringLiteral("-.");
        QString cleaned;
        for (QChar c : text) {
            if (c.isDigit() || allowed.contains(c))
                cleaned += c;
        }
        if (cleaned != text)
            edit->setText(cleaned);
    });
}

InputStringDialog::InputStringDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputString"));
    setWindowTitle(QStringLiteral("Input string"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_tabs = new QTabWidget(this);
    auto *page = new QWidget(m_tabs);
    m_tabs->addTab(page, QStringLiteral("Input string"));
    // One page: no tab bar.
    m_tabs->setTabBarAutoHide(true);

    auto *icon = new QLabel(page);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(22, 22));
    m_secondHintLabel = new QLabel(page);
    m_secondHintLabel->setObjectName(QStringLiteral("lblHint2"));
    m_secondHintLabel->setWordWrap(true);
    m_hintLabel = new QLabel(QStringLiteral("Your string:"), page);
    m_hintLabel->setObjectName(QStringLiteral("lblHint"));
    m_stringEdit = new QLineEdit(page);
    m_stringEdit->setObjectName(QStringLiteral("edtString"));
    m_stringEdit->setMinimumWidth(274);
    m_hintLabel->setBuddy(m_stringEdit);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(m_secondHintLabel, 1);
    auto *field = new QHBoxLayout;
    field->addWidget(m_hintLabel);
    field->addWidget(m_stringEdit, 1);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(top);
    pageLayout->addSpacing(8);
    pageLayout->addLayout(field);
    pageLayout->addStretch();

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("btnOK"));
    // As the default button, Enter in the edit box goes through the empty-text check below instead
    // of accepting directly.
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    resize(401, 143);

    // An empty text is no answer: the dialog says so and stays.
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        // Trimmed, so text of only spaces counts as empty; the hint turns red and the box takes
        // the focus again.
        if (m_stringEdit->text().trimmed().isEmpty()) {
            m_secondHintLabel->setText(msg(MessageId::InputEmpty, { m_showCaption.toLower() }));
            m_secondHintLabel->setStyleSheet(QStringLiteral("color: #c62828;"));
            m_stringEdit->setFocus();
            return;
        }
        accept();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires on setText, so loading the value in formShow passes through checkText
    // too.
    connect(m_stringEdit, &QLineEdit::textChanged, this, &InputStringDialog::checkText);
}

void InputStringDialog::showEvent(QShowEvent *event)
{
    // Runs before the base class shows the dialog, on every show, so captions and text are set
    // before it appears.
    formShow();
    QDialog::showEvent(event);
}

void InputStringDialog::formShow()
{
    setWindowTitle(m_showCaption);
    m_tabs->setTabText(0, m_showCaption);
    m_hintLabel->setText(QStringLiteral("%1:").arg(m_showCaption));
    // Clears the red style left by an empty-text attempt when the dialog was shown before.
    m_secondHintLabel->setStyleSheet(QString());
    m_secondHintLabel->setText(
        msg(m_exists ? MessageId::InputExists : MessageId::InputPrompt, { m_showCaption.toLower() }));
    // Installed once because formShow runs on every show; the kind set at the first show stays.
    if (!m_filterInstalled) {
        installKeyFilter(m_stringEdit, m_inputKind);
        m_filterInstalled = true;
    }
    // setText triggers checkText, which may disable OK against the old m_initValue; the next two
    // lines then reset the initial value and re-enable OK.
    m_stringEdit->setText(m_value);
    m_initValue = m_value;
    m_okButton->setEnabled(true);
    m_stringEdit->selectAll();
    m_stringEdit->setFocus();
}

void InputStringDialog::checkText(const QString &text)
{
    m_value = text;
    // E.g. shown "abc": typing "abcd" enables OK, erasing back to "abc" disables it again.
    m_okButton->setEnabled(text != m_initValue);
}

QString inputString(
    QWidget *parent, const QString &showcaption, const QString &value, InputKind stringType, bool exists)
{
    // The setters must come before exec(), since formShow reads them when the dialog is shown.
    InputStringDialog dialog(parent);
    dialog.setShowcaption(showcaption);
    dialog.setValue(value);
    dialog.setStringType(stringType);
    dialog.setExists(exists);
    // OK refuses blank text, so an empty result means the user cancelled.
    return dialog.exec() == QDialog::Accepted ? dialog.value() : QString();
}

bool browseForFolder(QWidget *parent, const QString &title, const QString &root, QString &folder)
{
    // Start is the last choice, else root, else the Pictures folder; if the start found is empty
    // or missing, the home folder is used, so a missing last folder goes to home, not to root.
    QString start = lastFolder().isEmpty() ? root : lastFolder();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (start.isEmpty() || !QFileInfo::exists(start))
        start = QDir::homePath();
    folder = QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    // Stored even when empty, so a cancelled dialog forgets the folder chosen before.
    lastFolder() = folder;
    return !folder.isEmpty();
}
