#include "engine/StateSanitiser.h"

#include <charconv>
#include <cmath>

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
