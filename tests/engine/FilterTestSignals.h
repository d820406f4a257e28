#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

// Signals and measurements shared by the gliding-filter tests.
struct FilterTestSignals
{
    // The band-edge Linkwitz-Riley pair as the processor writes it: six values, a0 = 1.
    static std::array<float, 6> linkwitzRiley (bool lowPass, float edgeHz, float sampleRate)
    {
        const auto k = std::tan (3.1415927f * edgeHz / sampleRate);
        const auto u = k * k + 2.0f * k + 1.0f;
        const auto a1 = 2.0f * (k * k - 1.0f) / u;
        const auto a2 = (k * k - 2.0f * k + 1.0f) / u;

        if (lowPass)
            return { k * k / u, 2.0f * k * k / u, k * k / u, 1.0f, a1, a2 };

        return { 1.0f / u, -2.0f / u, 1.0f / u, 1.0f, a1, a2 };
    }

    static std::vector<float> sine (double frequency, double sampleRate, int numSamples)
    {
        std::vector<float> samples (static_cast<size_t> (numSamples));

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (i) / sampleRate));

        return samples;
    }

    struct Tone
    {
        double decibels;
        double phase;
    };

    // Level and phase of the given frequency in samples[start, end), by correlation with a
    // sine and a cosine; with thousands of samples the leakage of a partial period is tiny.
    static Tone measure (const float* samples, int start, int end, double frequency, double sampleRate)
    {
        double sineSum = 0.0, cosineSum = 0.0;

        for (int i = start; i < end; ++i)
        {
            const auto angle = juce::MathConstants<double>::twoPi * frequency * static_cast<double> (i) / sampleRate;
            sineSum += samples[i] * std::sin (angle);
            cosineSum += samples[i] * std::cos (angle);
        }

        const auto scale = 2.0 / static_cast<double> (end - start);
        const auto amplitude = std::hypot (sineSum, cosineSum) * scale;
        return { 20.0 * std::log10 (amplitude), std::atan2 (cosineSum, sineSum) };
    }

    // Phase difference folded into (-pi, pi].
    static double phaseDifference (double a, double b)
    {
        return std::remainder (a - b, juce::MathConstants<double>::twoPi);
    }
};
