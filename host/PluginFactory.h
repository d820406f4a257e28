#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Creates the processor as a plug-in wrapper does, for the tool, the tests and the benchmarks
// that run it without a host: the wrapper type is set to AAX, the format the plug-in is
// built for, and then the plug-in factory runs. The processor declares its buses from the
// wrapper type, so one created without it would have none.
std::unique_ptr<juce::AudioProcessor> createProcessorAsPluginWrapper();
