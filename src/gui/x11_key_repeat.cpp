// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "gui/x11_key_repeat.h"

// ZACHS_X11_KEY_REPEAT is defined by the build where the X libraries are found
// (Linux and other Unix systems); the Windows build never sees the X headers.
#ifdef ZACHS_X11_KEY_REPEAT
#include <QGuiApplication>

#include <cstdlib>

#include <xcb/xcb.h>
// The XKB header names a field "explicit", a C++ keyword; renamed while it is
// read (and only there, after every other header).
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

namespace zachs {

#ifdef ZACHS_X11_KEY_REPEAT

namespace {
// Frees what xcb hands out with malloc().
template <class T> struct XcbReply {
    T* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    ~XcbReply() {
        std::free(reply);
        std::free(error);
    }
    bool ok() const { return reply && !error; }
};
} // namespace

bool enable_detectable_key_repeat() {
    if (!qGuiApp)
        return false;
    // Present only when Qt runs on the xcb platform plugin.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return false;
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!extension || !extension->present)
        return false;

    XcbReply<xcb_xkb_use_extension_reply_t> use;
    use.reply = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        &use.error);
    if (!use.ok() || !use.reply->supported)
        return false;

    // Only this flag changes; the others Qt has set stay as they are.
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    XcbReply<xcb_xkb_per_client_flags_reply_t> flags;
    flags.reply = xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        &flags.error);
    return flags.ok() && (flags.reply->supported & flag) && (flags.reply->value & flag);
}

#else

bool enable_detectable_key_repeat() {
    return false;
}

#endif

} // namespace zachs
