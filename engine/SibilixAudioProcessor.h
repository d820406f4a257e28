#pragma once

#include "ambisonics/VirtualMicrophone.h"
#include "engine/BandCompressor.h"
#include "engine/InterpolatingIIRFilter.h"
#include "engine/InterpolatingIIRFilterSIMD.h"
#include "engine/OrderDetector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The plug-in instance: identity, buses, parameters, saved state and the de-essing chain.
class SibilixAudioProcessor : public juce::AudioProcessor
{
public:
    SibilixAudioProcessor();
    ~SibilixAudioProcessor() override;

    static BusesProperties createBusesProperties();
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState parameters;

    // Published for the editor: written once per block by the audio thread.
    std::atomic<int> activeOrder { 3 };
    std::atomic<float> bandLevel { 0.0f };
    std::atomic<float> gainLevel { 1.0f };

    // Order the buffers, filters and virtual microphone are sized for.
    int maxOrder = 3;

    // The per-sample gains of the last block (its first n entries), for tools that report
    // the reduction.
    const std::vector<float>& getBlockGains() const noexcept { return blockGains; }

private:
    void updateBandFilters();
    void updateCompressorParameters();
    void prepareBandFilters (double sampleRate, int maximumBlockSize);
    void forgetBandEdges();

    // One pass of the chain over a block of at most the prepared maximum size.
    void processPiece (juce::AudioBuffer<float>& buffer, int numIn, int numOut);
    bool processBandsInterleaved (juce::AudioBuffer<float>& buffer, int chainChannels, int count, bool monitor);
    bool chainStateIsFinite (int count, int numSamples) const noexcept;
    void recoverFromNonFiniteState (juce::AudioBuffer<float>& buffer);
    void setActiveGroups (int channelCount);
    void prepareMultichannelFilters();

    // The six multichannel filters in the order they are prepared.
    std::array<InterpolatingIIRFilterSIMD*, 6> multichannelFilters() const noexcept;

    std::atomic<float>* virtualMicAzimuthParameter = nullptr;
    std::atomic<float>* virtualMicElevationParameter = nullptr;
    std::atomic<float>* virtualMicFocusParameter = nullptr;
    std::atomic<float>* bandCentreParameter = nullptr;
    std::atomic<float>* bandWidthParameter = nullptr;
    std::atomic<float>* thresholdParameter = nullptr;
    std::atomic<float>* ratioParameter = nullptr;
    std::atomic<float>* attackTimeParameter = nullptr;
    std::atomic<float>* releaseTimeParameter = nullptr;
    std::atomic<float>* monitorBandParameter = nullptr;

    static constexpr int maxChannels = 16; // (maxOrder + 1)^2

    juce::dsp::ProcessSpec filterSpec { 0.0, 0, 0 };
    std::array<std::unique_ptr<InterpolatingIIRFilterSIMD>, 2> crossoverLowPass;
    std::array<std::unique_ptr<InterpolatingIIRFilterSIMD>, 2> crossoverHighPass;
    std::unique_ptr<InterpolatingIIRFilterSIMD> allPassLowPass;
    std::unique_ptr<InterpolatingIIRFilterSIMD> allPassHighPass;
    std::unique_ptr<InterpolatingIIRFilter> detectorLowPass;
    std::unique_ptr<InterpolatingIIRFilter> detectorHighPass;
    juce::SmoothedValue<float> lowerEdge;
    juce::SmoothedValue<float> upperEdge;
    juce::AudioBuffer<float> detectorBuffer;
    juce::AudioBuffer<float> lowBandBuffer;
    std::array<juce::AudioBuffer<float>, 2> allPassBuffers;
    juce::AudioBuffer<float> bandBuffer;
    juce::AudioBuffer<float> highBandBuffer;
    float meterCoefficient = 0.0f;
    BandCompressor compressor;
    VirtualMicrophone virtualMicrophone;
    std::vector<float> blockGains;
    OrderDetector orderDetector;

    // Work storage of the one-pass band split: the active groups' interleaved samples, and
    // silent lanes for groups the input fills only in part.
    std::vector<InterpolatingIIRFilterSIMD::SIMDFloat> interleavedChain;
    juce::AudioBuffer<float> silentLanes;

    bool hostIsReaper = false;

    // Lets the tests stand in for a host the framework's host query cannot fake.
    friend struct SibilixAudioProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibilixAudioProcessor)
};
