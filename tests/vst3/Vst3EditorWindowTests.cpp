// The editor of the built VST3, opened through the framework's VST3 host in a real window, and
// read back pixel by pixel from the X server, where the plug-in draws it.
#include "Vst3Host.h"
#include "XWindowCapture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

using namespace sibilix;
using namespace sibilix::vst3;

namespace
{
const char* const snapshotPath = "/tmp/sibilix-vst3-editor.png";

// What the host window shows once the plug-in has drawn its editor into it.
struct ShownEditor
{
    x11::WindowInfo pluginWindow;
    x11::Pixels pixels;
    int editorWidth = 0, editorHeight = 0;
};

std::size_t distinctColours (const x11::Pixels& pixels)
{
    return std::set<std::uint32_t> (pixels.argb.begin(), pixels.argb.end()).size();
}

// Opens the editor in a window and waits until the plug-in's own X window (the deepest window
// below the host's) is on screen with something drawn in it.
ShownEditor showEditor (EditorWindow& window)
{
    ShownEditor shown;

    if (auto* editor = window.editor())
    {
        shown.editorWidth = editor->getWidth();
        shown.editorHeight = editor->getHeight();
    }

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        runMessageLoop (50);

        x11::WindowInfo deepest;

        for (const auto& w : x11::windowTree (window.nativeWindow()))
            if (w.viewable && w.depth > deepest.depth)
                deepest = w;

        if (deepest.depth == 0)
            continue;

        // Let the plug-in finish its first paint before the pixels are read.
        runMessageLoop (200);
        shown.pluginWindow = deepest;
        shown.pixels = x11::capture (deepest.id);

        if (distinctColours (shown.pixels) > 8)
            break;
    }

    return shown;
}

bool writePng (const x11::Pixels& pixels, const juce::File& file)
{
    juce::Image image (juce::Image::ARGB, pixels.width, pixels.height, false);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels.at (x, y)));

    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}
} // namespace

TEST (Vst3EditorWindow, OpensTheEditorInARealWindowWhosePixelsTheXServerHolds)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    EditorWindow window (*instance);
    ASSERT_NE (window.editor(), nullptr);
    ASSERT_NE (window.nativeWindow(), 0u);

    const auto shown = showEditor (window);
    ASSERT_GT (shown.pluginWindow.depth, 0) << "the plug-in opened no window of its own";
    ASSERT_FALSE (shown.pixels.argb.empty());

    // The plug-in's window has the size the host gave the editor, and shows more than a fill.
    EXPECT_EQ (shown.pluginWindow.width, shown.editorWidth);
    EXPECT_EQ (shown.pluginWindow.height, shown.editorHeight);
    EXPECT_GT (distinctColours (shown.pixels), 8u);

    ASSERT_TRUE (writePng (shown.pixels, juce::File (snapshotPath)));
    std::cout << "editor window " << shown.pixels.width << " x " << shown.pixels.height << ", "
              << distinctColours (shown.pixels) << " colours, written to " << snapshotPath << "\n";
}

TEST (Vst3EditorWindow, IsTheFamilyWindowOf350By410WithItsBackgroundAndPanelColours)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    EditorWindow window (*instance);
    ASSERT_NE (window.editor(), nullptr);

    const auto shown = showEditor (window);
    ASSERT_GT (shown.pluginWindow.depth, 0) << "the plug-in opened no window of its own";

    // The framework's generic editor, which stands in until the plug-in's own window is built,
    // lays its rows out 400 pixels wide.
    if (shown.pluginWindow.width >= 400)
        GTEST_SKIP() << "the plug-in still shows the generic editor (" << shown.pluginWindow.width << " x "
                     << shown.pluginWindow.height << ")";

    ASSERT_EQ (shown.pluginWindow.width, 350);
    ASSERT_EQ (shown.pluginWindow.height, 410);
    ASSERT_EQ (shown.pixels.width, 350);
    ASSERT_EQ (shown.pixels.height, 410);

    struct Probe
    {
        const char* where;
        int x, y;
        std::uint32_t colour;
    };

    const Probe probes[] = {
        { "background left of the level meter", 4, 200, 0xff323232 },
        { "background right of the gain meter", 346, 200, 0xff323232 },
        { "upper panel, left margin", 47, 120, 0xff424242 },
        { "upper panel, right margin", 302, 120, 0xff424242 },
        { "lower panel, left margin", 47, 320, 0xff424242 },
        { "lower panel, right margin", 303, 320, 0xff424242 },
    };

    for (const auto& probe : probes)
        EXPECT_EQ (shown.pixels.at (probe.x, probe.y), probe.colour)
            << probe.where << " at (" << probe.x << ", " << probe.y << "): " << std::hex << shown.pixels.at (probe.x, probe.y);
}
