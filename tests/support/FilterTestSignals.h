#pragma once

#include "ambisonics/SphericalHarmonics.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

// Signals, references and measurements shared by the filter and chain tests.
struct FilterTestSignals
{
    // The band-edge Linkwitz-Riley section the processor writes: six values, a0 = 1.
    static std::array<float, 6> linkwitzRiley (bool lowPass, float edgeHz, float sampleRate)
    {
        const auto sections = linkwitzRiley2Sections (edgeHz, sampleRate);
        return lowPass ? sections.lowPass : sections.highPass;
    }

    // The same section derived on its own, in double: the analogue prototype, a first-order
    // Butterworth squared (wc^2 or s^2 over (s + wc)^2) with wc prewarped to the edge, taken
    // through the bilinear transform s = 2 fs (z - 1) / (z + 1). Six values, a0 = 1.
    static std::array<double, 6> bilinearLinkwitzRiley (bool lowPass, double edgeHz, double sampleRate)
    {
        const auto twoFs = 2.0 * sampleRate;
        const auto wc = twoFs * std::tan (juce::MathConstants<double>::pi * edgeHz / sampleRate);

        // (s + wc) times (1 + 1/z) is c0 + c1/z; the numerator's s or wc likewise gives g0 + g1/z.
        const auto c0 = twoFs + wc, c1 = wc - twoFs;
        const auto g0 = lowPass ? wc : twoFs, g1 = lowPass ? wc : -twoFs;
        const auto a0 = c0 * c0;

        return { g0 * g0 / a0, 2.0 * g0 * g1 / a0, g1 * g1 / a0, 1.0, 2.0 * c0 * c1 / a0, c1 * c1 / a0 };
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
