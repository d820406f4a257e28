/*
 * Estimates the highest ambisonic order with signal by comparing channel RMS levels with a tiny
 * threshold. detect stores the result in order and counts calls in counter.
 * measureAtOnceWhenHigherOrderStarts must run before detect on the same block, since it only
 * zeroes counter and leaves the measuring to detect.
 */
#include "engine/OrderDetector.h"

#include "ambisonics/SphericalHarmonics.h"

#include <array>

namespace
{
float channelRms (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    // measure reads channels 1 to 3 even from a one-channel buffer; missing ones count as silent.
    if (channel >= buffer.getNumChannels())
        return 0.0f;

    return buffer.getRMSLevel (channel, 0, buffer.getNumSamples());
}

int bufferOrderOf (const juce::AudioBuffer<float>& buffer) noexcept
{
    // An empty buffer has no order 0 either; the floor keeps the result a valid order.
    return juce::jmax (0, orderFromChannelCount (buffer.getNumChannels()));
}
} // namespace

int OrderDetector::detect (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto bufferOrder = bufferOrderOf (buffer);

    // Clamped on every call, so a reused order never exceeds the buffer's.
    if (bufferOrder < order)
        order = bufferOrder;

    const auto previous = counter;
    counter = previous + 1;

    if (previous != 0)
    {
        // With interval 10, the tenth call zeroes counter and the eleventh measures again.
        if (counter >= interval)
            counter = 0;

        return order;
    }

    order = measure (buffer, bufferOrder, order);
    return order;
}

void OrderDetector::measureAtOnceWhenHigherOrderStarts (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (counter == 0)
        return;

    const auto bufferOrder = bufferOrderOf (buffer);
    const auto stored = juce::jmin (order, bufferOrder);

    if (stored < bufferOrder && measure (buffer, bufferOrder, stored) > stored)
        counter = 0;
}

int OrderDetector::measure (const juce::AudioBuffer<float>& buffer, int bufferOrder, int storedOrder) noexcept
{
    constexpr float epsilon = 1.1920929e-7f;

    std::array<float, maxMeasuredOrder + 1> levels {};
    levels[0] = channelRms (buffer, 0);
    levels[1] = channelRms (buffer, 1) + channelRms (buffer, 2) + channelRms (buffer, 3);

    // Near silence in orders 0 and 1 keeps the stored order.
    if ((levels[0] + levels[1]) * 0.5f <= epsilon)
        return storedOrder;

    const auto lastOrder = juce::jmin (bufferOrder, maxMeasuredOrder);
    auto result = storedOrder;
    int silentRun = 0;

    for (int k = 2; k <= lastOrder; ++k)
    {
        // Only the channels with m = -k, 0 and +k of each degree are read.
        const auto first = k * k;
        // For k = 2 these are channels 4, 6 and 8.
        levels[static_cast<size_t> (k)] = channelRms (buffer, first) + channelRms (buffer, first + k) + channelRms (buffer, first + 2 * k);

        if (levels[static_cast<size_t> (k)] > epsilon)
        {
            result = k;
            silentRun = 0;
        }
        else if (++silentRun == 2)
        {
            // Two silent degrees in a row end the search: 2 and 3 silent give 1. A single gap is
            // bridged: 2 silent, 3 loud gives 3.
            result = k - 2;
            break;
        }
    }

    return result;
}
