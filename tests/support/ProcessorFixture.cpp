/*
 * Builds the processor through the plug-in factory and gives tests access to its parameters and
 * saved state. Values are passed in plain units and normalised on the way in; each way to restore
 * ends in one setStateInformation call.
 */
#include "support/ProcessorFixture.h"

#include "host/PluginFactory.h"

ProcessorFixture::ProcessorFixture()
{
    auto created = createProcessorAsPluginWrapper();
    // release() passes ownership on before the cast, which gives null if the factory made another
    // type.
    processor.reset (dynamic_cast<SibilixAudioProcessor*> (created.release()));
}

juce::RangedAudioParameter& ProcessorFixture::parameter (const juce::String& id)
{
    auto* p = processor->parameters.getParameter (id);
    jassert (p != nullptr);
    return *p;
}

float ProcessorFixture::plainValue (const juce::String& id)
{
    return processor->parameters.getRawParameterValue (id)->load();
}

void ProcessorFixture::setPlainValue (const juce::String& id, float value)
{
    auto& p = parameter (id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

juce::MemoryBlock ProcessorFixture::saveState()
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block;
}

void ProcessorFixture::restore (const void* data, size_t size)
{
    processor->setStateInformation (data, static_cast<int> (size));
}

void ProcessorFixture::restoreXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    restore (block);
}
