#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Counts the repaints a component asks for, without a window or a message loop: installed as
// the component's cached image, it hears every repaint() of the (visible) component. The
// component owns the counter; while it is installed the component paints nothing, so render
// images before attaching one.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    // Shows the component (repaints of hidden ones are dropped) and installs a counter at zero.
    static RepaintCounter& attachTo (juce::Component& component);

    int wholeRepaints() const noexcept { return whole; }
    int partRepaints() const noexcept { return parts; }
    int total() const noexcept { return whole + parts; }
    void reset() noexcept { whole = parts = 0; }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>&) override;
    void releaseResources() override {}

private:
    RepaintCounter() = default;

    int whole = 0, parts = 0;
};
