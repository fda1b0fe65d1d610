#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <QPointer>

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

/**
 * Runs work and returns how many dialogs it opened; each is closed (as
 * Esc would) as soon as it shows. Dialogs open within the call that opens
 * them, so when work has returned every dialog it opens has been counted:
 * no waiting for one that might still come.
 */
inline int dialogsOpenedBy(const std::function<void()> &work)
{
    struct Watcher : QObject
    {
        int opened = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
                ++opened;
                QMetaObject::invokeMethod(
                    dialog,
                    [guard = QPointer<QDialog>(dialog)] {
                        if (guard)
                            guard->reject();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
    } watcher;
    qApp->installEventFilter(&watcher);
    work();
    // What the work posted for later is delivered before the count is read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&watcher);
    return watcher.opened;
}
