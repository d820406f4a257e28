/*
 * Tallies whole and partial repaints separately; both callbacks return false so that JUCE passes
 * the repaint no further.
 */
#include "support/RepaintCounter.h"

RepaintCounter& RepaintCounter::attachTo (juce::Component& component)
{
    component.setVisible (true);
    auto* counter = new RepaintCounter();
    component.setCachedComponentImage (counter);
    counter->reset();
    return *counter;
}

bool RepaintCounter::invalidateAll()
{
    ++whole;
    return false;
}

bool RepaintCounter::invalidate (const juce::Rectangle<int>&)
{
    ++parts;
    return false;
}
