/*
 * Lists the windows below an X window and copies a window's pixels into opaque ARGB values, both
 * over one shared connection opened on demand. A window can vanish between two requests, so a
 * failed query shortens the list or leaves the pixels empty. This relies on installErrorHandlers
 * having run first, since Xlib's default handler would end the program before the failure is
 * returned.
 */
#include "XWindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <functional>
#include <mutex>

namespace sibilix::x11
{
namespace
{
int ignoreError (Display*, XErrorEvent*) { return 0; }

// The connection of this reader, opened on first use and kept for the program's life.
Display* display()
{
    // Tried once: without DISPLAY, or after a failed open, the null stays for the rest of the run.
    static Display* const connection = std::getenv ("DISPLAY") != nullptr ? XOpenDisplay (nullptr) : nullptr;
    return connection;
}

int channelOf (unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit, so the shift loop below would never end.
    if (mask == 0)
        return 0;

    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;

    const auto bits = mask >> shift;
    const auto value = (pixel & mask) >> shift;
    // Scales any channel width to 0..255: with mask 0xf800, shift is 11 and bits is 31, so a value
    // of 16 gives 4080 / 31 = 131.
    return (int) (value * 255u / bits);
}
} // namespace

void installErrorHandlers()
{
    // The handler is process-wide, so it covers other connections too; running once keeps later
    // calls from displacing a handler set since.
    static std::once_flag once;
    std::call_once (once, [] { XSetErrorHandler (ignoreError); });
}

bool displayAvailable() { return display() != nullptr; }

std::vector<WindowInfo> windowTree (unsigned long window)
{
    std::vector<WindowInfo> result;
    auto* const d = display();

    if (d == nullptr || window == 0)
        return result;

    XSync (d, False);

    std::function<void (Window, int)> visit = [&] (Window w, int depth) {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (d, w, &attributes) == 0)
            return;

        result.push_back ({ (unsigned long) w, depth, attributes.width, attributes.height,
                            attributes.map_state == IsViewable });

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        // On failure the window itself stays listed, without its children.
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
            visit (children[i], depth + 1);

        if (children != nullptr)
            XFree (children);
    };

    visit ((Window) window, 0);
    return result;
}

Pixels capture (unsigned long window)
{
    Pixels result;
    auto* const d = display();

    if (d == nullptr || window == 0)
        return result;

    XSync (d, False);
    XWindowAttributes attributes {};

    // XGetImage raises BadMatch for a window that is not viewable.
    if (XGetWindowAttributes (d, (Window) window, &attributes) == 0 || attributes.map_state != IsViewable)
        return result;

    auto* image = XGetImage (d, (Window) window, 0, 0, (unsigned int) attributes.width,
                             (unsigned int) attributes.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return result;

    const auto* visual = attributes.visual;
    result.width = attributes.width;
    result.height = attributes.height;
    result.argb.resize ((std::size_t) (result.width * result.height));

    for (int y = 0; y < result.height; ++y)
    {
        for (int x = 0; x < result.width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            const auto r = (std::uint32_t) channelOf (pixel, visual->red_mask);
            const auto g = (std::uint32_t) channelOf (pixel, visual->green_mask);
            const auto b = (std::uint32_t) channelOf (pixel, visual->blue_mask);
            result.argb[(std::size_t) (y * result.width + x)] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }

    XDestroyImage (image);
    return result;
}
} // namespace sibilix::x11
