#include "engine/CrossoverPass.h"

// The wide paths must round like the portable one: no fused multiply-adds, which the 512-bit
// instruction set would otherwise bring.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include "engine/IIRRecurrence.h"
#include "engine/PoleZeroGlide.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
constexpr int valuesPerSet = 5;
constexpr size_t stateOrder = PoleZeroGlide::glidingOrder;

// Glides change the coefficients from sample to sample; they are expanded for a run of this
// many samples at a time and then read by every group.
constexpr int glideRun = 32;
} // namespace

int CrossoverPass::begin (int numChannels)
{
    auto groups = -1;

    for (auto* filter : filters)
    {
        const auto filterGroups = filter->beginProcess (numChannels);

        if (filter->order != stateOrder || (groups >= 0 && filterGroups != groups))
            groups = 0;
        else if (groups < 0)
            groups = filterGroups;
    }

    return std::max (0, groups);
}

namespace
{
// Two filters whose coefficients and glides stand bit for bit alike at the start of a block
// (the upper edge's crossover and all-pass halves, which always receive the same sets) go
// on alike through it, so one set of coefficients serves both.
bool glidesAlike (const InterpolatingIIRFilterSIMD& a, const InterpolatingIIRFilterSIMD& b) noexcept
{
    const auto same = [] (const auto& x, const auto& y) { return std::memcmp (&x, &y, sizeof (x)) == 0; };

    return a.isGliding == b.isGliding && a.stepCounter == b.stepCounter && a.numSteps == b.numSteps
           && same (a.currentCoefficients, b.currentCoefficients) && same (a.targetCoefficients, b.targetCoefficients)
           && same (a.currentPolesZeros, b.currentPolesZeros) && same (a.polesZerosIncrements, b.polesZerosIncrements);
}
} // namespace

void CrossoverPass::process (SIMDFloat* samples, size_t stride, int numGroups, int numSamples, const float* gains,
                             bool monitor, SIMDFloat* lastParts) noexcept
{
    numLeaders = 0;

    for (int f = 0; f < numFilters; ++f)
    {
        slot[(size_t) f] = -1;

        for (int l = 0; l < numLeaders && slot[(size_t) f] < 0; ++l)
            if (glidesAlike (*filters[(size_t) f], *filters[(size_t) leaders[(size_t) l]]))
                slot[(size_t) f] = l;

        if (slot[(size_t) f] < 0)
        {
            leaders[(size_t) numLeaders] = f;
            slot[(size_t) f] = numLeaders++;
        }
    }

    const auto setSize = numLeaders * valuesPerSet;
    const auto anyGliding = std::any_of (filters.begin(), filters.end(), [] (auto* f) { return f->isGliding; });

    if (! anyGliding)
    {
        SIMDFloat steady[numFilters * valuesPerSet];
        expandCurrent (steady);
        filterGroups (samples, stride, numGroups, 0, numSamples, steady, 0, gains, monitor, lastParts);
        return;
    }

    // One glide step per filter and sample, taken before that sample is filtered, as in the
    // filters' own per-sample path; a glide that ends inside the block leaves the exact set.
    SIMDFloat run[glideRun * numFilters * valuesPerSet];

    for (int start = 0; start < numSamples; start += glideRun)
    {
        const auto length = std::min (glideRun, numSamples - start);

        for (int s = 0; s < length;)
        {
            // Samples on which every gliding filter takes an ordinary step go side by side;
            // the sample that ends a glide goes through the filters' own step.
            auto steps = length - s;

            for (auto* filter : filters)
                if (filter->isGliding)
                    steps = std::min (steps, filter->numSteps - filter->stepCounter);

            if (steps > 0)
            {
                stepGlidesTogether (run + s * setSize, steps);
                s += steps;
                continue;
            }

            for (auto* filter : filters)
                filter->stepInterpolation();

            expandCurrent (run + s * setSize);
            ++s;
        }

        filterGroups (samples, stride, numGroups, start, length, run, setSize, gains, monitor, lastParts);
    }
}

void CrossoverPass::expandCurrent (SIMDFloat* set) const noexcept
{
    for (int l = 0; l < numLeaders; ++l)
        for (int k = 0; k < valuesPerSet; ++k)
            set[l * valuesPerSet + k] = SIMDFloat::expand (filters[(size_t) leaders[(size_t) l]]->currentCoefficients[(size_t) k]);
}

void CrossoverPass::stepGlidesTogether (SIMDFloat* run, int numSamples) noexcept
{
#if JUCE_INTEL && (defined(__GNUC__) || defined(__clang__))
    // The 512-bit instruction set brings twice the registers, enough for every glide's
    // position and increment; the arithmetic is the same.
    if (registerWidth() >= 512)
        stepGlidesInMoreRegisters (run, numSamples);
    else
#endif
        stepGlidesWith (run, numSamples);
}

#if JUCE_INTEL && (defined(__GNUC__) || defined(__clang__))
__attribute__ ((target ("avx512f"), flatten)) void CrossoverPass::stepGlidesInMoreRegisters (SIMDFloat* run, int numSamples) noexcept
{
    stepGlidesWith (run, numSamples);
}
#endif

inline void CrossoverPass::stepGlidesWith (SIMDFloat* run, int numSamples) noexcept
{
    // Two glides per vector of doubles, each over the whole span, in the arithmetic of
    // PoleZeroGlide::advance; leaders that do not glide keep their sets.
    using Pair = double __attribute__ ((vector_size (16)));
    constexpr int parts = 2 * PoleZeroGlide::numEntries;
    const auto setSize = numLeaders * valuesPerSet;

    int gliding[numFilters];
    int numGliding = 0;

    for (int l = 0; l < numLeaders; ++l)
    {
        const auto* filter = filters[(size_t) leaders[(size_t) l]];

        if (filter->isGliding)
        {
            gliding[numGliding++] = l;
            continue;
        }

        for (int s = 0; s < numSamples; ++s)
            for (int k = 0; k < valuesPerSet; ++k)
                run[s * setSize + l * valuesPerSet + k] = SIMDFloat::expand (filter->currentCoefficients[(size_t) k]);
    }

    for (int p = 0; p < numGliding; p += 2)
    {
        // An odd one out shares its vector with itself.
        const int lanes[] { gliding[p], gliding[std::min (p + 1, numGliding - 1)] };
        InterpolatingIIRFilterSIMD* lane[] { filters[(size_t) leaders[(size_t) lanes[0]]], filters[(size_t) leaders[(size_t) lanes[1]]] };

        Pair position[parts], increment[parts];

        for (int e = 0; e < PoleZeroGlide::numEntries; ++e)
        {
            const auto& a = lane[0]->currentPolesZeros[(size_t) e];
            const auto& b = lane[1]->currentPolesZeros[(size_t) e];
            const auto& da = lane[0]->polesZerosIncrements[(size_t) e];
            const auto& db = lane[1]->polesZerosIncrements[(size_t) e];
            position[2 * e] = Pair { a.real(), b.real() };
            position[2 * e + 1] = Pair { a.imag(), b.imag() };
            increment[2 * e] = Pair { da.real(), db.real() };
            increment[2 * e + 1] = Pair { da.imag(), db.imag() };
        }

        float last[2][valuesPerSet] {};

        for (int s = 0; s < numSamples; ++s)
        {
            for (int j = 0; j < parts; ++j)
                position[j] += increment[j];

            coefficientsFromPolesZeroParts (position, [&] (int k, Pair value) {
                for (int side = 0; side < 2; ++side)
                {
                    last[side][k] = static_cast<float> (value[side]);
                    run[s * setSize + lanes[side] * valuesPerSet + k] = SIMDFloat::expand (last[side][k]);
                }
            });
        }

        for (int side = 0; side < 2; ++side)
        {
            for (int e = 0; e < PoleZeroGlide::numEntries; ++e)
                lane[side]->currentPolesZeros[(size_t) e] = { position[2 * e][side], position[2 * e + 1][side] };

            std::copy_n (last[side], valuesPerSet, lane[side]->currentCoefficients.begin());
        }
    }

    // Filters that glide alike take their leader's position; every gliding filter has taken
    // numSamples steps.
    for (size_t f = 0; f < filters.size(); ++f)
    {
        auto* filter = filters[f];

        if (! filter->isGliding)
            continue;

        const auto* leader = filters[(size_t) leaders[(size_t) slot[f]]];
        filter->currentPolesZeros = leader->currentPolesZeros;
        filter->currentCoefficients = leader->currentCoefficients;
        filter->stepCounter += numSamples;
    }
}

namespace
{
// What the pass needs of a register type: four lanes (one group) in the portable build, and
// eight (two groups side by side) where the processor has 256-bit registers. Each lane goes
// through the same operations in the same order either way, so the results are the same.
struct NarrowLanes
{
    using Vector = juce::dsp::SIMDRegister<float>;
    static constexpr int groups = 1;

    static Vector gather (const Vector* first, ptrdiff_t) noexcept { return *first; }
    static void scatter (Vector v, Vector* first, ptrdiff_t) noexcept { *first = v; }
    static Vector coefficient (const Vector* expanded) noexcept { return *expanded; }
    static Vector expand (float value) noexcept { return Vector::expand (value); }
};

#if JUCE_INTEL && (defined(__GNUC__) || defined(__clang__))
#define SIBILIX_WIDE_LANES 1

struct WideLanes
{
    struct Vector
    {
        __m256 v;

        __attribute__ ((target ("avx"))) Vector operator+ (Vector o) const noexcept { return { _mm256_add_ps (v, o.v) }; }
        __attribute__ ((target ("avx"))) Vector operator- (Vector o) const noexcept { return { _mm256_sub_ps (v, o.v) }; }
        __attribute__ ((target ("avx"))) Vector operator* (Vector o) const noexcept { return { _mm256_mul_ps (v, o.v) }; }
    };

    using Narrow = juce::dsp::SIMDRegister<float>;
    static constexpr int groups = 2;

    __attribute__ ((target ("avx"))) static Vector load (const Narrow* a, const Narrow* b) noexcept
    {
        return { _mm256_insertf128_ps (_mm256_castps128_ps256 (a->value), b->value, 1) };
    }

    __attribute__ ((target ("avx"))) static void store (Vector x, Narrow* a, Narrow* b) noexcept
    {
        a->value = _mm256_castps256_ps128 (x.v);
        b->value = _mm256_extractf128_ps (x.v, 1);
    }

    __attribute__ ((target ("avx"))) static Vector gather (const Narrow* first, ptrdiff_t stride) noexcept
    {
        return load (first, first + stride);
    }

    __attribute__ ((target ("avx"))) static void scatter (Vector x, Narrow* first, ptrdiff_t stride) noexcept
    {
        store (x, first, first + stride);
    }

    __attribute__ ((target ("avx"))) static Vector coefficient (const Narrow* expanded) noexcept
    {
        return { _mm256_broadcast_ps (&expanded->value) };
    }

    __attribute__ ((target ("avx"))) static Vector expand (float value) noexcept { return { _mm256_set1_ps (value) }; }
};

// Four groups per 512-bit register; with three, the fourth quarter stays silent (zero in, zero
// state) and is never stored, so three groups take one pass instead of a pair and a lone one.
template <int usedGroups>
struct WidestLanes
{
    struct Vector
    {
        __m512 v;

        __attribute__ ((target ("avx512f"))) Vector operator+ (Vector o) const noexcept { return { _mm512_add_ps (v, o.v) }; }
        __attribute__ ((target ("avx512f"))) Vector operator- (Vector o) const noexcept { return { _mm512_sub_ps (v, o.v) }; }
        __attribute__ ((target ("avx512f"))) Vector operator* (Vector o) const noexcept { return { _mm512_mul_ps (v, o.v) }; }
    };

    using Narrow = juce::dsp::SIMDRegister<float>;
    static constexpr int groups = usedGroups;

    __attribute__ ((target ("avx512f"))) static Vector gather (const Narrow* first, ptrdiff_t stride) noexcept
    {
        auto x = _mm512_zextps128_ps512 (first->value);
        x = _mm512_insertf32x4 (x, first[stride].value, 1);
        x = _mm512_insertf32x4 (x, first[2 * stride].value, 2);

        if constexpr (groups > 3)
            x = _mm512_insertf32x4 (x, first[3 * stride].value, 3);

        return { x };
    }

    __attribute__ ((target ("avx512f"))) static void scatter (Vector x, Narrow* first, ptrdiff_t stride) noexcept
    {
        // Through memory: the compiler's lane extraction reads an undefined value it warns about.
        alignas (64) float lanes[16];
        _mm512_store_ps (lanes, x.v);

        for (int k = 0; k < groups; ++k)
            first[k * stride].value = _mm_load_ps (lanes + 4 * k);
    }

    __attribute__ ((target ("avx512f"))) static Vector coefficient (const Narrow* expanded) noexcept
    {
        return { _mm512_broadcast_f32x4 (expanded->value) };
    }

    __attribute__ ((target ("avx512f"))) static Vector expand (float value) noexcept { return { _mm512_set1_ps (value) }; }
};
#endif

// The limit the tests lower to run the narrower paths on any processor.
std::atomic<int> registerWidthLimit { 512 };

int availableRegisterWidth() noexcept
{
#if SIBILIX_WIDE_LANES
    static const int widest = __builtin_cpu_supports ("avx512f") ? 512 : __builtin_cpu_supports ("avx") ? 256
                                                                                                        : 128;
    return std::min (widest, registerWidthLimit.load (std::memory_order_relaxed));
#else
    return 128;
#endif
}
} // namespace

void CrossoverPass::limitRegisterWidth (int bits) noexcept { registerWidthLimit.store (bits); }

int CrossoverPass::registerWidth() noexcept { return availableRegisterWidth(); }

template <typename Lanes>
inline void CrossoverPass::filterLanes (SIMDFloat* samples, size_t stride, int firstGroup, int start, int numSamples,
                                        const SIMDFloat* coefficients, int setStride, const float* gains, bool monitor,
                                        SIMDFloat* lastParts) noexcept
{
    using Vector = typename Lanes::Vector;
    const auto minusOne = Lanes::expand (-1.0f);

    // Group k of the register lies one stride on from group k - 1 in the samples, the state
    // and lastParts alike.
    SIMDFloat* x = samples + (size_t) firstGroup * stride + (size_t) start;
    const auto sampleStride = (ptrdiff_t) stride;
    constexpr auto stateStride = (ptrdiff_t) stateOrder;
    Vector s[numFilters][stateOrder];

    const auto stateOf = [this, firstGroup] (int f, size_t j) { return filters[(size_t) f]->state + (size_t) firstGroup * stateOrder + j; };

    for (int f = 0; f < numFilters; ++f)
        for (size_t j = 0; j < stateOrder; ++j)
            s[f][j] = Lanes::gather (stateOf (f, j), stateStride);

    Vector low {}, band {}, high {};

    for (int i = 0; i < numSamples; ++i)
    {
        const auto* set = coefficients + i * setStride;
        const auto c = [set, this] (int f) {
            return [own = set + slot[(size_t) f] * valuesPerSet] (size_t k) { return Lanes::coefficient (own + k); };
        };

        const auto in = Lanes::gather (x + i, sampleStride);
        const auto lowered = IIRRecurrence::tick<stateOrder> (in, c (lowPassLower), s[lowPassLower]);
        const auto allPassed = IIRRecurrence::tick<stateOrder> (lowered, c (allPassLow), s[allPassLow]);
        const auto allPassedHigh = IIRRecurrence::tick<stateOrder> (lowered, c (allPassHigh), s[allPassHigh]);
        const auto raised = IIRRecurrence::tick<stateOrder> (in, c (highPassLower), s[highPassLower]);
        const auto banded = IIRRecurrence::tick<stateOrder> (raised, c (lowPassUpper), s[lowPassUpper]);
        high = IIRRecurrence::tick<stateOrder> (in, c (highPassUpper), s[highPassUpper]);

        // The same operations as the buffer-by-buffer chain: low = LP + HP * -1,
        // band = band * -1 * gain, output = band + low + high.
        low = allPassed + allPassedHigh * minusOne;
        band = banded * minusOne * Lanes::expand (gains[start + i]);
        Lanes::scatter (monitor ? band : band + low + high, x + i, sampleStride);
    }

    for (int f = 0; f < numFilters; ++f)
        for (size_t j = 0; j < stateOrder; ++j)
            Lanes::scatter (s[f][j], stateOf (f, j), stateStride);

    if (numSamples > 0)
    {
        auto* parts = lastParts + firstGroup * numParts;
        Lanes::scatter (low, parts + lowPart, numParts);
        Lanes::scatter (band, parts + bandPart, numParts);
        Lanes::scatter (high, parts + highPart, numParts);
    }
}

#if SIBILIX_WIDE_LANES
// Compiled for 512-bit and for 256-bit registers and called only where the processor has
// them; everything they call is inlined into them.
__attribute__ ((target ("avx512f"), flatten)) void CrossoverPass::filterGroupQuads (
    SIMDFloat* samples, size_t stride, int firstGroup, int start, int numSamples, const SIMDFloat* coefficients,
    int setStride, const float* gains, bool monitor, SIMDFloat* lastParts) noexcept
{
    filterLanes<WidestLanes<4>> (samples, stride, firstGroup, start, numSamples, coefficients, setStride, gains, monitor, lastParts);
}

__attribute__ ((target ("avx512f"), flatten)) void CrossoverPass::filterGroupTriple (
    SIMDFloat* samples, size_t stride, int firstGroup, int start, int numSamples, const SIMDFloat* coefficients,
    int setStride, const float* gains, bool monitor, SIMDFloat* lastParts) noexcept
{
    filterLanes<WidestLanes<3>> (samples, stride, firstGroup, start, numSamples, coefficients, setStride, gains, monitor, lastParts);
}

__attribute__ ((target ("avx"), flatten)) void CrossoverPass::filterGroupPairs (
    SIMDFloat* samples, size_t stride, int firstGroup, int start, int numSamples, const SIMDFloat* coefficients,
    int setStride, const float* gains, bool monitor, SIMDFloat* lastParts) noexcept
{
    filterLanes<WideLanes> (samples, stride, firstGroup, start, numSamples, coefficients, setStride, gains, monitor, lastParts);
}

namespace
{
constexpr int halves[3][2] { { CrossoverPass::lowPassLower, CrossoverPass::highPassLower },
                             { CrossoverPass::allPassLow, CrossoverPass::lowPassUpper },
                             { CrossoverPass::allPassHigh, CrossoverPass::highPassUpper } };
} // namespace

// One group with two filters per register: the lower low-pass and high-pass share the first
// (both read the input), the all-pass low-pass and the upper low-pass the second (reading the
// first's two halves), the all-pass high-pass and the upper high-pass the third. Each lane
// still takes its own filter's operations in the same order.
__attribute__ ((target ("avx"), flatten)) void CrossoverPass::filterLoneGroup (
    SIMDFloat* samples, size_t stride, int group, int start, int numSamples, const SIMDFloat* coefficients,
    int setStride, const float* gains, bool monitor, SIMDFloat* lastParts) noexcept
{
    using Vector = WideLanes::Vector;
    constexpr int stages = 3;

    SIMDFloat* x = samples + (size_t) group * stride + (size_t) start;
    Vector s[stages][stateOrder];

    const auto stateOf = [this, group] (int f, size_t j) { return filters[(size_t) f]->state + (size_t) group * stateOrder + j; };

    for (int t = 0; t < stages; ++t)
        for (size_t j = 0; j < stateOrder; ++j)
            s[t][j] = WideLanes::load (stateOf (halves[t][0], j), stateOf (halves[t][1], j));

    const auto minusOne = SIMDFloat::expand (-1.0f);
    SIMDFloat low {}, band {}, high {};

    for (int i = 0; i < numSamples; ++i)
    {
        const auto* set = coefficients + i * setStride;
        const auto c = [set, this] (int t) {
            return [first = set + slot[(size_t) halves[t][0]] * valuesPerSet,
                    second = set + slot[(size_t) halves[t][1]] * valuesPerSet] (size_t k) { return WideLanes::load (first + k, second + k); };
        };

        const auto in = WideLanes::load (x + i, x + i);
        const auto split = IIRRecurrence::tick<stateOrder> (in, c (0), s[0]);
        const auto lowBand = IIRRecurrence::tick<stateOrder> (split, c (1), s[1]);
        const auto highs = IIRRecurrence::tick<stateOrder> (Vector { _mm256_blend_ps (split.v, in.v, 0xf0) }, c (2), s[2]);

        SIMDFloat allPassed, banded, allPassedHigh;
        WideLanes::store (lowBand, &allPassed, &banded);
        WideLanes::store (highs, &allPassedHigh, &high);

        // The same operations as the buffer-by-buffer chain: low = LP + HP * -1,
        // band = band * -1 * gain, output = band + low + high.
        low = allPassed + allPassedHigh * minusOne;
        band = banded * minusOne * SIMDFloat::expand (gains[start + i]);
        x[i] = monitor ? band : band + low + high;
    }

    for (int t = 0; t < stages; ++t)
        for (size_t j = 0; j < stateOrder; ++j)
            WideLanes::store (s[t][j], stateOf (halves[t][0], j), stateOf (halves[t][1], j));

    if (numSamples > 0)
    {
        lastParts[group * numParts + lowPart] = low;
        lastParts[group * numParts + bandPart] = band;
        lastParts[group * numParts + highPart] = high;
    }
}
#endif

void CrossoverPass::filterGroups (SIMDFloat* samples, size_t stride, int numGroups, int start, int numSamples,
                                  const SIMDFloat* coefficients, int setStride, const float* gains, bool monitor,
                                  SIMDFloat* lastParts) noexcept
{
    auto g = 0;

#if SIBILIX_WIDE_LANES
    const auto width = availableRegisterWidth();

    if (width >= 512)
    {
        for (; g + 3 < numGroups; g += 4)
            filterGroupQuads (samples, stride, g, start, numSamples, coefficients, setStride, gains, monitor, lastParts);

        if (g + 3 == numGroups)
        {
            filterGroupTriple (samples, stride, g, start, numSamples, coefficients, setStride, gains, monitor, lastParts);
            g += 3;
        }
    }

    if (width >= 256)
    {
        for (; g + 1 < numGroups; g += 2)
            filterGroupPairs (samples, stride, g, start, numSamples, coefficients, setStride, gains, monitor, lastParts);

        if (g < numGroups)
            filterLoneGroup (samples, stride, g++, start, numSamples, coefficients, setStride, gains, monitor, lastParts);
    }
#endif

    for (; g < numGroups; ++g)
        filterLanes<NarrowLanes> (samples, stride, g, start, numSamples, coefficients, setStride, gains, monitor, lastParts);
}
