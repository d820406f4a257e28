/*
 * Runs one set of IIR coefficients over a buffer's channels, four channels to a SIMD register.
 * `process` calls `beginProcess`, which compares the owner's coefficient values with the last ones
 * taken and may start a glide, then passes the buffer in chunks to `filterChunk`. That interleaves
 * each group of four channels, filters, and writes the lanes back. During a glide the coefficients
 * are stepped once per sample; otherwise they are constant and whole chunks run with state held in
 * locals. State is a flat register array in which group g owns `order` entries from g * order, so
 * a change of order needs `prepare` before filtering goes on.
 */
#include "engine/InterpolatingIIRFilterSIMD.h"

#include "engine/IIRRecurrence.h"
#include "engine/LaneInterleave.h"
#include "engine/PoleZeroGlide.h"

#include <algorithm>

namespace
{
// Views a run of registers as plain floats: lane l of sample s is at index 4 * s + l.
float* lanesOf (juce::dsp::SIMDRegister<float>* samples) noexcept
{
    return reinterpret_cast<float*> (samples);
}

// The framework's allocating block writes into its allocation without checking it; this lays the
// block out alike in storage whose allocation throws when it fails.
template <typename Sample>
juce::dsp::AudioBlock<Sample> allocateBlock (juce::HeapBlock<char, true>& storage, size_t channels, size_t samples)
{
    // The size of one register, a power of two, which the rounding mask below relies on.
    constexpr size_t alignment = sizeof (juce::dsp::SIMDRegister<float>);
    // Rounds each channel up to whole registers so that the next one starts aligned too. Five
    // floats take 20 bytes; (20 + 15) & ~15 gives 32.
    const auto channelBytes = (sizeof (Sample) * samples + alignment - 1) & ~(alignment - 1);
    const auto listBytes = sizeof (Sample*) * channels;
    // One allocation holds the pointer list, up to 15 bytes of padding and then the channels. The
    // padding is needed because the list may end at an unaligned address.
    storage.malloc (listBytes + alignment - 1 + channelBytes * channels);
    auto** list = reinterpret_cast<Sample**> (storage.get());
    auto* data = juce::snapPointerToAlignment (storage.get() + listBytes, alignment);
    for (size_t ch = 0; ch < channels; ++ch)
        list[ch] = reinterpret_cast<Sample*> (data + ch * channelBytes);
    // The block refers to the list and samples without owning them, so `storage` must outlive it
    // and must not be reallocated while it is in use.
    return { list, channels, samples };
}
} // namespace

// The initial set is a second-order section with b0 = a0 = 1 and the rest 0, so it passes its
// input unchanged. `order` stays 0 until `prepare` runs.
InterpolatingIIRFilterSIMD::InterpolatingIIRFilterSIMD()
    : coefficients (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
{
    channelPointers.calloc (channelsPerGroup);
}

InterpolatingIIRFilterSIMD::~InterpolatingIIRFilterSIMD() = default;

void InterpolatingIIRFilterSIMD::prepare()
{
    // `order` still holds the previous value here. Both tests below compare against it, and it is
    // only overwritten in the second branch.
    const auto newOrder = IIRRecurrence::orderOf (*coefficients);
    const auto groups = static_cast<size_t> (spec.numChannels);
    const auto blockSize = static_cast<size_t> (spec.maximumBlockSize);
    const auto lanes = groups * channelsPerGroup;

    // Rebuilding gives freshly zeroed blocks; reusing clears them, with the same result.
    if (! storageBuilt || groups != storageGroups || blockSize != storageBlockSize || newOrder != order)
    {
        // If an allocation throws, the flag stays false and the next call rebuilds, even when the
        // sizes match those recorded earlier.
        storageBuilt = false; // until every allocation below has succeeded
        channelPointers.calloc (std::max (lanes, size_t { channelsPerGroup }));

        interleavedStorage.free();
        interleavedBlock = allocateBlock<SIMDFloat> (interleavedStorage, groups, blockSize);

        spareStorage.free();
        spareChannels = allocateBlock<float> (spareStorage, lanes, blockSize);

        storageBuilt = true;
        storageGroups = groups;
        storageBlockSize = blockSize;
    }
    else
    {
        std::fill (channelPointers.get(), channelPointers.get() + lanes, nullptr);
    }

    interleavedBlock.clear();
    spareChannels.clear();

    if (newOrder != order || groups != stateGroups || state == nullptr)
    {
        // Counted in registers, `order` of them per group: four groups of second order give max(8,
        // 3) + 1 = 9.
        const auto numValues = std::max (groups * newOrder, size_t { 3 }) + 1;
        constexpr auto alignment = sizeof (SIMDFloat);
        stateStorage.malloc (numValues * sizeof (SIMDFloat) + alignment - 1);
        state = juce::snapPointerToAlignment (reinterpret_cast<SIMDFloat*> (stateStorage.get()), alignment);
        order = newOrder;
        stateGroups = groups;
    }

    // Clears the entries beyond the current order, so values of a former higher order do not
    // linger: a first-order set fills three of the seven.
    targetCoefficients.fill (0.0f);
    const auto numValues = std::min (numValuesForOrder(), static_cast<size_t> (coefficients->coefficients.size()));
    std::copy (coefficients->getRawCoefficients(), coefficients->getRawCoefficients() + numValues, targetCoefficients.begin());
    currentCoefficients = targetCoefficients;

    polesZerosIncrements.fill ({});

    if (order == PoleZeroGlide::glidingOrder)
        polesZerosFromCoefficients (targetCoefficients.data(), targetPolesZeros.data());
    else
        targetPolesZeros.fill ({});

    // The glide position is put on the target as well, so the zero increments keep it there.
    currentPolesZeros = targetPolesZeros;

    for (size_t i = 0; i < groups * order; ++i)
        state[i] = SIMDFloat::expand (0.0f);
}

void InterpolatingIIRFilterSIMD::setActiveGroups (int groups) noexcept
{
    // A group left out since it was last filtered holds the state of its last block; its
    // channels come back as a new signal, so that state must not ring into them.
    const auto first = static_cast<size_t> (std::max (0, activeGroups));
    // Limited to the groups that have state. Going from one active group to three at order 2
    // clears registers 2 to 5; going down leaves the range empty.
    const auto end = std::min (static_cast<size_t> (std::max (0, groups)), stateGroups);

    if (state != nullptr)
        for (auto i = first * order; i < end * order; ++i)
            state[i] = SIMDFloat::expand (0.0f);

    // Stored as given, even if negative or above the prepared count; `beginProcess` applies the
    // limit on each call.
    activeGroups = groups;
}

void InterpolatingIIRFilterSIMD::process (juce::AudioBuffer<float>& buffer)
{
    // A decaying recurrence drifts into denormal numbers, which are slow on many processors; they
    // are flushed to zero until this function returns.
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto groups = beginProcess (buffer.getNumChannels());

    if (groups <= 0)
    {
        // With nothing to filter the glide still moves on by the block's length, so it keeps its
        // timing if groups become active later.
        for (int i = 0; i < numSamples; ++i)
            stepInterpolation();

        return;
    }

    // A block longer than the preparation is filtered in pieces rather than overrunning the
    // interleave storage.
    const auto chunkSize = static_cast<int> (storageBlockSize);

    // With storage for 512 samples, a block of 1200 goes as 512, 512 and 176. The step cannot be
    // 0, since `beginProcess` returns no groups when the block size is 0.
    for (int start = 0; start < numSamples; start += chunkSize)
        filterChunk (buffer, start, std::min (chunkSize, numSamples - start), groups);
}

int InterpolatingIIRFilterSIMD::beginProcess (int numChannels)
{
    // A coefficient object of another order must not meet state and containers sized for
    // the old one.
    if (IIRRecurrence::orderOf (*coefficients) != order)
        prepare();

    // Must follow the order check, because it reads as many values as `order` calls for from the
    // coefficient object.
    updateTarget();

    // Limited to the groups that have storage, and to none when there is no block storage.
    if (storageBlockSize == 0)
        return 0;

    // The channel count is rounded up to whole groups: six channels give (6 + 3) / 4 = 2, no
    // channels give 0.
    return std::min ({ (numChannels + channelsPerGroup - 1) / channelsPerGroup, activeGroups,
                       static_cast<int> (storageGroups) });
}

void InterpolatingIIRFilterSIMD::filterChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int groups) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto lanes = static_cast<size_t> (groups * channelsPerGroup);

    // Interleaving works on four lanes at a time, so lanes past the buffer's last channel use
    // spare storage. With six channels and two groups, these are lanes 6 and 7.
    for (size_t i = 0; i < lanes; ++i)
        channelPointers[i] = static_cast<int> (i) < numChannels ? buffer.getWritePointer (static_cast<int> (i), start)
                                                                : spareChannels.getChannelPointer (i);

    for (size_t g = 0; g < static_cast<size_t> (groups); ++g)
        interleaveFour (channelPointers.get() + g * channelsPerGroup, lanesOf (interleavedBlock.getChannelPointer (g)), numSamples);

    if (isGliding)
    {
        // The coefficients change from sample to sample, so all groups advance together.
        for (size_t s = 0; s < static_cast<size_t> (numSamples); ++s)
        {
            // Once per sample and outside the group loop, because the groups share one glide. If
            // the glide ends within the chunk, later calls return at once and the remaining
            // samples use the installed set.
            stepInterpolation();

            for (size_t g = 0; g < static_cast<size_t> (groups); ++g)
            {
                auto* samples = interleavedBlock.getChannelPointer (g);
                samples[s] = processSample (samples[s], g * order);
            }
        }
    }
    else
    {
        processGroups (static_cast<size_t> (groups), static_cast<size_t> (numSamples));
    }

    for (size_t g = 0; g < static_cast<size_t> (groups); ++g)
        deinterleaveFour (lanesOf (interleavedBlock.getChannelPointer (g)), channelPointers.get() + g * channelsPerGroup, numSamples);
}

void InterpolatingIIRFilterSIMD::updateTarget()
{
    // For other orders the sample paths leave the signal unchanged, so there is no set to follow.
    if (order < 1 || order > 3)
        return;

    const auto numValues = numValuesForOrder();
    const auto& values = coefficients->coefficients;

    // A NaN on either side counts as a change.
    auto changed = false;

    for (size_t i = 0; i < numValues; ++i)
        changed = changed || ! (targetCoefficients[i] == values[static_cast<int> (i)]);

    if (! changed)
        return;

    // Copied before the glide starts, since `start` works from this array and the end of the glide
    // installs it.
    for (size_t i = 0; i < numValues; ++i)
        targetCoefficients[i] = values[static_cast<int> (i)];

    if (order != PoleZeroGlide::glidingOrder)
    {
        // Poles and zeros are worked out for second-order sets only; other orders jump.
        currentCoefficients = targetCoefficients;
        isGliding = false;
        return;
    }

    PoleZeroGlide::start (targetCoefficients.data(), targetPolesZeros.data(), currentPolesZeros.data(),
                          polesZerosIncrements.data(), numSteps);
    // A change during a glide starts the count again, so the new glide has the full `numSteps`
    // ahead of it.
    stepCounter = 0;
    isGliding = true;
}

void InterpolatingIIRFilterSIMD::stepInterpolation()
{
    if (! isGliding)
        return;

    if (order != PoleZeroGlide::glidingOrder
        || ! PoleZeroGlide::advance (currentPolesZeros.data(), polesZerosIncrements.data(), stepCounter, numSteps,
                                     currentCoefficients.data()))
    {
        // Installs the target values themselves, so no rounding from the pole-zero arithmetic
        // stays in the steady coefficients.
        currentCoefficients = targetCoefficients;
        isGliding = false;
    }
}

void InterpolatingIIRFilterSIMD::expandCurrentCoefficients (SIMDFloat* c) const noexcept
{
    for (size_t k = 0; k < maxCoefficients; ++k)
        c[k] = SIMDFloat::expand (currentCoefficients[k]);
}

// `stateIndex` counts registers, not groups: group g passes g * order. Coefficients are read
// afresh on each call because a glide step may have changed them since the last sample.
InterpolatingIIRFilterSIMD::SIMDFloat InterpolatingIIRFilterSIMD::processSample (SIMDFloat x, size_t stateIndex) noexcept
{
    // Broadcasts only the coefficients that the order reads.
    const auto c = [this] (size_t k) { return SIMDFloat::expand (currentCoefficients[k]); };

    switch (order)
    {
        case 1: return IIRRecurrence::tick<1> (x, c, state + stateIndex);
        case 2: return IIRRecurrence::tick<2> (x, c, state + stateIndex);
        case 3: return IIRRecurrence::tick<3> (x, c, state + stateIndex);
        default: return x;
    }
}

// `s` points at one group's own state registers, and `recurrenceOrder` must equal `order`, or the
// wrong number of them is read and written back.
template <size_t recurrenceOrder>
void InterpolatingIIRFilterSIMD::processGroupWithOrder (SIMDFloat* samples, size_t numSamples, SIMDFloat* s) const noexcept
{
    // Coefficients and state live in registers for the whole block; four samples per turn.
    SIMDFloat expanded[maxCoefficients];
    expandCurrentCoefficients (expanded);
    const auto c = [&expanded] (size_t k) { return expanded[k]; };

    SIMDFloat local[recurrenceOrder];
    std::copy (s, s + recurrenceOrder, local);

    size_t i = 0;

    // Ten samples take two turns and leave samples 8 and 9 to the loop below. Writing i + 4 on the
    // left avoids an unsigned wrap for blocks shorter than four.
    for (; i + 4 <= numSamples; i += 4)
    {
        samples[i] = IIRRecurrence::tick<recurrenceOrder> (samples[i], c, local);
        samples[i + 1] = IIRRecurrence::tick<recurrenceOrder> (samples[i + 1], c, local);
        samples[i + 2] = IIRRecurrence::tick<recurrenceOrder> (samples[i + 2], c, local);
        samples[i + 3] = IIRRecurrence::tick<recurrenceOrder> (samples[i + 3], c, local);
    }

    for (; i < numSamples; ++i)
        samples[i] = IIRRecurrence::tick<recurrenceOrder> (samples[i], c, local);

    // The recurrence advanced only the local copy; without this the next block would start from
    // old state.
    std::copy (local, local + recurrenceOrder, s);
}

// The group count is a template argument so that the local arrays have fixed sizes and the inner
// loop a fixed length.
template <size_t recurrenceOrder, size_t groups>
void InterpolatingIIRFilterSIMD::processGroupsWithOrder (size_t numSamples) noexcept
{
    SIMDFloat expanded[maxCoefficients];
    expandCurrentCoefficients (expanded);
    const auto c = [&expanded] (size_t k) { return expanded[k]; };

    SIMDFloat* samples[groups];
    SIMDFloat local[groups][recurrenceOrder];

    for (size_t g = 0; g < groups; ++g)
    {
        samples[g] = interleavedBlock.getChannelPointer (g);
        std::copy (state + g * recurrenceOrder, state + (g + 1) * recurrenceOrder, local[g]);
    }

    for (size_t i = 0; i < numSamples; ++i)
        for (size_t g = 0; g < groups; ++g)
            samples[g][i] = IIRRecurrence::tick<recurrenceOrder> (samples[g][i], c, local[g]);

    for (size_t g = 0; g < groups; ++g)
        std::copy (local[g], local[g] + recurrenceOrder, state + g * recurrenceOrder);
}

void InterpolatingIIRFilterSIMD::processGroups (size_t groups, size_t numSamples) noexcept
{
    const auto run = [this, numSamples, groups] (auto orderConstant) {
        // Taken from the argument's type, which turns the runtime `order` into a constant usable
        // as a template argument.
        constexpr size_t o = decltype (orderConstant)::value;

        switch (groups)
        {
            case 1: processGroupsWithOrder<o, 1> (numSamples); break;
            case 2: processGroupsWithOrder<o, 2> (numSamples); break;
            case 3: processGroupsWithOrder<o, 3> (numSamples); break;
            case 4: processGroupsWithOrder<o, 4> (numSamples); break;
            // More than four groups run one after another, each over the whole block; the result
            // is the same because groups share coefficients but no state.
            default:
                for (size_t g = 0; g < groups; ++g)
                    processGroupWithOrder<o> (interleavedBlock.getChannelPointer (g), numSamples, state + g * o);
                break;
        }
    };

    switch (order)
    {
        case 1: run (std::integral_constant<size_t, 1>()); break;
        case 2: run (std::integral_constant<size_t, 2>()); break;
        case 3: run (std::integral_constant<size_t, 3>()); break;
        default: break;
    }
}

// Filters channel 0 of `group` with the current coefficients held for the whole call. It neither
// looks for new values nor takes glide steps, so the caller does both beforehand; `stateIndex` is
// again the group number times `order`.
void InterpolatingIIRFilterSIMD::processGroup (juce::dsp::AudioBlock<SIMDFloat> group, size_t stateIndex) noexcept
{
    auto* samples = group.getChannelPointer (0);
    const auto numSamples = group.getNumSamples();

    switch (order)
    {
        case 1: processGroupWithOrder<1> (samples, numSamples, state + stateIndex); break;
        case 2: processGroupWithOrder<2> (samples, numSamples, state + stateIndex); break;
        case 3: processGroupWithOrder<3> (samples, numSamples, state + stateIndex); break;
        default: break;
    }
}
