#include "engine/InterpolatingIIRFilter.h"

#include "engine/IIRRecurrence.h"
#include "engine/PoleZeroGlide.h"

#include <algorithm>

namespace
{
// Values held by a coefficient object of the highest order the recurrences know (three).
constexpr int maxCoefficients = 7;
} // namespace

InterpolatingIIRFilter::InterpolatingIIRFilter (CoefficientsPtr coefficientsToUse)
    : coefficients (std::move (coefficientsToUse))
{
    reset (0.0f);
}

InterpolatingIIRFilter::~InterpolatingIIRFilter() = default;

void InterpolatingIIRFilter::reset (float resetToValue)
{
    const auto newOrder = IIRRecurrence::orderOf (*coefficients);

    if (newOrder != order || state == nullptr)
    {
        const auto capacity = std::max ({ newOrder, order, size_t { 3 } }) + 1;
        stateStorage.calloc (capacity);
        state = stateStorage.get();
        order = newOrder;
    }

    const auto numValues = numValuesForOrder();

    // Room for the largest set the recurrences read, so that neither a glide step nor the
    // end of a glide has to grow an array on the audio thread.
    const auto capacity = std::max (numValues, maxCoefficients);
    targetCoefficients.ensureStorageAllocated (capacity);
    currentCoefficients.ensureStorageAllocated (capacity);

    targetCoefficients.clearQuick();
    currentCoefficients.clearQuick();

    for (int i = 0; i < numValues; ++i)
    {
        targetCoefficients.add (coefficients->coefficients[i]);
        currentCoefficients.add (coefficients->coefficients[i]);
    }

    // The pole-zero arrays hold max(5, numValues) entries, written in place: a reset may come
    // from the audio thread's recovery, where building a copy would allocate.
    const auto numPolesZeros = std::max (numValues, PoleZeroGlide::numEntries);
    const auto poleZeroCapacity = std::max (numPolesZeros, maxCoefficients);

    for (auto* entries : { &targetPolesZeros, &currentPolesZeros, &polesZerosIncrements })
    {
        entries->ensureStorageAllocated (poleZeroCapacity);
        entries->clearQuick();
        entries->insertMultiple (0, {}, entries == &polesZerosIncrements ? numValues : numPolesZeros);
    }

    float firstFive[PoleZeroGlide::numEntries] {};
    std::copy (targetCoefficients.begin(), targetCoefficients.begin() + std::min (numValues, PoleZeroGlide::numEntries), firstFive);
    polesZerosFromCoefficients (firstFive, targetPolesZeros.getRawDataPointer());

    for (int i = 0; i < numPolesZeros; ++i)
        currentPolesZeros.setUnchecked (i, targetPolesZeros.getUnchecked (i));

    for (size_t i = 0; i < order; ++i)
        state[i] = resetToValue;
}

void InterpolatingIIRFilter::beginProcess()
{
    if (IIRRecurrence::orderOf (*coefficients) != order)
        reset (0.0f);

    updateTarget();
}

void InterpolatingIIRFilter::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    beginProcess();

    if (order < 1 || order > 3)
        return;

    auto& block = context.getOutputBlock();

    // A block without channels has nothing to filter; it still compares and snaps like an
    // empty block.
    const auto hasChannel = block.getNumChannels() > 0;
    auto* samples = hasChannel ? block.getChannelPointer (0) : nullptr;
    const auto numSamples = hasChannel ? static_cast<int> (block.getNumSamples()) : 0;

    switch (order)
    {
        case 1: filterSamples<1> (samples, numSamples); break;
        case 2: filterSamples<2> (samples, numSamples); break;
        default: filterSamples<3> (samples, numSamples); break;
    }

    snapState();
}

void InterpolatingIIRFilter::snapState() noexcept
{
    // The framework's snap to zero; written so that a NaN state value also becomes 0.
    for (size_t i = 0; i < order; ++i)
        if (! (state[i] < -1.0e-8f || state[i] > 1.0e-8f))
            state[i] = 0.0f;
}

void InterpolatingIIRFilter::processInSeries (InterpolatingIIRFilter& first, InterpolatingIIRFilter& second,
                                              const juce::dsp::ProcessContextReplacing<float>& context)
{
    first.beginProcess();
    second.beginProcess();

    auto& block = context.getOutputBlock();
    constexpr auto steadyOrder = PoleZeroGlide::glidingOrder;

    if (first.isGliding && second.isGliding && first.order == steadyOrder && second.order == steadyOrder
        && block.getNumChannels() > 0)
    {
        // While both take ordinary glide steps, both glides go side by side and both
        // recurrences in one pass; the rest of the block goes on below.
        const auto numSamples = static_cast<int> (block.getNumSamples());
        const auto steps = std::min ({ numSamples, first.numSteps - first.stepCounter, second.numSteps - second.stepCounter });

        if (steps > 0)
        {
            glideInSeries (first, second, block.getChannelPointer (0), steps);

            if (steps < numSamples)
            {
                auto rest = block.getSubBlock (static_cast<size_t> (steps));
                processInSeries (first, second, juce::dsp::ProcessContextReplacing<float> (rest));
                return;
            }

            first.snapState();
            second.snapState();
            return;
        }
    }

    // While either glides, or for other orders, one filter after the other; a second call to
    // beginProcess finds nothing new.
    if (first.isGliding || second.isGliding || first.order != steadyOrder || second.order != steadyOrder
        || block.getNumChannels() == 0)
    {
        first.process (context);
        second.process (context);
        return;
    }

    float a[maxCoefficients] {}, b[maxCoefficients] {};
    first.loadCurrentCoefficients (a);
    second.loadCurrentCoefficients (b);
    const auto ca = [&a] (size_t k) { return a[k]; };
    const auto cb = [&b] (size_t k) { return b[k]; };

    float sa[steadyOrder], sb[steadyOrder];
    std::copy (first.state, first.state + steadyOrder, sa);
    std::copy (second.state, second.state + steadyOrder, sb);

    auto* samples = block.getChannelPointer (0);
    const auto numSamples = static_cast<int> (block.getNumSamples());

    for (int i = 0; i < numSamples; ++i)
        samples[i] = IIRRecurrence::tick<steadyOrder> (IIRRecurrence::tick<steadyOrder> (samples[i], ca, sa), cb, sb);

    std::copy (sa, sa + steadyOrder, first.state);
    std::copy (sb, sb + steadyOrder, second.state);
    first.snapState();
    second.snapState();
}

void InterpolatingIIRFilter::glideInSeries (InterpolatingIIRFilter& first, InterpolatingIIRFilter& second, float* samples,
                                            int numSamples) noexcept
{
    // The two glides in the two halves of one vector of doubles, in the arithmetic of
    // PoleZeroGlide::advanceRun; numSamples ordinary steps of each.
    using Pair = double __attribute__ ((vector_size (16)));
    constexpr auto glideOrder = PoleZeroGlide::glidingOrder;
    constexpr int parts = 2 * PoleZeroGlide::numEntries;
    InterpolatingIIRFilter* filters[] { &first, &second };

    Pair position[parts], increment[parts];

    for (int e = 0; e < PoleZeroGlide::numEntries; ++e)
        for (int side = 0; side < 2; ++side)
        {
            const auto& p = filters[side]->currentPolesZeros.getReference (e);
            const auto& d = filters[side]->polesZerosIncrements.getReference (e);
            position[2 * e][side] = p.real();
            position[2 * e + 1][side] = p.imag();
            increment[2 * e][side] = d.real();
            increment[2 * e + 1][side] = d.imag();
        }

    float c[2][PoleZeroGlide::numEntries] {};
    float s[2][glideOrder];

    for (int side = 0; side < 2; ++side)
        std::copy (filters[side]->state, filters[side]->state + glideOrder, s[side]);

    const auto ca = [&c] (size_t k) { return c[0][k]; };
    const auto cb = [&c] (size_t k) { return c[1][k]; };

    for (int i = 0; i < numSamples; ++i)
    {
        for (int j = 0; j < parts; ++j)
            position[j] += increment[j];

        coefficientsFromPolesZeroParts (position, [&c] (int k, Pair value) {
            c[0][k] = static_cast<float> (value[0]);
            c[1][k] = static_cast<float> (value[1]);
        });

        samples[i] = IIRRecurrence::tick<glideOrder> (IIRRecurrence::tick<glideOrder> (samples[i], ca, s[0]), cb, s[1]);
    }

    for (int side = 0; side < 2; ++side)
    {
        auto& filter = *filters[side];

        for (int e = 0; e < PoleZeroGlide::numEntries; ++e)
            filter.currentPolesZeros.set (e, { position[2 * e][side], position[2 * e + 1][side] });

        for (int k = 0; k < PoleZeroGlide::numEntries; ++k)
            filter.currentCoefficients.set (k, c[side][k]);

        std::copy (s[side], s[side] + glideOrder, filter.state);
        filter.stepCounter += numSamples;
    }
}

template <int recurrenceOrder>
void InterpolatingIIRFilter::filterSamples (float* samples, int numSamples) noexcept
{
    float c[maxCoefficients] {};
    loadCurrentCoefficients (c);
    const auto coefficient = [&c] (size_t k) { return c[k]; };

    float s[3] {};
    std::copy (state, state + recurrenceOrder, s);

    auto i = 0;

    // The glide's ordinary steps in one run with the position in registers; the step that
    // ends the glide, and any later sample, take the path below.
    if (isGliding && order == PoleZeroGlide::glidingOrder)
        i = PoleZeroGlide::advanceRun (currentPolesZeros.getRawDataPointer(), polesZerosIncrements.getRawDataPointer(),
                                       stepCounter, numSteps, numSamples, currentCoefficients.getRawDataPointer(),
                                       [&, n = 0] (const float* glided) mutable {
                                           std::copy (glided, glided + PoleZeroGlide::numEntries, c);
                                           samples[n] = IIRRecurrence::tick<recurrenceOrder> (samples[n], coefficient, s);
                                           ++n;
                                       });

    for (; i < numSamples; ++i)
    {
        if (isGliding)
        {
            stepInterpolation();
            loadCurrentCoefficients (c);
        }

        samples[i] = IIRRecurrence::tick<recurrenceOrder> (samples[i], coefficient, s);
    }

    std::copy (s, s + recurrenceOrder, state);
}

void InterpolatingIIRFilter::updateTarget()
{
    const auto numValues = numValuesForOrder();
    const auto& values = coefficients->coefficients;

    // Compared in place rather than through a copy of the values; a NaN never compares equal.
    auto unchanged = targetCoefficients.size() == numValues;

    for (int i = 0; unchanged && i < numValues; ++i)
        unchanged = targetCoefficients.getUnchecked (i) == values[i];

    if (unchanged)
        return;

    for (int i = 0; i < numValues; ++i)
        targetCoefficients.set (i, values[i]);

    if (order != PoleZeroGlide::glidingOrder)
    {
        // Poles and zeros are worked out for second-order sets only; other orders jump.
        installTargetCoefficients();
        isGliding = false;
        return;
    }

    PoleZeroGlide::start (targetCoefficients.getRawDataPointer(), targetPolesZeros.getRawDataPointer(),
                          currentPolesZeros.getRawDataPointer(), polesZerosIncrements.getRawDataPointer(), numSteps);
    stepCounter = 0;
    isGliding = true;
}

void InterpolatingIIRFilter::stepInterpolation()
{
    if (! isGliding)
        return;

    if (order != PoleZeroGlide::glidingOrder
        || ! PoleZeroGlide::advance (currentPolesZeros.getRawDataPointer(), polesZerosIncrements.getRawDataPointer(),
                                     stepCounter, numSteps, currentCoefficients.getRawDataPointer()))
    {
        installTargetCoefficients();
        isGliding = false;
    }
}

void InterpolatingIIRFilter::installTargetCoefficients() noexcept
{
    // Element by element: assigning the array would build a copy on the heap.
    currentCoefficients.resize (targetCoefficients.size());

    for (int i = 0; i < targetCoefficients.size(); ++i)
        currentCoefficients.setUnchecked (i, targetCoefficients.getUnchecked (i));
}

void InterpolatingIIRFilter::loadCurrentCoefficients (float* c) const noexcept
{
    const auto numValues = std::min (currentCoefficients.size(), maxCoefficients);

    for (int i = 0; i < numValues; ++i)
        c[i] = currentCoefficients.getUnchecked (i);

    for (int i = numValues; i < maxCoefficients; ++i)
        c[i] = 0.0f;
}
