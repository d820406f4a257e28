// Process and set-up calls that break the VST3 contract, made on the built bundle's audio
// processor as a careless host makes them. Each must be refused, leave the plug-in as it was,
// and be followed by a normal block that gives what it gives without the call.
#include "Vst3Host.h"

#include <gtest/gtest.h>

// Runs each broken call against its own fresh plug-in instance, then sends one block of fixed
// noise through and compares it sample for sample with the output of an instance that never saw
// the call. The call tables feed two parameterised tests, one for process data and one for sample
// rates. Both end in the same comparison, whose expected output is computed once and shared. The
// comparison holds only while both sides take the same set-up steps and have processed no other
// audio before.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <functional>
#include <limits>
#include <random>

using namespace sibilix::vst3;
using namespace Steinberg;

namespace
{
constexpr int channels = 16, blockSize = 512;
constexpr double sampleRate = 48000.0;

// Owns a hosted instance and one counted reference to its audio processor interface. A failure at
// either step leaves audio null, so callers check audio before they use anything else here.
struct Processor
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    Vst::IAudioProcessor* audio = nullptr;

    Processor()
    {
        instance = createInstance (sampleRate, blockSize);
        if (instance == nullptr)
            return;

        instance->prepareToPlay (sampleRate, blockSize);
        if (auto* component = componentOf (*instance))
            if (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&audio)) != kResultOk)
                audio = nullptr;
    }

    ~Processor()
    {
        // queryInterface added a reference, so it is given back here, while the instance still
        // exists; members are destroyed only after this body has run.
        if (audio != nullptr)
            audio->release();
        if (instance != nullptr)
            instance->releaseResources();
    }

    // A set-up call as a host makes it: processing stopped, inactive, set up, active again.
    tresult setUp (double rate)
    {
        auto* component = componentOf (*instance);
        audio->setProcessing (false);
        component->setActive (false);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, rate };
        // Only this result is returned. The two calls after it run even when the set-up is
        // refused, so that a block can follow.
        const auto result = audio->setupProcessing (setup);
        component->setActive (true);
        audio->setProcessing (true);
        return result;
    }

    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input)
    {
        // processBlock works in place, so it gets a copy and the caller's input stays unchanged.
        auto audioBlock = input;
        juce::MidiBuffer midi;
        instance->processBlock (audioBlock, midi);
        return audioBlock;
    }
};

juce::AudioBuffer<float> noise()
{
    std::mt19937 random (14); // a fixed random start keeps every run alike
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::AudioBuffer<float> input (channels, blockSize);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, uniform (random));
    return input;
}

// The first block of a fresh instance after the same set-up calls: the output a broken call must
// not change.
const juce::AudioBuffer<float>& reference()
{
    // A static local, so the instance runs once, on first use. The lambda returns a value, which
    // rules out ASSERT macros; on failure it returns an empty buffer.
    static const auto output = [] {
        Processor processor;
        EXPECT_NE (processor.audio, nullptr);
        if (processor.audio == nullptr)
            return juce::AudioBuffer<float>();
        EXPECT_EQ (processor.setUp (sampleRate), kResultOk);
        return processor.process (noise());
    }();
    return output;
}

void expectTheReferenceOutput (const juce::AudioBuffer<float>& output)
{
    const auto& expected = reference();
    ASSERT_EQ (output.getNumChannels(), channels);
    // An empty reference has 0 channels and stops here, before any sample is read.
    ASSERT_EQ (expected.getNumChannels(), channels);
    for (int ch = 0; ch < channels; ++ch)
    {
        // Silence on both sides would compare equal and prove nothing, so each expected channel
        // must carry signal.
        ASSERT_GT (expected.getMagnitude (ch, 0, blockSize), 0.0f) << "channel " << ch;
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }
}

// A block's buffers as a host lays them out for one input and one output bus.
struct HostBlock
{
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPointers, outPointers;
    Vst::AudioBusBuffers inBus {}, outBus {};
    Vst::ProcessData data {};

    HostBlock() : in (channels, std::vector<float> (blockSize, 0.25f)), out (channels, std::vector<float> (blockSize))
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            inPointers.push_back (in[(size_t) ch].data());
            outPointers.push_back (out[(size_t) ch].data());
        }
        inBus.numChannels = outBus.numChannels = channels;
        // Taken after the loop, because push_back may move the pointer array as it grows.
        inBus.channelBuffers32 = inPointers.data();
        outBus.channelBuffers32 = outPointers.data();
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }
};

// Each entry changes one field of an otherwise valid block, so a refusal can be put down to that
// field. With inputs null, for example, numInputs stays 1.
struct BrokenProcessCall
{
    const char* name;
    std::function<void (Vst::ProcessData&)> breakIt;
};

const BrokenProcessCall brokenProcessCalls[] {
    { "MinusOneSamples", [] (auto& data) { data.numSamples = -1; } },
    { "Minus512Samples", [] (auto& data) { data.numSamples = -blockSize; } },
    { "AnInputBusWithoutInputs", [] (auto& data) { data.inputs = nullptr; } },
    { "AnOutputBusWithoutOutputs", [] (auto& data) { data.outputs = nullptr; } },
};

struct BrokenRate
{
    const char* name;
    double rate;
};

// NaN compares false with everything, so a check such as rate <= 0 alone would let it through;
// infinity passes that check too.
const BrokenRate brokenRates[] {
    { "Zero", 0.0 },
    { "Negative", -sampleRate },
    { "NaN", std::numeric_limits<double>::quiet_NaN() },
    { "Infinite", std::numeric_limits<double>::infinity() },
};

// GoogleTest finds these by argument-dependent lookup, so they must stay in the namespace of their
// types.
void PrintTo (const BrokenProcessCall& call, std::ostream* out) { *out << call.name; }
void PrintTo (const BrokenRate& rate, std::ostream* out) { *out << rate.name; }

class Vst3BrokenProcessCall : public ::testing::TestWithParam<BrokenProcessCall>
{
};

class Vst3BrokenRate : public ::testing::TestWithParam<BrokenRate>
{
};
} // namespace

TEST_P (Vst3BrokenProcessCall, IsRefusedAndTheNextBlockProcessesAsWithoutIt)
{
    Processor processor;
    ASSERT_NE (processor.audio, nullptr);
    ASSERT_EQ (processor.setUp (sampleRate), kResultOk);

    HostBlock block;
    GetParam().breakIt (block.data);
    EXPECT_EQ (processor.audio->process (block.data), kInvalidArgument);

    expectTheReferenceOutput (processor.process (noise()));
}

INSTANTIATE_TEST_SUITE_P (Calls, Vst3BrokenProcessCall, ::testing::ValuesIn (brokenProcessCalls),
                          [] (const auto& row) { return std::string (row.param.name); });

// The constructor has already prepared the instance at 48000 Hz, so matching the reference shows
// that this rate is still in force after the refusal.
TEST_P (Vst3BrokenRate, IsRefusedInTheSetUpAndTheNextBlockProcessesAtTheRateBefore)
{
    Processor processor;
    ASSERT_NE (processor.audio, nullptr);
    EXPECT_EQ (processor.setUp (GetParam().rate), kResultFalse);

    expectTheReferenceOutput (processor.process (noise()));
}

INSTANTIATE_TEST_SUITE_P (Rates, Vst3BrokenRate, ::testing::ValuesIn (brokenRates),
                          [] (const auto& row) { return std::string (row.param.name); });
