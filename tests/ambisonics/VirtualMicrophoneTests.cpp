/*
 * Checks VirtualMicrophone, which mixes sixteen SN3D channels into one beam with a look direction
 * and a fractional order. Its state lasts from block to block: process glides each channel's gain
 * from where the last block left it to the new target, while updateCoefficients puts the gains on
 * the target at once. gainRamp reads the gains sample by sample through a copy, and expectedGain
 * works out the target on its own. Other tests send plane waves through the beam and compare the
 * result with its pattern.
 */
#include "ambisonics/VirtualMicrophone.h"

#include "ambisonics/SphericalHarmonics.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Order 3 has (3 + 1)^2 channels.
constexpr int channels = 16;

double radians (double degrees) { return degrees * pi / 180.0; }

// Angle between two directions given as azimuth and elevation in degrees.
double angleBetween (double az1, double el1, double az2, double el2)
{
    const double c = std::sin (radians (el1)) * std::sin (radians (el2))
                     + std::cos (radians (el1)) * std::cos (radians (el2)) * std::cos (radians (az1 - az2));
    // Rounding can push the cosine just past 1 for equal directions, and acos would then give NaN.
    return std::acos (std::max (-1.0, std::min (1.0, c)));
}

// A constant unit plane wave from the direction, SN3D-encoded into sixteen channels.
juce::AudioBuffer<float> planeWave (float azimuth, float elevation, int numSamples)
{
    std::vector<float> coefficients;
    computeSphericalHarmonics (azimuth, elevation, 3, coefficients);

    juce::AudioBuffer<float> buffer (channels, numSamples);
    // A constant wave makes each channel a constant equal to its harmonic, so each output sample
    // is the beam's gain towards the wave.
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), coefficients[static_cast<std::size_t> (ch)], numSamples);

    return buffer;
}

juce::AudioBuffer<float> silentMono (int numSamples)
{
    juce::AudioBuffer<float> buffer (1, numSamples);
    buffer.clear();
    return buffer;
}

// Gain that the next block applies to one channel at each sample, taken from a copy so that the
// microphone itself is left as it was.
std::vector<float> gainRamp (const VirtualMicrophone& microphone, int channel, float azimuth, float elevation,
                             float order, int numSamples)
{
    auto probe = microphone;
    juce::AudioBuffer<float> input (channels, numSamples);
    input.clear();
    // With one channel at 1 and the others silent, each output sample is that channel's gain at
    // that moment.
    juce::FloatVectorOperations::fill (input.getWritePointer (channel), 1.0f, numSamples);

    auto output = silentMono (numSamples);
    probe.process (input, azimuth, elevation, order, output);
    // The two pointers are taken as a range, so the vector gets numSamples values.
    return { output.getReadPointer (0), output.getReadPointer (0) + numSamples };
}

// Target gain of one channel for an order and direction: weight(l) * (2l + 1) * Y / (1 + order).
float expectedGain (int channel, float azimuth, float elevation, float order, const std::vector<float>& weights)
{
    std::vector<float> coefficients;
    computeSphericalHarmonics (azimuth, elevation, 3, coefficients);
    const int l = acnDegree (channel);
    // SN3D input and the look direction each need sqrt(2l + 1) to become N3D, together 2l + 1. For
    // channel 3 at order 3 looking to the front this is 0.6 * 3 * 1 / 4 = 0.45. The weights must
    // reach the channel's degree.
    return weights[static_cast<std::size_t> (l)] * static_cast<float> (2 * l + 1)
           * coefficients[static_cast<std::size_t> (channel)] / (1.0f + order);
}

class VirtualMicrophoneTest : public ::testing::Test
{
protected:
    // GoogleTest builds the fixture anew for each test, so each one starts with a microphone that
    // has processed nothing.
    VirtualMicrophone microphone { 3 };
};
} // namespace

TEST_F (VirtualMicrophoneTest, StartsSilentWithFrontCoefficientsAndNoCachedOrder)
{
    EXPECT_EQ (microphone.maxOrder, 3);
    // Outside the range of 0 to 3, so no order in use can match it and the first one is always
    // worked out.
    EXPECT_EQ (microphone.cachedOrder, -1.0f);
    EXPECT_EQ (microphone.weights, std::vector<float> (4, 0.0f));
    EXPECT_EQ (microphone.previousWeights, std::vector<float> (4, 0.0f));
    // Gains of 0 are what makes a first block without updateCoefficients rise from silence.
    EXPECT_EQ (microphone.channelGains, std::vector<float> (16, 0.0f));
    EXPECT_EQ (microphone.newCoefficients.size(), 16u);
    EXPECT_EQ (microphone.energyWeights.size(), 16u);
    EXPECT_EQ (microphone.energyCoefficients.size(), 16u);
    EXPECT_EQ (microphone.upperWeights.size(), 4u);
    EXPECT_EQ (microphone.lowerWeights.size(), 4u);

    std::vector<float> front;
    sphericalHarmonicsN3D (0.0f, 0.0f, 3, front);
    EXPECT_EQ (microphone.frontCoefficients, front);
}

TEST_F (VirtualMicrophoneTest, FractionalOrdersBlendTheInPhaseWeightsOfTheNeighbouringOrders)
{
    struct Case
    {
        float order;
        std::vector<float> weights;
    };
    // Order 1.5 lies halfway between the weights of orders 1 and 2: (1/3 + 0.5) / 2 = 0.416667 for
    // degree 1 and (0 + 0.1) / 2 = 0.05 for degree 2. The length is the whole part plus 2, at most
    // 4, so whole orders below 3 end in a weight of 0.
    const Case cases[] {
        { 0.0f, { 1.0f, 0.0f } },
        { 0.3f, { 1.0f, 0.1f } },
        { 1.0f, { 1.0f, 1.0f / 3, 0.0f } },
        { 1.5f, { 1.0f, 0.416667f, 0.05f } },
        { 2.0f, { 1.0f, 0.5f, 0.1f, 0.0f } },
        { 2.7f, { 1.0f, 0.57f, 0.17f, 0.02f } },
        { 3.0f, { 1.0f, 0.6f, 0.2f, 1.0f / 35 } },
    };

    // One microphone takes all the orders in turn, so its weights have to grow from two entries to
    // four.
    for (const auto& c : cases)
    {
        microphone.setFractionalOrder (c.order);
        EXPECT_EQ (microphone.cachedOrder, c.order);
        ASSERT_EQ (microphone.weights.size(), c.weights.size()) << "order " << c.order;
        EXPECT_EQ (microphone.previousWeights.size(), c.weights.size()) << "order " << c.order;

        for (std::size_t n = 0; n < c.weights.size(); ++n)
            EXPECT_NEAR (microphone.weights[n], c.weights[n], 1e-6) << "order " << c.order << ", degree " << n;
    }
}

TEST_F (VirtualMicrophoneTest, PreviousWeightsKeepTheLastBlocksWeightsPaddedOrCutToTheNewLength)
{
    microphone.setFractionalOrder (2.5f);
    const auto atTwoAndAHalf = microphone.weights;

    microphone.setFractionalOrder (1.5f);
    // Order 2.5 has four weights and order 1.5 three, so the weight of degree 3 is cut off.
    EXPECT_EQ (microphone.previousWeights, std::vector<float> (atTwoAndAHalf.begin(), atTwoAndAHalf.begin() + 3));

    const auto atOneAndAHalf = microphone.weights;
    microphone.setFractionalOrder (2.5f);
    // Back at four weights, degree 3 had none in the last block and gets 0, from which it can
    // glide in.
    EXPECT_EQ (microphone.previousWeights, (std::vector<float> { atOneAndAHalf[0], atOneAndAHalf[1], atOneAndAHalf[2], 0.0f }));

    // The same order again leaves the weights and takes them as the previous ones.
    microphone.setFractionalOrder (2.5f);
    EXPECT_EQ (microphone.previousWeights, microphone.weights);
}

// The energy blends in a straight line like the weights: at order 1.5 it is 1 + 3 * 0.416667 + 5 *
// 0.05 = 2.5. Dividing by it gives the beam a gain of 1 on its axis at every order.
TEST_F (VirtualMicrophoneTest, BeamEnergyIsOnePlusTheOrder)
{
    for (const float order : { 0.0f, 0.3f, 1.0f, 1.5f, 2.0f, 2.7f, 3.0f })
    {
        microphone.setFractionalOrder (order);
        EXPECT_NEAR (microphone.beamEnergy (microphone.weights), 1.0f + order, 2e-6f) << "order " << order;
    }
}

TEST_F (VirtualMicrophoneTest, PlaneWavesPassWithTheBeamPatternsGain)
{
    struct Case
    {
        float order, lookAzimuth, lookElevation, waveAzimuth, waveElevation;
        double expected; // negative: ((1 + cos angle) / 2) ^ order
    };
    // Fractional orders are tested on the axis only, because the blend is not exactly the cardioid
    // to that power. At order 1.5 and 90 degrees it gives (0.5 * 2 * 0.5 + 0.5 * 3 * 0.25) / 2.5 =
    // 0.35, against 0.5^1.5 = 0.354.
    const Case cases[] {
        // on axis, every order and several look directions
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0 },
        { 0.4f, 50.0f, 20.0f, 50.0f, 20.0f, 1.0 },
        { 1.0f, -120.0f, -40.0f, -120.0f, -40.0f, 1.0 },
        { 1.7f, 170.0f, 60.0f, 170.0f, 60.0f, 1.0 },
        { 2.0f, 10.0f, -80.0f, 10.0f, -80.0f, 1.0 },
        { 2.5f, -30.0f, 5.0f, -30.0f, 5.0f, 1.0 },
        { 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0 },
        { 3.0f, 75.0f, 90.0f, 75.0f, 90.0f, 1.0 },
        // order 3 at the front: nothing from behind, an eighth from the side
        { 3.0f, 0.0f, 0.0f, 180.0f, 0.0f, 0.0 },
        { 3.0f, 0.0f, 0.0f, 90.0f, 0.0f, 0.125 },
        { 3.0f, 0.0f, 0.0f, -90.0f, 0.0f, 0.125 },
        { 3.0f, 0.0f, 0.0f, 0.0f, 90.0f, 0.125 },
        // whole orders follow the cardioid raised to the order
        { 1.0f, 0.0f, 0.0f, 90.0f, 0.0f, -1.0 },
        { 1.0f, 30.0f, 10.0f, 100.0f, -50.0f, -1.0 },
        { 1.0f, -90.0f, 45.0f, 90.0f, -45.0f, -1.0 },
        { 1.0f, 160.0f, 0.0f, -20.0f, 0.0f, -1.0 },
        { 2.0f, 0.0f, 0.0f, 60.0f, 30.0f, -1.0 },
        { 3.0f, 45.0f, -30.0f, 0.0f, 20.0f, -1.0 },
    };

    constexpr int numSamples = 32;

    for (const auto& c : cases)
    {
        VirtualMicrophone mic (3);
        // Puts the gains on the target first; otherwise the block would glide up from 0 and only
        // approach the expected value.
        mic.updateCoefficients (c.order, c.lookAzimuth, c.lookElevation);

        auto input = planeWave (c.waveAzimuth, c.waveElevation, numSamples);
        auto output = silentMono (numSamples);
        mic.process (input, c.lookAzimuth, c.lookElevation, c.order, output);

        const double gamma = angleBetween (c.lookAzimuth, c.lookElevation, c.waveAzimuth, c.waveElevation);
        // At 90 degrees the cosine is 0, so order 3 gives 0.5^3 = 0.125.
        const double expected = c.expected >= 0.0 ? c.expected : std::pow ((1.0 + std::cos (gamma)) / 2.0, c.order);

        for (int s = 0; s < numSamples; s += 7)
            EXPECT_NEAR (output.getSample (0, s), expected, 2e-5)
                << "order " << c.order << ", look " << c.lookAzimuth << "/" << c.lookElevation << ", wave "
                << c.waveAzimuth << "/" << c.waveElevation << ", sample " << s;
    }
}

TEST_F (VirtualMicrophoneTest, OrderZeroPassesChannelZeroAloneWithUnitGain)
{
    constexpr int numSamples = 64;
    juce::AudioBuffer<float> input (channels, numSamples);
    // Each channel has its own level and frequency and the higher ones are louder, so any leak
    // into the output would show.
    for (int ch = 0; ch < channels; ++ch)
        for (int s = 0; s < numSamples; ++s)
            input.setSample (ch, s, static_cast<float> (ch + 1) * std::sin (0.1f * static_cast<float> (s * (ch + 1))));

    microphone.updateCoefficients (0.0f, 70.0f, -20.0f);

    // The look direction turns by 30 degrees per block, which must change nothing, since degree 0
    // is the same in all directions.
    for (int block = 0; block < 3; ++block)
    {
        auto output = silentMono (numSamples);
        microphone.process (input, 70.0f + 30.0f * static_cast<float> (block), -20.0f, 0.0f, output);

        for (int s = 0; s < numSamples; ++s)
            EXPECT_FLOAT_EQ (output.getSample (0, s), input.getSample (0, s)) << "block " << block << ", sample " << s;
    }
}

TEST_F (VirtualMicrophoneTest, FirstBlockWithoutResetGlidesUpFromSilence)
{
    constexpr int numSamples = 100;
    for (const int channel : { 0, 3, 8, 15 })
    {
        const auto ramp = gainRamp (microphone, channel, 20.0f, 10.0f, 3.0f, numSamples);
        const float target = expectedGain (channel, 20.0f, 10.0f, 3.0f, { 1.0f, 0.6f, 0.2f, 1.0f / 35 });

        // The glide starts exactly on the old gain and stops one step short of the new one: sample
        // 50 has half the target and sample 99 has 0.99 of it.
        EXPECT_EQ (ramp[0], 0.0f) << "channel " << channel;
        for (int s = 0; s < numSamples; s += 11)
            EXPECT_NEAR (ramp[static_cast<std::size_t> (s)], target * static_cast<float> (s) / numSamples, 1e-6)
                << "channel " << channel << ", sample " << s;
    }
}

TEST_F (VirtualMicrophoneTest, SameOrderAndDirectionGiveConstantGainsInTheSecondBlock)
{
    constexpr int numSamples = 256;
    for (const float order : { 0.6f, 1.0f, 2.3f, 3.0f })
    {
        VirtualMicrophone mic (3);
        auto input = planeWave (40.0f, 25.0f, numSamples);
        auto output = silentMono (numSamples);
        // This first block glides up from 0; the copies probed below all start from the state it
        // leaves.
        mic.process (input, -60.0f, 15.0f, order, output);

        // Degrees up to the order rounded up are mixed: order 2.3 uses degrees 0 to 3 and so 16
        // channels, order 0.6 only the first 4.
        const int mixedDegrees = static_cast<int> (std::ceil (order)) + 1;
        for (int channel = 0; channel < mixedDegrees * mixedDegrees; ++channel)
        {
            const auto ramp = gainRamp (mic, channel, -60.0f, 15.0f, order, numSamples);
            // Exact equality: a glide between equal gains must not drift by even a rounding error.
            for (std::size_t s = 1; s < ramp.size(); ++s)
                ASSERT_EQ (ramp[s], ramp[0]) << "order " << order << ", channel " << channel << ", sample " << s;

            EXPECT_NEAR (ramp[0], expectedGain (channel, -60.0f, 15.0f, order, mic.weights), 1e-6)
                << "order " << order << ", channel " << channel;
        }
    }
}

TEST_F (VirtualMicrophoneTest, AzimuthStepGlidesEachGainLinearlyAcrossExactlyOneBlock)
{
    constexpr int numSamples = 128;
    constexpr float order = 2.4f;

    // Settles the gains at the old direction, so that the next block starts there and not at 0.
    microphone.updateCoefficients (order, 0.0f, 10.0f);
    // The order does not change in this test, so the same weights serve the old and the new
    // targets.
    const auto weights = microphone.weights;

    for (int channel = 0; channel < 16; ++channel)
    {
        const float oldGain = expectedGain (channel, 0.0f, 10.0f, order, weights);
        const float newGain = expectedGain (channel, 90.0f, 10.0f, order, weights);
        const auto ramp = gainRamp (microphone, channel, 90.0f, 10.0f, order, numSamples);

        EXPECT_NEAR (ramp[0], oldGain, 1e-6) << "channel " << channel;
        // The last of 128 samples stands at 127/128 of the way; the new gain itself is reached on
        // the first sample of the next block.
        EXPECT_NEAR (ramp.back(), newGain - (newGain - oldGain) / numSamples, 1e-6) << "channel " << channel;
        for (int s = 0; s < numSamples; s += 9)
            EXPECT_NEAR (ramp[static_cast<std::size_t> (s)], oldGain + (newGain - oldGain) * static_cast<float> (s) / numSamples, 1e-6)
                << "channel " << channel << ", sample " << s;
    }

    // After the step block the gains stand at the new direction's.
    auto input = planeWave (0.0f, 0.0f, numSamples);
    auto output = silentMono (numSamples);
    // gainRamp has only moved copies so far; this call moves the microphone itself to the new
    // direction.
    microphone.process (input, 90.0f, 10.0f, order, output);

    for (const int channel : { 1, 3, 4, 8, 9, 15 })
    {
        const auto ramp = gainRamp (microphone, channel, 90.0f, 10.0f, order, numSamples);
        EXPECT_EQ (ramp.front(), ramp.back()) << "channel " << channel;
        EXPECT_NEAR (ramp.front(), expectedGain (channel, 90.0f, 10.0f, order, weights), 1e-6) << "channel " << channel;
    }
}

// Blocks that hold their direction reuse the harmonics; a turn in one angle alone, or to the
// other signed zero, must still reach the new direction's gains.
TEST_F (VirtualMicrophoneTest, ATurnInOneAngleAloneEndsOnTheNewDirectionsGains)
{
    constexpr int numSamples = 64;
    constexpr float order = 3.0f;
    struct Turn
    {
        float azimuth, elevation;
    };

    // One turn changes the azimuth alone, one the elevation alone, and the last only the sign of
    // zero, which compares equal to the old azimuth.
    for (const auto turn : { Turn { 90.0f, 10.0f }, Turn { 0.0f, -35.0f }, Turn { -0.0f, 10.0f } })
    {
        VirtualMicrophone turning { 3 };
        auto input = planeWave (0.0f, 0.0f, numSamples);

        // The starting direction comes twice, so its second block holds still before the turn.
        for (const auto& direction : { Turn { 0.0f, 10.0f }, Turn { 0.0f, 10.0f }, turn })
        {
            auto output = silentMono (numSamples);
            turning.process (input, direction.azimuth, direction.elevation, order, output);
        }

        for (int channel = 0; channel < 16; ++channel)
        {
            const auto ramp = gainRamp (turning, channel, turn.azimuth, turn.elevation, order, numSamples);
            // The turn block has finished the glide, so the next block must be flat.
            EXPECT_EQ (ramp.front(), ramp.back()) << "channel " << channel;
            EXPECT_NEAR (ramp.front(), expectedGain (channel, turn.azimuth, turn.elevation, order, turning.weights), 1e-6)
                << "channel " << channel << " turned to " << turn.azimuth << ", " << turn.elevation;
        }
    }
}

TEST_F (VirtualMicrophoneTest, DegreeTwoGlidesInWhenTheOrderRisesAndDropsWhenItFalls)
{
    constexpr int numSamples = 64;
    // Settles the gains at order 1, where degree 2 has no weight.
    microphone.updateCoefficients (1.0f, 30.0f, 20.0f);

    // Rising to 1.2: the degree-2 channels start at 0 and glide towards their target.
    VirtualMicrophone raised = microphone;
    // Setting the order on a copy gives the weights for 1.2 while the microphone stays at order 1.
    // Degree 2 then has a fifth of its weight at order 2: 0.2 * 0.1 = 0.02.
    raised.setFractionalOrder (1.2f);
    const auto weightsAtRaisedOrder = raised.weights;

    for (const int channel : { 4, 5, 6, 7, 8 })
    {
        const auto ramp = gainRamp (microphone, channel, 30.0f, 20.0f, 1.2f, numSamples);
        const float target = expectedGain (channel, 30.0f, 20.0f, 1.2f, weightsAtRaisedOrder);
        // With a target of 0 the checks below would pass without any glide.
        ASSERT_NE (target, 0.0f);
        EXPECT_EQ (ramp[0], 0.0f) << "channel " << channel;
        EXPECT_NEAR (ramp[static_cast<std::size_t> (numSamples / 2)], target / 2, 1e-6) << "channel " << channel;
    }

    auto input = planeWave (0.0f, 0.0f, numSamples);
    auto output = silentMono (numSamples);
    // Moves the microphone itself to order 1.2, the starting point for the fall back to 1.
    microphone.process (input, 30.0f, 20.0f, 1.2f, output);

    // Falling back to 1: the degree-2 channels are not mixed at all from the block boundary on.
    for (const int channel : { 4, 5, 6, 7, 8 })
        for (const float sample : gainRamp (microphone, channel, 30.0f, 20.0f, 1.0f, numSamples))
            ASSERT_EQ (sample, 0.0f) << "channel " << channel;

    // The degree-1 channels glide from the order-1.2 gains to the order-1 gains.
    const float oldGain = expectedGain (3, 30.0f, 20.0f, 1.2f, weightsAtRaisedOrder);
    // The divisor falls from 2.2 to 2 as well, so this gain changes through both the weight and
    // the scaling.
    const float newGain = expectedGain (3, 30.0f, 20.0f, 1.0f, { 1.0f, 1.0f / 3, 0.0f });
    const auto ramp = gainRamp (microphone, 3, 30.0f, 20.0f, 1.0f, numSamples);
    EXPECT_NEAR (ramp.front(), oldGain, 1e-6);
    EXPECT_NEAR (ramp.back(), newGain - (newGain - oldGain) / numSamples, 1e-6);
}

TEST_F (VirtualMicrophoneTest, EmptyBlockAddsNothingButStoresTheNewGains)
{
    microphone.updateCoefficients (3.0f, 0.0f, 0.0f);

    // No samples, but all sixteen channels are still there.
    juce::AudioBuffer<float> emptyInput (channels, 0);
    juce::AudioBuffer<float> emptyOutput (1, 0);
    microphone.process (emptyInput, 120.0f, -30.0f, 3.0f, emptyOutput);

    for (const int channel : { 0, 1, 5, 11, 15 })
    {
        const auto ramp = gainRamp (microphone, channel, 120.0f, -30.0f, 3.0f, 16);
        // With no samples to glide over, the gains have gone straight to the target and the next
        // block is flat; had the empty block been ignored, this one would ramp from the front's
        // gains.
        EXPECT_EQ (ramp.front(), ramp.back()) << "channel " << channel;
        EXPECT_NEAR (ramp.front(), expectedGain (channel, 120.0f, -30.0f, 3.0f, microphone.weights), 1e-6)
            << "channel " << channel;
    }
}

TEST_F (VirtualMicrophoneTest, ProcessAddsToTheOutputInsteadOfReplacingIt)
{
    constexpr int numSamples = 48;
    microphone.updateCoefficients (3.0f, 0.0f, 0.0f);

    auto input = planeWave (0.0f, 0.0f, numSamples);
    juce::AudioBuffer<float> output (1, numSamples);
    // A starting value other than 0 shows the difference between adding and replacing.
    juce::FloatVectorOperations::fill (output.getWritePointer (0), 0.25f, numSamples);

    microphone.process (input, 0.0f, 0.0f, 3.0f, output);
    microphone.process (input, 0.0f, 0.0f, 3.0f, output);

    // The wave lies on the beam's axis and passes with gain 1, so two blocks give 0.25 + 1 + 1 =
    // 2.25.
    for (int s = 0; s < numSamples; ++s)
        EXPECT_NEAR (output.getSample (0, s), 2.25f, 4e-5) << "sample " << s;
}

TEST_F (VirtualMicrophoneTest, OrdersOutsideTheRangeAreLimitedToIt)
{
    struct Case
    {
        float order, limitedTo;
    };
    // Infinities go to the nearer end, and NaN, which no comparison can place, must come out as 0.
    const Case cases[] {
        { 4.0f, 3.0f },
        { 100.0f, 3.0f },
        { std::numeric_limits<float>::infinity(), 3.0f },
        { -0.5f, 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };

    constexpr int numSamples = 32;
    auto input = planeWave (50.0f, 10.0f, numSamples);

    for (const auto& c : cases)
    {
        VirtualMicrophone outside (3), inside (3);
        auto outsideOutput = silentMono (numSamples);
        auto insideOutput = silentMono (numSamples);

        // The first block glides up from silence and the second between two directions; both add
        // into the same buffers, so a difference in either one remains visible.
        for (const float azimuth : { 0.0f, 40.0f })
        {
            outside.process (input, azimuth, 0.0f, c.order, outsideOutput);
            inside.process (input, azimuth, 0.0f, c.limitedTo, insideOutput);
        }

        // Equal to the last bit of every value: an order outside the range must be limited before
        // it enters the weights or the scaling.
        for (int s = 0; s < numSamples; ++s)
            ASSERT_EQ (outsideOutput.getSample (0, s), insideOutput.getSample (0, s)) << "order " << c.order << ", sample " << s;
    }
}

TEST_F (VirtualMicrophoneTest, ChannelsMissingFromTheInputAreLeftOutOfTheMix)
{
    constexpr int numSamples = 32;
    auto full = planeWave (-20.0f, 35.0f, numSamples);
    // The microphone stays at order 3 and wants sixteen channels, so it must stop at the four that
    // exist instead of reading past them.
    juce::AudioBuffer<float> firstOrder (4, numSamples);
    juce::AudioBuffer<float> padded (channels, numSamples);
    padded.clear();
    for (int ch = 0; ch < 4; ++ch)
    {
        firstOrder.copyFrom (ch, 0, full, ch, 0, numSamples);
        // The same four channels with silence in the other twelve, which is what leaving them out
        // must amount to.
        padded.copyFrom (ch, 0, full, ch, 0, numSamples);
    }

    VirtualMicrophone shortInput (3), paddedInput (3);
    auto shortOutput = silentMono (numSamples);
    auto paddedOutput = silentMono (numSamples);
    shortInput.process (firstOrder, 10.0f, 0.0f, 3.0f, shortOutput);
    paddedInput.process (padded, 10.0f, 0.0f, 3.0f, paddedOutput);

    for (int s = 0; s < numSamples; ++s)
        ASSERT_EQ (shortOutput.getSample (0, s), paddedOutput.getSample (0, s)) << "sample " << s;
}

TEST_F (VirtualMicrophoneTest, NothingAllocatesAfterConstructionForAnyOrderOrBlockLength)
{
    constexpr int longest = 4096;
    auto input = planeWave (10.0f, 10.0f, longest);
    auto output = silentMono (longest);
    // The orders jump up and down, so the weights shrink and grow again within the capacity they
    // were built with.
    const float orders[] { 0.0f, 3.0f, 0.3f, 1.0f, 2.7f, 1.5f, 2.0f, 0.0f, 3.0f, 1.2f };
    const int lengths[] { 0, 1, 17, 512, longest };

    // Starts after the buffers are made, so only what happens during the loops is counted.
    AllocationCounter counter;
    float azimuth = 0.0f;

    for (const int numSamples : lengths)
    {
        // Views of the first samples: resizing the buffers would itself use the C heap.
        juce::AudioBuffer<float> inputBlock (input.getArrayOfWritePointers(), channels, 0, numSamples);
        juce::AudioBuffer<float> outputBlock (output.getArrayOfWritePointers(), 1, 0, numSamples);

        for (const float order : orders)
        {
            azimuth += 13.0f;
            // Leaves the gains at another direction, so the first process call below has to work
            // out new harmonics and glide, and the second repeats its direction and order.
            microphone.updateCoefficients (order, azimuth, -azimuth / 10.0f);
            microphone.process (inputBlock, azimuth + 5.0f, 20.0f, order, outputBlock);
            microphone.process (inputBlock, azimuth + 5.0f, 20.0f, order, outputBlock);
        }
    }

    EXPECT_EQ (counter.count(), 0u);
}
