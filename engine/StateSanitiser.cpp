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

    const auto text = value.toString().trim().toStdString();

    if (text.empty())
        return false;

    char* end = nullptr;
    const auto number = std::strtod (text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite (number);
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
            child.setProperty (valueKey, current, nullptr);
        }
    }
}
