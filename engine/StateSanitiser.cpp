#include "engine/StateSanitiser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace
{
// Follows the framework's XML parser over the bytes it would read, counting what it would build.
// Where the two could read the same bytes differently, the scan refuses rather than guess.
class XmlBoundsScan
{
public:
    explicit XmlBoundsScan (std::string_view bytes) : text (bytes.substr (0, bytes.find ('\0'))) {}

    bool withinBounds()
    {
        if (! isPlainUtf8())
            return false;

        while (at < text.size())
        {
            const auto c = text[at];

            if (c == '&')
            {
                if (! skipEntity())
                    return false;
            }
            else if (c != '<')
            {
                ++at;
            }
            else if (startsWith ("<!--"))
            {
                skipPast (4, "-->");
            }
            else if (startsWith ("<![CDATA["))
            {
                skipPast (9, "]]>");
            }
            else if (startsWith ("<?"))
            {
                skipPast (2, "?>");
            }
            else if (startsWith ("</"))
            {
                if (--depth < 0)
                    return false;

                skipPast (2, ">");
            }
            else if (! readStartTag())
            {
                return false;
            }
        }

        return true;
    }

private:
    // The parser decodes broken UTF-8 one way when it reads a character and another when it
    // steps over one, and decodes overlong forms to ASCII: either can turn bytes the scan reads
    // as text into markup. So every character must be well formed, and ASCII only as one byte.
    bool isPlainUtf8() const
    {
        for (size_t i = 0; i < text.size();)
        {
            const auto lead = static_cast<unsigned char> (text[i]);

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            const size_t extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2
                                                : lead >= 0xc0   ? 1
                                                                 : 0;

            if (extra == 0 || lead >= 0xf8 || text.size() - i <= extra)
                return false;

            auto value = (unsigned int) (lead & (0x3f >> extra));

            for (size_t k = 1; k <= extra; ++k)
            {
                const auto next = static_cast<unsigned char> (text[i + k]);

                if ((next & 0xc0) != 0x80)
                    return false;

                value = (value << 6) | (next & 0x3fu);
            }

            if (value < 0x80)
                return false;

            i += extra + 1;
        }

        return true;
    }

    // The parser's name characters; every non-ASCII byte counts as one, where it may stop sooner.
    static bool isNameByte (char c)
    {
        const auto u = static_cast<unsigned char> (c);
        return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
               || u == '_' || u == '-' || u == ':' || u == '.';
    }

    static bool isSpace (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    bool startsWith (std::string_view prefix) const { return text.compare (at, prefix.size(), prefix) == 0; }

    // Moves past the end marker; an unterminated construct ends the parse, and so the scan.
    void skipPast (size_t opening, std::string_view end)
    {
        const auto found = text.find (end, at + opening);
        at = found == std::string_view::npos ? text.size() : found + end.size();
    }

    size_t skipWhile (bool (*accept) (char), size_t limit = std::string_view::npos)
    {
        const auto start = at;

        while (at < text.size() && at - start < limit && accept (text[at]))
            ++at;

        return at - start;
    }

    // An entity the parser reads to its semicolon and no further, and whose text is never markup.
    bool skipEntity()
    {
        ++at;
        size_t count = 0;

        if (startsWith ("#x") || startsWith ("#X"))
        {
            at += 2;
            count = skipWhile ([] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }, 8);
        }
        else if (startsWith ("#"))
        {
            ++at;
            count = skipWhile ([] (char c) { return c >= '0' && c <= '9'; }, 12);
        }
        else
        {
            count = skipWhile (isNameByte);
        }

        if (count == 0 || ! startsWith (";"))
            return false;

        ++at;
        return true;
    }

    bool readStartTag()
    {
        ++at;

        if (skipWhile (isNameByte) == 0 || ++elements > StateSanitiser::maxElements || ++depth > StateSanitiser::maxDepth)
            return false;

        for (;;)
        {
            skipWhile (isSpace);

            if (at >= text.size())
                return true;

            if (startsWith ("/>"))
            {
                at += 2;
                --depth;
                return true;
            }

            if (text[at] == '>')
            {
                ++at;
                return true;
            }

            if (skipWhile (isNameByte) == 0)
                return false;

            skipWhile (isSpace);

            if (! startsWith ("="))
                return false;

            ++at;
            skipWhile (isSpace);

            if (! startsWith ("\"") && ! startsWith ("'"))
                return false;

            const auto quote = text[at++];

            while (at < text.size() && text[at] != quote)
                if (text[at] != '&')
                    ++at;
                else if (! skipEntity())
                    return false;

            if (at >= text.size())
                return true;

            ++at;

            if (++attributes > StateSanitiser::maxAttributes)
                return false;
        }
    }

    std::string_view text;
    size_t at = 0;
    int depth = 0, elements = 0, attributes = 0;
};
} // namespace

bool StateSanitiser::isWithinBounds (const void* data, int sizeInBytes)
{
    if (sizeInBytes > maxStateBytes)
        return false;

    // The framework reads only data with its magic and a positive length, from byte 8 on.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return true;

    const auto* text = static_cast<const char*> (data) + 8;
    return XmlBoundsScan ({ text, (size_t) std::min (length, sizeInBytes - 8) }).withinBounds();
}

bool StateSanitiser::isFiniteNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return true;

    if (value.isDouble())
        return std::isfinite (static_cast<double> (value));

    if (! value.isString())
        return false;

    double number = 0.0;
    return parseFiniteNumber (value.toString(), number);
}

bool StateSanitiser::parseFiniteNumber (const juce::String& text, double& number)
{
    // std::from_chars reads decimal text whatever the process's number locale, and no hex.
    const auto trimmed = text.trim().toStdString();
    const auto* first = trimmed.data();
    const auto* last = first + trimmed.size();

    // from_chars takes no plus sign; a second sign after it is still refused below.
    if (last - first > 1 && *first == '+' && first[1] != '-')
        ++first;

    if (first == last)
        return false;

    const auto [end, error] = std::from_chars (first, last, number, std::chars_format::general);

    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range))
        return false;

    // Out of range: the framework's own reading tells an overflow (infinite) from an underflow.
    if (error == std::errc::result_out_of_range)
        number = juce::String (first).getDoubleValue();

    return std::isfinite (number);
}

void StateSanitiser::prepare (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier paramType { "PARAM" }, idKey { "id" }, valueKey { "value" };

    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();
        const auto current = parameters.getRawParameterValue (id)->load();

        // The framework applies every child that names the parameter, whatever its type, one
        // after another: keep only the last, the one whose value would stay, and check that.
        juce::ValueTree child;

        for (auto i = tree.getNumChildren(); --i >= 0;)
        {
            if (tree.getChild (i).getProperty (idKey).toString() != id)
                continue;

            if (child.isValid())
                tree.removeChild (i, nullptr);
            else
                child = tree.getChild (i);
        }

        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idKey, id, nullptr);
            child.setProperty (valueKey, current, nullptr);
            tree.appendChild (child, nullptr);
        }
        else if (child.hasProperty (valueKey) && ! isFiniteNumber (child.getProperty (valueKey)))
        {
            child.setProperty (valueKey, current, nullptr);
        }
    }
}
