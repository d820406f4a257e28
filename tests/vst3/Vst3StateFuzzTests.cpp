// Saved states with broken private-data trailers, loaded into the built bundle through the
// framework's VST3 host as a host loads a corrupted project. The wrapper appends the trailer to
// the plug-in's own data: a zero word, the private data, its size (eight bytes, little endian)
// and the 15-byte magic "JUCEPrivateData". None of these states may crash the host or read
// outside the state; the sanitizer build runs this program against a sanitised bundle.
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace sibilix::vst3;

namespace
{
constexpr char magic[] = "JUCEPrivateData";
constexpr size_t magicBytes = sizeof (magic) - 1;
constexpr size_t sizeFieldBytes = sizeof (std::uint64_t);

juce::MemoryBlock bytesOf (const juce::MemoryBlock& block, size_t start, size_t count)
{
    return { static_cast<const char*> (block.getData()) + start, count };
}

juce::MemoryBlock sizeField (std::uint64_t value)
{
    juce::MemoryBlock field (sizeFieldBytes);
    for (size_t i = 0; i < sizeFieldBytes; ++i)
        field[i] = static_cast<char> ((value >> (8 * i)) & 0xff);
    return field;
}

juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock result;
    for (const auto& part : parts)
        result.append (part.getData(), part.getSize());
    return result;
}

juce::MemoryBlock randomBytes (std::mt19937& random, size_t count)
{
    juce::MemoryBlock bytes (count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char> (random() & 0xff);
    return bytes;
}
} // namespace

class Vst3StateFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = createInstance();
        ASSERT_NE (instance, nullptr);

        for (auto* p : instance->getParameters())
            if (p->getName (64) == "Threshold")
                threshold = p;
        ASSERT_NE (threshold, nullptr);

        threshold->setValueNotifyingHost (savedValue);
        saved = savedComponentState (*instance);

        const auto size = saved.getSize();
        ASSERT_GT (size, magicBytes + 2 * sizeFieldBytes);
        ASSERT_EQ (bytesOf (saved, size - magicBytes, magicBytes), juce::MemoryBlock (magic, magicBytes));

        std::uint64_t stored = 0;
        for (size_t i = 0; i < sizeFieldBytes; ++i)
            stored |= (std::uint64_t) (std::uint8_t) saved[size - magicBytes - sizeFieldBytes + i] << (8 * i);
        privateBytes = (size_t) stored;
        ASSERT_GT (privateBytes, 0u);
        ASSERT_LT (privateBytes, size - magicBytes - 2 * sizeFieldBytes);
        pluginBytes = size - magicBytes - 2 * sizeFieldBytes - privateBytes;
        ASSERT_EQ (bytesOf (saved, pluginBytes, sizeFieldBytes), sizeField (0));
        ASSERT_TRUE (restores (saved));
        RecordProperty ("state", (int) size);
        RecordProperty ("pluginData", (int) pluginBytes);
        RecordProperty ("privateData", (int) privateBytes);
    }

    // Loads the component bytes as a host loads them from a project, after moving the threshold
    // away; true when the saved threshold came back.
    bool restores (const juce::MemoryBlock& component)
    {
        threshold->setValueNotifyingHost (otherValue);
        restoreThroughHost (*instance, component);

        return std::abs (threshold->getValue() - savedValue) < 1.0e-6f;
    }

    juce::MemoryBlock plugin() const { return bytesOf (saved, 0, pluginBytes); }
    juce::MemoryBlock privateData() const { return bytesOf (saved, pluginBytes + sizeFieldBytes, privateBytes); }
    static juce::MemoryBlock magicField() { return { magic, magicBytes }; }

    juce::MemoryBlock withSizeField (std::uint64_t value) const
    {
        return joined ({ plugin(), sizeField (0), privateData(), sizeField (value), magicField() });
    }

    static constexpr float savedValue = 0.2f, otherValue = 0.7f;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorParameter* threshold = nullptr;
    juce::MemoryBlock saved;
    size_t pluginBytes = 0, privateBytes = 0;
};

// A size field that does not fit inside the state is no trailer: the plug-in gets the whole
// state and, its own data being intact, restores it. A smaller size than the true one hands the
// plug-in more than its data, which it ignores; a larger one that fits cuts the plug-in's data.
TEST_F (Vst3StateFuzz, EveryTrailerSizeFromZeroToBeyondTheLengthLoadsWithoutHarm)
{
    const auto size = (std::uint64_t) saved.getSize();
    const auto largestFitting = size - magicBytes - 2 * sizeFieldBytes;

    std::vector<std::uint64_t> values;
    for (std::uint64_t v = 0; v <= size + 64; ++v)
        values.push_back (v);
    for (const auto v : { std::uint64_t { 1000000 }, std::uint64_t { 0x7fffffff }, std::uint64_t { 0x80000000 },
                          std::uint64_t { 0xffffffff }, std::uint64_t { 1 } << 32, std::uint64_t { 1 } << 63,
                          std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max() - 22,
                          std::numeric_limits<std::uint64_t>::max() - size, std::numeric_limits<std::uint64_t>::max() - size + 23 })
        values.push_back (v);

    for (const auto v : values)
    {
        const auto back = restores (withSizeField (v));
        if (v <= privateBytes || v > largestFitting)
        {
            EXPECT_TRUE (back) << "size field " << v << " of a state of " << size << " bytes";
        }
    }
}

TEST_F (Vst3StateFuzz, TruncatedStatesAndTrailersLoadWithoutHarm)
{
    // Every prefix of the state: once the plug-in's data is whole, it is restored.
    for (size_t length = 0; length < saved.getSize(); ++length)
    {
        const auto back = restores (bytesOf (saved, 0, length));
        if (length >= pluginBytes)
        {
            EXPECT_TRUE (back) << "the first " << length << " bytes";
        }
    }

    // Private data cut short under an intact size field and magic, and plug-in data cut short
    // under an intact trailer.
    for (size_t kept = 0; kept < privateBytes; ++kept)
        restores (joined ({ plugin(), sizeField (0), bytesOf (privateData(), 0, kept), sizeField (privateBytes), magicField() }));
    for (size_t kept = 0; kept < pluginBytes; ++kept)
        restores (joined ({ bytesOf (plugin(), 0, kept), sizeField (0), privateData(), sizeField (privateBytes), magicField() }));
}

TEST_F (Vst3StateFuzz, RandomTrailersLoadWithoutHarm)
{
    std::mt19937 random (14); // a fixed random start keeps every run alike
    const auto trailerBytes = saved.getSize() - pluginBytes;

    for (int i = 0; i < 100; ++i)
    {
        // Random bytes in place of the trailer are no trailer: the plug-in restores its data.
        EXPECT_TRUE (restores (joined ({ plugin(), randomBytes (random, trailerBytes) }))) << "case " << i;

        // Random private data of the size the field gives: the wrapper reads it, and the
        // plug-in still gets exactly its own data.
        const auto count = (size_t) (random() % 64);
        EXPECT_TRUE (restores (joined ({ plugin(), sizeField (0), randomBytes (random, count), sizeField (count), magicField() })))
            << "case " << i;

        // Random private data under a random size field, and a random tail before the magic.
        restores (joined ({ plugin(), sizeField (0), randomBytes (random, count), sizeField (random() % (2 * saved.getSize())), magicField() }));
        restores (joined ({ plugin(), randomBytes (random, 1 + random() % 40), magicField() }));
    }
}
