#pragma once

#include <algorithm>
#include <cmath>

// Level conversions shared by the gain computer and the meters: levels never fall below
// -100 dB, and a value that is zero, negative or not a number reads as that floor, so
// log10 of 0 never reaches the arithmetic that follows. Back the other way, a level at or
// below the floor is silence, exactly 0 rather than 10^-5.
struct Decibels
{
    static constexpr float floor = -100.0f;

    static float gainToDecibels (float gain) noexcept
    {
        if (! (gain > 0.0f))
            return floor;

        return std::max (floor, 20.0f * std::log10 (gain));
    }

    static float decibelsToGain (float decibels) noexcept
    {
        return decibels > floor ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
    }
};
