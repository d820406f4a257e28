#include "engine/BandCompressor.h"

#include "engine/Decibels.h"

#include <algorithm>

void BandCompressor::prepare (double newSampleRate, int blockSize)
{
    const auto size = std::max (0, blockSize);
    sampleRate = newSampleRate;
    gains.resize (static_cast<size_t> (size));

    const auto fs = static_cast<float> (sampleRate);
    rmsCoefficient = timeConstantCoefficient (fs, 200.0f);
    attackCoefficient = timeConstantCoefficient (fs, attackTime);
    releaseCoefficient = timeConstantCoefficient (fs, releaseTime);

    crestDetector = { sampleRate, size, 1, 0.0f, 0.0f, timeConstantCoefficient (fs, 200.0f) };
    crestBuffer.setSize (1, size);

    reset();
}

void BandCompressor::reset() noexcept
{
    gainState = 0.0f;
    rmsState = 0.0f;
    crestDetector.peakState = 0.0f;
    crestDetector.meanSquareState = 0.0f;
    std::fill (gains.begin(), gains.end(), 0.0f);
}

void BandCompressor::process (const float* input, int numSamples, float* gainOut) noexcept
{
    std::fill (gains.begin(), gains.end(), 0.0f);

    // The gain vector and the crest buffer hold the prepared block size and no more.
    jassert (numSamples <= static_cast<int> (gains.size()));
    const auto n = std::min (numSamples, static_cast<int> (gains.size()));

    if (n <= 0)
        return;

    const auto lo = threshold - kneeWidth * 0.5f;
    const auto hi = threshold + kneeWidth * 0.5f;
    const auto fs = static_cast<float> (sampleRate);
    const auto c = rmsCoefficient;

    const float* crest = nullptr;

    if (adaptiveRelease)
    {
        crestDetector.process (input, crestBuffer.getWritePointer (0), n);
        crest = crestBuffer.getReadPointer (0);
    }

    // Two passes over the block: the level and gain-change recurrences side by side, with the
    // logarithm between them overlapping both chains' waits, then the powers, independent of
    // one another. Every sample takes the same operations as in one combined loop. gains holds
    // the gain change, then the gain.
    auto y = rmsState;
    auto g = gainState;

    for (int i = 0; i < n; ++i)
    {
        auto e = releaseCoefficient;

        if (crest != nullptr)
        {
            // A high crest factor shortens the release; once the formula reaches zero or
            // below, the release is immediate rather than a coefficient above 1, which
            // would drive the gain change away from its target instead of towards it.
            const auto time = 2.0f * releaseTime / std::sqrt (crest[i]) - attackTime;
            e = time > 0.0f ? std::exp (-1000.0f / (time * fs)) : 0.0f;
        }

        const auto x = input[i];
        y = std::sqrt ((1.0f - c) * x * x + c * y * y);

        // A non-finite sample would otherwise stay in the level memory for good and leave
        // no gain change that is a number; it counts as silence and the memory restarts.
        if (! std::isfinite (y))
            y = 0.0f;

        const auto level = Decibels::gainToDecibels (y);

        float curve;

        if (level < lo)
            curve = level;
        else if (level <= hi)
            curve = kneeWidth > 0.0f ? level + (1.0f / ratio - 1.0f) * (level - lo) * (level - lo) / (2.0f * kneeWidth)
                                     : level;
        else
            curve = threshold + (level - threshold) / ratio;

        const auto d = curve - level;

        if (g >= d)
            g = (1.0f - attackCoefficient) * d + attackCoefficient * g;
        else
            g = (1.0f - e) * d + e * g;

        gains[static_cast<size_t> (i)] = g + makeupGain;
    }

    // Where the gain change holds (the level below the knee, or the smoother settled) the
    // power of the same value comes out the same, so it is taken once for the whole run.
    auto lastDecibels = gains[0];
    auto lastGain = Decibels::decibelsToGain (lastDecibels);

    for (int i = 0; i < n; ++i)
    {
        const auto decibels = gains[static_cast<size_t> (i)];

        if (decibels != lastDecibels)
        {
            lastDecibels = decibels;
            lastGain = Decibels::decibelsToGain (decibels);
        }

        gains[static_cast<size_t> (i)] = lastGain;

        if (gainOut != nullptr)
            gainOut[i] = lastGain;
    }

    rmsState = y;
    gainState = g;
}
