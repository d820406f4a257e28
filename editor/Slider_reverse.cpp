#include "editor/Slider_reverse.h"

Slider_reverse::~Slider_reverse() = default;

double Slider_reverse::getValueFromText (const juce::String& text)
{
    auto t = text.trimStart();

    const auto suffix = getTextValueSuffix();
    if (suffix.isNotEmpty() && t.endsWith (suffix))
        t = t.dropLastCharacters (suffix.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    const auto v = t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();

    // A run of digits too long for a double would read as infinity and wrap to NaN.
    if (! std::isfinite (v))
        return getValue();

    // A floored wrap: fmod keeps the sign of a negative angle, which would leave -190 at -190
    // (limited to -180) instead of 170.
    auto wrapped = std::fmod (v + 180.0, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;

    return wrapped - 180.0;
}

double Slider_reverse::proportionOfLengthToValue (double proportion)
{
    return Slider::proportionOfLengthToValue (1.0 - proportion);
}

double Slider_reverse::valueToProportionOfLength (double value)
{
    return 1.0 - Slider::valueToProportionOfLength (value);
}
