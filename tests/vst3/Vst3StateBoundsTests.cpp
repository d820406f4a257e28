// Saved states far beyond anything the plug-in writes, handed to the built bundle's component as
// a host hands it a damaged project. Each would crash, stall or bloat the host in the
// framework's parser or in every later save; the plug-in refuses them unparsed and keeps its
// values, and a state just inside every bound still loads. The states are built here, not kept.
#include "Vst3Host.h"
#include "engine/StateSanitiser.h"

#include <gtest/gtest.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/funknown.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <functional>
#include <string>

using namespace sibilix::vst3;

namespace
{
const std::string header = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Every state sets the threshold, so that a state that loads shows in the next save.
const std::string thresholdEntry = R"(<PARAM id="threshold" value="-60.0"/>)";

// Doubles what it has, so that 100 MB take a few dozen copies under the sanitizers too.
std::string repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t) times);
    result = text;
    while (result.size() * 2 <= text.size() * (size_t) times)
        result += result;
    result.append (result, 0, text.size() * (size_t) times - result.size());
    return times > 0 ? result : std::string();
}

// Elements nested to the given depth below the root.
std::string nested (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); }

std::string attributes (int count, int first = 0)
{
    std::string result;
    for (int i = first; i < first + count; ++i)
        result += " a" + std::to_string (i) + "=\"\"";
    return result;
}

std::string state (const std::string& rootAttributes, const std::string& children)
{
    std::string result;
    result.reserve (header.size() + rootAttributes.size() + thresholdEntry.size() + children.size() + 40);
    result.append (header).append ("<SibilixParams").append (rootAttributes).append (">");
    result.append (thresholdEntry).append (children).append ("</SibilixParams>");
    return result;
}

// The plug-in's data around an XML text, as the plug-in writes it, then the wrapper's trailer.
juce::MemoryBlock componentBytes (const std::string& xml, const juce::MemoryBlock& trailer)
{
    juce::MemoryBlock bytes;
    bytes.ensureSize (xml.size() + 9 + trailer.getSize());
    juce::MemoryOutputStream out (bytes, false);
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    out.write (trailer.getData(), trailer.getSize());
    out.flush();
    bytes.setSize (out.getDataSize());
    return bytes;
}

using Sanitiser = StateSanitiser;

// A state with every count and its size at their bounds, each raised by the
// extra asked: the root and the threshold entry with its two attributes count too, and the rest
// is nesting, empty siblings, the root's attributes and padding in its last one.
std::string atEveryBound (int extraDepth = 0, int extraElements = 0, int extraAttributes = 0, int extraBytes = 0)
{
    const auto depth = Sanitiser::maxDepth - 1 + extraDepth; // below the root
    const auto siblings = Sanitiser::maxElements - 2 - depth + extraElements;
    const auto rootAttributes = attributes (Sanitiser::maxAttributes - 3 + extraAttributes);
    const auto children = nested (depth) + repeated ("<b/>", siblings);
    auto xml = state (rootAttributes + " pad=\"\"", children);

    // Padding inside the last attribute takes the plug-in's data to its bound, plus the bytes asked.
    const auto padding = (int) Sanitiser::maxStateBytes - (int) xml.size() - 9 + extraBytes;
    EXPECT_GE (padding, 0) << "the bounds leave no room for padding";
    xml.insert (xml.find (" pad=\"\"") + 6, (size_t) std::max (0, padding), 'p');
    return xml;
}

struct HostileState
{
    const char* name;
    std::function<std::string()> xml;
};

std::string entityBomb()
{
    // A document type whose entity holds elements: each reference adds a hundred of them.
    return header + R"(<!DOCTYPE SibilixParams [<!ENTITY e ")" + repeated ("<u/>", 100) + R"(">]>)"
           + "<SibilixParams>" + thresholdEntry + repeated ("&e;", 10000) + "</SibilixParams>";
}

const HostileState hostileStates[] {
    // The framework's parser recurses once per level: 30,000 overflow the stack, 20,000 take
    // seconds to load and to save again.
    { "Nested30000Deep", [] { return state ("", nested (30000)); } },
    { "Nested20000Deep", [] { return state ("", nested (20000)); } },
    // Saving an element costs the square of its attributes.
    { "Attributes40000", [] { return state (attributes (40000), ""); } },
    { "Attributes200000", [] { return state (attributes (200000), ""); } },
    { "UnknownChildren100MB", [] { return state ("", repeated ("<unknown/>", 10 * 1000 * 1000)); } },
    { "EntitiesExpandingToAMillionElements", entityBomb },
    // The parser reads an unknown entity to the next semicolon, past the quote that ends the
    // value: the nesting after it is markup to the parser, though it looks quoted.
    { "NestingBehindAnEntityThatSwallowsAQuote",
      [] { return header + R"(<SibilixParams a="&q" b='; ">)" + thresholdEntry + nested (30000) + "'></SibilixParams>"; } },
    // The parser steps over a broken character together with the quote after it.
    { "NestingBehindAQuoteABrokenCharacterSwallows",
      [] { return header + "<SibilixParams a=\"\xc2\" b=' \">" + thresholdEntry + nested (30000) + "'></SibilixParams>"; } },
    // The parser reads an overlong two-byte '<' or '>' as the character itself.
    { "NestingInOverlongCharacters", [] { return state ("", repeated ("\xc0\xbc"
                                                                      "a\xc0\xbe",
                                                                      30000)); } },
    // One beyond each bound, the rest as in the state just inside them.
    { "OneLevelTooDeep", [] { return atEveryBound (1); } },
    { "OneElementTooMany", [] { return atEveryBound (0, 1); } },
    { "OneAttributeTooMany", [] { return atEveryBound (0, 0, 1); } },
    { "OneByteTooLong", [] { return atEveryBound (0, 0, 0, 1); } },
};

void PrintTo (const HostileState& state, std::ostream* out) { *out << state.name; }

class Vst3StateBounds : public ::testing::TestWithParam<HostileState>
{
protected:
    void SetUp() override
    {
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
        before = savedComponentState (*instance);
        ASSERT_GT (before.getSize(), 9u);

        // The wrapper's trailer as it saved it: zero word, private data, size, magic.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
        ASSERT_NE (xml, nullptr);
        const auto pluginBytes = 8 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (before.getData(), 4)) + 1;
        ASSERT_LT (pluginBytes, before.getSize());
        trailer = { juce::addBytesToPointer (before.getData(), pluginBytes), before.getSize() - pluginBytes };
        ASSERT_NE (xml->getChildByAttribute ("id", "threshold"), nullptr);
        ASSERT_NE (xml->getChildByAttribute ("id", "threshold")->getDoubleAttribute ("value"), -60.0);
    }

    std::unique_ptr<juce::XmlElement> savedXml()
    {
        const auto saved = savedComponentState (*instance);
        return juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MemoryBlock before, trailer;
};
} // namespace

TEST_P (Vst3StateBounds, RefusesTheStateUnparsedAndKeepsEveryValueWithoutAnError)
{
    const auto bytes = componentBytes (GetParam().xml(), trailer);
    RecordProperty ("stateBytes", (int) std::min<size_t> (bytes.getSize(), INT32_MAX));

    EXPECT_EQ (restoreComponentState (*instance, bytes), Steinberg::kResultOk);
    // The next save is the one before, byte for byte: nothing of the state was kept.
    EXPECT_EQ (savedComponentState (*instance), before);
}

INSTANTIATE_TEST_SUITE_P (HostileStates, Vst3StateBounds, ::testing::ValuesIn (hostileStates),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST_F (Vst3StateBounds, LoadsAStateJustInsideEveryBoundAsBefore)
{
    const auto xml = atEveryBound();
    const auto bytes = componentBytes (xml, trailer);
    ASSERT_EQ (bytes.getSize() - trailer.getSize(), (size_t) StateSanitiser::maxStateBytes);

    EXPECT_EQ (restoreComponentState (*instance, bytes), Steinberg::kResultOk);
    const auto saved = savedXml();
    ASSERT_NE (saved, nullptr);
    ASSERT_NE (saved->getChildByAttribute ("id", "threshold"), nullptr);
    EXPECT_EQ (saved->getChildByAttribute ("id", "threshold")->getDoubleAttribute ("value"), -60.0);

    // As before, the tree is kept whole: the next save holds the state's other content too.
    const auto padStart = xml.find (" pad=\"") + 6;
    EXPECT_EQ ((size_t) saved->getStringAttribute ("pad").length(), xml.find ('"', padStart) - padStart);
    EXPECT_NE (saved->getChildByName ("a"), nullptr);
}
