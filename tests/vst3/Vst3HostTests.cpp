// The built VST3 bundle in the framework's own VST3 host: what a host sees when it loads
// Sibilix (description, buses, layouts, parameters) and how it keeps the plug-in's state.
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The factory interface of the VST3 SDK that the framework carries; its headers are not
// written for this project's warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using namespace sibilix::vst3;
using juce::AudioChannelSet;

namespace
{
// The host's parameters that are the plug-in's own, in host order (the VST3 binding adds a
// bypass switch of its own, which a host knows by its flag).
std::vector<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;

    // Compared by pointer, so nothing rests on the bypass parameter's name or place.
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter())
            result.push_back (parameter);

    return result;
}
} // namespace

TEST (Vst3Host, FindsOneEffectNamedSibilixFromZentrikPluginsInTheBundle)
{
    ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();

    const auto& found = description();
    EXPECT_EQ (found.pluginFormatName, "VST3");
    EXPECT_EQ (found.name, "Sibilix");
    EXPECT_EQ (found.manufacturerName, "Zentrik Plugins");
    EXPECT_EQ (found.version, "1.2.2");
    EXPECT_FALSE (found.isInstrument);

    // A bundle with a manifest (JUCE 8 writes one) is listed from it without loading the
    // plug-in, and a manifest holds no channel counts: the host learns them on loading.
    const auto listedFromManifest = bundle().getChildFile ("Contents/Resources/moduleinfo.json").existsAsFile();
    EXPECT_EQ (found.numInputChannels, listedFromManifest ? 0 : 16);
    EXPECT_EQ (found.numOutputChannels, listedFromManifest ? 0 : 16);
}

TEST (Vst3Host, KnowsEveryClassOfTheBundleByTheManufacturerAndProductCodesOfTheBuild)
{
    // The scan loads the bundle the way a host does; the factory is then asked directly.
    ASSERT_EQ (description().pluginFormatName, "VST3");
    const auto libraries = bundle().getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_EQ (libraries.size(), 1);
    juce::DynamicLibrary library;
    ASSERT_TRUE (library.open (libraries[0].getFullPathName()));
    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
    const auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    // A class id's last eight bytes are the two codes, letter by letter; a saved project names
    // the plug-in by its class id.
    const auto codes = juce::String (SIBILIX_MANUFACTURER_CODE) + SIBILIX_PLUGIN_CODE;
    ASSERT_EQ (codes.length(), 8);
    juce::StringArray categories;
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info {};
        ASSERT_EQ (factory->getClassInfo (i, &info), Steinberg::kResultOk);
        categories.add (info.category);
        EXPECT_EQ (juce::String (info.cid + 8, 8), codes) << info.category;
    }
    factory->release();
    EXPECT_TRUE (categories.contains ("Audio Module Class")) << categories.joinIntoString (", ");
    EXPECT_TRUE (categories.contains ("Component Controller Class")) << categories.joinIntoString (", ");
}

TEST (Vst3Host, LoadsWithSixteenInputAndSixteenOutputChannelsOfThirdOrderAmbisonics)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Sibilix");
    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 16);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 16);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "3rd Order Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "3rd Order Output");
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), AudioChannelSet::ambisonic (3));
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), AudioChannelSet::ambisonic (3));
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

// One pair of layouts and whether the plug-in is to take it. The title ends up in the test's name,
// so it has to be unique and free of spaces.
struct LayoutCase
{
    const char* title;
    AudioChannelSet input, output;
    bool accepted;
};

class Vst3HostLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

// Each pair gets an instance of its own, which starts in third order, so one case cannot affect
// the next.
TEST_P (Vst3HostLayouts, AcceptsOnlyEqualAmbisonicOrdersOneToThree)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto& c = GetParam();
    // The question and the actual change must agree: a layout reported as supported has to be
    // applied, and one reported as unsupported has to be refused.
    EXPECT_EQ (instance->checkBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted);
    EXPECT_EQ (instance->setBusesLayout (layoutOf (c.input, c.output)), c.accepted);

    // A refused layout leaves the buses as they were.
    const auto expectedInput = c.accepted ? c.input : AudioChannelSet::ambisonic (3);
    const auto expectedOutput = c.accepted ? c.output : AudioChannelSet::ambisonic (3);
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), expectedInput);
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), expectedOutput);
    // The totals follow from the sets: orders 1, 2 and 3 give 4, 9 and 16 channels.
    EXPECT_EQ (instance->getTotalNumInputChannels(), expectedInput.size());
    EXPECT_EQ (instance->getTotalNumOutputChannels(), expectedOutput.size());
}

// Beside the three accepted pairs stand the ways to miss the rule: sets that are not ambisonic, an
// order above three, and unequal sides in both directions.
INSTANTIATE_TEST_SUITE_P (
    Pairs, Vst3HostLayouts,
    ::testing::Values (
        LayoutCase { "FirstOrder", AudioChannelSet::ambisonic (1), AudioChannelSet::ambisonic (1), true },
        LayoutCase { "SecondOrder", AudioChannelSet::ambisonic (2), AudioChannelSet::ambisonic (2), true },
        LayoutCase { "ThirdOrder", AudioChannelSet::ambisonic (3), AudioChannelSet::ambisonic (3), true },
        LayoutCase { "Stereo", AudioChannelSet::stereo(), AudioChannelSet::stereo(), false },
        LayoutCase { "Mono", AudioChannelSet::mono(), AudioChannelSet::mono(), false },
        LayoutCase { "FourthOrder", AudioChannelSet::ambisonic (4), AudioChannelSet::ambisonic (4), false },
        LayoutCase { "FirstInThirdOut", AudioChannelSet::ambisonic (1), AudioChannelSet::ambisonic (3), false },
        LayoutCase { "ThirdInFirstOut", AudioChannelSet::ambisonic (3), AudioChannelSet::ambisonic (1), false },
        LayoutCase { "SecondInThirdOut", AudioChannelSet::ambisonic (2), AudioChannelSet::ambisonic (3), false },
        LayoutCase { "ThirdInSecondOut", AudioChannelSet::ambisonic (3), AudioChannelSet::ambisonic (2), false },
        LayoutCase { "StereoInThirdOut", AudioChannelSet::stereo(), AudioChannelSet::ambisonic (3), false },
        LayoutCase { "ThirdInStereoOut", AudioChannelSet::ambisonic (3), AudioChannelSet::stereo(), false }),
    [] (const auto& testCase) { return std::string (testCase.param.title); });

TEST (Vst3Host, ShowsTheTenParametersInTableOrderBesideTheBindingsBypass)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto parameters = pluginParameters (*instance);
    // Fatal, because the loop below indexes the table with the position of the host's parameter.
    ASSERT_EQ (parameters.size(), parameterTable().size());

    for (std::size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (128), parameterTable()[i].name) << "parameter " << i;

    EXPECT_EQ (instance->getParameters().size(), 11) << "ten of the plug-in's and the binding's bypass";
}

// The test parameter is a row's index in parameterTable(), not the row itself.
class Vst3HostParameters : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P (Vst3HostParameters, ShowsTheLabelDefaultRangeAndValueTextsOfTheTable)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto& row = parameterTable()[GetParam()];
    auto* parameter = findParameter (*instance, row);
    ASSERT_NE (parameter, nullptr) << row.name;

    EXPECT_EQ (parameter->getLabel(), row.label);
    EXPECT_TRUE (parameter->isAutomatable());
    // The table holds plain units and the host normalised ones: a Threshold of -25 dB lies 65 dB
    // above -90 in a range of 90, so 0.7222 is expected.
    EXPECT_NEAR (parameter->getDefaultValue(), row.normalisedFor (row.defaultValue), 1.0e-6f);
    EXPECT_NEAR (parameter->getValue(), row.normalisedFor (row.defaultValue), 1.0e-6f);
    EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 128), row.defaultText);
    EXPECT_EQ (parameter->getText (0.0f, 128), row.textFor (row.start));
    EXPECT_EQ (parameter->getText (1.0f, 128), row.textFor (row.end));

    // One step above the start shows the step itself.
    const auto oneStepUp = row.start + row.step;
    // For Ratio this is 1.0 + 0.1, sent as 0.1 / 19 = 0.00526 and expected back as "1.1".
    EXPECT_EQ (parameter->getText (row.normalisedFor (oneStepUp), 128), row.textFor (oneStepUp));

    if (row.isSwitch)
    {
        EXPECT_EQ (parameter->getNumSteps(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, Vst3HostParameters, ::testing::Range<std::size_t> (0, 10),
                          [] (const auto& testCase) {
                              return juce::String (parameterTable()[testCase.param].name).removeCharacters (" ").toStdString();
                          });

TEST (Vst3Host, RestoresTheSavedStateIntoAFreshInstanceWithTheSameValues)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);

    // A value away from the default for every parameter, on its step.
    const float positions[] = { 0.25f, 0.8f, 0.37f, 0.61f, 0.9f, 0.15f, 0.52f, 0.33f, 0.71f, 1.0f };
    // Built from the table and not read from the plug-in, so a wrong text in the original cannot
    // become the expectation.
    std::vector<juce::String> expectedTexts;

    // Row i takes positions[i], so a new row needs a new entry there.
    for (std::size_t i = 0; i < parameterTable().size(); ++i)
    {
        const auto& row = parameterTable()[i];
        auto* parameter = findParameter (*original, row);
        ASSERT_NE (parameter, nullptr);
        // Snapped first, then normalised again: 0.52 for Ratio is 10.88, becomes 10.9 and is sent
        // as 9.9 / 19 = 0.52105. The two instances are then compared on a value the step allows.
        const auto normalised = row.normalisedFor (row.valueFor (positions[i]));
        parameter->setValueNotifyingHost (normalised);
        expectedTexts.push_back (row.textFor (row.valueFor (positions[i])));
    }

    juce::MemoryBlock saved;
    original->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    // Lets updates that travel as messages arrive before the values are read.
    runMessageLoop (20);

    for (std::size_t i = 0; i < parameterTable().size(); ++i)
    {
        const auto& row = parameterTable()[i];
        // Not checked for null: the first loop already found every row in this instance.
        auto* before = findParameter (*original, row);
        auto* after = findParameter (*restored, row);
        ASSERT_NE (after, nullptr);
        // The value is compared as the host holds it, the text as a user reads it.
        EXPECT_NEAR (after->getValue(), before->getValue(), 1.0e-5f) << row.name;
        EXPECT_EQ (after->getText (after->getValue(), 128), expectedTexts[i]) << row.name;
    }
}

// A host sends a parameter a NaN, both ways the format lets it: to the controller
// (setParamNormalized, which the framework's host calls on the message thread) and to the
// processor (the next block's parameter changes). The plug-in keeps the value: the sound goes on
// and the saved state restores the value it had.
TEST (Vst3Host, KeepsEachParameterWhenTheHostSendsItANaN)
{
    for (const auto& row : parameterTable())
    {
        SCOPED_TRACE (row.name);
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
        auto* parameter = findParameter (*instance, row);
        ASSERT_NE (parameter, nullptr);

        juce::AudioBuffer<float> block (16, 512);
        juce::MidiBuffer midi;
        juce::Random random (5);
        const auto process = [&] {
            for (int ch = 0; ch < 16; ++ch)
                for (int i = 0; i < 512; ++i)
                    block.setSample (ch, i, random.nextFloat() - 0.5f);
            instance->processBlock (block, midi);
        };

        const auto kept = row.normalisedFor (row.valueFor (row.isSwitch ? 1.0f : 0.3f));
        parameter->setValue (kept);
        process();
        runMessageLoop (20);

        parameter->setValue (std::numeric_limits<float>::quiet_NaN());
        for (int b = 0; b < 4; ++b)
            process();
        runMessageLoop (20);

        EXPECT_GT (block.getRMSLevel (0, 0, 512), 0.0f);
        EXPECT_TRUE (std::isfinite (block.getRMSLevel (0, 0, 512)));

        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        auto restored = createInstance();
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        runMessageLoop (20);
        EXPECT_NEAR (findParameter (*restored, row)->getValue(), kept, 1.0e-5f);
    }
}
