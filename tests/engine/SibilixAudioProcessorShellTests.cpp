/*
 * Checks how the processor presents itself to a host: the buses it declares, the layouts it
 * accepts, and its answers about programs, MIDI, tail and editor. The buses are settled while a
 * processor is constructed, so those tests set JUCE's current wrapper type first and then build a
 * fresh one. Layouts are judged on each call, and the answer also depends on a host flag that the
 * tests set on the fixture's processor. No test here runs a block of audio.
 */
#include "support/ProcessorFixture.h"
#include "support/SibilixAudioProcessorTestAccess.h"

using Set = juce::AudioChannelSet;

namespace
{
// A set's position in its vector becomes its bus index, so the first entry is the main bus. An
// empty vector gives a side with no buses at all.
juce::AudioProcessor::BusesLayout layoutOf (std::vector<Set> inputs, std::vector<Set> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (auto& s : inputs)
        layout.inputBuses.add (s);
    for (auto& s : outputs)
        layout.outputBuses.add (s);
    return layout;
}

// Main bus first. An ambisonic set of order n has (n + 1) * (n + 1) channels, so these five carry
// 64, 16, 16, 16 and 9.
std::vector<Set> reaperBuses() { return { Set::ambisonic (7), Set::ambisonic (3), Set::ambisonic (3), Set::ambisonic (3), Set::ambisonic (2) }; }
} // namespace

using SibilixAudioProcessorShell = ProcessorFixture;

TEST_F (SibilixAudioProcessorShell, DeclaresThirdOrderBusesUnderThePluginWrappers)
{
    ASSERT_EQ (processor->getBusCount (true), 1);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "3rd Order Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "3rd Order Output");
    EXPECT_EQ (processor->getBus (true, 0)->getDefaultLayout(), Set::ambisonic (3));
    EXPECT_EQ (processor->getTotalNumInputChannels(), 16);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 16);

    for (auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_AudioUnit })
    {
        // Must come before the construction below: the processor takes its buses from the wrapper
        // type in force at that moment. The fixture's own processor is already built and does not
        // change.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
        SibilixAudioProcessor other;
        EXPECT_EQ (other.getBusCount (true), 1);
    }
}

TEST_F (SibilixAudioProcessorShell, DeclaresNoBusesUnderOtherWrappers)
{
    for (auto wrapper : { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_Standalone,
                          juce::AudioProcessor::wrapperType_VST, juce::AudioProcessor::wrapperType_LV2 })
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
        SibilixAudioProcessor other;
        EXPECT_EQ (other.getBusCount (true), 0);
        EXPECT_EQ (other.getBusCount (false), 0);
    }
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
}

TEST_F (SibilixAudioProcessorShell, AcceptsOnlyEqualAmbisonicMainBusesOfOrderOneToThree)
{
    struct Row
    {
        std::vector<Set> in, out;
        bool accepted;
    };
    // An equal channel count is not enough: 16 discrete channels match third order in number and
    // are still refused, on one side or on both. Orders 0 and 4 mark the limits just outside the
    // accepted range. The last row shows that buses after the main one are not compared, since
    // stereo in and mono out pass there.
    const std::vector<Row> rows {
        { { Set::ambisonic (1) }, { Set::ambisonic (1) }, true },
        { { Set::ambisonic (2) }, { Set::ambisonic (2) }, true },
        { { Set::ambisonic (3) }, { Set::ambisonic (3) }, true },
        { { Set::ambisonic (2) }, { Set::ambisonic (3) }, false },
        { { Set::ambisonic (0) }, { Set::ambisonic (0) }, false },
        { { Set::stereo() }, { Set::stereo() }, false },
        { { Set::mono() }, { Set::mono() }, false },
        { { Set::ambisonic (4) }, { Set::ambisonic (4) }, false },
        { { Set::discreteChannels (16) }, { Set::discreteChannels (16) }, false },
        { { Set::ambisonic (3) }, { Set::discreteChannels (16) }, false },
        { {}, { Set::ambisonic (3) }, false },
        { {}, {}, false },
        { { Set::ambisonic (3), Set::stereo() }, { Set::ambisonic (3), Set::mono() }, true },
    };

    for (const auto& row : rows)
        EXPECT_EQ (processor->isBusesLayoutSupported (layoutOf (row.in, row.out)), row.accepted)
            << (row.in.empty() ? juce::String ("none") : row.in[0].getDescription())
            << " -> " << (row.out.empty() ? juce::String ("none") : row.out[0].getDescription());
}

TEST_F (SibilixAudioProcessorShell, InReaperFiveBusLayoutsMustBeSevenThreeThreeThreeTwo)
{
    SibilixAudioProcessorTestAccess::setHostIsReaper (*processor, true);
    EXPECT_TRUE (processor->isBusesLayoutSupported (layoutOf (reaperBuses(), reaperBuses())));

    for (int bus = 0; bus < 5; ++bus)
    {
        for (bool onInput : { true, false })
        {
            auto changed = reaperBuses();
            // The replacement has to differ from the set already there. Bus 4 is second order, so
            // it gets third; the others are seventh or third order, so they get second.
            changed[(size_t) bus] = bus == 4 ? Set::ambisonic (3) : Set::ambisonic (2);
            const auto layout = onInput ? layoutOf (changed, reaperBuses()) : layoutOf (reaperBuses(), changed);
            EXPECT_FALSE (processor->isBusesLayoutSupported (layout)) << "bus " << bus;

            auto disabled = reaperBuses();
            // Here both sides lose the same bus, so input and output still match each other. The
            // refusal must come from the fixed pattern, not from a difference between the sides.
            disabled[(size_t) bus] = Set::disabled();
            EXPECT_FALSE (processor->isBusesLayoutSupported (layoutOf (disabled, disabled))) << "bus " << bus;
        }
    }

    // Equal third-order main buses would pass the general rule, but with five buses in Reaper the
    // pattern decides and wants seventh order there.
    auto thirdOrderMain = reaperBuses();
    thirdOrderMain[0] = Set::ambisonic (3);
    EXPECT_FALSE (processor->isBusesLayoutSupported (layoutOf (thirdOrderMain, thirdOrderMain)));

    // Layouts with other bus counts still go by the main buses.
    EXPECT_TRUE (processor->isBusesLayoutSupported (layoutOf ({ Set::ambisonic (2) }, { Set::ambisonic (2) })));
}

TEST_F (SibilixAudioProcessorShell, OtherHostsJudgeFiveBusLayoutsByTheMainBusesAlone)
{
    SibilixAudioProcessorTestAccess::setHostIsReaper (*processor, false);
    // The same layout that Reaper must accept fails here, because its main buses are seventh order
    // and the general rule stops at third.
    EXPECT_FALSE (processor->isBusesLayoutSupported (layoutOf (reaperBuses(), reaperBuses())));

    auto thirdOrderMain = reaperBuses();
    thirdOrderMain[0] = Set::ambisonic (3);
    EXPECT_TRUE (processor->isBusesLayoutSupported (layoutOf (thirdOrderMain, thirdOrderMain)));
}

TEST_F (SibilixAudioProcessorShell, HasOneProgramNamedSibilixAndIgnoresProgramChanges)
{
    EXPECT_EQ (processor->getNumPrograms(), 1);
    // The name does not depend on the index, so an index outside the single program, such as 5 or
    // -1, still gets an answer.
    for (const auto index : { 0, 5, -1 })
        EXPECT_EQ (processor->getProgramName (index), "Sibilix") << index;
    processor->setCurrentProgram (3);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    processor->changeProgramName (0, "renamed");
    EXPECT_EQ (processor->getProgramName (0), "Sibilix");
}

TEST_F (SibilixAudioProcessorShell, AnswersItsIdentityAndMidiQuestions)
{
    EXPECT_EQ (processor->getName(), "Sibilix");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->maxOrder, 3);
}

TEST_F (SibilixAudioProcessorShell, PublishesItsInitialMeterValuesBeforeAnyBlock)
{
    EXPECT_EQ (processor->activeOrder.load(), 3);
    EXPECT_EQ (processor->bandLevel.load(), 0.0f);
    EXPECT_EQ (processor->gainLevel.load(), 1.0f);

    // Preparing, releasing and preparing again at another rate and size must not disturb the
    // published order and gain: a reader sees 3 and 1 until audio has run.
    processor->prepareToPlay (48000.0, 512);
    processor->releaseResources();
    processor->prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor->activeOrder.load(), 3);
    EXPECT_EQ (processor->gainLevel.load(), 1.0f);
}

TEST_F (SibilixAudioProcessorShell, CreatesAnEditorEveryTimeItIsAsked)
{
    for (int i = 0; i < 2; ++i)
    {
        // The caller owns what createEditor returns. The first editor is destroyed at the end of
        // its pass, so the second request meets a processor whose earlier editor is already gone.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        ASSERT_NE (editor, nullptr);
    }
}
