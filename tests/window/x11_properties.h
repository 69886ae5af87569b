// What an X11 window manager reads from a window: its state, its transient
// owner, its type, its title-bar hints and size hints. Read over a connection
// of the reader's own (Xlib stays out of the tests: it defines names such as
// Button1 and None as macros).
#pragma once

#include <string>
#include <vector>

struct X11WindowProperties {
    bool viewable = false;
    unsigned long transientFor = 0; // WM_TRANSIENT_FOR, 0 for none
    std::vector<std::string> types; // _NET_WM_WINDOW_TYPE, by name
    bool hasMotifHints = false;     // _MOTIF_WM_HINTS
    unsigned long motifFlags = 0, functions = 0, decorations = 0;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0; // WM_NORMAL_HINTS
    int x = 0, y = 0; // on the root window
};

// The Motif hints' bits.
namespace motif {
constexpr unsigned long kHintsFunctions = 1ul << 0;
constexpr unsigned long kHintsDecorations = 1ul << 1;
constexpr unsigned long kFunctionMinimize = 1ul << 3;
constexpr unsigned long kFunctionMaximize = 1ul << 4;
constexpr unsigned long kFunctionClose = 1ul << 5;
constexpr unsigned long kDecorationTitle = 1ul << 3;
constexpr unsigned long kDecorationMinimize = 1ul << 5;
constexpr unsigned long kDecorationMaximize = 1ul << 6;
} // namespace motif

class X11Reader {
public:
    X11Reader(); // the display in DISPLAY
    ~X11Reader();
    X11Reader(const X11Reader &) = delete;
    X11Reader &operator=(const X11Reader &) = delete;

    bool IsOpen() const { return display_ != nullptr; }
    X11WindowProperties Read(unsigned long window) const;

private:
    void *display_;
};
