/*
 * Plays the source side of an XDND drag with raw Xlib calls. e2e_drop_files opens its own display
 * connection, owns the selection through a tiny unmapped window, and announces the drag with enter
 * and position. The event loop then reacts to the target: a status that accepts triggers the drop,
 * a selection request is answered with the file list, and a finished message ends the loop. One
 * deadline covers the whole exchange.
 */
#include "tests/e2e/e2e_drop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr long XDND_VERSION = 5;

struct Xdnd {
    Display *x;
    Window source;
    Window target;
    Atom enter, position, status, drop, finished, selection, action_copy, uri_list;
};

// Every XDND message carries the source window in l[0], which tells the target where to send its
// replies; l1 to l4 fill the rest.
void send_message(const Xdnd &d, Atom type, long l1, long l2, long l3, long l4) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.display = d.x;
    event.xclient.window = d.target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(d.source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(d.x, d.target, False, NoEventMask, &event);
    XFlush(d.x);
}

// The next event for the source window, waiting up to the deadline.
bool next_event(const Xdnd &d, XEvent *event, std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        // XNextEvent blocks without limit on an empty queue, so it is called only once XPending
        // reports an event; otherwise the deadline could be missed.
        if (XPending(d.x) > 0) {
            XNextEvent(d.x, event);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Hands the uri-list to the target that asked for the selection.
void answer_request(const Xdnd &d, const XSelectionRequestEvent &request, const std::string &uris) {
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d.x;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // A property of None tells the requestor that the conversion failed. It stays so unless
    // text/uri-list was asked for and a property was named to receive it.
    reply.xselection.property = None;
    if (request.target == d.uri_list && request.property != None) {
        XChangeProperty(d.x, request.requestor, request.property, d.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(uris.data()), int(uris.size()));
        reply.xselection.property = request.property;
    }
    XSendEvent(d.x, request.requestor, False, NoEventMask, &reply);
    XFlush(d.x);
}

} // namespace

bool e2e_drop_files(const std::string &display, const std::string &window,
                    const std::vector<std::string> &paths, int timeout_ms) {
    Display *x = XOpenDisplay(display.c_str());
    if (!x) return false;
    Xdnd d;
    d.x = x;
    d.target = Window(std::strtoul(window.c_str(), nullptr, 10));
    d.source = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    d.enter = XInternAtom(x, "XdndEnter", False);
    d.position = XInternAtom(x, "XdndPosition", False);
    d.status = XInternAtom(x, "XdndStatus", False);
    d.drop = XInternAtom(x, "XdndDrop", False);
    d.finished = XInternAtom(x, "XdndFinished", False);
    d.selection = XInternAtom(x, "XdndSelection", False);
    d.action_copy = XInternAtom(x, "XdndActionCopy", False);
    d.uri_list = XInternAtom(x, "text/uri-list", False);

    std::string uris;
    for (const std::string &path : paths) uris += "file://" + path + "\r\n";

    // The middle of the target window, in root coordinates.
    int root_x = 0, root_y = 0;
    Window child;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, d.target, &attributes))
        XTranslateCoordinates(x, d.target, DefaultRootWindow(x), attributes.width / 2,
                              attributes.height / 2, &root_x, &root_y, &child);

    // Ownership comes before the enter message, because the target may ask for the selection as
    // soon as it hears of the drag.
    XSetSelectionOwner(x, d.selection, d.source, CurrentTime);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The version sits in the top byte, giving 0x05000000. Bit 0 stays clear: the offered types
    // are all in this message, here just one.
    send_message(d, d.enter, XDND_VERSION << 24, long(d.uri_list), None, None);
    // Root x goes in the high 16 bits and y in the low ones: (420, 290) is sent as 0x01A40122.
    send_message(d, d.position, 0, (long(root_x) << 16) | long(root_y), CurrentTime,
                 long(d.action_copy));

    bool accepted = false, dropped = false, finished = false;
    XEvent event;
    while (!finished && next_event(d, &event, deadline)) {
        if (event.type == ClientMessage && event.xclient.message_type == d.status) {
            accepted = (event.xclient.data.l[1] & 1) != 0;
            if (!accepted) break;
            // A target may send several status messages; the flag keeps the drop from being sent
            // twice.
            if (!dropped) {
                send_message(d, d.drop, 0, CurrentTime, 0, 0);
                dropped = true;
            }
        } else if (event.type == SelectionRequest) {
            answer_request(d, event.xselectionrequest, uris);
        } else if (event.type == ClientMessage && event.xclient.message_type == d.finished) {
            finished = true;
        }
    }
    XDestroyWindow(x, d.source);
    XCloseDisplay(x);
    return accepted && finished;
}
