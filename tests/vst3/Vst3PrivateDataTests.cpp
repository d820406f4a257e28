// The private data that the VST3 wrapper keeps in a trailer after the plug-in's own data: the
// wrapper writes one tree holding its bypass flag there, so only the two byte strings it writes
// are applied. Any other content, such as the damaged trees below that the framework's tree
// reader would follow into a crash, exhausted memory or a stall, is ignored, and the plug-in's
// own data still loads. Trailers are restored through the framework's host as a project is.
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sibilix::vst3;

namespace
{
constexpr char magic[] = "JUCEPrivateData";
constexpr size_t magicBytes = sizeof (magic) - 1, wordBytes = 8;

// A component state split where the wrapper joins it: the plug-in's data, then zero word, private
// data, its size and the magic.
struct Component
{
    juce::MemoryBlock plugin, privateData;

    static Component of (const juce::MemoryBlock& bytes)
    {
        Component result;
        const auto* data = static_cast<const char*> (bytes.getData());
        const auto size = bytes.getSize();
        if (size < magicBytes + 2 * wordBytes)
            return result;

        const auto privateBytes = (size_t) juce::ByteOrder::littleEndianInt64 (data + size - magicBytes - wordBytes);
        if (privateBytes > size - magicBytes - 2 * wordBytes)
            return result;

        const auto pluginBytes = size - magicBytes - 2 * wordBytes - privateBytes;
        result.plugin = { data, pluginBytes };
        result.privateData = { data + pluginBytes + wordBytes, privateBytes };
        return result;
    }

    juce::MemoryBlock joined() const
    {
        juce::MemoryOutputStream out;
        out << plugin;
        out.writeInt64 (0);
        out << privateData;
        out.writeInt64 ((juce::int64) privateData.getSize());
        out.write (magic, magicBytes);
        return out.getMemoryBlock();
    }
};

// Trees in the framework's binary form, written by hand where its writer would never write them.
juce::MemoryBlock tree (const std::function<void (juce::MemoryOutputStream&)>& body)
{
    juce::MemoryOutputStream out;
    out.writeString (magic);
    body (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock nestedTree (int depth)
{
    return tree ([depth] (auto& out) {
        for (int level = 0; level < depth; ++level)
        {
            out.writeCompressedInt (0); // no properties
            out.writeCompressedInt (1); // one child, which is the next level
            out.writeString ("t");
        }
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    });
}

// One "Bypass" property whose value the writer passes in, and no children.
juce::MemoryBlock bypassProperty (const std::function<void (juce::MemoryOutputStream&)>& value)
{
    return tree ([value] (auto& out) {
        out.writeCompressedInt (1);
        out.writeString ("Bypass");
        value (out);
        out.writeCompressedInt (0);
    });
}

constexpr char arrayMarker = 7;

struct HostileTrailer
{
    const char* name;
    std::function<juce::MemoryBlock()> privateData;
};

const HostileTrailer hostileTrailers[] {
    { "ATreeNested300000Deep", [] { return nestedTree (300000); } },
    { "ArraysNested200000Deep", [] {
         return bypassProperty ([] (auto& out) {
             for (int level = 0; level < 200000; ++level)
             {
                 out.writeCompressedInt (2); // the size field, which the reader ignores for arrays
                 out.writeByte (arrayMarker);
                 out.writeCompressedInt (1);
             }
             out.writeCompressedInt (0);
         });
     } },
    { "AnArrayDeclaringTwoBillionElements", [] {
         return bypassProperty ([] (auto& out) {
             out.writeCompressedInt (6);
             out.writeByte (arrayMarker);
             out.writeCompressedInt (0x7fffffff);
         });
     } },
    { "ATreeDeclaringTwoBillionProperties", [] { return tree ([] (auto& out) { out.writeCompressedInt (0x7fffffff); }); } },
    // A readable flag, but not in the form the wrapper writes it.
    { "TheFlagAsAnInteger", [] {
         juce::ValueTree flag (magic);
         flag.setProperty ("Bypass", 1, nullptr);
         juce::MemoryOutputStream out;
         flag.writeToStream (out);
         return out.getMemoryBlock();
     } },
};

void PrintTo (const HostileTrailer& trailer, std::ostream* out) { *out << trailer.name; }

class Vst3PrivateData : public ::testing::TestWithParam<HostileTrailer>
{
protected:
    void SetUp() override
    {
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
        bypass = instance->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        for (const auto& row : parameterTable())
            if (juce::String (row.id) == "threshold")
                threshold = findParameter (*instance, row);
        ASSERT_NE (threshold, nullptr);

        threshold->setValueNotifyingHost (savedValue);
        for (const auto on : { false, true })
        {
            bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
            saved[on] = Component::of (savedComponentState (*instance));
            ASSERT_GT (saved[on].plugin.getSize(), 9u);
            ASSERT_GT (saved[on].privateData.getSize(), 0u);
        }
        ASSERT_EQ (saved[false].plugin, saved[true].plugin);
        ASSERT_NE (saved[false].privateData, saved[true].privateData);
    }

    // Restores a state with the bypass flag first set as given and the threshold moved away.
    void restore (const Component& state, bool bypassBefore)
    {
        bypass->setValueNotifyingHost (bypassBefore ? 1.0f : 0.0f);
        threshold->setValueNotifyingHost (otherValue);
        ASSERT_NE (Component::of (savedComponentState (*instance)).plugin, saved[false].plugin);
        restoreThroughHost (*instance, state.joined());
    }

    static constexpr float savedValue = 0.2f, otherValue = 0.7f;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorParameter *bypass = nullptr, *threshold = nullptr;
    Component saved[2];
};
} // namespace

TEST_P (Vst3PrivateData, IgnoresATrailerTheWrapperNeverWritesAndStillLoadsThePluginsData)
{
    const auto privateData = GetParam().privateData();
    RecordProperty ("privateDataBytes", (int) privateData.getSize());

    for (const auto bypassBefore : { false, true })
    {
        restore ({ saved[false].plugin, privateData }, bypassBefore);

        // The flag stays as it was, and the plug-in's data came back whole.
        const auto after = Component::of (savedComponentState (*instance));
        EXPECT_EQ (after.privateData, saved[bypassBefore].privateData) << "bypass before: " << bypassBefore;
        EXPECT_EQ (after.plugin, saved[false].plugin) << "bypass before: " << bypassBefore;
    }
}

INSTANTIATE_TEST_SUITE_P (HostileTrailers, Vst3PrivateData, ::testing::ValuesIn (hostileTrailers),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST_F (Vst3PrivateData, RestoresTheBypassFlagAsSavedEachWay)
{
    for (const auto savedOn : { false, true })
    {
        restore (saved[savedOn], ! savedOn);

        const auto after = Component::of (savedComponentState (*instance));
        EXPECT_EQ (after.privateData, saved[savedOn].privateData) << "saved with bypass " << savedOn;
        EXPECT_EQ (after.plugin, saved[savedOn].plugin) << "saved with bypass " << savedOn;
        EXPECT_EQ (bypass->getValue() >= 0.5f, savedOn) << "saved with bypass " << savedOn;
    }
}
