#pragma once

#include <QIcon>
#include <QStyle>

/**
 * The program's own icons: one set of 24 × 24 line drawings in SVG, built
 * into the program, so the tool bars look the same on every desktop. Names
 * follow the common icon-naming habit ("zoom-fit-width", "document-save").
 * An unknown name gives an empty icon.
 */
QIcon quilloraIcon(const char *name);

/** The program's own icon of that name, or the style's fallback where there is none. */
QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback);

/** The program's own icon: windows, the About box and the desktop entry. */
QIcon programIcon();
