/*
 * Repairs a parameter tree in place, taking replacement values from the live parameters. prepare()
 * walks the processor's parameters rather than the tree, so children that match no parameter stay
 * untouched. Values it finds go through isFiniteNumber(), which hands strings on to
 * parseFiniteNumber().
 */
#include "engine/StateSanitiser.h"

#include <cmath>
#include <cstdlib>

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
    const auto trimmed = text.trim().toStdString();

    if (trimmed.empty())
        return false;

    char* end = nullptr;
    number = std::strtod (trimmed.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.5x" leaves end short of the
    // terminator and fails. "inf" and "nan" do parse, and isfinite turns them away.
    return end == trimmed.c_str() + trimmed.size() && std::isfinite (number);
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
        auto child = tree.getChildWithProperty (idKey, id);

        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idKey, id, nullptr);
            child.setProperty (valueKey, current, nullptr);
            tree.appendChild (child, nullptr);
        }
        else if (child.hasProperty (valueKey) && ! isFiniteNumber (child.getProperty (valueKey)))
        {
            // A child that has no "value" property at all is left as it is.
            child.setProperty (valueKey, current, nullptr);
        }
    }
}
