#pragma once

#include <QString>

class QFileDevice;
class QSaveFile;

/**
 * Why writing file failed, in words for the user: "the disk is full" when it
 * is (the system said so, or the reason is unknown and the disk has next to
 * no free space left), else the most telling reason at hand: the image
 * writer's (otherReason, may be empty), the file's, or the system's for
 * the error number savedErrno (0: none). Never "Unknown error" while
 * something better is known.
 */
QString writeFailureReason(const QFileDevice &file, const QString &otherReason = QString(), int savedErrno = 0);

/** The same for a path that is not open as a file: a failed copy or folder creation. */
QString pathFailureReason(const QString &path, int savedErrno = 0);

/**
 * Makes folder (and its parents) when missing and checks that a file can be
 * written in it. Empty when it can; else the reason (the system's, or
 * "the disk is full").
 */
QString folderWriteProblem(const QString &folder);

/**
 * Has a write beyond this session's file-size limit (`ulimit -f`) fail with
 * EFBIG, whose reason is then said, instead of ending the program silently
 * by SIGXFSZ. Called first thing by each program; the tools it starts (the
 * Java tools, zipalign) inherit the ignored signal and fail as plainly.
 */
void ignoreFileSizeSignal();

/**
 * text (what a tool or a library said, in its own words) with the
 * file-size limit named after it where text says that a file grew too
 * large (the system's EFBIG); text as it is otherwise.
 */
QString nameFileSizeLimit(const QString &text);

/** True for a reason that says nothing ("Unknown error", empty). */
bool isUnknownReason(const QString &reason);

/**
 * Commits file only when everything written reached the disk: the buffered
 * rest is flushed first, as a commit alone takes a refused last write for a
 * success and puts a cut-off file in place of the old one. False leaves the
 * old file as it was; the reason stays in the file's error.
 */
bool commitSaveFile(QSaveFile &file);
