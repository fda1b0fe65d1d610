#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QStringList>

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
    static constexpr char kWaylandVariable[] = "XDG_ACTIVATION_TOKEN";
    static constexpr char kX11Variable[] = "DESKTOP_STARTUP_ID";
};
Q_DECLARE_METATYPE(ActivationToken)

/**
 * The time of the user's action that a start-up id records ("..._TIME123"),
 * as X11 window managers compare it with the last action in another window;
 * 0 when the id records none.
 */
quint32 startupIdTime(const QByteArray &startupId);

/** What a later start hands over: its files (absolute paths, possibly none) and the desktop's token for the window. */
struct HandOverRequest
{
    QStringList paths;
    ActivationToken activation;

    bool operator==(const HandOverRequest &other) const
    {
        return paths == other.paths && activation == other.activation;
    }
};

/**
 * The request's bytes: the greeting "quillora-open 2\n" and fields, each
 * "name=value" ended by a zero byte, then one more zero byte: "file" (an
 * absolute path; one field a file), "activation-token" and "startup-id".
 * Version 1 (greeting "quillora-open 1\n", then paths each ended by a zero
 * byte, then one more) carries the paths alone.
 */
QByteArray encodeHandOverRequest(const HandOverRequest &request, int version);

/** How far the bytes received so far make a request. */
enum class HandOverRead {
    Incomplete, // a request's beginning: wait for more
    Whole, // a whole request, read into the result
    Refused, // no request of either version: drop the connection
};

/**
 * Reads the bytes a later start sent so far. Fields of other names are
 * ignored, so a newer later start may send more; a path that is not
 * absolute (relative to a folder the running copy does not know) and a
 * token no desktop could have made are left out. The bytes are the
 * outside's: any of them give one of the three answers.
 */
HandOverRead readHandOverRequest(const QByteArray &received, HandOverRequest *request);
