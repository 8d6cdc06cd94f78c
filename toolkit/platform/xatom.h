#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// The X atom of this name, made on the server if it has none yet; XCB_ATOM_NONE when the
// server gives no answer.
inline xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
