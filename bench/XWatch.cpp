/*
 * Watches the root window's children over one X connection and feeds fake pointer and key input
 * back through the same connection. The constructor looks up the atoms and the Escape keycode that
 * later calls rely on, and subscribes to events last. Input requests are only flushed, not waited
 * for; their effects come back as events, which next hands out one at a time and drain discards.
 * The queries each wait for a reply, and events arriving meanwhile stay queued for next.
 */
#include "XWatch.h"

#include <poll.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace bench {
namespace {

constexpr std::uint32_t kEscapeKeysym = 0xff1b;

// xcb allocates replies and events with malloc, so they are released with free. A null reply is
// held as an empty pointer, which callers test for failure.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

}  // namespace

XWatch::XWatch() {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, so the error has to be asked for and the
    // object still disconnected. The destructor does not run when a constructor throws, which is
    // why each failure below disconnects by itself.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        throw std::runtime_error("no X display (is DISPLAY set?)");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Stopping while one screen remains keeps the iterator on a valid screen, even if the number
    // is too high.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i) {
        xcb_screen_next(&screens);
    }
    root_ = screens.data->root;

    const auto xtest = own(
        xcb_test_get_version_reply(connection_, xcb_test_get_version(connection_, 2, 2), nullptr));
    if (!xtest) {
        xcb_disconnect(connection_);
        throw std::runtime_error("the X server has no XTEST extension");
    }

    pidAtom_ = atom("_NET_WM_PID");
    typeAtom_ = atom("_NET_WM_WINDOW_TYPE");
    tooltipAtom_ = atom("_NET_WM_WINDOW_TYPE_TOOLTIP");

    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const std::uint8_t first = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    const auto mapping = own(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr));
    if (mapping) {
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perCode = mapping->keysyms_per_keycode;
        // The table holds perCode symbols for each keycode in turn. With first 8 and perCode 7, a
        // match at index 7 is code 1, column 0, hence keycode 9. X keycodes start at 8, so 0 can
        // mean "not found".
        for (int code = 0; code < count && escape_ == 0; ++code) {
            for (int column = 0; column < perCode; ++column) {
                if (symbols[code * perCode + column] == kEscapeKeysym) {
                    escape_ = static_cast<std::uint8_t>(first + code);
                    break;
                }
            }
        }
    }
    if (escape_ == 0) {
        xcb_disconnect(connection_);
        throw std::runtime_error("no key of the X server's keyboard gives Escape");
    }

    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    // xcb buffers requests, so without the flush the server might not start reporting until some
    // later call.
    xcb_flush(connection_);
}

XWatch::~XWatch() {
    xcb_disconnect(connection_);
}

std::optional<WindowChange> XWatch::next(Clock::time_point deadline) {
    for (;;) {
        // The queue is emptied before the deadline is looked at, so a change that has already
        // arrived is returned even when the deadline has passed. It also has to come before the
        // poll, which cannot see events xcb has already read from the socket.
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
            const auto event = own(raw);
            const Clock::time_point at = Clock::now();
            // The top bit marks events sent by another client with SendEvent; masking it treats
            // both sorts alike.
            switch (event->response_type & 0x7f) {
                case XCB_REPARENT_NOTIFY: {
                    const auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(raw);
                    if (e->event == root_) {
                        // The parent tells the direction: a window manager's frame when the window
                        // leaves the root, the root itself when it returns.
                        return WindowChange{WindowChange::Kind::Reparented, e->window, e->parent,
                                            e->override_redirect != 0, at};
                    }
                    break;
                }
                case XCB_MAP_NOTIFY: {
                    const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(raw);
                    return WindowChange{WindowChange::Kind::Mapped, e->window, XCB_NONE,
                                        e->override_redirect != 0, at};
                }
                case XCB_UNMAP_NOTIFY: {
                    const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(raw);
                    // An unmap event carries no override-redirect flag, so false here says nothing
                    // about the window.
                    return WindowChange{WindowChange::Kind::Unmapped, e->window, XCB_NONE, false,
                                        at};
                }
                default:
                    break;
            }
        }
        // A null event means either an empty queue or a lost connection; only this check tells
        // them apart.
        if (xcb_connection_has_error(connection_)) {
            throw std::runtime_error("the connection to the X display broke");
        }
        // Rounded up: 0.4 ms left becomes a wait of 1 ms, where rounding down would give 0 and end
        // the wait early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return std::nullopt;
        }
        // The result is not needed: after data, a timeout or a signal, the loop looks at the queue
        // and the clock again.
        pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&wait, 1, static_cast<int>(left));
    }
}

void XWatch::drain() {
    // A round trip, so that every event the server sent before it has arrived.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        std::free(event);
    }
}

std::optional<pid_t> XWatch::processOf(xcb_window_t window) {
    const auto reply = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // There is no reply if the window is already gone, and the length is 0 if the property is
    // missing or of another type.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) {
        return std::nullopt;
    }
    std::uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), sizeof pid);
    return static_cast<pid_t>(pid);
}

bool XWatch::isTooltip(xcb_window_t window) {
    const auto reply = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, typeAtom_, XCB_ATOM_ATOM, 0, 16),
        nullptr));
    if (!reply) {
        return false;
    }
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // A window may list several types in order of preference, so each of the up to 16 atoms read
    // is compared.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (types[i] == tooltipAtom_) {
            return true;
        }
    }
    return false;
}

std::optional<ScreenRect> XWatch::placeOf(xcb_window_t window) {
    const auto geometry =
        own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // Geometry gives a position relative to the parent, which may be a frame. Translating the
    // window's own corner (0, 0) gives root coordinates instead: at (5, 24) inside a borderless
    // frame at (100, 200), it is (105, 224).
    const auto origin = own(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin) {
        return std::nullopt;
    }
    return ScreenRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

void XWatch::movePointer(int x, int y) {
    // Detail 0 makes the motion absolute, in root coordinates.
    fake(XCB_MOTION_NOTIFY, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

// Clicks wherever the pointer is, so movePointer comes first.
void XWatch::clickLeft() {
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);
}

void XWatch::pressEscape() {
    fake(XCB_KEY_PRESS, escape_);
    fake(XCB_KEY_RELEASE, escape_);
}

xcb_atom_t XWatch::atom(const char* name) {
    const auto reply = own(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_NONE};
}

// The position matters for motion only; button and key events leave it at 0.
void XWatch::fake(std::uint8_t type, std::uint8_t detail, std::int16_t x, std::int16_t y) {
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root_, x, y, 0);
    xcb_flush(connection_);
}

}  // namespace bench
