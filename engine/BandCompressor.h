#pragma once

#include "engine/CrestFactorDetector.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// Gain computer of the de-esser: the running RMS level of the band signal goes through a
// static compressor curve, the gain change is smoothed in decibels with separate attack and
// release time constants, and one linear gain per sample comes out.
class BandCompressor
{
public:
    // Sizes the gain vector and the crest buffer for blocks of up to blockSize samples,
    // derives the coefficients from sampleRate and the stored times, then resets.
    void prepare (double newSampleRate, int blockSize);

    // Clears the level and gain memories and the last block's gains.
    void reset() noexcept;

    // Computes numSamples gains into gains and, when gainOut is not null, into gainOut too.
    // numSamples must not exceed the prepared block size; any surplus is left unprocessed.
    void process (const float* input, int numSamples, float* gainOut) noexcept;

    // The coefficient of a one-pole smoother with a time constant of timeMs at sampleRate.
    static float timeConstantCoefficient (float sampleRate, float timeMs) noexcept
    {
        return std::exp (-1000.0f / (sampleRate * timeMs));
    }

    float threshold = -25.0f;
    float ratio = 4.0f;
    float kneeWidth = 0.0f;
    float attackTime = 0.05f;
    float releaseTime = 0.1f;
    float makeupGain = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    double sampleRate = 0.0;
    float gainState = 0.0f;
    float rmsState = 0.0f;
    float rmsCoefficient = timeConstantCoefficient (44100.0f, 10.0f);
    std::vector<float> gains;
    bool adaptiveRelease = false;
    juce::AudioBuffer<float> crestBuffer;
    CrestFactorDetector crestDetector;
};
