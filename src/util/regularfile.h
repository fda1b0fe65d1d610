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
bool OpenRegularFile(QFile &file, const QString &path, QString *reason = nullptr);
