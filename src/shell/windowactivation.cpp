#include "shell/windowactivation.h"

#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

constexpr char kWaylandVariable[] = "XDG_ACTIVATION_TOKEN";
constexpr char kX11Variable[] = "DESKTOP_STARTUP_ID";

#if QT_CONFIG(xcb)
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The start-up notification's message "remove: ID=...", which ends the busy
// pointer the desktop shows for the later start: sent to the root window in
// pieces of 20 bytes, the first of type _NET_STARTUP_INFO_BEGIN.
void endStartupNotification(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, const QByteArray &id)
{
    QByteArray quoted = id;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    QByteArray message = "remove: ID=\"" + quoted + "\"";
    message.append('\0');
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    for (qsizetype at = 0; at < message.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + at, size_t(qMin<qsizetype>(20, message.size() - at)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
    }
}

// Marks the window with the start-up id and asks the window manager to
// activate it at the time of the user's action that started the later
// start; false when the id records no time (Qt then asks at the time of
// the last event it saw) or there is no X11 connection.
bool activateOnX11(QWidget *window, const QByteArray &startupId)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const auto id = xcb_window_t(window->winId());
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_STARTUP_ID"),
        atom(connection, "UTF8_STRING"), 8, uint32_t(startupId.size()), startupId.constData());
    endStartupNotification(connection, screen->root, id, startupId);
    const quint32 time = StartupIdTime(startupId);
    if (time != 0) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1; // asked by an application
        event.data.data32[1] = time;
        xcb_send_event(connection, 0, screen->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
    return time != 0;
}
#endif

} // namespace

TActivationToken TActivationToken::fromEnvironment()
{
    TActivationToken token;
    const QByteArray wayland = qgetenv(kWaylandVariable);
    const QByteArray x11 = qgetenv(kX11Variable);
    if (isWellFormed(wayland))
        token.wayland = wayland;
    if (isWellFormed(x11))
        token.x11 = x11;
    return token;
}

bool TActivationToken::isWellFormed(const QByteArray &value)
{
    if (value.isEmpty() || value.size() > kMaxBytes)
        return false;
    for (const char c : value) {
        if (c < 0x21 || c > 0x7e)
            return false;
    }
    return true;
}

quint32 StartupIdTime(const QByteArray &startupId)
{
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    const QByteArray digits = startupId.mid(at + 5);
    bool ok = false;
    const qulonglong time = digits.toULongLong(&ok);
    // Digits only, as many as a 32-bit time has.
    if (!ok || digits.isEmpty() || digits.front() < '0' || digits.front() > '9' || time > 0xffffffffULL)
        return 0;
    return quint32(time);
}

void ActivateWindow(QWidget *window, const TActivationToken &token)
{
    // A window not shown (yet) has nothing to bring forward.
    if (!window->isVisible())
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    const QString platform = QGuiApplication::platformName();
#if QT_CONFIG(xcb)
    if (platform == QLatin1String("xcb") && !token.x11.isEmpty() && activateOnX11(window, token.x11))
        return;
#endif
    if (platform.startsWith(QLatin1String("wayland")) && !token.wayland.isEmpty()) {
        // Qt's Wayland shell reads the token as the window asks to be
        // activated, and takes it out of the environment when it uses it.
        qputenv(kWaylandVariable, token.wayland);
        window->activateWindow();
        qunsetenv(kWaylandVariable);
        return;
    }
    window->activateWindow();
}
