#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Finds the highest ambisonic order that carries signal in a block, so that the engine works
// only on the channels of that order. It measures on the first call after a restart of
// counter and then once every max(2, interval) calls; in between it returns the stored order.
class OrderDetector
{
public:
    // Orders whose levels are measured; a buffer of a higher order is searched up to this one.
    static constexpr int maxMeasuredOrder = 10;

    // Clamps the stored order to the buffer's order, measures the buffer when it is due,
    // and returns the stored order. The buffer is only read.
    int detect (const juce::AudioBuffer<float>& buffer) noexcept;

    // Makes the next detect measure at once when measuring this buffer would raise the stored
    // order, so that higher-order material entering over a lower-order bed is not muted until
    // the next scheduled measurement. The buffer is only read.
    void measureAtOnceWhenHigherOrderStarts (const juce::AudioBuffer<float>& buffer) noexcept;

    int counter = 0;
    int interval = 10;
    int order = 3;

private:
    // The order that measuring the buffer finds, starting from the given stored order.
    static int measure (const juce::AudioBuffer<float>& buffer, int bufferOrder, int storedOrder) noexcept;
};
