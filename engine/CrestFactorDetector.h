#pragma once

// Tracks the ratio of the peak square to the mean square of a signal, sample by sample.
// The peak follows every new square at once and decays with the same coefficient as the mean.
class CrestFactorDetector
{
public:
    // Writes one crest factor per input sample into output.
    void process (const float* input, float* output, int numSamples) noexcept;

    double sampleRate = 0.0;
    int blockSize = 0;
    int numChannels = 1;
    float peakState = 0.0f;
    float meanSquareState = 0.0f;
    float coefficient = 0.0f;
};
