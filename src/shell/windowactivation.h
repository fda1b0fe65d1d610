#pragma once

#include <QByteArray>
#include <QMetaType>

class QWidget;

/**
 * The desktop's leave for a window to come to the front, given to the
 * program it starts: on Wayland the activation token (XDG_ACTIVATION_TOKEN),
 * on X11 the start-up id (DESKTOP_STARTUP_ID), whose time stamps the
 * user's action. A later start passes its own on to the running window,
 * which the desktop would otherwise keep from stealing the focus.
 */
struct ActivationToken
{
    QByteArray wayland;
    QByteArray x11;

    bool isEmpty() const { return wayland.isEmpty() && x11.isEmpty(); }
    bool operator==(const ActivationToken &other) const { return wayland == other.wayland && x11 == other.x11; }

    /**
     * This process's own, from its environment. Read before the
     * application object exists: Qt's X11 connection takes the start-up id
     * out of the environment as it opens.
     */
    static ActivationToken fromEnvironment();
    /** True for a value a desktop could have made: printable ASCII, of at most kMaxBytes. */
    static bool isWellFormed(const QByteArray &value);
    static constexpr int kMaxBytes = 1024;
};
Q_DECLARE_METATYPE(ActivationToken)

/**
 * The time of the user's action that a start-up id records ("..._TIME123"),
 * as X11 window managers compare it with the last action in another window;
 * 0 when the id records none.
 */
quint32 startupIdTime(const QByteArray &startupId);

/**
 * Brings window to the front, out of the minimised state, and asks for the
 * focus with token: on Wayland Qt's window system reads the token from the
 * environment as the window asks to be activated (and it is gone from the
 * environment afterwards either way, so no program started later inherits
 * it); on X11 the window is marked with the start-up id, asks to be
 * activated at its time, and the start-up notification of the later start
 * (the busy pointer) is ended. Without a token the window asks as it would
 * anyway.
 */
void activateWindow(QWidget *window, const ActivationToken &token);
