#pragma once

#include "engine/SibilixAudioProcessor.h"

#include <array>

// Reaches inside the processor for the tests: a host the framework's host query cannot fake,
// and the band filters' coefficients.
struct SibilixAudioProcessorTestAccess
{
    static void setHostIsReaper (SibilixAudioProcessor& processor, bool isReaper)
    {
        processor.hostIsReaper = isReaper;
    }

    static float lowerEdge (SibilixAudioProcessor& p) { return p.lowerEdge.getTargetValue(); }
    static float upperEdge (SibilixAudioProcessor& p) { return p.upperEdge.getTargetValue(); }

    // Every filter's coefficient object, lower-edge filters first.
    static std::array<juce::dsp::IIR::Coefficients<float>*, 8> coefficients (SibilixAudioProcessor& p)
    {
        return { p.crossoverHighPass[0]->coefficients.get(), p.crossoverLowPass[0]->coefficients.get(),
                 p.detectorHighPass->coefficients.get(), p.crossoverHighPass[1]->coefficients.get(),
                 p.crossoverLowPass[1]->coefficients.get(), p.allPassHighPass->coefficients.get(),
                 p.allPassLowPass->coefficients.get(), p.detectorLowPass->coefficients.get() };
    }

    static int activeGroups (SibilixAudioProcessor& p) { return p.crossoverLowPass[0]->activeGroups; }
    static float meterCoefficient (SibilixAudioProcessor& p) { return p.meterCoefficient; }

    // Glide lengths of the detector's low-pass and high-pass.
    static std::array<int, 2> detectorGlideSteps (SibilixAudioProcessor& p)
    {
        return { p.detectorLowPass->numSteps, p.detectorHighPass->numSteps };
    }
};
