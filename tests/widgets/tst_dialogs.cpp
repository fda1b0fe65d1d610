/*
 * Checks the input-string dialog, the key filters for line edits and the progress window, using Qt
 * Test slots that data functions feed row by row through QFETCH. Some tests build the widgets and
 * inspect their children by object name. Others go through dialoghelper.h: whenDialogOpens or
 * answerMessageBox is armed before the call that opens a modal dialog, and the poller then answers
 * it from inside that call's own event loop. The expected prompts are built with msg from the
 * message table, so they follow its wording and not literal text.
 */
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "testregistry.h"
#include "widgets/dialoghelper.h"
#include "widgets/inputdialogs.h"
#include "widgets/progressdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs the exists flag with the second hint line it should produce; the name passed
    // to msg is the caption in lower case, as the dialog is expected to insert it.
    void inputDialogTexts_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("new") << false << msg(MessageId::InputPrompt, { QStringLiteral("wallpaper name") });
        QTest::newRow("exists") << true << msg(MessageId::InputExists, { QStringLiteral("wallpaper name") });
    }
    void inputDialogTexts()
    {
        QFETCH(bool, exists);
        QFETCH(QString, prompt);
        InputStringDialog dialog;
        dialog.setShowcaption(QStringLiteral("Wallpaper name"));
        dialog.setValue(QStringLiteral("Beach"));
        dialog.setExists(exists);
        // The dialog must be shown before the tab bar check, since isVisible is false for every
        // child of a hidden window and the assertion would pass for no reason.
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Wallpaper name"));
        QVERIFY(!dialog.findChild<QTabWidget *>()->tabBar()->isVisible()); // one page: no tab bar
        // The first hint is the caption followed by a colon.
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblHint"))->text(), QStringLiteral("Wallpaper name:"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblHint2"))->text(), prompt);

        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("edtString"));
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOK"));
        QCOMPARE(edit->text(), QStringLiteral("Beach"));
        QVERIFY(ok->isEnabled()); // the unchanged value can be confirmed
        edit->setText(QStringLiteral("Beach 2"));
        QVERIFY(ok->isEnabled());
        edit->setText(QStringLiteral("Beach"));
        QVERIFY(!ok->isEnabled()); // changed back to the initial value
    }

    // OK with nothing typed says why nothing happens, and the dialog stays.
    void emptyTextIsExplained()
    {
        InputStringDialog dialog;
        dialog.setShowcaption(QStringLiteral("Wallpaper name"));
        dialog.setValue(QStringLiteral("Beach"));
        dialog.show();
        // Spaces alone are expected to count as nothing typed.
        dialog.findChild<QLineEdit *>(QStringLiteral("edtString"))->setText(QStringLiteral("   "));
        dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        QVERIFY(dialog.isVisible());
        // The dialog was never accepted, so its result still holds the Rejected value it starts
        // with.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblHint2"))->text(),
            msg(MessageId::InputEmpty, { QStringLiteral("wallpaper name") }));
    }

    void cancelGivesEmptyText()
    {
        // Armed first because inputString runs its modal loop and returns only after the dialog
        // closes; the handler fires from that loop, types text and presses Cancel.
        whenDialogOpens([](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edtString"))->setText(QStringLiteral("typed"));
            dialog->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        });
        // Cancel gives a null string even though text was typed in the edit.
        QCOMPARE(inputString(nullptr, QStringLiteral("Name"), QStringLiteral("x"), TextInput, false), QString());
        whenDialogOpens([](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edtString"))->setText(QStringLiteral("typed"));
            dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        QCOMPARE(inputString(nullptr, QStringLiteral("Name"), QStringLiteral("x"), TextInput, false),
            QStringLiteral("typed"));
    }

    // Type is stored as an int and cast back to InputKind in the test. IntegerInput keeps digits,
    // '-' and '.', drops letters and commas, and refuses a zero only as the first character ("07"
    // becomes "7", "10" stays). DecimalInput also takes the comma.
    void numberFilterTyping_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("number keeps digits and signs") << int(IntegerInput) << "12-.5"
                                                       << "12-.5";
        QTest::newRow("number drops letters") << int(IntegerInput) << "1a2"
                                              << "12";
        QTest::newRow("leading zero refused") << int(IntegerInput) << "07"
                                              << "7";
        QTest::newRow("zero after a digit") << int(IntegerInput) << "10"
                                            << "10";
        QTest::newRow("decimal takes comma") << int(DecimalInput) << "1,5"
                                             << "1,5";
        QTest::newRow("number refuses comma") << int(IntegerInput) << "1,5"
                                              << "15";
        QTest::newRow("plain text takes all") << int(TextInput) << "a:b"
                                              << "a:b";
    }
    void numberFilterTyping()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QLineEdit edit;
        installKeyFilter(&edit, InputKind(type));
        edit.show();
        // keyClicks sends one key event per character, so the filter judges each character on its
        // own.
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.text(), result);
    }

    void fileNameFilterExplains()
    {
        QLineEdit edit;
        installKeyFilter(&edit, FileInput);
        edit.show();
        QTest::keyClicks(&edit, QStringLiteral("ab"));
        QString message;
        // Armed before the ':' keystroke, because the filter opens its message box while handling
        // that key; the handler stores the box text in message and presses Ok.
        answerMessageBox(QMessageBox::Ok, &message);
        QTest::keyClicks(&edit, QStringLiteral(":"));
        QCOMPARE(edit.text(), QStringLiteral("ab"));
        QVERIFY2(message.startsWith(QStringLiteral("A file name cannot contain")), qPrintable(message));
        // Pasted text loses the characters quietly.
        edit.setText(QString());
        // insert does not emit textEdited, so the test emits it itself to run the filter's
        // handling of text that arrives all at once; '?' is removed and no box is armed for it.
        edit.insert(QStringLiteral("x?y"));
        Q_EMIT edit.textEdited(edit.text());
        QCOMPARE(edit.text(), QStringLiteral("xy"));
    }

    void progressWindow()
    {
        ProgressWindow progress;
        QVERIFY(!progress.isOpen());
        progress.close(); // nothing open: nothing happens
        // A second open returns the same window instead of creating another.
        progress.open(nullptr);
        ProgressDialog *window = progress.window();
        progress.open(nullptr); // still the same single window
        QCOMPARE(progress.window(), window);
        QVERIFY(progress.isOpen());

        // Step 2 of 3 is 66.67 percent; both the label and the bar show 66, so the fraction is cut
        // off, not rounded.
        progress.show(QStringLiteral("Saving"), QStringLiteral("beach.jpg"), 2, 3);
        QCOMPARE(window->windowTitle(), QStringLiteral("Saving"));
        QCOMPARE(window->objectLabel->text(), QStringLiteral("beach.jpg"));
        QCOMPARE(window->percentLabel->text(), QStringLiteral("66%"));
        QCOMPARE(window->pbOperate->value(), 66);

        const int height = window->height();
        // A total of 0 hides the progress panel, and the window loses exactly 20 pixels of height.
        progress.show(QStringLiteral("Saving"), QStringLiteral("one"), 0, 0);
        QVERIFY(window->progressPanel->isHidden());
        QCOMPARE(window->height(), height - 20);

        QVERIFY(!window->close()); // the user cannot close it
        // The window is destroyed only after close returns, so a QPointer watches it and
        // QTRY_VERIFY keeps the event loop running until it clears.
        QPointer<ProgressDialog> guard(window);
        progress.close();
        QVERIFY(!progress.isOpen());
        QTRY_VERIFY(guard.isNull());
    }
};

// Q_OBJECT sits in a .cpp, so the moc output is included here for the build to find the class's
// meta-object.
QUILLORA_TEST_CLASS(TestDialogs)
#include "tst_dialogs.moc"
