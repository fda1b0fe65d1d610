#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

/** The kind of text a field asks for, which decides the characters it accepts. */
enum InputKind { TextInput, IntegerInput, DecimalInput, FileInput, FolderInput };

/**
 * A one-line text input dialog whose caption and prompts are built from a
 * single term ("Wallpaper name" gives "Input wallpaper name").
 */
class InputStringDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InputStringDialog(QWidget *parent = nullptr);

    void setShowcaption(const QString &term) { m_showCaption = term; }
    void setValue(const QString &value) { m_value = value; }
    QString value() const { return m_value; }
    void setStringType(InputKind type) { m_inputKind = type; }
    void setExists(bool exists) { m_exists = exists; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void formShow();
    void checkText(const QString &text);

    QString m_showCaption;
    QString m_value;
    QString m_initValue;
    InputKind m_inputKind = TextInput;
    bool m_exists = false;
    bool m_filterInstalled = false;

    QTabWidget *m_tabs = nullptr;
    QLabel *m_secondHintLabel = nullptr;
    QLabel *m_hintLabel = nullptr;
    QLineEdit *m_stringEdit = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

/** Asks for a text; the empty text when the user cancels. */
QString inputString(
    QWidget *parent, const QString &showcaption, const QString &value, InputKind stringType, bool exists);

/*
 * Key filters: each looks at one typed character for an edit box and returns
 * false to refuse it. The file-name and folder filters tell the user why.
 */
bool numberKeyFilter(QLineEdit *edit, QChar key);
bool decimalKeyFilter(QLineEdit *edit, QChar key);
bool fileNameKeyFilter(QLineEdit *edit, QChar key);
bool folderKeyFilter(QLineEdit *edit, QChar key);

/**
 * Installs the key filter of a kind of text on an edit box, so characters it
 * refuses never reach the box (typed or pasted).
 */
void installKeyFilter(QLineEdit *edit, InputKind stringType);

/**
 * Asks for a folder, preselecting the folder chosen last. False and an empty
 * folder when the user cancels; the folder chosen last is then forgotten.
 */
bool browseForFolder(QWidget *parent, const QString &title, const QString &root, QString &folder);
