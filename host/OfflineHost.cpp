/*
 * Runs a processor it owns through a host's calls, all on the calling thread. Both process
 * overloads cut a buffer into consecutive blocks that end in processBlock, and the parameter calls
 * share one lookup by id. A caller sets the layout first, then prepares, then processes.
 */
#include "host/OfflineHost.h"

OfflineHost::OfflineHost (std::unique_ptr<juce::AudioProcessor> processorToDrive)
    : plugin (std::move (processorToDrive))
{
    jassert (plugin != nullptr);
}

bool OfflineHost::setLayout (const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return plugin->setBusesLayout (layout);
}

void OfflineHost::prepare (double newSampleRate, int newMaximumBlockSize)
{
    sampleRate = newSampleRate;
    maximumBlockSize = newMaximumBlockSize;
    // prepareToPlay does not store these itself; without this call the processor's own
    // getSampleRate and getBlockSize would give old values.
    plugin->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    plugin->prepareToPlay (sampleRate, maximumBlockSize);
}

void OfflineHost::processBlock (juce::AudioBuffer<float>& block)
{
    // Events the processor left in the buffer would otherwise come back as input to the next
    // block.
    midi.clear();
    plugin->processBlock (block, midi);
}

void OfflineHost::process (juce::AudioBuffer<float>& audio, int blockSize, const BlockHook& beforeBlock)
{
    process (
        audio, [blockSize] (int) { return blockSize; }, beforeBlock);
}

void OfflineHost::process (juce::AudioBuffer<float>& audio, const BlockSizer& nextBlockSize,
                           const BlockHook& beforeBlock)
{
    const auto total = audio.getNumSamples();
    auto previousWasEmpty = false;

    for (int start = 0; start < total;)
    {
        // With 1000 samples, start 900 and an answer of 512 the block is 100 long; a negative
        // answer gives an empty block.
        auto size = juce::jlimit (0, total - start, nextBlockSize (start));

        // An empty block is passed on as hosts do, but never twice in a row, so the run ends.
        if (size == 0 && previousWasEmpty)
            size = 1;

        previousWasEmpty = size == 0;

        if (beforeBlock)
            beforeBlock (start, size);

        // Refers to the caller's samples without copying them, so the result lands in audio
        // itself.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, size);
        processBlock (block);
        start += size;
    }
}

juce::RangedAudioParameter* OfflineHost::findParameter (const juce::String& id) const
{
    for (auto* parameter : plugin->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged;

    return nullptr;
}

bool OfflineHost::setParameter (const juce::String& id, float plainValue)
{
    auto* parameter = findParameter (id);

    if (parameter == nullptr)
        return false;

    // Hosts set parameters in 0 to 1, so the plain value goes through the parameter's own range
    // first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    return true;
}

float OfflineHost::getParameter (const juce::String& id) const
{
    if (auto* parameter = findParameter (id))
        return parameter->convertFrom0to1 (parameter->getValue());

    // An unknown id reads as 0, just like a parameter that stands at 0.
    return 0.0f;
}

juce::MemoryBlock OfflineHost::saveState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

void OfflineHost::restoreState (const juce::MemoryBlock& state)
{
    plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}
