#pragma once

#include "engine/SibilixAudioProcessor.h"

struct SibilixAudioProcessorTestAccess
{
    static void setHostIsReaper (SibilixAudioProcessor& processor, bool isReaper)
    {
        processor.hostIsReaper = isReaper;
    }
};
