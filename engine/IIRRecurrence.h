#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstddef>

// The transposed direct form II step shared by the gliding filters, for one float or for a
// SIMD register of four. `c (k)` yields coefficient k in the framework's layout (b0..bN,
// a1..aN); every state update uses the old state values.
struct IIRRecurrence
{
    // (number of values - 1) / 2, as the framework counts it, and 0 for an empty object.
    static size_t orderOf (const juce::dsp::IIR::Coefficients<float>& object) noexcept
    {
        const auto numValues = object.coefficients.size();
        return numValues > 0 ? static_cast<size_t> (numValues - 1) / 2 : 0;
    }

    template <size_t order, typename Sample, typename Coefficient>
    static Sample tick (Sample x, const Coefficient& c, Sample* s) noexcept
    {
        static_assert (order >= 1 && order <= 3, "the recurrences cover orders 1 to 3");

        const auto y = c (0) * x + s[0];

        if constexpr (order == 1)
        {
            s[0] = c (1) * x - c (2) * y;
        }
        else if constexpr (order == 2)
        {
            s[0] = c (1) * x - c (3) * y + s[1];
            s[1] = c (2) * x - c (4) * y;
        }
        else
        {
            s[0] = c (1) * x - c (4) * y + s[1];
            s[1] = c (2) * x - c (5) * y + s[2];
            s[2] = c (3) * x - c (6) * y;
        }

        return y;
    }
};
