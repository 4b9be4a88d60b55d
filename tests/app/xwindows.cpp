/*
 * Each function opens its own connection to the X display that the environment names, lists the
 * root window's direct children, keeps only those that are viewable, and closes the connection
 * before it returns. The first matches each window's _NET_WM_PID property against a process id and
 * a minimum size; the second collects window titles. Calls share no state.
 */
#include "xwindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool processShowsWindow(int pid, int minWidth, int minHeight) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // With True, None comes back when no client has created the atom, so no window can carry it
    // and the search is skipped.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    // Without a window manager the top-level windows are the root's children.
    if (pidAtom != None && XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable || a.width < minWidth ||
                a.height < minHeight)
                continue;
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            // One 32-bit item is asked for; Xlib returns format-32 data as longs, hence the
            // unsigned long read.
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &value) == Success &&
                value && format == 32 && items == 1)
                found = static_cast<int>(*reinterpret_cast<unsigned long*>(value)) == pid;
            // Freed whether or not the type and count checks passed.
            if (value) XFree(value);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

std::vector<std::string> viewableWindowTitles() {
    std::vector<std::string> titles;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return titles;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
            XTextProperty name;
            if (XGetWMName(display, children[i], &name) && name.value) {
                // For an 8-bit name, nitems is its byte length, so the title is built from that
                // length, not from a terminator.
                titles.emplace_back(reinterpret_cast<const char*>(name.value), name.nitems);
                XFree(name.value);
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return titles;
}
