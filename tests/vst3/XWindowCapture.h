#pragma once

#include <cstdint>
#include <vector>

// Reads windows and their pixels straight from the X server, through a connection of its own.
// A hosted plug-in editor draws into its own X window, so this is where its pixels are.
namespace sibilix::x11
{
// Keeps X protocol errors (a window that went away between two requests, say) from ending the
// program: outside a GUI application the framework leaves Xlib's default handler in place,
// which exits.
void installErrorHandlers();

bool displayAvailable();

struct WindowInfo
{
    unsigned long id = 0;
    int depth = 0; // 0 for the window asked about, 1 for its children, ...
    int width = 0, height = 0;
    bool viewable = false;
};

// The window and all windows below it, depth first.
std::vector<WindowInfo> windowTree (unsigned long window);

struct Pixels
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb; // opaque 0xffRRGGBB, row by row

    std::uint32_t at (int x, int y) const { return argb[(std::size_t) (y * width + x)]; }
};

// The window's content as the server shows it; empty when it cannot be read.
Pixels capture (unsigned long window);
} // namespace sibilix::x11
