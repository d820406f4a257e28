// The built VST3 under the checks a careful plug-in validator makes, through the framework's
// VST3 hosting: many instances, layouts, rates and block sizes, automation, text and value
// conversions, state round trips, the editor opened beside a running audio thread, and no heap
// allocation while the plug-in processes.
#include "Vst3Host.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <link.h>
#include <map>
#include <new>
#include <thread>

using namespace sibilix::vst3;
using juce::AudioChannelSet;

//==============================================================================
// Allocation counting, through the tests' shared counter: every operator new of the program,
// and the C allocator where no sanitizer owns it, is watched while the calling thread has a
// counter open. Only the audio thread opens one, around the host's process call. An allocation
// is then put down to the plug-in when the plug-in's binary (its own code and the framework's
// VST3 binding compiled into it) is on the call stack, and to the plug-in's processBlock when
// that function is: the host's side of the call allocates as it likes.
namespace
{
// A half-open range of addresses. The default one is empty and contains nothing, which also serves
// as the "not found" answer. It holds offsets from the load address when read from a file, and
// real addresses once that address is added.
struct CodeRange
{
    std::uintptr_t begin = 0, end = 0;

    bool contains (std::uintptr_t address) const { return address >= begin && address < end; }
    bool empty() const { return begin >= end; }
};

// processBlock is part of the binary, so an allocation inside it raises both counters; the
// difference between them is the share of the binding and the plug-in's other code.
std::atomic<long> binaryAllocations { 0 }, processBlockAllocations { 0 };
// Filled in by locatePluginCode() and read without a lock, so that call has to be finished before
// counting is switched on.
CodeRange pluginBinary, pluginProcessBlock;

// The size and place of a function in an ELF file's symbol table.
CodeRange functionInFile (const char* path, const char* mangledName)
{
    // The whole file is read and searched, since the section headers and the full symbol table are
    // normally not mapped into memory with the code.
    juce::MemoryBlock file;

    if (! juce::File (path).loadFileAsData (file) || file.getSize() < sizeof (ElfW (Ehdr)))
        return {};

    const auto* bytes = static_cast<const char*> (file.getData());
    const auto* header = reinterpret_cast<const ElfW (Ehdr)*> (bytes);

    // Files that lack the ELF signature, or whose table of section headers would reach past the
    // end of the file, give an empty range.
    if (std::memcmp (header->e_ident, ELFMAG, SELFMAG) != 0
        || header->e_shoff + (std::size_t) header->e_shnum * sizeof (ElfW (Shdr)) > file.getSize())
        return {};

    const auto* sections = reinterpret_cast<const ElfW (Shdr)*> (bytes + header->e_shoff);

    for (int i = 0; i < header->e_shnum; ++i)
    {
        // Just the full symbol table is searched, not the dynamic one, so a function that is not
        // exported is found as well. A stripped binary has no such table and leads to an empty
        // result.
        if (sections[i].sh_type != SHT_SYMTAB || sections[i].sh_link >= header->e_shnum)
            continue;

        const auto& names = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const ElfW (Sym)*> (bytes + sections[i].sh_offset);
        const auto count = sections[i].sh_size / sizeof (ElfW (Sym));

        // The mangled name must match exactly, parameter types included. For a shared library
        // st_value is an offset from the load address, not a usable address.
        for (std::size_t k = 0; k < count; ++k)
            if (ELF64_ST_TYPE (symbols[k].st_info) == STT_FUNC && symbols[k].st_name < names.sh_size
                && std::strcmp (bytes + names.sh_offset + symbols[k].st_name, mangledName) == 0)
                return { (std::uintptr_t) symbols[k].st_value, (std::uintptr_t) (symbols[k].st_value + symbols[k].st_size) };
    }

    return {};
}

// Where the plug-in's machine code and its processBlock lie, once its bundle is loaded.
void locatePluginCode()
{
    dl_iterate_phdr ([] (dl_phdr_info* info, std::size_t, void*) {
        if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, "/Sibilix.so") == nullptr)
            return 0;

        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const auto& segment = info->dlpi_phdr[i];

            if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
            {
                const auto begin = (std::uintptr_t) (info->dlpi_addr + segment.p_vaddr);
                const auto end = begin + (std::uintptr_t) segment.p_memsz;
                pluginBinary.begin = pluginBinary.begin == 0 ? begin : std::min (pluginBinary.begin, begin);
                pluginBinary.end = std::max (pluginBinary.end, end);
            }
        }

        const auto inFile = functionInFile (
            info->dlpi_name,
            "_ZN21SibilixAudioProcessor12processBlockERN4juce11AudioBufferIfEERNS0_10MidiBufferE");

        if (! inFile.empty())
            pluginProcessBlock = { info->dlpi_addr + inFile.begin, info->dlpi_addr + inFile.end };

        return 1;
    },
                     nullptr);

    // The unwinder loads what it needs on its first use; that is not the plug-in's doing.
    void* frames[4];
    backtrace (frames, 4);
}

// Puts one counted allocation down to the plug-in and its processBlock by the call stack.
void attributeAllocation()
{
    void* frames[64];
    const auto depth = backtrace (frames, 64);
    bool inBinary = false, inProcessBlock = false;

    for (int i = 0; i < depth; ++i)
    {
        const auto address = (std::uintptr_t) frames[i];
        inBinary = inBinary || pluginBinary.contains (address);
        inProcessBlock = inProcessBlock || pluginProcessBlock.contains (address);
    }

    if (inBinary)
        binaryAllocations.fetch_add (1, std::memory_order_relaxed);

    if (inProcessBlock)
        processBlockAllocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

//==============================================================================
namespace
{
constexpr float inputPeak = 0.5f;
// Crossovers and gain reduction keep the output near the input; anything beyond this is a fault.
constexpr float outputBound = 10.0f * inputPeak;

// Test audio: quiet noise on every channel and a hissy 6 kHz tone in bursts on the first four,
// from a fixed start value so that every run hears the same.
void fillTestSignal (juce::AudioBuffer<float>& buffer, int numChannels, double sampleRate, long long& clock)
{
    // The seed moves with the clock, so successive blocks carry different noise (seeds 2026, then
    // 2538 after 512 samples) and a repeated run carries the same.
    juce::Random random (2026 + clock);

    for (int i = 0; i < buffer.getNumSamples(); ++i, ++clock)
    {
        const auto t = (double) clock / sampleRate;
        // A cycle lasts 0.25 s: 0.12 s at full level, then the rest at a tenth, so that a
        // level-dependent process sees both loud and quiet stretches.
        const auto burst = std::fmod (t, 0.25) < 0.12 ? 1.0 : 0.1;
        const auto hiss = (float) (0.3 * burst * std::sin (2.0 * juce::MathConstants<double>::pi * 6000.0 * t));

        // Channels past numChannels are silenced but still draw a random number, so in a buffer of
        // the same width the active channels get the same noise whatever numChannels is.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto noise = 0.1f * (2.0f * random.nextFloat() - 1.0f);
            // Channel 0 has the full tone and channel 3 a quarter of it. Noise of 0.1 and tone of
            // 0.3 stay at 0.4 together, so the limit of 0.5 does not clip.
            const auto value = ch < numChannels ? noise + (ch < 4 ? hiss / (float) (ch + 1) : 0.0f) : 0.0f;
            buffer.setSample (ch, i, juce::jlimit (-inputPeak, inputPeak, value));
        }
    }
}

// What went wrong in a stretch of output, if anything.
struct OutputCheck
{
    long nonFinite = 0, outOfBound = 0, samples = 0;

    void add (const juce::AudioBuffer<float>& buffer, int numChannels)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* data = buffer.getReadPointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // Tested first because a NaN compares false with the bound and would pass for a
                // good sample.
                if (! std::isfinite (data[i]))
                    ++nonFinite;
                else if (std::abs (data[i]) > outputBound)
                    ++outOfBound;
            }
        }

        samples += (long) numChannels * buffer.getNumSamples();
    }

    bool clean() const { return nonFinite == 0 && outOfBound == 0; }
};

std::ostream& operator<< (std::ostream& os, const OutputCheck& c)
{
    return os << c.nonFinite << " non-finite and " << c.outOfBound << " out-of-bound samples of " << c.samples;
}

// Runs the instance as a host does for a while, in blocks of the given size.
OutputCheck runBlocks (juce::AudioPluginInstance& instance, double sampleRate, int blockSize, int numBlocks)
{
    // Audio is processed in place, so the buffer needs room for the wider side.
    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    // Starts at 0 in each call, so two calls with the same arguments feed the same audio. The
    // instance must already be prepared for blocks of at least this size.
    long long clock = 0;
    OutputCheck check;

    for (int block = 0; block < numBlocks; ++block)
    {
        fillTestSignal (buffer, instance.getTotalNumInputChannels(), sampleRate, clock);
        instance.processBlock (buffer, midi);
        check.add (buffer, instance.getTotalNumOutputChannels());
    }

    return check;
}

// The plug-in's own saved parameter values (id to value), read from the component state that
// the host keeps for it.
std::map<juce::String, double> savedPluginValues (juce::AudioPluginInstance& instance)
{
    // Two layers are opened: the host's own state is XML in JUCE's binary wrapping, its IComponent
    // element holds the plug-in's state as base64 text, and that again is wrapped XML with one
    // PARAM element per value. A layer that cannot be read leaves the map empty.
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    std::map<juce::String, double> values;

    if (auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
    {
        if (auto* component = head->getChildByName ("IComponent"))
        {
            juce::MemoryBlock pluginState;
            pluginState.fromBase64Encoding (component->getAllSubText());

            if (auto xml = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize()))
                for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
                    values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
        }
    }

    return values;
}

std::vector<juce::AudioProcessorParameter*> tableParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;

    // A row the host does not show leaves a null entry, so index i stays with row i.
    for (const auto& row : parameterTable())
        result.push_back (findParameter (instance, row));

    return result;
}
} // namespace

//==============================================================================
TEST (Vst3Validator, CreatesAndDestroysManyInstancesOneAfterAnotherAndSideBySide)
{
    constexpr int oneAfterAnother = 24, sideBySide = 8;

    for (int i = 0; i < oneAfterAnother; ++i)
    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr) << "instance " << i;
        instance->prepareToPlay (48000.0, 256);
        EXPECT_TRUE (runBlocks (*instance, 48000.0, 256, 2).clean());
        instance->releaseResources();
    }

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> living;

    for (int i = 0; i < sideBySide; ++i)
    {
        living.push_back (createInstance());
        ASSERT_NE (living.back(), nullptr) << "instance " << i;
        // Each living instance has its own setup: rates from 44100 to 51100 Hz and blocks of 128,
        // 256, 512 and 1024 in turn, so state shared between instances would have a chance to
        // show.
        living.back()->prepareToPlay (44100.0 + 1000.0 * i, 128 << (i % 4));
    }

    for (auto& instance : living)
        EXPECT_TRUE (runBlocks (*instance, instance->getSampleRate(), instance->getBlockSize(), 4).clean());

    // Destroyed in the order of creation, not the reverse.
    for (auto& instance : living)
        instance.reset();
}

TEST (Vst3Validator, ProcessesEveryAcceptedLayoutWithFiniteBoundedOutput)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // Third order last, so the instance also changes back up from fewer channels.
    for (int order : { 1, 2, 3, 1, 3 })
    {
        SCOPED_TRACE ("order " + std::to_string (order));
        instance->releaseResources();
        const auto set = AudioChannelSet::ambisonic (order);
        ASSERT_TRUE (instance->setBusesLayout (layoutOf (set, set)));
        instance->prepareToPlay (48000.0, 512);
        EXPECT_EQ (instance->getTotalNumInputChannels(), (order + 1) * (order + 1));

        const auto check = runBlocks (*instance, 48000.0, 512, 100);
        EXPECT_TRUE (check.clean()) << check;
    }
}

struct RefusedLayout
{
    const char* title;
    AudioChannelSet input, output;
};

class Vst3ValidatorRefusedLayouts : public ::testing::TestWithParam<RefusedLayout>
{
};

TEST_P (Vst3ValidatorRefusedLayouts, AreRefusedAndLeaveTheInstanceProcessingAsBefore)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto& c = GetParam();
    const auto layout = layoutOf (c.input, c.output);
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout));
    EXPECT_FALSE (instance->setBusesLayout (layout));
    EXPECT_EQ (instance->getTotalNumInputChannels(), 16);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 16);

    instance->prepareToPlay (48000.0, 256);
    EXPECT_TRUE (runBlocks (*instance, 48000.0, 256, 4).clean());
}

// The discrete sets of 4, 9 and 16 channels have the right channel count for orders 1 to 3 and are
// refused all the same: the type of the set matters, not just its size. Order zero and order four
// mark the limits on both sides.
INSTANTIATE_TEST_SUITE_P (
    Range, Vst3ValidatorRefusedLayouts,
    ::testing::Values (
        RefusedLayout { "Mono", AudioChannelSet::mono(), AudioChannelSet::mono() },
        RefusedLayout { "Stereo", AudioChannelSet::stereo(), AudioChannelSet::stereo() },
        RefusedLayout { "LCR", AudioChannelSet::createLCR(), AudioChannelSet::createLCR() },
        RefusedLayout { "Quadraphonic", AudioChannelSet::quadraphonic(), AudioChannelSet::quadraphonic() },
        RefusedLayout { "FiveOne", AudioChannelSet::create5point1(), AudioChannelSet::create5point1() },
        RefusedLayout { "SevenOne", AudioChannelSet::create7point1(), AudioChannelSet::create7point1() },
        RefusedLayout { "SevenOneFour", AudioChannelSet::create7point1point4(), AudioChannelSet::create7point1point4() },
        RefusedLayout { "DiscreteFour", AudioChannelSet::discreteChannels (4), AudioChannelSet::discreteChannels (4) },
        RefusedLayout { "DiscreteNine", AudioChannelSet::discreteChannels (9), AudioChannelSet::discreteChannels (9) },
        RefusedLayout { "DiscreteSixteen", AudioChannelSet::discreteChannels (16), AudioChannelSet::discreteChannels (16) },
        RefusedLayout { "OrderZero", AudioChannelSet::ambisonic (0), AudioChannelSet::ambisonic (0) },
        RefusedLayout { "OrderFour", AudioChannelSet::ambisonic (4), AudioChannelSet::ambisonic (4) },
        RefusedLayout { "OrderFive", AudioChannelSet::ambisonic (5), AudioChannelSet::ambisonic (5) },
        RefusedLayout { "OrderOneToTwo", AudioChannelSet::ambisonic (1), AudioChannelSet::ambisonic (2) },
        RefusedLayout { "OrderOneToThree", AudioChannelSet::ambisonic (1), AudioChannelSet::ambisonic (3) },
        RefusedLayout { "OrderTwoToOne", AudioChannelSet::ambisonic (2), AudioChannelSet::ambisonic (1) },
        RefusedLayout { "OrderTwoToThree", AudioChannelSet::ambisonic (2), AudioChannelSet::ambisonic (3) },
        RefusedLayout { "OrderThreeToOne", AudioChannelSet::ambisonic (3), AudioChannelSet::ambisonic (1) },
        RefusedLayout { "OrderThreeToTwo", AudioChannelSet::ambisonic (3), AudioChannelSet::ambisonic (2) },
        RefusedLayout { "OrderThreeToStereo", AudioChannelSet::ambisonic (3), AudioChannelSet::stereo() },
        RefusedLayout { "StereoToOrderThree", AudioChannelSet::stereo(), AudioChannelSet::ambisonic (3) },
        RefusedLayout { "OrderOneToDiscreteFour", AudioChannelSet::ambisonic (1), AudioChannelSet::discreteChannels (4) },
        RefusedLayout { "DiscreteSixteenToOrderThree", AudioChannelSet::discreteChannels (16), AudioChannelSet::ambisonic (3) }),
    [] (const auto& testCase) { return std::string (testCase.param.title); });

TEST (Vst3Validator, PreparesAtEveryRateAndBlockSizeAndProcessesFiniteBoundedOutput)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    int preparations = 0;

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int block : { 64, 128, 256, 512, 1024 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (block) + " samples");

            // Every other preparation follows a release, the others come straight after
            // processing, as hosts do both.
            if (++preparations % 2 == 0)
                instance->releaseResources();

            // The same instance goes through all the combinations, so each preparation has to
            // replace the rate and size of the one before.
            instance->prepareToPlay (rate, block);

            // A quarter of a second in full blocks, then shorter ones.
            const auto check = runBlocks (*instance, rate, block, (int) (rate / 4.0) / block);
            EXPECT_TRUE (check.clean()) << check;

            // No new preparation here: a host may send any length up to the prepared one. For 64
            // these are 32, 17 and 1 samples.
            for (int shorter : { block / 2, 17, 1 })
            {
                const auto shortCheck = runBlocks (*instance, rate, shorter, 3);
                EXPECT_TRUE (shortCheck.clean()) << shorter << " samples: " << shortCheck;
            }
        }
    }

    // Three rates times five block sizes; a combination skipped by accident would show here.
    EXPECT_EQ (preparations, 15);
}

TEST (Vst3Validator, TakesEmptyBlocksBetweenBlocksOfAudio)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> empty (16, 0);
    juce::MidiBuffer midi;

    for (int round = 0; round < 8; ++round)
    {
        instance->processBlock (empty, midi);
        const auto check = runBlocks (*instance, 48000.0, 512, 4);
        EXPECT_TRUE (check.clean()) << check;
    }
}

// The VST3 binding copies every block into buffers sized when the host prepares, so a host
// that wants to send longer blocks prepares for them first (a longer block sent unannounced
// would overrun the binding's buffers before the plug-in is reached).
TEST (Vst3Validator, TakesBlocksOfTwiceThePreparedSizeOnceTheHostPreparesForThem)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    for (int block : { 64, 256, 512 })
    {
        instance->prepareToPlay (48000.0, block);
        EXPECT_TRUE (runBlocks (*instance, 48000.0, block, 8).clean());

        instance->prepareToPlay (48000.0, 2 * block);
        const auto check = runBlocks (*instance, 48000.0, 2 * block, 8);
        EXPECT_TRUE (check.clean()) << 2 * block << " samples: " << check;
    }
}

TEST (Vst3Validator, FollowsEveryParameterAutomatedIn32SampleSubBlocks)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    const auto parameters = tableParameters (*instance);
    juce::AudioBuffer<float> buffer (16, 512);
    juce::MidiBuffer midi;
    juce::Random random (1226);
    long long clock = 0;
    OutputCheck check;
    int subBlocks = 0;

    // Each parameter alone, then all of them together: range ends, sweeps and random jumps.
    for (std::size_t target = 0; target <= parameters.size(); ++target)
    {
        for (int block = 0; block < 8; ++block)
        {
            fillTestSignal (buffer, 16, 48000.0, clock);

            for (int offset = 0; offset < buffer.getNumSamples(); offset += 32)
            {
                const auto step = block * 16 + offset / 32;

                for (std::size_t p = 0; p < parameters.size(); ++p)
                {
                    if (p != target && target != parameters.size())
                        continue;

                    const auto value = step % 16 == 0   ? 0.0f
                                       : step % 16 == 1 ? 1.0f
                                       : step < 64      ? (float) (step % 16) / 15.0f
                                                        : random.nextFloat();
                    parameters[p]->setValue (value);
                }

                juce::AudioBuffer<float> sub (buffer.getArrayOfWritePointers(), 16, offset, 32);
                instance->processBlock (sub, midi);
                ++subBlocks;
            }

            check.add (buffer, 16);
        }
    }

    EXPECT_TRUE (check.clean()) << check;
    EXPECT_EQ (subBlocks, 11 * 8 * 16);

    // The plug-in itself holds the last values the host sent.
    std::vector<float> last;

    for (std::size_t p = 0; p < parameters.size(); ++p)
    {
        parameters[p]->setValue (p % 2 == 0 ? 0.0f : 1.0f);
        last.push_back (parameters[p]->getValue());
    }

    juce::AudioBuffer<float> sub (buffer.getArrayOfWritePointers(), 16, 0, 32);
    instance->processBlock (sub, midi);
    const auto saved = savedPluginValues (*instance);

    for (std::size_t p = 0; p < parameters.size(); ++p)
    {
        const auto& row = parameterTable()[p];
        ASSERT_EQ (saved.count (row.id), 1u) << row.id;
        EXPECT_NEAR (saved.at (row.id), row.valueFor (last[p]), 1.0e-4) << row.id;
    }
}

TEST (Vst3Validator, TurnsEveryStepOfEveryParameterIntoTextAndBack)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    long roundTrips = 0;

    for (const auto& row : parameterTable())
    {
        auto* parameter = findParameter (*instance, row);
        ASSERT_NE (parameter, nullptr) << row.name;

        // Rounded because the float division may miss the whole number slightly: Azimuth has 360 /
        // 0.1 = 3600 steps, and with both ends 3601 values are tried.
        const auto steps = (int) std::round ((row.end - row.start) / row.step);
        int mismatches = 0;
        juce::String firstMismatch;

        for (int k = 0; k <= steps; ++k)
        {
            const auto value = row.valueFor ((float) k / (float) steps);
            const auto text = parameter->getText (row.normalisedFor (value), 128);
            const auto back = parameter->getValueForText (text);
            const auto textAgain = parameter->getText (back, 128);
            ++roundTrips;

            // Three things have to hold: the text is the table's, the value read back from it
            // lands on the same step, and that value gives the same text again.
            if (text != row.textFor (value) || std::abs (row.valueFor (back) - value) > 1.0e-3f * row.step
                || textAgain != text)
            {
                if (mismatches++ == 0)
                    firstMismatch << juce::String (value) << " -> \"" << text << "\" -> " << juce::String (back)
                                  << " -> \"" << textAgain << "\"";
            }
        }

        EXPECT_EQ (mismatches, 0) << row.name << ", first: " << firstMismatch;
    }

    // The table gives 24530 values in all, 13001 of them from Band Centre Frequency.
    EXPECT_GT (roundTrips, 24000);
}

TEST (Vst3Validator, GivesEveryParameterBackFromASavedStateAndSavesTheSameBytesAgain)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);

    const auto parameters = tableParameters (*instance);
    juce::Random random (2612);
    constexpr int states = 20;

    const auto randomise = [&] {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (random.nextFloat());

        runBlocks (*instance, 48000.0, 256, 1);
    };

    for (int state = 0; state < states; ++state)
    {
        SCOPED_TRACE ("state " + std::to_string (state));
        randomise();

        std::vector<float> expected;
        for (auto* parameter : parameters)
            expected.push_back (parameter->getValue());

        const auto expectedPluginValues = savedPluginValues (*instance);
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);

        randomise();
        instance->setStateInformation (saved.getData(), (int) saved.getSize());
        runMessageLoop (5);

        // In the parameters' own units: the host set values between the steps, the plug-in
        // keeps them on their steps.
        for (std::size_t p = 0; p < parameters.size(); ++p)
        {
            const auto& row = parameterTable()[p];
            EXPECT_NEAR (row.valueFor (parameters[p]->getValue()), row.valueFor (expected[p]), 1.0e-3f * row.step)
                << row.name;
        }

        // The toggle reads back exactly 0 or 1, on the side it was saved on, not a value the
        // host happened to set in between.
        EXPECT_EQ (parameters.back()->getValue(), expected.back() >= 0.5f ? 1.0f : 0.0f) << expected.back();

        EXPECT_EQ (savedPluginValues (*instance), expectedPluginValues);

        juce::MemoryBlock savedAgain;
        instance->getStateInformation (savedAgain);
        EXPECT_TRUE (savedAgain == saved) << saved.getSize() << " bytes first, " << savedAgain.getSize() << " bytes again";
    }
}

TEST (Vst3Validator, OpensAndClosesTheEditorWhileAudioRunsOnAnotherThread)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    OutputCheck check;

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (16, 256);
        juce::MidiBuffer midi;
        long long clock = 0;

        while (running.load())
        {
            fillTestSignal (buffer, 16, 48000.0, clock);
            instance->processBlock (buffer, midi);
            check.add (buffer, 16);
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const auto parameters = tableParameters (*instance);
    constexpr int openings = 4;

    for (int opening = 0; opening < openings; ++opening)
    {
        EditorWindow window (*instance);
        EXPECT_NE (window.editor(), nullptr);

        // The host moves parameters while the editor shows them.
        for (int tick = 0; tick < 10; ++tick)
        {
            parameters[(std::size_t) (tick % 10)]->setValueNotifyingHost ((float) (tick + opening) / 13.0f);
            runMessageLoop (20);
        }
    }

    const auto blocksWithEditors = blocks.load();
    running = false;
    audio.join();

    EXPECT_GT (blocksWithEditors, 20);
    EXPECT_TRUE (check.clean()) << check;
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}

TEST (Vst3Validator, AllocatesNothingInItsProcessBlockOnTheAudioThread)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    locatePluginCode();
    AllocationCounter::setObserver (attributeAllocation);
    ASSERT_FALSE (pluginBinary.empty()) << "the plug-in's code is not mapped";
    ASSERT_FALSE (pluginProcessBlock.empty()) << "the plug-in's processBlock is not in its symbol table";

    // The counting sees the plug-in's allocations: saving its state allocates.
    {
        const auto before = binaryAllocations.load();
        juce::MemoryBlock state;
        AllocationCounter counted;
        instance->getStateInformation (state);
        ASSERT_GT (binaryAllocations.load(), before);
    }

    const auto parameters = tableParameters (*instance);
    std::vector<std::string> findings;
    long blocksRun = 0, bindingAllocations = 0;

    for (int order : { 1, 2, 3 })
    {
        instance->releaseResources();
        const auto set = AudioChannelSet::ambisonic (order);
        ASSERT_TRUE (instance->setBusesLayout (layoutOf (set, set)));
        instance->prepareToPlay (48000.0, 512);

        const auto channels = (order + 1) * (order + 1);
        std::vector<std::pair<long, long>> perBlock;
        juce::Random random ((juce::int64) order);

        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (channels, 512);
            juce::MidiBuffer midi;
            long long clock = 0;

            for (int block = 0; block < 200; ++block)
            {
                // Full ambisonic content, then first order only, then full again, so the plug-in
                // follows the order of the signal; blocks of every length up to the prepared one.
                const auto active = block < 60 || block >= 140 ? channels : juce::jmin (channels, 4);
                const auto length = block % 5 == 4 ? 1 + (block * 37) % 512 : 512;
                buffer.setSize (channels, length, false, false, true);
                fillTestSignal (buffer, active, 48000.0, clock);

                const auto binaryBefore = binaryAllocations.load();
                const auto ownBefore = processBlockAllocations.load();
                {
                    AllocationCounter counted;
                    instance->processBlock (buffer, midi);
                }
                perBlock.emplace_back (processBlockAllocations.load() - ownBefore, binaryAllocations.load() - binaryBefore);
            }
        });

        // Automation arrives from the message thread meanwhile.
        for (int tick = 0; tick < 50; ++tick)
        {
            parameters[(std::size_t) (tick % 10)]->setValue (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }

        audio.join();
        blocksRun += (long) perBlock.size();

        for (std::size_t block = 0; block < perBlock.size(); ++block)
        {
            bindingAllocations += perBlock[block].second - perBlock[block].first;

            if (perBlock[block].first != 0)
                findings.push_back ("order " + std::to_string (order) + ", block " + std::to_string (block) + ": "
                                    + std::to_string (perBlock[block].first) + " allocations");
        }
    }

    EXPECT_TRUE (findings.empty()) << findings.size() << " blocks allocated in processBlock, first: " << findings.front();

    // The framework's VST3 binding around processBlock is not the plug-in's own code; what it
    // allocates is reported, not judged.
    RecordProperty ("blocks", (int) blocksRun);
    RecordProperty ("bindingAllocations", (int) bindingAllocations);
    std::cout << blocksRun << " blocks; the VST3 binding allocated " << bindingAllocations
              << " times outside processBlock\n";
}
