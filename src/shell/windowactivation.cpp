#include "shell/windowactivation.h"

#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// Last: its X11 header defines macros (None, Bool, Status) that Qt's
// headers must not see.
#define SN_API_NOT_YET_FROZEN 1
#include <libsn/sn-launchee.h>
#endif

namespace {

#if QT_CONFIG(xcb)
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The library brackets its requests with these; Qt's own handler reports
// any X error, and none of the library's requests needs to know of one.
void noErrorTrap(SnDisplay *, xcb_connection_t *)
{ }

// The X screen the window is on, and its number.
const xcb_screen_t *screenOf(xcb_connection_t *connection, xcb_window_t window, int *number)
{
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(geometry);
    int at = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it), ++at) {
        if (it.data->root == root) {
            *number = at;
            return it.data;
        }
    }
    return nullptr;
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
    int screenNumber = 0;
    const xcb_screen_t *screen = screenOf(connection, id, &screenNumber);
    if (!screen)
        return false;
    // The start-up notification library marks the window with the id and
    // ends the busy pointer the desktop shows for the later start.
    if (SnDisplay *display = sn_xcb_display_new(connection, noErrorTrap, noErrorTrap)) {
        if (SnLauncheeContext *launchee = sn_launchee_context_new(display, screenNumber, startupId.constData())) {
            sn_launchee_context_setup_window(launchee, id);
            sn_launchee_context_complete(launchee);
            sn_launchee_context_unref(launchee);
        }
        sn_display_unref(display);
    }
    const quint32 time = startupIdTime(startupId);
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

void activateWindow(QWidget *window, const ActivationToken &token)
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
        qputenv(ActivationToken::kWaylandVariable, token.wayland);
        window->activateWindow();
        qunsetenv(ActivationToken::kWaylandVariable);
        return;
    }
    window->activateWindow();
}
