#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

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

private:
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

    bool hostIsReaper = false;

    // Lets the tests stand in for a host the framework's host query cannot fake.
    friend struct SibilixAudioProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibilixAudioProcessor)
};
