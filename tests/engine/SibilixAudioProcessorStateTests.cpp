/*
 * Checks the processor's parameters against a fixed table, and checks that saved states restore
 * them without letting a bad value in. Most tests move the parameters off their defaults, restore
 * a saved or hand-built state, and compare the plain values with those noted before. A state is a
 * binary block of magic, length, XML text and a closing zero, so the tests damage each of these
 * layers in turn. One test also renders audio, to show that a refused value leaves no trace in the
 * output. The last test feeds in thousands of random states and asks only for finite values within
 * range.
 */
#include "engine/ParameterTable.h"
#include "host/PluginFactory.h"
#include "support/CommaDecimalLocale.h"
#include "support/ProcessorFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace
{
// One parameter as a host sees it. The numbers are plain values in the parameter's own unit, not
// normalised ones, and defaultText is how the default reads without its label.
struct ParameterRow
{
    const char* id;
    const char* name;
    float start, end, step, defaultValue;
    const char* label;
    const char* defaultText;
};

// Written out here rather than taken from ParameterTable.h: hosts keep these ids and values
// in their projects, so the table the processor is built from is checked against them.
const std::vector<ParameterRow> expectedParameters {
    { "virtualMicAzimuth", "Virtual Mic Azimuth", -180.0f, 180.0f, 0.1f, 0.0f, "deg", "0.0" },
    { "virtualMicElevation", "Virtual Mic Elevation", -90.0f, 90.0f, 0.1f, 0.0f, "deg", "0.0" },
    { "virtualMicFocus", "Virtual Mic Focus", 0.0f, 100.0f, 1.0f, 0.0f, "%", "0" },
    { "bandCentre", "Band Centre Frequency", 1000.0f, 14000.0f, 1.0f, 5000.0f, "Hz", "5000" },
    { "bandWidth", "Band Width", 0.1f, 3.0f, 0.1f, 1.0f, "Octaves", "1.0" },
    { "threshold", "Threshold", -90.0f, 0.0f, 0.1f, -25.0f, "dB", "-25.0" },
    { "ratio", "Ratio", 1.0f, 20.0f, 0.1f, 4.0f, " : 1", "4.0" },
    { "attackTime", "Attack Time", 5.0f, 250.0f, 0.1f, 40.0f, "ms", "40.0" },
    { "releaseTime", "Release Time", 5.0f, 250.0f, 0.1f, 40.0f, "ms", "40.0" },
    { "monitorBand", "Monitor", 0.0f, 1.0f, 1.0f, 0.0f, "", "Off" },
};

// Overwrites the length field, bytes 4 to 7, lowest byte first, and leaves the text as it was. A
// length of 1 << 30 is written as 00 00 00 40. The block is taken by value, so the caller's copy
// keeps its true length; it must hold at least 8 bytes.
juce::MemoryBlock withLength (juce::MemoryBlock block, juce::uint32 length)
{
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<juce::uint8> ((length >> (8 * i)) & 0xff);
    return block;
}
} // namespace

class SibilixAudioProcessorState : public ProcessorFixture
{
protected:
    // Gives each parameter a legal value other than its default, so a test can tell "kept" from
    // "reset to default". Other tests rely on some of these numbers, such as threshold at -40,
    // ratio at 10 and Monitor on; change them together.
    void changeEveryParameter()
    {
        setPlainValue (ParameterIds::virtualMicAzimuth, 45.0f);
        setPlainValue (ParameterIds::virtualMicElevation, -30.0f);
        setPlainValue (ParameterIds::virtualMicFocus, 75.0f);
        setPlainValue (ParameterIds::bandCentre, 8000.0f);
        setPlainValue (ParameterIds::bandWidth, 2.0f);
        setPlainValue (ParameterIds::threshold, -40.0f);
        setPlainValue (ParameterIds::ratio, 10.0f);
        setPlainValue (ParameterIds::attackTime, 5.0f);
        setPlainValue (ParameterIds::releaseTime, 200.0f);
        setPlainValue (ParameterIds::monitorBand, 1.0f);
    }

    // Plain values in table order, so an index here is a row of expectedParameters: index 3 is
    // bandCentre.
    std::vector<float> allValues()
    {
        std::vector<float> values;
        for (const auto& row : expectedParameters)
            values.push_back (plainValue (row.id));
        return values;
    }

    // The check for input whose exact result is not predicted. A NaN fails all three expectations,
    // since it compares false with both ends of the range.
    void expectEveryValueFiniteAndInRange()
    {
        for (const auto& row : expectedParameters)
        {
            const auto v = plainValue (row.id);
            EXPECT_TRUE (std::isfinite (v)) << row.id;
            EXPECT_GE (v, row.start) << row.id;
            EXPECT_LE (v, row.end) << row.id;
        }
    }
};

TEST_F (SibilixAudioProcessorState, ExposesTheTenParametersInTableOrder)
{
    const auto& params = processor->getParameters();
    // Stops the test on a wrong count, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ (params.size(), (int) expectedParameters.size());

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& row = expectedParameters[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, row.start);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.end);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().skew, 1.0f);
        // getDefaultValue is normalised, so it is converted back before comparing. For bandCentre,
        // 5000 Hz is (5000 - 1000) / 13000, about 0.308, on the normalised scale.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue) << row.id;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), row.defaultText) << row.id;
        EXPECT_FLOAT_EQ (plainValue (row.id), row.defaultValue);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        // Compared as a std::string, because comparing two character pointers would compare
        // addresses instead of text.
        if (std::string (row.id) != ParameterIds::monitorBand)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr) << row.id;
            EXPECT_FLOAT_EQ (p->getNormalisableRange().interval, row.step) << row.id;
        }
        else
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
        }
    }
}

TEST_F (SibilixAudioProcessorState, MonitorReadsZeroWhenOffAndOneWhenOn)
{
    EXPECT_EQ (plainValue (ParameterIds::monitorBand), 0.0f);
    setPlainValue (ParameterIds::monitorBand, 1.0f);
    EXPECT_EQ (plainValue (ParameterIds::monitorBand), 1.0f);
}

TEST_F (SibilixAudioProcessorState, MonitorsNormalisedValueIsExactlyZeroOrOneEvenAfterARestore)
{
    auto& monitor = static_cast<juce::AudioProcessorParameter&> (parameter (ParameterIds::monitorBand));

    struct Case
    {
        float set, read;
    };
    // The switch point is 0.5, which itself counts as on, while 0.49 is off. Both the normalised
    // and the plain value must land on exactly 0 or 1.
    for (const auto& c : { Case { 0.3f, 0.0f }, Case { 0.7f, 1.0f }, Case { 0.5f, 1.0f }, Case { 0.49f, 0.0f } })
    {
        monitor.setValueNotifyingHost (c.set);
        EXPECT_EQ (monitor.getValue(), c.read) << c.set;
        EXPECT_EQ (plainValue (ParameterIds::monitorBand), c.read) << c.set;
    }

    // A host saves with a stray value on the off side, strays again, and restores.
    monitor.setValueNotifyingHost (0.3f);
    const auto saved = saveState();
    // 0.3 and 0.41 both mean off, so the plain value is 0 before and after the restore. Only the
    // normalised value could still show a leftover, which is why it is the one checked.
    monitor.setValueNotifyingHost (0.41f);
    restore (saved);
    EXPECT_EQ (monitor.getValue(), 0.0f);

    // The same on the on side: 0.9 and 0.6 both mean on, and the restore must end at exactly 1.
    monitor.setValueNotifyingHost (0.9f);
    const auto savedOn = saveState();
    monitor.setValueNotifyingHost (0.6f);
    restore (savedOn);
    EXPECT_EQ (monitor.getValue(), 1.0f);
}

TEST_F (SibilixAudioProcessorState, SavesMagicLengthSingleLineXmlAndATrailingZero)
{
    const auto block = saveState();
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // Guards the arithmetic and reads below: 4 bytes of magic, 4 of length and 1 closing zero make
    // 9, and the unsigned size - 9 would wrap round on a shorter block.
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The length counts the text alone. A block of 509 bytes would carry a length of 500.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SibilixParams");
    // Parameters still at their defaults are written too, so a fresh processor's state names all
    // ten.
    EXPECT_EQ (xml->getNumChildElements(), 10);

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        const auto id = child->getStringAttribute ("id");
        const auto row = std::find_if (expectedParameters.begin(), expectedParameters.end(),
                                       [&] (const ParameterRow& r) { return id == r.id; });
        // Must stop here when the id is unknown, since the next line reads through the iterator.
        ASSERT_NE (row, expectedParameters.end()) << id;
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), row->defaultValue) << id;
    }
}

TEST_F (SibilixAudioProcessorState, RestoringASavedStateBringsBackEveryValue)
{
    // Both states are taken before either is restored. Going back to the defaults first means the
    // second restore has real work to do in every parameter.
    const auto defaults = saveState();
    changeEveryParameter();
    const auto changed = allValues();
    const auto changedState = saveState();

    restore (defaults);
    for (const auto& row : expectedParameters)
        EXPECT_FLOAT_EQ (plainValue (row.id), row.defaultValue) << row.id;

    restore (changedState);
    // Exact equality, not nearly equal: the decimal text in the state must give back the same
    // float that was saved.
    EXPECT_EQ (allValues(), changed);
}

TEST_F (SibilixAudioProcessorState, RoundTripsFractionalValuesUnderACommaDecimalNumberLocale)
{
    const CommaDecimalLocale comma;
    // Without the locale in force the test would pass while proving nothing, so failing to set it
    // ends the test.
    ASSERT_TRUE (comma.isSet()) << comma.problem();

    changeEveryParameter();
    // Fractions are what a comma locale breaks: a reader that follows it stops at the point, so
    // "-40.3" would come back as -40.
    setPlainValue (ParameterIds::threshold, -40.3f);
    setPlainValue (ParameterIds::bandCentre, 7000.0f); // written "7000.0"
    setPlainValue (ParameterIds::bandWidth, 2.3f);
    setPlainValue (ParameterIds::virtualMicAzimuth, -123.4f);
    setPlainValue (ParameterIds::attackTime, 12.5f);
    const auto saved = allValues();
    const auto state = saveState();

    // Skips the 8 header bytes and leaves out the closing zero. No tag or id contains a comma, so
    // one found anywhere in the text would come from a number.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9);
    EXPECT_TRUE (text.contains ("value=\"7000.0\"")) << text;
    EXPECT_FALSE (text.contains (",")) << text;

    // Back to the defaults, so that values simply left in place cannot pass for restored ones.
    for (const auto& row : parameterTable)
        setPlainValue (row.id, row.defaultValue);

    restore (state);
    EXPECT_EQ (allValues(), saved);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::threshold), -40.3f);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::bandCentre), 7000.0f);
}

TEST_F (SibilixAudioProcessorState, AcceptsTheRootTagInAnyLetterCase)
{
    // Each restore uses a different ratio, and neither is the default of 4. The second check
    // therefore cannot pass on what the first one left behind.
    restoreXml (R"(<sibilixparams><PARAM id="ratio" value="8"/></sibilixparams>)");
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::ratio), 8.0f);
    restoreXml (R"(<SIBILIXPARAMS><PARAM id="ratio" value="2"/></SIBILIXPARAMS>)");
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::ratio), 2.0f);
}

TEST_F (SibilixAudioProcessorState, IgnoresDataThatIsNotOneOfItsStates)
{
    // Starting away from the defaults catches two mistakes at once: taking values from a bad
    // state, and falling back to defaults when refusing one.
    changeEveryParameter();
    const auto before = allValues();
    const auto valid = saveState();

    juce::MemoryBlock otherMagic (valid);
    static_cast<char*> (otherMagic.getData())[0] = 'X';

    // Packed with the framework's own function, so the magic and length are right and only the
    // root tag can be the reason for refusal.
    juce::MemoryBlock otherRoot;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (R"(<OtherParams><PARAM id="ratio" value="2"/></OtherParams>)"), otherRoot);

    // "eight bytes" is a whole header with no text after it. 0x80000000 sets the top bit, so the
    // length is negative when read as a signed int. In the last case the length 5 matches "hello",
    // so the header holds and the refusal falls to the XML parser.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "another magic", otherMagic },
        { "length zero", withLength (valid, 0) },
        { "negative length", withLength (valid, 0x80000000u) },
        { "another root tag", otherRoot },
        { "text that is not xml", [] { juce::MemoryBlock b; b.append ("VC2!\x05\0\0\0hello\0", 14); return b; }() },
    };

    for (const auto& [name, data] : cases)
    {
        restore (data);
        EXPECT_EQ (allValues(), before) << name;
    }
}

TEST_F (SibilixAudioProcessorState, ALengthBeyondTheDataIsCutToTheData)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (R"(<SibilixParams><PARAM id="threshold" value="-60"/></SibilixParams>)"), block);
    // With the zero gone and the length claiming 1 << 30 bytes, only the block's own size tells
    // the reader where the text ends.
    block.setSize (block.getSize() - 1); // no trailing zero either
    restore (withLength (block, 1u << 30));
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::threshold), -60.0f);
}

TEST_F (SibilixAudioProcessorState, APartialStateChangesOnlyTheParametersItNames)
{
    changeEveryParameter();
    auto expected = allValues();
    restoreXml (R"(<SibilixParams><PARAM id="bandCentre" value="6500"/><PARAM id="unknown" value="3"/></SibilixParams>)");
    // Index 3 is bandCentre in table order. Parameters the state leaves out keep their current
    // values rather than their defaults, and the unknown id has no effect on the ten.
    expected[3] = 6500.0f;
    EXPECT_EQ (allValues(), expected);
}

TEST_F (SibilixAudioProcessorState, ValuesThatAreNotFiniteNumbersNeverReachAParameter)
{
    changeEveryParameter();
    const auto before = allValues();

    // Text with no number in it must not count as 0, which for ratio would be pulled up to its
    // lowest value, 1. "12-3" begins with a legal ratio, so reading only its front would change
    // the parameter to 12. "1e999" is written as a number but overflows to infinity.
    for (const auto* value : { "nan", "NaN", "inf", "-inf", "1e999", "abc", "", "  ", "12-3", "0x" })
    {
        restoreXml (juce::String (R"(<SibilixParams><PARAM id="ratio" value=")") + value + R"("/></SibilixParams>)");
        EXPECT_EQ (allValues(), before) << "value \"" << value << "\"";
    }
}

// A host hands a parameter something that is not a finite number: normalised through either
// entry, or as text it converts first. Every parameter keeps its value, the next saved state holds
// that value, and the output is the output of a run that never saw it, the legal value that
// follows included.
TEST_F (SibilixAudioProcessorState, KeepsEveryParameterAndTheOutputAsTheyWereWhenHandedANonNumber)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // One way of handing over a bad value, with a label for the failure message. There are 14:
    // three values through two entries each, and eight texts.
    struct Hand
    {
        std::string name;
        std::function<void (juce::RangedAudioParameter&)> give;
    };
    std::vector<Hand> hands;
    for (const auto value : { nan, inf, -inf })
    {
        hands.push_back ({ "setValue (" + std::to_string (value) + ")", [value] (auto& p) { p.setValue (value); } });
        hands.push_back ({ "setValueNotifyingHost (" + std::to_string (value) + ")",
                           [value] (auto& p) { p.setValueNotifyingHost (value); } });
    }
    // "1e39" fits a double but is beyond the largest float, about 3.4e38, so it turns infinite
    // only on conversion to float.
    for (const auto* text : { "nan", "NaN", "inf", "-inf", "1e39", "abc", "", "-" })
        hands.push_back ({ std::string ("text \"") + text + "\"",
                           [text] (auto& p) { p.setValueNotifyingHost (p.getValueForText (text)); } });

    // Every parameter away from its default (Monitor on), blocks 0 and 1, the hand (or nothing),
    // blocks 2 and 3, a legal value, blocks 4 and 5.
    const auto render = [] (SibilixAudioProcessor& p, const char* id, const std::function<void()>& betweenBlocks) {
        // 0.3 is a normalised value, so each parameter lands at a different point of its own
        // range; threshold becomes -90 + 0.3 * 90 = -63 dB.
        for (const auto& row : expectedParameters)
        {
            auto& parameter = *p.parameters.getParameter (row.id);
            parameter.setValueNotifyingHost (juce::String (row.id) == ParameterIds::monitorBand ? 1.0f : 0.3f);
        }
        p.prepareToPlay (48000.0, 256);
        // The generator starts afresh in every call, so all runs get identical noise. Comparing
        // outputs sample by sample depends on this.
        std::mt19937 random (9);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        juce::AudioBuffer<float> audio (16, 6 * 256);
        for (int ch = 0; ch < 16; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, uniform (random));

        juce::MidiBuffer midi;
        for (int b = 0; b < 6; ++b)
        {
            if (b == 2)
                betweenBlocks();
            if (b == 4)
                p.parameters.getParameter (id)->setValueNotifyingHost (0.7f);
            // The block is a view into audio, not a copy: processing overwrites the noise in
            // place, and the returned buffer holds the output of all six blocks.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 16, b * 256, 256);
            p.processBlock (block, midi);
        }
        return audio;
    };

    for (const auto& row : expectedParameters)
    {
        // One reference for each parameter, because the legal value set before block 4 goes to the
        // parameter under test and changes the output from there on.
        auto reference = createProcessorAsPluginWrapper();
        const auto expected = render (*dynamic_cast<SibilixAudioProcessor*> (reference.get()), row.id, [] {});

        for (const auto& hand : hands)
        {
            SCOPED_TRACE (std::string (row.id) + ", " + hand.name);
            // Every hand gets a new processor, so no filter or detector memory carries over from
            // the last one. It replaces the fixture's processor because the helpers used between
            // the blocks must act on the one being rendered.
            processor = std::unique_ptr<SibilixAudioProcessor> (
                dynamic_cast<SibilixAudioProcessor*> (createProcessorAsPluginWrapper().release()));

            const auto actual = render (*processor, row.id, [&] {
                // Read just before the hand, so the exact comparisons below show what the hand
                // alone did.
                const auto before = parameter (row.id).getValue();
                const auto plainBefore = plainValue (row.id);
                hand.give (parameter (row.id));

                EXPECT_EQ (parameter (row.id).getValue(), before);
                EXPECT_EQ (plainValue (row.id), plainBefore);

                // Saving happens between two blocks here but not in the reference run, so equal
                // outputs also show that saving leaves the audio alone.
                const auto state = saveState();
                const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
                // A failure here leaves only this lambda; the render still finishes and its output
                // is still compared.
                ASSERT_NE (xml, nullptr);
                const auto saved = xml->getChildByAttribute ("id", row.id)->getStringAttribute ("value");
                EXPECT_EQ (saved.getFloatValue(), plainBefore) << saved;
                EXPECT_FALSE (saved.containsIgnoreCase ("nan") || saved.containsIgnoreCase ("inf")) << saved;
            });

            // Counts differing samples and reports one number, where an expectation per sample
            // could print up to 16 * 1536 failures.
            auto mismatches = 0;
            for (int ch = 0; ch < 16; ++ch)
                for (int i = 0; i < actual.getNumSamples(); ++i)
                    mismatches += actual.getSample (ch, i) != expected.getSample (ch, i) ? 1 : 0;
            EXPECT_EQ (mismatches, 0);
        }
    }
}

// Text that reads as a number (what follows it is ignored, as hosts append the unit) converts as
// the framework's own parameters convert it; so do the toggle's words.
TEST_F (SibilixAudioProcessorState, ConvertsTextThatReadsAsANumberAsTheFrameworkDoes)
{
    // The expected answers come from a plain JUCE parameter with the same range and default, not
    // from numbers written here. A custom conversion in the processor must agree with it exactly.
    for (const auto& row : expectedParameters)
    {
        std::unique_ptr<juce::RangedAudioParameter> framework;
        if (juce::String (row.id) == ParameterIds::monitorBand)
            framework = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { row.id, 0 }, row.name, false);
        else
            framework = std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { row.id, 0 }, row.name, juce::NormalisableRange<float> { row.start, row.end, row.step },
                row.defaultValue);

        const auto isToggle = juce::String (row.id) == ParameterIds::monitorBand;
        // getValueForText returns a normalised value, so the same text means different things per
        // row: "5000 Hz" is about 0.308 for bandCentre but the upper end for threshold. "99999"
        // and "-1e9" lie outside every range and test the limits.
        std::vector<const char*> texts { "0", "1", "-12.5", " 7.25", "5000 Hz", "1e3", "+0.5", ".5", "250 ms", "99999", "-1e9" };
        if (isToggle)
            texts.insert (texts.end(), { "on", "Off", "YES", "no", "true", "False" });

        for (const auto* text : texts)
        {
            EXPECT_EQ (parameter (row.id).getValueForText (text), framework->getValueForText (text))
                << row.id << ", text \"" << text << "\"";
        }
    }
}

TEST_F (SibilixAudioProcessorState, AParameterNamedTwiceTakesItsLastEntryAndNeverANonNumber)
{
    // entries goes between the root tags, and expected is the plain value that parameter id must
    // hold after the restore.
    struct Case
    {
        const char* entries;
        const char* id;
        float expected;
    };
    // The last entry for an id decides alone. If it is not a number, the parameter keeps its
    // current value and earlier valid entries do not step in: -50 followed by nan leaves -40. The
    // OTHER row shows that an entry counts by its id whatever its tag, since its inf also
    // overrules the -50 before it.
    const Case cases[] = {
        // changeEveryParameter leaves threshold at -40 and Monitor on.
        { R"(<PARAM id="threshold" value="-50"/><PARAM id="threshold" value="nan"/>)", ParameterIds::threshold, -40.0f },
        { R"(<PARAM id="threshold" value="nan"/><PARAM id="threshold" value="-50"/>)", ParameterIds::threshold, -50.0f },
        { R"(<PARAM id="threshold" value="-50"/><PARAM id="threshold" value="-60"/>)", ParameterIds::threshold, -60.0f },
        { R"(<PARAM id="threshold" value="-50"/><OTHER id="threshold" value="inf"/>)", ParameterIds::threshold, -40.0f },
        { R"(<PARAM id="monitorBand" value="0"/><PARAM id="monitorBand" value="nan"/>)", ParameterIds::monitorBand, 1.0f },
        { R"(<PARAM id="monitorBand" value="nan"/><PARAM id="monitorBand" value="0"/>)", ParameterIds::monitorBand, 0.0f },
        { R"(<PARAM id="monitorBand" value="nan"/><PARAM id="monitorBand" value="0"/><PARAM id="monitorBand" value="nan"/>)", ParameterIds::monitorBand, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entries);
        // Repeated for each case, because the expected "kept" values are the ones set here and the
        // case before may have moved them.
        changeEveryParameter();
        restoreXml (juce::String ("<SibilixParams>") + c.entries + "</SibilixParams>");

        EXPECT_EQ (plainValue (c.id), c.expected);
        // The normalised and plain values must tell the same story; -50 dB, for example, is 40 /
        // 90, about 0.444.
        EXPECT_EQ (parameter (c.id).getValue(), parameter (c.id).convertTo0to1 (c.expected));
        expectEveryValueFiniteAndInRange();

        // Saved again, each parameter has one entry and it holds the value in use.
        const auto state = saveState();
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        // Ten entries again means that the duplicates and the OTHER element did not survive into
        // the new state.
        EXPECT_EQ (xml->getNumChildElements(), 10);
        EXPECT_EQ (xml->getChildByAttribute ("id", c.id)->getDoubleAttribute ("value"), c.expected);
    }
}

TEST_F (SibilixAudioProcessorState, KeepsTheFrameworkAnswersForMissingAndOutOfRangeValues)
{
    changeEveryParameter();
    // An entry with no value attribute takes the default, so ratio goes from 10 back to 4, whereas
    // an empty value leaves the parameter alone. Numbers out of range move to the nearest end, and
    // spaces around a number are accepted.
    restoreXml (R"(<SibilixParams><PARAM id="ratio"/><PARAM id="threshold" value="-1e9"/><PARAM id="bandCentre" value="99999"/><PARAM id="attackTime" value=" 12.5 "/></SibilixParams>)");
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::ratio), 4.0f);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::threshold), -90.0f);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::bandCentre), 14000.0f);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::attackTime), 12.5f);
}

TEST_F (SibilixAudioProcessorState, SurvivesThousandsOfRandomAndMutatedStates)
{
    // Called once only: whatever a round manages to change stays in place for the rounds after it,
    // so the restores also meet many different starting values.
    changeEveryParameter();
    const auto valid = saveState();
    std::mt19937 random (20261226u); // fixed start value: the same states every run
    std::uniform_int_distribution<int> byte (0, 255);

    // A mix of text that must be refused and numbers that must be brought into range. -200 lies
    // below the start of every range, while 5 is legal for some parameters and too low for
    // bandCentre.
    const char* garbageValues[] = { "nan", "inf", "-inf", "1e40", "-1e40", "zz", "", "5", "-200", "1,5" };

    // Five kinds of damage take turns, which gives each of them 600 rounds.
    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock data;
        switch (round % 5)
        {
            case 0: // random bytes, sometimes with the right magic
            {
                // 0 to 63 bytes, so empty blocks and blocks shorter than the header both occur.
                const auto size = (size_t) (random() % 64);
                data.setSize (size);
                for (size_t i = 0; i < size; ++i)
                    static_cast<juce::uint8*> (data.getData())[i] = (juce::uint8) byte (random);
                // The size check keeps the copy inside the block. With the right magic in place,
                // the random bytes after it are read as a length and text instead of being turned
                // away at once.
                if (size >= 4 && random() % 2 == 0)
                    std::memcpy (data.getData(), "VC2!", 4);
                break;
            }
            case 1: // truncated
                // Keeps from 0 bytes up to all but one, never the whole state. Losing just the
                // last byte drops only the closing zero.
                data = juce::MemoryBlock (valid.getData(), random() % valid.getSize());
                break;
            case 2: // mutated bytes
            {
                data = valid;
                // The limit is drawn anew before each pass. At least one byte changes and at most
                // eight, and the same position may be hit twice.
                for (int k = 0; k < 1 + (int) (random() % 8); ++k)
                    static_cast<juce::uint8*> (data.getData())[random() % data.getSize()] = (juce::uint8) byte (random);
                break;
            }
            case 3: // huge length field
                // The fixed bit makes the length at least 65536, far more than the state holds.
                // The random top bit also makes it negative, read as a signed int, in about half
                // of these rounds.
                data = withLength (valid, (juce::uint32) random() | 0x10000u);
                break;
            default: // well-formed XML with hostile values
            {
                juce::String xml ("<SibilixParams>");
                // Each parameter is named about half the time, so most of these states are partial
                // and one may even be an empty root. The text stays well-formed, so parsing
                // succeeds and the values themselves are what is tested.
                for (const auto& row : expectedParameters)
                    if (random() % 2)
                        xml << "<PARAM id=\"" << row.id << "\" value=\"" << garbageValues[random() % std::size (garbageValues)] << "\"/>";
                xml << "</SibilixParams>";
                juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), data);
                break;
            }
        }

        restore (data);
        expectEveryValueFiniteAndInRange();
        // The checks above record failures without stopping. Ending at the first bad round names
        // the one that did the damage, before later rounds restore over it.
        if (HasFailure())
            FAIL() << "round " << round;
    }
}
