// The block chain driven with signals whose answers are known without the chain's own
// arithmetic: steady and gliding tones in and out of the band, sources on and off the beam,
// and an ambisonic order that rises while the audio runs.
#include "ambisonics/SphericalHarmonics.h"
#include "engine/ParameterTable.h"
#include "host/OfflineHost.h"
#include "host/PluginFactory.h"
#include "support/SibilixAudioProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double defaultLowerEdge = 3535.53; // 5000 Hz / sqrt 2
constexpr double defaultUpperEdge = 7071.07; // 5000 Hz * sqrt 2

double toDb (double gain) { return 20.0 * std::log10 (gain); }

// Magnitude of a second-order Linkwitz-Riley section at f, built by the bilinear transform with
// its edge prewarped: 1 / (1 + W^2) for the low-pass, W^2 / (1 + W^2) for the high-pass, where
// W is the ratio of the warped frequencies.
double lr2Magnitude (double f, double edge, double fs, bool highPass)
{
    const auto w = std::tan (pi * f / fs) / std::tan (pi * edge / fs);
    return (highPass ? w * w : 1.0) / (1.0 + w * w);
}

double defaultBandMagnitude (double f, double fs)
{
    return lr2Magnitude (f, defaultLowerEdge, fs, true) * lr2Magnitude (f, defaultUpperEdge, fs, false);
}

// A plane wave on the horizon, SN3D encoded up to contentOrder into a layout of layoutOrder;
// the channels above the content order stay silent.
juce::AudioBuffer<float> planeWave (int layoutOrder, int contentOrder, float azimuth, int numSamples,
                                    const std::function<double (int)>& signal, float elevation = 0.0f)
{
    std::vector<float> harmonics;
    computeSphericalHarmonics (azimuth, elevation, contentOrder, harmonics);
    juce::AudioBuffer<float> audio ((layoutOrder + 1) * (layoutOrder + 1), numSamples);
    audio.clear();
    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = signal (i);
        for (size_t ch = 0; ch < harmonics.size(); ++ch)
            audio.setSample ((int) ch, i, (float) (s * harmonics[ch]));
    }
    return audio;
}

std::function<double (int)> tone (double frequency, double amplitude, double fs)
{
    return [=] (int i) { return amplitude * std::sin (2.0 * pi * frequency * i / fs); };
}

double rmsDb (const juce::AudioBuffer<float>& audio, int channel, int start, int numSamples)
{
    return toDb (audio.getRMSLevel (channel, start, numSamples));
}

SibilixAudioProcessor& sibilix (OfflineHost& host) { return *dynamic_cast<SibilixAudioProcessor*> (&host.processor()); }

struct Chain
{
    explicit Chain (int layoutOrder, const std::vector<std::pair<const char*, float>>& settings = {})
    {
        for (const auto& [id, value] : settings)
            host.setParameter (id, value);
        EXPECT_TRUE (host.setLayout (juce::AudioChannelSet::ambisonic (layoutOrder)));
    }

    SibilixAudioProcessor& processor() { return sibilix (host); }

    juce::ScopedJuceInitialiser_GUI juce;
    OfflineHost host { createProcessorAsPluginWrapper() };
};
} // namespace

//==============================================================================
// A steady tone settles the band meter at the tone's RMS through the band and the beam, the
// gain at the hard-knee curve for that level, and (with Monitor on) the output at the band
// times that gain: the level the curve gives out.
struct SteadyToneCase
{
    std::string name;
    double frequency, amplitude;
    int layoutOrder, contentOrder;
    float focus, azimuth;
    double beamGain; // of the beam towards the source, from the beam pattern
};

void PrintTo (const SteadyToneCase& c, std::ostream* out) { *out << c.name; }

class SibilixAudioProcessorSteadyTone : public ::testing::TestWithParam<SteadyToneCase>
{};

TEST_P (SibilixAudioProcessorSteadyTone, SettlesTheBandLevelTheGainAndTheMonitoredBandAtTheirKnownLevels)
{
    const auto& c = GetParam();
    const auto fs = 48000.0;
    const auto threshold = -25.0, ratio = 4.0;
    Chain chain (c.layoutOrder, { { ParameterIds::virtualMicFocus, c.focus }, { ParameterIds::monitorBand, 1.0f } });
    chain.host.prepare (fs, 512);

    const auto length = (int) (2.5 * fs);
    auto audio = planeWave (c.layoutOrder, c.contentOrder, c.azimuth, length, tone (c.frequency, c.amplitude, fs));
    chain.host.process (audio, 512);

    // The RMS of a sine is its amplitude over root two; the beam and the band scale it.
    const auto omniDb = toDb (c.amplitude / std::sqrt (2.0) * defaultBandMagnitude (c.frequency, fs));
    const auto bandDb = omniDb + toDb (c.beamGain);
    const auto gainDb = bandDb > threshold ? -(bandDb - threshold) * (1.0 - 1.0 / ratio) : 0.0;

    EXPECT_NEAR (toDb (chain.processor().bandLevel.load()), bandDb, 0.1);
    const auto& gains = chain.processor().getBlockGains();
    EXPECT_NEAR (toDb (gains.front()), gainDb, 0.1);
    EXPECT_NEAR (toDb (gains.back()), gainDb, 0.1);
    // Monitor: channel 0 is the band of the omni channel alone, scaled by the gain.
    EXPECT_NEAR (rmsDb (audio, 0, length - 24000, 24000), omniDb + gainDb, 0.15);
}

INSTANTIATE_TEST_SUITE_P (
    Tones, SibilixAudioProcessorSteadyTone,
    ::testing::Values (SteadyToneCase { "InTheBandFromTheFront", 5000.0, 0.5, 1, 1, 0.0f, 0.0f, 1.0 },
                       SteadyToneCase { "BelowTheBand", 1000.0, 1.0, 1, 1, 0.0f, 0.0f, 1.0 },
                       SteadyToneCase { "AboveTheBand", 14000.0, 1.0, 1, 1, 0.0f, 0.0f, 1.0 },
                       // Focus 0 is order 0: the omni channel alone, whatever the direction.
                       SteadyToneCase { "OmniFromBehind", 5000.0, 0.5, 3, 3, 0.0f, 180.0f, 1.0 },
                       // First-order content in a third-order layout is detected as first order: at
                       // focus 100 the beam is a cardioid, (1 + cos)/2; at focus 50 it is of order
                       // 0.5, with 1/1.5 left at 90 degrees.
                       SteadyToneCase { "FirstOrderContentOnTheBeam", 5000.0, 0.5, 3, 1, 100.0f, 0.0f, 1.0 },
                       SteadyToneCase { "FirstOrderContentBesideTheBeam", 5000.0, 0.5, 3, 1, 100.0f, 90.0f, 0.5 },
                       SteadyToneCase { "FirstOrderContentAtHalfFocus", 5000.0, 0.5, 3, 1, 50.0f, 90.0f, 1.0 / 1.5 },
                       // Third-order content: the in-phase beam's (1 + cos)/2 cubed at 90 degrees.
                       SteadyToneCase { "ThirdOrderContentBesideTheBeam", 5000.0, 1.0, 3, 3, 100.0f, 90.0f, 0.125 }),
    [] (const auto& testInfo) { return testInfo.param.name; });

//==============================================================================
// The attack and release times act on the gain change in decibels. While the level in decibels
// moves as a ramp, the curve's gain change is a ramp too, and a smoother of time constant t
// trails a ramp of slope s by s * t: two runs that differ only in one time differ in gain by
// the slope times the difference of the times.
struct TimeCase
{
    std::string name;
    bool rising;
    float attackA, releaseA, attackB, releaseB;
    double expectedDifferenceDb; // gain of run B minus gain of run A
};

void PrintTo (const TimeCase& c, std::ostream* out) { *out << c.name; }

class SibilixAudioProcessorTimes : public ::testing::TestWithParam<TimeCase>
{};

TEST_P (SibilixAudioProcessorTimes, MakeTheGainTrailARampingLevelByTheirTimeConstants)
{
    const auto& c = GetParam();
    const auto fs = 48000.0;
    const auto block = 480, length = (int) (4.0 * fs), measuredAt = (int) (3.0 * fs);

    // Rising: a 5 kHz tone growing by 20 dB a second from -80 dB. Falling: a steady tone that
    // stops at 1.5 s, after which the detector's 200 ms mean square decays by
    // 10 log10 (e) / 0.2 s, about 21.7 dB a second.
    const auto signal = c.rising ? std::function<double (int)> ([fs] (int i) { return std::pow (10.0, (-80.0 + 20.0 * i / fs) / 20.0) * std::sin (2.0 * pi * 5000.0 * i / fs); })
                                 : std::function<double (int)> ([fs] (int i) { return i < (int) (1.5 * fs) ? 0.1 * std::sin (2.0 * pi * 5000.0 * i / fs) : 0.0; });

    const auto gainAtMeasuringTime = [&] (float attack, float release) {
        Chain chain (1, { { ParameterIds::threshold, -90.0f }, { ParameterIds::ratio, 20.0f }, { ParameterIds::attackTime, attack }, { ParameterIds::releaseTime, release } });
        chain.host.prepare (fs, block);
        auto audio = planeWave (1, 1, 0.0f, length, signal);
        double gain = 0.0;
        chain.host.process (audio, block, [&] (int start, int) {
            if (start == measuredAt)
                gain = chain.processor().getBlockGains()[(size_t) block - 1];
        });
        return toDb (gain);
    };

    EXPECT_NEAR (gainAtMeasuringTime (c.attackB, c.releaseB) - gainAtMeasuringTime (c.attackA, c.releaseA),
                 c.expectedDifferenceDb, 0.3);
}

namespace
{
constexpr double ratioTwentySlope = 1.0 - 1.0 / 20.0;               // gain change per dB of level
const double decaySlope = 10.0 * std::log10 (std::exp (1.0)) / 0.2; // dB a second
} // namespace

INSTANTIATE_TEST_SUITE_P (
    Ramps, SibilixAudioProcessorTimes,
    ::testing::Values (TimeCase { "ASlowAttackTrailsARisingLevel", true, 5.0f, 5.0f, 250.0f, 5.0f, ratioTwentySlope * 20.0 * 0.245 },
                       TimeCase { "TheReleaseTimeDoesNotActWhileTheLevelRises", true, 5.0f, 5.0f, 5.0f, 250.0f, 0.0 },
                       TimeCase { "ASlowReleaseTrailsAFallingLevel", false, 5.0f, 5.0f, 5.0f, 250.0f, -ratioTwentySlope* decaySlope * 0.245 },
                       TimeCase { "TheAttackTimeDoesNotActWhileTheLevelFalls", false, 5.0f, 5.0f, 250.0f, 5.0f, 0.0 }),
    [] (const auto& testInfo) { return testInfo.param.name; });

//==============================================================================
// First-order material in a third-order layout, then third-order material: the detector sees
// the rise in the block where it starts, and from then on the higher channels come through the
// chain. A fall waits for the schedule (first block, then every max(2, interval) blocks, the
// interval being the blocks in 100 ms).
struct RiseCase
{
    double fs;
    int block;
    int blockOfTheFall; // the blocks processed until the fall shows, the first after the preparation included
};

void PrintTo (const RiseCase& c, std::ostream* out) { *out << c.fs << " Hz, " << c.block << " samples"; }

class SibilixAudioProcessorOrderRise : public ::testing::TestWithParam<RiseCase>
{};

TEST_P (SibilixAudioProcessorOrderRise, SeesARiseAtOnceAndAFallOnItsScheduleAndPassesEveryChannelOfTheNewOrder)
{
    const auto& c = GetParam();
    Chain chain (3, { { ParameterIds::ratio, 1.0f } });
    chain.host.prepare (c.fs, c.block);

    // A 200 Hz tone lies deep in the low part, which passes at 0 dB.
    const auto source = tone (200.0, 0.5, c.fs);
    auto firstOrder = planeWave (3, 1, 30.0f, c.block, source);
    chain.host.processBlock (firstOrder);
    ASSERT_EQ (chain.processor().activeOrder.load(), 1);

    // A new preparation keeps the detected order and sizes the filters' work to it.
    chain.host.prepare (c.fs, c.block);
    chain.host.processBlock (firstOrder);
    ASSERT_EQ (chain.processor().activeOrder.load(), 1);

    const auto length = c.block * (c.blockOfTheFall + 1) + (int) (0.5 * c.fs);
    auto thirdOrder = planeWave (3, 3, 30.0f, length, source, 20.0f);
    const auto input = thirdOrder;
    auto blockOfTheRise = 0;
    chain.host.process (thirdOrder, c.block, [&] (int start, int) {
        if (blockOfTheRise == 0 && chain.processor().activeOrder.load() == 3)
            blockOfTheRise = 1 + start / c.block; // the blocks before this one, the first-order block included
    });
    EXPECT_EQ (blockOfTheRise, 2);

    // The last 0.2 s, well after the filters restarted for the new order.
    const auto window = (int) (0.2 * c.fs);
    for (int ch : { 4, 8, 9, 12, 15 })
        EXPECT_NEAR (rmsDb (thirdOrder, ch, length - window, window) - rmsDb (input, ch, length - window, window), 0.0, 0.3)
            << "channel " << ch;

    // After a preparation the first block is measured; first-order material then waits for the
    // next scheduled measurement.
    chain.host.prepare (c.fs, c.block);
    auto thirdOrderBlock = planeWave (3, 3, 30.0f, c.block, source, 20.0f);
    chain.host.processBlock (thirdOrderBlock);
    ASSERT_EQ (chain.processor().activeOrder.load(), 3);

    auto firstOrderRun = planeWave (3, 1, 30.0f, c.block * (c.blockOfTheFall + 1), source);
    auto blockOfTheFall = 0;
    chain.host.process (firstOrderRun, c.block, [&] (int start, int) {
        if (blockOfTheFall == 0 && chain.processor().activeOrder.load() == 1)
            blockOfTheFall = 1 + start / c.block; // the blocks before this one, the third-order block included
    });
    EXPECT_EQ (blockOfTheFall, c.blockOfTheFall);
}

INSTANTIATE_TEST_SUITE_P (Rates, SibilixAudioProcessorOrderRise,
                          ::testing::Values (RiseCase { 44100.0, 1024, 5 },   // 23.2 ms blocks: interval 4
                                             RiseCase { 48000.0, 512, 10 },   // 10.7 ms: interval 9
                                             RiseCase { 48000.0, 64, 76 },    // 1.3 ms: interval 75
                                             RiseCase { 96000.0, 4800, 3 },   // 50 ms: interval 2
                                             RiseCase { 48000.0, 9600, 3 })); // 200 ms: interval 1, every second block

//==============================================================================
TEST (SibilixAudioProcessorPublishedValues, CarryOverThroughPrepareToPlayAndReset)
{
    Chain chain (3);
    chain.host.prepare (48000.0, 512);
    auto audio = planeWave (3, 1, 0.0f, 24000, tone (5000.0, 0.5, 48000.0));
    chain.host.process (audio, 512);

    auto& p = chain.processor();
    const auto order = p.activeOrder.load();
    const auto band = p.bandLevel.load(), gain = p.gainLevel.load();
    ASSERT_EQ (order, 1);
    ASSERT_GT (band, 0.01f);
    ASSERT_LT (gain, 0.9f);

    chain.host.prepare (96000.0, 256);
    EXPECT_EQ (p.activeOrder.load(), order);
    EXPECT_EQ (p.bandLevel.load(), band);
    EXPECT_EQ (p.gainLevel.load(), gain);

    p.reset();
    EXPECT_EQ (p.activeOrder.load(), order);
    EXPECT_EQ (p.bandLevel.load(), band);
    EXPECT_EQ (p.gainLevel.load(), gain);
}

TEST (SibilixAudioProcessorDetectorFilters, GlideOverTheSamplesOf1024At44100HzAtEveryRate)
{
    Chain chain (3);
    struct Row
    {
        double fs;
        int steps;
    };
    for (const auto& row : { Row { 44100.0, 1024 }, Row { 48000.0, 1115 }, Row { 88200.0, 2048 }, Row { 96000.0, 2229 },
                             Row { 44100.0, 1024 } })
    {
        chain.host.prepare (row.fs, 512);
        EXPECT_EQ (SibilixAudioProcessorTestAccess::detectorGlideSteps (chain.processor()),
                   (std::array<int, 2> { row.steps, row.steps }))
            << row.fs;
    }
}
