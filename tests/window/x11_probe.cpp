// Watches the real program on an X server (Xvfb, no window manager): waits
// for its top-level window, checks its title and size, then (with --close)
// sends the close box's message (WM_DELETE_WINDOW) to every window of the
// program that is open, pop-ups first, until none is left.
//
// Usage: pultara_x11_probe --title TITLE --size WxH --timeout SECONDS [--close]
// Exit codes: 0 fine, 2 usage, 3 no such window in time, 4 wrong size,
// 5 windows still open after closing.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Top {
    Window window;
    std::string title;
    int width, height;
};

std::string TitleOf(Display *display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data) {
        title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
        return title;
    }
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

std::vector<Top> ViewableTopLevels(Display *display)
{
    std::vector<Top> result;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return result;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable
            || attributes.override_redirect)
            continue;
        result.push_back({children[i], TitleOf(display, children[i]), attributes.width, attributes.height});
    }
    if (children)
        XFree(children);
    return result;
}

void SendClose(Display *display, Window window)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

int main(int argc, char **argv)
{
    std::string title;
    int width = 0, height = 0, timeout = 30;
    bool close = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--title" && i + 1 < argc)
            title = argv[++i];
        else if (arg == "--size" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (arg == "--timeout" && i + 1 < argc)
            timeout = std::atoi(argv[++i]);
        else if (arg == "--close")
            close = true;
        else
            return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display || title.empty())
        return 2;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(timeout);

    Top main{};
    bool found = false;
    while (!found && Clock::now() < deadline) {
        for (const Top &top : ViewableTopLevels(display)) {
            if (top.title == title) {
                main = top;
                found = true;
            }
        }
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!found) {
        std::fprintf(stderr, "no window titled \"%s\"\n", title.c_str());
        return 3;
    }
    std::printf("window \"%s\" %dx%d\n", main.title.c_str(), main.width, main.height);
    if (width && (main.width != width || main.height != height)) {
        std::fprintf(stderr, "expected %dx%d\n", width, height);
        return 4;
    }
    if (!close)
        return 0;
    // Let the program finish starting, then close: pop-ups first, the main
    // window last, until nothing of it is left on the screen.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    while (Clock::now() < deadline) {
        const std::vector<Top> open = ViewableTopLevels(display);
        if (open.empty()) {
            XCloseDisplay(display);
            return 0;
        }
        bool popups = false;
        for (const Top &top : open) {
            if (top.window != main.window) {
                std::printf("closing pop-up \"%s\"\n", top.title.c_str());
                SendClose(display, top.window);
                popups = true;
            }
        }
        if (!popups)
            SendClose(display, main.window);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::fprintf(stderr, "windows still open\n");
    return 5;
}
