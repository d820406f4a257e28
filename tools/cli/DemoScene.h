#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The built-in demo: a third-order scene with a voice carrying strong sibilant bursts from one
// direction and a plucked instrument from another, encoded in ACN order with SN3D scaling.
struct DemoScene
{
    static constexpr float voiceAzimuth = 30.0f, voiceElevation = 10.0f;
    static constexpr float otherAzimuth = -120.0f, otherElevation = -15.0f;
    static constexpr double sampleRate = 48000.0;
    static constexpr double seconds = 6.0;

    // The sibilant bursts, as (start, length) in seconds.
    static const std::vector<std::pair<double, double>>& sibilantBursts();

    static juce::AudioBuffer<float> render();
};
