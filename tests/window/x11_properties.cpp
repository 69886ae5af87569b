/*
 * Copies what an X server holds about one window into a plain struct, over a connection opened in
 * the constructor and closed in the destructor. Each part is queried separately and keeps its
 * default when the window lacks it, so a partly filled result is normal. Without a connection, or
 * when the attributes can't be fetched, the whole result stays at its defaults.
 */
#include "x11_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

X11Reader::X11Reader() : display_(XOpenDisplay(nullptr)) {}

X11Reader::~X11Reader()
{
    if (display_)
        XCloseDisplay(static_cast<Display *>(display_));
}

X11WindowProperties X11Reader::Read(unsigned long id) const
{
    X11WindowProperties result;
    auto *d = static_cast<Display *>(display_);
    if (!d)
        return result;
    const Window window = id;
    XSync(d, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes))
        return result;
    result.viewable = attributes.map_state == IsViewable;
    Window child = None;
    // Attribute coordinates are relative to the parent, which may be a window manager's frame, so
    // the window's own origin is translated to the root instead.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &result.x, &result.y, &child);
    Window owner = None;
    if (XGetTransientForHint(d, window, &owner))
        result.transientFor = owner;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), 0, 32, False, XA_ATOM, &type,
                           &format, &count, &after, &data)
            == Success
        && data) {
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char *name = XGetAtomName(d, atoms[i]);
            result.types.push_back(name ? name : "");
            if (name)
                XFree(name);
        }
        XFree(data);
    }
    // The old buffer is already freed; a stale pointer here could pass the check below if the next
    // call fails to set it.
    data = nullptr;
    const Atom hintsAtom = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    if (XGetWindowProperty(d, window, hintsAtom, 0, 5, False, hintsAtom, &type, &format, &count, &after, &data)
            == Success
        && data) {
        const auto *hints = reinterpret_cast<const unsigned long *>(data); // format 32 comes as longs
        // Three longs must be present before hints[2] is read: a two-long property leaves
        // hasMotifHints false.
        if (format == 32 && count >= 3) {
            result.hasMotifHints = true;
            result.motifFlags = hints[0];
            result.functions = hints[1];
            result.decorations = hints[2];
        }
        XFree(data);
    }
    XSizeHints size{};
    long supplied = 0;
    // Sizes count only when their flag is set, so 0 means no limit was given.
    if (XGetWMNormalHints(d, window, &size, &supplied)) {
        if (size.flags & PMinSize) {
            result.minWidth = size.min_width;
            result.minHeight = size.min_height;
        }
        if (size.flags & PMaxSize) {
            result.maxWidth = size.max_width;
            result.maxHeight = size.max_height;
        }
    }
    return result;
}
