#pragma once

class QApplication;

/**
 * Every file dialog of the program opens large enough to read its columns
 * (name, size, type, date): Qt's own dialog, used here, starts small. Its
 * first showing takes a size from the screen it opens on; the user's own
 * resizing is kept afterwards. Installing it again changes nothing.
 */
void sizeFileDialogsFromScreen(QApplication *application);
