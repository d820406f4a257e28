#pragma once

#include "ambisonics/VirtualMicrophoneBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Mixes an ambisonic buffer (ACN, SN3D) into one mono beam steered to a direction, with a
// fractional order setting its sharpness. The channel gains glide linearly across each block
// from the previous block's gains, so steering and order changes move without clicks.
// Every vector is sized for maxOrder at construction; nothing allocates afterwards.
class VirtualMicrophone : public VirtualMicrophoneBase
{
public:
    explicit VirtualMicrophone (int maximumOrder);
    ~VirtualMicrophone();

    // Adds the beam of the first (ceil(order)+1)^2 input channels into output channel 0; never
    // clears the output. Orders outside 0..maxOrder (or not finite) are limited to that range.
    void process (juce::AudioBuffer<float>& input, float azimuthDeg, float elevationDeg, float order,
                  juce::AudioBuffer<float>& output);

    // Puts the stored gains at the target for the order and direction, so the next block starts there.
    void updateCoefficients (float order, float azimuthDeg, float elevationDeg);

    // Recomputes the per-degree weights, blending the in-phase weights of the neighbouring whole orders.
    void setFractionalOrder (float order);

    // Energy of the beam with the given per-degree weights: 1 + order for the in-phase blend.
    float beamEnergy (const std::vector<float>& degreeWeights);

    std::vector<float> weights;            // per-degree weight of the current beam
    std::vector<float> channelGains;       // per-channel normalised coefficients of the last block
    std::vector<float> previousWeights;    // per-degree weights of the previous block
    std::vector<float> frontCoefficients;  // N3D harmonics of the front direction, never changed
    std::vector<float> newCoefficients;    // normalised coefficients of the current block
    std::vector<float> energyWeights;      // work vector of beamEnergy
    std::vector<float> energyCoefficients; // work vector of beamEnergy
    std::vector<float> upperWeights;       // work vector of setFractionalOrder
    std::vector<float> lowerWeights;       // work vector of setFractionalOrder
    float cachedOrder;                     // order of the current weights; -1 before the first
    std::vector<float> harmonics;          // SN3D harmonics of the last block's direction and order
    int harmonicsOrder = -1;               // whole order and direction they were computed for
    float harmonicsAzimuth = 0.0f;
    float harmonicsElevation = 0.0f;
};
