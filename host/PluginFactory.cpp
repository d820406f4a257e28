/*
 * Sets the static wrapper type, which stays AAX afterwards, and gives the caller ownership.
 */
#include "host/PluginFactory.h"

std::unique_ptr<juce::AudioProcessor> createProcessorAsPluginWrapper()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
    return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
}
