#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>

/*
 * Answers the next modal dialog the code under test opens: handler gets the
 * dialog as soon as it shows. Call before the code that opens it.
 */
inline void whenDialogOpens(std::function<void(QWidget *)> handler, int timeoutMs = 5000)
{
    auto *timer = new QTimer(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, handler, timeoutMs] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (dialog)
            handler(dialog);
    });
    timer->start();
}

/** Presses a button of the next message box; its text goes to seen when given. */
inline void answerMessageBox(QMessageBox::StandardButton button, QString *seen = nullptr)
{
    whenDialogOpens([button, seen](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box) {
            dialog->close();
            return;
        }
        if (seen)
            *seen = box->text();
        if (QAbstractButton *pressed = box->button(button))
            pressed->click();
        else
            box->reject();
    });
}
