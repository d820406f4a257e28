#pragma once

// Four channels into one group's registers and back: plain copies that the compiler turns
// into register shuffles, much cheaper than the framework's general sample converters.
inline void interleaveFour (float* const* channels, float* lanes, int numSamples) noexcept
{
    const float* a = channels[0];
    const float* b = channels[1];
    const float* c = channels[2];
    const float* d = channels[3];

    for (int i = 0; i < numSamples; ++i, lanes += 4)
    {
        lanes[0] = a[i];
        lanes[1] = b[i];
        lanes[2] = c[i];
        lanes[3] = d[i];
    }
}

inline void deinterleaveFour (const float* lanes, float* const* channels, int numSamples) noexcept
{
    float* a = channels[0];
    float* b = channels[1];
    float* c = channels[2];
    float* d = channels[3];

    for (int i = 0; i < numSamples; ++i, lanes += 4)
    {
        a[i] = lanes[0];
        b[i] = lanes[1];
        c[i] = lanes[2];
        d[i] = lanes[3];
    }
}
