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

    const auto text = value.toString().trim();

    if (text.isEmpty())
        return false;

    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const auto number = std::strtod (utf8.c_str(), &end);
    return end == utf8.c_str() + utf8.size() && std::isfinite (number);
}

void StateSanitiser::removeNonFiniteValues (juce::ValueTree& tree)
{
    static const juce::Identifier valueId { "value" };

    for (auto i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);

        if (child.hasProperty (valueId) && ! isFiniteNumber (child.getProperty (valueId)))
            tree.removeChild (i, nullptr);
    }
}
