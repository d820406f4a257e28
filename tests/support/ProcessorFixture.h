#pragma once

#include "engine/SibilixAudioProcessor.h"

#include <gtest/gtest.h>

// A processor created as a plug-in wrapper creates it, so it has its third-order buses.
class ProcessorFixture : public ::testing::Test
{
protected:
    ProcessorFixture();

    juce::RangedAudioParameter& parameter (const juce::String& id);
    float plainValue (const juce::String& id);
    void setPlainValue (const juce::String& id, float value);
    juce::MemoryBlock saveState();
    void restore (const void* data, size_t size);
    void restore (const juce::MemoryBlock& block) { restore (block.getData(), block.getSize()); }
    void restoreXml (const juce::String& xml);

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<SibilixAudioProcessor> processor;
};
