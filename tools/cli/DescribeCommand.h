#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>

// `sibilix describe`: the registration the AAX binding would make, as JSON.
struct DescribeCommand
{
    static juce::var describe();
    static int run (std::ostream& out);
};
