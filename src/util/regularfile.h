#pragma once

#include <QFile>
#include <QString>

/**
 * Opens path for reading only when it is a regular file (or a link to one).
 * A FIFO, socket or device named as a project, settings file or photo is
 * refused at once instead of blocking the program until someone writes to
 * it. False, with the reason in reason, when the file cannot be opened or
 * is not a regular file.
 */
bool openRegularFile(QFile &file, const QString &path, QString *reason = nullptr);

/**
 * Why path is not a regular file, in words for the user ("it is a folder",
 * "it is a named pipe (FIFO)", "it is a device", "it is a socket", "it does
 * not exist", "it is a link to something that does not exist"); empty for a
 * regular file or a link to one.
 */
QString fileKindProblem(const QString &path);
