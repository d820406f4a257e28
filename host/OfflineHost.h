#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Drives a processor the way a host does, without a device: layout, preparation, blocks of
// audio with parameter changes between them, and saved state.
class OfflineHost
{
public:
    explicit OfflineHost (std::unique_ptr<juce::AudioProcessor> processorToDrive);

    juce::AudioProcessor& processor() noexcept { return *plugin; }

    // Sets one input and one output bus of the given set; false when the processor refuses.
    bool setLayout (const juce::AudioChannelSet& set);

    void prepare (double sampleRate, int maximumBlockSize);
    double getSampleRate() const noexcept { return sampleRate; }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    // Processes one block in place, as the host's audio thread would.
    void processBlock (juce::AudioBuffer<float>& block);

    // Processes a whole buffer in consecutive blocks. nextBlockSize is asked for every block's
    // size (it is cut to what is left); beforeBlock runs between blocks with the start sample,
    // as automation does.
    using BlockSizer = std::function<int (int startSample)>;
    using BlockHook = std::function<void (int startSample, int numSamples)>;
    void process (juce::AudioBuffer<float>& audio, int blockSize, const BlockHook& beforeBlock = {});
    void process (juce::AudioBuffer<float>& audio, const BlockSizer& nextBlockSize,
                  const BlockHook& beforeBlock = {});

    // Sets a parameter by id to a plain value in its own units, as host automation does.
    bool setParameter (const juce::String& id, float plainValue);
    float getParameter (const juce::String& id) const;
    juce::RangedAudioParameter* findParameter (const juce::String& id) const;

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

private:
    std::unique_ptr<juce::AudioProcessor> plugin;
    juce::MidiBuffer midi;
    double sampleRate = 44100.0;
    int maximumBlockSize = 512;
};
