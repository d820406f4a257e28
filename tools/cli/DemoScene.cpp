/*
 * Synthesises a fixed six-second, 16-channel scene from two mono sources. Speech and its sibilant
 * bursts are summed into one mono signal before encoding, so they share a direction; the plucked
 * notes are encoded separately. Each source is spread over the channels by one gain per channel
 * and added to what is already there. Nothing depends on outside input, so repeated runs on the
 * same build give the same samples.
 */
#include "tools/cli/DemoScene.h"

#include "ambisonics/SphericalHarmonics.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

const std::vector<std::pair<double, double>>& DemoScene::sibilantBursts()
{
    // Built once on first use, so the returned reference stays valid. The bursts are in ascending
    // order, do not overlap, and the last ends at 5.15 s, inside the six seconds.
    static const std::vector<std::pair<double, double>> bursts {
        { 0.55, 0.18 },
        { 1.40, 0.22 },
        { 2.30, 0.15 },
        { 3.10, 0.25 },
        { 4.05, 0.18 },
        { 4.95, 0.20 },
    };
    return bursts;
}

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// A voiced buzz with syllable envelopes: harmonics of a gliding pitch with a falling spectrum.
std::vector<float> voice (int numSamples, float fs)
{
    std::vector<float> out ((size_t) numSamples);
    float phase = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = (float) i / fs;
        const auto pitch = 130.0f + 15.0f * std::sin (twoPi * 0.3f * t) + 3.0f * std::sin (twoPi * 5.0f * t);
        // The phase is accumulated because the pitch glides; computing it from pitch times t would
        // bend the frequency. Wrapping at two pi keeps float precision and makes no jump, since
        // every harmonic is a whole multiple of this phase.
        phase = std::fmod (phase + twoPi * pitch / fs, twoPi);

        float sample = 0.0f;
        // The pitch peaks near 148 Hz, so harmonic 24 stays below about 3.6 kHz, far under half
        // the sample rate and under the sibilant band.
        for (int h = 1; h <= 24; ++h)
        {
            const auto f = pitch * (float) h;
            const auto formant = 1.0f / (1.0f + std::pow ((f - 700.0f) / 500.0f, 2.0f))
                                 + 0.5f / (1.0f + std::pow ((f - 1800.0f) / 600.0f, 2.0f));
            sample += formant / (float) h * std::sin ((float) h * phase);
        }

        const auto syllable = 0.5f - 0.5f * std::cos (twoPi * 2.2f * t);
        out[(size_t) i] = 0.12f * syllable * sample;
    }

    return out;
}

// Band-limited noise around 5 to 8 kHz in short bursts: the "s" of the voice.
void addSibilance (std::vector<float>& out, float fs)
{
    juce::Random random (7); // fixed start value: the same demo every time
    auto bandPass = juce::dsp::IIR::Coefficients<float>::makeBandPass (fs, 6500.0f, 1.4f);
    juce::dsp::IIR::Filter<float> first (bandPass), second (bandPass);

    for (const auto& [start, length] : DemoScene::sibilantBursts())
    {
        const auto begin = (int) (start * fs);
        const auto count = (int) (length * fs);
        // Clears the previous burst's ringing; the random sequence runs on, so the bursts carry
        // different noise.
        first.reset();
        second.reset();

        for (int i = 0; i < count && begin + i < (int) out.size(); ++i)
        {
            // A half sine rises from zero and falls back to nearly zero, so a burst has no click
            // at its edges. The 0.25 s burst spans 12000 samples at 48 kHz.
            const auto envelope = std::sin (juce::MathConstants<float>::pi * (float) i / (float) count);
            const auto noise = random.nextFloat() * 2.0f - 1.0f;
            out[(size_t) (begin + i)] += 1.6f * envelope * second.processSample (first.processSample (noise));
        }
    }
}

// A plucked string chord, decaying notes: content that is not sibilant and not in the beam.
std::vector<float> instrument (int numSamples, float fs)
{
    std::vector<float> out ((size_t) numSamples, 0.0f);
    const float notes[] { 110.0f, 164.8f, 220.0f, 277.2f };

    for (int note = 0; note < 12; ++note)
    {
        const auto begin = (int) ((0.1f + 0.5f * (float) note) * fs);
        const auto f = notes[note % 4];

        // Notes start every 0.5 s and last up to 1.5 s, so up to three overlap. The last starts at
        // 5.6 s and is cut by the buffer's end after 0.4 s.
        for (int i = 0; begin + i < numSamples && i < (int) (1.5f * fs); ++i)
        {
            const auto t = (float) i / fs;
            const auto decay = std::exp (-3.0f * t);
            out[(size_t) (begin + i)] += 0.08f * decay * (std::sin (twoPi * f * t) + 0.3f * std::sin (twoPi * 2.0f * f * t));
        }
    }

    return out;
}

void encode (juce::AudioBuffer<float>& scene, const std::vector<float>& source, float azimuth, float elevation)
{
    std::vector<float> gains;
    // Order 3 gives (3 + 1) squared = 16 gains, matching the 16 channels render() allocates. The
    // source must hold at least as many samples as the scene.
    computeSphericalHarmonics (azimuth, elevation, 3, gains);

    for (int ch = 0; ch < scene.getNumChannels(); ++ch)
        scene.addFrom (ch, 0, source.data(), scene.getNumSamples(), gains[(size_t) ch]);
}
} // namespace

juce::AudioBuffer<float> DemoScene::render()
{
    const auto fs = (float) sampleRate;
    const auto numSamples = (int) (seconds * sampleRate);

    auto speech = voice (numSamples, fs);
    addSibilance (speech, fs);

    juce::AudioBuffer<float> scene (16, numSamples);
    // Needed because the buffer's memory starts uninitialised and encode() only adds to it.
    scene.clear();
    encode (scene, speech, voiceAzimuth, voiceElevation);
    encode (scene, instrument (numSamples, fs), otherAzimuth, otherElevation);
    return scene;
}
